#include "lib/log/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "lib/fmt/fmt.h"

namespace logger {

namespace {

struct state {
  std::mutex mu;
  int flags = LstdFlags;
  std::string prefix;
  std::function<void(std::string_view)> out;
};

state& st() {
  static state* s = new state;
  return *s;
}

}  // namespace

void SetFlags(int flags) {
  std::lock_guard<std::mutex> l(st().mu);
  st().flags = flags;
}

int Flags() {
  std::lock_guard<std::mutex> l(st().mu);
  return st().flags;
}

void SetPrefix(std::string prefix) {
  std::lock_guard<std::mutex> l(st().mu);
  st().prefix = std::move(prefix);
}

std::string Prefix() {
  std::lock_guard<std::mutex> l(st().mu);
  return st().prefix;
}

void SetOutput(std::function<void(std::string_view)> out) {
  std::lock_guard<std::mutex> l(st().mu);
  st().out = std::move(out);
}

std::string Entry(std::string_view msg, int flags, std::string_view prefix, std::time_t t) {
  std::string line;
  if (!(flags & Lmsgprefix)) line += prefix;
  if (flags & (Ldate | Ltime)) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    if (flags & Ldate)
      line += fmt::Sprintf("%04d/%02d/%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    if (flags & Ltime) line += fmt::Sprintf("%02d:%02d:%02d ", tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  if (flags & Lmsgprefix) line += prefix;
  line += msg;
  if (msg.empty() || msg.back() != '\n') line.push_back('\n');
  return line;
}

void Print(std::string_view msg) {
  std::time_t now = std::time(nullptr);
  std::lock_guard<std::mutex> l(st().mu);
  std::string line = Entry(msg, st().flags, st().prefix, now);
  if (st().out) {
    st().out(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

void Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = fmt::Vsprintf(format, args);
  va_end(args);
  Print(msg);
}

void Fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = fmt::Vsprintf(format, args);
  va_end(args);
  Print(msg);
  std::exit(1);
}

}  // namespace logger
