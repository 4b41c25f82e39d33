"""The game's music: short loops written as note lists and rendered into a
buffer of exactly the loop's length; tails that run past the end come round
to the start, so each loop repeats without a seam."""
import math

from synth import (RATE, additive, adsr, bell, count, hat, kick, lowpass, mix_into, mul, note, perc, pluck, sine,
                   snare, soft_clip, tom)

_pad_cache = {}


def pad(freq, seconds):
    """Soft string pad: two slightly detuned saw-like voices, rounded off."""
    key = (round(freq, 3), round(seconds, 3))
    if key in _pad_cache:
        return _pad_cache[key]
    n = count(seconds)
    partials = [(k, 1.0 / k) for k in range(1, 6)]
    a = additive(freq, n, partials)
    b = additive(freq * 1.004, n, partials)
    out = mul(lowpass([x + y for x, y in zip(a, b)], 1400), adsr(n, seconds * 0.3, seconds * 0.2, 0.8, seconds * 0.4))
    _pad_cache[key] = out
    return out


def bass(freq, seconds):
    n = count(seconds)
    tone = [s + 0.35 * s2 for s, s2 in zip(sine(freq, n), sine(freq * 2, n))]
    return mul(tone, perc(n, 0.004, min(0.25, seconds * 0.6)))


def horn(freq, seconds):
    n = count(seconds)
    raw = [math.tanh(1.4 * v) for v in additive(freq, n, [(k, 1.0 / k) for k in range(1, 7)])]
    return mul(lowpass(raw, 1300), adsr(n, 0.05, 0.1, 0.7, min(0.2, seconds * 0.3)))


class Track:
    def __init__(self, bpm, beats):
        self.beat = 60.0 / bpm
        self.buf = [0.0] * count(beats * self.beat)

    def add(self, beat, samples, gain=1.0):
        mix_into(self.buf, samples, int(round(beat * self.beat * RATE)), gain, wrap=True)

    def seconds(self, beats):
        return beats * self.beat


def chord_notes(spec):
    return [note(n) for n in spec.split()]


def tavern(rng):
    """Cheerful lute tune in D major, four beats a bar."""
    t = Track(152, 32)
    bars = ["D3 F#3 A3", "G3 B3 D4", "A3 C#4 E4", "D3 F#3 A3", "B2 D3 F#3", "G3 B3 D4", "A3 C#4 E4", "D3 F#3 A3"]
    melody = [("A4", 1), ("F#4", 0.5), ("A4", 0.5), ("D5", 1), ("C#5", 1),
              ("B4", 1), ("D5", 0.5), ("B4", 0.5), ("G4", 2),
              ("A4", 1), ("C#5", 1), ("E5", 1), ("C#5", 1),
              ("D5", 1.5), ("A4", 0.5), ("F#4", 2),
              ("F#4", 1), ("B4", 1), ("D5", 1), ("B4", 1),
              ("G4", 1), ("B4", 0.5), ("D5", 0.5), ("G5", 1), ("F#5", 1),
              ("E5", 1), ("C#5", 1), ("A4", 1), ("E5", 1),
              ("D5", 2), ("A4", 1), ("D4", 1)]
    for bar, spec in enumerate(bars):
        notes = chord_notes(spec)
        base = bar * 4
        t.add(base, bass(notes[0] / 2, t.seconds(1.5)), 0.5)
        t.add(base + 2, bass(notes[0] / 2 * 1.5, t.seconds(1.5)), 0.4)
        for k in range(8):
            f = notes[[0, 1, 2, 1, 0, 2, 1, 2][k]]
            t.add(base + k * 0.5, pluck(f * 2, t.seconds(1.2), rng, 0.995, 0.6), 0.22)
        for k in range(4):
            t.add(base + k + 0.5, hat(rng), 0.12)
    at = 0.0
    for name, length in melody:
        t.add(at, pluck(note(name), t.seconds(length + 1), rng, 0.997, 0.8), 0.35)
        at += length
    return t.buf


def tavern_2(rng):
    """A jig in G major, three beats a bar: oom-pah-pah under a fiddle-ish pluck."""
    t = Track(176, 36)
    bars = ["G2 B2 D3", "C3 E3 G3", "D3 F#3 A3", "G2 B2 D3", "E3 G3 B3", "C3 E3 G3", "D3 F#3 A3", "D3 F#3 C4",
            "G2 B2 D3", "C3 E3 G3", "D3 F#3 A3", "G2 B2 D3"]
    tune = ["G4 B4 D5", "E5 D5 C5", "A4 B4 C5", "B4 A4 G4", "G4 B4 E5", "G5 E5 C5", "D5 F#5 A5", "F#5 E5 D5",
            "B4 D5 G5", "E5 C5 G4", "F#4 A4 D5", "G4 G4 G4"]
    for bar, spec in enumerate(bars):
        notes = chord_notes(spec)
        base = bar * 3
        t.add(base, bass(notes[0], t.seconds(1)), 0.55)
        for k in (1, 2):
            for f in notes[1:]:
                t.add(base + k, pluck(f * 2, t.seconds(0.8), rng, 0.99, 0.5), 0.14)
        for k, name in enumerate(tune[bar].split()):
            t.add(base + k, pluck(note(name), t.seconds(1.6), rng, 0.997, 0.85), 0.33)
        t.add(base, hat(rng, open_=True), 0.08)
    return t.buf


def combat(rng):
    """Driving fight loop in D minor: drums, an eighth-note bass and horn stabs."""
    t = Track(148, 32)
    roots = ["D2", "D2", "Bb1", "C2", "D2", "D2", "Bb1", "A1"]
    stabs = ["D3 A3 D4", "D3 A3 F4", "Bb2 F3 D4", "C3 G3 E4", "D3 A3 D4", "D3 A3 F4", "Bb2 F3 D4", "A2 E3 C#4"]
    for bar in range(8):
        base = bar * 4
        root = note(roots[bar])
        for k in range(8):
            step = [1, 1, 2, 1, 1.5, 1, 2, 1][k]
            t.add(base + k * 0.5, bass(root * step, t.seconds(0.45)), 0.45)
        t.add(base, kick(rng), 0.8)
        t.add(base + 1.5, kick(rng), 0.5)
        t.add(base + 2, kick(rng), 0.8)
        t.add(base + 1, snare(rng), 0.5)
        t.add(base + 3, snare(rng), 0.5)
        for k in range(8):
            t.add(base + k * 0.5, hat(rng), 0.1 if k % 2 else 0.06)
        for f in chord_notes(stabs[bar]):
            t.add(base, horn(f, t.seconds(0.9)), 0.16)
            t.add(base + 2.5, horn(f, t.seconds(0.4)), 0.1)
        if bar % 4 == 3:
            for k, fr in enumerate((140, 120, 100, 85)):
                t.add(base + 3 + k * 0.25, tom(rng, fr), 0.45)
    return soft_clip(t.buf, 1.1)


def combat_2(rng):
    """Heavier war drums in E minor with a low pad and a climbing horn line."""
    t = Track(132, 32)
    chords = ["E2 B2 E3", "C3 G3 C4", "D3 A3 D4", "B2 F#3 B3"]
    line = ["E4", "G4", "A4", "B4", "C5", "B4", "A4", "F#4"]
    for bar in range(8):
        base = bar * 4
        spec = chords[bar % 4]
        for f in chord_notes(spec):
            t.add(base, pad(f, t.seconds(4)), 0.12)
        for beat, fr, g in ((0, 75, 0.9), (0.75, 95, 0.5), (1.5, 75, 0.7), (2, 110, 0.6), (3, 75, 0.8),
                            (3.5, 95, 0.5)):
            t.add(base + beat, tom(rng, fr, 0.5), g)
        t.add(base + 2, snare(rng), 0.35)
        t.add(base, horn(note(line[bar]), t.seconds(1.8)), 0.3)
        t.add(base + 2, horn(note(line[bar]) * 2 ** (-2 / 12), t.seconds(1.5)), 0.2)
        root = chord_notes(spec)[0]
        for k in range(4):
            t.add(base + k, bass(root, t.seconds(0.9)), 0.35)
    return soft_clip(t.buf, 1.2)


def main_menu(rng):
    """Calm menu theme in A minor: pad chords, harp arpeggios and a bell line."""
    t = Track(80, 16)
    chords = ["A2 E3 A3 C4", "F2 C3 F3 A3", "C3 G3 C4 E4", "G2 D3 G3 B3"]
    bells = [("E5", 0), ("C5", 1.5), ("A4", 3), ("C5", 4), ("F5", 5.5), ("E5", 7), ("G5", 8), ("E5", 9.5),
             ("C5", 11), ("D5", 12), ("B4", 13.5), ("G4", 15)]
    for bar, spec in enumerate(chords):
        notes = chord_notes(spec)
        base = bar * 4
        for f in notes:
            t.add(base, pad(f, t.seconds(4.5)), 0.1)
        arp = notes + notes[-2:0:-1]
        for k in range(8):
            t.add(base + k * 0.5, pluck(arp[k % len(arp)] * 2, t.seconds(2), rng, 0.998, 0.4), 0.2)
        t.add(base, bass(notes[0], t.seconds(2.5)), 0.3)
    for name, at in bells:
        t.add(at, bell(note(name), 2.0, rng, ratio=3.5, index=1.0, decay=0.6), 0.16)
    return t.buf


def story(rng):
    """Slow story theme in D dorian: drone, pad and a sparse harp."""
    t = Track(66, 16)
    chords = ["D3 A3 F4", "C3 G3 E4", "Bb2 F3 D4", "C3 G3 E4"]
    for bar, spec in enumerate(chords):
        base = bar * 4
        for f in chord_notes(spec):
            t.add(base, pad(f, t.seconds(4.6)), 0.12)
        t.add(base, pad(note("D2"), t.seconds(4.6)), 0.1)
        for k, name in enumerate(("D5", "A4", "F5", "E5")):
            t.add(base + k, pluck(note(name) * (0.5 if bar % 2 else 1.0), t.seconds(2.5), rng, 0.998, 0.5), 0.18)
    return t.buf


# file (relative to assets/audio/) -> (function, peak dB)
MUSIC = {
    "music/bgm_main_menu.wav": (main_menu, -5.0),
    "music/bgm_tavern.wav": (tavern, -5.0),
    "music/bgm_tavern_2.wav": (tavern_2, -5.0),
    "music/bgm_combat.wav": (combat, -5.0),
    "music/bgm_combat_2.wav": (combat_2, -5.0),
    "music/bgm_story.wav": (story, -5.0),
}
