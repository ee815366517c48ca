#pragma once
// Video helpers over the FFmpeg libraries: the frame size of a video and one early frame saved as a
// still image (the thumbnail and preview of a video page or element).
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"

// What the helpers need of a video decoder. The program uses the FFmpeg one; tests may pass their own.
class TVideoDecoder {
 public:
  virtual ~TVideoDecoder() = default;
  // Makes the decoding libraries available; false (with LastError) when they cannot be.
  virtual bool LoadLibraries() = 0;
  virtual bool Open(const std::string& file) = 0;
  virtual int VideoStreamCount() = 0;
  // Frame size of the first video stream in stream order.
  virtual platform::ImageSize FrameSize() = 0;
  // Decodes the next frame of the first video stream; false at the end or on a decoding error.
  virtual bool DecodeNextFrame() = 0;
  // Copies the last decoded frame into a Bgr24 bitmap.
  virtual bool CopyFrame(platform::Bitmap& bitmap) = 0;
  virtual std::string LastError() = 0;
};

// A decoder over the FFmpeg libraries linked into the program.
std::unique_ptr<TVideoDecoder> CreateVideoDecoder();

// True for the extensions .flv, .f4v and .mp4 (any letter case).
bool IsFlashVideoFile(const std::string& file);

// Frame size of the first video stream; 4 x 3 when the file does not open or has no video stream.
platform::ImageSize GetVideoSize(const std::string& file);
platform::ImageSize GetVideoSize(const std::string& file, TVideoDecoder& decoder);

// Saves frame Skip + 2 (counting from 1) of Video as the image Target, in the format of Target's
// extension. True only when Target was written. Failures of the libraries and of opening the file are
// logged.
bool SaveVideoFrame(const std::string& video, const std::string& target, int skip);
bool SaveVideoFrame(const std::string& video, const std::string& target, int skip, TVideoDecoder& decoder);
// The same for any video the decoder opens, whatever its extension (.mov, .avi, ...).
bool SaveAnyVideoFrame(const std::string& video, const std::string& target, int skip);
bool SaveAnyVideoFrame(const std::string& video, const std::string& target, int skip, TVideoDecoder& decoder);
