// The image decoder: the image dictionary, its colour space and masks, and the filter chain.
#include "pdf/render/image/VellixImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/color/ColorSpaceObjects.h"
#include "pdf/render/image/ImageReduction.h"
#include "platform/numbers.h"

namespace {

// Bytes one image's filters may produce: its samples at 16 bits and a margin.
size_t DataLimit(int width, int height, int components) {
  // The product is formed in 64 bits because it can exceed an int. For 100 x 50 with 3 components
  // it is 100 * 50 * 3 * 2 + 1048576 = 1078576 bytes. A component count of 0 or less is taken as
  // 1, so the limit still grows with the picture's area.
  const uint64_t most = uint64_t(width) * uint64_t(height) * uint64_t(std::max(components, 1)) * 2u + (1u << 20);
  return static_cast<size_t>(std::min<uint64_t>(most, kVellixDecodeLimit));
}

// Runs OnDecrypt now and OnEncrypt when it goes out of scope, whatever happens in between.
class CryptPair {
 public:
  // Without a reference, as for a stream held directly, neither event runs. The decrypt event is
  // needed only here and is not kept, while the encrypt event is held for the destructor.
  CryptPair(const TPDFStreamCryptEvent& decrypt, TPDFStreamCryptEvent encrypt, TPDFStream* stream,
            TPDFIndRef* reference)
      : encrypt_(std::move(encrypt)), stream_(stream), reference_(reference) {
    if (reference_ && decrypt) decrypt(stream_, reference_);
  }
  // OnEncrypt must not throw: an exception leaving a destructor ends the program.
  ~CryptPair() {
    if (reference_ && encrypt_) encrypt_(stream_, reference_);
  }
  // A copy would run OnEncrypt a second time for the same stream.
  CryptPair(const CryptPair&) = delete;
  CryptPair& operator=(const CryptPair&) = delete;

 private:
  TPDFStreamCryptEvent encrypt_;
  TPDFStream* stream_;
  TPDFIndRef* reference_;
};

}  // namespace

// manager_ can be set from ownManager_ because the class declares ownManager_ first, and members
// are initialised in that order.
TPDFImageDecoder::TPDFImageDecoder()
    : ownManager_(std::make_unique<TPDFSimpleColorManager>()), manager_(ownManager_.get()) {
  settings_.flags[3] = true;
}

TPDFImageDecoder::~TPDFImageDecoder() = default;

// A null manager is ignored, so manager_ keeps pointing at a usable one. The caller's manager must
// outlive the decoder. Separation and DeviceN spaces are handed manager_ when they are read, so a
// later change would not reach them.
void TPDFImageDecoder::SetColorManager(TPDFSimpleColorManager* manager) {
  if (!manager) return;
  ownManager_.reset();
  manager_ = manager;
}

// The first reason is kept, since a later failure may only follow from it. Dropping the work
// bitmap matters to LoadMasks, which takes an empty one as the sign of failure. The result is
// false so that callers can return it directly.
bool TPDFImageDecoder::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  decoded_ = false;
  work_ = platform::Bitmap();
  kept_.clear();
  picture_.reset();
  return false;
}

TPDFObject* TPDFImageDecoder::Resolve(TPDFObject* object) const {
  // The bound ends a cycle of references. Seven references in a row still reach their object; an
  // eighth uses up the last pass and gives null.
  for (int i = 0; i < 8; ++i) {
    auto* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = OnFindObject ? OnFindObject(ref) : ref->GetTarget();
  }
  return nullptr;
}

std::string TPDFImageDecoder::StreamData(TPDFStream* stream, TPDFIndRef* reference) {
  CryptPair crypt(OnDecrypt, OnEncrypt, stream, reference);
  // The result is built before crypt goes out of scope, so OnEncrypt runs only after the stream
  // has been decoded.
  return stream->Decode();
}

// The result is the name of the space, and an empty one means that it could not be read. What a
// name cannot carry is left in members: the palette in baseName_, hival_ and lookup_, the profile
// in iccProfile_, and the Lab, Separation and DeviceN objects.
std::string TPDFImageDecoder::ReadColorSpace(TPDFObject* object, int depth) {
  // An Indexed space reads its base by calling this method again, so an array that names itself as
  // its base would otherwise never end. Depths 0 to 4 are read.
  if (depth > 4) return {};
  object = PlainColorSpace(object);
  if (auto* name = PDFCast<TPDFName>(object)) return name->GetValue();
  auto* array = PDFCast<TPDFArray>(object);
  if (!array || array->GetCount() == 0) return {};
  auto* first = PDFCast<TPDFName>(array->GetItem(0));
  if (!first) return {};
  const std::string& kind = first->GetValue();
  if (kind == "CalRGB" || kind == "DeviceRGB") return "DeviceRGB";
  if (kind == "CalGray") return "DeviceGray";
  if (kind == "Indexed" || kind == "I") {
    if (array->GetCount() < 4) return {};
    // The inner call may fill other members too: a base that is ICCBased leaves its profile in
    // iccProfile_, beside the palette read here.
    baseName_ = ReadColorSpace(Resolve(array->GetItem(1)), depth + 1);
    auto* hival = PDFCast<TPDFNumeric>(Resolve(array->GetItem(2)));
    // The range is tested before the cast, since a double that does not fit an int may not be
    // converted. A missing, non-finite or huge value gives -1.
    hival_ = hival && std::isfinite(hival->GetValue()) && std::fabs(hival->GetValue()) < 1e6
                 ? static_cast<int>(platform::Round(hival->GetValue()))
                 : -1;
    TPDFObject* table = Resolve(array->GetItem(3));
    if (auto* text = PDFCast<TPDFString>(table)) {
      lookup_ = text->GetValue();
    } else if (auto* stream = PDFCast<TPDFStream>(table)) {
      // The array's own entry is passed, not the resolved stream, because the crypt events need
      // the reference.
      lookup_ = StreamData(stream, PDFCast<TPDFIndRef>(array->GetItem(3)));
    }
    return "Indexed";
  }
  if (kind == "ICCBased") {
    if (array->GetCount() < 2) return {};
    auto* stream = PDFCast<TPDFStream>(Resolve(array->GetItem(1)));
    if (!stream) return {};
    iccProfile_ = stream->Decode();
    std::string result;
    // An Alternate given as a name wins over N. One given as an array is not a name, so the
    // component count decides: 3 gives DeviceRGB, while 2 gives an empty name.
    if (auto* alternate = PDFCast<TPDFName>(Resolve(stream->GetDictionary()->GetValue("Alternate"))))
      result = alternate->GetValue();
    if (result.empty()) {
      auto* n = PDFCast<TPDFNumeric>(Resolve(stream->GetDictionary()->GetValue("N")));
      const double v = n ? n->GetValue() : 0;
      result = v == 1 ? "DeviceGray" : v == 3 ? "DeviceRGB" : v == 4 ? "DeviceCMYK" : "";
    }
    return result;
  }
  if (kind == "DeviceN") {
    deviceN_ = std::make_unique<TPDFDeviceNColorSpace>(manager_);
    // The finder is set before the array is loaded, so that it is in place for references met
    // inside it.
    deviceN_->OnFindObject = OnFindObject;
    deviceN_->LoadFromArray(array, "");
    return "DeviceN";
  }
  if (kind == "Lab") {
    lab_ = std::make_unique<TPDFLabColorSpace>();
    lab_->OnFindObject = OnFindObject;
    lab_->LoadFromArray(array);
    return "Lab";
  }
  if (kind == "Separation") {
    separation_ = std::make_unique<TPDFSeparationColorSpace>(manager_);
    separation_->OnFindObject = OnFindObject;
    separation_->LoadFromArray(array, "");
    return "Separation";
  }
  return {};
}

void TPDFImageDecoder::ReadDecode(TPDFObject* decode) {
  decodeText_.clear();
  decode_.clear();
  auto* array = PDFCast<TPDFArray>(decode);
  if (!array) return;
  decodeText_ = array->ToText();
  for (int32_t i = 0; i < array->GetCount() && i < 64; ++i) {
    auto* n = PDFCast<TPDFNumeric>(Resolve(array->GetItem(i)));
    // An entry that is no finite number becomes 0 instead of being skipped, which keeps the later
    // entries in their places in the minimum and maximum pairs.
    decode_.push_back(n && std::isfinite(n->GetValue()) ? n->GetValue() : 0);
  }
}

bool TPDFImageDecoder::ReadSize(TPDFObject* widthObject, TPDFObject* heightObject) {
  auto sizeOf = [](TPDFObject* o) -> int64_t {
    auto* n = PDFCast<TPDFNumeric>(o);
    // A size that is no number, not finite or beyond 1e9 counts as 0 and is refused below. The
    // bound also lets the casts to int further down keep the value.
    if (!n || !std::isfinite(n->GetValue()) || std::fabs(n->GetValue()) > 1e9) return 0;
    return platform::Round(n->GetValue());
  };
  const int64_t w = sizeOf(Resolve(widthObject));
  const int64_t h = sizeOf(Resolve(heightObject));
  if (w <= 0 || h <= 0) return Fail("the image has no width or height");
  // A picture larger than a bitmap may be is drawn from fewer samples: a JPEG decodes at a reduced DCT
  // scale, other samples are reduced after their filters (see FitSamplesToBitmap); beyond the largest
  // reduction it is not drawn.
  try {
    platform::CheckImageSize(w, h, platform::PixelFormat::Bgr24);
  } catch (const std::exception& e) {
    try {
      // The division rounds up, so a partly filled last block still counts: a width of 20001 gives
      // (20001 + 7) / 8 = 2501.
      platform::CheckImageSize((w + kMaxReduction - 1) / kMaxReduction, (h + kMaxReduction - 1) / kMaxReduction,
                               platform::PixelFormat::Bgr24);
    } catch (const std::exception&) {
      // The message is that of the outer exception, so it speaks of the picture's full size and
      // not of the reduced one just tried.
      return Fail(e.what());
    }
    oversized_ = true;
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  if (IsMask && maskedWidth_ > 0) maskSizeDiffers_ = width_ != maskedWidth_ || height_ != maskedHeight_;
  return true;
}

void TPDFImageDecoder::LoadImageObject(TPDFStream* ImageStream) {
  // This leaves no error text, so DecodedText-like callers must test the decoded state as well.
  if (!ImageStream || !ImageStream->GetDictionary()) return;
  try {
    LoadDictionary(ImageStream);
  } catch (const std::exception& e) {
    Fail(std::string("the image could not be read: ") + e.what());
  }
}

void TPDFImageDecoder::LoadDictionary(TPDFStream* ImageStream) {
  TPDFDictionary* dict = ImageStream->GetDictionary();
  store_ = &ImageStream->Owner();
  TImageParams params;
  TPDFObject* w = dict->GetValue("Width");
  TPDFObject* h = dict->GetValue("Height");
  if (!w) w = dict->GetValue("W");
  if (!h) h = dict->GetValue("H");
  // A missing entry leaves the depth at 0, which LoadFromParams turns into 1 for an image mask.
  if (auto* bpc = PDFCast<TPDFNumeric>(Resolve(dict->GetValue("BitsPerComponent"))))
    params.bitsPerComponent =
        std::isfinite(bpc->GetValue()) && std::fabs(bpc->GetValue()) < 64 ? int(platform::Round(bpc->GetValue())) : 0;
  auto* imageMask = PDFCast<TPDFBoolean>(dict->GetValue("ImageMask"));
  params.imageMask = imageMask && imageMask->GetValue();
  params.colorSpace = Resolve(dict->GetValue("ColorSpace"));
  params.filter = dict->GetValue("Filter");
  params.decodeParms = dict->GetValue("DecodeParms");
  params.decode = Resolve(dict->GetValue("Decode"));
  // The size must be known before LoadMasks, which hands it to the mask's decoder for comparison.
  if (!ReadSize(w, h)) return;
  params.width = width_;
  params.height = height_;
  // Masks come before the samples because decoding depends on maskKind_. A mask's own decoder does
  // not look for further masks, so a mask that names itself as its mask cannot recurse.
  if (!IsMask && !params.imageMask) LoadMasks(dict);
  LoadFromParams(params, ImageStream->GetData());
}

void TPDFImageDecoder::LoadMasks(TPDFDictionary* dict) {
  auto decodeMask = [this](TPDFObject* entry, bool withEvents) -> bool {
    auto* stream = PDFCast<TPDFStream>(Resolve(entry));
    if (!stream) return false;
    const char* which = withEvents ? "soft mask" : "mask";
    TPDFImageDecoder maskDecoder;
    maskDecoder.IsMask = true;
    maskDecoder.DrawnSize = DrawnSize;
    maskDecoder.maskedWidth_ = width_;
    maskDecoder.maskedHeight_ = height_;
    maskDecoder.SetColorManager(manager_);
    maskDecoder.OnFindObject = OnFindObject;
    if (withEvents) {
      maskDecoder.OnDecrypt = OnDecrypt;
      maskDecoder.OnEncrypt = OnEncrypt;
    }
    {
      // The inner scope makes OnEncrypt run as soon as the mask has been loaded, before its result
      // is looked at. The entry is cast unresolved, so a mask held directly triggers no event.
      CryptPair crypt(withEvents ? OnDecrypt : TPDFStreamCryptEvent(), withEvents ? OnEncrypt : TPDFStreamCryptEvent(),
                      stream, PDFCast<TPDFIndRef>(entry));
      maskDecoder.LoadImageObject(stream);
    }
    if (maskDecoder.work_.Empty()) {
      // The picture is drawn unmasked; the page's note says what was left out.
      const std::string why = maskDecoder.ErrorText().empty() ? "it could not be decoded" : maskDecoder.ErrorText();
      // Only the first omission is kept, so a soft mask's failure stays reported even when the
      // Mask entry is tried afterwards.
      if (omission_.empty()) omission_ = std::string(which) + " (" + why + ")";
      return false;
    }
    maskSizeDiffers_ = maskDecoder.maskSizeDiffers_;
    if (maskDecoder.reduced_) reduced_ = true;
    mask_ = std::move(maskDecoder.work_);
    maskDecodeText_ = maskDecoder.decodeText_;
    // A soft mask's Matte: the picture's colours were blended with this colour by the mask beforehand.
    if (withEvents)
      if (auto* matte = PDFCast<TPDFArray>(Resolve(stream->GetDictionary()->GetValue("Matte"))))
        for (int32_t i = 0; i < matte->GetCount() && i < 32; ++i) {
          auto* n = PDFCast<TPDFNumeric>(Resolve(matte->GetItem(i)));
          matte_.push_back(n && std::isfinite(n->GetValue()) ? n->GetValue() : 0);
        }
    return true;
  };
  // A soft mask that decodes makes the Mask entry irrelevant. If there is none, or it fails, the
  // Mask entry is tried, first as a stream and then as an array of colour-key ranges.
  if (decodeMask(dict->GetValue("SMask"), true)) {
    maskKind_ = mkSoft;
    return;
  }
  TPDFObject* mask = dict->GetValue("Mask");
  if (decodeMask(mask, false)) {
    maskKind_ = mkExplicit;
    return;
  }
  if (auto* array = PDFCast<TPDFArray>(Resolve(mask))) {
    for (int32_t i = 0; i < array->GetCount() && i < 64; ++i) {
      auto* n = PDFCast<TPDFNumeric>(Resolve(array->GetItem(i)));
      colorKey_.push_back(n && std::isfinite(n->GetValue()) ? n->GetValue() : 0);
    }
    maskKind_ = mkColorKey;
  }
}

void TPDFImageDecoder::LoadFromParams(const TImageParams& params, std::string_view data) {
  // A width already set means that ReadSize has accepted the size, perhaps as oversized, and the
  // stricter check here must not refuse it again.
  if (width_ == 0) {
    // Sizes given directly (inline images) are checked as those of a dictionary.
    if (params.width <= 0 || params.height <= 0) {
      Fail("the image has no width or height");
      return;
    }
    try {
      platform::CheckImageSize(params.width, params.height, platform::PixelFormat::Bgr24);
    } catch (const std::exception& e) {
      Fail(e.what());
      return;
    }
    width_ = params.width;
    height_ = params.height;
  }
  bitsPerComponent_ = params.bitsPerComponent;
  ReadDecode(params.decode);
  colorSpace_ = params.colorSpace ? ReadColorSpace(params.colorSpace, 0) : params.colorSpaceName;
  imageMaskEntry_ = params.imageMask;
  if (params.imageMask) {
    // An image mask has one bit a sample, whether or not the dictionary says so.
    if (bitsPerComponent_ == 0) bitsPerComponent_ = 1;
    // With another depth given, such as 8, no stencil is set, and the colour space and Decode stay
    // as they were read.
    if (bitsPerComponent_ == 1) {
      if (IsMask) {
        // As the mask of another image its samples become grey, 0 (with the default Decode) showing it.
        colorSpace_ = "DeviceGray";
        // The sense is turned round: [0 1], or no Decode, becomes [1 0], so sample 0 turns into 1
        // and shows the picture. A given [1 0] becomes the default, so sample 0 stays 0 and hides
        // it.
        const bool flipped = decode_.size() >= 2 && decode_[0] > decode_[1];
        decode_ = flipped ? std::vector<double>{} : std::vector<double>{1, 0};
        decodeText_ = flipped ? "" : "[ 1 0 ]";
      } else {
        maskKind_ = mkStencil;
      }
    }
  }
  Decode(params.filter, params.decodeParms, data);
}

// False leaves the decoder's state untouched, so Decode can go on with the ordinary chain. True
// means the picture has been dealt with, even if converting its samples failed.
bool TPDFImageDecoder::InflateReduced(TPDFObject* filter, TPDFObject* decodeParms, std::string_view data) {
  // A lone FlateDecode without a predictor over 8-bit samples that are averaged for the drawn size.
  if (dataKind_ != 0 || bitsPerComponent_ != 8 || colorSpace_ == "Indexed" || maskKind_ == mkColorKey ||
      maskKind_ == mkStencil)
    return false;
  const int n = ComponentCount();
  int fx = DrawnFactorAcross(), fy = DrawnFactorDown();
  if (n <= 0 || (fx < 2 && fy < 2)) return false;
  // Samples beyond the bounds of a bitmap are reduced at least as far as they must be to fit.
  for (int factor = 1;; factor *= 2) {
    if (factor > kMaxReduction) return false;
    // Each side is divided by the larger of the two factors, rounding up. With a width of 1001 and
    // fx 3, factor 1 gives 334 and factor 4 gives 251. The factor doubles until the size is
    // accepted or passes kMaxReduction.
    const int w = (width_ + std::max(fx, factor) - 1) / std::max(fx, factor);
    const int h = (height_ + std::max(fy, factor) - 1) / std::max(fy, factor);
    try {
      platform::CheckImageSize(w, h, platform::PixelFormat::Bgr24);
      fx = std::max(fx, factor);
      fy = std::max(fy, factor);
      break;
    } catch (const std::exception&) {
    }
  }
  TPDFObject* f = Resolve(filter);
  // An array of one filter is the same as its name. A longer one gives null and is left to the
  // ordinary chain.
  if (auto* array = PDFCast<TPDFArray>(f)) f = array->GetCount() == 1 ? Resolve(array->GetItem(0)) : nullptr;
  auto* name = PDFCast<TPDFName>(f);
  if (!name || (name->GetValue() != "FlateDecode" && name->GetValue() != "Fl")) return false;
  if (TPDFObject* parms = Resolve(decodeParms); parms && !PDFCast<TPDFNull>(parms)) {
    auto* dictionary = PDFCast<TPDFDictionary>(parms);
    // A predictor above 1 stores rows as differences, which have to be undone before samples can
    // be averaged. Parameters given as an array are left to the ordinary chain too.
    if (!dictionary || ImageParmInt(dictionary, "Predictor", 1, [this](TPDFObject* o) { return Resolve(o); }) > 1)
      return false;
  }
  imagereduction::TByteRowReducer reducer(width_, height_, n, fx, fy);
  // On failure the rows already reduced are dropped with the reducer. The size has not been
  // changed yet, so the ordinary chain starts from the full picture.
  if (!FlateDecompressToSink(data, DataLimit(width_, height_, n),
                             [&reducer](const char* bytes, size_t length) { reducer.Add(bytes, length); }))
    return false;
  const std::string samples = reducer.Finish();
  // The samples now have the reducer's size, so width_ and height_ must follow before
  // ConvertSamples reads them.
  width_ = reducer.Width();
  height_ = reducer.Height();
  reduced_ = true;
  if (ConvertSamples(samples)) MakeDrawableForm();
  return true;
}

void TPDFImageDecoder::Decode(TPDFObject* filter, TPDFObject* decodeParms, std::string_view data) {
  try {
    // Large Flate-coded samples drawn small are reduced while they are inflated, never held whole.
    if (InflateReduced(filter, decodeParms, data)) return;
    auto resolve = [this](TPDFObject* o) { return Resolve(o); };
    TImageFilterResult chain = RunImageFilterChain(filter, decodeParms, std::string(data), resolve,
                                                   DataLimit(width_, height_, ComponentCount()));
    if (!chain.error.empty()) {
      Fail(chain.error);
      return;
    }
    // These two codecs have no way here to bring an oversized picture within a bitmap's bounds, so
    // it is refused before they run.
    if (oversized_ && (chain.finalStep == "JPXDecode" || chain.finalStep == "JBIG2Decode")) {
      Fail("Image size " + std::to_string(width_) + " x " + std::to_string(height_) +
           " is not supported for JPEG 2000 and JBIG2 pictures");
      return;
    }
    bool ok = false;
    if (chain.finalStep.empty())
      ok = true;
    else if (chain.finalStep == "DCTDecode")
      ok = DecodeJPEG(chain.data);
    else if (chain.finalStep == "JPXDecode")
      ok = DecodeJPX(chain.data);
    else if (chain.finalStep == "CCITTFaxDecode")
      ok = DecodeCCITT(chain.data, chain.finalParms);
    else if (chain.finalStep == "JBIG2Decode")
      ok = DecodeJBIG2(chain.data, chain.globals);
    // Each codec replaces chain.data with its samples, so from here on decoded and plain data take
    // the same path.
    if (!ok) return;
    if (dataKind_ == 1) return;  // image-list mode keeps the JPEG bytes
    // The samples must fit a bitmap before they are converted into one, so the order matters; a
    // false from either step ends the decoding.
    if (!FitSamplesToBitmap(chain.data) || !ConvertSamples(chain.data)) return;
    MakeDrawableForm();
  } catch (const std::exception& e) {
    // Exceptions from the filters, codecs and conversion end here, and Fail drops whatever had
    // been partly built.
    Fail(std::string("the image could not be decoded: ") + e.what());
  }
}
