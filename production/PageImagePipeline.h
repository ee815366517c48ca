#pragma once
// The page images of a PDF import, made ahead on every core. Starting Ghostscript costs far more than
// drawing a page (its colour set-up is rebuilt at every start), so each Ghostscript process draws a
// run of consecutive pages: the pages are cut into one run per worker, and a worker that is done
// early takes the back half of the run with the most pages still to draw, when drawing that half takes
// clearly longer than starting a process (the process drawing it is ended as soon as it reaches that
// half). The pages of a run are watched as Ghostscript finishes
// them (it announces each page it starts), and the worker makes each page's pictures at once
// (photo-view thumbnail, mobile images, the copy the page thumbnail is made from later).
//
// The import takes the results strictly in page order with Take() and does everything that must
// happen in order itself: the log lines, the library fallback, the book page, the messages. A page
// Ghostscript fails on (the process ends with an error, crashes or hangs on it) is reported failed
// alone; the pages after it in the run are drawn by a new process.
//
// Nothing here writes the log or sends messages: a page's failure text travels with its result, so
// it is written when it is the page's turn.
//
// Abandon() (a cancel, an error, the end of the import) kills the Ghostscript runs in progress, waits
// for the workers and deletes every file made for the pages not taken: their JPEGs (also half-written
// ones), Ghostscript's own numbered files and the pictures.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "production/PageImages.h"

struct TPageImageJob {
  int page = 0;           // the PDF page
  std::string jpg;        // native path of the page JPEG
  TPageImageFiles files;  // native paths of the pictures
};

struct TPageImageSettings {
  std::string program;  // Ghostscript
  std::string pdf;      // native path of the document
  std::string password;
  int dpi = 200;
  int jpegQuality = 0;                        // 0: Ghostscript's default
  std::chrono::milliseconds timeout{120000};  // the longest one page may take
  int workers = 0;                            // 0: DefaultPageImageWorkers
};

struct TPageImageResult {
  bool rendered = false;  // Ghostscript made a JPEG that decodes, and its pictures are made
  std::string failure;    // why not, as a log line (empty when rendered)
  TPagePictures pictures;
  std::exception_ptr error;                     // a picture could not be made from a good JPEG
  std::chrono::nanoseconds ghostscriptTime{0};  // from the page's start in Ghostscript to its end
};

// Processor time the workers used: making pictures, and in all (watching Ghostscript too).
struct TPageImageCpu {
  std::chrono::nanoseconds pictures{0}, workers{0};
};

class TPageImagePipeline {
 public:
  TPageImagePipeline(TPageImageSettings Settings, std::vector<TPageImageJob> Jobs);
  ~TPageImagePipeline();  // abandons the pages not taken
  TPageImagePipeline(const TPageImagePipeline&) = delete;
  TPageImagePipeline& operator=(const TPageImagePipeline&) = delete;

  size_t Count() const { return jobs_.size(); }
  int Workers() const { return static_cast<int>(threads_.size()); }
  // Ghostscript processes started so far.
  int Runs() const;
  // The jobs taken so far.
  size_t Taken() const;
  // Complete once the workers have ended (after Abandon).
  TPageImageCpu Cpu() const;
  // Waits for the result of job Index; jobs are taken in order, each once. False, with nothing taken,
  // when Stop returned true first. Stop is asked before waiting and whenever Interrupt() is called: the
  // wait costs nothing until the page is done or the caller is asked to stop.
  bool Take(size_t Index, TPageImageResult& Result, const std::function<bool()>& Stop);
  // Any thread: a Take() in progress asks its Stop again.
  void Interrupt();
  // Ends the work and deletes the files of the jobs from First on (see above). Later calls do nothing.
  void Abandon(size_t First);

 private:
  // Jobs [first, end) drawn by one worker; `current` is the job its Ghostscript is drawing. Another
  // worker may lower `end` (taking the pages from there on).
  struct Run {
    size_t first = 0, end = 0, current = 0;
    std::chrono::steady_clock::time_point began;
  };
  // Ghostscript's numbered output files of one process: Prefix + n + ".jpg", n from 1 to Count.
  struct NumberedFiles {
    std::string prefix;
    size_t count = 0;
  };

  void Work();
  std::shared_ptr<Run> NextRun();
  void Draw(Run& R);
  void Finish(size_t Index, TPageImageResult Result);
  TPageImageResult Pictures(size_t Index, const std::string& Drawn);
  TPageImageResult Failed(size_t Index, const std::vector<std::string>& Argv, const std::string& Reason);

  const TPageImageSettings settings_;
  const std::vector<TPageImageJob> jobs_;
  platform::ProcessGroupRunner runs_;
  mutable std::mutex lock_;
  std::condition_variable done_;
  std::vector<std::pair<size_t, size_t>> pending_;  // runs not started yet, first to last
  std::vector<std::shared_ptr<Run>> active_;
  std::vector<NumberedFiles> numbered_;
  int started_ = 0;  // Ghostscript processes
  // From a process's start to its first page begun, added up over the processes that got that far.
  std::chrono::steady_clock::duration startTimes_{0};
  int starts_ = 0;
  size_t taken_ = 0;  // the next job Take() hands out
  unsigned interrupts_ = 0;
  TPageImageCpu cpu_;
  bool stopping_ = false;
  bool abandoned_ = false;
  std::vector<char> finished_;
  std::vector<TPageImageResult> results_;
  std::vector<std::thread> threads_;
};

// Workers for a run of Count pages: Requested when positive, else DefaultPageImageWorkers of the cores
// this process may use; never more than the pages.
int PageImageWorkers(int Requested, size_t Count);
// The pages a worker that is done takes from the back of a run with Left pages not yet begun, a page
// of that run taking PageTime and a Ghostscript process StartTime to begin its first page (zero: not
// known yet): the back half, or none when that half is short or would not take clearly longer than
// starting a process for it.
size_t PagesToTakeOver(size_t Left, std::chrono::nanoseconds PageTime, std::chrono::nanoseconds StartTime);
// Three of every four cores (at least one). Each worker makes the pictures of the pages its Ghostscript
// has drawn while that draws on, which needs about a quarter of a core more; and Ghostscript processes
// side by side slow each other (they share the caches and the memory bus), so one per core costs more
// processor time for little wall time.
int DefaultPageImageWorkers(int Cores);
