#include "payroll_data/employee_details.h"

#include <cstddef>
#include <cstring>

#include "common/store/real.h"

namespace payroll {
namespace {

// Offsets inside EditorBlock1 (the record offset less 50).
constexpr std::size_t kStreetOffset = 0;
constexpr std::size_t kCityOffset = 36;
constexpr std::size_t kStateOffset = 57;
constexpr std::size_t kZipOffset = 60;
constexpr std::size_t kSocialSecurityOffset = 71;
static_assert(kZipOffset + sizeof(ShortString<10>) <= sizeof(EmployeeRecord::EditorBlock1));

template <int N>
std::string ReadText(const EmployeeRecord& record, std::size_t offset) {
  ShortString<N> text;
  std::memcpy(&text, record.EditorBlock1.data() + offset, sizeof text);
  return text.str();
}

template <int N>
void WriteText(EmployeeRecord& record, std::size_t offset, const std::string& value) {
  ShortString<N> text;
  std::memcpy(&text, record.EditorBlock1.data() + offset, sizeof text);
  text.assign(value);
  std::memcpy(record.EditorBlock1.data() + offset, &text, sizeof text);
}

}  // namespace

EmployeeAddress AddressOf(const EmployeeRecord& record) {
  return {ReadText<35>(record, kStreetOffset), ReadText<20>(record, kCityOffset),
          ReadText<2>(record, kStateOffset), ReadText<10>(record, kZipOffset)};
}

void SetAddress(EmployeeRecord& record, const EmployeeAddress& address) {
  WriteText<35>(record, kStreetOffset, address.street);
  WriteText<20>(record, kCityOffset, address.city);
  WriteText<2>(record, kStateOffset, address.state);
  WriteText<10>(record, kZipOffset, address.zip);
}

std::string SocialSecurityNumberOf(const EmployeeRecord& record) {
  return ReadText<11>(record, kSocialSecurityOffset);
}

void SetSocialSecurityNumber(EmployeeRecord& record, const std::string& number) {
  WriteText<11>(record, kSocialSecurityOffset, number);
}

int CostGroupOf(const EmployeeRecord& record) {
  const int group =
      static_cast<std::int16_t>(record.EditorBlock2[0] | (record.EditorBlock2[1] << 8));
  return group >= 1 && group <= kCostGroupCount ? group : 0;
}

void SetCostGroup(EmployeeRecord& record, int group) {
  const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(group));
  record.EditorBlock2[0] = static_cast<std::uint8_t>(value & 0xFF);
  record.EditorBlock2[1] = static_cast<std::uint8_t>(value >> 8);
}

double AllocatedTipsOf(const EmployeeRecord& record) {
  return store::DecodeReal(record.EditorBlock3.data());
}

void SetAllocatedTips(EmployeeRecord& record, double amount) {
  store::EncodeReal(amount, record.EditorBlock3.data());
}

}  // namespace payroll
