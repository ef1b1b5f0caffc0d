// The process-wide log: one entry per call, written unbuffered to standard
// error, each behind an optional prefix and the local date and time
// ("2017/01/20 14:03:59 "), and ended by a newline when the message has
// none. A command switches the date and time off with SetFlags(0).
//
// The namespace is "logger" because the C library already declares a
// function "log" in the global namespace.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace logger {

// Flags choosing the header of each entry.
enum : int {
  Ldate = 1,         // local date: 2009/01/23
  Ltime = 2,         // local time: 01:23:23
  Lmsgprefix = 64,   // prefix just before the message instead of the line start
  LstdFlags = Ldate | Ltime,
};

void SetFlags(int flags);
int Flags();
void SetPrefix(std::string prefix);
std::string Prefix();

// SetOutput sends the entries to out instead of standard error; an empty
// function restores standard error.
void SetOutput(std::function<void(std::string_view)> out);

// Print writes one entry holding msg.
void Print(std::string_view msg);
// Printf writes one entry formatted like std::printf.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fatalf writes the entry and ends the program with status 1.
[[noreturn]] void Fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Entry is the text one entry would have at time t, for the given
// settings.
std::string Entry(std::string_view msg, int flags, std::string_view prefix, std::time_t t);

}  // namespace logger
