#include "backup/signature.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>

#include "backup/sha256.h"
#include "platform/files.h"
#include "platform/os.h"

namespace backup {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::string& KeyPathOverride() {
  static std::string path;
  return path;
}

std::string HexOf(const unsigned char* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool IsLowerHex(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Names the key without giving anything of it away.
std::string KeyId(const std::string& key) {
  return Sha256Hex("KELB3 installation key id\n" + key).substr(0, 16);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string InstallationKeyPath() {
  if (!KeyPathOverride().empty()) return KeyPathOverride();
  return platform::ResolveName(platform::ProgramDirectory() + kInstallationKeyName);
}

void UseInstallationKeyPath(const std::string& path) { KeyPathOverride() = path; }

std::optional<std::string> InstallationKey(std::string& error) {
  const std::string path = InstallationKeyPath();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path)) {
      if (lines->size() != 1 || !IsLowerHex(lines->front(), 2 * kKeyBytes)) {
        error = "the installation key " + path + " is damaged";
        return std::nullopt;
      }
      return lines->front();
    }
    if (platform::PathExists(path)) {
      error = "cannot read the installation key " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    unsigned char bytes[kKeyBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      error = "cannot make an installation key: no random numbers";
      return std::nullopt;
    }
    // Made only when missing: a second program making it at the same moment
    // finds it there and reads it.
    const std::string text = HexOf(bytes, sizeof bytes) + "\r\n";
    if (!platform::WriteNewFileSynced(path, text, 0600) && errno != EEXIST) {
      error = "cannot make the installation key " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  error = "cannot read the installation key " + path;
  return std::nullopt;
}

void SignManifest(Manifest& manifest, const std::string& key) {
  manifest.installation = KeyId(key);
  manifest.signature.clear();
  manifest.signature = HmacSha256Hex(key, FormatManifest(manifest));
}

Origin ManifestOrigin(const Manifest& manifest, const std::string& key) {
  if (manifest.signature.empty() && manifest.installation.empty()) return Origin::kUnsigned;
  if (manifest.installation != KeyId(key)) return Origin::kOtherInstallation;
  Manifest unsigned_manifest = manifest;
  unsigned_manifest.signature.clear();
  return SameText(HmacSha256Hex(key, FormatManifest(unsigned_manifest)), manifest.signature)
             ? Origin::kThisInstallation
             : Origin::kAltered;
}

std::string OriginText(Origin origin) {
  switch (origin) {
    case Origin::kThisInstallation:
      return "signed by this installation";
    case Origin::kOtherInstallation:
      return "signed by another installation";
    case Origin::kUnsigned:
      return "not signed";
    case Origin::kAltered:
      return "changed after it was made (its signature does not match)";
  }
  return {};
}

}  // namespace backup
