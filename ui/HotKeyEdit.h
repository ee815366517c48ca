#pragma once
// A hot-key edit that stores a Windows virtual-key code, which the book's viewer expects: a key
// pressed in it becomes its key; Shift, Ctrl and Alt combinations are refused.
#include <QLineEdit>
#include <cstdint>

class THotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);
  uint16_t KeyCode() const { return code_; }
  void SetKeyCode(uint16_t code);
  // The extended-key flag the stored key carries (kept for the dialog; the code does not change).
  bool Extended = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  uint16_t code_ = 0;
};
