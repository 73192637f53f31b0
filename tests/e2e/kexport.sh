#!/usr/bin/env bash
# KEXPORT in a real terminal, started with the launch code as its one
# argument on the demo company: CSV files and a SQLite database into the
# default EXPORT folder, the question before replacing, the company files
# left byte for byte as they were; the batch forms and the refusal without
# the launch code; then KELB3's Utility/Export starting it and getting its
# menu back.
# Usage: kexport.sh <KEXPORT> <make_demo> <KELB3> <make_demo_passwords>
set -u
source "$(dirname "$0")/lib.sh"

kexport=$(realpath "${1:?usage: kexport.sh <KEXPORT> <make_demo>}")
make_demo=$(realpath "${2:?missing make_demo}")
kelb3=$(realpath "${3:?missing KELB3}")
make_demo_passwords=$(realpath "${4:?missing make_demo_passwords}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
unset KELB3_HOME

out=$("$kexport" </dev/null)
[[ $? == 0 && $out == "This program can only be called by KELB3.EXE" ]] || e2e_fail "no refusal: ${out@Q}"

e2e_require_tmux
work=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
# KELB3.FIL and KELB3.FTX are read beside the program: run a copy there.
cp "$kexport" "$work/KEXPORT"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
company_sums() { (cd "$work" && md5sum DEMO.* KELB3.FTX); }
before=$(company_sums)

e2e_start exp "$work" "$work/KEXPORT" "$code"
e2e_wait_for exp "Export Company Data" || e2e_fail "no title"
e2e_wait_for exp "Work file: DEMO" || e2e_fail "no work file line"
e2e_wait_for exp "CSV files" || e2e_fail "no menu"

e2e_type exp C
e2e_wait_for exp "Export to: EXPORT" || e2e_fail "no destination field with the default folder"
e2e_keys exp Enter
e2e_wait_for exp "Export complete: 8 employees" || e2e_fail "CSV export not reported"
e2e_keys exp Enter
e2e_wait_gone exp "Export complete" || e2e_fail "box stayed"

e2e_type exp S
e2e_wait_for exp "Export to: EXPORT/DEMO.sqlite" || e2e_fail "no default database name"
e2e_keys exp Enter
e2e_wait_for exp "Export complete: 8 employees and the employer and tax tables" ||
  e2e_fail "SQLite export not reported"
e2e_keys exp Enter
e2e_wait_gone exp "Export complete" || e2e_fail "box stayed"

# Again: the files are there, "N" keeps them.
echo changed >"$work/EXPORT/period.csv"
e2e_type exp C
e2e_wait_for exp "Export to: EXPORT" || e2e_fail "no destination field"
e2e_keys exp Enter
e2e_wait_for exp "totals.csv, w4.csv already exist. Overwrite? (Y/N)" || e2e_fail "no question before replacing"
e2e_type exp N
e2e_wait_gone exp "Overwrite?" || e2e_fail "question stayed"
[[ $(cat "$work/EXPORT/period.csv") == changed ]] || e2e_fail "period.csv replaced after N"

e2e_type exp E
e2e_expect_exit exp 0

[[ $(wc -l <"$work/EXPORT/employees.csv") == 9 ]] || e2e_fail "employees.csv is not a header and 8 rows"
head -1 "$work/EXPORT/totals.csv" | grep -q '^EmployeeNo,RegularHours_MTD,RegularHours_QTD,RegularHours_YTD,' ||
  e2e_fail "totals.csv header: $(head -1 "$work/EXPORT/totals.csv")"
if command -v sqlite3 >/dev/null; then
  [[ $(sqlite3 "$work/EXPORT/DEMO.sqlite" "SELECT count(*) FROM employees JOIN period USING (EmployeeNo)") == 8 ]] ||
    e2e_fail "the database does not hold the 8 employees"
fi
[[ "$(company_sums)" == "$before" ]] || e2e_fail "a company file changed"

# Batch forms: done once, refused the second time with one line.
(cd "$work" && "$work/KEXPORT" --csv DEMO batch) || e2e_fail "batch CSV failed"
[[ -f $work/batch/period.csv ]] || e2e_fail "batch CSV wrote nothing"
err=$(cd "$work" && "$work/KEXPORT" --csv DEMO batch 2>&1 >/dev/null)
status=$?
[[ $status == 1 && $(wc -l <<<"$err") == 1 ]] || e2e_fail "second batch run: status $status, ${err@Q}"
(cd "$work" && "$work/KEXPORT" --sqlite DEMO batch/demo.sqlite) || e2e_fail "batch SQLite failed"

# Through the control program: login, date, Utility/Export, and back.
system=$(e2e_tempdir)
"$make_demo" "$system" DEMO >/dev/null || e2e_fail "make_demo failed"
"$make_demo_passwords" "$system" || e2e_fail "make_demo_passwords failed"
printf 'DEMO\r\n' >"$system/KELB3.FIL"
cp "$kelb3" "$kexport" "$system/"
e2e_start ctl "$system" "$system/KELB3"
e2e_wait_for ctl "Please enter the proper PASSWORD and press the Return Key." || e2e_fail "no password prompt"
e2e_type ctl PAYROLL
e2e_keys ctl Enter
e2e_wait_for ctl "Is this the correct date ?" || e2e_fail "no date question"
e2e_type ctl Y
e2e_wait_for ctl "Main Control Menu" || e2e_fail "no main menu"
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl e
e2e_wait_for ctl "Export Company Data" || e2e_fail "KELB3 did not start KEXPORT"
e2e_wait_for ctl "Work file: DEMO" || e2e_fail "KEXPORT without the company"
e2e_type ctl S
e2e_wait_for ctl "Export to: EXPORT/DEMO.sqlite" || e2e_fail "no destination field"
e2e_keys ctl Enter
e2e_wait_for ctl "Export complete: 8 employees" || e2e_fail "export from KELB3 not reported"
e2e_keys ctl Enter
e2e_wait_gone ctl "Export complete" || e2e_fail "box stayed"
e2e_type ctl E
e2e_wait_for ctl "Main Control Menu" || e2e_fail "KELB3's menu not back after KEXPORT"
[[ -s $system/EXPORT/DEMO.sqlite ]] || e2e_fail "no database written through KELB3"
echo "PASS"
