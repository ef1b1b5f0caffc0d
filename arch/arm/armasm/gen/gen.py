#!/usr/bin/env python3
"""Generates the operation names and the encoding-format table.

Reads mnemonics.txt and formats.txt beside this script and writes
../ops.h (operation constants) and ../tables.cpp (name table, format table).
Run by hand after changing either list: python3 gen.py
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

CONDS = ["EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC", "HI", "LS", "GE",
         "LT", "GT", "LE", "", "ZZ"]
DATA_TYPES = {"F16", "F32", "F64", "S32", "U32", "FXS16", "FXS32", "FXU16",
              "FXU32", "32"}
NUM_OPS = 4592

# Operand kinds by name, with their codes in the format table.
ARG_KINDS = {
    "apsr": 1, "fpscr": 2, "dlane": 3, "rm": 4, "rd_alt": 5, "rm_pair": 6,
    "rd_pair": 7, "rm_alt": 8, "rd": 9, "rd_nzcv": 10, "rn": 11,
    "mem_multi": 12, "rs": 13, "rm_rot": 14, "rm_regshift": 15,
    "rm_shift": 16, "sp": 17, "sd": 18, "vd": 19, "vd_other": 20, "sm": 21,
    "vm": 22, "sn": 23, "vn": 24, "const": 25, "endian": 26, "fbits": 27,
    "zero": 28, "imm24": 29, "lsb": 30, "imm5_32": 31, "imm5_nz": 32,
    "imm_bkpt": 33, "imm16": 34, "vfp_imm": 35, "label24": 36,
    "label_blx": 37, "mem_lit": 40, "width": 42, "mem_rn": 43,
    "mem_rm_noshift": 44, "mem_rm_post_noshift": 45, "mem_rm": 46,
    "mem_rm_offset": 47, "mem_rm_post": 48, "mem_imm12": 49,
    "mem_imm12_offset": 50, "mem_imm12_post": 51, "mem_imm8": 52,
    "mem_imm8_post": 53, "mem_vfp": 54, "option": 55, "reglist": 56,
    "reglist_rd": 57, "reglist2": 58, "imm4_16": 59, "imm5_16": 60,
    "sat4": 61, "sat5": 62, "widthm1": 63,
}


def fail(msg):
    sys.exit("gen.py: " + msg)


def cond_name(mnemonic, cond):
    if cond == "":
        return mnemonic
    parts = mnemonic.split(".")
    for i, p in enumerate(parts):
        if i > 0 and p in DATA_TYPES:
            return ".".join(parts[:i] + [cond] + parts[i:])
    return mnemonic + "." + cond


def read_words(name):
    words = []
    with open(os.path.join(HERE, name)) as f:
        for line in f:
            line = line.split("#", 1)[0]
            words.extend(line.split())
    return words


def build_names():
    names = [None] * NUM_OPS
    groups = []  # (constant name, value)
    v = 16
    for m in read_words("mnemonics.txt"):
        if m.endswith("*"):
            m = m[:-1]
            names[v] = m
            groups.append((m, v))
            v += 1
            continue
        v = (v + 15) // 16 * 16
        for i, c in enumerate(CONDS):
            names[v + i] = cond_name(m, c)
        groups.append((cond_name(m, "EQ"), v))
        v += 16
    if v != NUM_OPS:
        fail("mnemonic list yields %d values, want %d" % (v, NUM_OPS))
    return names, groups


def parse_fields(text):
    if text == "-":
        return 0
    bits = 0
    fields = text.split(",")
    if len(fields) > 4:
        fail("more than four fields: " + text)
    for i, f in enumerate(fields):
        m = re.fullmatch(r"(\d+)@(\d+)", f)
        if not m:
            fail("bad field " + f)
        n, p = int(m.group(1)), int(m.group(2))
        if n == 0 or n + p > 32:
            fail("bad field " + f)
        bits |= (p << 8 | n) << (16 * i)
    return bits


def read_formats(index):
    formats = []
    with open(os.path.join(HERE, "formats.txt")) as f:
        for lineno, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cols = line.split()
            if len(cols) != 6:
                fail("formats.txt:%d: want 6 columns" % lineno)
            op, mask, value, prio, fields, args = cols
            if op not in index:
                fail("formats.txt:%d: unknown operation %s" % (lineno, op))
            mask, value = int(mask, 16), int(value, 16)
            if value & ~mask:
                fail("formats.txt:%d: value has bits outside the mask" % lineno)
            top = mask >> 28
            if top not in (0, 0xF) or (value >> 28) != top:
                fail("formats.txt:%d: condition bits must be all 0 or all 1" % lineno)
            kinds = [] if args == "-" else args.split(",")
            if len(kinds) > 4:
                fail("formats.txt:%d: more than four operands" % lineno)
            for k in kinds:
                if k not in ARG_KINDS:
                    fail("formats.txt:%d: unknown operand kind %s" % (lineno, k))
            formats.append((mask, value, int(prio), op, index[op],
                            parse_fields(fields), kinds))
    return formats


def const_name(name):
    return name.replace(".", "_")


def op_expr(name, value, groups):
    """The operation as a constant of ops.h, plus the condition if any."""
    base = max((v, n) for n, v in groups if v <= value)
    if base[0] == value:
        return const_name(base[1])
    return "Op(%s + %d)" % (const_name(base[1]), value - base[0])


# The decoder looks only at the formats that can match a word's bucket: the
# word's unconditional-space flag, bits 20-27 and bits 4-7. The lists keep
# the table order, so the result is that of a scan of the whole table.
def bucket_key_bits(k):
    uncond = k >> 12
    x = ((k >> 4) & 0xFF) << 20 | (k & 0xF) << 4
    return uncond, x


KEY_MASK = 0x0FF000F0


def write_buckets(formats):
    lists = []
    for k in range(1 << 13):
        uncond, x = bucket_key_bits(k)
        members = []
        for i, (mask, value, *_rest) in enumerate(formats):
            if (mask >> 28 == 0xF) != bool(uncond):
                continue
            if x & mask & KEY_MASK == value & KEY_MASK:
                members.append(i)
        lists.append(members)
    starts, flat, seen = [], [], {}
    for members in lists:
        key = tuple(members)
        if key not in seen:
            seen[key] = len(flat)
            flat.extend(members + [0xFFFF])
        starts.append(seen[key])
    with open(os.path.join(OUT, "buckets.cpp"), "w") as f:
        f.write("// Code generated by gen/gen.py from gen/formats.txt; DO NOT EDIT.\n\n")
        f.write("#include \"arch/arm/armasm/tables.h\"\n\nnamespace armasm {\n\n")
        f.write("const uint16_t formatLists[%d] = {\n" % len(flat))
        for i in range(0, len(flat), 16):
            f.write("    " + ", ".join(str(v) for v in flat[i:i + 16]) + ",\n")
        f.write("};\n\nconst uint16_t formatBuckets[%d] = {\n" % len(starts))
        for i in range(0, len(starts), 16):
            f.write("    " + ", ".join(str(v) for v in starts[i:i + 16]) + ",\n")
        f.write("};\n\n}  // namespace armasm\n")
    print("%d buckets, %d list entries" % (len(starts), len(flat)))


def main():
    names, groups = build_names()
    index = {n: v for v, n in enumerate(names) if n is not None}
    formats = read_formats(index)

    with open(os.path.join(OUT, "ops.h"), "w") as f:
        f.write("// Code generated by gen/gen.py from gen/mnemonics.txt; DO NOT EDIT.\n")
        f.write("//\n// The first value of every operation group: the EQ member of a\n")
        f.write("// conditional group, or the only value of an unconditional operation.\n")
        f.write("#pragma once\n\n#include <cstdint>\n\nnamespace armasm {\n\n")
        f.write("enum Op : uint16_t {\n")
        for n, v in groups:
            f.write("  %s = %d,\n" % (const_name(n), v))
        f.write("};\n\n// Number of entries in the name table.\n")
        f.write("constexpr int numOps = %d;\n\n}  // namespace armasm\n" % NUM_OPS)

    with open(os.path.join(OUT, "tables.cpp"), "w") as f:
        f.write("// Code generated by gen/gen.py from gen/mnemonics.txt and gen/formats.txt;\n")
        f.write("// DO NOT EDIT.\n\n#include \"arch/arm/armasm/tables.h\"\n\n")
        f.write("namespace armasm {\n\n")
        f.write("const char* const opNames[numOps] = {\n")
        for v, n in enumerate(names):
            if n is not None:
                f.write("    /* %4d */ \"%s\",\n" % (v, n))
            else:
                f.write("    /* %4d */ nullptr,\n" % v)
        f.write("};\n\n")
        f.write("const instFormat instFormats[numFormats] = {\n")
        for mask, value, prio, op, _, bits, kinds in formats:
            ks = ", ".join("arg_" + k for k in kinds)
            f.write("    {0x%08x, 0x%08x, %d, %s, 0x%x, {%s}},\n"
                    % (mask, value, prio, op_expr(op, index[op], groups), bits, ks))
        f.write("};\n\n}  // namespace armasm\n")

    with open(os.path.join(OUT, "argkinds.h"), "w") as f:
        f.write("// Code generated by gen/gen.py; DO NOT EDIT.\n//\n")
        f.write("// Operand kinds of the format table.\n#pragma once\n\n")
        f.write("#include <cstdint>\n\nnamespace armasm {\n\n")
        f.write("enum argKind : uint8_t {\n  arg_none = 0,\n")
        for k, c in sorted(ARG_KINDS.items(), key=lambda kv: kv[1]):
            f.write("  arg_%s = %d,\n" % (k, c))
        f.write("};\n\n}  // namespace armasm\n")

    write_buckets(formats)
    print("%d operations named, %d formats" % (len(index), len(formats)))


if __name__ == "__main__":
    main()
