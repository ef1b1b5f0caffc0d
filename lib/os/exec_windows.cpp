#include <windows.h>

#include <string>

#include "lib/os/exec_impl.h"
#include "lib/os/os.h"
#include "lib/os/win.h"

namespace os {

namespace {

errors::Error lastError(const std::string& op, const std::string& name) {
  return winError(op, name, GetLastError());
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesW(winPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool hasExeExt(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".exe" || ext == ".com";
}

// quoteArg quotes one argument so that the usual command-line splitting of
// Windows programs yields it back unchanged.
void quoteArg(std::wstring& cmd, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    cmd += arg;
    return;
  }
  cmd += L'"';
  for (size_t i = 0;; i++) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      i++;
      slashes++;
    }
    if (i == arg.size()) {
      cmd.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      cmd.append(slashes * 2 + 1, L'\\');
    } else {
      cmd.append(slashes, L'\\');
    }
    cmd += arg[i];
  }
  cmd += L'"';
}

}  // namespace

const char* const pathChars = "/\\:";

// Only the directories of PATH are searched. The system's own search would
// look in the current folder first, where a program planted among the
// files being worked on would run in place of the one meant.
std::vector<std::string> searchDirs() {
  std::vector<std::string> dirs;
  for (std::string& dir : splitList(Getenv("PATH"), ';')) {
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) dirs.push_back(dir);
  }
  return dirs;
}

// Only programs proper are looked for: batch files would run through the
// command interpreter, which would see the arguments.
bool findExecutable(const std::string& path, std::string& out) {
  if (hasExeExt(path) && isFile(path)) {
    out = path;
    return true;
  }
  for (const char* ext : {".com", ".exe"}) {
    if (isFile(path + ext)) {
      out = path + ext;
      return true;
    }
  }
  return false;
}

errors::Result<std::string> startCombined(const std::string& program, const std::string& path, const std::vector<std::string>& args) {
  errors::Result<std::string> res;
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) {
    res.err = lastError("exec", program);
    return res;
  }
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);

  std::wstring cmd;
  quoteArg(cmd, widen(path));
  for (const std::string& a : args) {
    cmd += L' ';
    quoteArg(cmd, widen(a));
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::wstring app = widen(path);
  BOOL ok = CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(wr);
  if (!ok) {
    res.err = lastError("exec", program);
    CloseHandle(rd);
    return res;
  }
  char buf[1 << 16];
  DWORD n = 0;
  while (::ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0) res.value.append(buf, n);
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (code != 0) res.err = errors::New("exit status " + std::to_string(static_cast<unsigned long>(code)));
  return res;
}

}  // namespace os
