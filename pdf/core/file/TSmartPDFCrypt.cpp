#include "pdf/core/file/TSmartPDFCrypt.h"

TSmartPDFCrypt::TSmartPDFCrypt(bool encrypted, const TPDFDictionary* encrypt, const std::string& firstFileID) {
  // The handler only reads the dictionary.
  handler_.Analyse(encrypted, const_cast<TPDFDictionary*>(encrypt), firstFileID);
  state_ = handler_.State();
}

uint8_t TSmartPDFCrypt::EncryptionState() const { return state_; }

bool TSmartPDFCrypt::SetPassword(const std::string& password) {
  handler_.ApplyPassword(password);
  return !handler_.AcceptedPassword().empty();
}

bool TSmartPDFCrypt::CheckPassword(const std::string& password, TPDFPasswordRole role) {
  return handler_.CheckPassword(password, role);
}

bool TSmartPDFCrypt::CheckUserPassword(const std::string& password) {
  return CheckPassword(password, TPDFPasswordRole::User);
}

bool TSmartPDFCrypt::CheckOwnerPassword(const std::string& password) {
  return CheckPassword(password, TPDFPasswordRole::Owner);
}

const std::string& TSmartPDFCrypt::AcceptedPassword() const { return handler_.AcceptedPassword(); }

bool TSmartPDFCrypt::HasKey() const { return state_ == 1 && !handler_.FileKey().empty(); }

void TSmartPDFCrypt::DecryptValues(int32_t number, int32_t generation, TPDFObject* object) {
  if (HasKey()) handler_.CryptObjectValues(number, generation, object, true);
}

void TSmartPDFCrypt::EncryptValues(int32_t number, int32_t generation, TPDFObject* object) {
  if (HasKey()) handler_.CryptObjectValues(number, generation, object, false);
}

uint32_t TSmartPDFCrypt::Permissions() const { return static_cast<uint32_t>(handler_.Permissions()); }

int32_t TSmartPDFCrypt::Revision() const { return handler_.Revision(); }

uint8_t TSmartPDFCrypt::SecurityValue(int32_t index) {
  if (index < 0 || index > 10) return kNone;
  if (state_ == 2) return kUnsupported;
  if (state_ == 0) {
    static constexpr uint8_t kPlain[11] = {kNo,        kPasswordEmpty, kPasswordEmpty, kAllowed,
                                           kPermitted, kPermitted,     kPermitted,     kPermitted,
                                           kPermitted, kPermitted,     kNone};
    return kPlain[index];
  }
  const uint32_t p = Permissions();
  const int32_t r = Revision();
  auto has = [&](uint32_t bit) { return (p & bit) != 0; };
  // Revision 2 knows only the first permission bits; the later ones exist from revision 3 on.
  const bool extended = r >= 3;
  switch (index) {
    case 0:
      return kYes;
    case 1:
      return CheckUserPassword(std::string()) ? kPasswordEmpty : kPasswordSet;
    case 2: {
      if (CheckOwnerPassword(std::string())) return kPasswordEmpty;
      const std::string& accepted = AcceptedPassword();
      if (!accepted.empty() && CheckOwnerPassword(accepted.substr(1))) return kPasswordEmpty;
      return kPasswordSet;
    }
    case 3:
      if (!has(TPDFPermission::kPrint)) return kDenied;
      return !extended || has(TPDFPermission::kPrintHighQuality) ? kAllowed : kLowQualityPrint;
    case 4:
      return has(TPDFPermission::kModify) ? kPermitted : kDenied;
    case 5:
      return has(TPDFPermission::kCopy) ? kPermitted : kDenied;
    case 6:
      return has(TPDFPermission::kAnnotate) ? kPermitted : kDenied;
    case 7:
      return extended && has(TPDFPermission::kFillForms) ? kPermitted : kDenied;
    case 8:
      return extended && has(TPDFPermission::kExtract) ? kPermitted : kDenied;
    case 9:
      return extended && has(TPDFPermission::kAssemble) ? kPermitted : kDenied;
    case 10:
      if (r >= 5) return kAES256;
      if (handler_.UsesAES()) return kAES128;
      return r == 2 || handler_.KeyLengthBits() <= 40 ? kRC4_40 : kRC4_128;
  }
  return kNone;
}
