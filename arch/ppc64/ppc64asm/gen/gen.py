#!/usr/bin/env python3
"""Generates the decoder's operation list and instruction-format table.

Reads insts.txt (the readable instruction list, see its header) and writes
../op.h (the Op enumeration) and ../tables.cpp (operation names, operand
descriptions and the format table). Run by hand after editing the list:

    python3 gen.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Named operands: kind, bit pieces (first, last) most significant first, shift.
NAMED = {}
def named(names, kind, pieces, shift=0):
    for n in names.split():
        NAMED[n] = (kind, pieces, shift)

named('RT RS RTp RSp', 'Reg', [(6, 10)])
named('RA', 'Reg', [(11, 15)])
named('RB', 'Reg', [(16, 20)])
named('FRT FRS FRTp FRSp', 'FPReg', [(6, 10)])
named('FRA FRAp', 'FPReg', [(11, 15)])
named('FRB FRBp', 'FPReg', [(16, 20)])
named('FRC', 'FPReg', [(21, 25)])
named('VRT VRS', 'VecReg', [(6, 10)])
named('VRA', 'VecReg', [(11, 15)])
named('VRB', 'VecReg', [(16, 20)])
named('VRC', 'VecReg', [(21, 25)])
named('XT XS', 'VecSReg', [(31, 31), (6, 10)])
named('XA', 'VecSReg', [(29, 29), (11, 15)])
named('XB', 'VecSReg', [(30, 30), (16, 20)])
named('XC', 'VecSReg', [(28, 28), (21, 25)])
named('BT', 'CondRegBit', [(6, 10)])
named('BA BI', 'CondRegBit', [(11, 15)])
named('BB', 'CondRegBit', [(16, 20)])
named('BC', 'CondRegBit', [(21, 25)])
named('BF', 'CondRegField', [(6, 8)])
named('BFA', 'CondRegField', [(11, 13)])
named('BO TO TH MO', 'ImmUnsigned', [(6, 10)])
named('BH', 'ImmUnsigned', [(19, 20)])
named('target', 'PCRel', [(6, 29)], 2)
named('atarget', 'Label', [(6, 29)], 2)
named('BD', 'PCRel', [(16, 29)], 2)
named('BDA', 'Label', [(16, 29)], 2)
named('D', 'Offset', [(16, 31)])
named('DS', 'Offset', [(16, 29)], 2)
named('DQ', 'Offset', [(16, 27)], 4)
named('SI', 'ImmSigned', [(16, 31)])
named('UI', 'ImmUnsigned', [(16, 31)])
named('SPR', 'SpReg', [(16, 20), (11, 15)])
named('SH NB UIMM', 'ImmUnsigned', [(16, 20)])
named('MB', 'ImmUnsigned', [(21, 25)])
named('ME', 'ImmUnsigned', [(26, 30)])
named('sh', 'ImmUnsigned', [(30, 30), (16, 20)])
named('mb me', 'ImmUnsigned', [(26, 26), (21, 25)])
named('EH', 'ImmUnsigned', [(31, 31)])
named('FXM', 'ImmUnsigned', [(12, 19)])
named('CT', 'ImmUnsigned', [(7, 10)])

KINDS = {'r': 'Reg', 'f': 'FPReg', 'v': 'VecReg', 'x': 'VecSReg', 'crb': 'CondRegBit',
         'crf': 'CondRegField', 'spr': 'SpReg', 's': 'ImmSigned', 'u': 'ImmUnsigned',
         'pc': 'PCRel', 'lbl': 'Label', 'off': 'Offset'}
TYPES = ['Unknown', 'PCRel', 'Label', 'Reg', 'CondRegBit', 'CondRegField', 'FPReg',
         'VecReg', 'VecSReg', 'SpReg', 'ImmSigned', 'ImmUnsigned', 'Offset']

# Shorthands for the extended-opcode fields of the instruction forms.
XO_FIELDS = {'X': (21, 30), 'XO': (22, 30), 'A': (26, 30), 'VX': (21, 31), 'VA': (26, 31),
             'VC': (22, 31), 'XX2': (21, 29), 'XX3': (21, 28), 'XX3R': (22, 28), 'MD': (27, 29),
             'MDS': (27, 30), 'DS': (30, 31), 'Z22': (22, 30), 'Z23': (23, 30),
             'XS': (21, 29), 'EVX': (21, 31)}

def fail(lineno, msg):
    sys.exit('insts.txt:%d: %s' % (lineno, msg))

def parse_bits(text, lineno):
    pieces = []
    for p in text.split('|'):
        m = re.fullmatch(r'(\d+)(?::(\d+))?', p)
        if not m:
            fail(lineno, 'bad bit range %r' % text)
        a = int(m.group(1))
        b = int(m.group(2)) if m.group(2) else a
        if not 0 <= a <= b <= 31:
            fail(lineno, 'bad bit range %r' % text)
        pieces.append((a, b))
    return pieces

def field_mask(a, b):
    width = b - a + 1
    return ((1 << width) - 1) << (31 - b)

def parse_operand(tok, lineno):
    # NAME, or [NAME:]kind[bits][<<shift]
    m = re.fullmatch(r'(?:\w+:)?(\w+)\[([\d:|]+)\](?:<<(\d))?', tok)
    if m:
        if m.group(1) not in KINDS:
            fail(lineno, 'unknown operand kind %r' % tok)
        return (KINDS[m.group(1)], parse_bits(m.group(2), lineno), int(m.group(3) or 0))
    if tok in NAMED:
        return NAMED[tok]
    fail(lineno, 'unknown operand %r' % tok)

def expand(name):
    """Expands the optional suffixes [o] (overflow bit) and [.] (record bit)."""
    o = '[o]' in name
    dot = '[.]' in name
    base = name.replace('[o]', '').replace('[.]', '')
    out = []
    for ov in ([0, 1] if o else [None]):
        for rc in ([0, 1] if dot else [None]):
            n = base + ('o' if ov else '') + ('.' if rc else '')
            out.append((n, ov, rc))
    return out

def parse(path):
    entries = []
    for lineno, line in enumerate(open(path), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        if ' | ' not in line:
            fail(lineno, 'missing " | " between operands and encoding')
        left, enc = line.split(' | ', 1)
        parts = left.split(None, 1)
        name = parts[0]
        ops = [t.strip() for t in parts[1].split(',')] if len(parts) > 1 else []
        operands = [parse_operand(t, lineno) for t in ops]
        toks = enc.split()
        if not toks or not toks[0].isdigit():
            fail(lineno, 'encoding must start with the primary opcode')
        fixed = [((0, 5), int(toks[0]))]
        rcbit = 31
        for t in toks[1:]:
            m = re.fullmatch(r'rc@(\d+)', t)
            if m:
                rcbit = int(m.group(1))
                continue
            k, _, v = t.partition('=')
            if not v:
                fail(lineno, 'bad encoding token %r' % t)
            rng = XO_FIELDS.get(k)
            if rng is None:
                rng = parse_bits(k, lineno)
                if len(rng) != 1:
                    fail(lineno, 'bad fixed field %r' % t)
                rng = rng[0]
            fixed.append((rng, int(v, 0)))
        for n, ov, rc in expand(name):
            f = list(fixed)
            if ov is not None:
                f.append(((21, 21), ov))
            if rc is not None:
                f.append(((rcbit, rcbit), rc))
            mask = value = 0
            for (a, b), v in f:
                fm = field_mask(a, b)
                if mask & fm:
                    fail(lineno, '%s: fixed fields overlap' % n)
                if v >> (b - a + 1):
                    fail(lineno, '%s: value %d does not fit bits %d:%d' % (n, v, a, b))
                mask |= fm
                value |= v << (31 - b)
            used = 0
            for kind, pieces, shift in operands:
                for a, b in pieces:
                    fm = field_mask(a, b)
                    if (mask | used) & fm:
                        fail(lineno, '%s: operand bits %d:%d overlap' % (n, a, b))
                    used |= fm
            dontcare = 0xffffffff & ~(mask | used)
            entries.append((n, mask, value, dontcare, operands, lineno))
    return entries

def cname(op):
    return op.upper().replace('.', '_CC')

def main():
    entries = parse(os.path.join(HERE, 'insts.txt'))
    ops = []
    seen = set()
    for e in entries:
        if e[0] not in seen:
            seen.add(e[0])
            ops.append(e[0])
    names = [cname(o) for o in ops]
    if len(set(names)) != len(names):
        sys.exit('operation names collide in C++')
    for e in entries:
        if (e[2] >> 26) in (0, 1, 5, 6, 9, 22) or e[1] & 0xfc000000 != 0xfc000000:
            fail(e[5], '%s: bad primary opcode' % e[0])

    # Reports which entries an earlier entry always wins over.
    shadowed = []
    for i, (n, m, v, _, _, _) in enumerate(entries):
        for j in range(i):
            pm, pv = entries[j][1], entries[j][2]
            if pm & m == pm and v & pm == pv:
                shadowed.append((n, entries[j][0]))
                break

    fields = []
    index = {}
    for e in entries:
        for o in e[4]:
            key = (o[0], tuple(o[1]), o[2])
            if key not in index:
                index[key] = len(fields)
                fields.append(key)

    with open(os.path.join(HERE, '..', 'op.h'), 'w') as f:
        f.write('// Generated by gen/gen.py from gen/insts.txt; do not edit.\n')
        f.write('#pragma once\n\n#include <cstdint>\n\nnamespace ppc64asm {\n\n')
        f.write('// Op is an operation; 0 means nothing was decoded. The names are the\n')
        f.write('// ISA mnemonics upper-cased, with a trailing "." spelled _CC.\n')
        f.write('enum Op : uint16_t {\n')
        for i, n in enumerate(names):
            f.write('  %s = %d,\n' % (n, i + 1))
        f.write('};\n\ninline constexpr int kNumOps = %d;\n' % len(names))
        f.write('inline constexpr int kNumInstFormats = %d;\n\n}  // namespace ppc64asm\n' % len(entries))

    with open(os.path.join(HERE, '..', 'tables.cpp'), 'w') as f:
        f.write('// Generated by gen/gen.py from gen/insts.txt; do not edit.\n')
        f.write('#include "arch/ppc64/ppc64asm/inst.h"\n\nnamespace ppc64asm {\n\n')
        f.write('const char* const opstr[kNumOps + 1] = {\n  "",\n')
        for o in ops:
            f.write('  "%s",\n' % o)
        f.write('};\n\nnamespace {\n\n')
        for i, (kind, pieces, shift) in enumerate(fields):
            bf = ', '.join('{%d, %d}' % (a, b - a + 1) for a, b in pieces)
            f.write('constexpr argField ap%d{Type%s, %d, {{{%s}}, %d}};\n' % (i, kind, shift, bf, len(pieces)))
        f.write('\n}  // namespace\n\n')
        f.write('const instFormat instFormats[kNumInstFormats] = {\n')
        for n, m, v, dc, operands, _ in entries:
            args = ', '.join('&ap%d' % index[(o[0], tuple(o[1]), o[2])] for o in operands)
            f.write('  {%s, 0x%08x, 0x%08x, 0x%08x, {%s}},\n' % (cname(n), m, v, dc, args))
        f.write('};\n\n}  // namespace ppc64asm\n')

    print('%d operations, %d entries, %d operand descriptions, %d never chosen'
          % (len(ops), len(entries), len(fields), len(shadowed)))
    if '-v' in sys.argv:
        for n, by in shadowed:
            print('  %s under %s' % (n, by))

if __name__ == '__main__':
    main()
