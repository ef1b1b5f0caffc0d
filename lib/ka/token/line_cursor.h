// LineCursor: the line of an offset in one file, for callers that walk the
// file from front to back (the printer, the parser's comment handling).
#pragma once

#include <climits>
#include <vector>

#include "lib/ka/token/position.h"

namespace token {

// LineCursor answers which line an offset is on from the line table the
// scanner built. It remembers the line of its last answer, so a look-up on
// the same line is two compares, and a run of increasing offsets costs
// amortised constant time: it steps to the next line, or gallops ahead
// over a longer gap. It also keeps the line before, for callers that go
// back and forth between two (the start and the end of a node). A look-up
// further behind searches back the same way, in time logarithmic in the
// distance.
//
// The cursor reads the table each time it leaves its line: a table that
// grows at its end while the cursor is in use (the scanner is still going)
// is fine; one that is rewritten (File::MergeLine, File::SetLines) needs a
// fresh cursor.
class LineCursor {
 public:
  explicit LineCursor(const File& file) : lines_(&file.Lines()), size_(file.Size()) {}

  // Line returns the line (1-based) holding offset; offsets outside the
  // file are taken as its first or last byte's.
  int Line(int offset) {
    if (offset >= start_ && offset < end_) return line_;
    return seek(offset);
  }
  // Start is the offset of the first byte of the line of the last look-up.
  int Start() const { return start_; }
  // Column (1-based, in bytes) of offset, on the line Line(offset) found.
  int Column(int offset) {
    Line(offset);
    return offset - start_ + 1;
  }

 private:
  int seek(int offset);
  void settle(size_t i);

  const std::vector<int>* lines_;
  int size_;
  int line_ = 0;
  int start_ = 0;
  int end_ = 0;  // start_ == end_: no line settled yet, or the table's last
  // The line settled before the current one, in the same form.
  int prevLine_ = 0;
  int prevStart_ = 0;
  int prevEnd_ = 0;
};

}  // namespace token
