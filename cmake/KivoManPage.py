"""Writes the kivo(1) manual page from what `kivo --help` prints, so the two
never disagree: the usage lines become the synopsis, the paragraphs the
description, each option a tagged paragraph, the rest their own sections.

usage: KivoManPage.py path/to/kivo version output.1
"""
import re
import subprocess
import sys


def roff(text):
    # a leading dot or quote would be read as a request
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def main():
    kivo, version, output = sys.argv[1:4]
    help_text = subprocess.run([kivo, "--help"], check=True, capture_output=True, text=True).stdout
    lines = [re.sub(r"^(usage|   or): \S+", r"\1: kivo", line) for line in help_text.splitlines()]
    out = [f'.TH KIVO 1 "" "kivo {version}" "User Commands"', ".SH NAME", "kivo \\- run a Lua script or a game folder in the Kivo engine", ".SH SYNOPSIS"]
    index = 0
    while index < len(lines) and re.match(r"^(usage|   or): ", lines[index]):
        out += [".nf" if index == 0 else "", roff(lines[index].split(": ", 1)[1])]
        index += 1
    out = [line for line in out if line != ""] + [".fi", ".SH DESCRIPTION"]
    section = "DESCRIPTION"
    for line in lines[index:]:
        if not line.strip():
            out.append(".PP")
        elif line.startswith("Options"):
            section = "OPTIONS"
            out += [".SH OPTIONS", roff(line)]
        elif line.startswith("Exit status"):
            section = "EXIT STATUS"
            out += [".SH EXIT STATUS", roff(line)]
        elif section == "OPTIONS" and re.match(r"^  \S", line):
            # "  --frames N     text": the option, then its text
            match = re.match(r"^  (\S.*?)(?:\s{2,}(.*))?$", line)
            out += [".TP", roff(match.group(1))]
            if match.group(2):
                out.append(roff(match.group(2)))
        else:
            out.append(roff(line.strip()))
    with open(output, "w", encoding="utf-8") as handle:
        handle.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
