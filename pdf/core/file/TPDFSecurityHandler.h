#pragma once
// The standard security handler on its own: reads an Encrypt dictionary, checks user and owner
// passwords, derives the file key and the per-object keys, and enciphers or deciphers the strings and
// streams of one object. Revisions 2 to 4 (RC4 and AES-128) follow the MD5-based algorithms; revisions
// 5 and 6 (AES-256) the SHA-2 based ones. The revision, not the key length, chooses the algorithm.
//
// It keeps no pointer into any document: everything it needs is copied when the dictionary is read,
// so the document loader and the information reader use the same handler and agree on every password.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

class TPDFDictionary;
class TPDFObject;

// The ways strings and streams of an encrypted file are enciphered.
enum class TPDFCryptMethod : uint8_t { None, RC4, AESV2, AESV3 };

// Which of the two passwords a check is made for.
enum class TPDFPasswordRole : uint8_t { User, Owner };

// The permission bits of the Encrypt dictionary's /P (bit n of the standard is 1 << (n - 1)).
namespace TPDFPermission {
constexpr uint32_t kPrint = 1u << 2;              // bit 3
constexpr uint32_t kModify = 1u << 3;             // bit 4
constexpr uint32_t kCopy = 1u << 4;               // bit 5
constexpr uint32_t kAnnotate = 1u << 5;           // bit 6
constexpr uint32_t kFillForms = 1u << 8;          // bit 9
constexpr uint32_t kExtract = 1u << 9;            // bit 10
constexpr uint32_t kAssemble = 1u << 10;          // bit 11
constexpr uint32_t kPrintHighQuality = 1u << 11;  // bit 12
}  // namespace TPDFPermission

class TPDFSecurityHandler {
 public:
  // Forgets the dictionary, the accepted password and the keys.
  void Clear();
  // Reads the Encrypt entry: `encrypted` tells whether the trailer has one at all, `encrypt` is its
  // dictionary (nullptr when it is none), firstFileID the first string of the trailer's /ID (empty when
  // there is none). A password accepted before stays accepted.
  void Analyse(bool encrypted, TPDFDictionary* encrypt, std::string firstFileID);
  bool Analysed() const { return analysed_; }
  // Asks for the dictionary to be read again at the next question (after the document changed it).
  void Invalidate() { analysed_ = false; }
  void SetFirstFileID(std::string id) { firstFileID_ = std::move(id); }

  // 0 not encrypted, 1 encrypted in a form this handler reads, 2 encrypted otherwise.
  uint8_t State() const;
  // True when the password is the file's user (or owner) password. A non-ASCII password given in UTF-8
  // is also tried in PDFDocEncoding for revisions up to 4. An unencrypted file takes only "".
  bool CheckPassword(const std::string& password, TPDFPasswordRole role);
  // Keeps the file key of the password when it opens the file as user or owner.
  void ApplyPassword(const std::string& password);
  // "!" followed by the password that opened the file; empty when none did.
  const std::string& AcceptedPassword() const { return acceptedPassword_; }
  const std::string& FileKey() const { return fileKey_; }

  int32_t Revision() const { return R_; }
  int32_t Version() const { return V_; }
  int32_t Permissions() const { return permissions_; }
  bool UsesAES() const { return aes_; }
  int32_t KeyLengthBits() const { return keyLength_; }

  // The key of one object for the method (empty when the method is None or no password was accepted).
  std::string KeyFor(TPDFCryptMethod method, int32_t number, int32_t generation) const;
  // The method of a stream of this file: its own /Crypt filter, else EFF for an embedded file, else StmF;
  // none for cross-reference streams and for metadata left in the clear. cryptFilter: the stream names
  // its crypt filter itself.
  TPDFCryptMethod StreamMethod(TPDFDictionary* dictionary, bool& cryptFilter) const;
  // The key of one object for the stream method (the string method when streams are not enciphered).
  std::string ObjectKey(int32_t number, int32_t generation) const;
  // The strings and stream data of one indirect object between the file's form and plain, each with
  // its method's key. A deciphered stream loses its /Crypt filter.
  void CryptObjectValues(int32_t number, int32_t generation, TPDFObject* object, bool decrypt) const;
  // Strings and streams under the object with one given key and the file's cipher.
  void CryptValues(const std::string& key, TPDFObject* object, bool decrypt) const;

 private:
  uint8_t KeyBytes() const;
  std::string UserKey(const std::string& password) const;
  std::string UserValue(const std::string& fileKey) const;
  std::string OwnerRC4Key(const std::string& password) const;
  // The check of one password in one encoding; on success workKey_ holds the file key.
  bool CheckAs(const std::string& password, TPDFPasswordRole role);
  // The method and key for a string (stream nullptr) or a stream (its dictionary; cryptFilter set when
  // it names its own crypt filter).
  using Plan = std::function<std::pair<TPDFCryptMethod, std::string>(TPDFDictionary* stream, bool* cryptFilter)>;
  void CryptTree(TPDFObject* root, const Plan& plan, bool decrypt) const;

  bool analysed_ = false;
  bool encrypted_ = false;
  std::string firstFileID_;
  int32_t keyLength_ = 0;
  int32_t R_ = 0;
  int32_t V_ = 0;
  std::string O_, U_, OE_, UE_;
  bool aes_ = false;
  bool encryptMetadata_ = true;
  int32_t permissions_ = 0;
  TPDFCryptMethod stringMethod_ = TPDFCryptMethod::None;
  TPDFCryptMethod streamMethod_ = TPDFCryptMethod::None;
  TPDFCryptMethod fileMethod_ = TPDFCryptMethod::None;
  // The crypt filters of CF by name, for streams that name theirs.
  std::map<std::string, TPDFCryptMethod> namedMethods_;
  uint8_t keyMode_ = 0;
  std::string acceptedPassword_;
  std::string fileKey_;
  std::string workKey_;
};
