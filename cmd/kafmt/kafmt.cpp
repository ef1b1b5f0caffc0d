#include "cmd/kafmt/kafmt.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cmd/internal/srcdriver/srcdriver.h"
#include "lib/flag/flag.h"
#include "lib/ka/format/format.h"
#include "lib/ka/scanner/errors.h"

namespace kafmt {

namespace {

struct options {
  bool list = false;
  bool write = false;
  bool diff = false;
  formatter format = nullptr;
};

// More workers than this only cost memory.
constexpr int64_t maxWorkers = 256;

errors::Error processFile(const std::string& filename, bool useStdin, const options& opt, srcdriver::Results& out) {
  errors::Result<std::string> in = srcdriver::ReadInput(filename, useStdin);
  if (in.err) return in.err;
  std::string text;
  if (errors::Error err = opt.format(in.value, text, filename); err) return err;
  bool differs = text != in.value;
  // Only a diff needs the input from here on; the check below parses the
  // whole text again, so it is let go first.
  if (!opt.diff) std::string().swap(in.value);
  // Text equal to the input parses as the input did.
  if (differs) {
    if (errors::Error err = srcdriver::CheckPrinted(filename, text); err) return err;
  }

  if (opt.list && differs) {
    if (errors::Error err = out.Stdout(filename + "\n"); err) return err;
  }
  if (opt.write && differs) {
    // Only a diff below still needs the text.
    errors::Error err = opt.diff ? out.Rewrite(filename, text) : out.Rewrite(filename, std::move(text));
    if (err) return err;
  }
  if (opt.diff && differs) {
    auto d = srcdriver::Diff(in.value, text, "kafmt");
    if (d.err) return errors::New("computing diff: " + d.err.message());
    return out.Stdout("diff " + filename + " kafmt/" + filename + "\n" + d.value);
  }
  if (!opt.list && !opt.write && !opt.diff) return out.Stdout(std::move(text));
  return errors::Error();
}

}  // namespace

int run(const std::vector<std::string>& args) {
  return run(args, [](const std::string& src, std::string& out, const std::string& filename) {
    return format::Source(src, out, filename);
  });
}

int run(const std::vector<std::string>& args, formatter format) {
  options opt;
  opt.format = format;
  int64_t workers = 0;
  flag::FlagSet flags("kafmt", flag::ErrorHandling::ContinueOnError);
  flags.BoolVar(&opt.list, "l", false, "list files whose formatting differs from the standard layout");
  flags.BoolVar(&opt.write, "w", false, "write the result to the (source) file instead of standard output");
  flags.BoolVar(&opt.diff, "d", false, "display diffs instead of rewriting files");
  flags.IntVar(&workers, "j", srcdriver::DefaultWorkers(), "number of files processed at a time");
  flags.Usage = [&flags] { flags.Write("usage: kafmt [-l] [-w] [-d] [-j n] [path ...]\n" + flags.DefaultsText()); };
  if (flags.Parse(args)) return 2;
  if (workers < 1) {
    flags.Write("invalid value \"" + std::to_string(workers) + "\" for flag -j: at least one is needed\n");
    flags.Usage();
    return 2;
  }

  if (flags.NArg() == 0 && opt.write) {
    scanner::PrintError(stderr, errors::New("cannot use -w with standard input"));
    return 2;
  }
  auto process = [&opt](const std::string& filename, bool useStdin, srcdriver::Results& out) {
    return processFile(filename, useStdin, opt, out);
  };
  bool ok = srcdriver::Run(flags.Args(), process, static_cast<int>(std::min(workers, maxWorkers)));
  return ok ? 0 : 2;
}

}  // namespace kafmt
