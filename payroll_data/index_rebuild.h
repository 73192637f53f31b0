// Makes W + ".IXC" and W + ".IXN" anew from the records in use in W + ".DAT".
// The keys go, in record-number order, into new index files under temporary
// names beside the old ones, which are replaced only when the new ones are
// complete; a crash leaves the old indexes. KELBEDIT's Utility/Index runs
// it, and every program that finds a company's indexes damaged offers it.
#ifndef PAYROLL_DATA_INDEX_REBUILD_H_
#define PAYROLL_DATA_INDEX_REBUILD_H_

#include <functional>
#include <string>

namespace payroll {

struct RebuildResult {
  bool done = false;        // false: the data file or a new index could not be made
  int employees = 0;        // records in use, each now in the name index
  int duplicate_codes = 0;  // records left out of the code index: their code
                            // belongs to an earlier record
};

// progress(records read, records in the file) is called now and then.
// REQUIRES: the company's exclusive lock (payroll_data/company_guard.h).
RebuildResult RebuildEmployeeIndexes(const std::string& work_file,
                                     const std::function<void(int, int)>& progress = {});

}  // namespace payroll

#endif  // PAYROLL_DATA_INDEX_REBUILD_H_
