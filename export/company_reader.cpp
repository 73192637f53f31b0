#include "export/company_reader.h"

#include <memory>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "platform/os.h"

namespace kexport {
namespace {

std::string ErrorWithNumber(const std::string& what, int number) {
  const std::string text = platform::ErrorText(number);
  return what + ": " + (text.empty() ? "error " + std::to_string(number) : text);
}

// Whether the store can open `name` as a file of `record_length`-byte
// records; a missing file is fine where `may_be_missing` (`missing` then
// set). False with the reason in `error`.
bool CanOpen(const std::string& name, int record_length, bool may_be_missing, bool& missing,
             std::string& error) {
  int number = 0;
  missing = false;
  switch (store::ProbeDataFile(name, record_length, number)) {
    case store::DataFileProbe::kSound:
      return true;
    case store::DataFileProbe::kCannotOpen:
      missing = number == 2;
      if (missing && may_be_missing) return true;
      error = ErrorWithNumber("cannot open " + name, number);
      return false;
    case store::DataFileProbe::kWrongLength:
    case store::DataFileProbe::kDamaged:
      break;
  }
  error = name + " is damaged or not a file of " + std::to_string(record_length) + "-byte records";
  return false;
}

// Record 1 of a single-record file through payroll_data's loader; nothing
// when the file is missing or holds no record.
template <typename Record>
bool LoadOptional(const std::string& name, bool (*load)(const std::string&, Record&),
                  const std::string& load_name, std::optional<Record>& record, std::string& error) {
  bool missing = false;
  if (!CanOpen(name, sizeof(Record), true, missing, error)) return false;
  Record loaded{};
  if (!missing && load(load_name, loaded)) record = loaded;
  return true;
}

}  // namespace

bool ReadCompany(const std::string& work_file, const std::string& federal_table_path,
                 CompanyData& data, std::string& error) {
  data = CompanyData{};
  const std::string name = payroll::EmployeeDataName(work_file);
  bool missing = false;
  if (!CanOpen(name, payroll::kEmployeeRecordLength, false, missing, error)) return false;
  auto file = std::make_shared<store::DataFile>();
  store::OpenFileReadOnly(*file, name, payroll::kEmployeeRecordLength);
  if (!store::StoreOk) {
    error = ErrorWithNumber("cannot open " + name, store::StoreErrorCode);
    return false;
  }
  data.for_each_employee = [file](const EmployeeVisitor& visit) {
    payroll::ScanEmployees(
        *file, [&visit](std::int32_t, payroll::EmployeeRecord& record) { visit(record); });
  };
  return LoadOptional(work_file + ".EMR", payroll::LoadEmployerRecord, work_file + ".EMR",
                      data.employer, error) &&
         LoadOptional(federal_table_path, payroll::LoadFederalTable, federal_table_path,
                      data.federal, error) &&
         LoadOptional(work_file + ".STX", payroll::LoadStateTable, work_file, data.state, error) &&
         LoadOptional(work_file + ".LTX", payroll::LoadLocalTable, work_file, data.local, error);
}

}  // namespace kexport
