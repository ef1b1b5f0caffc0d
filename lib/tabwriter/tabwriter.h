// Elastic tabstops: text arrives as cells ended by tab characters, and the
// cells of consecutive lines are padded so that they form columns.
//
// Marks in text given to Write:
//   '\t'  ends a hard cell, '\v' ends a soft cell (a column of only empty
//         soft cells takes no room),
//   '\n'  ends a line, '\f' ends a line and the column block (section).
// Text given to WriteOpaque never acts as marks; its characters count one
// each towards the cell width (a tab or newline inside it too).
//
// WriteAll lays out a text the caller keeps in memory, with its opaque
// parts given as ranges, and flushes; it reads the text in place instead of
// buffering a copy of it.
//
// Leading empty cells are written as tabs (tab width 8); other padding is
// spaces. Trailing blanks and tabs of each output line are removed, except
// those inside opaque text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabwriter {

// Bytes [begin, end) of a text.
struct Range {
  size_t begin, end;
};

class Writer {
 public:
  // Output is appended to out.
  explicit Writer(std::string& out) : out_(out) {}

  void Write(std::string_view text);
  void WriteOpaque(std::string_view text);
  // Writes text[begin, end) as Write and WriteOpaque would, the ranges
  // (sorted offsets into text, inside [begin, end)) as opaque, then
  // flushes.
  void WriteAll(std::string_view text, size_t begin, size_t end, const Range* opaque, size_t nopaque);
  // Writes everything buffered; an unterminated last line is written as is.
  void Flush();

 private:
  struct Cell {
    uint32_t size;   // bytes of text
    uint32_t width;  // characters (of a cell that ends in a column)
    uint32_t colw;   // width of its column block, once known
    bool htab;       // ended by '\t'
  };

  void terminateCell(bool htab);
  void terminateLine();
  void addCell(const char* p, size_t n, bool htab);
  void addLastCell(size_t n);
  void endLine(bool section);
  void flushAll(size_t end);
  size_t columnWidths();
  size_t writeLines(char* d, size_t o);
  size_t writeText(char* d, size_t o, size_t pos, size_t n);
  size_t endOutputLine(char* d, size_t o);
  size_t cellCount(size_t line) const { return lineEnd_[line] - lineStart(line); }
  size_t lineStart(size_t line) const { return line == 0 ? 0 : lineEnd_[line - 1]; }

  std::string& out_;
  std::string buf_;             // text of all buffered cells
  size_t cellStart_ = 0;        // start of the open cell in buf_
  std::vector<Cell> cells_;     // terminated cells of buffered lines
  std::vector<size_t> lineEnd_; // end index in cells_ of each complete line
  std::vector<Range> opaque_;   // opaque ranges of buf_, in order
  size_t opaqueIdx_ = 0;        // first range not yet fully written
  std::vector<size_t> reach_;   // lines with a cell ending in the column laid out
  // What format reads: buf_ and opaque_, or the text given to WriteAll.
  // Each cell there is followed by skip_ bytes (its mark, or none).
  const char* text_ = nullptr;
  const Range* opq_ = nullptr;
  size_t nopq_ = 0;
  size_t base_ = 0;             // offset of the first buffered cell in text_
  size_t skip_ = 0;
  size_t lineOut_ = 0;          // start of the current output line in out_
  size_t keepOut_ = 0;          // end of the last opaque byte written to out_
  bool partial_ = false;        // the last buffered line has no line end
};

}  // namespace tabwriter
