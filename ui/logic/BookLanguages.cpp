/*
 * Manages the languages of a book and the texts of one of them at a time. Rows holds the languages
 * with their check marks, ComboItems the same codes for the combo, and edited_ names the language
 * whose texts are in Lists. Whoever moves ComboIndex calls CurrentLanguageChanged next, which
 * settles unsaved edits before the lists are replaced. Edited texts go back into the installed
 * language files, while the work folder is used for the book's own list and is cleared of a
 * deleted language.
 */
#include "ui/logic/BookLanguages.h"

#include <algorithm>
#include <stdexcept>

#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

// The first column is the file name that FindTextList looks for. A row's position is also its
// index in Lists, so loading and saving depend on this one order.
constexpr std::array<std::array<const char*, 3>, kTextListCount> kRegistry{{
    {"toolbar.xml", "LVToolbar", "Toolbar"},
    {"magazine.xml", "LVMagazine", "Magazine"},
    {"bookmarkbox.xml", "LVBookmarkBox", "BookmarkBox"},
    {"bookmarks.xml", "LVBookmarks", "Bookmarks"},
    {"thumbnails.xml", "LVThumbnails", "Thumbnails"},
    {"download.xml", "LVDownload", "Download"},
    {"toc.xml", "LVToc", "Table of contents"},
    {"share.xml", "LVShare", "Share"},
    {"searchbox.xml", "LVSearchBox", "SearchBox"},
    {"print.xml", "LVPrint", "Print"},
    {"zoom.xml", "LVZoom", "Zoom"},
    {"slideshow.xml", "LVSlideShow", "SlideShow"},
    {"password.xml", "LVPassword", "Password"},
}};

// A language code names a folder: it must stay one plain name inside the languages folder.
bool PlainName(const std::string& code) {
  return !code.empty() && code != "." && code != ".." && code.find_first_of("\\/:") == std::string::npos;
}

std::vector<platform::XmlNode> ConfigItems(const platform::XmlDocument& doc) {
  std::vector<platform::XmlNode> items;
  const platform::XmlNode root = doc.Root();
  // Another root element counts as an empty list, not as an error.
  if (root.Name() != "Items") return items;
  for (const platform::XmlNode& item : root.ChildElements())
    if (item.Name() == "Item") items.push_back(item);
  return items;
}

}  // namespace

std::string LanguageConfigFile() {
  // The book's own list, written by every rebuild and stored in the project, holds over the list the
  // program was installed with.
  const std::string working = GetWorkLanguagesPath(true) + "langcfg.xml";
  // Tested at each call, so the book's own list is picked up as soon as it has been written.
  if (platform::FileExists(platform::ToNativePath(working))) return working;
  return GetResLanguagesPath(true) + "langcfg.xml";
}

int FindTextList(const std::string& FileName) {
  for (size_t i = 0; i < kRegistry.size(); ++i)
    if (platform::SameText(FileName, kRegistry[i][0])) return int(i);
  return -1;
}

// " TRUE " and "2" give true, "0" gives false; "1x", an empty text and a number too large for long
// long give Default.
bool ReadBooleanText(const std::string& Text, bool Default) {
  const std::string t = platform::Trim(Text);
  if (platform::SameText(t, "true")) return true;
  if (platform::SameText(t, "false")) return false;
  if (t.empty()) return Default;
  size_t used = 0;
  try {
    const long long value = std::stoll(t, &used);
    // The number must use up the whole text, otherwise "1x" would pass as 1.
    if (used == t.size()) return value != 0;
  } catch (const std::exception&) {
  }
  return Default;
}

// The check mark travels with its code, so a language stays checked or unchecked when it changes
// place.
void ExchangeListItems(TBookLanguageRow& A, TBookLanguageRow& B) {
  std::swap(A.code, B.code);
  std::swap(A.checked, B.checked);
}

TBookLanguages::TBookLanguages() {
  for (size_t i = 0; i < kTextListCount; ++i) Lists[i] = {kRegistry[i][0], kRegistry[i][1], kRegistry[i][2], {}};
}

std::string TBookLanguages::InstalledFolder(const std::string& code) {
  // Refuses a code such as ".." before it can become part of a path outside the languages folder.
  if (!PlainName(code)) throw std::runtime_error("no language folder for \"" + code + "\"");
  return GetResLanguagesPath(true) + code + "\\";
}

void TBookLanguages::Load() {
  Rows.clear();
  for (const platform::FolderEntry& entry : platform::ListFolder(platform::ToNativePath(GetResLanguagesPath(true)))) {
    if (Rows.size() >= kMaxBookLanguages) break;
    if (entry.isFolder && entry.name != ".svn") Rows.push_back({entry.name, false});
  }
  try {
    LoadLanguageChecks();
    SortLanguagesByConfig();
  } catch (const std::exception& e) {
    // A damaged list (it may come from a project file) costs the book's choice, not the sheet: the
    // first language is offered, as without a list.
    WriteLog("[LoadLanguageChecks]: Error: " + std::string(e.what()));
    // The marks may already be set when the sorting fails, so they are cleared before the first
    // row gets the only one.
    for (TBookLanguageRow& row : Rows) row.checked = false;
    if (!Rows.empty()) Rows[0].checked = true;
  }
  // Copied after the sorting, so both lists have the same order; DeleteLanguage and MoveLanguage
  // use one index for both.
  ComboItems.clear();
  for (const TBookLanguageRow& row : Rows) ComboItems.push_back(row.code);
  ComboIndex = ComboItems.empty() ? -1 : 0;
  edited_.clear();
  modified_ = false;
  ShowComboLanguage();
}

// Without a list the first language is checked. With one, a language it does not name stays
// unchecked, and a name without a row is passed over.
void TBookLanguages::LoadLanguageChecks() {
  if (!platform::FileExists(platform::ToNativePath(LanguageConfigFile()))) {
    if (!Rows.empty()) Rows[0].checked = true;
    return;
  }
  const platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(LanguageConfigFile()));
  for (const platform::XmlNode& item : ConfigItems(doc)) {
    const std::string name = item.Attribute("name");
    for (TBookLanguageRow& row : Rows) {
      if (platform::SameText(row.code, name)) {
        row.checked = ReadBooleanText(item.Text(), false);
        break;
      }
    }
  }
}

// Brings the language of list entry i to row i by exchanging rows. Rows de, en, fr with the list
// fr, en become fr, en, de.
void TBookLanguages::SortLanguagesByConfig() {
  if (!platform::FileExists(platform::ToNativePath(LanguageConfigFile()))) return;
  const platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(LanguageConfigFile()));
  const std::vector<platform::XmlNode> items = ConfigItems(doc);
  for (size_t i = 0; i < items.size() && i < Rows.size(); ++i) {
    const std::string name = items[i].Attribute("name");
    // Starts at i, so rows already placed are not moved again. If the name is not found, row i
    // stays as it is.
    for (size_t k = i; k < Rows.size(); ++k) {
      if (platform::SameText(Rows[k].code, name)) {
        if (k != i) ExchangeListItems(Rows[i], Rows[k]);
        break;
      }
    }
  }
}

// Replaces the contents of all lists with the installed texts of one language. Files that
// FindTextList does not know are skipped.
void TBookLanguages::LoadTexts(const std::string& code) {
  for (TTextList& list : Lists) {
    list.rows.clear();
    list.loaded = false;
  }
  const std::string folder = InstalledFolder(code);
  for (const platform::FolderEntry& entry : platform::ListFolder(platform::ToNativePath(folder))) {
    if (entry.isFolder) continue;
    const int index = FindTextList(entry.name);
    if (index < 0) continue;
    const platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(folder + entry.name));
    // Marks a list that has a file behind it; SaveLanguageTextList leaves the others alone.
    Lists[size_t(index)].loaded = true;
    std::vector<TLanguageText>& rows = Lists[size_t(index)].rows;
    for (const platform::XmlNode& element : doc.Root().ChildElements()) {
      if (rows.size() >= kMaxLanguageTexts) {
        WriteLog("[LoadLanguageTextList]: " + entry.name + ": more than " + std::to_string(kMaxLanguageTexts) +
                 " texts, the rest left out");
        break;
      }
      rows.push_back({element.Attribute("label"), element.Attribute("name"), element.Text()});
    }
  }
}

// Replaces the lists without looking at modified_, so unsaved edits must be settled before the
// call. With no valid ComboIndex the lists end up empty and no language is being edited.
void TBookLanguages::ShowComboLanguage() {
  edited_ = (ComboIndex >= 0 && size_t(ComboIndex) < ComboItems.size()) ? ComboItems[size_t(ComboIndex)] : "";
  for (TTextList& list : Lists) {
    list.rows.clear();
    list.loaded = false;
  }
  if (!edited_.empty()) LoadTexts(edited_);
}

// Runs after ComboIndex has moved, while Lists and edited_ still belong to the previous language.
// Without Ask the answer is No and the edits are dropped.
void TBookLanguages::CurrentLanguageChanged(const std::function<TAnswer(const std::string&)>& Ask,
                                            const std::function<void()>& ApplyAll) {
  const auto backToEdited = [this] {
    const auto at = std::find(ComboItems.begin(), ComboItems.end(), edited_);
    if (at != ComboItems.end()) ComboIndex = int(at - ComboItems.begin());
  };
  if (!platform::Trim(edited_).empty() && modified_) {
    switch (Ask ? Ask(edited_) : TAnswer::No) {
      case TAnswer::Cancel:
        // The lists still hold the edited language's texts; the combo says so again.
        backToEdited();
        return;
      case TAnswer::Yes: {
        // Remembered because ApplyAll is the caller's code and may move ComboIndex; the user's
        // choice is put back afterwards.
        const int chosen = ComboIndex;
        try {
          SaveEditedTexts();
          if (ApplyAll) ApplyAll();
        } catch (...) {
          // After a failure the combo names the language whose texts are still in the lists, and
          // the caller gets the exception.
          backToEdited();
          throw;
        }
        ComboIndex = chosen;
        break;
      }
      case TAnswer::No:
        modified_ = false;
        break;
    }
  }
  ShowComboLanguage();
}

// Changes the text in memory only; SaveEditedTexts writes it. An index out of range changes
// nothing and returns false.
bool TBookLanguages::EditText(size_t List, size_t Row, const std::string& Text) {
  if (List >= Lists.size() || Row >= Lists[List].rows.size()) return false;
  Lists[List].rows[Row].text = Text;
  modified_ = true;
  return true;
}

void TBookLanguages::SaveLanguageTextList(size_t List) {
  if (List >= Lists.size() || edited_.empty()) return;
  const TTextList& list = Lists[List];
  if (!list.loaded) return;
  const std::string file = InstalledFolder(edited_) + list.file;
  // The file is read again and only the texts of matching names are replaced, so whatever else it
  // holds, such as texts beyond the loading limit, is kept.
  platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(file));
  const std::vector<platform::XmlNode> elements = doc.Root().ChildElements();
  for (const TLanguageText& row : list.rows) {
    for (const platform::XmlNode& element : elements) {
      if (element.Attribute("name") == row.key) {
        platform::XmlNode(element).SetText(row.text);
        break;
      }
    }
  }
  doc.SaveToFile(platform::ToNativePath(file));
}

void TBookLanguages::SaveEditedTexts() {
  if (edited_.empty()) return;
  for (size_t i = 0; i < Lists.size(); ++i) SaveLanguageTextList(i);
  // Reached only when every list has been written; after an exception the edits still count as
  // unsaved.
  modified_ = false;
}

// The new language is checked and selected at once. Its texts come from its installed folder,
// which therefore has to be filled beforehand.
void TBookLanguages::AddLanguage(const std::string& Code, const std::function<void()>& ApplyAll) {
  Rows.push_back({Code, true});
  ComboItems.push_back(Code);
  ComboIndex = int(ComboItems.size()) - 1;
  // Without Ask, unsaved texts of the language edited until now are dropped; a caller that wants
  // them must save first.
  CurrentLanguageChanged(nullptr, nullptr);
  if (ApplyAll) ApplyAll();
}

TBookLanguages::TDeleteResult TBookLanguages::DeleteLanguage(int Row,
                                                             const std::function<bool(const std::string&)>& Confirm) {
  if (Row < 0 || size_t(Row) >= Rows.size()) return TDeleteResult::NoSelection;
  // A copy, because the row is erased before the code is used for the last time.
  const std::string code = Rows[size_t(Row)].code;
  if (code == "en") return TDeleteResult::BaseLanguage;
  // A missing Confirm counts as consent.
  if (Confirm && !Confirm(code)) return TDeleteResult::Declined;
  const bool wasEdited = code == edited_;
  Rows.erase(Rows.begin() + Row);
  if (size_t(Row) < ComboItems.size()) ComboItems.erase(ComboItems.begin() + Row);
  // An empty code would name the work languages folder itself, and the whole of it would be
  // deleted; PlainName prevents that.
  if (PlainName(code)) platform::DeleteTree(platform::ToNativePath(GetWorkLanguagesPath(true) + code));
  if (wasEdited || ComboIndex == Row) {
    // The language leaves the book; its installed texts stay, unsaved edits of it are dropped.
    modified_ = false;
    ComboIndex = ComboItems.empty() ? -1 : 0;
    ShowComboLanguage();
  } else if (ComboIndex > Row) {
    // The selected language moves up by one: with the combo at 3 and row 1 deleted it becomes 2,
    // still the same language, so its texts need no reload.
    --ComboIndex;
  }
  return TDeleteResult::Deleted;
}

// Exchanges two languages and does not shift those between: moving row 0 to 2 in a, b, c gives c,
// b, a.
bool TBookLanguages::MoveLanguage(int Row, int Target, const std::function<TAnswer(const std::string&)>& Ask,
                                  const std::function<void()>& ApplyAll) {
  const int count = int(Rows.size());
  if (Row < 0 || Row >= count || Target < 0 || Target >= count || Row == Target) return false;
  if (Row < int(ComboItems.size()) && Target < int(ComboItems.size()))
    std::swap(ComboItems[size_t(Row)], ComboItems[size_t(Target)]);
  // If the selected language is one of the two, the first one is selected instead, which may ask
  // about unsaved edits. Cancel there keeps the edited language selected at its new place, found
  // in the ComboItems swapped above, and the move still goes ahead.
  if (ComboIndex == Row || ComboIndex == Target) {
    ComboIndex = 0;
    CurrentLanguageChanged(Ask, ApplyAll);
  }
  ExchangeListItems(Rows[size_t(Row)], Rows[size_t(Target)]);
  return true;
}
