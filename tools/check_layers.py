#!/usr/bin/env python3
"""Fails when a game layer includes a layer above it.

Order from the bottom: core (with core/text) -> player -> online -> battle -> world -> app.
A layer includes only its own folder and the ones below; platform/ and server/ include no
game layer at all. To reach up, a lower layer calls a script by name or number.

The wire schema (platform/wire) lies beneath both the service client (platform/service)
and the server: the server and the schema include none of the client's headers, and the
schema none of the server's.
"""
import pathlib
import re
import sys

ORDER = ["core", "player", "online", "battle", "world", "app"]
RANK = {name: i for i, name in enumerate(ORDER)}
# Composition roots outside the game that may read core's shared names.
PROGRAM_ROOTS = {"server/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def headers_of(root, folder):
    base = root / folder
    return {f.name for f in base.glob("*.h")} if base.is_dir() else set()


def check_wire(root):
    """The server and the wire schema do not include the client; the schema not the server."""
    faults = []
    client = headers_of(root, "platform/service") - headers_of(root, "platform/wire")
    server = headers_of(root, "server") - headers_of(root, "platform/wire")
    for folder, banned, what in (("server", client, "the service client"), ("platform/wire", client | server,
                                                                                "the service client or the server")):
        base = root / folder
        if not base.is_dir():
            continue
        for f in sorted(base.rglob("*")):
            if f.suffix not in (".h", ".hpp", ".cpp", ".cc", ".def") or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            for n, line in enumerate(f.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                if name.startswith("platform/service/") or ("/" not in name and name in banned) or \
                        (folder == "platform/wire" and name.startswith("server/")):
                    faults.append(f"{rel}:{n}: {folder} includes {name} of {what}")
    return faults


def check(root):
    faults = check_wire(root)
    for folder in ORDER + ["platform", "server"]:
        base = root / folder
        if not base.is_dir():
            continue
        for f in sorted(base.rglob("*")):
            if f.suffix not in (".h", ".hpp", ".cpp", ".cc") or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            own = RANK.get(folder)  # None: platform or server, below every layer
            if rel in PROGRAM_ROOTS:
                own = RANK["core"]  # the server program names the game's store keys, as app/ does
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


def self_test():
    """The check finds an upward include and a platform include of the game, and nothing else."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        files = {
            "core/a.cpp": '#include "player/Player.h"\n',           # upward: a fault
            "core/text/b.h": '#include "core/KeyCont.h"\n',        # same layer
            "world/c.cpp": '#include "core/x.h"\n#include "battle/y.h"\n',
            "platform/engine/d.cpp": '#include <vector>\n#include "core/z.h"\n',  # a fault
            "online/e.cpp": '  #  include "world/w.h"\n',           # upward: a fault
            "platform/service/client.h": "",
            "platform/wire/protocol.h": "",
            "server/server_impl.h": '#include "protocol.h"\n',
            "server/a.cpp": '#include "protocol.h"\n#include "client.h"\n',   # the client's: a fault
            "platform/wire/b.cpp": '#include "server_impl.h"\n',           # the server's: a fault
        }
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        faults = check(root)
        want = ["core/a.cpp:1", "online/e.cpp:1", "platform/engine/d.cpp:2", "platform/wire/b.cpp:1",
                "server/a.cpp:2"]
        got = sorted(f.split(": ", 1)[0] for f in faults)
        if got != want:
            print(f"check_layers self-test: found {got}, expected {want}", file=sys.stderr)
            return 1
    print("check_layers self-test: ok")
    return 0


def main():
    if sys.argv[1:2] == ["--self-test"]:
        return self_test()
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
