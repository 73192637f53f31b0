#include "data_edit/employee_editor.h"

#include <cctype>
#include <cstddef>
#include <string>

#include "common/colors.h"
#include "common/date.h"
#include "common/help_boxes.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "data_edit/editors.h"
#include "data_edit/employee_layout.h"
#include "data_edit/record_io.h"
#include "payroll_data/company_check.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/employee_find.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"

namespace data_edit {
namespace {

using payroll::EmployeeCompanion;
using payroll::EmployeeRecord;

// Offsets in the edited bytes: the employee record, then its companion.
constexpr std::size_t W4(std::size_t offset) { return kCompanionAt + offset; }

constexpr int kColumn = 4;
constexpr int kLabelWidth = 34;
constexpr int kNoHelpBox = 8;
constexpr int kCommandsBox = 13;
constexpr int kDuplicateCodeBox = 20;
constexpr int kCommandRow = 24;
constexpr int kMessageRow = 25;

constexpr char kAmount[] = "#########.##";
constexpr char kRate[] = "#####.##";
constexpr char kHours[] = "######.###";

FormField Field(int row, const std::string& label, std::size_t offset, FieldKind kind,
                const std::string& positions, int help_box, FieldCheck check = {}) {
  FormField field;
  field.column = kColumn;
  field.row = row;
  field.mask = Mask(label, kLabelWidth, positions);
  field.kind = kind;
  field.offset = offset;
  field.width = kind == FieldKind::kText ? static_cast<int>(positions.size()) : 0;
  field.help_box = help_box;
  field.check = std::move(check);
  return field;
}

FormField Text(int row, const std::string& label, std::size_t offset, int width,
               char position = '#', int help_box = kNoHelpBox) {
  return Field(row, label, offset, FieldKind::kText,
               std::string(static_cast<std::size_t>(width), position), help_box);
}

FormField Letter(int row, const std::string& label, std::size_t offset, const std::string& letters,
                 int box) {
  return Field(row, label, offset, FieldKind::kText, ">", box,
               LetterCheck(offset, letters, false, box));
}

FieldCheck IntIn(std::size_t offset, std::initializer_list<int> allowed, int box) {
  std::vector<int> values(allowed);
  return [offset, values, box](const std::uint8_t* record) {
    const int value = IntAt(record, offset);
    for (int allowed_value : values) {
      if (value == allowed_value) return 0;
    }
    return box;
  };
}

FieldCheck DateCheck(std::size_t offset) {
  return [offset](const std::uint8_t* record) {
    const std::string text = TextAt(record, offset, 8);
    if (text.find_first_not_of(' ') == std::string::npos) return 0;
    auto number = [&text](std::size_t at) {
      if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
          !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
        return -1;
      }
      return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    const bool is_valid = text.size() == 8 && text[2] == '/' && text[5] == '/' &&
                          common::IsValidDate(number(0), number(3), number(6));
    return is_valid ? 0 : 18;
  };
}

// One row of the totals page: MTD, QTD and YTD of the totals at `offset`.
void TotalsRow(FormPage& page, int row, const std::string& label, std::size_t offset,
               const char* positions) {
  page.texts.push_back({3, row, label});
  const int columns[] = {24, 42, 60};
  for (int i = 0; i < 3; ++i) {
    FormField field;
    field.column = columns[i];
    field.row = row;
    field.mask = positions;
    field.kind = FieldKind::kReal;
    field.offset = offset + 6 * static_cast<std::size_t>(i + 1);
    field.help_box = kNoHelpBox;
    page.fields.push_back(field);
  }
}

void DeductionTotalsRow(FormPage& page, int row, const std::string& label, int number) {
  page.texts.push_back({3, row, label});
  const std::size_t at = 6 * static_cast<std::size_t>(number);
  const std::size_t offsets[] = {offsetof(EmployeeRecord, DeductionsMTD) + at,
                                 offsetof(EmployeeRecord, DeductionsQTD) + at,
                                 offsetof(EmployeeRecord, DeductionsYTD) + at};
  const int columns[] = {24, 42, 60};
  for (int i = 0; i < 3; ++i) {
    FormField field;
    field.column = columns[i];
    field.row = row;
    field.mask = kAmount;
    field.kind = FieldKind::kReal;
    field.offset = offsets[i];
    field.help_box = kNoHelpBox;
    page.fields.push_back(field);
  }
}

std::string DeductionTitle(const payroll::EmployerRecord& employer, int number) {
  std::string label = employer.DeductionLabels[static_cast<std::size_t>(number)].str();
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return "Deduction " + std::to_string(number + 1) + (label.empty() ? "" : " " + label);
}

// The open files and the employee on the screen.
struct Session {
  payroll::EmployeeFiles files;
  store::DataFile companion_file;
  payroll::FederalTaxTable federal{};  // wage bases, for a companion made anew
  Form form;
  std::int32_t current = 0;  // 0: none shown
  EmployeeRecord record{};
  EmployeeCompanion companion{};
  char order = 'C';          // 'C' code order, 'N' name order for Previous and Next
  std::int32_t editing = 0;  // the record being edited; 0 while adding
};

void Flush(Session& session) {
  store::FlushFile(session.files.data);
  store::FlushFile(session.companion_file);
  store::FlushIndex(session.files.code_index);
  store::FlushIndex(session.files.name_index);
}

void DrawCommandBar() {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  screen::ClearToEndOfLine(1, kCommandRow, regular);
  screen::WriteAt(1, kCommandRow, kCommandBar, regular);
  // The pick letters stand out.
  const std::string bar = kCommandBar;
  for (std::size_t i = 0; i < bar.size(); ++i) {
    if (bar[i] >= 'A' && bar[i] <= 'Z' && (i == 0 || bar[i - 1] == ' ')) {
      screen::WriteAt(static_cast<int>(i) + 1, kCommandRow, std::string(1, bar[i]), entered);
    }
  }
}

void Show(Session& session) {
  if (session.current != 0) {
    const EmployeeWithW4 both{session.record, session.companion};
    DrawFormPage(session.form, 0, reinterpret_cast<const std::uint8_t*>(&both));
  } else {
    const std::uint8_t regular = common::Colors().Regular();
    platform::ClearScreen(regular);
    screen::WriteAt(2, 1, session.form.heading, regular);
    screen::WriteAt(10, 10, "No employee is shown. Add one, or Find one on file.", regular);
  }
  DrawCommandBar();
}

// The companion of the employee shown; an employee without one (the file
// was damaged or written by another tool) gets one with the totals derived
// from its record, written when the employee is next saved.
void LoadCompanion(Session& session) {
  const std::string code = session.record.EmployeeNo.str();
  if (!payroll::ReadEmployeeCompanion(session.companion_file, session.current, code,
                                      session.companion)) {
    session.companion = payroll::NewEmployeeCompanion(code);
    payroll::DeriveCompanionTotals(session.record, session.federal, session.companion);
  }
  // Empty flags read as their defaults; the form shows them as such.
  EmployeeCompanion& w4 = session.companion;
  if (w4.W4Kind.length == 0) w4.W4Kind = std::string(1, payroll::kW4Before2020);
  if (w4.FilingStatus.length == 0) w4.FilingStatus = "S";
  if (w4.Step2.length == 0) w4.Step2 = "N";
}

void Load(Session& session, std::int32_t record_number) {
  store::GetRec(session.files.data, record_number, &session.record);
  session.current = record_number;
  LoadCompanion(session);
}

// Writes the companion of `record_number` under the employee's code.
void SaveCompanion(Session& session, std::int32_t record_number, const EmployeeRecord& record,
                   EmployeeCompanion companion) {
  companion.EmployeeNo = record.EmployeeNo.str();
  payroll::WriteEmployeeCompanion(session.companion_file, record_number, companion);
}

// The code as the code index holds it, to see whether it is taken.
bool CodeTakenByOther(Session& session, const EmployeeRecord& record, std::int32_t record_number) {
  std::int32_t found = 0;
  return payroll::FindByCode(session.files, record.EmployeeNo.str(), found) &&
         found != record_number;
}

void RefuseDuplicate() {
  platform::ErrorTone();
  common::ShowHelpBox(kDuplicateCodeBox);
}

bool EditRecord(Session& session, EmployeeWithW4& both) {
  return EditForm(session.form, reinterpret_cast<std::uint8_t*>(&both));
}

void AddCommand(Session& session) {
  EmployeeWithW4 both{BlankEmployee(), payroll::NewEmployeeCompanion("")};
  session.editing = 0;
  while (EditRecord(session, both)) {
    std::int32_t record_number = 0;
    if (!CodeTakenByOther(session, both.record, 0) &&
        payroll::AddEmployee(session.files, both.record, record_number)) {
      SaveCompanion(session, record_number, both.record, both.companion);
      Flush(session);
      session.current = record_number;
      session.record = both.record;
      LoadCompanion(session);
      return;
    }
    RefuseDuplicate();
  }
}

void EditCommand(Session& session) {
  if (session.current == 0) {
    platform::Bell();
    return;
  }
  EmployeeWithW4 both{session.record, session.companion};
  // Records written by other tools carry no cost group yet: 1 is the group
  // of a business that does no cost accounting.
  if (payroll::CostGroupOf(both.record) == 0) payroll::SetCostGroup(both.record, 1);
  const std::string old_code = session.record.EmployeeNo.str();
  const std::string old_name_key = payroll::NameKey(session.record);
  session.editing = session.current;
  while (EditRecord(session, both)) {
    if (payroll::SaveEmployee(session.files, session.current, both.record, old_code,
                              old_name_key)) {
      // A changed code goes with it: the companion is written under the new one.
      SaveCompanion(session, session.current, both.record, both.companion);
      Flush(session);
      session.record = both.record;
      session.companion = both.companion;
      session.companion.EmployeeNo = both.record.EmployeeNo.str();
      return;
    }
    RefuseDuplicate();
  }
}

// Puts the cursor of the browsing order's index on the employee shown
// (saves and adds clear it).
void PlaceCursor(Session& session) {
  std::int32_t found = 0;
  if (session.order == 'C') {
    payroll::FindByCode(session.files, session.record.EmployeeNo.str(), found);
    return;
  }
  // Equal name keys are kept in record-number order: walk to this record.
  const std::string name_key = payroll::NameKey(session.record);
  std::string key = name_key;
  store::FindKey(session.files.name_index, found, key);
  while (store::StoreOk && found != session.current && key == name_key) {
    store::NextKey(session.files.name_index, found, key);
  }
}

// Next or previous from the employee shown; the bell at the end.
void StepCommand(Session& session, payroll::Direction direction) {
  std::int32_t record_number = 0;
  if (session.current != 0) PlaceCursor(session);
  if (payroll::StepInOrder(session.files, session.order, direction, record_number)) {
    Load(session, record_number);
  } else {
    platform::Bell();
  }
}

// The find of the pay entry lookup: by code, or by name when the code is
// left blank. Next and Previous then go on in the order it found by.
void FindCommand(Session& session) {
  char found_in = 0;
  const std::int32_t found = payroll::FindEmployee(
      session.files, session.record, session.current,
      [&session](EmployeeRecord& record) {
        const EmployeeWithW4 both{record, payroll::NewEmployeeCompanion(record.EmployeeNo.str())};
        DrawFormPage(session.form, 0, reinterpret_cast<const std::uint8_t*>(&both));
      },
      &found_in);
  if (found_in != 0) {
    session.current = found;
    session.order = found_in;
    LoadCompanion(session);
  }
}

// Takes the employee off the active payroll: pay type "U". The record and
// its keys stay until the year-end rework removes them.
void DeleteCommand(Session& session) {
  if (session.current == 0) {
    platform::Bell();
    return;
  }
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::WriteAt(2, kMessageRow,
                  "Mark employee " + session.record.EmployeeNo.str() + " as unemployed (U)? (Y/N)",
                  regular);
  const platform::Key key = screen::ReadKey();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  if (key.ch != 'Y' && key.ch != 'y') return;
  EmployeeRecord record = session.record;
  record.PayType = "U";
  const std::string code = record.EmployeeNo.str();
  payroll::SaveEmployee(session.files, session.current, record, code, payroll::NameKey(record));
  // The employee stays on file, and so does the companion, for the W-2.
  SaveCompanion(session, session.current, record, session.companion);
  Flush(session);
  session.record = record;
}

// Opens the three files, making all three when the data file is missing,
// and the companion file, made from the employees when it is missing (a
// company made before it existed).
bool OpenOrCreate(Session& session, const std::string& work_file) {
  if (!common::SystemFileExists(payroll::EmployeeDataName(work_file))) {
    if (!payroll::CreateEmployeeFiles(session.files, work_file)) return false;
    payroll::CloseEmployeeFiles(session.files);
  }
  const payroll::CompanionFile companion =
      payroll::EnsureEmployeeCompanion(work_file, session.federal);
  if (companion != payroll::CompanionFile::kPresent &&
      companion != payroll::CompanionFile::kCreated) {
    return false;
  }
  if (!payroll::OpenEmployeeFiles(session.files, work_file)) return false;
  if (!payroll::OpenEmployeeCompanion(session.companion_file, work_file)) {
    payroll::CloseEmployeeFiles(session.files);
    return false;
  }
  return true;
}

}  // namespace

EmployeeRecord BlankEmployee() {
  EmployeeRecord record = payroll::NewEmployee("", "", "", 'H');
  payroll::SetCostGroup(record, 1);
  return record;
}

Form EmployeeForm(const payroll::EmployerRecord& employer) {
  Form form;
  form.heading = "Employee Data";

  FormPage identity;
  identity.title = "Employee";
  FormField code = Text(4, "Employee code", offsetof(EmployeeRecord, EmployeeNo), 5, '>', 23);
  code.required = true;
  code.check = [](const std::uint8_t* record) {
    return TextAt(record, offsetof(EmployeeRecord, EmployeeNo), 5).find_first_not_of(' ') ==
                   std::string::npos
               ? 23
               : 0;
  };
  FormField hire_date =
      Field(12, "Hire date (MM/DD/YY)", kHireDateOffset, FieldKind::kDate, "&&/&&/&&", 18);
  hire_date.check = DateCheck(kHireDateOffset);
  identity.fields = {
      code,
      Text(5, "First name", offsetof(EmployeeRecord, FirstName), 20),
      Text(6, "Last name", offsetof(EmployeeRecord, LastName), 20),
      Text(7, "Street", kStreetOffset, 35),
      Text(8, "City", kCityOffset, 20),
      Text(9, "State", kStateOffset, 2, '>'),
      Text(10, "ZIP code", kZipOffset, 10),
      Text(11, "Social security number", kSocialSecurityOffset, 11),
      hire_date,
      Letter(14, "Pay type (H/S/C/N/U)", offsetof(EmployeeRecord, PayType), "HSCNU", 19),
      Field(15, "Pay periods per year", offsetof(EmployeeRecord, PayPeriods), FieldKind::kInt, "##",
            17, IntIn(offsetof(EmployeeRecord, PayPeriods), {52, 26, 24, 12, 4, 2}, 17)),
      Field(16, "Cost group (1 to 10)", kCostGroupOffset, FieldKind::kInt, "##", 24,
            IntIn(kCostGroupOffset, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 24)),
      Field(18, "Pay rate", offsetof(EmployeeRecord, PayRate), FieldKind::kReal, kRate, 26),
      Field(19, "Overtime one rate", offsetof(EmployeeRecord, OvertimeRateOne), FieldKind::kReal,
            kRate, 26),
      Field(20, "Overtime two rate", offsetof(EmployeeRecord, RateTwo), FieldKind::kReal, kRate,
            26),
  };

  FormPage taxes;
  taxes.title = "Taxes";
  taxes.fields = {
      Letter(4, "Federal marital status (M/S)", offsetof(EmployeeRecord, FedMaritalStatus), "MS",
             5),
      Letter(5, "State marital status (M/S/H)", offsetof(EmployeeRecord, StateMaritalStatus), "MSH",
             16),
      Field(6, "Federal exemptions", offsetof(EmployeeRecord, FedExemptions), FieldKind::kInt, "##",
            25),
      Field(7, "State exemptions", offsetof(EmployeeRecord, StateExemptions), FieldKind::kInt, "##",
            25),
      Field(8, "California deduction allowances", offsetof(EmployeeRecord, StateExtraAllowances),
            FieldKind::kInt, "##", 25),
      Letter(10, "FICA and Medicare exempt (Y/N)", offsetof(EmployeeRecord, FicaExempt), "YN", 22),
      Letter(11, "Federal tax exempt (Y/N)", offsetof(EmployeeRecord, FedExempt), "YN", 22),
      Letter(12, "State tax exempt (Y/N)", offsetof(EmployeeRecord, StateExempt), "YN", 22),
      Letter(13, "Local tax exempt (Y/N)", offsetof(EmployeeRecord, LocalExempt), "YN", 22),
      Letter(14, "SDI exempt (Y/N)", offsetof(EmployeeRecord, SdiExempt), "YN", 22),
      Field(16, "Additional federal withholding", offsetof(EmployeeRecord, AddlFedWithholding),
            FieldKind::kReal, kRate, 25),
      Field(17, "Additional state withholding", offsetof(EmployeeRecord, AddlStateWithholding),
            FieldKind::kReal, kRate, 25),
  };

  FormPage w4;
  w4.title = "Federal W-4";
  w4.texts = {{kColumn, 4, "Form W-4 of 2019 or earlier: the marital status and exemptions of the"},
              {kColumn, 5, "Taxes page. Of 2020 or later: the steps below."},
              {kColumn, 13, "Yearly amounts. Step 4(c), extra withholding per period, is the"},
              {kColumn, 14, "additional federal withholding of the Taxes page."}};
  w4.fields = {
      Letter(7, "W-4 of 2019 or earlier, or later (O/N)", W4(offsetof(EmployeeCompanion, W4Kind)),
             "ON", kNoHelpBox),
      Letter(8, "Filing status (S/M/H)", W4(offsetof(EmployeeCompanion, FilingStatus)), "SMH",
             kNoHelpBox),
      Letter(9, "Step 2: multiple jobs box checked (Y/N)", W4(offsetof(EmployeeCompanion, Step2)),
             "YN", 22),
      Field(10, "Step 3: credits for dependents", W4(offsetof(EmployeeCompanion, Step3)),
            FieldKind::kReal, kAmount, kNoHelpBox),
      Field(11, "Step 4(a): other income", W4(offsetof(EmployeeCompanion, Step4a)),
            FieldKind::kReal, kAmount, kNoHelpBox),
      Field(12, "Step 4(b): deductions", W4(offsetof(EmployeeCompanion, Step4b)), FieldKind::kReal,
            kAmount, kNoHelpBox),
      Field(16, "Step 4(c): extra withholding", offsetof(EmployeeRecord, AddlFedWithholding),
            FieldKind::kReal, kRate, 25),
  };

  FormPage standing;
  standing.title = "Standing figures";
  standing.texts = {{kColumn, 4, "Taken every pay period (a negative amount is a credit):"}};
  for (int i = 0; i < 6; ++i) {
    standing.fields.push_back(
        Field(5 + i, DeductionTitle(employer, i),
              offsetof(EmployeeRecord, StandingDeductions) + 6 * static_cast<std::size_t>(i),
              FieldKind::kReal, kAmount, 11));
  }
  standing.fields.push_back(Field(13, "Regular hours per period",
                                  offsetof(EmployeeRecord, RegularHours), FieldKind::kReal, kHours,
                                  kNoHelpBox));
  standing.fields.push_back(Field(15, "Allocated tips for the year", kAllocatedTipsOffset,
                                  FieldKind::kReal, kAmount, 28));

  FormPage totals;
  totals.title = "Month, quarter and year to date";
  totals.texts = {{24, 3, "Month to date"}, {42, 3, "Quarter to date"}, {60, 3, "Year to date"}};
  const struct {
    const char* label;
    std::size_t offset;
    const char* positions;
  } rows[] = {
      {"Regular hours", offsetof(EmployeeRecord, RegularHours), kHours},
      {"Overtime one hours", offsetof(EmployeeRecord, OvertimeOneHours), kHours},
      {"Overtime two hours", offsetof(EmployeeRecord, OvertimeTwoHours), kHours},
      {"Vacation hours", offsetof(EmployeeRecord, VacationHours), kHours},
      {"Regular pay", offsetof(EmployeeRecord, RegularPay), kAmount},
      {"Commission", offsetof(EmployeeRecord, CommissionPay), kAmount},
      {"Bonus", offsetof(EmployeeRecord, BonusPay), kAmount},
      {"Reported tips", offsetof(EmployeeRecord, ReportedTips), kAmount},
      {"Collected tips", offsetof(EmployeeRecord, CollectedTips), kAmount},
      {"Vacation pay", offsetof(EmployeeRecord, VacationPay), kAmount},
      {"Federal tax", offsetof(EmployeeRecord, FedTax), kAmount},
      {"State tax", offsetof(EmployeeRecord, StateTax), kAmount},
      {"FICA", offsetof(EmployeeRecord, FicaTax), kAmount},
      {"Medicare", offsetof(EmployeeRecord, MedicareTax), kAmount},
      {"Local tax", offsetof(EmployeeRecord, LocalTax), kAmount},
      {"SDI", offsetof(EmployeeRecord, SdiTax), kAmount},
      {"Total deductions", offsetof(EmployeeRecord, TotalDeductions), kAmount},
      {"Net pay", offsetof(EmployeeRecord, NetPay), kAmount},
  };
  int row = 4;
  for (const auto& item : rows) TotalsRow(totals, row++, item.label, item.offset, item.positions);

  // The wages as they were taxed, kept beside the record: what the W-2 and
  // the quarterly return report.
  FormPage taxed;
  taxed.title = "Taxable wages to date, as taxed";
  taxed.texts = {{24, 3, "Month to date"}, {42, 3, "Quarter to date"}, {60, 3, "Year to date"}};
  const struct {
    const char* label;
    std::size_t offset;
  } taxed_rows[] = {
      {"Federal wages", offsetof(EmployeeCompanion, FederalWages)},
      {"Soc. sec. wages", offsetof(EmployeeCompanion, SocialSecurityWages)},
      {"Soc. sec. tips", offsetof(EmployeeCompanion, SocialSecurityTips)},
      {"Medicare wages", offsetof(EmployeeCompanion, MedicareWages)},
      {"Addl. Med. wages", offsetof(EmployeeCompanion, AddlMedicareWages)},
      {"Addl. Med. tax", offsetof(EmployeeCompanion, AddlMedicareTax)},
  };
  row = 5;
  for (const auto& item : taxed_rows) TotalsRow(taxed, row++, item.label, W4(item.offset), kAmount);
  taxed.texts.push_back(
      {3, 13, "Federal wages: the gross less every pre-tax deduction. Addl. Med.:"});
  taxed.texts.push_back(
      {3, 14, "Medicare wages above the Additional Medicare threshold, and its tax."});

  FormPage deduction_totals;
  deduction_totals.title = "Deductions to date";
  deduction_totals.texts = {
      {24, 3, "Month to date"}, {42, 3, "Quarter to date"}, {60, 3, "Year to date"}};
  for (int i = 0; i < 6; ++i)
    DeductionTotalsRow(deduction_totals, 5 + i, DeductionTitle(employer, i).substr(0, 20), i);

  form.pages = {identity, taxes, w4, standing, totals, taxed, deduction_totals};
  return form;
}

void EditEmployees(const EditContext& context) {
  Session session;
  payroll::LoadFederalTable(payroll::FederalTableName(context.federal_directory), session.federal);
  if (!OpenOrCreate(session, context.work_file)) {
    payroll::ReportEmployeeFilesMissing();
    platform::ClearScreen(screen::TextAttr());
    return;
  }
  payroll::EmployerRecord employer{};
  payroll::LoadEmployerRecord(context.work_file + ".EMR", employer);
  session.form = EmployeeForm(employer);
  // A code another employee has is refused as the code field is left, not
  // only at F10 after seven pages.
  FormField& code_field = session.form.pages.front().fields.front();
  code_field.check = [&session, blank_check = code_field.check](const std::uint8_t* bytes) {
    if (const int box = blank_check(bytes)) return box;
    const auto& record = *reinterpret_cast<const EmployeeRecord*>(bytes);
    return CodeTakenByOther(session, record, session.editing) ? kDuplicateCodeBox : 0;
  };

  // Start on the first employee in code order, if there is one.
  std::int32_t first = 0;
  if (payroll::StepInOrder(session.files, 'C', payroll::Direction::kForward, first))
    Load(session, first);
  bool quit = false;
  while (!quit) {
    Show(session);
    const platform::Key key = screen::ReadKey();
    const char pick =
        static_cast<char>(key.ch >= 'a' && key.ch <= 'z' ? key.ch - 'a' + 'A' : key.ch);
    if (key.scan == platform::kScanF1) {
      common::ShowHelpBox(kCommandsBox);
    } else if (key.scan == platform::kScanEsc || pick == 'Q') {
      quit = true;
    } else if (pick == 'A') {
      AddCommand(session);
    } else if (pick == 'F') {
      FindCommand(session);
    } else if (pick == 'E') {
      EditCommand(session);
    } else if (pick == 'P') {
      StepCommand(session, payroll::Direction::kBackward);
    } else if (pick == 'N') {
      StepCommand(session, payroll::Direction::kForward);
    } else if (pick == 'D') {
      DeleteCommand(session);
    } else {
      platform::Bell();
    }
  }
  payroll::CloseEmployeeFiles(session.files);
  store::CloseFile(session.companion_file);
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace data_edit
