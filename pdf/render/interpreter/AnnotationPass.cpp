// The last pass over a page: the normal appearance of each annotation, its bounding box mapped onto
// the annotation's rectangle and clipped to it.
#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFAnnots.h"
#include "pdf/render/interpreter/AnnotationAppearance.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

// Annotation flags (PDF numbers them from 1).
constexpr int32_t kHidden = 2;
constexpr int32_t kPrint = 4;
constexpr int32_t kNoRotate = 16;
constexpr int32_t kNoView = 32;
// More annotations than this on one page are not drawn.
constexpr int32_t kMaxAnnotations = 20000;

bool FourNumbers(TPDFArray* array, double* v) { return array && array->GetFiniteNumbers(4, v); }

bool SixNumbers(TPDFArray* array, double* v) { return array && array->GetFiniteNumbers(6, v); }

// The normal appearance stream and whether it came through a reference.
TPDFStream* NormalAppearance(TPDFDictionary* annotation, bool& referenced) {
  referenced = false;
  auto* ap = PDFCast<TPDFDictionary>(annotation->GetValue("AP", true));
  if (!ap) return nullptr;
  TPDFObject* n = ap->GetValue("N");
  TPDFObject* chosen = nullptr;
  if (auto* states = PDFCast<TPDFDictionary>(ap->GetValue("N", true))) {
    auto* as = PDFCast<TPDFName>(annotation->GetValue("AS", true));
    if (!as) return nullptr;
    chosen = states->GetValue(as->GetValue());
  } else {
    chosen = n;
  }
  referenced = PDFCast<TPDFIndRef>(chosen) != nullptr;
  if (!referenced) return nullptr;
  return PDFCast<TPDFStream>(static_cast<TPDFIndRef*>(chosen)->GetTarget());
}

// An annotation that does not turn with its page stands upright where the page puts the upper-left
// corner of its rectangle: it is turned back by the page's rotation about that corner.
TPDFMatrix UprightAbout(double x, double y, int32_t rotation) {
  const double c = rotation == 90 || rotation == 270 ? 0 : rotation == 180 ? -1 : 1;
  const double s = rotation == 90 ? 1 : rotation == 270 ? -1 : 0;
  return TPDFMatrix{c, s, -s, c, x - x * c + y * s, y - x * s - y * c};
}

}  // namespace

void TContentRun::DrawAnnotations(TPDFDictionary* page) {
  auto* annots = PDFCast<TPDFArray>(page->GetValue("Annots", true));
  if (!annots) return;
  // Whatever state the content left open (a pending clip too), the annotations start from the page's own.
  while (!stack_.empty()) RestoreState();
  renderer_.pendingClipRule = 0;
  const bool printing = renderer_.outputKind == rkPrinter;
  const int32_t count = std::min(annots->GetCount(), kMaxAnnotations);
  for (int32_t i = 0; i < count; ++i) {
    // Annotations written in place in the array are drawn as well, as other readers draw them.
    auto* annotation = PDFCast<TPDFDictionary>(annots->GetItemResolved(i));
    if (!annotation) continue;
    auto* f = PDFCast<TPDFNumeric>(annotation->GetValue("F", true));
    const double fv = f && std::isfinite(f->GetValue()) ? f->GetValue() : 0;
    const int32_t flags = static_cast<int32_t>(std::clamp(fv, 0.0, 2147483647.0));
    const bool shown = printing ? !(flags & kHidden) && (flags & kPrint) : !(flags & (kHidden | kNoView));
    if (!shown || !OptionalContentShows(annotation)) continue;
    renderer_.CTM = renderer_.BaseCTM;
    double r[4];
    if ((flags & kNoRotate) && renderer_.pageRotation != 0 &&
        FourNumbers(PDFCast<TPDFArray>(annotation->GetValue("Rect", true)), r))
      MatrixMultiply(renderer_.CTM, UprightAbout(std::min(r[0], r[2]), std::max(r[1], r[3]), renderer_.pageRotation),
                     renderer_.BaseCTM);
    DrawAnnotation(annotation);
  }
}

void TContentRun::DrawAnnotation(TPDFDictionary* annotation) {
  double r[4], b[4];
  if (!FourNumbers(PDFCast<TPDFArray>(annotation->GetValue("Rect", true)), r)) return;
  const double x1 = std::min(r[0], r[2]), x2 = std::max(r[0], r[2]);
  const double y1 = std::min(r[1], r[3]), y2 = std::max(r[1], r[3]);
  if (!HasNormalAppearance(annotation)) return DrawGeneratedAppearance(annotation);
  bool referenced = false;
  TPDFStream* appearance = NormalAppearance(annotation, referenced);
  if (!appearance || !appearance->GetDictionary()) return;
  if (!FourNumbers(PDFCast<TPDFArray>(appearance->GetDictionary()->GetValue("BBox", true)), b)) return;
  CheckFormRun(appearance);

  // The appearance's Matrix turns its box (a field on a turned page is drawn turned); the box as the
  // Matrix leaves it is what is mapped onto the rectangle. Without a Matrix it is the box itself.
  double m[6];
  TPDFMatrix own = kIdentityMatrix;
  if (SixNumbers(PDFCast<TPDFArray>(appearance->GetDictionary()->GetValue("Matrix", true)), m))
    own = TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
  const TPDFPoint corners[4] = {TransformPoint(own, b[0], b[1]), TransformPoint(own, b[2], b[1]),
                                TransformPoint(own, b[2], b[3]), TransformPoint(own, b[0], b[3])};
  b[0] = b[2] = corners[0].x;
  b[1] = b[3] = corners[0].y;
  for (const TPDFPoint& p : corners) {
    b[0] = std::min(b[0], p.x);
    b[2] = std::max(b[2], p.x);
    b[1] = std::min(b[1], p.y);
    b[3] = std::max(b[3], p.y);
  }

  SaveState();
  ClipToBox(x1, y1, x2, y2);
  const double sx = b[2] - b[0] == 0 ? 1 : (x2 - x1) / (b[2] - b[0]);
  const double sy = b[3] - b[1] == 0 ? 1 : (y2 - y1) / (b[3] - b[1]);
  const TPDFMatrix saved = renderer_.CTM;
  TPDFMatrix boxToRect;
  MatrixMultiply(boxToRect, TPDFMatrix{sx, 0, 0, sy, 0, 0}, TPDFMatrix{1, 0, 0, 1, x1 - b[0] * sx, y1 - b[1] * sy});
  MatrixMultiply(boxToRect, own, boxToRect);
  MatrixMultiply(renderer_.CTM, boxToRect, renderer_.CTM);
  renderer_.defaultResources = resources_;
  renderer_.placed.formsOpen.push_back(appearance);
  renderer_.RenderContent(device_, appearance, true, {});
  renderer_.placed.formsOpen.pop_back();
  renderer_.CTM = saved;
  RestoreState();
  SelectStateFont();
}

void TContentRun::DrawGeneratedAppearance(TPDFDictionary* annotation) {
  auto* acroForm = renderer_.catalog ? PDFCast<TPDFDictionary>(renderer_.catalog->GetValue("AcroForm", true)) : nullptr;
  const TGeneratedAppearance generated = GenerateAppearance(annotation, acroForm);
  if (generated.content.empty()) return;
  SaveState();
  TPDFGraphicsState start;
  start.FillAlpha = start.StrokeAlpha = generated.alpha;
  start.BlendMode = generated.blend;
  renderer_.SavedState = start;
  renderer_.UseSavedState = true;
  renderer_.defaultResources = resources_;
  TPDFObject* target = renderer_.page;
  // Shown text needs its font: a holder whose resources name the standard font /F, made once per
  // font for the renderer's life.
  if (!generated.baseFont.empty() && renderer_.page) {
    TPDFDictionary*& holder = renderer_.generatedFonts[generated.baseFont];
    if (!holder)
      holder = PDFCast<TPDFDictionary>(renderer_.page->Owner().ParseObject(
          "<< /Resources << /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /" + generated.baseFont +
          " /Encoding /WinAnsiEncoding >> >> >> >>"));
    if (holder) target = holder;
  }
  renderer_.RenderContent(device_, target, false, generated.content);
  renderer_.UseSavedState = false;
  RestoreState();
  SelectStateFont();
}
