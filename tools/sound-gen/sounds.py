"""The game's sound effects: one function per file, each returning samples.
Names follow the catalogues that ask for them (stock sounds, effect recipe
sounds, interface asset keys)."""
import math

from synth import (RATE, additive, adsr, bandpass, bell, count, fade_edges, fm, highpass, lowpass, mix_into, mul,
                   noise, normalise, note, perc, pluck, scale, sine, soft_clip, sweep, tom, zeros)


def thud(rng, seconds, f0, f1, body_decay, noise_cut, noise_gain=0.5):
    n = count(seconds)
    body = mul(sine(sweep(f0, f1, n), n), perc(n, 0.001, body_decay))
    dirt = mul(lowpass(noise(n, rng), noise_cut), perc(n, 0.0005, body_decay * 0.35))
    return [b + noise_gain * d for b, d in zip(body, dirt)]


def ring(freqs, seconds, decays, amps=None, attack=0.0008):
    """Struck object: inharmonic partials each with its own decay."""
    n = count(seconds)
    out = [0.0] * n
    amps = amps or [1.0] * len(freqs)
    for f, d, a in zip(freqs, decays, amps):
        mix_into(out, mul(sine(f, n), perc(n, attack, d)), gain=a)
    return out


def swish(rng, seconds, f0, f1, q=1.5, attack=0.3):
    """Filtered noise that sweeps: blades, arrows, wind."""
    n = count(seconds)
    body = bandpass(noise(n, rng), sweep(f0, f1, n), q)
    peak = int(n * attack)
    env = [(i / peak) ** 1.5 if i < peak else math.exp(-(i - peak) / (0.18 * (n - peak) + 1)) for i in range(n)]
    return mul(body, env)


def ping(rng, freq, seconds=0.18, decay=0.07):
    n = count(seconds)
    env = perc(n, 0.0005, decay)
    tone = fm(freq, 2.76, [2.0 * e for e in env], n)
    return mul(tone, env)


def coin_jingle(rng, pings, seconds):
    out = zeros(seconds)
    for _ in range(pings):
        at = int(rng.uniform(0.0, seconds * 0.55) * RATE)
        mix_into(out, ping(rng, rng.uniform(2400, 4400), 0.2, rng.uniform(0.04, 0.1)), at, rng.uniform(0.4, 1.0))
    mix_into(out, mul(highpass(noise(count(0.03), rng), 3000), perc(count(0.03), 0.001, 0.01)), 0, 0.3)
    return out


def blip(freq0, freq1, seconds, decay):
    n = count(seconds)
    return mul(sine(sweep(freq0, freq1, n), n), perc(n, 0.002, decay))


def bubbles_at(rng, number, seconds, low=300, high=900):
    out = zeros(seconds)
    for _ in range(number):
        f = rng.uniform(low, high)
        at = int(rng.uniform(0.0, seconds - 0.08) * RATE)
        mix_into(out, blip(f, f * rng.uniform(1.6, 2.4), 0.06, 0.025), at, rng.uniform(0.5, 1.0))
    return out


def brass(freq, seconds, bright=1.0):
    """Horn-like tone: harmonics whose highs open with the attack."""
    n = count(seconds)
    partials = [(k, 1.0 / k) for k in range(1, 9)]
    raw = additive(freq, n, partials)
    raw = [math.tanh(1.6 * v) for v in raw]
    cut = [600 + 2200 * bright * min(1.0, i / (0.08 * RATE)) * (0.7 + 0.3 * math.exp(-i / (0.3 * RATE)))
           for i in range(n)]
    return mul(lowpass(raw, cut), adsr(n, 0.04, 0.15, 0.75, 0.2))


# ---- stock sounds (assets/audio/sfx/) ---------------------------------------

def s_hit(rng):
    out = thud(rng, 0.28, 190, 60, 0.07, 2500, 0.6)
    mix_into(out, mul(bandpass(noise(count(0.08), rng), 1400, 1.2), perc(count(0.08), 0.0005, 0.02)), 0, 0.8)
    return soft_clip(out, 1.5)


def s_death(rng):
    n = count(0.8)
    env = perc(n, 0.01, 0.28)
    f = sweep(320, 70, n)
    phase = 0.0
    groan = []
    for i in range(n):
        phase += 2 * math.pi * f[i] / RATE
        groan.append(math.sin(phase + 2.5 * env[i] * math.sin(phase * 1.5)))
    trem = [0.75 + 0.25 * math.sin(2 * math.pi * 11 * i / RATE) for i in range(n)]
    out = mul(mul(groan, env), trem)
    mix_into(out, mul(lowpass(noise(n, rng), sweep(2500, 300, n)), perc(n, 0.002, 0.2)), 0, 0.5)
    return lowpass(out, 3500)


def s_coins(rng):
    return coin_jingle(rng, 6, 0.5)


def s_ui_deny(rng):
    out = zeros(0.32)
    for at, f, d in ((0.0, 233.0, 0.1), (0.12, 175.0, 0.18)):
        n = count(d)
        tone = additive(f, n, [(1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14)])
        mix_into(out, mul(tone, perc(n, 0.004, d * 0.6)), int(at * RATE), 0.8)
    return lowpass(out, 2200)


# ---- effect recipe sounds (assets/audio/sfx/fx/) ------------------------------

def fx_knife_slice(rng):
    return swish(rng, 0.25, 2000, 6500, 1.8, 0.25)


def fx_knife_slice2(rng):
    return swish(rng, 0.28, 5500, 1700, 1.6, 0.2)


def fx_punch_medium(rng):
    return soft_clip(thud(rng, 0.26, 170, 62, 0.06, 1800, 0.7), 1.4)


def fx_punch_heavy(rng, f0=130.0):
    out = thud(rng, 0.45, f0, 42, 0.11, 1200, 0.9)
    mix_into(out, mul(bandpass(noise(count(0.1), rng), 800, 1.0), perc(count(0.1), 0.0005, 0.03)), 0, 0.6)
    return soft_clip(out, 2.0)


def fx_draw_knife(rng, base=3100.0):
    n = count(0.45)
    scrape = mul(bandpass(noise(n, rng), sweep(base * 1.2, base * 1.9, n), 6.0), adsr(n, 0.03, 0.1, 0.5, 0.2))
    shine = ring([base, base * 1.51, base * 2.13], 0.45, [0.18, 0.12, 0.08], [0.35, 0.25, 0.15], 0.03)
    return [a + b for a, b in zip(scrape, shine)]


def fx_arrow(rng):
    n = count(0.32)
    whistle = mul(sine(sweep(1900, 1150, n), n), adsr(n, 0.02, 0.05, 0.6, 0.12))
    air = swish(rng, 0.32, 900, 2600, 1.2, 0.15)
    return [0.4 * w + a for w, a in zip(whistle, air)]


def fx_wood_light(rng):
    out = ring([420, 1130, 2310], 0.25, [0.05, 0.025, 0.012], [1.0, 0.6, 0.3])
    mix_into(out, mul(highpass(noise(count(0.01), rng), 2000), perc(count(0.01), 0.0003, 0.003)), 0, 0.5)
    return out


def fx_magic(rng):
    out = zeros(0.75)
    for k, name in enumerate(("E5", "G#5", "B5", "E6", "G#6")):
        mix_into(out, bell(note(name), 0.5, rng, ratio=3.01, index=1.2, decay=0.18), int(k * 0.045 * RATE), 0.5)
    n = len(out)
    vib = [note("E5") * (1 + 0.01 * math.sin(2 * math.pi * 6 * i / RATE)) for i in range(n)]
    mix_into(out, mul(sine(vib, n), perc(n, 0.05, 0.25)), 0, 0.25)
    return out


def fx_soft_heavy(rng):
    return thud(rng, 0.38, 95, 48, 0.12, 450, 0.8)


def fx_soft_medium(rng):
    return thud(rng, 0.26, 125, 60, 0.07, 650, 0.7)


def fx_shadow(rng):
    n = count(0.75)
    air = mul(bandpass(noise(n, rng), sweep(900, 180, n), 3.0), adsr(n, 0.12, 0.2, 0.6, 0.3))
    drone = [math.sin(2 * math.pi * 110 * i / RATE) + math.sin(2 * math.pi * 111.7 * i / RATE) for i in range(n)]
    drone = mul(drone, adsr(n, 0.1, 0.2, 0.5, 0.35))
    return [2.0 * a + 0.25 * d for a, d in zip(air, drone)]


def fx_fire(rng):
    n = count(0.65)
    roar = mul(lowpass(noise(n, rng), 700), adsr(n, 0.05, 0.15, 0.6, 0.3))
    out = scale(roar, 1.5)
    for _ in range(14):
        at = int(rng.uniform(0.0, 0.55) * RATE)
        m = count(0.012)
        mix_into(out, mul(highpass(noise(m, rng), 2500), perc(m, 0.0002, 0.003)), at, rng.uniform(0.3, 0.8))
    return out


def fx_whoosh(rng):
    n = count(0.42)
    centre = [400 + 1500 * math.sin(math.pi * i / n) for i in range(n)]
    env = [math.sin(math.pi * i / n) ** 2 for i in range(n)]
    return mul(bandpass(noise(n, rng), centre, 1.4), env)


def fx_splash(rng):
    n = count(0.5)
    spray = mul(highpass(noise(n, rng), 900), perc(n, 0.003, 0.09))
    out = scale(spray, 0.8)
    mix_into(out, bubbles_at(rng, 6, 0.5, 400, 1000), 0, 0.5)
    return out


def fx_bubbles(rng):
    return bubbles_at(rng, 9, 0.6)


def fx_glass_light(rng):
    out = ring([2900, 4130, 5310, 6720], 0.4, [0.12, 0.08, 0.06, 0.04], [0.8, 0.6, 0.4, 0.3])
    mix_into(out, mul(highpass(noise(count(0.015), rng), 4000), perc(count(0.015), 0.0002, 0.004)), 0, 0.6)
    return out


def fx_glass_heavy(rng):
    out = ring([1870, 2950, 4170, 5530, 7020], 0.8, [0.25, 0.18, 0.12, 0.09, 0.06], [0.8, 0.7, 0.5, 0.4, 0.3])
    n = count(0.3)
    mix_into(out, mul(highpass(noise(n, rng), 3000), perc(n, 0.0005, 0.06)), 0, 0.7)
    for _ in range(6):
        f = rng.uniform(3000, 7000)
        mix_into(out, ring([f], 0.2, [0.04]), int(rng.uniform(0.03, 0.3) * RATE), 0.25)
    return out


def fx_bell_heavy(rng):
    out = scale(bell(note("C5"), 1.6, rng, ratio=1.4, index=4.0, decay=0.7), 0.8)
    mix_into(out, bell(note("C4"), 1.6, rng, ratio=1.4, index=2.0, decay=0.9), 0, 0.5)
    return out


def fx_rise(rng):
    n = count(0.6)
    f = sweep(300, 1250, n)
    tone = sine(f, n)
    over = sine([v * 2 for v in f], n)
    env = [min(1.0, i / (0.45 * n)) * (1.0 if i < 0.85 * n else (n - i) / (0.15 * n)) for i in range(n)]
    return mul([a + 0.3 * b for a, b in zip(tone, over)], env)


def fx_chime(rng):
    out = zeros(1.0)
    for k, name in enumerate(("C6", "E6", "G6")):
        mix_into(out, bell(note(name), 0.8, rng, ratio=3.5, index=1.5, decay=0.3), int(k * 0.06 * RATE), 0.6)
    return out


def fx_coins(rng):
    return coin_jingle(rng, 8, 0.5)


def fx_metal_light(rng):
    n = count(0.4)
    env = perc(n, 0.0005, 0.12)
    out = mul(fm(900, 2.41, [3.0 * e for e in env], n), env)
    mix_into(out, mul(highpass(noise(count(0.01), rng), 3000), perc(count(0.01), 0.0002, 0.003)), 0, 0.4)
    return out


def fx_metal_medium(rng):
    n = count(0.6)
    env = perc(n, 0.0005, 0.22)
    out = mul(fm(520, 1.83, [5.0 * e for e in env], n), env)
    mix_into(out, mul(bandpass(noise(count(0.05), rng), 2500, 1.0), perc(count(0.05), 0.0005, 0.015)), 0, 0.5)
    return out


def fx_summon(rng):
    n = count(1.1)
    out = [0.0] * n
    for name in ("A3", "E4", "A4", "C#5"):
        f = note(name)
        mix_into(out, mul(additive(f, n, [(1, 1.0), (2, 0.3), (3, 0.15)]), adsr(n, 0.4, 0.2, 0.7, 0.4)), 0, 0.25)
    mix_into(out, mul(bandpass(noise(n, rng), sweep(400, 4000, n), 4.0), adsr(n, 0.5, 0.1, 0.8, 0.3)), 0, 1.2)
    return out


def fx_cloth(rng):
    n = count(0.25)
    env = [math.sin(math.pi * i / n) * (0.6 + 0.4 * math.sin(3 * math.pi * i / n) ** 2) for i in range(n)]
    return mul(lowpass(highpass(noise(n, rng), 300), 1800), env)


def fx_book_place(rng):
    out = thud(rng, 0.25, 160, 90, 0.04, 900, 0.6)
    mix_into(out, mul(bandpass(noise(count(0.06), rng), 2500, 0.8), perc(count(0.06), 0.001, 0.02)), 0, 0.5)
    return out


def fx_book_flip(rng, flicks=4):
    out = zeros(0.32)
    for k in range(flicks):
        m = count(0.03)
        at = int((0.02 + k * 0.06 + rng.uniform(0, 0.015)) * RATE)
        mix_into(out, mul(bandpass(noise(m, rng), rng.uniform(2500, 4200), 1.2), perc(m, 0.003, 0.008)), at, 1.0)
    return out


def fx_gulp(rng):
    out = zeros(0.3)
    n1, n2 = count(0.1), count(0.12)
    mix_into(out, mul(sine(sweep(230, 120, n1), n1), perc(n1, 0.005, 0.05)), 0, 1.0)
    mix_into(out, mul(sine(sweep(140, 320, n2), n2), perc(n2, 0.005, 0.04)), int(0.11 * RATE), 0.8)
    return lowpass(out, 1500)


# ---- interface asset sounds (assets/audio/ui/) --------------------------------

def ui_hover(rng):
    return blip(1500, 1700, 0.04, 0.012)


def ui_click(rng):
    out = blip(950, 620, 0.06, 0.015)
    mix_into(out, mul(highpass(noise(count(0.006), rng), 3000), perc(count(0.006), 0.0002, 0.0015)), 0, 0.5)
    return out


def ui_buy_card(rng):
    out = zeros(0.55)
    mix_into(out, fx_book_place(rng), 0, 0.8)
    mix_into(out, coin_jingle(rng, 4, 0.45), int(0.06 * RATE), 0.7)
    return out


def ui_upgrade_tavern(rng):
    out = zeros(1.3)
    for k, name in enumerate(("C5", "E5", "G5", "C6")):
        at = int(k * 0.09 * RATE)
        mix_into(out, pluck(note(name), 0.8, rng, 0.997, 0.7), at, 0.5)
        mix_into(out, bell(note(name), 0.9, rng, ratio=2.0, index=1.0, decay=0.3), at, 0.3)
    return out


def ui_error(rng):
    out = zeros(0.36)
    for at in (0.0, 0.16):
        n = count(0.13)
        tone = additive(160, n, [(1, 1.0), (2, 0.4), (3, 0.5), (5, 0.25)])
        mix_into(out, mul(tone, perc(n, 0.003, 0.07)), int(at * RATE), 0.7)
    return lowpass(out, 1800)


def ui_phase_buy(rng):
    out = zeros(1.3)
    mix_into(out, bell(note("G5"), 1.0, rng, ratio=1.4, index=2.5, decay=0.45), 0, 0.7)
    mix_into(out, bell(note("D5"), 1.0, rng, ratio=1.4, index=2.5, decay=0.5), int(0.28 * RATE), 0.7)
    return out


def ui_phase_combat(rng):
    out = zeros(1.3)
    mix_into(out, tom(rng, 80, 0.5), 0, 1.0)
    mix_into(out, tom(rng, 70, 0.6), int(0.18 * RATE), 1.0)
    mix_into(out, brass(note("A2"), 1.0, 0.7), int(0.2 * RATE), 0.5)
    mix_into(out, brass(note("E3"), 1.0, 0.7), int(0.2 * RATE), 0.35)
    return soft_clip(out, 1.2)


def ui_victory(rng):
    out = zeros(2.3)
    line = (("C4", 0.0, 0.22), ("E4", 0.2, 0.22), ("G4", 0.4, 0.22), ("C5", 0.6, 1.5))
    for name, at, dur in line:
        mix_into(out, brass(note(name), dur), int(at * RATE), 0.5)
    for name in ("E4", "G4"):
        mix_into(out, brass(note(name), 1.5, 0.6), int(0.6 * RATE), 0.3)
    mix_into(out, bell(note("C6"), 1.5, rng, ratio=3.5, index=1.0, decay=0.5), int(0.6 * RATE), 0.25)
    return out


def ui_defeat(rng):
    out = zeros(2.4)
    for name, at, dur in (("A3", 0.0, 0.5), ("F3", 0.45, 0.5), ("D3", 0.9, 1.4)):
        mix_into(out, brass(note(name), dur, 0.4), int(at * RATE), 0.5)
    mix_into(out, brass(note("F2"), 1.4, 0.3), int(0.9 * RATE), 0.3)
    return lowpass(out, 1600)


# file (relative to assets/audio/) -> (function, peak dB)
SOUNDS = {
    "sfx/hit.wav": (s_hit, -1.0),
    "sfx/death.wav": (s_death, -1.0),
    "sfx/coins.wav": (s_coins, -2.0),
    "sfx/ui_deny.wav": (s_ui_deny, -4.0),
    "sfx/fx/knifeSlice.wav": (fx_knife_slice, -2.0),
    "sfx/fx/knifeSlice2.wav": (fx_knife_slice2, -2.0),
    "sfx/fx/impactPunch_medium_001.wav": (fx_punch_medium, -1.0),
    "sfx/fx/impactPunch_heavy_000.wav": (fx_punch_heavy, -1.0),
    "sfx/fx/impactPunch_heavy_002.wav": (lambda rng: fx_punch_heavy(rng, 150.0), -1.0),
    "sfx/fx/drawKnife1.wav": (fx_draw_knife, -3.0),
    "sfx/fx/drawKnife2.wav": (lambda rng: fx_draw_knife(rng, 2600.0), -3.0),
    "sfx/fx/arrow.wav": (fx_arrow, -2.0),
    "sfx/fx/impactWood_light_001.wav": (fx_wood_light, -2.0),
    "sfx/fx/magic.wav": (fx_magic, -3.0),
    "sfx/fx/impactSoft_heavy_001.wav": (fx_soft_heavy, -1.0),
    "sfx/fx/impactSoft_medium_002.wav": (fx_soft_medium, -1.0),
    "sfx/fx/shadow.wav": (fx_shadow, -2.0),
    "sfx/fx/fire.wav": (fx_fire, -2.0),
    "sfx/fx/whoosh.wav": (fx_whoosh, -2.0),
    "sfx/fx/splash.wav": (fx_splash, -2.0),
    "sfx/fx/bubbles.wav": (fx_bubbles, -3.0),
    "sfx/fx/impactGlass_light_002.wav": (fx_glass_light, -3.0),
    "sfx/fx/impactGlass_heavy_001.wav": (fx_glass_heavy, -2.0),
    "sfx/fx/impactBell_heavy_001.wav": (fx_bell_heavy, -3.0),
    "sfx/fx/rise.wav": (fx_rise, -4.0),
    "sfx/fx/chime.wav": (fx_chime, -3.0),
    "sfx/fx/handleCoins.wav": (fx_coins, -2.0),
    "sfx/fx/handleCoins2.wav": (fx_coins, -2.0),
    "sfx/fx/impactMetal_light_001.wav": (fx_metal_light, -3.0),
    "sfx/fx/impactMetal_medium_002.wav": (fx_metal_medium, -2.0),
    "sfx/fx/summon.wav": (fx_summon, -3.0),
    "sfx/fx/cloth1.wav": (fx_cloth, -4.0),
    "sfx/fx/bookPlace1.wav": (fx_book_place, -2.0),
    "sfx/fx/bookFlip1.wav": (fx_book_flip, -4.0),
    "sfx/fx/bookFlip2.wav": (lambda rng: fx_book_flip(rng, 3), -4.0),
    "sfx/fx/gulp.wav": (fx_gulp, -3.0),
    "ui/sfx_ui_hover.wav": (ui_hover, -16.0),
    "ui/sfx_ui_click.wav": (ui_click, -9.0),
    "ui/sfx_buy_card.wav": (ui_buy_card, -2.0),
    "ui/sfx_upgrade_tavern.wav": (ui_upgrade_tavern, -2.0),
    "ui/sfx_error.wav": (ui_error, -5.0),
    "ui/sfx_phase_buy.wav": (ui_phase_buy, -3.0),
    "ui/sfx_phase_combat.wav": (ui_phase_combat, -2.0),
    "ui/sfx_victory.wav": (ui_victory, -2.0),
    "ui/sfx_defeat.wav": (ui_defeat, -2.0),
}


def render(fn, rng, peak_db):
    return normalise(fade_edges(fn(rng)), peak_db)
