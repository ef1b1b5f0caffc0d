#!/usr/bin/env python3
"""Writes a freestanding C file of N functions (default 20000) with mixed
arithmetic, loops, static tables and calls, to compile into a large
program for any target."""
import random
import sys


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "big.c"
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rnd = random.Random(1)
    parts = []
    for i in range(n):
        body = []
        for _ in range(rnd.randint(3, 12)):
            a, b = rnd.choice("xyz"), rnd.choice("xyz")
            op = rnd.choice(["+", "-", "*", "^", "&", "|", "<<", "/"])
            if op == "/":
                body.append(f"  if ({b}) {a} = {a} / ({b} | 1);")
            elif op == "<<":
                body.append(f"  {a} = {a} << ({b} & 7);")
            else:
                body.append(f"  {a} = {a} {op} {b} + {rnd.randint(0, 100000)};")
        body.append("  for (int k = 0; k < x % 17; k++) { y += t[k & 15] * k; t[(k * 3) & 15] ^= z; }")
        if i:
            body.append(f"  z += f{rnd.randint(0, i)}(y, z);")
        parts.append(f"long f{i}(long x, long y) {{\n  long z = x ^ {i};\n  static long t[16];\n"
                     + "\n".join(body) + "\n  return x + y + z;\n}\n")
    parts.append(f"long _start(void) {{ return f{n - 1}(1, 2); }}\n")
    with open(out, "w") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main()
