#include "pdf/core/file/TSmartPDFInfo.h"

#include "pdf/core/file/TSmartPDFReader.h"
#include "pdf/core/objects/PDFTextStrings.h"

namespace {

TPDFObject* ResolveIn(TSmartPDFReader& reader, TPDFObject* value) {
  if (auto* ref = PDFCast<TPDFIndRef>(value)) return reader.GetObject(ref->GetNumber());
  return value;
}

}  // namespace

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, const std::string& password) : reader_(reader) {
  version_ = reader.Version();
  const bool encrypted = reader.State() == TSmartPDFReader::kRead && reader.Encrypted();
  TPDFDictionary* encrypt = nullptr;
  std::string firstID;
  if (encrypted) {
    encrypt = PDFCast<TPDFDictionary>(reader.ResolveDeep(reader.GetTrailerDictionary("Encrypt")));
    if (TPDFDictionary* trailer = reader.Trailer()) {
      auto* id = PDFCast<TPDFArray>(ResolveIn(reader, trailer->GetValue("ID")));
      auto* first = id ? PDFCast<TPDFString>(ResolveIn(reader, id->GetItem(0))) : nullptr;
      if (first) firstID = first->GetValue();
    }
  }
  crypt_ = std::make_unique<TSmartPDFCrypt>(encrypted, encrypt, firstID);
  // Object streams of an encrypted file are deciphered with the key of the password accepted when
  // they are first read; without a key they are not kept, so that a later password can read them.
  reader.OnObjectStreamLoaded = [this](int32_t number, TPDFStream* stream) {
    if (crypt_->EncryptionState() != 1) return true;
    if (!crypt_->HasKey()) return false;
    crypt_->DecryptValues(number, 0, stream);
    return true;
  };
  SetPassword(password);
}

TSmartPDFInfo::~TSmartPDFInfo() { reader_.OnObjectStreamLoaded = nullptr; }

bool TSmartPDFInfo::CheckPassword(const std::string& password) {
  return crypt_->CheckUserPassword(password) || crypt_->CheckOwnerPassword(password);
}

void TSmartPDFInfo::SetPassword(const std::string& password) {
  password_ = password;
  const std::string before = crypt_->AcceptedPassword();
  crypt_->SetPassword(password);
  // Objects read from object streams with another key (or none) are read again.
  if (crypt_->EncryptionState() == 1 && crypt_->AcceptedPassword() != before) {
    reader_.ClearCaches();
    if (crypt_->HasKey()) reader_.IndexRepairedObjectStreams();
  }
  ReadCatalog();
  ReadAcroForm();
}

bool TSmartPDFInfo::IsOwnerPassword() { return crypt_->CheckOwnerPassword(password_); }

void TSmartPDFInfo::ReadCatalog() {
  catalog_ = nullptr;
  info_ = nullptr;
  infoReference_ = nullptr;
  pageCount_ = 0;
  if (reader_.State() != TSmartPDFReader::kRead || !reader_.Trailer()) return;
  catalog_ = reader_.GetTrailerDictionary("Root");
  infoReference_ = reader_.GetTrailerReference("Info");
  info_ = reader_.GetTrailerDictionary("Info");
  if (!catalog_) return;
  // The page count is the root's /Count, as the document's page tree counts pages.
  auto* pages = PDFCast<TPDFDictionary>(ResolveIn(reader_, catalog_->GetValue("Pages")));
  if (!pages) return;
  if (auto* count = PDFCast<TPDFNumeric>(ResolveIn(reader_, pages->GetValue("Count"))))
    pageCount_ = std::max(0, count->GetInteger());
}

void TSmartPDFInfo::ReadAcroForm() {
  fieldCount_ = 0;
  if (!catalog_) return;
  auto* form = PDFCast<TPDFDictionary>(ResolveIn(reader_, catalog_->GetValue("AcroForm")));
  auto* fields = form ? PDFCast<TPDFArray>(ResolveIn(reader_, form->GetValue("Fields"))) : nullptr;
  if (fields) fieldCount_ = fields->GetCount();
}

TPDFDictionary* TSmartPDFInfo::UsageRights() {
  if (!catalog_) return nullptr;
  auto* perms = PDFCast<TPDFDictionary>(ResolveIn(reader_, catalog_->GetValue("Perms")));
  return perms ? PDFCast<TPDFDictionary>(ResolveIn(reader_, perms->GetValue("UR3"))) : nullptr;
}

bool TSmartPDFInfo::HasUsageRights() { return UsageRights() != nullptr; }

std::u16string TSmartPDFInfo::GetUsageRightsName() {
  TPDFDictionary* ur3 = UsageRights();
  auto* name = ur3 ? PDFCast<TPDFString>(ResolveIn(reader_, ur3->GetValue("Name"))) : nullptr;
  return name ? PDFTextToWide(name->GetValue()) : std::u16string();
}

std::u16string TSmartPDFInfo::GetInfoText(std::string_view key) {
  if (!info_) return {};
  TPDFObject* value = info_->GetValue(key);
  int32_t number = 0, generation = 0;
  bool indirect = false;
  if (auto* ref = PDFCast<TPDFIndRef>(value)) {
    number = ref->GetNumber();
    generation = ref->GetGeneration();
    indirect = true;
    value = reader_.GetObject(number);
  } else if (infoReference_) {
    number = infoReference_->GetNumber();
    generation = infoReference_->GetGeneration();
    indirect = true;
  }
  if (!PDFCast<TPDFString>(value) && !PDFCast<TPDFStream>(value)) return {};
  // A copy is deciphered, so that the cached object keeps the bytes of the file.
  TPDFStructure& store = reader_.Store();
  TPDFObject* copy = store.CopyObject(value);
  if (indirect && crypt_->EncryptionState() == 1 && !reader_.IsCompressedObject(number))
    crypt_->DecryptValues(number, generation, copy);
  std::u16string text;
  if (auto* s = PDFCast<TPDFString>(copy))
    text = PDFTextToWide(s->GetValue());
  else if (auto* stream = PDFCast<TPDFStream>(copy))
    text = PDFTextToWide(stream->Decode());
  copy->Release();
  return text;
}

std::string TSmartPDFInfo::GetSecurityValueText(int32_t index) { return std::to_string(crypt_->SecurityValue(index)); }
