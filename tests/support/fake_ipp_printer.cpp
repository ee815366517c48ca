#include "fake_ipp_printer.h"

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
  if (!s.queue.empty()) {
    ippAddString(response, group, IPP_TAG_URI, "device-uri", nullptr, uri.c_str());
    ippAddInteger(response, group, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL | CUPS_PRINTER_COLOR);
    ippAddString(response, group, IPP_TAG_TEXT, "printer-info", nullptr, s.queue.c_str());
    ippAddString(response, group, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Turnleaf Test");
  }
  ippAddString(response, group, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
  ippAddString(response, group, IPP_TAG_KEYWORD, "uri-authentication-supported", nullptr, "none");
  ippAddString(response, group, IPP_TAG_NAME, "printer-name", nullptr, s.queue.empty() ? "Test" : s.queue.c_str());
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
  server_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  uri_ = "ipp://" + server_ + (sheet_.queue.empty() ? "/ipp/print" : "/printers/" + sheet_.queue);
  thread_ = std::thread([this] { Serve(); });
}

FakeIppPrinter::~FakeIppPrinter() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::vector<std::string> FakeIppPrinter::Documents() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> documents;
  for (const Job& job : jobs_) documents.push_back(job.document);
  return documents;
}

std::vector<FakeIppPrinter::Job> FakeIppPrinter::Jobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

void FakeIppPrinter::Serve() {
  int nextJob = 1;
  // Clients keep their connections open (libcups keeps one to its server per thread and opens others
  // to the printer): every open one is served.
  std::vector<http_t*> clients;
  while (!stop_) {
    std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
    for (http_t* c : clients) waiting.push_back({httpGetFd(c), POLLIN, 0});
    if (poll(waiting.data(), waiting.size(), 100) <= 0) continue;
    std::vector<http_t*> open;
    for (size_t i = 0; i < clients.size(); ++i) {
      if (waiting[i + 1].revents && !Answer(clients[i], nextJob))
        httpClose(clients[i]);
      else
        open.push_back(clients[i]);
    }
    clients.swap(open);
    if (waiting[0].revents & POLLIN)
      if (http_t* http = httpAcceptConnection(listener_, 1)) clients.push_back(http);
  }
  for (http_t* c : clients) httpClose(c);
}

bool FakeIppPrinter::Answer(void* connection, int& nextJob) {
  http_t* http = static_cast<http_t*>(connection);
  char resource[1024];
  const http_state_t state = httpReadRequest(http, resource, sizeof resource);
  if (state != HTTP_STATE_POST && state != HTTP_STATE_GET) return false;
  http_status_t status;
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
  }
  if (status != HTTP_STATUS_OK) return false;
  if (state == HTTP_STATE_GET) {
    // The queue's PPD, as a CUPS server serves it.
    const bool ppd = !sheet_.queue.empty() && std::string(resource) == "/printers/" + sheet_.queue + ".ppd";
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "text/plain");
    httpSetLength(http, ppd ? sheet_.ppd.size() : 0);
    if (httpWriteResponse(http, ppd ? HTTP_STATUS_OK : HTTP_STATUS_NOT_FOUND) < 0) return false;
    if (ppd) httpWrite2(http, sheet_.ppd.data(), sheet_.ppd.size());
    httpFlushWrite(http);
    return true;
  }
  if (httpGetExpect(http) == HTTP_STATUS_CONTINUE) httpWriteResponse(http, HTTP_STATUS_CONTINUE);
  ipp_t* request = ippNew();
  ipp_state_t read;
  while ((read = ippRead(http, request)) != IPP_STATE_DATA)
    if (read == IPP_STATE_ERROR) break;
  if (read == IPP_STATE_ERROR) {
    ippDelete(request);
    return false;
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
    case IPP_OP_CUPS_GET_DEFAULT:
    case IPP_OP_CUPS_GET_PRINTERS:
      if (!sheet_.queue.empty()) AddPrinterAttributes(response, sheet_, uri_);
      break;
    case IPP_OP_CREATE_JOB: {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = Job();
      if (ipp_attribute_t* a = ippFindAttribute(request, "copies", IPP_TAG_INTEGER))
        pending_.copies = ippGetInteger(a, 0);
      if (ipp_attribute_t* a = ippFindAttribute(request, "media", IPP_TAG_ZERO))
        pending_.media = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
      ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", nextJob++);
      ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
      break;
    }
    case IPP_OP_SEND_DOCUMENT: {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.document = document;
      jobs_.push_back(pending_);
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
  const bool written = httpWriteResponse(http, HTTP_STATUS_OK) >= 0 && ippWrite(http, response) != IPP_STATE_ERROR;
  ippDelete(response);
  httpFlushWrite(http);
  return written;
}
