// What the benchmarks of widgets share: Qt's offscreen platform unless
// another is asked for, the clock, one paint, and the figures' lines.
#pragma once
#include <QWidget>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Forms.h"
#include "QtControls.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Millis(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Paints what the widget shows now into a picture, as a screen update would.
inline void PaintOnce(QWidget* w) { w->grab(); }

inline void Print(const char* name, double value, const char* unit) { std::printf("%s: %.2f %s\n", name, value, unit); }

// The application on the offscreen platform (or QT_QPA_PLATFORM's), with
// messages written to the console.
inline void StartWidgets() {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  fw::SetMessageService(std::make_unique<fw::TConsoleMessageService>());
  fw::EnsureQtApplication();
}

// Runs body in a child process of its own, so that its peak memory and what
// it leaves behind are its own; text is what body wrote to the descriptor it
// was given. False when the child did not end well.
inline bool RunInChild(const std::function<void(int fd)>& body, std::string& text) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    std::_Exit(0);
  }
  ::close(fds[1]);
  text.clear();
  char buf[256];
  for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes a line whole, or ends the child as failed.
inline void WriteLine(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(1);
}

}  // namespace bench
