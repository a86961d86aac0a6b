#!/usr/bin/env bash
# One command to play: installs what is missing, builds and starts the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build"
exec "$root/build/app/gloamdeep" "$@"
