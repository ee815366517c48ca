/*
 * Prepares PDF input for tests in two forms: objects parsed into one in-memory store, and a
 * complete one-page file as bytes. The store's resolver is set at construction, so parsed text can
 * refer to objects by number. The file form can go to pdftoppm, whose output is reduced to one
 * reference colour.
 */
#include "render_test_objects.h"

#include <gtest/gtest.h>

#include "judges.h"
#include "pdf_builder.h"
#include "test_env.h"

namespace rendertest {

Objects::Objects() {
  // The generation is ignored: "7 0 R" and "7 1 R" both look up object 7.
  store.OnResolveReference = [](TPDFStructure& s, int32_t number, int32_t) { return s.FindIndirectObject(number); };
}

TPDFObject* Objects::Parse(const std::string& text) { return store.ParseObject(text); }

TPDFObject* Objects::Add(int32_t number, const std::string& text) {
  TPDFObject* object = store.ParseObject(text);
  object->SetIndirect(number, 0);
  return object;
}

TPDFStream* Objects::Stream(const std::string& dictionary, const std::string& data, int32_t number) {
  auto* dict = PDFCast<TPDFDictionary>(store.ParseObject(dictionary));
  // Text that parses to anything but a dictionary yields null before a stream is made.
  if (!dict) return nullptr;
  TPDFStream* stream = store.NewStreamOf(data, dict);
  if (number > 0) stream->SetIndirect(number, 0);
  return stream;
}

std::string OneColourPdf(const std::string& colorSpace, const std::string& content,
                         const std::vector<std::string>& objects) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Resources << /ColorSpace << /CS0 " + colorSpace +
                     " >> >> /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody(content));
  for (const std::string& body : objects) builder.Add(body);
  return builder.Build();
}

std::array<int, 3> PdftoppmColour(const std::string& pdf) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.pdf", pdf);
  // At 9 dpi the 8-point page is 8 / 72 * 9 = 1 pixel each way.
  const testenv::JudgeResult result =
      testenv::RunJudge({"pdftoppm", "-r", "9", "-singlefile", (dir / "page.pdf").string(), (dir / "page").string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string ppm = testenv::ReadFile(dir / "page.ppm");
  EXPECT_GE(ppm.size(), 3u);
  // EXPECT_GE records a failure but carries on, so without this return size() - 3 would wrap; -1
  // matches no real channel.
  if (ppm.size() < 3) return {-1, -1, -1};
  const size_t at = ppm.size() - 3;  // a 1 x 1 picture: its one pixel ends the file
  // The casts keep bytes above 127 from turning negative where char is signed.
  return {uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
}

}  // namespace rendertest
