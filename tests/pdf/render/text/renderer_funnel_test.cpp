// The renderer's text kind and its funnels: its own funnel when none is given, an outside one when
// set, and a fresh funnel for every text page.
#include <gtest/gtest.h>

#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf/render/text/VellixTextFunnel.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

void AddOneRun(TPDFTextFunnel& funnel) {
  funnel.AddRun({1, 0, 0, 1, 0, 0}, u"old", "#000000", "F", 10, 0, 0, 10, 10, {1, 1, 1});
}

TEST(RendererFunnel, OwnFunnelUnlessOneIsGivenAndClearedForEveryTextPage) {
  rendertest::Objects objects;
  TPDFStream* content = objects.Stream("<< >>", "0 0 10 10 re f", 4);
  auto* page = PDFCast<TPDFDictionary>(objects.Parse("<< /Type /Page /MediaBox [0 0 100 100] /Contents 4 0 R >>"));
  ASSERT_NE(content, nullptr);
  ASSERT_NE(page, nullptr);
  TVellixFontCollection fonts;
  TVellixRenderer renderer(fonts);
  auto* own = dynamic_cast<TVellixTextFunnel*>(renderer.TextFunnel());
  ASSERT_NE(own, nullptr);

  renderer.page = page;
  renderer.outputKind = rkText;
  AddOneRun(*own);
  renderer.RenderPage();
  EXPECT_TRUE(own->Blocks().empty()) << "the text page starts from an empty funnel";

  TVellixTextFunnel outside;
  AddOneRun(outside);
  renderer.SetTextFunnel(&outside);
  EXPECT_EQ(renderer.TextFunnel(), &outside);
  renderer.RenderPage();
  EXPECT_TRUE(outside.Blocks().empty());

  // A bitmap page leaves the funnel alone.
  AddOneRun(outside);
  renderer.outputKind = rkBitmap;
  renderer.RenderPage();
  EXPECT_EQ(outside.Blocks().size(), 1u);

  renderer.SetTextFunnel(nullptr);
  EXPECT_EQ(renderer.TextFunnel(), own);
}

}  // namespace
