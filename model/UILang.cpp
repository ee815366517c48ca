/*
 * Picks a language file through an index, keeps its parsed XML in memory and answers text lookups
 * from nodes of that document. Loading parses both files before it touches the object, then stores
 * the document and looks up its sections. Translation walks the control tree and the XML tree side
 * by side and descends only where a control has an element of its name. A global pointer gives the
 * program access to the one object, whose lifetime the initialize and finalize functions control.
 */
#include "model/UILang.h"

#include <memory>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"

using platform::XmlCase;
using platform::XmlDocument;
using platform::XmlNode;

TUILanguage* UILanguage = nullptr;

namespace {

// Owns the object; UILanguage is only a plain pointer to it and must never be deleted.
std::unique_ptr<TUILanguage> gLanguage;

// The language file the index names for its default id, and that id.
std::filesystem::path ChooseLanguageFile(const std::filesystem::path& indexFile, std::string& defaultID) {
  XmlDocument index = XmlDocument::LoadFromFile(indexFile);
  XmlNode top = index.Root();
  // Handed out before the search, so the caller can name the id in its error even when no file is
  // found.
  defaultID = top.Attribute("default");
  for (XmlNode child : top.ChildElements()) {
    if (child.HasAttribute("id") && child.Attribute("id") == defaultID) {
      std::string name = platform::Trim(child.Text());
      // The first child with the id decides: if its text is blank the search ends, and a later
      // child with the same id is not tried.
      if (name.empty()) return {};
      return indexFile.parent_path() / platform::ToNativePath(name);
    }
  }
  return {};
}

}  // namespace

std::filesystem::path TUILanguage::GetLanguageFile(const std::filesystem::path& indexFile) {
  indexFile_ = indexFile;
  return ChooseLanguageFile(indexFile, defaultID_);
}

void TUILanguage::LoadFromFile(const std::filesystem::path& indexFile) {
  // A local id, so that a failure below leaves defaultID_ unchanged.
  std::string id;
  std::filesystem::path file = ChooseLanguageFile(indexFile, id);
  if (file.empty())
    throw std::runtime_error("The UI language index " + indexFile.string() + " names no file for the language \"" + id +
                             "\"");
  XmlDocument document = XmlDocument::LoadFromFile(file);

  // Both files have parsed by now, so the old content may go. The nodes below are taken after the
  // move, from the document the object keeps.
  document_ = std::move(document);
  indexFile_ = indexFile;
  defaultID_ = id;
  XmlNode root = document_.Root();
  languageNode_ = root.Name() == "Language" ? root : XmlNode();
  constantsNode_ = languageNode_.FindChild("Constants");
  imagesNode_ = languageNode_.FindChild("Images");
  formsNode_ = languageNode_.FindChild("Forms");
}

std::string TUILanguage::GetConstant(std::string_view key) const {
  if (key.empty()) return {};
  return constantsNode_.FindChild(key).Text();
}

void TUILanguage::TranslateForm(TUIControl& form) const {
  const std::string className = form.ClassName();
  if (className.empty()) return;
  XmlNode node = formsNode_.FindChild(className);
  if (node) TranslateControl(form, node);
}

void TUILanguage::TranslateControl(TUIControl& control, XmlNode node) const {
  if (node.HasAttribute("Caption") && control.HasCaption()) control.SetCaption(node.Attribute("Caption"));
  if (node.HasAttribute("Hint") && control.HasHint()) control.SetHint(node.Attribute("Hint"));
  if (!control.IsContainer()) return;

  // The panes of this splitter are matched by position to two fixed element names, not by their
  // own names. The early return means its Controls() are not walked; a splitter with another name
  // takes the ordinary loop.
  if (control.IsSplitter() && control.Name() == "SplitterCenter") {
    static const char* const kPaneNames[] = {"UpperPane", "LowerPane"};
    for (int pane = 0; pane < 2; ++pane) {
      TUIControl* paneControl = control.SplitterPane(pane);
      if (!paneControl) continue;
      if (XmlNode paneNode = node.FindChild(kPaneNames[pane])) TranslateControl(*paneControl, paneNode);
    }
    return;
  }
  for (TUIControl* child : control.Controls()) {
    if (!child) continue;
    const std::string name = child->Name();
    // A child without a name is skipped together with everything inside it.
    if (name.empty()) continue;
    if (XmlNode childNode = node.FindChild(name)) TranslateControl(*child, childNode);
  }
}

void InitializeUILanguage(const std::filesystem::path& indexFile) {
  gLanguage = std::make_unique<TUILanguage>();
  UILanguage = gLanguage.get();
  UILanguage->LoadFromFile(indexFile);
}

void FinalizeUILanguage() {
  // Cleared before the object is freed, so GetLangConstant finds null and returns an empty text.
  UILanguage = nullptr;
  gLanguage.reset();
}

std::filesystem::path UILanguageIndexFile() { return platform::ProgramFolder() / "UILanguages" / "UILangCFG.xml"; }

std::string GetLangConstant(std::string_view key) { return UILanguage ? UILanguage->GetConstant(key) : std::string(); }
