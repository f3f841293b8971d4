#!/usr/bin/env python3
"""Checks every #include "..." of the tracked C++ sources against the folder
table (cmake/layers.txt): a file may include from its own folder and from the
folders its line names. Prints one line per forbidden include,
"file:line: folder -> folder (#include "...")", and one per source file in
a folder the table lacks, and exits 1 when there is one.

    check_layers.py <source root> [<table>] [<file>...]

Without files it checks what `git ls-files` lists under the root; exit code 77
when the root is no git checkout (nothing to check)."""
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, uses = line.partition(":")
            if not sep or not folder.strip():
                raise SystemExit(f"{path}:{number}: expected '<folder>: <folders>'")
            names = uses.split()
            if names == ["-"]:
                names = []
            table[folder.strip().rstrip("/")] = set(names)
    return table


def folder_of(path, table):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def allowed(source, target, table):
    if source == target:
        return True
    uses = table[source]
    if "*" in uses:
        return True
    # A use of "tools" covers its subfolders too, a use of a subfolder only it.
    return any(target == u or target.startswith(u + "/") for u in uses)


def tracked_sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                             capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    names = [n for n in out.decode("utf-8").split("\0") if n]
    return [n for n in names if n.endswith(SOURCE_SUFFIXES)]


def check(root, table, files):
    known = set(files)
    problems = []
    for rel in files:
        source = folder_of(rel, table)
        if source is None:
            problems.append(f"{rel}: its folder has no line in the table")
            continue
        try:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as e:
            problems.append(f"{rel}: cannot read ({e.strerror})")
            continue
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            # Next to the file first, then from the tree's root, as the
            # compiler looks; anything else is not ours.
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
            if beside in known or os.path.exists(os.path.join(root, beside)):
                target_path = beside
            else:
                target_path = os.path.normpath(name)
            target = folder_of(target_path, table)
            if target is None or allowed(source, target, table):
                continue
            problems.append(f'{rel}:{number}: {source} -> {target} (#include "{name}")')
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    table_path = argv[2] if len(argv) > 2 else os.path.join(root, "cmake", "layers.txt")
    table = read_table(table_path)
    files = argv[3:]
    if not files:
        files = tracked_sources(root)
        if files is None:
            print("layers: not a git checkout, nothing to check")
            return 77
    problems = check(root, table, files)
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) against the table in {table_path}")
        return 1
    print(f"layers: {len(files)} files follow the table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
