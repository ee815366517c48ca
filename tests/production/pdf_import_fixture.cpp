#include "pdf_import_fixture.h"

#include <sys/stat.h>

#include <cstdio>

#include "pdf_builder.h"
#include "test_env.h"

namespace importtest {

std::string HandWrittenPdf(const std::map<int, std::string>& objects, int root) {
  testpdf::PdfBuilder file("1.5");
  for (const auto& [number, body] : objects) file.Add(number, body);
  return file.Root(root).EntryEnd(" \n").Build();
}

namespace {

std::string Stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Page n is object 10 + n, its content 20 + n.
std::string PageRef(int n) { return std::to_string(10 + n) + " 0 R"; }

}  // namespace

std::string EightPageFixture() {
  std::map<int, std::string> o;
  o[1] = "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines >>";
  std::string kids;
  for (int n = 1; n <= 8; ++n) kids += PageRef(n) + " ";
  o[2] = "<< /Type /Pages /Kids [ " + kids + "] /Count 8 /MediaBox [ 0 0 612 792 ] >>";
  o[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  std::map<int, std::string> annots = {
      {1, "[ 60 0 R ]"}, {3, "[ 61 0 R 62 0 R ]"}, {6, "[ 63 0 R 64 0 R 65 0 R ]"}, {8, "[ 66 0 R ]"}};
  for (int n = 1; n <= 8; ++n) {
    std::string page = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(20 + n) +
                       " 0 R /Resources << /Font << /F1 4 0 R >> >>";
    if (annots.count(n)) page += " /Annots " + annots[n];
    o[10 + n] = page + " >>";
    const std::string grey = "0." + std::to_string(n);
    o[20 + n] = Stream("q " + grey + " 0.4 0.8 rg 72 72 468 300 re f Q BT /F1 48 Tf 150 500 Td (Page " +
                       std::to_string(n) + ") Tj ET");
  }
  // Outline: 30 Chapter One, 31 Section 1.1, 32 Item 1.1.1, 33 Level four, 34 Section 1.2, 35 Under two,
  // 36 Chapter Two, 37 Under four, 38 Chapter Three.
  auto item = [&](int number, const std::string& title, int parent, const std::string& rest) {
    o[number] = "<< /Title (" + title + ") /Parent " + std::to_string(parent) + " 0 R " + rest + " >>";
  };
  auto dest = [](int page) { return "/Dest [ " + PageRef(page) + " /Fit ]"; };
  o[3] = "<< /Type /Outlines /First 30 0 R /Last 38 0 R /Count 3 >>";
  item(30, "Chapter One", 3, "/Next 36 0 R /First 31 0 R /Last 34 0 R /Count 2 " + dest(1));
  item(31, "Section 1.1", 30, "/Next 34 0 R /First 32 0 R /Last 32 0 R /Count 1 " + dest(3));
  item(32, "Item 1.1.1", 31, "/First 33 0 R /Last 33 0 R /Count 1 " + dest(6));
  item(33, "Level four", 32, dest(7));
  item(34, "Section 1.2", 30, "/Prev 31 0 R /First 35 0 R /Last 35 0 R /Count 1 " + dest(2));
  item(35, "Under two", 34, dest(3));
  item(36, "Chapter Two", 3, "/Prev 30 0 R /Next 38 0 R /First 37 0 R /Last 37 0 R /Count 1 " + dest(4));
  item(37, "Under four", 36, dest(6));
  item(38, "Chapter Three", 3, "/Prev 36 0 R /A << /S /GoTo /D [ " + PageRef(8) + " /XYZ 0 792 0 ] >>");
  const std::string link = "/Type /Annot /Subtype /Link /Border [ 0 0 0 ] ";
  o[60] = "<< " + link + "/Rect [ 72 700 272 740 ] /A << /S /URI /URI (http://example.com/a) >> >>";
  o[61] = "<< /Type /Annot /Subtype /Text /Rect [ 10 10 30 30 ] /Contents (a note) >>";
  o[62] = "<< " + link + "/Rect [ 100 100 200 150 ] /Dest [ " + PageRef(6) + " /Fit ] >>";
  o[63] = "<< " + link + "/Rect [ 72 600 172 620 ] /A << /S /URI /URI (javascript:alert\\(1\\)) >> >>";
  o[64] = "<< " + link + "/Rect [ 72 500 172 520 ] /A << /S /GoTo /D [ " + PageRef(2) + " /Fit ] >> >>";
  o[65] = "<< " + link + "/Rect [ 72 400 172 420 ] /A << /S /GoTo /D [ " + PageRef(7) + " /Fit ] >> >>";
  o[66] = "<< " + link +
          "/Rect [ 300 50 500 80 ] /A << /S /URI /URI "
          "(mailto:reader@example.com?subject=Hi&attach=/etc/passwd&Body=Text&%61ttach=x) >> >>";
  return HandWrittenPdf(o, 1);
}

std::string LoopingOutlineFixture() {
  std::map<int, std::string> o;
  o[1] = "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>";
  o[2] = "<< /Type /Pages /Kids [ 11 0 R 12 0 R ] /Count 2 /MediaBox [ 0 0 612 792 ] >>";
  o[3] = "<< /Type /Outlines /First 30 0 R /Last 31 0 R /Count 2 >>";
  for (int n = 1; n <= 2; ++n) {
    o[10 + n] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(20 + n) + " 0 R >>";
    o[20 + n] = Stream("0 0 1 rg 100 100 200 200 re f");
  }
  o[30] = "<< /Title (First) /Parent 3 0 R /Next 31 0 R /Dest [ 11 0 R /Fit ] >>";
  o[31] =
      "<< /Title (Second) /Parent 3 0 R /Prev 30 0 R /Next 30 0 R /First 31 0 R /Last 31 0 R /Count 1 "
      "/Dest [ 12 0 R /Fit ] >>";
  return HandWrittenPdf(o, 1);
}

std::string PlainPagesFixture(int count) {
  std::map<int, std::string> o;
  o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (int n = 1; n <= count; ++n) {
    kids += std::to_string(1000 + n) + " 0 R ";
    o[1000 + n] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(2000 + n) + " 0 R >>";
    o[2000 + n] = Stream("0 0.5 1 rg 100 " + std::to_string(100 + 10 * n) + " 200 200 re f");
  }
  o[2] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(count) + " /MediaBox [ 0 0 612 792 ] >>";
  return HandWrittenPdf(o, 1);
}

void WriteScript(const std::filesystem::path& file, const std::string& text) {
  testenv::WriteFile(file, text);
  ::chmod(file.c_str(), 0755);
}

}  // namespace importtest
