#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (fuzz/<target>/seeds/): small files
of each format, made here so the reader sees what the bytes are; and for
byte-coded and table-driven formats a dictionary (fuzz/<target>/dict, in
libFuzzer's -dict= format) of the values their readers check.

    python3 fuzz/make-seeds.py [target ...]
"""
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = b"The quick brown fox jumps over the lazy dog. " * 3


def write(target, name, data):
    folder = os.path.join(HERE, target, "seeds")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def write_dict(target, tokens):
    """tokens: (comment, bytes) pairs, one dictionary line each."""
    lines = ["# made by fuzz/make-seeds.py: the values the reader checks"]
    for comment, token in tokens:
        text = "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else "\\x%02x" % b for b in token)
        lines.append('%s="%s"' % (comment, text))
    with open(os.path.join(HERE, target, "dict"), "w") as out:
        out.write("\n".join(lines) + "\n")


def clear_seeds(target):
    folder = os.path.join(HERE, target, "seeds")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        os.remove(os.path.join(folder, name))


def deflate(data, wbits, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, wbits)
    return c.compress(data) + c.flush()


def inflate_seeds():
    # first byte: the wrapping (0 raw, 1 zlib, 2 gzip, 3 either); second: the read step
    for i, (mode, wbits) in enumerate([(0, -15), (1, 15), (2, 31), (3, 15)]):
        write("inflate", f"text-{wbits}", bytes([mode, 7]) + deflate(TEXT, wbits))
    write("inflate", "stored-block", bytes([0, 200]) + deflate(TEXT, -15, 0))
    noise = bytes((i * 97 + i // 7) & 255 for i in range(6000))
    write("inflate", "two-blocks", bytes([1, 55]) + deflate(noise + TEXT * 20, 15, 9))
    write("inflate", "empty", bytes([0, 1]) + deflate(b"", -15))


def json_seeds():
    write("json", "object", json.dumps({"name": "kivo", "size": [1, 2.5, -3e-7, 1e300],
        "flags": {"on": True, "off": False, "none": None}, "text": "caf\u00e9 \\ \" \n"}).encode())
    write("json", "array-holes", b'[1, null, 3, [], {}, {"1": 1}, [[["deep"]]]]')
    write("json", "numbers", b'[0, -0, 0.0, 9007199254740993, -9223372036854775808, 1E2, 1.5e-320, 123456789.123456789]')
    write("json", "escapes", b'{"\\u00e9": "\\ud83d\\ude00", "k\\/": "\\t\\b\\f\\r", "dup": 1, "dup": 2}')
    write("json", "trailing", b'{"a": [true]} trailing text')
    write("json", "scalar", b'"just a string"')


def xml_seeds():
    write("xml", "document", b'<?xml version="1.0" encoding="UTF-8"?>\n<!-- comment -->\n<root a="1" b=\'two\'>\n'
          b'  <item id="x">text &amp; more &#x41;&#233;</item>\n  <empty/>\n  <![CDATA[raw <data>]]>\n'
          b'  <nested><deeper><deepest k="v"/></deeper></nested>\n</root>\n')
    write("xml", "latin1", b'<?xml version="1.0" encoding="ISO-8859-1"?><a>\xe9t\xe9</a>')
    write("xml", "bom", b'\xef\xbb\xbf<a><b>caf\xc3\xa9</b></a>')
    write("xml", "unclosed", b'<a><b></a>')
    write("xml", "deep", b'<a>' * 40 + b'x' + b'</a>' * 40)
    write("xml", "doctype", b'<!DOCTYPE a><a x="&lt;&gt;&quot;&apos;"><?pi data?></a>')


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, color, rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def png_row(width, depth, channels, samples):
    """One row's bytes from its samples (channels per pixel, each below 2**depth)."""
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in samples)
    if depth == 8:
        return bytes(samples)
    bits = "".join(format(v, "0%db" % depth) for v in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_samples(width, height, depth, color, samples, extra=b"", interlace=0):
    """A PNG from each row's samples (channels per pixel), interlaced in
    Adam7's seven passes when asked, each pass's rows packed on their own."""
    channels = len(samples[0]) // width
    if not interlace:
        rows = [png_row(width, depth, channels, row) for row in samples]
        return png(width, height, depth, color, rows, extra)
    raw = b""
    for x0, y0, dx, dy in ADAM7:
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            picked = [v for x in columns for v in samples[y][x * channels:(x + 1) * channels]]
            raw += b"\0" + png_row(len(columns), depth, channels, picked)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def png_seeds():
    # every colour type at every bit depth it allows, interlaced and not:
    # a few pixels, 9x9 when interlaced so that all seven passes have some
    clear_seeds("png")
    kinds = {"grey": (0, 1, (1, 2, 4, 8, 16)), "rgb": (2, 3, (8, 16)), "palette": (3, 1, (1, 2, 4, 8)),
             "grey-alpha": (4, 2, (8, 16)), "rgba": (6, 4, (8, 16))}
    for name, (color, channels, depths) in kinds.items():
        for depth in depths:
            for interlace in (0, 1):
                w, h = (9, 9) if interlace else (5, 3)
                top = (1 << depth) - 1
                extra = b""
                if color == 3:
                    # at 8 bits, more entries than a 4-bit index holds; below, fewer
                    entries = min(top + 1, 20)
                    top = entries - 1
                    extra = png_chunk(b"PLTE", bytes((i * 40 + c * 90) & 255 for i in range(entries) for c in range(3)))
                    if depth in (2, 8):
                        extra += png_chunk(b"tRNS", bytes(range(255, 0, -60))[:entries])
                samples = [[(x * 7 + y * 3 + c * 5) % (top + 1) for x in range(w) for c in range(channels)]
                           for y in range(h)]
                suffix = "-interlaced" if interlace else ""
                write("png", "%s-%d%s" % (name, depth, suffix), png_samples(w, h, depth, color, samples, extra, interlace))
    # a palette of 16 entries at 8 bits: 4-bit indices, unpacked from bytes
    plte = png_chunk(b"PLTE", bytes(range(48)))
    write("png", "palette-8-sixteen-interlaced", png_samples(9, 9, 8, 3, [[(x + y) % 16 for x in range(9)]
                                                                           for y in range(9)], plte, 1))
    # the picture data in two IDAT chunks, and chunks the reader passes over
    one = png(5, 3, 8, 2, [bytes(range(y, y + 15)) for y in range(3)])
    idat_at = one.index(b"IDAT") - 4
    length = struct.unpack(">I", one[idat_at:idat_at + 4])[0]
    stream = one[idat_at + 8:idat_at + 8 + length]
    split = (one[:idat_at] + png_chunk(b"tEXt", b"Comment\0fuzz") + png_chunk(b"IDAT", stream[:5]) +
             png_chunk(b"IDAT", stream[5:]) + one[idat_at + 12 + length:])
    write("png", "rgb-8-two-idat", split)


def jpeg_block_bits(blocks, progressive_ac=False):
    # every 8x8 block flat: a DC difference of 0 ("00") and an end of block
    # ("1010"); an AC scan of a progressive file codes the end of block alone
    return ("1010" if progressive_ac else "001010") * blocks


def jpeg_bytes(bits):
    bits += "1" * (-len(bits) % 8)
    out = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return out.replace(b"\xff", b"\xff\x00")


def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


JPEG_TABLES = None


def jpeg_tables():
    # the standard luminance DC and AC tables, both as table 0
    dc_counts = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    ac_counts = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
    ac_values = bytes.fromhex(
        "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a"
        "434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9"
        "aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa")
    return jpeg_segment(0xC4, b"\x00" + bytes(dc_counts) + bytes(range(12)) + b"\x10" + bytes(ac_counts) + ac_values)


def jpeg(width, height, components, progressive=False, restart=0, sampling=0x11, before=b"", adobe=None):
    """A JPEG of flat blocks: baseline or progressive, 1, 3 or 4 components
    (the first sampled as `sampling` gives), restart markers every `restart`
    MCUs of a baseline scan, and `before` (segments) after the APP0."""
    out = b"\xff\xd8" + jpeg_segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0") + before
    if adobe is not None:
        out += jpeg_segment(0xEE, b"Adobe" + struct.pack(">HHHB", 100, 0, 0, adobe))
    out += jpeg_segment(0xDB, b"\0" + bytes([1] * 64))
    sof = struct.pack(">BHHB", 8, height, width, components)
    for c in range(components):
        sof += bytes([c + 1, sampling if c == 0 else 0x11, 0])
    out += jpeg_segment(0xC2 if progressive else 0xC0, sof) + jpeg_tables()
    h, v = sampling >> 4, sampling & 15
    mcus = ((width + 8 * h - 1) // (8 * h)) * ((height + 8 * v - 1) // (8 * v))
    per_mcu = h * v + components - 1 if components > 1 else 1
    if restart:
        out += jpeg_segment(0xDD, struct.pack(">H", restart))

    def scan(ids, ss, se, blocks, ac=False):
        body = bytes([len(ids)]) + b"".join(bytes([i, 0x00]) for i in ids) + bytes([ss, se, 0])
        return jpeg_segment(0xDA, body) + jpeg_bytes(jpeg_block_bits(blocks, ac))

    if progressive:
        # the DC of every component, then each one's AC coefficients (all sampled 1x1)
        out += scan(range(1, components + 1), 0, 0, mcus * per_mcu)
        for c in range(components):
            blocks = ((width + 7) // 8) * ((height + 7) // 8)
            out += scan([c + 1], 1, 63, blocks, ac=True)
    elif restart:
        body = bytes([components]) + b"".join(bytes([c + 1, 0x00]) for c in range(components)) + b"\x00\x3f\x00"
        out += jpeg_segment(0xDA, body)
        for n, first in enumerate(range(0, mcus, restart)):
            if n:
                out += bytes([0xFF, 0xD0 + (n - 1) % 8])
            out += jpeg_bytes(jpeg_block_bits(min(restart, mcus - first) * per_mcu))
    else:
        out += scan(range(1, components + 1), 0, 63, mcus * per_mcu)
    return out + b"\xff\xd9"


def jpeg_seeds():
    clear_seeds("jpeg")
    write("jpeg", "grey-8x8", jpeg(8, 8, 1))
    write("jpeg", "grey-20x10", jpeg(20, 10, 1))
    write("jpeg", "colour-16x8", jpeg(16, 8, 3))
    write("jpeg", "colour-subsampled-20x18", jpeg(20, 18, 3, sampling=0x22))
    write("jpeg", "grey-progressive-16x16", jpeg(16, 16, 1, progressive=True))
    write("jpeg", "colour-progressive-16x8", jpeg(16, 8, 3, progressive=True))
    write("jpeg", "colour-restarts-32x16", jpeg(32, 16, 3, restart=2))
    write("jpeg", "grey-restarts-24x8", jpeg(24, 8, 1, restart=1))
    write("jpeg", "cmyk-8x8", jpeg(8, 8, 4, adobe=0))
    write("jpeg", "ycck-8x8", jpeg(8, 8, 4, adobe=2))
    cut = jpeg(16, 16, 3)
    write("jpeg", "cut-short", cut[: len(cut) - 4])
    # a comment the library skips, longer than the source's 2048-byte
    # buffer: ending one byte before its end, at it, one past, and after
    # more than one refill (the buffer's first fill holds the 24 bytes before it)
    for skipped in (2023, 2024, 2025, 5000):
        comment = jpeg_segment(0xFE, bytes((i * 13) & 0x7F for i in range(skipped)))
        write("jpeg", "comment-%d" % skipped, jpeg(8, 8, 1, before=comment))


def wav(fmt_tag, channels, rate, bits, frames, riff=b"RIFF", extra_before=b"", extra_after=b"", big=False):
    e = ">" if big else "<"
    block = channels * bits // 8
    fmt = struct.pack(e + "HHIIHH", fmt_tag, channels, rate, rate * block, block, bits)
    data = frames

    def chunk(kind, body):
        return kind + struct.pack(e + "I", len(body)) + body + (b"\0" if len(body) & 1 else b"")

    body = b"WAVE" + chunk(b"fmt ", fmt) + extra_before + chunk(b"data", data) + extra_after
    return riff + struct.pack(e + "I", len(body)) + body


def wav_seeds():
    clear_seeds("wav")
    pcm16 = b"".join(struct.pack("<h", (i * 1237) % 30000 - 15000) for i in range(64))
    write("wav", "pcm16-stereo", wav(1, 2, 8000, 16, pcm16))
    write("wav", "pcm8-mono", wav(1, 1, 11025, 8, bytes(range(0, 250, 5))))
    write("wav", "float", wav(3, 1, 8000, 32, b"".join(struct.pack("<f", i / 40 - 0.5) for i in range(40))))
    write("wav", "rifx", wav(1, 1, 8000, 16, b"".join(struct.pack(">h", i * 300) for i in range(30)), riff=b"RIFX", big=True))
    info = b"INFO" + b"INAM" + struct.pack("<I", 5) + b"name\0\0" + b"ICMT" + struct.pack("<I", 4) + b"text"
    lst = b"LIST" + struct.pack("<I", len(info)) + info
    write("wav", "list-before", wav(1, 1, 8000, 16, pcm16, extra_before=lst))
    write("wav", "list-after", wav(1, 1, 8000, 16, pcm16, extra_after=lst))
    adtl = b"adtl" + b"labl" + struct.pack("<I", 8) + struct.pack("<I", 1) + b"cue\0"
    write("wav", "adtl", wav(1, 1, 8000, 16, pcm16, extra_after=b"LIST" + struct.pack("<I", len(adtl)) + adtl))
    # labelled notes and a display chunk, as editors write them
    note = b"adtl" + b"note" + struct.pack("<I", 9) + struct.pack("<I", 1) + b"memo\0" + b"\0"
    write("wav", "adtl-note", wav(1, 1, 8000, 16, pcm16, extra_after=b"LIST" + struct.pack("<I", len(note)) + note))
    def member(kind, body):
        return kind + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")

    markers = b"adtl" + member(b"labl", struct.pack("<I", 1) + b"start\0") + \
        member(b"note", struct.pack("<I", 1) + b"remember\0") + member(b"labl", struct.pack("<I", 2) + b"end\0") + \
        member(b"ltxt", struct.pack("<IIIHHHH", 2, 10, 0x72676E20, 0, 0, 0, 0))
    write("wav", "adtl-markers", wav(1, 1, 8000, 16, pcm16, extra_before=b"LIST" + struct.pack("<I", len(markers)) + markers))
    long_note = b"adtl" + b"note" + struct.pack("<I", 2104) + struct.pack("<I", 1) + b"m" * 2099 + b"\0"
    write("wav", "adtl-long-note", wav(1, 1, 8000, 16, pcm16,
                                       extra_before=b"LIST" + struct.pack("<I", len(long_note)) + long_note))
    disp = b"DISP" + struct.pack("<I", 8) + struct.pack("<I", 1) + b"pic\0"
    write("wav", "disp", wav(1, 1, 8000, 16, pcm16, extra_before=disp))
    # members that end libsndfile's reading of a list (a note, a labelled
    # text, a display member) or carry a cue id (a label), in INFO and adtl
    # lists, both byte orders, each followed by a member libsndfile steps
    # over by its size (an embedded file, an INFO mark it does not know)
    # and closing its list: the target's mutator moves their sizes about the
    # list's end and past what its count holds
    def listed(kind, members, e="<"):
        body = kind + b"".join(k + struct.pack(e + "I", len(b)) + b + (b"\0" if len(b) & 1 else b"")
                               for k, b in members)
        return b"LIST" + struct.pack(e + "I", len(body)) + body

    embedded = (b"file", struct.pack("<I", 1) + b"RIFF" + b"\0" * 6)
    write("wav", "adtl-note-then-file", wav(1, 1, 8000, 16, pcm16, extra_before=listed(
        b"adtl", [(b"note", struct.pack("<I", 1) + b"memo\0"), embedded])))
    write("wav", "info-display-then-mark", wav(1, 1, 8000, 16, pcm16, extra_before=listed(
        b"INFO", [(b"DISP", struct.pack("<I", 1) + b"pic\0"), (b"ISMP", b"00:01")])))
    write("wav", "adtl-label-text-file", wav(1, 1, 8000, 16, pcm16, extra_before=listed(
        b"adtl", [(b"labl", struct.pack("<I", 1) + b"in\0"),
                  (b"ltxt", struct.pack("<IIIHHHH", 1, 8, 0x72676E20, 0, 0, 0, 0)), embedded])))
    write("wav", "info-label-then-mark", wav(1, 1, 8000, 16, pcm16, extra_before=listed(
        b"INFO", [(b"ICMT", b"said\0"), (b"labl", struct.pack("<I", 3) + b"x"), (b"ISMP", b"0")])))
    write("wav", "rifx-adtl-display-then-file", wav(1, 1, 8000, 16, b"".join(struct.pack(">h", i * 300) for i in range(30)),
          riff=b"RIFX", big=True, extra_after=listed(b"adtl", [(b"DISP", struct.pack(">I", 1) + b"pic\0"),
                                                               (b"file", struct.pack(">I", 2) + b"fi")], ">")))
    fact = b"fact" + struct.pack("<II", 4, 32)
    write("wav", "fact", wav(1, 2, 8000, 16, pcm16, extra_before=fact))
    # RF64: sizes in the ds64 chunk, 0xFFFFFFFF in the others
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    ds64 = struct.pack("<QQQI", 36 + 28 + 8 + 24 + len(pcm16), len(pcm16), 32, 0)
    body = b"WAVE" + b"ds64" + struct.pack("<I", 28) + ds64 + b"fmt " + struct.pack("<I", 16) + fmt + \
        b"data" + struct.pack("<I", 0xFFFFFFFF) + pcm16
    write("wav", "rf64", b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body)
    # every sample form: PCM of 8, 16, 24 and 32 bits, floats of 32 and 64,
    # and the extensible format's PCM and float
    def samples(bits, count, kind="i"):
        if kind == "f":
            return b"".join(struct.pack("<d" if bits == 64 else "<f", (i % 17) / 9 - 0.9) for i in range(count))
        width = bits // 8
        return b"".join(((i * 2654435761) >> 7 & ((1 << bits) - 1)).to_bytes(width, "little") for i in range(count))

    write("wav", "pcm8-stereo", wav(1, 2, 8000, 8, samples(8, 40)))
    write("wav", "pcm24", wav(1, 1, 8000, 24, samples(24, 30)))
    write("wav", "pcm32-stereo", wav(1, 2, 8000, 32, samples(32, 30)))
    write("wav", "float64", wav(3, 1, 8000, 64, samples(64, 20, "f")))
    pcm_guid = bytes.fromhex("0100000000001000800000aa00389b71")
    float_guid = bytes.fromhex("0300000000001000800000aa00389b71")
    for name, bits, valid, guid, kind in (("extensible-pcm24", 24, 20, pcm_guid, "i"),
                                          ("extensible-float", 32, 32, float_guid, "f")):
        block = 2 * bits // 8
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, 2, 8000, 8000 * block, block, bits, 22, valid, 3) + guid
        data = samples(bits, 32, kind)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        write("wav", name, b"RIFF" + struct.pack("<I", len(body)) + body)
    # sound data past libsndfile's 8 KiB reading block, a list after it
    write("wav", "pcm16-past-a-block", wav(1, 1, 8000, 16, samples(16, 4200), extra_after=lst))
    # list texts about the 2 KiB a kept text holds
    for length in (2046, 2047, 2048):
        write("wav", "info-text-%d" % length, wav(1, 1, 8000, 16, pcm16, extra_before=listed(
            b"INFO", [(b"ICMT", b"t" * (length - 1) + b"\0"), (b"ISFT", b"kivo\0")])))
    # an exif list's texts about its 4 KiB buffer, and a model name without its zero
    for length in (4094, 4096):
        exif = b"exif" + b"ever" + b"0220" + b"\0" * 4 + b"emnt" + struct.pack("<I", length) + b"m" * length + \
            b"emdl" + struct.pack("<I", 4) + b"kivo"
        write("wav", "exif-text-%d" % length, wav(1, 1, 8000, 16, pcm16, extra_before=b"LIST" +
                                                  struct.pack("<I", len(exif) + 4) + b"INFO" + exif))
    # AIFF
    comm = struct.pack(">hIh", 1, 32, 16) + bytes.fromhex("400BFA00000000000000")
    ssnd = struct.pack(">II", 0, 0) + b"".join(struct.pack(">h", i * 100) for i in range(32))
    aiff = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    write("wav", "aiff", b"FORM" + struct.pack(">I", len(aiff)) + aiff)


def zip_seeds():
    def archive(entries, **kwargs):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", **kwargs) as z:
            for name, data, method in entries:
                z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, compress_type=method)
        return buffer.getvalue()

    long_text = b"".join(b"line %d of the text\n" % i for i in range(600))
    write("zip", "stored-and-deflated", archive([
        ("a.txt", b"stored bytes", zipfile.ZIP_STORED),
        ("d/deflated.txt", long_text, zipfile.ZIP_DEFLATED),
        ("d/e/empty.txt", b"", zipfile.ZIP_STORED),
        ("d/e/", b"", zipfile.ZIP_STORED),
    ]))
    write("zip", "one-deflated", archive([("main.lua", TEXT * 40, zipfile.ZIP_DEFLATED)]))
    write("zip", "hostile-names", archive([
        ("../up.txt", b"x", zipfile.ZIP_STORED), ("/abs.txt", b"y", zipfile.ZIP_STORED),
        ("A.TXT", b"upper", zipfile.ZIP_STORED), ("a.txt", b"lower", zipfile.ZIP_STORED),
    ]))
    commented = archive([("c.txt", b"comment follows", zipfile.ZIP_STORED)])
    write("zip", "comment", commented[:-2] + struct.pack("<H", 7) + b"comment")
    # past the whole-read limit (8 KiB) and past the spacing of the
    # inflater's copies (64 KiB) several times; text that deflates small
    numbered = b"".join(b"entry line %06d\n" % i for i in range(17000))
    write("zip", "past-the-limits", archive([
        ("over8k.txt", numbered[:9000], zipfile.ZIP_STORED),
        ("over8k-deflated.txt", numbered[:9000], zipfile.ZIP_DEFLATED),
        ("over256k-deflated.txt", numbered[:270000], zipfile.ZIP_DEFLATED),
    ]))
    write("zip", "over256k-stored", archive([("stored.bin", numbered[:262200], zipfile.ZIP_STORED)]))

    # sizes and offsets in ZIP64 extra fields and a ZIP64 end record, as
    # python writes them past 4 GB, made small by lowering its limits
    limits = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 100, 2
    try:
        write("zip", "zip64", archive([
            ("small.txt", b"small", zipfile.ZIP_STORED),
            ("big.txt", numbered[:12000], zipfile.ZIP_DEFLATED),
            ("late.txt", b"late " * 40, zipfile.ZIP_STORED),
        ]))
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits

    # written to a stream that cannot seek: sizes and CRC-32 in data
    # descriptors after the data
    class Unseekable(io.RawIOBase):
        def __init__(self, target):
            self.target = target

        def writable(self):
            return True

        def write(self, b):
            return self.target.write(b)

    streamed = io.BytesIO()
    with zipfile.ZipFile(Unseekable(streamed), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("one.txt", TEXT * 3), ("two.txt", numbered[:10000])):
            with z.open(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), "w") as entry:
                entry.write(data)
    write("zip", "data-descriptors", streamed.getvalue())


def ttf(glyph_count=3, kern_pairs=((1, 2, -80),)):
    """A small TrueType face: a square for every glyph but the first, a
    format-4 character map for 'A' onwards and a kerning table."""
    def table_checksum(data):
        data += b"\0" * (-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF

    square = struct.pack(">hhhhh", 1, 100, 0, 500, 700) + struct.pack(">H", 3) + struct.pack(">H", 0) + \
        bytes([1, 1, 1, 1]) + struct.pack(">hhhh", 100, 0, 400, 0) + struct.pack(">hhhh", 0, 700, 0, -700)
    glyphs = [b""] + [square] * (glyph_count - 1)
    glyf = b""
    offsets = []
    for g in glyphs:
        offsets.append(len(glyf))
        glyf += g + b"\0" * (-len(g) % 4)
    offsets.append(len(glyf))
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 600, 800, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0,
                             glyph_count),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, glyph_count, 4, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", 600, 100) for _ in range(glyph_count)),
        b"loca": b"".join(struct.pack(">I", o) for o in offsets),
        b"glyf": glyf,
    }
    first, last = 0x41, 0x41 + glyph_count - 2
    segments = [(first, last, 1 - first), (0xFFFF, 0xFFFF, 1)]
    seg = len(segments)
    cmap4 = struct.pack(">HHHHH", seg * 2, 4, 1, 0, 0)
    cmap4 += b"".join(struct.pack(">H", e) for _, e, _ in segments) + b"\0\0"
    cmap4 += b"".join(struct.pack(">H", st) for st, _, _ in segments)
    cmap4 += b"".join(struct.pack(">h", d) for _, _, d in segments)
    cmap4 += b"\0\0" * seg
    sub = struct.pack(">HHH", 4, 14 + len(cmap4), 0) + cmap4
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    kern = struct.pack(">HHHHHH", len(kern_pairs), 6 * len(kern_pairs), 0, 0, 0, 0)[:8] + b""
    pairs = b"".join(struct.pack(">HHh", l, r, v) for l, r, v in kern_pairs)
    subtable = struct.pack(">HHHHHHH", 0, 14 + len(pairs), 1, len(kern_pairs), 6, 0, 0) + pairs
    tables[b"kern"] = struct.pack(">HH", 0, 1) + subtable
    tables[b"post"] = struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0)
    names = sorted(tables)
    out = struct.pack(">IHHHH", 0x10000, len(names), 64, 2, len(names) * 16 - 64)
    offset = 12 + 16 * len(names)
    body = b""
    for name in names:
        data = tables[name]
        out += name + struct.pack(">III", table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def truetype_seeds():
    write("truetype", "squares", ttf())
    write("truetype", "more-glyphs", ttf(8, ((1, 2, -80), (2, 3, 40), (3, 1, -10))))
    # the dictionary: the face's versions, table tags, the header's magic,
    # character map platforms and formats, kerning subtable coverage
    tokens = [("version_%d" % i, v) for i, v in enumerate((b"\0\1\0\0", b"true", b"OTTO", b"ttcf", b"typ1"))]
    tokens += [("tag_" + t.decode().strip().replace("/", "_"), t) for t in
               (b"cmap", b"glyf", b"head", b"hhea", b"hmtx", b"loca", b"maxp", b"kern", b"post", b"name", b"OS/2",
                b"CFF ", b"GPOS", b"GSUB", b"vhea", b"vmtx", b"EBLC", b"EBDT", b"fpgm", b"prep", b"cvt ", b"gasp")]
    tokens += [("head_magic", struct.pack(">I", 0x5F0F3CF5))]
    tokens += [("cmap_%d_%d" % (p, e), struct.pack(">HH", p, e)) for p, e in ((0, 3), (1, 0), (3, 1), (3, 10), (3, 0))]
    tokens += [("cmap_format_%d" % f, struct.pack(">H", f)) for f in (0, 2, 4, 6, 8, 10, 12, 13, 14)]
    tokens += [("kern_coverage_%d" % c, struct.pack(">H", c)) for c in (0, 1, 2, 4, 0x8000)]
    tokens += [("short_%d" % v, struct.pack(">H", v)) for v in (0, 1, 0x7FFF, 0x8000, 0xFFFF)]
    tokens += [("long_%x" % v, struct.pack(">I", v)) for v in (0, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF)]
    write_dict("truetype", tokens)


def bitmapfont_seeds():
    write("bitmapfont", "bmfont", b"\0" + b"info face=\"Fuzz\" size=16 bold=0 unicode=1\r\n"
          b"common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1\n"
          b"page id=0 file=\"page.png\"\nchars count=3\n"
          b"char id=65 x=0 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=9 page=0\n"
          b"char id=66 x=8 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0\n"
          b"char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0\n"
          b"kernings count=1\nkerning first=65 second=66 amount=-1\n")
    # a page: white ground, a red marker in column 0 on the baseline row and
    # at each cell's left edge, blue markers above and below the cells
    w, h = 24, 12
    white, red, blue, ink = (255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)
    pixels = [[white] * w for _ in range(h)]
    for x in (0, 8, 16):
        pixels[9][x] = red
        pixels[1][x + 1] = blue
        pixels[11][x + 1] = blue
        for y in range(3, 9):
            pixels[y][x + 3] = ink
            pixels[y][x + 4] = ink
    rows = [bytes(c for p in row for c in p) for row in pixels]
    write("bitmapfont", "page", b"\1" + png(w, h, 8, 2, rows))
    # the dictionary: the description's tags and keys, numbers at the
    # bounds, and the page's marker colours
    tags = ("info", "common", "page", "chars", "char", "kernings", "kerning")
    keys = ("id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page", "pages", "lineHeight",
            "base", "size", "file", "first", "second", "amount", "count", "scaleW", "scaleH")
    tokens = [("tag_" + t, t.encode() + b" ") for t in tags] + [("key_" + k, b" " + k.encode() + b"=") for k in keys]
    tokens += [("number_%d" % i, n) for i, n in enumerate((b"0", b"-1", b"65535", b"65536", b"2147483647",
                                                             b"-2147483648", b"4294967296", b"1e9", b"\"\""))]
    tokens += [("line", b"\n"), ("crlf", b"\r\n"), ("quote", b'"')]
    tokens += [("red", bytes([255, 0, 0])), ("blue", bytes([0, 0, 255])), ("white", bytes([255, 255, 255]))]
    write_dict("bitmapfont", tokens)


def mo_seeds():
    # the dictionary: the magic both ways, the header's size, counts and
    # offsets at the bounds, both byte orders, the context separator
    tokens = [("magic_le", struct.pack("<I", 0x950412DE)), ("magic_be", struct.pack(">I", 0x950412DE))]
    for v in (0, 1, 2, 7, 28, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF):
        tokens += [("le_%x" % v, struct.pack("<I", v)), ("be_%x" % v, struct.pack(">I", v))]
    tokens += [("context", b"\x04"), ("nul", b"\0"), ("plural", b"\0%d files\0")]
    write_dict("mo", tokens)
    po = ('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
          'msgid "Hello"\nmsgstr "Bonjour"\n\nmsgid "Quit"\nmsgstr "Quitter"\n\n'
          'msgctxt "menu"\nmsgid "Open"\nmsgstr "Ouvrir"\n\n'
          'msgid "one file"\nmsgid_plural "%d files"\nmsgstr[0] "un fichier"\nmsgstr[1] "%d fichiers"\n')
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "messages.po")
        with open(source, "w") as out:
            out.write(po)
        for name, endian in (("little", "little"), ("big", "big")):
            target = os.path.join(folder, name + ".mo")
            subprocess.run(["msgfmt", "--endianness=" + endian, "-o", target, source], check=True)
            with open(target, "rb") as made:
                write("mo", name, made.read())


def pex_seeds():
    write("pex", "fire", b"""<particleEmitterConfig>
  <texture name="fire.png"/>
  <sourcePosition x="10" y="20"/><sourcePositionVariance x="5" y="1"/>
  <speed value="100"/><speedVariance value="20"/>
  <particleLifeSpan value="2"/><particleLifespanVariance value="0.5"/>
  <angle value="90"/><angleVariance value="10"/>
  <gravity x="0" y="-30"/><radialAcceleration value="1"/><tangentialAcceleration value="-2"/>
  <startColor red="1" green="0.5" blue="0" alpha="1"/><startColorVariance red="0" green="0.1" blue="0" alpha="0"/>
  <finishColor red="0.2" green="0" blue="0" alpha="0"/>
  <maxParticles value="50"/><startParticleSize value="16"/><finishParticleSize value="4"/>
  <duration value="-1"/><emitterType value="0"/>
  <maxRadius value="40"/><minRadius value="2"/><rotatePerSecond value="30"/>
  <rotationStart value="0"/><rotationEnd value="360"/>
  <blendFuncSource value="770"/><blendFuncDestination value="1"/>
</particleEmitterConfig>
""")
    write("pex", "radial", b"<particleEmitterConfig><emitterType value='1'/><maxRadius value='50'/>"
          b"<maxRadiusVariance value='5'/><minRadius value='1'/><rotatePerSecond value='-90'/>"
          b"<rotatePerSecondVariance value='9'/><maxParticles value='4'/></particleEmitterConfig>")


def bytecode_seeds():
    const, preg, sreg = 1, 2, 4
    formats = ["", "RVV", "RRV", "RV", "RVVV", "RVV", "RVVI", "RVVI", "RVV", "RRVV", "RVV", "RRVV", "RV", "RV",
               "", "RVV", "RV", "R", "RVV", "RVVV"]

    def op(code, *operands):
        out = bytes([code])
        for kind, (t, v) in zip(formats[code], operands):
            if kind == "I":
                out += struct.pack("<I", v)
            elif kind == "V" and t == const:
                out += bytes([t]) + struct.pack("<f", v)
            else:
                out += bytes([t, v])
        return out

    add = op(1, (preg, 0), (preg, 0), (const, 1.0))
    sprite = op(14) + op(12, (sreg, 2), (const, 45.0))
    write("bytecode", "add", bytes([4]) + add + b"\0")
    write("bytecode", "sprite", bytes([8]) + op(17, (preg, 5)) + sprite + op(3, (preg, 6), (preg, 5)) + b"\0")
    write("bytecode", "ease", bytes([6]) + op(6, (preg, 4), (const, 0.0), (const, 10.0), (0, 3)) +
          op(19, (preg, 1), (preg, 0), (const, -1.0), (const, 1.0)) + op(11, (preg, 2), (preg, 3), (const, 1.0),
                                                                        (const, 2.0)) + b"\0")
    write("bytecode", "past-the-particle", bytes([2]) + op(12, (preg, 200), (preg, 3)) + op(5, (preg, 1), (preg, 0),
                                                                                          (const, 0.0)) + b"\0")
    # the dictionary: every opcode alone and as a whole instruction of each
    # operand type, the first opcode past the last, each operand type with
    # the register numbers at the bounds (the last sprite register, the
    # first past it, the last particle register) and constants at theirs
    sprite_registers, total = 11, 20
    tokens = [("opcode_%d" % code, bytes([code])) for code in range(total)] + [("opcode_past", bytes([total]))]
    for code in range(1, total):
        for t, v in ((preg, 0), (sreg, sprite_registers - 1), (const, 1.0)):
            tokens.append(("op_%d_%d" % (code, t), op(code, *[((preg, 1) if k == "R" else (0, 1) if k == "I"
                                                                 else (t, v)) for k in formats[code]])))
    tokens += [("sprite_reg_%d" % r, bytes([sreg, r])) for r in (0, sprite_registers - 1, sprite_registers, 255)]
    tokens += [("particle_reg_%d" % r, bytes([preg, r])) for r in (0, 1, 63, 64, 127, 128, 254, 255)]
    tokens += [("bad_type_%d" % t, bytes([t, 0])) for t in (0, 3, 5, 255)]
    tokens += [("const_%s" % n, bytes([const]) + struct.pack("<f", v)) for n, v in
               (("zero", 0.0), ("one", 1.0), ("minus_one", -1.0), ("huge", 3.4e38), ("tiny", 1e-45),
                ("inf", float("inf")), ("nan", float("nan")))]
    tokens += [("int_%d" % v, struct.pack("<I", v)) for v in (0, 1, 2, 3, 4, 8, 16, 0xFFFFFFFF)]
    write_dict("bytecode", tokens)


def infojson_seeds():
    write("infojson", "typical", json.dumps({"name": "A Game", "orientation": "landscape",
                                            "statusBarHidden": True, "retina": False, "version": 3}).encode())
    write("infojson", "duplicate", b'{"name": "a", "name": "b"}')
    write("infojson", "array", b'["not", "an", "object"]')


def elf(segments, cut=0):
    """A 64-bit little-endian shared object: its header, program headers and
    the segments' bytes (type, offset, file size, memory size)."""
    count = len(segments)
    header = b"\x7fELF" + bytes([2, 1, 1, 0]) + b"\0" * 8
    header += struct.pack("<HHIQQQIHHHHHH", 3, 62, 1, 0, 64, 0, 0, 64, 56, count, 64, 0, 0)
    table = b""
    for kind, offset, filesz, memsz in segments:
        table += struct.pack("<IIQQQQQQ", kind, 5, offset, offset, offset, filesz, memsz, 0x1000)
    data = header + table
    end = max((o + f for _, o, f, _ in segments), default=len(data))
    data += bytes((i * 7) & 255 for i in range(len(data), end))
    return data[: len(data) - cut]


def module_seeds():
    write("module", "one-load", elf([(1, 0, 400, 400)]))
    write("module", "load-and-note", elf([(1, 0, 300, 300), (4, 200, 32, 32), (1, 300, 120, 4096)]))
    write("module", "cut-short", elf([(1, 0, 400, 400)], cut=50))


def saved_seeds():
    write("saved", "strings-and-tables", bytes([0, 5]) + b"]]--x" + bytes([6, 3, 0, 2, b"k"[0], b"v"[0], 1, 4, 4, 0]) +
          bytes([5, 2, 1, 2, 1, 4, 9]))
    write("saved", "shared", bytes([6, 2, 0, 1, 65, 4, 0, 4, 0, 1, 3, 131, 2, 7, 9, 200]))
    write("saved", "numbers", bytes(b for i in range(13) for b in (1, i, 1, (i + 5) % 13)))


TARGETS = {
    "inflate": inflate_seeds,
    "json": json_seeds,
    "xml": xml_seeds,
    "png": png_seeds,
    "jpeg": jpeg_seeds,
    "wav": wav_seeds,
    "zip": zip_seeds,
    "truetype": truetype_seeds,
    "bitmapfont": bitmapfont_seeds,
    "mo": mo_seeds,
    "pex": pex_seeds,
    "bytecode": bytecode_seeds,
    "infojson": infojson_seeds,
    "module": module_seeds,
    "saved": saved_seeds,
}

if __name__ == "__main__":
    for name in sys.argv[1:] or TARGETS:
        TARGETS[name]()
