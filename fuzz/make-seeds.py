#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (fuzz/<target>/seeds/): small files
of each format, made here so the reader sees what the bytes are.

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


def png_seeds():
    w, h = 5, 3
    write("png", "rgba", png(w, h, 8, 6, [bytes(sum(([x * 50, y * 80, 100, 255 - x * 40] for x in range(w)), []))
                                          for y in range(h)]))
    write("png", "rgb", png(w, h, 8, 2, [bytes(sum(([x * 50, y * 80, 7] for x in range(w)), [])) for y in range(h)]))
    write("png", "grey", png(w, h, 8, 0, [bytes(x * 60 + y for x in range(w)) for y in range(h)]))
    write("png", "grey-2bit", png(7, 2, 2, 0, [bytes([0b00011011, 0b11100100]) for _ in range(2)]))
    plte = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]))
    trns = png_chunk(b"tRNS", bytes([255, 128, 0]))
    write("png", "palette-4bit", png(4, 2, 4, 3, [bytes([0x01, 0x23]), bytes([0x32, 0x10])], plte + trns))
    write("png", "palette-1bit", png(9, 1, 1, 3, [bytes([0b10110011, 0b10000000])], plte))
    write("png", "palette-8bit", png(3, 2, 8, 3, [bytes([0, 1, 2]), bytes([3, 2, 1])], plte))
    write("png", "rgb16", png(2, 2, 16, 2, [bytes(range(12)), bytes(range(12, 24))]))
    write("png", "grey-alpha", png(2, 2, 8, 4, [bytes([1, 2, 3, 4]), bytes([5, 6, 7, 8])]))
    write("png", "interlaced", png(9, 9, 8, 2, [bytes(sum(([x * 20, y * 20, x ^ y] for x in range(9)), [])) for y in range(9)],
                                   interlace=1))


def jpeg_block_scan(blocks):
    # every 8x8 block flat: a DC difference of 0 ("00") and an end of block ("1010")
    bits = "001010" * blocks
    bits += "1" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def jpeg(width, height, components, progressive=False):
    out = b"\xff\xd8"
    app0 = b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    out += b"\xff\xe0" + struct.pack(">H", len(app0) + 2) + app0
    dqt = b"\0" + bytes([1] * 64)
    out += b"\xff\xdb" + struct.pack(">H", len(dqt) + 2) + dqt
    sof = struct.pack(">BHHB", 8, height, width, components)
    for c in range(components):
        sof += bytes([c + 1, 0x11, 0])
    out += b"\xff\xc0" + struct.pack(">H", len(sof) + 2) + sof
    # the standard luminance DC and AC tables
    dc_counts = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc_values = list(range(12))
    ac_counts = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
    ac_values = bytes.fromhex(
        "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a"
        "434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9"
        "aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa")
    dht = b"\x00" + bytes(dc_counts) + bytes(dc_values) + b"\x10" + bytes(ac_counts) + ac_values
    out += b"\xff\xc4" + struct.pack(">H", len(dht) + 2) + dht
    sos = bytes([components]) + b"".join(bytes([c + 1, 0x00]) for c in range(components)) + b"\x00\x3f\x00"
    out += b"\xff\xda" + struct.pack(">H", len(sos) + 2) + sos
    blocks = ((width + 7) // 8) * ((height + 7) // 8) * components
    out += jpeg_block_scan(blocks)
    return out + b"\xff\xd9"


def jpeg_seeds():
    write("jpeg", "grey-8x8", jpeg(8, 8, 1))
    write("jpeg", "grey-20x10", jpeg(20, 10, 1))
    write("jpeg", "colour-16x8", jpeg(16, 8, 3))
    cut = jpeg(16, 16, 3)
    write("jpeg", "cut-short", cut[: len(cut) - 4])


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


def mo_seeds():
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
