// The design preview's reports: the first zoom only goes into the zoom field (with the system's
// decimal separator), page changes set the preview page, a failed full-screen switch is told, the
// movie's errors are logged, requests carrying code are dropped, and numbers that do not convert
// change nothing and end nothing.
#include <gtest/gtest.h>

#include <clocale>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "test_env.h"
#include "ui/logic/PreviewBridge.h"

namespace {

// Keeps each text the bridge sends, in order, so a test can check both the value and how often the
// field was written.
struct ZoomField : IPreviewView {
  std::vector<std::string> texts;
  void SetZoomFieldQuietly(const std::string& text) override { texts.push_back(text); }
};

// Builds a request in the XML form that Flash's ExternalInterface uses. The arguments go in as
// they are, so the caller passes typed elements such as <number>4</number>; an empty string gives
// a call without arguments.
std::string Call(const std::string& name, const std::string& args) {
  return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + args + "</arguments></invoke>";
}

class PreviewBridgeTest : public ::testing::Test {
 protected:
  // The tests read log1.txt and compare box texts through GetLangConstant, so both the log and the
  // language table must be ready before the first call.
  void SetUp() override {
    InitializeAppLog();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  }
  static std::string Log() { return testenv::ReadFile(testenv::Home() / "Log/log1.txt"); }
  // The order of these members matters: bridge_ is built from field_ and scoped_ from ui_, and C++
  // destroys them in reverse, so neither outlives what it refers to.
  ZoomField field_;
  TPreviewBridge bridge_{field_};
  platform::ScriptedUi ui_;
  platform::ScopedUi scoped_{ui_};
};

TEST_F(PreviewBridgeTest, ZoomOnceThenPagesAndErrors) {
  // The expected text takes its separator from the C locale in force, so 1.25 is awaited as "1,25"
  // where the locale uses a comma.
  const std::string separator = std::localeconv()->decimal_point;
  struct Step {
    std::string request;
    std::vector<std::string> zoomTexts;  // the field's texts so far
    int page;
    size_t boxes;
  };
  // All rows run on one bridge, so the expectations add up: once 1.25 is taken, the later 2 adds
  // no text, and page 4 survives the 4.5 and both requests with function code. The second of those
  // carries the code in a trailing XML comment, outside the arguments.
  const Step steps[] = {
      // Not a number: nothing taken, the next report still counts.
      {Call("onMagazineComplete", "<string>wide</string>"), {}, 0, 0},
      {Call("onMagazineComplete", "<number>1.25</number>"), {"1" + separator + "25"}, 0, 0},
      {Call("onMagazineComplete", "<number>2</number>"), {"1" + separator + "25"}, 0, 0},
      {Call("onPageChange", "<number>4</number>"), {"1" + separator + "25"}, 4, 0},
      {Call("onPageChange", "<number>4.5</number>"), {"1" + separator + "25"}, 4, 0},
      {Call("onPageChange", "<string>function(){}</string><number>7</number>"), {"1" + separator + "25"}, 4, 0},
      {"<invoke name=\"onPageChange\" returntype=\"xml\"><arguments><number>7</number></arguments></invoke>"
       "<!-- function( -->",
       {"1" + separator + "25"},
       4,
       0},
      {Call("fullscreen_error", ""), {"1" + separator + "25"}, 4, 1},
      {Call("flash_error", "<number>12</number><string>Not found</string>"), {"1" + separator + "25"}, 4, 1},
      {Call("somethingElse", "<number>9</number>"), {"1" + separator + "25"}, 4, 1},
      {"not a request", {"1" + separator + "25"}, 4, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    bridge_.FlashCall(step.request);
    EXPECT_EQ(field_.texts, step.zoomTexts);
    EXPECT_EQ(bridge_.PreviewPage(), step.page);
    // Messages() is a running total: fullscreen_error raises it to 1, and flash_error leaves it
    // there because it only writes to the log.
    EXPECT_EQ(ui_.Messages().size(), step.boxes);
  }
  EXPECT_TRUE(bridge_.ZoomTaken());
  const auto box = ui_.Messages().at(0);
  EXPECT_EQ(box.caption, GetLangConstant("LANG_INFO"));
  EXPECT_EQ(box.text, GetLangConstant("LANG_CANT_FULLSCREEN"));
  EXPECT_EQ(box.icon, platform::MessageIcon::Information);
  const std::string log = Log();
  // The two arguments of flash_error are joined with a colon, and the log line ends in CR LF.
  EXPECT_NE(log.find("    12:Not found\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("'wide' is not a valid floating point value"), std::string::npos) << log;
  EXPECT_NE(log.find("'4.5' is not a valid integer value"), std::string::npos) << log;

  // After a reset the next zoom report is taken again.
  bridge_.Reset();
  EXPECT_EQ(bridge_.PreviewPage(), 0);
  bridge_.FlashCall(Call("onMagazineComplete", "<number>0.5</number>"));
  EXPECT_EQ(field_.texts.back(), "0" + separator + "5");
}

TEST_F(PreviewBridgeTest, LogAndErrorCommands) {
  // "log" writes only to the log, "error" writes to the log and shows a box, and an unknown
  // command such as "quit" does neither: its argument "now" must not turn up in the log, and the
  // box count stays 1.
  bridge_.FSCommand("log", "viewer started");
  bridge_.FSCommand("error", "page 3 is missing");
  bridge_.FSCommand("quit", "now");
  const std::string log = Log();
  EXPECT_NE(log.find("    viewer started\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  page 3 is missing\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("now"), std::string::npos);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, "page 3 is missing");
  EXPECT_EQ(ui_.Messages()[0].caption, GetLangConstant("LANG_ERROR"));
  EXPECT_EQ(ui_.Messages()[0].icon, platform::MessageIcon::Error);
}

}  // namespace
