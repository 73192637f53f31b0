#!/usr/bin/env bash
# A whole pay period in a real terminal on the demo company: Prepare, Enter
# in code order, hours and commission typed for three employees of pay
# types H, S and C (PgDn, F9, F10, Next, ...), Quit, Add & post. Then the
# data file is read back: every Current figure equals paycalc's for the same
# input (run on a copy of the files taken before posting), the net pay on
# the screen after F9 equals paycalc's, and every MTD, QTD and YTD total is
# the copy's total plus the Current figure.
# Usage: pay_entry.sh <KELBWORK> <make_demo> <paycalc>
set -u
source "$(dirname "$0")/lib.sh"

kelbwork=$(realpath "${1:?usage: pay_entry.sh <KELBWORK> <make_demo> <paycalc>}")
make_demo=$(realpath "${2:?usage: pay_entry.sh <KELBWORK> <make_demo> <paycalc>}")
paycalc=$(realpath "${3:?usage: pay_entry.sh <KELBWORK> <make_demo> <paycalc>}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux

work=$(e2e_tempdir)
before=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp "$kelbwork" "$work/KELBWORK"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
printf '04/04/91\r\n' >"$work/KELB3.TDY"
cd "$work" || e2e_fail "no scratch directory"

# An item of the Pay list by its pick letter (see prepare_post.sh).
run_pay_item() {
  e2e_keys pay Escape
  sleep 0.4
  e2e_type pay p
  sleep 0.4
  e2e_type pay "$1"
}

# The net pay the calculation box shows (the row holds multi-byte frame
# characters, so it is found by its label rather than by column).
shown_net_pay() {
  e2e_row pay 20 | sed -n 's/.*Net Pay *\([-0-9.]*\).*/\1/p'
}

# Pays the employee on show: "e", then the left-hand box's keys, PgDn, F9
# (the screen's net pay kept in shown_net_<code>), F10.
pay_employee() {
  local employee=$1
  shift
  e2e_wait_for pay "Employee No: $employee" || e2e_fail "employee $employee not shown"
  e2e_type pay e
  e2e_wait_for pay "PgUp/PgDn Side to Side" || e2e_fail "no pay entry for $employee"
  local key
  for key in "$@"; do
    case $key in
      Down | Up | Enter) e2e_keys pay "$key" ;;
      *) e2e_type pay "$key" ;;
    esac
  done
  e2e_keys pay NPage
  e2e_wait_for pay "< F9 to Calculate >" || e2e_fail "no calculation box for $employee"
  e2e_keys pay F9
  e2e_wait_for pay "Date last paid: 04/04/91" || e2e_fail "F9 did not stamp the date for $employee"
  sleep 0.3
  printf -v "shown_net_$employee" '%s' "$(shown_net_pay)"
  e2e_keys pay F10
  e2e_wait_for pay "Quit this menu and return to main menu" || e2e_fail "bar not back after $employee"
}

e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu"
run_pay_item p
e2e_wait_for pay "Enter payroll data for this pay period" || e2e_fail "Prepare did not finish"

run_pay_item e
# The demo's tables are 2026's and the working date is in 1991: said once.
e2e_wait_for pay "Federal tables are for 2026; the working date is in 1991:" || e2e_fail "no year line"
e2e_keys pay Enter
e2e_wait_for pay "sorted by the following" || e2e_fail "no order choice box"
e2e_type pay c
e2e_wait_for pay "HELP <F1>" || e2e_fail "no command line"
pay_employee 10001 38 Down 3            # hourly: 38 regular and 3 overtime hours
e2e_type pay n
pay_employee 10002                      # salaried: nothing to type
e2e_type pay n
pay_employee 10003 Down Down Down 250   # commission: 250.00 commission paid
e2e_type pay q
e2e_wait_for pay "Do Not Forget To ADD The Totals" || e2e_fail "no reminder after Quit"
# The files are closed now: keep them as they stand before posting.
cp DEMO.DAT DEMO.IXC DEMO.IXN DEMO.STX DEMO.LTX DEMO.DA2 DEMO.EM2 "$before/"
e2e_keys pay Enter
sleep 0.4
run_pay_item a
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

# The 6-byte real at a byte offset of record n of a data file.
real_at() {
  local file=$1 record=$2 offset=$3
  od -An -tu1 -j $((record * 848 + offset)) -N6 "$file" | awk '{
    if ($1 == 0) { printf "%.3f\n", 0; exit }
    sign = 1; top = $6
    if (top >= 128) { sign = -1; top -= 128 }
    fraction = (((top * 256 + $5) * 256 + $4) * 256 + $3) * 256 + $2
    printf "%.3f\n", sign * 2 ^ ($1 - 129) * (1 + fraction / 2 ^ 39)
  }'
}

# Byte offset of each figure paycalc prints; for a PeriodTotals group the
# totals follow at +6, +12, +18, for a deduction at +36, +72, +108.
declare -A offset=(
  [RegularHours]=187 [OvertimeOneHours]=211 [OvertimeTwoHours]=235 [VacationHours]=259
  [CommissionPay]=307 [RegularPay]=331 [BonusPay]=355 [ReportedTips]=379 [CollectedTips]=403
  [VacationPay]=817 [FedTax]=433 [StateTax]=469 [FicaTax]=493 [MedicareTax]=517 [LocalTax]=541
  [SdiTax]=565 [TotalDeductions]=769 [NetPay]=793
)
for i in 1 2 3 4 5 6; do offset[DeductionsCurrent$i]=$((625 + 6 * (i - 1))); done

checked=0
check_employee() {
  local record=$1 employee=$2 name value at step now was current
  local -a total_steps=(6 12 18)
  local lines
  lines=$("$paycalc" --federal "$work" "$before/DEMO" "$employee") || e2e_fail "paycalc $employee failed"
  [[ $(od -An -c -j $((record * 848 + 158)) -N9 DEMO.DAT | tr -d ' ') == '\b04/04/91' ]] ||
    e2e_fail "$employee: date last paid not stamped"
  while IFS='=' read -r name value; do
    [[ $name == EmployeeNo ]] && { [[ $value == "$employee" ]] || e2e_fail "paycalc gave $value"; continue; }
    at=${offset[$name]:-}
    [[ -n $at ]] || e2e_fail "no offset for $name"
    current=$(real_at DEMO.DAT "$record" "$at")
    [[ $(printf '%.3f' "$value") == "$current" ]] ||
      e2e_fail "$employee $name: file $current, paycalc $value"
    [[ $name == DeductionsCurrent* ]] && total_steps=(36 72 108) || total_steps=(6 12 18)
    for step in "${total_steps[@]}"; do
      now=$(real_at DEMO.DAT "$record" $((at + step)))
      was=$(real_at "$before/DEMO.DAT" "$record" $((at + step)))
      [[ $(awk -v a="$was" -v b="$current" 'BEGIN { printf "%.3f", a + b }') == "$now" ]] ||
        e2e_fail "$employee $name +$step: posted $now, expected $was + $current"
    done
    checked=$((checked + 1))
  done <<<"$lines"
  local shown_var="shown_net_$employee"
  [[ ${!shown_var} == $(grep '^NetPay=' <<<"$lines" | cut -d= -f2) ]] ||
    e2e_fail "$employee: screen showed net pay ${!shown_var}, paycalc $(grep '^NetPay=' <<<"$lines")"
}
check_employee 1 10001
check_employee 2 10002
check_employee 3 10003
[[ $(real_at DEMO.DAT 1 187) == 38.000 && $(real_at DEMO.DAT 1 211) == 3.000 ]] ||
  e2e_fail "hours of 10001 not as typed"
[[ $(real_at DEMO.DAT 3 307) == 250.000 ]] || e2e_fail "commission of 10003 not as typed"
[[ $checked == 72 ]] || e2e_fail "checked $checked figures, expected 72"
echo "pay_entry: ok"
