#!/usr/bin/env python3
"""Checks that every C++ file of the program includes only what ARCHITECTURE.md allows its
folder, and prints the folders' include graph.

usage: scripts/include_rules.py [--graph] [SOURCE_DIR]

The rules are the table under "What each folder may include" in ARCHITECTURE.md: a folder (in
backticks) and the folders it may include (in backticks, or "nothing of ours"). A file belongs to
the longest folder of the table that holds it; an include names a file of ours when it starts
with a folder of the table. A program's entry, main.cpp, may include whatever it starts. Exits
1 and names each include that breaks a rule.
"""

import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
HEADING = "## What each folder may include"


def read_rules(architecture):
    """{folder: set of folders it may include} from the table of ARCHITECTURE.md."""
    rules = {}
    in_section = False
    with open(architecture, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_section = line.strip() == HEADING
                continue
            if not in_section or not line.startswith("|"):
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            folders = re.findall(r"`([^`]+)/`", cells[0])
            if len(cells) < 2 or len(folders) != 1:
                continue  # the header and its underline
            rules[folders[0]] = set(re.findall(r"`([^`]+)/`", cells[1]))
    if not rules:
        sys.exit(f"{architecture}: no table under {HEADING!r}")
    return rules


def folder_of(path, folders):
    """The longest folder of the table that holds `path`, or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def includes(source_dir, folders):
    """(file, folder, line number, included path, included folder) for every include of ours."""
    for folder in sorted(folders):
        top = os.path.join(source_dir, folder)
        for directory, subfolders, files in os.walk(top):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), source_dir)
                if folder_of(path, folders) != folder:
                    continue  # a folder of its own in the table
                with open(os.path.join(source_dir, path), encoding="utf-8") as text:
                    for number, line in enumerate(text, 1):
                        found = INCLUDE.match(line)
                        if not found:
                            continue
                        target = folder_of(found.group(1), folders)
                        if target is not None:
                            yield path, folder, number, found.group(1), target


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--graph", action="store_true",
                        help="print which folder includes which, and how often")
    parser.add_argument("source", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    options = parser.parse_args()
    rules = read_rules(os.path.join(options.source, "ARCHITECTURE.md"))

    broken = []
    graph = collections.Counter()
    for path, folder, number, included, target in includes(options.source, rules):
        if target == folder:
            continue
        entry = os.path.basename(path) == "main.cpp"
        graph[(folder, target, entry)] += 1
        if target not in rules[folder] and not entry:
            broken.append(f"{path}:{number}: {folder}/ may not include {included}")
    if options.graph:
        lines = collections.defaultdict(list)
        for (folder, target, entry), count in sorted(graph.items()):
            lines[folder].append(f"{target}{' (main.cpp)' if entry else ''} x{count}")
        for folder in sorted(lines):
            print(f"{folder + '/':16} -> " + ", ".join(lines[folder]))
    for line in broken:
        print(line, file=sys.stderr)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
