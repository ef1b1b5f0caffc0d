// The per-architecture functions the table of architectures refers to
// beyond the public decoder functions.
#pragma once

#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult plain_x86_16(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                          binary::ByteOrder order);
DisasmResult plain_386(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                       binary::ByteOrder order);
DisasmResult plain_amd64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                         binary::ByteOrder order);
DisasmResult plain_arm(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                       binary::ByteOrder order);
DisasmResult plain_ppc64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                         binary::ByteOrder order);

bool x86BranchTo(std::span<const uint8_t> insn, uint64_t pc, uint64_t target);
bool armBranchTo(std::span<const uint8_t> insn, uint64_t pc, uint64_t target);

}  // namespace objfile
