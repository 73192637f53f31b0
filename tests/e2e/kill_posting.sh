#!/usr/bin/env bash
# Add & post killed with SIGKILL halfway through a company of thousands of
# employees: KELBWORK started again tells the operator, puts the data file
# back byte for byte and the ADD marker as it was, and posting again gives
# exactly what one undisturbed posting gives.
# Usage: kill_posting.sh <KELBWORK> <make_demo> <many_employees>
set -u
source "$(dirname "$0")/lib.sh"

kelbwork=$(realpath "${1:?usage: kill_posting.sh <KELBWORK> <make_demo> <many_employees>}")
make_demo=$(realpath "${2:?usage: kill_posting.sh <KELBWORK> <make_demo> <many_employees>}")
many_employees=$(realpath "${3:?usage: kill_posting.sh <KELBWORK> <make_demo> <many_employees>}")
employees=${KILL_POSTING_EMPLOYEES:-20000}
# Syncing a folder can wait for other programs' writes on a busy machine:
# the waits here are longer than the usual ten seconds.
E2E_TIMEOUT=60
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux

# One company in two folders: "ref" posts undisturbed, "work" is killed.
ref=$(e2e_tempdir)
work=$(e2e_tempdir)
"$make_demo" "$ref" DEMO >/dev/null || e2e_fail "make_demo failed"
"$many_employees" "$ref/DEMO" "$employees" || e2e_fail "many_employees failed"
cp "$kelbwork" "$ref/KELBWORK"
printf 'DEMO\r\n' >"$ref/KELB3.FIL"
printf '04/04/91\r\n' >"$ref/KELB3.TDY"
cp -a "$ref/." "$work/"
cp "$work/DEMO.DAT" "$work/before.DAT"

# Esc, then "p" pulls down Pay and the letter picks the item; the pauses
# keep the terminal from reading Esc and a letter as one Alt key.
# The Pay list is open when the module starts and closed after a command.
# Each key waits for the screen it needs rather than for a pause, so a slow
# machine cannot run an Escape and the next key together (read as Alt-key).
pay_list="║ Add & post ║"
run_pay_item() {
  if ! e2e_screen "$1" | grep -qF -- "$pay_list"; then
    e2e_type "$1" p
    e2e_wait_for "$1" "$pay_list" || e2e_fail "the Pay list did not open"
  fi
  e2e_type "$1" "$2"
}

wait_posted() {
  local dir=$1 deadline=$((SECONDS + 60))
  until [[ -f $dir/DEMO.ADD && ! -e $dir/DEMO.PST ]]; do
    ((SECONDS < deadline)) || e2e_fail "the posting in $dir did not finish"
    sleep 0.1
  done
}

exit_module() {
  if e2e_screen "$1" | grep -qF -- "$pay_list"; then
    e2e_keys "$1" Escape
    e2e_wait_gone "$1" "$pay_list" || e2e_fail "the Pay list did not close"
  fi
  e2e_type "$1" e
  e2e_wait_for "$1" "Stay in payroll module do not exit" || e2e_fail "the Exit list did not open"
  e2e_keys "$1" Down
  e2e_wait_for "$1" "Exit payroll entry and return to main menu" || e2e_fail "Exit/Exit not reached"
  e2e_keys "$1" Enter
  e2e_expect_exit "$1" 0
}

e2e_start ref "$ref" "$ref/KELBWORK" "$code"
e2e_wait_for ref "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu"
run_pay_item ref a
wait_posted "$ref"
exit_module ref
cmp -s "$ref/DEMO.DAT" "$work/before.DAT" && e2e_fail "posting changed nothing"

# Starts KELBWORK in the work folder. After a kill in the middle it must say
# so and put everything back before the menu.
session=pay
starts=0
start_work() {
  # A fresh session name each time: a stopped tmux server may still hold
  # its socket for a moment.
  starts=$((starts + 1))
  session=pay$starts
  # Looked at before the start: the module puts the file back (and removes
  # the marker) before the operator has read the box.
  local interrupted=0
  [[ -e $work/DEMO.PST ]] && interrupted=1
  e2e_start "$session" "$work" "$work/KELBWORK" "$code"
  if ((interrupted)); then
    e2e_wait_for "$session" "The last Add & post was interrupted before it finished." ||
      e2e_fail "no word of the interrupted posting"
    e2e_wait_for "$session" "The employee data file is being put back as it was" || e2e_fail "message"
    e2e_keys "$session" Enter
    e2e_wait_for "$session" "Work file: DEMO" || e2e_fail "menu not reached after the recovery"
    cmp -s "$work/DEMO.DAT" "$work/before.DAT" || e2e_fail "the data file was not put back"
    [[ ! -e $work/DEMO.ADD && ! -e $work/DEMO.PST && ! -e $work/DEMO.PSD ]] ||
      e2e_fail "markers or copy left after the recovery: $(ls "$work")"
  else
    e2e_wait_for "$session" "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu"
  fi
}

# Kill attempts. The delay after the pass marker appears is tuned until the
# kill lands while records are being rewritten: the data file then has its
# full size and differs from both the state before and the posted one.
delay=0.005
hit=0
for attempt in $(seq 1 25); do
  start_work
  pid=$(e2e_pid "$session")
  run_pay_item "$session" a
  deadline=$((SECONDS + 30))
  while [[ ! -e $work/DEMO.PST ]]; do
    ((SECONDS < deadline)) || e2e_fail "the posting never started"
  done
  sleep "$delay"
  kill -KILL "$pid"
  status=$(e2e_wait_exit "$session") || e2e_fail "KELBWORK did not end"
  [[ $status == "signal 9" ]] || e2e_fail "KELBWORK ended with $status"
  e2e_stop "$session"
  if [[ ! -e $work/DEMO.PST ]]; then
    where="after the end"
    cp "$work/before.DAT" "$work/DEMO.DAT"
    rm -f "$work/DEMO.ADD"
    delay=$(awk -v d="$delay" 'BEGIN { print d / 2 }')
  elif cmp -s "$work/DEMO.DAT" "$ref/DEMO.DAT"; then
    where="after the last record"
    delay=$(awk -v d="$delay" 'BEGIN { print d / 2 }')
  elif [[ ! -f $work/DEMO.DAT || $(stat -c %s "$work/DEMO.DAT") != $(stat -c %s "$work/before.DAT") ]] ||
    cmp -s "$work/DEMO.DAT" "$work/before.DAT"; then
    where="before the first record"
    delay=$(awk -v d="$delay" 'BEGIN { print d * 2 + 0.002 }')
  else
    where="in the middle"
    hit=1
  fi
  echo "attempt $attempt: killed $where"
  ((hit)) && break
done
((hit)) || e2e_fail "no kill landed in the middle of the posting"

# Started again: the data file is back as it was; a posting now equals one.
start_work
run_pay_item "$session" a
wait_posted "$work"
cmp -s "$work/DEMO.DAT" "$ref/DEMO.DAT" || e2e_fail "posting after the recovery differs from one posting"
[[ $(cat "$work/DEMO.ADD") == $'04/04/91\r' ]] || e2e_fail "ADD marker: $(od -c "$work/DEMO.ADD")"
exit_module "$session"
echo "kill_posting: ok"
