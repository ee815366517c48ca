#pragma once
// Decodes the rows of fax data one at a time: rows of runs (modified Huffman) and rows coded against
// the row above (modified READ, and Group 4's modified modified READ with its uncompressed mode). A row
// is written into ceil(width / 8) bytes that the caller has cleared; a 1 bit is a black pixel.
// Bad data raises ECCITTError with the fixed texts of CCITTErrors.h.
#include <cstdint>
#include <vector>

#include "pdf/codecs/ccitt/CCITTBitReader.h"

namespace ccitt {

// Which scheme a two-dimensionally coded row belongs to: the texts of its errors differ, and only
// Group 4 knows the uncompressed mode.
enum class Scheme { Group3, Group4 };

enum class RowEnd {
  Complete,    // the row reached its last pixel
  EndOfLine,   // an end-of-line code came before the row was complete; it is left unread
  EndOfBlock,  // Group 4: an end-of-line code where a row was due (end of the data block)
};

class RowDecoder {
 public:
  RowDecoder(BitReader& reader, int width);

  // The row above the first one is an imaginary white row.
  void StartImage();

  RowEnd DecodeOneD(uint8_t* row);
  RowEnd DecodeTwoD(uint8_t* row, Scheme scheme);

  // After a complete row: its changing elements become the reference for the next row.
  void FinishRow();
  // After a row that broke off: the reference for the next row is taken from what the row holds.
  void FinishRowFromPixels(const uint8_t* row);

 private:
  // A run of one colour: make-up codes and their terminating code. With stopAtEol, an end-of-line code
  // where a code is due sets *eol and ends the run without reading it; otherwise it raises.
  int ReadRun(bool black, bool stopAtEol, bool* eol);
  void ReadUncompressed(uint8_t* row, int& a0, bool& black, const char* invalidText);
  void Record(int position);
  void SetReference(const std::vector<int>& elements, int count);

  BitReader& reader_;
  int width_;
  // Changing elements (positions where the colour changes), each followed by sentinels at the width.
  // A row has at most width + 1 of them; anything more is damaged data.
  std::vector<int> reference_;
  std::vector<int> current_;
  int currentCount_ = 0;
};

// Sets the pixels from..to-1 of a row black.
void PaintBlack(uint8_t* row, int from, int to);

}  // namespace ccitt
