#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/files.h"
#include "platform/printing/printer_sheet.h"

namespace platform {

namespace {

// A printer that does not answer within this time is taken as absent.
constexpr int kConnectTimeoutMs = 15000;
// PPD files are small text files.
constexpr uint64_t kMaxPpdBytes = 4u << 20;

bool IsPpdPath(const std::string& destination) {
  if (destination.size() < 4) return false;
  std::string tail = destination.substr(destination.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".ppd";
}

bool IsPrinterUri(const std::string& destination) {
  return destination.rfind("ipp://", 0) == 0 || destination.rfind("ipps://", 0) == 0;
}

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};

// A destination with a connection to it and what it supports.
struct Connection {
  std::unique_ptr<cups_dest_t, DestFree> dest;
  std::unique_ptr<http_t, HttpClose> http;
  std::unique_ptr<cups_dinfo_t, InfoFree> info;
};

std::string LastCupsError(const char* what) {
  const char* text = cupsLastErrorString();
  return std::string(what) + (text && *text ? std::string(": ") + text : std::string());
}

bool Connect(const std::string& destination, Connection& c, std::string& error) {
  const bool uri = IsPrinterUri(destination);
  c.dest.reset(uri ? cupsGetDestWithURI("printer", destination.c_str())
                   : cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.c_str(), nullptr));
  if (!c.dest) {
    error = LastCupsError(("the printer \"" + destination + "\" is not known").c_str());
    return false;
  }
  // A URI is the printer itself; a queue is reached through the CUPS server that holds it.
  int cancel = 0;
  c.http.reset(cupsConnectDest(c.dest.get(), uri ? CUPS_DEST_FLAGS_DEVICE : CUPS_DEST_FLAGS_NONE, kConnectTimeoutMs,
                               &cancel, nullptr, 0, nullptr, nullptr));
  if (!c.http) {
    error = LastCupsError(("the printer \"" + destination + "\" does not answer").c_str());
    return false;
  }
  c.info.reset(cupsCopyDestInfo(c.http.get(), c.dest.get()));
  if (!c.info) {
    error = LastCupsError(("the printer \"" + destination + "\" gives no attributes").c_str());
    return false;
  }
  return true;
}

// The resolution the printer prints at unless told otherwise: its default, else the first it supports.
bool Resolution(Connection& c, int& xdpi, int& ydpi) {
  ipp_attribute_t* a = cupsFindDestDefault(c.http.get(), c.dest.get(), c.info.get(), "printer-resolution");
  if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION)
    a = cupsFindDestSupported(c.http.get(), c.dest.get(), c.info.get(), "printer-resolution");
  if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION || ippGetCount(a) < 1) return false;
  ipp_res_t units = IPP_RES_PER_INCH;
  int y = 0;
  int x = ippGetResolution(a, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    x = static_cast<int>(std::lround(x * 2.54));
    y = static_cast<int>(std::lround(y * 2.54));
  }
  if (x < 1 || y < 1 || x > 9600 || y > 9600) return false;
  xdpi = x;
  ydpi = y;
  return true;
}

}  // namespace

bool QueryPrinterSheet(const std::string& destination, PrinterSheet& sheet, std::string& error) {
  error.clear();
  if (destination.empty()) {
    error = "no printer given";
    return false;
  }
  if (IsPpdPath(destination)) {
    try {
      return ParsePpdSheet(ReadFileBytes(destination, kMaxPpdBytes), sheet, error);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }
  Connection c;
  if (!Connect(destination, c, error)) return false;
  cups_size_t size{};
  if (!cupsGetDestMediaDefault(c.http.get(), c.dest.get(), c.info.get(), 0, &size) || size.width <= 0 ||
      size.length <= 0) {
    error = LastCupsError(("the printer \"" + destination + "\" names no sheet").c_str());
    return false;
  }
  // IPP gives lengths in hundredths of millimetres.
  const auto points = [](int v) { return std::max(0, v) * 72.0 / 2540.0; };
  PrinterSheet s;
  s.media = size.media;
  s.width = points(size.width);
  s.height = points(size.length);
  s.left = std::min(points(size.left), s.width);
  s.right = std::min(points(size.right), s.width - s.left);
  s.top = std::min(points(size.top), s.height);
  s.bottom = std::min(points(size.bottom), s.height - s.top);
  if (!Resolution(c, s.xdpi, s.ydpi)) {
    error = "the printer \"" + destination + "\" gives no resolution";
    return false;
  }
  sheet = s;
  return true;
}

bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::string& format,
                    std::string_view document, int& jobId, std::string& error) {
  error.clear();
  jobId = 0;
  if (destination.empty() || IsPpdPath(destination)) {
    error = destination.empty() ? "no printer given" : "a PPD file describes a printer but cannot print";
    return false;
  }
  Connection c;
  if (!Connect(destination, c, error)) return false;
  if (!cupsCheckDestSupported(c.http.get(), c.dest.get(), c.info.get(), "document-format", format.c_str())) {
    error = "the printer \"" + destination + "\" does not take " + format + " documents";
    return false;
  }
  int id = 0;
  if (cupsCreateDestJob(c.http.get(), c.dest.get(), c.info.get(), &id, title.c_str(), 0, nullptr) != IPP_STATUS_OK) {
    error = LastCupsError("the print job could not be created");
    return false;
  }
  if (cupsStartDestDocument(c.http.get(), c.dest.get(), c.info.get(), id, title.c_str(), format.c_str(), 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    error = LastCupsError("the printer refused the document");
    cupsCancelDestJob(c.http.get(), c.dest.get(), id);
    return false;
  }
  constexpr size_t kChunk = 65536;
  bool sent = true;
  for (size_t at = 0; sent && at < document.size(); at += kChunk) {
    const size_t n = std::min(kChunk, document.size() - at);
    sent = cupsWriteRequestData(c.http.get(), document.data() + at, n) == HTTP_STATUS_CONTINUE;
  }
  const ipp_status_t finished = cupsFinishDestDocument(c.http.get(), c.dest.get(), c.info.get());
  if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
    error = LastCupsError("the document did not reach the printer");
    if (finished <= IPP_STATUS_OK_CONFLICTING) cupsCancelDestJob(c.http.get(), c.dest.get(), id);
    return false;
  }
  jobId = id;
  return true;
}

}  // namespace platform
