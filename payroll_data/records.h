// The byte-packed records of the company files: the employee record, the
// employer record and the federal, state and local tax table records. Every
// module reads and writes them whole; bytes no module here interprets (the
// editor blocks and reserved ranges) are carried through untouched.
// Built from the alignment-1 field types of common/store/real.h, so each
// struct is exactly its record length and fields sit at their file offsets.
#ifndef PAYROLL_DATA_RECORDS_H_
#define PAYROLL_DATA_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "common/store/real.h"

namespace payroll {

using store::Int16;
using store::Real;
using store::ShortString;

// A one-letter setting ("Y", "N", "S", ...): compared as a whole string, so
// an empty flag or a lower-case letter matches nothing.
using Flag = ShortString<1>;

// Four consecutive reals: this pay period, month, quarter and year to date.
struct PeriodTotals {
  Real Current;
  Real MTD;
  Real QTD;
  Real YTD;
};
static_assert(sizeof(PeriodTotals) == 24);

// Employee record, 848 bytes, one per employee in W + ".DAT".
//   offset width  field
//        0     2  Status (0 in use; a deleted record holds its free-list link)
//        2     6  EmployeeNo, string of at most 5
//        8    21  FirstName, string of at most 20
//       29    21  LastName, string of at most 20
//       50   108  EditorBlock1 (employee editor only)
//      158     9  DateLastPaid "MM/DD/YY"
//      167     2  PayPeriods per year
//      169  3x 6  PayRate, OvertimeRateOne, RateTwo
//      187  4x24  RegularHours, OvertimeOneHours, OvertimeTwoHours, VacationHours
//      283  3x 2  PayType, FedMaritalStatus, StateMaritalStatus
//      289  3x 2  FedExemptions, StateExemptions, StateExtraAllowances
//      295     2  EditorBlock2
//      297  5x 2  FicaExempt, FedExempt, StateExempt, LocalExempt, SdiExempt
//      307  5x24  CommissionPay, RegularPay, BonusPay, ReportedTips, CollectedTips
//      427     6  EditorBlock3
//      433    24  FedTax
//      457  2x 6  AddlFedWithholding, AddlStateWithholding
//      469  5x24  StateTax, FicaTax, MedicareTax, LocalTax, SdiTax
//      589  5x36  StandingDeductions, DeductionsCurrent, DeductionsMTD,
//                 DeductionsQTD, DeductionsYTD (6 reals each, deduction 1 first)
//      769  3x24  TotalDeductions, NetPay, VacationPay
//      841     7  EditorBlock4
struct EmployeeRecord {
  Int16 Status;
  ShortString<5> EmployeeNo;
  ShortString<20> FirstName;
  ShortString<20> LastName;
  std::array<std::uint8_t, 108> EditorBlock1;
  ShortString<8> DateLastPaid;
  Int16 PayPeriods;
  Real PayRate;
  Real OvertimeRateOne;
  Real RateTwo;
  PeriodTotals RegularHours;
  PeriodTotals OvertimeOneHours;
  PeriodTotals OvertimeTwoHours;
  PeriodTotals VacationHours;
  Flag PayType;
  Flag FedMaritalStatus;
  Flag StateMaritalStatus;
  Int16 FedExemptions;
  Int16 StateExemptions;
  Int16 StateExtraAllowances;
  std::array<std::uint8_t, 2> EditorBlock2;
  Flag FicaExempt;
  Flag FedExempt;
  Flag StateExempt;
  Flag LocalExempt;
  Flag SdiExempt;
  PeriodTotals CommissionPay;
  PeriodTotals RegularPay;
  PeriodTotals BonusPay;
  PeriodTotals ReportedTips;
  PeriodTotals CollectedTips;
  std::array<std::uint8_t, 6> EditorBlock3;
  PeriodTotals FedTax;
  Real AddlFedWithholding;
  Real AddlStateWithholding;
  PeriodTotals StateTax;
  PeriodTotals FicaTax;
  PeriodTotals MedicareTax;
  PeriodTotals LocalTax;
  PeriodTotals SdiTax;
  std::array<Real, 6> StandingDeductions;
  std::array<Real, 6> DeductionsCurrent;
  std::array<Real, 6> DeductionsMTD;
  std::array<Real, 6> DeductionsQTD;
  std::array<Real, 6> DeductionsYTD;
  PeriodTotals TotalDeductions;
  PeriodTotals NetPay;
  PeriodTotals VacationPay;
  std::array<std::uint8_t, 7> EditorBlock4;
};

constexpr int kEmployeeRecordLength = 848;
static_assert(sizeof(EmployeeRecord) == kEmployeeRecordLength);
static_assert(offsetof(EmployeeRecord, Status) == 0);
static_assert(offsetof(EmployeeRecord, EmployeeNo) == 2);
static_assert(offsetof(EmployeeRecord, FirstName) == 8);
static_assert(offsetof(EmployeeRecord, LastName) == 29);
static_assert(offsetof(EmployeeRecord, EditorBlock1) == 50);
static_assert(offsetof(EmployeeRecord, DateLastPaid) == 158);
static_assert(offsetof(EmployeeRecord, PayPeriods) == 167);
static_assert(offsetof(EmployeeRecord, PayRate) == 169);
static_assert(offsetof(EmployeeRecord, OvertimeRateOne) == 175);
static_assert(offsetof(EmployeeRecord, RateTwo) == 181);
static_assert(offsetof(EmployeeRecord, RegularHours) == 187);
static_assert(offsetof(EmployeeRecord, OvertimeOneHours) == 211);
static_assert(offsetof(EmployeeRecord, OvertimeTwoHours) == 235);
static_assert(offsetof(EmployeeRecord, VacationHours) == 259);
static_assert(offsetof(EmployeeRecord, PayType) == 283);
static_assert(offsetof(EmployeeRecord, FedMaritalStatus) == 285);
static_assert(offsetof(EmployeeRecord, StateMaritalStatus) == 287);
static_assert(offsetof(EmployeeRecord, FedExemptions) == 289);
static_assert(offsetof(EmployeeRecord, StateExemptions) == 291);
static_assert(offsetof(EmployeeRecord, StateExtraAllowances) == 293);
static_assert(offsetof(EmployeeRecord, EditorBlock2) == 295);
static_assert(offsetof(EmployeeRecord, FicaExempt) == 297);
static_assert(offsetof(EmployeeRecord, FedExempt) == 299);
static_assert(offsetof(EmployeeRecord, StateExempt) == 301);
static_assert(offsetof(EmployeeRecord, LocalExempt) == 303);
static_assert(offsetof(EmployeeRecord, SdiExempt) == 305);
static_assert(offsetof(EmployeeRecord, CommissionPay) == 307);
static_assert(offsetof(EmployeeRecord, RegularPay) == 331);
static_assert(offsetof(EmployeeRecord, BonusPay) == 355);
static_assert(offsetof(EmployeeRecord, ReportedTips) == 379);
static_assert(offsetof(EmployeeRecord, CollectedTips) == 403);
static_assert(offsetof(EmployeeRecord, EditorBlock3) == 427);
static_assert(offsetof(EmployeeRecord, FedTax) == 433);
static_assert(offsetof(EmployeeRecord, AddlFedWithholding) == 457);
static_assert(offsetof(EmployeeRecord, AddlStateWithholding) == 463);
static_assert(offsetof(EmployeeRecord, StateTax) == 469);
static_assert(offsetof(EmployeeRecord, FicaTax) == 493);
static_assert(offsetof(EmployeeRecord, MedicareTax) == 517);
static_assert(offsetof(EmployeeRecord, LocalTax) == 541);
static_assert(offsetof(EmployeeRecord, SdiTax) == 565);
static_assert(offsetof(EmployeeRecord, StandingDeductions) == 589);
static_assert(offsetof(EmployeeRecord, DeductionsCurrent) == 625);
static_assert(offsetof(EmployeeRecord, DeductionsMTD) == 661);
static_assert(offsetof(EmployeeRecord, DeductionsQTD) == 697);
static_assert(offsetof(EmployeeRecord, DeductionsYTD) == 733);
static_assert(offsetof(EmployeeRecord, TotalDeductions) == 769);
static_assert(offsetof(EmployeeRecord, NetPay) == 793);
static_assert(offsetof(EmployeeRecord, VacationPay) == 817);
static_assert(offsetof(EmployeeRecord, EditorBlock4) == 841);

// Employer record, 576 bytes: record 1 of W + ".EMR". Texts only; it has no
// status word, its first byte is the length of the employer name.
//   offset width  field
//        0    41  EmployerName, string of at most 40
//       41    36  EmployerStreet, at most 35
//       77    21  EmployerCity, at most 20
//       98     3  EmployerState, at most 2
//      101    11  EmployerZip, at most 10
//      112  3x16  FederalTaxId, StateTaxId, LocalTaxId, at most 15 each
//      160  6x26  DeductionLabels 1..6, at most 25 each
//      316 10x26  CostLabels 1..10, at most 25 each
struct EmployerRecord {
  ShortString<40> EmployerName;
  ShortString<35> EmployerStreet;
  ShortString<20> EmployerCity;
  ShortString<2> EmployerState;
  ShortString<10> EmployerZip;
  ShortString<15> FederalTaxId;
  ShortString<15> StateTaxId;
  ShortString<15> LocalTaxId;
  std::array<ShortString<25>, 6> DeductionLabels;
  std::array<ShortString<25>, 10> CostLabels;
};

constexpr int kEmployerRecordLength = 576;
static_assert(sizeof(EmployerRecord) == kEmployerRecordLength);
static_assert(offsetof(EmployerRecord, EmployerName) == 0);
static_assert(offsetof(EmployerRecord, EmployerStreet) == 41);
static_assert(offsetof(EmployerRecord, EmployerCity) == 77);
static_assert(offsetof(EmployerRecord, EmployerState) == 98);
static_assert(offsetof(EmployerRecord, EmployerZip) == 101);
static_assert(offsetof(EmployerRecord, FederalTaxId) == 112);
static_assert(offsetof(EmployerRecord, StateTaxId) == 128);
static_assert(offsetof(EmployerRecord, LocalTaxId) == 144);
static_assert(offsetof(EmployerRecord, DeductionLabels) == 160);
static_assert(offsetof(EmployerRecord, CostLabels) == 316);

// A graduated table of N brackets: three arrays of N reals, bracket 1 first.
// Over holds the annual lower bounds, BaseTax the tax up to each bound and
// Percent the rate on the excess. A zero bound after bracket 1 ends the table.
template <int N>
struct BracketBlock {
  std::array<Real, N> Over;
  std::array<Real, N> BaseTax;
  std::array<Real, N> Percent;
};

constexpr int kFederalBrackets = 8;
constexpr int kStateBrackets = 12;
constexpr int kLocalBrackets = 12;
using FederalBlock = BracketBlock<kFederalBrackets>;
using StateBlock = BracketBlock<kStateBrackets>;
using LocalBlock = BracketBlock<kLocalBrackets>;
static_assert(sizeof(FederalBlock) == 144);
static_assert(sizeof(StateBlock) == 216);

// Federal table, 330 bytes (55 reals): record 1 of "KELB3.FTX" in the
// program directory, shared by every company.
//   offset width  field
//        0  5x 6  FedAllowance, MedicareRate, MedicareWageBase, FicaRate,
//                 FicaWageBase (rates in percent, bases annual)
//       30  2x 6  reserved for the table editor and reports
//       42   144  FedSingleTable (status S)
//      186   144  FedMarriedTable (status M)
struct FederalTaxTable {
  Real FedAllowance;
  Real MedicareRate;
  Real MedicareWageBase;
  Real FicaRate;
  Real FicaWageBase;
  std::array<std::uint8_t, 12> Reserved;
  FederalBlock FedSingleTable;
  FederalBlock FedMarriedTable;
};

constexpr int kFederalTableLength = 330;
static_assert(sizeof(FederalTaxTable) == kFederalTableLength);
static_assert(offsetof(FederalTaxTable, FedAllowance) == 0);
static_assert(offsetof(FederalTaxTable, MedicareRate) == 6);
static_assert(offsetof(FederalTaxTable, MedicareWageBase) == 12);
static_assert(offsetof(FederalTaxTable, FicaRate) == 18);
static_assert(offsetof(FederalTaxTable, FicaWageBase) == 24);
static_assert(offsetof(FederalTaxTable, Reserved) == 30);
static_assert(offsetof(FederalTaxTable, FedSingleTable) == 42);
static_assert(offsetof(FederalTaxTable, FedMarriedTable) == 186);

// State table, 846 bytes: record 1 of W + ".STX". Flags are one-letter
// strings; When-flags are "B" (before the tax, on the wages) or "A" (after,
// on the tax).
//   offset width  field
//        0    13  reserved for the table editor
//       13     3  StateCode ("CA" selects the California method)
//       16    12  reserved for the table editor
//       28  3x 2  HasSdi, HasIncomeTax, TaxMethod ("T" brackets, "P" flat)
//       34     6  FlatPercent
//       40  2x 2  TaxBase ("G" gross, "T" federal tax), StdDeductionKind ("A"/"P")
//       44  4x 6  StdDeductionSingle, StdDeductionMarried, StdDeductionMin, StdDeductionMax
//       68     2  StdDeductionWhen
//       70  2x 6  PersonalAllowanceSingle, PersonalAllowanceMarried
//       82     2  PersonalAllowanceWhen
//       84     6  ExemptionAllowance
//       90  4x 2  ExemptionAllowanceWhen, DeductFicaMedicare, DeductFedTax,
//                 TaxDeductionWhen
//       98  2x 6  SdiRate, SdiWageBase
//      110    12  reserved (2 reals)
//      122     2  HasWageLimit
//      124  4x 6  WageLimit, CaEstDeductionAllowance, CaStdDeductionLow,
//                 CaStdDeductionHigh
//      148  2x24  CaCreditsSingle, CaCreditsMarried (0, 1, 2 exemptions, each beyond 2)
//      196 3x216  SingleTable (S), MarriedTable (M), HeadOfHouseholdTable (H)
//      844     2  HalfFedTax ("H": half the federal tax is deducted)
struct StateTaxTable {
  std::array<std::uint8_t, 13> Reserved1;
  ShortString<2> StateCode;
  std::array<std::uint8_t, 12> Reserved2;
  Flag HasSdi;
  Flag HasIncomeTax;
  Flag TaxMethod;
  Real FlatPercent;
  Flag TaxBase;
  Flag StdDeductionKind;
  Real StdDeductionSingle;
  Real StdDeductionMarried;
  Real StdDeductionMin;
  Real StdDeductionMax;
  Flag StdDeductionWhen;
  Real PersonalAllowanceSingle;
  Real PersonalAllowanceMarried;
  Flag PersonalAllowanceWhen;
  Real ExemptionAllowance;
  Flag ExemptionAllowanceWhen;
  Flag DeductFicaMedicare;
  Flag DeductFedTax;
  Flag TaxDeductionWhen;
  Real SdiRate;
  Real SdiWageBase;
  std::array<std::uint8_t, 12> Reserved3;
  Flag HasWageLimit;
  Real WageLimit;
  Real CaEstDeductionAllowance;
  Real CaStdDeductionLow;
  Real CaStdDeductionHigh;
  std::array<Real, 4> CaCreditsSingle;
  std::array<Real, 4> CaCreditsMarried;
  StateBlock SingleTable;
  StateBlock MarriedTable;
  StateBlock HeadOfHouseholdTable;
  Flag HalfFedTax;
};

constexpr int kStateTableLength = 846;
static_assert(sizeof(StateTaxTable) == kStateTableLength);
static_assert(offsetof(StateTaxTable, StateCode) == 13);
static_assert(offsetof(StateTaxTable, Reserved2) == 16);
static_assert(offsetof(StateTaxTable, HasSdi) == 28);
static_assert(offsetof(StateTaxTable, HasIncomeTax) == 30);
static_assert(offsetof(StateTaxTable, TaxMethod) == 32);
static_assert(offsetof(StateTaxTable, FlatPercent) == 34);
static_assert(offsetof(StateTaxTable, TaxBase) == 40);
static_assert(offsetof(StateTaxTable, StdDeductionKind) == 42);
static_assert(offsetof(StateTaxTable, StdDeductionSingle) == 44);
static_assert(offsetof(StateTaxTable, StdDeductionMarried) == 50);
static_assert(offsetof(StateTaxTable, StdDeductionMin) == 56);
static_assert(offsetof(StateTaxTable, StdDeductionMax) == 62);
static_assert(offsetof(StateTaxTable, StdDeductionWhen) == 68);
static_assert(offsetof(StateTaxTable, PersonalAllowanceSingle) == 70);
static_assert(offsetof(StateTaxTable, PersonalAllowanceMarried) == 76);
static_assert(offsetof(StateTaxTable, PersonalAllowanceWhen) == 82);
static_assert(offsetof(StateTaxTable, ExemptionAllowance) == 84);
static_assert(offsetof(StateTaxTable, ExemptionAllowanceWhen) == 90);
static_assert(offsetof(StateTaxTable, DeductFicaMedicare) == 92);
static_assert(offsetof(StateTaxTable, DeductFedTax) == 94);
static_assert(offsetof(StateTaxTable, TaxDeductionWhen) == 96);
static_assert(offsetof(StateTaxTable, SdiRate) == 98);
static_assert(offsetof(StateTaxTable, SdiWageBase) == 104);
static_assert(offsetof(StateTaxTable, Reserved3) == 110);
static_assert(offsetof(StateTaxTable, HasWageLimit) == 122);
static_assert(offsetof(StateTaxTable, WageLimit) == 124);
static_assert(offsetof(StateTaxTable, CaEstDeductionAllowance) == 130);
static_assert(offsetof(StateTaxTable, CaStdDeductionLow) == 136);
static_assert(offsetof(StateTaxTable, CaStdDeductionHigh) == 142);
static_assert(offsetof(StateTaxTable, CaCreditsSingle) == 148);
static_assert(offsetof(StateTaxTable, CaCreditsMarried) == 172);
static_assert(offsetof(StateTaxTable, SingleTable) == 196);
static_assert(offsetof(StateTaxTable, MarriedTable) == 412);
static_assert(offsetof(StateTaxTable, HeadOfHouseholdTable) == 628);
static_assert(offsetof(StateTaxTable, HalfFedTax) == 844);

// Local table, 561 bytes: record 1 of W + ".LTX". The state table's kinds
// of fields at its own offsets, without SDI, California and status H, plus
// TaxBaseTax, which picks the tax a "T" base stands for.
//   offset width  field
//        0    27  reserved for the table editor
//       27  2x 2  HasIncomeTax, TaxMethod
//       31     6  FlatPercent
//       37  3x 2  TaxBase, TaxBaseTax ("S" state, "F" federal), StdDeductionKind
//       43  4x 6  StdDeductionSingle, StdDeductionMarried, StdDeductionMin, StdDeductionMax
//       67     2  StdDeductionWhen
//       69  2x 6  PersonalAllowanceSingle, PersonalAllowanceMarried
//       81     2  PersonalAllowanceWhen
//       83     6  ExemptionAllowance
//       89  4x 2  ExemptionAllowanceWhen, DeductFicaMedicare, DeductFedTax,
//                 TaxDeductionWhen
//       97    24  reserved (4 reals)
//      121 2x216  SingleTable (S), MarriedTable (M)
//      553     2  HasWageLimit
//      555     6  WageLimit
struct LocalTaxTable {
  std::array<std::uint8_t, 27> Reserved1;
  Flag HasIncomeTax;
  Flag TaxMethod;
  Real FlatPercent;
  Flag TaxBase;
  Flag TaxBaseTax;
  Flag StdDeductionKind;
  Real StdDeductionSingle;
  Real StdDeductionMarried;
  Real StdDeductionMin;
  Real StdDeductionMax;
  Flag StdDeductionWhen;
  Real PersonalAllowanceSingle;
  Real PersonalAllowanceMarried;
  Flag PersonalAllowanceWhen;
  Real ExemptionAllowance;
  Flag ExemptionAllowanceWhen;
  Flag DeductFicaMedicare;
  Flag DeductFedTax;
  Flag TaxDeductionWhen;
  std::array<std::uint8_t, 24> Reserved2;
  LocalBlock SingleTable;
  LocalBlock MarriedTable;
  Flag HasWageLimit;
  Real WageLimit;
};

constexpr int kLocalTableLength = 561;
static_assert(sizeof(LocalTaxTable) == kLocalTableLength);
static_assert(offsetof(LocalTaxTable, HasIncomeTax) == 27);
static_assert(offsetof(LocalTaxTable, TaxMethod) == 29);
static_assert(offsetof(LocalTaxTable, FlatPercent) == 31);
static_assert(offsetof(LocalTaxTable, TaxBase) == 37);
static_assert(offsetof(LocalTaxTable, TaxBaseTax) == 39);
static_assert(offsetof(LocalTaxTable, StdDeductionKind) == 41);
static_assert(offsetof(LocalTaxTable, StdDeductionSingle) == 43);
static_assert(offsetof(LocalTaxTable, StdDeductionMarried) == 49);
static_assert(offsetof(LocalTaxTable, StdDeductionMin) == 55);
static_assert(offsetof(LocalTaxTable, StdDeductionMax) == 61);
static_assert(offsetof(LocalTaxTable, StdDeductionWhen) == 67);
static_assert(offsetof(LocalTaxTable, PersonalAllowanceSingle) == 69);
static_assert(offsetof(LocalTaxTable, PersonalAllowanceMarried) == 75);
static_assert(offsetof(LocalTaxTable, PersonalAllowanceWhen) == 81);
static_assert(offsetof(LocalTaxTable, ExemptionAllowance) == 83);
static_assert(offsetof(LocalTaxTable, ExemptionAllowanceWhen) == 89);
static_assert(offsetof(LocalTaxTable, DeductFicaMedicare) == 91);
static_assert(offsetof(LocalTaxTable, DeductFedTax) == 93);
static_assert(offsetof(LocalTaxTable, TaxDeductionWhen) == 95);
static_assert(offsetof(LocalTaxTable, Reserved2) == 97);
static_assert(offsetof(LocalTaxTable, SingleTable) == 121);
static_assert(offsetof(LocalTaxTable, MarriedTable) == 337);
static_assert(offsetof(LocalTaxTable, HasWageLimit) == 553);
static_assert(offsetof(LocalTaxTable, WageLimit) == 555);

// Records are read and written as whole byte blocks.
static_assert(std::is_trivially_copyable_v<EmployeeRecord> &&
              std::is_trivially_copyable_v<EmployerRecord> &&
              std::is_trivially_copyable_v<FederalTaxTable> &&
              std::is_trivially_copyable_v<StateTaxTable> &&
              std::is_trivially_copyable_v<LocalTaxTable>);

// True when the flag holds exactly the one-letter text `letter`.
inline bool FlagIs(const Flag& flag, char letter) {
  return flag.length == 1 && flag.chars[0] == letter;
}

// The label of deduction `number` (1..6) as the pay screens show it: trailing
// blanks removed, cut to 8 characters, followed by ".". A number outside 1..6
// gives ".".
std::string DeductionLabelText(const EmployerRecord& employer, int number);

}  // namespace payroll

#endif  // PAYROLL_DATA_RECORDS_H_
