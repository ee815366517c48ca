// Times our raster canvas against pdftoppm drawing the same 10,000 random paths (fills under both
// rules, strokes with every cap, join and dashes, some with alpha) on a 1700 x 2200 page, in the same
// run. pdftoppm renders a PDF page of 1700 x 2200 points at 72 dpi, which draws the same pixels; its
// time on a blank page of that size is measured too, so the cost of starting it and writing the
// picture can be taken off. Prints the median of several runs of each and the ratios, and how close
// the two pictures are (PSNR), to show both drew the same page.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "median_time.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "platform/graphics/png_codec.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1700;
constexpr int kHeight = 2200;
constexpr int kPaths = 10000;

using bench::MedianSeconds;

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // A whole number from 0 to n - 1, and a number from lo to hi with two decimals.
  int Below(int n) { return int(Next() % uint32_t(n)); }
  double Between(double lo, double hi) { return lo + (hi - lo) * Below(10001) / 10000.0; }

 private:
  uint32_t state_;
};

struct Segment {
  bool curve;
  double v[6];
};

struct RandomPath {
  int paint;  // 0 fill nonzero, 1 fill even-odd, 2 stroke, 3 fill and stroke
  double startX, startY;
  std::vector<Segment> segments;
  uint8_t fill[3], stroke[3];
  bool translucent;
  double width;
  int cap, join;
  bool dashed;
};

std::vector<RandomPath> MakePaths() {
  Random random(20261216);
  std::vector<RandomPath> paths(kPaths);
  for (RandomPath& p : paths) {
    p.paint = random.Below(4);
    const double size = random.Between(10, 220);
    const double x0 = random.Between(0, kWidth - size), y0 = random.Between(0, kHeight - size);
    auto x = [&] { return x0 + random.Between(0, size); };
    auto y = [&] { return y0 + random.Between(0, size); };
    p.startX = x();
    p.startY = y();
    const int count = 2 + random.Below(7);
    for (int i = 0; i < count; ++i) {
      Segment s{random.Below(10) < 3, {}};
      for (int k = 0; k < (s.curve ? 6 : 2); k += 2) s.v[k] = x(), s.v[k + 1] = y();
      p.segments.push_back(s);
    }
    for (int k = 0; k < 3; ++k) p.fill[k] = uint8_t(random.Below(256)), p.stroke[k] = uint8_t(random.Below(256));
    p.translucent = random.Below(5) == 0;
    p.width = random.Between(0.5, 8);
    p.cap = random.Below(3);
    p.join = random.Below(3);
    p.dashed = random.Below(5) == 0;
  }
  return paths;
}

void DrawOurs(const std::vector<RandomPath>& paths, platform::Bitmap& page) {
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, TGDIPlusSettings{});
  for (const RandomPath& p : paths) {
    canvas.SetFillRule(p.paint == 1 ? 2 : 1);
    canvas.SetFillColor(RGBColor(p.fill[0], p.fill[1], p.fill[2]));
    canvas.SetStrokeColor(RGBColor(p.stroke[0], p.stroke[1], p.stroke[2]));
    canvas.SetFillAlpha(p.translucent ? 0.6 : 1);
    canvas.SetStrokeAlpha(p.translucent ? 0.6 : 1);
    canvas.SetLineWidth(p.width);
    canvas.SetLineCap(p.cap);
    canvas.SetLineJoin(p.join);
    canvas.SetDash(p.dashed ? TPDFDashArray{3, 2} : TPDFDashArray{}, 0);
    canvas.BeginPath();
    canvas.MoveTo(p.startX, p.startY);
    for (const Segment& s : p.segments) {
      if (s.curve)
        canvas.CurveTo(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]);
      else
        canvas.LineTo(s.v[0], s.v[1]);
    }
    canvas.ClosePath();
    switch (p.paint) {
      case 2:
        canvas.StrokePath();
        break;
      case 3:
        canvas.FillStrokePath();
        break;
      default:
        canvas.FillPath();
        break;
    }
  }
  canvas.Flush();
}

std::string Num(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2).ptr);
}

std::string Content(const std::vector<RandomPath>& paths) {
  std::string c = "1 0 0 -1 0 " + std::to_string(kHeight) + " cm\n";
  for (const RandomPath& p : paths) {
    c += p.translucent ? "/T gs " : "/O gs ";
    c += Num(p.fill[0] / 255.0) + " " + Num(p.fill[1] / 255.0) + " " + Num(p.fill[2] / 255.0) + " rg ";
    c += Num(p.stroke[0] / 255.0) + " " + Num(p.stroke[1] / 255.0) + " " + Num(p.stroke[2] / 255.0) + " RG ";
    c += Num(p.width) + " w " + std::to_string(p.cap) + " J " + std::to_string(p.join) + " j ";
    c += p.dashed ? "[" + Num(3 * p.width) + " " + Num(2 * p.width) + "] 0 d\n" : "[] 0 d\n";
    c += Num(p.startX) + " " + Num(p.startY) + " m\n";
    for (const Segment& s : p.segments) {
      for (int k = 0; k < (s.curve ? 6 : 2); ++k) c += Num(s.v[k]) + " ";
      c += s.curve ? "c\n" : "l\n";
    }
    static const char* const kPaint[] = {"h f\n", "h f*\n", "h S\n", "h B\n"};
    c += kPaint[p.paint];
  }
  return c;
}

// A one-page PDF of the page size with the content; the two graphics states opaque and translucent.
std::string Pdf(const std::string& content) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
          "] /Resources << /ExtGState << /O << /ca 1 /CA 1 >> /T << /ca 0.6 /CA 0.6 >> >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void RunPdftoppm(const fs::path& pdf, const fs::path& out, bool png = false) {
  std::vector<std::string> argv{"pdftoppm", "-r", "72", "-singlefile"};
  if (png) argv.push_back("-png");
  argv.insert(argv.end(), {pdf.string(), out.string()});
  const platform::ProcessResult result = platform::RunProcess(argv, std::chrono::minutes(5));
  if (result.exitCode != 0) {
    std::fprintf(stderr, "pdftoppm failed on %s\n", pdf.c_str());
    std::exit(2);
  }
}

double Psnr(const platform::Bitmap& a, const platform::Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int shift : {0, 8, 16}) {
        const double d = double((a.GetPixel(x, y) >> shift) & 0xFF) - double((b.GetPixel(x, y) >> shift) & 0xFF);
        sum += d * d;
      }
  const double mse = sum / (3.0 * a.Width() * a.Height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / "tl-bench-canvas";
  fs::create_directories(dir);
  const std::vector<RandomPath> paths = MakePaths();
  WriteFile(dir / "paths.pdf", Pdf(Content(paths)));
  WriteFile(dir / "blank.pdf", Pdf(""));

  const double ours = MedianSeconds(runs, [&] {
    platform::Bitmap page(kWidth, kHeight, platform::PixelFormat::Bgr24);
    page.Fill(0xFFFFFFFFu);
    DrawOurs(paths, page);
  });
  const double theirs = MedianSeconds(runs, [&] { RunPdftoppm(dir / "paths.pdf", dir / "paths"); });
  const double blank = MedianSeconds(runs, [&] { RunPdftoppm(dir / "blank.pdf", dir / "blank"); });

  std::printf("%-44s %10s\n", "case", "ms");
  std::printf("%-44s %10.1f\n", "ours: 10,000 paths on 1700 x 2200", ours * 1000);
  std::printf("%-44s %10.1f\n", "pdftoppm: the same page", theirs * 1000);
  std::printf("%-44s %10.1f\n", "pdftoppm: a blank page of that size", blank * 1000);
  std::printf("ratio ours / pdftoppm: %.2f\n", ours / theirs);
  if (theirs > blank) std::printf("ratio ours / (pdftoppm - blank page): %.2f\n", ours / (theirs - blank));
  platform::Bitmap page(kWidth, kHeight, platform::PixelFormat::Bgr24);
  page.Fill(0xFFFFFFFFu);
  DrawOurs(paths, page);
  RunPdftoppm(dir / "paths.pdf", dir / "check", true);
  std::printf("PSNR ours against pdftoppm: %.1f dB\n", Psnr(page, platform::DecodePng(ReadFile(dir / "check.png"))));
  fs::remove_all(dir);
  return ours <= theirs ? 0 : 1;
}
