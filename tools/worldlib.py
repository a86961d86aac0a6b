"""Shared reading of the world tables and the room geometry checks.

Used by gen_rooms.py (which authors the room files), render_rooms.py and
check_world.py (the CI checks). Plain Python, no third-party modules.
"""
import bisect
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
DATA = os.path.join(ROOT, "data")
WORLD = os.path.join(DATA, "world")
ROOMS_DIR = os.path.join(DATA, "rooms")

VIEW_W, VIEW_H = 320, 240   # view 0 of every area room (shown at 640 x 480)
DOOR_SPRITE = "sprDoor"     # 20 x 20, origin at its top-left corner
LOBBY = 23


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def world(name):
    return load_json(os.path.join(WORLD, name))


class Tables:
    """Every table of data/world plus the room and sprite numbers."""

    def __init__(self, data_dir=DATA):
        self.data = data_dir
        w = os.path.join(data_dir, "world")
        rd = lambda n: load_json(os.path.join(w, n))
        self.room_names = {r["n"]: r["name"] for r in load_json(os.path.join(data_dir, "rooms.json"))}
        self.room_numbers = {v: k for k, v in self.room_names.items()}
        self.sprites = {r["name"]: r for r in load_json(os.path.join(data_dir, "sprites.json"))}
        self.areas = rd("area_rooms.json")
        self.groups = rd("area_groups.json")
        self.exits = rd("exits.json")
        self.shops = rd("shop_entrances.json")
        self.saves = rd("save_points.json")
        self.talkers = rd("talkers.json")
        self.passages = rd("wall_passages.json")
        self.zones = rd("encounter_zones.json")
        self.masks = rd("wall_masks.json")
        self.props = rd("props.json")
        self.small = rd("small_settings.json")
        self.kinds = rd("placed_kinds.json")
        self.placements = rd("placements.json")
        self.area_by_n = {a["n"]: a for a in self.areas}

    def exits_of(self, room):
        return sorted([e for e in self.exits if e["room"] == room], key=lambda e: e["order"])

    def target(self, e):
        return LOBBY if e["path_dest"] is None else e["path_dest"]

    def staff_exit(self):
        for a in self.areas:
            s = a.get("setup", {}).get("staff_exit")
            if s:
                return a["n"], s
        return None, None


def avatar_box():
    """The avatar's collision box relative to its position: (left, top, right, bottom), half-open."""
    s = load_json(os.path.join(DATA, "sprites.json"))
    row = next(r for r in s if r["n"] == 407)   # every skin sprite shares this box
    l, t, r, b = row["bbox"]
    return (l - row["ox"], t - row["oy"], r + 1 - row["ox"], b + 1 - row["oy"])


def arrival_value(v, source_room_view_w=VIEW_W):
    if v == "half_view_width":
        return source_room_view_w // 2
    return v


# ---- rectangles: (x0, y0, x1, y1), half-open, integers ----

def inter(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def grow(r, d):
    return (r[0] - d, r[1] - d, r[2] + d, r[3] + d)


def box_at(x, y, box):
    return (x + box[0], y + box[1], x + box[2], y + box[3])


class Grid:
    """Compressed grid over rectangle edges; each cell holds a small integer mark."""

    def __init__(self, rects, bounds):
        xs = {bounds[0], bounds[2]}
        ys = {bounds[1], bounds[3]}
        for r in rects:
            xs.update((min(max(r[0], bounds[0]), bounds[2]), min(max(r[2], bounds[0]), bounds[2])))
            ys.update((min(max(r[1], bounds[1]), bounds[3]), min(max(r[3], bounds[1]), bounds[3])))
        self.xs, self.ys = sorted(xs), sorted(ys)
        self.nx, self.ny = len(self.xs) - 1, len(self.ys) - 1
        self.cell = [[0] * self.nx for _ in range(self.ny)]

    def span(self, r):
        i0 = bisect.bisect_left(self.xs, max(r[0], self.xs[0]))
        i1 = bisect.bisect_left(self.xs, min(r[2], self.xs[-1]))
        j0 = bisect.bisect_left(self.ys, max(r[1], self.ys[0]))
        j1 = bisect.bisect_left(self.ys, min(r[3], self.ys[-1]))
        return i0, i1, j0, j1

    def paint(self, r, mark, only=None):
        i0, i1, j0, j1 = self.span(r)
        for j in range(j0, j1):
            row = self.cell[j]
            for i in range(i0, i1):
                if only is None or row[i] == only:
                    row[i] = mark

    def locate(self, x, y):
        i = bisect.bisect_right(self.xs, x) - 1
        j = bisect.bisect_right(self.ys, y) - 1
        if 0 <= i < self.nx and 0 <= j < self.ny:
            return i, j
        return None

    def rects_of(self, mark):
        """Cells of one mark merged into rectangles (row runs, then stacked)."""
        runs = []
        for j in range(self.ny):
            row, i = self.cell[j], 0
            while i < self.nx:
                if row[i] == mark:
                    k = i
                    while k < self.nx and row[k] == mark:
                        k += 1
                    runs.append((i, k, j))
                    i = k
                else:
                    i += 1
        open_, out = {}, []
        for i, k, j in runs:
            key = (i, k)
            if key in open_ and open_[key][1] == j:
                open_[key] = (open_[key][0], j + 1)
            else:
                if key in open_:
                    out.append((i, k) + open_[key])
                open_[key] = (j, j + 1)
        for (i, k), (j0, j1) in open_.items():
            out.append((i, k, j0, j1))
        return sorted((self.xs[i], self.ys[j0], self.xs[k], self.ys[j1]) for i, k, j0, j1 in out)


def walk(width, height, walls, doors, start, box, probes=()):
    """Which doors an avatar standing at `start` reaches on foot.

    Works in the avatar's configuration space: a position is blocked when its box overlaps a
    wall or leaves the room, and touching a door ends the walk there (the door fires on first
    contact). Returns (state, reached) where state is "ok", "blocked" (the start overlaps a wall)
    or "on_door" (the start touches a door), and reached the set of door indices. With `probes`
    (positions), reached also holds ("probe", k) for each probe the avatar can stand on.
    """
    bx0, by0, bx1, by1 = box
    # positions p with box(p) overlapping r: r.x0 - bx1 < p.x < r.x1 - bx0
    cfg = lambda r: (r[0] - bx1 + 1, r[1] - by1 + 1, r[2] - bx0, r[3] - by0)
    frame = [(-10 ** 5, -10 ** 5, 0, 10 ** 5), (width, -10 ** 5, 10 ** 5, 10 ** 5),
             (-10 ** 5, -10 ** 5, 10 ** 5, 0), (-10 ** 5, height, 10 ** 5, 10 ** 5)]
    blocked = [cfg(r) for r in list(walls) + frame]
    goals = [cfg(d) for d in doors]
    bounds = (-bx0, -by0, width - bx1 + 1, height - by1 + 1)
    g = Grid(blocked + goals + [(x, y, x + 1, y + 1) for x, y in probes], bounds)
    BLOCK = 1
    for r in blocked:
        g.paint(r, BLOCK)
    goal_of = {}
    for k, r in enumerate(goals):
        i0, i1, j0, j1 = g.span(r)
        for j in range(j0, j1):
            for i in range(i0, i1):
                if g.cell[j][i] != BLOCK:
                    goal_of.setdefault((i, j), set()).add(k)
    c = g.locate(*start)
    if c is None or g.cell[c[1]][c[0]] == BLOCK:
        return "blocked", set()
    if c in goal_of:
        return "on_door", set()
    seen, stack, reached = {c}, [c], set()
    while stack:
        i, j = stack.pop()
        for ni, nj in ((i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)):
            if 0 <= ni < g.nx and 0 <= nj < g.ny and (ni, nj) not in seen and g.cell[nj][ni] != BLOCK:
                seen.add((ni, nj))
                if (ni, nj) in goal_of:
                    reached |= goal_of[(ni, nj)]
                else:
                    stack.append((ni, nj))
    for k, (x, y) in enumerate(probes):
        if g.locate(x, y) in seen:
            reached.add(("probe", k))
    return "ok", reached


def save_table():
    """The load points of the save table (id -> (room name, x, y)), from data/save_points.json."""
    with open(os.path.join(ROOT, "data", "save_points.json"), encoding="utf-8") as f:
        rows = json.load(f)
    if len(rows) != 26:
        raise SystemExit(f"save table: expected 26 rows in data/save_points.json, found {len(rows)}")
    return {int(r["id"]): (r["room"], int(r["x"]), int(r["y"])) for r in rows}


# Arrival points of the warp list and of a load without a valid save: rooms must have
# walkable ground there too.
WARP_POINTS = [(23, 188, 273), (26, 195, 145), (30, 160, 210), (67, 100, 150), (73, 40, 140), (125, 310, 150),
               (147, 210, 150), (176, 60, 170), (187, 160, 260), (210, 330, 150), (224, 60, 150), (315, 900, 130),
               (337, 23, 182), (344, 236, 506), (352, 54, 126)]


def load_room(name, rooms_dir=ROOMS_DIR):
    return load_json(os.path.join(rooms_dir, name + ".json"))


def door_rect(inst, sprites):
    s = sprites[DOOR_SPRITE]
    st = inst.get("settings", {})
    sx, sy = st.get("image_xscale", 1), st.get("image_yscale", 1)
    x, y = inst["at"]
    return (round(x - s["ox"] * sx), round(y - s["oy"] * sy), round(x + (s["w"] - s["ox"]) * sx),
            round(y + (s["h"] - s["oy"]) * sy))


def wall_rects(room):
    out = []
    for w in room.get("walls", []):
        if "rect" in w:
            x, y, ww, hh = w["rect"]
            out.append((x, y, x + ww, y + hh))
        elif "poly" in w:
            out += poly_rects(w["poly"])
    return out


def poly_rects(poly):
    """The inside of a polygon (even-odd, as the engine tests it) as rectangles: exact for the
    room files' polygons, whose edges are all upright or level."""
    xs, ys = sorted({p[0] for p in poly}), sorted({p[1] for p in poly})
    edges = [(poly[k], poly[(k + 1) % len(poly)]) for k in range(len(poly))]
    g = Grid([(xs[0], ys[0], xs[-1], ys[-1])], (xs[0], ys[0], xs[-1], ys[-1]))
    g.xs, g.ys = xs, ys
    g.nx, g.ny = len(xs) - 1, len(ys) - 1
    g.cell = [[0] * g.nx for _ in range(g.ny)]
    for j in range(g.ny):
        cy = (ys[j] + ys[j + 1]) / 2
        for i in range(g.nx):
            cx = (xs[i] + xs[i + 1]) / 2
            inside = False
            for (ux, uy), (vx, vy) in edges:
                if (uy > cy) != (vy > cy) and cx < (vx - ux) * (cy - uy) / (vy - uy) + ux:
                    inside = not inside
            g.cell[j][i] = 1 if inside else 0
    return g.rects_of(1)
