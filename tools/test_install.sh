#!/usr/bin/env bash
# The installed program finds the data installed beside it (bin/../share/gloamdeep/data),
# not the source tree's. Usage: tools/test_install.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/gloamdeep bin/gloamdeep-server share/applications/gloamdeep.desktop \
         share/icons/hicolor/64x64/apps/gloamdeep.png share/gloamdeep/data/rooms.json \
         share/gloamdeep/data/rooms/room_intro.json; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
unset GLOAMDEEP_DATA
"$prefix/bin/gloamdeep" --headless --frames 3 >/dev/null
# Without its sounds table the installed copy must refuse to start, naming its own file.
rm "$prefix/share/gloamdeep/data/sounds.json"
if out="$("$prefix/bin/gloamdeep" --headless --frames 3 2>&1)"; then
  echo "the installed program started without its sounds table"; exit 1
fi
case "$out" in
  *"$prefix"*"share/gloamdeep/data/sounds.json"*missing*) ;;
  *) echo "unexpected message: $out"; exit 1 ;;
esac
# GLOAMDEEP_DATA wins over the installed data.
GLOAMDEEP_DATA="$(cd "$(dirname "$0")/../data" && pwd)" "$prefix/bin/gloamdeep" --headless --frames 3 >/dev/null
echo "install ok"
