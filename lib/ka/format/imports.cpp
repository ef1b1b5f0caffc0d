#include "lib/ka/format/imports.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/ka/literal/literal.h"

namespace format {

namespace {

struct Sorter {
  token::FileSet& fset;
  ast::File& file;
  size_t removed_ = 0;  // duplicates removed from the current declaration
  token::Pos rparen_ = token::NoPos;  // ")" of the current declaration

  int lineAt(token::Pos p) const {
    const token::File* f = fset.FileOf(p);
    return f != nullptr ? f->Line(p) : 0;
  }
  void mergeLine(token::Pos p, int line) const {
    if (token::File* f = fset.FileOf(p)) f->MergeLine(line);
  }

  // Whether a comment between from and to touches line.
  bool hasComment(int line, token::Pos from, token::Pos to) const {
    for (const ast::CommentGroup* g : file.Comments) {
      if (g->End() < from || g->Pos() > to) continue;
      for (const ast::Comment* c : g->List) {
        if (lineAt(c->Pos()) <= line && line <= lineAt(c->End())) return true;
      }
    }
    return false;
  }

  static std::string path(const ast::ImportSpec* s) {
    if (s->Path == nullptr) return {};
    auto r = literal::Unquote(s->Path->Value);
    return r.err ? std::string() : r.value;
  }
  static std::string name(const ast::ImportSpec* s) { return s->Name != nullptr ? std::string(s->Name->Name) : std::string(); }
  static std::string comment(const ast::ImportSpec* s) {
    return s->Comment != nullptr ? s->Comment->Text() : std::string();
  }

  // Sorts one group of specs on consecutive lines; returns it deduplicated.
  std::vector<ast::ImportSpec*> sortGroup(std::vector<ast::ImportSpec*> specs) {
    if (specs.size() <= 1) return specs;
    struct Span {
      token::Pos start, end;
    };
    std::vector<Span> pos;
    pos.reserve(specs.size());
    for (const auto* s : specs) pos.push_back({s->Pos(), s->End()});

    // The comments from the first spec to the end of the last spec's line.
    int lastLine = lineAt(pos.back().end);
    auto& all = file.Comments;
    size_t cstart = all.size(), cend = all.size();
    for (size_t i = 0; i < all.size(); i++) {
      if (all[i]->Pos() < pos.front().start) continue;
      if (i < cstart) cstart = i;
      if (lineAt(all[i]->End()) > lastLine) {
        cend = i;
        break;
      }
    }
    // Each belongs to the spec that starts last before it.
    std::unordered_map<const ast::ImportSpec*, std::vector<ast::CommentGroup*>> owned;
    size_t si = 0;
    for (size_t i = cstart; i < cend; i++) {
      while (si + 1 < specs.size() && pos[si + 1].start <= all[i]->Pos()) si++;
      owned[specs[si]].push_back(all[i]);
    }

    struct Key {
      std::string path, name, comment;
    };
    std::unordered_map<const ast::ImportSpec*, Key> keys;
    for (const auto* s : specs) keys[s] = {path(s), name(s), comment(s)};
    std::stable_sort(specs.begin(), specs.end(), [&](const ast::ImportSpec* a, const ast::ImportSpec* b) {
      const Key& x = keys[a];
      const Key& y = keys[b];
      if (x.path != y.path) return x.path < y.path;
      if (x.name != y.name) return x.name < y.name;
      return x.comment < y.comment;
    });

    // Of two equal neighbours the first goes, unless it has a comment.
    std::vector<ast::ImportSpec*> kept;
    for (size_t i = 0; i < specs.size(); i++) {
      ast::ImportSpec* s = specs[i];
      bool dup = i + 1 < specs.size() && keys[s].path == keys[specs[i + 1]].path &&
                 keys[s].name == keys[specs[i + 1]].name && s->Comment == nullptr;
      if (!dup) kept.push_back(s);
    }

    // The specs take over the places of the group in order; their comments
    // move to the end of their new line.
    for (size_t i = 0; i < kept.size(); i++) {
      ast::ImportSpec* s = kept[i];
      if (s->Name != nullptr) s->Name->NamePos = pos[i].start;
      s->Path->ValuePos = pos[i].start;
      s->EndPos = pos[i].end;
      for (ast::CommentGroup* g : owned[s]) {
        for (ast::Comment* c : g->List) c->Slash = pos[i].end;
      }
    }
    // The kept specs fill the first lines of the group; the lines left over
    // by removed duplicates are joined to the last of them, so that no two
    // specs share a line and no blank line is left behind.
    removed_ += specs.size() - kept.size();
    int lastKeptLine = lineAt(pos[kept.size() - 1].start);
    // A ")" on the next line stays there: joined to the last kept spec it
    // would take that spec's comment for one of its own.
    for (size_t k = kept.size(); k < specs.size(); k++) {
      if (rparen_ != token::NoPos && lineAt(rparen_) == lastKeptLine + 1) break;
      mergeLine(pos[kept.size() - 1].start, lastKeptLine);
    }
    std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(cstart), all.begin() + static_cast<std::ptrdiff_t>(cend),
                     [](const ast::CommentGroup* a, const ast::CommentGroup* b) { return a->Pos() < b->Pos(); });
    return kept;
  }

  void sortDecl(ast::GenDecl* d) {
    std::vector<ast::ImportSpec*> specs;
    for (ast::Spec* s : d->Specs) {
      auto* is = ast::As<ast::ImportSpec>(s);
      if (is == nullptr || is->Path == nullptr) return;  // not a well-formed import block
      specs.push_back(is);
    }
    std::vector<ast::Spec*> out;
    removed_ = 0;
    rparen_ = d->Rparen;
    size_t i = 0;
    for (size_t j = 0; j <= specs.size(); j++) {
      bool end = j == specs.size() || (j > i && lineAt(specs[j]->Pos()) > 1 + lineAt(specs[j - 1]->End()));
      if (!end) continue;
      auto group = sortGroup(std::vector<ast::ImportSpec*>(specs.begin() + static_cast<std::ptrdiff_t>(i),
                                                           specs.begin() + static_cast<std::ptrdiff_t>(j)));
      out.insert(out.end(), group.begin(), group.end());
      i = j;
    }
    d->Specs.assign(out.begin(), out.end());

    // When duplicates went, blank lines before the ")" go too; lines that
    // hold comments stay.
    if (removed_ > 0 && !d->Specs.empty() && d->Rparen != token::NoPos) {
      int lastLine = lineAt(d->Specs.back()->Pos());
      int rparenLine = lineAt(d->Rparen);
      while (rparenLine > lastLine + 1 && !hasComment(rparenLine - 1, d->Specs.back()->Pos(), d->Rparen)) {
        rparenLine--;
        mergeLine(d->Rparen, rparenLine);
      }
    }
  }
};

// Whether sorting leaves the specs of d as they are (see SortKeeps).
bool declKeeps(const token::FileSet& fset, const ast::File& file, const ast::GenDecl* d) {
  auto lineAt = [&fset](token::Pos p) {
    const token::File* f = fset.FileOf(p);
    return f != nullptr ? f->Line(p) : 0;
  };
  std::vector<const ast::ImportSpec*> specs;
  for (const ast::Spec* s : d->Specs) {
    const auto* is = ast::As<ast::ImportSpec>(s);
    if (is == nullptr || is->Path == nullptr) return true;  // sorting leaves such a block alone
    specs.push_back(is);
  }
  size_t i = 0;
  for (size_t j = 1; j <= specs.size(); j++) {
    if (j < specs.size() && lineAt(specs[j]->Pos()) <= 1 + lineAt(specs[j - 1]->End())) continue;
    // specs[i, j) is a group, as sortDecl cuts them.
    if (j - i >= 2) {
      // A comment from the group's first spec to the end of its last line
      // would be moved to the end of its spec's line.
      int lastLine = lineAt(specs[j - 1]->End());
      for (const ast::CommentGroup* g : file.Comments) {
        if (g->Pos() < specs[i]->Pos()) continue;
        if (lineAt(g->End()) <= lastLine) return false;
        break;
      }
      // Specs in order keep their places; of a named one sorting moves
      // only the path's position back to the name's, on the same line,
      // with nothing between them to be placed by it.
      for (size_t k = i + 1; k < j; k++) {
        if (!(Sorter::path(specs[k - 1]) < Sorter::path(specs[k]))) return false;
      }
    }
    i = j;
  }
  return true;
}

}  // namespace

bool SortKeeps(const token::FileSet& fset, const ast::File& file) {
  for (const ast::Decl* d : file.Decls) {
    const auto* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) break;
    if (g->Lparen == token::NoPos) continue;
    if (!declKeeps(fset, file, g)) return false;
  }
  return true;
}

bool HasGroupedImports(const ast::File& file) {
  for (const ast::Decl* d : file.Decls) {
    const auto* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) return false;
    if (g->Lparen != token::NoPos) return true;
  }
  return false;
}

void SortImports(token::FileSet& fset, ast::File& file) {
  Sorter s{fset, file};
  for (ast::Decl* d : file.Decls) {
    auto* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) break;
    if (g->Lparen == token::NoPos) continue;
    s.sortDecl(g);
  }
}

}  // namespace format
