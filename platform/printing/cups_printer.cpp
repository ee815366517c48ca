#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/files.h"
#include "platform/printing/printer_sheet.h"

namespace platform {

namespace {

// A printer that does not answer within this time is taken as absent.
constexpr int kConnectTimeoutMs = 15000;
// More copies than this are taken for a slip of the hand.
constexpr int kMaxCopies = 999;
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

// IPP gives lengths in hundredths of millimetres.
double Points(int hundredthsOfMm) { return std::max(0, hundredthsOfMm) * 72.0 / 2540.0; }

// A sheet of `width` x `length` (hundredths of a millimetre) with its margins, kept inside the sheet.
PrinterSheet SheetOf(const std::string& media, int width, int length, int left, int top, int right, int bottom) {
  PrinterSheet s;
  s.media = media;
  s.width = Points(width);
  s.height = Points(length);
  s.left = std::min(Points(left), s.width);
  s.right = std::min(Points(right), s.width - s.left);
  s.top = std::min(Points(top), s.height);
  s.bottom = std::min(Points(bottom), s.height - s.top);
  return s;
}

int Member(ipp_t* collection, const char* name, int fallback = -1) {
  ipp_attribute_t* a = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return a ? ippGetInteger(a, 0) : fallback;
}

std::string KeywordMember(ipp_t* collection, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(collection, name, IPP_TAG_ZERO);
  const char* text = a ? ippGetString(a, 0, nullptr) : nullptr;
  return text ? text : "";
}

// The size a media name stands for (a PWG self-describing name, a PPD or a legacy name).
bool SizeOfName(const std::string& name, int& width, int& length) {
  if (name.empty()) return false;
  pwg_media_t* m = pwgMediaForPWG(name.c_str());
  if (!m) m = pwgMediaForPPD(name.c_str());
  if (!m) m = pwgMediaForLegacy(name.c_str());
  if (!m || m->width <= 0 || m->length <= 0) return false;
  width = m->width;
  length = m->length;
  return true;
}

// Sizes that differ by less than a millimetre are one size (PPD sizes are rounded to points).
bool SameSize(int w1, int l1, int w2, int l2) { return std::abs(w1 - w2) < 100 && std::abs(l1 - l2) < 100; }

// The sheet the destination prints on unless told otherwise, as it states it: its default media
// ("media-default") with the margins of its default media collection ("media-col-default") when that
// is the same size, else the margins it lists for that size. Only a destination that states neither is
// given what CUPS picks for it (which may be another size than the printer's own default).
bool DefaultSheet(Connection& c, PrinterSheet& sheet) {
  // The user's own default for the destination (lpoptions) comes first, as for every job sent to it.
  const char* chosen = cupsGetOption("media", c.dest->num_options, c.dest->options);
  std::string name = chosen ? chosen : "";
  if (name.empty())
    if (ipp_attribute_t* a = cupsFindDestDefault(c.http.get(), c.dest.get(), c.info.get(), "media")) {
      const char* text = ippGetString(a, 0, nullptr);
      if (text) name = text;
    }
  ipp_attribute_t* col = cupsFindDestDefault(c.http.get(), c.dest.get(), c.info.get(), "media-col");
  ipp_t* collection = col && ippGetValueTag(col) == IPP_TAG_BEGIN_COLLECTION ? ippGetCollection(col, 0) : nullptr;
  ipp_attribute_t* sizeAttribute =
      collection ? ippFindAttribute(collection, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size = sizeAttribute ? ippGetCollection(sizeAttribute, 0) : nullptr;
  const int colWidth = size ? Member(size, "x-dimension") : -1;
  const int colLength = size ? Member(size, "y-dimension") : -1;
  int width = 0, length = 0;
  const bool named = SizeOfName(name, width, length);
  if (colWidth > 0 && colLength > 0 && (!named || SameSize(width, length, colWidth, colLength))) {
    if (name.empty()) name = KeywordMember(collection, "media-size-name");
    if (name.empty()) {
      pwg_media_t* m = pwgMediaForSize(colWidth, colLength);
      name = m && m->pwg ? m->pwg : "custom";
    }
    sheet = SheetOf(name, colWidth, colLength, Member(collection, "media-left-margin", 0),
                    Member(collection, "media-top-margin", 0), Member(collection, "media-right-margin", 0),
                    Member(collection, "media-bottom-margin", 0));
    return true;
  }
  cups_size_t listed{};
  if (named) {
    // The margins come from the printer's own entry for that size, where it has one.
    const bool found = cupsGetDestMediaByName(c.http.get(), c.dest.get(), c.info.get(), name.c_str(), 0, &listed) &&
                       SameSize(listed.width, listed.length, width, length);
    sheet = found ? SheetOf(name, width, length, listed.left, listed.top, listed.right, listed.bottom)
                  : SheetOf(name, width, length, 0, 0, 0, 0);
    return true;
  }
  if (!cupsGetDestMediaDefault(c.http.get(), c.dest.get(), c.info.get(), 0, &listed) || listed.width <= 0 ||
      listed.length <= 0)
    return false;
  sheet = SheetOf(listed.media, listed.width, listed.length, listed.left, listed.top, listed.right, listed.bottom);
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
  PrinterSheet s;
  if (!DefaultSheet(c, s)) {
    error = LastCupsError(("the printer \"" + destination + "\" names no sheet").c_str());
    return false;
  }
  if (!Resolution(c, s.xdpi, s.ydpi)) {
    error = "the printer \"" + destination + "\" gives no resolution";
    return false;
  }
  sheet = s;
  return true;
}

std::string MediaNameForSize(double width, double height) {
  const auto hundredths = [](double points) { return static_cast<int>(std::lround(points * 2540.0 / 72.0)); };
  pwg_media_t* m = pwgMediaForSize(hundredths(width), hundredths(height));
  return m && m->pwg ? m->pwg : "";
}

bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::string& format,
                    std::string_view document, int& jobId, std::string& error, const PrintJobOptions& options) {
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
  cups_option_t* jobOptions = nullptr;
  int optionCount = 0;
  if (options.copies > 1)
    optionCount =
        cupsAddOption("copies", std::to_string(std::min(options.copies, kMaxCopies)).c_str(), optionCount, &jobOptions);
  if (!options.media.empty()) optionCount = cupsAddOption("media", options.media.c_str(), optionCount, &jobOptions);
  int id = 0;
  const ipp_status_t created =
      cupsCreateDestJob(c.http.get(), c.dest.get(), c.info.get(), &id, title.c_str(), optionCount, jobOptions);
  cupsFreeOptions(optionCount, jobOptions);
  if (created != IPP_STATUS_OK) {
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
