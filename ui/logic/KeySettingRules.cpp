/*
 * Moves key codes between a project's button settings and a plain array, and turns codes into
 * readable names. The table in KeySettingRows drives loading, defaults and storing alike, so a
 * row's position is also the index of its code in TKeyCodes. Reordering the rows changes what each
 * index means.
 */
#include "ui/logic/KeySettingRules.h"

#include "model/QBProjects.h"

// The loops below run to kKeySettingCount, so it has to grow and shrink with the rows.
const std::array<TKeySettingRow, kKeySettingCount>& KeySettingRows() {
  static const std::array<TKeySettingRow, kKeySettingCount> rows{{
      {"EdtPrevious", "Previous Page", "keyprevpage", 37, true, &TQBButtons::keyprevpage},
      {"EdtNext", "Next Page", "keynextpage", 39, true, &TQBButtons::keynextpage},
      {"EdtFirstPage", "First Page", "keyfirstpage", 36, true, &TQBButtons::keyfirstpage},
      {"EdtLastPage", "Last Page", "keylastpage", 35, true, &TQBButtons::keylastpage},
      {"EdtFullscreen", "Fullscreen", "keyfullscreen", 122, false, &TQBButtons::keyfullscreen},
      {"EdtZoomIn", "Zoom In", "keyzoomin", 38, true, &TQBButtons::keyzoomin},
      {"EdtZoomout", "Zoom Out", "keyzoomout", 40, true, &TQBButtons::keyzoomout},
  }};
  return rows;
}

TKeyCodes LoadKeyCodes(const TQBButtons& Buttons) {
  TKeyCodes codes{};
  // Only the low 16 bits of a stored value are kept: 65573 (0x10025) loads as 37, and -1 as 65535.
  for (size_t i = 0; i < kKeySettingCount; ++i)
    codes[i] = uint16_t(uint32_t(Buttons.*(KeySettingRows()[i].member)) & 0xFFFFu);
  return codes;
}

TKeyCodes DefaultKeyCodes() {
  TKeyCodes codes{};
  for (size_t i = 0; i < kKeySettingCount; ++i) codes[i] = KeySettingRows()[i].defaultKey;
  return codes;
}

void StoreKeyCodes(const TKeyCodes& Codes, TQBButtons& Buttons) {
  // Codes widen without a sign, so a stored -1 that was loaded as 65535 is written back as 65535.
  for (size_t i = 0; i < kKeySettingCount; ++i) Buttons.*(KeySettingRows()[i].member) = int32_t(Codes[i]);
}

std::string VirtualKeyName(uint16_t Code) {
  // Codes of digits and capital letters equal their ASCII values, so 65 is "A".
  if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z')) return std::string(1, char(Code));
  // F1 to F24 are consecutive: 122 - 112 + 1 gives "F11".
  if (Code >= 0x70 && Code <= 0x87) return "F" + std::to_string(Code - 0x70 + 1);
  switch (Code) {
    case 0x08:
      return "Backspace";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "Enter";
    case 0x13:
      return "Pause";
    case 0x1B:
      return "Esc";
    case 0x20:
      return "Space";
    case 0x21:
      return "PageUp";
    case 0x22:
      return "PageDown";
    case 0x23:
      return "End";
    case 0x24:
      return "Home";
    case 0x25:
      return "Left";
    case 0x26:
      return "Up";
    case 0x27:
      return "Right";
    case 0x28:
      return "Down";
    case 0x2D:
      return "Insert";
    case 0x2E:
      return "Delete";
    default:
      // A code without a name here is shown as its number, so 186 gives "186".
      return std::to_string(Code);
  }
}

// For the fullscreen row this gives "Default: F11 (122)".
std::string KeyNote(const TKeySettingRow& Row) {
  return "Default: " + VirtualKeyName(Row.defaultKey) + " (" + std::to_string(Row.defaultKey) + ")";
}
