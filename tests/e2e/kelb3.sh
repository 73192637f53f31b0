#!/usr/bin/env bash
# KELB3 in a real terminal: the login with the demo passwords, the date,
# KELBWORK started from the menu and the menu redrawn after it (also after
# an interrupt that ends the module), the "Cannot find the " line for a
# missing module, the level box, the password change writing KELB3.PWD, and
# Exit/Exit. Then the same system installed with `cmake --install` and run
# on a separate data folder through KELB3_HOME.
# Usage: kelb3.sh <build dir>
set -u
source "$(dirname "$0")/lib.sh"

build=$(realpath "${1:?usage: kelb3.sh <build dir>}")
bin=$build/bin
for program in KELB3 KELBWORK make_demo make_demo_passwords; do
  [[ -x $bin/$program ]] || e2e_fail "$program not built in $bin"
done
e2e_require_tmux

# A demo folder: the company, the demo password list, KELB3.FIL naming DEMO.
make_folder() {
  "$bin/make_demo" "$1" DEMO >/dev/null || e2e_fail "make_demo failed"
  "$bin/make_demo_passwords" "$1" || e2e_fail "make_demo_passwords failed"
  printf 'DEMO\r\n' >"$1/KELB3.FIL"
}

menu_bar="║ Pay  Reports  eDit  Utility  Exit ║"

# Logs in with a password and confirms the date; the main menu shows.
log_in() {
  local session=$1 password=$2
  e2e_wait_for "$session" "Please enter the proper PASSWORD and press the Return Key." ||
    e2e_fail "no password prompt"
  e2e_type "$session" "$password"
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Is this the correct date ? $(date +%m/%d/%y)" || e2e_fail "no date question"
  e2e_type "$session" Y
  e2e_wait_for "$session" "Main Control Menu" || e2e_fail "no main menu"
  e2e_wait_for "$session" "$menu_bar" || e2e_fail "no menu bar"
}

# Pay starts KELBWORK on the company; its Exit/Exit comes back to the main
# menu, drawn whole again.
pay_and_back() {
  local session=$1
  e2e_type "$session" p
  e2e_wait_for "$session" "Payroll Entry Menu" || e2e_fail "KELBWORK not started"
  e2e_wait_for "$session" "Work file: DEMO" || e2e_fail "KELBWORK without the company"
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Stay in payroll module do not exit" || e2e_fail "KELBWORK's Exit list"
  e2e_keys "$session" Down
  e2e_wait_for "$session" "Exit payroll entry and return to main menu" || e2e_fail "KELBWORK's Exit item"
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Main Control Menu" || e2e_fail "menu not back after KELBWORK"
  e2e_wait_for "$session" "$menu_bar" || e2e_fail "menu bar not redrawn"
  e2e_wait_for "$session" "Work file: DEMO" || e2e_fail "work file line not redrawn"
}

# --- The run folder: programs and files together --------------------------
work=$(e2e_tempdir)
make_folder "$work"
cp "$bin/KELB3" "$bin/KELBWORK" "$work/"   # no KEXPORT, no KELBEDIT here
before=$(od -An -tx1 "$work/KELB3.PWD")

# Started from another folder without KELB3_HOME: the system's files are
# the ones beside the programs, for KELB3 and the modules alike.
started_in=$(e2e_tempdir)
e2e_start ctl "$started_in" "$work/KELB3"
log_in ctl PAYROLL
[[ $(cat "$work/KELB3.TDY") == "$(date +%m/%d/%y)"$'\r' ]] || e2e_fail "KELB3.TDY not written"
pay_and_back ctl
[[ -z $(ls -A "$started_in") ]] || e2e_fail "files written where KELB3 was started: $(ls -A "$started_in")"

# An interrupt sent to the terminal's foreground group ends the module, not KELB3.
e2e_type ctl p
e2e_wait_for ctl "Payroll Entry Menu" || e2e_fail "KELBWORK not started again"
pid=$(_e2e_tmux ctl display-message -p -t ctl '#{pane_pid}')
pgid=$(awk '{print $5}' "/proc/$pid/stat")   # the process group: field 5
kill -INT -- "-$pgid"
# The module ended by a signal: KELB3 says so before the menu comes back.
e2e_wait_for ctl "KELBWORK ended abnormally (Interrupt)." || e2e_fail "no abnormal-end box"
e2e_wait_for ctl "storetool checkcompany DEMO" || e2e_fail "no storetool hint"
e2e_keys ctl Space
e2e_wait_for ctl "Main Control Menu" || e2e_fail "KELB3 did not come back after the interrupt"
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu bar not redrawn after the interrupt"

# A module that is slow to draw and then crashes: "Loading..." stays on
# KELB3's screen until then, and the crash is said.
printf '#!/bin/sh\ntouch "$0.started"\nsleep 2\nkill -SEGV $$\n' >"$work/KBACKUP"
chmod 755 "$work/KBACKUP"
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl b
for _ in $(seq 50); do [[ -e $work/KBACKUP.started ]] && break; sleep 0.1; done
[[ -e $work/KBACKUP.started ]] || e2e_fail "the module was not started"
sleep 0.3
e2e_screen ctl | grep -qF "Loading..........." || { _e2e_dump ctl; e2e_fail "Loading... gone while the module starts"; }
e2e_wait_for ctl "KBACKUP ended abnormally (Segmentation fault)." || e2e_fail "the crash was not said"
e2e_keys ctl Space
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the crash"
rm "$work/KBACKUP" "$work/KBACKUP.started"

# A module that is not there: the full path and the command.
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl e
e2e_wait_for ctl "Cannot find the $work/KEXPORT 4711 tap any key." || e2e_fail "no Cannot find line"
e2e_keys ctl Space
e2e_wait_gone ctl "Cannot find the" || e2e_fail "Cannot find line not cleared"
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the missing module"

# Level 1: Pay is refused with the level box.
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl p
e2e_type ctl reports
e2e_keys ctl Enter
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after Utility/Password"
e2e_type ctl p
e2e_wait_for ctl "A LEVEL 2 PASSWORD" || e2e_fail "no level box"
e2e_keys ctl Space
e2e_wait_gone ctl "A LEVEL 2 PASSWORD" || e2e_fail "level box not removed"
[[ $(od -An -tx1 "$work/KELB3.PWD") == "$before" ]] || e2e_fail "KELB3.PWD changed by a login"

# The master password replaces the list.
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl p
e2e_type ctl paymaster
e2e_keys ctl Enter
# No KELB3.CFG here: the built-in master password is said and may be replaced.
e2e_wait_for ctl "Set a master password of your own now? (Y/N)" || e2e_fail "built-in master password not said"
e2e_type ctl n
e2e_wait_for ctl "Do you wish to change the passwords?" || e2e_fail "no change question"
e2e_type ctl y
level=1
for password in alpha beta gamma; do
  e2e_wait_for ctl "Enter Password for level $level:" || e2e_fail "no password prompt"
  e2e_type ctl "$password"
  e2e_keys ctl Enter
  e2e_wait_for ctl "Type Password for level $level again:" || e2e_fail "password not asked twice"
  e2e_type ctl "$password"
  e2e_screen ctl | grep -qi "$password" && e2e_fail "a new password was echoed"
  e2e_keys ctl Enter
  level=$((level + 1))
done
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the password change"
# Each character plus 7, lines ended by CR LF; owner-only.
expected=$(printf 'HSWOH\r\nIL[H\r\nNHTTH\r\n' | od -An -tx1)
[[ $(od -An -tx1 "$work/KELB3.PWD") == "$expected" ]] || e2e_fail "KELB3.PWD not rewritten"
[[ $(stat -c %a "$work/KELB3.PWD") == 600 ]] || e2e_fail "KELB3.PWD not mode 0600"
# The new level 3 password admits eDit (missing here: the Cannot find line).
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl p
e2e_type ctl gamma
e2e_keys ctl Enter
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the new password"
e2e_type ctl d
e2e_wait_for ctl "Cannot find the $work/KELBEDIT 4711 tap any key." || e2e_fail "eDit refused at level 3"
e2e_keys ctl Space

# Exit/Exit ends the program and gives the terminal back.
e2e_wait_gone ctl "Cannot find the" || e2e_fail "Cannot find line not cleared"
e2e_type ctl e
e2e_wait_for ctl "Do not exit, stay in program" || e2e_fail "Exit list not pulled down"
e2e_type ctl e
e2e_expect_exit ctl 0
e2e_wait_gone ctl "Main Control Menu" || e2e_fail "terminal not restored"

# --- An installed system with a separate data folder ----------------------
prefix=$(e2e_tempdir)
cmake --install "$build" --prefix "$prefix" >/dev/null || e2e_fail "cmake --install failed"
[[ -x $prefix/bin/KELB3 && -x $prefix/bin/KELBWORK ]] || e2e_fail "programs not installed"
data=$(e2e_tempdir)
make_folder "$data"
elsewhere=$(e2e_tempdir)

# The master password is set first, as the README asks: typed twice without
# echo, stored as a hash in the data folder's settings file.
e2e_start pw "$elsewhere" env KELB3_HOME="$data" "$prefix/bin/KELB3" --set-master-password
e2e_wait_for pw "New master password:" || e2e_fail "no master password prompt"
e2e_type pw newboss
e2e_keys pw Enter
e2e_wait_for pw "Type it again:" || e2e_fail "not asked twice"
e2e_type pw newboss
e2e_keys pw Enter
e2e_expect_exit pw 0
e2e_screen pw | grep -qi newboss && e2e_fail "the master password was echoed"
[[ $(stat -c %a "$data/KELB3.CFG") == 600 ]] || e2e_fail "KELB3.CFG not mode 0600"
grep -qi newboss "$data/KELB3.CFG" && e2e_fail "KELB3.CFG holds the password"

e2e_start inst "$elsewhere" env KELB3_HOME="$data" "$prefix/bin/KELB3"
# The old default no longer works; the new master password does.
e2e_wait_for inst "Please enter the proper PASSWORD and press the Return Key." || e2e_fail "no prompt"
e2e_type inst paymaster
e2e_keys inst Enter
e2e_wait_for inst "Please Enter the Right Password!" || e2e_fail "the default master password still works"
e2e_wait_gone inst "Please Enter the Right Password!" || e2e_fail "wrong-password message stays"
e2e_type inst NEWBOSS
e2e_keys inst Enter
e2e_wait_for inst "Do you wish to change the passwords?" || e2e_fail "new master password refused"
e2e_type inst n
e2e_wait_for inst "Is this the correct date ? $(date +%m/%d/%y)" || e2e_fail "no date question"
e2e_type inst Y
e2e_wait_for inst "$menu_bar" || e2e_fail "no menu after the master password"
pay_and_back inst
e2e_type inst e
e2e_wait_for inst "Do not exit, stay in program" || e2e_fail "Exit list not pulled down"
e2e_type inst e
e2e_expect_exit inst 0
[[ -f $data/KELB3.TDY ]] || e2e_fail "KELB3.TDY not in the data folder"
[[ -z $(ls -A "$elsewhere") ]] || e2e_fail "files written outside the data folder: $(ls -A "$elsewhere")"

# Two wrong passwords end the program with status 1 and, once the terminal
# is given back, one line on standard error saying why.
errors=$(e2e_tempdir)
e2e_start bad "$elsewhere" env KELB3_HOME="$data" bash -c 'exec "$0" 2>"$1"' "$prefix/bin/KELB3" "$errors/err"
e2e_wait_for bad "Please enter the proper PASSWORD and press the Return Key." || e2e_fail "no prompt"
e2e_type bad wrong1
e2e_keys bad Enter
e2e_wait_for bad "Please Enter the Right Password!" || e2e_fail "the first wrong password not said"
e2e_wait_gone bad "Please Enter the Right Password!" || e2e_fail "wrong-password message stays"
e2e_type bad wrong2
e2e_keys bad Enter
e2e_expect_exit bad 1
[[ $(cat "$errors/err") == "KELB3: two wrong passwords; the program ends." ]] ||
  e2e_fail "no line on standard error: $(cat "$errors/err")"
[[ -z $(find "$prefix" -type f ! -perm -u+x) ]] || e2e_fail "data written beside the installed programs"
echo "PASS"
