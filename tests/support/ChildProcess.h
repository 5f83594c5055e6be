// Work run in a child process, which answers a text: for tests of what
// another program sees, and of files on a file system of the test's own (a
// small one that fills up, one mounted read-only) or under an unprivileged
// user, none of which may touch the test program itself.
#pragma once
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fw::test {

// Runs work in a forked child and answers what it returned, or nullopt when
// the child did not finish (work may call ::_exit(3) to say it could not run).
inline std::optional<std::string> InChild(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    std::string out = work();
    for (std::size_t at = 0; at < out.size();) {
      ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) ::_exit(2);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// In a child: a mount namespace of its own, in a user namespace where the
// system allows one, else as root; then a tmpfs with options ("size=256k")
// mounted at dir, seen by this process alone. False when neither is allowed.
inline bool MountOwnFileSystem(const std::string& dir, const std::string& options) {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  auto put = [](const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
  };
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  } else if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // so that nothing mounted here reaches the rest of the machine
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// In a child with its own file system at dir: that file system read-only, or
// writable again.
inline bool RemountReadOnly(const std::string& dir, bool readOnly = true) {
  return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

// In a child: the rights of an ordinary user, so that a file's permissions
// bind it (root's do not). Nothing to do for a process that is not root.
inline bool DropPrivileges() {
  if (::geteuid() != 0) return true;
  constexpr uid_t nobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

}  // namespace fw::test
