#pragma once
// A small IPP printer on a free local port for the printer tests: it answers Get-Printer-Attributes
// with the sheet, margins and resolution it is given, takes Create-Job and Send-Document, and keeps the
// documents it was sent. It runs on its own thread until it is destroyed.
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
  };
  explicit FakeIppPrinter(const Sheet& sheet);
  ~FakeIppPrinter();
  FakeIppPrinter(const FakeIppPrinter&) = delete;
  FakeIppPrinter& operator=(const FakeIppPrinter&) = delete;

  // "ipp://127.0.0.1:<port>/ipp/print"; empty when the printer could not listen.
  std::string Uri() const { return uri_; }
  std::vector<std::string> Documents();

 private:
  void Serve();

  Sheet sheet_;
  int listener_ = -1;
  std::string uri_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> documents_;
  std::thread thread_;
};
