#!/usr/bin/env python3
"""Checks that every unit of the tree compiles with clang++ too.

Reads the compile commands of a configured build directory (build/ by
default; scripts/build.sh or `cmake -S . -B build` writes them), and runs each
unit through `clang++ -fsyntax-only` with the same include paths, definitions
and warnings, but without the precompiled header, and each file of a unity
build's unit (the tests compile a few files as one) on its own, so that every
file is also checked to compile on its own includes. Prints the files that
fail with clang's messages, and exits non-zero when any does.

    scripts/clang_check.py [-j N] [--build-dir DIR] [REGEX]

REGEX keeps the units whose path matches it. Needs clang++ (Debian package
`clang`); the build itself does not.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def unity_sources(path):
    """The files a unity build's unit includes, or None for a plain unit."""
    if "/Unity/unity_" not in path:
        return None
    with open(path) as f:
        return UNITY_INCLUDE.findall(f.read())


def clang_command(entry, clang, source):
    """The unit's compile command turned into a clang syntax check of
    `source` (the unit's file, or one file of a unity unit)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    args = [source if a == entry["file"] else a for a in args]
    # The compiler is the first word that names one (a launcher may come
    # before it); the rest are its arguments.
    first = next((i for i, a in enumerate(args) if re.search(r"(c|g|clang)\+\+(-[0-9.]+)?$", a)), 0)
    args = args[first + 1:]
    out = [clang, "-fsyntax-only"]
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg == "-include" and i + 1 < len(args) and "cmake_pch" in args[i + 1]:
            skip = True
        elif arg not in ("-c", "-MD", "-MMD", "-Winvalid-pch"):
            out.append(arg)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("regex", nargs="?", default="")
    parser.add_argument("-j", type=int, default=2, help="files checked at once (default 2)")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--clang", default="clang++")
    options = parser.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, options.build_dir) if not os.path.isabs(options.build_dir) else options.build_dir
    commands_file = os.path.join(build, "compile_commands.json")
    if shutil.which(options.clang) is None:
        sys.exit(f"{options.clang} is not installed (Debian package clang)")
    if not os.path.exists(commands_file):
        sys.exit(f"{commands_file} is missing: configure the build first (scripts/build.sh)")
    with open(commands_file) as f:
        entries = json.load(f)
    pattern = re.compile(options.regex)
    seen = set()
    units = []
    for entry in entries:
        if "cmake_pch" in entry["file"]:
            continue
        for path in unity_sources(entry["file"]) or [entry["file"]]:
            if path in seen or not pattern.search(path):
                continue
            seen.add(path)
            units.append((entry, path))

    def check(unit):
        entry, path = unit
        result = subprocess.run(clang_command(entry, options.clang, path), cwd=entry["directory"],
                                capture_output=True, text=True)
        return path, result.returncode, result.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, options.j)) as pool:
        for path, code, messages in pool.map(check, units):
            if code != 0 or messages.strip():
                failed += code != 0
                print(f"== {os.path.relpath(path, root)}" + ("" if code == 0 else " (fails)"))
                print(messages, end="")
    print(f"{len(units)} files checked with {options.clang}, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
