#include "payroll_data/w4_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "common/file_set.h"
#include "payroll_data/employee_files.h"
#include "platform/files.h"
#include "platform/os.h"

namespace payroll {
namespace {

using Cents = std::int64_t;

// Amounts in the records are whole cents already; this only lands them there.
Cents ToCents(double dollars) { return std::llround(dollars * 100.0); }
double ToDollars(Cents cents) { return static_cast<double>(cents) / 100.0; }

template <typename Record>
bool LoadRecordOne(const std::string& file_name, Record& record) {
  store::DataFile file;
  store::OpenFileReadOnly(file, file_name, sizeof(Record));
  if (!store::StoreOk) return false;
  bool has_record = store::FileRecCount(file) >= 2;
  if (has_record) {
    Record buffer;
    store::GetRec(file, 1, &buffer);
    std::memcpy(&record, &buffer, sizeof record);
  }
  store::CloseFile(file);
  return has_record;
}

// Writes a new store file beside `system_name` through `fill`, syncs it and
// renames it over the old one: the file is replaced whole or not at all.
bool ReplaceStoreFile(const std::string& system_name, int record_length,
                      const std::function<void(store::DataFile&)>& fill) {
  const std::string target = platform::ResolveName(system_name);
  const std::string staged = common::StagedName(target);
  platform::RemoveFile(staged);
  store::DataFile file;
  store::MakeFile(file, staged, record_length);
  if (!store::StoreOk) return false;
  fill(file);
  store::FlushFile(file);
  store::CloseFile(file);
  if (!platform::RenamePath(staged, target) || !platform::SyncDirectoryOf(target)) {
    platform::RemoveFile(staged);
    return false;
  }
  return true;
}

template <typename Record>
bool SaveRecordOne(const std::string& system_name, const Record& record) {
  return ReplaceStoreFile(system_name, sizeof(Record), [&](store::DataFile& file) {
    std::int32_t record_number = 0;
    store::AddRec(file, record_number, &record);
  });
}

// The capped year of wages (tips included) and tips, in cents.
struct Capped {
  Cents social_security_wages = 0;
  Cents social_security_tips = 0;
  Cents medicare_wages = 0;
};

Capped CapYear(Cents wages, Cents tips, Cents fica_base, Cents medicare_base) {
  Capped capped;
  capped.social_security_wages = std::min(wages - tips, fica_base);
  capped.social_security_tips = std::min(tips, fica_base - capped.social_security_wages);
  capped.medicare_wages = std::min(wages, medicare_base);
  return capped;
}

Cents Wages(const EmployeeRecord& r, store::Real PeriodTotals::*column) {
  return ToCents(r.RegularPay.*column + r.VacationPay.*column + r.BonusPay.*column +
                 r.CommissionPay.*column + r.ReportedTips.*column + r.CollectedTips.*column);
}

Cents Tips(const EmployeeRecord& r, store::Real PeriodTotals::*column) {
  return ToCents(r.ReportedTips.*column) + ToCents(r.CollectedTips.*column);
}

bool HasCode(const EmployeeCompanion& companion, std::string_view code) {
  return companion.EmployeeNo.length != 0 && companion.EmployeeNo.str() == code;
}

}  // namespace

std::string EmployeeCompanionName(std::string_view work_file) {
  return std::string(work_file) + "." + kEmployeeCompanionExtension;
}

std::string EmployerCompanionName(std::string_view work_file) {
  return std::string(work_file) + "." + kEmployerCompanionExtension;
}

bool LoadFederalCompanion(const std::string& file_name, FederalCompanion& table) {
  return LoadRecordOne(file_name, table);
}

bool SaveFederalCompanion(const std::string& file_name, const FederalCompanion& table) {
  return SaveRecordOne(file_name, table);
}

bool LoadEmployerCompanion(std::string_view work_file, EmployerCompanion& employer) {
  if (LoadRecordOne(EmployerCompanionName(work_file), employer)) return true;
  employer = EmployerCompanion{};
  return false;
}

bool SaveEmployerCompanion(std::string_view work_file, const EmployerCompanion& employer) {
  return SaveRecordOne(EmployerCompanionName(work_file), employer);
}

char DeductionKindOf(const EmployerCompanion& employer, int index) {
  if (index < 0 || index >= static_cast<int>(employer.DeductionKind.size())) {
    return kDeductionAfterTax;
  }
  const Flag& kind = employer.DeductionKind[static_cast<std::size_t>(index)];
  if (FlagIs(kind, kDeductionPreTaxIncome)) return kDeductionPreTaxIncome;
  if (FlagIs(kind, kDeductionPreTaxAll)) return kDeductionPreTaxAll;
  return kDeductionAfterTax;
}

std::string FederalYearWarning(const FederalCompanion* table, std::string_view working_date) {
  if (working_date.size() < 8) return {};
  const char tens = working_date[6];
  const char ones = working_date[7];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return {};
  const int two_digits = (tens - '0') * 10 + (ones - '0');
  const int year = two_digits < 70 ? 2000 + two_digits : 1900 + two_digits;
  const int tax_year = table != nullptr ? int(table->TaxYear) : 0;
  if (tax_year == year) return {};
  const std::string tables_year = tax_year > 0 ? std::to_string(tax_year) : "an unknown year";
  return "Federal tables are for " + tables_year + "; the working date is in " +
         std::to_string(year) + ": update them in KELBEDIT";
}

EmployeeCompanion NewEmployeeCompanion(std::string_view code) {
  EmployeeCompanion companion{};
  companion.EmployeeNo.assign(code);
  companion.W4Kind.assign(std::string(1, kW4Before2020));
  companion.FilingStatus.assign("S");
  companion.Step2.assign("N");
  return companion;
}

bool IsFrom2020(const EmployeeCompanion& companion) {
  return FlagIs(companion.W4Kind, kW4From2020);
}

void DeriveCompanionTotals(const EmployeeRecord& record, const FederalTaxTable& federal,
                           EmployeeCompanion& companion) {
  for (PeriodTotals EmployeeCompanion::*field : kCompanionTotals) {
    companion.*field = PeriodTotals{};
  }
  using Column = store::Real PeriodTotals::*;
  // Income-tax wages: the gross, column by column.
  for (Column column :
       {&PeriodTotals::Current, &PeriodTotals::MTD, &PeriodTotals::QTD, &PeriodTotals::YTD}) {
    companion.FederalWages.*column = ToDollars(Wages(record, column));
  }
  if (!FlagIs(record.FicaExempt, 'N')) return;
  const Cents fica_base = ToCents(federal.FicaWageBase);
  const Cents medicare_base = ToCents(federal.MedicareWageBase);
  const Cents year_wages = Wages(record, &PeriodTotals::YTD);
  const Cents year_tips = Tips(record, &PeriodTotals::YTD);
  const Capped year = CapYear(year_wages, year_tips, fica_base, medicare_base);
  // A column is the capped year up to its end less the capped year before it.
  const auto set = [&](Column column, const Capped& end, const Capped& start) {
    companion.SocialSecurityWages.*column =
        ToDollars(end.social_security_wages - start.social_security_wages);
    companion.SocialSecurityTips.*column =
        ToDollars(end.social_security_tips - start.social_security_tips);
    companion.MedicareWages.*column = ToDollars(end.medicare_wages - start.medicare_wages);
  };
  set(&PeriodTotals::YTD, year, Capped{});
  for (Column column : {&PeriodTotals::MTD, &PeriodTotals::QTD}) {
    set(column, year,
        CapYear(year_wages - Wages(record, column), year_tips - Tips(record, column), fica_base,
                medicare_base));
  }
  // The period is not in YTD until it is posted.
  set(&PeriodTotals::Current,
      CapYear(year_wages + Wages(record, &PeriodTotals::Current),
              year_tips + Tips(record, &PeriodTotals::Current), fica_base, medicare_base),
      year);
}

bool OpenEmployeeCompanion(store::DataFile& file, std::string_view work_file) {
  store::OpenFile(file, EmployeeCompanionName(work_file), kEmployeeCompanionLength);
  return store::StoreOk;
}

bool OpenEmployeeCompanionReadOnly(store::DataFile& file, std::string_view work_file) {
  store::OpenFileReadOnly(file, EmployeeCompanionName(work_file), kEmployeeCompanionLength);
  return store::StoreOk;
}

bool ScanEmployeesWithCompanions(std::string_view work_file, const CompanionVisitor& visit) {
  store::DataFile data;
  store::OpenFileReadOnly(data, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return false;
  store::DataFile companions;
  const bool has_companions = OpenEmployeeCompanionReadOnly(companions, work_file);
  ScanEmployees(data, [&](std::int32_t record_number, EmployeeRecord& record) {
    EmployeeCompanion companion{};
    const bool found = has_companions && ReadEmployeeCompanion(companions, record_number,
                                                               record.EmployeeNo.str(), companion);
    visit(record_number, record, found ? &companion : nullptr);
  });
  if (has_companions) store::CloseFile(companions);
  store::CloseFile(data);
  return true;
}

bool ReadEmployeeCompanion(store::DataFile& file, std::int32_t record_number, std::string_view code,
                           EmployeeCompanion& companion) {
  if (record_number < 1 || record_number >= store::FileRecCount(file)) return false;
  EmployeeCompanion buffer;
  store::GetRec(file, record_number, &buffer);
  if (!HasCode(buffer, code)) return false;
  companion = buffer;
  return true;
}

void WriteEmployeeCompanion(store::DataFile& file, std::int32_t record_number,
                            const EmployeeCompanion& companion) {
  const EmployeeCompanion empty{};
  while (store::FileRecCount(file) < record_number) {
    store::PutRec(file, store::FileRecCount(file), &empty);
  }
  store::PutRec(file, record_number, &companion);
}

void ClearEmployeeCompanion(store::DataFile& file, std::int32_t record_number) {
  if (record_number < 1 || record_number >= store::FileRecCount(file)) return;
  const EmployeeCompanion empty{};
  store::PutRec(file, record_number, &empty);
}

bool RecodeEmployeeCompanion(store::DataFile& file, std::int32_t record_number,
                             std::string_view old_code, std::string_view new_code) {
  EmployeeCompanion companion = NewEmployeeCompanion(new_code);
  const bool carried = ReadEmployeeCompanion(file, record_number, old_code, companion);
  companion.EmployeeNo.assign(new_code);
  WriteEmployeeCompanion(file, record_number, companion);
  return carried;
}

namespace {

// Reads the old companion file (when there is one) and writes the new one
// from the employees in use.
CompanionRebuild BuildCompanion(std::string_view work_file, const FederalTaxTable& federal,
                                bool keep_existing) {
  CompanionRebuild result;
  store::DataFile employees;
  store::OpenFileReadOnly(employees, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return result;
  store::DataFile old_file;
  const bool have_old = keep_existing && OpenEmployeeCompanionReadOnly(old_file, work_file);
  const bool written = ReplaceStoreFile(
      EmployeeCompanionName(work_file), kEmployeeCompanionLength, [&](store::DataFile& file) {
        const EmployeeCompanion empty{};
        // Every slot of the employee file gets one, so record numbers match.
        for (std::int32_t n = 1; n < store::FileRecCount(employees); ++n) {
          store::PutRec(file, n, &empty);
        }
        ScanEmployees(employees, [&](std::int32_t record_number, EmployeeRecord& record) {
          const std::string code = record.EmployeeNo.str();
          EmployeeCompanion companion;
          if (have_old && ReadEmployeeCompanion(old_file, record_number, code, companion)) {
            ++result.kept;
          } else {
            companion = NewEmployeeCompanion(code);
            DeriveCompanionTotals(record, federal, companion);
            ++result.made;
          }
          store::PutRec(file, record_number, &companion);
        });
        if (have_old) {
          for (std::int32_t n = 1; n < store::FileRecCount(old_file); ++n) {
            EmployeeCompanion old;
            store::GetRec(old_file, n, &old);
            if (old.EmployeeNo.length == 0) continue;
            if (n >= store::FileRecCount(file)) {
              ++result.cleared;
              continue;
            }
            EmployeeCompanion now;
            store::GetRec(file, n, &now);
            if (now.EmployeeNo.length == 0) ++result.cleared;
          }
        }
      });
  if (have_old) store::CloseFile(old_file);
  store::CloseFile(employees);
  result.done = written;
  return result;
}

}  // namespace

CompanionFile EnsureEmployeeCompanion(std::string_view work_file, const FederalTaxTable& federal) {
  if (platform::PathExists(platform::ResolveName(EmployeeCompanionName(work_file)))) {
    return CompanionFile::kPresent;
  }
  if (!platform::IsRegularFile(platform::ResolveName(EmployeeDataName(work_file)))) {
    return CompanionFile::kNoEmployees;
  }
  const CompanionRebuild built = BuildCompanion(work_file, federal, false);
  return built.done ? CompanionFile::kCreated : CompanionFile::kFailed;
}

CompanionRebuild RebuildEmployeeCompanion(std::string_view work_file,
                                          const FederalTaxTable& federal) {
  return BuildCompanion(work_file, federal, true);
}

}  // namespace payroll
