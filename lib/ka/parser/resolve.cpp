// Scopes and in-file name resolution.
//
// Names are resolved while parsing, against the scopes open at that point;
// only this file is modelled (no predeclared names, no other files, no
// imported packages). A name not found is looked up once more in the file
// scope when the file is done, so uses of top-level names declared further
// down resolve too; what is still not found is left without object and
// listed in File::Unresolved.
#include "lib/ka/parser/parser_impl.h"

namespace parser {

LocalScope* Parser::newScope(LocalScope* outer) {
  LocalScope* s;
  if (!freeScopes_.empty()) {
    s = freeScopes_.back();
    freeScopes_.pop_back();
    s->objects.clear();
  } else {
    allScopes_.push_back(std::make_unique<LocalScope>());
    s = allScopes_.back().get();
  }
  s->outer = outer;
  return s;
}

void Parser::releaseScope(LocalScope* s) { freeScopes_.push_back(s); }

void Parser::openScope() { topScope_ = newScope(topScope_); }

void Parser::closeScope() {
  LocalScope* s = topScope_;
  if (s == nullptr) return;  // the file scope is never closed
  topScope_ = s->outer;
  releaseScope(s);
}

// Label scopes are kept one per nesting depth of function bodies and
// reused, since nothing of them outlives the body.
void Parser::openLabelScope() {
  size_t depth = labelStack_.size();
  if (depth == labelScopes_.size()) labelScopes_.push_back(std::make_unique<LabelScope>());
  LabelScope* ls = labelScopes_[depth].get();
  ls->labels.objects.clear();
  ls->targets.clear();
  labelStack_.push_back(ls);
}

// closeLabelScope resolves the branch labels of the function body that
// ends; labels not found keep no object and are not listed as unresolved.
void Parser::closeLabelScope() {
  if (labelStack_.empty()) return;
  LabelScope* ls = labelStack_.back();
  if (resolving_) {
    for (ast::Ident* id : ls->targets) id->Obj = ls->labels.lookup(id->Name);
  }
  labelStack_.pop_back();
}

ast::Object* Parser::newObject(ast::ObjKind kind, std::string_view name, ast::Node* decl, int data) {
  ast::Object* obj = make<ast::Object>();
  obj->Kind = kind;
  obj->Name = name;
  obj->Decl = decl;
  obj->Data = data;
  return obj;
}

ast::Object* Parser::lookupFile(std::string_view name) const {
  if (seeded_ != nullptr) {
    SeededScope::entry* e = seeded_->find(name);
    return e != nullptr && e->declared ? e->obj : nullptr;
  }
  return fileObjects_.find(name);
}

// insertFile enters obj into the file scope unless its name is taken.
// Seeded, every name is there already: the first declaration of one
// takes its object (claimFile), so none is entered.
bool Parser::insertFile(ast::Object* obj) {
  if (seeded_ != nullptr) return false;
  bool inserted = fileObjects_.insert(obj);
  if (inserted) fileOrder_.push_back(obj);
  return inserted;
}

// claimFile is the seeded object of name for its first declaration, or
// null when the name is declared already (or was not gathered).
ast::Object* Parser::claimFile(std::string_view name) {
  SeededScope::entry* e = seeded_->find(name);
  if (e == nullptr || e->declared) return nullptr;
  e->declared = true;
  claimed_.push_back(e->obj);
  return e->obj;
}

void gatherTopLevel(const ast::Decl* d, std::vector<TopLevelName>& names) {
  if (const auto* g = ast::As<ast::GenDecl>(d)) {
    ast::ObjKind kind = g->Tok == token::CONST ? ast::ObjKind::Con : ast::ObjKind::Var;
    int iota = 0;
    for (const ast::Spec* s : g->Specs) {
      if (const auto* v = ast::As<ast::ValueSpec>(s)) {
        for (const ast::Ident* id : v->Names) names.push_back({id->Name, kind, iota});
      } else if (const auto* t = ast::As<ast::TypeSpec>(s)) {
        names.push_back({t->Name->Name, ast::ObjKind::Typ, 0});
      }
      iota++;
    }
  } else if (const auto* f = ast::As<ast::FuncDecl>(d)) {
    if (f->Recv == nullptr && f->Name->Name != "init") names.push_back({f->Name->Name, ast::ObjKind::Fun, 0});
  }
}

// The objects are complete but for Decl, which comes with the declaration.
void Parser::seed(const std::vector<TopLevelName>& names) {
  seededScope_ = std::make_unique<SeededScope>();
  seeded_ = seededScope_.get();
  for (const TopLevelName& n : names) {
    if (n.name == "_" || seeded_->find(n.name) != nullptr) continue;
    ast::Object* obj = tree_->New<ast::Object>();
    obj->Name = n.name;
    obj->Kind = n.kind;
    obj->Data = n.data;
    seeded_->add(n.name, obj);
    if (tree_->Scope != nullptr) tree_->Scope->Objects.emplace(n.name, obj);
  }
}

// The end-of-file pass of a whole tree, for one declaration: every
// top-level name is known, declared yet or not.
// Without the names, a use that waits finds what is declared so far.
void Parser::declEnd() {
  if (seeded_ != nullptr) {
    for (ast::Ident* id : unresolved_) {
      SeededScope::entry* e = seeded_->find(id->Name);
      id->Obj = e != nullptr ? e->obj : nullptr;
    }
  } else {
    for (ast::Ident* id : unresolved_) id->Obj = lookupFile(id->Name);
    publishFileScope();
  }
  unresolved_.clear();
}

// publishFileScope enters the top-level names declared since last time into
// File::Scope, under the names they have now: the caller may rename the
// objects later.
void Parser::publishFileScope() {
  if (tree_->Scope == nullptr) return;
  for (; scoped_ < fileOrder_.size(); scoped_++) tree_->Scope->Objects.emplace(fileOrder_[scoped_]->Name, fileOrder_[scoped_]);
}

void Parser::declGone() {
  for (ast::Object* obj : claimed_) obj->Decl = nullptr;
  claimed_.clear();
}

void Parser::declareOne(ast::Node* decl, int data, LocalScope* scope, bool fileScope, ast::ObjKind kind,
                        ast::Ident* ident) {
  if (!resolving_) return;
  if (fileScope && seeded_ != nullptr && ident->Name != "_") {
    // The first declaration of a top-level name takes the object that
    // uses further up have found already.
    if (ast::Object* obj = claimFile(ident->Name)) {
      obj->Kind = kind;
      obj->Decl = decl;
      obj->Data = data;
      ident->Obj = obj;
      return;
    }
  }
  ast::Object* obj;
  if (fileScope && each_ != nullptr && ident->Name != "_") {
    // Objects of the file scope outlive their declaration.
    obj = tree_->New<ast::Object>();
    obj->Kind = kind;
    obj->Name = ident->Name;
    obj->Decl = decl;
    obj->Data = data;
    claimed_.push_back(obj);
  } else {
    obj = newObject(kind, ident->Name, decl, data);
  }
  ident->Obj = obj;
  // "_" gets an object of its own that can never be found; an existing
  // entry of the same name stays, the new identifier keeps its object.
  if (ident->Name == "_") return;
  if (fileScope) {
    insertFile(obj);
  } else if (scope != nullptr && scope->lookup(obj->Name) == nullptr) {
    scope->objects.emplace_back(std::string_view(obj->Name), obj);
  }
}

void Parser::declare(ast::Node* decl, int data, LocalScope* scope, bool fileScope, ast::ObjKind kind,
                     const ast::List<ast::Ident*>& idents) {
  for (ast::Ident* id : idents) declareOne(decl, data, scope, fileScope, kind, id);
}

// shortVarDecl declares the left side of `a, b := ...`: a name already in
// the current scope is redeclared (its identifier gets the existing
// object), the others are new.
void Parser::shortVarDecl(ast::AssignStmt* decl, const ast::List<ast::Expr*>& list) {
  for (ast::Expr* x : list) {
    ast::Ident* id = ast::As<ast::Ident>(x);
    if (id == nullptr) {
      errorExpected(x->Pos(), "identifier on left side of :=");
      continue;
    }
    if (!resolving_) continue;
    ast::Object* obj = newObject(ast::ObjKind::Var, id->Name, decl, 0);
    id->Obj = obj;
    if (id->Name == "_") continue;
    if (topScope_ == nullptr) {
      if (!insertFile(obj)) id->Obj = lookupFile(id->Name);
    } else if (ast::Object* alt = topScope_->lookup(id->Name)) {
      id->Obj = alt;
    } else {
      topScope_->objects.emplace_back(std::string_view(obj->Name), obj);
    }
  }
}

void Parser::tryResolveIdent(ast::Ident* id, bool collectUnresolved) {
  if (id->Obj != nullptr || id->Name == "_") return;
  for (LocalScope* s = topScope_; s != nullptr; s = s->outer) {
    if (ast::Object* obj = s->lookup(id->Name)) {
      id->Obj = obj;
      return;
    }
  }
  if (ast::Object* obj = lookupFile(id->Name)) {
    id->Obj = obj;
    return;
  }
  // Every local scope is known by now, so the name can only be a
  // top-level one declared further down (or none of this file).
  if (collectUnresolved) {
    id->Obj = &unresolvedMark_;
    unresolved_.push_back(id);
  }
}

void Parser::finish() {
  if (each_ != nullptr) {
    // What a declaration cut short left is gone with it.
    unresolved_.clear();
    declGone();
  }
  size_t kept = 0;
  for (ast::Ident* id : unresolved_) {
    id->Obj = lookupFile(id->Name);
    if (id->Obj == nullptr) unresolved_[kept++] = id;
  }
  unresolved_.resize(kept);
  tree_->Unresolved.assign(unresolved_.begin(), unresolved_.end());
  unresolved_.clear();
  if (tree_->Scope != nullptr) {
    tree_->Scope->Objects.reserve(tree_->Scope->Objects.size() + fileOrder_.size() - scoped_);
    publishFileScope();
  }

  if (tree_->Name == nullptr) {
    // The package clause failed: the tree is an empty file.
    tree_->Name = tree_->New<ast::Ident>();
    tree_->Doc = nullptr;
    tree_->Decls.clear();
    tree_->Imports.clear();
    tree_->Comments.clear();
    tree_->Unresolved.clear();
  }
}

}  // namespace parser
