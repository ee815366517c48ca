/*
 * Checks the stream filters against independent programs and against small inputs worked out by
 * hand. zlib-flate and Python unpack what is packed here and pack what is unpacked here, while
 * Ghostscript supplies LZW data and qpdf a cross-reference stream; the bytes pass through files in
 * a temporary directory. The stream tests parse a dictionary into a TPDFStructure, attach coded
 * bytes to it and let /Filter and its parameters drive the decoding. The last part builds nested
 * Flate layers piece by piece through callbacks, so the 10 GiB layer is not held in memory, and
 * checks that a limit ends decoding with an empty result.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <regex>

#include "judges.h"
#include "pdf/core/objects/TPDFLZWDecompressor.h"
#include "pdf/core/objects/VellixASCII85.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStructure.h"
#include "test_env.h"

namespace {

// Takes int values so that bytes above 127 and embedded zeros can be written without casts; a
// string literal would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Repeatable pseudo-random text of exactly n bytes: the fixed seed gives the same data on every
// run, so a failure can be reproduced. Repeated words give the compressors matches to find, and
// the stray bytes cover values outside ASCII.
std::string SampleText(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    static const char* words[] = {"page ", "flip ", "book ", "PDF ", "stream ", "\x01\xFF", "xref ", "obj "};
    s += words[(x >> 16) % 8];
    if ((x >> 8) % 5 == 0) s.push_back(static_cast<char>(x >> 24));
  }
  // The last word may run past n, so the surplus is cut off here.
  s.resize(n);
  return s;
}

// Runs the judge; it must succeed. Its standard output.
std::string Judge(const std::vector<std::string>& argv, const testenv::JudgeFiles& files = {}) {
  // A failing exit code is recorded but does not stop the test; the caller still gets whatever
  // output there was, and its own comparison then fails too.
  const testenv::JudgeResult r = testenv::RunJudge(argv, files);
  EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
  return r.out;
}

}  // namespace

TEST(Flate, AgreesWithZlibFlate) {
  ASSERT_TRUE(testenv::HaveJudge("zlib-flate"));
  testenv::TempDir dir;
  const std::string data = SampleText(300000);
  testenv::WriteFile(dir / "ours.z", FlateCompressStr(data));
  EXPECT_EQ(Judge({"zlib-flate", "-uncompress"}, {dir / "ours.z", {}}), data);
  testenv::WriteFile(dir / "plain", data);
  Judge({"zlib-flate", "-compress"}, {dir / "plain", dir / "theirs.z"});
  const std::string theirs = testenv::ReadFile(dir / "theirs.z");
  EXPECT_EQ(FlateDecompressStr(theirs), data);

  EXPECT_EQ(FlateDecompressStr(FlateCompressStr("x")), "x");
  EXPECT_EQ(FlateCompressStr(""), "");
  EXPECT_EQ(FlateDecompressStr(""), "");
  // Input that is no zlib stream gives an empty string, the same result as empty input, so this
  // call alone does not tell the two apart.
  EXPECT_EQ(FlateDecompressStr("not a zlib stream"), "");
  // Cut off before its end: the bytes inflated so far.
  const std::string cut = FlateDecompressStr(theirs.substr(0, theirs.size() / 2));
  // The exact number of bytes depends on where the cut falls, so the test asks for a substantial
  // part and then compares it as a prefix of the original.
  EXPECT_GT(cut.size(), 1000u);
  EXPECT_EQ(cut, data.substr(0, cut.size()));
  // A damaged check value at the end keeps the data.
  std::string badCheck = theirs;
  // The last byte belongs to the Adler-32 value that closes a zlib stream, so the deflate data
  // before it is intact.
  badCheck.back() ^= 0x55;
  EXPECT_EQ(FlateDecompressStr(badCheck), data);
  // Going over the size limit differs from a cut stream: the raw call throws, and the string call
  // gives back nothing instead of the first 1000 bytes.
  EXPECT_THROW(FlateDecompressRaw(theirs, 1000), EVellixFilterError);
  EXPECT_EQ(FlateDecompressStr(theirs, 1000), "");
}

TEST(Flate, Predictors) {
  // The first four values are predictor, colours, bits per component and columns. Here a row is 1
  // * 8 * 4 bits, so four bytes, with one type byte in front. Type 2 (Up) adds the row above: the
  // second row's 1 1 1 1 becomes 2 2 2 2.
  TPDFFlateParms png{12, 1, 8, 4, 0, {}};
  EXPECT_EQ(UndoPredictor(Bytes({2, 1, 1, 1, 1, 2, 1, 1, 1, 1}), png), Bytes({1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(FlateDecompressPredictor(FlateCompressStr(Bytes({2, 1, 1, 1, 1, 2, 1, 1, 1, 1})), png),
            Bytes({1, 1, 1, 1, 2, 2, 2, 2}));
  // Per-row types: Sub, Average, Paeth and an unknown type 5.
  TPDFFlateParms rows{15, 1, 8, 3, 0, {}};
  // Sub adds the left neighbour: 5, 5+1, 6+1. Average adds half of left plus above, rounded down:
  // 2+(0+5)/2=4, 2+(4+6)/2=7, 2+(7+7)/2=9. Paeth picks the value above three times: 1+4, 1+7, 1+9.
  // The row of unknown type 5 is taken as it stands.
  EXPECT_EQ(UndoPredictor(Bytes({1, 5, 1, 1, 3, 2, 2, 2, 4, 1, 1, 1, 5, 9, 9, 9, 0, 7}), rows),
            Bytes({5, 6, 7, 4, 7, 9, 5, 8, 10, 9, 9, 9}));  // the incomplete last row is dropped
  TPDFFlateParms tiff{2, 3, 8, 2, 0, {}};
  // TIFF rows have no type byte, and each sample adds the one a whole pixel back, three bytes
  // here: 0x01+0x10=0x11.
  EXPECT_EQ(UndoPredictor(Bytes({0x10, 0x20, 0x30, 0x01, 0x02, 0x03}), tiff),
            Bytes({0x10, 0x20, 0x30, 0x11, 0x22, 0x33}));
  TPDFFlateParms tiff16{2, 1, 16, 2, 0, {}};
  // 16-bit samples are added as whole big-endian numbers, so the carry crosses the byte border:
  // 0x01FF+0x0001=0x0200. Adding byte by byte would lose it.
  EXPECT_EQ(UndoPredictor(Bytes({0x01, 0xFF, 0x00, 0x01}), tiff16), Bytes({0x01, 0xFF, 0x02, 0x00}));
  TPDFFlateParms tiff4{2, 1, 4, 4, 0, {}};
  // The samples 1, 1, 1, 15 add up to 1, 2, 3 and 18, and 18 keeps its low four bits, 2.
  EXPECT_EQ(UndoPredictor(Bytes({0x11, 0x1F}), tiff4), Bytes({0x12, 0x32}));  // 4-bit samples wrap
  TPDFFlateParms none{2, 0, 8, 4, 0, {}};
  // Zero colours would make a row of no bytes, so such parameters give an empty result.
  EXPECT_EQ(UndoPredictor("abcd", none), "");
  // A row would need 256 * 32 * 2^24 = 2^37 bits, more than 32-bit arithmetic can hold; the answer
  // must be empty, not a wrapped row length.
  TPDFFlateParms huge{12, 256, 32, 1 << 24, 0, {}};
  EXPECT_EQ(UndoPredictor("abcd", huge), "");
  // The arguments are left, above and upper left. The estimate is left + above - upper left:
  // 10+20-15=15 equals the upper left, and 10+20-10=20 equals the value above.
  EXPECT_EQ(PaethPredictor(10, 20, 15), 15);
  EXPECT_EQ(PaethPredictor(10, 20, 10), 20);
}

// qpdf writes its cross-reference stream with the PNG Up predictor; our chain must give its entries.
TEST(Flate, QpdfXrefStreamDecodesToItsEntries) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string pdf = (dir / "x.pdf").string();
  Judge({"qpdf", "--empty", "--object-streams=generate", "--compress-streams=y", pdf});
  const std::string file = testenv::ReadFile(pdf);
  const size_t type = file.find("/Type /XRef");
  ASSERT_NE(type, std::string::npos);
  // Steps back from the type entry to the header of the object that holds it; the 4 skips " obj"
  // so that parsing starts at the dictionary.
  const size_t objStart = file.rfind(" obj", type) + 4;
  TPDFStructure store;
  size_t used = 0;
  auto* dictionary = PDFCast<TPDFDictionary>(store.ParseObjectEx(std::string_view(file).substr(objStart), used));
  ASSERT_NE(dictionary, nullptr);
  // The search starts behind the parsed dictionary. The keyword is followed by CR LF or LF alone,
  // and that line end is not part of the data.
  size_t dataStart = file.find("stream", objStart + used) + 6;
  if (file[dataStart] == '\r') ++dataStart;
  ++dataStart;
  const int32_t length = dictionary->GetInteger("Length", -1);
  TPDFStream* stream = store.NewStreamOf(file.substr(dataStart, static_cast<size_t>(length)), dictionary);
  std::string rows;
  ASSERT_TRUE(stream->Decode(rows));
  auto* widths = PDFCast<TPDFArray>(dictionary->GetValue("W"));
  ASSERT_NE(widths, nullptr);
  int w[3];
  for (int i = 0; i < 3; ++i) w[i] = PDFCast<TPDFNumeric>(widths->GetItem(i))->GetInteger();
  const size_t rowLength = static_cast<size_t>(w[0] + w[1] + w[2]);
  // One row for each number below /Size, which lets the loop below use the row index as the object
  // number.
  ASSERT_EQ(rows.size(), rowLength * static_cast<size_t>(dictionary->GetInteger("Size", 0)));

  std::string ours;
  // Starts at row 1 because object 0, the head of the free list, is not in qpdf's listing.
  for (size_t n = 1; n * rowLength < rows.size(); ++n) {
    int64_t field[3] = {0, 0, 0};
    size_t at = n * rowLength;
    for (int f = 0; f < 3; ++f)
      for (int k = 0; k < w[f]; ++k) field[f] = field[f] * 256 + static_cast<uint8_t>(rows[at++]);
    // Imitates the lines of `qpdf --show-xref`, so the whole table is compared as one text. Fields
    // are big-endian: the bytes 1 and 2 give 1*256+2=258.
    ours += std::to_string(n) + "/0: ";
    if (field[0] == 1)
      ours += "uncompressed; offset = " + std::to_string(field[1]) + "\n";
    else if (field[0] == 2)
      ours += "compressed; stream = " + std::to_string(field[1]) + ", index = " + std::to_string(field[2]) + "\n";
  }
  EXPECT_EQ(ours, Judge({"qpdf", "--show-xref", pdf}));
}

TEST(ASCII85, AgreesWithPython) {
  testenv::TempDir dir;
  // The length 1003 is no multiple of four, so the zero run starts inside a group: one zero ends
  // that group, four form a whole zero group, and three share the next with "e". The final "nd"
  // leaves a partial group.
  const std::string data = SampleText(1003) + std::string(8, '\0') + "end";
  testenv::WriteFile(dir / "data", data);
  const std::string python =
      Judge({"python3", "-c",
             "import base64,sys;sys.stdout.buffer.write(base64.a85encode(open(sys.argv[1],'rb').read(),adobe=True))",
             (dir / "data").string()});
  ASSERT_EQ(python.substr(0, 2), "<~");
  // Python's Adobe form opens with "<~", which the decoder is not given; the closing "~>" stays.
  EXPECT_EQ(ASCII85DecodeStr(python.substr(2)), data);

  const std::string ours = ASCII85EncodeStr(data);
  // The encoder writes the end mark but no opening mark, which Python's Adobe mode requires.
  testenv::WriteFile(dir / "ours.a85", "<~" + ours);
  const std::string back =
      Judge({"python3", "-c",
             "import base64,sys;sys.stdout.buffer.write(base64.a85decode(open(sys.argv[1],'rb').read(),adobe=True))",
             (dir / "ours.a85").string()});
  EXPECT_EQ(back, data);
  size_t start = 0;
  // Checks the lines that end in a break; the last one has none and may be shorter.
  for (size_t at = ours.find("\r\n"); at != std::string::npos; at = ours.find("\r\n", start)) {
    EXPECT_GE(at - start, 71u);
    EXPECT_LE(at - start, 75u);
    start = at + 2;
  }

  EXPECT_EQ(ASCII85EncodeStr(std::string(4, '\0')), "z~>");
  // The short form "z" stands for four zero bytes. A partial group of n bytes is written as n+1
  // characters instead, so one zero byte is "!!".
  EXPECT_EQ(ASCII85EncodeStr(std::string(1, '\0')), "!!~>");
  EXPECT_EQ(ASCII85EncodeStr(std::string(5, '\0')), "z!!~>");
  EXPECT_EQ(ASCII85DecodeStr("z~>"), std::string(4, '\0'));
  EXPECT_EQ(ASCII85DecodeStr("~>"), "");
  EXPECT_EQ(ASCII85DecodeStr("87cURD]i,\"Ebo80~>"), "Hello World!");
  EXPECT_EQ(ASCII85DecodeStr("87cUR D]i,\n\"Ebo80"), "Hello World!");  // without the mark
  // Five times "u" is 85^5-1 = 4437053124, above the largest 32-bit value 4294967295.
  EXPECT_EQ(ASCII85DecodeStr("uuuuu~>"), "");                          // above 32 bits: not data
  EXPECT_EQ(ASCIIHexDecodeStr("48 65 6c 6C 6F>"), "Hello");
  // A missing last hex digit counts as 0, so "4" is read as 0x40.
  EXPECT_EQ(ASCIIHexDecodeStr("4>"), "@");
  // Length 2 copies the next three bytes, 254 repeats the next byte 257-254=3 times, and 128 ends
  // the data, so "z" is not read.
  EXPECT_EQ(RunLengthDecodeStr(Bytes({2, 'a', 'b', 'c', 254, 'x', 128, 'z'})), "abcxxx");
}

TEST(LZW, TableCodesAndGhostscriptStreams) {
  // Codes 256, 65, 66, 258, 257 at 9 bits, most significant bit first.
  std::string packed;
  uint32_t buffer = 0;
  int bits = 0;
  // 256 clears the table, 65 and 66 are "A" and "B", 258 is the first new entry "AB", and 257 ends
  // the data.
  for (uint32_t code : {256u, 65u, 66u, 258u, 257u}) {
    buffer = (buffer << 9) | code;
    bits += 9;
    while (bits >= 8) {
      packed.push_back(static_cast<char>(buffer >> (bits - 8)));
      bits -= 8;
    }
  }
  // Five codes make 45 bits: five full bytes and five bits, which are moved to the top of a sixth
  // byte.
  if (bits) packed.push_back(static_cast<char>(buffer << (8 - bits)));
  TPDFLZWDecompressor lzw;
  EXPECT_EQ(lzw.DecodeDefault(packed), "ABAB");
  // Five bytes hold 40 bits, the four codes before the end code and four spare bits, too few for
  // another code.
  EXPECT_EQ(lzw.DecodeDefault(packed.substr(0, 5)), "ABAB");  // without the end code: no padding codes

  ASSERT_TRUE(testenv::HaveJudge("gs"));
  testenv::TempDir dir;
  const std::string data = SampleText(20000);
  std::string hex;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : data) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 15]);
  }
  // The parameter decides whether the code width grows one code early (1, the default in PDF) or
  // not (0). Decoding with the wrong setting loses step at the first width change, so the data
  // must be long enough to reach one.
  for (int early : {0, 1}) {
    const std::string out = (dir / ("e" + std::to_string(early) + ".lzw")).string();
    // The data goes in as a hex string, since raw bytes such as parentheses would upset the
    // PostScript source.
    testenv::WriteFile(dir / "make.ps", "/f (" + out + ") (w) file << /EarlyChange " + std::to_string(early) +
                                            " >> /LZWEncode filter def\nf <" + hex + "> writestring f closefile\n");
    Judge({"gs", "-q", "-dNOSAFER", "-dBATCH", "-dNODISPLAY", (dir / "make.ps").string()});
    const std::string coded = testenv::ReadFile(out);
    ASSERT_GT(coded.size(), 100u);
    TPDFLZWDecompressor decoder;
    decoder.EarlyChange = early == 1;
    EXPECT_EQ(decoder.DecodeDefault(coded), data) << early;
    // Through a stream's filter chain, with the parameter in /DecodeParms.
    TPDFStructure store;
    auto* dictionary = PDFCast<TPDFDictionary>(
        store.ParseObject("<< /Filter /LZWDecode /DecodeParms << /EarlyChange " + std::to_string(early) + " >> >>"));
    EXPECT_EQ(store.NewStreamOf(coded, dictionary)->Decode(), data);
    // With a limit of 1000 bytes the 20000 bytes must not come back whole.
    EXPECT_NE(decoder.Decode(coded, TPDFLZWParms{}, 1000), data);
  }

  // PNG predictors apply after LZW as after Flate: two rows of four bytes, each coded as "Up".
  const std::string predicted = (dir / "png.lzw").string();
  testenv::WriteFile(dir / "png.ps", "/f (" + predicted +
                                         ") (w) file /LZWEncode filter def\nf <02010101010201010101> writestring f "
                                         "closefile\n");
  Judge({"gs", "-q", "-dNOSAFER", "-dBATCH", "-dNODISPLAY", (dir / "png.ps").string()});
  TPDFStructure store;
  auto* dictionary = PDFCast<TPDFDictionary>(
      store.ParseObject("<< /Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 4 >> >>"));
  EXPECT_EQ(store.NewStreamOf(testenv::ReadFile(predicted), dictionary)->Decode(), Bytes({1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(StreamChain, FiltersParametersAndSetData) {
  TPDFStructure store;
  const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
  auto make = [&](const std::string& dictionary, const std::string& data) {
    return store.NewStreamOf(data, PDFCast<TPDFDictionary>(store.ParseObject(dictionary)));
  };
  EXPECT_EQ(make("<< /Filter /FlateDecode >>", FlateCompressStr(text))->Decode(), text);
  EXPECT_EQ(make("<< /Filter [ /ASCII85Decode /FlateDecode ] >>", ASCII85EncodeStr(FlateCompressStr(text)))->Decode(),
            text);
  // Image data is handed on still coded; the filter is not an error.
  EXPECT_EQ(make("<< /Filter /DCTDecode >>", "\xFF\xD8raw")->Decode(), "\xFF\xD8raw");
  EXPECT_EQ(make("<< /Filter /AHx >>", "48 69>")->Decode(), "Hi");
  EXPECT_EQ(make("<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 4 >> >>",
                 FlateCompressStr(Bytes({2, 1, 1, 1, 1, 2, 1, 1, 1, 1})))
                ->Decode(),
            Bytes({1, 1, 1, 1, 2, 2, 2, 2}));
  std::string out;
  // On failure the result is false and the output string is empty.
  EXPECT_FALSE(make("<< /Filter /FlateDecode >>", "garbage")->Decode(out));
  EXPECT_EQ(out, "");

  // Starts with a filter, predictor parameters and a /Length given by reference, all of which
  // describe the old data. SetData must drop or replace them, or the new bytes would be decoded
  // with the old settings.
  TPDFStream* stream = make("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >> /Length 9 0 R >>",
                            FlateCompressStr("old"));
  stream->SetData("plain", false);
  EXPECT_EQ(stream->GetDictionary()->ToText(), "<<\n/Length 5\n>>\n");
  EXPECT_EQ(stream->Decode(), "plain");
  stream->SetData(text, true);
  EXPECT_EQ(stream->GetDictionary()->ToText(),
            "<<\n/Length " + std::to_string(stream->GetData().size()) + "\n/Filter /FlateDecode\n>>\n");
  EXPECT_EQ(stream->Decode(), text);
}

namespace {

// Writes deflate bits least significant first, as the format packs them.
class BitWriter {
 public:
  // Bits collect into bytes, bytes into a chunk, and chunks go to the sink; the caller must end
  // with Finish or the last bits are lost.
  explicit BitWriter(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      current_ |= ((value >> i) & 1u) << filled_;
      if (++filled_ == 8) {
        chunk_.push_back(static_cast<char>(current_));
        current_ = 0;
        filled_ = 0;
        // Handing over a chunk at 1 MiB keeps memory small however long the stream grows.
        if (chunk_.size() >= (1u << 20)) Flush();
      }
    }
  }
  // Huffman codes go most significant bit first.
  void PutCode(uint32_t code, int count) {
    // Sends single bits from the top, because Put on the whole code would send them in reverse
    // order.
    for (int i = count - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
  }
  void Finish() {
    // The unused high bits of the last byte stay zero.
    if (filled_) chunk_.push_back(static_cast<char>(current_));
    filled_ = 0;
    Flush();
  }

 private:
  void Flush() {
    sink_(chunk_);
    chunk_.clear();
  }
  std::function<void(const std::string&)> sink_;
  std::string chunk_;
  uint32_t current_ = 0;
  int filled_ = 0;
};

// A zlib stream of `total` zero bytes built directly from fixed-Huffman codes (one literal, then
// copies of 258 bytes at distance 1), handed to `sink` in pieces.
void ZeroBombLevel(uint64_t total, const std::function<void(const std::string&)>& sink) {
  // The two-byte zlib header: deflate with a 32 KiB window.
  sink(Bytes({0x78, 0xDA}));
  BitWriter bits(sink);
  bits.Put(1, 1);         // last block
  bits.Put(1, 2);         // fixed Huffman codes
  bits.PutCode(0x30, 8);  // literal 0
  // `total` must be at least 1, or the subtraction wraps. The division rounds down, so the output
  // can fall short of `total`: for 10 GiB there are 41617900 copies, 39 bytes too few.
  for (uint64_t copies = (total - 1) / 258; copies > 0; --copies) {
    bits.PutCode(0xC5, 8);  // length 258
    bits.PutCode(0, 5);     // distance 1
  }
  bits.PutCode(0, 7);  // end of block
  bits.Finish();
  // The check value must cover the length really written. For zero bytes the low Adler-32 sum
  // stays 1 and the high sum grows by 1 per byte, so it is the length modulo 65521.
  const uint64_t length = 1 + (total - 1) / 258 * 258;
  const uint32_t adler = static_cast<uint32_t>((length % 65521) << 16 | 1);
  sink(Bytes({static_cast<int>(adler >> 24), static_cast<int>((adler >> 16) & 255), 0, 1}));
}

// Compresses whatever `produce` hands to its callback, piece by piece, so the input need not exist
// as one string.
std::string Deflate(const std::function<void(const std::function<void(const std::string&)>&)>& produce) {
  z_stream z{};
  deflateInit(&z, 9);
  std::string out;
  char buffer[65536];
  auto feed = [&](const std::string& piece, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  produce([&](const std::string& piece) { feed(piece, Z_NO_FLUSH); });
  feed(std::string(), Z_FINISH);
  deflateEnd(&z);
  return out;
}

}  // namespace

// Three nested Flate layers: about a kilobyte that would inflate to 10 GiB.
TEST(StreamChain, DecompressionBombStopsAtTheLimit) {
  const uint64_t tenGiB = uint64_t{10} << 30;
  // The zero stream itself takes 13 bits per copy, about 67 million bytes; it is passed straight
  // into the next layer.
  const std::string middle = Deflate([&](const auto& sink) { ZeroBombLevel(tenGiB, sink); });
  const std::string outer = Deflate([&](const auto& sink) { sink(middle); });
  EXPECT_LT(outer.size(), 4096u);

  TPDFStructure store;
  store.SetDecodeLimit(size_t{32} << 20);
  auto* dictionary = PDFCast<TPDFDictionary>(store.ParseObject("<< /Filter [ /Fl /Fl /Fl ] >>"));
  std::string data = "unchanged";
  // The second layer's 67 million bytes already pass the 32 MiB limit, before the 10 GiB are
  // reached. The text set beforehand shows that a failed decode clears its output.
  EXPECT_FALSE(store.NewStreamOf(outer, dictionary)->Decode(data));
  EXPECT_TRUE(data.empty());
  // One layer alone also stops at the limit it is given.
  EXPECT_EQ(FlateDecompressStr(middle, size_t{1} << 20), "");
  EXPECT_EQ(FlateDecompressStr(FlateDecompressStr(outer), size_t{4} << 20), "");
}
