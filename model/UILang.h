#pragma once
// The UI language: every text the authoring program shows apart from the book's own comes from one
// language file, chosen by the index UILanguages/UILangCFG.xml beside the program. The file serves
// message texts by key ("Constants") and the captions and hints of every window and its controls
// ("Forms": one element per window class name, nested like the window's controls). The one global
// object, UILanguage, is loaded before the first window and lives for the whole run; after loading
// it is only read.
#include <filesystem>
#include <string>
#include <string_view>

#include "model/UILanguageControls.h"
#include "platform/xml.h"

class TUILanguage {
 public:
  TUILanguage() = default;
  TUILanguage(const TUILanguage&) = delete;
  TUILanguage& operator=(const TUILanguage&) = delete;

  // Reads the index, then loads the language file it names (keeping the document for the whole life
  // of the object). Raises platform::IOError or platform::XmlError when either file cannot be read
  // or parsed, and std::runtime_error when the index names no file for its default language; the
  // object keeps what it held before.
  void LoadFromFile(const std::filesystem::path& indexFile);
  // The full path of the language file the index chooses (empty when no child carries the default
  // id); sets DefaultID. Raises as LoadFromFile for the index.
  std::filesystem::path GetLanguageFile(const std::filesystem::path& indexFile);

  // The text of a message key (exact name); empty when there is none.
  std::string GetConstant(std::string_view key) const;

  // Sets the captions and hints of a window and its controls from the window class's element; a
  // window or control without an element keeps its texts.
  void TranslateForm(TUIControl& form) const;
  // The recursive step: one control against its element.
  void TranslateControl(TUIControl& control, platform::XmlNode node) const;

  // The index's "default" attribute: the identifier of the chosen language ("3" means Japanese).
  const std::string& DefaultID() const { return defaultID_; }
  const std::filesystem::path& IndexFile() const { return indexFile_; }

 private:
  platform::XmlDocument document_;
  platform::XmlNode languageNode_;
  platform::XmlNode formsNode_;
  platform::XmlNode constantsNode_;
  platform::XmlNode imagesNode_;
  std::filesystem::path indexFile_;
  std::string defaultID_;
};

// The program's UI language; null until InitializeUILanguage.
extern TUILanguage* UILanguage;

// Program start: creates UILanguage (replacing one made before) and loads it from the index file;
// on failure UILanguage stays an empty language and the error is raised.
void InitializeUILanguage(const std::filesystem::path& indexFile);
// Program end: frees UILanguage.
void FinalizeUILanguage();
// The index file beside the program: <program folder>/UILanguages/UILangCFG.xml.
std::filesystem::path UILanguageIndexFile();

// GetConstant on UILanguage; empty when there is none.
std::string GetLangConstant(std::string_view key);
