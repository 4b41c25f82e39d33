"""Small synthesis kit for the game's sounds: oscillators (additive and FM),
noise, filters, envelopes, plucked strings and drums, all on plain lists of
floats at one sample rate. Python standard library only; every random choice
comes from a seeded generator, so a run writes the same files each time."""
import math
import struct

RATE = 22050
TAU = 2.0 * math.pi


def count(seconds):
    return max(1, int(round(seconds * RATE)))


def zeros(seconds):
    return [0.0] * count(seconds)


# ---- envelopes -------------------------------------------------------------

def perc(n, attack=0.005, decay=0.2, curve=1.0):
    """Fast rise, then an exponential fall with time constant `decay` (s)."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-((i - a) / RATE) / decay) ** curve)
    return out


def adsr(n, attack, decay, sustain, release):
    a, d, r = int(attack * RATE), int(decay * RATE), int(release * RATE)
    s_end = max(a + d, n - r)
    out = []
    for i in range(n):
        if i < a:
            v = i / max(1, a)
        elif i < a + d:
            v = 1.0 - (1.0 - sustain) * (i - a) / max(1, d)
        elif i < s_end:
            v = sustain
        else:
            v = sustain * max(0.0, 1.0 - (i - s_end) / max(1, n - s_end))
        out.append(v)
    return out


def fade_edges(x, fade_in=0.002, fade_out=0.01):
    """Removes clicks at the ends of a sound."""
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    n = len(x)
    for i in range(min(a, n)):
        x[i] *= i / a
    for i in range(min(b, n)):
        x[n - 1 - i] *= i / b
    return x


# ---- sources ---------------------------------------------------------------

def sweep(f0, f1, n, shape="exp"):
    """A frequency per sample, from f0 to f1."""
    out = []
    for i in range(n):
        t = i / max(1, n - 1)
        if shape == "exp":
            out.append(f0 * (f1 / f0) ** t)
        else:
            out.append(f0 + (f1 - f0) * t)
    return out


def sine(freq, n, phase=0.0):
    """Sine at a fixed frequency or at a list of frequencies per sample."""
    out = []
    if isinstance(freq, (int, float)):
        step = TAU * freq / RATE
        for i in range(n):
            out.append(math.sin(phase + step * i))
        return out
    p = phase
    for i in range(n):
        out.append(math.sin(p))
        p += TAU * freq[i] / RATE
    return out


def additive(freq, n, partials):
    """Sum of harmonics: partials is a list of (ratio, amplitude)."""
    out = [0.0] * n
    for ratio, amp in partials:
        if freq * ratio >= RATE / 2:
            continue
        step = TAU * freq * ratio / RATE
        for i in range(n):
            out[i] += amp * math.sin(step * i)
    return out


def fm(carrier, ratio, index_env, n):
    """Two-operator FM; index_env gives the modulation index per sample."""
    out = []
    cstep = TAU * carrier / RATE
    mstep = cstep * ratio
    for i in range(n):
        out.append(math.sin(cstep * i + index_env[i] * math.sin(mstep * i)))
    return out


def bell(freq, seconds, rng, ratio=1.4, index=3.0, decay=0.6):
    n = count(seconds)
    env = perc(n, 0.002, decay)
    idx = [index * e for e in env]
    tone = fm(freq, ratio, idx, n)
    return [t * e for t, e in zip(tone, env)]


def noise(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def pluck(freq, seconds, rng, damping=0.996, brightness=0.5):
    """Karplus-Strong string: a noise burst in a delay line that loses its highs."""
    n = count(seconds)
    period = max(2, int(RATE / freq))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    # A softer first burst gives a rounder, lute-like pluck.
    for _ in range(int((1.0 - brightness) * 4)):
        line = [(line[i] + line[i - 1]) * 0.5 for i in range(period)]
    out = []
    idx = 0
    for _ in range(n):
        cur = line[idx]
        out.append(cur)
        line[idx] = damping * 0.5 * (cur + line[(idx + 1) % period])
        idx = (idx + 1) % period
    return out


# ---- filters ---------------------------------------------------------------

def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be a number or a list per sample."""
    out = []
    y = 0.0
    if isinstance(cutoff, (int, float)):
        a = 1.0 - math.exp(-TAU * cutoff / RATE)
        for v in x:
            y += a * (v - y)
            out.append(y)
        return out
    for v, c in zip(x, cutoff):
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def bandpass(x, centre, q=2.0):
    """Resonant band-pass (biquad); centre may be a number or a list per sample."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    fixed = isinstance(centre, (int, float))
    coeffs = None
    for i, v in enumerate(x):
        if coeffs is None or not fixed:
            f = centre if fixed else centre[i]
            w = TAU * min(f, RATE * 0.45) / RATE
            alpha = math.sin(w) / (2.0 * q)
            a0 = 1.0 + alpha
            coeffs = (alpha / a0, -alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0)
        b0, b2, a1, a2 = coeffs
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(y)
    return out


# ---- combining -------------------------------------------------------------

def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def scale(a, g):
    return [x * g for x in a]


def mix_into(dest, src, at=0, gain=1.0, wrap=False):
    """Adds src into dest starting at sample `at`; with wrap the overflow
    comes round to the start (seamless loops)."""
    n = len(dest)
    for i, v in enumerate(src):
        j = at + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dest[j] += v * gain


def normalise(x, peak_db=-1.0):
    top = max((abs(v) for v in x), default=0.0)
    if top <= 0:
        return x
    g = 10 ** (peak_db / 20.0) / top
    return [v * g for v in x]


def soft_clip(x, drive=1.0):
    return [math.tanh(v * drive) for v in x]


# ---- drums -----------------------------------------------------------------

def kick(rng, seconds=0.35, f0=140.0, f1=45.0):
    n = count(seconds)
    body = mul(sine(sweep(f0, f1, n), n), perc(n, 0.001, 0.12))
    click = mul(lowpass(noise(n, rng), 3000), perc(n, 0.0005, 0.006))
    return [b + 0.4 * c for b, c in zip(body, click)]


def snare(rng, seconds=0.25):
    n = count(seconds)
    rattle = mul(highpass(noise(n, rng), 1500), perc(n, 0.001, 0.07))
    tone = mul(sine(sweep(220, 160, n), n), perc(n, 0.001, 0.05))
    return [0.8 * r + 0.5 * t for r, t in zip(rattle, tone)]


def hat(rng, seconds=0.06, open_=False):
    n = count(seconds if not open_ else 0.25)
    return mul(highpass(noise(n, rng), 6000), perc(n, 0.0005, 0.02 if not open_ else 0.09))


def tom(rng, freq=110.0, seconds=0.4):
    n = count(seconds)
    body = mul(sine(sweep(freq * 1.5, freq, n), n), perc(n, 0.001, 0.16))
    skin = mul(lowpass(noise(n, rng), 1200), perc(n, 0.001, 0.03))
    return [b + 0.3 * s for b, s in zip(body, skin)]


# ---- notes -----------------------------------------------------------------

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """Frequency of a note name such as "A4", "F#3" or "Bb2"."""
    letter = name[0]
    rest = name[1:]
    semis = NOTE_INDEX[letter]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    midi = 12 * (octave + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12.0)


# ---- files -----------------------------------------------------------------

def wav_bytes(samples, loop=False):
    """16-bit mono PCM WAV; a loop adds a sampler chunk that declares the whole
    file as one forward loop (players that honour it repeat the track)."""
    frames = bytearray()
    for v in samples:
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", len(frames)) + bytes(frames)
    if len(frames) % 2:
        chunks += b"\0"
    if loop:
        period_ns = int(1e9 / RATE)
        smpl = struct.pack("<9I", 0, 0, period_ns, 60, 0, 0, 0, 1, 0)
        smpl += struct.pack("<6I", 0, 0, 0, len(samples) - 1, 0, 0)
        chunks += b"smpl" + struct.pack("<I", len(smpl)) + smpl
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks
