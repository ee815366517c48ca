#pragma once
// The working book (the folder files\ of the working folder) rebuilt from the book and look models:
// the preview loads it, publishing copies it and saving packs it. Three operations write it, always on
// the main thread: PrepareBookLanguages (reader languages), ApplyLayout (toolbar skin, video skin,
// background, preloader, table of contents, language folders, book settings from the look model) and
// MergeWorkingBook (the book XML at the tail of mag.swf and the search text).
//
// The operations take the models and the window's state as arguments; the folders come from the path
// getters (the program folder and its Temp\).
#include <functional>
#include <string>
#include <vector>

#include "production/TocFile.h"

class TMBook;
class TQBProject;

// One row of the look editor's language list: the language code and its check mark.
struct TBookLanguageRow {
  std::string code;
  bool checked = false;
};

// What the outline tree hands to the rebuild.
class TOutlineSource {
 public:
  virtual ~TOutlineSource() = default;
  // The whole outline, in tree order. False when it could not be read completely; the entries are
  // then not used and the last good toc.xml stays.
  virtual bool ReadOutline(std::vector<TTocEntry>& Entries) const = 0;
};

// The authoring window's state the rebuild reads.
struct TRebuildState {
  std::vector<TBookLanguageRow> Languages;  // the language list, in row order
  bool UseSystemLanguage = false;           // "Use the language of operating system as default language"
  bool BookmarkTagMode = true;              // "Tag Mode" chosen for the bookmarks
  const TOutlineSource* Outline = nullptr;  // none: toc.xml is left as the importers wrote it
  // Writes the edited texts of the current language into their files; raises when one cannot be
  // written, which stops PrepareBookLanguages before it changes anything.
  std::function<void()> SaveEditedLanguageTexts;
};

void PrepareBookLanguages(TMBook& Book, const TRebuildState& State);
// Raises when the layout template cannot be read or filled; the later steps are then not run.
void ApplyLayout(TMBook& Book, TQBProject& Project, const TRebuildState& State);
void MergeWorkingBook(const TMBook& Book);

// Writes langcfg.xml of the working book's languages folder from the rows; returns the codes of the
// checked rows joined by "," in row order. Rows whose code is no plain folder name are left out.
std::string WriteLangConfig(const std::vector<TBookLanguageRow>& Rows);
// Rewrites toc.xml of the working book from the outline; keeps the file when the outline fails.
void WriteTocXml(const TOutlineSource* Outline);
// "tag" or "box" bookmarks, with the matching plug-ins.
void ApplyBookmarkType(TMBook& Book, bool TagMode);
// The installed video player skin into the working book.
void CopyVideoSkin();
// The PDF of a first import as the book's download file.
void CopyDownloadPDF(TMBook& Book, const std::string& PdfFile);
// The working toolbar back to the installed layout "layout1".
void ResetLayoutFile(TQBProject& Project);

// The installed layout template the project names (a full path text). A name that is missing or
// leads outside the installed layouts falls back to "layout1" (logged), and the project is set to it.
std::string ResolveLayoutTemplate(TQBProject& Project);

// Who asks for a rebuild; each runs its own steps in its own order:
// - DesignTab (the design tab shown while the preview is stale; the page files are renumbered before
//   and the preview reloaded after by the window): PrepareBookLanguages, ApplyLayout, MergeWorkingBook;
// - PublishStart: PrepareBookLanguages, ApplyLayout, MergeWorkingBook;
// - ProjectSave: ApplyLayout, PrepareBookLanguages (no MergeWorkingBook);
// - ApplyChange (advanced settings "Apply", a theme chosen): ApplyLayout, MergeWorkingBook;
// - ApplyLanguages (language sheet "Apply", a language added, texts saved on switching languages):
//   PrepareBookLanguages, MergeWorkingBook.
// None of them clears the window's PreviewStale except the design tab's, which the window does.
enum class TRebuildCaller { DesignTab, PublishStart, ProjectSave, ApplyChange, ApplyLanguages };
void RebuildWorkingBook(TRebuildCaller Caller, TMBook& Book, TQBProject& Project, const TRebuildState& State);

// The "dispose" request for the preview movie before it is unloaded; empty when the movie is no
// existing file (then nothing is sent).
std::string PreviewDisposeRequest(const std::string& Movie);

// The published texts of the book: the book XML at the tail of mag.swf and search.txt. Every form in
// which the working book carries the book's texts is written here, and only here.
void WritePublishedTexts(const TMBook& Book, const std::string& BookXml);
