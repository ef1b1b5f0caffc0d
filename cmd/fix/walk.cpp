// The syntax-tree walker. Children are handed to the callbacks as the slots
// that hold them, so a callback can replace a child in place.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "cmd/fix/fix.h"
#include "lib/ka/ast/children.h"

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

// Out of line, so the walk's hot path carries no string handling.
[[noreturn, gnu::noinline]] void unknownKind(ast::Kind k) { unexpected(kindText(k)); }

// The walker goes over the children the tree's description lists
// (lib/ka/ast/children.h), with these exceptions, which the fixes are
// written against:
//  - some names are not walked: the package name, the name of a function
//    or type, the label of a labeled statement or a branch, the selected
//    name of a selector, and nothing inside an import spec;
//  - the third index of a slice is not walked;
//  - a method's receiver, a function's body, a signature's results and the
//    first two indices of a slice are walked only when present (every other
//    slot is handed over empty too, so a callback may fill it);
//  - the fields of a field list are handed over as nodes, not through
//    slots;
//  - a value spec is walked as type, values, names.
enum class hand { always, whenSet, never, elements };

template <auto M>
constexpr hand handing = hand::always;
template <>
constexpr hand handing<&ast::File::Name> = hand::never;
template <>
constexpr hand handing<&ast::FuncDecl::Name> = hand::never;
template <>
constexpr hand handing<&ast::TypeSpec::Name> = hand::never;
template <>
constexpr hand handing<&ast::LabeledStmt::Label> = hand::never;
template <>
constexpr hand handing<&ast::BranchStmt::Label> = hand::never;
template <>
constexpr hand handing<&ast::SelectorExpr::Sel> = hand::never;
template <>
constexpr hand handing<&ast::ImportSpec::Name> = hand::never;
template <>
constexpr hand handing<&ast::ImportSpec::Path> = hand::never;
template <>
constexpr hand handing<&ast::SliceExpr::Max> = hand::never;
template <>
constexpr hand handing<&ast::FuncDecl::Recv> = hand::whenSet;
template <>
constexpr hand handing<&ast::FuncDecl::Body> = hand::whenSet;
template <>
constexpr hand handing<&ast::FuncType::Results> = hand::whenSet;
template <>
constexpr hand handing<&ast::SliceExpr::Low> = hand::whenSet;
template <>
constexpr hand handing<&ast::SliceExpr::High> = hand::whenSet;
template <>
constexpr hand handing<&ast::FieldList::List> = hand::elements;

template <typename T>
struct walkOrder : ast::ChildrenOf<T> {};
template <>
struct walkOrder<ast::ValueSpec>
    : ast::ChildList<ast::Optional<&ast::ValueSpec::Type>, ast::Many<&ast::ValueSpec::Values>,
                     ast::Many<&ast::ValueSpec::Names>> {};

// Whether the child list L names the child C.
template <typename L, typename C>
constexpr bool hasChild() {
  bool found = false;
  L::ForEach([&](auto d) {
    using D = decltype(d);
    if constexpr (std::is_same_v<decltype(C::kMember), decltype(D::kMember)>) {
      found = found || C::kMember == D::kMember;
    }
  });
  return found;
}

// A reordering lists the same children.
template <typename T>
constexpr bool sameChildren() {
  using Own = walkOrder<T>;
  using Tree = ast::ChildrenOf<T>;
  bool ok = Own::kSize == Tree::kSize;
  Own::ForEach([&](auto c) { ok = ok && hasChild<Tree, decltype(c)>(); });
  return ok;
}
static_assert(sameChildren<ast::ValueSpec>());

// Whether the walker's item can hold a T.
template <typename T, typename V = item>
struct holds;
template <typename T, typename... A>
struct holds<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};

// walker goes over the children of a node in the order above; its policy V
// says what becomes of each: V::slot(w, &field) for a child in a slot (a
// node, one that may be filled, or a list), V::element(w, e) for a field of
// a field list, and V::visited(n) once n's children are done. Both walks are
// this one: items hands every slot and list to the callbacks and walks on
// from there, nodes goes straight to the nodes they hold.
template <typename V>
struct walker {
  V v;

  // node walks n's children, then hands n to the policy's visited.
  void node(ast::Node* n) const {
    ast::VisitKind(
        n, [this](auto* x) { children(x); }, [n] { unknownKind(n->kind); });
    v.visited(n);
  }

  // One function per kind, out of line: the kind switch stays small and
  // the walk runs no more instructions than a hand-written switch does.
  template <typename T>
  [[gnu::noinline]] void children(T* x) const {
    walkOrder<T>::ForEach([&](auto c) {
      using C = decltype(c);
      constexpr hand h = handing<C::kMember>;
      auto& field = x->*C::kMember;
      if constexpr (h == hand::never) {
        return;
      } else if constexpr (h == hand::elements) {
        for (auto* e : field) v.element(*this, e);
      } else {
        static_assert(holds<decltype(&field)>::value, "the walker has no slot for this child");
        static_assert(h != hand::whenSet || C::kArity != ast::Arity::Many);
        if constexpr (h == hand::whenSet) {
          if (field == nullptr) return;
        }
        v.slot(*this, &field);
      }
    });
  }
};

// items hands every child to the callbacks as its slot, then walks what the
// slot holds by then (walkBeforeAfter).
struct items {
  const visitor& before;
  const visitor& after;

  template <typename W, typename E>
  void element(const W&, E* e) const {
    walkBeforeAfter(item(static_cast<ast::Node*>(e)), before, after);
  }
  template <typename W, typename S>
  void slot(const W&, S* s) const {
    walkBeforeAfter(item(s), before, after);
  }
  // walkBeforeAfter hands the node over, around its walk.
  void visited(ast::Node*) const {}
};

// nodes hands over only the nodes, each after its children: the node items
// of the walk with items, without the slots and lists between them.
struct nodes {
  const nodeVisitor& visit;

  void visited(ast::Node* n) const { visit(n); }
  template <typename W, typename E>
  void element(const W& w, E* e) const {
    if (e == nullptr) unexpected("nil");
    w.node(e);
  }
  template <typename W, typename T>
  void slot(const W& w, T** s) const {
    if (*s != nullptr) w.node(*s);
  }
  // As walkList: up to the length the list had when its walk began.
  template <typename W, typename T>
  void slot(const W& w, ast::List<T*>* l) const {
    size_t n = l->size();
    for (size_t i = 0; i < n && i < l->size(); i++) {
      if ((*l)[i] != nullptr) w.node((*l)[i]);
    }
  }
};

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
void walkList(const visitor& before, const visitor& after, ast::List<T*>* v) {
  size_t n = v->size();
  for (size_t i = 0; i < n && i < v->size(); i++) {
    T** elem = &(*v)[i];
    walkBeforeAfter(item(elem), before, after);
  }
}

}  // namespace

void walkBeforeAfter(const item& x, const visitor& before, const visitor& after) {
  before(x);
  std::visit(
      [&](auto v) {
        using V = decltype(v);
        if constexpr (std::is_same_v<V, std::monostate>) {
        } else if constexpr (std::is_same_v<V, ast::Node*>) {
          if (v == nullptr) unexpected("nil");
          walker<items>{{before, after}}.node(v);
        } else if constexpr (std::is_pointer_v<V> && std::is_pointer_v<std::remove_pointer_t<V>>) {
          walkBeforeAfter(held(v), before, after);
        } else if constexpr (std::is_pointer_v<V>) {
          // A slot holding a list: walk the list it holds now.
          using Elem = std::remove_pointer_t<typename std::remove_pointer_t<V>::value_type>;
          walkBeforeAfter(item(List<Elem>{v}), before, after);
        } else {
          walkList(before, after, v.v);
        }
      },
      x);
  after(x);
}

void walkNodes(ast::Node* root, const nodeVisitor& visit) {
  if (root == nullptr) unexpected("nil");
  walker<nodes>{{visit}}.node(root);
}

void nop(const item&) {}

void walk(const item& x, const visitor& visit) {
  static const visitor nothing = nop;
  walkBeforeAfter(x, nothing, visit);
}

}  // namespace fix
