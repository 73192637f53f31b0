#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those
# missing (apt-get as root, or through sudo).
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev tmux libcrypt-dev libhpdf-dev libarchive-dev sqlite3 poppler-utils; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${need[*]}" >&2
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}"
