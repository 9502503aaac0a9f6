#!/usr/bin/env python3
"""Writes a C++ source that holds files in the executable.

  KivoEmbed.py deflate OUT SYMBOL FILE
      SYMBOL: the file's bytes and a closing NUL, raw deflated (no header,
      window bits -15), with SYMBOL##Size.
  KivoEmbed.py texts OUT SYMBOL NAME=FILE...
      SYMBOL: an array of {name, chunk name, text, size}, the texts as they
      stand, with SYMBOL##Count.
"""
import sys
import zlib


def c_bytes(data):
    lines = []
    for start in range(0, len(data), 20):
        lines.append("\t" + ", ".join("0x%02x" % b for b in data[start:start + 20]) + ",")
    return "\n".join(lines)


def main():
    mode, out, symbol = sys.argv[1:4]
    rest = sys.argv[4:]
    parts = ['#include "kivo-iphone/KivoEmbedded.h"\n']
    if mode == "deflate":
        with open(rest[0], "rb") as f:
            source = f.read() + b"\0"
        deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = deflater.compress(source) + deflater.flush()
        parts.append("const unsigned char %s[] = {\n%s\n};\n" % (symbol, c_bytes(data)))
        parts.append("const size_t %sSize = %d;\n" % (symbol, len(data)))
    elif mode == "texts":
        entries = []
        for index, pair in enumerate(rest):
            name, path = pair.split("=", 1)
            with open(path, "rb") as f:
                data = f.read()
            parts.append("static const char text%d[] = {\n%s\n\t0x00,\n};\n" % (index, c_bytes(data)))
            chunk = path.split("/lua/5.1/", 1)[-1]
            entries.append('\t{"%s", "%s", text%d, %d},' % (name, chunk, index, len(data)))
        parts.append("const KivoEmbeddedText %s[] = {\n%s\n};\n" % (symbol, "\n".join(entries)))
        parts.append("const size_t %sCount = %d;\n" % (symbol, len(entries)))
    else:
        sys.exit("unknown mode " + mode)
    text = "\n".join(parts)
    try:
        with open(out) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, "w") as f:
        f.write(text)


main()
