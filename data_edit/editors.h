// The routines the edit module's menu dispatches to: the federal, state and
// local tax table editors, the employer and employee editors, the index
// rebuild and the year-end rework. Each works on the company of the context
// and comes back to the menu with the screen cleared.
#ifndef DATA_EDIT_EDITORS_H_
#define DATA_EDIT_EDITORS_H_

#include "data_edit/kelbedit.h"

namespace data_edit {

// ProgramDirectory + "KELB3.FTX" (federal_directory + "KELB3.FTX").
void EditFederalTable(const EditContext& context);
// W + ".STX".
void EditStateTable(const EditContext& context);
// W + ".LTX".
void EditLocalTable(const EditContext& context);
// W + ".EMR".
void EditEmployer(const EditContext& context);
// W + ".DAT", ".IXC", ".IXN" (made together when the data file is missing).
void EditEmployees(const EditContext& context);
// Makes W + ".IXC" and ".IXN" anew from the records in use.
void RebuildIndexes(const EditContext& context);
// Removes the "U" employees and zeroes the totals, after a backup.
void YearEndRework(const EditContext& context);

}  // namespace data_edit

#endif  // DATA_EDIT_EDITORS_H_
