// Expressions, composite literals and function literals.
//
// Where a production takes `lhs`, the expression may be the left side of
// an assignment or a short variable declaration: a plain identifier is
// then not resolved here, the caller decides once it sees what follows.
#include "lib/ka/parser/parser_impl.h"

namespace parser {

bool isTypeName(const ast::Expr* x) {
  switch (x->kind) {
    case ast::Kind::BadExpr:
    case ast::Kind::Ident:
      return true;
    case ast::Kind::SelectorExpr:
      return static_cast<const ast::SelectorExpr*>(x)->X->kind == ast::Kind::Ident;
    default:
      return false;
  }
}

bool isLiteralType(const ast::Expr* x) {
  switch (x->kind) {
    case ast::Kind::BadExpr:
    case ast::Kind::Ident:
    case ast::Kind::ArrayType:
    case ast::Kind::StructType:
    case ast::Kind::MapType:
      return true;
    case ast::Kind::SelectorExpr:
      return static_cast<const ast::SelectorExpr*>(x)->X->kind == ast::Kind::Ident;
    default:
      return false;
  }
}

ast::Expr* deref(ast::Expr* x) {
  if (ast::StarExpr* s = ast::As<ast::StarExpr>(x)) return s->X;
  return x;
}

ast::Expr* unparen(ast::Expr* x) {
  while (ast::ParenExpr* p = ast::As<ast::ParenExpr>(x)) x = p->X;
  return x;
}

ast::Expr* Parser::badExpr(token::Pos from, token::Pos to) {
  ast::BadExpr* b = make<ast::BadExpr>();
  b->From = from;
  b->To = to;
  return b;
}


void Parser::parseExprList(bool lhs, ast::List<ast::Expr*>& out) {
  size_t m = mark();
  parseExprListOnStack(lhs);
  collectInto(out, m);
}

ast::List<ast::Expr*> Parser::parseLhsList() {
  size_t m = mark();
  parseLhsListOnStack();
  return collect<ast::Expr>(m);
}


// parseBody parses a function body in the function's scope (which it
// closes) and with a label scope of its own.
ast::BlockStmt* Parser::parseBody(LocalScope* scope) {
  ast::BlockStmt* b = make<ast::BlockStmt>();
  b->Lbrace = expect(token::LBRACE);
  topScope_ = scope;
  if (resolving_) openLabelScope();
  parseStmtList(b->List);
  if (resolving_) closeLabelScope();
  leaveScope();
  b->Rbrace = expect2(token::RBRACE);
  return b;
}

ast::Expr* Parser::parseFuncTypeOrLit() {
  LocalScope* scope;
  ast::FuncType* t = parseFuncType(&scope);
  if (cur_.tok != token::LBRACE) {
    dropScope(scope);
    return t;  // a function type only
  }
  exprLev_++;
  ast::FuncLit* lit = make<ast::FuncLit>();
  lit->Type = t;
  lit->Body = parseBody(scope);
  exprLev_--;
  return lit;
}

// parseOperand returns an expression or a type (also [...]T); callers
// check which they accept.
[[gnu::always_inline]] inline ast::Expr* Parser::parseOperand(bool lhs) {
  switch (cur_.tok) {
    case token::IDENT: {
      ast::Ident* x = parseIdent();
      if (!lhs) resolve(x);
      return x;
    }
    case token::INT:
    case token::FLOAT:
    case token::IMAG:
    case token::CHAR:
    case token::STRING: {
      ast::BasicLit* x = make<ast::BasicLit>();
      x->ValuePos = cur_.pos;
      x->Kind = cur_.tok;
      x->Value = text();
      next();
      return x;
    }
    case token::LPAREN: {
      ast::ParenExpr* p = make<ast::ParenExpr>();
      p->Lparen = cur_.pos;
      next();
      exprLev_++;
      p->X = parseRhsOrType();  // types may be parenthesised too
      exprLev_--;
      p->Rparen = expect(token::RPAREN);
      return p;
    }
    case token::FUNC:
      return parseFuncTypeOrLit();
    default:
      break;
  }
  if (ast::Expr* typ = tryIdentOrType()) return typ;  // a literal's type or a conversion

  token::Pos pos = cur_.pos;
  errorExpected(pos, "operand");
  advance(stmtStart);
  return badExpr(pos, cur_.pos);
}

[[gnu::always_inline]] inline ast::Expr* Parser::parseSelector(ast::Expr* x) {
  ast::SelectorExpr* s = make<ast::SelectorExpr>();
  s->X = x;
  s->Sel = parseIdent();
  return s;
}

ast::Expr* Parser::parseTypeAssertion(ast::Expr* x) {
  ast::TypeAssertExpr* t = make<ast::TypeAssertExpr>();
  t->X = x;
  t->Lparen = expect(token::LPAREN);
  if (cur_.tok == token::TYPE) {
    next();  // x.(type): Type stays null
  } else {
    t->Type = parseType();
  }
  t->Rparen = expect(token::RPAREN);
  return t;
}

ast::Expr* Parser::parseIndexOrSlice(ast::Expr* x) {
  token::Pos lbrack = expect(token::LBRACK);
  exprLev_++;
  ast::Expr* index[3] = {nullptr, nullptr, nullptr};
  token::Pos colons[2] = {token::NoPos, token::NoPos};
  if (cur_.tok != token::COLON) index[0] = parseRhs();
  int ncolons = 0;
  while (cur_.tok == token::COLON && ncolons < 2) {
    colons[ncolons++] = cur_.pos;
    next();
    if (cur_.tok != token::COLON && cur_.tok != token::RBRACK && cur_.tok != token::EOF_) index[ncolons] = parseRhs();
  }
  exprLev_--;
  token::Pos rbrack = expect(token::RBRACK);

  if (ncolons == 0) {
    ast::IndexExpr* ix = make<ast::IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = index[0];
    ix->Rbrack = rbrack;
    return ix;
  }
  ast::SliceExpr* s = make<ast::SliceExpr>();
  if (ncolons == 2) {
    s->Slice3 = true;
    if (index[1] == nullptr) {
      error(colons[0], "2nd index required in 3-index slice");
      index[1] = badExpr(colons[0] + 1, colons[1]);
    }
    if (index[2] == nullptr) {
      error(colons[1], "3rd index required in 3-index slice");
      index[2] = badExpr(colons[1] + 1, rbrack);
    }
  }
  s->X = x;
  s->Lbrack = lbrack;
  s->Low = index[0];
  s->High = index[1];
  s->Max = index[2];
  s->Rbrack = rbrack;
  return s;
}

ast::CallExpr* Parser::parseCallOrConversion(ast::Expr* fun) {
  ast::CallExpr* call = make<ast::CallExpr>();
  call->Fun = fun;
  call->Lparen = expect(token::LPAREN);
  exprLev_++;
  size_t m = mark();
  while (cur_.tok != token::RPAREN && cur_.tok != token::EOF_ && call->Ellipsis == token::NoPos) {
    keep(parseRhsOrType());  // a type for calls like make(T, n)
    if (cur_.tok == token::ELLIPSIS) {
      call->Ellipsis = cur_.pos;
      next();
    }
    if (!atComma("argument list", token::RPAREN)) break;
    next();
  }
  collectInto(call->Args, m);
  exprLev_--;
  call->Rparen = expectClosing(token::RPAREN, "argument list");
  return call;
}

ast::Expr* Parser::parseValue(bool keyOk) {
  if (cur_.tok == token::LBRACE) return parseLiteralValue(nullptr);

  // A bare name as key may be a field name of the literal's type, which
  // the parser cannot know: it is resolved only if something of that name
  // is in scope here, and is never left for the end-of-file pass.
  ast::Expr* x = checkExpr(parseExpr(keyOk));
  if (keyOk) {
    if (cur_.tok == token::COLON) {
      tryResolve(x, false);
    } else {
      resolve(x);  // not a key after all
    }
  }
  return x;
}

ast::Expr* Parser::parseElement() {
  ast::Expr* x = parseValue(true);
  if (cur_.tok == token::COLON) {
    ast::KeyValueExpr* kv = make<ast::KeyValueExpr>();
    kv->Key = x;
    kv->Colon = cur_.pos;
    next();
    kv->Value = parseValue(false);
    return kv;
  }
  return x;
}

void Parser::parseElementList(ast::List<ast::Expr*>& out) {
  size_t m = mark();
  while (cur_.tok != token::RBRACE && cur_.tok != token::EOF_) {
    keep(parseElement());
    if (!atComma("composite literal", token::RBRACE)) break;
    next();
  }
  collectInto(out, m);
}

ast::Expr* Parser::parseLiteralValue(ast::Expr* type) {
  NestGuard guard(this);
  ast::CompositeLit* lit = make<ast::CompositeLit>();
  lit->Type = type;
  lit->Lbrace = expect(token::LBRACE);
  exprLev_++;
  if (cur_.tok != token::RBRACE) parseElementList(lit->Elts);
  exprLev_--;
  lit->Rbrace = expectClosing(token::RBRACE, "composite literal");
  return lit;
}

// checkExpr reports x if it is a type or another node that is no proper
// expression.
ast::Expr* Parser::checkExprSlow(ast::Expr* x) {
  if ((kProperExprKinds >> static_cast<unsigned>(unparen(x)->kind)) & 1) return x;
  errorExpected(x->Pos(), "expression");
  return badExpr(x->Pos(), safePos(x->End()));
}

// checkExprOrType reports a raw [...]T outside a composite literal.
ast::Expr* Parser::checkExprOrTypeSlow(ast::Expr* x) {
  if (ast::ArrayType* t = ast::As<ast::ArrayType>(unparen(x))) {
    if (ast::Ellipsis* len = ast::As<ast::Ellipsis>(t->Len)) {
      error(len->Pos(), "expected array length, not `...`");
      return badExpr(x->Pos(), safePos(x->End()));
    }
  }
  return x;
}

// The operand counts one level of nesting and its suffixes one more: a
// chain of selectors, calls and indexes is no nesting, the suffixes share
// the level they are parsed at (their arguments are nested in it). Both
// levels are left with one store at the end (a bailout abandons the parse
// and the count with it).
[[gnu::always_inline]] inline ast::Expr* Parser::parsePrimaryExpr(bool lhs) {
  incNest();
  ast::Expr* x = parseOperand(lhs);
  incNest();
  for (;; lhs = false) {  // after one suffix the operand has been resolved
    switch (cur_.tok) {
      case token::PERIOD:
        next();
        if (lhs) resolve(x);
        if (cur_.tok == token::IDENT) {
          x = parseSelector(checkExprOrType(x));
        } else if (cur_.tok == token::LPAREN) {
          x = parseTypeAssertion(checkExpr(x));
        } else {
          token::Pos pos = cur_.pos;
          errorExpected(pos, "selector or type assertion");
          next();  // make progress
          ast::SelectorExpr* s = make<ast::SelectorExpr>();
          s->X = x;
          s->Sel = make<ast::Ident>();
          s->Sel->NamePos = pos;
          s->Sel->Name = "_";
          x = s;
        }
        continue;
      case token::LBRACK:
        if (lhs) resolve(x);
        x = parseIndexOrSlice(checkExpr(x));
        continue;
      case token::LPAREN:
        if (lhs) resolve(x);
        x = parseCallOrConversion(checkExprOrType(x));
        continue;
      case token::LBRACE:
        // In a control clause (exprLev_ < 0) a type name before "{" ends
        // the header: the brace opens the body.
        if (isLiteralType(x) && (exprLev_ >= 0 || !isTypeName(x))) {
          if (lhs) resolve(x);
          x = parseLiteralValue(x);
          continue;
        }
        break;
      default:
        break;
    }
    break;
  }
  nestLev_ -= 2;
  return x;
}

// parseUnaryExpr is inline in the binary-expression loop for the common
// operand without operator; parseUnaryOp takes the operators.
[[gnu::always_inline]] inline ast::Expr* Parser::parseUnaryExpr(bool lhs) {
  switch (cur_.tok) {
    case token::ADD:
    case token::SUB:
    case token::NOT:
    case token::XOR:
    case token::AND:
    case token::ARROW:
    case token::MUL:
      return parseUnaryOp();
    default:
      return parsePrimaryExpr(lhs);
  }
}

ast::Expr* Parser::parseUnaryOp() {
  NestGuard guard(this);
  switch (cur_.tok) {
    case token::ADD:
    case token::SUB:
    case token::NOT:
    case token::XOR:
    case token::AND: {
      ast::UnaryExpr* u = make<ast::UnaryExpr>();
      u->OpPos = cur_.pos;
      u->Op = cur_.tok;
      next();
      u->X = checkExpr(parseUnaryExpr(false));
      return u;
    }
    case token::ARROW: {
      // A channel type or a receive: which one shows only after the
      // operand. In "<-chan T" the arrow belongs to the channel type:
      //   <- (chan T)    => (<-chan T)
      //   <- (chan<- T)  => (<-chan (<-T))
      token::Pos arrow = cur_.pos;
      next();
      ast::Expr* x = parseUnaryExpr(false);
      if (ast::ChanType* typ = ast::As<ast::ChanType>(x)) {
        uint8_t dir = ast::SEND;
        while (typ != nullptr && dir == ast::SEND) {
          if (typ->Dir == ast::RECV) {
            // <-(<-chan T) cannot be a type
            errorExpected(typ->Arrow, "'chan'");
          }
          token::Pos a = typ->Arrow;
          typ->Begin = arrow;
          typ->Arrow = arrow;
          arrow = a;
          dir = typ->Dir;
          typ->Dir = ast::RECV;
          typ = ast::As<ast::ChanType>(typ->Value);
        }
        if (dir == ast::SEND) errorExpected(arrow, "channel type");
        return x;
      }
      ast::UnaryExpr* u = make<ast::UnaryExpr>();
      u->OpPos = arrow;
      u->Op = token::ARROW;
      u->X = checkExpr(x);
      return u;
    }
    default: {
      // "*" (the only operator left): a pointer type or an indirection
      ast::StarExpr* s = make<ast::StarExpr>();
      s->Star = cur_.pos;
      next();
      s->X = checkExprOrType(parseUnaryExpr(false));
      return s;
    }
  }
}

namespace {

// Binary precedences by token, looked up once per operand.
struct PrecTable {
  uint8_t of[256] = {};
  constexpr PrecTable() {
    for (int t = 0; t < 256; t++) of[t] = static_cast<uint8_t>(token::Precedence(static_cast<token::Token>(t)));
  }
};
constexpr PrecTable precTable;

}  // namespace

// Operands of one precedence level are gathered in a loop and higher
// levels recurse at most once per level, so a long chain such as a sum of
// many terms needs no deep recursion and counts as no nesting.
ast::Expr* Parser::parseBinaryExpr(bool lhs, int prec1) {
  ast::Expr* x = parseUnaryExpr(lhs);
  if (precTable.of[cur_.tok] < prec1) return x;  // most operands stand alone
  return parseBinaryRest(x, lhs, prec1);
}

// parseBinaryRest goes on after the operand x with the operators of at
// least precedence prec1. An operand is parsed here and only an operator
// binding tighter after it recurses, for that level.
ast::Expr* Parser::parseBinaryRest(ast::Expr* x, bool lhs, int prec1) {
  const PrecTable& prec = precTable;
  for (;;) {
    token::Token op = cur_.tok;
    int oprec = prec.of[op];
    if (oprec < prec1) break;
    token::Pos pos = cur_.pos;
    next();
    if (lhs) {
      resolve(x);
      lhs = false;
    }
    ast::Expr* y = parseUnaryExpr(false);
    if (prec.of[cur_.tok] > oprec) y = parseBinaryRest(y, false, oprec + 1);
    ast::BinaryExpr* b = make<ast::BinaryExpr>();
    b->X = checkExpr(x);
    b->OpPos = pos;
    b->Op = op;
    b->Y = checkExpr(y);
    x = b;
  }
  return x;
}

}  // namespace parser
