#!/usr/bin/env python3
"""The share of the upper folders' routines that name a global variable.

    scripts/global_share.py            # the figures
    scripts/global_share.py --list     # also each routine that names one, with the globals it names
    scripts/global_share.py --globals  # the globals found, one a line

How it counts, so that two runs over two trees compare exactly:

- Globals: every variable declared `extern` in a header of a layer folder (platform, core,
  events, reports, cards, office, admin, screens); `extern "C"` and `extern const` (constants
  are not state) are left out. The name is the last identifier before the first `;`, `=`,
  `[` or `,` of the declaration (several names in one declaration are each counted), or the
  name in `(*Name)` of a pointer to a routine.
- Routines: every body of a routine defined in a .cpp file of the upper folders (events,
  reports, cards, office, admin, screens): routines at namespace scope, member routines defined
  outside or inside a class, constructors. A lambda belongs to the routine it is written in.
  Bodies in headers are not counted; the initialisers of variables outside routines are not
  routines.
- Naming a global: an identifier in the routine's body (comments, strings and character
  constants removed) that is one of the globals' names and is not reached through `.`, `->`
  or `::` (a member of that name in another struct, or a name qualified by a type, is not the
  global).

The figure is routines that name a global / routines, per folder and over all six.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = ["platform", "core", "events", "reports", "cards", "office", "admin", "screens"]
UPPER = ["events", "reports", "cards", "office", "admin", "screens"]

IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_code(text):
    """The text with comments, strings, character constants and preprocessor lines replaced
    by blanks (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A character constant, or a string; a quote after a digit or letter is a digit
            # separator (1'000) or part of a prefix handled by the check above.
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    # Preprocessor lines (with their continuations) are no code of a routine's header.
    return re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), "".join(out))


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def find_globals():
    names = {}
    for layer in LAYERS:
        for dirpath, _, files in os.walk(os.path.join(ROOT, layer)):
            for f in sorted(files):
                if not f.endswith(".h"):
                    continue
                path = os.path.join(dirpath, f)
                code = strip_code(read(path))
                for m in re.finditer(r"(?m)^\s*extern\s+([^;]*);", code):
                    decl = m.group(1).strip()
                    if decl.startswith('"C"') or re.match(r"const\b", decl):
                        continue
                    p = re.search(r"\(\s*\*\s*([A-Za-z_]\w*)\s*\)", decl)
                    if p:
                        names[p.group(1)] = os.path.relpath(path, ROOT)
                        continue
                    # Drop template arguments, so commas inside them do not split names.
                    flat = decl
                    while True:
                        nxt = re.sub(r"<[^<>]*>", "", flat)
                        if nxt == flat:
                            break
                        flat = nxt
                    for part in flat.split(","):
                        part = re.split(r"[=\[{]", part)[0]
                        ids = IDENT.findall(part)
                        if ids:
                            names[ids[-1]] = os.path.relpath(path, ROOT)
    return names


def matching(code, i):
    """The index just past the brace that closes the one at i."""
    depth = 0
    n = len(code)
    while i < n:
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


ROUTINE_TAIL = re.compile(
    r"\)\s*(?:const\b|noexcept(?:\s*\([^()]*\))?|override\b|final\b|mutable\b|&&|&|"
    r"->\s*[\w:<>,\s\*&]+?)*\s*$")


def routines(code):
    """(name, body start, body end) of each routine body in the code."""
    found = []

    def scan(start, end):
        i = start
        header_start = start
        while i < end:
            c = code[i]
            if c in ";}":
                header_start = i + 1
                i += 1
                continue
            if c == "(":
                # Parentheses of a header are skipped whole (default arguments may hold braces).
                depth = 0
                while i < end:
                    if code[i] == "(":
                        depth += 1
                    elif code[i] == ")":
                        depth -= 1
                        if depth == 0:
                            break
                    i += 1
                i += 1
                continue
            if c != "{":
                i += 1
                continue
            header = code[header_start:i].strip()
            close = matching(code, i)
            words = IDENT.findall(header)
            if re.match(r"(?:inline\s+)?namespace\b", header) or header.startswith("extern"):
                scan(i + 1, close - 1)
                header_start = close
            elif re.search(r"\b(class|struct|union)\b", header) and "(" not in header.split(":")[0] \
                    and not re.search(r"\)\s*$", header) and "=" not in header:
                scan(i + 1, close - 1)
                header_start = close
            elif ROUTINE_TAIL.search(header) and "=" not in header.split("(")[0] and words \
                    and words[0] not in ("if", "while", "for", "switch", "return"):
                name = re.search(r"([\w:~]+(?:operator\s*\S+)?)\s*\($", header[:header.find("(") + 1] if "(" in header else "")
                found.append(((name.group(1) if name else header[:40]).strip(), i, close))
                header_start = close
            elif re.search(r"\)\s*:", header) and not re.search(r"\b(class|struct)\b", header):
                # A brace of a constructor's initialiser list: part of the header.
                pass
            else:
                # The initialiser of a variable, an enum: no routine inside.
                header_start = close
            i = close
        return found

    return scan(0, len(code))


def main():
    globals_ = find_globals()
    if "--globals" in sys.argv:
        for name in sorted(globals_):
            print(f"{name}\t{globals_[name]}")
        return
    listing = "--list" in sys.argv
    names = set(globals_)
    total = naming = 0
    rows = []
    for layer in UPPER:
        lt = ln = 0
        for dirpath, _, files in sorted(os.walk(os.path.join(ROOT, layer))):
            for f in sorted(files):
                if not f.endswith(".cpp"):
                    continue
                path = os.path.join(dirpath, f)
                code = strip_code(read(path))
                for name, b, e in routines(code):
                    lt += 1
                    used = set()
                    for m in IDENT.finditer(code, b, e):
                        if m.group(0) not in names:
                            continue
                        k = m.start() - 1
                        while k > b and code[k].isspace():
                            k -= 1
                        if code[k] == "." or code[k - 1:k + 1] in ("->", "::"):
                            continue
                        used.add(m.group(0))
                    if used:
                        ln += 1
                        if listing:
                            print(f"{os.path.relpath(path, ROOT)}\t{name}\t{' '.join(sorted(used))}")
        rows.append((layer, ln, lt))
        total += lt
        naming += ln
    print(f"globals: {len(globals_)}")
    for layer, ln, lt in rows:
        print(f"{layer:8} {ln:5} / {lt:5}  {100.0 * ln / max(lt, 1):5.1f}%")
    print(f"{'all':8} {naming:5} / {total:5}  {100.0 * naming / max(total, 1):5.1f}%")


if __name__ == "__main__":
    main()
