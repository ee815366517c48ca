#pragma once
// The hidden movie window of the import: a fully transparent window holding a Flash control, used to
// capture a still image of an SWF movie when no image renderer is available. It lives on the main
// thread; the import worker calls it through the ISWFCapture it hands out, which runs each call on
// the main thread and waits for it.
#include <memory>
#include <string>

#include "production/ImportThread.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class TShockwaveFlashEx;

class TSWFHideForm : public TBaseForm {
  Q_OBJECT
 public:
  TSWFHideForm();
  ~TSWFHideForm() override;

  TShockwaveFlashEx* SWF;
  bool Loaded = false;
  std::string MoviePath;
  // How long CaptureFrame waits for the movie to become ready. A broken movie reports its error at
  // once; the wait only runs out when the player itself is starved, as on a machine under full load.
  int WaitMilliseconds = 60000;

  // Main thread only. CaptureFrame waits for the movie, shows the frame (counted from 1; the last of
  // a shorter movie), waits until the player reports it and saves it; the steps are also there one by one, for a
  // worker that waits between them.
  void LoadMovie(const std::string& Path);
  bool CaptureFrame(const std::string& ImageFile, int Frame);
  bool MovieReady() const;
  void ShowFrame(int Frame);
  bool FrameShown() const;
  void SaveFrame(const std::string& ImageFile);

  // For a worker: every call is handed to the main thread, which runs it while the worker waits.
  // A call made after the form is gone fails.
  ISWFCapture& Capture();

 private:
  void FormCreate();
  void SWFReadyStateChange(int NewState);

  class TMarshal;
  TMessageWindow window_;
  std::unique_ptr<TMarshal> capture_;
};
