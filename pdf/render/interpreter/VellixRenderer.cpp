#include "pdf/render/interpreter/VellixRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/device/TCollectorDevice.h"
#include "pdf/render/device/TEPSDevice.h"
#include "pdf/render/device/TRasterDevice.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/BlendModeUse.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/MetafileOutput.h"
#include "pdf/render/interpreter/PageGeometry.h"
#include "pdf/render/interpreter/TDocumentDrawCaches.h"
#include "pdf/render/interpreter/TIccColorSpace.h"
#include "pdf/render/interpreter/TIndexedColorSpace.h"
#include "pdf/render/text/VellixTextFunnel.h"

namespace {

// A hostile page box must not ask for a bitmap the machine cannot hold.
constexpr int64_t kMaxBitmapSide = 30000;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;
// A Contents array may name one large stream many times over.
constexpr size_t kMaxPageContentBytes = size_t(256) << 20;

TPDFDictionary* ResourcesOf(TPDFObject* target, TPDFDictionary* fallback, bool& isPage) {
  isPage = false;
  if (TPDFDictionary* page = PDFCast<TPDFDictionary>(target)) {
    isPage = true;
    return PDFCast<TPDFDictionary>(InheritedValue(page, "Resources"));
  }
  TPDFStream* stream = PDFCast<TPDFStream>(target);
  if (!stream || !stream->GetDictionary()) return nullptr;
  TPDFDictionary* dict = stream->GetDictionary();
  if (TPDFDictionary* own = PDFCast<TPDFDictionary>(InheritedValue(dict, "Resources"))) return own;
  TPDFName* type = PDFCast<TPDFName>(dict->GetValue("Type", true));
  return !type || type->GetValue() == "XObject" ? fallback : nullptr;
}

std::string PageContent(TPDFDictionary* page, bool& cut) {
  cut = false;
  TPDFObject* contents = page->GetValue("Contents", true);
  if (TPDFStream* stream = PDFCast<TPDFStream>(contents)) return stream->Decode();
  std::string text;
  if (TPDFArray* array = PDFCast<TPDFArray>(contents)) {
    // Streams are joined with white space so that a token cannot run on into the next stream.
    for (int32_t i = 0; i < array->GetCount(); ++i)
      if (TPDFStream* stream = PDFCast<TPDFStream>(array->GetItemResolved(i))) {
        const std::string part = stream->Decode();
        if (text.size() + part.size() > kMaxPageContentBytes) {
          cut = true;
          break;
        }
        text += part;
        text += '\n';
      }
  }
  return text;
}

// The page's own transparency group, begun when asked and ended once (also when the content fails).
class PageGroup {
 public:
  PageGroup(TPDFDevice& device, bool begin) : device_(device), open_(begin) {
    if (open_) device_.BeginGroup(TDeviceGroup{true, false, 1, TPDFBlendMode::Normal});
  }
  ~PageGroup() { End(); }
  PageGroup(const PageGroup&) = delete;
  PageGroup& operator=(const PageGroup&) = delete;
  void End() {
    if (open_) device_.EndGroup();
    open_ = false;
  }

 private:
  TPDFDevice& device_;
  bool open_;
};

}  // namespace

TVellixRenderer::TVellixRenderer(TPDFFontCollection& fonts)
    : fonts_(fonts), ownFunnel_(std::make_unique<TVellixTextFunnel>()), funnel_(ownFunnel_.get()) {
  settings.flags[0] = true;
}

TVellixRenderer::~TVellixRenderer() {
  // A page may fill the picture caches; the next page finds only as much as may stay between pages.
  if (caches_)
    caches_->drawnImages.KeepAtMost(TDocumentDrawCaches::PicturesKeptBetweenPages(outputWidth, outputHeight));
}

void TVellixRenderer::NoteError(const std::string& text) {
  if (errorText.empty()) errorText = text;
}

TVellixFontCollection* TVellixRenderer::Fonts() { return dynamic_cast<TVellixFontCollection*>(&fonts_); }

TDocumentDrawCaches& TVellixRenderer::DocumentCaches() {
  if (!caches_) {
    TVellixFontCollection* fonts = Fonts();
    if (fonts && !fonts->DrawCaches) fonts->DrawCaches = std::make_shared<TDocumentDrawCaches>();
    caches_ = fonts ? fonts->DrawCaches : std::make_shared<TDocumentDrawCaches>();
  }
  return *caches_;
}

bool TVellixRenderer::SaveEPSToStream(TVellixStream& stream) { return eps && eps->SaveToStream(stream); }

const TOptionalContent& TVellixRenderer::OptionalContent() {
  if (!optionalContent_) optionalContent_ = std::make_unique<TOptionalContent>(catalog, outputKind == rkPrinter);
  return *optionalContent_;
}

void TVellixRenderer::RenderPage() {
  errorText.clear();
  optionalContent_.reset();
  pendingClipRule = 0;
  UseSavedState = false;
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = 1;
  bitmap = platform::Bitmap();
  metafile.clear();
  // The collection may come from the pages drawn before: no font is selected until the content selects one.
  if (TVellixFontCollection* fonts = Fonts()) fonts->CurrentFont = nullptr;
  if (!page) {
    errorText = "no page to render";
    return;
  }
  eps.reset();
  placed.BeginPage();
  const TPageGeometry g = PageGeometryOf(page);
  pageRotation = g.rotation;
  if (outputKind == rkEPS || outputKind == rkText || outputKind == rkImageList) {
    pageRotation = 0;
    // EPS and text work in user space and keep the page unturned; nothing is drawn on the canvas.
    CTM = BaseCTM = kIdentityMatrix;
    outputWidth = static_cast<int32_t>(std::clamp(std::nearbyint(g.x2), -1e9, 1e9)) + 1;
    outputHeight = static_cast<int32_t>(std::clamp(std::nearbyint(g.y2), -1e9, 1e9)) + 1;
    if (outputKind == rkText) resolution = 72;
    if (outputKind == rkText) funnel_->Clear();
    if (outputKind == rkEPS) {
      eps = std::make_unique<TPDFEPSExport>();
      eps->Start(g.x1, g.y1, g.x2, g.y2);
    }
    TPDFPinxel unattached;
    RenderContent(*MakeDevice(unattached), page, false, {});
    if (eps) eps->Finish();
    return;
  }
  if (outputKind == rkPrinter) return RenderPrinterPage(*this, g);
  if (outputKind == rkWMF || outputKind == rkEMF) return RenderMetafilePage(*this, g);
  if (outputKind != rkBitmap) {
    outputWidth = outputHeight = 10;
    errorText = "this output kind is not available";
    return;
  }
  const int64_t width = PixelsFor(g.width, resolution), height = PixelsFor(g.height, resolution);
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      width * height > kMaxBitmapPixels) {
    errorText = "page too large to render at this resolution";
    return;
  }
  outputWidth = static_cast<int32_t>(width);
  outputHeight = static_cast<int32_t>(height);
  // 32 bits a pixel, Cairo's own layout: the canvas draws on this memory and the writers read it as it
  // stands, with no copy of the page in between.
  bitmap = platform::Bitmap(outputWidth, outputHeight, platform::PixelFormat::Argb32);
  bitmap.Fill(0xFFFFFFFFu);

  CTM = kIdentityMatrix;
  const double s = resolution / 72;
  // The page's top edge sits on the bitmap's top edge; the part pixel that rounding up adds is at the
  // bottom, as other PDF tools place it.
  MatrixMultiply(CTM, TPDFMatrix{s, 0, 0, -s, 0, g.height * s}, CTM);
  // Width and height here are the turned ones: the page's own height is the turned width.
  const double W = g.width, H = g.height;
  TPDFMatrix turn;
  if (g.rotation == 90) turn = {0, -1, 1, 0, 0, H};
  if (g.rotation == 180) turn = {-1, 0, 0, -1, W, H};
  if (g.rotation == 270) turn = {0, 1, -1, 0, W, 0};
  MatrixMultiply(CTM, turn, CTM);
  MatrixMultiply(CTM, TranslationMatrix(-g.x1, -g.y1), CTM);

  TPDFPinxel canvas;
  if (settings.GDIPlusPageOutput())
    canvas.AttachCanvas(bitmap, settings);
  else
    canvas.SetCanvas(bitmap);
  BaseCTM = CTM;
  RenderContent(*MakeDevice(canvas), page, false, {});
  canvas.Flush();
}

std::unique_ptr<TPDFDevice> TVellixRenderer::MakeDevice(TPDFPinxel& canvas) {
  if (outputKind == rkEPS && eps) return std::make_unique<TEPSDevice>(*eps);
  if (outputKind == rkText) return std::make_unique<TCollectorDevice>(funnel_, nullptr);
  if (outputKind == rkImageList) return std::make_unique<TCollectorDevice>(nullptr, placed.imageList);
  TVellixFontCollection* fonts = Fonts();
  return std::make_unique<TRasterDevice>(canvas, fonts ? &fonts->GlyphMasks : nullptr);
}

void TVellixRenderer::RenderContent(TPDFDevice& device, TPDFObject* target, bool hasReference,
                                    std::string_view contentText) {
  if (contentNesting >= kMaxContentNesting) {
    NoteError("Rendering exception: content nested too deeply: what lies more than " +
              std::to_string(kMaxContentNesting - 1) +
              " forms, soft masks, patterns or glyphs below the page was left out");
    return;
  }
  ++contentNesting;
  bool isPage = false;
  TPDFDictionary* resources = ResourcesOf(target, defaultResources, isPage);
  // A Type 3 glyph procedure without resources of its font uses those of the text that shows it.
  if (isPage && !contentText.empty() && !resources) resources = defaultResources;
  std::string content;
  // A form is drawn on many pages of some books: its decoded content is kept for the document.
  std::shared_ptr<const std::string> formContent;
  if (!contentText.empty())
    content = std::string(contentText);
  else if (isPage) {
    bool cut = false;
    content = PageContent(static_cast<TPDFDictionary*>(target), cut);
    if (cut) NoteError("Rendering exception: page content too large");
  } else if (TPDFStream* stream = PDFCast<TPDFStream>(target); stream && hasReference) {
    formContent = DocumentCaches().Decoded(*stream);
  }
  size_t position = 1;
  const bool pageContent = isPage && contentText.empty();
  // A page that blends is drawn as an isolated group over the paper; its annotations come after it.
  PageGroup group(device, pageContent && device.Draws() && ResourcesUseBlendModes(resources));
  try {
    {
      TContentRun run(*this, device, resources);
      run.Run(formContent ? std::string_view(*formContent) : std::string_view(content), position);
    }
    group.End();
    if (pageContent) {
      CTM = BaseCTM;
      TContentRun(*this, device, resources).DrawAnnotations(static_cast<TPDFDictionary*>(target));
    }
  } catch (const std::exception& e) {
    NoteError(std::string("Rendering exception: ") + e.what() + "\r\nToken position " + std::to_string(position));
  }
  --contentNesting;
}
