#include "ui/logic/LookOptionRules.h"

#include <algorithm>

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "platform/numbers.h"
#include "platform/text.h"

const std::array<TButtonVisibilityRow, kButtonVisibilityCount>& ButtonVisibilityRows() {
  static const std::array<TButtonVisibilityRow, kButtonVisibilityCount> rows{{
      {"FrontCover && BackCover", &TQBButtons::firstpage},
      {"Previous && Next", &TQBButtons::previous},
      {"Play && Stop", &TQBButtons::play},
      {"Fullscreen && Exit Fullscreen", &TQBButtons::fullscreen},
      {"Download", &TQBButtons::download},
      {"Share", &TQBButtons::share},
      {"Print", &TQBButtons::print},
      {"Table of content", &TQBButtons::toc},
      {"Thumbnail", &TQBButtons::thumbnail},
      {"ZoomIn && Zoom Out", &TQBButtons::zoomin},
      {"Search", &TQBButtons::search},
      {"Bookmarks", &TQBButtons::bookmarks},
      {"Music", &TQBButtons::music},
      {"Search Box", &TQBButtons::searchbox},
      {"Zoom Bar", &TQBButtons::zoombar},
      {"Use Keyboard Shortcuts", &TQBButtons::usekey},
  }};
  return rows;
}

TButtonVisibility LoadButtonVisibility(const TQBButtons& Buttons) {
  TButtonVisibility boxes{};
  for (size_t i = 0; i < kButtonVisibilityCount; ++i) boxes[i] = Buttons.*(ButtonVisibilityRows()[i].member);
  return boxes;
}

void StoreButtonVisibility(const TButtonVisibility& Boxes, TQBButtons& Buttons) {
  for (size_t i = 0; i < kButtonVisibilityCount; ++i) Buttons.*(ButtonVisibilityRows()[i].member) = Boxes[i];
}

namespace {
int Spin(double value, int low, int high) { return int(std::clamp<int64_t>(platform::Round(value), low, high)); }
bool IsLogoPosition(const std::string& p) {
  return p == "logo_left_top" || p == "logo_left_bottom" || p == "logo_right_bottom" || p == "logo_right_top";
}
}  // namespace

void WriteLogoSettings(const TLogoControls& C, TQBProject& Project) {
  TQBLogo& logo = Project.logo();
  logo.usefile = C.CbxLogo;
  // The name keeps its case: on Linux a lower-cased name is another file.
  logo.filename = C.EdtLogoFile;
  logo.width = Spin(C.EdtLogoWd, kLogoSpinMin, kLogoSpinMax);
  logo.height = Spin(C.EdtLogoHt, kLogoSpinMin, kLogoSpinMax);
  logo.url = C.EdtLogoURL;
  if (IsLogoPosition(C.position)) logo.position = C.position;
}

void LoadLogoControls(const TQBProject& Project, TLogoControls& C) {
  const TQBLogo& logo = Project.logo();
  C.CbxLogo = logo.usefile;
  C.EdtLogoFile = logo.filename;
  C.EdtLogoWd = std::clamp(logo.width, kLogoSpinMin, kLogoSpinMax);
  C.EdtLogoHt = std::clamp(logo.height, kLogoSpinMin, kLogoSpinMax);
  C.EdtLogoURL = platform::Trim(logo.url).empty() ? "http://" : logo.url;
  C.position = IsLogoPosition(logo.position) ? logo.position : "";
}

void FitLogoSize(int& Width, int& Height) {
  constexpr int kBox = 300;
  if (Width <= kBox && Height <= kBox) return;
  if (Width <= 0 || Height <= 0) {
    Width = std::min(Width, kBox);
    Height = std::min(Height, kBox);
    return;
  }
  const double scale = std::min(double(kBox) / Width, double(kBox) / Height);
  Width = int(platform::Round(Width * scale));
  Height = int(platform::Round(Height * scale));
}

void LogoPictureSize(const std::string& File, int& Width, int& Height) {
  Width = Height = 0;
  const std::string lower = platform::AsciiLowerCase(File);
  const auto endsWith = [&](const char* ext) {
    const std::string e(ext);
    return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  try {
    if (endsWith(".swf")) {
      GetSWFSize(File, Width, Height);
    } else if (endsWith(".jpg") || endsWith(".jpeg") || endsWith(".png")) {
      const platform::ImageSize size = GetImageSize(File);
      Width = size.width;
      Height = size.height;
    }
  } catch (const std::exception& e) {
    WriteLog("[EdtLogoFileButtonClick]: Error: " + std::string(e.what()));
    Width = Height = 0;
  }
}

void LogoFileSize(const std::string& File, int& Width, int& Height) {
  LogoPictureSize(File, Width, Height);
  FitLogoSize(Width, Height);
}

void WriteBackgroundSound(bool Checked, const std::string& SoundFile, TQBProject& Project, TMBook& Book) {
  Project.bgsound = Checked;
  if (Book.Chapters().Count() > 0) Book.Chapters().GetItem(0)->bgsound = Checked ? SoundFile : std::string();
}

void SetBackgroundSoundFile(const std::string& SoundFile, TMBook& Book) {
  if (Book.Chapters().Count() > 0) Book.Chapters().GetItem(0)->bgsound = SoundFile;
}

int64_t VideoSkinColor(uint32_t RgbColor, int TrackPosition) {
  // The alpha byte is taken whole; it never spills over into the bits above it.
  const uint32_t alpha = uint32_t(kSkinAlphaMax - std::clamp(TrackPosition, 0, kSkinAlphaMax));
  return int64_t(RgbColor & 0xFFFFFFu) | (int64_t(alpha) << 24);
}

void WriteVideoPlayer(const std::string& Skin, uint32_t RgbColor, int TrackPosition, TQBProject& Project) {
  Project.videoskin = Skin;
  Project.videoskincolor = VideoSkinColor(RgbColor, TrackPosition);
}

void LoadVideoPlayer(const TQBProject& Project, uint32_t& RgbColor, int& TrackPosition) {
  const uint64_t value = uint64_t(Project.videoskincolor);
  RgbColor = uint32_t(value & 0xFFFFFFu);
  TrackPosition = kSkinAlphaMax - int((value >> 24) & 0xFF);
}

void WriteMobileSwitch(bool Checked, TQBProject& Project) { Project.settings().genmobile = Checked; }

void WriteStageSize(double Width, double Height, TQBProject& Project) {
  Project.swfwd = int(platform::Round(Width));
  Project.swfht = int(platform::Round(Height));
}
