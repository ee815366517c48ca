// Making and writing documents: a new one-page document, document information values, saving as a
// complete new file with one cross-reference table, the document's fonts, page rotation and
// compression of every page.
#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/TVellixWideFileStream.h"
#include "pdf/core/objects/VellixMD5.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFForm.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

// The form names of the standard fonts, by index 0..13.
constexpr const char* kFormFontNames[14] = {"Cour", "CoBo", "CoBO", "CoOb", "Helv", "HeBo", "HeBO",
                                            "HeOb", "Time", "TiBo", "TiIt", "TiBI", "Symb", "ZaDb"};

// Up to this many table records the table is written as one subsection from 0, with the numbers no
// object holds as free entries; beyond it (object numbers spread far apart) only the numbers in use
// are listed, so that a file naming object 2,000,000,000 does not make a table of that size.
constexpr int64_t kDenseTableLimit = 1 << 22;

// Written bytes are gathered up to this size before they go to the stream.
constexpr size_t kWriteChunk = 256 * 1024;

bool EndsWithLineEnd(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

// Does the raw text of an object begin with "number generation obj"?
bool HasObjectHeader(std::string_view text, int32_t number, int32_t generation) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n' || text[i] == '\t' ||
                             text[i] == '\f' || text[i] == '\0'))
    ++i;
  const std::string expected = std::to_string(number) + " " + std::to_string(generation) + " obj";
  if (text.substr(i, expected.size()) != expected) return false;
  const size_t after = i + expected.size();
  return after < text.size() &&
         (text[after] == ' ' || text[after] == '\r' || text[after] == '\n' || text[after] == '\t' ||
          text[after] == '<' || text[after] == '[' || text[after] == '(' || text[after] == '/' || text[after] == '%');
}

struct Record {
  int64_t offset = 0;
  int32_t generation = 0;
  bool inUse = false;
};

std::string XRefLine(int64_t offset, int32_t generation, bool inUse) {
  std::string line = IntToZeroPaddedStr(static_cast<int32_t>(std::clamp<int64_t>(offset, 0, INT32_MAX)), 10);
  line += ' ';
  line += IntToZeroPaddedStr(std::clamp(generation, 0, 65535), 5);
  line += inUse ? " n \n" : " f \n";
  return line;
}

}  // namespace

// ---- TPDFIndObj ----

std::string TPDFIndObj::ToText() {
  TPDFObject* value = GetObject();
  std::string text = std::to_string(objectNumber) + " " + std::to_string(std::max(0, generation)) + " obj\n";
  const std::string body = value ? value->ToText() : std::string("null");
  text += body;
  if (body.empty() || body.back() != '\n') text += '\n';
  text += "endobj\n";
  return text;
}

// ---- new documents ----

bool TPDFDocument::NewDocument() {
  Clear();
  version_ = "1.4";
  TPDFStructure& s = *store_;
  TPDFDictionary* info = s.NewDictionary();
  TPDFDictionary* catalog = s.NewDictionary();
  TPDFDictionary* pages = s.NewDictionary();
  TPDFDictionary* page = s.NewDictionary();
  TPDFDictionary* resources = s.NewDictionary();
  TPDFIndRef* pagesRef = NewIndirect(pages);

  page->SetValue("Type", s.GetCommonName("Page"));
  page->SetValue("Parent", s.NewIndRef(pagesRef->GetNumber(), pagesRef->GetGeneration()));
  page->SetValue("MediaBox", s.NewIntegerArray({0, 0, 612, 792}));
  page->SetValue("CropBox", s.NewIntegerArray({0, 0, 612, 792}));
  resources->SetValue("ProcSet",
                      s.NewArrayOf({s.GetCommonName("PDF"), s.GetCommonName("Text"), s.GetCommonName("ImageB"),
                                    s.GetCommonName("ImageC"), s.GetCommonName("ImageI")}));
  page->SetValue("Resources", resources);

  pages->SetValue("Type", s.GetCommonName("Pages"));
  pages->SetValue("Count", s.NewNumeric(1));
  pages->SetValue("Kids", s.NewArrayOf({NewIndirect(page)}));

  catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", s.NewIndRef(pagesRef->GetNumber(), pagesRef->GetGeneration()));

  const std::string digest = MD5DigestToBytes(MD5OfString(
      VLXDoubleToStr(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count())));
  trailer_->SetValue("Root", NewIndirect(catalog));
  trailer_->SetValue("Info", NewIndirect(info));
  trailer_->SetValue("ID", s.NewArrayOf({s.NewString(digest, TPDFString::kHexadecimal),
                                         s.NewString(digest, TPDFString::kHexadecimal)}));
  NewPageTree(pages);
  pageTree_->SelectPage(1);
  return true;
}

TPDFIndRef* TPDFDocument::NewIndirect(TPDFDictionary* dictionary) {
  TPDFIndObj* indObj = NewIndObj(dictionary);
  return store_->NewIndRef(indObj->objectNumber, indObj->generation);
}

void TPDFDocument::SetInfoText(std::string_view key, std::u16string_view text) {
  SetInfoValue(key, WideToPDFText(text));
}

void TPDFDocument::SetInfoValue(std::string_view key, std::string bytes) {
  if (EncryptionState() != 0) return;
  TPDFDictionary* info = GetInfo();
  if (auto* existing = PDFCast<TPDFString>(info->GetValue(key, true))) {
    existing->SetValue(std::move(bytes));
    return;
  }
  info->SetValue(key, store_->NewString(std::move(bytes), TPDFString::kLiteral));
}

// ---- saving ----

bool TPDFDocument::SaveToStream(TVellixStream& stream) {
  errorText_.clear();
  try {
    return WriteDocument(stream);
  } catch (...) {
    return false;
  }
}

bool TPDFDocument::SaveToFile(std::string_view path) {
  fileWriteFailed_ = false;
  std::unique_ptr<TVellixWideFileStream> file;
  try {
    file.reset(VLXOpenFileStream(path, kVellixCreateMode));
  } catch (...) {
    errorText_ = "the file could not be created: " + std::string(path);
    fileWriteFailed_ = true;
    return false;
  }
  if (SaveToStream(*file)) return true;
  // A damaged object names itself; otherwise the disk refused the bytes.
  if (errorText_.empty()) {
    errorText_ = "the file could not be written: " + std::string(path);
    fileWriteFailed_ = true;
  }
  return false;
}

std::string TPDFDocument::SaveToString() {
  TVellixMemoryStream stream;
  if (!SaveToStream(stream)) return {};
  return stream.TakeData();
}

namespace {

// Streams held in place in the object's dictionaries and arrays (not the object itself), with the
// slot each sits in: the container and the dictionary key or array index.
struct InPlaceStream {
  TPDFObject* container;
  TPDFName* key;
  int32_t index;
  TPDFStream* stream;
};

void FindInPlaceStreams(TPDFObject* object, int depth, std::vector<InPlaceStream>& found) {
  if (depth > TPDFStructure::kMaxNesting) return;
  if (auto* stream = PDFCast<TPDFStream>(object)) return FindInPlaceStreams(stream->GetDictionary(), depth + 1, found);
  if (auto* dictionary = PDFCast<TPDFDictionary>(object)) {
    for (int32_t i = 0; i < dictionary->GetCount(); ++i) {
      TPDFName* key = nullptr;
      TPDFObject* value = nullptr;
      dictionary->GetEntry(i, key, value);
      if (auto* inPlace = PDFCast<TPDFStream>(value))
        found.push_back({dictionary, key, -1, inPlace});
      else
        FindInPlaceStreams(value, depth + 1, found);
    }
  } else if (auto* array = PDFCast<TPDFArray>(object)) {
    for (int32_t i = 0; i < array->GetCount(); ++i) {
      TPDFObject* item = array->GetItem(i);
      if (auto* inPlace = PDFCast<TPDFStream>(item))
        found.push_back({array, nullptr, i, inPlace});
      else
        FindInPlaceStreams(item, depth + 1, found);
    }
  }
}

}  // namespace

// A stream that a file wrote in place inside another object (the syntax does not allow it, but files
// have it and readers read it) becomes an object of its own before it is written: written in place,
// other readers would not find it. The holder of an encrypted file is left as it is until its values
// are plain, since its streams share its key.
void TPDFDocument::MoveInPlaceStreams(TPDFIndObj& holder) {
  if (!holder.object || (EncryptionState() == 1 && !holder.decrypted)) return;
  std::vector<InPlaceStream> found;
  FindInPlaceStreams(holder.object, 0, found);
  for (const InPlaceStream& s : found) {
    TPDFIndObj* made = NewIndObj(s.stream);
    TPDFIndRef* reference = store_->NewIndRef(made->objectNumber, made->generation);
    if (auto* dictionary = PDFCast<TPDFDictionary>(s.container))
      dictionary->SetEntry(s.key, reference);
    else if (auto* array = PDFCast<TPDFArray>(s.container))
      array->SetItem(s.index, reference);
  }
}

bool TPDFDocument::WriteDocument(TVellixStream& stream) {
  // The file is written in large pieces and its offsets counted here: one system call per object
  // (and one more to ask the position) made most of the cost of writing a small document.
  const int64_t start = stream.GetPosition();
  if (start < 0) throw std::runtime_error("write failed");
  int64_t done = 0;
  std::string pending;
  auto flush = [&] {
    if (!pending.empty() && !stream.WriteBytes(pending)) throw std::runtime_error("write failed");
    pending.clear();
  };
  auto write = [&](std::string_view bytes) {
    done += static_cast<int64_t>(bytes.size());
    if (pending.size() + bytes.size() > kWriteChunk) flush();
    if (bytes.size() >= kWriteChunk) {
      if (!stream.WriteBytes(bytes)) throw std::runtime_error("write failed");
    } else {
      pending += bytes;
    }
  };
  auto position = [&] { return start + done; };
  // Lost pages of the tree become their blank pages first: the written tree names no missing object.
  if (pageTree_ && pageTree_->mendBrokenKids) pageTree_->MendLostPages();
  write("%PDF-" + version_ + "\n");
  write(std::string("%\xE2\xE3\xCF\xD3\n"));

  // Object streams are not written: their objects become ordinary objects.
  std::unordered_set<int32_t> objectStreamNumbers;
  int32_t highest = 0;
  for (const auto& indObj : indObjs_) {
    if (indObj->compressed) objectStreamNumbers.insert(indObj->objectStreamNumber);
    highest = std::max(highest, indObj->objectNumber);
  }
  const bool encrypt = EncryptionState() == 1 && !FileKey().empty();
  std::map<int32_t, Record> records;

  // The list grows only by the streams that objects held in place (MoveInPlaceStreams), which are
  // written after them.
  for (size_t i = 0; i < indObjs_.size(); ++i) {
    TPDFIndObj& indObj = *indObjs_[i];
    if (indObj.objectNumber <= 0 || objectStreamNumbers.count(indObj.objectNumber)) continue;
    highest = std::max(highest, indObj.objectNumber);
    std::string text;
    if (!indObj.loaded && !indObj.compressed) {
      text = indObj.RawText();
      // Text that is not the object (a wrong offset), that is cut off, or that holds a stream (whose
      // /Length may be wrong, or whose end keyword may be missing) is written from its parse.
      const size_t end = text.rfind("endobj");
      const bool stream = text.find("stream") != std::string::npos;
      if (end == std::string::npos || stream || !HasObjectHeader(text, indObj.objectNumber, indObj.generation)) {
        indObj.GetObject();
        MoveInPlaceStreams(indObj);
        text = indObj.ToText();
      } else {
        text.resize(end + 6);
      }
    } else {
      indObj.GetObject();
      MoveInPlaceStreams(indObj);
      if (encrypt && indObj.decrypted && indObj.object) {
        // The enciphered form is written from a copy; the document keeps its plain values.
        TPDFObject* copy = store_->CopyObject(indObj.object);
        CryptObjectValues(indObj.objectNumber, std::max(0, indObj.generation), copy, false);
        text = std::to_string(indObj.objectNumber) + " " + std::to_string(std::max(0, indObj.generation)) + " obj\n" +
               copy->ToText();
        if (text.back() != '\n') text += '\n';
        text += "endobj\n";
        copy->Release();
      } else {
        text = indObj.ToText();
      }
    }
    // A stream whose data could not be read would be written as null: the page that shows it would
    // come out blank while the save reports success.
    if (indObj.damaged) {
      errorText_ = "damaged object " + std::to_string(indObj.objectNumber);
      throw std::runtime_error(errorText_);
    }
    if (!EndsWithLineEnd(text)) text += '\n';
    Record& record = records[indObj.objectNumber];
    record.offset = position();
    record.generation = std::max(0, indObj.generation);
    record.inUse = true;
    write(text);
  }

  const int64_t xrefPosition = position();
  std::string table = "xref\n";
  const int64_t size = static_cast<int64_t>(highest) + 1;
  if (size <= kDenseTableLimit || size <= 4 * static_cast<int64_t>(records.size())) {
    // One subsection; the numbers without an object form the list of free entries, object 0 first.
    std::vector<int32_t> freeNumbers;
    for (int32_t n = 1; n <= highest; ++n)
      if (!records.count(n)) freeNumbers.push_back(n);
    table += "0 " + std::to_string(size) + "\n";
    table += XRefLine(freeNumbers.empty() ? 0 : freeNumbers.front(), 65535, false);
    size_t nextFree = 1;
    for (int32_t n = 1; n <= highest; ++n) {
      auto it = records.find(n);
      if (it != records.end()) {
        table += XRefLine(it->second.offset, it->second.generation, true);
      } else {
        table += XRefLine(nextFree < freeNumbers.size() ? freeNumbers[nextFree] : 0, 0, false);
        ++nextFree;
      }
    }
  } else {
    table += "0 1\n" + XRefLine(0, 65535, false);
    for (auto it = records.begin(); it != records.end();) {
      auto run = it;
      int32_t n = it->first;
      int32_t runCount = 0;
      while (it != records.end() && it->first == n) {
        ++it;
        ++n;
        ++runCount;
      }
      table += std::to_string(run->first) + " " + std::to_string(runCount) + "\n";
      for (auto r = run; r != it; ++r) table += XRefLine(r->second.offset, r->second.generation, true);
    }
  }
  write(table);

  trailer_->Remove("XRefStm");
  // The table just written has this size, whatever the loaded file said.
  trailer_->SetValue("Size", store_->NewNumeric(static_cast<double>(size)));
  write("trailer\n" + trailer_->ToText());
  write("startxref\n" + std::to_string(xrefPosition) + "\n%%EOF\n");
  flush();
  return true;
}

// ---- fonts ----

TPDFFont* TPDFDocument::AddStandardFont(int32_t index) {
  if (index < 0 || index > 13) return nullptr;
  auto font = std::make_unique<TPDFFont>(store_.get(), "VellixF" + NewRandomTag());
  font->SetupStandardFont(StandardFontName(index + 1), index + 1);
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

TPDFIndRef* TPDFDocument::AddFormFont(int32_t index) {
  if (index < 0 || index > 13) index = 4;
  auto font = std::make_unique<TPDFFont>(store_.get(), kFormFontNames[index]);
  font->SetupStandardFont(StandardFontName(index + 1), index + 1);
  TPDFFont* raw = font.get();
  fonts_.push_back(std::move(font));
  if (acroForm_) acroForm_->AddFontResource(raw);
  return raw->reference;
}

TPDFFont* TPDFDocument::FontByIndex(int32_t index) const {
  if (index < 0 || index >= FontCount()) return nullptr;
  return fonts_[static_cast<size_t>(index)].get();
}

bool TPDFDocument::HasFont(const TPDFFont* font) const {
  return font && std::any_of(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.get() == font; });
}

TPDFObject* TPDFDocument::ObjectListItem(int32_t index) const {
  if (index < 0 || index >= ObjectListCount()) return nullptr;
  return objectList_[static_cast<size_t>(index)];
}

// ---- pages ----

int32_t TPDFDocument::GetPageRotation() {
  TPDFDictionary* page = pageTree_ ? pageTree_->GetCurrentPageDict() : nullptr;
  if (!page) return 0;
  TPDFObject* value = pageTree_->FindInheritedValue(page, "Rotate");
  if (auto* ref = PDFCast<TPDFIndRef>(value)) value = ref->GetTarget();
  auto* number = PDFCast<TPDFNumeric>(value);
  return number ? number->GetInteger() : 0;
}

bool TPDFDocument::SetPageRotation(int32_t angle) {
  if (angle % 90 != 0) return false;
  TPDFDictionary* page = pageTree_ ? pageTree_->GetCurrentPageDict() : nullptr;
  if (!page) return false;
  page->Remove("Rotate");
  page->SetValue("Rotate", store_->NewNumeric(angle));
  return true;
}

bool TPDFDocument::DeflateAllPages() {
  if (!pageTree_) return true;
  const int32_t count = pageTree_->GetPageCount();
  for (int32_t page = 1; page <= count; ++page) {
    pageTree_->SelectPage(page);
    if (pageTree_->GetCurrentPage() != page) continue;
    pageTree_->CompressContentStreams();
  }
  return true;
}

bool TPDFDocument::IsIndRef(const TPDFObject* object) {
  try {
    return object && object->Kind() == TPDFKind::IndRef;
  } catch (...) {
    return false;
  }
}

bool TPDFDocument::IsDictionary(const TPDFObject* object) {
  try {
    return object && object->Kind() == TPDFKind::Dictionary;
  } catch (...) {
    return false;
  }
}
