#!/usr/bin/env bash
# Builds the system, makes the demo company in run/ if none is there, and
# starts the payroll run module on it in this terminal.
#
# run/ then holds everything KELBWORK reads: its own copy of the program (it
# reads KELB3.FIL, COLORS.INF and KELB3.FTX from its own folder), the demo
# company DEMO.*, KELB3.FIL naming it and KELB3.TDY (today's date the first
# time; afterwards the date the operator last confirmed).
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B build -G Ninja && cmake --build build --target KELBWORK make_demo; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
bin="$PWD/build/bin"
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' common/launch_code.h)
mkdir -p run
cd run
if [ ! -e DEMO.EMR ] && [ ! -e DEMO.DAT ]; then
  "$bin/make_demo" . DEMO
fi
printf 'DEMO\r\n' >KELB3.FIL
[ -e KELB3.TDY ] || printf '%s\r\n' "$(date +%m/%d/%y)" >KELB3.TDY
cp -f "$bin/KELBWORK" ./KELBWORK
rm -f "$log"
trap - EXIT
exec ./KELBWORK "$code"
