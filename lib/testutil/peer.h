// Peers: the programs a differential test checks the system against
// (assemblers, disassemblers, linkers, an emulator). A test that lacks one
// is skipped with a note of the Debian package that brings it, except in
// continuous integration (CI set), where a missing peer would hide a
// comparison that must run, so the test fails.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace testutil {

// InCI tells whether the tests run under continuous integration: the
// environment variable CI is set to something other than "" or "false".
bool InCI();

// PeerPackage is the Debian package that installs program.
std::string PeerPackage(std::string_view program);

// PeerNote explains that program cannot serve, for the reason why, and
// names its package: "llvm-mc not found (Debian package llvm)".
std::string PeerNote(std::string_view program, std::string_view why = "not found");

// MissingPeers lists the programs that are not on the search path, each
// with its package; empty when all of them are there.
std::string MissingPeers(std::initializer_list<std::string_view> programs);

}  // namespace testutil

// The macros below are for test files, which include <gtest/gtest.h>.

// KA_PEER_UNAVAILABLE(note) ends the test when note is not empty: it fails
// under CI and is skipped elsewhere. Usable in a test body or in SetUp.
// The switch keeps an enclosing if's else from binding to the macro's.
#define KA_PEER_UNAVAILABLE(note)                                          \
  switch (0)                                                               \
  case 0:                                                                  \
  default:                                                                 \
    if (const std::string ka_peer_note_ = (note); ka_peer_note_.empty()) { \
    } else if (::testutil::InCI())                                         \
      FAIL() << "peer missing under CI: " << ka_peer_note_;                \
    else                                                                   \
      GTEST_SKIP() << ka_peer_note_

// KA_REQUIRE_PEERS("llvm-mc", "clang") ends the test, as above, unless
// every program named is on the search path.
#define KA_REQUIRE_PEERS(...) KA_PEER_UNAVAILABLE(::testutil::MissingPeers({__VA_ARGS__}))
