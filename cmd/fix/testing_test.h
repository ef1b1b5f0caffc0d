// Parsing and printing for the in-process tests of the fixes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cmd/fix/fix.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"

namespace fix {

struct parsedFile {
  token::FileSet fset;
  std::unique_ptr<ast::File> file;

  explicit parsedFile(const std::string& src) {
    auto r = parser::ParseFile(fset, "test.ka", src, parser::ParseComments);
    EXPECT_FALSE(r.err) << r.err.message() << "\n" << src;
    file = std::move(r.file);
  }

  std::string print() {
    std::string out;
    errors::Error err = format::Node(out, fset, *file);
    EXPECT_FALSE(err) << err.message();
    return out;
  }
};

}  // namespace fix
