// The per-file work with the standard printer, holding one declaration's
// tree at a time: every step of it (each fix, each print and parse after
// one, the last print) is a parse of a text a declaration at a time, each
// declaration printed as soon as it is done. It gives what fixSource gives
// with the whole tree: the same texts, errors and log; only the texts are
// held whole, never their trees.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/fix/fix.h"
#include "lib/ka/format/format.h"
#include "lib/ka/format/imports.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"

namespace fix {

namespace {

constexpr unsigned parserMode = parser::ParseComments;

// printed is what one pass over a text gave.
struct printed {
  errors::Error err;       // the parser's, or else the printer's
  bool parsed = false;     // the text parsed (err is then the printer's)
  bool changed = false;    // the fix changed the tree
  bool grouped = false;    // the leading imports have a parenthesised declaration
  bool sortKeeps = false;  // and sorting them would leave them as they are
  std::string out;         // the tree printed
  bool resolvedSoFar = false;  // the fix may have seen names resolved short of the whole file
};

bool holdsAny(std::string_view text, const std::vector<std::string_view>& words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// mentions tells whether the source of d, in text at base, holds one of
// words (or may: when its extent is not known).
bool mentions(std::string_view text, int base, const ast::Decl* d, const std::vector<std::string_view>& words) {
  if (words.empty()) return false;
  long from = static_cast<long>(d->Pos()) - base, to = static_cast<long>(d->End()) - base;
  if (d->Pos() == token::NoPos || from < 0 || to < from || static_cast<size_t>(to) > text.size()) return true;
  return holdsAny(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), words);
}

// pass parses text a declaration at a time, hands each declaration to f
// (when there is one; names are then resolved, or, with soFar, resolved
// to top-level declarations only as far as the declaration ends) and
// prints it.
printed pass(const std::string& filename, const std::string& text, declFix* f, bool soFar = false) {
  printed p;
  token::FileSet fset;
  std::unique_ptr<::printer::Stream> stream;
  // The leading imports are complete when the first other declaration
  // comes, or at the end.
  auto start = [&](ast::File& file) {
    if (f != nullptr && f->start(file)) p.changed = true;
    p.grouped = format::HasGroupedImports(file);
    p.sortKeeps = p.grouped && format::SortKeeps(fset, file);
    stream = std::make_unique<::printer::Stream>(p.out, fset, file);
  };
  unsigned mode = parserMode | parser::SkipObjectResolution;
  std::vector<std::string_view> words;
  if (f != nullptr) {
    mode = parserMode | parser::ResolveByDecl | (soFar ? parser::ResolveSoFar : 0u);
    words = f->words();
  }
  const int base = fset.Base();
  parser::FileResult r = parser::ParseFileByDecl(fset, filename, text, mode, [&](ast::File& file, ast::Decl* d) {
    if (stream == nullptr) start(file);
    if (f != nullptr && mentions(text, base, d, words) && f->decl(file, d)) p.changed = true;
    stream->Decl(d);
  });
  if (r.file == nullptr) {
    p.err = r.err ? r.err : errors::New("cannot add " + filename + " to the position table");
    return p;
  }
  if (r.err) {
    p.err = r.err;
    return p;
  }
  p.parsed = true;
  if (soFar && r.file->Scope != nullptr) {
    // A name the fix looks at, declared at top level, may have been met
    // before its declaration: the names have to be known from the start.
    for (std::string_view name : f->names()) {
      if (r.file->Scope->Lookup(name) != nullptr) p.resolvedSoFar = true;
    }
  }
  if (stream == nullptr) start(*r.file);
  p.err = stream->Finish();
  return p;
}

// gather shows f every declaration of text, for what it needs to know of
// the whole file. A parse error is left for the pass that follows.
void gather(const std::string& filename, const std::string& text, declFix* f) {
  token::FileSet fset;
  parser::ParseFileByDecl(fset, filename, text, parserMode | parser::SkipObjectResolution,
                          [f](ast::File& file, ast::Decl* d) { f->gather(file, d); });
}

// fixPass is the pass of fix f over text, or nothing when f cannot change
// it, as its leading imports tell (a text whose imports do not parse is
// left to the pass, which reports it). Names are resolved as far as each
// declaration ends, which serves unless a name that the fix looks at is
// declared at top level; then the pass is made again knowing the names.
std::optional<printed> fixPass(const std::string& filename, const std::string& text, const fix& f) {
  token::FileSet fset;
  parser::FileResult h =
      parser::ParseFileByDecl(fset, filename, text, parserMode | parser::ImportsOnly, [](ast::File&, ast::Decl*) {});
  bool parsed = h.file != nullptr && !h.err;
  if (parsed && !mayChangeWith(f, *h.file)) return std::nullopt;
  bool gathers = false;
  if (parsed) {
    // Neither the imports nor any declaration can change when the words
    // that a changed declaration holds are nowhere in the text. (Starting
    // changes the imports of the tree it is given.)
    std::unique_ptr<declFix> probe = f.byDecl();
    gathers = probe->gathers(*h.file);
    if (!probe->start(*h.file) && !holdsAny(text, probe->words())) return std::nullopt;
  }
  for (bool soFar : {true, false}) {
    std::unique_ptr<declFix> fx = f.byDecl();
    if (gathers) gather(filename, text, fx.get());
    printed p = pass(filename, text, fx.get(), soFar);
    if (!p.resolvedSoFar) return p;
  }
  return std::nullopt;  // not reached: the second pass knows the names
}

// syntaxErrors is what parsing text reports, for a text no pass parsed.
errors::Error syntaxErrors(const std::string& filename, const std::string& text) {
  token::FileSet fset;
  parser::FileResult r = parser::ParseFileByDecl(fset, filename, text, parserMode, [](ast::File&, ast::Decl*) {});
  if (r.file == nullptr && !r.err) return errors::New("cannot add " + filename + " to the position table");
  return r.err;
}

// The state between the steps: the current text, of which the current
// tree is the parse, and what kafmtFile prints of that tree, where known.
struct current {
  explicit current(const std::string* t) : text(t) {}

  const std::string* text;
  std::string own;  // the text, once it is ours
  bool ours = false;
  // What kafmtFile prints of the tree, when known: the text itself
  // (lastIsText), or last, known to parse when lastChecked.
  bool lastIsText = false;
  std::optional<std::string> last;
  bool lastChecked = false;

  void take(std::string t) {
    own = std::move(t);
    text = &own;
    ours = true;
  }
  void forget() {
    lastIsText = false;
    last.reset();
  }
  // setLast records print as kafmtFile's text of the tree; one that is the
  // text is not kept twice.
  void setLast(std::string print, bool checked) {
    if (print == *text) {
      lastIsText = true;
      return;
    }
    last = std::move(print);
    lastChecked = checked;
  }
};

// settle is the step after a fix changed the tree, whose print is first:
// the current text becomes kafmtFile's text of the tree, known to parse.
// That is first itself, or, with a parenthesised import block (grouped),
// first parsed again, its imports sorted and printed; as the print of
// that parse is made anyway, it is kafmtFile's text of the new tree as
// well when it comes out as first.
errors::Error settle(const std::string& filename, current& cur, std::string first, bool grouped) {
  printed again = pass(filename, first, nullptr);
  if (!grouped) {
    if (!again.parsed) return srcdriver::CheckPrinted(filename, first);
    cur.take(std::move(first));
    if (!again.err && !again.grouped) cur.setLast(std::move(again.out), false);
    return {};
  }
  if (!again.parsed) {
    // The formatter reports text that fails to parse in its own terms.
    std::string out;
    if (errors::Error err = format::Reprinted(first, out)) return err;
    return srcdriver::CheckPrinted(filename, first);
  }
  if (!again.sortKeeps) {
    std::string sorted;
    if (errors::Error err = format::Reprinted(first, sorted)) return err;
    cur.take(std::move(sorted));
    return srcdriver::CheckPrinted(filename, *cur.text);
  }
  if (again.err) return again.err;
  if (again.out != first) {
    cur.take(std::move(again.out));
    return srcdriver::CheckPrinted(filename, *cur.text);
  }
  cur.take(std::move(first));
  cur.lastIsText = true;
  return {};
}

// lastPrint is kafmtFile's text of the current tree, which parses: its
// print, and where it has a parenthesised import block, that parsed
// again and sorted (the current tree itself, when it prints as its text).
errors::Error lastPrint(const std::string& filename, current& cur, std::string* out) {
  if (cur.lastIsText) {
    *out = cur.ours ? std::move(cur.own) : *cur.text;
    return {};
  }
  if (cur.last.has_value()) {
    *out = std::move(*cur.last);
    return cur.lastChecked ? errors::Error() : srcdriver::CheckPrinted(filename, *out);
  }
  printed p = pass(filename, *cur.text, nullptr);
  if (!p.parsed) return srcdriver::CheckPrinted(filename, *cur.text);
  if (p.err) return p.err;
  if (!p.grouped || (p.out == *cur.text && p.sortKeeps)) {
    *out = std::move(p.out);
  } else {
    if (errors::Error err = format::Reprinted(p.out, *out)) {
      out->clear();
      return err;
    }
  }
  if (*out == *cur.text) return {};
  return srcdriver::CheckPrinted(filename, *out);
}

}  // namespace

bool byDeclServes(printer print) {
  if (print != kafmtFile) return false;
  for (const fix& f : fixes) {
    if (selected(f, allowed, force) && f.byDecl == nullptr) return false;
  }
  return true;
}

errors::Error fixByDecl(const std::string& filename, std::string& src, bool keep, std::string* log,
                        std::string* newText) {
  log->clear();
  current cur(&src);
  std::string names;
  bool parsedSrc = false;  // a pass parsed the input (and would have reported its errors)
  for (const fix& f : fixes) {
    if (!selected(f, allowed, force)) continue;
    std::optional<printed> run = fixPass(filename, *cur.text, f);
    if (!run.has_value()) continue;
    printed& p = *run;
    parsedSrc = true;
    if (!p.parsed) return cur.ours ? srcdriver::CheckPrinted(filename, *cur.text) : p.err;
    // A fix that changed nothing leaves the tree unprinted.
    if (!p.changed) continue;
    if (p.err) return p.err;
    names += " " + f.name;
    cur.forget();
    // The text the tree was parsed from is done with; only a diff needs
    // the input beside the new text.
    if (cur.ours) {
      std::string().swap(cur.own);
    } else if (!keep) {
      std::string().swap(src);
    }
    if (errors::Error err = settle(filename, cur, std::move(p.out), p.grouped)) return err;
  }
  if (names.empty()) return parsedSrc ? errors::Error() : syntaxErrors(filename, src);
  *log = names.substr(1);
  return lastPrint(filename, cur, newText);
}

}  // namespace fix
