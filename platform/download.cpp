/*
 * Fetches one address into a local file with a libcurl easy handle, blocking until the transfer
 * ends. While curl_easy_perform runs, libcurl calls back into WriteBody and Progress, which share
 * one Transfer on the stack of DownloadToFile and stop the transfer through their return values.
 * The flags they leave there then decide the error text, and a failed transfer ends with the file
 * deleted and an IOError.
 */
#include "platform/download.h"

#include <curl/curl.h>
#include <cstdio>
#include <mutex>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace {

struct Transfer {
  FILE* out = nullptr;
  uint64_t written = 0;
  uint64_t limit = 0;
  bool tooLarge = false;
  const DownloadProgress* progress = nullptr;
  bool cancelled = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // The limit is inclusive: with limit 100 and 90 bytes written, a piece of 10 is stored and one
  // of 11 is refused. Returning fewer bytes than were handed over makes libcurl abort.
  if (t->written + n > t->limit) {
    t->tooLarge = true;
    return 0;
  }
  size_t done = std::fwrite(data, 1, n, t->out);
  t->written += done;
  return done;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // libcurl passes the total before the received count, while DownloadProgress takes them the
  // other way round. An empty function is skipped, since calling one would throw.
  if (t->progress && *t->progress &&
      !(*t->progress)(static_cast<uint64_t>(received < 0 ? 0 : received),
                      static_cast<uint64_t>(total < 0 ? 0 : total))) {
    t->cancelled = true;
    return 1;
  }
  return 0;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsDownloadableUrl(const std::string& url) {
  return StartsWithText(url, "http://") || StartsWithText(url, "https://") || StartsWithText(url, "file://");
}

void DownloadToFile(const std::string& url, const std::filesystem::path& file, const DownloadProgress& progress,
                    const DownloadOptions& options) {
  if (!IsDownloadableUrl(url))
    throw IOError("Refused to download \"" + url + "\": only http, https and file addresses");
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) throw IOError("Cannot start a download");

  Transfer transfer;
  transfer.limit = options.maxBytes;
  transfer.progress = &progress;
  transfer.out = std::fopen(file.c_str(), "wb");
  if (!transfer.out) {
    curl_easy_cleanup(curl);
    throw IOError("Cannot create file \"" + file.string() + "\"");
  }

  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Redirects leave out file, so a web address cannot lead on to a local file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // Closing flushes what stdio still buffers, so a full disk may show only here.
  bool closed = std::fclose(transfer.out) == 0;

  std::string reason;
  // A stop by either callback also makes rc an error, but with only a general text, so the flags
  // are looked at first.
  if (transfer.cancelled)
    reason = "cancelled";
  else if (transfer.tooLarge)
    reason = "larger than " + std::to_string(options.maxBytes) + " bytes";
  else if (rc != CURLE_OK)
    reason = *errorText ? errorText : curl_easy_strerror(rc);
  else if (!closed)
    reason = "cannot write \"" + file.string() + "\"";
  if (!reason.empty()) {
    DeleteFileAt(file);
    throw IOError("Download of \"" + url + "\" failed: " + reason);
  }
}

}  // namespace platform
