#!/usr/bin/env python3
"""Paints the texture-skin pieces of content/data/ui_skins.json.

Each piece is a frame drawn procedurally (grain noise, bevelled rim, corner
studs) and written as an 8-bit RGBA PNG with only the standard library, so
the images can be regenerated anywhere: python3 tools/asset-gen/make_skins.py
"""
import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "content", "assets", "ui", "skins")


def write_png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def value_noise(seed, w, h, cell):
    rng = random.Random(seed)
    gw, gh = w // cell + 2, h // cell + 2
    grid = [[rng.random() for _ in range(gw)] for _ in range(gh)]

    def at(x, y):
        gx, gy = x / cell, y / cell
        x0, y0 = int(gx), int(gy)
        tx, ty = gx - x0, gy - y0
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = grid[y0][x0] + (grid[y0][x0 + 1] - grid[y0][x0]) * tx
        b = grid[y0 + 1][x0] + (grid[y0 + 1][x0 + 1] - grid[y0 + 1][x0]) * tx
        return a + (b - a) * ty

    return at


def frame(name, w, h, border, radius, body, rim, centre_alpha, seed, studs=True, glow=None):
    noise = value_noise(seed, w, h, 6)
    fine = value_noise(seed + 1, w, h, 2)
    px = []
    for y in range(h):
        for x in range(w):
            cx, cy = x + 0.5, y + 0.5
            qx = abs(cx - w / 2) - (w / 2 - radius)
            qy = abs(cy - h / 2) - (h / 2 - radius)
            d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius  # <0 inside
            cover = clamp(0.5 - d)
            if cover <= 0:
                px.append((0, 0, 0, 0))
                continue
            inside = -d
            grain = 0.82 + 0.25 * noise(x, y) + 0.08 * fine(x, y)
            if inside < border:
                # bevelled rim: light from the top left
                t = inside / border
                bevel = 1.0 + 0.35 * math.cos(t * math.pi) * (1 if (cy < h / 2) else -0.6)
                col = [clamp(c * grain * bevel) for c in rim]
                a = 1.0
                if inside < 1.5:
                    col = [c * 0.55 for c in col]
            else:
                col = [clamp(c * grain) for c in body]
                a = centre_alpha
                if glow:
                    k = clamp(1 - (inside - border) / 10.0) * 0.5
                    col = [c + (g - c) * k for c, g in zip(col, glow)]
            if studs:
                for sx, sy in ((border * 0.5, border * 0.5), (w - border * 0.5, border * 0.5),
                               (border * 0.5, h - border * 0.5), (w - border * 0.5, h - border * 0.5)):
                    r = math.hypot(cx - sx, cy - sy)
                    if r < border * 0.32:
                        shade = 1.25 - r / (border * 0.32) * 0.6
                        col = [clamp(0.95 * shade), clamp(0.8 * shade), clamp(0.45 * shade)]
                        a = 1.0
            px.append(tuple(int(round(clamp(c) * 255)) for c in col) + (int(round(a * cover * 255)),))
    write_png(os.path.join(OUT, name), w, h, px)


SKINS = {
    # name: (body colour, rim colour, accent body, accent rim, seed)
    "stone": ((0.20, 0.21, 0.24), (0.46, 0.46, 0.50), (0.42, 0.30, 0.12), (0.86, 0.66, 0.30), 11),
    "faction_humans": ((0.30, 0.19, 0.11), (0.62, 0.46, 0.26), (0.55, 0.12, 0.10), (0.92, 0.72, 0.36), 23),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for skin, (body, rim, abody, arim, seed) in SKINS.items():
        p = skin + "_"
        frame(p + "panel.png", 96, 96, 20, 14, body, rim, 0.9, seed)
        frame(p + "bar.png", 96, 64, 14, 8, body, rim, 0.95, seed + 1, studs=False)
        frame(p + "button_normal.png", 96, 48, 10, 12, body, rim, 1.0, seed + 2, studs=False)
        frame(p + "button_hover.png", 96, 48, 10, 12, [c * 1.25 for c in body], [c * 1.15 for c in rim], 1.0,
              seed + 2, studs=False, glow=(0.9, 0.7, 0.35))
        frame(p + "button_pressed.png", 96, 48, 10, 12, [c * 0.7 for c in body], [c * 0.8 for c in rim], 1.0,
              seed + 2, studs=False)
        frame(p + "accent_normal.png", 96, 48, 10, 24, abody, arim, 1.0, seed + 3, studs=False)
        frame(p + "accent_hover.png", 96, 48, 10, 24, [c * 1.25 for c in abody], arim, 1.0, seed + 3,
              studs=False, glow=(1.0, 0.85, 0.45))
        frame(p + "accent_pressed.png", 96, 48, 10, 24, [c * 0.7 for c in abody], arim, 1.0, seed + 3, studs=False)
        frame(p + "gauge.png", 128, 36, 8, 10, (0.05, 0.05, 0.06), rim, 1.0, seed + 4, studs=False)


if __name__ == "__main__":
    main()
