#include "export/company_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "payroll_data/w4_files.h"
#include "platform/os.h"

namespace kexport {
namespace {

constexpr int kHeaderLengthOffset = 12;

template <typename Record>
Record FromBytes(const std::vector<std::uint8_t>& bytes) {
  Record record{};
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// Reads record 1 of a single-record file; a missing file, or one without
// record 1, leaves `record` empty. False (with `error`) for a damaged file
// or a read failure.
template <typename Record>
bool ReadSingleRecord(const std::string& system_name, std::optional<Record>& record,
                      std::string& error) {
  const RecordFile file = ReadRecordFile(platform::ResolveName(system_name), sizeof(Record));
  if (file.outcome == ReadOutcome::kMissing) return true;
  if (file.outcome != ReadOutcome::kOk) {
    error = file.error;
    return false;
  }
  if (!file.records.empty()) record = FromBytes<Record>(file.records.front());
  return true;
}

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[offset]) |
                                   (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                                   (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                                   (static_cast<std::uint32_t>(bytes[offset + 3]) << 24));
}

}  // namespace

RecordFile ReadRecordFile(const std::string& path, int record_length) {
  RecordFile result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.outcome = errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
    result.error = "cannot open " + path + ": " + std::strerror(errno);
    return result;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);

  const std::size_t length = static_cast<std::size_t>(record_length);
  if (bytes.size() < kHeaderLengthOffset + 2 ||
      (bytes[kHeaderLengthOffset] | (bytes[kHeaderLengthOffset + 1] << 8)) != record_length ||
      bytes.size() < length) {
    result.outcome = ReadOutcome::kDamaged;
    result.error = path + " is damaged or not a file of " + std::to_string(record_length) +
                   "-byte records";
    return result;
  }
  const std::size_t record_count = bytes.size() / length;
  for (std::size_t number = 1; number < record_count; ++number) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(number * length);
    result.records.emplace_back(first, first + static_cast<std::ptrdiff_t>(length));
  }
  // Mark the free list; a link out of range or a loop ends the walk.
  result.is_free.assign(result.records.size(), false);
  std::int64_t link = Int32At(bytes, 0);
  while (link >= 1 && static_cast<std::size_t>(link) < record_count &&
         !result.is_free[static_cast<std::size_t>(link) - 1]) {
    result.is_free[static_cast<std::size_t>(link) - 1] = true;
    link = Int32At(bytes, static_cast<std::size_t>(link) * length);
  }
  result.outcome = ReadOutcome::kOk;
  return result;
}

namespace {

// KELB3.FT2 in the folder of KELB3.FTX.
std::string FederalCompanionBeside(const std::string& federal_table_path) {
  const std::size_t cut = federal_table_path.find_last_of("\\/:");
  return (cut == std::string::npos ? std::string() : federal_table_path.substr(0, cut + 1)) +
         payroll::kFederalCompanionFile;
}

}  // namespace

bool ReadCompany(const std::string& work_file, const std::string& federal_table_path,
                 CompanyData& data, std::string& error) {
  data = CompanyData{};
  const RecordFile employees =
      ReadRecordFile(platform::ResolveName(work_file + ".DAT"), payroll::kEmployeeRecordLength);
  if (employees.outcome != ReadOutcome::kOk) {
    error = employees.error;
    return false;
  }
  std::vector<std::size_t> slots;  // of each employee in use, in `employees.records`
  for (std::size_t i = 0; i < employees.records.size(); ++i) {
    const payroll::EmployeeRecord record = FromBytes<payroll::EmployeeRecord>(employees.records[i]);
    // In use: Status 0 (as the store's scan has it) and not on the free list.
    if (record.Status != 0 || employees.is_free[i]) continue;
    data.employees.push_back(record);
    slots.push_back(i);
  }
  if (!(ReadSingleRecord(work_file + ".EMR", data.employer, error) &&
        ReadSingleRecord(federal_table_path, data.federal, error) &&
        ReadSingleRecord(work_file + ".STX", data.state, error) &&
        ReadSingleRecord(work_file + ".LTX", data.local, error) &&
        ReadSingleRecord(FederalCompanionBeside(federal_table_path), data.federal_w4, error) &&
        ReadSingleRecord(payroll::EmployerCompanionName(work_file), data.deduction_kinds, error))) {
    return false;
  }
  // Record N of W.DA2 is employee record N's (records[N - 1] here).
  const RecordFile companions =
      ReadRecordFile(platform::ResolveName(payroll::EmployeeCompanionName(work_file)),
                     payroll::kEmployeeCompanionLength);
  if (companions.outcome != ReadOutcome::kOk && companions.outcome != ReadOutcome::kMissing) {
    error = companions.error;
    return false;
  }
  const payroll::FederalTaxTable federal = data.federal.value_or(payroll::FederalTaxTable{});
  for (std::size_t i = 0; i < data.employees.size(); ++i) {
    const payroll::EmployeeRecord& record = data.employees[i];
    payroll::EmployeeCompanion companion{};
    const bool found =
        slots[i] < companions.records.size() &&
        (companion = FromBytes<payroll::EmployeeCompanion>(companions.records[slots[i]]),
         companion.EmployeeNo.length != 0 && companion.EmployeeNo.str() == record.EmployeeNo.str());
    if (!found) {
      companion = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
      payroll::DeriveCompanionTotals(record, federal, companion);
    }
    data.companions.push_back(companion);
  }
  return true;
}

}  // namespace kexport
