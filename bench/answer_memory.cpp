// The peak memory of statements' answers read to their end, against SQLite's
// own C interface stepping the same statement: answers of 100,000 and
// 2,000,000 rows, computed (read whole, typed by their values) and from a
// table (read as they go), and an answer of eight zero blobs of 86 MB. Each
// run is a process of its own (this program started again), whose peak
// resident memory the system reports.
//
//   answer_memory [directory]     (default: a new folder under /tmp)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "guest_table.h"

extern char** environ;

using namespace bench;

namespace {

std::string Computed(long rows) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
         ") SELECT i, 'Guest number ' || i AS Name, i * 0.5 AS Half, date(738000 + i % 400) AS Day FROM n";
}

constexpr const char* kBlobs = "SELECT ID, zeroblob(86399999) AS Photo FROM Eight";
constexpr const char* kTables[] = {"Small", "Large", "Eight"};

// In the child: the statement through the engine, every record read.
int RunEngine(const std::string& dir, const std::string& sql) {
  hOrvexDb db = 0;
  Check(E().OpenDatabase(dir.c_str(), nullptr, &db), "database");
  Check(E().SetPrivateDir((dir + "/private").c_str()), "private directory");
  OrvexHandle st = 0;
  Check(E().QAlloc(db, ORVEX_LANG_SQL, &st), "alloc");
  Check(E().QPrepare(st, sql.c_str()), "prepare");
  hOrvexCursor c = 0;
  Check(E().QExec(st, &c), "execute");
  long n = ScanCursor(c);
  E().CloseCursor(&c);
  E().QFree(&st);
  E().CloseDatabase(&db);
  return n > 0 ? 0 : 1;
}

// In the child: the same statement stepped through SQLite, every column
// read; tables are read from their files, as the engine attaches them.
int RunSqlite(const std::string& dir, std::string sql) {
  sqlite3* db = nullptr;
  CheckSql(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
  for (const char* t : kTables)
    if (std::size_t at = sql.find(std::string("FROM ") + t); at != std::string::npos) {
      std::string attach = "ATTACH '" + dir + "/" + t + ".db' AS " + t;
      CheckSql(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), db, "attach");
      sql.replace(at, 5 + std::strlen(t), std::string("FROM ") + t + ".records");
    }
  sqlite3_stmt* st = nullptr;
  CheckSql(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
  long n = 0, sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++n;
    for (int i = 0; i < sqlite3_column_count(st); ++i) sum += sqlite3_column_bytes(st, i);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n > 0 && sum > 0 ? 0 : 1;
}

struct Run {
  double peakMb, seconds;
};

// This program again, as a child running one statement one way.
Run Child(const std::string& dir, const char* way, const std::string& sql) {
  std::vector<std::string> args = {"/proc/self/exe", "--child", way, dir, sql};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto t = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror("spawn");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s run of %s failed\n", way, sql.c_str());
    std::exit(1);
  }
  return {static_cast<double>(usage.ru_maxrss) / 1024.0, Seconds(t)};
}

void Report(const std::string& name, const std::string& dir, const std::string& sql, Run* engineOut = nullptr) {
  Run e = Child(dir, "engine", sql), s = Child(dir, "sqlite", sql);
  std::printf("%s_peak_engine: %.1f MB\n", name.c_str(), e.peakMb);
  std::printf("%s_peak_sqlite: %.1f MB\n", name.c_str(), s.peakMb);
  std::printf("%s_peak_ratio: %.2f engine/sqlite\n", name.c_str(), e.peakMb / s.peakMb);
  std::printf("%s_time_engine: %.2f s\n", name.c_str(), e.seconds);
  std::printf("%s_time_sqlite: %.2f s\n", name.c_str(), s.seconds);
  std::printf("%s_time_ratio: %.2f engine/sqlite\n", name.c_str(), e.seconds / s.seconds);
  if (engineOut) *engineOut = e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
    return std::strcmp(argv[2], "engine") == 0 ? RunEngine(argv[3], argv[4]) : RunSqlite(argv[3], argv[4]);

  std::string dir = WorkDirectory(argc, argv, "answer_memory");
  std::filesystem::create_directories(dir + "/private");
  {
    hOrvexDb db = 0;
    Check(E().OpenDatabase(dir.c_str(), nullptr, &db), "database");
    for (const char* t : kTables) CreateTable(db, (std::string(t) + ".db").c_str());
    E().CloseDatabase(&db);
  }
  Fill(dir + "/Eight.db", 8);
  Fill(dir + "/Small.db", 100000);
  Fill(dir + "/Large.db", 2000000);

  Run small{}, large{};
  Report("computed_100k", dir, Computed(100000), &small);
  Report("computed_2m", dir, Computed(2000000), &large);
  std::printf("computed_2m_to_100k_peak_ratio: %.2f\n", large.peakMb / small.peakMb);

  Report("table_100k", dir, "SELECT * FROM Small", &small);
  Report("table_2m", dir, "SELECT * FROM Large", &large);
  std::printf("table_2m_to_100k_peak_ratio: %.2f\n", large.peakMb / small.peakMb);

  Report("blobs_8x86mb", dir, kBlobs);

  if (argc <= 1) std::filesystem::remove_all(dir);
  return 0;
}
