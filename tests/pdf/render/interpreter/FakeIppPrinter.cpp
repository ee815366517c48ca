#include "tests/pdf/render/interpreter/FakeIppPrinter.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

ipp_t* MediaCol(const FakeIppPrinter::Sheet& s) {
  ipp_t* size = ippNew();
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", s.width);
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", s.length);
  ipp_t* col = ippNew();
  ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
  ippDelete(size);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-bottom-margin", s.bottom);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-left-margin", s.left);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-right-margin", s.right);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-top-margin", s.top);
  return col;
}

void AddPrinterAttributes(ipp_t* response, const FakeIppPrinter::Sheet& s, const std::string& uri) {
  const ipp_tag_t group = IPP_TAG_PRINTER;
  ippAddString(response, group, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
  ippAddString(response, group, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
  ippAddString(response, group, IPP_TAG_KEYWORD, "uri-authentication-supported", nullptr, "none");
  ippAddString(response, group, IPP_TAG_NAME, "printer-name", nullptr, "Test");
  ippAddInteger(response, group, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  ippAddBoolean(response, group, "printer-is-accepting-jobs", 1);
  const char* versions[] = {"1.1", "2.0"};
  ippAddStrings(response, group, IPP_TAG_KEYWORD, "ipp-versions-supported", 2, nullptr, versions);
  const int ops[] = {IPP_OP_PRINT_JOB,
                     IPP_OP_VALIDATE_JOB,
                     IPP_OP_CREATE_JOB,
                     IPP_OP_SEND_DOCUMENT,
                     IPP_OP_CANCEL_JOB,
                     IPP_OP_GET_JOB_ATTRIBUTES,
                     IPP_OP_GET_PRINTER_ATTRIBUTES};
  ippAddIntegers(response, group, IPP_TAG_ENUM, "operations-supported", 7, ops);
  ippAddString(response, group, IPP_TAG_MIMETYPE, "document-format-default", nullptr, "application/pdf");
  ippAddString(response, group, IPP_TAG_MIMETYPE, "document-format-supported", nullptr, "application/pdf");
  ippAddString(response, group, IPP_TAG_CHARSET, "charset-configured", nullptr, "utf-8");
  ippAddString(response, group, IPP_TAG_CHARSET, "charset-supported", nullptr, "utf-8");
  ippAddString(response, group, IPP_TAG_LANGUAGE, "natural-language-configured", nullptr, "en");
  ippAddString(response, group, IPP_TAG_LANGUAGE, "generated-natural-language-supported", nullptr, "en");
  ippAddString(response, group, IPP_TAG_KEYWORD, "media-default", nullptr, s.media.c_str());
  ippAddString(response, group, IPP_TAG_KEYWORD, "media-supported", nullptr, s.media.c_str());
  ipp_t* col = MediaCol(s);
  ippAddCollection(response, group, "media-col-default", col);
  ippAddCollection(response, group, "media-col-database", col);
  ippAddCollection(response, group, "media-col-ready", col);
  ippDelete(col);
  const char* members[] = {"media-bottom-margin", "media-left-margin", "media-right-margin", "media-size",
                           "media-top-margin"};
  ippAddStrings(response, group, IPP_TAG_KEYWORD, "media-col-supported", 5, nullptr, members);
  ippAddInteger(response, group, IPP_TAG_INTEGER, "media-bottom-margin-supported", s.bottom);
  ippAddInteger(response, group, IPP_TAG_INTEGER, "media-left-margin-supported", s.left);
  ippAddInteger(response, group, IPP_TAG_INTEGER, "media-right-margin-supported", s.right);
  ippAddInteger(response, group, IPP_TAG_INTEGER, "media-top-margin-supported", s.top);
  ippAddResolution(response, group, "printer-resolution-default", IPP_RES_PER_INCH, s.dpi, s.dpi);
  ippAddResolution(response, group, "printer-resolution-supported", IPP_RES_PER_INCH, s.dpi, s.dpi);
}

}  // namespace

FakeIppPrinter::FakeIppPrinter(const Sheet& sheet) : sheet_(sheet) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  uri_ = "ipp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ipp/print";
  thread_ = std::thread([this] { Serve(); });
}

FakeIppPrinter::~FakeIppPrinter() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::vector<std::string> FakeIppPrinter::Documents() {
  std::lock_guard<std::mutex> lock(mutex_);
  return documents_;
}

void FakeIppPrinter::Serve() {
  int nextJob = 1;
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    http_t* http = httpAcceptConnection(listener_, 1);
    if (!http) continue;
    // One connection, request after request, until the client closes it.
    while (!stop_) {
      pollfd readable{httpGetFd(http), POLLIN, 0};
      if (poll(&readable, 1, 100) == 0) continue;
      char resource[1024];
      const http_state_t state = httpReadRequest(http, resource, sizeof resource);
      if (state != HTTP_STATE_POST) break;
      http_status_t status;
      while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
      }
      if (status != HTTP_STATUS_OK) break;
      if (httpGetExpect(http) == HTTP_STATUS_CONTINUE) httpWriteResponse(http, HTTP_STATUS_CONTINUE);
      ipp_t* request = ippNew();
      ipp_state_t read;
      while ((read = ippRead(http, request)) != IPP_STATE_DATA)
        if (read == IPP_STATE_ERROR) break;
      if (read == IPP_STATE_ERROR) {
        ippDelete(request);
        break;
      }
      // The document, if any, follows the request in the same body.
      std::string document;
      char buffer[65536];
      ssize_t got;
      while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) document.append(buffer, size_t(got));
      ipp_t* response = ippNewResponse(request);
      switch (ippGetOperation(request)) {
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
          AddPrinterAttributes(response, sheet_, uri_);
          break;
        case IPP_OP_CREATE_JOB:
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", nextJob++);
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
          break;
        case IPP_OP_SEND_DOCUMENT: {
          std::lock_guard<std::mutex> lock(mutex_);
          documents_.push_back(document);
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", nextJob - 1);
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
          break;
        }
        default:
          break;
      }
      ippDelete(request);
      httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
      httpSetLength(http, ippLength(response));
      if (httpWriteResponse(http, HTTP_STATUS_OK) < 0) {
        ippDelete(response);
        break;
      }
      ippWrite(http, response);
      ippDelete(response);
      httpFlushWrite(http);
    }
    httpClose(http);
  }
}
