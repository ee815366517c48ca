#include "jbig2_empty_streams.h"

#include <algorithm>

namespace jbig2test {

namespace {

const Bitmap kLetter = Bitmap::FromRows({"......", "..##..", ".#..#.", ".#..#.", ".####.", ".#..#.", ".#..#."});
constexpr int kPageWidth = 40, kPageHeight = 20;
constexpr int kLetterX = 25, kLetterY = 10;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The region segment information field, combination operator OR.
Bytes RegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  Bytes d;
  Put32(d, width);
  Put32(d, height);
  Put32(d, x);
  Put32(d, y);
  d.push_back(0);
  return d;
}

struct GenericCoding {
  int templateId = 0;
  bool typicalPrediction = false;
  bool mmr = false;
  bool usualAdaptivePixels = true;
};

// A generic region segment's data: the picture at (x, y), arithmetic coded (a picture with pixels
// without typical prediction) or, without pixels, MMR coded.
Bytes GenericRegion(const GenericCoding& c, const Bitmap& picture, uint32_t x, uint32_t y) {
  Bytes d = RegionInfo(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), x, y);
  d.push_back(static_cast<uint8_t>((c.mmr ? 1 : 0) | c.templateId << 1 | (c.typicalPrediction ? 8 : 0)));
  if (c.mmr) {
    d.insert(d.end(), {0x00, 0x00});  // nothing to code; the decoder skips to the segment's end
    return d;
  }
  int atX[4] = {3, -3, 2, -2}, atY[4] = {-1, -1, -2, -2};
  if (c.templateId != 0) atX[0] = c.templateId == 1 ? 3 : 2;
  if (!c.usualAdaptivePixels) {
    const int otherX[4] = {-4, 4, -3, 3}, otherY[4] = {-1, -1, -2, -2};
    std::copy(otherX, otherX + 4, atX);
    std::copy(otherY, otherY + 4, atY);
  }
  for (int k = 0; k < (c.templateId == 0 ? 4 : 1); ++k) {
    d.push_back(static_cast<uint8_t>(atX[k]));
    d.push_back(static_cast<uint8_t>(atY[k]));
  }
  MQEncoder mq;
  Stats stats(65536, 0);
  EncodeGeneric(mq, stats, c.templateId, atX, atY, picture);
  const Bytes coded = mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// The letter as an immediate generic region (template 0), after the segments under test.
Bytes Letter(uint32_t number) { return Segment(number, 38, {}, GenericRegion({}, kLetter, kLetterX, kLetterY)); }

Bitmap PageWithLetter() {
  Bitmap page(kPageWidth, kPageHeight);
  page.Or(kLetter, kLetterX, kLetterY);
  return page;
}

// A page of the usual size, the segments, the letter and the end of the page.
Bytes Page(std::initializer_list<Bytes> segments) {
  Bytes stream = Segment(0, 48, {}, PageInformation(kPageWidth, kPageHeight));
  for (const Bytes& s : segments) stream.insert(stream.end(), s.begin(), s.end());
  return Join({stream, Letter(20), Segment(21, 49, {}, {})});
}

// An immediate refinement region at (2, 2) of the page (no referred-to segment) or of the region it
// refers to; typical prediction as given, data without decisions.
Bytes RefinementRegion(uint32_t width, uint32_t height, int templateId, bool typicalPrediction) {
  Bytes d = RegionInfo(width, height, 2, 2);
  d.push_back(static_cast<uint8_t>(templateId | (typicalPrediction ? 2 : 0)));
  if (templateId == 0) d.insert(d.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // (-1, -1) twice
  const Bytes coded = MQEncoder().Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// A symbol dictionary coded arithmetically (template 0, generic symbols), its symbols in height
// classes of the given heights, every symbol exported.
Bytes ArithmeticDictionary(const std::vector<std::vector<Bitmap>>& classes) {
  Coder coder(false, 0, 0);
  Stats generic(65536, 0);
  const int atX[4] = {3, -3, 2, -2}, atY[4] = {-1, -1, -2, -2};
  int height = 0;
  uint32_t count = 0;
  for (const std::vector<Bitmap>& symbols : classes) {
    coder.Integer('D', coder.iadh, symbols.front().height - height);
    height = symbols.front().height;
    int width = 0;
    for (const Bitmap& s : symbols) {
      coder.Integer('B', coder.iadw, s.width - width);
      width = s.width;
      EncodeGeneric(coder.mq, generic, 0, atX, atY, s);
      ++count;
    }
    coder.Integer('B', coder.iadw, std::nullopt);
  }
  coder.Integer('A', coder.iaex, 0);
  coder.Integer('A', coder.iaex, static_cast<int32_t>(count));
  Bytes d;
  Put16(d, 0);
  for (int k = 0; k < 4; ++k) {
    d.push_back(static_cast<uint8_t>(atX[k]));
    d.push_back(static_cast<uint8_t>(atY[k]));
  }
  Put32(d, count);
  Put32(d, count);
  const Bytes coded = coder.mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// A symbol dictionary coded with the standard Huffman tables (height deltas with table E, which has
// 0), each height class one collective bitmap: stored plain, or, for a class without pixels, as
// `mmrBytes` bytes of MMR data.
Bytes HuffmanDictionary(const std::vector<std::vector<Bitmap>>& classes, int mmrBytes) {
  BitWriter w;
  int height = 0;
  uint32_t count = 0;
  for (const std::vector<Bitmap>& symbols : classes) {
    w.Value('E', symbols.front().height - height);
    height = symbols.front().height;
    int width = 0, total = 0;
    for (const Bitmap& s : symbols) {
      w.Value('B', s.width - width);
      width = s.width;
      total += s.width;
      ++count;
    }
    w.Value('B', std::nullopt);
    if (total == 0 && mmrBytes > 0) {
      w.Value('A', mmrBytes);
      w.Align();
      for (int k = 0; k < mmrBytes; ++k) w.Bits(0, 8);
      continue;
    }
    w.Value('A', 0);
    w.Align();
    for (int y = 0; y < height; ++y) {
      for (const Bitmap& s : symbols)
        for (int x = 0; x < s.width; ++x) w.Bits(static_cast<uint32_t>(s.At(x, y)), 1);
      w.Align();
    }
  }
  w.Value('A', 0);
  w.Value('A', static_cast<int32_t>(count));
  Bytes d;
  Put16(d, 0x0005);  // Huffman, height deltas with table E
  Put32(d, count);
  Put32(d, count);
  d.insert(d.end(), w.bytes.begin(), w.bytes.end());
  return d;
}

// An immediate text region (arithmetic, top-left corner, OR) of width x height at (0, 0) placing the
// instances of the symbols; refinement template 1 when an instance is refined.
Bytes TextRegion(uint32_t width, uint32_t height, const std::vector<const Bitmap*>& symbols,
                 const std::vector<Instance>& instances) {
  bool refine = false;
  for (const Instance& i : instances) refine = refine || i.refinement.has_value();
  Bytes d = RegionInfo(width, height, 0, 0);
  Put16(d, (refine ? 2u : 0u) | 1u << 4 | (refine ? 1u << 15 : 0u));
  Put32(d, static_cast<uint32_t>(instances.size()));
  TextCoding text;
  text.refine = refine;
  text.refinementTemplate = 1;
  text.symbolCodeLength = CodeLength(static_cast<uint32_t>(symbols.size()));
  Coder coder(false, text.symbolCodeLength, 1);
  EncodeTextRegion(coder, text, symbols, instances);
  const Bytes coded = coder.mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// A pattern dictionary of `count` patterns of width x height, coded arithmetically with template 0.
Bytes PatternDictionary(int width, int height, const std::vector<Bitmap>& patterns, uint32_t count) {
  Bytes d = {0, static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  Put32(d, count - 1);
  Bitmap collective(width * static_cast<int>(patterns.size()), height);
  for (size_t k = 0; k < patterns.size(); ++k) collective.Or(patterns[k], width * static_cast<int>(k), 0);
  const int atX[4] = {-width, -3, 2, -2}, atY[4] = {0, -1, -2, -2};
  MQEncoder mq;
  Stats stats(65536, 0);
  EncodeGeneric(mq, stats, 0, atX, atY, collective);
  const Bytes coded = mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

struct Halftone {
  uint32_t width = 8, height = 8;
  uint32_t gridWidth = 2, gridHeight = 2;
  bool skip = false;
  bool blackBackground = true;
  Bitmap grays;  // one bit a cell, most significant plane only (two patterns)
};

// An immediate halftone region at (2, 2), template 0, cells 4 pixels apart, OR, its one gray plane
// coded arithmetically.
Bytes HalftoneRegion(const Halftone& h) {
  Bytes d = RegionInfo(h.width, h.height, 2, 2);
  d.push_back(static_cast<uint8_t>((h.skip ? 8 : 0) | (h.blackBackground ? 0x80 : 0)));
  Put32(d, h.gridWidth);
  Put32(d, h.gridHeight);
  Put32(d, 0);
  Put32(d, 0);
  Put16(d, 4 * 256);
  Put16(d, 0);
  const int atX[4] = {3, -3, 2, -2}, atY[4] = {-1, -1, -2, -2};
  MQEncoder mq;
  Stats stats(65536, 0);
  EncodeGeneric(mq, stats, 0, atX, atY, h.grays);
  const Bytes coded = mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// A page information segment's data with a height and striping word of our choice.
Bytes PageInformationOf(uint32_t width, uint32_t height, uint16_t striping) {
  Bytes d = PageInformation(width, height);
  d[d.size() - 2] = static_cast<uint8_t>(striping >> 8);
  d[d.size() - 1] = static_cast<uint8_t>(striping);
  return d;
}

Bitmap Filled(Bitmap page, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) page.Set(i, j, 1);
  return page;
}

}  // namespace

std::vector<EmptyBitmapStream> EmptyBitmapStreams() {
  std::vector<EmptyBitmapStream> cases;
  cases.push_back({"LetterAlone", Page({}), PageWithLetter(), true});
  // The first crash found: a 100 x 100 page and a 0 x 10 region, template 0, the usual adaptive pixels.
  cases.push_back({"NarrowRegionOnALargePage",
                   Join({Segment(0, 48, {}, PageInformation(100, 100)),
                         Segment(1, 38, {}, GenericRegion({}, Bitmap(0, 10), 0, 0)), Segment(2, 49, {}, {})}),
                   Bitmap(100, 100)});
  // Generic regions of every coding.
  for (int t = 0; t < 4; ++t)
    for (bool tp : {false, true})
      for (bool usual : {true, false})
        for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
          const std::string name = "Generic" + std::to_string(w) + "x" + std::to_string(h) + "Template" +
                                   std::to_string(t) + (tp ? "Tpgdon" : "") + (usual ? "" : "OtherAdaptivePixels");
          cases.push_back({name, Page({Segment(1, 38, {}, GenericRegion({t, tp, false, usual}, Bitmap(w, h), 3, 4))}),
                           PageWithLetter()});
        }
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}})
    cases.push_back({"GenericMmr" + std::to_string(w) + "x" + std::to_string(h),
                     Page({Segment(1, 38, {}, GenericRegion({0, false, true, true}, Bitmap(w, h), 3, 4))}),
                     PageWithLetter()});

  // Refinement regions of the page and of an empty intermediate region.
  for (int t = 0; t < 2; ++t)
    for (bool tp : {false, true})
      for (const auto& [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}}) {
        const std::string size =
            std::to_string(w) + "x" + std::to_string(h) + "Template" + std::to_string(t) + (tp ? "Tpgron" : "");
        cases.push_back({"RefinementOfThePage" + size, Page({Segment(1, 42, {}, RefinementRegion(w, h, t, tp))}),
                         PageWithLetter()});
        cases.push_back(
            {"RefinementOfARegion" + size,
             Page({Segment(1, 36, {}, GenericRegion({}, Bitmap(static_cast<int>(w), static_cast<int>(h)), 2, 2)),
                   Segment(2, 42, {1}, RefinementRegion(w, h, t, tp))}),
             PageWithLetter()});
      }

  // Symbols without pixels in a height class of height 0 and beside the letter, placed by text
  // regions (one refines the letter into a symbol 0 wide); text regions without pixels.
  const std::vector<std::vector<Bitmap>> classes = {{Bitmap(3, 0), Bitmap(5, 0)}, {Bitmap(0, 7), kLetter}};
  const std::vector<Bitmap> flat = {Bitmap(3, 0), Bitmap(5, 0), Bitmap(0, 7), kLetter};
  std::vector<const Bitmap*> symbols;
  for (const Bitmap& b : flat) symbols.push_back(&b);
  const std::vector<Instance> placed = {{2, 2, 1, {}}, {3, 4, 1, {}}, {0, 12, 1, {}}, {1, 13, 1, {}}, {3, 18, 1, {}}};
  const Bitmap drawn = DrawInstances(kPageWidth, kPageHeight, symbols, placed);
  auto withLetter = [](Bitmap page) {
    page.Or(kLetter, kLetterX, kLetterY);
    return page;
  };
  cases.push_back({"EmptySymbolsArithmetic",
                   Page({Segment(1, 0, {}, ArithmeticDictionary(classes)),
                         Segment(2, 6, {1}, TextRegion(kPageWidth, kPageHeight, symbols, placed))}),
                   withLetter(drawn)});
  Refinement toNothing{-6, 0, 0, 0, Bitmap(0, 7)};
  const std::vector<Instance> refined = {{3, 2, 1, toNothing}, {3, 4, 1, {}}};
  cases.push_back({"TextRegionRefinesALetterToNothing",
                   Page({Segment(1, 0, {}, ArithmeticDictionary(classes)),
                         Segment(2, 6, {1}, TextRegion(kPageWidth, kPageHeight, symbols, refined))}),
                   withLetter(DrawInstances(kPageWidth, kPageHeight, symbols, refined))});
  for (const auto& [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}})
    cases.push_back({"TextRegion" + std::to_string(w) + "x" + std::to_string(h),
                     Page({Segment(1, 0, {}, ArithmeticDictionary(classes)),
                           Segment(2, 6, {1}, TextRegion(w, h, symbols, placed))}),
                     PageWithLetter()});
  // Huffman height classes whose collective bitmap has no pixels: height 0, width 0 stored plain and
  // width 0 coded with MMR.
  const std::vector<std::vector<Bitmap>> huffmanClasses = {
      {Bitmap(3, 0), Bitmap(5, 0)}, {Bitmap(0, 7), kLetter}, {Bitmap(0, 9), Bitmap(0, 9)}};
  std::vector<Bitmap> huffmanFlat = {Bitmap(3, 0), Bitmap(5, 0), Bitmap(0, 7), kLetter, Bitmap(0, 9), Bitmap(0, 9)};
  std::vector<const Bitmap*> huffmanSymbols;
  for (const Bitmap& b : huffmanFlat) huffmanSymbols.push_back(&b);
  const std::vector<Instance> huffmanPlaced = {{4, 2, 1, {}}, {3, 4, 1, {}}, {5, 12, 1, {}}, {3, 12, 1, {}}};
  for (int mmrBytes : {0, 3})
    cases.push_back({std::string("EmptyCollectiveBitmaps") + (mmrBytes ? "Mmr" : "Plain"),
                     Page({Segment(1, 0, {}, HuffmanDictionary(huffmanClasses, mmrBytes)),
                           Segment(2, 6, {1}, TextRegion(kPageWidth, kPageHeight, huffmanSymbols, huffmanPlaced))}),
                     withLetter(DrawInstances(kPageWidth, kPageHeight, huffmanSymbols, huffmanPlaced))});

  // Pattern dictionaries without pixels; halftone regions and grids without pixels. Two patterns of
  // 4 x 4, white and black; the halftone regions sit at (2, 2) on a black background.
  const std::vector<Bitmap> patterns = {Bitmap(4, 4), Filled(Bitmap(4, 4), 0, 0, 4, 4)};
  for (const auto& [w, h] : {std::pair{0, 4}, std::pair{4, 0}})
    cases.push_back({"Patterns" + std::to_string(w) + "x" + std::to_string(h),
                     Page({Segment(1, 16, {}, PatternDictionary(w, h, {}, 4)),
                           Segment(2, 22, {1}, HalftoneRegion({8, 8, 2, 2, false, true, Bitmap(2, 2)}))}),
                     withLetter(Filled(Bitmap(kPageWidth, kPageHeight), 2, 2, 8, 8))});
  Bitmap diagonal(2, 2);
  diagonal.Set(0, 0, 1);
  diagonal.Set(1, 1, 1);
  const Bytes dictionary = Segment(1, 16, {}, PatternDictionary(4, 4, patterns, 2));
  cases.push_back({"HalftoneOfTwoPatterns",
                   Page({dictionary, Segment(2, 22, {1}, HalftoneRegion({8, 8, 2, 2, false, false, diagonal}))}),
                   withLetter(Filled(Filled(Bitmap(kPageWidth, kPageHeight), 2, 2, 4, 4), 6, 6, 4, 4)), true});
  for (bool skip : {false, true}) {
    const std::string skipping = skip ? "Skipping" : "";
    cases.push_back({"HalftoneRegion0x8" + skipping,
                     Page({dictionary, Segment(2, 22, {1}, HalftoneRegion({0, 8, 2, 2, skip, true, diagonal}))}),
                     PageWithLetter()});
    for (const auto& [gw, gh] : {std::pair{0, 2}, std::pair{2, 0}})
      cases.push_back(
          {"HalftoneGrid" + std::to_string(gw) + "x" + std::to_string(gh) + skipping,
           Page({dictionary, Segment(2, 22, {1},
                                     HalftoneRegion({8, 8, static_cast<uint32_t>(gw), static_cast<uint32_t>(gh), skip,
                                                     true, Bitmap(gw, gh)}))}),
           withLetter(Filled(Bitmap(kPageWidth, kPageHeight), 2, 2, 8, 8))});
  }

  // Pages without pixels fail; a page of unknown height without rows gets them from its regions.
  auto page = [](const Bytes& information, bool letter) {
    return Join({Segment(0, 48, {}, information), letter ? Letter(1) : Bytes{}, Segment(2, 49, {}, {})});
  };
  cases.push_back({"Page0x20", page(PageInformation(0, 20), true), std::nullopt});
  cases.push_back({"Page40x0", page(PageInformation(40, 0), true), std::nullopt});
  cases.push_back({"Page0xUnknown", page(PageInformationOf(0, 0xFFFFFFFFu, 0), true), std::nullopt});
  cases.push_back({"Page40xUnknownWithoutRegions", page(PageInformationOf(40, 0xFFFFFFFFu, 0), false), std::nullopt});
  Bitmap grown(40, kLetterY + kLetter.height);
  grown.Or(kLetter, kLetterX, kLetterY);
  cases.push_back({"Page40xUnknownGrownByARegion", page(PageInformationOf(40, 0xFFFFFFFFu, 0), true), grown});
  return cases;
}

}  // namespace jbig2test
