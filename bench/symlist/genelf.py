#!/usr/bin/env python3
"""Writes a 64-bit little-endian x86-64 relocatable ELF file with N symbols
(default 1,000,000) of mixed kinds, bindings, sizes and name lengths."""
import random
import struct
import sys


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "big.o"
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rnd = random.Random(1)

    # Sections: null, .text, .rodata, .data, .bss, .symtab, .strtab, .shstrtab.
    names = [b"", b".text", b".rodata", b".data", b".bss", b".symtab", b".strtab", b".shstrtab"]
    shstrtab = bytearray(b"\0")
    name_off = []
    for nm in names:
        if nm:
            name_off.append(len(shstrtab))
            shstrtab += nm + b"\0"
        else:
            name_off.append(0)

    pkgs = ["runtime", "fmt", "os", "net/http", "encoding/json", "strings", "sync", "main",
            "internal/poll", "vendor/ka.dev/x/text/unicode/norm"]
    strtab = bytearray(b"\0")
    syms = bytearray(b"\0" * 24)  # null entry
    locals_first = []
    globals_ = []
    for i in range(n):
        pkg = rnd.choice(pkgs)
        kind = rnd.random()
        if kind < 0.5:
            name = "%s.%s%d" % (pkg, rnd.choice(["func", "Type.Method", "init", "(*T).M"]), rnd.randrange(1 << 20))
            shndx, size = 1, rnd.randrange(1, 4096)
        elif kind < 0.65:
            name = "%s.str%x" % (pkg, i)
            shndx, size = 2, rnd.randrange(1, 256)
        elif kind < 0.8:
            name = "%s.var%d" % (pkg, i)
            shndx, size = 3, rnd.choice([1, 2, 4, 8, 16, 24, 64])
        elif kind < 0.9:
            name = "%s.zero%d" % (pkg, i)
            shndx, size = 4, rnd.choice([8, 16, 4096])
        elif kind < 0.95:
            name = "%s.common%d" % (pkg, i)
            shndx, size = 0xfff2, 8
        else:
            name = "%s.Extern%d" % (pkg, i)
            shndx, size = 0, 0
        local = shndx not in (0, 0xfff2) and rnd.random() < 0.3
        entry = (name.encode(), shndx, size, rnd.randrange(1 << 24))
        (locals_first if local else globals_).append(entry)

    nlocal = len(locals_first) + 1
    for local, group in ((True, locals_first), (False, globals_)):
        for name, shndx, size, value in group:
            off = len(strtab)
            strtab += name + b"\0"
            bind = 0 if local else (2 if rnd.random() < 0.05 else 1)
            typ = 2 if shndx == 1 else (1 if shndx else 0)
            if shndx == 0:
                value = 0
            syms += struct.pack("<IBBHQQ", off, (bind << 4) | typ, 0, shndx, value, size)

    text = b"\xc3" * 4096
    rodata = b"\0" * 4096
    data = b"\0" * 4096
    body = bytearray()
    off = 64
    layout = {}

    def place(idx, blob, align=8):
        nonlocal off
        pad = (-off) % align
        body.extend(b"\0" * pad)
        off += pad
        layout[idx] = (off, len(blob))
        body.extend(blob)
        off += len(blob)

    place(1, text)
    place(2, rodata)
    place(3, data)
    place(5, bytes(syms))
    place(6, bytes(strtab), 1)
    place(7, bytes(shstrtab), 1)
    pad = (-off) % 8
    body.extend(b"\0" * pad)
    off += pad
    shoff = off

    def sh(i, typ, flags, offset, size, link=0, info=0, align=1, entsize=0):
        return struct.pack("<IIQQQQIIQQ", name_off[i], typ, flags, 0, offset, size, link, info, align, entsize)

    shdrs = bytearray(sh(0, 0, 0, 0, 0, align=0))
    shdrs += sh(1, 1, 0x6, *layout[1], align=16)
    shdrs += sh(2, 1, 0x2, *layout[2], align=16)
    shdrs += sh(3, 1, 0x3, *layout[3], align=16)
    shdrs += sh(4, 8, 0x3, layout[3][0], 1 << 20, align=16)
    shdrs += sh(5, 2, 0, *layout[5], link=6, info=nlocal, align=8, entsize=24)
    shdrs += sh(6, 3, 0, *layout[6])
    shdrs += sh(7, 3, 0, *layout[7])

    ehdr = struct.pack("<4sBBBBB7sHHIQQQIHHHHHH", b"\x7fELF", 2, 1, 1, 0, 0, b"\0" * 7,
                       1, 62, 1, 0, 0, shoff, 0, 64, 0, 0, 64, len(names), 7)
    with open(out, "wb") as f:
        f.write(ehdr)
        f.write(body)
        f.write(shdrs)


if __name__ == "__main__":
    main()
