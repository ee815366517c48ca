#include <gtest/gtest.h>

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <string>
#include <vector>

#include "model/SWFStreamReader.h"
#include "qt/FlashMouseFilter.h"
#include "qt/ShockwaveEx.h"
#include "qt_test_app.h"
#include "test_env.h"

namespace {

// Records what the host sees and keeps the control's Menu property and popup menu.
class RecordingHost : public TFlashMouseSink {
 public:
  std::vector<std::string> events;
  bool menu = true;
  bool hasPopup = false;
  uint16_t replaceKey = 0xFFFF;  // what the key handler turns the key into; 0xFFFF leaves it

  void MouseDown(TMouseButton b, TShiftState, int x, int y) override { Add("down", b, x, y); }
  void MouseUp(TMouseButton b, TShiftState, int x, int y) override { Add("up", b, x, y); }
  void MouseMove(TShiftState, int x, int y) override {
    events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { events.push_back("click"); }
  void MouseEnter() override { events.push_back("enter"); }
  void MouseLeave() override { events.push_back("leave"); }
  void KeyDown(uint16_t& key, TShiftState) override {
    events.push_back("key " + std::to_string(key));
    if (replaceKey != 0xFFFF) key = replaceKey;
  }
  bool HasPopupMenu() const override { return hasPopup; }
  void ShowPopupMenu(int x, int y) override {
    events.push_back("popup " + std::to_string(x) + "," + std::to_string(y));
  }
  bool MovieMenu() const override { return menu; }

 private:
  void Add(const char* what, TMouseButton b, int x, int y) {
    events.push_back(std::string(what) + (b == TMouseButton::mbLeft ? " left " : " other ") + std::to_string(x) + "," +
                     std::to_string(y));
  }
};

using M = TFlashMouseMessage;

struct Step {
  M message;
  bool toMovie;  // whether the movie receives it
};

struct Sequence {
  const char* name;
  bool menu, popup, lock;
  std::vector<Step> steps;
  bool leaveAfterFirst;  // the mouse leaves the control after the first step
  std::vector<std::string> events;
};

}  // namespace

TEST(FlashMouseFilter, SequencesGiveTheEventsAndMovieMessagesOfTheControl) {
  const std::vector<Sequence> table = {
      {"left click",
       true,
       false,
       false,
       {{M::LeftDown, true}, {M::LeftUp, true}},
       false,
       {"down left 5,6", "up left 5,6", "click"}},
      {"right press then left release",
       true,
       false,
       false,
       {{M::RightDown, true}, {M::LeftUp, true}},
       false,
       {"up left 5,6", "click"}},
      {"press, leave, release",
       true,
       true,
       false,
       {{M::LeftDown, true}, {M::LeftUp, true}},
       true,
       {"down left 5,6", "leave", "up left 5,6"}},
      {"right press, leave, right release: no menu",
       true,
       true,
       false,
       {{M::RightDown, true}, {M::RightUp, true}},
       true,
       {"leave"}},
      {"right click with a popup", true, true, false, {{M::RightDown, true}, {M::RightUp, true}}, false, {"popup 5,6"}},
      {"right click with Menu off: the movie never sees the press",
       false,
       true,
       false,
       {{M::RightDown, false}, {M::RightUp, true}},
       false,
       {"popup 5,6"}},
      {"locked click: host sees it, movie does not; moves still pass",
       true,
       false,
       true,
       {{M::LeftDown, false}, {M::Move, true}, {M::LeftUp, false}, {M::LeftDoubleClick, false}},
       false,
       {"down left 5,6", "move 5,6", "up left 5,6", "click"}},
      {"locked: right press passes while Menu is on, right release is kept",
       true,
       true,
       true,
       {{M::RightDown, true}, {M::RightUp, false}},
       false,
       {"popup 5,6"}},
      {"double-click, middle button and wheel raise nothing",
       true,
       false,
       false,
       {{M::LeftDoubleClick, true}, {M::MiddleDown, true}, {M::MiddleUp, true}, {M::Wheel, true}},
       false,
       {}},
      {"a double-click's release is no click",
       true,
       false,
       false,
       {{M::LeftDown, true}, {M::LeftUp, true}, {M::LeftDoubleClick, true}, {M::LeftUp, true}},
       false,
       {"down left 5,6", "up left 5,6", "click", "up left 5,6"}},
  };
  for (const Sequence& s : table) {
    SCOPED_TRACE(s.name);
    RecordingHost host;
    host.menu = s.menu;
    host.hasPopup = s.popup;
    TFlashMouseFilter filter(host);
    filter.LockMouseClick = s.lock;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      EXPECT_EQ(filter.Mouse(s.steps[i].message, 0, 5, 6), s.steps[i].toMovie) << "step " << i;
      if (i == 0 && s.leaveAfterFirst) filter.Leave();
    }
    EXPECT_EQ(host.events, s.events);
  }
}

TEST(FlashMouseFilter, RightReleaseWithoutPopupKeepsThePressedState) {
  RecordingHost host;
  TFlashMouseFilter filter(host);
  filter.Mouse(M::RightDown, 0, 1, 1);
  filter.Mouse(M::RightUp, 0, 1, 1);
  EXPECT_TRUE(filter.Pressed());
  filter.Mouse(M::LeftUp, 0, 1, 1);  // so a later left release still counts as a click
  EXPECT_EQ(host.events, (std::vector<std::string>{"up left 1,1", "click"}));
  EXPECT_FALSE(filter.Pressed());
}

TEST(FlashMouseFilter, PointsLeftOfOrAboveTheControlAreNegative) {
  int x = 0, y = 0;
  MousePointOf(0xFFF6FFFBu, x, y);  // (-5, -10) as a window message carries it
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, -10);
  MousePointOf((300u << 16) | 12u, x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 300);

  RecordingHost host;
  TFlashMouseFilter filter(host);
  filter.Mouse(M::LeftDown, 0, 3, 3);
  filter.Mouse(M::LeftUp, 0, -5, -10);
  EXPECT_EQ(host.events[1], "up left -5,-10");
}

TEST(FlashMouseFilter, KeyHandlerDecidesWhatTheMovieGets) {
  RecordingHost host;
  TFlashMouseFilter filter(host);
  uint16_t key = 0x41;
  EXPECT_TRUE(filter.Key(key, ssCtrl));
  EXPECT_EQ(key, 0x41);
  host.replaceKey = 0x42;
  EXPECT_TRUE(filter.Key(key, 0));
  EXPECT_EQ(key, 0x42);  // the changed key goes on
  host.replaceKey = 0;
  EXPECT_FALSE(filter.Key(key, 0));  // swallowed
}

// ---- the Qt control ----------------------------------------------------------------------------

namespace {

void SendMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

}  // namespace

TEST(ShockwaveFlashEx, QtMouseEventsReachTheHostWithTheFilterRules) {
  TestApp();
  TShockwaveFlashEx swf;
  swf.resize(200, 100);
  std::vector<std::string> seen;
  swf.OnMouseDown = [&](TMouseButton, TShiftState shift, int x, int y) {
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y) + ((shift & ssLeft) ? " L" : ""));
  };
  swf.OnMouseUp = [&](TMouseButton, TShiftState, int x, int y) {
    seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  swf.OnClick = [&] { seen.push_back("click"); };

  swf.SetLockMouseClick(true);
  SendMouse(swf, QEvent::MouseButtonPress, Qt::LeftButton, {10, 20});
  SendMouse(swf, QEvent::MouseButtonRelease, Qt::LeftButton, {-4, -7});  // released above-left of it
  EXPECT_EQ(seen, (std::vector<std::string>{"down 10,20 L", "up -4,-7", "click"}));
  EXPECT_EQ(swf.MovieMessages(), 0);

  // With Menu off the right press is kept from the movie, and the assigned menu opens on release.
  QMenu menu;
  menu.addAction(QStringLiteral("Fullscreen"));
  swf.SetPopupMenu(&menu);
  swf.SetMenu(false);
  swf.SetLockMouseClick(false);
  bool menuShown = false;
  QTimer::singleShot(0, [&] {
    menuShown = menu.isVisible();
    menu.close();
  });
  SendMouse(swf, QEvent::MouseButtonPress, Qt::RightButton, {30, 30});
  EXPECT_EQ(swf.MovieMessages(), 0);
  SendMouse(swf, QEvent::MouseButtonRelease, Qt::RightButton, {30, 30});
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(swf.MovieMessages(), 1);  // the release itself goes on
}

TEST(ShockwaveFlashEx, KeyHandlerThatClearsTheKeyKeepsItFromTheMovie) {
  TestApp();
  TShockwaveFlashEx swf;
  std::vector<uint16_t> keys;
  swf.OnKeyDown = [&](uint16_t& key, TShiftState) {
    keys.push_back(key);
    if (key == 0x1B) key = 0;
  };
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&swf, &a);
  QCoreApplication::sendEvent(&swf, &escape);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x41, 0x1B}));
  EXPECT_EQ(swf.MovieMessages(), 1);
}

TEST(ShockwaveFlashEx, MovieHeaderGivesStageFramesAndReadyState) {
  TestApp();
  testenv::TempDir dir;
  TSWFMovieOptions options;
  options.Width = 320;
  options.Height = 240;
  options.FrameCount = 12;
  options.Compressed = true;
  const std::string movie = (dir / "page one.swf").string();
  WriteMinimalSWF(movie, options);

  TShockwaveFlashEx swf;
  swf.resize(160, 120);
  std::vector<int> states;
  swf.OnReadyStateChange = [&](int state) { states.push_back(state); };
  IMovieHost& host = swf;
  host.SetMovie(movie);
  EXPECT_EQ(states, (std::vector<int>{4}));
  EXPECT_EQ(host.ReadyState(), 4);
  EXPECT_EQ(host.Movie(), movie);
  EXPECT_EQ(host.TotalFrames(), 12);
  EXPECT_EQ(swf.StageWidth(), 320);
  EXPECT_EQ(swf.StageHeight(), 240);
  host.GotoFrame(50);
  EXPECT_EQ(host.CurrentFrame(), 11);

  platform::Bitmap picture = host.PaintToBitmap();
  EXPECT_EQ(picture.Width(), 160);
  EXPECT_EQ(picture.Height(), 120);
  EXPECT_EQ(platform::AlphaOf(picture.GetPixel(0, 0)), 255);

  EXPECT_EQ(host.CallFunction("<invoke name=\"dispose\" returntype=\"xml\"><arguments></arguments></invoke>"), "");
  ASSERT_EQ(swf.CallRequests().size(), 1u);

  // Unloading: "none.swf" in any case shows nothing and has no frames.
  host.SetMovie("None.swf");
  EXPECT_EQ(host.TotalFrames(), 0);
  EXPECT_EQ(states.size(), 1u);

  // A missing or foreign file still completes (nothing to show), with no frames.
  host.LoadMovie(0, (dir / "missing.swf").string());
  EXPECT_EQ(host.ReadyState(), 4);
  EXPECT_EQ(host.TotalFrames(), 0);
  EXPECT_FALSE(swf.LoadError().empty());
  testenv::WriteFile(dir / "fake.swf", "not a movie at all");
  host.SetMovie((dir / "fake.swf").string());
  EXPECT_EQ(host.TotalFrames(), 0);
  EXPECT_FALSE(swf.LoadError().empty());
}
