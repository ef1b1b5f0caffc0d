#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cmd/internal/obj/settings.h"

namespace obj {
namespace {

void setEnv(const char* key, const char* value) {
#ifdef _WIN32
  _putenv_s(key, value ? value : "");
#else
  if (value)
    setenv(key, value, 1);
  else
    unsetenv(key);
#endif
}

TEST(Settings, EnvOrFallsBackOnUnsetAndEmpty) {
  setEnv("KA_SETTINGS_TEST", nullptr);
  EXPECT_EQ(envOr("KA_SETTINGS_TEST", "dflt"), "dflt");
  setEnv("KA_SETTINGS_TEST", "");
  EXPECT_EQ(envOr("KA_SETTINGS_TEST", "dflt"), "dflt");
  setEnv("KA_SETTINGS_TEST", " x ");
  EXPECT_EQ(envOr("KA_SETTINGS_TEST", "dflt"), " x ");
  setEnv("KA_SETTINGS_TEST", nullptr);
}

TEST(Settings, InitUsesDefaultsAndEnvironment) {
  for (const char* k : {"KAROOT", "KAARCH", "KA386", "KAARM"}) setEnv(k, nullptr);
  setEnv("KAOS", "no-such-system");
  Init();
  EXPECT_EQ(KAROOT, "c:\\ka");
  EXPECT_EQ(KAARCH, "386");
  EXPECT_EQ(KAOS, "no-such-system");
  EXPECT_EQ(KA386, "sse2");
  EXPECT_EQ(KAARM, 5);
  EXPECT_EQ(Fieldtrack_enabled, 0);
  EXPECT_EQ(framepointer_enabled, 1);
  EXPECT_EQ(Preemptibleloops_enabled, 0);
  setEnv("KAOS", nullptr);
}

TEST(Settings, KaarmAcceptsOnlyTheThreeLevels) {
  struct {
    const char* value;
    int want;
  } cases[] = {{nullptr, 5}, {"", 5}, {"5", 5}, {"6", 6}, {"7", 7}};
  for (const auto& c : cases) {
    setEnv("KAARM", c.value);
    EXPECT_EQ(kaarm(), c.want) << (c.value ? c.value : "(unset)");
  }
  setEnv("KAARM", nullptr);
}

TEST(SettingsDeathTest, BadKaarmIsFatalWithDatedLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* bad : {"8", "07", "5 ", "x"}) {
    setEnv("KAARM", bad);
    EXPECT_EXIT(kaarm(), testing::ExitedWithCode(1),
                "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                "Invalid KAARM value\\. Must be 5, 6, or 7\\.\n$")
        << bad;
  }
  setEnv("KAARM", nullptr);
}

TEST(Settings, AddexpSwitchesKnownExperiments) {
  addexp("noframepointer");
  EXPECT_EQ(framepointer_enabled, 0);
  addexp("framepointer");
  EXPECT_EQ(framepointer_enabled, 1);
  addexp("fieldtrack");
  EXPECT_EQ(Fieldtrack_enabled, 1);
  addexp("nofieldtrack");
  EXPECT_EQ(Fieldtrack_enabled, 0);
}

// The unknown-experiment message goes to standard output, which the child
// of a death test sends to a file for the parent to read.
std::string stdoutOfExit(const std::string& item) {
  std::string path = testing::TempDir() + "addexp_out.txt";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        if (!std::freopen(path.c_str(), "w", stdout)) std::abort();
        addexp(item);
      },
      testing::ExitedWithCode(2), "");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SettingsDeathTest, UnknownExperimentExits2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(stdoutOfExit("nofoo"), "unknown experiment nofoo\n");
  // "no" alone is too short to be a negation and is looked up as a name.
  EXPECT_EQ(stdoutOfExit("no"), "unknown experiment no\n");
}

}  // namespace
}  // namespace obj
