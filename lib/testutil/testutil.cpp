#include "lib/testutil/testutil.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "lib/os/os.h"
#include "lib/testutil/status.h"

namespace testutil {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ShellQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string Command(const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(program);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  return cmd;
}

std::string ScratchDir() {
  std::string dir = os::Getenv("TEST_TMPDIR");
  return dir.empty() ? os::TempDir() : dir;
}

errors::Result<std::string> MakeTempDir(const std::string& prefix) {
  // The unique name of a new file, taken over by the directory.
  auto t = os::CreateTemp(ScratchDir(), prefix);
  if (t.err) return t.err;
  std::string dir = t.value->Name();
  t.value->Close();
  os::Remove(dir);
  std::error_code ec;
  if (!std::filesystem::create_directory(dir, ec)) {
    std::string why = ec ? ec.message() : "file exists";
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return errors::New("mkdir " + dir + ": " + why);
  }
  return dir;
}

void RemoveAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

namespace {

// scratchFile is the name of a new empty file of ScratchDir(). Without
// one the test cannot go on.
std::string scratchFile(const char* prefix) {
  auto t = os::CreateTemp(ScratchDir(), prefix);
  if (t.err) {
    std::fprintf(stderr, "testutil: %s\n", t.err.message().c_str());
    std::abort();
  }
  t.value->Close();
  return t.value->Name();
}

}  // namespace

Result RunShell(const std::string& command, const RunOptions& opts) {
  std::string out = scratchFile("run-out"), err = opts.merged ? "" : scratchFile("run-err");
  std::string in = opts.input ? scratchFile("run-in") : "";
  if (opts.input) Spit(in, *opts.input);

  // The command line goes in a group, so the redirections cover all of it;
  // it ends with a line break in case it ends with a comment.
  std::string line;
  if (!opts.dir.empty()) line += "cd " + ShellQuote(opts.dir) + " && ";
  line += "{ ";
  if (!opts.env.empty()) {
    line += "export";
    for (const auto& [name, value] : opts.env) line += " " + name + "=" + ShellQuote(value);
    line += "; ";
  }
  line += opts.prefix + " " + command + "\n}";
  if (opts.input) line += " <" + ShellQuote(in);
  line += " >" + ShellQuote(out) + (opts.merged ? " 2>&1" : " 2>" + ShellQuote(err));

  Result r;
  r.status = exitStatus(std::system(("bash -c " + ShellQuote(line)).c_str()));
  r.out = Slurp(out);
  if (!opts.merged) r.err = Slurp(err);
  for (const std::string* f : {&out, &err, &in}) {
    if (!f->empty()) os::Remove(*f);
  }
  return r;
}

}  // namespace testutil
