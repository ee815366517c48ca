/*
 * Turns the text of PDF pages into words with boxes on the shown page and writes them as JSON.
 * Glyphs pass through a frame that maps page points to fractions of the turned crop box; a builder
 * gathers them until a blank or a gap ends the word, then scales the box to whole units and works
 * out the character shares. One builder serves a whole page, so it needs a flush after the last
 * glyph. The file writer walks the pages of the first chapter and keeps a list for a page even
 * when it is empty, so that list positions match page positions.
 */
#include "production/SearchWords.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/text/PageTextCharacters.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr int kUnit = 10000;
constexpr int kCropBox = 2;  // the facade's box number

struct Point {
  double x = 0, y = 0;
};

// Maps page points to the shown picture. The angle is brought into 0 to 359 first, so -90 becomes
// 270 and 450 becomes 90; an angle that is no quarter turn is treated as unturned.
class PageFrame {
 public:
  PageFrame(double left, double bottom, double right, double top, int rotation)
      : left_(left), bottom_(bottom), right_(right), top_(top), rotation_(((rotation % 360) + 360) % 360) {}
  // Must hold before Shown is called, which divides by both sides. A NaN edge fails the comparison
  // and so counts as unusable.
  bool Usable() const { return right_ - left_ > 0.5 && top_ - bottom_ > 0.5; }

  // A page point as fractions of the shown page from its top-left corner.
  Point Shown(const Point& p) const {
    // The vertical axis is flipped, since page coordinates grow upward and the picture's downward.
    // In a box 200 wide and 100 high, the point (50, 90) gives nx 0.25 and ny 0.1; with a rotation
    // of 90 it is shown at (0.9, 0.25).
    const double nx = (p.x - left_) / (right_ - left_), ny = (top_ - p.y) / (top_ - bottom_);
    switch (rotation_) {
      case 90:
        return {1 - ny, nx};
      case 180:
        return {1 - nx, 1 - ny};
      case 270:
        return {ny, 1 - nx};
      default:
        return {nx, ny};
    }
  }

 private:
  double left_, bottom_, right_, top_;
  int rotation_;
};

int ToUnit(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * kUnit)); }

// An empty text is blank too, so a glyph without text ends the current word.
bool IsBlank(const std::u16string& text) {
  for (const char16_t c : text)
    if (c != u' ' && c != u'\t' && c != 0xA0 && c != 0x3000 && c != u'\r' && c != u'\n') return false;
  return true;
}

constexpr std::string_view kShareDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr double kShareSteps = 16;  // steps of a share digit in the mean advance

// Each character's share of a word whose characters begin at `along` (from the edge where the text
// starts) and which is `length` long: empty when they share it evenly within a tenth of a character,
// as the reader then shares it itself.
std::string CharacterShares(const std::vector<double>& along, double length) {
  const size_t n = along.size();
  if (n < 2 || !(length > 0)) return {};
  const double mean = length / double(n);
  std::string shares;
  bool uneven = false;
  double begin = 0;  // where the character begins; the first one at the word's edge
  for (size_t i = 0; i < n; ++i) {
    double end = length;
    // Clamping to begin..length keeps a share from being negative when a character starts before
    // its predecessor; a start that is not finite gives the predecessor no width. For starts 0, 6,
    // 8 and length 12 the mean is 4 and the ends are 6, 8, 12, so the shares are 24, 8 and 16
    // sixteenths, written "YIQ".
    if (i + 1 < n) end = std::isfinite(along[i + 1]) ? std::clamp(along[i + 1], begin, length) : begin;
    // Compares the running end with its even place, not single widths, so small deviations that
    // add up count as well.
    uneven = uneven || std::fabs(end - mean * double(i + 1)) > 0.1 * mean;
    const long digit = std::lround(std::clamp((end - begin) / mean * kShareSteps, 0.0, 63.0));
    shares += kShareDigits[static_cast<size_t>(digit)];
    begin = end;
  }
  return uneven ? shares : std::string();
}

// Characters of one word as they come, and the box around them on the shown page.
class WordBuilder {
 public:
  WordBuilder(const PageFrame& frame, std::vector<TPageWord>& words) : frame_(frame), words_(words) {}

  bool Empty() const { return text_.empty(); }

  // Adds the glyph's letters with their starts and widens the word's box. Control characters are
  // dropped from the text, but the glyph's corners still count.
  void Add(const TPDFTextGlyph& g) {
    std::u16string letters;
    for (const char16_t c : g.text) {
      const std::u16string_view expanded = CompatibilityLetters(c);
      if (!expanded.empty())
        letters += expanded;
      else if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F))
        letters += c;
    }
    // The letters of one glyph (a ligature's, a surrogate pair) share its advance.
    const Point start = frame_.Shown({g.x0, g.y0}), end = frame_.Shown({g.x1, g.y1});
    // A glyph giving three letters that runs from 0.30 to 0.36 starts them at 0.30, 0.32 and 0.34.
    // One start per UTF-16 unit keeps starts_ as long as text_, which Place checks.
    for (size_t k = 0; k < letters.size(); ++k) {
      const double f = double(k) / double(letters.size());
      starts_.push_back({start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f});
    }
    text_ += letters;
    if (!letters.empty() && std::isfinite(end.x) && std::isfinite(end.y)) end_ = end;
    // The two ends of the base line and the same points raised by the up vector. Taking the
    // extremes of the four corners also boxes slanted or turned text.
    const Point corners[4] = {{g.x0, g.y0}, {g.x1, g.y1}, {g.x1 + g.upX, g.y1 + g.upY}, {g.x0 + g.upX, g.y0 + g.upY}};
    for (const Point& c : corners) {
      const Point p = frame_.Shown(c);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      x0_ = std::min(x0_, p.x);
      y0_ = std::min(y0_, p.y);
      x1_ = std::max(x1_, p.x);
      y1_ = std::max(y1_, p.y);
    }
  }

  // Ends the word and makes the builder ready for the next one; with nothing collected it adds
  // nothing. Text, starts and box are cleared whether the word was kept or dropped.
  void Flush() {
    // A word wholly off the picture cannot be marked on it.
    if (!text_.empty() && words_.size() < kMaxPageWords && x1_ > 0 && y1_ > 0 && x0_ < 1 && y0_ < 1) {
      TPageWord word(platform::Utf16ToUtf8(text_), ToUnit(x0_), ToUnit(y0_), ToUnit(x1_), ToUnit(y1_));
      Place(word);
      words_.push_back(std::move(word));
    }
    text_.clear();
    starts_.clear();
    // The box starts inside out, so a word without one finite corner fails the x1_ > 0 test above
    // and is dropped.
    x0_ = y0_ = 2;
    x1_ = y1_ = -1;
  }

 private:
  // The way the word runs on the shown page and where its characters begin along it.
  void Place(TPageWord& word) const {
    if (starts_.size() < 2 || starts_.size() != text_.size()) return;
    // The larger part of the way from the first start to the last end decides the direction: 0.02
    // across and 0.30 down is downward text. Positive dy means down, as shown coordinates grow
    // that way.
    const double dx = end_.x - starts_.front().x, dy = end_.y - starts_.front().y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const bool across = std::fabs(dx) >= std::fabs(dy);
    word.direction = across ? (dx >= 0 ? TPageWord::kRightward : TPageWord::kLeftward)
                            : (dy >= 0 ? TPageWord::kDownward : TPageWord::kUpward);
    // Clamped as ToUnit clamps the box, so the shares refer to the box that is written and not to
    // parts off the page.
    const double left = std::clamp(x0_, 0.0, 1.0), right = std::clamp(x1_, 0.0, 1.0);
    const double top = std::clamp(y0_, 0.0, 1.0), bottom = std::clamp(y1_, 0.0, 1.0);
    std::vector<double> along;
    for (const Point& p : starts_) {
      switch (word.direction) {
        case TPageWord::kRightward:
          along.push_back(p.x - left);
          break;
        case TPageWord::kLeftward:
          along.push_back(right - p.x);
          break;
        case TPageWord::kDownward:
          along.push_back(p.y - top);
          break;
        default:
          along.push_back(bottom - p.y);
          break;
      }
    }
    word.shares = CharacterShares(along, across ? right - left : bottom - top);
  }

  const PageFrame& frame_;
  std::vector<TPageWord>& words_;
  std::u16string text_;
  std::vector<Point> starts_;  // where each character of text_ begins
  Point end_;                  // where the last glyph ends
  double x0_ = 2, y0_ = 2, x1_ = -1, y1_ = -1;
};

// Whether the next character starts a new word: a gap along the base line of more than 0.15 of the
// font size (the text's own word gaps), a step back, or a move off the line.
bool StartsWord(const TPDFTextGlyph& last, const TPDFTextGlyph& next) {
  const double size = std::hypot(last.upX, last.upY);
  const double bx = last.x1 - last.x0, by = last.y1 - last.y0, length = std::hypot(bx, by);
  // Without a usable font size there is nothing to measure gaps against, so the next glyph starts
  // a new word.
  if (!(size > 0)) return true;
  const double dx = next.x0 - last.x1, dy = next.y0 - last.y1;
  // The step projected on the base line, which also works for turned text. At size 10, a gap of
  // 1.2 stays in the word and one of 1.8 exceeds the limit of 1.5 and starts another.
  const double along = length > 0 ? (dx * bx + dy * by) / length : dx;
  const double across = length > 0 ? std::fabs(-dx * by + dy * bx) / length : std::fabs(dy);
  return along > 0.15 * size || along < -0.5 * size || across > 0.3 * size;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static const char* digits = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Where char is signed, the bytes of a multibyte UTF-8 character are negative and would pass
    // the test for control characters below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

std::vector<TPageWord> CurrentPageWords(TVellix& Facade) {
  std::vector<TPageWord> words;
  const PageFrame frame(Facade.PageBoxValue(kCropBox, 0), Facade.PageBoxValue(kCropBox, 5),
                        Facade.PageBoxValue(kCropBox, 4), Facade.PageBoxValue(kCropBox, 1), Facade.PageRotation());
  std::vector<TPDFTextGlyph> glyphs;
  if (!frame.Usable() || !Facade.PageTextGlyphs(glyphs)) return words;
  WordBuilder word(frame, words);
  // Points into glyphs, which stays unchanged during the loop. It is null at the start and after a
  // blank, where no gap needs measuring.
  const TPDFTextGlyph* last = nullptr;
  for (const TPDFTextGlyph& g : glyphs) {
    if (IsBlank(g.text)) {
      word.Flush();
      last = nullptr;
      continue;
    }
    if (last && StartsWord(*last, g)) word.Flush();
    word.Add(g);
    last = &g;
  }
  // The last word has no blank after it to end it.
  word.Flush();
  return words;
}

std::vector<TPageWord> PdfFileWords(const std::string& NativePdfPath) {
  TVellix facade;
  if (facade.OpenDocumentFile(NativePdfPath) <= 0 || facade.ActivatePage(1) != 1) return {};
  return CurrentPageWords(facade);
}

std::string SearchWordsJson(const std::vector<std::vector<TPageWord>>& Pages) {
  std::string out = "{\"version\":1,\"unit\":" + std::to_string(kUnit) + ",\"pages\":[";
  for (size_t p = 0; p < Pages.size(); ++p) {
    if (p) out += ",\n";
    out += '[';
    for (size_t w = 0; w < Pages[p].size(); ++w) {
      const TPageWord& word = Pages[p][w];
      if (w) out += ',';
      out += '[';
      AppendJsonString(out, word.text);
      for (const int v : {word.x0, word.y0, word.x1, word.y1}) out += "," + std::to_string(v);
      // The two extras are told apart by position, so a direction needs the shares before it even
      // when they are empty: an even leftward word ends in "",1.
      if (!word.shares.empty() || word.direction != TPageWord::kRightward) {
        out += ',';
        AppendJsonString(out, word.shares);
      }
      if (word.direction != TPageWord::kRightward) out += "," + std::to_string(word.direction);
      out += ']';
    }
    out += ']';
  }
  out += "]}\n";
  return out;
}

bool WriteSearchWords(const std::string& F, const TMBook& Book) {
  const std::string target = F + "res\\other\\searchwords.json";
  try {
    std::vector<std::vector<TPageWord>> pages;
    if (Book.Chapters().Count() > 0) {
      const TMPages& list = Book.Chapters().GetItem(0)->Pages();
      for (int k = 0; k < list.Count(); ++k) {
        const std::string& pdf = list.GetItem(k)->download;
        std::vector<TPageWord> words;
        if (!pdf.empty() && platform::AsciiLowerCase(platform::ExtractFileExt(pdf)) == ".pdf") {
          const auto native = platform::ToNativePath(platform::PathHasDrive(pdf) ? pdf : GetWorkFilesPath(true) + pdf);
          if (platform::FileExists(native)) words = PdfFileWords(native.string());
        }
        // Added even without words; otherwise the lists of later pages would move up by one.
        pages.push_back(std::move(words));
      }
    }
    platform::ForceDirectories(platform::ToNativePath(target).parent_path());
    platform::WriteFileBytes(platform::ToNativePath(target), SearchWordsJson(pages));
    return true;
  } catch (const std::exception& e) {
    WriteLog("[WriteSearchWords]: Error: " + platform::ToSlashes(target) + ": " + e.what());
    return false;
  }
}
