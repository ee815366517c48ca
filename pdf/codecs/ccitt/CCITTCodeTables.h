#pragma once
// The code tables of ITU-T T.4 (used by T.6 and by JBIG2's MMR coding too): white and black run
// lengths, the extended make-up codes both colours share, and the two-dimensional mode codes.
// Look-ups take the next bits of the input, most significant first, and say how many of them the
// code used.
#include <cstdint>

namespace ccitt {

// Longest codes: white runs 12 bits, black runs 13 bits, mode codes 7 bits (the extension code's
// three following bits are read separately).
inline constexpr int kWhiteLookupBits = 12;
inline constexpr int kBlackLookupBits = 13;
inline constexpr int kModeLookupBits = 7;

// A run-length code: `run` is 0..63 for a terminating code, a multiple of 64 for a make-up code, -1
// when the bits start no code.
struct RunCode {
  int16_t run = -1;
  uint8_t bits = 0;
  bool Terminating() const { return run >= 0 && run < 64; }
};

enum class Mode : uint8_t { Invalid, Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, Extension };

struct ModeCode {
  Mode mode = Mode::Invalid;
  uint8_t bits = 0;
};

// `next` holds the next kWhiteLookupBits / kBlackLookupBits / kModeLookupBits bits.
const RunCode& LookupWhite(uint32_t next);
const RunCode& LookupBlack(uint32_t next);
const ModeCode& LookupMode(uint32_t next);

// Offset of a vertical mode (a1 - b1), 0 for the other modes.
int VerticalOffset(Mode mode);

// The end-of-line code 000000000001.
inline constexpr uint32_t kEolCode = 1;
inline constexpr int kEolBits = 12;

}  // namespace ccitt
