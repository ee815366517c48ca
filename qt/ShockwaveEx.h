#pragma once
// The movie control of the authoring program: the page editor, the design preview and the import's
// hidden render window each hold one. It reports mouse and key events to its host with the rules of
// TFlashMouseFilter, shows an assigned popup menu on the right button, and can keep clicks from the
// movie (LockMouseClick) while the host still sees them.
//
// No Flash player runs here. The movie's header gives its stage size and frames; what is shown comes
// from ChooseMoviePage: the viewer movie "book.swf" shows our web reader on the book beside it and
// the page-editor movies our page editor, both in a TWebMovieHost (ready state 4 once the page has
// loaded; calls into the movie wait until then); any other movie shows a blank stage of its size
// (ready state 4 once the header is read). Mouse and key rules apply to the web view's input too.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie_host.h"
#include "qt/FlashMouseFilter.h"
#include "qt/MoviePage.h"

class QMimeData;
class QMenu;
class QTemporaryDir;
class TWebMovieHost;

class TShockwaveFlashEx : public QWidget, public IMovieHost, private TFlashMouseSink {
  Q_OBJECT
 public:
  explicit TShockwaveFlashEx(QWidget* parent = nullptr);
  ~TShockwaveFlashEx() override;

  // Mouse and key events (client pixels; only the left button raises OnMouseDown and OnMouseUp).
  std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseDown;
  std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseUp;
  std::function<void(TShiftState, int x, int y)> OnMouseMove;
  std::function<void()> OnClick;
  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseLeave;
  // A handler may change the key (a Windows virtual-key code); 0 keeps it from the movie.
  std::function<void(uint16_t& key, TShiftState)> OnKeyDown;
  // Drags over the control, its page included: whether what is dragged (its data and the widget it
  // comes from) may be dropped here, and the drop at a point of the control. Unset, the control takes no
  // drops of its own: files go to the window around it, anything else to the page.
  std::function<bool(const QMimeData* data, QObject* source)> OnDragOver;
  std::function<void(const QMimeData* data, QObject* source, QPoint at)> OnDragDrop;

  void SetLockMouseClick(bool lock) { filter_.LockMouseClick = lock; }
  bool LockMouseClick() const { return filter_.LockMouseClick; }
  // Shown at the mouse on a right click (not owned; null: none).
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  QMenu* PopupMenu() const { return popupMenu_; }

  // IMovieHost
  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return movie_; }
  void LoadMovie(int layer, const std::string& path) override;
  void Activate() override;
  std::string CallFunction(const std::string& request) override;
  bool Menu() const override { return menu_; }
  void SetMenu(bool menu) override { menu_ = menu; }
  int ReadyState() const override { return readyState_; }
  int TotalFrames() const override { return totalFrames_; }
  int CurrentFrame() const override { return currentFrame_; }
  // On a movie Ruffle plays, the frame is shown by loading the movie anew (the ready state is loading
  // again until Ruffle has drawn that frame); elsewhere only the frame number changes.
  void GotoFrame(int frame) override;
  platform::Bitmap PaintToBitmap() override;

  // The stage size read from the movie's header (0 x 0 without a movie).
  int StageWidth() const { return stageWidth_; }
  int StageHeight() const { return stageHeight_; }
  // Why the movie shown could not be read (empty when it could).
  const std::string& LoadError() const { return loadError_; }
  // Every request given to CallFunction, in order.
  const std::vector<std::string>& CallRequests() const { return callRequests_; }
  // How many mouse and key messages went on to the movie.
  int MovieMessages() const { return movieMessages_; }
  // What the movie shown stands for, and the web view showing it (null until a page was first shown).
  const TMoviePage& Page() const { return page_; }
  TWebMovieHost* WebView() const { return web_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // TFlashMouseSink
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool HasPopupMenu() const override { return popupMenu_ != nullptr; }
  void ShowPopupMenu(int x, int y) override;
  bool MovieMenu() const override { return menu_; }

  // True when the movie receives the event.
  bool HandleMouse(QMouseEvent* event, QPoint at, bool press, bool doubleClick);
  bool HandleKey(QKeyEvent* event);
  // A drag over the control or its page answered by OnDragOver and OnDragDrop; false when they are unset.
  bool HandleDrag(QWidget* from, QEvent* event);
  void Load(const std::string& path);
  void ShowPage();
  TWebMovieHost& Web();
  bool WebShown() const;
  void PageLoaded(bool ok);
  void ShowFrame();
  void MovieReported(const std::string& state);

  TFlashMouseFilter filter_;
  QMenu* popupMenu_ = nullptr;
  std::string movie_;
  bool menu_ = true;
  int readyState_ = kReadyLoading;
  int totalFrames_ = 0;
  int currentFrame_ = 0;
  int stageWidth_ = 0;
  int stageHeight_ = 0;
  std::string loadError_;
  std::vector<std::string> callRequests_;
  TMoviePage page_;
  TWebMovieHost* web_ = nullptr;
  int movieMessages_ = 0;
  // Holds the movie made to show a frame (ShowFrame).
  std::unique_ptr<QTemporaryDir> frameFolder_;
  // The frame as Ruffle drew it, when its page reported it (PaintToBitmap takes it).
  QImage moviePicture_;
};
