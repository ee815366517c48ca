// How the page image pipeline sizes its work: the Ghostscript processes at once, and when a worker that
// is done takes over part of another's run. (The runs themselves, with a Ghostscript stand-in, are
// tested through the import in pdf_import_thread_test.cpp.)
#include <gtest/gtest.h>

#include "production/PageImagePipeline.h"

using std::chrono::milliseconds;

TEST(PageImagePipeline, LeavesAQuarterOfTheCoresToThePictures) {
  for (const auto& [cores, workers] :
       std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 3}, {8, 6}, {16, 12}, {0, 1}, {-4, 1}})
    EXPECT_EQ(DefaultPageImageWorkers(cores), workers) << cores << " cores";
  // Asked for, or never more than the pages.
  EXPECT_EQ(PageImageWorkers(3, 100), 3);
  EXPECT_EQ(PageImageWorkers(0, 2), std::min(2, PageImageWorkers(0, 100)));
  EXPECT_EQ(PageImageWorkers(8, 5), 5);
}

TEST(PageImagePipeline, TakesOverTheBackHalfOnlyWhenItPays) {
  struct Case {
    size_t left;
    milliseconds page, start;
    size_t taken;
  };
  for (const Case& c : std::vector<Case>{
           {40, milliseconds(200), milliseconds(300), 20},  // far more drawing than a start
           {7, milliseconds(200), milliseconds(0), 3},      // the start not known yet
           {6, milliseconds(500), milliseconds(300), 3},    // 1.5 s of pages against 0.3 s of start
           {5, milliseconds(900), milliseconds(0), 0},      // two pages are too few whatever they cost
           {0, milliseconds(900), milliseconds(0), 0},
           {6, milliseconds(200), milliseconds(300), 0},  // 0.6 s of pages do not make up for a start
           {30, milliseconds(20), milliseconds(300), 0},  // nor fifteen very quick ones
       }) {
    EXPECT_EQ(PagesToTakeOver(c.left, c.page, c.start), c.taken)
        << c.left << " pages left, " << c.page.count() << " ms each, " << c.start.count() << " ms to start";
  }
}
