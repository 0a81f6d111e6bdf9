#!/usr/bin/env python3
"""Keeps the source folders in one direction of dependency.

The folders of src/ stand in layers, bottom to top (the README's "Where
things are"). A folder includes headers of its own folder and of folders
below it, never of a folder beside or above it; its CMake DEPS name only
such folders and every folder it includes. Only src/platform/ reaches the
host: system headers and calls that tie the program to Linux stay there.

Prints every breach as FILE:LINE: reason and exits 1; exits 0 when clean.
"""
import os
import re
import sys

# Bottom to top; folders on one line are beside each other.
LAYERS = [
    ["platform"],
    ["toolkit", "store", "interface"],
    ["files"],
    ["core"],
    ["ui"],
    ["engine", "setup"],
    ["record"],
    ["edit"],
    ["views", "editors"],
    ["app"],
]
RANK = {folder: rank for rank, row in enumerate(LAYERS) for folder in row}

# The setup program is a program of its own beside the sequencer: it stands
# on these only.
ALLOWED_OVERRIDE = {"setup": {"ui", "core", "interface", "toolkit", "store", "platform"}}


def allowed(folder):
    if folder in ALLOWED_OVERRIDE:
        return ALLOWED_OVERRIDE[folder]
    return {f for f, r in RANK.items() if r < RANK[folder]}


HOST_HEADER = re.compile(
    r"""\#\s*include\s*<(
        SDL[^>]*|RtMidi[^>]*|rtmidi/[^>]*|fluidsynth[^>]*|alsa/[^>]*|jack/[^>]*
      | termios\.h|unistd\.h|fcntl\.h|sys/[^>]*|signal\.h|csignal|strings\.h|dirent\.h
      | poll\.h|pthread\.h|dlfcn\.h|sched\.h|pty\.h|spawn\.h|semaphore\.h|glob\.h
      | filesystem|thread|[a-z0-9]*intrin\.h
    )>""",
    re.X,
)
HOST_CALL = [
    (re.compile(r"\bstd::this_thread::sleep_(for|until)\b"), "sleeps outside the platform layer"),
    (re.compile(r"\bstd::filesystem\b"), "std::filesystem outside the platform layer"),
    (re.compile(r"\bstd::signal\b|\bsigaction\b"), "signals outside the platform layer"),
    (re.compile(r"\b_mm\d*_[a-z0-9_]+\s*\("), "intrinsics outside the platform layer"),
    (re.compile(r"(?<![\w:])(std::)?(fopen|freopen|rename|remove|tmpfile)\s*\("),
     "a host file call; use the platform's DOS file calls"),
    (re.compile(r"\bstr(n)?casecmp\s*\("), "a POSIX string call outside the platform layer"),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/[^"]+"')
DEPS = re.compile(r"orv_module\(\s*(\w+)\s+DEPS([^)]*)\)", re.S)
SOURCE_ENDINGS = (".cpp", ".h")


def strip_comment(line):
    return line.split("//", 1)[0]


def check(root):
    problems = []
    src = os.path.join(root, "src")
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in RANK:
            problems.append(f"src/{folder}: a folder with no place in the layers")
    checked = 0
    for base in ("src", "apps"):
        for dirpath, _, files in os.walk(os.path.join(root, base)):
            rel = os.path.relpath(dirpath, root)
            parts = rel.split(os.sep)
            folder = parts[1] if base == "src" and len(parts) > 1 else None
            if folder not in RANK and base == "src":
                continue
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(rel, name)
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    where = f"{path}:{number}"
                    m = INCLUDE.match(line)
                    if m and folder and m.group(1) in RANK and m.group(1) != folder:
                        if m.group(1) not in allowed(folder):
                            problems.append(
                                f"{where}: {folder}/ includes {m.group(1)}/, which is not below it")
                    if folder == "platform":
                        continue
                    if HOST_HEADER.search(line):
                        problems.append(f"{where}: a host header outside the platform layer")
                    code = strip_comment(line)
                    for pattern, reason in HOST_CALL:
                        if pattern.search(code):
                            problems.append(f"{where}: {reason}")
    problems += check_deps(root, folders)
    return checked, problems


def folder_includes(root, folder):
    found = set()
    for dirpath, _, files in os.walk(os.path.join(root, "src", folder)):
        for name in files:
            if name.endswith(SOURCE_ENDINGS):
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m and m.group(1) in RANK and m.group(1) != folder:
                            found.add(m.group(1))
    return found


def check_deps(root, folders):
    problems = []
    for folder in folders:
        cmake = os.path.join(root, "src", folder, "CMakeLists.txt")
        if folder not in RANK or not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            m = DEPS.search(f.read())
        where = f"src/{folder}/CMakeLists.txt"
        if not m or m.group(1) != folder:
            problems.append(f"{where}: no orv_module({folder} DEPS ...)")
            continue
        deps = {d[4:] for d in m.group(2).split() if d.startswith("orv_")}
        for d in sorted(deps):
            if d not in allowed(folder):
                problems.append(f"{where}: DEPS names orv_{d}, which is not below {folder}")
        for d in sorted(folder_includes(root, folder) - deps):
            problems.append(f"{where}: {folder}/ includes {d}/ but DEPS does not name orv_{d}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    checked, problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} breaches in {checked} files")
        return 1
    print(f"layers: {checked} files keep the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
