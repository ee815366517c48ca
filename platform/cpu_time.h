#pragma once
// Processor time used, for the statistics of long runs.
#include <chrono>

namespace platform {

// The processor time the calling thread has used so far (user and kernel).
std::chrono::nanoseconds ThreadCpuTime();

}  // namespace platform
