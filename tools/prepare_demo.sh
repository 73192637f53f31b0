#!/usr/bin/env bash
# Prepares the demo folder DIR for run.sh from the programs built in BIN:
# mode 0700, the demo company DEMO with the federal table (a company with
# files missing is moved aside and made again), KELB3.FIL naming DEMO, the
# demo password list, and a copy of every program that was built.
# Usage: tools/prepare_demo.sh BIN DIR
set -euo pipefail
bin=$(cd "${1:?usage: prepare_demo.sh BIN DIR}" && pwd)
dir=${2:?usage: prepare_demo.sh BIN DIR}

# Payroll data is personal data: the folder is the operator's alone.
mkdir -p "$dir"
chmod 0700 "$dir"
cd "$dir"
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
    echo "run.sh: the demo company lacks ${missing[*]}; moving what is left to $dir/$aside"
    mkdir -p "$aside"
    mv -- "${left[@]}" "$aside"/
  fi
  echo "run.sh: making the demo company DEMO in $dir/..."
  "$bin/make_demo" . DEMO >/dev/null
fi
# A demo made before KFILES existed gets what its batch forms need (a demo
# that has it is left as it is).
"$bin/make_demo" --add-filing-details . DEMO >/dev/null ||
  echo "run.sh: the demo's details for KFILES could not be added; KELB3 starts all the same" >&2
[ -e KELB3.PWD ] || "$bin/make_demo_passwords" .
[ -e KELB3.FIL ] || printf 'DEMO\r\n' >KELB3.FIL

# Every program that was built, beside KELB3. A copy renamed into place
# replaces a program even while an older copy of it is running.
for program in KELB3 KELBWORK KELBEDIT COLORSET KREPORT KBACKUP KEXPORT KFILES; do
  if [ -x "$bin/$program" ]; then
    cp -f "$bin/$program" ".$program.new"
    mv -f ".$program.new" "$program"
  fi
done

