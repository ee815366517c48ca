#pragma once
// Facts of a PDF file read through TSmartPDFReader: the catalog and information dictionary, the page
// count, the number of form fields, usage rights, and the encryption with its password checks and
// security values. Information strings of an encrypted file are returned deciphered.
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/core/file/TSmartPDFCrypt.h"

class TSmartPDFReader;
class TPDFDictionary;
class TPDFIndRef;

class TSmartPDFInfo {
 public:
  // The reader must outlive this object.
  TSmartPDFInfo(TSmartPDFReader& reader, const std::string& password);
  ~TSmartPDFInfo();
  TSmartPDFInfo(const TSmartPDFInfo&) = delete;
  TSmartPDFInfo& operator=(const TSmartPDFInfo&) = delete;

  bool CheckPassword(const std::string& password);
  // Keeps the password, gives it to the security handler and reads the catalog again.
  void SetPassword(const std::string& password);
  bool IsOwnerPassword();
  // The information dictionary's text under the key (UTF-16); empty when there is none.
  std::u16string GetInfoText(std::string_view key);
  std::string GetSecurityValueText(int32_t index);
  bool HasUsageRights();
  std::u16string GetUsageRightsName();

  int32_t PageCount() const { return pageCount_; }
  int32_t FieldCount() const { return fieldCount_; }
  const std::string& Version() const { return version_; }
  // 0 not encrypted, 1 encrypted in a form the handler reads, 2 encrypted otherwise.
  uint8_t EncryptionState() const { return crypt_->EncryptionState(); }
  TSmartPDFCrypt& Crypt() { return *crypt_; }

 private:
  void ReadCatalog();
  void ReadAcroForm();
  TPDFDictionary* UsageRights();

  TSmartPDFReader& reader_;
  int32_t pageCount_ = 0;
  TPDFDictionary* catalog_ = nullptr;
  TPDFDictionary* info_ = nullptr;
  TPDFIndRef* infoReference_ = nullptr;
  std::string version_;
  std::string password_;
  int32_t fieldCount_ = 0;
  std::unique_ptr<TSmartPDFCrypt> crypt_;
};
