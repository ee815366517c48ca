#include "qt/SkinWidgets.h"

#include <algorithm>

#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/errors.h"

QImage LoadSkinPicture(const std::filesystem::path& file) {
  const std::string name = file.string();
  QImage image;
  if (!image.load(QString::fromUtf8(name.data(), qsizetype(name.size())))) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) throw platform::IOError("Cannot find the picture file \"" + name + "\"");
    throw platform::IOError("Cannot read the picture file \"" + name + "\"");
  }
  return image;
}

QImage WithColourKey(const QImage& image, QColor key) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  if (!key.isValid()) return out;
  const QRgb wanted = key.rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == wanted) row[x] = 0;
    }
  }
  return out;
}

// ---- TSkinImage ----------------------------------------------------------------------------------

TSkinImage::TSkinImage(QWidget* parent) : QWidget(parent) {}

void TSkinImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TSkinImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), picture_);
}

void TSkinImage::mousePressEvent(QMouseEvent* event) {
  if (!dragsWindow_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  grabOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
  event->accept();
}

void TSkinImage::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  QWidget* win = window();
  if (win->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  // The window manager moves the window where it can (it follows the mouse by itself then);
  // otherwise the window is moved by hand.
  if (QWindow* handle = win->windowHandle(); handle && handle->startSystemMove()) {
    dragging_ = false;
    return;
  }
  win->move(event->globalPosition().toPoint() - grabOffset_);
  event->accept();
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  event->accept();
}

// ---- TBitmapButton -------------------------------------------------------------------------------

TBitmapButton::TBitmapButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] { EndDialog(); });
}

void TBitmapButton::SetTransparentColor(QColor key) {
  key_ = key;
  Rebuild();
}

void TBitmapButton::SetBitmaps(const QImage& up, const QImage& down, const QImage& hot) {
  rawUp_ = up;
  rawDown_ = down;
  rawHot_ = hot;
  Rebuild();
}

void TBitmapButton::LoadBitmaps(const std::filesystem::path& up, const std::filesystem::path& down,
                                const std::filesystem::path& hot) {
  QImage u = LoadSkinPicture(up), d = LoadSkinPicture(down), h = LoadSkinPicture(hot);
  SetBitmaps(u, d, h);
}

void TBitmapButton::Rebuild() {
  auto keyed = [this](const QImage& raw) {
    return raw.isNull() ? QPixmap() : QPixmap::fromImage(WithColourKey(raw, key_));
  };
  up_ = keyed(rawUp_);
  down_ = keyed(rawDown_);
  hot_ = keyed(rawHot_);
  update();
}

TBitmapButton::State TBitmapButton::VisibleState() const {
  // The chosen button of a group stays down.
  if (isDown() || (isCheckable() && isChecked())) return State::Down;
  if (hovered_ || underMouse()) return State::Hot;
  return State::Up;
}

QSize TBitmapButton::sizeHint() const {
  if (!up_.isNull()) return up_.size();
  return QSize(70, 23);
}

void TBitmapButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TBitmapButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TBitmapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap* picture = &up_;
  switch (VisibleState()) {
    case State::Down:
      picture = down_.isNull() ? &up_ : &down_;
      break;
    case State::Hot:
      picture = hot_.isNull() ? &up_ : &hot_;
      break;
    case State::Up:
      break;
  }
  if (!picture->isNull()) {
    painter.drawPixmap(rect(), *picture);
  } else {
    PaintFace(painter);
  }
  if (!text().isEmpty()) {
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(128, 128, 128));
    QRect area = CaptionRect();
    if (isDown()) area.translate(1, 1);
    painter.drawText(area, Qt::AlignCenter, text());
  }
}

void TBitmapButton::SetMargin(int margin) {
  margin_ = margin < 0 ? -1 : margin;
  update();
}

QRect TBitmapButton::CaptionRect() const {
  if (margin_ < 0 || text().isEmpty()) return rect();
  const int width = fontMetrics().horizontalAdvance(text());
  // A margin larger than the room beside the caption would cut the caption off.
  const int left = std::max(0, std::min(margin_, this->width() - width));
  return QRect(left, 0, std::min(width, this->width() - left), height());
}

// A button without pictures draws the skin's face itself: a light rounded face, lighter under the
// mouse, and a slate face while down, which carries a white caption.
void TBitmapButton::PaintFace(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(face.topLeft(), face.bottomLeft());
  QColor border(0x9A, 0xA5, 0xB1);
  switch (VisibleState()) {
    case State::Down:
      fill.setColorAt(0, QColor(0x5E, 0x6A, 0x77));
      fill.setColorAt(1, QColor(0x3F, 0x48, 0x52));
      border = QColor(0x33, 0x3A, 0x42);
      break;
    case State::Hot:
      fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
      fill.setColorAt(1, QColor(0xDC, 0xE8, 0xF5));
      border = QColor(0x6E, 0x8F, 0xB5);
      break;
    case State::Up:
      fill.setColorAt(0, QColor(0xFD, 0xFD, 0xFD));
      fill.setColorAt(1, QColor(0xE3, 0xE7, 0xEC));
      break;
  }
  if (!isEnabled()) border = QColor(0xC4, 0xC8, 0xCC);
  painter.setPen(border);
  painter.setBrush(fill);
  painter.drawRoundedRect(face, 4, 4);
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void TBitmapButton::EndDialog() {
  if (modalResult_ == 0) return;
  if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(modalResult_);
}
