#pragma once
// What page output needs from the page renderer, the font cache and the text extraction. The classes
// here are the seams: the rendering library derives its renderer, font collection, text funnel and
// extractor from them and registers one TPDFRenderServices object at program start
// (RegisterPDFRenderServices). Until one is registered, page rendering and text extraction report that
// no renderer is available instead of producing anything.
//
// The GIF writer with its colour quantizer belongs to the rendering library too and is reached through
// the services; the TIFF writer, which only hands the bitmap to the platform codec, is here.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/facade/TGDIPlusSettings.h"
#include "platform/graphics/bitmap.h"

class TPDFDictionary;
class TPDFStructure;
class TVellixStream;

// Output kinds of the renderer.
enum TPDFRenderKind : uint8_t {
  rkBitmap = 0,
  rkWMF = 1,
  rkEMF = 2,
  rkEPS = 3,
  rkPrinter = 4,
  rkText = 5,
  rkImageList = 6,
  rkStream = 7,
};

// A font cache shared by the renderers and extractors of one call.
class TPDFFontCollection {
 public:
  virtual ~TPDFFontCollection() = default;
  // Build glyph rasterizers for the fonts loaded (else fonts are read for metrics and encodings only).
  bool buildRasterizers = false;
  // Whether the collection holds more than a document's renderings should keep (it is then made anew).
  virtual bool Outgrown() const { return false; }
};

// A point of the page in points (used by the text funnel's records).
struct TPDFFunnelPoint {
  double x = 0;
  double y = 0;
};

// Where the renderer's text output saw an image drawn: its name operand, its reference text ("12.0.R")
// and its corners on the page (upper-left, upper-right, lower-right, lower-left of the unit square).
struct TPDFTextFunnelImage {
  std::string name;
  std::string reference;
  TPDFFunnelPoint corners[4];
};

// Collector of positioned text blocks (renderer kind rkText).
class TPDFTextFunnel {
 public:
  virtual ~TPDFTextFunnel() = default;
  // One run of shown text. matrix = a b c d e f maps the run's box (x, y)..(x + width, y + height) to
  // the page; size is the font size on the page; values holds each character's advance before the
  // matrix, one per character of text. Consecutive runs of one line join into one block.
  virtual void AddRun(const std::array<double, 6>& matrix, const std::u16string& text, const std::string& colour,
                      const std::string& fontName, double size, double x, double y, double width, double height,
                      const std::vector<double>& values) = 0;
  virtual void AddImage(const TPDFTextFunnelImage& image) = 0;
  // Empties blocks and images (the renderer calls it at the start of every page).
  virtual void Clear() = 0;
  // false: the next run starts a new block; every run sets it back to true.
  virtual void SetJoinNext(bool value) = 0;
  virtual bool JoinNext() const = 0;
  // One line per block: quoted font name, a second value, size, four corner points in the funnel's
  // units and origin, quoted text; character positions when charDetails is on.
  virtual void GetText(std::u16string& text) = 0;

  int32_t originCorner = 0;  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
  double unitsFactor = 1.0;  // units per point
  double pageWidth = 0;      // in those units
  double pageHeight = 0;
  double threshold = 0.7;
  bool blockDetails = false;  // text options 4 and 6
  bool charDetails = false;   // text options 5 and 6
};

class TPDFRenderer {
 public:
  virtual ~TPDFRenderer() = default;
  // Renders `page` into the output kind. The page area is the inherited CropBox, else the inherited
  // MediaBox (612 x 792 points without a usable one), turned by /Rotate; for rkBitmap the bitmap is
  // that area in points times resolution / 72, rounded up. An error while the content is interpreted
  // leaves errorText "Rendering exception: <message>\r\nToken position <n>"; a clean run leaves it empty.
  virtual void RenderPage() = 0;
  // The stream that rkStream output goes to (not owned).
  virtual void SetOutputStream(TVellixStream* stream) = 0;
  // rkText collects into this funnel (not owned) instead of the renderer's own.
  virtual void SetTextFunnel(TPDFTextFunnel* funnel) = 0;
  virtual TPDFTextFunnel* TextFunnel() = 0;
  // Writes the EPS text collected for rkEPS; false when there is none.
  virtual bool SaveEPSToStream(TVellixStream& stream) = 0;

  uint8_t outputKind = rkBitmap;
  double resolution = 72;
  TPDFDictionary* page = nullptr;
  // The document catalog, for the settings of optional content; nullptr shows all of it.
  TPDFDictionary* catalog = nullptr;
  TGDIPlusSettings settings;
  // rkBitmap output: an opaque Argb32 picture of the page (the memory it was drawn in), which the
  // caller may take over.
  platform::Bitmap bitmap;
  // rkWMF and rkEMF output: the metafile's bytes (a placeable WMF, or an EMF).
  std::string metafile;
  std::string errorText;
};

// One character of a page's plain text with its place on the page (default user space, points): the
// start and end of its base line and the vector from the base line up to the top of the font size.
struct TPDFTextGlyph {
  std::u16string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double upX = 0, upY = 0;
};

// Text of a content stream through the fonts of a page's resources.
class TPDFExtractor {
 public:
  virtual ~TPDFExtractor() = default;
  // Option 0: plain text, lines separated by "\r\n"; option 2: one line per shown text piece with its
  // position, colour, size, font name and text (the last two in double quotes), comma-separated.
  virtual void ExtractText(std::string_view content, int32_t option, std::u16string& text) = 0;
  // The page's visible area (its crop box in default user space): a glyph whose centre lies outside
  // it is left out. Without a call, all text is kept.
  virtual void SetPageArea(double left, double bottom, double right, double top) {
    (void)left, (void)bottom, (void)right, (void)top;
  }
  // Plain-text extraction (option 0) also appends each shown character it keeps, with its place, to
  // the list (not owned; nullptr stops it).
  virtual void SetGlyphSink(std::vector<TPDFTextGlyph>* glyphs) { (void)glyphs; }
  // Plain text of what an annotation that brings no appearance of its own shows (a text field's
  // value, a free-text note), drawn from its entries as the renderer draws it; acroForm is the
  // document's /AcroForm (may be nullptr). Empty when it shows no text.
  virtual std::u16string GeneratedAppearanceText(TPDFDictionary* annotation, TPDFDictionary* acroForm) {
    (void)annotation, (void)acroForm;
    return {};
  }
};

// The factory the rendering library registers.
class TPDFRenderServices {
 public:
  virtual ~TPDFRenderServices() = default;
  virtual std::unique_ptr<TPDFFontCollection> NewFontCollection() = 0;
  // A renderer on a shared collection (not owned).
  virtual std::unique_ptr<TPDFRenderer> NewRenderer(TPDFFontCollection& fonts) = 0;
  // An extractor for one page: its Resources dictionary (may be nullptr), its store, the collection.
  virtual std::unique_ptr<TPDFExtractor> NewExtractor(TPDFDictionary* resources, TPDFStructure& store,
                                                      TPDFFontCollection& fonts) = 0;
  virtual std::unique_ptr<TPDFTextFunnel> NewTextFunnel() = 0;
  // Writes a rendered page (any bitmap format) as a GIF file into the stream; false when nothing was
  // written.
  virtual bool SaveGIFToStream(const platform::Bitmap& page, TVellixStream& stream) = 0;
};

// Registers the services (nullptr removes them). Register before any PDF work starts; the services
// are shared, so a call in progress keeps the ones it started with.
void RegisterPDFRenderServices(std::shared_ptr<TPDFRenderServices> services);
std::shared_ptr<TPDFRenderServices> PDFRenderServices();

// The error text of page output when no rendering library is registered.
inline constexpr std::string_view kRendererNotAvailable = "renderer not available";

// Writes the bitmap as TIFF into the stream; false (nothing written) when it cannot be encoded.
bool SaveBitmapAsTiff(const platform::Bitmap& bitmap, TVellixStream& stream, const TGDIPlusSettings& settings);
