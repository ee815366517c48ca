#pragma once
// The page images of a PDF import, made ahead on every core: a few worker threads each take the next
// page, run Ghostscript on it (one page per run) and then make the page's pictures from its JPEG
// (photo-view thumbnail, mobile images, the copy the page thumbnail is made from later). The import
// takes the results strictly in page order with Take() and does everything that must happen in
// order itself: the log lines, the library fallback, the book page, the messages.
//
// Nothing here writes the log or sends messages: a page's failure text travels with its result, so
// it is written when it is the page's turn.
//
// Abandon() (a cancel, an error, the end of the import) kills the Ghostscript runs in progress, waits
// for the workers and deletes every file made for the pages not taken: their JPEGs (also half-written
// ones) and pictures.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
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
  int jpegQuality = 0;  // 0: Ghostscript's default
  std::chrono::milliseconds timeout{120000};
  int workers = 0;  // 0: one per core
};

struct TPageImageResult {
  bool rendered = false;  // Ghostscript made a JPEG that decodes, and its pictures are made
  std::string failure;    // why not, as a log line (empty when rendered)
  TPagePictures pictures;
  std::exception_ptr error;  // a picture could not be made from a good JPEG
  std::chrono::nanoseconds ghostscriptTime{0};
};

class TPageImagePipeline {
 public:
  TPageImagePipeline(TPageImageSettings Settings, std::vector<TPageImageJob> Jobs);
  ~TPageImagePipeline();  // abandons the pages not taken
  TPageImagePipeline(const TPageImagePipeline&) = delete;
  TPageImagePipeline& operator=(const TPageImagePipeline&) = delete;

  size_t Count() const { return jobs_.size(); }
  int Workers() const { return static_cast<int>(threads_.size()); }
  // Waits for the result of job Index; jobs are taken in order, each once. False, with nothing taken,
  // when Stop returned true first (it is asked every few milliseconds while waiting).
  bool Take(size_t Index, TPageImageResult& Result, const std::function<bool()>& Stop);
  // Ends the work and deletes the files of the jobs from First on (see above). Later calls do nothing.
  void Abandon(size_t First);

 private:
  void Work();
  TPageImageResult Render(const TPageImageJob& Job);

  const TPageImageSettings settings_;
  const std::vector<TPageImageJob> jobs_;
  platform::ProcessGroupRunner runs_;
  std::mutex lock_;
  std::condition_variable done_;
  size_t next_ = 0;   // the next job a worker starts
  size_t taken_ = 0;  // the next job Take() hands out
  bool stopping_ = false;
  bool abandoned_ = false;
  std::vector<char> finished_;
  std::vector<TPageImageResult> results_;
  std::vector<std::thread> threads_;
};

// Workers for a run of Count pages: Requested when positive, else one per core; never more than the pages.
int PageImageWorkers(int Requested, size_t Count);
