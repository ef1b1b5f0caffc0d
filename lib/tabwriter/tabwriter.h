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

class Writer {
 public:
  // Output is appended to out.
  explicit Writer(std::string& out) : out_(out) {}

  void Write(std::string_view text);
  void WriteOpaque(std::string_view text);
  // Writes everything buffered; an unterminated last line is written as is.
  void Flush();

 private:
  struct Cell {
    uint32_t size;   // bytes in buf_
    uint32_t width;  // characters
    bool htab;       // ended by '\t'
  };
  struct Range {
    size_t begin, end;  // opaque bytes in buf_
  };

  void terminateCell(bool htab);
  void endLine(bool section);
  size_t format(size_t pos, size_t line0, size_t line1);
  size_t writeLines(size_t pos, size_t line0, size_t line1);
  void writeText(size_t pos, size_t n);
  void endOutputLine();
  size_t cellCount(size_t line) const { return lineEnd_[line] - lineStart(line); }
  size_t lineStart(size_t line) const { return line == 0 ? 0 : lineEnd_[line - 1]; }

  std::string& out_;
  std::string buf_;             // text of all buffered cells
  size_t cellStart_ = 0;        // start of the open cell in buf_
  std::vector<Cell> cells_;     // terminated cells of buffered lines
  std::vector<size_t> lineEnd_; // end index in cells_ of each complete line
  std::vector<Range> opaque_;   // opaque ranges of buf_, in order
  size_t opaqueIdx_ = 0;        // first range not yet fully written
  std::vector<uint32_t> widths_;
  size_t lineOut_ = 0;          // start of the current output line in out_
  size_t keepOut_ = 0;          // end of the last opaque byte written to out_
  bool partial_ = false;        // the last buffered line has no line end
};

// Number of characters in s; each byte of an invalid sequence counts one.
size_t RuneCount(std::string_view s);

}  // namespace tabwriter
