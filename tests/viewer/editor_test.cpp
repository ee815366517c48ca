// The page editor (res/editor) in headless Chromium, driven by editor_driver.py as the authoring window
// drives it: a page of every element kind arrives by "d_loadPDFPage"; real mouse and key input selects,
// moves, resizes, turns and nudges elements and draws frames; the host's other commands change what
// is shown; a missing file and malformed requests are reported, nothing else is lost.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "driver_checks.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

viewertest::DriverVerdicts RunEditorDriver(std::string& output) {
  const fs::path script = testenv::SourceDir() / "tests/viewer/editor_driver.py";
  const fs::path editor = testenv::StageDir() / "res/editor/index.html";
  testenv::RunCommand("python3 '" + script.string() + "' --editor '" + editor.string() + "' 2>&1", &output);
  return viewertest::ReadDriverChecks(output);
}

TEST(PageEditorPage, SpeaksTheEditorProtocolInChromium) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  std::string output;
  const auto checks = RunEditorDriver(output);
  const char* const expected[] = {
      "opens",
      "missing_files_told_together",
      "missing_file_marked_and_reported",
      "pictures_drawn",
      "page_picture_not_selectable",
      "click_selects",
      "drag_moves",
      "corner_resizes",
      "shift_corner_keeps_aspect",
      "rotate_handle_turns_about_the_centre",
      "arrows_nudge",
      "double_click_asks_to_edit",
      "frame_drawn",
      "frame_over_an_element",
      "command_before_its_press",
      "plain_click_frame_is_empty",
      "remove",
      "move_order",
      "add_text",
      "youtube_check",
      "page_properties",
      "malformed_requests_ignored_and_logged",
      "landscape_right_half",
  };
  EXPECT_EQ(checks.count("driver"), 0u) << output;
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    const auto it = checks.find(name);
    ASSERT_NE(it, checks.end()) << "the driver did not get to this check:\n" << output;
    EXPECT_TRUE(it->second.first) << it->second.second;
  }
}

}  // namespace
