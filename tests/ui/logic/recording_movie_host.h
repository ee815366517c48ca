#pragma once
// A movie host that records what the window does to it.
#include <string>
#include <vector>

#include "platform/movie_host.h"

class TRecordingMovieHost : public IMovieHost {
 public:
  void SetMovie(const std::string& path) override {
    movie = path;
    calls.push_back("SetMovie " + path);
  }
  std::string Movie() const override { return movie; }
  void LoadMovie(int, const std::string& path) override { SetMovie(path); }
  void Activate() override { calls.push_back("Activate"); }
  std::string CallFunction(const std::string& request) override {
    calls.push_back("CallFunction " + request);
    return "";
  }
  bool Menu() const override { return true; }
  void SetMenu(bool) override {}
  int ReadyState() const override { return kReadyComplete; }
  int TotalFrames() const override { return 1; }
  int CurrentFrame() const override { return 0; }
  void GotoFrame(int) override {}
  platform::Bitmap PaintToBitmap() override { return platform::Bitmap(); }

  std::string movie;
  std::vector<std::string> calls;
};
