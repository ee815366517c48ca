/*
 * Reads an Encrypt dictionary into plain values, tests passwords against it and ciphers the
 * strings and streams of one object at a time. Analyse must run first, since the password checks
 * and the key derivation work from the fields it fills. CheckPassword picks a key mode and lets
 * CheckAs leave a candidate file key in workKey_; ApplyPassword copies that to fileKey_ once a
 * password is accepted. KeyFor then mixes the file key with an object's number and generation.
 * CryptTree walks an object and asks a callback for the method and key of each string or stream,
 * so one walk serves both public ciphering calls.
 */
#include "pdf/core/file/TPDFSecurityHandler.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "pdf/core/file/VellixCrypt.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/VellixMD5.h"
#include "pdf/core/objects/VellixStructure.h"
#include "platform/crypto.h"

namespace {

// The explicit length is needed because the bytes include zeros; built from the bare literal, the
// string would end at the first of them.
const std::string kPad(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

// Key modes: which cipher and key size the file uses.
constexpr uint8_t kModeRC4_40 = 0;
constexpr uint8_t kModeRC4 = 1;
constexpr uint8_t kModeAES128 = 2;
constexpr uint8_t kModeAES256 = 3;

// The result is 32 bytes whatever the input: a 6-byte password is followed by the first 26 bytes
// of kPad, a 40-byte one is cut to 32, and an empty one gives kPad itself.
std::string Pad(std::string_view password) {
  std::string padded(password.substr(0, 32));
  padded += kPad;
  padded.resize(32);
  return padded;
}

std::string MD5(std::string_view bytes) { return MD5DigestToBytes(MD5OfString(bytes)); }

// Lowest byte first, regardless of the machine's byte order: object number 258 with count 3 gives
// 02 01 00.
std::string LowBytes(uint32_t value, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

std::string XorKey(std::string_view key, int value) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ value);
  return out;
}

// The hash of revisions 5 and 6 (SHA-256, and for 6 the rounds of SHA-2 and AES-128).
std::string HashR56(int revision, std::string_view password, std::string_view salt, std::string_view userData) {
  // Only the first 127 bytes of the password count, in the first hash and in each round alike, so
  // longer passwords that share them are equivalent.
  password = password.substr(0, 127);
  std::string input;
  input.append(password).append(salt).append(userData);
  std::string k = platform::Sha256(input);
  if (revision < 6) return k;
  for (int round = 0;; ++round) {
    std::string piece;
    piece.append(password).append(k).append(userData);
    std::string k1;
    k1.reserve(piece.size() * 64);
    // The 64 repetitions make the input a multiple of 16 bytes whatever the length of the piece,
    // so it fills whole AES blocks.
    for (int i = 0; i < 64; ++i) k1 += piece;
    const std::string e = platform::AesCbcEncrypt(k.substr(0, 16), k.substr(16, 16), k1);
    int sum = 0;
    // 256 leaves remainder 1 when divided by 3, so the sum of the 16 bytes has the same remainder
    // as the 128-bit number they form, and no big-number arithmetic is needed.
    for (int i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[i]);
    switch (sum % 3) {
      case 0:
        k = platform::Sha256(e);
        break;
      case 1:
        k = platform::Sha384(e);
        break;
      default:
        k = platform::Sha512(e);
        break;
    }
    // At least 64 rounds run. With round at 63 the loop ends if the last cipher byte is at most
    // 32, with round at 64 if it is at most 33, and so on; the limit grows by one each round, so
    // the loop must end.
    if (round >= 63 && static_cast<uint8_t>(e.back()) <= round + 1 - 32) break;
  }
  // The last digest may be 32, 48 or 64 bytes long, depending on the branch taken; the callers
  // need exactly 32.
  return k.substr(0, 32);
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Separates "not enciphered" from "not understood", which both return None. A missing filter name
// or Identity is None with known true; a name that CF lacks, or a CFM value not listed here, sets
// known to false so that Analyse can refuse it.
TPDFCryptMethod MethodOfFilter(TPDFDictionary* cf, TPDFObject* filterName, bool& known) {
  known = true;
  auto* name = PDFCast<TPDFName>(filterName);
  if (!name || name->GetValue() == "Identity") return TPDFCryptMethod::None;
  auto* filter = cf ? PDFCast<TPDFDictionary>(cf->GetValue(name->GetValue(), true)) : nullptr;
  if (!filter) {
    known = false;
    return TPDFCryptMethod::None;
  }
  auto* cfm = PDFCast<TPDFName>(filter->GetValue("CFM", true));
  const std::string method = cfm ? cfm->GetValue() : "None";
  if (method == "V2") return TPDFCryptMethod::RC4;
  if (method == "AESV2") return TPDFCryptMethod::AESV2;
  if (method == "AESV3") return TPDFCryptMethod::AESV3;
  if (method == "None") return TPDFCryptMethod::None;
  known = false;
  return TPDFCryptMethod::None;
}

}  // namespace

void TPDFSecurityHandler::Clear() { *this = TPDFSecurityHandler(); }

// V_ is set only after Analyse has recognised the whole combination of entries, so an encrypted
// file whose V_ is still 0 is one this handler cannot open.
uint8_t TPDFSecurityHandler::State() const {
  if (!encrypted_) return 0;
  return V_ != 0 ? 1 : 2;
}

void TPDFSecurityHandler::Analyse(bool encrypted, TPDFDictionary* encrypt, std::string firstFileID) {
  // Methods and password entries are reset ahead of the early returns, so that a second call
  // cannot mix O, U or the filters of an earlier dictionary with the new one.
  keyLength_ = R_ = V_ = 0;
  O_.clear();
  U_.clear();
  OE_.clear();
  UE_.clear();
  aes_ = false;
  encryptMetadata_ = true;
  stringMethod_ = streamMethod_ = fileMethod_ = TPDFCryptMethod::None;
  namedMethods_.clear();
  firstFileID_ = std::move(firstFileID);
  analysed_ = true;
  encrypted_ = encrypted;
  if (!encrypted_ || !encrypt) return;
  auto* filterName = PDFCast<TPDFName>(encrypt->GetValue("Filter", true));
  const std::string filter = filterName ? filterName->GetValue() : std::string();
  const int32_t v = encrypt->GetInteger("V", 0);
  const int32_t r = encrypt->GetInteger("R", 0);
  const int32_t length = encrypt->GetInteger("Length", 0);
  auto text = [&](std::string_view key) {
    auto* s = PDFCast<TPDFString>(encrypt->GetValue(key, true));
    return s ? s->GetValue() : std::string();
  };
  const std::string o = text("O"), u = text("U");
  // P is a 32-bit field; some writers give it unsigned (4294967292 for -4).
  int32_t p = 0;
  if (auto* number = PDFCast<TPDFNumeric>(encrypt->GetValue("P", true))) {
    // The range is tested before the conversion, because converting a double that the integer type
    // cannot hold is undefined. Going through uint32_t folds both spellings into one value;
    // anything outside the range leaves p at 0.
    const double value = number->GetValue();
    if (value >= -2147483648.0 && value <= 4294967295.0)
      p = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
  }
  permissions_ = p;
  if (auto* flag = PDFCast<TPDFBoolean>(encrypt->GetValue("EncryptMetadata", true)))
    encryptMetadata_ = flag->GetValue();
  if (filter != "Standard") return;

  // Called only once the form is accepted. Returning without it keeps V_ at 0, which State()
  // reports as 2 and CheckPassword answers with false.
  auto take = [&]() {
    R_ = r;
    V_ = v;
    O_ = o;
    U_ = u;
  };
  // V 1 means 40 bits whatever Length says; V 2 with a Length of 128 gives 128.
  if ((v == 1 || v == 2) && (r == 2 || r == 3 || r == 4)) {
    take();
    // Without /Length the key is 40 bits, the default of the standard.
    keyLength_ = v == 2 && length >= 40 ? length : 40;
    stringMethod_ = streamMethod_ = fileMethod_ = TPDFCryptMethod::RC4;
  } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
    auto* cf = PDFCast<TPDFDictionary>(encrypt->GetValue("CF", true));
    bool knownString = false, knownStream = false, knownFiles = true;
    const TPDFCryptMethod strings = MethodOfFilter(cf, encrypt->GetValue("StrF", true), knownString);
    const TPDFCryptMethod streams = MethodOfFilter(cf, encrypt->GetValue("StmF", true), knownStream);
    // Embedded files may have a filter of their own (EFF); without one they follow StmF.
    TPDFObject* eff = encrypt->GetValue("EFF", true);
    const TPDFCryptMethod files = eff ? MethodOfFilter(cf, eff, knownFiles) : streams;
    // One filter that is not understood rejects the whole dictionary, rather than leaving some of
    // the content to be read with the wrong method.
    if (!knownString || !knownStream || !knownFiles) return;
    const bool v5 = v == 5;
    // The AES-256 method belongs to revisions 5 and 6 only, and they use nothing else.
    for (TPDFCryptMethod m : {strings, streams, files})
      if ((m == TPDFCryptMethod::AESV3) != v5 && m != TPDFCryptMethod::None) return;
    // Streams may name any filter of CF in a /Crypt filter of their own.
    for (int32_t i = 0; cf && i < cf->GetCount(); ++i) {
      TPDFName* name = nullptr;
      TPDFObject* value = nullptr;
      cf->GetEntry(i, name, value);
      bool known = false;
      const TPDFCryptMethod m = name ? MethodOfFilter(cf, name, known) : TPDFCryptMethod::None;
      // Filters that are unknown or belong to the other key scheme are left out of the map, not
      // rejected, since the file may never use them; StreamMethod falls back to the default method
      // for such names.
      if (known && ((m == TPDFCryptMethod::AESV3) == v5 || m == TPDFCryptMethod::None))
        namedMethods_[name->GetValue()] = m;
    }
    take();
    stringMethod_ = strings;
    streamMethod_ = streams;
    fileMethod_ = files;
    // One AES method among the three is enough to set aes_, and for V 4 this fixes the key at 128
    // bits even when another of them is RC4.
    for (TPDFCryptMethod m : {strings, streams, files})
      if (m == TPDFCryptMethod::AESV2 || m == TPDFCryptMethod::AESV3) aes_ = true;
    if (v5) {
      keyLength_ = 256;
      OE_ = text("OE");
      UE_ = text("UE");
    } else if (aes_) {
      keyLength_ = 128;
    } else {
      // The crypt filter's /Length is meant in bits, but is often written in bytes.
      int32_t bits = 0;
      for (TPDFObject* name : {encrypt->GetValue("StmF", true), encrypt->GetValue("StrF", true)}) {
        auto* n = PDFCast<TPDFName>(name);
        auto* f = n && cf ? PDFCast<TPDFDictionary>(cf->GetValue(n->GetValue(), true)) : nullptr;
        const int32_t value = f ? f->GetInteger("Length", 0) : 0;
        // A value up to 32 is taken as bytes, so 16 becomes 128, while 128 stays as it is. StmF is
        // looked at first, and StrF counts only when StmF gave nothing.
        if (value > 0 && bits == 0) bits = value <= 32 ? value * 8 : value;
      }
      if (bits == 0) bits = length >= 40 ? length : 128;
      keyLength_ = bits;
    }
  }
}

// Depends on keyMode_, so CheckPassword must have set it before a key is derived. Revision 2
// always has 5 bytes; otherwise the bit length is divided by 8 and held between 5 and 16, so 128
// bits give 16 bytes.
uint8_t TPDFSecurityHandler::KeyBytes() const {
  if (keyMode_ == kModeAES256) return 32;
  if (keyMode_ == kModeAES128) return 16;
  if (R_ == 2) return 5;
  return static_cast<uint8_t>(std::clamp(keyLength_ / 8, 5, 16));
}

// The hash input must keep this exact order: padded password, 32 bytes of O, the permissions
// lowest byte first, then the file ID. A change to any of them gives another key, which is why the
// permissions and the ID cannot be edited without enciphering the file anew.
std::string TPDFSecurityHandler::UserKey(const std::string& password) const {
  const uint8_t n = KeyBytes();
  std::string input =
      Pad(password) + O_.substr(0, 32) + LowBytes(static_cast<uint32_t>(permissions_), 4) + firstFileID_;
  if (R_ >= 4 && !encryptMetadata_) input += std::string(4, '\xFF');
  std::string key = MD5(input);
  // From revision 3 the digest is hashed 50 more times, and each round takes only the first n
  // bytes of the one before.
  if (R_ >= 3)
    for (int i = 0; i < 50; ++i) key = MD5(key.substr(0, n));
  return key.substr(0, n);
}

// Computes what U should hold for this file key. Revision 2 enciphers the padding once. Later
// revisions encipher a hash of padding and file ID 20 times, first with the key itself and then
// with each key byte XORed with 1 to 19; the 16 zero bytes only fill the value up to 32.
std::string TPDFSecurityHandler::UserValue(const std::string& fileKey) const {
  if (R_ == 2) return RC4Crypt(fileKey, kPad);
  std::string value = RC4Crypt(fileKey, MD5(kPad + firstFileID_));
  for (int i = 1; i <= 19; ++i) value = RC4Crypt(XorKey(fileKey, i), value);
  return value + std::string(16, '\0');
}

// Uses neither the file ID nor the permissions, only the password. The extra rounds hash the whole
// 16-byte digest, unlike those of UserKey, and the cut to the key length comes at the end.
std::string TPDFSecurityHandler::OwnerRC4Key(const std::string& password) const {
  std::string d = MD5(Pad(password));
  if (R_ >= 3)
    for (int i = 0; i < 50; ++i) d = MD5(d);
  return d.substr(0, KeyBytes());
}

bool TPDFSecurityHandler::CheckAs(const std::string& password, TPDFPasswordRole role) {
  workKey_.clear();
  const bool owner = role == TPDFPasswordRole::Owner;
  if (keyMode_ == kModeAES256) {
    // The owner hash covers the user entry; the user hash covers nothing more.
    const std::string& entry = owner ? O_ : U_;
    const std::string& keyEntry = owner ? OE_ : UE_;
    // O and U each hold a 32-byte hash, an 8-byte salt for the check and an 8-byte salt for the
    // key, 48 bytes in all. The size test must come first, as the substr calls below would throw
    // on a shorter entry.
    if (entry.size() < 48 || keyEntry.size() < 32 || (owner && U_.size() < 48)) return false;
    const std::string userData = owner ? U_.substr(0, 48) : std::string();
    if (HashR56(R_, password, entry.substr(32, 8), userData) != entry.substr(0, 32)) return false;
    // The second salt gives a different hash, which is not compared with anything but deciphers
    // the 32-byte file key stored in OE or UE.
    const std::string key = HashR56(R_, password, entry.substr(40, 8), userData);
    workKey_ = platform::AesCbcDecrypt(key, std::string(16, '\0'), keyEntry.substr(0, 32));
    return true;
  }
  if (owner) {
    // The owner password deciphers the user password from /O, which is then checked as such.
    if (O_.empty()) return false;
    const std::string rc4Key = OwnerRC4Key(password);
    std::string userPassword = O_.substr(0, 32);
    if (R_ == 2) {
      userPassword = RC4Crypt(rc4Key, userPassword);
    } else {
      // Runs from 19 down to 0 to undo passes that were applied from 0 up to 19, the last pass
      // first.
      for (int i = 19; i >= 0; --i) userPassword = RC4Crypt(XorKey(rc4Key, i), userPassword);
    }
    // The recovered password is already 32 bytes long, so Pad leaves it unchanged. The nested call
    // goes no deeper, because its role is User, and it sets workKey_ on success.
    return CheckAs(userPassword, TPDFPasswordRole::User);
  }
  const std::string key = UserKey(password);
  const std::string userValue = UserValue(key);
  // From revision 3 only the first 16 bytes of U carry the computed value; the rest is filler and
  // must not be compared.
  const size_t compared = R_ == 2 ? 32 : 16;
  if (U_.size() < compared || userValue.compare(0, compared, U_, 0, compared) != 0) return false;
  workKey_ = key;
  return true;
}

// Overwrites keyMode_ and workKey_ but leaves fileKey_ and the accepted password alone, so a
// password can be tested while the document stays open with another one.
bool TPDFSecurityHandler::CheckPassword(const std::string& password, TPDFPasswordRole role) {
  if (State() == 0) return password.empty();
  if (V_ == 0) return false;
  // The revision is asked first, then AES, then the key length: revision 6 gives AES-256, revision
  // 4 with an AES filter gives AES-128, and revision 3 with 128 bits gives kModeRC4.
  keyMode_ = R_ >= 5 ? kModeAES256 : aes_ ? kModeAES128 : (R_ == 2 || keyLength_ <= 40) ? kModeRC4_40 : kModeRC4;
  if (CheckAs(password, role)) return true;
  // Older revisions take the password in PDFDocEncoding; callers hand over UTF-8.
  if (R_ <= 4 && !IsAscii(password)) {
    const std::string encoded = WideToPDFText(UTF8ToWide(password));
    // A result that starts with FE FF, the UTF-16 byte order mark, is not in PDFDocEncoding and is
    // not tried; neither is one equal to the bytes that have just failed.
    if (encoded.rfind("\xFE\xFF", 0) != 0 && encoded != password) return CheckAs(encoded, role);
  }
  return false;
}

void TPDFSecurityHandler::ApplyPassword(const std::string& password) {
  // The owner check runs only when the user check fails, so workKey_ holds the key of the check
  // that succeeded. The "!" in front keeps an accepted empty password apart from no password at
  // all.
  if (CheckPassword(password, TPDFPasswordRole::User) || CheckPassword(password, TPDFPasswordRole::Owner)) {
    acceptedPassword_ = "!" + password;
    fileKey_ = workKey_;
  } else {
    acceptedPassword_.clear();
  }
}

// AESV3 uses the file key for every object. The other methods hash it with three bytes of the
// number and two of the generation, so equal text in two objects is enciphered differently. The
// result is five bytes longer than the file key but at most 16: a 5-byte key gives 10 bytes, a
// 16-byte key gives 16.
std::string TPDFSecurityHandler::KeyFor(TPDFCryptMethod method, int32_t number, int32_t generation) const {
  if (method == TPDFCryptMethod::None || fileKey_.empty()) return {};
  if (method == TPDFCryptMethod::AESV3) return fileKey_;
  std::string input =
      fileKey_ + LowBytes(static_cast<uint32_t>(number), 3) + LowBytes(static_cast<uint32_t>(generation), 2);
  if (method == TPDFCryptMethod::AESV2) input += "sAlT";
  return MD5(input).substr(0, std::min<size_t>(fileKey_.size() + 5, 16));
}

std::string TPDFSecurityHandler::ObjectKey(int32_t number, int32_t generation) const {
  return KeyFor(streamMethod_ != TPDFCryptMethod::None ? streamMethod_ : stringMethod_, number, generation);
}

TPDFCryptMethod TPDFSecurityHandler::StreamMethod(TPDFDictionary* dictionary, bool& cryptFilter) const {
  cryptFilter = false;
  const std::string type = dictionary->GetTypeName();
  // Cross-reference streams are never enciphered; metadata only when the file says so.
  if (type == "XRef" || (type == "Metadata" && !encryptMetadata_)) return TPDFCryptMethod::None;
  // A /Crypt filter, always the first of the chain, names the crypt filter of this stream.
  TPDFObject* filter = dictionary->GetValue("Filter", true);
  TPDFObject* parms = dictionary->GetValue("DecodeParms", true);
  if (auto* list = PDFCast<TPDFArray>(filter)) {
    // Only the first filter of the chain is examined, together with the parameters at the same
    // position; an empty array counts as no filter.
    filter = list->GetCount() > 0 ? list->GetItemResolved(0) : nullptr;
    auto* parmsList = PDFCast<TPDFArray>(parms);
    parms = parmsList && parmsList->GetCount() > 0 ? parmsList->GetItemResolved(0) : nullptr;
  }
  if (auto* name = PDFCast<TPDFName>(filter); name && name->GetValue() == "Crypt") {
    cryptFilter = true;
    auto* p = PDFCast<TPDFDictionary>(parms);
    auto* named = p ? PDFCast<TPDFName>(p->GetValue("Name", true)) : nullptr;
    const std::string which = named ? named->GetValue() : "Identity";
    if (which == "Identity") return TPDFCryptMethod::None;
    const auto it = namedMethods_.find(which);
    // A name that Analyse did not record gets the default stream method.
    return it != namedMethods_.end() ? it->second : streamMethod_;
  }
  if (type == "EmbeddedFile") return fileMethod_;
  return streamMethod_;
}

namespace {

// Takes the /Crypt filter (the first of the chain) and its parameters out of a deciphered stream.
void RemoveCryptFilter(TPDFDictionary* dictionary) {
  // Filter and DecodeParms are parallel arrays, so the first item leaves both; otherwise the
  // remaining filters would be paired with the wrong parameters. When no filter is left, both
  // entries go.
  if (auto* list = PDFCast<TPDFArray>(dictionary->GetValue("Filter", true))) {
    list->Delete(0);
    if (auto* parms = PDFCast<TPDFArray>(dictionary->GetValue("DecodeParms", true)); parms && parms->GetCount() > 0)
      parms->Delete(0);
    if (list->GetCount() == 0) {
      dictionary->Remove("Filter");
      dictionary->Remove("DecodeParms");
    }
  } else {
    dictionary->Remove("Filter");
    dictionary->Remove("DecodeParms");
  }
}

}  // namespace

// Walks with an explicit stack instead of recursion, so deep nesting cannot exhaust the call
// stack. The plan is called with nullptr for a string and with the dictionary for a stream; a
// method of None leaves the data as it is.
void TPDFSecurityHandler::CryptTree(TPDFObject* root, const Plan& plan, bool decrypt) const {
  auto apply = [&](TPDFCryptMethod method, const std::string& key, const std::string& data) -> std::string {
    switch (method) {
      // RC4 is its own inverse, so the direction matters only for AES.
      case TPDFCryptMethod::RC4:
        return RC4Crypt(key, data);
      case TPDFCryptMethod::AESV2:
      case TPDFCryptMethod::AESV3:
        return decrypt ? AESDecryptWithIV(key, data) : AESEncryptWithIV(key, data);
      case TPDFCryptMethod::None:
        break;
    }
    return data;
  };
  std::vector<std::pair<TPDFObject*, int>> pending{{root, 0}};
  std::unordered_set<const TPDFObject*> seen;
  while (!pending.empty()) {
    auto [object, depth] = pending.back();
    pending.pop_back();
    // The seen set ends cycles and also keeps an object reached by two paths from being ciphered
    // twice, which for RC4 would bring back the input.
    if (!object || depth > TPDFStructure::kMaxNesting || !seen.insert(object).second) continue;
    switch (object->Kind()) {
      case TPDFKind::String: {
        auto* s = static_cast<TPDFString*>(object);
        const auto [method, key] = plan(nullptr, nullptr);
        if (method != TPDFCryptMethod::None) s->SetValue(apply(method, key, s->GetValue()));
        break;
      }
      case TPDFKind::Array: {
        auto* a = static_cast<TPDFArray*>(object);
        for (int32_t i = 0; i < a->GetCount(); ++i) pending.emplace_back(a->GetItem(i), depth + 1);
        break;
      }
      case TPDFKind::Dictionary: {
        auto* d = static_cast<TPDFDictionary*>(object);
        // A signature's /Contents is written in the clear.
        const bool signature = d->GetValue("ByteRange") && PDFCast<TPDFString>(d->GetValue("Contents"));
        for (int32_t i = 0; i < d->GetCount(); ++i) {
          TPDFName* key = nullptr;
          TPDFObject* value = nullptr;
          d->GetEntry(i, key, value);
          if (signature && key && key->GetValue() == "Contents") continue;
          pending.emplace_back(value, depth + 1);
        }
        break;
      }
      case TPDFKind::Stream: {
        auto* s = static_cast<TPDFStream*>(object);
        TPDFDictionary* d = s->GetDictionary();
        bool cryptFilter = false;
        const auto [method, key] = plan(d, &cryptFilter);
        // The plan has read the dictionary by now; RemoveCryptFilter must not run before it,
        // because the choice of method depends on the entries it takes out.
        if (method != TPDFCryptMethod::None) s->SetRawData(apply(method, key, s->GetData()));
        // Once deciphered, the stream's own crypt filter no longer applies to its data.
        if (decrypt && cryptFilter) RemoveCryptFilter(d);
        // The dictionary is queued too, since its strings are enciphered like those of other
        // objects.
        pending.emplace_back(d, depth + 1);
        break;
      }
      default:
        break;
    }
  }
}

// The strings share one key, worked out once before the walk. A stream's method can differ with
// its dictionary, so its key is derived inside the callback.
void TPDFSecurityHandler::CryptObjectValues(int32_t number, int32_t generation, TPDFObject* object,
                                            bool decrypt) const {
  const std::string stringKey = KeyFor(stringMethod_, number, generation);
  CryptTree(
      object,
      [&](TPDFDictionary* stream, bool* cryptFilter) -> std::pair<TPDFCryptMethod, std::string> {
        if (!stream) return {stringMethod_, stringKey};
        const TPDFCryptMethod method = StreamMethod(stream, *cryptFilter);
        return {method, KeyFor(method, number, generation)};
      },
      decrypt);
}

// Uses the given key as it stands, with no derivation from object number and generation, so the
// caller must pass a key that suits the object. One cipher, taken from aes_ and the revision,
// serves strings and streams alike.
void TPDFSecurityHandler::CryptValues(const std::string& key, TPDFObject* object, bool decrypt) const {
  const TPDFCryptMethod method =
      aes_ ? (R_ >= 5 ? TPDFCryptMethod::AESV3 : TPDFCryptMethod::AESV2) : TPDFCryptMethod::RC4;
  CryptTree(
      object,
      [&](TPDFDictionary* stream, bool*) -> std::pair<TPDFCryptMethod, std::string> {
        if (stream) {
          const std::string type = stream->GetTypeName();
          if (type == "XRef" || (type == "Metadata" && !encryptMetadata_)) return {TPDFCryptMethod::None, {}};
        }
        return {method, key};
      },
      decrypt);
}
