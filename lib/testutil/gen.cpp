#include "lib/testutil/gen.h"

#include <filesystem>
#include <system_error>

#include "lib/testutil/testutil.h"

namespace testutil {

namespace fs = std::filesystem;

std::string RegeneratedDifferences(const std::string& dir, const std::string& script) {
  auto scratch = MakeTempDir("regen");
  if (scratch.err) return scratch.err.message();
  std::string out = scratch.value + "/pkg";
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!ec) fs::copy(dir + "/gen", out + "/gen", fs::copy_options::recursive, ec);
  if (ec) {
    RemoveAll(scratch.value);
    return "copying " + dir + "/gen: " + ec.message();
  }
  std::string report;
  Result r = RunShell(Command("python3", {script}), {.dir = out + "/gen", .merged = true});
  if (r.status != 0) {
    report = "gen/" + script + " failed: " + r.out;
  } else {
    int outputs = 0;
    for (const auto& e : fs::directory_iterator(out, ec)) {
      if (!e.is_regular_file()) continue;
      outputs++;
      std::string name = e.path().filename().string();
      std::string committed = dir + "/" + name;
      if (!fs::exists(committed)) report += name + ": written by the generator but not committed\n";
      else if (Slurp(e.path().string()) != Slurp(committed))
        report += name + ": differs from what gen/" + script + " writes\n";
    }
    if (outputs == 0) report = "gen/" + script + " wrote nothing\n";
  }
  RemoveAll(scratch.value);
  return report;
}

}  // namespace testutil
