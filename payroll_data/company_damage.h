// The damage check every program runs when it opens a company: what can be
// checked cheaply, without trusting the files, before a pass, a report, an
// export or a backup reads them. Read-only; never fatal.
#ifndef PAYROLL_DATA_COMPANY_DAMAGE_H_
#define PAYROLL_DATA_COMPANY_DAMAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace payroll {

struct CompanyDamage {
  // One line naming the file that is wrong and how; empty when nothing was
  // found.
  std::string problem;
  // Which file the problem is in: the data file W.DAT (an index rebuild
  // cannot mend it), an index (a rebuild can), or a table file (its editor
  // writes it anew).
  enum class Part { kNone, kDataFile, kIndex, kTable };
  Part part = Part::kNone;
  // Employees an index names beyond the records the data file holds in use:
  // what a truncated data file lost.
  std::int64_t unreadable = 0;
  // W.DAT's header is impossible (too short, another record length, a free
  // count or first free record outside the file): the record store refuses
  // to open it, so nothing can be rebuilt from it.
  bool store_refuses = false;

  bool found() const { return !problem.empty(); }
};

// For work file W (a system name): W + ".DAT" (the size a whole number of
// 848-byte records, the header's record length, free count and free list
// against the file), W + ".IXC" and W + ".IXN" (whole pages, the header and
// free list, and the number of entries against the records in use in
// W.DAT), and W + ".STX", ".LTX", ".EMR" (one whole record after the
// header). Files that are not there are left to the programs' own missing
// file reports. Reads headers, free lists and one byte of each index page.
// REQUIRES: no program writes the files meanwhile (the company lock).
CompanyDamage CheckCompanyDamage(std::string_view work_file);

}  // namespace payroll

#endif  // PAYROLL_DATA_COMPANY_DAMAGE_H_
