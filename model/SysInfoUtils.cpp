/*
 * Gathers facts about the machine from the kernel, /etc/os-release and the environment and turns
 * each into a short text. A source that cannot be read gives a fallback such as "0 MB" or "Linux".
 * Locale texts pass from an environment variable through a split into language and country codes
 * to two fixed tables. The only state is the pair of screen dimensions, stored by one function and
 * read by another.
 */
#include "model/SysInfoUtils.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <atomic>
#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace {

// Atomic, so storing and reading may happen on different threads; the two numbers are stored one
// after the other, not as a unit.
std::atomic<int> screenWidth{0};
std::atomic<int> screenHeight{0};

struct Name {
  const char* code;
  const char* english;
};

// Codes must match exactly, in lower case here and in upper case in kCountries.
constexpr Name kLanguages[] = {
    {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},    {"da", "Danish"},
    {"de", "German"},     {"el", "Greek"},      {"en", "English"},   {"es", "Spanish"},  {"et", "Estonian"},
    {"fi", "Finnish"},    {"fr", "French"},     {"he", "Hebrew"},    {"hr", "Croatian"}, {"hu", "Hungarian"},
    {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},   {"ja", "Japanese"}, {"ko", "Korean"},
    {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"nb", "Norwegian"}, {"nl", "Dutch"},    {"no", "Norwegian"},
    {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},  {"sk", "Slovak"},
    {"sl", "Slovenian"},  {"sr", "Serbian"},    {"sv", "Swedish"},   {"th", "Thai"},     {"tr", "Turkish"},
    {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

constexpr Name kCountries[] = {
    {"AR", "Argentina"},      {"AT", "Austria"},       {"AU", "Australia"},
    {"BE", "Belgium"},        {"BG", "Bulgaria"},      {"BR", "Brazil"},
    {"CA", "Canada"},         {"CH", "Switzerland"},   {"CN", "China"},
    {"CZ", "Czech Republic"}, {"DE", "Germany"},       {"DK", "Denmark"},
    {"ES", "Spain"},          {"FI", "Finland"},       {"FR", "France"},
    {"GB", "United Kingdom"}, {"GR", "Greece"},        {"HK", "Hong Kong S.A.R."},
    {"HU", "Hungary"},        {"IE", "Ireland"},       {"IN", "India"},
    {"IT", "Italy"},          {"JP", "Japan"},         {"KR", "Korea"},
    {"MX", "Mexico"},         {"NL", "Netherlands"},   {"NO", "Norway"},
    {"NZ", "New Zealand"},    {"PL", "Poland"},        {"PT", "Portugal"},
    {"RO", "Romania"},        {"RU", "Russia"},        {"SE", "Sweden"},
    {"SK", "Slovakia"},       {"TR", "Turkey"},        {"TW", "Taiwan"},
    {"UA", "Ukraine"},        {"US", "United States"}, {"ZA", "South Africa"},
};

std::string LocaleName() {
  // The first variable that is set and not empty wins, so an empty LC_ALL falls through to
  // LC_MESSAGES.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "";
}

template <size_t N>
std::string Lookup(const Name (&table)[N], const std::string& code) {
  for (const Name& n : table)
    if (code == n.code) return n.english;
  return "";
}

}  // namespace

std::string GetPhysicalMemoryText() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return "0 MB";
  // totalram counts units of mem_unit bytes; widening before the multiplication keeps the product
  // from overflowing where long has 32 bits. The shift by 20 rounds down: 8000000000 bytes give
  // "7629 MB".
  unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  return std::to_string(bytes >> 20) + " MB";
}

std::string GetWindowsVersionText() {
  std::string name = "Linux";
  try {
    if (platform::FileExists("/etc/os-release")) {
      for (const std::string& line : platform::Split(platform::ReadFileBytes("/etc/os-release", 1 << 16), '\n')) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string value = platform::Trim(line.substr(12));
        // The length test keeps a lone quote from being cut; a quoted empty value becomes empty
        // here and does not replace the name.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
          value = value.substr(1, value.size() - 2);
        if (!value.empty()) name = value;
      }
    }
  } catch (const std::exception&) {
  }
  struct utsname u {};
  if (::uname(&u) == 0) name += std::string(" (") + u.sysname + " " + u.release + ")";
  return name;
}

std::string GetLocaleInfoText(int Item) {
  // "de_DE.UTF-8@euro" -> language "de", country "DE".
  std::string locale = LocaleName();
  // Cut before the split, or "de_DE@euro" would give the country "DE@euro", which the table does
  // not hold.
  size_t cut = locale.find_first_of(".@");
  if (cut != std::string::npos) locale.erase(cut);
  std::string language = locale, country;
  size_t underscore = locale.find('_');
  // Without an underscore the whole name is the language: "en" gives English and no country, "C"
  // gives neither.
  if (underscore != std::string::npos) {
    language = locale.substr(0, underscore);
    country = locale.substr(underscore + 1);
  }
  std::string text;
  if (Item == LOCALE_SENGLANGUAGE)
    text = Lookup(kLanguages, language);
  else if (Item == LOCALE_SENGCOUNTRY)
    text = Lookup(kCountries, country);
  // A longer name is dropped whole, not shortened. The longest table entry is "Hong Kong S.A.R."
  // with 16 characters.
  return text.size() > 18 ? std::string() : text;
}

std::string GetScreenSizeText() {
  return std::to_string(screenWidth.load()) + " X " + std::to_string(screenHeight.load());
}

void SetScreenSize(int Width, int Height) {
  screenWidth = Width;
  screenHeight = Height;
}

std::string GetFlashPlayerVersion() { return ""; }
