/*
 * Walks the pattern once, copying plain characters and taking the next argument at each
 * placeholder. The first mismatch sets fault and ends the loop, and the partly filled text is then
 * dropped in favour of the pattern itself.
 */
#include "model/FormatLangText.h"

#include "model/NymLog.h"

std::string FormatLangTextArgs(std::string_view pattern, std::initializer_list<TLangArg> args) {
  std::string out;
  auto next = args.begin();
  const char* fault = nullptr;
  for (size_t i = 0; i < pattern.size() && !fault; ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= pattern.size()) {
      fault = "a lone % at the end";
      break;
    }
    char kind = pattern[++i];
    if (kind == '%') {
      out += '%';
    } else if (kind == 's' || kind == 'd') {
      if (next == args.end())
        fault = "more placeholders than values";
      else if (next->IsText() != (kind == 's'))
        fault = "a placeholder of the wrong kind";
      else
        out += (next++)->Text();
    } else {
      fault = "an unknown placeholder";
    }
  }
  // Values left over are a mismatch too: "Page %d" with 3 and 7 comes back unfilled.
  if (!fault && next != args.end()) fault = "fewer placeholders than values";
  if (fault) {
    WriteLog("Language text not formatted (" + std::string(fault) + "): " + std::string(pattern));
    return std::string(pattern);
  }
  return out;
}
