// Reads a company's files for the export without ever writing them: the
// employee data file through the record store's read-only open, the other
// files through payroll_data's loaders, so a read-only company or a file in
// use elsewhere never gets its header rewritten. The employee records are
// read one at a time as the export visits them.
#ifndef EXPORT_COMPANY_READER_H_
#define EXPORT_COMPANY_READER_H_

#include <string>

#include "export/tables.h"

namespace kexport {

// Opens the company W (a system name: W + ".DAT", ".EMR", ".STX", ".LTX")
// and the federal table at `federal_table_path` (a system name). The
// employee file must be readable; the other files may be missing (their
// tables then hold no row). An employee file the store would refuse as
// damaged is an error here, not a stop. `data` keeps the employee file open
// (read-only) until it is destroyed or replaced; its visits skip deleted
// records (on the free list, or with a status other than 0). False with a
// one-line reason in `error`.
bool ReadCompany(const std::string& work_file, const std::string& federal_table_path,
                 CompanyData& data, std::string& error);

}  // namespace kexport

#endif  // EXPORT_COMPANY_READER_H_
