#include "data_edit/table_editors.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "common/colors.h"
#include "common/screen/text.h"
#include "data_edit/editors.h"
#include "data_edit/record_io.h"
#include "payroll_data/company_check.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_files.h"
#include "payroll_data/w4_records.h"
#include "platform/console.h"

namespace data_edit {
namespace {

using payroll::EmployerCompanion;
using payroll::EmployerRecord;
using payroll::FederalCompanion;
using payroll::FederalTaxTable;
using payroll::LocalTaxTable;
using payroll::StateTaxTable;

static_assert(kFederalCompanionAt == payroll::kFederalTableLength);
static_assert(kEmployerCompanionAt == payroll::kEmployerRecordLength);

constexpr int kNoHelpBox = 8;
constexpr int kYesNoBox = 1;
constexpr int kSdiBox = 3;
constexpr int kTableBox = 4;
constexpr int kTaxIdBox = 9;
constexpr int kCostLabelBox = 10;
constexpr int kDeductionLabelBox = 11;

constexpr int kColumn = 4;
constexpr int kLabelWidth = 44;
constexpr char kAmount[] = "#########.##";
constexpr char kPercent[] = "###.####";

FormField RealField(int row, const std::string& label, std::size_t offset, const char* positions,
                    int help_box = kNoHelpBox) {
  FormField field;
  field.column = kColumn;
  field.row = row;
  field.mask = Mask(label, kLabelWidth, positions);
  field.kind = FieldKind::kReal;
  field.offset = offset;
  field.help_box = help_box;
  return field;
}

// A one-letter setting; blank is allowed where the question does not apply.
FormField FlagField(int row, const std::string& label, std::size_t offset,
                    const std::string& letters, int help_box = kYesNoBox) {
  FormField field;
  field.column = kColumn;
  field.row = row;
  field.mask = Mask(label, kLabelWidth, ">");
  field.kind = FieldKind::kText;
  field.offset = offset;
  field.width = 1;
  field.help_box = help_box;
  field.check = LetterCheck(offset, letters, true, kYesNoBox);
  return field;
}

FormField TextField(int column, int row, const std::string& label, int label_width,
                    std::size_t offset, int width, char position, int help_box) {
  FormField field;
  field.column = column;
  field.row = row;
  field.mask = Mask(label, label_width, std::string(static_cast<std::size_t>(width), position));
  field.kind = FieldKind::kText;
  field.offset = offset;
  field.width = width;
  field.help_box = help_box;
  return field;
}

// A page of N brackets: Over, BaseTax and Percent side by side, one row each,
// from the block at `offset` (three arrays of N reals).
FormPage BracketPage(const std::string& title, std::size_t offset, int brackets) {
  FormPage page;
  page.title = title;
  page.texts = {{4, 4, "No."},
                {12, 4, "Over"},
                {30, 4, "Base tax"},
                {48, 4, "Percent"},
                {4, 20, "Annual amounts. A bound of 0 after the first bracket ends the table."}};
  for (int j = 0; j < brackets; ++j) {
    const int row = 6 + j;
    const std::size_t n = static_cast<std::size_t>(brackets);
    const std::size_t at = static_cast<std::size_t>(j) * 6;
    page.texts.push_back({5, row, (j < 9 ? " " : "") + std::to_string(j + 1)});
    for (const auto& [column, array_offset, positions] :
         {std::tuple{12, offset + at, kAmount}, std::tuple{30, offset + 6 * n + at, kAmount},
          std::tuple{48, offset + 12 * n + at, kPercent}}) {
      FormField field;
      field.column = column;
      field.row = row;
      field.mask = positions;
      field.kind = FieldKind::kReal;
      field.offset = array_offset;
      field.help_box = kTableBox;
      page.fields.push_back(field);
    }
  }
  return page;
}

// The deduction and allowance page, the same in the state and local tables
// at their own offsets (the first field is StdDeductionKind).
FormPage DeductionPage(std::size_t kind_offset) {
  const std::size_t k = kind_offset;
  FormPage page;
  page.title = "Deductions and allowances";
  page.fields = {
      FlagField(4, "Standard deduction: Amount or Percent (A/P)", k, "AP"),
      RealField(5, "Standard deduction, single", k + 2, kAmount),
      RealField(6, "Standard deduction, married", k + 8, kAmount),
      RealField(7, "Least deduction (percent kind)", k + 14, kAmount),
      RealField(8, "Greatest deduction (percent kind)", k + 20, kAmount),
      FlagField(9, "Deduction taken Before or After tax (B/A)", k + 26, "BA"),
      RealField(11, "Personal allowance, single", k + 28, kAmount),
      RealField(12, "Personal allowance, married", k + 34, kAmount),
      FlagField(13, "Allowance taken Before or After tax (B/A)", k + 40, "BA"),
      RealField(15, "Allowance per exemption", k + 42, kAmount),
      FlagField(16, "Exemption taken Before or After tax (B/A)", k + 48, "BA"),
      FlagField(18, "Deduct FICA and Medicare (Y/N)", k + 50, "YN"),
      FlagField(19, "Deduct federal tax (Y/N)", k + 52, "YN"),
      FlagField(20, "Those deducted Before or After tax (B/A)", k + 54, "BA"),
  };
  return page;
}

}  // namespace

Form FederalForm() {
  Form form;
  form.heading = "Federal Tax Tables";
  FormPage rates;
  rates.title = "Rates and wage bases";
  rates.fields = {
      RealField(5, "Withholding allowance per exemption", offsetof(FederalTaxTable, FedAllowance),
                kAmount),
      RealField(7, "Medicare rate (percent)", offsetof(FederalTaxTable, MedicareRate), kPercent),
      RealField(8, "Medicare wage base", offsetof(FederalTaxTable, MedicareWageBase), kAmount),
      RealField(10, "FICA rate (percent)", offsetof(FederalTaxTable, FicaRate), kPercent),
      RealField(11, "FICA wage base", offsetof(FederalTaxTable, FicaWageBase), kAmount),
  };
  form.pages = {rates,
                BracketPage("Single (S) brackets", offsetof(FederalTaxTable, FedSingleTable),
                            payroll::kFederalBrackets),
                BracketPage("Married (M) brackets", offsetof(FederalTaxTable, FedMarriedTable),
                            payroll::kFederalBrackets)};
  // The companion table's pages, over its record placed after KELB3.FTX's.
  constexpr std::size_t at = kFederalCompanionAt;
  FormPage w4;
  w4.title = "Forms W-4 from 2020 on";
  FormField year =
      RealField(5, "Tax year of these tables", at + offsetof(FederalCompanion, TaxYear), "####");
  year.kind = FieldKind::kInt;
  w4.fields = {
      year,
      RealField(7, "Step 1 amount, married filing jointly",
                at + offsetof(FederalCompanion, Step1Jointly), kAmount),
      RealField(8, "Step 1 amount, single or head of household",
                at + offsetof(FederalCompanion, Step1Other), kAmount),
      RealField(10, "Additional Medicare threshold (year)",
                at + offsetof(FederalCompanion, AddlMedicareThreshold), kAmount),
      RealField(11, "Additional Medicare rate (percent)",
                at + offsetof(FederalCompanion, AddlMedicareRate), kPercent),
  };
  w4.texts = {
      {kColumn, 13, "The Step 1 amount is taken off the annual wage when the Step 2 box"},
      {kColumn, 14, "is not checked. The single (S) and married (M) brackets above are the"},
      {kColumn, 15, "standard schedules; head of household and the Step 2 checkbox"},
      {kColumn, 16, "schedules follow on the next pages."}};
  form.pages.push_back(w4);
  form.pages.push_back(BracketPage("Head of household (H) standard brackets",
                                   at + offsetof(FederalCompanion, HeadStandard),
                                   payroll::kFederalBrackets));
  form.pages.push_back(BracketPage("Step 2 checkbox brackets, single (S)",
                                   at + offsetof(FederalCompanion, Step2Single),
                                   payroll::kFederalBrackets));
  form.pages.push_back(BracketPage("Step 2 checkbox brackets, married (M)",
                                   at + offsetof(FederalCompanion, Step2Married),
                                   payroll::kFederalBrackets));
  form.pages.push_back(BracketPage("Step 2 checkbox brackets, head of household (H)",
                                   at + offsetof(FederalCompanion, Step2Head),
                                   payroll::kFederalBrackets));
  return form;
}

Form StateForm() {
  Form form;
  form.heading = "State Tax Tables";
  FormPage tax;
  tax.title = "State income tax";
  FormField code = TextField(kColumn, 4, "State code (CA: California method)", kLabelWidth,
                             offsetof(StateTaxTable, StateCode), 2, '>', kNoHelpBox);
  tax.fields = {
      code,
      FlagField(5, "State has an income tax (Y/N)", offsetof(StateTaxTable, HasIncomeTax), "YN"),
      FlagField(6, "Table or Percent (T/P)", offsetof(StateTaxTable, TaxMethod), "TP", kTableBox),
      RealField(7, "Flat percent (method P)", offsetof(StateTaxTable, FlatPercent), kPercent),
      FlagField(8, "Tax base: Gross wages or federal Tax (G/T)", offsetof(StateTaxTable, TaxBase),
                "GT"),
      FlagField(9, "Half of the federal tax deducted (H)", offsetof(StateTaxTable, HalfFedTax),
                "H"),
      FlagField(11, "Wages limited for the year (Y/N)", offsetof(StateTaxTable, HasWageLimit),
                "YN"),
      RealField(12, "Annual wage limit", offsetof(StateTaxTable, WageLimit), kAmount),
      FlagField(14, "State has an SDI type tax (Y/N)", offsetof(StateTaxTable, HasSdi), "YN",
                kSdiBox),
      RealField(15, "SDI rate (percent)", offsetof(StateTaxTable, SdiRate), kPercent, kSdiBox),
      RealField(16, "SDI annual wage base", offsetof(StateTaxTable, SdiWageBase), kAmount, kSdiBox),
  };
  FormPage california;
  california.title = "California";
  california.fields = {
      RealField(4, "Amount per estimated-deduction allowance",
                offsetof(StateTaxTable, CaEstDeductionAllowance), kAmount),
      RealField(5, "Standard deduction, low", offsetof(StateTaxTable, CaStdDeductionLow), kAmount),
      RealField(6, "Standard deduction, high", offsetof(StateTaxTable, CaStdDeductionHigh),
                kAmount),
  };
  const char* const credit_labels[] = {"0 exemptions", "1 exemption", "2 exemptions",
                                       "each one beyond 2"};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 6;
    california.fields.push_back(RealField(8 + i, std::string("Credit single, ") + credit_labels[i],
                                          offsetof(StateTaxTable, CaCreditsSingle) + at, kAmount));
  }
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 6;
    california.fields.push_back(RealField(13 + i,
                                          std::string("Credit married/head, ") + credit_labels[i],
                                          offsetof(StateTaxTable, CaCreditsMarried) + at, kAmount));
  }
  form.pages = {
      tax,
      DeductionPage(offsetof(StateTaxTable, StdDeductionKind)),
      california,
      BracketPage("Single (S) brackets", offsetof(StateTaxTable, SingleTable),
                  payroll::kStateBrackets),
      BracketPage("Married (M) brackets", offsetof(StateTaxTable, MarriedTable),
                  payroll::kStateBrackets),
      BracketPage("Head of household (H) brackets", offsetof(StateTaxTable, HeadOfHouseholdTable),
                  payroll::kStateBrackets)};
  return form;
}

Form LocalForm() {
  Form form;
  form.heading = "Local Tax Tables";
  FormPage tax;
  tax.title = "Local income tax";
  tax.fields = {
      FlagField(4, "Locality has an income tax (Y/N)", offsetof(LocalTaxTable, HasIncomeTax), "YN"),
      FlagField(5, "Table or Percent (T/P)", offsetof(LocalTaxTable, TaxMethod), "TP", kTableBox),
      RealField(6, "Flat percent (method P)", offsetof(LocalTaxTable, FlatPercent), kPercent),
      FlagField(7, "Tax base: Gross wages or a Tax (G/T)", offsetof(LocalTaxTable, TaxBase), "GT"),
      FlagField(8, "That tax: State or Federal (S/F)", offsetof(LocalTaxTable, TaxBaseTax), "SF"),
      FlagField(10, "Wages limited for the year (Y/N)", offsetof(LocalTaxTable, HasWageLimit),
                "YN"),
      RealField(11, "Annual wage limit", offsetof(LocalTaxTable, WageLimit), kAmount),
  };
  form.pages = {tax, DeductionPage(offsetof(LocalTaxTable, StdDeductionKind)),
                BracketPage("Single (S) brackets", offsetof(LocalTaxTable, SingleTable),
                            payroll::kLocalBrackets),
                BracketPage("Married (M) brackets", offsetof(LocalTaxTable, MarriedTable),
                            payroll::kLocalBrackets)};
  return form;
}

Form EmployerForm() {
  Form form;
  form.heading = "Employer Data";
  constexpr int kWidth = 24;
  FormPage employer;
  employer.title = "Employer";
  employer.fields = {
      TextField(kColumn, 4, "Employer name", kWidth, offsetof(EmployerRecord, EmployerName), 40,
                '#', kNoHelpBox),
      TextField(kColumn, 5, "Street", kWidth, offsetof(EmployerRecord, EmployerStreet), 35, '#',
                kNoHelpBox),
      TextField(kColumn, 6, "City", kWidth, offsetof(EmployerRecord, EmployerCity), 20, '#',
                kNoHelpBox),
      TextField(kColumn, 7, "State", kWidth, offsetof(EmployerRecord, EmployerState), 2, '>',
                kNoHelpBox),
      TextField(kColumn, 8, "ZIP code", kWidth, offsetof(EmployerRecord, EmployerZip), 10, '#',
                kNoHelpBox),
      TextField(kColumn, 10, "Federal tax I.D.", kWidth, offsetof(EmployerRecord, FederalTaxId), 15,
                '#', kTaxIdBox),
      TextField(kColumn, 11, "State tax I.D.", kWidth, offsetof(EmployerRecord, StateTaxId), 15,
                '#', kTaxIdBox),
      TextField(kColumn, 12, "Local tax I.D.", kWidth, offsetof(EmployerRecord, LocalTaxId), 15,
                '#', kTaxIdBox),
  };
  FormPage labels;
  labels.title = "Deduction and cost labels";
  for (int i = 0; i < 6; ++i) {
    labels.fields.push_back(
        TextField(kColumn, 4 + i, "Deduction label " + std::to_string(i + 1), kWidth,
                  offsetof(EmployerRecord, DeductionLabels) + static_cast<std::size_t>(i) * 26, 25,
                  '#', kDeductionLabelBox));
  }
  for (int i = 0; i < 10; ++i) {
    labels.fields.push_back(
        TextField(kColumn, 11 + i, "Cost label " + std::to_string(i + 1), kWidth,
                  offsetof(EmployerRecord, CostLabels) + static_cast<std::size_t>(i) * 26, 25, '#',
                  kCostLabelBox));
  }
  // The kinds, over the employer companion record placed after W.EMR's.
  FormPage kinds;
  kinds.title = "Deduction kinds";
  kinds.texts = {
      {kColumn, 4, "How each deduction is taken from the pay:"},
      {kColumn, 5, "  A  after tax (the default)"},
      {kColumn, 6, "  K  pre-tax for income tax: 401(k), 403(b); federal, state and local"},
      {kColumn, 7, "     taxable wages are reduced, social security, Medicare and SDI not"},
      {kColumn, 8, "  C  pre-tax for all: section 125 cafeteria plan; every taxable wage"}};
  for (int i = 0; i < 6; ++i) {
    const std::size_t offset = kEmployerCompanionAt + offsetof(EmployerCompanion, DeductionKind) +
                               static_cast<std::size_t>(i) * sizeof(payroll::Flag);
    FormField field =
        FlagField(10 + i, "Deduction " + std::to_string(i + 1) + " kind (A/K/C)", offset, "AKC");
    field.check = LetterCheck(offset, "AKC", false, kNoHelpBox);  // the page says the letters
    field.help_box = kNoHelpBox;
    kinds.fields.push_back(field);
  }
  form.pages = {employer, labels, kinds};
  return form;
}

void EditSingleRecordFile(const std::string& name, int record_length, const Form& form) {
  std::vector<std::uint8_t> record;
  if (LoadSingleRecord(name, record_length, record) == LoadResult::kCannotOpen) {
    TellOperator("Cannot open " + name + ". Press any key to return to menu");
  } else if (EditForm(form, record.data()) && !SaveSingleRecord(name, record)) {
    TellOperator("Cannot write " + name + ". Press any key to return to menu");
  }
  platform::ClearScreen(screen::TextAttr());
}

namespace {

// A single-record file and its companion edited as one form: the record,
// then the companion's record at `companion_at`. The companion is written
// only when it was there or the operator gave it something, so editing an
// old company's record adds no file to it.
struct PairedFiles {
  std::string name;
  int record_length = 0;
  std::string companion_name;
  int companion_length = 0;
  // Fills in what a missing or blank companion shows (may be empty).
  std::function<void(std::uint8_t*)> companion_defaults;
};

bool IsAllZero(const std::uint8_t* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
}

void EditPairedFiles(const PairedFiles& files, const Form& form) {
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> companion;
  const LoadResult loaded = LoadSingleRecord(files.name, files.record_length, record);
  const LoadResult companion_loaded =
      loaded == LoadResult::kCannotOpen
          ? LoadResult::kCannotOpen
          : LoadSingleRecord(files.companion_name, files.companion_length, companion);
  if (loaded == LoadResult::kCannotOpen || companion_loaded == LoadResult::kCannotOpen) {
    TellOperator("Cannot open " +
                 (loaded == LoadResult::kCannotOpen ? files.name : files.companion_name) +
                 ". Press any key to return to menu");
    platform::ClearScreen(screen::TextAttr());
    return;
  }
  const std::vector<std::uint8_t> companion_as_read = companion;
  if (files.companion_defaults) files.companion_defaults(companion.data());
  const std::vector<std::uint8_t> companion_shown = companion;
  std::vector<std::uint8_t> both = record;
  both.insert(both.end(), companion.begin(), companion.end());
  if (EditForm(form, both.data())) {
    record.assign(both.begin(), both.begin() + files.record_length);
    companion.assign(both.begin() + files.record_length, both.end());
    const bool keep_companion = companion_loaded == LoadResult::kLoaded ||
                                companion != companion_shown ||
                                !IsAllZero(companion_as_read.data(), companion_as_read.size());
    if (!SaveSingleRecord(files.name, record)) {
      TellOperator("Cannot write " + files.name + ". Press any key to return to menu");
    } else if (keep_companion && !SaveSingleRecord(files.companion_name, companion)) {
      TellOperator("Cannot write " + files.companion_name + ". Press any key to return to menu");
    }
  }
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace

void EditFederalTable(const EditContext& context) {
  EditPairedFiles({payroll::FederalTableName(context.federal_directory),
                   payroll::kFederalTableLength,
                   context.federal_directory + payroll::kFederalCompanionFile,
                   payroll::kFederalCompanionLength,
                   {}},
                  FederalForm());
}

void EditStateTable(const EditContext& context) {
  EditSingleRecordFile(context.work_file + ".STX", payroll::kStateTableLength, StateForm());
}

void EditLocalTable(const EditContext& context) {
  EditSingleRecordFile(context.work_file + ".LTX", payroll::kLocalTableLength, LocalForm());
}

void EditEmployer(const EditContext& context) {
  EditPairedFiles(
      {context.work_file + ".EMR", payroll::kEmployerRecordLength,
       payroll::EmployerCompanionName(context.work_file), payroll::kEmployerCompanionLength,
       [](std::uint8_t* bytes) {
         // An empty kind is after tax: show it as "A".
         auto& companion = *reinterpret_cast<EmployerCompanion*>(bytes);
         for (payroll::Flag& kind : companion.DeductionKind) {
           if (kind.length == 0) kind = "A";
         }
       }},
      EmployerForm());
}

}  // namespace data_edit
