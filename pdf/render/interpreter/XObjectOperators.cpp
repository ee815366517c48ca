// "Do" and "BI": form XObjects run the interpreter again on their own content, image XObjects go
// through the renderer's image cache, inline images are read from the content and drawn once.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf/render/image/VellixInlineImage.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/PatternPaint.h"
#include "pdf/render/interpreter/TDocumentDrawCaches.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name operand's key: "#xx" escapes resolved.
std::string NameKey(std::string_view name) {
  std::string key;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '#' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 && HexValue(name[i + 2]) >= 0) {
      key += char(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    } else {
      key += name[i];
    }
  }
  return key;
}

// "12 0 R" becomes "12.0.R".
std::string ReferenceIdentifier(const TPDFIndRef& ref) {
  std::string text = ref.ToText();
  std::replace(text.begin(), text.end(), ' ', '.');
  return text;
}

bool NumbersOf(TPDFArray* array, int count, double* values) { return array && array->GetFiniteNumbers(count, values); }

// Keeps a form on the list of forms being drawn for the length of its run.
class TFormOpen {
 public:
  TFormOpen(std::vector<const TPDFObject*>& open, const TPDFObject* form) : open_(open) { open_.push_back(form); }
  ~TFormOpen() { open_.pop_back(); }
  TFormOpen(const TFormOpen&) = delete;
  TFormOpen& operator=(const TFormOpen&) = delete;

 private:
  std::vector<const TPDFObject*>& open_;
};

}  // namespace

void TContentRun::DoXObject(const std::string& name) {
  SaveState();
  DrawXObject(name);
  RestoreState();
  SelectStateFont();
}

void TContentRun::DrawXObject(const std::string& name) {
  if (!paintingEnabled_ || !resources_ || name.size() < 2 || name[0] != '/') return;
  auto* xobjects = PDFCast<TPDFDictionary>(resources_->GetValue("XObject", true));
  if (!xobjects) return;
  const std::string key = NameKey(std::string_view(name).substr(1));
  auto* ref = PDFCast<TPDFIndRef>(xobjects->GetValue(key));
  auto* stream = PDFCast<TPDFStream>(xobjects->GetValue(key, true));
  if (!stream || !stream->GetDictionary()) return;
  auto* subtype = PDFCast<TPDFName>(stream->GetDictionary()->GetValue("Subtype", true));
  if (!subtype) return;
  if (!OptionalContentShows(stream->GetDictionary())) return;
  if (subtype->GetValue() == "Form")
    DrawForm(stream, ref != nullptr);
  else if (subtype->GetValue() == "Image")
    DrawImageXObject(stream, ref, name);
}

void TContentRun::CheckFormRun(const TPDFObject* form) {
  TPlacedObjects& placed = renderer_.placed;
  if (std::find(placed.formsOpen.begin(), placed.formsOpen.end(), form) != placed.formsOpen.end())
    throw std::runtime_error("a form XObject draws itself");
  if (placed.formRunsLeft <= 0) throw std::runtime_error("too many form XObjects on the page");
  --placed.formRunsLeft;
}

void TContentRun::ClipToBox(double x1, double y1, double x2, double y2) {
  TPDFGenericShape box;
  const TPDFPoint a = ToOutput(x1, y1), b = ToOutput(x2, y1), c = ToOutput(x2, y2), d = ToOutput(x1, y2);
  box.MoveTo(a.x, a.y);
  box.LineTo(b.x, b.y);
  box.LineTo(c.x, c.y);
  box.LineTo(d.x, d.y);
  box.ClosePath();
  device_.ClipPath(box, 1);
}

void TContentRun::DrawForm(TPDFStream* form, bool hasReference) {
  CheckFormRun(form);
  TPDFDictionary* dict = form->GetDictionary();
  double m[6];
  if (NumbersOf(PDFCast<TPDFArray>(dict->GetValue("Matrix", true)), 6, m))
    MatrixMultiply(renderer_.CTM, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, renderer_.CTM);
  renderer_.defaultResources = resources_;
  SaveState();
  // Nothing of a form shows outside its bounding box.
  double box[4];
  if (NumbersOf(PDFCast<TPDFArray>(dict->GetValue("BBox", true)), 4, box)) ClipToBox(box[0], box[1], box[2], box[3]);
  renderer_.SavedState = state_;
  renderer_.UseSavedState = true;
  // A transparency group is composited as a whole with the alpha and blend mode of the state that
  // draws it; its own content starts opaque and normal.
  auto* group = PDFCast<TPDFDictionary>(dict->GetValue("Group", true));
  auto* groupKind = group ? PDFCast<TPDFName>(group->GetValue("S", true)) : nullptr;
  const bool transparency = groupKind && groupKind->GetValue() == "Transparency";
  if (transparency) {
    TDeviceGroup g;
    auto flag = [group](const char* key) {
      auto* b = PDFCast<TPDFBoolean>(group->GetValue(key, true));
      return b && b->GetValue();
    };
    g.isolated = flag("I");
    g.knockout = flag("K");
    g.alpha = state_.FillAlpha;
    g.blend = state_.BlendMode;
    renderer_.SavedState.FillAlpha = renderer_.SavedState.StrokeAlpha = 1;
    renderer_.SavedState.BlendMode = TPDFBlendMode::Normal;
    device_.BeginGroup(g);
  }
  {
    TFormOpen open(renderer_.placed.formsOpen, form);
    renderer_.RenderContent(device_, form, hasReference, {});
  }
  if (transparency) device_.EndGroup();
  renderer_.UseSavedState = false;
  RestoreState();
  SelectStateFont();
}

namespace {

// Whether pictures are drawn at the device's pixels (the page bitmap, and metafiles, which hold each
// picture as the bitmap draws it at their resolution).
bool DrawsInPixels(uint8_t outputKind) { return outputKind == rkBitmap || outputKind == rkEMF || outputKind == rkWMF; }

// The device pixels the sides of an image's unit square span under `m`.
TPDFImageDecoder::TDrawnSize DrawnSizeOf(const TPDFMatrix& m) {
  const double across = std::hypot(m.a, m.b), down = std::hypot(m.c, m.d);
  if (!std::isfinite(across) || !std::isfinite(down)) return {};
  return {across, down};
}

}  // namespace

void TContentRun::DrawImageXObject(TPDFStream* image, TPDFIndRef* ref, const std::string& name) {
  // Pictures drawn onto the page bitmap are kept for the document. The other outputs (image list, EPS,
  // metafiles, printers, text) read other forms of a decoder and keep theirs for this renderer only.
  const bool forDocument = renderer_.outputKind == rkBitmap;
  TPDFImageCache& cache = forDocument ? renderer_.DocumentCaches().drawnImages : renderer_.placed.images;
  // Held here: a nested draw (a pattern cell under a stencil) may empty the cache meanwhile.
  std::shared_ptr<TPDFImageDecoder> decoder =
      ref ? cache.Find(ref->GetNumber(), ref->GetGeneration(), image->Revision()) : nullptr;
  // Drawn in pixels a picture is decoded for the size it is drawn at; one kept from a smaller draw is
  // decoded again for a larger one.
  const TPDFImageDecoder::TDrawnSize drawn =
      DrawsInPixels(renderer_.outputKind) ? DrawnSizeOf(renderer_.CTM) : TPDFImageDecoder::TDrawnSize{};
  if (decoder && !decoder->Covers(drawn)) decoder = nullptr;
  if (!decoder) {
    auto fresh = std::make_shared<TPDFImageDecoder>();
    fresh->ImageListMode = device_.KeepsImageData();
    fresh->DrawnSize = drawn;
    // A decoder kept for the document outlives this renderer: it keeps its own colour manager then.
    if (!ref || !forDocument) fresh->SetColorManager(&renderer_.colorManager);
    fresh->LoadImageObject(image);
    decoder =
        ref ? cache.Add(ref->GetNumber(), ref->GetGeneration(), std::move(fresh), image->Revision()) : std::move(fresh);
  }
  TDeviceImage use;
  use.ctm = renderer_.CTM;
  use.fill = FillPaint();
  use.name = name;
  use.identifier = ref ? ReferenceIdentifier(*ref) : name;
  DrawImageUse(*decoder, use);
  // The first draw makes the decoder's drawable forms.
  if (ref) cache.Recount(decoder.get());
}

void TContentRun::DrawImageUse(TPDFImageDecoder& decoder, const TDeviceImage& use) {
  // A stencil mask in a Pattern colour shows the pattern where the mask marks: the stencil becomes the
  // soft mask of one paint of the pattern's source over the image's square.
  std::unique_ptr<TPatternPaint> pattern;
  if (decoder.MaskKind() == mkStencil && device_.MakesSoftMasks()) pattern = PatternOf(true);
  if (!pattern) {
    device_.DrawImage(decoder, use);
    NotePictureProblem(decoder, use);
    return;
  }
  device_.SaveState();
  TDeviceSoftMask coverage;
  coverage.luminosity = false;
  device_.BeginSoftMask(coverage);
  TDeviceImage stencil = use;
  stencil.fill = TDevicePaint{};
  device_.DrawImage(decoder, stencil);
  device_.EndSoftMask();
  const std::vector<TPDFPoint> square = {TransformPoint(use.ctm, 0, 0), TransformPoint(use.ctm, 1, 0),
                                         TransformPoint(use.ctm, 1, 1), TransformPoint(use.ctm, 0, 1)};
  device_.PaintSource(pattern->Source(), square, use.fill);
  device_.RestoreState();
  NotePictureProblem(decoder, use);
}

void TContentRun::NotePictureProblem(const TPDFImageDecoder& decoder, const TDeviceImage& use) {
  // A picture that could not be decoded or drawn leaves a hole in the page: the page's note says so.
  if (!device_.Draws()) return;
  if (!decoder.ErrorText().empty())
    renderer_.NoteError("Picture " + use.identifier + " not drawn: " + decoder.ErrorText());
  else if (!decoder.Omission().empty())
    renderer_.NoteError("Picture " + use.identifier + " drawn without its " + decoder.Omission());
}

void TContentRun::DrawInlineImage(std::string_view content, size_t& position) {
  TPDFInlineImage image;
  size_t after = position;
  if (!ParseInlineImage(content, after, image, {}, resources_)) {
    position = SkipInlineImageData(content, position);
    if (paintingEnabled_ && device_.Draws())
      renderer_.NoteError("Inline image at " + std::to_string(position) + " not drawn: it could not be read");
    return;
  }
  position = after;
  // Hidden optional content hides inline images as it hides everything else.
  if (!paintingEnabled_) return;
  if (resources_ && image.ColorSpace.size() > 1 && image.ColorSpace[0] == '/')
    if (auto* spaces = PDFCast<TPDFDictionary>(resources_->GetValue("ColorSpace", true)))
      image.ColorSpaceObject = spaces->GetValue(std::string_view(image.ColorSpace).substr(1), true);
  TPDFImageDecoder decoder;
  decoder.SetColorManager(&renderer_.colorManager);
  if (DrawsInPixels(renderer_.outputKind)) decoder.DrawnSize = DrawnSizeOf(renderer_.CTM);
  decoder.LoadInlineImage(image, resources_ ? &resources_->Owner() : nullptr);
  TDeviceImage use;
  use.ctm = renderer_.CTM;
  use.fill = FillPaint();
  use.identifier = "Inline" + std::to_string(position);
  use.inlineImage = true;
  DrawImageUse(decoder, use);
}
