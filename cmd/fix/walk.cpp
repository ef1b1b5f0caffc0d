// The syntax-tree walker. Children are handed to the callbacks as the slots
// that hold them, so a callback can replace a child in place.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd/fix/fix.h"

namespace fix {

namespace {

[[noreturn]] void unexpected(const std::string& type) {
  std::fprintf(stderr, "unexpected type %s in walkBeforeAfter\n", type.c_str());
  std::abort();
}

std::string kindText(ast::Kind k) {
  std::string_view name = ast::KindName(k);
  if (name == "unknown") {
    return "*ast.Node(kind " + std::to_string(static_cast<int>(k)) + ")";
  }
  return "*ast." + std::string(name);
}

struct walker {
  const visitor& before;
  const visitor& after;

  void operator()(const item& x) const { walkBeforeAfter(x, before, after); }

  template <typename T>
  void slot(T** s) const {
    (*this)(item(s));
  }

  template <typename T>
  void list(std::vector<T*>* v) const {
    (*this)(item(v));
  }

  void node(ast::Node* n) const;
};

void walker::node(ast::Node* n) const {
  using K = ast::Kind;
  switch (n->kind) {
    case K::File:
      list(&static_cast<ast::File*>(n)->Decls);
      return;
    case K::FuncDecl: {
      auto* d = static_cast<ast::FuncDecl*>(n);
      if (d->Recv != nullptr) slot(&d->Recv);
      slot(&d->Type);
      if (d->Body != nullptr) slot(&d->Body);
      return;
    }
    case K::GenDecl:
      list(&static_cast<ast::GenDecl*>(n)->Specs);
      return;
    case K::BadDecl:
    case K::ImportSpec:
      return;
    case K::ValueSpec: {
      auto* s = static_cast<ast::ValueSpec*>(n);
      slot(&s->Type);
      list(&s->Values);
      list(&s->Names);
      return;
    }
    case K::TypeSpec:
      slot(&static_cast<ast::TypeSpec*>(n)->Type);
      return;
    case K::Field: {
      auto* f = static_cast<ast::Field*>(n);
      list(&f->Names);
      slot(&f->Type);
      slot(&f->Tag);
      return;
    }
    case K::FieldList:
      for (ast::Field* f : static_cast<ast::FieldList*>(n)->List) (*this)(item(static_cast<ast::Node*>(f)));
      return;
    case K::BadExpr:
    case K::Ident:
    case K::BasicLit:
      return;
    case K::Ellipsis:
      slot(&static_cast<ast::Ellipsis*>(n)->Elt);
      return;
    case K::FuncLit: {
      auto* f = static_cast<ast::FuncLit*>(n);
      slot(&f->Type);
      slot(&f->Body);
      return;
    }
    case K::CompositeLit: {
      auto* c = static_cast<ast::CompositeLit*>(n);
      slot(&c->Type);
      list(&c->Elts);
      return;
    }
    case K::ParenExpr:
      slot(&static_cast<ast::ParenExpr*>(n)->X);
      return;
    case K::SelectorExpr:
      slot(&static_cast<ast::SelectorExpr*>(n)->X);
      return;
    case K::IndexExpr: {
      auto* e = static_cast<ast::IndexExpr*>(n);
      slot(&e->X);
      slot(&e->Index);
      return;
    }
    case K::SliceExpr: {
      auto* e = static_cast<ast::SliceExpr*>(n);
      slot(&e->X);
      if (e->Low != nullptr) slot(&e->Low);
      if (e->High != nullptr) slot(&e->High);
      return;
    }
    case K::TypeAssertExpr: {
      auto* e = static_cast<ast::TypeAssertExpr*>(n);
      slot(&e->X);
      slot(&e->Type);
      return;
    }
    case K::CallExpr: {
      auto* e = static_cast<ast::CallExpr*>(n);
      slot(&e->Fun);
      list(&e->Args);
      return;
    }
    case K::StarExpr:
      slot(&static_cast<ast::StarExpr*>(n)->X);
      return;
    case K::UnaryExpr:
      slot(&static_cast<ast::UnaryExpr*>(n)->X);
      return;
    case K::BinaryExpr: {
      auto* e = static_cast<ast::BinaryExpr*>(n);
      slot(&e->X);
      slot(&e->Y);
      return;
    }
    case K::KeyValueExpr: {
      auto* e = static_cast<ast::KeyValueExpr*>(n);
      slot(&e->Key);
      slot(&e->Value);
      return;
    }
    case K::ArrayType: {
      auto* t = static_cast<ast::ArrayType*>(n);
      slot(&t->Len);
      slot(&t->Elt);
      return;
    }
    case K::StructType:
      slot(&static_cast<ast::StructType*>(n)->Fields);
      return;
    case K::FuncType: {
      auto* t = static_cast<ast::FuncType*>(n);
      slot(&t->Params);
      if (t->Results != nullptr) slot(&t->Results);
      return;
    }
    case K::InterfaceType:
      slot(&static_cast<ast::InterfaceType*>(n)->Methods);
      return;
    case K::MapType: {
      auto* t = static_cast<ast::MapType*>(n);
      slot(&t->Key);
      slot(&t->Value);
      return;
    }
    case K::ChanType:
      slot(&static_cast<ast::ChanType*>(n)->Value);
      return;
    case K::BadStmt:
    case K::EmptyStmt:
    case K::BranchStmt:
      return;
    case K::DeclStmt:
      slot(&static_cast<ast::DeclStmt*>(n)->Decl);
      return;
    case K::LabeledStmt:
      slot(&static_cast<ast::LabeledStmt*>(n)->Stmt);
      return;
    case K::ExprStmt:
      slot(&static_cast<ast::ExprStmt*>(n)->X);
      return;
    case K::SendStmt: {
      auto* s = static_cast<ast::SendStmt*>(n);
      slot(&s->Chan);
      slot(&s->Value);
      return;
    }
    case K::IncDecStmt:
      slot(&static_cast<ast::IncDecStmt*>(n)->X);
      return;
    case K::AssignStmt: {
      auto* s = static_cast<ast::AssignStmt*>(n);
      list(&s->Lhs);
      list(&s->Rhs);
      return;
    }
    case K::SpawnStmt:
      slot(&static_cast<ast::SpawnStmt*>(n)->Call);
      return;
    case K::DeferStmt:
      slot(&static_cast<ast::DeferStmt*>(n)->Call);
      return;
    case K::ReturnStmt:
      list(&static_cast<ast::ReturnStmt*>(n)->Results);
      return;
    case K::BlockStmt:
      list(&static_cast<ast::BlockStmt*>(n)->List);
      return;
    case K::IfStmt: {
      auto* s = static_cast<ast::IfStmt*>(n);
      slot(&s->Init);
      slot(&s->Cond);
      slot(&s->Body);
      slot(&s->Else);
      return;
    }
    case K::CaseClause: {
      auto* s = static_cast<ast::CaseClause*>(n);
      list(&s->List);
      list(&s->Body);
      return;
    }
    case K::SwitchStmt: {
      auto* s = static_cast<ast::SwitchStmt*>(n);
      slot(&s->Init);
      slot(&s->Tag);
      slot(&s->Body);
      return;
    }
    case K::TypeSwitchStmt: {
      auto* s = static_cast<ast::TypeSwitchStmt*>(n);
      slot(&s->Init);
      slot(&s->Assign);
      slot(&s->Body);
      return;
    }
    case K::CommClause: {
      auto* s = static_cast<ast::CommClause*>(n);
      slot(&s->Comm);
      list(&s->Body);
      return;
    }
    case K::SelectStmt:
      slot(&static_cast<ast::SelectStmt*>(n)->Body);
      return;
    case K::ForStmt: {
      auto* s = static_cast<ast::ForStmt*>(n);
      slot(&s->Init);
      slot(&s->Cond);
      slot(&s->Post);
      slot(&s->Body);
      return;
    }
    case K::RangeStmt: {
      auto* s = static_cast<ast::RangeStmt*>(n);
      slot(&s->Key);
      slot(&s->Value);
      slot(&s->X);
      slot(&s->Body);
      return;
    }
  }
  unexpected(kindText(n->kind));
}

// A slot holding a node: read it now, after the before-callback, so a
// replacement stored there is what gets walked.
template <typename T>
item held(T** s) {
  if (*s == nullptr) return item();
  return item(static_cast<ast::Node*>(*s));
}

// Every element of a list is walked through its slot, up to the length the
// list had when its walk began (and never past its current end).
template <typename T>
void walkList(const walker& w, std::vector<T*>* v) {
  size_t n = v->size();
  for (size_t i = 0; i < n && i < v->size(); i++) {
    T** elem = &(*v)[i];
    w(item(elem));
  }
}

}  // namespace

void walkBeforeAfter(const item& x, const visitor& before, const visitor& after) {
  before(x);
  walker w{before, after};
  std::visit(
      [&](auto v) {
        using V = decltype(v);
        if constexpr (std::is_same_v<V, std::monostate>) {
        } else if constexpr (std::is_same_v<V, ast::Node*>) {
          if (v == nullptr) unexpected("nil");
          w.node(v);
        } else if constexpr (std::is_pointer_v<V> && std::is_pointer_v<std::remove_pointer_t<V>>) {
          w(held(v));
        } else if constexpr (std::is_pointer_v<V>) {
          // A slot holding a list: walk the list it holds now.
          using Elem = std::remove_pointer_t<typename std::remove_pointer_t<V>::value_type>;
          w(item(List<Elem>{v}));
        } else {
          walkList(w, v.v);
        }
      },
      x);
  after(x);
}

void nop(const item&) {}

void walk(const item& x, const visitor& visit) {
  static const visitor nothing = nop;
  walkBeforeAfter(x, nothing, visit);
}

}  // namespace fix
