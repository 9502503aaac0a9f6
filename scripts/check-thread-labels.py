#!/usr/bin/env python3
"""Fails when a test starts a thread in a suite that carries no "threads"
label: the ThreadSanitizer build runs only the labelled suites, so a race in
an unlabelled one would never be seen. A test starts a thread when its body,
its fixture or a function of its file that it calls (directly or through
others) makes a std::thread, std::jthread or std::async, calls
pthread_create, or makes one of the engine's thread or task-thread classes.
The labels are the suites listed after THREADS in each test folder's
kivo_test().

usage: check-thread-labels.py [ROOT]
"""

import pathlib
import re
import sys

STARTS = re.compile(
    r"\bstd::(?:thread|jthread|async)\b|\bpthread_create\s*\(|\b(?:KIVOThread|KIVOTaskThread|KIVOPosixThread)\b")
TEST = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
# a definition at the start of a line: `type name(args) {`, `struct Name {`
FUNCTION = re.compile(r"^[A-Za-z_][^;{}()]*?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{", re.M)
FIXTURE = re.compile(r"^\s*(?:class|struct)\s+(\w+)\b[^;{]*\{", re.M)
CALL = re.compile(r"\b(\w+)\s*\(")
KIVO_TEST = re.compile(r"kivo_test\s*\(([^)]*)\)", re.S)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def block_at(text, start):
    """The braced block whose opening brace is the first at or after start."""
    open_at = text.index("{", start)
    depth = 0
    for index in range(open_at, len(text)):
        if text[index] == "{":
            depth += 1
        elif text[index] == "}":
            depth -= 1
            if depth == 0:
                return text[start:index + 1]
    return text[start:]


def starting_suites(text):
    """{suite: (line, what)} for the suites of a file with a test that starts a thread."""
    text = strip_comments(text)
    bodies = {}
    for pattern in (FUNCTION, FIXTURE):
        for match in pattern.finditer(text):
            if not TEST.match(text, match.start()):
                bodies.setdefault(match.group(1), block_at(text, match.start()))
    # the functions that start a thread, directly or through another of the file
    starters = {name for name, body in bodies.items() if STARTS.search(body)}
    grown = True
    while grown:
        grown = False
        for name, body in bodies.items():
            if name not in starters and any(called in starters for called in CALL.findall(body)):
                starters.add(name)
                grown = True
    found = {}
    for match in TEST.finditer(text):
        suite = match.group(1)
        body = block_at(text, match.end())
        line = text.count("\n", 0, match.start()) + 1
        direct = STARTS.search(body)
        through = [called for called in CALL.findall(body) if called in starters]
        if direct or through or suite in starters:
            what = direct.group(0) if direct else (through[0] if through else f"fixture {suite}")
            found.setdefault(suite, (line, what.strip(" (")))
    return found


def labelled_suites(folder):
    """The THREADS suites of the kivo_test() in a test folder's CMakeLists.txt."""
    lists = folder / "CMakeLists.txt"
    if not lists.is_file():
        return None
    suites = set()
    for call in KIVO_TEST.finditer(lists.read_text(encoding="utf-8")):
        words = call.group(1).split()
        if "THREADS" in words:
            for word in words[words.index("THREADS") + 1:]:
                if word.isupper():
                    break
                suites.add(word)
    return suites


def check(root):
    faults = []
    tests = root / "tests"
    for source in sorted(tests.rglob("*.cpp")):
        # the folder whose kivo_test() builds this file: its nearest with one
        folder = source.parent
        labels = labelled_suites(folder)
        while labels is None and folder != tests:
            folder = folder.parent
            labels = labelled_suites(folder)
        for suite, (line, what) in sorted(starting_suites(source.read_text(encoding="utf-8", errors="replace")).items()):
            if suite not in (labels or set()):
                faults.append(f"{source.relative_to(root)}:{line}: suite {suite} starts a thread ({what})"
                              f" but is not listed after THREADS in {folder.relative_to(root)}/CMakeLists.txt")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} suite(s) start threads without the \"threads\" label", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
