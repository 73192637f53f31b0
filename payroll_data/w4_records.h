// The records of the three companion files that carry today's federal
// withholding beside the files of the first format, whose layouts never
// change: the federal companion table beside KELB3.FTX, the employee
// companion file beside W.DAT and the employer companion record beside
// W.EMR. A company made before these files existed opens without them; the
// calculation, the editors and the reports read them where they are there.
//
// Each file is a data file of the record store, byte-packed like the first
// format's records (alignment 1, little-endian, 6-byte reals, short strings
// with their length byte first). Reserved bytes are written as zeros and
// kept as read.
#ifndef PAYROLL_DATA_W4_RECORDS_H_
#define PAYROLL_DATA_W4_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "payroll_data/records.h"

namespace payroll {

// ---- Federal companion table: record 1 of "KELB3.FT2", beside KELB3.FTX ----
// KELB3.FTX keeps its single and married blocks: they are the standard
// schedules for filing statuses S and M of a 2020-or-later Form W-4.
//   offset width  field
//        0     2  TaxYear, int16 (0: year unknown)
//        2     6  Step1Jointly: taken off the annual wage for status M when the
//                 Step 2 box is not checked (12,900.00)
//        8     6  Step1Other: the same for S and H (8,600.00)
//       14     6  AddlMedicareThreshold: Medicare wages of the calendar year
//                 above which the Additional Medicare Tax is withheld (200,000.00)
//       20     6  AddlMedicareRate, percent (0.9)
//       26    22  reserved, zeros
//       48   144  HeadStandard: standard schedule, status H
//      192 3x144  Step2Single, Step2Married, Step2Head: the Step 2 checkbox
//                 schedules for S, M and H
//      624    16  reserved, zeros
struct FederalCompanion {
  Int16 TaxYear;
  Real Step1Jointly;
  Real Step1Other;
  Real AddlMedicareThreshold;
  Real AddlMedicareRate;
  std::array<std::uint8_t, 22> Reserved1;
  FederalBlock HeadStandard;
  FederalBlock Step2Single;
  FederalBlock Step2Married;
  FederalBlock Step2Head;
  std::array<std::uint8_t, 16> Reserved2;
};

constexpr int kFederalCompanionLength = 640;
static_assert(sizeof(FederalCompanion) == kFederalCompanionLength);
static_assert(offsetof(FederalCompanion, Step1Jointly) == 2);
static_assert(offsetof(FederalCompanion, Step1Other) == 8);
static_assert(offsetof(FederalCompanion, AddlMedicareThreshold) == 14);
static_assert(offsetof(FederalCompanion, AddlMedicareRate) == 20);
static_assert(offsetof(FederalCompanion, HeadStandard) == 48);
static_assert(offsetof(FederalCompanion, Step2Single) == 192);
static_assert(offsetof(FederalCompanion, Step2Married) == 336);
static_assert(offsetof(FederalCompanion, Step2Head) == 480);
static_assert(offsetof(FederalCompanion, Reserved2) == 624);

// ---- Employee companion: W + ".DA2", one record per employee record ----
// Record N belongs to record N of W.DAT (the employee record numbers never
// move: deleted records are reused in place, the index rebuild keeps them).
// The employee code is repeated in it for checking: a record whose code is
// empty belongs to no employee, and one whose code differs from its
// employee's is not that employee's.
//
// A direct-deposit account (38 bytes), read and written by the bank-file
// programs only:
//   offset width  field
//        0    10  Routing, string of at most 9 (nine digits)
//       10    18  Account, string of at most 17
//       28     2  AccountType: "C" checking, "S" savings; empty: no account
//       30     2  AmountKind: "A" the amount below, "R" the rest of the net pay
//       32     6  Amount, per period (kind "A")
struct DepositAccount {
  ShortString<9> Routing;
  ShortString<17> Account;
  Flag AccountType;
  Flag AmountKind;
  Real Amount;
};
static_assert(sizeof(DepositAccount) == 38);

// W-4 kinds, filing statuses and the Step 2 box as stored.
constexpr char kW4Before2020 = 'O';  // 2019 or earlier: the allowance method
constexpr char kW4From2020 = 'N';    // 2020 or later: the worksheet

// The record (320 bytes):
//   offset width  field
//        0     6  EmployeeNo, string of at most 5, as in the employee record
//        6     2  W4Kind: "O" 2019 or earlier (also an empty flag), "N" 2020 or later
//        8     2  FilingStatus: "S" single or married filing separately,
//                 "M" married filing jointly, "H" head of household
//       10     2  Step2: "Y" the multiple-jobs box is checked
//       12     6  Step3: annual credits for dependents and others
//       18     6  Step4a: annual other income
//       24     6  Step4b: annual deductions
//       30    18  reserved, zeros
//       48  6x24  PeriodTotals (Current, MTD, QTD, YTD) of the wages as they
//                 were taxed: SocialSecurityWages, SocialSecurityTips,
//                 MedicareWages (wages and tips), AddlMedicareWages (above the
//                 threshold), AddlMedicareTax (withheld), FederalWages (the
//                 income-tax wages, after pre-tax deductions)
//      192  2x38  Deposit[0], Deposit[1]: direct-deposit accounts
//      268    52  reserved, zeros
struct EmployeeCompanion {
  ShortString<5> EmployeeNo;
  Flag W4Kind;
  Flag FilingStatus;
  Flag Step2;
  Real Step3;
  Real Step4a;
  Real Step4b;
  std::array<std::uint8_t, 18> Reserved1;
  PeriodTotals SocialSecurityWages;
  PeriodTotals SocialSecurityTips;
  PeriodTotals MedicareWages;
  PeriodTotals AddlMedicareWages;
  PeriodTotals AddlMedicareTax;
  PeriodTotals FederalWages;
  std::array<DepositAccount, 2> Deposit;
  std::array<std::uint8_t, 52> Reserved2;
};

constexpr int kEmployeeCompanionLength = 320;
static_assert(sizeof(EmployeeCompanion) == kEmployeeCompanionLength);
static_assert(offsetof(EmployeeCompanion, W4Kind) == 6);
static_assert(offsetof(EmployeeCompanion, FilingStatus) == 8);
static_assert(offsetof(EmployeeCompanion, Step2) == 10);
static_assert(offsetof(EmployeeCompanion, Step3) == 12);
static_assert(offsetof(EmployeeCompanion, Step4a) == 18);
static_assert(offsetof(EmployeeCompanion, Step4b) == 24);
static_assert(offsetof(EmployeeCompanion, SocialSecurityWages) == 48);
static_assert(offsetof(EmployeeCompanion, SocialSecurityTips) == 72);
static_assert(offsetof(EmployeeCompanion, MedicareWages) == 96);
static_assert(offsetof(EmployeeCompanion, AddlMedicareWages) == 120);
static_assert(offsetof(EmployeeCompanion, AddlMedicareTax) == 144);
static_assert(offsetof(EmployeeCompanion, FederalWages) == 168);
static_assert(offsetof(EmployeeCompanion, Deposit) == 192);
static_assert(offsetof(EmployeeCompanion, Reserved2) == 268);

// The taxable-wage totals in one list, for posting, clearing and zeroing.
constexpr PeriodTotals EmployeeCompanion::*kCompanionTotals[] = {
    &EmployeeCompanion::SocialSecurityWages, &EmployeeCompanion::SocialSecurityTips,
    &EmployeeCompanion::MedicareWages,       &EmployeeCompanion::AddlMedicareWages,
    &EmployeeCompanion::AddlMedicareTax,     &EmployeeCompanion::FederalWages,
};

// ---- Employer companion: record 1 of W + ".EM2", beside W.EMR ----
// Deduction kinds as stored.
constexpr char kDeductionAfterTax = 'A';      // also an empty flag
constexpr char kDeductionPreTaxIncome = 'K';  // 401(k)/403(b): income taxes only
constexpr char kDeductionPreTaxAll = 'C';     // section 125: every tax
//   offset width  field
//        0  6x 2  DeductionKind 1..6: "A" after tax, "K" pre-tax for income
//                 tax (401(k)), "C" pre-tax for all (section 125)
//       12    20  reserved, zeros
//   The bank file's originator (kept by the bank-file programs):
//       32    11  ImmediateDestination, at most 10 (the bank's routing number)
//       43    24  ImmediateDestinationName, at most 23 (the bank's name)
//       67    11  ImmediateOrigin, at most 10
//       78    24  ImmediateOriginName, at most 23
//       102   17  CompanyName, at most 16
//       119   11  CompanyIdentification, at most 10
//       130   30  reserved, zeros
//   The EFW2 submitter (W-2 files for the Social Security Administration):
//       160   10  SubmitterEin, at most 9
//       170    9  SubmitterUserId, at most 8
//       179   28  ContactName, at most 27
//       207   16  ContactPhone, at most 15
//       223   41  ContactEmail, at most 40
//       264   56  reserved, zeros
struct EmployerCompanion {
  std::array<Flag, 6> DeductionKind;
  std::array<std::uint8_t, 20> Reserved1;
  ShortString<10> ImmediateDestination;
  ShortString<23> ImmediateDestinationName;
  ShortString<10> ImmediateOrigin;
  ShortString<23> ImmediateOriginName;
  ShortString<16> CompanyName;
  ShortString<10> CompanyIdentification;
  std::array<std::uint8_t, 30> Reserved2;
  ShortString<9> SubmitterEin;
  ShortString<8> SubmitterUserId;
  ShortString<27> ContactName;
  ShortString<15> ContactPhone;
  ShortString<40> ContactEmail;
  std::array<std::uint8_t, 56> Reserved3;
};

constexpr int kEmployerCompanionLength = 320;
static_assert(sizeof(EmployerCompanion) == kEmployerCompanionLength);
static_assert(offsetof(EmployerCompanion, ImmediateDestination) == 32);
static_assert(offsetof(EmployerCompanion, ImmediateDestinationName) == 43);
static_assert(offsetof(EmployerCompanion, ImmediateOrigin) == 67);
static_assert(offsetof(EmployerCompanion, ImmediateOriginName) == 78);
static_assert(offsetof(EmployerCompanion, CompanyName) == 102);
static_assert(offsetof(EmployerCompanion, CompanyIdentification) == 119);
static_assert(offsetof(EmployerCompanion, SubmitterEin) == 160);
static_assert(offsetof(EmployerCompanion, SubmitterUserId) == 170);
static_assert(offsetof(EmployerCompanion, ContactName) == 179);
static_assert(offsetof(EmployerCompanion, ContactPhone) == 207);
static_assert(offsetof(EmployerCompanion, ContactEmail) == 223);
static_assert(offsetof(EmployerCompanion, Reserved3) == 264);

static_assert(std::is_trivially_copyable_v<FederalCompanion> &&
              std::is_trivially_copyable_v<EmployeeCompanion> &&
              std::is_trivially_copyable_v<EmployerCompanion>);

}  // namespace payroll

#endif  // PAYROLL_DATA_W4_RECORDS_H_
