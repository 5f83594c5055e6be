// Statements that ask too much: answers far larger than memory keeps, values
// long enough to matter alone, statements that never end and are stopped by
// the session's cancel callback, inside a transaction and out of it.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "StatementTest.h"

using namespace enginetest;

namespace {

using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr const char* kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";

class StatementLimitsTest : public EngineTest {
public:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_OK(E().StartEngine(nullptr, &session));
    ASSERT_OK(CreateTable(db, "Tables.db", {{"TableNo", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}},
                          {{"", {1}, true}}));
    Stmt s(db);
    ASSERT_OK(s.Run("INSERT INTO Tables VALUES (1, 'Rose'), (2, 'Lily')"));
    privateDir = dir + "/private";
    std::filesystem::create_directory(privateDir);
    ASSERT_OK(E().SetPrivateDir(privateDir.c_str()));
  }
  void TearDown() override {
    E().SetPrivateDir(nullptr);
    E().StopEngine();
    EngineTest::TearDown();
  }
  long PrivateFiles() const {
    return std::distance(std::filesystem::directory_iterator(privateDir), std::filesystem::directory_iterator());
  }
  std::uint32_t InTransaction() {
    std::uint32_t v = 9;
    EXPECT_OK(E().GetProp(db, ORVEX_DB_IN_TRANSACTION, &v, sizeof v, nullptr));
    return v;
  }

  OrvexHandle session = 0;
  std::string privateDir;
};

// ---------------------------------------------------------------- cancelling

// The cancel callback of the tests: asked, it says stop from its stopAt-th
// question on; it counts the questions.
struct Canceller {
  int stopAt = 0;  // 0: never
  int asked = 0;
  static std::uint16_t Ask(std::uint16_t type, std::uintptr_t data, void* buffer) {
    auto* self = reinterpret_cast<Canceller*>(data);
    EXPECT_EQ(type, ORVEX_CB_CANCELSTMT);
    EXPECT_EQ(buffer, nullptr);
    ++self->asked;
    return self->stopAt && self->asked >= self->stopAt ? ORVEX_CB_STOP : ORVEX_CB_DEFAULT;
  }
};

struct Stopped {
  OrvexResult code;
  std::string text;
  double seconds;
};

Stopped RunStopped(hOrvexDb db, const std::string& sql) {
  const auto start = Clock::now();
  Stmt s(db);
  OrvexResult r = s.Run(sql);
  return {r, Text(r), std::chrono::duration<double>(Clock::now() - start).count()};
}

TEST_F(StatementLimitsTest, AStatementThatNeverEndsIsStoppedByTheCancelCallback) {
  Canceller cancel;
  ASSERT_OK(E().RegisterCallback(session, ORVEX_CB_CANCELSTMT, reinterpret_cast<std::uintptr_t>(&cancel), 0, nullptr,
                                 &Canceller::Ask));
  // a statement done before the first question is never asked about
  EXPECT_EQ(Query(db, "SELECT Name FROM Tables ORDER BY TableNo"), (Rows{"Rose", "Lily"}));
  EXPECT_EQ(cancel.asked, 0);

  cancel.stopAt = 3;
  Stopped endless = RunStopped(db, kEndless);
  EXPECT_EQ(endless.code, ORVEX_ERR_CANCELLED);
  EXPECT_EQ(endless.text.rfind("Operation cancelled", 0), 0u) << endless.text;
  EXPECT_EQ(cancel.asked, 3);
  EXPECT_LT(endless.seconds, 1.0);

  // a write that is a transaction of its own leaves nothing
  cancel.asked = 0;
  Stopped write = RunStopped(db, "INSERT INTO Tables WITH RECURSIVE c(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM c) "
                                 "SELECT x, 'T' FROM c");
  EXPECT_EQ(write.code, ORVEX_ERR_CANCELLED) << write.text;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Tables"), Rows{"2"});

  // without the callback the engine does not ask
  ASSERT_OK(E().RegisterCallback(session, ORVEX_CB_CANCELSTMT, 0, 0, nullptr, nullptr));
  cancel.asked = 0;
  EXPECT_EQ(Query(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                      "SELECT count(*) FROM c"),
            Rows{"300000"});
  EXPECT_EQ(cancel.asked, 0);
}

// Inside a transaction a stopped statement undoes only itself: the
// transaction stays open with its earlier changes. A write that writes no
// row for a second after it was asked to stop is stopped where it is, which
// takes the transaction with it, and says so.
TEST_F(StatementLimitsTest, AStoppedStatementInsideATransactionUndoesOnlyItself) {
  Canceller cancel;
  ASSERT_OK(E().RegisterCallback(session, ORVEX_CB_CANCELSTMT, reinterpret_cast<std::uintptr_t>(&cancel), 0, nullptr,
                                 &Canceller::Ask));
  ASSERT_OK(E().BeginTran(db, ORVEX_ISOLATION_READCOMMITTED));
  Stmt s(db);
  ASSERT_OK(s.Run("INSERT INTO Tables VALUES (3, 'Iris')"));

  struct Case {
    const char* what;
    std::string sql;
  };
  const Case cases[] = {
      {"a read", kEndless},
      {"an insert", "INSERT INTO Tables WITH RECURSIVE c(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM c) "
                    "SELECT x, 'T' FROM c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cancel.asked = 0;
    cancel.stopAt = 2;
    Stopped r = RunStopped(db, c.sql);
    EXPECT_EQ(r.code, ORVEX_ERR_CANCELLED) << r.text;
    EXPECT_LT(r.seconds, 1.0);
    EXPECT_EQ(InTransaction(), 1u);
    EXPECT_EQ(Query(db, "SELECT TableNo || Name FROM Tables ORDER BY TableNo"), (Rows{"1Rose", "2Lily", "3Iris"}));
  }

  // no row to stop at: the transaction goes with the statement
  cancel.asked = 0;
  cancel.stopAt = 2;
  Stopped r = RunStopped(db, std::string("DELETE FROM Tables WHERE TableNo IN (") + kEndless + ")");
  EXPECT_EQ(r.code, ORVEX_ERR_CANCELLED);
  EXPECT_NE(r.text.find("the transaction was rolled back"), std::string::npos) << r.text;
  EXPECT_EQ(InTransaction(), 0u);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Tables"), Rows{"2"});
  EXPECT_EQ(E().EndTran(db, 1), ORVEX_ERR_NOTRANSACTION);
}

// ---------------------------------------------------------------- answers and memory

// An answer whose columns are typed by their values is typed by all of them,
// however many there are: a column of numbers with a text at its very end
// is a text column, though most of it was in the private directory by then.
TEST_F(StatementLimitsTest, AnAnswerReadWholeIsTypedByEveryValueAndLongValuesComeBackWhole) {
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
      "SELECT i, CASE WHEN i = 300000 THEN 'twelve' ELSE i % 1000 END AS Mixed, printf('%.200c', 'y') AS Pad, "
      "CASE i WHEN 2 THEN printf('%.5000000c', 'm') WHEN 3 THEN zeroblob(6000000) END AS Big FROM n";
  Stmt s(db);
  hOrvexCursor c = 0;
  ASSERT_OK(s.Prepare(sql));
  ASSERT_OK(s.Exec(c));
  {
    Answer a(c);
    ASSERT_EQ(a.fields.size(), 4u);
    EXPECT_EQ(+a.Field(2).type, ORVEX_FT_STRING);
    EXPECT_EQ(+a.Field(2).size, 6);
    EXPECT_EQ(+a.Field(3).type, ORVEX_FT_STRING);
    EXPECT_EQ(+a.Field(4).type, ORVEX_FT_BLOB);
    EXPECT_EQ(a.Count(), 300000u);
    ASSERT_OK(a.Next());
    EXPECT_EQ(a.Row(), "1|1|" + std::string(200, 'y') + "|-");
    ASSERT_OK(a.Next());
    EXPECT_EQ(a.Blob(4), std::string(5000000, 'm'));
    ASSERT_OK(a.Next());
    EXPECT_EQ(a.Blob(4), std::string(6000000, '\0'));
    ASSERT_OK(E().SetToEnd(a.h));
    ASSERT_OK(a.Prior());
    EXPECT_EQ(a.Row(), "300000|twelve|" + std::string(200, 'y') + "|-");
    EXPECT_GT(PrivateFiles(), 0);
  }
  EXPECT_EQ(PrivateFiles(), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// The resident memory's high-water mark over what it was before.
class PeakMemory {
public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark back to the present
    base_ = Read("VmRSS:");
  }
  long GrowthMb() const { return (Read("VmHWM:") - base_) / 1024; }

private:
  static long Read(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
  }
  long base_ = 0;
};

// However large an answer, read whole or not, and however long its values,
// it keeps 32 MB in memory and the rest in the private directory. (SQLite
// spells a zero blob out in the row it gives, once: that much is its own.)
TEST_F(StatementLimitsTest, AnAnswerKeepsItsMemoryWhateverItsSize) {
  struct Case {
    const char* what;
    std::string sql;
    long sqliteMb;
  };
  const Case answers[] = {
      {"a million computed rows",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
       "SELECT i, 'Guest number ' || i AS Name, i * 0.5 AS Half FROM n",
       0},
      {"a million rows sorted by a text",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
       "SELECT i, 'Guest ' || (i * 7919 % 1000003) AS Name FROM n ORDER BY Name",
       0},
      {"one zero blob of 86 MB", "SELECT zeroblob(86399999) AS Photo FROM Tables WHERE TableNo = 1", 83},
  };
  for (const auto& [what, sql, sqliteMb] : answers) {
    SCOPED_TRACE(what);
    malloc_trim(0);
    PeakMemory peak;
    Stmt s(db);
    hOrvexCursor c = 0;
    ASSERT_OK(s.Prepare(sql));
    ASSERT_OK(s.Exec(c));
    Answer a(c);
    std::uint32_t n = 0;
    while (a.Next() == ORVEX_OK) ++n;
    EXPECT_GT(n, 0u);
    EXPECT_LT(peak.GrowthMb(), sqliteMb + 64);
  }
}
#endif

}  // namespace
