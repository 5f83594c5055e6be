/*
 * Connects the engine to an SQL server through an ODBC driver manager loaded at run time, runs
 * statement texts there, and hands back each answer's rows as an answer the engine reads through
 * SQLite. TheApi loads the driver manager once and keeps its calls and the process's single
 * environment. OdbcConnection holds one connection handle with its transaction and read-only
 * state. OdbcStatement turns :name parameters into markers, binds their values, runs the text on a
 * thread that can be stopped, and wraps the statement handle of an answer in Rows. That Rows
 * travels as a pointer into the orvex_odbc_rows virtual table, and a SELECT of that table in the
 * database's SqlSession becomes the answer's cursor. Answers still being read are finished before
 * a transaction begins or ends and before another statement runs.
 */
#include "OdbcDatabase.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>

#include "Answers.h"
#include "Scope.h"
#include "SqlSession.h"

namespace orvex {

namespace {

// How long a connect may wait for a server that does not answer.
constexpr SQLULEN kLoginTimeoutSeconds = 15;
// How often the engine looks whether the server has done (and, every
// ORVEX_CANCEL_INTERVAL_MS, asks whether to stop it).
constexpr auto kCancelPoll = std::chrono::milliseconds(10);
// The columns an answer from a server may have.
constexpr int kMaxColumns = 1000;
// Both the virtual table's module name and the pointer tag given to sqlite3_bind_pointer and
// sqlite3_value_pointer; the two must match or the cursor sees a null pointer and no rows.
constexpr const char* kRowsModule = "orvex_odbc_rows";
// Loaded when ORVEX_ODBC_LIBRARY is unset or empty.
constexpr const char* kDriverManager = "libodbc.so.2";

// ---------------------------------------------------------------- the driver manager

// The ODBC calls, from the driver manager loaded by name, and the process's
// one ODBC environment.
struct Api {
// One field per call, typed as a pointer to the function sql.h declares, so each pointer keeps the
// header's exact signature.
#define ORVEX_ODBC_CALL_(name) decltype(&::SQL##name) name = nullptr;
  ORVEX_ODBC_CALL_(AllocHandle)
  ORVEX_ODBC_CALL_(FreeHandle)
  ORVEX_ODBC_CALL_(SetEnvAttr)
  ORVEX_ODBC_CALL_(SetConnectAttr)
  ORVEX_ODBC_CALL_(DriverConnect)
  ORVEX_ODBC_CALL_(Disconnect)
  ORVEX_ODBC_CALL_(GetDiagRec)
  ORVEX_ODBC_CALL_(GetInfo)
  ORVEX_ODBC_CALL_(ExecDirect)
  ORVEX_ODBC_CALL_(NumResultCols)
  ORVEX_ODBC_CALL_(DescribeCol)
  ORVEX_ODBC_CALL_(Fetch)
  ORVEX_ODBC_CALL_(GetData)
  ORVEX_ODBC_CALL_(RowCount)
  ORVEX_ODBC_CALL_(BindParameter)
  ORVEX_ODBC_CALL_(BindCol)
  ORVEX_ODBC_CALL_(SetStmtAttr)
  ORVEX_ODBC_CALL_(Cancel)
  ORVEX_ODBC_CALL_(EndTran)
#undef ORVEX_ODBC_CALL_
  SQLHENV env = nullptr;
};

// SQL_NO_DATA is not success here: callers that expect it test for it before calling Ok.
bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The environment goes when the engine does, and with it what the drivers
// it loaded keep for the process.
struct Environment {
  // Null until TheApi has an environment, so the destructor frees nothing when loading failed.
  SQLHENV env = nullptr;
  decltype(&::SQLFreeHandle) free = nullptr;
  Environment() = default;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  ~Environment() {
    if (env) free(SQL_HANDLE_ENV, env);
  }
};

// The first successful call loads the library, binds every call, allocates the environment and
// asks for ODBC 3 behaviour; later calls return the cached Api. A failure throws before api is
// set, so the next call tries the whole load again.
const Api& TheApi() {
  static std::optional<Api> api;
  static Environment environment;
  if (api) return *api;
  const char* given = std::getenv("ORVEX_ODBC_LIBRARY");
  std::string name = given && *given ? given : kDriverManager;
  // kept loaded: the drivers it loads live as long as the process's connections
  void* lib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) Fail(ORVEX_ERR_ODBCDRIVER, "cannot load the ODBC driver manager " + name);
  Api a;
  bool all = true;
  // Casts dlsym's result to the field's own pointer type; a missing symbol turns all false, but
  // binding goes on so one check after the list covers every call.
  auto bind = [&](auto& fn, const char* symbol) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, symbol));
    all = all && fn;
  };
#define ORVEX_ODBC_BIND_(name) bind(a.name, "SQL" #name);
  ORVEX_ODBC_BIND_(AllocHandle)
  ORVEX_ODBC_BIND_(FreeHandle)
  ORVEX_ODBC_BIND_(SetEnvAttr)
  ORVEX_ODBC_BIND_(SetConnectAttr)
  ORVEX_ODBC_BIND_(DriverConnect)
  ORVEX_ODBC_BIND_(Disconnect)
  ORVEX_ODBC_BIND_(GetDiagRec)
  ORVEX_ODBC_BIND_(GetInfo)
  ORVEX_ODBC_BIND_(ExecDirect)
  ORVEX_ODBC_BIND_(NumResultCols)
  ORVEX_ODBC_BIND_(DescribeCol)
  ORVEX_ODBC_BIND_(Fetch)
  ORVEX_ODBC_BIND_(GetData)
  ORVEX_ODBC_BIND_(RowCount)
  ORVEX_ODBC_BIND_(BindParameter)
  ORVEX_ODBC_BIND_(BindCol)
  ORVEX_ODBC_BIND_(SetStmtAttr)
  ORVEX_ODBC_BIND_(Cancel)
  ORVEX_ODBC_BIND_(EndTran)
#undef ORVEX_ODBC_BIND_
  if (!all) Fail(ORVEX_ERR_ODBCDRIVER, name + " is not an ODBC 3 driver manager");
  // An environment handle has no parent, hence SQL_NULL_HANDLE as the input handle.
  if (!Ok(a.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &a.env)))
    Fail(ORVEX_ERR_ODBCDRIVER, "the ODBC driver manager " + name + " gives no environment");
  // The version must be set on the environment before any connection handle is allocated from it;
  // its result is not checked.
  a.SetEnvAttr(a.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  // The environment is handed to the static guard only once every step has succeeded, so the
  // process frees it at exit.
  environment.free = a.FreeHandle;
  environment.env = a.env;
  api = a;
  return *api;
}

// Drops trailing newlines, carriage returns, spaces and semicolons only: "syntax error;\r\n"
// becomes "syntax error", and leading characters stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == ';')) s.pop_back();
  return s;
}

// The diagnostic records a handle holds.
std::vector<ServerRecord> Diagnostics(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<ServerRecord> out;
  const Api& api = TheApi();
  // Records are numbered from 1; the loop ends at the first number GetDiagRec does not return, or
  // after record 49. A message longer than the buffer comes back cut, which still counts as Ok.
  for (SQLSMALLINT i = 1; i < 50; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    if (!Ok(api.GetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
    out.push_back({reinterpret_cast<const char*>(state), native, Trimmed(reinterpret_cast<const char*>(text))});
  }
  return out;
}

// Throws with the handle's own records; when the handle has none, a single record with an empty
// state says what failed, such as "the commit failed".
[[noreturn]] void FailOn(SQLSMALLINT type, SQLHANDLE h, OrvexResult code, const std::string& what) {
  std::vector<ServerRecord> records = Diagnostics(type, h);
  if (records.empty()) records.push_back({"", 0, what + " failed"});
  FailServer(code, std::move(records));
}

// ASCII letters only; other bytes, UTF-8 included, stay as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// What a failed connect was, by the driver manager's and the driver's records.
OrvexResult ConnectFailure(const std::vector<ServerRecord>& records, bool passwordGiven) {
  // The order of the three passes decides the code: a data source that is not found (IM002) wins
  // over everything, then a driver that cannot be loaded (IM003 to IM005, or a 01000 record naming
  // a library that cannot be opened), then an authorization state of class 28 or a message about a
  // password or authentication. Nothing recognised means the server did not answer.
  for (const ServerRecord& r : records)
    if (r.state == "IM002") return ORVEX_ERR_NODATASOURCE;
  for (const ServerRecord& r : records)
    if (r.state == "IM003" || r.state == "IM004" || r.state == "IM005" ||
        (r.state == "01000" && r.message.find("Can't open lib") != std::string::npos))
      return ORVEX_ERR_ODBCDRIVER;
  for (const ServerRecord& r : records) {
    std::string m = Lower(r.message);
    // With a password given the server refused it; without one it wants one, which the constructor
    // reports with its own prefix.
    if (r.state.rfind("28", 0) == 0 || m.find("password") != std::string::npos ||
        m.find("authentication") != std::string::npos)
      return passwordGiven ? ORVEX_ERR_LOGINREFUSED : ORVEX_ERR_PASSWORD;
  }
  return ORVEX_ERR_NOSERVER;
}

// A connection-string value, in braces when it holds what would end it.
std::string Attribute(const std::string& value) {
  // A plain value goes as it is; otherwise it is braced with each closing brace doubled, so
  // pa}ss;w becomes {pa}}ss;w}.
  if (value.find_first_of(";{}= ") == std::string::npos) return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// Runs an ODBC call that may wait on the server on a thread of its own,
// asking meanwhile the session's cancel callback whether to stop it: then
// the server is asked to cancel the statement, and the call ends with its
// answer to that.
SQLRETURN RunStoppable(SQLHSTMT st, const std::function<SQLRETURN()>& call, bool& stopped) {
  // The cancel callback is asked every 10 ms while the call runs; after one request the server is
  // asked to cancel once and never again, and the loop still waits for the call to return, so the
  // result is always the call's own.
  stopped = false;
  CancelWatch watch;
  // The call's captures are references, which is sound only because done.get() waits for the
  // thread before this returns.
  std::future<SQLRETURN> done = std::async(std::launch::async, call);
  while (done.wait_for(kCancelPoll) != std::future_status::ready)
    if (!stopped && watch.Requested()) {
      TheApi().Cancel(st);
      stopped = true;
    }
  return done.get();
}

// ---------------------------------------------------------------- parameters

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c & 0x80); }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// The text with each :name made ?, outside quotes, comments and dollar
// quotes; "::" (a cast) and ":=" stay.
std::string MarkParameters(const std::string& text, std::vector<std::string>& names, std::vector<std::size_t>& markers) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    char c = text[i];
    // A quoted run ends at the next same quote; a doubled quote just ends one run and starts the
    // next, which copies the same text. An unclosed quote runs to the end of the text.
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t end = i + 1;
      while (end < n && text[end] != c) ++end;
      end = std::min(end + 1, n);
      out.append(text, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      std::size_t end = text.find('\n', i);
      end = end == std::string::npos ? n : end;
      out.append(text, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      out.append(text, i, end - i);
      i = end;
    } else if (c == '$') {
      std::size_t tagEnd = i + 1;
      while (tagEnd < n && NameChar(text[tagEnd]) && text[tagEnd] != '$') ++tagEnd;
      if (tagEnd < n && text[tagEnd] == '$' && (tagEnd == i + 1 || NameStart(text[i + 1]))) {
        std::string tag = text.substr(i, tagEnd - i + 1);
        std::size_t end = text.find(tag, tagEnd + 1);
        end = end == std::string::npos ? n : end + tag.size();
        out.append(text, i, end - i);
        i = end;
      } else {
        out += c;
        ++i;
      }
    } else if (c == ':' && i + 1 < n && NameStart(text[i + 1]) && (i == 0 || text[i - 1] != ':')) {
      std::size_t end = i + 1;
      while (end < n && NameChar(text[end])) ++end;
      std::string name = text.substr(i + 1, end - i - 1);
      auto found = std::find_if(names.begin(), names.end(), [&](const std::string& k) { return NameKey(k) == NameKey(name); });
      if (found == names.end()) {
        // The length limit is checked when a name first appears; later uses match an accepted
        // name.
        if (name.size() >= ORVEX_PARAM_NAME_SIZE) Fail(ORVEX_ERR_SQL, "the parameter name " + name + " is too long");
        names.push_back(name);
        found = names.end() - 1;
      }
      markers.push_back(static_cast<std::size_t>(found - names.begin()));
      out += '?';
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the connection

class OdbcConnection {
public:
  // The guard frees the connection handle on the paths where Fail throws below, as no destructor
  // runs for a half-built object; the login timeout and access mode must be set before the connect
  // to count.
  OdbcConnection(const OdbcTarget& target, const std::string& userName, const std::string& password)
      : readOnly_(target.readOnly) {
    const Api& api = TheApi();
    if (!Ok(api.AllocHandle(SQL_HANDLE_DBC, api.env, &dbc_))) Fail(ORVEX_ERR_NOMEMORY, "ODBC connection");
    fw::TScopeFail free([&] { api.FreeHandle(SQL_HANDLE_DBC, dbc_); });
    api.SetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    if (readOnly_)
      api.SetConnectAttr(dbc_, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    std::string in = "DSN=" + Attribute(target.dsn);
    if (!userName.empty()) in += ";UID=" + Attribute(userName);
    if (!password.empty()) in += ";PWD=" + Attribute(password);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    std::vector<SQLCHAR> text(in.begin(), in.end());
    text.push_back(0);
    // SQL_DRIVER_NOPROMPT keeps the driver from asking the user for anything; the completed string
    // it writes to out is not used.
    SQLRETURN r = api.DriverConnect(dbc_, nullptr, text.data(), SQL_NTS, out, sizeof out, &outLength,
                                    SQL_DRIVER_NOPROMPT);
    if (!Ok(r)) {
      std::vector<ServerRecord> records = Diagnostics(SQL_HANDLE_DBC, dbc_);
      OrvexResult code = ConnectFailure(records, !password.empty());
      std::string prefix = target.alias;
      if (code == ORVEX_ERR_PASSWORD) prefix += ": the server asks for a password";
      if (records.empty()) records.push_back({"", 0, "the data source " + target.dsn + " did not connect"});
      // The message is prefixed with the alias; a missing password adds a note that the server
      // asks for one.
      FailServer(code, std::move(records), prefix);
    }
    // A read-only database never commits: whatever a statement writes is undone.
    if (readOnly_) SetAutocommit(false);
  }
  // Rolls back an open transaction, and always on a read-only connection, whose autocommit is off
  // from the start; no result is checked.
  ~OdbcConnection() {
    const Api& api = TheApi();
    if (inTransaction_ || readOnly_) api.EndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    api.Disconnect(dbc_);
    api.FreeHandle(SQL_HANDLE_DBC, dbc_);
  }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  SQLHDBC Handle() const { return dbc_; }
  bool ReadOnly() const { return readOnly_; }
  bool InTransaction() const { return inTransaction_; }
  std::uint16_t Isolation() const { return isolation_; }

  // The caller owns the returned handle and must free it.
  SQLHSTMT NewStatement() {
    SQLHSTMT st = nullptr;
    if (!Ok(TheApi().AllocHandle(SQL_HANDLE_STMT, dbc_, &st))) FailOn(SQL_HANDLE_DBC, dbc_, ORVEX_ERR_SERVER, "a statement");
    return st;
  }

  // The isolation number is the index in kLevels where the search starts. Asking for 1 from a
  // driver that offers only repeatable read and serializable tries read committed, then sets
  // repeatable read. When nothing at or above is offered, or GetInfo leaves offered at 0, no level
  // is set and the driver's own stays; isolation_ still records the level asked for.
  void Begin(std::uint16_t isolation) {
    if (isolation > ORVEX_ISOLATION_REPEATABLEREAD) Fail(ORVEX_ERR_INVALIDPARAM, "isolation level");
    if (inTransaction_) Fail(ORVEX_ERR_INTRANSACTION);
    const Api& api = TheApi();
    // the level asked for, or the next stricter one the driver has
    constexpr SQLUINTEGER kLevels[] = {SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
                                       SQL_TXN_SERIALIZABLE};
    SQLUINTEGER offered = 0;
    api.GetInfo(dbc_, SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr);
    for (std::size_t i = isolation; i < std::size(kLevels); ++i)
      if (offered & kLevels[i]) {
        if (!Ok(api.SetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(kLevels[i]), 0)))
          FailOn(SQL_HANDLE_DBC, dbc_, ORVEX_ERR_SERVER, "setting the isolation level");
        break;
      }
    // A read-only connection already runs with autocommit off since the connect.
    if (!readOnly_) SetAutocommit(false);
    inTransaction_ = true;
    isolation_ = isolation;
  }

  // The transaction counts as ended before EndTran, and autocommit comes back before a failure is
  // thrown, so a failed commit leaves the connection outside any transaction. On a read-only
  // connection a commit becomes a rollback.
  void End(bool commit) {
    if (!inTransaction_) Fail(ORVEX_ERR_NOTRANSACTION);
    inTransaction_ = false;
    const Api& api = TheApi();
    SQLRETURN r = api.EndTran(SQL_HANDLE_DBC, dbc_, commit && !readOnly_ ? SQL_COMMIT : SQL_ROLLBACK);
    if (!readOnly_) SetAutocommit(true);
    if (!Ok(r)) FailOn(SQL_HANDLE_DBC, dbc_, ORVEX_ERR_SERVER, commit ? "the commit" : "the rollback");
  }

  // After a statement of a read-only database that wrote: undone.
  void UndoWrites() { TheApi().EndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK); }

private:
  void SetAutocommit(bool on) {
    SQLRETURN r = TheApi().SetConnectAttr(
        dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!Ok(r)) FailOn(SQL_HANDLE_DBC, dbc_, ORVEX_ERR_SERVER, "switching autocommit");
  }

  SQLHDBC dbc_ = nullptr;
  bool readOnly_ = false;
  bool inTransaction_ = false;
  std::uint16_t isolation_ = 0;
};

namespace {

// ---------------------------------------------------------------- the rows of an answer

struct Column {
  // The column as the engine's field; sqlType keeps the driver's described type beside it.
  Field field;
  SQLSMALLINT sqlType = 0;
};

// A column of the driver's as a field of the engine's: texts of at most 255
// characters as strings, longer ones as memos; whole numbers that fit 32
// bits as integers, other numbers as floats; bytes as blobs.
Field FieldOf(const std::string& name, SQLSMALLINT type, SQLULEN size) {
  Field f;
  f.name = name;
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      if (size >= 1 && size <= 255) {
        f.type = ORVEX_FT_STRING;
        f.size = static_cast<std::uint16_t>(size);
      } else {
        f.type = ORVEX_FT_MEMO;
      }
      break;
    case SQL_GUID:
      f.type = ORVEX_FT_STRING;
      f.size = 36;
      break;
    case SQL_BIT: f.type = ORVEX_FT_BOOLEAN; break;
    case SQL_TINYINT:
    case SQL_SMALLINT: f.type = ORVEX_FT_SMALLINT; break;
    case SQL_INTEGER: f.type = ORVEX_FT_INTEGER; break;
    case SQL_BIGINT:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: f.type = ORVEX_FT_FLOAT; break;
    case SQL_TYPE_DATE:
    case SQL_DATE: f.type = ORVEX_FT_DATE; break;
    case SQL_TYPE_TIME:
    case SQL_TIME: f.type = ORVEX_FT_TIME; break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: f.type = ORVEX_FT_DATETIME; break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: f.type = ORVEX_FT_BLOB; break;
    default: f.type = ORVEX_FT_MEMO; break;  // long texts, and anything else as its text
  }
  return f;
}

// Digits of n, width of them, into p.
char* PutDigits(char* p, unsigned n, int width) {
  for (int i = width - 1; i >= 0; --i, n /= 10) p[i] = static_cast<char>('0' + n % 10);
  return p + width;
}

// A date, time or timestamp as the engine's files write it.
std::string DateText(const SQL_DATE_STRUCT& d) {
  char b[10];
  PutDigits(b, static_cast<unsigned>(d.year), 4);
  b[4] = b[7] = '-';
  PutDigits(b + 5, d.month, 2);
  PutDigits(b + 8, d.day, 2);
  return std::string(b, 10);
}
// HH:MM:SS, with .mmm appended when fraction is set.
std::string TimeText(unsigned h, unsigned m, unsigned s, unsigned ms, bool fraction) {
  char b[12];
  PutDigits(b, h, 2);
  b[2] = b[5] = ':';
  PutDigits(b + 3, m, 2);
  PutDigits(b + 6, s, 2);
  if (!fraction) return std::string(b, 8);
  b[8] = '.';
  PutDigits(b + 9, ms, 3);
  return std::string(b, 12);
}

// An executed statement's rows, read from the driver a row at a time: the
// source of an answer's virtual table. An answer without long values takes
// its rows from the driver a block at a time into bound buffers, which
// spares a call of the driver manager for every value; one with long values
// reads each value whole, in pieces.
class Rows {
public:
  // Takes ownership of st; BindBlock decides here whether rows come in blocks or one at a time.
  Rows(std::shared_ptr<OdbcConnection> conn, SQLHSTMT st, std::vector<Column> columns)
      : conn_(std::move(conn)), st_(st), columns_(std::move(columns)), values_(columns_.size()) {
    BindBlock();
  }
  // Frees the statement in the body, before conn_ is destroyed, so the connection outlives its
  // statement.
  ~Rows() { TheApi().FreeHandle(SQL_HANDLE_STMT, st_); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The next row's values; false after the last.
  bool Next() {
    // A row at a time reads the columns in ascending order, which ODBC's GetData needs for unbound
    // columns with many drivers.
    if (!bound_.empty()) return NextInBlock();
    const Api& api = TheApi();
    SQLRETURN r = api.Fetch(st_);
    if (r == SQL_NO_DATA) return false;
    if (!Ok(r)) FailOn(SQL_HANDLE_STMT, st_, ORVEX_ERR_SERVER, "reading a row");
    for (std::size_t i = 0; i < columns_.size(); ++i) Read(static_cast<SQLUSMALLINT>(i + 1), columns_[i], values_[i]);
    return true;
  }

  // Gives SQLite column i of the row in hand; texts and blobs are copied (SQLITE_TRANSIENT)
  // because values_ is overwritten by the next Next.
  void Result(sqlite3_context* ctx, std::size_t i) const {
    const SqlValue& v = values_[i];
    switch (v.kind) {
      case SqlValue::Null: sqlite3_result_null(ctx); break;
      case SqlValue::Int: sqlite3_result_int64(ctx, v.i); break;
      case SqlValue::Real: sqlite3_result_double(ctx, v.r); break;
      case SqlValue::Text: sqlite3_result_text(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
      case SqlValue::Blob: sqlite3_result_blob(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
    }
  }

private:
  // Rows per block fetch.
  static constexpr SQLULEN kBlock = 256;

  // A column's buffers of a block: kBlock values of width bytes, and their lengths.
  struct Bound {
    SQLSMALLINT cType = 0;
    std::size_t width = 0;
    std::vector<char> data;
    std::vector<SQLLEN> lengths;
  };

  static bool Long(const Field& f) { return f.type == ORVEX_FT_MEMO || f.type == ORVEX_FT_BLOB; }

  // Any memo or blob column keeps the rows one at a time. Otherwise each column gets a buffer of
  // 256 values: strings 4 bytes a character plus 2, so VARCHAR(10) takes 42 bytes a value, and
  // booleans and small or 32-bit integers go as 64-bit integers. The driver writes the row count
  // into fetched_ and the buffers by address, so this Rows must not move while it reads. Any
  // refused step falls back to a row at a time with bound_ left empty.
  void BindBlock() {
    if (std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return Long(c.field); })) return;
    const Api& api = TheApi();
    if (!Ok(api.SetStmtAttr(st_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0)) ||
        !Ok(api.SetStmtAttr(st_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0)))
      return Unbind();
    std::vector<Bound> bound(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Field& f = columns_[i].field;
      Bound& b = bound[i];
      switch (f.type) {
        case ORVEX_FT_FLOAT: b.cType = SQL_C_DOUBLE, b.width = sizeof(double); break;
        case ORVEX_FT_DATE: b.cType = SQL_C_TYPE_DATE, b.width = sizeof(SQL_DATE_STRUCT); break;
        case ORVEX_FT_TIME: b.cType = SQL_C_TYPE_TIME, b.width = sizeof(SQL_TIME_STRUCT); break;
        case ORVEX_FT_DATETIME: b.cType = SQL_C_TYPE_TIMESTAMP, b.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
        case ORVEX_FT_STRING: b.cType = SQL_C_CHAR, b.width = 4u * f.size + 2; break;
        default: b.cType = SQL_C_SBIGINT, b.width = sizeof(SQLBIGINT); break;
      }
      b.data.assign(b.width * kBlock, 0);
      b.lengths.assign(kBlock, 0);
      if (!Ok(api.BindCol(st_, static_cast<SQLUSMALLINT>(i + 1), b.cType, b.data.data(), static_cast<SQLLEN>(b.width),
                          b.lengths.data())))
        return Unbind();
    }
    bound_ = std::move(bound);
  }

  // Back to a row at a time, for a driver that takes no blocks.
  void Unbind() {
    const Api& api = TheApi();
    api.SetStmtAttr(st_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
    api.SetStmtAttr(st_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    for (std::size_t i = 0; i < columns_.size(); ++i)
      api.BindCol(st_, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, nullptr, 0, nullptr);
  }

  // at_ and fetched_ start at 0, so the first call fetches a block. With 300 rows the first fetch
  // gives 256, read as rows 0 to 255; the next call finds at_ at 256, fetches the last 44 and
  // starts again at 0. A fetch of no rows ends the answer.
  bool NextInBlock() {
    if (++at_ >= fetched_) {
      at_ = 0;
      fetched_ = 0;
      SQLRETURN r = TheApi().Fetch(st_);
      if (r == SQL_NO_DATA) return false;
      if (!Ok(r)) FailOn(SQL_HANDLE_STMT, st_, ORVEX_ERR_SERVER, "reading a row");
      if (fetched_ == 0) return false;
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Bound& b = bound_[i];
      const Field& f = columns_[i].field;
      SqlValue& v = values_[i];
      const SQLLEN length = b.lengths[at_];
      const char* p = b.data.data() + at_ * b.width;
      if (length == SQL_NULL_DATA) {
        v.kind = SqlValue::Null;
        continue;
      }
      switch (b.cType) {
        case SQL_C_DOUBLE:
          v.kind = SqlValue::Real;
          std::memcpy(&v.r, p, sizeof v.r);
          break;
        case SQL_C_SBIGINT:
          v.kind = SqlValue::Int;
          std::memcpy(&v.i, p, sizeof v.i);
          // Any nonzero value of a boolean becomes 1.
          if (f.type == ORVEX_FT_BOOLEAN) v.i = v.i != 0;
          break;
        case SQL_C_TYPE_DATE: {
          SQL_DATE_STRUCT d;
          std::memcpy(&d, p, sizeof d);
          CheckYear(d.year, f);
          v.kind = SqlValue::Text;
          v.s = DateText(d);
          break;
        }
        case SQL_C_TYPE_TIME: {
          SQL_TIME_STRUCT t;
          std::memcpy(&t, p, sizeof t);
          v.kind = SqlValue::Text;
          v.s = TimeText(t.hour, t.minute, t.second, 0, false);
          break;
        }
        case SQL_C_TYPE_TIMESTAMP: {
          SQL_TIMESTAMP_STRUCT t;
          std::memcpy(&t, p, sizeof t);
          CheckYear(t.year, f);
          v.kind = SqlValue::Text;
          v.s = DateText({t.year, t.month, t.day}) + " " +
                TimeText(t.hour, t.minute, t.second, static_cast<unsigned>(t.fraction / 1000000), true);
          break;
        }
        default:
          // A value of width minus 1 bytes or more, or one of unknown length, counts as longer
          // than the column; for VARCHAR(10) that is 41 bytes, the same limit Read keeps.
          if (length == SQL_NO_TOTAL || static_cast<std::size_t>(length) >= b.width - 1)
            Fail(ORVEX_ERR_SERVER, f.name + ": the driver gave a value longer than the column it described");
          v.kind = SqlValue::Text;
          v.s.assign(p, static_cast<std::size_t>(length));
          break;
      }
    }
    return true;
  }

  // A value read whole in pieces: texts (cType SQL_C_CHAR, each piece ended
  // by a NUL) and bytes.
  bool ReadLong(SQLUSMALLINT col, SQLSMALLINT cType, std::string& out) {
    const Api& api = TheApi();
    out.clear();
    char piece[8192];
    const std::size_t room = cType == SQL_C_CHAR ? sizeof piece - 1 : sizeof piece;
    for (;;) {
      SQLLEN got = 0;
      SQLRETURN r = api.GetData(st_, col, cType, piece, sizeof piece, &got);
      if (r == SQL_NO_DATA) return true;
      if (!Ok(r)) FailOn(SQL_HANDLE_STMT, st_, ORVEX_ERR_SERVER, "reading a value");
      if (got == SQL_NULL_DATA) return false;
      bool more = r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || static_cast<std::size_t>(got) > room);
      out.append(piece, more ? room : static_cast<std::size_t>(got));
      if (!more) return true;
    }
  }

  template <typename T>
  bool ReadFixed(SQLUSMALLINT col, SQLSMALLINT cType, T& out) {
    SQLLEN got = 0;
    SQLRETURN r = TheApi().GetData(st_, col, cType, &out, sizeof out, &got);
    if (!Ok(r)) FailOn(SQL_HANDLE_STMT, st_, ORVEX_ERR_SERVER, "reading a value");
    return got != SQL_NULL_DATA;
  }

  // Fills v from column col by the field's type, with NULL for a NULL value.
  void Read(SQLUSMALLINT col, const Column& c, SqlValue& v) {
    const Field& f = c.field;
    switch (f.type) {
      case ORVEX_FT_BOOLEAN:
      case ORVEX_FT_SMALLINT:
      case ORVEX_FT_INTEGER: {
        SQLBIGINT n = 0;
        v = ReadFixed(col, SQL_C_SBIGINT, n) ? SqlValue::OfInt(n) : SqlValue();
        if (f.type == ORVEX_FT_BOOLEAN && v.kind == SqlValue::Int) v.i = v.i != 0;
        return;
      }
      case ORVEX_FT_FLOAT: {
        double d = 0;
        v = ReadFixed(col, SQL_C_DOUBLE, d) ? SqlValue::OfReal(d) : SqlValue();
        return;
      }
      case ORVEX_FT_DATE: {
        SQL_DATE_STRUCT d{};
        if (!ReadFixed(col, SQL_C_TYPE_DATE, d)) return void(v = SqlValue());
        CheckYear(d.year, f);
        v = SqlValue::OfText(DateText(d));
        return;
      }
      case ORVEX_FT_TIME: {
        SQL_TIME_STRUCT t{};
        if (!ReadFixed(col, SQL_C_TYPE_TIME, t)) return void(v = SqlValue());
        v = SqlValue::OfText(TimeText(t.hour, t.minute, t.second, 0, false));
        return;
      }
      case ORVEX_FT_DATETIME: {
        SQL_TIMESTAMP_STRUCT t{};
        if (!ReadFixed(col, SQL_C_TYPE_TIMESTAMP, t)) return void(v = SqlValue());
        CheckYear(t.year, f);
        v = SqlValue::OfText(DateText({t.year, t.month, t.day}) + " " +
                             TimeText(t.hour, t.minute, t.second, static_cast<unsigned>(t.fraction / 1000000), true));
        return;
      }
      case ORVEX_FT_BLOB: {
        std::string bytes;
        v = ReadLong(col, SQL_C_BINARY, bytes) ? SqlValue::OfBlob(std::move(bytes)) : SqlValue();
        return;
      }
      default: {
        std::string s;
        if (!ReadLong(col, SQL_C_CHAR, s)) return void(v = SqlValue());
        // A string column's text may be at most 4 bytes a character; for size 10 a value of 41
        // bytes or more fails, as in the block path.
        if (f.type == ORVEX_FT_STRING && s.size() >= 4u * f.size + 1)
          Fail(ORVEX_ERR_SERVER, f.name + ": the driver gave a value longer than the column it described");
        v = SqlValue::OfText(std::move(s));
        return;
      }
    }
  }

  // Runs before DateText, whose four digits would otherwise drop a year's higher digits; times are
  // not checked.
  static void CheckYear(int year, const Field& f) {
    if (year < 1 || year > 9999) Fail(ORVEX_ERR_OUTOFRANGE, f.name + ": a date before the year 1 or after 9999");
  }

  // Declared before st_ so it is destroyed last.
  std::shared_ptr<OdbcConnection> conn_;  // lives while the rows are read
  SQLHSTMT st_;
  std::vector<Column> columns_;
  // One value per column, reused for every row.
  std::vector<SqlValue> values_;
  std::vector<Bound> bound_;  // empty: a row at a time
  // Written by the driver through the pointer BindBlock gives it.
  SQLULEN fetched_ = 0;       // rows of the block in hand
  SQLULEN at_ = 0;            // the row of the block being read
};

// The virtual table that gives an answer's statement the rows of a server:
// orvex_odbc_rows(source) with the source bound as a pointer, columns c1 ...
struct RowsCursor : sqlite3_vtab_cursor {
  Rows* rows = nullptr;
  bool eof = true;
  sqlite3_int64 row = 0;
};

// Every answer's table has the hidden source column and c1 to c1000; the SELECT names only the
// columns an answer has. The zeroed vtab starts with no error message.
int RowsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  std::string schema = "CREATE TABLE x(source HIDDEN";
  for (int i = 1; i <= kMaxColumns; ++i) schema += ", c" + std::to_string(i);
  schema += ")";
  int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) return rc;
  *out = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (!*out) return SQLITE_NOMEM;
  std::memset(*out, 0, sizeof(sqlite3_vtab));
  return SQLITE_OK;
}

int RowsDisconnect(sqlite3_vtab* vt) {
  sqlite3_free(vt);
  return SQLITE_OK;
}

// Takes only a usable equality on the hidden column 0, which orvex_odbc_rows(?1) produces, and
// hands its value to RowsFilter as argv[0]; omit spares SQLite testing it again. Any other plan is
// refused with SQLITE_CONSTRAINT.
int RowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; ++i)
    if (info->aConstraint[i].iColumn == 0 && info->aConstraint[i].op == SQLITE_INDEX_CONSTRAINT_EQ &&
        info->aConstraint[i].usable) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->estimatedCost = 1;
      return SQLITE_OK;
    }
  return SQLITE_CONSTRAINT;
}

int RowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* c = new (std::nothrow) RowsCursor();
  if (!c) return SQLITE_NOMEM;
  *out = c;
  return SQLITE_OK;
}

int RowsClose(sqlite3_vtab_cursor* c) {
  delete static_cast<RowsCursor*>(c);
  return SQLITE_OK;
}

// A failure of the driver's, told through SQLite in the form the session
// turns back into the engine's code; its records wait for the entry.
int RowsFailed(sqlite3_vtab_cursor* cursor, const Error& e) {
  NoteServerRecords(e.Code(), e.Detail(), e.Records());
  sqlite3_free(cursor->pVtab->zErrMsg);
  cursor->pVtab->zErrMsg = sqlite3_mprintf("orvex:%04X:%s", e.Code(), e.Detail().c_str());
  return SQLITE_ERROR;
}

int RowsNext(sqlite3_vtab_cursor* cursor) {
  auto* c = static_cast<RowsCursor*>(cursor);
  // Without rows the cursor stays at its end.
  if (!c->rows) return SQLITE_OK;
  try {
    c->eof = !c->rows->Next();
    // The first row gets rowid 1.
    ++c->row;
  } catch (const Error& e) {
    c->eof = true;
    return RowsFailed(cursor, e);
  } catch (const std::bad_alloc&) {
    // Out of memory returns without marking the end.
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int RowsFilter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = static_cast<RowsCursor*>(cursor);
  // A pointer with another tag, or no value, comes back null and the cursor is at its end at once;
  // otherwise the first row is read here.
  c->rows = argc > 0 ? static_cast<Rows*>(sqlite3_value_pointer(argv[0], kRowsModule)) : nullptr;
  c->eof = c->rows == nullptr;
  c->row = 0;
  return RowsNext(cursor);
}

int RowsEof(sqlite3_vtab_cursor* cursor) { return static_cast<RowsCursor*>(cursor)->eof; }

int RowsColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int i) {
  auto* c = static_cast<RowsCursor*>(cursor);
  // The hidden column, or a cursor without rows, sets no result, which SQLite reads as NULL; c1 is
  // values_[0].
  if (i == 0 || !c->rows) return SQLITE_OK;
  c->rows->Result(ctx, static_cast<std::size_t>(i - 1));
  return SQLITE_OK;
}

int RowsRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<RowsCursor*>(cursor)->row;
  return SQLITE_OK;
}

const sqlite3_module& RowsModule() {
  // Built once; callbacks left unset stay null.
  static const sqlite3_module m = [] {
    sqlite3_module x{};
    x.xConnect = RowsConnect;  // no xCreate: the table exists by its name alone
    x.xBestIndex = RowsBestIndex;
    x.xDisconnect = RowsDisconnect;
    x.xOpen = RowsOpen;
    x.xClose = RowsClose;
    x.xFilter = RowsFilter;
    x.xNext = RowsNext;
    x.xEof = RowsEof;
    x.xColumn = RowsColumn;
    x.xRowid = RowsRowid;
    return x;
  }();
  return m;
}

// Wraps in double quotes and doubles each one inside: a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

// ---------------------------------------------------------------- the database

OdbcDatabase::OdbcDatabase(const OdbcTarget& target, const std::string& userName, const std::string& password)
    : Database(std::string()), alias_(target.alias),
      conn_(std::make_shared<OdbcConnection>(target, userName, password)) {}

OdbcDatabase::~OdbcDatabase() = default;

bool OdbcDatabase::ReadOnly() const { return conn_->ReadOnly(); }

// The session is made on the first call and kept in Sql(); later calls return the same one with
// the rows module already registered.
std::shared_ptr<SqlSession> OdbcDatabase::Answers() {
  if (!Sql()) {
    auto s = std::make_shared<SqlSession>(PrivateDirectory(), std::string());
    // statements of users never run here: only the engine's own reads of the server's rows
    sqlite3_set_authorizer(s->Db(), nullptr, nullptr);
    if (sqlite3_create_module_v2(s->Db(), kRowsModule, &RowsModule(), nullptr, nullptr) != SQLITE_OK)
      Fail(ORVEX_ERR_NOMEMORY, "answers of a server");
    Sql() = std::move(s);
  }
  return Sql();
}

// Answers still reading are finished first, as with Execute, so no open statement of the driver's
// spans the change.
void OdbcDatabase::Begin(std::uint16_t isolation) {
  if (conn_->ReadOnly()) Fail(ORVEX_ERR_READONLY, alias_ + " is open read-only: it has no transactions");
  if (Sql()) Sql()->FinishReaders();
  conn_->Begin(isolation);
}

void OdbcDatabase::End(bool commit) {
  if (Sql()) Sql()->FinishReaders();
  conn_->End(commit);
}

bool OdbcDatabase::InTransaction() const { return conn_->InTransaction(); }

std::uint16_t OdbcDatabase::Isolation() const { return conn_->Isolation(); }

// Null when d is not an OdbcDatabase.
OdbcDatabase* AsOdbc(Database& d) { return dynamic_cast<OdbcDatabase*>(&d); }

// ---------------------------------------------------------------- statements

OdbcStatement::OdbcStatement(OdbcDatabase& db)
    : Statement(db.Answers()), conn_(db.Connection()), answers_(db.Answers()), alias_(db.Alias()) {}

OdbcStatement::~OdbcStatement() = default;

// prepared_ is cleared first, so a failed Prepare leaves the statement unprepared. The empty check
// runs on the marked text: " ;\n" fails, while a text of only a comment passes. Each name's value
// starts blank, so earlier bindings are lost.
void OdbcStatement::Prepare(const std::string& text) {
  prepared_ = false;
  names_.clear();
  markers_.clear();
  std::string sql = MarkParameters(text, names_, markers_);
  if (sql.find_first_not_of(" \t\r\n;") == std::string::npos) Fail(ORVEX_ERR_SQL, "the statement is empty");
  sql_ = std::move(sql);
  values_.assign(names_.size(), Param{});
  SetRowsAffected(-1);
  prepared_ = true;
}

void OdbcStatement::PrepareProcedure(const std::string& name) {
  Fail(ORVEX_ERR_NOTSUPPORTED, alias_ + ": stored procedures of the engine's own are files of a folder; call " + name +
                                   " in the server's own SQL instead");
}

std::uint16_t OdbcStatement::ParamCount() const {
  if (!prepared_) Fail(ORVEX_ERR_NOTPREPARED);
  return static_cast<std::uint16_t>(names_.size());
}

// Parameters are numbered from 1, in the order their names first appear.
const std::string& OdbcStatement::ParamName(std::uint16_t paramNo) const {
  if (paramNo < 1 || paramNo > ParamCount()) Fail(ORVEX_ERR_INVALIDPARAM, "parameter number");
  return names_[paramNo - 1u];
}

void OdbcStatement::BindParam(std::uint16_t paramNo, std::uint16_t fieldType, std::uint32_t length,
                              const void* value) {
  if (paramNo < 1 || paramNo > ParamCount()) Fail(ORVEX_ERR_INVALIDPARAM, "parameter number");
  // One value per name serves every marker of that name.
  values_[paramNo - 1u] = {fieldType, ParamValue(names_[paramNo - 1u], fieldType, length, value)};
}

OrvexHandle OdbcStatement::Execute() {
  if (!prepared_) Fail(ORVEX_ERR_NOTPREPARED);
  if (LiveAsked())
    Fail(ORVEX_ERR_NOTSUPPORTED, alias_ + ": answers of an SQL server are read-only; change its rows with "
                                          "UPDATE, INSERT and DELETE statements");
  const Api& api = TheApi();
  // the driver may serve one statement at a time: answers still reading are read first
  answers_->FinishReaders();
  SetRowsAffected(-1);
  SQLHSTMT st = conn_->NewStatement();
  bool handed = false;
  // The statement is freed here unless Rows has taken it; handed turns true only once it has.
  fw::TScopeExit free([&] {
    if (!handed) api.FreeHandle(SQL_HANDLE_STMT, st);
  });

  // the values as the driver takes them; they must stay put until it has run
  struct Bound {
    SQLBIGINT i = 0;
    double r = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN length = 0;
  };
  std::vector<Bound> bound(markers_.size());
  for (std::size_t k = 0; k < markers_.size(); ++k) {
    const Param& p = values_[markers_[k]];
    Bound& b = bound[k];
    SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
    SQLPOINTER data = nullptr;
    SQLULEN size = 1;
    const SqlValue& v = p.value;
    // A value of a kind the type cannot take binds as NULL, and so does a parameter never bound.
    b.length = SQL_NULL_DATA;
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    switch (p.type) {
      case ORVEX_FT_SMALLINT:
      case ORVEX_FT_INTEGER:
      case ORVEX_FT_WORD:
      case ORVEX_FT_AUTOINC:
        cType = SQL_C_SBIGINT, sqlType = SQL_INTEGER, data = &b.i;
        if (v.kind == SqlValue::Int) b.i = v.i, b.length = 0;
        break;
      case ORVEX_FT_BOOLEAN:
        cType = SQL_C_SBIGINT, sqlType = SQL_BIT, data = &b.i;
        if (v.kind == SqlValue::Int) b.i = v.i, b.length = 0;
        break;
      case ORVEX_FT_FLOAT:
      case ORVEX_FT_CURRENCY:
      case ORVEX_FT_BCD:
        cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, data = &b.r;
        if (v.kind == SqlValue::Real || v.kind == SqlValue::Int) b.r = v.kind == SqlValue::Real ? v.r : static_cast<double>(v.i), b.length = 0;
        break;
      case ORVEX_FT_DATE:
        cType = SQL_C_TYPE_DATE, sqlType = SQL_TYPE_DATE, data = &b.date, size = 10;
        // Takes text in year-month-day form with dashes; anything else stays NULL.
        if (v.kind == SqlValue::Text && std::sscanf(v.s.c_str(), "%u-%u-%u", &y, &mo, &d) == 3) {
          b.date = {static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(mo), static_cast<SQLUSMALLINT>(d)};
          b.length = 0;
        }
        break;
      case ORVEX_FT_TIME:
        cType = SQL_C_TYPE_TIME, sqlType = SQL_TYPE_TIME, data = &b.time, size = 8;
        if (v.kind == SqlValue::Text && std::sscanf(v.s.c_str(), "%u:%u:%u", &h, &mi, &s) == 3) {
          b.time = {static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(s)};
          b.length = 0;
        }
        break;
      case ORVEX_FT_DATETIME:
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, data = &b.stamp, size = 23;
        // Six fields are enough; milliseconds are optional and become nanoseconds by multiplying
        // by 1000000.
        if (v.kind == SqlValue::Text &&
            std::sscanf(v.s.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms) >= 6) {
          b.stamp = {static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(mo), static_cast<SQLUSMALLINT>(d),
                     static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(s),
                     ms * 1000000u};
          b.length = 0;
        }
        break;
      case ORVEX_FT_BYTES:
      case ORVEX_FT_VARBYTES:
      case ORVEX_FT_BLOB:
      case ORVEX_FT_GRAPHIC:
        cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
        if (v.kind == SqlValue::Blob || v.kind == SqlValue::Text) {
          // Points into values_, which stays unchanged while the statement runs; the size is at
          // least 1 so an empty value still has a column size.
          data = const_cast<char*>(v.s.data());
          size = std::max<SQLULEN>(v.s.size(), 1);
          b.length = static_cast<SQLLEN>(v.s.size());
        }
        break;
      default:  // texts, and a parameter never bound (blank)
        sqlType = p.type == ORVEX_FT_MEMO || p.type == ORVEX_FT_FMTMEMO ? SQL_LONGVARCHAR : SQL_VARCHAR;
        if (v.kind == SqlValue::Text) {
          data = const_cast<char*>(v.s.data());
          size = std::max<SQLULEN>(v.s.size(), 1);
          b.length = static_cast<SQLLEN>(v.s.size());
        }
        break;
    }
    // The buffer length is the value's length for data and 0 for NULL or fixed types.
    SQLRETURN r = api.BindParameter(st, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0,
                                    data, b.length > 0 ? b.length : 0, &b.length);
    if (!Ok(r)) FailOn(SQL_HANDLE_STMT, st, ORVEX_ERR_SERVER, "binding " + names_[markers_[k]]);
  }

  std::vector<SQLCHAR> text(sql_.begin(), sql_.end());
  text.push_back(0);
  bool stopped = false;
  SQLRETURN r = RunStoppable(st, [&] { return api.ExecDirect(st, text.data(), SQL_NTS); }, stopped);
  // A stopped statement that failed is reported as cancelled, and on a read-only connection its
  // work is undone; one that finished anyway goes on as usual.
  if (stopped && !Ok(r) && r != SQL_NO_DATA) {
    if (conn_->ReadOnly()) conn_->UndoWrites();
    FailServer(ORVEX_ERR_CANCELLED, Diagnostics(SQL_HANDLE_STMT, st), "the server was asked to stop the statement");
  }
  if (!Ok(r) && r != SQL_NO_DATA) FailOn(SQL_HANDLE_STMT, st, ORVEX_ERR_SERVER, "the statement");

  SQLSMALLINT columns = 0;
  if (!Ok(api.NumResultCols(st, &columns))) FailOn(SQL_HANDLE_STMT, st, ORVEX_ERR_SERVER, "the statement's columns");
  // SQL_NO_DATA from ExecDirect means a searched change that touched no rows, hence 0. On a
  // read-only database any statement without columns counts as a write and is undone, even one
  // that changed nothing. A count above INT32_MAX is clamped.
  if (columns == 0) {
    SQLLEN rows = -1;
    if (r != SQL_NO_DATA && !Ok(api.RowCount(st, &rows))) rows = -1;
    if (r == SQL_NO_DATA) rows = 0;
    if (conn_->ReadOnly()) {
      conn_->UndoWrites();
      Fail(ORVEX_ERR_READONLY, alias_ + " is open read-only (OPEN MODE READ ONLY): the statement was undone");
    }
    SetRowsAffected(rows < 0 ? -1 : static_cast<std::int32_t>(std::min<SQLLEN>(rows, INT32_MAX)));
    return 0;
  }
  // The virtual table has exactly kMaxColumns value columns.
  if (columns > kMaxColumns) Fail(ORVEX_ERR_SERVER, "an answer of more than " + std::to_string(kMaxColumns) + " columns");

  std::vector<Column> described(static_cast<std::size_t>(columns));
  std::vector<Field> fields;
  for (SQLSMALLINT i = 1; i <= columns; ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Ok(api.DescribeCol(st, static_cast<SQLUSMALLINT>(i), name, sizeof name, &nameLength, &type, &size, &decimals,
                            &nullable)))
      FailOn(SQL_HANDLE_STMT, st, ORVEX_ERR_SERVER, "describing a column");
    Column& c = described[static_cast<std::size_t>(i - 1)];
    c.field = FieldOf(reinterpret_cast<const char*>(name), type, size);
    c.sqlType = type;
  }
  // Two columns id and name give SELECT c1 AS "id", c2 AS "name" FROM orvex_odbc_rows(?1).
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < described.size(); ++i)
    select += (i ? ", c" : "c") + std::to_string(i + 1) + " AS " + QuotedName(described[i].field.name);
  select += std::string(" FROM ") + kRowsModule + "(?1)";
  for (const Column& c : described) fields.push_back(c.field);
  std::vector<const Field*> origins;
  for (const Field& f : fields) origins.push_back(&f);

  // Prepared before Rows takes the statement, so a failure here still leaves it to the guard.
  sqlite3_stmt* reader = answers_->Prepare(select);
  auto rows = std::make_unique<Rows>(conn_, st, std::move(described));
  handed = true;  // the rows own the statement from here on
  // SQLite now owns the Rows and deletes it with the deleter when the binding ends.
  sqlite3_bind_pointer(reader, 1, rows.release(), kRowsModule, [](void* p) { delete static_cast<Rows*>(p); });
  auto answer = std::make_unique<AnswerCursor>(answers_, reader, origins, true, std::nullopt, AnswerCursor::Holds{});
  return TheHandles().Add(std::move(answer));
}

}  // namespace orvex
