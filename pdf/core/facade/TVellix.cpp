// The facade: documents, pages, geometry, content, text and rendering. Outline, annotations, the
// information peek and drawing are in TVellixQueries.cpp.
#include "pdf/core/facade/TVellix.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/core/objects/TVellixWideFileStream.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

// Open for reading, others may read but not write.
constexpr uint16_t kReadShareDenyWrite = 0x20;

constexpr std::string_view kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// A text or path handed in (UTF-8, or FE FF + UTF-16BE) as UTF-8.
std::string FacadeText(std::string_view text) { return WideToUTF8(UTF8OrUTF16BEToWide(text)); }

}  // namespace

TVellix::TVellix() {
  loadPassword_ = std::string(TPDFDocument::kNoLoadPassword);
  NewDocument();
}

TVellix::~TVellix() {
  handles_.clear();
  documents_.clear();
  peekLists_.clear();
}

void TVellix::SetError(int32_t code, std::string text) {
  lastError_ = code;
  lastErrorText_ = std::move(text);
}

bool TVellix::IsListed(const TPDFDocument* document) const {
  return document &&
         std::any_of(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
}

void TVellix::Append(std::unique_ptr<TPDFDocument> document) {
  TPDFDocument* raw = document.get();
  documents_.push_back(std::move(document));
  MakeCurrent(raw);
}

void TVellix::MakeCurrent(TPDFDocument* document) {
  current_ = document;
  currentFont_ = document && document->FontCount() > 0 ? document->FontByIndex(0) : nullptr;
}

double TVellix::Factor() const { return current_ ? current_->unitFactor : 1.0; }
int32_t TVellix::Corner() const { return current_ ? current_->originCorner : 0; }

double TVellix::PageWidthPoints() {
  TPDFPageTree* tree = current_ ? current_->PageTree() : nullptr;
  return tree ? tree->GetPageWidth() : 0;
}

double TVellix::PageHeightPoints() {
  TPDFPageTree* tree = current_ ? current_->PageTree() : nullptr;
  return tree ? tree->GetPageHeight() : 0;
}

// ---- life and documents ----

TPDFDocument* TVellix::NewDocument() {
  SetError(0, {});
  return Guarded<TPDFDocument*>("NewDocument", nullptr, [&]() -> TPDFDocument* {
    auto document = std::make_unique<TPDFDocument>();
    if (!document->NewDocument()) return nullptr;
    const std::u16string producer = UTF8ToWide(kProducer);
    document->SetInfoText("Producer", producer);
    document->SetInfoText("Creator", producer);
    const std::string now = PDFDateNow();
    document->SetInfoValue("CreationDate", now);
    document->SetInfoValue("ModDate", now);
    TPDFDocument* raw = document.get();
    Append(std::move(document));
    return raw;
  });
}

int32_t TVellix::LoadFromStream(TVellixStream& stream) {
  SetError(0, {});
  loadWarning_.clear();
  return Guarded<int32_t>("LoadFromStream", 0, [&] {
    auto document = std::make_unique<TPDFDocument>();
    document->SetLoadPassword(loadPassword_);
    if (!document->LoadFromStream(stream)) return LoadFailed(*document);
    return LoadSucceeded(std::move(document));
  });
}

int32_t TVellix::LoadSucceeded(std::unique_ptr<TPDFDocument> document) {
  if (document->Repaired()) loadWarning_ = "repaired: " + document->RepairNote();
  Append(std::move(document));
  return 1;
}

int32_t TVellix::LoadFailed(const TPDFDocument& document) {
  const std::string& why = document.ErrorText();
  switch (document.LoadError()) {
    case TPDFLoadError::PasswordRefused:
      SetError(kVellixErrorPassword, why);
      return 2;
    case TPDFLoadError::NoHeader:
    case TPDFLoadError::NoXRef:
      SetError(kVellixErrorStructure, why);
      break;
    case TPDFLoadError::NoPageTree:
    case TPDFLoadError::PageUnreadable:
      SetError(kVellixErrorDamaged, why);
      break;
    case TPDFLoadError::Unreadable:
    case TPDFLoadError::None:
      SetError(kVellixErrorFileRead, why.empty() ? "the file cannot be read" : why);
      break;
  }
  return 0;
}

int32_t TVellix::LoadFromString(std::string bytes) {
  SetError(0, {});
  loadWarning_.clear();
  return Guarded<int32_t>("LoadFromString", 0, [&] {
    auto document = std::make_unique<TPDFDocument>();
    document->SetLoadPassword(loadPassword_);
    if (!document->LoadFromString(std::move(bytes))) return LoadFailed(*document);
    return LoadSucceeded(std::move(document));
  });
}

int32_t TVellix::OpenDocumentFile(std::string_view path) {
  SetError(0, {});
  loadWarning_.clear();
  return Guarded<int32_t>("OpenDocumentFile", 0, [&] {
    const std::string file = FacadeText(path);
    if (file.empty() || !VLXCheckFileExists(file)) {
      SetError(kVellixErrorFileRead, "the file does not exist");
      return 0;
    }
    TVellixWideFileStream stream(file, kReadShareDenyWrite);
    const int32_t result = LoadFromStream(stream);
    if (result == 1) fileNames_[current_] = file;
    return result;
  });
}

int32_t TVellix::SetLoadPassword(std::string_view password) {
  loadPassword_ = FacadeText(password);
  return 1;
}

std::string TVellix::DocumentFileName(const TPDFDocument* document) const {
  auto it = fileNames_.find(document);
  return it == fileNames_.end() ? std::string() : it->second;
}

void TVellix::ForgetHandles(const TPDFDocument* document) {
  for (auto it = handles_.begin(); it != handles_.end();) {
    if (it->second == document)
      it = handles_.erase(it);
    else
      ++it;
  }
}

int32_t TVellix::DropDocument(TPDFDocument* document) {
  return Guarded<int32_t>("DropDocument", 0, [&] {
    if (!IsListed(document)) return 0;
    if (documents_.size() == 1 && !NewDocument()) return 0;
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (current_ == document) {
      const size_t at = static_cast<size_t>(it - documents_.begin());
      MakeCurrent(at == 0 ? documents_[1].get() : documents_[at - 1].get());
    }
    ForgetHandles(document);
    fileNames_.erase(document);
    documents_.erase(it);
    return 1;
  });
}

int32_t TVellix::ActivateDocument(TPDFDocument* document) {
  if (!IsListed(document)) return 0;
  MakeCurrent(document);
  return 1;
}

void TVellix::ReportSaveFailure(const TPDFDocument& document) {
  const std::string& why = document.ErrorText();
  if (document.FileWriteFailed()) {
    SetError(kVellixErrorFileWrite, why);
  } else if (!why.empty()) {
    SetError(kVellixErrorDamaged, why);
  }
}

int32_t TVellix::WriteDocumentFile(std::string_view path) {
  SetError(0, {});
  return Guarded<int32_t>("WriteDocumentFile", 0, [&] {
    current_->SetInfoValue("ModDate", PDFDateNow());
    if (current_->SaveToFile(FacadeText(path))) return 1;
    ReportSaveFailure(*current_);
    return 0;
  });
}

void TVellix::SaveToString(std::string& bytes) {
  SetError(0, {});
  bytes.clear();
  Guarded<int32_t>("SaveToString", 0, [&] {
    current_->SetInfoValue("ModDate", PDFDateNow());
    bytes = current_->SaveToString();
    return 1;
  });
}

TPDFDocument* TVellix::CopyPagesToNewDocument(int32_t first, int32_t count) {
  TPDFDocument* source = current_;
  const int32_t n = source->PageCount();
  // A range that starts before page 1 or holds no page would be read backwards ("5-4" copies pages
  // 5 and 4); such a request copies nothing and fails.
  if (first < 1) first = 1;
  if (first > n) first = n;
  // In 64 bits: a count near the integer limit must not wrap the last page around.
  if (static_cast<int64_t>(first) + count - 1 > n) count = n - first + 1;
  if (n < 1 || count < 1) {
    SetError(kVellixErrorCopyPages, "the page range could not be copied");
    return nullptr;
  }
  TPDFDocument* target = NewDocument();
  if (!target) {
    MakeCurrent(source);
    SetError(kVellixErrorCopyPages, "the page range could not be copied");
    return nullptr;
  }
  const std::string range = std::to_string(first) + "-" + std::to_string(first + count - 1);
  bool copied = false;
  std::string why;
  try {
    copied = target->CopyPages(*source, range);
    if (!copied) why = target->ErrorText();
  } catch (...) {
    copied = false;
  }
  if (copied) return target;
  MakeCurrent(source);
  DropDocument(target);
  SetError(kVellixErrorCopyPages, why.empty() ? std::string("the page range could not be copied")
                                              : "the page range could not be copied: " + why);
  return nullptr;
}

int32_t TVellix::SplitPagesToDocument(int32_t first, int32_t count) {
  SetError(0, {});
  return Guarded<int32_t>("SplitPagesToDocument", 0, [&] {
    TPDFDocument* source = current_;
    TPDFDocument* target = CopyPagesToNewDocument(first, count);
    if (!target) return 0;
    std::string bytes;
    SaveToString(bytes);
    const int32_t result = bytes.empty() ? 0 : LoadFromString(std::move(bytes));
    if (result != 1 && current_ == target) MakeCurrent(source);
    DropDocument(target);
    return result;
  });
}

int32_t TVellix::WritePagesToFile(int32_t first, int32_t count, std::string_view path) {
  SetError(0, {});
  TPDFDocument* source = current_;
  TPDFDocument* target = nullptr;
  const int32_t result = Guarded<int32_t>("WritePagesToFile", 0, [&] {
    target = CopyPagesToNewDocument(first, count);
    if (!target) return 0;
    target->DeflateAllPages();
    target->SetInfoValue("ModDate", PDFDateNow());
    const std::string file = FacadeText(path);
    if (target->SaveToFile(file)) return 1;
    ReportSaveFailure(*target);
    return 0;
  });
  // The copy goes whatever happened to it; the document it came from is current again.
  if (target) {
    MakeCurrent(source);
    DropDocument(target);
  }
  return result;
}

int32_t TVellix::DeflateAllPages() {
  return Guarded<int32_t>("DeflateAllPages", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    const int32_t page = tree ? tree->GetCurrentPage() : 0;
    current_->DeflateAllPages();
    if (tree && page >= 1) tree->SelectPage(page);
    return 1;
  });
}

// ---- pages, units and geometry ----

int32_t TVellix::CountPages() {
  return Guarded<int32_t>("CountPages", 0, [&] { return current_->PageCount(); });
}

int32_t TVellix::ActivatePage(int32_t page) {
  return Guarded<int32_t>("ActivatePage", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return 0;
    // In a file read without a password the page's objects are deciphered when first used: the page
    // is looked up first, so that the objects made readable are the ones of the page being selected.
    if (current_->EncryptionState() == 1 && page >= 1 && page <= tree->GetPageCount() && tree->GetPageDictionary(page))
      tree->NotifyPageObject();
    tree->SelectPage(page);
    if (currentFont_ && current_->HasFont(currentFont_)) {
      const double size = tree->Painter().GetSize();
      tree->AddFontResource(currentFont_);
      tree->Painter().SetFont(currentFont_, size);
    }
    return tree->GetCurrentPage() == page ? 1 : 0;
  });
}

int32_t TVellix::ActivePageNumber() {
  return Guarded<int32_t>("ActivePageNumber", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    return tree ? tree->GetCurrentPage() : 0;
  });
}

double TVellix::ActivePageWidth() {
  return Guarded<double>("ActivePageWidth", 0, [&] { return PageWidthPoints() * Factor(); });
}

double TVellix::ActivePageHeight() {
  return Guarded<double>("ActivePageHeight", 0, [&] { return PageHeightPoints() * Factor(); });
}

int32_t TVellix::ChooseUnits(int32_t units) {
  switch (units) {
    case 1:
      current_->unitFactor = 25.4 / 72;
      break;
    case 2:
      current_->unitFactor = 1.0 / 72;
      break;
    default:
      current_->unitFactor = 1.0;
      break;
  }
  return 1;
}

int32_t TVellix::ChooseOriginCorner(int32_t corner) {
  current_->originCorner = corner >= 0 && corner <= 3 ? corner : 0;
  return 1;
}

double TVellix::LengthToPoints(double value) { return value / Factor(); }

double TVellix::XToPoints(double value) {
  return Guarded<double>("XToPoints", 0, [&] {
    const double x = value / Factor();
    return Corner() == 2 || Corner() == 3 ? PageWidthPoints() - x : x;
  });
}

double TVellix::YToPoints(double value) {
  return Guarded<double>("YToPoints", 0, [&] {
    const double y = value / Factor();
    return Corner() == 1 || Corner() == 2 ? PageHeightPoints() - y : y;
  });
}

double TVellix::PageBoxValue(int32_t box, int32_t part) {
  return Guarded<double>("PageBoxValue", 0, [&]() -> double {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || box < 1 || box > 5 || part < 0 || part > 5) return 0;
    const double v = tree->GetPageBox(kBoxNames[box - 1], part) * Factor();
    if ((part == 0 || part == 4) && (Corner() == 2 || Corner() == 3)) return PageWidthPoints() * Factor() - v;
    if ((part == 1 || part == 5) && (Corner() == 1 || Corner() == 2)) return PageHeightPoints() * Factor() - v;
    return v;
  });
}

int32_t TVellix::SetPageBox(int32_t box, double left, double top, double width, double height) {
  return Guarded<int32_t>("SetPageBox", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || box < 1 || box > 5) return 0;
    tree->SetPageBox(kBoxNames[box - 1], XToPoints(left), YToPoints(top), LengthToPoints(width),
                     LengthToPoints(height));
    return 1;
  });
}

int32_t TVellix::ApplyCropBox(double left, double top, double width, double height) {
  return Guarded<int32_t>("ApplyCropBox", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return 0;
    tree->SetCropBox(XToPoints(left), YToPoints(top), LengthToPoints(width), LengthToPoints(height));
    return 1;
  });
}

int32_t TVellix::PageRotation() {
  return Guarded<int32_t>("PageRotation", 0, [&] { return current_->GetPageRotation(); });
}

int32_t TVellix::SetPageRotation(int32_t angle) {
  return Guarded<int32_t>("SetPageRotation", 0, [&] { return current_->SetPageRotation(angle) ? 1 : 0; });
}

// The crop box and the rotation are read in points from the lower-left corner whatever units and
// corner are chosen: the transform below is a PDF transform and needs PDF numbers.
int32_t TVellix::FlattenPageGeometry(int32_t flag) {
  if (flag != 0) return 0;
  return Guarded<int32_t>("FlattenPageGeometry", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || !tree->GetCurrentPageDict()) return 0;
    const double l = tree->GetPageBox("CropBox", 0);
    const double w = tree->GetPageBox("CropBox", 2);
    const double h = tree->GetPageBox("CropBox", 3);
    const double b = tree->GetPageBox("CropBox", 5);
    int32_t r = current_->GetPageRotation() % 360;
    if (r < 0) r += 360;
    r = r / 90 * 90;
    const double W = (r == 90 || r == 270) ? h : w;
    const double H = (r == 90 || r == 270) ? w : h;
    current_->SetPageRotation(0);
    for (std::string_view name : kBoxNames) tree->SetPageBox(name, 0, H, W, H);

    auto num = [](double v) { return FloatToPDFStr(v, 4); };
    const std::string t = "1 0 0 1 " + num(-l) + " " + num(-b) + " cm";
    std::string transform;
    switch (r) {
      case 90:
        transform = "0 -1 1 0 0 " + num(w) + " cm " + t;
        break;
      case 180:
        transform = "-1 0 0 -1 " + num(w) + " " + num(h) + " cm " + t;
        break;
      case 270:
        transform = "0 1 -1 0 " + num(h) + " 0 cm " + t;
        break;
      default:
        transform = t;
        break;
    }
    CombineContentStreams();
    std::string content;
    GetPageContent(content);
    ReplacePageContent("q " + transform + " " + content + " Q ");

    auto map = [&](double x, double y) -> std::pair<double, double> {
      switch (r) {
        case 90:
          return {y - b, w - (x - l)};
        case 180:
          return {w - (x - l), h - (y - b)};
        case 270:
          return {h - (y - b), x - l};
        default:
          return {x - l, y - b};
      }
    };
    TPDFAnnots& annots = tree->Annotations();
    for (int32_t i = 0; i < annots.Count(); ++i) {
      TPDFArray* rect = annots.GetRect(i);
      if (!rect || rect->GetCount() < 4) continue;
      double v[4];
      for (int32_t k = 0; k < 4; ++k) {
        auto* n = PDFCast<TPDFNumeric>(rect->GetItemResolved(k));
        v[k] = n ? n->GetValue() : 0;
      }
      const auto [x1, y1] = map(v[0], v[1]);
      const auto [x2, y2] = map(v[2], v[3]);
      TPDFStructure& store = rect->Owner();
      rect->SetItem(0, store.NewNumeric(std::min(x1, x2)));
      rect->SetItem(1, store.NewNumeric(std::min(y1, y2)));
      rect->SetItem(2, store.NewNumeric(std::max(x1, x2)));
      rect->SetItem(3, store.NewNumeric(std::max(y1, y2)));
      auto* mk = PDFCast<TPDFDictionary>(TPDFAnnots::GetEntry(annots.GetAnnotDictionary(i), "MK"));
      if (PDFCast<TPDFNumeric>(TPDFAnnots::GetEntry(mk, "R"))) annots.SetMKRotation(i, annots.GetMKRotation(i) - r);
    }
    return 1;
  });
}

// ---- content and text ----

std::string TVellix::PageTextContent(int32_t option) {
  SetError(0, {});
  return Guarded<std::string>("PageTextContent", std::string(), [&]() -> std::string {
    if (option < 0 || option > 6) return {};
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return {};
    std::unique_ptr<TPDFTextFunnel> funnel;
    if (option >= 3) {
      std::shared_ptr<TPDFRenderServices> services = PDFRenderServices();
      if (services) funnel = services->NewTextFunnel();
      if (!funnel) {
        SetError(kVellixErrorNoRenderer, std::string(kRendererNotAvailable));
        return {};
      }
      funnel->originCorner = Corner();
      funnel->unitsFactor = Factor();
      funnel->pageWidth = PageWidthPoints() * Factor();
      funnel->pageHeight = PageHeightPoints() * Factor();
      funnel->threshold = textThreshold;
      funnel->blockDetails = option == 4 || option == 6;
      funnel->charDetails = option == 5 || option == 6;
    }
    std::u16string text;
    std::string error;
    if (!tree->GetPageText(option, funnel.get(), text, &error)) {
      SetError(error == kRendererNotAvailable ? kVellixErrorNoRenderer : kVellixErrorRenderFailed, error);
      return {};
    }
    return WideToUTF8(text);
  });
}

bool TVellix::PageTextGlyphs(std::vector<TPDFTextGlyph>& glyphs) {
  SetError(0, {});
  glyphs.clear();
  return Guarded<bool>("PageTextGlyphs", false, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return false;
    std::string error;
    if (!tree->GetPageGlyphs(glyphs, &error)) {
      SetError(error == kRendererNotAvailable ? kVellixErrorNoRenderer : kVellixErrorRenderFailed, error);
      return false;
    }
    return true;
  });
}

void TVellix::GetPageContent(std::string& text) {
  SetError(0, {});
  text.clear();
  Guarded<int32_t>("GetPageContent", 0, [&] {
    if (TPDFPageTree* tree = current_->PageTree()) text = tree->GetContentText();
    return 1;
  });
}

int32_t TVellix::ReplacePageContent(std::string_view text) {
  return Guarded<int32_t>("ReplacePageContent", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return 0;
    tree->SetContentText(text);
    std::string buffer(text);
    if (buffer.empty() || buffer.back() != ' ') buffer += ' ';
    tree->Painter().SetContent(buffer);
    return 1;
  });
}

int32_t TVellix::CombineContentStreams() {
  return Guarded<int32_t>("CombineContentStreams", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return 0;
    const bool merged = tree->MergeContentStreams();
    tree->SelectPage(tree->GetCurrentPage());
    return merged ? 1 : 0;
  });
}

// ---- rendering ----

int32_t TVellix::RasterizePageToFile(int32_t dpi, int32_t page, int32_t format, std::string_view path) {
  SetError(0, {});
  renderNote_.clear();
  TPDFPageTree* tree = current_ ? current_->PageTree() : nullptr;
  const int32_t remembered = tree ? tree->GetCurrentPage() : 0;
  const int32_t result = Guarded<int32_t>("RasterizePageToFile", 0, [&] {
    if (!tree) return 0;
    const int32_t count = tree->GetPageCount();
    page = std::clamp(page, 1, std::max(1, count));
    // The page is written under a temporary name beside the file and takes the file's name only once
    // it is complete: a failed rendering leaves no empty or partial file behind, and a file that was
    // there before stays as it was.
    const std::string target = FacadeText(path);
    const std::string partial = target + ".partial";
    std::unique_ptr<TVellixWideFileStream> file;
    try {
      file.reset(VLXOpenFileStream(partial, kVellixCreateMode));
    } catch (const EFCreateError&) {
      SetError(kVellixErrorRenderFailed, "the file could not be created");
      return 2;
    }
    std::string error;
    bool rendered = false;
    try {
      rendered = tree->RenderPageToStream(page, format, dpi * renderScale,
                                          static_cast<uint8_t>(std::clamp(jpegQuality, 1, 100)), gdiPlusSettings, *file,
                                          error);
    } catch (const std::exception& e) {
      error = std::string("Rendering exception: ") + e.what();
    } catch (...) {
      error = "Rendering exception";
    }
    file.reset();
    if (rendered) {
      if (VLXRenameFile(partial, target)) {
        renderNote_ = error;
        return 1;
      }
      error = "the file could not be created";
    }
    VLXDeleteFile(partial);
    SetError(error == kRendererNotAvailable ? kVellixErrorNoRenderer : kVellixErrorRenderFailed, error);
    return 0;
  });
  Guarded<int32_t>("RasterizePageToFile", 0, [&] {
    if (tree && remembered >= 1 && tree->GetCurrentPage() != remembered) tree->SelectPage(remembered);
    return 1;
  });
  return result;
}
