// PDF output of the reports through libharu, in the built-in Courier font:
// printed text pages laid one to a PDF page, and pay stubs three to a page
// with dashed cut lines between them. The document is built in memory; the
// caller writes the bytes.
#ifndef REPORTS_PDF_H_
#define REPORTS_PDF_H_

#include <string>
#include <vector>

#include "reports/report_table.h"
#include "reports/stubs.h"

namespace reports {

// Each text page on a Letter page, portrait or landscape, whichever lets
// the larger type fit the widest line and the longest page. False, with a
// reason in `error`, when libharu fails.
bool TextPagesPdf(const TextPages& pages, const std::string& title, std::string& pdf,
                  std::string& error);

// Stubs three to a Letter page, each in its own third, with a dashed cut
// line between the thirds.
bool StubsPdf(const std::vector<Stub>& stubs, const PageHeading& heading, std::string& pdf,
              std::string& error);

// A code page 437 line in the font's WinAnsi encoding; characters it has no
// place for become "?".
std::string ToWinAnsi(const std::string& cp437_line);

}  // namespace reports

#endif  // REPORTS_PDF_H_
