// Utility -> Index: makes W + ".IXC" and W + ".IXN" anew from the records in
// use in W + ".DAT" (payroll_data/index_rebuild.h), after checking the data
// file: a damaged one is shown, with the employees that cannot be read, and
// the rebuild waits for the operator's Y.
#ifndef DATA_EDIT_INDEX_REBUILD_H_
#define DATA_EDIT_INDEX_REBUILD_H_

#include "payroll_data/index_rebuild.h"

namespace data_edit {

using payroll::RebuildEmployeeIndexes;
using payroll::RebuildResult;

}  // namespace data_edit

#endif  // DATA_EDIT_INDEX_REBUILD_H_
