// The Page Edit sheet in the real window, offscreen: a page chosen in the strip loads into the editor
// and fills the panels; the panels forward the user's actions to the editor's rules.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "maker_fixture.h"
#include "model/FlashParamMerger.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/PageStrip.h"

namespace fs = std::filesystem;

namespace {

class PageEditSheetTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// A window whose book has three pages of 400 x 500 with a picture each; the second holds a text.
std::unique_ptr<TMainForm> WindowWithPages() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  TMainFormController& controller = form->Controller();
  controller.Project().pagewidth = 400;
  controller.Project().pageheight = 500;
  const fs::path pictures = testenv::Home() / "Temp" / "files" / "res" / "pages";
  fs::create_directories(pictures);
  for (int i = 0; i < 3; ++i) {
    const fs::path picture = pictures / ("page" + std::to_string(i) + ".png");
    platform::Bitmap bitmap(400, 500, platform::PixelFormat::Bgr24);
    SaveGPImage(bitmap, platform::FromNativePath(picture));
    TMPage& page = *controller.CurrentChapter().Pages().Add();
    auto image = std::make_unique<TMImg>(&page.elem());
    image->Setsrc(platform::FromNativePath(picture));
    image->width = 400;
    image->height = 500;
    image->orgwd = 400;
    image->orght = 500;
    page.photoviewthumb = platform::FromNativePath(picture);
    page.elem().AddItem(std::move(image));
  }
  auto text = std::make_unique<TMTxt>(&controller.CurrentChapter().Pages().GetItem(1)->elem());
  text->content = "Hello";
  controller.CurrentChapter().Pages().GetItem(1)->elem().AddItem(std::move(text));
  form->FillPageStrip();
  form->SetBigImportVisible(false);
  return form;
}

void OpenPageSheet(TMainForm& form) {
  form.btnPage->click();
  EXPECT_TRUE(RunEventsUntil([&] { return form.SWFPage->Movie().find("PageEditor") != std::string::npos; }));
}

}  // namespace

TEST_F(PageEditSheetTest, ChoosingAPageLoadsItAndFillsThePanels) {
  auto form = WindowWithPages();
  OpenPageSheet(*form);
  TPageEditSheet& sheet = *form->PageEdit();
  EXPECT_EQ(GetWorkPageEditorSWF(true), form->SWFPage->Movie());
  EXPECT_EQ(0, form->CurrentPage());
  EXPECT_TRUE(sheet.CbxSimplePage->isHidden());  // the first page is never a landscape page

  form->PvPage->setCurrentRow(1);
  ASSERT_TRUE(RunEventsUntil([&] { return form->CurrentPage() == 1; }));
  ASSERT_EQ(1, sheet.LbElem->count());
  EXPECT_EQ("Text:Hello", sheet.LbElem->item(0)->text());
  EXPECT_EQ(sheet.tsPageProp, sheet.pcPageElems->currentWidget());
  EXPECT_FALSE(sheet.CbxSimplePage->isHidden());
  EXPECT_EQ("400", sheet.EdtPageWd->text());
  EXPECT_EQ(0, sheet.TbPageBgAlpha->value());
  EXPECT_FALSE(sheet.BtnUpElem->isEnabled());
  EXPECT_FALSE(sheet.BtnDeleteElem->isEnabled());
  ASSERT_FALSE(form->SWFPage->CallRequests().empty());
  EXPECT_EQ(0u, form->SWFPage->CallRequests().back().find("<invoke name=\"d_loadPDFPage\""));
  // The editor keeps the page's ratio inside its panel.
  const QRect place = form->SWFPage->geometry();
  ASSERT_GT(place.height(), 0);
  EXPECT_NEAR(400.0 / 500.0, static_cast<double>(place.width()) / place.height(), 0.02);
  MakerWindowTest::Screenshot(*form, "page_edit_sheet");

  // A click on the list selects the element in the editor; Delete on the list removes it.
  sheet.ShowElementsTab();
  emit sheet.LbElem->itemClicked(sheet.LbElem->item(0));
  EXPECT_EQ("<invoke name=\"d_selectElem\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>",
            form->SWFPage->CallRequests().back());
  EXPECT_TRUE(sheet.BtnDeleteElem->isEnabled());
  EXPECT_TRUE(sheet.miEditElem->isEnabled());
  sheet.BtnDeleteElem->click();
  EXPECT_EQ(0, sheet.LbElem->count());
  EXPECT_EQ(1, form->Controller().CurrentChapter().Pages().GetItem(1)->elem().Count());
  EXPECT_TRUE(form->Controller().Modified());

  // The movie's report of a move reaches the model; the properties show it when the page is chosen again.
  TFlashParamMerger moved("f_onElemChanged");
  for (const char* n : {"0", "5", "6", "200", "250", "0.5", "0.5", "0"}) moved.AddNumber(n);
  form->SWFPage->OnFlashCall(moved.GetXML());
  form->PvPage->setCurrentRow(2);
  form->PvPage->setCurrentRow(1);
  EXPECT_TRUE(RunEventsUntil([&] { return sheet.EdtPageWd->text() == "200"; }));
  EXPECT_EQ("5", sheet.EdtPageLeft->text());
}

TEST_F(PageEditSheetTest, PropertiesAndToolsForwardToTheRules) {
  auto form = WindowWithPages();
  OpenPageSheet(*form);
  TPageEditSheet& sheet = *form->PageEdit();
  form->PvPage->setCurrentRow(2);
  ASSERT_TRUE(RunEventsUntil([&] { return form->CurrentPage() == 2; }));
  form->Controller().SetModified(false);

  // Keep aspect: the other field follows without running its own handler.
  sheet.CbxPageKeepAspect->setChecked(true);
  sheet.EdtPageWd->setText("200");
  EXPECT_EQ("250", sheet.EdtPageHt->text());
  const TBasicVisualPageElement& image = *form->Controller().CurrentChapter().Pages().GetItem(2)->elem().GetItem(0);
  EXPECT_EQ(250, image.height);
  sheet.TbPageBgAlpha->setValue(5);
  EXPECT_EQ("5", sheet.lbBgAlphaNum->text());
  EXPECT_EQ(127u, GetAlphaByte(static_cast<uint64_t>(form->Controller().CurrentChapter().Pages().GetItem(2)->bgcolor)));
  EXPECT_TRUE(form->Controller().Modified());
  EXPECT_EQ(0u, form->SWFPage->CallRequests().back().find("<invoke name=\"d_propChanged\""));

  // Landscape mode reloads the editor with the double-width movie.
  sheet.CbxSimplePage->click();
  EXPECT_EQ(GetWorkPageEditorSingleSWF(true), form->SWFPage->Movie());
  EXPECT_TRUE(form->Controller().CurrentChapter().Pages().GetItem(2)->GetisSimplePage());

  // The add tools: one down at a time, all may be up; the crosshair only for a frame tool.
  sheet.BtnAddText->click();
  EXPECT_TRUE(sheet.BtnAddText->isChecked());
  EXPECT_EQ(TAddTool::Text, sheet.Editor().Elements().AddTool());
  sheet.BtnAddImg->click();
  EXPECT_FALSE(sheet.BtnAddText->isChecked());
  EXPECT_EQ(TAddTool::Image, sheet.Editor().Elements().AddTool());
  sheet.BtnAddImg->click();
  EXPECT_EQ(TAddTool::None, sheet.Editor().Elements().AddTool());

  // The palettes: "funny" chosen; a double-click adds the clipart to the page.
  sheet.BtnClipart->click();
  EXPECT_EQ(1, sheet.PcElemTools->currentIndex());
  EXPECT_EQ("funny", sheet.CbxElemCategory->currentText());
  ASSERT_GT(sheet.PVElem->count(), 0);
  ASSERT_GT(sheet.PVEffect->count(), 0);
  // Effect cells are named with their extension, clipart cells without.
  EXPECT_TRUE(sheet.PVEffect->item(0)->text().endsWith(QStringLiteral(".jpg")));
  EXPECT_FALSE(sheet.PVElem->item(0)->text().contains(QLatin1Char('.')));
  MakerWindowTest::Screenshot(*form, "page_edit_clipart");
  emit sheet.PVElem->itemDoubleClicked(sheet.PVElem->item(0));
  EXPECT_EQ(2, form->Controller().CurrentChapter().Pages().GetItem(2)->elem().Count());
  EXPECT_EQ(sheet.tsElems, sheet.pcPageElems->currentWidget());
  EXPECT_EQ(1, sheet.LbElem->count());
}

TEST_F(PageEditSheetTest, YouTubeWaitEndsByAnswerCancelOrTimeout) {
  auto form = WindowWithPages();
  TPageEditSheet& sheet = *form->PageEdit();
  // Ended by the answer or by Cancel long before the test's bound, the wait's own end.
  const int bound = static_cast<int>(testenv::WaitTimeLeft().count());
  QTimer::singleShot(0, [&] { sheet.CloseYouTubeWait(true); });
  EXPECT_TRUE(sheet.WaitForYouTubeCheck(bound));
  QTimer::singleShot(0, [&] { sheet.CloseYouTubeWait(false); });
  EXPECT_FALSE(sheet.WaitForYouTubeCheck(bound));
  QTimer::singleShot(0, [&] {
    ASSERT_NE(nullptr, sheet.YouTubeWait);
    sheet.YouTubeWait->findChild<QPushButton*>("BtnCancel")->click();
  });
  EXPECT_FALSE(sheet.WaitForYouTubeCheck(bound));
  EXPECT_FALSE(sheet.WaitForYouTubeCheck(10));
  EXPECT_EQ(nullptr, sheet.YouTubeWait);
}
