#!/usr/bin/env bash
# Builds everything and runs every test (unit, screen and end-to-end).
# KELB_SANITIZE=ON builds with AddressSanitizer and UBSan (build-asan/).
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh test
sanitize="${KELB_SANITIZE:-OFF}"
werror="${KELB_WERROR:-OFF}"
build=build
[ "$sanitize" = ON ] && build=build-asan
cmake -S . -B "$build" -G Ninja -DKELB_TESTS=ON -DKELB_SANITIZE="$sanitize" -DKELB_WERROR="$werror" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
