#include "lib/os/args.h"

#include "lib/os/os.h"
#include "lib/utf8/utf8.h"

namespace os {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isWildcard(char c) { return c == '*' || c == '?'; }

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// nextChar is the length of the character at s[i]: a UTF-8 sequence, or a
// single byte where none is valid.
size_t nextChar(std::string_view s, size_t i) {
  int size = 0;
  utf8::DecodeRune(s.substr(i), &size);
  return static_cast<size_t>(size);
}

bool sameChar(std::string_view a, std::string_view b, bool foldCase) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (foldCase) {
      x = lowerASCII(x);
      y = lowerASCII(y);
    }
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<CommandArg> SplitCommandLine(std::string_view line) {
  std::vector<CommandArg> out;
  size_t i = 0, n = line.size();

  // The program name: quotes group, backslashes are plain characters.
  CommandArg prog;
  bool quoted = false;
  for (; i < n && (quoted || !isBlank(line[i])); i++) {
    if (line[i] == '"') quoted = !quoted;
    else prog.text += line[i];
  }
  out.push_back(prog);

  for (;;) {
    while (i < n && isBlank(line[i])) i++;
    if (i >= n) return out;
    CommandArg arg;
    quoted = false;
    while (i < n && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          slashes++;
          i++;
        }
        if (i < n && line[i] == '"') {
          arg.text.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg.text += '"';
            i++;
          }
        } else {
          arg.text.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg.text += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        i++;
        continue;
      }
      if (!quoted && isWildcard(line[i])) arg.wildcard = true;
      arg.text += line[i++];
    }
    out.push_back(std::move(arg));
  }
}

bool MatchWildcard(std::string_view pattern, std::string_view name, bool foldCase) {
  // Greedy matching that backs up to the last * seen: each step moves
  // forward in name or in pattern, so the work is bounded by their product.
  size_t p = 0, s = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (s < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starS = s;
      continue;
    }
    if (p < pattern.size()) {
      size_t pn = pattern[p] == '?' ? 1 : nextChar(pattern, p);
      size_t sn = nextChar(name, s);
      if (pattern[p] == '?' || sameChar(pattern.substr(p, pn), name.substr(s, sn), foldCase)) {
        p += pn;
        s += sn;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    starS += nextChar(name, starS);
    s = starS;
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

std::vector<std::string> ExpandWildcard(const std::string& pattern) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < pattern.size(); i++) {
    if (IsPathSeparator(pattern[i])) cut = i;
  }
#ifdef _WIN32
  // "C:*.ka" is the current folder of drive C.
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
#endif
  std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::string last = pattern.substr(dir.size());
  if (dir.find_first_of("*?") != std::string::npos || last.find_first_of("*?") == std::string::npos) return {};
#ifdef _WIN32
  const bool foldCase = true;
#else
  const bool foldCase = false;
#endif
  auto names = ReadDirNames(dir.empty() ? "." : dir);
  if (names.err) return {};
  std::vector<std::string> out;
  for (const std::string& name : names.value) {
    if (MatchWildcard(last, name, foldCase)) out.push_back(dir + name);
  }
  return out;
}

std::vector<std::string> ExpandArgs(const std::vector<CommandArg>& line) {
  std::vector<std::string> out;
  for (size_t i = 1; i < line.size(); i++) {
    const CommandArg& a = line[i];
    std::vector<std::string> names;
    if (a.wildcard) names = ExpandWildcard(a.text);
    if (names.empty()) out.push_back(a.text);
    else out.insert(out.end(), names.begin(), names.end());
  }
  return out;
}

}  // namespace os
