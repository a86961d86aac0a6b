#!/usr/bin/env python3
"""Fails when a game layer includes a layer above it.

Order from the bottom: core (with core/text) -> player -> online -> battle -> world -> app.
A layer includes only its own folder and the ones below; platform/ and server/ include no
game layer at all. To reach up, a lower layer calls a script by name or number.
"""
import pathlib
import re
import sys

ORDER = ["core", "player", "online", "battle", "world", "app"]
RANK = {name: i for i, name in enumerate(ORDER)}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def check(root):
    faults = []
    for folder in ORDER + ["platform", "server"]:
        base = root / folder
        if not base.is_dir():
            continue
        for f in sorted(base.rglob("*")):
            if f.suffix not in (".h", ".hpp", ".cpp", ".cc") or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            own = RANK.get(folder)  # None: platform or server, below every layer
            for n, line in enumerate(f.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = layer_of(m.group(1))
                if target is None:
                    continue
                if own is None or RANK[target] > own:
                    faults.append(f"{rel}:{n}: {folder} includes {m.group(1)} of the higher layer {target}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the layer order "
              "core -> player -> online -> battle -> world -> app", file=sys.stderr)
        return 1
    print("check_layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
