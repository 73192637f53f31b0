// The forms of the single-record editors: the federal, state and local tax
// tables and the employer record, field by field at the offsets of their
// records. The editors themselves are declared in editors.h.
#ifndef DATA_EDIT_TABLE_EDITORS_H_
#define DATA_EDIT_TABLE_EDITORS_H_

#include <cstddef>
#include <string>

#include "data_edit/form.h"

namespace data_edit {

// The federal form's last pages edit the federal companion table
// (payroll_data/w4_records.h), whose record follows KELB3.FTX's in the
// edited bytes; the employer form's last page edits the deduction kinds of
// the employer companion record, which follows W.EMR's.
inline constexpr std::size_t kFederalCompanionAt = 330;   // payroll::kFederalTableLength
inline constexpr std::size_t kEmployerCompanionAt = 576;  // payroll::kEmployerRecordLength

Form FederalForm();
Form StateForm();
Form LocalForm();
Form EmployerForm();

// Loads record 1 of `name` (zeros when the file is missing), lets the
// operator edit it on `form`, and on F10 writes it back whole. The screen
// is cleared at the end.
void EditSingleRecordFile(const std::string& name, int record_length, const Form& form);

}  // namespace data_edit

#endif  // DATA_EDIT_TABLE_EDITORS_H_
