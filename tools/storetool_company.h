// The company cross-check of storetool: a company's employee data file
// against its free list and both indexes, read raw and read-only from disk
// (common/store/index_check.h), so damaged files are reported, never fatal.
// The files must not be open in a program while they are checked.
#ifndef TOOLS_STORETOOL_COMPANY_H_
#define TOOLS_STORETOOL_COMPANY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace storetool {

struct CompanyCheckReport {
  std::vector<std::string> problems;  // empty when the files agree
  std::int64_t employees = 0;         // records in use
  std::int64_t free_records = 0;      // records on the free list
};

// For work file W: W + ".DAT", W + ".IXC" and W + ".IXN". Every record in
// use (not on the free list, status 0) must have exactly one entry in each
// index, under its code and under its name key; every entry must name a
// record in use under that record's key; a record off the free list with a
// non-zero status is a deleted record the free list lost; and each file's
// own structure must be sound. Where W + ".DA2" (the employee companion
// file) exists, every employee in use must have its record there under its
// code, and no record there may carry a code without an employee in use.
CompanyCheckReport CheckCompanyFiles(const std::string& work_file);

}  // namespace storetool

#endif  // TOOLS_STORETOOL_COMPANY_H_
