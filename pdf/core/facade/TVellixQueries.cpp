// The facade: outline and destinations, annotation values, the information peek, fonts and drawing.
#include <algorithm>

#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TSmartPDFInfo.h"
#include "pdf/core/file/TSmartPDFReader.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/core/objects/TVellixWideFileStream.h"
#include "pdf/core/page/TPDFAnnotKeys.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

constexpr uint16_t kReadShareDenyWrite = 0x20;
// The list a peek returns has this many places, whatever the file holds. Places that get no value
// (12 and 16 to 19, and 15 without usage rights) stay empty, so that the index of each entry is
// fixed for callers.
constexpr int32_t kPeekEntries = 32;

// Characters of the Windows Latin-1 code page in 0x80..0x9F, by code.
constexpr char16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the one-byte code of a character, or -1 when the code page has none. U+2019 stands at
// place 18 of the table and so becomes 0x80 + 18 = 0x92.
int WinAnsiCode(char16_t c) {
  // These two ranges have the same numbers in both sets. U+0080 to U+009F are left to the search,
  // which does not find them.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  // The zeros that mark unused codes cannot match, because a zero character has already returned
  // above.
  for (int i = 0; i < 32; ++i)
    if (kWinAnsiHigh[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

// ---- handles ----

template <typename T>
T* TVellix::HandOut(TPDFDocument* document, T* object) {
  // A null result passes through unregistered, so callers can wrap a lookup that found nothing
  // without testing it first.
  if (!object || !document) return object;
  // The document holds the object for as long as the handle may be used, so it is never freed under it.
  if (handles_.emplace(object, document).second) document->Store().HoldObject(object);
  return object;
}

// Uses the pointer only as a map key and does not read through it. Callers must test the owner
// before they touch the handle itself.
TPDFDocument* TVellix::OwnerOf(const TPDFObject* handle) const {
  if (!handle) return nullptr;
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second;
}

// ---- outline and destinations ----

TPDFIndRef* TVellix::OutlineRoot() {
  // The item is registered under the document that is current now. The calls that go on from it
  // use that owner, so they still work after another document becomes current.
  return Guarded<TPDFIndRef*>("OutlineRoot", nullptr, [&] { return HandOut(current_, current_->OutlineFirst()); });
}

TPDFIndRef* TVellix::OutlineChild(TPDFIndRef* item) {
  return Guarded<TPDFIndRef*>("OutlineChild", nullptr, [&]() -> TPDFIndRef* {
    TPDFDocument* owner = OwnerOf(item);
    // The order matters: Kind() reads the object, so it may run only once an owner has been found.
    if (!owner || item->Kind() != TPDFKind::IndRef) return nullptr;
    return HandOut(owner, owner->OutlineChild(item));
  });
}

// Together with OutlineChild this walks the tree. Each result is registered before it is returned,
// which is what lets the caller pass it back in for the next step.
TPDFIndRef* TVellix::OutlineSibling(TPDFIndRef* item) {
  return Guarded<TPDFIndRef*>("OutlineSibling", nullptr, [&]() -> TPDFIndRef* {
    TPDFDocument* owner = OwnerOf(item);
    if (!owner || item->Kind() != TPDFKind::IndRef) return nullptr;
    return HandOut(owner, owner->OutlineNext(item));
  });
}

// An empty caption is also the answer for an unknown handle, so it does not prove that the item
// exists.
std::string TVellix::OutlineCaption(TPDFIndRef* item) {
  return Guarded<std::string>("OutlineCaption", std::string(), [&]() -> std::string {
    TPDFDocument* owner = OwnerOf(item);
    if (!owner || item->Kind() != TPDFKind::IndRef) return {};
    return WideToUTF8(owner->OutlineTitle(item));
  });
}

// The item's Dest, else the D of its action when that is a GoTo: the targets of other actions (a
// page of another file, a web address) are no pages of this document.
int32_t TVellix::OutlineTargetPage(TPDFIndRef* item) {
  return Guarded<int32_t>("OutlineTargetPage", 0, [&]() -> int32_t {
    TPDFDocument* owner = OwnerOf(item);
    if (!owner || item->Kind() != TPDFKind::IndRef) return 0;
    // DestTargetPage accepts registered objects only, hence the HandOut first. Once a Dest is
    // present its answer is final: if it leads to no page the result is 0 and the action is not
    // consulted.
    if (TPDFObject* dest = owner->OutlineDest(item)) return DestTargetPage(HandOut(owner, dest));
    auto* action = PDFCast<TPDFDictionary>(owner->OutlineAction(item));
    auto* kind = action ? PDFCast<TPDFName>(action->GetValue("S", true)) : nullptr;
    if (!kind || kind->GetValue() != "GoTo") return 0;
    TPDFObject* d = action->GetValue("D", true);
    return d ? DestTargetPage(HandOut(owner, d)) : 0;
  });
}

// Accepts an action of any type, since S is not read here as it is in OutlineTargetPage. A caller
// that needs a page of this document must know the type itself.
TPDFObject* TVellix::ActionDestination(TPDFObject* action) {
  return Guarded<TPDFObject*>("ActionDestination", nullptr, [&]() -> TPDFObject* {
    TPDFDocument* owner = OwnerOf(action);
    auto* dict = owner ? PDFCast<TPDFDictionary>(action) : nullptr;
    if (!dict) return nullptr;
    return HandOut(owner, dict->GetValue("D", true));
  });
}

// Reduces the forms a destination can take to its array: the array itself, a dictionary holding it
// under D, a string or name to be looked up in the document, or a reference to one of these. Gives
// null for anything else.
TPDFArray* TVellix::ResolveDestArrayIn(TPDFDocument& document, TPDFObject* destination) {
  // Handles what a name lookup returned. It takes an array or a dictionary but no further string
  // or name, so one name cannot lead on to another and the search ends after one lookup.
  auto fromValue = [](TPDFObject* value) -> TPDFArray* {
    if (auto* ref = PDFCast<TPDFIndRef>(value)) value = ref->GetTarget();
    if (auto* array = PDFCast<TPDFArray>(value)) return array;
    if (auto* dict = PDFCast<TPDFDictionary>(value)) return PDFCast<TPDFArray>(dict->GetValue("D", true));
    return nullptr;
  };
  TPDFObject* value = destination;
  if (auto* ref = PDFCast<TPDFIndRef>(value)) value = ref->GetTarget();
  if (auto* array = PDFCast<TPDFArray>(value)) return array;
  if (auto* dict = PDFCast<TPDFDictionary>(value)) return PDFCast<TPDFArray>(dict->GetValue("D", true));
  if (auto* text = PDFCast<TPDFString>(value)) return fromValue(document.NamedDestination(text->GetValue()));
  if (auto* name = PDFCast<TPDFName>(value)) return fromValue(document.NamedDestination(name->GetValue()));
  return nullptr;
}

TPDFArray* TVellix::ResolveDestArray(TPDFObject* destination) {
  return Guarded<TPDFArray*>("ResolveDestArray", nullptr, [&]() -> TPDFArray* {
    TPDFDocument* owner = OwnerOf(destination);
    if (!owner) return nullptr;
    return HandOut(owner, ResolveDestArrayIn(*owner, destination));
  });
}

// Returns the page counted from 1, or 0 when the destination leads to none. It can change the
// document: a page given as a number is replaced in the array by a reference, which later calls
// then find.
int32_t TVellix::DestTargetPage(TPDFObject* destination) {
  return Guarded<int32_t>("DestTargetPage", 0, [&]() -> int32_t {
    TPDFDocument* owner = OwnerOf(destination);
    if (!owner) return 0;
    TPDFArray* array = HandOut(owner, ResolveDestArrayIn(*owner, destination));
    if (!array || array->GetCount() == 0) return 0;
    TPDFObject* first = array->GetItem(0);
    if (auto* number = PDFCast<TPDFNumeric>(first)) {
      // Destinations given by a page number count from 0; they are turned into page references.
      const int32_t page = PageNumberOfIndex(number->GetInteger());
      TPDFPageTree* tree = owner->PageTree();
      // A number outside 1 to the page count gets no reference. It is returned as it stands with
      // the array unchanged, so a result above zero need not be an existing page.
      TPDFIndRef* pageRef = tree && page >= 1 && page <= tree->GetPageCount() ? tree->GetPageReference(page) : nullptr;
      if (!pageRef) return page;
      array->SetItem(0, array->Owner().NewIndRef(pageRef->GetNumber(), pageRef->GetGeneration()));
      // The number has just been replaced, so the item is fetched again for the reference test
      // below.
      first = array->GetItem(0);
    }
    auto* ref = PDFCast<TPDFIndRef>(first);
    if (!ref || !PDFCast<TPDFDictionary>(ref->GetTarget())) return 0;
    // Turns a count of preceding pages into a page number: with none before it, the page is 0 + 1
    // = 1.
    return owner->PagesBefore(ref) + 1;
  });
}

// ---- annotations ----

int32_t TVellix::PageAnnotCount() {
  return Guarded<int32_t>("PageAnnotCount", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    return tree ? tree->Annotations().Count() : 0;
  });
}

double TVellix::AnnotNumberValue(int32_t index, int32_t key) {
  return Guarded<double>("AnnotNumberValue", 0, [&]() -> double {
    TPDFPageTree* tree = current_->PageTree();
    // Callers count annotations from 1 and the collection from 0, so the upper limit is the count
    // itself and 1 is taken off below.
    if (!tree || index < 1 || index > tree->Annotations().Count()) return 0;
    TPDFAnnots& annots = tree->Annotations();
    // Must come before the value is asked for: NumberValue takes no index and answers for the
    // annotation read last.
    annots.ReadAnnotation(index - 1);
    double v = annots.NumberValue(key);
    // Relies on the keys from kLeft to kHeight being consecutive. Values under other keys, except
    // the border width, are not scaled.
    if (key >= TPDFAnnotKey::kLeft && key <= TPDFAnnotKey::kHeight) v *= Factor();
    if (key == TPDFAnnotKey::kBorderWidth) v *= Factor();
    // Mirroring comes after scaling, so both terms are in the caller's unit. With a factor of 0.5,
    // a page 600 points wide and a left of 100, this gives 300 - 50 = 250. Widths and heights are
    // lengths and are not mirrored.
    if (key == TPDFAnnotKey::kLeft && (Corner() == 2 || Corner() == 3)) v = PageWidthPoints() * Factor() - v;
    if (key == TPDFAnnotKey::kTop && (Corner() == 1 || Corner() == 2)) v = PageHeightPoints() * Factor() - v;
    return v;
  });
}

// The value comes back unconverted; the unit and origin settings do not apply here as they do in
// AnnotNumberValue.
int32_t TVellix::AnnotIntegerValue(int32_t index, int32_t key) {
  return Guarded<int32_t>("AnnotIntegerValue", 0, [&]() -> int32_t {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || index < 1 || index > tree->Annotations().Count()) return 0;
    tree->Annotations().ReadAnnotation(index - 1);
    return tree->Annotations().IntegerValue(key);
  });
}

std::string TVellix::AnnotTextValue(int32_t index, int32_t key) {
  return Guarded<std::string>("AnnotTextValue", std::string(), [&]() -> std::string {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || index < 1 || index > tree->Annotations().Count()) return {};
    tree->Annotations().ReadAnnotation(index - 1);
    return WideToUTF8(tree->Annotations().TextValue(key));
  });
}

TPDFObject* TVellix::AnnotDestObject(int32_t index) {
  return Guarded<TPDFObject*>("AnnotDestObject", nullptr, [&]() -> TPDFObject* {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || index < 1 || index > tree->Annotations().Count()) return nullptr;
    // GetDest takes the index itself, so no ReadAnnotation is needed. Registering the result lets
    // it go straight to DestTargetPage or ResolveDestArray.
    return HandOut(current_, tree->Annotations().GetDest(index - 1));
  });
}

// ---- information without loading ----

TVellixStringList* TVellix::PeekDocumentInfo(std::string_view path, std::string_view password) {
  // Cleared first, so that the code found afterwards belongs to this call.
  SetError(0, {});
  const std::string file = WideToUTF8(UTF8OrUTF16BEToWide(path));
  const std::string pass = WideToUTF8(UTF8OrUTF16BEToWide(password));
  try {
    if (file.empty() || !VLXCheckFileExists(file)) {
      SetError(kVellixErrorFileRead, "the file does not exist");
      return nullptr;
    }
    TVellixWideFileStream stream(file, kReadShareDenyWrite);
    TSmartPDFReader reader(stream);
    if (reader.State() != TSmartPDFReader::kRead) {
      SetError(kVellixErrorStructure, "no header or no cross-reference");
      return nullptr;
    }
    TSmartPDFInfo info(reader, std::string());
    if (reader.Encrypted() && !info.CheckPassword(pass)) {
      SetError(kVellixErrorPassword, "the password does not open the file");
      return nullptr;
    }
    // Set before the entries are collected, because the getters below take no password of their
    // own.
    info.SetPassword(pass);
    auto list = std::make_unique<TVellixStringList>();
    std::vector<std::string> entries(kPeekEntries);
    entries[0] = VLXExpandFileName(file);
    entries[1] = std::to_string(stream.GetSize());
    static constexpr std::string_view kInfoKeys[] = {"Author", "Title", "Subject", "Keywords", "Creator", "Producer"};
    // The six keys fill places 2 to 7, Author at 2 and Producer at 7. The dates follow at 10 and
    // 11, after version and page count.
    for (size_t i = 0; i < 6; ++i) entries[2 + i] = WideToUTF8(info.GetInfoText(kInfoKeys[i]));
    entries[8] = info.Version();
    entries[9] = std::to_string(info.PageCount());
    entries[10] = WideToUTF8(info.GetInfoText("CreationDate"));
    entries[11] = WideToUTF8(info.GetInfoText("ModDate"));
    if (info.GetSecurityValueText(0) == "0")
      entries[13] = "None";
    else
      entries[13] = info.IsOwnerPassword() ? "Owner" : "User";
    const bool rights = info.HasUsageRights();
    entries[14] = rights ? "Yes" : "No";
    if (rights) entries[15] = WideToUTF8(info.GetUsageRightsName());
    // Values 0 to 10 go to places 20 to 30, just short of the field count at 31.
    for (int32_t i = 0; i <= 10; ++i) entries[20 + static_cast<size_t>(i)] = info.GetSecurityValueText(i);
    entries[31] = std::to_string(info.FieldCount());
    for (const std::string& entry : entries) list->Add(entry);
    // The facade owns the list and the caller gets a plain pointer, good until FreePeekList.
    // Growing the vector moves the owning pointers but not the lists, so pointers given out
    // earlier stay valid.
    peekLists_.push_back(std::move(list));
    return peekLists_.back().get();
  } catch (const std::exception& e) {
    // Errors raised while reading count as an unreadable file here, not as the internal error
    // Guarded would report, which is why this method has its own handlers.
    SetError(kVellixErrorFileRead, std::string("PeekDocumentInfo: ") + e.what());
  } catch (...) {
    SetError(kVellixErrorFileRead, "PeekDocumentInfo: unknown error");
  }
  return nullptr;
}

std::string TVellix::PeekListItem(TVellixStringList* list, int32_t index) {
  // The given pointer is only compared with the lists still owned, so one already freed yields an
  // empty string. The index counts from 0, unlike that of annotations.
  auto it = std::find_if(peekLists_.begin(), peekLists_.end(), [&](const auto& l) { return l.get() == list; });
  if (it == peekLists_.end() || index < 0 || index >= (*it)->GetCount()) return {};
  return (*it)->Get(index);
}

int32_t TVellix::FreePeekList(TVellixStringList* list) {
  if (!list) return 0;
  auto it = std::find_if(peekLists_.begin(), peekLists_.end(), [&](const auto& l) { return l.get() == list; });
  // A list that is not found still gives 1; only null gives 0.
  if (it != peekLists_.end()) peekLists_.erase(it);
  return 1;
}

// ---- fonts and drawing ----

TPDFFont* TVellix::AddBase14Font(int32_t number) {
  return Guarded<TPDFFont*>("AddBase14Font", nullptr, [&]() -> TPDFFont* {
    TPDFFont* font = current_->AddStandardFont(number);
    if (font) SelectFont(font);
    return font;
  });
}

int32_t TVellix::SelectFont(TPDFFont* font) {
  return Guarded<int32_t>("SelectFont", 0, [&] {
    // Refuses a font of another document, since the page could not refer to it.
    if (!current_->HasFont(font)) return 0;
    currentFont_ = font;
    if (TPDFPageTree* tree = current_->PageTree()) {
      tree->AddFontResource(font);
      // Selecting a font resets the size to 12, so SetTextSize has to come after SelectFont.
      tree->Painter().SetFont(font, 12);
    }
    return 1;
  });
}

void TVellix::EnsureFont() {
  // The last test catches a font left over from another document. Adding a font also selects it
  // but can fail, so callers check currentFont_ again afterwards.
  if (!currentFont_ || current_->FontCount() == 0 || !current_->HasFont(currentFont_)) AddBase14Font(4);
}

int32_t TVellix::SetTextSize(double size) {
  return Guarded<int32_t>("SetTextSize", 0, [&] {
    EnsureFont();
    TPDFPageTree* tree = current_->PageTree();
    if (!currentFont_ || !tree) return 0;
    tree->Painter().SetFont(currentFont_, size);
    return 1;
  });
}

// Sizes go in and out without the unit factor, unlike the measured widths and heights. Asking does
// not add a font.
double TVellix::ActiveTextSize() {
  return Guarded<double>("ActiveTextSize", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    return tree ? tree->Painter().GetSize() : 0.0;
  });
}

int32_t TVellix::SetTextColor(double red, double green, double blue) {
  return Guarded<int32_t>("SetTextColor", 0, [&] {
    if (TPDFPageTree* tree = current_->PageTree()) tree->Painter().SetTextColor(red, green, blue);
    return 1;
  });
}

int32_t TVellix::SetTextMode(int32_t mode) {
  return Guarded<int32_t>("SetTextMode", 0, [&] {
    // The range is tested before the cast, so that 257 becomes 0 and does not wrap round to 1.
    if (TPDFPageTree* tree = current_->PageTree())
      tree->Painter().SetTextMode(static_cast<uint8_t>(mode >= 1 && mode <= 4 ? mode : 0));
    return 1;
  });
}

// The standard fonts show Windows Latin-1 codes; characters outside it are left out.
std::string TVellix::EncodeForFont(std::string_view utf8) const {
  std::string bytes;
  // The loop sees UTF-16 units. A character beyond U+FFFF arrives as two surrogates, neither of
  // which has a code, so it disappears whole.
  for (char16_t c : UTF8OrUTF16BEToWide(utf8)) {
    const int code = WinAnsiCode(c);
    if (code >= 0) bytes += static_cast<char>(code);
  }
  return currentFont_ ? currentFont_->EncodeText(bytes) : bytes;
}

int32_t TVellix::DrawText(std::string_view text, double x, double y, double angle) {
  return Guarded<int32_t>("DrawText", 0, [&] {
    // Has to precede EncodeForFont, which encodes for whichever font is current.
    EnsureFont();
    TPDFPageTree* tree = current_->PageTree();
    if (!tree || !currentFont_ || text.empty() || angle < 0 || angle > 360) return 0;
    const std::string encoded = EncodeForFont(text);
    const double px = XToPoints(x), py = YToPoints(y);
    if (angle == 0 || angle == 360)
      tree->Painter().DrawText(encoded, px, py);
    else
      tree->Painter().DrawRotatedText(encoded, px, py, angle);
    return 1;
  });
}

double TVellix::GetTextWidth(std::string_view text) {
  SetError(0, {});
  return Guarded<double>("GetTextWidth", 0, [&] {
    EnsureFont();
    TPDFPageTree* tree = current_->PageTree();
    // Measures the same encoded bytes that DrawText would draw, so characters left out there add
    // no width here.
    return tree ? tree->Painter().GetTextWidth(EncodeForFont(text)) * Factor() : 0.0;
  });
}

double TVellix::GetTextHeight() {
  SetError(0, {});
  return Guarded<double>("GetTextHeight", 0, [&] {
    EnsureFont();
    TPDFPageTree* tree = current_->PageTree();
    return tree ? tree->Painter().GetTextHeight() * Factor() : 0.0;
  });
}

int32_t TVellix::AddLinkToWeb(std::string_view url, int32_t border, double left, double top, double width,
                              double height) {
  return Guarded<int32_t>("AddLinkToWeb", 0, [&] {
    TPDFPageTree* tree = current_->PageTree();
    if (!tree) return 0;
    // The position goes through the X and Y conversions, which depend on the origin corner; width
    // and height are plain lengths and only change unit.
    tree->AddLinkToWeb(WideToUTF8(UTF8OrUTF16BEToWide(url)), border, XToPoints(left), YToPoints(top),
                       LengthToPoints(width), LengthToPoints(height));
    return 1;
  });
}
