#!/usr/bin/env bash
# One command to play: installs what is missing, builds the game and the server (not the
# tests) and starts the game. JOBS sets the number of parallel build jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
GD_BUILD_TARGETS="gloamdeep gloamdeep-server" "$root/tools/build.sh" "$root/build"
exec "$root/build/app/gloamdeep" "$@"
