#!/usr/bin/env python3
"""Paints the packaged card art: one 512 x 768 picture per card of
content/data/cards.json, written to content/assets/images/cards/<id>.svg (the
vector master, icon path data included) and <id>.png (what the game loads);
one 512 x 768 portrait per hero of content/data/heroes.json, written the
same way to content/assets/images/heroes/<id>.svg and .png, the packaged
portrait path the hero catalogue gives when a hero names none; and one
round 128 x 128 icon per hero skill (every tier, phase twins, comebacks) to
content/assets/images/skills/<skill id>.svg and .png, the icon the skill
slots, the skill tree and the skill offer load; and, through ui_art.py, every
image key of content/data/ui_assets.json into content/assets/images/ui/;
and, through ability_art.py, the ability icons of the chips and trigger
marks into content/assets/icons/abilities/.

Each picture is a game-icons.net emblem (CC BY 3.0) standing on a painted
background in the card's faction colours: nebula-like brush clouds, a faction
motif, a backlight, a tier halo, a vignette and darker bands where the face
puts its badges, name and stats.

    python3 tools/art-gen/gen_art.py            paint every card from the committed mapping
    python3 tools/art-gen/gen_art.py --check    verify that every card, hero, hero skill and interface picture has its art
                                                and nothing is stale
    python3 tools/art-gen/gen_art.py --ui-only  paint only the interface pictures
    python3 tools/art-gen/gen_art.py --abilities-only
                                                paint only the ability icons
    python3 tools/art-gen/gen_art.py --sheet    also draw contact sheets to /tmp/card-art/sheet.png, heroes.png and skills.png
    python3 tools/art-gen/gen_art.py --pick --icons DIR
                                                choose icons for cards and heroes missing from mapping.json,
                                                DIR being an installed @iconify-json/game-icons

Painting runs offline: icon choices live in mapping.json (the skills' in
EFFECT_ICONS below) and the chosen icons' path data in icons.json, both
beside this script. Only --pick reads the npm package. Rasterising uses
art_render (Qt Svg), compiled on demand into build/cardart with g++ and
pkg-config.
"""
import argparse
import colorsys
import hashlib
import json
import math
import os
import random
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CARDS_JSON = os.path.join(ROOT, "content", "data", "cards.json")
FACTIONS_JSON = os.path.join(ROOT, "content", "data", "factions.json")
HEROES_JSON = os.path.join(ROOT, "content", "data", "heroes.json")
LOCALE_JSON = os.path.join(ROOT, "content", "data", "locale", "en.json")
OUT_DIR = os.path.join(ROOT, "content", "assets", "images", "cards")
HERO_OUT_DIR = os.path.join(ROOT, "content", "assets", "images", "heroes")
SKILL_OUT_DIR = os.path.join(ROOT, "content", "assets", "images", "skills")
MAPPING_JSON = os.path.join(HERE, "mapping.json")
ICONS_JSON = os.path.join(HERE, "icons.json")
RENDER_SRC = os.path.join(HERE, "art_render.cpp")
BUILD_DIR = os.path.join(ROOT, "build", "cardart")
RENDER_BIN = os.path.join(BUILD_DIR, "art_render")
SHEET_PATH = "/tmp/card-art/sheet.png"
HERO_SHEET_PATH = "/tmp/card-art/heroes.png"
SKILL_SHEET_PATH = "/tmp/card-art/skills.png"

ART_WIDTH, ART_HEIGHT = 512, 768
ID_PATTERN = re.compile(r"^[a-z0-9_]+$")

# Where the icon stands: centred across, a little above the middle, because
# the face puts the name band and the stat row over the lowest quarter and
# the ability chips and status badges along the side edges.
ICON_CX, ICON_CY, ICON_SIZE = 256.0, 338.0, 330.0
# The drawn shape's size: its width x height averages ICON_MEAN (so wide or
# tall icons weigh like square ones) within ICON_MAX_W x ICON_MAX_H, which
# keep it clear of the side chips and the name band.
ICON_MEAN, ICON_MAX_W, ICON_MAX_H = 312.0, 392.0, 350.0


class Layout:
    """Where a picture's icon stands and which framing it gets."""

    def __init__(self, kind, cx, cy, size, mean, max_w, max_h):
        self.kind = kind
        self.cx, self.cy, self.size = cx, cy, size
        self.mean, self.max_w, self.max_h = mean, max_w, max_h


CARD_LAYOUT = Layout("card", ICON_CX, ICON_CY, ICON_SIZE, ICON_MEAN, ICON_MAX_W, ICON_MAX_H)
# A hero portrait is shown as the square below its top 6 % (the board's round
# portrait, the draft card), so the icon is centred on that square and kept
# inside its inscribed circle; the part below the square is only backdrop.
PORTRAIT_TOP = 0.06
PORTRAIT_CY = ART_HEIGHT * PORTRAIT_TOP + ART_WIDTH / 2.0
HERO_LAYOUT = Layout("hero", 256.0, PORTRAIT_CY, 330.0, 300.0, 352.0, 336.0)
# Heroes stand above every card tier: the fullest halo and motif.
HERO_TIER = 6

# Hero skill icons: a round emblem, transparent outside the disc, drawn on
# a 256-unit canvas and rasterised at SKILL_PX, which stays sharp in the
# match screen's slots (46-58 px), the skill tree (56 px) and the skill
# offer (96 px) while keeping the folder small.
SKILL_PX = 128
SKILL_VIEW = 256.0
SKILL_LAYOUT = Layout("skill", 128.0, 128.0, 118.0, 134.0, 152.0, 150.0)
# Radii on the canvas: the metal rim's outer edge, the face disc inside it.
SKILL_RIM_R, SKILL_FACE_R = 127.0, 113.0
# Rim metals (highlight, body, shadow): gold for a skill the player uses,
# silver for one that works on its own, so the two read apart at a glance.
SKILL_RIMS = {
    "active": ("#fff1b8", "#d9a441", "#6b4310"),
    "passive": ("#ffffff", "#b9c2cc", "#4b525c"),
}

# The icon of each hero-skill effect, one of icons.json. A list gives
# choices, best first: a skill takes the first one no earlier skill of its
# hero has, so a hero with the same effect twice shows two icons.
EFFECT_ICONS = {
    # attack and stat buffs
    "ADD_ATTACK": "sword-smithing",
    "GRANT_ATTACK": "fist",
    "BUY_STATS": "vial",
    "BUFF_ALL": "swords-emblem",
    "BUFF_ALL_SELF_DAMAGE": "bloody-sword",
    "BUFF_FACTION": ["knight-banner", "torch"],
    "BUFF_KILLER": "spartan-helmet",
    "COMBAT_BUFF_KILLER": "bloody-sword",
    "BUFF_OTHER_ALLIES": "sword-clash",
    "BUFF_PURCHASED": "gear-hammer",
    "BUFF_RANDOM_ALLY": "bugle-call",
    "BUFF_STATUS": "templar-shield",
    "BUFF_SURVIVORS": "eagle-emblem",
    "BUFF_TAGGED": "crested-helmet",
    "BUFF_WEAKEST": "gecko",
    "ADD_MAX_HP": "heart-organ",
    "GROW_ALL": "leaf-swirl",
    "MUTATE": "test-tubes",
    "ELEMENTAL_ASCENSION": "triorb",
    # statuses and protection
    "APPLY_STATUS": "winged-scepter",
    "APPLY_STATUS_ALL": "dust-cloud",
    "COMBAT_STATUS_STRONGEST": "roman-shield",
    "GRANT_COMBAT_STATUS": "warhammer",
    "STATUS_RANDOM_ALLY": "hooded-figure",
    "STEALTH_AMBUSH": "hooded-assassin",
    "STEALTH_GROWTH": "cultist",
    "LETHAL_GUARD": "skull-shield",
    "LETHAL_REDIRECT": "checked-shield",
    # damage
    "DEAL_DAMAGE": "fire-spell-cast",
    "AOE_DAMAGE": ["wildfires", "lightning-trio"],
    "DAMAGE_RANDOM_ENEMY": "lightning-arc",
    "DAMAGE_RANDOM_ENEMY_BY_HEAL": "acid-blob",
    "EXPLODE_ON_FRIENDLY_FIRE": "unstable-orb",
    "SELF_DAMAGE_AOE": "dripping-goo",
    "SPELL_POWER": "magic-palm",
    "SPELL_ECHO": "prism",
    # drowning
    "DROWN_RANDOM_ENEMY": "water-splash",
    "DROWN_ATTACK_DECAY": "nautilus-shell",
    "DROWN_KILLER_IF_DEFENDER": "leeching-worm",
    "DROWN_NO_RETALIATION": "stone-sphere",
    "DROWN_SPLASH": "whirlwind",
    "DROWN_ALL_ENEMIES": "wave-crest",
    # healing
    "HEAL": "health-potion",
    "HEAL_ALL": "fountain",
    "HEAL_HERO": "medical-pack",
    "HEAL_HERO_IF_BELOW": "medical-pack",
    "HEAL_MOST_WOUNDED": "stitched-wound",
    "HEAL_TEMPER": "slime",
    "OVERHEAL_MAX_HP": "carnivorous-plant",
    # the heart
    "HEART_CHARGE": "heart-organ",
    "HEART_BLAZE": "fire",
    "HEART_RELEASE": "sunbeams",
    "HEART_ASH": "volcano",
    # sacrifices and blood
    "SACRIFICE_AOE": "unlit-bomb",
    "SACRIFICE_BUFF_ALL": "sacrificial-dagger",
    "SACRIFICE_HEAL_HERO": "carnivore-mouth",
    "SACRIFICE_HEAL_MAX": "soul",
    "SACRIFICE_OPPOSITE": "skull-staff",
    "BLOOD_PRICE": "sacrificial-dagger",
    "HERO_PAY_BUFF": "chalice-drops",
    "HERO_PAY_GOLD": "coins-pile",
    "HERO_PAY_SUMMON": "planet-core",
    # summons and the legion
    "SUMMON": "magic-swirl",
    "SUMMON_COPY": "duality-mask",
    "SUMMON_FILL": "hive",
    "SUMMON_IN_PLACE": "floating-ghost",
    "SUMMON_OR_BUFF": "insect-jaws",
    "SUMMON_RANDOM": "galaxy",
    "SUMMON_RANDOM_SLOT": "egg-clutch",
    "SUMMON_SQUAD": "flying-beetle",
    "SUMMON_STATUS": "shambling-zombie",
    "LEGION_RAISE": ["raise-skeleton", "death-skull"],
    "LEGION_ATTACK": "bone-gnawer",
    "LEGION_FILL": "graveyard",
    "SKELETON_UPGRADE": "crowned-skull",
    "MACHINE_SCRAP": "robot-golem",
    "STEAL_UNIT": "cloaked-figure-on-horseback",
    # gold and the tavern
    "ADD_GOLD": "swap-bag",
    "ADD_INCOME": "swap-bag",
    "INTEREST": "coins-pile",
    "CREDIT": "scroll-unfurled",
    "GOLD_HOARD": "mimic-chest",
    "GOLD_PER_MISSING_HP": "swap-bag",
    "OVERHEAL_TO_GOLD": "swap-bag",
    "SELL_UNIT": "old-wagon",
    "SELL_BONUS": "coins-pile",
    "TAVERN_DISCOUNT": "castle",
    "FREE_REROLL": "crown",
    # comebacks
    "COMEBACK_GOLD": "sunrise",
    "COMEBACK_INVEST": "tattered-banner",
    "GOLD_PER_LOST_UNIT": "coins-pile",
}

# Words of an effect id that tint the light behind its icon, first match
# wins: damage burns, healing greens, gold shines, drowning is deep water.
EFFECT_ACCENTS = [
    (("DROWN",), "#3fa4ff"),
    (("BLOOD", "SACRIFICE", "PAY"), "#ff3b4a"),
    (("DAMAGE", "AOE", "EXPLODE", "BLAZE", "RELEASE", "ASH"), "#ff6a2a"),
    (("GOLD", "INCOME", "INTEREST", "CREDIT", "SELL", "TAVERN", "REROLL", "BUY", "INVEST", "HOARD"), "#ffd34d"),
    (("HEAL", "OVERHEAL", "GROW", "MAX"), "#9cffc8"),
    (("SUMMON", "LEGION", "SKELETON", "STEAL", "SCRAP"), "#c9b3ff"),
    (("STEALTH", "SPELL", "ASCENSION", "MUTATE"), "#b99bff"),
]
DEFAULT_SKILL_ACCENT = "#ffe08a"

# Emblem shown when no word of a card's name has an icon.
FACTION_EMBLEMS = {
    "humans": "fleur-de-lys",
    "evolphs": "dna2",
    "undeads": "death-skull",
    "elementals": "magic-swirl",
    "neutral": "swords-emblem",
}
FALLBACK_EMBLEM = "swords-emblem"

FALLBACK_FACTION_COLOUR = "#9e9e9e"

# Name words (and a few two-word phrases, tried first) with the icons that
# fit them, best first. The picker takes the first icon not yet given to an
# earlier card, so cards sharing a word still differ.
KEYWORDS = {
    # phrases
    "militia captain": ["swords-emblem"],
    "master of archers": ["quiver"],
    "shell tender": ["nautilus-shell"],
    "gene weaver": ["dna1"],
    "mist weaver": ["dust-cloud"],
    "skeleton minion": ["raise-skeleton"],
    "skeleton warrior": ["skull-shield"],
    "dread knight": ["black-knight-helm"],
    "grave digger": ["trench-spade"],
    "bone colossus": ["dinosaur-bones"],
    "magma golem": ["rock-golem"],
    "mud titan": ["golem-head"],
    "storm phoenix": ["eagle-emblem"],
    "storm adept": ["lightning-arc"],
    "storm caller": ["lightning-shout"],
    "storm lord": ["lightning-trio"],
    "fire apprentice": ["fire-spell-cast"],
    "air apprentice": ["wind-slap"],
    "void rift": ["magic-portal"],
    "frost wisp": ["frozen-orb"],
    "fusion adept": ["unstable-orb"],
    "clockwork golem": ["robot-golem"],
    "shield bearer": ["checked-shield"],
    "heart of the world": ["planet-core"],
    "world eater": ["leeching-worm", "exploding-planet"],
    "avatar of seasons": ["leaf-swirl"],
    "light elemental": ["sunbeams"],
    "fire elemental": ["fire"],
    # humans
    "militia": ["pitchfork"],
    "archer": ["bowman", "bow-arrow"],
    "archers": ["quiver", "striking-arrows"],
    "squire": ["crested-helmet"],
    "medic": ["medical-pack"],
    "hammerhand": ["warhammer"],
    "architect": ["castle"],
    "blacksmith": ["anvil-impact", "anvil"],
    "ballista": ["ballista"],
    "banner": ["knight-banner"],
    "knight": ["mounted-knight", "black-knight-helm"],
    "guild": ["coins-pile"],
    "ironclad": ["visored-helm"],
    "inquisitor": ["torch"],
    "trebuchet": ["trebuchet", "catapult"],
    "paladin": ["templar-shield"],
    "drillmaster": ["bugle-call"],
    "king": ["crown", "imperial-crown"],
    "marshal": ["hawk-emblem"],
    "footman": ["roman-shield"],
    # evolphs
    "larva": ["caterpillar"],
    "spitter": ["acid-blob"],
    "shellback": ["spiked-shell"],
    "whelp": ["gecko"],
    "swarm": ["flying-beetle", "bee"],
    "slime": ["slime"],
    "ooze": ["dripping-goo", "transparent-slime"],
    "gulper": ["carnivore-mouth"],
    "lurker": ["rattlesnake", "scorpion"],
    "mimic": ["mimic-chest"],
    "shaman": ["totem-mask"],
    "alpha": ["insect-jaws"],
    "grafter": ["stitched-wound"],
    "bloom": ["carnivorous-plant"],
    "surgeon": ["scalpel"],
    "hive": ["hive"],
    "maw": ["worm-mouth", "lamprey-mouth"],
    "chimera": ["griffin-symbol"],
    "apex": ["dinosaur-rex"],
    "skitterling": ["long-legged-spider"],
    "broodling": ["egg-clutch"],
    # undeads
    "skeleton": ["skeleton"],
    "ghoul": ["shambling-zombie"],
    "bat": ["evil-bat"],
    "shade": ["hooded-figure"],
    "cultist": ["cultist"],
    "necromancer": ["skull-staff"],
    "wraith": ["floating-ghost", "ghost"],
    "corpse": ["bone-gnawer"],
    "banshee": ["screaming"],
    "altar": ["sacrificial-dagger"],
    "lich": ["crowned-skull"],
    "vampire": ["vampire-dracula"],
    "priest": ["chalice-drops"],
    "skinchanger": ["duality-mask"],
    "soul": ["soul", "soul-vessel"],
    "abomination": ["frankenstein-creature", "fleshy-mass"],
    "rider": ["cloaked-figure-on-horseback"],
    "graves": ["graveyard"],
    "herald": ["tattered-banner"],
    "reaper": ["grim-reaper"],
    # elementals
    "fire": ["flame", "fire"],
    "air": ["whirlwind"],
    "earth": ["stone-sphere", "falling-rocks"],
    "water": ["water-splash", "big-wave"],
    "lightning": ["power-lightning", "lightning-helix"],
    "ice": ["ice-golem"],
    "void": ["black-hole-bolas"],
    "wildfire": ["wildfires"],
    "steam": ["steam"],
    "sandstorm": ["sandstorm"],
    "tempest": ["tornado"],
    "volcano": ["volcano"],
    "geyser": ["fountain"],
    "paragon": ["triorb"],
    "cosmos": ["galaxy"],
    "prism": ["prism"],
    "alchemist": ["cauldron"],
    "dawn": ["sunrise"],
    "archon": ["winged-scepter"],
    # neutral
    "brawler": ["fist"],
    "merchant": ["old-wagon"],
    "scavenger": ["swap-bag"],
    "bard": ["lyre"],
    "mercenary": ["bloody-sword"],
    "bounty": ["wanted-reward"],
    "sapper": ["unlit-bomb"],
    "twinblade": ["sword-clash"],
    "duelist": ["sword-clash"],
    "sentinel": ["stone-tower"],
    "drummer": ["drum"],
    "gladiator": ["spartan-helmet"],
    "hydra": ["hydra"],
    "dragon": ["dragon-head", "spiked-dragon-head"],
    "draught": ["health-potion"],
    "whetstone": ["sword-smithing"],
    "vial": ["vial"],
    "scroll": ["scroll-unfurled"],
    "hound": ["hound"],
    "guardian": ["custodian-helmet"],
    # heroes (their English names)
    "king aldric": ["throne-king"],
    "master engineer": ["gear-hammer"],
    "marshal irena": ["warlord-helmet"],
    "brood mother": ["masked-spider"],
    "geneticist": ["test-tubes"],
    "hungering": ["heart-organ"],
    "necrolord": ["dread-skull"],
    "blood queen": ["female-vampire"],
    "shadowmistress": ["hooded-assassin"],
    "archmage": ["magic-palm"],
    "tidecaller": ["wave-crest"],
    "forge spirit": ["fire-silhouette"],
}

# Words that tint the accent colour (backlight, halo, icon glow), so that
# fire, frost, blood or poison cards read as such within one faction.
ACCENT_WORDS = [
    (("fire", "flame", "wildfire", "magma", "volcano", "burning", "forge"), "#ff6a2a"),
    (("ice", "frost", "snow"), "#8fe3ff"),
    (("water", "geyser", "tide", "tidecaller"), "#3fa4ff"),
    (("air", "tempest", "wind"), "#c9f2ff"),
    (("storm", "lightning", "archmage"), "#b99bff"),
    (("earth", "mud", "stone", "sand", "sandstorm", "golem"), "#c99a5b"),
    (("light", "dawn", "sun", "prism", "paragon", "cosmos", "archon"), "#ffe08a"),
    (("void", "rift", "shade", "mist", "wraith", "shadowmistress"), "#b47cff"),
    (("blood", "vampire", "bat", "mercenary", "cultist", "hungering"), "#ff3b4a"),
    (("acid", "venom", "plague", "poison", "mutagen", "slime", "ooze", "geneticist"), "#b6ff4a"),
    (("bone", "skeleton", "lich", "colossus", "reaper", "necrolord"), "#efe6cf"),
    (("gold", "guild", "merchant", "bounty", "king", "royal", "marshal", "scavenger"), "#ffd34d"),
    (("healing", "medic", "water", "paladin"), "#9cffc8"),
]

# Per-faction painting: base hue taken from factions.json; the motif is a
# faint pattern behind the icon that tells the factions apart at a glance.
MOTIFS = {
    "humans": "rays",
    "evolphs": "cells",
    "undeads": "mist",
    "elementals": "swirl",
    "neutral": "rings",
}


# ---------------------------------------------------------------- colours

def hex_to_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def rgb_to_hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(c * 255)))) for c in rgb)


def shade(rgb, lightness=None, saturation=None, hue_shift=0.0, light_mul=1.0, sat_mul=1.0):
    h, l, s = colorsys.rgb_to_hls(*rgb)
    h = (h + hue_shift) % 1.0
    l = lightness if lightness is not None else l * light_mul
    s = saturation if saturation is not None else s * sat_mul
    return colorsys.hls_to_rgb(h, max(0.0, min(1.0, l)), max(0.0, min(1.0, s)))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def fmt(v):
    """Numbers with a fixed precision, so re-runs write identical files."""
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# ---------------------------------------------------------------- data

def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_text_atomic(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def load_cards():
    cards = load_json(CARDS_JSON)
    bad = [c.get("id") for c in cards if not ID_PATTERN.match(str(c.get("id", "")))]
    if bad:
        sys.exit("gen_art: card ids outside [a-z0-9_]: %s" % ", ".join(map(str, bad)))
    return cards


def load_heroes():
    """The heroes as painting subjects: id, faction, English display name (the
    locale's "hero.<id>.name", else the id) and the hero tier."""
    heroes = load_json(HEROES_JSON)
    names = load_json(LOCALE_JSON) if os.path.isfile(LOCALE_JSON) else {}
    out, bad = [], []
    for hero in heroes:
        hid = str(hero.get("id", "")).strip()
        if not ID_PATTERN.match(hid):
            bad.append(hid)
            continue
        name = names.get("hero.%s.name" % hid) or hid.replace("_", " ")
        out.append({"id": hid, "faction": hero.get("faction", ""), "card_name": name, "tier": HERO_TIER})
    if bad:
        sys.exit("gen_art: hero ids outside [a-z0-9_]: %s" % ", ".join(map(str, bad)))
    return out


def load_skills():
    """Every hero skill as a painting subject, in hero order: each tier's
    skills, a skill's phase twin (shown in the slot during the other phase)
    right after it, then the hero's comeback skill when it has an id. Each
    carries its id, effect, type ("active" or "passive") and the hero's
    faction."""
    out, bad, seen = [], [], set()

    def add(skill, hero, kind):
        if not isinstance(skill, dict):
            return
        sid = str(skill.get("id", "")).strip()
        if not sid and kind == "comeback":
            return
        if not ID_PATTERN.match(sid) or sid in seen:
            bad.append(sid or "(empty id) of %s" % hero.get("id", "?"))
            return
        seen.add(sid)
        kind_type = str(skill.get("type", "")).strip().lower()
        out.append({"id": sid, "faction": hero.get("faction", ""), "hero": str(hero.get("id", "")),
                    "effect": str(skill.get("effect", "")).strip().upper(),
                    "type": "active" if kind_type == "active" else "passive"})

    for hero in load_json(HEROES_JSON):
        tiers = hero.get("skills") if isinstance(hero.get("skills"), dict) else {}
        for tier in sorted(tiers):
            for skill in tiers[tier] if isinstance(tiers[tier], list) else []:
                add(skill, hero, "tier")
                twin = skill.get("phase_twin") if isinstance(skill, dict) else None
                if isinstance(twin, dict) and twin:
                    # A twin is always an active face of its skill.
                    add(dict(twin, type="active"), hero, "twin")
        if isinstance(hero.get("comeback"), dict):
            add(hero["comeback"], hero, "comeback")
    if bad:
        sys.exit("gen_art: hero skill ids outside [a-z0-9_] or repeated: %s" % ", ".join(bad))
    return choose_skill_icons(out)


def effect_icon_choices(effect):
    choice = EFFECT_ICONS.get(effect, [])
    return [choice] if isinstance(choice, str) else list(choice)


def all_effect_icons():
    return {name for effect in EFFECT_ICONS for name in effect_icon_choices(effect)}


def choose_skill_icons(skills):
    """Gives each skill its icon: its effect's first choice that no earlier
    skill of the same hero has (the first choice when all are taken), or
    the faction's emblem for an effect missing from EFFECT_ICONS."""
    used = {}
    for skill in skills:
        taken = used.setdefault(skill["hero"], set())
        choices = effect_icon_choices(skill["effect"])
        fresh = [n for n in choices if n not in taken]
        if fresh or choices:
            skill["icon"] = (fresh or choices)[0]
        else:
            skill["icon"] = FACTION_EMBLEMS.get(str(skill.get("faction", "")).lower(), FALLBACK_EMBLEM)
        taken.add(skill["icon"])
    return skills


def faction_colours():
    table = {}
    for row in load_json(FACTIONS_JSON):
        table[str(row.get("id", "")).lower()] = row.get("color", FALLBACK_FACTION_COLOUR)
    return table


def name_words(card):
    return re.findall(r"[a-z]+", str(card.get("card_name", "")).lower())


def card_seed(card_id):
    return int.from_bytes(hashlib.sha256(card_id.encode("utf-8")).digest()[:8], "big")


# ---------------------------------------------------------------- picking

def candidate_icons(card, all_icons):
    """Icons fitting a card, best first: phrases of its name, then its words
    from the last (the head noun) to the first, then icon names that contain
    a name word as a whole segment."""
    words = name_words(card)
    text = " ".join(words)
    out = []
    for phrase in sorted((k for k in KEYWORDS if " " in k), key=lambda k: (-len(k), k)):
        if re.search(r"\b%s\b" % re.escape(phrase), text):
            out.extend(KEYWORDS[phrase])
    for word in reversed(words):
        out.extend(KEYWORDS.get(word, []))
    for word in reversed(words):
        if len(word) < 4:
            continue
        segment_hits = sorted((n for n in all_icons if word in n.split("-")), key=lambda n: (len(n), n))
        out.extend(segment_hits[:3])
    seen, ordered = set(), []
    for name in out:
        if name in all_icons and name not in seen:
            seen.add(name)
            ordered.append(name)
    return ordered


def pick(icon_dir, repick):
    package_icons = os.path.join(icon_dir, "icons.json")
    if not os.path.isfile(package_icons):
        sys.exit("gen_art: %s not found; install @iconify-json/game-icons there first" % package_icons)
    package = load_json(package_icons)
    info = load_json(os.path.join(icon_dir, "info.json"))
    version = load_json(os.path.join(icon_dir, "package.json")).get("version", "")
    icons = dict(package["icons"])
    for alias, spec in package.get("aliases", {}).items():
        if spec.get("parent") in icons and alias not in icons:
            icons[alias] = icons[spec["parent"]]

    # Cards first, so a hero never takes an icon a card would have had.
    cards = load_cards() + load_heroes()
    mapping = {} if repick or not os.path.isfile(MAPPING_JSON) else load_json(MAPPING_JSON)
    used = set(mapping.values())
    for card in cards:
        cid = card["id"]
        if cid in mapping and mapping[cid] in icons:
            continue
        candidates = candidate_icons(card, icons)
        fresh = [n for n in candidates if n not in used]
        faction = str(card.get("faction", "")).lower()
        if fresh:
            choice = fresh[0]
        elif candidates:
            choice = candidates[0]
        else:
            choice = FACTION_EMBLEMS.get(faction, FALLBACK_EMBLEM)
            print("gen_art: %s has no fitting icon, using the %s emblem" % (cid, faction or "neutral"))
        mapping[cid] = choice
        used.add(choice)

    card_ids = {c["id"] for c in cards}
    mapping = {k: mapping[k] for k in sorted(mapping) if k in card_ids}
    # The skill icons' choices live in EFFECT_ICONS, not the mapping; keep them too.
    import ability_art
    import ui_art
    needed = sorted(set(mapping.values()) | set(FACTION_EMBLEMS.values()) | {FALLBACK_EMBLEM}
                    | {n for n in all_effect_icons() if n in icons} | {n for n in ui_art.icon_names() if n in icons}
                    | {n for n in ability_art.icon_names() if n in icons})
    subset = {
        "source": "npm @iconify-json/game-icons %s" % version,
        "author": info.get("author", {}),
        "license": info.get("license", {}),
        "width": package.get("width", 512),
        "height": package.get("height", 512),
        "icons": {n: {"body": icons[n]["body"], "width": icons[n].get("width", package.get("width", 512)),
                      "height": icons[n].get("height", package.get("height", 512))} for n in needed},
    }
    write_text_atomic(MAPPING_JSON, json.dumps(mapping, indent=1, sort_keys=True) + "\n")
    write_text_atomic(ICONS_JSON, json.dumps(subset, indent=1, sort_keys=True) + "\n")
    print("gen_art: mapping for %d cards and heroes, %d icons kept" % (len(mapping), len(needed)))


# ---------------------------------------------------------------- painting

def accent_for(card, base):
    """The accent colour and whether a name word chose it."""
    words = set(name_words(card))
    for keys, colour in ACCENT_WORDS:
        if words.intersection(keys):
            return hex_to_rgb(colour), True
    return shade(base, lightness=0.68, sat_mul=1.1), False


def painting_base(base_hex):
    """A grey faction colour would paint lifeless slate; it is warmed to a
    faint bronze, which still reads as grey beside the coloured factions."""
    base = hex_to_rgb(base_hex)
    h, l, s = colorsys.rgb_to_hls(*base)
    if s < 0.12:
        return colorsys.hls_to_rgb(0.09, l, 0.22)
    return base


def icon_markup(body, fill, stroke=None, stroke_width=0.0, extra=""):
    """The icon body with its currentColor paint replaced. Icons paint with
    currentColor; a shadow or glow copy needs its own paint."""
    text = body.replace('fill="currentColor"', 'fill="%s"' % fill)
    text = text.replace('stroke="currentColor"', 'stroke="%s"' % (stroke or fill))
    if stroke:
        text = re.sub(r"<path ", '<path stroke="%s" stroke-width="%s" stroke-linejoin="round" ' % (stroke, fmt(stroke_width)),
                      text)
    return "<g%s>%s</g>" % (extra, text)


def motif(kind, rng, light, accent, tier, layout=CARD_LAYOUT):
    parts = []
    cx, cy = layout.cx, layout.cy
    if kind == "rays":
        # Heraldic sunburst behind the emblem.
        count = 18 + 2 * tier
        turn = rng.uniform(0, math.pi / count)
        for i in range(count):
            a0 = turn + i * 2 * math.pi / count
            a1 = a0 + math.pi / count * 0.55
            r = 520
            parts.append('<path d="M%s %sL%s %sL%s %sZ" fill="%s" fill-opacity="0.07"/>' % (
                fmt(cx), fmt(cy), fmt(cx + r * math.cos(a0)), fmt(cy + r * math.sin(a0)),
                fmt(cx + r * math.cos(a1)), fmt(cy + r * math.sin(a1)), rgb_to_hex(light)))
    elif kind == "cells":
        # Organic cells and bubbles.
        for _ in range(26):
            r = rng.uniform(10, 62)
            x, y = rng.uniform(-20, 532), rng.uniform(-20, 788)
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s" stroke="%s" stroke-opacity="%s" '
                         'stroke-width="%s"/>' % (fmt(x), fmt(y), fmt(r), rgb_to_hex(accent), fmt(rng.uniform(0.02, 0.07)),
                                                  rgb_to_hex(light), fmt(rng.uniform(0.10, 0.22)), fmt(rng.uniform(1.5, 4))))
            if rng.random() < 0.5:
                parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.18"/>' % (
                    fmt(x - r * 0.35), fmt(y - r * 0.35), fmt(r * 0.22), rgb_to_hex(light)))
    elif kind == "mist":
        # Drifting mist bands and a pale moon.
        mx, my = rng.uniform(90, 420), rng.uniform(70, 150)
        parts.append('<circle cx="%s" cy="%s" r="%s" fill="url(#moon)"/>' % (fmt(mx), fmt(my), fmt(rng.uniform(60, 90))))
        for i in range(9):
            y = 120 + i * 75 + rng.uniform(-25, 25)
            x = rng.uniform(-60, 300)
            w, h = rng.uniform(260, 460), rng.uniform(16, 34)
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="%s" transform="rotate(%s %s %s)"/>' % (
                fmt(x + w / 2), fmt(y), fmt(w / 2), fmt(h), rgb_to_hex(light), fmt(rng.uniform(0.05, 0.11)),
                fmt(rng.uniform(-6, 6)), fmt(x + w / 2), fmt(y)))
    elif kind == "swirl":
        # Elemental currents: arcs around the icon and sparks.
        for i in range(7):
            r = 150 + i * 38 + rng.uniform(-10, 10)
            a0 = rng.uniform(0, 2 * math.pi)
            sweep = rng.uniform(1.2, 2.6)
            a1 = a0 + sweep
            parts.append('<path d="M%s %sA%s %s 0 %d 1 %s %s" fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s" '
                         'stroke-linecap="round"/>' % (
                             fmt(cx + r * math.cos(a0)), fmt(cy + r * math.sin(a0)), fmt(r), fmt(r),
                             1 if sweep > math.pi else 0, fmt(cx + r * math.cos(a1)), fmt(cy + r * math.sin(a1)),
                             rgb_to_hex(light if i % 2 else accent), fmt(rng.uniform(0.10, 0.22)), fmt(rng.uniform(3, 9))))
        for _ in range(40):
            x, y = rng.uniform(10, 502), rng.uniform(10, 758)
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>' % (
                fmt(x), fmt(y), fmt(rng.uniform(1.2, 4.2)), rgb_to_hex(accent), fmt(rng.uniform(0.25, 0.7))))
    else:
        # Neutral: an engraved compass of rings and ticks.
        for i, r in enumerate((150, 188, 232)):
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s"/>' % (
                fmt(cx), fmt(cy), fmt(r), rgb_to_hex(light), fmt(0.16 - i * 0.03), fmt(3 - i * 0.6)))
        ticks = 48
        for i in range(ticks):
            a = i * 2 * math.pi / ticks
            r0, r1 = 188, 188 + (16 if i % 4 == 0 else 8)
            parts.append('<path d="M%s %sL%s %s" stroke="%s" stroke-opacity="0.16" stroke-width="2"/>' % (
                fmt(cx + r0 * math.cos(a)), fmt(cy + r0 * math.sin(a)), fmt(cx + r1 * math.cos(a)),
                fmt(cy + r1 * math.sin(a)), rgb_to_hex(light)))
    return "\n".join(parts)


_PATH_TOKEN = re.compile(r"[MmLlHhVvCcSsQqTtAaZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def cubic_point(p0, p1, p2, p3, t):
    u = 1 - t
    return tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                 for a, b, c, d in zip(p0, p1, p2, p3))


def path_bounds(d):
    """Bounding box of an SVG path, curves sampled, arcs taken by their end
    points: close enough for centring the shape. Arc flags are
    single digits that may be written without separators ("a5 5 0 011 2")."""
    tokens = []
    i = 0
    while i < len(d):
        m = _PATH_TOKEN.match(d, i)
        if m:
            tokens.append(m.group(0))
            i = m.end()
        else:
            i += 1
    xs, ys = [], []
    x = y = sx = sy = 0.0
    cmd = None
    last_cmd, last_ctrl = "", (0.0, 0.0)
    k = 0

    def num():
        nonlocal k
        v = float(tokens[k])
        k += 1
        return v

    def flag():
        # A flag token may have swallowed the following number ("011.5").
        nonlocal k
        t = tokens[k]
        if len(t) > 1 and t[0] in "01" and not t.startswith(("0.", "1.")):
            tokens[k] = t[1:]
            return float(t[0])
        k += 1
        return float(t)

    while k < len(tokens):
        if tokens[k].isalpha():
            cmd = tokens[k]
            k += 1
            if cmd in "Zz":
                x, y = sx, sy
                last_cmd = "Z"
                continue
        if cmd is None:
            k += 1
            continue
        rel = cmd.islower()
        c = cmd.upper()
        ox, oy = (x, y) if rel else (0.0, 0.0)
        if c in "ML":
            x, y = ox + num(), oy + num()
            if c == "M":
                sx, sy = x, y
                cmd = "l" if rel else "L"
            pts = [(x, y)]
        elif c == "H":
            x = ox + num()
            pts = [(x, y)]
        elif c == "V":
            y = (y if rel else 0.0) + num()
            pts = [(x, y)]
        elif c in "CS":
            if c == "C":
                c1 = (ox + num(), oy + num())
            else:
                # The first control point mirrors the previous curve's second.
                c1 = (2 * x - last_ctrl[0], 2 * y - last_ctrl[1]) if last_cmd in "CS" else (x, y)
            c2 = (ox + num(), oy + num())
            end = (ox + num(), oy + num())
            pts = [cubic_point((x, y), c1, c2, end, t / 8.0) for t in range(1, 9)]
            last_ctrl = c2
            x, y = end
        elif c in "QT":
            if c == "Q":
                q = (ox + num(), oy + num())
            else:
                q = (2 * x - last_ctrl[0], 2 * y - last_ctrl[1]) if last_cmd in "QT" else (x, y)
            end = (ox + num(), oy + num())
            pts = [cubic_point((x, y), mix((x, y), q, 2 / 3), mix(end, q, 2 / 3), end, t / 8.0) for t in range(1, 9)]
            last_ctrl = q
            x, y = end
        elif c == "A":
            num(), num(), num()
            flag(), flag()
            x, y = ox + num(), oy + num()
            pts = [(x, y)]
        else:
            k += 1
            continue
        last_cmd = c
        for px, py in pts:
            xs.append(px)
            ys.append(py)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def icon_placement(icon, layout=CARD_LAYOUT):
    """Transform that centres the icon's drawn shape (not its padded box)
    on the icon spot and sizes it by ICON_MEAN, so sparse, wide and
    off-centre icons stand like the rest. Returns the transform and the
    drawn shape's top and bottom in card coordinates."""
    iw, ih = float(icon.get("width", 512)), float(icon.get("height", 512))
    bounds = None
    for d in re.findall(r'\sd="([^"]*)"', icon["body"]):
        b = path_bounds(d)
        if b:
            bounds = b if bounds is None else (min(bounds[0], b[0]), min(bounds[1], b[1]),
                                               max(bounds[2], b[2]), max(bounds[3], b[3]))
    if bounds is None or bounds[2] - bounds[0] < 1 or bounds[3] - bounds[1] < 1:
        bounds = (0.0, 0.0, iw, ih)
    bw, bh = bounds[2] - bounds[0], bounds[3] - bounds[1]
    scale = min(layout.mean / math.sqrt(bw * bh), layout.max_w / bw, layout.max_h / bh,
                1.6 * layout.size / max(iw, ih))
    ox = layout.cx - (bounds[0] + bw / 2) * scale
    oy = layout.cy - (bounds[1] + bh / 2) * scale
    return ("translate(%s %s) scale(%s)" % (fmt(ox), fmt(oy), "%.4f" % scale),
            layout.cy - bh * scale / 2, layout.cy + bh * scale / 2)


def paint_svg(card, icon_name, icon, base_hex, layout=CARD_LAYOUT):
    cid = card["id"]
    rng = random.Random(card_seed(cid))
    faction = str(card.get("faction", "")).lower()
    tier = max(0, min(6, int(card.get("tier", 0) or 0)))
    base = painting_base(base_hex)
    # A small per-card hue drift keeps a faction's cards from looking cloned.
    drift = rng.uniform(-0.025, 0.025)
    deep = shade(base, lightness=0.09, sat_mul=0.9, hue_shift=drift)
    mid = shade(base, lightness=0.30, hue_shift=drift)
    bright = shade(base, lightness=0.52, sat_mul=1.05, hue_shift=drift)
    light = shade(base, lightness=0.82, sat_mul=0.7, hue_shift=drift)
    accent, named_accent = accent_for(card, base)
    glow = mix(accent, light, 0.35)
    icon_top = mix((1.0, 0.98, 0.94), light, 0.25)
    icon_bottom = mix(light, accent, 0.55)

    place, icon_top_y, icon_bottom_y = icon_placement(icon, layout)
    hero = layout.kind == "hero"
    cx, cy, icon_size = layout.cx, layout.cy, layout.size

    out = []
    out.append('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="%d" height="%d" '
               'viewBox="0 0 %d %d">' % (ART_WIDTH, ART_HEIGHT, ART_WIDTH, ART_HEIGHT))
    out.append("<title>%s: %s</title>" % (cid, icon_name))
    out.append("<desc>%s generated by tools/art-gen/gen_art.py. Icon \"%s\" from game-icons.net (CC BY 3.0).</desc>"
               % ("Hero portrait" if hero else "Card art", icon_name))
    out.append("<defs>")
    out.append('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.45" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</linearGradient>' % (rgb_to_hex(mix(deep, mid, 0.55)), rgb_to_hex(mid), rgb_to_hex(deep)))
    cloud_colours = [mix(bright, accent, 0.3), shade(base, lightness=0.4, hue_shift=drift + 0.06),
                     shade(base, lightness=0.22, hue_shift=drift - 0.07), mix(mid, light, 0.3)]
    if named_accent and faction == "elementals":
        # An elemental's element colours its sky; the faction hue stays in
        # the base and the remaining clouds.
        cloud_colours[1] = shade(accent, lightness=0.42)
        cloud_colours[3] = shade(accent, lightness=0.28)
        back_core = shade(accent, lightness=0.55)
    else:
        back_core = mix(bright, glow, 0.5)
    out.append('<radialGradient id="backlight" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="300">'
               '<stop offset="0" stop-color="%s" stop-opacity="0.85"/><stop offset="0.45" stop-color="%s" stop-opacity="0.35"/>'
               '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (
                   fmt(cx), fmt(cy - 10), rgb_to_hex(back_core), rgb_to_hex(bright), rgb_to_hex(mid)))
    for i, c in enumerate(cloud_colours):
        out.append('<radialGradient id="cloud%d" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" stop-opacity="0.55"/>'
                   '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (i, rgb_to_hex(c), rgb_to_hex(c)))
    out.append('<radialGradient id="moon" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="%s" stop-opacity="0.45"/>'
               '<stop offset="0.6" stop-color="%s" stop-opacity="0.18"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
               '</radialGradient>' % (rgb_to_hex(light), rgb_to_hex(light), rgb_to_hex(light)))
    out.append('<radialGradient id="ground" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="1" '
               'gradientTransform="translate(%s %s) scale(170 34) translate(%s %s)">'
               '<stop offset="0" stop-color="#000" stop-opacity="0.6"/><stop offset="1" stop-color="#000" stop-opacity="0"/>'
               '</radialGradient>' % (fmt(0), fmt(0), fmt(cx), fmt(icon_bottom_y + 6), fmt(0), fmt(0)))
    out.append('<linearGradient id="iconfill" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                   fmt(icon_top_y), fmt(icon_bottom_y), rgb_to_hex(icon_top), rgb_to_hex(icon_bottom)))
    if hero:
        # No face badges on a portrait: only the backdrop below the shown square darkens.
        out.append('<linearGradient id="bands" x1="0" y1="0" x2="0" y2="1">'
                   '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.72" stop-color="#000" stop-opacity="0"/>'
                   '<stop offset="1" stop-color="#000" stop-opacity="0.6"/></linearGradient>')
        # Round, on the shown square, so the board's disc darkens evenly towards its ring.
        out.append('<radialGradient id="vignette" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="1" '
                   'gradientTransform="translate(%s %s) scale(300 300) translate(%s %s)">'
                   '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.62" stop-color="#000" stop-opacity="0.06"/>'
                   '<stop offset="1" stop-color="#000" stop-opacity="0.66"/></radialGradient>' % (
                       fmt(cx), fmt(cy), fmt(cx), fmt(cy), fmt(-cx), fmt(-cy)))
    else:
        out.append('<linearGradient id="bands" x1="0" y1="0" x2="0" y2="1">'
                   '<stop offset="0" stop-color="#000" stop-opacity="0.45"/><stop offset="0.12" stop-color="#000" stop-opacity="0"/>'
                   '<stop offset="0.66" stop-color="#000" stop-opacity="0"/><stop offset="0.86" stop-color="#000" stop-opacity="0.5"/>'
                   '<stop offset="1" stop-color="#000" stop-opacity="0.78"/></linearGradient>')
        out.append('<radialGradient id="vignette" gradientUnits="userSpaceOnUse" cx="256" cy="384" r="1" '
                   'gradientTransform="translate(256 384) scale(330 470) translate(-256 -384)">'
                   '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.6" stop-color="#000" stop-opacity="0.08"/>'
                   '<stop offset="1" stop-color="#000" stop-opacity="0.72"/></radialGradient>')
    out.append('<linearGradient id="rim" x1="0" y1="0" x2="1" y2="1">'
               '<stop offset="0" stop-color="%s" stop-opacity="0.55"/><stop offset="0.5" stop-color="%s" stop-opacity="0.08"/>'
               '<stop offset="1" stop-color="%s" stop-opacity="0.4"/></linearGradient>' % (
                   rgb_to_hex(light), rgb_to_hex(light), rgb_to_hex(accent)))
    out.append("</defs>")

    # 1. Sky and painted clouds.
    out.append('<rect width="%d" height="%d" fill="url(#sky)"/>' % (ART_WIDTH, ART_HEIGHT))
    for _ in range(14):
        x, y = rng.uniform(-60, 572), rng.uniform(-60, 828)
        rx, ry = rng.uniform(90, 260), rng.uniform(50, 150)
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#cloud%d)" transform="rotate(%s %s %s)"/>' % (
            fmt(x), fmt(y), fmt(rx), fmt(ry), rng.randrange(len(cloud_colours)), fmt(rng.uniform(-40, 40)), fmt(x), fmt(y)))
    # Loose brush strokes give the sky a painted grain.
    stroke_angle = rng.uniform(-0.5, 0.5) + math.pi / 5
    for i in range(34):
        x, y = rng.uniform(-40, 552), rng.uniform(-40, 808)
        length = rng.uniform(120, 320)
        a = stroke_angle + rng.uniform(-0.25, 0.25)
        dx, dy = math.cos(a) * length, math.sin(a) * length
        bend = rng.uniform(-40, 40)
        out.append('<path d="M%s %sQ%s %s %s %s" fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s" '
                   'stroke-linecap="round"/>' % (
                       fmt(x), fmt(y), fmt(x + dx / 2 - dy / length * bend), fmt(y + dy / 2 + dx / length * bend),
                       fmt(x + dx), fmt(y + dy), rgb_to_hex(light if i % 3 else deep), fmt(rng.uniform(0.025, 0.07)),
                       fmt(rng.uniform(5, 20))))
    # 2. Backlight, faction motif and tier halo.
    out.append('<rect width="%d" height="%d" fill="url(#backlight)"/>' % (ART_WIDTH, ART_HEIGHT))
    out.append(motif(MOTIFS.get(faction, "rings"), rng, light, accent, tier, layout))
    if tier >= 2:
        halo_r = icon_size * 0.56
        out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="%s" stroke-width="%s"/>' % (
            fmt(cx), fmt(cy), fmt(halo_r), rgb_to_hex(glow), fmt(0.08 + 0.05 * tier), fmt(1.5 + tier * 0.8)))
    if tier >= 5:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="0.22" stroke-width="2"/>' % (
            fmt(cx), fmt(cy), fmt(icon_size * 0.62), rgb_to_hex((1.0, 0.86, 0.45))))
    # 3. Ground shadow, then the icon: shadow, glow, rim light, body.
    out.append('<ellipse cx="%s" cy="%s" rx="170" ry="34" fill="url(#ground)"/>' % (
        fmt(cx), fmt(icon_bottom_y + 6)))
    body = icon["body"]
    out.append(icon_markup(body, "#000000", extra=' opacity="0.55" transform="translate(7 10) %s"' % place))
    out.append(icon_markup(body, rgb_to_hex(glow), stroke=rgb_to_hex(glow), stroke_width=22,
                           extra=' opacity="0.28" transform="%s"' % place))
    out.append(icon_markup(body, rgb_to_hex(glow), stroke=rgb_to_hex(glow), stroke_width=9,
                           extra=' opacity="0.55" transform="%s"' % place))
    out.append(icon_markup(body, rgb_to_hex(light), extra=' opacity="0.75" transform="translate(-3 -4) %s"' % place))
    out.append(icon_markup(body, "url(#iconfill)", stroke=rgb_to_hex(shade(base, lightness=0.1)), stroke_width=5,
                           extra=' transform="%s"' % place))
    # 4. Bands under the face's badges and name, vignette and edge rim.
    out.append('<rect width="%d" height="%d" fill="url(#bands)"/>' % (ART_WIDTH, ART_HEIGHT))
    out.append('<rect width="%d" height="%d" fill="url(#vignette)"/>' % (ART_WIDTH, ART_HEIGHT))
    if hero:
        # The board's ring and the draft card frame the portrait; a thin inner
        # ring of the accent shows where the disc is cut.
        out.append('<circle cx="%s" cy="%s" r="246" fill="none" stroke="url(#rim)" stroke-width="4"/>' % (fmt(cx), fmt(cy)))
    else:
        out.append('<rect x="5" y="5" width="%d" height="%d" rx="22" ry="22" fill="none" stroke="url(#rim)" '
                   'stroke-width="5"/>' % (ART_WIDTH - 10, ART_HEIGHT - 10))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def skill_accent(effect):
    words = set(effect.split("_"))
    for keys, colour in EFFECT_ACCENTS:
        if words.intersection(keys):
            return hex_to_rgb(colour)
    return hex_to_rgb(DEFAULT_SKILL_ACCENT)


def skill_motif(kind, rng, light, accent):
    """The faction's motif, small and faint, kept inside the face disc (the
    renderer has no clipping)."""
    c, face = SKILL_VIEW / 2, SKILL_FACE_R - 3
    parts = []
    if kind == "rays":
        count = 16
        turn = rng.uniform(0, math.pi / count)
        rays = []
        for i in range(count):
            a0 = turn + i * 2 * math.pi / count
            a1 = a0 + math.pi / count * 0.55
            rays.append("M%s %sL%s %sL%s %sZ" % (
                fmt(c), fmt(c), fmt(c + face * math.cos(a0)), fmt(c + face * math.sin(a0)),
                fmt(c + face * math.cos(a1)), fmt(c + face * math.sin(a1))))
        parts.append('<path d="%s" fill="%s" fill-opacity="0.09"/>' % ("".join(rays), rgb_to_hex(light)))
    elif kind == "cells":
        for _ in range(9):
            r = rng.uniform(6, 20)
            d, a = rng.uniform(30, face - r - 2), rng.uniform(0, 2 * math.pi)
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.06" stroke="%s" stroke-opacity="0.16" '
                         'stroke-width="1.6"/>' % (fmt(c + d * math.cos(a)), fmt(c + d * math.sin(a)), fmt(r),
                                                   rgb_to_hex(accent), rgb_to_hex(light)))
    elif kind == "mist":
        for i in range(4):
            y = 62 + i * 42 + rng.uniform(-8, 8)
            half = math.sqrt(max(0.0, face * face - (y - c) ** 2)) * 0.9
            h = rng.uniform(5, 9)
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="%s"/>' % (
                fmt(c + rng.uniform(-0.15, 0.15) * half), fmt(y), fmt(half * 0.8), fmt(h), rgb_to_hex(light),
                fmt(rng.uniform(0.07, 0.12))))
    elif kind == "swirl":
        for i in range(3):
            r = 70 + i * 16
            a0 = rng.uniform(0, 2 * math.pi)
            a1 = a0 + rng.uniform(1.2, 2.4)
            parts.append('<path d="M%s %sA%s %s 0 0 1 %s %s" fill="none" stroke="%s" stroke-opacity="0.18" '
                         'stroke-width="3" stroke-linecap="round"/>' % (
                             fmt(c + r * math.cos(a0)), fmt(c + r * math.sin(a0)), fmt(r), fmt(r),
                             fmt(c + r * math.cos(a1)), fmt(c + r * math.sin(a1)),
                             rgb_to_hex(light if i % 2 else accent)))
        for _ in range(10):
            d, a = rng.uniform(40, face - 6), rng.uniform(0, 2 * math.pi)
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>' % (
                fmt(c + d * math.cos(a)), fmt(c + d * math.sin(a)), fmt(rng.uniform(1.2, 2.6)), rgb_to_hex(accent),
                fmt(rng.uniform(0.25, 0.55))))
    else:
        parts.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="0.14" stroke-width="2"/>' % (
            fmt(c), fmt(c), fmt(face - 12), rgb_to_hex(light)))
        ticks = 32
        marks = []
        for i in range(ticks):
            a = i * 2 * math.pi / ticks
            r0, r1 = face - 12, face - (4 if i % 4 == 0 else 8)
            marks.append("M%s %sL%s %s" % (fmt(c + r0 * math.cos(a)), fmt(c + r0 * math.sin(a)),
                                            fmt(c + r1 * math.cos(a)), fmt(c + r1 * math.sin(a))))
        parts.append('<path d="%s" fill="none" stroke="%s" stroke-opacity="0.14" stroke-width="1.6"/>' % (
            "".join(marks), rgb_to_hex(light)))
    return "\n".join(parts)


def paint_skill_svg(skill, icon_name, icon, base_hex):
    """A skill's round emblem: a metal rim (gold active, silver passive)
    around a disc in the faction colour, its motif, a glow tinted by the
    effect, and the icon."""
    sid = skill["id"]
    desc = "Hero skill icon (%s, %s) generated by tools/art-gen/gen_art.py. Icon \"%s\" from game-icons.net (CC BY 3.0)." % (
        skill["type"], skill["effect"] or "no effect", icon_name)
    rim = SKILL_RIMS["active" if skill["type"] == "active" else "passive"]
    faction = str(skill.get("faction", "")).lower()
    return paint_medallion_svg(sid, SKILL_PX, "%s: %s" % (sid, icon_name), desc, icon, painting_base(base_hex), rim,
                               MOTIFS.get(faction, "rings"), skill_accent(skill["effect"]))


def paint_medallion_svg(seed, px, title, desc, icon, base, rim, motif_kind, accent):
    """A round emblem of px x px with see-through corners: a metal rim
    (highlight, body, shadow) around a disc in the base colour lit from the
    upper left with a faint motif, a glow tinted by the accent, and the icon
    in light paint with a dark outline, so it holds at small sizes."""
    rng = random.Random(card_seed(seed))
    drift = rng.uniform(-0.02, 0.02)
    deep = shade(base, lightness=0.08, sat_mul=0.9, hue_shift=drift)
    mid = shade(base, lightness=0.27, hue_shift=drift)
    bright = shade(base, lightness=0.50, sat_mul=1.05, hue_shift=drift)
    light = shade(base, lightness=0.84, sat_mul=0.7, hue_shift=drift)
    glow = mix(accent, light, 0.3)
    icon_top = mix((1.0, 0.99, 0.96), light, 0.15)
    icon_bottom = mix(light, accent, 0.45)
    rim_hi, rim_body, rim_lo = (hex_to_rgb(h) for h in rim)
    c = SKILL_VIEW / 2
    # The light sits up and to the left, a little differently on each icon.
    lx, ly = c - 26 + rng.uniform(-8, 8), c - 38 + rng.uniform(-8, 8)
    place, icon_top_y, icon_bottom_y = icon_placement(icon, SKILL_LAYOUT)

    out = []
    out.append('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.2" '
               'baseProfile="tiny" width="%d" height="%d" viewBox="0 0 %s %s">' % (
                   px, px, fmt(SKILL_VIEW), fmt(SKILL_VIEW)))
    out.append("<title>%s</title>" % title)
    out.append("<desc>%s</desc>" % desc)
    out.append("<defs>")
    out.append('<linearGradient id="rim" x1="0" y1="0" x2="0.35" y2="1">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.35" stop-color="%s"/><stop offset="0.7" stop-color="%s"/>'
               '<stop offset="1" stop-color="%s"/></linearGradient>' % (
                   rgb_to_hex(rim_hi), rgb_to_hex(rim_body), rgb_to_hex(mix(rim_body, rim_lo, 0.6)), rgb_to_hex(rim_lo)))
    # The inner bevel runs the other way, so the rim reads as raised.
    out.append('<linearGradient id="bevel" x1="0.35" y1="1" x2="0" y2="0">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.5" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</linearGradient>' % (rgb_to_hex(rim_hi), rgb_to_hex(rim_body), rgb_to_hex(rim_lo)))
    out.append('<radialGradient id="face" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="0.45" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</radialGradient>' % (fmt(lx), fmt(ly), fmt(SKILL_FACE_R * 1.75), rgb_to_hex(bright), rgb_to_hex(mid),
                                      rgb_to_hex(deep)))
    out.append('<radialGradient id="glow" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="%s" stop-opacity="0.6"/><stop offset="0.5" stop-color="%s" stop-opacity="0.22"/>'
               '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (
                   fmt(c), fmt(c), fmt(SKILL_FACE_R * 0.85), rgb_to_hex(glow), rgb_to_hex(glow), rgb_to_hex(glow)))
    out.append('<radialGradient id="edge" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
               '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.78" stop-color="#000" stop-opacity="0"/>'
               '<stop offset="1" stop-color="#000" stop-opacity="0.55"/></radialGradient>' % (
                   fmt(c), fmt(c), fmt(SKILL_FACE_R)))
    out.append('<linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">'
               '<stop offset="0" stop-color="#fff" stop-opacity="0.22"/><stop offset="1" stop-color="#fff" stop-opacity="0"/>'
               '</linearGradient>')
    out.append('<linearGradient id="iconfill" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
               '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                   fmt(icon_top_y), fmt(icon_bottom_y), rgb_to_hex(icon_top), rgb_to_hex(icon_bottom)))
    # The icon's path data once, unpainted: each copy below paints it its own
    # way, which keeps the master small.
    out.append('<g id="icon">%s</g>' % icon["body"].replace(' fill="currentColor"', "").replace(
        ' stroke="currentColor"', ""))
    out.append("</defs>")

    # 1. Rim: the outer metal ring, a dark groove, the inner bevel.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#rim)"/>' % (fmt(c), fmt(c), fmt(SKILL_RIM_R)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="0.7" stroke-width="1.5"/>' % (
        fmt(c), fmt(c), fmt(SKILL_RIM_R - 0.75), rgb_to_hex(rim_lo)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(c), fmt(c), fmt(SKILL_FACE_R + 6), rgb_to_hex(rim_lo)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#bevel)"/>' % (fmt(c), fmt(c), fmt(SKILL_FACE_R + 4)))
    # 2. The face: faction colour with its soft light, motif and effect glow.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#face)"/>' % (fmt(c), fmt(c), fmt(SKILL_FACE_R)))
    out.append(skill_motif(motif_kind, rng, light, accent))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#glow)"/>' % (fmt(c), fmt(c), fmt(SKILL_FACE_R)))
    # 3. The icon: cast shadow, dark outline, light body.
    out.append('<use xlink:href="#icon" fill="#000" opacity="0.5" transform="translate(3 5) %s"/>' % place)
    out.append('<use xlink:href="#icon" fill="%s" stroke="%s" stroke-width="26" stroke-linejoin="round" opacity="0.8" '
               'transform="%s"/>' % (rgb_to_hex(deep), rgb_to_hex(deep), place))
    out.append('<use xlink:href="#icon" fill="url(#iconfill)" stroke="%s" stroke-width="6" stroke-linejoin="round" '
               'transform="%s"/>' % (rgb_to_hex(shade(base, lightness=0.12)), place))
    # 4. The face darkens towards the rim; a faint gloss over the top half.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#edge)"/>' % (fmt(c), fmt(c), fmt(SKILL_FACE_R)))
    out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#gloss)"/>' % (
        fmt(c), fmt(c - SKILL_FACE_R * 0.46), fmt(SKILL_FACE_R * 0.78), fmt(SKILL_FACE_R * 0.5)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-opacity="0.35" stroke-width="1.5"/>' % (
        fmt(c), fmt(c), fmt(SKILL_FACE_R - 0.75), rgb_to_hex(light)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def skill_source_tag(svg_text):
    """Names the SVG a skill PNG was rasterised from (kept in the PNG)."""
    return hashlib.sha256(svg_text.encode("utf-8")).hexdigest()[:16]


# ---------------------------------------------------------------- rendering

def ensure_renderer():
    if os.path.isfile(RENDER_BIN) and os.path.getmtime(RENDER_BIN) >= os.path.getmtime(RENDER_SRC):
        return RENDER_BIN
    os.makedirs(BUILD_DIR, exist_ok=True)
    try:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Svg", "Qt6Gui"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["g++", "-std=c++20", "-O2", "-fPIC", "-Wall", "-Wextra", RENDER_SRC, "-o", RENDER_BIN] + flags,
                       check=True)
    except (OSError, subprocess.CalledProcessError) as err:
        sys.exit("gen_art: could not build art_render (%s); Qt 6 Svg development files are needed" % err)
    return RENDER_BIN


def rasterise(pairs):
    """Runs a few renderers side by side: PNG compression is the slow part.
    Each job is (svg, png) for a card-sized opaque picture, or (svg, png,
    width, height, "opaque" or "palette", source tag)."""
    renderer = ensure_renderer()
    os.makedirs(BUILD_DIR, exist_ok=True)
    jobs = max(1, min(8, (os.cpu_count() or 2) - 1))
    procs = []
    for j in range(jobs):
        chunk = pairs[j::jobs]
        if not chunk:
            continue
        list_path = os.path.join(BUILD_DIR, "render_list_%d.txt" % j)
        with open(list_path, "w", encoding="utf-8") as f:
            for job in chunk:
                if len(job) == 2:
                    f.write("%s\t%s\t%d\t%d\n" % (job[0], job[1], ART_WIDTH, ART_HEIGHT))
                else:
                    f.write("%s\t%s\t%d\t%d\t%s\t%s\n" % job)
        procs.append(subprocess.Popen([renderer, "render", list_path]))
    if [p.wait() for p in procs].count(0) != len(procs):
        sys.exit("gen_art: rasterising failed")


def draw_sheet(cards, heroes, skills):
    renderer = ensure_renderer()
    os.makedirs(os.path.dirname(SHEET_PATH), exist_ok=True)
    pngs = [os.path.join(OUT_DIR, c["id"] + ".png") for c in cards]
    if subprocess.run([renderer, "sheet", SHEET_PATH, "14", "150"] + pngs).returncode != 0:
        sys.exit("gen_art: contact sheet failed")
    print("gen_art: contact sheet at %s" % SHEET_PATH)
    pngs = [os.path.join(HERO_OUT_DIR, h["id"] + ".png") for h in heroes]
    if pngs and subprocess.run([renderer, "portraits", HERO_SHEET_PATH, "6", "200", "%.4f" % PORTRAIT_TOP]
                               + pngs).returncode != 0:
        sys.exit("gen_art: hero contact sheet failed")
    print("gen_art: hero contact sheet at %s" % HERO_SHEET_PATH)
    # One hero per row (more when it has more skills than a row holds).
    columns = 12
    cells = []
    for i, skill in enumerate(skills):
        if i and skill["hero"] != skills[i - 1]["hero"] and len(cells) % columns:
            cells.extend(["-"] * (columns - len(cells) % columns))
        cells.append(os.path.join(SKILL_OUT_DIR, skill["id"] + ".png"))
    if cells and subprocess.run([renderer, "skills", SKILL_SHEET_PATH, str(columns), "52"] + cells).returncode != 0:
        sys.exit("gen_art: skill contact sheet failed")
    print("gen_art: skill contact sheet at %s" % SKILL_SHEET_PATH)


# ---------------------------------------------------------------- checking

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


PNG_PALETTE = 3  # the IHDR colour type of an indexed picture


def png_info(path):
    """(width, height, colour type, text chunks) of a PNG, or None when the
    file is not one. Text is read from tEXt and zTXt chunks before the
    image data."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, size, colour_type, texts = 8, None, None, {}
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if len(chunk) < length:
            return None
        if kind == b"IHDR" and length >= 13:
            size = struct.unpack(">II", chunk[:8])
            colour_type = chunk[9]
        elif kind in (b"tEXt", b"zTXt") and b"\0" in chunk:
            key, value = chunk.split(b"\0", 1)
            if kind == b"zTXt":
                try:
                    value = zlib.decompress(value[1:])
                except zlib.error:
                    value = b""
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind in (b"IDAT", b"IEND"):
            break
        pos += 12 + length
    if size is None:
        return None
    return size[0], size[1], colour_type, texts


def check_skills(skills, icons, colours):
    """Problems of the skill icon folder: every skill's effect has an icon,
    its SVG is what painting writes now, its PNG is a SKILL_PX square
    palette picture rasterised from that SVG, and the folder holds nothing
    else."""
    problems = []
    for skill in skills:
        sid = skill["id"]
        png = os.path.join(SKILL_OUT_DIR, sid + ".png")
        svg = os.path.join(SKILL_OUT_DIR, sid + ".svg")
        icon_name = skill["icon"]
        if skill["effect"] not in EFFECT_ICONS:
            problems.append("%s: effect '%s' has no icon in EFFECT_ICONS" % (sid, skill["effect"]))
        if icon_name not in icons:
            problems.append("%s: icon '%s' missing from icons.json" % (sid, icon_name))
        expected = None
        if icon_name in icons:
            base = colours.get(str(skill.get("faction", "")).lower(), FALLBACK_FACTION_COLOUR)
            expected = paint_skill_svg(skill, icon_name, icons[icon_name], base)
        if not os.path.isfile(svg):
            problems.append("%s: no %s" % (sid, os.path.relpath(svg, ROOT)))
        elif expected is not None:
            with open(svg, encoding="utf-8") as f:
                if f.read() != expected:
                    problems.append("%s: %s is stale (run gen_art.py)" % (sid, os.path.relpath(svg, ROOT)))
        info = png_info(png) if os.path.isfile(png) else None
        if not os.path.isfile(png):
            problems.append("%s: no %s" % (sid, os.path.relpath(png, ROOT)))
        elif info is None or info[:3] != (SKILL_PX, SKILL_PX, PNG_PALETTE):
            problems.append("%s: %s is not a %d x %d palette PNG" % (sid, os.path.relpath(png, ROOT), SKILL_PX, SKILL_PX))
        elif expected is not None and info[3].get("Source") != skill_source_tag(expected):
            problems.append("%s: %s was not rasterised from the current SVG (run gen_art.py)" % (
                sid, os.path.relpath(png, ROOT)))
    known = {s["id"] for s in skills}
    for name in sorted(os.listdir(SKILL_OUT_DIR)) if os.path.isdir(SKILL_OUT_DIR) else []:
        stem, ext = os.path.splitext(name)
        if ext in (".png", ".svg") and stem not in known:
            problems.append("%s: icon for an id that is not a hero skill" % name)
    return problems


def check_group(subjects, out_dir, layout, what, mapping, icons, colours):
    """Problems of one art folder: every subject has its PNG and an
    up-to-date SVG, and the folder holds nothing else."""
    problems = []
    for card in subjects:
        cid = card["id"]
        png = os.path.join(out_dir, cid + ".png")
        svg = os.path.join(out_dir, cid + ".svg")
        if cid not in mapping:
            problems.append("%s: no icon in mapping.json (run --pick)" % cid)
        elif mapping[cid] not in icons:
            problems.append("%s: icon '%s' missing from icons.json" % (cid, mapping[cid]))
        if not os.path.isfile(png):
            problems.append("%s: no %s" % (cid, os.path.relpath(png, ROOT)))
        elif png_size(png) != (ART_WIDTH, ART_HEIGHT):
            problems.append("%s: %s is not a %d x %d PNG" % (cid, os.path.relpath(png, ROOT), ART_WIDTH, ART_HEIGHT))
        if not os.path.isfile(svg):
            problems.append("%s: no %s" % (cid, os.path.relpath(svg, ROOT)))
        elif cid in mapping and mapping[cid] in icons:
            base = colours.get(str(card.get("faction", "")).lower(), FALLBACK_FACTION_COLOUR)
            with open(svg, encoding="utf-8") as f:
                if f.read() != paint_svg(card, mapping[cid], icons[mapping[cid]], base, layout):
                    problems.append("%s: %s is stale (run gen_art.py)" % (cid, os.path.relpath(svg, ROOT)))
    known = {c["id"] for c in subjects}
    if out_dir == OUT_DIR:
        # The campaign heroes' portraits are story cards' pictures, painted by campaign_art.py.
        import campaign_art
        known |= set(campaign_art.STORY_CARD_PICTURES)
    for name in sorted(os.listdir(out_dir)) if os.path.isdir(out_dir) else []:
        stem, ext = os.path.splitext(name)
        if ext in (".png", ".svg") and stem not in known:
            problems.append("%s: art for an id that is not a %s" % (name, what))
    return problems


def check(cards, heroes, skills, mapping, icons):
    import ability_art
    import living_art
    import ui_art
    colours = faction_colours()
    problems = check_group(cards, OUT_DIR, CARD_LAYOUT, "card", mapping, icons, colours)
    problems += check_group(heroes, HERO_OUT_DIR, HERO_LAYOUT, "hero", mapping, icons, colours)
    problems += check_skills(skills, icons, colours)
    ui_problems, ui_count = ui_art.check(icons, colours)
    problems += ui_problems
    ability_problems, ability_count = ability_art.check(icons)
    problems += ability_problems
    living_problems, living_count = living_art.check()
    problems += living_problems
    for p in problems:
        print("gen_art: " + p)
    print("gen_art: %d cards, %d heroes, %d hero skills, %d interface pictures, %d ability icons and %d living-art "
          "atlases checked, %d problem(s)" % (len(cards), len(heroes), len(skills), ui_count, ability_count,
                                              living_count, len(problems)))
    return 1 if problems else 0


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pick", action="store_true", help="choose icons for unmapped cards (needs --icons)")
    parser.add_argument("--repick", action="store_true", help="with --pick: forget the existing mapping")
    parser.add_argument("--icons", help="folder of an installed @iconify-json/game-icons package")
    parser.add_argument("--check", action="store_true", help="verify the committed art, paint nothing")
    parser.add_argument("--sheet", action="store_true", help="draw the contact sheet after painting")
    parser.add_argument("--no-png", action="store_true", help="write the SVG masters only")
    parser.add_argument("--ui-only", action="store_true", help="paint only the interface pictures")
    parser.add_argument("--abilities-only", action="store_true", help="paint only the ability icons")
    parser.add_argument("--living-only", action="store_true", help="paint only the living-art frame atlases")
    args = parser.parse_args()

    if args.pick:
        if not args.icons:
            sys.exit("gen_art: --pick needs --icons DIR (an installed @iconify-json/game-icons)")
        pick(args.icons, args.repick)

    cards = load_cards()
    heroes = load_heroes()
    skills = load_skills()
    mapping = load_json(MAPPING_JSON) if os.path.isfile(MAPPING_JSON) else {}
    icons = load_json(ICONS_JSON)["icons"] if os.path.isfile(ICONS_JSON) else {}
    if args.check:
        return check(cards, heroes, skills, mapping, icons)

    import ability_art
    import living_art
    import ui_art
    if args.living_only:
        rasterise(living_art.paint_all())
        print("gen_art: painted %d living-art atlases" % len(living_art.load_items()))
        return 0
    if args.abilities_only:
        rasterise(ability_art.paint_all(icons))
        print("gen_art: painted %d ability icons into %s" % (len(ability_art.subjects()),
                                                           os.path.relpath(ability_art.ABILITY_OUT_DIR, ROOT)))
        return 0
    colours = faction_colours()
    pairs = ui_art.paint_all(icons, colours)
    ui_art.update_table()
    pairs += ability_art.paint_all(icons)
    pairs += living_art.paint_all()
    if args.ui_only:
        cards, heroes, skills = [], [], []
    for subjects, out_dir, layout in ((cards, OUT_DIR, CARD_LAYOUT), (heroes, HERO_OUT_DIR, HERO_LAYOUT)):
        os.makedirs(out_dir, exist_ok=True)
        for card in subjects:
            cid = card["id"]
            faction = str(card.get("faction", "")).lower()
            icon_name = mapping.get(cid)
            if icon_name not in icons:
                # One added since the last --pick still gets art: its faction's emblem.
                icon_name = FACTION_EMBLEMS.get(faction, FALLBACK_EMBLEM)
                print("gen_art: %s is not in mapping.json, painting the %s emblem (run --pick)" % (cid, icon_name))
                if icon_name not in icons:
                    sys.exit("gen_art: emblem '%s' missing from icons.json" % icon_name)
            svg_path = os.path.join(out_dir, cid + ".svg")
            write_text_atomic(svg_path, paint_svg(card, icon_name, icons[icon_name],
                                                  colours.get(faction, FALLBACK_FACTION_COLOUR), layout))
            pairs.append((svg_path, os.path.join(out_dir, cid + ".png")))
    os.makedirs(SKILL_OUT_DIR, exist_ok=True)
    for skill in skills:
        sid = skill["id"]
        icon_name = skill["icon"]
        if skill["effect"] not in EFFECT_ICONS:
            # A new effect still gets an icon: its faction's emblem.
            print("gen_art: skill %s has effect '%s' without an icon in EFFECT_ICONS, painting the %s emblem" % (
                sid, skill["effect"], icon_name))
        if icon_name not in icons:
            sys.exit("gen_art: icon '%s' missing from icons.json" % icon_name)
        svg_text = paint_skill_svg(skill, icon_name, icons[icon_name],
                                   colours.get(str(skill.get("faction", "")).lower(), FALLBACK_FACTION_COLOUR))
        svg_path = os.path.join(SKILL_OUT_DIR, sid + ".svg")
        write_text_atomic(svg_path, svg_text)
        pairs.append((svg_path, os.path.join(SKILL_OUT_DIR, sid + ".png"), SKILL_PX, SKILL_PX, "palette",
                      skill_source_tag(svg_text)))
    if not args.no_png:
        rasterise(pairs)
    print("gen_art: painted %d cards into %s, %d heroes into %s, %d hero skills into %s, %d interface pictures "
          "into %s and %d ability icons into %s" % (
              len(cards), os.path.relpath(OUT_DIR, ROOT), len(heroes), os.path.relpath(HERO_OUT_DIR, ROOT),
              len(skills), os.path.relpath(SKILL_OUT_DIR, ROOT), len(ui_art.subjects()),
              os.path.relpath(ui_art.UI_OUT_DIR, ROOT), len(ability_art.subjects()),
              os.path.relpath(ability_art.ABILITY_OUT_DIR, ROOT)))
    if args.sheet and not args.ui_only:
        draw_sheet(cards, heroes, skills)
    return 0


if __name__ == "__main__":
    sys.exit(main())
