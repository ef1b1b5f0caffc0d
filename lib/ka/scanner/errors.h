// Positioned error lists: what the scanner and the parser report, and how
// such a list prints.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/ka/token/position.h"

namespace scanner {

// Error is one positioned message.
struct Error {
  token::Position Pos;
  std::string Msg;

  // "file:line:col: message", or just the message without position.
  std::string String() const;
};

// ErrorList is a list of errors; it travels as the Detail of an
// errors::Error (see Err).
struct ErrorList : errors::Detail {
  std::vector<Error> List;

  void Add(token::Position pos, std::string msg) { List.push_back({std::move(pos), std::move(msg)}); }
  size_t Len() const { return List.size(); }
  bool Empty() const { return List.empty(); }
  void Reset() { List.clear(); }

  // Sort orders the list by file name, line, column and message.
  void Sort();
  // RemoveMultiples sorts the list and keeps only the first error of each
  // line.
  void RemoveMultiples();

  // The list as one text: its first error, followed by
  // " (and N more errors)" when there are N more; "no errors" when empty.
  std::string Message() const;

  // Err is the list as an error value: empty for an empty list, else an
  // errors::Error with Message() as its text and a copy of the list as its
  // Detail.
  errors::Error Err() const;
};

// FormatError formats err as the error printer does: each error of a
// positioned error list on a line of its own ("file:line:col: message"),
// any other error as its text on one line; every line ends in a newline.
std::string FormatError(const errors::Error& err);

// PrintError writes FormatError(err) to w.
void PrintError(std::FILE* w, const errors::Error& err);

}  // namespace scanner
