#include <gtest/gtest.h>

#include "cmd/internal/objfile/disasm.h"
#include "lib/io/io.h"

namespace objfile {
namespace {

using binary::ByteOrder;

// Each architecture name of the tables decodes code of its own, laid out
// in the byte order the tables give for it, to the toolchain's text and to
// the decoder's plain text. The same bytes mean different things to 386 and
// amd64, and ppc64 and ppc64le hold one word in opposite orders.
TEST(Disasm, EachNameDecodesItsOwnCode) {
  struct {
    const char* arch;
    std::vector<uint8_t> code;
    const char* text;
    const char* plain;
    int size;
  } cases[] = {
      {"386", {0x48, 0x8B, 0x45, 0xF8}, "DECL AX", "DEC EAX", 1},
      {"amd64", {0x48, 0x8B, 0x45, 0xF8}, "MOVQ -0x8(BP), AX", "MOV RAX, [RBP-0x8]", 4},
      {"arm", {0x02, 0x00, 0x81, 0xE0}, "ADD R2, R1, R0", "ADD R0, R1, R2", 4},
      {"ppc64", {0x38, 0x60, 0x00, 0x05}, "MOVD $5, R3", "li r3, 5", 4},
      {"ppc64le", {0x05, 0x00, 0x60, 0x38}, "MOVD $5, R3", "li r3, 5", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arch);
    ASSERT_EQ(disasms().count(c.arch), 1u);
    ASSERT_EQ(byteOrders().count(c.arch), 1u);
    ByteOrder order = byteOrders().at(c.arch);
    DisasmResult r = disasms().at(c.arch)(c.code, 0x1000, nullptr, order);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.size, c.size);
    DisasmResult p = plainDisasms().at(c.arch)(c.code, 0x1000, nullptr, order);
    EXPECT_EQ(p.text, c.plain);
    EXPECT_EQ(p.size, c.size);
  }
  // 16-bit code has a plain printer but no name in object files.
  std::vector<uint8_t> mov16 = {0x8B, 0x00};
  EXPECT_EQ(disasms().count("x86-16"), 0u);
  EXPECT_EQ(plainDisasms().at("x86-16")(mov16, 0, nullptr, ByteOrder::LittleEndian).text, "MOV AX, [BX+SI]");
  // s390x code has its byte order but no decoder.
  EXPECT_EQ(disasms().count("s390x"), 0u);
  EXPECT_EQ(plainDisasms().count("s390x"), 0u);
  EXPECT_EQ(byteOrders().at("s390x"), ByteOrder::BigEndian);
  // Every decoder of the table has its byte order and its plain printer.
  for (const auto& [name, fn] : disasms()) {
    EXPECT_EQ(byteOrders().count(name), 1u) << name;
    EXPECT_EQ(plainDisasms().count(name), 1u) << name;
  }
}

TEST(Disasm, TextReader) {
  const uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  textReader r{code, 0x1000};
  uint8_t buf[4] = {};
  struct {
    int64_t off;
    size_t n;
    errors::Error err;
    uint8_t first;
  } cases[] = {
      {0x1004, 4, {}, 5},
      {0x1000, 4, {}, 1},
      {0x1006, 2, io::ErrUnexpectedEOF, 7},
      {0x1007, 1, io::ErrUnexpectedEOF, 8},
      {0x1008, 0, io::EOF_, 0},
      {0xFFF, 0, io::EOF_, 0},
      {-1, 0, io::EOF_, 0},
      {INT64_MIN, 0, io::EOF_, 0},
  };
  for (auto& c : cases) {
    buf[0] = 0;
    errors::Result<size_t> res = r.ReadAt(buf, c.off);
    EXPECT_EQ(res.value, c.n) << c.off;
    EXPECT_EQ(res.err, c.err) << c.off << " " << res.err.message();
    EXPECT_EQ(buf[0], c.first) << c.off;
  }
  // A reader whose code ends at the top of the address space.
  textReader top{code, UINT64_MAX - 7};
  EXPECT_EQ(top.ReadAt(buf, INT64_MAX).err, io::EOF_);
}

DisasmResult arm(std::vector<uint8_t> code, uint64_t pc, const lookupFunc& lookup = nullptr) {
  return disasm_arm(code, pc, lookup, ByteOrder::BigEndian);  // the order is not consulted
}

TEST(Disasm, ARM) {
  struct {
    std::vector<uint8_t> code;
    const char* text;
    int size;
  } cases[] = {
      {{0x02, 0x00, 0x81, 0xE0}, "ADD R2, R1, R0", 4},
      {{0x70, 0x00, 0x20, 0x01}, "?", 4},  // breakpoint with a condition
      {{0x02, 0x00, 0x81}, "?", 4},        // truncated
      {{}, "?", 4},
      // A literal load reads the word from the code itself.
      {{0x00, 0x00, 0x9F, 0xE5, 0xAA, 0xAA, 0xAA, 0xAA, 0x78, 0x56, 0x34, 0x12},
       "MOVW $0x12345678, R0", 4},
      // ... and leaves the operand alone when the word is past the end.
      {{0x00, 0x00, 0x9F, 0xE5, 0xAA, 0xAA, 0xAA, 0xAA, 0x78, 0x56}, "MOVW (R15), R0", 4},
  };
  for (auto& c : cases) {
    DisasmResult r = arm(c.code, 0x1000);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.size, c.size);
  }
  lookupFunc lookup = [](uint64_t a) -> std::pair<std::string, uint64_t> {
    if (a == 0x1008) return {"main.f", 0x1008};
    return {};
  };
  EXPECT_EQ(arm({0x00, 0x00, 0x00, 0xEB}, 0x1000, lookup).text, "BL main.f(SB)");
  EXPECT_EQ(arm({0x00, 0x00, 0x00, 0xEB}, 0x1000).text, "BL 0x1008");
  std::vector<uint8_t> add = {0x02, 0x00, 0x81, 0xE0};
  EXPECT_EQ(plainDisasms().at("arm")(add, 0, nullptr, ByteOrder::LittleEndian).text,
            "ADD R0, R1, R2");
}

}  // namespace
}  // namespace objfile

namespace objfile {
namespace {

// Listings of relocatable objects name an address only when the
// instruction branches to it, so the check must tell branches from
// instructions whose immediates happen to look like targets.
TEST(Disasm, BranchTo) {
  struct {
    const char* arch;
    std::vector<uint8_t> insn;
    uint64_t pc, target;
    bool want;
  } cases[] = {
      {"amd64", {0xe8, 0xf3, 0xff, 0xff, 0xff}, 8, 0, true},   // CALL back to 0
      {"amd64", {0xe8, 0xf3, 0xff, 0xff, 0xff}, 8, 1, false},
      {"amd64", {0xeb, 0xfe}, 0x10, 0x10, true},               // JMP to itself
      {"amd64", {0x83, 0xe7, 0x03}, 5, 3, false},              // ANDL $3, DI
      {"amd64", {0x0f, 0x84, 0x10, 0x00, 0x00, 0x00}, 0, 0x16, true},
      {"386", {0xb8, 0x20, 0x00, 0x00, 0x00}, 0x40, 0x20, false},  // MOVL $0x20, AX
      {"arm", {0xfc, 0xff, 0xff, 0xeb}, 8, 0, true},           // BL back to 0
      {"arm", {0xfc, 0xff, 0xff, 0xeb}, 8, 4, false},
      {"arm", {0x00, 0x00, 0x9f, 0xe5}, 0, 8, false},          // LDR R0, [PC]
      {"arm", {0xff, 0xff, 0xff, 0xfb}, 0, 6, true},           // BLX, half-word bit set
      {"arm", {0xfc, 0xff, 0xff}, 8, 0, false},                // cut short
  };
  for (auto& c : cases) {
    const archInfo* a = findArch(c.arch);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->branchTo, nullptr);
    EXPECT_EQ(a->branchTo(c.insn, c.pc, c.target), c.want) << c.arch << " " << c.target;
  }
  // The PPC64 printers name branch targets only.
  EXPECT_EQ(findArch("ppc64")->branchTo, nullptr);
  EXPECT_EQ(findArch("mips"), nullptr);
}

}  // namespace
}  // namespace objfile
