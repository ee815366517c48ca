// Reading inline images out of content: keys in both forms, colour spaces from the resources, and the
// end of the data found by the filter.
#include <gtest/gtest.h>

#include <string>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf/render/image/VellixInlineImage.h"
#include "platform/graphics/image_file.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Parses the inline image whose dictionary starts the text (just after "BI").
bool Parse(const std::string& text, TPDFInlineImage& image, size_t& position, TPDFDictionary* resources = nullptr) {
  position = 1;
  return ParseInlineImage(text, position, image, {}, resources);
}

// A zlib stream holding the bytes in one stored (uncompressed) block: its bytes appear as they are.
std::string StoredZlib(const std::string& bytes) {
  std::string z = "\x78\x01\x01";
  z += char(bytes.size() & 255);
  z += char(bytes.size() >> 8);
  z += char(~bytes.size() & 255);
  z += char((~bytes.size() >> 8) & 255);
  z += bytes;
  uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = b << 16 | a;
  for (int i = 3; i >= 0; --i) z += char(adler >> (8 * i));
  return z;
}

TEST(InlineImage, DictionaryKeysAndAbbreviations) {
  const struct {
    std::string dictionary;
    int width, height, bpc;
    std::string colorSpace, filter, decodeParms, decode;
    bool mask;
  } cases[] = {
      {"/W 2 /H 2 /BPC 8 /CS /G", 2, 2, 8, "DeviceGray", "", "", "", false},
      {"/Width 3 /Height 1 /BitsPerComponent 4 /ColorSpace /DeviceRGB /F /AHx", 3, 1, 4, "DeviceRGB", "/ASCIIHexDecode",
       "", "", false},
      {"/W 1 /H 1 /CS /RGB /Filter /ASCIIHexDecode", 1, 1, 0, "DeviceRGB", "/ASCIIHexDecode", "", "", false},
      {"/W 1 /H 1 /F [/A85 /LZW] /DP [null << /EarlyChange 0 >>]", 1, 1, 0, "", "[ /ASCII85Decode /LZWDecode ]",
       "[ null << /EarlyChange 0 >> ]", "", false},
      {"/W 1 /H 1 /F /LZWDecode /DP <</Predictor 2>>", 1, 1, 0, "", "/LZWDecode", "[ <</Predictor 2>> ]", "", false},
      {"/W 8 /H 1 /IM true /D [1 0] /Unknown /Value", 8, 1, 0, "/DeviceGray", "", "", "[ 1 0 ]", true},
      {"/W 2.5 /H x /BPC 8", 0, 0, 8, "", "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dictionary);
    TPDFInlineImage image;
    size_t position = 0;
    ASSERT_TRUE(Parse(c.dictionary + " ID " + std::string(20, 'x') + "\nEI", image, position));
    EXPECT_EQ(image.Width, c.width);
    EXPECT_EQ(image.Height, c.height);
    EXPECT_EQ(image.BitsPerComponent, c.bpc);
    EXPECT_EQ(image.ColorSpace, c.colorSpace);
    EXPECT_EQ(image.Filter, c.filter);
    EXPECT_EQ(image.DecodeParms, c.decodeParms);
    EXPECT_EQ(image.Decode, c.decode);
    EXPECT_EQ(image.ImageMask, c.mask);
  }
}

TEST(InlineImage, DataEndsWhereItsFilterSays) {
  const std::string jpeg = Bytes(
      "\xFF\xD8\xFF\xE0\x00\x04"
      "EI"
      "\xFF\xDA\x00\x02"
      "ab EI \xFF\x00 c\xFF\xD0"
      "EI d\xFF\xD9");
  const std::string stored =
      StoredZlib(Bytes("\x01"
                       "EI \x02\x03\x04\x05\x06\x07\x08\x09"));
  const struct {
    const char* name;
    std::string text;
    std::string data;
    std::string after;  // what the content goes on with
  } cases[] = {
      {"plain grey", "/W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04\nEI Q", "\x01\x02\x03\x04\n", " Q"},
      {"DCT with EI inside", "/W 1 /H 1 /F /DCT ID " + jpeg + " EI Q", jpeg, " Q"},
      {"Flate with EI inside", "/W 4 /H 3 /BPC 8 /CS /G /F /Fl ID " + stored + "\nEI Q", stored + "\n", " Q"},
      {"ASCII85 then Flate", "/W 1 /H 1 /F [/A85 /Fl] ID GhVa EI ~> EI Q", "GhVa EI ~>", " Q"},
      {"ASCII85 alone, EI and parentheses inside", "/W 8 /H 1 /BPC 8 /CS /G /F /A85 ID EI(EI+<(EI~> EI Q",
       "EI(EI+<(EI~>", " Q"},
      {"an EI followed by bytes no content holds", "/W 1 /H 1 /F /Unknown ID ab EI \x01\x02 EI Q", "ab EI \x01\x02 ",
       " Q"},
      {"grey 4-bit, 3 wide: 2 bytes a row", "/W 3 /H 4 /BPC 4 /CS /G ID EIEIEIEI\nEI Q", "EIEIEIEI\n", " Q"},
      {"RGB 4-bit, 3 wide: 5 bytes a row", "/W 3 /H 4 /BPC 4 /CS /RGB ID " + std::string(20, 'x') + "\nEI Q 0 g EI",
       std::string(20, 'x') + "\n", " Q 0 g EI"},
      {"EI last in the content", "/W 1 /H 1 /F /AHx ID 00>\nEI", "00>\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFInlineImage image;
    size_t position = 0;
    ASSERT_TRUE(Parse(c.text, image, position));
    EXPECT_EQ(image.Data, c.data);
    EXPECT_EQ(image.DataStart + int32_t(image.Data.size()) - 1, image.DataEnd);
    EXPECT_EQ(c.text.substr(image.DataStart - 1, image.Data.size()), image.Data);
    EXPECT_EQ(c.text.substr(position - 1), c.after);
  }
}

TEST(InlineImage, UnfinishedImagesAreRefused) {
  const std::string texts[] = {"/W 1 /H 1", "/W 1 /H 1 ID", "/W 1 /H 1 ID \x01\x02",
                               "/W 10 /H 10 /BPC 8 /F /Fl ID xyz EI "};
  for (const std::string& text : texts) {
    TPDFInlineImage image;
    size_t position = 0;
    EXPECT_FALSE(Parse(text, image, position)) << text;
    EXPECT_LE(position, text.size() + 1) << text;
  }
  // Whatever the dictionary says, the content goes on after the first "EI" that stands alone.
  EXPECT_EQ(SkipInlineImageData("/W 1 ID xEIx EI Q", 1), 16u);
  EXPECT_EQ(SkipInlineImageData("/W 1 ID xyz", 1), 12u);
}

TEST(InlineImage, ColourSpacesFromTheResources) {
  rendertest::Objects objects;
  objects.Stream("<< /Filter /FlateDecode >>", FlateCompressStr(std::string("\x2F\x47\x28\x29\x5C\x2F", 6)), 12);
  auto* resources = PDFCast<TPDFDictionary>(objects.Parse(
      "<< /ColorSpace << /Idx [/Indexed /DeviceRGB 1 (/G\\(\\)\\\\/)] /Short [/I /RGB 2 (ab)] /Flated [/Indexed "
      "/DeviceRGB 1 12 0 R] /Cal [/CalRGB << >>] /Icc [/ICCBased 12 0 R] /Odd 5 >> >>"));
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"/Idx", "[ /Indexed /DeviceRGB 1 <2F4728295C2F> ]"},
      // a short table is padded with zero bytes to hival + 1 colours
      {"/Short", "[ /Indexed /DeviceRGB 2 <616200000000000000> ]"},
      {"/Flated", "[ /Indexed /DeviceRGB 1 <2F4728295C2F> ]"},
      {"/Cal", "DeviceRGB"},
      {"/Icc", "/Icc"},
      {"/Odd", "/DeviceRGB"},
      {"/Missing", "/DeviceRGB"},
      {"/DeviceCMYK", "DeviceCMYK"},
      {"/Device", "/DeviceRGB"},
  };
  for (const auto& c : cases) {
    TPDFInlineImage image;
    size_t position = 0;
    ASSERT_TRUE(Parse(std::string("/W 2 /H 1 /BPC 8 /CS ") + c.name + " ID " + std::string(20, 'x') + "\nEI", image,
                      position, resources));
    EXPECT_EQ(image.ColorSpace, c.expected) << c.name;
  }
  // Without resources a name stays as it is written.
  TPDFInlineImage image;
  size_t position = 0;
  ASSERT_TRUE(Parse("/W 1 /H 1 /CS /Idx ID x\nEI", image, position));
  EXPECT_EQ(image.ColorSpace, "/Idx");
}

TEST(InlineImage, DecoderReadsTheLookupBackByteForByte) {
  rendertest::Objects objects;
  auto* resources =
      PDFCast<TPDFDictionary>(objects.Parse("<< /ColorSpace << /Idx [/Indexed /RGB 1 (/G\\(\\)\\\\/)] >> >>"));
  TPDFInlineImage image;
  size_t position = 0;
  ASSERT_TRUE(Parse(Bytes("/W 2 /H 1 /BPC 8 /CS /Idx ID \x00\x01\nEI"), image, position, resources));
  TPDFImageDecoder decoder;
  decoder.LoadInlineImage(image, &objects.store);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  EXPECT_EQ(decoder.ColorSpaceName(), "Indexed");
  std::string data;
  decoder.GetDataString(data);
  const platform::Bitmap picture = platform::DecodeImage(data);
  ASSERT_EQ(picture.Width(), 2);
  EXPECT_EQ(picture.GetPixel(0, 0) & 0xFFFFFFu, 0x2F4728u);
  EXPECT_EQ(picture.GetPixel(1, 0) & 0xFFFFFFu, 0x295C2Fu);
}

TEST(InlineImage, LzwWrittenShortOrLongDecodesAlike) {
  // "/LZW" and "/LZWDecode": one 1 x 1 grey pixel of value 0x80 (codes 256, 128, 257 in 9 bits).
  const std::string lzw("\x80\x20\x20\x20", 4);
  std::string kept[2];
  const char* filters[] = {"/LZW", "/LZWDecode"};
  for (int i = 0; i < 2; ++i) {
    TPDFInlineImage image;
    size_t position = 0;
    ASSERT_TRUE(
        Parse(std::string("/W 1 /H 1 /BPC 8 /CS /G /F ") + filters[i] + " ID " + lzw + "\nEI", image, position));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image, nullptr);
    ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    decoder.GetDataString(kept[i]);
  }
  EXPECT_EQ(kept[0], kept[1]);
}

}  // namespace
