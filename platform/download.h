#pragma once
// Downloading a URL into a file. Only http, https and file addresses are fetched (redirects only to
// http and https); anything else is refused before a connection is made.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Told the bytes received so far and the expected total (0 when unknown); returning false cancels.
using DownloadProgress = std::function<bool(uint64_t received, uint64_t total)>;

struct DownloadOptions {
  long connectTimeoutSeconds = 30;
  long stallTimeoutSeconds = 60;   // fails when less than 1 byte/s arrives for this long
  uint64_t maxBytes = 1ull << 31;  // a larger answer fails
};

// True for the address forms DownloadToFile accepts.
bool IsDownloadableUrl(const std::string& url);

// Downloads `url` into `file` (replaced when it exists). Raises IOError with a readable reason on any
// failure (refused address, network, HTTP status 400 or above, cancel, write error); no partial file
// is left behind then.
void DownloadToFile(const std::string& url, const std::filesystem::path& file, const DownloadProgress& progress = {},
                    const DownloadOptions& options = {});

}  // namespace platform
