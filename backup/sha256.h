// SHA-256 of a byte stream, for the checksums a backup archive carries for
// each file it holds, and HMAC-SHA-256 for the signature of its manifest.
// Fed in pieces of any size, so a file is hashed while it is copied. The
// work is OpenSSL's libcrypto, which uses the processor's SHA instructions
// where there are some.
#ifndef BACKUP_SHA256_H_
#define BACKUP_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace backup {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  // Adds bytes to the message. REQUIRES: Finish has not been called.
  void Update(const void* data, std::size_t length);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // Pads the message and returns its digest; the object is spent afterwards.
  Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The digest as 64 lower-case hexadecimal digits.
std::string ToHex(const Sha256::Digest& digest);
// The SHA-256 of `bytes` as lower-case hexadecimal.
std::string Sha256Hex(std::string_view bytes);
// HMAC-SHA-256 of `message` under `key`, as lower-case hexadecimal.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace backup

#endif  // BACKUP_SHA256_H_
