// The work on a file a declaration at a time against the same work on the
// whole tree, where names are resolved over the whole file: the log, the
// errors and the new text must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cmd/fix/fix.h"

namespace {

// The standard printer, unknown to fixSource as such: it takes every step
// on the whole tree.
errors::Result<std::string> wholeTree(token::FileSet& fset, const ast::File& file) { return fix::kafmtFile(fset, file); }

struct outcome {
  std::string log, err, text;
};

outcome fixed(const std::string& src, fix::printer print) {
  outcome o;
  std::string in = src;
  errors::Error err = fix::fixSource("a.ka", in, true, print, &o.log, &o.text);
  if (err) o.err = err.message();
  return o;
}

class ByDecl : public ::testing::Test {
 protected:
  void SetUp() override {
    fix::fixes.clear();
    fix::registerAll();
    std::stable_sort(fix::fixes.begin(), fix::fixes.end(), fix::byDate());
    fix::allowed = fix::nameSet();
    fix::force = fix::makeNameSet("context");
  }
  void TearDown() override { fix::force = fix::nameSet(); }
};

const std::string addr = "\n\nvar a = net.TCPAddr{ip, port}\n";
const std::string exact = "import \"ka.dev/x/tools/ka/exact\"\n\nvar v exact.Value\n";

// Cases where names resolve to declarations further down, or are taken
// by them, with what the file comes out as where that decides it.
TEST_F(ByDecl, NamesResolveAsInTheWholeTree) {
  const struct {
    std::string src;
    std::string has;  // in the new text, when given
  } cases[] = {
      // a top-level net, declared after or before the literal, or as a
      // function, hides the package
      {"package p\n\nimport \"net\"" + addr + "\nvar net = x\n", ""},
      {"package p\n\nimport \"net\"\n\nvar net = x" + addr, ""},
      {"package p\n\nimport \"net\"\n\nfunc f() { _ = net.UDPAddr{ip, 0} }\n\nfunc net() {}\n", ""},
      {"package p\n\nimport \"net\"\n\nfunc net() { _ = net.UDPAddr{ip, 0} }\n", ""},
      // locals hide it only where they are in scope; a label does not
      {"package p\n\nimport \"net\"\n\nfunc f(net T) { _ = net.TCPAddr{ip, port} }" + addr, "{IP: ip, Port: port}"},
      {"package p\n\nimport \"net\"\n\nfunc (net T) M() { _ = net.TCPAddr{ip, 1} }\n\nfunc g() { _ = net.TCPAddr{ip, 1} }\n",
       "{IP: ip, Port: 1}"},
      {"package p\n\nimport \"net\"\n\nfunc f() {\nnet:\n\tfor {\n\t\t_ = net.IPAddr{ip}\n\t\tbreak net\n\t}\n}\n",
       "{IP: ip}"},
      {"package p\n\nimport \"net\"\n\nvar f = func(net int) {}\n\nvar g = net.UDPAddr{ip, 0}\n", "{IP: ip}"},
      // printer.Config likewise
      {"package p\n\nimport \"ka/printer\"\n\nvar c = printer.Config{m, 8}\n\ntype printer struct{}\n", ""},
      {"package p\n\nimport \"ka/printer\"\n\nvar c = printer.Config{m, 8}\n", "{Mode: m, Tabwidth: 8}"},
      // exact: a top-level exact declared further down is renamed with
      // its uses; constant taken further down makes the name constant_
      {"package p\n\n" + exact + "\nfunc f() { _ = exact }\n\nvar exact = 1\n", ""},
      {"package p\n\n" + exact + "\nfunc f() { constant := 1; _ = constant }\n", "constant_.Value"},
      {"package p\n\n" + exact + "\nfunc f() { x.constant() }\n", "constant.Value"},  // selected names are not walked
      {"package p\n\n" + exact + "\ntype constant int\n", "constant_.Value"},
      {"package p\n\n" + exact + "\nfunc f(exact int) { _ = exact }\n", "constant.Value"},
      {"package p\n\nimport (\n\t\"ka.dev/x/tools/ka/exact\"\n\t\"x/constant\"\n)\n\nvar v exact.Value\n", ""},
      {"package p\n\nimport e \"ka.dev/x/tools/ka/exact\"\n\nvar v e.Value\n\nvar exact = 2\n", ""},
      {"package p\n\nimport (\n\t\"ka.dev/x/tools/ka/types\"\n\t\"ka.dev/x/net/context\"\n)\n\nvar _ types.Type\n", ""},
      // several fixes, imports that sorting moves
      {"package p\n\nimport (\n\t\"net\"\n\t\"ka/printer\"\n\t\"ka.dev/x/tools/ka/exact\"\n)\n\nvar v exact.Value" + addr +
           "\nvar c = printer.Config{m, 8}\n",
       "Tabwidth"},
      // errors: the user's, before and after the imports, also where no
      // fix finds anything to change
      {"package p\n\nimport \"net\"" + addr + "\nfunc (\n", ""},
      {"package p\n\nimport (\n\t\"net\"\n" + addr, ""},
      {"package p\n\nimport \"net\"\n\nvar n net.Conn\n\nfunc (\n", ""},
      {"package p\n\nimport (\n\t\"ka/printer\"\n\t\"net\"\n)\n\nvar c = printer.Config{Mode: m}\n\nvar d = {\n", ""},
      // nothing to change: literals keyed already, or none
      {"package p\n\nimport \"net\"\n\nvar a = net.TCPAddr{IP: ip}\n\nvar n net.Conn\n", ""},
      {"package p\n\nimport \"net\"\n\nvar n net.Conn\n", ""},
  };
  for (const auto& c : cases) {
    outcome got = fixed(c.src, fix::kafmtFile), want = fixed(c.src, wholeTree);
    EXPECT_EQ(got.log, want.log) << c.src;
    EXPECT_EQ(got.err, want.err) << c.src;
    EXPECT_EQ(got.text, want.text) << c.src;
    if (!c.has.empty()) {
      EXPECT_NE(got.text.find(c.has), std::string::npos) << c.src << "\n" << got.text;
    }
  }
}

// The comparison above is between the two ways only if the command's own
// printer takes the way a declaration at a time and the other does not.
TEST_F(ByDecl, OnlyTheCommandsOwnPrinterWorksADeclarationAtATime) {
  EXPECT_TRUE(fix::byDeclServes(fix::kafmtFile));
  EXPECT_FALSE(fix::byDeclServes(wholeTree));
}

}  // namespace
