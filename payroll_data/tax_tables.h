// The tax tables in use: loading the single record of each table file (and
// of the employer file), the block of brackets for a marital status, and
// BracketTax, the graduated lookup the federal, state and local withholding
// methods share. Used by the company file check, the company file commands
// and the pay calculation.
#ifndef PAYROLL_DATA_TAX_TABLES_H_
#define PAYROLL_DATA_TAX_TABLES_H_

#include <string>

#include "common/store/store.h"
#include "payroll_data/records.h"

namespace payroll {

// The federal table's file name; it lives in the program directory.
inline constexpr const char* kFederalTableFile = "KELB3.FTX";

// The graduated lookup over `count` brackets: the tax of the last bracket,
// before the first zero bound after bracket 1, whose bound lies strictly
// below `amount` (BaseTax + excess x Percent / 100); 0 when no bound lies
// below it. No cent rounding.
double BracketTax(const Real* over, const Real* base_tax, const Real* percent, int count,
                  double amount);

template <int N>
double BracketTax(const BracketBlock<N>& block, double amount) {
  return BracketTax(block.Over.data(), block.BaseTax.data(), block.Percent.data(), N, amount);
}

// As above, where a null block (a status the table has no block for) gives
// no tax from the table.
template <int N>
double BracketTax(const BracketBlock<N>* block, double amount) {
  return block == nullptr ? 0.0 : BracketTax(*block, amount);
}

// The first character of a short string, or '\0' when it is empty.
template <int N>
char FirstChar(const ShortString<N>& text) {
  return text.length == 0 ? '\0' : text.chars[0];
}

// Block of a marital status character; nullptr for a status the table has no
// block for (federal and local: S, M; state: S, M, H).
const FederalBlock* FederalBlockFor(const FederalTaxTable& table, char status);
const StateBlock* StateBlockFor(const StateTaxTable& table, char status);
const LocalBlock* LocalBlockFor(const LocalTaxTable& table, char status);

// Reads record 1 of a single-record file into `record`, opening it for
// reading only. False, with `record` untouched, when the file cannot be opened
// or holds no record 1. A file made with another record length is fatal
// (store).
bool LoadFederalTable(const std::string& file_name, FederalTaxTable& table);
bool LoadEmployerRecord(const std::string& file_name, EmployerRecord& employer);
// The same for W + ".STX" and W + ".LTX".
bool LoadStateTable(const std::string& work_file, StateTaxTable& table);
bool LoadLocalTable(const std::string& work_file, LocalTaxTable& table);

// Opens W + ".STX" / W + ".LTX" and reads record 1; the file stays open for
// the command, which closes it with CloseFile. False when the file cannot be
// opened or holds no record 1; the file is then closed and `table` untouched.
bool OpenStateTable(store::DataFile& file, const std::string& work_file, StateTaxTable& table);
bool OpenLocalTable(store::DataFile& file, const std::string& work_file, LocalTaxTable& table);

}  // namespace payroll

#endif  // PAYROLL_DATA_TAX_TABLES_H_
