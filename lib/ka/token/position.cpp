#include "lib/ka/token/position.h"

#include <algorithm>
#include <limits>

namespace token {

std::string Position::String() const {
  std::string s = Filename;
  if (IsValid()) {
    if (!s.empty()) s += ':';
    s += std::to_string(Line);
    if (Column != 0) {
      s += ':';
      s += std::to_string(Column);
    }
  }
  if (s.empty()) s.assign(1, '-');
  return s;
}

void File::MergeLine(int line) {
  if (line < 1 || line >= LineCount()) return;
  lines_.erase(lines_.begin() + line);
}

bool File::SetLines(std::vector<int> lines) {
  if (lines.empty() || lines[0] != 0) return false;
  for (size_t i = 1; i < lines.size(); i++) {
    if (lines[i] <= lines[i - 1] || lines[i] > size_) return false;
  }
  lines_ = std::move(lines);
  return true;
}

Pos File::LineStart(int line) const {
  if (line < 1 || line > LineCount()) return NoPos;
  return static_cast<Pos>(base_ + lines_[line - 1]);
}

Pos File::PosAt(int offset) const {
  offset = std::clamp(offset, 0, size_);
  return static_cast<Pos>(base_ + offset);
}

int File::Offset(Pos p) const { return std::clamp(static_cast<int>(p) - base_, 0, size_); }

int File::lineIndex(int offset) const {
  // Index of the last line start at most offset.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), offset);
  return static_cast<int>(it - lines_.begin()) - 1;
}

int File::Line(Pos p) const {
  if (p == NoPos || p < base_ || p > base_ + size_) return 0;
  return lineIndex(static_cast<int>(p) - base_) + 1;
}

void File::AddLineColumnInfo(int offset, std::string filename, int line, int column) {
  if (offset < 0 || offset > size_) return;
  if (!infos_.empty() && infos_.back().Offset >= offset) return;
  infos_.push_back({offset, std::move(filename), line, column});
}

Position File::PositionFor(Pos p, bool adjusted) const {
  Position pos;
  if (p == NoPos || p < base_ || p > base_ + size_) return pos;
  int offset = static_cast<int>(p) - base_;
  int li = lineIndex(offset);
  pos.Filename = name_;
  pos.Offset = offset;
  pos.Line = li + 1;
  pos.Column = offset - lines_[li] + 1;
  if (adjusted && !infos_.empty()) {
    auto it = std::upper_bound(infos_.begin(), infos_.end(), offset,
                               [](int off, const LineInfo& info) { return off < info.Offset; });
    if (it != infos_.begin()) {
      const LineInfo& info = *(it - 1);
      pos.Filename = info.Filename;
      int dirLine = lineIndex(info.Offset) + 1;
      int d = pos.Line - dirLine;
      pos.Line = info.Line + d;
      if (info.Column == 0) {
        // A directive without column leaves columns unknown.
        pos.Column = 0;
      } else if (d == 0) {
        pos.Column = info.Column + (offset - info.Offset);
      }
    }
  }
  return pos;
}

File* FileSet::AddFile(std::string filename, int size) {
  if (size < 0) return nullptr;
  // Positions are 32-bit: the whole range base ... base+size, plus the
  // gap of one before the next file, must fit.
  constexpr int64_t maxPos = std::numeric_limits<Pos>::max();
  if (static_cast<int64_t>(base_) + size + 1 > maxPos) return nullptr;
  files_.push_back(std::make_unique<File>(std::move(filename), base_, size));
  base_ += size + 1;
  last_ = files_.back().get();
  return last_;
}

File* FileSet::FileOf(Pos p) const {
  if (p == NoPos) return nullptr;
  if (last_ != nullptr && p >= last_->Base() && p <= last_->Base() + last_->Size()) return last_;
  auto it = std::upper_bound(files_.begin(), files_.end(), p,
                             [](Pos q, const std::unique_ptr<File>& f) { return q < f->Base(); });
  if (it == files_.begin()) return nullptr;
  File* f = (it - 1)->get();
  if (p > f->Base() + f->Size()) return nullptr;
  last_ = f;
  return f;
}

Position FileSet::PositionFor(Pos p, bool adjusted) const {
  File* f = FileOf(p);
  if (f == nullptr) return Position{};
  return f->PositionFor(p, adjusted);
}

}  // namespace token
