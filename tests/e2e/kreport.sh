#!/usr/bin/env bash
# KREPORT in a real terminal: KELB3, logged in at level 1, starts it from
# Reports on a paid demo company; the register is shown in code order,
# scrolled, written to a text file in REPORTS, and KREPORT's Exit/Exit comes
# back to KELB3. The company's files are byte for byte as before. Then the
# batch form, and the refusal without the launch code.
# Usage: kreport.sh <build dir>
set -u
source "$(dirname "$0")/lib.sh"

build=$(realpath "${1:?usage: kreport.sh <build dir>}")
bin=$build/bin
for program in KELB3 KREPORT report_bench make_demo_passwords; do
  [[ -x $bin/$program ]] || e2e_fail "$program not built in $bin"
done
e2e_require_tmux

work=$(e2e_tempdir)
"$bin/report_bench" --company "$work" 12 >/dev/null || e2e_fail "report_bench --company failed"
"$bin/make_demo_passwords" "$work" || e2e_fail "make_demo_passwords failed"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
cp "$bin/KELB3" "$bin/KREPORT" "$work/"
company_sums() { (cd "$work" && md5sum DEMO.* KELB3.FTX); }
before=$(company_sums)

e2e_start ctl "$work" "$work/KELB3"
e2e_wait_for ctl "Please enter the proper PASSWORD and press the Return Key." || e2e_fail "no password prompt"
e2e_type ctl REPORTS
e2e_keys ctl Enter
e2e_wait_for ctl "Is this the correct date ? $(date +%m/%d/%y)" || e2e_fail "no date question"
e2e_type ctl Y
e2e_wait_for ctl "Main Control Menu" || e2e_fail "no main menu"

e2e_type ctl r
e2e_wait_for ctl "Reports Menu" || e2e_fail "KREPORT not started"
e2e_wait_for ctl "Work file: DEMO" || e2e_fail "KREPORT without the company"
e2e_wait_for ctl "Payroll register of this pay period" || e2e_fail "Register not the current item"
e2e_keys ctl Enter
e2e_wait_for ctl "sorted by the following" || e2e_fail "no order choice box"
e2e_type ctl c
e2e_wait_for ctl "Payroll Register   line 1 of" || e2e_fail "viewer not shown"
e2e_wait_for ctl "Harbor Hardware & Supply Co." || e2e_fail "no page header"
e2e_wait_for ctl "00000  Worker0, Maria" || e2e_fail "first employee not shown"
e2e_keys ctl End
e2e_wait_for ctl "Employees: 11" || e2e_fail "End did not reach the totals (11 paid, one U)"
e2e_keys ctl F10
e2e_wait_for ctl "Write the report as T text, C CSV, P PDF" || e2e_fail "no format question"
e2e_type ctl t
e2e_wait_for ctl "File:" || e2e_fail "no file name field"
e2e_keys ctl Enter
e2e_wait_for ctl "Written to REPORTS/DEMO-register-$(date +%Y-%m-%d).txt" || e2e_fail "not written"
e2e_keys ctl Space
e2e_keys ctl Escape
e2e_wait_for ctl "Reports Menu" || e2e_fail "menu not back after the viewer"
e2e_keys ctl Escape
e2e_type ctl e
e2e_wait_for ctl "Stay in the reports module, do not exit" || e2e_fail "KREPORT's Exit list"
e2e_keys ctl Down
e2e_wait_for ctl "Exit the reports and return to main menu" || e2e_fail "KREPORT's Exit item"
e2e_keys ctl Enter
e2e_wait_for ctl "Main Control Menu" || e2e_fail "KELB3 not back after KREPORT"
e2e_type ctl e
e2e_wait_for ctl "Do not exit, stay in program" || e2e_fail "Exit list not pulled down"
e2e_type ctl e
e2e_expect_exit ctl 0

saved=$(ls "$work"/REPORTS/DEMO-register-*.txt 2>/dev/null | head -1)
[[ -n $saved ]] || e2e_fail "no register file in REPORTS"
grep -q "^TOTAL" "$saved" || e2e_fail "register file without its totals"
grep -q "^00011  Worker" "$saved" || e2e_fail "register file without the last employee"
[[ $(company_sums) == "$before" ]] || e2e_fail "a company file changed"

# Batch form: no launch code, exit status and one line on errors.
cd "$work" || e2e_fail "no scratch directory"
"$work/KREPORT" --report w2 --format csv --order name DEMO w2.csv || e2e_fail "batch w2 failed"
[[ $(head -1 w2.csv) == EmployeeNo,LastName,FirstName,Box1Wages,* ]] || e2e_fail "w2.csv header"
[[ $(tail -1 w2.csv) == TOTAL,* ]] || e2e_fail "w2.csv totals row"
"$work/KREPORT" --report stubs --format pdf DEMO stubs.pdf || e2e_fail "batch stubs failed"
[[ $(head -c 5 stubs.pdf) == %PDF- ]] || e2e_fail "stubs.pdf is not a PDF"
# With KELB3_HOME set, names on the command line are still relative to
# where the command was typed; the working date comes from KELB3_HOME.
mkdir -p "$work/typed"
(cd "$work/typed" && KELB3_HOME="$work" "$work/KREPORT" --report register --format text ../DEMO here.txt) ||
  e2e_fail "batch with KELB3_HOME failed"
[[ -s $work/typed/here.txt && ! -e $work/here.txt ]] || e2e_fail "KELB3_HOME batch wrote in the wrong folder"
[[ $(stat -c %a "$work/typed/here.txt") == 600 ]] || e2e_fail "report file not private"
if "$work/KREPORT" --report cost --format csv DEMO DEMO.DAT 2>err.txt; then
  e2e_fail "batch wrote over the data file"
fi
[[ $(wc -l <err.txt) == 1 ]] || e2e_fail "error not one line: $(cat err.txt)"
[[ $(company_sums) == "$before" ]] || e2e_fail "a company file changed in batch"
[[ $("$work/KREPORT" 1234) == "This program can only be called by KELB3.EXE" ]] || e2e_fail "no refusal"
echo "PASS"
