#!/usr/bin/env python3
"""Drafts entries of the script reference's notes from the bindings.

    python3 tools/reference-draft.py KIVO [--worksheets DIR] [CLASS ...]

KIVO is the runner (build/test/src/kivo-cli/kivo). For each function the
reference lists (all, or those of the classes named) that its notes file
tools/reference-notes/<Class>.lua lacks, the draft is
`name = { "(arguments) -> returns", TODO },`: the arguments from the signature
the binding checks and from what its body reads (ReadValue, GetLuaObject,
GetVec3D, ... with their stack index and fallback), the returns from its
`return N`. Names, types the body does not show and the line on what the
function does are left to the writer. A class without a notes file gets one;
for the others the drafts are printed, to be copied in. With --worksheets,
DIR/<Class>.txt holds each drafted function's binding source beside its draft.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
NOTES = os.path.join(ROOT, "tools", "reference-notes")

LETTER_TYPES = {"N": "number", "S": "string", "B": "boolean", "T": "table", "F": "function",
                "C": "thread", "U": "userdata", "L": "userdata"}

NUMBER_TYPES = {"float", "double", "int", "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t",
                "uint32_t", "uint64_t", "size_t", "lua_Number", "lua_Integer", "u32", "s32", "float_t"}


def signatures(kivo):
    """section.name -> (is a method, checked letters beyond self)"""
    out = subprocess.run([kivo, os.path.join(ROOT, "tools", "reference.lua"), "--signatures"],
                         check=True, capture_output=True, text=True).stdout
    result = {}
    for line in out.splitlines():
        parts = line.split(" ")
        if len(parts) >= 2 and "." in parts[0]:
            result[parts[0]] = (parts[1] == "method", parts[2] if len(parts) > 2 else "")
    return result


def sources():
    for folder, _, names in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


REGISTRATION = re.compile(r'\{\s*"(\w+)"\s*,\s*&?([\w:<>]+)\s*\}')
OWNER = re.compile(r'^\s*(?:void|int|static void)\s+(\w+)::\w+\s*\(', re.M)


def registrations(files):
    """lua name -> [(C++ class of the registering function, C++ function, path)]"""
    result = {}
    for path, text in files:
        owners = [(m.start(), m.group(1)) for m in OWNER.finditer(text)]
        for m in REGISTRATION.finditer(text):
            owner = None
            for start, name in owners:
                if start < m.start():
                    owner = name
            result.setdefault(m.group(1), []).append((owner, m.group(2), path))
    return result


def body(files_by_path, path, function):
    """The source of a binding: its definition in the file (or its header), braces matched."""
    name = function.split("::")[-1].split("<")[0]
    for candidate in (path, re.sub(r"\.cpp$", ".h", path), re.sub(r"\.h$", ".cpp", path)):
        text = files_by_path.get(candidate)
        if not text:
            continue
        m = re.search(r"^[^\n;]*\b" + re.escape(name) + r"\s*\(lua_State\s*\*\s*\w*\)\s*\{", text, re.M)
        if not m:
            continue
        depth, i = 0, m.end() - 1
        while i < len(text):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    return text[m.start():i + 1], candidate
            i += 1
    return None, path


def arguments(source, checked, method):
    """stack index -> [name, type, default]"""
    first = 2 if method else 1
    found = {}

    def put(index, kind, default=None, name=None):
        if index < first or index in found:
            return
        found[index] = [name or "a%d" % (index - first + 1), kind, default]

    for i, letter in enumerate(checked):
        put(first + i, LETTER_TYPES.get(letter, "any"))
    if source:
        for m in re.finditer(r"ReadValue<\s*([\w:\s\*]+?)\s*>\(\s*(\d+)\s*,\s*([^;()]*)\)", source):
            ctype, index, default = m.group(1).strip(), int(m.group(2)), m.group(3).strip()
            kind = "number" if ctype in NUMBER_TYPES else "boolean" if ctype == "bool" else \
                "string" if "char" in ctype else "any"
            default = {"nullptr": "nil", "true": "true", "false": "false"}.get(default, default)
            default = re.sub(r"^self->m\w+$", "unchanged", default)
            default = re.sub(r"(\d)\.?\d*f$", r"\1", default) if re.match(r"^-?[\d.]+f?$", default) else default
            put(index, kind, default)
        for m in re.finditer(r"GetLuaObject<\s*(\w+)\s*>\(\s*(\d+)", source):
            put(int(m.group(2)), m.group(1), "nil")
        for m in re.finditer(r"GetVec3D<\w+>\(\s*(\d+)\s*\)", source):
            index = int(m.group(1))
            for offset, axis in enumerate("xyz"):
                put(index + offset, "number", "0", axis)
        for m in re.finditer(r"GetRect<\w+>\(\s*(\d+)\s*\)", source):
            index = int(m.group(1))
            for offset, part in enumerate(("xMin", "yMin", "xMax", "yMax")):
                put(index + offset, "number", "0", part)
        for m in re.finditer(r"ReadColor(?:32)?\(\s*(\d+)\s*,([^)]*)\)", source):
            index = int(m.group(1))
            defaults = [d.strip().rstrip("f") for d in m.group(2).split(",")]
            for offset, part in enumerate("rgba"):
                put(index + offset, "number", defaults[offset] if offset < len(defaults) else "0", part)
        for m in re.finditer(r"lua_to(string|number|boolean)\(\s*\w+\s*,\s*(\d+)\)", source):
            put(int(m.group(2)), m.group(1))
        for m in re.finditer(r"(?:HasTypeAt|lua_type|IsType)\(\s*\w*\s*,?\s*(\d+)\s*\)?\s*[=!]?=?\s*,?\s*LUA_T(\w+)", source):
            kind = m.group(2).lower()
            put(int(m.group(1)), {"lightuserdata": "userdata"}.get(kind, kind), "nil")
    return found


def returns(source):
    if not source:
        return "?"
    counts = [int(n) for n in re.findall(r"return\s+(\d+)\s*;", source)]
    count = max(counts) if counts else 0
    if count == 0:
        return "nothing"
    return ", ".join("r%d: ?" % (i + 1) for i in range(count))


def lua_string(text):
    if '"' not in text:
        return '"%s"' % text
    if "'" not in text:
        return "'%s'" % text
    return "[[%s]]" % text


def form(found):
    parts = []
    for index in sorted(found):
        name, kind, default = found[index]
        parts.append("%s: %s" % (name, kind) + (" = %s" % default if default is not None else ""))
    return "(" + ", ".join(parts) + ")"


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    kivo = args.pop(0)
    worksheets = None
    if args[:1] == ["--worksheets"]:
        worksheets = args[1]
        args = args[2:]
    wanted = set(args)
    files = list(sources())
    files_by_path = dict(files)
    registered = registrations(files)
    drafts = {}
    for key, (method, checked) in sorted(signatures(kivo).items()):
        section, name = key.split(".", 1)
        if wanted and section not in wanted:
            continue
        candidates = registered.get(name, [])
        chosen = next((c for c in candidates if c[0] == section), candidates[0] if candidates else None)
        source, path = body(files_by_path, chosen[2], chosen[1]) if chosen else (None, None)
        draft = '%s = { %s, TODO },' % (name, lua_string(form(arguments(source, checked, method)) + " -> " + returns(source)))
        drafts.setdefault(section, []).append((name, draft, source, path, checked))
    os.makedirs(NOTES, exist_ok=True)
    if worksheets:
        os.makedirs(worksheets, exist_ok=True)
    for section, entries in sorted(drafts.items()):
        path = os.path.join(NOTES, section + ".lua")
        existing = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        missing = [e for e in entries if not existing or not re.search(r"^\s*\[?\"?%s\"?\]?\s*=" % re.escape(e[0]),
                                                                         existing, re.M)]
        if worksheets and missing:
            with open(os.path.join(worksheets, section + ".txt"), "w", encoding="utf-8") as f:
                for name, draft, source, source_path, checked in missing:
                    f.write("==== %s.%s  checked '%s'  %s\n%s\n%s\n\n" % (
                        section, name, checked, os.path.relpath(source_path, ROOT) if source_path else "?",
                        draft, source or "(source not found)"))
        if existing is None:
            with open(path, "w", encoding="utf-8") as f:
                f.write("local TODO\n\nreturn {\n\tfunctions = {\n")
                for _, draft, *_ in missing:
                    f.write("\t\t" + draft + "\n")
                f.write("\t},\n}\n")
        elif missing and re.search(r"^\tfunctions = \{\n", existing, re.M):
            lines = "".join("\t\t" + draft + "\n" for _, draft, *_ in missing)
            existing = re.sub(r"^(\tfunctions = \{\n)", lambda m: m.group(1) + lines, existing, count=1, flags=re.M)
            if not existing.startswith("local TODO"):
                existing = "local TODO\n\n" + existing
            with open(path, "w", encoding="utf-8") as f:
                f.write(existing)
        elif missing:
            print("-- %s" % section)
            for _, draft, *_ in missing:
                print("\t\t" + draft)


if __name__ == "__main__":
    main()
