// The Design tab of the main window: the look editor shows the project, the outline travels from the
// working book's toc.xml through the tree into the rebuild and back, and New starts it empty.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "maker_fixture.h"
#include "model/MBook.h"
#include "model/MLinks.h"
#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "production/TocFile.h"
#include "qt/SkinWidgets.h"
#include "ui/BookmarkList.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/MainSettingsPanel.h"
#include "ui/OutlineView.h"

namespace fs = std::filesystem;

namespace {

class MainFormDesignTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    // The design tab's rebuild reads the installed layouts and languages.
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  return form;
}

TEST_F(MainFormDesignTest, OutlineTravelsThroughTheDesignTab) {
  auto form = ShownMainForm();
  TLookEditor& editor = *form->LookEditor;
  EXPECT_EQ(editor.MainSettings->EdtTitle->text().toStdString(), form->Controller().Project().title().value);
  EXPECT_TRUE(editor.gbCustom->IsOpen("GMainSettings"));
  EXPECT_FALSE(form->EdtFilePath->text().isEmpty());

  const std::vector<TTocEntry> entries = {{1, "Cover", {}}, {2, "Part", {{2, "Chapter", {}}}}};
  WriteTocFile(WorkTocFile(), entries);
  const std::string written = testenv::ReadFile(WorkTocFile());
  form->ReloadOutline();
  EXPECT_EQ(editor.Outline->VsOutline->model()->rowCount(), 2);

  form->Controller().CurrentChapter().Pages().Add();
  form->Controller().SetPreviewStale(true);
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !form->Controller().PreviewStale(); }));
  EXPECT_EQ(testenv::ReadFile(WorkTocFile()), written);
  // The rebuild writes the file from the tree alone.
  fs::remove(WorkTocFile());
  form->Controller().SetPreviewStale(true);
  form->BtnAddFile->click();
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !form->Controller().PreviewStale(); }));
  EXPECT_EQ(testenv::ReadFile(WorkTocFile()), written);
  MakerWindowTest::Screenshot(*form, "design_tab");

  form->Controller().SetModified(false);
  editor.Outline->BtnAddToc->click();
  EXPECT_TRUE(form->Controller().Modified());
  EXPECT_TRUE(form->Controller().PreviewStale());
  TRebuildState state = form->RebuildState();
  std::vector<TTocEntry> read;
  ASSERT_TRUE(state.Outline->ReadOutline(read));
  EXPECT_EQ(read.size(), 3u);
  EXPECT_TRUE(state.BookmarkTagMode);

  // A bookmark added on the tab lands in the window's book.
  editor.Bookmarks->BtnAddBookmark->click();
  EXPECT_EQ(form->Controller().Book().bookmarks().Count(), 1);

  // New: an empty outline and a bookmark list over the new book.
  form->Controller().SetModified(false);
  form->ProjectCommands().miNewClick();
  EXPECT_EQ(editor.Outline->VsOutline->model()->rowCount(), 0);
  EXPECT_EQ(editor.Bookmarks->LvBookmark->topLevelItemCount(), 0);
  editor.Bookmarks->BtnAddBookmark->click();
  EXPECT_EQ(form->Controller().Book().bookmarks().Count(), 1);
  form->Controller().SetModified(false);
}

// The UI languages with longer or shorter captions move the buttons' captions to their margins; a
// margin wider than the room beside the caption keeps the whole caption inside the button.
TEST_F(MainFormDesignTest, UILanguageMovesButtonCaptionsToTheirMargins) {
  auto form = ShownMainForm();
  for (TBitmapButton* button : {form->BtnAddFile, form->btnPublish, form->BtnStart})
    EXPECT_EQ(button->Margin(), -1) << button->objectName().toStdString();
  form->LookEditor->AdjustLayout(LayoutForUILanguage("3"));
  const struct {
    TBitmapButton* button;
    int margin;
  } rows[] = {{form->btnPublish, 84}, {form->BtnAddFile, 95}, {form->BtnPublishScreenSaver, 70}, {form->BtnStart, 65}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button->objectName().toStdString());
    EXPECT_EQ(row.button->Margin(), row.margin);
    const QRect caption = row.button->CaptionRect();
    const int room = row.button->width() - row.button->fontMetrics().horizontalAdvance(row.button->text());
    EXPECT_EQ(caption.left(), std::max(0, std::min(row.margin, room)));
    EXPECT_LE(caption.right(), row.button->rect().right());
  }
  EXPECT_EQ(form->BtnStart->font().pointSize(), 18);
  EXPECT_EQ(form->BtnPublishScreenSaver->font().pointSize(), 9);
  // Without a margin the caption is centred over the whole button.
  form->btnPage->SetMargin(-1);
  EXPECT_EQ(form->btnPage->CaptionRect(), form->btnPage->rect());
}

}  // namespace
