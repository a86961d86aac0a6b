#!/usr/bin/env python3
"""Validate the asset and number tables in data/.

Usage:
  tools/check_tables.py [--data DIR] [--docs DIR]

Without --docs only the tables themselves are checked (format, unique
numbers and names, 365 rooms, font files present). With --docs DIR every
Markdown file in DIR is scanned for asset names and numbers, and each one
must resolve in the tables. Exit status 0 when everything passes.
"""
import argparse
import json
import os
import re
import sys

LOOKS = {"none", "figure", "heart", "bullet", "box", "button", "panel",
         "portrait", "prop", "wall", "icon", "background", "text_icon"}
SYNTHS = {"blip", "noise", "chirp", "tune"}
FONT_DIR = "/usr/share/fonts"
FONT_KINDS = (".pcf.gz", ".otb", ".otf", ".ttf")
ROOM_COUNT = 365

errors = []


def err(msg):
    errors.append(msg)


def load(data_dir, name):
    path = os.path.join(data_dir, name)
    try:
        with open(path, encoding="utf-8") as f:
            rows = json.load(f)
    except (OSError, ValueError) as e:
        err(f"{name}: cannot read: {e}")
        return []
    if not isinstance(rows, list):
        err(f"{name}: top level is not a list")
        return []
    return rows


def check_rows(table, rows, fields):
    """fields: name -> type or tuple of types; every row must have exactly these."""
    seen_n, seen_name = {}, {}
    for i, r in enumerate(rows):
        if not isinstance(r, dict):
            err(f"{table}[{i}]: not an object")
            continue
        keys = set(r)
        need = {k for k, (_, opt) in fields.items() if not opt}
        allowed = set(fields)
        if not need <= keys or not keys <= allowed:
            err(f"{table}[{i}]: keys {sorted(keys)}, expected {sorted(need)} (+ optional {sorted(allowed - need)})")
            continue
        for k, (typ, _) in fields.items():
            if k in r and (not isinstance(r[k], typ) or isinstance(r[k], bool)):
                err(f"{table}[{i}]: field {k} has type {type(r[k]).__name__}")
        n, name = r.get("n"), r.get("name")
        if n in seen_n:
            err(f"{table}: number {n} used by {seen_n[n]} and {name}")
        seen_n[n] = name
        if name in seen_name:
            err(f"{table}: name {name} used by {seen_name[name]} and {n}")
        seen_name[name] = n
        if isinstance(n, int) and n < 0:
            err(f"{table}: negative number {n}")
    return seen_n, seen_name


NUM = (int, float)


def check_tables(data_dir):
    t = {}
    base = {"n": (int, False), "name": (str, False)}
    for table in ("rooms", "objects", "scripts", "patterns"):
        t[table] = check_rows(table, load(data_dir, table + ".json"), base)

    fonts = load(data_dir, "fonts.json")
    t["fonts"] = check_rows("fonts", fonts, {**base, "file": (str, False), "size": (int, False)})
    for r in fonts:
        if isinstance(r, dict):
            if r.get("size", 0) <= 0:
                err(f"fonts: {r.get('name')} has size {r.get('size')}")
            f = r.get("file", "")
            if os.path.isabs(f) or ".." in f.split("/") or not f.endswith(FONT_KINDS):
                err(f"fonts: {r.get('name')} file {f!r} is not a font path under {FONT_DIR}")
            elif os.path.isdir(FONT_DIR) and not os.path.exists(os.path.join(FONT_DIR, f)):
                err(f"fonts: {r.get('name')} file {f} not installed in {FONT_DIR}")

    sprites = load(data_dir, "sprites.json")
    t["sprites"] = check_rows("sprites", sprites, {
        **base, "w": (int, False), "h": (int, False), "frames": (int, False),
        "ox": (int, False), "oy": (int, False), "bbox": (list, False),
        "look": (str, False), "color": (int, False)})
    for r in sprites:
        if not isinstance(r, dict):
            continue
        name, w, h = r.get("name"), r.get("w", 0), r.get("h", 0)
        if w < 1 or h < 1 or r.get("frames", 0) < 1:
            err(f"sprites: {name} has size {w}x{h} and {r.get('frames')} frames")
        bb = r.get("bbox")
        if not (isinstance(bb, list) and len(bb) == 4 and all(isinstance(v, int) for v in bb)):
            err(f"sprites: {name} bbox {bb!r} is not four integers")
        else:
            left, top, right, bottom = bb
            if not (0 <= left <= right < w and 0 <= top <= bottom < h):
                err(f"sprites: {name} bbox {bb} outside its {w}x{h} image")
        if r.get("look") not in LOOKS:
            err(f"sprites: {name} has unknown look {r.get('look')!r}")
        if not 0 <= r.get("color", -1) <= 0xFFFFFF:
            err(f"sprites: {name} colour {r.get('color')} is not 24-bit")

    sounds = load(data_dir, "sounds.json")
    t["sounds"] = check_rows("sounds", sounds, {
        **base, "group": (int, False), "synth": (str, False), "freq": (NUM, False),
        "len": (NUM, False), "seed": (int, True)})
    for r in sounds:
        if not isinstance(r, dict):
            continue
        name = r.get("name")
        if r.get("group") not in (0, 1):
            err(f"sounds: {name} group {r.get('group')} is neither 0 (music) nor 1 (effects)")
        if r.get("synth") not in SYNTHS:
            err(f"sounds: {name} has unknown synth {r.get('synth')!r}")
        if r.get("synth") == "tune" and "seed" not in r:
            err(f"sounds: tune {name} has no seed")
        if r.get("len", 0) < 0 or r.get("freq", 0) < 0:
            err(f"sounds: {name} has a negative length or frequency")
    t["sound_groups"] = {r.get("n"): r.get("group") for r in sounds if isinstance(r, dict)}
    music0 = [r for r in sounds if isinstance(r, dict) and r.get("n") == 0]
    if not music0 or music0[0].get("group") != 0:
        err("sounds: track 0 (title music) missing or not in the music group")

    check_game_tables(data_dir, t)
    t["room_files"] = (range(check_room_files(data_dir, t)), None)

    rooms_n = t["rooms"][0]
    if sorted(rooms_n) != list(range(ROOM_COUNT)):
        missing = sorted(set(range(ROOM_COUNT)) - set(rooms_n))
        extra = sorted(set(rooms_n) - set(range(ROOM_COUNT)))
        err(f"rooms: expected numbers 0..{ROOM_COUNT - 1} once each; missing {missing[:10]}, extra {extra[:10]}")
    return t


# ---- the world tables (data/world) and the room files (data/rooms) ----

WORLD_FILES = {
    # file: {field: (types, optional)}
    "area_groups.json": {"group": (str, False), "about": (str, False), "numbers": (str, False), "rooms": (int, False),
                         "exits": (int, False), "shop_entrances": (int, False), "save_points": (int, False),
                         "talkers": (int, False)},
    "area_rooms.json": {"n": (int, False), "name": (str, False), "group": (str, False), "setup": (dict, True)},
    "exits.json": {"room": (int, False), "order": (int, False), "path_dest": ((int, type(None)), False),
                   "dest_x": ((int, str), False), "dest_y": ((int, str), False), "one_way": (bool, True)},
    "shop_entrances.json": {"room": (int, False), "order": (int, False), "path_dest": (int, False),
                            "dest_x": (int, False), "dest_y": (int, False)},
    "save_points.json": {"save_id": (int, False), "room": (int, False), "place": (str, False)},
    "talkers.json": {"room": (int, False), "index": (int, False), "form": (str, False), "pages": (int, False),
                     "lang": (str, False), "kind": (str, False), "settings": (dict, False),
                     "page_at_setup": (dict, True), "same_as": (int, True)},
    "wall_passages.json": {"room": (int, False), "kind": (str, False), "dest": (int, False), "path_x": (int, False),
                           "path_y": (int, False), "question": (str, False), "text": (str, False)},
    "encounter_zones.json": {"room": (int, False), "kind": (str, False), "steps": (int, False), "category": (int, False)},
    "wall_masks.json": {"room": (int, False), "kind": (str, False), "sprite_index": (str, False)},
    "props.json": {"room": (int, False), "kind": (str, False), "settings": (dict, False)},
    "small_settings.json": {"room": (int, False), "kind": (str, False), "settings": (dict, False),
                            "removed_for": (list, True)},
    "placements.json": {"room": (int, False), "kind": (str, False), "settings": (dict, False), "size": (list, True),
                        "foot": (bool, True), "at": (list, True)},
    "houses.json": {"room": (int, False), "kitchen_text": (str, False), "roof_text": (str, False)},
    "placed_kinds.json": {"kind": (str, False), "object": ((str, type(None)), False), "fields": (list, False),
                          "count": (int, False), "file": (str, False)},
}
ROOM_TEXT_COORDS = {"player", "half_view_width"}
SPRITE_FIELDS = {"sprite_index", "mask_index"}


def check_world_tables(data_dir, t):
    wdir = os.path.join(data_dir, "world")
    if not os.path.isdir(wdir):
        err("world: folder data/world missing")
        return
    rooms_n, rooms_name = t["rooms"]
    sprites_n, sprites_name = t["sprites"]
    sounds_n = t["sounds"][0]
    fonts_n = t["fonts"][0]
    tables = {}
    for fn, fields in WORLD_FILES.items():
        rows = load(wdir, fn)
        tables[fn] = rows
        for i, r in enumerate(rows):
            if not isinstance(r, dict):
                err(f"world/{fn}[{i}]: not an object")
                continue
            need = {k for k, (_, opt) in fields.items() if not opt}
            if not need <= set(r) or not set(r) <= set(fields):
                err(f"world/{fn}[{i}]: keys {sorted(r)}, expected {sorted(need)} (+ optional {sorted(set(fields) - need)})")
                continue
            for k, (typ, _) in fields.items():
                if k in r and (not isinstance(r[k], typ) or (isinstance(r[k], bool) and typ is not bool)):
                    err(f"world/{fn}[{i}]: field {k} has type {type(r[k]).__name__}")
            for k in ("room", "n", "dest", "path_dest", "same_as"):
                if isinstance(r.get(k), int) and r[k] not in rooms_n:
                    err(f"world/{fn}[{i}]: {k} {r[k]} is not a room number")
            for k in ("dest_x", "dest_y"):
                if isinstance(r.get(k), str) and r[k] not in ROOM_TEXT_COORDS:
                    err(f"world/{fn}[{i}]: {k} {r[k]!r} is neither a number, \"player\" nor \"half_view_width\"")
            st = r.get("settings", {}) if isinstance(r.get("settings"), dict) else {}
            for k, v in list(st.items()) + ([("sprite_index", r["sprite_index"])] if "sprite_index" in r else []):
                if not isinstance(v, (int, float, str)) or isinstance(v, bool):
                    err(f"world/{fn}[{i}]: setting {k} is neither a number nor a text")
                if k in SPRITE_FIELDS and isinstance(v, str) and v not in sprites_name:
                    err(f"world/{fn}[{i}]: sprite {v} not in sprites.json")
                if k.startswith("face[") and isinstance(v, int) and v != 0 and v not in sprites_n:
                    err(f"world/{fn}[{i}]: portrait {v} not in sprites.json")
                if k.startswith("sound") and isinstance(v, int) and v not in sounds_n:
                    err(f"world/{fn}[{i}]: sound {v} not in sounds.json")
                if k.startswith("font[") and v not in fonts_n:
                    err(f"world/{fn}[{i}]: font {v} not in fonts.json")
                if isinstance(v, str):
                    for m in re.finditer(r'\[snd:([A-Za-z0-9_]+)\]', v):
                        if m.group(1) not in t["sounds"][1]:
                            err(f"world/{fn}[{i}]: [snd:{m.group(1)}] not in sounds.json")
    for r in tables.get("area_rooms.json", []):
        if isinstance(r, dict) and rooms_n.get(r.get("n")) != r.get("name"):
            err(f"world/area_rooms.json: {r.get('n')} {r.get('name')} differs from rooms.json")
    # the room files of the area rooms
    rdir = os.path.join(data_dir, "rooms")
    kinds = set()
    for r in tables.get("area_rooms.json", []):
        name = r.get("name") if isinstance(r, dict) else None
        path = os.path.join(rdir, f"{name}.json")
        try:
            with open(path, encoding="utf-8") as f:
                room = json.load(f)
        except (OSError, ValueError) as e:
            err(f"rooms/{name}.json: cannot read: {e}")
            continue
        if room.get("name") != name:
            err(f"rooms/{name}.json: names itself {room.get('name')!r}")
        size = room.get("size")
        if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) and v > 0 for v in size)):
            err(f"rooms/{name}.json: size {size!r}")
        for layer in room.get("tiles", []) + [b for b in room.get("backgrounds", []) if "sprite" in b]:
            if layer.get("sprite") not in sprites_name:
                err(f"rooms/{name}.json: sprite {layer.get('sprite')!r} not in sprites.json")
        for w in room.get("walls", []):
            if not (isinstance(w.get("rect"), list) and len(w["rect"]) == 4) and "poly" not in w:
                err(f"rooms/{name}.json: wall without a rect or poly")
        for inst in room.get("instances", []):
            if not isinstance(inst.get("kind"), str) or not isinstance(inst.get("at"), list):
                err(f"rooms/{name}.json: instance without a kind or position")
                continue
            kinds.add(inst["kind"])
            for k, v in inst.get("settings", {}).items():
                if k in SPRITE_FIELDS and isinstance(v, str) and v not in sprites_name:
                    err(f"rooms/{name}.json: sprite {v} not in sprites.json")
    t["room_kinds"] = kinds

# Rooms that keep the state line of the room before them: they have no area-name row.
AREA_NAMELESS = {
    "room_begin", "room_keys", "room_keys_wide", "room_keys2", "room_keys2_wide", "room_keys3",
    "room_keys3_wide", "room_crash", "room_combat", "room_pvp", "room_menu", "room_disconnect",
    "room_connect", "room_init", "room_banned", "room_reset", "room_android_menu", "room_update",
    "room_home_basement_1", "room_home_basement_2", "room_home_basement_3", "room_home_basement_4",
    "room_brisselm_toolshed2", "room_team_basement", "room_library", "room_brisselm_unknown",
    "room_brisselm_kazzerins_back", "room_waterfall_23", "room329", "room_caldrith_20",
    "room_surface_kazzerins", "room_surface_kazzerins_2", "room_surface_library", "room_surface_house_1",
    "room_surface_house_3", "room_insidecloset", "room_surface_18", "room_surface_19", "room_surface_20",
    "room_surface_school", "room_surface_class", "room_surface_class2", "room_surface_class3",
}
AREA_TEXTLESS = {"room_zov", "room_zov_connect", "room_mainmenu", "room_manual", "room_register"}


def check_area_names(data_dir, t):
    """The area-name table: the presence's state line by room."""
    rooms_n = t["rooms"][0]
    doc = load_doc(data_dir, os.path.join("world", "area_names.json"))
    if doc is None:
        return
    seen, texts = set(), []
    for i, r in rows_of("world/area_names", doc, count=285):
        room, name = r.get("room"), r.get("name")
        if set(r) != {"room", "name"}:
            err(f"world/area_names[{i}]: keys {sorted(r)}, expected ['name', 'room']")
        if not is_int(room) or room not in rooms_n:
            err(f"world/area_names[{i}]: {room!r} is not a room number")
            continue
        if room in seen:
            err(f"world/area_names[{i}]: room {room} given twice")
        seen.add(room)
        rname = rooms_n[room]
        if rname in AREA_NAMELESS or rname.startswith("room_unused"):
            err(f"world/area_names[{i}]: {rname} keeps the state before it and has no row")
        if (name is None) != (rname in AREA_TEXTLESS):
            err(f"world/area_names[{i}]: {rname} {'must' if rname in AREA_TEXTLESS else 'must not'} be without text")
        if name is None:
            continue
        if not isinstance(name, str) or not 5 <= len(name) <= 36:
            err(f"world/area_names[{i}]: name {name!r} is not a text of 5 to 36 characters")
            continue
        if name.count(" - ") > 1 or name != name.strip():
            err(f"world/area_names[{i}]: {name!r} is neither 'area - place' nor one name")
        texts.append(name)
    two = [x for x in texts if " - " in x]
    one = [x for x in texts if " - " not in x]
    if (len(set(texts)), len(two), len(set(two)), len(one), len(set(one))) != (209, 231, 187, 49, 22):
        err(f"world/area_names: {len(set(texts))} distinct texts; {len(two)} area-and-place rows "
            f"({len(set(two))} distinct), {len(one)} single names ({len(set(one))} distinct); "
            "the game has 209; 231 (187); 49 (22)")


def load_doc(data_dir, name):
    path = os.path.join(data_dir, name)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        err(f"{name}: cannot read: {e}")
        return None


def rows_of(name, doc, key=None, count=None):
    rows = doc.get(key) if key and isinstance(doc, dict) else doc
    label = f"{name} {key}" if key else name
    if not isinstance(rows, list):
        err(f"{label}: not a list of rows")
        return []
    if count is not None and len(rows) != count:
        err(f"{label}: {len(rows)} rows, the game needs {count}")
    good = []
    for i, r in enumerate(rows):
        if isinstance(r, dict):
            good.append((i, r))
        else:
            err(f"{label}[{i}]: not an object")
    return good


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


# The act scripts that add a fixed line: a second page, or Wobbrel's one speech.
ACT_SCRIPTS_WITH_TEXT = {"act_meb_flirt", "act_smeet_pet", "act_plimp_float", "act_plimp_fruit", "act_compliment"}


def check_game_tables(data_dir, t):
    """The game's own tables: save points, room music, skins and the per-skin tables."""
    rooms = t["rooms"][1]
    sounds, sprites = t["sounds"][0], t["sprites"][0]
    patterns, fonts = t["patterns"][0], t["fonts"][0]

    doc = load_doc(data_dir, "save_points.json")
    if doc is not None:
        ids = set()
        for i, r in rows_of("save_points", doc, count=26):
            if r.get("room") not in rooms:
                err(f"save_points[{i}]: no room named {r.get('room')!r}")
            if not is_int(r.get("id")) or r["id"] in ids:
                err(f"save_points[{i}]: id {r.get('id')!r} missing or given twice")
            ids.add(r.get("id"))
            if not all(isinstance(r.get(k), NUM) for k in ("x", "y")):
                err(f"save_points[{i}]: x and y must be numbers")

    doc = load_doc(data_dir, "act_texts.json")
    if doc is not None:
        seen = set()
        for i, r in rows_of("act_texts", doc, count=5):
            if r.get("script") not in ACT_SCRIPTS_WITH_TEXT or r.get("script") in seen:
                err(f"act_texts[{i}]: script {r.get('script')!r} takes no text or is given twice")
            seen.add(r.get("script"))
            if not isinstance(r.get("text"), str) or not r["text"]:
                err(f"act_texts[{i}]: no text")

    doc = load_doc(data_dir, "room_music.json")
    if doc is not None:
        seen = set()
        for i, r in rows_of("room_music", doc, count=276):
            room, snd = r.get("room"), r.get("sound")
            if room not in rooms:
                err(f"room_music[{i}]: no room named {room!r}")
            if room in seen:
                err(f"room_music[{i}]: {room} given twice")
            seen.add(room)
            if snd is not None and (snd not in sounds or t["sound_groups"].get(snd) != 0):
                err(f"room_music[{i}]: sound {snd!r} is not a music track")
            if not isinstance(r.get("pitch"), NUM) or r["pitch"] <= 0:
                err(f"room_music[{i}]: pitch {r.get('pitch')!r} is not positive")

    doc = load_doc(data_dir, "skins.json")
    if doc is not None:
        def check_skin(label, r):
            for k in ("down", "up", "right", "left"):
                if r.get(k) not in sprites:
                    err(f"{label}: {k} sprite {r.get(k)!r} not in sprites.json")
            for e in r.get("emotes", []) if isinstance(r.get("emotes"), list) else [None]:
                if e not in sprites:
                    err(f"{label}: emote sprite {e!r} not in sprites.json")
            if r.get("font") not in fonts:
                err(f"{label}: font {r.get('font')!r} not in fonts.json")
            snd = r.get("sounds")
            if not (isinstance(snd, list) and len(snd) == 4 and all(v in sounds for v in snd)):
                err(f"{label}: sounds {snd!r} are not four sounds of sounds.json")
        if not isinstance(doc, dict) or not isinstance(doc.get("fallback"), dict):
            err("skins: no fallback row")
        else:
            check_skin("skins fallback", doc["fallback"])
        keys = set()
        for i, r in rows_of("skins", doc, "rows", 153):
            check_skin(f"skins rows[{i}]", r)
            key = (r.get("skin"), r.get("outfit", 0))
            if key in keys:
                err(f"skins rows[{i}]: skin/outfit {key} given twice")
            keys.add(key)

    doc = load_doc(data_dir, "skin_tables.json")
    if doc is not None:
        for i, r in rows_of("skin_tables", doc, "costumes", 27):
            if not (is_int(r.get("skin")) and 0 <= r["skin"] <= 168 and r.get("outfits") in (1, 2, 3)):
                err(f"skin_tables costumes[{i}]: {r}")
        for i, r in rows_of("skin_tables", doc, "pvp", 7):
            if r.get("pattern") not in patterns:
                err(f"skin_tables pvp[{i}]: pattern {r.get('pattern')!r} not in patterns.json")
        for key, table, what in (("pvp_music", sounds, "sound"), ("pvp_battle_sprite", sprites, "sprite")):
            for i, r in rows_of("skin_tables", doc, key, {"pvp_music": 6, "pvp_battle_sprite": 21}[key]):
                vals = r.get("outfits")
                if not (isinstance(vals, list) and 1 <= len(vals) <= 4 and all(v in table for v in vals)):
                    err(f"skin_tables {key}[{i}]: outfits {vals!r} are not 1 to 4 {what} numbers")


ROOM_KEYS = {"name", "size", "back_colour", "views", "backgrounds", "tiles", "walls", "instances"}
QUOTED_NAME = re.compile(r'\{\s*"([A-Za-z][A-Za-z0-9_]*)"')
KIND_DEF = re.compile(r'add(?:Kind|Described)<[^>]+>\(\s*"([A-Za-z0-9_]+)"')


def game_kinds(root):
    """Kind names: the fixed ones of objects.json and every kind the game code registers."""
    kinds = set()
    for folder in ("core", "player", "online", "battle", "world", "app"):
        for base, _, files in os.walk(os.path.join(root, folder)):
            for fn in files:
                if fn.endswith((".cpp", ".h")):
                    with open(os.path.join(base, fn), encoding="utf-8", errors="replace") as f:
                        text = f.read()
                        kinds.update(KIND_DEF.findall(text))
                        # Kinds registered from a table of names: the game's own start-up
                        # refuses an unknown kind anyway, so a quoted name is enough here.
                        kinds.update(QUOTED_NAME.findall(text))
    return kinds


def check_room_files(data_dir, t):
    rooms_dir = os.path.join(data_dir, "rooms")
    if not os.path.isdir(rooms_dir):
        return 0
    rooms = t["rooms"][1]
    sprites = t["sprites"][1]
    kinds = set(t["objects"][1]) | game_kinds(os.path.join(data_dir, ".."))
    count = 0
    for fn in sorted(os.listdir(rooms_dir)):
        if not fn.endswith(".json"):
            continue
        count += 1
        label = f"rooms/{fn}"
        doc = load_doc(data_dir, os.path.join("rooms", fn))
        if not isinstance(doc, dict):
            err(f"{label}: not an object")
            continue
        for k in set(doc) - ROOM_KEYS:
            err(f"{label}: unknown key {k!r}")
        name = doc.get("name")
        if name not in rooms:
            err(f"{label}: no room named {name!r} in rooms.json")
        if fn != f"{name}.json":
            err(f"{label}: the file of room {name} must be named {name}.json")

        def need_kind(where, k):
            if k not in kinds:
                err(f"{label} {where}: kind {k!r} is neither in objects.json nor registered by the game")

        def need_sprite(where, sp):
            if sp not in sprites:
                err(f"{label} {where}: no sprite named {sp!r} in sprites.json")

        def nums(where, v, n):
            if not (isinstance(v, list) and len(v) == n and all(isinstance(e, NUM) and not isinstance(e, bool) for e in v)):
                err(f"{label} {where}: {v!r} is not {n} numbers")

        views = doc.get("views", [])
        if not isinstance(views, list) or len(views) > 2:
            err(f"{label}: views must be a list of at most two")
            views = []
        for i, v in enumerate(views):
            if isinstance(v, dict) and "follow" in v:
                need_kind(f"views[{i}]", v["follow"])
        for key in ("backgrounds", "tiles"):
            for i, o in enumerate(doc.get(key, [])):
                if not isinstance(o, dict):
                    err(f"{label} {key}[{i}]: not an object")
                    continue
                if key == "tiles" or "sprite" in o:  # a background may be a bare colour layer
                    need_sprite(f"{key}[{i}]", o.get("sprite"))
                if key == "tiles":
                    if ("rect" in o) == ("at" in o):
                        err(f"{label} tiles[{i}]: a tile has either rect or at")
                    elif "rect" in o:
                        nums(f"tiles[{i}] rect", o["rect"], 4)
                    else:
                        nums(f"tiles[{i}] at", o["at"], 2)
        for i, w in enumerate(doc.get("walls", [])):
            if not isinstance(w, dict):
                err(f"{label} walls[{i}]: not an object")
                continue
            need_kind(f"walls[{i}]", w.get("kind", "Solid"))
            if ("rect" in w) == ("poly" in w):
                err(f"{label} walls[{i}]: a wall has either rect or poly")
            elif "rect" in w:
                nums(f"walls[{i}] rect", w["rect"], 4)
            else:
                poly = w["poly"]
                if not isinstance(poly, list) or len(poly) < 3:
                    err(f"{label} walls[{i}]: poly needs at least three points")
                else:
                    for pt in poly:
                        nums(f"walls[{i}] poly", pt, 2)
        for i, o in enumerate(doc.get("instances", [])):
            if not isinstance(o, dict):
                err(f"{label} instances[{i}]: not an object")
                continue
            need_kind(f"instances[{i}]", o.get("kind"))
            nums(f"instances[{i}] at", o.get("at"), 2)
            if not isinstance(o.get("settings", {}), dict):
                err(f"{label} instances[{i}]: settings must be an object")
    return count


# ---- cross-check against the design documents ----

NOT_ROOMS = {"room_spd"}


def md_tables(text):
    """Yield (header cells, body rows) of each pipe table."""
    lines = text.splitlines()
    i = 0
    while i < len(lines) - 1:
        if lines[i].startswith("|") and re.match(r'^\|(\s*:?-+:?\s*\|)+\s*$', lines[i + 1]):
            split = lambda s: [c.strip() for c in s.strip().strip("|").split("|")]
            header, body = split(lines[i]), []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                body.append(split(lines[i]))
                i += 1
            yield header, body
        else:
            i += 1


def scan_docs(docs_dir, t):
    texts = []
    for fn in sorted(os.listdir(docs_dir)):
        if fn.endswith(".md"):
            with open(os.path.join(docs_dir, fn), encoding="utf-8") as f:
                texts.append((fn, f.read()))
    sprites_n, sprites_name = t["sprites"]
    sounds_n, sounds_name = t["sounds"]
    fonts_n, fonts_name = t["fonts"]
    rooms_n, rooms_name = t["rooms"]
    pats_n, pats_name = t["patterns"]
    objs_n, objs_name = t["objects"]
    scr_n, scr_name = t["scripts"]
    sounds_group = t["sound_groups"]
    checked = 0

    def need(kind, table, key, where):
        nonlocal checked
        checked += 1
        if key not in table:
            err(f"docs {where}: {kind} {key!r} not in the tables")

    def pair(kind, by_name, name, n, where):
        nonlocal checked
        checked += 1
        if by_name.get(name) != n:
            err(f"docs {where}: {kind} {name} is {n} there but {by_name.get(name)} in the table")

    for fn, text in texts:
        # names in backticks or double quotes
        for m in re.finditer(r'[`"]((?:spr[A-Z_]|snd[A-Z_]|mus_|room_|fnt_)[A-Za-z0-9_]*)[`"]', text):
            name = m.group(1)
            if name.startswith("sprite") or name == "musDat":
                continue
            if name.startswith("spr"):
                need("sprite", sprites_name, name, fn)
            elif name.startswith("snd") or name.startswith("mus_"):
                need("sound", sounds_name, name, fn)
            elif name.startswith("room_"):
                if name.endswith("_") or name in NOT_ROOMS:
                    continue
                need("room", rooms_name, name, fn)
            elif name.startswith("fnt_"):
                need("font", fonts_name, name, fn)
        for m in re.finditer(r'\[snd:([A-Za-z0-9_]+)\]', text):
            if m.group(1) == "sound":  # the tag's own placeholder
                continue
            need("sound", sounds_name, m.group(1), fn)
        for m in re.finditer(r'\bfont `([A-Za-z0-9_]+)`', text):
            need("font", fonts_name, m.group(1), fn)
        # numbers named in running text
        for m in re.finditer(r'\b(?:base |knob |soul |placeholder |duel |default )?sprites? (\d+)((?:(?:, | and )\d+)*)', text):
            for v in [m.group(1)] + re.findall(r'\d+', m.group(2)):
                need("sprite number", sprites_n, int(v), fn)
        for m in re.finditer(r'\bfont (?:number )?(\d+)', text):
            need("font number", fonts_n, int(m.group(1)), fn)
        for m in re.finditer(r'\b(?:voice|voice sound|sound|track|music) (\d+)\b', text):
            need("sound number", sounds_n, int(m.group(1)), fn)
        for m in re.finditer(r'\bvoices? (\d+)((?:, \d+)*)', text):
            for v in [m.group(1)] + re.findall(r'\d+', m.group(2)):
                need("sound number", sounds_n, int(v), fn)
        # name and number given together
        for name, n in re.findall(r'`(room\w+)` \((?:room |room number )?(\d+)[,)]', text):
            pair("room", rooms_name, name, int(n), fn)
        for n, name in re.findall(r'\b(\d+),? `(room\w+)`', text):
            pair("room", rooms_name, name, int(n), fn)
        for name, n in re.findall(r'`([a-z]\w*_attack\w*|skip_turn|sagarcella_change_state)` \((\d+)\)', text):
            pair("pattern", pats_name, name, int(n), fn)
        for name, n in re.findall(r'^\| `(\w+)` \| (\d+) \|', text, re.M):
            if name in pats_name:
                pair("pattern", pats_name, name, int(n), fn)
        for name, n in re.findall(r'`([A-Z]\w*)` \((?:object number |object )?(\d+)\)', text):
            if name in objs_name:
                pair("object", objs_name, name, int(n), fn)
        for n, name in re.findall(r'object number (\d+) \(`(\w+)`\)', text):
            pair("object", objs_name, name, int(n), fn)
        for name, n in re.findall(r'`(\w+)`[^.`]{0,40}?\bscript number (\d+)', text):
            pair("script", scr_name, name, int(n), fn)
        for n, name in re.findall(r'\bscript (\d+),? `(\w+)`', text):
            pair("script", scr_name, name, int(n), fn)
        for n, name in re.findall(r'^\| (\d+) \| `((?:act_|scr|battle_|fade|switch|trigger)\w*)` \|', text, re.M):
            pair("script", scr_name, name, int(n), fn)

    # Markdown tables: columns whose header names sprites or voices hold numbers of those tables
    for fn, text in texts:
        for header, body in md_tables(text):
            for col, h in enumerate(header):
                if re.search(r'deadSprite|`face`|`sprite_down`|sprite number', h):
                    kind, table = "sprite number", sprites_n
                elif re.search(r'`sound(\[0\])?`|voice', h) and "font" not in h:
                    kind, table = "sound number", sounds_n
                else:
                    continue
                for row in body:
                    if col < len(row) and re.fullmatch(r'[\d ,/]+', row[col]):
                        for v in re.findall(r'\d+', row[col]):
                            need(kind, table, int(v), fn)
        for line in text.splitlines():
            if line.startswith("- Typing voices:"):
                for v in re.findall(r'(?:Voice |; |^|: )(\d+)(?=[: ])', line.split(":", 1)[1]):
                    need("sound number", sounds_n, int(v), fn)
                for grp in re.findall(r'((?:\d+, ){3}\d+) in', line):
                    for v in re.findall(r'\d+', grp):
                        need("sound number", sounds_n, int(v), fn)
            if "sprite" in line:
                for v in re.findall(r'\b(?:down|up|right|left|emotes) (\d{3,4})\b', line):
                    need("sprite number", sprites_n, int(v), fn)
                for v in re.findall(r'`(?:sprite_\w+|face\[0\])` (\d+)', line):
                    need("sprite number", sprites_n, int(v), fn)
                for lo, hi in re.findall(r'skin sprites (\d+) to (\d+)', line):
                    for v in range(int(lo), int(hi) + 1):
                        need("sprite number", sprites_n, v, fn)

    # the numbered tables of the skin and duel data
    for fn, text in texts:
        m = re.search(r'`PvPBattleSprite`, the entries other than 256:(.*?)\n\n\S', text, re.S)
        if m:
            for line in m.group(1).splitlines():
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                for c in cells[1:]:
                    if c.isdigit():
                        need("sprite number", sprites_n, int(c), fn)
        m = re.search(r'`PvPMusic`, the entries other than 1:(.*?)\n\n\S', text, re.S)
        if m:
            for line in m.group(1).splitlines():
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                for c in cells[1:]:
                    if c.isdigit():
                        need("sound number", sounds_n, int(c), fn)
        m = re.search(r'The music table, grouped by track(.*?)\n\n', text, re.S)
        if m:
            for tr in re.findall(r'^\| (\d+) \|', m.group(1), re.M):
                need("sound number", sounds_n, int(tr), fn)
                if int(tr) in sounds_n and sounds_group.get(int(tr)) != 0:
                    err(f"docs {fn}: room track {tr} is not in the music group")
    return checked


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--data", default=os.path.join(here, "..", "data"))
    ap.add_argument("--docs", default=None, help="directory of Markdown design documents to cross-check")
    a = ap.parse_args()
    t = check_tables(a.data)
    counts = {k: len(v[0]) for k, v in t.items() if k != "sound_groups"}
    check_world_tables(a.data, t)
    check_area_names(a.data, t)
    checked = scan_docs(a.docs, t) if a.docs else 0
    for e in errors:
        print("ERROR:", e)
    print("rows:", ", ".join(f"{k} {v}" for k, v in counts.items()))
    if a.docs:
        print(f"document references checked: {checked}")
    print("OK" if not errors else f"{len(errors)} problem(s)")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
