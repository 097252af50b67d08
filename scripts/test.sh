#!/usr/bin/env bash
# Builds everything and runs every test (the window tests run offscreen).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$top/build}
# The tests also use strace (what the batch command puts on the disk).
"$top/scripts/deps.sh" strace
"$top/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
