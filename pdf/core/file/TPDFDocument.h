#pragma once
// A PDF document read from bytes: the cross-reference turns into a table of indirect objects that are
// parsed only when first asked for, object streams are decoded once and cached, and encrypted files
// are opened through the standard security handler (TPDFSecurityHandler), which the document holds.
//
// The whole file is kept in memory; offsets and lengths are 32-bit, so a document is at most 2 GB.
// A document is used by one thread at a time: even reads load objects into it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/core/file/TPDFSecurityHandler.h"
#include "pdf/core/file/TPDFXRefRepair.h"
#include "pdf/core/objects/VellixNumberLists.h"
#include "pdf/core/objects/VellixStructure.h"

class TPDFDocument;
class TPDFPageTree;
class TPDFFont;
class TPDFForm;
class TVellixStream;
// Reader records, private to the loader (TPDFReaderRecords.h).
struct TPDFXRefEntry;
class TPDFObjectStream;

// One item of a document's outline as ReadOutlineTree lists it.
struct TPDFOutlineEntry {
  int32_t level = 1;
  std::u16string title;
  int32_t page = 0;  // 0: leads to no page of this document
};

// One indirect object of a document and its place in the file.
class TPDFIndObj {
 public:
  explicit TPDFIndObj(TPDFDocument& document) : document(&document) {}
  // The object, parsed on first use; nullptr only while it is being parsed (a reference to itself).
  TPDFObject* GetObject();
  void Load();
  // The object's text from the file bytes or from its object stream.
  std::string RawText();
  // Between the encrypted form of the file and plain values in memory (see the security handler).
  void Decrypt();
  void Encrypt();
  // "n g obj\n", the object's PDF text, "endobj\n" (the object loaded first).
  std::string ToText();
  // Replaces the object (held for the document); the former one is released.
  void SetObject(TPDFObject* object);

  TPDFDocument* document;
  int32_t objectNumber = 0;
  int32_t generation = 0;
  uint8_t loaded = 0;
  TPDFObject* object = nullptr;
  int32_t offset = 0;
  int32_t length = 0;
  uint8_t decrypted = 0;
  uint8_t compressed = 0;
  int32_t objectStreamNumber = 0;
  int32_t index = 0;
  // The object's text names a stream whose data could not be found: its value was lost on reading.
  uint8_t damaged = 0;
};

// Why the last load failed.
enum class TPDFLoadError : uint8_t {
  None,
  Unreadable,       // the input could not be read
  NoHeader,         // no PDF header
  NoXRef,           // no usable cross-reference
  NoPageTree,       // the catalog or its page tree cannot be read
  PageUnreadable,   // page 1 cannot be read
  PasswordRefused,  // an encrypted file whose password was not given or does not open it
};

class TPDFDocument {
 public:
  // The load password that means that none was given.
  static constexpr std::string_view kNoLoadPassword = "%%YWIJZPCPCNHJITKCMVKORMPDF%%";

  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  void Clear();
  // Load the whole input; false (and a cleared document) when it cannot be read. Nothing is raised.
  bool LoadFromStream(TVellixStream& stream);
  bool LoadFromString(std::string bytes);
  bool Parse();
  bool ReadXRef();
  // The file could be read only after mending it (cross-reference rebuilt or moved, catalog found by a
  // scan, pages collected, lost pages replaced by blank ones); RepairNote says what was done.
  bool Repaired() const;
  std::string RepairNote() const;

  TPDFIndObj* FindIndObj(int32_t number) const;
  TPDFIndObj* NewIndObj(TPDFObject* object);
  // Takes the indirect object out of the document (its object stays in the store).
  void RemoveIndObj(TPDFIndObj* indObj);
  void RebuildIndex();
  std::string GetObjectText(TPDFIndObj& indObj);

  TPDFDictionary* GetCatalog();
  TPDFDictionary* GetInfo();
  TPDFDictionary* GetPagesRoot();
  int32_t PageCount();
  int32_t PageNumberOf(TPDFIndRef* reference);

  // Standard security handler: these members forward to the handler the document holds.
  TPDFSecurityHandler& Security() { return security_; }
  uint8_t EncryptionState();
  void AnalyseEncryption();
  std::string ObjectKey(int32_t number, int32_t generation) const;
  TPDFArray* GetFileID();
  bool CheckPassword(const std::string& password, TPDFPasswordRole role);
  bool CheckUserPassword(const std::string& password);
  bool CheckOwnerPassword(const std::string& password);
  void ApplyPassword(const std::string& password);
  bool DecryptAll();
  void DecryptPageGraph(int32_t number, int32_t generation);
  void DecryptValues(const std::string& key, TPDFObject* object);
  void EncryptValues(const std::string& key, TPDFObject* object);
  // The values of an indirect object between the file's form and plain, each with its method's key.
  void CryptObjectValues(int32_t number, int32_t generation, TPDFObject* object, bool decrypt);

  TPDFStructure& Store() { return *store_; }
  TPDFDictionary* Trailer() const { return trailer_; }
  TPDFPageTree* PageTree() const { return pageTree_.get(); }
  const std::string& Version() const { return version_; }
  void SetVersion(std::string version) { version_ = std::move(version); }
  const std::string& FileBytes() const { return fileBytes_; }
  // The last load failed because the file is encrypted and no password given opened it.
  bool Refused() const { return refused_ != 0; }
  TPDFLoadError LoadError() const { return loadError_; }
  // The reason of the last failed load, copy or save in words; empty after success.
  const std::string& ErrorText() const { return errorText_; }
  void SetLoadPassword(std::string password) { loadPassword_ = std::move(password); }
  const std::string& AcceptedPassword() const { return security_.AcceptedPassword(); }
  const std::string& FileKey() const { return security_.FileKey(); }
  int32_t Revision() const { return security_.Revision(); }
  int32_t IndObjCount() const { return static_cast<int32_t>(indObjs_.size()); }
  TPDFIndObj* IndObjAt(int32_t i) const {
    return i >= 0 && i < IndObjCount() ? indObjs_[static_cast<size_t>(i)].get() : nullptr;
  }
  const std::vector<int32_t>& SectionOffsets() const { return sectionOffsets_; }

  // ---- New documents, saving, fonts, page copying (TPDFDocumentWriter.cpp, TPDFDocumentCopy.cpp) ----
  bool NewDocument();
  TPDFIndRef* NewIndirect(TPDFDictionary* dictionary);
  void SetInfoText(std::string_view key, std::u16string_view text);
  void SetInfoValue(std::string_view key, std::string bytes);
  // A complete new file with one cross-reference table; false when anything failed (the bytes written
  // so far stay in the stream).
  bool SaveToStream(TVellixStream& stream);
  bool SaveToFile(std::string_view path);
  // The last SaveToFile failed on the file itself (not created, or the disk refused the bytes), not on
  // a damaged object.
  bool FileWriteFailed() const { return fileWriteFailed_; }
  std::string SaveToString();
  TPDFFont* AddStandardFont(int32_t index);
  TPDFIndRef* AddFormFont(int32_t index);
  int32_t FontCount() const { return static_cast<int32_t>(fonts_.size()); }
  TPDFFont* FontByIndex(int32_t index) const;
  bool HasFont(const TPDFFont* font) const;
  int32_t ObjectListCount() const { return static_cast<int32_t>(objectList_.size()); }
  TPDFObject* ObjectListItem(int32_t index) const;
  int32_t GetPageRotation();
  bool SetPageRotation(int32_t angle);
  bool DeflateAllPages();
  // Copies the pages of the range text ("2-3", "1,4") of the source, with everything they use, to
  // the end of this document. False (with ErrorText) when a copied object was damaged in the source:
  // a page would lose content.
  bool CopyPages(TPDFDocument& source, std::string_view range);
  bool ReadAcroForm();
  void NewAcroForm();
  TPDFForm* AcroForm() const { return acroForm_.get(); }
  static bool IsIndRef(const TPDFObject* object);
  static bool IsDictionary(const TPDFObject* object);
  int32_t Permissions() const { return security_.Permissions(); }
  bool UsesAES() const { return security_.UsesAES(); }
  int32_t KeyLengthBits() const { return security_.KeyLengthBits(); }

  // ---- Outlines and destinations (TPDFDocumentOutline.cpp) ----
  TPDFIndRef* GetOutlines();
  TPDFIndRef* OutlineFirst();
  TPDFIndRef* OutlineChild(TPDFIndRef* item);
  TPDFIndRef* OutlineNext(TPDFIndRef* item);
  std::u16string OutlineTitle(TPDFIndRef* item);
  TPDFObject* OutlineDest(TPDFIndRef* item);
  TPDFObject* OutlineAction(TPDFIndRef* item);
  // The page an outline item leads to inside this document: its Dest, else the D of a GoTo action;
  // named destinations are looked up. 0 when it leads nowhere here.
  int32_t OutlineTargetPage(TPDFIndRef* item);
  // The page number of an explicit or named destination; 0 when none.
  int32_t DestinationPage(TPDFObject* destination);
  // The explicit array of a destination: the array itself, or what a name, a string or a dictionary
  // with D leads to through the destination tables; nullptr when none.
  TPDFArray* DestinationArray(TPDFObject* destination);
  int32_t PagesBefore(TPDFIndRef* page);
  // The outline items down to maxLevel, depth first in document order. Every item is listed once:
  // First/Next chains that come back to an item end there. Reading adds no Outlines entry.
  std::vector<TPDFOutlineEntry> ReadOutlineTree(int32_t maxLevel = 64, size_t maxItems = 100000);
  TPDFDictionary* NamesEntry(std::string_view key);
  TPDFObject* NamedDestination(const std::string& name);

  // The facade's measurement unit and origin corner for this document.
  double unitFactor = 1.0;
  int32_t originCorner = 0;

 private:
  friend class TPDFIndObj;

  // Reset of everything a parse builds; the file bytes and the load password stay.
  void ResetParsed();
  bool Fail(TPDFLoadError error);
  void NewPageTree(TPDFDictionary* root, bool mendLostPages = false);
  void OnEntry(int32_t number, int32_t value1, char kind, int32_t value2);
  void OnTrailer(const std::string& text);
  void OnSection(int32_t offset);
  bool ReadHeader();
  // How the cross-reference is read: as the file says; the same, with its place or every offset moved
  // by one amount; rebuilt by a scan of the whole file (TPDFDocumentRepair.cpp).
  enum class ReadMode { AsWritten, Moved, Rebuilt };
  bool ParseWith(ReadMode mode);
  bool XRefFitsFile() const;
  bool ReadMovedXRef();
  bool AdoptReading(const TPDFXRefReading& reading);
  bool RebuildFromScan();
  void IndexRepairedObjectStreams();
  void RecoverCatalog();
  TPDFDictionary* CollectPages();
  void NoteRepair(const std::string& note);
  void BuildIndirectObjects();
  void RemoveLinearization();
  TPDFDictionary* RootEntry(std::string_view key);
  TPDFObjectStream* ObjectStreamOf(TPDFIndObj& streamObj);

  // Security helpers.
  void ClearSecurity();
  std::string FirstFileID() const;

  // Writing.
  bool WriteDocument(TVellixStream& stream);
  void MoveInPlaceStreams(TPDFIndObj& holder);
  std::vector<std::unique_ptr<TPDFFont>> fonts_;
  std::vector<TPDFObject*> objectList_;
  uint8_t acroFormRead_ = 0;
  std::unique_ptr<TPDFForm> acroForm_;

  // Reading.
  std::unique_ptr<TPDFStructure> store_;
  TVLXSortedUniqueIntegerList seenNumbers_;
  std::vector<TPDFXRefEntry> entries_;
  int32_t entryCount_ = 0;
  std::vector<int32_t> sectionOffsets_;
  std::vector<std::unique_ptr<TPDFObjectStream>> objectStreams_;
  std::string version_;
  std::string fileBytes_;
  std::vector<std::unique_ptr<TPDFIndObj>> indObjs_;
  std::vector<int32_t> numberIndex_;
  std::vector<int32_t> positionIndex_;
  TPDFDictionary* trailer_ = nullptr;
  bool trailerTaken_ = false;
  std::unique_ptr<TPDFPageTree> pageTree_;
  uint8_t refused_ = 0;
  TPDFLoadError loadError_ = TPDFLoadError::None;
  std::string errorText_;
  bool fileWriteFailed_ = false;
  std::string loadPassword_{kNoLoadPassword};
  // What the repair of the last parse did; empty when the file was read as it stands.
  std::vector<std::string> repairNotes_;
  // The headers a rebuilding scan found (file order), and where each number's winning definition is.
  std::vector<TPDFScannedObject> scanned_;
  std::unordered_map<int32_t, int32_t> definedAt_;
  // The offset after the last "startxref" of fileBytes_, once searched (-1 before): each way of
  // reading a damaged file needs it, and the search may run over the whole file.
  int64_t startXRef_ = -1;
  // Nesting of object loads (a stream's Length or an object stream leads to another object).
  int loadDepth_ = 0;
  // Objects whose references the page-graph decryption has followed.
  std::unordered_set<int32_t> graphWalked_;

  TPDFSecurityHandler security_;
};

// The value stored under the name in a name tree (the PDF name-tree structure); nullptr when none.
TPDFObject* NameTreeLookup(TPDFDictionary* node, const std::string& name);
