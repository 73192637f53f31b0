// What the employee editor keeps in the employee record's editor blocks,
// which no other module reads or changes:
//   offset width  field
//       50    31  Street, string of at most 30
//       81    21  City, at most 20
//      102     3  State, at most 2
//      105    11  Zip, at most 10
//      116    12  SocialSecurityNo, at most 11
//      128     9  HireDate "MM/DD/YY", at most 8
//      137    21  reserved, zero in a new record
//      295     2  CostGroup, 1..10: the employer's cost label it is counted under
//      427     6  AllocatedTips, real: tips allocated for the year (W-2)
//      841     7  reserved, zero in a new record
#ifndef DATA_EDIT_EMPLOYEE_LAYOUT_H_
#define DATA_EDIT_EMPLOYEE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/store/real.h"
#include "payroll_data/records.h"

namespace data_edit {

inline constexpr std::size_t kStreetOffset = 50;
inline constexpr std::size_t kCityOffset = 81;
inline constexpr std::size_t kStateOffset = 102;
inline constexpr std::size_t kZipOffset = 105;
inline constexpr std::size_t kSocialSecurityOffset = 116;
inline constexpr std::size_t kHireDateOffset = 128;
inline constexpr std::size_t kCostGroupOffset = 295;
inline constexpr std::size_t kAllocatedTipsOffset = 427;
static_assert(kHireDateOffset + 9 <= offsetof(payroll::EmployeeRecord, DateLastPaid));
static_assert(kCostGroupOffset == offsetof(payroll::EmployeeRecord, EditorBlock2));
static_assert(kAllocatedTipsOffset == offsetof(payroll::EmployeeRecord, EditorBlock3));

inline std::int16_t CostGroup(const payroll::EmployeeRecord& record) {
  return static_cast<std::int16_t>(record.EditorBlock2[0] | (record.EditorBlock2[1] << 8));
}
inline void SetCostGroup(payroll::EmployeeRecord& record, std::int16_t group) {
  record.EditorBlock2[0] = static_cast<std::uint8_t>(group & 0xFF);
  record.EditorBlock2[1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(group) >> 8) & 0xFF);
}
inline double AllocatedTips(const payroll::EmployeeRecord& record) {
  return store::DecodeReal(record.EditorBlock3.data());
}
inline void SetAllocatedTips(payroll::EmployeeRecord& record, double amount) {
  store::EncodeReal(amount, record.EditorBlock3.data());
}

}  // namespace data_edit

#endif  // DATA_EDIT_EMPLOYEE_LAYOUT_H_
