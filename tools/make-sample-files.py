#!/usr/bin/env python3
"""Writes the files the samples load: the sound sample's WAV files (a short
blip and a two-second tune, 8 kHz mono, from sine tones) and the first
game's blip and sprite sheet. Everything is computed, so each run writes the
same bytes: run it after changing it and commit what it wrote."""
import math
import os
import struct
import wave
import zlib

RATE = 8000
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")


def tone(frequencies, seconds, volume):
    """Samples of the tones one after the other, each faded in and out."""
    out = []
    for frequency in frequencies:
        count = int(seconds * RATE)
        for i in range(count):
            fade = min(1.0, i / 80, (count - i) / 80)
            out.append(int(volume * fade * 32767 * math.sin(2 * math.pi * frequency * i / RATE)))
    return out


def write_wav(path, samples):
    with wave.open(path, "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(struct.pack("<%dh" % len(samples), *samples))


def write_png(path, width, height, pixel):
    """An RGBA PNG whose pixel (x, y), from the top left, is pixel(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        file.write(chunk(b"IEND", b""))


def coin(x, y):
    """Two 64-pixel frames of a gold coin: face on, then edge on."""
    frame, cx, cy = x // 64, x % 64 - 31.5, y - 31.5
    width = 28 if frame == 0 else 9
    inside = (cx / width) ** 2 + (cy / 28) ** 2
    if inside > 1:
        return (0, 0, 0, 0)
    if inside > 0.55:
        return (240, 180, 30, 255)
    return (255, 215, 60, 255)


def main():
    sounds = os.path.join(SAMPLES, "sound", "sounds")
    os.makedirs(sounds, exist_ok=True)
    write_wav(os.path.join(sounds, "blip.wav"), tone([880, 1320], 0.06, 0.6))
    write_wav(os.path.join(sounds, "tune.wav"), tone([262, 330, 392, 523, 392, 330, 294, 247], 0.25, 0.4))

    game = os.path.join(SAMPLES, "first-game")
    os.makedirs(game, exist_ok=True)
    write_wav(os.path.join(game, "blip.wav"), tone([660, 990], 0.08, 0.6))
    write_png(os.path.join(game, "coin.png"), 128, 64, coin)


main()
