#include "ui/logic/DownloadThread.h"

#include "model/AppMessages.h"
#include "model/NymUtils.h"
#include "platform/download.h"
#include "platform/paths.h"

TDownloadThread::TDownloadThread(platform::MessageTarget window) : window_(std::move(window)) {}

TDownloadThread::~TDownloadThread() { Stop(); }

void TDownloadThread::AddDownload(const std::string& url, const std::string& fileName) {
  queue_.emplace_back(url, fileName);
}

void TDownloadThread::Execute() { DownloadAll(); }

bool TDownloadThread::DownloadOne(const std::string& url, const std::string& fileName) {
  if (!IsURL(url)) return false;
  platform::DownloadOptions options;
  options.maxBytes = kMaxBytes;
  options.connectTimeoutSeconds = 20;
  options.stallTimeoutSeconds = 30;
  auto progress = [this](uint64_t received, uint64_t total) {
    if (received != 0 && total != 0)
      platform::Post(window_, WM_DOWNLOAD_PROGRESS, static_cast<intptr_t>(received), static_cast<intptr_t>(total));
    return !Terminated();
  };
  try {
    platform::DownloadToFile(url, platform::ToNativePath(fileName), progress, options);
    return true;
  } catch (const std::exception&) {
    return false;  // the update check reports failures itself, nothing is logged
  }
}

void TDownloadThread::DownloadAll() {
  int result = 0;
  for (const auto& [url, fileName] : queue_) {
    if (Terminated()) break;
    platform::Post(window_, WM_DOWNLOAD_BEGIN, 0, 0);
    result = DownloadOne(url, fileName) ? (successTwo_ ? 2 : 1) : 0;
    platform::Send(window_, WM_DOWNLOAD_FILE_DONE, 0, reinterpret_cast<intptr_t>(fileName.c_str()));
  }
  platform::Post(window_, WM_DOWNLOAD_DONE, result, 0);
}
