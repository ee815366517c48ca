#include "pdf/codecs/icc/IccProfileCheck.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>

namespace {

// Little CMS refuses to invert a matrix whose determinant is below this.
constexpr double kSingularDeterminant = 0.0001;
// The PCS illuminant of a profile header: three s15Fixed16 numbers from byte 68 on.
constexpr size_t kIlluminantAt = 68;
constexpr size_t kHeaderBytes = 128;

void Quiet(cmsContext, cmsUInt32Number, const char*) {}

bool IsWhite(double x, double y, double z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && y > 0 && x >= 0 && z >= 0;
}

double S15Fixed16(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
  return double(int32_t(v)) / 65536.0;
}

bool HasWhitePoint(cmsHPROFILE profile, std::string_view bytes) {
  if (cmsIsTag(profile, cmsSigMediaWhitePointTag)) {
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    return white && IsWhite(white->X, white->Y, white->Z);
  }
  return IsWhite(S15Fixed16(bytes, kIlluminantAt), S15Fixed16(bytes, kIlluminantAt + 4),
                 S15Fixed16(bytes, kIlluminantAt + 8));
}

// Little CMS goes through a lookup table when the profile has one, else through the colorants.
bool IsMatrixShaper(cmsHPROFILE profile) {
  return cmsIsTag(profile, cmsSigRedColorantTag) && !cmsIsTag(profile, cmsSigAToB0Tag) &&
         !cmsIsTag(profile, cmsSigAToB1Tag) && !cmsIsTag(profile, cmsSigAToB2Tag);
}

bool ColorantsInvertible(cmsHPROFILE profile) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[i]));
    if (!xyz) return false;
    m[0][i] = xyz->X, m[1][i] = xyz->Y, m[2][i] = xyz->Z;
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return std::isfinite(det) && std::abs(det) >= kSingularDeterminant;
}

}  // namespace

bool IccProfileDescribesColours(std::string_view profile) {
  if (profile.size() < kHeaderBytes) return false;
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (!context) return false;
  cmsSetLogErrorHandlerTHR(context, Quiet);
  cmsHPROFILE opened = cmsOpenProfileFromMemTHR(context, profile.data(), cmsUInt32Number(profile.size()));
  bool describes = false;
  if (opened) {
    describes = HasWhitePoint(opened, profile) && (!IsMatrixShaper(opened) || ColorantsInvertible(opened));
    cmsCloseProfile(opened);
  }
  cmsDeleteContext(context);
  return describes;
}
