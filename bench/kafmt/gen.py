#!/usr/bin/env python3
"""Writes one large Ka file in standard layout to standard output: the
corpus files of DIR without their package clauses and imports, repeated
until the text reaches MB megabytes.

usage: gen.py DIR MB
"""
import os
import re
import sys


def body(path):
    out = []
    in_imports = False
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if in_imports:
                in_imports = line != ")"
                continue
            if line.startswith("import ("):
                in_imports = True
                continue
            if line.startswith("package ") or line.startswith("import "):
                continue
            out.append(line)
    # Removed lines may leave two blank lines in a row; the layout keeps one.
    return re.sub(r"\n{3,}", "\n\n", "\n".join(out)).strip("\n") + "\n"


def main():
    root, mb = sys.argv[1], float(sys.argv[2])
    parts = [body(os.path.join(root, n)) for n in sorted(os.listdir(root)) if n.endswith(".ka")]
    text = "package bench\n"
    chunk = "".join("\n" + p for p in parts)
    while len(text) < mb * 1e6:
        text += chunk
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
