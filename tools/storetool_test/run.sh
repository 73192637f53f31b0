#!/bin/sh
# Runs store scripts through storetool apply and compares the output, then
# checks, dumps and damages the files they leave behind.
# Usage: run.sh STORETOOL DIRECTORY-OF-THIS-SCRIPT
set -eu
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" apply "$data/script.txt" > out.txt || fail "apply exited with $?"
diff -u "$data/expected.txt" out.txt || fail "apply output differs"

"$tool" check T.IXN 25 1 > check.txt || fail "check of a sound index: $(cat check.txt)"
grep -q '^sound: 5 keys' check.txt || fail "check summary: $(cat check.txt)"
"$tool" info T.DAT 20 > info.txt || fail "info: $(cat info.txt)"
grep -q 'first free -1, free count 0' info.txt || fail "info header: $(cat info.txt)"
"$tool" dump T.IXC 5 > dump.txt || fail "dump"
grep -q 'key "A0002"' dump.txt || fail "dump items: $(cat dump.txt)"

# Damage page 1 of the name index (offset = one page of 2045 bytes): an
# item count of 200. check lists it and fails; dump still reads the file.
printf '\310' | dd of=T.IXN bs=1 seek=2045 conv=notrunc 2>/dev/null
if "$tool" check T.IXN 25 1 > bad.txt; then fail "check passed a damaged index"; fi
grep -q 'more than 60' bad.txt || fail "damage not named: $(cat bad.txt)"
"$tool" dump T.IXN 25 > /dev/null || fail "dump of a damaged index"

# A fatal store error ends the script with status 3 and leaves the report.
status=0
"$tool" apply "$data/fatal.txt" > fatal.out 2> fatal.err || status=$?
[ "$status" -eq 3 ] || fail "fatal script exited with $status"
grep -q 'Disk read error' fatal.err || fail "fatal box: $(cat fatal.err)"
[ -f RECSTORE.ERR ] || fail "no RECSTORE.ERR"

# A script error names the line and stops the script.
printf 'makeindex X.IXN 25 1\naddkey X.IXN seven KEY\nclose X.IXN\n' > broken.txt
status=0
"$tool" apply broken.txt > broken.out 2> broken.err || status=$?
[ "$status" -eq 2 ] || fail "broken script exited with $status"
grep -q 'broken.txt:2:' broken.err || fail "error line: $(cat broken.err)"
echo "storetool: all checks passed"
