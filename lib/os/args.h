// The command line as the commands see it: UTF-8 arguments, with the
// wildcards a Windows shell leaves alone already expanded, and the pieces
// that go into that (splitting a Windows command line, matching and
// expanding wildcards), which work the same everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// Args is the command's arguments after the program name, in UTF-8. On
// Windows they come from the wide command line rather than argv (which
// holds only what the code page can show), and each argument with a * or
// ? outside quotes is replaced by the names it matches, or kept as it is
// when it matches nothing: cmd and PowerShell leave that to the program.
// Elsewhere they are argv as the shell passed it.
std::vector<std::string> Args(int argc, char** argv);

// CommandArg is one argument of a Windows command line.
struct CommandArg {
  std::string text;
  bool wildcard = false;  // holds * or ? outside quotes
};

// SplitCommandLine cuts a Windows command line into its arguments, the
// program name first, by the rules Windows programs use: blanks separate
// arguments unless quoted; 2n backslashes before a quote are n backslashes
// and the quote opens or closes quoting; 2n+1 are n and a literal quote;
// "" inside quotes is a literal quote; other backslashes stand as they
// are. The program name ends at the first blank outside quotes and knows
// no backslash rules.
std::vector<CommandArg> SplitCommandLine(std::string_view line);

// MatchWildcard tells whether name matches pattern, where * stands for any
// run of characters and ? for one character (a UTF-8 sequence). foldCase
// compares ASCII letters without regard to case.
bool MatchWildcard(std::string_view pattern, std::string_view name, bool foldCase);

// ExpandWildcard lists the entries of a directory that the last element
// of pattern matches, in lexical order, each with the directory part of
// pattern as it was typed. It is empty when nothing matches, when the
// directory cannot be read, or when the wildcards are not all in the last
// element. Letters match without regard to case on Windows, as the file
// system does.
std::vector<std::string> ExpandWildcard(const std::string& pattern);

// ExpandArgs is Args' work on Windows, given the split command line: the
// program name dropped, each wildcard argument expanded.
std::vector<std::string> ExpandArgs(const std::vector<CommandArg>& line);

}  // namespace os
