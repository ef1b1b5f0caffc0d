// The command: the command line and the per-file procedure; the paths,
// the walk, the output and the exit status are the source driver's.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cmd/fix/fix.h"
#include "lib/flag/flag.h"
#include "lib/ka/format/format.h"
#include "lib/ka/format/imports.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"

namespace fix {

std::string allowedRewrites;
std::string forceRewrites;
bool doDiff = false;
nameSet allowed;
nameSet force;
int exitCode = 0;

bool mayChangeWith(const fix& f, const ast::File& file) {
  if (f.needs.empty()) return true;
  for (const ast::Decl* d : file.Decls) {
    const auto* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) continue;
    for (const ast::Spec* s : g->Specs) {
      const auto* is = ast::As<ast::ImportSpec>(s);
      if (is != nullptr && std::find(f.needs.begin(), f.needs.end(), importPath(is)) != f.needs.end()) return true;
    }
  }
  return false;
}

namespace {

// Every parse of the run keeps comments and stops after the usual number
// of errors.
constexpr unsigned parserMode = parser::ParseComments;

// A parsed tree with the position table it was parsed into. Each parse
// gets a table of its own, so no run outgrows the range of positions.
struct parsedFile {
  std::unique_ptr<token::FileSet> fset = std::make_unique<token::FileSet>();
  std::unique_ptr<ast::File> file;
  errors::Error err;
};

// parse takes src into the tree, which keeps its source: as a copy, or
// moved in when the caller is done with it.
template <typename Text>
parsedFile parse(const std::string& filename, Text&& src, unsigned mode = parserMode) {
  parsedFile p;
  parser::FileResult r = parser::ParseFile(*p.fset, filename, std::forward<Text>(src), mode);
  p.file = std::move(r.file);
  p.err = r.err;
  if (!p.err && p.file == nullptr) p.err = errors::New("cannot add " + filename + " to the position table");
  return p;
}

// mayChange tells whether a selected fix, of those from fixes[from] on,
// may change a file with the imports of file (those its declarations
// hold, so also imports a fix has just rewritten).
bool mayChange(const ast::File& file, size_t from = 0) {
  for (size_t i = from; i < fixes.size(); i++) {
    if (selected(fixes[i], allowed, force) && mayChangeWith(fixes[i], file)) return true;
  }
  return false;
}

// untouched tells whether no selected fix can change src, from its
// imports; *err is then what parsing the whole file reports. Most files
// need no fix, and they are parsed a declaration at a time, with neither
// the whole tree nor its names.
bool untouched(const std::string& filename, const std::string& src, errors::Error* err) {
  auto none = [](ast::File&, ast::Decl*) {};
  token::FileSet head;
  parser::FileResult h = parser::ParseFileByDecl(head, filename, src, parserMode | parser::ImportsOnly, none);
  if (h.err || h.file == nullptr || mayChange(*h.file)) return false;
  token::FileSet all;
  parser::FileResult r = parser::ParseFileByDecl(all, filename, src, parserMode, none);
  if (r.file == nullptr) return false;
  *err = r.err;
  return true;
}

}  // namespace

errors::Result<std::string> kafmtFile(token::FileSet& fset, const ast::File& file) {
  std::string out;
  if (errors::Error err = format::Node(out, fset, file); err) return err;
  return out;
}

namespace {

// reparse makes cur the tree of the printed text, freeing the old tree
// first. The text is ours, not the user's: where it fails says nothing
// about the file.
errors::Error reparse(const std::string& filename, parsedFile& cur, std::string printed, unsigned mode) {
  cur = parsedFile();
  parsedFile again = parse(filename, std::move(printed), mode);
  if (again.err && again.file == nullptr) return again.err;
  if (again.err) return srcdriver::CheckPrinted(filename, std::string(again.file->Source()));
  cur = std::move(again);
  return {};
}

// refresh is the step after a fix, with the standard printer: cur becomes
// the tree of kafmtFile's text of it, as reparse(kafmtFile(cur)) makes it,
// with fewer passes. Of a file with a parenthesised import block,
// kafmtFile prints, parses the text again, sorts the imports and prints
// that; the copy parsed here serves as the sorted one when sorting would
// leave it as it is, and as the new tree when its text comes out the same
// (then *text is that text, the print of the new tree: the last print
// needs no printing).
errors::Error refresh(const std::string& filename, parsedFile& cur, std::optional<std::string>* text, unsigned mode) {
  std::string first;
  if (errors::Error err = ::printer::Fprint(first, *cur.fset, *cur.file)) return err;
  if (!format::HasGroupedImports(*cur.file)) return reparse(filename, cur, std::move(first), mode);
  cur = parsedFile();
  parsedFile copy = parse(filename, std::move(first), mode);
  if (copy.file == nullptr) return copy.err;
  if (copy.err) {
    // The formatter reports text that fails to parse in its own terms.
    std::string src(copy.file->Source());
    copy = parsedFile();
    std::string out;
    if (errors::Error err = format::Reprinted(src, out)) return err;
    return reparse(filename, cur, std::move(out), mode);
  }
  std::string second;
  if (!format::SortKeeps(*copy.fset, *copy.file)) {
    // The copy is the one the formatter sorts; sorted, it is no tree of
    // the text it prints.
    if (errors::Error err = format::SortAndPrint(*copy.fset, *copy.file, second)) return err;
    errors::Error err = reparse(filename, copy, std::move(second), mode);
    cur = std::move(copy);
    return err;
  }
  if (errors::Error err = ::printer::Fprint(second, *copy.fset, *copy.file)) return err;
  if (second != copy.file->Source()) return reparse(filename, cur, std::move(second), mode);
  cur = std::move(copy);
  *text = std::move(second);
  return {};
}

// lastPrint is kafmtFile's text of cur's tree, which it may sort: when
// the tree prints as the text it was parsed from, it is the copy that
// kafmtFile would parse again and sort.
errors::Error lastPrint(parsedFile& cur, std::string* out) {
  if (errors::Error err = ::printer::Fprint(*out, *cur.fset, *cur.file)) {
    out->clear();
    return err;
  }
  if (!format::HasGroupedImports(*cur.file)) return {};
  if (*out != cur.file->Source()) {
    std::string text = std::move(*out);
    return format::Reprinted(text, *out);
  }
  if (format::SortKeeps(*cur.fset, *cur.file)) return {};
  return format::SortAndPrint(*cur.fset, *cur.file, *out);
}

}  // namespace

errors::Error fixSource(const std::string& filename, std::string& src, bool keep, printer print, std::string* log,
                        std::string* newText) {
  log->clear();
  if (errors::Error err; untouched(filename, src, &err)) return err;
  if (byDeclServes(print)) return fixByDecl(filename, src, keep, log, newText);
  parsedFile cur = keep ? parse(filename, std::string_view(src)) : parse(filename, std::move(src));
  if (cur.err) return cur.err;

  bool fixed = false;
  std::string names;
  // What kafmtFile prints of the current tree, when already known.
  std::optional<std::string> text;
  for (size_t i = 0; i < fixes.size(); i++) {
    const fix& f = fixes[i];
    if (!selected(f, allowed, force)) continue;
    if (!f.f(cur.file.get())) continue;
    fixed = true;
    names += " " + f.name;
    text.reset();
    // Later fixes see the file as it now prints, with fresh positions and
    // name resolution; names are left unresolved when none of them may
    // change it, since the printer needs none. One tree at a time: the old
    // one goes before the new one is built, and the new one takes the
    // printed text over.
    unsigned mode = mayChange(*cur.file, i + 1) ? parserMode : parserMode | parser::SkipObjectResolution;
    if (print == kafmtFile) {
      if (errors::Error err = refresh(filename, cur, &text, mode)) return err;
      continue;
    }
    auto printed = print(*cur.fset, *cur.file);
    if (printed.err) return printed.err;
    if (errors::Error err = reparse(filename, cur, std::move(printed.value), mode)) return err;
  }
  if (!fixed) return errors::Error();
  *log = names.substr(1);

  // The tree holds the last text printed and parsed again, which needs no
  // second check.
  bool checked = text.has_value();
  if (checked) {
    *newText = std::move(*text);
  } else if (print == kafmtFile) {
    if (errors::Error err = lastPrint(cur, newText)) return err;
    checked = *newText == cur.file->Source();
  } else {
    auto printed = print(*cur.fset, *cur.file);
    if (printed.err) return printed.err;
    *newText = std::move(printed.value);
    checked = *newText == cur.file->Source();
  }
  cur = parsedFile();  // not needed any more; the check below parses anew
  if (!checked) return srcdriver::CheckPrinted(filename, *newText);
  return {};
}

errors::Error processFile(const std::string& filename, bool useStdin, printer print, srcdriver::Results& out) {
  errors::Result<std::string> in = srcdriver::ReadInput(filename, useStdin);
  if (in.err) return in.err;
  // Only a diff needs the input beside the tree, which keeps a text of its
  // own; without one the input is moved into the tree.
  const std::string& src = in.value;
  std::string log, newText;
  errors::Error err = fixSource(filename, in.value, doDiff, print, &log, &newText);
  if (!log.empty()) out.Stderr(filename + ": fixed " + log + "\n");
  if (err || log.empty()) return err;

  if (doDiff) {
    auto d = diff(src, newText);
    if (d.err) return errors::New("computing diff: " + d.err.message());
    return out.Stdout("diff " + filename + " fixed/" + filename + "\n" + d.value);
  }
  if (useStdin) return out.Stdout(std::move(newText));
  return out.Rewrite(filename, std::move(newText));
}

int run(const std::vector<std::string>& args) { return run(args, kafmtFile); }

int run(const std::vector<std::string>& args, printer print) {
  // Start-up.
  exitCode = 0;
  allowed = nameSet();
  force = nameSet();
  fixes.clear();
  registerAll();

  flag::FlagSet flags("fix", flag::ErrorHandling::ContinueOnError);
  flags.StringVar(&allowedRewrites, "r", "", "restrict the rewrites to this comma-separated list");
  flags.StringVar(&forceRewrites, "force", "", "force these fixes to run even if the code looks updated");
  flags.BoolVar(&doDiff, "diff", false, "display diffs instead of rewriting files");
  flags.Usage = [&flags] { flags.Write(usageText(flags.DefaultsText())); };
  // The usage routine has run for every parse failure, -h and -help included.
  if (flags.Parse(args)) return 2;

  std::stable_sort(fixes.begin(), fixes.end(), byDate());
  if (!allowedRewrites.empty()) allowed = makeNameSet(allowedRewrites);
  if (!forceRewrites.empty()) force = makeNameSet(forceRewrites);

  auto process = [print](const std::string& filename, bool useStdin, srcdriver::Results& out) {
    return processFile(filename, useStdin, print, out);
  };
  if (!srcdriver::Run(flags.Args(), process, srcdriver::DefaultWorkers())) exitCode = 2;
  return exitCode;
}

}  // namespace fix
