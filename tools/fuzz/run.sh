#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded
# time (FUZZ_SECONDS, default 30). Without clang it says so and succeeds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipping the fuzz targets"
  exit 0
fi
dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" --target fuzz_service_decoder fuzz_service_handlers fuzz_presence_frames
for target in fuzz_service_decoder fuzz_service_handlers fuzz_presence_frames; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  cp "$root"/tools/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
  "$dir/tools/fuzz/$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
done
