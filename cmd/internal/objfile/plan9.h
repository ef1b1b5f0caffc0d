// The Plan 9 adapter, its table look-ups, and the adapter over any
// random-access data for callers that hold the bytes already.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmd/internal/objfile/objfile.h"
#include "lib/io/io.h"
#include "lib/plan9obj/plan9obj.h"

namespace objfile {

// validSymType holds the type letters of the symbols the adapter lists.
extern const std::map<char, bool> validSymType;

// findPlan9Symbol returns the first entry of the symbol table named name.
errors::Result<plan9obj::Sym> findPlan9Symbol(const plan9obj::File& f, const std::string& name);

// loadPlan9Table returns the bytes of the text section from the address
// of symbol sname up to that of ename.
errors::Result<std::vector<uint8_t>> loadPlan9Table(const plan9obj::File& f, const std::string& sname,
                                                    const std::string& ename);

// newPlan9File parses the size bytes read through r, which the adapter keeps.
errors::Result<std::unique_ptr<rawFile>> newPlan9File(std::unique_ptr<io::ReaderAt> r, uint64_t size);

}  // namespace objfile
