// A small writer of Plan 9 a.out images for tests: the header, text and
// data, then a symbol table of value, type byte (high bit set) and name or
// path, then the line table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/binary/binary.h"
#include "lib/plan9obj/plan9obj.h"

namespace plan9obj::testwriter {

struct Entry {
  uint64_t value = 0;
  char type = 0;
  std::string name;             // for every type but z and Z
  std::vector<uint16_t> path = {};  // for z and Z: indexes of file-name entries
};

struct Image {
  uint32_t magic = Magic386;
  std::vector<uint8_t> text;
  std::vector<uint8_t> data;
  uint32_t bss = 0;
  uint64_t entry = 0;
  std::vector<Entry> syms;
  std::vector<uint8_t> pcln;
};

inline void putBE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> symbolTable(const Image& im) {
  std::vector<uint8_t> t;
  int width = (im.magic & Magic64) ? 8 : 4;
  for (const Entry& e : im.syms) {
    putBE(t, e.value, width);
    t.push_back(static_cast<uint8_t>(e.type | 0x80));
    if (e.type == 'z' || e.type == 'Z') {
      t.push_back(0);
      for (uint16_t i : e.path) putBE(t, i, 2);
      putBE(t, 0, 2);
    } else {
      t.insert(t.end(), e.name.begin(), e.name.end());
      t.push_back(0);
    }
  }
  return t;
}

inline std::vector<uint8_t> write(const Image& im) {
  std::vector<uint8_t> syms = symbolTable(im);
  std::vector<uint8_t> out;
  putBE(out, im.magic, 4);
  putBE(out, im.text.size(), 4);
  putBE(out, im.data.size(), 4);
  putBE(out, im.bss, 4);
  putBE(out, syms.size(), 4);
  putBE(out, (im.magic & Magic64) ? 0 : im.entry, 4);
  putBE(out, 0, 4);  // sp/pc table size, unused
  putBE(out, im.pcln.size(), 4);
  if (im.magic & Magic64) putBE(out, im.entry, 8);
  out.insert(out.end(), im.text.begin(), im.text.end());
  out.insert(out.end(), im.data.begin(), im.data.end());
  out.insert(out.end(), syms.begin(), syms.end());
  out.insert(out.end(), im.pcln.begin(), im.pcln.end());
  return out;
}

// The fixture of one architecture: code a disassembler can read, data,
// local and global symbols of each kept letter, the entries that are not
// listed (file names, a path, automatics, parameters), and marker symbols
// around a line table at the end of the code.
inline Image program(uint32_t magic) {
  Image im;
  im.magic = magic;
  uint64_t base = ((magic & Magic64) ? 0x200000 : 0x1000) + ((magic & Magic64) ? 40 : 32);
  if (magic == MagicARM) {
    // ADD R2, R1, R0; BX LR; MOV R0, #0; BX LR
    im.text = {0x00, 0x20, 0x81, 0xe0, 0x1e, 0xff, 0x2f, 0xe1, 0x00, 0x00, 0xa0, 0xe3, 0x1e, 0xff, 0x2f, 0xe1};
  } else {
    // push bp; mov bp, sp; pop bp; ret; then xor ax, ax; ret and padding
    im.text = {0x55, 0x89, 0xe5, 0x5d, 0xc3, 0x31, 0xc0, 0xc3};
    if (magic & Magic64) im.text = {0x55, 0x48, 0x89, 0xe5, 0x5d, 0xc3, 0x31, 0xc0, 0xc3, 0x90, 0x90, 0x90};
  }
  while (im.text.size() % 4) im.text.push_back(0);
  uint64_t helper = base + (magic == MagicARM ? 8 : (magic & Magic64) ? 6 : 5);
  uint64_t tables = base + im.text.size();
  std::vector<uint8_t> pcln = {0xfb, 0xff, 0xff, 0xff, 0, 0, 1, 4};
  std::vector<uint8_t> symtab = {1, 2, 3, 4};
  im.text.insert(im.text.end(), pcln.begin(), pcln.end());
  im.text.insert(im.text.end(), symtab.begin(), symtab.end());
  im.data = {1, 0, 0, 0, 2, 0, 0, 0};
  im.bss = 16;
  im.entry = base;
  uint64_t data = base + im.text.size();
  uint64_t bss = data + im.data.size();
  im.syms = {
      {0, 'f', "/"},
      {0, 'f', "prog.c"},
      {1, 'z', "", {1, 2}},
      {base, 'T', "main"},
      {base + 2, 'a', "x"},  // inside main: must not end its size
      {16, 'p', "y"},
      {helper, 't', "helper"},
      {tables, 'd', "runtime.pclntab"},
      {tables + 8, 'd', "runtime.epclntab"},
      {tables + 8, 'd', "runtime.symtab"},
      {tables + 12, 'd', "runtime.esymtab"},
      {data, 'D', "counter"},
      {data + 4, 'd', "hidden"},
      {bss, 'B', "zeroed"},
      {bss + 8, 'b', "scratch"},
      {bss + 8, 'b', "scratch2"},
      {data + 4, 'Z', "", {3}},
  };
  return im;
}

}  // namespace plan9obj::testwriter
