#!/usr/bin/env bash
# The demo folder run.sh prepares (tools/prepare_demo.sh): owner-only, with
# the company, KELB3.FIL, the password list and the programs; a second run
# keeps what is there and makes a folder others could read private again.
# Usage: demo_folder.sh <bin dir>
set -u
source "$(dirname "$0")/lib.sh"

bin=$(realpath "${1:?usage: demo_folder.sh <bin dir>}")
prepare=$(realpath "$(dirname "$0")/../../tools/prepare_demo.sh")
base=$(e2e_tempdir)
demo=$base/run

"$prepare" "$bin" "$demo" >/dev/null || e2e_fail "prepare_demo.sh failed"
[[ $(stat -c %a "$demo") == 700 ]] || e2e_fail "the demo folder is mode $(stat -c %a "$demo"), not 700"
for file in DEMO.EMR DEMO.DAT DEMO.IXC DEMO.IXN DEMO.STX DEMO.LTX KELB3.FTX KELB3.PWD KELB3.FIL KELB3; do
  [[ -e $demo/$file ]] || e2e_fail "$file missing from the demo folder"
done

# Opened up by hand, and an operator's own file in it: both survive, the
# folder is private again.
chmod 755 "$demo"
echo mine >"$demo/NOTES.TXT"
"$prepare" "$bin" "$demo" >/dev/null || e2e_fail "prepare_demo.sh failed the second time"
[[ $(stat -c %a "$demo") == 700 ]] || e2e_fail "the demo folder was left mode $(stat -c %a "$demo")"
[[ $(cat "$demo/NOTES.TXT") == mine ]] || e2e_fail "the operator's file was touched"
echo "PASS"
