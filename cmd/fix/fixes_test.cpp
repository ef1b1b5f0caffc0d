#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cmd/fix/fix.h"
#include "cmd/fix/testing_test.h"

namespace fix {
namespace {

struct fixCase {
  const char* src;
  bool changed;
  const char* want;  // null: unchanged
};

void check(bool (*f)(ast::File*), const fixCase& c) {
  parsedFile p(c.src);
  std::string before = p.print();
  EXPECT_EQ(f(p.file.get()), c.changed) << c.src;
  EXPECT_EQ(p.print(), c.want ? std::string(c.want) : before) << c.src;
}

// One variable of a file importing "net", before and after the fix.
std::string netFile(const std::string& value, const std::string& imp = "\"net\"") {
  return "package p\n\nimport " + imp + "\n\nvar x = " + value + "\n";
}

std::string replacedAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

// The command parses a file whole only when it imports a path that a
// selected fix needs, so a fix must change nothing in a file without one.
// Every fix changes one of the seeds of the fuzz target, but none once the
// paths it needs are imported under other names.
TEST(Registry, FixesChangeNothingWithoutTheImportsTheyNeed) {
  fixes.clear();
  registerAll();
  const std::string dir = std::string(KA_TEST_DIR) + "/testdata/fix_fuzz/";
  for (const fix& f : fixes) {
    ASSERT_FALSE(f.needs.empty()) << f.name;
    int changed = 0;
    for (const char* seed : {"context.ka", "katypes.ka", "netaddr.ka", "printerconfig.ka"}) {
      std::ifstream in(dir + seed, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      std::string src = ss.str();
      ASSERT_FALSE(src.empty()) << seed;
      parsedFile p(src);
      if (f.f(p.file.get())) changed++;
      for (const std::string& path : f.needs) src = replacedAll(src, "\"" + path + "\"", "\"" + path + "2\"");
      parsedFile q(src);
      EXPECT_FALSE(f.f(q.file.get())) << f.name << " changed " << seed << " without the imports it needs";
    }
    EXPECT_GT(changed, 0) << f.name;
  }
}

TEST(Netipv6zone, KeysLeadingElements) {
  struct {
    const char* in;
    const char* out;  // null: unchanged and not counted as a change
  } cases[] = {
      {"net.TCPAddr{ip, port}", "net.TCPAddr{IP: ip, Port: port}"},
      {"net.UDPAddr{ip, 0}", "net.UDPAddr{IP: ip}"},
      {"net.IPAddr{ip}", "net.IPAddr{IP: ip}"},
      {"net.UDPAddr{ip, 00}", "net.UDPAddr{IP: ip, Port: 00}"},
      {"net.UDPAddr{ip, 0x0}", "net.UDPAddr{IP: ip, Port: 0x0}"},
      {"net.TCPAddr{ip, 0, z}", "net.TCPAddr{IP: ip, z}"},
      {"net.TCPAddr{a, b, c}", "net.TCPAddr{IP: a, Port: b, c}"},
      {"net.TCPAddr{ip, Port: 1}", "net.TCPAddr{IP: ip, Port: 1}"},
      {"net.TCPAddr{IP: ip, Port: 1}", nullptr},
      {"net.TCPAddr{}", nullptr},
      {"net.Addr{ip, port}", nullptr},
      {"[]net.TCPAddr{{ip, port}}", nullptr},
      {"[]net.TCPAddr{net.TCPAddr{ip, port}}", "[]net.TCPAddr{net.TCPAddr{IP: ip, Port: port}}"},
  };
  for (const auto& c : cases) {
    std::string src = netFile(c.in);
    std::string want = c.out ? netFile(c.out) : "";
    check(netipv6zone, {src.c_str(), c.out != nullptr, c.out ? want.c_str() : nullptr});
  }
}

TEST(Netipv6zone, NeedsThePackage) {
  // Not imported: nothing happens even for literals of that shape.
  check(netipv6zone, {"package p\n\nimport \"nett\"\n\nvar x = net.TCPAddr{ip, port}\n", false, nullptr});
  // A local variable named net shadows the package.
  check(netipv6zone,
        {"package p\n\nimport \"net\"\n\nfunc f() {\n\tnet := 1\n\t_ = net.TCPAddr{ip, port}\n}\n", false, nullptr});
  // The import's local name is not looked at; the literal's operand is.
  std::string named = netFile("net.TCPAddr{ip, port}", "n \"net\"");
  std::string fixedNamed = netFile("net.TCPAddr{IP: ip, Port: port}", "n \"net\"");
  check(netipv6zone, {named.c_str(), true, fixedNamed.c_str()});
}

TEST(Printerconfig, KeysModeAndTabwidth) {
  auto file = [](const std::string& v) {
    return "package p\n\nimport \"ka/printer\"\n\nvar c = " + v + "\n";
  };
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"printer.Config{m, 8}", "printer.Config{Mode: m, Tabwidth: 8}"},
      {"printer.Config{m}", "printer.Config{Mode: m}"},
      {"printer.Config{m, 0}", "printer.Config{Mode: m, Tabwidth: 0}"},
      {"printer.Config{m, 8, x}", "printer.Config{Mode: m, Tabwidth: 8, x}"},
      {"printer.Config{m, Tabwidth: 8}", "printer.Config{Mode: m, Tabwidth: 8}"},
      {"printer.Config{Mode: m, Tabwidth: 8}", nullptr},
      {"printer.Other{m, 8}", nullptr},
  };
  for (const auto& c : cases) {
    std::string src = file(c.in), want = c.out ? file(c.out) : "";
    check(printerconfig, {src.c_str(), c.out != nullptr, c.out ? want.c_str() : nullptr});
  }
  check(printerconfig, {"package p\n\nimport \"printer\"\n\nvar c = printer.Config{m, 8}\n", false, nullptr});
}

TEST(Katypes, MovesAndRenames) {
  fixCase cases[] = {
      // Only the types package: only the path changes.
      {"package p\n\nimport \"ka.dev/x/tools/ka/types\"\n\nvar _ types.Type\n", true,
       "package p\n\nimport \"ka/types\"\n\nvar _ types.Type\n"},
      // exact becomes constant, names after the dot stay.
      {"package p\n\nimport \"ka.dev/x/tools/ka/exact\"\n\nvar _ = exact.A + exact.B\n", true,
       "package p\n\nimport \"ka/constant\"\n\nvar _ = constant.A + constant.B\n"},
      // Both at once.
      {"package p\n\nimport (\n\t\"ka.dev/x/tools/ka/exact\"\n\t\"ka.dev/x/tools/ka/types\"\n)\n\n"
       "var _ types.Type = exact.A\n",
       true,
       "package p\n\nimport (\n\t\"ka/constant\"\n\t\"ka/types\"\n)\n\nvar _ types.Type = constant.A\n"},
      // The name constant is taken: the package is imported as constant_.
      {"package p\n\nimport \"ka.dev/x/tools/ka/exact\"\n\nvar constant = exact.A\n", true,
       "package p\n\nimport constant_ \"ka/constant\"\n\nvar constant = constant_.A\n"},
      // A local name exact goes; another local name stays with its uses.
      {"package p\n\nimport exact \"ka.dev/x/tools/ka/exact\"\n\nvar _ = exact.A\n", true,
       "package p\n\nimport \"ka/constant\"\n\nvar _ = constant.A\n"},
      {"package p\n\nimport ex \"ka.dev/x/tools/ka/exact\"\n\nvar _ = ex.A\n", true,
       "package p\n\nimport ex \"ka/constant\"\n\nvar _ = ex.A\n"},
      // No old import: untouched, even when constant is used.
      {"package p\n\nimport \"ka/constant\"\n\nvar _ = constant.A\n", false, nullptr},
  };
  for (const auto& c : cases) check(katypes, c);
}

// When the name constant is taken by an unnamed import of a .../constant
// path, that import gets the explicit name and the moved package becomes
// constant_.
TEST(Katypes, ClashWithAnotherConstantImport) {
  parsedFile p(
      "package p\n\nimport (\n\t\"ka/constant\"\n\n\t\"ka.dev/x/tools/ka/exact\"\n)\n\n"
      "var _ = exact.A + constant.B\n");
  ASSERT_TRUE(katypes(p.file.get()));
  ASSERT_EQ(p.file->Imports.size(), 2u);
  ASSERT_NE(p.file->Imports[0]->Name, nullptr);
  EXPECT_EQ(p.file->Imports[0]->Name->Name, "constant");
  ASSERT_NE(p.file->Imports[1]->Name, nullptr);
  EXPECT_EQ(p.file->Imports[1]->Name->Name, "constant_");
  EXPECT_EQ(importPath(p.file->Imports[1]), "ka/constant");
  EXPECT_NE(p.print().find("var _ = constant_.A + constant.B\n"), std::string::npos);
}

TEST(Context, RewritesOnlyThePath) {
  fixCase cases[] = {
      {"package p\n\nimport \"ka.dev/x/net/context\"\n\nvar _ context.Context\n", true,
       "package p\n\nimport \"context\"\n\nvar _ context.Context\n"},
      {"package p\n\nimport ctx \"ka.dev/x/net/context\"\n\nvar _ ctx.Context\n", true,
       "package p\n\nimport ctx \"context\"\n\nvar _ ctx.Context\n"},
      {"package p\n\nimport \"context\"\n", false, nullptr},
  };
  for (const auto& c : cases) check(ctxfix, c);
}

}  // namespace
}  // namespace fix
