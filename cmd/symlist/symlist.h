// symlist lists the symbols of object files, archives and executables:
// one line per symbol with its address, optionally its size, its kind code,
// its name and optionally its type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/internal/objfile/objfile.h"

namespace symlist {

// defineFlags registers -sort, -size, -type and -n, in that order, on the
// program's flag set.
void defineFlags();

// Main runs the command over the program's arguments and returns the exit
// status: 0, or 1 when any file failed. Usage errors end the program with
// status 2.
int Main(int argc, char** argv);

// The sort orders.
enum class Order { Address, Name, None, Size };

// parseOrder maps the text of -sort to an order; false when it names none.
bool parseOrder(std::string_view text, Order* order);

// orderSyms gives the positions of syms in the order order says: the
// listing prints syms[p] for each p in turn. The sorts are not stable.
std::vector<uint32_t> orderSyms(const std::vector<objfile::Sym>& syms, Order order);

// sortSyms sorts syms as order says.
void sortSyms(std::vector<objfile::Sym>& syms, Order order);

struct lineOptions {
  std::string prefix;  // "name:\t" when several files are listed, else empty
  bool printSize = false;
  bool printType = false;
};

// appendLine appends the listing line of s, newline included.
void appendLine(std::string& out, const objfile::Sym& s, const lineOptions& opts);

}  // namespace symlist
