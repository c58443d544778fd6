#!/usr/bin/env python3
# Writes alku.wav, vink.wav, voiei.wav and jiihaa.wav into this folder; run: python3 make-sounds.py

# Everything is synthesised here with the standard library: bell tones for the
# start jingle and the click, and a small formant voice (a buzz shaped by three
# vocal-tract resonances) saying "voi ei" and "jii-haa". The noise generator has
# a fixed seed and the files carry no dates, so every run writes the same bytes.

import math
import os
import random
import wave

RATE = 48000
HERE = os.path.dirname(os.path.abspath(__file__))


def silence(seconds):
    return [0.0] * round(seconds * RATE)


def mix_into(track, sound, at, gain=1.0):
    start = round(at * RATE)
    for i, x in enumerate(sound):
        if start + i < len(track):
            track[start + i] += gain * x


def bell(freq, seconds, decay, partials=((1, 1.0), (2, 0.3), (3, 0.12))):
    # Each partial dies away faster the higher it is, as a struck bar does.
    out = []
    for i in range(round(seconds * RATE)):
        t = i / RATE
        attack = min(1.0, t / 0.004)
        out.append(attack * sum(a * math.exp(-t * n / decay) * math.sin(2 * math.pi * freq * n * t)
                                for n, a in partials))
    return out


def glide(f_start, f_end, seconds, harmonics=((1, 1.0),), vibrato=0.0):
    # Exponential pitch slide, so it falls or rises evenly in musical steps.
    out, phase = [], 0.0
    n = round(seconds * RATE)
    for i in range(n):
        f = f_start * (f_end / f_start) ** (i / n)
        f *= 1 + vibrato * (i / n) * math.sin(2 * math.pi * 6 * i / RATE)
        phase += 2 * math.pi * f / RATE
        out.append(sum(a * math.sin(k * phase) for k, a in harmonics))
    return out


class Resonator:
    """Two-pole resonator (Klatt's form) whose centre and bandwidth may change every sample."""

    def __init__(self):
        self.y1 = self.y2 = 0.0

    def __call__(self, x, freq, bandwidth):
        c = -math.exp(-2 * math.pi * bandwidth / RATE)
        b = 2 * math.exp(-math.pi * bandwidth / RATE) * math.cos(2 * math.pi * freq / RATE)
        y = (1 - b - c) * x + b * self.y1 + c * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def interpolate(keys, t):
    for (t0, *p0), (t1, *p1) in zip(keys, keys[1:]):
        if t <= t1:
            w = (t - t0) / (t1 - t0)
            return [a + w * (b - a) for a, b in zip(p0, p1)]
    return keys[-1][1:]


def voice(keys, seed):
    """Speaks along keys: rows of (time s, pitch Hz, F1, F2, F3 Hz, voicing, breath noise),
    with every value sliding linearly to the next row."""
    noise = random.Random(seed)
    formants = [Resonator(), Resonator(), Resonator()]
    bandwidths = (80, 100, 160)
    out, phase, last = [], 0.0, 0.0
    for i in range(round(keys[-1][0] * RATE)):
        f0, f1, f2, f3, voiced, breath = interpolate(keys, i / RATE)
        phase += 2 * math.pi * f0 / RATE
        # A band-limited sawtooth as the buzz of the vocal folds, tapered to
        # nothing at 5 kHz so no harmonic pops in or out as the pitch moves.
        buzz = 0.0
        for k in range(1, int(5000 / f0) + 1):
            buzz += (1 - (k * f0 / 5000) ** 2) * math.sin(k * phase) / k
        y = voiced * buzz + breath * (2 * noise.random() - 1)
        for resonate, freq, bw in zip(formants, (f1, f2, f3), bandwidths):
            y = resonate(y, freq, bw)
        # Sound leaving the lips rises 6 dB per octave: without this step
        # the upper resonances that tell "i" from "o" are too faint.
        out.append(y - last)
        last = y
    return out


def fade(samples, fade_in, fade_out):
    # Raised-cosine ramps: the sound starts and ends at zero with no click.
    samples = list(samples)
    n_in, n_out = round(fade_in * RATE), round(fade_out * RATE)
    for i in range(n_in):
        samples[i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_in)
    for i in range(n_out):
        samples[-1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    return samples


def finish(samples, peak_db, fade_in=0.004, fade_out=0.02):
    """Removes any offset, fades both ends to silence and scales to the given peak."""
    mean = sum(samples) / len(samples)
    samples = fade([x - mean for x in samples], fade_in, fade_out)
    scale = 10 ** (peak_db / 20) / max(abs(x) for x in samples)
    return [x * scale for x in samples]


def write_wav(name, samples):
    # The wave module writes a plain RIFF file: a fmt chunk and a data chunk.
    frames = b"".join(round(x * 32767).to_bytes(2, "little", signed=True) for x in samples)
    with wave.open(os.path.join(HERE, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def alku():
    # Start: a rising C major arpeggio on bells, the top C ringing over the chord.
    track = silence(1.0)
    for n, freq in enumerate((523.25, 659.26, 783.99)):
        mix_into(track, bell(freq, 1.0 - 0.11 * n, decay=0.5), at=0.11 * n, gain=0.6)
    mix_into(track, bell(1046.50, 0.67, decay=0.8), at=0.33)
    return finish(track, peak_db=-3, fade_out=0.12)


def vink():
    # Click: a soft wooden blip, a short sine that drops a little in pitch.
    blip = glide(1500, 1100, 0.07, harmonics=((1, 1.0), (2, 0.08)))
    blip = [x * math.exp(-i / RATE / 0.016) for i, x in enumerate(blip)]
    return finish(blip, peak_db=-6, fade_in=0.0015, fade_out=0.01)


def voiei():
    # Dismay: "voi ei" with the pitch sinking through both words, over a falling tone.
    spoken = voice([
        # time  pitch  F1   F2    F3   voiced breath
        (0.00, 300,  280,  700, 2300, 0.0, 0.05),  # v: lips nearly closed
        (0.06, 310,  320,  750, 2350, 0.7, 0.03),
        (0.12, 315,  500,  850, 2450, 1.0, 0.0),   # o
        (0.28, 290,  500,  850, 2450, 1.0, 0.0),
        (0.40, 250,  300, 2100, 2900, 0.9, 0.0),   # i
        (0.46, 235,  300, 2100, 2900, 0.0, 0.0),   # a short pause between the words
        (0.52, 270,  450, 1850, 2600, 0.0, 0.0),
        (0.56, 270,  450, 1850, 2600, 1.0, 0.0),   # e
        (0.72, 220,  450, 1850, 2600, 1.0, 0.0),
        (0.88, 170,  300, 2150, 2950, 0.8, 0.0),   # i
        (1.00, 140,  300, 2150, 2950, 0.0, 0.0),
    ], seed=1)
    spoken = finish(spoken, peak_db=0)
    tone = glide(587.33, 277.18, 1.0, harmonics=((1, 1.0), (2, 0.25), (3, 0.1)), vibrato=0.02)
    tone = fade(tone, 0.05, 0.1)
    mix_into(spoken, tone, at=0.0, gain=0.18)
    return finish(spoken, peak_db=-3, fade_out=0.05)


def jiihaa():
    # Joy: "jii-haa" with the pitch climbing into the "haa", over a rising whistle.
    spoken = voice([
        # time  pitch  F1   F2    F3   voiced breath
        (0.00, 300,  250, 2200, 3000, 0.0, 0.0),   # j: from an i-like narrowing
        (0.05, 310,  260, 2250, 3000, 0.8, 0.0),
        (0.10, 330,  300, 2250, 3050, 1.0, 0.0),   # ii
        (0.30, 400,  300, 2250, 3050, 1.0, 0.0),
        (0.35, 410,  500, 1600, 2700, 0.0, 1.0),   # h: breath into the a
        (0.42, 420,  750, 1250, 2600, 0.0, 0.8),
        (0.46, 430,  750, 1250, 2600, 1.0, 0.1),   # aa, rising
        (0.80, 600,  800, 1300, 2650, 1.0, 0.0),
        (1.00, 560,  780, 1280, 2650, 0.0, 0.0),
    ], seed=2)
    spoken = finish(spoken, peak_db=0)
    whistle = glide(700, 1760, 0.9, harmonics=((1, 1.0), (2, 0.15)), vibrato=0.015)
    whistle = fade(whistle, 0.1, 0.15)
    mix_into(spoken, whistle, at=0.08, gain=0.15)
    return finish(spoken, peak_db=-3, fade_out=0.05)


if __name__ == "__main__":
    for name, make in (("alku.wav", alku), ("vink.wav", vink),
                       ("voiei.wav", voiei), ("jiihaa.wav", jiihaa)):
        write_wav(name, make())
