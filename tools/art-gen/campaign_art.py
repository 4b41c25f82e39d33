#!/usr/bin/env python3
"""The campaign's pictures, painted like the interface pictures of ui_art.py:
story scene backgrounds, chapter covers, the campaign heroes' portraits, the
reward icons (ally rewards show their card's own art) and the world map's
location pins and landmarks.

Everything is seeded by its key, so a re-run writes identical files into
content/assets/images/campaign/, except the portraits, which are the story
cards' pictures (images/cards/card_story_<hero>.png), and the reward icons,
which lie with the interface pictures (images/ui/rewards/). The SVG masters
stay in the build folder.
"""
import json
import os

import gen_art as g
import ui_art as ui

IMAGES_DIR = os.path.join(g.ROOT, "content", "assets", "images")
OUT_DIR = os.path.join(IMAGES_DIR, "campaign")
MASTER_DIR = os.path.join(g.BUILD_DIR, "campaign")

# key -> (folder, width, height, theme)
BACKGROUNDS = {
    "oakhaven": ("scenes", 1920, 1080, "main_menu"),
    "gate": ("scenes", 1920, 1080, "combat"),
    "mirefield": ("scenes", 1920, 1080, "world_map"),
    "prologue": ("covers", 768, 432, "main_menu"),
    "chapter_1": ("covers", 768, 432, "world_map"),
}
# key -> (folder, colour, icon)
EMBLEMS = {
    "kyle": ("portraits", "#d9a441", "visored-helm"),
    "lina": ("portraits", "#7fc8a9", "hooded-figure"),
    "kyle_rally": ("rewards", "#d9a441", "knight-banner"),
    "kyle_resolve": ("rewards", "#d9a441", "templar-shield"),
    "kyle_banner": ("rewards", "#d9a441", "tattered-banner"),
    "lina_mending": ("rewards", "#7fc8a9", "healing"),
    "lina_vigil": ("rewards", "#7fc8a9", "heart-plus"),
    "lina_charm": ("rewards", "#7fc8a9", "skull-staff"),
    "purse_small": ("rewards", "#e8c35a", "two-coins"),
    "purse_large": ("rewards", "#e8c35a", "coins-pile"),
    # The world map's location pins and landmarks.
    "pin_oakhaven": ("map", "#d9a441", "castle"),
    "pin_mirefield": ("map", "#7fa88a", "graveyard"),
    "lm_old_mill": ("map", "#c9a36a", "cog"),
    "lm_watchtower": ("map", "#b8c4d6", "stone-tower"),
    "lm_sunken_shrine": ("map", "#6fb7c9", "fountain"),
    "lm_standing_stones": ("map", "#a3b18a", "rock"),
}


# The portraits' names among the card pictures (gen_art.py's check lets them be).
STORY_CARD_PICTURES = ["card_story_" + key for key, (folder, _, _) in EMBLEMS.items() if folder == "portraits"]


def out_path(folder, key):
    """Where a picture of that folder ships."""
    if folder == "portraits":
        return os.path.join(IMAGES_DIR, "cards", "card_story_" + key + ".png")
    if folder == "rewards":
        return os.path.join(IMAGES_DIR, "ui", "rewards", key + ".png")
    return os.path.join(OUT_DIR, folder, key + ".png")


def main():
    with open(g.ICONS_JSON, encoding="utf-8") as f:
        icons = json.load(f)["icons"]
    colours = g.faction_colours()
    jobs = []
    for key, (folder, w, h, theme) in BACKGROUNDS.items():
        text = ui.paint_background("campaign_" + key, w, h, {"theme": theme}, colours)
        jobs.append((folder, key, text, w, h))
    for key, (folder, colour, icon) in EMBLEMS.items():
        text = ui.paint_badge("campaign_" + key, colour, icon, icons[icon])
        jobs.append((folder, key, text, ui.STATUS_PX * 2, ui.STATUS_PX * 2))
    raster = []
    for folder, key, text, w, h in jobs:
        os.makedirs(os.path.join(MASTER_DIR, folder), exist_ok=True)
        os.makedirs(os.path.dirname(out_path(folder, key)), exist_ok=True)
        svg = os.path.join(MASTER_DIR, folder, key + ".svg")
        g.write_text_atomic(svg, text)
        raster.append((svg, out_path(folder, key), w, h, "palette", ui.source_tag(text)))
    g.rasterise(raster)
    print("campaign art: %d pictures" % len(raster))


if __name__ == "__main__":
    main()
