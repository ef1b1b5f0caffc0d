// The parser's internal state and the grammar's productions, shared by the
// source files of this folder (parser.cpp: tokens, errors, comments and
// declarations; types.cpp; expr.cpp; stmt.cpp; resolve.cpp: scopes and
// in-file name resolution).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/ka/ast/ast.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/errors.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/position.h"
#include "lib/ka/token/token.h"

namespace parser {

// Thrown inside the parser only (never out of ParseFile) to abandon a
// parse: on too many errors, or at too deep a nesting.
struct bailout {};

// The deepest nesting of expressions, types and statements accepted. Each
// level costs a handful of stack frames here and in every tree walker, so
// the bound keeps all of them far from the stack limit of small threads.
inline constexpr int kMaxNestLev = 1000;

// A local scope: few names, searched linearly.
struct LocalScope {
  LocalScope* outer = nullptr;
  std::vector<std::pair<std::string_view, ast::Object*>> objects;

  // lookup compares lengths and first bytes before whole names: most
  // names of a scope differ in those already.
  ast::Object* lookup(std::string_view name) const {
    for (const auto& e : objects) {
      if (e.first.size() == name.size() && (name.empty() || e.first[0] == name[0]) && e.first == name) {
        return e.second;
      }
    }
    return nullptr;
  }
};

// NameHash holds entries E hashed by name with open addressing, which is
// cheap for the many lookups of names that are not there at all. Slot says
// whether an entry is in use (Slot::used) and gives its name (Slot::key);
// a value-initialised E is an empty slot.
template <typename E, typename Slot>
class NameHash {
 public:
  const E* find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      const E& e = slots_[i];
      if (!Slot::used(e)) return nullptr;
      std::string_view key = Slot::key(e);
      if (key.size() == name.size() && key == name) return &e;
    }
  }
  E* find(std::string_view name) { return const_cast<E*>(std::as_const(*this).find(name)); }

  // insert enters e unless its name is taken, and tells which it did.
  bool insert(const E& e) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    std::string_view name = Slot::key(e);
    for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      E& slot = slots_[i];
      if (!Slot::used(slot)) {
        slot = e;
        count_++;
        return true;
      }
      if (Slot::key(slot) == name) return false;
    }
  }

 private:
  static size_t hash(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  void grow() {
    std::vector<E> old(slots_.empty() ? 64 : slots_.size() * 2, E{});
    old.swap(slots_);
    count_ = 0;
    for (const E& e : old) {
      if (Slot::used(e)) insert(e);
    }
  }

  std::vector<E> slots_;  // a power of two in size, at most half full
  size_t count_ = 0;
};

// The file scope while parsing: the objects by name. Names are those of
// the objects, which live in the tree's arena and never move.
class NameTable {
 public:
  ast::Object* find(std::string_view name) const {
    ast::Object* const* o = objects_.find(name);
    return o != nullptr ? *o : nullptr;
  }
  // insert enters obj unless its name is taken, and tells which it did.
  bool insert(ast::Object* obj) { return objects_.insert(obj); }

 private:
  struct slot {
    static bool used(const ast::Object* o) { return o != nullptr; }
    static std::string_view key(const ast::Object* o) { return std::string_view(o->Name); }
  };
  NameHash<ast::Object*, slot> objects_;
};

// A name declared at file scope, as a first pass finds it.
struct TopLevelName {
  std::string_view name;
  ast::ObjKind kind;
  int data;
};

// The file scope of a parse a declaration at a time that resolves names:
// every top-level name of the file, gathered by a first pass, with its
// object and whether its declaration has been met yet (until then only a
// use that could wait for the end of the file finds it). Keys are kept
// apart from the objects' names, which the caller may change while the
// parse goes on.
class SeededScope {
 public:
  struct entry {
    std::string_view name;
    ast::Object* obj = nullptr;
    bool declared = false;
  };

  entry* find(std::string_view name) { return entries_.find(name); }
  // add enters name with obj unless the name is there already.
  void add(std::string_view name, ast::Object* obj) { entries_.insert(entry{name, obj, false}); }

 private:
  struct slot {
    static bool used(const entry& e) { return e.obj != nullptr; }
    static std::string_view key(const entry& e) { return e.name; }
  };
  NameHash<entry, slot> entries_;
};

// A label scope of one function body, with the branch labels waiting to be
// resolved when the body ends.
struct LabelScope {
  LocalScope labels;
  std::vector<ast::Ident*> targets;
};

// The kinds of node that are proper expressions (no types, no key-value
// pairs), as bits by kind.
inline constexpr uint64_t kindBits(std::initializer_list<ast::Kind> kinds) {
  uint64_t bits = 0;
  for (ast::Kind k : kinds) bits |= uint64_t(1) << static_cast<unsigned>(k);
  return bits;
}
static_assert(ast::kNumKinds <= 64, "node kinds fit the bits of a uint64_t");
inline constexpr uint64_t kProperExprKinds = kindBits({
    ast::Kind::BadExpr, ast::Kind::Ident, ast::Kind::BasicLit, ast::Kind::FuncLit, ast::Kind::CompositeLit,
    ast::Kind::SelectorExpr, ast::Kind::IndexExpr, ast::Kind::SliceExpr,
    ast::Kind::TypeAssertExpr,  // x.(type) is checked by the type switch only
    ast::Kind::CallExpr, ast::Kind::StarExpr, ast::Kind::UnaryExpr, ast::Kind::BinaryExpr});

// NodeStack is the parser's list stack: an array that only grows, with
// its length in a field of its own, so that taking a mark, pushing and
// cutting back are a load or a store or two each.
class NodeStack {
 public:
  size_t size() const { return n_; }
  ast::Node*& operator[](size_t i) { return data_[i]; }
  ast::Node* const* data() const { return data_; }
  void push_back(ast::Node* x) {
    if (n_ == cap_) [[unlikely]] grow();
    data_[n_++] = x;
  }
  // truncate drops the entries from n on (n <= size()).
  void truncate(size_t n) { n_ = n; }

 private:
  void grow() {
    store_.resize(store_.empty() ? 256 : store_.size() * 2);
    data_ = store_.data();
    cap_ = store_.size();
  }
  std::vector<ast::Node*> store_;
  ast::Node** data_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// Statement-parsing modes of parseSimpleStmt.
enum SimpleMode { basic, labelOk, rangeOk };

class Parser {
 public:
  Parser(token::FileSet& fset, token::File* file, ast::File* tree, std::string_view src, unsigned mode);

  // byDecl makes parseFile hand each declaration after the leading imports
  // to each, made in nodes, which is rewound after each of them.
  void byDecl(const DeclFunc* each, ast::Arena* nodes) {
    each_ = each;
    declNodes_ = nodes;
  }
  // seed makes a parse a declaration at a time resolve names against the
  // file's top-level names (gathered by gatherTopLevel), whose objects it
  // makes in the tree and enters into File::Scope.
  void seed(const std::vector<TopLevelName>& names);
  // declEnd resolves, when seeded, what the declaration just parsed left
  // for the end of the file, before it is handed over; declGone, once it
  // is gone, makes the objects it declared at file scope stop pointing at
  // it.
  void declEnd();
  void declGone();
  void publishFileScope();

  // The productions entered from outside.
  void parseFile();
  ast::Expr* parseExprOnly();

  // The sorted error list.
  scanner::ErrorList& errors() { return errors_; }
  // Finishes name resolution (also after a bailout).
  void finish();

 private:
  friend struct NestGuard;

  // ---- tokens, errors, comments (parser.cpp)
  void next0() {
    scanner_.ScanInto(cur_);
    if (tooManyErrors_) throw bailout{};
  }
  // next moves to the next token that is not a comment (most tokens are
  // followed by none; nextComments collects those that are). The comment
  // groups found belong to the token they precede, so nothing needs to be
  // cleared on the way: tokens follow each other at increasing positions,
  // but for the end of input, which may be read again and again.
  void next() {
    token::Pos prev = cur_.pos;
    next0();
    static_assert(token::ILLEGAL < token::COMMENT && token::EOF_ < token::COMMENT && token::COMMENT < token::IDENT);
    if (cur_.tok <= token::COMMENT) [[unlikely]] nextRare(prev);
  }
  void nextRare(token::Pos prev) {
    if (cur_.tok == token::COMMENT) {
      nextComments(prev);
    } else if (cur_.tok == token::EOF_) {
      commentsAt_ = token::NoPos;
    }
  }
  // The lead and line comment of the token in hand, null if it has none.
  ast::CommentGroup* leadComment() const { return commentsAt_ == cur_.pos ? leadComment_ : nullptr; }
  ast::CommentGroup* lineComment() const { return commentsAt_ == cur_.pos ? lineComment_ : nullptr; }
  void nextComments(token::Pos prev);
  ast::Comment* consumeComment(int line, int* endline);
  ast::CommentGroup* consumeCommentGroup(int n, int* endline, int* line);
  int lineOf(token::Pos p) const;

  void error(token::Pos pos, const std::string& msg);
  void errorExpected(token::Pos pos, const std::string& what);
  // expect takes the token in hand, which should be tok, and returns its
  // position; any other is reported and taken all the same, so that the
  // parse progresses.
  token::Pos expect(token::Token tok) {
    token::Pos pos = cur_.pos;
    if (cur_.tok != tok) [[unlikely]] expectFailed(tok);
    next();
    return pos;
  }
  [[gnu::noinline]] void expectFailed(token::Token tok);
  [[gnu::noinline]] void missingComma(const char* context);
  // expect2 is expect, but gives no position when the token is missing.
  token::Pos expect2(token::Token tok) {
    if (cur_.tok != tok) [[unlikely]] return expect2Failed(tok);
    token::Pos pos = cur_.pos;
    next();
    return pos;
  }
  [[gnu::noinline]] token::Pos expect2Failed(token::Token tok);
  // expectClosing is expect with a clearer message for the usual mistake
  // of a missing comma before a newline.
  token::Pos expectClosing(token::Token tok, const char* context) {
    if (cur_.tok != tok) [[unlikely]] return expectClosingFailed(tok, context);
    token::Pos pos = cur_.pos;
    next();
    return pos;
  }
  [[gnu::noinline]] token::Pos expectClosingFailed(token::Token tok, const char* context);
  // expectSemi takes the ";" that ends most statements and declarations
  // inline; the rest is expectSemiSlow.
  void expectSemi() {
    if (cur_.tok == token::SEMICOLON) [[likely]] {
      next();
      return;
    }
    expectSemiSlow();
  }
  void expectSemiSlow();
  // atComma tells whether a list goes on after an element: at a comma,
  // or (reported) at anything but the token that closes it.
  bool atComma(const char* context, token::Token follow) {
    if (cur_.tok == token::COMMA) return true;
    if (cur_.tok != follow) [[unlikely]] {
      missingComma(context);
      return true;  // as if the comma were there
    }
    return false;
  }
  enum SyncSet { stmtStart, declStart, exprEnd };
  void advance(SyncSet to);
  token::Pos safePos(token::Pos p) const;
  // incNest counts one more level of nesting, on almost every production:
  // inline, with the rare error out of line.
  void incNest() {
    if (++nestLev_ > kMaxNestLev) tooDeep();
  }
  [[noreturn]] void tooDeep();

  // ---- declarations (parser.cpp)
  ast::Spec* parseImportSpec(ast::CommentGroup* doc);
  ast::Spec* parseValueSpec(ast::CommentGroup* doc, token::Token keyword, int iota);
  ast::Spec* parseTypeSpec(ast::CommentGroup* doc);
  ast::GenDecl* parseGenDecl(token::Token keyword);
  ast::FuncDecl* parseFuncDecl();
  ast::Decl* parseDecl(SyncSet sync);

  // ---- types (types.cpp)
  // parseIdent is inline for the common case of a name in hand; anything
  // else is an error, reported out of line.
  ast::Ident* parseIdent() {
    if (cur_.tok != token::IDENT) [[unlikely]] return missingIdent();
    ast::Ident* id = make<ast::Ident>();
    id->NamePos = cur_.pos;
    id->Name = cur_.lit;  // a name is never rewritten: always a view of the source
    next();
    return id;
  }
  [[gnu::noinline]] ast::Ident* missingIdent();
  void parseIdentList(ast::List<ast::Ident*>& out);
  ast::Expr* parseType();
  ast::Expr* parseTypeName();
  ast::Expr* parseArrayType();
  ast::Field* parseFieldDecl(LocalScope* scope);
  ast::StructType* parseStructType();
  ast::StarExpr* parsePointerType();
  ast::Expr* tryVarType(bool isParam);
  ast::Expr* parseVarType(bool isParam);
  void makeIdentList(ast::Node* const* list, size_t n, ast::List<ast::Ident*>& out);
  ast::Ident* identOf(ast::Expr* x);
  void parseParameterList(LocalScope* scope, bool ellipsisOk, ast::List<ast::Field*>& out);
  ast::FieldList* parseParameters(LocalScope* scope, bool ellipsisOk);
  ast::FieldList* parseResult(LocalScope* scope);
  void parseSignature(LocalScope* scope, ast::FieldList** params, ast::FieldList** results);
  ast::FuncType* parseFuncType(LocalScope** scope);
  ast::Field* parseMethodSpec(LocalScope* scope);
  ast::InterfaceType* parseInterfaceType();
  ast::MapType* parseMapType();
  ast::ChanType* parseChanType();
  ast::Expr* tryIdentOrType();
  ast::Expr* typeHere();
  ast::Expr* tryType();

  // ---- expressions (expr.cpp)
  // The list productions write into the (empty) list of the node being
  // built, so that each list is made once, in place.
  void parseExprList(bool lhs, ast::List<ast::Expr*>& out);
  ast::List<ast::Expr*> parseLhsList();
  // The list forms that leave the expressions on the list stack.
  void parseExprListOnStack(bool lhs);
  void parseLhsListOnStack();
  void parseRhsList(ast::List<ast::Expr*>& out) { parseExprList(false, out); }
  ast::BlockStmt* parseBody(LocalScope* scope);
  ast::Expr* parseFuncTypeOrLit();
  ast::Expr* parseOperand(bool lhs);
  ast::Expr* parseSelector(ast::Expr* x);
  ast::Expr* parseTypeAssertion(ast::Expr* x);
  ast::Expr* parseIndexOrSlice(ast::Expr* x);
  ast::CallExpr* parseCallOrConversion(ast::Expr* fun);
  ast::Expr* parseValue(bool keyOk);
  ast::Expr* parseElement();
  void parseElementList(ast::List<ast::Expr*>& out);
  ast::Expr* parseLiteralValue(ast::Expr* type);
  // checkExpr and checkExprOrType decide the common cases inline: a node
  // of a kind that is always fine needs no look behind its parentheses.
  ast::Expr* checkExpr(ast::Expr* x) {
    if ((kProperExprKinds >> static_cast<unsigned>(x->kind)) & 1) [[likely]] return x;
    return checkExprSlow(x);
  }
  ast::Expr* checkExprOrType(ast::Expr* x) {
    if (x->kind != ast::Kind::ParenExpr && x->kind != ast::Kind::ArrayType) [[likely]] return x;
    return checkExprOrTypeSlow(x);
  }
  ast::Expr* checkExprSlow(ast::Expr* x);
  ast::Expr* checkExprOrTypeSlow(ast::Expr* x);
  ast::Expr* parsePrimaryExpr(bool lhs);
  ast::Expr* parseUnaryExpr(bool lhs);
  ast::Expr* parseUnaryOp();
  ast::Expr* parseBinaryExpr(bool lhs, int prec1);
  ast::Expr* parseBinaryRest(ast::Expr* x, bool lhs, int prec1);
  ast::Expr* parseExpr(bool lhs) { return parseBinaryExpr(lhs, token::LowestPrec + 1); }
  ast::Expr* parseRhs() { return checkExpr(parseExpr(false)); }
  ast::Expr* parseRhsOrType() { return checkExprOrType(parseExpr(false)); }
  ast::Expr* badExpr(token::Pos from, token::Pos to);

  // ---- statements (stmt.cpp)
  std::pair<ast::Stmt*, bool> parseSimpleStmt(SimpleMode mode);
  ast::CallExpr* parseCallExpr(const char* callType);
  ast::Stmt* parseGoStmt();
  ast::Stmt* parseDeferStmt();
  ast::ReturnStmt* parseReturnStmt();
  ast::BranchStmt* parseBranchStmt(token::Token tok);
  ast::Expr* makeExpr(ast::Stmt* s, const char* want);
  void parseIfHeader(ast::Stmt** init, ast::Expr** cond);
  ast::IfStmt* parseIfStmt();
  void parseTypeList(ast::List<ast::Expr*>& out);
  ast::CaseClause* parseCaseClause(bool typeSwitch);
  bool isTypeSwitchGuard(ast::Stmt* s);
  ast::Stmt* parseSwitchStmt();
  ast::CommClause* parseCommClause();
  ast::SelectStmt* parseSelectStmt();
  ast::Stmt* parseForStmt();
  ast::Stmt* parseStmt();
  void parseStmtList(ast::List<ast::Stmt*>& out);
  ast::BlockStmt* parseBlockStmt();

  // ---- scopes and name resolution (resolve.cpp)
  LocalScope* newScope(LocalScope* outer);
  void releaseScope(LocalScope* s);
  void openScope();
  void closeScope();
  void openLabelScope();
  void closeLabelScope();
  // Scopes serve name resolution only: without it none is made, and
  // these are no-ops (topScope_ stays null, the file scope).
  LocalScope* scopeIn(LocalScope* outer) { return resolving_ ? newScope(outer) : nullptr; }
  void dropScope(LocalScope* s) {
    if (s != nullptr) releaseScope(s);
  }
  void enterScope() {
    if (resolving_) openScope();
  }
  void leaveScope() {
    if (resolving_) closeScope();
  }
  ast::Object* newObject(ast::ObjKind kind, std::string_view name, ast::Node* decl, int data);
  // declare gives each identifier a new object and enters it into scope
  // (null: the file scope) unless the name is "_" or already taken there.
  void declare(ast::Node* decl, int data, LocalScope* scope, bool fileScope, ast::ObjKind kind,
               const ast::List<ast::Ident*>& idents);
  void declareOne(ast::Node* decl, int data, LocalScope* scope, bool fileScope, ast::ObjKind kind,
                  ast::Ident* ident);
  void shortVarDecl(ast::AssignStmt* decl, const ast::List<ast::Expr*>& list);
  ast::Object* lookupFile(std::string_view name) const;
  bool insertFile(ast::Object* obj);
  ast::Object* claimFile(std::string_view name);
  void tryResolve(ast::Expr* x, bool collectUnresolved) {
    if (resolving_ && x != nullptr && x->kind == ast::Kind::Ident) {
      tryResolveIdent(static_cast<ast::Ident*>(x), collectUnresolved);
    }
  }
  void tryResolveIdent(ast::Ident* id, bool collectUnresolved);
  void resolve(ast::Expr* x) { tryResolve(x, true); }

  // text is the current token's text as the tree keeps it: a view of the
  // source, or a copy in the arena when the scanner had to rewrite it
  // (carriage returns dropped) into a buffer of its own.
  std::string_view text() { return text(*nodes_); }
  std::string_view text(ast::Arena& arena) {
    // Within the source when its offset from the start leaves room for
    // it: one unsigned compare, as a text from elsewhere wraps around.
    uintptr_t off = reinterpret_cast<uintptr_t>(cur_.lit.data()) - reinterpret_cast<uintptr_t>(src_.data());
    if (cur_.lit.size() <= src_.size() && off <= src_.size() - cur_.lit.size()) return cur_.lit;
    return arena.Copy(cur_.lit);
  }

  // Nodes are made in nodes_; what outlives a declaration handed out one
  // at a time (comments, the file's own fields) in the tree's arena.
  template <typename T>
  T* make() {
    return nodes_->New<T>();
  }

  // Lists are gathered on one stack shared by all productions (a nested
  // list is done before its outer one goes on) and then copied into an
  // array of the exact size in the arena: no slack, nothing to free.
  size_t mark() const { return scratch_.size(); }
  void keep(ast::Node* n) { scratch_.push_back(n); }
  template <typename T>
  ast::List<T*> collect(size_t from) {
    size_t n = scratch_.size() - from;
    ast::Node* const* src = scratch_.data() + from;
    ast::List<T*> v(nodes_);
    if (n != 0) {
      T** dst = v.appendSlots(n);
      for (size_t i = 0; i < n; i++) dst[i] = static_cast<T*>(src[i]);
      scratch_.truncate(from);
    }
    return v;
  }
  // collectInto is collect into dst, an empty list of a new node.
  template <typename T>
  void collectInto(ast::List<T*>& dst, size_t from) {
    size_t n = scratch_.size() - from;
    if (n == 0) return;
    ast::Node* const* src = scratch_.data() + from;
    T** p = dst.appendSlots(n);
    for (size_t i = 0; i < n; i++) p[i] = static_cast<T*>(src[i]);
    scratch_.truncate(from);
  }

  token::FileSet& fset_;
  token::File* file_;
  ast::File* tree_;
  ast::Arena* nodes_;
  const DeclFunc* each_ = nullptr;
  ast::Arena* declNodes_ = nullptr;
  unsigned mode_;
  bool resolving_ = true;  // names are declared and resolved
  std::string_view src_;
  scanner::Scanner scanner_;
  scanner::ErrorList errors_;
  bool tooManyErrors_ = false;  // the scanner met an error past the limit
  NodeStack scratch_;

  // The current token.
  // The current token, written in place by the scanner.
  scanner::Scanner::Tok cur_{token::NoPos, token::ILLEGAL, {}};

  // Comments: those in front of the token at commentsAt_.
  token::Pos commentsAt_ = token::NoPos;
  ast::CommentGroup* leadComment_ = nullptr;
  ast::CommentGroup* lineComment_ = nullptr;
  std::vector<ast::Comment*> groupScratch_;  // the group being gathered

  // Error recovery: the last position advance stopped at, and how often.
  token::Pos syncPos_ = token::NoPos;
  int syncCnt_ = 0;

  // Expression level: < 0 in control clauses, >= 0 elsewhere.
  int exprLev_ = 0;
  int nestLev_ = 0;

  // Scopes. topScope_ null means the file scope.
  LocalScope* topScope_ = nullptr;
  std::vector<std::unique_ptr<LocalScope>> allScopes_;
  std::vector<LocalScope*> freeScopes_;
  NameTable fileObjects_;
  SeededScope* seeded_ = nullptr;  // instead of fileObjects_, when seeded
  std::unique_ptr<SeededScope> seededScope_;
  std::vector<ast::Object*> claimed_;  // file-scope objects of the current declaration
  std::vector<ast::Object*> fileOrder_;
  size_t scoped_ = 0;  // of fileOrder_, entered into File::Scope
  std::vector<LabelScope*> labelStack_;
  std::vector<std::unique_ptr<LabelScope>> labelScopes_;  // by depth, for reuse
  std::vector<ast::Ident*> unresolved_;
  ast::Object unresolvedMark_;  // stands in Ident::Obj until the end-of-file pass
};

// NestGuard counts one nesting level for its lifetime.
struct NestGuard {
  explicit NestGuard(Parser* p) : p_(p) { p->incNest(); }
  ~NestGuard() { p_->nestLev_--; }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;

 private:
  Parser* p_;
};

// gatherTopLevel appends the names that declaration d, at the top level
// of a file, declares at file scope, in the order in which it declares
// them (duplicates and "_" included), with the kind and data their objects
// get.
void gatherTopLevel(const ast::Decl* d, std::vector<TopLevelName>& names);

// The expression lists that stay on the list stack, inline where they
// are parsed.
[[gnu::always_inline]] inline void Parser::parseExprListOnStack(bool lhs) {
  keep(checkExpr(parseExpr(lhs)));
  while (cur_.tok == token::COMMA) {
    next();
    keep(checkExpr(parseExpr(lhs)));
  }
}

[[gnu::always_inline]] inline void Parser::parseLhsListOnStack() {
  size_t m = mark();
  parseExprListOnStack(true);
  switch (cur_.tok) {
    case token::DEFINE:
      // A short variable declaration: the caller declares the names once
      // the right side is parsed.
      break;
    case token::COLON:
      // A label (declared by the caller), or a select clause where a lone
      // name before ":" is an error anyway.
      break;
    default:
      // The names must be declared elsewhere.
      for (size_t i = m; i < scratch_.size(); i++) resolve(static_cast<ast::Expr*>(scratch_[i]));
  }
}

// Syntax predicates on expressions.
bool isTypeName(const ast::Expr* x);
bool isLiteralType(const ast::Expr* x);
ast::Expr* deref(ast::Expr* x);
ast::Expr* unparen(ast::Expr* x);

}  // namespace parser
