#!/usr/bin/env bash
# Checks the layering of the tree: every #include "..." of a source file must
# name a folder its own folder may use. The layers, lowest first:
#   platform -> common (store, screen, the rest) -> payroll_data
#   -> payroll_calc -> one folder per program -> tools, bench, tests
# A folder uses only the layers below it (and itself); programs never use one
# another. Test sources may also use tests/support. Prints each include that
# breaks the rule and exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

# The include roots a folder may use, by the folder of the including file.
allowed_for() {
  case "$1" in
    platform) echo "platform" ;;
    common/store) echo "common/store platform" ;;
    common/screen) echo "common/screen platform" ;;
    common) echo "common common/store common/screen platform" ;;
    payroll_data) echo "payroll_data common common/store common/screen platform" ;;
    payroll_calc) echo "payroll_calc payroll_data common common/store common/screen platform" ;;
    tools | bench | tests | tests/*) echo "*" ;;
    # The one pair across programs, until the report figures move below
    # the programs: KFILES's W-2 file takes the W-2 report's own figures.
    kfiles) echo "kfiles reports payroll_calc payroll_data common common/store common/screen platform" ;;
    *) echo "$1 payroll_calc payroll_data common common/store common/screen platform" ;;
  esac
}

# The root an include names: its first folder, or the first two for
# common/store and common/screen. The calculation, a layer of its own, lives
# in payroll_run/calculation for now.
root_of() {
  case "$1" in
    payroll_run/calculation/*) echo "payroll_calc" ;;
    common/store/*) echo "common/store" ;;
    common/screen/*) echo "common/screen" ;;
    tests/support/*) echo "tests/support" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# The layer folder of a source file (programs and payroll_calc may have
# subfolders of their own).
folder_of() {
  case "$1" in
    payroll_run/calculation/*) echo "payroll_calc" ;;
    common/store/*) echo "common/store" ;;
    common/screen/*) echo "common/screen" ;;
    tests/*) echo "tests" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "." ;;
  esac
}

problems=0
while IFS= read -r file; do
  folder=$(folder_of "$file")
  [ "$folder" = "." ] && continue
  allowed=" $(allowed_for "$folder") "
  [ "$allowed" = " * " ] && continue
  is_test=0
  case "$file" in *_test.cpp | *_test.h | *test_fixture.h | *test_support.h | *test_company.h | *test_keys.h) is_test=1 ;; esac
  while IFS= read -r line; do
    number=${line%%:*}
    include=${line#*:}
    include=${include#*\"}
    include=${include%%\"*}
    root=$(root_of "$include")
    [ -z "$root" ] && continue  # a header beside the file
    [ "$root" = "tests/support" ] && [ "$is_test" = 1 ] && continue
    case "$allowed" in *" $root "*) continue ;; esac
    echo "$file:$number: $folder may not include \"$include\""
    problems=$((problems + 1))
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^build')

if [ "$problems" -gt 0 ]; then
  echo "check_layers: $problems include(s) cross the layers" >&2
  exit 1
fi
echo "check_layers: every include keeps to the layers"
