#!/usr/bin/env python3
"""Fails when game code names a kind or a global by a literal that nothing registers or sets.

The engine looks kinds and globals up by name at run time: an unknown kind gives an empty
result and an unknown global reads as 0, so a misspelt name fails silently. This check reads
the game's folders (core, player, online, battle, world, app):

- every kind named by a literal in a lookup (kind, exists, create, first, all, count,
  destroyAll, performAll, deactivateKind, activateKind, first_of, any_of, destroy_all_of) is
  registered: by a literal addKind / addDescribed / addKindFrom, by a row of a table that a
  registration loop walks, or by a row of the data tables that register kinds
  (monsters.json, bullets.json);
- every global read by a literal (global, globalOr, hasGlobal, global_int and the files' own
  num helpers) is set somewhere by that name: assigned by a literal, or named in a table of
  the game (a literal outside a read), or kept in data/ (the save record, settings).
"""
import json
import pathlib
import re
import sys

GAME = ["core", "player", "online", "battle", "world", "app"]
NAME = r'"([A-Za-z_][A-Za-z_0-9]*)"'
RECEIVER = r'\b(?:g|game|game\(\))\s*(?:\.|->)'
KIND_LOOKUP = re.compile(
    RECEIVER + r'(?:kind|exists|create|first|all|count|destroyAll|performAll|deactivateKind|activateKind)'
    r'(?:<[^>]*>)?\(\s*' + NAME + r'|\b(?:first_of|any_of|destroy_all_of)\(\s*\w+\s*,\s*' + NAME)
KIND_REGISTER = re.compile(r'\b(?:addKind|addDescribed|addKindFrom)(?:<[^>]*>)?\(\s*' + NAME)
# for (const Row& r : kTable) game.addKind<T>(r.kind): every row's first text is a kind
TABLE_REGISTER = re.compile(r'for\s*\(\s*const\s+\w+\s*&\s*(\w+)\s*:\s*(\w+)\s*\)[^;{]*\{?[^;]*?\badd(?:Kind|Described|KindFrom)\w*(?:<[^>]*>)?\(\s*\1\.\w+')
GLOBAL_READ = re.compile(r'(?:\.|->)(?:global|globalOr|hasGlobal)\(\s*' + NAME + r'|\b(?:global_int|num)\(\s*\w+\s*,\s*' + NAME)
GLOBAL_WRITE = re.compile(r'(?:\.|->)global\(\s*' + NAME + r'\s*\)\s*(?:=(?!=)|\+=|-=|\*=|/=|\+\+|--)')
LITERAL = re.compile(NAME)
DATA_KIND_TABLES = ["monsters.json", "bullets.json"]


def strip_comments(text):
    return re.sub(r'//[^\n]*|/\*.*?\*/', '', text, flags=re.S)


def table_rows_first_texts(text, table):
    """The first text literal of every row of `table`'s brace initializer."""
    m = re.search(r'\b' + re.escape(table) + r'\s*(?:\[\s*\w*\s*\])?\s*=\s*\{', text)
    if not m:
        return set()
    depth, i, start = 1, m.end(), m.end()
    while i < len(text) and depth:
        depth += {'{': 1, '}': -1}.get(text[i], 0)
        i += 1
    body = text[start:i - 1]
    return {r.group(1) for r in re.finditer(r'\{\s*' + NAME, body)}


def data_kinds(data_dir):
    kinds = set()
    for name in DATA_KIND_TABLES:
        path = data_dir / name
        if not path.is_file():
            continue
        doc = json.loads(path.read_text(encoding="utf-8"))
        tables = [doc] if isinstance(doc, list) else [v for v in doc.values() if isinstance(v, list)]
        kinds.update(r["kind"] for rows in tables for r in rows if isinstance(r, dict) and isinstance(r.get("kind"), str))
    return kinds


def data_texts(data_dir):
    """Every text in data/*.json (top level): names the save record and settings keep."""
    texts = set()

    def walk(v):
        if isinstance(v, str):
            texts.add(v)
        elif isinstance(v, dict):
            for k, x in v.items():
                texts.add(k)
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    for path in sorted(data_dir.glob("*.json")):
        walk(json.loads(path.read_text(encoding="utf-8")))
    return texts


def check(root):
    sources = {}
    for folder in GAME:
        for f in sorted((root / folder).rglob("*")):
            if f.suffix in (".h", ".cpp") and f.is_file():
                sources[f.relative_to(root).as_posix()] = strip_comments(f.read_text(encoding="utf-8", errors="replace"))
    registered = data_kinds(root / "data")
    for text in sources.values():
        registered.update(KIND_REGISTER.findall(text))
        for m in TABLE_REGISTER.finditer(text):
            registered.update(table_rows_first_texts(text, m.group(2)))
    written, named, reads, lookups = set(), {}, [], []
    for rel, text in sources.items():
        read_spans = set()
        for m in GLOBAL_READ.finditer(text):
            name = m.group(1) or m.group(2)
            reads.append((rel, text.count("\n", 0, m.start()) + 1, name))
            read_spans.add(m.start(1) if m.group(1) else m.start(2))
        written.update(GLOBAL_WRITE.findall(text))
        for m in LITERAL.finditer(text):
            if m.start(1) not in read_spans:
                named[m.group(1)] = named.get(m.group(1), 0) + 1
        for m in KIND_LOOKUP.finditer(text):
            lookups.append((rel, text.count("\n", 0, m.start()) + 1, m.group(1) or m.group(2)))
    kept = data_texts(root / "data")
    faults = []
    for rel, line, name in lookups:
        if name not in registered:
            faults.append(f"{rel}:{line}: kind {name} is not registered")
    for rel, line, name in reads:
        if name not in written and name not in named and name not in kept:
            faults.append(f"{rel}:{line}: global {name} is read but nothing sets it")
    return faults


def self_test():
    """A misspelt kind and a global only ever read are found; registered and set names are not."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        (root / "data").mkdir()
        (root / "data" / "monsters.json").write_text('[{"kind": "Froggit"}]')
        (root / "core").mkdir()
        (root / "core" / "a.cpp").write_text(
            'void f(gd::Game& g) {\n'
            '  g.addKind<A>("KeyCont");\n'
            '  for (const Row& r : kProps) game.addKind<P>(r.kind);\n'
            '  g.exists("KeyCont"); g.create("Froggit"); g.first("KeyCnt");\n'
            '  g.exists("obj_tv");\n'
            '  g.global("playable") = 1; g.globalOr("playable", 0); g.globalOr("playabel", 0);\n'
            '  g.global("music");\n'
            '}\n'
            'constexpr Row kProps[] = {{"obj_tv", 1}};\n'
            'constexpr const char* kToggles[] = {"music"};\n')
        faults = check(root)
        want = ["core/a.cpp:4: kind KeyCnt is not registered", "core/a.cpp:6: global playabel is read but nothing sets it"]
        if faults != want:
            print("check_names self-test failed:", faults, file=sys.stderr)
            return False
    return True


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    if not self_test():
        return 1
    faults = check(root)
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"check_names: {len(faults)} names nothing registers or sets", file=sys.stderr)
        return 1
    print("check_names: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
