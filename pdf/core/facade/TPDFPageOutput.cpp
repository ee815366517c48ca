// Page output of the page tree: the text of a page and a rendered page written as an image. The work
// is done by the rendering library's renderer, font collection and extractor (TPDFRenderServices.h);
// this file decides what they are given and writes what they produce.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TPNGWriter.h"
#include "pdf/core/facade/VellixJPEG.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFAnnots.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "platform/graphics/bmp_codec.h"

namespace {

uint8_t RenderKindOf(int32_t format) {
  switch (format) {
    case 2:
      return rkWMF;
    case 3:
      return rkEMF;
    case 4:
      return rkEPS;
    case 8:
      return rkStream;
    default:
      return rkBitmap;
  }
}

void SetError(std::string* error, std::string_view text) {
  if (error) *error = std::string(text);
}

// Annotation flags (PDF numbers them from 1) and bounds on what one page's annotations may cost.
constexpr int32_t kAnnotationHidden = 2;
constexpr int32_t kAnnotationNoView = 32;
constexpr int32_t kMaxTextAnnotations = 2000;
constexpr size_t kMaxAnnotationContentBytes = 16u << 20;

// The normal appearance an annotation shows (the state /AS names when there are several), or null.
TPDFStream* ShownAppearance(TPDFDictionary* annotation) {
  auto* ap = PDFCast<TPDFDictionary>(annotation->GetValue("AP", true));
  if (!ap) return nullptr;
  if (auto* states = PDFCast<TPDFDictionary>(ap->GetValue("N", true))) {
    auto* as = PDFCast<TPDFName>(annotation->GetValue("AS", true));
    return as ? PDFCast<TPDFStream>(states->GetValue(as->GetValue(), true)) : nullptr;
  }
  return PDFCast<TPDFStream>(ap->GetValue("N", true));
}

// What the page's annotations show as text (a form field's value, a free-text note, a stamp's words),
// read from their appearance streams like the page's content, each with its own resources, one line
// each after the page's own text. Annotations hidden on screen or lying wholly outside `area` are left
// out; so are links and pop-ups, which show no words of the page.
void AppendAnnotationTexts(TPDFDictionary* page, TPDFDictionary* pageResources, TPDFDictionary* catalog,
                           TPDFStructure& store, TPDFRenderServices& services, TPDFFontCollection& fonts,
                           const std::array<double, 4>& area, std::u16string& text) {
  auto* annots = PDFCast<TPDFArray>(page->GetValue("Annots", true));
  if (!annots) return;
  size_t budget = kMaxAnnotationContentBytes;
  const int32_t count = std::min(annots->GetCount(), kMaxTextAnnotations);
  for (int32_t i = 0; i < count; ++i) {
    auto* annotation = PDFCast<TPDFDictionary>(annots->GetItemResolved(i));
    if (!annotation) continue;
    auto* subtype = PDFCast<TPDFName>(annotation->GetValue("Subtype", true));
    if (subtype && (subtype->GetValue() == "Link" || subtype->GetValue() == "Popup")) continue;
    auto* f = PDFCast<TPDFNumeric>(annotation->GetValue("F", true));
    const double fv = f && std::isfinite(f->GetValue()) ? f->GetValue() : 0;
    const auto flags = static_cast<int32_t>(std::clamp(fv, 0.0, 2147483647.0));
    if (flags & (kAnnotationHidden | kAnnotationNoView)) continue;
    double r[4];
    auto* rect = PDFCast<TPDFArray>(annotation->GetValue("Rect", true));
    if (!rect || !rect->GetFiniteNumbers(4, r)) continue;
    if (area[2] > area[0] && (std::max(r[0], r[2]) < area[0] || std::min(r[0], r[2]) > area[2] ||
                              std::max(r[1], r[3]) < area[1] || std::min(r[1], r[3]) > area[3]))
      continue;
    const auto append = [&text](const std::u16string& shown) {
      const bool blank = std::all_of(shown.begin(), shown.end(), [](char16_t c) { return c <= u' '; });
      if (blank) return;
      if (!text.empty() && text.back() != u'\n') text += u"\r\n";
      text += shown;
    };
    if (!HasNormalAppearance(annotation)) {
      // A field or note without an appearance is drawn from its own entries (its value, its contents).
      std::unique_ptr<TPDFExtractor> extractor = services.NewExtractor(pageResources, store, fonts);
      if (!extractor) return;
      auto* acroForm = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("AcroForm", true)) : nullptr;
      append(extractor->GeneratedAppearanceText(annotation, acroForm));
      continue;
    }
    TPDFStream* appearance = ShownAppearance(annotation);
    if (!appearance || !appearance->GetDictionary()) continue;
    const std::string content = appearance->Decode();
    if (content.empty() || content.size() > budget) continue;
    budget -= content.size();
    auto* resources = PDFCast<TPDFDictionary>(appearance->GetDictionary()->GetValue("Resources", true));
    std::unique_ptr<TPDFExtractor> extractor =
        services.NewExtractor(resources ? resources : pageResources, store, fonts);
    if (!extractor) return;
    std::u16string shown;
    extractor->ExtractText(content, 0, shown);
    append(shown);
  }
}

}  // namespace

std::shared_ptr<TPDFFontCollection> TPDFPageTree::DocumentFonts(const std::shared_ptr<TPDFRenderServices>& services) {
  const uint64_t changes = store_ ? store_->Changes() : 0;
  if (!services) {
    renderFonts_.reset();
  } else if (!renderFonts_ || renderFontsServices_.lock() != services || renderFontsChanges_ != changes ||
             renderFonts_->Outgrown()) {
    renderFonts_ = services->NewFontCollection();
    renderFontsServices_ = services;
    renderFontsChanges_ = changes;
  }
  if (renderFonts_) renderFonts_->buildRasterizers = true;
  return renderFonts_;
}

bool TPDFPageTree::GetPageGlyphs(std::vector<TPDFTextGlyph>& glyphs, std::string* error) {
  glyphs.clear();
  std::u16string text;
  glyphSink_ = &glyphs;
  const bool done = GetPageText(0, nullptr, text, error);
  glyphSink_ = nullptr;
  return done;
}

bool TPDFPageTree::GetPageText(int32_t option, TPDFTextFunnel* funnel, std::u16string& text, std::string* error) {
  text.clear();
  if (option < 0 || option > 6) {
    SetError(error, "text option out of range");
    return false;
  }
  std::shared_ptr<TPDFRenderServices> services = PDFRenderServices();
  if (!services) {
    SetError(error, kRendererNotAvailable);
    return false;
  }
  if (!currentPageDict_) {
    SetError(error, "no page");
    return false;
  }
  // Held here too: a font may not go while the page's text is read.
  const std::shared_ptr<TPDFFontCollection> fonts = DocumentFonts(services);
  if (!fonts) {
    SetError(error, kRendererNotAvailable);
    return false;
  }
  // What reading the text freed (its own passing objects) does not touch the fonts it kept.
  struct KeepChanges {
    TPDFPageTree& tree;
    ~KeepChanges() {
      if (tree.store_) tree.renderFontsChanges_ = tree.store_->Changes();
    }
  } keepChanges{*this};
  std::string content;
  if (option <= 2) {
    for (size_t i = 0; i < contentStreams_.size(); ++i) {
      currentStream_ = static_cast<int32_t>(i) + 1;
      content += ' ';
      content += contentStreams_[i]->Decode();
    }
    if (option == 1) option = 0;
  }
  if (option >= 3) {
    std::unique_ptr<TPDFRenderer> renderer = services->NewRenderer(*fonts);
    if (!renderer) {
      SetError(error, kRendererNotAvailable);
      return false;
    }
    renderer->outputKind = rkText;
    renderer->page = currentPageDict_;
    renderer->catalog = catalog;
    if (funnel) renderer->SetTextFunnel(funnel);
    renderer->RenderPage();
    if (TPDFTextFunnel* used = renderer->TextFunnel()) used->GetText(text);
    SetError(error, renderer->errorText);
    return true;
  }
  std::unique_ptr<TPDFExtractor> extractor = services->NewExtractor(GetResources(), *store_, *fonts);
  if (!extractor) {
    SetError(error, kRendererNotAvailable);
    return false;
  }
  // Text outside the crop box is not on the page: documents that cut one large sheet into pages
  // show the whole sheet's content on each.
  // A crop box that lies outside the media box is a broken one; the media box stands then.
  const auto box = [&](std::string_view name) {
    const double l = GetPageBox(name, 0), r = GetPageBox(name, 4), t = GetPageBox(name, 1), b = GetPageBox(name, 5);
    return std::array<double, 4>{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  };
  const std::array<double, 4> media = box("MediaBox"), crop = box("CropBox");
  std::array<double, 4> area = {std::max(media[0], crop[0]), std::max(media[1], crop[1]), std::min(media[2], crop[2]),
                                std::min(media[3], crop[3])};
  if (!(area[2] > area[0] && area[3] > area[1])) area = media;
  if (area[2] > area[0] && area[3] > area[1]) extractor->SetPageArea(area[0], area[1], area[2], area[3]);
  extractor->SetGlyphSink(glyphSink_);
  extractor->ExtractText(content, option, text);
  // The search's word boxes come from the page's own content only: an appearance's words are placed
  // in the appearance's own space.
  if (option == 0 && !glyphSink_)
    AppendAnnotationTexts(currentPageDict_, GetResources(), catalog, *store_, *services, *fonts, area, text);
  SetError(error, "");
  return true;
}

bool TPDFPageTree::RenderPageToStream(int32_t pageNumber, int32_t format, double dpi, uint8_t quality,
                                      const TGDIPlusSettings& settings, TVellixStream& stream, std::string& error) {
  error.clear();
  std::shared_ptr<TPDFRenderServices> services = PDFRenderServices();
  // Held here too: a renderer's font may not go while the page is drawn.
  const std::shared_ptr<TPDFFontCollection> fonts = DocumentFonts(services);
  std::unique_ptr<TPDFRenderer> renderer = fonts ? services->NewRenderer(*fonts) : nullptr;
  if (!renderer) {
    error = kRendererNotAvailable;
    return false;
  }
  renderer->settings = settings;
  renderer->resolution = dpi;
  renderer->outputKind = RenderKindOf(format);
  renderer->page = GetPageDictionary(pageNumber);
  renderer->catalog = catalog;
  if (!renderer->page) {
    error = "page " + std::to_string(pageNumber) + " not found";
    return false;
  }
  if (format == 8) renderer->SetOutputStream(&stream);
  const int64_t streamStart = stream.GetPosition();
  renderer->RenderPage();
  // What the drawing itself freed (its own passing objects) does not touch the fonts it kept.
  if (store_) renderFontsChanges_ = store_->Changes();
  // The renderer's complaint (an operator it does not draw, content it could not read) is a note about
  // the picture, not a failure: the picture it left is the page as far as it could be drawn. Only no
  // picture, or one that could not be written, fails.
  error = renderer->errorText;

  // The writers take the renderer's picture over: the page is not copied again on its way out.
  platform::Bitmap& bitmap = renderer->bitmap;
  const bool needsBitmap = format == 0 || format == 1 || format == 5 || format == 6 || format == 7;
  if (needsBitmap && bitmap.Empty()) {
    if (error.empty()) error = "the renderer made no picture";
    return false;
  }
  bool written = false;
  switch (format) {
    case 0:
      written = stream.WriteBytes(platform::EncodeBmp(bitmap.ConvertTo(platform::PixelFormat::Bgr24)));
      break;
    case 1: {
      TPDFJPEGEncoder jpeg;
      jpeg.Assign(std::move(bitmap));
      jpeg.CompressionQuality = quality;
      const int64_t before = stream.GetPosition();
      jpeg.SaveToStream(stream);
      written = stream.GetPosition() > before;
      break;
    }
    case 2:
    case 3:
      written = !renderer->metafile.empty() && stream.WriteBytes(renderer->metafile);
      break;
    case 4:
      written = renderer->SaveEPSToStream(stream);
      break;
    case 5: {
      TPNGWriter png(std::move(bitmap));
      png.SetDPI(static_cast<int32_t>(std::nearbyint(dpi)));
      written = png.SaveToStream(stream);
      break;
    }
    case 6:
      written = services->SaveGIFToStream(bitmap, stream);
      break;
    case 7:
      written = SaveBitmapAsTiff(bitmap, stream, settings);
      break;
    case 8:
      written = stream.GetPosition() > streamStart;
      break;
    default:
      error = "output format " + std::to_string(format) + " is not known";
      break;
  }
  if (!written && error == renderer->errorText) {
    // Nothing said why the output is missing; a note the renderer left follows the reason.
    error = error.empty() ? "the output could not be written" : "the output could not be written (" + error + ")";
  }
  return written;
}
