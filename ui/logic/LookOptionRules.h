#pragma once
// The smaller groups of the advanced settings without Qt: which toolbar buttons the viewer shows, the
// logo, the background sound, the video player skin, and the publish tab's mobile switch and stage
// size.
#include <array>
#include <cstdint>
#include <string>

class TMBook;
class TQBButtons;
class TQBProject;

// "Button Settings" / "Visible": the check boxes and their properties, in the order they are written.
struct TButtonVisibilityRow {
  const char* caption;  // "&&" shows a single ampersand
  bool TQBButtons::*member;
};
inline constexpr size_t kButtonVisibilityCount = 16;
const std::array<TButtonVisibilityRow, kButtonVisibilityCount>& ButtonVisibilityRows();
using TButtonVisibility = std::array<bool, kButtonVisibilityCount>;
TButtonVisibility LoadButtonVisibility(const TQBButtons& Buttons);
void StoreButtonVisibility(const TButtonVisibility& Boxes, TQBButtons& Buttons);

// The logo group.
struct TLogoControls {
  bool CbxLogo = false;
  std::string EdtLogoFile;
  double EdtLogoWd = 0;
  double EdtLogoHt = 0;
  std::string EdtLogoURL;
  // "logo_left_top", "logo_left_bottom", "logo_right_bottom", "logo_right_top"; empty: none checked.
  std::string position;
  bool GroupEnabled() const { return CbxLogo; }
};
void WriteLogoSettings(const TLogoControls& C, TQBProject& Project);
void LoadLogoControls(const TQBProject& Project, TLogoControls& C);
// The largest size of the same aspect ratio inside 300 x 300 when either side is larger; otherwise
// the size itself. A side of 0 stays 0, which the spin edits keep and the toolbar skin reads as the
// picture's own size (kLogoSpinMin).
void FitLogoSize(int& Width, int& Height);
// A logo file's own size: picture size, stage size of a ".swf", else (or unreadable) 0 x 0.
void LogoPictureSize(const std::string& File, int& Width, int& Height);
// The size a chosen logo file shows: its own size, fitted.
void LogoFileSize(const std::string& File, int& Width, int& Height);
// A logo size of 0 stands for the picture's own size.
inline constexpr int kLogoSpinMin = 0;
inline constexpr int kLogoSpinMax = 1000;

// "Enable Background Sound": the look model's switch and chapter 0's sound file.
void WriteBackgroundSound(bool Checked, const std::string& SoundFile, TQBProject& Project, TMBook& Book);
// A sound file chosen with the file button or the import bar's music button: chapter 0's sound.
void SetBackgroundSoundFile(const std::string& SoundFile, TMBook& Book);

// The video player skin: its name and the ARGB colour the viewer gets. The track bar runs 0..255
// and its position counts from opaque (0) to clear (255).
inline constexpr int kSkinAlphaMax = 255;
int64_t VideoSkinColor(uint32_t RgbColor, int TrackPosition);
void WriteVideoPlayer(const std::string& Skin, uint32_t RgbColor, int TrackPosition, TQBProject& Project);
// The colour edit and track position for the model's value (the inverse of VideoSkinColor).
void LoadVideoPlayer(const TQBProject& Project, uint32_t& RgbColor, int& TrackPosition);
// The skins offered: the installed one.
inline constexpr const char* kVideoSkinNames[] = {"01"};

void WriteMobileSwitch(bool Checked, TQBProject& Project);
// The publish sheet's stage size edits take whole pixels in this range.
inline constexpr int kStageSizeMin = 1;
inline constexpr int kStageSizeMax = 9999;
void WriteStageSize(double Width, double Height, TQBProject& Project);
