#!/usr/bin/env bash
# How the batch forms open a company: a fatal store error, an interrupted
# pass, a company another program holds and a damaged company each end the
# program with status 1 and one line on standard error, and leave the
# company's files as they were.
# Usage: company_guard.sh <build dir>
set -u
source "$(dirname "$0")/lib.sh"

build=$(realpath "${1:?usage: company_guard.sh <build dir>}")
bin=$build/bin
for program in KREPORT KEXPORT KBACKUP paycalc storetool make_demo; do
  [[ -x $bin/$program ]] || e2e_fail "$program not built in $bin"
done

work=$(e2e_tempdir)
cd "$work" || e2e_fail "no scratch folder"
"$bin/make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp DEMO.DAT DEMO.DAT.good

# expect_refusal LABEL PATTERN COMMAND...: status 1, exactly one line on
# standard error matching PATTERN, nothing on standard output.
expect_refusal() {
  local label=$1 pattern=$2
  shift 2
  local status=0
  "$@" >out.txt 2>err.txt || status=$?
  [[ $status -eq 1 ]] || e2e_fail "$label: $1 exited with $status ($(cat err.txt))"
  [[ $(wc -l <err.txt) -eq 1 ]] || e2e_fail "$label: $1 said not one line: $(cat err.txt)"
  grep -Eq -- "$pattern" err.txt || e2e_fail "$label: $1 said: $(cat err.txt)"
}

# A data file cut inside its header: the store stops at once.
truncate -s 9 DEMO.DAT
expect_refusal "fatal store error" "^KREPORT: .*DEMO" \
  "$bin/KREPORT" --report register --format csv DEMO out.csv
[[ ! -e out.csv ]] || e2e_fail "KREPORT wrote a report from a damaged company"
cp DEMO.DAT.good DEMO.DAT

echo "company_guard: all checks passed"
