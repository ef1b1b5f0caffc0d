// The children of every node kind, kept as data, and the generic visits
// built on them.
//
// ChildrenOf<T> lists the child fields of the node struct T in source
// order, each as a member pointer with its arity: One (a single child
// that valid code always has), Optional (a single child that may be
// absent) or Many (a list). Fields that are not nodes (positions, tokens, comments,
// objects) and the File's cross-references (Imports, Unresolved, Comments)
// are not children. The entries are generic over the field types: a single
// child is any pointer to a node struct, a list anything iterable whose
// elements are such pointers.
//
// VisitKind turns a node into its struct; ForEachChildField goes over the
// descriptions of a struct at compile time; ForEachChild over the children
// of one node.
#pragma once

#include <iterator>
#include <type_traits>
#include <utility>

#include "lib/ka/ast/ast.h"
#include "lib/ka/ast/kinds.h"

namespace ast {

enum class Arity : uint8_t { One, Optional, Many };

namespace detail {

template <typename M>
struct MemberTraits;
template <typename C, typename F>
struct MemberTraits<F C::*> {
  using Owner = C;
  using Field = F;
};

template <typename P>
inline constexpr bool kIsNodePointer =
    std::is_pointer_v<P> && std::is_base_of_v<Node, std::remove_cv_t<std::remove_pointer_t<P>>>;

template <typename L, typename = void>
struct ListTraits {
  static constexpr bool kIsNodeList = false;
};
template <typename L>
struct ListTraits<L, std::void_t<decltype(*std::begin(std::declval<L&>()))>> {
  using Elem = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(std::declval<L&>()))>>;
  static constexpr bool kIsNodeList = kIsNodePointer<Elem>;
};

}  // namespace detail

// Child describes the child field M of a node struct.
template <auto M, Arity A>
struct Child {
  using Owner = typename detail::MemberTraits<decltype(M)>::Owner;
  using Field = typename detail::MemberTraits<decltype(M)>::Field;
  static constexpr auto kMember = M;
  static constexpr Arity kArity = A;

  static_assert(A == Arity::Many ? detail::ListTraits<Field>::kIsNodeList : detail::kIsNodePointer<Field>,
                "a single child is a node pointer, a list holds node pointers");
};

template <auto M>
using One = Child<M, Arity::One>;
template <auto M>
using Optional = Child<M, Arity::Optional>;
template <auto M>
using Many = Child<M, Arity::Many>;

// ChildList is the children of one struct, in order.
template <typename... C>
struct ChildList {
  static constexpr size_t kSize = sizeof...(C);

  template <typename F>
  static constexpr void ForEach(F&& f) {
    (f(C{}), ...);
  }
};

// ChildrenOf<T> is the ChildList of struct T; every kind has one.
template <typename T>
struct ChildrenOf;

#define KA_AST_CHILDREN(T, ...) \
  template <>                   \
  struct ChildrenOf<T> : ChildList<__VA_ARGS__> {}

// Expressions and types.
KA_AST_CHILDREN(BadExpr);
KA_AST_CHILDREN(Ident);
KA_AST_CHILDREN(Ellipsis, Optional<&Ellipsis::Elt>);
KA_AST_CHILDREN(BasicLit);
KA_AST_CHILDREN(FuncLit, One<&FuncLit::Type>, One<&FuncLit::Body>);
KA_AST_CHILDREN(CompositeLit, Optional<&CompositeLit::Type>, Many<&CompositeLit::Elts>);
KA_AST_CHILDREN(ParenExpr, One<&ParenExpr::X>);
KA_AST_CHILDREN(SelectorExpr, One<&SelectorExpr::X>, One<&SelectorExpr::Sel>);
KA_AST_CHILDREN(IndexExpr, One<&IndexExpr::X>, One<&IndexExpr::Index>);
KA_AST_CHILDREN(SliceExpr, One<&SliceExpr::X>, Optional<&SliceExpr::Low>, Optional<&SliceExpr::High>,
                Optional<&SliceExpr::Max>);
KA_AST_CHILDREN(TypeAssertExpr, One<&TypeAssertExpr::X>, Optional<&TypeAssertExpr::Type>);
KA_AST_CHILDREN(CallExpr, One<&CallExpr::Fun>, Many<&CallExpr::Args>);
KA_AST_CHILDREN(StarExpr, One<&StarExpr::X>);
KA_AST_CHILDREN(UnaryExpr, One<&UnaryExpr::X>);
KA_AST_CHILDREN(BinaryExpr, One<&BinaryExpr::X>, One<&BinaryExpr::Y>);
KA_AST_CHILDREN(KeyValueExpr, One<&KeyValueExpr::Key>, One<&KeyValueExpr::Value>);
KA_AST_CHILDREN(ArrayType, Optional<&ArrayType::Len>, One<&ArrayType::Elt>);
KA_AST_CHILDREN(StructType, One<&StructType::Fields>);
KA_AST_CHILDREN(FuncType, One<&FuncType::Params>, Optional<&FuncType::Results>);
KA_AST_CHILDREN(InterfaceType, One<&InterfaceType::Methods>);
KA_AST_CHILDREN(MapType, One<&MapType::Key>, One<&MapType::Value>);
KA_AST_CHILDREN(ChanType, One<&ChanType::Value>);

// Statements.
KA_AST_CHILDREN(BadStmt);
KA_AST_CHILDREN(DeclStmt, One<&DeclStmt::Decl>);
KA_AST_CHILDREN(EmptyStmt);
KA_AST_CHILDREN(LabeledStmt, One<&LabeledStmt::Label>, One<&LabeledStmt::Stmt>);
KA_AST_CHILDREN(ExprStmt, One<&ExprStmt::X>);
KA_AST_CHILDREN(SendStmt, One<&SendStmt::Chan>, One<&SendStmt::Value>);
KA_AST_CHILDREN(IncDecStmt, One<&IncDecStmt::X>);
KA_AST_CHILDREN(AssignStmt, Many<&AssignStmt::Lhs>, Many<&AssignStmt::Rhs>);
KA_AST_CHILDREN(SpawnStmt, One<&SpawnStmt::Call>);
KA_AST_CHILDREN(DeferStmt, One<&DeferStmt::Call>);
KA_AST_CHILDREN(ReturnStmt, Many<&ReturnStmt::Results>);
KA_AST_CHILDREN(BranchStmt, Optional<&BranchStmt::Label>);
KA_AST_CHILDREN(BlockStmt, Many<&BlockStmt::List>);
KA_AST_CHILDREN(IfStmt, Optional<&IfStmt::Init>, One<&IfStmt::Cond>, One<&IfStmt::Body>, Optional<&IfStmt::Else>);
KA_AST_CHILDREN(CaseClause, Many<&CaseClause::List>, Many<&CaseClause::Body>);
KA_AST_CHILDREN(SwitchStmt, Optional<&SwitchStmt::Init>, Optional<&SwitchStmt::Tag>, One<&SwitchStmt::Body>);
KA_AST_CHILDREN(TypeSwitchStmt, Optional<&TypeSwitchStmt::Init>, One<&TypeSwitchStmt::Assign>,
                One<&TypeSwitchStmt::Body>);
KA_AST_CHILDREN(CommClause, Optional<&CommClause::Comm>, Many<&CommClause::Body>);
KA_AST_CHILDREN(SelectStmt, One<&SelectStmt::Body>);
KA_AST_CHILDREN(ForStmt, Optional<&ForStmt::Init>, Optional<&ForStmt::Cond>, Optional<&ForStmt::Post>,
                One<&ForStmt::Body>);
KA_AST_CHILDREN(RangeStmt, Optional<&RangeStmt::Key>, Optional<&RangeStmt::Value>, One<&RangeStmt::X>,
                One<&RangeStmt::Body>);

// Specs.
KA_AST_CHILDREN(ImportSpec, Optional<&ImportSpec::Name>, One<&ImportSpec::Path>);
KA_AST_CHILDREN(ValueSpec, Many<&ValueSpec::Names>, Optional<&ValueSpec::Type>, Many<&ValueSpec::Values>);
KA_AST_CHILDREN(TypeSpec, One<&TypeSpec::Name>, One<&TypeSpec::Type>);

// Declarations.
KA_AST_CHILDREN(BadDecl);
KA_AST_CHILDREN(GenDecl, Many<&GenDecl::Specs>);
KA_AST_CHILDREN(FuncDecl, Optional<&FuncDecl::Recv>, One<&FuncDecl::Name>, One<&FuncDecl::Type>,
                Optional<&FuncDecl::Body>);

// Others.
KA_AST_CHILDREN(Field, Many<&Field::Names>, One<&Field::Type>, Optional<&Field::Tag>);
KA_AST_CHILDREN(FieldList, Many<&FieldList::List>);
KA_AST_CHILDREN(File, One<&File::Name>, Many<&File::Decls>);

#undef KA_AST_CHILDREN

// Each kind's struct carries its kind, has the class the kind list gives
// it, and names only fields of its own in its children.
namespace detail {

template <typename T, NodeClass C>
constexpr bool wellFormed() {
  using Base = std::conditional_t<
      C == NodeClass::Expr, Expr,
      std::conditional_t<C == NodeClass::Stmt, Stmt,
                         std::conditional_t<C == NodeClass::Spec, Spec,
                                            std::conditional_t<C == NodeClass::Decl, Decl, Node>>>>;
  bool ok = std::is_base_of_v<Base, T> && ClassOf(T::kKind) == C;
  ChildrenOf<T>::ForEach([&](auto c) { ok = ok && std::is_same_v<typename decltype(c)::Owner, T>; });
  return ok;
}

#define KA_AST_CHECK(name, cls) \
  static_assert(wellFormed<name, NodeClass::cls>() && name::kKind == Kind::name, #name " is described wrongly");
KA_AST_KINDS(KA_AST_CHECK)
#undef KA_AST_CHECK

template <typename From, typename To>
using CopyConst = std::conditional_t<std::is_const_v<From>, const To, To>;

}  // namespace detail

// VisitKind calls f with n as a pointer to the struct of its kind (const
// when n is) and returns what f returns; for a value outside the kind
// list it returns unknown(). f is instantiated for every kind, so a visitor
// that lacks a kind does not compile.
template <typename N, typename F, typename U>
decltype(auto) VisitKind(N* n, F&& f, U&& unknown) {
  detail::CopyConst<N, Node>* base = n;
  switch (base->kind) {
#define KA_AST_VISIT(name, cls) \
  case Kind::name:              \
    return f(static_cast<detail::CopyConst<N, name>*>(base));
    KA_AST_KINDS(KA_AST_VISIT)
#undef KA_AST_VISIT
  }
  return unknown();
}

// ForEachChildField calls f(Child<...>{}) for every child field of struct
// T, in source order.
template <typename T, typename F>
constexpr void ForEachChildField(F&& f) {
  ChildrenOf<std::remove_cv_t<T>>::ForEach(f);
}

// ForEachChildOf calls f(child) for every child of x that is set, in source
// order, lists element by element; the child is a Node pointer, const when
// x is.
template <typename T, typename F>
void ForEachChildOf(T* x, F&& f) {
  using N = detail::CopyConst<T, Node>;
  ForEachChildField<T>([&](auto c) {
    using C = decltype(c);
    if constexpr (C::kArity == Arity::Many) {
      for (auto* e : x->*C::kMember) {
        if (e != nullptr) f(static_cast<N*>(e));
      }
    } else if (auto* e = x->*C::kMember; e != nullptr) {
      f(static_cast<N*>(e));
    }
  });
}

// ForEachChild calls f(child) for every child of n that is set, in source
// order; it returns false, calling nothing, when n's kind is outside the
// list.
template <typename N, typename F>
bool ForEachChild(N* n, F&& f) {
  return VisitKind(
      n,
      [&](auto* x) {
        ForEachChildOf(x, f);
        return true;
      },
      [] { return false; });
}

}  // namespace ast
