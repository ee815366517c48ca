/*
 * Decodes the beginning of a sound file into memory and queues it to SDL in one go, after which
 * SDL plays it without further help. Play stops the previous sound, decodes, opens a device, fills
 * its queue and releases it; Stop closes the device. A device_ of 0 means that none is open. Play
 * does not start SDL's audio itself, so LoadAudioOutput has to succeed first.
 */
#include "ui/SoundPreview.h"

#include <SDL.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's closing functions take the address of a pointer and null it. The deleters here and
// below pass the address of their own parameter.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Decodes up to `maxFrames` stereo sample frames of the file's best audio stream as signed 16 bit.
bool DecodeSound(const std::string& file, size_t maxFrames, std::vector<int16_t>& out, std::string& error) {
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
  if (rc < 0) {
    error = "Cannot open " + file + ": " + AvError(rc);
    return false;
  }
  // Ownership starts only here, because a failed avformat_open_input frees the context itself.
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) {
    error = "Cannot read " + file + ": " + AvError(rc);
    return false;
  }
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) {
    error = "No sound in " + file;
    return false;
  }
  std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
      (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
    error = "Cannot decode the sound of " + file;
    return false;
  }
  // The converter below needs a known channel count and rate.
  if (decoder->ch_layout.nb_channels <= 0 || decoder->sample_rate <= 0) {
    error = "Unknown sound format in " + file;
    return false;
  }
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  SwrContext* swrRaw = nullptr;
  if (swr_alloc_set_opts2(&swrRaw, &stereo, AV_SAMPLE_FMT_S16, TSoundPreview::kRate, &decoder->ch_layout,
                          decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
      swr_init(swrRaw) < 0) {
    // swr_free accepts a null context, so this covers a failed allocation and a failed swr_init
    // alike.
    swr_free(&swrRaw);
    error = "Cannot convert the sound of " + file;
    return false;
  }
  std::unique_ptr<SwrContext, SwrCloser> swr(swrRaw);
  std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());

  // room is an upper bound that includes samples still held in the converter. Each frame takes two
  // values, left and right: a room of 2304 needs 4608 values, and only the made * 2 really written
  // are kept.
  auto convert = [&](const uint8_t** data, int samples) {
    const int room = swr_get_out_samples(swr.get(), samples);
    if (room <= 0) return;
    std::vector<int16_t> chunk(static_cast<size_t>(room) * 2);
    uint8_t* target = reinterpret_cast<uint8_t*>(chunk.data());
    const int made = swr_convert(swr.get(), &target, room, data, samples);
    if (made > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + made * 2);
  };
  // One packet can give several frames or none, so frames are fetched until the decoder has no
  // more.
  auto drain = [&]() {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame.get());
    }
  };
  // out holds interleaved values, so half its size is the number of frames.
  while (out.size() / 2 < maxFrames && av_read_frame(format.get(), packet.get()) >= 0) {
    // Packets of other streams, and those the decoder refuses, are passed over and reading
    // continues.
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  // The null packet makes the decoder release the frames it holds back. Only after they are
  // converted may the converter be emptied with null data, or its last samples would be missing.
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  convert(nullptr, 0);
  // The limit is checked between packets, so the last packet and the flushing can exceed it.
  if (out.size() / 2 > maxFrames) out.resize(maxFrames * 2);
  if (out.empty()) {
    error = "No sound decoded from " + file;
    return false;
  }
  return true;
}

}  // namespace

TSoundPreview::~TSoundPreview() {
  // The device must be closed before its subsystem. SDL counts starts of a subsystem, so only a
  // start made here is undone.
  Stop();
  if (audioLoaded_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSoundPreview::LoadAudioOutput() {
  if (audioLoaded_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  audioLoaded_ = true;
  return true;
}

bool TSoundPreview::Play(const std::string& file) {
  // The old sound stops first, so it falls silent even when the new file cannot be decoded.
  Stop();
  std::vector<int16_t> samples;
  // At most 44100 * 300 = 13,230,000 frames, which is 52,920,000 bytes in memory and well within
  // the Uint32 used for queueing.
  if (!DecodeSound(file, static_cast<size_t>(kRate) * kMaxSeconds, samples, error_)) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 4096;
  // No name selects the default device, the 0 for allowed changes makes SDL convert to the
  // hardware's format, and the missing callback in wanted enables queueing.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    return false;
  }
  if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t))) != 0) {
    error_ = SDL_GetError();
    Stop();
    return false;
  }
  // A device opens paused; this starts the sound once the queue is full.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void TSoundPreview::Stop() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// The device stays open after the queue has run out, until Stop or the next Play.
bool TSoundPreview::Playing() const { return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0; }
