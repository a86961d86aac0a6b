#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...]
# JOBS sets the number of parallel jobs (default: one per core); GD_BUILD_TARGETS, when set,
# builds only those targets (space separated) instead of everything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
targets=()
if [[ -n "${GD_BUILD_TARGETS:-}" ]]; then
  read -r -a names <<<"$GD_BUILD_TARGETS"
  targets=(--target "${names[@]}")
fi
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
