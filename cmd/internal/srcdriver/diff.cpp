#include <memory>
#include <mutex>

#include "cmd/internal/srcdriver/srcdriver.h"
#include "lib/os/exec.h"

namespace srcdriver {

namespace {

// tempText is a temporary file holding a text; it is closed and removed
// when it goes out of scope.
struct tempText {
  std::unique_ptr<os::TempFile> file;

  ~tempText() {
    if (file) {
      file->Close();
      os::Remove(file->Name());
    }
  }
};

}  // namespace

std::shared_mutex& childLock() {
  static std::shared_mutex mu;
  return mu;
}

errors::Result<std::string> Diff(std::string_view a, std::string_view b, const std::string& tempPrefix) {
  std::unique_lock<std::shared_mutex> child(childLock());
  tempText f1;
  auto t1 = os::CreateTemp("", tempPrefix);
  if (t1.err) return t1.err;
  f1.file = std::move(t1.value);

  tempText f2;  // destroyed first, so the second file goes first
  auto t2 = os::CreateTemp("", tempPrefix);
  if (t2.err) return t2.err;
  f2.file = std::move(t2.value);

  // A text cut short would give a diff that looks right but is not.
  if (errors::Error err = f1.file->Write(a); err) return err;
  if (errors::Error err = f2.file->Write(b); err) return err;
  if (errors::Error err = f1.file->Close(); err) return err;
  if (errors::Error err = f2.file->Close(); err) return err;

  auto r = os::CombinedOutput("diff", {"-u", f1.file->Name(), f2.file->Name()});
  // diff ends with status 1 when the texts differ; output means it worked.
  if (!r.value.empty()) return r.value;
  if (r.err) return r.err;
  return r.value;
}

}  // namespace srcdriver
