// Query by example on real tables, through the statement entries: each
// construct's records, changes with and without the auxiliary tables,
// blanks as zero, rows affected, the tables' rules, errors with their line
// and cell, the statement's properties, and random texts.
#include <filesystem>
#include <random>

#include "QbeCases.h"
#include "StatementTest.h"

using namespace enginetest;
using namespace qbetest;

namespace {

using Rows = std::vector<std::string>;

// Turns one sample cell into SQL literal text by the field's type. An empty cell becomes NULL. A
// graphic field always gets the same two-byte blob, whatever the cell holds. String, memo, date
// and time kinds are quoted. Anything else, such as numbers and logicals, goes in exactly as
// written.
std::string Literal(const FieldDef& f, const std::string& v) {
  if (v.empty()) return "NULL";
  if (f.type == ORVEX_FT_GRAPHIC) return "X'0102'";
  if (f.type == ORVEX_FT_STRING || f.type == ORVEX_FT_MEMO || f.type == ORVEX_FT_DATE || f.type == ORVEX_FT_TIME ||
      f.type == ORVEX_FT_DATETIME) {
    std::string out = "'";
    // Each single quote is doubled so the cell stays one value: "'); DROP TABLE Guests; --"
    // becomes "'''); DROP TABLE Guests; --'", which is why Guests still has its eight rows after
    // the inserts.
    for (char c : v) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }
  return v;
}

// The sample rows as one INSERT; fields before first are the engine's to fill.
std::string InsertAll(const char* table, const std::vector<FieldDef>& fields, std::size_t first,
                      const std::vector<std::vector<std::string>>& rows) {
  // Row cell i - first fills field i, so each row must have at least fields.size() - first cells.
  // Two rows for fields A and B give INSERT INTO T("A", "B") VALUES (1, 'x'), (2, 'y').
  std::string names, values;
  for (std::size_t i = first; i < fields.size(); ++i)
    names += (i > first ? ", \"" : "\"") + std::string(fields[i].name) + "\"";
  for (const auto& row : rows) {
    std::string one;
    for (std::size_t i = first; i < fields.size(); ++i) one += (i > first ? ", " : "") + Literal(fields[i], row[i - first]);
    // An empty values string marks the first row, which opens with "(" rather than ", (".
    values += (values.empty() ? "(" : ", (") + one + ")";
  }
  return std::string("INSERT INTO ") + table + "(" + names + ") VALUES " + values;
}

// Each test starts from freshly created and filled Guests and Tables, with the engine's private
// directory set. Run executes a QBE text, and Kept reads the auxiliary tables that changes leave
// in that directory.
class QbeTest : public EngineTest {
public:
  void SetUp() override {
    EngineTest::SetUp();
    std::vector<FieldSpec> guests, tables;
    for (const FieldDef& f : GuestFields()) guests.push_back({f.name, f.type, f.size, f.decimals});
    for (const FieldDef& f : TableFields()) tables.push_back({f.name, f.type, f.size, f.decimals});
    // City is indexed: a query that read through the index would come in its order
    ASSERT_OK(CreateTable(db, "Guests.db", guests, {{"", {1}, true}, {"ByCity", {3}}}));
    ASSERT_OK(CreateTable(db, "Tables.db", tables, {{"", {1}, true}}));
    Stmt s(db);
    // Guests starts at field 1, so field 0, Id, is numbered by the engine: eight sample rows leave
    // 9 as the next number. Tables fills every field from 0.
    ASSERT_OK(s.Run(InsertAll("Guests", GuestFields(), 1, GuestRows())));
    ASSERT_OK(s.Run(InsertAll("Tables", TableFields(), 0, TableRows())));
    // The directory must exist before SetPrivateDir, because Deleted, Changed and Inserted are
    // written there.
    privateDir = dir + "/private";
    std::filesystem::create_directory(privateDir);
    ASSERT_OK(E().SetPrivateDir(privateDir.c_str()));
  }
  void TearDown() override {
    // The private directory is reset before the base fixture's teardown runs.
    E().SetPrivateDir(nullptr);
    EngineTest::TearDown();
  }

  // A success has code ORVEX_OK and an empty error. The rows are filled only when Exec handed back
  // a cursor.
  struct Result {
    OrvexResult code = ORVEX_OK;
    std::string error;  // the engine's text for the code
    bool answered = false;
    Rows rows;
    // Stays -1 when Prepare or Exec failed. Queries report -1 too, as the construct test expects.
    std::int32_t affected = -1;
  };
  // Runs a text with the statement's two properties (-1: left as they are).
  Result Run(const std::string& text, int blanksAsZero = -1, int auxiliary = -1) {
    Result out;
    Stmt s(db, ORVEX_LANG_QBE);
    // A new statement is made for each call and the properties are set before Prepare, so nothing
    // carries over from one run to the next.
    if (blanksAsZero >= 0) EXPECT_OK(E().SetProp(s.h, ORVEX_STMT_BLANKZERO, static_cast<std::uint64_t>(blanksAsZero)));
    if (auxiliary >= 0) EXPECT_OK(E().SetProp(s.h, ORVEX_STMT_AUXTABLES, static_cast<std::uint64_t>(auxiliary)));
    hOrvexCursor c = 0;
    // Exec runs only after a successful Prepare. Either failure returns at once with its text,
    // answered false and affected -1.
    out.code = s.Prepare(text);
    if (out.code == ORVEX_OK) out.code = s.Exec(c);
    if (out.code != ORVEX_OK) {
      out.error = Text(out.code);
      return out;
    }
    out.affected = s.RowsAffected();
    // The cursor is nonzero only for a query. Deletes, updates and inserts leave it 0, so answered
    // stays false for them.
    if (c) {
      out.answered = true;
      Answer a(c);
      // Each row comes back as one string with its fields joined by "|", as the expectations below
      // show.
      out.rows = a.Rows();
    }
    return out;
  }
  // A query of the private directory, where the auxiliary tables are.
  Rows Kept(const std::string& sql) {
    // A second database handle on the private directory is opened and closed around each query.
    // Because it does not stay open, the auxiliary tables do not stay in use, and an open
    // auxiliary table makes the next change refuse.
    hOrvexDb p = 0;
    EXPECT_OK(E().OpenDatabase(privateDir.c_str(), nullptr, &p));
    Rows r = Query(p, sql);
    E().CloseDatabase(&p);
    return r;
  }
  // Looks for the file itself, so it can show that a table was never made.
  bool KeptExists(const char* file) const { return std::filesystem::exists(privateDir + "/" + file); }

  std::string privateDir;
};

}  // namespace

// Every construct runs with the default properties; a query answers rows and reports no rows
// affected.
TEST_F(QbeTest, EachConstructAnswersItsRecords) {
  for (const Case& c : Constructs()) {
    SCOPED_TRACE(c.what);
    Result r = Run(c.text);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.rows, c.answer);
    EXPECT_EQ(r.affected, -1);
  }
  // the SQL text was only ever a value
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Guests"), (Rows{"8"}));
}

TEST_F(QbeTest, DeletesKeepTheirRecordsOnlyWhenAskedAndReplaceThemEachTime) {
  // With auxiliary tables off, the three Oslo guests go and no Deleted.db appears.
  Result plain = Run(Qbe({"Guests | City", "D.     | Oslo"}));
  EXPECT_EQ(plain.error, "");
  EXPECT_FALSE(plain.answered);
  EXPECT_EQ(plain.affected, 3);
  EXPECT_EQ(Query(db, "SELECT Id, Name FROM Guests ORDER BY Id"),
            (Rows{"2|Bo", "4|Di", "5|ann", "6|O\"Hara", "7|'); DROP TABLE Guests; --"}));
  EXPECT_FALSE(KeptExists("Deleted.db"));

  // the records another table selects, kept with the table's own fields
  Result kept = Run(Qbe({"Guests | Seat", "D.     | _t", "", "Tables | No | Room", "       | _t | Garden"}), -1, 1);
  EXPECT_EQ(kept.error, "");
  EXPECT_FALSE(kept.answered);
  EXPECT_EQ(kept.affected, 2);
  EXPECT_EQ(Kept("SELECT Id, Name, Age, Notes FROM Deleted"), (Rows{"2|Bo|41|-", "5|ann|34|-"}));
  {
    hOrvexDb p = 0;
    ASSERT_OK(E().OpenDatabase(privateDir.c_str(), nullptr, &p));
    {
      Cursor guests(db, "Guests.db"), deleted(p, "Deleted.db");
      // Field by field, the kept table has the same names, types and sizes as Guests.
      ASSERT_EQ(deleted.fields.size(), guests.fields.size());
      for (std::size_t i = 0; i < guests.fields.size(); ++i) {
        EXPECT_STREQ(deleted.fields[i].name, guests.fields[i].name);
        EXPECT_EQ(deleted.fields[i].type, guests.fields[i].type);
        EXPECT_EQ(deleted.fields[i].size, guests.fields[i].size);
      }
    }
    E().CloseDatabase(&p);
  }

  // the next delete replaces them
  EXPECT_EQ(Run(Qbe({"Guests | Name", "D.     | Di"}), -1, 1).affected, 1);
  EXPECT_EQ(Kept("SELECT Name FROM Deleted"), (Rows{"Di"}));

  // a kept table that is open refuses the query, which changes nothing
  {
    hOrvexDb p = 0;
    ASSERT_OK(E().OpenDatabase(privateDir.c_str(), nullptr, &p));
    {
      Cursor open(p, "Deleted.db");
      ASSERT_TRUE(open.ok());
      // Inside the quoted cell "" stands for one quote, so this deletes O"Hara. The checks after
      // the block show that O"Hara stays and Deleted still holds Di.
      Result refused = Run(Qbe({"Guests | Name", R"(D.     | "O""Hara")"}), -1, 1);
      EXPECT_EQ(refused.code, ORVEX_ERR_TABLEINUSE) << refused.error;
    }
    E().CloseDatabase(&p);
  }
  EXPECT_EQ(Query(db, "SELECT Name FROM Guests ORDER BY Id"), (Rows{"O\"Hara", "'); DROP TABLE Guests; --"}));
  EXPECT_EQ(Kept("SELECT Name FROM Deleted"), (Rows{"Di"}));
}

TEST_F(QbeTest, UpdatesKeepTheOldValuesAndInsertsTheNumberedRecords) {
  // The a* pattern matches both Ann and ann. Changed keeps their values from before the update.
  Result u = Run(Qbe({"Guests | Name | City", "U.     | a*   | TO Paris"}), -1, 1);
  EXPECT_EQ(u.error, "");
  EXPECT_FALSE(u.answered);
  EXPECT_EQ(u.affected, 2);
  EXPECT_EQ(Kept("SELECT Id, Name, City FROM Changed"), (Rows{"1|Ann|Oslo", "5|ann|Tromsø"}));
  EXPECT_EQ(Query(db, "SELECT Name FROM Guests WHERE City = 'Paris' ORDER BY Id"), (Rows{"Ann", "ann"}));

  // from another table's fields; without the auxiliary tables the kept ones stay
  Result from = Run(Qbe({"Guests | Name | City", "U.     | _h   | TO _r", "", "Tables | Host | Room",
                         "       | _h   | _r"}));
  EXPECT_EQ(from.error, "");
  EXPECT_EQ(from.affected, 3);
  EXPECT_EQ(Query(db, "SELECT Name, City FROM Guests WHERE Id <= 4 ORDER BY Id"),
            (Rows{"Ann|Hall", "Bo|Garden", "Cy|Oslo", "Di|Hall"}));
  EXPECT_EQ(Kept("SELECT Name FROM Changed"), (Rows{"Ann", "ann"}));

  // a record of values, numbered by the engine, its date read as the system writes dates
  Result one = Run(Qbe({"Guests | Name | City   | Born", "I.     | Zoe  | Bergen | 2/3/2001"}), -1, 1);
  EXPECT_EQ(one.error, "");
  EXPECT_FALSE(one.answered);
  EXPECT_EQ(one.affected, 1);
  // The eight sample guests make 9 the engine's number for Zoe.
  EXPECT_EQ(Kept("SELECT Id, Name, City FROM Inserted"), (Rows{"9|Zoe|Bergen"}));
  // 2/3/2001 is read month first, so it is stored as 2001-02-03.
  EXPECT_EQ(Query(db, "SELECT Born || '' FROM Guests WHERE Name = 'Zoe'"), (Rows{"2001-02-03"}));

  // one record for each match of the other block
  Result each = Run(Qbe({"Guests | Name | City", "I.     | _h   | _r", "", "Tables | Host | Room", "       | _h   | _r"}),
                    -1, 1);
  EXPECT_EQ(each.error, "");
  EXPECT_EQ(each.affected, 4);
  EXPECT_EQ(Kept("SELECT Name, City FROM Inserted ORDER BY Name"),
            (Rows{"Ann|Hall", "Bo|Garden", "Di|Hall", "Zed|Attic"}));
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Guests"), (Rows{"13"}));
}

TEST_F(QbeTest, ChangesKeepTheTablesRulesAndLocks) {
  // a key that is taken: nothing is inserted, nothing is kept
  Result one = Run(Qbe({"Tables | No | Host", "I.     | 1  | Eve"}), -1, 1);
  // The message names the table file and the key field.
  EXPECT_EQ(one.code, ORVEX_ERR_KEYVIOL) << one.error;
  EXPECT_EQ(one.error, "Key violation: Tables.db: No");
  Result each = Run(Qbe({"Tables | No | Host", "I.     | _s | _n", "", "Guests | Name | Seat | Rsvp",
                         "       | _n   | _s   | False"}),
                    -1, 1);
  // Every Tables No is already taken, so the whole insert fails. Tables keeps its four rows, and
  // because no Inserted.db exists, a refused insert keeps nothing.
  EXPECT_EQ(each.code, ORVEX_ERR_KEYVIOL) << each.error;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Tables"), (Rows{"4"}));
  EXPECT_FALSE(KeptExists("Inserted.db"));

  // the engine numbers its field; a value that does not fit is refused at its cell
  EXPECT_EQ(Run(Qbe({"Guests | Id", "U.     | TO 5"})).error, "QBE syntax error: line 3, cell 2: Id is numbered by the engine");
  EXPECT_EQ(Run(Qbe({"Guests | Name | Age", "U.     | Bo   | TO 99999"})).error,
            "QBE syntax error: line 3, cell 3: \"99999\" is out of the range of Age");

  // a table held exclusively elsewhere
  Cursor held(db, "Guests.db", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(Run(Qbe({"Guests | Name", "       | P."})).code, ORVEX_ERR_TABLEINUSE);
}

TEST_F(QbeTest, BlanksCountAsZeroOnlyWhenAsked) {
  const std::string young = Qbe({"Guests | Name | Age", "       | P.   | <10"});
  // With the property at its default, which is 0, a blank Age is not below 10. Set to 1, Cy's
  // blank Age counts as 0, so Cy joins.
  EXPECT_EQ(Run(young).rows, (Rows{"Di"}));
  EXPECT_EQ(Run(young, 0).rows, (Rows{"Di"}));
  EXPECT_EQ(Run(young, 1).rows, (Rows{"Cy", "Di"}));
  // a blank number is still blank
  EXPECT_EQ(Run(Qbe({"Guests | Name | Age", "       | P.   | BLANK"}), 1).rows, (Rows{"Cy"}));
}

TEST_F(QbeTest, MalformedTextsAreRefusedWithTheirLineAndCell) {
  struct Bad {
    std::string text;
    const char* error;
  };
  const std::vector<Bad> bad = {
      {"SELECT * FROM Guests", "QBE syntax error: line 1, cell 1: expected the word Query alone on the first line"},
      {Qbe({"Guests | Name | City", "       | P.   | Oslo | x"}),
       "QBE syntax error: line 3, cell 4: the row has more cells than its header's 3"},
      {Qbe({"Guests | Name", "Q.     | P."}),
       "QBE syntax error: line 3, cell 1: unknown command \"Q.\": expected D., I., U. or nothing"},
      {Qbe({"Guests | Name", "       | P.SORT."}), "QBE syntax error: line 3, cell 2: unknown term \"P.SORT.\""},
      {Qbe({"Guests | Name | Seat", "       | P.   | two"}), "QBE syntax error: line 3, cell 3: \"two\" is not a number (Seat)"},
      {Qbe({"Guests | Name", "       | P.", "", "../Guests.db | Name", "             | Ann"}),
       "QBE syntax error: line 5, cell 1: no table named \"../Guests.db\""},
      {Qbe({"Guests | Name | Town", "       | P.   | Oslo"}),
       "QBE syntax error: line 2, cell 3: no field named \"Town\" in \"Guests\""},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    Result r = Run(b.text);
    // Every malformed text is refused as a QBE syntax error with the exact message, naming the
    // line and cell.
    EXPECT_EQ(r.code, ORVEX_ERR_QBESYNTAX);
    EXPECT_EQ(r.error, b.error);
  }
  // limits of the SQL a text becomes are the text's, refused at its cell
  std::string ors = "a", values = "a";
  // This makes 3001 alternatives. The values string has 33001 comma-separated values, above the
  // 32766 allowed, and the pattern has 60001 bytes, above 50000.
  for (int i = 0; i < 3000; ++i) ors += " OR a";
  for (int i = 0; i < 33000; ++i) values += ",a";
  std::vector<std::string> blocks = {"Guests | Name", "       | P."};
  for (int i = 0; i < 64; ++i) blocks.insert(blocks.end(), {"", "Guests | Name", "       | a"});
  const std::pair<std::string, const char*> tooLarge[] = {
      {Qbe({"Guests | Name | City", "       | P.   | " + std::string(60000, 'o') + "*"}),
       "QBE syntax error: line 3, cell 3: the pattern is too long: at most 50000 bytes"},
      {Qbe({"Guests | Name | City", "       | P.   | " + values}),
       "QBE syntax error: line 3, cell 3: a text holds at most 32766 values"},
      {Qbe(blocks), "QBE syntax error: line 194, cell 1: a query joins at most 64 blocks"},
  };
  for (const auto& [text, error] : tooLarge) {
    Stmt s(db, ORVEX_LANG_QBE);
    OrvexResult r = s.Prepare(text);
    // Only Prepare is called here: the limits are refused before any execution.
    EXPECT_EQ(r, ORVEX_ERR_QBESYNTAX);
    EXPECT_EQ(Text(r), error);
  }
  // and many alternatives are no more than many
  Result many = Run(Qbe({"Guests | Name | City", "       | P.   | " + ors + " OR Oslo"}));
  EXPECT_EQ(many.error, "");
  EXPECT_EQ(many.rows.size(), 3u);
  // a text refused leaves nothing to execute
  Stmt s(db, ORVEX_LANG_QBE);
  EXPECT_EQ(s.Prepare(Qbe({"Guests | Name", "       | P."})), ORVEX_OK);
  // A failed Prepare drops the text prepared before it, so Exec then reports NOTPREPARED rather
  // than running the old query.
  EXPECT_EQ(s.Prepare("Query"), ORVEX_ERR_QBESYNTAX);
  hOrvexCursor c = 0;
  EXPECT_EQ(s.Exec(c), ORVEX_ERR_NOTPREPARED);
}

TEST_F(QbeTest, AStatementOfTheLanguageHasItsPropertiesAndNoParameters) {
  Stmt q(db, ORVEX_LANG_QBE);
  ASSERT_OK(q.alloc);
  // A failure is returned as the negated result code, so one integer compares either a value or an
  // error.
  auto get = [&](OrvexHandle h, std::uint32_t property) {
    std::int32_t v = -1;
    OrvexResult r = E().GetProp(h, property, &v, sizeof v, nullptr);
    return r == ORVEX_OK ? v : -static_cast<std::int32_t>(r);
  };
  EXPECT_EQ(get(q.h, ORVEX_STMT_AUXTABLES), 0);
  EXPECT_EQ(get(q.h, ORVEX_STMT_BLANKZERO), 0);
  EXPECT_OK(E().SetProp(q.h, ORVEX_STMT_AUXTABLES, 1));
  EXPECT_OK(E().SetProp(q.h, ORVEX_STMT_BLANKZERO, 1));
  EXPECT_EQ(get(q.h, ORVEX_STMT_AUXTABLES), 1);
  EXPECT_EQ(get(q.h, ORVEX_STMT_BLANKZERO), 1);
  // Only 0 and 1 are accepted.
  EXPECT_EQ(E().SetProp(q.h, ORVEX_STMT_AUXTABLES, 2), ORVEX_ERR_INVALIDPARAM);
  ASSERT_OK(q.Prepare(Qbe({"Guests | Name", "       | P., Ann"})));
  std::uint16_t count = 9;
  EXPECT_OK(E().QParamCount(q.h, &count));
  // Even with Ann written in a cell, a QBE statement counts no parameters.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(E().QPrepareProc(q.h, "anything"), ORVEX_ERR_NOTSUPPORTED);

  Stmt sql(db);
  // An SQL statement supports neither QBE property, for setting or getting.
  EXPECT_EQ(E().SetProp(sql.h, ORVEX_STMT_AUXTABLES, 1), ORVEX_ERR_NOTSUPPORTED);
  EXPECT_EQ(get(sql.h, ORVEX_STMT_BLANKZERO), -static_cast<std::int32_t>(ORVEX_ERR_NOTSUPPORTED));
  OrvexHandle none = 0;
  // Language 3 is refused as an invalid parameter.
  EXPECT_EQ(E().QAlloc(db, 3, &none), ORVEX_ERR_INVALIDPARAM);
}

TEST_F(QbeTest, RandomTextsAnswerAnErrorOrRunWithoutHarm) {
  std::vector<std::string> seeds;
  for (const Case& c : Constructs()) seeds.push_back(c.text);
  seeds.push_back(Qbe({"Guests | Seat", "D.     | _t", "", "Tables | No | Room", "       | _t | Garden"}));
  seeds.push_back(Qbe({"Guests | Name | City", "U.     | _h   | TO _r", "", "Tables | Host | Room", "       | _h | _r"}));
  seeds.push_back(Qbe({"Guests | Name | City | Born", "I.     | Zoe  | Bergen | 2/3/2001"}));
  const std::vector<std::string> pieces = {"|", " | ", ",", " OR ", "\r\n", "\"", "'", ";", "P.", "P.ALL.", "D.",
                                           "I.", "U.", "TO ", "_x", "_t", "BLANK", "<", ">=", "*", "?", "Guests",
                                           "Tables", "Name", "Seat", "No", "Id", "34", "1/2/99", "True", "\xff", "\x01"};
  // The fixed seed 7 makes every run use the same 1500 texts.
  std::mt19937 rng(7);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 1500; ++round) {
    std::string text = seeds[pick(seeds.size())];
    // Each seed gets one to three random inserts of a piece or erases of one to three bytes. The
    // empty check keeps pick from being called with 0, where n - 1 would wrap.
    for (std::size_t k = 1 + pick(3); k > 0 && !text.empty(); --k) {
      std::size_t at = pick(text.size());
      if (pick(2)) text.insert(at, pieces[pick(pieces.size())]);
      else text.erase(at, 1 + pick(3));
    }
    SCOPED_TRACE(text);
    // Both properties are chosen at random, each 0 or 1.
    Result r = Run(text, static_cast<int>(pick(2)), static_cast<int>(pick(2)));
    // Each run either succeeds or gives an error with text.
    EXPECT_TRUE(r.code == ORVEX_OK || !r.error.empty());
  }
  // Both tables must still open and scan after all the changes the random texts made.
  EXPECT_OK(OpenAndScan("Guests.db"));
  EXPECT_OK(OpenAndScan("Tables.db"));
}

// A table made after the session read the directory's names: reading them
// again as the table is attached must not lose the name it was asked by.
TEST_F(QbeTest, ATableNewToTheSessionIsAttachedOnce) {
  ASSERT_OK(CreateTable(db, "people.db", {{"Name", ORVEX_FT_STRING, 20}}, {}));
  // The first text, which names the table as people.db, is refused as a syntax error.
  EXPECT_EQ(Run("Query\r\npeople.db | Name |").code, ORVEX_ERR_QBESYNTAX);
  // Named People, the new lowercase table is found, and the row is added to it.
  EXPECT_EQ(Run(Qbe({"People | Name", "I.     | Ann"})).affected, 1);
  EXPECT_EQ(Query(db, "SELECT Name FROM people"), (Rows{"Ann"}));
}
