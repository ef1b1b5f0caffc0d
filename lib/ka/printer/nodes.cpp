// Printing of syntax-tree nodes: the layout rules for declarations,
// statements and expressions on top of the token layer.
#include <algorithm>
#include <cmath>

#include "lib/ka/ast/children.h"
#include "lib/ka/literal/literal.h"
#include "lib/ka/printer/printer_impl.h"
#include "lib/ka/token/unicode.h"

namespace printer {

namespace {

using token::Token;

template <typename T>
const T* as(const ast::Node* n) {
  return ast::As<T>(n);
}

int reduceDepth(int depth) { return depth - 1 < 1 ? 1 : depth - 1; }

int diffPrec(const ast::Expr* e, int prec) {
  const auto* x = as<ast::BinaryExpr>(e);
  if (x == nullptr || prec != token::Precedence(x->Op)) return 1;
  return 0;
}

struct BinaryInfo {
  bool has4 = false, has5 = false;
  int maxProblem = 0;
  void merge(const BinaryInfo& o) {
    has4 = has4 || o.has4;
    has5 = has5 || o.has5;
    if (o.maxProblem > maxProblem) maxProblem = o.maxProblem;
  }
};

// What an operator with right operand y adds by itself: its precedence
// level, and blanks it needs so that it does not merge with y's operator
// ("/ *p", "& ^x", "- -x").
void localInfo(const ast::BinaryExpr* e, BinaryInfo& info) {
  int prec = token::Precedence(e->Op);
  if (prec == 4) info.has4 = true;
  if (prec == 5) info.has5 = true;
  if (as<ast::StarExpr>(e->Y) != nullptr) {
    if (e->Op == token::QUO) info.maxProblem = 5;  // "/*"
  } else if (const auto* u = as<ast::UnaryExpr>(e->Y)) {
    Token a = e->Op, b = u->Op;
    if ((a == token::QUO && b == token::MUL) || (a == token::AND && (b == token::AND || b == token::XOR))) {
      info.maxProblem = 5;
    } else if ((a == token::ADD && b == token::ADD) || (a == token::SUB && b == token::SUB)) {
      if (info.maxProblem < 4) info.maxProblem = 4;
    }
  }
}

// Gathers the operators of e's spine: a left operand of no lower and a
// right operand of higher precedence belong to it (lower ones print in
// parentheses). With an explicit stack, since the spine of a long chain is
// as deep as the chain is long.
void walkBinary(const ast::BinaryExpr* e, BinaryInfo& info) {
  std::vector<const ast::BinaryExpr*> todo{e};
  while (!todo.empty()) {
    const ast::BinaryExpr* x = todo.back();
    todo.pop_back();
    int prec = token::Precedence(x->Op);
    localInfo(x, info);
    if (const auto* l = as<ast::BinaryExpr>(x->X)) {
      if (token::Precedence(l->Op) >= prec) todo.push_back(l);
    }
    if (const auto* r = as<ast::BinaryExpr>(x->Y)) {
      if (token::Precedence(r->Op) > prec) todo.push_back(r);
    }
  }
}

int cutoffOf(const BinaryInfo& info, int depth) {
  if (info.maxProblem > 0) return info.maxProblem + 1;
  if (info.has4 && info.has5) return depth == 1 ? 5 : 4;
  return depth == 1 ? 6 : 4;
}

// Whether normalizedNumber leaves the number text v as it is: it changes
// only upper-case prefix and exponent letters and imaginary literals.
bool isNormalNumber(std::string_view v) {
  if (!v.empty() && v.back() == 'i') return false;
  for (char c : v) {
    if (c == 'X' || c == 'O' || c == 'B' || c == 'E' || c == 'P') return false;
  }
  return true;
}

// The literal text to print: lower-case base prefixes and exponents, and
// no leading zeros in integer imaginary literals.
std::string normalizedNumber(const ast::BasicLit* lit) {
  std::string_view x = lit->Value;
  if ((lit->Kind != token::INT && lit->Kind != token::FLOAT && lit->Kind != token::IMAG) || x.size() < 2) {
    return std::string(x);
  }
  std::string v(x);
  std::string_view p = std::string_view(x).substr(0, 2);
  if (p == "0X" || p == "0x") {
    v[1] = 'x';
    size_t i = v.rfind('P');
    if (i != std::string::npos) v[i] = 'p';
  } else if (p == "0O") {
    v[1] = 'o';
  } else if (p == "0B") {
    v[1] = 'b';
  } else if (p == "0o" || p == "0b") {
    // nothing to do
  } else {
    size_t i = v.rfind('E');
    if (i != std::string::npos) {
      v[i] = 'e';
    } else if (v.back() == 'i' && v.find_first_of(".e") == std::string::npos) {
      size_t k = v.find_first_not_of("0_");
      v = k == std::string::npos ? std::string() : v.substr(k);
      if (v == "i") v = "0i";
    }
  }
  return v;
}

// The import path to print: the canonical double-quoted form when the path
// is a valid one, else the text as written.
std::string sanitizeImportPath(const ast::BasicLit* lit) {
  if (lit->Kind != token::STRING) return std::string(lit->Value);
  auto r = literal::Unquote(lit->Value);
  if (r.err || !literal::IsImportPath(r.value)) return std::string(lit->Value);
  return literal::Quote(r.value);
}

// Whether x holds a node that takes its blanks from the depth it is
// printed at: a binary operator or the colons of a slice.
bool depthShapes(const ast::Node* x) {
  std::vector<const ast::Node*> todo{x};
  while (!todo.empty()) {
    const ast::Node* n = todo.back();
    todo.pop_back();
    if (n->kind == ast::Kind::BinaryExpr || n->kind == ast::Kind::SliceExpr) return true;
    ast::ForEachChild(n, [&](const ast::Node* c) { todo.push_back(c); });
  }
  return false;
}

bool isTypeName(const ast::Expr* x) {
  if (as<ast::Ident>(x) != nullptr) return true;
  if (const auto* s = as<ast::SelectorExpr>(x)) return isTypeName(s->X);
  return false;
}

// Whether n contains, outside nested parentheses, a composite literal whose
// type is a (qualified) type name: such a literal needs the parentheses in
// a control clause.
bool hasBareTypeLiteral(const ast::Node* n) {
  // An explicit stack: the expression may be a chain of any length.
  std::vector<const ast::Node*> todo{n};
  while (!todo.empty()) {
    const ast::Node* x = todo.back();
    todo.pop_back();
    if (as<ast::ParenExpr>(x) != nullptr) continue;
    if (const auto* c = as<ast::CompositeLit>(x)) {
      if (c->Type != nullptr && isTypeName(c->Type)) return true;
      continue;
    }
    ast::ForEachChild(x, [&](const ast::Node* c) { todo.push_back(c); });
  }
  return false;
}

const ast::Expr* stripParens(const ast::Expr* x) {
  while (const auto* px = as<ast::ParenExpr>(x)) {
    if (px->X == nullptr || hasBareTypeLiteral(px->X)) break;
    x = px->X;
  }
  return x;
}

int identListSize(const ast::List<ast::Ident*>& list, int maxSize) {
  int size = 0;
  for (size_t i = 0; i < list.size(); i++) {
    if (i > 0) size += 2;
    size += token::RuneCount(list[i]->Name);
    if (size >= maxSize) break;
  }
  return size;
}

std::vector<bool> keepTypeColumn(const ast::List<ast::Spec*>& specs) {
  std::vector<bool> m(specs.size(), false);
  auto populate = [&](size_t i, size_t j, bool keep) {
    if (keep) {
      for (; i < j; i++) m[i] = true;
    }
  };
  long i0 = -1;
  bool keepType = false;
  for (size_t i = 0; i < specs.size(); i++) {
    const auto* t = as<ast::ValueSpec>(specs[i]);
    if (t == nullptr) continue;
    if (!t->Values.empty()) {
      if (i0 < 0) {
        i0 = static_cast<long>(i);
        keepType = false;
      }
    } else if (i0 >= 0) {
      populate(static_cast<size_t>(i0), i, keepType);
      i0 = -1;
    }
    if (t->Type != nullptr) keepType = true;
  }
  if (i0 >= 0) populate(static_cast<size_t>(i0), specs.size(), keepType);
  return m;
}

Token declToken(const ast::Decl* d) {
  if (const auto* g = as<ast::GenDecl>(d)) return g->Tok;
  if (as<ast::FuncDecl>(d) != nullptr) return token::FUNC;
  return token::ILLEGAL;
}

const ast::CommentGroup* declDoc(const ast::Decl* d) {
  if (const auto* g = as<ast::GenDecl>(d)) return g->Doc;
  if (const auto* f = as<ast::FuncDecl>(d)) return f->Doc;
  return nullptr;
}

}  // namespace

int Printer::linebreak(int line, int min, WS w, bool newSection) {
  int n = line - pos_.line;
  if (n > kMaxNewlines) n = kMaxNewlines;
  if (n < min) n = min;
  int nbreaks = 0;
  if (n > 0) {
    ws(w);
    if (newSection) {
      ws(formfeed);
      n--;
      nbreaks = 2;
    }
    nbreaks += n;
    for (; n > 0; n--) ws(newline);
  }
  return nbreaks;
}

void Printer::identList(const ast::List<ast::Ident*>& list, bool doIndent) {
  exprList(token::NoPos, list, 1, doIndent ? 0 : noIndent, token::NoPos);
}

template <typename T>
void Printer::exprList(token::Pos prev0, const ast::List<T*>& list, int depth, int mode, token::Pos next0) {
  if (list.empty() || dead_) return;
  SrcPos prev = posFor(prev0);
  SrcPos next = posFor(next0);
  int line = lineFor(startOf(list.front()));
  int endLine = lineFor(endOf(list.back()));

  // All on one line, after what opened the list or with nothing before it
  // that could put a line break in front (the items then follow each other
  // on their line just the same).
  if (line == endLine && (prev.valid() ? prev.line == line : line > 0)) {
    for (size_t i = 0; i < list.size(); i++) {
      if (i > 0) {
        // The comma takes the position of the next item, so that a comment
        // between the two is written before it.
        setPos(startOf(list[i]));
        tok(token::COMMA);
        ws(blank);
      }
      expr0(list[i], depth);
    }
    if ((mode & commaTerm) != 0 && next.valid() && pos_.line < next.line) {
      // The closing token is on a line of its own: it stays there, after a
      // comma, at the indentation of the line that opened the list.
      tok(token::COMMA);
      ws(formfeed);
    }
    return;
  }

  // Several lines: follow the source's line breaks.
  WS w = (mode & noIndent) == 0 ? indent : ignore;
  int prevBreak = -1;  // index of the last item that started a line
  if (prev.valid() && prev.line < line && linebreak(line, 0, w, true) > 0) {
    w = ignore;
    prevBreak = 0;
  }

  int size = 0;
  // The alignment of keyed items breaks when an item's size differs much
  // from the geometric mean of the sizes before it in the section.
  double lnsum = 0;
  int count = 0;
  constexpr int infinity = 1000000;

  // Whether an item of the given size, after one of prevSize, starts a new
  // section.
  auto startsSection = [&](int prevSize, int size, int count, double lnsum) {
    if (prevSize <= 0 || size <= 0) return true;
    constexpr int smallSize = 40;
    if (count == 0 || (prevSize <= smallSize && size <= smallSize)) return false;
    constexpr double r = 2.5;
    double geomean = std::exp(lnsum / count);
    double ratio = size / geomean;
    return r * ratio <= 1 || r <= ratio;
  };

  int prevLine = prev.line;
  for (size_t i = 0; i < list.size(); i++) {
    const ast::Expr* x = list[i];
    if (dead_) return;
    token::Pos xpos = startOf(x);
    line = lineFor(xpos);
    int prevSize = size;
    const auto* pair = as<ast::KeyValueExpr>(x);
    // Sizes only count in a list between positioned brackets, and only
    // between items: a single one is not measured. An item is measured as
    // it is printed where it can be; the line break before it is then made
    // a section break afterwards if its size asks for one.
    bool measurable = list.size() > 1 && prev.valid() && next.valid();
    bool later = measurable && measurableInPlace(x, depth);
    bool useFF = true;
    if (!later) {
      size = measurable ? nodeSize(x, infinity) : infinity + 1;
      // Measuring leaves comments out; one that breaks the line breaks
      // the item too, as it does once the output is parsed again.
      if (size <= infinity && (breakingCommentIn(x) || commentOpensBraces(x))) size = infinity + 1;
      if (size <= infinity) {
        if (pair != nullptr) size = nodeSize(pair->Key, infinity);
      } else {
        size = 0;
      }
      useFF = startsSection(prevSize, size, count, lnsum);
    }

    bool needsLinebreak = 0 < prevLine && prevLine < line;
    int nbreaks = 0;
    bool provisional = false;  // the break before x waits for its size
    if (i > 0) {
      if (!needsLinebreak) setPos(xpos);
      tok(token::COMMA);
      bool needsBlank = true;
      if (needsLinebreak) {
        bool newSection = prevBreak + 1 < static_cast<int>(i);
        nbreaks = linebreak(line, 0, w, newSection || (!later && useFF));
        provisional = later && !newSection && nbreaks > 0;
        if (nbreaks > 0) {
          w = ignore;
          prevBreak = static_cast<int>(i);
          needsBlank = false;
        }
      }
      if (needsBlank) ws(blank);
    }

    InPlace mark = inPlaceMark();
    size_t cell = SIZE_MAX;  // where the value's column starts, if it may
    if (list.size() > 1 && pair != nullptr && (later || size > 0) && needsLinebreak) {
      // A keyed item on a line of its own: the value goes in a column.
      expr(pair->Key);
      setPos(pair->Colon);
      tok(token::COLON);
      cell = out.size();
      ws(vtab);
      expr(pair->Value);
    } else {
      expr0(x, depth);
    }
    if (later) {
      // The item is measured as "key: value".
      bool isCell = cell < out.size() && out[cell] == '\v';
      if (isCell) out[cell] = ' ';
      size = sizeInPlace(x, mark, infinity);
      if (size <= infinity && pair != nullptr) size = nodeSize(pair->Key, infinity);
      if (size > infinity) size = 0;
      // Only an item that fits on its line gets the column.
      if (isCell && size > 0) out[cell] = '\v';
      if (cell != SIZE_MAX && cell >= out.size()) keepCellIf(size > 0);
      if (provisional && startsSection(prevSize, size, count, lnsum)) {
        makeSectionBreak(mark);
        nbreaks++;
      }
    }
    if (nbreaks > 1) {
      lnsum = 0;
      count = 0;
    }
    if (size > 0) {
      lnsum += std::log(static_cast<double>(size));
      count++;
    }
    prevLine = lineFor(endOf(x));
  }

  if ((mode & commaTerm) != 0 && next.valid() && pos_.line < next.line) {
    // The closing token is on a later line: end with a comma.
    tok(token::COMMA);
    if (w == ignore && (mode & noIndent) == 0) ws(unindent);
    ws(formfeed);
    return;
  }
  if (w == ignore && (mode & noIndent) == 0) ws(unindent);
}

void Printer::parameters(const ast::FieldList* fields) {
  if (fields == nullptr) {
    tok(token::LPAREN);
    tok(token::RPAREN);
    return;
  }
  setPos(fields->Opening);
  tok(token::LPAREN);
  if (!fields->List.empty()) {
    int prevLine = lineFor(fields->Opening);
    WS w = indent;
    for (size_t i = 0; i < fields->List.size(); i++) {
      const ast::Field* par = fields->List[i];
      token::Pos parPos = par->Pos();
      int parLineBeg = lineFor(parPos);
      int parLineEnd = par->Type != nullptr ? lineFor(par->Type->Pos()) : parLineBeg;
      // (A parameter whose type starts on an earlier line than it ends,
      // "*\nT", breaks no line before the next one on its last line.)
      bool needsLinebreak = 0 < prevLine && prevLine < parLineBeg && pos_.line < parLineBeg;
      if (i > 0) {
        if (!needsLinebreak) setPos(parPos);
        tok(token::COMMA);
      }
      if (needsLinebreak && linebreak(parLineBeg, 0, w, true) > 0) {
        w = ignore;
      } else if (i > 0) {
        ws(blank);
      }
      if (!par->Names.empty()) {
        identList(par->Names, w == indent);
        ws(blank);
      }
      if (par->Type != nullptr) expr(par->Type);
      prevLine = parLineEnd;
    }
    // The list ends with a comma when ")" goes on a line of its own. A
    // last type that ends on the line of ")" (a function type or struct
    // broken over lines) takes none: "})" and "...)" stay as they are.
    int closing = lineFor(fields->Closing);
    if (0 < prevLine && prevLine < closing && pos_.line < closing) {
      tok(token::COMMA);
      linebreak(closing, 0, ignore, true);
    }
    if (w == ignore) ws(unindent);
  }
  setPos(fields->Closing);
  tok(token::RPAREN);
}

void Printer::signature(const ast::FieldList* params, const ast::FieldList* result) {
  if (params != nullptr) {
    parameters(params);
  } else {
    tok(token::LPAREN);
    tok(token::RPAREN);
  }
  int n = result != nullptr ? result->NumFields() : 0;
  if (n > 0) {
    ws(blank);
    if (n == 1 && result->List[0]->Names.empty()) {
      // A single unnamed result needs no parentheses, nor do any around
      // its type: "((int))" would print as "(int)", itself a result list.
      const ast::Expr* t = result->List[0]->Type;
      while (const auto* px = as<ast::ParenExpr>(t)) {
        if (px->X == nullptr) break;
        t = px->X;
      }
      expr(t);
      return;
    }
    parameters(result);
  }
}

bool Printer::isOneLineFieldList(const ast::List<ast::Field*>& list) {
  if (list.size() != 1) return false;
  const ast::Field* f = list[0];
  if (f->Tag != nullptr || f->Comment != nullptr || f->Type == nullptr) return false;
  constexpr int maxSize = 30;
  int namesSize = identListSize(f->Names, maxSize);
  if (namesSize > 0) namesSize = 1;
  int typeSize = nodeSize(f->Type, maxSize);
  return namesSize + typeSize <= maxSize;
}

// Whether a comment follows field f on its source line before next (the
// next field or the closing brace). With the fields one per line it ends
// the field's line, as the field's own line comment does once the output
// is parsed again, and is aligned like one.
bool Printer::commentTrails(const ast::Field* f, token::Pos next) {
  SrcPos end = posFor(f->End()), stop = posFor(next);
  if (!end.valid() || !stop.valid() || commentOffset_ < end.offset || commentOffset_ >= stop.offset) return false;
  return lineOfOffset(commentOffset_) == end.line;
}

void Printer::fieldList(const ast::FieldList* fields, bool isStruct) {
  if (fields == nullptr) {
    tok(token::LBRACE);
    tok(token::RBRACE);
    return;
  }
  token::Pos lbrace = fields->Opening, rbrace = fields->Closing;
  const auto& list = fields->List;
  bool hasComments = commentBefore(posFor(rbrace));
  bool srcIsOneLine = lbrace != token::NoPos && rbrace != token::NoPos && lineFor(lbrace) == lineFor(rbrace);

  if (!hasComments && srcIsOneLine) {
    if (list.empty()) {
      setPos(lbrace);
      tok(token::LBRACE);
      setPos(rbrace);
      tok(token::RBRACE);
      return;
    }
    if (isOneLineFieldList(list)) {
      setPos(lbrace);
      tok(token::LBRACE);
      ws(blank);
      const ast::Field* f = list[0];
      if (isStruct) {
        for (size_t i = 0; i < f->Names.size(); i++) {
          if (i > 0) {
            tok(token::COMMA);
            ws(blank);
          }
          expr(f->Names[i]);
        }
        if (!f->Names.empty()) ws(blank);
        expr(f->Type);
      } else if (!f->Names.empty() && as<ast::FuncType>(f->Type) != nullptr) {
        const auto* ft = as<ast::FuncType>(f->Type);
        expr(f->Names[0]);
        signature(ft->Params, ft->Results);
      } else {
        expr(f->Type);
      }
      ws(blank);
      setPos(rbrace);
      tok(token::RBRACE);
      return;
    }
  }

  ws(blank);
  setPos(lbrace);
  tok(token::LBRACE);
  ws(indent);
  if (hasComments || !list.empty()) ws(formfeed);

  if (isStruct) {
    WS sep = list.size() == 1 ? blank : vtab;
    int line = 0;
    for (size_t i = 0; i < list.size(); i++) {
      const ast::Field* f = list[i];
      if (i > 0) linebreak(lineFor(f->Pos()), 1, ignore, linesFrom(line) > 0);
      int extraTabs = 0;
      recordLine(&line);
      if (!f->Names.empty()) {
        identList(f->Names, false);
        ws(sep);
        expr(f->Type);
        extraTabs = 1;
      } else {
        expr(f->Type);
        extraTabs = 2;
      }
      if (f->Tag != nullptr) {
        if (!f->Names.empty() && sep == vtab) ws(sep);
        ws(sep);
        expr(f->Tag);
        extraTabs = 0;
      }
      if (f->Comment != nullptr || commentTrails(f, i + 1 < list.size() ? list[i + 1]->Pos() : rbrace)) {
        for (; extraTabs > 0; extraTabs--) ws(sep);
      }
    }
    linePtr_ = nullptr;
  } else {
    int line = 0;
    for (size_t i = 0; i < list.size(); i++) {
      const ast::Field* f = list[i];
      if (i > 0) linebreak(lineFor(f->Pos()), 1, ignore, linesFrom(line) > 0);
      recordLine(&line);
      const auto* ft = as<ast::FuncType>(f->Type);
      if (!f->Names.empty() && ft != nullptr) {
        expr(f->Names[0]);
        signature(ft->Params, ft->Results);
      } else {
        expr(f->Type);
      }
    }
    linePtr_ = nullptr;
  }
  ws(unindent);
  ws(formfeed);
  setPos(rbrace);
  tok(token::RBRACE);
}

// Prints a binary expression whose operator binds no weaker than prec1.
// Its left spine (left operands of the same or a tighter level, which
// print without parentheses) is taken apart first and printed from the
// innermost operand outwards, so a long chain costs no deep recursion.
void Printer::binaryExpr(const ast::BinaryExpr* top, int prec1, int depth) {
  if (depth < 1) depth = 1;
  if (token::Precedence(top->Op) < prec1) {
    // Only trees built by hand get here; the parser makes ParenExprs.
    setPos(startOf(top));
    tok(token::LPAREN);
    expr0(top, reduceDepth(depth));
    tok(token::RPAREN);
    return;
  }
  ScratchStack<SpineLevel> spine(spineStore_);
  spine.push_back({top, depth, 0});
  for (;;) {
    const ast::BinaryExpr* x = spine.back().x;
    const auto* l = as<ast::BinaryExpr>(x->X);
    int prec = token::Precedence(x->Op);
    if (l == nullptr || token::Precedence(l->Op) < prec) break;
    int d = spine.back().depth + diffPrec(l, prec);
    spine.push_back({l, d < 1 ? 1 : d, 0});
  }
  // Each level's blanks depend on the operators of its own spine: gather
  // them from the innermost level outwards.
  BinaryInfo inner;
  for (size_t i = spine.size(); i-- > 0;) {
    const ast::BinaryExpr* x = spine[i].x;
    BinaryInfo info;
    localInfo(x, info);
    if (const auto* r = as<ast::BinaryExpr>(x->Y)) {
      if (token::Precedence(r->Op) > token::Precedence(x->Op)) walkBinary(r, info);
    }
    if (i + 1 < spine.size()) info.merge(inner);
    inner = info;
    spine[i].cut = cutoffOf(info, spine[i].depth);
  }
  // (Every level starts where the innermost operand does.)
  const ast::BinaryExpr* last = spine.back().x;
  expr1(last->X, token::Precedence(last->Op), spine.back().depth + diffPrec(last->X, token::Precedence(last->Op)));
  for (size_t i = spine.size(); i-- > 0;) {
    if (dead_) return;
    const ast::BinaryExpr* x = spine[i].x;
    int prec = token::Precedence(x->Op);
    bool printBlank = prec < spine[i].cut;
    WS w = indent;
    if (printBlank) ws(blank);
    int xline = pos_.line;  // before the operator, which may end the line
    int yline = x->Y != nullptr ? lineFor(startOf(x->Y)) : 0;
    setPos(x->OpPos);
    tok(x->Op);
    if (xline != yline && xline > 0 && yline > 0) {
      if (linebreak(yline, 1, w, true) > 0) {
        w = ignore;
        printBlank = false;
      }
    }
    if (printBlank) ws(blank);
    expr1(x->Y, prec + 1, spine[i].depth + 1);
    if (w == ignore) ws(unindent);
  }
}

void Printer::postfixChain(const ast::Expr* e, int depth) {
  ScratchStack<ChainLink> chain(chainStore_);
  const ast::Expr* leaf = nullptr;  // the innermost operand
  bool funcTypeCall = false;  // the innermost call converts to a function type
  for (const ast::Expr* x = e; x != nullptr;) {
    switch (x->kind) {
      case ast::Kind::SelectorExpr:
        chain.push_back({x, depth, false});
        x = static_cast<const ast::SelectorExpr*>(x)->X;
        break;
      case ast::Kind::TypeAssertExpr:
        chain.push_back({x, depth, false});
        x = static_cast<const ast::TypeAssertExpr*>(x)->X;
        break;
      case ast::Kind::IndexExpr:
        chain.push_back({x, depth, false});
        x = static_cast<const ast::IndexExpr*>(x)->X;
        depth = 1;
        break;
      case ast::Kind::SliceExpr:
        chain.push_back({x, depth, false});
        x = static_cast<const ast::SliceExpr*>(x)->X;
        depth = 1;
        break;
      case ast::Kind::CallExpr: {
        const auto* c = static_cast<const ast::CallExpr*>(x);
        if (c->Args.size() > 1) depth++;
        chain.push_back({x, depth, false});
        if (as<ast::FuncType>(c->Fun) != nullptr) {
          funcTypeCall = true;
          leaf = c->Fun;
          x = nullptr;
          break;
        }
        x = c->Fun;
        if (const auto* sel = as<ast::SelectorExpr>(x)) {
          chain.push_back({sel, depth, true});
          x = sel->X;
        }
        break;
      }
      default:
        leaf = x;
        x = nullptr;
        break;
    }
  }
  if (funcTypeCall) {
    // A conversion to a function type needs parentheses around it.
    setPos(startOf(leaf));
    tok(token::LPAREN);
    expr1(leaf, token::HighestPrec, depth);
    tok(token::RPAREN);
  } else if (leaf != nullptr) {
    expr1(leaf, token::HighestPrec, depth);
  }
  bool wasIndented = false;  // set by a method selector for its call
  for (size_t i = chain.size(); i-- > 0;) {
    const ChainLink f = chain[i];  // (printing the suffix may grow the store)
    if (dead_) return;
    switch (f.x->kind) {
      case ast::Kind::SelectorExpr: {
        const auto* x = static_cast<const ast::SelectorExpr*>(f.x);
        tok(token::PERIOD);
        if (x->Sel == nullptr) break;
        // Comments held back until after the dot that break the line
        // break it as if the name were on a later line, which it is once
        // the output is read again.
        SrcPos sel = posFor(x->Sel->Pos());
        bool broken = pos_.valid() && (pos_.line < sel.line || commentsBreakBefore(sel));
        if (broken) {
          ws(indent);
          ws(newline);
        }
        setPos(x->Sel->Pos());
        ident(x->Sel);
        if (broken && !f.isMethod) ws(unindent);
        if (f.isMethod) wasIndented = broken;
        break;
      }
      case ast::Kind::TypeAssertExpr: {
        const auto* x = static_cast<const ast::TypeAssertExpr*>(f.x);
        tok(token::PERIOD);
        setPos(x->Lparen);
        tok(token::LPAREN);
        if (x->Type != nullptr) {
          expr(x->Type);
        } else {
          tok(token::TYPE);
        }
        setPos(x->Rparen);
        tok(token::RPAREN);
        break;
      }
      case ast::Kind::IndexExpr: {
        const auto* x = static_cast<const ast::IndexExpr*>(f.x);
        setPos(x->Lbrack);
        tok(token::LBRACK);
        expr0(x->Index, f.depth + 1);
        setPos(x->Rbrack);
        tok(token::RBRACK);
        break;
      }
      case ast::Kind::SliceExpr: sliceSuffix(static_cast<const ast::SliceExpr*>(f.x), f.depth); break;
      case ast::Kind::CallExpr: {
        const auto* x = static_cast<const ast::CallExpr*>(f.x);
        bool indented = wasIndented;
        wasIndented = false;
        setPos(x->Lparen);
        tok(token::LPAREN);
        if (x->Ellipsis != token::NoPos) {
          exprList(x->Lparen, x->Args, f.depth, 0, x->Ellipsis);
          setPos(x->Ellipsis);
          tok(token::ELLIPSIS);
          if (x->Rparen != token::NoPos && lineFor(x->Ellipsis) < lineFor(x->Rparen)) {
            tok(token::COMMA);
            ws(formfeed);
          }
        } else {
          exprList(x->Lparen, x->Args, f.depth, commaTerm, x->Rparen);
        }
        setPos(x->Rparen);
        tok(token::RPAREN);
        if (indented) ws(unindent);
        break;
      }
      default: break;
    }
  }
}

void Printer::sliceSuffix(const ast::SliceExpr* x, int depth) {
  setPos(x->Lbrack);
  tok(token::LBRACK);
  const ast::Expr* indices[3] = {x->Low, x->High, x->Max};
  size_t n = x->Max != nullptr ? 3 : 2;
  bool needsBlanks = false;
  if (depth <= 1) {
    int indexCount = 0;
    bool hasBinaries = false;
    for (size_t i = 0; i < n; i++) {
      if (indices[i] != nullptr) {
        indexCount++;
        if (as<ast::BinaryExpr>(indices[i]) != nullptr) hasBinaries = true;
      }
    }
    needsBlanks = indexCount > 1 && hasBinaries;
  }
  for (size_t i = 0; i < n; i++) {
    if (i > 0) {
      if (indices[i - 1] != nullptr && needsBlanks) ws(blank);
      tok(token::COLON);
      if (indices[i] != nullptr && needsBlanks) ws(blank);
    }
    if (indices[i] != nullptr) expr0(indices[i], depth + 1);
  }
  setPos(x->Rbrack);
  tok(token::RBRACK);
}

void Printer::expr1(const ast::Expr* e, int prec1, int depth) {
  if (e == nullptr || dead_) return;
  // An expression that starts with its first operand gets its position
  // when that operand is printed; the others take theirs here, each case
  // first.
  switch (e->kind) {
    case ast::Kind::BadExpr:
      setPos(startOf(e));
      badText("BadExpr");
      break;
    case ast::Kind::Ident: {
      const auto* x = static_cast<const ast::Ident*>(e);
      setPos(x->NamePos);
      ident(x);
      break;
    }
    case ast::Kind::BinaryExpr: binaryExpr(static_cast<const ast::BinaryExpr*>(e), prec1, depth); break;
    case ast::Kind::KeyValueExpr: {
      const auto* x = static_cast<const ast::KeyValueExpr*>(e);
      expr(x->Key);
      setPos(x->Colon);
      tok(token::COLON);
      ws(blank);
      expr(x->Value);
      break;
    }
    case ast::Kind::StarExpr: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::StarExpr*>(e);
      if (token::UnaryPrec < prec1) {
        tok(token::LPAREN);
        tok(token::MUL);
        expr(x->X);
        tok(token::RPAREN);
      } else {
        tok(token::MUL);
        expr(x->X);
      }
      break;
    }
    case ast::Kind::UnaryExpr: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::UnaryExpr*>(e);
      if (token::UnaryPrec < prec1) {
        tok(token::LPAREN);
        expr(x);
        tok(token::RPAREN);
      } else {
        tok(x->Op);
        if (x->Op == token::RANGE) ws(blank);
        expr1(x->X, token::UnaryPrec, depth);
      }
      break;
    }
    case ast::Kind::BasicLit: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::BasicLit*>(e);
      // Numbers are measured as they are printed, normalised: measured as
      // written, a literal that normalisation shortens could end a section
      // that the next run, reading the short form, keeps.
      bool number = x->Kind == token::INT || x->Kind == token::FLOAT || x->Kind == token::IMAG;
      if (!number || x->Value.size() < 2 || isNormalNumber(x->Value)) {
        lit(x, x->Value);
      } else {
        lit(x, normalizedNumber(x));
      }
      break;
    }
    case ast::Kind::FuncLit: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::FuncLit*>(e);
      token::Pos fp = x->Type != nullptr ? x->Type->Pos() : token::NoPos;
      setPos(fp);
      tok(token::FUNC);
      int startCol = out_.column - 4, startLine = out_.line;
      if (x->Type != nullptr) signature(x->Type->Params, x->Type->Results);
      funcBody(distanceFrom(fp, startLine, startCol), blank, x->Body);
      break;
    }
    case ast::Kind::ParenExpr: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::ParenExpr*>(e);
      // One pair of parentheses is enough. The outer one stays: the list
      // around the expression decides its line breaks on the position of
      // the outer "(", and with an inner pair kept instead, a comment
      // between the two would move the element to another line the next
      // time.
      const ast::ParenExpr* in = x;
      while (const auto* px = as<ast::ParenExpr>(in->X)) in = px;
      tok(token::LPAREN);
      expr0(in->X, reduceDepth(depth));
      setPos(x->Rparen);
      tok(token::RPAREN);
      break;
    }
    case ast::Kind::SelectorExpr:
    case ast::Kind::TypeAssertExpr:
    case ast::Kind::IndexExpr:
    case ast::Kind::SliceExpr:
    case ast::Kind::CallExpr: postfixChain(e, depth); break;
    case ast::Kind::CompositeLit: {
      const auto* x = static_cast<const ast::CompositeLit*>(e);
      if (x->Type == nullptr) setPos(startOf(e));
      if (x->Type != nullptr) expr1(x->Type, token::HighestPrec, depth);
      level_++;
      setPos(x->Lbrace);
      tok(token::LBRACE);
      exprList(x->Lbrace, x->Elts, 1, commaTerm, x->Rbrace);
      // No line break forced after a general comment before the closing
      // brace (it could lack its comma), and no blank either unless the
      // literal is empty.
      int m = noExtraLinebreak;
      if (!x->Elts.empty()) m |= noExtraBlank;
      // The indent lets a comment alone before "}" get the elements'
      // indentation.
      ws(indent);
      ws(unindent);
      toggle(m);
      setPos(x->Rbrace);
      tok(token::RBRACE);
      toggle(m);
      level_--;
      break;
    }
    case ast::Kind::Ellipsis: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::Ellipsis*>(e);
      tok(token::ELLIPSIS);
      if (x->Elt != nullptr) expr(x->Elt);
      break;
    }
    case ast::Kind::ArrayType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::ArrayType*>(e);
      tok(token::LBRACK);
      if (x->Len != nullptr) expr(x->Len);
      // With the bracket's position, comments inside the brackets stay
      // there instead of drifting onto the element type.
      setPos(x->Rbrack);
      tok(token::RBRACK);
      expr(x->Elt);
      break;
    }
    case ast::Kind::StructType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::StructType*>(e);
      tok(token::STRUCT);
      fieldList(x->Fields, true);
      break;
    }
    case ast::Kind::FuncType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::FuncType*>(e);
      tok(token::FUNC);
      signature(x->Params, x->Results);
      break;
    }
    case ast::Kind::InterfaceType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::InterfaceType*>(e);
      tok(token::INTERFACE);
      fieldList(x->Methods, false);
      break;
    }
    case ast::Kind::MapType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::MapType*>(e);
      tok(token::MAP);
      setPos(x->Lbrack);
      tok(token::LBRACK);
      expr(x->Key);
      setPos(x->Rbrack);
      tok(token::RBRACK);
      expr(x->Value);
      break;
    }
    case ast::Kind::ChanType: {
      setPos(startOf(e));
      const auto* x = static_cast<const ast::ChanType*>(e);
      // A line-breaking comment from before the type, held back until now
      // (it was inside result parentheses that are dropped), waits for the
      // element type: "<-chan" and "chan<-" stay whole, and once the output
      // is read again the comment stands after them.
      int start = pos_.offset;
      auto holdMoved = [&] {
        if (commentNewline_ && commentOffset_ < start) impliedSemi_ = true;
      };
      if (x->Dir == (ast::SEND | ast::RECV)) {
        tok(token::CHAN);
      } else if (x->Dir == ast::RECV) {
        tok(token::ARROW);
        holdMoved();
        tok(token::CHAN);
      } else {
        tok(token::CHAN);
        holdMoved();
        setPos(x->Arrow);
        tok(token::ARROW);
      }
      ws(blank);
      expr(x->Value);
      break;
    }
    default: setPos(startOf(e)); break;
  }
}

void Printer::stmtList(const ast::List<ast::Stmt*>& list, int nindent, bool nextIsRBrace) {
  if (nindent > 0) ws(indent);
  int line = 0;
  size_t i = 0;
  for (size_t k = 0; k < list.size(); k++) {
    const ast::Stmt* s = list[k];
    if (s == nullptr || s->kind == ast::Kind::EmptyStmt) continue;
    // Clauses of a switch or select (nindent == 0) each start a section.
    token::Pos start = startOf(s);
    if (printedAny()) linebreak(lineFor(start), 1, ignore, i == 0 || nindent == 0 || linesFrom(line) > 0);
    recordLine(&line);
    stmtAt(s, nextIsRBrace && k == list.size() - 1, start);
    // Labels stand on lines of their own; count from the labelled statement.
    for (const ast::Stmt* t = s; t != nullptr;) {
      const auto* lt = as<ast::LabeledStmt>(t);
      if (lt == nullptr) break;
      line++;
      t = lt->Stmt;
    }
    i++;
  }
  linePtr_ = nullptr;
  if (nindent > 0) ws(unindent);
}

void Printer::block(const ast::BlockStmt* b, int nindent) {
  if (b == nullptr) {
    tok(token::LBRACE);
    tok(token::RBRACE);
    return;
  }
  setPos(b->Lbrace);
  tok(token::LBRACE);
  stmtList(b->List, nindent, true);
  linebreak(lineFor(b->Rbrace), 1, ignore, true);
  setPos(b->Rbrace);
  tok(token::RBRACE);
}

void Printer::controlClause(bool isFor, const ast::Stmt* init, const ast::Expr* e, const ast::Stmt* post) {
  ws(blank);
  bool needsBlank = false;
  if (init == nullptr && post == nullptr) {
    if (e != nullptr) {
      expr(stripParens(e));
      needsBlank = true;
    }
  } else {
    if (init != nullptr) stmt(init, false);
    SrcPos semi = pos_;
    tok(token::SEMICOLON);
    ws(blank);
    if (e != nullptr) {
      expr(stripParens(e));
      needsBlank = true;
    }
    if (isFor) {
      // Without a condition the second semicolon stands where the first
      // does: a comment after them goes after both, as it does when the
      // output is printed again.
      if (e == nullptr) pos_ = semi;
      tok(token::SEMICOLON);
      ws(blank);
      needsBlank = false;
      if (post != nullptr) {
        stmt(post, false);
        needsBlank = true;
      }
    }
  }
  if (needsBlank) ws(blank);
}

bool Printer::indentList(const ast::List<ast::Expr*>& list) {
  // Indent a list wholesale when an item starts on a later line than the
  // previous one ends, or when more than one item spans lines.
  if (list.size() < 2) return false;
  int b = lineFor(startOf(list.front()));
  int e = lineFor(endOf(list.back()));
  if (!(0 < b && b < e)) return false;
  int n = 0;
  int line = b;
  for (const ast::Expr* x : list) {
    int xb = lineFor(startOf(x));
    int xe = lineFor(endOf(x));
    if (line < xb) return true;
    if (xb < xe && spansLines(x)) n++;
    line = xe;
  }
  return n > 1;
}

// Whether x, which starts and ends on different source lines, is printed
// over several lines too. Not every line break of the source is kept
// ("s[i:\n]" prints as "s[i:]", "+\nb" as "+b"), and the output, printed
// again, must come to the same answer: x is printed apart to see, and the
// comments that leaves out count where they break lines.
bool Printer::spansLines(const ast::Expr* x) {
  // (A measuring printer gives up at the first line break anyway.)
  if (raw_) return true;
  if (commentIn(posFor(x->Pos()), posFor(x->End()), true) || breakingCommentIn(x) || commentOpensBraces(x)) return true;
  if (sh_->pool.size() <= sh_->depth) sh_->pool.push_back(std::make_unique<Printer>(tf_, true, sh_));
  Printer& q = *sh_->pool[sh_->depth];
  sh_->depth++;
  q.resetRaw(kInfinity);
  q.printNode(x);
  q.finish();
  sh_->depth--;
  return q.dead_;
}

void Printer::stmt(const ast::Stmt* st, bool nextIsRBrace) {
  if (st == nullptr || dead_) return;
  stmtAt(st, nextIsRBrace, startOf(st));
}

// A statement that starts at start (a list looked it up already).
void Printer::stmtAt(const ast::Stmt* st, bool nextIsRBrace, token::Pos start) {
  if (dead_) return;
  setPos(start);
  switch (st->kind) {
    case ast::Kind::BadStmt: badText("BadStmt"); break;
    case ast::Kind::DeclStmt: decl(static_cast<const ast::DeclStmt*>(st)->Decl); break;
    case ast::Kind::EmptyStmt: break;
    case ast::Kind::LabeledStmt: {
      const auto* s = static_cast<const ast::LabeledStmt*>(st);
      // The unindent right after a line break is applied before it (see
      // writeWhitespace), which outdents the label.
      ws(unindent);
      expr(s->Label);
      setPos(s->Colon);
      tok(token::COLON);
      ws(indent);
      if (const auto* es = as<ast::EmptyStmt>(s->Stmt)) {
        if (!nextIsRBrace) {
          ws(newline);
          setPos(es->Pos());
          tok(token::SEMICOLON);
          break;
        }
      } else if (s->Stmt != nullptr) {
        linebreak(lineFor(startOf(s->Stmt)), 1, ignore, true);
      }
      if (s->Stmt != nullptr) stmt(s->Stmt, nextIsRBrace);
      break;
    }
    case ast::Kind::ExprStmt: expr0(static_cast<const ast::ExprStmt*>(st)->X, 1); break;
    case ast::Kind::SendStmt: {
      const auto* s = static_cast<const ast::SendStmt*>(st);
      expr0(s->Chan, 1);
      ws(blank);
      setPos(s->Arrow);
      tok(token::ARROW);
      ws(blank);
      expr0(s->Value, 1);
      break;
    }
    case ast::Kind::IncDecStmt: {
      const auto* s = static_cast<const ast::IncDecStmt*>(st);
      expr0(s->X, 2);
      setPos(s->TokPos);
      tok(s->Tok);
      break;
    }
    case ast::Kind::AssignStmt: {
      const auto* s = static_cast<const ast::AssignStmt*>(st);
      int depth = 1;
      if (s->Lhs.size() > 1 && s->Rhs.size() > 1) depth++;
      exprList(s->Pos(), s->Lhs, depth, 0, s->TokPos);
      ws(blank);
      setPos(s->TokPos);
      tok(s->Tok);
      ws(blank);
      exprList(s->TokPos, s->Rhs, depth, 0, token::NoPos);
      break;
    }
    case ast::Kind::SpawnStmt: {
      tok(token::GO);
      ws(blank);
      expr(static_cast<const ast::SpawnStmt*>(st)->Call);
      break;
    }
    case ast::Kind::DeferStmt: {
      tok(token::DEFER);
      ws(blank);
      expr(static_cast<const ast::DeferStmt*>(st)->Call);
      break;
    }
    case ast::Kind::ReturnStmt: {
      const auto* s = static_cast<const ast::ReturnStmt*>(st);
      tok(token::RETURN);
      if (!s->Results.empty()) {
        ws(blank);
        if (indentList(s->Results)) {
          ws(indent);
          // No position: a line break never goes before the results.
          exprList(token::NoPos, s->Results, 1, noIndent, token::NoPos);
          ws(unindent);
        } else {
          exprList(token::NoPos, s->Results, 1, 0, token::NoPos);
        }
      }
      break;
    }
    case ast::Kind::BranchStmt: {
      const auto* s = static_cast<const ast::BranchStmt*>(st);
      tok(s->Tok);
      if (s->Label != nullptr) {
        ws(blank);
        expr(s->Label);
      }
      break;
    }
    case ast::Kind::BlockStmt: block(static_cast<const ast::BlockStmt*>(st), 1); break;
    case ast::Kind::IfStmt: {
      // An else-if chain is printed in a loop, however long it is.
      for (const auto* s = static_cast<const ast::IfStmt*>(st); s != nullptr && !dead_;) {
        tok(token::IF);
        controlClause(false, s->Init, s->Cond, nullptr);
        block(s->Body, 1);
        const ast::IfStmt* elseIf = nullptr;
        if (s->Else != nullptr) {
          ws(blank);
          tok(token::ELSE);
          ws(blank);
          if (s->Else->kind == ast::Kind::IfStmt) {
            elseIf = static_cast<const ast::IfStmt*>(s->Else);
            setPos(elseIf->Pos());
          } else if (s->Else->kind == ast::Kind::BlockStmt) {
            stmt(s->Else, nextIsRBrace);
          } else {
            tok(token::LBRACE);
            ws(indent);
            ws(formfeed);
            stmt(s->Else, true);
            ws(unindent);
            ws(formfeed);
            tok(token::RBRACE);
          }
        }
        s = elseIf;
      }
      break;
    }
    case ast::Kind::CaseClause: {
      const auto* s = static_cast<const ast::CaseClause*>(st);
      if (!s->List.empty()) {
        tok(token::CASE);
        ws(blank);
        exprList(s->Pos(), s->List, 1, 0, s->Colon);
      } else {
        tok(token::DEFAULT);
      }
      setPos(s->Colon);
      tok(token::COLON);
      stmtList(s->Body, 1, nextIsRBrace);
      break;
    }
    case ast::Kind::SwitchStmt: {
      const auto* s = static_cast<const ast::SwitchStmt*>(st);
      tok(token::SWITCH);
      controlClause(false, s->Init, s->Tag, nullptr);
      block(s->Body, 0);
      break;
    }
    case ast::Kind::TypeSwitchStmt: {
      const auto* s = static_cast<const ast::TypeSwitchStmt*>(st);
      tok(token::SWITCH);
      if (s->Init != nullptr) {
        ws(blank);
        stmt(s->Init, false);
        tok(token::SEMICOLON);
      }
      ws(blank);
      if (s->Assign != nullptr) stmt(s->Assign, false);
      ws(blank);
      block(s->Body, 0);
      break;
    }
    case ast::Kind::CommClause: {
      const auto* s = static_cast<const ast::CommClause*>(st);
      if (s->Comm != nullptr) {
        tok(token::CASE);
        ws(blank);
        stmt(s->Comm, false);
      } else {
        tok(token::DEFAULT);
      }
      setPos(s->Colon);
      tok(token::COLON);
      stmtList(s->Body, 1, nextIsRBrace);
      break;
    }
    case ast::Kind::SelectStmt: {
      const auto* s = static_cast<const ast::SelectStmt*>(st);
      tok(token::SELECT);
      ws(blank);
      const ast::BlockStmt* body = s->Body;
      if (body == nullptr) {
        block(body, 0);
      } else if (body->List.empty() && !commentBefore(posFor(body->Rbrace))) {
        setPos(body->Lbrace);
        tok(token::LBRACE);
        setPos(body->Rbrace);
        tok(token::RBRACE);
      } else {
        block(body, 0);
      }
      break;
    }
    case ast::Kind::ForStmt: {
      const auto* s = static_cast<const ast::ForStmt*>(st);
      tok(token::FOR);
      controlClause(true, s->Init, s->Cond, s->Post);
      block(s->Body, 1);
      break;
    }
    case ast::Kind::RangeStmt: {
      const auto* s = static_cast<const ast::RangeStmt*>(st);
      tok(token::FOR);
      ws(blank);
      if (s->Key != nullptr) {
        expr(s->Key);
        if (s->Value != nullptr) {
          setPos(startOf(s->Value));
          tok(token::COMMA);
          ws(blank);
          expr(s->Value);
        }
        ws(blank);
        setPos(s->TokPos);
        tok(s->Tok);
        ws(blank);
      }
      tok(token::RANGE);
      ws(blank);
      expr(stripParens(s->X));
      ws(blank);
      block(s->Body, 1);
      break;
    }
    default: break;
  }
}

void Printer::valueSpec(const ast::ValueSpec* s, bool keepType) {
  identList(s->Names, false);
  int extraTabs = 3;
  if (s->Type != nullptr || keepType) {
    ws(vtab);
    extraTabs--;
  }
  if (s->Type != nullptr) expr(s->Type);
  if (!s->Values.empty()) {
    ws(vtab);
    tok(token::ASSIGN);
    ws(blank);
    exprList(token::NoPos, s->Values, 1, 0, token::NoPos);
    extraTabs--;
  }
  if (s->Comment != nullptr) {
    for (; extraTabs > 0; extraTabs--) ws(vtab);
  }
}

void Printer::spec(const ast::Spec* sp, int n, bool doIndent) {
  switch (sp->kind) {
    case ast::Kind::ImportSpec: {
      const auto* s = static_cast<const ast::ImportSpec*>(sp);
      if (s->Name != nullptr) {
        expr(s->Name);
        ws(blank);
      }
      if (s->Path != nullptr) {
        setPos(s->Path->Pos());
        lit(s->Path, sanitizeImportPath(s->Path));
      }
      setPos(s->EndPos);
      break;
    }
    case ast::Kind::ValueSpec: {
      const auto* s = static_cast<const ast::ValueSpec*>(sp);
      identList(s->Names, doIndent);
      if (s->Type != nullptr) {
        ws(blank);
        expr(s->Type);
      }
      if (!s->Values.empty()) {
        ws(blank);
        tok(token::ASSIGN);
        ws(blank);
        exprList(token::NoPos, s->Values, 1, 0, token::NoPos);
      }
      break;
    }
    case ast::Kind::TypeSpec: {
      const auto* s = static_cast<const ast::TypeSpec*>(sp);
      expr(s->Name);
      ws(n == 1 ? blank : vtab);
      if (s->Assign != token::NoPos) {
        tok(token::ASSIGN);
        ws(blank);
      }
      expr(s->Type);
      break;
    }
    default: break;
  }
}

void Printer::genDecl(const ast::GenDecl* d) {
  setPos(d->Pos());
  tok(d->Tok);
  ws(blank);
  if (d->Lparen != token::NoPos || d->Specs.size() > 1) {
    setPos(d->Lparen);
    tok(token::LPAREN);
    size_t n = d->Specs.size();
    if (n > 0) {
      ws(indent);
      ws(formfeed);
      int line = 0;
      if (n > 1 && (d->Tok == token::CONST || d->Tok == token::VAR)) {
        std::vector<bool> keepType = keepTypeColumn(d->Specs);
        for (size_t i = 0; i < n; i++) {
          const ast::Spec* s = d->Specs[i];
          if (i > 0) linebreak(lineFor(startOf(s)), 1, ignore, linesFrom(line) > 0);
          recordLine(&line);
          if (const auto* vs = as<ast::ValueSpec>(s)) {
            valueSpec(vs, keepType[i]);
          } else {
            spec(s, static_cast<int>(n), false);
          }
        }
        linePtr_ = nullptr;
      } else {
        for (size_t i = 0; i < n; i++) {
          const ast::Spec* s = d->Specs[i];
          if (i > 0) linebreak(lineFor(startOf(s)), 1, ignore, linesFrom(line) > 0);
          recordLine(&line);
          // A lone value spec in a group prints as if ungrouped.
          spec(s, s->kind == ast::Kind::ValueSpec ? 1 : static_cast<int>(n), false);
        }
        linePtr_ = nullptr;
      }
      ws(unindent);
      ws(formfeed);
    }
    setPos(d->Rparen);
    tok(token::RPAREN);
  } else if (!d->Specs.empty()) {
    spec(d->Specs[0], 1, true);
  }
}

int Printer::nodeSize(const ast::Node* n, int maxSize) {
  // Names and literals print as their text.
  if (const auto* id = as<ast::Ident>(n)) {
    int len = static_cast<int>(id->Name.size());
    return len <= maxSize ? len : maxSize + 1;
  }
  if (const auto* bl = as<ast::BasicLit>(n)) {
    std::string text;
    std::string_view v = bl->Value;
    if (!isNormalNumber(v)) {
      text = normalizedNumber(bl);
      v = text;
    }
    if (v.size() > static_cast<size_t>(maxSize)) return maxSize + 1;
    for (char c : v) {
      if (static_cast<unsigned char>(c) < ' ') return maxSize + 1;
    }
    return static_cast<int>(v.size());
  }
  // Memoised: measuring prints the node, which measures its parts in turn.
  // The slot may move when the table grows during the measuring below, so
  // it is looked up again to store the result.
  {
    SizeTable::Slot& slot = sh_->sizes.find(n);
    if (slot.key == n) return slot.size;
    slot.key = n;
    slot.size = maxSize + 1;  // assume it does not fit
    sh_->sizes.added();
  }
  int size = maxSize + 1;
  if (sh_->pool.size() <= sh_->depth) sh_->pool.push_back(std::make_unique<Printer>(tf_, true, sh_));
  Printer& q = *sh_->pool[sh_->depth];
  sh_->depth++;
  q.resetRaw(maxSize);
  q.printNode(n);
  q.finish();
  sh_->depth--;
  if (q.dead_) return size;
  // Trailing white space is trimmed from the measured text.
  size_t len = q.out.size();
  while (len > 0 && (q.out[len - 1] == ' ' || q.out[len - 1] == '\t' || q.out[len - 1] == '\v')) len--;
  if (len <= static_cast<size_t>(maxSize)) {
    for (size_t i = 0; i < len; i++) {
      if (static_cast<unsigned char>(q.out[i]) < ' ') return size;
    }
    size = static_cast<int>(len);
    sh_->sizes.find(n).size = size;
  }
  return size;
}

// Whether a general comment still to be printed lies inside x and breaks
// its line: it holds a line break, or the source's line ends right after
// it or begins right before it (the line breaks around a comment are
// kept; inside an expression the token before it cannot end a statement).
bool Printer::breakingCommentIn(const ast::Node* x) {
  return pendingCommentIn(posFor(x->Pos()), posFor(x->End()), [&](const ast::Comment* c) {
    std::string_view text = c->Text;
    return text.size() >= 2 && text[1] == '*' &&
           (text.find('\n') != std::string_view::npos || lineEndsAfter(c) || lineBeginsBefore(c));
  }) || sliceCommentBreaks(x);
}

// Whether a comment between the indices of a slice expression in x breaks
// the line once printed. The colons have no positions of their own, so
// such a comment goes after them, before the next index or the closing
// bracket; when that token is on a later line than the comment ends, the
// line break before it is kept ("s[i /**/:" newline "]" keeps "]" on the
// next line, though the comment does not end its source line).
bool Printer::sliceCommentBreaks(const ast::Node* x) {
  if (!pendingCommentIn(posFor(x->Pos()), posFor(x->End()), [](const ast::Comment*) { return true; })) return false;
  std::vector<const ast::Node*> todo{x};
  while (!todo.empty()) {
    const ast::Node* n = todo.back();
    todo.pop_back();
    if (const auto* s = as<ast::SliceExpr>(n)) {
      SrcPos lb = posFor(s->Lbrack), rb = posFor(s->Rbrack);
      const ast::Expr* parts[3] = {s->Low, s->High, s->Max};
      bool breaks = lb.valid() && rb.valid() && pendingCommentIn(lb, rb, [&](const ast::Comment* c) {
        SrcPos from = posFor(c->Pos()), to = posFor(c->End());
        int next = rb.line;  // the line of the token the comment goes before
        for (const ast::Expr* p : parts) {
          if (p == nullptr) continue;
          SrcPos ps = posFor(startOf(p)), pe = posFor(endOf(p));
          if (from.offset >= ps.offset && from.offset < pe.offset) return false;  // inside an index
          if (ps.offset >= to.offset) {
            next = ps.line;
            break;
          }
        }
        return next > to.line;
      });
      if (breaks) return true;
    }
    ast::ForEachChild(n, [&](const ast::Node* c) { todo.push_back(c); });
  }
  return false;
}

// Whether only blanks stand between the start of comment c's source line
// and the comment.
bool Printer::lineBeginsBefore(const ast::Comment* c) {
  SrcPos p = posFor(c->Pos());
  if (!p.valid()) return false;
  for (size_t i = std::min(static_cast<size_t>(p.offset), src_.size()); i > 0; i--) {
    char ch = src_[i - 1];
    if (ch == '\n') return true;
    if (ch != ' ' && ch != '\t' && ch != '\r') return false;
  }
  return false;
}

// Whether only blanks stand between the end of comment c and the end of
// its source line.
bool Printer::lineEndsAfter(const ast::Comment* c) {
  SrcPos e = posFor(c->End());
  if (!e.valid()) return false;
  for (size_t i = static_cast<size_t>(e.offset); i < src_.size(); i++) {
    char ch = src_[i];
    if (ch == '\n') return true;
    if (ch != ' ' && ch != '\t' && ch != '\r') return false;
  }
  return false;
}

// Whether a comment lies in a struct or interface type of x whose braces
// are on one source line, or a line-breaking one in the signature of a
// function literal whose body braces are. Measured without comments, the
// type or body fits on one line; printed with them it takes several, and
// once the output is parsed again it measures so too.
bool Printer::commentOpensBraces(const ast::Node* x) {
  SrcPos start = posFor(x->Pos()), end = posFor(x->End());
  if (!commentIn(start, end, false)) return false;
  std::vector<const ast::Node*> todo{x};
  while (!todo.empty()) {
    const ast::Node* n = todo.back();
    todo.pop_back();
    const ast::FieldList* fields = nullptr;
    if (const auto* s = as<ast::StructType>(n)) fields = s->Fields;
    if (const auto* i = as<ast::InterfaceType>(n)) fields = i->Methods;
    if (fields != nullptr && fields->Opening != token::NoPos && fields->Closing != token::NoPos &&
        lineFor(fields->Opening) == lineFor(fields->Closing) &&
        commentIn(posFor(n->Pos()), posFor(fields->Closing), false)) {
      return true;
    }
    if (const auto* f = as<ast::FuncLit>(n); f != nullptr && f->Body != nullptr && f->Body->Lbrace != token::NoPos &&
        f->Body->Rbrace != token::NoPos && lineFor(f->Body->Lbrace) == lineFor(f->Body->Rbrace) &&
        commentIn(posFor(n->Pos()), posFor(f->Body->Lbrace), true)) {
      return true;
    }
    ast::ForEachChild(n, [&](const ast::Node* c) { todo.push_back(c); });
  }
  return false;
}

// Whether a comment not printed yet starts in [from, to); with breaking,
// only one that ends its line (a line comment, or a general one holding a
// newline).
bool Printer::commentIn(SrcPos from, SrcPos to, bool breaking) {
  if (!breaking) return pendingCommentIn(from, to, [](const ast::Comment*) { return true; });
  return pendingCommentIn(from, to, [](const ast::Comment* c) {
    std::string_view text = c->Text;
    return text.size() >= 2 && (text[1] == '/' || text.find('\n') != std::string_view::npos);
  });
}

// Whether the comments not printed yet that start before to break the
// line where they are placed: one of them ends its line, or they stand on
// different lines.
bool Printer::commentsBreakBefore(SrcPos to) {
  if (!to.valid() || comment_ == nullptr || commentOffset_ >= to.offset) return false;
  if (commentNewline_) return true;
  int line = lineFor(comment_->Pos());
  for (size_t i = cindex_; comments_ != nullptr && i < comments_->size(); i++) {
    const ast::CommentGroup* g = (*comments_)[i];
    if (g == nullptr || g->List.empty()) continue;
    SrcPos p = posFor(g->List.front()->Pos());
    if (!p.valid() || p.offset >= to.offset) break;
    if (p.line != line || commentsHaveNewline(g)) return true;
  }
  return false;
}

// Whether a comment not printed yet starts in [from, to) and passes keep.
template <typename Keep>
bool Printer::pendingCommentIn(SrcPos from, SrcPos to, Keep keep) {
  if (!from.valid() || !to.valid() || commentOffset_ >= to.offset) return false;
  auto starts = [&](const ast::CommentGroup* g) {
    for (const ast::Comment* c : g->List) {
      int off = posFor(c->Pos()).offset;
      if (off >= to.offset) return false;
      if (off >= from.offset && keep(c)) return true;
    }
    return false;
  };
  if (comment_ != nullptr && starts(comment_)) return true;
  for (size_t i = cindex_; comments_ != nullptr && i < comments_->size(); i++) {
    const ast::CommentGroup* g = (*comments_)[i];
    if (g == nullptr || g->List.empty()) continue;
    SrcPos p = posFor(g->List.front()->Pos());
    if (!p.valid() || p.offset >= to.offset) break;
    if (starts(g)) return true;
  }
  return false;
}

// Whether x can be measured from its own printed text instead of by a
// measuring printer: the main printer's text for it is the measuring
// printer's when no comment can fall into it and no alignment is being
// ended. Names and literals are measured directly anyway, and a size
// known already is taken as it is.
bool Printer::measurableInPlace(const ast::Expr* x, int depth) {
  if (raw_ || endAlignment_ || x->kind == ast::Kind::Ident || x->kind == ast::Kind::BasicLit) return false;
  SrcPos end = posFor(x->End());
  if (!end.valid() || commentOffset_ < end.offset) return false;
  // Below the top depth the item's own text may differ from its text
  // printed alone, which is at the top depth.
  if (depth > 1 && depthShapes(x)) return false;
  return sh_->sizes.find(x).key != x;
}

Printer::InPlace Printer::inPlaceMark() const { return {out.size(), cindex_, commentOffset_}; }

// The size nodeSize(x, maxSize) gives, taken from the text printed for x
// since m, the line break and indentation before it skipped.
int Printer::sizeInPlace(const ast::Expr* x, const InPlace& m, int maxSize) {
  // A comment went into the text after all: measure the node apart.
  if (cindex_ != m.cindex || commentOffset_ != m.commentOffset) return nodeSize(x, maxSize);
  size_t b = m.out;
  while (b < out.size() && (out[b] == '\n' || out[b] == '\f' || out[b] == '\t' || out[b] == ' ' || out[b] == '\v')) b++;
  if (b == out.size()) return nodeSize(x, maxSize);
  // A line break still pending belongs to the node: it does not fit.
  if (containsLinebreak()) return maxSize + 1;
  size_t e = out.size();
  while (e > b && (out[e - 1] == ' ' || out[e - 1] == '\t' || out[e - 1] == '\v')) e--;
  for (size_t i = b; i < e; i++) {
    if (static_cast<unsigned char>(out[i]) < ' ') return maxSize + 1;
  }
  size_t len = e - b;
  return len <= static_cast<size_t>(maxSize) ? static_cast<int>(len) : maxSize + 1;
}

// Makes the column mark still pending after a keyed item (its value
// printed nothing) a blank unless keep.
void Printer::keepCellIf(bool keep) {
  if (keep) return;
  for (WS& ch : wsbuf_) {
    if (ch == vtab) {
      ch = blank;
      return;
    }
  }
}

// Turns the line break written at m (before an item measured in place)
// into a section break. A break that had to be one already is left.
void Printer::makeSectionBreak(const InPlace& m) {
  size_t k = m.out;
  while (k < out.size() && out[k] == '\t') k++;
  if (k < out.size()) {
    if (out[k] == '\n') out[k] = '\f';
    return;
  }
  // Nothing was written (the item printed nothing): the break is pending.
  for (WS& ch : wsbuf_) {
    if (ch == newline) {
      ch = formfeed;
      return;
    }
    if (ch == formfeed) return;
  }
}

int Printer::bodySize(const ast::BlockStmt* b, int maxSize) {
  token::Pos pos1 = b->Pos(), pos2 = b->Rbrace;
  if (pos1 != token::NoPos && pos2 != token::NoPos && lineFor(pos1) != lineFor(pos2)) return maxSize + 1;
  // Empty statements are not printed, so they do not count.
  std::vector<const ast::Stmt*> list;
  for (const ast::Stmt* st : b->List) {
    if (st != nullptr && st->kind != ast::Kind::EmptyStmt) list.push_back(st);
  }
  if (list.size() > 5) return maxSize + 1;
  int size = raw_ ? commentSizeIn(pos_, posFor(pos2)) : commentSizeBefore(posFor(pos2));
  for (size_t i = 0; i < list.size(); i++) {
    if (size > maxSize) break;
    // (A comment that opens the braces of a type inside makes the
    // statement take several lines, which measuring does not see.)
    if (commentOpensBraces(list[i])) return maxSize + 1;
    if (i > 0) size += 2;
    size += nodeSize(list[i], maxSize);
  }
  return size;
}

void Printer::funcBody(int headerSize, WS sep, const ast::BlockStmt* b) {
  if (b == nullptr) return;
  int savedLevel = level_;
  level_ = 0;
  constexpr int maxSize = 100;
  // Either size may stand for "cannot go on one line", so the two are
  // compared without adding them.
  int body = bodySize(b, maxSize);
  if (headerSize <= maxSize && body <= maxSize - headerSize) {
    ws(sep);
    setPos(b->Lbrace);
    tok(token::LBRACE);
    // Empty statements are dropped here too: "{ ; }" is "{}".
    std::vector<const ast::Stmt*> list;
    for (const ast::Stmt* st : b->List) {
      if (st != nullptr && st->kind != ast::Kind::EmptyStmt) list.push_back(st);
    }
    if (!list.empty()) {
      ws(blank);
      for (size_t i = 0; i < list.size(); i++) {
        if (i > 0) {
          tok(token::SEMICOLON);
          ws(blank);
        }
        stmt(list[i], i == list.size() - 1);
      }
      ws(blank);
    }
    toggle(noExtraLinebreak);
    setPos(b->Rbrace);
    tok(token::RBRACE);
    toggle(noExtraLinebreak);
    level_ = savedLevel;
    return;
  }
  if (sep != ignore) ws(blank);
  block(b, 1);
  level_ = savedLevel;
}

// The width of a function header from its start to the current output
// position; infinite when the header does not stand on one output line or
// has no position (a header printed on several lines never gets a one-line
// body, which keeps the result the same when it is printed again).
int Printer::distanceFrom(token::Pos startPos, int startOutLine, int startOutCol) {
  if (startPos != token::NoPos && pos_.valid() && out_.line == startOutLine) return out_.column - startOutCol;
  return kInfinity;
}

void Printer::funcDecl(const ast::FuncDecl* d) {
  setPos(d->Pos());
  tok(token::FUNC);
  funcLine_ = out_.line;
  ws(blank);
  // The header size counts from "func", measured once the keyword (and the
  // white space before it) has been written.
  int startCol = out_.column - 5, startLine = out_.line;
  if (d->Recv != nullptr) {
    parameters(d->Recv);
    ws(blank);
  }
  expr(d->Name);
  if (d->Type != nullptr) signature(d->Type->Params, d->Type->Results);
  funcBody(distanceFrom(d->Pos(), startLine, startCol), vtab, d->Body);
}

void Printer::decl(const ast::Decl* d) {
  if (d == nullptr) return;
  switch (d->kind) {
    case ast::Kind::BadDecl:
      setPos(d->Pos());
      badText("BadDecl");
      break;
    case ast::Kind::GenDecl: genDecl(static_cast<const ast::GenDecl*>(d)); break;
    case ast::Kind::FuncDecl: funcDecl(static_cast<const ast::FuncDecl*>(d)); break;
    default: break;
  }
}

// Ends the alignment section at the first line end written from offset
// from on: the line end before a declaration that was just printed over
// several lines, so that nothing above aligns with it. Deciding this on the
// printed lines (and not the source's) keeps the result the same when it is
// printed again.
void Printer::endSectionAfter(size_t from) {
  auto it = std::partition_point(lineEnds.begin(), lineEnds.end(), [from](const LineEnd& l) { return l.at < from; });
  if (it != lineEnds.end()) out[it->at] = '\f';
}

void Printer::fileDecl(const ast::Decl* d) {
  Token prev = declTok_;
  Token t = declToken(d);
  declTok_ = t;
  // What is printed above the declaration is final: lay it out.
  drain();
  size_t from = out.size();
  if (printedAny()) {
    // A blank line between declarations of different kinds and before a
    // documented one.
    int min = (prev != t || declDoc(d) != nullptr) ? 2 : 1;
    linebreak(lineFor(startOf(d)), min, ignore, false);
  }
  decl(d);
  // A function printed on several lines starts a new section.
  if (t == token::FUNC && from > 0 && !raw_ && out_.line > funcLine_) endSectionAfter(from);
}

void Printer::beginFile(const ast::File& f) {
  comments_ = &f.Comments;
  if (!raw_) sh_->comments = comments_;
  src_ = f.Source();
  nextComment();
  setPos(f.Pos());
  tok(token::PACKAGE);
  ws(blank);
  if (f.Name != nullptr) expr(f.Name);
  declTok_ = token::ILLEGAL;
  for (const ast::Decl* d : f.Decls) fileDecl(d);
}

void Printer::streamDecl(const ast::Decl* d) {
  // The tree has grown since the last declaration: comments may have
  // joined the list after the printer ran out of them, and the line table
  // has more lines (the line cursors read it afresh whenever they leave
  // their line). The sizes measured are of nodes that are gone; their
  // addresses may come again.
  if (comment_ == nullptr || commentOffset_ == kInfinity) {
    if (comments_ != nullptr && cindex_ < comments_->size()) nextComment();
  }
  sh_->sizes.clear();
  fileDecl(d);
}

void Printer::printFile(const ast::File& f) {
  beginFile(f);
  ws(newline);
}

void Printer::printNode(const ast::Node* n) {
  if (n->kind == ast::Kind::File) {
    printFile(*static_cast<const ast::File*>(n));
  } else if (ast::IsExpr(n->kind)) {
    expr(static_cast<const ast::Expr*>(n));
  } else if (ast::IsStmt(n->kind)) {
    // A label outdents; start one level in so that it has room.
    if (n->kind == ast::Kind::LabeledStmt) indent_ = 1;
    stmt(static_cast<const ast::Stmt*>(n), false);
  } else if (ast::IsDecl(n->kind)) {
    decl(static_cast<const ast::Decl*>(n));
  } else if (ast::IsSpec(n->kind)) {
    spec(static_cast<const ast::Spec*>(n), 1, false);
  }
}

}  // namespace printer
