#pragma once
// CUPS's own test printer, ippeveprinter (Debian's cups-ipp-utils), started for one test on a free local
// port with the printer attributes of a PPD text: an IPP Everywhere printer as CUPS itself describes one
// from that PPD. It keeps every job's document in its spool folder. It is stopped, and its folder
// removed, with the object.
//
// ippeveprinter will not start without a D-Bus system bus for its DNS-SD library (even with nothing
// to announce): it gets a private bus of its own, started and stopped with it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_env.h"

namespace testenv {

// A PPD that offers US Letter (margins 18 pt left and right, 36 pt top and bottom) and A4 (margins
// 14.17 pt), with `defaultSize` ("Letter" or "A4") as its default page size, at `dpi`.
std::string TwoSizePpd(const std::string& defaultSize, int dpi);

class IppTestPrinter {
 public:
  explicit IppTestPrinter(const std::string& ppd);
  ~IppTestPrinter();
  IppTestPrinter(const IppTestPrinter&) = delete;
  IppTestPrinter& operator=(const IppTestPrinter&) = delete;

  // "ipp://localhost:<port>/ipp/print"; empty when the printer did not start (Error() tells why).
  const std::string& Uri() const { return uri_; }
  const std::string& Error() const { return error_; }
  // The documents the printer was sent, in the order of their jobs.
  std::vector<std::filesystem::path> Documents() const;
  // The documents once `count` of them are in the spool folder (all there are when they never come).
  std::vector<std::filesystem::path> WaitForDocuments(size_t count) const;

 private:
  bool Start(const std::string& ppdFile);
  void Stop();

  TempDir dir_;
  pid_t bus_ = -1;
  pid_t printer_ = -1;
  std::string uri_;
  std::string error_;
};

}  // namespace testenv
