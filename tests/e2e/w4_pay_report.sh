#!/usr/bin/env bash
# A 2020-or-later Form W-4 from the editor to the returns, in a real
# terminal on the demo company (2026 tables, deduction 1 "Medical" a section
# 125 plan, deduction 2 "Retirement Fund" a 401(k)). KELBEDIT adds employee
# 20001: salaried, 5,000.00 a period, a W-4 of 2020 or later (married filing
# jointly, Step 3 2,000.00), 100.00 Medical and 200.00 Retirement Fund every
# period. KELBWORK prepares, pays him with F9 and F10, and posts. Then the
# returns read the wages as they were taxed: W-2 box 1 4,700.00 (less both),
# boxes 3 and 5 4,900.00 (less the section 125 premium), box 12 D 200.00,
# box 2 the federal tax paycalc gives on a copy taken before posting; the
# federal quarter the same wages; storetool checkcompany finds nothing.
# Usage: w4_pay_report.sh <KELBEDIT> <KELBWORK> <KREPORT> <make_demo> <paycalc> <storetool>
set -u
source "$(dirname "$0")/lib.sh"

usage="usage: w4_pay_report.sh <KELBEDIT> <KELBWORK> <KREPORT> <make_demo> <paycalc> <storetool>"
kelbedit=$(realpath "${1:?$usage}")
kelbwork=$(realpath "${2:?$usage}")
kreport=$(realpath "${3:?$usage}")
make_demo=$(realpath "${4:?$usage}")
paycalc=$(realpath "${5:?$usage}")
storetool=$(realpath "${6:?$usage}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux

work=$(e2e_tempdir)
before=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp "$kelbedit" "$work/KELBEDIT"
cp "$kelbwork" "$work/KELBWORK"
cp "$kreport" "$work/KREPORT"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
printf '03/13/26\r\n' >"$work/KELB3.TDY"
cd "$work" || e2e_fail "no scratch folder"

keys() {
  local session=$1 key
  shift
  for key in "$@"; do
    case $key in
      Enter | Down | Up | NPage | PPage | F9 | F10 | Escape) e2e_keys "$session" "$key" ;;
      *) e2e_type "$session" "$key" ;;
    esac
  done
}
enters() { local n; for ((n = 0; n < $1; n++)); do e2e_keys edit Enter; done; }

# KELBEDIT: Data files, eMployee, Add.
e2e_start edit "$work" "$work/KELBEDIT" "$code"
e2e_wait_for edit "Work file: DEMO" || e2e_fail "KELBEDIT did not reach its menu"
e2e_keys edit Escape
sleep 0.4
e2e_type edit d
sleep 0.4
e2e_type edit m
e2e_wait_for edit "Add   Find   Edit" || e2e_fail "no employee command bar"
e2e_type edit a
e2e_wait_for edit "Page 1 of 7" || e2e_fail "no employee form"
keys edit 20001 Enter Wanda Enter Fourie Enter
enters 6
# Pay type S, 24 periods, cost group 1, 5,000.00 a period, the two overtime
# rates: Enter on the last field opens the Taxes page, PgDn the W-4's.
keys edit S Enter 24 Enter 1 Enter 5000 Enter Enter Enter NPage
e2e_wait_for edit "Federal W-4" || e2e_fail "no Federal W-4 page"
keys edit N Enter M Enter N Enter 2000 Enter NPage
e2e_wait_for edit "Regular hours per period" || e2e_fail "no standing figures page"
keys edit 100 Enter 200 F10
e2e_wait_for edit "Add   Find   Edit" || e2e_fail "20001 not kept"
e2e_type edit q
e2e_wait_for edit "Work file: DEMO" || e2e_fail "employee editor did not end"
e2e_keys edit Escape
sleep 0.4
e2e_type edit e
sleep 0.4
e2e_type edit e
e2e_expect_exit edit 0

# KELBWORK: Prepare, Enter, find 20001, pay him, Quit, Add & post.
pay_item() {
  e2e_keys pay Escape
  sleep 0.4
  e2e_type pay p
  sleep 0.4
  e2e_type pay "$1"
}
e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu"
pay_item p
e2e_wait_for pay "Enter payroll data for this pay period" || e2e_fail "Prepare did not finish"
pay_item e
e2e_wait_for pay "sorted by the following" || e2e_fail "no order choice box"
e2e_type pay c
e2e_wait_for pay "Employee No: 10001" || e2e_fail "no first employee"
e2e_type pay f
sleep 0.4
keys pay 20001 Enter
e2e_wait_for pay "Employee No: 20001" || e2e_fail "20001 not found"
e2e_type pay e
e2e_wait_for pay "PgUp/PgDn Side to Side" || e2e_fail "no pay entry"
e2e_keys pay NPage
e2e_wait_for pay "< F9 to Calculate >" || e2e_fail "no calculation box"
e2e_keys pay F9
e2e_wait_for pay "Date last paid: 03/13/26" || e2e_fail "F9 did not calculate"
e2e_keys pay F10
e2e_wait_for pay "Quit this menu and return to main menu" || e2e_fail "bar not back"
e2e_type pay q
e2e_wait_for pay "Do Not Forget To ADD The Totals" || e2e_fail "no reminder after Quit"
cp DEMO.* KELB3.FTX KELB3.FT2 "$before/"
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

# A column of 20001's row of a report's CSV, by its header name.
report_value() {
  local report=$1 column=$2
  "$work/KREPORT" --report "$report" --format csv DEMO - | tr -d '\r' | awk -F, -v want="$column" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == want) at = i; next }
    $1 == "20001" && at { print $at; found = 1 }
    END { if (!found) exit 1 }'
}
expect_value() {
  local report=$1 column=$2 expected=$3 actual
  actual=$(report_value "$report" "$column") || e2e_fail "$report: no $column for 20001"
  [[ $actual == "$expected" ]] || e2e_fail "$report $column: $actual, expected $expected"
}
for pair in Box1Wages=4700.00 Box3SocialSecurityWages=4900.00 Box5MedicareWages=4900.00 \
  Box7SocialSecurityTips=0.00 Box12D=200.00; do
  expect_value w2 "${pair%%=*}" "${pair#*=}"
done
for pair in Wages=4700.00 SocialSecurityWages=4900.00 MedicareWages=4900.00 AdditionalMedicareWages=0.00; do
  expect_value federal-quarter "${pair%%=*}" "${pair#*=}"
done

# Box 2 is the federal tax the worksheet gives, as paycalc computes it on
# the files as they stood before posting.
fed_tax=$(cd "$before" && "$paycalc" --federal "$before" DEMO 20001 2>/dev/null | sed -n 's/^FedTax=//p')
[[ -n $fed_tax ]] || e2e_fail "paycalc gave no FedTax"
expect_value w2 Box2FederalTax "$fed_tax"

report=$("$storetool" checkcompany DEMO) || e2e_fail "checkcompany: $report"
exit 0
