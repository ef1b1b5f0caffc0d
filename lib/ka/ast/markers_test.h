// Trees for tests that a text form of the tree (a printer, a dumper)
// shows every child of every kind: a node of a kind with each child set to
// a node holding an identifier of its own.
#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/ka/ast/ast.h"
#include "lib/ka/ast/children.h"

namespace ast::testing {

// Markers makes nodes of each class a child may be, every one holding an
// identifier of its own ("k0k", "k1k", ...: no name is part of another).
struct Markers {
  File file;
  std::vector<std::string> names;

  Ident* ident() {
    names.push_back("k" + std::to_string(names.size()) + "k");
    return NewIdent(&file, names.back());
  }
  Field* field() {
    auto* f = file.New<Field>();
    f->Type = ident();
    return f;
  }
  FieldList* fieldList() {
    auto* l = file.New<FieldList>();
    l->List = {field()};
    return l;
  }
  ExprStmt* stmt() {
    auto* s = file.New<ExprStmt>();
    s->X = ident();
    return s;
  }
  ValueSpec* spec() {
    auto* s = file.New<ValueSpec>();
    s->Names = {ident()};
    return s;
  }

  // Missing lists the markers made that text does not show.
  std::vector<std::string> Missing(std::string_view text) const {
    std::vector<std::string> out;
    for (const std::string& name : names) {
      if (text.find(name) == std::string_view::npos) out.push_back(name);
    }
    return out;
  }

  // make is a node for a child slot of type P*.
  template <typename P>
  P* make() {
    if constexpr (std::is_same_v<P, Expr> || std::is_same_v<P, Ident>) {
      return ident();
    } else if constexpr (std::is_same_v<P, BasicLit>) {
      names.push_back("k" + std::to_string(names.size()) + "k");
      return NewBasicLit(&file, token::STRING, names.back());
    } else if constexpr (std::is_same_v<P, Stmt>) {
      return stmt();
    } else if constexpr (std::is_same_v<P, BlockStmt>) {
      auto* b = file.New<BlockStmt>();
      b->List = {stmt()};
      return b;
    } else if constexpr (std::is_same_v<P, Field>) {
      return field();
    } else if constexpr (std::is_same_v<P, FieldList>) {
      return fieldList();
    } else if constexpr (std::is_same_v<P, FuncType>) {
      auto* t = file.New<FuncType>();
      t->Params = fieldList();
      return t;
    } else if constexpr (std::is_same_v<P, CallExpr>) {
      auto* c = file.New<CallExpr>();
      c->Fun = ident();
      return c;
    } else if constexpr (std::is_same_v<P, Spec>) {
      return spec();
    } else if constexpr (std::is_same_v<P, Decl>) {
      auto* d = file.New<GenDecl>();
      d->Tok = token::VAR;
      d->Specs = {spec()};
      return d;
    } else {
      static_assert(std::is_void_v<P>, "no marker for this child type");
    }
  }
};

// EveryChildSet is a T in m.file with every child set to a marker (a list
// to one element); a three-index slice, so that its third index counts.
template <typename T>
T* EveryChildSet(Markers& m) {
  T* x = m.file.New<T>();
  if constexpr (std::is_same_v<T, SliceExpr>) x->Slice3 = true;
  ForEachChildField<T>([&](auto c) {
    using C = decltype(c);
    auto& field = x->*C::kMember;
    if constexpr (C::kArity == Arity::Many) {
      using Elem = std::remove_pointer_t<std::remove_cvref_t<decltype(*std::begin(field))>>;
      field.push_back(m.make<Elem>());
    } else {
      field = m.make<std::remove_pointer_t<std::remove_cvref_t<decltype(field)>>>();
    }
  });
  return x;
}

}  // namespace ast::testing
