#include "production/PageImagePipeline.h"

#include <sched.h>
#include <algorithm>

#include "platform/files.h"
#include "production/PdfImportRoutines.h"

namespace {

using Clock = std::chrono::steady_clock;

int Cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

int PageImageWorkers(int requested, size_t count) {
  const int wanted = requested > 0 ? requested : Cores();
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(wanted, 256)), count));
}

TPageImagePipeline::TPageImagePipeline(TPageImageSettings settings, std::vector<TPageImageJob> jobs)
    : settings_(std::move(settings)), jobs_(std::move(jobs)), finished_(jobs_.size(), 0), results_(jobs_.size()) {
  const int workers = PageImageWorkers(settings_.workers, jobs_.size());
  try {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {
    Abandon(0);
    throw;
  }
}

TPageImagePipeline::~TPageImagePipeline() {
  size_t first;
  {
    std::lock_guard<std::mutex> guard(lock_);
    first = taken_;
  }
  Abandon(first);
}

void TPageImagePipeline::Work() {
  for (;;) {
    size_t index;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_ || next_ >= jobs_.size()) return;
      index = next_++;
    }
    TPageImageResult result;
    try {
      result = Render(jobs_[index]);
    } catch (...) {
      // Not a Ghostscript failure the library could make up for: the import ends at this page.
      result.rendered = true;
      result.error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      results_[index] = std::move(result);
      finished_[index] = 1;
    }
    done_.notify_all();
  }
}

TPageImageResult TPageImagePipeline::Render(const TPageImageJob& job) {
  TPageImageResult result;
  // A preview rendering carries the same name; it must not pass for this run's image.
  platform::DeleteFileAt(job.jpg);
  const std::vector<std::string> argv = GhostscriptPageArgv(settings_.program, settings_.pdf, settings_.password,
                                                            job.page, settings_.dpi, job.jpg, settings_.jpegQuality);
  const auto started = Clock::now();
  const platform::ProcessGroupRunner::Result run = runs_.Run(argv, settings_.timeout);
  result.ghostscriptTime = Clock::now() - started;
  if (run.cancelled) {
    platform::DeleteFileAt(job.jpg);
    result.failure = "cancelled";
    return result;
  }
  const platform::ProcessResult& process = run.process;
  std::string reason = DescribeProcessResult(process);
  if (process.started && !process.timedOut && !process.signalled) {
    if (!platform::FileExists(job.jpg)) {
      reason += ", no image";
    } else {
      try {
        result.pictures = MakePagePictures(job.jpg, job.files);
        result.rendered = true;
        return result;
      } catch (const platform::ImageError&) {
        reason += ", the image does not decode";
      } catch (...) {
        // The JPEG is good but a picture could not be written: that ends the import at this page.
        result.rendered = true;
        result.error = std::current_exception();
        return result;
      }
    }
  }
  // Whatever was left (a half-written file of a killed or crashed run) is no page image.
  platform::DeleteFileAt(job.jpg);
  for (const std::string* file : {&job.files.photoViewThumb, &job.files.mobile1, &job.files.mobile2})
    if (!file->empty()) platform::DeleteFileAt(*file);
  result.failure = GhostscriptFailureText(argv, settings_.password, reason);
  return result;
}

bool TPageImagePipeline::Take(size_t index, TPageImageResult& result, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> guard(lock_);
  if (index != taken_ || index >= jobs_.size() || abandoned_) return false;
  while (!finished_[index]) {
    if (stop && stop()) return false;
    done_.wait_for(guard, std::chrono::milliseconds(20));
  }
  result = std::move(results_[index]);
  results_[index] = TPageImageResult{};
  ++taken_;
  return true;
}

void TPageImagePipeline::Abandon(size_t first) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (abandoned_) return;
    abandoned_ = true;
    stopping_ = true;
  }
  runs_.Cancel();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  // Every job started from `first` on may have left files; the jobs not started have none.
  for (size_t i = first; i < next_ && i < jobs_.size(); ++i) {
    const TPageImageJob& job = jobs_[i];
    platform::DeleteFileAt(job.jpg);
    for (const std::string* file : {&job.files.photoViewThumb, &job.files.mobile1, &job.files.mobile2})
      if (!file->empty()) platform::DeleteFileAt(*file);
  }
}
