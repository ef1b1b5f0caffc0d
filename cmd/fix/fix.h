// The fixer: named, dated rewrites of Ka source files that use library
// interfaces which have since changed, the walker and helpers they are
// built from, and the command that runs them over files.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cmd/internal/srcdriver/srcdriver.h"
#include "lib/errors/errors.h"
#include "lib/ka/ast/ast.h"
#include "lib/ka/token/position.h"
#include "lib/os/os.h"

namespace fix {

// ---------------------------------------------------------------------------
// Registry

class declFix;

// fix is one rewrite: its name on the command line, the day it was added
// (yyyy-mm-dd, the sort key of the date order), the function that applies
// it and reports whether it changed anything, its description for the
// usage text, and whether it runs only when forced.
struct fix {
  std::string name;
  std::string date;
  bool (*f)(ast::File* file) = nullptr;
  std::string desc;
  bool disabled = false;
  // The import paths of which a file must have one for the fix to change
  // it; empty when it may change any file. A file that imports none of
  // those of the fixes selected is only checked, never parsed whole.
  std::vector<std::string> needs;
  // The same work a declaration at a time, so that no file's tree is held
  // whole; null when the fix has no such form, and files are then fixed
  // on the whole tree.
  std::unique_ptr<declFix> (*byDecl)() = nullptr;
};

// declFix is a fix's work on one file done a declaration at a time, so
// that the file's tree is never held whole. start gets the tree with the
// package clause and the leading imports, decl then every declaration
// after them, with names resolved; together they change the file as the
// fix's function changes the whole tree, and one of them returns true
// exactly when that function would. A fix that needs something of the
// whole file before it can start says so in gathers (given the leading
// imports), and is then shown every declaration in gather first, names
// not resolved, the tree not to be changed.
//
// names are those whose resolution to a top-level declaration the fix
// looks at: names resolve only as far as each declaration ends unless one
// of them is declared at top level. words are those of which a
// declaration that decl changes holds one in its source: decl is given no
// other, and a file that holds none is not worked on unless start
// changes its imports.
class declFix {
 public:
  virtual ~declFix() = default;
  virtual std::vector<std::string_view> names() const { return {}; }
  virtual std::vector<std::string_view> words() const = 0;
  virtual bool gathers(ast::File& head) { return false; }
  virtual void gather(ast::File& file, ast::Decl* d) {}
  virtual bool start(ast::File& file) = 0;
  virtual bool decl(ast::File& file, ast::Decl* d) = 0;
};

// fixes is the registry, filled at start-up.
extern std::vector<fix> fixes;

// registerFix appends a copy of f to the registry.
void registerFix(const fix& f);

// The two orders of the registry; both compare bytewise.
struct byName {
  bool operator()(const fix& a, const fix& b) const { return a.name < b.name; }
};
struct byDate {
  bool operator()(const fix& a, const fix& b) const { return a.date < b.date; }
};

// A set of fix names from -r or -force; absent when the flag was empty.
struct nameSet {
  bool present = false;
  std::set<std::string, std::less<>> names;

  bool contains(std::string_view name) const { return present && names.count(name) != 0; }
};

// makeNameSet splits text at every comma; every piece, blanks and empty
// pieces included, is a name.
nameSet makeNameSet(std::string_view text);

// selected tells whether f runs under the sets of -r and -force.
bool selected(const fix& f, const nameSet& allowed, const nameSet& force);

// usageText is the usage message, given the flag listing. It sorts the
// registry by name.
std::string usageText(const std::string& flagListing);

// registerAll registers the fixes of this program, in their fixed order.
void registerAll();

// extLibHost is the host under which the extended libraries lived.
inline constexpr std::string_view extLibHost = "ka.dev";

// ---------------------------------------------------------------------------
// Walker

// A list of nodes, as the walker hands it out (the list itself; a pointer
// to the list is a slot holding it).
template <typename T>
struct List {
  ast::List<T*>* v;
};

// item is what the walker hands to its callbacks: nothing, a node, a slot
// holding a node (of a class or of one node kind), a list, or a slot
// holding a list. A callback given a slot may store another node in it.
using item = std::variant<std::monostate, ast::Node*,
                          // slots of a node class
                          ast::Expr**, ast::Stmt**, ast::Spec**, ast::Decl**,
                          // slots of one node kind
                          ast::BlockStmt**, ast::CallExpr**, ast::FieldList**, ast::FuncType**, ast::Ident**,
                          ast::BasicLit**,
                          // lists
                          List<ast::Decl>, List<ast::Expr>, List<ast::Ident>, List<ast::Spec>, List<ast::Stmt>,
                          // slots holding lists
                          ast::List<ast::Decl*>*, ast::List<ast::Expr*>*, ast::List<ast::Ident*>*,
                          ast::List<ast::Spec*>*, ast::List<ast::Stmt*>*>;

using visitor = std::function<void(const item&)>;

// walkBeforeAfter calls before(x), walks everything below x, then calls
// after(x). Children held in slots are handed over as their slots.
void walkBeforeAfter(const item& x, const visitor& before, const visitor& after);
// walk visits every item below x after its children.
void walk(const item& x, const visitor& visit);
// walkNodes visits the nodes below root and root itself, each after its
// children: what walk hands over as nodes, in the same order, without the
// slots and lists. For callbacks that look only at nodes.
using nodeVisitor = std::function<void(ast::Node*)>;
void walkNodes(ast::Node* root, const nodeVisitor& visit);
// nop does nothing.
void nop(const item& x);

// nodeOf is the node an item is, or null when it is not a node.
inline ast::Node* nodeOf(const item& x) {
  const auto* n = std::get_if<ast::Node*>(&x);
  return n ? *n : nullptr;
}

// ---------------------------------------------------------------------------
// Helpers for imports and names

// importPath is the spec's path unquoted, or empty when it does not unquote.
std::string importPath(const ast::ImportSpec* spec);
// importSpec is the first import of path, or null.
ast::ImportSpec* importSpec(ast::File* file, std::string_view path);
// imports tells whether the file imports path.
bool imports(ast::File* file, std::string_view path);
// rewriteImport points every import of oldPath at newPath.
bool rewriteImport(ast::File* file, std::string_view oldPath, std::string_view newPath);
// isUnresolvedName tells whether e is an identifier name not declared in
// the file.
bool isUnresolvedName(const ast::Expr* e, std::string_view name);
// renameTop renames the top-level name old to new in the imports, the
// top-level declarations and every use; true if anything matched (also a
// rename to the same text, so renameTop(f, n, n) tells whether n is used).
bool renameTop(ast::File* file, std::string_view old, std::string_view new_);
// The parts of renameTop past the imports, for a declaration at a time:
// renameTopDecl renames the top-level names old that d declares,
// renameUses the uses below root, of names without object and of objects
// renamed to new_ already. new_ must live as long as the tree.
bool renameTopDecl(ast::Decl* d, std::string_view old, std::string_view new_);
bool renameUses(ast::Node* root, std::string_view old, std::string_view new_);

// ---------------------------------------------------------------------------
// The fixes

bool ctxfix(ast::File* file);
bool katypes(ast::File* file);
bool fixKaTypes(ast::File* file);
bool fixKaExact(ast::File* file);
bool netipv6zone(ast::File* file);
bool printerconfig(ast::File* file);

// The fixes a declaration at a time.
std::unique_ptr<declFix> contextByDecl();
std::unique_ptr<declFix> katypesByDecl();
std::unique_ptr<declFix> netipv6zoneByDecl();
std::unique_ptr<declFix> printerconfigByDecl();

extern const fix contextFix;
extern const fix katypesFix;
extern const fix netipv6zoneFix;
extern const fix printerconfigFix;

// ---------------------------------------------------------------------------
// External diff

// diff runs the system's diff program in unified mode over b1 (the old
// text) and b2 (the new one) and returns its output.
errors::Result<std::string> diff(std::string_view b1, std::string_view b2);

// ---------------------------------------------------------------------------
// The command

// The run's state: the flag values, the selection and the exit status.
// Every file gets a position table of its own.
extern std::string allowedRewrites;
extern std::string forceRewrites;
extern bool doDiff;
extern nameSet allowed;
extern nameSet force;
extern int exitCode;

// printer prints a tree, whose positions are in fset, in the standard
// layout.
using printer = errors::Result<std::string> (*)(token::FileSet& fset, const ast::File& file);

// run is the command: it parses args (without the program name), runs the
// fixes over standard input or the paths, and returns the exit status.
// print prints the fixed trees (tests hand in a faulty one).
int run(const std::vector<std::string>& args);
int run(const std::vector<std::string>& args, printer print);

// processFile runs the fixes over one file, printing with print; what it
// shows goes to out.
errors::Error processFile(const std::string& filename, bool useStdin, printer print, srcdriver::Results& out);
// fixSource is processFile's work on the text src of filename: the fixes,
// the prints and parses after them, and the check of the last print. When
// a fix changed the file, *log names the fixes that did (as the message
// does) and, unless an error comes back, *newText is the new text. src
// is used up (moved into the tree, or freed once done with) unless keep.
errors::Error fixSource(const std::string& filename, std::string& src, bool keep, printer print, std::string* log,
                        std::string* newText);
errors::Result<std::string> kafmtFile(token::FileSet& fset, const ast::File& file);
// fixByDecl is fixSource's work past the check for files no fix changes,
// with the same results, holding a declaration's tree at a time; it
// serves (byDeclServes) for the standard printer when every selected fix
// has a form that works a declaration at a time.
bool byDeclServes(printer print);
errors::Error fixByDecl(const std::string& filename, std::string& src, bool keep, std::string* log,
                        std::string* newText);
// mayChangeWith tells whether f may change a file with the imports of
// file (the fix needs one of them).
bool mayChangeWith(const fix& f, const ast::File& file);

}  // namespace fix
