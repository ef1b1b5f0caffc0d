#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmd/fix/fix.h"

namespace fix {
namespace {

// The fixes that run under the given -r and -force texts, in run order.
std::string runOrder(const std::string& r, const std::string& forced) {
  fixes.clear();
  registerAll();
  std::stable_sort(fixes.begin(), fixes.end(), byDate());
  nameSet a = r.empty() ? nameSet() : makeNameSet(r);
  nameSet f = forced.empty() ? nameSet() : makeNameSet(forced);
  std::string out;
  for (const fix& x : fixes) {
    if (selected(x, a, f)) out += (out.empty() ? "" : " ") + x.name;
  }
  return out;
}

TEST(Registry, Selection) {
  struct {
    const char* r;
    const char* force;
    const char* want;
  } cases[] = {
      {"", "", "netipv6zone printerconfig katypes"},
      {"", "context", "netipv6zone printerconfig katypes context"},
      {"", "netipv6zone", "netipv6zone printerconfig katypes"},
      {"context", "", ""},
      {"context", "context", "context"},
      {"katypes,netipv6zone", "", "netipv6zone katypes"},
      {"nosuchfix", "", ""},
      {",", "", ""},
      {"katypes, netipv6zone", "", "katypes"},
      {"printerconfig,,", "", "printerconfig"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOrder(c.r, c.force), c.want) << "-r " << c.r << " -force " << c.force;
  }
}

TEST(Registry, NameSetKeepsEveryPiece) {
  nameSet s = makeNameSet(" a,,b ");
  EXPECT_EQ(s.names, (std::set<std::string, std::less<>>{" a", "", "b "}));
  EXPECT_FALSE(nameSet().contains(""));
}

TEST(Registry, UsageListsFixesByName) {
  fixes.clear();
  registerAll();
  EXPECT_EQ(usageText("  -flags\n"),
            "usage: ka tool fix [-diff] [-r fixname,...] [-force fixname,...] [path ...]\n"
            "  -flags\n"
            "\n"
            "Available rewrites are:\n"
            "\n"
            "context (disabled)\n"
            "\tChange imports of ka.dev/x/net/context to context\n"
            "\n"
            "katypes\n"
            "\tChange imports of ka.dev/x/tools/ka/{exact,types} to ka/{constant,types}\n"
            "\n"
            "netipv6zone\n"
            "\tAdapt element key to IPAddr, UDPAddr or TCPAddr composite literals.\n"
            "\t\n"
            "\thttps://review.ka.dev/c/1186\n"
            "\n"
            "printerconfig\n"
            "\tAdd element keys to Config composite literals.\n");
}

}  // namespace
}  // namespace fix
