// The FontMatrix of a CID-keyed CFF font's Font DICTs. A Font DICT may carry a FontMatrix of its own
// (fonts made with 2,048 units per em commonly do); its glyphs are then drawn through that matrix
// followed by the Top DICT's FontMatrix when the Top DICT writes one. A Font DICT without a FontMatrix
// leaves its glyphs at the Top DICT's glyph scale.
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

void TPDFType1Decoder::ReadFontDictMatrix(size_t fd, TPDFDictionary* fontDict) {
  const std::optional<TPDFMatrix> own = ReadFontMatrix(fontDict);
  if (!own) return;
  TPDFMatrix outline = *own;
  if (topFontMatrix_) MatrixMultiply(outline, outline, *topFontMatrix_);
  // Glyph outlines are drawn at 1,000 units per em.
  MatrixMultiply(outline, outline, ScalingMatrix(1000, 1000));
  if (!Usable(outline)) return;
  if (fontDictMatrices_.size() <= fd) fontDictMatrices_.resize(fd + 1);
  fontDictMatrices_[fd] = outline;
}

const TPDFMatrix* TPDFType1Decoder::FontDictOutlineMatrix(std::string_view GlyphName) const {
  if (fontDictMatrices_.empty()) return nullptr;
  size_t index = 0;
  if (!FindGlyph(GlyphName, index) || index >= fdSelect_.size()) return nullptr;
  const int32_t fd = fdSelect_[index];
  if (fd < 0 || static_cast<size_t>(fd) >= fontDictMatrices_.size() || !fontDictMatrices_[fd]) return nullptr;
  return &*fontDictMatrices_[fd];
}
