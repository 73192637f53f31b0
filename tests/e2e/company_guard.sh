#!/usr/bin/env bash
# How the batch forms open a company: an interrupted pass, a company another
# program holds and a damaged company each end KREPORT, KEXPORT, KBACKUP and
# paycalc with status 1 and one line on standard error, having written
# nothing; readers share the company, the backup leaves the lock file out,
# and KBACKUP --force backs up a damaged company as it is.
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
mkdir good
cp DEMO.* good/

restore_company() { rm -rf out bk DEMO.PST DEMO.PSD; cp good/DEMO.* .; }

# Each batch program as a nightly job would run it on DEMO.
batch_forms=(
  "KREPORT --report register --format csv DEMO out"
  "KEXPORT --csv DEMO out"
  "KBACKUP --backup DEMO bk"
  "paycalc --federal $work DEMO"
)

# expect_refusal LABEL PATTERN: every batch form exits 1 with exactly one
# line on standard error matching PATTERN, writes no output file and
# changes no company file.
expect_refusal() {
  local label=$1 pattern=$2 form status before
  before=$(md5sum DEMO.DAT DEMO.IXC DEMO.IXN DEMO.STX)
  for form in "${batch_forms[@]}"; do
    read -r -a words <<<"$form"
    status=0
    "$bin/${words[0]}" "${words[@]:1}" >stdout.txt 2>err.txt 9>&- || status=$?
    [[ $status -eq 1 ]] || e2e_fail "$label: ${words[0]} exited with $status ($(cat err.txt))"
    [[ $(wc -l <err.txt) -eq 1 ]] || e2e_fail "$label: ${words[0]} said not one line: $(cat err.txt)"
    grep -Eq -- "^${words[0]}: $pattern" err.txt || e2e_fail "$label: ${words[0]} said: $(cat err.txt)"
    [[ ! -e out && ! -e bk ]] || e2e_fail "$label: ${words[0]} wrote its output"
  done
  [[ $(md5sum DEMO.DAT DEMO.IXC DEMO.IXN DEMO.STX) == "$before" ]] || e2e_fail "$label: a company file changed"
}

# put_int32 FILE OFFSET VALUE: a little-endian 32-bit value written in place.
put_int32() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

# ---- An interrupted pass -------------------------------------------------
restore_company
printf 'Add & post\r\n06/14/19\r\n' >DEMO.PST
cp DEMO.DAT DEMO.PSD
expect_refusal "interrupted pass" \
  "the last Prepare or Add & post of DEMO was interrupted: start KELBWORK to put it back$"
[[ -e DEMO.PST && -e DEMO.PSD ]] || e2e_fail "a batch form touched the interrupted pass"

# ---- The company lock ----------------------------------------------------
restore_company
exec 9>>DEMO.LCK
flock -x 9 || e2e_fail "cannot lock DEMO.LCK"
expect_refusal "writer holds the lock" "Company DEMO is in use by another program$"
flock -s 9 || e2e_fail "cannot change to a shared lock"
"$bin/KREPORT" --report register --format csv DEMO shared.csv 9>&- ||
  e2e_fail "a reader refused beside another reader"
status=0
"$bin/KBACKUP" --restore /dev/null DEMO 2>err.txt 9>&- || status=$?
[[ $status -eq 1 ]] && grep -q "Company DEMO is in use by another program" err.txt ||
  e2e_fail "a restore went ahead beside a reader ($status: $(cat err.txt))"
exec 9>&-
"$bin/KBACKUP" --backup DEMO bk >/dev/null || e2e_fail "backup after the lock was let go"
tar tzf bk/DEMO-*.tar.gz | grep -q LCK && e2e_fail "the backup holds the lock file"

# ---- Damaged companies ---------------------------------------------------
record=848
damages=(
  "data file cut by three whole records|truncate -s $((6 * record)) DEMO.DAT|damaged company DEMO: DEMO.IXC names 8 employees, DEMO.DAT holds 5"
  "data file cut inside a record|truncate -s $((6 * record + 100)) DEMO.DAT|damaged company DEMO: DEMO.DAT ends in part of a record"
  "data file one byte short|truncate -s -1 DEMO.DAT|damaged company DEMO: DEMO.DAT ends in part of a record"
  "data file cut inside its header|truncate -s 9 DEMO.DAT|damaged company DEMO: DEMO.DAT is shorter than its header"
  "header free count wrong|put_int32 DEMO.DAT 4 3|damaged company DEMO: DEMO.DAT's header counts 3 free records"
  "name index one entry short|printf 'openindex DEMO.IXN 25 1\ndeletekey DEMO.IXN 1 \"LOPEZ          MARIA     \"\nclose DEMO.IXN\n' >short.txt; \"$bin/storetool\" apply short.txt >/dev/null|damaged company DEMO: DEMO.IXN names 7 employees, DEMO.DAT holds 8"
  "state table one byte short|truncate -s -1 DEMO.STX|damaged company DEMO: DEMO.STX ends in part of a record"
)
for entry in "${damages[@]}"; do
  IFS='|' read -r label damage pattern <<<"$entry"
  restore_company
  eval "$damage" || e2e_fail "$label: could not damage the company"
  expect_refusal "$label" "$pattern"
done

# A forced backup of a damaged company goes on, saying so.
restore_company
truncate -s -1 DEMO.DAT
"$bin/KBACKUP" --backup DEMO bk --force >out.txt 2>err.txt || e2e_fail "--force refused: $(cat err.txt)"
grep -q "backed up as it is (--force)" err.txt || e2e_fail "--force said: $(cat err.txt)"
grep -q "Backup complete" out.txt || e2e_fail "--force made no backup: $(cat out.txt)"

echo "company_guard: all checks passed"
