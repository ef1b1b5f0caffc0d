// What the source commands (kafmt, fix) share: reading the input, walking
// the paths named on the command line, running the per-file work on a pool
// of workers while showing its results in walk order, the unified diff by
// the system's diff program, the check that printed text still parses, and
// the rewrite that never loses a file.
#pragma once

#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/os/os.h"

namespace srcdriver {

// Results holds what the work on one file shows to others, in the order it
// was done: text for standard output and standard error, reported errors,
// and rewrites. Text is written when the file's turn comes; a rewrite is
// done at once unless output of the same file is still waiting, in which
// case it waits too, so that a failed write of that output still stops it.
//
// Stdout and a waiting Rewrite succeed for now; should they fail when
// their turn comes, the failure is reported and the rest of the file's
// results are dropped, as if the work had stopped there.
class Results {
 public:
  errors::Error Stdout(std::string text);
  void Stderr(std::string text);
  errors::Error Rewrite(const std::string& path, std::string text);
  void Report(const errors::Error& err);

  // Show writes everything in order; it returns whether nothing was
  // reported.
  bool Show();

  // Size is the number of bytes of text and new contents held.
  size_t Size() const;

 private:
  enum class kind { out, err, rewrite, report };
  struct step {
    kind k;
    std::string text;  // output, or the new contents
    std::string path;  // of a rewrite
    errors::Error err;
  };
  std::vector<step> steps_;
  bool waiting_ = false;  // a stdout step is queued
};

// Process does the work on one file. With useStdin the text comes from
// standard input and filename only names it. An error it returns is
// reported after what it queued.
using Process = std::function<errors::Error(const std::string& filename, bool useStdin, Results& out)>;

// Run processes standard input when paths is empty, else each path: a
// file named is processed whatever its name; a directory is walked and
// its Ka files (IsKaFile) processed in walk order. workers files are
// processed at a time (1 means one after the other, in this thread); the
// results come out as one worker produces them. Work that runs out of
// memory is reported for its file and the run goes on. Returns whether
// nothing was reported.
bool Run(const std::vector<std::string>& paths, const Process& process, int workers);

// DefaultWorkers is the number of cores the program may run on (at least
// 1).
int DefaultWorkers();

// IsKaFile tells whether a walk processes the entry: a file whose name
// ends in ".ka" and does not begin with ".".
bool IsKaFile(const os::FileInfo& info);

// ReadInput reads the whole of standard input or of the file.
errors::Result<std::string> ReadInput(const std::string& filename, bool useStdin);

// Diff runs the system's diff program in unified mode over a (the old
// text) and b (the new one), written to two temporary files whose names
// begin with tempPrefix, and returns its output (standard output and
// standard error together). The files are removed before it returns.
errors::Result<std::string> Diff(std::string_view a, std::string_view b, const std::string& tempPrefix);

// childLock is held exclusively while the diff program runs, and shared
// by rewrites. With files processed side by side, a program started while
// another worker has a file open would inherit it: on some systems the
// file could then not be replaced or removed until the program ends, and
// a pipe would stay open for as long. One program at a time, started
// while no rewrite is under way, inherits none of these.
std::shared_mutex& childLock();

// CheckPrinted parses text, printed by the program for filename, again.
// Text that no longer parses is an internal error naming the file; where
// the printed text fails is given in its own terms, never as a place in
// the user's file.
errors::Error CheckPrinted(const std::string& filename, const std::string& text);

}  // namespace srcdriver
