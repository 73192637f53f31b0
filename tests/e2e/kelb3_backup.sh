#!/usr/bin/env bash
# Backup and restore as the operator reaches them: KELB3's Utility/Backup
# starts KBACKUP with "A", Utility/Restore with "B", and the main menu comes
# back after each; the restore puts the demo company's changed data file
# back byte for byte.
# Usage: kelb3_backup.sh <build dir>
set -u
source "$(dirname "$0")/lib.sh"

build=$(realpath "${1:?usage: kelb3_backup.sh <build dir>}")
bin=$build/bin
for program in KELB3 KBACKUP make_demo make_demo_passwords; do
  [[ -x $bin/$program ]] || e2e_fail "$program not built in $bin"
done
e2e_require_tmux

work=$(e2e_tempdir)
"$bin/make_demo" "$work" DEMO >/dev/null || e2e_fail "make_demo failed"
"$bin/make_demo_passwords" "$work" || e2e_fail "make_demo_passwords failed"
printf 'DEMO\r\n' >"$work/KELB3.FIL"
cp "$bin/KELB3" "$bin/KBACKUP" "$work/"
menu_bar="║ Pay  Reports  eDit  Utility  Exit ║"

e2e_start ctl "$work" "$work/KELB3"
e2e_wait_for ctl "Please enter the proper PASSWORD and press the Return Key." || e2e_fail "no password prompt"
e2e_type ctl PAYROLL
e2e_keys ctl Enter
e2e_wait_for ctl "Is this the correct date ?" || e2e_fail "no date question"
e2e_type ctl Y
e2e_wait_for ctl "$menu_bar" || e2e_fail "no main menu"

# Utility/Backup: the default folder BACKUP beside the programs.
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl b
e2e_wait_for ctl "Backup folder: $work/BACKUP" || e2e_fail "KBACKUP's backup screen not shown"
e2e_keys ctl Enter
e2e_wait_for ctl "Backup complete" || e2e_fail "no completion box"
e2e_keys ctl Enter
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the backup"
archives=("$work"/BACKUP/DEMO-*.tar.gz)
[[ ${#archives[@]} == 1 && -f ${archives[0]} ]] || e2e_fail "no single archive: ${archives[*]}"

# A change after the backup.
cp "$work/DEMO.DAT" "$work/original.DAT"
printf '\x7f' | dd of="$work/DEMO.DAT" bs=1 seek=1200 conv=notrunc status=none

# Utility/Restore: pick it, keep the name, YES.
e2e_type ctl u
e2e_wait_for ctl "Change date" || e2e_fail "Utility list not pulled down"
e2e_type ctl r
e2e_wait_for ctl "*.tar.gz" || e2e_fail "KBACKUP's file picker not shown"
e2e_type ctl DEMO
e2e_keys ctl Enter
e2e_wait_for ctl "Restore as work file: DEMO" || e2e_fail "no manifest screen"
e2e_keys ctl Enter
e2e_wait_for ctl "Type YES to restore:" || e2e_fail "no YES question"
e2e_type ctl YES
e2e_keys ctl Enter
e2e_wait_for ctl "Restore complete" || e2e_fail "no completion box"
e2e_keys ctl Enter
e2e_wait_for ctl "$menu_bar" || e2e_fail "menu not back after the restore"
cmp -s "$work/DEMO.DAT" "$work/original.DAT" || e2e_fail "DEMO.DAT not restored byte for byte"

e2e_type ctl e
e2e_wait_for ctl "Do not exit, stay in program" || e2e_fail "Exit list not pulled down"
e2e_type ctl e
e2e_expect_exit ctl 0
echo "PASS"
