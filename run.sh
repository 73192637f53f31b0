#!/usr/bin/env bash
# Builds the system's programs, prepares the demo folder run/ and starts the
# control program KELB3 there, in this terminal.
#
# run/ then holds the programs (KELB3 starts the modules from its own folder
# and keeps its files beside them), the demo company DEMO.* with the federal
# table KELB3.FTX, KELB3.FIL naming DEMO, and the demo password list
# KELB3.PWD: REPORTS (level 1), PAYROLL (level 2), EDITOR (level 3).
# Everything else the operator does there stays between runs; `rm -rf run`
# starts the demo afresh. A demo company with files missing is moved aside
# and made again.
set -euo pipefail
cd "$(dirname "$0")"
# The demo folder is the system's folder, whatever the environment says.
unset KELB3_HOME

echo "run.sh: checking the packages for building and running..."
tools/install_deps.sh run

echo "run.sh: building KELB3 and its modules in build/ (the first time takes a few minutes)..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build's own step counter ("[12/96] ...") shown on one line, so a long
# first build is seen to be moving; the whole output goes to the log.
show_progress() {
  local line shown=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      shown="  step ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
      [ -t 1 ] && printf '\r%s' "$shown"
    fi
  done
  if [ -n "$shown" ]; then
    if [ -t 1 ]; then printf '\n'; else printf '%s\n' "$shown"; fi
  fi
}
if ! { cmake -S . -B build -G Ninja &&
  cmake --build build --target programs make_demo make_demo_passwords; } 2>&1 | show_progress; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
bin="$PWD/build/bin"

mkdir -p run
cd run
shopt -s nullglob
company=(DEMO.EMR DEMO.DAT DEMO.IXC DEMO.IXN DEMO.STX DEMO.LTX KELB3.FTX)
missing=()
for file in "${company[@]}"; do
  [ -e "$file" ] || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
  left=(DEMO.*)
  [ -e KELB3.FTX ] && left+=(KELB3.FTX)
  [ -e KELB3.FT2 ] && left+=(KELB3.FT2)
  if [ ${#left[@]} -gt 0 ]; then
    aside="incomplete-demo-$(date +%Y%m%d-%H%M%S)"
    echo "run.sh: the demo company lacks ${missing[*]}; moving what is left to run/$aside"
    mkdir -p "$aside"
    mv -- "${left[@]}" "$aside"/
  fi
  echo "run.sh: making the demo company DEMO in run/..."
  "$bin/make_demo" . DEMO >/dev/null
fi
[ -e KELB3.PWD ] || "$bin/make_demo_passwords" .
[ -e KELB3.FIL ] || printf 'DEMO\r\n' >KELB3.FIL

# Every program that was built, beside KELB3. A copy renamed into place
# replaces a program even while an older copy of it is running.
for program in KELB3 KELBWORK KELBEDIT COLORSET KREPORT KBACKUP KEXPORT; do
  if [ -x "$bin/$program" ]; then
    cp -f "$bin/$program" ".$program.new"
    mv -f ".$program.new" "$program"
  fi
done

rm -f "$log"
trap - EXIT
echo "run.sh: starting KELB3 in run/ (passwords: REPORTS level 1, PAYROLL level 2, EDITOR level 3)"
exec ./KELB3
