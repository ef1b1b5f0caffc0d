#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os/exec_impl.h"
#include "lib/os/os.h"

extern char** environ;

namespace os {

const char* const pathChars = "/";

std::vector<std::string> searchDirs() {
  std::vector<std::string> dirs = splitList(Getenv("PATH"), ':');
  // An empty element is the current directory.
  for (std::string& d : dirs) {
    if (d.empty()) d = ".";
  }
  return dirs;
}

bool findExecutable(const std::string& path, std::string& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return false;
  out = path;
  return true;
}

errors::Result<std::string> startCombined(const std::string& program, const std::string& path, const std::vector<std::string>& args) {
  errors::Result<std::string> res;
  int fds[2];
  if (::pipe(fds) != 0) {
    res.err = SysError("exec", program, errno);
    return res;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

  std::vector<std::string> argv0{program};
  argv0.insert(argv0.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  // With a standard stream closed the pipe may have taken its number.
  if (fds[1] > 2) posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    res.err = SysError("exec", program, rc);
    return res;
  }

  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      res.value.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      res.err = SysError("wait", program, errno);
      return res;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    res.err = errors::New("exit status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    res.err = errors::New("killed by signal " + std::to_string(WTERMSIG(status)));
  }
  return res;
}

}  // namespace os
