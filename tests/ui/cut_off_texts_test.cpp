// Every caption of every dialog, panel and sheet fits its control, in every UI language the program
// ships (each language file of UILanguages/ in turn).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "maker_fixture.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/GroupBar.h"
#include "ui/LanguageSheet.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/frmAbout.h"
#include "ui/frmAddArea.h"
#include "ui/frmAddImg.h"
#include "ui/frmAddLang.h"
#include "ui/frmAddLink.h"
#include "ui/frmAddSWF.h"
#include "ui/frmAddSnd.h"
#include "ui/frmAddText.h"
#include "ui/frmAddVideo.h"
#include "ui/frmAddYTB.h"
#include "ui/frmBookSize.h"
#include "ui/frmBtnMargins.h"
#include "ui/frmDownloadSetting.h"
#include "ui/frmKeySetting.h"
#include "ui/frmLoadProject.h"
#include "ui/frmProgress.h"
#include "ui/frmPublishEnd.h"
#include "ui/frmSWFHide.h"
#include "ui/frmSaveAsTemplate.h"
#include "ui/frmUpdate.h"
#include "ui/frmViewBg.h"
#include "ui/frmViewFlag.h"
#include "ui/frmWait.h"
#include "ui/logic/BookSettings.h"

namespace fs = std::filesystem;

namespace {

class CutOffTextsTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // The language files the program ships, by file name.
  static std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(testenv::StageDir() / "UILanguages"))
      if (e.path().extension() == ".xml" && e.path().filename() != "UILangCFG.xml")
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Makes `file` the program's UI language.
  static void UseLanguage(const std::string& file) {
    testenv::WriteFile(testenv::Home() / "UILanguages" / "UILangCFG.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UILanguages default=\"1\">\n  <Language "
                       "id=\"1\">" +
                           file + "</Language>\n</UILanguages>\n");
    InitializeUILanguage(UILanguageIndexFile());
  }

  // The captions of a shown window that do not fit, each with the window's name in front.
  static void Collect(QWidget& window, const std::string& name, std::vector<std::string>& out) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    for (const std::string& text : CutOffTexts(window)) out.push_back(name + ": " + text);
  }
  template <typename Form, typename... Args>
  static void CollectDialog(const std::string& name, std::vector<std::string>& out, Args&&... args) {
    auto form = TBaseForm::Create<Form>(std::forward<Args>(args)...);
    form->show();
    Collect(*form, name, out);
    Screenshot(*form, "cutoff_" + name);
    form->hide();
  }
};

TEST_F(CutOffTextsTest, EveryDialogPanelAndSheetInEveryShippedLanguage) {
  const std::vector<std::string> languages = ShippedLanguages();
  ASSERT_FALSE(languages.empty());
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    UseLanguage(language);
    std::vector<std::string> cut;
    TMBook book;
    InitNewBook(book);
    TQBProject project;
    TQBButtons& buttons = project.navbtn();
    CollectDialog<TAboutForm>("TAboutForm", cut);
    CollectDialog<TAddAreaForm>("TAddAreaForm", cut);
    CollectDialog<TAddImgForm>("TAddImgForm", cut);
    CollectDialog<TAddLangForm>("TAddLangForm", cut);
    CollectDialog<TAddLinkForm>("TAddLinkForm", cut);
    CollectDialog<TAddSWFForm>("TAddSWFForm", cut);
    CollectDialog<TAddSndForm>("TAddSndForm", cut);
    CollectDialog<TAddTextForm>("TAddTextForm", cut);
    CollectDialog<TAddVideoForm>("TAddVideoForm", cut);
    CollectDialog<TAddYTBForm>("TAddYTBForm", cut);
    CollectDialog<TBookSizeForm>("TBookSizeForm", cut);
    CollectDialog<TBtnMarginsForm>("TBtnMarginsForm", cut, buttons);
    CollectDialog<TDownloadSettingForm>("TDownloadSettingForm", cut, book);
    CollectDialog<TKeySettingForm>("TKeySettingForm", cut, buttons);
    CollectDialog<TLoadProjectForm>("TLoadProjectForm", cut);
    CollectDialog<TProgressForm>("TProgressForm", cut);
    CollectDialog<TPublishEndForm>("TPublishEndForm", cut);
    CollectDialog<TSWFHideForm>("TSWFHideForm", cut);
    CollectDialog<TSaveAsTemplateForm>("TSaveAsTemplateForm", cut, (testenv::Home() / "custom").string());
    CollectDialog<TUpdateForm>("TUpdateForm", cut);
    CollectDialog<TViewBgForm>("TViewBgForm", cut, project);
    CollectDialog<TViewFlagForm>("TViewFlagForm", cut);
    CollectDialog<TWaitForm>("TWaitForm", cut);

    // The main window's sheets at the smallest screen it is made for, and every group of the look editor.
    auto form = TBaseForm::Create<TMainForm>();
    form->show();
    ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
    form->resize(1366 * 9 / 10, 768 * 9 / 10);
    Collect(*form->tsFile, "tsFile", cut);
    form->ProjectCommands().miNewClick();
    // The EXE options are laid out only once they have shown.
    form->PcMain->setCurrentWidget(form->tsPublish);
    form->BtnPublishEXE->click();
    Collect(*form->gbExeSettings, "gbExeSettings", cut);
    form->BtnPublishHTML->click();
    // The language sheet with its list of languages open, laid out once.
    form->PcMain->setCurrentWidget(form->tsDesign);
    TLookEditor& look = *form->LookEditor;
    look.BtnLanguage->click();
    look.Languages->BtnAdvancedLangs->click();  // the language list and its buttons
    Collect(*look.tsLanguage, "tsLanguage", cut);
    Screenshot(*form, "cutoff_language");
    look.BtnStyle->click();
    // Every group of the advanced settings, open one at a time (so each is laid out once).
    form->PcMain->setCurrentWidget(form->tsDesign);
    look.BtnCustomizeClick();
    for (const char* group :
         {"GMainSettings", "GMagazine", "GNavBar", "GButtonSettings", "GButtonStyle", "GButtonLayout", "GPreloader",
          "GToc", "GBookmark", "GThumbnail", "GSound", "GOtherSettings"}) {
      look.gbCustom->CollapseAll();
      look.gbCustom->SetOpen(group, true);
      Collect(*look.gbCustom->Group(group), group, cut);
    }
    look.BtnBackCategoryClick();
    // The element list's tab, laid out once.
    form->PcMain->setCurrentWidget(form->tsPage);
    form->PageEdit()->pcPageElems->setCurrentIndex(1);
    Collect(*form->PageEdit()->pcPageElems->currentWidget(), "Elements", cut);
    form->PageEdit()->pcPageElems->setCurrentIndex(0);
    for (QWidget* sheet : {form->tsPage, form->tsDesign, form->tsPublish}) {
      form->PcMain->setCurrentWidget(sheet);
      Collect(*sheet, sheet->objectName().toStdString(), cut);
      Screenshot(*form, "cutoff_" + sheet->objectName().toStdString());
    }
    form->Controller().SetModified(false);
    form->close();
    form.reset();

    EXPECT_EQ(cut, std::vector<std::string>{});
  }
}

}  // namespace
