// Scaffolding for tests that run a built program the way a user would:
// through the shell, with its standard streams captured in files, in a
// scratch directory of the test's own.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/errors/errors.h"

namespace testutil {

// Sanitized is true in the build with the address and undefined-behaviour
// checkers, whose shadow memory takes more address space than any limit a
// test may set (ulimit -v); tests of such limits skip there.
#ifdef KA_SANITIZE
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// WithinAddressSpace runs f in a child process whose address space may
// grow by at most extra bytes beyond what it holds when f starts, and tells
// whether f returned true there: an allocation the limit refuses ends the
// child, so the answer is false. Where processes cannot be forked (Windows)
// f runs in this process without a limit.
bool WithinAddressSpace(size_t extra, const std::function<bool()>& f);

// Slurp reads the whole file, or yields "" when it cannot be read.
std::string Slurp(const std::string& path);

// Spit writes data over the file at path, creating it if need be.
void Spit(const std::string& path, std::string_view data);

// ShellQuote makes s one shell word that the shell takes as it stands.
std::string ShellQuote(std::string_view s);

// Command is the command line that runs program with args, each quoted.
std::string Command(const std::string& program, const std::vector<std::string>& args);

// ScratchDir is where tests keep their temporary files: the folder the test
// runner gives this process (TEST_TMPDIR) or else the system's one.
std::string ScratchDir();

// MakeTempDir creates a new empty directory in ScratchDir() whose name
// begins with prefix, and returns its path.
errors::Result<std::string> MakeTempDir(const std::string& prefix);

// RemoveAll deletes path and, for a directory, everything below it.
void RemoveAll(const std::string& path);

struct Result {
  // The exit status as the shell gives it (128 + N for a program killed by
  // signal N); -1 should the shell itself not exit normally.
  int status = -1;
  std::string out, err;
};

struct RunOptions {
  std::string dir = {};                   // working directory; the current one when empty
  std::optional<std::string> input = {};  // standard input; the test's own when unset
  // Environment variables set for the whole command line.
  std::vector<std::pair<std::string, std::string>> env = {};
  // Shell text put right before the command: assignments that go with it,
  // or commands ended by ';' (limits, traps).
  std::string prefix = {};
  bool merged = false;  // standard error goes to out, interleaved; err stays empty
};

// RunShell runs the shell command line command under bash and waits for it.
// Its standard streams pass through files of ScratchDir(), which are
// unique to the call and removed afterwards.
Result RunShell(const std::string& command, const RunOptions& opts = {});

}  // namespace testutil
