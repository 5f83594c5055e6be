// The virtual aliases of 200 unixODBC data sources listed through the
// session, against a direct SQLDataSources loop over the driver manager in
// the same run.
//
//   config_virtual [rounds]     (default 10; the driver manager takes its time)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Database.h"
#include "Strings.h"
#include "odbc_sources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSources = 200;

double Millis(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "config_virtual: %s\n", why.c_str());
  std::exit(1);
}

// A unixODBC configuration of one driver and 200 data sources, half the
// user's and half the system's.
void WriteOdbcConfig(const std::string& dir) {
  std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDescription=SQLite3\nDriver=" FW_SQLITE_ODBC_DRIVER "\n";
  std::ofstream user(dir + "/user-odbc.ini"), system(dir + "/odbc.ini");
  for (int i = 0; i < kSources; ++i)
    (i % 2 ? system : user) << "[Source" << i << "]\nDriver=SQLite3\nDatabase=" << dir << "/s" << i << ".sqlite\n\n";
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir + "/user-odbc.ini").c_str(), 1);
  ::setenv("HOME", dir.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (rounds < 1) Die("rounds must be at least 1");
  std::string dir = std::filesystem::temp_directory_path() / ("config_virtual." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteOdbcConfig(dir);
  fw::TSession::SetConfigFileHook([dir] { return dir + "/nubo.cfg"; });
  fw::Session().SetConfigMode(fw::cfmVirtual);

  DataSourceLoop direct;
  auto names = std::make_unique<fw::TStringList>();
  fw::Session().GetAliasNames(names.get());  // the engine started, both warmed up
  if (names->Count() != kSources || direct.List({2}) != kSources)
    Die("expected " + std::to_string(kSources) + " data sources, got " + std::to_string(names->Count()));

  // Taken in turns, so that neither gains from what the driver manager keeps between calls.
  double session = 0, loop = 0, split = 0;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    fw::Session().GetAliasNames(names.get());
    session += Millis(start);
    start = Clock::now();
    if (direct.List({2}) != kSources) Die("the direct loop lost a data source");
    loop += Millis(start);
    start = Clock::now();
    if (direct.List({31, 32}) != kSources) Die("the direct loop lost a data source");
    split += Millis(start);
  }
  session /= rounds;
  loop /= rounds;
  split /= rounds;

  std::printf("data sources: %d count\n", kSources);
  std::printf("session alias list: %.3f ms\n", session);
  std::printf("direct SQLDataSources loop: %.3f ms\n", loop);
  std::printf("session to direct ratio: %.2f x\n", session / loop);
  std::printf("direct loop, user then system: %.3f ms\n", split);
  std::printf("session to direct user then system ratio: %.2f x\n", session / split);
  fw::Session().Close();
  std::filesystem::remove_all(dir);
  return 0;
}
