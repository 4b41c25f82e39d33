"""Interface pictures of content/data/ui_assets.json, painted in the look of
the card art, portraits and skill icons: the same game-icons.net icons,
faction colours, metal rims, lighting and vignettes.

Every picture is written to content/assets/images/ui/<key>.png, a palette
PNG that names (in a "Source" text chunk) a hash of the SVG it was
rasterised from. The SVG itself is only a build step (build/cardart/ui/),
so `--check` repaints it in memory and compares hashes instead of keeping a
second copy in the repository.

Sizes follow what the screens ask of the asset service at 1920 x 1080: a
background fills the window, an icon fetched "crisp" for N px is made at up
to 4 N px, a status badge is fitted to 64 px; a picture is never larger.
"""
import math
import os
import random

import gen_art as g

UI_OUT_DIR = os.path.join(g.ROOT, "content", "assets", "images", "ui")
UI_MASTER_DIR = os.path.join(g.BUILD_DIR, "ui")
UI_TABLE = os.path.join(g.ROOT, "content", "data", "ui_assets.json")
UI_PACKAGED_PREFIX = "assets/images/ui/"
SCREEN_W, SCREEN_H = 1920, 1080

# Rim metals: highlight, body, shadow.
METALS = {
    "gold": g.SKILL_RIMS["active"],
    "silver": g.SKILL_RIMS["passive"],
    "bronze": ("#ffd9b0", "#b8733a", "#4a2810"),
    "diamond": ("#effcff", "#74c8ec", "#1b4a66"),
    "master": ("#ffe6ff", "#c46ae8", "#3d1452"),
}

# Element colours and glyph icons, as the sigil chips draw them.
ELEMENTS = [
    ("fire", "#f25c29", "fire"), ("air", "#b0d6e8", "wind-slap"), ("earth", "#b88c4f", "rock"),
    ("water", "#33b0e8", "water-drop"), ("lightning", "#f5d13d", "power-lightning"),
    ("ice", "#7adeff", "snowflake-2"), ("light", "#ffed9e", "sunbeams"), ("void", "#a66ee3", "black-hole-bolas"),
]

# Status badges: the badge's colour (the status catalogue's) and an icon.
STATUSES = [
    ("defender", "#f2b833", "checked-shield"), ("carapace", "#59bfd9", "spiked-shell"),
    ("ranged", "#8cd959", "bow-arrow"), ("inspiration", "#ffe659", "bugle-call"),
    ("swift", "#73d9ff", "sprint"), ("madness", "#bf59f2", "brain"), ("cleave", "#f28033", "axe-swing"),
    ("pierce", "#e6e6f2", "arrowhead"), ("vampirism", "#e62640", "fangs"), ("poison", "#73e64d", "poison-bottle"),
    ("poisoned", "#59cc33", "poison-gas"), ("regeneration", "#4df28c", "healing"), ("healer", "#ff8ca6", "heart-plus"),
    ("invisible", "#b3ccff", "hooded-assassin"), ("cannot_attack", "#f24d4d", "cancel"), ("machine", "#c79e61", "cog"),
    ("legacy", "#d9bf8c", "torch"), ("streak", "#f27340", "flame-spin"), ("fallen", "#bfbfcc", "tombstone"),
    ("spilled", "#d91f33", "blood"), ("blood_cost", "#cc1a26", "chalice-drops"), ("aura", "#ffd966", "sun-radiations"),
    ("risen", "#d9d1b3", "raise-zombie"), ("legion", "#ccd9bf", "skeleton"), ("drowned", "#3373d9", "drowning"),
]
STATUS_PX = 64

# Round icons: key -> (face colour, accent, icon, rim metal, motif, px).
MEDALLIONS = {
    "icon_gold": ("#c9982e", "#ffd34d", "two-coins", "gold", "rays", 192),
    "icon_income": ("#b08a2a", "#ffe08a", "coins", "gold", "rings", 192),
    "icon_sp": ("#5b6bd6", "#b99bff", "sparkles", "silver", "swirl", 128),
    "icon_hp": ("#c8283a", "#ff6a6a", "glass-heart", "gold", "rings", 192),
    "icon_xp": ("#3fa07a", "#9cffc8", "star-medal", "gold", "rays", 192),
    "icon_tavern_general": ("#8a5a2b", "#ffb35c", "beer-stein", "gold", "rings", 160),
    "icon_card_cost": ("#2f6fd6", "#7fc4ff", "cut-diamond", "gold", "rings", 192),
    "icon_card_attack": ("#d65a2f", "#ffb070", "crossed-swords", "gold", "rings", 192),
    "icon_card_health": ("#c8283a", "#ff8c8c", "heart-drop", "gold", "rings", 192),
    "icon_league_bronze": ("#a86a3a", "#ffb070", "laurels", "bronze", "rings", 256),
    "icon_league_silver": ("#8c96a8", "#e8f0ff", "laurels", "silver", "rings", 256),
    "icon_league_gold": ("#c9982e", "#ffd34d", "laurel-crown", "gold", "rays", 256),
    "icon_league_diamond": ("#3fa4d9", "#b8f0ff", "cut-diamond", "diamond", "rays", 256),
    "icon_league_master": ("#9a3ad9", "#ffb3ff", "jewel-crown", "master", "rays", 256),
    "btn_reroll": ("#c9982e", "#ffd34d", "clockwise-rotation", "gold", "rings", 192),
    "btn_upgrade": ("#3fa05a", "#9cffc8", "upgrade", "gold", "rays", 192),
    "btn_freeze": ("#3fb0e8", "#c8f4ff", "snowflake-1", "silver", "rings", 192),
    "btn_end_turn": ("#c9982e", "#ffe08a", "hourglass", "gold", "rings", 192),
}
FACTION_EMBLEM_PX = 256
ELEMENT_PX = 192
SHIELD_PX = 256

# Play-mode cards: painted like a card's art, 512 x 768.
MODES = {
    "ui_mode_1v1": ("humans", "sword-clash", "duel"),
    "ui_mode_br": ("elementals", "crown", "royale"),
    "ui_mode_ranked": ("neutral", "laurels-trophy", "ranked"),
    "ui_mode_casual": ("evolphs", "dice-six-faces-five", "casual"),
    "ui_mode_llm": ("undeads", "brain", "oracle"),
    "ui_mode_lobby": ("humans", "castle", "lobby"),
}

BACKGROUNDS = ["bg_tavern", "bg_combat", "bg_main_menu", "bg_world_map"]
# Banners at fixed packaged paths (no asset key), as JPEG: key -> (theme, width, height).
# The tournaments page cover-crops its banner to 100 px high at any width.
BANNERS = {"tournament_banner": ("combat", 1600, 200)}


def selectable_factions():
    return [(str(r["id"]).lower(), r.get("color", g.FALLBACK_FACTION_COLOUR)) for r in g.load_json(g.FACTIONS_JSON)
            if r.get("selectable")]


def subjects():
    """Every picture: (key, kind, width, height, parameters)."""
    out = []
    for bg in BACKGROUNDS:
        out.append((bg, "background", SCREEN_W, SCREEN_H, {"theme": bg[3:]}))
    for fid, colour in selectable_factions():
        # The menu alternates among the keys that begin with "bg_main_menu_", tinted by the faction named after it.
        out.append(("bg_main_menu_" + fid, "background", SCREEN_W, SCREEN_H, {"theme": "main_menu", "faction": fid,
                                                                           "colour": colour}))
        out.append(("faction_" + fid, "medallion", FACTION_EMBLEM_PX, FACTION_EMBLEM_PX, {
            "base": colour, "accent": None, "icon": g.FACTION_EMBLEMS.get(fid, g.FALLBACK_EMBLEM), "rim": "gold",
            "motif": g.MOTIFS.get(fid, "rings")}))
    for element, colour, icon in ELEMENTS:
        out.append(("element_" + element, "medallion", ELEMENT_PX, ELEMENT_PX, {
            "base": colour, "accent": colour, "icon": icon, "rim": "silver", "motif": "swirl"}))
    for key, (base, accent, icon, rim, motif, px) in MEDALLIONS.items():
        out.append((key, "medallion", px, px, {"base": base, "accent": accent, "icon": icon, "rim": rim, "motif": motif}))
    for badge, colour, icon in STATUSES:
        out.append(("icon_status_" + badge, "badge", STATUS_PX, STATUS_PX, {"colour": colour, "icon": icon}))
    out.append(("defender_shield", "shield", SHIELD_PX, SHIELD_PX, {}))
    for key, (faction, icon, word) in MODES.items():
        out.append((key, "mode", g.ART_WIDTH, g.ART_HEIGHT, {"faction": faction, "icon": icon, "word": word}))
    return sorted(out)


def icon_names():
    names = set()
    for _key, _kind, _w, _h, p in subjects():
        if "icon" in p:
            names.add(p["icon"])
    return names


# ---------------------------------------------------------------- painting

def paint(subject, icons, colours):
    key, kind, w, h, p = subject
    if kind == "medallion":
        base = g.painting_base(p["base"])
        accent = g.hex_to_rgb(p["accent"]) if p["accent"] else g.shade(base, lightness=0.68, sat_mul=1.1)
        desc = "Interface icon %s generated by tools/art-gen/ui_art.py. Icon \"%s\" from game-icons.net (CC BY 3.0)." % (
            key, p["icon"])
        return g.paint_medallion_svg(key, w, "%s: %s" % (key, p["icon"]), desc, icons[p["icon"]], base,
                                     METALS[p["rim"]], p["motif"], accent)
    if kind == "badge":
        return paint_badge(key, p["colour"], p["icon"], icons[p["icon"]])
    if kind == "shield":
        return paint_shield(key)
    if kind == "mode":
        card = {"id": key, "faction": p["faction"], "tier": 6, "card_name": p["word"]}
        base = colours.get(p["faction"], "#c9982e") if p["faction"] != "neutral" else "#c9982e"
        return g.paint_svg(card, p["icon"], icons[p["icon"]], base)
    return paint_background(key, w, h, p, colours)


def svg_head(w, h, view_w, view_h, title):
    return ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.2" '
            'baseProfile="tiny" width="%d" height="%d" viewBox="0 0 %s %s">' % (w, h, g.fmt(view_w), g.fmt(view_h)),
            "<title>%s</title>" % title,
            "<desc>Interface picture generated by tools/art-gen/ui_art.py.</desc>"]


def paint_badge(key, colour_hex, icon_name, icon):
    """A status badge's art: the badge's own colour glowing on a dark disc
    and the icon in that colour with a dark outline; the badge widget adds
    its disc and ring around it, as it does for its drawn glyphs."""
    colour = g.hex_to_rgb(colour_hex)
    deep = g.shade(colour, lightness=0.07, sat_mul=0.8)
    mid = g.shade(colour, lightness=0.2, sat_mul=0.9)
    top = g.mix((1.0, 1.0, 1.0), colour, 0.55)
    c = g.SKILL_VIEW / 2
    layout = g.Layout("badge", c, c, 150.0, 168.0, 190.0, 190.0)
    place, top_y, bottom_y = g.icon_placement(icon, layout)
    out = svg_head(STATUS_PX, STATUS_PX, g.SKILL_VIEW, g.SKILL_VIEW, "%s: %s" % (key, icon_name))
    out.append("<defs>")
    out.append('<radialGradient id="face" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></radialGradient>' % (
                   g.fmt(c), g.fmt(c - 20), g.fmt(c * 1.1), g.rgb_to_hex(mid), g.rgb_to_hex(deep)))
    out += icon_defs(icon, top_y, bottom_y, top, colour)
    out.append("</defs>")
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#face)"/>' % (g.fmt(c), g.fmt(c), g.fmt(c)))
    out += outlined_icon(place, deep, g.shade(colour, lightness=0.1), "34", "0.9")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def icon_defs(icon, top_y, bottom_y, top, colour):
    """The icon's path data once (id "icon") and its fill (id "fill"), a
    gradient from top to colour down the drawn shape."""
    return ['<linearGradient id="fill" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                g.fmt(top_y), g.fmt(bottom_y), g.rgb_to_hex(top), g.rgb_to_hex(colour)),
            '<g id="icon">%s</g>' % icon["body"].replace(' fill="currentColor"', "").replace(' stroke="currentColor"', "")]


def outlined_icon(place, deep, edge, outline_width, outline_opacity):
    """The icon of icon_defs drawn twice: a heavy dark outline, then its fill with a thin edge."""
    return ['<use xlink:href="#icon" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" opacity="%s" '
            'transform="%s"/>' % (g.rgb_to_hex(deep), g.rgb_to_hex(deep), outline_width, outline_opacity, place),
            '<use xlink:href="#icon" fill="url(#fill)" stroke="%s" stroke-width="8" stroke-linejoin="round" '
            'transform="%s"/>' % (g.rgb_to_hex(edge), place)]


def paint_shield(key):
    """A round shield in gold and steel. The card shows its top half
    standing on the card's edge (hanging, upside down, on the enemy's), so
    the ornament sits in the upper half."""
    c = g.SKILL_VIEW / 2
    gold_hi, gold, gold_lo = (g.hex_to_rgb(x) for x in METALS["gold"])
    steel = g.hex_to_rgb("#5d6f94")
    out = svg_head(SHIELD_PX, SHIELD_PX, g.SKILL_VIEW, g.SKILL_VIEW, key)
    out.append("<defs>")
    out.append('<linearGradient id="rim" x1="0" y1="0" x2="0.3" y2="1"><stop offset="0" stop-color="%s"/>'
               '<stop offset="0.4" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                   g.rgb_to_hex(gold_hi), g.rgb_to_hex(gold), g.rgb_to_hex(gold_lo)))
    out.append('<radialGradient id="face" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</radialGradient>' % (g.fmt(c - 20), g.fmt(c - 46), g.fmt(150),
                                      g.rgb_to_hex(g.shade(steel, lightness=0.62)), g.rgb_to_hex(g.shade(steel, lightness=0.36)),
                                      g.rgb_to_hex(g.shade(steel, lightness=0.12))))
    out.append('<radialGradient id="boss" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.6" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</radialGradient>' % (g.fmt(c - 8), g.fmt(c - 12), g.fmt(34), g.rgb_to_hex(gold_hi), g.rgb_to_hex(gold),
                                      g.rgb_to_hex(gold_lo)))
    out.append("</defs>")
    out.append('<circle cx="%s" cy="%s" r="126" fill="%s"/>' % (g.fmt(c), g.fmt(c), g.rgb_to_hex(gold_lo)))
    out.append('<circle cx="%s" cy="%s" r="123" fill="url(#rim)"/>' % (g.fmt(c), g.fmt(c)))
    out.append('<circle cx="%s" cy="%s" r="106" fill="%s"/>' % (g.fmt(c), g.fmt(c), g.rgb_to_hex(gold_lo)))
    out.append('<circle cx="%s" cy="%s" r="103" fill="url(#face)"/>' % (g.fmt(c), g.fmt(c)))
    # Four gold bands from the boss to the rim, a cross of the shield's make.
    for a in (45, 135, 225, 315):
        out.append('<rect x="%s" y="%s" width="16" height="98" fill="url(#rim)" transform="rotate(%d %s %s)"/>' % (
            g.fmt(c - 8), g.fmt(c - 102), a, g.fmt(c), g.fmt(c)))
    rivets = []
    for i in range(16):
        a = i * 2 * math.pi / 16
        rivets.append('<circle cx="%s" cy="%s" r="4.5" fill="%s" stroke="%s" stroke-width="1.5"/>' % (
            g.fmt(c + 114.5 * math.cos(a)), g.fmt(c + 114.5 * math.sin(a)), g.rgb_to_hex(gold_hi), g.rgb_to_hex(gold_lo)))
    out.extend(rivets)
    out.append('<circle cx="%s" cy="%s" r="34" fill="%s"/>' % (g.fmt(c), g.fmt(c + 3), g.rgb_to_hex(gold_lo)))
    out.append('<circle cx="%s" cy="%s" r="32" fill="url(#boss)"/>' % (g.fmt(c), g.fmt(c)))
    out.append('<ellipse cx="%s" cy="%s" rx="86" ry="48" fill="#fff" fill-opacity="0.12"/>' % (g.fmt(c), g.fmt(c - 58)))
    out.append('<circle cx="%s" cy="%s" r="103" fill="none" stroke="#000" stroke-opacity="0.35" stroke-width="3"/>' % (
        g.fmt(c), g.fmt(c)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


# Background themes: sky colours (top, middle, bottom), cloud colours and motif.
THEMES = {
    "tavern": {"sky": ("#1c120b", "#2a1b10", "#120b07"), "clouds": ("#6b3f1c", "#8a5a2b", "#3d2412"), "glow": "#ffb35c"},
    "combat": {"sky": ("#0e0c18", "#1a1530", "#0a0912"), "clouds": ("#3a2f6a", "#5a2f4a", "#22304a"), "glow": "#b8a8ff"},
    "main_menu": {"sky": ("#0b0d1a", "#161a30", "#08090f"), "clouds": ("#2c3f7a", "#4a2f6a", "#2f5a4a"), "glow": "#ffe08a",
                  "light": 0.08},
    "world_map": {"sky": ("#0a1a1e", "#0f2428", "#071013"), "clouds": ("#1f4a4a", "#2a3f2a", "#143038"), "glow": "#c8f0e0",
                  "light": 0.08},
}


def paint_background(key, w, h, p, colours):
    """A dark painted backdrop: a sky gradient, soft clouds and brush grain
    in the theme's (or the faction's) colours, the theme's own motif, a
    light where the eye should go and a heavy vignette, so cards and texts
    on it keep their contrast."""
    rng = random.Random(g.card_seed(key))
    theme = dict(THEMES[p["theme"]])
    faction = p.get("faction")
    if faction:
        base = g.painting_base(p["colour"])
        theme["clouds"] = tuple(g.rgb_to_hex(g.shade(base, lightness=l, hue_shift=hs))
                                for l, hs in ((0.3, 0.0), (0.22, 0.05), (0.16, -0.05)))
        theme["glow"] = g.rgb_to_hex(g.shade(base, lightness=0.72, sat_mul=0.8))
    clouds = [g.hex_to_rgb(x) for x in theme["clouds"]]
    glow = g.hex_to_rgb(theme["glow"])
    out = svg_head(w, h, w, h, key)
    out.append("<defs>")
    out.append('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
               '<stop offset="0.5" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % theme["sky"])
    for i, col in enumerate(clouds):
        out.append('<radialGradient id="cloud%d" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" '
                   'stop-opacity="0.5"/><stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (
                       i, g.rgb_to_hex(col), g.rgb_to_hex(col)))
    # The menus' light is fainter: their texts stand anywhere, not on a table's edges.
    out.append('<radialGradient id="light" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" stop-opacity="%s"/>'
               '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (
                   g.rgb_to_hex(glow), g.fmt(theme.get("light", 0.16)), g.rgb_to_hex(glow)))
    # The undead motif's pale moon.
    out.append('<radialGradient id="moon" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" stop-opacity="0.3"/>'
               '<stop offset="0.6" stop-color="%s" stop-opacity="0.12"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
               '</radialGradient>' % ((g.rgb_to_hex(glow),) * 3))
    out.append('<radialGradient id="vignette" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="1" '
               'gradientTransform="translate(%s %s) scale(%s %s)">'
               '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.55" stop-color="#000" stop-opacity="0.1"/>'
               '<stop offset="1" stop-color="#000" stop-opacity="0.75"/></radialGradient>' % (
                   0, 0, g.fmt(w / 2), g.fmt(h / 2), g.fmt(w * 0.62), g.fmt(h * 0.72)))
    out.append("</defs>")
    out.append('<rect width="%d" height="%d" fill="url(#sky)"/>' % (w, h))
    if p["theme"] == "world_map":
        out.extend(map_lands(rng, w, h))
    for _ in range(22):
        x, y = rng.uniform(-0.1, 1.1) * w, rng.uniform(-0.1, 1.1) * h
        rx, ry = rng.uniform(0.18, 0.42) * w, rng.uniform(0.1, 0.26) * h
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#cloud%d)" transform="rotate(%s %s %s)"/>' % (
            g.fmt(x), g.fmt(y), g.fmt(rx), g.fmt(ry), rng.randrange(len(clouds)), g.fmt(rng.uniform(-25, 25)),
            g.fmt(x), g.fmt(y)))
    out.extend(brush_grain(rng, w, h, g.mix(glow, clouds[0], 0.5), clouds[2]))
    out.extend(theme_motif(p["theme"], faction, rng, w, h, glow, clouds))
    # The light: on the table's middle for the match, high for the menus.
    ly = h * (0.5 if p["theme"] in ("tavern", "combat") else 0.38)
    out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#light)"/>' % (
        g.fmt(w / 2), g.fmt(ly), g.fmt(w * 0.45), g.fmt(h * 0.45)))
    out.append('<rect width="%d" height="%d" fill="url(#vignette)"/>' % (w, h))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def brush_grain(rng, w, h, light, dark):
    parts = []
    angle = rng.uniform(-0.3, 0.3)
    for i in range(90):
        x, y = rng.uniform(-0.05, 1.05) * w, rng.uniform(-0.05, 1.05) * h
        length = rng.uniform(0.15, 0.4) * w
        a = angle + rng.uniform(-0.15, 0.15)
        dx, dy = math.cos(a) * length, math.sin(a) * length
        bend = rng.uniform(-60, 60)
        parts.append('<path d="M%s %sQ%s %s %s %s" fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s" '
                     'stroke-linecap="round"/>' % (
                         g.fmt(x), g.fmt(y), g.fmt(x + dx / 2 - dy / length * bend), g.fmt(y + dy / 2 + dx / length * bend),
                         g.fmt(x + dx), g.fmt(y + dy), g.rgb_to_hex(light if i % 3 else dark),
                         g.fmt(rng.uniform(0.015, 0.04)), g.fmt(rng.uniform(12, 48))))
    return parts


def theme_motif(theme, faction, rng, w, h, glow, clouds):
    parts = []
    if faction:
        # The faction's own motif, drawn on the card canvas and scaled up to the window.
        s = max(w / g.ART_WIDTH, h / g.ART_HEIGHT) * 0.9
        light = g.mix(glow, (1.0, 1.0, 1.0), 0.2)
        parts.append('<g transform="translate(%s %s) scale(%s)" opacity="0.5">' % (
            g.fmt(w / 2 - g.ICON_CX * s), g.fmt(h * 0.4 - g.ICON_CY * s), "%.4f" % s))
        parts.append(g.motif(g.MOTIFS.get(faction, "rings"), rng, light, clouds[0], 6))
        parts.append("</g>")
    elif theme == "tavern":
        # Planks of the tavern table, their seams and grain.
        y = 0.0
        while y < h:
            plank = rng.uniform(120, 190)
            parts.append('<rect x="0" y="%s" width="%d" height="%s" fill="%s" fill-opacity="%s"/>' % (
                g.fmt(y), w, g.fmt(plank), "#000" if rng.random() < 0.5 else g.rgb_to_hex(clouds[1]),
                g.fmt(rng.uniform(0.04, 0.1))))
            parts.append('<rect x="0" y="%s" width="%d" height="3" fill="#000" fill-opacity="0.35"/>' % (g.fmt(y), w))
            for _ in range(5):
                gy = y + rng.uniform(10, plank - 10)
                amp = rng.uniform(3, 9)
                d = "M0 %s" % g.fmt(gy)
                for k in range(1, 9):
                    d += " Q%s %s %s %s" % (g.fmt((k - 0.5) * w / 8), g.fmt(gy + (amp if k % 2 else -amp)),
                                           g.fmt(k * w / 8), g.fmt(gy))
                parts.append('<path d="%s" fill="none" stroke="%s" stroke-opacity="0.05" stroke-width="2"/>' % (
                    d, g.rgb_to_hex(glow)))
            y += plank
        for cx in (0.12, 0.88):
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="url(#light)"/>' % (
                g.fmt(w * cx), g.fmt(h * 0.08), g.fmt(h * 0.45)))
    elif theme == "combat":
        # An arena floor: rings and ticks round the middle, embers rising.
        cx, cy = w / 2, h / 2
        for i, r in enumerate((0.2, 0.3, 0.42, 0.56)):
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-opacity="%s" '
                         'stroke-width="%s"/>' % (g.fmt(cx), g.fmt(cy), g.fmt(w * r), g.fmt(h * r * 0.9),
                                                  g.rgb_to_hex(glow), g.fmt(0.07 - i * 0.012), g.fmt(4 - i * 0.6)))
        ticks = []
        for i in range(72):
            a = i * 2 * math.pi / 72
            r0, r1 = 0.42, 0.42 + (0.03 if i % 6 == 0 else 0.015)
            ticks.append("M%s %sL%s %s" % (g.fmt(cx + w * r0 * math.cos(a)), g.fmt(cy + h * r0 * 0.9 * math.sin(a)),
                                           g.fmt(cx + w * r1 * math.cos(a)), g.fmt(cy + h * r1 * 0.9 * math.sin(a))))
        parts.append('<path d="%s" stroke="%s" stroke-opacity="0.06" stroke-width="3"/>' % ("".join(ticks),
                                                                                         g.rgb_to_hex(glow)))
        for _ in range(70):
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>' % (
                g.fmt(rng.uniform(0, w)), g.fmt(rng.uniform(0, h)), g.fmt(rng.uniform(1.5, 4)), "#ff9a5a",
                g.fmt(rng.uniform(0.1, 0.35))))
    elif theme == "main_menu":
        # A night sky over the four houses: stars and each faction's colour in a corner cloud.
        for _ in range(160):
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="#fff" fill-opacity="%s"/>' % (
                g.fmt(rng.uniform(0, w)), g.fmt(rng.uniform(0, h * 0.7)), g.fmt(rng.uniform(0.8, 2.4)),
                g.fmt(rng.uniform(0.15, 0.55))))
        for i, (fid, colour) in enumerate(selectable_factions()):
            col = g.shade(g.painting_base(colour), lightness=0.3)
            x, y = (0.12 + 0.76 * (i % 2)) * w, (0.2 + 0.6 * (i // 2)) * h
            parts.append('<defs><radialGradient id="house%d" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" '
                         'stop-opacity="0.3"/><stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>' % (
                             i, g.rgb_to_hex(col), g.rgb_to_hex(col)))
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#house%d)"/>' % (
                g.fmt(x), g.fmt(y), g.fmt(w * 0.3), g.fmt(h * 0.3), i))
    else:
        # The map: a grid of meridians and a compass rose.
        for i in range(1, 12):
            parts.append('<path d="M%s 0L%s %d" stroke="%s" stroke-opacity="0.05" stroke-width="2"/>' % (
                g.fmt(i * w / 12), g.fmt(i * w / 12), h, g.rgb_to_hex(glow)))
        for i in range(1, 7):
            parts.append('<path d="M0 %sL%d %s" stroke="%s" stroke-opacity="0.05" stroke-width="2"/>' % (
                g.fmt(i * h / 7), w, g.fmt(i * h / 7), g.rgb_to_hex(glow)))
        cx, cy, r = w * 0.88, h * 0.8, h * 0.12
        parts.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="0.2" stroke-width="3"/>' % (
            g.fmt(cx), g.fmt(cy), g.fmt(r), g.rgb_to_hex(glow)))
        star = []
        for i in range(16):
            a = i * math.pi / 8 - math.pi / 2
            rr = r * (1.25 if i % 4 == 0 else 0.7 if i % 2 == 0 else 0.3)
            star.append("%s %s" % (g.fmt(cx + rr * math.cos(a)), g.fmt(cy + rr * math.sin(a))))
        parts.append('<path d="M%sZ" fill="%s" fill-opacity="0.14"/>' % ("L".join(star), g.rgb_to_hex(glow)))
    return parts


def map_lands(rng, w, h):
    """Islands and continents as smooth closed blobs with a light coast."""
    parts = []
    for _ in range(7):
        cx, cy = rng.uniform(0.1, 0.9) * w, rng.uniform(0.15, 0.85) * h
        base_r = rng.uniform(0.08, 0.2) * h * 1.6
        n = 14
        pts = []
        for i in range(n):
            a = i * 2 * math.pi / n
            r = base_r * rng.uniform(0.6, 1.25)
            pts.append((cx + r * math.cos(a) * 1.3, cy + r * math.sin(a)))
        d = "M%s %s" % (g.fmt((pts[-1][0] + pts[0][0]) / 2), g.fmt((pts[-1][1] + pts[0][1]) / 2))
        for i in range(n):
            nxt = pts[(i + 1) % n]
            d += " Q%s %s %s %s" % (g.fmt(pts[i][0]), g.fmt(pts[i][1]), g.fmt((pts[i][0] + nxt[0]) / 2),
                                   g.fmt((pts[i][1] + nxt[1]) / 2))
        parts.append('<path d="%sZ" fill="#2b3a22" fill-opacity="0.85" stroke="#c8b88a" stroke-opacity="0.25" '
                     'stroke-width="4"/>' % d)
    return parts


def source_tag(svg_text):
    return g.skill_source_tag(svg_text)


# ---------------------------------------------------------------- writing and checking

def paint_all(icons, colours):
    """Writes the SVG masters to the build folder and returns the raster jobs."""
    os.makedirs(UI_MASTER_DIR, exist_ok=True)
    os.makedirs(UI_OUT_DIR, exist_ok=True)
    jobs = []
    for subject in subjects():
        key, _kind, w, h, p = subject
        if p.get("icon") and p["icon"] not in icons:
            raise SystemExit("gen_art: icon '%s' of %s missing from icons.json (run --pick)" % (p["icon"], key))
        text = paint(subject, icons, colours)
        svg_path = os.path.join(UI_MASTER_DIR, key + ".svg")
        g.write_text_atomic(svg_path, text)
        jobs.append((svg_path, os.path.join(UI_OUT_DIR, key + ".png"), w, h, "palette", source_tag(text)))
    for key, (theme, w, h) in sorted(BANNERS.items()):
        text = paint_background(key, w, h, {"theme": theme}, colours)
        svg_path = os.path.join(UI_MASTER_DIR, key + ".svg")
        g.write_text_atomic(svg_path, text)
        jobs.append((svg_path, os.path.join(UI_OUT_DIR, key + ".jpg"), w, h, "jpeg", source_tag(text)))
    return jobs


def update_table():
    """Points the image keys of the asset table that are still blank at our
    pictures; a key someone already set (the admin panel) is left alone."""
    import json
    table = g.load_json(UI_TABLE)
    changed = False
    for key, *_rest in subjects():
        if str(table.get(key, "")).strip() == "":
            table[key] = UI_PACKAGED_PREFIX + key + ".png"
            changed = True
    if changed:
        g.write_text_atomic(UI_TABLE, json.dumps(table, indent="\t", sort_keys=True, ensure_ascii=False) + "\n")


def check(icons, colours):
    problems = []
    known = set()
    for subject in subjects():
        key, _kind, w, h, p = subject
        known.add(key)
        png = os.path.join(UI_OUT_DIR, key + ".png")
        rel = os.path.relpath(png, g.ROOT)
        if p.get("icon") and p["icon"] not in icons:
            problems.append("%s: icon '%s' missing from icons.json" % (key, p["icon"]))
            continue
        info = g.png_info(png) if os.path.isfile(png) else None
        if not os.path.isfile(png):
            problems.append("%s: no %s" % (key, rel))
        elif info is None or info[:3] != (w, h, g.PNG_PALETTE):
            problems.append("%s: %s is not a %d x %d palette PNG" % (key, rel, w, h))
        elif info[3].get("Source") != source_tag(paint(subject, icons, colours)):
            problems.append("%s: %s was not rasterised from the current painting (run gen_art.py)" % (key, rel))
    for key in sorted(BANNERS):
        known.add(key)
        if not os.path.isfile(os.path.join(UI_OUT_DIR, key + ".jpg")):
            problems.append("%s: no %s" % (key, os.path.relpath(os.path.join(UI_OUT_DIR, key + ".jpg"), g.ROOT)))
    for name in sorted(os.listdir(UI_OUT_DIR)) if os.path.isdir(UI_OUT_DIR) else []:
        stem, ext = os.path.splitext(name)
        if name == "rewards" and os.path.isdir(os.path.join(UI_OUT_DIR, name)):
            continue  # the campaign's reward icons, painted by campaign_art.py
        if stem not in known:
            problems.append("%s: interface picture for a key the painter does not make" % name)
    return problems, len(known)
