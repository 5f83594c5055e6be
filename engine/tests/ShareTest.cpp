// Processes sharing one table: every write acknowledged to any of them is in
// the file afterwards, once, with its last value, and the file is sound; a
// process that uses a table is known to the others for as long as it does.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "ChildProcess.h"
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

// What another program may not do to a table this one has open, by a
// cursor or by a statement that ran on it; the refusal says why and what helps.
TEST_F(ShareTest, ATableInUseIsNeitherPackedNorReplacedNorHeldAloneByAnotherProcess) {
  auto others = [this] {
    return fw::test::InChild([this] {
      std::string out;
      hOrvexDb other = 0;
      E().OpenDatabase(dir.c_str(), nullptr, &other);
      OrvexTableDesc d{};
      std::strcpy(d.name, "Guests");
      d.packFlag = 1;
      hOrvexCursor c = 0;
      // the code, and the end of its text, where the table's name stays when a long path is cut
      auto say = [&](const char* what, OrvexResult r) {
        std::string text = Text(r);
        std::size_t at = text.find("Guests.db");
        out += std::string(what) + ": " + std::to_string(r) + " " + (at == std::string::npos ? text : text.substr(at)) +
               "\n";
      };
      say("restructure", E().DoRestructure(other, 1, &d, nullptr, nullptr, nullptr, 0));
      say("delete", E().DeleteTable(other, "Guests", nullptr));
      say("create over", CreateTable(other, "Guests", {{"A", ORVEX_FT_INTEGER}}, {}, {}, "", 0, 1));
      say("open exclusively", E().OpenTable(other, "Guests", nullptr, nullptr, 0, ORVEX_SHARE_EXCLUSIVE, &c));
      return out;
    }).value_or("the other program failed");
  };
  const std::string inUse = std::to_string(ORVEX_ERR_TABLEINUSE) +
                            " Guests.db: another program has it open; close it there and try again\n";
  const std::string refused = "restructure: " + inUse + "delete: " + inUse + "create over: " + inUse +
                              "open exclusively: " + std::to_string(ORVEX_ERR_EXCLREFUSED) +
                              " Guests.db: another program has it open; close it there and try again\n";
  const struct {
    const char* name;
    std::function<void()> hold;
  } holders[] = {
      {"a cursor",
       [&] {
         Cursor c(db, "Guests");
         EXPECT_EQ(others(), refused);
       }},
      {"a statement that ran on it",
       [&] {
         {
           Stmt s(db);
           EXPECT_OK(s.Run("UPDATE Guests SET Name = 'x'"));
         }
         EXPECT_EQ(others(), refused);
         E().CloseDatabase(&db);  // its connection goes with it
         E().OpenDatabase(dir.c_str(), nullptr, &db);
       }},
      {"the sqlite3 program",
       [&] {
         // open until its input ends; it says when it has read the file
         const std::string ready = Path("ready");
         FILE* tool = ::popen(("sqlite3 '" + Path("Guests.db") + "' > '" + ready + "'").c_str(), "w");
         ASSERT_NE(tool, nullptr);
         std::fputs("SELECT count(*) FROM records;\n", tool);
         std::fflush(tool);
         for (int i = 0; i < 500 && ReadFile("ready").empty(); ++i) ::usleep(10000);
         EXPECT_EQ(others(), refused);
         ::pclose(tool);
       }},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    h.hold();
    // and once it lets go, the other program may
    std::string after = others();
    EXPECT_EQ(after.rfind("restructure: 0 No error", 0), 0u) << after;
    ASSERT_OK(CreateTable(db, "Guests", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}},
                          {{"", {1}, true}}, {}, "", 0, 1));
  }
}

// Within one program the refusals say that it is this one that holds the table.
TEST_F(ShareTest, RefusalsWithinOneProgramSaySo) {
  OrvexTableDesc d{};
  std::strcpy(d.name, "Guests");
  d.packFlag = 1;
  {
    Cursor c(db, "Guests");
    OrvexResult r = E().DoRestructure(db, 1, &d, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, ORVEX_ERR_TABLEINUSE);
    EXPECT_NE(Text(r).find("Guests.db: it is open in this program; close it first"), std::string::npos) << Text(r);
  }
  Cursor ex(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
  Stmt s(db);
  OrvexResult r = s.Run("SELECT * FROM Guests");
  EXPECT_EQ(r, ORVEX_ERR_TABLEINUSE);
  EXPECT_NE(Text(r).find("Guests.db: this program has it open exclusively; close it first"), std::string::npos)
      << Text(r);
}

// The ordinary ways a backup is restored or a sync tool replaces a file: a
// post then must not answer success into a file that is gone, and nothing
// of the old file's WAL may ever be read as the new file's.
TEST_F(ShareTest, ATableWhoseFileIsRemovedOrReplacedRefusesPostsAndLeavesTheNewFileWhole) {
  const struct {
    const char* name;
    const char* says;
    bool replaced;
  } cases[] = {{"removed", "removed", false}, {"replaced", "replaced", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_OK(CreateTable(db, "Spare", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}}, {{"", {1}, true}},
                          {}, "", 0, 1));
    {
      Cursor spare(db, "Spare");
      for (std::int32_t no = 1; no <= 3; ++no) Add(spare, no);
    }
    ASSERT_OK(CreateTable(db, "Guests", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}}, {{"", {1}, true}},
                          {}, "", 0, 1));
    {
      Cursor c(db, "Guests");
      for (std::int32_t no = 4; no <= 6; ++no) Add(c, no);
      if (k.replaced)
        ASSERT_EQ(::rename(Path("Spare.db").c_str(), Path("Guests.db").c_str()), 0);
      else
        ASSERT_EQ(::unlink(Path("Guests.db").c_str()), 0);
      auto rec = c.NewRecord();
      c.Put(rec, 1, 7);
      OrvexResult r = c.Append(rec);
      EXPECT_EQ(r, ORVEX_ERR_NOSUCHTABLE);
      EXPECT_NE(Text(r).find(k.says), std::string::npos) << Text(r);
      EXPECT_EQ(E().DeleteRecord(c.h, nullptr), ORVEX_ERR_NOSUCHTABLE);
    }  // and the cursor closes without harm
    struct stat st;
    EXPECT_NE(::stat(Path("Guests.db-wal").c_str(), &st), 0) << "the old file's WAL is left";
    if (k.replaced) {
      Cursor now(db, "Guests");
      ASSERT_TRUE(now.ok()) << Text(now.result);
      EXPECT_EQ(now.Ints(1), (std::vector<std::int32_t>{1, 2, 3}));
      EXPECT_EQ(Sqlite3(Path("Guests.db"), "PRAGMA integrity_check;"), "ok");
    } else {
      EXPECT_EQ(OpenAndScan("Guests"), ORVEX_ERR_NOSUCHTABLE);
    }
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
