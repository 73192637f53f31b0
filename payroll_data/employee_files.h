// The employee files of one company: W + ".DAT" (848-byte EmployeeRecords),
// W + ".IXC" (code index, key length 5, unique) and W + ".IXN" (name index,
// key length 25, duplicates). Used by the payroll run module's commands,
// which open the files for one command and close them at its end; relies on
// the keyed record store (StoreOk is set by every call here, as by the store).
#ifndef PAYROLL_DATA_EMPLOYEE_FILES_H_
#define PAYROLL_DATA_EMPLOYEE_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/store/store.h"
#include "payroll_data/records.h"

namespace payroll {

constexpr int kCodeKeyLength = 5;
constexpr int kNameKeyLength = 25;
constexpr int kNameKeyLastLength = 15;   // last name part, blank-padded
constexpr int kNameKeyFirstLength = 10;  // first name part, not padded

constexpr char kEmployeeFilesMissing[] =
    "Employee files missing. Press any key to return to menu";

// The three open files. Owns their descriptors; CloseEmployeeFiles writes
// the headers and cached index pages.
struct EmployeeFiles {
  store::DataFile data;
  store::IndexFile code_index;
  store::IndexFile name_index;
};

// W + ".DAT", W + ".IXC", W + ".IXN".
std::string EmployeeDataName(std::string_view work_file);
std::string CodeIndexName(std::string_view work_file);
std::string NameIndexName(std::string_view work_file);

// Opens the data file, then the code index, then the name index, stopping at
// the first that cannot be opened. True when all three are open; otherwise
// those already opened are closed again and StoreOk is false.
bool OpenEmployeeFiles(EmployeeFiles& files, std::string_view work_file);
// REQUIRES: the files were opened. Closes all three.
void CloseEmployeeFiles(EmployeeFiles& files);

// The error tone, kEmployeeFilesMissing at column 2 of line 25 in the
// regular colours, one key, and the line cleared again.
void ReportEmployeeFilesMissing();

// The name key: the last name cut to 15 characters, upper-cased (a..z only)
// and blank-padded to 15, followed by the first name cut to 10, upper-cased.
std::string NameKey(std::string_view last_name, std::string_view first_name);
std::string NameKey(const EmployeeRecord& record);

// FindKey of the code in the code index: true (and StoreOk) when found.
bool FindByCode(EmployeeFiles& files, std::string code, std::int32_t& record_number);

// The first entry of the name index whose key is not less than name_key, or,
// when there is none, the last entry. False only for an empty index. The
// name index's cursor stands on the entry found.
bool FindByName(EmployeeFiles& files, std::string name_key, std::int32_t& record_number);

enum class Direction { kForward, kBackward };

// NextKey or PrevKey in the code index (order 'C') or the name index (any
// other order, normally 'N'): true (and StoreOk) when there was an entry.
bool StepInOrder(EmployeeFiles& files, char order, Direction direction,
                 std::int32_t& record_number);

// Writes the record and re-keys it: the code index only when the code
// changed, the name index only when the name key changed. old_code and
// old_name_key are the values as the record was read. Refuses (false,
// StoreOk false, nothing written) when the new code belongs to another
// record, which would otherwise leave this record outside the code index.
bool SaveEmployee(EmployeeFiles& files, std::int32_t record_number, const EmployeeRecord& record,
                  const std::string& old_code, const std::string& old_name_key);

// For the employee editor and the demo company: creates the three files
// (existing ones are truncated) and leaves them open. False when one cannot
// be created.
bool CreateEmployeeFiles(EmployeeFiles& files, std::string_view work_file);
// Adds a new record and its two index entries. Refuses (false, nothing
// written) when its code is already in use.
bool AddEmployee(EmployeeFiles& files, const EmployeeRecord& record, std::int32_t& record_number);

// Reads records 1 to FileRecCount - 1 in record-number order, skipping
// deleted ones (on the free list, or Status not 0), and hands each record in
// use to the visitor.
// The visitor may write the record back with store::PutRec; it must not add
// or delete records.
using EmployeeVisitor = std::function<void(std::int32_t record_number, EmployeeRecord& record)>;
void ScanEmployees(store::DataFile& data, const EmployeeVisitor& visitor);
void ScanEmployees(EmployeeFiles& files, const EmployeeVisitor& visitor);

}  // namespace payroll

#endif  // PAYROLL_DATA_EMPLOYEE_FILES_H_
