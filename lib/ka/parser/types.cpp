// Identifiers, types, field lists and signatures.
#include "lib/ka/parser/parser_impl.h"

namespace parser {

ast::Ident* Parser::missingIdent() {
  ast::Ident* id = make<ast::Ident>();
  id->NamePos = cur_.pos;
  id->Name = "_";
  expect(token::IDENT);  // reports the error and makes progress
  return id;
}

void Parser::parseIdentList(ast::List<ast::Ident*>& out) {
  size_t m = mark();
  keep(parseIdent());
  while (cur_.tok == token::COMMA) {
    next();
    keep(parseIdent());
  }
  collectInto(out, m);
}

ast::Expr* Parser::parseType() {
  ast::Expr* typ = typeHere();  // tryType, inline
  if (typ != nullptr) {
    resolve(typ);
    return typ;
  }
  token::Pos pos = cur_.pos;
  errorExpected(pos, "type");
  advance(exprEnd);
  return badExpr(pos, cur_.pos);
}

// parseTypeName parses a type name or qualified identifier. A plain name is
// not resolved yet: it may turn out to be a parameter or field name.
[[gnu::always_inline]] inline ast::Expr* Parser::parseTypeName() {
  ast::Ident* ident = parseIdent();
  if (cur_.tok == token::PERIOD) {
    // ident is a package name
    next();
    resolve(ident);
    ast::SelectorExpr* sel = make<ast::SelectorExpr>();
    sel->X = ident;
    sel->Sel = parseIdent();
    return sel;
  }
  return ident;
}

ast::Expr* Parser::parseArrayType() {
  ast::ArrayType* t = make<ast::ArrayType>();
  t->Lbrack = expect(token::LBRACK);
  exprLev_++;
  // "[...]" is accepted anywhere, for a more tolerant parse.
  if (cur_.tok == token::ELLIPSIS) {
    ast::Ellipsis* e = make<ast::Ellipsis>();
    e->EllipsisPos = cur_.pos;
    t->Len = e;
    next();
  } else if (cur_.tok != token::RBRACK) {
    t->Len = parseRhs();
  }
  exprLev_--;
  t->Rbrack = expect(token::RBRACK);
  t->Elt = parseType();
  return t;
}

// identOf is x when it is an identifier; anything else is an error and
// stands as a blank identifier.
ast::Ident* Parser::identOf(ast::Expr* x) {
  ast::Ident* id = ast::As<ast::Ident>(x);
  if (id == nullptr) {
    if (x->kind != ast::Kind::BadExpr) errorExpected(x->Pos(), "identifier");  // a new error only
    id = make<ast::Ident>();
    id->NamePos = x->Pos();
    id->Name = "_";
  }
  return id;
}

void Parser::makeIdentList(ast::Node* const* list, size_t n, ast::List<ast::Ident*>& out) {
  ast::Ident** p = out.appendSlots(n);
  for (size_t i = 0; i < n; i++) p[i] = identOf(static_cast<ast::Expr*>(list[i]));
}

ast::Field* Parser::parseFieldDecl(LocalScope* scope) {
  ast::Field* f = make<ast::Field>();
  f->Doc = leadComment();

  // A type name used as an embedded field looks like a field name. The
  // candidates wait on the list stack.
  size_t m = mark();
  for (;;) {
    keep(parseVarType(false));
    if (cur_.tok != token::COMMA) break;
    next();
  }

  ast::Expr* typ = tryVarType(false);
  size_t n = scratch_.size() - m;
  if (typ != nullptr) {
    // IdentifierList Type
    makeIdentList(&scratch_[m], n, f->Names);
    scratch_.truncate(m);
  } else {
    // ["*"] TypeName: an embedded field
    typ = static_cast<ast::Expr*>(scratch_[m]);
    scratch_.truncate(m);
    if (n > 1) {
      errorExpected(cur_.pos, "type");
      typ = badExpr(cur_.pos, cur_.pos);
    } else if (!isTypeName(deref(typ))) {
      errorExpected(typ->Pos(), "anonymous field");
      typ = badExpr(typ->Pos(), safePos(typ->End()));
    }
  }
  f->Type = typ;

  if (cur_.tok == token::STRING) {
    ast::BasicLit* tag = make<ast::BasicLit>();
    tag->ValuePos = cur_.pos;
    tag->Kind = token::STRING;
    tag->Value = text();
    f->Tag = tag;
    next();
  }

  expectSemi();  // before reading the line comment
  f->Comment = lineComment();
  if (resolving_) declare(f, 0, scope, false, ast::ObjKind::Var, f->Names);
  resolve(typ);
  return f;
}

ast::StructType* Parser::parseStructType() {
  ast::StructType* t = make<ast::StructType>();
  t->Struct = expect(token::STRUCT);
  ast::FieldList* fields = make<ast::FieldList>();
  fields->Opening = expect(token::LBRACE);
  LocalScope* scope = scopeIn(nullptr);  // private: never searched
  // A field cannot start with "(", but taking it here gives a better
  // message from parseFieldDecl.
  size_t m = mark();
  while (cur_.tok == token::IDENT || cur_.tok == token::MUL || cur_.tok == token::LPAREN) keep(parseFieldDecl(scope));
  collectInto(fields->List, m);
  dropScope(scope);
  fields->Closing = expect(token::RBRACE);
  t->Fields = fields;
  return t;
}

ast::StarExpr* Parser::parsePointerType() {
  ast::StarExpr* s = make<ast::StarExpr>();
  s->Star = expect(token::MUL);
  s->X = parseType();
  return s;
}

// typeHere is tryIdentOrType with the commonest type, a type name, taken
// inline: nothing is nested in it, so its level is only checked.
[[gnu::always_inline]] inline ast::Expr* Parser::typeHere() {
  if (cur_.tok == token::IDENT) {
    if (nestLev_ >= kMaxNestLev) tooDeep();
    return parseTypeName();
  }
  return tryIdentOrType();
}

// tryVarType parses a parameter or field type, "...T" as well for
// parameters. A plain name in the result is not resolved.
[[gnu::always_inline]] inline ast::Expr* Parser::tryVarType(bool isParam) {
  if (isParam && cur_.tok == token::ELLIPSIS) {
    token::Pos pos = cur_.pos;
    next();
    ast::Expr* typ = tryIdentOrType();  // not parseType: a clearer message
    if (typ != nullptr) {
      resolve(typ);
    } else {
      error(pos, "'...' parameter is missing type");
      typ = badExpr(pos, cur_.pos);
    }
    ast::Ellipsis* e = make<ast::Ellipsis>();
    e->EllipsisPos = pos;
    e->Elt = typ;
    return e;
  }
  return typeHere();
}

ast::Expr* Parser::parseVarType(bool isParam) {
  ast::Expr* typ = tryVarType(isParam);
  if (typ == nullptr) {
    token::Pos pos = cur_.pos;
    errorExpected(pos, "type");
    next();  // make progress
    typ = badExpr(pos, cur_.pos);
  }
  return typ;
}

void Parser::parseParameterList(LocalScope* scope, bool ellipsisOk, ast::List<ast::Field*>& out) {
  // The first entries (names look like type names until a type follows)
  // and then the fields go on the list stack.
  size_t m = mark();
  for (;;) {
    keep(parseVarType(ellipsisOk));
    if (cur_.tok != token::COMMA) break;
    next();
    if (cur_.tok == token::RPAREN) break;
  }

  if (ast::Expr* typ = tryVarType(ellipsisOk)) {
    // IdentifierList Type { "," IdentifierList Type }
    ast::Field* f = make<ast::Field>();
    makeIdentList(&scratch_[m], scratch_.size() - m, f->Names);
    f->Type = typ;
    scratch_.truncate(m);
    keep(f);
    if (resolving_) declare(f, 0, scope, false, ast::ObjKind::Var, f->Names);
    resolve(typ);
    if (!atComma("parameter list", token::RPAREN)) return collectInto(out, m);
    next();
    while (cur_.tok != token::RPAREN && cur_.tok != token::EOF_) {
      ast::Field* g = make<ast::Field>();
      parseIdentList(g->Names);
      g->Type = parseVarType(ellipsisOk);
      keep(g);
      if (resolving_) declare(g, 0, scope, false, ast::ObjKind::Var, g->Names);
      resolve(g->Type);
      if (!atComma("parameter list", token::RPAREN)) break;
      next();
    }
    return collectInto(out, m);
  }

  // Type { "," Type }: anonymous parameters
  for (size_t i = m; i < scratch_.size(); i++) {
    ast::Expr* typ = static_cast<ast::Expr*>(scratch_[i]);
    resolve(typ);
    ast::Field* f = make<ast::Field>();
    f->Type = typ;
    scratch_[i] = f;
  }
  collectInto(out, m);
}

ast::FieldList* Parser::parseParameters(LocalScope* scope, bool ellipsisOk) {
  ast::FieldList* fl = make<ast::FieldList>();
  fl->Opening = expect(token::LPAREN);
  if (cur_.tok != token::RPAREN) parseParameterList(scope, ellipsisOk, fl->List);
  fl->Closing = expect(token::RPAREN);
  return fl;
}

ast::FieldList* Parser::parseResult(LocalScope* scope) {
  if (cur_.tok == token::LPAREN) return parseParameters(scope, false);
  if (ast::Expr* typ = tryType()) {
    ast::Field* f = make<ast::Field>();
    f->Type = typ;
    ast::FieldList* fl = make<ast::FieldList>();
    fl->List.appendSlots(1)[0] = f;
    return fl;
  }
  return nullptr;
}

void Parser::parseSignature(LocalScope* scope, ast::FieldList** params, ast::FieldList** results) {
  *params = parseParameters(scope, true);
  *results = parseResult(scope);
}

// parseFuncType parses "func" Signature and hands out the function's scope
// (owned by the caller, who releases it or makes it the body's scope).
ast::FuncType* Parser::parseFuncType(LocalScope** scope) {
  ast::FuncType* t = make<ast::FuncType>();
  t->Func = expect(token::FUNC);
  *scope = scopeIn(topScope_);
  parseSignature(*scope, &t->Params, &t->Results);
  return t;
}

ast::Field* Parser::parseMethodSpec(LocalScope* scope) {
  ast::Field* f = make<ast::Field>();
  f->Doc = leadComment();
  ast::Expr* x = parseTypeName();
  ast::Ident* ident = ast::As<ast::Ident>(x);
  if (ident != nullptr && cur_.tok == token::LPAREN) {
    // a method
    f->Names.appendSlots(1)[0] = ident;
    LocalScope* mscope = scopeIn(nullptr);
    ast::FuncType* t = make<ast::FuncType>();
    parseSignature(mscope, &t->Params, &t->Results);
    dropScope(mscope);
    f->Type = t;
  } else {
    // an embedded interface
    f->Type = x;
    resolve(x);
  }
  expectSemi();  // before reading the line comment
  f->Comment = lineComment();
  if (resolving_) declare(f, 0, scope, false, ast::ObjKind::Fun, f->Names);
  return f;
}

ast::InterfaceType* Parser::parseInterfaceType() {
  ast::InterfaceType* t = make<ast::InterfaceType>();
  t->Interface = expect(token::INTERFACE);
  ast::FieldList* methods = make<ast::FieldList>();
  methods->Opening = expect(token::LBRACE);
  LocalScope* scope = scopeIn(nullptr);  // private: never searched
  size_t m = mark();
  while (cur_.tok == token::IDENT) keep(parseMethodSpec(scope));
  collectInto(methods->List, m);
  dropScope(scope);
  methods->Closing = expect(token::RBRACE);
  t->Methods = methods;
  return t;
}

ast::MapType* Parser::parseMapType() {
  ast::MapType* t = make<ast::MapType>();
  t->Map = expect(token::MAP);
  t->Lbrack = expect(token::LBRACK);
  t->Key = parseType();
  t->Rbrack = expect(token::RBRACK);
  t->Value = parseType();
  return t;
}

ast::ChanType* Parser::parseChanType() {
  ast::ChanType* t = make<ast::ChanType>();
  t->Begin = cur_.pos;
  t->Dir = ast::SEND | ast::RECV;
  if (cur_.tok == token::CHAN) {
    next();
    if (cur_.tok == token::ARROW) {
      // chan<- binds greedily: chan<- chan int is chan<- (chan int)
      t->Arrow = cur_.pos;
      next();
      t->Dir = ast::SEND;
    }
  } else {
    t->Arrow = expect(token::ARROW);
    expect(token::CHAN);
    t->Dir = ast::RECV;
  }
  t->Value = parseType();
  return t;
}

// tryIdentOrType parses a type if one starts here, else returns null. A
// plain name in the result is not resolved.
ast::Expr* Parser::tryIdentOrType() {
  NestGuard guard(this);
  switch (cur_.tok) {
    case token::IDENT:
      return parseTypeName();
    case token::LBRACK:
      return parseArrayType();
    case token::STRUCT:
      return parseStructType();
    case token::MUL:
      return parsePointerType();
    case token::FUNC: {
      LocalScope* scope;
      ast::FuncType* t = parseFuncType(&scope);
      dropScope(scope);
      return t;
    }
    case token::INTERFACE:
      return parseInterfaceType();
    case token::MAP:
      return parseMapType();
    case token::CHAN:
    case token::ARROW:
      return parseChanType();
    case token::LPAREN: {
      ast::ParenExpr* p = make<ast::ParenExpr>();
      p->Lparen = cur_.pos;
      next();
      p->X = parseType();
      p->Rparen = expect(token::RPAREN);
      return p;
    }
    default:
      return nullptr;
  }
}

ast::Expr* Parser::tryType() {
  ast::Expr* typ = typeHere();
  if (typ != nullptr) resolve(typ);
  return typ;
}

}  // namespace parser
