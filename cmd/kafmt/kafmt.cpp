#include "cmd/kafmt/kafmt.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "lib/errors/errors.h"
#include "lib/flag/flag.h"
#include "lib/ka/format/format.h"
#include "lib/ka/scanner/errors.h"
#include "lib/os/exec.h"
#include "lib/os/os.h"

namespace kafmt {

namespace {

struct options {
  bool list = false;
  bool write = false;
  bool diff = false;
};

int exitCode = 0;

void report(const errors::Error& err) {
  scanner::PrintError(stderr, err);
  exitCode = 2;
}

errors::Error writeStdout(std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) {
    return os::SysError("write", "standard output", errno);
  }
  if (std::fflush(stdout) != 0) return os::SysError("write", "standard output", errno);
  return errors::Error();
}

// diffTexts runs the system's diff program over the two texts, kept in
// temporary files for the time of the run.
errors::Result<std::string> diffTexts(std::string_view a, std::string_view b) {
  std::unique_ptr<os::TempFile> files[2];
  std::string_view texts[2] = {a, b};
  errors::Error err;
  for (int i = 0; i < 2 && !err; i++) {
    auto t = os::CreateTemp("", "kafmt");
    if (t.err) {
      err = t.err;
      break;
    }
    files[i] = std::move(t.value);
    err = files[i]->Write(texts[i]);
    if (!err) err = files[i]->Close();
  }
  os::Output r;
  if (!err) r = os::CombinedOutput("diff", {"-u", files[0]->Name(), files[1]->Name()});
  for (int i = 1; i >= 0; i--) {
    if (!files[i]) continue;
    files[i]->Close();
    os::Remove(files[i]->Name());
  }
  if (err) return err;
  if (!r.out.empty()) return r.out;
  if (r.err) return r.err;
  return r.out;
}

errors::Error processFile(const std::string& filename, bool useStdin, const options& opt) {
  errors::Result<std::string> in = useStdin ? os::ReadAll(stdin, filename) : os::ReadFile(filename);
  if (in.err) return in.err;
  std::string out;
  if (errors::Error err = format::Source(in.value, out, filename); err) return err;
  bool differs = out != in.value;

  if (opt.list && differs) {
    if (errors::Error err = writeStdout(filename + "\n"); err) return err;
  }
  if (opt.write && differs) {
    if (errors::Error err = os::RewriteFile(filename, out); err) return err;
  }
  if (opt.diff && differs) {
    auto d = diffTexts(in.value, out);
    if (d.err) return errors::New("computing diff: " + d.err.message());
    if (errors::Error err = writeStdout("diff " + filename + " kafmt/" + filename + "\n" + d.value); err) {
      return err;
    }
  }
  if (!opt.list && !opt.write && !opt.diff) return writeStdout(out);
  return errors::Error();
}

bool isKaFile(const os::FileInfo& info) {
  return !info.IsDir && !info.Name.starts_with(".") && info.Name.ends_with(".ka");
}

}  // namespace

int run(const std::vector<std::string>& args) {
  exitCode = 0;
  options opt;
  flag::FlagSet flags("kafmt", flag::ErrorHandling::ContinueOnError);
  flags.BoolVar(&opt.list, "l", false, "list files whose formatting differs from the standard layout");
  flags.BoolVar(&opt.write, "w", false, "write the result to the (source) file instead of standard output");
  flags.BoolVar(&opt.diff, "d", false, "display diffs instead of rewriting files");
  flags.Usage = [&flags] { flags.Write("usage: kafmt [-l] [-w] [-d] [path ...]\n" + flags.DefaultsText()); };
  if (flags.Parse(args)) return 2;

  if (flags.NArg() == 0) {
    if (opt.write) {
      report(errors::New("cannot use -w with standard input"));
      return exitCode;
    }
    if (errors::Error err = processFile("standard input", true, opt); err) report(err);
    return exitCode;
  }
  for (const std::string& path : flags.Args()) {
    auto st = os::Stat(path);
    if (st.err) {
      report(st.err);
    } else if (st.value.IsDir) {
      os::Walk(path, [&](const std::string& p, const os::FileInfo* info, const errors::Error& err) {
        errors::Error e = err;
        if (!e && info != nullptr && isKaFile(*info)) e = processFile(p, false, opt);
        if (e) report(e);
        return errors::Error();
      });
    } else if (errors::Error err = processFile(path, false, opt); err) {
      report(err);
    }
  }
  return exitCode;
}

}  // namespace kafmt
