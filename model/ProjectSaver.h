#pragma once
// The project container: the one file in which a whole book travels, as a .vq project file or as
// the tail of an EXE-published book (the player program with the book appended).
//
// Layout, read from the end: [prefix][blocks][book XML][LB u32][settings XML][LS u32]. All
// integers are little-endian. A plain block is the file's L bytes followed by L as u32; its
// reference is pos_ = offset just after the length word (counted from the start of the whole file)
// and size_ = L + 4. A group (the two skins) is a run of indexed blocks (bytes, index i32, L u32)
// followed by the skin's "info.ini" as a plain block; its pos_ is the end of the "info.ini" block and
// its size_ covers the whole group. pos_ 0 means nothing stored.
//
// TProjectSaver appends every file a book uses to an existing target, records each block in its own
// copies of the book and settings models, renames the page files to the names the reader restores
// them under, and ends with the two XML documents. TProjectOpener (ProjectOpener.h) reads it back.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/messages.h"

class TContainerOutput;

// The keys of section "info" of a toolbar-button skin's "info.ini"; a key's position is the index
// its image is stored under.
const std::array<const char*, 19>& NavBtnInfoKeys();

// A page number as the container's file names write it: decimal, left-padded with "0" to at least
// four digits (12 -> "0012", 12345 -> "12345").
std::string ContainerPageNumber(int value);

class TProjectSaver {
 public:
  struct TBlockRef {
    uint32_t pos = 0;
    uint32_t size = 0;
  };

  // Progress messages go to Window (a null target sends nothing).
  explicit TProjectSaver(platform::MessageTarget Window = {});
  ~TProjectSaver();
  TProjectSaver(const TProjectSaver&) = delete;
  TProjectSaver& operator=(const TProjectSaver&) = delete;

  void SetTarget(const std::string& FileName);
  // Loads fresh models from the two files (settings XML, book XML); load errors propagate.
  void LoadSources(const std::string& ProjectXmlFile, const std::string& BookXmlFile);
  // Appends everything to the target. True when done; failures raise, and the target is then cut
  // back to what it held before, so no half-written container is left.
  bool Merge();
  // The same for EXE output: also the viewer files only a published player needs, and the
  // downloads only when the book offers its download button.
  bool MergeForPublish();

  // The two block writers, for use while Merge runs. AppendFile writes nothing for an empty file
  // (pos 0); AppendIndexedFile writes every file, empty ones too.
  TBlockRef AppendFile(const std::string& Source);
  TBlockRef AppendIndexedFile(const std::string& Source, int32_t Index);

  std::unique_ptr<TQBProject> Project;
  std::unique_ptr<TMBook> Book;
  std::string TargetFile;
  std::string ProjectXmlFile;
  std::string BookXmlFile;
  bool PublishMode = false;
  // EXE output: the publishing run's own book files folder. The preloader with its stage size,
  // mag.swf with the published book and the language files are taken from there, and scratch files
  // (the language archive, a shrunk logo) are written there, so the working book is only read.
  // Empty: the working book.
  std::string PublishFilesFolder;
  platform::MessageTarget Window;

 private:
  // One plain block for a step; logs the step's texts for a missing or an empty source.
  TBlockRef StoreFile(const std::string& Source, const char* MissingText, const char* EmptyText);
  void StoreBackground();
  void StoreNavBtnGroup();
  void StoreNavBarGroup();
  void StoreLogo();
  void StoreLanguages(const std::string& F);
  void StorePages(const std::string& F);
  void StorePublishFiles();
  void Progress(int step);
  // Raises when a block of `bytes` more would carry the container past what its 32-bit fields hold.
  void CheckRoom(uint64_t bytes, uint64_t limit = UINT32_MAX) const;

  TContainerOutput* Stream = nullptr;  // only while Merge runs
  // Where the blocks being written may end: the background's and the navigation bar's references
  // are signed fields, all others unsigned.
  uint64_t RoomLimit = UINT32_MAX;
};
