#include "lib/tabwriter/tabwriter.h"

#include <algorithm>
#include <cstring>

#include "lib/utf8/utf8.h"

namespace tabwriter {

namespace {
constexpr uint32_t kTabWidth = 8;
constexpr uint32_t kPadding = 1;
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// '\t', '\n', '\v' and '\f' are adjacent codes.
bool isMark(char c) { return static_cast<unsigned char>(c - '\t') < 4; }

// The first mark in p[i, n), or n. Cell text is mostly printable: eight
// bytes at a time are passed over while none of them is a control byte.
size_t nextMark(const char* p, size_t i, size_t n) {
  for (;;) {
    for (; i + 8 <= n; i += 8) {
      uint64_t w = load8(p + i);
      // The lowest flag marks the first byte below ' ' exactly (flags above
      // it may be false); the targets are little-endian.
      uint64_t low = (w - kOnes * ' ') & ~w & kHighs;
      if (low != 0) {
        i += static_cast<size_t>(__builtin_ctzll(low)) / 8;
        break;
      }
    }
    while (i < n && static_cast<unsigned char>(p[i]) >= ' ') i++;
    if (i >= n || isMark(p[i])) return i;
    i++;
  }
}

}  // namespace

void Writer::Write(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size(), start = 0;
  for (size_t i = nextMark(p, 0, n); i < n; i = nextMark(p, i, n)) {
    char c = p[i];
    buf_.append(p + start, i - start);
    start = ++i;
    if (c == '\t' || c == '\v') {
      terminateCell(c == '\t');
    } else {
      endLine(c == '\f');
    }
  }
  buf_.append(p + start, n - start);
}

void Writer::WriteOpaque(std::string_view text) {
  if (text.empty()) return;
  size_t b = buf_.size();
  buf_.append(text);
  if (!opaque_.empty() && opaque_.back().end == b) {
    opaque_.back().end = buf_.size();
  } else {
    opaque_.push_back({b, buf_.size()});
  }
}

void Writer::WriteAll(std::string_view text, size_t begin, size_t end, const Range* opaque, size_t nopaque) {
  if (!buf_.empty() || !cells_.empty()) {
    // Text already buffered: this text joins it.
    size_t pos = begin;
    for (size_t k = 0; k < nopaque; k++) {
      Write(text.substr(pos, opaque[k].begin - pos));
      WriteOpaque(text.substr(opaque[k].begin, opaque[k].end - opaque[k].begin));
      pos = opaque[k].end;
    }
    Write(text.substr(pos, end - pos));
    Flush();
    return;
  }
  const char* p = text.data();
  text_ = p;
  opq_ = opaque;
  nopq_ = nopaque;
  base_ = begin;
  skip_ = 1;
  size_t cell = begin, pos = begin;
  for (size_t k = 0;; k++) {
    size_t stop = k < nopaque ? opaque[k].begin : end;
    for (size_t i = nextMark(p, pos, stop); i < stop; i = nextMark(p, i, stop)) {
      char c = p[i];
      bool lineEnd = c == '\n' || c == '\f';
      if (lineEnd) {
        addLastCell(i - cell);
      } else {
        addCell(p + cell, i - cell, c == '\t');
      }
      cell = ++i;
      if (lineEnd) {
        lineEnd_.push_back(cells_.size());
        if (c == '\f' || cellCount(lineEnd_.size() - 1) == 1) flushAll(cell);
      }
    }
    if (k == nopaque) break;
    pos = opaque[k].end;
  }
  partial_ = cell < end || cells_.size() > (lineEnd_.empty() ? 0 : lineEnd_.back());
  if (partial_) {
    addLastCell(end - cell);
    lineEnd_.push_back(cells_.size());
  }
  flushAll(end);
  partial_ = false;
  opaqueIdx_ = 0;
  skip_ = 0;
}

void Writer::terminateCell(bool htab) {
  addCell(buf_.data() + cellStart_, buf_.size() - cellStart_, htab);
  cellStart_ = buf_.size();
}

void Writer::terminateLine() {
  addLastCell(buf_.size() - cellStart_);
  cellStart_ = buf_.size();
  lineEnd_.push_back(cells_.size());
}

void Writer::addCell(const char* p, size_t n, bool htab) {
  cells_.push_back({static_cast<uint32_t>(n), static_cast<uint32_t>(utf8::RuneCount({p, n})), 0, htab});
}

// The last cell of a line takes part in no column: its width is never
// asked for.
void Writer::addLastCell(size_t n) { cells_.push_back({static_cast<uint32_t>(n), 0, 0, false}); }

void Writer::endLine(bool section) {
  terminateLine();
  // A line with a single cell ends every column, so what is buffered can be
  // written as well as at a section end.
  if (section || cellCount(lineEnd_.size() - 1) == 1) Flush();
}

void Writer::Flush() {
  // An unterminated last line takes part in the columns but gets no line end.
  bool partial = cellStart_ < buf_.size() || cells_.size() > (lineEnd_.empty() ? 0 : lineEnd_.back());
  if (partial) terminateLine();
  partial_ = partial;
  text_ = buf_.data();
  opq_ = opaque_.data();
  nopq_ = opaque_.size();
  base_ = 0;
  flushAll(0);
  partial_ = false;
  buf_.clear();
  opaque_.clear();
  opaqueIdx_ = 0;
  cellStart_ = 0;
}

// Writes the buffered lines; the next cell starts at next in text_.
void Writer::flushAll(size_t next) {
  size_t bound = columnWidths();
  size_t o = out_.size();
  out_.resize(o + bound);
  o = writeLines(out_.data(), o);
  out_.resize(o);
  cells_.clear();
  lineEnd_.clear();
  base_ = next;
}

// Gives every cell that ends in a column the width of its column block,
// and returns a bound on the size of the text laid out. A column block
// is a run of consecutive lines that all have a cell ending in the
// column (every such run lies within one block of the column before);
// its width is its widest cell's plus padding, or none when all its cells
// are empty soft ones. Each pass over a column looks only at the lines
// that reach it, so the work is in proportion to the cells.
size_t Writer::columnWidths() {
  size_t nlines = lineEnd_.size(), bound = nlines;
  for (const Cell& c : cells_) bound += c.size + skip_;
  reach_.clear();
  for (size_t i = 0; i < nlines; i++) {
    if (cellCount(i) > 1) reach_.push_back(i);
  }
  for (size_t column = 0; !reach_.empty(); column++) {
    size_t n = reach_.size();
    for (size_t a = 0; a < n;) {
      size_t b = a;
      uint32_t width = 0;
      bool discardable = true;
      do {
        const Cell& c = cells_[lineStart(reach_[b]) + column];
        width = std::max(width, c.width + kPadding);
        if (c.width > 0 || c.htab) discardable = false;
        b++;
      } while (b < n && reach_[b] == reach_[b - 1] + 1);
      if (discardable) width = 0;
      for (size_t k = a; k < b; k++) cells_[lineStart(reach_[k]) + column].colw = width;
      bound += static_cast<size_t>(width) * (b - a);
      a = b;
    }
    // The lines with a cell ending in the next column.
    size_t keep = 0;
    for (size_t a = 0; a < n; a++) {
      if (cellCount(reach_[a]) > column + 2) reach_[keep++] = reach_[a];
    }
    reach_.resize(keep);
  }
  return bound;
}

// Writes the buffered lines into d from offset o on, with the widths
// columnWidths gave, in room it counted; returns the end.
size_t Writer::writeLines(char* d, size_t o) {
  size_t pos = base_;
  for (size_t i = 0, nlines = lineEnd_.size(); i < nlines; i++) {
    size_t first = lineStart(i), n = cellCount(i);
    bool indent = true;
    for (size_t j = 0; j < n; j++) {
      const Cell& c = cells_[first + j];
      bool padded = j + 1 < n;
      if (c.size == 0) {
        pos += skip_;
        if (padded) {
          uint32_t w = c.colw;
          if (indent) {
            // Leading empty cells are tabs: as many as cover the width.
            size_t tabs = (w + kTabWidth - 1) / kTabWidth;
            std::memset(d + o, '\t', tabs);
            o += tabs;
          } else {
            std::memset(d + o, ' ', w);
            o += w;
          }
        }
        continue;
      }
      indent = false;
      o = writeText(d, o, pos, c.size);
      pos += c.size + skip_;
      if (padded && c.colw > c.width) {
        std::memset(d + o, ' ', c.colw - c.width);
        o += c.colw - c.width;
      }
    }
    if (!(partial_ && i + 1 == nlines)) o = endOutputLine(d, o);
  }
  return o;
}

size_t Writer::writeText(char* d, size_t o, size_t pos, size_t n) {
  size_t end = pos + n;
  std::memcpy(d + o, text_ + pos, n);
  o += n;
  while (opaqueIdx_ < nopq_ && opq_[opaqueIdx_].begin < end) {
    const Range& r = opq_[opaqueIdx_];
    if (r.begin == r.end) {  // as WriteOpaque, which keeps no empty range
      opaqueIdx_++;
      continue;
    }
    size_t e = std::min(r.end, end);
    keepOut_ = o - (end - e);
    if (r.end > end) break;
    opaqueIdx_++;
  }
  return o;
}

// Ends the output line at o, less its trailing blanks outside opaque text.
size_t Writer::endOutputLine(char* d, size_t o) {
  size_t keep = std::max(lineOut_, keepOut_);
  while (o > keep && (d[o - 1] == ' ' || d[o - 1] == '\t')) o--;
  d[o++] = '\n';
  lineOut_ = o;
  return o;
}

}  // namespace tabwriter
