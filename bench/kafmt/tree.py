#!/usr/bin/env python3
"""Writes a tree of Ka sources for timing kafmt over many files: the
formatter's corpus files (those in standard layout and the messy inputs),
taken in turn until there are FILES of them, 100 to a subdirectory.

usage: tree.py CORPUS_DIR OUT_DIR [FILES]
"""
import os
import sys


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    names = sorted(n for n in os.listdir(corpus) if n.endswith((".ka", ".input")))
    texts = []
    for n in names:
        with open(os.path.join(corpus, n), "rb") as f:
            texts.append(f.read())
    for i in range(files):
        d = os.path.join(out, f"d{i // 100:03d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{i:05d}.ka"), "wb") as f:
            f.write(texts[i % len(texts)])


if __name__ == "__main__":
    main()
