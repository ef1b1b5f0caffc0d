// A compact text form of syntax trees for the parser's tests, and a visit
// of every identifier of a tree.
#pragma once

#include <functional>
#include <string>

#include "lib/ka/ast/ast.h"
#include "lib/ka/token/token.h"

namespace parser::testing {

class Dumper {
 public:
  std::string node(const ast::Node* n) {
    if (n == nullptr) return "_";
    switch (n->kind) {
      case ast::Kind::BadExpr:
        return "Bad";
      case ast::Kind::Ident:
        return static_cast<const ast::Ident*>(n)->Name;
      case ast::Kind::Ellipsis:
        return "..." + opt(static_cast<const ast::Ellipsis*>(n)->Elt);
      case ast::Kind::BasicLit:
        return static_cast<const ast::BasicLit*>(n)->Value;
      case ast::Kind::FuncLit: {
        auto* x = static_cast<const ast::FuncLit*>(n);
        return "(funclit " + node(x->Type) + " " + node(x->Body) + ")";
      }
      case ast::Kind::CompositeLit: {
        auto* x = static_cast<const ast::CompositeLit*>(n);
        return "(lit " + node(x->Type) + list(x->Elts, true) + ")";
      }
      case ast::Kind::ParenExpr:
        return "(paren " + node(static_cast<const ast::ParenExpr*>(n)->X) + ")";
      case ast::Kind::SelectorExpr: {
        auto* x = static_cast<const ast::SelectorExpr*>(n);
        return node(x->X) + "." + node(x->Sel);
      }
      case ast::Kind::IndexExpr: {
        auto* x = static_cast<const ast::IndexExpr*>(n);
        return node(x->X) + "[" + node(x->Index) + "]";
      }
      case ast::Kind::SliceExpr: {
        auto* x = static_cast<const ast::SliceExpr*>(n);
        std::string s = node(x->X) + "[" + opt(x->Low) + ":" + opt(x->High);
        if (x->Slice3) s += ":" + opt(x->Max);
        return s + "]";
      }
      case ast::Kind::TypeAssertExpr: {
        auto* x = static_cast<const ast::TypeAssertExpr*>(n);
        return node(x->X) + ".(" + (x->Type ? node(x->Type) : "type") + ")";
      }
      case ast::Kind::CallExpr: {
        auto* x = static_cast<const ast::CallExpr*>(n);
        return "(call " + node(x->Fun) + list(x->Args, true) + (x->Ellipsis ? " ..." : "") + ")";
      }
      case ast::Kind::StarExpr:
        return "(* " + node(static_cast<const ast::StarExpr*>(n)->X) + ")";
      case ast::Kind::UnaryExpr: {
        auto* x = static_cast<const ast::UnaryExpr*>(n);
        return "(" + std::string(token::String(x->Op)) + " " + node(x->X) + ")";
      }
      case ast::Kind::BinaryExpr: {
        auto* x = static_cast<const ast::BinaryExpr*>(n);
        return "(" + node(x->X) + " " + std::string(token::String(x->Op)) + " " + node(x->Y) + ")";
      }
      case ast::Kind::KeyValueExpr: {
        auto* x = static_cast<const ast::KeyValueExpr*>(n);
        return "(" + node(x->Key) + ": " + node(x->Value) + ")";
      }
      case ast::Kind::ArrayType: {
        auto* x = static_cast<const ast::ArrayType*>(n);
        return "[" + opt(x->Len) + "]" + node(x->Elt);
      }
      case ast::Kind::StructType:
        return "struct{" + fields(static_cast<const ast::StructType*>(n)->Fields) + "}";
      case ast::Kind::FuncType: {
        auto* x = static_cast<const ast::FuncType*>(n);
        std::string s = "func(" + fields(x->Params) + ")";
        if (x->Results) s += x->Results->Opening ? " (" + fields(x->Results) + ")" : " " + fields(x->Results);
        return s;
      }
      case ast::Kind::InterfaceType:
        return "interface{" + fields(static_cast<const ast::InterfaceType*>(n)->Methods) + "}";
      case ast::Kind::MapType: {
        auto* x = static_cast<const ast::MapType*>(n);
        return "map[" + node(x->Key) + "]" + node(x->Value);
      }
      case ast::Kind::ChanType: {
        auto* x = static_cast<const ast::ChanType*>(n);
        const char* d = x->Dir == ast::SEND ? "chan<- " : x->Dir == ast::RECV ? "<-chan " : "chan ";
        return d + node(x->Value);
      }
      case ast::Kind::BadStmt:
        return "BadStmt";
      case ast::Kind::DeclStmt:
        return node(static_cast<const ast::DeclStmt*>(n)->Decl);
      case ast::Kind::EmptyStmt:
        return static_cast<const ast::EmptyStmt*>(n)->Implicit ? "(empty implicit)" : "(empty)";
      case ast::Kind::LabeledStmt: {
        auto* x = static_cast<const ast::LabeledStmt*>(n);
        return "(label " + node(x->Label) + " " + node(x->Stmt) + ")";
      }
      case ast::Kind::ExprStmt:
        return node(static_cast<const ast::ExprStmt*>(n)->X);
      case ast::Kind::SendStmt: {
        auto* x = static_cast<const ast::SendStmt*>(n);
        return "(send " + node(x->Chan) + " " + node(x->Value) + ")";
      }
      case ast::Kind::IncDecStmt: {
        auto* x = static_cast<const ast::IncDecStmt*>(n);
        return "(" + node(x->X) + std::string(token::String(x->Tok)) + ")";
      }
      case ast::Kind::AssignStmt: {
        auto* x = static_cast<const ast::AssignStmt*>(n);
        return "(" + list(x->Lhs, false) + " " + std::string(token::String(x->Tok)) + list(x->Rhs, true) + ")";
      }
      case ast::Kind::SpawnStmt:
        return "(go " + node(static_cast<const ast::SpawnStmt*>(n)->Call) + ")";
      case ast::Kind::DeferStmt:
        return "(defer " + node(static_cast<const ast::DeferStmt*>(n)->Call) + ")";
      case ast::Kind::ReturnStmt:
        return "(return" + list(static_cast<const ast::ReturnStmt*>(n)->Results, true) + ")";
      case ast::Kind::BranchStmt: {
        auto* x = static_cast<const ast::BranchStmt*>(n);
        return "(" + std::string(token::String(x->Tok)) + (x->Label ? " " + node(x->Label) : "") + ")";
      }
      case ast::Kind::BlockStmt:
        return "{" + list(static_cast<const ast::BlockStmt*>(n)->List, false) + "}";
      case ast::Kind::IfStmt: {
        auto* x = static_cast<const ast::IfStmt*>(n);
        return "(if " + opt(x->Init) + "; " + node(x->Cond) + " " + node(x->Body) +
               (x->Else ? " else " + node(x->Else) : "") + ")";
      }
      case ast::Kind::CaseClause: {
        auto* x = static_cast<const ast::CaseClause*>(n);
        return "(case" + list(x->List, true) + ":" + list(x->Body, true) + ")";
      }
      case ast::Kind::SwitchStmt: {
        auto* x = static_cast<const ast::SwitchStmt*>(n);
        return "(switch " + opt(x->Init) + "; " + opt(x->Tag) + " " + node(x->Body) + ")";
      }
      case ast::Kind::TypeSwitchStmt: {
        auto* x = static_cast<const ast::TypeSwitchStmt*>(n);
        return "(typeswitch " + opt(x->Init) + "; " + node(x->Assign) + " " + node(x->Body) + ")";
      }
      case ast::Kind::CommClause: {
        auto* x = static_cast<const ast::CommClause*>(n);
        return "(comm " + opt(x->Comm) + ":" + list(x->Body, true) + ")";
      }
      case ast::Kind::SelectStmt:
        return "(select " + node(static_cast<const ast::SelectStmt*>(n)->Body) + ")";
      case ast::Kind::ForStmt: {
        auto* x = static_cast<const ast::ForStmt*>(n);
        return "(for " + opt(x->Init) + "; " + opt(x->Cond) + "; " + opt(x->Post) + " " + node(x->Body) + ")";
      }
      case ast::Kind::RangeStmt: {
        auto* x = static_cast<const ast::RangeStmt*>(n);
        return "(range " + opt(x->Key) + " " + opt(x->Value) + " " +
               (x->Tok == token::ILLEGAL ? std::string("none") : std::string(token::String(x->Tok))) + " " +
               node(x->X) + " " + node(x->Body) + ")";
      }
      case ast::Kind::ImportSpec: {
        auto* x = static_cast<const ast::ImportSpec*>(n);
        return (x->Name ? node(x->Name) + " " : "") + node(x->Path);
      }
      case ast::Kind::ValueSpec: {
        auto* x = static_cast<const ast::ValueSpec*>(n);
        return "(" + list(x->Names, false) + " " + opt(x->Type) + " =" + list(x->Values, true) + ")";
      }
      case ast::Kind::TypeSpec: {
        auto* x = static_cast<const ast::TypeSpec*>(n);
        return "(" + node(x->Name) + (x->Assign ? " = " : " ") + node(x->Type) + ")";
      }
      case ast::Kind::BadDecl:
        return "BadDecl";
      case ast::Kind::GenDecl: {
        auto* x = static_cast<const ast::GenDecl*>(n);
        std::string s = std::string(token::String(x->Tok));
        if (x->Lparen) return s + " (" + list(x->Specs, false) + ")";
        return s + list(x->Specs, true);
      }
      case ast::Kind::FuncDecl: {
        auto* x = static_cast<const ast::FuncDecl*>(n);
        std::string s = "func ";
        if (x->Recv) s += "(" + fields(x->Recv) + ") ";
        s += node(x->Name) + " " + node(x->Type);
        if (x->Body) s += " " + node(x->Body);
        return s;
      }
      case ast::Kind::Field: {
        auto* x = static_cast<const ast::Field*>(n);
        std::string s = list(x->Names, false);
        if (!s.empty()) s += " ";
        s += node(x->Type);
        if (x->Tag) s += " " + node(x->Tag);
        return s;
      }
      case ast::Kind::FieldList:
        return fields(static_cast<const ast::FieldList*>(n));
      case ast::Kind::File: {
        auto* x = static_cast<const ast::File*>(n);
        return "package " + node(x->Name) + ";" + list(x->Decls, false, "; ");
      }
    }
    return "?";
  }

 private:
  std::string opt(const ast::Node* n) { return n ? node(n) : ""; }

  template <typename T>
  std::string list(const std::vector<T*>& v, bool leadingBlank, const char* sep = ", ") {
    std::string s;
    for (size_t i = 0; i < v.size(); i++) {
      if (i > 0) s += sep;
      s += node(v[i]);
    }
    if (leadingBlank && !s.empty()) s = " " + s;
    return s;
  }

  std::string fields(const ast::FieldList* fl) {
    if (fl == nullptr) return "";
    std::string s;
    for (size_t i = 0; i < fl->List.size(); i++) {
      if (i > 0) s += "; ";
      s += node(fl->List[i]);
    }
    return s;
  }
};

inline std::string Dump(const ast::Node* n) { return Dumper().node(n); }

// ForEachIdent calls fn for every identifier of the tree below n, in source
// order of its parent's fields.
inline void ForEachIdent(ast::Node* n, const std::function<void(ast::Ident*)>& fn);

namespace detail {

template <typename T>
void each(const std::vector<T*>& v, const std::function<void(ast::Ident*)>& fn) {
  for (T* x : v) ForEachIdent(x, fn);
}

}  // namespace detail

inline void ForEachIdent(ast::Node* n, const std::function<void(ast::Ident*)>& fn) {
  if (n == nullptr) return;
  using detail::each;
  auto go = [&](ast::Node* c) { ForEachIdent(c, fn); };
  switch (n->kind) {
    case ast::Kind::Ident:
      fn(static_cast<ast::Ident*>(n));
      return;
    case ast::Kind::Ellipsis:
      return go(static_cast<ast::Ellipsis*>(n)->Elt);
    case ast::Kind::FuncLit: {
      auto* x = static_cast<ast::FuncLit*>(n);
      go(x->Type);
      return go(x->Body);
    }
    case ast::Kind::CompositeLit: {
      auto* x = static_cast<ast::CompositeLit*>(n);
      go(x->Type);
      return each(x->Elts, fn);
    }
    case ast::Kind::ParenExpr:
      return go(static_cast<ast::ParenExpr*>(n)->X);
    case ast::Kind::SelectorExpr: {
      auto* x = static_cast<ast::SelectorExpr*>(n);
      go(x->X);
      return go(x->Sel);
    }
    case ast::Kind::IndexExpr: {
      auto* x = static_cast<ast::IndexExpr*>(n);
      go(x->X);
      return go(x->Index);
    }
    case ast::Kind::SliceExpr: {
      auto* x = static_cast<ast::SliceExpr*>(n);
      go(x->X);
      go(x->Low);
      go(x->High);
      return go(x->Max);
    }
    case ast::Kind::TypeAssertExpr: {
      auto* x = static_cast<ast::TypeAssertExpr*>(n);
      go(x->X);
      return go(x->Type);
    }
    case ast::Kind::CallExpr: {
      auto* x = static_cast<ast::CallExpr*>(n);
      go(x->Fun);
      return each(x->Args, fn);
    }
    case ast::Kind::StarExpr:
      return go(static_cast<ast::StarExpr*>(n)->X);
    case ast::Kind::UnaryExpr:
      return go(static_cast<ast::UnaryExpr*>(n)->X);
    case ast::Kind::BinaryExpr: {
      auto* x = static_cast<ast::BinaryExpr*>(n);
      go(x->X);
      return go(x->Y);
    }
    case ast::Kind::KeyValueExpr: {
      auto* x = static_cast<ast::KeyValueExpr*>(n);
      go(x->Key);
      return go(x->Value);
    }
    case ast::Kind::ArrayType: {
      auto* x = static_cast<ast::ArrayType*>(n);
      go(x->Len);
      return go(x->Elt);
    }
    case ast::Kind::StructType:
      return go(static_cast<ast::StructType*>(n)->Fields);
    case ast::Kind::FuncType: {
      auto* x = static_cast<ast::FuncType*>(n);
      go(x->Params);
      return go(x->Results);
    }
    case ast::Kind::InterfaceType:
      return go(static_cast<ast::InterfaceType*>(n)->Methods);
    case ast::Kind::MapType: {
      auto* x = static_cast<ast::MapType*>(n);
      go(x->Key);
      return go(x->Value);
    }
    case ast::Kind::ChanType:
      return go(static_cast<ast::ChanType*>(n)->Value);
    case ast::Kind::DeclStmt:
      return go(static_cast<ast::DeclStmt*>(n)->Decl);
    case ast::Kind::LabeledStmt: {
      auto* x = static_cast<ast::LabeledStmt*>(n);
      go(x->Label);
      return go(x->Stmt);
    }
    case ast::Kind::ExprStmt:
      return go(static_cast<ast::ExprStmt*>(n)->X);
    case ast::Kind::SendStmt: {
      auto* x = static_cast<ast::SendStmt*>(n);
      go(x->Chan);
      return go(x->Value);
    }
    case ast::Kind::IncDecStmt:
      return go(static_cast<ast::IncDecStmt*>(n)->X);
    case ast::Kind::AssignStmt: {
      auto* x = static_cast<ast::AssignStmt*>(n);
      each(x->Lhs, fn);
      return each(x->Rhs, fn);
    }
    case ast::Kind::SpawnStmt:
      return go(static_cast<ast::SpawnStmt*>(n)->Call);
    case ast::Kind::DeferStmt:
      return go(static_cast<ast::DeferStmt*>(n)->Call);
    case ast::Kind::ReturnStmt:
      return each(static_cast<ast::ReturnStmt*>(n)->Results, fn);
    case ast::Kind::BranchStmt:
      return go(static_cast<ast::BranchStmt*>(n)->Label);
    case ast::Kind::BlockStmt:
      return each(static_cast<ast::BlockStmt*>(n)->List, fn);
    case ast::Kind::IfStmt: {
      auto* x = static_cast<ast::IfStmt*>(n);
      go(x->Init);
      go(x->Cond);
      go(x->Body);
      return go(x->Else);
    }
    case ast::Kind::CaseClause: {
      auto* x = static_cast<ast::CaseClause*>(n);
      each(x->List, fn);
      return each(x->Body, fn);
    }
    case ast::Kind::SwitchStmt: {
      auto* x = static_cast<ast::SwitchStmt*>(n);
      go(x->Init);
      go(x->Tag);
      return go(x->Body);
    }
    case ast::Kind::TypeSwitchStmt: {
      auto* x = static_cast<ast::TypeSwitchStmt*>(n);
      go(x->Init);
      go(x->Assign);
      return go(x->Body);
    }
    case ast::Kind::CommClause: {
      auto* x = static_cast<ast::CommClause*>(n);
      go(x->Comm);
      return each(x->Body, fn);
    }
    case ast::Kind::SelectStmt:
      return go(static_cast<ast::SelectStmt*>(n)->Body);
    case ast::Kind::ForStmt: {
      auto* x = static_cast<ast::ForStmt*>(n);
      go(x->Init);
      go(x->Cond);
      go(x->Post);
      return go(x->Body);
    }
    case ast::Kind::RangeStmt: {
      auto* x = static_cast<ast::RangeStmt*>(n);
      go(x->Key);
      go(x->Value);
      go(x->X);
      return go(x->Body);
    }
    case ast::Kind::ImportSpec: {
      auto* x = static_cast<ast::ImportSpec*>(n);
      return go(x->Name);
    }
    case ast::Kind::ValueSpec: {
      auto* x = static_cast<ast::ValueSpec*>(n);
      each(x->Names, fn);
      go(x->Type);
      return each(x->Values, fn);
    }
    case ast::Kind::TypeSpec: {
      auto* x = static_cast<ast::TypeSpec*>(n);
      go(x->Name);
      return go(x->Type);
    }
    case ast::Kind::GenDecl:
      return each(static_cast<ast::GenDecl*>(n)->Specs, fn);
    case ast::Kind::FuncDecl: {
      auto* x = static_cast<ast::FuncDecl*>(n);
      go(x->Recv);
      go(x->Name);
      go(x->Type);
      return go(x->Body);
    }
    case ast::Kind::Field: {
      auto* x = static_cast<ast::Field*>(n);
      each(x->Names, fn);
      return go(x->Type);
    }
    case ast::Kind::FieldList:
      return each(static_cast<ast::FieldList*>(n)->List, fn);
    case ast::Kind::File: {
      auto* x = static_cast<ast::File*>(n);
      go(x->Name);
      return each(x->Decls, fn);
    }
    default:
      return;
  }
}

}  // namespace parser::testing
