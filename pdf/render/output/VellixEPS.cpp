/*
 * Builds the EPS text line by line: Start resets the state and writes header and prolog, the
 * command methods append to lines_, Finish puts the custom colour comments into the header, and
 * Text joins the lines. Two pieces of state look across commands: pendingFill_ remembers a fill
 * whose path a stroke may still need, and lastColor_ holds the colour in force so that a repeated
 * colour can be dropped. Code that adds a line must therefore choose between AddLine, which ends
 * the wait for a stroke, and AddColorLine, which does not.
 */
#include "pdf/render/output/VellixEPS.h"

#include <cmath>
#include <cstdio>

#include "pdf/core/objects/VellixASCII85.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/output/VellixDither.h"

namespace {

constexpr std::string_view kEndComments = "%%EndComments";
constexpr std::string_view kCustomColorOperator = "findcmykcustomcolor";

std::string Int(int64_t value) { return std::to_string(value) + " "; }

// Rows top to bottom, red, green and blue per pixel.
std::string RgbRows(const platform::Bitmap& picture) {
  // The 24-bit format stores blue first, so the loop reads p[2], p[1], p[0] to give the red,
  // green, blue order that DeviceRGB expects.
  const platform::Bitmap colour = picture.ConvertTo(platform::PixelFormat::Bgr24);
  std::string rows;
  rows.reserve(size_t(colour.Width()) * 3 * size_t(colour.Height()));
  for (int y = 0; y < colour.Height(); ++y) {
    const uint8_t* p = colour.Scanline(y);
    for (int x = 0; x < colour.Width(); ++x, p += 3) {
      rows += char(p[2]);
      rows += char(p[1]);
      rows += char(p[0]);
    }
  }
  return rows;
}

// The mask dithered to black and white, one bit per pixel (1 = white), each row ceil(width / 8) bytes.
std::string MaskRows(const platform::Bitmap& mask) {
  platform::Bitmap mono;
  DitherToMonochrome(mask, mono);
  // PostScript starts each image row on a byte, so the division rounds up: a mask 10 pixels wide
  // takes (10 + 7) / 8 = 2 bytes, and its six spare bits stay 0.
  const size_t rowBytes = (size_t(mono.Width()) + 7) / 8;
  std::string rows(rowBytes * size_t(mono.Height()), '\0');
  for (int y = 0; y < mono.Height(); ++y) {
    const uint8_t* in = mono.Scanline(y);
    char* out = rows.data() + rowBytes * size_t(y);
    // The dithered bitmap is read as one byte per pixel, nonzero for white. The leftmost pixel
    // goes to the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    for (int x = 0; x < mono.Width(); ++x)
      if (in[x]) out[x / 8] = char(uint8_t(out[x / 8]) | (0x80u >> (x % 8)));
  }
  return rows;
}

}  // namespace

std::string TPDFEPSExport::Number(double Value) {
  // Coordinates of a damaged file may be anything; PostScript has no text for infinity or NaN.
  if (!std::isfinite(Value)) Value = 0;
  return FloatToPDFStr(Value, 4) + " ";
}

std::string TPDFEPSExport::NamePart(std::string_view Identifier) {
  std::string name;
  // Taken as unsigned, since a negative char would print more than two hexadecimal digits. "#" is
  // escaped as well, so different identifiers keep different names: "a b" becomes "a#20b", while
  // "a#20b" becomes "a#2320b".
  for (unsigned char c : Identifier) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.') {
      name += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", c);
      name += hex;
    }
  }
  return name;
}

void TPDFEPSExport::AddLine(std::string_view line) {
  pendingFill_ = -1;
  AddColorLine(line);
}

void TPDFEPSExport::AddColorLine(std::string_view line) {
  // Number and Int both end in a space, so a line that finishes with one of them would otherwise
  // carry it along.
  if (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  lines_.Add(line);
}

void TPDFEPSExport::Start(double X1, double Y1, double X2, double Y2) {
  lines_.Clear();
  lastColor_.clear();
  colorStack_.Clear();
  customColors_.Clear();
  pendingFill_ = -1;
  // Under the default rounding mode a half goes to the even neighbour: 612.5 becomes 612 and 613.5
  // becomes 614. Infinity and NaN become 0.
  auto rounded = [](double v) { return std::isfinite(v) ? int64_t(std::nearbyint(v)) : int64_t(0); };
  AddLine("%!PS-Adobe-3.0 EPSF-3.0");
  AddLine("%%BoundingBox: " + Int(rounded(X1)) + Int(rounded(Y1)) + Int(rounded(X2)) + Int(rounded(Y2)));
  AddLine("%%Creator: (Vellix PDF Library DVer)");
  AddLine("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
  AddLine(kEndComments);
  AddLine("%%VellixLibrary-Start");
  // The command methods write these short names, so a new one has to be defined here before a body
  // line can use it.
  for (const char* definition :
       {"/c { curveto } def", "/cm { concat } def", "/cp { currentpoint } def", "/f { fill } def", "/f* { eofill } def",
        "/h { closepath } def", "/j { setlinejoin } def", "/J { setlinecap } def", "/l { lineto } def",
        "/m { moveto } def", "/M { setmiterlimit } def", "/n { newpath } def", "/q { gsave } def",
        "/Q { grestore } def", "/s { stroke } def", "/w { setlinewidth } def", "/W { clip } def", "/W* { eoclip } def"})
    AddLine(definition);
  AddLine("%%VellixLibrary-End");
  imageNames_.Clear();
}

void TPDFEPSExport::Finish() {
  pendingFill_ = -1;
  const int32_t end = lines_.IndexOf(kEndComments);
  if (end >= 0) {
    // Each insertion lands just before the end-of-comments line and pushes it down by one, so
    // counting up keeps the colours in order and inside the header.
    int32_t at = end;
    // Cuts from the given position through the next closing parenthesis, or gives an empty text if
    // there is none. From "0 1 0 0 (Spot) findcmykcustomcolor" the first loop takes "(Spot)" and
    // the second "0 1 0 0 (Spot)".
    auto upTo = [](const std::string& text, size_t from) -> std::string {
      const size_t close = text.find(')', from);
      if (from == std::string::npos || close == std::string::npos) return {};
      return text.substr(from, close - from + 1);
    };
    for (int32_t i = 0; i < customColors_.GetCount(); ++i) {
      const std::string& colour = customColors_.Get(i);
      lines_.Insert(at++, std::string(i == 0 ? "%%DocumentCustomColors: " : "%%+ ") + upTo(colour, colour.find('(')));
    }
    for (int32_t i = 0; i < customColors_.GetCount(); ++i)
      lines_.Insert(at++, std::string(i == 0 ? "%%CMYKCustomColor: " : "%%+ ") + upTo(customColors_.Get(i), 0));
  }
  AddLine("%%EOF");
}

bool TPDFEPSExport::SaveToStream(TVellixStream& Stream) const { return Stream.WriteBytes(Text()); }

std::string TPDFEPSExport::Text() const {
  std::string text;
  for (int32_t i = 0; i < lines_.GetCount(); ++i) {
    text += lines_.Get(i);
    text += "\r\n";
  }
  return text;
}

void TPDFEPSExport::Concat(const double Matrix[6]) {
  std::string line = "[ ";
  for (int i = 0; i < 6; ++i) line += Number(Matrix[i]);
  AddLine(line + "] cm");
}

void TPDFEPSExport::SaveGState() {
  AddLine("q");
  // grestore brings back the colour that was current at gsave, so lastColor_ has to be saved and
  // restored in step. Otherwise SetColor could drop a colour that the restored state does not
  // have.
  colorStack_.Add(lastColor_);
}

void TPDFEPSExport::RestoreGState() {
  AddLine("Q");
  if (const int32_t count = colorStack_.GetCount(); count > 0) {
    lastColor_ = colorStack_.Get(count - 1);
    colorStack_.Delete(count - 1);
  }
}

void TPDFEPSExport::SetLineCap(int32_t Cap) { AddLine(Int(Cap) + "J"); }
void TPDFEPSExport::SetLineJoin(int32_t Join) { AddLine(Int(Join) + "j"); }
void TPDFEPSExport::SetLineWidth(double Width) { AddLine(Number(Width) + "w"); }
void TPDFEPSExport::SetMiterLimit(double Limit) { AddLine(Number(Limit) + "M"); }
void TPDFEPSExport::NewPath() { AddLine("n"); }

void TPDFEPSExport::MoveToPoint(double X, double Y) {
  AddLine(Number(X) + Number(Y) + "m");
  currentX_ = X;
  currentY_ = Y;
}

void TPDFEPSExport::LineToPoint(double X, double Y) {
  AddLine(Number(X) + Number(Y) + "l");
  currentX_ = X;
  currentY_ = Y;
}

void TPDFEPSExport::CurveToPoints(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  AddLine(Number(X1) + Number(Y1) + Number(X2) + Number(Y2) + Number(X3) + Number(Y3) + "c");
  currentX_ = X3;
  currentY_ = Y3;
}

void TPDFEPSExport::CurveFromCurrent(double X2, double Y2, double X3, double Y3) {
  // currentpoint pushes its x and y as the first two operands of curveto, so four numbers are
  // enough here.
  AddLine("cp " + Number(X2) + Number(Y2) + Number(X3) + Number(Y3) + "c");
  currentX_ = X3;
  currentY_ = Y3;
}

void TPDFEPSExport::CurveToEnd(double X1, double Y1, double X3, double Y3) { CurveToPoints(X1, Y1, X3, Y3, X3, Y3); }

void TPDFEPSExport::ClosePathCommand() { AddLine("h"); }

void TPDFEPSExport::FillCommand(bool EvenOdd) {
  AddLine(EvenOdd ? "f*" : "f");
  // Has to come after AddLine, which resets the index to -1. The fill is the last line at this
  // moment.
  pendingFill_ = lines_.GetCount() - 1;
}

void TPDFEPSExport::StrokeCommand() {
  if (pendingFill_ >= 0) {
    // Inserting "q" moves the fill to pendingFill_ + 1, so "Q" at pendingFill_ + 2 comes directly
    // behind it and ahead of any colour line. "f", "0 setgray" becomes "q", "f", "Q", "0 setgray":
    // the path survives the fill, and the new colour is set outside the pair and so reaches the
    // stroke.
    lines_.Insert(pendingFill_, "q");
    lines_.Insert(pendingFill_ + 2, "Q");
  }
  AddLine("s");
}

void TPDFEPSExport::ClipCommand(bool EvenOdd) { AddLine(EvenOdd ? "W*" : "W"); }

void TPDFEPSExport::SetColor(std::string_view Command) {
  // The whole command is the key, so each distinct command is kept once, in order of first use,
  // for Finish to list.
  if (Command.find(kCustomColorOperator) != std::string_view::npos && customColors_.IndexOf(Command) < 0)
    customColors_.Add(Command);
  if (Command == lastColor_) return;
  // A colour between a fill and its stroke leaves the fill waiting for the stroke.
  AddColorLine(Command);
  lastColor_ = std::string(Command);
}

// Leaves a stream on the operand stack, which the caller names with "exch def". The encoded data
// must directly follow the filter line, because the filter reads from the current file. The
// reusable filter makes the stream rewindable, which DrawImage needs to paint the same data again.
void TPDFEPSExport::WriteImageData(std::string_view rows) {
  AddLine("currentfile /ASCII85Decode filter /FlateDecode filter");
  AddLine("/ReusableStreamDecode filter");
  AddLine(ASCII85EncodeStr(FlateCompressStr(rows)));
}

void TPDFEPSExport::DefineImage(const platform::Bitmap& bitmap, const platform::Bitmap* mask, const std::string& name) {
  if (mask) {
    WriteImageData(MaskRows(*mask));
    AddLine("/maskstreamfor" + name + " exch def");
  }
  WriteImageData(RgbRows(bitmap));
  AddLine("/datastreamfor" + name + " exch def");
  AddLine("/DeviceRGB setcolorspace");
  // Setting a colour space makes the current colour black.
  lastColor_.clear();
  auto dictionary = [&](const std::string& kind, const platform::Bitmap& picture, int bits, const std::string& source,
                        const std::string& decode) {
    const std::string dict = "Image" + kind + "Dictionaryfor" + name;
    AddLine("/" + dict + " 8 dict def");
    AddLine(dict + " begin");
    AddLine("/ImageType 1 def");
    AddLine("/Width " + Int(picture.Width()) + "def");
    AddLine("/Height " + Int(picture.Height()) + "def");
    AddLine("/BitsPerComponent " + Int(bits) + "def");
    AddLine("/DataSource " + source + name + " def");
    AddLine("/MultipleDataSources false def");
    // Maps the unit square to samples with row 0 at the top: a 200 by 100 picture gives [ 200 0 0
    // -100 0 100 ], so y = 1 falls on row 0 and y = 0 on row 100.
    AddLine("/ImageMatrix [ " + Int(picture.Width()) + "0 0 " + Int(-int64_t(picture.Height())) + "0 " +
            Int(picture.Height()) + "] def");
    AddLine("/Decode [ " + decode + " ] def");
    AddLine("end");
  };
  dictionary("Data", bitmap, 8, "datastreamfor", "0 1 0 1 0 1");
  if (mask) {
    // In a masked image a mask sample that decodes to 1 hides the picture. The reversed range "1
    // 0" turns the white bits of MaskRows into 0, which paints.
    dictionary("Mask", *mask, 1, "maskstreamfor", "1 0");
    AddLine("/MaskedImageDictionaryfor" + name + " 7 dict def");
    AddLine("MaskedImageDictionaryfor" + name + " begin");
    AddLine("/ImageType 3 def");
    // Type 3 interleaving means that mask and picture come from separate data sources, so the two
    // may differ in size and bit depth.
    AddLine("/InterleaveType 3 def");
    AddLine("/MaskDict ImageMaskDictionaryfor" + name + " def");
    AddLine("/DataDict ImageDataDictionaryfor" + name + " def");
    AddLine("end");
  }
}

void TPDFEPSExport::DrawImage(const platform::Bitmap& Bitmap, const platform::Bitmap* MaskBitmap,
                              std::string_view Identifier) {
  if (Bitmap.Empty()) return;
  if (MaskBitmap && MaskBitmap->Empty()) MaskBitmap = nullptr;
  const std::string name = NamePart(Identifier);
  // The name alone decides whether data is written, so an identifier has to stand for the same
  // picture and mask from Start to Finish.
  if (imageNames_.IndexOf(name) < 0) {
    imageNames_.Add(name);
    DefineImage(Bitmap, MaskBitmap, name);
  } else {
    // The dictionaries take their colour space from the graphics state, which may have changed since
    // the image was defined.
    AddLine("/DeviceRGB setcolorspace");
    lastColor_.clear();
  }
  if (MaskBitmap) {
    // Painting reads a stream to its end, so it is rewound before each use.
    AddLine("maskstreamfor" + name + " resetfile");
    AddLine("datastreamfor" + name + " resetfile");
    AddLine("MaskedImageDictionaryfor" + name + " image");
  } else {
    AddLine("datastreamfor" + name + " resetfile");
    AddLine("ImageDataDictionaryfor" + name + " image");
  }
}

void TPDFEPSExport::BeginPath() { NewPath(); }
void TPDFEPSExport::MoveTo(double X, double Y) { MoveToPoint(X, Y); }
void TPDFEPSExport::LineTo(double X, double Y) { LineToPoint(X, Y); }

void TPDFEPSExport::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  CurveToPoints(X1, Y1, X2, Y2, X3, Y3);
}

// Raises the quadratic curve to a cubic one: each inner control point lies two thirds of the way
// from an end point to X1, Y1. With current x 0, control 3 and end 6 the cubic controls are 2 and
// 4. It relies on currentX_ and currentY_, which the move, line and curve methods keep up to date.
void TPDFEPSExport::QuadCurveTo(double X1, double Y1, double X2, double Y2) {
  const double c1x = currentX_ + (X1 - currentX_) * 2 / 3;
  const double c1y = currentY_ + (Y1 - currentY_) * 2 / 3;
  const double c2x = X1 + (X2 - X1) / 3;
  const double c2y = Y1 + (Y2 - Y1) / 3;
  CurveToPoints(c1x, c1y, c2x, c2y, X2, Y2);
}

void TPDFEPSExport::ClosePath() { ClosePathCommand(); }
void TPDFEPSExport::StrokePath() { StrokeCommand(); }
void TPDFEPSExport::FillPath() { FillCommand(false); }

void TPDFEPSExport::FillStrokePath() {
  // The fill stays pending, so the stroke that follows wraps it and still finds the path.
  FillCommand(false);
  StrokeCommand();
}

bool TPDFEPSExport::DrawGraphic(const platform::Bitmap&, double, double, double, double, double, double) {
  return false;
}
