#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>

#include "model/SWFStreamReader.h"
#include "platform/errors.h"
#include "platform/ui_services.h"
#include "test_env.h"

using testenv::TempDir;

namespace {

// An outside reading of an SWF header: Python decodes the first bytes itself and inflates "CWS"
// movies with zlib, so our writer is judged by code we did not write.
const char* kHeaderScript = R"(import sys, zlib
for name in sys.argv[1:]:
  data = open(name, 'rb').read()
  sig, version, length = data[:3].decode('latin-1'), data[3], int.from_bytes(data[4:8], 'little')
  rest = zlib.decompress(data[8:]) if sig == 'CWS' else data[8:]
  nbits = rest[0] >> 3
  bits = ''.join(format(b, '08b') for b in rest[:20])[5:]
  def signed(s):
      v = int(s, 2) if s else 0
      return v - (1 << len(s)) if s and s[0] == '1' else v
  rect = [signed(bits[i * nbits:(i + 1) * nbits]) for i in range(4)]
  rectBytes = (5 + 4 * nbits + 7) // 8
  rate = int.from_bytes(rest[rectBytes:rectBytes + 2], 'little')
  count = int.from_bytes(rest[rectBytes + 2:rectBytes + 4], 'little')
  print(sig, version, length, 8 + len(rest), nbits, *rect, rate, count, 8 + rectBytes + 4)
)";

struct PyHeader {
  std::string signature;
  int version = 0;
  long fileLength = 0, realLength = 0;
  int nbits = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0, rate = 0, count = 0, headerSize = 0;
};

std::vector<PyHeader> ReadWithPython(const TempDir& dir, const std::vector<std::filesystem::path>& files) {
  testenv::WriteFile(dir / "swfheader.py", kHeaderScript);
  std::string command = "python3 '" + (dir / "swfheader.py").string() + "'";
  for (const auto& file : files) command += " '" + file.string() + "'";
  std::string out;
  EXPECT_EQ(testenv::RunCommand(command, &out), 0) << "python3 could not read the movies: " << out;
  std::vector<PyHeader> headers(files.size());
  std::istringstream s(out);
  for (PyHeader& h : headers)
    s >> h.signature >> h.version >> h.fileLength >> h.realLength >> h.nbits >> h.xmin >> h.xmax >> h.ymin >> h.ymax >>
        h.rate >> h.count >> h.headerSize;
  return headers;
}

PyHeader ReadWithPython(const TempDir& dir, const std::filesystem::path& file) {
  return ReadWithPython(dir, std::vector<std::filesystem::path>{file})[0];
}

std::string BodyOf(const std::string& file) {
  TSWFStreamReader reader(file);
  return reader.GetBody();
}

}  // namespace

TEST(BitsEngine, SignedValuesRoundTripAtEveryWidth) {
  std::stringstream stream;
  TBitsEngine writer(stream);
  const int32_t values[] = {0, 1, -1, 5, -16, 1000, -32768, 1073741823, -1073741824};
  for (int32_t v : values) writer.WriteSBits(v, GetSignedBitsCount(v < 0 ? -static_cast<int64_t>(v) : v, 1));
  writer.WriteBits(0x5, 3);
  writer.FlushBits(true);
  TBitsEngine reader(stream);
  for (int32_t v : values) EXPECT_EQ(reader.ReadSBits(GetSignedBitsCount(v < 0 ? -static_cast<int64_t>(v) : v, 1)), v);
  EXPECT_EQ(reader.ReadUBits(3), 5u);
  EXPECT_EQ(reader.ReadUBits(0), 0u);

  EXPECT_EQ(GetBitsCount(0), 0);
  EXPECT_EQ(GetBitsCount(1), 1);
  EXPECT_EQ(GetBitsCount(16000), 14);
  EXPECT_EQ(GetBitsCount(0xFFFFFFFFu), 32);
  EXPECT_EQ(GetMaxAbs(3, -7, INT32_MIN, 0), 2147483648u);
  // A coordinate the 5-bit Nbits field cannot describe is refused, not written wrongly.
  EXPECT_THROW(writer.WriteRect(0, 1 << 30, 0, 0), platform::ConvertError);
}

TEST(SWFHeader, ResizedUncompressedMovie) {
  TempDir dir;
  std::string source = (dir / "stage.swf").string(), target = (dir / "big.swf").string();
  WriteMinimalSWF(source, {.Width = 550, .Height = 400, .FrameCount = 3, .Version = 10});
  int w = -1, h = -1;
  ASSERT_TRUE(GetSWFSize(source, w, h));
  EXPECT_EQ(w, 550);
  EXPECT_EQ(h, 400);

  ASSERT_TRUE(SetSWFSize(source, target, 800, 600));
  PyHeader py = ReadWithPython(dir, target);
  EXPECT_EQ(py.signature, "FWS");
  EXPECT_EQ(py.version, 10);
  EXPECT_EQ(py.nbits, 15);
  EXPECT_EQ(py.headerSize, 21);
  EXPECT_EQ(py.fileLength, py.realLength);
  EXPECT_EQ(py.fileLength, static_cast<long>(testenv::ReadFile(target).size()));
  EXPECT_EQ((std::vector<int>{py.xmin, py.xmax, py.ymin, py.ymax}), (std::vector<int>{0, 16000, 0, 12000}));
  EXPECT_EQ(py.rate, 24 * 256);
  EXPECT_EQ(py.count, 3);
  EXPECT_EQ(BodyOf(target), BodyOf(source));
  ASSERT_TRUE(GetSWFSize(target, w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

TEST(SWFHeader, CompressedMoviesStayCompressedWithVersionAtLeastSix) {
  struct Case {
    uint8_t version, expected;
  };
  for (Case c : {Case{5, 6}, Case{9, 9}}) {
    SCOPED_TRACE(int(c.version));
    TempDir dir;
    std::string file = (dir / "movie.swf").string();
    // Written by hand so the version below 6 really is in the file we start from.
    TSWFStreamReader movie;
    movie.SetCompressed(true);
    movie.SetWidth(320);
    movie.SetHeight(240);
    movie.SetFrameCount(1);
    movie.GetBody() = std::string("\x40\x00\x00\x00", 4);
    std::ostringstream bytes;
    movie.SaveToStream(bytes);
    std::string raw = bytes.str();
    raw[3] = static_cast<char>(c.version);
    testenv::WriteFile(file, raw);

    // In place: the destination is the source.
    ASSERT_TRUE(SetSWFSize(file, file, 640, 480));
    PyHeader py = ReadWithPython(dir, file);
    EXPECT_EQ(py.signature, "CWS");
    EXPECT_EQ(py.version, c.expected);
    EXPECT_EQ(py.fileLength, py.realLength);
    EXPECT_EQ(py.xmax, 12800);
    EXPECT_EQ(py.ymax, 9600);
    EXPECT_EQ(BodyOf(file), std::string("\x40\x00\x00\x00", 4));
  }
}

TEST(SWFHeader, ZeroRectangleIsOneZeroByte) {
  TempDir dir;
  std::string source = (dir / "a.swf").string(), target = (dir / "zero.swf").string();
  WriteMinimalSWF(source, {.Width = 10, .Height = 10});
  ASSERT_TRUE(SetSWFSize(source, target, 0, 0));
  std::string bytes = testenv::ReadFile(target);
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(bytes[8], '\0');
  PyHeader py = ReadWithPython(dir, target);
  EXPECT_EQ(py.nbits, 0);
  EXPECT_EQ(py.headerSize, 13);
  EXPECT_EQ(py.fileLength, static_cast<long>(bytes.size()));
  TSWFStreamReader reader(target);
  EXPECT_EQ(reader.GetHeaderSize(), 13);
}

TEST(SWFHeader, WidthInTwipsIsTruncatedToPixels) {
  struct Case {
    int32_t twips;
    int pixels;
  };
  const Case cases[] = {{11025, 551}, {11019, 550}, {20, 1}, {19, 0}};
  TempDir dir;
  std::vector<std::filesystem::path> files;
  for (Case c : cases) {
    files.push_back(dir / ("m" + std::to_string(c.twips) + ".swf"));
    TSWFStreamReader movie;
    movie.SetFrameRect({0, c.twips, 0, 8000});
    std::ostringstream bytes;
    movie.SaveToStream(bytes);
    testenv::WriteFile(files.back(), bytes.str());
  }
  std::vector<PyHeader> py = ReadWithPython(dir, files);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(py[i].xmax, cases[i].twips);
    int w = 0, h = 0;
    ASSERT_TRUE(GetSWFSize(files[i].string(), w, h));
    EXPECT_EQ(w, cases[i].pixels) << cases[i].twips;
    EXPECT_EQ(h, 400);
  }
}

TEST(SWFHeader, MessagesForMissingFilesAndOtherExtensions) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  TempDir dir;
  std::string upper = (dir / "movie.SWF").string(), bak = (dir / "movie.swf.bak").string();
  std::string missing = (dir / "gone.swf").string();
  WriteMinimalSWF(upper, {.Width = 100, .Height = 50});
  testenv::WriteFile(bak, testenv::ReadFile(upper));

  int w = 7, h = 7;
  EXPECT_TRUE(GetSWFSize(upper, w, h));
  EXPECT_EQ(w, 100);
  w = h = 7;
  EXPECT_FALSE(GetSWFSize(bak, w, h));
  EXPECT_FALSE(GetSWFSize(missing, w, h));
  EXPECT_EQ(w, 7);
  EXPECT_FALSE(SetSWFSize(missing, (dir / "out.swf").string(), 1, 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.swf"));

  auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, bak + " is not a SWF File.");
  EXPECT_EQ(shown[1].text, missing + " do not exist.");
  EXPECT_EQ(shown[2].text, missing + " do not exist.");
  EXPECT_TRUE(shown[0].waited);
}

TEST(SWFHeader, UnrecognisedMovieIsNeverOverwritten) {
  TempDir dir;
  std::string file = (dir / "lzma.swf").string();
  const std::string zws = std::string("ZWS\x0d", 4) + std::string(40, '\x11');
  testenv::WriteFile(file, zws);
  int w = 5, h = 5;
  ASSERT_TRUE(GetSWFSize(file, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(SetSWFSize(file, file, 800, 600));
  EXPECT_EQ(testenv::ReadFile(file), zws);
}

TEST(SWFHeader, DamagedCompressedMoviesRaise) {
  TempDir dir;
  std::string good = MakeMinimalSWF({.Width = 640, .Height = 480, .FrameCount = 50, .Compressed = true});
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string lying = good;
  lying[4] = lying[5] = lying[6] = lying[7] = '\xFF';  // declares 4 GiB
  std::string longer = good;
  longer[5] = '\x10';  // declares more than the stream inflates to
  std::string garbage = good.substr(0, 8) + std::string(30, '\x7a');
  // Reading the stage size inflates only the header, so a body cut short is found by a full load.
  // (A movie cut in the middle may or may not still hold its whole header.)
  enum Header { Readable, Damaged, Either };
  struct Damage {
    Case c;
    Header header;
  };
  for (const Damage& d : {Damage{{"truncated", good.substr(0, 8 + (good.size() - 8) / 2)}, Either},
                          Damage{{"huge length", lying}, Damaged}, Damage{{"short stream", longer}, Readable},
                          Damage{{"not zlib", garbage}, Damaged}}) {
    SCOPED_TRACE(d.c.name);
    std::string file = (dir / "bad.swf").string();
    testenv::WriteFile(file, d.c.bytes);
    int w = 0, h = 0;
    if (d.header == Readable) {
      EXPECT_TRUE(GetSWFSize(file, w, h));
      EXPECT_EQ(w, 640);
    } else if (d.header == Damaged) {
      EXPECT_THROW(GetSWFSize(file, w, h), platform::IOError);
    }
    TSWFStreamReader reader;
    EXPECT_THROW(reader.LoadFromFile(file), platform::IOError);
  }
}

namespace {

// A "CWS" movie of 640 x 480 declaring `bodyLength` body bytes of zeros. With `cut`, the zlib stream
// stops right after the header (flushed to a byte boundary), as if the rest were never read.
std::string CompressedZeros(uint32_t bodyLength, bool cut) {
  TSWFStreamReader movie;
  movie.SetWidth(640);
  movie.SetHeight(480);
  movie.SetFrameCount(1);
  std::ostringstream headerRest;
  movie.WriteHeader(headerRest, TSWFHeaderPart::Rest);
  const std::string head = headerRest.str();
  const uint32_t length = static_cast<uint32_t>(8 + head.size() + bodyLength);
  std::string out = "CWS";
  out.push_back('\x0a');
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(length >> (8 * i)));

  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
  std::string buffer(1 << 16, '\0');
  auto pump = [&](const char* data, size_t size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    int status;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  };
  pump(head.data(), head.size(), Z_SYNC_FLUSH);
  if (!cut) {
    const std::string zeros(1 << 20, '\0');
    for (uint32_t left = bodyLength; left > 0;) {
      const uint32_t piece = std::min<uint32_t>(left, zeros.size());
      left -= piece;
      pump(zeros.data(), piece, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
  }
  deflateEnd(&z);
  return out;
}

long PeakResidentKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST(SWFHeader, TheStageSizeNeedsOnlyTheFirstBytesOfACompressedMovie) {
  TempDir dir;
  // A movie declaring a 1 GiB body of which only the header ever arrives.
  const std::string file = (dir / "huge.swf").string();
  testenv::WriteFile(file, CompressedZeros(TSWFStreamReader::kMaxMovieLength - 64, true));
  int w = 0, h = 0;
  ASSERT_TRUE(GetSWFSize(file, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(SWFHeader, AFullLoadHoldsTheBodyOnce) {
  TempDir dir;
  constexpr uint32_t kBody = 96u << 20;
  const std::string file = (dir / "zeros.swf").string();
  testenv::WriteFile(file, CompressedZeros(kBody, false));
  const long before = PeakResidentKilobytes();
  TSWFStreamReader reader;
  reader.LoadFromFile(file);
  const long grown = PeakResidentKilobytes() - before;
  ASSERT_EQ(reader.GetBody().size(), kBody);
  EXPECT_EQ(reader.GetWidth(), 640);
  // One copy of the body and some change; never two or three.
  EXPECT_LT(grown, static_cast<long>(kBody / 1024 * 3 / 2)) << grown << " KB";
}
