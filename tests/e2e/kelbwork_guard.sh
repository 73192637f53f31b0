#!/usr/bin/env bash
# KELBWORK on a company it must not work on: for each damaged company,
# Prepare and Add & post show the problem (naming the file) and run no
# pass; with another program holding the company, Prepare says the company
# is in use and leaves it alone.
# Usage: kelbwork_guard.sh <path of KELBWORK> <path of make_demo> <path of storetool>
set -u
source "$(dirname "$0")/lib.sh"

kelbwork=$(realpath "${1:?usage: kelbwork_guard.sh <KELBWORK> <make_demo> <storetool>}")
make_demo=$(realpath "${2:?usage: kelbwork_guard.sh <KELBWORK> <make_demo> <storetool>}")
storetool=$(realpath "${3:?usage: kelbwork_guard.sh <KELBWORK> <make_demo> <storetool>}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
e2e_require_tmux

work=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp "$kelbwork" "$work/KELBWORK"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
printf '04/04/91\r\n' >"$work/KELB3.TDY"
cd "$work" || e2e_fail "no scratch directory"
mkdir good
cp DEMO.* good/

run_pay_item() {
  e2e_keys pay Escape
  sleep 0.4
  e2e_type pay p
  sleep 0.4
  e2e_type pay "$1"
}

# shown ITEM TEXT: the item's box shows TEXT; a key (not Y) closes it and
# the menu is back, with no pass run.
shown() {
  run_pay_item "$1"
  e2e_wait_for pay "$2" || { _e2e_dump pay; e2e_fail "$label: item $1 did not show: $2"; }
  e2e_keys pay Enter
  e2e_wait_gone pay "$2" || e2e_fail "$label: the box stayed"
  [[ ! -e DEMO.MPD && ! -e DEMO.PST ]] || e2e_fail "$label: item $1 ran a pass"
}

# The header's free count (bytes 4..7, little-endian) set to a small number.
set_free_count() { printf "\\x$(printf %02x "$1")" | dd of=DEMO.DAT bs=1 seek=4 conv=notrunc 2>/dev/null; }

record=848
damages=(
  "data file cut by three whole records|truncate -s $((6 * record)) DEMO.DAT|DEMO.IXC names 8 employees"
  "data file cut inside a record|truncate -s $((6 * record + 100)) DEMO.DAT|DEMO.DAT ends in part of a record"
  "data file one byte short|truncate -s -1 DEMO.DAT|DEMO.DAT ends in part of a record"
  "header free count wrong|set_free_count 3|DEMO.DAT's header counts 3 free"
  "name index one entry short|printf 'openindex DEMO.IXN 25 1\ndeletekey DEMO.IXN 1 \"LOPEZ          MARIA     \"\nclose DEMO.IXN\n' >short.txt; \"$storetool\" apply short.txt >/dev/null|DEMO.IXN names 7 employees"
  "state table one byte short|truncate -s -1 DEMO.STX|DEMO.STX ends in part of a record"
)
for entry in "${damages[@]}"; do
  IFS='|' read -r label damage text <<<"$entry"
  rm -f DEMO.MPD DEMO.ADD
  cp good/DEMO.* .
  eval "$damage" || e2e_fail "$label: could not damage the company"
  before=$(md5sum DEMO.DAT DEMO.IXC DEMO.IXN)
  e2e_start pay "$work" "$work/KELBWORK" "$code"
  e2e_wait_for pay "Work file: DEMO" || e2e_fail "$label: KELBWORK did not reach its menu"
  shown p "$text"
  shown a "$text"
  [[ $(md5sum DEMO.DAT DEMO.IXC DEMO.IXN) == "$before" ]] || e2e_fail "$label: a company file changed"
  e2e_stop pay
done

# Another program holds the company.
label="company in use"
cp good/DEMO.* .
e2e_start pay "$work" "$work/KELBWORK" "$code"
e2e_wait_for pay "Work file: DEMO" || e2e_fail "$label: KELBWORK did not reach its menu"
# Taken after tmux started, so that no process of the session inherits it.
exec 9>>DEMO.LCK
flock -s 9 || e2e_fail "cannot lock DEMO.LCK"
shown p "Company DEMO is in use by another program."
exec 9>&-
run_pay_item p
wait_deadline=$((SECONDS + E2E_TIMEOUT))
until [[ -e DEMO.MPD ]]; do
  ((SECONDS < wait_deadline)) || { _e2e_dump pay; e2e_fail "no Prepare once the other program let go"; }
  sleep 0.1
done
e2e_stop pay
echo "kelbwork_guard: all checks passed"
