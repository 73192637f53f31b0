#include "payroll_data/employee_details.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "payroll_data/demo_company.h"

namespace payroll {
namespace {

TEST(EmployeeDetails, AddressSitsInTheFirstEditorBlockAndLeavesTheRestAlone) {
  EmployeeRecord record = NewEmployee("00001", "Ann", "Lee", 'H');
  record.EditorBlock1.fill(0xEE);
  SetAddress(record, {"12 Long Street Name That Runs On And On", "Oakland", "CAX", "94607"});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  EXPECT_EQ(35, bytes[50]);     // street cut to its 35 characters
  EXPECT_EQ(7, bytes[86]);      // city
  EXPECT_EQ(2, bytes[107]);     // state cut to 2
  EXPECT_EQ(5, bytes[110]);     // zip
  EXPECT_EQ(0xEE, bytes[121]);  // spare bytes untouched
  const EmployeeAddress address = AddressOf(record);
  EXPECT_EQ("12 Long Street Name That Runs On An", address.street);
  EXPECT_EQ("Oakland", address.city);
  EXPECT_EQ("CA", address.state);
  EXPECT_EQ("94607", address.zip);
}

// Where the employee editor keeps it: offset 121, a length byte and 11
// characters; the hire date after it stays as it was.
TEST(EmployeeDetails, SocialSecurityNumberSitsWhereTheEditorKeepsIt) {
  EmployeeRecord record = NewEmployee("00001", "Ann", "Lee", 'H');
  record.EditorBlock1.fill(0xEE);
  SetSocialSecurityNumber(record, "123-45-6789");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  EXPECT_EQ(11, bytes[121]);
  EXPECT_EQ('1', bytes[122]);
  EXPECT_EQ('9', bytes[132]);
  EXPECT_EQ(0xEE, bytes[133]);
  EXPECT_EQ("123-45-6789", SocialSecurityNumberOf(record));
}

TEST(EmployeeDetails, CostGroupOutsideOneToTenIsNoGroup) {
  EmployeeRecord record{};
  struct Case {
    int stored;
    int read;
  };
  const Case cases[] = {{1, 1}, {10, 10}, {0, 0}, {11, 0}, {-1, 0}, {300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetCostGroup(record, c.stored);
    EXPECT_EQ(c.read, CostGroupOf(record));
  }
  SetCostGroup(record, 7);
  EXPECT_EQ(7, reinterpret_cast<const std::uint8_t*>(&record)[295]);
}

}  // namespace
}  // namespace payroll
