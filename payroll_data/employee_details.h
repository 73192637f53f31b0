// Fields of the employee record that live in the employee editor's blocks:
// the home address (EditorBlock1), the cost group (EditorBlock2) and the
// year's allocated tips (EditorBlock3). The employee editor writes them; the
// reports read them. No pay calculation looks at them.
//   offset width  field (offsets in the 848-byte record)
//       50    36  Street, string of at most 35
//       86    21  City, string of at most 20
//      107     3  State, string of at most 2
//      110    11  Zip, string of at most 10
//      121    12  SocialSecurityNumber, string of at most 11 ("123-45-6789")
//      133    25  spare (the editor's hire date among them), kept as read
//      295     2  CostGroup, int16 little-endian: 1..10 picks one of the
//                 employer's ten cost labels; any other value is no group
//      427     6  AllocatedTips, 6-byte real: tips allocated to the
//                 employee for the year (W-2 box 8)
#ifndef PAYROLL_DATA_EMPLOYEE_DETAILS_H_
#define PAYROLL_DATA_EMPLOYEE_DETAILS_H_

#include <string>

#include "payroll_data/records.h"

namespace payroll {

constexpr int kCostGroupCount = 10;

struct EmployeeAddress {
  std::string street;  // at most 35
  std::string city;    // at most 20
  std::string state;   // at most 2
  std::string zip;     // at most 10
};

// The address as stored (texts as the editor stored them, padding kept).
EmployeeAddress AddressOf(const EmployeeRecord& record);
// Stores the four texts, each cut to its field; other bytes stay as they are.
void SetAddress(EmployeeRecord& record, const EmployeeAddress& address);

// The social security number as the employee editor stored it.
std::string SocialSecurityNumberOf(const EmployeeRecord& record);
void SetSocialSecurityNumber(EmployeeRecord& record, const std::string& number);

// The cost group 1..10, or 0 when the stored number is outside 1..10.
int CostGroupOf(const EmployeeRecord& record);
// Stores the number as it is given.
void SetCostGroup(EmployeeRecord& record, int group);

// The year's allocated tips in dollars, and storing them.
double AllocatedTipsOf(const EmployeeRecord& record);
void SetAllocatedTips(EmployeeRecord& record, double amount);

}  // namespace payroll

#endif  // PAYROLL_DATA_EMPLOYEE_DETAILS_H_
