"""Living-art frame atlases: for every item of content/data/shop.json with a
frames atlas, a flipbook of the item's card art with a moving light painted
over it, cell after cell row by row from the top left (the order the game's
flipbook plays them), on the item's cols x rows grid (8 x 5, 40 frames when
the item gives none).

Each cell is the card's own committed SVG master at a quarter of its size
(128 x 192) with the item's effect at that moment of a loop: EFFECTS names
it. Frame i of n shows the loop at i / n, so the last cell leads back into
the first without a jump.

Most atlases are packaged at the item's path under content/. The items of
SERVER_ONLY are not: their atlas goes to tests/fixtures/cards_live/ (under
its file name), which the development server serves with --live-art, so a
card can be seen downloading its atlas. The PNG names a hash of the SVG it
was rasterised from, so --check needs no rendering.
"""
import math
import os
import random
import re

import gen_art as g

SHOP_JSON = os.path.join(g.ROOT, "content", "data", "shop.json")
CONTENT_DIR = os.path.join(g.ROOT, "content")
SERVER_DIR = os.path.join(g.ROOT, "tests", "fixtures", "cards_live")
MASTER_DIR = os.path.join(g.BUILD_DIR, "cards_live")
PACKAGED_PREFIX = "assets/images/cards_live/"
CELL_W, CELL_H = 128, 192
SCALE = CELL_W / g.ART_WIDTH

# Atlases only the game server has: a card showing one downloads it.
SERVER_ONLY = {"lich_soulfire"}

# item id -> (effect, main colour, second colour)
EFFECTS = {
    "fire_elemental_blaze": ("embers", "#ffb347", "#ff4a12"),
    "paladin_radiance": ("rays", "#fff1b8", "#ffc94a"),
    "lich_soulfire": ("wisps", "#c99bff", "#6a2cff"),
    "dragon_breath": ("embers", "#ffd27a", "#ff3a0a"),
}
# Where the card art's emblem stands (its halo's centre), in art pixels.
CENTRE = (256.0, 328.0)


def load_items():
    try:
        data = g.load_json(SHOP_JSON)
    except (OSError, ValueError):
        return []
    anims = data.get("animations", []) if isinstance(data, dict) else []
    out = []
    for item in anims if isinstance(anims, list) else []:
        frames = item.get("frames") if isinstance(item, dict) else None
        if isinstance(frames, dict) and str(frames.get("path", "")).strip() and str(item.get("id", "")):
            out.append(item)
    return out


def grid_of(item):
    f = item["frames"]
    return int(f.get("cols", 8)), int(f.get("rows", 5)), int(f.get("count", 40))


def target_of(item):
    """Where the atlas PNG goes: the packaged path, or the server's folder."""
    path = str(item["frames"]["path"])
    if item["id"] in SERVER_ONLY:
        return os.path.join(SERVER_DIR, os.path.basename(path))
    return os.path.join(CONTENT_DIR, path)


def card_master(card_id):
    with open(os.path.join(g.OUT_DIR, card_id + ".svg"), encoding="utf-8") as f:
        text = f.read()
    defs = re.search(r"<defs>(.*?)</defs>", text, re.S)
    body = text[defs.end():text.rindex("</svg>")] if defs else ""
    return (defs.group(1) if defs else ""), body


def embers(rng, phase, main, second, count=26):
    """Sparks rising from below the emblem, each on its own loop."""
    parts = []
    for _ in range(count):
        x0 = rng.uniform(70, 442)
        sway = rng.uniform(8, 26)
        start = rng.random()
        r = rng.uniform(3.0, 7.5)
        colour = main if rng.random() < 0.6 else second
        t = (start + phase) % 1.0
        y = 700 - t * 560
        x = x0 + sway * math.sin(2 * math.pi * (t * 1.5 + start))
        fade = math.sin(math.pi * t)
        parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>' % (
            g.fmt(x), g.fmt(y), g.fmt(r * (1.1 - 0.5 * t)), colour, g.fmt(0.85 * fade)))
    return "".join(parts)


def rays(rng, phase, main, second, count=12):
    """Slow turning beams around the emblem."""
    cx, cy = CENTRE
    parts = []
    turn = phase * 360.0 / count
    for i in range(count):
        a = math.radians(i * 360.0 / count + turn)
        spread = math.radians(5.5)
        reach = 330 + 40 * rng.random()
        pts = [(cx, cy),
               (cx + reach * math.cos(a - spread), cy + reach * math.sin(a - spread)),
               (cx + reach * math.cos(a + spread), cy + reach * math.sin(a + spread))]
        d = "M%s %sL%s %sL%s %sZ" % tuple(g.fmt(v) for p in pts for v in p)
        parts.append('<path d="%s" fill="url(#ray)" fill-opacity="%s"/>' % (
            d, g.fmt(0.55 + 0.25 * math.sin(2 * math.pi * (phase + i / count)))))
    return "".join(parts)


def wisps(rng, phase, main, second, count=14):
    """Pale flames drifting up and swaying, thinning as they climb."""
    parts = []
    for _ in range(count):
        x0 = rng.uniform(110, 402)
        start = rng.random()
        t = (start + phase) % 1.0
        y = 620 - t * 430
        x = x0 + 30 * math.sin(2 * math.pi * (t + start))
        w = rng.uniform(10, 18) * (1 - 0.5 * t)
        h = w * 2.6
        colour = main if rng.random() < 0.5 else second
        parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="%s"/>' % (
            g.fmt(x), g.fmt(y), g.fmt(w), g.fmt(h), colour, g.fmt(0.6 * math.sin(math.pi * t))))
    return "".join(parts)


PAINTERS = {"embers": embers, "rays": rays, "wisps": wisps}


def paint(item):
    """The atlas SVG of one item: the art once in defs, used in every cell."""
    cols, rows, count = grid_of(item)
    effect, main, second = EFFECTS.get(item["id"], ("embers", "#ffe6a0", "#ffb347"))
    defs, body = card_master(str(item.get("card_id", "")))
    w, h = cols * CELL_W, rows * CELL_H
    cx, cy = CENTRE
    out = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.2" '
           'baseProfile="tiny" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
           "<title>%s: living art of %s</title>" % (item["id"], item.get("card_id", "")),
           "<desc>Frame atlas generated by tools/art-gen/living_art.py, %d frames on %d x %d.</desc>" % (
               count, cols, rows),
           "<defs>", defs,
           '<radialGradient id="pulse" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="260">'
           '<stop offset="0" stop-color="%s" stop-opacity="0.7"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
           "</radialGradient>" % (g.fmt(cx), g.fmt(cy), main, second),
           '<radialGradient id="ray" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="360">'
           '<stop offset="0" stop-color="%s" stop-opacity="0.8"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
           "</radialGradient>" % (g.fmt(cx), g.fmt(cy), main, second),
           '<g id="art">', body, "</g>", "</defs>",
           '<rect width="%d" height="%d" fill="#000"/>' % (w, h)]
    for i in range(count):
        phase = i / count
        x, y = (i % cols) * CELL_W, (i // cols) * CELL_H
        # One generator per item: every frame sees the same particles, moved on.
        rng = random.Random(g.card_seed(item["id"]))
        glow = 0.35 + 0.3 * math.sin(2 * math.pi * phase)
        out.append('<g transform="translate(%d %d) scale(%s)">' % (x, y, g.fmt(SCALE)))
        out.append('<use xlink:href="#art"/>')
        out.append('<rect width="%d" height="%d" fill="url(#pulse)" fill-opacity="%s"/>' % (
            g.ART_WIDTH, g.ART_HEIGHT, g.fmt(glow)))
        out.append(PAINTERS[effect](rng, phase, main, second))
        out.append("</g>")
    out.append("</svg>\n")
    return "\n".join(out)


def paint_all():
    """Writes the SVG masters to the build folder and returns the raster jobs."""
    os.makedirs(MASTER_DIR, exist_ok=True)
    jobs = []
    for item in load_items():
        text = paint(item)
        svg_path = os.path.join(MASTER_DIR, item["id"] + ".svg")
        g.write_text_atomic(svg_path, text)
        target = target_of(item)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        cols, rows, _count = grid_of(item)
        jobs.append((svg_path, target, cols * CELL_W, rows * CELL_H, "palette", g.skill_source_tag(text)))
    return jobs


def check():
    problems = []
    items = load_items()
    wanted = set()
    for item in items:
        target = target_of(item)
        wanted.add(os.path.normpath(target))
        rel = os.path.relpath(target, g.ROOT)
        cols, rows, count = grid_of(item)
        if count > cols * rows or count <= 0:
            problems.append("%s: %d frames do not fit a %d x %d grid" % (item["id"], count, cols, rows))
            continue
        if not os.path.isfile(os.path.join(g.OUT_DIR, str(item.get("card_id", "")) + ".svg")):
            problems.append("%s: its card %s has no art master" % (item["id"], item.get("card_id", "")))
            continue
        if item["id"] not in SERVER_ONLY and not str(item["frames"]["path"]).startswith(PACKAGED_PREFIX):
            problems.append("%s: atlas path %s is not under %s" % (item["id"], item["frames"]["path"], PACKAGED_PREFIX))
            continue
        info = g.png_info(target) if os.path.isfile(target) else None
        if info is None:
            problems.append("%s: no %s" % (item["id"], rel))
        elif info[:2] != (cols * CELL_W, rows * CELL_H):
            problems.append("%s: %s is not %d x %d" % (item["id"], rel, cols * CELL_W, rows * CELL_H))
        elif info[3].get("Source") != g.skill_source_tag(paint(item)):
            problems.append("%s: %s was not rasterised from the current painting (run gen_art.py)" % (item["id"], rel))
    for folder in (os.path.join(CONTENT_DIR, PACKAGED_PREFIX), SERVER_DIR):
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if os.path.normpath(os.path.join(folder, name)) not in wanted:
                problems.append("%s: atlas of no living-art item" % os.path.relpath(os.path.join(folder, name), g.ROOT))
    return problems, len(items)
