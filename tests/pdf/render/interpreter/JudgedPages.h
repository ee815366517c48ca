#pragma once
// Small pages made by a test and judged by the outside renderers: a one-page PDF of the page's size,
// the inside of its /Resources, its content and further objects numbered 10, 11, ...; and the test
// fixture that needs the judges and our renderer's services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagejudges {

struct OnePage {
  int width = 120;
  int height = 120;
  std::string resources;
  std::string content;
  std::vector<std::string> objects;
};

std::string OnePagePdf(const OnePage& page);

// Needs mutool and pdftoppm; our renderer's services are installed for each test.
class JudgedPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace pagejudges
