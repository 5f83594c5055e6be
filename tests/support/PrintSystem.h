// A print system of the test's own: the CUPS scheduler on a socket in a
// folder of its own, with the queue "Hall" (the system's default) printing
// into /dev/null, and this process's print support pointed at it. Tests
// skip when no scheduler is installed (scripts/common.sh installs it).
#pragma once
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fw::test {

class PrintSystem {
public:
  PrintSystem() {
    if (!std::filesystem::exists(kScheduler)) return;
    // Short: the socket's path must fit an address of the system's.
    char folder[] = "/tmp/fw-cups-XXXXXX";
    if (!mkdtemp(folder)) return;
    dir_ = folder;
    socket_ = dir_ + "/cups.sock";
    for (const char* sub : {"spool", "cache", "state"}) std::filesystem::create_directories(dir_ + "/" + sub);
    std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\nWebInterface No\n"
                                        << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                        << "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                        << "  </Limit>\n</Policy>\n";
    std::ofstream(dir_ + "/cups-files.conf") << "FileDevice Yes\nServerRoot " << dir_ << "\nRequestRoot " << dir_
                                             << "/spool\nTempDir " << dir_ << "/spool\nCacheDir " << dir_
                                             << "/cache\nStateDir " << dir_ << "/state\nErrorLog " << dir_
                                             << "/error_log\nAccessLog " << dir_ << "/access_log\nPageLog " << dir_
                                             << "/page_log\nPrintcap " << dir_ << "/printcap\n";
    scheduler_ = fork();
    if (scheduler_ == 0) {
      execl(kScheduler, kScheduler, "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s", (dir_ + "/cups-files.conf").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(socket_)) return;
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    SetServer(socket_.c_str());
    available_ = Run("lpadmin -p Hall -E -v file:///dev/null -m raw && lpadmin -d Hall") == 0;
  }
  ~PrintSystem() {
    Stop();
    unsetenv("CUPS_SERVER");
    SetServer(nullptr);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  PrintSystem(const PrintSystem&) = delete;
  PrintSystem& operator=(const PrintSystem&) = delete;

  bool Available() const { return available_; }
  // A command line run against this system (lpadmin, cupsreject ...); its exit status.
  int Run(const std::string& command) const {
    const int status = std::system(("CUPS_SERVER='" + socket_ + "' sh -c '" + command + "' >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The jobs the system has taken, done or not.
  int Jobs() const {
    FILE* out = popen(("CUPS_SERVER='" + socket_ + "' lpstat -W all -o 2>/dev/null").c_str(), "r");
    if (!out) return -1;
    int n = 0;
    char line[512];
    while (std::fgets(line, sizeof line, out)) ++n;
    pclose(out);
    return n;
  }
  // The service stops, its socket with it.
  void Stop() {
    if (scheduler_ <= 0) return;
    kill(scheduler_, SIGTERM);
    waitpid(scheduler_, nullptr, 0);
    scheduler_ = -1;
    std::error_code ec;
    std::filesystem::remove(socket_, ec);
  }

private:
  static constexpr const char* kScheduler = "/usr/sbin/cupsd";
  // The print support reads its server once; it is told again.
  static void SetServer(const char* server) {
    void* cups = dlopen("libcups.so.2", RTLD_LAZY);
    if (!cups) return;
    if (auto set = reinterpret_cast<void (*)(const char*)>(dlsym(cups, "cupsSetServer"))) set(server);
    dlclose(cups);
  }

  std::string dir_, socket_;
  pid_t scheduler_ = -1;
  bool available_ = false;
};

}  // namespace fw::test
