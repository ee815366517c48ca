#pragma once
// A small IPP printer on a free local port for the printer tests: it answers Get-Printer-Attributes
// with the sheet, margins and resolution it is given, takes Create-Job and Send-Document, and keeps the
// documents it was sent with the copies and media asked for. Given a queue name and a PPD text, it also
// stands in for a CUPS server that holds that one queue (CUPS_SERVER=Server()): it lists the queue and
// serves its PPD, as Qt's print dialog asks. It runs on its own thread until it is destroyed.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeIppPrinter {
 public:
  // Sheet and margins in hundredths of a millimetre, as IPP counts them.
  struct Sheet {
    std::string media = "na_letter_8.5x11in";
    int width = 21590, length = 27940;
    int left = 635, right = 635, top = 1270, bottom = 1270;
    int dpi = 300;
    // Set: a CUPS server with this one queue, described by `ppd`.
    std::string queue;
    std::string ppd;
  };
  struct Job {
    std::string document;
    int copies = 1;
    std::string media;
  };
  explicit FakeIppPrinter(const Sheet& sheet);
  ~FakeIppPrinter();
  FakeIppPrinter(const FakeIppPrinter&) = delete;
  FakeIppPrinter& operator=(const FakeIppPrinter&) = delete;

  // "ipp://127.0.0.1:<port>/ipp/print"; empty when the printer could not listen.
  std::string Uri() const { return uri_; }
  // "127.0.0.1:<port>", for CUPS_SERVER.
  std::string Server() const { return server_; }
  std::vector<std::string> Documents();
  std::vector<Job> Jobs();

 private:
  void Serve();
  // Answers one request on the connection; false when the connection is to be closed.
  bool Answer(void* http, int& nextJob);

  Sheet sheet_;
  int listener_ = -1;
  std::string uri_;
  std::string server_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Job> jobs_;
  // Job attributes taken at Create-Job, until the document comes.
  Job pending_;
  std::thread thread_;
};
