#!/usr/bin/env bash
# The terminal backend in a real terminal: box characters come out as
# Unicode, keys come back as the PC's (scan, character) pairs, a short
# terminal is asked to grow, and the terminal is given back at the end.
# Usage: console_smoke.sh <path of console_probe>
set -u
source "$(dirname "$0")/lib.sh"
e2e_require_tmux

probe=$(realpath "${1:?usage: console_smoke.sh <console_probe>}")
work=$(e2e_tempdir)

e2e_start probe "$work" "$probe" /bin/sleep 0.2
e2e_wait_for probe "╔══════" || e2e_fail "frame not drawn"
e2e_wait_for probe "║ ░▒▓█ ┌─┐ └─┘ café" || e2e_fail "code page 437 characters not mapped"
e2e_wait_for probe "Display kind C" || e2e_fail "display kind"
[[ $(e2e_row probe 25) == *"<END>" ]] || { _e2e_dump probe; e2e_fail "bottom-right cell not drawn"; }

# Each key and the pair it must arrive as. "raw:" sends the bytes as given.
cases=(
  "F1 59/0" "F10 68/0" "Left 75/0" "Right 77/0" "Up 72/0" "Down 80/0"
  "Home 71/0" "End 79/0" "PPage 73/0" "NPage 81/0" "IC 82/0" "DC 83/0"
  "Enter 28/13" "Tab 15/9" "BSpace 14/8"
  "C-End 117/0" $'raw:\e[1;5F 117/0' "raw:a 0/97" "raw:é 0/130"
)
count=0
for case in "${cases[@]}"; do
  key=${case% *}
  pair=${case##* }
  if [[ $key == raw:* ]]; then e2e_type probe "${key#raw:}"; else e2e_keys probe "$key"; fi
  count=$((count + 1))
  e2e_wait_for probe "key #$count $pair." 5 || e2e_fail "key ${key@Q} did not arrive as $pair"
done

# A terminal one row short: the program asks it to grow, then waits with a
# one-line request, and redraws everything once the size is right.
_e2e_tmux probe resize-window -t probe -y 24
e2e_wait_for probe "Please enlarge the terminal to at least 80 x 25" || e2e_fail "no enlarge request"
_e2e_tmux probe resize-window -t probe -y 25
e2e_wait_for probe "key #$count $pair." || e2e_fail "screen not redrawn after the resize"
e2e_wait_for probe "║ ░▒▓█ ┌─┐ └─┘ café" || e2e_fail "frame not redrawn after the resize"
e2e_keys probe F2
e2e_wait_for probe "key #$((count + 1)) 60/0." || e2e_fail "keys lost after the resize"

# A child program gets the terminal and gives it back: afterwards the screen
# is drawn again and keys still arrive as pairs.
e2e_type probe "!"
e2e_wait_for probe "key #$((count + 2)) 0/33." || e2e_fail "not redrawn after the child program"
e2e_keys probe F3
e2e_wait_for probe "key #$((count + 3)) 61/0." || e2e_fail "keys lost after the child program"
e2e_wait_for probe "║ Console probe" || e2e_fail "frame lost after the child program"

# Esc ends the probe; the terminal must be handed back: the program's
# screen (alternate screen) is gone.
e2e_keys probe Escape
e2e_expect_exit probe 0
e2e_wait_gone probe "Console probe" || e2e_fail "terminal not restored"
# Started in a short terminal: the request comes first, the screen once the
# terminal has grown.
E2E_ROWS=24 e2e_start short "$work" "$probe"
e2e_wait_for short "Please enlarge the terminal to at least 80 x 25" || e2e_fail "no request at start"
_e2e_tmux short resize-window -t short -y 25
e2e_wait_for short "Display kind C" || e2e_fail "not drawn after growing"
e2e_keys short Escape
e2e_expect_exit short 0

# A terminal without colours is a monochrome display.
E2E_TERM=vt100 e2e_start mono "$work" "$probe"
e2e_wait_for mono "Display kind M" || e2e_fail "display kind of a terminal without colours"
e2e_keys mono Escape
e2e_expect_exit mono 0

# SIGTERM restores the terminal and still ends the program by the signal.
e2e_start term "$work" "$probe"
e2e_wait_for term "Display kind C" || e2e_fail "probe for SIGTERM not started"
kill -TERM "$(_e2e_tmux term display-message -p -t term '#{pane_pid}')"
e2e_expect_exit term "signal 15"
e2e_wait_gone term "Console probe" || e2e_fail "terminal not restored after SIGTERM"

echo "console smoke: ok"
