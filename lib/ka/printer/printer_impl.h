// The printer's state machine, shared by the token layer (printer.cpp) and
// the node layer (nodes.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/ast/ast.h"
#include "lib/ka/token/line_cursor.h"
#include "lib/ka/token/position.h"
#include "lib/tabwriter/tabwriter.h"

namespace printer {

// Layout marks queued between tokens.
enum WS : char {
  ignore = 0,
  blank = ' ',
  vtab = '\v',
  newline = '\n',
  formfeed = '\f',
  indent = '>',
  unindent = '<',
};

// Printer modes, toggled around closing braces.
enum : int { noExtraBlank = 1, noExtraLinebreak = 2 };

inline constexpr int kInfinity = 1 << 30;
inline constexpr int kMaxNewlines = 2;

struct SrcPos {
  int offset = 0, line = 0, column = 0;
  bool valid() const { return line > 0; }
};

class Printer;
class Layout;

// A file of no text, for a printer without one.
inline const token::File& noFile() {
  static const token::File f("", 1, 0);
  return f;
}

// Where node n starts and ends: names and literals, the most common nodes,
// directly; others through the tree's dispatch over kinds.
inline token::Pos startOf(const ast::Node* n) {
  switch (n->kind) {
    case ast::Kind::Ident: return static_cast<const ast::Ident*>(n)->NamePos;
    case ast::Kind::BasicLit: return static_cast<const ast::BasicLit*>(n)->ValuePos;
    default: return n->Pos();
  }
}
inline token::Pos endOf(const ast::Node* n) {
  switch (n->kind) {
    case ast::Kind::Ident: return static_cast<const ast::Ident*>(n)->End();
    case ast::Kind::BasicLit: return static_cast<const ast::BasicLit*>(n)->End();
    default: return n->End();
  }
}

// Sizes of measured nodes: an open-addressing hash table keyed by node
// address (measuring is frequent and the table only grows).
class SizeTable {
 public:
  // The slot for n: null key if absent (then fill both fields).
  struct Slot {
    const ast::Node* key;
    int size;
    uint32_t gen;  // slots of an older generation are empty
  };
  Slot& find(const ast::Node* n) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(n) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.gen != gen_) {
        s = Slot{nullptr, 0, gen_};
        return s;
      }
      if (s.key == n) return s;
      if (s.key == nullptr) return s;
    }
  }
  // Records that the slot last returned empty now holds a key.
  void added() { count_++; }
  // clear forgets every size at once (the slots go stale, to be emptied
  // when met).
  void clear() {
    if (count_ == 0) return;
    gen_++;
    count_ = 0;
  }

 private:
  static size_t hash(const ast::Node* n) {
    auto v = reinterpret_cast<uintptr_t>(n);
    return static_cast<size_t>((v >> 3) * 0x9E3779B97F4A7C15ull >> 16);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() < 1024 ? 1024 : slots_.size() * 2, Slot{nullptr, 0, gen_});
    old.swap(slots_);
    size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.key == nullptr || s.gen != gen_) continue;
      size_t i = hash(s.key) & mask;
      while (slots_[i].key != nullptr) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
  uint32_t gen_ = 0;
};

// State shared by a printer and the printers it starts to measure nodes.
struct Shared {
  // Measured sizes of nodes printed on one line.
  SizeTable sizes;
  // Measuring printers, one per nesting level, reused.
  std::vector<std::unique_ptr<Printer>> pool;
  size_t depth = 0;
  // The comments of the file being printed, for measuring printers, which
  // print none but count them where the main printer does.
  const ast::List<ast::CommentGroup*>* comments = nullptr;
};

enum ListMode : int { commaTerm = 1, noIndent = 2 };

// A stack in storage shared by nested calls: each call works above what
// its callers hold and gives its part back when it returns, so printing a
// chain allocates only while the storage grows. Elements are addressed by
// index: a nested call may move the storage.
template <typename T>
class ScratchStack {
 public:
  explicit ScratchStack(std::vector<T>& store) : store_(store), base_(store.size()) {}
  ~ScratchStack() { store_.resize(base_); }
  ScratchStack(const ScratchStack&) = delete;
  ScratchStack& operator=(const ScratchStack&) = delete;
  void push_back(const T& t) { store_.push_back(t); }
  size_t size() const { return store_.size() - base_; }
  T& operator[](size_t i) { return store_[base_ + i]; }
  T& back() { return store_.back(); }

 private:
  std::vector<T>& store_;
  size_t base_;
};

// The layout marks queued since the last token. A handful at most wait
// between two tokens: they live in the object, and only an unusual run
// spills to the heap.
class PendingWS {
 public:
  PendingWS() = default;
  PendingWS(const PendingWS&) = delete;
  PendingWS& operator=(const PendingWS&) = delete;

  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  WS& operator[](size_t i) { return data()[i]; }
  WS operator[](size_t i) const { return data()[i]; }
  WS* begin() { return data(); }
  WS* end() { return data() + n_; }
  const WS* begin() const { return data(); }
  const WS* end() const { return data() + n_; }
  void push_back(WS w) {
    if (n_ == cap_) spill();
    data()[n_++] = w;
  }
  void clear() { n_ = 0; }
  // Leaves only w.
  void reset(WS w) {
    data()[0] = w;
    n_ = 1;
  }
  // Removes the first k marks.
  void dropFront(size_t k) {
    if (k >= n_) {
      n_ = 0;
      return;
    }
    WS* d = data();
    for (size_t i = k; i < n_; i++) d[i - k] = d[i];
    n_ -= k;
  }

 private:
  static constexpr size_t kInline = 16;
  WS* data() { return d_; }
  const WS* data() const { return d_; }
  void spill();
  WS inline_[kInline] = {};
  std::vector<WS> heap_;
  WS* d_ = inline_;  // inline_ or the heap's
  size_t n_ = 0, cap_ = kInline;
};

// The printer's text: a plain byte buffer that grows by doubling, so that
// the many short writes of tokens and white space are a bounds check and a
// copy each.
class OutBuf {
 public:
  OutBuf() = default;
  OutBuf(const OutBuf&) = delete;
  OutBuf& operator=(const OutBuf&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return p_.get(); }
  char& operator[](size_t i) { return p_[i]; }
  char operator[](size_t i) const { return p_[i]; }
  char& back() { return p_[size_ - 1]; }
  operator std::string_view() const { return {p_.get(), size_}; }

  void clear() { size_ = 0; }
  // Whether n more bytes fit without growing; then they may be written at
  // end() and taken in with advance().
  bool hasRoom(size_t n) const { return cap_ - size_ >= n; }
  char* end() { return p_.get() + size_; }
  void advance(size_t n) { size_ += n; }
  void push_back(char c) {
    if (size_ == cap_) grow(1);
    p_[size_++] = c;
  }
  void append(size_t n, char c) {
    // Mostly a few tabs of indentation: written as one word of them
    // (the buffer keeps room for it), else by the byte.
    if (cap_ - size_ < n + 8) grow(n + 8);
    char* d = p_.get() + size_;
    if (n <= 8) {
      uint64_t w = 0x0101010101010101ull * static_cast<unsigned char>(c);
      std::memcpy(d, &w, 8);
    } else {
      std::memset(d, c, n);
    }
    size_ += n;
  }
  void append(std::string_view s) {
    size_t n = s.size();
    if (cap_ - size_ < n) grow(n);
    char* d = p_.get() + size_;
    const char* q = s.data();
    // Most writes are an operator or a name: up to 16 bytes are copied
    // as two overlapping words, the shortest (the most frequent) first.
    if (n <= 16) {
      copyShort(d, q, n);
    } else {
      std::memcpy(d, q, n);
    }
    size_ += n;
  }
  // Copies n <= 16 bytes, the shortest (the most frequent) first.
  static void copyShort(char* d, const char* q, size_t n) {
    if (n == 1) {
      d[0] = q[0];
    } else if (n < 4) {
      if (n != 0) copyPair<2>(d, q, n);
    } else if (n < 8) {
      copyPair<4>(d, q, n);
    } else {
      copyPair<8>(d, q, n);
    }
  }
  // Removes the first n bytes.
  void erasePrefix(size_t n) {
    if (n >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(p_.get(), p_.get() + n, size_ - n);
    size_ -= n;
  }

 private:
  // Copies n bytes, W <= n <= 2W, as the first and the last W.
  template <size_t W>
  static void copyPair(char* d, const char* q, size_t n) {
    char a[W], b[W];
    std::memcpy(a, q, W);
    std::memcpy(b, q + n - W, W);
    std::memcpy(d, a, W);
    std::memcpy(d + n - W, b, W);
  }
  void grow(size_t need);
  std::unique_ptr<char[]> p_;
  size_t size_ = 0, cap_ = 0;
};

class Printer {
 public:
  // raw: no column writer, used for measuring nodes on one line.
  Printer(const token::File* tf, bool raw, Shared* sh)
      : tf_(tf),
        raw_(raw),
        sh_(sh),
        lines_(tf != nullptr ? *tf : noFile()),
        base_(tf != nullptr ? tf->Base() : 0),
        span_(tf != nullptr && tf->Base() > 0 && tf->Size() >= 0 ? static_cast<unsigned>(tf->Size()) + 1 : 0) {}
  // Makes a measuring printer ready for another node; it gives up once its
  // output is longer than limit or holds a line break.
  void resetRaw(int limit);

  void printFile(const ast::File& f);
  void printNode(const ast::Node* n);
  // A file a declaration at a time: beginFile with the package clause and
  // the declarations the tree holds, streamDecl for each one after them
  // (the tree and its comments may have grown in between, the nodes of
  // the declaration before may be gone), then endFile.
  void beginFile(const ast::File& f);
  void streamDecl(const ast::Decl* d);
  void endFile() { ws(newline); }
  // Writes what is still pending (comments, white space) at the end.
  void finish();
  // Makes the printer hand its finished text to lay while it prints.
  void setLayout(Layout* lay) { layout_ = lay; }

  // The printed text; in layout mode opaque ranges mark literal and comment
  // text that the column writer must not interpret.
  OutBuf out;
  using Range = tabwriter::Range;
  std::vector<Range> opaque;
  // Every line end written to out, in order, with what the layout needs to
  // know of its line; kept by the main printer only.
  struct LineEnd {
    size_t at;     // offset of the '\n' or '\f' in out
    size_t trim;   // start of the line's trailing blanks (at when none)
    bool cells;    // the line holds a tab or a column mark
    bool aligned;  // one of them is an alignment cell, not indentation
  };
  std::vector<LineEnd> lineEnds;

 private:
  // --- token layer (printer.cpp)
  bool printedAny() const { return !out.empty() || drained_ > 0; }
  void drain();
  // One compare: positions are not negative and a file's base is at least
  // 1, so NoPos (0) and every position below the base come out as large
  // offsets.
  bool inFile(token::Pos p) const { return static_cast<unsigned>(p - base_) < span_; }
  // The printer asks for positions in nearly source order, with short
  // jumps to the end of a node and back.
  int lineOfOffset(int off) const { return lines_.Line(off); }
  SrcPos posFor(token::Pos p) const {
    if (!inFile(p)) return {};
    SrcPos r;
    r.offset = p - base_;
    r.line = lineOfOffset(r.offset);
    r.column = r.offset - lines_.Start() + 1;
    return r;
  }
  int lineFor(token::Pos p) const { return inFile(p) ? lineOfOffset(p - base_) : 0; }
  // Every printed token first records the token it follows (only an
  // opening one is asked about).
  void trackOpen(token::Token t) {
    prevTok_ = lastOut_;
    lastOut_ = t;
  }
  void ws(WS w) {
    if (w == ignore) return;
    wsbuf_.push_back(w);
    if (w == newline || w == formfeed) impliedSemi_ = false;
    lastTok_ = token::ILLEGAL;
  }
  void setPos(token::Pos p) {
    if (p != token::NoPos) pos_ = posFor(p);
  }
  void toggle(int m) { mode_ ^= m; }
  void tok(token::Token t);
  void ident(const ast::Ident* x);
  void lit(const ast::BasicLit* x, std::string_view value);
  void badText(std::string_view s);
  void emit(std::string_view data, bool isLit, bool impliedSemi);
  bool breaksFit(size_t nws) const;
  size_t putIndent(char* d);
  void putBreaks(size_t nws);
  void putText(std::string_view s, bool impliedSemi, bool blank1);
  bool plainToken(std::string_view s) const;
  bool putToken(std::string_view s, bool impliedSemi);
  bool putTokenAfterBreaks(std::string_view s, bool impliedSemi);
  bool putLiteral(std::string_view s);
  void rareTok(token::Token t);
  template <bool isLit>
  void emitPlain(std::string_view s, bool impliedSemi);
  void emitAfterComments(std::string_view data, bool isLit, bool impliedSemi);
  void writeItem(SrcPos next, std::string_view data, bool isLit, bool impliedSemi);

  void writeIndent();
  void endLines(int n);
  void noteMark(char ch) {
    if (ch == ' ') {
      lineContent_ = true;
    } else if (ch == '\t') {
      lineCells_ = true;
      lineAligned_ = lineAligned_ || lineContent_;
    } else if (ch == '\v') {
      lineCells_ = lineAligned_ = true;
    }
  }
  void writeByte(char ch, int n);
  void writeString(SrcPos pos, std::string_view s, bool isLit);
  void writeToken(SrcPos pos, std::string_view s);
  void writeLiteral(SrcPos pos, std::string_view s);
  void writeWhitespace(size_t n);
  void flush(SrcPos next, token::Token t, bool* wroteNewline, bool* droppedFF);
  void intersperseComments(SrcPos next, token::Token t, bool* wroteNewline, bool* droppedFF);
  void writeCommentPrefix(const ast::Comment* c, SrcPos pos, SrcPos next, const ast::Comment* prev, token::Token t);
  bool labelFollows(size_t i) const;
  void writeComment(const ast::Comment* c);
  void afterMovedComment(SrcPos start, int startLine);
  void writeCommentSuffix(bool needsLinebreak, bool* wroteNewline, bool* droppedFF);
  bool containsLinebreak() const;
  int roundEndLine(const ast::Comment* c, SrcPos next);
  bool blankAfterInlineComment(token::Token t) const;
  bool breakAfterInlineComment(token::Token t) const;
  bool lineEndPending() const;
  void nextComment();
  bool commentBefore(SrcPos next) const {
    return commentOffset_ < next.offset && (!impliedSemi_ || !commentNewline_);
  }
  int commentSizeBefore(SrcPos next);
  int commentSizeIn(SrcPos from, SrcPos to);
  bool commentsHaveNewline(const ast::CommentGroup* g);
  void recordLine(int* p) { linePtr_ = p; }
  int linesFrom(int line) const { return out_.line - line; }

  // --- node layer (nodes.cpp)
  int linebreak(int line, int min, WS w, bool newSection);
  void identList(const ast::List<ast::Ident*>& list, bool indent);
  template <typename T>
  void exprList(token::Pos prev0, const ast::List<T*>& list, int depth, int mode, token::Pos next0);
  void parameters(const ast::FieldList* fields);
  void signature(const ast::FieldList* params, const ast::FieldList* result);
  bool isOneLineFieldList(const ast::List<ast::Field*>& list);
  bool commentTrails(const ast::Field* f, token::Pos next);
  bool breakingCommentIn(const ast::Node* x);
  bool sliceCommentBreaks(const ast::Node* x);
  bool commentOpensBraces(const ast::Node* x);
  bool commentIn(SrcPos from, SrcPos to, bool breaking);
  bool commentsBreakBefore(SrcPos to);
  bool lineEndsAfter(const ast::Comment* c);
  bool lineBeginsBefore(const ast::Comment* c);
  template <typename Keep>
  bool pendingCommentIn(SrcPos from, SrcPos to, Keep keep);
  void fieldList(const ast::FieldList* fields, bool isStruct);
  void binaryExpr(const ast::BinaryExpr* x, int prec1, int depth);
  void expr1(const ast::Expr* e, int prec1, int depth);
  void expr0(const ast::Expr* e, int depth) { expr1(e, token::LowestPrec, depth); }
  void expr(const ast::Expr* e) { expr1(e, token::LowestPrec, 1); }
  void postfixChain(const ast::Expr* e, int depth);
  void sliceSuffix(const ast::SliceExpr* x, int depth);
  void stmtList(const ast::List<ast::Stmt*>& list, int nindent, bool nextIsRBrace);
  void block(const ast::BlockStmt* b, int nindent);
  void controlClause(bool isFor, const ast::Stmt* init, const ast::Expr* e, const ast::Stmt* post);
  bool indentList(const ast::List<ast::Expr*>& list);
  bool spansLines(const ast::Expr* x);
  void stmt(const ast::Stmt* s, bool nextIsRBrace);
  void stmtAt(const ast::Stmt* s, bool nextIsRBrace, token::Pos start);
  void valueSpec(const ast::ValueSpec* s, bool keepType);
  void spec(const ast::Spec* s, int n, bool doIndent);
  void genDecl(const ast::GenDecl* d);
  int nodeSize(const ast::Node* n, int maxSize);
  // Where the printer stood before printing an item measured in place.
  struct InPlace {
    size_t out;
    size_t cindex;
    int commentOffset;
  };
  bool measurableInPlace(const ast::Expr* x, int depth);
  InPlace inPlaceMark() const;
  int sizeInPlace(const ast::Expr* x, const InPlace& m, int maxSize);
  void makeSectionBreak(const InPlace& m);
  void keepCellIf(bool keep);
  int bodySize(const ast::BlockStmt* b, int maxSize);
  void funcBody(int headerSize, WS sep, const ast::BlockStmt* b);
  int distanceFrom(token::Pos startPos, int startOutLine, int startOutCol);
  void funcDecl(const ast::FuncDecl* d);
  void decl(const ast::Decl* d);
  void fileDecl(const ast::Decl* d);
  void endSectionAfter(size_t from);

  // One level of a binary expression's left spine.
  struct SpineLevel {
    const ast::BinaryExpr* x;
    int depth;
    int cut;
  };
  // One suffix of a postfix chain (selector, call, index, ...).
  struct ChainLink {
    const ast::Expr* x;
    int depth;      // for the suffix
    bool isMethod;  // a selector that is the function of a call
  };
  std::vector<SpineLevel> spineStore_;
  std::vector<ChainLink> chainStore_;

  Layout* layout_ = nullptr;
  size_t drained_ = 0;  // bytes of out handed to the layout

  const token::File* tf_;
  bool raw_;
  Shared* sh_;
  // The lines of the positions looked up (of an empty file without one).
  mutable token::LineCursor lines_;
  // The file's span of positions: base_ ... base_ + span_ - 1 (span_ 0
  // without a file).
  token::Pos base_;
  unsigned span_;
  // Measuring printers only: the output limit, and whether it was passed.
  size_t limit_ = SIZE_MAX;
  bool dead_ = false;

  int indent_ = 0;
  int lineIndent_ = 0;  // indentation the current output line started with
  int level_ = 0;  // composite literal nesting
  int mode_ = 0;
  bool impliedSemi_ = false;
  token::Token lastTok_ = token::ILLEGAL;
  token::Token prevTok_ = token::ILLEGAL;
  token::Token lastOut_ = token::ILLEGAL;  // as lastTok_, but kept across white space
  PendingWS wsbuf_;
  SrcPos pos_{0, 1, 1};  // where the printer believes it is in the source
  SrcPos out_{0, 1, 1};  // position in the output
  SrcPos last_{};        // end of the last token or comment written
  int tokStart_ = 0;     // offset of the last token written
  SrcPos tokEnd_{};      // and its end
  int tokOutLine_ = 0;   // output line of that end
  int movedLine_ = 0;    // line the last comment starts on if it moved after a token
  int* linePtr_ = nullptr;
  // The output line being written, as the layout sees it: trailing blanks
  // are removed down to trimFloor_ (its start, or the end of literal text
  // on it); whether it holds text, tabs or column marks, and whether one of
  // those is an alignment cell (any mark after text).
  size_t trimFloor_ = 0;
  bool lineContent_ = false, lineCells_ = false, lineAligned_ = false;
  bool endAlignment_ = false;
  int funcLine_ = 0;  // output line of the last function declaration's "func"
  token::Token declTok_ = token::ILLEGAL;  // of the last declaration of the file printed
  bool madeBlankLine_ = false;  // this round's first comment got a blank line before it
  bool droppedBreak_ = false;   // a comment of this round on a line of its own took a queued line end
  bool movedInRound_ = false;   // a comment of this round moved after a token

  const ast::List<ast::CommentGroup*>* comments_ = nullptr;
  std::string_view src_;  // the file's source, when printing a file
  struct CommentInfo {
    size_t cindex = 0;
    const ast::CommentGroup* comment = nullptr;
    int commentOffset = kInfinity;
    bool commentNewline = false;
  };
  size_t cindex_ = 0;
  const ast::CommentGroup* comment_ = nullptr;
  int commentOffset_ = kInfinity;
  bool commentNewline_ = false;

};

}  // namespace printer
