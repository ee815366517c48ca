#pragma once
// The publishing run the publishing benchmarks time: started, waited for, a failure reported.
#include <cstdio>

#include "production/uPublishThread.h"

namespace bench {

inline bool RunPublish(TPublishThread& thread) {
  thread.Resume();
  thread.WaitFor();
  if (!thread.Published()) std::fprintf(stderr, "publishing failed: %s\n", thread.ErrorText().c_str());
  return thread.Published();
}

}  // namespace bench
