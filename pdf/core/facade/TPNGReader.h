#pragma once
// The PDF library's PNG reader. It reads the chunks of a PNG file and either only notes where the
// palette, the transparency and the first image data lie (chunk-scan mode, for rewriting them in
// place), or turns the pixels into PDF image data: colour samples and a separate alpha channel, each
// Flate-compressed. Images without alpha and without interlacing keep their data as read (still
// compressed and row-filtered), to be embedded as a Flate stream with PNG predictors.
//
// A file that does not start with the PNG signature leaves the reader empty; a damaged or cut-off
// chunk ends the reading there, keeping what was read before. CRCs are not compared. Sizes taken from
// the file are bounded before they size anything.
#include <cstdint>
#include <string>

class TVellixStream;

class TPNGReader {
 public:
  TPNGReader() = default;

  // Reads from the stream's current position; decodes afterwards unless chunkScanOnly.
  void LoadFromStream(TVellixStream& stream);
  void Decode();

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitDepth = 0;
  uint32_t outputBitDepth = 0;
  uint32_t alphaBitDepth = 0;
  uint8_t colorType = 0;
  uint8_t compressionMethod = 0;
  uint8_t filterMethod = 0;
  uint8_t interlaceMethod = 0;
  int32_t paletteEntries = 0;
  std::string palette;
  std::string transparency;
  std::string imageData;
  std::string colorOutput;
  std::string alphaOutput;
  uint32_t xResolution = 96;
  uint32_t yResolution = 96;
  uint8_t direct = 0;
  uint8_t reduceColor = 0;
  uint8_t reduceAlpha = 0;
  uint8_t chunkScanOnly = 0;
  int32_t palettePosition = 0;
  int32_t transparencyPosition = 0;
  int32_t firstDataPosition = 0;
};
