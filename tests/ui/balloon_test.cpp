// The balloon: placement and outline rules as tables, and the popup itself on the offscreen platform
// (content, clicks, duration).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "qt_test_app.h"
#include "ui/logic/BalloonRules.h"
#include "ui/uNymToolTip.h"

using namespace balloon;
using P = TToolTipFormArrowPosition;

TEST(BalloonRules, ParametersRoundTripWithQuotes) {
  const std::string text = BuildParams({{"IconeResName", "INFO"}, {"Title", "It's"}, {"Text", "a;b=c"}});
  EXPECT_EQ(text, "IconeResName='INFO';Title='It''s';Text='a;b=c'");
  const auto values = ParseParams(text + ";" + BuildParams({{"MainPanelMaxWidth", "300"}}));
  EXPECT_EQ(values.at("Title"), "It's");
  EXPECT_EQ(values.at("Text"), "a;b=c");
  EXPECT_EQ(values.at("MainPanelMaxWidth"), "300");
  EXPECT_EQ(IconName(TToolTipFormMsgType::bmtNone), "");
  EXPECT_EQ(IconName(TToolTipFormMsgType::bmtWarning), "WARNING");
}

TEST(BalloonRules, PlacementPicksTheSideThatFits) {
  const Size screen{1000, 800};
  const Size panel{300, 100};
  const struct {
    Point anchor;
    P preferred;
    bool autoPosition;
    P expected;
  } cases[] = {
      {{500, 400}, P::bapTopLeft, true, P::bapTopLeft},
      {{500, 400}, P::bapBottomRight, true, P::bapBottomRight},
      {{980, 400}, P::bapTopRight, true, P::bapBottomLeft},  // near the right edge: opens to the left
      {{980, 400}, P::bapTopLeft, true, P::bapTopLeft},
      {{20, 20}, P::bapTopLeft, true, P::bapBottomRight},  // top-left corner: down and right
      {{980, 20}, P::bapTopRight, false, P::bapTopRight},  // without automatic placement: as asked
  };
  for (const auto& c : cases) {
    const FreeSpace space = FreeSpaceAround(c.anchor, 0, 0, screen);
    EXPECT_EQ(ChoosePosition(c.autoPosition, c.preferred, space, panel), c.expected) << c.anchor.x << "," << c.anchor.y;
  }
}

TEST(BalloonRules, AnchorOffTheScreenHasNoNegativeSpace) {
  const struct {
    Point anchor;
    Size maxPanel;
  } cases[] = {
      {{-200, -300}, {0, 0}},  // off the top-left: right and bottom left over
      {{1500, 1200}, {0, 0}},
      {{500, 400}, {510, 370}},  // inside: left 510 x top 370 is the largest
  };
  for (const auto& c : cases) {
    const FreeSpace s = FreeSpaceAround(c.anchor, 0, 0, {1000, 800});
    EXPECT_GE(s.left, 0);
    EXPECT_GE(s.top, 0);
    EXPECT_GE(s.right, 0);
    EXPECT_GE(s.bottom, 0);
    const Size max = MaxPanelSize(s);
    EXPECT_GE(max.width, 0);
    EXPECT_GE(max.height, 0);
    if (c.maxPanel.width) {
      EXPECT_EQ(max, c.maxPanel);
    }
  }
  // Off the top-left corner the only room is down and right, never a side made of two negatives.
  const FreeSpace s = FreeSpaceAround({-200, -300}, 0, 0, {1000, 800});
  EXPECT_EQ(ChoosePosition(true, P::bapTopLeft, s, {300, 100}), P::bapBottomRight);
}

TEST(BalloonRules, WindowShapeForEachSide) {
  const Size panel{200, 80};
  const Point a{500, 400};
  const struct {
    P position;
    Point window;
    int panelTop, height;
    Point pointerTip;
  } cases[] = {
      {P::bapTopLeft, {500 + 20 - 201, 400 - 99}, 0, 99, {201 - 20, 99}},
      {P::bapTopRight, {480, 400 - 99}, 0, 99, {20, 99}},
      {P::bapBottomLeft, {500 + 20 - 201, 398}, 22, 103, {201 - 20, 2}},
      {P::bapBottomRight, {480, 398}, 22, 103, {20, 2}},
  };
  for (const auto& c : cases) {
    const WindowShape shape = ShapeWindow(c.position, a, panel);
    EXPECT_EQ(shape.client, (Size{201, c.height}));
    EXPECT_EQ(shape.position, c.window);
    EXPECT_EQ(shape.panelTop, c.panelTop);
    ASSERT_EQ(shape.pointer.size(), 3u);
    const Point tip = c.position == P::bapTopLeft || c.position == P::bapTopRight ? shape.pointer[1] : shape.pointer[0];
    EXPECT_EQ(tip, c.pointerTip);
    // The pointer's tip is the anchor.
    EXPECT_EQ(shape.position.x + tip.x, a.x);
  }
  EXPECT_EQ(ShapeWindow(P::bapTopRight, a, {5, 1}).client, (Size{41, 22}));
}

TEST(BalloonRules, ContentLayoutWrapsAndScrolls) {
  // A text of 6000 square pixels: its height at a width.
  auto height = [](int w) { return (6000 + w - 1) / w; };
  ContentInput plain{{0, 0}, {0, 0}, 300, {800, 600}, {100, 17}, height};
  ContentLayout l = LayOutContent(plain);
  EXPECT_EQ(l.text.left, 10);
  EXPECT_EQ(l.text.top, 10);
  EXPECT_EQ(l.text.Width(), 280);
  EXPECT_FALSE(l.scrolls);
  EXPECT_EQ(l.checkBox.top, l.text.bottom + 10);
  EXPECT_EQ(l.panel, (Size{300, l.checkBox.bottom + 10}));

  ContentInput titled{{32, 32}, {150, 14}, 100, {800, 600}, {100, 17}, height};
  l = LayOutContent(titled);
  EXPECT_EQ(l.title.left, 50);
  EXPECT_EQ(l.text.top, 50);
  EXPECT_EQ(l.panel.width, 210);  // widened to the title

  ContentInput cramped{{0, 0}, {0, 0}, 300, {60, 40}, {100, 17}, height};
  l = LayOutContent(cramped);
  EXPECT_TRUE(l.scrolls);
  EXPECT_LE(l.scrollArea.width, 60);
  EXPECT_LE(l.scrollArea.height, 40);
  EXPECT_EQ(l.checkBox.top, l.scrollArea.height + 10);
}

namespace {

void Press(QWidget* w) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(BalloonPopup, TextOnlyBalloonKeepsOpenOnTheBoxAndClosesOnTheText) {
  TestApp();
  QWidget window;
  window.resize(400, 300);
  auto* apply = new QPushButton("Apply", &window);
  apply->setGeometry(250, 200, 80, 24);
  window.show();
  TNymToolTip tip;
  tip.Duration = 0;
  tip.AnimationType = TToolTipFormAnimationType::batNone;
  tip.AutoPosition = false;
  tip.ArrowPos = P::bapTopRight;
  tip.MsgType = TToolTipFormMsgType::bmtNone;
  // The names, not the widgets: a click on the text closes the balloon, and its widgets go with it.
  std::vector<QString> clicked;
  tip.OnClick = [&](QWidget* w) { clicked.push_back(w->objectName()); };
  tip.ShowHint("", "Click \"Apply Change\" to see your changes in the preview.", "Don't show this again", apply, 40, 0,
               300);
  TToolTipForm* balloon = tip.Last();
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->Icon, nullptr);
  EXPECT_EQ(balloon->Title, nullptr);
  EXPECT_EQ(balloon->Position, P::bapTopRight);
  // The pointer's tip is at the button's top edge, 40 pixels in.
  const QPoint buttonTop = apply->mapToGlobal(QPoint(40, 0));
  EXPECT_EQ(balloon->x() + 20, buttonTop.x());
  EXPECT_EQ(balloon->y() + balloon->height(), buttonTop.y());
  EXPECT_NE(balloon->Params.find("MainPanelMaxWidth='"), std::string::npos);
  if (const char* shots = std::getenv("TL_SCREENSHOTS"))
    balloon->grab().save(QString::fromUtf8(shots) + "/balloon.png");

  Press(balloon->CbxNoShow);
  QCoreApplication::processEvents();
  ASSERT_TRUE(tip.Last());
  EXPECT_TRUE(balloon->CbxNoShow->isChecked());
  Press(balloon->Text);
  EXPECT_TRUE(RunEventsUntil([&] { return tip.Last() == nullptr; }));
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[1], "Text");
}

TEST(BalloonPopup, LongTextScrollsAndDurationCloses) {
  TestApp();
  TNymToolTip tip;
  tip.Duration = 200;
  tip.MsgType = TToolTipFormMsgType::bmtWarning;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "word ";
  tip.AutoPosition = false;
  tip.ShowHint("Title", text, "Box", nullptr, screen.width() / 2, 120, 300);
  TToolTipForm* balloon = tip.Last();
  ASSERT_NE(balloon, nullptr);
  EXPECT_NE(balloon->Icon, nullptr);
  ASSERT_NE(balloon->Scroll, nullptr);
  EXPECT_TRUE(balloon->CbxNoShow->geometry().top() >= balloon->Scroll->geometry().bottom());
  EXPECT_TRUE(RunEventsUntil([&] { return tip.Last() == nullptr; }));
}
