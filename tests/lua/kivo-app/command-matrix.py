#!/usr/bin/env python3
"""The commands a run starts (os.execute, io.popen), in each way users and
machines start and end a run: a terminal's foreground job, a background job
brought to the foreground, the terminal's controlling process with the
terminal closed, under `timeout` (SIGTERM and SIGKILL), killed by its process
group, in a pipeline whose reader ends, and with 65 commands open. Each case
runs a script, a game and, where it behaves alike, stock lua5.1 on the same
script, and checks what the script got from its command, the exit status,
the save its onFinish writes, and that no process of the run is left.

usage: python3 command-matrix.py KIVO [--lua LUA] [--jobs N] [--only WORD]

Every process of a case carries a tag in its environment: one still alive
once the case is over (and a bound for it to go) is a process left behind.
The driver waits on what the programs write (a FIFO each command writes a
line to as it starts, the terminal's output, exit), never on a time; each
case has a time limit. Cases run in parallel, each in a process of its own.
A failing case prints a command that runs it alone.
"""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = 90.0  # seconds a case may take, under heavy load
GONE = 5.0  # seconds a process of the run has to go once the run is over
HERE = os.path.abspath(__file__)

# the command's processes: an outer shell that would report outliving, an
# inner shell that says it started and becomes a long sleep
BLOCK = "echo begun; sh -c 'echo ready $$ > {fifo}; exec sleep 60'; echo outlived > {mark}"
# in a terminal: reads a typed line, then blocks as BLOCK
READS = "echo ready $$ > {fifo}; read x; echo got $x; sh -c 'echo typed > {fifo}; exec sleep 60'; echo outlived > {mark}"
# writes until its reader goes
WRITES = "echo ready $$ > {fifo}; yes"
# opened 65 times at once
OPEN = "echo ready $$ > {fifo}; exec sleep 60"

BODIES = {
    "execute": 'note("execute", os.execute([[{command}]]))',
    "popen": 'local p = io.popen([[{command}]])\n'
             'note("read", ((p:read("*a") or "nil"):gsub("\\n", "|")))\n'
             'note("close", p:close())',
    # a pipeline's reader gets everything the command writes
    "popen-lines": 'local p = io.popen([[{command}]])\nfor line in p:lines() do print(line) end\nnote("close", p:close())',
    # a read of a named pipe that nobody writes to, begun after the stop
    "fifo-after": 'note("execute", os.execute([[{command}]]))\n'
                  'local f = io.open([[{pipe}]], "r")\n'
                  'note("read", ((f:read("*a") or "nil"):gsub("\\n", "|")))\n'
                  'note("close", f:close())',
    "popen65": 'local ps = {{}}\nfor i = 1, 65 do ps[i] = io.popen([[{command}]]) end\n'
               'note("read", ((ps[1]:read("*a") or "nil"):gsub("\\n", "|")))\n'
               'for i = 1, 65 do ps[i]:close() end\nnote("closed")',
}

SCRIPT = """local dir = [[{dir}]]
local got = {{}}
local function note(...)
\tlocal words = {{}}
\tfor i = 1, select("#", ...) do words[i] = tostring((select(i, ...))) end
\tlocal line = table.concat(words, " ")
\tgot[#got + 1] = line
\tprint(line)
\tio.stdout:flush()
end
function onFinish()
\tlocal save = io.open(dir .. "/save", "w")
\tsave:write(table.concat(got, "\\n"), "\\n")
\tsave:close()
end
note("start")
{body}
note("end")
"""

# The cases: name, how the run is started and ended, the body, its command.
# `notes`: what the script notes (all targets); `status`: the run's exit
# status as the starter reports it (None: not checked); `save`: whether
# onFinish wrote the notes (engine only); `stock`: whether lua5.1 runs it
# alike (notes, status, nothing left; its own status where it differs).
CASES = [
    # Ctrl+C typed at the terminal reaches the job's commands
    dict(name="foreground job, Ctrl+C", way="foreground-ctrl-c", body="execute", command=BLOCK,
         notes=["start", "execute 2", "end"], status=0, save=True, stock=0),
    dict(name="foreground job, Ctrl+C, popen", way="foreground-ctrl-c", body="popen", command=BLOCK,
         notes=["start", "read ended", "close true", "end"], status=0, save=True),
    # a signal to the run alone reaches the command and what it started
    dict(name="foreground job, SIGTERM to the run", way="foreground-term", body="execute", command=BLOCK,
         notes=["start", "execute 15", "end"], status=0, save=True),
    dict(name="foreground job, SIGTERM to the run, popen", way="foreground-term", body="popen", command=BLOCK,
         notes=["start", "read ended", "close true", "end"], status=0, save=True),
    # brought to the foreground, its commands are the terminal's job too
    dict(name="background job brought to the foreground", way="background-fg", body="execute", command=READS,
         notes=["start", "execute 2", "end"], output="got hello", status=0, save=True, stock=0),
    # the Ctrl+C ends the read that waits: what it read is dropped
    dict(name="background job brought to the foreground, popen", way="background-fg", body="popen", command=READS,
         notes=["start", "read ended", "close true", "end"], status=0, save=True),
    # a closed terminal's SIGHUP reaches the controlling process alone
    dict(name="controlling process, terminal closed", way="hang-up", body="execute", command=BLOCK,
         notes=["start", "execute 1", "end"], status=0, save=True),
    dict(name="controlling process, terminal closed, popen", way="hang-up", body="popen", command=BLOCK,
         notes=["start", "read ended", "close true", "end"], status=0, save=True),
    # timeout signals the run, then its whole group: the run hears two
    # signals, and the second stops the main chunk wherever it runs by then
    # (`stopped`): it noted a start of the notes, and a game's ending saved
    # just that (a script's main chunk that fails has no onFinish)
    dict(name="timeout -s TERM", way="timeout-term", body="execute", command=BLOCK, stopped=True,
         notes=["start", "execute 15", "end"], status=124, save=True),
    dict(name="timeout -s TERM, popen", way="timeout-term", body="popen", command=BLOCK, stopped=True,
         notes=["start", "read ended", "close true", "end"], status=124, save=True),
    dict(name="timeout -s KILL", way="timeout-kill", body="execute", command=BLOCK,
         notes=["start"], status=128 + 9, save=False, stock=128 + 9),
    dict(name="timeout -s KILL, popen", way="timeout-kill", body="popen", command=BLOCK,
         notes=["start"], status=128 + 9, save=False, stock=128 + 9),
    dict(name="group killed", way="group-kill", body="execute", command=BLOCK,
         notes=["start"], status=128 + 9, save=False, stock=128 + 9),
    dict(name="group killed, popen", way="group-kill", body="popen", command=BLOCK,
         notes=["start"], status=128 + 9, save=False, stock=128 + 9),
    dict(name="group sent SIGTERM", way="group-term", body="execute", command=BLOCK,
         notes=["start", "execute 15", "end"], status=0, save=True),
    # the reader of the run's output ends: the writers end by SIGPIPE
    dict(name="pipeline whose reader ends", way="pipeline", body="execute", command=WRITES,
         notes=None, status=128 + 13, save=False, stock=128 + 13),
    dict(name="pipeline whose reader ends, popen", way="pipeline", body="popen-lines", command=WRITES,
         notes=None, status=128 + 13, save=False, stock=128 + 13),
    # every command hears the run's signal, however many
    dict(name="65 commands open, SIGTERM to the run", way="term", body="popen65", command=OPEN, ready=65,
         notes=["start", "read ended", "closed", "end"], status=0, save=True),
    # a stop that came before a command began or a read would wait ends it
    # as one during it does
    dict(name="a read begun after SIGTERM", way="term", body="fifo-after", command=BLOCK,
         notes=["start", "execute 15", "read ended", "close true", "end"], status=0, save=True),
    dict(name="SIGINT during start-up", way="early-int", body="execute", command=BLOCK, ready=0,
         notes=["start", "execute 2", "end"], status=0, save=True),
    dict(name="SIGINT during start-up, popen", way="early-int", body="popen", command=BLOCK, ready=0,
         notes=["start", "read ended", "close true", "end"], status=0, save=True),
]
TARGETS = ("script", "game", "stock")
# A read the stop ends gives nil (interrupted while it waits) or what the
# command wrote before it ended, as the signal reaches the read or the command first.
ENDED = ("read nil", "read begun|", "read ")


def normal(line):
    return "read ended" if line in ENDED else line


class Case:
    def __init__(self, case, target, runner, lua, root):
        self.case, self.target, self.runner, self.lua = case, target, runner, lua
        self.dir = tempfile.mkdtemp(prefix="case-", dir=root)
        self.fifo = os.path.join(self.dir, "ready")
        os.mkfifo(self.fifo)
        self.fifoIn = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK)
        # never at its end while the case runs
        self.fifoOut = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
        self.ended = set()
        self.lines = b""
        self.output = b""
        self.tag = "kivo-matrix-" + os.path.basename(self.dir)
        self.deadline = time.monotonic() + LIMIT
        command = case["command"].format(fifo=self.fifo, mark=os.path.join(self.dir, "mark"))
        # a named pipe the driver holds open, writing nothing
        pipe = os.path.join(self.dir, "pipe")
        os.mkfifo(pipe)
        self.pipe = os.open(pipe, os.O_RDWR | os.O_NONBLOCK)
        body = BODIES[case["body"]].format(command=command, pipe=pipe)
        script = SCRIPT.format(dir=self.dir, body=body)
        if target == "game":
            os.mkdir(os.path.join(self.dir, "game"))
            self.write("game/main.lua", script)
            self.argv = [runner, "--headless", "--no-gl", "--frames", "3", os.path.join(self.dir, "game")]
        else:
            self.write("script.lua", script)
            self.argv = ([lua] if target == "stock" else [runner]) + [os.path.join(self.dir, "script.lua")]
        self.env = dict(os.environ, KIVO_MATRIX_TAG=self.tag, HOME=self.dir, XDG_DATA_HOME=self.dir + "/data",
                        XDG_CACHE_HOME=self.dir + "/cache", DISPLAY="", WAYLAND_DISPLAY="", TERM="dumb")

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as file:
            file.write(text)

    def pump(self, terminal=None, until=None):
        """Reads what the FIFO and the terminal have until `until()` holds (once without
        it); false at the time limit."""
        while not (until and until()):
            left = self.deadline - time.monotonic()
            if left <= 0:
                return False
            fds = [fd for fd in [self.fifoIn, terminal] if fd is not None and fd not in self.ended]
            ready, _, _ = select.select(fds, [], [], left if until else 0)
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                if not data:
                    self.ended.add(fd)
                elif fd == self.fifoIn:
                    self.lines += data
                else:
                    self.output += data
            if not until:
                return True
        return True

    def readies(self, word=b"ready"):
        return sum(1 for line in self.lines.split(b"\n") if line.startswith(word))

    def wait_ready(self, terminal=None, count=1, word=b"ready"):
        if not self.pump(terminal, lambda: self.readies(word) >= count):
            raise Failure("no %s from its command (%d of %d; terminal: %r)" % (word.decode(), self.readies(word), count, self.output[-300:]))

    def wait_exit(self, pid, terminal=None):
        """The child's exit status, a signal's as 128 + its number; the terminal read meanwhile."""
        ended = os.pidfd_open(pid)
        try:
            while True:
                left = self.deadline - time.monotonic()
                if left <= 0:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    raise Failure("still running at the time limit")
                fds = [fd for fd in [ended, self.fifoIn, terminal] if fd is not None and fd not in self.ended]
                ready, _, _ = select.select(fds, [], [], left)
                self.pump(terminal, None)
                if ended in ready:
                    return exit_code(os.waitpid(pid, 0)[1])
        finally:
            os.close(ended)

    def processes_left(self):
        """The tagged processes alive (not zombies) after GONE seconds."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as file:
                    if (b"KIVO_MATRIX_TAG=" + self.tag.encode() + b"\0") not in file.read():
                        continue
                found.append(int(entry))
            except OSError:
                pass
        left = []
        for pid in found:
            try:
                handle = os.pidfd_open(pid)
            except OSError:
                continue
            gone, _, _ = select.select([handle], [], [], GONE)
            os.close(handle)
            if not gone:
                try:
                    with open("/proc/%d/cmdline" % pid, "rb") as file:
                        left.append("%d %s" % (pid, file.read().replace(b"\0", b" ").decode(errors="replace").strip()))
                except OSError:
                    pass
                os.kill(pid, signal.SIGKILL)
        return left


class Failure(Exception):
    pass


def exit_code(status):
    """A wait status as a shell reports it: a signal's as 128 + its number."""
    code = os.waitstatus_to_exitcode(status)
    return 128 - code if code < 0 else code


def in_terminal(argv, env):
    """argv as the session leader of a new terminal: (pid, the terminal's master)."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid, master


def shell_status(output):
    """The status the terminal's shell printed for the job."""
    for line in output.decode(errors="replace").splitlines():
        if line.startswith("status "):
            return int(line.split()[1])
    raise Failure("the shell printed no status: %r" % output[-400:])


def run_case(c):
    way = c.case["way"]
    quoted = " ".join("'%s'" % word for word in c.argv)
    status = None
    if way in ("foreground-ctrl-c", "foreground-term", "background-fg"):
        # a shell with job control, the terminal's session leader, runs the run as a job
        gate = os.path.join(c.dir, "gate")
        os.mkfifo(gate)
        if way == "background-fg":
            line = "set -m; %s & read -r x < %s; fg %%1; echo status $?" % (quoted, gate)
        else:
            line = "set -m; %s; echo status $?" % quoted
        pid, master = in_terminal(["/bin/bash", "--norc", "--noprofile", "-c", line], c.env)
        c.wait_ready(master)
        if way == "foreground-ctrl-c":
            os.write(master, b"\x03")
        elif way == "foreground-term":
            os.kill(job_of(pid), signal.SIGTERM)
        else:
            with open(gate, "w") as file:
                file.write("go\n")
            os.write(master, b"hello\n")
            c.wait_ready(master, word=b"typed")
            os.write(master, b"\x03")
        c.wait_exit(pid, master)
        c.pump(master, None)
        status = shell_status(c.output)
        os.close(master)
    elif way == "hang-up":
        pid, master = in_terminal(c.argv, c.env)
        c.wait_ready(master)
        os.close(master)
        status = c.wait_exit(pid)
    elif way in ("timeout-term", "timeout-kill"):
        kind = "TERM" if way == "timeout-term" else "KILL"
        process = subprocess.Popen(["timeout", "-s", kind, "600"] + c.argv, env=c.env, stdout=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        c.wait_ready(process.stdout.fileno())
        # timeout's own alarm: it signals the run, then its process group
        process.send_signal(signal.SIGALRM)
        status = c.wait_exit(process.pid, process.stdout.fileno())
    elif way in ("group-kill", "group-term", "term", "early-int"):
        process = subprocess.Popen(c.argv, env=c.env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        if way == "early-int":
            handled_int(process.pid, c)
            process.send_signal(signal.SIGINT)
        else:
            c.wait_ready(process.stdout.fileno(), c.case.get("ready", 1))
            if way == "term":
                process.send_signal(signal.SIGTERM)
            else:
                os.killpg(process.pid, signal.SIGKILL if way == "group-kill" else signal.SIGTERM)
        status = c.wait_exit(process.pid, process.stdout.fileno())
    elif way == "pipeline":
        reader = subprocess.Popen(["head", "-n", "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        process = subprocess.Popen(c.argv, env=c.env, stdout=reader.stdin, stdin=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        reader.stdin.close()
        c.output = reader.stdout.read()
        reader.wait()
        status = c.wait_exit(process.pid)
    return status


def job_of(shell):
    """The job the terminal's shell runs: its one child."""
    with open("/proc/%d/task/%d/children" % (shell, shell)) as file:
        return int(file.read().split()[0])


def handled_int(pid, c):
    """Waits until the run has its own SIGINT handler (its start-up begun)."""
    while time.monotonic() < c.deadline:
        try:
            with open("/proc/%d/status" % pid) as file:
                for line in file:
                    if line.startswith("SigCgt:") and int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)):
                        return
        except OSError:
            raise Failure("the run ended before it handled SIGINT")
        time.sleep(0.01)
    raise Failure("the run never handled SIGINT")


def check(c, status):
    """What differs from the case's outcome, and what is left."""
    problems = outcome(c, c.case, status)
    left = c.processes_left()
    if left:
        problems.append("left behind: " + "; ".join(left))
    return problems


def outcome(c, case, status):
    problems = []
    engine = c.target != "stock"
    expected = case["status"] if engine else case["stock"]
    # the terminal echoes a Ctrl+C as ^C
    text = c.output.decode(errors="replace").replace("\r\n", "\n").replace("^C", "")
    if expected is not None and status != expected:
        problems.append("exit status %s, expected %s" % (status, expected))
    save_path = os.path.join(c.dir, "save")
    saved = [normal(line) for line in open(save_path).read().split("\n")[:-1]] if os.path.exists(save_path) else None
    wanted, save = case["notes"], case["save"]
    if wanted is not None and case["way"] != "hang-up":
        notes = [normal(line) for line in text.split("\n") if line in wanted or line.split(" ")[0] in
                 ("start", "execute", "read", "close", "closed", "end")]
        if case.get("stopped") and notes and notes == wanted[:len(notes)] and notes != wanted:
            wanted, save = notes, c.target == "game"
        if notes != wanted:
            problems.append("noted %r, expected %r (output %r)" % (notes, wanted, text[-300:]))
    if case.get("output") and case["output"] not in text:
        problems.append("no %r in the output %r" % (case["output"], text[-300:]))
    if engine and save and saved != wanted:
        problems.append("saved %r, expected %r" % (saved, wanted))
    if engine and not save and saved is not None:
        problems.append("saved %r, expected no save" % saved)
    if os.path.exists(os.path.join(c.dir, "mark")):
        problems.append("a command outlived its inner process (wrote its mark)")
    return problems


def main():
    args = sys.argv[1:]
    if not args or args[0] in ("-h", "--help"):
        print("usage: command-matrix.py KIVO [--lua LUA] [--jobs N] [--only WORD] [--case NAME TARGET]")
        return 0 if args else 2
    runner = os.path.abspath(args.pop(0))
    lua, jobs, only, single = "/usr/bin/lua5.1", max(2, os.cpu_count() or 2), None, None
    while args:
        option = args.pop(0)
        if option == "--lua":
            lua = args.pop(0)
        elif option == "--jobs":
            jobs = int(args.pop(0))
        elif option == "--only":
            only = args.pop(0)
        elif option == "--case":
            single = (args.pop(0), args.pop(0))
        else:
            print("command-matrix.py: unknown option %s" % option, file=sys.stderr)
            return 2
    root = os.path.abspath(os.environ.get("TMPDIR") or ".")
    if single:
        case = next(case for case in CASES if case["name"] == single[0])
        c = Case(case, single[1], runner, lua, root)
        try:
            status = run_case(c)
            problems = check(c, status)
        except Failure as failure:
            problems = [str(failure)] + ["left behind: " + left for left in c.processes_left()]
        for problem in problems:
            print(problem)
        # a failing case's folder stays, with its script
        if not problems:
            shutil.rmtree(c.dir, ignore_errors=True)
        return 1 if problems else 0
    runs = []
    for case in CASES:
        for target in TARGETS:
            if target == "stock" and ("stock" not in case or not os.path.exists(lua)):
                continue
            if target not in case.get("targets", TARGETS):
                continue
            if only and only not in case["name"] and only != target:
                continue
            runs.append((case["name"], target))
    failed = 0
    waiting = list(runs)
    running = {}
    while waiting or running:
        while waiting and len(running) < jobs:
            name, target = waiting.pop(0)
            process = subprocess.Popen([sys.executable, HERE, runner, "--lua", lua, "--case", name, target],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            running[process.pid] = (process, name, target)
        pid, _ = os.wait()
        if pid not in running:
            continue
        process, name, target = running.pop(pid)
        report = process.stdout.read().strip()
        process.stdout.close()
        process.returncode = 0
        if report:
            failed += 1
            print("FAIL %s (%s): %s" % (name, target, report.replace("\n", "; ")))
            print("  replay: python3 %s %s --lua %s --case '%s' %s" % (HERE, runner, lua, name, target))
        else:
            print("ok   %s (%s)" % (name, target))
        sys.stdout.flush()
    print("%d of %d cases failed" % (failed, len(runs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
