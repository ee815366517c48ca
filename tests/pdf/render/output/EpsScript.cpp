/*
 * Turns one PDF content text into two pictures that can be compared pixel by pixel. Drive reads
 * the text token by token and replays it as calls on the EPS writer, while PdfOf wraps the same
 * text in a one-page PDF. RenderEps and RenderPdf then run the external renderers at 72 dpi, one
 * pixel per point, and return Bgr24 bitmaps. Tokens must be separated by white space, and operands
 * come before their operator, as in PDF. A fault in a script is reported as a test failure, and
 * the rest of the script still runs.
 */
#include "EpsScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "../graphics/ReferenceRender.h"
#include "judges.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf_builder.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"

namespace epstest {

namespace {

std::string ColourNumber(double v) { return FloatToPDFStr(v, 3) + " "; }

}  // namespace

void Drive(TPDFEPSExport& eps, std::string_view content, const std::map<std::string, Picture>& pictures,
           const std::function<void(TPDFGenericCanvas&)>& glyph) {
  std::istringstream tokens{std::string(content)};
  std::vector<double> n;
  // PDF keeps separate fill and stroke colours but PostScript has one current colour, so both are
  // held here as PostScript text and sent only when something is painted. q and Q do not touch
  // them: a script sets its colour again after Q.
  std::string fill = "0 setgray", stroke = "0 setgray", name;
  bool begun = false;
  // Only the first m or re of a path may send newpath, because newpath discards the subpaths built
  // so far. The many words of one text block are painted by a single f and depend on this.
  auto begin = [&] {
    if (!begun) eps.NewPath();
    begun = true;
  };
  // fillRule is 0 for no fill, 1 for nonzero winding and 2 for even-odd. The fill comes before the
  // stroke, so the line stays visible on top, and clearing begun makes the next m or re start a
  // new path.
  auto paint = [&](bool close, int fillRule, bool strokeToo) {
    if (close) eps.ClosePathCommand();
    if (fillRule) {
      eps.SetColor(fill);
      eps.FillCommand(fillRule == 2);
    }
    if (strokeToo) {
      eps.SetColor(stroke);
      eps.StrokeCommand();
    }
    begun = false;
  };
  for (std::string token; tokens >> token;) {
    if (token[0] == '/') {
      name = token.substr(1);
      continue;
    }
    // The cast is needed because isdigit is undefined for negative char values. A number with a
    // leading plus sign would be taken for an operator.
    if (isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.') {
      n.push_back(PDFStrToFloat(token));
      continue;
    }
    const std::string& op = token;
    static const std::map<std::string, size_t> operands{{"cm", 6}, {"w", 1}, {"J", 1}, {"j", 1},  {"M", 1},
                                                        {"m", 2},  {"l", 2}, {"c", 6}, {"v", 4},  {"y", 4},
                                                        {"re", 4}, {"g", 1}, {"G", 1}, {"rg", 3}, {"RG", 3}};
    // Guards the fixed indices into n below: "72 700 468 re" is reported as 3 numbers instead of 4
    // and skipped, so n[3] is not read past the end.
    if (const auto want = operands.find(op); want != operands.end() && n.size() != want->second) {
      ADD_FAILURE() << "operator " << op << " takes " << want->second << " numbers, not " << n.size();
      n.clear();
      continue;
    }
    if (op == "q")
      eps.SaveGState();
    else if (op == "Q")
      eps.RestoreGState();
    else if (op == "cm")
      eps.Concat(n.data());
    else if (op == "w")
      eps.SetLineWidth(n[0]);
    else if (op == "J")
      eps.SetLineCap(int32_t(n[0]));
    else if (op == "j")
      eps.SetLineJoin(int32_t(n[0]));
    else if (op == "M")
      eps.SetMiterLimit(n[0]);
    else if (op == "m")
      begin(), eps.MoveToPoint(n[0], n[1]);
    else if (op == "l")
      eps.LineToPoint(n[0], n[1]);
    else if (op == "c")
      eps.CurveToPoints(n[0], n[1], n[2], n[3], n[4], n[5]);
    else if (op == "v")
      eps.CurveFromCurrent(n[0], n[1], n[2], n[3]);
    else if (op == "y")
      eps.CurveToEnd(n[0], n[1], n[2], n[3]);
    else if (op == "h")
      eps.ClosePathCommand();
    else if (op == "re") {
      // The same expansion PDF defines for re: 72 700 468 40 runs through (72,700), (540,700),
      // (540,740) and (72,740), then closes.
      begin();
      eps.MoveToPoint(n[0], n[1]);
      eps.LineToPoint(n[0] + n[2], n[1]);
      eps.LineToPoint(n[0] + n[2], n[1] + n[3]);
      eps.LineToPoint(n[0], n[1] + n[3]);
      eps.ClosePathCommand();
    } else if (op == "g" || op == "G")
      (op == "g" ? fill : stroke) = ColourNumber(n[0]) + "setgray";
    else if (op == "rg" || op == "RG")
      (op == "rg" ? fill : stroke) = ColourNumber(n[0]) + ColourNumber(n[1]) + ColourNumber(n[2]) + "setrgbcolor";
    else if (op == "f" || op == "F")
      paint(false, 1, false);
    else if (op == "f*")
      paint(false, 2, false);
    else if (op == "S")
      paint(false, 0, true);
    else if (op == "s")
      paint(true, 0, true);
    else if (op == "B")
      paint(false, 1, true);
    else if (op == "B*")
      paint(false, 2, true);
    else if (op == "b")
      paint(true, 1, true);
    else if (op == "b*")
      paint(true, 2, true);
    else if (op == "W")
      eps.ClipCommand(false);
    else if (op == "W*")
      eps.ClipCommand(true);
    else if (op == "n")
      begun = false;
    else if (op == "Do") {
      // A name that is not in the map throws std::out_of_range here.
      const Picture& picture = pictures.at(name);
      eps.SaveGState();
      eps.DrawImage(picture.image, picture.mask.Empty() ? nullptr : &picture.mask, name);
      eps.RestoreGState();
    } else if (op == "GLYPH") {
      // The callback only builds the path, and the fill follows here. It has to start its own
      // path, since begin() is not called, so GLYPH belongs between finished paths. An empty
      // callback throws when called.
      eps.SetColor(fill);
      glyph(eps);
      eps.FillCommand(false);
    } else {
      ADD_FAILURE() << "operator " << op << " is not known to the test driver";
    }
    n.clear();
  }
}

std::string PdfOf(const double box[4], std::string_view content, const std::map<std::string, Picture>& pictures,
                  std::string_view glyphContent) {
  std::string text(content);
  if (const size_t at = text.find("GLYPH"); at != std::string::npos) text.replace(at, 5, glyphContent);
  testpdf::PdfBuilder pdf;
  std::string boxText = "[";
  for (int i = 0; i < 4; ++i) boxText += FloatToPDFStr(box[i], 4) + " ";
  boxText += "]";
  std::string xobjects;
  std::vector<std::string> bodies;
  // Objects 1 to 4 are the catalog, page tree, page and content, so pictures start at 5. A masked
  // picture takes two numbers, image then mask: if the first of two is masked, they get 5, 6 and
  // 7. The bodies must be pushed in that order, because they are numbered again from 5 when added.
  int number = 5;
  for (const auto& [name, picture] : pictures) {
    std::string extra;
    if (!picture.mask.Empty()) {
      const int maskNumber = number + 1;
      extra = "/SMask " + std::to_string(maskNumber) + " 0 R";
      xobjects += "/" + name + " " + std::to_string(number) + " 0 R ";
      bodies.push_back(reference::ImageXObject(picture.image, extra));
      std::string grey;
      char digits[4];
      for (int y = 0; y < picture.mask.Height(); ++y)
        for (int x = 0; x < picture.mask.Width(); ++x) {
          std::snprintf(digits, sizeof digits, "%02X", platform::GreenOf(picture.mask.GetPixel(x, y)));
          grey += digits;
        }
      // The ">" marks the end of ASCIIHexDecode data.
      bodies.push_back(testpdf::StreamBody(grey + ">", "/Type /XObject /Subtype /Image /Width " +
                                                           std::to_string(picture.mask.Width()) + " /Height " +
                                                           std::to_string(picture.mask.Height()) +
                                                           " /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                                           "/Filter /ASCIIHexDecode"));
      number += 2;
    } else {
      xobjects += "/" + name + " " + std::to_string(number) + " 0 R ";
      bodies.push_back(reference::ImageXObject(picture.image));
      number += 1;
    }
  }
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + boxText + " /Resources << /XObject << " + xobjects +
                 ">> >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody(text + "\n"));
  int at = 5;
  for (const std::string& body : bodies) pdf.Add(at++, body);
  return pdf.Build();
}

platform::Bitmap RenderEps(const std::string& eps, int& exitCode, std::string& log) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.eps", eps);
  const testenv::JudgeResult result = testenv::RunJudge(
      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72", "-dGraphicsAlphaBits=4",
       "-sOutputFile=" + (dir / "out.png").string(), (dir / "page.eps").string()});
  exitCode = result.exitCode;
  log = result.Output();
  // Without a good exit there may be no picture to read. The failure is left to the caller, who
  // has the exit code and log, whereas RenderPdf reports its own.
  if (result.exitCode != 0) return {};
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

platform::Bitmap RenderPdf(const std::string& pdf) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.pdf", pdf);
  // With -singlefile no page number is added to the prefix, so the result is exactly out.png.
  const testenv::JudgeResult result = testenv::RunJudge(
      {"pdftoppm", "-r", "72", "-png", "-singlefile", (dir / "page.pdf").string(), (dir / "out").string()});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "pdftoppm failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

}  // namespace epstest
