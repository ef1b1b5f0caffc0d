#include "lib/ka/token/line_cursor.h"

#include <algorithm>

namespace token {

// seek finds the line of offset when it is not the current one: the line
// before is tried first, then the next and the one after it, and the one
// just above; else the search doubles its step from the current line until
// it has passed offset, then bisects.
int LineCursor::seek(int offset) {
  if (offset >= prevStart_ && offset < prevEnd_) {
    std::swap(line_, prevLine_);
    std::swap(start_, prevStart_);
    std::swap(end_, prevEnd_);
    return line_;
  }
  const std::vector<int>& lines = *lines_;
  offset = std::clamp(offset, 0, size_);
  size_t n = lines.size();
  size_t i = line_ > 0 ? static_cast<size_t>(line_ - 1) : 0;
  if (i >= n) i = n - 1;
  size_t lo, hi;  // lines[lo] <= offset < lines[hi], hi == n for "no such line"
  if (lines[i] <= offset) {
    if (i + 1 == n || offset < lines[i + 1]) {
      settle(i);
      return line_;
    }
    if (i + 2 == n || offset < lines[i + 2]) {
      settle(i + 1);
      return line_;
    }
    lo = i + 2;
    for (size_t step = 1;; step *= 2) {
      hi = lo + step;
      if (hi >= n) {
        hi = n;
        break;
      }
      if (offset < lines[hi]) break;
      lo = hi;
    }
  } else {
    if (lines[i - 1] <= offset) {  // i > 0, as lines[0] is 0
      settle(i - 1);
      return line_;
    }
    hi = i - 1;
    for (size_t step = 1;; step *= 2) {
      lo = hi > step ? hi - step : 0;
      if (lines[lo] <= offset) break;  // lines[0] is 0, so lo == 0 stops
      hi = lo;
    }
  }
  auto first = lines.begin() + static_cast<std::ptrdiff_t>(lo) + 1;
  auto last = lines.begin() + static_cast<std::ptrdiff_t>(hi);
  settle(static_cast<size_t>(std::upper_bound(first, last, offset) - lines.begin()) - 1);
  return line_;
}

void LineCursor::settle(size_t i) {
  const std::vector<int>& lines = *lines_;
  if (line_ != static_cast<int>(i) + 1) {
    prevLine_ = line_;
    prevStart_ = start_;
    prevEnd_ = end_;
  }
  line_ = static_cast<int>(i) + 1;
  start_ = lines[i];
  // The last line is never cached as open-ended: the table may grow.
  end_ = i + 1 < lines.size() ? lines[i + 1] : start_;
}

}  // namespace token
