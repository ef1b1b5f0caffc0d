#!/usr/bin/env python3
"""Writes a tree of generated Ka sources for timing fix.

usage: gen.py DIR [FILES] [FIXED_EVERY]

Every FIXED_EVERY-th file (default 100, so 1%) uses an old interface that
a fix rewrites; the others are already in the standard layout and up to
date. Files go into subdirectories of 100 files each.
"""
import os
import random
import sys


def func(rng, i):
    n = rng.randint(3, 9)
    body = []
    for k in range(n):
        body.append(f"\tif v := values[{k}]; v > limit {{\n\t\ttotal += v * {k + 1}\n\t}} else {{\n"
                    f"\t\ttotal -= v\n\t}}\n")
    return (f"// compute{i} folds the values into a total, scaled by position.\n"
            f"func compute{i}(values []int, limit int) (total int) {{\n"
            + "".join(body) +
            f"\tfor j, v := range values {{\n\t\tif j%2 == 0 {{\n\t\t\tcontinue\n\t\t}}\n"
            f"\t\ttotal += v\n\t}}\n\treturn total\n}}\n")


def record(rng, i):
    fields = ["\tName  string\n", "\tCount int\n", "\tTags  []string\n", "\tNext  *Item%d\n" % i]
    return (f"// Item{i} is one entry of the generated table.\n"
            f"type Item{i} struct {{\n" + "".join(fields) + "}\n\n"
            f"func (it *Item{i}) String() string {{\n"
            f"\treturn fmt.Sprintf(\"%s (%d)\", it.Name, it.Count)\n}}\n")


def source(rng, index, needs_fix):
    parts = [f"// Package gen{index} is generated input for timing the fixer.\n",
             f"package gen{index}\n\n"]
    if needs_fix:
        parts.append("import (\n\t\"fmt\"\n\t\"net\"\n)\n\n")
        parts.append("var addr = net.TCPAddr{net.IPv4(10, 0, 0, 1), 80}\n\n")
    else:
        parts.append("import (\n\t\"fmt\"\n)\n\n")
    parts.append("const limit = 10\n\n")
    for i in range(rng.randint(4, 8)):
        parts.append(record(rng, i) + "\n")
        parts.append(func(rng, i) + "\n")
    text = "".join(parts)
    return text.rstrip("\n") + "\n"


def main():
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    every = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    rng = random.Random(1)
    for n in range(files):
        d = os.path.join(out, f"d{n // 100:03d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{n:05d}.ka"), "w") as f:
            f.write(source(rng, n, n % every == 0))


if __name__ == "__main__":
    main()
