// An answer of 100,000 rows from a PostgreSQL server, read to its end
// through the engine (a statement on an ODBC alias, every field of every
// record read through the entries) and through plain ODBC calls
// (SQLExecDirect, then SQLFetch and SQLGetData of every column in a loop) on
// the same server in the same run; and the engine's peak memory for it.
//
//   odbc_answer        starts a server of its own (tests/support/pg-server)
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "Database.h"
#include "Query.h"
#include "Strings.h"
#include "guest_table.h"

using namespace bench;

namespace {

constexpr int kRows = 100000;
constexpr const char* kSelect = "SELECT id, name, city, amount, born FROM answer_rows ORDER BY id";

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// Each line splits at its first '=', so in A=B=C the key is A and the value is B=C. Lines without
// '=' are skipped, a repeated key keeps its last value, and a missing file gives an empty map.
std::map<std::string, std::string> ReadEnv(const std::string& file) {
  std::map<std::string, std::string> v;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  return v;
}

// The process's resident memory: now, and its peak since the last reset.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  // A key not found gives 0.
  return 0;
}
// Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM) to the current size, so
// the next VmHWM reading covers only what follows.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void OdbcCheck(SQLRETURN r, SQLSMALLINT type, SQLHANDLE h, const char* what) {
  if (SQL_SUCCEEDED(r)) return;
  // SQLSTATE is five characters plus a terminator; only the first diagnostic record is shown.
  SQLCHAR state[6] = {}, text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT n = 0;
  SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &n);
  std::fprintf(stderr, "%s: [%s] %s\n", what, state, text);
  std::exit(1);
}

// The statement with plain ODBC calls, each column of each row read as the
// engine reads it; rows read.
long ReadPlain(SQLHDBC dbc) {
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  OdbcCheck(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS), SQL_HANDLE_STMT, st,
            "execute");
  long n = 0, sum = 0;
  SQLBIGINT id = 0;
  double amount = 0;
  char text[256];
  SQL_DATE_STRUCT born{};
  SQLLEN got = 0;
  while (SQL_SUCCEEDED(SQLFetch(st))) {
    SQLGetData(st, 1, SQL_C_SBIGINT, &id, sizeof id, &got);
    // Columns 2 and 3 share one buffer; only each one's first byte is added to sum before the next
    // read overwrites it.
    SQLGetData(st, 2, SQL_C_CHAR, text, sizeof text, &got);
    sum += text[0];
    SQLGetData(st, 3, SQL_C_CHAR, text, sizeof text, &got);
    sum += text[0];
    SQLGetData(st, 4, SQL_C_DOUBLE, &amount, sizeof amount, &got);
    SQLGetData(st, 5, SQL_C_TYPE_DATE, &born, sizeof born, &got);
    sum += id + born.day;
    ++n;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  // Returns the row count. The sum takes part only in this test, so every value read feeds the
  // result.
  return sum == -1 ? 0 : n;
}

long ReadEngine(hOrvexDb db) {
  OrvexHandle st = 0;
  // The engine statement goes through alloc, prepare and execute in that order; the cursor from
  // execute is read to its end by ScanCursor, and the cursor is closed before the statement is
  // freed.
  Check(E().QAlloc(db, ORVEX_LANG_SQL, &st), "alloc");
  Check(E().QPrepare(st, kSelect), "prepare");
  hOrvexCursor c = 0;
  Check(E().QExec(st, &c), "execute");
  long n = ScanCursor(c);
  E().CloseCursor(&c);
  E().QFree(&st);
  return n;
}

}  // namespace

int main() {
  // The process id in the name keeps runs started at the same time apart.
  const std::string work = std::filesystem::temp_directory_path() / ("odbc-answer." + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const std::string server = FW_PG_SERVER_SCRIPT;
  Run(server + " start " + work + "/pg >/dev/null");
  // Stop is destroyed when main returns, after the handles are freed. It stops the server and then
  // deletes the whole work directory.
  struct Stop {
    std::string cmd, dir;
    ~Stop() {
      std::system(cmd.c_str());
      std::filesystem::remove_all(dir);
    }
  } stop{server + " stop " + work + "/pg", work};
  std::map<std::string, std::string> pg = ReadEnv(work + "/pg/server.env");

  // a unixODBC configuration of the benchmark's own
  std::ofstream(work + "/odbcinst.ini") << "[PostgreSQL Bench]\nDriver=" FW_PG_ODBC_DRIVER "\n";
  // Servername, Port and Database come from the server.env the start script left, so the DSN
  // reaches this run's server.
  std::ofstream(work + "/odbc.ini") << "[bench]\nDriver=PostgreSQL Bench\nServername=" << pg["SOCKET_DIR"]
                                    << "\nPort=" << pg["PORT"] << "\nDatabase=" << pg["DATABASE"] << "\n";
  ::setenv("ODBCSYSINI", work.c_str(), 1);
  ::setenv("ODBCINI", (work + "/odbc.ini").c_str(), 1);
  ::setenv("HOME", work.c_str(), 1);
  ::setenv("FW_SETTINGS_DIR", work.c_str(), 1);

  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version is set on the environment before the connection handle is allocated from it,
  // as ODBC requires.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string connect = "DSN=bench;UID=" + pg["TRUSTED"];
  OdbcCheck(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0, nullptr,
                             SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, dbc, "connect");
  {
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    // The table gets kRows rows with ids 1 to kRows. City cycles through 97 values, amount is id
    // times 0.25 (id 100 gives 25), and born is 1950-01-01 plus id mod 20000 days.
    std::string fill =
        "CREATE TABLE answer_rows (id integer PRIMARY KEY, name varchar(40), city varchar(30), amount double "
        "precision, born date); INSERT INTO answer_rows SELECT g, 'Guest number ' || g, 'City ' || (g % 97), g * "
        "0.25, DATE '1950-01-01' + (g % 20000) FROM generate_series(1, " +
        std::to_string(kRows) + ") g";
    OdbcCheck(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(fill.data()), SQL_NTS), SQL_HANDLE_STMT, st, "fill");
    SQLFreeHandle(SQL_HANDLE_STMT, st);
  }

  fw::TStringList params;
  params.Add("ODBC DSN=bench");
  params.Add("USER NAME=" + pg["TRUSTED"]);
  // The driver name matches the odbcinst.ini section written above, and the alias carries the same
  // DSN and user as the plain connection.
  fw::Session().AddAlias("Bench", "PostgreSQL Bench", &params);
  hOrvexDb db = 0;
  Check(E().OpenDatabase("Bench", nullptr, &db), "open");

  double engine = 0, plain = 0;
  long peakKb = 0;
  // In each of the 9 rounds the engine reads first, then plain ODBC, and the best rate of each is
  // kept. For example, 100000 rows in 0.4 s gives 250000 rows/s.
  for (int round = 0; round < 9; ++round) {
    long before = StatusKb("VmRSS:");
    ResetPeak();
    auto t = Clock::now();
    long n = ReadEngine(db);
    engine = std::max(engine, static_cast<double>(n) / Seconds(t));
    // Peak memory is VmHWM after the engine read minus VmRSS before it, so it counts only the
    // growth during that read. The largest growth over all rounds is kept.
    peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
    if (n != kRows) std::fprintf(stderr, "engine read %ld rows\n", n);
    t = Clock::now();
    n = ReadPlain(dbc);
    plain = std::max(plain, static_cast<double>(n) / Seconds(t));
    if (n != kRows) std::fprintf(stderr, "plain ODBC read %ld rows\n", n);
  }
  E().CloseDatabase(&db);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);

  std::printf("answer_rows: %d rows\n", kRows);
  std::printf("answer_engine: %.0f rows/s\n", engine);
  std::printf("answer_plain_odbc: %.0f rows/s\n", plain);
  // A ratio above 1 means the engine read faster than plain ODBC.
  std::printf("answer_ratio: %.2f engine/plain\n", engine / plain);
  std::printf("answer_engine_peak_memory: %.1f MB\n", static_cast<double>(peakKb) / 1024);
  return 0;
}
