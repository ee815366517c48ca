// The UI language: choosing the file through the index, message texts, translating a window's
// control tree, the shipped English file, and the checked formatter for language texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/FormatLangText.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "test_env.h"

namespace {

// A control of a fake window: captions and hints are plain fields.
class FakeControl : public TUIControl {
 public:
  FakeControl(std::string name, bool container = false, std::string className = "")
      : name_(std::move(name)), className_(std::move(className)), container_(container) {}

  FakeControl* Add(std::string name, bool container = false) {
    children_.push_back(std::make_unique<FakeControl>(std::move(name), container));
    return children_.back().get();
  }
  // Makes this control a two-pane splitter and returns the panes.
  std::pair<FakeControl*, FakeControl*> MakeSplitter() {
    splitter_ = true;
    container_ = true;
    // The panes are also its children, as a toolkit would list them.
    FakeControl* upper = Add("Pane1", true);
    FakeControl* lower = Add("Pane2", true);
    return {upper, lower};
  }

  std::string ClassName() const override { return className_; }
  std::string Name() const override { return name_; }
  bool HasCaption() const override { return hasCaption; }
  void SetCaption(const std::string& text) override { caption = text; }
  bool HasHint() const override { return hasHint; }
  void SetHint(const std::string& text) override { hint = text; }
  bool IsContainer() const override { return container_; }
  std::vector<TUIControl*> Controls() const override {
    std::vector<TUIControl*> out;
    for (const auto& c : children_) out.push_back(c.get());
    return out;
  }
  bool IsSplitter() const override { return splitter_; }
  TUIControl* SplitterPane(int index) const override {
    return splitter_ && index >= 0 && index < 2 ? children_[static_cast<size_t>(index)].get() : nullptr;
  }

  std::string caption = "design caption";
  std::string hint = "design hint";
  bool hasCaption = true;
  bool hasHint = true;

 private:
  std::string name_;
  std::string className_;
  bool container_;
  bool splitter_ = false;
  std::vector<std::unique_ptr<FakeControl>> children_;
};

const char kLanguageFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Language>
  <Images/>
  <Constants>
    <LANG_INFO>Info two</LANG_INFO>
    <LANG_NOTEXIST>Missing: %s</LANG_NOTEXIST>
  </Constants>
  <Forms>
    <TMainForm Caption="X" Hint="main hint">
      <PanelTop Caption="Top panel">
        <BtnOpen Caption="Open" Hint="Open a project"/>
        <LabelNoHint Caption="Label" Hint="ignored"/>
      </PanelTop>
      <BtnStray Caption="stray"/>
      <SplitterCenter Caption="splitter">
        <BtnUpperDirect Caption="not used"/>
        <UpperPane>
          <BtnUpper Caption="Upper button"/>
        </UpperPane>
        <LowerPane Hint="lower pane hint">
          <BtnLower Caption="Lower button"/>
        </LowerPane>
      </SplitterCenter>
    </TMainForm>
  </Forms>
</Language>
)";

// An index with three languages in a folder, the second language's file in a sub-folder.
struct LanguageFolder {
  LanguageFolder(const std::string& defaultId = "2") {
    std::filesystem::create_directories(dir / "lang");
    testenv::WriteFile(dir / "UILangCFG.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<index default=\"" +
                                                  defaultId +
                                                  "\">\n  <a id=\"1\">one.xml</a>\n  <b id=\"2\"> lang\\two.xml </b>\n"
                                                  "  <c id=\"3\">three.xml</c>\n</index>\n");
    testenv::WriteFile(dir / "one.xml", "<Language><Constants><LANG_INFO>Info one</LANG_INFO></Constants></Language>");
    testenv::WriteFile(dir / "lang" / "two.xml", kLanguageFile);
    testenv::WriteFile(dir / "three.xml",
                       "<Language><Constants><LANG_INFO>Info three</LANG_INFO></Constants></Language>");
  }
  std::filesystem::path Index() const { return dir / "UILangCFG.xml"; }
  testenv::TempDir dir;
};

}  // namespace

TEST(UILanguage, IndexChoosesTheDefaultLanguage) {
  LanguageFolder folder;
  TUILanguage language;
  EXPECT_EQ(language.GetLanguageFile(folder.Index()), folder.dir / "lang" / "two.xml");
  EXPECT_EQ(language.DefaultID(), "2");

  TUILanguage loaded;
  loaded.LoadFromFile(folder.Index());
  EXPECT_EQ(loaded.DefaultID(), "2");
  EXPECT_EQ(loaded.GetConstant("LANG_INFO"), "Info two");
  EXPECT_EQ(loaded.GetConstant("lang_info"), "");  // keys are exact
  EXPECT_EQ(loaded.GetConstant("LANG_NO_SUCH_KEY"), "");
  EXPECT_EQ(loaded.GetConstant(""), "");
}

TEST(UILanguage, GlobalLanguageServesTheWholeProgram) {
  EXPECT_EQ(GetLangConstant("LANG_INFO"), "");  // none yet
  LanguageFolder folder("3");
  InitializeUILanguage(folder.Index());
  ASSERT_NE(UILanguage, nullptr);
  EXPECT_EQ(GetLangConstant("LANG_INFO"), "Info three");
  EXPECT_EQ(UILanguage->DefaultID(), "3");
  FinalizeUILanguage();
  EXPECT_EQ(UILanguage, nullptr);
  EXPECT_EQ(GetLangConstant("LANG_INFO"), "");
}

TEST(UILanguage, FailedLoadsRaiseAndKeepTheLoadedLanguage) {
  LanguageFolder good;
  TUILanguage language;
  language.LoadFromFile(good.Index());

  LanguageFolder noMatch("9");
  EXPECT_THROW(language.LoadFromFile(noMatch.Index()), std::runtime_error);
  LanguageFolder broken("1");
  testenv::WriteFile(broken.dir / "one.xml", "<Language><Constants>");
  EXPECT_THROW(language.LoadFromFile(broken.Index()), std::exception);
  EXPECT_THROW(language.LoadFromFile(good.dir / "missing.xml"), std::exception);

  EXPECT_EQ(language.DefaultID(), "2");
  EXPECT_EQ(language.GetConstant("LANG_INFO"), "Info two");
}

TEST(UILanguage, FileWithoutItsSectionsGivesNothing) {
  LanguageFolder folder("1");
  testenv::WriteFile(folder.dir / "one.xml", "<Other><Constants><LANG_INFO>x</LANG_INFO></Constants></Other>");
  TUILanguage language;
  language.LoadFromFile(folder.Index());
  EXPECT_EQ(language.GetConstant("LANG_INFO"), "");
  FakeControl form("MainForm", true, "TMainForm");
  language.TranslateForm(form);
  EXPECT_EQ(form.caption, "design caption");
}

TEST(UILanguage, TranslateFormSetsNestedControlsAndSplitterPanes) {
  LanguageFolder folder;
  TUILanguage language;
  language.LoadFromFile(folder.Index());

  FakeControl form("MainForm", true, "TMainForm");
  FakeControl* panel = form.Add("PanelTop", true);
  FakeControl* open = panel->Add("BtnOpen");
  FakeControl* label = panel->Add("LabelNoHint");
  label->hasHint = false;
  FakeControl* unnamed = panel->Add("");
  FakeControl* stray = panel->Add("BtnStray");  // its element sits under the form, not the panel
  FakeControl* splitter = form.Add("SplitterCenter");
  auto [upper, lower] = splitter->MakeSplitter();
  FakeControl* upperDirect = upper->Add("BtnUpperDirect");
  FakeControl* upperButton = upper->Add("BtnUpper");
  FakeControl* lowerButton = lower->Add("BtnLower");

  language.TranslateForm(form);
  EXPECT_EQ(form.caption, "X");
  EXPECT_EQ(form.hint, "main hint");
  EXPECT_EQ(panel->caption, "Top panel");
  EXPECT_EQ(panel->hint, "design hint");
  EXPECT_EQ(open->caption, "Open");
  EXPECT_EQ(open->hint, "Open a project");
  EXPECT_EQ(label->caption, "Label");
  EXPECT_EQ(label->hint, "design hint");
  EXPECT_EQ(unnamed->caption, "design caption");
  EXPECT_EQ(stray->caption, "design caption");
  EXPECT_EQ(splitter->caption, "splitter");
  EXPECT_EQ(upperDirect->caption, "design caption");
  EXPECT_EQ(upperButton->caption, "Upper button");
  EXPECT_EQ(lower->hint, "lower pane hint");
  EXPECT_EQ(lowerButton->caption, "Lower button");

  // A window class the file does not list keeps its texts.
  FakeControl other("ImportForm", true, "TImportForm");
  language.TranslateForm(other);
  EXPECT_EQ(other.caption, "design caption");
}

// The English file shipped beside the program has every key the program asks for, and the format
// patterns carry exactly the placeholders their callers fill.
TEST(UILanguage, ShippedEnglishFileHasEveryKey) {
  TUILanguage language;
  language.LoadFromFile(testenv::SourceDir() / "UILanguages" / "UILangCFG.xml");
  EXPECT_EQ(language.DefaultID(), "1");
  const char* const plain[] = {
      "LANG_INFO",         "LANG_WARNING",           "LANG_ERROR",          "LANG_SHOWHTMLCODE",    "LANG_HIDEHTMLCODE",
      "LANG_INVALID_FILE", "LANG_MULTI_PDF",         "LANG_IMPORT_FILE",    "LANG_PROJ_MODIFIED2",  "LANG_UNTITLED",
      "LANG_REPLACE",      "LANG_BOOKMARK_UNTITLED", "LANG_INPUT_NUMBER",   "LANG_CANT_FULLSCREEN", "LANG_APPLY_CHANGE",
      "LANG_HINT_SHOW",    "LANG_DELETE_BASE_LANG",  "LANG_DOWNLOAD_FAILED"};
  for (const char* key : plain) {
    std::string text = language.GetConstant(key);
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_EQ(text.find('%'), std::string::npos) << key;
  }
  const char* const oneText[] = {
      "LANG_NOTEXIST",       "LANG_PUBLISH_EXIST", "LANG_PATH_NOTEXIST",       "LANG_PROJ_MODIFIED",
      "LANG_TEMPLATE_EXIST", "LANG_LANG_MODIFIED", "LANG_DELETE_LANG_COMFIRM", "LANG_LANG_EXIST",
      "LANG_FLAG_EXIST",     "LANG_VERSION_VALID"};
  for (const char* key : oneText) {
    std::string text = language.GetConstant(key);
    EXPECT_NE(FormatLangText(text, "@@"), text) << key;
  }
  for (const char* key : {"LANG_PROCESS_SPLITE", "LANG_PROCESS_IMAGE", "LANG_PROCESS_SWF"}) {
    std::string text = language.GetConstant(key);
    EXPECT_NE(FormatLangText(text, 1, 2), text) << key;
  }
}

TEST(FormatLangText, FillsMatchingPlaceholdersAndRefusesTheRest) {
  InitializeAppLog();
  EXPECT_EQ(FormatLangText("The file \"%s\" does not exist.", "/a b/c.pdf"), "The file \"/a b/c.pdf\" does not exist.");
  EXPECT_EQ(FormatLangText("page %d of %d", 3, 12), "page 3 of 12");
  EXPECT_EQ(FormatLangText("%s: 100%%", std::string("done")), "done: 100%");
  EXPECT_EQ(FormatLangText("%s", "%d %s %n"), "%d %s %n");  // values are never read as patterns
  EXPECT_EQ(FormatLangText("no placeholders"), "no placeholders");
  EXPECT_EQ(FormatLangText("%d", int64_t{-9000000000}), "-9000000000");

  struct Refused {
    const char* pattern;
    int numbers;  // how many integer values to pass after one text value
  };
  const Refused refused[] = {
      {"%s and %s", 0},       // too few values
      {"no placeholder", 0},  // too many values
      {"%d", 0},              // a text for a number
      {"%s %s", 1},           // a number for a text
      {"%x %s", 0},           // unknown form
      {"%n%s", 0},            // printf's write form
      {"%5s", 0},             // widths are not supported
      {"tail %s %", 0},       // a lone % at the end
  };
  for (const Refused& r : refused) {
    std::string out = r.numbers ? FormatLangText(r.pattern, "t", 7) : FormatLangText(r.pattern, "t");
    EXPECT_EQ(out, r.pattern);
  }
  ASSERT_NE(AppLog, nullptr);
  std::string log = testenv::ReadFile(AppLog->FileName());
  EXPECT_NE(log.find("Language text not formatted"), std::string::npos);
  EXPECT_NE(log.find("%n%s"), std::string::npos);
  FinalizeAppLog();
}
