// The syntax tree of one Ka source file.
//
// Nodes are plain structs with public fields. Every node starts with the
// common base Node, whose `kind` tells which struct it is, so a walker can
// switch over kinds (and stop on one it does not know). Nodes fall into
// the classes Expr (types included), Stmt, Spec and Decl; Field, FieldList
// and File are nodes of no class. Child pointers are raw pointers (a
// walker can hand out `Expr**` slots to replace a child in place), lists
// are ast::Lists in the tree's arena, and an absent child is nullptr.
// Nodes are trivially destructible: the arena frees their memory without
// running anything. A tree holds many nodes, so fields are ordered to
// leave little padding (small fields first, beside the kind).
//
// Memory: every node, comment, comment group, object and scope of a tree
// lives in the arena of its File and dies with the File. Make new nodes
// with file->New<ast::Ident>() (or the helpers at the end), never with
// plain new; a node may be linked anywhere in the tree of the same File,
// and moving a subtree is pointer assignment. Never link a node of one
// File into another File's tree. Names, literal values and comment texts
// are views: of the source text the File keeps (File::Source), or of
// copies in its arena. A text a fix makes must be copied in (File::Copy,
// NewIdent, NewBasicLit); a view of a caller's string would dangle.
//
// Positions are token::Pos values of the FileSet the file was parsed into;
// NoPos (0) marks a position that is not known, as for nodes a fix created.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lib/ka/ast/arena.h"
#include "lib/ka/ast/kinds.h"
#include "lib/ka/ast/list.h"
#include "lib/ka/token/token.h"

namespace ast {

struct Node {
  ast::Kind kind;

  // Start of the node, and the position just after its last character.
  token::Pos Pos() const;
  token::Pos End() const;

 protected:
  explicit Node(ast::Kind k) : kind(k) {}
};

struct Expr : Node {
 protected:
  using Node::Node;
};
struct Stmt : Node {
 protected:
  using Node::Node;
};
struct Spec : Node {
 protected:
  using Node::Node;
};
struct Decl : Node {
 protected:
  using Node::Node;
};

// As<T>(n) is n as a T when it is of T's kind, else null.
template <typename T>
T* As(Node* n) {
  return n != nullptr && n->kind == T::kKind ? static_cast<T*>(n) : nullptr;
}
template <typename T>
const T* As(const Node* n) {
  return n != nullptr && n->kind == T::kKind ? static_cast<const T*>(n) : nullptr;
}

// ---------------------------------------------------------------------------
// Comments (auxiliary records, not nodes)

// Comment is one `//` or `/* */` comment; Text has its markers, no final
// newline and no carriage returns. Like every text of the tree it views
// the File's source or arena (see File::Copy).
struct Comment {
  token::Pos Slash = token::NoPos;
  std::string_view Text;

  token::Pos Pos() const { return Slash; }
  token::Pos End() const { return Slash + static_cast<token::Pos>(Text.size()); }
};

// CommentGroup is a run of comments with no token and no blank line
// between them.
struct CommentGroup {
  explicit CommentGroup(ast::Arena* a) : List(a) {}
  ast::List<Comment*> List;  // never empty

  token::Pos Pos() const { return List.front()->Pos(); }
  token::Pos End() const { return List.back()->End(); }
  // Text is the comments' text without markers, leading blank lines,
  // trailing blank lines and trailing blanks of lines; lines separated by
  // "\n", with a final newline unless empty.
  std::string Text() const;
};

// ---------------------------------------------------------------------------
// Objects and scopes (auxiliary records, not nodes)

enum class ObjKind : uint8_t { Bad, Pkg, Con, Typ, Var, Fun, Lbl };

// The name of an object kind ("bad", "package", "const", "type", "var",
// "func", "label").
std::string_view ObjKindName(ObjKind k);

// Object records one declared name. The declaring identifier and every
// identifier resolved to it share the object.
struct Object {
  ObjKind Kind = ObjKind::Bad;
  int Data = 0;  // for constants: the value of iota (index in the group)
  std::string_view Name;
  Node* Decl = nullptr;  // Field, ValueSpec, TypeSpec, FuncDecl, LabeledStmt or AssignStmt
  void* Type = nullptr;  // unused
};

// Scope maps names to objects. Only the file scope is kept in the tree.
struct Scope {
  Scope* Outer = nullptr;
  std::unordered_map<std::string_view, Object*> Objects;

  // Lookup finds name in this scope only.
  Object* Lookup(std::string_view name) const;
  // Insert enters obj unless its name is taken; it returns the object
  // already there, or null if obj was entered.
  Object* Insert(Object* obj);
};

// ---------------------------------------------------------------------------
// Expressions and types

struct BadExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::BadExpr;
  BadExpr() : ast::Expr(kKind) {}
  token::Pos From = token::NoPos, To = token::NoPos;

  token::Pos Pos() const { return From; }
  token::Pos End() const { return To; }
};

struct Ident : Expr {
  static constexpr ast::Kind kKind = ast::Kind::Ident;
  Ident() : ast::Expr(kKind) {}
  token::Pos NamePos = token::NoPos;
  std::string_view Name;
  Object* Obj = nullptr;  // the in-file declaration, or null

  token::Pos Pos() const { return NamePos; }
  token::Pos End() const { return NamePos + static_cast<token::Pos>(Name.size()); }
  bool IsExported() const { return token::IsExported(Name); }
};

// Ellipsis is `...T` as the type of a final parameter, or `...` as the
// length of an array literal type (Elt null).
struct Ellipsis : Expr {
  static constexpr ast::Kind kKind = ast::Kind::Ellipsis;
  Ellipsis() : ast::Expr(kKind) {}
  token::Pos EllipsisPos = token::NoPos;  // position of "..."
  Expr* Elt = nullptr;

  token::Pos Pos() const { return EllipsisPos; }
  token::Pos End() const;
};

struct BasicLit : Expr {
  static constexpr ast::Kind kKind = ast::Kind::BasicLit;
  BasicLit() : ast::Expr(kKind) {}
  token::Token Kind = token::ILLEGAL;  // INT, FLOAT, IMAG, CHAR or STRING
  token::Pos ValuePos = token::NoPos;
  std::string_view Value;              // source text, quotes included

  token::Pos Pos() const { return ValuePos; }
  token::Pos End() const { return ValuePos + static_cast<token::Pos>(Value.size()); }
};

struct FuncType;
struct BlockStmt;
struct FieldList;
struct CallExpr;

struct FuncLit : Expr {
  static constexpr ast::Kind kKind = ast::Kind::FuncLit;
  FuncLit() : ast::Expr(kKind) {}
  ast::FuncType* Type = nullptr;
  ast::BlockStmt* Body = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct CompositeLit : Expr {
  static constexpr ast::Kind kKind = ast::Kind::CompositeLit;
  explicit CompositeLit(ast::Arena* a) : ast::Expr(kKind), Elts(a) {}
  bool Incomplete = false;
  token::Pos Lbrace = token::NoPos;
  Expr* Type = nullptr;  // null when elided
  ast::List<Expr*> Elts;
  token::Pos Rbrace = token::NoPos;

  token::Pos Pos() const;
  token::Pos End() const { return Rbrace + 1; }
};

struct ParenExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::ParenExpr;
  ParenExpr() : ast::Expr(kKind) {}
  token::Pos Lparen = token::NoPos;
  Expr* X = nullptr;
  token::Pos Rparen = token::NoPos;

  token::Pos Pos() const { return Lparen; }
  token::Pos End() const { return Rparen + 1; }
};

struct SelectorExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::SelectorExpr;
  SelectorExpr() : ast::Expr(kKind) {}
  Expr* X = nullptr;
  ast::Ident* Sel = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct IndexExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::IndexExpr;
  IndexExpr() : ast::Expr(kKind) {}
  token::Pos Lbrack = token::NoPos;
  token::Pos Rbrack = token::NoPos;
  Expr* X = nullptr;
  Expr* Index = nullptr;

  token::Pos Pos() const;
  token::Pos End() const { return Rbrack + 1; }
};

struct SliceExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::SliceExpr;
  SliceExpr() : ast::Expr(kKind) {}
  Expr* X = nullptr;
  token::Pos Lbrack = token::NoPos;
  Expr* Low = nullptr;
  Expr* High = nullptr;
  Expr* Max = nullptr;
  bool Slice3 = false;  // x[a:b:c]
  token::Pos Rbrack = token::NoPos;

  token::Pos Pos() const;
  token::Pos End() const { return Rbrack + 1; }
};

// TypeAssertExpr is x.(T), or x.(type) in a type switch guard (Type null).
struct TypeAssertExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::TypeAssertExpr;
  TypeAssertExpr() : ast::Expr(kKind) {}
  Expr* X = nullptr;
  token::Pos Lparen = token::NoPos;
  Expr* Type = nullptr;
  token::Pos Rparen = token::NoPos;

  token::Pos Pos() const;
  token::Pos End() const { return Rparen + 1; }
};

struct CallExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::CallExpr;
  explicit CallExpr(ast::Arena* a) : ast::Expr(kKind), Args(a) {}
  token::Pos Lparen = token::NoPos;
  Expr* Fun = nullptr;
  ast::List<Expr*> Args;
  token::Pos Ellipsis = token::NoPos;  // position of a final "...", or NoPos
  token::Pos Rparen = token::NoPos;

  token::Pos Pos() const;
  token::Pos End() const { return Rparen + 1; }
};

// StarExpr is *X: a pointer type or an indirection.
struct StarExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::StarExpr;
  StarExpr() : ast::Expr(kKind) {}
  token::Pos Star = token::NoPos;
  Expr* X = nullptr;

  token::Pos Pos() const { return Star; }
  token::Pos End() const;
};

struct UnaryExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::UnaryExpr;
  UnaryExpr() : ast::Expr(kKind) {}
  token::Token Op = token::ILLEGAL;  // ADD SUB NOT XOR AND ARROW
  token::Pos OpPos = token::NoPos;
  Expr* X = nullptr;

  token::Pos Pos() const { return OpPos; }
  token::Pos End() const;
};

struct BinaryExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::BinaryExpr;
  BinaryExpr() : ast::Expr(kKind) {}
  token::Token Op = token::ILLEGAL;
  token::Pos OpPos = token::NoPos;
  Expr* X = nullptr;
  Expr* Y = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct KeyValueExpr : Expr {
  static constexpr ast::Kind kKind = ast::Kind::KeyValueExpr;
  KeyValueExpr() : ast::Expr(kKind) {}
  token::Pos Colon = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

// ArrayType is [Len]Elt, or []Elt for a slice type (Len null); Len is an
// Ellipsis for [...]Elt.
struct ArrayType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::ArrayType;
  ArrayType() : ast::Expr(kKind) {}
  token::Pos Lbrack = token::NoPos;
  token::Pos Rbrack = token::NoPos;  // NoPos in trees built by hand
  Expr* Len = nullptr;
  Expr* Elt = nullptr;

  token::Pos Pos() const { return Lbrack; }
  token::Pos End() const;
};

struct StructType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::StructType;
  StructType() : ast::Expr(kKind) {}
  token::Pos Struct = token::NoPos;
  ast::FieldList* Fields = nullptr;
  bool Incomplete = false;

  token::Pos Pos() const { return Struct; }
  token::Pos End() const;
};

// FuncType is a signature; Func is the position of "func", NoPos for
// interface methods.
struct FuncType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::FuncType;
  FuncType() : ast::Expr(kKind) {}
  token::Pos Func = token::NoPos;
  ast::FieldList* Params = nullptr;
  ast::FieldList* Results = nullptr;  // null when there are no results

  token::Pos Pos() const;
  token::Pos End() const;
};

struct InterfaceType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::InterfaceType;
  InterfaceType() : ast::Expr(kKind) {}
  token::Pos Interface = token::NoPos;
  ast::FieldList* Methods = nullptr;
  bool Incomplete = false;

  token::Pos Pos() const { return Interface; }
  token::Pos End() const;
};

struct MapType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::MapType;
  MapType() : ast::Expr(kKind) {}
  token::Pos Map = token::NoPos;
  token::Pos Lbrack = token::NoPos;  // NoPos in trees built by hand
  token::Pos Rbrack = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;

  token::Pos Pos() const { return Map; }
  token::Pos End() const;
};

// Channel directions, as bits of ChanType::Dir.
enum ChanDir : uint8_t { SEND = 1, RECV = 2 };

struct ChanType : Expr {
  static constexpr ast::Kind kKind = ast::Kind::ChanType;
  ChanType() : ast::Expr(kKind) {}
  token::Pos Begin = token::NoPos;  // "chan", or "<-" when it comes first
  token::Pos Arrow = token::NoPos;  // "<-", or NoPos
  uint8_t Dir = SEND | RECV;
  Expr* Value = nullptr;

  token::Pos Pos() const { return Begin; }
  token::Pos End() const;
};

// ---------------------------------------------------------------------------
// Fields

// Field is a struct field group, a parameter group, one anonymous
// parameter or result, an interface method or an embedded type.
struct Field : Node {
  static constexpr ast::Kind kKind = ast::Kind::Field;
  explicit Field(ast::Arena* a) : ast::Node(kKind), Names(a) {}
  CommentGroup* Doc = nullptr;
  ast::List<Ident*> Names;  // empty for anonymous fields
  Expr* Type = nullptr;
  BasicLit* Tag = nullptr;
  CommentGroup* Comment = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct FieldList : Node {
  static constexpr ast::Kind kKind = ast::Kind::FieldList;
  explicit FieldList(ast::Arena* a) : ast::Node(kKind), List(a) {}
  token::Pos Opening = token::NoPos;  // "(" or "{", or NoPos
  ast::List<Field*> List;
  token::Pos Closing = token::NoPos;

  token::Pos Pos() const;
  token::Pos End() const;
  // NumFields counts a named field once per name, an anonymous one once.
  int NumFields() const;
};

// ---------------------------------------------------------------------------
// Statements

struct BadStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::BadStmt;
  BadStmt() : ast::Stmt(kKind) {}
  token::Pos From = token::NoPos, To = token::NoPos;

  token::Pos Pos() const { return From; }
  token::Pos End() const { return To; }
};

struct GenDecl;

struct DeclStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::DeclStmt;
  DeclStmt() : ast::Stmt(kKind) {}
  ast::Decl* Decl = nullptr;  // a GenDecl (or BadDecl)

  token::Pos Pos() const;
  token::Pos End() const;
};

struct EmptyStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::EmptyStmt;
  EmptyStmt() : ast::Stmt(kKind) {}
  token::Pos Semicolon = token::NoPos;
  bool Implicit = false;  // no ";" in the source (label before "}")

  token::Pos Pos() const { return Semicolon; }
  token::Pos End() const { return Implicit ? Semicolon : Semicolon + 1; }
};

struct LabeledStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::LabeledStmt;
  LabeledStmt() : ast::Stmt(kKind) {}
  ast::Ident* Label = nullptr;
  token::Pos Colon = token::NoPos;
  ast::Stmt* Stmt = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct ExprStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::ExprStmt;
  ExprStmt() : ast::Stmt(kKind) {}
  Expr* X = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct SendStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::SendStmt;
  SendStmt() : ast::Stmt(kKind) {}
  Expr* Chan = nullptr;
  token::Pos Arrow = token::NoPos;
  Expr* Value = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct IncDecStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::IncDecStmt;
  IncDecStmt() : ast::Stmt(kKind) {}
  token::Token Tok = token::INC;  // INC or DEC
  token::Pos TokPos = token::NoPos;
  Expr* X = nullptr;

  token::Pos Pos() const;
  token::Pos End() const { return TokPos + 2; }
};

struct AssignStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::AssignStmt;
  explicit AssignStmt(ast::Arena* a) : ast::Stmt(kKind), Lhs(a), Rhs(a) {}
  token::Token Tok = token::ASSIGN;  // ASSIGN, DEFINE or an op-assign token
  token::Pos TokPos = token::NoPos;
  ast::List<Expr*> Lhs;
  ast::List<Expr*> Rhs;

  token::Pos Pos() const;
  token::Pos End() const;
};

// SpawnStmt is the `go` statement: the call runs in a new thread of control.
struct SpawnStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::SpawnStmt;
  SpawnStmt() : ast::Stmt(kKind) {}
  token::Pos Keyword = token::NoPos;  // position of "go"
  CallExpr* Call = nullptr;

  token::Pos Pos() const { return Keyword; }
  token::Pos End() const;
};

struct DeferStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::DeferStmt;
  DeferStmt() : ast::Stmt(kKind) {}
  token::Pos Defer = token::NoPos;
  CallExpr* Call = nullptr;

  token::Pos Pos() const { return Defer; }
  token::Pos End() const;
};

struct ReturnStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::ReturnStmt;
  explicit ReturnStmt(ast::Arena* a) : ast::Stmt(kKind), Results(a) {}
  token::Pos Return = token::NoPos;
  ast::List<Expr*> Results;

  token::Pos Pos() const { return Return; }
  token::Pos End() const;
};

// BranchStmt is break, continue, goto or fallthrough.
struct BranchStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::BranchStmt;
  BranchStmt() : ast::Stmt(kKind) {}
  token::Token Tok = token::BREAK;
  token::Pos TokPos = token::NoPos;
  ast::Ident* Label = nullptr;

  token::Pos Pos() const { return TokPos; }
  token::Pos End() const;
};

struct BlockStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::BlockStmt;
  explicit BlockStmt(ast::Arena* a) : ast::Stmt(kKind), List(a) {}
  token::Pos Lbrace = token::NoPos;
  ast::List<ast::Stmt*> List;
  token::Pos Rbrace = token::NoPos;

  token::Pos Pos() const { return Lbrace; }
  token::Pos End() const { return Rbrace + 1; }
};

struct IfStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::IfStmt;
  IfStmt() : ast::Stmt(kKind) {}
  token::Pos If = token::NoPos;
  ast::Stmt* Init = nullptr;
  Expr* Cond = nullptr;
  BlockStmt* Body = nullptr;
  ast::Stmt* Else = nullptr;  // null, a BlockStmt or an IfStmt

  token::Pos Pos() const { return If; }
  token::Pos End() const;
};

// CaseClause is one clause of a switch or type switch; List is empty for
// the default clause.
struct CaseClause : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::CaseClause;
  explicit CaseClause(ast::Arena* a) : ast::Stmt(kKind), List(a), Body(a) {}
  token::Pos Case = token::NoPos;  // "case" or "default"
  ast::List<Expr*> List;
  token::Pos Colon = token::NoPos;
  ast::List<ast::Stmt*> Body;

  token::Pos Pos() const { return Case; }
  token::Pos End() const;
};

struct SwitchStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::SwitchStmt;
  SwitchStmt() : ast::Stmt(kKind) {}
  token::Pos Switch = token::NoPos;
  ast::Stmt* Init = nullptr;
  Expr* Tag = nullptr;
  BlockStmt* Body = nullptr;  // of CaseClauses

  token::Pos Pos() const { return Switch; }
  token::Pos End() const;
};

struct TypeSwitchStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::TypeSwitchStmt;
  TypeSwitchStmt() : ast::Stmt(kKind) {}
  token::Pos Switch = token::NoPos;
  ast::Stmt* Init = nullptr;
  ast::Stmt* Assign = nullptr;  // x.(type) as ExprStmt, or v := x.(type) as AssignStmt
  BlockStmt* Body = nullptr;    // of CaseClauses

  token::Pos Pos() const { return Switch; }
  token::Pos End() const;
};

// CommClause is one clause of a select; Comm is null for default.
struct CommClause : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::CommClause;
  explicit CommClause(ast::Arena* a) : ast::Stmt(kKind), Body(a) {}
  token::Pos Case = token::NoPos;
  ast::Stmt* Comm = nullptr;  // SendStmt, AssignStmt, ExprStmt or null
  token::Pos Colon = token::NoPos;
  ast::List<ast::Stmt*> Body;

  token::Pos Pos() const { return Case; }
  token::Pos End() const;
};

struct SelectStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::SelectStmt;
  SelectStmt() : ast::Stmt(kKind) {}
  token::Pos Select = token::NoPos;
  BlockStmt* Body = nullptr;  // of CommClauses

  token::Pos Pos() const { return Select; }
  token::Pos End() const;
};

struct ForStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::ForStmt;
  ForStmt() : ast::Stmt(kKind) {}
  token::Pos For = token::NoPos;
  ast::Stmt* Init = nullptr;
  Expr* Cond = nullptr;
  ast::Stmt* Post = nullptr;
  BlockStmt* Body = nullptr;

  token::Pos Pos() const { return For; }
  token::Pos End() const;
};

struct RangeStmt : Stmt {
  static constexpr ast::Kind kKind = ast::Kind::RangeStmt;
  RangeStmt() : ast::Stmt(kKind) {}
  token::Pos For = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;
  token::Pos TokPos = token::NoPos;      // NoPos when there is no key
  token::Token Tok = token::ILLEGAL;     // ASSIGN, DEFINE, or ILLEGAL without key
  Expr* X = nullptr;
  BlockStmt* Body = nullptr;

  token::Pos Pos() const { return For; }
  token::Pos End() const;
};

// ---------------------------------------------------------------------------
// Specs

struct ImportSpec : Spec {
  static constexpr ast::Kind kKind = ast::Kind::ImportSpec;
  ImportSpec() : ast::Spec(kKind) {}
  CommentGroup* Doc = nullptr;
  ast::Ident* Name = nullptr;  // local name, "." or null
  BasicLit* Path = nullptr;
  CommentGroup* Comment = nullptr;
  token::Pos EndPos = token::NoPos;  // overrides End() when set; NoPos from the parser

  token::Pos Pos() const;
  token::Pos End() const;
};

// ValueSpec is one constant or variable spec.
struct ValueSpec : Spec {
  static constexpr ast::Kind kKind = ast::Kind::ValueSpec;
  explicit ValueSpec(ast::Arena* a) : ast::Spec(kKind), Names(a), Values(a) {}
  CommentGroup* Doc = nullptr;
  ast::List<ast::Ident*> Names;
  Expr* Type = nullptr;
  ast::List<Expr*> Values;
  CommentGroup* Comment = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

struct TypeSpec : Spec {
  static constexpr ast::Kind kKind = ast::Kind::TypeSpec;
  TypeSpec() : ast::Spec(kKind) {}
  CommentGroup* Doc = nullptr;
  ast::Ident* Name = nullptr;
  token::Pos Assign = token::NoPos;  // "=" of an alias, or NoPos
  Expr* Type = nullptr;
  CommentGroup* Comment = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

// ---------------------------------------------------------------------------
// Declarations

struct BadDecl : Decl {
  static constexpr ast::Kind kKind = ast::Kind::BadDecl;
  BadDecl() : ast::Decl(kKind) {}
  token::Pos From = token::NoPos, To = token::NoPos;

  token::Pos Pos() const { return From; }
  token::Pos End() const { return To; }
};

// GenDecl is an import, const, type or var declaration; Lparen is NoPos
// when the declaration is not parenthesised.
struct GenDecl : Decl {
  static constexpr ast::Kind kKind = ast::Kind::GenDecl;
  explicit GenDecl(ast::Arena* a) : ast::Decl(kKind), Specs(a) {}
  token::Token Tok = token::ILLEGAL;  // IMPORT, CONST, TYPE or VAR
  token::Pos TokPos = token::NoPos;
  CommentGroup* Doc = nullptr;
  token::Pos Lparen = token::NoPos;
  token::Pos Rparen = token::NoPos;
  ast::List<Spec*> Specs;

  token::Pos Pos() const { return TokPos; }
  token::Pos End() const;
};

// FuncDecl is a function or method declaration; Body is null for a
// function implemented elsewhere.
struct FuncDecl : Decl {
  static constexpr ast::Kind kKind = ast::Kind::FuncDecl;
  FuncDecl() : ast::Decl(kKind) {}
  CommentGroup* Doc = nullptr;
  FieldList* Recv = nullptr;  // null for functions
  ast::Ident* Name = nullptr;
  ast::FuncType* Type = nullptr;
  BlockStmt* Body = nullptr;

  token::Pos Pos() const;
  token::Pos End() const;
};

// ---------------------------------------------------------------------------
// File

// File is the tree of one source file and owns all of it (see the top of
// this header).
struct File : Node {
  static constexpr ast::Kind kKind = ast::Kind::File;
  File() : ast::Node(kKind), Decls(&arena_), Imports(&arena_), Unresolved(&arena_), Comments(&arena_) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

 private:
  ast::Arena arena_;  // first: the lists below allocate from it

 public:
  CommentGroup* Doc = nullptr;
  token::Pos Package = token::NoPos;  // position of "package"
  ast::Ident* Name = nullptr;
  ast::List<Decl*> Decls;
  ast::Scope* Scope = nullptr;         // the file scope
  ast::List<ImportSpec*> Imports;      // in source order
  ast::List<ast::Ident*> Unresolved;   // identifiers left without object
  ast::List<CommentGroup*> Comments;   // all groups, in source order

  token::Pos Pos() const { return Package; }
  token::Pos End() const;

  // New makes a node (or comment, object, scope) owned by this file.
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    return arena_.New<T>(std::forward<Args>(args)...);
  }
  ast::Arena& Arena() { return arena_; }

  // Copy keeps a copy of s as long as the file lives: a text a fix puts
  // into the tree (a name, a literal) must be copied, never viewed in a
  // string that dies before the file.
  std::string_view Copy(std::string_view s) { return arena_.Copy(s); }

  // Source is the text the file was parsed from, its own or one its caller
  // keeps (ViewSource); the names, literals and comments of the tree view
  // it. It is followed by a NUL byte.
  std::string_view Source() const { return view_; }
  // SetSource makes the file own src (the parser calls it before parsing).
  void SetSource(std::string src) {
    source_ = std::move(src);
    view_ = source_;
  }
  // ViewSource makes the file view src, which its owner keeps unchanged
  // for as long as the file lives, a NUL byte after its end included.
  void ViewSource(std::string_view src) {
    source_.clear();
    view_ = src;
  }

 private:
  std::string source_;
  std::string_view view_;
};

// ---------------------------------------------------------------------------
// Helpers

// NewIdent makes an identifier without position and object; the name is
// copied into f.
Ident* NewIdent(File* f, std::string_view name);
// NewBasicLit makes a literal without position; the value is copied into f.
BasicLit* NewBasicLit(File* f, token::Token kind, std::string_view value);

// Unparen strips any number of parentheses around e.
Expr* Unparen(Expr* e);

// The arena frees a tree without running destructors; a node that needed
// one would leak.
static_assert(std::is_trivially_destructible_v<Ident> && std::is_trivially_destructible_v<BasicLit> &&
              std::is_trivially_destructible_v<Comment> && std::is_trivially_destructible_v<CommentGroup> &&
              std::is_trivially_destructible_v<Object> && std::is_trivially_destructible_v<CallExpr> &&
              std::is_trivially_destructible_v<CompositeLit> && std::is_trivially_destructible_v<Field> &&
              std::is_trivially_destructible_v<FieldList> && std::is_trivially_destructible_v<AssignStmt> &&
              std::is_trivially_destructible_v<ReturnStmt> && std::is_trivially_destructible_v<BlockStmt> &&
              std::is_trivially_destructible_v<CaseClause> && std::is_trivially_destructible_v<CommClause> &&
              std::is_trivially_destructible_v<ValueSpec> && std::is_trivially_destructible_v<GenDecl>);

}  // namespace ast
