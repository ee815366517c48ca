#pragma once
// What the fax decoder raises, and the fixed texts it raises with.
#include <stdexcept>

// Bad or unexpected fax data (or a bad decoder setting).
class ECCITTError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace ccitt_text {
inline constexpr const char* kBadFillOrder = "tag must be either 1 or 2.";
inline constexpr const char* kEolInWhiteRun = "EOL code word encountered in White run.";
inline constexpr const char* kEolInBlackRun = "EOL code word encountered in Black run.";
inline constexpr const char* kInvalidCode = "Invalid code encountered.";
inline constexpr const char* kInvalid2DGroup3 = "Invalid code encountered while decoding 2D group 3 compressed data.";
inline constexpr const char* kInvalid2DGroup4 = "Invalid code encountered while decoding 2D group 4 compressed data.";
inline constexpr const char* kFirstRowNot1D = "First scanline must be 1D encoded.";
inline constexpr const char* kEolNotFound = "EOL not found";
inline constexpr const char* kFillBitsNotZero = "All fill bits preceding EOL code must be 0.";
inline constexpr const char* kZeroBitsBeforeEol = "0 bits expected before EOL";
inline constexpr const char* kRowWithoutEol = "Scanline must begin with EOL code word.";
}  // namespace ccitt_text
