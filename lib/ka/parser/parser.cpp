// The parser core: tokens and comments, error reporting and recovery,
// declarations, and the entry points.
#include "lib/ka/parser/parser.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "lib/ka/literal/literal.h"
#include "lib/ka/parser/parser_impl.h"
#include "lib/ka/token/unicode.h"

namespace parser {

Parser::Parser(token::FileSet& fset, token::File* file, ast::File* tree, std::string_view src, unsigned mode)
    : fset_(fset), file_(file), tree_(tree), nodes_(&tree->Arena()), mode_(mode), src_(src) {
  unresolvedMark_.Name = "<unresolved>";
  resolving_ = (mode & SkipObjectResolution) == 0;
  if (resolving_) tree_->Scope = tree_->New<ast::Scope>();
  unsigned smode = (mode & ParseComments) != 0 ? unsigned{scanner::ScanComments} : 0u;
  // Scanner errors skip the one-per-line rule but not the limit: past it
  // the parse stops, so that no input can pile up errors without bound.
  // src is the text the tree's File keeps in a std::string, so a NUL
  // follows it and the scanner reads it where it is: the tree may view
  // the texts of its tokens.
  if (src.data() == nullptr || src.data()[src.size()] != '\0') {
    std::fprintf(stderr, "parser: source not followed by NUL\n");
    std::abort();
  }
  scanner_.InitInPlace(file, src,
                [this](const token::Position& pos, const std::string& msg) {
                  if ((mode_ & AllErrors) == 0 && errors_.Len() > 10) {
                    tooManyErrors_ = true;
                    return;
                  }
                  errors_.Add(pos, msg);
                },
                smode);
  // The first token is read by the production entered, inside the parse.
}

// ---------------------------------------------------------------------------
// Tokens and comments

// lineOf is File::Line for positions near the scanner, which is where
// comments are looked at: their line is found from the end of the table.
int Parser::lineOf(token::Pos p) const {
  const std::vector<int>& lines = file_->Lines();
  int offset = static_cast<int>(p) - file_->Base();
  size_t i = lines.size() - 1;
  for (int steps = 0; steps < 16; steps++) {
    if (lines[i] <= offset) return static_cast<int>(i) + 1;
    if (i == 0) break;
    i--;
  }
  return file_->Line(p);
}

// consumeComment takes the comment in hand, which starts on line, and sets
// endline to the line it ends on.
ast::Comment* Parser::consumeComment(int line, int* endline) {
  // A general comment may end on a later line than it starts.
  *endline = line;
  if (cur_.lit.size() > 1 && cur_.lit[1] == '*') {
    for (char c : cur_.lit) {
      if (c == '\n') (*endline)++;
    }
  }
  ast::Comment* c = tree_->New<ast::Comment>();
  c->Slash = cur_.pos;
  c->Text = text(tree_->Arena());
  next0();
  return c;
}

// consumeCommentGroup collects the comments that follow each other with at
// most n line breaks between them into a group, and records the group.
// The comment in hand starts on *line; on return *line is the line of the
// token in hand, whatever it is (each line is looked up once).
ast::CommentGroup* Parser::consumeCommentGroup(int n, int* endline, int* line) {
  ast::CommentGroup* g = tree_->New<ast::CommentGroup>();
  *endline = *line;
  groupScratch_.clear();
  do {
    groupScratch_.push_back(consumeComment(*line, endline));
    *line = lineOf(cur_.pos);
  } while (cur_.tok == token::COMMENT && *line <= *endline + n);
  g->List.assign(groupScratch_.begin(), groupScratch_.end());
  tree_->Comments.push_back(g);
  return g;
}

// nextComments collects the comments in front of the new token: a group
// on the line of the previous token (prev), followed by a token on a
// later line, is a line comment; the last group ending on the line just
// above the new token is a lead comment.
void Parser::nextComments(token::Pos prev) {
  leadComment_ = nullptr;
  lineComment_ = nullptr;
  ast::CommentGroup* comment = nullptr;
  int endline = -1;
  int line = lineOf(cur_.pos);  // of the token in hand, kept up to date
  if (line == lineOf(prev)) {
    comment = consumeCommentGroup(0, &endline, &line);
    if (line != endline || cur_.tok == token::EOF_) lineComment_ = comment;
  }
  endline = -1;
  while (cur_.tok == token::COMMENT) comment = consumeCommentGroup(1, &endline, &line);
  if (endline + 1 == line) leadComment_ = comment;
  commentsAt_ = cur_.pos;
}

// ---------------------------------------------------------------------------
// Errors

void Parser::error(token::Pos pos, const std::string& msg) {
  token::Position epos = file_->PositionFor(pos, true);
  if ((mode_ & AllErrors) == 0) {
    // One error per line (later ones on a line are mostly consequences of
    // the first), and the parse stops at the twelfth.
    size_t n = errors_.Len();
    if (n > 0 && errors_.List[n - 1].Pos.Line == epos.Line) return;
    if (n > 10) throw bailout{};
  }
  errors_.Add(std::move(epos), msg);
}

void Parser::errorExpected(token::Pos pos, const std::string& what) {
  std::string msg = "expected " + what;
  if (pos == cur_.pos) {
    // The error is about the token in hand: say what it is.
    if (cur_.tok == token::SEMICOLON && cur_.lit == "\n") {
      msg += ", found newline";
    } else if (token::IsLiteral(cur_.tok)) {
      msg += ", found ";
      msg += cur_.lit;
    } else {
      msg += ", found '";
      msg += token::String(cur_.tok);
      msg += "'";
    }
  }
  error(pos, msg);
}

// expectFailed reports that the token in hand is not tok; out of line, so
// that the message is not built in the frame of every expect.
void Parser::expectFailed(token::Token tok) {
  std::string what = "'";
  what += token::String(tok);
  what += '\'';
  errorExpected(cur_.pos, what);
}

// expect2Failed is expect2 when the token in hand is not tok.
token::Pos Parser::expect2Failed(token::Token tok) {
  expectFailed(tok);
  next();
  return token::NoPos;
}

// expectClosingFailed is expectClosing when the token in hand is not tok.
token::Pos Parser::expectClosingFailed(token::Token tok, const char* context) {
  if (cur_.tok == token::SEMICOLON && cur_.lit == "\n") {
    missingComma(context);
    next();
  }
  return expect(tok);
}

void Parser::missingComma(const char* context) {
  std::string msg = "missing ','";
  if (cur_.tok == token::SEMICOLON && cur_.lit == "\n") msg += " before newline";
  error(cur_.pos, msg + " in " + context);
}

void Parser::expectSemiSlow() {
  // A semicolon may be left out before a closing ")" or "}".
  if (cur_.tok == token::RPAREN || cur_.tok == token::RBRACE) return;
  switch (cur_.tok) {
    case token::COMMA:
      // A "," for a ";": complain, but go on as if it were one.
      errorExpected(cur_.pos, "';'");
      next();
      break;
    case token::SEMICOLON:
      next();
      break;
    default:
      errorExpected(cur_.pos, "';'");
      advance(stmtStart);
  }
}


namespace {

bool inSyncSet(int to, token::Token tok) {
  switch (to) {
    case 0:  // stmtStart
      switch (tok) {
        case token::BREAK:
        case token::CONST:
        case token::CONTINUE:
        case token::DEFER:
        case token::FALLTHROUGH:
        case token::FOR:
        case token::GO:
        case token::GOTO:
        case token::IF:
        case token::RETURN:
        case token::SELECT:
        case token::SWITCH:
        case token::TYPE:
        case token::VAR:
          return true;
        default:
          return false;
      }
    case 1:  // declStart
      return tok == token::CONST || tok == token::TYPE || tok == token::VAR;
    default:  // exprEnd
      switch (tok) {
        case token::COMMA:
        case token::COLON:
        case token::SEMICOLON:
        case token::RPAREN:
        case token::RBRACK:
        case token::RBRACE:
          return true;
        default:
          return false;
      }
  }
}

}  // namespace

// advance skips tokens up to one of the set (or the end). It stops at the
// same position at most ten times in a row, so recovery always progresses.
void Parser::advance(SyncSet to) {
  for (; cur_.tok != token::EOF_; next()) {
    if (!inSyncSet(to, cur_.tok)) continue;
    if (cur_.pos == syncPos_ && syncCnt_ < 10) {
      syncCnt_++;
      return;
    }
    if (cur_.pos > syncPos_) {
      syncPos_ = cur_.pos;
      syncCnt_ = 0;
      return;
    }
  }
}

// safePos is p if it lies in the file, else the file's end.
token::Pos Parser::safePos(token::Pos p) const {
  if (p < file_->Base() || p > file_->Base() + file_->Size()) return file_->Base() + file_->Size();
  return p;
}

void Parser::tooDeep() {
  // The parse stops here. The message is subject to the usual limits;
  // when they drop it, an earlier error on its line still fails the parse.
  error(cur_.pos, "exceeded max nesting depth");
  throw bailout{};
}

// ---------------------------------------------------------------------------
// Declarations

namespace {

// validImportPath reports whether the literal's value may be an import path.
bool validImportPath(std::string_view lit) {
  errors::Result<std::string> r = literal::Unquote(lit);
  return !r.err && literal::IsImportPath(r.value);
}

}  // namespace

ast::Spec* Parser::parseImportSpec(ast::CommentGroup* doc) {
  ast::ImportSpec* spec = make<ast::ImportSpec>();
  spec->Doc = doc;
  if (cur_.tok == token::PERIOD) {
    spec->Name = make<ast::Ident>();
    spec->Name->NamePos = cur_.pos;
    spec->Name->Name = ".";
    next();
  } else if (cur_.tok == token::IDENT) {
    spec->Name = parseIdent();
  }

  ast::BasicLit* path = make<ast::BasicLit>();
  path->ValuePos = cur_.pos;
  path->Kind = token::STRING;
  if (cur_.tok == token::STRING) {
    path->Value = text();
    if (!validImportPath(cur_.lit)) error(cur_.pos, "invalid import path: " + std::string(path->Value));
    next();
  } else {
    expect(token::STRING);
  }
  spec->Path = path;
  expectSemi();  // before reading the line comment
  spec->Comment = lineComment();
  return spec;
}

ast::Spec* Parser::parseValueSpec(ast::CommentGroup* doc, token::Token keyword, int iota) {
  token::Pos pos = cur_.pos;
  ast::ValueSpec* spec = make<ast::ValueSpec>();
  spec->Doc = doc;
  parseIdentList(spec->Names);
  spec->Type = tryType();
  // Values are accepted whatever the keyword, for a more tolerant parse.
  if (cur_.tok == token::ASSIGN) {
    next();
    parseRhsList(spec->Values);
  }
  expectSemi();  // before reading the line comment
  spec->Comment = lineComment();

  if (keyword == token::VAR) {
    if (spec->Type == nullptr && spec->Values.empty()) error(pos, "missing variable type or initialization");
  } else if (keyword == token::CONST) {
    if (spec->Values.empty() && (iota == 0 || spec->Type != nullptr)) error(pos, "missing constant value");
  }

  // The names come into scope after the whole ValueSpec: `const x = x` refers
  // to an outer x.
  ast::ObjKind kind = keyword == token::VAR ? ast::ObjKind::Var : ast::ObjKind::Con;
  if (resolving_) declare(spec, iota, topScope_, topScope_ == nullptr, kind, spec->Names);
  return spec;
}

ast::Spec* Parser::parseTypeSpec(ast::CommentGroup* doc) {
  ast::TypeSpec* spec = make<ast::TypeSpec>();
  spec->Doc = doc;
  spec->Name = parseIdent();
  // Declared before its type, so that recursive types resolve.
  if (resolving_) declareOne(spec, 0, topScope_, topScope_ == nullptr, ast::ObjKind::Typ, spec->Name);
  if (cur_.tok == token::ASSIGN) {
    spec->Assign = cur_.pos;
    next();
  }
  spec->Type = parseType();
  expectSemi();  // before reading the line comment
  spec->Comment = lineComment();
  return spec;
}

ast::GenDecl* Parser::parseGenDecl(token::Token keyword) {
  ast::GenDecl* d = make<ast::GenDecl>();
  d->Doc = leadComment();
  d->TokPos = expect(keyword);
  d->Tok = keyword;
  auto spec = [&](ast::CommentGroup* doc, int iota) -> ast::Spec* {
    switch (keyword) {
      case token::IMPORT:
        return parseImportSpec(doc);
      case token::TYPE:
        return parseTypeSpec(doc);
      default:
        return parseValueSpec(doc, keyword, iota);
    }
  };
  if (cur_.tok == token::LPAREN) {
    d->Lparen = cur_.pos;
    next();
    size_t m = mark();
    for (int iota = 0; cur_.tok != token::RPAREN && cur_.tok != token::EOF_; iota++) keep(spec(leadComment(), iota));
    collectInto(d->Specs, m);
    d->Rparen = expect(token::RPAREN);
    expectSemi();
  } else {
    ast::Spec* s = spec(nullptr, 0);
    d->Specs.appendSlots(1)[0] = s;
  }
  return d;
}

ast::FuncDecl* Parser::parseFuncDecl() {
  ast::FuncDecl* d = make<ast::FuncDecl>();
  d->Doc = leadComment();
  token::Pos pos = expect(token::FUNC);
  LocalScope* scope = scopeIn(topScope_);

  if (cur_.tok == token::LPAREN) d->Recv = parseParameters(scope, false);
  d->Name = parseIdent();
  ast::FuncType* type = make<ast::FuncType>();
  type->Func = pos;
  parseSignature(scope, &type->Params, &type->Results);
  d->Type = type;

  if (cur_.tok == token::LBRACE) {
    d->Body = parseBody(scope);
    expectSemi();
  } else if (cur_.tok == token::SEMICOLON) {
    next();
    if (cur_.tok == token::LBRACE) {
      // The body's "{" on the line after the signature.
      error(cur_.pos, "unexpected semicolon or newline before {");
      d->Body = parseBody(scope);
      expectSemi();
    } else {
      dropScope(scope);
    }
  } else {
    dropScope(scope);
    expectSemi();
  }

  // Functions (not methods, and not init, of which there may be many and
  // which cannot be referred to) are declared after the whole declaration.
  if (d->Recv == nullptr && d->Name->Name != "init") {
    declareOne(d, 0, nullptr, true, ast::ObjKind::Fun, d->Name);
  }
  return d;
}

ast::Decl* Parser::parseDecl(SyncSet sync) {
  switch (cur_.tok) {
    case token::CONST:
    case token::VAR:
    case token::TYPE:
      return parseGenDecl(cur_.tok);
    case token::FUNC:
      return parseFuncDecl();
    default: {
      token::Pos pos = cur_.pos;
      errorExpected(pos, "declaration");
      advance(sync);
      ast::BadDecl* d = make<ast::BadDecl>();
      d->From = pos;
      d->To = cur_.pos;
      return d;
    }
  }
}

void Parser::parseFile() {
  next();
  // A file whose first token already fails to scan is likely no Ka source
  // at all: do not go on.
  if (!errors_.Empty()) return;

  ast::CommentGroup* doc = leadComment();
  token::Pos pos = expect(token::PACKAGE);
  // The package name is no declaration and enters no scope.
  ast::Ident* name = parseIdent();
  expectSemi();
  if (!errors_.Empty()) return;

  tree_->Doc = doc;
  tree_->Package = pos;
  tree_->Name = name;
  if ((mode_ & PackageClauseOnly) != 0) return;
  while (cur_.tok == token::IMPORT) {
    // Imports are listed with their declaration, so an abandoned parse
    // lists only those of the declarations it completed.
    ast::GenDecl* d = parseGenDecl(token::IMPORT);
    for (ast::Spec* s : d->Specs) tree_->Imports.push_back(static_cast<ast::ImportSpec*>(s));
    tree_->Decls.push_back(d);
  }
  if ((mode_ & ImportsOnly) != 0) return;
  if (each_ == nullptr) {
    while (cur_.tok != token::EOF_) tree_->Decls.push_back(parseDecl(declStart));
    return;
  }
  // One declaration at a time; once the parse has failed they are only
  // parsed on, for the errors.
  struct restore {
    Parser* p;
    ~restore() { p->nodes_ = &p->tree_->Arena(); }
  } r{this};
  nodes_ = declNodes_;
  while (cur_.tok != token::EOF_) {
    ast::Decl* d = parseDecl(declStart);
    // (Without name resolution there is nothing to settle.)
    if (resolving_) declEnd();
    if (errors_.Empty()) (*each_)(*tree_, d);
    if (resolving_) declGone();
    declNodes_->Rewind();
  }
}

ast::Expr* Parser::parseExprOnly() {
  next();
  ast::Expr* x = parseRhsOrType();
  // An inserted final semicolon is fine; anything else is not.
  if (cur_.tok == token::SEMICOLON && cur_.lit == "\n") next();
  expect(token::EOF_);
  return x;
}

// ---------------------------------------------------------------------------
// Entry points

namespace {

token::File* addFile(token::FileSet& fset, const std::string& filename, std::string_view src, errors::Error* err) {
  if (src.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    *err = errors::New(filename + ": file too large");
    return nullptr;
  }
  token::File* file = fset.AddFile(filename, static_cast<int>(src.size()));
  if (file == nullptr) *err = errors::New(filename + ": position table is full");
  return file;
}

// reserveTree sizes the first chunk of the tree's arena for a source of n
// bytes: a tree takes some eight times its source, so most files need one
// or two chunks. Very large sources grow in steps instead of asking for
// one huge block up front.
void reserveTree(ast::File* f, size_t n) {
  constexpr size_t kMaxReserve = size_t(64) << 20;
  f->Arena().Reserve(n < kMaxReserve / 8 ? n * 8 : kMaxReserve);
}

}  // namespace

FileResult ParseFile(token::FileSet& fset, const std::string& filename, std::string_view src, unsigned mode) {
  return ParseFile(fset, filename, std::string(src), mode);
}

namespace {

// parseInto parses the source r.file holds.
void parseInto(Parser& p, FileResult& r) {
  try {
    p.parseFile();
  } catch (const bailout&) {
    // The tree keeps what was completed.
  }
  p.finish();
  p.errors().Sort();
  r.err = p.errors().Err();
}

}  // namespace

FileResult ParseFile(token::FileSet& fset, const std::string& filename, std::string&& src, unsigned mode) {
  FileResult r;
  token::File* file = addFile(fset, filename, src, &r.err);
  if (file == nullptr) return r;
  r.file = std::make_unique<ast::File>();
  reserveTree(r.file.get(), src.size());
  // The tree views its source, so the file keeps it.
  r.file->SetSource(std::move(src));
  Parser p(fset, file, r.file.get(), r.file->Source(), mode);
  parseInto(p, r);
  return r;
}

FileResult ParseFileByDecl(token::FileSet& fset, const std::string& filename, const std::string& src, unsigned mode,
                           const DeclFunc& each) {
  FileResult r;
  token::File* file = addFile(fset, filename, src, &r.err);
  if (file == nullptr) return r;
  r.file = std::make_unique<ast::File>();
  r.file->ViewSource(src);
  bool resolve = (mode & ResolveByDecl) != 0 && (mode & SkipObjectResolution) == 0;
  bool seeded = resolve && (mode & ResolveSoFar) == 0;
  std::vector<TopLevelName> names;
  if (seeded) {
    // A first pass for the top-level names, which neither comments nor
    // errors change; they are kept by the tree, as its objects are.
    token::FileSet scratch;
    ast::File* tree = r.file.get();
    unsigned first = (mode & ~(ParseComments | ResolveByDecl | ResolveSoFar | AllErrors)) | SkipObjectResolution;
    ParseFileByDecl(scratch, filename, src, first, [&](ast::File&, ast::Decl* d) {
      size_t from = names.size();
      gatherTopLevel(d, names);
      for (size_t i = from; i < names.size(); i++) names[i].name = tree->Copy(names[i].name);
    });
  } else if (!resolve) {
    mode |= SkipObjectResolution;
  }
  ast::Arena nodes;
  Parser p(fset, file, r.file.get(), r.file->Source(), mode);
  p.byDecl(&each, &nodes);
  if (seeded) {
    p.seed(names);
    std::vector<TopLevelName>().swap(names);
  }
  parseInto(p, r);
  return r;
}

ExprResult ParseExprFrom(token::FileSet& fset, const std::string& filename, std::string_view src, unsigned mode) {
  ExprResult r;
  token::File* file = addFile(fset, filename, src, &r.err);
  if (file == nullptr) return r;
  r.owner = std::make_unique<ast::File>();
  r.owner->SetSource(std::string(src));
  Parser p(fset, file, r.owner.get(), r.owner->Source(), mode);
  try {
    r.expr = p.parseExprOnly();
  } catch (const bailout&) {
    r.expr = nullptr;
  }
  p.finish();
  r.owner->Name = r.owner->New<ast::Ident>();
  r.owner->Decls.clear();
  r.owner->Unresolved.clear();
  p.errors().Sort();
  r.err = p.errors().Err();
  return r;
}

}  // namespace parser
