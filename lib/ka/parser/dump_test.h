// A compact text form of syntax trees for the parser's tests, and a visit
// of every identifier of a tree.
#pragma once

#include <functional>
#include <string>

#include "lib/ka/ast/ast.h"
#include "lib/ka/ast/children.h"
#include "lib/ka/token/token.h"

namespace parser::testing {

class Dumper {
 public:
  std::string node(const ast::Node* n) {
    if (n == nullptr) return "_";
    return ast::VisitKind(
        n, [this](const auto* x) { return dump(x); }, [] { return std::string("?"); });
  }

 private:
  // One form per node struct; VisitKind makes a missing one an error.
  std::string dump(const ast::BadExpr*) {
    return "Bad";
  }

  std::string dump(const ast::Ident* x) {
    return std::string(x->Name);
  }

  std::string dump(const ast::Ellipsis* x) {
    return "..." + opt(x->Elt);
  }

  std::string dump(const ast::BasicLit* x) {
    return std::string(x->Value);
  }

  std::string dump(const ast::FuncLit* x) {
    return "(funclit " + node(x->Type) + " " + node(x->Body) + ")";
  }

  std::string dump(const ast::CompositeLit* x) {
    return "(lit " + node(x->Type) + list(x->Elts, true) + ")";
  }

  std::string dump(const ast::ParenExpr* x) {
    return "(paren " + node(x->X) + ")";
  }

  std::string dump(const ast::SelectorExpr* x) {
    return node(x->X) + "." + node(x->Sel);
  }

  std::string dump(const ast::IndexExpr* x) {
    return node(x->X) + "[" + node(x->Index) + "]";
  }

  std::string dump(const ast::SliceExpr* x) {
    std::string s = node(x->X) + "[" + opt(x->Low) + ":" + opt(x->High);
    if (x->Slice3) s += ":" + opt(x->Max);
    return s + "]";
  }

  std::string dump(const ast::TypeAssertExpr* x) {
    return node(x->X) + ".(" + (x->Type ? node(x->Type) : "type") + ")";
  }

  std::string dump(const ast::CallExpr* x) {
    return "(call " + node(x->Fun) + list(x->Args, true) + (x->Ellipsis ? " ..." : "") + ")";
  }

  std::string dump(const ast::StarExpr* x) {
    return "(* " + node(x->X) + ")";
  }

  std::string dump(const ast::UnaryExpr* x) {
    return "(" + std::string(token::String(x->Op)) + " " + node(x->X) + ")";
  }

  std::string dump(const ast::BinaryExpr* x) {
    return "(" + node(x->X) + " " + std::string(token::String(x->Op)) + " " + node(x->Y) + ")";
  }

  std::string dump(const ast::KeyValueExpr* x) {
    return "(" + node(x->Key) + ": " + node(x->Value) + ")";
  }

  std::string dump(const ast::ArrayType* x) {
    return "[" + opt(x->Len) + "]" + node(x->Elt);
  }

  std::string dump(const ast::StructType* x) {
    return "struct{" + fields(x->Fields) + "}";
  }

  std::string dump(const ast::FuncType* x) {
    std::string s = "func(" + fields(x->Params) + ")";
    if (x->Results) s += x->Results->Opening ? " (" + fields(x->Results) + ")" : " " + fields(x->Results);
    return s;
  }

  std::string dump(const ast::InterfaceType* x) {
    return "interface{" + fields(x->Methods) + "}";
  }

  std::string dump(const ast::MapType* x) {
    return "map[" + node(x->Key) + "]" + node(x->Value);
  }

  std::string dump(const ast::ChanType* x) {
    const char* d = x->Dir == ast::SEND ? "chan<- " : x->Dir == ast::RECV ? "<-chan " : "chan ";
    return d + node(x->Value);
  }

  std::string dump(const ast::BadStmt*) {
    return "BadStmt";
  }

  std::string dump(const ast::DeclStmt* x) {
    return node(x->Decl);
  }

  std::string dump(const ast::EmptyStmt* x) {
    return x->Implicit ? "(empty implicit)" : "(empty)";
  }

  std::string dump(const ast::LabeledStmt* x) {
    return "(label " + node(x->Label) + " " + node(x->Stmt) + ")";
  }

  std::string dump(const ast::ExprStmt* x) {
    return node(x->X);
  }

  std::string dump(const ast::SendStmt* x) {
    return "(send " + node(x->Chan) + " " + node(x->Value) + ")";
  }

  std::string dump(const ast::IncDecStmt* x) {
    return "(" + node(x->X) + std::string(token::String(x->Tok)) + ")";
  }

  std::string dump(const ast::AssignStmt* x) {
    return "(" + list(x->Lhs, false) + " " + std::string(token::String(x->Tok)) + list(x->Rhs, true) + ")";
  }

  std::string dump(const ast::SpawnStmt* x) {
    return "(go " + node(x->Call) + ")";
  }

  std::string dump(const ast::DeferStmt* x) {
    return "(defer " + node(x->Call) + ")";
  }

  std::string dump(const ast::ReturnStmt* x) {
    return "(return" + list(x->Results, true) + ")";
  }

  std::string dump(const ast::BranchStmt* x) {
    return "(" + std::string(token::String(x->Tok)) + (x->Label ? " " + node(x->Label) : "") + ")";
  }

  std::string dump(const ast::BlockStmt* x) {
    return "{" + list(x->List, false) + "}";
  }

  std::string dump(const ast::IfStmt* x) {
    return "(if " + opt(x->Init) + "; " + node(x->Cond) + " " + node(x->Body) +
           (x->Else ? " else " + node(x->Else) : "") + ")";
  }

  std::string dump(const ast::CaseClause* x) {
    return "(case" + list(x->List, true) + ":" + list(x->Body, true) + ")";
  }

  std::string dump(const ast::SwitchStmt* x) {
    return "(switch " + opt(x->Init) + "; " + opt(x->Tag) + " " + node(x->Body) + ")";
  }

  std::string dump(const ast::TypeSwitchStmt* x) {
    return "(typeswitch " + opt(x->Init) + "; " + node(x->Assign) + " " + node(x->Body) + ")";
  }

  std::string dump(const ast::CommClause* x) {
    return "(comm " + opt(x->Comm) + ":" + list(x->Body, true) + ")";
  }

  std::string dump(const ast::SelectStmt* x) {
    return "(select " + node(x->Body) + ")";
  }

  std::string dump(const ast::ForStmt* x) {
    return "(for " + opt(x->Init) + "; " + opt(x->Cond) + "; " + opt(x->Post) + " " + node(x->Body) + ")";
  }

  std::string dump(const ast::RangeStmt* x) {
    return "(range " + opt(x->Key) + " " + opt(x->Value) + " " +
           (x->Tok == token::ILLEGAL ? std::string("none") : std::string(token::String(x->Tok))) + " " +
           node(x->X) + " " + node(x->Body) + ")";
  }

  std::string dump(const ast::ImportSpec* x) {
    return (x->Name ? node(x->Name) + " " : "") + node(x->Path);
  }

  std::string dump(const ast::ValueSpec* x) {
    return "(" + list(x->Names, false) + " " + opt(x->Type) + " =" + list(x->Values, true) + ")";
  }

  std::string dump(const ast::TypeSpec* x) {
    return "(" + node(x->Name) + (x->Assign ? " = " : " ") + node(x->Type) + ")";
  }

  std::string dump(const ast::BadDecl*) {
    return "BadDecl";
  }

  std::string dump(const ast::GenDecl* x) {
    std::string s = std::string(token::String(x->Tok));
    if (x->Lparen) return s + " (" + list(x->Specs, false) + ")";
    return s + list(x->Specs, true);
  }

  std::string dump(const ast::FuncDecl* x) {
    std::string s = "func ";
    if (x->Recv) s += "(" + fields(x->Recv) + ") ";
    s += node(x->Name) + " " + node(x->Type);
    if (x->Body) s += " " + node(x->Body);
    return s;
  }

  std::string dump(const ast::Field* x) {
    std::string s = list(x->Names, false);
    if (!s.empty()) s += " ";
    s += node(x->Type);
    if (x->Tag) s += " " + node(x->Tag);
    return s;
  }

  std::string dump(const ast::FieldList* x) {
    return fields(x);
  }

  std::string dump(const ast::File* x) {
    return "package " + node(x->Name) + ";" + list(x->Decls, false, "; ");
  }

  std::string opt(const ast::Node* n) { return n ? node(n) : ""; }

  template <typename L>
  std::string list(const L& v, bool leadingBlank, const char* sep = ", ") {
    std::string s;
    bool first = true;
    for (const auto* x : v) {
      if (!first) s += sep;
      first = false;
      s += node(x);
    }
    if (leadingBlank && !s.empty()) s = " " + s;
    return s;
  }

  std::string fields(const ast::FieldList* fl) { return fl != nullptr ? list(fl->List, false, "; ") : ""; }
};

inline std::string Dump(const ast::Node* n) { return Dumper().node(n); }

// ForEachIdent calls fn for every identifier of the tree below n, in source
// order.
inline void ForEachIdent(ast::Node* n, const std::function<void(ast::Ident*)>& fn) {
  if (auto* id = ast::As<ast::Ident>(n)) return fn(id);
  if (n != nullptr) ast::ForEachChild(n, [&](ast::Node* c) { ForEachIdent(c, fn); });
}

}  // namespace parser::testing
