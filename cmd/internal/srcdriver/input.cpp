#include <cstdio>

#include "cmd/internal/srcdriver/srcdriver.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/errors.h"
#include "lib/ka/token/position.h"

namespace srcdriver {

bool IsKaFile(const os::FileInfo& info) {
  return !info.IsDir && !info.Name.starts_with(".") && info.Name.ends_with(".ka");
}

errors::Result<std::string> ReadInput(const std::string& filename, bool useStdin) {
  return useStdin ? os::ReadAll(stdin, filename) : os::ReadFile(filename);
}

errors::Error CheckPrinted(const std::string& filename, const std::string& text) {
  // Whether the text parses needs neither its comments nor its names, nor
  // more than one declaration at a time.
  token::FileSet fset;
  parser::FileResult r = parser::ParseFileByDecl(fset, filename, text, 0, [](ast::File&, ast::Decl*) {});
  if (!r.err && r.file != nullptr) return errors::Error();
  std::string why = r.err ? r.err.message() : "it does not fit in the position table";
  if (const auto* list = r.err.as<scanner::ErrorList>(); list != nullptr && !list->Empty()) {
    const scanner::Error& first = list->List.front();
    why = "printed line " + std::to_string(first.Pos.Line) + ":" + std::to_string(first.Pos.Column) + ": " + first.Msg;
  }
  return errors::New(filename + ": internal error: printed text does not parse (" + why + ")");
}

}  // namespace srcdriver
