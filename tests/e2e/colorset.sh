#!/usr/bin/env bash
# COLORSET in a real terminal: a Regular and a Select colour picked from the
# list and saved, COLORS.INF read back, then KELBWORK drawing its work-file
# line and menu in the new colours (read with capture-pane -e). Also the
# refusal on a terminal without colours.
# Usage: colorset.sh <COLORSET> <KELBWORK> <make_demo>
set -u
source "$(dirname "$0")/lib.sh"

colorset=$(realpath "${1:?usage: colorset.sh <COLORSET> <KELBWORK> <make_demo>}")
kelbwork=$(realpath "${2:?missing KELBWORK}")
make_demo=$(realpath "${3:?missing make_demo}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux
# Both programs must read and write in the scratch folder only.
unset KELB3_HOME

work=$(e2e_tempdir)
"$make_demo" "$work" KELB >/dev/null || e2e_fail "make_demo failed"
# Without KELB3_HOME both keep the system's files beside themselves: run
# copies in the scratch folder, COLORSET started from another folder.
cp "$kelbwork" "$work/KELBWORK"
cp "$colorset" "$work/COLORSET"
elsewhere=$(e2e_tempdir)

e2e_start colours "$elsewhere" "$work/COLORSET"
e2e_wait_for colours "║ Regular  Entered  Help  Menu  Done ║" || e2e_fail "no menu bar"
e2e_wait_for colours "This routine will allow you to change the default colors" || e2e_fail "no sample"
e2e_wait_for colours "Recommend Black Background" || e2e_fail "no help line"

# Regular: WhiteOnBlue, found by typing its first letters.
e2e_type colours R
e2e_wait_for colours "Colors Available For Installation" || e2e_fail "no colour list"
e2e_type colours WhiteOnBlu
e2e_keys colours Enter
e2e_wait_gone colours "Colors Available For Installation" || e2e_fail "colour list stayed"
# Select under Menu: YellowOnRed.
e2e_type colours M
e2e_wait_for colours "Color for menu frames" || e2e_fail "Menu list not pulled down"
e2e_type colours S
e2e_wait_for colours "Colors Available For Installation" || e2e_fail "no colour list for Select"
e2e_type colours YellowOnR
e2e_keys colours Enter
e2e_wait_for colours "Color used for the selected item" || e2e_fail "menu not rebuilt on Select"
e2e_keys colours Escape
# A letter that follows Esc within the terminal's Esc delay reads as one
# Alt sequence on a busy machine: let the Esc arrive alone.
e2e_wait_gone colours "Color used for the selected item" || e2e_fail "Esc did not close the Menu list"
e2e_type colours D
e2e_wait_for colours "Exit this routine without saving new colors" || e2e_fail "Done list not pulled down"
e2e_type colours S
e2e_expect_exit colours 0

expected=$(printf '%s\r\n' 15 1 0 7 7 0 0 7 15 7 78 15 15 | od -An -c)
[[ "$(od -An -c "$work/COLORS.INF")" == "$expected" ]] ||
  e2e_fail "COLORS.INF holds $(od -An -c "$work/COLORS.INF")"
[[ -z $(ls -A "$elsewhere") ]] || e2e_fail "COLORSET wrote where it was started: $(ls -A "$elsewhere")"

# KELBWORK in the new colours: the work-file line white on blue (97/44), the
# selected bar item yellow on red (93/41).
e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: KELB" || e2e_fail "KELBWORK did not start"
e2e_wait_for pay "Utilities" || e2e_fail "no KELBWORK menu"
coloured=$(_e2e_tmux pay capture-pane -e -p -t pay)
grep -qF $'\e[97m\e[44mWork file: KELB' <<<"$coloured" ||
  e2e_fail "work-file line not white on blue: $(grep -F 'Work file' <<<"$coloured" | cat -v)"
bar=$(grep -F 'tilities' <<<"$coloured")
grep -qE $'\e\\[93m\e\\[41m (Pay|Utilities|Exit) ' <<<"$bar" ||
  e2e_fail "selected item not yellow on red: $(cat -v <<<"$bar")"
e2e_stop pay

# A terminal without colours: the refusal, and no file written.
mono=$(e2e_tempdir)
cp "$colorset" "$mono/COLORSET"
E2E_TERM=vt100 e2e_start mono "$mono" "$mono/COLORSET"
e2e_expect_exit mono 0
e2e_screen mono | grep -qF "Sorry, you cannot change the colors on a Monochrome display." ||
  { _e2e_dump mono; e2e_fail "no refusal on a monochrome terminal"; }
[[ ! -e $mono/COLORS.INF ]] || e2e_fail "COLORS.INF written on a monochrome terminal"
echo "PASS"
