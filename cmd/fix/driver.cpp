// The command: the command line, the per-file procedure, the directory
// walk, error reporting and the exit status.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "cmd/fix/fix.h"
#include "lib/flag/flag.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/errors.h"

namespace fix {

token::FileSet* fset = nullptr;
std::string allowedRewrites;
std::string forceRewrites;
bool doDiff = false;
nameSet allowed;
nameSet force;
int exitCode = 0;

namespace {

// Every parse of the run keeps comments and stops after the usual number
// of errors.
constexpr unsigned parserMode = parser::ParseComments;

errors::Error writeStdout(std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) {
    return os::SysError("write", "standard output", errno);
  }
  if (std::fflush(stdout) != 0) return os::SysError("write", "standard output", errno);
  return errors::Error();
}

}  // namespace

errors::Result<std::string> kafmtFile(const ast::File& file) {
  std::string out;
  if (errors::Error err = format::Node(out, *fset, file); err) return err;
  return out;
}

void report(const errors::Error& err) {
  scanner::PrintError(stderr, err);
  exitCode = 2;
}

errors::Error processFile(const std::string& filename, bool useStdin) {
  errors::Result<std::string> in = useStdin ? os::ReadAll(stdin, filename) : os::ReadFile(filename);
  if (in.err) return in.err;
  const std::string& src = in.value;

  parser::FileResult parsed = parser::ParseFile(*fset, filename, src, parserMode);
  if (parsed.err) return parsed.err;
  std::unique_ptr<ast::File> file = std::move(parsed.file);

  bool fixed = false;
  std::string log;
  for (const fix& f : fixes) {
    if (!selected(f, allowed, force)) continue;
    if (!f.f(file.get())) continue;
    fixed = true;
    log += " " + f.name;
    // Later fixes see the file as it now prints, with fresh positions and
    // name resolution.
    auto printed = kafmtFile(*file);
    if (printed.err) return printed.err;
    parser::FileResult again = parser::ParseFile(*fset, filename, printed.value, parserMode);
    if (again.err) return again.err;
    file = std::move(again.file);
  }
  if (!fixed) return errors::Error();

  std::fprintf(stderr, "%s: fixed %s\n", filename.c_str(), log.c_str() + 1);

  auto newText = kafmtFile(*file);
  if (newText.err) return newText.err;

  if (doDiff) {
    auto d = diff(src, newText.value);
    if (d.err) return errors::New("computing diff: " + d.err.message());
    std::printf("diff %s fixed/%s\n", filename.c_str(), filename.c_str());
    return writeStdout(d.value);
  }
  if (useStdin) return writeStdout(newText.value);
  return os::RewriteFile(filename, newText.value);
}

bool isKaFile(const os::FileInfo& info) {
  return !info.IsDir && !info.Name.starts_with(".") && info.Name.ends_with(".ka");
}

errors::Error visitFile(const std::string& path, const os::FileInfo* info, const errors::Error& err) {
  errors::Error e = err;
  if (!e && info != nullptr && isKaFile(*info)) e = processFile(path, false);
  if (e) report(e);
  return errors::Error();
}

void walkDir(const std::string& path) { os::Walk(path, visitFile); }

int run(const std::vector<std::string>& args) {
  // Start-up.
  static token::FileSet theFset;
  fset = &theFset;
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

  const std::vector<std::string>& paths = flags.Args();
  if (paths.empty()) {
    if (errors::Error err = processFile("standard input", true); err) report(err);
    return exitCode;
  }
  for (const std::string& path : paths) {
    auto st = os::Stat(path);
    if (st.err) {
      report(st.err);
    } else if (st.value.IsDir) {
      walkDir(path);
    } else if (errors::Error err = processFile(path, false); err) {
      report(err);
    }
  }
  return exitCode;
}

}  // namespace fix
