#pragma once
// The language sheet without Qt: which installed reader languages the book offers and in which order,
// the language whose texts are edited, its 13 text lists, and the commands of the sheet (switch the
// edited language, add, delete, up, down). The widgets show this state and forward their events.
// The texts are those of the installed languages (res\languages\<code>\), so an edit applies to every
// book made afterwards; a deleted language only leaves the book (its working copy), never the
// installed folder.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/logic/WorkingBook.h"

// One row of a text list: the caption ("label", may be empty), the key ("name") and the text.
struct TLanguageText {
  std::string label;
  std::string key;
  std::string text;
  bool operator==(const TLanguageText&) const = default;
};

struct TTextList {
  const char* file;     // "toolbar.xml"
  const char* view;     // "LVToolbar"
  const char* caption;  // the group's caption, "Toolbar"
  std::vector<TLanguageText> rows;
  bool loaded = false;  // read from the edited language's file (a missing file leaves it empty)
};

inline constexpr size_t kTextListCount = 13;
inline constexpr size_t kMaxLanguageTexts = 5000;  // rows read from one text file
inline constexpr size_t kMaxBookLanguages = 500;   // installed language folders listed

// The langcfg.xml the checks and order are read from: the working book's when it has one (the
// languages the open project offers), else the installed one.
std::string LanguageConfigFile();

// The registered list index of a file name (compared in any case); -1 when none.
int FindTextList(const std::string& FileName);

enum class TAnswer { Yes, No, Cancel };

class TBookLanguages {
 public:
  TBookLanguages();

  // The language list's rows (code, check mark), in row order; the combo of the edited language
  // holds the same codes in its own order.
  std::vector<TBookLanguageRow> Rows;
  std::vector<std::string> ComboItems;
  int ComboIndex = -1;
  std::array<TTextList, kTextListCount> Lists;

  const std::string& EditedLanguage() const { return edited_; }
  bool TextsModified() const { return modified_; }

  // Every installed language as an unchecked row, the checks and order of LanguageConfigFile, the combo
  // filled from the rows with the first one edited. A text file that cannot be read raises after the
  // lists before it were filled.
  void Load();
  void LoadLanguageChecks();
  void SortLanguagesByConfig();

  // The combo now shows ComboIndex; Ask is the Yes/No/Cancel question about unsaved edits of the
  // edited language, ApplyAll the language sheet's "Apply" (which saves the edited texts through
  // SaveEditedTexts). Cancel keeps the edits and puts the combo back on the edited language.
  void CurrentLanguageChanged(const std::function<TAnswer(const std::string& edited)>& Ask,
                              const std::function<void()>& ApplyAll);
  // Shows the texts of the combo's language.
  void ShowComboLanguage();

  // The cell editor wrote a text into a row.
  bool EditText(size_t List, size_t Row, const std::string& Text);
  // Writes every list read from a file back into the edited language's files (only element texts
  // whose key matches); raises on the first file that cannot be read or written. Clears the
  // modified mark.
  void SaveEditedTexts();
  void SaveLanguageTextList(size_t List);

  // A new language (made by the add-language dialog) as a checked last row, edited at once.
  void AddLanguage(const std::string& Code, const std::function<void()>& ApplyAll);
  // False for the base language "en", which stays. Otherwise Confirm asks; on Yes the row and its
  // combo item go (switching the editor to the first language when it showed that row) and the
  // working copy of the language is deleted.
  enum class TDeleteResult { NoSelection, BaseLanguage, Declined, Deleted };
  TDeleteResult DeleteLanguage(int Row, const std::function<bool(const std::string& code)>& Confirm);
  // Up and Down (Target the row above or below): false when there is nothing to move. When the combo
  // showed one of the two rows, the editor switches to the first language (asking as above).
  bool MoveLanguage(int Row, int Target, const std::function<TAnswer(const std::string& edited)>& Ask,
                    const std::function<void()>& ApplyAll);

 private:
  void LoadTexts(const std::string& code);
  static std::string InstalledFolder(const std::string& code);
  std::string edited_;
  bool modified_ = false;
};

// Swaps code and check mark of two rows.
void ExchangeListItems(TBookLanguageRow& A, TBookLanguageRow& B);
// A Boolean text of langcfg.xml or info.ini: "true"/"false" in any case, or a number where 0 is false.
bool ReadBooleanText(const std::string& Text, bool Default);
