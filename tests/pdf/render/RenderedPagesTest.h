#pragma once
// What a test of drawn pages or page text starts from: the repository's fonts, and our page renderer
// registered with the document core for the case (taken back afterwards).
#include <gtest/gtest.h>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/support/judges.h"

class TRenderedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

// The same, for pages judged by both outside renderers, mutool and pdftoppm.
class TJudgedPagesTest : public TRenderedPagesTest {
 protected:
  void SetUp() override {
    TRenderedPagesTest::SetUp();
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  }
};
