// Databases on SQL servers through unixODBC, run alike on the tests'
// PostgreSQL server and on SQLite's ODBC driver: opening (with a password,
// refused, broken), statements and their answers, row counts, the server's
// errors with its own codes, transactions, and what stays closed.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Database.h"
#include "EngineLib.h"
#include "EngineTest.h"
#include "Exceptions.h"
#include "Fields.h"
#include "NuboDataSet.h"
#include "OdbcConfig.h"
#include "PgServer.h"
#include "Query.h"
#include "ScriptedMessages.h"
#include "Strings.h"
#include "Table.h"

namespace {

using namespace fw;
using fw::test::PgServer;

// The two drivers every parameterised test runs against; the suite below is instantiated with both
// values, so each TEST_P body runs twice, once with each driver's aliases.
enum class Kind { Postgres, Sqlite };

// Supplies the parameter's part of each test's name: Postgres for that value and Sqlite for any
// other.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Postgres ? "Postgres" : "Sqlite";
}

// An engine error's code, its entries' server codes and its whole text.
struct Failure {
  // Stays 0 when FailureOf's callable throws nothing, so an expected error code then fails the
  // comparison rather than the test crashing.
  OrvexResult code = 0;
  std::vector<int> natives;
  std::string text;
};

// Runs f and catches only EDBEngineError; any other exception, such as the EAbort of a cancelled
// login, passes through to the test.
template <typename F>
Failure FailureOf(F f) {
  try {
    f();
  } catch (const EDBEngineError& e) {
    Failure out{e.ErrorCode(), {}, e.Message()};
    // One server code per entry of the error, in the engine's entry order, so natives[0] is the
    // first entry.
    for (int i = 0; i < e.ErrorCount(); ++i) out.natives.push_back(e.Errors(i).NativeError());
    return out;
  }
  return {};
}

// Components made by the helpers are created with owner as their owner and are not deleted by the
// tests, so they live until TearDown destroys them.
class OdbcTest : public ::testing::TestWithParam<Kind> {
protected:
  void SetUp() override {
    // An empty socketDir means no server was started for this run; only the Postgres parameter
    // needs one.
    if (Pg() && PgServer::Get().socketDir.empty()) GTEST_FAIL() << "no PostgreSQL server: run the test through CTest";
    // The driver stays loaded: a connection over the network loads libraries
    // with thread-local data of their own, which the leak checker cannot scan
    // once they are unloaded.
    ::dlopen(FW_PG_ODBC_DRIVER, RTLD_NOW | RTLD_NODELETE);
    const PgServer& pg = PgServer::Get();
    // All three drivers are declared on every run, whichever parameter runs; the third names a
    // library that does not exist, for the broken-source test's gone case.
    odbc.Driver("PostgreSQL Test", FW_PG_ODBC_DRIVER).Driver("SQLite3 Test").Driver("Gone Driver", "/nonexistent/libgone.so");
    // The SQLite source's database file lies in the configuration's own folder.
    odbc.SourceWith("pg", "PostgreSQL Test", {{"Servername", pg.socketDir}, {"Port", pg.port}, {"Database", pg.database}})
        .SourceWith("lite", "SQLite3 Test", {{"Database", odbc.Folder() + "/lite.sqlite"}, {"Timeout", "2000"}})
        .SourceWith("gone", "Gone Driver", {});
    // The sources must be written out before any alias that names them is opened; the
    // broken-source test adds sources and writes again.
    odbc.Write();
    owner = std::make_unique<TComponent>(nullptr);
    // the session's aliases: the server's data source with a user of each kind
    Alias("Server", Pg() ? "pg" : "lite", Pg() ? pg.trusted : "");
    Alias("Secret", Pg() ? "pg" : "lite", Pg() ? pg.secret : "");
  }

  void TearDown() override {
    // The test's databases and queries are destroyed first, then the session drops whatever
    // connections are left.
    if (owner) owner->DestroyComponents();
    Session().DropConnections();
  }

  bool Pg() const { return GetParam() == Kind::Postgres; }
  std::string Driver() const { return Pg() ? "PostgreSQL Test" : "SQLite3 Test"; }

  // The mode defaults to READ/WRITE; the read-only test passes READ ONLY.
  void Alias(const std::string& name, const std::string& dsn, const std::string& user,
             const std::string& mode = "READ/WRITE") {
    TStringList params;
    params.Add("ODBC DSN=" + dsn);
    params.Add("USER NAME=" + user);
    params.Add("OPEN MODE=" + mode);
    // The alias is changed under a session-only configuration mode, held while scope lives.
    TConfigModeScope scope(Session(), {cfmSession});
    // Deleting an existing alias first lets a test redefine one name, as the broken-source test
    // does with Broken for each case.
    if (Session().IsAlias(name)) Session().DeleteAlias(name);
    Session().AddAlias(name, Driver(), &params);
  }

  // A name of this test process's own: the server is shared by the tests that run at once.
  std::string T(const std::string& name) const { return name + "_" + std::to_string(::getpid()); }

  // Open throws when the connection fails, so FailureOf can catch it; the database stays owned by
  // owner either way.
  TDatabase* Open(const std::string& alias = "Server") {
    auto* db = new TDatabase(owner.get());
    db->SetDatabaseName(alias);
    db->Open();
    return db;
  }

  // The query is only prepared in memory: callers set parameters, then Open or ExecSQL it.
  TQuery* Query(const std::string& sql, const std::string& alias = "Server") {
    auto* q = new TQuery(owner.get());
    q->SetDatabaseName(alias);
    q->SQL()->SetText(sql);
    return q;
  }

  // The query is freed as soon as it has run; only its row count is kept.
  int Exec(const std::string& sql, const std::string& alias = "Server") {
    std::unique_ptr<TQuery> q(Query(sql, alias));
    q->ExecSQL();
    return q->RowsAffected();
  }

  // Rows get ids 1 to rows, names "row N" and amounts N times 0.5; for rows = 3 that is (1, 'row
  // 1', 0.5), (2, 'row 2', 1), (3, 'row 3', 1.5). Dropping first lets a test call it again for a
  // fresh table.
  void MakeBig(int rows) {
    Exec("DROP TABLE IF EXISTS " + T("big"));
    Exec("CREATE TABLE " + T("big") + " (id integer PRIMARY KEY, name varchar(40), amount double precision)");
    // PostgreSQL counts with generate_series, SQLite with a recursive query; both insert the same
    // rows.
    Exec(Pg() ? "INSERT INTO " + T("big") + " SELECT g, 'row ' || g, g * 0.5 FROM generate_series(1, " +
                    std::to_string(rows) + ") g"
              : "INSERT INTO " + T("big") + " WITH RECURSIVE r(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM r WHERE g < " +
                    std::to_string(rows) + ") SELECT g, 'row ' || g, g * 0.5 FROM r");
  }

  fw::test::OdbcConfig odbc;
  std::unique_ptr<TComponent> owner;
};

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcTest, ::testing::Values(Kind::Postgres, Kind::Sqlite), KindName);

// ---------------------------------------------------------------- opening

TEST_P(OdbcTest, OpensWithTheAliasUserAndAsksForAPasswordOnlyWhereTheServerWantsOne) {
  // Dialogs asked while messages lives are answered from DialogAnswers in order and recorded in
  // Dialogs.
  fw::test::ScriptedMessages messages;
  TDatabase* db = Open();
  EXPECT_TRUE(db->Connected());
  EXPECT_TRUE(db->IsSQLBased());
  // The trusted user needs no password, so no dialog is shown.
  EXPECT_TRUE(messages->Dialogs.empty());

  // The secret user's password comes from the login dialog, its user name the alias's.
  messages->DialogAnswers.push_back([&](TDialogRequest& r) {
    r.Values["Password"] = PgServer::Get().password;
    return true;
  });
  TDatabase* secret = Open("Secret");
  EXPECT_TRUE(secret->Connected());
  if (Pg()) {
    ASSERT_EQ(messages->Dialogs.size(), 1u);
    EXPECT_EQ(messages->Dialogs[0].Kind, "Login");
    EXPECT_EQ(messages->Dialogs[0].Values["DatabaseName"], "Secret");
    EXPECT_EQ(messages->Dialogs[0].Values["UserName"], PgServer::Get().secret);
    // Creating a table as the secret user shows that the connection the dialog's password opened
    // can write.
    Exec("DROP TABLE IF EXISTS " + T("mine"), "Secret");
    Exec("CREATE TABLE " + T("mine") + " (id integer)", "Secret");
  } else {
    EXPECT_TRUE(messages->Dialogs.empty());  // no logins: nothing asked
  }
  secret->Close();

  // Cancel abandons the open quietly.
  messages->DialogAnswers.push_back([](TDialogRequest&) { return false; });
  auto* again = new TDatabase(owner.get());
  again->SetDatabaseName("Secret");
  if (Pg()) {
    EXPECT_THROW(again->Open(), EAbort);
    EXPECT_FALSE(again->Connected());
  }
}

TEST_P(OdbcTest, ARefusedLoginSaysSoWithTheServersMessage) {
  if (!Pg()) GTEST_SKIP() << "SQLite's driver has no logins to refuse";
  fw::test::ScriptedMessages messages;
  messages->DialogAnswers.push_back([](TDialogRequest& r) {
    r.Values["Password"] = "wrong";
    return true;
  });
  // The text carries both the engine's heading and the server's own message.
  Failure f = FailureOf([&] { Open("Secret"); });
  EXPECT_EQ(f.code, ORVEX_ERR_LOGINREFUSED);
  EXPECT_NE(f.text.find("Login refused by the server: Secret"), std::string::npos) << f.text;
  EXPECT_NE(f.text.find("password authentication failed"), std::string::npos) << f.text;
  // At least two entries, the first with a non-zero server code.
  ASSERT_GE(f.natives.size(), 2u);
  EXPECT_NE(f.natives[0], 0);

  // Without the prompt, the server's question is the answer.
  auto* db = new TDatabase(owner.get());
  db->SetDatabaseName("Secret");
  // With the prompt off no password is asked for or sent, and the server's demand for one becomes
  // ORVEX_ERR_PASSWORD.
  db->SetLoginPrompt(false);
  EXPECT_EQ(FailureOf([&] { db->Open(); }).code, ORVEX_ERR_PASSWORD);
}

// Each way a data source can be broken answers its own error, and none waits
// for ever: a server that takes the connection and never answers gives up at
// the login timeout.
TEST_P(OdbcTest, ABrokenDataSourceSaysWhatIsBrokenAndNeverHangs) {
  // A listening socket whose connections nobody reads: the driver connects, then waits until its
  // login timeout.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 from the zeroed address lets the kernel choose a free port, which getsockname reads
  // back.
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t len = sizeof at;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &len);
  // An empty folder given as the socket directory: no server's socket lies in it, so the
  // connection fails at once.
  std::filesystem::create_directories(odbc.Folder() + "/nobody-listens");
  odbc.SourceWith("pg-nowhere", "PostgreSQL Test", {{"Servername", odbc.Folder() + "/nobody-listens"}, {"Port", "5432"}})
      .SourceWith("pg-silent", "PostgreSQL Test", {{"Servername", "127.0.0.1"}, {"Port", std::to_string(ntohs(at.sin_port))}})
      .SourceWith("lite-nowhere", "SQLite3 Test", {{"Database", "/nonexistent/folder/x.sqlite"}});
  odbc.Write();
  struct Case {
    const char* dsn;
    OrvexResult code;
    const char* says;
  };
  // Each case names a data source, the engine code it must give and a fragment of its text;
  // SQLite's run has no server to hang or driver path to break.
  const std::vector<Case> cases =
      Pg() ? std::vector<Case>{{"no-such-source", ORVEX_ERR_NODATASOURCE, "Data source name not found"},
                               {"gone", ORVEX_ERR_ODBCDRIVER, "libgone.so"},
                               {"pg-nowhere", ORVEX_ERR_NOSERVER, "nobody-listens"},
                               {"pg-silent", ORVEX_ERR_NOSERVER, "timeout"}}
           : std::vector<Case>{{"no-such-source", ORVEX_ERR_NODATASOURCE, "Data source name not found"},
                               {"lite-nowhere", ORVEX_ERR_NOSERVER, "connect failed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dsn);
    Alias("Broken", c.dsn, Pg() ? PgServer::Get().trusted : "");
    auto start = std::chrono::steady_clock::now();
    Failure f = FailureOf([&] { Open("Broken"); });
    // The bound holds for the silent server as well, whose wait ends at the login timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_EQ(f.code, c.code) << f.text;
    EXPECT_NE(f.text.find(c.says), std::string::npos) << f.text;
  }
  ::close(silent);
}

// ---------------------------------------------------------------- statements and answers

TEST_P(OdbcTest, ASelectOfAHundredThousandRowsReadsToItsEnd) {
  // The returned database is not kept; the Server alias stays connected for the queries below.
  Open();
  MakeBig(100000);
  std::unique_ptr<TQuery> q(Query("SELECT id, name, amount FROM " + T("big") + " ORDER BY id"));
  q->Open();
  // A query's answer cannot be changed through it.
  EXPECT_FALSE(q->CanModify());
  EXPECT_EQ(q->FieldByName("id")->DataType(), ftInteger);
  EXPECT_EQ(q->FieldByName("name")->DataType(), ftString);
  // Taken from the column's varchar(40).
  EXPECT_EQ(q->FieldByName("name")->Size(), 40);
  EXPECT_EQ(q->FieldByName("amount")->DataType(), ftFloat);
  long count = 0;
  double sum = 0;
  for (; !q->Eof(); q->Next()) {
    ++count;
    sum += q->FieldByName("amount")->AsFloat();
  }
  EXPECT_EQ(count, 100000);
  // Amounts are 0.5 times each id, so the sum is 0.5 × 100000 × 100001 / 2 = 2500025000, exact in
  // a double.
  EXPECT_DOUBLE_EQ(sum, 0.5 * 100000.0 * 100001.0 / 2);
  // After reading to the end, Last and First still reach both ends of the answer.
  q->Last();
  EXPECT_EQ(q->FieldByName("name")->AsString(), "row 100000");
  q->First();
  EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
}

TEST_P(OdbcTest, ValuesComeAsTheirTypesAndParametersGoAsTheirs) {
  Open();
  const std::string t = T("kinds");
  Exec("DROP TABLE IF EXISTS " + t);
  Exec("CREATE TABLE " + t + " (i integer, s varchar(10), n numeric(8,2), d date, ts timestamp, m text, bl " +
       (Pg() ? "bytea" : "blob") + ", z integer)");
  std::unique_ptr<TQuery> ins(
      Query("INSERT INTO " + t + " VALUES (:i, :s, :n, :d, :ts, :m, :bl, :z)"));
  ins->ParamByName("i")->SetAsInteger(7);
  ins->ParamByName("s")->SetAsString("Grüße, 東京");
  ins->ParamByName("n")->SetAsFloat(2.5);
  ins->ParamByName("d")->SetAsDateTime(EncodeDate(2024, 5, 1));
  // The date type is set after the value so the parameter goes as a date, not a date and time.
  ins->ParamByName("d")->SetDataType(ftDate);
  ins->ParamByName("ts")->SetAsDateTime(EncodeDate(2024, 5, 1) + EncodeTime(14, 30, 0, 0));
  ins->ParamByName("m")->SetAsString(std::string(100000, 'x'));
  ins->ParamByName("m")->SetDataType(ftMemo);
  // The length 3 keeps the zero byte inside the string, so the blob must arrive with it.
  ins->ParamByName("bl")->SetAsString(std::string("\x01\x00\x02", 3));
  ins->ParamByName("bl")->SetDataType(ftBlob);
  // Cleared, given a type and marked bound: an integer NULL is sent.
  ins->ParamByName("z")->Clear();
  ins->ParamByName("z")->SetDataType(ftInteger);
  ins->ParamByName("z")->SetBound(true);
  ins->ExecSQL();
  EXPECT_EQ(ins->RowsAffected(), 1);

  std::unique_ptr<TQuery> q(Query("SELECT * FROM " + t + " WHERE i = :i"));
  q->ParamByName("i")->SetAsInteger(7);
  q->Open();
  ASSERT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName("i")->AsInteger(), 7);
  EXPECT_EQ(q->FieldByName("s")->AsString(), "Grüße, 東京");
  EXPECT_DOUBLE_EQ(q->FieldByName("n")->AsFloat(), 2.5);
  EXPECT_EQ(q->FieldByName("d")->DataType(), ftDate);
  EXPECT_EQ(q->FieldByName("d")->AsDateTime(), EncodeDate(2024, 5, 1));
  EXPECT_EQ(q->FieldByName("ts")->DataType(), ftDateTime);
  EXPECT_EQ(q->FieldByName("ts")->AsDateTime(), EncodeDate(2024, 5, 1) + EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(q->FieldByName("m")->DataType(), ftMemo);
  EXPECT_EQ(q->FieldByName("m")->AsString(), std::string(100000, 'x'));
  EXPECT_EQ(q->FieldByName("bl")->DataType(), ftBlob);
  EXPECT_EQ(q->FieldByName("bl")->AsString(), std::string("\x01\x00\x02", 3));
  EXPECT_TRUE(q->FieldByName("z")->IsNull());
  q->Next();
  EXPECT_TRUE(q->Eof());
}

TEST_P(OdbcTest, WritesReportTheRowsTheyChanged) {
  Open();
  MakeBig(1000);
  // MakeBig(1000) gives ids 1 to 1000: ids up to 250 are 250 rows, ids 991 to 1000 are 10, and no
  // id is below 0.
  EXPECT_EQ(Exec("UPDATE " + T("big") + " SET amount = 0 WHERE id <= 250"), 250);
  EXPECT_EQ(Exec("DELETE FROM " + T("big") + " WHERE id > 990"), 10);
  EXPECT_EQ(Exec("UPDATE " + T("big") + " SET amount = 1 WHERE id < 0"), 0);
}

TEST_P(OdbcTest, AFailingStatementShowsTheServersMessageAndCode) {
  Open();
  Failure f = FailureOf([&] { Exec("SELECT * FROM no_such_table"); });
  EXPECT_EQ(f.code, ORVEX_ERR_SERVER);
  ASSERT_GE(f.natives.size(), 2u);
  EXPECT_NE(f.natives[0], 0);  // the entry the error dialog shows first
  // PostgreSQL's SQLSTATE appears in brackets in the text; SQLite's driver gives its message
  // instead.
  EXPECT_NE(f.text.find(Pg() ? "[42P01]" : "no such table"), std::string::npos) << f.text;

  MakeBig(3);
  // Id 1 exists after MakeBig(3), so the insert breaks the primary key.
  Failure dup = FailureOf([&] { Exec("INSERT INTO " + T("big") + " VALUES (1, 'again', 0)"); });
  EXPECT_EQ(dup.code, ORVEX_ERR_SERVER);
  EXPECT_NE(dup.text.find(Pg() ? "[23505]" : "UNIQUE constraint failed"), std::string::npos) << dup.text;
  if (!Pg()) {
    EXPECT_EQ(dup.natives[0], 19);  // SQLite's own code for a constraint
  }
}

TEST_P(OdbcTest, ARolledBackTransactionLeavesNothingAndACommittedOneStays) {
  TDatabase* db = Open();
  MakeBig(10);
  // At each isolation level the delete of all ten rows is rolled back and the count is 10 again.
  for (TTransIsolation level : {tiDirtyRead, tiReadCommitted, tiRepeatableRead}) {
    db->SetTransIsolation(level);
    db->StartTransaction();
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(Exec("DELETE FROM " + T("big")), 10);
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    std::unique_ptr<TQuery> q(Query("SELECT count(*) AS n FROM " + T("big")));
    q->Open();
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 10);
  }
  db->StartTransaction();
  Exec("DELETE FROM " + T("big") + " WHERE id = 1");
  db->Commit();
  std::unique_ptr<TQuery> q(Query("SELECT count(*) AS n FROM " + T("big")));
  q->Open();
  EXPECT_EQ(q->FieldByName("n")->AsInteger(), 9);
  // After the commit no transaction is open, so a second Commit is refused.
  EXPECT_EQ(FailureOf([&] { db->Commit(); }).code, ORVEX_ERR_NOTRANSACTION);
}

// Escape reaches the server: the statement it works on is cancelled there,
// and the connection goes on serving the next one.
TEST_P(OdbcTest, ALongStatementIsCancelledOnTheServer) {
  Open();
  fw::test::ScriptedMessages messages;
  messages->EscapeAt = 4;  // the user presses Escape after a while
  // SQLite's recursive query has no end condition, so it runs until cancelled.
  const std::string forever =
      Pg() ? "SELECT pg_sleep(60)"
           : "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r";
  auto start = std::chrono::steady_clock::now();
  Failure f = FailureOf([&] {
    std::unique_ptr<TQuery> q(Query(forever));
    q->Open();
  });
  // Well below the 60 seconds of pg_sleep: the statement stopped on the server rather than
  // finishing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(f.code, ORVEX_ERR_CANCELLED) << f.text;
  EXPECT_GE(messages->EscapeQuestions, 4);
  // Escape is turned off before the follow-up query, which must answer normally on the same alias.
  messages->EscapeAt = 0;
  std::unique_ptr<TQuery> q(Query("SELECT 1 AS one"));
  q->Open();
  EXPECT_EQ(q->FieldByName("one")->AsInteger(), 1);
}

// ---------------------------------------------------------------- what stays closed

TEST_P(OdbcTest, TablesLiveAnswersAndWritesOfAReadOnlyDatabaseAreRefusedWithTheReason) {
  Open();
  MakeBig(5);
  auto* t = new TTable(owner.get());
  t->SetDatabaseName("Server");
  t->SetTableName(T("big"));
  // Opening a table cursor on the server's table is refused, not attempted.
  Failure table = FailureOf([&] { t->Open(); });
  EXPECT_EQ(table.code, ORVEX_ERR_NOTSUPPORTED);
  EXPECT_NE(table.text.find("table cursors on an SQL server's tables are not supported"), std::string::npos)
      << table.text;

  std::unique_ptr<TQuery> live(Query("SELECT * FROM " + T("big")));
  // A live answer is refused with a text that gives read-only as the reason.
  live->SetRequestLive(true);
  Failure refused = FailureOf([&] { live->Open(); });
  EXPECT_EQ(refused.code, ORVEX_ERR_NOTSUPPORTED);
  EXPECT_NE(refused.text.find("read-only"), std::string::npos) << refused.text;

  // Reader uses the same data source and user as Server but opens in READ ONLY mode.
  Alias("Reader", Pg() ? "pg" : "lite", Pg() ? PgServer::Get().trusted : "", "READ ONLY");
  Open("Reader");
  Failure write = FailureOf([&] { Exec("DELETE FROM " + T("big"), "Reader"); });
  // Only a refusal is required here; the count below shows the delete removed nothing.
  EXPECT_NE(write.code, ORVEX_OK);
  std::unique_ptr<TQuery> q(Query("SELECT count(*) AS n FROM " + T("big"), "Reader"));
  q->Open();
  EXPECT_EQ(q->FieldByName("n")->AsInteger(), 5);
}

}  // namespace
