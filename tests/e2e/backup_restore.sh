#!/usr/bin/env bash
# KBACKUP in a real terminal and in its batch forms, on the demo company:
# the launch-code refusal, "A" backing up into BACKUP beside the programs,
# the archive checked by --verify, "B" restoring it over changed files
# (after "YES"), restore under another name, a damaged archive refused and
# a backup refused while a posting is marked interrupted.
# Usage: backup_restore.sh <path of KBACKUP> <path of make_demo>
set -u
source "$(dirname "$0")/lib.sh"

built=$(realpath "${1:?usage: backup_restore.sh <KBACKUP> <make_demo>}")
make_demo=$(realpath "${2:?usage: backup_restore.sh <KBACKUP> <make_demo>}")
code=$(sed -n 's/.*kLaunchCode\[\] = "\([0-9]*\)".*/\1/p' "$(dirname "$0")/../../common/launch_code.h")
[[ -n $code ]] || e2e_fail "launch code not found"

# The program's folder holds the company, KELB3.FIL, KELB3.TDY, KELB3.FTX
# and (once made) the BACKUP folder.
work=$(e2e_tempdir)
"$make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
cp "$built" "$work/KBACKUP"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
printf '06/14/19\r\n' >"$work/KELB3.TDY"
kbackup=$work/KBACKUP
# The batch forms, run in the program's folder as KELB3 would start them.
kb() { (cd "$work" && "$kbackup" "$@"); }

for args in "" "$code" "${code}C" "${code}a"; do
  out=$(kb $args </dev/null)
  [[ $? == 0 && $out == "This program can only be called by KELB3.EXE" ]] ||
    e2e_fail "parameter ${args@Q}: printed ${out@Q}"
done
[[ ! -e $work/BACKUP ]] || e2e_fail "a refused start made the backup folder"

e2e_require_tmux

# "A": the default folder, Enter, the box with the archive's path.
e2e_start backup "$work" "$kbackup" "${code}A"
e2e_wait_for backup "Work file:    DEMO" || e2e_fail "no work file line"
e2e_wait_for backup "Working date: 06/14/19" || e2e_fail "no working date"
e2e_wait_for backup "Backup folder: $work/BACKUP" || e2e_fail "no folder field"
e2e_keys backup Enter
e2e_wait_for backup "Backup complete" || e2e_fail "no completion box"
archives=("$work"/BACKUP/DEMO-*.tar.gz)
[[ ${#archives[@]} == 1 && -f ${archives[0]} ]] || e2e_fail "no single archive: ${archives[*]}"
archive=${archives[0]}
e2e_wait_for backup "$archive" || e2e_fail "archive path not shown"
[[ $(stat -c %a "$archive") == 600 ]] || e2e_fail "archive mode $(stat -c %a "$archive")"
e2e_keys backup Enter
e2e_expect_exit backup 0

out=$(kb --verify "$archive") || e2e_fail "--verify refused a fresh archive"
# The company's files with its companion files, KELB3.FTX and KELB3.FT2.
[[ $out == "Archive good: company DEMO, "*", working date 06/14/19, 10 files, signed by this installation" ]] ||
  e2e_fail "--verify said ${out@Q}"
tar -tzf "$archive" | grep -qx MANIFEST || e2e_fail "no manifest in the archive"
# The installation's key: private, beside the programs, never archived.
[[ $(stat -c %a "$work/KELB3.KEY") == 600 ]] || e2e_fail "key mode $(stat -c %a "$work/KELB3.KEY")"
! tar -tzf "$archive" | grep -q KEY || e2e_fail "the key was archived"
# A relative archive name is meant from where the command is typed.
out=$(cd "$work/BACKUP" && KELB3_HOME=$work "$kbackup" --verify "./${archive##*/}") ||
  e2e_fail "--verify of a relative name failed: ${out@Q}"

# Changed files after the backup: a flipped byte and a newer marker.
cp "$work/DEMO.DAT" "$work/original.DAT"
printf '\xff' | dd of="$work/DEMO.DAT" bs=1 seek=1000 conv=notrunc status=none
printf '06/21/19\r\n' >"$work/DEMO.MPD"
cmp -s "$work/DEMO.DAT" "$work/original.DAT" && e2e_fail "the data file did not change"

# "B": pick the archive, keep the work file, type YES.
e2e_start restore "$work" "$kbackup" "${code}B"
e2e_wait_for restore "*.tar.gz" || e2e_fail "no file picker"
e2e_type restore "DEMO"
e2e_keys restore Enter
e2e_wait_for restore "Company:      DEMO  (Harbor Hardware & Supply Co.)" || e2e_fail "no manifest shown"
e2e_wait_for restore "Restore as work file:" || e2e_fail "no work-file field"
e2e_keys restore Enter
e2e_wait_for restore "Type YES to restore:" || e2e_fail "no YES question"
e2e_type restore "YES"
e2e_keys restore Enter
e2e_wait_for restore "Restore complete" || e2e_fail "no completion box"
e2e_wait_for restore "The files in place before were saved in" || e2e_fail "saved archive not named"
e2e_keys restore Enter
e2e_expect_exit restore 0
cmp -s "$work/DEMO.DAT" "$work/original.DAT" || e2e_fail "DEMO.DAT not restored byte for byte"
[[ ! -e $work/DEMO.MPD ]] || e2e_fail "the marker made after the backup is still there"
saved=$(ls "$work"/BACKUP/*.tar.gz | wc -l)
[[ $saved == 2 ]] || e2e_fail "expected the picked archive and the saved current files, found $saved"
ls -a "$work" | grep -q '^\.KBACKUP' && e2e_fail "a temporary folder was left behind"

# Batch: restore under another name beside the company.
out=$(kb --restore "$archive" OLD "$work/BACKUP" 2>&1) || e2e_fail "--restore OLD: $out"
for ext in EMR DAT IXC IXN STX LTX; do
  cmp -s "$work/DEMO.$ext" "$work/OLD.$ext" || e2e_fail "OLD.$ext differs from DEMO.$ext"
done

# A damaged archive: one line on stderr, status 1, nothing changed.
damaged=$work/damaged.tar.gz
cp "$archive" "$damaged"
size=$(stat -c %s "$damaged")
printf '\x55' | dd of="$damaged" bs=1 seek=$((size / 2)) conv=notrunc status=none
before=$(sha256sum "$work"/DEMO.* | sha256sum)
err=$(kb --restore "$damaged" DEMO "$work/BACKUP" 2>&1 >/dev/null)
status=$?
[[ $status == 1 ]] || e2e_fail "--restore of a damaged archive: status $status"
[[ $(printf '%s\n' "$err" | wc -l) == 1 && $err == "KBACKUP: "* ]] || e2e_fail "error output ${err@Q}"
[[ $(sha256sum "$work"/DEMO.* | sha256sum) == "$before" ]] || e2e_fail "a refused restore changed files"

# An interrupted posting: the backup refuses and says so.
printf 'ADD 06/14/19\r\n' >"$work/DEMO.PST"
err=$(kb --backup DEMO "$work/BACKUP" 2>&1 >/dev/null)
[[ $? == 1 && $err == *"was interrupted"* ]] || e2e_fail "--backup with DEMO.PST: ${err@Q}"
echo "PASS"
