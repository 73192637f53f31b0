#!/usr/bin/env bash
# Builds the system, makes the demo company in run/ if none is there, and
# starts the payroll run module on it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build >/dev/null
bin="$PWD/build/bin"
mkdir -p run
cd run
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' ../common/launch_code.h)
exec "$bin/KELBWORK" "$code"
