#!/usr/bin/env python3
"""Writes the sound sample's WAV files (samples/sound/sounds/): a short blip
and a two-second tune, 8 kHz mono, made from sine tones so they are small
and the same on every run."""
import math
import os
import struct
import wave

RATE = 8000


def tone(frequencies, seconds, volume):
    """Samples of the tones one after the other, each faded in and out."""
    out = []
    for frequency in frequencies:
        count = int(seconds * RATE)
        for i in range(count):
            fade = min(1.0, i / 80, (count - i) / 80)
            out.append(int(volume * fade * 32767 * math.sin(2 * math.pi * frequency * i / RATE)))
    return out


def write(path, samples):
    with wave.open(path, "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(struct.pack("<%dh" % len(samples), *samples))


folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "sound", "sounds")
os.makedirs(folder, exist_ok=True)
write(os.path.join(folder, "blip.wav"), tone([880, 1320], 0.06, 0.6))
write(os.path.join(folder, "tune.wav"), tone([262, 330, 392, 523, 392, 330, 294, 247], 0.25, 0.4))
