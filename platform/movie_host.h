#pragma once
// The one road to a movie (the viewer, the page editor, a page movie being imported): what the
// program asks of a movie player and what the player reports back. The authoring window, the player
// program and the import's hidden render window talk only to this interface; the Qt control
// TShockwaveFlashEx implements it, tests implement it with a recording host.
#include <functional>
#include <string>

#include "platform/graphics/bitmap.h"

class IMovieHost {
 public:
  // A movie's load state as reported by OnReadyStateChange: 4 means complete.
  static constexpr int kReadyLoading = 0;
  static constexpr int kReadyComplete = 4;

  virtual ~IMovieHost() = default;

  // The full path of a movie file starts it; "none.swf" (any case, any folder) unloads the movie shown.
  virtual void SetMovie(const std::string& path) = 0;
  virtual std::string Movie() const = 0;
  // Loads a movie into a layer (0 replaces the movie shown).
  virtual void LoadMovie(int layer, const std::string& path) = 0;
  // The primary verb: show and repaint at the current size (after a movie is set or the host resized).
  virtual void Activate() = 0;
  // One synchronous call into the movie with a request in the Flash external-call XML; the reply text.
  virtual std::string CallFunction(const std::string& request) = 0;
  // Whether the movie shows the player's own context menu (the right button is kept from the movie
  // while it is false).
  virtual bool Menu() const = 0;
  virtual void SetMenu(bool menu) = 0;

  virtual int ReadyState() const = 0;
  // Frames of the movie (0 while none is loaded), the frame shown (0-based) and a jump to a frame.
  virtual int TotalFrames() const = 0;
  virtual int CurrentFrame() const = 0;
  virtual void GotoFrame(int frame) = 0;
  // The host's picture at its current size (32-bit ARGB).
  virtual platform::Bitmap PaintToBitmap() = 0;

  // Events raised by the movie side.
  std::function<void(const std::string& request)> OnFlashCall;
  std::function<void(const std::string& command, const std::string& argument)> OnFSCommand;
  std::function<void(int newState)> OnReadyStateChange;
};
