#!/usr/bin/env python3
"""Checks of the world tables and the room files (run by CI through ctest).

  tools/check_world.py counts        the tables against the counts the world is built on
  tools/check_world.py graph         every area room reachable on foot from the Lobby
  tools/check_world.py walk          per room file: arrival points free and off doors,
                                     every door reachable from every arrival point
  tools/check_world.py exits         a few exact exits walked through both room files
  tools/check_world.py styles        each room's layout style keeps its rules (layout_styles.json)
  tools/check_world.py all           everything above

Exit status 0 when everything passes.
"""
import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldlib as wl  # noqa: E402

errors = []


def err(msg):
    errors.append(msg)


def expect(what, got, want):
    if got != want:
        err(f"{what}: {got}, expected {want}")


FIGURE_TALKERS = {"NPC", "obj_npc", "obj_npc_2", "obj_npc_3"}
TALKED_TO = {"NPC", "obj_save_point", "SecretPassage", "obj_CrossTuvrisNpc", "obj_swaptuvris_npc"}
EMPTY = set(range(255, 289)) | {335, 336, 343}
AREA_NUMBERS = {23} | set(range(25, 255)) | set(range(289, 335)) | (set(range(337, 365)) - {343})


# ---- counts ----

def check_counts(t):
    expect("area rooms", len(t.areas), 304)
    expect("area room numbers", {a["n"] for a in t.areas} == AREA_NUMBERS, True)
    for a in t.areas:
        if t.room_names.get(a["n"]) != a["name"]:
            err(f"area room {a['n']} is {a['name']} but {t.room_names.get(a['n'])} in rooms.json")
    group_of = {a["n"]: a["group"] for a in t.areas}
    per = collections.defaultdict(collections.Counter)
    for a in t.areas:
        per[a["group"]]["rooms"] += 1
    for e in t.exits:
        per[group_of[e["room"]]]["exits"] += 1
    for s in t.shops:
        per[group_of[s["room"]]]["shop_entrances"] += 1
    for s in t.saves:
        per[group_of[s["room"]]]["save_points"] += 1
    for k in t.talkers:
        per[group_of[k["room"]]]["talkers"] += 1
    for g in t.groups:
        for field in ("rooms", "exits", "shop_entrances", "save_points", "talkers"):
            expect(f"{g['group']} {field}", per[g["group"]][field], g[field])
    expect("groups", len(t.groups), 14)
    totals = {f: sum(g[f] for g in t.groups) for f in ("rooms", "exits", "shop_entrances", "save_points", "talkers")}
    expect("totals", totals, {"rooms": 304, "exits": 650, "shop_entrances": 6, "save_points": 26, "talkers": 336})
    # a group's rooms have consecutive numbers
    order = sorted(t.areas, key=lambda a: a["n"])
    seen = []
    for a in order:
        if not seen or seen[-1] != a["group"]:
            if a["group"] in seen:
                err(f"group {a['group']} is not one run of numbers (at {a['n']})")
            seen.append(a["group"])

    # doors
    expect("doors without a target of their own", [(e["room"], e["dest_x"], e["dest_y"]) for e in t.exits
                                                   if e["path_dest"] is None], [(321, 760, 1550)])
    kept = [e for e in t.exits if "player" in (e["dest_x"], e["dest_y"])]
    expect("doors that keep a coordinate", len(kept), 18)
    expect("doors that keep both", [e for e in kept if e["dest_x"] == e["dest_y"]], [])
    expect("doors at half the view width", sorted(e["room"] for e in t.exits if e["dest_x"] == "half_view_width"),
           [54, 55, 56, 57])
    expect("doors into their own room", sorted((e["dest_x"], e["dest_y"]) for e in t.exits if e["path_dest"] == e["room"]),
           [(676, 150), (2280, 150)])
    for e in t.exits:
        tgt = t.target(e)
        if tgt not in AREA_NUMBERS:
            err(f"exit of {e['room']} leads to {tgt}, not an area room")
        back = any(t.target(b) == e["room"] for b in t.exits_of(tgt))
        if e.get("one_way") and back:
            err(f"exit {e['room']} -> {tgt} is marked one-way but {tgt} has a door back")
    orders = collections.defaultdict(list)
    for e in t.exits + t.shops:
        orders[e["room"]].append(e["order"])
    for r, o in orders.items():
        if sorted(o) != list(range(len(o))):
            err(f"room {r}: door order {sorted(o)} has gaps or repeats")
    expect("shop rooms", sorted(s["room"] for s in t.shops), [23, 41, 73, 133, 136, 182])
    expect("shop targets", {(s["path_dest"], s["dest_x"], s["dest_y"]) for s in t.shops}, {(20, 0, 0)})
    sroom, s = t.staff_exit()
    expect("staff exit", (sroom, s and s["at"], s and s["path_dest"], s and (s["dest_x"], s["dest_y"])),
           (73, [764, 65], 76, (160, 225)))

    # save points
    expect("save ids", sorted(s["save_id"] for s in t.saves), list(range(26)))
    table = wl.save_table()
    for s in t.saves:
        if s["save_id"] == 0:
            continue
        row = table.get(s["save_id"])
        if not row or t.room_numbers.get(row[0]) != s["room"]:
            err(f"save {s['save_id']}: room {s['room']} but the save table says {row}")

    # talkers
    forms = collections.Counter(k["form"] for k in t.talkers)
    expect("talker forms", dict(sorted(forms.items())),
           {"F11": 1, "F2": 1, "P1": 127, "P2": 59, "P3": 17, "P4": 1, "P6": 3, "P7": 2, "P9": 1,
            "T": 116, "T2": 7, "T3": 1})
    expect("Spanish talkers", sum(k["lang"] == "es" for k in t.talkers), 11)
    for k in t.talkers:
        st = k["settings"]
        f = k["form"]
        if f[0] == "P":
            want = {f"text[{p}]" for p in range(k["pages"])}
        elif f[0] == "F":
            want = {f"{fld}[{p}]" for p in range(k["pages"]) for fld in ("text", "face", "face_index", "font", "sound", "code")}
        else:
            want = {"text", "text2", "text3"} - ({"text2", "text3"} if f == "T" else {"text3"} if f == "T2" else set())
        if set(st) != want:
            err(f"talker {k['room']}/{k['index']} ({f}): fields {sorted(st)}")
        for key, v in st.items():
            if key.startswith("text") and isinstance(v, str) and v.startswith("* "):
                err(f"talker {k['room']}/{k['index']}: {key} starts with the box's own \"* \"")
    built = [k for k in t.talkers if "page_at_setup" in k]
    expect("pages built at set-up", [(k["room"], k["index"]) for k in built], [(116, 0)])
    faces = {k["room"]: k for k in t.talkers if k["form"][0] == "F"}
    expect("face talker rooms", sorted(faces), [340, 364])
    if 364 in faces:
        expect("faces of the eleven pages", [faces[364]["settings"][f"face[{p}]"] for p in range(11)],
               [858, 855, 858, 0, 0, 0, 0, 857, 854, 858, 856])

    # the other placed instances and the count of all of them
    expect("wall passages", [(p["room"], p["dest"], p["path_x"], p["path_y"]) for p in t.passages],
           [(63, 64, 159, 229), (345, 347, 164, 218)])
    expect("encounter zones", [(z["room"], z["steps"], z["category"]) for z in t.zones],
           [(69, 2, 1), (156, 4, 3), (157, 4, 3), (158, 4, 3), (159, 4, 3)])
    expect("wall masks", len(t.masks), 17)
    expect("props", len(t.props), 14)
    small = collections.Counter(s["kind"] for s in t.small)
    expect("small settings", dict(small), {"obj_ruins_trap": 5, "obj_tuvris_trashcan": 3, "obj_npc_sound": 4,
                                           "obj_staff_only": 1})
    for m in t.masks + [{"sprite_index": p["settings"]["sprite_index"]} for p in t.props
                        if "sprite_index" in p["settings"]]:
        if m["sprite_index"] not in t.sprites:
            err(f"sprite {m['sprite_index']} not in sprites.json")
    rows = {"exits.json": len(t.exits), "shop_entrances.json": len(t.shops), "save_points.json": len(t.saves),
            "talkers.json": len(t.talkers), "wall_passages.json": len(t.passages), "encounter_zones.json": len(t.zones),
            "wall_masks.json": len(t.masks), "props.json": len(t.props), "small_settings.json": len(t.small)}
    by_file = collections.Counter()
    for k in t.kinds:
        by_file[k["file"]] += k["count"]
    expect("placed instances by file", dict(by_file), rows)
    expect("placed instances with settings", sum(k["count"] for k in t.kinds), 1069)


# ---- the graph ----

def edges(t):
    out = collections.defaultdict(set)
    for e in t.exits:
        out[e["room"]].add(t.target(e))
    for p in t.passages:
        out[p["room"]].add(p["dest"])
    sroom, s = t.staff_exit()
    out[sroom].add(s["path_dest"])
    return out


def reach(graph, start):
    seen, todo = {start}, [start]
    while todo:
        r = todo.pop()
        for n in graph.get(r, ()):
            if n not in seen:
                seen.add(n)
                todo.append(n)
    return seen


def check_graph(t):
    g = edges(t)
    got = reach(g, wl.LOBBY)
    missing = sorted(AREA_NUMBERS - got)
    if missing:
        err(f"rooms not reachable from the Lobby: {[t.room_names[m] for m in missing]}")
    if got & EMPTY:
        err(f"empty rooms reached: {sorted(got & EMPTY)}")
    # without the two passages and the staff exit exactly the rooms behind them fall away
    doors_only = collections.defaultdict(set)
    for e in t.exits:
        doors_only[e["room"]].add(t.target(e))
    expect("rooms reached by doors alone, missing", sorted(AREA_NUMBERS - reach(doors_only, wl.LOBBY)),
           [64, 76, 77, 78, 347])
    alt = {337, 338, 339, 340} | (set(range(341, 365)) - {343})
    expect("alternate rooms off the hub by doors", sorted(alt - reach(doors_only, 337)), [347])
    expect("doors into the Lobby", sorted(e["room"] for e in t.exits if t.target(e) == wl.LOBBY), [321])


# ---- the room files ----

class RoomFiles:
    def __init__(self, t, rooms_dir):
        self.t, self.dir = t, rooms_dir
        self.cache = {}

    def room(self, n):
        if n not in self.cache:
            self.cache[n] = wl.load_room(self.t.room_names[n], self.dir)
        return self.cache[n]

    def doors(self, n):
        """(instance or None, rect) of every door of room n, in file order; the staff exit last."""
        out = [(i, wl.door_rect(i, self.t.sprites)) for i in self.room(n).get("instances", [])
               if i["kind"] in ("Pathway", "Shopway", "Saveway")]
        sroom, s = self.t.staff_exit()
        if sroom == n:
            x, y = s["at"]
            d = self.t.sprites[wl.DOOR_SPRITE]
            out.append((None, (x, y, x + d["w"], y + d["h"])))
        return out


def touch_range(rect, axis, box):
    """Coordinates on `axis` at which the avatar's box overlaps the door rect."""
    if axis == "x":
        return rect[0] - box[2] + 1, rect[2] - box[0] - 1
    return rect[1] - box[3] + 1, rect[3] - box[1] - 1


def arrivals(t, files, n, box):
    """(x, y, why) for every arrival point into room n, kept coordinates sampled over the door."""
    out = []
    for e in t.exits:
        if t.target(e) != n:
            continue
        src = files.doors(e["room"])
        inst = next((i for i, _ in src if i and i["kind"] == "Pathway" and i.get("_order") == e["order"]), None)
        rect = dict((id(i), r) for i, r in src).get(id(inst))
        x, y = wl.arrival_value(e["dest_x"]), wl.arrival_value(e["dest_y"])
        why = f"door {e['order']} of {t.room_names[e['room']]}"
        if "player" in (x, y):
            axis = "x" if x == "player" else "y"
            lo, hi = touch_range(rect, axis, box)
            for v in sorted({lo, (lo + hi) // 2, hi}):
                out.append((v, y, why) if axis == "x" else (x, v, why))
        else:
            out.append((x, y, why))
    for p in t.passages:
        if p["dest"] == n:
            out.append((p["path_x"], p["path_y"], "wall passage"))
    sroom, s = t.staff_exit()
    if s["path_dest"] == n:
        out.append((s["dest_x"], s["dest_y"], "staff exit"))
    for sid, (r, x, y) in wl.save_table().items():
        if t.room_numbers[r] == n:
            out.append((x, y, f"load of save {sid}"))
    out += [(x, y, "warp") for r, x, y in wl.WARP_POINTS if r == n]
    if n == wl.LOBBY:
        out.append((188, 273, "start point"))
    room = files.room(n)
    for i in room.get("instances", []):
        if i["kind"] == "obj_ruins_trap":
            landing = i["settings"].get("target", 550) + 4
            out.append((i["at"][0] + 10, landing, "trapdoor landing"))
        if i["kind"] == "Shopway":
            r = wl.door_rect(i, t.sprites)
            # coming back from the shop: the door's centre, 10 below where the avatar touched it
            out.append(((r[0] + r[2]) // 2, r[3] - box[1] - 1 + 10, "back from the shop"))
    return out


def tag_orders(t, files):
    """Match each room file's Pathway/Shopway instances to the exit and shop rows, in order."""
    for a in t.areas:
        n = a["n"]
        want = sorted([("Pathway", e) for e in t.exits_of(n)] + [("Shopway", s) for s in t.shops if s["room"] == n],
                      key=lambda p: p[1]["order"])
        got = [i for i in files.room(n).get("instances", []) if i["kind"] in ("Pathway", "Shopway")]
        if [k for k, _ in want] != [i["kind"] for i in got]:
            err(f"{a['name']}: doors {[i['kind'] for i in got]} but the tables give {[k for k, _ in want]}")
            continue
        for (k, row), inst in zip(want, got):
            inst["_order"] = row["order"]
            st = inst.get("settings", {})
            for f in ("path_dest", "dest_x", "dest_y"):
                v = wl.arrival_value(row[f]) if f != "path_dest" else row[f]
                if v is None:
                    if f in st:
                        err(f"{a['name']}: door {row['order']} sets {f} but has no target of its own")
                elif st.get(f) != v:
                    err(f"{a['name']}: door {row['order']} {f} is {st.get(f)!r}, expected {v!r}")


def check_placed(t, files):
    """Every placed instance of the tables stands in its room file with its settings."""
    for a in t.areas:
        n = a["n"]
        inst = files.room(n).get("instances", [])
        # a talker's figure is room art, not a table value
        art = lambda i: {k: v for k, v in i.get("settings", {}).items()
                         if not (k == "sprite_index" and i["kind"] in FIGURE_TALKERS)}
        have = collections.Counter((i["kind"], repr(sorted(art(i).items()))) for i in inst)
        want = collections.Counter()
        for s in t.saves:
            if s["room"] == n:
                want[("obj_save_point", repr(sorted({"save_id": s["save_id"], "place": s["place"]}.items())))] += 1
        for k in t.talkers:
            if k["room"] == n:
                want[(k["kind"], repr(sorted(k["settings"].items())))] += 1
        for z in t.zones:
            if z["room"] == n:
                want[(z["kind"], repr(sorted({"steps": z["steps"], "category": z["category"]}.items())))] += 1
        for m in t.masks:
            if m["room"] != n:
                continue
            # the wall that carries the room's mask sprite, its shape drawn in the file
            shaped = [w for w in files.room(n).get("walls", []) if w.get("sprite") == m["sprite_index"]]
            if len(shaped) != 1 or "poly" not in shaped[0] or shaped[0].get("kind", "Solid") != m["kind"]:
                err(f"{a['name']}: no one {m['kind']} wall shaped as {m['sprite_index']}")
        for p in t.props + t.small:
            if p["room"] == n:
                want[(p["kind"], repr(sorted(p["settings"].items())))] += 1
        for p in t.passages:
            if p["room"] == n:
                st = {k: p[k] for k in ("question", "text", "dest", "path_x", "path_y")}
                want[(p["kind"], repr(sorted(st.items())))] += 1
        lacking = want - have
        if lacking:
            err(f"{a['name']}: placed instances missing from the room file: {list(lacking)[:3]}")
        for i in inst:
            if not isinstance(i.get("at"), list) or len(i["at"]) != 2:
                err(f"{a['name']}: instance {i['kind']} without a position")


def check_walk(t, rooms_dir):
    files = RoomFiles(t, rooms_dir)
    box = wl.avatar_box()
    tag_orders(t, files)
    check_placed(t, files)
    checked = 0
    for a in t.areas:
        n = a["n"]
        room = files.room(n)
        W, H = room["size"]
        if room["name"] != a["name"]:
            err(f"{a['name']}.json names itself {room['name']}")
        walls = wl.wall_rects(room)
        doors = [r for _, r in files.doors(n)]
        for i in range(len(doors)):
            for j in range(i + 1, len(doors)):
                if wl.inter(doors[i], doors[j]):
                    err(f"{a['name']}: doors {i} and {j} overlap")
        # the avatar can walk up to everything it talks to
        talk = [i for i in room.get("instances", []) if i["kind"] in TALKED_TO or i["kind"].startswith("obj_npc")]
        probes = [tuple(i["at"]) for i in talk]
        for k, (x, y, why) in enumerate(arrivals(t, files, n, box)):
            state, reached = wl.walk(W, H, walls, doors, (x, y), box, probes if k == 0 else ())
            checked += 1
            if state != "ok":
                err(f"{a['name']}: {why} at ({x}, {y}) stands {'on a wall' if state == 'blocked' else 'on a door'}")
                continue
            got = {r for r in reached if not isinstance(r, tuple)}
            if len(got) != len(doors):
                miss = [d for d in range(len(doors)) if d not in got]
                err(f"{a['name']}: from {why} at ({x}, {y}) doors {miss} cannot be reached")
            if k == 0:
                for p, inst in enumerate(talk):
                    if ("probe", p) not in reached:
                        err(f"{a['name']}: {inst['kind']} at {inst['at']} stands where the avatar cannot walk")
    return checked


# ---- exact exits ----

def pass_door(t, files, n, order, at):
    """The arrival point of walking into door `order` of room n at avatar position `at`."""
    inst = next(i for i in files.room(n)["instances"] if i.get("_order") == order)
    r = wl.door_rect(inst, t.sprites)
    box = wl.box_at(at[0], at[1], wl.avatar_box())
    if not wl.inter(r, box):
        err(f"{t.room_names[n]}: an avatar at {at} does not touch door {order} at {r}")
    st = inst["settings"]
    dx, dy = st.get("dest_x", 20), st.get("dest_y", 20)
    return st.get("path_dest", wl.LOBBY), (at[0] if dx == "player" else dx, at[1] if dy == "player" else dy)


def check_exits(t, rooms_dir):
    files = RoomFiles(t, rooms_dir)
    tag_orders(t, files)
    box = wl.avatar_box()
    # the ruins door from the wobbrel room into the long corridor, touched at y 200
    wob, corridor = t.room_numbers["room_ruins_wobbrel"], t.room_numbers["room_ruins_long_corridor"]
    e = next(e for e in t.exits_of(wob) if e["path_dest"] == corridor)
    inst = next(i for i in files.room(wob)["instances"] if i.get("_order") == e["order"])
    r = wl.door_rect(inst, t.sprites)
    x = r[0] - box[2] + 1 if r[0] > files.room(wob)["size"][0] // 2 else r[2] - box[0] - 1
    room, point = pass_door(t, files, wob, e["order"], (x, 200))
    expect("wobbrel to corridor", (room, point), (corridor, (2480, 200)))
    cr = files.room(corridor)
    state, reached = wl.walk(cr["size"][0], cr["size"][1], wl.wall_rects(cr), [d for _, d in files.doors(corridor)],
                             point, box)
    expect("arrival in the corridor at (2480, 200)", (state, len(reached)), ("ok", len(files.doors(corridor))))
    if cr["size"][0] <= 2000:
        err(f"room_ruins_long_corridor is {cr['size'][0]} wide, not over 2000")
    # the closet's door without a target of its own leads to the Lobby at (760, 1550)
    closet = t.room_numbers["room_insidecloset"]
    e = next(e for e in t.exits_of(closet) if e["path_dest"] is None)
    inst = next(i for i in files.room(closet)["instances"] if i.get("_order") == e["order"])
    if "path_dest" in inst["settings"]:
        err("the closet's Lobby door sets path_dest")
    r = wl.door_rect(inst, t.sprites)
    room, point = pass_door(t, files, closet, e["order"], ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2))
    expect("closet to Lobby", (room, point), (wl.LOBBY, (760, 1550)))
    lobby = files.room(wl.LOBBY)
    state, reached = wl.walk(lobby["size"][0], lobby["size"][1], wl.wall_rects(lobby),
                             [d for _, d in files.doors(wl.LOBBY)], point, box)
    expect("arrival in the Lobby at (760, 1550)", (state, len(reached)), ("ok", len(files.doors(wl.LOBBY))))
    # the staff exit: a staff member arrives in the staff room at (160, 225)
    team = files.room(76)
    state, _ = wl.walk(team["size"][0], team["size"][1], wl.wall_rects(team), [d for _, d in files.doors(76)],
                       (160, 225), box)
    expect("staff arrival", state, "ok")


# ---- layout styles ----

OPEN_SHARE = {"hub": 0.75, "town": 0.6, "open": 0.6}
STYLE_NAMES = {"hub", "town", "ruins", "open", "waterfall", "platforms", "interior"}


def floor_share(room, walls):
    W, H = room["size"]
    g = wl.Grid(walls, (0, 0, W, H))
    for r in walls:
        g.paint(r, 1)
    free = 0
    for j in range(g.ny):
        for i in range(g.nx):
            if g.cell[j][i] == 0:
                free += (g.xs[i + 1] - g.xs[i]) * (g.ys[j + 1] - g.ys[j])
    return free / (W * H)


def check_styles(t, rooms_dir):
    styles = wl.world("layout_styles.json") if rooms_dir == wl.ROOMS_DIR else \
        wl.load_json(os.path.join(t.data, "world", "layout_styles.json"))
    if set(styles["groups"]) != {g["group"] for g in t.groups}:
        err(f"layout styles: groups {sorted(styles['groups'])} are not the area groups")
    for name, st in list(styles["groups"].items()) + list(styles["rooms"].items()):
        if st not in STYLE_NAMES:
            err(f"layout styles: {name} has no style {st!r}")
        if name.startswith("room_") and name not in t.room_numbers:
            err(f"layout styles: no room {name}")
    files = RoomFiles(t, rooms_dir)
    style_of = lambda n: styles["rooms"].get(t.room_names[n]) or styles["groups"][t.area_by_n[n]["group"]]
    box = wl.avatar_box()
    for a in t.areas:
        n, name = a["n"], a["name"]
        room = files.room(n)
        st = style_of(n)
        walls = wl.wall_rects(room)
        doors = files.doors(n)
        decor = [x for x in room.get("tiles", []) if "at" in x]
        plain = st != "interior" and not decor   # the tool's plain fallback has no decor
        if st in OPEN_SHARE and not plain:
            share = floor_share(room, walls)
            if share < OPEN_SHARE[st]:
                err(f"{name} ({st}): {share:.0%} of the room is walkable, under {OPEN_SHARE[st]:.0%}")
        if st == "town" and not plain:
            # a door into an interior is cut into a building's front: walls close it on three
            # sides and the street lies in front of it
            for inst, r in doors:
                if inst is None or inst["kind"] not in ("Pathway", "Shopway"):
                    continue
                tgt = inst["settings"].get("path_dest", wl.LOBBY)
                if inst["kind"] == "Pathway" and style_of(tgt) != "interior":
                    continue
                if r[1] <= 2:
                    continue   # at the rim: the way in is the room's edge
                above = (r[0], r[1] - 1, r[2], r[1])
                left, right = (r[0] - 1, r[1], r[0], r[3]), (r[2], r[1], r[2] + 1, r[3])
                front = (r[0] + 2, r[3], r[2] - 2, r[3] + 1)
                if not all(any(wl.inter(x, w) for w in walls) for x in (above, left, right)):
                    err(f"{name}: the door to {t.room_names.get(tgt, tgt)} at {r} is not in a building's front")
                if any(wl.inter(front, w) for w in walls):
                    err(f"{name}: the door to {t.room_names.get(tgt, tgt)} at {r} has a wall in front of it")
        # decor keeps clear of doors and of the ground round every talker
        talk = [i for i in room.get("instances", []) if i["kind"] in TALKED_TO or i["kind"].startswith("obj_npc")]
        for i in talk:
            x, y = i["at"]
            ring = (x - 14, y - 20, x + 14, y + 20)
            feet = [f for f in walls if wl.inter(f, ring)]
            sides = [(x - 14, y - 4, x - 13, y + 4), (x + 13, y - 4, x + 14, y + 4), (x - 4, y + 19, x + 4, y + 20)]
            if all(any(wl.inter(sd, f) for f in feet) for sd in sides):
                err(f"{name}: {i['kind']} at {i['at']} is walled in on three sides")
        for d in decor:
            sp = t.sprites[d["sprite"]]
            pic = (d["at"][0], d["at"][1], d["at"][0] + sp["w"], d["at"][1] + sp["h"])
            for _, r in doors:
                if wl.inter(pic, r):
                    err(f"{name}: decor {d['sprite']} at {d['at']} covers a door")
        if st == "interior":
            W, H = room["size"]
            if not any(r[0] <= 0 and r[1] <= 0 for r in walls) and W * H > 0 and floor_share(room, walls) > 0.97:
                err(f"{name} (interior): no walls round the room")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=["counts", "graph", "walk", "exits", "styles", "all"])
    ap.add_argument("--data", default=wl.DATA)
    ap.add_argument("--rooms", default=None, help="folder of room files (default: DATA/rooms)")
    a = ap.parse_args()
    t = wl.Tables(a.data)
    rooms_dir = a.rooms or os.path.join(a.data, "rooms")
    if a.what in ("counts", "all"):
        check_counts(t)
    if a.what in ("graph", "all"):
        check_graph(t)
    if a.what in ("walk", "all"):
        print(f"arrival points walked: {check_walk(t, rooms_dir)}")
    if a.what in ("exits", "all"):
        check_exits(t, rooms_dir)
    if a.what in ("styles", "all"):
        check_styles(t, rooms_dir)
    for e in errors:
        print("ERROR:", e)
    print("OK" if not errors else f"{len(errors)} problem(s)")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
