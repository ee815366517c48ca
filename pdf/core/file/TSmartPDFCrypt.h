#pragma once
// The standard security handler of the information reader: the same TPDFSecurityHandler the document
// loader holds, so that the reader and the loader always agree on which passwords open a file, with
// the reader's answers about the file's security on top.
#include <cstdint>
#include <string>

#include "pdf/core/file/TPDFSecurityHandler.h"

class TPDFDictionary;
class TPDFObject;

class TSmartPDFCrypt {
 public:
  // Answers of SecurityValue.
  static constexpr uint8_t kNo = 0, kYes = 1, kPasswordEmpty = 2, kPasswordSet = 3, kAllowed = 4, kDenied = 5,
                           kPermitted = 6, kRC4_40 = 7, kRC4_128 = 8, kUnsupported = 9, kLowQualityPrint = 10,
                           kNone = 11, kAES128 = 12, kAES256 = 13;

  // encrypted: the file has an Encrypt entry; encrypt: its dictionary with references resolved
  // (nullptr when it is none); firstFileID: the first string of the trailer's ID.
  TSmartPDFCrypt(bool encrypted, const TPDFDictionary* encrypt, const std::string& firstFileID);
  TSmartPDFCrypt(const TSmartPDFCrypt&) = delete;
  TSmartPDFCrypt& operator=(const TSmartPDFCrypt&) = delete;

  // 0 not encrypted, 1 encrypted in a form this handler reads, 2 encrypted otherwise.
  uint8_t EncryptionState() const;
  // Keeps the key of the password when it opens the file (as user or owner); true when it does.
  bool SetPassword(const std::string& password);
  bool CheckPassword(const std::string& password, TPDFPasswordRole role);
  bool CheckUserPassword(const std::string& password);
  bool CheckOwnerPassword(const std::string& password);
  // "!" followed by the password that opened the file; empty when none did.
  const std::string& AcceptedPassword() const;
  bool HasKey() const;
  // Deciphers (or enciphers) the strings and stream data of an indirect object in place.
  void DecryptValues(int32_t number, int32_t generation, TPDFObject* object);
  void EncryptValues(int32_t number, int32_t generation, TPDFObject* object);
  uint8_t SecurityValue(int32_t index);
  uint32_t Permissions() const;
  int32_t Revision() const;

 private:
  TPDFSecurityHandler handler_;
  uint8_t state_ = 0;
};
