#pragma once
// The shortcut dialog without Qt: its seven rows, the hot keys the reader's book starts with, and how
// the dialog reads and writes the button model. A key is a Windows virtual-key code, which the
// book's viewer expects; it sits in the low 16 bits of the property.
#include <array>
#include <cstdint>
#include <string>

class TQBButtons;

struct TKeySettingRow {
  const char* edit;      // the hot-key edit's name
  const char* label;     // its caption
  const char* property;  // the button model's property
  uint16_t defaultKey;   // the virtual-key code it starts with
  bool extended;         // the extended-key flag of the edit (every key but F11 sits on the extended block)
  int32_t TQBButtons::*member;
};

inline constexpr size_t kKeySettingCount = 7;
const std::array<TKeySettingRow, kKeySettingCount>& KeySettingRows();

using TKeyCodes = std::array<uint16_t, kKeySettingCount>;
TKeyCodes LoadKeyCodes(const TQBButtons& Buttons);
TKeyCodes DefaultKeyCodes();
void StoreKeyCodes(const TKeyCodes& Codes, TQBButtons& Buttons);

// The note under an edit: the default key's name and its code, e.g. "Default: Left (37)".
std::string KeyNote(const TKeySettingRow& Row);
// A readable name of a virtual-key code ("Left", "F11", "A"); the decimal code for others.
std::string VirtualKeyName(uint16_t Code);
