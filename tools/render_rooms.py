#!/usr/bin/env python3
"""Render a room file, or the whole world graph, to a PNG.

  tools/render_rooms.py room room_intro -o intro.png     one room: floor, walls, doors with
                                                          their targets, arrival points, instances
  tools/render_rooms.py graph -o world.png               every area room as a node, every exit
                                                          as an arrow, coloured by area group
  tools/render_rooms.py rooms -d out/                    every room into a folder
  tools/render_rooms.py look room_intro -o intro.png     one room as the game draws it: its tiles,
                                                          decor and placed instances from the sheets

Needs python3-pil (Debian).
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldlib as wl  # noqa: E402

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    print("render_rooms.py needs Pillow: apt-get install python3-pil", file=sys.stderr)
    sys.exit(77)   # the tests count this as skipped

GROUP_COLOURS = {
    "Lobby": (235, 235, 235), "ruins": (170, 110, 200), "home": (220, 160, 110), "Brisselm": (170, 210, 240),
    "waterfall": (70, 110, 220), "Caldrith": (230, 90, 50), "core": (150, 150, 160), "new home": (200, 200, 200),
    "surface": (110, 190, 90), "sister-world town": (230, 200, 80), "school": (240, 150, 180), "UBI": (90, 200, 200),
    "alternate-world hub": (160, 80, 160), "Quorvane": (80, 150, 110),
}
KIND_COLOURS = {"Pathway": (255, 200, 0), "Shopway": (0, 220, 120), "Saveway": (0, 200, 255)}


def font(size):
    for f in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",):
        if os.path.exists(f):
            return ImageFont.truetype(f, size)
    return ImageFont.load_default()


def arrivals_into(t, n):
    """Numbered arrival points into room n, with the room they come from."""
    out = []
    for e in t.exits:
        if t.target(e) == n:
            x, y = wl.arrival_value(e["dest_x"]), wl.arrival_value(e["dest_y"])
            out.append((x, y, t.room_names[e["room"]]))
    for p in t.passages:
        if p["dest"] == n:
            out.append((p["path_x"], p["path_y"], "passage"))
    sroom, s = t.staff_exit()
    if s and s["path_dest"] == n:
        out.append((s["dest_x"], s["dest_y"], "staff exit"))
    name = t.room_names[n]
    for sid, (r, x, y) in wl.save_table().items():
        if r == name:
            out.append((x, y, "load"))
    out += [(x, y, "warp") for r, x, y in wl.WARP_POINTS if r == n]
    return out


def render_room(t, name, path, scale=2):
    room = wl.load_room(name)
    n = t.room_numbers[name]
    W, H = room["size"]
    img = Image.new("RGB", (W * scale, H * scale), (20, 16, 28))
    d = ImageDraw.Draw(img)
    sc = lambda r: [r[0] * scale, r[1] * scale, r[2] * scale - 1, r[3] * scale - 1]
    grp = t.area_by_n[n]["group"]
    floor_c = tuple(int(c * 0.45 + 30) for c in GROUP_COLOURS[grp])
    for tile in room.get("tiles", []):
        if "rect" in tile and tile["sprite"].startswith("sprTileFloor"):
            x, y, w, h = tile["rect"]
            d.rectangle(sc((x, y, x + w, y + h)), fill=floor_c)
    # a faint 20-pixel tile grid on the floor
    for x in range(0, W, 20):
        d.line([(x * scale, 0), (x * scale, H * scale)], fill=tuple(max(0, c - 12) for c in floor_c))
    for y in range(0, H, 20):
        d.line([(0, y * scale), (W * scale, y * scale)], fill=tuple(max(0, c - 12) for c in floor_c))
    for tile in room.get("tiles", []):
        if "rect" in tile and tile["sprite"].startswith("sprTileWall"):
            x, y, w, h = tile["rect"]
            d.rectangle(sc((x, y, x + w, y + h)), fill=(72, 68, 80), outline=(110, 104, 120))
    for w in room.get("walls", []):
        if "poly" in w:   # a shaped wall (the room's mask): its outline
            pts = [(x * scale, y * scale) for x, y in w["poly"]]
            d.line(pts + pts[:1], fill=(255, 0, 255), width=2)
    f = font(10 * scale // 2 + 2)
    for inst in room.get("instances", []):
        k, (x, y), st = inst["kind"], inst["at"], inst.get("settings", {})
        if k in KIND_COLOURS:
            r = wl.door_rect(inst, t.sprites)
            # thin doors at the rim are drawn at least 4 pixels thick, into the room
            shown = list(r)
            if r[2] - r[0] < 4:
                shown = [r[0], r[1], r[0] + 4, r[3]] if r[0] <= 0 else [r[2] - 4, r[1], r[2], r[3]]
            if r[3] - r[1] < 4:
                shown = [shown[0], r[1], shown[2], r[1] + 4] if r[1] <= 0 else [shown[0], r[3] - 4, shown[2], r[3]]
            d.rectangle(sc(shown), fill=KIND_COLOURS[k], outline=(0, 0, 0))
            tgt = st.get("path_dest", wl.LOBBY)
            label = "shop" if k == "Shopway" else ("save" if k == "Saveway" else t.room_names.get(tgt, str(tgt)))
            label = label.replace("room_", "")
            tx = min(max(0, r[0]) * scale + 2, W * scale - 8 * len(label))
            ty = min(max(0, r[1]) * scale + 2, H * scale - 16)
            d.text((max(0, tx), ty), label, fill=(255, 255, 255), font=f, stroke_width=2, stroke_fill=(0, 0, 0))
        elif k == "Solid":
            d.rectangle(sc((x - 2, y - 2, x + 3, y + 3)), outline=(255, 0, 255))
        else:
            cx, cy = x * scale, y * scale
            col = (255, 120, 120) if k.startswith(("obj_npc", "NPC")) or "Tuvris" in k else (120, 255, 255)
            if k == "obj_save_point":
                col = (255, 255, 80)
            d.ellipse([cx - 5 * scale, cy - 10 * scale, cx + 5 * scale, cy], fill=col, outline=(0, 0, 0))
            d.text((cx + 6 * scale, cy - 10 * scale), k, fill=col, font=f, stroke_width=2, stroke_fill=(0, 0, 0))
    sroom, s = t.staff_exit()
    if sroom == n:
        x, y = s["at"]
        d.rectangle(sc((x, y, x + 20, y + 20)), outline=(0, 200, 255), width=2)
        d.text((x * scale + 2, y * scale + 2), "staff", fill=(0, 200, 255), font=f)
    box = wl.avatar_box()
    for x, y, src in arrivals_into(t, n):
        xs = [x] if x != "player" else list(range(0, W, 40))
        ys = [y] if y != "player" else list(range(0, H, 40))
        if x == "player" or y == "player":
            continue   # kept coordinates are drawn by the band's door
        b = wl.box_at(x, y, box)
        d.rectangle(sc(b), outline=(80, 255, 80), width=2)
        d.line([x * scale - 6, y * scale, x * scale + 6, y * scale], fill=(80, 255, 80))
        d.line([x * scale, y * scale - 6, x * scale, y * scale + 6], fill=(80, 255, 80))
    d.text((4, 4), f"{n} {name}  {W}x{H}", fill=(255, 255, 255), font=font(14), stroke_width=2, stroke_fill=(0, 0, 0))
    img.save(path)


class Sheets:
    """The committed sprite sheets (data/art/sheets), cut into frames by sprite name."""

    def __init__(self, t):
        d = os.path.join(t.data, "art", "sheets")
        idx = wl.load_json(os.path.join(d, "index.json"))
        self.pages = [Image.open(os.path.join(d, n)).convert("RGBA") for n in idx["sheets"]]
        self.frames = {r["n"]: r["frames"] for r in idx["sprites"]}
        self.t = t

    def frame(self, name, k=0):
        row = self.t.sprites.get(name)
        if row is None or row["n"] not in self.frames:
            return None, row
        fr = self.frames[row["n"]]
        p, x, y, w, h = fr[int(k) % len(fr)]
        return self.pages[p].crop((x, y, x + w, y + h)), row


def render_look(t, name, path, scale=1):
    """A room as the game draws it, without the players: tiles by depth, then instances."""
    room = wl.load_room(name)
    W, H = room["size"]
    sh = Sheets(t)
    img = Image.new("RGBA", (W, H), (0, 0, 0, 255))
    items = []
    for k, tile in enumerate(room.get("tiles", [])):
        items.append((tile.get("depth", 0), k, "tile", tile))
    for k, inst in enumerate(room.get("instances", [])):
        spr = inst.get("settings", {}).get("sprite_index") or OBJECT_SPRITES.get(inst["kind"])
        if spr and inst["kind"] not in ("Pathway", "Shopway", "Saveway", "Solid"):
            items.append((-inst["at"][1], 10 ** 6 + k, "inst", (spr, inst)))
    items.sort(key=lambda e: (-e[0], e[1]))
    for _, _, what, v in items:
        if what == "tile":
            im, row = sh.frame(v["sprite"], v.get("frame", 0))
            if im is None:
                continue
            if "rect" in v:
                x, y, w, h = v["rect"]
                for ty in range(y, y + h, im.height):
                    for tx in range(x, x + w, im.width):
                        piece = im.crop((0, 0, min(im.width, x + w - tx), min(im.height, y + h - ty)))
                        img.alpha_composite(piece, (tx, ty))
            else:
                img.alpha_composite(im, tuple(v["at"]))
        else:
            spr, inst = v
            im, row = sh.frame(spr, inst.get("settings", {}).get("image_index", 0))
            if im is None:
                continue
            if inst.get("settings", {}).get("image_xscale", 1) < 0:
                im = im.transpose(Image.FLIP_LEFT_RIGHT)
            x, y = inst["at"][0] - row["ox"], inst["at"][1] - row["oy"]
            if 0 <= x < W and 0 <= y < H:
                img.alpha_composite(im, (x, y))
    d = ImageDraw.Draw(img)
    for inst in room.get("instances", []):
        if inst["kind"] in KIND_COLOURS:
            r = wl.door_rect(inst, t.sprites)
            d.rectangle([r[0], r[1], max(r[0] + 3, r[2]) - 1, max(r[1] + 3, r[3]) - 1], outline=KIND_COLOURS[inst["kind"]], width=2)
    if scale != 1:
        img = img.resize((W * scale, H * scale), Image.NEAREST)
    img.convert("RGB").save(path)


# pictures of kinds whose sprite is set by their code, not by the room
OBJECT_SPRITES = {"obj_save_point": "sprSavePoint", "obj_rock": "sprRock", "obj_cheese": "sprCheese", "obj_dog": "sprDog",
                  "CookiePassage": "sprCookieJar", "DreamPassage": "sprDreamDoor", "obj_null": "sprNullThing",
                  "obj_escalator_down": "sprEscalatorDown", "obj_escalator_up": "sprEscalatorUp",
                  "obj_escalator_left": "sprEscalatorLeft", "obj_escalator_right": "sprEscalatorRight",
                  "obj_tuvris_roof": "sprTuvrisRoof", "FlindevarOverworld": "sprFlindevar",
                  "TuvrisOverworld": "sprTuvrisOverworld", "PetPassage": "sprPetSeller", "obj_dummy": "sprDummyOverworld", "IntroGuy": "sprIntroGuy",
                  "SmeetOverworld": "sprSmeetOverworld", "SagarcellaOverworld": "sprSagarcellaOverworld",
                  "PlimpOverworld": "sprPlimpOverworld", "MebOverworld": "sprMebOverworld",
                  "LacrimoeOverworld": "sprLacrimoeOverworld", "WobbrelOverworld": "sprWobbrelOverworld",
                  "OverworldTemplate": "sprTemplateOverworld"}


def render_graph(t, path):
    """Nodes laid out by group in columns of a grid; edges are the exits."""
    cols = 18
    cell_w, cell_h = 120, 56
    pos = {}
    order = sorted(t.areas, key=lambda a: a["n"])
    row = 0
    col = 0
    last = None
    for a in order:
        if a["group"] != last:
            if col:
                row += 1
            col, last = 0, a["group"]
            row += 0.5 if row else 0
        pos[a["n"]] = (40 + col * cell_w + 50, 40 + row * cell_h + 14)
        col += 1
        if col == cols:
            col, row = 0, row + 1
    Wd, Hd = 40 * 2 + cols * cell_w, int(80 + (row + 1) * cell_h)
    img = Image.new("RGB", (Wd, Hd), (18, 18, 24))
    d = ImageDraw.Draw(img)
    f = font(9)
    for e in t.exits:
        a, b = pos[e["room"]], pos[t.target(e)]
        grp = t.area_by_n[e["room"]]["group"]
        col = GROUP_COLOURS[grp]
        col = tuple(int(c * 0.7) for c in col)
        if e["room"] == t.target(e):
            d.ellipse([a[0] - 30, a[1] - 22, a[0] - 10, a[1] - 6], outline=col)
            continue
        # bow every edge so that exits between neighbours in a row do not run over the boxes
        dx, dy = b[0] - a[0], b[1] - a[1]
        dist = math.hypot(dx, dy) or 1
        bow = 0.18 * dist + 12
        ctrl = ((a[0] + b[0]) / 2 + dy / dist * bow, (a[1] + b[1]) / 2 - dx / dist * bow)
        pts = [((1 - u) ** 2 * a[0] + 2 * (1 - u) * u * ctrl[0] + u ** 2 * b[0],
                (1 - u) ** 2 * a[1] + 2 * (1 - u) * u * ctrl[1] + u ** 2 * b[1]) for u in [k / 24 for k in range(25)]]
        d.line(pts, fill=col, width=1)
        ang = math.atan2(b[1] - pts[-3][1], b[0] - pts[-3][0])
        tip = (b[0] - 12 * math.cos(ang), b[1] - 12 * math.sin(ang))
        for s in (0.4, -0.4):
            d.line([tip, (tip[0] - 7 * math.cos(ang + s), tip[1] - 7 * math.sin(ang + s))], fill=col, width=2)
    special = []
    for p in t.passages:
        special.append((p["room"], p["dest"], "wall passage"))
    sroom, s = t.staff_exit()
    if s:
        special.append((sroom, s["path_dest"], "staff exit"))
    for a, b, label in special:
        pa, pb = pos[a], pos[b]
        d.line([pa, pb], fill=(255, 60, 200), width=3)
        d.text(((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2), label, fill=(255, 60, 200), font=f)
    for a in order:
        x, y = pos[a["n"]]
        col = GROUP_COLOURS[a["group"]]
        d.rectangle([x - 48, y - 11, x + 48, y + 11], fill=tuple(int(c * 0.35) for c in col), outline=col)
        label = f"{a['n']} {a['name'].replace('room_', '')}"
        d.text((x - 46, y - 6), label[:20], fill=(255, 255, 255), font=f)
    img.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = ap.add_subparsers(dest="what", required=True)
    r = sub.add_parser("room")
    r.add_argument("name")
    r.add_argument("-o", "--out")
    r.add_argument("--scale", type=int, default=2)
    g = sub.add_parser("graph")
    g.add_argument("-o", "--out", default="world_graph.png")
    lk = sub.add_parser("look")
    lk.add_argument("name")
    lk.add_argument("-o", "--out")
    lk.add_argument("--scale", type=int, default=1)
    a_ = sub.add_parser("rooms")
    a_.add_argument("-d", "--dir", default="room_png")
    a = ap.parse_args()
    t = wl.Tables()
    if a.what == "room":
        render_room(t, a.name, a.out or a.name + ".png", a.scale)
    elif a.what == "look":
        render_look(t, a.name, a.out or a.name + ".png", a.scale)
    elif a.what == "graph":
        render_graph(t, a.out)
    else:
        os.makedirs(a.dir, exist_ok=True)
        for area in t.areas:
            render_room(t, area["name"], os.path.join(a.dir, area["name"] + ".png"), 1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
