#include "ui/logic/ToolbarSkin.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "model/GDIUtils.h"
#include "model/MGUIBox.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "production/HtmlText.h"
#include "ui/logic/LookOptionRules.h"
#include "ui/logic/ResourceNames.h"

using platform::ToNativePath;

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252; the five unassigned bytes keep their value.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    const char32_t cp = (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : c;
    platform::AppendUtf8(out, cp);
  }
  return out;
}

bool IsSingleByteEncoding(const std::string& name) {
  const std::string n = platform::AsciiLowerCase(name);
  if (n == "us-ascii" || n == "ascii" || n == "latin1") return true;
  if (n.starts_with("windows-125") && n.size() == 12) return true;
  if (n.starts_with("iso-8859-")) return true;
  return false;
}

// The encoding named in the first 50 bytes; empty when none is named.
std::string DeclaredEncoding(const std::string& bytes) {
  const std::string head = bytes.substr(0, 50);
  const size_t at = head.find("encoding");
  if (at == std::string::npos) return "";
  size_t q = head.find_first_of("\"'", at);
  if (q == std::string::npos) return "";
  const size_t end = head.find(head[q], q + 1);
  if (end == std::string::npos) return "";
  return head.substr(q + 1, end - q - 1);
}

std::string Num(int64_t v) { return std::to_string(v); }
std::string Bool(bool v) { return v ? "true" : "false"; }
std::string Esc(const std::string& v) { return HtmlEscape(v); }

void Replace(std::string& text, const std::string& from, const std::string& to) {
  if (!from.empty()) text = platform::ReplaceAll(text, from, to);
}

// Lines ended by CR LF, the last one too; the line breaks of the input may be CR LF, LF or CR.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

bool Exists(const std::string& file) { return !file.empty() && platform::FileExists(ToNativePath(file)); }

void CopyReplacing(const std::string& source, const std::string& target) {
  platform::ForceDirectories(ToNativePath(target).parent_path());
  platform::CopyFileTo(ToNativePath(source), ToNativePath(target), true);
}

struct ButtonRow {
  const char* block;
  const char* key;
  bool TQBButtons::*visible;
};

// The previous-page block is spelt "previouse" in every layout while its style key is "previous".
const ButtonRow kButtons[] = {
    {"firstpage", "firstpage", &TQBButtons::firstpage},
    {"lastpage", "lastpage", &TQBButtons::firstpage},
    {"previouse", "previous", &TQBButtons::previous},
    {"next", "next", &TQBButtons::previous},
    {"play", "play", &TQBButtons::play},
    {"stop", "stop", &TQBButtons::play},
    {"fullscreen", "fullscreen", &TQBButtons::fullscreen},
    {"exitfullscreen", "exitfullscreen", &TQBButtons::fullscreen},
    {"music", "music", &TQBButtons::music},
    {"mute", "mute", &TQBButtons::music},
    {"print", "print", &TQBButtons::print},
    {"download", "download", &TQBButtons::download},
    {"zoomin", "zoomin", &TQBButtons::zoomin},
    {"zoomout", "zoomout", &TQBButtons::zoomin},
    {"toc", "toc", &TQBButtons::toc},
    {"thumbnail", "thumbnail", &TQBButtons::thumbnail},
    {"bookmarks", "bookmarks", &TQBButtons::bookmarks},
    {"search", "search", &TQBButtons::search},
    {"share", "share", &TQBButtons::share},
};

}  // namespace

std::string BlockStartMarker(const std::string& Name) { return "<!-- " + Name + " -->"; }
std::string BlockEndMarker(const std::string& Name) { return "<!-- " + Name + " end -->"; }
std::string VisibleAttribute(bool Visible) { return Visible ? "visible=\"true\"" : "visible=\"false\""; }

std::vector<std::string> SplitAnchors(const std::string& Anchors) { return SplitString(Anchors, ","); }

std::string JoinAnchors(const std::vector<std::string>& Parts) {
  std::string out;
  for (size_t i = 0; i < Parts.size() && i < 4; ++i) {
    if (i > 0) out += ",";
    out += Parts[i];
  }
  return out;
}

void FitImageFile(const std::string& Source, const std::string& Target, int MaxWidth, int MaxHeight) {
  const platform::ImageSize size = GetImageSize(Source);
  const bool fits = !((MaxWidth > 0 && size.width > MaxWidth) || (MaxHeight > 0 && size.height > MaxHeight));
  // A picture that fits and keeps its format is the same picture at its own size: copied, it loses
  // nothing to a second encoding and costs no decoding.
  if (fits && platform::SameText(platform::ExtractFileExt(Source), platform::ExtractFileExt(Target))) {
    platform::ForceDirectories(ToNativePath(Target).parent_path());
    if (!platform::CopyFileTo(ToNativePath(Source), ToNativePath(Target), true))
      throw platform::IOError("cannot copy " + Source + " to " + Target);
    return;
  }
  const platform::ImageSize box = fits ? size : FitSize(size.width, size.height, MaxWidth, MaxHeight);
  ResizeImage(Source, Target, box.width, box.height, 0);
}

std::string DecodeLayoutTemplate(const std::string& Bytes) {
  const std::string encoding = DeclaredEncoding(Bytes);
  std::string text;
  if (encoding.empty() || platform::SameText(encoding, "UTF-8")) {
    // Invalid sequences become U+FFFD rather than passing on as broken UTF-8.
    text = platform::Utf16ToUtf8(platform::Utf8ToUtf16(Bytes));
  } else if (IsSingleByteEncoding(encoding)) {
    text = Cp1252ToUtf8(Bytes);
  } else {
    throw std::runtime_error("Unsupported character encoding \"" + encoding + "\", try using LoadFromFile");
  }
  if (platform::Trim(text).empty()) text = Cp1252ToUtf8(Bytes);
  return text;
}

TToolbarSkinBuilder::TToolbarSkinBuilder(const TQBProject& Project) : project_(Project) {
  if (IsPlainResourceName(Project.navbtn().name)) buttonStyle_ = GetResNavBtnPath(true) + Project.navbtn().name + "\\";
  if (IsPlainResourceName(Project.navbar().name)) barStyle_ = GetResNavBarPath(true) + Project.navbar().name + "\\";
}

template <class Filler>
void TToolbarSkinBuilder::FillBlock(const std::string& Name, Filler filler) {
  const std::string start = BlockStartMarker(Name), end = BlockEndMarker(Name);
  const size_t s = text_.find(start);
  const size_t e = text_.find(end);
  if (s == std::string::npos || e == std::string::npos || e < s + start.size()) return;
  const std::string inner = text_.substr(s + start.size(), e - s - start.size());
  std::string filled = inner;
  if (!filler(filled)) return;
  // Every copy of the block's text is filled, as the layouts expect of repeated blocks.
  Replace(text_, inner, filled);
}

void TToolbarSkinBuilder::FillBar(bool top) {
  const TQBNavBar& bar = project_.navbar();
  FillBlock(top ? "topbar" : "bottombar", [&](std::string& inner) {
    if (!(top ? bar.usetop : bar.usebottom)) {
      inner = "\r\n";
      return true;
    }
    std::vector<std::string> parts = SplitAnchors(top ? bar.anchors_top : bar.anchors_bottom);
    if (!parts.empty()) parts[0] += "+" + Num(bar.left);
    if (parts.size() > 2) parts[2] += "-" + Num(bar.right);
    TMGUIBackground box(nullptr);
    if (bar.usefile) {
      const std::string& file = top ? bar.topfile : bar.bottomfile;
      if (barStyle_.empty() || !platform::IsConfinedRelativePath(file) || !Exists(barStyle_ + file)) return false;
      const std::string name = platform::ExtractFileName(file);
      CopyReplacing(barStyle_ + file, GetWorkNavBarPath(true) + name);
      box.background = "image(" + ToWebPath(GetWorkNavBarPath(false)) + name + ")";
    } else {
      box.background = "color(" + Num(bar.color) + ")";
    }
    box.scale9grid = bar.scale9grid;
    box.anchors = JoinAnchors(parts);
    box.height = bar.height;
    box.backgroundrepeat = bar.backgroundrepeat;
    box.alpha = platform::FloatToText(RoundFloat(2, bar.alpha / 100.0));
    inner = "\r\n" + box.GetBoxXML() + "\r\n";
    return true;
  });
}

void TToolbarSkinBuilder::FillSearchBox() {
  FillBlock("searchbox", [&](std::string& inner) {
    Replace(inner, "###btnheight###", Num(buttonBarHeight_));
    Replace(inner, VisibleAttribute(true), VisibleAttribute(project_.navbtn().searchbox));
    return true;
  });
}

void TToolbarSkinBuilder::FillInputAndMargins() {
  if (!buttonStyle_.empty() && Exists(buttonStyle_ + "input.png")) {
    CopyReplacing(buttonStyle_ + "input.png", GetWorkInputPNG(true));
  } else if (Exists(GetResInputPNG(true))) {
    CopyReplacing(GetResInputPNG(true), GetWorkInputPNG(true));
  }
  const TQBButtons& b = project_.navbtn();
  Replace(text_, "###margin_lt_x###", Num(b.margin_lt_x));
  Replace(text_, "###margin_lt_y###", Num(b.margin_lt_y));
  Replace(text_, "###margin_lb_x###", Num(b.margin_lb_x));
  Replace(text_, "###margin_lb_y###", Num(b.margin_lb_y));
  Replace(text_, "###margin_rt_x###", Num(b.margin_rt_x));
  Replace(text_, "###margin_rb_x###", Num(b.margin_rb_x));
}

void TToolbarSkinBuilder::FillButtonBlock(const std::string& Block, const std::string& Key, bool Visible) {
  const std::string ini = buttonStyle_.empty() ? std::string() : buttonStyle_ + "info.ini";
  const auto read = [&](const std::string& key) {
    return ini.empty() ? std::string() : IniReadString(ini, "info", key, "");
  };
  int width = 0, height = 0;
  const std::string size = read(Key + "size");
  if (!platform::Trim(size).empty()) {
    const std::vector<std::string> parts = SplitString(size, "x");
    if (parts.size() == 2) {
      width = static_cast<int>(platform::TextToInt(parts[0]));
      height = static_cast<int>(platform::TextToInt(parts[1]));
    }
  }
  if (width == 0 && height == 0) {
    width = ini.empty() ? 30 : IniReadInteger(ini, "info", "width", 30);
    height = ini.empty() ? 30 : IniReadInteger(ini, "info", "height", 30);
  }
  const std::string image = platform::ExtractFileName(read(Key));
  const std::string target = GetWorkNavBtnPath(true) + image;
  if (!image.empty() && std::find(copiedButtons_.begin(), copiedButtons_.end(), target) == copiedButtons_.end()) {
    copiedButtons_.push_back(target);
    if (Exists(buttonStyle_ + image)) CopyReplacing(buttonStyle_ + image, target);
  }
  FillBlock(Block, [&](std::string& inner) {
    Replace(inner, "###btnimg###", Esc(ToWebPath(GetWorkNavBtnPath(false)) + image));
    Replace(inner, VisibleAttribute(true), VisibleAttribute(Visible));
    Replace(inner, "###btnwidth###", Num(width));
    Replace(inner, "###btnheight###", Num(height));
    return true;
  });
}

void TToolbarSkinBuilder::FillTitle() {
  const TQBText& t = project_.title();
  FillBlock("title", [&](std::string& inner) {
    Replace(inner, "###size###", Num(t.size));
    Replace(inner, "###color###", Num(t.color));
    Replace(inner, "###value###", Esc(t.value));
    Replace(inner, "###bold###", Bool(t.bold));
    Replace(inner, "###italic###", Bool(t.italic));
    Replace(inner, "###underline###", Bool(t.underline));
    Replace(inner, "###url###", Esc(t.url));
    Replace(inner, "###font###", Esc(t.font));
    Replace(inner, "###btnheight###", Num(buttonBarHeight_));
    return true;
  });
}

void TToolbarSkinBuilder::FillPagination() {
  const TQBPagination& p = project_.pagination();
  FillBlock("pagenum", [&](std::string& inner) {
    if (!p.usepagination) {
      inner.clear();
      return true;
    }
    Replace(inner, "###size###", Num(p.size));
    Replace(inner, "###color###", Num(p.color));
    Replace(inner, "###bold###", Bool(p.bold));
    Replace(inner, "###italic###", Bool(p.italic));
    Replace(inner, "###underline###", Bool(p.underline));
    Replace(inner, "###font###", Esc(p.font));
    Replace(inner, "###btnheight###", Num(buttonBarHeight_));
    return true;
  });
}

void TToolbarSkinBuilder::FillLanguage() {
  FillBlock("language", [&](std::string& inner) {
    Replace(inner, "###btnheight###", Num(buttonBarHeight_));
    return true;
  });
}

namespace {

// The logo's size on the stage: the size the author typed; a side left at 0 takes the picture's own
// (both at 0: the picture's own size, shrunk only where it would not fit the book's stage; one at 0:
// the picture's aspect to the other side).
void LogoShownSize(const TQBLogo& logo, int stageWidth, int stageHeight, int& width, int& height) {
  width = logo.width;
  height = logo.height;
  if (width > 0 && height > 0) return;
  int own = 0, ownHeight = 0;
  if (Exists(logo.filename)) LogoPictureSize(logo.filename, own, ownHeight);
  if (own <= 0 || ownHeight <= 0) return;
  if (width <= 0 && height <= 0) {
    width = own;
    height = ownHeight;
    const bool tooWide = stageWidth > 0 && width > stageWidth, tooHigh = stageHeight > 0 && height > stageHeight;
    if (tooWide || tooHigh) {
      const platform::ImageSize fitted = FitSize(own, ownHeight, stageWidth, stageHeight);
      width = fitted.width;
      height = fitted.height;
    }
  } else if (width <= 0) {
    width = std::max(1, int(platform::Round(double(height) * own / ownHeight)));
  } else {
    height = std::max(1, int(platform::Round(double(width) * ownHeight / own)));
  }
}

}  // namespace

void TToolbarSkinBuilder::FillLogo() {
  const std::string start = BlockStartMarker("logo"), end = BlockEndMarker("logo");
  const size_t s = text_.find(start);
  const size_t e = text_.find(end);
  if (s == std::string::npos || e == std::string::npos || e < s + start.size()) return;
  const std::string block = text_.substr(s, e + end.size() - s);
  const TQBLogo& logo = project_.logo();
  if (!logo.usefile) {
    Replace(text_, block, "");
    return;
  }
  std::string anchors;
  if (logo.position == "logo_left_top")
    anchors = "0,0";
  else if (logo.position == "logo_left_bottom")
    anchors = "0, ph-h";
  else if (logo.position == "logo_right_top")
    anchors = "pw-w,0";
  else if (logo.position == "logo_right_bottom")
    anchors = "pw-w,ph-h";
  int width = 0, height = 0;
  LogoShownSize(logo, project_.swfwd, project_.swfht, width, height);
  const std::string ext = platform::ExtractFileExt(logo.filename);
  const std::string target = GetWorkLogoPath(true) + "logo" + ext;
  if (Exists(logo.filename) && !SameNativeFile(logo.filename, target)) {
    // A damaged picture costs the logo, not the rest of the skin.
    try {
      platform::ForceDirectories(ToNativePath(target).parent_path());
      if (IsImageFile(logo.filename, false))
        FitImageFile(logo.filename, target, width, height);
      else
        CopyReplacing(logo.filename, target);
    } catch (const std::exception& error) {
      WriteLog("[BuildToolbarSkin.Logo]: Error: " + std::string(error.what()));
    }
  }
  std::string filled = block;
  Replace(filled, "###btnimg###", Esc(ToWebPath(GetWorkLogoPath(false)) + "logo" + ext));
  Replace(filled, "###btnwidth###", Num(width));
  Replace(filled, "###btnheight###", Num(height));
  Replace(filled, "###url###", Esc(logo.url));
  Replace(filled, "###anchors###", anchors);
  Replace(text_, block, filled);
}

void TToolbarSkinBuilder::FillZoomBar() {
  FillBlock("zoombar", [&](std::string& inner) {
    Replace(inner, "###magazine_top###", Num(project_.margintop));
    Replace(inner, VisibleAttribute(true), VisibleAttribute(project_.navbtn().zoombar));
    return true;
  });
}

std::string TToolbarSkinBuilder::Fill(std::string Text) {
  const size_t first = Text.find('<');
  text_ = first == std::string::npos ? std::string() : Text.substr(first);
  copiedButtons_.clear();
  buttonBarHeight_ = buttonStyle_.empty() ? 30 : IniReadInteger(buttonStyle_ + "info.ini", "info", "height", 30);
  FillBar(true);
  FillBar(false);
  FillSearchBox();
  FillInputAndMargins();
  const TQBButtons& buttons = project_.navbtn();
  for (const ButtonRow& row : kButtons) FillButtonBlock(row.block, row.key, buttons.*row.visible);
  FillTitle();
  FillPagination();
  FillLanguage();
  FillLogo();
  FillZoomBar();
  return std::move(text_);
}

void BuildToolbarSkin(const std::string& File, const TQBProject& Project) {
  const std::string bytes = platform::ReadFileBytes(ToNativePath(File), kMaxLayoutTemplateSize);
  TToolbarSkinBuilder builder(Project);
  const std::string text = builder.Fill(DecodeLayoutTemplate(bytes));
  platform::WriteFileBytes(ToNativePath(File), WithCrLf(text));
}
