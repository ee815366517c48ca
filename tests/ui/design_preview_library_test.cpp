// The Design tab's preview shows the library's pictures as the published book does: a clipart on the
// page, the moving background rolling behind the book, and the chosen preloader's animation in the
// working book for the reader to show while it loads.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWebEnginePage>

#include "maker_fixture.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "ui/MainForm.h"
#include "ui/MainFormPreview.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

class DesignPreviewLibraryTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

std::string Installed(const std::string& relative) {
  return platform::FromNativePath(testenv::Home() / "res" / relative);
}

}  // namespace

TEST_F(DesignPreviewLibraryTest, ClipartMovingBackgroundAndPreloaderReachThePreview) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  form->resize(1100, 760);
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  TMainFormController& controller = form->Controller();
  controller.Project().pagewidth = 400;
  controller.Project().pageheight = 500;

  // One white page with a clipart where the palette puts it.
  const fs::path pages = testenv::Home() / "Temp" / "files" / "res" / "pages";
  fs::create_directories(pages);
  platform::Bitmap white(400, 500, platform::PixelFormat::Bgr24);
  white.Fill(0xFFFFFFFF);
  const std::string picture = platform::FromNativePath(pages / "page.png");
  SaveGPImage(white, picture);
  TMPage& page = *controller.CurrentChapter().Pages().Add();
  for (const auto& [src, size] :
       {std::pair<std::string, int>{picture, 0}, {Installed("elements/funny/smile.svg"), 100}}) {
    auto image = std::make_unique<TMImg>(&page.elem());
    image->Setsrc(src);
    image->left = size ? 20 : 0;
    image->top = size ? 20 : 0;
    image->width = size ? size : 400;
    image->height = size ? size : 500;
    image->orgwd = image->width;
    image->orght = image->height;
    page.elem().AddItem(std::move(image));
  }
  form->FillPageStrip();
  controller.Project().background().usefile = true;
  controller.Project().background().filename = Installed("background/dynamic/waves.svg");
  controller.Project().preloader().filename = "dots.swf";
  controller.SetPreviewStale(true);

  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().ZoomTaken(); }));
  TShockwaveFlashEx& swf = *form->SWF;
  TWebMovieHost& view = *swf.WebView();
  const auto js = [&](const QString& script) { return ViewJs(view, script); };
  ASSERT_TRUE(RunEventsUntil(
      [&] { return js("!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)").toBool(); }));
  EXPECT_TRUE(RunEventsUntil([&] {
    return js("Array.prototype.some.call(document.querySelectorAll('.tl-slot img.tl-picture'),"
              "function(i){return /\\.svg$/.test(i.src) && i.complete && i.naturalWidth > 0;})")
        .toBool();
  })) << "the clipart is drawn";
  EXPECT_TRUE(js("getComputedStyle(document.querySelector('.tl-background')).backgroundImage")
                  .toString()
                  .contains("background.svg"));
  EXPECT_EQ(testenv::ReadFile(testenv::Home() / "Temp/files/res/other/preloader.svg"),
            testenv::ReadFile(testenv::Home() / "res/preloader/dots.svg"));

  // The background rolls: the strip left of the book changes between two pictures of the preview.
  const auto strip = [&] {
    const platform::Bitmap shot = swf.PaintToBitmap();
    std::vector<uint32_t> pixels;
    for (int y = shot.Height() / 2; y < shot.Height() * 9 / 10; y += 2)
      for (int x = 0; x < shot.Width() / 5; x += 2) pixels.push_back(shot.GetPixel(x, y) & 0xFFFFFF);
    return pixels;
  };
  const std::vector<uint32_t> before = strip();
  size_t changed = 0;
  EXPECT_TRUE(RunEventsUntil(
      [&] {
        const std::vector<uint32_t> after = strip();
        changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) changed += before[i] != after[i] ? 1 : 0;
        return after.size() == before.size() && changed > 20;
      },
      "the background to roll"))
      << changed << " pixels changed";
  MakerWindowTest::Screenshot(*form, "design_preview_library");
  ui.QueueMessageResult(platform::kIdNo);
  form->ProjectCommands().miNewClick();
  form->close();
}
