#!/usr/bin/env python3
"""Writes the game's sounds and music as WAV files (mono, 22050 Hz, 16 bit)
under <content>/assets/audio/, and points the interface asset keys of
<content>/data/ui_assets.json that are still blank at them.

The catalogues name some sounds with an .ogg extension; no Ogg encoder is
part of the standard library, so those are written as WAV under the same
stem, and the sound service loads the packaged WAV for such a name.

Usage: sound_gen.py [--content DIR] [--only SUBSTRING] [--no-table]
"""
import argparse
import json
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import music  # noqa: E402
import sounds  # noqa: E402
from synth import fade_edges, normalise, wav_bytes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))


def seed_for(name):
    # One fixed seed per file: a run writes the same bytes every time.
    return zlib.crc32(name.encode("utf-8"))


def write_atomic(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def render_all(content, only):
    written = []
    for table, is_music in ((sounds.SOUNDS, False), (music.MUSIC, True)):
        for rel, (fn, peak) in table.items():
            if only and only not in rel:
                continue
            rng = random.Random(seed_for(rel))
            samples = fn(rng)
            # Loops keep their ends as they are (they meet each other); single
            # sounds get click-free edges.
            samples = normalise(samples if is_music else fade_edges(samples), peak)
            path = os.path.join(content, "assets", "audio", rel)
            write_atomic(path, wav_bytes(samples, loop=is_music))
            written.append((rel, len(samples) / 22050.0, os.path.getsize(path)))
    return written


def update_table(content):
    """Points blank sound keys of the interface asset table at our files; a
    key someone already set (the admin panel) is left alone."""
    path = os.path.join(content, "data", "ui_assets.json")
    try:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
    except (OSError, ValueError) as e:
        print(f"sound-gen: cannot read {path}: {e}", file=sys.stderr)
        return False
    changed = False
    for rel in list(sounds.SOUNDS) + list(music.MUSIC):
        folder, name = rel.split("/", 1)
        if folder not in ("ui", "music"):
            continue
        key = name[:-4]
        target = "assets/audio/" + rel
        if str(table.get(key, "")).strip() == "":
            table[key] = target
            changed = True
    if changed:
        text = json.dumps(table, indent="\t", sort_keys=True, ensure_ascii=False) + "\n"
        write_atomic(path, text.encode("utf-8"))
    return True


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--content", default=DEFAULT_CONTENT)
    ap.add_argument("--only", default="", help="render only files whose name contains this")
    ap.add_argument("--no-table", action="store_true", help="leave data/ui_assets.json alone")
    args = ap.parse_args(argv)
    written = render_all(args.content, args.only)
    total = 0
    for rel, seconds, size in written:
        total += size
        print(f"{rel:45s} {seconds:6.2f} s {size / 1024:8.1f} KiB")
    print(f"{len(written)} files, {total / (1024 * 1024):.2f} MiB")
    if not args.no_table and not update_table(args.content):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
