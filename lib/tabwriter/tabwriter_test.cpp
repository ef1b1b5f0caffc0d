#include "lib/tabwriter/tabwriter.h"

#include <gtest/gtest.h>

namespace tabwriter {
namespace {

// Segments prefixed with '\x01' are written as opaque text. The parts are
// written piece by piece and, by a second writer, as one text read in place
// (behind bytes that must not be read); both must agree.
std::string run(std::initializer_list<std::string_view> parts) {
  std::string out;
  Writer w(out);
  std::string text = "\t\v\n";
  size_t begin = text.size();
  std::vector<Range> opaque;
  for (auto p : parts) {
    if (!p.empty() && p[0] == '\x01') {
      w.WriteOpaque(p.substr(1));
      opaque.push_back({text.size(), text.size() + p.size() - 1});
      text.append(p.substr(1));
    } else {
      w.Write(p);
      text.append(p);
    }
  }
  w.Flush();
  std::string whole;
  Writer all(whole);
  all.WriteAll(text, begin, text.size(), opaque.data(), opaque.size());
  EXPECT_EQ(whole, out) << "read in place";
  return out;
}

TEST(Writer, Columns) {
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"indent and align", "\tname\vstring\v// display name\n\tport\vint\n",
       "\tname string // display name\n\tport int\n"},
      {"indent width rounds to tabs", "\t\tx\n", "\t\tx\n"},
      {"empty soft column vanishes", "a\v\vc\nbb\v\vd\n", "a  c\nbb d\n"},
      {"empty hard column keeps padding", "a\t\tc\nbb\t\td\n", "a   c\nbb  d\n"},
      {"line without cell ends the block", "a\vx\n\nlonger\vy\n", "a x\n\nlonger y\n"},
      {"formfeed ends the section", "a\vx\f" "longer\vy\n", "a x\nlonger y\n"},
      {"nested blocks", "a\vb\vc\na\vbbbb\n" "aaa\vb\vc\n",
       "a   b c\na   bbbb\naaa b c\n"},
      {"shorter line splits the inner block", "a\vbbb\vc\nx\vy\nlong\vb\vc\n",
       "a    bbb c\nx    y\nlong b c\n"},
      {"trailing padding trimmed", "abc\v\nx\vy\n", "abc\nx   y\n"},
      {"characters not bytes", "\xc3\xa9\xc3\xa9\vx\nab\vy\n", "\xc3\xa9\xc3\xa9 x\nab y\n"},
      {"invalid byte counts one", "\xff\xfe\vx\nabc\vy\n", "\xff\xfe  x\nabc y\n"},
      {"unterminated last line", "a\vb", "a b"},
      // Long cells: marks and characters past the first eight bytes, and
      // control bytes that are no marks.
      {"mark after a long run", "abcdefghijklmnop\vx\nq\vy\n", "abcdefghijklmnop x\nq                y\n"},
      {"character past eight bytes", "abcdefghij\xc3\xa9\vx\nq\vy\n", "abcdefghij\xc3\xa9 x\nq           y\n"},
      {"control byte in a long cell", "abcdefgh\rijkl\vx\nq\vy\n", "abcdefgh\rijkl x\nq             y\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({c.in}), c.want) << c.name;
  }
}

TEST(Writer, ManyColumns) {
  // Lines of a great many cells: every column is laid out without a
  // level of recursion per column.
  std::string line, want;
  for (int i = 0; i < 200000; i++) {
    line += "a\v";
    want += "a ";
  }
  line += "b\n";
  want += "b\n";
  EXPECT_EQ(run({line + line}), want + want);
}

TEST(Writer, OpaqueText) {
  // Marks inside opaque text are characters: the tab does not split the
  // cell and counts one column.
  EXPECT_EQ(run({"x\v", "\x01// a\tb", "\n", "yyyyyy\v", "\x01// c", "\n"}),
            "x      // a\tb\nyyyyyy // c\n");
  // A newline inside opaque text does not end the line for alignment, and
  // trailing blanks inside opaque text survive trimming.
  EXPECT_EQ(run({"\x01`a  \nb`", "  \n"}), "`a  \nb`\n");
  EXPECT_EQ(run({"a", "\x01 ", "\t\n"}), "a \n");
  // Opaque text in the columns of several sections, and an empty range.
  EXPECT_EQ(run({"a\v", "\x01/*\f*/", "\vx\n", "\x01", "bb\v\vy\f", "c\v", "\x01`\t`", "\n"}),
            "a  /*\f*/ x\nbb       y\nc `\t`\n");
}

TEST(Writer, WriteAllAfterBufferedText) {
  // Text read in place joins what is buffered: the columns span both, and
  // the opaque range keeps its blank.
  std::string out;
  Writer w(out);
  w.Write("abc\vx\n");
  std::string text = "a\v\x20\vy\n";
  Range r{2, 3};
  w.WriteAll(text, 0, text.size(), &r, 1);
  EXPECT_EQ(out, "abc x\na     y\n");
}

}  // namespace
}  // namespace tabwriter
