/*
 * Decodes video through FFmpeg, to measure a file's frame or to save one frame as an image. A
 * decoder opens the file and picks the first video stream; the codec itself is opened only when
 * the first frame is asked for. Packets then go from the container to the codec until a frame
 * comes out, and the last one received can be copied into a bitmap. Decoder failures return false
 * and leave a text for LastError. The save functions also turn exceptions raised while writing the
 * image into a log line and false.
 */
#include "model/VideoUtils.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "model/GDIUtils.h"
#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"
#include "platform/text.h"

using platform::ImageSize;

namespace {

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns its FFmpeg objects through pointers that stay null until created, so it can be destroyed
// after a failure at any stage. One object serves one file: the stream index, stream count and end
// flag get their starting values only at construction.
class TFFmpegVideoDecoder : public TVideoDecoder {
 public:
  ~TFFmpegVideoDecoder() override {
    if (sws_) sws_freeContext(sws_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  bool LoadLibraries() override {
    // The libraries are linked in; only their chatter on stderr is switched off, once.
    static std::once_flag quiet;
    // The log level is global to the process, so setting it once covers every later decoder.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return true;
  }

  bool Open(const std::string& file) override {
    const std::string native = platform::ToNativePath(file).string();
    int rc = avformat_open_input(&format_, native.c_str(), nullptr, nullptr);
    if (rc < 0) return Fail(AvErrorText(rc));
    // Reads ahead to fill in stream details, such as the frame size, that the container's header
    // may lack. FFmpeg buffers the packets it reads, so decoding still begins with the first one.
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) return Fail(AvErrorText(rc));
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Keeps the first video stream and only counts the others: audio, video, video gives
        // stream_ 1 and videoStreams_ 2. A file without video still opens, with stream_ left at
        // -1.
        if (stream_ < 0) stream_ = int(i);
        ++videoStreams_;
      }
    }
    return true;
  }

  int VideoStreamCount() override { return videoStreams_; }

  ImageSize FrameSize() override {
    if (stream_ < 0) return {};
    const AVCodecParameters* p = format_->streams[stream_]->codecpar;
    return ImageSize{p->width, p->height};
  }

  bool DecodeNextFrame() override {
    // The codec is opened on the first call, so asking only for the frame size never needs a
    // decoder for the format.
    if (stream_ < 0 || (!codec_ && !OpenCodec())) return false;
    for (;;) {
      // Frames are asked for before packets are sent, because one packet may yield no frame or
      // several. EAGAIN means the codec needs more input.
      int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) return true;
      if (rc != AVERROR(EAGAIN)) return Fail(rc == AVERROR_EOF ? "no more frames" : AvErrorText(rc));
      // After the drain has begun there is no more input to give; without this test the loop could
      // go round for ever.
      if (flushed_) return Fail("no more frames");
      // Feed the decoder the next packet of our stream; at the end, drain it.
      for (;;) {
        rc = av_read_frame(format_, packet_);
        if (rc < 0) {
          // Any read error counts as the end of the file. The null packet makes the codec release
          // the frames it still holds back, and the outer loop collects them one per call.
          flushed_ = true;
          avcodec_send_packet(codec_, nullptr);
          break;
        }
        // Noted before av_packet_unref, which resets the packet's fields. Packets of other streams
        // are dropped and reading goes on.
        const bool ours = packet_->stream_index == stream_;
        if (ours) rc = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (ours) {
          if (rc < 0 && rc != AVERROR(EAGAIN)) return Fail(AvErrorText(rc));
          break;
        }
      }
    }
  }

  bool CopyFrame(platform::Bitmap& bitmap) override {
    // frame_ is null until the codec is opened, and its size is 0 while it holds no picture.
    if (!frame_ || frame_->width <= 0 || frame_->height <= 0) return Fail("no decoded frame");
    try {
      bitmap = platform::Bitmap(frame_->width, frame_->height, platform::PixelFormat::Bgr24);
    } catch (const std::exception& e) {
      // The interface reports failure by return value, so an exception from creating the bitmap is
      // turned into one here.
      return Fail(e.what());
    }
    // The converter is reused while size and pixel format stay the same and replaced when they
    // change. Source and target sizes are equal, so only the pixel format is converted.
    sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, AVPixelFormat(frame_->format), frame_->width,
                                frame_->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return Fail("cannot convert the frame's pixel format");
    // Bgr24 is a packed format and needs one plane; the row length comes from the bitmap, which
    // may pad its rows.
    uint8_t* planes[4] = {bitmap.Data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(bitmap.Stride()), 0, 0, 0};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    return true;
  }

  std::string LastError() override { return error_; }

 private:
  bool Fail(const std::string& text) {
    error_ = text;
    return false;
  }

  bool OpenCodec() {
    const AVCodecParameters* params = format_->streams[stream_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
    if (!decoder) return Fail("no decoder for the video stream");
    codec_ = avcodec_alloc_context3(decoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) return Fail("out of memory");
    // Must come before avcodec_open2, since many codecs need the setup data the container holds in
    // these parameters.
    int rc = avcodec_parameters_to_context(codec_, params);
    if (rc < 0) return Fail(AvErrorText(rc));
    // With several threads a codec may want extra packets before it gives its first frame.
    codec_->thread_count = 1;
    rc = avcodec_open2(codec_, decoder, nullptr);
    if (rc < 0) return Fail(AvErrorText(rc));
    return true;
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int stream_ = -1;
  int videoStreams_ = 0;
  bool flushed_ = false;
  std::string error_;
};

void LogError(const std::string& text) {
  if (AppLog) AppLog->LogError(text);
}

// A new, uniquely named .bmp file beside `target`; never one that already exists.
std::filesystem::path MakeTemporaryBitmap(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string pattern = (folder / (target.stem().string() + "-frame-XXXXXX.bmp")).string();
  // Replaces the XXXXXX in the pattern itself; 4 is the length of ".bmp", which must stay at the
  // end. A target "page.jpg" gives a name like "./page-frame-a1B2c3.bmp".
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0)
    throw platform::IOError("Cannot create a temporary file beside " + target.string() + ": " + std::strerror(errno));
  // Only the descriptor is closed. The empty file stays and holds the name until the frame is
  // saved over it, so the caller has to delete it.
  close(fd);
  return pattern;
}

}  // namespace

std::unique_ptr<TVideoDecoder> CreateVideoDecoder() { return std::make_unique<TFFmpegVideoDecoder>(); }

bool IsFlashVideoFile(const std::string& file) {
  const std::string ext = platform::AsciiLowerCase(platform::ExtractFileExt(file));
  return ext == ".flv" || ext == ".f4v" || ext == ".mp4";
}

ImageSize GetVideoSize(const std::string& file) {
  auto decoder = CreateVideoDecoder();
  return GetVideoSize(file, *decoder);
}

ImageSize GetVideoSize(const std::string& file, TVideoDecoder& decoder) {
  const ImageSize fallback{4, 3};
  if (!decoder.LoadLibraries() || !decoder.Open(file) || decoder.VideoStreamCount() == 0) return fallback;
  const ImageSize size = decoder.FrameSize();
  // Covers a stream whose size is unknown, so neither side of the result is ever zero or negative.
  return size.width > 0 && size.height > 0 ? size : fallback;
}

bool SaveVideoFrame(const std::string& video, const std::string& target, int skip) {
  if (!IsFlashVideoFile(video)) return false;
  auto decoder = CreateVideoDecoder();
  return SaveVideoFrame(video, target, skip, *decoder);
}

bool SaveVideoFrame(const std::string& video, const std::string& target, int skip, TVideoDecoder& decoder) {
  if (!IsFlashVideoFile(video)) return false;
  return SaveAnyVideoFrame(video, target, skip, decoder);
}

bool SaveAnyVideoFrame(const std::string& video, const std::string& target, int skip) {
  auto decoder = CreateVideoDecoder();
  return SaveAnyVideoFrame(video, target, skip, *decoder);
}

bool SaveAnyVideoFrame(const std::string& video, const std::string& target, int skip, TVideoDecoder& decoder) {
  if (!decoder.LoadLibraries()) {
    LogError("[Error]: Failded to load video lib, msg:" + decoder.LastError());
    return false;
  }
  if (!decoder.Open(video)) {
    LogError("[Error]: ***File load error: " + decoder.LastError());
    return false;
  }
  if (decoder.VideoStreamCount() == 0) return false;
  // Passes over skip + 1 frames, and the call after the loop decodes the one to save: skip 0 drops
  // one frame and saves the second, skip 3 drops four and saves the fifth.
  for (int i = 0; i < skip + 1; ++i)
    if (!decoder.DecodeNextFrame()) return false;  // the video is shorter than that
  platform::Bitmap frame;
  if (!decoder.DecodeNextFrame() || !decoder.CopyFrame(frame)) return false;

  const std::filesystem::path nativeTarget = platform::ToNativePath(target);
  try {
    if (platform::SameText(platform::ExtractFileExt(target), ".bmp")) {
      platform::SaveImageFile(frame, nativeTarget, platform::ImageFormat::Bmp);
      return true;
    }
    // Through a bitmap file and the image helpers, as every other page image.
    const std::filesystem::path bitmap = MakeTemporaryBitmap(nativeTarget);
    try {
      platform::SaveImageFile(frame, bitmap, platform::ImageFormat::Bmp);
      ResizeImage(bitmap.string(), target, 0, 0, 0);
    } catch (...) {
      // The temporary file is removed on failure too; the rethrown exception then reaches the
      // outer handler, which logs it.
      platform::DeleteFileAt(bitmap);
      throw;
    }
    platform::DeleteFileAt(bitmap);
    return true;
  } catch (const std::exception& e) {
    LogError("[SaveVideoFrame]: " + std::string(e.what()));
    return false;
  }
}
