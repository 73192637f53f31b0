// Little-endian integers as every store file holds them (headers, free-list
// links, index pages), and as the tools that read those files raw decode
// them. On a little-endian machine one plain move does; elsewhere the bytes
// are put together one by one.
#ifndef COMMON_STORE_INT_CODEC_H_
#define COMMON_STORE_INT_CODEC_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace store {

inline void PutInt32(std::uint8_t* at, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &bits, 4);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

inline std::int32_t GetInt32(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, at, 4);
  } else {
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | at[i];
  }
  return static_cast<std::int32_t>(bits);
}

inline void PutUint16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t GetUint16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace store

#endif  // COMMON_STORE_INT_CODEC_H_
