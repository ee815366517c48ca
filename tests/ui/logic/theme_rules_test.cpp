// Themes and picture lists over the staged program folder: a look theme keeps what belongs to the
// open project (Save still writes the same file), feature themes change one option, the lists and
// choices map pictures onto the look model.
#include "ui/logic/ThemeRules.h"

#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "program_folder.h"
#include "quiet_main_view.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ProjectCommands.h"
#include "ui/logic/WorkFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Theme(const std::string& category, const std::string& name) {
  return GetResTemplatePath(true, category) + name + ".xml";
}
fs::path NativeTheme(const std::string& category, const std::string& name) {
  return platform::ToNativePath(Theme(category, name));
}

// Places in the container are recomputed by every save; they are not part of what a theme decides.
void ClearPlaces(TQBProject& p) {
  p.navbar().pos_ = 0, p.navbar().size_ = 0;
  p.navbtn().pos_ = 0, p.navbtn().size_ = 0;
  p.background().pos_ = 0, p.background().size_ = 0;
  p.preloader().pos_ = 0, p.preloader().size_ = 0;
  p.logo().pos_ = 0, p.logo().size_ = 0;
  p.toc().pos_ = 0, p.toc().size_ = 0;
}

class TQuietView : public TQuietMainView {
 public:
  void InitNewBook(TMBook& book) override { ::InitNewBook(book); }
  void CreateNewProject(TQBProject& project) override {
    std::unique_ptr<TQBProject> fresh;
    ::CreateNewProject(fresh);
    project.Assign(*fresh);
  }
};

class TCommandsView : public IProjectCommandsView {
 public:
  void DisposeMovies() override {}
  void ShowFileSheetFirst() override {}
  void ClearOutlineAndBookmarks() override {}
  void ClearPageStrip() override {}
  void SetProjectLabel(const std::string&) override {}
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
};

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
    previous = platform::SetUi(&ui);
    controller.FormCreate();
    ResetWorkFolder();
    CopyEngineFiles();
    folder = testenv::Home() / "theme-projects";
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Fixture() { platform::SetUi(previous); }
};

void SetKeptValues(TQBProject& p) {
  p.pagewidth = 612;
  p.pageheight = 792;
  p.navbtn().keyfullscreen = 70;  // F
  p.navbtn().keyprevpage = 33;
  p.navbtn().keynextpage = 34;
  p.navbtn().keyfirstpage = 72;
  p.navbtn().keylastpage = 76;
  p.navbtn().keyzoomin = 107;
  p.navbtn().keyzoomout = 109;
  p.title().value = "Annual report";
  p.title().url = "https://example.org/report";
}

}  // namespace

TEST(ThemeRules, SaveAfterALookThemeWritesTheOpenProjectWithThemeAndKeptValues) {
  Fixture f;
  TQBProject& project = f.controller.Project();
  SetKeptValues(project);
  project.canclose = false;  // not kept: the theme decides
  const std::string target = (f.folder / "report.vq").string();
  f.ui.QueueFiles({target});
  ASSERT_TRUE(f.commands.Save());
  ASSERT_EQ(project.ProjectFile(), target);
  const std::string tocFile = project.toc().filename;

  ApplyLookTheme(Theme("theme", "ocean01"), project);
  EXPECT_EQ(project.ProjectFile(), target);
  f.controller.SetModified(true);
  // No file dialog is queued: Save must go to the open project by itself.
  ASSERT_TRUE(f.commands.Save());
  EXPECT_EQ(project.ProjectFile(), target);
  ASSERT_EQ(fs::directory_iterator(f.folder)->path().filename(), "report.vq");

  TQBProject reloaded;
  TMBook book;
  ASSERT_EQ(f.view.LoadProjectFile(target, reloaded, book), 1);

  std::unique_ptr<TQBProject> expected;
  CreateNewProject(expected);
  expected->LoadFromFile(NativeTheme("theme", "ocean01"));
  SetKeptValues(*expected);
  expected->toc().filename = tocFile;
  // What the save's rebuild settles for any project (layout template of the working book).
  expected->layoutfile = reloaded.layoutfile;
  ClearPlaces(*expected);
  ClearPlaces(reloaded);
  EXPECT_EQ(reloaded.SaveToXMLText(), expected->SaveToXMLText());
  EXPECT_TRUE(reloaded.canclose) << "the theme's value";
}

TEST(ThemeRules, FeatureThemesChangeOneOption) {
  logictest::MakeProgramFolder();
  struct Case {
    const char* theme;
    std::function<void(TQBProject&)> expect;
  };
  const Case cases[] = {
      {"openbook", [](TQBProject& p) { p.canclose = false; }},
      {"hardpage", [](TQBProject& p) { p.hardcover = p.hardpage = true; }},
      {"rightToleft", [](TQBProject& p) { p.right2left = true; }},
      {"landscape", [](TQBProject&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    TQBProject project;
    SetKeptValues(project);
    project.swfwd = 1234;
    TQBProject expected;
    expected.Assign(project);
    c.expect(expected);
    TMBook book;
    TMChapter& chapter = InitNewBook(book);
    for (int i = 0; i < 4; ++i) chapter.Pages().Add();
    std::vector<std::pair<int, bool>> pageCalls;
    int shown = 0;
    TFeatureThemeView view;
    view.SetSimplePage = [&](TMPage& page, bool landscape) {
      pageCalls.push_back({chapter.Pages().IndexOf(&page), landscape});
    };
    view.ShowPageOptions = [&] { ++shown; };
    ASSERT_TRUE(ApplyFeatureTheme(Theme("feature", c.theme), project, book, view));
    EXPECT_EQ(project.SaveToXMLText(), expected.SaveToXMLText());
    EXPECT_EQ(shown, 1);
    if (std::string(c.theme) == "landscape")
      EXPECT_EQ(pageCalls, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {3, false}}));
    else
      EXPECT_TRUE(pageCalls.empty());
  }
  TQBProject project;
  TMBook book;
  EXPECT_FALSE(ApplyFeatureTheme(Theme("theme", "ocean01"), project, book, {})) << "a look theme";
}

TEST(ThemeRules, DefaultThemeByNameAndWithoutIt) {
  logictest::MakeProgramFolder();
  const std::vector<std::string> categories = ThemeCategories();
  ASSERT_GE(categories.size(), 3u);
  EXPECT_EQ(categories.front(), "all");
  const std::vector<TPictureItem> all = ThemePictures("all", categories);
  int index = 0;
  TQBProject project;
  ASSERT_TRUE(ApplyThemeByName("CLASSIC01", all, index, project));
  EXPECT_EQ(all[size_t(index)].name, "classic01");
  TQBProject classic;
  classic.LoadFromFile(NativeTheme("theme", "classic01"));
  EXPECT_EQ(project.templatename, classic.templatename);

  // Without the default theme the picture at the current index (the first) is applied.
  std::vector<TPictureItem> without;
  for (const TPictureItem& item : ThemePictures("theme", categories))
    if (item.name != "classic01") without.push_back(item);
  ASSERT_FALSE(without.empty());
  index = 0;
  TQBProject other;
  EXPECT_FALSE(ApplyThemeByName("classic01", without, index, other));
  TQBProject first;
  first.LoadFromFile(platform::ToNativePath(ThemeFileOf(without[0].file)));
  EXPECT_EQ(other.templatename, first.templatename);
  EXPECT_EQ(other.navbar().name, first.navbar().name);
}

TEST(ThemeRules, PictureListsAndChoices) {
  logictest::MakeProgramFolder();
  const std::vector<TPictureItem> preloaders = PreloaderPictures();
  int tunnel = -1;
  for (size_t i = 0; i < preloaders.size(); ++i)
    if (preloaders[i].name == "tunnel") tunnel = int(i);
  ASSERT_GE(tunnel, 0);
  EXPECT_EQ(PreloaderFileOfPicture(preloaders[size_t(tunnel)].file), "tunnel.swf");
  EXPECT_EQ(FindPreloaderPicture(preloaders, "tunnel.swf"), tunnel);
  EXPECT_EQ(FindPreloaderPicture(preloaders, "missing.swf"), -1);

  const std::vector<TPictureItem> layouts = LayoutPictures();
  ASSERT_FALSE(layouts.empty());
  EXPECT_EQ(LayoutFileOfPicture(layouts[0].file), "res\\layout\\" + layouts[0].name + "\\toolbar.swf");
  EXPECT_EQ(FindLayoutPicture(layouts, "res\\layout\\" + layouts[0].name + "\\toolbar.swf"), 0);

  // A button style folder without its picture is not offered.
  fs::create_directories(logictest::Program("res/navbtn/nothumb"));
  const std::vector<TPictureItem> styles = ButtonStylePictures();
  EXPECT_EQ(FindButtonStylePicture(styles, "nothumb"), -1);
  EXPECT_GE(FindButtonStylePicture(styles, "flat"), 0);
  fs::remove_all(logictest::Program("res/navbtn/nothumb"));
}
