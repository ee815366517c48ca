/*
 * Checks how the path settings are loaded from their XML file, saved to it and converted. The
 * fixture points the environment at a temporary home and removes the settings file, so
 * LoadPathConfig starts by writing a default. It fills the global PathConfig, and
 * SavePathConfigValue updates the file and that object together. FreePathConfig followed by
 * another load stands for a new run of the program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "model/NymLog.h"
#include "model/uPathConfig.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "platform/xml.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// A fresh data.cfg and a user whose folders lie in a temporary home with German folder names.
class PathConfigTest : public ::testing::Test {
 protected:
  // The environment has to be changed before a test calls LoadPathConfig, because the default
  // paths come from the home and the user-dirs file written here. The old values are kept for
  // TearDown.
  void SetUp() override {
    if (const char* v = std::getenv("HOME")) oldHome_ = v;
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = v;
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    fs::create_directories(home() / "Dokumente");
    fs::create_directories(dir_ / "config");
    testenv::WriteFile(dir_ / "config" / "user-dirs.dirs",
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    fs::remove(PathConfigFile());
    // The += adds the suffix to the file name itself, where / would make a path below it.
    fs::remove(fs::path(PathConfigFile()) += ".bad");
  }
  // Runs after a failed ASSERT too, so the global settings, the log and the environment do not
  // leak into the next test.
  void TearDown() override {
    FreePathConfig();
    FinalizeAppLog();
    if (oldHome_)
      setenv("HOME", oldHome_->c_str(), 1);
    else
      unsetenv("HOME");
    if (oldConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  fs::path home() const { return dir_ / "home"; }
  // The exact text of a new settings file, with ten elements in fixed order. Five of them share
  // the pictures folder. Paths from the user-dirs file end in a slash, the project, output and
  // background folders do not, and PDFPath has no element.
  std::string DefaultText() const {
    const std::string h = home().string();
    const std::string pictures = h + "/Bilder/";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Path>\n"
           "  <ImgPath>" +
           pictures +
           "</ImgPath>\n"
           "  <SWFPath>" +
           pictures +
           "</SWFPath>\n"
           "  <VidPath>" +
           pictures +
           "</VidPath>\n"
           "  <SoundPath>" +
           h +
           "/Musik/</SoundPath>\n"
           "  <ProjectPath>" +
           h +
           "/Dokumente/Vemra/Vemra Project</ProjectPath>\n"
           "  <OutputPath>" +
           h +
           "/Dokumente/Vemra/Vemra Output</OutputPath>\n"
           "  <BgPath>" +
           (platform::ProgramFolder() / "res/background/static").string() +
           "</BgPath>\n"
           "  <LogoPath>" +
           pictures +
           "</LogoPath>\n"
           "  <OtherPath>" +
           pictures +
           "</OtherPath>\n"
           "  <CheckUpdate>True</CheckUpdate>\n"
           "</Path>\n";
  }

  testenv::TempDir dir_;
  // An empty optional means the variable was not set, so TearDown removes it instead of setting it
  // to an empty text.
  std::optional<std::string> oldHome_, oldConfig_;
};

}  // namespace

TEST_F(PathConfigTest, DefaultFileIsExactAndWellFormed) {
  LoadPathConfig();
  const std::string text = testenv::ReadFile(PathConfigFile());
  EXPECT_EQ(text, DefaultText());
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + PathConfigFile().string() + "' 2>&1"), 0);

  // Loading also creates the project and output folders; SetUp made only their parent, Dokumente.
  EXPECT_TRUE(platform::DirectoryExists(home() / "Dokumente/Vemra/Vemra Project"));
  EXPECT_TRUE(platform::DirectoryExists(home() / "Dokumente/Vemra/Vemra Output"));
  ASSERT_NE(PathConfig, nullptr);
  EXPECT_EQ(PathConfig->PDFPath, "");
  EXPECT_TRUE(PathConfig->CheckUpdate);
  EXPECT_EQ(PathConfig->SoundPath, home().string() + "/Musik/");
  EXPECT_EQ(PathConfig->ProjectPath, (home() / "Dokumente/Vemra/Vemra Project").string());
}

TEST_F(PathConfigTest, SavedValuesReadBackAndKeysAreCaseSensitive) {
  LoadPathConfig();
  const std::string folder =
      "/data/PDF & \xC3\x9C"
      "bersicht <neu>/";
  SavePathConfigValue("PDFPath", folder);  // no element yet: appended last
  SavePathConfigValue("ImgPath", "/first/");
  SavePathConfigValue("ImgPath", "/second/");  // replaced, not repeated
  SavePathConfigValue("CheckUpdate", "False");
  SavePathConfigValue("Unknown", "kept in the file only");
  EXPECT_EQ(PathConfig->PDFPath, folder);
  EXPECT_FALSE(PathConfig->CheckUpdate);

  platform::XmlDocument xml = platform::XmlDocument::LoadFromFile(PathConfigFile());
  std::vector<platform::XmlNode> children = xml.Root().ChildElements();
  // Ten default elements plus PDFPath and Unknown. The second save of ImgPath adds none and leaves
  // it in first place.
  ASSERT_EQ(children.size(), 12u);
  EXPECT_EQ(children[0].Text(), "/second/");
  EXPECT_EQ(children[10].Name(), "PDFPath");
  EXPECT_EQ(children[11].Name(), "Unknown");

  // A new run reads what was saved.
  FreePathConfig();
  LoadPathConfig();
  EXPECT_EQ(PathConfig->PDFPath, folder);
  EXPECT_EQ(PathConfig->ImgPath, "/second/");
  EXPECT_FALSE(PathConfig->CheckUpdate);

  // Another letter case is another key: not read, and a save adds the exact name.
  testenv::WriteFile(PathConfigFile(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Path><imgpath>/lower/</imgpath></Path>\n");
  FreePathConfig();
  LoadPathConfig();
  // The value from before was dropped by FreePathConfig, so the empty text shows that imgpath was
  // not taken for ImgPath.
  EXPECT_EQ(PathConfig->ImgPath, "");
  SavePathConfigValue("ImgPath", "/exact/");
  xml = platform::XmlDocument::LoadFromFile(PathConfigFile());
  ASSERT_EQ(xml.Root().ChildElements().size(), 2u);
  EXPECT_EQ(xml.Root().FindChild("imgpath").Text(), "/lower/");
  EXPECT_EQ(xml.Root().FindChild("ImgPath").Text(), "/exact/");

  // The key becomes an element name, and a space or "<" cannot stand in one.
  EXPECT_THROW(SavePathConfigValue("Bad Key<", "x"), platform::ConvertError);
}

TEST_F(PathConfigTest, CheckUpdateConversion) {
  // The words count in any letter case; a number is false when it is zero, also as "0.0", and true
  // otherwise, so "-2" is true.
  const std::vector<std::pair<std::string, bool>> good = {
      {"True", true}, {"false", false}, {"TRUE", true}, {"0", false}, {"1", true}, {"-2", true}, {"0.0", false}};
  for (const auto& [text, value] : good) EXPECT_EQ(PathConfigTextToBool(text), value) << text;
  try {
    PathConfigTextToBool("yes");
    FAIL();
  } catch (const platform::ConvertError& e) {
    EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
  }
  // A bad text in the file raises on load, and the values read so far are not taken.
  testenv::WriteFile(PathConfigFile(), "<Path><ImgPath>/img/</ImgPath><CheckUpdate>maybe</CheckUpdate></Path>");
  EXPECT_THROW(LoadPathConfig(), platform::ConvertError);
  // The object exists after the exception but holds none of the file's values. Unlike malformed
  // XML, a bad value does not bring back the default file.
  EXPECT_EQ(PathConfig->ImgPath, "");
}

TEST_F(PathConfigTest, MalformedFileIsReplacedByTheDefaultAndLogged) {
  // The log must be open before the load, which writes the error into it.
  InitializeAppLog();
  const std::string broken = "<?xml version=\"1.0\"?>\n<Path>\n  <ImgPath>/x/</ImgPath>\n  <SWFPath>\n</Path>\n";
  testenv::WriteFile(PathConfigFile(), broken);
  LoadPathConfig();
  EXPECT_EQ(testenv::ReadFile(PathConfigFile()), DefaultText());
  EXPECT_TRUE(PathConfig->CheckUpdate);
  // The broken text is kept unchanged beside the new file.
  EXPECT_EQ(testenv::ReadFile(fs::path(PathConfigFile()) += ".bad"), broken);
  std::string log = testenv::ReadFile(AppLog->FileName());
  EXPECT_NE(log.find("[LoadPathConfig]: Error: XML error in "), std::string::npos) << log;
  EXPECT_NE(log.find("data.cfg at line 5"), std::string::npos) << log;

  // Saving into a broken file works the same way and keeps the new value.
  testenv::WriteFile(PathConfigFile(), "not xml");
  SavePathConfigValue("PDFPath", "/pdf/");
  EXPECT_EQ(PathConfig->PDFPath, "/pdf/");
  platform::XmlDocument xml = platform::XmlDocument::LoadFromFile(PathConfigFile());
  // The ten default elements and the saved PDFPath.
  EXPECT_EQ(xml.Root().ChildElements().size(), 11u);
}
