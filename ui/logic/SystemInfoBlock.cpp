#include "ui/logic/SystemInfoBlock.h"

#include <filesystem>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/SysInfoUtils.h"

namespace {

std::string Labelled(const char* label, const std::string& value) {
  std::string line = label;
  line.resize(17, ' ');
  return line + value;
}

// "firefox  " for /usr/bin/firefox: the program's name without folder and extension. A Linux program
// file carries no version resource, so the version part stays empty.
std::string BrowserText() {
  const std::string browser = GetDefaultBrowser();
  if (browser.empty()) return "";
  return std::filesystem::path(browser).stem().string() + "  ";
}

}  // namespace

TSystemFacts CollectSystemFacts(const std::string& exeFile) {
  TSystemFacts facts;
  facts.SystemVersion = GetWindowsVersionText();
  facts.Memory = GetPhysicalMemoryText();
  facts.Language = GetLocaleInfoText(LOCALE_SENGLANGUAGE);
  facts.Country = GetLocaleInfoText(LOCALE_SENGCOUNTRY);
  facts.Metrics = GetScreenSizeText();
  facts.Browser = BrowserText();
  facts.FlashPlayer = GetFlashPlayerVersion();
  facts.ProgramVersion = GetFileVersionText(exeFile, false);
  return facts;
}

std::vector<std::string> SystemInfoLines(const TSystemFacts& facts) {
  const std::string rule(69, '=');
  return {rule,
          Labelled("System Version:", facts.SystemVersion),
          Labelled("Memory:", facts.Memory),
          Labelled("Language:", facts.Language),
          Labelled("Country:", facts.Country),
          Labelled("Metrics:", facts.Metrics),
          Labelled("Browser:", facts.Browser),
          Labelled("Flash Player:", facts.FlashPlayer),
          Labelled("Program Version:", facts.ProgramVersion),
          rule,
          ""};
}

void LogSystemInfo(const std::string& exeFile) {
  for (const std::string& line : SystemInfoLines(CollectSystemFacts(exeFile))) WriteLog(line);
}
