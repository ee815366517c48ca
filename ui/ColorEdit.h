#pragma once
// A colour field: a swatch of the colour that opens the colour chooser when clicked. The colour is
// kept as a Windows colour value (0x00BBGGRR), the way the element dialogs exchange it.
#include <QPushButton>
#include <cstdint>

class TColorEdit : public QPushButton {
  Q_OBJECT
 public:
  explicit TColorEdit(QWidget* parent = nullptr);

  uint32_t ColorValue() const { return value_; }
  void SetColorValue(uint32_t value);

 signals:
  void ColorChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Choose();
  uint32_t value_ = 0;
};
