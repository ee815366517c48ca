// The shipped data files must load through the same readers the programs use, not only parse as XML.
#include <gtest/gtest.h>

#include "model/QBProjects.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "test_env.h"

namespace fs = std::filesystem;

TEST(ShippedData, EveryThemeLoadsAsSettings) {
  int themes = 0;
  for (const char* folder : {"res/templates/theme", "res/templates/feature"}) {
    for (const auto& entry : platform::ListFolder(testenv::StageDir() / folder)) {
      if (entry.isFolder || fs::path(entry.name).extension() != ".xml") continue;
      TQBProject project;
      EXPECT_NO_THROW(project.LoadFromFile(testenv::StageDir() / folder / entry.name)) << entry.name;
      ++themes;
    }
  }
  EXPECT_GE(themes, 5);
}

TEST(ShippedData, UILanguageLoadsWithEveryMessageKey) {
  TUILanguage language;
  language.LoadFromFile(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  EXPECT_EQ(language.DefaultID(), "1");
  for (const char* key :
       {"LANG_INFO", "LANG_NOTEXIST", "LANG_PATH_NOTEXIST", "LANG_PUBLISH_EXIST", "LANG_PROCESS_IMAGE"})
    EXPECT_FALSE(language.GetConstant(key).empty()) << key;
}
