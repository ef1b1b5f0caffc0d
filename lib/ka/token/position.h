// The position table: every parsed file gets a range of positions in one
// FileSet, so a single integer Pos names a place in any file of the run.
//
// A file of size n added to the set covers the positions base ... base+n
// (the last one is its end-of-file position); bases are handed out in
// order, 1 for the first file, then previous base + previous size + 1.
// Files are never removed. Each file records its line starts as the
// scanner passes them, so a Pos resolves to file:line:column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/token/token.h"

namespace token {

// Position is a resolved source position. Line and Column count from 1
// (Column in bytes); a Position with Line 0 is invalid.
struct Position {
  std::string Filename;
  int Offset = 0;
  int Line = 0;
  int Column = 0;

  bool IsValid() const { return Line > 0; }
  // "file:line:column", "line:column" without file name, "file" or "-"
  // when the line is unknown.
  std::string String() const;
};

// File is one file of a FileSet: its name, position range and line table.
class File {
 public:
  File(std::string name, int base, int size) : name_(std::move(name)), base_(base), size_(size) {
    lines_.push_back(0);
  }

  const std::string& Name() const { return name_; }
  int Base() const { return base_; }
  int Size() const { return size_; }

  // Number of lines recorded so far.
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Offsets of the line starts; lines_[0] is 0.
  const std::vector<int>& Lines() const { return lines_; }

  // AddLine records that a line starts at offset. Offsets that are not
  // beyond the last recorded start, or beyond the file's size, are ignored.
  // (Inline: the scanner calls it for every line.)
  void AddLine(int offset) {
    if (offset > lines_.back() && offset <= size_) lines_.push_back(offset);
  }
  // AddLineInRoom is AddLine when the table has room for one more line
  // start; when it is full it does nothing and returns false, so that
  // the caller may grow it (ReserveLines) elsewhere.
  bool AddLineInRoom(int offset) {
    if (lines_.size() == lines_.capacity()) return false;
    if (offset > lines_.back() && offset <= size_) lines_.emplace_back(offset);
    return true;
  }
  // ReserveLines makes room for n line starts, for a reader that can tell
  // about how many lines are coming.
  void ReserveLines(size_t n) { lines_.reserve(n); }
  // MergeLine joins line (1-based) with the line after it, by removing the
  // start of line+1. Lines out of range are ignored.
  void MergeLine(int line);
  // SetLines replaces the line table; it is kept only if it is a valid one
  // (starts at 0, increasing, within the size). Returns whether it was kept.
  bool SetLines(std::vector<int> lines);

  // LineStart returns the position of the first byte of line (1-based), or
  // NoPos when there is no such line.
  Pos LineStart(int line) const;

  // Conversions between offsets and positions; offsets are clamped to the
  // file's range.
  Pos PosAt(int offset) const;
  int Offset(Pos p) const;
  // Line of p (1-based), 0 for NoPos or positions outside the file.
  int Line(Pos p) const;

  // AddLineColumnInfo records a line directive: the character at offset is
  // at filename:line:column. Directives must come in increasing offsets;
  // others are ignored.
  void AddLineColumnInfo(int offset, std::string filename, int line, int column);

  // Position resolves p; with adjusted, line directives are honoured.
  Position PositionFor(Pos p, bool adjusted) const;
  Position ToPosition(Pos p) const { return PositionFor(p, true); }

 private:
  struct LineInfo {
    int Offset;
    std::string Filename;
    int Line;
    int Column;
  };
  int lineIndex(int offset) const;

  std::string name_;
  int base_;
  int size_;
  std::vector<int> lines_;
  std::vector<LineInfo> infos_;
};

// FileSet is the shared position table.
class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Base is the base the next added file gets.
  int Base() const { return base_; }

  // AddFile adds a file of the given size at the next base and returns it
  // (owned by the set). It returns null when the size is negative or the
  // position range would overflow.
  File* AddFile(std::string filename, int size);

  // The file containing p, or null.
  File* FileOf(Pos p) const;

  // Position resolves p (line directives honoured); an invalid Position
  // for NoPos or a position of no file.
  Position PositionFor(Pos p, bool adjusted) const;
  Position ToPosition(Pos p) const { return PositionFor(p, true); }

  int NumFiles() const { return static_cast<int>(files_.size()); }

 private:
  std::vector<std::unique_ptr<File>> files_;
  int base_ = 1;
  mutable File* last_ = nullptr;
};

}  // namespace token
