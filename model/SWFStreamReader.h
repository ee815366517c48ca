#pragma once
// Reads and rewrites the header of an SWF movie (signature, version, file length, frame rectangle,
// frame rate, frame count); the movie's tags are carried over as bytes. "FWS" movies are plain,
// "CWS" movies hold everything after the first 8 bytes in one zlib stream.
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "model/BitsEngine.h"

enum class TSWFHeaderPart { Whole = 0, Start = 1, Rest = 2 };

class TSWFStreamReader {
 public:
  // The whole movie is held in memory; a movie longer than this (as declared or as read) is refused.
  static constexpr uint32_t kMaxMovieLength = 1u << 30;

  TSWFStreamReader() = default;
  // Loads the file when the name is not empty.
  explicit TSWFStreamReader(const std::string& fileName);

  // Failures to open or read, a damaged or short zlib stream and an oversized movie raise
  // platform::IOError. A stream that does not begin "FWS"/"CWS" is no failure: nothing is read and
  // the reader keeps its defaults (Loaded() is false).
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(std::istream& stream);
  // Reads the header only (signature to frame count), inflating no more of a "CWS" movie than the
  // header needs; the body stays empty. Failures as for LoadFromFile.
  void LoadHeaderFromFile(const std::string& fileName);
  void LoadHeaderFromStream(std::istream& stream);
  // Sets FileLength; a movie loaded compressed is written "CWS" (version at least 6), else "FWS".
  void SaveToStream(std::ostream& stream);
  // Writes the movie beside the destination first and then moves it into place, so the
  // destination may be the file the movie was loaded from and is never left half written.
  void SaveToFile(const std::string& fileName);

  // True when the stream holds at least 4 bytes beginning "FWS" or "CWS"; sets Compressed().
  // Leaves the stream at its start.
  bool CheckSignature(std::istream& stream);
  // Returns the number of bytes read.
  size_t ReadHeader(std::istream& stream, TSWFHeaderPart part);
  void WriteHeader(std::ostream& stream, TSWFHeaderPart part);
  int GetHeaderSize() const;

  std::string& GetBody();

  int GetWidth() const;        // pixels, (Xmax - Xmin) div 20
  int GetHeight() const;       // pixels, (Ymax - Ymin) div 20
  void SetWidth(int pixels);   // Xmax := Xmin + pixels * 20
  void SetHeight(int pixels);  // Ymax := Ymin + pixels * 20

  bool Loaded() const { return loaded_; }
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool compressed) { compressed_ = compressed; }
  uint8_t Version() const { return start_[3]; }
  void SetVersion(uint8_t version) { start_[3] = version; }
  uint32_t FileLength() const;
  TSWFRectRecord FrameRect() const { return {xmin_, xmax_, ymin_, ymax_}; }
  void SetFrameRect(const TSWFRectRecord& rect);
  uint16_t FrameRate() const { return frameRate_; }  // 8.8 fixed point, as stored
  void SetFrameRate(uint16_t rate) { frameRate_ = rate; }
  uint16_t FrameCount() const { return frameCount_; }
  void SetFrameCount(uint16_t count) { frameCount_ = count; }

 private:
  void SetFileLength(uint32_t length);
  class TInflater;
  void Load(std::istream& stream, bool withBody);
  void CheckDeclaredLength() const;
  void WriteCompressed(std::ostream& stream);

  bool loaded_ = false;
  bool compressed_ = false;
  uint8_t start_[8] = {0, 0, 0, 8, 0, 0, 0, 0};  // signature, version, FileLength
  int32_t xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
  uint16_t frameRate_ = 0, frameCount_ = 0;
  std::optional<std::string> body_;
};

// Sets width and height to the stage size of the movie in pixels. A missing file or one whose
// extension is not ".swf" is reported in a message box and leaves the pair as it was (false).
// A ".swf" that is not an SWF movie reads as 0 x 0. Read failures raise.
bool GetSWFSize(const std::string& fileName, int& width, int& height);

// Writes a copy of the source movie with another stage size to the destination (which may be the
// source). A missing source or a wrong extension is reported in a message box; a source that is
// not an SWF movie is left alone and logged. Returns true when the destination was written.
bool SetSWFSize(const std::string& sourceFileName, const std::string& destFileName, int width, int height);

// A smallest valid movie: header, FileAttributes (version 8 and later), SetBackgroundColor, one
// ShowFrame per frame and End. For fixtures and the data files the programs ship.
struct TSWFMovieOptions {
  int Width = 550;  // pixels
  int Height = 400;
  double FrameRate = 24;  // frames per second, stored as 8.8 fixed point
  uint16_t FrameCount = 1;
  uint8_t Version = 10;
  bool Compressed = false;
  uint32_t BackgroundColor = 0xFFFFFF;  // 0xRRGGBB
};
std::string MakeMinimalSWF(const TSWFMovieOptions& options);
void WriteMinimalSWF(const std::string& fileName, const TSWFMovieOptions& options);
