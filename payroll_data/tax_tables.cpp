/*
 * Implements the graduated bracket lookup, the choice of a table block by marital-status letter,
 * and the loading of single-record table files through the store. The tables and the employer file
 * keep their data in record 1. The Load functions open read-only, copy that record and close the
 * file. The Open functions open for update and leave the file open for the caller to close.
 */
#include "payroll_data/tax_tables.h"

#include <cstring>

namespace payroll {

double BracketTax(const Real* over, const Real* base_tax, const Real* percent, int count,
                  double amount) {
  double tax = 0.0;
  // Every bound below the amount overwrites tax, so the last such bracket wins. Bounds 1000,
  // 20000, 0 with amount 20000.01 give 2850 + 0.01 x 28 / 100 = 2850.0028, and bracket 3's zero
  // bound ends the loop.
  for (int j = 0; j < count; ++j) {
    double bound = over[j];
    // Bracket 1 may start at 0; a zero bound after it marks the end of the table.
    if (j >= 1 && bound == 0.0) break;
    if (bound < amount) tax = base_tax[j] + (amount - bound) * (percent[j] / 100.0);
  }
  return tax;
}

const FederalBlock* FederalBlockFor(const FederalTaxTable& table, char status) {
  switch (status) {
    case 'S': return &table.FedSingleTable;
    case 'M': return &table.FedMarriedTable;
    default: return nullptr;
  }
}

const StateBlock* StateBlockFor(const StateTaxTable& table, char status) {
  switch (status) {
    case 'S': return &table.SingleTable;
    case 'M': return &table.MarriedTable;
    case 'H': return &table.HeadOfHouseholdTable;
    default: return nullptr;
  }
}

const LocalBlock* LocalBlockFor(const LocalTaxTable& table, char status) {
  switch (status) {
    case 'S': return &table.SingleTable;
    case 'M': return &table.MarriedTable;
    default: return nullptr;
  }
}

namespace {

// Record 1 of an open file into `record`; an empty file (header only) has none.
template <typename Record>
bool ReadRecordOne(store::DataFile& file, Record& record) {
  // The count includes the header, so fewer than two means there is no record 1.
  if (store::FileRecCount(file) < 2) return false;
  Record buffer;
  store::GetRec(file, 1, &buffer);
  // Record is written only here, after GetRec has filled the local buffer.
  std::memcpy(&record, &buffer, sizeof record);
  return true;
}

template <typename Record>
bool LoadRecordOne(const std::string& file_name, Record& record) {
  store::DataFile file;
  // Only read: a table in use elsewhere or on read-only media stays untouched.
  store::OpenFileReadOnly(file, file_name, sizeof(Record));
  // When the open fails, record keeps its earlier contents.
  if (!store::StoreOk) return false;
  bool has_record = ReadRecordOne(file, record);
  store::CloseFile(file);
  return has_record;
}

template <typename Record>
bool OpenTable(store::DataFile& file, const std::string& file_name, Record& table) {
  // Unlike LoadRecordOne, this uses OpenFile rather than the read-only open, and on success the
  // file stays open.
  store::OpenFile(file, file_name, sizeof(Record));
  if (!store::StoreOk) return false;
  if (!ReadRecordOne(file, table)) {
    store::CloseFile(file);
    return false;
  }
  return true;
}

}  // namespace

bool LoadFederalTable(const std::string& file_name, FederalTaxTable& table) {
  return LoadRecordOne(file_name, table);
}

bool LoadEmployerRecord(const std::string& file_name, EmployerRecord& employer) {
  return LoadRecordOne(file_name, employer);
}

bool LoadStateTable(const std::string& work_file, StateTaxTable& table) {
  // The state and local tables sit beside a work file and are named by appending an extension to
  // it.
  return LoadRecordOne(work_file + ".STX", table);
}

bool LoadLocalTable(const std::string& work_file, LocalTaxTable& table) {
  return LoadRecordOne(work_file + ".LTX", table);
}

bool OpenStateTable(store::DataFile& file, const std::string& work_file, StateTaxTable& table) {
  return OpenTable(file, work_file + ".STX", table);
}

bool OpenLocalTable(store::DataFile& file, const std::string& work_file, LocalTaxTable& table) {
  return OpenTable(file, work_file + ".LTX", table);
}

}  // namespace payroll
