// Utility -> Index: makes W + ".IXC" and W + ".IXN" anew from the records in
// use in W + ".DAT". The keys go, in record-number order, into new index
// files under temporary names beside the old ones, which are replaced only
// when the new ones are complete; a crash leaves the old indexes.
#ifndef DATA_EDIT_INDEX_REBUILD_H_
#define DATA_EDIT_INDEX_REBUILD_H_

#include <cstdint>
#include <functional>
#include <string>

#include "payroll_data/records.h"

namespace data_edit {

struct RebuildResult {
  bool done = false;           // false: the data file or a new index could not be made
  int employees = 0;           // records in use, each now in the name index
  int duplicate_codes = 0;     // records left out of the code index: their code
                               // belongs to an earlier record
  int companions_kept = 0;     // employees whose companion record carried their code
  int companions_made = 0;     // employees given a new companion record
  int companions_cleared = 0;  // companion records of no employee, emptied
};

// progress(records read, records in the file) is called now and then.
// Then the employee companion file W + ".DA2" is put in step with the
// employees in use (payroll::RebuildEmployeeCompanion; `federal`'s wage
// bases derive the totals of an employee who had no companion record).
RebuildResult RebuildEmployeeIndexes(const std::string& work_file,
                                     const std::function<void(int, int)>& progress = {},
                                     const payroll::FederalTaxTable& federal = {});

}  // namespace data_edit

#endif  // DATA_EDIT_INDEX_REBUILD_H_
