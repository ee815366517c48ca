#pragma once
// The update check's worker: downloads a queue of addresses into files, one after the other, and
// reports to its window:
//   WM_DOWNLOAD_BEGIN     posted before each download;
//   WM_DOWNLOAD_PROGRESS  posted while bytes arrive (wParam received, lParam expected), never while the
//                         expected total is unknown;
//   WM_DOWNLOAD_FILE_DONE sent after each download (lParam: the target file name, a const char* valid
//                         while the window handles the message);
//   WM_DOWNLOAD_DONE      posted at the end, wParam the result of the last download: 0 failed, 1 or 2
//                         (by SetSuccessCode) succeeded.
// A failed download does not stop the queue. Only http and https addresses are fetched; the answers
// are small files, so one larger than MaxBytes fails. Asked to stop, it cancels the download under
// way and ends without starting another.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/thread.h"

class TDownloadThread : public platform::Thread {
 public:
  static constexpr uint64_t kMaxBytes = 1 << 20;

  // Created suspended; Resume() starts it.
  explicit TDownloadThread(platform::MessageTarget window);
  ~TDownloadThread() override;

  // Queues one download; before Resume() only.
  void AddDownload(const std::string& url, const std::string& fileName);
  // The success code: 2 when set, else 1.
  void SetSuccessCode(bool two) { successTwo_ = two; }

 protected:
  void Execute() override;

 private:
  void DownloadAll();
  bool DownloadOne(const std::string& url, const std::string& fileName);

  platform::MessageTarget window_;
  std::vector<std::pair<std::string, std::string>> queue_;
  bool successTwo_ = false;
};
