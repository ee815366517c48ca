// The language sheet's rules over a program folder of three installed languages: checks and order
// from langcfg.xml, the switch of the edited language with each answer (files checked byte by
// byte), and delete, add and move.
#include "ui/logic/BookLanguages.h"

#include <gtest/gtest.h>

#include "model/uPathGetter.h"
#include "platform/files.h"
#include "program_folder.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

fs::path Installed(const std::string& relative) { return logictest::Program("res/languages/" + relative); }

std::string ToolbarOf(const std::string& code, const std::string& next) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"" + code +
         "\">\n  <text name=\"LNG_NEXT\" label=\"Next\">" + next + "</text>\n  <text name=\"LNG_NOLABEL\">" + code +
         " plain</text>\n</language>\n";
}

// en, de and fr installed, each with toolbar.xml and zoom.xml; langcfg.xml as given (none: removed).
void MakeLanguages(const char* langcfg) {
  logictest::MakeProgramFolder();
  fs::remove_all(Installed(""));
  for (const char* code : {"de", "en", "fr"}) {
    fs::create_directories(Installed(code));
    testenv::WriteFile(Installed(std::string(code) + "/toolbar.xml"), ToolbarOf(code, std::string(code) + " next"));
    testenv::WriteFile(
        Installed(std::string(code) + "/zoom.xml"),
        "<language id=\"" + std::string(code) + "\"><text name=\"LNG_ZOOM\" label=\"Zoom\">z</text></language>");
  }
  if (langcfg) testenv::WriteFile(Installed("langcfg.xml"), langcfg);
}

std::vector<std::pair<std::string, bool>> RowsOf(const TBookLanguages& l) {
  std::vector<std::pair<std::string, bool>> out;
  for (const TBookLanguageRow& row : l.Rows) out.push_back({row.code, row.checked});
  return out;
}

const size_t kToolbar = 0;

}  // namespace

TEST(BookLanguages, ChecksAndOrderFromTheConfiguration) {
  struct Case {
    const char* langcfg;
    std::vector<std::pair<std::string, bool>> rows;
  };
  const Case cases[] = {
      {nullptr, {{"de", true}, {"en", false}, {"fr", false}}},
      {"<Items><Item name=\"FR\">True</Item><Item name=\"en\">0</Item></Items>",
       {{"fr", true}, {"en", false}, {"de", false}}},
      {"<Items><Item name=\"xx\">1</Item><Item name=\"en\">true</Item><Item name=\"de\">FALSE</Item></Items>",
       {{"de", false}, {"en", true}, {"fr", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.langcfg ? c.langcfg : "no langcfg.xml");
    MakeLanguages(c.langcfg);
    TBookLanguages l;
    l.Load();
    EXPECT_EQ(RowsOf(l), c.rows);
    EXPECT_EQ(l.EditedLanguage(), c.rows[0].first);
    ASSERT_EQ(l.Lists[kToolbar].rows.size(), 2u);
    EXPECT_EQ(l.Lists[kToolbar].rows[1], (TLanguageText{"", "LNG_NOLABEL", c.rows[0].first + " plain"}));
  }
}

TEST(BookLanguages, TheBooksOwnListHoldsOverTheInstalledOne) {
  // The installed list offers en alone; the open project's working copy offers fr then de.
  MakeLanguages("<Items><Item name=\"en\">True</Item></Items>");
  {
    TBookLanguages l;
    l.Load();
    EXPECT_EQ(RowsOf(l), (std::vector<std::pair<std::string, bool>>{{"en", true}, {"de", false}, {"fr", false}}));
    l.Rows = {{"fr", true}, {"de", true}, {"en", false}};
    EXPECT_EQ(WriteLangConfig(l.Rows), "fr,de");
  }
  const std::string installed = testenv::ReadFile(Installed("langcfg.xml"));
  struct Case {
    const char* working;  // the working copy as written, nullptr: as WriteLangConfig left it
    std::vector<std::pair<std::string, bool>> rows;
  };
  const Case cases[] = {
      {nullptr, {{"fr", true}, {"de", true}, {"en", false}}},
      // A damaged list from a project file: the first language is offered, nothing else is lost.
      {"<Items><Item name=\"fr\">True</Item>", {{"de", true}, {"en", false}, {"fr", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working ? c.working : "as written");
    if (c.working) testenv::WriteFile(logictest::Work("res/languages/langcfg.xml"), c.working);
    EXPECT_EQ(LanguageConfigFile(), GetWorkLanguagesPath(true) + "langcfg.xml");
    TBookLanguages l;
    l.Load();
    EXPECT_EQ(RowsOf(l), c.rows);
    EXPECT_EQ(l.EditedLanguage(), c.rows[0].first);
    EXPECT_EQ(l.Lists[kToolbar].rows.size(), 2u);
  }
  EXPECT_EQ(testenv::ReadFile(Installed("langcfg.xml")), installed) << "the installed list is never written";
  EXPECT_NE(logictest::LogText().find("[LoadLanguageChecks]: Error:"), std::string::npos);
  // Without a working copy (a new project) the installed list is read again.
  fs::remove(logictest::Work("res/languages/langcfg.xml"));
  EXPECT_EQ(LanguageConfigFile(), GetResLanguagesPath(true) + "langcfg.xml");
}

TEST(BookLanguages, SwitchingTheEditedLanguageWithEachAnswer) {
  struct Case {
    TAnswer answer;
    std::string en, de;  // toolbar.xml afterwards
    std::string shown;   // the language the lists show
    int combo;           // the combo's index
    bool stillModified;
    int applied;
  };
  const std::string enEdited =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"en\">\n  <text name=\"LNG_NEXT\" "
      "label=\"Next\">Onward</text>\n  <text name=\"LNG_NOLABEL\">en plain</text>\n</language>\n";
  const Case cases[] = {
      {TAnswer::Yes, enEdited, ToolbarOf("de", "de next"), "de", 1, false, 1},
      {TAnswer::No, ToolbarOf("en", "en next"), ToolbarOf("de", "de next"), "de", 1, false, 0},
      {TAnswer::Cancel, ToolbarOf("en", "en next"), ToolbarOf("de", "de next"), "en", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    MakeLanguages("<Items><Item name=\"en\">True</Item><Item name=\"de\">True</Item></Items>");
    TBookLanguages l;
    l.Load();
    ASSERT_EQ(l.EditedLanguage(), "en");
    ASSERT_TRUE(l.EditText(kToolbar, 0, "Onward"));
    std::vector<std::string> asked;
    int applied = 0;
    l.ComboIndex = 1;  // "de" chosen
    l.CurrentLanguageChanged(
        [&](const std::string& edited) {
          asked.push_back(edited);
          return c.answer;
        },
        [&] { ++applied; });
    EXPECT_EQ(asked, std::vector<std::string>{"en"});
    EXPECT_EQ(testenv::ReadFile(Installed("en/toolbar.xml")), c.en);
    EXPECT_EQ(testenv::ReadFile(Installed("de/toolbar.xml")), c.de);
    EXPECT_EQ(l.EditedLanguage(), c.shown);
    EXPECT_EQ(l.ComboIndex, c.combo);
    EXPECT_EQ(l.TextsModified(), c.stillModified);
    EXPECT_EQ(applied, c.applied);
    // A later save (the rebuild's) writes the lists into the language they came from.
    l.SaveEditedTexts();
    EXPECT_EQ(testenv::ReadFile(Installed("de/toolbar.xml")), ToolbarOf("de", "de next"));
    if (c.answer == TAnswer::Cancel) {
      EXPECT_EQ(testenv::ReadFile(Installed("en/toolbar.xml")), enEdited);
    }
  }
}

TEST(BookLanguages, KeysArePerRowAndUnknownKeysChangeNothing) {
  MakeLanguages(nullptr);
  TBookLanguages l;
  l.Load();
  ASSERT_EQ(l.EditedLanguage(), "de");
  // Rows of two lists edited; each is written by its own key into its own file.
  l.EditText(kToolbar, 1, "ohne Beschriftung");
  const int zoom = FindTextList("ZOOM.XML");
  ASSERT_EQ(zoom, 10);
  l.EditText(size_t(zoom), 0, "Lupe");
  l.Lists[kToolbar].rows.push_back({"", "LNG_NOT_THERE", "lost"});
  l.SaveEditedTexts();
  EXPECT_EQ(testenv::ReadFile(Installed("de/toolbar.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"de\">\n  <text name=\"LNG_NEXT\" "
            "label=\"Next\">de next</text>\n  <text name=\"LNG_NOLABEL\">ohne Beschriftung</text>\n</language>\n");
  EXPECT_NE(testenv::ReadFile(Installed("de/zoom.xml")).find(">Lupe<"), std::string::npos);
}

TEST(BookLanguages, DeleteAddAndMove) {
  MakeLanguages(
      "<Items><Item name=\"en\">True</Item><Item name=\"de\">True</Item><Item name=\"fr\">True</Item></Items>");
  TBookLanguages l;
  l.Load();
  EXPECT_EQ(l.DeleteLanguage(0, [](const std::string&) { return true; }), TBookLanguages::TDeleteResult::BaseLanguage);
  EXPECT_EQ(l.DeleteLanguage(-1, nullptr), TBookLanguages::TDeleteResult::NoSelection);
  EXPECT_EQ(l.DeleteLanguage(1, [](const std::string&) { return false; }), TBookLanguages::TDeleteResult::Declined);

  // Deleting the edited language: the editor shows the first one; the installed folder stays, only
  // the book's working copy goes.
  fs::create_directories(logictest::Work("res/languages/de"));
  l.ComboIndex = 1;
  l.CurrentLanguageChanged(nullptr, nullptr);
  ASSERT_EQ(l.EditedLanguage(), "de");
  std::string confirmed;
  EXPECT_EQ(l.DeleteLanguage(1,
                             [&](const std::string& code) {
                               confirmed = code;
                               return true;
                             }),
            TBookLanguages::TDeleteResult::Deleted);
  EXPECT_EQ(confirmed, "de");
  EXPECT_EQ(RowsOf(l), (std::vector<std::pair<std::string, bool>>{{"en", true}, {"fr", true}}));
  EXPECT_EQ(l.ComboItems, (std::vector<std::string>{"en", "fr"}));
  EXPECT_EQ(l.EditedLanguage(), "en");
  EXPECT_TRUE(fs::exists(Installed("de/toolbar.xml")));
  EXPECT_FALSE(fs::exists(logictest::Work("res/languages/de")));

  // Moving the edited language shows the first language afterwards.
  l.ComboIndex = 1;
  l.CurrentLanguageChanged(nullptr, nullptr);
  ASSERT_EQ(l.EditedLanguage(), "fr");
  EXPECT_FALSE(l.MoveLanguage(0, -1, nullptr, nullptr));
  EXPECT_TRUE(l.MoveLanguage(1, 0, nullptr, nullptr));
  EXPECT_EQ(RowsOf(l), (std::vector<std::pair<std::string, bool>>{{"fr", true}, {"en", true}}));
  EXPECT_EQ(l.ComboItems, (std::vector<std::string>{"fr", "en"}));
  EXPECT_EQ(l.ComboIndex, 0);
  EXPECT_EQ(l.EditedLanguage(), "fr");

  // A language added (its folder made by the add-language dialog) is checked and edited at once.
  fs::create_directories(Installed("it"));
  testenv::WriteFile(Installed("it/toolbar.xml"), ToolbarOf("it", "avanti"));
  int applied = 0;
  l.AddLanguage("it", [&] { ++applied; });
  EXPECT_EQ(l.Rows.back().code, "it");
  EXPECT_TRUE(l.Rows.back().checked);
  EXPECT_EQ(l.EditedLanguage(), "it");
  EXPECT_EQ(l.Lists[kToolbar].rows[0].text, "avanti");
  EXPECT_EQ(applied, 1);
}

TEST(BookLanguages, AnUnreadableTextFileStopsTheSwitch) {
  MakeLanguages(nullptr);
  testenv::WriteFile(Installed("en/zoom.xml"), "<language><text");
  TBookLanguages l;
  l.Load();
  l.ComboIndex = 1;
  EXPECT_THROW(l.CurrentLanguageChanged(nullptr, nullptr), std::exception);
  EXPECT_EQ(l.Lists[kToolbar].rows.size(), 2u) << "lists read before the bad file stay filled";
}
