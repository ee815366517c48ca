#include "qt/ShockwaveEx.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstring>
#include <filesystem>

#include "model/SWFStreamReader.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "qt/VirtualKeys.h"

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool IsUnloadName(const std::string& path) { return platform::SameText(platform::ExtractFileName(path), "none.swf"); }

}  // namespace

TShockwaveFlashEx::TShockwaveFlashEx(QWidget* parent) : QWidget(parent), filter_(*this) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TShockwaveFlashEx::~TShockwaveFlashEx() = default;

// ---- the movie ---------------------------------------------------------------------------------

void TShockwaveFlashEx::SetMovie(const std::string& path) { Load(path); }

void TShockwaveFlashEx::LoadMovie(int layer, const std::string& path) {
  // Only layer 0 replaces what is shown; movies on other layers have nothing to show here.
  if (layer == 0) Load(path);
}

void TShockwaveFlashEx::Load(const std::string& path) {
  movie_ = path;
  totalFrames_ = 0;
  currentFrame_ = 0;
  stageWidth_ = stageHeight_ = 0;
  loadError_.clear();
  if (path.empty() || IsUnloadName(path)) {
    readyState_ = kReadyLoading;
    update();
    return;
  }
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::ToNativePath(path), ec)) {
      loadError_ = "The movie file does not exist";
    } else {
      TSWFStreamReader reader;
      reader.LoadHeaderFromFile(platform::ToNativePath(path).string());
      if (!reader.Loaded()) {
        loadError_ = "The file is not a movie";
      } else {
        stageWidth_ = reader.GetWidth();
        stageHeight_ = reader.GetHeight();
        totalFrames_ = reader.FrameCount();
      }
    }
  } catch (const std::exception& e) {
    loadError_ = e.what();
  }
  // Like the player, the load completes whether or not the movie could be read.
  readyState_ = kReadyComplete;
  update();
  if (OnReadyStateChange) OnReadyStateChange(readyState_);
}

void TShockwaveFlashEx::Activate() {
  show();
  update();
}

std::string TShockwaveFlashEx::CallFunction(const std::string& request) {
  callRequests_.push_back(request);
  return std::string();
}

void TShockwaveFlashEx::GotoFrame(int frame) {
  if (totalFrames_ <= 0) return;
  currentFrame_ = frame < 0 ? 0 : (frame >= totalFrames_ ? totalFrames_ - 1 : frame);
  update();
}

platform::Bitmap TShockwaveFlashEx::PaintToBitmap() {
  const int w = width(), h = height();
  platform::Bitmap bitmap(w, h, platform::PixelFormat::Argb32);
  if (w <= 0 || h <= 0) return bitmap;
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  render(&image);
  // Format_ARGB32 rows are 0xAARRGGBB words, the bitmap's Argb32 layout.
  for (int y = 0; y < h; ++y) std::memcpy(bitmap.Scanline(y), image.constScanLine(y), size_t(w) * 4);
  return bitmap;
}

void TShockwaveFlashEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(58, 62, 70));
  if (movie_.empty() || IsUnloadName(movie_)) return;
  painter.setPen(QColor(230, 232, 236));
  QString text = Q(platform::ExtractFileName(movie_));
  if (!loadError_.empty()) {
    text += QStringLiteral("\n") + Q(loadError_);
  } else {
    text += QStringLiteral("\n%1 x %2").arg(stageWidth_).arg(stageHeight_);
    text += QStringLiteral("\nFrame %1 of %2").arg(totalFrames_ > 0 ? currentFrame_ + 1 : 0).arg(totalFrames_);
  }
  painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
}

// ---- mouse and keys ----------------------------------------------------------------------------

void TShockwaveFlashEx::HandleMouse(QMouseEvent* event, bool press, bool doubleClick) {
  TFlashMouseMessage message;
  switch (event->button()) {
    case Qt::LeftButton:
      message = doubleClick ? TFlashMouseMessage::LeftDoubleClick
                            : (press ? TFlashMouseMessage::LeftDown : TFlashMouseMessage::LeftUp);
      break;
    case Qt::RightButton:
      message = doubleClick ? TFlashMouseMessage::RightDoubleClick
                            : (press ? TFlashMouseMessage::RightDown : TFlashMouseMessage::RightUp);
      break;
    case Qt::MiddleButton:
      message = doubleClick ? TFlashMouseMessage::MiddleDoubleClick
                            : (press ? TFlashMouseMessage::MiddleDown : TFlashMouseMessage::MiddleUp);
      break;
    default:
      return;
  }
  const QPoint p = event->position().toPoint();
  if (press) setFocus(Qt::MouseFocusReason);
  if (filter_.Mouse(message, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y())) ++movieMessages_;
  event->accept();
}

void TShockwaveFlashEx::mousePressEvent(QMouseEvent* event) { HandleMouse(event, true, false); }
void TShockwaveFlashEx::mouseReleaseEvent(QMouseEvent* event) { HandleMouse(event, false, false); }
// Takes the place of the second press, as a window system's double-click message does.
void TShockwaveFlashEx::mouseDoubleClickEvent(QMouseEvent* event) { HandleMouse(event, true, true); }

void TShockwaveFlashEx::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (filter_.Mouse(TFlashMouseMessage::Move, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()))
    ++movieMessages_;
  event->accept();
}

void TShockwaveFlashEx::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint();
  if (filter_.Mouse(TFlashMouseMessage::Wheel, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()))
    ++movieMessages_;
  event->accept();
}

void TShockwaveFlashEx::enterEvent(QEnterEvent* event) {
  filter_.Enter();
  QWidget::enterEvent(event);
}

void TShockwaveFlashEx::leaveEvent(QEvent* event) {
  filter_.Leave();
  QWidget::leaveEvent(event);
}

void TShockwaveFlashEx::keyPressEvent(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event->key());
  if (key == 0) return QWidget::keyPressEvent(event);
  if (filter_.Key(key, ShiftOf(event->modifiers()))) ++movieMessages_;
  event->accept();
}

void TShockwaveFlashEx::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
}
void TShockwaveFlashEx::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}
void TShockwaveFlashEx::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(shift, x, y);
}
void TShockwaveFlashEx::Click() {
  if (OnClick) OnClick();
}
void TShockwaveFlashEx::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter();
}
void TShockwaveFlashEx::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave();
}
void TShockwaveFlashEx::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(key, shift);
}

void TShockwaveFlashEx::ShowPopupMenu(int x, int y) {
  if (popupMenu_) popupMenu_->exec(mapToGlobal(QPoint(x, y)));
}
