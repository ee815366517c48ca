#pragma once
// The one object through which the rest of the program uses the PDF library. It keeps the open
// documents with one current document (whose page tree has a current page and whose fonts a current
// font), a unit of length and an origin corner for every coordinate that crosses it, and the settings
// page rendering needs. Every operation checks its handles, converts lengths and coordinates, calls the
// document core and reports the outcome as its return value; texts and paths cross as UTF-8 (or
// FE FF + UTF-16BE on the way in).
//
// Handles: a document handle is valid while the document is open here; a font handle while it is a
// font of the current document; object handles (outline items, actions, destinations, destination
// arrays) are the objects this facade handed out, valid while their document is open. Anything else
// gives the operation's failure value; no handle is ever dereferenced before it has been found among
// the live ones. No exception leaves an operation: it is caught, the last error set, and the failure
// value returned.
//
// One thread at a time; there is no lock.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"

class TPDFDocument;
class TPDFFont;
class TPDFObject;
class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TVellixStream;
class TVellixStringList;

// Last-error codes.
inline constexpr int32_t kVellixErrorFileRead = 401;      // peek: missing file or an error while reading
inline constexpr int32_t kVellixErrorPassword = 404;      // peek: encrypted and the password does not open it
inline constexpr int32_t kVellixErrorStructure = 409;     // peek, load: no header or no cross-reference
inline constexpr int32_t kVellixErrorDamaged = 410;       // load, save: a damaged object (page tree, page 1)
inline constexpr int32_t kVellixErrorFileWrite = 411;     // save: the file could not be created or written
inline constexpr int32_t kVellixErrorCopyPages = 412;     // split: the page range could not be copied
inline constexpr int32_t kVellixErrorInternal = 500;      // an error was raised inside an operation
inline constexpr int32_t kVellixErrorNoRenderer = 501;    // no rendering library is registered
inline constexpr int32_t kVellixErrorRenderFailed = 502;  // the renderer reported an error or wrote nothing

class TVellix {
 public:
  // The producer text of new documents; the address part is this library's choice.
  static constexpr std::string_view kProducer = "Vellix PDF Library 7.26 (https://turnleaf.invalid/vellix)";

  TVellix();
  ~TVellix();
  TVellix(const TVellix&) = delete;
  TVellix& operator=(const TVellix&) = delete;

  int32_t LastError() const { return lastError_; }
  // What went wrong in words, for the log ("renderer not available", a renderer's complaint, ...).
  const std::string& LastErrorText() const { return lastErrorText_; }
  // What the renderer noted about the page the last RasterizePageToFile wrote (content it could not
  // draw or read); empty when it drew without complaint or nothing was written.
  const std::string& RenderNote() const { return renderNote_; }
  // A warning of the last successful load: the file was damaged and has been repaired (what was mended
  // follows "repaired: "); empty when the file read as it stands. Not a failure: the document is open.
  const std::string& LoadWarning() const { return loadWarning_; }

  // ---- Life and documents ----
  TPDFDocument* NewDocument();
  // 1 loaded; 2 refused: an encrypted file that the load password does not open (last error 404);
  // 0 failed, with the reason in the last error: 401 unreadable or missing, 409 no header or no usable
  // cross-reference, 410 a damaged object (no page tree, page 1 unreadable).
  int32_t LoadFromStream(TVellixStream& stream);
  int32_t LoadFromString(std::string bytes);
  int32_t OpenDocumentFile(std::string_view path);
  int32_t SetLoadPassword(std::string_view password);
  int32_t DropDocument(TPDFDocument* document);
  int32_t ActivateDocument(TPDFDocument* document);
  TPDFDocument* ActiveDocument() const { return current_; }
  // The path a document was opened from (empty for other documents and unknown handles).
  std::string DocumentFileName(const TPDFDocument* document) const;
  int32_t WriteDocumentFile(std::string_view path);
  void SaveToString(std::string& bytes);
  int32_t SplitPagesToDocument(int32_t first, int32_t count);
  int32_t DeflateAllPages();
  // The pages as a document of their own, its page contents compressed, written to the file: the same
  // file that splitting, compressing and writing give, without reading the copy back first. The
  // current document stays current. 1 written; 0 failed (last error 412 when the copy failed, 410 for
  // a damaged object, as WriteDocumentFile).
  int32_t WritePagesToFile(int32_t first, int32_t count, std::string_view path);

  // ---- Pages, units and geometry ----
  int32_t CountPages();
  int32_t ActivatePage(int32_t page);
  int32_t ActivePageNumber();
  double ActivePageWidth();
  double ActivePageHeight();
  int32_t ChooseUnits(int32_t units);
  int32_t ChooseOriginCorner(int32_t corner);
  double LengthToPoints(double value);
  double XToPoints(double value);
  double YToPoints(double value);
  double PageBoxValue(int32_t box, int32_t part);
  int32_t SetPageBox(int32_t box, double left, double top, double width, double height);
  int32_t ApplyCropBox(double left, double top, double width, double height);
  int32_t PageRotation();
  int32_t SetPageRotation(int32_t angle);
  int32_t FlattenPageGeometry(int32_t flag);

  // ---- Content and text ----
  std::string PageTextContent(int32_t option);
  // The characters of the current page's plain text with their places in default user space (points,
  // whatever the unit and origin settings); false when the page text is not available.
  bool PageTextGlyphs(std::vector<TPDFTextGlyph>& glyphs);
  void GetPageContent(std::string& text);
  int32_t ReplacePageContent(std::string_view text);
  int32_t CombineContentStreams();

  // ---- Rendering ----
  // 1 written, 0 rendering failed (the last error says why), 2 file not created. A page the renderer
  // could draw only in part is written (see RenderNote); only a render that left no picture fails.
  int32_t RasterizePageToFile(int32_t dpi, int32_t page, int32_t format, std::string_view path);

  // ---- Outline and destinations ----
  TPDFIndRef* OutlineRoot();
  TPDFIndRef* OutlineChild(TPDFIndRef* item);
  TPDFIndRef* OutlineSibling(TPDFIndRef* item);
  std::string OutlineCaption(TPDFIndRef* item);
  int32_t OutlineTargetPage(TPDFIndRef* item);
  TPDFObject* ActionDestination(TPDFObject* action);
  TPDFArray* ResolveDestArray(TPDFObject* destination);
  int32_t DestTargetPage(TPDFObject* destination);

  // ---- Annotations of the current page (index 1-based) ----
  int32_t PageAnnotCount();
  double AnnotNumberValue(int32_t index, int32_t key);
  int32_t AnnotIntegerValue(int32_t index, int32_t key);
  std::string AnnotTextValue(int32_t index, int32_t key);
  TPDFObject* AnnotDestObject(int32_t index);

  // ---- Information without loading ----
  TVellixStringList* PeekDocumentInfo(std::string_view path, std::string_view password);
  std::string PeekListItem(TVellixStringList* list, int32_t index);
  int32_t FreePeekList(TVellixStringList* list);

  // ---- Fonts and drawing on the page ----
  TPDFFont* AddBase14Font(int32_t number);
  int32_t SelectFont(TPDFFont* font);
  void EnsureFont();
  TPDFFont* ActiveFont() const { return currentFont_; }
  int32_t SetTextSize(double size);
  double ActiveTextSize();
  int32_t SetTextColor(double red, double green, double blue);
  int32_t SetTextMode(int32_t mode);
  int32_t DrawText(std::string_view text, double x, double y, double angle);
  double GetTextWidth(std::string_view text);
  double GetTextHeight();
  int32_t AddLinkToWeb(std::string_view url, int32_t border, double left, double top, double width, double height);

  // ---- Settings ----
  TGDIPlusSettings gdiPlusSettings;
  int32_t jpegQuality = 75;
  double renderScale = 1.0;
  double textThreshold = 0.7;

 private:
  template <typename Result, typename Body>
  Result Guarded(std::string_view operation, Result failure, Body&& body);
  void SetError(int32_t code, std::string text);
  // The result of a failed load (2 for a refused password, else 0) with the last error set to its reason.
  int32_t LoadFailed(const TPDFDocument& document);
  void ReportSaveFailure(const TPDFDocument& document);
  // Keeps the loaded document, noting a repair as the load warning.
  int32_t LoadSucceeded(std::unique_ptr<TPDFDocument> document);
  bool IsListed(const TPDFDocument* document) const;
  void Append(std::unique_ptr<TPDFDocument> document);
  void MakeCurrent(TPDFDocument* document);
  // A new current document holding copies of the pages of the current one, or null (the last error
  // set, the former document current again).
  TPDFDocument* CopyPagesToNewDocument(int32_t first, int32_t count);
  double Factor() const;
  int32_t Corner() const;
  double PageWidthPoints();
  double PageHeightPoints();
  // Handle registry.
  template <typename T>
  T* HandOut(TPDFDocument* document, T* object);
  TPDFDocument* OwnerOf(const TPDFObject* handle) const;
  void ForgetHandles(const TPDFDocument* document);
  TPDFArray* ResolveDestArrayIn(TPDFDocument& document, TPDFObject* destination);
  std::string EncodeForFont(std::string_view utf8) const;

  std::vector<std::unique_ptr<TPDFDocument>> documents_;
  TPDFDocument* current_ = nullptr;
  TPDFFont* currentFont_ = nullptr;
  int32_t lastError_ = 0;
  std::string lastErrorText_;
  std::string renderNote_;
  std::string loadWarning_;
  std::vector<std::unique_ptr<TVellixStringList>> peekLists_;
  std::string loadPassword_;
  std::unordered_map<const TPDFDocument*, std::string> fileNames_;
  std::unordered_map<const TPDFObject*, TPDFDocument*> handles_;
};

template <typename Result, typename Body>
Result TVellix::Guarded(std::string_view operation, Result failure, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    SetError(kVellixErrorInternal, std::string(operation) + ": " + e.what());
  } catch (...) {
    SetError(kVellixErrorInternal, std::string(operation) + ": unknown error");
  }
  return failure;
}
