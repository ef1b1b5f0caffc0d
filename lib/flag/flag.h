// Command-line flags: text, boolean and integer flags and custom values,
// one or two leading dashes, "-name=value" or "-name value" (never for a
// boolean flag), parsing that stops at the first non-flag argument or after
// "--", and a replaceable usage routine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/errors.h"

namespace flag {

// ErrHelp is returned by Parse for -h or -help when no such flag is defined.
extern const errors::Error ErrHelp;

// Value is the state behind one flag.
class Value {
 public:
  virtual ~Value() = default;
  // Set parses text and stores it; an error makes the parse fail.
  virtual errors::Error Set(const std::string& text) = 0;
  virtual std::string String() const = 0;
  // A boolean flag may be given bare and never takes the next argument.
  virtual bool IsBoolFlag() const { return false; }
  // The word naming the value's kind in the listing of defaults ("string",
  // "int"); empty for boolean flags.
  virtual std::string TypeName() const { return IsBoolFlag() ? "" : "value"; }
  // Whether text is what String gives for the kind's zero value; the
  // listing shows a default only when it is not.
  virtual bool IsZero(const std::string& text) const {
    return text.empty() || text == "0" || text == "false";
  }
};

struct Flag {
  std::string Name;
  std::string Usage;     // help text
  Value* value;          // owned by the FlagSet, or by the caller of Var
  std::string DefValue;  // String() of the value when the flag was defined
};

enum class ErrorHandling {
  ContinueOnError,  // Parse returns the error
  ExitOnError,      // Parse exits: status 0 for a help request, 2 otherwise
};

// Output receives the complaints and the listing of defaults.
using Output = std::function<void(std::string_view)>;

class FlagSet {
 public:
  FlagSet(std::string name, ErrorHandling handling);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Flag definitions. The returned pointers stay valid as long as the set.
  std::string* String(const std::string& name, const std::string& value, const std::string& usage);
  bool* Bool(const std::string& name, bool value, const std::string& usage);
  int64_t* Int(const std::string& name, int64_t value, const std::string& usage);
  void StringVar(std::string* p, const std::string& name, const std::string& value,
                 const std::string& usage);
  void BoolVar(bool* p, const std::string& name, bool value, const std::string& usage);
  void IntVar(int64_t* p, const std::string& name, int64_t value, const std::string& usage);
  // Var defines a flag over a value the caller keeps alive.
  void Var(Value* value, const std::string& name, const std::string& usage);
  // Var over a value the set keeps.
  void Var(std::unique_ptr<Value> value, const std::string& name, const std::string& usage);

  // Parse parses args, which do not include the program name. It may be
  // called once all flags are defined.
  errors::Error Parse(const std::vector<std::string>& args);
  bool Parsed() const { return parsed_; }

  // The arguments after the flags.
  const std::vector<std::string>& Args() const { return args_; }
  size_t NArg() const { return args_.size(); }
  // The i'th remaining argument, or empty text when there is none.
  std::string Arg(size_t i) const { return i < args_.size() ? args_[i] : std::string(); }

  // Lookup finds a defined flag, or null.
  const Flag* Lookup(const std::string& name) const;
  // Set sets a defined flag as if it had been given on the command line.
  errors::Error Set(const std::string& name, const std::string& value);
  // VisitAll calls fn for every defined flag, sorted by name.
  void VisitAll(const std::function<void(const Flag&)>& fn) const;
  // Visit calls fn for every flag that was set, sorted by name.
  void Visit(const std::function<void(const Flag&)>& fn) const;

  // PrintDefaults writes the listing of all flags, sorted by name, with
  // their help texts and the defaults that are not the zero value.
  void PrintDefaults() const;
  // DefaultsText is that listing as text.
  std::string DefaultsText() const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetOutput(Output out) { out_ = std::move(out); }
  void Write(std::string_view text) const;

  // Usage is called on a flag error and for -h or -help. When empty the
  // set prints "Usage of <name>:" and the defaults.
  std::function<void()> Usage;

 private:
  // One step of Parse: whether a flag was consumed, or the error.
  errors::Result<bool> parseOne();
  errors::Error failf(std::string msg);
  void callUsage() const;
  void define(Value* value, const std::string& name, const std::string& usage);

  std::string name_;
  ErrorHandling handling_;
  std::map<std::string, Flag> formal_;
  std::map<std::string, const Flag*> actual_;
  std::vector<std::unique_ptr<Value>> owned_;
  std::vector<std::string> args_;
  size_t next_ = 0;  // first argument not yet parsed
  bool parsed_ = false;
  Output out_;
};

// UnquoteUsage splits a flag's help text into the name of its value (a
// word in `back quotes` inside the text, else the value's TypeName) and the
// text with those quotes removed.
std::pair<std::string, std::string> UnquoteUsage(const Flag& f);

// The program's own flags. CommandLine exits on errors (status 2, or 0 for
// a help request whose usage routine returns).
FlagSet& CommandLine();

// Usage is the command line's usage routine, replaceable by a program. By
// default it prints "Usage of <program>:" and the defaults to standard
// error.
extern std::function<void()> Usage;

std::string* String(const std::string& name, const std::string& value, const std::string& usage);
bool* Bool(const std::string& name, bool value, const std::string& usage);
int64_t* Int(const std::string& name, int64_t value, const std::string& usage);
void StringVar(std::string* p, const std::string& name, const std::string& value, const std::string& usage);
void BoolVar(bool* p, const std::string& name, bool value, const std::string& usage);
void Var(Value* value, const std::string& name, const std::string& usage);

// Parse parses the program's arguments (argv[0] names the program).
void Parse(int argc, char** argv);
// Parse with the arguments after the program name.
void Parse(const std::vector<std::string>& args);
bool Parsed();
const std::vector<std::string>& Args();
size_t NArg();
std::string Arg(size_t i);
void PrintDefaults();

// ParseBool accepts 1, t, T, TRUE, true, True, 0, f, F, FALSE, false, False.
errors::Result<bool> ParseBool(std::string_view text);
// ParseInt accepts an optional sign and decimal, 0x hex, 0o or 0 octal or
// 0b binary digits.
errors::Result<int64_t> ParseInt(std::string_view text);

// The errors of ParseBool and ParseInt.
extern const errors::Error ErrParse;
extern const errors::Error ErrRange;

}  // namespace flag
