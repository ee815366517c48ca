#include "production/PageImagePipeline.h"

#include <sched.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/cpu_time.h"
#include "platform/files.h"
#include "production/PdfImportRoutines.h"

namespace {

using Clock = std::chrono::steady_clock;

// A worker that is done takes over half of another's pages only when that half has at least this
// many pages and is expected to take this many times as long as starting a Ghostscript process: the new
// process costs its start, and it loads again the fonts and pictures the pages share with the run's
// pages before them.
constexpr size_t kFewestPagesTaken = 3;
constexpr int kTakeOverPaysAfterStarts = 4;

int Cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The page number of a line "Page N" that Ghostscript writes as it starts page N, else 0.
int AnnouncedPage(const std::string& line) {
  int page = 0;
  char tail = 0;
  if (line.rfind("Page ", 0) != 0 || std::sscanf(line.c_str() + 5, "%d%c", &page, &tail) != 1) return 0;
  return page > 0 ? page : 0;
}

std::string Numbered(const std::string& prefix, size_t n) { return prefix + std::to_string(n) + ".jpg"; }

}  // namespace

size_t PagesToTakeOver(size_t left, std::chrono::nanoseconds pageTime, std::chrono::nanoseconds startTime) {
  const size_t half = left / 2;
  if (half < kFewestPagesTaken) return 0;
  if (pageTime * static_cast<int64_t>(half) < startTime * kTakeOverPaysAfterStarts) return 0;
  return half;
}

int DefaultPageImageWorkers(int cores) { return std::max(1, cores - cores / 4); }

int PageImageWorkers(int requested, size_t count) {
  const int wanted = requested > 0 ? requested : DefaultPageImageWorkers(Cores());
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(wanted, 256)), count));
}

TPageImagePipeline::TPageImagePipeline(TPageImageSettings settings, std::vector<TPageImageJob> jobs)
    : settings_(std::move(settings)), jobs_(std::move(jobs)), finished_(jobs_.size(), 0), results_(jobs_.size()) {
  const int workers = PageImageWorkers(settings_.workers, jobs_.size());
  // One run per worker, of equal length, each cut where the pages stop being consecutive.
  const size_t n = jobs_.size();
  for (int w = 0; w < workers; ++w) {
    const size_t from = n * static_cast<size_t>(w) / static_cast<size_t>(workers);
    const size_t to = n * static_cast<size_t>(w + 1) / static_cast<size_t>(workers);
    size_t start = from;
    for (size_t i = from + 1; i <= to; ++i) {
      if (i == to || jobs_[i].page != jobs_[i - 1].page + 1) {
        if (start < i) pending_.emplace_back(start, i);
        start = i;
      }
    }
  }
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

int TPageImagePipeline::Runs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return started_;
}

size_t TPageImagePipeline::Taken() const {
  std::lock_guard<std::mutex> guard(lock_);
  return taken_;
}

TPageImageCpu TPageImagePipeline::Cpu() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cpu_;
}

std::shared_ptr<TPageImagePipeline::Run> TPageImagePipeline::NextRun() {
  // Called with lock_ held.
  auto run = std::make_shared<Run>();
  if (!pending_.empty()) {
    run->first = run->current = pending_.front().first;
    run->end = pending_.front().second;
    pending_.erase(pending_.begin());
  } else {
    // The run with the most pages not yet begun gives up its back half, when that pays.
    // (A run being ended has its current page at its end.)
    auto notBegun = [](const Run& r) { return r.end > r.current + 1 ? r.end - r.current - 1 : 0; };
    Run* longest = nullptr;
    for (const auto& other : active_)
      if (!longest || notBegun(*other) > notBegun(*longest)) longest = other.get();
    if (!longest) return nullptr;
    // Its pages so far (the one in progress counted whole, its start included) tell its page time.
    const auto pageTime = (Clock::now() - longest->began) / static_cast<int64_t>(longest->current - longest->first + 1);
    const size_t taken =
        PagesToTakeOver(notBegun(*longest), pageTime, starts_ > 0 ? startTimes_ / starts_ : Clock::duration{0});
    if (taken == 0) return nullptr;
    run->first = run->current = longest->end - taken;
    run->end = longest->end;
    longest->end = run->first;
  }
  run->began = Clock::now();
  active_.push_back(run);
  return run;
}

void TPageImagePipeline::Work() {
  struct CountCpu {
    TPageImagePipeline* self;
    ~CountCpu() {
      const auto used = platform::ThreadCpuTime();
      std::lock_guard<std::mutex> guard(self->lock_);
      self->cpu_.workers += used;
    }
  } countCpu{this};
  for (;;) {
    std::shared_ptr<Run> run;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) return;
      run = NextRun();
      if (!run) return;
    }
    try {
      Draw(*run);
    } catch (...) {
      // Not a Ghostscript failure the library could make up for: the import ends at the first page
      // of this run that has no result.
      const std::exception_ptr error = std::current_exception();
      std::vector<size_t> open;
      {
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t i = run->first; i < run->end; ++i)
          if (!finished_[i]) open.push_back(i);
      }
      for (size_t i : open) {
        TPageImageResult result;
        result.rendered = true;
        result.error = error;
        Finish(i, std::move(result));
      }
    }
    std::lock_guard<std::mutex> guard(lock_);
    active_.erase(std::remove(active_.begin(), active_.end(), run), active_.end());
  }
}

void TPageImagePipeline::Finish(size_t index, TPageImageResult result) {
  bool awaited;
  {
    std::lock_guard<std::mutex> guard(lock_);
    results_[index] = std::move(result);
    finished_[index] = 1;
    // Take() only ever waits for the next job in order: the pages drawn ahead wake nobody.
    awaited = index == taken_;
  }
  if (awaited) done_.notify_all();
}

TPageImageResult TPageImagePipeline::Pictures(size_t index, const std::string& drawn) {
  const TPageImageJob& job = jobs_[index];
  TPageImageResult result;
  std::error_code failed;
  if (!platform::FileExists(drawn) || (std::filesystem::rename(drawn, job.jpg, failed), failed)) {
    result.failure = "no image";
    return result;
  }
  const auto cpuBegin = platform::ThreadCpuTime();
  struct CountCpu {
    TPageImagePipeline* self;
    std::chrono::nanoseconds begin;
    ~CountCpu() {
      const auto used = platform::ThreadCpuTime() - begin;
      std::lock_guard<std::mutex> guard(self->lock_);
      self->cpu_.pictures += used;
    }
  } countCpu{this, cpuBegin};
  try {
    result.pictures = MakePagePictures(job.jpg, job.files);
    result.rendered = true;
  } catch (const platform::ImageError&) {
    result.failure = "the image does not decode";
  } catch (...) {
    // The JPEG is good but a picture could not be written: that ends the import at this page.
    result.rendered = true;
    result.error = std::current_exception();
  }
  return result;
}

TPageImageResult TPageImagePipeline::Failed(size_t index, const std::vector<std::string>& argv,
                                            const std::string& reason) {
  const TPageImageJob& job = jobs_[index];
  // Whatever was left (a half-written file of a killed or crashed run) is no page image.
  platform::DeleteFileAt(job.jpg);
  for (const std::string* file : {&job.files.photoViewThumb, &job.files.mobile1, &job.files.mobile2})
    if (!file->empty()) platform::DeleteFileAt(*file);
  TPageImageResult result;
  result.failure = GhostscriptFailureText(argv, settings_.password, job.page, reason);
  return result;
}

void TPageImagePipeline::Draw(Run& run) {
  size_t start;
  {
    std::lock_guard<std::mutex> guard(lock_);
    start = run.first;
  }
  for (;;) {
    size_t end;
    NumberedFiles files;
    {
      std::lock_guard<std::mutex> guard(lock_);
      end = run.end;
      if (stopping_ || start >= end) return;
      run.current = start;
      files.prefix = jobs_[start].jpg.substr(0, jobs_[start].jpg.size() - 4) + "_gs";
      files.count = end - start;
      numbered_.push_back(files);
      ++started_;
    }
    // A preview rendering carries a page's name; it must not pass for this run's image.
    for (size_t i = start; i < end; ++i) platform::DeleteFileAt(jobs_[i].jpg);
    const int firstPage = jobs_[start].page;
    const std::vector<std::string> argv =
        GhostscriptPagesArgv(settings_.program, settings_.pdf, settings_.password, firstPage, jobs_[end - 1].page,
                             settings_.dpi, files.prefix, settings_.jpegQuality);
    size_t drawing = start;  // the job Ghostscript announced last (nothing announced yet: start)
    bool announced = false;
    size_t stoppedAt = 0;
    const auto processStarted = Clock::now();
    auto pageStarted = processStarted;
    auto finishDrawn = [&](size_t index) {
      TPageImageResult result = Pictures(index, Numbered(files.prefix, index - start + 1));
      result.ghostscriptTime = Clock::now() - pageStarted;
      if (!result.rendered) result = Failed(index, argv, result.failure);
      Finish(index, std::move(result));
    };
    const platform::ProcessGroupRunner::Result outcome =
        runs_.RunReadingLines(argv, settings_.timeout, [&](const std::string& line) {
          const int page = AnnouncedPage(line);
          if (page < firstPage || page > jobs_[end - 1].page) return true;
          const size_t index = start + static_cast<size_t>(page - firstPage);
          if (announced && index <= drawing) return true;
          {
            std::lock_guard<std::mutex> guard(lock_);
            run.current = index;
            if (!announced) {
              startTimes_ += Clock::now() - processStarted;
              ++starts_;
            }
            // Another worker has taken the pages from here on, or the import is over: the process
            // ends at once, and the pages before this one are finished afterwards.
            if (stopping_ || index >= run.end) {
              stoppedAt = index;
              return false;
            }
          }
          // Every page before the announced one is written and closed.
          if (announced) {
            for (size_t done = drawing; done < index; ++done) finishDrawn(done);
          }
          announced = true;
          drawing = index;
          pageStarted = Clock::now();
          return true;
        });
    if (outcome.cancelled) return;  // Abandon() deletes what is left
    size_t next;
    if (outcome.stopped) {
      // Ended on purpose where another worker's pages begin: the pages before are all written.
      size_t own;
      {
        std::lock_guard<std::mutex> guard(lock_);
        own = std::min(stoppedAt, run.end);
      }
      if (announced) {
        for (size_t done = drawing; done < own; ++done) finishDrawn(done);
      }
      next = own;
    } else {
      const platform::ProcessResult& process = outcome.process;
      if (process.started && !process.timedOut && !process.signalled && process.exitCode == 0) {
        // A run that ended well has written every page it was given (those another worker has taken
        // since are that worker's).
        size_t own;
        {
          std::lock_guard<std::mutex> guard(lock_);
          own = std::min(end, run.end);
        }
        for (size_t i = drawing; i < own; ++i) finishDrawn(i);
        next = own;
      } else {
        // The page it was on is lost; the run goes on after it with a new process.
        std::string reason = DescribeProcessResult(process);
        if (process.started && !process.timedOut && !process.signalled) reason += ", no image";
        Finish(drawing, Failed(drawing, argv, reason));
        next = drawing + 1;
      }
    }
    // Files of pages not used from this process (a page drawn twice, a half-written one) go.
    for (size_t n = next - start + 1; n <= files.count; ++n) platform::DeleteFileAt(Numbered(files.prefix, n));
    start = next;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (start >= run.end) return;
    }
  }
}

bool TPageImagePipeline::Take(size_t index, TPageImageResult& result, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> guard(lock_);
  if (index != taken_ || index >= jobs_.size() || abandoned_) return false;
  while (!finished_[index]) {
    if (stop && stop()) return false;
    const unsigned seen = interrupts_;
    done_.wait(guard, [&] { return finished_[index] || interrupts_ != seen; });
  }
  result = std::move(results_[index]);
  results_[index] = TPageImageResult{};
  ++taken_;
  return true;
}

void TPageImagePipeline::Interrupt() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++interrupts_;
  }
  done_.notify_all();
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
  // The pages not taken: their names belong to this import, whatever made the files.
  for (size_t i = first; i < jobs_.size(); ++i) {
    const TPageImageJob& job = jobs_[i];
    platform::DeleteFileAt(job.jpg);
    for (const std::string* file : {&job.files.photoViewThumb, &job.files.mobile1, &job.files.mobile2})
      if (!file->empty()) platform::DeleteFileAt(*file);
  }
  for (const NumberedFiles& files : numbered_)
    for (size_t n = 1; n <= files.count; ++n) platform::DeleteFileAt(Numbered(files.prefix, n));
}
