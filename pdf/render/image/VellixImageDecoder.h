#pragma once
// One PDF image (an image XObject or an inline image) made into a picture the renderer can draw: the
// image dictionary and colour space are read, the stream's filters run, a codec (JPEG, JPEG 2000,
// CCITT fax, JBIG2) decodes the last one, and every picture, whichever codec made it, goes as samples
// through one conversion (Decode array, colour space, colour-key mask) into the work bitmap. Soft and
// explicit masks are decoded by decoders of their own (IsMask) and merged at the first draw.
//
// A decoder never raises: an image that cannot be decoded (absurd size, damaged data, a colour space
// we cannot convert, a codec error) stays undecoded, draws nothing and says why in ErrorText().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/render/color/VellixColorManagement.h"
#include "pdf/render/graphics/TGDIPlusSettings.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "platform/graphics/bitmap.h"

class TPDFObject;
class TPDFStream;
class TPDFDictionary;
class TPDFIndRef;
class TPDFStructure;
class TPDFPinxel;
struct TPDFInlineImage;

enum TPDFImageMaskKind : uint8_t { mkNone = 0, mkStencil = 1, mkExplicit = 2, mkSoft = 3, mkColorKey = 4 };

// Called around the reading of a referenced stream the decoder decodes for itself.
using TPDFStreamCryptEvent = std::function<void(TPDFStream* stream, TPDFIndRef* reference)>;

class TPDFImageDecoder {
 public:
  TPDFImageDecoder();
  ~TPDFImageDecoder();
  TPDFImageDecoder(const TPDFImageDecoder&) = delete;
  TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

  // Uses the manager (not owned) from now on; set before loading.
  void SetColorManager(TPDFSimpleColorManager* manager);

  TPDFFindObjectEvent OnFindObject;
  TPDFStreamCryptEvent OnDecrypt;
  TPDFStreamCryptEvent OnEncrypt;
  // Pictures stay in their codec form (JPEG bytes) or as the work bitmap, never converted to PNG.
  bool ImageListMode = false;
  // This decoder decodes the mask of another image.
  bool IsMask = false;
  int32_t UserPosition = 0;
  // How many device pixels the picture's sides span where it is drawn (0: not known). A picture drawn
  // at a fraction of its samples is decoded at about the drawn size: fax and JBIG2 rows reduced into
  // coverage as they come, JPEG at a reduced DCT scale, other samples averaged after their filters; the
  // colour conversion and the masks then work on the reduced picture. Set before loading; masks take it
  // over.
  struct TDrawnSize {
    double across = 0;
    double down = 0;
  };
  TDrawnSize DrawnSize;
  // Whether the decoded picture serves a draw of this size as well as a decoding for it would: it was
  // not reduced, or reduced for a size at least as large.
  bool Covers(const TDrawnSize& size) const;

  // Reads the image dictionary of the stream and decodes it. Called once.
  void LoadImageObject(TPDFStream* ImageStream);
  // Decodes an inline image read by ParseInlineImage; Store is the content's store (nullptr for a
  // glyph procedure). Called once.
  void LoadInlineImage(const TPDFInlineImage& Inline, TPDFStructure* Store);

  // Draws the picture onto the unit square mapped by Matrix; FillColor paints a stencil. False when
  // nothing was drawn (undecoded, or the canvas refused).
  bool DrawToCanvas(TPDFPinxel& Canvas, const TPDFMatrix& Matrix, TColor FillColor);

  int64_t GetDataSize() const;
  // The kept stream's bytes when there is one, else the work bitmap in BMP form.
  void GetDataString(std::string& Data) const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Decoded() const { return decoded_; }
  uint8_t DataKind() const { return dataKind_; }
  TPDFImageMaskKind MaskKind() const { return maskKind_; }
  const std::string& ColorSpaceName() const { return colorSpace_; }
  const std::string& DecodeText() const { return decodeText_; }
  // The work bitmap (empty once only the kept stream holds the picture).
  const platform::Bitmap& WorkBitmap() const { return work_; }
  const platform::Bitmap& MaskBitmap() const { return mask_; }
  // The picture in the form it is drawn from (PNG, BMP or, in image-list mode, JPEG bytes).
  const std::string& KeptStream() const;
  // Why the image was not decoded or not drawn; empty when it was.
  const std::string& ErrorText() const { return error_; }
  // What the picture is drawn without and why ("soft mask (why)"); empty when nothing is left out.
  const std::string& Omission() const { return omission_; }

  // ---- Used by the inline-image reader and by tests ----
  // Sets what the dictionary would give, then decodes `data` through the filters.
  struct TImageParams {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 0;
    bool imageMask = false;
    std::string colorSpaceName;  // when no colour-space object is given
    TPDFObject* colorSpace = nullptr;
    TPDFObject* filter = nullptr;
    TPDFObject* decodeParms = nullptr;
    TPDFObject* decode = nullptr;
  };
  void LoadFromParams(const TImageParams& params, std::string_view data);

 private:
  friend class TPDFImageSampleConverter;

  void LoadDictionary(TPDFStream* ImageStream);
  TPDFObject* Resolve(TPDFObject* object) const;
  std::string ReadColorSpace(TPDFObject* object, int depth);
  void ReadDecode(TPDFObject* decode);
  bool ReadSize(TPDFObject* widthObject, TPDFObject* heightObject);
  void LoadMasks(TPDFDictionary* dictionary);
  std::string StreamData(TPDFStream* stream, TPDFIndRef* reference);
  void Decode(TPDFObject* filter, TPDFObject* decodeParms, std::string_view data);
  bool Fail(std::string why);

  // The codecs: each leaves 1- or 8-bit samples in data_ and fixes width, height and components.
  bool DecodeJPEG(std::string& data);
  bool DecodeJPX(std::string& data);
  bool DecodeCCITT(std::string& data, const TPDFDictionary* parms);
  bool DecodeJBIG2(std::string& data, TPDFObject* globals);
  // A codec gave pictures of `components` samples a pixel; a device space it does not fit is
  // replaced by the one that does.
  bool FitColorSpace(int components);

  // Samples on a grid larger than a bitmap may be are reduced by the smallest power of two (at most
  // kMaxReduction) that fits; false (failed) when none does.
  bool FitSamplesToBitmap(std::string& data);
  // A picture of 8-bit samples with a soft mask of its size, drawn far below its size: both reduced
  // together, the colours weighted by their alpha. False (nothing changed) when that does not apply.
  bool ReduceWithSoftMask(std::string& data);
  // Whether the samples may be reduced for DrawnSize; the whole factors by which they may (1 when not
  // drawn smaller).
  bool ReducesForDrawnSize() const;
  int DrawnFactorAcross() const;
  int DrawnFactorDown() const;
  // Flate-coded 8-bit samples reduced for DrawnSize as they are inflated; false (nothing done) when that
  // does not apply or the data cannot be inflated that way.
  bool InflateReduced(TPDFObject* filter, TPDFObject* decodeParms, std::string_view data);
  // Samples into the work bitmap (and a colour-key mask), then the drawable form.
  bool ConvertSamples(const std::string& data);
  // An Indexed space over an ICC profile: the palette converted through the profile, once.
  void ApplyProfileToLookup();
  void MakeDrawableForm();
  // A reduced stencil's coverage (the work bitmap) becomes the alpha mask it is drawn from.
  void MakeCoverage();
  bool MakeKeptStream();
  // The picture with its mask as alpha, as PNG (both of one size).
  std::string MergedPng() const;
  // A soft or explicit mask is to be merged with the picture.
  bool Masked() const;
  // Brings picture and mask to one size and takes a Matte colour out, once.
  void FitMaskToPicture();
  // The size picture and mask are merged at, when the two differ: the larger of both along each side,
  // but no more than the drawing needs where its size is known, and never more than kMaxMergedPixels.
  static std::pair<int, int> MergedSize(int pictureWidth, int pictureHeight, int maskWidth, int maskHeight,
                                        const TDrawnSize& drawn);
  // Takes the Matte colour back out of a picture whose colours were blended with it by its soft mask.
  void RemoveMatte();

 public:
  int ComponentCount() const;

 private:
  TPDFSimpleColorManager& Manager() { return *manager_; }

  TPDFStructure* store_ = nullptr;
  int width_ = 0;
  // The dictionary's size is beyond the bounds of a bitmap: the picture is drawn reduced by a power of
  // two, at most this much (a JPEG at a reduced DCT scale, other samples after their filters).
  static constexpr int kMaxReduction = 8;
  bool oversized_ = false;
  // Samples were reduced for DrawnSize.
  bool reduced_ = false;
  int height_ = 0;
  std::string colorSpace_;
  platform::Bitmap work_;
  int bitsPerComponent_ = 0;
  bool imageMaskEntry_ = false;
  std::string baseName_;
  std::string lookup_;
  int hival_ = -1;
  std::string decodeText_;
  std::vector<double> decode_;
  TGDIPlusSettings settings_;
  bool decoded_ = false;
  platform::Bitmap mask_;
  std::string maskDecodeText_;
  // The soft mask's Matte colour in the picture's colour space (empty without one).
  std::vector<double> matte_;
  std::vector<double> colorKey_;
  std::unique_ptr<TPDFSimpleColorManager> ownManager_;
  TPDFSimpleColorManager* manager_ = nullptr;
  TPDFImageMaskKind maskKind_ = mkNone;
  uint8_t dataKind_ = 0;
  mutable std::string kept_;
  std::string iccProfile_;
  std::unique_ptr<TPDFLabColorSpace> lab_;
  std::unique_ptr<TPDFSeparationColorSpace> separation_;
  std::unique_ptr<TPDFDeviceNColorSpace> deviceN_;
  std::string error_;
  std::string omission_;
  // The kept form decoded and made a Cairo surface for drawing, when it is no larger than this (made on
  // the first draw).
  static constexpr size_t kMaxKeptPictureBytes = 4 * 1024 * 1024;
  std::shared_ptr<struct TKeptPicture> picture_;
  // A two-colour picture of one bit a pixel, kept as such for drawing (made on the first draw).
  std::shared_ptr<struct TOneBitPicture> oneBit_;
  bool oneBitTried_ = false;
  bool maskFitted_ = false;
  // A mask's decoder: the size of the picture it masks (0 when it is no mask).
  int maskedWidth_ = 0;
  int maskedHeight_ = 0;
  // The mask's samples are of another size than the picture's: the two are resampled to meet anyway,
  // so each may be reduced for the drawn size on its own.
  bool maskSizeDiffers_ = false;
  // Picture and mask of different sizes are merged at no more pixels than this.
  static constexpr double kMaxMergedPixels = 16e6;
};

// A stencil's drawable form (a PNG with a two-entry palette) for one draw: the palette's white entry
// becomes `color` (a TColor) and the black one transparent. False, with `png` unchanged, for a PNG
// without a two-entry palette.
bool SetStencilPalette(std::string& png, TColor color);

// ---- The filter chain, on its own so that its output can be checked ----

struct TImageFilterResult {
  std::string data;       // the bytes after every filter the chain applies itself
  std::string finalStep;  // "", "DCTDecode", "CCITTFaxDecode", "JPXDecode" or "JBIG2Decode"
  TPDFDictionary* finalParms = nullptr;
  TPDFIndRef* globals = nullptr;  // JBIG2Globals, when it was an indirect reference
  std::string error;              // why a filter failed; data is then empty
};

// Runs Filter (a name or an array of names) with DecodeParms (a dictionary or an array) over data.
// `resolve` resolves indirect references; `limit` bounds every step's output.
TImageFilterResult RunImageFilterChain(TPDFObject* filter, TPDFObject* decodeParms, std::string data,
                                       const TPDFFindObjectEvent& resolve, size_t limit);

// The integer value of a parameter (resolved); a missing or non-integral value gives the default.
int32_t ImageParmInt(const TPDFDictionary* parms, const char* key, int32_t defaultValue,
                     const TPDFFindObjectEvent& resolve);
bool ImageParmBool(const TPDFDictionary* parms, const char* key, const TPDFFindObjectEvent& resolve);
