#!/usr/bin/env bash
# One command for every test: installs what is missing, builds a normal tree and an
# AddressSanitizer + UndefinedBehaviorSanitizer tree, and runs the whole suite in both.
# JOBS sets the number of parallel build and test jobs (default: one per core); GD_WERROR=ON
# (as CI runs it) makes every warning an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"
python3 "$root/tools/check_tables.py"
python3 "$root/tools/check_layers.py"
python3 "$root/tools/check_names.py"
werror="-DGD_WERROR=${GD_WERROR:-OFF}"
"$root/tools/build.sh" "$root/build" "$werror"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"
"$root/tools/fuzz/run.sh"   # bounded; skipped without clang
"$root/tools/build.sh" "$root/build-asan" -DGD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "$werror"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs"
