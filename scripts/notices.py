#!/usr/bin/env python3
"""Reads and writes lines of resources/NOTICES.TXT (text n = line n).

NOTICES.TXT itself is the source of the wording; this helper only makes its
control bytes readable and lets a batch of lines be set at once.

  notices.py show N [M]      print texts N..M with control bytes as {names}
  notices.py apply FILE      set the lines listed in FILE, one "N<TAB>text" a
                             line ("#" starts a comment line); {names} become
                             control bytes, other lines stay as they are
  notices.py blanks N M      list the numbers in N..M whose line is blank

Control-byte names: {SL} 3 schedule/log word, {EMP} 5 employee term,
{PRJ} 16 project term, {PRJ10} 17 project term in 10 columns, {PRJ7} 18
project term in 7 columns, {LOGTYPE} 19 first log type name, {TYPE2} 24
second configurable type name. The file is Windows-1252 with LF line ends.
"""
import os
import sys

NAMES = {"SL": 3, "EMP": 5, "PRJ": 16, "PRJ10": 17, "PRJ7": 18, "LOGTYPE": 19, "TYPE2": 24}
BYTES = {v: k for k, v in NAMES.items()}
HERE = os.path.dirname(os.path.abspath(__file__))
FILE = os.path.join(HERE, "..", "resources", "NOTICES.TXT")


def read_lines():
    if not os.path.exists(FILE):
        return []
    data = open(FILE, "rb").read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [l[:-1] if l.endswith(b"\r") else l for l in lines]


def write_lines(lines):
    with open(FILE, "wb") as f:
        for l in lines:
            f.write(l + b"\n")


def encode(text):
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "{":
            j = text.find("}", i)
            if j > 0 and text[i + 1:j] in NAMES:
                out.append(NAMES[text[i + 1:j]])
                i = j + 1
                continue
        out += text[i].encode("cp1252")
        i += 1
    return bytes(out)


def decode(line):
    return "".join("{%s}" % BYTES[b] if b in BYTES else bytes([b]).decode("cp1252", "replace") for b in line)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    lines = read_lines()
    if argv[1] == "show":
        a = int(argv[2])
        b = int(argv[3]) if len(argv) > 3 else a
        for n in range(a, b + 1):
            print("%d\t%s" % (n, decode(lines[n - 1]) if n <= len(lines) else "<none>"))
    elif argv[1] == "blanks":
        a, b = int(argv[2]), int(argv[3])
        print(" ".join(str(n) for n in range(a, b + 1) if n > len(lines) or not lines[n - 1].strip()))
    elif argv[1] == "apply":
        for raw in open(argv[2], encoding="utf-8"):
            raw = raw.rstrip("\n")
            if not raw.strip() or raw.startswith("#"):
                continue
            num, _, text = raw.partition("\t")
            n = int(num)
            while len(lines) < n:
                lines.append(b"")
            lines[n - 1] = encode(text)
        write_lines(lines)
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
