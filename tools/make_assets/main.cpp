// Writes the binary data files the programs read beside themselves (movies, pictures, icons) into
// the folder given as the only argument. Every picture is drawn here from plain shapes, so the
// repository holds no opaque binaries and every build makes the same bytes.
//
//   tl_make_assets <output folder>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/SWFStreamReader.h"
#include "platform/files.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "tools/make_assets/glyphs.h"
#include "tools/make_assets/raster.h"

namespace fs = std::filesystem;
using platform::Bitmap;
using platform::PixelFormat;
using namespace assets;
using namespace assets::colours;

namespace {

fs::path gOut;

void WriteBytes(const std::string& relative, const std::string& bytes) {
  const fs::path file = gOut / relative;
  fs::create_directories(file.parent_path());
  // Leave an unchanged file alone, so that the staged tree's time stamps only move on real changes.
  std::error_code ec;
  if (fs::exists(file, ec) && fs::file_size(file, ec) == bytes.size()) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f) {
      std::string old(bytes.size(), '\0');
      const size_t got = std::fread(old.data(), 1, old.size(), f);
      std::fclose(f);
      if (got == old.size() && old == bytes) return;
    }
  }
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + file.string());
}

Bitmap Canvas(int w, int h, Rgb fill) {
  Bitmap b(w, h, PixelFormat::Argb32);
  b.Fill(Argb(fill));
  return b;
}
Bitmap Clear(int w, int h) { return Bitmap(w, h, PixelFormat::Argb32); }

void Jpeg(const std::string& rel, const Bitmap& b) { WriteBytes(rel, platform::EncodeJpeg(FlattenOn(b, kWhite), 90)); }
void Png(const std::string& rel, const Bitmap& b) { WriteBytes(rel, platform::EncodePng(b)); }
void Bmp(const std::string& rel, const Bitmap& b) {
  WriteBytes(rel, platform::EncodeBmp(b.ConvertTo(PixelFormat::Bgr24)));
}

void Swf(const std::string& rel, int w, int h, uint16_t frames, uint32_t background = 0xFFFFFF) {
  TSWFMovieOptions options;
  options.Width = w;
  options.Height = h;
  options.FrameCount = frames;
  options.FrameRate = 24;
  options.BackgroundColor = background;
  WriteBytes(rel, MakeMinimalSWF(options));
}

Bitmap Crop(const Bitmap& src, int x, int y, int w, int h) {
  Bitmap out(w, h, src.Format());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.SetPixel(i, j, src.GetPixel(x + i, y + j));
  return out;
}

// ---- icons -------------------------------------------------------------------------------------

Bitmap AppIcon(int size) {
  Bitmap b = Clear(size, size);
  const double s = size;
  PaintGradient(b, RoundBox(0.5, 0.5, s - 1, s - 1, s * 0.2), Mix(kAccent, kWhite, 0.15), kAccentDark, 0, s);
  Paint(b, BookGlyph(s * 0.12, s * 0.1, s * 0.76), kWhite);
  Paint(b, Segment(s * 0.5, s * 0.36, s * 0.5, s * 0.7, std::max(1.0, s * 0.04)), kAccentDark, 0.8);
  return b;
}

// A Windows icon file holding 32-bit images with their transparency masks.
std::string IcoFile(const std::vector<int>& sizes) {
  std::string out;
  auto u16 = [&out](uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  std::vector<std::string> images;
  for (int size : sizes) {
    const Bitmap icon = AppIcon(size);
    std::string img;
    auto i32 = [&img](uint32_t v) {
      for (int i = 0; i < 4; ++i) img += char((v >> (8 * i)) & 0xFF);
    };
    auto i16 = [&img](uint16_t v) {
      img += char(v & 0xFF);
      img += char(v >> 8);
    };
    const int maskStride = ((size + 31) / 32) * 4;
    i32(40);
    i32(size);
    i32(size * 2);
    i16(1);
    i16(32);
    i32(0);
    i32(uint32_t(size * size * 4 + maskStride * size));
    i32(0);
    i32(0);
    i32(0);
    i32(0);
    for (int y = size - 1; y >= 0; --y)
      for (int x = 0; x < size; ++x) {
        const uint32_t p = icon.GetPixel(x, y);
        img += char(platform::BlueOf(p));
        img += char(platform::GreenOf(p));
        img += char(platform::RedOf(p));
        img += char(platform::AlphaOf(p));
      }
    for (int y = size - 1; y >= 0; --y) {
      std::string row(maskStride, '\0');
      for (int x = 0; x < size; ++x)
        if (platform::AlphaOf(icon.GetPixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      img += row;
    }
    images.push_back(img);
  }
  u16(0);
  u16(1);
  u16(uint16_t(sizes.size()));
  uint32_t offset = uint32_t(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    out += char(sizes[i] >= 256 ? 0 : sizes[i]);
    out += char(sizes[i] >= 256 ? 0 : sizes[i]);
    out += char(0);
    out += char(0);
    u16(1);
    u16(32);
    u32(uint32_t(images[i].size()));
    u32(offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& img : images) out += img;
  return out;
}

// ---- dialog skin -------------------------------------------------------------------------------

constexpr int kEdge = 8, kTopH = 29, kMidH = 32, kBottomH = 44, kMidW = 64;

Bitmap DialogFrame() {
  const int w = kEdge * 2 + kMidW, h = kTopH + kMidH + kBottomH;
  Bitmap b = Canvas(w, h, kForm);
  const Sdf outer = RoundBox(0, 0, w, h, 5);
  const Sdf inner = RoundBox(1, 1, w - 2, h - 2, 4);
  Paint(b, outer, kBorder);
  Paint(b, inner, kForm);
  // Title bar: white fading to a light grey, a blue accent along the top edge, a hairline below.
  PaintGradient(b, Intersection(inner, RoundBox(-10, -10, w + 20, kTopH + 10, 0)), kWhite, kBarTop, 0, kTopH);
  Paint(b, Intersection(inner, RoundBox(-10, -10, w + 20, 13, 0)), kAccent);
  FillRect(b, 1, kTopH - 1, w - 2, 1, kLine);
  // Bottom bar: the form colour fading slightly darker, with a hairline on top.
  const int by = kTopH + kMidH;
  PaintGradient(b, Intersection(inner, RoundBox(-10, by, w + 20, kBottomH + 10, 0)), kForm, kBarBottom, by, h);
  FillRect(b, 1, by, w - 2, 1, kLine);
  return b;
}

void DialogSkin(const std::string& folder) {
  const Bitmap f = DialogFrame();
  const int right = kEdge + kMidW, mid = kTopH, bottom = kTopH + kMidH;
  Bmp(folder + "LeftT.bmp", Crop(f, 0, 0, kEdge, kTopH));
  Bmp(folder + "TopM.bmp", Crop(f, kEdge, 0, kMidW, kTopH));
  Bmp(folder + "RightT.bmp", Crop(f, right, 0, kEdge, kTopH));
  Bmp(folder + "LeftM.bmp", Crop(f, 0, mid, kEdge, kMidH));
  Bmp(folder + "RightM.bmp", Crop(f, right, mid, kEdge, kMidH));
  Bmp(folder + "LeftB.bmp", Crop(f, 0, bottom, kEdge, kBottomH));
  Bmp(folder + "BottomM.bmp", Crop(f, kEdge, bottom, kMidW, kBottomH));
  Bmp(folder + "RightB.bmp", Crop(f, right, bottom, kEdge, kBottomH));

  // Command buttons (70 x 23) on the olive colour key, the close button (24 x 23) on fuchsia.
  constexpr Rgb kOlive = RgbOf(0x808000), kFuchsia = RgbOf(0xFF00FF);
  struct State {
    const char* name;
    Rgb border, top, bottom;
  };
  const State states[] = {{"up", kBorder, kWhite, RgbOf(0xF0F2F5)},
                          {"hot", kAccent, RgbOf(0xF4F8FE), kAccentLight},
                          {"down", kAccentDark, RgbOf(0xCFDEF6), kAccentLight}};
  for (const State& s : states) {
    Bitmap btn = Clear(70, 23);
    Paint(btn, RoundBox(0, 0, 70, 23, 4), s.border);
    PaintGradient(btn, RoundBox(1, 1, 68, 21, 3), s.top, s.bottom, 1, 22);
    Bmp(folder + "btnCommon_" + s.name + ".bmp", FlattenOnKey(btn, kOlive));

    Bitmap close = Clear(24, 23);
    const std::string state = s.name;
    if (state != "up") Paint(close, RoundBox(1, 1, 22, 21, 4), state == "hot" ? kAccent : kAccentDark);
    Paint(close, CrossGlyph(8, 7.5, 8, 1.6), state == "up" ? kInk : kWhite);
    Bmp(folder + "btnClose_" + s.name + ".bmp", FlattenOnKey(close, kFuchsia));
  }
}

// The main window: its top bar, the four tab buttons and the window buttons beside the close button.
void MainWindowSkin(const std::string& folder) {
  constexpr int kBarW = 64, kBarH = 60;
  Bitmap bar = Canvas(kBarW, kBarH, kWhite);
  FillGradient(bar, kBarTop, kBarBottom);
  FillRect(bar, 0, 0, kBarW, 3, kAccent);
  FillRect(bar, 0, kBarH - 1, kBarW, 1, kBorder);
  Bmp(folder + "MainTop.bmp", bar);

  constexpr Rgb kOlive = RgbOf(0x808000), kFuchsia = RgbOf(0xFF00FF);
  struct State {
    const char* name;
    bool hot, down;
  };
  const State states[] = {{"up", false, false}, {"hot", true, false}, {"down", false, true}};
  for (const State& s : states) {
    Bitmap tab = Clear(100, 34);
    if (s.down) {
      Paint(tab, RoundBox(0, 0, 100, 34, 5), kAccent);
      PaintGradient(tab, RoundBox(1, 1, 98, 32, 4), kWhite, kAccentLight, 1, 33);
      FillRect(tab, 6, 30, 88, 3, kAccent);
    } else if (s.hot) {
      Paint(tab, RoundBox(0, 0, 100, 34, 5), kBorder);
      PaintGradient(tab, RoundBox(1, 1, 98, 32, 4), kWhite, RgbOf(0xF4F8FE), 1, 33);
    }
    Bmp(folder + "btnTab_" + s.name + ".bmp", FlattenOnKey(tab, kOlive));

    const Rgb ink = s.hot || s.down ? kWhite : kInk;
    auto windowButton = [&](const std::string& name, const Sdf& glyph) {
      Bitmap b = Clear(24, 23);
      if (s.hot || s.down) Paint(b, RoundBox(1, 1, 22, 21, 4), s.hot ? kAccent : kAccentDark);
      Paint(b, glyph, ink);
      Bmp(folder + name + "_" + s.name + ".bmp", FlattenOnKey(b, kFuchsia));
    };
    windowButton("btnMin", Segment(7.5, 15.5, 16.5, 15.5, 1.8));
    windowButton("btnMax", Subtract(RoundBox(7, 6, 10, 10, 1), RoundBox(8.5, 8.8, 7, 5.7, 0)));
    windowButton("btnRestore", Union(Subtract(RoundBox(6, 9, 8.5, 8, 1), RoundBox(7.4, 11.2, 5.7, 4.4, 0)),
                                     Subtract(Subtract(RoundBox(9.5, 5.5, 8.5, 8, 1), RoundBox(10.9, 7.7, 5.7, 4.4, 0)),
                                              RoundBox(6, 9, 8.5, 8, 1))));
  }
}

void AboutPicture() {
  const int w = 586, h = 343;
  Bitmap b = Canvas(w, h, kWhite);
  PaintGradient(b, RoundBox(-10, -10, 230, h + 20, 0), Mix(kAccent, kWhite, 0.1), kAccentDark, 0, h);
  Paint(b, BookGlyph(40, 80, 140), kWhite);
  Paint(b, Segment(110, 124, 110, 192, 4), kAccentDark, 0.7);
  // The right side stays clear for the window's own name, version and notice labels.
  Paint(b, Segment(250, 150, 560, 150, 1.2), kLine);
  FillRect(b, 220, h - 4, w - 220, 4, kAccent);
  Jpeg("skin/en/other/about.jpg", b);
}

// ---- viewer skin ----------------------------------------------------------------------------

Bitmap BarImage(int w, int h, bool top) {
  Bitmap b = Canvas(w, h, kBarTop);
  FillGradient(b, kBarTop, kBarBottom);
  FillRect(b, 0, top ? h - 1 : 0, w, 1, kBorder);
  return b;
}

Bitmap ButtonGlyph(const std::string& name, int size, Rgb ink) {
  Bitmap b = Clear(size, size);
  Paint(b, ToolbarGlyph(name, size * 0.12, size * 0.12, size * 0.76), ink);
  return b;
}

void NavigationStyles() {
  // Bar style "flat": the images and the list picture (pure red is its transparent colour).
  Jpeg("res/navbar/flat/top.jpg", BarImage(100, 35, true));
  Jpeg("res/navbar/flat/bottom.jpg", BarImage(100, 35, false));
  Bitmap thumb = Canvas(120, 24, RgbOf(0xFF0000));
  PaintGradient(thumb, RoundBox(1, 2, 118, 20, 4), kBarTop, kBarBottom, 2, 22);
  for (int i = 0; i < 5; ++i) Paint(thumb, Circle(14 + i * 12, 12, 3), kInk);
  Paint(thumb, Segment(80, 12, 110, 12, 2), kAccent);
  Bmp("res/navbar/flat/thumb.bmp", FlattenOnKey(thumb, RgbOf(0xFF0000)));

  // Button style "flat": one picture per button.
  for (const std::string& name : ToolbarButtonNames())
    Png("res/navbtn/flat/" + name + ".png", ButtonGlyph(name, 30, kInk));
  Bitmap preview = Canvas(120, 90, kForm);
  PaintGradient(preview, RoundBox(0, 30, 120, 30, 0), kBarTop, kBarBottom, 30, 60);
  const char* shown[] = {"firstpage", "previous", "next", "zoomin", "fullscreen"};
  for (int i = 0; i < 5; ++i) Paint(preview, ToolbarGlyph(shown[i], 6 + i * 22, 34, 22), i == 2 ? kAccent : kInk);
  Jpeg("res/navbtn/flat/thumb.jpg", preview);

  // The search field picture of the toolbar.
  Bitmap input = Clear(160, 24);
  Paint(input, RoundBox(0.5, 0.5, 159, 23, 11), kBorder);
  Paint(input, RoundBox(1.5, 1.5, 157, 21, 10), kWhite);
  Paint(input, ToolbarGlyph("search", 136, 2, 20), kInkLight);
  Png("res/other/input.png", input);

  // The button-margin dialog's picture of a button group.
  Bitmap margin = Clear(56, 24);
  Paint(margin, RoundBox(0, 0, 56, 24, 5), kAccent);
  Paint(margin, ToolbarGlyph("previous", 4, 2, 20), kWhite);
  Paint(margin, ToolbarGlyph("next", 32, 2, 20), kWhite);
  Png("skin/en/other/btnmargin.png", margin);
}

// A small picture of a book on a background, used for layout, theme and custom previews.
Bitmap BookScene(int w, int h, Rgb bgTop, Rgb bgBottom, bool bars, Rgb page = kWhite) {
  Bitmap b = Canvas(w, h, bgTop);
  FillGradient(b, bgTop, bgBottom);
  const double bar = bars ? h * 0.11 : 0;
  if (bars) {
    PaintGradient(b, RoundBox(0, 0, w, bar, 0), kBarTop, kBarBottom, 0, bar);
    PaintGradient(b, RoundBox(0, h - bar, w, bar, 0), kBarTop, kBarBottom, h - bar, h);
    for (int i = 0; i < 5; ++i) Paint(b, Circle(w * 0.3 + i * w * 0.1, h - bar / 2, bar * 0.18), kInk);
    Paint(b, RoundBox(w * 0.06, bar * 0.3, w * 0.25, bar * 0.4, bar * 0.2), kInkLight);
  }
  const double bw = w * 0.34, bh = (h - 2 * bar) * 0.72, top = bar + ((h - 2 * bar) - bh) / 2;
  Paint(b, RoundBox(w / 2.0 - bw + 2, top + 3, bw * 2, bh, 2), RgbOf(0x000000), 0.12);
  Paint(b, RoundBox(w / 2.0 - bw, top, bw, bh, 1.5), page);
  Paint(b, RoundBox(w / 2.0, top, bw, bh, 1.5), Mix(page, kForm, 0.4));
  Paint(b, Segment(w / 2.0, top, w / 2.0, top + bh, 1), kLine);
  for (int i = 0; i < 4; ++i) {
    const double y = top + bh * (0.2 + i * 0.12);
    Paint(b, Segment(w / 2.0 - bw * 0.82, y, w / 2.0 - bw * 0.18, y, std::max(1.0, h / 90.0)), kLine);
    Paint(b, Segment(w / 2.0 + bw * 0.18, y, w / 2.0 + bw * 0.82, y, std::max(1.0, h / 90.0)), kLine);
  }
  return b;
}

void LayoutsAndThemes() {
  Jpeg("res/layout/layout1/thumb.jpg", BookScene(120, 90, RgbOf(0xE9ECF1), RgbOf(0xD5DAE2), true));
  Jpeg("res/other/custom.jpg", BookScene(240, 180, RgbOf(0xEEF1F5), RgbOf(0xDCE1E8), true));
  Jpeg("res/templates/theme/classic01.jpg", BookScene(240, 180, RgbOf(0xEEF1F5), RgbOf(0xD3D9E2), true));
  Jpeg("res/templates/theme/slate01.jpg", BookScene(240, 180, RgbOf(0x56606E), RgbOf(0x343B45), true));
  Jpeg("res/templates/theme/ocean01.jpg", BookScene(240, 180, Mix(kAccent, kWhite, 0.55), kAccent, true));

  // Feature themes: the book scene with one badge telling the feature.
  for (const char* name : {"landscape", "hardpage", "rightToleft", "openbook"}) {
    Bitmap b = BookScene(240, 180, RgbOf(0xF4F6F9), RgbOf(0xE1E6ED), false);
    Paint(b, Circle(208, 30, 20), kAccent);
    const std::string n = name;
    if (n == "landscape") Paint(b, RoundBox(196, 22, 24, 16, 2), kWhite);
    if (n == "hardpage")
      Paint(b, RoundBox(199, 20, 18, 22, 2), kWhite), Paint(b, RoundBox(203, 24, 10, 14, 1), kAccent);
    if (n == "rightToleft")
      Paint(b, Union(Segment(198, 30, 218, 30, 3), Union(Segment(198, 30, 205, 23, 3), Segment(198, 30, 205, 37, 3))),
            kWhite);
    if (n == "openbook") Paint(b, BookGlyph(193, 15, 30), kWhite);
    Jpeg(std::string("res/templates/feature/") + name + ".jpg", b);
  }
}

// ---- libraries: preloaders, effects, clipart, thumbnail styles, backgrounds --------------------

// The libraries' own files are SVG pictures under res/ (effects, preloaders and moving backgrounds
// animate themselves with CSS); what is drawn here are the palettes' preview pictures of them.
void Libraries() {
  // Preloaders: the list's pictures.
  Bitmap tunnel = Canvas(120, 90, RgbOf(0xF4F6F9));
  for (int i = 4; i >= 1; --i) Paint(tunnel, Ring(60, 45, i * 9.0, 3), Mix(kAccent, kWhite, (i - 1) * 0.2));
  Jpeg("res/preloader/tunnel.jpg", tunnel);
  Bitmap dots = Canvas(120, 90, RgbOf(0xF4F6F9));
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265358979 / 4;
    Paint(dots, Circle(60 + 22 * std::cos(a), 45 + 22 * std::sin(a), 3 + i * 0.5), kAccent, 0.3 + i * 0.09);
  }
  Jpeg("res/preloader/dots.jpg", dots);

  // Page effects (cover the page) and clipart (small pictures placed on a page).
  Bitmap snow = Canvas(80, 80, RgbOf(0x9FB9E3));
  FillGradient(snow, RgbOf(0xB8CCEE), RgbOf(0x6F93D0));
  const double flakes[][3] = {{14, 12, 3}, {40, 22, 2}, {64, 10, 3}, {24, 40, 2},
                              {56, 46, 3}, {12, 64, 2}, {44, 66, 3}, {70, 70, 2}};
  for (const auto& f : flakes) Paint(snow, Circle(f[0], f[1], f[2]), kWhite);
  Jpeg("res/effect/snow.jpg", snow);
  Bitmap glow = Canvas(80, 80, kWhite);
  constexpr Rgb kGold = RgbOf(0xFFD45A);
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265358979 / 4;
    Paint(glow, Segment(40, 40, 40 + 36 * std::cos(a), 40 + 36 * std::sin(a), 3), kGold, 0.45);
  }
  for (int i = 6; i >= 1; --i) Paint(glow, Circle(40, 40, i * 5.0), Mix(RgbOf(0xFFF6C8), kGold, i / 6.0), 0.5);
  Jpeg("res/effect/glow.jpg", glow);
  Bitmap bubbles = Canvas(80, 80, RgbOf(0xF4F8FE));
  const double rising[][3] = {{16, 62, 7}, {38, 50, 5}, {58, 64, 9}, {26, 30, 4},
                              {52, 26, 6}, {66, 40, 3}, {14, 14, 3}};
  for (const auto& b : rising) {
    Paint(bubbles, Circle(b[0], b[1], b[2]), RgbOf(0x78B4F0), 0.25);
    Paint(bubbles, Ring(b[0], b[1], b[2], 1.5), RgbOf(0x4F8FE0));
  }
  Jpeg("res/effect/bubbles.jpg", bubbles);

  // Each preview follows its SVG picture (the same 60 x 60 view box): shapes in order, each in its colour.
  struct Layer {
    Sdf shape;
    Rgb colour;
  };
  // A five-pointed star as a pentagon with a triangle on each side (the polygons must be convex).
  auto star = [](double cx, double cy, double outer, double inner) {
    std::vector<std::pair<double, double>> p;
    for (int k = 0; k < 10; ++k) {
      const double a = (-90 + 36 * k) * 3.14159265358979 / 180, r = k % 2 ? inner : outer;
      p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Sdf shape = Polygon({p[1], p[3], p[5], p[7], p[9]});
    for (int k = 0; k < 10; k += 2) shape = Union(shape, Polygon({p[(k + 9) % 10], p[k], p[k + 1]}));
    return shape;
  };
  constexpr Rgb kSun = RgbOf(0xF2B705), kFace = RgbOf(0x4A3500);
  const std::pair<const char*, std::vector<Layer>> clips[] = {
      {"res/elements/funny/smile",
       {{Circle(30, 30, 24.75), RgbOf(0xC98F00)},
        {Circle(30, 30, 23.25), kSun},
        {Union(Union(Circle(22, 24, 3.5), Circle(38, 24, 3.5)),
               Intersection(Ring(30, 30, 14, 4), RoundBox(10, 33, 40, 20, 0))),
         kFace}}},
      {"res/elements/funny/star",
       {{star(30, 32, 25, 10.5), RgbOf(0xF28C28)},
        {Union(Circle(25.5, 29, 2.2), Circle(34.5, 29, 2.2)), RgbOf(0x5A2A00)}}},
      {"res/elements/shapes/arrow",
       {{Union(RoundBox(8, 24, 30, 12, 2), Polygon({{34, 12}, {54, 30}, {34, 48}})), kAccent}}},
      {"res/elements/shapes/heart",
       {{Union(Union(Circle(21, 24, 12), Circle(39, 24, 12)), Polygon({{10.5, 30}, {49.5, 30}, {30, 52}})),
         RgbOf(0xD64545)}}},
      {"res/elements/shapes/bubble",
       {{Union(RoundBox(5, 8, 50, 32, 9), Polygon({{15, 38}, {29, 38}, {12, 53}})), kAccent},
        {Union(Union(Circle(19, 24, 3.5), Circle(30, 24, 3.5)), Circle(41, 24, 3.5)), kWhite}}},
      {"res/elements/shapes/badge",
       {{Union(Polygon({{18, 34}, {27, 38}, {21, 56}, {16, 50}}), Polygon({{42, 34}, {33, 38}, {39, 56}, {44, 50}})),
         kAccentDark},
        {Circle(30, 24, 18), kSun},
        {Ring(30, 24, 13, 2), kWhite},
        {star(30, 24.5, 9.5, 4), kWhite}}},
  };
  for (const auto& [path, layers] : clips) {
    Bitmap b = Canvas(60, 60, kWhite);
    for (const Layer& layer : layers) Paint(b, layer.shape, layer.colour);
    Jpeg(std::string(path) + ".jpg", b);
  }

  // Thumbnail styles: how a page thumbnail is framed.
  for (const char* style : {"plain", "shadow", "rounded"}) {
    Bitmap b = Canvas(80, 60, kForm);
    const std::string s = style;
    if (s == "shadow") Paint(b, RoundBox(25, 11, 34, 44, 1), RgbOf(0x000000), 0.25);
    Paint(b, RoundBox(22, 8, 34, 44, s == "rounded" ? 6 : 0), s == "plain" ? kBorder : kWhite);
    Paint(b, RoundBox(23, 9, 32, 42, s == "rounded" ? 5 : 0), kWhite);
    for (int i = 0; i < 3; ++i) Paint(b, Segment(27, 17.5 + i * 7, 51, 17.5 + i * 7, 1.5), kLine);
    Jpeg(std::string("res/thumbstyle/") + style + ".jpg", b);
  }

  // Backgrounds: static pictures (one with a small preview, one tiled by name, one with its INI)
  // and one dynamic background (a movie with its preview picture).
  Bitmap soft = Canvas(1024, 768, kWhite);
  FillGradient(soft, RgbOf(0xF3F6FA), RgbOf(0xC9D6EA));
  Jpeg("res/background/static/soft_blue.jpg", soft);
  Bitmap softThumb = Canvas(160, 120, kWhite);
  FillGradient(softThumb, RgbOf(0xF3F6FA), RgbOf(0xC9D6EA));
  Jpeg("res/background/static/soft_blue_thumb.jpg", softThumb);
  Bitmap tile = Canvas(32, 32, RgbOf(0xF5F6F8));
  Paint(tile, Circle(8, 8, 2), kLine);
  Paint(tile, Circle(24, 24, 2), kLine);
  Jpeg("res/background/static/tile_dots.jpg", tile);
  Bitmap paper = Canvas(800, 600, RgbOf(0xFBFAF7));
  for (int y = 40; y < 600; y += 40) Paint(paper, Segment(0, y + 0.5, 800, y + 0.5, 1), RgbOf(0xE7E4DC));
  Jpeg("res/background/static/paper.jpg", paper);
  Bitmap slate = Canvas(800, 600, kWhite);
  FillGradient(slate, RgbOf(0x4A5360), RgbOf(0x2B3038));
  Jpeg("res/background/static/center_slate.jpg", slate);
  // The moving background's first moment: its sea and three waves (the 900 x 600 scene at a fifth).
  Bitmap waves = Canvas(160, 120, kWhite);
  FillGradient(waves, RgbOf(0xACC5EF), kAccent);
  auto below = [](double base, double amplitude) -> Sdf {
    return [=](double x, double y) {
      return (base - amplitude * std::sin((x + 10) * 5 * 2 * 3.14159265358979 / 900)) / 5 - y;
    };
  };
  Paint(waves, below(330, 30), kWhite, 0.22);
  Paint(waves, below(400, 25), kWhite, 0.18);
  Paint(waves, below(480, 20), RgbOf(0x1E56B3), 0.35);
  Jpeg("res/background/dynamic/waves.jpg", waves);
  Bitmap grid = Canvas(64, 64, RgbOf(0xF7F8FA));
  FillRect(grid, 0, 63, 64, 1, kLine);
  FillRect(grid, 63, 0, 1, 64, kLine);
  Jpeg("res/background/pattern/tile_grid.jpg", grid);
}

// ---- reader language flags --------------------------------------------------------------------

void Flags() {
  // 24 x 16 pictures made of the flags' plain stripes; "none" for a language without a flag.
  auto stripes = [](const std::string& code, bool vertical, std::vector<uint32_t> colours) {
    Bitmap b = Clear(24, 16);
    const int n = int(colours.size());
    for (int i = 0; i < n; ++i) {
      if (vertical)
        FillRect(b, 24 * i / n, 0, 24 * (i + 1) / n - 24 * i / n, 16, RgbOf(colours[i]));
      else
        FillRect(b, 0, 16 * i / n, 24, 16 * (i + 1) / n - 16 * i / n, RgbOf(colours[i]));
    }
    Png("res/flags/" + code + ".png", b);
  };
  stripes("de", false, {0x000000, 0xDD0000, 0xFFCE00});
  stripes("fr", true, {0x0055A4, 0xFFFFFF, 0xEF4135});
  stripes("it", true, {0x009246, 0xFFFFFF, 0xCE2B37});
  stripes("nl", false, {0xAE1C28, 0xFFFFFF, 0x21468B});
  stripes("ru", false, {0xFFFFFF, 0x0039A6, 0xD52B1E});
  stripes("pl", false, {0xFFFFFF, 0xDC143C});
  stripes("uk", false, {0x0057B7, 0xFFD700});
  {
    Bitmap es = Clear(24, 16);
    FillRect(es, 0, 0, 24, 16, RgbOf(0xAA151B));
    FillRect(es, 0, 4, 24, 8, RgbOf(0xF1BF00));
    Png("res/flags/es.png", es);
  }
  {
    Bitmap ja = Canvas(24, 16, kWhite);
    Paint(ja, Circle(12, 8, 4.8), RgbOf(0xBC002D));
    Png("res/flags/ja.png", ja);
  }
  {
    // Blue field, white and red diagonals, white and red cross.
    Bitmap en = Canvas(24, 16, RgbOf(0x012169));
    Paint(en, Union(Segment(0, 0, 24, 16, 3.2), Segment(24, 0, 0, 16, 3.2)), kWhite);
    Paint(en, Union(Segment(0, 0, 24, 16, 1.1), Segment(24, 0, 0, 16, 1.1)), RgbOf(0xC8102E));
    FillRect(en, 0, 5, 24, 6, kWhite);
    FillRect(en, 9, 0, 6, 16, kWhite);
    FillRect(en, 0, 6, 24, 4, RgbOf(0xC8102E));
    FillRect(en, 10, 0, 4, 16, RgbOf(0xC8102E));
    Png("res/flags/en.png", en);
  }
  {
    Bitmap pt = Canvas(24, 16, RgbOf(0xFF0000));
    FillRect(pt, 0, 0, 10, 16, RgbOf(0x006600));
    Paint(pt, Circle(10, 8, 3.6), RgbOf(0xFFCC00));
    Paint(pt, Circle(10, 8, 2.2), RgbOf(0xFF0000));
    Png("res/flags/pt.png", pt);
  }
  {
    Bitmap cs = Canvas(24, 16, kWhite);
    FillRect(cs, 0, 8, 24, 8, RgbOf(0xD7141A));
    Paint(cs, Polygon({{0, 0}, {12, 8}, {0, 16}}), RgbOf(0x11457E));
    Png("res/flags/cs.png", cs);
  }
  // The Nordic crosses: field, cross, and an inner cross where there is one.
  auto nordic = [](const std::string& code, uint32_t field, uint32_t cross, int inner, uint32_t innerColour) {
    Bitmap b = Canvas(24, 16, RgbOf(field));
    FillRect(b, 0, 6, 24, 4, RgbOf(cross));
    FillRect(b, 7, 0, 4, 16, RgbOf(cross));
    if (inner > 0) {
      FillRect(b, 0, 7, 24, 2, RgbOf(innerColour));
      FillRect(b, 8, 0, 2, 16, RgbOf(innerColour));
    }
    Png("res/flags/" + code + ".png", b);
  };
  nordic("sv", 0x006AA7, 0xFECC00, 0, 0);
  nordic("da", 0xC8102E, 0xFFFFFF, 0, 0);
  nordic("no", 0xBA0C2F, 0xFFFFFF, 1, 0x00205B);
  nordic("fi", 0xFFFFFF, 0x002F6C, 0, 0);
  {
    Bitmap tr = Canvas(24, 16, RgbOf(0xE30A17));
    Paint(tr, Subtract(Circle(9, 8, 4), Circle(10.2, 8, 3.2)), kWhite);
    Paint(tr, Circle(14.5, 8, 1.3), kWhite);
    Png("res/flags/tr.png", tr);
  }
  {
    Bitmap el = Canvas(24, 16, kWhite);
    for (int i = 0; i < 9; i += 2) FillRect(el, 0, i * 16 / 9, 24, (i + 1) * 16 / 9 - i * 16 / 9, RgbOf(0x0D5EAF));
    FillRect(el, 0, 0, 9, 9, RgbOf(0x0D5EAF));
    FillRect(el, 0, 3, 9, 2, kWhite);
    FillRect(el, 3, 0, 2, 9, kWhite);
    Png("res/flags/el.png", el);
  }
  {
    Bitmap he = Canvas(24, 16, kWhite);
    FillRect(he, 0, 2, 24, 2, RgbOf(0x0038B8));
    FillRect(he, 0, 12, 24, 2, RgbOf(0x0038B8));
    Paint(he, Ring(12, 8, 2.6, 0.9), RgbOf(0x0038B8));
    Png("res/flags/he.png", he);
  }
  {
    Bitmap zh = Canvas(24, 16, RgbOf(0xEE1C25));
    Paint(zh, Circle(5, 4.5, 2.4), RgbOf(0xFFFF00));
    const std::pair<double, double> stars[] = {{9.5, 2.0}, {11.0, 4.0}, {11.0, 6.5}, {9.5, 8.5}};
    for (const auto& [x, y] : stars) Paint(zh, Circle(x, y, 0.8), RgbOf(0xFFFF00));
    Png("res/flags/zh.png", zh);
  }
  {
    Bitmap ko = Canvas(24, 16, kWhite);
    Paint(ko, Intersection(Circle(12, 8, 4), RoundBox(0, 0, 24, 8, 0)), RgbOf(0xCD2E3A));
    Paint(ko, Intersection(Circle(12, 8, 4), RoundBox(0, 8, 24, 8, 0)), RgbOf(0x0047A0));
    const std::pair<double, double> bars[] = {{4.0, 3.5}, {20.0, 3.5}, {4.0, 12.5}, {20.0, 12.5}};
    for (const auto& [x, y] : bars) Paint(ko, Segment(x - 1.8, y, x + 1.8, y, 1.6), RgbOf(0x000000));
    Png("res/flags/ko.png", ko);
  }
  {
    Bitmap none = Clear(24, 16);
    Paint(none, RoundBox(0.5, 0.5, 23, 15, 2), kBorder);
    Paint(none, RoundBox(1.5, 1.5, 21, 13, 1.5), kWhite);
    Paint(none, Segment(6, 12, 18, 4, 1.4), kInkLight);
    Png("res/flags/none.png", none);
  }
}

// ---- movies ----------------------------------------------------------------------------------

void Movies() {
  Swf("res/files/book.swf", 900, 600, 2);
  Swf("res/files/framework.swf", 900, 600, 1);
  Swf("res/files/js/expressInstall.swf", 215, 138, 1);
  Swf("res/other/mag.swf", 900, 600, 1);
  Swf("res/other/PageEditor.swf", 400, 500, 1);
  Swf("res/other/PageEditor_single.swf", 800, 500, 1);
  Swf("res/other/videoskin.swf", 320, 40, 1, 0x333333);
  Swf("res/other/loading.swf", 200, 200, 12);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  try {
    gOut = argv[1];
    fs::create_directories(gOut);
    Movies();
    const std::string ico = IcoFile({16, 24, 32, 48});
    WriteBytes("skin/en/common/qbm.ico", ico);
    WriteBytes("skin/en/ico/qbm.ico", ico);
    DialogSkin("skin/en/common/");
    MainWindowSkin("skin/en/common/");
    AboutPicture();
    NavigationStyles();
    LayoutsAndThemes();
    Libraries();
    Flags();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tl_make_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
