#!/usr/bin/env bash
# Prepare and Add & post in a real terminal, on the demo company: the first
# Prepare, the same-day caution on a second one ("Y" does not prepare, "yes"
# typed in lower case does), a posting, a second posting on the same date
# answered with "y", then the employee data file read back: every total has
# received the period's figures twice.
# Usage: prepare_post.sh <path of KELBWORK> <path of make_demo> [<path of storetool>]
set -u
source "$(dirname "$0")/lib.sh"

kelbwork=$(realpath "${1:?usage: prepare_post.sh <KELBWORK> <make_demo>}")
make_demo=$(realpath "${2:?usage: prepare_post.sh <KELBWORK> <make_demo>}")
storetool=${3:+$(realpath -m "$3")}
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux

# KELBWORK reads KELB3.FIL and KELB3.FTX beside itself and KELB3.TDY from
# the current directory: a copy in the scratch directory sees only these.
work=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp "$kelbwork" "$work/KELBWORK"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
printf '04/04/91\r\n' >"$work/KELB3.TDY"
cd "$work" || e2e_fail "no scratch directory"

# Waits until a file holds exactly the given bytes.
wait_for_file() {
  local file=$1 expected=$2 deadline=$((SECONDS + E2E_TIMEOUT))
  while [[ ! -f $file || "$(od -An -c "$file")" != "$(printf '%s' "$expected" | od -An -c)" ]]; do
    if ((SECONDS >= deadline)); then
      _e2e_dump pay
      e2e_fail "$file does not hold ${expected@Q}"
    fi
    sleep 0.1
  done
}

# Runs an item of the Pay list by its pick letter: Esc first (it closes a
# pulled-down list, or passes once through the menu loop on the bar), then
# "p" pulls down Pay and the item's letter chooses it. The pauses keep the
# terminal from reading Esc and a letter as one Alt key.
run_pay_item() {
  e2e_keys pay Escape
  sleep 0.4
  e2e_type pay p
  sleep 0.4
  e2e_type pay "$1"
}

e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu on the demo company"

# First Prepare: no MPD file yet, so no caution.
run_pay_item p
wait_for_file DEMO.MPD $'04/04/91\r\n'
e2e_wait_for pay "Enter payroll data for this pay period" || e2e_fail "Enter is not the current item"

# Same day again: the caution box. The marker's ninth character shows
# whether Prepare rewrote it (only the first eight are compared).
printf '04/04/91x\r\n' >DEMO.MPD
run_pay_item p
e2e_wait_for pay "You already ran prepare once" || e2e_fail "no same-day caution"
e2e_type pay Y
e2e_keys pay Enter
e2e_wait_gone pay "You already ran prepare once" || e2e_fail "caution box stayed"
sleep 0.5
wait_for_file DEMO.MPD $'04/04/91x\r\n'

run_pay_item p
e2e_wait_for pay "You already ran prepare once" || e2e_fail "no same-day caution"
e2e_type pay yes
e2e_keys pay Enter
wait_for_file DEMO.MPD $'04/04/91\r\n'

# Add & post: no marker, so no question.
run_pay_item a
wait_for_file DEMO.ADD $'04/04/91\r\n'
e2e_wait_for pay "Return to main menu module to print reports or edit data files" ||
  e2e_fail "Exit is not the current item after posting"

# The same date again: the question, answered with "y", posts a second time.
printf '04/04/91x\r\n' >DEMO.ADD
run_pay_item a
e2e_wait_for pay "It appears the totals were already added today do you want to ADD again?" ||
  e2e_fail "no add-again question"
e2e_type pay y
wait_for_file DEMO.ADD $'04/04/91\r\n'
e2e_wait_for pay "Return to main menu module to print reports or edit data files" ||
  e2e_fail "menu not back after the second posting"

# Exit / Exit, chosen with Enter (a pick letter would not end the module).
e2e_keys pay Escape
sleep 0.4
e2e_type pay e
sleep 0.4
e2e_screen pay | grep -qF "Stay in payroll module do not exit" && e2e_keys pay Down
e2e_wait_for pay "Exit payroll entry and return to main menu" || e2e_fail "Exit/Exit not reached"
e2e_keys pay Enter
e2e_expect_exit pay 0

# Reads the 6-byte real at a byte offset of record n (848 bytes each, record
# 0 the header): exponent byte biased by 129, 39-bit fraction with an
# implicit leading 1, sign in the top bit of the last byte.
real_at() {
  local record=$1 offset=$2
  od -An -tu1 -j $((record * 848 + offset)) -N6 DEMO.DAT | awk '{
    if ($1 == 0) { printf "%.3f\n", 0; exit }
    sign = 1; top = $6
    if (top >= 128) { sign = -1; top -= 128 }
    fraction = (((top * 256 + $5) * 256 + $4) * 256 + $3) * 256 + $2
    printf "%.3f\n", sign * 2 ^ ($1 - 129) * (1 + fraction / 2 ^ 39)
  }'
}

[[ $(stat -c %s DEMO.DAT) == $((9 * 848)) ]] || e2e_fail "DEMO.DAT does not hold eight employees"
# RegularHours (offset 187: Current, MTD, QTD, YTD) keeps its Current across
# Prepare; each posting adds it to the three totals. Money figures were
# cleared by Prepare, so their totals stay 0.
check_total() {
  local record=$1 offset=$2 expected=$3 column value
  for column in 1 2 3; do
    value=$(real_at "$record" $((offset + 6 * column)))
    [[ $value == "$expected" ]] ||
      e2e_fail "record $record offset $offset column $column: $value, expected $expected"
  done
}
check_total 1 187 80.000    # 10001 hourly, 40 hours, posted twice
check_total 4 187 160.000   # 10004 hourly, 80 hours
check_total 7 187 0.000     # 10007 pay type U, no hours
check_total 8 187 48.000    # 10008 part time, 24 hours
check_total 1 331 0.000     # RegularPay
check_total 2 793 0.000     # NetPay
[[ $(real_at 1 187) == 40.000 ]] || e2e_fail "RegularHours.Current of 10001 changed"
# The store's own view: the data file's header and free list, and both
# indexes still sound with one entry per employee.
if [[ -n $storetool ]]; then
  "$storetool" info DEMO.DAT 848 | grep -qx 'records in use: 8' || e2e_fail "storetool info: $("$storetool" info DEMO.DAT 848)"
  "$storetool" check DEMO.IXC 5 0 | grep -q '^sound: 8 keys' || e2e_fail "code index: $("$storetool" check DEMO.IXC 5 0)"
  "$storetool" check DEMO.IXN 25 1 | grep -q '^sound: 8 keys' || e2e_fail "name index: $("$storetool" check DEMO.IXN 25 1)"
fi
echo "prepare_post: ok"
