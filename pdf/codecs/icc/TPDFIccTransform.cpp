#include "pdf/codecs/icc/TPDFIccTransform.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

// Profiles are a few kilobytes to a few megabytes; anything far larger is not a profile.
constexpr size_t kMaxProfileBytes = size_t{32} << 20;

// Little CMS reports damaged profiles through its log; a damaged profile is an expected outcome
// here (the alternate space takes over), so nothing is printed.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

cmsUInt32Number InputFormat(int components) {
  switch (components) {
    case 1:
      return TYPE_GRAY_8;
    case 3:
      return TYPE_RGB_8;
    default:
      return TYPE_CMYK_8;
  }
}

// Little CMS converts 8-bit RGB through a matrix-shaper profile in 1.14 fixed point held in 32 bits:
// a profile whose colorants lie far beyond the PCS white gives products that do not fit, and the
// colours wrap around instead of being clipped. The 8-bit transform is checked against one that
// evaluates the profile in floating point on a grid of colours; where they part, the slower exact
// evaluation is used.
bool AgreesWithExactEvaluation(cmsContext context, cmsHPROFILE source, cmsHPROFILE target, cmsHTRANSFORM fast,
                               cmsUInt32Number intent, cmsUInt32Number flags) {
  cmsHTRANSFORM exact = cmsCreateTransformTHR(context, source, TYPE_RGB_16, target, TYPE_RGB_16, intent,
                                              flags | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!exact) return false;
  constexpr int kLevels = 9;
  std::vector<uint8_t> in;
  std::vector<uint16_t> in16;
  for (int r = 0; r < kLevels; ++r)
    for (int g = 0; g < kLevels; ++g)
      for (int b = 0; b < kLevels; ++b)
        for (int v : {r, g, b}) {
          const int level = std::min(255, v * 256 / (kLevels - 1));
          in.push_back(uint8_t(level));
          in16.push_back(uint16_t(level * 257));
        }
  const size_t count = in.size() / 3;
  std::vector<uint8_t> out(in.size());
  std::vector<uint16_t> out16(in.size());
  cmsDoTransform(fast, in.data(), out.data(), cmsUInt32Number(count));
  cmsDoTransform(exact, in16.data(), out16.data(), cmsUInt32Number(count));
  cmsDeleteTransform(exact);
  for (size_t i = 0; i < out.size(); ++i)
    if (std::abs(int(out[i]) - (out16[i] + 128) / 257) > 16) return false;
  return true;
}

bool SpaceFits(cmsColorSpaceSignature space, int components) {
  return (components == 1 && space == cmsSigGrayData) || (components == 3 && space == cmsSigRgbData) ||
         (components == 4 && space == cmsSigCmykData);
}

}  // namespace

std::unique_ptr<TPDFIccTransform> TPDFIccTransform::Create(std::string_view profile, int components) {
  if (components != 1 && components != 3 && components != 4) return nullptr;
  if (profile.size() < 128 || profile.size() > kMaxProfileBytes) return nullptr;
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (!context) return nullptr;
  cmsSetLogErrorHandlerTHR(context, Quiet);
  cmsHPROFILE source = cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE target = cmsCreate_sRGBProfileTHR(context);
  cmsHTRANSFORM toBgr = nullptr, toRgb = nullptr;
  if (source && target && SpaceFits(cmsGetColorSpace(source), components)) {
    // Relative colorimetric with black point compensation, as PDF renderers draw by default.
    cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
    const auto make = [&] {
      toBgr = cmsCreateTransformTHR(context, source, InputFormat(components), target, TYPE_BGR_8,
                                    INTENT_RELATIVE_COLORIMETRIC, flags);
      toRgb = cmsCreateTransformTHR(context, source, InputFormat(components), target, TYPE_RGB_8,
                                    INTENT_RELATIVE_COLORIMETRIC, flags);
    };
    make();
    if (components == 3 && toRgb &&
        !AgreesWithExactEvaluation(context, source, target, toRgb, INTENT_RELATIVE_COLORIMETRIC, flags)) {
      if (toBgr) cmsDeleteTransform(toBgr);
      cmsDeleteTransform(toRgb);
      flags |= cmsFLAGS_NOOPTIMIZE;
      make();
      // Still apart: the profile cannot be used as it stands, and the picture keeps its values.
      if (toRgb && !AgreesWithExactEvaluation(context, source, target, toRgb, INTENT_RELATIVE_COLORIMETRIC, flags)) {
        if (toBgr) cmsDeleteTransform(toBgr);
        cmsDeleteTransform(toRgb);
        toBgr = toRgb = nullptr;
      }
    }
  }
  if (source) cmsCloseProfile(source);
  if (target) cmsCloseProfile(target);
  if (!toBgr || !toRgb) {
    if (toBgr) cmsDeleteTransform(toBgr);
    if (toRgb) cmsDeleteTransform(toRgb);
    cmsDeleteContext(context);
    return nullptr;
  }
  return std::unique_ptr<TPDFIccTransform>(new TPDFIccTransform(context, toBgr, toRgb, components));
}

std::shared_ptr<const TPDFIccTransform> TPDFIccTransform::Shared(std::string_view profile, int components) {
  struct Kept {
    int components;
    std::string profile;
    std::shared_ptr<const TPDFIccTransform> transform;
  };
  // A few profiles per thread (Little CMS transforms keep a cache of their own and are not shared
  // between threads); the oldest goes first.
  constexpr size_t kKept = 8;
  thread_local std::deque<Kept> kept;
  for (const Kept& k : kept)
    if (k.components == components && k.profile == profile) return k.transform;
  std::shared_ptr<const TPDFIccTransform> transform = Create(profile, components);
  if (kept.size() >= kKept) kept.pop_front();
  kept.push_back({components, std::string(profile), transform});
  return transform;
}

TPDFIccTransform::~TPDFIccTransform() {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(toBgr_));
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(toRgb_));
  cmsDeleteContext(static_cast<cmsContext>(context_));
}

void TPDFIccTransform::ToBgr(const uint8_t* samples, uint8_t* bgr, size_t count) const {
  if (count > 0) cmsDoTransform(static_cast<cmsHTRANSFORM>(toBgr_), samples, bgr, static_cast<cmsUInt32Number>(count));
}

void TPDFIccTransform::ToRgb(const uint8_t* samples, uint8_t* rgb, size_t count) const {
  if (count > 0) cmsDoTransform(static_cast<cmsHTRANSFORM>(toRgb_), samples, rgb, static_cast<cmsUInt32Number>(count));
}
