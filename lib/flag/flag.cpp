#include "lib/flag/flag.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "lib/fmt/fmt.h"

namespace flag {

const errors::Error ErrHelp = errors::New("flag: help requested");
const errors::Error ErrParse = errors::New("parse error");
const errors::Error ErrRange = errors::New("value out of range");

errors::Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return ErrParse;
}

errors::Result<int64_t> ParseInt(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (s.size() > 1 && s[0] == '0') {
    char p = s[1];
    if (p == 'x' || p == 'X') base = 16, s.remove_prefix(2);
    else if (p == 'b' || p == 'B') base = 2, s.remove_prefix(2);
    else if (p == 'o' || p == 'O') base = 8, s.remove_prefix(2);
    else base = 8, s.remove_prefix(1);
  }
  if (s.empty()) return ErrParse;
  uint64_t v = 0;
  const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  bool overflow = false;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return ErrParse;
    if (d >= base) return ErrParse;
    if (v > (limit - d) / base) overflow = true;
    else v = v * base + d;
  }
  if (overflow) return ErrRange;
  return neg ? int64_t(0 - v) : int64_t(v);
}

namespace {

class stringValue : public Value {
 public:
  stringValue(std::string* p, std::string v) : p_(p) { *p_ = std::move(v); }
  errors::Error Set(const std::string& s) override { *p_ = s; return {}; }
  std::string String() const override { return *p_; }
  std::string TypeName() const override { return "string"; }
  bool IsZero(const std::string& s) const override { return s.empty(); }

 private:
  std::string* p_;
};

class boolValue : public Value {
 public:
  boolValue(bool* p, bool v) : p_(p) { *p_ = v; }
  errors::Error Set(const std::string& s) override {
    auto r = ParseBool(s);
    if (r.err) return r.err;
    *p_ = r.value;
    return {};
  }
  std::string String() const override { return *p_ ? "true" : "false"; }
  bool IsBoolFlag() const override { return true; }
  bool IsZero(const std::string& s) const override { return s == "false"; }

 private:
  bool* p_;
};

class intValue : public Value {
 public:
  intValue(int64_t* p, int64_t v) : p_(p) { *p_ = v; }
  errors::Error Set(const std::string& s) override {
    auto r = ParseInt(s);
    if (r.err) return r.err;
    *p_ = r.value;
    return {};
  }
  std::string String() const override { return std::to_string(*p_); }
  std::string TypeName() const override { return "int"; }
  bool IsZero(const std::string& s) const override { return s == "0"; }

 private:
  int64_t* p_;
};

// Storage for the values of String, Bool and Int, owned with the flag. The
// storage is a base listed first, so it exists before the value writes to it.
template <typename T>
struct storage {
  T store{};
};

template <typename T, typename V>
class ownedValue : private storage<T>, public V {
 public:
  explicit ownedValue(T v) : storage<T>(), V(&this->store, std::move(v)) {}
  T* ptr() { return &this->store; }
};

void writeStderr(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

FlagSet::FlagSet(std::string name, ErrorHandling handling)
    : name_(std::move(name)), handling_(handling) {}

void FlagSet::Write(std::string_view text) const {
  if (out_) out_(text);
  else writeStderr(text);
}

void FlagSet::define(Value* value, const std::string& name, const std::string& usage) {
  if (formal_.count(name)) {
    std::string msg = name_.empty() ? fmt::Sprintf("flag redefined: %s\n", name.c_str())
                                    : fmt::Sprintf("%s flag redefined: %s\n", name_.c_str(), name.c_str());
    Write(msg);
    std::abort();
  }
  formal_.emplace(name, Flag{name, usage, value, value->String()});
}

std::string* FlagSet::String(const std::string& name, const std::string& value, const std::string& usage) {
  auto v = std::make_unique<ownedValue<std::string, stringValue>>(value);
  std::string* p = v->ptr();
  Var(std::move(v), name, usage);
  return p;
}

bool* FlagSet::Bool(const std::string& name, bool value, const std::string& usage) {
  auto v = std::make_unique<ownedValue<bool, boolValue>>(value);
  bool* p = v->ptr();
  Var(std::move(v), name, usage);
  return p;
}

int64_t* FlagSet::Int(const std::string& name, int64_t value, const std::string& usage) {
  auto v = std::make_unique<ownedValue<int64_t, intValue>>(value);
  int64_t* p = v->ptr();
  Var(std::move(v), name, usage);
  return p;
}

void FlagSet::StringVar(std::string* p, const std::string& name, const std::string& value,
                        const std::string& usage) {
  Var(std::make_unique<stringValue>(p, value), name, usage);
}

void FlagSet::BoolVar(bool* p, const std::string& name, bool value, const std::string& usage) {
  Var(std::make_unique<boolValue>(p, value), name, usage);
}

void FlagSet::IntVar(int64_t* p, const std::string& name, int64_t value, const std::string& usage) {
  Var(std::make_unique<intValue>(p, value), name, usage);
}

void FlagSet::Var(Value* value, const std::string& name, const std::string& usage) {
  define(value, name, usage);
}

void FlagSet::Var(std::unique_ptr<Value> value, const std::string& name, const std::string& usage) {
  define(value.get(), name, usage);
  owned_.push_back(std::move(value));
}

const Flag* FlagSet::Lookup(const std::string& name) const {
  auto it = formal_.find(name);
  return it == formal_.end() ? nullptr : &it->second;
}

errors::Error FlagSet::Set(const std::string& name, const std::string& value) {
  auto it = formal_.find(name);
  if (it == formal_.end()) return errors::New(fmt::Sprintf("no such flag -%s", name.c_str()));
  if (auto err = it->second.value->Set(value)) return err;
  actual_[name] = &it->second;
  return {};
}

void FlagSet::VisitAll(const std::function<void(const Flag&)>& fn) const {
  for (const auto& [name, f] : formal_) fn(f);
}

void FlagSet::Visit(const std::function<void(const Flag&)>& fn) const {
  for (const auto& [name, f] : actual_) fn(*f);
}

std::pair<std::string, std::string> UnquoteUsage(const Flag& f) {
  const std::string& usage = f.Usage;
  size_t open = usage.find('`');
  if (open != std::string::npos) {
    size_t close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      std::string text = usage.substr(0, open) + name + usage.substr(close + 1);
      return {name, text};
    }
  }
  return {f.value->TypeName(), usage};
}

std::string FlagSet::DefaultsText() const {
  std::string out;
  VisitAll([&](const Flag& f) {
    std::string line = "  -" + f.Name;
    auto [type, usage] = UnquoteUsage(f);
    if (!type.empty()) line += " " + type;
    // A one-letter boolean flag keeps its help on the same line.
    if (line.size() <= 4) line += "\t";
    else line += "\n    \t";
    for (char c : usage) {
      line.push_back(c);
      if (c == '\n') line += "    \t";
    }
    if (!f.value->IsZero(f.DefValue)) {
      if (f.value->TypeName() == "string") line += " (default " + fmt::Quote(f.DefValue) + ")";
      else line += " (default " + f.DefValue + ")";
    }
    out += line + "\n";
  });
  return out;
}

void FlagSet::PrintDefaults() const { Write(DefaultsText()); }

void FlagSet::callUsage() const {
  if (Usage) {
    Usage();
    return;
  }
  if (name_.empty()) Write("Usage:\n");
  else Write("Usage of " + name_ + ":\n");
  PrintDefaults();
}

errors::Error FlagSet::failf(std::string msg) {
  errors::Error err = errors::New(msg);
  Write(msg + "\n");
  callUsage();
  return err;
}

errors::Result<bool> FlagSet::parseOne() {
  if (next_ >= args_.size()) return false;
  const std::string s = args_[next_];
  if (s.size() < 2 || s[0] != '-') return false;
  size_t dashes = 1;
  if (s[1] == '-') {
    dashes++;
    if (s.size() == 2) {  // "--" ends the flags
      next_++;
      return false;
    }
  }
  std::string name = s.substr(dashes);
  if (name.empty() || name[0] == '-' || name[0] == '=')
    return failf(fmt::Sprintf("bad flag syntax: %s", s.c_str()));

  next_++;
  bool hasValue = false;
  std::string value;
  if (size_t eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    hasValue = true;
    name.resize(eq);
  }
  auto it = formal_.find(name);
  if (it == formal_.end()) {
    if (name == "help" || name == "h") {
      callUsage();
      return ErrHelp;
    }
    return failf(fmt::Sprintf("flag provided but not defined: -%s", name.c_str()));
  }
  Flag& f = it->second;
  if (f.value->IsBoolFlag()) {
    if (hasValue) {
      if (auto err = f.value->Set(value))
        return failf(fmt::Sprintf("invalid boolean value %s for -%s: %s", fmt::Quote(value).c_str(),
                                  name.c_str(), err.message().c_str()));
    } else if (auto err = f.value->Set("true")) {
      return failf(fmt::Sprintf("invalid boolean flag %s: %s", name.c_str(), err.message().c_str()));
    }
  } else {
    if (!hasValue && next_ < args_.size()) {
      value = args_[next_++];
      hasValue = true;
    }
    if (!hasValue) return failf(fmt::Sprintf("flag needs an argument: -%s", name.c_str()));
    if (auto err = f.value->Set(value))
      return failf(fmt::Sprintf("invalid value %s for flag -%s: %s", fmt::Quote(value).c_str(),
                                name.c_str(), err.message().c_str()));
  }
  actual_[name] = &f;
  return true;
}

errors::Error FlagSet::Parse(const std::vector<std::string>& args) {
  parsed_ = true;
  args_ = args;
  next_ = 0;
  for (;;) {
    auto r = parseOne();
    if (r.err || !r.value) args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(next_));
    if (r.err) {
      if (handling_ == ErrorHandling::ExitOnError) std::exit(r.err == ErrHelp ? 0 : 2);
      return r.err;
    }
    if (!r.value) return {};
  }
}

std::function<void()> Usage;

FlagSet& CommandLine() {
  static FlagSet* set = [] {
    auto* s = new FlagSet("", ErrorHandling::ExitOnError);
    // The program may replace flag::Usage at any time before parsing.
    s->Usage = [s] {
      if (flag::Usage) {
        flag::Usage();
        return;
      }
      s->Write(s->Name().empty() ? "Usage:\n" : "Usage of " + s->Name() + ":\n");
      s->PrintDefaults();
    };
    return s;
  }();
  return *set;
}

std::string* String(const std::string& name, const std::string& value, const std::string& usage) {
  return CommandLine().String(name, value, usage);
}
bool* Bool(const std::string& name, bool value, const std::string& usage) {
  return CommandLine().Bool(name, value, usage);
}
int64_t* Int(const std::string& name, int64_t value, const std::string& usage) {
  return CommandLine().Int(name, value, usage);
}
void StringVar(std::string* p, const std::string& name, const std::string& value, const std::string& usage) {
  CommandLine().StringVar(p, name, value, usage);
}
void BoolVar(bool* p, const std::string& name, bool value, const std::string& usage) {
  CommandLine().BoolVar(p, name, value, usage);
}
void Var(Value* value, const std::string& name, const std::string& usage) {
  CommandLine().Var(value, name, usage);
}

void Parse(const std::vector<std::string>& args) { CommandLine().Parse(args); }

void Parse(int argc, char** argv) {
  if (argc > 0) CommandLine().SetName(argv[0]);
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) args.emplace_back(argv[i]);
  Parse(args);
}

bool Parsed() { return CommandLine().Parsed(); }
const std::vector<std::string>& Args() { return CommandLine().Args(); }
size_t NArg() { return CommandLine().NArg(); }
std::string Arg(size_t i) { return CommandLine().Arg(i); }
void PrintDefaults() { CommandLine().PrintDefaults(); }

}  // namespace flag
