#include "ui/logic/WorkingBook.h"

#include <filesystem>
#include <sstream>

#include "model/BookDataScript.h"
#include "model/BookLinksFile.h"
#include "model/FlashParamMerger.h"
#include "model/LibraryFiles.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "production/PublishedDataFiles.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ElementFilesInBook.h"
#include "ui/logic/ResourceNames.h"
#include "ui/logic/ToolbarSkin.h"

using platform::ToNativePath;

namespace {

bool Exists(const std::string& file) { return !file.empty() && platform::FileExists(ToNativePath(file)); }

// A failed copy leaves the old target in place.
void CopyReplacing(const std::string& source, const std::string& target) {
  platform::ForceDirectories(ToNativePath(target).parent_path());
  platform::CopyFileTo(ToNativePath(source), ToNativePath(target), true);
}

std::string DefaultLayoutTemplate(bool Absolute) { return GetResLayoutItemPath(Absolute, "layout1") + "toolbar.swf"; }

void ResetFolder(const std::string& folder) {
  DeleteFolder(folder);
  platform::ForceDirectories(ToNativePath(folder));
}

void CopyBackground(TQBProject& Project) {
  std::string& source = Project.background().filename;
  // A moving background chosen when the library held movies is now the picture of the same name.
  if (const std::string picture = InstalledLibraryPicture(source); !picture.empty()) source = picture;
  if (!Exists(source)) return;
  const std::string target = GetWorkBackgroundPath(true) + "background" + platform::ExtractFileExt(source);
  if (SameNativeFile(source, target)) return;
  // A damaged picture costs the background, not the rest of the rebuild.
  try {
    platform::ForceDirectories(ToNativePath(target).parent_path());
    if (IsImageFile(source, false))
      FitImageFile(source, target, 2048, 2048);
    else
      CopyReplacing(source, target);
  } catch (const std::exception& error) {
    WriteLog("[ApplyLayout.Background]: Error: " + std::string(error.what()));
  }
}

void CopyPreloader(const TQBProject& Project) {
  // The reader shows the preloader's animation while the book loads; a book without one shows a line
  // of text, so no earlier choice may stay behind.
  const std::string animation = GetWorkToolbarPath(true) + kPreloaderPicture;
  platform::DeleteFileAt(ToNativePath(animation));
  const std::string& name = Project.preloader().filename;
  if (!IsInsideResourceFolder(name)) {
    if (!name.empty()) WriteLog("[ApplyLayout]: preloader \"" + name + "\" is not an installed preloader; left out");
    return;
  }
  const std::string picture = InstalledPreloaderPicture(name);
  if (!picture.empty()) CopyReplacing(picture, animation);
  // A library that still holds the preloader as a movie: the book starts with it, as it always did.
  const std::string source = GetResPreloaderPath(true) + name;
  if (platform::SameText(platform::ExtractFileExt(name), ".swf") && Exists(source))
    CopyReplacing(source, GetWorkBookSWF(true));
}

}  // namespace

std::string ResolveLayoutTemplate(TQBProject& Project) {
  const std::string stored = platform::ToBackslashes(Project.layoutfile);
  const std::string folder = GetResLayoutPath(false);
  if (IsInsideResourceFolder(stored) && platform::StartsWithText(stored, folder) && stored.size() > folder.size()) {
    const std::string file = GetResLayoutPath(true) + stored.substr(folder.size());
    if (Exists(file)) return file;
  }
  if (!Project.layoutfile.empty())
    WriteLog("[ApplyLayout]: layout \"" + platform::ToSlashes(Project.layoutfile) + "\" not found; using layout1");
  Project.layoutfile = DefaultLayoutTemplate(false);
  return DefaultLayoutTemplate(true);
}

void CopyVideoSkin() {
  const std::string source = GetResOtherPath(true) + "videoskin.swf";
  if (Exists(source)) CopyReplacing(source, GetWorkPlayerSkinPath(true) + "videoskin.swf");
}

void CopyDownloadPDF(TMBook& Book, const std::string& PdfFile) {
  if (Exists(PdfFile)) CopyReplacing(PdfFile, GetWorkDownloadsPath(true) + "book.pdf");
  Book.download = GetWorkDownloadsPath(false) + "book.pdf";
}

void ResetLayoutFile(TQBProject& Project) {
  const std::string source = DefaultLayoutTemplate(true);
  if (Exists(source)) CopyReplacing(source, GetWorkToolbarPath(true) + "toolbar.swf");
  Project.layoutfile = DefaultLayoutTemplate(false);
}

std::string WriteLangConfig(const std::vector<TBookLanguageRow>& Rows) {
  const std::string file = GetWorkLanguagesPath(true) + "langcfg.xml";
  platform::DeleteFileAt(ToNativePath(file));
  platform::XmlDocument doc;
  platform::XmlNode root = doc.CreateRoot("Items");
  std::string codes;
  for (const TBookLanguageRow& row : Rows) {
    if (!IsPlainResourceName(row.code)) {
      WriteLog("[WriteLangConfig]: language code \"" + row.code + "\" left out");
      continue;
    }
    platform::XmlNode item = root.AppendChild("Item");
    item.SetAttribute("name", row.code);
    item.SetText(row.checked ? "True" : "False");
    if (row.checked) codes += (codes.empty() ? "" : ",") + row.code;
  }
  platform::ForceDirectories(ToNativePath(file).parent_path());
  doc.SaveToFile(ToNativePath(file), platform::kXmlFile);
  return codes;
}

void PrepareBookLanguages(TMBook& Book, const TRebuildState& State) {
  Book.ignoresyslang = !State.UseSystemLanguage;
  if (State.SaveEditedLanguageTexts) State.SaveEditedLanguageTexts();
  // The folders are emptied first, so the language list lands in the fresh folder; the installed
  // language folders are never written.
  ResetFolder(GetWorkLanguagesPath(true));
  ResetFolder(GetWorkFlagsPath(true));
  const std::string codes = WriteLangConfig(State.Languages);
  Book.lang = codes;
  for (const std::string& code : platform::Split(codes, ',')) {
    if (code.empty()) continue;
    const std::string installed = GetResLanguagesPath(true) + code;
    if (platform::DirectoryExists(ToNativePath(installed))) CopyFolder(installed, GetWorkLanguagesPath(true) + code);
    std::string flag = GetResFlagsPath(true) + code + ".png";
    if (!Exists(flag)) flag = GetResFlagsPath(true) + "none.png";
    if (Exists(flag)) CopyReplacing(flag, GetWorkFlagsPath(true) + code + ".png");
  }
}

void WriteTocXml(const TOutlineSource* Outline) {
  if (!Outline) return;
  std::vector<TTocEntry> entries;
  if (!Outline->ReadOutline(entries)) {
    WriteLog("[WriteTocXml]: the outline could not be read completely; toc.xml kept");
    return;
  }
  // Written beside the file and then renamed over it, so a failed write never leaves half a file.
  const std::filesystem::path target = WorkTocFile();
  const std::filesystem::path temporary = target.string() + ".new";
  try {
    WriteTocFile(temporary, entries);
    std::filesystem::rename(temporary, target);
  } catch (const std::exception& error) {
    platform::DeleteFileAt(temporary);
    WriteLog("[WriteTocXml]: Error: " + std::string(error.what()));
  }
}

void ApplyBookmarkType(TMBook& Book, bool TagMode) {
  if (TagMode) {
    Book.bookmarktype = "tag";
    Book.plugins = platform::ReplaceAll(Book.plugins, "bookmarkbox, ", "bookmarks, anchors, ");
  } else {
    Book.bookmarktype = "box";
    Book.plugins = platform::ReplaceAll(Book.plugins, "bookmarks, anchors, ", "bookmarkbox, ");
  }
}

void ApplyLayout(TMBook& Book, TQBProject& Project, const TRebuildState& State) {
  const std::string layout = ResolveLayoutTemplate(Project);
  const std::string toolbar = GetWorkToolbarPath(true) + "toolbar.swf";
  if (Exists(layout)) CopyReplacing(layout, toolbar);
  CopyVideoSkin();
  CopyBackground(Project);
  BuildToolbarSkin(toolbar, Project);
  CopyPreloader(Project);
  WriteTocXml(State.Outline);
  ApplyBookmarkType(Book, State.BookmarkTagMode);
  const std::string languages = GetResLanguagesPath(true);
  if (platform::DirectoryExists(ToNativePath(languages))) CopyFolder(languages, GetWorkLanguagesPath(true));
  ApplyProjectToBook(Book, Project);
}

void WritePublishedTexts(const TMBook& Book, const std::string& BookXml) {
  // MergeMagazineXML logs its own failures; the search text is written either way.
  const std::string F = GetBookFilesFolder(GetWorkFolder(true));
  MergeMagazineXML(BookXml, F);
  BuildSearchText(Book);
  // The published book XML carries no links; the reader takes them from their own file.
  WriteBookLinksFile(F, Book);
  // The reader opened from disk reads the same texts from one script; it logs its own failure.
  WriteBookDataScript(F);
}

void MergeWorkingBook(const TMBook& Book) {
  // Files the page editor names outside the working book are shown from copies inside it.
  const std::unique_ptr<TMBook> inside = BookWithElementFilesInside(Book, GetBookFilesFolder(GetWorkFolder(true)));
  std::ostringstream xml;
  (inside ? *inside : Book).SavePublishXML(xml);
  WritePublishedTexts(Book, xml.str());
}

void RebuildWorkingBook(TRebuildCaller Caller, TMBook& Book, TQBProject& Project, const TRebuildState& State) {
  switch (Caller) {
    case TRebuildCaller::DesignTab:
    case TRebuildCaller::PublishStart:
      PrepareBookLanguages(Book, State);
      ApplyLayout(Book, Project, State);
      MergeWorkingBook(Book);
      break;
    case TRebuildCaller::ProjectSave:
      ApplyLayout(Book, Project, State);
      PrepareBookLanguages(Book, State);
      break;
    case TRebuildCaller::ApplyChange:
      ApplyLayout(Book, Project, State);
      MergeWorkingBook(Book);
      break;
    case TRebuildCaller::ApplyLanguages:
      PrepareBookLanguages(Book, State);
      MergeWorkingBook(Book);
      break;
  }
}

std::string PreviewDisposeRequest(const std::string& Movie) {
  if (!Exists(Movie)) return "";
  return TFlashParamMerger("dispose").GetXML();
}
