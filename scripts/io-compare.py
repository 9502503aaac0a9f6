#!/usr/bin/env python3
"""Lua io under the kivo runner against stock lua5.1: seeded sequences of io
operations, every value each returns and the files' bytes at the end
compared. Run it through scripts/io-sweep.sh, which finds the runner.

usage: io-compare.py --build DIR [--seed N] [--count N | --all]
                     [--replay SEED:SIZE:KIND ...] [--lua PROGRAM]

Sizes sit on the boundaries of the archive reader (SIZE_CLASSES, from the
constants of QXVfsZipReader.h as it stands): 0 and 1 byte, the whole-read
limit, the block size and the stored cache, the inflated cache (the 32 KiB
window), the checkpoint spacing and its widening past the most checkpoints,
each +-1. A read-only sequence runs on the plain file, then on the same bytes
as a stored and as a deflated entry of a zip the engine mounts, each
compared with stock on the plain file; a read-write one runs on a plain
file. The kinds (KINDS) are the access patterns and the other ways in:
io.lines(path), the default files, io.popen.

A run draws from its seed (printed; --seed repeats the run) one sequence for
every size class, the kinds dealt round them so each comes up, then --count
more (the test command's default) of the smaller sizes; --all runs every
size of every class in every kind. A finding prints its sequence, the
command that replays it alone and the folder its scripts are kept in.

Differences kept on purpose, which the sequences steer around:
- a read straight after a write with no seek between is undefined in C
  (stock can drop the write; the engine keeps it), and so is a write
  straight after a read: a seek to the current position goes between;
- after one handle wrote to the file or truncated it, stock can still
  answer another handle's reads from the bytes it holds buffered, where
  the engine reads the file again: that handle's lines are marked "~" and
  left out of the comparison until it is reopened, and it does not write.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
READER_HEADER = os.path.join(HERE, "..", "src", "qx-vfs", "QXVfsZipReader.h")
# The reader's constants as they stood when the classes were written; the
# header's own values replace them at startup, so the sizes follow it.
READER = {
    "kBlockSize": 2048,
    "kStoredBlocks": 2,
    "kInflatedBlocks": 16,
    "kInputBufferSize": 4096,
    "kWholeLimit": 8192,
    "kCheckpointSpacing": 256 * 1024,
    "kMaxCheckpoints": 64,
}
MODES = ["r", "r+", "w", "w+", "a", "a+", "rb", "r+b", "wb", "w+b", "ab", "a+b"]
TEXT = "0123456789  ..--++eExX\n\n\tabcnil"
# read-write sequences stay on files this size or smaller
READ_WRITE_LIMIT = 600 * 1024
# a batch runs in one process of each side; a new one starts past this many
# bytes of content
BATCH_BYTES = 48 << 20
BATCH_SEQUENCES = 60
READ_ONLY_KINDS = ["random", "near", "reverse", "skip", "all", "two", "lines", "defaults", "popen"]
KINDS = ["readwrite"] + READ_ONLY_KINDS


def reader_constants():
    """READER with the values the header gives now; a name the header no
    longer has keeps its old value, said once."""
    constants = dict(READER)
    try:
        with open(READER_HEADER) as f:
            text = f.read()
    except OSError:
        print("io sweep: %s unreadable, using the sizes listed in io-compare.py" % READER_HEADER)
        return constants
    found = dict(re.findall(r"constexpr\s+[\w:]+\s+(k\w+)\s*=\s*([^;{]+);", text))
    values = {}
    for name, expression in found.items():
        # integer suffixes go; names of constants defined before stay
        expression = re.sub(r"\b(\d+)[uUlL]*\b", r"\1", expression)
        try:
            values[name] = int(eval(expression, {"__builtins__": {}}, dict(values)))
        except Exception:
            pass
    for name in constants:
        if name in values:
            constants[name] = values[name]
        else:
            print("io sweep: %s not in the reader's header, kept at %d" % (name, constants[name]))
    return constants


def spacing_for(c, size):
    """The checkpoint spacing the reader takes for an entry of this size."""
    spacing = max(c["kCheckpointSpacing"], -(-size // c["kMaxCheckpoints"]))
    return -(-spacing // c["kBlockSize"]) * c["kBlockSize"]


def size_classes(c):
    """Each boundary of the reader with the sizes on and beside it."""
    block, spacing = c["kBlockSize"], c["kCheckpointSpacing"]
    widening = spacing * c["kMaxCheckpoints"]
    around = lambda b: [b - 1, b, b + 1]
    classes = [
        ("empty", [0]),
        ("one byte", [1]),
        ("small", [2, 3, 17, 100, 1000]),
        ("block", around(block)),
        ("stored cache", around(block * c["kStoredBlocks"])),
        ("input buffer", around(c["kInputBufferSize"])),
        ("whole-read limit", around(c["kWholeLimit"])),
        ("inflated cache (32 KiB window)", around(block * c["kInflatedBlocks"])),
        ("checkpoint spacing", around(spacing)),
        ("second checkpoint", around(2 * spacing)),
        ("checkpoint widening", around(widening)),
        ("widened checkpoints", [widening + widening // 16 + d for d in (-1, 0, 1)]),
    ]
    # classes that land on one size (an input buffer of two blocks) merge
    merged, seen = [], {}
    for name, sizes in classes:
        key = tuple(sizes)
        if key in seen:
            merged[seen[key]] = (merged[seen[key]][0] + " = " + name, sizes)
        else:
            seen[key] = len(merged)
            merged.append((name, sizes))
    return merged


def lua_string(s):
    return '"' + "".join(c if c.isalnum() or c in " .-+" else "\\%03d" % ord(c) for c in s) + '"'


def random_text(rng, longest):
    return "".join(rng.choice(TEXT) for _ in range(rng.randint(0, longest)))


def content_for(rng, size):
    """Bytes that say where they are (an offset marker every few hundred
    bytes, so a read from the wrong place shows) between slices of a small
    pool: cheap to make and to deflate at 20 MB, and full of numbers, lines
    and now and then a zero or high byte for the read formats."""
    pool = "".join(rng.choice(TEXT) for _ in range(8192))
    if rng.random() < 0.3:
        pool = "".join(c if rng.random() < 0.98 else rng.choice("\0\r\xff\x80") for c in pool)
    pieces, length = [], 0
    longest = max(300, size // 20000)
    while length < size:
        take = rng.randrange(longest)
        start = rng.randrange(len(pool) - take)
        piece = "@%d\n" % length + pool[start:start + take]
        pieces.append(piece)
        length += len(piece)
    return "".join(pieces)[:size].encode("latin-1")


class Sequence:
    """One sequence of operations as Lua lines, with what each handle may
    do next: the generator keeps to the rules the module doc names."""

    def __init__(self, rng, kind, size, constants):
        self.rng = rng
        self.kind = kind
        self.size = size
        self.c = constants
        self.read_only = kind != "readwrite"
        self.lines = []
        self.handles = [None, None]  # per handle: dict(mode, last, stale) or None

    # -- where to go and how much to read: the reader's boundaries, mostly
    def position(self):
        rng, c, size = self.rng, self.c, self.size
        block = c["kBlockSize"]
        spacing = spacing_for(c, size)
        pick = rng.random()
        if pick < 0.15:
            base = rng.choice([0, size, c["kWholeLimit"], block * c["kInflatedBlocks"]])
        elif pick < 0.4:
            base = rng.randint(0, size // block + 1) * block
        elif pick < 0.65:
            base = rng.randint(0, size // spacing + 1) * spacing
        else:
            return rng.randint(0, size + 2)
        return max(0, base + rng.choice([-1, 0, 0, 1]))

    def count(self):
        rng, c = self.rng, self.c
        block = c["kBlockSize"]
        window = block * c["kInflatedBlocks"]
        return rng.choice([1, 2, 3, 7, block - 1, block, block + 1, 2 * block + 1, window - 1, window + 1,
                           rng.randint(1, max(1, min(self.size + 40, 3 * window)))])

    def formats(self):
        formats = []
        for _ in range(self.rng.randint(1, 3)):
            pick = self.rng.random()
            if pick < 0.15:
                formats.append('"*n"')
            elif pick < 0.4:
                formats.append('"*l"')
            elif pick < 0.45 and self.size < (1 << 20):
                formats.append('"*a"')
            elif pick < 0.5:
                formats.append("0")
            else:
                formats.append(str(self.count()))
        return ", ".join(formats)

    def readable(self):
        """The sequence as it reads: each step's handle and call."""
        step = re.compile(r'^step\((?:true|false), (\d), .*, function\(f?\) return (.*) end\)$')
        return [re.sub(step, lambda m: (m.group(1) + ": " if m.group(1) != "0" else "") + m.group(2), line)
                for line in self.lines]

    # -- emitting
    def emit(self, h, text):
        stale = self.handles[h] is not None and self.handles[h]["stale"]
        self.lines.append("step(%s, %d, %s, function(f) return %s end)"
                          % ("true" if stale else "false", h + 1, lua_string(text), text))

    def call(self, text):
        """A call on no handle: the default files, io.lines, popen."""
        self.lines.append("step(false, 0, %s, function() return %s end)" % (lua_string(text), text))

    def open(self, h):
        mode = self.rng.choice(["r", "rb"] if self.read_only else MODES)
        self.lines.append("open(%d, %s)" % (h + 1, lua_string(mode)))
        self.handles[h] = {"mode": mode, "last": None, "stale": False}
        if mode.startswith("w"):
            self.others_stale(h)

    def others_stale(self, h):
        for other, state in enumerate(self.handles):
            if other != h and state is not None:
                state["stale"] = True

    def between(self, h, kind):
        """A seek to where the handle is between a write and a read."""
        state = self.handles[h]
        if state["last"] is not None and state["last"] != kind:
            self.emit(h, 'f:seek("cur", 0)')
        state["last"] = kind

    def read(self, h, formats=None):
        self.between(h, "read")
        self.emit(h, "f:read(%s)" % (formats or self.formats()))

    def seek(self, h, whence=None, offset=None):
        rng = self.rng
        if whence is None:
            whence = rng.choice(["set", "set", "cur", "end"])
            offset = {"set": self.position(), "cur": rng.randint(-30, 30),
                      "end": self.position() - self.size}[whence]
        self.emit(h, 'f:seek("%s", %d)' % (whence, offset))
        self.handles[h]["last"] = None

    def setvbuf(self, h):
        # the stream's buffer decides the lengths the reader is asked for
        block = self.c["kBlockSize"]
        mode = self.rng.choice(["no", "full", "full", "line"])
        self.emit(h, 'f:setvbuf("%s", %d)' % (mode, self.rng.choice([1, 16, block - 1, block + 1, 8192])))

    # -- the kinds
    def generate(self):
        rng = self.rng
        getattr(self, "gen_" + self.kind)()
        if self.read_only and self.kind != "popen":
            # a few reads here and there after any pattern, so each entry
            # that streams is also read again from behind its cache
            self.ensure(0)
            for _ in range(rng.randint(2, 6)):
                self.seek(0, "set", self.position())
                self.read(0)
        # now and then one of the other ways in, whatever the kind
        if self.read_only and rng.random() < 0.3:
            rng.choice([self.path_lines, self.popen_read, self.default_input])()

    def ensure(self, h):
        """Opens the handle if it is not open, and half the time gives it
        a buffer of its own (none, or one of about a block), so the
        reader is asked for the lengths the script reads."""
        if self.handles[h] is None:
            self.open(h)
            if self.rng.random() < 0.5:
                self.setvbuf(h)

    def gen_readwrite(self):
        for _ in range(self.rng.randint(5, 40)):
            self.step()
        if self.rng.random() < 0.3:
            self.default_write()
        if self.rng.random() < 0.2:
            self.popen_write()

    def gen_random(self):
        for _ in range(self.rng.randint(5, 40)):
            self.step()

    def gen_near(self):
        self.ensure(0)
        self.seek(0, "set", self.position())
        for _ in range(self.rng.randint(10, 60)):
            pick = self.rng.random()
            if pick < 0.4:
                self.seek(0, "cur", self.rng.randint(-40, 40))
            elif pick < 0.8:
                self.read(0, str(self.rng.randint(1, 60)))
            else:
                self.read(0, '"*l"')

    def gen_reverse(self):
        self.ensure(0)
        c = self.c
        window = c["kBlockSize"] * c["kInflatedBlocks"]
        stride = self.rng.choice([1, 7, c["kBlockSize"] - 1, c["kBlockSize"] + 1, spacing_for(c, self.size) + 1,
                                  window - 1, window, window + 1])
        at = self.size + self.rng.choice([0, 1])
        for _ in range(self.rng.randint(5, 30)):
            at = max(0, at - stride)
            self.seek(0, "set", at)
            self.read(0, str(self.rng.choice([1, min(stride, 4096), self.count()])))
            if at == 0:
                break

    def gen_skip(self):
        self.ensure(0)
        c = self.c
        spacing = spacing_for(c, self.size)
        if self.rng.random() < 0.3:
            self.seek(0, "set", self.position())
        for _ in range(self.rng.randint(5, 30)):
            jump = self.rng.choice([c["kBlockSize"] + 1, c["kBlockSize"] * c["kInflatedBlocks"] + 1,
                                    spacing - 1, spacing + 1, 3 * spacing, self.size // 3])
            self.seek(0, "cur", jump)
            self.read(0, str(self.rng.choice([1, 100, self.count()])))

    def gen_all(self):
        self.ensure(0)
        if self.rng.random() < 0.4:
            self.seek(0, "set", self.position())
        pick = self.rng.random()
        if pick < 0.3:
            self.read(0, '"*a"')
        elif pick < 0.5 and self.size < (1 << 20):
            # a million lines into a table costs more than the rest of a run
            self.lines.append("linesall(%d)" % 1)
        else:
            # chunks no fewer than a few thousand, whatever the size
            least = self.size // 3000 + 1
            self.lines.append("readall(%d, %d)" % (1, max(least, self.count())))
        self.read(0, '"*a", 1')

    def gen_two(self):
        self.ensure(0)
        self.ensure(1)
        for _ in range(self.rng.randint(8, 40)):
            h = self.rng.randrange(2)
            if self.rng.random() < 0.45:
                self.seek(h)
            else:
                self.read(h)

    def gen_lines(self):
        for _ in range(self.rng.randint(1, 3)):
            self.path_lines()
        if self.rng.random() < 0.5:
            self.ensure(0)
            self.seek(0)
            self.lines.append("lines(false, 1, %d)" % self.rng.randint(1, 40))

    def gen_defaults(self):
        self.default_input()
        for _ in range(self.rng.randint(3, 15)):
            pick = self.rng.random()
            if pick < 0.6:
                self.call("io.read(%s)" % self.formats())
            elif pick < 0.8:
                self.call('io.input():seek("set", %d)' % self.position())
            else:
                self.lines.append("iolines(%d)" % self.rng.randint(1, 20))

    def gen_popen(self):
        for _ in range(self.rng.randint(1, 3)):
            self.popen_read()

    # -- the other ways in
    def path_lines(self):
        k = self.rng.choice([1, 3, 50, 0])  # 0: to the end, where the file closes
        if self.size > (1 << 20) and k == 0:
            k = 500
        self.lines.append("iolines(%d, PATH)" % k)

    def default_input(self):
        self.call("io.type(io.input(PATH))")
        self.call("io.read(%s)" % self.formats())

    def popen_read(self):
        if self.rng.random() < 0.5:
            command = '"cat " .. SOURCE'
        else:
            command = '"head -c %d " .. SOURCE' % self.rng.choice([0, 1, self.position(), self.count()])
        self.call("popenread(%s, %s)" % (command, self.formats()))

    def default_write(self):
        self.call('io.type(io.output(%s))' % ('"out.txt"' if self.rng.random() < 0.7 else 'io.open("out.txt", "a")'))
        for _ in range(self.rng.randint(1, 6)):
            pick = self.rng.random()
            if pick < 0.7:
                self.call("io.write(%s)" % self.pieces())
            elif pick < 0.85:
                self.call('io.output():seek("cur", %d)' % self.rng.randint(-20, 5))
            else:
                self.call("io.output():flush()")
        self.call("io.close()")
        self.call("io.type(io.output(io.stdout))")

    def popen_write(self):
        self.call('popenwrite("cat > piped.txt", %s)' % self.pieces())

    def pieces(self):
        rng = self.rng
        return ", ".join(lua_string(random_text(rng, rng.choice([4, 30, 300])))
                         if rng.random() < 0.8 else repr(rng.choice([0, 7, -2.5, 1e3]))
                         for _ in range(rng.randint(1, 3)))

    def step(self):
        rng = self.rng
        h = rng.randrange(2 if rng.random() < 0.6 else 1)
        state = self.handles[h]
        if state is None:
            self.open(h)
            return
        writable = "+" in state["mode"] or state["mode"][0] in "wa"
        choice = rng.random()
        if choice < 0.28:
            self.read(h)
        elif choice < 0.5 and writable and not state["stale"]:
            self.between(h, "write")
            self.emit(h, "f:write(%s)" % self.pieces())
            self.others_stale(h)
        elif choice < 0.7:
            if rng.random() < 0.1:
                self.emit(h, "f:seek()")
            else:
                self.seek(h)
        elif choice < 0.76:
            self.emit(h, "f:flush()")
        elif choice < 0.8:
            self.setvbuf(h)
        elif choice < 0.88:
            self.between(h, "read")
            self.lines.append("lines(%s, %d, %d)" % ("true" if state["stale"] else "false", h + 1, rng.randint(1, 4)))
        elif choice < 0.93:
            self.lines.append("close(%d)" % (h + 1))
            self.handles[h] = None
        else:
            self.lines.append("close(%d)" % (h + 1))
            self.open(h)


LUA_PRELUDE = r'''
local H, out, blobs = {}, {}, 0
-- Strings longer than this go to a file of their own (BLOB and a number),
-- which the sweep compares: quoting megabytes costs more than reading them.
local kBlobLength = 65536
local function show(...)
	local parts = {}
	for i = 1, select("#", ...) do
		local v = select(i, ...)
		if type(v) == "string" and #v > kBlobLength then
			blobs = blobs + 1
			local f = assert(io.open(BLOB .. blobs, "wb"))
			f:write(v)
			f:close()
			parts[i] = string.format("<blob %d: %d bytes>", blobs, #v)
		elseif type(v) == "string" then parts[i] = string.format("%q", v):gsub("\n", "n")
		elseif type(v) == "number" then parts[i] = string.format("%.14g", v)
		elseif io.type(v) then parts[i] = io.type(v)
		else parts[i] = tostring(v) end
	end
	return table.concat(parts, " ")
end
local function pack(...) return { n = select("#", ...), ... } end
local function say(mark, text) out[#out + 1] = mark .. text end
function step(isStale, h, label, op)
	local results = pack(pcall(op, H[h]))
	local mark = isStale and "~ " or "  "
	if results[1] then say(mark, h .. ": " .. label .. " -> " .. show(unpack(results, 2, results.n)))
	else say(mark, h .. ": " .. label .. " -> error " .. tostring(results[2]):gsub("^[^:]*:%d+: ", "")) end
end
function lines(isStale, h, k)
	step(isStale, h, "lines " .. k, function(f)
		local it, got = f:lines(), {}
		for i = 1, k do
			got[i] = it()
			if got[i] == nil then break end
		end
		return unpack(got, 1, k)
	end)
end
function linesall(h)
	step(false, h, "lines to the end", function(f)
		local got = {}
		for line in f:lines() do got[#got + 1] = line end
		return #got, table.concat(got, "\n")
	end)
end
function readall(h, count)
	step(false, h, "read " .. count .. " to the end", function(f)
		local got = {}
		while true do
			local chunk = f:read(count)
			if not chunk then break end
			got[#got + 1] = chunk
		end
		return #got, table.concat(got), f:seek()
	end)
end
-- io.lines on a path, or on the default input without one (stock's
-- io.lines(nil) fails where io.lines() does not)
function iolines(k, path)
	step(false, 0, (path and "io.lines(path) " or "io.lines() ") .. k, function()
		local got = {}
		for line in (path and io.lines(path) or io.lines()) do
			got[#got + 1] = line
			if #got == k then break end
		end
		return #got, table.concat(got, "\n")
	end)
end
function popenread(command, ...)
	local p = assert(io.popen(command))
	local results = pack(p:read(...))
	results[results.n + 1] = p:close()
	return unpack(results, 1, results.n + 1)
end
function popenwrite(command, ...)
	local p = assert(io.popen(command, "w"))
	return p:write(...), p:close()
end
function close(h)
	if H[h] then step(false, h, "close", function(f) return f:close() end) end
	H[h] = nil
end
function open(h, mode)
	local f, message, code = io.open(PATH, mode)
	H[h] = f
	say("  ", h .. ": open " .. mode .. " " .. show(f, message, code))
end
local function bytes(name)
	local f = io.open(name, "rb")
	if f then
		say("  ", name .. " " .. show(f:read("*a")))
		f:close()
	end
end
function finish(readOnly)
	close(1)
	close(2)
	io.input(io.stdin)
	io.output(io.stdout)
	if not readOnly then
		bytes(PATH)
		bytes("out.txt")
		bytes("piped.txt")
		os.remove("out.txt")
		os.remove("piped.txt")
	end
end
'''


class Planned:
    """A sequence, made from its seed, size and kind alone; its content is
    made when its batch is written."""

    def __init__(self, seed, size, kind, constants):
        self.seed, self.size, self.kind = seed, size, kind
        self.sequence = Sequence(random.Random("sequence %d" % seed), kind, size, constants)
        self.sequence.generate()

    def content(self):
        return content_for(random.Random("content %d" % self.seed), self.size)

    @property
    def token(self):
        return "%d:%d:%s" % (self.seed, self.size, self.kind)


def lua_script(batch, folder, engine):
    """One script for a batch: each sequence in a function of its own, run
    on each place it belongs to, its transcript printed between markers.
    Paths are relative to the side's own folder, where each side keeps the
    files it writes; read-only files are shared in the batch's folder."""
    parts = [LUA_PRELUDE]
    for index, planned in enumerate(batch):
        sequence = planned.sequence
        parts.append("local function run%d()\n%s\nfinish(%s)\nend"
                     % (index, "\n".join(sequence.lines), "true" if sequence.read_only else "false"))
        source = "s%d.txt" % index if not sequence.read_only else "../s%d.txt" % index
        places = ["plain"]
        if sequence.read_only and engine and planned.kind != "popen":
            places += ["stored", "deflated"]
        for place in places:
            parts.append("-- sequence %s on the %s file" % (planned.token, place))
            parts.append("SOURCE = %s" % lua_string(source))
            if place == "plain":
                parts.append("PATH = SOURCE")
            else:
                mount = os.path.join(folder, "m%d-%s" % (index, place))
                archive = os.path.join(folder, "s%d-%s.zip" % (index, place))
                parts.append("assert(KIVOFileSystem.mountVirtualDirectory(%s, %s))" % (lua_string(mount), lua_string(archive)))
                parts.append("PATH = %s" % lua_string(mount + "/data.txt"))
            parts.append("BLOB = %s\nblobs = 0" % lua_string("blob-%d-%s-" % (index, place)))
            parts.append("out = {}\nrun%d()\nio.write('== %d %s\\n', table.concat(out, '\\n'), '\\n')" % (index, index, place))
    return "\n".join(parts) + "\n"


def transcripts(output):
    """The transcript of each sequence and place, by its marker."""
    found, current = {}, None
    for line in output.split(b"\n"):
        if line.startswith(b"== "):
            current = line[3:].decode()
            found[current] = []
        elif current is not None and line[:2] in (b"  ", b"~ "):
            found[current].append(line)
    return found


def compare(engine, stock):
    """The first line where two transcripts differ, the marked lines of a
    stale handle left out; None when they agree."""
    kept = lambda lines: [line for line in lines if not line.startswith(b"~ ")]
    ours, theirs = kept(engine), kept(stock)
    for n in range(max(len(ours), len(theirs))):
        a = ours[n] if n < len(ours) else b"(none)"
        b = theirs[n] if n < len(theirs) else b"(none)"
        if a != b:
            return n, a, b
    return None


def compare_blobs(folder, index, place, stock):
    """Where the long strings the transcripts name by number differ, as
    compare gives it (the blob's line, its bytes in place of the name);
    None when they agree. Blobs that agree are removed as they go."""
    lines = [line for line in stock if not line.startswith(b"~ ")]
    for n, line in enumerate(lines):
        for number in re.findall(rb"<blob (\d+): \d+ bytes>", line):
            paths = [os.path.join(folder, side, "blob-%d-%s-%s" % (index, where, number.decode()))
                     for side, where in (("kivo", place), ("lua5.1", "plain"))]
            ours, theirs = (open(path, "rb").read() if os.path.exists(path) else b"(none)" for path in paths)
            if ours != theirs:
                at = next((i for i in range(min(len(ours), len(theirs))) if ours[i] != theirs[i]),
                          min(len(ours), len(theirs)))
                shown = lambda data: b"<blob %s> at byte %d: " % (number, at) + data[max(0, at - 60):at + 60].decode(
                    "latin-1").encode("unicode_escape")
                return n, shown(ours), shown(theirs)
            if place == "deflated":
                os.remove(paths[1])
            os.remove(paths[0])
    return None


def clip(a, b):
    """The two lines cut to where they first differ, for printing."""
    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    start = max(0, at - 80)
    cut = lambda s: ("..." if start else "") + s[start:start + 200].decode("latin-1") + ("..." if len(s) > start + 200 else "")
    return cut(a.strip()), cut(b.strip()), at


def write_batch(batch, folder):
    for side in ("kivo", "lua5.1"):
        os.makedirs(os.path.join(folder, side))
    for index, planned in enumerate(batch):
        content = planned.content()
        if planned.sequence.read_only:
            with open(os.path.join(folder, "s%d.txt" % index), "wb") as f:
                f.write(content)
            for place, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
                with zipfile.ZipFile(os.path.join(folder, "s%d-%s.zip" % (index, place)), "w", method,
                                     compresslevel=1 if len(content) > (1 << 20) else None) as z:
                    z.writestr("data.txt", content)
        else:
            for side in ("kivo", "lua5.1"):
                with open(os.path.join(folder, side, "s%d.txt" % index), "wb") as f:
                    f.write(content)


def run_side(command, cwd):
    try:
        done = subprocess.run(command, capture_output=True, cwd=cwd, timeout=900)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired as e:
        return "timed out", e.stdout or b"", e.stderr or b""


class Sweep:
    def __init__(self, arguments, constants):
        self.a = arguments
        self.c = constants
        self.build = os.path.abspath(arguments.build)
        self.kivo = os.path.join(self.build, "src", "kivo-cli", "kivo")
        self.failures = 0
        self.compared = 0
        self.kept = tempfile.mkdtemp(prefix="io-sweep-")

    def replay(self, options):
        lua = "" if self.a.lua == "lua5.1" else " --lua " + os.path.abspath(self.a.lua)
        return "bash %s --build %s %s%s" % (os.path.join(HERE, "io-sweep.sh"), self.build, options, lua)

    def run_batch(self, batch, number):
        folder = tempfile.mkdtemp(prefix="batch%d-" % number, dir=self.kept)
        write_batch(batch, folder)
        scripts = {}
        for side, engine in (("kivo", True), ("lua5.1", False)):
            scripts[side] = os.path.join(folder, side + ".lua")
            with open(scripts[side], "w") as f:
                f.write(lua_script(batch, folder, engine))
        results, clean = {}, True
        for side, program in (("kivo", self.kivo), ("lua5.1", self.a.lua)):
            began = time.time()
            code, stdout, stderr = run_side([program, scripts[side]], os.path.join(folder, side))
            print("io sweep: batch %d ran under %s in %.1fs" % (number, side, time.time() - began), flush=True)
            results[side] = transcripts(stdout)
            if code != 0:
                self.failures += 1
                clean = False
                print("%s failed (%s) on batch %d: %s" % (side, code, number, stderr[-3000:].decode("latin-1")))
                print("  replay: " + self.replay(" ".join("--replay " + p.token for p in batch)))
        for index, planned in enumerate(batch):
            stock = results["lua5.1"].get("%d plain" % index)
            places = ["plain"]
            if planned.sequence.read_only and planned.kind != "popen":
                places += ["stored", "deflated"]
            found = []
            for place in places:
                ours = results["kivo"].get("%d %s" % (index, place))
                if ours is None or stock is None:
                    found.append("on the %s file: no transcript from %s" % (place, "kivo" if ours is None else "lua5.1"))
                    continue
                self.compared += len(stock)
                difference = compare(ours, stock) or compare_blobs(folder, index, place, stock)
                if difference is not None:
                    n, a, b = difference
                    a, b, column = clip(a, b)
                    found.append("on the %s file at line %d, column %d:\n    kivo:   %s\n    lua5.1: %s"
                                 % (place, n + 1, column + 1, a, b))
            if found:
                clean = False
                self.failures += 1
                print("sequence %s (%d bytes, %s) differs\n  %s" % (planned.token, planned.size, planned.kind, "\n  ".join(found)))
                print("  the sequence:\n    " + "\n    ".join(planned.sequence.readable()))
                print("  replay: " + self.replay("--replay " + planned.token))
        if clean:
            shutil.rmtree(folder)
        else:
            print("scripts kept in %s (run: cd %s && %s ../kivo.lua)" % (folder, os.path.join(folder, "kivo"), self.kivo))

    def run(self, plan):
        batch, held, number, started = [], 0, 0, time.time()
        for position, planned in enumerate(plan):
            batch.append(planned)
            held += planned.size
            if held > BATCH_BYTES or len(batch) >= BATCH_SEQUENCES or position == len(plan) - 1:
                number += 1
                print("io sweep: batch %d, %d of %d sequences (%.0fs)" % (number, position + 1, len(plan), time.time() - started),
                      flush=True)
                self.run_batch(batch, number)
                batch, held = [], 0
        if not self.failures:
            shutil.rmtree(self.kept, ignore_errors=True)


def plan_run(arguments, constants):
    """The run's sequences: every class (every size and kind of it with
    --all), then the random draw of smaller sizes."""
    classes = size_classes(constants)
    if arguments.replay:
        plan = []
        for token in arguments.replay:
            seed, size, kind = token.split(":")
            plan.append(Planned(int(seed), int(size), kind, constants))
        return plan
    rng = random.Random(arguments.seed)
    plan = []
    if arguments.all:
        for _, sizes in classes:
            for size in sizes:
                for kind in KINDS:
                    if kind == "readwrite" and size > READ_WRITE_LIMIT:
                        continue
                    plan.append(Planned(rng.randrange(1 << 31), size, kind, constants))
        return plan
    kinds = []
    for name, sizes in classes:
        size = rng.choice(sizes)
        if not kinds:
            kinds = list(KINDS)
            rng.shuffle(kinds)
        kind = kinds.pop()
        if kind == "readwrite" and size > READ_WRITE_LIMIT:
            # dealt to a smaller class, or left for the draw
            kinds.insert(0, kind)
            kind = kinds.pop() if len(kinds) > 1 else rng.choice(READ_ONLY_KINDS)
        plan.append(Planned(rng.randrange(1 << 31), size, kind, constants))
    # the kinds not dealt yet, and the draw, on the sizes up to a few checkpoints
    small = [size for _, sizes in classes for size in sizes if size <= 3 * constants["kCheckpointSpacing"]]
    extra = kinds + [rng.choice(KINDS) for _ in range(arguments.count)]
    for kind in extra:
        size = rng.choice(small) if rng.random() < 0.7 else rng.randint(0, 40000)
        plan.append(Planned(rng.randrange(1 << 31), size, kind, constants))
    return plan


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--count", type=int, default=60)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--replay", action="append")
    parser.add_argument("--lua", default="lua5.1")
    arguments = parser.parse_args()
    if shutil.which(arguments.lua) is None:
        sys.exit(arguments.lua + " is not installed (bash scripts/install-deps.sh --test)")
    if arguments.seed is None:
        arguments.seed = int.from_bytes(os.urandom(4), "little") & 0x7FFFFFFF
    constants = reader_constants()
    sweep = Sweep(arguments, constants)
    started = time.time()
    plan = plan_run(arguments, constants)
    what = ("the sequences " + " ".join(arguments.replay)) if arguments.replay else "seed %d (--seed %d repeats it)" % (
        arguments.seed, arguments.seed)
    print("io sweep: %d sequences, %s, %d size classes, %.1f MB of content, reader %s" % (
        len(plan), what, len(size_classes(constants)), sum(p.size for p in plan) / 1e6,
        " ".join("%s=%d" % item for item in constants.items())), flush=True)
    sweep.run(plan)
    print("io sweep: %d sequences from seed %d, %d transcript lines compared: %d differ (%.0fs)" % (
        len(plan), arguments.seed, sweep.compared, sweep.failures, time.time() - started))
    if sweep.failures and not arguments.replay:
        how = "--all" if arguments.all else "--count %d" % arguments.count
        print("io sweep: repeat the run with: %s" % sweep.replay("--seed %d %s" % (arguments.seed, how)))
    sys.exit(1 if sweep.failures else 0)


if __name__ == "__main__":
    main()
