// The node kinds of the syntax tree, kept as one list.
//
// KA_AST_KINDS(X) expands X(Name, Class) once per kind, in the order of
// ast::Kind. Name is the kind and the node struct of that name; Class is the
// struct's base: Expr (expressions and types), Stmt, Spec, Decl, or Node for
// the kinds of no class. Everything that goes over all kinds (the enum, the
// kind names, the classes, the dispatch from a node to its struct) expands
// this list, so a new kind is added here and nowhere else but its struct and
// its children (children.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#define KA_AST_KINDS(X)        \
  /* Expressions and types. */ \
  X(BadExpr, Expr)             \
  X(Ident, Expr)               \
  X(Ellipsis, Expr)            \
  X(BasicLit, Expr)            \
  X(FuncLit, Expr)             \
  X(CompositeLit, Expr)        \
  X(ParenExpr, Expr)           \
  X(SelectorExpr, Expr)        \
  X(IndexExpr, Expr)           \
  X(SliceExpr, Expr)           \
  X(TypeAssertExpr, Expr)      \
  X(CallExpr, Expr)            \
  X(StarExpr, Expr)            \
  X(UnaryExpr, Expr)           \
  X(BinaryExpr, Expr)          \
  X(KeyValueExpr, Expr)        \
  X(ArrayType, Expr)           \
  X(StructType, Expr)          \
  X(FuncType, Expr)            \
  X(InterfaceType, Expr)       \
  X(MapType, Expr)             \
  X(ChanType, Expr)            \
  /* Statements. */            \
  X(BadStmt, Stmt)             \
  X(DeclStmt, Stmt)            \
  X(EmptyStmt, Stmt)           \
  X(LabeledStmt, Stmt)         \
  X(ExprStmt, Stmt)            \
  X(SendStmt, Stmt)            \
  X(IncDecStmt, Stmt)          \
  X(AssignStmt, Stmt)          \
  X(SpawnStmt, Stmt)           \
  X(DeferStmt, Stmt)           \
  X(ReturnStmt, Stmt)          \
  X(BranchStmt, Stmt)          \
  X(BlockStmt, Stmt)           \
  X(IfStmt, Stmt)              \
  X(CaseClause, Stmt)          \
  X(SwitchStmt, Stmt)          \
  X(TypeSwitchStmt, Stmt)      \
  X(CommClause, Stmt)          \
  X(SelectStmt, Stmt)          \
  X(ForStmt, Stmt)             \
  X(RangeStmt, Stmt)           \
  /* Specs. */                 \
  X(ImportSpec, Spec)          \
  X(ValueSpec, Spec)           \
  X(TypeSpec, Spec)            \
  /* Declarations. */          \
  X(BadDecl, Decl)             \
  X(GenDecl, Decl)             \
  X(FuncDecl, Decl)            \
  /* Others. */                \
  X(Field, Node)               \
  X(FieldList, Node)           \
  X(File, Node)

namespace ast {

// Kind names the node struct.
enum class Kind : uint8_t {
#define KA_AST_KIND_ENUM(name, cls) name,
  KA_AST_KINDS(KA_AST_KIND_ENUM)
#undef KA_AST_KIND_ENUM
};

// The number of kinds; every Kind value below it is one of the list.
inline constexpr size_t kNumKinds = 0
#define KA_AST_KIND_COUNT(name, cls) +1
    KA_AST_KINDS(KA_AST_KIND_COUNT)
#undef KA_AST_KIND_COUNT
    ;

// The class of a kind: the base of its struct. Other stands for a value
// outside the list.
enum class NodeClass : uint8_t { Expr, Stmt, Spec, Decl, Node, Other };

namespace detail {

inline constexpr NodeClass kKindClass[] = {
#define KA_AST_KIND_CLASS(name, cls) NodeClass::cls,
    KA_AST_KINDS(KA_AST_KIND_CLASS)
#undef KA_AST_KIND_CLASS
};

}  // namespace detail

constexpr NodeClass ClassOf(Kind k) {
  auto i = static_cast<size_t>(k);
  return i < kNumKinds ? detail::kKindClass[i] : NodeClass::Other;
}

constexpr bool IsExpr(Kind k) { return ClassOf(k) == NodeClass::Expr; }
constexpr bool IsStmt(Kind k) { return ClassOf(k) == NodeClass::Stmt; }
constexpr bool IsSpec(Kind k) { return ClassOf(k) == NodeClass::Spec; }
constexpr bool IsDecl(Kind k) { return ClassOf(k) == NodeClass::Decl; }

// The name of a kind ("Ident", "CallExpr", ...), or "unknown" for a value
// outside the list.
std::string_view KindName(Kind k);

}  // namespace ast
