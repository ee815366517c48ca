// Symbol dictionaries whose symbols are refinements or aggregates of other symbols, and text regions
// that refine their instances, written by the tests' own encoder (jbig2_test_encoder.h) from bitmaps
// chosen here, in arithmetic and Huffman form. Each stream must decode to the page the test drew.
#include "pdf/codecs/jbig2/TSymbolDictionarySegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "jbig2_judge.h"
#include "jbig2_test_encoder.h"
#include "judges.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "test_env.h"

namespace {

using namespace jbig2test;

// A new symbol of a refinement/aggregate dictionary: with no parts, the refinement of symbol refId
// (offset by rdx, rdy) into bitmap; with parts, the aggregate those instances draw.
struct NewSymbol {
  Bitmap bitmap;
  uint32_t refId = 0;
  int rdx = 0, rdy = 0;
  std::vector<Instance> parts;
};

struct DictionaryCoding {
  bool huffman = false;
  int refinementTemplate = 0;
  int refinementAtX[2] = {-1, -1};
  int refinementAtY[2] = {-1, -1};
  // How other encoders write what the standard has otherwise: symbol IDs only as wide as the symbols
  // so far need; single refinements as aggregates of one instance; zero offsets of single refinements
  // as out-of-band (arithmetic); aggregates without the last strip's out-of-band delta.
  bool runningIds = false;
  bool singleAsAggregate = false;
  bool zeroOffsetsOutOfBand = false;
  bool aggregatesUnended = false;
};

// The data of a Huffman dictionary without refinement: one height class a height (heights rising,
// widths not falling within a class), each class an uncompressed collective bitmap; all exported.
Bytes PlainDictionary(const std::vector<const Bitmap*>& symbols) {
  BitWriter w;
  int height = 0;
  size_t i = 0;
  while (i < symbols.size()) {
    const int h = symbols[i]->height;
    w.Value('D', h - height);
    height = h;
    int width = 0;
    std::vector<const Bitmap*> members;
    for (; i < symbols.size() && symbols[i]->height == h; ++i) {
      w.Value('B', symbols[i]->width - width);
      width = symbols[i]->width;
      members.push_back(symbols[i]);
    }
    w.Value('B', std::nullopt);
    w.Value('A', 0);  // stored uncompressed
    w.Align();
    for (int y = 0; y < h; ++y) {
      for (const Bitmap* s : members)
        for (int x = 0; x < s->width; ++x) w.Bits(static_cast<uint32_t>(s->At(x, y)), 1);
      w.Align();
    }
  }
  w.Value('A', 0);
  w.Value('A', static_cast<int32_t>(symbols.size()));
  Bytes d;
  Put16(d, 0x0001);
  Put32(d, static_cast<uint32_t>(symbols.size()));
  Put32(d, static_cast<uint32_t>(symbols.size()));
  d.insert(d.end(), w.bytes.begin(), w.bytes.end());
  return d;
}

// The data of a dictionary whose new symbols are all refinements or aggregates (heights not
// falling; widths not falling within a height). exported: one flag per input and new symbol.
Bytes RefinementDictionary(const DictionaryCoding& c, const std::vector<const Bitmap*>& inputs,
                           const std::vector<NewSymbol>& symbols, const std::vector<bool>& exported) {
  const uint32_t total = static_cast<uint32_t>(inputs.size() + symbols.size());
  const int codeLength = std::max(c.huffman ? 1 : 0, CodeLength(total));
  Coder coder(c.huffman, codeLength, c.refinementTemplate);
  std::vector<const Bitmap*> all = inputs;
  int height = 0;
  size_t i = 0;
  while (i < symbols.size()) {
    const int h = symbols[i].bitmap.height;
    coder.Integer('D', coder.iadh, h - height);
    height = h;
    int width = 0;
    for (; i < symbols.size() && symbols[i].bitmap.height == h; ++i) {
      const NewSymbol& s = symbols[i];
      coder.Integer('B', coder.iadw, s.bitmap.width - width);
      width = s.bitmap.width;
      const int idLength =
          c.runningIds ? std::max(c.huffman ? 1 : 0, CodeLength(static_cast<uint32_t>(all.size()))) : codeLength;
      std::vector<Instance> parts = s.parts;
      if (parts.empty() && c.singleAsAggregate) {
        // The refined symbol as the one instance of an aggregate, its offset made up by RDX and RDY.
        const Bitmap& reference = *all.at(s.refId);
        Refinement r{s.bitmap.width - reference.width, s.bitmap.height - reference.height, 0, 0, s.bitmap};
        r.rdx = s.rdx - (r.rdw >= 0 ? r.rdw / 2 : -((-r.rdw + 1) / 2));
        r.rdy = s.rdy - (r.rdh >= 0 ? r.rdh / 2 : -((-r.rdh + 1) / 2));
        parts.push_back({s.refId, 0, 0, r});
      }
      if (parts.empty()) {
        coder.Integer('A', coder.iaai, 1);
        if (c.huffman)
          coder.bits.Bits(s.refId, idLength);
        else
          EncodeSymbolID(coder.mq, coder.iaid, idLength, s.refId);
        auto offset = [&](int v) {
          return c.zeroOffsetsOutOfBand && v == 0 ? std::nullopt : std::optional<int32_t>(v);
        };
        coder.Integer('O', coder.iardx, offset(s.rdx));
        coder.Integer('O', coder.iardy, offset(s.rdy));
        coder.Refinement(c.refinementTemplate, c.refinementAtX, c.refinementAtY, s.bitmap, *all.at(s.refId), s.rdx,
                         s.rdy);
      } else {
        coder.Integer('A', coder.iaai, static_cast<int32_t>(parts.size()));
        TextCoding text;
        text.refine = true;
        text.refinementTemplate = c.refinementTemplate;
        std::copy(c.refinementAtX, c.refinementAtX + 2, text.refinementAtX);
        std::copy(c.refinementAtY, c.refinementAtY + 2, text.refinementAtY);
        text.symbolCodeLength = idLength;
        text.endLastStrip = !c.aggregatesUnended;
        EncodeTextRegion(coder, text, all, parts);
      }
      all.push_back(&s.bitmap);
    }
    coder.Integer('B', coder.iadw, std::nullopt);
  }
  // Export runs, starting with a run of symbols not exported.
  bool flag = false;
  size_t k = 0;
  while (k < exported.size()) {
    size_t run = 0;
    while (k + run < exported.size() && exported[k + run] == flag) ++run;
    coder.Integer('A', coder.iaex, static_cast<int32_t>(run));
    k += run;
    flag = !flag;
  }
  const uint32_t numberExported = static_cast<uint32_t>(std::count(exported.begin(), exported.end(), true));

  Bytes d;
  Put16(d, (c.huffman ? 1u : 0u) | 2u | (static_cast<uint32_t>(c.refinementTemplate) << 12));
  if (!c.huffman)
    for (int v : {3, -1, -3, -1, 2, -2, -2, -2}) d.push_back(static_cast<uint8_t>(v));
  if (c.refinementTemplate == 0)
    for (int k2 = 0; k2 < 2; ++k2) {
      d.push_back(static_cast<uint8_t>(c.refinementAtX[k2]));
      d.push_back(static_cast<uint8_t>(c.refinementAtY[k2]));
    }
  Put32(d, numberExported);
  Put32(d, static_cast<uint32_t>(symbols.size()));
  const Bytes body = c.huffman ? coder.bits.bytes : coder.mq.Finish();
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

struct RegionCoding {
  bool huffman = false;
  bool refine = true;
  int refinementTemplate = 1;
  int refinementAtX[2] = {-1, -1};
  int refinementAtY[2] = {-1, -1};
  int logStrips = 0;
  int dsOffset = 0;
};

// The data of a text region at (0, 0) of width x height, combined with OR.
Bytes TextRegion(const RegionCoding& r, int width, int height, const std::vector<const Bitmap*>& symbols,
                 const std::vector<Instance>& instances, std::optional<uint32_t> announced = std::nullopt) {
  Bytes d;
  Put32(d, static_cast<uint32_t>(width));
  Put32(d, static_cast<uint32_t>(height));
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(0);
  uint32_t flags = (r.huffman ? 1u : 0u) | (r.refine ? 2u : 0u) | (static_cast<uint32_t>(r.logStrips) << 2) |
                   (1u << 4) | ((static_cast<uint32_t>(r.dsOffset) & 0x1F) << 10) |
                   (r.refine ? static_cast<uint32_t>(r.refinementTemplate) << 15 : 0u);
  Put16(d, flags);
  TextCoding text;
  text.refine = r.refine;
  text.refinementTemplate = r.refinementTemplate;
  std::copy(r.refinementAtX, r.refinementAtX + 2, text.refinementAtX);
  std::copy(r.refinementAtY, r.refinementAtY + 2, text.refinementAtY);
  text.logStrips = r.logStrips;
  text.dsOffset = r.dsOffset;
  text.symbolCodeLength = CodeLength(static_cast<uint32_t>(symbols.size()));
  if (r.huffman) {
    // FS, DS, DT tables F, H, K; RDW and RDH table N, RDX and RDY table O; RSIZE table A.
    Put16(d, (1u << 10) | (1u << 12));
    text.tableRDW = text.tableRDH = 'N';
  }
  if (r.refine && r.refinementTemplate == 0)
    for (int k = 0; k < 2; ++k) {
      d.push_back(static_cast<uint8_t>(r.refinementAtX[k]));
      d.push_back(static_cast<uint8_t>(r.refinementAtY[k]));
    }
  Put32(d, announced.value_or(static_cast<uint32_t>(instances.size())));
  Coder coder(r.huffman, text.symbolCodeLength, r.refinementTemplate);
  if (r.huffman) {
    // Every symbol's code is `length` bits long; the run-code table codes only that length, as "0".
    const int length = std::max(1, text.symbolCodeLength);
    for (int k = 0; k < 35; ++k) coder.bits.Bits(k == length ? 1 : 0, 4);
    for (size_t k = 0; k < symbols.size(); ++k) coder.bits.Bits(0, 1);
    coder.bits.Align();
    for (uint32_t id = 0; id < symbols.size(); ++id) text.idCodes.push_back({id, length});
  }
  EncodeTextRegion(coder, text, symbols, instances);
  const Bytes body = r.huffman ? coder.bits.bytes : coder.mq.Finish();
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

// A copy of base, offset by (dx, dy) in a width x height bitmap, with a few pixels flipped.
Bitmap Variant(const Bitmap& base, int width, int height, int dx, int dy, int seed) {
  Bitmap v(width, height);
  v.Or(base, dx, dy);
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (int k = 0; k < 4; ++k) {
    state = state * 1103515245u + 12345u;
    const int x = static_cast<int>((state >> 8) % static_cast<uint32_t>(width));
    const int y = static_cast<int>((state >> 20) % static_cast<uint32_t>(height));
    v.Set(x, y, !v.At(x, y));
  }
  return v;
}

Refinement Refine(const Bitmap& symbol, int rdw, int rdh, int rdx, int rdy, int seed) {
  Refinement r{rdw, rdh, rdx, rdy, {}};
  const int dx = (rdw >= 0 ? rdw / 2 : -((-rdw + 1) / 2)) + rdx;
  const int dy = (rdh >= 0 ? rdh / 2 : -((-rdh + 1) / 2)) + rdy;
  r.target = Variant(symbol, symbol.width + rdw, symbol.height + rdh, dx, dy, seed);
  return r;
}

const Bitmap kLetterA = Bitmap::FromRows({"......", "..##..", ".#..#.", ".#..#.", ".####.", ".#..#.", ".#..#."});
const Bitmap kLetterB = Bitmap::FromRows({"#####..", "#....#.", "#....#.", "#####..", "#....#.", "#....#.", "#####.."});
const Bitmap kDot = Bitmap::FromRows({".##.", "####", "####", ".##.", "...."});

// The symbols of the tests: three plain input symbols and four new ones built from them. The new
// ones use symbols decoded before them in the same dictionary, refine and aggregate, with
// instances of their own refined, over two heights.
struct Scene {
  std::vector<const Bitmap*> inputs = {&kDot, &kLetterA, &kLetterB};  // heights 5, 7, 7
  std::vector<NewSymbol> symbols;
  std::vector<bool> exported;
  // What the dictionary exports, in order, for the text region.
  std::vector<const Bitmap*> exports;
  std::vector<Instance> page;
  Bitmap expected;

  explicit Scene(bool withAggregates) {
    std::vector<const Bitmap*> all = inputs;
    auto add = [&](NewSymbol s) {
      if (!s.parts.empty()) {
        const Bitmap drawn = DrawInstances(s.bitmap.width, s.bitmap.height, all, s.parts);
        s.bitmap = drawn;
      }
      symbols.push_back(std::move(s));
    };
    symbols.reserve(4);
    // 3: letter A refined in place.
    add({Variant(kLetterA, 6, 7, 0, 0, 1), 1, 0, 0, {}});
    all.push_back(&symbols.back().bitmap);
    if (withAggregates) {
      // 4: A, B and the refined dot (grown by one column, two rows shorter) side by side.
      add({Bitmap(16, 7), 0, 0, 0, {{1, 0, 0, {}}, {2, 7, 0, {}}, {3, 10, 2, Refine(*all[3], 1, -2, 0, 1, 2)}}});
    } else {
      // 4: letter B refined one pixel right.
      add({Variant(kLetterB, 16, 7, 1, 0, 2), 2, 1, 0, {}});
    }
    all.push_back(&symbols.back().bitmap);
    // 5: symbol 4 refined into a taller bitmap, one row up.
    add({Variant(*all[4], 16, 9, 1, -1, 3), 4, 1, -1, {}});
    all.push_back(&symbols.back().bitmap);
    if (withAggregates) {
      // 6: a dot and a refined symbol 3 in two strips.
      add({Bitmap(17, 9), 0, 0, 0, {{0, 0, 0, {}}, {3, 9, 2, Refine(*all[3], 2, 0, -1, 0, 4)}}});
    } else {
      // 6: the dot refined into a wider bitmap.
      add({Variant(kDot, 17, 9, 3, 2, 4), 0, 3, 2, {}});
    }
    all.push_back(&symbols.back().bitmap);
    exported = {false, false, true, false, true, true, true};
    exports = {&kLetterB, &symbols[1].bitmap, &symbols[2].bitmap, &symbols[3].bitmap};
    // The page: exported symbols, plain and refined, over two strips of the text region.
    page = {{1, 2, 1, {}},
            {3, 20, 1, Refine(*exports[3], -1, 1, 1, 0, 5)},
            {0, 40, 12, {}},
            {2, 47, 12, Refine(*exports[2], 2, 0, -1, 0, 6)}};
    expected = DrawInstances(72, 24, exports, page);
  }

  Bytes Stream(const DictionaryCoding& dictionary, const RegionCoding& region) const {
    Bytes s;
    for (const Bytes& part : {Segment(0, 0, {}, PlainDictionary(inputs)),
                              Segment(1, 0, {0}, RefinementDictionary(dictionary, inputs, symbols, exported)),
                              Segment(2, 48, {}, PageInformation(72, 24)),
                              Segment(3, 6, {1}, TextRegion(region, 72, 24, exports, page)), Segment(4, 49, {}, {})})
      s.insert(s.end(), part.begin(), part.end());
    return s;
  }
};

struct Case {
  const char* name;
  bool aggregates;
  DictionaryCoding dictionary;
  RegionCoding region;
};

std::vector<Case> Cases() {
  DictionaryCoding arith0;  // template 0, adaptive pixels at their usual place
  DictionaryCoding arith1;
  arith1.refinementTemplate = 1;
  DictionaryCoding huff0;
  huff0.huffman = true;
  huff0.refinementAtX[0] = -2;  // an adaptive pixel off its usual place
  DictionaryCoding huff1 = huff0;
  huff1.refinementTemplate = 1;
  RegionCoding arithRegion;  // template 1, two-row strips
  arithRegion.logStrips = 1;
  RegionCoding arithRegion0;
  arithRegion0.refinementTemplate = 0;
  arithRegion0.refinementAtY[1] = 1;
  arithRegion0.dsOffset = -2;
  RegionCoding huffRegion;
  huffRegion.huffman = true;
  huffRegion.logStrips = 1;
  RegionCoding huffRegion0 = huffRegion;
  huffRegion0.refinementTemplate = 0;
  huffRegion0.dsOffset = 3;
  return {
      {"arithmetic aggregates, arithmetic text", true, arith0, arithRegion},
      {"arithmetic aggregates template 1, Huffman text", true, arith1, huffRegion0},
      {"Huffman aggregates, arithmetic text", true, huff0, arithRegion0},
      {"Huffman aggregates template 1, Huffman text", true, huff1, huffRegion},
      {"arithmetic refinements only", false, arith0, arithRegion},
      {"arithmetic refinements only, template 1", false, arith1, arithRegion0},
      {"Huffman refinements only", false, huff0, huffRegion},
      {"Huffman refinements only, template 1", false, huff1, arithRegion},
  };
}

TEST(TSymbolDictionarySegment, RefinedAndAggregateSymbolsDecodeToThePageTheyCode) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Scene scene(c.aggregates);
    bool ok = false;
    const Bitmap page = Decoded(scene.Stream(c.dictionary, c.region), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Picture(page), Picture(scene.expected));
  }
}

// Streams of encoders that read refinement/aggregate coding otherwise than the standard (conformance
// streams among them) decode to the page they code: symbol IDs as wide as the symbols so far need,
// single refinements as one-instance aggregates, zero offsets written as out-of-band, aggregates whose
// last strip lacks its out-of-band delta.
TEST(TSymbolDictionarySegment, OtherEncodersReadingsDecodeToThePageTheyCode) {
  struct Dialect {
    std::string name;
    bool aggregates;
    DictionaryCoding dictionary;
  };
  std::vector<Dialect> dialects;
  for (const bool huffman : {false, true}) {
    DictionaryCoding d;
    d.huffman = huffman;
    d.refinementTemplate = 1;
    DictionaryCoding running = d, single = d, both = d, unended = d, oob = d;
    running.runningIds = true;
    single.singleAsAggregate = true;
    both.runningIds = both.singleAsAggregate = true;
    unended.aggregatesUnended = true;
    oob.zeroOffsetsOutOfBand = true;
    const std::string coding = huffman ? "Huffman: " : "arithmetic: ";
    dialects.push_back({coding + "IDs as wide as the symbols so far need, refinements", false, running});
    dialects.push_back({coding + "IDs as wide as the symbols so far need, aggregates", true, running});
    dialects.push_back({coding + "single refinements as aggregates", false, single});
    dialects.push_back({coding + "both, with aggregates", true, both});
    dialects.push_back({coding + "aggregates without the last out-of-band delta", true, unended});
    // Huffman tables have no out-of-band value for offsets.
    if (!huffman) dialects.push_back({coding + "zero offsets out-of-band", false, oob});
  }
  RegionCoding region;
  region.logStrips = 1;
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.name);
    const Scene scene(d.aggregates);
    bool ok = false;
    const Bitmap page = Decoded(scene.Stream(d.dictionary, region), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Picture(page), Picture(scene.expected));
  }
}

// The new symbols decoded earlier in a dictionary are there for its aggregates and refinements, and
// the aggregates' refined instances come out as coded: the dictionary's own exported symbols drawn
// one by one show it.
TEST(TSymbolDictionarySegment, AggregatesSeeTheSymbolsDecodedBeforeThem) {
  const Scene scene(true);
  for (bool huffman : {false, true}) {
    SCOPED_TRACE(huffman ? "Huffman" : "arithmetic");
    DictionaryCoding dictionary;
    dictionary.huffman = huffman;
    RegionCoding region;
    region.refine = false;
    std::vector<Instance> row;
    int x = 0;
    for (uint32_t id = 0; id < scene.exports.size(); ++id) {
      row.push_back({id, x, 0, {}});
      x += scene.exports[id]->width + 1;
    }
    Bytes stream;
    for (const Bytes& part :
         {Segment(0, 0, {}, PlainDictionary(scene.inputs)),
          Segment(1, 0, {0}, RefinementDictionary(dictionary, scene.inputs, scene.symbols, scene.exported)),
          Segment(2, 48, {}, PageInformation(static_cast<uint32_t>(x), 9)),
          Segment(3, 6, {1}, TextRegion(region, x, 9, scene.exports, row))})
      stream.insert(stream.end(), part.begin(), part.end());
    bool ok = false;
    const Bitmap page = Decoded(stream, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Picture(page), Picture(DrawInstances(x, 9, scene.exports, row)));
  }
}

// jbig2dec judges the streams it can read: arithmetic dictionaries with single refinements, and with
// aggregates when their refinement template is 1 (with template 0 it refuses the aggregates' adaptive
// pixels), under arithmetic text regions with refined instances. It does not read Huffman-coded
// refinement right, so it does not judge those.
TEST(TSymbolDictionarySegment, Jbig2decAgreesWhereItReadsTheStream) {
  ASSERT_TRUE(testenv::HaveJudge("jbig2dec")) << "jbig2dec is missing: run scripts/setup";
  DictionaryCoding template0;
  DictionaryCoding template1;
  template1.refinementTemplate = 1;
  RegionCoding region1;
  RegionCoding region0;
  region0.refinementTemplate = 0;
  region0.logStrips = 2;
  struct Judged {
    const char* name;
    bool aggregates;
    DictionaryCoding dictionary;
    RegionCoding region;
  };
  for (const Judged& c : {Judged{"refinements, text template 1", false, template0, region1},
                          Judged{"refinements, text template 0, four-row strips", false, template0, region0},
                          Judged{"aggregates, text template 1", true, template1, region1},
                          Judged{"aggregates, text template 0, four-row strips", true, template1, region0}}) {
    SCOPED_TRACE(c.name);
    const Scene scene(c.aggregates);
    const Bytes stream = scene.Stream(c.dictionary, c.region);
    std::string message;
    const Bitmap judge = Jbig2decPage(stream, &message);
    ASSERT_EQ(judge.width, 72) << message;
    EXPECT_EQ(Picture(judge), Picture(scene.expected));
    bool ok = false;
    EXPECT_EQ(Picture(Decoded(stream, &ok)), Picture(judge));
    EXPECT_TRUE(ok);
  }
}

// Counts a stream gives are bounded before anything is made from them.
TEST(TSymbolDictionarySegment, CountsBeyondWhatTheDataCanHoldFailCleanly) {
  const Scene scene(true);
  struct Bad {
    const char* name;
    bool huffman;
    uint32_t instances;
  };
  for (const Bad& bad : {Bad{"arithmetic", false, 0x7FFFFFFF}, Bad{"Huffman", true, 0xFFFFFFF0}}) {
    SCOPED_TRACE(bad.name);
    // A text region announcing far more instances than its bitmap has pixels.
    RegionCoding region;
    region.huffman = bad.huffman;
    Bytes stream;
    for (const Bytes& part :
         {Segment(0, 0, {}, PlainDictionary(scene.inputs)), Segment(1, 48, {}, PageInformation(72, 24)),
          Segment(2, 6, {0}, TextRegion(region, 72, 24, scene.inputs, {{1, 0, 0, {}}}, bad.instances))})
      stream.insert(stream.end(), part.begin(), part.end());
    TVLXJBIG2Decoder decoder;
    EXPECT_FALSE(decoder.Decode(stream));
  }
  // An aggregate symbol announcing a billion instances in a 16 x 7 bitmap.
  Bytes huge;
  Put16(huge, 2);  // arithmetic, refinement and aggregation, templates 0
  for (int v : {3, -1, -3, -1, 2, -2, -2, -2, -1, -1, -1, -1}) huge.push_back(static_cast<uint8_t>(v));
  Put32(huge, 1);
  Put32(huge, 1);
  Coder coder(false, CodeLength(4), 0);
  EncodeInteger(coder.mq, coder.iadh, 7);
  EncodeInteger(coder.mq, coder.iadw, 16);
  EncodeInteger(coder.mq, coder.iaai, 1000000000);
  const Bytes body = coder.mq.Finish();
  huge.insert(huge.end(), body.begin(), body.end());
  Bytes stream;
  for (const Bytes& part : {Segment(0, 0, {}, PlainDictionary(scene.inputs)), Segment(1, 0, {0}, huge),
                            Segment(2, 48, {}, PageInformation(72, 24))})
    stream.insert(stream.end(), part.begin(), part.end());
  TVLXJBIG2Decoder decoder;
  EXPECT_FALSE(decoder.Decode(stream));
  // A dictionary announcing two million new symbols, with data enough for as many bits: the
  // symbol-ID contexts alone would take tens of megabytes.
  Bytes many;
  Put16(many, 0);
  for (int v : {3, -1, -3, -1, 2, -2, -2, -2}) many.push_back(static_cast<uint8_t>(v));
  Put32(many, 1);
  Put32(many, 2u << 20);
  many.resize(many.size() + 300000, 0);
  TVLXJBIG2Decoder manyDecoder;
  EXPECT_FALSE(manyDecoder.Decode(Segment(0, 0, {}, many)));
}

}  // namespace
