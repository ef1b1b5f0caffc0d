#include <cerrno>
#include <cstdio>

#include "cmd/internal/srcdriver/srcdriver.h"
#include "lib/ka/scanner/errors.h"

namespace srcdriver {

namespace {

errors::Error writeStdout(std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) {
    return os::SysError("write", "standard output", errno);
  }
  if (std::fflush(stdout) != 0) return os::SysError("write", "standard output", errno);
  return errors::Error();
}

void writeStderr(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

errors::Error rewrite(const std::string& path, std::string_view text) {
  std::shared_lock<std::shared_mutex> l(childLock());
  return os::RewriteFile(path, text);
}

}  // namespace

errors::Error Results::Stdout(std::string text) {
  steps_.push_back({kind::out, std::move(text), {}, {}});
  waiting_ = true;
  return errors::Error();
}

void Results::Stderr(std::string text) { steps_.push_back({kind::err, std::move(text), {}, {}}); }

errors::Error Results::Rewrite(const std::string& path, std::string text) {
  if (!waiting_) return rewrite(path, text);
  steps_.push_back({kind::rewrite, std::move(text), path, {}});
  return errors::Error();
}

void Results::Report(const errors::Error& err) { steps_.push_back({kind::report, {}, {}, err}); }

size_t Results::Size() const {
  size_t n = 0;
  for (const step& s : steps_) n += s.text.size();
  return n;
}

bool Results::Show() {
  bool ok = true;
  for (const step& s : steps_) {
    errors::Error err;
    switch (s.k) {
      case kind::out:
        err = writeStdout(s.text);
        break;
      case kind::err:
        writeStderr(s.text);
        break;
      case kind::rewrite:
        err = rewrite(s.path, s.text);
        break;
      case kind::report:
        writeStderr(scanner::FormatError(s.err));
        ok = false;
        break;
    }
    if (err) {
      // The work would have stopped at this failure.
      writeStderr(scanner::FormatError(err));
      ok = false;
      break;
    }
  }
  steps_.clear();
  waiting_ = false;
  return ok;
}

}  // namespace srcdriver
