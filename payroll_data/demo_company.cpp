#include "payroll_data/demo_company.h"

#include <cstdint>
#include <initializer_list>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"

namespace payroll {
namespace {

// One bracket: annual lower bound, tax up to the bound, percent above it.
struct Bracket {
  double over;
  double base_tax;
  double percent;
};

template <int N>
BracketBlock<N> Block(std::initializer_list<Bracket> brackets) {
  BracketBlock<N> block{};
  int j = 0;
  for (const Bracket& b : brackets) {
    if (j == N) break;
    block.Over[j] = b.over;
    block.BaseTax[j] = b.base_tax;
    block.Percent[j] = b.percent;
    ++j;
  }
  return block;
}

template <int N>
void SetPadded(ShortString<N>& field, std::string_view text) {
  std::string padded(text.substr(0, N));
  padded.resize(N, ' ');
  field = padded;
}

template <int N>
void Set(ShortString<N>& field, std::string_view text) {
  field = text;
}

void SetDeductions(EmployeeRecord& e, std::initializer_list<double> amounts) {
  int i = 0;
  for (double amount : amounts) e.StandingDeductions[i++] = amount;
}

}  // namespace

FederalTaxTable DemoFederalTable() {
  FederalTaxTable t{};
  // For a 2019-or-earlier Form W-4 (the allowance method).
  t.FedAllowance = 4300.00;
  t.MedicareRate = 1.45;
  t.MedicareWageBase = 999999999.00;  // no Medicare wage base: above any wage
  t.FicaRate = 6.2;
  t.FicaWageBase = 184500.00;
  // The standard schedules of the percentage method for automated payroll
  // systems: the brackets shifted up by the standard deduction less the
  // Step 1 amount (16,100 - 8,600 and 32,200 - 12,900).
  t.FedSingleTable = Block<kFederalBrackets>({{0, 0, 0},
                                              {7500, 0, 10},
                                              {19900, 1240.00, 12},
                                              {57900, 5800.00, 22},
                                              {113200, 17966.00, 24},
                                              {209275, 41024.00, 32},
                                              {263725, 58448.00, 35},
                                              {648100, 192979.25, 37}});
  t.FedMarriedTable = Block<kFederalBrackets>({{0, 0, 0},
                                               {19300, 0, 10},
                                               {44100, 2480.00, 12},
                                               {120100, 11600.00, 22},
                                               {230700, 35932.00, 24},
                                               {422850, 82048.00, 32},
                                               {531750, 116896.00, 35},
                                               {788000, 206583.50, 37}});
  return t;
}

FederalCompanion DemoFederalCompanion() {
  FederalCompanion t{};
  t.TaxYear = 2026;
  t.Step1Jointly = 12900.00;
  t.Step1Other = 8600.00;
  t.AddlMedicareThreshold = 200000.00;
  t.AddlMedicareRate = 0.9;
  // Head of household: the brackets shifted up by 24,150 - 8,600.
  t.HeadStandard = Block<kFederalBrackets>({{0, 0, 0},
                                            {15550, 0, 10},
                                            {33250, 1770.00, 12},
                                            {83000, 7740.00, 22},
                                            {121250, 16155.00, 24},
                                            {217300, 39207.00, 32},
                                            {271750, 56631.00, 35},
                                            {656150, 191171.00, 37}});
  // Step 2 box: half the brackets shifted up by half the standard deduction.
  t.Step2Single = Block<kFederalBrackets>({{0, 0, 0},
                                           {8050, 0, 10},
                                           {14250, 620.00, 12},
                                           {33250, 2900.00, 22},
                                           {60900, 8983.00, 24},
                                           {108937.50, 20512.00, 32},
                                           {136162.50, 29224.00, 35},
                                           {328350, 96489.63, 37}});
  t.Step2Married = Block<kFederalBrackets>({{0, 0, 0},
                                            {16100, 0, 10},
                                            {28500, 1240.00, 12},
                                            {66500, 5800.00, 22},
                                            {121800, 17966.00, 24},
                                            {217875, 41024.00, 32},
                                            {272325, 58448.00, 35},
                                            {400450, 103291.75, 37}});
  t.Step2Head = Block<kFederalBrackets>({{0, 0, 0},
                                         {12075, 0, 10},
                                         {20925, 885.00, 12},
                                         {45800, 3870.00, 22},
                                         {64925, 8077.50, 24},
                                         {112950, 19603.50, 32},
                                         {140175, 28315.50, 35},
                                         {332375, 95585.50, 37}});
  return t;
}

FederalTaxTable DemoFederalTable2019() {
  FederalTaxTable t{};
  t.FedAllowance = 4200.00;
  t.MedicareRate = 1.45;
  t.MedicareWageBase = 999999999.00;
  t.FicaRate = 6.2;
  t.FicaWageBase = 132900.00;
  t.FedSingleTable = Block<kFederalBrackets>({{0, 0, 0},
                                              {3800, 0, 10},
                                              {13500, 970.00, 12},
                                              {43275, 4543.00, 22},
                                              {88000, 14382.50, 24},
                                              {164525, 32748.50, 32},
                                              {207900, 46628.50, 35},
                                              {514100, 153798.50, 37}});
  t.FedMarriedTable = Block<kFederalBrackets>({{0, 0, 0},
                                               {11800, 0, 10},
                                               {31200, 1940.00, 12},
                                               {90750, 9086.00, 22},
                                               {180200, 28765.00, 24},
                                               {333250, 65497.00, 32},
                                               {420000, 93257.00, 35},
                                               {624150, 164709.50, 37}});
  return t;
}

StateTaxTable DemoStateTable() {
  StateTaxTable t{};
  Set(t.StateCode, "CA");
  Set(t.HasSdi, "Y");
  Set(t.HasIncomeTax, "Y");
  Set(t.TaxMethod, "T");
  Set(t.TaxBase, "G");
  t.SdiRate = 1.0;
  t.SdiWageBase = 118371.00;
  Set(t.HasWageLimit, "N");
  t.CaEstDeductionAllowance = 1000.00;
  t.CaStdDeductionLow = 4401.00;
  t.CaStdDeductionHigh = 8802.00;
  // 2019 exemption allowance credit: 129.80 per allowance.
  t.CaCreditsSingle = {Real(0.0), Real(129.80), Real(259.60), Real(129.80)};
  t.CaCreditsMarried = {Real(0.0), Real(129.80), Real(259.60), Real(129.80)};
  // The 2019 withholding schedules of the exact calculation method; each
  // base tax is the tax at the bracket's lower bound, to the cent.
  t.SingleTable = Block<kStateBrackets>({{0, 0, 1.1},
                                         {8544, 93.98, 2.2},
                                         {20255, 351.62, 4.4},
                                         {31969, 867.04, 6.6},
                                         {44377, 1685.97, 8.8},
                                         {56085, 2716.27, 10.23},
                                         {286492, 26286.91, 11.33},
                                         {343788, 32778.55, 12.43},
                                         {572980, 61267.12, 13.53},
                                         {1000000, 119042.93, 14.63}});
  t.MarriedTable = Block<kStateBrackets>({{0, 0, 1.1},
                                          {17088, 187.97, 2.2},
                                          {40510, 703.25, 4.4},
                                          {63938, 1734.08, 6.6},
                                          {88754, 3371.94, 8.8},
                                          {112170, 5432.55, 10.23},
                                          {572984, 52573.82, 11.33},
                                          {687576, 65557.09, 12.43},
                                          {1000000, 104391.39, 13.53},
                                          {1145960, 124139.78, 14.63}});
  t.HeadOfHouseholdTable = Block<kStateBrackets>({{0, 0, 1.1},
                                                  {17099, 188.09, 2.2},
                                                  {40512, 703.18, 4.4},
                                                  {52224, 1218.51, 6.6},
                                                  {64632, 2037.44, 8.8},
                                                  {76343, 3068.01, 10.23},
                                                  {389627, 35116.96, 11.33},
                                                  {467553, 43945.98, 12.43},
                                                  {779253, 82690.29, 13.53},
                                                  {1000000, 112557.36, 14.63}});
  return t;
}

LocalTaxTable DemoLocalTable() {
  LocalTaxTable t{};
  Set(t.HasIncomeTax, "N");  // California cities levy no wage income tax
  Set(t.HasWageLimit, "N");
  return t;
}

EmployerRecord DemoEmployer() {
  EmployerRecord e{};
  Set(e.EmployerName, "Harbor Hardware & Supply Co.");
  Set(e.EmployerStreet, "1250 Harbor Boulevard");
  Set(e.EmployerCity, "Oakland");
  Set(e.EmployerState, "CA");
  Set(e.EmployerZip, "94607");
  Set(e.FederalTaxId, "94-0000001");
  Set(e.StateTaxId, "000-0000-1");
  const char* deductions[6] = {"Medical",    "Retirement Fund", "Savings Bonds",
                               "Union Dues", "(Expenses)",      "(Non Employee Pay)"};
  for (int i = 0; i < 6; ++i) Set(e.DeductionLabels[i], deductions[i]);
  const char* costs[10] = {
      "Administration", "Sales",      "Office Help", "Warehouse",     "Delivery",
      "Repairs",        "Purchasing", "Cleaning",    "Seasonal Help", "Non Employee Worker"};
  for (int i = 0; i < 10; ++i) Set(e.CostLabels[i], costs[i]);
  return e;
}

EmployeeRecord NewEmployee(std::string_view code, std::string_view first_name,
                           std::string_view last_name, char pay_type) {
  EmployeeRecord e{};
  SetPadded(e.EmployeeNo, code);
  SetPadded(e.FirstName, first_name);
  SetPadded(e.LastName, last_name);
  Set(e.DateLastPaid, "00/00/00");
  e.PayPeriods = 52;
  Set(e.PayType, std::string_view(&pay_type, 1));
  Set(e.FedMaritalStatus, "S");
  Set(e.StateMaritalStatus, "S");
  for (Flag* flag : {&e.FicaExempt, &e.FedExempt, &e.StateExempt, &e.LocalExempt, &e.SdiExempt}) {
    Set(*flag, "N");
  }
  return e;
}

std::vector<EmployeeRecord> DemoEmployees(DemoEdition edition) {
  std::vector<EmployeeRecord> list;

  EmployeeRecord e = NewEmployee("10001", "Maria", "Lopez", 'H');
  e.PayRate = 18.50;
  e.OvertimeRateOne = 27.75;
  e.RateTwo = 37.00;
  e.RegularHours.Current = 40.0;
  e.FedExemptions = 1;
  e.StateExemptions = 1;
  SetDeductions(e, {25.00});
  list.push_back(e);

  e = NewEmployee("10002", "James", "Carter", 'S');
  e.PayPeriods = 24;
  e.PayRate = 2400.00;
  Set(e.FedMaritalStatus, "M");
  Set(e.StateMaritalStatus, "M");
  e.FedExemptions = 3;
  e.StateExemptions = 3;
  e.StateExtraAllowances = 1;
  e.AddlFedWithholding = 10.00;
  SetDeductions(e, {60.00, 120.00, 25.00});
  list.push_back(e);

  e = NewEmployee("10003", "Linda", "Nguyen", 'C');
  e.PayPeriods = 26;
  e.PayRate = 400.00;
  SetDeductions(e, {0.00, 50.00});
  list.push_back(e);

  e = NewEmployee("10004", "Robert", "Smith", 'H');
  e.PayPeriods = 26;
  e.PayRate = 22.00;
  e.OvertimeRateOne = 33.00;
  e.RateTwo = 44.00;
  e.RegularHours.Current = 80.0;
  Set(e.FedMaritalStatus, "M");
  Set(e.StateMaritalStatus, "M");
  e.FedExemptions = 2;
  e.StateExemptions = 2;
  SetDeductions(e, {45.00, 0.00, 0.00, 15.00});
  list.push_back(e);

  e = NewEmployee("10005", "Susan", "Park", 'S');
  e.PayPeriods = 12;
  // Above the Additional Medicare threshold in December.
  e.PayRate = edition == DemoEdition::k2026 ? 18000.00 : 5200.00;
  Set(e.StateMaritalStatus, "H");
  e.FedExemptions = 1;
  e.StateExemptions = 2;
  e.AddlStateWithholding = 15.00;
  SetDeductions(e, {80.00, 260.00});
  list.push_back(e);

  // A contractor paid through deduction 6 as a credit; no withholding.
  e = NewEmployee("10006", "David", "Chen", 'N');
  e.PayPeriods = 12;
  for (Flag* flag : {&e.FicaExempt, &e.FedExempt, &e.StateExempt, &e.LocalExempt, &e.SdiExempt}) {
    Set(*flag, "Y");
  }
  SetDeductions(e, {0.00, 0.00, 0.00, 0.00, 0.00, -1500.00});
  list.push_back(e);

  // Taken off the active payroll; stays on file until the year-end removal.
  e = NewEmployee("10007", "Karen", "White", 'U');
  e.PayRate = 17.00;
  e.FedExemptions = 1;
  e.StateExemptions = 1;
  list.push_back(e);

  // Part-time student exempt from income tax withholding.
  e = NewEmployee("10008", "Thomas", "Brown", 'H');
  e.PayRate = 15.50;
  e.OvertimeRateOne = 23.25;
  e.RateTwo = 31.00;
  e.RegularHours.Current = 24.0;
  Set(e.FedExempt, "Y");
  Set(e.StateExempt, "Y");
  SetDeductions(e, {0.00, 0.00, 0.00, 0.00, -20.00});
  list.push_back(e);

  return list;
}

std::vector<EmployeeCompanion> DemoEmployeeCompanions() {
  std::vector<EmployeeCompanion> list;
  for (const EmployeeRecord& e : DemoEmployees(DemoEdition::k2026)) {
    EmployeeCompanion c = NewEmployeeCompanion(e.EmployeeNo.str());
    const std::string code = e.EmployeeNo.str();
    const auto from_2020 = [&c](const char* status) {
      Set(c.W4Kind, "N");
      Set(c.FilingStatus, status);
    };
    if (code == "10003") {
      from_2020("S");
      Set(c.Step2, "Y");  // two jobs
    } else if (code == "10004") {
      from_2020("M");
      c.Step3 = 1000.00;   // two other dependents
      c.Step4a = 2000.00;  // interest and dividends
    } else if (code == "10005") {
      from_2020("H");
      c.Step4b = 6000.00;  // itemized deductions above the standard one
    } else if (code == "10008") {
      from_2020("S");  // claims exemption: FedExempt stays "Y"
    }
    list.push_back(c);
  }
  return list;
}

EmployerCompanion DemoEmployerCompanion() {
  EmployerCompanion e{};
  Set(e.DeductionKind[0], "C");  // Medical: a cafeteria plan
  Set(e.DeductionKind[1], "K");  // Retirement Fund: a 401(k)
  for (std::size_t i = 2; i < e.DeductionKind.size(); ++i) Set(e.DeductionKind[i], "A");
  return e;
}

bool WriteSingleRecordFile(const std::string& name, const void* record, int record_length) {
  store::DataFile file;
  store::MakeFile(file, name, record_length);
  if (!store::StoreOk) return false;
  std::int32_t record_number = 0;
  store::AddRec(file, record_number, record);
  store::CloseFile(file);
  return true;
}

std::string ManyEmployeeCode(int index) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string code(kCodeKeyLength, '0');
  for (int position = kCodeKeyLength - 1; position >= 0 && index > 0; --position) {
    code[static_cast<std::size_t>(position)] = kDigits[index % 36];
    index /= 36;
  }
  return code;
}

std::vector<EmployeeRecord> ManyDemoEmployees(int count) {
  const std::vector<EmployeeRecord> demo = DemoEmployees();
  std::vector<EmployeeRecord> employees;
  employees.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    EmployeeRecord e = demo[static_cast<std::size_t>(i) % demo.size()];
    e.EmployeeNo = ManyEmployeeCode(i + 1);
    SetPadded(e.LastName, "Worker" + std::to_string((i * 7919L) % count));
    employees.push_back(e);
  }
  return employees;
}

bool WriteEmployeeFiles(const std::string& work_file,
                        const std::vector<EmployeeRecord>& employees) {
  EmployeeFiles files;
  if (!CreateEmployeeFiles(files, work_file)) return false;
  bool all_added = true;
  for (const EmployeeRecord& employee : employees) {
    std::int32_t record_number = 0;
    if (!AddEmployee(files, employee, record_number)) all_added = false;
  }
  CloseEmployeeFiles(files);
  return all_added;
}

bool MakeDemoCompany(const std::string& work_file, const std::string& federal_table,
                     std::string& error, DemoEdition edition) {
  const bool today = edition == DemoEdition::k2026;
  const FederalTaxTable federal = today ? DemoFederalTable() : DemoFederalTable2019();
  const EmployerRecord employer = DemoEmployer();
  const StateTaxTable state = DemoStateTable();
  const LocalTaxTable local = DemoLocalTable();
  struct Table {
    std::string name;
    const void* record;
    int length;
  };
  // In the order the company file check wants them created.
  const Table tables[] = {
      {federal_table, &federal, kFederalTableLength},
      {work_file + ".STX", &state, kStateTableLength},
      {work_file + ".LTX", &local, kLocalTableLength},
      {work_file + ".EMR", &employer, kEmployerRecordLength},
  };
  for (const Table& table : tables) {
    if (!WriteSingleRecordFile(table.name, table.record, table.length)) {
      error = "cannot create " + table.name;
      return false;
    }
  }
  if (!WriteEmployeeFiles(work_file, DemoEmployees(edition))) {
    error = "cannot create the employee files " + work_file + ".DAT/.IXC/.IXN";
    return false;
  }
  if (!today) return true;
  // The companions: KELB3.FT2 beside KELB3.FTX, W.EM2 and W.DA2.
  const std::size_t slash = federal_table.find_last_of("/\\");
  const std::string federal_w4 =
      (slash == std::string::npos ? std::string() : federal_table.substr(0, slash + 1)) +
      kFederalCompanionFile;
  const FederalCompanion federal_companion = DemoFederalCompanion();
  const EmployerCompanion employer_companion = DemoEmployerCompanion();
  if (!WriteSingleRecordFile(federal_w4, &federal_companion, kFederalCompanionLength) ||
      !WriteSingleRecordFile(EmployerCompanionName(work_file), &employer_companion,
                             kEmployerCompanionLength)) {
    error = "cannot create " + federal_w4 + " or " + EmployerCompanionName(work_file);
    return false;
  }
  store::DataFile companions;
  store::MakeFile(companions, EmployeeCompanionName(work_file), kEmployeeCompanionLength);
  if (!store::StoreOk) {
    error = "cannot create " + EmployeeCompanionName(work_file);
    return false;
  }
  std::int32_t record_number = 1;
  for (const EmployeeCompanion& c : DemoEmployeeCompanions()) {
    WriteEmployeeCompanion(companions, record_number++, c);
  }
  store::CloseFile(companions);
  return true;
}

std::vector<EmployeeRecord> ReadEverySlot(const std::string& work_file) {
  std::vector<EmployeeRecord> records;
  store::DataFile data;
  store::OpenFile(data, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return records;
  for (std::int32_t n = 1; n < store::FileRecCount(data); ++n) {
    EmployeeRecord record;
    store::GetRec(data, n, &record);
    records.push_back(record);
  }
  store::CloseFile(data);
  return records;
}

}  // namespace payroll
