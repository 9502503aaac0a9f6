#!/usr/bin/env python3
"""Runs seeded random sequences of Lua io operations under the kivo runner
and under stock lua5.1 and compares their transcripts: every value each
operation returns and the file's bytes at the end.

usage: python3 scripts/io-compare.py path/to/kivo [count] [seed] [lua5.1]

Sequence i has the seed `seed + i`; a failing one is printed with its seed
and the script that ran it is kept, so `io-compare.py kivo 1 SEED` repeats
it alone. A read-write sequence opens one or two handles to one file in
every mode; a read-only one runs on the plain file, then on the same bytes
as a stored and as a deflated entry of a mounted zip (python3's zipfile),
each compared with stock on the plain file.

Differences kept on purpose, which the sequences steer around:
- a read straight after a write with no seek between is undefined in C
  (stock can drop the write; the engine keeps it), and so is a write
  straight after a read: a seek to the current position goes between;
- after one handle wrote to the file or truncated it, stock can still
  answer another handle's reads from the bytes it holds buffered, where
  the engine reads the file again: that handle's lines are marked "~" and
  left out of the comparison until it is reopened, and it does not write.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

BATCH = 100
MODES = ["r", "r+", "w", "w+", "a", "a+", "rb", "r+b", "wb", "w+b", "ab", "a+b"]
TEXT = "0123456789  ..--++eExX\n\n\tabcnil"


def random_text(rng, longest):
    return "".join(rng.choice(TEXT) for _ in range(rng.randint(0, longest)))


def lua_string(s):
    return '"' + "".join(c if c.isalnum() or c in " .-+" else "\\%03d" % ord(c) for c in s) + '"'


class Sequence:
    """One sequence of operations as Lua lines, with what each handle may
    do next: the generator keeps to the rules the module doc names."""

    def __init__(self, rng, read_only):
        self.rng = rng
        self.read_only = read_only
        self.lines = []
        self.handles = [None, None]  # per handle: dict(mode, last, stale) or None

    def emit(self, h, text):
        stale = self.handles[h] is not None and self.handles[h]["stale"]
        self.lines.append("step(%s, %d, %s, function(f) return %s end)"
                          % ("true" if stale else "false", h + 1, lua_string(text), text))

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

    def step(self, size):
        rng = self.rng
        h = rng.randrange(2 if rng.random() < 0.6 else 1)
        state = self.handles[h]
        if state is None:
            self.open(h)
            return
        writable = "+" in state["mode"] or state["mode"][0] in "wa"
        choice = rng.random()
        if choice < 0.28:
            self.between(h, "read")
            formats = []
            for _ in range(rng.randint(1, 3)):
                pick = rng.random()
                if pick < 0.2:
                    formats.append('"*n"')
                elif pick < 0.45:
                    formats.append('"*l"')
                elif pick < 0.55:
                    formats.append('"*a"')
                elif pick < 0.6:
                    formats.append("0")
                else:
                    formats.append(str(rng.choice([1, 2, 3, 7, rng.randint(1, size + 40)])))
            self.emit(h, "f:read(%s)" % ", ".join(formats))
        elif choice < 0.5 and writable and not state["stale"]:
            self.between(h, "write")
            pieces = [lua_string(random_text(rng, rng.choice([4, 30, 300])))
                      if rng.random() < 0.8 else repr(rng.choice([0, 7, -2.5, 1e3]))
                      for _ in range(rng.randint(1, 3))]
            self.emit(h, "f:write(%s)" % ", ".join(pieces))
            self.others_stale(h)
        elif choice < 0.7:
            whence = rng.choice(["set", "cur", "end"])
            offset = {"set": rng.randint(-2, size + 20), "cur": rng.randint(-30, 30),
                      "end": rng.randint(-size - 5, 10)}[whence]
            if rng.random() < 0.1:
                self.emit(h, "f:seek()")
            else:
                self.emit(h, 'f:seek("%s", %d)' % (whence, offset))
            state["last"] = None
        elif choice < 0.76:
            self.emit(h, "f:flush()")
        elif choice < 0.8:
            mode = rng.choice(["no", "full", "line"])
            self.emit(h, 'f:setvbuf("%s", %d)' % (mode, rng.choice([1, 16, 1024, 8192])))
        elif choice < 0.88:
            self.between(h, "read")
            self.lines.append("lines(%s, %d, %d)" % ("true" if state["stale"] else "false", h + 1, rng.randint(1, 4)))
        elif choice < 0.93:
            self.lines.append("close(%d)" % (h + 1))
            self.handles[h] = None
        else:
            self.lines.append("close(%d)" % (h + 1))
            self.open(h)


def lua_prelude():
    return r'''
local H, out, stale = {}, {}, {}
local function show(...)
	local parts = {}
	for i = 1, select("#", ...) do
		local v = select(i, ...)
		if type(v) == "string" then parts[i] = string.format("%q", v):gsub("\n", "n")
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
function close(h)
	if H[h] then step(false, h, "close", function(f) return f:close() end) end
	H[h] = nil
end
function open(h, mode)
	local f, message, code = io.open(PATH, mode)
	H[h] = f
	say("  ", h .. ": open " .. mode .. " " .. show(f, message, code))
end
function finish()
	close(1)
	close(2)
	local f = assert(io.open(PLAIN, "rb"))
	say("  ", "bytes " .. show(f:read("*a")))
	f:close()
end
'''


def lua_script(sequences, folder, engine):
    """One script for a batch: each sequence in a function of its own, run
    on each place it belongs to, its transcript printed between markers."""
    parts = [lua_prelude()]
    for index, (seed, sequence, content) in sequences:
        parts.append("local function run%d()\n%s\nfinish()\nend" % (index, "\n".join(sequence.lines)))
        plain = os.path.join(folder, "s%d.txt" % index)
        places = [("plain", plain)]
        if sequence.read_only:
            for kind in ("stored", "deflated"):
                mount = os.path.join(folder, "m%d-%s" % (index, kind))
                places.append((kind, (mount, os.path.join(folder, "s%d-%s.zip" % (index, kind)))))
        for kind, place in places:
            parts.append("-- sequence seed %d on the %s file" % (seed, kind))
            parts.append("PLAIN = %s" % lua_string(plain))
            if kind == "plain" or not engine:
                parts.append("PATH = PLAIN")
            else:
                mount, archive = place
                parts.append("assert(KIVOFileSystem.mountVirtualDirectory(%s, %s))" % (lua_string(mount), lua_string(archive)))
                parts.append("PATH = %s" % lua_string(mount + "/data.txt"))
            parts.append("do local f = assert(io.open(PLAIN, 'wb')) f:write(%s) f:close() end" % lua_string(content))
            parts.append("out = {}\nrun%d()\nprint('== %d %s')\nprint(table.concat(out, '\\n'))" % (index, seed, kind))
    return "\n".join(parts) + "\n"


def transcripts(output):
    """The transcript of each sequence and place, by its marker."""
    found, current = {}, None
    for line in output.splitlines():
        if line.startswith("== "):
            current = line[3:]
            found[current] = []
        elif current is not None and line[:2] in ("  ", "~ "):
            found[current].append(line)
    return found


def compare(engine, stock):
    """The first line where two transcripts differ, the marked lines of a
    stale handle left out; None when they agree."""
    kept = lambda lines: [line for line in lines if not line.startswith("~ ")]
    ours, theirs = kept(engine), kept(stock)
    for n in range(max(len(ours), len(theirs))):
        a = ours[n] if n < len(ours) else "(none)"
        b = theirs[n] if n < len(theirs) else "(none)"
        if a != b:
            return n, a, b
    return None


def run(command, folder):
    done = subprocess.run(command, capture_output=True, text=True, cwd=folder, errors="replace")
    if done.returncode != 0:
        sys.exit(" ".join(command) + " failed (%d):\n%s%s" % (done.returncode, done.stdout[-3000:], done.stderr[-3000:]))
    return done.stdout


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivo = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 20261218
    lua = sys.argv[4] if len(sys.argv) > 4 else "lua5.1"
    if shutil.which(lua) is None:
        sys.exit(lua + " is not installed (bash scripts/install-deps.sh --test)")
    failures = 0
    kept = tempfile.mkdtemp(prefix="io-compare-")
    for start in range(0, count, BATCH):
        folder = tempfile.mkdtemp(prefix="batch-", dir=kept)
        batch = []
        for index in range(start, min(start + BATCH, count)):
            seed = first + index
            rng = random.Random(seed)
            size = rng.choice([0, 5, 40, 600, 5000])
            content = random_text(rng, size)
            sequence = Sequence(rng, rng.random() < 0.4)
            for _ in range(rng.randint(5, 40)):
                sequence.step(max(size, 10))
            if sequence.read_only:
                for kind, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
                    with zipfile.ZipFile(os.path.join(folder, "s%d-%s.zip" % (index, kind)), "w", method) as z:
                        z.writestr("data.txt", content)
            batch.append((index, (seed, sequence, content)))
        scripts = {}
        for side, engine in (("kivo", True), ("lua5.1", False)):
            scripts[side] = os.path.join(folder, side + ".lua")
            with open(scripts[side], "w") as f:
                f.write(lua_script(batch, folder, engine))
        engine = transcripts(run([kivo, scripts["kivo"]], folder))
        stock = transcripts(run([lua, scripts["lua5.1"]], folder))
        clean = True
        for key in stock:
            difference = compare(engine.get(key, []), stock[key])
            if difference is not None:
                failures += 1
                clean = False
                seed, place = key.split()
                n, a, b = difference
                print("sequence seed %s on the %s file differs at line %d:\n  kivo:   %s\n  lua5.1: %s"
                      % (seed, place, n + 1, a.strip(), b.strip()))
        if clean:
            shutil.rmtree(folder)
        else:
            print("scripts kept in " + folder)
    if failures == 0:
        os.rmdir(kept)
    print("%d sequences from seed %d: %d transcripts differ" % (count, first, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
