// Statements.
#include "lib/ka/parser/parser_impl.h"

namespace parser {

namespace {

bool isAssignOp(token::Token t) {
  switch (t) {
    case token::DEFINE:
    case token::ASSIGN:
    case token::ADD_ASSIGN:
    case token::SUB_ASSIGN:
    case token::MUL_ASSIGN:
    case token::QUO_ASSIGN:
    case token::REM_ASSIGN:
    case token::AND_ASSIGN:
    case token::OR_ASSIGN:
    case token::XOR_ASSIGN:
    case token::SHL_ASSIGN:
    case token::SHR_ASSIGN:
    case token::AND_NOT_ASSIGN:
      return true;
    default:
      return false;
  }
}

// rangeExpr makes the stand-in right side "range x" of a range clause: a
// unary expression with the operator RANGE, taken apart by parseForStmt.
bool isRangeExpr(const ast::Expr* x) {
  const ast::UnaryExpr* u = ast::As<ast::UnaryExpr>(x);
  return u != nullptr && u->Op == token::RANGE;
}

bool isTypeSwitchAssert(const ast::Expr* x) {
  const ast::TypeAssertExpr* a = ast::As<ast::TypeAssertExpr>(x);
  return a != nullptr && a->Type == nullptr;
}

}  // namespace

// parseSimpleStmt parses a simple statement; the flag tells whether it was
// the assignment of a range clause.
std::pair<ast::Stmt*, bool> Parser::parseSimpleStmt(SimpleMode mode) {
  // The left side stays on the list stack: only an assignment keeps it as
  // a list, the other statements take its first expression.
  size_t m = mark();
  parseLhsListOnStack();

  if (isAssignOp(cur_.tok)) {
    ast::AssignStmt* as = make<ast::AssignStmt>();
    collectInto(as->Lhs, m);
    as->TokPos = cur_.pos;
    as->Tok = cur_.tok;
    next();
    bool isRange = false;
    if (mode == rangeOk && cur_.tok == token::RANGE && (as->Tok == token::DEFINE || as->Tok == token::ASSIGN)) {
      ast::UnaryExpr* r = make<ast::UnaryExpr>();
      r->OpPos = cur_.pos;
      r->Op = token::RANGE;
      next();
      r->X = parseRhs();
      as->Rhs.appendSlots(1)[0] = r;
      isRange = true;
    } else {
      parseRhsList(as->Rhs);
    }
    if (as->Tok == token::DEFINE) shortVarDecl(as, as->Lhs);
    return {as, isRange};
  }

  ast::Expr* x0 = static_cast<ast::Expr*>(scratch_[m]);
  if (scratch_.size() - m > 1) {
    errorExpected(x0->Pos(), "1 expression");
    // go on with the first expression
  }
  scratch_.truncate(m);

  switch (cur_.tok) {
    case token::COLON: {
      token::Pos colon = cur_.pos;
      next();
      ast::Ident* label = ast::As<ast::Ident>(x0);
      if (mode == labelOk && label != nullptr) {
        ast::LabeledStmt* s = make<ast::LabeledStmt>();
        s->Label = label;
        s->Colon = colon;
        s->Stmt = parseStmt();
        // Declared after the statement, which may be a loop using it.
        if (!labelStack_.empty()) {
          declareOne(s, 0, &labelStack_.back()->labels, false, ast::ObjKind::Lbl, label);
        }
        return {s, false};
      }
      // The error goes at the colon: a bad token before it would otherwise
      // take the line's only error.
      error(colon, "illegal label declaration");
      ast::BadStmt* b = make<ast::BadStmt>();
      b->From = x0->Pos();
      b->To = colon + 1;
      return {b, false};
    }
    case token::ARROW: {
      ast::SendStmt* s = make<ast::SendStmt>();
      s->Chan = x0;
      s->Arrow = cur_.pos;
      next();
      s->Value = parseRhs();
      return {s, false};
    }
    case token::INC:
    case token::DEC: {
      ast::IncDecStmt* s = make<ast::IncDecStmt>();
      s->X = x0;
      s->TokPos = cur_.pos;
      s->Tok = cur_.tok;
      next();
      return {s, false};
    }
    default: {
      ast::ExprStmt* s = make<ast::ExprStmt>();
      s->X = x0;
      return {s, false};
    }
  }
}

ast::CallExpr* Parser::parseCallExpr(const char* callType) {
  ast::Expr* x = parseRhsOrType();  // may be a conversion: (T)(x)
  if (ast::CallExpr* call = ast::As<ast::CallExpr>(x)) return call;
  if (x->kind != ast::Kind::BadExpr) {  // a new error only
    error(safePos(x->End()), std::string("function must be invoked in ") + callType + " statement");
  }
  return nullptr;
}

ast::Stmt* Parser::parseGoStmt() {
  token::Pos pos = expect(token::GO);
  ast::CallExpr* call = parseCallExpr("go");
  expectSemi();
  if (call == nullptr) {
    ast::BadStmt* b = make<ast::BadStmt>();
    b->From = pos;
    b->To = pos + 2;  // len("go")
    return b;
  }
  ast::SpawnStmt* s = make<ast::SpawnStmt>();
  s->Keyword = pos;
  s->Call = call;
  return s;
}

ast::Stmt* Parser::parseDeferStmt() {
  token::Pos pos = expect(token::DEFER);
  ast::CallExpr* call = parseCallExpr("defer");
  expectSemi();
  if (call == nullptr) {
    ast::BadStmt* b = make<ast::BadStmt>();
    b->From = pos;
    b->To = pos + 5;  // len("defer")
    return b;
  }
  ast::DeferStmt* s = make<ast::DeferStmt>();
  s->Defer = pos;
  s->Call = call;
  return s;
}

ast::ReturnStmt* Parser::parseReturnStmt() {
  ast::ReturnStmt* s = make<ast::ReturnStmt>();
  s->Return = cur_.pos;
  expect(token::RETURN);
  if (cur_.tok != token::SEMICOLON && cur_.tok != token::RBRACE) parseRhsList(s->Results);
  expectSemi();
  return s;
}

ast::BranchStmt* Parser::parseBranchStmt(token::Token tok) {
  ast::BranchStmt* s = make<ast::BranchStmt>();
  s->TokPos = expect(tok);
  s->Tok = tok;
  if (tok != token::FALLTHROUGH && cur_.tok == token::IDENT) {
    s->Label = parseIdent();
    // resolved against the function's labels when its body ends
    if (!labelStack_.empty()) labelStack_.back()->targets.push_back(s->Label);
  }
  expectSemi();
  return s;
}

ast::Expr* Parser::makeExpr(ast::Stmt* s, const char* want) {
  if (s == nullptr) return nullptr;
  if (ast::ExprStmt* es = ast::As<ast::ExprStmt>(s)) return checkExpr(es->X);
  const char* found = s->kind == ast::Kind::AssignStmt ? "assignment" : "simple statement";
  error(s->Pos(), std::string("expected ") + want + ", found " + found +
                      " (missing parentheses around composite literal?)");
  return badExpr(s->Pos(), safePos(s->End()));
}

void Parser::parseIfHeader(ast::Stmt** init, ast::Expr** cond) {
  *init = nullptr;
  *cond = nullptr;
  if (cur_.tok == token::LBRACE) {
    error(cur_.pos, "missing condition in if statement");
    *cond = badExpr(cur_.pos, cur_.pos);
    return;
  }

  int prevLev = exprLev_;
  exprLev_ = -1;
  if (cur_.tok != token::SEMICOLON) *init = parseSimpleStmt(basic).first;

  ast::Stmt* condStmt = nullptr;
  token::Pos semiPos = token::NoPos;
  bool semiNewline = false;
  if (cur_.tok != token::LBRACE) {
    if (cur_.tok == token::SEMICOLON) {
      semiPos = cur_.pos;
      semiNewline = cur_.lit == "\n";
      next();
    } else {
      expect(token::SEMICOLON);
    }
    if (cur_.tok != token::LBRACE) condStmt = parseSimpleStmt(basic).first;
  } else {
    condStmt = *init;
    *init = nullptr;
  }

  if (condStmt != nullptr) {
    *cond = makeExpr(condStmt, "boolean expression");
  } else if (semiPos != token::NoPos) {
    if (semiNewline) {
      error(semiPos, "unexpected newline, expected { after if clause");
    } else {
      error(semiPos, "missing condition in if statement");
    }
  }
  if (*cond == nullptr) *cond = badExpr(cur_.pos, cur_.pos);  // keep the tree whole
  exprLev_ = prevLev;
}

// An else-if chain is one level of nesting however long it is, and it is
// parsed in a loop: each "else if" opens its scope inside the previous
// one's, and all of them that are still open close at the end of the chain.
ast::IfStmt* Parser::parseIfStmt() {
  NestGuard guard(this);
  ast::IfStmt* first = nullptr;
  ast::IfStmt* prev = nullptr;
  int scopes = 0;
  for (;;) {
    ast::IfStmt* s = make<ast::IfStmt>();
    if (prev == nullptr) {
      first = s;
    } else {
      prev->Else = s;
    }
    prev = s;
    s->If = expect(token::IF);
    enterScope();
    scopes++;
    parseIfHeader(&s->Init, &s->Cond);
    // Only the header declares names in the statement's scope; one left
    // empty is closed at once, so that a long chain without them does not
    // make every name look-up in it walk a long list of empty scopes.
    if (topScope_ != nullptr && topScope_->objects.empty()) {
      leaveScope();
      scopes--;
    }
    s->Body = parseBlockStmt();
    if (cur_.tok != token::ELSE) {
      expectSemi();
      break;
    }
    next();
    if (cur_.tok == token::IF) continue;
    if (cur_.tok == token::LBRACE) {
      s->Else = parseBlockStmt();
      expectSemi();
    } else {
      errorExpected(cur_.pos, "if statement or block");
      ast::BadStmt* b = make<ast::BadStmt>();
      b->From = cur_.pos;
      b->To = cur_.pos;
      s->Else = b;
    }
    break;
  }
  for (; scopes > 0; scopes--) leaveScope();
  return first;
}

void Parser::parseTypeList(ast::List<ast::Expr*>& out) {
  size_t m = mark();
  keep(parseType());
  while (cur_.tok == token::COMMA) {
    next();
    keep(parseType());
  }
  collectInto(out, m);
}

ast::CaseClause* Parser::parseCaseClause(bool typeSwitch) {
  ast::CaseClause* c = make<ast::CaseClause>();
  c->Case = cur_.pos;
  if (cur_.tok == token::CASE) {
    next();
    if (typeSwitch) {
      parseTypeList(c->List);
    } else {
      parseRhsList(c->List);
    }
  } else {
    expect(token::DEFAULT);
  }
  c->Colon = expect(token::COLON);
  enterScope();
  parseStmtList(c->Body);
  leaveScope();
  return c;
}

bool Parser::isTypeSwitchGuard(ast::Stmt* s) {
  if (s == nullptr) return false;
  if (ast::ExprStmt* es = ast::As<ast::ExprStmt>(s)) return isTypeSwitchAssert(es->X);  // x.(type)
  if (ast::AssignStmt* as = ast::As<ast::AssignStmt>(s)) {
    // v := x.(type)
    if (as->Lhs.size() == 1 && as->Rhs.size() == 1 && isTypeSwitchAssert(as->Rhs[0])) {
      if (as->Tok == token::ASSIGN) {
        error(as->TokPos, "expected ':=', found '='");  // taken, but reported
        return true;
      }
      return as->Tok == token::DEFINE;
    }
  }
  return false;
}

ast::Stmt* Parser::parseSwitchStmt() {
  token::Pos pos = expect(token::SWITCH);
  enterScope();
  int extraScopes = 0;

  ast::Stmt* s1 = nullptr;
  ast::Stmt* s2 = nullptr;
  if (cur_.tok != token::LBRACE) {
    int prevLev = exprLev_;
    exprLev_ = -1;
    if (cur_.tok != token::SEMICOLON) s2 = parseSimpleStmt(basic).first;
    if (cur_.tok == token::SEMICOLON) {
      next();
      s1 = s2;
      s2 = nullptr;
      if (cur_.tok != token::LBRACE) {
        // The guard may declare a name of its own beside the init
        // statement's: it gets a scope nested in the first.
        enterScope();
        extraScopes++;
        s2 = parseSimpleStmt(basic).first;
      }
    }
    exprLev_ = prevLev;
  }

  bool typeSwitch = isTypeSwitchGuard(s2);
  ast::BlockStmt* body = make<ast::BlockStmt>();
  body->Lbrace = expect(token::LBRACE);
  size_t m = mark();
  while (cur_.tok == token::CASE || cur_.tok == token::DEFAULT) keep(parseCaseClause(typeSwitch));
  collectInto(body->List, m);
  body->Rbrace = expect(token::RBRACE);
  expectSemi();

  ast::Stmt* result;
  if (typeSwitch) {
    ast::TypeSwitchStmt* ts = make<ast::TypeSwitchStmt>();
    ts->Switch = pos;
    ts->Init = s1;
    ts->Assign = s2;
    ts->Body = body;
    result = ts;
  } else {
    ast::SwitchStmt* ss = make<ast::SwitchStmt>();
    ss->Switch = pos;
    ss->Init = s1;
    ss->Tag = makeExpr(s2, "switch expression");
    ss->Body = body;
    result = ss;
  }
  while (extraScopes-- > 0) leaveScope();
  leaveScope();
  return result;
}

ast::CommClause* Parser::parseCommClause() {
  enterScope();
  ast::CommClause* c = make<ast::CommClause>();
  c->Case = cur_.pos;
  if (cur_.tok == token::CASE) {
    next();
    ast::List<ast::Expr*> lhs = parseLhsList();
    if (cur_.tok == token::ARROW) {
      // a send
      if (lhs.size() > 1) errorExpected(lhs[0]->Pos(), "1 expression");
      ast::SendStmt* s = make<ast::SendStmt>();
      s->Chan = lhs[0];
      s->Arrow = cur_.pos;
      next();
      s->Value = parseRhs();
      c->Comm = s;
    } else if (cur_.tok == token::ASSIGN || cur_.tok == token::DEFINE) {
      // a receive with assignment
      if (lhs.size() > 2) {
        errorExpected(lhs[0]->Pos(), "1 or 2 expressions");
        lhs.erase(lhs.begin() + 2, lhs.end());  // go on with the first two
      }
      ast::AssignStmt* as = make<ast::AssignStmt>();
      as->TokPos = cur_.pos;
      as->Tok = cur_.tok;
      next();
      ast::Expr* rhs = parseRhs();
      as->Rhs.appendSlots(1)[0] = rhs;
      as->Lhs = std::move(lhs);
      if (as->Tok == token::DEFINE) shortVarDecl(as, as->Lhs);
      c->Comm = as;
    } else {
      // a lone receive
      if (lhs.size() > 1) errorExpected(lhs[0]->Pos(), "1 expression");
      ast::ExprStmt* s = make<ast::ExprStmt>();
      s->X = lhs[0];
      c->Comm = s;
    }
  } else {
    expect(token::DEFAULT);
  }
  c->Colon = expect(token::COLON);
  parseStmtList(c->Body);
  leaveScope();
  return c;
}

ast::SelectStmt* Parser::parseSelectStmt() {
  ast::SelectStmt* s = make<ast::SelectStmt>();
  s->Select = expect(token::SELECT);
  ast::BlockStmt* body = make<ast::BlockStmt>();
  body->Lbrace = expect(token::LBRACE);
  size_t m = mark();
  while (cur_.tok == token::CASE || cur_.tok == token::DEFAULT) keep(parseCommClause());
  collectInto(body->List, m);
  body->Rbrace = expect(token::RBRACE);
  expectSemi();
  s->Body = body;
  return s;
}

ast::Stmt* Parser::parseForStmt() {
  token::Pos pos = expect(token::FOR);
  enterScope();

  ast::Stmt* s1 = nullptr;
  ast::Stmt* s2 = nullptr;
  ast::Stmt* s3 = nullptr;
  bool isRange = false;
  if (cur_.tok != token::LBRACE) {
    int prevLev = exprLev_;
    exprLev_ = -1;
    if (cur_.tok != token::SEMICOLON) {
      if (cur_.tok == token::RANGE) {
        // "for range x": an assignment without left side
        ast::UnaryExpr* r = make<ast::UnaryExpr>();
        r->OpPos = cur_.pos;
        r->Op = token::RANGE;
        next();
        r->X = parseRhs();
        ast::AssignStmt* as = make<ast::AssignStmt>();
        as->Tok = token::ILLEGAL;
        as->Rhs.appendSlots(1)[0] = r;
        s2 = as;
        isRange = true;
      } else {
        auto [s, r] = parseSimpleStmt(rangeOk);
        s2 = s;
        isRange = r;
      }
    }
    if (!isRange && cur_.tok == token::SEMICOLON) {
      next();
      s1 = s2;
      s2 = nullptr;
      if (cur_.tok != token::SEMICOLON) s2 = parseSimpleStmt(basic).first;
      expectSemi();
      if (cur_.tok != token::LBRACE) s3 = parseSimpleStmt(basic).first;
    }
    exprLev_ = prevLev;
  }

  ast::BlockStmt* body = parseBlockStmt();
  expectSemi();

  ast::Stmt* result;
  if (isRange) {
    ast::AssignStmt* as = static_cast<ast::AssignStmt*>(s2);
    ast::Expr* key = nullptr;
    ast::Expr* value = nullptr;
    switch (as->Lhs.size()) {
      case 0:
        break;
      case 1:
        key = as->Lhs[0];
        break;
      case 2:
        key = as->Lhs[0];
        value = as->Lhs[1];
        break;
      default: {
        errorExpected(as->Lhs.back()->Pos(), "at most 2 expressions");
        ast::BadStmt* b = make<ast::BadStmt>();
        b->From = pos;
        b->To = safePos(body->End());
        leaveScope();
        return b;
      }
    }
    ast::RangeStmt* rs = make<ast::RangeStmt>();
    rs->For = pos;
    rs->Key = key;
    rs->Value = value;
    if (!as->Lhs.empty()) {
      rs->TokPos = as->TokPos;
      rs->Tok = as->Tok;
    }
    rs->X = isRangeExpr(as->Rhs[0]) ? static_cast<ast::UnaryExpr*>(as->Rhs[0])->X : as->Rhs[0];
    rs->Body = body;
    result = rs;
  } else {
    ast::ForStmt* fs = make<ast::ForStmt>();
    fs->For = pos;
    fs->Init = s1;
    fs->Cond = makeExpr(s2, "boolean or range expression");
    fs->Post = s3;
    fs->Body = body;
    result = fs;
  }
  leaveScope();
  return result;
}

ast::Stmt* Parser::parseStmt() {
  NestGuard guard(this);
  switch (cur_.tok) {
    case token::CONST:
    case token::TYPE:
    case token::VAR: {
      ast::DeclStmt* s = make<ast::DeclStmt>();
      s->Decl = parseDecl(stmtStart);
      return s;
    }
    // tokens that may start an expression
    case token::IDENT:
    case token::INT:
    case token::FLOAT:
    case token::IMAG:
    case token::CHAR:
    case token::STRING:
    case token::FUNC:
    case token::LPAREN:
    case token::LBRACK:
    case token::STRUCT:
    case token::MAP:
    case token::CHAN:
    case token::INTERFACE:
    case token::ADD:
    case token::SUB:
    case token::MUL:
    case token::AND:
    case token::XOR:
    case token::ARROW:
    case token::NOT: {
      ast::Stmt* s = parseSimpleStmt(labelOk).first;
      // A labelled statement brought its own terminator.
      if (s->kind != ast::Kind::LabeledStmt) expectSemi();
      return s;
    }
    case token::GO:
      return parseGoStmt();
    case token::DEFER:
      return parseDeferStmt();
    case token::RETURN:
      return parseReturnStmt();
    case token::BREAK:
    case token::CONTINUE:
    case token::GOTO:
    case token::FALLTHROUGH:
      return parseBranchStmt(cur_.tok);
    case token::LBRACE: {
      ast::BlockStmt* s = parseBlockStmt();
      expectSemi();
      return s;
    }
    case token::IF:
      return parseIfStmt();
    case token::SWITCH:
      return parseSwitchStmt();
    case token::SELECT:
      return parseSelectStmt();
    case token::FOR:
      return parseForStmt();
    case token::SEMICOLON: {
      ast::EmptyStmt* s = make<ast::EmptyStmt>();
      s->Semicolon = cur_.pos;
      s->Implicit = cur_.lit == "\n";
      next();
      return s;
    }
    case token::RBRACE: {
      // a semicolon may be left out before "}"
      ast::EmptyStmt* s = make<ast::EmptyStmt>();
      s->Semicolon = cur_.pos;
      s->Implicit = true;
      return s;
    }
    default: {
      token::Pos pos = cur_.pos;
      errorExpected(pos, "statement");
      advance(stmtStart);
      ast::BadStmt* b = make<ast::BadStmt>();
      b->From = pos;
      b->To = cur_.pos;
      return b;
    }
  }
}

namespace {

// The tokens that end a statement list, by token: one look-up per statement.
struct StmtListEnds {
  bool of[token::NumTokens] = {};
  constexpr StmtListEnds() {
    for (token::Token t : {token::CASE, token::DEFAULT, token::RBRACE, token::EOF_}) of[t] = true;
  }
};
constexpr StmtListEnds stmtListEnd;

}  // namespace

void Parser::parseStmtList(ast::List<ast::Stmt*>& out) {
  size_t m = mark();
  while (!stmtListEnd.of[cur_.tok]) keep(parseStmt());
  collectInto(out, m);
}

ast::BlockStmt* Parser::parseBlockStmt() {
  ast::BlockStmt* b = make<ast::BlockStmt>();
  b->Lbrace = expect(token::LBRACE);
  enterScope();
  parseStmtList(b->List);
  leaveScope();
  b->Rbrace = expect2(token::RBRACE);
  return b;
}

}  // namespace parser
