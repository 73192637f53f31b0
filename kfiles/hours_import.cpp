#include "kfiles/hours_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "common/screen/field.h"
#include "common/store/store.h"
#include "kfiles/company_hold.h"
#include "kfiles/csv_reader.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/records.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/calculation/round_to_cents.h"
#include "platform/os.h"

namespace kfiles {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;

constexpr char kCodeColumn[] = "EmployeeNo";
constexpr char kHoursMask[] = "####.###";    // the pay entry's hour fields
constexpr char kAmountMask[] = "######.##";  // its amount fields

struct ValueColumn {
  const char* name;
  PeriodTotals EmployeeRecord::*field;
  const char* mask;
  bool hours;
};

constexpr std::array<ValueColumn, 8> kValueColumns = {{
    {"RegularHours", &EmployeeRecord::RegularHours, kHoursMask, true},
    {"OvertimeOneHours", &EmployeeRecord::OvertimeOneHours, kHoursMask, true},
    {"OvertimeTwoHours", &EmployeeRecord::OvertimeTwoHours, kHoursMask, true},
    {"VacationHours", &EmployeeRecord::VacationHours, kHoursMask, true},
    {"CommissionPay", &EmployeeRecord::CommissionPay, kAmountMask, false},
    {"BonusPay", &EmployeeRecord::BonusPay, kAmountMask, false},
    {"ReportedTips", &EmployeeRecord::ReportedTips, kAmountMask, false},
    {"CollectedTips", &EmployeeRecord::CollectedTips, kAmountMask, false},
}};

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(std::string(a)) == Upper(std::string(b));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Digits after the point the mask allows.
int MaskDecimals(std::string_view mask) {
  const std::size_t point = mask.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
}

// A decimal number as typed: optional sign, digits, optional point and
// digits. Nothing else (no exponent, thousands separator or currency sign).
bool ParseDecimal(const std::string& text, double& value, int& decimals) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  int digits = 0;
  decimals = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      if (point) ++decimals;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

// The header's columns: index of EmployeeNo and the value columns' indexes.
struct Header {
  int code = -1;
  std::vector<std::pair<int, const ValueColumn*>> values;
};

void ReadHeader(const CsvRow& row, Header& header, std::vector<std::string>& problems) {
  for (std::size_t index = 0; index < row.cells.size(); ++index) {
    const std::string name = Trim(row.cells[index]);
    const int column = static_cast<int>(index);
    if (SameName(name, kCodeColumn)) {
      if (header.code >= 0) problems.push_back("line 1: column EmployeeNo is named twice");
      header.code = column;
      continue;
    }
    const auto known = std::find_if(kValueColumns.begin(), kValueColumns.end(),
                                    [&](const ValueColumn& c) { return SameName(name, c.name); });
    if (known == kValueColumns.end()) {
      problems.push_back("line 1: unknown column \"" + name + "\"");
    } else if (std::any_of(header.values.begin(), header.values.end(),
                           [&](const auto& v) { return v.second == &*known; })) {
      problems.push_back("line 1: column " + std::string(known->name) + " is named twice");
    } else {
      header.values.emplace_back(column, &*known);
    }
  }
  if (header.code < 0) problems.push_back("line 1: the header has no EmployeeNo column");
}

struct Employee {
  std::int32_t record_number = 0;
  EmployeeRecord record{};
  payroll::EmployeeCompanion companion{};
  int line = 0;  // the CSV line that named it; 0 while none has
};

struct Planned {
  std::int32_t record_number;
  EmployeeRecord record;
  payroll::EmployeeCompanion companion;
};

// KELB3.FT2 beside the federal table.
std::string FederalCompanionPath(const std::string& federal_table) {
  const std::size_t slash = federal_table.find_last_of('/');
  return (slash == std::string::npos ? std::string() : federal_table.substr(0, slash + 1)) +
         payroll::kFederalCompanionFile;
}

std::string CodeKey(std::string_view code) { return Upper(Trim(code)); }

std::string NameOf(const EmployeeRecord& record) {
  return Trim(record.LastName.str()) + ", " + Trim(record.FirstName.str());
}

}  // namespace

int ImportHours(const HoursImportRequest& request, std::ostream& out, std::ostream& err) {
  const std::string& w = request.work_file;
  std::ifstream file(request.csv_path, std::ios::binary);
  if (!file) {
    err << "KFILES: cannot read " << request.csv_path << "\n";
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::vector<CsvRow> rows;
  std::string error;
  if (!ParseCsv(text.str(), rows, error)) {
    err << "KFILES: " << request.csv_path << " " << error << "; nothing imported\n";
    return 1;
  }
  if (rows.empty()) {
    err << "KFILES: " << request.csv_path << " is empty; nothing imported\n";
    return 1;
  }

  CompanyHold hold;
  if (const std::string problem =
          hold.Take(w, request.dry_run ? HoldKind::kRead : HoldKind::kWrite);
      !problem.empty()) {
    err << "KFILES: " << problem << "\n";
    return 1;
  }
  payroll::FederalTaxTable federal{};
  payroll::StateTaxTable state{};
  payroll::LocalTaxTable local{};
  if (!payroll::LoadFederalTable(request.federal_table, federal)) {
    err << "KFILES: cannot read the federal table " << request.federal_table << "\n";
    return 1;
  }
  if (!payroll::LoadStateTable(w, state) || !payroll::LoadLocalTable(w, local)) {
    err << "KFILES: cannot read the state and local tables of " << w << " (" << w << ".STX, " << w
        << ".LTX)\n";
    return 1;
  }

  // The W-4 tables and the deduction kinds, where the company has them.
  payroll::FederalCompanion federal_w4{};
  const bool has_w4_tables =
      payroll::LoadFederalCompanion(FederalCompanionPath(request.federal_table), federal_w4);
  payroll::EmployerCompanion deduction_kinds{};
  const bool has_kinds = payroll::LoadEmployerCompanion(w, deduction_kinds);

  // Every employee in use, by code, with its companion record, read without
  // opening anything for writing.
  std::map<std::string, Employee> employees;
  const bool read = payroll::ScanEmployeesWithCompanions(
      w, [&](std::int32_t record_number, EmployeeRecord& record,
             const payroll::EmployeeCompanion* companion) {
        Employee employee{record_number, record, {}, 0};
        if (companion != nullptr) {
          employee.companion = *companion;
        } else {
          employee.companion = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
          payroll::DeriveCompanionTotals(record, federal, employee.companion);
        }
        employees[CodeKey(record.EmployeeNo.str())] = employee;
      });
  if (!read) {
    err << "KFILES: cannot open the employee file " << payroll::EmployeeDataName(w) << "\n";
    return 1;
  }

  std::vector<std::string> problems;
  Header header;
  ReadHeader(rows.front(), header, problems);
  const payroll::TaxTables tables{federal, state, local, has_w4_tables ? &federal_w4 : nullptr,
                                  has_kinds ? &deduction_kinds : nullptr};
  std::vector<Planned> planned;
  for (std::size_t index = 1; index < rows.size() && header.code >= 0; ++index) {
    const CsvRow& row = rows[index];
    const std::string at = "line " + std::to_string(row.line) + ": ";
    if (row.cells.size() != rows.front().cells.size()) {
      problems.push_back(at + std::to_string(row.cells.size()) + " fields where the header has " +
                         std::to_string(rows.front().cells.size()));
      continue;
    }
    const std::string code = CodeKey(row.cells[static_cast<std::size_t>(header.code)]);
    const auto found = employees.find(code);
    if (code.empty()) {
      problems.push_back(at + "no employee code");
      continue;
    }
    if (found == employees.end()) {
      problems.push_back(at + "unknown employee " + code);
      continue;
    }
    Employee& employee = found->second;
    if (employee.line != 0) {
      problems.push_back(at + "employee " + code + " is already on line " +
                         std::to_string(employee.line));
      continue;
    }
    employee.line = row.line;
    if (payroll::FlagIs(employee.record.PayType, 'U')) {
      problems.push_back(at + "employee " + code + " has pay type U (no longer paid)");
      continue;
    }
    EmployeeRecord record = employee.record;
    payroll::EmployeeCompanion companion = employee.companion;
    bool row_ok = true;
    for (const auto& [column, value_column] : header.values) {
      const std::string cell = Trim(row.cells[static_cast<std::size_t>(column)]);
      const std::string what = at + value_column->name + " \"" + cell + "\"";
      double value = 0;
      int decimals = 0;
      if (cell.empty()) {
        value = 0;  // an empty cell is none of that pay this period
      } else if (!ParseDecimal(cell, value, decimals)) {
        problems.push_back(what + " is not a number");
        row_ok = false;
        continue;
      } else if (value_column->hours && value < 0) {
        problems.push_back(what + " is a negative hour count");
        row_ok = false;
        continue;
      }
      double fitted = 0;
      if (decimals > MaskDecimals(value_column->mask) ||
          !screen::FitRealToMask(value, value_column->mask, fitted)) {
        problems.push_back(what + " does not fit the field " + value_column->mask);
        row_ok = false;
        continue;
      }
      (record.*(value_column->field)).Current = fitted;
    }
    if (!row_ok) continue;
    // As F9 on the calculation box: gross from the hours, the withholdings
    // (the wages as taxed recorded in the companion), net pay, and the date
    // last paid.
    payroll::ComputeGross(record);
    if (payroll::CalculatePay(record, &companion, tables) == payroll::PayCalculation::kNoW4Tables) {
      problems.push_back(at + "employee " + code + ": " + payroll::kNoW4TablesMessage);
      continue;
    }
    record.NetPay.Current = payroll::NetPayOf(record);
    record.DateLastPaid = request.working_date;
    if (record.NetPay.Current < 0) {
      problems.push_back(at + "employee " + code + " would be paid a negative net pay of " +
                         Fixed(record.NetPay.Current, 2));
      continue;
    }
    planned.push_back(Planned{employee.record_number, record, companion});
  }
  if (problems.empty() && planned.empty()) problems.push_back("no employee rows");
  if (!problems.empty()) {
    for (const std::string& problem : problems) {
      err << "KFILES: " << request.csv_path << " " << problem << "\n";
    }
    err << "KFILES: " << problems.size() << (problems.size() == 1 ? " problem" : " problems")
        << "; nothing imported\n";
    return 1;
  }

  if (!request.dry_run) {
    // A company made before the companion file gets it now, as every
    // program that writes makes it (the same records derived above).
    if (payroll::EnsureEmployeeCompanion(w, federal) == payroll::CompanionFile::kFailed) {
      err << "KFILES: cannot write " << payroll::EmployeeCompanionName(w) << "\n";
      return 1;
    }
    store::DataFile data;
    store::OpenFile(data, payroll::EmployeeDataName(w), payroll::kEmployeeRecordLength);
    if (!store::StoreOk) {
      err << "KFILES: cannot open the employee file " << payroll::EmployeeDataName(w)
          << " for writing\n";
      return 1;
    }
    // The records and their wages as taxed in one pass: an import cut short
    // puts both files back.
    payroll::GuardedPass pass(w, payroll::PassKind::kHoursImport, request.working_date, data);
    store::DataFile companions;
    if (!payroll::OpenEmployeeCompanion(companions, w)) {
      platform::RuntimeError(5, payroll::EmployeeCompanionName(w));
    }
    for (const Planned& p : planned) {
      store::PutRec(data, p.record_number, &p.record);
      payroll::WriteEmployeeCompanion(companions, p.record_number, p.companion);
    }
    pass.Finish(data, &companions);
    store::CloseFile(companions);
    store::CloseFile(data);
    for (const Planned& p : planned) {
      if (const int failure = payroll::MarkUncalculated(w, p.record.EmployeeNo.str(), false)) {
        err << "KFILES: the hours are imported, but " << w << "." << payroll::kUncalculatedExtension
            << " could not be updated (error " << failure << ")\n";
        return 1;
      }
    }
  }

  double hours = 0;
  double gross = 0;
  out << (request.dry_run ? "Dry run, nothing written: hours from " : "Hours imported from ")
      << request.csv_path << " into " << w << "\n";
  char line[128];
  for (const Planned& p : planned) {
    const EmployeeRecord& r = p.record;
    const double employee_hours =
        payroll::RoundToDecimals(r.RegularHours.Current + r.OvertimeOneHours.Current +
                                     r.OvertimeTwoHours.Current + r.VacationHours.Current,
                                 3);
    const double employee_gross = payroll::RoundToCents(payroll::TaxableGross(r));
    hours += employee_hours;
    gross += employee_gross;
    std::snprintf(line, sizeof line, "%-5s  %-32s %10.3f hours %12.2f gross %12.2f net\n",
                  Trim(r.EmployeeNo.str()).c_str(), NameOf(r).substr(0, 32).c_str(), employee_hours,
                  employee_gross, static_cast<double>(r.NetPay.Current));
    out << line;
  }
  out << planned.size() << (planned.size() == 1 ? " employee, " : " employees, ")
      << Fixed(payroll::RoundToDecimals(hours, 3), 3) << " hours, gross "
      << Fixed(payroll::RoundToCents(gross), 2) << "\n";
  return 0;
}

}  // namespace kfiles
