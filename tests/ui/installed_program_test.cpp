// The program as `cmake --install` lays it out in a fresh prefix that it may not write: it starts, finds
// its data files under share/turnleaf, and keeps its configuration, log and working folder under the
// user's XDG folders. The installed TurnleafMaker is started as a child process; the import, save and
// publish walk runs the installed tree's layout in this process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "child_process.h"
#include "judges.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/MainForm.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
#include "ui/frmPublishEnd.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

// Every file and link of a tree with its size and modification time.
std::map<std::string, std::pair<uintmax_t, long long>> Snapshot(const fs::path& root) {
  std::map<std::string, std::pair<uintmax_t, long long>> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string key = fs::relative(e.path(), root).string();
    std::error_code ec;
    const uintmax_t size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
    const auto time = fs::last_write_time(e.path(), ec).time_since_epoch().count();
    out[key] = {size, static_cast<long long>(time)};
  }
  return out;
}

// The entries that are new, changed or gone between two snapshots.
std::vector<std::string> Changes(const std::map<std::string, std::pair<uintmax_t, long long>>& before,
                                 const std::map<std::string, std::pair<uintmax_t, long long>>& after) {
  std::vector<std::string> out;
  for (const auto& [name, facts] : after) {
    auto old = before.find(name);
    if (old == before.end())
      out.push_back("new " + name);
    else if (old->second != facts)
      out.push_back("changed " + name);
  }
  for (const auto& [name, facts] : before)
    if (!after.count(name)) out.push_back("gone " + name);
  return out;
}

// The files of `root` that are new or changed against `before` and lie outside every allowed folder.
std::vector<std::string> StrayWrites(const fs::path& root,
                                     const std::map<std::string, std::pair<uintmax_t, long long>>& before,
                                     const std::vector<fs::path>& allowed) {
  std::vector<std::string> stray;
  for (const auto& [name, facts] : Snapshot(root)) {
    auto old = before.find(name);
    if (old != before.end() && old->second == facts) continue;
    const fs::path file = root / name;
    bool inside = false;
    for (const fs::path& a : allowed) {
      const std::string prefix = a.string() + "/";
      inside = inside || file == a || file.string().compare(0, prefix.size(), prefix) == 0;
    }
    if (!inside) stray.push_back(name);
  }
  return stray;
}

class InstalledProgramTest : public ::testing::Test {
 protected:
  // One install for the whole program: the programs are large.
  static void SetUpTestSuite() {
    tree_ = new testenv::TempDir;
    const fs::path prefix = tree_->path() / "prefix";
    const testenv::JudgeResult r =
        testenv::RunJudge({"cmake", "--install", TL_BINARY_DIR, "--prefix", prefix.string()});
    installOutput_ = r.Output();
    installed_ = r.exitCode == 0 && fs::exists(prefix / "bin" / "TurnleafMaker");
    // A prefix the program may not write (root may all the same: the snapshot below is the check).
    if (installed_) testenv::RunJudge({"chmod", "-R", "a-w", prefix.string()});
  }
  static void TearDownTestSuite() {
    if (tree_) testenv::RunJudge({"chmod", "-R", "u+w", (tree_->path() / "prefix").string()});
    delete tree_;
    tree_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(installed_) << installOutput_;
    root_ = testenv::Home() / "user";
    fs::create_directories(root_ / "home" / "Documents");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path config = root_ / "xdg" / "config";
    fs::create_directories(config / "turnleaf");
    testenv::WriteFile(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // No update check from a test run.
    testenv::WriteFile(
        config / "turnleaf" / "data.cfg",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Path>\r\n  <CheckUpdate>0</CheckUpdate>\r\n</Path>\r\n");
  }

  static fs::path Prefix() { return tree_->path() / "prefix"; }
  fs::path Xdg(const char* kind) const { return root_ / "xdg" / kind; }
  std::vector<std::pair<std::string, std::string>> UserEnvironment() const {
    return {{"HOME", (root_ / "home").string()},       {"XDG_CONFIG_HOME", Xdg("config").string()},
            {"XDG_STATE_HOME", Xdg("state").string()}, {"XDG_CACHE_HOME", Xdg("cache").string()},
            {"XDG_DATA_HOME", Xdg("data").string()},   {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}};
  }
  std::vector<fs::path> AllowedWrites() const { return {root_ / "xdg", root_ / "home" / "Documents"}; }

  static testenv::TempDir* tree_;
  static bool installed_;
  static std::string installOutput_;
  fs::path root_;
};

testenv::TempDir* InstalledProgramTest::tree_ = nullptr;
bool InstalledProgramTest::installed_ = false;
std::string InstalledProgramTest::installOutput_;

TEST_F(InstalledProgramTest, InstallsBothProgramsTheirDataTheDesktopEntryAndTheIcon) {
  for (const char* file :
       {"bin/TurnleafMaker", "bin/TurnleafPlayer", "share/turnleaf/UILanguages/UILangCFG.xml",
        "share/turnleaf/UILanguages/English.xml", "share/turnleaf/res/viewer", "share/turnleaf/res/editor",
        "share/turnleaf/skin/en/common/qbm.ico", "share/applications/turnleaf-maker.desktop",
        "share/icons/hicolor/scalable/apps/turnleaf-maker.svg", "share/mime/packages/turnleaf-maker.xml"})
    EXPECT_TRUE(fs::exists(Prefix() / file)) << file;
  const testenv::JudgeResult desktop =
      testenv::RunJudge({"desktop-file-validate", (Prefix() / "share/applications/turnleaf-maker.desktop").string()});
  EXPECT_EQ(desktop.exitCode, 0) << desktop.Output();
  EXPECT_TRUE(testenv::XmlWellFormed(Prefix() / "share/icons/hicolor/scalable/apps/turnleaf-maker.svg"));
  // The entry offers the program for both kinds of file it opens.
  const std::string entry = testenv::ReadFile(Prefix() / "share/applications/turnleaf-maker.desktop");
  EXPECT_NE(entry.find("MimeType=application/x-turnleaf-project;application/pdf;"), std::string::npos) << entry;
}

// The desktop's file type database, built from the installed tree as a package's trigger builds it, knows
// a project by its extension and, renamed, by its start; a PDF stays a PDF.
TEST_F(InstalledProgramTest, TheDesktopKnowsAProjectFileByItsNameAndItsStart) {
  const fs::path share = root_ / "share";
  fs::create_directories(share / "mime");
  fs::copy(Prefix() / "share/mime/packages", share / "mime/packages", fs::copy_options::recursive);
  const testenv::JudgeResult update = testenv::RunJudge({"update-mime-database", "-V", (share / "mime").string()});
  ASSERT_EQ(update.exitCode, 0) << update.Output();
  EXPECT_EQ(update.Output().find("Error"), std::string::npos) << update.Output();
  EXPECT_NE(testenv::ReadFile(share / "mime/globs2").find("application/x-turnleaf-project:*.vq"), std::string::npos);

  // A project as the program saves it: its settings XML first, then the container's blocks.
  TQBProject project;
  const std::string saved = project.SaveToXMLText() + std::string("\0\1\2blocks", 9);
  testenv::WriteFile(root_ / "book.vq", saved);
  testenv::WriteFile(root_ / "book-renamed.bin", saved);
  fs::copy_file(testenv::CorpusDir() / "pdf" / "tracemonkey.pdf", root_ / "paper.pdf");
  auto typeOf = [&](const fs::path& file) {
    const std::string command = "XDG_DATA_DIRS=" + share.string() +
                                ":/usr/share XDG_DATA_HOME=" + (root_ / "nothing").string() +
                                " GIO_USE_VFS=local gio info -a standard::content-type '" + file.string() + "'";
    const testenv::JudgeResult r = testenv::RunJudge({"sh", "-c", command});
    const size_t at = r.Output().find("standard::content-type: ");
    return at == std::string::npos ? r.Output()
                                   : platform::Trim(r.Output().substr(at + 24, r.Output().find('\n', at) - at - 24));
  };
  EXPECT_EQ(typeOf(root_ / "book.vq"), "application/x-turnleaf-project");
  EXPECT_EQ(typeOf(root_ / "book-renamed.bin"), "application/x-turnleaf-project");
  EXPECT_EQ(typeOf(root_ / "paper.pdf"), "application/pdf");
}

TEST_F(InstalledProgramTest, TheInstalledProgramStartsAndWritesOnlyUnderTheXdgFolders) {
  const auto prefixBefore = Snapshot(Prefix());
  const auto userBefore = Snapshot(root_);
  std::vector<std::string> overrides{"QT_QPA_PLATFORM=offscreen", "TURNLEAF_HOME="};
  for (const auto& [k, v] : UserEnvironment()) overrides.push_back(k + "=" + v);
  std::vector<std::string> environment = testenv::ChildEnvironment(overrides);
  std::vector<std::string> argv{(Prefix() / "bin" / "TurnleafMaker").string()};
  std::vector<char*> rawArgs = testenv::ExecArray(argv);
  std::vector<char*> rawEnv = testenv::ExecArray(environment);
  const std::string cwd = (root_ / "home").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
    ::_exit(127);
  }
  const fs::path languages = Xdg("cache") / "turnleaf" / "Temp" / "files" / "res" / "languages";
  const fs::path log = Xdg("state") / "turnleaf" / "Log" / "log1.txt";
  const fs::path index = Xdg("cache") / "turnleaf" / "Temp" / "index.html";
  const fs::path config = Xdg("config") / "turnleaf" / "config.cfg";
  // The folder's files are copied one after another; wait for all of them, not only the first.
  const bool started = testenv::WaitUntil([&] {
    int status = 0;
    return (fs::is_directory(languages) && fs::exists(index) && fs::exists(log) && fs::exists(config)) ||
           ::waitpid(pid, &status, WNOHANG) == pid;
  });
  const bool running = ::kill(pid, 0) == 0;
  // The working folder is made once the main window shows; the engine's files were copied into it.
  EXPECT_TRUE(started && running);
  EXPECT_TRUE(fs::exists(index));
  EXPECT_TRUE(fs::exists(log));
  EXPECT_TRUE(fs::exists(config));
  ::kill(pid, SIGTERM);
  int status = 0;
  if (!testenv::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  const std::string logText = fs::exists(log) ? testenv::ReadFile(log) : std::string();
  EXPECT_NE(logText.find("Program Version: "), std::string::npos) << logText;
  EXPECT_EQ(Changes(prefixBefore, Snapshot(Prefix())), std::vector<std::string>{});
  EXPECT_EQ(StrayWrites(root_, userBefore, AllowedWrites()), std::vector<std::string>{});
}

// Answers the dialogs of an import: the book size and the PDF import with OK.
class TImportAnswers : public QObject {
 public:
  TImportAnswers() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* size = dynamic_cast<TBookSizeForm*>(modal); size && size->isVisible()) {
        size->BtnOK->click();
      } else if (auto* import = dynamic_cast<TImportForm*>(modal);
                 import && import->isVisible() && import->BtnOK->isEnabled() && import != lastImport_) {
        lastImport_ = import;
        import->BtnOK->click();
      } else if (auto* end = dynamic_cast<TPublishEndForm*>(modal)) {
        end->done(1);
      }
    });
    timer_.start(10);
  }

 private:
  QTimer timer_;
  // The import already answered. Guarded: once it is freed, the next may be made at its address.
  QPointer<QWidget> lastImport_;
};

TEST_F(InstalledProgramTest, TheInstalledLayoutImportsSavesAndPublishesIntoTheUsersFolders) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  TestApp();
  const fs::path out = root_ / "home" / "Documents" / "books";
  fs::create_directories(out);
  const auto prefixBefore = Snapshot(Prefix());
  const auto userBefore = Snapshot(root_);

  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& [k, v] : UserEnvironment()) {
    const char* old = std::getenv(k.c_str());
    saved.push_back({k, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(k.c_str(), v.c_str(), 1);
  }
  const std::string ownHome = testenv::Home().string();
  unsetenv("TURNLEAF_HOME");
  platform::UseExecutableFolder(Prefix() / "bin");
  InitializeAppLog();
  InitializePathGetter();
  InitializeUILanguage(UILanguageIndexFile());

  EXPECT_EQ(platform::ProgramFolder(), Prefix() / "share" / "turnleaf");
  {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    auto form = TBaseForm::Create<TMainForm>();
    form->show();
    ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
    form->ProjectCommands().miNewClick();
    ui.QueueFiles({(testenv::CorpusDir() / "pdf" / "pdflatex-outline.pdf").string()});
    {
      TImportAnswers answers;
      form->BtnImportClick();
    }
    EXPECT_EQ(form->Controller().CurrentChapter().Pages().Count(), 4);

    const fs::path project = out / "mine.vq";
    ui.QueueFiles({project.string()});
    EXPECT_TRUE(form->ProjectCommands().Save());
    EXPECT_TRUE(fs::exists(project));

    form->btnPublish->click();
    form->EdtFilePath->setText(QString::fromStdString(out.string()));
    {
      TImportAnswers answers;
      for (TBitmapButton* type : {form->BtnPublishHTML, form->BtnPublishEXE}) {
        type->click();
        form->EdtFileName->setText(type == form->BtnPublishHTML ? QStringLiteral("html") : QStringLiteral("exe"));
        form->BtnStart->click();
      }
    }
    EXPECT_TRUE(fs::exists(out / "html" / "index.html"));
    EXPECT_TRUE(fs::exists(out / "exe" / "exe.exe"));
    form->Controller().SetModified(false);
    form->close();
  }
  EXPECT_TRUE(fs::exists(Xdg("state") / "turnleaf" / "Log" / "log1.txt"));

  FinalizeUILanguage();
  FreePathConfig();
  FinalizePathGetter();
  FinalizeAppLog();
  platform::UseExecutableFolder({});
  setenv("TURNLEAF_HOME", ownHome.c_str(), 1);
  for (const auto& [k, v] : saved) {
    if (v)
      setenv(k.c_str(), v->c_str(), 1);
    else
      unsetenv(k.c_str());
  }
  EXPECT_EQ(Changes(prefixBefore, Snapshot(Prefix())), std::vector<std::string>{});
  EXPECT_EQ(StrayWrites(root_, userBefore, AllowedWrites()), std::vector<std::string>{});
}

}  // namespace
