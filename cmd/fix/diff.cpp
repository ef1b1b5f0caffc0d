// Showing a change as a unified diff, computed by the system's diff
// program over two temporary files.
#include "cmd/fix/fix.h"
#include "lib/os/exec.h"

namespace fix {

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

errors::Result<std::string> diff(std::string_view b1, std::string_view b2) {
  tempText f1;
  auto t1 = os::CreateTemp("", "ka-fix");
  if (t1.err) return t1.err;
  f1.file = std::move(t1.value);

  tempText f2;  // destroyed first, so the second file goes first
  auto t2 = os::CreateTemp("", "ka-fix");
  if (t2.err) return t2.err;
  f2.file = std::move(t2.value);

  // A text cut short would give a diff that looks right but is not.
  if (errors::Error err = f1.file->Write(b1); err) return err;
  if (errors::Error err = f2.file->Write(b2); err) return err;
  if (errors::Error err = f1.file->Close(); err) return err;
  if (errors::Error err = f2.file->Close(); err) return err;

  os::Output r = os::CombinedOutput("diff", {"-u", f1.file->Name(), f2.file->Name()});
  // diff ends with status 1 when the texts differ; output means it worked.
  if (!r.out.empty()) return r.out;
  if (r.err) return r.err;
  return r.out;
}

}  // namespace fix
