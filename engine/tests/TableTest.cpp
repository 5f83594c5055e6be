// Desktop tables on real files: field types, posting, navigation,
// bookmarks, blobs, validity checks, pack, sharing and error texts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

#include "EngineTest.h"

using namespace enginetest;

namespace {

// Builds one field of every type the tests cover, numbered 1 to 18 in list order; later code
// addresses them by those numbers, so inserting or reordering an entry shifts every field number
// used in EveryFieldTypeRoundTripsBlankAndNot.
std::vector<FieldSpec> AllTypes() {
  return {{"Name", ORVEX_FT_STRING, 20}, {"Small", ORVEX_FT_SMALLINT}, {"Int", ORVEX_FT_INTEGER},
          {"Word", ORVEX_FT_WORD},       {"Bool", ORVEX_FT_BOOLEAN},   {"Float", ORVEX_FT_FLOAT},
          {"Money", ORVEX_FT_CURRENCY},  {"Bcd", ORVEX_FT_BCD, 12, 2}, {"Date", ORVEX_FT_DATE},
          {"Time", ORVEX_FT_TIME},       {"Stamp", ORVEX_FT_DATETIME}, {"Bytes", ORVEX_FT_BYTES, 4},
          {"VarBytes", ORVEX_FT_VARBYTES, 8}, {"Id", ORVEX_FT_AUTOINC}, {"Blob", ORVEX_FT_BLOB},
          {"Memo", ORVEX_FT_MEMO},       {"Graphic", ORVEX_FT_GRAPHIC}, {"FmtMemo", ORVEX_FT_FMTMEMO}};
}

// Opens the blob field for writing and puts all of data at offset 0; the handle stays open so the
// caller must post the record and then free it.
void WriteBlob(Cursor& c, std::vector<std::uint8_t>& rec, std::uint16_t no, const std::string& data) {
  ASSERT_OK(E().OpenBlob(c.h, rec.data(), no, ORVEX_BLOB_READWRITE));
  ASSERT_OK(E().PutBlob(c.h, rec.data(), no, 0, static_cast<std::uint32_t>(data.size()), data.data()));
}

// Reads a whole blob back piece by piece; the "<not opened>" text makes a failed open show up as a
// mismatch in the caller's comparison instead of an empty string.
std::string ReadBlob(Cursor& c, std::vector<std::uint8_t>& rec, std::uint16_t no) {
  if (E().OpenBlob(c.h, rec.data(), no, ORVEX_BLOB_READONLY) != ORVEX_OK) return "<not opened>";
  std::string out;
  // The buffer is sized to the largest read the engine allows, so each GetBlob call asks for one
  // full piece starting where the text read so far ends.
  std::vector<char> piece(ORVEX_BLOB_MAX_READ);
  for (;;) {
    std::uint32_t got = 0;
    OrvexResult r = E().GetBlob(c.h, rec.data(), no, static_cast<std::uint32_t>(out.size()), ORVEX_BLOB_MAX_READ,
                                piece.data(), &got);
    // Bytes are appended before the result is checked, because the last piece comes back with a
    // non-OK result (end of blob) yet still carries data in got.
    out.append(piece.data(), got);
    if (r != ORVEX_OK) break;
  }
  // The blob is freed here, so a later read of the same field must open it again.
  E().FreeBlob(c.h, rec.data(), no);
  return out;
}

// Reads field no as a 32-bit integer; the argument order differs from Cursor::Get, with the field
// number before the buffer.
std::int32_t IntOf(Cursor& c, std::uint16_t no, std::vector<std::uint8_t>& rec) { return c.Get<std::int32_t>(rec, no); }

}  // namespace

// Writes one record with every field set and one left as NewRecord made it, then reads both back
// through the engine and through plain SQLite.
TEST_F(EngineTest, EveryFieldTypeRoundTripsBlankAndNot) {
  ASSERT_OK(CreateTable(db, "Types.db", AllTypes()));
  std::uint8_t bcd[ORVEX_BCD_SIZE];
  // -1234.5 is packed with precision 12 and 2 decimals, matching the Bcd field's size and scale in
  // AllTypes.
  ASSERT_OK(E().FloatToBcd(-1234.5, 12, 2, bcd));
  // At 70000 bytes the blob is larger than one read piece, so ReadBlob has to loop.
  const std::string blob(70000, '\x01');
  {
    Cursor c(db, "Types");
    ASSERT_TRUE(c.ok()) << Text(c.result);
    auto rec = c.NewRecord();
    ASSERT_OK(c.PutStr(rec, 1, "Zoë Ünal"));
    ASSERT_OK(c.Put<std::int16_t>(rec, 2, -7));
    ASSERT_OK(c.Put<std::int32_t>(rec, 3, 123456789));
    ASSERT_OK(c.Put<std::uint16_t>(rec, 4, 65535));
    // The Bool field is given 0xFFFF; the read-back expects 1, so any non-zero value is stored as
    // true.
    ASSERT_OK(c.Put<std::uint16_t>(rec, 5, 0xFFFF));
    ASSERT_OK(c.Put<double>(rec, 6, 3.25));
    ASSERT_OK(c.Put<double>(rec, 7, 19.99));
    ASSERT_OK(E().PutField(c.h, 8, rec.data(), bcd));
    ASSERT_OK(c.Put<std::int32_t>(rec, 9, Day(2024, 2, 29)));
    // Time is milliseconds since midnight: (13*3600 + 5*60 + 7) * 1000 + 250 = 47107250, which
    // SQLite later shows as 13:05:07.250.
    ASSERT_OK(c.Put<std::int32_t>(rec, 10, (13 * 3600 + 5 * 60 + 7) * 1000 + 250));
    // The timestamp is a day number times 86400000 ms plus 3600000 ms, that is one hour into
    // 1999-12-31.
    ASSERT_OK(c.Put<double>(rec, 11, Day(1999, 12, 31) * 86400000.0 + 3600000.0));
    // Four raw bytes, including 0x00 and 0xFF, go into the fixed Bytes field of length 4.
    ASSERT_OK(E().PutField(c.h, 12, rec.data(), "\x00\x01\xFE\xFF"));
    // A VarBytes value starts with a two-byte length, here 3 as the bytes 3, 0, followed by the
    // data.
    const std::uint8_t var[] = {3, 0, 'a', 'b', 'c'};
    ASSERT_OK(E().PutField(c.h, 13, rec.data(), var));
    WriteBlob(c, rec, 15, blob);
    WriteBlob(c, rec, 16, "A memo\nwith two lines");
    WriteBlob(c, rec, 17, std::string("\x89PNG", 4));
    WriteBlob(c, rec, 18, "{\\rtf1 x}");
    ASSERT_OK(c.Append(rec));
    EXPECT_EQ(c.Get<std::int32_t>(rec, 14), 1);  // the auto-increment value comes back in the buffer
    // The blob handles opened by WriteBlob are released only after Append has posted their
    // contents.
    for (std::uint16_t f = 15; f <= 18; ++f) E().FreeBlob(c.h, rec.data(), f);

    auto empty = c.NewRecord();
    // A record straight from NewRecord, with nothing put, is posted to check which fields stay
    // blank.
    ASSERT_OK(c.Append(empty));
  }
  // Opening by "Types.db" reaches the table created as "Types.db" and written through "Types".
  Cursor c(db, "Types.db", nullptr, ORVEX_OPEN_READONLY);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.Count(), 2u);
  auto rec = c.NewRecord();
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(c.Str(rec, 1), "Zoë Ünal");
  EXPECT_EQ(c.Get<std::int16_t>(rec, 2), -7);
  EXPECT_EQ(c.Get<std::int32_t>(rec, 3), 123456789);
  EXPECT_EQ(c.Get<std::uint16_t>(rec, 4), 65535);
  EXPECT_EQ(c.Get<std::uint16_t>(rec, 5), 1);
  EXPECT_EQ(c.Get<double>(rec, 6), 3.25);
  EXPECT_EQ(c.Get<double>(rec, 7), 19.99);
  std::vector<std::uint8_t> got(ORVEX_BCD_SIZE);
  E().GetField(c.h, 8, rec.data(), got.data(), nullptr);
  double bcdValue = 0;
  ASSERT_OK(E().BcdToFloat(got.data(), &bcdValue));
  EXPECT_EQ(bcdValue, -1234.5);
  EXPECT_EQ(c.Get<std::int32_t>(rec, 9), Day(2024, 2, 29));
  EXPECT_EQ(c.Get<std::int32_t>(rec, 10), (13 * 3600 + 5 * 60 + 7) * 1000 + 250);
  EXPECT_EQ(c.Get<double>(rec, 11), Day(1999, 12, 31) * 86400000.0 + 3600000.0);
  // The bytes 00 01 FE FF read as a 32-bit integer on a little-endian host give 0xFFFE0100.
  EXPECT_EQ(c.Get<std::uint32_t>(rec, 12), 0xFFFE0100u);
  std::vector<std::uint8_t> var(c.Field(13).length);
  E().GetField(c.h, 13, rec.data(), var.data(), nullptr);
  // The value starts after its two-byte length, and var[0] holds the low byte of that length, 3
  // here.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(var.data()) + 2, var[0]), "abc");
  EXPECT_EQ(c.Get<std::int32_t>(rec, 14), 1);
  EXPECT_EQ(ReadBlob(c, rec, 15), blob);
  EXPECT_EQ(ReadBlob(c, rec, 16), "A memo\nwith two lines");
  EXPECT_EQ(ReadBlob(c, rec, 17), std::string("\x89PNG", 4));
  EXPECT_EQ(ReadBlob(c, rec, 18), "{\\rtf1 x}");
  // Every field of the filled record, blobs included, reports non-blank.
  for (std::uint16_t f = 1; f <= 18; ++f) EXPECT_FALSE(c.Blank(rec, f)) << f;

  ASSERT_OK(c.Next(rec));
  // In the record appended empty, only field 14 (the auto-increment Id) is non-blank, because the
  // engine fills it on append.
  for (std::uint16_t f = 1; f <= 18; ++f) EXPECT_EQ(c.Blank(rec, f), f != 14) << f;
  // A blank memo still opens and reads as an empty string.
  EXPECT_EQ(ReadBlob(c, rec, 16), "");
  EXPECT_EQ(c.Next(rec), ORVEX_ERR_EOF);

  // Any SQLite tool reads the guest list: readable columns, blanks as NULL.
  sqlite3* raw = nullptr;
  // The table file is opened directly with SQLite, read-only, to check the on-disk form.
  ASSERT_EQ(sqlite3_open_v2(Path("Types.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // Rows live in a table named records with columns named after the fields; ORDER BY Id puts the
  // filled record first.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT Name, Date, Time, Stamp, Memo, Bool FROM records ORDER BY Id", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  auto col = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
  EXPECT_EQ(col(0), "Zoë Ünal");
  EXPECT_EQ(col(1), "2024-02-29");
  EXPECT_EQ(col(2), "13:05:07.250");
  // The stored timestamp 1999-12-31 plus 3600000 ms appears as text at 01:00:00.
  EXPECT_EQ(col(3), "1999-12-31 01:00:00");
  EXPECT_EQ(col(4), "A memo\nwith two lines");
  // The Bool stored from 0xFFFF reads in SQLite as integer 1.
  EXPECT_EQ(sqlite3_column_int(st, 5), 1);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The blank Name of the second row is stored as NULL.
  EXPECT_EQ(sqlite3_column_type(st, 0), SQLITE_NULL);
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

// Appends five keyed records out of order and checks walking both ways, relative moves, and where
// the cursor ends up after a modify and after a delete.
TEST_F(EngineTest, NavigationModifyAndDelete) {
  // The single index is on field 1, so reads come in ascending No order whatever the append order.
  ASSERT_OK(CreateTable(db, "Nav", {{"No", ORVEX_FT_INTEGER}, {"Text", ORVEX_FT_STRING, 10}},
                        {{"", {1}, true}}));
  Cursor c(db, "Nav");
  ASSERT_TRUE(c.ok());
  for (int n : {50, 10, 40, 20, 30}) {
    auto rec = c.NewRecord();
    c.Put<std::int32_t>(rec, 1, n);
    c.PutStr(rec, 2, "r" + std::to_string(n));
    ASSERT_OK(c.Append(rec));
  }
  EXPECT_EQ(c.Ints(1), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
  auto rec = c.NewRecord();
  // Ends: next at the end and prior at the beginning say so and stay there.
  EXPECT_EQ(c.Next(rec), ORVEX_ERR_EOF);
  // Past the last record there is no current record either, so Current also reports EOF.
  EXPECT_EQ(c.Current(rec), ORVEX_ERR_EOF);
  ASSERT_OK(c.Prior(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 50);
  // From 50, a relative move of -3 steps over 40 and 30 and lands on 20.
  ASSERT_OK(E().GetRelativeRecord(c.h, -3, 0, rec.data(), nullptr));
  EXPECT_EQ(IntOf(c, 1, rec), 20);
  // From 20 a move of -5 would go past 10, so it fails with BOF.
  EXPECT_EQ(E().GetRelativeRecord(c.h, -5, 0, rec.data(), nullptr), ORVEX_ERR_BOF);
  // After the failed moves the cursor is before the first record, so Prior reports BOF and the
  // following Next returns 10.
  EXPECT_EQ(c.Prior(rec), ORVEX_ERR_BOF);
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 10);
  ASSERT_OK(E().SetToEnd(c.h));
  ASSERT_OK(c.Prior(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 50);

  // Modify moves the record in the index; the cursor stays on it.
  ASSERT_OK(E().SetToBegin(c.h));
  // Two Next calls from the beginning land on 20, the record changed below.
  ASSERT_OK(c.Next(rec));
  ASSERT_OK(c.Next(rec));  // 20
  c.Put<std::int32_t>(rec, 1, 45);
  // Changing the key from 20 to 45 moves the record between 40 and 50 in the index.
  ASSERT_OK(E().ModifyRecord(c.h, rec.data(), 0));
  ASSERT_OK(c.Current(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 45);
  EXPECT_EQ(c.Str(rec, 2), "r20");
  ASSERT_OK(c.Next(rec));
  // Next from the moved record gives 50, which shows the cursor followed the record to its new
  // place.
  EXPECT_EQ(IntOf(c, 1, rec), 50);

  // Delete leaves the cursor between the neighbours.
  ASSERT_OK(c.Prior(rec));
  // From 50, two Prior calls pass 45 and land on 40, the record deleted next.
  ASSERT_OK(c.Prior(rec));  // 40
  ASSERT_OK(E().DeleteRecord(c.h, nullptr));
  // After a delete there is no current record, but the position between 30 and 45 is kept, as the
  // Next and Prior below show.
  EXPECT_EQ(c.Current(rec), ORVEX_ERR_NOCURRREC);
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 45);
  ASSERT_OK(c.Prior(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 30);
  EXPECT_EQ(c.Ints(1), (std::vector<std::int32_t>{10, 30, 45, 50}));
  EXPECT_EQ(c.Count(), 4u);
}

// Marks records in a descending index, returns to them, compares marks, and checks a mark after
// another cursor changes or deletes its record.
TEST_F(EngineTest, Bookmarks) {
  // The index ByName is on field 2; its last flag makes it descending, per the comment where the
  // names are built.
  ASSERT_OK(CreateTable(db, "Marks", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 10}},
                        {{"ByName", {2}, false, false, true}}));
  Cursor c(db, "Marks", "ByName");
  ASSERT_TRUE(c.ok());
  for (int n = 1; n <= 30; ++n) {
    auto rec = c.NewRecord();
    c.Put<std::int32_t>(rec, 1, n);
    // For n = 1..30 the names run n99 down to n70, so descending by name gives No 1, 2, 3 and so
    // on.
    c.PutStr(rec, 2, "n" + std::to_string(100 - n));  // descending index: ascending No
    ASSERT_OK(c.Append(rec));
  }
  auto rec = c.NewRecord();
  std::vector<std::uint8_t> mark5(ORVEX_BOOKMARK_SIZE), mark20(ORVEX_BOOKMARK_SIZE);
  ASSERT_OK(E().SetToBegin(c.h));
  // With i counting from 0, i == 4 is the fifth record (No 5), and the loop stops on the twentieth
  // (No 20).
  for (int i = 0; i < 20; ++i) {
    ASSERT_OK(c.Next(rec));
    if (i == 4) ASSERT_OK(E().GetBookmark(c.h, mark5.data()));
  }
  ASSERT_OK(E().GetBookmark(c.h, mark20.data()));
  ASSERT_OK(E().SetToBookmark(c.h, mark5.data()));
  ASSERT_OK(c.Current(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 5);
  // Next after SetToBookmark moves to the record after the marked one, so it returns 6.
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 6);
  std::int16_t order = 0;
  ASSERT_OK(E().CompareBookmarks(c.h, mark5.data(), mark20.data(), &order));
  EXPECT_EQ(order, -1);
  ASSERT_OK(E().CompareBookmarks(c.h, mark20.data(), mark5.data(), &order));
  EXPECT_EQ(order, 1);
  ASSERT_OK(E().CompareBookmarks(c.h, mark5.data(), mark5.data(), &order));
  EXPECT_EQ(order, 0);
  // A record among those read ahead, its neighbours, and the same record
  // once another cursor has changed it.
  ASSERT_OK(E().SetToBookmark(c.h, mark5.data()));
  // From the mark on 5, ten Next calls reach 15; the Prior that follows lands on 14, which gets
  // its own mark.
  for (int i = 0; i < 10; ++i) ASSERT_OK(c.Next(rec));
  std::vector<std::uint8_t> mark14(ORVEX_BOOKMARK_SIZE);
  ASSERT_OK(c.Prior(rec));
  ASSERT_OK(E().GetBookmark(c.h, mark14.data()));
  ASSERT_OK(c.Next(rec));
  ASSERT_OK(E().SetToBookmark(c.h, mark14.data()));
  ASSERT_OK(c.Prior(rec));
  // Prior from the mark on 14 gives 13 and Next from it gives 15, so a mark works in either
  // direction.
  EXPECT_EQ(IntOf(c, 1, rec), 13);
  ASSERT_OK(E().SetToBookmark(c.h, mark14.data()));
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 15);
  // A second cursor on the same index finds the record through the first cursor's bookmark.
  Cursor other(db, "Marks", "ByName");
  ASSERT_OK(E().SetToBookmark(other.h, mark14.data()));
  ASSERT_OK(other.Current(rec));
  other.Put<std::int32_t>(rec, 1, 140);
  // Only No changes, not the indexed name, so the record keeps its place and the mark stays valid.
  ASSERT_OK(E().ModifyRecord(other.h, rec.data(), 1));
  ASSERT_OK(E().SetToBookmark(c.h, mark14.data()));
  ASSERT_OK(c.Current(rec));
  EXPECT_EQ(IntOf(c, 1, rec), 140);
  ASSERT_OK(E().SetToBookmark(c.h, mark20.data()));
  ASSERT_OK(E().DeleteRecord(c.h, nullptr));
  // Once its record is deleted the mark can no longer be used and reports RECDELETED.
  EXPECT_EQ(E().SetToBookmark(c.h, mark20.data()), ORVEX_ERR_RECDELETED);
}

// Writes a blob in pieces, reads it in pieces with the end and error results, and checks that
// unposted changes are dropped and that truncating to 0 blanks the field.
TEST_F(EngineTest, BlobsInPieces) {
  ASSERT_OK(CreateTable(db, "Blobs", {{"No", ORVEX_FT_INTEGER}, {"Data", ORVEX_FT_BLOB}}));
  Cursor c(db, "Blobs");
  ASSERT_TRUE(c.ok());
  std::string data;
  // The bytes follow i*7 wrapped into a char, so a misplaced piece changes the content.
  for (int i = 0; i < 80000; ++i) data += static_cast<char>(i * 7);
  auto rec = c.NewRecord();
  ASSERT_OK(E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READWRITE));
  // Three writes at offsets 0, 30000 and 60000, the last one 20000 bytes long, fill the 80000
  // bytes.
  for (std::size_t at = 0; at < data.size(); at += 30000) {
    auto n = static_cast<std::uint32_t>(std::min<std::size_t>(30000, data.size() - at));
    ASSERT_OK(E().PutBlob(c.h, rec.data(), 2, static_cast<std::uint32_t>(at), n, data.data() + at));
  }
  ASSERT_OK(c.Append(rec));
  ASSERT_OK(E().FreeBlob(c.h, rec.data(), 2));

  ASSERT_OK(E().SetToBegin(c.h));
  ASSERT_OK(c.Next(rec));
  ASSERT_OK(E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READONLY));
  std::uint32_t size = 0;
  ASSERT_OK(E().GetBlobSize(c.h, rec.data(), 2, &size));
  EXPECT_EQ(size, data.size());
  std::vector<char> piece(ORVEX_BLOB_MAX_READ);
  std::uint32_t got = 0;
  std::vector<OrvexResult> results;
  std::string back;
  // The loop includes at == size, so a read starting exactly at the end can also be made if the
  // piece size divides it evenly.
  for (std::uint32_t at = 0; at <= data.size(); at += ORVEX_BLOB_MAX_READ) {
    results.push_back(E().GetBlob(c.h, rec.data(), 2, at, ORVEX_BLOB_MAX_READ, piece.data(), &got));
    back.append(piece.data(), got);
  }
  // The expected list holds two full reads and then one that ends the blob, returning the rest of
  // the bytes with ENDOFBLOB.
  EXPECT_EQ(results, (std::vector<OrvexResult>{ORVEX_OK, ORVEX_OK, ORVEX_ERR_ENDOFBLOB}));
  EXPECT_EQ(back, data);
  // A start one byte past the end is an offset error and sets got to 0.
  EXPECT_EQ(E().GetBlob(c.h, rec.data(), 2, size + 1, 10, piece.data(), &got), ORVEX_ERR_BLOBOFFSET);
  EXPECT_EQ(got, 0u);
  // A blob opened read-only refuses writes.
  EXPECT_EQ(E().PutBlob(c.h, rec.data(), 2, 0, 1, "x"), ORVEX_ERR_BLOBREADONLY);
  ASSERT_OK(E().FreeBlob(c.h, rec.data(), 2));
  // After FreeBlob, reads fail until the blob is opened again.
  EXPECT_EQ(E().GetBlob(c.h, rec.data(), 2, 0, 10, piece.data(), &got), ORVEX_ERR_BLOBNOTOPEN);

  // A change freed before the post is dropped; truncating to 0 blanks the field.
  ASSERT_OK(E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READWRITE));
  // "new" is written to the buffer's blob but freed before ModifyRecord, so the post keeps the old
  // 80000 bytes, as the size check shows.
  ASSERT_OK(E().PutBlob(c.h, rec.data(), 2, 0, 3, "new"));
  ASSERT_OK(E().FreeBlob(c.h, rec.data(), 2));
  ASSERT_OK(E().ModifyRecord(c.h, rec.data(), 0));
  ASSERT_OK(c.Current(rec));
  ASSERT_OK(E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READWRITE));
  ASSERT_OK(E().GetBlobSize(c.h, rec.data(), 2, &size));
  EXPECT_EQ(size, data.size());
  // Truncating to 0 and posting with the blob still open makes the field blank.
  ASSERT_OK(E().TruncateBlob(c.h, rec.data(), 2, 0));
  ASSERT_OK(E().ModifyRecord(c.h, rec.data(), 0));
  ASSERT_OK(E().FreeBlob(c.h, rec.data(), 2));
  ASSERT_OK(c.Current(rec));
  EXPECT_TRUE(c.Blank(rec, 2));
}

namespace {

// Builds a zeroed validity-check entry; copying at most sizeof picture - 1 bytes keeps the zero
// terminator that v{} put there.
OrvexVchkDesc Check(std::uint16_t field, const char* picture, bool required = false) {
  OrvexVchkDesc v{};
  v.fieldNo = field;
  v.required = required;
  std::strncpy(v.picture, picture, sizeof v.picture - 1);
  return v;
}

template <typename T>
void SetValue(std::uint8_t* dest, T v) {
  // Copies the raw bytes of v in host order, as the min, max and default byte arrays expect.
  std::memcpy(dest, &v, sizeof v);
}

}  // namespace

// Creates a table with a required, bounded, defaulted field and two picture checks, reads the
// check list as raw records, and checks which appends are refused.
TEST_F(EngineTest, ValidityChecksAreListedAtTheirOffsetsAndEnforced) {
  OrvexVchkDesc age = Check(3, "", true);
  age.hasMin = age.hasMax = age.hasDefault = 1;
  SetValue<std::int16_t>(age.minValue, 0);
  SetValue<std::int16_t>(age.maxValue, 120);
  SetValue<std::int16_t>(age.defaultValue, 30);
  OrvexVchkDesc name = Check(1, "*!@");
  OrvexVchkDesc phone = Check(2, "(###) ###-####");
  // The checks are passed in the order phone, age, name, yet the list read below comes back
  // ordered by field number.
  ASSERT_OK(CreateTable(db, "Guests.db",
                        {{"Name", ORVEX_FT_STRING, 20}, {"Phone", ORVEX_FT_STRING, 14}, {"Age", ORVEX_FT_SMALLINT}},
                        {}, {phone, age, name}));

  hOrvexCursor list = 0;
  ASSERT_OK(E().OpenVchkList(db, "Guests.db", "KALMURE", &list));
  OrvexCursorProps props{};
  ASSERT_OK(E().GetCursorProps(list, &props));
  // Each list record is 1219 bytes; the test reads the field number from its first two bytes and
  // the picture as a zero-terminated string at byte 778.
  EXPECT_EQ(+props.recordSize, 1219u);
  std::vector<std::uint8_t> rec(1219);
  std::vector<std::pair<int, std::string>> seen;
  while (E().GetNextRecord(list, 0, rec.data(), nullptr) == ORVEX_OK) {
    std::uint16_t no;
    std::memcpy(&no, rec.data(), 2);
    seen.emplace_back(no, reinterpret_cast<const char*>(rec.data() + 778));
  }
  ASSERT_OK(E().CloseCursor(&list));
  // CloseCursor sets the caller's handle back to 0.
  EXPECT_EQ(list, 0u);
  // The age check has no picture, so its entry at byte 778 is an empty string.
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "*!@"}, {2, "(###) ###-####"}, {3, ""}}));

  Cursor c(db, "Guests", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
  ASSERT_TRUE(c.ok());
  // The list is read while the table is open exclusively, as a table reading its masks does.
  ASSERT_OK(E().OpenVchkList(db, "Guests", nullptr, &list));
  // Opening the list by the bare table name with no driver also works while the table is open
  // exclusively.
  ASSERT_OK(E().CloseCursor(&list));

  auto r = c.NewRecord();
  EXPECT_EQ(c.Get<std::int16_t>(r, 3), 30);  // the default
  ASSERT_OK(c.PutStr(r, 1, "Ann"));
  ASSERT_OK(c.Append(r));
  struct Case {
    const char* what;
    bool blank;
    std::int16_t age;
    OrvexResult expected;
  } cases[] = {
      {"required blank", true, 0, ORVEX_ERR_REQUIRED},
      {"below minimum", false, -1, ORVEX_ERR_MINVAL},
      {"above maximum", false, 121, ORVEX_ERR_MAXVAL},
      {"at maximum", false, 120, ORVEX_OK},
  };
  // Each case posts one record and expects one result; the range 0..120 includes both ends, so 120
  // is accepted and 121 is not.
  for (const Case& k : cases) {
    auto x = c.NewRecord();
    c.PutStr(x, 1, k.what);
    if (k.blank)
      c.PutBlank(x, 3);
    else
      c.Put<std::int16_t>(x, 3, k.age);
    EXPECT_EQ(c.Append(x), k.expected) << k.what;
    if (k.expected != ORVEX_OK) {
      // A refusal's text names the field, here ": Age".
      EXPECT_NE(Text(k.expected).find(": Age"), std::string::npos) << Text(k.expected);
    }
  }
  // Only records that were accepted are in the table: Ann and the at-maximum case.
  EXPECT_EQ(c.Strs(1), (std::vector<std::string>{"Ann", "at maximum"}));
}

// For both drivers, fills a table, deletes nine of every ten records, packs it, and checks that
// the file shrank while indexes, the protected flag and the picture check survive.
TEST_F(EngineTest, PackReclaimsSpaceAndKeepsTheTable) {
  OrvexVchkDesc pic = Check(2, "&&&");
  // KALMURE tables are packed through a restructure; ZENTOR tables through PackTable on an
  // exclusive cursor.
  for (const char* driver : {"KALMURE", "ZENTOR"}) {
    SCOPED_TRACE(driver);
    bool native = std::string(driver) == "KALMURE";
    std::string name = native ? "Pack.db" : "Pack.dbf";
    ASSERT_OK(CreateTable(db, name, {{"No", ORVEX_FT_INTEGER}, {"Text", ORVEX_FT_STRING, 200}},
                          {{"", {1}, true}, {"ByText", {2}}}, {pic}, driver, 1));
    {
      Cursor c(db, name);
      ASSERT_TRUE(c.ok());
      // 600 records of 150 letters each, cycling a..z, make the file large enough for the shrink
      // check to matter.
      for (int n = 0; n < 600; ++n) {
        auto rec = c.NewRecord();
        c.Put<std::int32_t>(rec, 1, n);
        c.PutStr(rec, 2, std::string(150, static_cast<char>('a' + n % 26)));
        ASSERT_OK(c.Append(rec));
      }
      ASSERT_OK(E().SetToBegin(c.h));
      auto rec = c.NewRecord();
      for (int n = 0; n < 600; ++n) {
        ASSERT_OK(c.Next(rec));
        // Only records with n % 10 == 0 are kept, 60 of 600; after each delete the next Next
        // reaches the following record.
        if (n % 10 != 0) ASSERT_OK(E().DeleteRecord(c.h, nullptr));
      }
    }
    struct stat before {}, after {};
    // The size taken before the pack is compared with the size after it further down.
    ASSERT_EQ(::stat(Path(name).c_str(), &before), 0);

    if (native) {
      // PackTable is not supported for this driver, so the table is packed with a restructure
      // instead.
      EXPECT_EQ(E().PackTable(db, 0, name.c_str(), driver, 1), ORVEX_ERR_NOTSUPPORTED);
      // As the table component packs: the descriptor with the protected flag read at byte 349.
      std::vector<std::uint8_t> desc(682, 0);
      // The name goes at byte 0 and the driver at byte 261 of the zero-filled 682-byte descriptor.
      std::strcpy(reinterpret_cast<char*>(desc.data()), name.c_str());
      std::strcpy(reinterpret_cast<char*>(desc.data() + 261), "KALMURE");
      {
        Cursor c(db, name, nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
        ASSERT_TRUE(c.ok());
        std::vector<std::uint8_t> props(sizeof(OrvexCursorProps));
        ASSERT_OK(E().GetCursorProps(c.h, reinterpret_cast<OrvexCursorProps*>(props.data())));
        // Two bytes at offset 349 of the cursor properties are copied to byte 618 of the
        // descriptor.
        std::memcpy(desc.data() + 618, props.data() + 349, 2);
        // The restructure needs the table to itself.
        EXPECT_EQ(E().DoRestructure(db, 1, reinterpret_cast<OrvexTableDesc*>(desc.data()), nullptr, nullptr,
                                    nullptr, 0),
                  ORVEX_ERR_TABLEINUSE);
      }
      // With the cursor closed, the same descriptor with 0xFFFF at byte 620 is accepted.
      SetValue<std::uint16_t>(desc.data() + 620, 0xFFFF);
      ASSERT_OK(E().DoRestructure(db, 1, reinterpret_cast<OrvexTableDesc*>(desc.data()), nullptr, nullptr, nullptr, 0));
    } else {
      {
        Cursor shared(db, name);
        // Packing through a cursor that shares the table is refused.
        EXPECT_EQ(E().PackTable(db, shared.h, nullptr, nullptr, 1), ORVEX_ERR_NEEDEXCLUSIVE);
      }
      Cursor c(db, name, nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
      ASSERT_TRUE(c.ok());
      ASSERT_OK(E().PackTable(db, c.h, nullptr, nullptr, 1));
      auto rec = c.NewRecord();
      ASSERT_OK(c.Next(rec));  // at the beginning after the pack
      EXPECT_EQ(IntOf(c, 1, rec), 0);
    }
    ASSERT_EQ(::stat(Path(name).c_str(), &after), 0);
    // The packed file must be under a third of its old size; 60 of 600 records remain.
    EXPECT_LT(after.st_size * 3, before.st_size);

    Cursor c(db, name, "ByText");
    ASSERT_TRUE(c.ok());
    // Per the flag copied into the descriptor, the protected flag is still set after packing.
    EXPECT_EQ(+c.props.protectedFlag, 1);
    EXPECT_EQ(+c.props.indexCount, 2);
    EXPECT_EQ(c.Count(), 60u);
    std::vector<std::int32_t> nos = c.Ints(1);
    ASSERT_EQ(nos.size(), 60u);
    // Kept Nos are multiples of 10; the all-'a' ones have n % 26 == 0, such as 0, 130, 260, 390 or
    // 520.
    EXPECT_EQ(nos[0] % 26, 0);  // "aaa..." first in ByText
    hOrvexCursor list = 0;
    // The picture check given at creation is still in the list after the pack.
    ASSERT_OK(E().OpenVchkList(db, name.c_str(), driver, &list));
    std::vector<std::uint8_t> v(1219);
    ASSERT_OK(E().GetNextRecord(list, 0, v.data(), nullptr));
    EXPECT_STREQ(reinterpret_cast<char*>(v.data() + 778), "&&&");
    E().CloseCursor(&list);
  }
}

// Checks that a shared open blocks an exclusive one and a delete, and that an exclusive open
// blocks any other open here and in a forked process.
TEST_F(EngineTest, ExclusiveOpenIsRefusedInThisProcessAndAnother) {
  ASSERT_OK(CreateTable(db, "Lock.db", {{"No", ORVEX_FT_INTEGER}}));
  {
    Cursor shared(db, "Lock");
    ASSERT_TRUE(shared.ok());
    Cursor excl(db, "Lock", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
    // An exclusive request refused because another cursor is open gets its own code, EXCLREFUSED.
    EXPECT_EQ(excl.result, ORVEX_ERR_EXCLREFUSED);
    // A table with an open cursor cannot be deleted.
    EXPECT_EQ(E().DeleteTable(db, "Lock", nullptr), ORVEX_ERR_TABLEINUSE);
  }
  Cursor excl(db, "Lock", nullptr, ORVEX_OPEN_READWRITE, ORVEX_SHARE_EXCLUSIVE);
  ASSERT_TRUE(excl.ok());
  Cursor second(db, "Lock", nullptr, ORVEX_OPEN_READONLY);
  // Under an exclusive open even a read-only open fails with TABLEINUSE.
  EXPECT_EQ(second.result, ORVEX_ERR_TABLEINUSE);
  // The error text names the file with its .db extension, though the table was opened as "Lock".
  EXPECT_NE(Text(second.result).find("Lock.db"), std::string::npos) << Text(second.result);

  // The child opens its own database handle, so the refusal must come from the file lock held by
  // the parent, not from state inside the process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    hOrvexDb d = 0;
    hOrvexCursor c = 0;
    OrvexResult r = E().OpenDatabase(dir.c_str(), nullptr, &d);
    // _exit ends the child without running the parent's exit handlers; exit code 0 means the open
    // was refused with TABLEINUSE.
    if (r == ORVEX_OK) r = E().OpenTable(d, "Lock", nullptr, nullptr, 0, 0, &c);
    ::_exit(r == ORVEX_ERR_TABLEINUSE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two cursors on one table: appends, modifies and deletes by one are seen by the other, including
// records it has already passed or is on.
TEST_F(EngineTest, CursorsOnOneTableSeeEachOthersChanges) {
  ASSERT_OK(CreateTable(db, "Shared", {{"No", ORVEX_FT_INTEGER}, {"Text", ORVEX_FT_STRING, 10}}, {{"", {1}, true}}));
  Cursor a(db, "Shared"), b(db, "Shared");
  ASSERT_TRUE(a.ok() && b.ok());
  for (int n = 1; n <= 5; ++n) {
    auto rec = a.NewRecord();
    a.Put<std::int32_t>(rec, 1, n * 10);
    ASSERT_OK(a.Append(rec));
  }
  auto rb = b.NewRecord();
  ASSERT_OK(b.Next(rb));  // b reads ahead
  EXPECT_EQ(IntOf(b, 1, rb), 10);
  auto ra = a.NewRecord();
  a.Put<std::int32_t>(ra, 1, 15);
  // After its append, a stays on the new record 15, which b later modifies and a deletes.
  ASSERT_OK(a.Append(ra));
  // b's count includes a's new record at once.
  EXPECT_EQ(b.Count(), 6u);
  ASSERT_OK(b.Next(rb));
  // b was on 10, and its Next finds 15, which was appended after b had read ahead.
  EXPECT_EQ(IntOf(b, 1, rb), 15);

  // b changes the record a is on; a reads the change.
  b.PutStr(rb, 2, "changed");
  ASSERT_OK(E().ModifyRecord(b.h, rb.data(), 0));
  // Current rereads the record, so a sees b's change.
  ASSERT_OK(a.Current(ra));
  EXPECT_EQ(a.Str(ra, 2), "changed");

  // a deletes it; b's record is gone, and b goes on from where it was.
  ASSERT_OK(E().DeleteRecord(a.h, nullptr));
  // b's current record is gone: reading or modifying it gives RECDELETED.
  EXPECT_EQ(b.Current(rb), ORVEX_ERR_RECDELETED);
  EXPECT_EQ(E().ModifyRecord(b.h, rb.data(), 0), ORVEX_ERR_RECDELETED);
  // b still moves on from its place and reaches 20, the record after the deleted 15.
  ASSERT_OK(b.Next(rb));
  EXPECT_EQ(IntOf(b, 1, rb), 20);
  EXPECT_EQ(a.Ints(1), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
}

// A forked process changes a record and appends another; the parent sees the count at once and the
// changed data after ForceReread.
TEST_F(EngineTest, ChangesOfAnotherProcessAreSeen) {
  ASSERT_OK(CreateTable(db, "Two", {{"No", ORVEX_FT_INTEGER}, {"Text", ORVEX_FT_STRING, 10}}, {{"", {1}, true}}));
  Cursor c(db, "Two");
  ASSERT_TRUE(c.ok());
  for (int n = 1; n <= 3; ++n) {
    auto rec = c.NewRecord();
    c.Put<std::int32_t>(rec, 1, n);
    c.PutStr(rec, 2, "old");
    ASSERT_OK(c.Append(rec));
  }
  auto rec = c.NewRecord();
  ASSERT_OK(E().SetToBegin(c.h));
  ASSERT_OK(c.Next(rec));
  // The cursor is on record 1 when the child runs.
  EXPECT_EQ(c.Count(), 3u);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // changes record 2 and adds record 4
    hOrvexDb d = 0;
    hOrvexCursor h = 0;
    // The child sizes its buffer from the parent's record size, taken before the fork.
    std::vector<std::uint8_t> r(c.props.recordSize);
    std::int32_t two = 2, four = 4;
    // The chain stops at the first call that fails; the last steps reuse the buffer, so record 4
    // also carries the text "new".
    bool ok = E().OpenDatabase(dir.c_str(), nullptr, &d) == ORVEX_OK &&
              E().OpenTable(d, "Two", nullptr, nullptr, 0, 0, &h) == ORVEX_OK &&
              E().InitRecord(h, r.data()) == ORVEX_OK && E().PutField(h, 1, r.data(), &two) == ORVEX_OK &&
              E().SetToKey(h, ORVEX_KEY_EXACT, 0, 0, r.data()) == ORVEX_OK &&
              E().GetNextRecord(h, 0, r.data(), nullptr) == ORVEX_OK &&
              E().PutField(h, 2, r.data(), "new") == ORVEX_OK && E().ModifyRecord(h, r.data(), 0) == ORVEX_OK &&
              E().PutField(h, 1, r.data(), &four) == ORVEX_OK && E().AppendRecord(h, r.data()) == ORVEX_OK;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The count already includes the child's append without a reread.
  EXPECT_EQ(c.Count(), 4u);
  // ForceReread is called before reading on, so Next from record 1 returns record 2 with the
  // child's text.
  ASSERT_OK(E().ForceReread(c.h));
  ASSERT_OK(c.Next(rec));
  EXPECT_EQ(c.Str(rec, 2), "new");
  EXPECT_EQ(c.Ints(1), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// Creates tables for both drivers, lists them, empties and deletes one, and checks the errors for
// a duplicate, a foreign file and a missing table.
TEST_F(EngineTest, DatabasesListTheirTablesAndTablesGo) {
  // A name without an extension is created as GuestLst.db, so the next create fails with
  // FILEEXISTS.
  ASSERT_OK(CreateTable(db, "GuestLst", {{"No", ORVEX_FT_INTEGER}}));
  ASSERT_OK(CreateTable(db, "Pictures.dbf", {{"No", ORVEX_FT_INTEGER}}));
  EXPECT_EQ(CreateTable(db, "GuestLst.db", {{"No", ORVEX_FT_INTEGER}}), ORVEX_ERR_FILEEXISTS);
  // With the last argument set to 1 the create replaces the existing table, which then has two
  // fields.
  ASSERT_OK(CreateTable(db, "GuestLst.db", {{"No", ORVEX_FT_INTEGER}, {"More", ORVEX_FT_INTEGER}}, {}, {}, "", 0, 1));
  hOrvexCursor list = 0;
  ASSERT_OK(E().OpenTableList(db, &list));
  std::vector<std::string> seen;
  OrvexTableListRec rec{};
  while (E().GetNextRecord(list, 0, &rec, nullptr) == ORVEX_OK) seen.push_back(std::string(rec.name) + " " + rec.driverType);
  E().CloseCursor(&list);
  // The list gives each table's file name and its driver type.
  EXPECT_EQ(seen, (std::vector<std::string>{"GuestLst.db KALMURE", "Pictures.dbf ZENTOR"}));

  {
    Cursor c(db, "GuestLst");
    EXPECT_EQ(+c.props.fieldCount, 2);
    auto r = c.NewRecord();
    ASSERT_OK(c.Append(r));
    // EmptyTable works through the open cursor, and its count drops to 0.
    ASSERT_OK(E().EmptyTable(db, c.h, nullptr, nullptr));
    EXPECT_EQ(c.Count(), 0u);
  }
  // The second format's file is not a native table.
  hOrvexCursor c = 0;
  // Opening the .dbf file with the native driver fails with NOTATABLE.
  EXPECT_EQ(E().OpenTable(db, "Pictures.dbf", "KALMURE", nullptr, 0, 0, &c), ORVEX_ERR_NOTATABLE);
  ASSERT_OK(E().DeleteTable(db, "GuestLst", nullptr));
  // The second delete finds no table, and the error text names GuestLst.db.
  EXPECT_EQ(E().DeleteTable(db, "GuestLst", nullptr), ORVEX_ERR_NOSUCHTABLE);
  EXPECT_NE(Text(ORVEX_ERR_NOSUCHTABLE).find("GuestLst.db"), std::string::npos);
}

// Checks that each listed code has a distinct, non-empty text, and that an unknown code gets a
// fixed text.
TEST(EngineErrors, EveryCodeHasItsTextAndTextsFit) {
  const OrvexResult codes[] = {ORVEX_ERR_ENDOFBLOB, ORVEX_ERR_BLOBOFFSET, ORVEX_ERR_NOENTRIES,
                               ORVEX_ERR_NOSUCHTABLE, ORVEX_ERR_PASSWORD, ORVEX_ERR_PASSWORDTABLE,
                               ORVEX_ERR_PASSWORDFIELD, ORVEX_ERR_TABLEINUSE, ORVEX_ERR_EXCLREFUSED,
                               ORVEX_ERR_KEYVIOL, ORVEX_ERR_REQUIRED, ORVEX_ERR_OUTOFRANGE, ORVEX_ERR_RECDELETED,
                               ORVEX_ERR_INVALIDHANDLE, ORVEX_ERR_INVALIDPARAM, ORVEX_ERR_EOF, ORVEX_ERR_BOF,
                               ORVEX_ERR_NOTATABLE, ORVEX_ERR_FILENOTFOUND};
  std::vector<std::string> texts;
  for (OrvexResult code : codes) {
    std::string t = Text(code);
    EXPECT_FALSE(t.empty());
    // Each text must differ from all earlier ones, so two codes cannot share a message.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 0) << t;
    texts.push_back(t);
  }
  EXPECT_EQ(Text(0x7777), "Unknown engine error");

  // A failure about a file names it; a long path keeps its end within 127 bytes.
  fw::test::TempDir temp;
  // A 90-byte directory name makes the full path longer than the 127-byte limit on error texts.
  std::string deep = temp.Path() + "/" + std::string(90, 'd');
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  hOrvexDb d = 0;
  ASSERT_OK(E().OpenDatabase(deep.c_str(), nullptr, &d));
  hOrvexCursor c = 0;
  EXPECT_EQ(E().OpenTable(d, "Vendégek.db", nullptr, nullptr, 0, 0, &c), ORVEX_ERR_NOSUCHTABLE);
  std::string t = Text(ORVEX_ERR_NOSUCHTABLE);
  // The text keeps its 22-byte prefix "Table does not exist: " and still fits in 127 bytes.
  EXPECT_LE(t.size(), 127u);
  EXPECT_EQ(t.substr(0, 22), "Table does not exist: ");
  // "Vendégek.db" is 11 characters but 12 bytes in UTF-8, because é takes two, so the last 12
  // bytes hold the whole name.
  EXPECT_EQ(t.substr(t.size() - 12), "Vendégek.db");
  E().CloseDatabase(&d);
}
