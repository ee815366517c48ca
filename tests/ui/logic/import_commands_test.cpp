// The Import command's decisions: which file goes where, the book size, the two-PDF refusal.
#include "ui/logic/ImportCommands.h"

#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "program_folder.h"
#include "quiet_main_view.h"

namespace {

class TImportView : public IImportView {
 public:
  bool ShowBookSize(int& type, int& width, int& height) override {
    calls.push_back("BookSize");
    if (!sizeGiven) return false;
    type = sizeType, width = sizeWidth, height = sizeHeight;
    return true;
  }
  int ShowImportDialog(std::string& PdfFile, const std::string& Suffix) override {
    calls.push_back("Pdf " + PdfFile);
    EXPECT_FALSE(Suffix.empty());
    return 2;
  }
  void ShowProgressForm(const std::vector<std::string>& Files) override {
    std::string line = "Others";
    for (const auto& f : Files) {
      line += " " + f;
      if (chapter && addsPages) chapter->Pages().Add();
    }
    calls.push_back(line);
  }
  void ReloadOutline() override {}
  void SetBigImportVisible(bool visible) override { bigImportVisible = visible; }
  int PageStripCount() const override { return 0; }
  void SelectFirstCell() override {}
  void RefreshPageStrip() override {}

  TMChapter* chapter = nullptr;
  bool addsPages = true;
  bool bigImportVisible = true;
  bool sizeGiven = true;
  int sizeType = 1, sizeWidth = 210, sizeHeight = 297;
  std::vector<std::string> calls;
};

struct Fixture {
  TQuietMainView mainView;
  TMainFormController controller{mainView};
  TImportView view;
  TImportCommands commands{controller, view};
  platform::ScriptedUi ui;
  platform::UiServices* previous;
  Fixture() {
    logictest::MakeProgramFolder();
    previous = platform::SetUi(&ui);
    controller.FormCreate();
    view.chapter = &controller.CurrentChapter();
  }
  ~Fixture() { platform::SetUi(previous); }
};

}  // namespace

TEST(ImportCommands, FindPDF) {
  const struct {
    std::vector<std::string> files;
    bool result;
    int index;
  } cases[] = {
      {{}, false, -1},
      {{"a.jpg", "b.png"}, false, -1},
      {{"a.jpg", "b.PDF"}, true, 1},
      {{"a.pdf", "b.jpg", "c.pdf"}, true, -2},
      {{"dir.pdf/a.jpg"}, false, -1},
  };
  for (const auto& c : cases) {
    int index = 99;
    EXPECT_EQ(FindPDF(c.files, index), c.result);
    EXPECT_EQ(index, c.index);
  }
}

TEST(ImportCommands, ScaleBookSize) {
  const struct {
    int w, h;
    bool ok;
    int pw, ph;
  } cases[] = {{210, 297, true, 565, 800}, {300, 200, true, 800, 533}, {100, 100, true, 800, 800},
               {0, 297, false, 0, 0},      {210, 0, false, 0, 0},      {-5, 10, false, 0, 0}};
  for (const auto& c : cases) {
    int pw = 0, ph = 0;
    EXPECT_EQ(ScaleBookSize(c.w, c.h, pw, ph), c.ok) << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(pw, c.pw);
      EXPECT_EQ(ph, c.ph);
    }
  }
}

TEST(ImportCommands, PdfFirstThenTheOthersInOneCommand) {
  Fixture f;
  f.view.sizeType = 3, f.view.sizeWidth = 300, f.view.sizeHeight = 200;
  EXPECT_TRUE(f.commands.ImportChosen({"/x/a.jpg", "/x/b.pdf", "/x/c.png", "/x/d.gif"}));
  EXPECT_EQ(f.view.calls, (std::vector<std::string>{"BookSize", "Pdf /x/b.pdf", "Others /x/a.jpg /x/c.png /x/d.gif"}));
  EXPECT_EQ(f.controller.Project().booksizetype, 3);
  EXPECT_EQ(f.controller.Project().pagewidth, 800);
  EXPECT_EQ(f.controller.Project().pageheight, 533);
  EXPECT_TRUE(f.controller.Modified());
}

TEST(ImportCommands, RefusalsImportNothing) {
  {
    Fixture f;  // two PDFs
    EXPECT_FALSE(f.commands.ImportChosen({"/x/a.pdf", "/x/b.pdf"}));
    EXPECT_EQ(f.view.calls, std::vector<std::string>{"BookSize"});
    ASSERT_EQ(f.ui.Messages().size(), 1u);
  }
  for (bool cancelled : {true, false}) {
    Fixture f;  // book size cancelled, or a size of 0
    f.view.sizeGiven = !cancelled;
    f.view.sizeWidth = 0;
    const int before = f.controller.Project().pagewidth;
    EXPECT_FALSE(f.commands.ImportChosen({"/x/a.jpg"}));
    EXPECT_EQ(f.view.calls, std::vector<std::string>{"BookSize"});
    EXPECT_EQ(f.controller.Project().pagewidth, before);
    EXPECT_FALSE(f.controller.Modified());
  }
  {
    Fixture f;  // the book has pages: no size question
    f.controller.CurrentChapter().Pages().Add();
    EXPECT_TRUE(f.commands.ImportChosen({"/x/a.jpg"}));
    EXPECT_EQ(f.view.calls, std::vector<std::string>{"Others /x/a.jpg"});
  }
}

// An import whose dialogs add no page (the PDF import cancelled, nothing else chosen, or the other
// files' import stopped before its first page) leaves nothing to save and the empty book's Import
// button in place; one that adds a page changes the project.
TEST(ImportCommands, AnImportThatAddsNothingChangesNothing) {
  const struct {
    std::vector<std::string> files;
    bool addsPages;
    bool modified;
  } cases[] = {
      {{"/x/a.pdf"}, true, false},
      {{"/x/a.jpg"}, false, false},
      {{"/x/a.pdf", "/x/b.jpg"}, false, false},
      {{"/x/a.pdf", "/x/b.jpg"}, true, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.view.addsPages = c.addsPages;
    EXPECT_TRUE(f.commands.ImportChosen(c.files));
    EXPECT_EQ(f.controller.Modified(), c.modified) << c.files.size() << " " << c.addsPages;
    EXPECT_EQ(f.view.bigImportVisible, !c.modified);
  }
}
