#pragma once
// Trial playback of a sound file for the sound element dialog: the file is decoded with the FFmpeg
// libraries into 16-bit stereo at 44.1 kHz and queued to an SDL audio device. With the environment
// variable SDL_AUDIODRIVER=dummy it plays without a sound card (at the real pace, to its end).
#include <cstdint>
#include <string>

class TSoundPreview {
 public:
  TSoundPreview() = default;
  ~TSoundPreview();
  TSoundPreview(const TSoundPreview&) = delete;
  TSoundPreview& operator=(const TSoundPreview&) = delete;

  // Starts SDL's audio output once; false (with LastError) when there is none.
  bool LoadAudioOutput();
  // Decodes the file and starts playing it; false (with LastError) when it cannot be decoded or the
  // device cannot be opened. Only the first kMaxSeconds are played.
  bool Play(const std::string& file);
  void Stop();
  // True while queued sound remains.
  bool Playing() const;
  const std::string& LastError() const { return error_; }

  static constexpr int kRate = 44100;
  static constexpr int kMaxSeconds = 300;

 private:
  bool audioLoaded_ = false;
  uint32_t device_ = 0;
  std::string error_;
};
