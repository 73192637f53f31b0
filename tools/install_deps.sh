#!/usr/bin/env bash
# Installs the Debian packages the system needs, only those missing (apt-get
# as root, or through sudo).
#   tools/install_deps.sh run    building and running the programs (run.sh)
#   tools/install_deps.sh test   that, plus what the tests need (test.sh, CI)
# Without an argument it installs both sets.
set -euo pipefail
# Building and running: compiler and build tools, the terminal, password
# hashing, PDF reports, backup archives (libarchive, and zlib to read them
# back) and their checksums and signatures (OpenSSL's libcrypto), SQLite
# export.
run_packages=(cmake ninja-build g++ libncurses-dev libcrypt-dev libhpdf-dev libarchive-dev zlib1g-dev libssl-dev libsqlite3-dev)
# Tests only: GoogleTest and GMock, tmux for the end-to-end tests, the
# sqlite3 and pdftotext tools that read outputs back, clang-format for the
# formatting check.
test_packages=(libgtest-dev libgmock-dev tmux sqlite3 poppler-utils clang-format)
case "${1:-test}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: tools/install_deps.sh [run|test]" >&2
    exit 2
    ;;
esac
need=()
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${need[*]}" >&2
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}"
