#pragma once
// The small widgets of the program's skin: a picture that stretches over its area (the frame pieces,
// which may also drag their window), and a command button drawn from three bitmaps with a colour key.
#include <QAbstractButton>
#include <QColor>
#include <QImage>

class QPainter;
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <filesystem>

// Reads a picture file; a missing or unreadable file raises platform::IOError naming it.
QImage LoadSkinPicture(const std::filesystem::path& file);
// A copy in which every pixel of the key colour is fully transparent.
QImage WithColourKey(const QImage& image, QColor key);

class TSkinImage : public QWidget {
  Q_OBJECT
 public:
  explicit TSkinImage(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // Pressing the left button here and moving drags the whole window (a title bar); a maximised or
  // minimised window stays put.
  void SetDragsWindow(bool drags) { dragsWindow_ = drags; }
  bool DragsWindow() const { return dragsWindow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  bool dragsWindow_ = false;
  bool dragging_ = false;
  QPoint grabOffset_;  // from the window's top-left corner to the mouse, in global coordinates
};

class TBitmapButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Up, Hot, Down };

  explicit TBitmapButton(QWidget* parent = nullptr);

  // Pixels of this colour are see-through in all three pictures.
  void SetTransparentColor(QColor key);
  QColor TransparentColor() const { return key_; }
  void SetBitmaps(const QImage& up, const QImage& down, const QImage& hot);
  // Loads the three pictures; raises platform::IOError naming a file that cannot be read (the button
  // keeps its pictures then).
  void LoadBitmaps(const std::filesystem::path& up, const std::filesystem::path& down,
                   const std::filesystem::path& hot);
  bool HasBitmaps() const { return !up_.isNull(); }

  // A non-zero result ends the button's dialog with it when the button is clicked.
  void SetModalResult(int result) { modalResult_ = result; }
  int ModalResult() const { return modalResult_; }

  // Where the caption starts: -1 (the default) centres it; a margin of 0 or more puts its left edge
  // that many pixels from the button's left edge, moved left where the caption would not fit.
  void SetMargin(int margin);
  int Margin() const { return margin_; }
  // The caption's area inside the button (not counting the pressed offset).
  QRect CaptionRect() const;

  // The picture the button shows now: Down while pressed, Hot under the mouse, else Up.
  State VisibleState() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Rebuild();
  void EndDialog();
  void PaintFace(QPainter& painter) const;

  QColor key_;
  QImage rawUp_, rawDown_, rawHot_;
  QPixmap up_, down_, hot_;
  int modalResult_ = 0;
  int margin_ = -1;
  bool hovered_ = false;
};
