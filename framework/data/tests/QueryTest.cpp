// TQuery, TStoredProc and TDatabase's transactions over real tables.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "EngineLib.h"
#include "ErrorOf.h"
#include "Query.h"
#include "Scope.h"
#include "ScriptedMessages.h"
#include "Strings.h"

namespace fwtest {
namespace {

// Each test starts from a fresh Guests table of six guests. The expectations below rely on guest n
// having amount 1.5 × n, and on events 2, 3, 1 repeating from guest 1: event 1 is guests 3 and 6,
// event 2 is guests 1 and 4, event 3 is guests 2 and 5.
struct QueryTest : EngineTables {
  void SetUp() override {
    TTable* t = MakeGuests();
    Fill(t, 6);
  }

  TQuery* MakeQuery(const std::string& sql) {
    auto* q = new TQuery(owner.get());
    // The database name is the table directory itself, not a named database, so the query runs
    // outside any TDatabase transaction.
    q->SetDatabaseName(dir);
    q->SQL()->SetText(sql);
    return q;
  }

  std::vector<std::string> Column(TDataSet* d, const std::string& field) {
    std::vector<std::string> out;
    // Walks from First to Eof, so the data set is left past its last record.
    for (d->First(); !d->Eof(); d->Next()) out.push_back(d->FieldByName(field)->AsString());
    return out;
  }

  // A guest's amount as a table reads it.
  double Amount(int id) {
    // Uses a table of its own, outside any named database, so it shows what is stored rather than
    // what an open transaction sees.
    auto* t = new TTable(owner.get());
    t->SetDatabaseName(dir);
    t->SetTableName("Guests.db");
    t->Open();
    EXPECT_TRUE(t->Locate("ID", Variant(id), {}));
    double v = t->FieldByName("Amount")->AsFloat();
    delete t;
    return v;
  }

  void WriteProcedure(const std::string& name, const std::string& sql) {
    // A stored procedure is a file in the database directory holding its SQL; the name passed
    // includes the extension.
    std::ofstream(dir + "/" + name) << sql;
  }
};

TEST_F(QueryTest, OpenExecSQLAndRowsAffected) {
  TQuery* q = MakeQuery("SELECT Name, Amount FROM Guests WHERE EventID = :ev ORDER BY ID");
  ASSERT_EQ(q->ParamCount(), 1);
  EXPECT_EQ(q->Params()->Items(0)->Name(), "ev");
  q->ParamByName("ev")->SetAsInteger(2);
  q->Open();
  EXPECT_EQ(Column(q, "Name"), (std::vector<std::string>{"Guest 01", "Guest 04"}));
  EXPECT_EQ(q->FieldByName("Amount")->DataType(), ftFloat);
  // A SELECT reports -1 rows affected, and a query not asked to be live is read-only.
  EXPECT_EQ(q->RowsAffected(), -1);
  EXPECT_FALSE(q->CanModify());
  q->Close();

  TQuery* u = MakeQuery("UPDATE Guests SET Amount = Amount * 2 WHERE EventID = :ev");
  u->ParamByName("ev")->SetAsInteger(1);
  u->ExecSQL();
  EXPECT_EQ(u->RowsAffected(), 2);
  // Event 1 is guests 3 and 6, so two rows change, and guest 3's 4.5 doubles to 9.0.
  EXPECT_DOUBLE_EQ(Amount(3), 9.0);
  // Open of a statement that answers nothing runs it, then says so
  EXPECT_THROW(u->Open(), ENoResultSet);
  EXPECT_FALSE(u->Active());
  EXPECT_EQ(u->RowsAffected(), 2);
  // That Open ran the UPDATE a second time, doubling 9.0 to 18.0, and left the query closed.
  EXPECT_DOUBLE_EQ(Amount(3), 18.0);
  try {
    u->Open();
  } catch (const EDatabaseError& e) {
    // Caught through its EDatabaseError base; this Open runs the update once more.
    EXPECT_NE(dynamic_cast<const ENoResultSet*>(&e), nullptr);
  }

  // engine errors carry the engine's text
  TQuery* bad = MakeQuery("SELECT Nmae FROM Guests");
  try {
    bad->Open();
    FAIL() << "opened";
  } catch (const EDBEngineError& e) {
    // A misspelt column fails with the engine's SQL error code, and the engine's own message names
    // the column.
    EXPECT_EQ(e.ErrorCode(), ORVEX_ERR_SQL);
    EXPECT_NE(e.Message().find("no such column: Nmae"), std::string::npos) << e.Message();
  }
}

TEST_F(QueryTest, ChangingTheSQLMakesParamsAgainKeepingValues) {
  TQuery* q = MakeQuery("SELECT Name FROM Guests WHERE EventID = :ev");
  q->ParamByName("ev")->SetAsInteger(3);
  q->Prepare();
  q->Open();
  ASSERT_TRUE(q->Prepared());
  // Two look-alikes are mixed in: one inside a -- comment and one inside a quoted string, and
  // neither counts as a parameter.
  q->SQL()->SetText("SELECT Name FROM Guests WHERE EventID = :EV AND ID > :min -- :notaparam\n AND Name <> ':nor'");
  EXPECT_FALSE(q->Active());
  // Changing the text closes the query and drops its prepared statement.
  EXPECT_FALSE(q->Prepared());
  ASSERT_EQ(q->ParamCount(), 2);
  // The 3 set on 'ev' carries over to ':EV', so parameter names match without regard to case.
  EXPECT_EQ(q->ParamByName("ev")->AsInteger(), 3);
  EXPECT_FALSE(q->ParamByName("min")->Bound());
  try {
    q->Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    // Open with an unbound parameter fails before the statement runs, and the message names the
    // parameter.
    EXPECT_NE(std::string(e.Message()).find("No value for parameter 'min'"), std::string::npos) << e.Message();
  }
  q->ParamByName("min")->SetAsInteger(2);
  q->Open();
  // Event 3 is guests 2 and 5; ID > 2 leaves guest 5.
  EXPECT_EQ(Column(q, "Name"), (std::vector<std::string>{"Guest 05"}));
  // a parameter set blank matches nothing
  q->Close();
  // A null value counts as bound, so Open succeeds; ID > NULL is never true.
  q->ParamByName("min")->SetValue(Null());
  q->Open();
  EXPECT_TRUE(q->IsEmpty());

  // without ParamCheck the list stays as it was
  q->SetParamCheck(false);
  q->SQL()->SetText("SELECT Name FROM Guests WHERE ID = :other");
  // The old 'ev' and 'min' stay, and ':other' is not added.
  EXPECT_EQ(q->ParamCount(), 2);
}

// A query that runs a script, a statement a line, through the query's own
// cursor-creating step; the last statement's answer is its cursor.
class TScript : public TQuery {
  FW_CLASS(TScript, TQuery)
public:
  using TQuery::TQuery;
  // Counts every statement run over the object's life; Open does not reset it.
  int Runs = 0;

protected:
  hOrvexCursor CreateHandle() override {
    std::vector<std::string> lines;
    for (int i = 0; i < SQL()->Count(); ++i) lines.push_back(SQL()->Strings(i));
    auto restore = std::make_unique<TStringList>();
    restore->Assign(SQL());
    hOrvexCursor last = 0;
    for (const std::string& line : lines) {
      // Each earlier cursor is closed before the next line runs, so only the last statement's
      // cursor is handed back.
      if (last) Engine().CloseCursor(&last);
      SQL()->SetText(line);
      last = TQuery::CreateHandle();
      ++Runs;
    }
    // The whole script is put back, so SQL() reads after Open as it did before.
    SQL()->Assign(restore.get());
    return last;
  }
};
FW_IMPLEMENT_CLASS(TScript)

TEST_F(QueryTest, ASubclassRunsTheCursorStepOnceAStatement) {
  auto* q = new TScript(owner.get());
  q->SetDatabaseName(dir);
  // ParamCheck off keeps the SetText calls inside CreateHandle from rebuilding the parameter list.
  q->SetParamCheck(false);
  q->SQL()->SetText("UPDATE Guests SET Amount = 0 WHERE ID = 1\nDELETE FROM Guests WHERE ID = 6\n"
                    "SELECT count(*) AS N FROM Guests");
  q->Open();
  EXPECT_EQ(q->Runs, 3);
  // Three lines mean three runs; deleting guest 6 leaves a count of 5 in the last line's cursor.
  EXPECT_EQ(q->FieldByName("N")->AsInteger(), 5);
  EXPECT_DOUBLE_EQ(Amount(1), 0.0);
  q->Close();
  q->SQL()->SetText("UPDATE Guests SET Amount = 1\nUPDATE Guests SET Amount = 2 WHERE ID < 3");
  // Both lines are updates, so the last answers nothing; RowsAffected is that last statement's,
  // IDs 1 and 2.
  EXPECT_THROW(q->Open(), ENoResultSet);
  EXPECT_EQ(q->RowsAffected(), 2);
}

TEST_F(QueryTest, APreparedQueryRunsAgainWithNewValues) {
  TQuery* q = MakeQuery("SELECT count(*) AS N FROM Guests WHERE Amount > :a");
  q->Prepare();
  EXPECT_TRUE(q->Prepared());
  // Amounts run from 1.5 to 9.0: above 0 is all six, above 4 is guests 3 to 6, above 100 is none.
  for (auto [a, n] : std::vector<std::pair<double, int>>{{0, 6}, {4, 4}, {100, 0}}) {
    q->ParamByName("a")->SetAsFloat(a);
    q->Open();
    EXPECT_EQ(q->FieldByName("N")->AsInteger(), n) << a;
    q->Close();
    // Close keeps the statement prepared; only UnPrepare drops it.
    EXPECT_TRUE(q->Prepared());
  }
  q->UnPrepare();
  EXPECT_FALSE(q->Prepared());
}

TEST_F(QueryTest, UnsetParamsComeFromTheDataSourceAndFollowItsMoves) {
  auto* master = new TTable(owner.get());
  master->SetDatabaseName(dir);
  master->SetTableName("Guests.db");
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(master);
  master->Open();
  TQuery* q = MakeQuery("SELECT count(*) AS N FROM Guests WHERE EventID = :EventID AND ID <= :ID");
  // Neither parameter is set, so each takes the master's field of the same name, EventID and ID.
  q->SetDataSource(source);
  q->Open();
  // The master is on guest 1, event 2 and ID 1, which gives one guest.
  EXPECT_EQ(q->FieldByName("N")->AsInteger(), 1);
  master->MoveBy(3);  // guest 4, event 2: guests 1 and 4
  // The query follows the master's move without a new Open.
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->FieldByName("N")->AsInteger(), 2);
  // a parameter set wins over the field
  q->Close();
  q->ParamByName("ID")->SetAsInteger(1);
  q->Open();
  // ID now comes from the parameter and EventID still from guest 4: event 2 with ID ≤ 1 is guest 1
  // only.
  EXPECT_EQ(q->FieldByName("N")->AsInteger(), 1);
  delete source;
  // Destroying the data source clears the query's link to it.
  EXPECT_EQ(q->DataSource(), nullptr);
}

TEST_F(QueryTest, ALiveQueryIsEditedAndATableSeesIt) {
  TQuery* q = MakeQuery("SELECT ID, Name, Amount, Notes FROM Guests WHERE EventID = 2 ORDER BY Name DESC");
  q->SetRequestLive(true);
  q->Open();
  ASSERT_TRUE(q->CanModify());
  // Event 2 is guests 1 and 4; descending names put Guest 04 first.
  EXPECT_EQ(q->FieldByName("Name")->AsString(), "Guest 04");
  q->Edit();
  q->FieldByName("Amount")->SetAsFloat(99.5);
  q->FieldByName("Notes")->SetAsString("seen");
  q->Post();
  // Post writes through to Guests.db, as a separate table reads it.
  EXPECT_DOUBLE_EQ(Amount(4), 99.5);
  // the table's rules hold: the primary key
  q->Edit();
  q->FieldByName("ID")->SetAsInteger(1);
  // ID 1 belongs to another guest, so Post fails on the key, and the edit has to be cancelled
  // before the Append.
  EXPECT_THROW(q->Post(), EDBEngineError);
  q->Cancel();
  q->Append();
  q->FieldByName("ID")->SetAsInteger(7);
  q->FieldByName("Name")->SetAsString("Guest 07");
  q->Post();
  // The appended row counts with the two guests of event 2 in the query's own result.
  EXPECT_EQ(q->RecordCount(), 3);
  q->Close();
  auto* t = new TTable(owner.get());
  t->SetDatabaseName(dir);
  t->SetTableName("Guests.db");
  t->Open();
  ASSERT_TRUE(t->Locate("ID", Variant(7), {}));
  EXPECT_EQ(t->FieldByName("Name")->AsString(), "Guest 07");
  ASSERT_TRUE(t->Locate("ID", Variant(4), {}));
  EXPECT_EQ(t->FieldByName("Notes")->AsString(), "seen");

  // what cannot be live is read-only
  TQuery* j = MakeQuery("SELECT EventID, count(*) AS N FROM Guests GROUP BY EventID");
  j->SetRequestLive(true);
  j->Open();
  // A grouped result maps to no single table row, so asking for it live still gives a read-only
  // query.
  EXPECT_FALSE(j->CanModify());
}

TEST_F(QueryTest, AStoredProcedureWithParameters) {
  WriteProcedure("Raise.sql", "UPDATE Guests SET Amount = Amount + :delta\nWHERE EventID = :ev");
  WriteProcedure("ByEvent.SQL", "SELECT Name FROM Guests WHERE EventID = :ev ORDER BY ID");
  // Only files ending in .sql, in either case, are procedures, so Notes.txt is not listed.
  WriteProcedure("Notes.txt", "not a procedure");
  auto list = std::make_unique<TStringList>();
  Session().GetStoredProcNames(dir, list.get());
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Strings(0), "ByEvent");
  // Names come without their extension, ByEvent before Raise.
  EXPECT_EQ(list->Strings(1), "Raise");

  auto* p = new TStoredProc(owner.get());
  p->SetDatabaseName(dir);
  // The procedure is found though the name's case differs from the file's.
  p->SetStoredProcName("raise");
  p->Prepare();
  ASSERT_EQ(p->ParamCount(), 2);
  p->ParamByName("delta")->SetAsFloat(10);
  p->ParamByName("ev")->SetAsInteger(3);
  p->ExecProc();
  EXPECT_EQ(p->RowsAffected(), 2);
  // Event 3 is guests 2 and 5; guest 2's 3.0 plus 10 is 13.0.
  EXPECT_DOUBLE_EQ(Amount(2), 13.0);
  // Open of a procedure that answers nothing fails as TQuery's does.
  EXPECT_THROW(p->Open(), ENoResultSet);

  auto* s = new TStoredProc(owner.get());
  s->SetDatabaseName(dir);
  s->SetStoredProcName("ByEvent");
  s->Prepare();
  s->ParamByName("ev")->SetAsInteger(1);
  s->Open();
  EXPECT_EQ(Column(s, "Name"), (std::vector<std::string>{"Guest 03", "Guest 06"}));

  auto* missing = new TStoredProc(owner.get());
  missing->SetDatabaseName(dir);
  missing->SetStoredProcName("Notes");
  // A name whose file is not a .sql file cannot be prepared.
  EXPECT_THROW(missing->Prepare(), EDBEngineError);
}

TEST_F(QueryTest, TransactionsOfADatabaseCommitAndRollBack) {
  auto* db = new TDatabase(owner.get());
  db->SetDatabaseName("Party");
  // The named database Party points at the table directory through its PATH parameter; the queries
  // reach it by that name.
  db->Params()->Add("PATH=" + dir);
  db->SetTransIsolation(tiRepeatableRead);
  db->Open();
  EXPECT_FALSE(db->InTransaction());
  db->StartTransaction();
  EXPECT_TRUE(db->InTransaction());
  TQuery* u = MakeQuery("UPDATE Guests SET Amount = 0 WHERE ID = 1");
  u->SetDatabaseName("Party");
  u->ExecSQL();
  TQuery* r = MakeQuery("SELECT Amount FROM Guests WHERE ID = 1");
  r->SetDatabaseName("Party");
  r->Open();
  EXPECT_DOUBLE_EQ(r->FieldByName("Amount")->AsFloat(), 0.0);  // its own change
  r->Close();
  EXPECT_DOUBLE_EQ(Amount(1), 1.5);  // the tables outside it
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_DOUBLE_EQ(Amount(1), 1.5);

  db->StartTransaction();
  u->ExecSQL();
  // Transactions do not nest: a second start while one is open fails, as does a commit with none
  // open.
  EXPECT_THROW(db->StartTransaction(), EDBEngineError);
  db->Commit();
  // Once committed, the table outside reads guest 1's 0.0.
  EXPECT_DOUBLE_EQ(Amount(1), 0.0);
  EXPECT_THROW(db->Commit(), EDBEngineError);
}

// A statement that never ends is stopped by Escape, which the session asks
// the message service about while it runs; inside a transaction only the
// statement is undone, and the transaction goes on with its earlier changes.
TEST_F(QueryTest, EscapeStopsAStatementThatNeverEnds) {
  fw::test::ScriptedMessages messages;
  auto* db = new TDatabase(owner.get());
  db->SetDatabaseName("Party");
  db->Params()->Add("PATH=" + dir);
  db->Open();
  db->StartTransaction();
  TQuery* u = MakeQuery("UPDATE Guests SET Amount = 0 WHERE ID = 1");
  u->SetDatabaseName("Party");
  // This change is made before the endless statements, and the cancels must leave it in place.
  u->ExecSQL();
  const std::pair<const char*, const char*> endless[] = {
      {"a read", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"},
      {"a write", "INSERT INTO Guests(Name) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                  "SELECT 'Guest ' || x FROM c"},
  };
  for (const auto& [what, sql] : endless) {
    SCOPED_TRACE(what);
    messages->EscapeQuestions = 0;
    // Both values are reset for each statement, so the third time the session asks, the scripted
    // answer is Escape.
    messages->EscapeAt = 3;  // the user presses Escape after a while
    TQuery* q = MakeQuery(sql);
    q->SetDatabaseName("Party");
    const auto start = std::chrono::steady_clock::now();
    // ErrorOf runs the call and returns the message of the EDBEngineError it raises.
    const std::string error = fw::test::ErrorOf<EDBEngineError>([&] { q->Open(); });
    // Under a second, so the question is asked while the statement runs, not after it.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    // rfind at position 0 checks that the message starts with this text.
    EXPECT_EQ(error.rfind("Operation cancelled", 0), 0u) << error;
    EXPECT_EQ(messages->EscapeQuestions, 3);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(db->InTransaction());
    TQuery* r = MakeQuery("SELECT Amount, (SELECT count(*) FROM Guests) AS N FROM Guests WHERE ID = 1");
    r->SetDatabaseName("Party");
    r->Open();
    EXPECT_DOUBLE_EQ(r->FieldByName("Amount")->AsFloat(), 0.0);
    // The endless insert was undone, so there are still six guests, while the earlier update keeps
    // 0.0.
    EXPECT_EQ(r->FieldByName("N")->AsInteger(), 6);
    delete r;
  }
  db->Rollback();
  // Rolling back the transaction undoes the earlier update too, so the amount is 1.5 again.
  EXPECT_DOUBLE_EQ(Amount(1), 1.5);
}

// A query and a database named by a standard alias run on its directory;
// a table named without extension is of the alias's default driver.
TEST_F(QueryTest, ADatabaseNamedByAnAlias) {
  TConfigModeScope mode(Session(), cfmSession);
  Session().AddStandardAlias("Wedding", dir, "ZENTOR");
  // The alias is deleted however the test ends.
  TScopeExit drop([] { Session().DeleteAlias("Wedding"); });
  auto* db = new TDatabase(owner.get());
  db->SetDatabaseName("Wedding");
  db->Open();
  auto* second = new TTable(owner.get());
  second->SetDatabaseName(dir);
  second->SetTableName("Guests.dbf");
  second->FieldDefs()->Add("Name", ftString, 20);
  // A second table with the same base name but .dbf, holding only a Name field.
  second->CreateTable();
  // Unqualified Guests resolves to the .dbf table, that of the alias's default driver.
  TQuery* q = MakeQuery("INSERT INTO Guests VALUES ('in the second table')");
  q->SetDatabaseName("Wedding");
  q->ExecSQL();
  EXPECT_EQ(q->RowsAffected(), 1);
  TQuery* r = MakeQuery("SELECT count(*) AS N FROM \"Guests.db\"");
  // The alias name matches without regard to case.
  r->SetDatabaseName("wedding");
  r->Open();
  // The quoted full name reaches the six guests of Guests.db, which the insert did not touch.
  EXPECT_EQ(r->FieldByName("N")->AsInteger(), 6);
  r->Close();
  r->SQL()->SetText("SELECT Name FROM guests");
  r->Open();
  EXPECT_EQ(Column(r, "Name"), (std::vector<std::string>{"in the second table"}));
  r->Close();

  db->StartTransaction();
  q->SQL()->SetText("DELETE FROM \"Guests.db\" WHERE ID > 3");
  q->ExecSQL();
  db->Rollback();
  // The rolled-back delete left guest 6 with 9.0.
  EXPECT_DOUBLE_EQ(Amount(6), 9.0);
}

TEST_F(QueryTest, ThePrivateDirectoryGoesToTheEngine) {
  // A directory that does not exist is refused by the engine.
  EXPECT_THROW(Session().SetPrivateDir(dir + "/missing"), EDBEngineError);
  std::filesystem::create_directory(dir + "/private");
  Session().SetPrivateDir(dir + "/private");
  EXPECT_EQ(Session().PrivateDir(), dir + "/private");
  // Set back to empty so the session carries no private directory into later tests.
  Session().SetPrivateDir("");
}

}  // namespace
}  // namespace fwtest
