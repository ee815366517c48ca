#include "pdf/render/VellixRenderServices.h"

#include <memory>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf/render/output/VellixGIF.h"
#include "pdf/render/text/VellixExtractor.h"
#include "pdf/render/text/VellixTextFunnel.h"

namespace {

class TVellixRenderServices : public TPDFRenderServices {
 public:
  std::unique_ptr<TPDFFontCollection> NewFontCollection() override { return std::make_unique<TVellixFontCollection>(); }
  std::unique_ptr<TPDFRenderer> NewRenderer(TPDFFontCollection& fonts) override {
    return std::make_unique<TVellixRenderer>(fonts);
  }
  std::unique_ptr<TPDFExtractor> NewExtractor(TPDFDictionary* resources, TPDFStructure& store,
                                              TPDFFontCollection& fonts) override {
    auto* collection = dynamic_cast<TVellixFontCollection*>(&fonts);
    if (!collection) return nullptr;
    // The collection may come from pages read or drawn before: no font is selected until the content
    // selects one.
    collection->CurrentFont = nullptr;
    return std::make_unique<TVellixExtractor>(resources, store, *collection);
  }
  std::unique_ptr<TPDFTextFunnel> NewTextFunnel() override { return std::make_unique<TVellixTextFunnel>(); }
  bool SaveGIFToStream(const platform::Bitmap& page, TVellixStream& stream) override {
    if (page.Empty()) return false;
    TPDFGIFWriter writer;
    writer.SetBitmap(page);
    return writer.SaveToStream(stream);
  }
};

}  // namespace

void InstallVellixRenderServices() { RegisterPDFRenderServices(std::make_shared<TVellixRenderServices>()); }
