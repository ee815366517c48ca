#pragma once
// The page renderer: sets up the output for a page (size, rotation, crop box) and runs the page's
// content through the interpreter onto the raster canvas.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/interpreter/OptionalContent.h"
#include "pdf/render/interpreter/PrinterOutput.h"
#include "pdf/render/interpreter/TPDFGraphicsState.h"
#include "pdf/render/interpreter/TPlacedObjects.h"
#include "pdf/render/interpreter/TilingPatternCell.h"
#include "pdf/render/output/VellixEPS.h"

class TPDFObject;
class TPDFDictionary;
struct TIccColorSpace;
struct TIndexedColorSpace;
class TVellixFontCollection;
struct TDocumentDrawCaches;

class TVellixRenderer : public TPDFRenderer {
 public:
  explicit TVellixRenderer(TPDFFontCollection& fonts);
  ~TVellixRenderer() override;

  void RenderPage() override;
  void SetOutputStream(TVellixStream* stream) override { outputStream_ = stream; }
  void SetTextFunnel(TPDFTextFunnel* funnel) override { funnel_ = funnel ? funnel : ownFunnel_.get(); }
  TPDFTextFunnel* TextFunnel() override { return funnel_; }
  // The font collection the text operators select from; nullptr when it is not ours.
  TVellixFontCollection* Fonts();
  // What is kept for the document beside its fonts (this renderer's own when the collection is not ours).
  TDocumentDrawCaches& DocumentCaches();
  bool SaveEPSToStream(TVellixStream& stream) override;
  // What optional content shows on this output (read from the catalog on first use in a page).
  const TOptionalContent& OptionalContent();

  // Runs one content stream: a page (target a page dictionary) or a form or appearance stream. When
  // contentText is not empty it is run instead of the target's own content. Failures are recorded in
  // errorText; the first failure of a page is kept.
  void RenderContent(TPDFDevice& device, TPDFObject* target, bool hasReference, std::string_view contentText);
  // The device of the output kind: EPS onto `eps`, text into the funnel, images into the image list,
  // every other kind onto the canvas.
  std::unique_ptr<TPDFDevice> MakeDevice(TPDFPinxel& canvas);

  // Records a failure unless an earlier one is already recorded.
  void NoteError(const std::string& text);

  TPDFMatrix CTM;
  TPDFMatrix BaseCTM;
  // The page's quarter turns as this output draws them (0 where it keeps the page unturned).
  int32_t pageRotation = 0;
  int32_t outputWidth = 0, outputHeight = 0;
  TPDFDictionary* defaultResources = nullptr;
  // EPS output (kind rkEPS): the writer the content runs write to; empty before such a render.
  std::unique_ptr<TPDFEPSExport> eps;
  TPDFSimpleColorManager colorManager;
  std::vector<std::unique_ptr<TPDFSeparationColorSpace>> separationSpaces;
  std::vector<std::unique_ptr<TPDFDeviceNColorSpace>> deviceNSpaces;
  std::vector<std::unique_ptr<TPDFLabColorSpace>> labSpaces;
  std::vector<std::unique_ptr<TIndexedColorSpace>> indexedSpaces;
  // One a profile stream, kept for the page; past kMaxIccSpaces profiles the alternates stand in.
  static constexpr size_t kMaxIccSpaces = 64;
  std::vector<std::unique_ptr<TIccColorSpace>> iccSpaces;
  // The space each resource object (under the name the content used) resolved to on this page.
  std::map<std::pair<const TPDFObject*, std::string>, std::string> resolvedSpaces;
  // Content runs (the page, forms, soft-mask groups, patterns, appearances, glyph procedures) inside one
  // another, at most. Loops are stopped by what is being drawn (a form inside itself); this only bounds
  // the stack. Real pages reach a dozen levels and more; other readers draw 80 levels of forms.
  static constexpr int kMaxContentNesting = 64;
  int contentNesting = 0;
  // W (1) or W* (2) waiting for the next path to end. It outlives the run that set it, so a form that
  // ends on W clips with the next path its caller paints, as other readers do.
  int pendingClipRule = 0;
  // A form or glyph procedure starts from the caller's state: set SavedState and UseSavedState before
  // RenderContent; the next run takes it and clears the flag.
  TPDFGraphicsState SavedState;
  bool UseSavedState = false;
  // Image cache, image-list target and the forms being drawn.
  TPlacedObjects placed;
  // The printer output's target and placement.
  TPrinterOutput printer;
  TTilingPatternWork tilingPatterns;
  // Holders of the standard fonts that generated annotation appearances show text in, by base font.
  std::map<std::string, TPDFDictionary*> generatedFonts;

 private:
  TPDFFontCollection& fonts_;
  TVellixStream* outputStream_ = nullptr;
  std::unique_ptr<TPDFTextFunnel> ownFunnel_;
  std::unique_ptr<TOptionalContent> optionalContent_;
  std::shared_ptr<TDocumentDrawCaches> caches_;
  TPDFTextFunnel* funnel_ = nullptr;
};
