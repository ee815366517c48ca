/*
 * Holds the two replaceable functions in function-local statics, built on first use, so setting
 * one during static initialisation works. Each call looks the function up again and uses the
 * platform's default when it is empty.
 */
#include "pdf/core/objects/VellixEnvironment.h"

#include "platform/crypto.h"

namespace {

TVellixClock& Clock() {
  static TVellixClock clock;
  return clock;
}

TVellixRandomSource& Random() {
  static TVellixRandomSource source;
  return source;
}

}  // namespace

void SetVellixClock(TVellixClock clock) { Clock() = std::move(clock); }
void SetVellixRandomSource(TVellixRandomSource source) { Random() = std::move(source); }

std::chrono::system_clock::time_point VellixNow() { return Clock() ? Clock()() : std::chrono::system_clock::now(); }

void VellixRandomBytes(uint8_t* out, size_t count) {
  if (Random())
    Random()(out, count);
  else
    platform::RandomBytes(out, count);
}
