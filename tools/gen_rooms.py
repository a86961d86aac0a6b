#!/usr/bin/env python3
"""Author the geometry of the 304 area rooms and write data/rooms/<room>.json.

The world tables (data/world) give each room's exits, arrival points and placed
instances but no geometry. This tool lays every room out from them:

- the size covers every arrival point into the room (doors of other rooms, wall
  passages, the staff exit, the save and warp tables, trapdoor landings);
- each door of the room stands beyond the arrival point of the door that comes back
  from its target room, so the player arrives beside the door they came through;
  a door that keeps one of the avatar's coordinates spans a band that both rooms keep
  free; doors without a way back go to a free edge, shop entrances to a top wall;
- walls are everything that is neither floor nor door, merged into rectangles.

Each room has a layout style, chosen per area group (or per room) in one table,
data/world/layout_styles.json. The styles and their rules:

- hub (the Lobby): one open square over the whole room, its doors at the rim as clear
  ways out, paved paths from the start point to every door, a fountain by the start
  point, the talkers and the save point gathered round the square, lamps along the
  paths, planters and benches, trees at the rim;
- town: streets over the whole room; every door into a room of the interior style (an
  inn, a house, a shop) is cut into the front of a building that stands behind it,
  and more buildings line the top of the street; doors to other streets stand at the
  rim; paved paths lead from the first arrival point to every door; lamps and trees;
- ruins: halls round the arrival points joined by a tree of corridors, pillars in the
  larger halls, grass in the cracks;
- open (the snow, the surface, the alternate fields): open ground over the whole room
  with banks biting into its rim, scattered trees (pines in the snow), rocks, grass or
  drifts; at least 60% of the room stays walkable;
- waterfall: narrow paths round the arrival points between water (the walls are
  drawn as water), crystals and grass along the paths;
- platforms (the hot area, the core): platforms round the arrival points joined by
  narrow bridges over lava (the hot area) or the void (the core), machines on the
  larger platforms, pipes;
- interior (homes, houses, shops, school rooms): one room with walls round every
  arrival point, its doors in the walls, furniture along the walls (shelves and beds
  against the top wall, tables), a rug in the middle.

A room can be tuned by hand in data/world/room_overrides/<room>.json, merged before the
tool's own decor: `decor` pieces (`sprite`, `at`, `foot` when it blocks) put where a
designer wants them, `paving` and `clear` rectangles ([x, y, w, h]) paved or kept free.
A piece that would stand on a door, an arrival point or a wall stops the tool.

Decor is placed data: a picture (a tile at a point, drawn among the avatars by the
y of its foot) and, when the thing blocks (a tree, a rock, a machine, furniture), a
wall under its foot. Decor keeps clear of every arrival point, door, door approach and
placed instance, and of a band in front of each talker; it starts nothing.

Every room is checked before it is written: each arrival point stands on free ground
and touches no door, and every door is reachable on foot from each arrival point. A
layout that fails is drawn again with another seed, then in a plainer form.

Usage: tools/gen_rooms.py [--out DIR] [--check] [ROOM_NAME ...]
The output is committed; run the tool again when the world tables or the styles change.
"""
import argparse
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldlib as wl  # noqa: E402

BOX = wl.avatar_box()            # (-7, -7, 7, 1)
MARGIN = 40                      # room beyond the farthest arrival point
DOOR_T = 20                      # door thickness
DOOR_SPAN = 32                   # door width across the way through
KEPT_SPAN = 80                   # a door that keeps a coordinate spans a wider band
EDGE = 2                         # floor stays this far inside the room's bounds

GROUP_TILES = {
    "Lobby": "Lobby", "ruins": "Ruins", "home": "Home", "Brisselm": "Brisselm", "waterfall": "Waterfall",
    "Caldrith": "Caldrith", "core": "Core", "new home": "NewHome", "surface": "Surface",
    "sister-world town": "Town", "school": "School", "UBI": "UBI", "alternate-world hub": "Hub", "Quorvane": "Quorvane",
}


STYLES = wl.world("layout_styles.json")
HOUSES = {h["room"]: h for h in wl.world("houses.json")}
HOUSE_W, HOUSE_H = 200, 120     # the roof overlay's picture covers the whole house
# the walls of a style drawn as something other than the group's wall tile
WALL_LOOK = {"waterfall": "sprDecorWater"}
PLATFORM_GAP = {"Caldrith": "sprDecorLava", "core": "sprDecorVoid"}
EDGE_TILE = 4                      # how far a wall's edge tile reaches onto the floor beside it


def style_of(name, group):
    return STYLES["rooms"].get(name) or STYLES["groups"][group]


# decor per style: (sprite, foot (x0, y0, x1, y1) inside the picture or None when it
# does not block, weight)
DECOR = {
    "hub": [("sprDecorPlanter", (2, 10, 22, 22), 3), ("sprDecorBench", (1, 2, 31, 12), 2),
            ("sprDecorTree", (10, 36, 22, 46), 2)],
    "town": [("sprDecorTree", (10, 36, 22, 46), 2), ("sprDecorPlanter", (2, 10, 22, 22), 2),
             ("sprDecorBench", (1, 2, 31, 12), 1)],
    "ruins": [("sprDecorPillar", (2, 26, 18, 40), 2), ("sprDecorGrass", None, 3)],
    "open": [("sprDecorTree", (10, 36, 22, 46), 3), ("sprRock", (1, 6, 19, 16), 2), ("sprDecorGrass", None, 4)],
    "snow": [("sprDecorPine", (10, 38, 22, 47), 4), ("sprRock", (1, 6, 19, 16), 1), ("sprDecorSnowdrift", None, 3)],
    "waterfall": [("sprDecorCrystal", None, 3), ("sprDecorGrass", None, 3), ("sprRock", (1, 6, 19, 16), 1)],
    "platforms": [("sprDecorMachine", (0, 8, 40, 36), 2), ("sprDecorPipe", None, 2), ("sprDecorLamp", (2, 34, 10, 40), 1)],
    "interior": [("sprDecorTable", (0, 4, 36, 24), 2)],
}
# against an interior's top wall
WALL_FURNITURE = [("sprDecorShelf", (0, 0, 40, 28)), ("sprDecorBed", (0, 0, 28, 40)), ("sprDecorShelf", (0, 0, 40, 28))]
# decor area per room area
DENSITY = {"hub": 1 / 16000, "town": 1 / 22000, "ruins": 1 / 14000, "open": 1 / 9000, "snow": 1 / 9000,
           "waterfall": 1 / 9000, "platforms": 1 / 16000, "interior": 1 / 9000}
OPEN_STYLES = ("hub", "town", "open")


def box_centre(x, y):
    return x + (BOX[0] + BOX[2]) // 2, y + (BOX[1] + BOX[3]) // 2


FIGURE_TALKERS = {"NPC", "obj_npc", "obj_npc_2", "obj_npc_3"}
# the first (down) facing of every fifth skin sprite: one colour per look
FIGURES = [f"spr_{n}" for n in range(407, 1407, 5)]


class Point:
    """A spot that must be free ground: an arrival point or a door's approach."""

    def __init__(self, x, y, why, band=None):
        self.x, self.y, self.why = x, y, why
        self.band = band   # ("x"|"y", lo, hi): the kept coordinate ranges over [lo, hi]

    def samples(self):
        if not self.band:
            return [(self.x, self.y)]
        axis, lo, hi = self.band
        vals = sorted({lo, (lo + hi) // 2, hi})
        return [(v, self.y) if axis == "x" else (self.x, v) for v in vals]

    def pad(self):
        xs = [p[0] for p in self.samples()]
        ys = [p[1] for p in self.samples()]
        return (min(xs) + BOX[0] - 4, min(ys) + BOX[1] - 4, max(xs) + BOX[2] + 4, max(ys) + BOX[3] + 4)


class Door:
    def __init__(self, kind, settings, anchor=None, side=None, span=DOOR_SPAN, band_centre=None, fixed=None, note=""):
        self.kind, self.settings = kind, settings
        self.anchor = anchor          # Point in this room the door stands beyond
        self.side = side              # forced side, or None
        self.span, self.band_centre = span, band_centre
        self.rect = fixed             # fixed rect (the staff exit), else placed
        self.fixed = fixed is not None
        self.note = note


class World:
    def __init__(self):
        self.t = wl.Tables()
        t = self.t
        self.area = {a["n"]: a for a in t.areas}
        self.save_table = wl.save_table()
        self.size = {}
        self.band = {}      # (room, order) -> band centre of a door that keeps a coordinate
        self._sizes()
        self._bands()

    # -- arrival points into each room --
    def arrivals(self, room):
        """[(x or None, y or None, why, key)] None = kept from the door's band."""
        t, out = self.t, []
        for e in t.exits:
            if t.target(e) != room:
                continue
            x, y = wl.arrival_value(e["dest_x"]), wl.arrival_value(e["dest_y"])
            out.append((None if x == "player" else x, None if y == "player" else y,
                        f"door of {t.room_names[e['room']]}", (e["room"], e["order"])))
        for p in t.passages:
            if p["dest"] == room:
                out.append((p["path_x"], p["path_y"], f"wall passage of {t.room_names[p['room']]}", None))
        sroom, s = t.staff_exit()
        if s and s["path_dest"] == room:
            out.append((s["dest_x"], s["dest_y"], "staff exit", None))
        name = t.room_names[room]
        for sid, (r, x, y) in self.save_table.items():
            if r == name:
                out.append((x, y, f"load of save {sid}", None))
        for r, x, y in wl.WARP_POINTS:
            if r == room:
                out.append((x, y, "warp", None))
        if room == wl.LOBBY:
            out.append((188, 273, "start point", None))
        return out

    def _sizes(self):
        t = self.t
        for a in t.areas:
            n = a["n"]
            xs, ys = [wl.VIEW_W - MARGIN], [wl.VIEW_H - MARGIN]
            for x, y, _, _ in self.arrivals(n):
                if x is not None:
                    xs.append(x)
                if y is not None:
                    ys.append(y)
            w, h = max(xs) + MARGIN, max(ys) + MARGIN
            if n == self.t.staff_exit()[0]:
                ex = self.t.staff_exit()[1]
                w = max(w, ex["at"][0] + 60)
            if n in HOUSES:
                w, h = max(w, 560), max(h, 420)   # the house and its yard
            if a["name"] == "room_ruins_trap2":
                h = max(h, 700)           # the trapdoors drop the avatar below y 640
            self.size[n] = (-(-w // 20) * 20, -(-h // 20) * 20)

    def _bands(self):
        """A door that keeps one coordinate spans a band; the room it leads to keeps the
        same band free at the arrival. The band centre is shared by both rooms."""
        t = self.t
        for e in t.exits:
            for axis, key in (("x", "dest_x"), ("y", "dest_y")):
                if e[key] != "player":
                    continue
                a, b = self.size[e["room"]], self.size[t.target(e)]
                if axis == "x":
                    c = min(a[0], b[0]) // 2
                else:
                    c = min(a[1], b[1]) - 60
                self.band[(e["room"], e["order"])] = (axis, c)
        # a pair of kept doors between two rooms shares one band
        for (r, o), (axis, c) in list(self.band.items()):
            e = next(x for x in t.exits if x["room"] == r and x["order"] == o)
            for back in t.exits_of(t.target(e)):
                if t.target(back) == r and (back["room"], back["order"]) in self.band:
                    ax2, c2 = self.band[(back["room"], back["order"])]
                    if ax2 == axis:
                        m = min(c, c2)
                        self.band[(r, o)] = (axis, m)
                        self.band[(back["room"], back["order"])] = (axis, m)


def kept_range(c):
    """Positions of the kept coordinate at which an avatar touches a band door centred on c."""
    half = KEPT_SPAN // 2
    return c - half - BOX[2] + 1, c + half - BOX[0] - 1


class RoomBuilder:
    def __init__(self, world, n, seed, plain=False):
        self.w, self.t, self.n = world, world.t, n
        self.name = self.t.room_names[n]
        self.W, self.H = world.size[n]
        self.rng = random.Random(seed)
        self.plain = plain
        self.group = world.area[n]["group"]
        self.style = style_of(self.name, self.group)
        self.decor = []        # (sprite, (x, y), foot rect in the room or None)
        self.overlays = []     # (sprite, rect, depth): paving, rugs, roofs drawn over the floor
        self.buildings = []    # town buildings (walls, drawn with roofs and windows)
        self.points = []       # Points that must be free ground (arrivals)
        self.doors = []
        self.floor = []        # floor rectangles
        self.pillars = []      # wall blocks inside the floor
        self.instances = []
        self.reserved = []     # rects kept clear of pillars and bites

    # -- arrivals and doors --
    def collect(self):
        t, n = self.t, self.n
        by_key = {}
        for x, y, why, key in self.w.arrivals(n):
            band = None
            if key and key in self.w.band:
                axis, c = self.w.band[key]
                lo, hi = kept_range(c)
                if axis == "x":
                    x, band = c, ("x", lo, hi)
                else:
                    y, band = c, ("y", lo, hi)
            p = Point(int(x), int(y), why, band)
            self.points.append(p)
            if key:
                by_key[key] = p
        # the door back from each target room: its arrival point in this room is the anchor
        used = set()
        for e in t.exits_of(n):
            tgt = t.target(e)
            anchor = None
            for back in t.exits_of(tgt):
                k = (back["room"], back["order"])
                if t.target(back) == n and k in by_key and k not in used and tgt != n:
                    anchor, _ = by_key[k], used.add(k)
                    break
            st = {}
            if e["path_dest"] is not None:
                st["path_dest"] = e["path_dest"]
            st["dest_x"] = wl.arrival_value(e["dest_x"])
            st["dest_y"] = wl.arrival_value(e["dest_y"])
            d = Door("Pathway", st, anchor=anchor, note=f"to {t.room_names[tgt]}")
            key = (e["room"], e["order"])
            if key in self.w.band:
                axis, c = self.w.band[key]
                d.span, d.band_centre = KEPT_SPAN, (axis, c)
                d.side_axis = axis
            self.doors.append((e["order"], d))
        for s in t.shops:
            if s["room"] == n:
                st = {"path_dest": s["path_dest"], "dest_x": s["dest_x"], "dest_y": s["dest_y"]}
                self.doors.append((s["order"], Door("Shopway", st, side="top", note="shop")))
        self.doors = [d for _, d in sorted(self.doors, key=lambda p: p[0])]
        if self.style == "town" and not self.plain:
            for d in self.doors:
                tgt = d.settings.get("path_dest")
                inside = d.kind == "Shopway" or (tgt in self.w.area and
                                                 style_of(t.room_names[tgt], self.w.area[tgt]["group"]) == "interior")
                d.front = inside and not d.band_centre
        if self.name == "room_team_basement":
            self.doors.append(Door("Saveway", {}, note="basement save"))
        sroom, s = t.staff_exit()
        if sroom == n:
            x, y = s["at"]
            d = Door("Pathway", {}, side="top", fixed=(x, y, x + 20, y + 20), note="staff exit (room set-up)")
            d.anchor = Point(x + 10, y + 20 + 24, "staff exit approach")
            self.points.append(d.anchor)
            self.staff = d
            self.doors.append(d)
        if self.name == "room_ruins_trap2":
            self.traps = []
            for k in range(5):
                tx = int(60 + (self.W - 120) * (k + 0.5) / 5)
                self.traps.append((tx, 420))
                self.reserved.append((tx - 30, 390, tx + 30, 450))
                self.points.append(Point(tx, 644, "trapdoor landing", ("x", tx - 12, tx + 12)))

    def edge_anchor(self, side, taken):
        """A spot near an edge for a door without a way back, far from everything else."""
        W, H, best = self.W, self.H, None
        sides = [side] if side else ["top", "left", "right", "bottom"]
        for s in sides:
            if s in ("top", "bottom"):
                cands = [(x, 40 if s == "top" else H - 30) for x in range(40, W - 39, 20)]
            else:
                cands = [(30 if s == "left" else W - 30, y) for y in range(50, H - 29, 20)]
            for c in cands:
                d = min([abs(c[0] - p[0]) + abs(c[1] - p[1]) for p in taken] or [10 ** 6])
                score = d + self.rng.random() * 8 + (30 if s == "top" else 0)
                if best is None or score > best[0]:
                    best = (score, c, s)
        return Point(best[1][0], best[1][1], "door approach"), best[2]

    def assign_sides(self):
        taken = [(p.x, p.y) for p in self.points]
        for d in self.doors:
            if d.fixed:
                continue
            if d.anchor is None:
                forced = d.side
                if getattr(d, "side_axis", None):
                    forced = self.rng.choice(["top", "bottom"] if d.side_axis == "x" else ["left", "right"])
                d.anchor, d.side = self.edge_anchor(forced, taken)
                if d.band_centre:
                    axis, c = d.band_centre
                    lo, hi = kept_range(c)
                    # the approach of a band door covers the whole band
                    if axis == "x":
                        d.anchor = Point(c, d.anchor.y, "door approach", ("x", lo, hi))
                    else:
                        d.anchor = Point(d.anchor.x, c, "door approach", ("y", lo, hi))
                self.points.append(d.anchor)
                taken.append((d.anchor.x, d.anchor.y))
                continue
            a = d.anchor
            if d.band_centre and not a.band:
                # the door spans its band: stand its approach on the band, beside the arrival
                axis, c = d.band_centre
                lo, hi = kept_range(c)
                a = Point(c, a.y, "door approach", ("x", lo, hi)) if axis == "x" else \
                    Point(a.x, c, "door approach", ("y", lo, hi))
                d.anchor = a
                self.points.append(a)
            dist = {"left": a.x, "right": self.W - a.x, "top": a.y, "bottom": self.H - a.y}
            allowed = list(dist)
            if getattr(d, "side_axis", None) == "x":
                allowed = ["top", "bottom"]
            elif getattr(d, "side_axis", None) == "y":
                allowed = ["left", "right"]
            d.side = min(allowed, key=lambda s: dist[s])
            d.allowed = sorted(allowed, key=lambda s: dist[s])

    # -- floor --
    def chamber(self, p):
        x0, y0, x1, y1 = p.pad()
        if self.plain:
            w, h = 64, 48
        elif self.style in ("waterfall", "platforms"):
            w, h = self.rng.randrange(120, 208, 8), self.rng.randrange(100, 160, 8)
        else:
            w, h = self.rng.randrange(160, 280, 8), self.rng.randrange(120, 200, 8)
        cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
        r = (min(x0 - 8, cx - w // 2), min(y0 - 8, cy - h // 2), max(x1 + 8, cx + w // 2), max(y1 + 8, cy + h // 2))
        return self.clip(r)

    def clip(self, r):
        return (max(r[0], EDGE), max(r[1], EDGE), min(r[2], self.W - EDGE), min(r[3], self.H - EDGE))

    def corridor(self, a, b, width):
        (ax, ay), (bx, by) = box_centre(a.x, a.y), box_centre(b.x, b.y)
        hw = width // 2
        if self.rng.random() < 0.5:
            rs = [(min(ax, bx) - hw, ay - hw, max(ax, bx) + hw, ay + hw), (bx - hw, min(ay, by) - hw, bx + hw, max(ay, by) + hw)]
        else:
            rs = [(ax - hw, min(ay, by) - hw, ax + hw, max(ay, by) + hw), (min(ax, bx) - hw, by - hw, max(ax, bx) + hw, by + hw)]
        return [self.clip(r) for r in rs]

    def lay_floor(self):
        pts = self.points
        if not self.plain and self.style in OPEN_STYLES:
            self.floor = [self.clip((0, 0, self.W, self.H))]
            return
        if self.plain or self.style == "interior":
            xs = [p.pad()[0] for p in pts] + [p.pad()[2] for p in pts]
            ys = [p.pad()[1] for p in pts] + [p.pad()[3] for p in pts]
            m = 24 if self.plain else 40
            hall = (min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m)
            cx, cy = (hall[0] + hall[2]) // 2, (hall[1] + hall[3]) // 2
            hw, hh = 80, 56
            if not self.plain:
                # an interior is large enough for its furniture and everything placed in it
                n = sum(r["room"] == self.n for r in self.t.talkers + self.t.placements + self.t.props + self.t.small)
                hw, hh = 130 + 12 * n, 100 + 8 * n
            hall = (min(hall[0], cx - hw), min(hall[1], cy - hh), max(hall[2], cx + hw), max(hall[3], cy + hh))
            self.floor = [self.clip(hall)]
            return
        # waypoints spread over the room give large rooms halls of their own
        pts = list(pts)
        sx, sy = 220, 170
        for gy in range(sy // 2, self.H - 40, sy):
            for gx in range(sx // 2, self.W - 40, sx):
                x = min(max(gx + self.rng.randrange(-40, 41), 60), self.W - 60)
                y = min(max(gy + self.rng.randrange(-30, 31), 60), self.H - 40)
                if all(abs(x - p.x) + abs(y - p.y) > 120 for p in pts) and self.rng.random() < 0.85:
                    pts.append(Point(x, y, "waypoint"))
        self.floor = [self.chamber(p) for p in pts]
        # a tree of corridors over the points (Prim, by Manhattan distance)
        inside, rest = [0], list(range(1, len(pts)))
        while rest:
            best = None
            for i in inside:
                for j in rest:
                    d = abs(pts[i].x - pts[j].x) + abs(pts[i].y - pts[j].y)
                    if best is None or d < best[0]:
                        best = (d, i, j)
            _, i, j = best
            width = self.rng.choice({"waterfall": [56, 64, 72], "platforms": [48, 56, 64]}.get(self.style, [72, 80, 96, 112]))
            self.floor += self.corridor(pts[i], pts[j], width)
            inside.append(j)
            rest.remove(j)

    def in_floor(self, x, y):
        return any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in self.floor) and \
            not any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in self.pillars)

    def door_at(self, d, s, shift):
        """The door's rect and its approach from the anchor when it stands on side s."""
        a = d.anchor
        if d.band_centre:
            mid = d.band_centre[1]
        else:
            mid = box_centre(a.x, a.y)[0 if s in ("top", "bottom") else 1] + shift
        half = d.span // 2
        bx0, by0, bx1, by1 = wl.box_at(a.x, a.y, BOX)
        # walk outward from the anchor's box to the floor's edge, then past it
        if s == "left":
            x = bx0
            while x > EDGE and self.in_floor(x - 1, (by0 + by1) // 2):
                x -= 1
            inner = min(x, bx0 - self.gap(bx0))
            return (inner - DOOR_T, mid - half, inner, mid + half), (inner, mid - half, bx1, mid + half)
        if s == "right":
            x = bx1
            while x < self.W - EDGE and self.in_floor(x, (by0 + by1) // 2):
                x += 1
            inner = max(x, bx1 + self.gap(self.W - bx1))
            return (inner, mid - half, inner + DOOR_T, mid + half), (bx0, mid - half, inner, mid + half)
        if s == "top":
            y = by0
            while y > EDGE and self.in_floor((bx0 + bx1) // 2, y - 1):
                y -= 1
            inner = min(y, by0 - self.gap(by0))
            return (mid - half, inner - DOOR_T, mid + half, inner), (mid - half, inner, mid + half, by1)
        y = by1
        while y < self.H - EDGE and self.in_floor((bx0 + bx1) // 2, y):
            y += 1
        inner = max(y, by1 + self.gap(self.H - by1))
        return (mid - half, inner, mid + half, inner + DOOR_T), (mid - half, by0, mid + half, inner)

    def place_doors(self):
        # the boxes of every arrival, a band as one box: no door may touch them
        boxes = []
        for p in self.points:
            if p.why in ("door approach", "staff exit approach", "trapdoor", "waypoint"):
                continue
            xs = [q[0] for q in p.samples()]
            ys = [q[1] for q in p.samples()]
            boxes.append((min(xs) + BOX[0], min(ys) + BOX[1], max(xs) + BOX[2], max(ys) + BOX[3]))
        placed = [d.rect for d in self.doors if d.fixed]
        for d in sorted(self.doors, key=lambda d: not getattr(d, "front", False)):
            if getattr(d, "front", False) and d.anchor is not None and self.front_door(d, placed, boxes):
                continue
            if d.fixed:
                x0, y0, x1, y1 = d.rect
                # floor up to the fixed door from its approach
                self.floor.append(self.clip((x0 - 8, y1, x1 + 8, d.anchor.y + 12)))
                continue
            sides = [d.side] + [s for s in getattr(d, "allowed", []) if s != d.side]
            shifts = [0] if d.band_centre else [0, 16, -16, 32, -32, 48, -48]
            choice = None
            for s in sides:
                for sh in shifts:
                    rect, approach = self.door_at(d, s, sh)
                    # two doors closer than the avatar is wide would both fire
                    if any(inter(grow(rect, 16), r) for r in placed):
                        continue
                    if any(inter(approach, grow(r, 4)) for r in placed) or any(inter(rect, b) for b in boxes):
                        continue
                    choice = (rect, approach)
                    break
                if choice:
                    break
            if choice is None:
                choice = self.door_at(d, d.side, 0)
            rect, approach = choice
            # doors stay inside the room; at its rim they are thin strips
            d.rect = (max(rect[0], 0), max(rect[1], 0), min(rect[2], self.W), min(rect[3], self.H))
            placed.append(d.rect)
            self.floor.append(self.clip(approach))
            self.reserved.append(grow(approach, 6))

    def front_door(self, d, placed, boxes):
        """A door in the front of a building right above its anchor; False when no building fits."""
        a = d.anchor
        bx0, by0, bx1, by1 = wl.box_at(a.x, a.y, BOX)
        mid, half = box_centre(a.x, a.y)[0], d.span // 2
        inner = by0 - 6
        if inner - DOOR_T < 40:
            return False
        rect = (mid - half, inner - DOOR_T, mid + half, inner)
        if any(inter(grow(rect, 16), r) for r in placed) or any(inter(rect, b) for b in boxes):
            return False
        keep = [grow(b, 4) for b in boxes] + [grow(r, 20) for r in placed] + [grow(r, 6) for r in self.reserved]
        top = max(EDGE, inner - self.rng.randrange(64, 112, 8))
        for w in (self.rng.randrange(120, 180, 20), 100, 80, d.span + 24):
            b = (max(EDGE, mid - w // 2), top, min(self.W - EDGE, mid + w // 2), inner)
            if not any(inter(b, k) for k in keep) and not any(inter(b, o) for o in self.buildings):
                break
        else:
            return False
        d.rect, d.side = rect, "top"
        approach = (mid - half, inner, mid + half, by1)
        placed.append(rect)
        self.buildings.append(b)
        self.pillars.append(b)
        self.floor.append(self.clip(approach))
        self.reserved.append(grow(approach, 6))
        return True

    @staticmethod
    def gap(room_left):
        # keep 6 pixels between an arrival box and a door, less right at the room's edge
        return 6 if room_left >= 6 + EDGE + 1 else max(1, room_left - EDGE)

    # -- the look: bites out of the floor's edges, pillars inside large spaces --
    def decorate(self):
        if self.plain or self.style != "ruins":
            return
        keep = [grow(p.pad(), 14) for p in self.points] + [grow(d.rect, 14) for d in self.doors] + self.reserved
        for _ in range(self.rng.randrange(4, 12)):
            r = self.rng.choice(self.floor)
            w, h = r[2] - r[0], r[3] - r[1]
            if w < 100 or h < 90:
                continue
            pw, ph = self.rng.choice([(20, 20), (40, 20), (20, 40), (40, 40)])
            x = self.rng.randrange(r[0] + 20, max(r[0] + 21, r[2] - pw - 20))
            y = self.rng.randrange(r[1] + 20, max(r[1] + 21, r[3] - ph - 20))
            p = (x, y, x + pw, y + ph)
            if not any(inter(grow(p, 20), k) for k in keep):
                self.pillars.append(p)
                keep.append(grow(p, 30))

    # -- placed instances --
    def free_spot(self, taken, size=(20, 24), near=None):
        cands = []
        for r in self.floor:
            for x in range(r[0] + 16, r[2] - 15, 8):
                for y in range(r[1] + 28, r[3] - 7, 8):
                    cands.append((x, y))
        self.rng.shuffle(cands)
        if near:
            cands.sort(key=lambda c: abs(c[0] - near[0]) + abs(c[1] - near[1]))
        block = [grow(p.pad(), 10) for p in self.points] + [grow(d.rect, 16) for d in self.doors] + self.reserved + \
            [grow(p, 4) for p in self.pillars]
        for x, y in cands:
            me = (x - size[0] // 2, y - size[1], x + size[0] // 2, y + 2)
            if any(inter(me, b) for b in block) or any(inter(me, grow(t, 6)) for t in taken):
                continue
            if not all(self.in_floor(cx, cy) for cx, cy in ((me[0], me[1]), (me[2] - 1, me[3] - 1), (me[0], me[3] - 1), (me[2] - 1, me[1]))):
                continue
            taken.append(me)
            return x, y
        return None

    def place_instances(self):
        t, n = self.t, self.n
        taken = []
        out = []

        def put(kind, settings, near=None, at=None):
            spot = at or self.free_spot(taken, near=near)
            if spot is None:
                raise LayoutError(f"no free spot for {kind}")
            out.append({"kind": kind, "at": [spot[0], spot[1]], "settings": settings})

        sprites = t.sprites
        dw, dh = sprites[wl.DOOR_SPRITE]["w"], sprites[wl.DOOR_SPRITE]["h"]
        for d in self.doors:
            if getattr(self, "staff", None) is d:
                continue
            x0, y0, x1, y1 = d.rect
            st = dict(d.settings)
            st["image_xscale"] = round((x1 - x0) / dw, 4)
            st["image_yscale"] = round((y1 - y0) / dh, 4)
            out.append({"kind": d.kind, "at": [x0, y0], "settings": st})
        if n in HOUSES:
            out += self.house(HOUSES[n], taken)   # after the doors, whose places are their order
        for s in t.saves:
            if s["room"] == n:
                load = next((v for v in self.w.save_table.values() if v[0] == self.name), None)
                near = load[1:] if load else None
                if near is None and self.style == "hub":
                    near = self.centre
                put("obj_save_point", {"save_id": s["save_id"], "place": s["place"]}, near=near)
        for tk in t.talkers:
            if tk["room"] == n:
                st = dict(tk["settings"])
                if tk["kind"] in FIGURE_TALKERS:
                    # talkers need a look to be seen and a mask to be talked to: a skin figure
                    st["sprite_index"] = FIGURES[(n * 7 + tk["index"] * 3) % len(FIGURES)]
                put(tk["kind"], st, near=self.centre if self.style == "hub" else None)
        for p in t.passages:
            if p["room"] == n:
                put(p["kind"], {"question": p["question"], "text": p["text"], "dest": p["dest"],
                                "path_x": p["path_x"], "path_y": p["path_y"]})
        for z in t.zones:
            if z["room"] == n:
                out.append({"kind": z["kind"], "at": [0, 0], "settings": {"steps": z["steps"], "category": z["category"]}})
        for p in t.props:
            if p["room"] == n:
                put(p["kind"], p["settings"])
        traps = list(getattr(self, "traps", []))
        for s in t.small:
            if s["room"] != n:
                continue
            if s["kind"] == "obj_ruins_trap":
                tx, ty = traps.pop(0)
                out.append({"kind": s["kind"], "at": [tx - 10, ty - 10], "settings": s["settings"]})
                self.floor.append(self.clip((tx - 24, ty - 24, tx + 24, ty + 24)))
            else:
                put(s["kind"], s["settings"])
        # objects no room of the tables holds, placed where their story fits; a sized one
        # (an escalator, origin at its top-left) stands in the middle of its free spot
        for pl in t.placements:
            if pl["room"] != n:
                continue
            if "at" in pl:
                out.append({"kind": pl["kind"], "at": list(pl["at"]), "settings": pl["settings"]})
            elif "size" in pl:
                w, h = pl["size"]
                spot = self.free_spot(taken, size=(w, h))
                if spot is None:
                    raise LayoutError(f"no free spot for {pl['kind']}")
                # a picture whose origin is its foot stands on the spot; one whose origin is
                # its top-left corner fills it
                x, y = (spot[0], spot[1]) if pl.get("foot") else (spot[0] - w // 2 + 8, spot[1] - h + 8)
                out.append({"kind": pl["kind"], "at": [x, y], "settings": pl["settings"]})
            else:
                put(pl["kind"], pl["settings"])
        return out

    # -- the look: decor as placed data --
    def keep_out(self):
        """What decor keeps clear of: arrivals, doors and their approaches, instances and
        the ground in front of everything the avatar talks to."""
        keep = [grow(p.pad(), 10) for p in self.points] + [grow(d.rect, 24) for d in self.doors] + \
            [grow(r, 4) for r in self.reserved]
        for i in self.inst:
            if i["kind"] in ("Pathway", "Shopway", "Saveway", "Solid", "CombatController"):
                continue
            x, y = i["at"]
            keep.append((x - 36, y - 48, x + 36, y + 36))
        return keep

    def fits(self, r, keep, blocking):
        if r[0] < EDGE or r[1] < EDGE or r[2] > self.W - EDGE or r[3] > self.H - EDGE:
            return False
        if any(inter(r, k) for k in keep):
            return False
        if blocking:
            corners = ((r[0], r[1]), (r[2] - 1, r[1]), (r[0], r[3] - 1), (r[2] - 1, r[3] - 1), ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2))
            return all(self.in_floor(x, y) for x, y in corners)
        return self.in_floor((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)

    def put_decor(self, sprite, at, foot, keep):
        sp = self.t.sprites[sprite]
        pic = (at[0], at[1], at[0] + sp["w"], at[1] + sp["h"])
        f = (at[0] + foot[0], at[1] + foot[1], at[0] + foot[2], at[1] + foot[3]) if foot else None
        if not self.fits(f or pic, keep, foot is not None) or any(inter(pic, grow(d.rect, 4)) for d in self.doors):
            return False
        self.decor.append((sprite, at, f))
        if f:
            self.pillars.append(f)
        keep.append(grow(f or pic, 8 if f else 2))
        return True

    def paths(self, keep):
        """Paved ways from the main arrival point to every door (the hub and the towns)."""
        c = self.centre
        for d in self.doors:
            if d.anchor is None:
                continue
            ax, ay = box_centre(d.anchor.x, d.anchor.y)
            cx, cy = box_centre(*c)
            hw = 18
            for r in ((min(cx, ax) - hw, cy - hw, max(cx, ax) + hw, cy + hw), (ax - hw, min(cy, ay) - hw, ax + hw, max(cy, ay) + hw)):
                r = self.clip(r)
                if r[2] - r[0] > 0 and r[3] - r[1] > 0:
                    self.overlays.append(("sprDecorPaving", r, 999500))
                    keep.append(grow(r, 2))
                    # lamps along the way
                    long_x = r[2] - r[0] > r[3] - r[1]
                    n = (r[2] - r[0] if long_x else r[3] - r[1]) // 140
                    for k in range(1, n + 1):
                        if long_x:
                            at = (r[0] + k * 140 - 6, r[1] - 40)
                        else:
                            at = (r[0] - 14, r[1] + k * 140 - 40)
                        self.put_decor("sprDecorLamp", at, (2, 34, 10, 40), keep)

    def rim_bites(self, keep):
        """Banks that bite into the rim of open ground."""
        W, H = self.W, self.H
        for _ in range(int(2 * (W + H) / 160)):
            side = self.rng.choice("tblr")
            length, depth = self.rng.randrange(40, 160, 20), self.rng.randrange(20, 60, 10)
            if side in "tb":
                x = self.rng.randrange(0, max(1, W - length))
                r = (x, 0, x + length, depth) if side == "t" else (x, H - depth, x + length, H)
            else:
                y = self.rng.randrange(0, max(1, H - length))
                r = (0, y, depth, y + length) if side == "l" else (W - depth, y, W, y + length)
            if not any(inter(grow(r, 6), k) for k in keep):
                self.pillars.append(r)
                keep.append(grow(r, 30))

    def overrides(self, keep):
        """The room's hand-tuned decor (data/world/room_overrides/<room>.json): pieces put where
        a designer wants them and areas kept clear, merged before the tool's own decor."""
        path = os.path.join(wl.WORLD, "room_overrides", self.name + ".json")
        if not os.path.exists(path):
            return set()
        o = wl.load_json(path)
        placed = set()
        for d in o.get("decor", []):
            foot = tuple(d["foot"]) if "foot" in d else None
            if not self.put_decor(d["sprite"], tuple(d["at"]), foot, keep):
                raise SystemExit(f"{path}: {d['sprite']} at {d['at']} does not fit (a door, an arrival or a wall)")
            placed.add(d["sprite"])
        for r in o.get("clear", []):
            keep.append((r[0], r[1], r[0] + r[2], r[1] + r[3]))
        for r in o.get("paving", []):
            self.overlays.append(("sprDecorPaving", self.clip((r[0], r[1], r[0] + r[2], r[1] + r[3])), 999500))
        return placed

    def furnish(self):
        if self.plain:
            return
        keep = self.keep_out()
        hand = self.overrides(keep)
        style = "snow" if self.style == "open" and self.group == "Brisselm" else self.style
        if self.style in ("hub", "town"):
            self.paths(keep)
        if self.style == "hub" and "sprDecorFountain" not in hand:
            cx, cy = self.centre
            for dx, dy in ((90, -70), (-120, -70), (90, 60), (-120, 60), (0, 110), (0, -130)):
                if self.put_decor("sprDecorFountain", (cx + dx - 28, cy + dy - 40), (2, 20, 54, 42), keep):
                    break
        if self.style == "open":
            self.rim_bites(keep)
        for d in self.doors:
            if getattr(d, "front", False) and d.side == "top" and d.rect[1] > EDGE:
                self.overlays.append(("sprDecorDoor", d.rect, 998400))
        for b in self.buildings:
            # a roof over the upper part of the front, windows either side of the door
            roof = (b[0], b[1], b[2], b[1] + max(20, (b[3] - b[1]) * 2 // 5))
            self.overlays.append(("sprDecorRoof", roof, 998500))
            wy = roof[3] + 6
            if wy + 12 <= b[3] - 4:
                for wx in (b[0] + 8, b[2] - 22):
                    if b[2] - b[0] >= 100:
                        self.decor.append(("sprDecorWindow", (wx, wy), None))
        if self.style == "interior":
            hall = self.floor[0]
            x = hall[0] + 8
            k = 0
            while x < hall[2] - 48:
                name, foot = WALL_FURNITURE[k % len(WALL_FURNITURE)]
                if self.put_decor(name, (x, hall[1]), foot, keep):
                    x += self.t.sprites[name]["w"] + 12
                    k += 1
                else:
                    x += 20
            mx, my = (hall[0] + hall[2]) // 2, (hall[1] + hall[3]) // 2
            rug = (mx - 40, my - 24, mx + 40, my + 24)
            if not any(inter(rug, grow(d.rect, 8)) for d in self.doors):
                self.overlays.append(("sprDecorRug", self.clip(rug), 999500))
        table = DECOR[style]
        total = sum(w for _, _, w in table)
        area = sum((r[2] - r[0]) * (r[3] - r[1]) for r in self.floor[:1]) if self.style in OPEN_STYLES else \
            sum((r[2] - r[0]) * (r[3] - r[1]) for r in self.floor)
        want = int(area * DENSITY[style])
        cands = [(r, x, y) for r in self.floor for x in range(r[0], r[2], 12) for y in range(r[1], r[3], 12)]
        self.rng.shuffle(cands)
        for _, x, y in cands:
            if want <= 0:
                break
            pick = self.rng.random() * total
            for name, foot, w in table:
                pick -= w
                if pick < 0:
                    break
            if self.put_decor(name, (x, y), foot, keep):
                want -= 1

    def house(self, row, taken):
        """The layered house: its walls on the floor and in the kitchen, a doorway at the
        bottom with the kitchen zone in it and the floor zone before it, the roof reached
        from the top-left corner, a back door in the kitchen and a chimney door on the roof."""
        W, H = HOUSE_W, HOUSE_H
        spot = self.free_spot(taken, size=(W + 60, H + 60))
        if spot is None:
            raise LayoutError("no room for the house")
        hx, hy = spot[0] - W // 2, spot[1] - H - 30
        taken.append((hx - 30, hy - 30, hx + W + 30, hy + H + 50))
        out = []

        def area(kind, x, y, w, h, st=None):
            st = dict(st or {})
            st["image_xscale"], st["image_yscale"] = w / 20, h / 20
            out.append({"kind": kind, "at": [x, y], "settings": st})

        mid, gap = hx + W // 2, 28            # the doorway
        T = 10                                # wall thickness
        for kind in ("obj_solid_floor", "obj_solid_kitchen"):
            area(kind, hx + 20, hy, W - 20, T)                 # top (the corner stays open for the roof)
            area(kind, hx, hy + 20, T, H - 20)                 # left
            area(kind, hx + W - T, hy, T, H)                   # right
            area(kind, hx, hy + H - T, mid - gap // 2 - hx, T)                    # bottom, left of the doorway
            area(kind, mid + gap // 2, hy + H - T, hx + W - mid - gap // 2, T)    # bottom, right of it
        # the corner of the floor layer's walls: the way up
        area("obj_solid_kitchen", hx, hy, 20, 20)
        # on the roof the edge of the house holds the avatar, but for the corner it came up by
        area("obj_solid_roof", hx + 20, hy - T, W - 20, T)
        area("obj_solid_roof", hx - T, hy + 20, T, H - 20)
        area("obj_solid_roof", hx + W, hy - T, T, H + 2 * T)
        area("obj_solid_roof", hx - T, hy + H, W + 2 * T, T)
        area("obj_tuvris_kitchen", mid - gap // 2, hy + H - T - 6, gap, T + 6)
        area("obj_tuvris_floor", mid - gap // 2, hy + H + 4, gap, 10)
        area("obj_tuvris_floor", hx - 24, hy - 24, 20, 20)       # off the roof, past the corner
        out.append({"kind": "obj_tuvris_roof", "at": [hx, hy], "settings": {}})
        area("obj_pathway_kitchen", hx + W - 40, hy + T, 20, 6)   # the back door
        area("obj_pathway_roof", hx + W - 50, hy + 20, 20, 20)    # down the chimney
        out.append({"kind": "obj_npc_kitchen", "at": [hx + 40, hy + 50], "settings": {"text": row["kitchen_text"]}})
        out.append({"kind": "obj_npc_roof", "at": [hx + 120, hy + 60], "settings": {"text": row["roof_text"]}})
        out.append({"kind": "obj_tuvris_trashcan", "at": [hx + 150, hy + 80], "settings": {}})
        # the ground the house stands on keeps clear of decor
        self.reserved.append((hx - 30, hy - 30, hx + W + 30, hy + H + 40))
        return out

    # -- the whole room --
    def build(self):
        self.collect()
        start = next((p for p in self.points if p.why == "start point"), None) or \
            next((p for p in self.points if p.why not in ("door approach",)), None)
        self.centre = (start.x, start.y) if start else (self.W // 2, self.H // 2)
        self.assign_sides()
        if getattr(self, "traps", None):
            for tx, ty in self.traps:
                self.points.append(Point(tx, ty + 14, "trapdoor"))
        self.lay_floor()
        self.place_doors()
        self.decorate()
        self.walls = self.compute_walls()
        self.inst = self.place_instances()
        self.furnish()
        self.walls = self.compute_walls()
        self.mask = None
        for m in self.t.masks:
            if m["room"] == self.n:
                self.mask = (m["sprite_index"], self.mask_shape())
        return self.room_json()

    def mask_shape(self):
        """The room's mask: the largest piece of its walls that is one simple shape, the rim
        cut at the room's middle so that a ring round the floor makes two such pieces. The
        wall carrying the mask sprite takes it for its shape; the piece leaves the other walls."""
        W, H = self.W, self.H
        g = wl.Grid(self.walls + [(W // 2, 0, W, H)], (0, 0, W, H))
        for r in self.walls:
            g.paint(r, 1)
        cut = g.xs.index(W // 2)
        seen, pieces = set(), []
        for j in range(g.ny):
            for i in range(g.nx):
                if g.cell[j][i] != 1 or (i, j) in seen:
                    continue
                piece, todo = set(), [(i, j)]
                seen.add((i, j))
                while todo:
                    a, b = todo.pop()
                    piece.add((a, b))
                    for c, d in ((a + 1, b), (a - 1, b), (a, b + 1), (a, b - 1)):
                        if 0 <= c < g.nx and 0 <= d < g.ny and (c, d) not in seen and g.cell[d][c] == 1 and \
                                (c < cut) == (a < cut):
                            seen.add((c, d))
                            todo.append((c, d))
                area = sum((g.xs[a + 1] - g.xs[a]) * (g.ys[b + 1] - g.ys[b]) for a, b in piece)
                pieces.append((area, piece))
        for _, piece in sorted(pieces, key=lambda p: -p[0]):
            loops = trace(piece)
            if len(loops) == 1 and len(loops[0]) <= 1000:
                for a, b in piece:
                    g.cell[b][a] = 2
                self.walls = g.rects_of(1)
                return [[g.xs[a], g.ys[b]] for a, b in loops[0]]
        raise LayoutError("no wall piece of one simple shape for the room's mask")

    def compute_walls(self):
        g = wl.Grid(self.floor + self.pillars + [d.rect for d in self.doors], (0, 0, self.W, self.H))
        WALL, FLOOR, DOOR = 0, 1, 2
        for r in self.floor:
            g.paint(r, FLOOR)
        for r in self.pillars:
            g.paint(r, WALL)
        for d in self.doors:
            g.paint(d.rect, DOOR)
        walls = g.rects_of(WALL)
        # slivers between two floors read as drawing faults: floor them over, but keep the
        # room's rim and the walls around doors
        slivers = [r for r in walls if min(r[2] - r[0], r[3] - r[1]) < 6 and r[0] > 0 and r[1] > 0
                   and r[2] < self.W and r[3] < self.H and not any(inter(grow(r, 2), d.rect) for d in self.doors)
                   and not any(inter(r, p) for p in self.pillars)]
        if slivers:
            for r in slivers:
                g.paint(r, FLOOR)
            walls = g.rects_of(WALL)
        self.floor_rects = g.rects_of(FLOOR)
        # the look: a blocking decor's foot is drawn as the floor under its picture
        # the look: a blocking decor's foot and a door are drawn as the floor under them
        for f in [f for _, _, f in self.decor if f]:
            g.paint(f, FLOOR, only=WALL)
        for d in self.doors:
            g.paint(d.rect, FLOOR, only=DOOR)
        self.floor_rects, self.wall_look = g.rects_of(FLOOR), g.rects_of(WALL)
        return walls

    def edges(self):
        """Strips of the group's edge tile along each side where a floor meets a drawn wall, as
        (frame, [x, y, w, h]): frame 0 a floor below the wall, 1 right of it, 2 left of it, 3 above it."""
        out = []
        for w in self.wall_look:
            for f in self.floor_rects:
                x0, x1 = max(w[0], f[0]), min(w[2], f[2])
                y0, y1 = max(w[1], f[1]), min(w[3], f[3])
                if x1 > x0 and w[3] == f[1]:
                    out.append((0, [x0, f[1], x1 - x0, min(EDGE_TILE, f[3] - f[1])]))
                if x1 > x0 and w[1] == f[3]:
                    d = min(EDGE_TILE, f[3] - f[1])
                    out.append((3, [x0, f[3] - d, x1 - x0, d]))
                if y1 > y0 and w[2] == f[0]:
                    out.append((1, [f[0], y0, min(EDGE_TILE, f[2] - f[0]), y1 - y0]))
                if y1 > y0 and w[0] == f[2]:
                    d = min(EDGE_TILE, f[2] - f[0])
                    out.append((2, [f[2] - d, y0, d, y1 - y0]))
        return sorted(out, key=lambda e: (e[1][1], e[1][0], e[0]))

    def room_json(self):
        group = self.w.area[self.n]["group"]
        tiles = GROUP_TILES[group]
        setup = self.w.area[self.n].get("setup", {})
        wall = "sprTileWall" + tiles
        if not self.plain:
            wall = WALL_LOOK.get(self.style, PLATFORM_GAP.get(self.group, wall) if self.style == "platforms" else wall)
        bg = {"sprite": "sprTileFloor" + tiles, "hspeed": setup.get("background1_hspeed", 0),
              "alpha": setup.get("background1_alpha", 1), "tiled": True}
        return {
            "name": self.name,
            "size": [self.W, self.H],
            "back_colour": 0,
            "views": [{"view": [0, 0, wl.VIEW_W, wl.VIEW_H], "port": [0, 0, 640, 480], "follow": "Player",
                       "border": [wl.VIEW_W // 2, wl.VIEW_H // 2]}],
            "backgrounds": [{"sprite": "sprNull", "hspeed": 0, "alpha": 1, "tiled": False}, bg],
            "tiles": [{"sprite": "sprTileFloor" + tiles, "frame": 0, "rect": [r[0], r[1], r[2] - r[0], r[3] - r[1]],
                       "depth": 1000000} for r in self.floor_rects] +
                     [{"sprite": "sprTileEdge" + tiles, "frame": f, "rect": r, "depth": 999500}
                      for f, r in self.edges()] +
                     [{"sprite": wall, "frame": 0, "rect": [r[0], r[1], r[2] - r[0], r[3] - r[1]],
                       "depth": 999000} for r in self.wall_look] +
                     [{"sprite": sp, "frame": 0, "rect": [r[0], r[1], r[2] - r[0], r[3] - r[1]], "depth": dp}
                      for sp, r, dp in self.overlays] +
                     [{"sprite": sp, "frame": 0, "at": [at[0], at[1]], "depth": -f[3] if f else 999400}
                      for sp, at, f in self.decor],
            "walls": [{"rect": [r[0], r[1], r[2] - r[0], r[3] - r[1]]} for r in self.walls] +
                     ([{"poly": self.mask[1], "sprite": self.mask[0]}] if self.mask else []),
            "instances": self.inst,
        }


class LayoutError(Exception):
    pass


def trace(cells):
    """The boundary loops of a set of grid cells, as corner indices with the cells on one side;
    points along a straight edge are left out."""
    out_edges = {}
    for i, j in cells:
        for (di, dj), a, b in (((0, -1), (i + 1, j), (i, j)), ((1, 0), (i + 1, j + 1), (i + 1, j)),
                               ((0, 1), (i, j + 1), (i + 1, j + 1)), ((-1, 0), (i, j), (i, j + 1))):
            if (i + di, j + dj) not in cells:
                out_edges.setdefault(a, []).append(b)
    loops = []
    while out_edges:
        start = next(iter(out_edges))
        loop, at = [start], start
        while True:
            nxt = out_edges[at].pop()
            if not out_edges[at]:
                del out_edges[at]
            if nxt == start:
                break
            loop.append(nxt)
            at = nxt
        # keep the corners only
        pts = [p for k, p in enumerate(loop)
               if not ((loop[k - 1][0] == p[0] == loop[(k + 1) % len(loop)][0]) or
                       (loop[k - 1][1] == p[1] == loop[(k + 1) % len(loop)][1]))]
        loops.append(pts)
    return loops


def inter(a, b):
    return wl.inter(a, b)


def grow(r, d):
    return wl.grow(r, d)


def check(b):
    """Arrival points free and off doors; every door reachable from every arrival point."""
    doors = [d.rect for d in b.doors]
    walls = b.walls
    for i in range(len(doors)):
        for j in range(i + 1, len(doors)):
            if inter(doors[i], doors[j]):
                raise LayoutError(f"doors {b.doors[i].note} and {b.doors[j].note} overlap")
    for p in b.points:
        if p.why in ("door approach", "staff exit approach", "trapdoor"):
            continue
        for x, y in p.samples():
            state, reached = wl.walk(b.W, b.H, walls, doors, (x, y), BOX)
            if state != "ok":
                raise LayoutError(f"{p.why} at ({x}, {y}): {state}")
            if len(reached) != len(doors):
                miss = [b.doors[k].note for k in range(len(doors)) if k not in reached]
                raise LayoutError(f"from {p.why} at ({x}, {y}) no way to {miss}")


def build_room(world, n):
    last = None
    for attempt in range(12):
        b = RoomBuilder(world, n, seed=n * 1009 + attempt, plain=attempt >= 8)
        try:
            room = b.build()
            check(b)
            return room
        except LayoutError as e:
            last = e
    raise SystemExit(f"{world.t.room_names[n]}: no layout passes its checks: {last}")


def text_of(room):
    out = ["{\n"]
    keys = list(room)
    for i, k in enumerate(keys):
        v = room[k]
        end = "," if i < len(keys) - 1 else ""
        if isinstance(v, list) and v and isinstance(v[0], dict):
            out.append(f'  "{k}": [\n' + ",\n".join("    " + json.dumps(x, ensure_ascii=False) for x in v) + f"\n  ]{end}\n")
        else:
            out.append(f'  "{k}": {json.dumps(v, ensure_ascii=False)}{end}\n')
    out.append("}\n")
    return "".join(out)


def write(room, out_dir):
    with open(os.path.join(out_dir, room["name"] + ".json"), "w", encoding="utf-8") as f:
        f.write(text_of(room))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=wl.ROOMS_DIR)
    ap.add_argument("--check", action="store_true",
                    help="write nothing; fail when a committed room file differs from what the tables give")
    ap.add_argument("rooms", nargs="*")
    a = ap.parse_args()
    world = World()
    todo = [r["n"] for r in world.t.areas]
    if a.rooms:
        todo = [world.t.room_numbers[r] for r in a.rooms]
    if a.check:
        stale = []
        for n in todo:
            room = build_room(world, n)
            path = os.path.join(a.out, room["name"] + ".json")
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text_of(room)
            except OSError:
                same = False
            if not same:
                stale.append(room["name"])
        for name in stale:
            print(f"stale or missing: {name}.json (run tools/gen_rooms.py)")
        print(f"{len(todo) - len(stale)} of {len(todo)} room files match the tables")
        return 1 if stale else 0
    os.makedirs(a.out, exist_ok=True)
    for n in todo:
        write(build_room(world, n), a.out)
    print(f"{len(todo)} room(s) written to {a.out}")


if __name__ == "__main__":
    sys.exit(main())
