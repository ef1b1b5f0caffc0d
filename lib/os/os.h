// Files and directories as the commands need them: status, whole-file
// reads, a rewrite that never loses the old contents, a depth-first
// directory walk, temporary files and environment variables. Names are
// UTF-8 texts; on Windows they are converted at the system boundary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/errors.h"

namespace os {

// FileInfo is the status of one file.
struct FileInfo {
  std::string Name;  // last element of the path
  bool IsDir = false;
  bool IsRegular = false;
  bool IsSymlink = false;
  uint32_t Mode = 0;  // permission bits
  int64_t Size = 0;   // bytes, for regular files
};

// Stat reports the status of path, following symbolic links; Lstat does
// not follow a final link.
errors::Result<FileInfo> Stat(const std::string& path);
errors::Result<FileInfo> Lstat(const std::string& path);

// ReadFile reads the whole file.
errors::Result<std::string> ReadFile(const std::string& path);

// ReadAll reads f to its end.
errors::Result<std::string> ReadAll(std::FILE* f, const std::string& name);

// RewriteFile replaces the contents of path with data. The file stays the
// same file (its permissions, hard links and the symbolic links leading to
// it are kept), and a write that fails part-way never loses the old
// contents: they are saved to a backup first and written back on failure.
// Should that also fail, the error names the backup, which is then kept.
// A file that does not exist is created.
errors::Error RewriteFile(const std::string& path, std::string_view data);

// Remove deletes a file or an empty directory.
errors::Error Remove(const std::string& path);

// ReadDirNames lists the entry names of a directory in lexical byte order,
// without "." and "..".
errors::Result<std::vector<std::string>> ReadDirNames(const std::string& dir);

// WalkFunc is called for each entry of a walk. info is null when the
// entry's status could not be read; err is the problem met at the entry
// (its status, or listing a directory, which then gets a second call).
// Returning SkipDir from the call for a directory skips its entries;
// returning any other error stops the walk with it.
using WalkFunc =
    std::function<errors::Error(const std::string& path, const FileInfo* info, const errors::Error& err)>;

extern const errors::Error SkipDir;

// WalkInfo is what a walk tells of the entries below its root: their
// whole status, or only their kind (IsDir, IsRegular, IsSymlink, with
// Mode and Size 0), which most systems give with the listing itself, so
// that the walk reads no status per entry.
enum class WalkInfo { Status, Kind };

// Walk visits root and then, depth first, every entry below it, the
// entries of a directory in lexical order. Symbolic links are not
// followed, so a root that is a link is one entry. Paths are root joined
// with the names below it by JoinPath (the names alone below a root of
// ".").
errors::Error Walk(const std::string& root, const WalkFunc& fn, WalkInfo want = WalkInfo::Status);

// PathSeparator is the system's own: '\\' on Windows, '/' elsewhere.
// IsPathSeparator also takes '/' on Windows, which accepts both.
extern const char PathSeparator;
bool IsPathSeparator(char c);

// JoinPath puts name below dir with one PathSeparator, none when dir
// already ends in a separator (or, on Windows, is a drive such as "C:").
std::string JoinPath(const std::string& dir, const std::string& name);

// TempDir is the directory for temporary files.
std::string TempDir();

// TempFile is a file created by CreateTemp, open for writing. Closing is
// separate from removing: the file must be closed before another program
// reads it on some systems.
class TempFile {
 public:
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Name() const { return name_; }
  // Write writes all of data or returns why not.
  errors::Error Write(std::string_view data);
  errors::Error Close();

 private:
  friend errors::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string&, const std::string&);
  TempFile(std::FILE* f, std::string name) : f_(f), name_(std::move(name)) {}
  std::FILE* f_;
  std::string name_;
};

// CreateTemp creates a new file in dir (TempDir() when empty) whose name
// begins with prefix followed by characters that make it unique.
errors::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir, const std::string& prefix);

// LookupEnv returns the value of an environment variable, if it is set.
std::optional<std::string> LookupEnv(const std::string& name);
// Getenv returns the value, or the empty text when it is not set.
std::string Getenv(const std::string& name);

// OpenFile opens path with a std::fopen mode; null with errno set on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// NumCPU is the number of processors the program may run on: those the
// system lets it use (fewer than the machine has when it is held to some),
// at least 1.
int NumCPU();

// HoldFreedMemory has the allocator keep the memory the program frees for
// its later requests instead of giving it back to the system at once. A
// run over many files frees about the same memory after every file and
// asks for it again for the next; given back each time, it is faulted in
// again, under the lock on the address space that all threads share. The
// peak use stays the same.
void HoldFreedMemory();

// SysError makes "<op> <name>: <reason>" from the last system error number.
errors::Error SysError(const std::string& op, const std::string& name, int errnum);

}  // namespace os
