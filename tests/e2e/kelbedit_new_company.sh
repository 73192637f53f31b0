#!/usr/bin/env bash
# A new company made from nothing with KELBEDIT in a real terminal, then
# paid with KELBWORK. KELBEDIT: the launch-code refusal; the file check on an
# empty folder; State refused while KELB3.FTX is missing; Utility/File names
# the new company ACME; the federal, state and local tables, the employer and
# two employees typed into the editors. KELBWORK: its file check passes,
# Prepare, Enter (both employees calculated with F9), Add & post. Every
# Current figure then equals paycalc's (run on a copy taken before posting)
# and every month, quarter and year total equals it (the company is new).
# Usage: kelbedit_new_company.sh <KELBEDIT> <KELBWORK> <paycalc> <storetool>
set -u
source "$(dirname "$0")/lib.sh"

usage="usage: kelbedit_new_company.sh <KELBEDIT> <KELBWORK> <paycalc> <storetool>"
kelbedit=$(realpath "${1:?$usage}")
kelbwork=$(realpath "${2:?$usage}")
paycalc=$(realpath "${3:?$usage}")
storetool=$(realpath "${4:?$usage}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"

# Without the launch code: the refusal on standard output, exit status 0.
for args in "" 0000; do
  if [[ -z $args ]]; then out=$("$kelbedit" </dev/null); else out=$("$kelbedit" "$args" </dev/null); fi
  [[ $? == 0 ]] || e2e_fail "parameter ${args@Q}: non-zero exit status"
  [[ $out == "This program can only be called by KELB3.EXE" ]] || e2e_fail "parameter ${args@Q}: printed ${out@Q}"
done

e2e_require_tmux
# Both programs read KELB3.FIL and KELB3.FTX beside themselves: copies in the
# scratch folder see only what this test makes there.
work=$(e2e_tempdir)
before=$(e2e_tempdir)
cp "$kelbedit" "$work/KELBEDIT"
cp "$kelbwork" "$work/KELBWORK"
printf '04/04/91\r\n' >"$work/KELB3.TDY"
cd "$work" || e2e_fail "no scratch folder"

# A menu item by its bar and list pick letters; Esc first closes a list
# left pulled down. The pauses keep Esc and a letter from reading as Alt.
menu() {
  e2e_keys edit Escape
  sleep 0.4
  e2e_type edit "$1"
  sleep 0.4
  e2e_type edit "$2"
}
# Keys in order: tmux key names for the keys below, anything else typed.
keys() {
  local session=$1 key
  shift
  for key in "$@"; do
    case $key in
      Enter | Down | Up | NPage | PPage | F10 | Escape) e2e_keys "$session" "$key" ;;
      *) e2e_type "$session" "$key" ;;
    esac
  done
}
enters() { local n; for ((n = 0; n < $1; n++)); do e2e_keys edit Enter; done; }

e2e_start edit "$work" "$work/KELBEDIT" "$code"
e2e_wait_for edit "Checking your files for KELB company" || e2e_fail "no file check"
e2e_wait_for edit "Federal tax tables file. - MISSING" || e2e_fail "federal table not reported"
e2e_wait_for edit "YOUR FILES MISSING!" || e2e_fail "no warning box"
e2e_keys edit Enter
e2e_wait_for edit "Data Edit Menu" || e2e_fail "no title block"
e2e_wait_for edit "Tax  Data files  Utility  Exit" || e2e_fail "no menu bar"

# State without KELB3.FTX: refused, the check again.
menu t s
e2e_wait_for edit "YOUR FILES MISSING!" || e2e_fail "State was not refused"
e2e_keys edit Enter
e2e_wait_for edit "Data Edit Menu" || e2e_fail "menu not back"

# The new company's name.
menu u f
e2e_wait_for edit "Enter input file name or Esc to abort:" || e2e_fail "no file name prompt"
e2e_type edit ACME
e2e_keys edit Enter
e2e_wait_for edit "Cannot find ACME is this a new file? <Y/N)" || e2e_fail "no new-file question"
e2e_type edit Y
e2e_wait_for edit "Checking your files for ACME company" || e2e_fail "no check of ACME"
e2e_keys edit Enter
e2e_wait_for edit "Work file: ACME" || e2e_fail "ACME is not the work file"

# Federal: allowance, Medicare, FICA; single brackets 0 at 10 %, 9,700 at 12 %.
menu t f
e2e_wait_for edit "Federal Tax Tables" || e2e_fail "no federal editor"
keys edit 4200 Enter 1.45 Enter 999999999 Enter 6.2 Enter 132900 Enter
e2e_wait_for edit "Single (S) brackets" || e2e_fail "no single brackets page"
keys edit Enter Enter 10 Enter 9700 Enter 970 Enter 12 F10
e2e_wait_for edit "Work file: ACME" || e2e_fail "federal editor did not end"

# State: a flat 5 % of gross wages. Local: none.
menu t s
e2e_wait_for edit "State Tax Tables" || e2e_fail "no state editor"
keys edit ZZ Enter Y Enter P Enter 5 Enter G F10
e2e_wait_for edit "Work file: ACME" || e2e_fail "state editor did not end"
menu t l
e2e_wait_for edit "Local Tax Tables" || e2e_fail "no local editor"
keys edit N F10
e2e_wait_for edit "Work file: ACME" || e2e_fail "local editor did not end"

menu d e
e2e_wait_for edit "Employer Data" || e2e_fail "no employer editor"
keys edit "Acme Tools" Enter "1 Main St" F10
e2e_wait_for edit "Work file: ACME" || e2e_fail "employer editor did not end"

# Two employees: E1 hourly at 20.00 with 40 regular hours a period, E2
# salaried at 1,500.00 every two weeks.
menu d m
e2e_wait_for edit "Add   Find   Edit" || e2e_fail "no employee command bar"
e2e_type edit a
e2e_wait_for edit "Employee code" || e2e_fail "no employee form"
keys edit E1 Enter Ann Enter Smith Enter
enters 6
keys edit H Enter 52 Enter 1 Enter 20 Enter 30 Enter 40 Enter NPage NPage
e2e_wait_for edit "Regular hours per period" || e2e_fail "no standing figures page"
enters 6
keys edit 40 F10
e2e_wait_for edit "Add   Find   Edit" || e2e_fail "E1 not kept"
e2e_type edit a
e2e_wait_for edit "Page 1 of 7" || e2e_fail "no form for E2"
keys edit E2 Enter Bob Enter Jones Enter
enters 6
keys edit S Enter 26 Enter 1 Enter 1500 F10
e2e_wait_for edit "Add   Find   Edit" || e2e_fail "E2 not kept"
e2e_type edit q
e2e_wait_for edit "Work file: ACME" || e2e_fail "employee editor did not end"
menu e e
e2e_expect_exit edit 0

for file in KELB3.FTX ACME.STX ACME.LTX ACME.EMR ACME.DAT ACME.IXC ACME.IXN; do
  [[ -f $file ]] || e2e_fail "$file was not made"
done
[[ $(tr -d '\r\n' <KELB3.FIL) == ACME ]] || e2e_fail "KELB3.FIL does not name ACME"
"$storetool" check ACME.IXC 5 0 | grep -q '^sound: 2 keys' || e2e_fail "code index: $("$storetool" check ACME.IXC 5 0)"
"$storetool" check ACME.IXN 25 1 | grep -q '^sound: 2 keys' || e2e_fail "name index: $("$storetool" check ACME.IXN 25 1)"

# KELBWORK on the new company: Prepare, Enter both employees, Add & post.
pay_item() {
  e2e_keys pay Escape
  sleep 0.4
  e2e_type pay p
  sleep 0.4
  e2e_type pay "$1"
}
pay_employee() {
  e2e_wait_for pay "Employee No: $1" || e2e_fail "employee $1 not shown"
  e2e_type pay e
  e2e_wait_for pay "PgUp/PgDn Side to Side" || e2e_fail "no pay entry for $1"
  e2e_keys pay NPage
  e2e_wait_for pay "< F9 to Calculate >" || e2e_fail "no calculation box for $1"
  e2e_keys pay F9
  e2e_wait_for pay "Date last paid: 04/04/91" || e2e_fail "F9 did not calculate $1"
  e2e_keys pay F10
  e2e_wait_for pay "Quit this menu and return to main menu" || e2e_fail "bar not back after $1"
}
e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: ACME" || e2e_fail "KELBWORK did not accept the new company"
pay_item p
e2e_wait_for pay "Enter payroll data for this pay period" || e2e_fail "Prepare did not finish"
pay_item e
# No KELB3.FT2 was made: the tables' year is unknown, said once.
e2e_wait_for pay "Federal tables are for an unknown year;" || e2e_fail "no year line"
e2e_keys pay Enter
e2e_wait_for pay "sorted by the following" || e2e_fail "no order choice box"
e2e_type pay c
pay_employee E1
e2e_type pay n
pay_employee E2
e2e_type pay q
e2e_wait_for pay "Do Not Forget To ADD The Totals" || e2e_fail "no reminder after Quit"
cp ACME.DAT ACME.IXC ACME.IXN ACME.STX ACME.LTX ACME.EMR "$before/"
e2e_keys pay Enter
sleep 0.4
pay_item a
e2e_wait_for pay "Return to main menu module to print reports or edit data files" ||
  e2e_fail "posting did not finish"
e2e_keys pay Escape
sleep 0.4
e2e_type pay e
sleep 0.4
e2e_screen pay | grep -qF "Stay in payroll module do not exit" && e2e_keys pay Down
e2e_wait_for pay "Exit payroll entry and return to main menu" || e2e_fail "Exit/Exit not reached"
e2e_keys pay Enter
e2e_expect_exit pay 0

# The 6-byte real at a byte offset of record n of ACME.DAT.
real_at() {
  od -An -tu1 -j $(($1 * 848 + $2)) -N6 ACME.DAT | awk '{
    if ($1 == 0) { printf "%.3f\n", 0; exit }
    sign = 1; top = $6
    if (top >= 128) { sign = -1; top -= 128 }
    fraction = (((top * 256 + $5) * 256 + $4) * 256 + $3) * 256 + $2
    printf "%.3f\n", sign * 2 ^ ($1 - 129) * (1 + fraction / 2 ^ 39)
  }'
}
declare -A offset=(
  [RegularHours]=187 [OvertimeOneHours]=211 [OvertimeTwoHours]=235 [VacationHours]=259
  [CommissionPay]=307 [RegularPay]=331 [BonusPay]=355 [ReportedTips]=379 [CollectedTips]=403
  [VacationPay]=817 [FedTax]=433 [StateTax]=469 [FicaTax]=493 [MedicareTax]=517 [LocalTax]=541
  [SdiTax]=565 [TotalDeductions]=769 [NetPay]=793
)
for i in 1 2 3 4 5 6; do offset[DeductionsCurrent$i]=$((625 + 6 * (i - 1))); done

check_employee() {
  local record=$1 employee=$2 name value at step current total lines
  lines=$("$paycalc" --federal "$work" "$before/ACME" "$employee") || e2e_fail "paycalc $employee failed"
  while IFS='=' read -r name value; do
    [[ $name == EmployeeNo ]] && continue
    at=${offset[$name]:-}
    [[ -n $at ]] || e2e_fail "no offset for $name"
    current=$(real_at "$record" "$at")
    [[ $(printf '%.3f' "$value") == "$current" ]] || e2e_fail "$employee $name: file $current, paycalc $value"
    # A new company's totals are this period's figures.
    [[ $name == DeductionsCurrent* ]] && steps=(36 72 108) || steps=(6 12 18)
    for step in "${steps[@]}"; do
      total=$(real_at "$record" $((at + step)))
      [[ $total == "$current" ]] || e2e_fail "$employee $name +$step: posted $total, expected $current"
    done
  done <<<"$lines"
  grep -q '^NetPay=' <<<"$lines" || e2e_fail "paycalc printed no net pay for $employee"
}
check_employee 1 E1
check_employee 2 E2
# The hourly employee's pay is the rate times the hours typed in the editor.
[[ $(real_at 1 331) == 800.000 ]] || e2e_fail "E1 regular pay $(real_at 1 331), expected 800.000"
[[ $(real_at 2 331) == 1500.000 ]] || e2e_fail "E2 regular pay $(real_at 2 331), expected 1500.000"
echo "KELBEDIT made a company that KELBWORK paid as paycalc computes"
