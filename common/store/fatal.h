// Fatal store errors: the Enter/Leave bookkeeping that lets the report name
// the operation in which an error arose, and the one road out (tone,
// RECSTORE.ERR, the "Record Store Error" box, a key, the hook, exit 0; in a
// batch form the report and one line on standard error, exit 1).
#ifndef COMMON_STORE_FATAL_H_
#define COMMON_STORE_FATAL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace store {

struct DataFile;

// The store's own code for a damaged file (an impossible header, page item
// count, key length or child page): beside 1000..1005 in the error table.
constexpr int kDamagedFileError = 1006;

// Scoped Enter/Leave: construct at the start of each store operation.
class StoreOperation {
 public:
  explicit StoreOperation(const char* name);
  ~StoreOperation();
  StoreOperation(const StoreOperation&) = delete;
  StoreOperation& operator=(const StoreOperation&) = delete;
};

// Does nothing when StoreErrorCode is 0; otherwise raises the fatal error
// with the handle's file name and the record number.
void Check(const DataFile& file, std::int32_t record_number);

// The fatal error itself, with StoreErrorCode as its number.
[[noreturn]] void Fatal(std::int32_t record_number, std::string_view file_name);

// The store's error text for a code (its own codes and the table's).
std::string StoreErrorText(int code);

// For programs without a screen (the batch forms): from now on a fatal error
// writes RECSTORE.ERR as always, then prints one line on standard error,
// "PROGRAM: Error 1006: File is damaged (W.DAT, record 3); see RECSTORE.ERR"
// (after whatever standard output holds), runs the hook and ends with
// exit_status, without tone, box or key. InitStore leaves this setting alone.
void UseBatchFatalReport(std::string_view program, int exit_status = 1);

// The last step of every fatal error: ends the process with the status
// given (0 after the box, the batch status otherwise) and must not return.
// Tests put in one that fails the test unless a death test expects the
// error. InitStore leaves it alone.
using FatalExit = void (*)(int status);
void SetFatalExit(FatalExit exit);

}  // namespace store

#endif  // COMMON_STORE_FATAL_H_
