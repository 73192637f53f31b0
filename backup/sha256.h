// SHA-256 (FIPS 180-4) of a byte stream, for the checksums a backup archive
// carries for each file it holds. Fed in pieces of any size, so a file is
// hashed while it is copied; no outside library is involved.
#ifndef BACKUP_SHA256_H_
#define BACKUP_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace backup {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  // Adds bytes to the message. REQUIRES: Finish has not been called.
  void Update(const void* data, std::size_t length);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // Pads the message and returns its digest; the object is spent afterwards.
  Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;      // bytes waiting in buffer_
  std::uint64_t total_bytes_ = 0;  // message length so far
};

// The digest as 64 lower-case hexadecimal digits.
std::string ToHex(const Sha256::Digest& digest);
// The SHA-256 of `bytes` as lower-case hexadecimal.
std::string Sha256Hex(std::string_view bytes);

}  // namespace backup

#endif  // BACKUP_SHA256_H_
