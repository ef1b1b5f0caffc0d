#include "lib/ka/ast/ast.h"

#include <cstdio>
#include <cstdlib>

namespace ast {

namespace {

[[noreturn]] void badKind(const char* where, Kind k) {
  std::fprintf(stderr, "ast: %s of unknown node kind %d\n", where, static_cast<int>(k));
  std::abort();
}

token::Pos posOf(const Node* n) { return n != nullptr ? n->Pos() : token::NoPos; }
token::Pos endOf(const Node* n) { return n != nullptr ? n->End() : token::NoPos; }

}  // namespace

std::string_view KindName(Kind k) {
  switch (k) {
#define KA_AST_KIND_NAME(name, cls) \
  case Kind::name:                  \
    return #name;
    KA_AST_KINDS(KA_AST_KIND_NAME)
#undef KA_AST_KIND_NAME
  }
  return "unknown";
}

// The operand an expression starts with, for the kinds that start with
// one; null for the others.
static const Node* leftOperand(const Node* n) {
  switch (n->kind) {
    case Kind::SelectorExpr: return static_cast<const SelectorExpr*>(n)->X;
    case Kind::IndexExpr: return static_cast<const IndexExpr*>(n)->X;
    case Kind::SliceExpr: return static_cast<const SliceExpr*>(n)->X;
    case Kind::TypeAssertExpr: return static_cast<const TypeAssertExpr*>(n)->X;
    case Kind::CallExpr: return static_cast<const CallExpr*>(n)->Fun;
    case Kind::BinaryExpr: return static_cast<const BinaryExpr*>(n)->X;
    default: return nullptr;
  }
}

token::Pos Node::Pos() const {
  // Down a chain of operands in a loop: a long chain (a sum of many terms,
  // a method chain) is as deep as it is long.
  const Node* n = this;
  while (const Node* l = leftOperand(n)) n = l;
  if (n != this) {
    switch (n->kind) {
      case Kind::SelectorExpr:
      case Kind::IndexExpr:
      case Kind::SliceExpr:
      case Kind::TypeAssertExpr:
      case Kind::CallExpr:
      case Kind::BinaryExpr: return token::NoPos;  // an operand is missing
      default: return n->Pos();
    }
  }
  switch (kind) {
#define KA_AST_DISPATCH(name, cls) \
  case Kind::name:                 \
    return static_cast<const name*>(this)->Pos();
    KA_AST_KINDS(KA_AST_DISPATCH)
#undef KA_AST_DISPATCH
  }
  badKind("Pos", kind);
}

token::Pos Node::End() const {
  switch (kind) {
#define KA_AST_DISPATCH(name, cls) \
  case Kind::name:                 \
    return static_cast<const name*>(this)->End();
    KA_AST_KINDS(KA_AST_DISPATCH)
#undef KA_AST_DISPATCH
  }
  badKind("End", kind);
}

// Expressions.

token::Pos Ellipsis::End() const { return Elt != nullptr ? Elt->End() : EllipsisPos + 3; }
token::Pos FuncLit::Pos() const { return posOf(Type); }
token::Pos FuncLit::End() const { return endOf(Body); }
token::Pos CompositeLit::Pos() const { return Type != nullptr ? Type->Pos() : Lbrace; }
token::Pos SelectorExpr::Pos() const { return posOf(X); }
token::Pos SelectorExpr::End() const { return endOf(Sel); }
token::Pos IndexExpr::Pos() const { return posOf(X); }
token::Pos SliceExpr::Pos() const { return posOf(X); }
token::Pos TypeAssertExpr::Pos() const { return posOf(X); }
token::Pos CallExpr::Pos() const { return posOf(Fun); }
token::Pos StarExpr::End() const { return endOf(X); }
token::Pos UnaryExpr::End() const { return endOf(X); }
token::Pos BinaryExpr::Pos() const { return posOf(X); }
token::Pos BinaryExpr::End() const { return endOf(Y); }
token::Pos KeyValueExpr::Pos() const { return posOf(Key); }
token::Pos KeyValueExpr::End() const { return endOf(Value); }
token::Pos ArrayType::End() const { return endOf(Elt); }
token::Pos StructType::End() const { return endOf(Fields); }
token::Pos FuncType::Pos() const {
  if (Func != token::NoPos || Params == nullptr) return Func;
  return Params->Pos();
}
token::Pos FuncType::End() const { return Results != nullptr ? Results->End() : endOf(Params); }
token::Pos InterfaceType::End() const { return endOf(Methods); }
token::Pos MapType::End() const { return endOf(Value); }
token::Pos ChanType::End() const { return endOf(Value); }

// Fields.

token::Pos Field::Pos() const {
  if (!Names.empty()) return Names.front()->Pos();
  return posOf(Type);
}
token::Pos Field::End() const { return Tag != nullptr ? Tag->End() : endOf(Type); }

token::Pos FieldList::Pos() const {
  if (Opening != token::NoPos) return Opening;
  if (!List.empty()) return List.front()->Pos();
  return token::NoPos;
}
token::Pos FieldList::End() const {
  if (Closing != token::NoPos) return Closing + 1;
  if (!List.empty()) return List.back()->End();
  return token::NoPos;
}
int FieldList::NumFields() const {
  int n = 0;
  for (const Field* f : List) n += f->Names.empty() ? 1 : static_cast<int>(f->Names.size());
  return n;
}

// Statements.

token::Pos DeclStmt::Pos() const { return posOf(Decl); }
token::Pos DeclStmt::End() const { return endOf(Decl); }
token::Pos LabeledStmt::Pos() const { return posOf(Label); }
token::Pos LabeledStmt::End() const { return endOf(Stmt); }
token::Pos ExprStmt::Pos() const { return posOf(X); }
token::Pos ExprStmt::End() const { return endOf(X); }
token::Pos SendStmt::Pos() const { return posOf(Chan); }
token::Pos SendStmt::End() const { return endOf(Value); }
token::Pos IncDecStmt::Pos() const { return posOf(X); }
token::Pos AssignStmt::Pos() const { return Lhs.empty() ? TokPos : posOf(Lhs.front()); }
token::Pos AssignStmt::End() const { return Rhs.empty() ? TokPos : endOf(Rhs.back()); }
token::Pos SpawnStmt::End() const { return endOf(Call); }
token::Pos DeferStmt::End() const { return endOf(Call); }
token::Pos ReturnStmt::End() const {
  if (!Results.empty()) return endOf(Results.back());
  return Return + 6;
}
token::Pos BranchStmt::End() const {
  if (Label != nullptr) return Label->End();
  return TokPos + static_cast<token::Pos>(token::String(Tok).size());
}
token::Pos IfStmt::End() const { return Else != nullptr ? Else->End() : endOf(Body); }
token::Pos CaseClause::End() const {
  if (!Body.empty()) return endOf(Body.back());
  return Colon + 1;
}
token::Pos SwitchStmt::End() const { return endOf(Body); }
token::Pos TypeSwitchStmt::End() const { return endOf(Body); }
token::Pos CommClause::End() const {
  if (!Body.empty()) return endOf(Body.back());
  return Colon + 1;
}
token::Pos SelectStmt::End() const { return endOf(Body); }
token::Pos ForStmt::End() const { return endOf(Body); }
token::Pos RangeStmt::End() const { return endOf(Body); }

// Specs.

token::Pos ImportSpec::Pos() const { return Name != nullptr ? Name->Pos() : posOf(Path); }
token::Pos ImportSpec::End() const { return EndPos != token::NoPos ? EndPos : endOf(Path); }
token::Pos ValueSpec::Pos() const { return Names.empty() ? posOf(Type) : Names.front()->Pos(); }
token::Pos ValueSpec::End() const {
  if (!Values.empty()) return endOf(Values.back());
  if (Type != nullptr) return Type->End();
  if (!Names.empty()) return Names.back()->End();
  return token::NoPos;
}
token::Pos TypeSpec::Pos() const { return posOf(Name); }
token::Pos TypeSpec::End() const { return endOf(Type); }

// Declarations.

token::Pos GenDecl::End() const {
  if (Lparen != token::NoPos) return Rparen + 1;
  if (!Specs.empty()) return endOf(Specs.front());
  return TokPos;
}
token::Pos FuncDecl::Pos() const { return posOf(Type); }
token::Pos FuncDecl::End() const { return Body != nullptr ? Body->End() : endOf(Type); }

token::Pos File::End() const {
  if (!Decls.empty()) return endOf(Decls.back());
  return endOf(Name);
}

// Comments.

std::string CommentGroup::Text() const {
  std::vector<std::string> lines;
  for (const Comment* c : List) {
    std::string_view t = c->Text;
    if (t.size() >= 2 && t[1] == '/') {
      t.remove_prefix(2);
      if (!t.empty() && t[0] == ' ') t.remove_prefix(1);
    } else if (t.size() >= 4) {
      t = t.substr(2, t.size() - 4);
    } else {
      t = {};
    }
    size_t start = 0;
    for (;;) {
      size_t nl = t.find('\n', start);
      std::string_view line = t.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
      }
      lines.emplace_back(line);
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  size_t b = 0;
  while (b < lines.size() && lines[b].empty()) b++;
  size_t e = lines.size();
  while (e > b && lines[e - 1].empty()) e--;
  std::string out;
  bool prevEmpty = false;
  for (size_t i = b; i < e; i++) {
    if (lines[i].empty()) {
      if (prevEmpty) continue;  // runs of blank lines become one
      prevEmpty = true;
    } else {
      prevEmpty = false;
    }
    out += lines[i];
    out += '\n';
  }
  return out;
}

// Objects and scopes.

std::string_view ObjKindName(ObjKind k) {
  switch (k) {
    case ObjKind::Bad:
      return "bad";
    case ObjKind::Pkg:
      return "package";
    case ObjKind::Con:
      return "const";
    case ObjKind::Typ:
      return "type";
    case ObjKind::Var:
      return "var";
    case ObjKind::Fun:
      return "func";
    case ObjKind::Lbl:
      return "label";
  }
  return "bad";
}

Object* Scope::Lookup(std::string_view name) const {
  auto it = Objects.find(name);
  return it != Objects.end() ? it->second : nullptr;
}

Object* Scope::Insert(Object* obj) {
  auto [it, inserted] = Objects.emplace(obj->Name, obj);
  return inserted ? nullptr : it->second;
}

// Helpers.

Ident* NewIdent(File* f, std::string_view name) {
  Ident* id = f->New<Ident>();
  id->Name = f->Copy(name);
  return id;
}

BasicLit* NewBasicLit(File* f, token::Token kind, std::string_view value) {
  BasicLit* lit = f->New<BasicLit>();
  lit->Kind = kind;
  lit->Value = f->Copy(value);
  return lit;
}

Expr* Unparen(Expr* e) {
  while (ParenExpr* p = As<ParenExpr>(e)) e = p->X;
  return e;
}

}  // namespace ast
