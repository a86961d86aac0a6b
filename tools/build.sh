#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...]
# JOBS sets the number of parallel jobs (default: one per core, at most one per 3 GB of memory); GD_BUILD_TARGETS, when set,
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
jobs="${JOBS:-$(nproc)}"
# The Boost.Beast files take up to about 3 GB each to compile under the sanitizers: no more
# jobs than the memory holds, or the machine thrashes and compilers are killed.
mem_kb="$(awk '/MemTotal/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)"
by_mem=$((mem_kb / (3 * 1024 * 1024)))
if ((by_mem >= 1 && by_mem < jobs)); then jobs="$by_mem"; fi
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
