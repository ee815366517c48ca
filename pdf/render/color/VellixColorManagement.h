#pragma once
// PDF colours into Windows colour values (TColor, 0x00BBGGRR) and, for Separation and DeviceN
// colours, also into a PostScript colour-setting text for EPS output. The colour manager converts
// CMYK and CIE L*a*b* to RGB and RGB to TColor; the renderer, the image decoder and the JPEG picture
// class each own one and share it with the colour-space objects they create.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/render/color/VellixFunctions.h"
#include "pdf/render/graphics/TColor.h"

class TPDFObject;
class TPDFArray;

// Resolves an indirect reference (or returns the object itself); set by the space's creator.
using TPDFFindObjectEvent = std::function<TPDFObject*(TPDFObject*)>;

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;
  virtual void CMYKToRGB(const double cmyk[4], double rgb[3]) = 0;
  virtual TColor RGBToColor(const double rgb[3]) = 0;
  virtual void LabToRGB(const double lab[3], double rgb[3]) = 0;
};

class TPDFSimpleColorManager : public TPDFColorManager {
 public:
  // Multilinear interpolation over the 16 corners of the CMYK unit cube; not clipped.
  void CMYKToRGB(const double cmyk[4], double rgb[3]) override;
  // Each component clipped to 0 ... 1, times 255, rounded (halves to even); B × 65536 + G × 256 + R.
  TColor RGBToColor(const double rgb[3]) override;
  // CIE L*a*b* through XYZ (the manager's white point) to sRGB, clipped to 0 ... 1.
  void LabToRGB(const double lab[3], double rgb[3]) override;

  // With X > 0, Y = 1 and Z > 0 the white point becomes (X, 1, Z) and the result is true; otherwise
  // the default white point is restored and the result is false.
  bool SetWhitePoint(double x, double y, double z);
  void SetLabRanges(double aMin, double aMax, double bMin, double bMax);

  double WhiteX = 0.9505, WhiteY = 1.0, WhiteZ = 1.089;
  double AMin = -128, AMax = 127, BMin = -128, BMax = 127;
};

// FloatToPDFStr with at most three decimals, followed by one space: every number of the PostScript
// colour texts is written this way.
std::string FormatColorNumber(double x);

class TPDFLabColorSpace {
 public:
  // [/Lab dictionary]: WhitePoint (exactly three numbers) and Range (exactly four numbers). False when
  // the array has fewer than two elements or element 1 is no dictionary.
  bool LoadFromArray(TPDFArray* colorSpace);
  // Hands the space's white point and ranges to a simple manager (which keeps them), then converts.
  TColor ToColor(double l, double a, double b, TPDFColorManager& manager);
  double ScaleA(double sample, double maxSample) const;
  double ScaleB(double sample, double maxSample) const;

  double WhiteX = 0, WhiteY = 0, WhiteZ = 0;
  double AMin = -100, AMax = 100, BMin = -100, BMax = 100;
  TPDFFindObjectEvent OnFindObject;
};

// What the Separation and DeviceN spaces share: the alternate space, the tint transform, the result
// of the last selection and the colour manager.
class TPDFTintSpace {
 public:
  explicit TPDFTintSpace(TPDFColorManager* manager) : manager_(manager) {}
  virtual ~TPDFTintSpace() = default;
  TPDFTintSpace(const TPDFTintSpace&) = delete;
  TPDFTintSpace& operator=(const TPDFTintSpace&) = delete;

  std::string AlternateName;
  std::unique_ptr<TPDFFunction> TintTransform;  // nullptr when the space has none that can be built
  std::string ResourceName;
  // The result of the last selection.
  TColor CurrentColor = 0;
  std::string CurrentText = "0.5 setgray";
  TPDFFindObjectEvent OnFindObject;

  // Cached results are bounded: a cache that grows past this many entries starts again.
  static constexpr size_t kMaxSeparationCache = 65536;
  static constexpr size_t kMaxDeviceNCache = 1000;

 protected:
  TPDFObject* Find(TPDFObject* object) const;
  // Reads elements 2 (alternate) and 3 (tint transform) of the colour-space array.
  void LoadAlternateAndTransform(TPDFArray* colorSpace);
  // The colour of three outputs over an RGB or Lab alternate; false for any other alternate.
  bool ThreeOutputColor(const TPDFDoubleArray& out, TColor& color, std::string& text);

  TPDFColorManager* manager_;  // not owned
  struct Result {
    TColor color;
    std::string text;
  };
};

class TPDFSeparationColorSpace : public TPDFTintSpace {
 public:
  explicit TPDFSeparationColorSpace(TPDFColorManager* manager) : TPDFTintSpace(manager) {}
  // [/Separation name alternate tintTransform]
  void LoadFromArray(TPDFArray* colorSpace, const std::string& resourceName);
  void SelectTint(double tint);

  std::string ColorantName;
  // How often the tint transform ran (selections answered from the cache do not count).
  size_t Evaluations = 0;

 private:
  std::unordered_map<double, Result> cache_;
};

class TPDFDeviceNColorSpace : public TPDFTintSpace {
 public:
  explicit TPDFDeviceNColorSpace(TPDFColorManager* manager) : TPDFTintSpace(manager) {}
  // [/DeviceN [names] alternate tintTransform ...]
  void LoadFromArray(TPDFArray* colorSpace, const std::string& resourceName);
  void SelectTints(const TPDFDoubleArray& tints);

  // "[", the names separated by ",", "]".
  std::string ColorantNames;
  int ColorantCount = 0;
  size_t Evaluations = 0;

 private:
  std::unordered_map<std::string, Result> cache_;
};
