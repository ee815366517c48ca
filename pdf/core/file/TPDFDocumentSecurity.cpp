// The document's side of the standard security handler (TPDFSecurityHandler): the Encrypt entry of its
// trailer, the members that forward to the handler, and deciphering the document's objects in place.
#include <chrono>
#include <vector>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/VellixMD5.h"
#include "pdf/core/objects/VellixRoutines.h"

void TPDFDocument::ClearSecurity() { security_.Clear(); }

uint8_t TPDFDocument::EncryptionState() {
  if (!security_.Analysed()) AnalyseEncryption();
  return security_.State();
}

void TPDFDocument::AnalyseEncryption() {
  const bool encrypted = trailer_->GetValue("Encrypt") != nullptr;
  security_.Analyse(encrypted, PDFCast<TPDFDictionary>(trailer_->GetValue("Encrypt", true)), FirstFileID());
}

TPDFArray* TPDFDocument::GetFileID() {
  if (auto* id = PDFCast<TPDFArray>(trailer_->GetValue("ID", true))) return id;
  const std::string digest = MD5DigestToBytes(MD5OfString(
      VLXDoubleToStr(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count())));
  TPDFArray* id = store_->NewArrayOf(
      {store_->NewString(digest, TPDFString::kHexadecimal), store_->NewString(digest, TPDFString::kHexadecimal)});
  trailer_->SetValue("ID", id);
  security_.SetFirstFileID(digest);
  return id;
}

std::string TPDFDocument::FirstFileID() const {
  // A file without /ID derives its keys with an empty identifier, as the standard says; the trailer
  // is not changed by a password check.
  auto* id = PDFCast<TPDFArray>(trailer_->GetValue("ID", true));
  auto* first = id ? PDFCast<TPDFString>(id->GetItemResolved(0)) : nullptr;
  return first ? first->GetValue() : std::string();
}

std::string TPDFDocument::ObjectKey(int32_t number, int32_t generation) const {
  return security_.ObjectKey(number, generation);
}

bool TPDFDocument::CheckPassword(const std::string& password, TPDFPasswordRole role) {
  EncryptionState();
  return security_.CheckPassword(password, role);
}

bool TPDFDocument::CheckUserPassword(const std::string& password) {
  return CheckPassword(password, TPDFPasswordRole::User);
}

bool TPDFDocument::CheckOwnerPassword(const std::string& password) {
  return CheckPassword(password, TPDFPasswordRole::Owner);
}

void TPDFDocument::ApplyPassword(const std::string& password) {
  EncryptionState();
  security_.ApplyPassword(password);
}

void TPDFDocument::CryptObjectValues(int32_t number, int32_t generation, TPDFObject* object, bool decrypt) {
  security_.CryptObjectValues(number, generation, object, decrypt);
}

void TPDFDocument::DecryptValues(const std::string& key, TPDFObject* object) {
  security_.CryptValues(key, object, true);
}

void TPDFDocument::EncryptValues(const std::string& key, TPDFObject* object) {
  security_.CryptValues(key, object, false);
}

void TPDFIndObj::Decrypt() {
  if (decrypted) return;
  decrypted = 1;
  if (TPDFObject* o = GetObject()) document->CryptObjectValues(objectNumber, generation, o, true);
}

void TPDFIndObj::Encrypt() {
  if (!decrypted) return;
  if (TPDFObject* o = GetObject()) document->CryptObjectValues(objectNumber, generation, o, false);
  decrypted = 0;
}

bool TPDFDocument::DecryptAll() {
  if (EncryptionState() != 1 || security_.AcceptedPassword().empty()) return false;
  for (size_t i = 0; i < indObjs_.size(); ++i) {
    TPDFIndObj& indObj = *indObjs_[i];
    if (indObj.compressed || indObj.decrypted) continue;
    indObj.Decrypt();
  }
  TPDFObject* entry = trailer_->GetValue("Encrypt");
  trailer_->Remove("Encrypt");
  if (auto* ref = PDFCast<TPDFIndRef>(entry)) {
    const int32_t number = ref->GetNumber();
    ref->Release();
    if (TPDFIndObj* target = FindIndObj(number))
      if (PDFCast<TPDFDictionary>(target->GetObject())) RemoveIndObj(target);
  }
  security_.Invalidate();
  return true;
}

void TPDFDocument::DecryptPageGraph(int32_t number, int32_t) {
  if (EncryptionState() != 1 || security_.FileKey().empty()) return;
  std::vector<int32_t> pending{number};
  while (!pending.empty()) {
    const int32_t n = pending.back();
    pending.pop_back();
    TPDFIndObj* indObj = FindIndObj(n);
    // Objects of object streams are plain already, but what they refer to may not be: the walk goes
    // on through them. Each object is walked once.
    if (!indObj || !graphWalked_.insert(n).second) continue;
    indObj->Decrypt();
    // Everything the object refers to is deciphered too.
    std::vector<std::pair<TPDFObject*, int>> walk{{indObj->GetObject(), 0}};
    while (!walk.empty()) {
      auto [object, depth] = walk.back();
      walk.pop_back();
      if (!object || depth > TPDFStructure::kMaxNesting) continue;
      if (auto* ref = PDFCast<TPDFIndRef>(object)) {
        pending.push_back(ref->GetNumber());
      } else if (auto* a = PDFCast<TPDFArray>(object)) {
        for (int32_t i = 0; i < a->GetCount(); ++i) walk.emplace_back(a->GetItem(i), depth + 1);
      } else if (auto* d = PDFCast<TPDFDictionary>(object)) {
        for (int32_t i = 0; i < d->GetCount(); ++i) {
          TPDFName* key = nullptr;
          TPDFObject* value = nullptr;
          d->GetEntry(i, key, value);
          walk.emplace_back(value, depth + 1);
        }
      } else if (auto* s = PDFCast<TPDFStream>(object)) {
        // Form XObjects and images name their fonts and resources in their dictionaries.
        walk.emplace_back(s->GetDictionary(), depth + 1);
      }
    }
  }
}
