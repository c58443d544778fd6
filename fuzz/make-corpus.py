#!/usr/bin/env python3
# Writes the handmade seeds into corpus/: small wave files of every format the decoder
# takes ("good-") and broken ones that must be refused ("broken-"), one fault each.
# Run: python3 make-corpus.py. A fixed seed, so every run writes the same bytes.

import os
import random
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
rng = random.Random(5)


def chunk(tag, body, length=None):
    size = len(body) if length is None else length
    return tag + struct.pack("<I", size) + body + (b"\0" if len(body) % 2 else b"")


def riff(chunks, length=None):
    return b"RIFF" + struct.pack("<I", len(chunks) + 4 if length is None else length) + b"WAVE" + chunks


def fmt(tag, channels, rate, align, bits, extra=b""):
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra)


def noise(count):
    return bytes(rng.randrange(256) for _ in range(count))


def pcm(bits, channels, rate, frames, tag=1):
    align = channels * bits // 8
    return fmt(tag, channels, rate, align, bits), noise(frames * align)


def wave(fmt_and_data):
    f, data = fmt_and_data
    return riff(f + chunk(b"data", data))


MS_COEFFICIENTS = (256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232)


def ms_adpcm(blocks, align=256, coefficients=MS_COEFFICIENTS):
    per_block = (align - 7) * 2 + 2
    extra = struct.pack("<HHH", 4 + 2 * len(coefficients), per_block, len(coefficients) // 2)
    extra += struct.pack("<%dh" % len(coefficients), *coefficients)
    data = b""
    for _ in range(blocks):
        header = struct.pack("<BHhh", rng.randrange(7), 16 + rng.randrange(200), rng.randrange(-3000, 3000),
                             rng.randrange(-3000, 3000))
        data += header + noise(align - 7)
    return fmt(2, 1, 22050, align, 4, extra), data


def ima_adpcm(blocks, align=256, channels=1):
    per_block = (align - 4 * channels) * 2 // channels + 1
    extra = struct.pack("<HH", 2, per_block)
    data = b""
    for _ in range(blocks):
        for _ in range(channels):
            data += struct.pack("<hBB", rng.randrange(-3000, 3000), rng.randrange(89), 0)
        data += noise(align - 4 * channels)
    return fmt(0x11, channels, 32000, align, 4, extra), data


def extensible(guid_tail=bytes.fromhex("000000001000800000aa00389b71")):
    extra = struct.pack("<HHI", 22, 16, 4) + struct.pack("<H", 1) + guid_tail
    return fmt(0xFFFE, 1, 48000, 2, 16, extra), noise(400)


SEEDS = {
    "good-pcm8-8000.wav": wave(pcm(8, 1, 8000, 300)),
    "good-pcm16-stereo-22050.wav": wave(pcm(16, 2, 22050, 200)),
    "good-pcm24-96000.wav": wave(pcm(24, 1, 96000, 300)),
    "good-pcm32-44100.wav": wave(pcm(32, 1, 44100, 200)),
    "good-float32-48000.wav": wave((fmt(3, 1, 48000, 4, 32), struct.pack("<200f", *[rng.uniform(-1, 1) for _ in range(200)]))),
    "good-alaw-8000.wav": wave((fmt(6, 1, 8000, 1, 8), noise(300))),
    "good-mulaw-stereo-8000.wav": wave((fmt(7, 2, 8000, 2, 8), noise(300))),
    "good-ms-adpcm.wav": wave(ms_adpcm(2)),
    "good-ima-adpcm.wav": wave(ima_adpcm(2)),
    "good-ima-adpcm-stereo.wav": wave(ima_adpcm(1, 512, 2)),
    "good-extensible-pcm16.wav": wave(extensible()),
    "good-odd-chunk-before-fmt.wav": riff(chunk(b"LIST", b"abc") + pcm(16, 1, 16000, 0)[0] + chunk(b"data", noise(300))),
    "good-riff-length-zero.wav": riff(pcm(16, 1, 11025, 0)[0] + chunk(b"data", noise(200)), length=0),
    "broken-empty.wav": b"",
    "broken-text.wav": b"This is not a sound at all.\n",
    "broken-riff-only.wav": b"RIFF",
    "broken-another-form.wav": b"RIFF" + struct.pack("<I", 4) + b"AVI ",
    "good-cut-inside-the-data.wav": wave(pcm(16, 1, 48000, 200))[:-50],
    "broken-no-data-chunk.wav": riff(pcm(16, 1, 48000, 0)[0]),
    "broken-data-before-fmt.wav": riff(chunk(b"data", noise(200)) + pcm(16, 1, 48000, 0)[0]),
    "broken-fmt-too-short.wav": riff(chunk(b"fmt ", pcm(16, 1, 48000, 0)[0][8:22]) + chunk(b"data", noise(200))),
    "broken-no-channels.wav": wave((fmt(1, 0, 48000, 2, 16), noise(200))),
    "broken-rate-zero.wav": wave((fmt(1, 1, 0, 2, 16), noise(200))),
    "broken-frames-smaller-than-samples.wav": wave((fmt(1, 2, 48000, 2, 16), noise(200))),
    "good-data-length-past-the-end.wav": riff(pcm(16, 1, 48000, 0)[0] + chunk(b"data", noise(200), 0xFFFFFFF0)),
    "broken-ms-adpcm-no-coefficients.wav": wave((fmt(2, 1, 22050, 256, 4), noise(512))),
    "broken-ms-adpcm-wrong-coefficients.wav": wave(ms_adpcm(2, coefficients=(100,) + MS_COEFFICIENTS[1:])),
    "broken-ima-adpcm-odd-block.wav": wave((fmt(0x11, 1, 32000, 255, 4, struct.pack("<HH", 2, 503)), noise(510))),
    "broken-extensible-unknown-guid.wav": wave(extensible(bytes(14))),
    "broken-mp3-inside.wav": wave((fmt(0x55, 2, 44100, 1, 0), noise(200))),
    "broken-nine-channels.wav": wave(pcm(16, 9, 48000, 20)),
    "broken-zero-frames.wav": wave((pcm(16, 1, 48000, 0)[0], b"")),
    # Lengths past the end of the file, as recorders writing to a pipe leave them.
    "good-ima-adpcm-cut-inside-a-block.wav": riff(ima_adpcm(3)[0] + chunk(b"data", ima_adpcm(3)[1][:-100], 0xFFFFFFFF)),
    "good-resampled-length-past-the-end.wav": riff(pcm(16, 2, 44100, 0)[0] + chunk(b"data", noise(800), 0x7FFFF000)),
    "broken-cut-inside-the-data-header.wav": wave(pcm(16, 1, 48000, 100))[:40],
    "broken-cut-before-the-first-frame.wav": riff(pcm(16, 2, 48000, 0)[0] + chunk(b"data", noise(2), 0xFFFFFFFF)),
    "broken-chunk-past-the-end-before-the-data.wav":
        riff(chunk(b"LIST", b"INFO", 0x7FFFF000) + pcm(16, 1, 48000, 0)[0] + chunk(b"data", noise(200))),
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)
