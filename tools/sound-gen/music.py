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


def pad_chord(t, beat, notes, beats, gain):
    """A held pad chord: one pad voice per note."""
    for f in notes:
        t.add(beat, pad(f, t.seconds(beats)), gain)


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


def tavern_3(rng):
    """A slow waltz in F major: a bass on one, chords on two and three, a lute tune."""
    t = Track(150, 24)
    bars = ["F2 A2 C3", "C3 E3 G3", "D3 F3 A3", "A#2 D3 F3", "F2 A2 C3", "G2 A#2 D3", "C3 E3 G3", "F2 A2 C3"]
    tune = ["A4 C5 F5", "E5 D5 C5", "D5 F5 A5", "F5 D5 A#4", "A4 C5 F5", "G5 F5 D5", "E5 G4 C5", "F4 A4 F4"]
    for bar, spec in enumerate(bars):
        notes = chord_notes(spec)
        base = bar * 3
        t.add(base, bass(notes[0], t.seconds(1.2)), 0.5)
        for k in (1, 2):
            for f in notes:
                t.add(base + k, pluck(f * 2, t.seconds(0.9), rng, 0.99, 0.45), 0.12)
        for k, name in enumerate(tune[bar].split()):
            t.add(base + k, pluck(note(name), t.seconds(1.8), rng, 0.997, 0.8), 0.32)
    return t.buf


def tavern_4(rng):
    """A quick reel in A minor: running eighths over a drone and a stamping beat."""
    t = Track(168, 24)
    roots = ["A2", "G2", "A2", "E2", "A2", "G2"]
    runs = ["A4 C5 E5 C5 A4 C5 E5 A5", "G4 B4 D5 B4 G4 B4 D5 G5", "A4 C5 E5 G5 A5 G5 E5 C5",
            "B4 G#4 E4 G#4 B4 E5 D5 B4", "C5 E5 A5 E5 C5 A4 E4 A4", "G4 B4 D5 E5 C5 B4 A4 A4"]
    for bar in range(6):
        base = bar * 4
        root = note(roots[bar])
        t.add(base, pad(root, t.seconds(4.2)), 0.1)
        for k in range(4):
            t.add(base + k, bass(root, t.seconds(0.6)), 0.42 if k % 2 == 0 else 0.3)
            t.add(base + k, kick(rng), 0.35 if k % 2 == 0 else 0.2)
            t.add(base + k + 0.5, hat(rng), 0.1)
        for k, name in enumerate(runs[bar].split()):
            t.add(base + k * 0.5, pluck(note(name), t.seconds(0.9), rng, 0.996, 0.75), 0.3)
    return t.buf


def combat_3(rng):
    """A fight loop in C minor: galloping bass, snare rolls and a horn call."""
    t = Track(156, 24)
    roots = ["C2", "C2", "Ab1", "Bb1", "C2", "G1"]
    call = [("G4", 0, 1), ("C5", 1, 1.5), ("Eb5", 2.5, 1.5), ("D5", 4, 2), ("C5", 6, 2), ("Ab4", 8, 1.5), ("Bb4", 9.5, 2.5),
            ("C5", 12, 3), ("Eb5", 16, 1.5), ("D5", 17.5, 1.5), ("C5", 19, 1), ("B4", 20, 4)]
    for bar in range(6):
        base = bar * 4
        root = note(roots[bar])
        for k in range(4):
            for off, step in ((0, 1), (0.5, 1), (0.75, 2)):
                t.add(base + k + off, bass(root * step, t.seconds(0.3)), 0.4)
            t.add(base + k, kick(rng), 0.7 if k % 2 == 0 else 0.45)
            if k % 2:
                t.add(base + k, snare(rng), 0.5)
            t.add(base + k + 0.5, hat(rng), 0.08)
        if bar % 2 == 1:
            for k in range(4):
                t.add(base + 3 + k * 0.25, snare(rng), 0.18 + 0.06 * k)
    for name, at, length in call:
        t.add(at, horn(note(name), t.seconds(length)), 0.26)
    return soft_clip(t.buf, 1.1)


def combat_4(rng):
    """A darker fight loop in F# minor: war toms, a low pad and a plucked ostinato."""
    t = Track(140, 24)
    chords = ["F#2 C#3 F#3", "D3 A3 D4", "E3 B3 E4", "C#3 G#3 C#4", "F#2 C#3 F#3", "C#3 G#3 E#4"]
    ostinato = ["F#4", "C#5", "A4", "C#5", "F#4", "C#5", "B4", "A4"]
    for bar, spec in enumerate(chords):
        base = bar * 4
        notes = chord_notes(spec)
        pad_chord(t, base, notes, 4.2, 0.11)
        for beat, fr, gain in ((0, 70, 0.9), (1, 90, 0.45), (1.5, 70, 0.6), (2.5, 105, 0.5), (3, 70, 0.7)):
            t.add(base + beat, tom(rng, fr, 0.5), gain)
        t.add(base + 2, snare(rng), 0.3)
        shift = notes[0] / note("F#2")
        for k, name in enumerate(ostinato):
            t.add(base + k * 0.5, pluck(note(name) * shift, t.seconds(0.8), rng, 0.993, 0.7), 0.2)
        t.add(base, bass(notes[0], t.seconds(1.8)), 0.4)
    return soft_clip(t.buf, 1.2)


def main_menu_2(rng):
    """A menu theme in E minor: slow pad chords under a falling bell line."""
    t = Track(72, 12)
    chords = ["E2 B2 E3 G3", "C3 G3 C4 E4", "D3 A3 D4 F#4"]
    bells = [("B5", 0), ("G5", 1), ("E5", 2), ("C6", 4), ("B5", 5), ("G5", 6), ("A5", 8), ("F#5", 9), ("D5", 10),
             ("E5", 11)]
    for bar, spec in enumerate(chords):
        base = bar * 4
        notes = chord_notes(spec)
        pad_chord(t, base, notes, 4.5, 0.1)
        t.add(base, bass(notes[0], t.seconds(3)), 0.28)
    for name, at in bells:
        t.add(at, bell(note(name), 2.5, rng, ratio=3.5, index=0.9, decay=0.7), 0.15)
    return t.buf


def main_menu_3(rng):
    """A bright menu theme in D major: harp arpeggios rising over a soft pad."""
    t = Track(76, 12)
    chords = ["D3 F#3 A3 D4", "G2 D3 G3 B3", "A2 E3 A3 C#4"]
    for bar, spec in enumerate(chords):
        base = bar * 4
        notes = chord_notes(spec)
        pad_chord(t, base, notes, 4.5, 0.09)
        arp = notes + [n * 2 for n in notes]
        for k in range(8):
            t.add(base + k * 0.5, pluck(arp[k] * 2, t.seconds(2.2), rng, 0.998, 0.45), 0.2)
        t.add(base, bass(notes[0], t.seconds(2.5)), 0.3)
    return t.buf


def main_menu_4(rng):
    """A solemn menu theme in G dorian: a low horn melody over a held drone."""
    t = Track(70, 12)
    chords = ["G2 D3 A#3", "F2 C3 A3", "C3 G3 E4"]
    melody = [("G4", 0, 1.5), ("A#4", 1.5, 0.5), ("C5", 2, 2), ("A4", 4, 1.5), ("F4", 5.5, 0.5), ("G4", 6, 2),
              ("E4", 8, 1), ("G4", 9, 1), ("A4", 10, 2)]
    for bar, spec in enumerate(chords):
        base = bar * 4
        pad_chord(t, base, chord_notes(spec), 4.5, 0.11)
        t.add(base, pad(note("G1") * 2, t.seconds(4.5)), 0.08)
    for name, at, length in melody:
        t.add(at, horn(note(name) / 2, t.seconds(length + 0.3)), 0.24)
    return t.buf


# file (relative to assets/audio/) -> (function, peak dB)
MUSIC = {
    "music/bgm_main_menu.wav": (main_menu, -5.0),
    "music/bgm_tavern.wav": (tavern, -5.0),
    "music/bgm_tavern_2.wav": (tavern_2, -5.0),
    "music/bgm_combat.wav": (combat, -5.0),
    "music/bgm_combat_2.wav": (combat_2, -5.0),
    "music/bgm_story.wav": (story, -5.0),
    "music/bgm_main_menu_2.wav": (main_menu_2, -5.0),
    "music/bgm_main_menu_3.wav": (main_menu_3, -5.0),
    "music/bgm_main_menu_4.wav": (main_menu_4, -5.0),
    "music/bgm_tavern_3.wav": (tavern_3, -5.0),
    "music/bgm_tavern_4.wav": (tavern_4, -5.0),
    "music/bgm_combat_3.wav": (combat_3, -5.0),
    "music/bgm_combat_4.wav": (combat_4, -5.0),
}
