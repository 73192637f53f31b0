// Where the employee editor keeps its fields in the employee record's editor
// blocks. The address and the cost group follow payroll_data/
// employee_details.h, which the reports read; the rest is the editor's own:
//   offset width  field
//       50    36  Street, string of at most 35      (employee_details.h)
//       86    21  City, at most 20                  (employee_details.h)
//      107     3  State, at most 2                  (employee_details.h)
//      110    11  Zip, at most 10                   (employee_details.h)
//      121    12  SocialSecurityNo, at most 11
//      133     9  HireDate "MM/DD/YY", at most 8
//      142    16  spare, kept as read
//      295     2  CostGroup 1..10                   (employee_details.h)
//      427     6  AllocatedTips, real: tips allocated for the year (W-2) (employee_details.h)
//      841     7  spare, kept as read
#ifndef DATA_EDIT_EMPLOYEE_LAYOUT_H_
#define DATA_EDIT_EMPLOYEE_LAYOUT_H_

#include <cstddef>

#include "common/store/real.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/records.h"

namespace data_edit {

inline constexpr std::size_t kStreetOffset = 50;
inline constexpr std::size_t kCityOffset = 86;
inline constexpr std::size_t kStateOffset = 107;
inline constexpr std::size_t kZipOffset = 110;
inline constexpr std::size_t kSocialSecurityOffset = 121;
inline constexpr std::size_t kHireDateOffset = 133;
inline constexpr std::size_t kCostGroupOffset = 295;
inline constexpr std::size_t kAllocatedTipsOffset = 427;
static_assert(kHireDateOffset + 9 <= offsetof(payroll::EmployeeRecord, DateLastPaid));
static_assert(kCostGroupOffset == offsetof(payroll::EmployeeRecord, EditorBlock2));
static_assert(kAllocatedTipsOffset == offsetof(payroll::EmployeeRecord, EditorBlock3));

inline double AllocatedTips(const payroll::EmployeeRecord& record) {
  return payroll::AllocatedTipsOf(record);
}
using payroll::SetAllocatedTips;

}  // namespace data_edit

#endif  // DATA_EDIT_EMPLOYEE_LAYOUT_H_
