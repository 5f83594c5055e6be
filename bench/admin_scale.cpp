// The administrator at scale: its start to the main window painted, and
// View > Refresh of "Databases", once over a configuration file of 10,000
// aliases and once over 2,000 unixODBC data sources (the virtual aliases),
// each run in a child process of its own, on Qt's offscreen platform, with
// unixODBC's files of its own in a temporary folder.
// The peer is what every start over data sources must do at least once: a
// read of the same data sources with SQLDataSources (the user's, then the
// system's, as the engine reads them), in a process of its own; and a second
// read in that process, which Refresh is held against, the driver manager
// keeping what it read. The aliases' goal is a time (1 s), so theirs are
// given in milliseconds alone. Each figure is the median of three runs.
//
//   admin_scale [aliases] [sources]   (default 10000 and 2000)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Database.h"
#include "DbXCfg.h"
#include "DbXUnits.h"
#include "Dbexplfm.h"
#include "Expldb.h"
#include "InputReq.h"
#include "Varkon.h"
#include "odbc_sources.h"
#include "widget_bench.h"

using namespace fw;
using bench::Clock;
using bench::Millis;

namespace {

constexpr int kRuns = 3;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "admin_scale: %s\n", why.c_str());
  std::exit(1);
}

// Names in base 36, short: the driver manager lists the names of a file
// only as far as about 4 KiB of them reach.
std::string SourceName(int i) {
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name;
  do name.insert(name.begin(), kDigits[i % 36]);
  while ((i /= 36) > 0);
  return name;
}

// One driver and the data sources, half the user's and half the system's,
// in a folder of their own; none when sources is 0.
void WriteOdbcConfig(const std::string& dir, int sources) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDescription=SQLite3\nDriver=" FW_SQLITE_ODBC_DRIVER "\n";
  std::ofstream user(dir + "/user-odbc.ini"), system(dir + "/odbc.ini");
  for (int i = 0; i < sources; ++i) {
    const std::string name = SourceName(i);
    (i % 2 ? system : user) << "[" << name << "]\nDriver=SQLite3\nDatabase=" << dir << "/" << name << ".sqlite\n\n";
  }
}

void UseOdbcConfig(const std::string& dir) {
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir + "/user-odbc.ini").c_str(), 1);
}

// The engine's registry key names the configuration file, so that the
// administrator starts on it without a question.
void UseConfigFile(const std::string& dir, const std::string& file) {
  ::setenv("FW_REGISTRY", (dir + "/registry").c_str(), 1);
  dbx::WriteEngineSetting("CONFIGFILE01", file);
  TSession::SetConfigFileHook([file] { return file; });
}

// Runs body in a child process; its figures come back through a pipe.
std::vector<double> InChild(const std::function<std::vector<double>()>& body) {
  std::string text;
  const bool ok = bench::RunInChild(
      [&](int fd) {
        std::string line;
        for (double f : body()) line += std::to_string(f) + " ";
        bench::WriteLine(fd, line + "\n");
      },
      text);
  if (!ok) Die("a child process failed");
  std::vector<double> figures;
  const char* p = text.c_str();
  for (char* end = nullptr;; p = end) {
    double v = std::strtod(p, &end);
    if (end == p) break;
    figures.push_back(v);
  }
  return figures;
}

// A configuration file of so many standard aliases, written by the engine.
void MakeAliasFile(const std::string& dir, const std::string& file, int aliases) {
  InChild([&] {
    UseConfigFile(dir, file);
    TSession& s = Session();
    s.SetConfigMode(cfmPersistent);
    for (int i = 0; i < aliases; ++i) s.AddStandardAlias("Alias" + std::to_string(i), dir, "KALMURE");
    s.SaveConfigFile();
    s.Close();
    return std::vector<double>{};
  });
}

// The administrator's start to its window painted, then Refresh of
// "Databases" painted; and the nodes under "Databases" after each.
std::vector<double> StartAndRefresh(const std::string& dir, const std::string& file, const std::string& odbc) {
  UseOdbcConfig(odbc);
  UseConfigFile(dir, file);
  auto start = Clock::now();
  bench::StartWidgets();
  Application->Initialize();
  dbx::StartAdministratorUnits();
  dbx::InitInputReq();
  dbx::TDbXVarkon* root = dbx::StartAdministrator();
  dbx::TDbExplorerForm* form = static_cast<dbx::TDbExplorerForm*>(root->Form());
  form->Show();
  Application->ProcessMessages();
  bench::PaintOnce(WidgetOf(form));
  double started = Millis(start);
  auto* databases = dynamic_cast<dbx::TDatabases*>(root->Children().Find(dbx::TDatabases::StaticClass(), ""));
  if (!databases || !databases->TreeNode) Die("no \"Databases\" in the window");
  int before = databases->Children().Count();

  TTreeView* tree = form->CurrentTree();
  tree->SetSelected(databases->TreeNode);
  Application->ProcessMessages();
  start = Clock::now();
  form->MRefresh->Click();
  Application->ProcessMessages();
  bench::PaintOnce(WidgetOf(form));
  double refreshed = Millis(start);
  int after = databases->Children().Count();

  dbx::FinishAdministrator(root);
  dbx::DoneInputReq();
  dbx::StopAdministratorUnits();
  return {started, refreshed, static_cast<double>(before), static_cast<double>(after)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int aliases = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int sources = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (aliases < 0 || sources < 0) Die("the counts must not be negative");
  const std::string dir = std::filesystem::temp_directory_path() / ("admin_scale." + std::to_string(::getpid()));
  // Gone however the run ends, but by the run's own process only.
  static std::string folder = dir;
  static const pid_t runner = ::getpid();
  std::atexit([] {
    std::error_code ec;
    if (::getpid() == runner) std::filesystem::remove_all(folder, ec);
  });
  const std::string noOdbc = dir + "/no-odbc", withOdbc = dir + "/odbc";
  WriteOdbcConfig(noOdbc, 0);
  WriteOdbcConfig(withOdbc, sources);
  ::setenv("HOME", dir.c_str(), 1);  // never the user's own files
  UseOdbcConfig(noOdbc);
  const std::string aliasFile = dir + "/aliases.cfg", plainFile = dir + "/plain.cfg";
  MakeAliasFile(dir, aliasFile, aliases);
  MakeAliasFile(dir, plainFile, 0);

  // The driver manager keeps what it read, in the process that read it:
  // each reader, the peer too, is a process of its own.
  std::vector<double> firstRead, againRead, aliasStart, aliasRefresh, sourceStart, sourceRefresh;
  int aliasNodes = 0, sourceNodes = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<double> p = InChild([&] {
      UseOdbcConfig(withOdbc);
      DataSourceLoop peer;
      auto start = Clock::now();
      int count = peer.List({31, 32});
      double first = Millis(start);
      start = Clock::now();
      int again = peer.List({31, 32});
      return std::vector<double>{first, Millis(start), static_cast<double>(count), static_cast<double>(again)};
    });
    if (p.size() != 4 || p[2] != sources || p[3] != sources)
      Die("the driver manager does not list the " + std::to_string(sources) + " data sources written");
    firstRead.push_back(p[0]);
    againRead.push_back(p[1]);
    std::vector<double> a = InChild([&] { return StartAndRefresh(dir, aliasFile, noOdbc); });
    std::vector<double> s = InChild([&] { return StartAndRefresh(dir, plainFile, withOdbc); });
    if (a.size() != 4 || s.size() != 4) Die("a child process gave no figures");
    if (a[2] != a[3] || s[2] != s[3]) Die("Refresh changed the number of aliases shown");
    aliasStart.push_back(a[0]);
    aliasRefresh.push_back(a[1]);
    sourceStart.push_back(s[0]);
    sourceRefresh.push_back(s[1]);
    aliasNodes = static_cast<int>(a[2]);
    sourceNodes = static_cast<int>(s[2]);
  }
  if (aliasNodes != aliases || sourceNodes != sources) Die("\"Databases\" does not show every alias");

  const double first = Median(firstRead), again = Median(againRead);
  using bench::Print;
  Print("aliases_shown", aliasNodes, "aliases");
  Print("sources_shown", sourceNodes, "aliases");
  Print("start_aliases", Median(aliasStart), "ms");
  Print("refresh_aliases", Median(aliasRefresh), "ms");
  Print("sqldatasources_first_read", first, "ms");
  Print("sqldatasources_read_again", again, "ms");
  Print("start_sources", Median(sourceStart), "ms");
  Print("refresh_sources", Median(sourceRefresh), "ms");
  Print("start_sources_to_first_read_ratio", Median(sourceStart) / first, "x");
  Print("refresh_sources_to_read_again_ratio", Median(sourceRefresh) / again, "x");
  return 0;
}
