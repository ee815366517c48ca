#pragma once
// The page layer of one PDF document: counts and finds pages through the page tree (the root Pages
// dictionary with its /Kids and /Count), keeps one page current, and offers the operations on pages:
// sizes and boxes, resources, the content streams and the writer that appends to them, merging and
// compressing content, inserting and deleting pages, and web links. Page numbers are 1-based; lengths
// are PDF points from the lower-left corner.
//
// Every walk over the tree (down through /Kids, up through /Parent) keeps a set of the nodes it has
// seen, so a tree that refers to itself ends with a failure result.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/core/page/TPDFAnnots.h"
#include "pdf/core/page/TPDFPainter.h"

class TPDFStructure;
class TPDFObject;
class TPDFArray;
class TPDFDictionary;
class TPDFStream;
class TPDFIndRef;
class TPDFFont;
class TPDFTextFunnel;
class TPDFFontCollection;
class TPDFRenderServices;
struct TPDFTextGlyph;
class TVellixStream;
struct TGDIPlusSettings;

// (object number, generation) of the page the caller is about to use.
using TPDFPageObjectNeededEvent = std::function<void(uint32_t number, uint32_t generation)>;
// A page reference -> its page number (0 when not found).
using TPDFFindPageNumberEvent = std::function<int32_t(TPDFIndRef* reference)>;
// A named destination (or a destination dictionary) -> its destination array, nullptr when none.
using TPDFResolveDestinationEvent = std::function<TPDFArray*(TPDFObject* destination)>;

class TPDFPageTree {
 public:
  // The stream size up to which a page's last marked content stream is appended to.
  static constexpr size_t kWritableStreamLimit = 500000;

  // root: the catalog's /Pages dictionary, or nullptr for a document without pages. With a root the
  // first page is selected. mendLostPages: the value of mendBrokenKids from the start.
  explicit TPDFPageTree(TPDFDictionary* root, bool mendLostPages = false);
  ~TPDFPageTree();
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  int32_t GetPageCount();
  // The objects that /Contents of the page named but that were no streams, so that selecting the page
  // put empty streams in their place (nullptr when none).
  const std::vector<int32_t>* ReplacedContents(const TPDFDictionary* page) const {
    auto it = replacedContents_.find(page);
    return it == replacedContents_.end() ? nullptr : &it->second;
  }
  TPDFDictionary* GetPageDictionary(int32_t pageNumber);
  void SelectPage(int32_t pageNumber);
  double GetPageWidth();
  double GetPageHeight();
  void GetDefaultPageSize();
  // boxName: "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"; code 0 left, 1 top, 2 width,
  // 3 height, 4 right, 5 bottom.
  double GetPageBox(std::string_view boxName, int32_t code);
  void SetPageBox(std::string_view boxName, double left, double top, double width, double height);
  void SetCropBox(double left, double top, double width, double height);
  TPDFDictionary* GetResources();
  void AddFontResource(TPDFFont* font);
  int32_t GetContentStreamCount() const { return static_cast<int32_t>(contentStreams_.size()); }
  std::string GetContentText() const;
  void SetContentText(std::string_view text);
  bool MergeContentStreams();
  void CompressContentStreams();
  void NewPages(int32_t position, int32_t count, double width, double height);
  void DeletePages(int32_t first, int32_t count);
  // border: the lowest bit draws a one-point border.
  void AddLinkToWeb(const std::string& url, int32_t border, double left, double top, double width, double height);
  TPDFIndRef* GetPageReference(int32_t pageNumber);
  // The references of pages 1, 2, ... as GetPageReference gives them, up to the first page that has
  // none; in one pass, the current page looked up again once at the end instead of after each page.
  std::vector<TPDFIndRef*> PageReferences();
  int32_t PageNumberOfReference(TPDFIndRef* reference);
  void NotifyPageObject();
  void FlushPainter();
  // The value of key in dict, else in its nearest ancestor through /Parent; nullptr when none.
  TPDFObject* FindInheritedValue(TPDFDictionary* dict, std::string_view key) const;

  // ---- Page output through the rendering library (TPDFPageOutput.cpp) ----
  // The text of the current page: options 0 to 2 through the text extractor over the page's content
  // streams (1 is answered like 0), options 3 to 6 through the renderer's text funnel (the given one
  // when not nullptr). False, with an empty text and the reason in `error`, when no rendering library
  // is registered or the option is out of range.
  bool GetPageText(int32_t option, TPDFTextFunnel* funnel, std::u16string& text, std::string* error = nullptr);
  // The page's plain text (option 0) with the place of each of its characters.
  bool GetPageGlyphs(std::vector<TPDFTextGlyph>& glyphs, std::string* error = nullptr);
  // Renders the page (found by number; the current page stays) and writes it in the format:
  // 0 BMP, 1 JPEG at the quality, 2 WMF, 3 EMF, 4 EPS, 5 PNG, 6 GIF, 7 TIFF, 8 the renderer's own
  // stream output. True only when the renderer reported no error and the output was written; the
  // renderer's complaint or the reason for nothing written is in `error`. Metafiles have no writer here
  // and give false. Exceptions of the renderer and the writers pass to the caller.
  bool RenderPageToStream(int32_t pageNumber, int32_t format, double dpi, uint8_t quality,
                          const TGDIPlusSettings& settings, TVellixStream& stream, std::string& error);

  TPDFPainter& Painter() { return *painter_; }
  TPDFAnnots& Annotations() { return *annotations_; }
  TPDFStructure* GetStore() const { return store_; }
  TPDFDictionary* GetRoot() const { return root_; }
  int32_t GetCurrentPage() const { return currentPage_; }
  TPDFDictionary* GetCurrentPageDict() const { return currentPageDict_; }
  const std::vector<TPDFStream*>& GetContentStreams() const { return contentStreams_; }
  int32_t GetCurrentStream() const { return currentStream_; }
  void SetCurrentStream(int32_t index) { currentStream_ = index; }
  TPDFIndRef* GetLastReference() const { return lastReference_; }
  TPDFDictionary* GetLastParent() const { return lastParent_; }

  TPDFPageObjectNeededEvent OnPageObjectNeeded;
  // The document catalog, handed to the page renderer (its optional-content settings); may be nullptr.
  TPDFDictionary* catalog = nullptr;
  TPDFFindPageNumberEvent OnFindPageNumber;
  TPDFResolveDestinationEvent OnResolveDestination;
  // The most pages the document can hold (its number of objects, as every page is an object of its
  // own); unset means no bound. The root's /Count is taken as the page count up to this bound.
  std::function<int32_t()> PageCountLimit;
  // A /Kids reference to an object that is missing or no dictionary stands for a lost page: it counts
  // as a page, and looking it up puts a blank Letter page in its place, so that the pages after it keep
  // their numbers (as other readers number them). Set by the document once the tree is known to reach
  // real pages; off, such references are skipped.
  bool mendBrokenKids = false;
  // Puts blank pages in place of every lost page of the tree (see mendBrokenKids).
  void MendLostPages();
  // How many blank pages were put in place of lost ones.
  int32_t MendedPages() const { return mendedPages_; }
  // The pages the tree under `root` reaches, counted by a walk that stops at `limit`; lost pages are
  // counted only with countLost. Reads the tree without changing it.
  static int32_t CountPagesUnder(TPDFDictionary* root, int32_t limit, bool countLost);

  uint32_t lastRefNumber = 0;
  uint32_t lastRefGeneration = 0;
  double defaultWidth = 612;
  double defaultHeight = 792;

 private:
  struct InsertionPoint {
    TPDFArray* kids = nullptr;
    int32_t slot = 0;
    TPDFDictionary* parent = nullptr;
  };
  struct PageRecord {
    TPDFIndRef* reference = nullptr;
    TPDFDictionary* parent = nullptr;
  };

  TPDFDictionary* WalkToPage(int32_t pageNumber, InsertionPoint* insertion);
  // The target of a /Kids item is a lost page (see mendBrokenKids).
  bool IsLostPage(TPDFObject* item, TPDFObject* target) const;
  TPDFDictionary* MendLostPage(TPDFArray* kids, int32_t slot, TPDFDictionary* parent);
  void NoteReference(TPDFObject* item);
  TPDFIndRef* NumberNewObject(TPDFObject* object);
  TPDFStream* NewMarkedStream();
  bool IsWritableContentStream(TPDFObject* object) const;
  double InheritedSize(bool width);
  void AddToCounts(TPDFDictionary* node, int32_t delta);
  int32_t CountReachablePages(int32_t limit);
  void EmptyUnsharedResources(int32_t first, int32_t count);
  void CollectPageRecords(std::vector<PageRecord>& records, int32_t total);
  void CollectResourceValues(TPDFDictionary* resources, std::vector<TPDFObject*>& out);
  void KeepWithDependents(TPDFObject* object);
  TPDFDictionary* MakeDictionaryEntry(TPDFDictionary* owner, std::string_view key);

  // The font collection of page rendering and page text, kept from page to page of this document:
  // fonts are loaded and glyphs rasterized once, not for every page. Made anew when the render services
  // change, the store frees or renumbers an object (the collection finds fonts by number and direct
  // dictionaries by address) or the collection outgrows its bound.
  std::shared_ptr<TPDFFontCollection> DocumentFonts(const std::shared_ptr<TPDFRenderServices>& services);
  std::shared_ptr<TPDFFontCollection> renderFonts_;
  std::weak_ptr<TPDFRenderServices> renderFontsServices_;
  uint64_t renderFontsChanges_ = 0;

  TPDFStructure* store_ = nullptr;
  TPDFDictionary* root_ = nullptr;
  TPDFIndRef* lastReference_ = nullptr;
  TPDFDictionary* lastParent_ = nullptr;
  int32_t currentStream_ = 0;
  int32_t currentPage_ = 0;
  TPDFDictionary* currentPageDict_ = nullptr;
  std::vector<TPDFTextGlyph>* glyphSink_ = nullptr;  // set while GetPageGlyphs runs
  std::vector<TPDFStream*> contentStreams_;
  std::unique_ptr<TPDFPainter> painter_;
  std::unique_ptr<TPDFAnnots> annotations_;
  double cachedWidth_ = 0;
  double cachedHeight_ = 0;
  bool sizeLimitLifted_ = false;
  bool widthKnown_ = false;
  bool heightKnown_ = false;
  // Page dictionary by page number - 1, grown as pages are looked up (never beyond the page count).
  std::vector<TPDFDictionary*> pageCache_;
  int32_t pageCount_ = 0;
  // The root /Count for which the pages were counted by a walk, and what the walk found.
  std::unordered_map<const TPDFDictionary*, std::vector<int32_t>> replacedContents_;
  int32_t walkedForCount_ = -1;
  int32_t mendedPages_ = 0;
  int32_t walkedCount_ = 0;
  // Objects that pages outside a deleted range use (filled by EmptyUnsharedResources).
  std::unordered_set<const TPDFObject*> kept_;
};
