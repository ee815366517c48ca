#pragma once
// What the fuzz harnesses share: a reader that takes the harness's settings from the front of an
// input (never failing: past the end it gives zeros), and a folder of this process for the files a
// harness must write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Big-endian, as the formats are.
  uint32_t U16() { return static_cast<uint32_t>(Byte()) << 8 | Byte(); }
  uint32_t U32() { return U16() << 16 | U16(); }
  // The next `count` bytes, fewer at the end.
  std::string_view Take(size_t count) {
    count = std::min(count, size_ - pos_);
    std::string_view taken(reinterpret_cast<const char*>(data_) + pos_, count);
    pos_ += count;
    return taken;
  }
  std::string_view Rest() { return Take(size_ - pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Runs the call; an exception of the kind given (the clear error the call documents) ends it quietly,
// any other passes on and ends the run.
template <typename Error, typename Call>
void Expecting(Call&& call) {
  try {
    call();
  } catch (const Error&) {
  }
}

inline std::string_view Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// A PDF file of the object bodies (objects 1, 2, ... in order; object 1 the catalog), with a correct
// cross-reference table.
std::string PdfFile(const std::vector<std::string>& objects);
// A stream object's body with the data and further dictionary entries.
std::string Stream(std::string_view data, std::string_view entries = {});

// An empty folder of this process, made on first use.
const std::filesystem::path& ScratchFolder();

// Points fontconfig at the fonts the tests use, so that fonts a page names resolve the same way on
// every machine; called before the first font is looked up.
void UseTestFonts();

}  // namespace fuzz
