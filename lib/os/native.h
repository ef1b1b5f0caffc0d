// The system's half of the file operations (os_posix.cpp, os_windows.cpp);
// os.cpp holds what is the same everywhere. Private to this folder.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/os/os.h"

namespace os {

// statPath is Stat (follow) or Lstat.
errors::Result<FileInfo> statPath(const std::string& path, bool follow);

// listDir lists the entry names of dir, without "." and "..", in no
// particular order.
errors::Result<std::vector<std::string>> listDir(const std::string& dir);

// dirEntry is an entry of a listing: its name and, when the listing tells
// it, its kind.
struct dirEntry {
  std::string name;
  bool known = false;  // the kind below is the listing's
  bool isDir = false;
  bool isRegular = false;
  bool isSymlink = false;
};

// listDirKinds lists dir as listDir does, with the kinds of the entries
// where the system gives them along.
errors::Result<std::vector<dirEntry>> listDirKinds(const std::string& dir);

// writeWhole writes data over path, creating it when missing. touched
// tells whether the file may have lost its old contents (it was opened, so
// truncated).
errors::Error writeWhole(const std::string& path, std::string_view data, bool& touched);

// readFile is ReadFile.
errors::Result<std::string> readFile(const std::string& path);

// readAllInto appends what is left of f to out.
errors::Error readAllInto(std::FILE* f, const std::string& name, std::string& out);

// tooLarge is the error for a file larger than this build can hold.
errors::Error tooLarge(const std::string& name);

}  // namespace os
