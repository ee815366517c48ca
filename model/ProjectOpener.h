#pragma once
// Reads a project container (see ProjectSaver.h for its layout): a .vq project file, or the player
// program with a book appended. Open loads the settings and book documents from the end of the
// file; Split extracts every stored file into the working book (the book-files folder of the
// working folder, whose folders the caller creates) and points the models at the extracted files.
//
// A container is outside input. Every reference is checked against the file before anything is
// read or allocated, and every name taken from it (the models' file names, the skins' "info.ini",
// the languages archive) must stay inside the folder it is joined to: a name that does not is
// blanked with a log line and its file left out (ContainerPathGuard.h). A damaged container ends the
// load with a clear error; nothing is ever written outside the working book.
//
// Progress, the window title and completion are sent (and waited for) to Window:
// WM_LOAD_TITLE in Open, WM_LOAD_PROGRESS 5 and 10 before the pages and ((p + 1) * 90) div n + 10
// after each page, WM_LOAD_DONE at the end unless cancelled before the pages.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/messages.h"

class TContainerInput;

// What a project's languages archive may unpack to: the reader languages are a dozen small text files
// per language, so these bounds are far above any real book and far below what would hurt.
inline constexpr uint64_t kMaxLanguageBytes = 32ull << 20;
inline constexpr uint64_t kMaxLanguageEntries = 10000;

class TProjectOpener {
 public:
  explicit TProjectOpener(platform::MessageTarget Window = {});
  ~TProjectOpener();
  TProjectOpener(const TProjectOpener&) = delete;
  TProjectOpener& operator=(const TProjectOpener&) = delete;

  // Opens the container read-only and loads both documents. Raises platform::IOError for a file
  // that is no container or is damaged, the XML error for a malformed document.
  void Open(const std::string& FileName);
  // From any thread: asks a running Split to stop at its next check point.
  void SetCancel(bool Value);
  // Extracts everything; an error is logged and raised again.
  void Split();
  // The player's Split: also the viewer files only a published player carries.
  void SplitAll();

  // The player reads the settings with its own defaults for what a document leaves out; set before
  // Open.
  bool UsePlayerDefaults = false;

  std::unique_ptr<TQBProject> Project;
  std::unique_ptr<TMBook> Book;
  std::string FileName;
  // Start of the settings XML after Open (block references must end before the book XML).
  uint64_t Cursor = 0;
  platform::MessageTarget Window;
  std::atomic<bool> Cancelled{false};
  bool PlayerExtras = false;

 private:
  struct TBlock {
    uint64_t start = 0;
    uint64_t length = 0;
  };

  void SplitProj();
  void SplitMagProj();
  void SplitProjBg();
  void SplitProjNavBtn();
  void SplitProjNavBarBg();
  void SplitPreloader();
  void SplitLogo();
  void SplitSearchFile();
  void SplitToc();
  void SplitBgSound();
  void SplitDownloadFiles();
  void SplitLanguageXMLs();
  void SplitPages();
  void SplitPageElement(TBasicVisualPageFileElement& element);
  void MakePageImages(TMPage& page, int p);
  void SplitPlayerExtras();

  // The file bytes of a plain block, checked against the container.
  TBlock PlainBlock(uint64_t pos, uint64_t size, const char* what) const;
  void Extract(const TBlock& block, const std::string& target) const;
  void ExtractPlain(uint64_t pos, uint64_t size, const std::string& target, const char* what) const;
  // For a target named by the container: a target that cannot be created (a stored name such as
  // "viewer\\x.js" whose folder the working book does not have) is left out with a log line and the load
  // goes on; false then. A damaged reference still raises.
  bool ExtractNamed(const TBlock& block, const std::string& target, const char* what) const;
  bool ExtractNamedPlain(uint64_t pos, uint64_t size, const std::string& target, const char* what) const;
  // Walks a group from its end; calls member(index, block) for each member, last first. Returns the
  // "info.ini" block.
  template <class Member>
  TBlock WalkGroup(uint64_t pos, uint64_t size, const char* what, const std::string& iniTarget, Member member);
  void SendProgress(int done);
  [[noreturn]] void Damaged(const std::string& detail) const;

  std::unique_ptr<TContainerInput> Stream;
  uint64_t BlocksEnd = 0;  // start of the book XML: no block reaches past it
};
