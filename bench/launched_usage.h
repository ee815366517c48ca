#pragma once
// Runs a program through rusage_launcher (beside the running bench) and returns what the kernel
// accounted to that program alone. A program started straight from the bench would be charged the
// bench's own peak resident set (the kernel carries the old address space's high-water mark across
// exec), so every side a bench compares is started from that small launcher instead.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct LaunchedUsage {
  double cpu = 0;     // user and system seconds
  double peakMb = 0;  // largest resident set
  int exitCode = -1;  // -1 when it could not be started or measured
};

LaunchedUsage Launched(const std::vector<std::string>& command);

// The median of the runs' figures (0 for none).
double Median(std::vector<double> values);

// `folder`, emptied or made, for one side's output of a run.
std::filesystem::path Fresh(const std::filesystem::path& folder);

}  // namespace bench
