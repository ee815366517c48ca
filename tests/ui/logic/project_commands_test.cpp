// New, Open and Save of the authoring window over a real program folder: the container round trip,
// a save that fails part-way, an open that fails, and the theme name checks.
#include "ui/logic/ProjectCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "program_folder.h"
#include "quiet_main_view.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/WorkFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the real set-up functions where the quiet view is overridden, so the controller gets a
// usable book and project. The leading :: is needed: inside the class the plain name finds the
// member itself, not the free function.
class TQuietView : public TQuietMainView {
 public:
  void InitNewBook(TMBook& book) override { ::InitNewBook(book); }
  void CreateNewProject(TQBProject& project) override {
    std::unique_ptr<TQBProject> fresh;
    ::CreateNewProject(fresh);
    // The free function makes a new object, but the caller keeps its own project, so the contents
    // are copied across instead of swapping the pointer.
    project.Assign(*fresh);
  }
};

class TCommandsView : public IProjectCommandsView {
 public:
  void DisposeMovies() override {}
  void ShowFileSheetFirst() override {}
  void ClearOutlineAndBookmarks() override {}
  void ClearPageStrip() override {}
  void SetProjectLabel(const std::string& text) override { label = text; }
  // Runs the loader thread to its end before answering: Loaded() is read only after WaitFor, when
  // the thread no longer works on the project and book. The result is 1 for a loaded project and 2
  // for a failed one.
  int LoadProjectFile(const std::string& file, TQBProject& project, TMBook& book) override {
    TLoadProjectThread loader(file, {}, project, book);
    loader.Resume();
    loader.WaitFor();
    return loader.Loaded() ? 1 : 2;
  }
  void ResetDesignPanels() override {}
  void RefreshFromProject() override {}
  void AfterProjectChange(bool) override {}
  void ShowWait(bool) override {}
  TRebuildState RebuildState() override {
    TRebuildState state;
    state.Languages = {{"en", true}};
    return state;
  }
  std::string label;
};

// A controller with the real project commands over a clean program folder. Members are built in
// the order written, so mainView must stand before controller, and controller and view before
// commands.
struct Fixture {
  TQuietView mainView;
  TMainFormController controller{mainView};
  TCommandsView view;
  TProjectCommands commands{controller, view};
  platform::ScriptedUi ui;
  platform::UiServices* previous;
  fs::path folder;

  Fixture() {
    logictest::MakeProgramFolder();
    // The scripted UI goes in before FormCreate, so that questions and file dialogs from then on
    // are answered by the test's queue.
    previous = platform::SetUi(&ui);
    controller.FormCreate();
    ResetWorkFolder();
    CopyEngineFiles();
    folder = testenv::Home() / "projects";
    // Emptied for each fixture, because the tests compare the whole listing of this folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Fixture() {
    // Both are global and outlive the fixture: the UI pointer would dangle once ui is destroyed,
    // and a hook left set would make a later test's save fail.
    platform::SetUi(previous);
    BeforeProjectReplace = nullptr;
  }
  // A page with a thumbnail and a page picture in the working book.
  void AddPage(const std::string& name) {
    TMPage* page = controller.CurrentChapter().Pages().Add();
    logictest::WritePicture(logictest::Work("res/pages/" + name + ".jpg"), 40, 50);
    logictest::WritePicture(logictest::Work("res/thumbnails/" + name + ".jpg"), 12, 15);
    // Both thumbnail fields name the same small file; the larger page picture only lies in the
    // working folder.
    page->photoviewthumb = GetWorkThumbnailsPath(true) + name + ".jpg";
    page->pagethumb = page->photoviewthumb;
  }
};

// Sorted because directory_iterator gives its entries in no fixed order.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ProjectCommands, SaveThenOpenGivesTheSameBook) {
  Fixture f;
  f.AddPage("a");
  f.AddPage("b");
  f.controller.Project().title().value = "Round trip";
  f.controller.SetModified(true);
  const std::string target = (f.folder / "book.vq").string();
  // The project has no file yet, so Save asks for one and takes this queued answer.
  f.ui.QueueFiles({target});
  ASSERT_TRUE(f.commands.Save());
  EXPECT_FALSE(f.controller.Modified());
  EXPECT_EQ(f.view.label, target);
  // The container must be the only file left, with no temporary beside it. The project XML is
  // checked next in Temp/, one level above the working files.
  EXPECT_EQ(Listing(f.folder), std::vector<std::string>{"book.vq"});
  EXPECT_FALSE(fs::exists(logictest::Work("../proj.xml")));

  // New empties the book first, so the two pages and the title found after Open can only come from
  // the container.
  f.commands.miNewClick();
  EXPECT_EQ(f.controller.CurrentChapter().Pages().Count(), 0);
  f.commands.Open(target);
  EXPECT_EQ(f.view.label, target);
  EXPECT_EQ(f.controller.Project().ProjectFile(), target);
  EXPECT_EQ(f.controller.Project().title().value, "Round trip");
  ASSERT_EQ(f.controller.CurrentChapter().Pages().Count(), 2);
}

TEST(ProjectCommands, AFailingSaveLeavesTheEarlierFileByteIdentical) {
  Fixture f;
  f.AddPage("a");
  const std::string target = (f.folder / "book.vq").string();
  // With a project file already set, Save needs no file dialog, and none is queued.
  f.controller.Project().SetProjectFile(target);
  ASSERT_TRUE(f.commands.Save());
  const std::string before = testenv::ReadFile(target);
  ASSERT_FALSE(before.empty());

  // The second page makes the new container differ from the old one, so equal bytes below prove
  // that the old file was not replaced.
  f.AddPage("b");
  f.controller.SetModified(true);
  const struct {
    const char* name;
    std::function<void()> fault;
  } faults[] = {
      {"container complete, replacing fails", [] { throw std::runtime_error("disk full"); }},
      {"book XML unreadable", [] {}},
  };
  // The two failures arrive differently. An exception from the BeforeProjectReplace hook is caught
  // within Save, which returns false and keeps the changes flag. The missing XML files are passed
  // straight to WriteProjectContainer, which throws to its caller. After both, the old bytes and
  // the one-file listing must stand.
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    if (std::string(fault.name) == "book XML unreadable") {
      BeforeProjectReplace = nullptr;
      EXPECT_ANY_THROW(WriteProjectContainer(target, (f.folder / "missing-proj.xml").string(),
                                             (f.folder / "missing-book.xml").string()));
    } else {
      BeforeProjectReplace = fault.fault;
      EXPECT_FALSE(f.commands.Save());
      EXPECT_TRUE(f.controller.Modified());
    }
    EXPECT_EQ(testenv::ReadFile(target), before);
    EXPECT_EQ(Listing(f.folder), std::vector<std::string>{"book.vq"});
  }
}

TEST(ProjectCommands, AFailedOpenKeepsTheEarlierProjectAndItsWorkingBook) {
  Fixture f;
  f.AddPage("a");
  const std::string target = (f.folder / "held.vq").string();
  f.controller.Project().SetProjectFile(target);
  f.view.label = target;
  // Plain text, so the loader fails and Open has to keep the label, the project file, the single
  // page and its thumbnail on disk.
  testenv::WriteFile(f.folder / "broken.vq", "not a project at all");
  f.commands.Open((f.folder / "broken.vq").string());
  EXPECT_EQ(f.view.label, target);
  EXPECT_EQ(f.controller.Project().ProjectFile(), target);
  EXPECT_EQ(f.controller.CurrentChapter().Pages().Count(), 1);
  EXPECT_TRUE(fs::exists(logictest::Work("res/thumbnails/a.jpg")));
  EXPECT_FALSE(fs::exists(logictest::Program("Temp.previous")));
}

TEST(ProjectCommands, CancelledSaveAsKeepsTheChangesFlag) {
  Fixture f;
  f.controller.SetModified(true);
  EXPECT_FALSE(f.commands.Save());  // no file chosen
  EXPECT_TRUE(f.controller.Modified());
  // Save As onto an existing file, answered No: the file stays.
  testenv::WriteFile(f.folder / "there.vq", "keep");
  f.ui.QueueFiles({(f.folder / "there.vq").string()});
  // Answers the question whether to overwrite; on No, SaveProjectAs returns false without touching
  // the file.
  f.ui.QueueMessageResult(platform::kIdNo);
  EXPECT_FALSE(f.commands.SaveProjectAs());
  EXPECT_EQ(testenv::ReadFile(f.folder / "there.vq"), "keep");
}

TEST(ProjectCommands, ThemeNames) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"custom1", true}, {"My theme", true}, {"", false},      {"a/b", false}, {"a\\b", false},
               {"..", false},     {"x..y", false},    {" lead", false}, {"c:x", false}, {".", false}};
  // A blank inside a name is accepted but not at its start, and ".." is refused even in the
  // middle, as in "x..y".
  for (const auto& c : cases) EXPECT_EQ(IsValidThemeName(c.name), c.valid) << c.name;

  const fs::path folder = testenv::Home() / "themes";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The proposal takes the first free number: an empty folder gives custom1, and once custom1.xml
  // exists, custom2.
  EXPECT_EQ(ProposeThemeName(folder.string()), "custom1");
  testenv::WriteFile(folder / "custom1.xml", "x");
  EXPECT_EQ(ProposeThemeName(folder.string()), "custom2");
}
