#include "qt/ShockwaveEx.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWheelEvent>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "model/NymLog.h"
#include "model/SWFFrameMovie.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "qt/VirtualKeys.h"
#include "qt/WebMovieHost.h"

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

bool IsWebPage(const TMoviePage& page) {
  return page.kind == TMoviePage::Kind::Viewer || page.kind == TMoviePage::Kind::Editor ||
         page.kind == TMoviePage::Kind::Movie;
}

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
  moviePicture_ = QImage();
  totalFrames_ = 0;
  currentFrame_ = 0;
  stageWidth_ = stageHeight_ = 0;
  loadError_.clear();
  page_ = TMoviePage();
  readyState_ = kReadyLoading;
  if (path.empty() || IsUnloadMovie(path)) {
    readyState_ = kReadyLoading;
    ShowPage();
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
  if (loadError_.empty()) page_ = ChooseMoviePage(path, platform::ProgramFolder() / "res");
  ShowPage();
  update();
  if (IsWebPage(page_)) return;  // complete once the page has loaded
  // Like the player, the load completes whether or not the movie could be read.
  readyState_ = kReadyComplete;
  if (OnReadyStateChange) OnReadyStateChange(readyState_);
}

bool TShockwaveFlashEx::WebShown() const { return web_ && !web_->isHidden() && IsWebPage(page_); }

TWebMovieHost& TShockwaveFlashEx::Web() {
  if (!web_) {
    web_ = new TWebMovieHost(this);
    web_->setGeometry(rect());
    web_->OnFlashCall = [this](const std::string& request) {
      if (OnFlashCall) OnFlashCall(request);
    };
    web_->OnFSCommand = [this](const std::string& command, const std::string& argument) {
      // A movie page's own report: the movie is drawn (or cannot be); the owner does not see it.
      if (page_.kind == TMoviePage::Kind::Movie && command == "movie") return MovieReported(argument);
      if (OnFSCommand) OnFSCommand(command, argument);
    };
    web_->OnPageLoaded = [this](bool ok) { PageLoaded(ok); };
    // The view's input arrives at an inner widget of its own: the mouse and key rules sit there.
    web_->OnInputWidget = [this](QWidget* input) { input->installEventFilter(this); };
    // Drags may also reach the view itself.
    web_->installEventFilter(this);
  }
  return *web_;
}

void TShockwaveFlashEx::ShowPage() {
  switch (page_.kind) {
    case TMoviePage::Kind::Viewer:
      // Ruffle lies beside the reader, for the pages that hold Flash movies.
      Web().AllowFolders({page_.bookFolder, page_.viewerFolder, page_.viewerFolder.parent_path() / "ruffle"});
      // The working book is written anew under the same names between two loads of the preview
      // (settings applied, pages edited): nothing read before may come back from the cache.
      web_->page()->profile()->clearHttpCache();
      web_->ShowHtml(ViewerHostHtml(page_, web_->Host()), web_->LocalUrl(page_.bookFolder, true));
      web_->show();
      return;
    case TMoviePage::Kind::Editor: {
      // The editor's page and the reader's scripts beside it, and the book's own folders: the working
      // folder with the working book in it. Nothing a call names widens this; the window gives the
      // editor copies inside the working book of the author's files elsewhere.
      const std::filesystem::path res = page_.page.parent_path().parent_path();
      Web().AllowFolders(
          {page_.page.parent_path(), res / "viewer", res / "ruffle", platform::ToNativePath(GetWorkFolder(true))});
      web_->ShowFile(web_->LocalUrl(page_.page));
      web_->show();
      return;
    }
    case TMoviePage::Kind::Movie: {
      // The stage at the movie's size: the picture a capture takes is the movie's own.
      Web().AllowFolders({page_.ruffleFolder}, {page_.page});
      web_->ShowHtml(MoviePlayerHtml(web_->LocalUrl(page_.page).toString(QUrl::FullyEncoded).toStdString(), stageWidth_,
                                     stageHeight_),
                     web_->LocalUrl(page_.ruffleFolder, true));
      web_->show();
      return;
    }
    default:
      if (web_) {
        web_->ShowNothing();
        web_->hide();
      }
      return;
  }
}

void TShockwaveFlashEx::PageLoaded(bool ok) {
  if (!IsWebPage(page_) || readyState_ == kReadyComplete) return;
  if (!ok) {
    loadError_ = "The page of the movie could not be shown";
    WriteLog("[ShockwaveFlashEx]: " + loadError_ + ": " + platform::ToSlashes(movie_));
  } else if (page_.kind == TMoviePage::Kind::Movie) {
    return;  // complete once Ruffle has drawn the movie (MovieReported)
  }
  readyState_ = kReadyComplete;
  if (OnReadyStateChange) OnReadyStateChange(readyState_);
}

void TShockwaveFlashEx::MovieReported(const std::string& state) {
  if (readyState_ == kReadyComplete) return;
  static constexpr std::string_view kPicture = "picture:data:image/png;base64,";
  if (state.compare(0, kPicture.size(), kPicture) == 0) {
    // The frame as Ruffle drew it; a picture of another size than the stage is not taken.
    QImage picture;
    picture.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(state.substr(kPicture.size()))), "PNG");
    if (!picture.isNull() && picture.width() == stageWidth_ && picture.height() == stageHeight_)
      moviePicture_ = picture.convertToFormat(QImage::Format_ARGB32);
    return MovieReported("ready");
  }
  if (state != "ready") {
    loadError_ = "Ruffle could not play the movie";
    WriteLog("[ShockwaveFlashEx]: " + loadError_ + ": " + platform::ToSlashes(movie_) + " (" + state.substr(0, 300) +
             ")");
  }
  readyState_ = kReadyComplete;
  if (OnReadyStateChange) OnReadyStateChange(readyState_);
}

void TShockwaveFlashEx::Activate() {
  show();
  if (web_ && IsWebPage(page_)) web_->show();
  update();
}

std::string TShockwaveFlashEx::CallFunction(const std::string& request) {
  callRequests_.push_back(request);
  // The page answers later: a web page runs apart from the program, and no caller uses the reply.
  if (web_ && IsWebPage(page_)) web_->Call(request);
  return std::string();
}

void TShockwaveFlashEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (web_) web_->setGeometry(rect());
}

void TShockwaveFlashEx::GotoFrame(int frame) {
  if (totalFrames_ <= 0) return;
  currentFrame_ = frame < 0 ? 0 : (frame >= totalFrames_ ? totalFrames_ - 1 : frame);
  if (page_.kind == TMoviePage::Kind::Movie && web_) ShowFrame();
  update();
}

// Ruffle cannot be sent to a frame from outside: a movie made to show that frame of the movie is
// played instead, and the control is ready again once Ruffle has drawn it.
void TShockwaveFlashEx::ShowFrame() {
  std::optional<TSWFFrameMovie> made;
  try {
    made = MakeSWFFrameMovie(platform::ReadFileBytes(platform::ToNativePath(movie_), TSWFStreamReader::kMaxMovieLength),
                             currentFrame_);
  } catch (const std::exception&) {
  }
  if (!frameFolder_) frameFolder_ = std::make_unique<QTemporaryDir>();
  const std::filesystem::path framed = frameFolder_->isValid()
                                           ? std::filesystem::path(frameFolder_->path().toStdString()) / "frame.swf"
                                           : std::filesystem::path();
  if (made && !framed.empty()) {
    try {
      platform::WriteFileBytes(framed, made->movie);
    } catch (const std::exception&) {
      made.reset();
    }
  }
  if (!made) {
    WriteLog("[ShockwaveFlashEx]: frame " + std::to_string(currentFrame_) +
             " of the movie cannot be shown: " + platform::ToSlashes(movie_));
    return;
  }
  readyState_ = kReadyLoading;
  moviePicture_ = QImage();
  Web().AllowFolders({page_.ruffleFolder}, {framed});
  web_->ShowHtml(MoviePlayerHtml(web_->LocalUrl(framed).toString(QUrl::FullyEncoded).toStdString(), stageWidth_,
                                 stageHeight_, made->reportsFrame),
                 web_->LocalUrl(page_.ruffleFolder, true));
}

platform::Bitmap TShockwaveFlashEx::PaintToBitmap() {
  const int w = width(), h = height();
  platform::Bitmap bitmap(w, h, platform::PixelFormat::Argb32);
  if (w <= 0 || h <= 0) return bitmap;
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (!moviePicture_.isNull() && web_ && web_->isVisible()) {
    // The picture the movie's page reported: what Ruffle drew, not what the view showed last.
    render(&image);
    QPainter painter(&image);
    painter.drawImage(web_->geometry().topLeft(), moviePicture_);
  } else if (web_ && web_->isVisible()) {
    // The web view draws through a scene of its own; grab() asks it for its current picture.
    render(&image);
    QPainter painter(&image);
    painter.drawPixmap(web_->geometry().topLeft(), web_->grab());
  } else {
    render(&image);
  }
  // Format_ARGB32 rows are 0xAARRGGBB words, the bitmap's Argb32 layout.
  for (int y = 0; y < h; ++y) std::memcpy(bitmap.Scanline(y), image.constScanLine(y), size_t(w) * 4);
  return bitmap;
}

void TShockwaveFlashEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(58, 62, 70));
  if (movie_.empty() || IsUnloadMovie(movie_) || IsWebPage(page_)) return;
  if (!loadError_.empty()) {
    painter.setPen(QColor(230, 232, 236));
    const QString text = Q(platform::ExtractFileName(movie_)) + QStringLiteral("\n") + Q(loadError_);
    painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
    return;
  }
  // A movie that cannot play here: its blank stage, at its size, in the middle.
  const QRect stage((width() - stageWidth_) / 2, (height() - stageHeight_) / 2, stageWidth_, stageHeight_);
  painter.fillRect(stage.intersected(rect()), Qt::white);
}

// ---- mouse and keys ----------------------------------------------------------------------------

bool TShockwaveFlashEx::HandleMouse(QMouseEvent* event, QPoint at, bool press, bool doubleClick) {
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
      return true;
  }
  if (press && !WebShown()) setFocus(Qt::MouseFocusReason);
  const bool toMovie = filter_.Mouse(message, ShiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
  if (toMovie) ++movieMessages_;
  return toMovie;
}

void TShockwaveFlashEx::mousePressEvent(QMouseEvent* event) {
  if (WebShown()) return event->ignore();  // the page's own input was handled already
  HandleMouse(event, event->position().toPoint(), true, false);
  event->accept();
}
void TShockwaveFlashEx::mouseReleaseEvent(QMouseEvent* event) {
  if (WebShown()) return event->ignore();  // the page's own input was handled already
  HandleMouse(event, event->position().toPoint(), false, false);
  event->accept();
}
// Takes the place of the second press, as a window system's double-click message does.
void TShockwaveFlashEx::mouseDoubleClickEvent(QMouseEvent* event) {
  if (WebShown()) return event->ignore();  // the page's own input was handled already
  HandleMouse(event, event->position().toPoint(), true, true);
  event->accept();
}

bool TShockwaveFlashEx::eventFilter(QObject* watched, QEvent* event) {
  if (!web_ || !watched->isWidgetType() || watched == this) return QWidget::eventFilter(watched, event);
  auto* input = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      // Drops the control takes are taken from its page as well (the page would take none).
      return HandleDrag(input, event);
    default:
      break;
  }
  if (watched == web_) return QWidget::eventFilter(watched, event);
  // Returning true keeps the event from the page, as the control kept a message from the movie.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = input->mapTo(this, mouse->position().toPoint());
      return !HandleMouse(mouse, at, event->type() != QEvent::MouseButtonRelease,
                          event->type() == QEvent::MouseButtonDblClick);
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = input->mapTo(this, mouse->position().toPoint());
      const bool toMovie =
          filter_.Mouse(TFlashMouseMessage::Move, ShiftOf(mouse->modifiers(), mouse->buttons()), at.x(), at.y());
      if (toMovie) ++movieMessages_;
      return !toMovie;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint at = input->mapTo(this, wheel->position().toPoint());
      const bool toMovie =
          filter_.Mouse(TFlashMouseMessage::Wheel, ShiftOf(wheel->modifiers(), wheel->buttons()), at.x(), at.y());
      if (toMovie) ++movieMessages_;
      return !toMovie;
    }
    case QEvent::KeyPress:
      return !HandleKey(static_cast<QKeyEvent*>(event));
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool TShockwaveFlashEx::HandleDrag(QWidget* from, QEvent* event) {
  if (event->type() == QEvent::DragLeave) return OnDragOver != nullptr;
  auto* drag = static_cast<QDropEvent*>(event);
  if (!OnDragOver) {
    // Files dragged in from outside are for the window around the control (it opens them); the page
    // would show the file in the movie's place.
    if (!drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
    drag->ignore();
    return true;
  }
  if (!OnDragOver(drag->mimeData(), drag->source())) {
    drag->ignore();
    return true;
  }
  drag->acceptProposedAction();
  if (event->type() == QEvent::Drop && OnDragDrop)
    OnDragDrop(drag->mimeData(), drag->source(), from->mapTo(this, drag->position().toPoint()));
  return true;
}

bool TShockwaveFlashEx::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      if (HandleDrag(this, event)) return true;
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TShockwaveFlashEx::mouseMoveEvent(QMouseEvent* event) {
  if (WebShown()) return event->ignore();
  const QPoint p = event->position().toPoint();
  if (filter_.Mouse(TFlashMouseMessage::Move, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()))
    ++movieMessages_;
  event->accept();
}

void TShockwaveFlashEx::wheelEvent(QWheelEvent* event) {
  if (WebShown()) return event->ignore();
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
  // A key the page left unused comes back here from the web view: its rules ran already.
  if (WebShown()) return event->ignore();
  if (VirtualKeyOf(event->key()) == 0) return QWidget::keyPressEvent(event);
  HandleKey(event);
  event->accept();
}

bool TShockwaveFlashEx::HandleKey(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event->key());
  if (key == 0) return true;  // a key without a virtual-key code goes on untouched
  // A handler may change the key; the page can only be kept from it or get the key pressed.
  const bool toMovie = filter_.Key(key, ShiftOf(event->modifiers()));
  if (toMovie) ++movieMessages_;
  return toMovie;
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
