/*
 * Expands LZW data by rebuilding the encoder's string table while reading codes of growing width.
 * Decode resets the table, reads codes through ReadCode and adds a string after most codes, and
 * SetWidth moves the reader to longer codes as the table fills. The input view is held only while
 * Decode runs. BitOrder, EarlyChange and InitialCodeWidth must be set before the call.
 */
#include "pdf/core/objects/TPDFLZWDecompressor.h"

void TPDFLZWDecompressor::SetWidth(uint32_t width) {
  codeWidth_ = width;
  codeMask_ = static_cast<int32_t>((1u << width) - 1);
  // changeCode_ is the table index whose filling widens the codes. At 9 bits that is 510 with
  // EarlyChange and 511 without.
  changeCode_ = static_cast<int32_t>((1u << width) - (EarlyChange ? 2 : 1));
}

void TPDFLZWDecompressor::InitTable() {
  if (InitialCodeWidth < 9 || InitialCodeWidth > 12) InitialCodeWidth = 9;
  // 4096 slots cover every 12-bit code, so a masked code always indexes inside the table.
  table_.assign(4096, std::string());
  bitPosition_ = 0;
  SetWidth(InitialCodeWidth);
  clearCode_ = static_cast<int32_t>(1u << (InitialCodeWidth - 1));
  endCode_ = clearCode_ + 1;
  for (int i = 0; i < 256; ++i) table_[static_cast<size_t>(i)] = std::string(1, static_cast<char>(i));
  nextCode_ = static_cast<uint32_t>(clearCode_ + 2);
}

int32_t TPDFLZWDecompressor::ReadCode() {
  // A code whose bits run past the real data is not a code: the data ends there.
  if (bitPosition_ + codeWidth_ > static_cast<uint64_t>(input_.size()) * 8) return endCode_;
  const size_t byte = static_cast<size_t>(bitPosition_ / 8);
  const uint32_t bit = static_cast<uint32_t>(bitPosition_ % 8);
  // The three-byte window may reach past the input's end; bytes there read as 0.
  auto at = [&](size_t k) -> uint32_t { return byte + k < input_.size() ? static_cast<uint8_t>(input_[byte + k]) : 0; };
  uint32_t value;
  // Starting at bit 3 with width 9, the shift is 24 - 3 - 9 = 12. The widest case, bit 7 plus 12
  // bits, needs 19 of the 24 bits.
  if (BitOrder == 1)
    value = ((at(0) << 16) | (at(1) << 8) | at(2)) >> (24 - bit - codeWidth_);
  else
    value = (at(0) | (at(1) << 8) | (at(2) << 16)) >> bit;
  bitPosition_ += codeWidth_;
  return static_cast<int32_t>(value & static_cast<uint32_t>(codeMask_));
}

std::string TPDFLZWDecompressor::Decode(std::string_view data, const TPDFLZWParms& parms, size_t limit) {
  input_ = data;
  InitTable();
  std::string out;
  auto emit = [&](const std::string& entry) {
    // Subtracting cannot wrap, since out never grows past limit. The exception is caught below and
    // becomes an empty result.
    if (entry.size() > limit - out.size()) throw EVellixFilterError("decoded data exceeds the limit");
    out += entry;
  };
  try {
    int32_t code = ReadCode();
    if (code == clearCode_) code = ReadCode();
    if (code == endCode_) {
      input_ = {};
      return {};
    }
    emit(table_[static_cast<size_t>(code)]);
    int32_t previous = code;
    for (;;) {
      code = ReadCode();
      if (code == endCode_) break;
      if (code == clearCode_) {
        SetWidth(InitialCodeWidth);
        // Old strings are not erased; they are overwritten as nextCode_ climbs again.
        nextCode_ = static_cast<uint32_t>(clearCode_ + 2);
        code = ReadCode();
        if (code == endCode_) break;
        emit(table_[static_cast<size_t>(code)]);
        previous = code;
        continue;
      }
      std::string entry;
      if (static_cast<uint32_t>(code) < nextCode_) {
        const std::string& known = table_[static_cast<size_t>(code)];
        emit(known);
        // An empty string has no first byte to extend the previous one with, so no entry is added.
        if (known.empty()) {
          previous = code;
          continue;
        }
        entry = table_[static_cast<size_t>(previous)] + known[0];
      } else {
        // The code is not in the table yet, so its string is the previous one plus that string's
        // own first byte: after "ab" comes "aba".
        const std::string& before = table_[static_cast<size_t>(previous)];
        entry = before + (before.empty() ? '\0' : before[0]);
        emit(entry);
      }
      const int32_t added = static_cast<int32_t>(nextCode_);
      table_[nextCode_] = std::move(entry);
      if (added == changeCode_ && codeWidth_ < 12) SetWidth(codeWidth_ + 1);
      // Stops at 4095, so a full table rewrites its last slot instead of writing past the end.
      if (nextCode_ < 4095) ++nextCode_;
      previous = code;
    }
  } catch (...) {
    input_ = {};
    return {};
  }
  input_ = {};
  if (parms.Predictor >= 2) return UndoPredictor(out, parms);
  return out;
}
