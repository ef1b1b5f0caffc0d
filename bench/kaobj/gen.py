#!/usr/bin/env python3
"""Writes toolchain object archives, and ELF files with as many symbols.

usage: gen.py archive OUT [SYMBOLS]   an archive of about SYMBOLS symbols
       gen.py elf OUT [SYMBOLS]       an ELF relocatable with SYMBOLS symbols
       gen.py sample OUT              the small archive of samples/kaobj

The archive holds a package definition and members of 2000 symbols each:
functions with relocations, program-counter tables and function data,
read-only and writable data, a few static symbols, and references to
symbols defined nowhere in the archive.
"""
import random
import struct
import sys

STEXT, SRODATA, SNOPTRDATA, SDATA, SBSS = 1, 8, 28, 30, 31
R_ADDR, R_CALL, R_PCREL = 1, 8, 15


def varint(v):
    u = ((v << 1) ^ (v >> 63)) & 0xFFFFFFFFFFFFFFFF
    out = bytearray()
    while u >= 0x80:
        out.append((u & 0x7F) | 0x80)
        u >>= 7
    out.append(u)
    return bytes(out)


def string(s):
    b = s.encode()
    return varint(len(b)) + b


class Object:
    """One object file: symbols are (kind, name, version, size, type,
    data length, relocations, function); relocations are (offset, size,
    type, add, target name, target version)."""

    def __init__(self, arch="386", imports=()):
        self.arch = arch
        self.imports = list(imports)
        self.syms = []
        self.refs = {}

    def ref(self, name, version=0):
        if name is None:
            return 0
        key = (name, version)
        if key not in self.refs:
            self.refs[key] = len(self.refs) + 1
        return self.refs[key]

    def add(self, kind, name, version=0, size=0, typ=None, datalen=None, relocs=(), func=None):
        self.syms.append((kind, name, version, size, typ, size if datalen is None else datalen,
                          list(relocs), func))

    def encode(self):
        body = bytearray()
        data_len = 0
        for kind, name, version, size, typ, datalen, relocs, func in self.syms:
            self.ref(name, version)
            self.ref(typ)
            data_len += datalen
            body += b"\xfe" + varint(kind) + varint(self.ref(name, version)) + varint(0)
            body += varint(size) + varint(self.ref(typ)) + varint(datalen)
            body += varint(len(relocs))
            for off, rsize, rtype, add, target, tver in relocs:
                body += varint(off) + varint(rsize) + varint(rtype) + varint(add)
                body += varint(self.ref(target, tver))
            if kind == STEXT:
                args, frame, tables, funcdata, files = func
                body += varint(args) + varint(frame) + varint(0) + varint(0) + varint(0)
                pcsp, pcfile, pcline = tables[:3]
                body += varint(pcsp) + varint(pcfile) + varint(pcline)
                body += varint(len(tables) - 3) + b"".join(varint(n) for n in tables[3:])
                data_len += sum(tables)
                body += varint(len(funcdata))
                body += b"".join(varint(self.ref(fd)) for fd in funcdata)
                body += b"".join(varint(8 * i) for i in range(len(funcdata)))
                body += varint(len(files)) + b"".join(varint(self.ref(f)) for f in files)
        out = bytearray(f"ka object windows {self.arch}\n!\n".encode())
        out += b"\x00\x00ka17ld\x01"
        out += b"".join(string(i) for i in self.imports) + string("")
        for (name, version), _ in sorted(self.refs.items(), key=lambda kv: kv[1]):
            out += b"\xfe" + string(name) + varint(version)
        out += b"\xff" + varint(data_len) + varint(0) * 5
        out += b"\xcc" * data_len
        out += body + b"\xff\xffka17ld"
        return bytes(out)


def archive(members):
    out = bytearray(b"!<arch>\n")
    for name, contents in members:
        out += name.encode().ljust(16) + b"0".ljust(12) + b"0".ljust(6) + b"0".ljust(6)
        out += b"644".ljust(8) + str(len(contents)).encode().ljust(10) + b"`\n"
        out += contents
        if len(contents) % 2:
            out += b"\n"
    return bytes(out)


def member(rng, m, count):
    o = Object(imports=["runtime", "fmt"])
    for i in range(count):
        r = rng.random()
        name = f'"".f{m}_{i}'
        if r < 0.6:
            size = rng.randint(16, 200)
            relocs = [(rng.randrange(size - 4), 4, R_CALL, 0, f'"".f{rng.randrange(20)}_{rng.randrange(count)}', 0)
                      for _ in range(rng.randint(0, 3))]
            relocs.append((0, 4, R_CALL, 0, f"runtime.helper{rng.randrange(50)}", 0))
            func = (rng.randint(0, 64), rng.randint(0, 256), [3, 2, 4, 2], ["gclocals." + name], ["src/m.ka"])
            version = 1 if rng.random() < 0.1 else 0
            o.add(STEXT, name, version, size, "type.func()", relocs=relocs, func=func)
        elif r < 0.8:
            o.add(SRODATA, f'"".str{m}_{i}', 0, rng.randint(1, 64), "type.string")
        elif r < 0.95:
            o.add(SDATA, f'"".var{m}_{i}', 0, 8, "type.int", relocs=[(0, 8, R_ADDR, 0, f'"".str{m}_0', 0)])
        else:
            o.add(SBSS, f'"".bss{m}_{i}', 0, rng.randint(8, 4096), "type.buf", datalen=0)
    return o.encode()


def gen_archive(out, symbols):
    rng = random.Random(1)
    per = 2000
    members = [("__.PKGDEF", b"package bench\n" + b"x" * 1001)]
    for m in range((symbols + per - 1) // per):
        members.append((f"m{m}.o", member(rng, m, min(per, symbols - m * per))))
    with open(out, "wb") as f:
        f.write(archive(members))


def gen_elf(out, symbols):
    """An x86-64 relocatable: .text, .symtab, .strtab, .shstrtab."""
    rng = random.Random(1)
    strtab = bytearray(b"\x00")
    syms = [bytes(24)]
    addr = 0
    for i in range(symbols):
        name = f"pkg.f{i // 2000}_{i % 2000}".encode()
        off = len(strtab)
        strtab += name + b"\x00"
        size = rng.randint(16, 200)
        syms.append(struct.pack("<IBBHQQ", off, (1 << 4) | 2, 0, 1, addr, size))  # global function
        addr += size
    text = b"\xcc" * addr
    shstr = b"\x00.text\x00.symtab\x00.strtab\x00.shstrtab\x00"
    body = bytearray()
    offs = {}
    for key, blob in (("text", text), ("symtab", b"".join(syms)), ("strtab", bytes(strtab)), ("shstr", shstr)):
        while (64 + len(body)) % 8:
            body += b"\x00"
        offs[key] = 64 + len(body)
        body += blob
    while (64 + len(body)) % 8:
        body += b"\x00"
    shoff = 64 + len(body)

    def sh(name, typ, flags, off, size, link=0, info=0, align=1, entsize=0):
        return struct.pack("<IIQQQQIIQQ", name, typ, flags, 0, off, size, link, info, align, entsize)

    shdrs = sh(0, 0, 0, 0, 0)
    shdrs += sh(1, 1, 6, offs["text"], len(text), align=16)
    shdrs += sh(7, 2, 0, offs["symtab"], 24 * len(syms), link=3, info=1, align=8, entsize=24)
    shdrs += sh(15, 3, 0, offs["strtab"], len(strtab))
    shdrs += sh(23, 3, 0, offs["shstr"], len(shstr))
    ident = b"\x7fELF\x02\x01\x01" + bytes(9)
    hdr = ident + struct.pack("<HHIQQQIHHHHHH", 1, 62, 1, 0, 0, shoff, 0, 64, 0, 0, 64, 5, 4)
    with open(out, "wb") as f:
        f.write(hdr + bytes(body) + shdrs)


def gen_sample(out):
    """Two objects of a small package: a function calling into another
    package, a static helper in each object, data and a read-only table."""
    a = Object(imports=["fmt", "strings"])
    a.add(STEXT, '"".main', 0, 96, "type.func()",
          relocs=[(10, 4, R_CALL, 0, "fmt.Println", 0), (30, 4, R_CALL, 0, '"".helper', 1),
                  (50, 4, R_PCREL, 8, '"".greeting', 0), (70, 4, R_CALL, 0, "runtime.morestack", 0)],
          func=(0, 48, [6, 3, 9, 2], ["gclocals.main"], ["hello/main.ka"]))
    a.add(STEXT, '"".helper', 1, 32, "type.func(int) int",
          relocs=[(12, 4, R_CALL, 0, "strings.Repeat", 0)],
          func=(16, 8, [2, 2, 3], [], ["hello/main.ka"]))
    a.add(SRODATA, '"".greeting', 0, 13, "type.string")
    b = Object(imports=["os"])
    b.add(STEXT, '"".helper', 1, 24, "type.func()",
          relocs=[(4, 4, R_CALL, 0, "os.Exit", 0)],
          func=(0, 0, [2, 2, 2], [], ["hello/exit.ka"]))
    b.add(SDATA, '"".counter', 0, 8, "type.int", relocs=[(0, 8, R_ADDR, 0, '"".greeting', 0)])
    b.add(SNOPTRDATA, '"".limits', 0, 16, "type.[2]int")
    b.add(SBSS, '"".buffer', 0, 4096, "type.[4096]uint8", datalen=0)
    b.add(43, "hostobj.marker", 0, 0)
    with open(out, "wb") as f:
        f.write(archive([("__.PKGDEF", b"package main\n"), ("main.o", a.encode()), ("exit.o", b.encode())]))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    what, out = sys.argv[1], sys.argv[2]
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
    if what == "archive":
        gen_archive(out, n)
    elif what == "elf":
        gen_elf(out, n)
    elif what == "sample":
        gen_sample(out)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
