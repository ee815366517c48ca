// The FontMatrix of a font program where it is more than a scale of the em. A Type 1 program may slant
// or scale its glyphs by its FontMatrix (slanted variants of a font are made that way), and so may a
// CFF Top DICT; a CFF FontMatrix that only scales is the glyph scale. A CID-keyed
// CFF font may carry a FontMatrix in each Font DICT (fonts made with 2,048 units per em commonly do);
// those glyphs are drawn through it followed by the Top DICT's FontMatrix when the Top DICT writes one.
// A CFF Font DICT without a FontMatrix leaves its glyphs at the Top DICT's glyph scale.
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/fonts/VellixType1.h"

namespace {

// Matrices that place a glyph unit beyond this many thousandths of the em, or that collapse the
// outline, are ignored.
constexpr double kMaxOutlineFactor = 1e6;

bool Usable(const TPDFMatrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > kMaxOutlineFactor) return false;
  const double det = m.a * m.d - m.b * m.c;
  return std::isfinite(det) && det != 0;
}

bool IsIdentity(const TPDFMatrix& m) {
  constexpr double kNear = 1e-9;
  return std::fabs(m.a - 1) < kNear && std::fabs(m.b) < kNear && std::fabs(m.c) < kNear && std::fabs(m.d - 1) < kNear &&
         std::fabs(m.e) < kNear && std::fabs(m.f) < kNear;
}

// A FontMatrix to the matrix that draws outlines at 1,000 units per em.
TPDFMatrix PerThousandEm(const TPDFMatrix& fontMatrix) {
  TPDFMatrix outline;
  MatrixMultiply(outline, fontMatrix, ScalingMatrix(1000, 1000));
  return outline;
}

}  // namespace

std::optional<TPDFMatrix> TPDFType1Decoder::ReadFontMatrix(TPDFDictionary* dictionary) {
  auto* array = dictionary ? PDFCast<TPDFArray>(dictionary->GetValue("FontMatrix")) : nullptr;
  if (!array || array->GetCount() != 6) return std::nullopt;
  double v[6];
  for (int32_t i = 0; i < 6; ++i) {
    auto* number = PDFCast<TPDFNumeric>(array->GetItem(i));
    if (!number || !std::isfinite(number->GetValue())) return std::nullopt;
    v[i] = number->GetValue();
  }
  return TPDFMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

void TPDFType1Decoder::ReadProgramFontMatrix() {
  programMatrix_.reset();
  const std::optional<TPDFMatrix> own = ReadFontMatrix(fontDictionary_);
  if (!own) return;
  const TPDFMatrix outline = PerThousandEm(*own);
  if (Usable(outline) && !IsIdentity(outline)) programMatrix_ = outline;
}

void TPDFType1Decoder::ReadTopFontMatrix(TPDFDictionary* top) {
  programMatrix_.reset();
  topFontMatrix_ = ReadFontMatrix(top);
  if (!topFontMatrix_) return;
  const TPDFMatrix& m = *topFontMatrix_;
  constexpr double kNear = 1e-12;
  const bool uniformScale = std::fabs(m.b) < kNear && std::fabs(m.c) < kNear && std::fabs(m.e) < kNear &&
                            std::fabs(m.f) < kNear && std::fabs(m.a - m.d) < kNear;
  if (uniformScale) return;
  const TPDFMatrix outline = PerThousandEm(m);
  if (Usable(outline)) programMatrix_ = outline;
}

void TPDFType1Decoder::ReadFontDictMatrix(size_t fd, TPDFDictionary* fontDict) {
  std::optional<TPDFMatrix> own = ReadFontMatrix(fontDict);
  if (!own) return;
  if (topFontMatrix_) MatrixMultiply(*own, *own, *topFontMatrix_);
  const TPDFMatrix outline = PerThousandEm(*own);
  if (!Usable(outline)) return;
  if (fontDictMatrices_.size() <= fd) fontDictMatrices_.resize(fd + 1);
  fontDictMatrices_[fd] = outline;
}

const TPDFMatrix* TPDFType1Decoder::OutlineMatrix(std::string_view GlyphName) const {
  size_t index = 0;
  if (!fontDictMatrices_.empty() && FindGlyph(GlyphName, index) && index < fdSelect_.size()) {
    const int32_t fd = fdSelect_[index];
    if (fd >= 0 && static_cast<size_t>(fd) < fontDictMatrices_.size() && fontDictMatrices_[fd])
      return &*fontDictMatrices_[fd];
  }
  return programMatrix_ ? &*programMatrix_ : nullptr;
}
