// Processes sharing one table: every write acknowledged to any of them is in
// the file afterwards, once, with its last value, and the file is sound; a
// process that uses a table is known to the others for as long as it does.
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "EngineTest.h"
#include "SharedTableRun.h"
#include "StatementTest.h"

using namespace enginetest;

namespace {

struct Mix {
  const char* name;
  int posts, statements, readers, churners, packers, kills;
};

std::string Said(const sharerun::Figures& f) {
  std::ostringstream os;
  os << f.processes << " processes, " << f.acknowledged << " acknowledged, " << f.present << " present, " << f.lost
     << " lost, " << f.phantoms << " refused but done, " << f.duplicates << " duplicate keys, " << f.falseCorrupt
     << " false corrupt, " << f.otherErrors << " other errors, packs " << f.packs << "/" << f.packsRefused
     << " refused; integrity_check: " << f.integrity << ";";
  for (const auto& [code, n] : f.codes) os << " " << Text(code) << " x" << n;
  return os.str();
}

class ShareTest : public EngineTest {
public:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_OK(CreateTable(db, "Guests", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}},
                          {{"", {1}, true}}));
  }
  void Add(Cursor& c, std::int32_t no) {
    auto rec = c.NewRecord();
    c.Put(rec, 1, no);
    ASSERT_OK(c.Append(rec));
  }
  std::string Count() { return Sqlite3(Path("Guests.db"), "SELECT count(*) FROM records;"); }
};

}  // namespace

// Another process that opens and closes the file removes its WAL when it
// finds no process holding SQLite's shared lock. A process that opened and
// closed a second cursor, or ran a statement, must still hold it, or its
// next post goes to a WAL that is gone.
TEST_F(ShareTest, WritesAfterASecondUseOfTheTableReachOtherProcesses) {
  const struct {
    const char* name;
    std::function<void(ShareTest&)> use;
  } uses[] = {
      {"a second cursor", [](ShareTest& t) { Cursor second(t.db, "Guests"); }},
      {"a statement",
       [](ShareTest& t) {
         Stmt s(t.db);
         EXPECT_OK(s.Run("SELECT count(*) FROM Guests"));
       }},
      {"emptying it by name", [](ShareTest& t) { EXPECT_OK(E().EmptyTable(t.db, 0, "Guests", nullptr)); }},
  };
  std::int32_t no = 0;
  for (const auto& u : uses) {
    Cursor c(db, "Guests");
    ASSERT_TRUE(c.ok());
    Add(c, ++no);
    u.use(*this);
    std::string before = Count();  // the other process opens and closes the file
    Add(c, ++no);
    EXPECT_EQ(Count(), std::to_string(c.Count())) << u.name << " (before: " << before << ")";
  }
}

TEST_F(EngineTest, ProcessesSharingATableLoseNoAcknowledgedWrite) {
  const Mix mixes[] = {
      // statements while another process opens and closes a cursor, and the statements' process killed
      {"churn", 0, 2, 0, 1, 0, 2},
      // statements while another process packs the table through restructure
      {"pack", 0, 1, 0, 0, 1, 0},
      // everything at once
      {"all", 2, 2, 1, 1, 1, 2},
  };
  for (const Mix& m : mixes) {
    sharerun::Plan plan;
    plan.dir = Path(m.name);
    ::mkdir(plan.dir.c_str(), 0755);
    plan.seconds = 3;
    plan.postWriters = m.posts;
    plan.statementWriters = m.statements;
    plan.readers = m.readers;
    plan.churners = m.churners;
    plan.packers = m.packers;
    plan.kills = m.kills;
    sharerun::Figures f = sharerun::Run(plan);
    EXPECT_TRUE(f.ok()) << m.name << ": " << Said(f);
    EXPECT_EQ(f.otherErrors, 0) << m.name << ": " << Said(f);
    EXPECT_GT(f.acknowledged, 0) << m.name << ": " << Said(f);
  }
}
