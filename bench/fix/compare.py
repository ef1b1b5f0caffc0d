#!/usr/bin/env python3
"""Runs two builds of fix side by side over every Ka source of the repository
(*.ka, *.input, *.golden), each as it is and in variants with code that the
fixes rewrite added, with and without -force context and with -diff, and
reports every run where the two differ in exit status, messages, standard
output or the file they leave.

usage: bench/fix/compare.py OLD-FIX NEW-FIX [ROOT]
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ADDR = "\nvar _ = net.TCPAddr{ip, 80}\n\nfunc local(net T) { _ = net.UDPAddr{a, 0} }\n"
CONFIG = "\nvar _ = printer.Config{m, 8}\n"
EXACT = "\nvar _ exact.Value\n\nfunc uses() { _ = exact.Kind }\n"

# Each variant: imports put after the package clause, code put at the end.
VARIANTS = [
    ("", ""),
    ('import "net"\n', ADDR),
    ('import (\n\t"net"\n\t"ka/printer"\n)\n', ADDR + CONFIG),
    ('import "net"\n', ADDR + "\nvar net = 3\n"),
    ('import "net"\n', "\nvar _ net.Conn\n"),
    ('import "ka.dev/x/tools/ka/exact"\n', EXACT),
    ('import (\n\t"ka.dev/x/tools/ka/types"\n\t"ka.dev/x/tools/ka/exact"\n)\n',
     EXACT + "\nvar exact = 1\n\nfunc taken() { constant := 2; _ = constant }\n"),
    ('import (\n\t"ka.dev/x/net/context"\n\t"net"\n)\n', ADDR),
]

FLAGS = [[], ["-force", "context"], ["-diff"]]


def variant(src, imports, code):
    if not imports and not code:
        return src
    lines = src.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("package "):
            return "\n".join(lines[: i + 1] + ["", imports] + lines[i + 1:]) + code
    return src + code


def run(fix, flags, path):
    p = subprocess.run([fix] + flags + [path], capture_output=True, timeout=60)
    out = p.stdout.replace(path.encode(), b"FILE")
    if "-diff" in flags:
        # The diff's header lines name temporary files.
        out = b"\n".join(l for l in out.split(b"\n") if not l.startswith((b"--- ", b"+++ ")))
    return p.returncode, p.stderr.replace(path.encode(), b"FILE"), out, pathlib.Path(path).read_bytes()


def main():
    old, new = sys.argv[1], sys.argv[2]
    root = pathlib.Path(sys.argv[3] if len(sys.argv) > 3 else ".")
    sources = sorted(
        p for p in root.rglob("*")
        if p.is_file() and p.suffix in (".ka", ".input", ".golden") and not any(part.startswith("build") for part in p.parts)
    )
    work = tempfile.mkdtemp()
    runs = differ = fixed = 0
    try:
        for src in sources:
            text = src.read_text(errors="replace")
            for imports, code in VARIANTS:
                body = variant(text, imports, code)
                for flags in FLAGS:
                    results = []
                    for fix in (old, new):
                        path = os.path.join(work, "a.ka")
                        pathlib.Path(path).write_text(body)
                        results.append(run(fix, flags, path))
                    runs += 1
                    if b": fixed " in results[0][1]:
                        fixed += 1
                    if results[0] != results[1]:
                        differ += 1
                        print("differ: %s %s (variant %d)" % (src, " ".join(flags), VARIANTS.index((imports, code))))
    finally:
        shutil.rmtree(work)
    print("%d runs over %d sources, %d with a fix applied, %d differ" % (runs, len(sources), fixed, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
