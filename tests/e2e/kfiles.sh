#!/usr/bin/env bash
# KFILES on the demo company as make_demo writes it: a payday from a shell
# typed in another folder than the system's (KELB3_HOME) — the hours
# imported, the bank file written there, the period posted by KELBWORK in a
# terminal, then the W-2 file — with the files' modes, the refusals (never
# written over, an interrupted pass, a wrong command line), the refusal
# without the launch code and the screen the launch code shows.
# Usage: kfiles.sh <KFILES> <make_demo> <KELBWORK>
set -u
source "$(dirname "$0")/lib.sh"

kfiles=$(realpath "${1:?usage: kfiles.sh <KFILES> <make_demo> <KELBWORK>}")
make_demo=$(realpath "${2:?missing make_demo}")
kelbwork=$(realpath "${3:?missing KELBWORK}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"
unset KELB3_HOME

out=$("$kfiles" </dev/null)
[[ $? == 0 && $out == "This program can only be called by KELB3.EXE" ]] || e2e_fail "no refusal: ${out@Q}"

e2e_require_tmux
system=$(e2e_tempdir)
shell=$(e2e_tempdir)
"$make_demo" "$system" DEMO >/dev/null || e2e_fail "make_demo failed"
printf 'DEMO\r\n' >"$system/KELB3.FIL"
printf '06/14/19\r\n' >"$system/KELB3.TDY"
export KELB3_HOME=$system
cd "$shell" || e2e_fail "no scratch directory"

"$kfiles" --ach DEMO pay.ach >/dev/null 2>&1
[[ $? == 2 ]] || e2e_fail "a command line without --effective-date is not a usage error"

printf 'EmployeeNo,RegularHours,OvertimeOneHours,BonusPay\r\n10001,80,4,\r\n10002,,,250\r\n10004,80,,\r\n10008,72,,\r\n' >hours.csv
printf 'EmployeeNo,RegularHours\r\n10001,80\r\n10007,8\r\n' >bad.csv
before=$(md5sum "$system/DEMO.DAT")
err=$("$kfiles" --import-hours DEMO bad.csv 2>&1 >/dev/null)
[[ $? == 1 && $err == *"line 3: employee 10007 has pay type U"* ]] || e2e_fail "bad file not refused: $err"
out=$("$kfiles" --import-hours DEMO hours.csv --dry-run) || e2e_fail "dry run failed"
[[ $out == *"4 employees, 236.000 hours"* ]] || e2e_fail "dry run summary: $out"
[[ $(md5sum "$system/DEMO.DAT") == "$before" ]] || e2e_fail "a refused file or a dry run wrote"
out=$("$kfiles" --import-hours DEMO hours.csv) || e2e_fail "import failed"
[[ $out == *"Hours imported"* ]] || e2e_fail "import summary: $out"

err=$("$kfiles" --ach DEMO pay.ach --effective-date 190617 2>&1 >/dev/null) || e2e_fail "bank file failed: $err"
[[ $err == *"pay by cheque: 10004 ROBERT SMITH"* ]] || e2e_fail "Smith not paid by cheque: $err"
[[ -f $shell/pay.ach && ! -e $system/pay.ach ]] || e2e_fail "pay.ach not in the folder the command was typed in"
[[ $(stat -c %a pay.ach) == 600 ]] || e2e_fail "pay.ach is not mode 0600"
lines=$(wc -l <pay.ach)
((lines % 10 == 0)) || e2e_fail "pay.ach has $lines records"
[[ -z $(awk 'length($0) != 94' pay.ach) ]] || e2e_fail "a record of pay.ach is not 94 characters"
sum=$(md5sum pay.ach)
"$kfiles" --ach DEMO pay.ach --effective-date 190617 >/dev/null 2>&1 && e2e_fail "pay.ach written over"
[[ $(md5sum pay.ach) == "$sum" ]] || e2e_fail "pay.ach changed"

printf 'Prepare\r\n06/14/19\r\n' >"$system/DEMO.PST"
err=$("$kfiles" --efw2 DEMO w2.txt 2>&1 >/dev/null)
[[ $? == 1 && $err == *"interrupted"* ]] || e2e_fail "no refusal while a pass is interrupted: $err"
rm "$system/DEMO.PST"

# The period into the year's totals: Add & post in KELBWORK.
cp "$kelbwork" "$system/KELBWORK"
e2e_start pay "$system" "$system/KELBWORK" "$code"
e2e_wait_for pay "Work file: DEMO" || e2e_fail "KELBWORK did not reach its menu"
e2e_keys pay Escape
sleep 0.4
e2e_type pay p
sleep 0.4
e2e_type pay a
deadline=$((SECONDS + E2E_TIMEOUT))
until [[ -f $system/DEMO.ADD ]]; do
  ((SECONDS < deadline)) || e2e_fail "Add & post did not finish"
  sleep 0.1
done
e2e_wait_for pay "Return to main menu module" || e2e_fail "menu not back after posting"
e2e_stop pay

out=$("$kfiles" --efw2 DEMO w2.txt) || e2e_fail "W-2 file failed"
[[ $out == *"4 employees, state records for CA"* ]] || e2e_fail "W-2 summary: $out"
[[ $(stat -c %a w2.txt) == 600 ]] || e2e_fail "w2.txt is not mode 0600"
kinds=$(tr -d '\n' <w2.txt | tr '\r' '\n' | cut -c1-2 | tr '\n' ' ')
[[ $kinds == "RA RE RW RS RW RS RW RS RW RS RT RF " ]] || e2e_fail "records: $kinds"
[[ -z $(tr -d '\n' <w2.txt | tr '\r' '\n' | awk 'length($0) != 512') ]] || e2e_fail "a record is not 512 characters"

# With the launch code: the screen that lists the batch forms.
unset KELB3_HOME
e2e_start screen "$shell" "$kfiles" "$code"
e2e_wait_for screen "KFILES --import-hours W FILE.csv" || e2e_fail "no list of batch forms"
e2e_wait_for screen "KFILES --efw2 W OUTFILE" || e2e_fail "EFW2 form not listed"
e2e_keys screen Enter
e2e_expect_exit screen 0
echo "PASS"
