// The JPEG 2000 conformance codestreams of the corpus decode to their reference components within
// the peak error and mean square error the manifest gives for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "pdf/codecs/jpx/Jpeg2000Codec.h"
#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

struct Reference {
  int width = 0;
  int height = 0;
  std::vector<int64_t> samples;
};

// PGX: "PG", the byte order (ML big-endian, LM little-endian), an optional sign, the depth, the width and
// the height, one white-space character, then the samples in 1, 2 or 4 bytes each.
Reference ReadPgx(const fs::path& file) {
  const std::string bytes = testenv::ReadFile(file);
  static const std::regex header(R"(^PG\s+(ML|LM)\s*([+-]?)\s*(\d+)\s+(\d+)\s+(\d+)\s)");
  std::smatch m;
  Reference r;
  if (!std::regex_search(bytes.begin(), bytes.begin() + std::min<ptrdiff_t>(64, ptrdiff_t(bytes.size())), m, header))
    return r;
  const bool bigEndian = m[1] == "ML";
  const bool isSigned = m[2] == "-";
  const int depth = std::stoi(m[3]);
  r.width = std::stoi(m[4]);
  r.height = std::stoi(m[5]);
  const int size = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
  size_t at = size_t(m.length(0));
  const size_t count = size_t(r.width) * size_t(r.height);
  if (bytes.size() < at + count * size) return {};
  for (size_t i = 0; i < count; ++i, at += size) {
    uint64_t v = 0;
    for (int b = 0; b < size; ++b) {
      const uint8_t byte = uint8_t(bytes[at + size_t(bigEndian ? b : size - 1 - b)]);
      v = (v << 8) | byte;
    }
    int64_t value = int64_t(v);
    if (isSigned && (v >> (size * 8 - 1)) & 1) value -= int64_t(1) << (size * 8);
    r.samples.push_back(value);
  }
  return r;
}

struct Case {
  std::string codestream;
  std::string referencePattern;  // with <c> for the component number
  int firstComponent = 0;
  int lastComponent = 0;
  int reduce = 0;
  std::vector<double> peak;
  std::vector<double> mse;
};

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  std::stringstream in(text);
  // from_chars reads "." whatever the locale the tests run under.
  for (std::string item; std::getline(in, item, ':');) {
    double value = 0;
    std::from_chars(item.data(), item.data() + item.size(), value);
    values.push_back(value);
  }
  return values;
}

std::vector<Case> ManifestCases() {
  std::ifstream manifest(testenv::CorpusDir() / "MANIFEST.tsv");
  std::vector<Case> cases;
  static const std::regex components(R"(compare components? (\d+)(?:\.\.(\d+))? with (\S+\.pgx))");
  static const std::regex tolerance(R"(PEAK ([\d.:]+), MSE ([\d.:]+))");
  static const std::regex reduction(R"(reduction (\d+))");
  for (std::string line; std::getline(manifest, line);) {
    if (line.rfind("jpx/p0_", 0) != 0) continue;
    const std::string path = line.substr(0, line.find('\t'));
    const std::string expected = line.substr(line.rfind('\t') + 1);
    std::smatch c, t, r;
    if (!std::regex_search(expected, c, components) || !std::regex_search(expected, t, tolerance)) continue;
    Case k;
    k.codestream = path;
    k.firstComponent = std::stoi(c[1]);
    k.lastComponent = c[2].matched ? std::stoi(c[2]) : k.firstComponent;
    k.referencePattern = "jpx/" + std::string(c[3]);
    if (std::regex_search(expected, r, reduction)) k.reduce = std::stoi(r[1]);
    k.peak = Numbers(t[1]);
    k.mse = Numbers(t[2]);
    cases.push_back(k);
  }
  return cases;
}

TEST(Jpeg2000Conformance, CodestreamsMatchTheirReferenceComponents) {
  ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing";
  const std::vector<Case> cases = ManifestCases();
  ASSERT_GE(cases.size(), 15u);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.codestream);
    const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / k.codestream);
    const jpx::DecodeResult result = jpx::Decode(bytes, jpx::Container::Codestream, k.reduce);
    ASSERT_TRUE(result.picture.has_value());
    for (int index = k.firstComponent; index <= k.lastComponent; ++index) {
      SCOPED_TRACE("component " + std::to_string(index));
      std::string name = k.referencePattern;
      const size_t mark = name.find("<c>");
      if (mark != std::string::npos) name.replace(mark, 3, std::to_string(index));
      const Reference reference = ReadPgx(testenv::CorpusDir() / name);
      ASSERT_FALSE(reference.samples.empty()) << name;
      ASSERT_LT(size_t(index), result.picture->components.size());
      const jpx::Component& component = result.picture->components[size_t(index)];
      ASSERT_EQ(component.width, reference.width);
      ASSERT_EQ(component.height, reference.height);
      double peak = 0, squares = 0;
      for (size_t i = 0; i < reference.samples.size(); ++i) {
        const double d = double(component.samples[i]) - double(reference.samples[i]);
        peak = std::max(peak, std::abs(d));
        squares += d * d;
      }
      const size_t slot = std::min(size_t(index - k.firstComponent), k.peak.size() - 1);
      EXPECT_LE(peak, k.peak[std::min(slot, k.peak.size() - 1)]);
      EXPECT_LE(squares / double(reference.samples.size()), k.mse[std::min(slot, k.mse.size() - 1)]);
    }
  }
}

// The same codestreams as pictures: each component's reference samples, scaled to bytes the way the
// picture scales them, must be found in the byte its component goes to, at every pixel the sample covers
// (subsampled components repeated over the image area from the image origin on), within the
// conformance peak error.
TEST(Jpeg2000Conformance, PicturesHoldTheirReferenceComponents) {
  ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing";
  int pictures = 0;
  for (const Case& k : ManifestCases()) {
    if (k.reduce != 0) continue;  // pictures are always loaded at full size
    SCOPED_TRACE(k.codestream);
    const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / k.codestream);
    const jpx::DecodeResult result = jpx::Decode(bytes, jpx::Container::Codestream);
    ASSERT_TRUE(result.picture.has_value());
    const jpx::Picture& info = *result.picture;
    // Three components with subsampled chroma are turned into RGB; those are judged by opj_decompress.
    if (info.components.size() == 3 && info.components[1].dx != info.components[0].dx) continue;
    TVellixMemoryStream stream(bytes);
    TJpeg2000Bitmap picture;
    picture.LoadFromStream(stream);
    const size_t used = info.components.size() == 3 || info.components.size() == 4 ? info.components.size() : 1;
    const int step = int(used);
    // The picture is the image area, whatever the components' subsampling.
    auto up = [](int64_t v, int step) { return (v + step - 1) / step; };
    const int64_t x0 = info.x0, y0 = info.y0;
    ASSERT_EQ(picture.Width(), info.x1 - x0);
    ASSERT_EQ(picture.Height(), info.y1 - y0);
    ++pictures;
    for (int index = k.firstComponent; index <= k.lastComponent && size_t(index) < used; ++index) {
      SCOPED_TRACE("component " + std::to_string(index));
      std::string name = k.referencePattern;
      const size_t mark = name.find("<c>");
      if (mark != std::string::npos) name.replace(mark, 3, std::to_string(index));
      const Reference reference = ReadPgx(testenv::CorpusDir() / name);
      const jpx::Component& c = info.components[size_t(index)];
      ASSERT_EQ(reference.width, c.width);
      ASSERT_EQ(reference.height, c.height);
      const int64_t offset = c.isSigned ? int64_t{1} << (c.precision - 1) : 0;
      const int64_t maximum = (int64_t{1} << c.precision) - 1;
      auto toByte = [&](int64_t sample) {
        const int64_t v = sample + offset;
        return int((std::clamp<int64_t>(v, 0, maximum) * 255 + maximum / 2) / maximum);
      };
      const size_t slot = std::min(size_t(index - k.firstComponent), k.peak.size() - 1);
      const int tolerance = int(std::ceil(k.peak[slot] * 255.0 / double(maximum))) + 1;
      const int position = used == 1 ? 0 : step - 1 - index;
      const int spacingX = c.dx, spacingY = c.dy;
      const int64_t firstX = up(x0, spacingX), firstY = up(y0, spacingY);
      int worst = 0;
      for (int y = 0; y < picture.Height(); ++y) {
        const int64_t row = std::clamp<int64_t>((y0 + y) / spacingY - firstY, 0, c.height - 1);
        const uint8_t* line = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
          const int64_t column = std::clamp<int64_t>((x0 + x) / spacingX - firstX, 0, c.width - 1);
          const int want = toByte(reference.samples[size_t(row * c.width + column)]);
          worst = std::max(worst, std::abs(int(line[size_t(x) * size_t(step) + size_t(position)]) - want));
        }
      }
      EXPECT_LE(worst, tolerance);
    }
  }
  EXPECT_GE(pictures, 10);
}

}  // namespace
