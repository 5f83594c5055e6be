// SQL statements on real tables: names, parameters, answers, writes under
// the tables' rules, live answers, kept answers and copies, transactions,
// and what a statement may not reach.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "FilterDesc.h"
#include "StatementTest.h"

using namespace enginetest;

namespace {

using Rows = std::vector<std::string>;

// A fixture that builds the same two tables before every test: Guests, with a primary key on its
// auto-increment ID, a unique index on Email, a case-folding index on the last name, a required
// last name and a check on Age, and Tables, keyed by its number. Tests count on the three guests'
// ages 34, 61 and 7, IDs 1 to 3 in that order, and table numbers 1, 2 and 1.
class StatementTest : public EngineTest {
public:
  // The base SetUp runs first, before anything here touches db.
  void SetUp() override {
    EngineTest::SetUp();
    // What the tests below show of this spec: the fifth value of "Last Name" makes it required,
    // the first index is the primary key, ByEmail refuses duplicates, and IntCheck gives Age a
    // minimum of 0, a maximum of 120 and a default of 30.
    ASSERT_OK(CreateTable(db, "Guests.db",
                          {{"ID", ORVEX_FT_AUTOINC},
                           {"Last Name", ORVEX_FT_STRING, 20, 0, true},
                           {"First", ORVEX_FT_STRING, 10},
                           {"Age", ORVEX_FT_INTEGER},
                           {"Born", ORVEX_FT_DATE},
                           {"RSVP", ORVEX_FT_BOOLEAN},
                           {"Notes", ORVEX_FT_MEMO},
                           {"Score", ORVEX_FT_FLOAT},
                           {"TableNo", ORVEX_FT_SMALLINT},
                           {"Email", ORVEX_FT_STRING, 30}},
                          {{"", {1}, true}, {"ByEmail", {10}, false, true}, {"ByName", {2}, false, false, false, true}},
                          {IntCheck(4, 0, 120, 30)}));
    // A second table, so that joins and statements on another table have something to reach.
    ASSERT_OK(CreateTable(db, "Tables.db", {{"TableNo", ORVEX_FT_SMALLINT}, {"Name", ORVEX_FT_STRING, 20}},
                          {{"", {1}, true}}));
    Stmt s(db);
    // The engine assigns the IDs 1, 2 and 3 in the order of these rows. The second guest has no
    // birth date and no notes, and the third has no score: the blanks that answers print as "-".
    ASSERT_OK(s.Run("INSERT INTO Guests(\"Last Name\", First, Age, Born, RSVP, Notes, Score, TableNo, Email) VALUES "
                    "('Lee', 'Ann', 34, '1990-04-02', 1, 'likes fish', 1.5, 1, 'ann@x'),"
                    "('Ödegård', 'Åse', 61, NULL, 0, NULL, 2.25, 2, 'ase@x'),"
                    "('Brown', 'Bo', 7, '2017-12-31', 1, NULL, NULL, 1, 'bo@x')"));
    // Table numbers 1 and 2 match the guests' TableNo values, so the join in the naming test pairs
    // each guest with a table.
    ASSERT_OK(s.Run("INSERT INTO Tables VALUES (1, 'Rose'), (2, 'Lily')"));
  }

  // The guests as a table cursor reads them: ID, last name, age.
  Rows Guests() {
    // Reads through a table cursor rather than SQL, so a test sees what a statement wrote as the
    // record layer sees it.
    Cursor c(db, "Guests.db");
    Rows out;
    // A record buffer sized for this cursor; Next fills it row by row until it stops returning
    // ORVEX_OK.
    auto rec = c.NewRecord();
    // Field 1 is the ID, 2 the last name and 4 the age; a blank age shows as "-", so the first
    // guest reads "1 Lee 34".
    while (c.Next(rec) == ORVEX_OK)
      out.push_back(std::to_string(c.Get<std::int32_t>(rec, 1)) + " " + c.Str(rec, 2) + " " +
                    (c.Blank(rec, 4) ? "-" : std::to_string(c.Get<std::int32_t>(rec, 4))));
    return out;
  }

  // Prepares the statement and opens its answer, returning the cursor handle, or 0 when Exec gives
  // no answer or fails. EXPECT rather than ASSERT lets the helper return a value even when a step
  // fails.
  hOrvexCursor Open(Stmt& s, const std::string& sql, bool live = false) {
    hOrvexCursor c = 0;
    EXPECT_OK(s.Prepare(sql));
    // The live property has to be set after Prepare and before Exec; the answer's kind is fixed
    // when it opens.
    if (live) EXPECT_OK(E().SetProp(s.h, ORVEX_STMT_LIVE, 1));
    EXPECT_OK(s.Exec(c));
    return c;
  }
};

// A date as answers print it: the day number from Day, in text. D(1990, 4, 2) is what a Row shows
// for the first guest's Born field.
std::string D(int y, int m, int d) { return std::to_string(Day(y, m, d)); }

}  // namespace

// Every spelling of a table's name reaches the same file: any case, quoted or bare, with or
// without ".db", qualified by the file name, by an alias, or ending in a semicolon.
TEST_F(StatementTest, TablesAreNamedByTheirFilesInEveryForm) {
  const Rows lee = {"Lee"};
  for (const char* sql : {
           "SELECT \"Last Name\" FROM Guests WHERE ID = 1",
           "SELECT \"Last Name\" FROM guests WHERE ID = 1",
           "SELECT \"Last Name\" FROM \"GUESTS\" WHERE ID = 1",
           "SELECT \"Last Name\" FROM \"Guests.db\" WHERE ID = 1",
           "SELECT \"Last Name\" FROM Guests.db WHERE ID = 1",
           "SELECT \"Last Name\" FROM guests.DB WHERE ID = 1;",
           "SELECT Guests.\"Last Name\" FROM \"Guests.db\" WHERE Guests.ID = 1",
           "SELECT guests.\"Last Name\" FROM Guests.db WHERE \"GUESTS\".ID = 1",
           "SELECT g.\"Last Name\" FROM Guests g WHERE g.ID = 1",
       })
    EXPECT_EQ(Query(db, sql), lee) << sql;

  // a name of other scripts in another case, and a join
  ASSERT_OK(CreateTable(db, "Gäste.db", {{"Name", ORVEX_FT_STRING, 10}}));
  // A table name with a letter outside ASCII, created in one case and written in another: the name
  // folds the non-ASCII letter too.
  Stmt s(db);
  ASSERT_OK(s.Run("INSERT INTO GÄSTE VALUES ('Ida')"));
  EXPECT_EQ(Query(db, "SELECT Name FROM \"gäste.db\""), Rows{"Ida"});
  // Ordered by ID, the table numbers 1, 2 and 1 give the table names shown.
  EXPECT_EQ(Query(db, "SELECT g.First, t.Name FROM Guests g JOIN Tables t ON t.TableNo = g.TableNo ORDER BY g.ID"),
            (Rows{"Ann|Rose", "Åse|Lily", "Bo|Rose"}));
  // UPPER, LOWER and the case-insensitive indexes' collation fold every letter
  EXPECT_EQ(Query(db, "SELECT upper(\"Last Name\"), lower(First) FROM Guests WHERE ID = 2"), Rows{"ÖDEGÅRD|åse"});
  // The collation matches the all-capital spelling of a name with two non-ASCII letters, so it
  // folds those letters as well as ASCII ones.
  EXPECT_EQ(Query(db, "SELECT ID FROM Guests WHERE \"Last Name\" = 'ÖDEGÅRD' COLLATE ORVEX_NOCASE"), Rows{"2"});
}

// One parameter for each field type the engine has, bound by position, with a blank row and binds
// that are refused.
TEST_F(StatementTest, ParametersOfEveryFieldTypeAndBlank) {
  ASSERT_OK(CreateTable(db, "Types.db",
                        {{"Name", ORVEX_FT_STRING, 20}, {"Small", ORVEX_FT_SMALLINT}, {"Int", ORVEX_FT_INTEGER},
                         {"Word", ORVEX_FT_WORD}, {"Bool", ORVEX_FT_BOOLEAN}, {"Float", ORVEX_FT_FLOAT},
                         {"Money", ORVEX_FT_CURRENCY}, {"Bcd", ORVEX_FT_BCD, 12, 2}, {"Date", ORVEX_FT_DATE},
                         {"Time", ORVEX_FT_TIME}, {"Stamp", ORVEX_FT_DATETIME}, {"Bytes", ORVEX_FT_BYTES, 4},
                         {"VarBytes", ORVEX_FT_VARBYTES, 8}, {"Memo", ORVEX_FT_MEMO}, {"Blob", ORVEX_FT_BLOB}}));
  Stmt s(db);
  // Parameters are named; positions count from 1 in the order the names appear.
  ASSERT_OK(s.Prepare("INSERT INTO Types VALUES (:name, :small, :int, :word, :bool, :float, :money, :bcd, :date, "
                      ":time, :stamp, :bytes, :var, :memo, :blob)"));
  std::uint16_t n = 0;
  // The count is 15, one per field, each name appearing once.
  ASSERT_OK(E().QParamCount(s.h, &n));
  ASSERT_EQ(n, 15);
  char name[ORVEX_PARAM_NAME_SIZE];
  // Position 9 is the tenth-last name in the list, :date, given back without its colon.
  ASSERT_OK(E().QParamName(s.h, 9, name));
  EXPECT_STREQ(name, "date");

  std::uint8_t bcd[ORVEX_BCD_SIZE];
  // Precision 12 and 2 decimals match the Bcd field's own size, so the value goes in as built.
  ASSERT_OK(E().FloatToBcd(-12.5, 12, 2, bcd));
  const std::uint8_t bytes[4] = {1, 0, 2, 3};
  // Of these four bytes the answer below reads back only 09 08, the last two.
  const std::uint8_t var[4] = {2, 0, 9, 8};
  // Text given as UTF-8; its "ë" comes back whole in the answer.
  ASSERT_OK(s.BindText(1, "Zoë"));
  ASSERT_OK(s.Bind<std::int16_t>(2, ORVEX_FT_SMALLINT, -7));
  ASSERT_OK(s.Bind<std::int32_t>(3, ORVEX_FT_INTEGER, 70000));
  // 65535 is the largest a 16-bit WORD holds.
  ASSERT_OK(s.Bind<std::uint16_t>(4, ORVEX_FT_WORD, 65535));
  ASSERT_OK(s.Bind<std::uint16_t>(5, ORVEX_FT_BOOLEAN, 1));
  ASSERT_OK(s.Bind<double>(6, ORVEX_FT_FLOAT, 0.25));
  ASSERT_OK(s.Bind<double>(7, ORVEX_FT_CURRENCY, 9.75));
  ASSERT_OK(E().QBindParam(s.h, 8, ORVEX_FT_BCD, ORVEX_BCD_SIZE, bcd));
  ASSERT_OK(s.Bind<std::int32_t>(9, ORVEX_FT_DATE, Day(2024, 2, 29)));
  // A time is milliseconds since midnight: 3723004 is 3600000 + 120000 + 3004, which reads back as
  // 01:02:03.004.
  ASSERT_OK(s.Bind<std::int32_t>(10, ORVEX_FT_TIME, 3723004));
  // A timestamp is the day number times 86400000 ms plus the time of day: 60000 ms adds one
  // minute, read back as 00:01:00.
  ASSERT_OK(s.Bind<double>(11, ORVEX_FT_DATETIME, Day(2024, 2, 29) * 86400000.0 + 60000));
  ASSERT_OK(E().QBindParam(s.h, 12, ORVEX_FT_BYTES, 4, bytes));
  ASSERT_OK(E().QBindParam(s.h, 13, ORVEX_FT_VARBYTES, 4, var));
  ASSERT_OK(s.BindText(14, "a memo", ORVEX_FT_MEMO));
  // The length of 3 keeps the zero byte inside the value.
  ASSERT_OK(E().QBindParam(s.h, 15, ORVEX_FT_BLOB, 3, "x\0y"));
  hOrvexCursor none = 0;
  // An INSERT opens no answer, so the cursor handle stays 0.
  ASSERT_OK(s.Exec(none));
  EXPECT_EQ(none, 0u);
  // the prepared statement again, every parameter blank
  for (std::uint16_t i = 1; i <= 15; ++i) ASSERT_OK(E().QBindParam(s.h, i, ORVEX_FT_STRING, 0, nullptr));
  // Runs the same prepared INSERT again: the all-blank row.
  ASSERT_OK(s.Exec(none));
  // a value its type cannot hold is refused at the bind
  EXPECT_EQ(s.Bind<std::int32_t>(9, ORVEX_FT_DATE, 0), ORVEX_ERR_OUTOFRANGE);
  // Position 16 is past the 15 parameters the statement has.
  EXPECT_EQ(s.Bind<std::int32_t>(16, ORVEX_FT_INTEGER, 0), ORVEX_ERR_INVALIDPARAM);

  // Row 2 is all blanks, each printed as "-". Stamp, Bytes and VarBytes are left out here and read
  // as text below.
  EXPECT_EQ(Query(db, "SELECT Name, Small, Int, Word, Bool, Float, Money, Bcd, Date, Time, Memo, Blob FROM Types"),
            (Rows{"Zoë|-7|70000|65535|1|0.25|9.75|-12.5|" + D(2024, 2, 29) + "|3723004|a memo|" +
                      std::string("x\0y", 3),
                  "-|-|-|-|-|-|-|-|-|-|-|-"}));
  // dates, times and timestamps are the texts the file stores
  EXPECT_EQ(Query(db, "SELECT Date || '', Time || '', Stamp || '', hex(Bytes), hex(VarBytes) FROM Types "
                      "WHERE Date >= '2024-01-01'"),
            (Rows{"2024-02-29|01:02:03.004|2024-02-29 00:01:00|01000203|0908"}));
}

// One prepared statement run four times with new values bound before each Exec, its answer read
// whole each time.
TEST_F(StatementTest, APreparedStatementRunsAgainWithNewValues) {
  Stmt s(db);
  ASSERT_OK(s.Prepare("SELECT First FROM Guests WHERE Age > :age AND RSVP = :rsvp ORDER BY ID"));
  // Ages 34, 61, 7 with RSVP 1, 0, 1: over 10 with RSVP 1 only the first guest; over 0 with RSVP 1
  // the first and third; over 0 with RSVP 0 the second; over 100 nobody.
  for (auto [age, rsvp, expected] : std::vector<std::tuple<std::int32_t, std::uint16_t, Rows>>{
           {10, 1, {"Ann"}}, {0, 1, {"Ann", "Bo"}}, {0, 0, {"Åse"}}, {100, 1, {}}}) {
    ASSERT_OK(s.Bind(1, ORVEX_FT_INTEGER, age));
    ASSERT_OK(s.Bind(2, ORVEX_FT_BOOLEAN, rsvp));
    hOrvexCursor c = 0;
    ASSERT_OK(s.Exec(c));
    Answer a(c);
    EXPECT_EQ(a.Rows(), expected) << age;
    // A SELECT reports -1 rows affected, not a count.
    EXPECT_EQ(s.RowsAffected(), -1);
  }
}

// An answer behaves like a table cursor: field descriptions, moving both ways, bookmarks, a count,
// and refusals of edits and index switches.
TEST_F(StatementTest, AnswersReadAsTableCursorsDo) {
  Stmt s(db);
  // A mix of table columns, expressions, a long text and a blob literal, so each typing rule is
  // checked.
  Answer a(Open(s, "SELECT ID, \"Last Name\", Age * 2 AS Twice, Score + 0.5, First || '!' AS Shout, Notes, Born, "
                   "printf('%.300c', 'x') AS Long, x'0102' AS Raw FROM Guests ORDER BY ID"));
  ASSERT_EQ(a.fields.size(), 9u);
  struct Expect {
    const char* name;
    std::uint16_t type, size;
  };
  // Columns taken straight from a field keep its type and size; an unnamed expression is named by
  // its own text; "Shout" is a string of 4, the longest value in characters: "Åse!" is 4
  // characters though 5 bytes; a 300-character text comes back as a memo.
  const Expect expect[] = {{"ID", ORVEX_FT_AUTOINC, 0},     {"Last Name", ORVEX_FT_STRING, 20},
                           {"Twice", ORVEX_FT_INTEGER, 0},  {"Score + 0.5", ORVEX_FT_FLOAT, 0},
                           {"Shout", ORVEX_FT_STRING, 4},   {"Notes", ORVEX_FT_MEMO, 0},
                           {"Born", ORVEX_FT_DATE, 0},      {"Long", ORVEX_FT_MEMO, 0},
                           {"Raw", ORVEX_FT_BLOB, 0}};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_STREQ(a.fields[i].name, expect[i].name) << i;
    EXPECT_EQ(+a.fields[i].type, expect[i].type) << i;
    EXPECT_EQ(+a.fields[i].size, expect[i].size) << i;
  }
  EXPECT_EQ(+a.props.cursorKind, ORVEX_CURSOR_ANSWER);
  // An answer opened without the live property cannot be edited.
  EXPECT_EQ(+a.props.readOnly, 1);
  const std::string x300(300, 'x'), raw = "\x01\x02";
  // Row joins fields with "|" and prints blanks as "-". Twice is 34*2=68, 61*2=122, 7*2=14; Score
  // + 0.5 is 2, 2.75 and blank for the third guest's blank score.
  const Rows all = {"1|Lee|68|2|Ann!|likes fish|" + D(1990, 4, 2) + "|" + x300 + "|" + raw,
                    "2|Ödegård|122|2.75|Åse!|-|-|" + x300 + "|" + raw,
                    "3|Brown|14|-|Bo!|-|" + D(2017, 12, 31) + "|" + x300 + "|" + raw};
  // Rows reads to the end and leaves the cursor past the last row, which is why the first Prior
  // below lands on the third.
  EXPECT_EQ(a.Rows(), all);
  EXPECT_EQ(a.Count(), 3u);
  EXPECT_EQ(a.Prior(), ORVEX_OK);
  EXPECT_EQ(a.Row(), all[2]);
  EXPECT_EQ(a.Prior(), ORVEX_OK);
  // Bookmarks of the second and third rows, to compare and return to.
  std::uint8_t second[ORVEX_BOOKMARK_SIZE], third[ORVEX_BOOKMARK_SIZE];
  ASSERT_OK(E().GetBookmark(a.h, second));
  EXPECT_EQ(a.Next(), ORVEX_OK);
  ASSERT_OK(E().GetBookmark(a.h, third));
  // One more Next after the third row meets the end.
  EXPECT_EQ(a.Next(), ORVEX_ERR_EOF);
  ASSERT_OK(E().SetToBookmark(a.h, second));
  // SetToBookmark only moves the cursor; GetRecord is needed to bring the row into the buffer.
  ASSERT_OK(E().GetRecord(a.h, 0, a.rec.data(), nullptr));
  EXPECT_EQ(a.Row(), all[1]);
  std::int16_t cmp = 0;
  ASSERT_OK(E().CompareBookmarks(a.h, second, third, &cmp));
  // The second row comes before the third, so the compare is -1.
  EXPECT_EQ(cmp, -1);
  EXPECT_EQ(a.Prior(), ORVEX_OK);
  // From the second row Prior reaches the first, and one more meets the beginning.
  EXPECT_EQ(a.Prior(), ORVEX_ERR_BOF);
  // a read-only answer takes no edits, and knows no keys
  EXPECT_EQ(E().ModifyRecord(a.h, a.rec.data(), 0), ORVEX_ERR_READONLY);
  EXPECT_EQ(E().SwitchToIndex(a.h, "ByName", 0), ORVEX_ERR_NOTSUPPORTED);

  // an answer of fields only is read as it goes: both ways, and its fields are the table's
  Stmt t(db);
  // All three guests are over 5. Descending by last name puts ID 2 first, since its "Ö" sorts
  // after the other initials.
  Answer b(Open(t, "SELECT * FROM Guests WHERE Age > 5 ORDER BY \"Last Name\" DESC"));
  Cursor g(db, "Guests");
  // SELECT * gives the table's own field descriptions, name, type and size alike.
  ASSERT_EQ(b.fields.size(), g.fields.size());
  for (std::size_t i = 0; i < b.fields.size(); ++i) {
    EXPECT_STREQ(b.fields[i].name, g.fields[i].name);
    EXPECT_EQ(+b.fields[i].type, +g.fields[i].type);
    EXPECT_EQ(+b.fields[i].size, +g.fields[i].size);
  }
  ASSERT_OK(b.Next());
  ASSERT_OK(b.Next());
  // After two Next calls the cursor is on the second row, ID 1.
  EXPECT_EQ(b.Row().substr(0, 8), "1|Lee|An");
  ASSERT_OK(b.Prior());
  // substr counts bytes: "2|" is 2, and the name is 9 bytes with its two 2-byte letters, 11 in
  // all.
  EXPECT_EQ(b.Row().substr(0, 11), "2|Ödegård");
  // Count gives the whole answer, not the rows read so far.
  EXPECT_EQ(b.Count(), 3u);
}

// Each statement breaks one rule of the table; each is refused with its own code, and the table
// reads the same after each.
TEST_F(StatementTest, AWriteThatBreaksARuleChangesNothing) {
  // The table as a cursor reads it, before any statement, compared after each case.
  const Rows before = Guests();
  struct Case {
    const char* sql;
    OrvexResult code;
  };
  // The cases in turn: text, a fraction or 40000 in integer fields (40000 is past a SMALLINT), 2
  // in a boolean, a day that does not exist, an integer given as a date, an infinite float, 21
  // characters in a 20-character field, a missing or empty required name, the age check's bounds,
  // a duplicate email, and updates that break the same rules.
  const Case cases[] = {
      {"INSERT INTO Guests(\"Last Name\", Age) VALUES ('X', 'old')", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", Age) VALUES ('X', 2.5)", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", TableNo) VALUES ('X', 40000)", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", RSVP) VALUES ('X', 2)", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", Born) VALUES ('X', '2023-02-29')", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", Born) VALUES ('X', 20240101)", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\", Score) VALUES ('X', 1e999)", ORVEX_ERR_OUTOFRANGE},
      {"INSERT INTO Guests(\"Last Name\") VALUES ('Abcdefghijklmnopqrstu')", ORVEX_ERR_STRTOOLONG},
      {"INSERT INTO Guests(First) VALUES ('X')", ORVEX_ERR_REQUIRED},
      {"INSERT INTO Guests(\"Last Name\") VALUES ('')", ORVEX_ERR_REQUIRED},
      {"INSERT INTO Guests DEFAULT VALUES", ORVEX_ERR_REQUIRED},
      {"INSERT INTO Guests(\"Last Name\", Age) VALUES ('X', -1)", ORVEX_ERR_MINVAL},
      {"INSERT INTO Guests(\"Last Name\", Age) VALUES ('X', 121)", ORVEX_ERR_MAXVAL},
      {"INSERT INTO Guests(\"Last Name\", Email) VALUES ('X', 'ann@x')", ORVEX_ERR_KEYVIOL},
      {"INSERT INTO Guests(\"Last Name\") VALUES ('A'), ('B'), (NULL)", ORVEX_ERR_REQUIRED},
      {"UPDATE Guests SET Age = Age + 100", ORVEX_ERR_MAXVAL},
      {"UPDATE Guests SET Email = 'same'", ORVEX_ERR_KEYVIOL},
      {"UPDATE Guests SET ID = ID + 10", ORVEX_ERR_FIELDREADONLY},
      {"UPDATE Guests SET \"Last Name\" = NULL WHERE ID = 3", ORVEX_ERR_REQUIRED},
      // writes that answer: the answer fails as it is read
      {"INSERT INTO Guests(\"Last Name\", Email) VALUES ('X', 'ann@x') RETURNING ID", ORVEX_ERR_KEYVIOL},
      {"UPDATE Guests SET Age = Age + 100 RETURNING Age", ORVEX_ERR_MAXVAL},
  };
  // A fresh statement for each case, so nothing of one case carries into the next.
  for (const Case& c : cases) {
    Stmt s(db);
    OrvexResult r = s.Run(c.sql);
    EXPECT_EQ(r, c.code) << c.sql << ": " << Text(r);
    EXPECT_EQ(Guests(), before) << c.sql;
  }
  // a string as long as its field in characters, not bytes, fits
  Stmt s(db);
  // 20 characters of a 2-byte letter is 40 bytes: the field's size counts characters.
  EXPECT_OK(s.Run("INSERT INTO Guests(\"Last Name\") VALUES ('ÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖÖ')"));
}

// Defaults fill the fields an insert leaves out, and the engine sets the auto-increment whatever
// the statement gives it.
TEST_F(StatementTest, InsertsTakeDefaultsAndTheEngineAssignsTheAutoIncrement) {
  Stmt s(db);
  // The 99 given for ID is replaced: the new row gets 4, the next after the three guests, and Age
  // takes its default of 30.
  ASSERT_OK(s.Run("INSERT INTO Guests(ID, \"Last Name\") VALUES (99, 'New')"));
  EXPECT_EQ(s.RowsAffected(), 1);
  // A NULL ID also gets the next number, 5; the Age of 50 given is kept.
  ASSERT_OK(s.Run("INSERT INTO Guests VALUES (NULL, 'Newer', NULL, 50, NULL, NULL, NULL, NULL, NULL, NULL)"));
  EXPECT_EQ(Query(db, "SELECT ID, \"Last Name\", Age FROM Guests WHERE ID > 3"), (Rows{"4|New|30", "5|Newer|50"}));
  ASSERT_OK(s.Prepare("UPDATE Guests SET RSVP = :r WHERE TableNo = 1"));
  hOrvexCursor none = 0;
  ASSERT_OK(s.Bind<std::uint16_t>(1, ORVEX_FT_BOOLEAN, 0));
  ASSERT_OK(s.Exec(none));
  // Two guests sit at table 1, so two rows change.
  EXPECT_EQ(s.RowsAffected(), 2);
  ASSERT_OK(s.Run("DELETE FROM Guests WHERE ID >= 4"));
  // Deletes the rows numbered 4 and 5 just inserted.
  EXPECT_EQ(s.RowsAffected(), 2);
  ASSERT_OK(s.Run("SELECT * FROM Guests"));
  EXPECT_EQ(s.RowsAffected(), -1);
  // the upsert's update keeps the rules too
  EXPECT_EQ(s.Run("INSERT INTO Guests(\"Last Name\", Email) VALUES ('X', 'ann@x') "
                  "ON CONFLICT(Email) DO UPDATE SET Age = 500"),
            ORVEX_ERR_MAXVAL);
  // The proposed row already carries the default Age of 30, so excluded.Age + 1 is 31, written
  // into the guest whose email conflicted.
  ASSERT_OK(s.Run("INSERT INTO Guests(\"Last Name\", Email) VALUES ('X', 'ann@x') "
                  "ON CONFLICT(Email) DO UPDATE SET Age = excluded.Age + 1"));
  EXPECT_EQ(Query(db, "SELECT Age FROM Guests WHERE ID = 1"), Rows{"31"});
}

// A key violation names the table and the fields of the key it broke, as
// the user knows them, whether a statement or a post broke it.
TEST_F(StatementTest, AKeyViolationNamesTheTableAndTheKeysFields) {
  // Three keys to break: the primary key on No, the unique email index and a unique case-folding
  // index over two fields.
  ASSERT_OK(CreateTable(db, "Checked.db",
                        {{"No", ORVEX_FT_INTEGER}, {"Email", ORVEX_FT_STRING, 30}, {"First", ORVEX_FT_STRING, 10},
                         {"Last Name", ORVEX_FT_STRING, 10}},
                        {{"", {1}, true}, {"ByEmail", {2}, false, true}, {"ByName", {3, 4}, false, true, false, true}}));
  Stmt s(db);
  ASSERT_OK(s.Run("INSERT INTO Checked VALUES (1, 'a@x', 'Ann', 'Lee'), (2, 'b@x', 'Bo', 'Brown')"));
  // Each message names the file and the key's fields as the user sees them, the space in "Last
  // Name" kept. The last case breaks the two-field key only under case folding: "ANN", "lee"
  // against "Ann", "Lee".
  const std::pair<const char*, const char*> cases[] = {
      {"INSERT INTO Checked VALUES (1, 'c@x', 'Cy', 'Hill')", "Key violation: Checked.db: No"},
      {"INSERT INTO Checked VALUES (3, 'a@x', 'Cy', 'Hill')", "Key violation: Checked.db: Email"},
      {"UPDATE Checked SET Email = 'a@x' WHERE No = 2 RETURNING No", "Key violation: Checked.db: Email"},
      {"UPDATE Checked SET First = 'ANN', \"Last Name\" = 'lee' WHERE No = 2",
       "Key violation: Checked.db: First, Last Name"},
  };
  // Every case runs through the same statement object.
  for (const auto& [sql, says] : cases) EXPECT_EQ(Text(s.Run(sql)), says) << sql;
  Cursor c(db, "Checked");
  auto rec = c.NewRecord();
  // A post through a table cursor, with a new number and the second row's email, gives the same
  // message as a statement.
  c.Put<std::int32_t>(rec, 1, 5);
  ASSERT_OK(c.PutStr(rec, 2, "b@x"));
  EXPECT_EQ(Text(c.Append(rec)), "Key violation: Checked.db: Email");
}

// A unique index that folds case is kept unique by statements as by posts,
// and the rows they write take their places in its order at once.
TEST_F(StatementTest, StatementsKeepCaseInsensitiveKeys) {
  // A table with no primary key and only a unique, case-folding index on Name.
  ASSERT_OK(CreateTable(db, "People.db", {{"Name", ORVEX_FT_STRING, 20}, {"N", ORVEX_FT_INTEGER}},
                        {{"ByName", {1}, false, true, false, true}}));
  Stmt s(db);
  ASSERT_OK(s.Run("INSERT INTO People VALUES ('Åse', 1), ('carl', 2)"));
  // Folding covers letters outside ASCII: "åSE" collides with "Åse".
  EXPECT_EQ(s.Run("INSERT INTO People VALUES ('åSE', 3)"), ORVEX_ERR_KEYVIOL);
  EXPECT_EQ(s.Run("UPDATE People SET Name = 'CARL' WHERE N = 1"), ORVEX_ERR_KEYVIOL);
  // A row may take its own key in another case; it collides only with other rows.
  EXPECT_OK(s.Run("UPDATE People SET Name = 'ÅSE', N = 4 WHERE N = 1"));  // its own key, another case
  // The two new rows collide with each other, with nothing in the table yet.
  EXPECT_EQ(s.Run("INSERT INTO People VALUES ('dan', 8), ('DAN', 9)"), ORVEX_ERR_KEYVIOL);  // both new
  // Two blank names do not collide: blanks are not held to the unique key.
  ASSERT_OK(s.Run("INSERT INTO People VALUES ('bob', 5), (NULL, 6), (NULL, 7)"));
  Cursor c(db, "People", "ByName");
  // In the index's order the blanks come first, then the names in folded order, the updated "ÅSE"
  // last.
  EXPECT_EQ(c.Strs(1), (Rows{"", "", "bob", "carl", "ÅSE"}));
  // N follows the same order: the two blank rows 6 and 7, then 5, 2 and 4.
  EXPECT_EQ(c.Ints(2), (std::vector<std::int32_t>{6, 7, 5, 2, 4}));
  // and a post still finds the key a statement wrote
  auto rec = c.NewRecord();
  ASSERT_OK(c.PutStr(rec, 1, "BOB"));
  // The cursor's post finds the key the statement wrote, in another case.
  EXPECT_EQ(c.Append(rec), ORVEX_ERR_KEYVIOL);
}

// A table cursor open while a statement writes sees the change at its next read, with no
// reopening.
TEST_F(StatementTest, OpenCursorsSeeAStatementsChangeAtTheirNextRead) {
  Cursor c(db, "Guests");
  auto rec = c.NewRecord();
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(c.Get<std::int32_t>(rec, 4), 34);
  Stmt s(db);
  ASSERT_OK(s.Run("UPDATE Guests SET Age = Age + 1"));
  // Current reads the row again, now 34 + 1.
  ASSERT_OK(c.Current(rec));
  EXPECT_EQ(c.Get<std::int32_t>(rec, 4), 35);
  ASSERT_OK(c.Next(rec));
  // The second guest's age, 61 + 1.
  EXPECT_EQ(c.Get<std::int32_t>(rec, 4), 62);
  EXPECT_EQ(c.Count(), 3u);
  ASSERT_OK(s.Run("DELETE FROM Guests WHERE ID = 3"));
  // The count also follows the statement's delete.
  EXPECT_EQ(c.Count(), 2u);
}

// A table held exclusively by a cursor is refused to statements, and open statement objects keep
// their tables from being held exclusively.
TEST_F(StatementTest, ATableHeldExclusivelyIsRefused) {
  {
    // An exclusive, read-write hold on Guests for the length of this block.
    Cursor ex(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
    ASSERT_TRUE(ex.ok());
    Stmt s(db);
    EXPECT_EQ(s.Run("SELECT * FROM Guests"), ORVEX_ERR_TABLEINUSE);
    EXPECT_EQ(s.Run("UPDATE Guests SET Age = 1"), ORVEX_ERR_TABLEINUSE);
    // A statement on another table still runs.
    EXPECT_OK(s.Run("SELECT * FROM Tables"));
  }
  // and an open answer, or a statement prepared on them, keeps its tables
  // from being held exclusively: the connection has them open
  {
    Stmt s(db);
    // An answer left open on Guests.
    hOrvexCursor c = Open(s, "SELECT * FROM Guests");
    Cursor ex(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
    EXPECT_EQ(ex.result, ORVEX_ERR_EXCLREFUSED);
    // Closing the answer is not enough: the statement prepared on Guests still holds it.
    E().CloseCursor(&c);
    Cursor prepared(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
    EXPECT_EQ(prepared.result, ORVEX_ERR_EXCLREFUSED);
  }
  // Once the block's statement is destroyed, the exclusive hold is granted.
  Cursor again(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
  EXPECT_TRUE(again.ok());
}

// Statements that would reach the engine's own storage, other files, other schemas or extensions
// are refused, and nothing they name is created or changed.
TEST_F(StatementTest, StatementsThatReachBeyondTheRecordsAreRefused) {
  std::filesystem::create_directory(dir + "/sub");
  // A path just outside the directory, checked at the end to have never been created.
  const std::string outside = temp.File("../outside.db");
  ASSERT_OK(CreateTable(db, "sub/Inner.db", {{"A", ORVEX_FT_INTEGER}}));
  struct Case {
    std::string sql;
    OrvexResult code;
  };
  // ORVEX_ERR_SQLREFUSED marks what the engine refuses outright; ORVEX_ERR_SQL marks paths that
  // name no table, and two statements in one string. Only named parameters of the :name form are
  // taken; "?" and "@id" are refused.
  const std::vector<Case> cases = {
      {"ATTACH DATABASE '" + dir + "/Tables.db' AS x", ORVEX_ERR_SQLREFUSED},
      {"DETACH DATABASE main", ORVEX_ERR_SQLREFUSED},
      {"PRAGMA table_info(Guests)", ORVEX_ERR_SQLREFUSED},
      {"SELECT name FROM pragma_table_info('records')", ORVEX_ERR_SQLREFUSED},
      {"CREATE TABLE t(a)", ORVEX_ERR_SQLREFUSED},
      {"CREATE TEMP VIEW v AS SELECT 1", ORVEX_ERR_SQLREFUSED},
      {"DROP TABLE Guests", ORVEX_ERR_SQLREFUSED},
      {"ALTER TABLE Guests ADD COLUMN x", ORVEX_ERR_SQLREFUSED},
      {"VACUUM INTO '" + dir + "/copy.db'", ORVEX_ERR_SQLREFUSED},
      {"BEGIN", ORVEX_ERR_SQLREFUSED},
      {"EXPLAIN SELECT * FROM Guests", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM sqlite_master", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM sqlite_temp_master", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM dbstat", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM orvex_t1.orvex_fields", ORVEX_ERR_SQLREFUSED},
      {"SELECT load_extension('libm.so')", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM \"../outside.db\"", ORVEX_ERR_SQL},
      {"SELECT * FROM \"" + dir + "/Tables.db\"", ORVEX_ERR_SQL},
      {"SELECT * FROM \"sub/Inner.db\"", ORVEX_ERR_SQL},
      {"SELECT * FROM Guests WHERE ID = ?", ORVEX_ERR_SQLREFUSED},
      {"SELECT * FROM Guests WHERE ID = @id", ORVEX_ERR_SQLREFUSED},
      {"SELECT 1; DELETE FROM Guests", ORVEX_ERR_SQL},
  };
  const Rows before = Guests();
  for (const Case& c : cases) {
    Stmt s(db);
    OrvexResult r = s.Run(c.sql);
    EXPECT_EQ(r, c.code) << c.sql << ": " << Text(r);
    // Every refusal comes with a message.
    EXPECT_FALSE(Text(r).empty());
  }
  EXPECT_EQ(Guests(), before);
  // The refused VACUUM INTO wrote no copy.
  EXPECT_FALSE(std::filesystem::exists(dir + "/copy.db"));
  EXPECT_FALSE(std::filesystem::exists(outside));
}

// Table-valued functions over values the statement gives are queries like
// any other; those that describe the database's files or its connection are
// refused, and say why.
TEST_F(StatementTest, TableValuedFunctionsReadTheirArgumentsNotTheDatabase) {
  // Table-valued functions over literal values run as queries, alone, joined and in a WITH.
  EXPECT_EQ(Query(db, "SELECT value FROM json_each('[1, \"two\"]')"), (Rows{"1", "two"}));
  EXPECT_EQ(Query(db, "SELECT g.First, j.value FROM Guests g, json_each('[7]') j WHERE g.ID = 1"), Rows{"Ann|7"});
  EXPECT_EQ(Query(db, "SELECT key, value FROM json_tree('{\"a\": 5}') WHERE type = 'integer'"), Rows{"a|5"});
  EXPECT_EQ(Query(db, "WITH c(x) AS (VALUES (1), (2)) SELECT count(*) FROM c"), Rows{"2"});
  Stmt s(db);
  // An insert may take its rows from such a function: tables 8 and 9.
  EXPECT_OK(s.Run("INSERT INTO Tables SELECT value, 'T' || value FROM json_each('[8, 9]')"));
  EXPECT_EQ(Query(db, "SELECT Name FROM Tables WHERE TableNo > 2"), (Rows{"T8", "T9"}));

  struct Case {
    const char* sql;
    const char* says;
  };
  // Functions and tables that describe the files or the connection are refused, each with a
  // message naming it and why.
  const Case refused[] = {
      {"SELECT * FROM pragma_database_list", "pragma_database_list describes the database's files or connection"},
      {"SELECT name FROM pragma_table_info('records')", "pragma_table_info describes the database's files"},
      {"SELECT * FROM dbstat", "dbstat describes the database's files"},
      {"SELECT * FROM sqlite_master", "sqlite_master is SQLite's catalog"},
      {"SELECT rowid FROM main.sqlite_schema", "sqlite_schema is SQLite's catalog"},
      {"UPDATE sqlite_master SET sql = ''", "sqlite_master is SQLite's catalog"},
  };
  for (const Case& c : refused) {
    // The refusal holds for a write to the catalog as for reads.
    OrvexResult r = s.Run(c.sql);
    EXPECT_EQ(r, ORVEX_ERR_SQLREFUSED) << c.sql;
    EXPECT_NE(Text(r).find(c.says), std::string::npos) << c.sql << ": " << Text(r);
  }
}

// A statement SQLite cannot prepare fails with ORVEX_ERR_SQL, and its message carries SQLite's own
// words.
TEST_F(StatementTest, SQLitesRefusalsCarryItsMessage) {
  Stmt s(db);
  OrvexResult r = s.Prepare("SELEC * FROM Guests");
  EXPECT_EQ(r, ORVEX_ERR_SQL);
  EXPECT_NE(Text(r).find("near \"SELEC\": syntax error"), std::string::npos) << Text(r);
  r = s.Prepare("SELECT Nmae FROM Guests");
  EXPECT_EQ(r, ORVEX_ERR_SQL);
  EXPECT_NE(Text(r).find("no such column: Nmae"), std::string::npos) << Text(r);
  hOrvexCursor c = 0;
  // A failed Prepare leaves nothing to run: Exec reports the statement not prepared.
  EXPECT_EQ(s.Exec(c), ORVEX_ERR_NOTPREPARED);
}

// A live answer over one table posts edits, blob changes, inserts and deletes to that table under
// its rules.
TEST_F(StatementTest, ALiveAnswerPostsToItsTableUnderItsRules) {
  Stmt s(db);
  // Ordered by last name, the third guest comes first.
  Answer a(Open(s, "SELECT \"Last Name\", Age, Notes FROM Guests ORDER BY \"Last Name\"", true));
  ASSERT_EQ(+a.props.readOnly, 0);
  ASSERT_OK(a.Next());
  EXPECT_EQ(a.Row(), "Brown|7|-");
  std::int32_t age = 8;
  // Field numbers are the answer's own: 2 is Age here, not the table's fourth field.
  ASSERT_OK(E().PutField(a.h, 2, a.rec.data(), &age));
  ASSERT_OK(E().ModifyRecord(a.h, a.rec.data(), 0));
  age = 121;
  ASSERT_OK(E().PutField(a.h, 2, a.rec.data(), &age));
  // 121 is past the maximum, so this post is refused and the table keeps 8.
  EXPECT_EQ(E().ModifyRecord(a.h, a.rec.data(), 0), ORVEX_ERR_MAXVAL);
  EXPECT_EQ(Guests(), (Rows{"1 Lee 34", "2 Ödegård 61", "3 Brown 8"}));
  // Reading the row again shows the answer also kept 8, not the refused 121.
  ASSERT_OK(E().GetRecord(a.h, 0, a.rec.data(), nullptr));
  EXPECT_EQ(a.Row(), "Brown|8|-");

  // a memo edited through the blob entries
  ASSERT_OK(E().OpenBlob(a.h, a.rec.data(), 3, ORVEX_BLOB_READWRITE));
  ASSERT_OK(E().PutBlob(a.h, a.rec.data(), 3, 0, 4, "kind"));
  ASSERT_OK(E().ModifyRecord(a.h, a.rec.data(), 0));
  ASSERT_OK(E().FreeBlob(a.h, a.rec.data(), 3));
  EXPECT_EQ(Query(db, "SELECT Notes FROM Guests WHERE ID = 3"), Rows{"kind"});

  // an insert takes the table's defaults and joins the answer at its end
  ASSERT_OK(E().InitRecord(a.h, a.rec.data()));
  EXPECT_EQ(a.Row(), "-|30|-");
  // The required last name is still blank.
  EXPECT_EQ(E().InsertRecord(a.h, 0, a.rec.data()), ORVEX_ERR_REQUIRED);
  ASSERT_OK(E().PutField(a.h, 1, a.rec.data(), "Avery"));
  ASSERT_OK(E().InsertRecord(a.h, 0, a.rec.data()));
  // The new row joins the answer at its end, not in its sorted place, and the table gives it ID 4.
  EXPECT_EQ(a.Count(), 4u);
  EXPECT_EQ(a.Rows(), (Rows{"Brown|8|kind", "Lee|34|likes fish", "Ödegård|61|-", "Avery|30|-"}));
  EXPECT_EQ(Query(db, "SELECT ID, Age FROM Guests WHERE \"Last Name\" = 'Avery'"), Rows{"4|30"});

  // a delete
  E().SetToBegin(a.h);
  ASSERT_OK(a.Next());
  ASSERT_OK(a.Next());
  ASSERT_OK(E().DeleteRecord(a.h, nullptr));
  // The deleted row can no longer be read where the cursor stands.
  EXPECT_EQ(E().GetRecord(a.h, 0, a.rec.data(), nullptr), ORVEX_ERR_RECDELETED);
  // Next steps past the deleted row to the one after it.
  ASSERT_OK(a.Next());
  EXPECT_EQ(a.Row(), "Ödegård|61|-");
  EXPECT_EQ(a.Count(), 3u);
  EXPECT_EQ(Guests(), (Rows{"2 Ödegård 61", "3 Brown 8", "4 Avery 30"}));

  // its first filter moves the answer to a file, the deleted row with it and gone there
  std::vector<std::uint8_t> aged = WriteFilter(FGt(FField("Age"), FI32(0)));
  OrvexHandle f = 0;
  ASSERT_OK(E().AddFilter(a.h, 0, 1, 0, aged.data(), nullptr, &f));
  ASSERT_OK(E().ActivateFilter(a.h, f));
  // The rows come back in the same order, without the deleted row.
  EXPECT_EQ(a.Rows(), (Rows{"Brown|8|kind", "Ödegård|61|-", "Avery|30|-"}));

  // a join, grouping or expression answers read-only even when live is asked
  for (const char* sql : {"SELECT g.Age FROM Guests g JOIN Tables t ON t.TableNo = g.TableNo",
                          "SELECT TableNo, count(*) FROM Guests GROUP BY TableNo", "SELECT Age + 1 FROM Guests",
                          "SELECT DISTINCT Age FROM Guests", "SELECT Age FROM Guests UNION SELECT 1"}) {
    Stmt t(db);
    Answer b(Open(t, sql, true));
    EXPECT_EQ(+b.props.readOnly, 1) << sql;
  }
}

namespace {

// A callback filter for the next test: clientData carries the answer's own handle, so it can read
// field 2, the first name, from the record it is given.
std::uint16_t RejectBo(std::uintptr_t clientData, void* record) {
  auto cursor = static_cast<hOrvexCursor>(clientData);
  // Zeroed, so the buffer is an empty text if GetField writes nothing.
  char first[41] = {};
  E().GetField(cursor, 2, record, first, nullptr);
  // 0 drops the row, any other value keeps it.
  return std::string(first) == "Bo" ? 0 : 1;
}

}  // namespace

// An answer takes filters built from an expression or a callback, both giving the same rows; a
// live answer takes them only when its statement has no WHERE.
TEST_F(StatementTest, AnswersTakeFiltersButALiveOneWithAWhereClauseRefusesThem) {
  Stmt s(db);
  // Ordered by age: 7, 34, 61.
  Answer a(Open(s, "SELECT \"Last Name\", First, Age FROM Guests ORDER BY Age"));
  // The cursor stands on a row when the filter is added.
  ASSERT_OK(a.Next());
  std::vector<std::uint8_t> older = WriteFilter(FGt(FField("Age"), FI32(10)));
  OrvexHandle f = 0, g = 0;
  ASSERT_OK(E().AddFilter(a.h, 0, 1, 0, older.data(), nullptr, &f));
  ASSERT_OK(E().ActivateFilter(a.h, f));
  // Ages over 10 drop the youngest guest only.
  EXPECT_EQ(a.Rows(), (Rows{"Lee|Ann|34", "Ödegård|Åse|61"}));
  EXPECT_EQ(a.Count(), 2u);
  ASSERT_OK(E().DeactivateFilter(a.h, f));
  // The answer's own handle goes in as client data for the callback to read from.
  ASSERT_OK(E().AddFilter(a.h, a.h, 1, 0, nullptr, RejectBo, &g));
  ASSERT_OK(E().ActivateFilter(a.h, g));
  EXPECT_EQ(a.Rows(), (Rows{"Lee|Ann|34", "Ödegård|Åse|61"}));
  ASSERT_OK(E().DropFilter(a.h, g));
  // Dropping the filter brings all three rows back.
  EXPECT_EQ(a.Count(), 3u);

  // a live answer without WHERE takes them and still posts
  Stmt t(db);
  Answer live(Open(t, "SELECT ID, Age FROM Guests", true));
  ASSERT_OK(E().AddFilter(live.h, 0, 1, 0, older.data(), nullptr, &f));
  ASSERT_OK(E().ActivateFilter(live.h, f));
  EXPECT_EQ(live.Rows(), (Rows{"1|34", "2|61"}));
  ASSERT_OK(E().SetToBegin(live.h));
  ASSERT_OK(live.Next());
  std::int32_t age = 40;
  ASSERT_OK(E().PutField(live.h, 2, live.rec.data(), &age));
  // An edit through a filtered live answer still posts to the table.
  ASSERT_OK(E().ModifyRecord(live.h, live.rec.data(), 0));
  // 40 still passes the filter, so the row stays.
  EXPECT_EQ(live.Rows(), (Rows{"1|40", "2|61"}));
  EXPECT_EQ(Guests()[0], "1 Lee 40");

  Stmt w(db);
  // A live answer with a WHERE clause is still editable; only filters are refused.
  Answer where(Open(w, "SELECT ID, Age FROM Guests WHERE Age > 1", true));
  ASSERT_EQ(+where.props.readOnly, 0);
  EXPECT_EQ(E().AddFilter(where.h, 0, 1, 0, older.data(), nullptr, &f), ORVEX_ERR_NOTSUPPORTED);
}

// An answer is kept as a table of its own, and a table cursor is copied into a new table from
// where it stands.
TEST_F(StatementTest, AnAnswerKeptAsATableAndACursorCopied) {
  Stmt s(db);
  hOrvexCursor c = Open(s, "SELECT \"Last Name\", Age FROM Guests WHERE Age > 10 ORDER BY Age");
  Answer a(c);
  // Nothing to finish before a keep has started.
  EXPECT_EQ(E().QFinishKeep(a.h), ORVEX_ERR_NOTSUPPORTED);
  ASSERT_OK(a.Next());
  // The keep starts after the cursor has moved to the first row.
  ASSERT_OK(E().QKeepAsTable(a.h, "Kept", -1));
  EXPECT_OK(E().QFinishKeep(a.h));
  // After the keep the cursor is still on that row, and the answer still reads whole.
  ASSERT_OK(E().GetRecord(a.h, 0, a.rec.data(), nullptr));
  EXPECT_EQ(a.Row(), "Lee|34");
  EXPECT_EQ(a.Rows(), (Rows{"Lee|34", "Ödegård|61"}));
  {
    // The kept table opens as an ordinary table while the answer is still open.
    Cursor k(db, "Kept");
    ASSERT_TRUE(k.ok()) << Text(k.result);
    EXPECT_EQ(k.Strs(1), (Rows{"Lee", "Ödegård"}));
    // the kept table is open: another answer cannot replace it
    Stmt t(db);
    Answer b(Open(t, "SELECT First FROM Guests"));
    // Keeping into "Kept.db", the same table under another spelling, is refused while it is open.
    EXPECT_EQ(E().QKeepAsTable(b.h, "Kept.db", -1), ORVEX_ERR_TABLEINUSE);
  }
  // Once the answer kept into it and the cursor on it are both closed, the name can be replaced.
  E().CloseCursor(&a.h);
  Stmt t(db);
  Answer b(Open(t, "SELECT First FROM Guests"));
  ASSERT_OK(E().QKeepAsTable(b.h, "Kept.db", -1));
  E().CloseCursor(&b.h);
  EXPECT_EQ(Query(db, "SELECT * FROM Kept"), (Rows{"Ann", "Åse", "Bo"}));

  // a table cursor copied from its position
  Cursor g(db, "Guests");
  auto rec = g.NewRecord();
  // The cursor stands on the first guest: the copy holds only the rows after it, 2 and 3.
  ASSERT_OK(g.Next(rec));
  ASSERT_OK(E().CopyCursor(g.h, "Copy", "KALMURE", ORVEX_COPY_NEW));
  EXPECT_EQ(Query(db, "SELECT ID, \"Last Name\", Notes FROM Copy"), (Rows{"2|Ödegård|-", "3|Brown|-"}));
  E().SetToBegin(g.h);
  // ORVEX_COPY_NEW refuses a table that exists.
  EXPECT_EQ(E().CopyCursor(g.h, "Copy", "KALMURE", ORVEX_COPY_NEW), ORVEX_ERR_FILEEXISTS);
  ASSERT_OK(E().CopyCursor(g.h, "Copy", "KALMURE", ORVEX_COPY_REPLACE));
  // From the beginning the replacing copy has all three rows, and the one note among them.
  EXPECT_EQ(Query(db, "SELECT count(*), max(Notes) FROM Copy"), Rows{"3|likes fish"});
  Cursor open(db, "Copy");
  E().SetToBegin(g.h);
  // An open cursor on Copy keeps it from being replaced.
  EXPECT_EQ(E().CopyCursor(g.h, "Copy", "KALMURE", ORVEX_COPY_REPLACE), ORVEX_ERR_TABLEINUSE);
}

// An answer kept from a temporary file on another file system is copied
// where a rename cannot go.
TEST_F(StatementTest, AnAnswerKeptAcrossFileSystemsIsCopied) {
  // A directory name unique to this process.
  const std::string shm = "/dev/shm/orvex-keep-" + std::to_string(::getpid());
  struct stat a {}, b {};
  // The test only means something when the two paths are on different devices; otherwise it is
  // skipped.
  if (::stat("/dev/shm", &a) != 0 || ::stat(dir.c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system";
  std::filesystem::create_directory(shm);
  // The private directory, where an answer's file goes, is on the other file system.
  ASSERT_OK(E().SetPrivateDir(shm.c_str()));
  {
    Stmt s(db);
    Answer big(Open(s, "SELECT ID, \"Last Name\" FROM Guests ORDER BY ID"));
    // a filter puts the answer into its temporary file
    std::vector<std::uint8_t> all = WriteFilter(FGt(FField("ID"), FI32(0)));
    OrvexHandle f = 0;
    ASSERT_OK(E().AddFilter(big.h, 0, 1, 0, all.data(), nullptr, &f));
    EXPECT_FALSE(std::filesystem::is_empty(shm));
    ASSERT_OK(E().QKeepAsTable(big.h, "Moved", -1));
    // The kept table lands in the database directory though the answer's file was on the other
    // file system.
    EXPECT_OK(E().QFinishKeep(big.h));
    EXPECT_EQ(big.Rows(), (Rows{"1|Lee", "2|Ödegård", "3|Brown"}));
  }
  // The answer's file is gone once the answer is closed.
  EXPECT_TRUE(std::filesystem::is_empty(shm));
  EXPECT_EQ(Query(db, "SELECT * FROM Moved"), (Rows{"1|Lee", "2|Ödegård", "3|Brown"}));
  // The private directory goes back to its default before the directory is removed.
  ASSERT_OK(E().SetPrivateDir(nullptr));
  std::filesystem::remove_all(shm);
}

// A transaction covers statements: its own statements see its changes, table cursors do not until
// commit, and a refused statement inside it leaves it open.
TEST_F(StatementTest, TransactionsCommitAndRollBack) {
  Stmt s(db);
  // Starts at 9, so a value GetProp never wrote shows as a failure.
  auto inTransaction = [&] {
    std::uint32_t v = 9;
    EXPECT_OK(E().GetProp(db, ORVEX_DB_IN_TRANSACTION, &v, sizeof v, nullptr));
    return v;
  };
  EXPECT_EQ(E().EndTran(db, 1), ORVEX_ERR_NOTRANSACTION);
  ASSERT_OK(E().BeginTran(db, ORVEX_ISOLATION_READCOMMITTED));
  EXPECT_EQ(inTransaction(), 1);
  // Transactions do not nest.
  EXPECT_EQ(E().BeginTran(db, ORVEX_ISOLATION_READCOMMITTED), ORVEX_ERR_INTRANSACTION);
  ASSERT_OK(s.Run("UPDATE Guests SET Age = 50 WHERE ID = 1"));
  ASSERT_OK(s.Run("INSERT INTO Tables VALUES (3, 'Iris')"));
  EXPECT_EQ(Query(db, "SELECT Age FROM Guests WHERE ID = 1"), Rows{"50"});  // its own changes
  // Under read committed the table cursor still sees the committed 34.
  EXPECT_EQ(Guests()[0], "1 Lee 34");                                      // the cursors' view
  // 0 rolls back: the age is 34 again and table 3 is gone.
  ASSERT_OK(E().EndTran(db, 0));
  EXPECT_EQ(inTransaction(), 0);
  EXPECT_EQ(Query(db, "SELECT Age FROM Guests WHERE ID = 1"), Rows{"34"});
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Tables"), Rows{"2"});

  ASSERT_OK(E().BeginTran(db, ORVEX_ISOLATION_REPEATABLEREAD));
  ASSERT_OK(s.Run("UPDATE Guests SET Age = 50 WHERE ID = 1"));
  // a statement that breaks a rule inside a transaction changes nothing, and the transaction goes on
  EXPECT_EQ(s.Run("UPDATE Guests SET Age = 500"), ORVEX_ERR_MAXVAL);
  ASSERT_OK(s.Run("INSERT INTO Tables VALUES (3, 'Iris')"));
  // 1 commits: the age of 50 and table 3 both stay.
  ASSERT_OK(E().EndTran(db, 1));
  EXPECT_EQ(Guests()[0], "1 Lee 50");
  EXPECT_EQ(Query(db, "SELECT Name FROM Tables WHERE TableNo = 3"), Rows{"Iris"});
}

// Another program writing a table holds a statement's write up: it waits,
// as a post does, until the engine's busy question gives up; inside a
// transaction it does not wait.
TEST_F(StatementTest, AWriteHeldUpByAnotherWriterWaits) {
  // A second SQLite connection straight to the file; BEGIN IMMEDIATE holds its write lock.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(Path("Guests.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Releases the lock after 1.5 seconds, while the update below waits.
  std::thread finish([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  });
  Stmt s(db);
  // The update waits out the lock and succeeds.
  EXPECT_OK(s.Run("UPDATE Guests SET Age = 40 WHERE ID = 1"));
  // The thread must finish before the holder is used again.
  finish.join();
  EXPECT_EQ(Guests()[0], "1 Lee 40");

  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_OK(E().BeginTran(db, ORVEX_ISOLATION_READCOMMITTED));
  // Inside a transaction the same lock gives ORVEX_ERR_BUSY at once, with a message naming the
  // file.
  OrvexResult r = s.Run("UPDATE Guests SET Age = 41 WHERE ID = 1");
  EXPECT_EQ(r, ORVEX_ERR_BUSY);
  EXPECT_NE(Text(r).find("Guests.db: another program is changing it"), std::string::npos) << Text(r);
  ASSERT_OK(E().EndTran(db, 0));
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  // The refused update left the committed age of 40.
  EXPECT_EQ(Guests()[0], "1 Lee 40");
}

// An answer too large to keep in memory moves to a file of the private directory as it is read;
// bookmarks and blobs still work, and the file goes when the answer closes.
TEST_F(StatementTest, ALargeAnswerMovesToAFileOfThePrivateDirectory) {
  const std::string privateDir = dir + "/private";
  std::filesystem::create_directory(privateDir);
  ASSERT_OK(E().SetPrivateDir(privateDir.c_str()));
  // The number of entries in the private directory.
  auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(privateDir), std::filesystem::directory_iterator());
  };
  ASSERT_OK(CreateTable(db, "Big.db", {{"N", ORVEX_FT_INTEGER}, {"Text", ORVEX_FT_MEMO}}));
  Stmt s(db);
  // 40 rows, each with a memo of 1,000,000 characters: about 40 MB in all.
  ASSERT_OK(s.Run("INSERT INTO Big WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                  "SELECT i, printf('%.1000000c', 'a') FROM n"));
  {
    Answer a(Open(s, "SELECT * FROM Big ORDER BY N"));
    // Opening the answer writes no file yet.
    EXPECT_EQ(files(), 0);
    std::uint8_t fifth[ORVEX_BOOKMARK_SIZE];
    for (int i = 1; i <= 40; ++i) {
      ASSERT_EQ(a.Next(), ORVEX_OK) << i;
      std::string start = std::to_string(i) + "|aa";
      EXPECT_EQ(a.Row().substr(0, start.size()), start) << i;
      // Kept to come back to after the whole answer has been read.
      if (i == 5) ASSERT_OK(E().GetBookmark(a.h, fifth));
    }
    // By the time all 40 rows have been read, the answer has a file.
    EXPECT_GT(files(), 0);
    EXPECT_EQ(a.Next(), ORVEX_ERR_EOF);
    ASSERT_OK(a.Prior());
    std::uint32_t size = 0;
    ASSERT_OK(E().OpenBlob(a.h, a.rec.data(), 2, ORVEX_BLOB_READONLY));
    ASSERT_OK(E().GetBlobSize(a.h, a.rec.data(), 2, &size));
    // The last row's memo, read from the file, is still its full 1,000,000 bytes.
    EXPECT_EQ(size, 1000000u);
    ASSERT_OK(E().FreeBlob(a.h, a.rec.data(), 2));
    ASSERT_OK(E().SetToBookmark(a.h, fifth));
    ASSERT_OK(E().GetRecord(a.h, 0, a.rec.data(), nullptr));
    EXPECT_EQ(a.Row().substr(0, 4), "5|aa");
    // The count is still all 40 rows.
    EXPECT_EQ(a.Count(), 40u);
  }
  // Closing the answer at the end of the block removes its file.
  EXPECT_EQ(files(), 0);
  ASSERT_OK(E().SetPrivateDir(nullptr));
}

// Statements made of random pieces of the dialect, statements of its
// grammar with random names and values, and mutations of good ones: each
// answers a code or an answer, never a crash.
TEST_F(StatementTest, RandomStatementsAnswerWithoutCrashing) {
  // Pieces of the dialect, glued at random; they include quotes and comment openers left unclosed,
  // refused names and an invalid UTF-8 sequence.
  const std::vector<std::string> pieces = {
      "SELECT", "INSERT", "INTO", "UPDATE", "DELETE", "FROM", "WHERE", "VALUES", "SET", "ORDER BY", "GROUP BY",
      "JOIN", "ON", "AS", "AND", "OR", "NOT", "NULL", "(", ")", ",", "*", "=", "<", "+", "||", ";", ".", "'x'",
      "'2024-01-01'", "1", "2.5", "-3", ":p", "Guests", "\"Guests.db\"", "Tables", "guests.db", "ID",
      "\"Last Name\"", "Age", "Born", "Notes", "TableNo", "Email", "count(*)", "upper(", "lower(", "UNION",
      "DISTINCT", "LIMIT", "x'00ff'", "DEFAULT", "OR REPLACE", "RETURNING", "ON CONFLICT", "DO NOTHING", "WITH",
      "CASE", "WHEN", "THEN", "END", "IN", "LIKE", "\"", "'", "[", "/*", "--", "orvex_t1", "sqlite_master",
      "PRAGMA", "ATTACH", "Ödegård", "\xff\xfe"};
  // Names and values for statements of the grammar; some name nothing or break a rule.
  const std::vector<std::string> tables = {"Guests", "guests.db", "\"GUESTS\"", "Tables", "Nowhere"};
  const std::vector<std::string> columns = {"ID", "\"Last Name\"", "First", "Age", "Born", "RSVP", "Notes",
                                            "Score", "TableNo", "Email", "Name", "rowid", "Nope"};
  const std::vector<std::string> values = {"NULL", "0", "1", "-1", "121", "70000", "2.5", "1e999", "''", "'x'",
                                           "'Ödegård'", "'abcdefghijklmnopqrstuvwxyz'", "'2024-02-29'",
                                           "'2023-02-29'", "'12:00:00'", "x'00ff'", ":p", "Age + 1", "upper(First)"};
  const std::vector<std::string> ops = {"=", "<", ">=", "<>", "LIKE", "IS", "IN (1, 2)"};
  // Good statements, each mutated by a few random edits.
  const std::vector<std::string> good = {
      "SELECT * FROM Guests WHERE Age > :p ORDER BY \"Last Name\"",
      "INSERT INTO Guests(\"Last Name\", Age) VALUES ('Fuzz', 3)",
      "UPDATE Guests SET Age = Age + 1 WHERE ID = 2",
      "SELECT g.ID, t.Name FROM Guests g JOIN Tables t ON g.TableNo = t.TableNo",
      "DELETE FROM Tables WHERE TableNo > 5",
      "INSERT INTO Tables SELECT TableNo + 10, Name FROM Tables"};
  // A fixed seed makes every run try the same statements.
  std::mt19937 rng(20240601);
  auto pick = [&](const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
  };
  // A number from 0 to k - 1; k must be at least 1.
  auto n = [&](std::size_t k) { return std::uniform_int_distribution<std::size_t>(0, k - 1)(rng); };
  auto condition = [&] { return " WHERE " + pick(columns) + " " + pick(ops) + " " + pick(values); };
  int answered = 0;
  // round % 3 chooses the kind of statement, so each kind gets 1000 rounds.
  for (int round = 0; round < 3000; ++round) {
    std::string sql;
    switch (round % 3) {
      case 0:
        // 1 to 12 pieces, each followed by a space.
        for (std::size_t i = 0, len = 1 + n(12); i < len; ++i) sql += pick(pieces) + " ";
        break;
      case 1:
        switch (n(4)) {
          case 0:
            sql = "SELECT " + pick(columns) + ", " + pick(values) + " FROM " + pick(tables) +
                  (n(2) ? condition() : "") + (n(2) ? " ORDER BY " + pick(columns) : "");
            break;
          case 1:
            sql = "INSERT INTO " + pick(tables) + "(" + pick(columns) + ", " + pick(columns) + ") VALUES (" +
                  pick(values) + ", " + pick(values) + ")";
            break;
          case 2: sql = "UPDATE " + pick(tables) + " SET " + pick(columns) + " = " + pick(values) + condition(); break;
          default: sql = "DELETE FROM " + pick(tables) + condition();
        }
        break;
      default:
        sql = pick(good);
        // 1 to 3 edits; the loop stops if the statement is emptied, since n(0) could not pick a
        // place.
        for (std::size_t k = 0, edits = 1 + n(3); k < edits && !sql.empty(); ++k) {
          std::size_t at = n(sql.size());
          switch (n(3)) {
            case 0: sql.erase(at, 1 + n(4)); break;
            case 1: sql.insert(at, pick(pieces)); break;
            // Any byte, the zero byte and invalid UTF-8 included.
            default: sql[at] = static_cast<char>(n(256)); break;
          }
        }
    }
    Stmt s(db);
    hOrvexCursor c = 0;
    OrvexResult r = s.Prepare(sql);
    if (r == ORVEX_OK) {
      // Binds positions 1 to 3 whatever the statement has; their results are not checked.
      for (std::uint16_t p = 1; p <= 3; ++p) {
        std::int32_t v = p;
        E().QBindParam(s.h, p, ORVEX_FT_INTEGER, 4, &v);
      }
      // Live is asked for half the statements.
      if (n(2)) E().SetProp(s.h, ORVEX_STMT_LIVE, 1);
      r = s.Exec(c);
    }
    if (r == ORVEX_OK) ++answered;
    // Each answer is read forward and back.
    if (r == ORVEX_OK && c) {
      Answer a(c);
      std::uint32_t count = 0;
      E().GetRecordCount(a.h, &count);
      while (a.Next() == ORVEX_OK) a.Row();
      while (a.Prior() == ORVEX_OK) {
      }
    }
    // Every code, ORVEX_OK included, has a message.
    EXPECT_FALSE(Text(r).empty());
  }
  // At least 300 of the 3000 statements ran.
  EXPECT_GT(answered, 300);  // the statements reach execution, not only the parser
  // the tables are still whole, as a table cursor reads them
  for (const char* table : {"Guests", "Tables"}) {
    Cursor g(db, table);
    auto rec = g.NewRecord();
    OrvexResult r;
    // A table cursor reads every row of each table down to the end.
    while ((r = g.Next(rec)) == ORVEX_OK) {
    }
    EXPECT_EQ(r, ORVEX_ERR_EOF) << table << ": " << Text(r);
  }
}
