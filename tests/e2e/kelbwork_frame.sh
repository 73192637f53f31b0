#!/usr/bin/env bash
# KELBWORK's frame in a real terminal: the launch-code refusal, the company
# file check ending the module when files are missing, the title screen and
# menu on a complete company, Utilities/Date and Utilities/Filename writing
# their files, and Exit/Exit handing the terminal back.
# Usage: kelbwork_frame.sh <path of KELBWORK> [<path of make_demo>]
# (make_demo defaults to the one built beside KELBWORK).
set -u
source "$(dirname "$0")/lib.sh"

built=$(realpath "${1:?usage: kelbwork_frame.sh <KELBWORK> [<make_demo>]}")
make_demo=${2:-$(dirname "$built")/make_demo}
[[ -x $make_demo ]] || e2e_fail "make_demo not found at $make_demo"
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
refusal="This program can only be called by KELB3.EXE"

# Without the launch code the program says so on standard output, exits 0
# and leaves the terminal alone (no escape sequences at all).
for args in "" "$code"x " $code" 0000; do
  if [[ -z $args ]]; then out=$("$built" </dev/null); else out=$("$built" "$args" </dev/null); fi
  status=$?
  [[ $status == 0 ]] || e2e_fail "parameter ${args@Q}: exit status $status"
  [[ $out == "$refusal" ]] || e2e_fail "parameter ${args@Q}: printed ${out@Q}"
done

# A terminal that cannot place the cursor, or one the terminal database
# does not know, is refused at once: a message naming it, a failure status,
# and nothing else written to the terminal. `script` gives the program a
# pseudo-terminal of its own (a tmux pane that has ended cannot be read).
if command -v script >/dev/null; then
  for term in dumb nosuchterminal; do
    out=$(TERM=$term timeout 20 script -qec "${built@Q} $code" /dev/null </dev/null)
    status=$?
    [[ $status != 0 && $status != 124 ]] || e2e_fail "TERM=$term: exit status $status"
    [[ $out == *"\"$term\""* ]] || e2e_fail "TERM=$term: the message does not name it: ${out@Q}"
    [[ $out != *$'\e'* ]] || e2e_fail "TERM=$term: escape sequences written: ${out@Q}"
  done
fi

e2e_require_tmux
# KELB3.FIL, COLORS.INF and KELB3.FTX are read beside the program: run a
# copy in a scratch directory so nothing outside it is read or written.

# Without its company files the module reports each one, shows the warning
# and ends once it is dismissed.
empty=$(e2e_tempdir)
cp "$built" "$empty/KELBWORK"
e2e_start check "$empty" "$empty/KELBWORK" "$code"
e2e_wait_for check "Checking your files for KELB company" || e2e_fail "no file check"
e2e_wait_for check "Federal tax tables file. - MISSING" || e2e_fail "federal table not reported"
e2e_wait_for check "Employee data file. - MISSING" || e2e_fail "employee data not reported"
e2e_wait_for check "YOUR FILES MISSING!" || e2e_fail "no warning box"
e2e_keys check Enter
e2e_expect_exit check 0

# The default work file KELB as a complete company, KELB3.FTX beside it.
work=$(e2e_tempdir)
"$make_demo" "$work" KELB >/dev/null || e2e_fail "make_demo failed"
cp "$built" "$work/KELBWORK"

e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "KELB 3 Payroll System" || e2e_fail "no title screen"
e2e_wait_for pay "Payroll Entry Menu" || e2e_fail "no title screen"
e2e_wait_for pay "Work file: KELB" || e2e_fail "no work file line"
e2e_wait_for pay "║ Pay  Utilities  Exit ║" || e2e_fail "no menu bar"
e2e_wait_for pay "Return to main menu module to print reports or edit data files" ||
  e2e_fail "no help line for Exit"

# Waits until a file holds exactly the given bytes.
wait_for_file() {
  local file=$1 expected=$2 deadline=$((SECONDS + E2E_TIMEOUT))
  while [[ ! -f $file || "$(od -An -c "$file")" != "$(printf '%s' "$expected" | od -An -c)" ]]; do
    if ((SECONDS >= deadline)); then
      _e2e_dump pay
      e2e_fail "$(basename "$file") does not hold ${expected@Q}"
    fi
    sleep 0.1
  done
}

# Utilities/Date: "n", the six digits of June 15, 1993, then "Y".
e2e_keys pay Left
e2e_wait_for pay "Routines to change date, filename, etc." || e2e_fail "Utilities not reached"
e2e_keys pay Enter
e2e_wait_for pay "Change the date" || e2e_fail "Utilities list not pulled down"
e2e_keys pay Enter
e2e_wait_for pay "Is this the correct date ? 01/01/80" || e2e_fail "date question not shown"
e2e_type pay n
e2e_wait_for pay "Enter the proper date: (eg. MM/DD/YY)" || e2e_fail "date field not shown"
e2e_type pay 061593
e2e_keys pay Enter
e2e_wait_for pay "Is this the correct date ? 06/15/93" || e2e_fail "new date not offered"
e2e_type pay Y
wait_for_file "$work/KELB3.TDY" $'06/15/93\r\n'

# Utilities/Filename left with Esc: the work file becomes KELB.
e2e_wait_for pay "Change the date" || e2e_fail "menu not back after Date"
e2e_keys pay Down
e2e_wait_for pay "Select a different file to work on" || e2e_fail "Filename not reached"
e2e_keys pay Enter
e2e_wait_for pay "Enter input file name or Esc to abort:" || e2e_fail "no work-file prompt"
e2e_wait_for pay "Press F1 for Directory Help" || e2e_fail "no directory help line"
e2e_keys pay Escape
wait_for_file "$work/KELB3.FIL" $'KELB\r\n'

# Exit/Exit with Enter ends the program and gives the terminal back.
e2e_wait_for pay "Work file: KELB" || e2e_fail "menu not back after Filename"
e2e_keys pay Right
e2e_wait_for pay "Stay in payroll module do not exit" || e2e_fail "Exit list not reached"
e2e_keys pay Down
e2e_wait_for pay "Exit payroll entry and return to main menu" || e2e_fail "Exit item not reached"
e2e_keys pay Enter
e2e_expect_exit pay 0
e2e_wait_gone pay "Payroll Entry Menu" || e2e_fail "terminal not restored"
echo "PASS"
