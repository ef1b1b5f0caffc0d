#!/usr/bin/env python3
"""Turns the instruction list x86.list into the decoder program.

Run by hand from this folder after editing the list:

    python3 gen.py

It writes ../op.h (the Op enumeration) and ../tables.cpp (operation names and
the decoder words). The decoder is a graph of nodes over 16-bit words: one
dtIfByte per opcode byte, then per opcode the conditions in a fixed order
(mandatory prefix, fixed ModR/M byte, ModR/M reg field, register or memory
form, 64-bit mode, operand size, address size) down to one chain per form:
dtSetOp, the reads, the operand kinds, dtMatch. Identical nodes are emitted
once and shared.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Node kinds.
dtFail, dtMatch, dtJump, dtIfByte, dtIfRegField, dtIfPrefix, dtIfMode64 = range(7)
dtIfDataSize, dtIfAddrSize, dtIfMem, dtSetOp, dtReadModRM = range(7, 12)
READS = {"ib": 12, "iw": 13, "id": 14, "io": 15, "cb": 16, "cw": 17, "cd": 18, "cp": 19, "cm": 20}

# Operand kinds by manufacturer's notation. The "op" suffix marks a register
# coded in the opcode byte.
KINDS = {
    "1": 21, "3": 22, "AL": 23, "AX": 24, "CL": 25, "CR0-CR7": 26, "CS": 27, "DR0-DR7": 28,
    "DS": 29, "DX": 30, "EAX": 31, "EDX": 32, "ES": 33, "FS": 34, "GS": 35,
    "imm16": 36, "imm32": 37, "imm64": 38, "imm8": 39, "imm8u": 40, "imm16u": 41,
    "m": 42, "m128": 43, "m14/28byte": 44, "m16": 45, "m16&16": 46, "m16&32": 47,
    "m16&64": 48, "m16:16": 49, "m16:32": 50, "m16:64": 51, "m16int": 52, "m2byte": 53,
    "m32": 54, "m32&32": 55, "m32fp": 56, "m32int": 57, "m512byte": 58, "m64": 59,
    "m64fp": 60, "m64int": 61, "m8": 62, "m80bcd": 63, "m80dec": 64, "m80fp": 65,
    "m94/108byte": 66, "mm": 67, "mm1": 68, "mm2": 69, "mm2/m64": 70, "mm/m32": 71,
    "mm/m64": 72, "mem": 73, "moffs16": 74, "moffs32": 75, "moffs64": 76, "moffs8": 77,
    "ptr16:16": 78, "ptr16:32": 79, "r16": 80, "r16op": 81, "r32": 82, "r32/m16": 83,
    "r32/m8": 84, "r32op": 85, "r64": 86, "r64/m16": 87, "r64op": 88, "r8": 89, "r8op": 90,
    "RAX": 91, "RDX": 92, "r/m16": 94, "r/m32": 95, "r/m64": 96, "r/m8": 97,
    "rel16": 102, "rel32": 103, "rel8": 104, "SS": 105, "ST": 106, "ST(i)": 107,
    "Sreg": 108, "TR0-TR7": 109, "xmm": 110, "XMM0": 111, "xmm1": 112, "xmm2": 113,
    "xmm2/m128": 114, "xmm2/m16": 115, "xmm2/m32": 116, "xmm2/m64": 117,
    "xmm/m128": 118, "xmm/m32": 119, "xmm/m64": 120,
    "r/m16!": 121, "r/m32!": 122, "r/m64!": 123,
}
MOFFS = {"moffs8", "moffs16", "moffs32", "moffs64"}


class Form:
    def __init__(self, line_no, text):
        self.line_no = line_no
        self.text = text
        self.prefix = 0          # mandatory prefix byte, 0 for none
        self.opcode = []         # opcode bytes
        self.modrm_byte = None   # fixed ModR/M value
        self.regfield = None     # 0-7 for /digit
        self.modrm = False       # reads a ModR/M byte
        self.reads = []          # read node kinds after the ModR/M
        self.op = ""
        self.args = []
        self.osz = None          # set of operand sizes
        self.asz = None
        self.mode = None         # "!64" or "64"
        self.memform = None      # "mem" or "reg"

    def __repr__(self):
        return "line %d: %s" % (self.line_no, self.text)


def fail(msg):
    sys.exit("gen.py: " + msg)


def parse_line(line_no, line):
    parts = [p.strip() for p in line.split("|")]
    if len(parts) not in (2, 3):
        fail("line %d: want opcode | operation | conditions" % line_no)
    f = Form(line_no, line.strip())
    opcol, inst = parts[0].split(), parts[1]
    conds = parts[2].split() if len(parts) == 3 else []

    name, _, operands = inst.partition(" ")
    f.op = name
    f.args = [a.strip() for a in operands.split(",")] if operands.strip() else []

    reg_in_opcode = None
    plus_i = False
    escape_len = None
    for tok in opcol:
        if tok in ("F3", "F2", "66") and not f.opcode:
            f.prefix = int(tok, 16)
        elif tok == "REX.W":
            conds.append("o64")
        elif tok in ("+rb", "+rw", "+rd", "+ro"):
            reg_in_opcode = tok
        elif tok == "/r":
            f.modrm = True
        elif len(tok) == 2 and tok[0] == "/" and tok[1] in "01234567":
            f.modrm = True
            f.regfield = int(tok[1])
        elif tok in READS:
            f.reads.append(READS[tok])
        else:
            if tok.endswith("+i"):
                tok = tok[:-2]
                plus_i = True
            try:
                b = int(tok, 16)
            except ValueError:
                fail("line %d: bad opcode token %r" % (line_no, tok))
            if escape_len is None:
                if not f.opcode:
                    escape_len = 1 if b != 0x0F else None
                elif f.opcode == [0x0F]:
                    escape_len = 2 if b not in (0x38, 0x3A) else 3
            if escape_len is not None and len(f.opcode) == escape_len:
                f.modrm_byte = b
            else:
                f.opcode.append(b)
                if plus_i:
                    fail("line %d: +i on an opcode byte" % line_no)
    if f.prefix and f.opcode[:1] != [0x0F]:
        fail("line %d: mandatory prefix before a one-byte opcode" % line_no)

    for c in conds:
        if c in ("o16", "o32", "o64"):
            f.osz = (f.osz or set()) | {int(c[1:])}
        elif c in ("a16", "a32", "a64"):
            f.asz = (f.asz or set()) | {int(c[1:])}
        elif c in ("!64", "64"):
            f.mode = c
        elif c in ("mem", "reg"):
            f.memform = c
        else:
            fail("line %d: unknown condition %r" % (line_no, c))

    if any(a in MOFFS for a in f.args):
        f.reads.append(READS["cm"])

    forms = []
    if reg_in_opcode:
        # The first general register operand is the one coded in the opcode.
        for i, a in enumerate(f.args):
            if a in ("r8", "r16", "r32", "r64"):
                f.args[i] = a + "op"
                break
        else:
            fail("line %d: register in opcode without a register operand" % line_no)
        for r in range(8):
            g = clone(f)
            g.opcode[-1] += r
            forms.append(g)
    elif plus_i:
        for r in range(8):
            g = clone(f)
            g.modrm_byte += r
            forms.append(g)
    else:
        forms.append(f)
    for g in forms:
        for a in g.args:
            if a not in KINDS:
                fail("line %d: unknown operand %r" % (line_no, a))
    return forms


def clone(f):
    g = Form(f.line_no, f.text)
    g.__dict__.update({k: (list(v) if isinstance(v, list) else v) for k, v in f.__dict__.items()})
    return g


class Table:
    """Blocks of words with symbolic references to other blocks."""

    def __init__(self):
        self.blocks = []   # list of word lists; an item is an int or ("ref", id)
        self.index = {}

    def intern(self, words):
        key = tuple(words)
        if key not in self.index:
            self.index[key] = len(self.blocks)
            self.blocks.append(list(words))
        return ("ref", self.index[key])

    def layout(self, root):
        # Word 0 is dtFail, the root block starts at word 1.
        order = [root[1]] + [i for i in range(len(self.blocks)) if i != root[1]]
        pos, at = {}, 1
        for i in order:
            pos[i] = at
            at += len(self.blocks[i])
        out = [dtFail]
        for i in order:
            for w in self.blocks[i]:
                out.append(pos[w[1]] if isinstance(w, tuple) else w)
        for w in out:
            if not 0 <= w <= 0xFFFF:
                fail("word out of range")
        return out


FAIL = 0
STAGES = ["prefix", "modrmbyte", "regfield", "memform", "mode", "osz", "asz", "leaf"]


class Builder:
    def __init__(self, opnum):
        self.t = Table()
        self.opnum = opnum

    def target(self, words):
        """A reference for a subtree, or 0 when it is a plain failure."""
        if words == [dtFail]:
            return FAIL
        return self.t.intern(words)

    def opcode_level(self, forms, depth):
        groups = {}
        for f in forms:
            if len(f.opcode) > depth:
                groups.setdefault(f.opcode[depth], []).append(f)
            else:
                fail("%r: opcode ends inside an escape" % f)
        words = [dtIfByte, len(groups)]
        for b in sorted(groups):
            sub = groups[b]
            if all(len(f.opcode) == depth + 1 for f in sub):
                node = self.node(sub, 0, False)
            elif all(len(f.opcode) > depth + 1 for f in sub):
                node = self.opcode_level(sub, depth + 1)
            else:
                fail("byte %02x is both an opcode and an escape" % b)
            words += [b, self.target(node)]
        words.append(dtFail)
        return words

    def node(self, forms, stage, modrm_read):
        """The words of the node deciding among forms from the given stage on."""
        if not forms:
            return [dtFail]
        name = STAGES[stage]
        nxt = stage + 1
        if name == "leaf":
            if len(forms) > 1:
                fail("ambiguous forms:\n  " + "\n  ".join(map(repr, forms)))
            return self.chain(forms[0], modrm_read)
        if name == "prefix":
            if not any(f.prefix for f in forms):
                return self.node(forms, nxt, modrm_read)
            words = [dtIfPrefix, 0]
            for p in (0xF3, 0xF2, 0x66, 0):
                sub = [f for f in forms if f.prefix == p]
                if sub:
                    words[1] += 1
                    words += [p, self.target(self.node(sub, nxt, modrm_read))]
            return words
        if name == "modrmbyte":
            fixed = sorted({f.modrm_byte for f in forms if f.modrm_byte is not None})
            if not fixed:
                return self.node(forms, nxt, modrm_read)
            words = [dtIfByte, len(fixed)]
            for b in fixed:
                sub = [f for f in forms if f.modrm_byte == b]
                words += [b, self.target(self.node(sub, nxt, modrm_read))]
            # The other values fall through to the node right after the pairs.
            rest = [f for f in forms if f.modrm_byte is None]
            return words + self.node(rest, nxt, modrm_read)
        if name == "regfield":
            if not any(f.regfield is not None for f in forms):
                return self.node(forms, nxt, modrm_read)
            words = [dtIfRegField]
            for r in range(8):
                sub = [f for f in forms if f.regfield in (None, r)]
                words.append(self.target(self.node(sub, nxt, True)))
            return words
        if name == "memform":
            if not any(f.memform for f in forms):
                return self.node(forms, nxt, modrm_read)
            words = [dtIfMem]
            for m in ("reg", "mem"):
                sub = [f for f in forms if f.memform in (None, m)]
                words.append(self.target(self.node(sub, nxt, modrm_read)))
            return words
        if name == "mode":
            if not any(f.mode for f in forms):
                return self.node(forms, nxt, modrm_read)
            words = [dtIfMode64]
            for m in ("!64", "64"):
                sub = [f for f in forms if f.mode in (None, m)]
                words.append(self.target(self.node(sub, nxt, modrm_read)))
            return words
        if name in ("osz", "asz"):
            attr = name
            if not any(getattr(f, attr) for f in forms):
                return self.node(forms, nxt, modrm_read)
            words = [dtIfDataSize if name == "osz" else dtIfAddrSize]
            for s in (16, 32, 64):
                sub = [f for f in forms if getattr(f, attr) is None or s in getattr(f, attr)]
                words.append(self.target(self.node(sub, nxt, modrm_read)))
            return words
        raise AssertionError(name)

    def chain(self, f, modrm_read):
        words = [dtSetOp, self.opnum[f.op]]
        if f.modrm and not modrm_read:
            words.append(dtReadModRM)
        words += f.reads
        words += [KINDS[a] for a in f.args]
        words.append(dtMatch)
        return words


def main():
    # ops.txt lists the operations in sections that comment lines separate.
    # Each section is sorted; a later section numbers on after the earlier
    # ones, so operations added later leave every existing number alone.
    ops, section = [], []
    for l in open(os.path.join(HERE, "ops.txt")):
        l = l.strip()
        if l.startswith("#") or not l:
            if section != sorted(section, key=lambda s: s.encode()):
                fail("ops.txt: a section is not sorted")
            ops += section
            section = []
        else:
            section.append(l)
    if section != sorted(section, key=lambda s: s.encode()):
        fail("ops.txt: a section is not sorted")
    ops += section
    if len(set(ops)) != len(ops):
        fail("ops.txt: an operation is listed twice")
    opnum = {name: i + 1 for i, name in enumerate(ops)}

    forms = []
    for n, line in enumerate(open(os.path.join(HERE, "x86.list")), 1):
        line = line.split("#", 1)[0] if line.lstrip().startswith("#") else line
        if not line.strip():
            continue
        for f in parse_line(n, line):
            if f.op not in opnum:
                fail("%r: unknown operation" % f)
            forms.append(f)

    b = Builder(opnum)
    root = b.t.intern(b.opcode_level(forms, 0))
    words = b.t.layout(root)

    used = {f.op for f in forms}
    missing = [o for o in ops if o not in used and o != "PAUSE"]
    if missing:
        print("operations without a form:", " ".join(missing), file=sys.stderr)

    write_header(ops, len(words))
    write_tables(ops, words)
    print("%d forms, %d words" % (len(forms), len(words)))


def write_header(ops, nwords):
    lines = [
        "// Generated by gen/gen.py from gen/ops.txt; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace x86asm {",
        "",
        "// Op is an operation; 0 means none. Numbered in the byte order of the names.",
        "enum Op : uint32_t {",
    ]
    for i, name in enumerate(ops):
        lines.append("  %s = %d," % (name, i + 1))
    lines += ["};", "", "inline constexpr int numOps = %d;" % (len(ops) + 1),
              "", "// Length in words of the decoder program.",
              "inline constexpr int decoderLen = %d;" % nwords, "", "}  // namespace x86asm", ""]
    with open(os.path.join(HERE, "..", "op.h"), "w") as out:
        out.write("\n".join(lines))


def write_tables(ops, words):
    lines = [
        "// Generated by gen/gen.py from gen/x86.list and gen/ops.txt; do not edit.",
        '#include "arch/x86/x86asm/tables.h"',
        "",
        "namespace x86asm {",
        "",
        "const char* const opNames[numOps] = {",
        '    "",',
    ]
    for name in ops:
        lines.append('    "%s",' % name)
    lines += ["};", "", "const uint16_t decoder[decoderLen] = {"]
    for i in range(0, len(words), 12):
        lines.append("    " + " ".join("%d," % w for w in words[i:i + 12]))
    lines += ["};", "", "}  // namespace x86asm", ""]
    with open(os.path.join(HERE, "..", "tables.cpp"), "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
