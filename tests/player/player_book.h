#pragma once
// Books appended to a player, made the way publishing makes an EXE: a working book in a stand-in
// authoring folder, packed by TProjectSaver::MergeForPublish onto the end of a copy of the player.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace playertest {

struct TBookOptions {
  std::string title = "Th\xC3\xA9 player's book";
  // Extra pages, each with a page file of this many bytes (a long load).
  int bigPages = 0;
  size_t bigPageBytes = 0;
};

// Appends a book to `target` (which must exist: the player program or any prefix). `work` is a
// folder the fixture may fill. Returns every file the player must extract, by its path relative to
// the working folder ("files/res/pages/page_0000.png"), with its bytes. Leaves the path getters in
// their normal mode.
std::map<std::string, std::string> AppendBook(const std::filesystem::path& target, const std::filesystem::path& work,
                                              const TBookOptions& options = {});

// Every regular file under `root`, by its relative path with "/" separators, with its bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

}  // namespace playertest
