#pragma once
// The clock and the random source of the PDF library. Both can be replaced (tests make dates, tags and
// file identifiers deterministic this way); by default they are the system clock and the system's
// cryptographic random bytes. Replace them before any PDF work starts, not while it runs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

using TVellixClock = std::function<std::chrono::system_clock::time_point()>;
using TVellixRandomSource = std::function<void(uint8_t* out, size_t count)>;

// An empty function restores the default.
void SetVellixClock(TVellixClock clock);
void SetVellixRandomSource(TVellixRandomSource source);

std::chrono::system_clock::time_point VellixNow();
void VellixRandomBytes(uint8_t* out, size_t count);
