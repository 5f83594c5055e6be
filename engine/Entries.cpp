// The C entry points and the ordinal table. No exception leaves an entry:
// each answers the code of what went wrong and leaves its detail for the
// error-text entry.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "Answers.h"
#include "Config.h"
#include "Cursor.h"
#include "Errors.h"
#include "Handles.h"
#include "OdbcDatabase.h"
#include "Qbe.h"
#include "SqlSession.h"
#include "Statements.h"
#include "TableFile.h"

namespace orvex {

// The layouts the header promises, some fixed by what callers read at byte offsets.
static_assert(sizeof(OrvexTableDesc) == 682 && offsetof(OrvexTableDesc, driverType) == 261 &&
              offsetof(OrvexTableDesc, protectedFlag) == 618 && offsetof(OrvexTableDesc, packFlag) == 620);
// The picture text of a validity check is fixed at byte 778, and the whole record is copied into
// list cursors as raw bytes of this size.
static_assert(sizeof(OrvexVchkDesc) == 1219 && offsetof(OrvexVchkDesc, picture) == 778);
static_assert(sizeof(OrvexCursorProps) == 400 && offsetof(OrvexCursorProps, protectedFlag) == 349);
// Only sizes are fixed here: field and index descriptors are written as arrays into the caller's
// buffer, and table-list records are copied whole, so each element's size is what the caller steps
// by.
static_assert(sizeof(OrvexFieldDesc) == 96 && sizeof(OrvexIndexDesc) == 112 && sizeof(OrvexTableListRec) == 296);

namespace {

// Runs an entry's body and turns any exception into a result code, storing the detail through
// SetLastError for the error-text entry. An Error carries its own code, detail and records.
// bad_alloc is caught before std::exception because it derives from it, so it is reported as no
// memory, not as internal. The final catch-all keeps the noexcept promise from ending the process.
template <typename F>
OrvexResult Guard(F&& body) noexcept {
  try {
    body();
    return ORVEX_OK;
  } catch (const Error& e) {
    SetLastError(e.Code(), e.Detail(), e.Records());
    return e.Code();
  } catch (const std::bad_alloc&) {
    SetLastError(ORVEX_ERR_NOMEMORY, {});
    return ORVEX_ERR_NOMEMORY;
  } catch (const std::exception& e) {
    SetLastError(ORVEX_ERR_INTERNAL, e.what());
    return ORVEX_ERR_INTERNAL;
  } catch (...) {
    SetLastError(ORVEX_ERR_INTERNAL, {});
    return ORVEX_ERR_INTERNAL;
  }
}

// Turns a null argument into INVALIDPARAM named by `what`. It returns a reference, so a caller can
// check and write in one step, as in Need(cursor, ...) = 0.
template <typename T>
T& Need(T* p, const char* what) {
  if (!p) Fail(ORVEX_ERR_INVALIDPARAM, what);
  return *p;
}

// Only casts a caller's buffer to bytes, and a null stays null, so Need or the callee still
// decides whether null is allowed.
std::uint8_t* Rec(void* p) { return static_cast<std::uint8_t*>(p); }
const std::uint8_t* Rec(const void* p) { return static_cast<const std::uint8_t*>(p); }

// Each handle is looked up together with the kind it must be, so a cursor handle passed as a
// database goes through the registry's kind check.
Database& Db(hOrvexDb h) { return TheHandles().Get<Database>(h, Kind::Database); }
Cursor& Cur(hOrvexCursor h) { return TheHandles().Get<Cursor>(h, Kind::Cursor); }

// Entries that need indexes, keys, ranges or packing go through this, failing NOTSUPPORTED when
// AsTable gives null.
TableCursor& Table(hOrvexCursor h) {
  TableCursor* t = Cur(h).AsTable();
  if (!t) Fail(ORVEX_ERR_NOTSUPPORTED, "not a table cursor");
  return *t;
}

// A cursor of records: a table's or an answer's.
RecordCursor& Records(hOrvexCursor h) {
  RecordCursor* r = Cur(h).AsRecords();
  if (!r) Fail(ORVEX_ERR_NOTSUPPORTED, "not a cursor of records");
  return *r;
}

// Answers have no As accessor here, so a dynamic_cast picks them out of the registered cursor.
AnswerCursor& Answer(hOrvexCursor h) {
  auto* a = dynamic_cast<AnswerCursor*>(&Cur(h));
  if (!a) Fail(ORVEX_ERR_NOTSUPPORTED, "not an answer cursor");
  return *a;
}

Statement& Stmt(OrvexHandle h) { return TheHandles().Get<Statement>(h, Kind::Statement); }

// The SQL session is made on first use and kept on the database, so every statement and
// transaction entry of one database reaches the same shared session object.
std::shared_ptr<SqlSession> SqlOf(Database& d) {
  if (!d.Sql()) d.Sql() = std::make_shared<SqlSession>(d.Directory(), d.DefaultDriver());
  return d.Sql();
}

// A cursor about to be moved or changed: never from inside its own filter
// callback, whose read is under way.
Cursor& Movable(hOrvexCursor h) {
  // A cursor whose AsRecords gives null has no callback state and is passed through unchecked.
  Cursor& c = Cur(h);
  if (RecordCursor* r = c.AsRecords(); r && r->InCallback()) Fail(ORVEX_ERR_INCALLBACK);
  return c;
}

// This is the same callback check as Movable, but the cursor must also hold records.
RecordCursor& MovableRecords(hOrvexCursor h) {
  RecordCursor& r = Records(h);
  if (r.InCallback()) Fail(ORVEX_ERR_INCALLBACK);
  return r;
}

// This is the same callback check, for entries that work only on table cursors.
TableCursor& MovableTable(hOrvexCursor h) {
  TableCursor& t = Table(h);
  if (t.InCallback()) Fail(ORVEX_ERR_INCALLBACK);
  return t;
}

// Accepts only 0 or 1; for example an openMode of 2 fails INVALIDPARAM with "open mode" as the
// detail.
void Flag(std::uint16_t v, const char* what) {
  if (v > 1) Fail(ORVEX_ERR_INVALIDPARAM, what);
}

// A database of desktop tables: a folder's, not a server's.
Database& Desktop(hOrvexDb db) {
  // Every entry that opens table files by name comes through here, so a server database is refused
  // before any path is built.
  Database& d = Db(db);
  if (OdbcDatabase* o = AsOdbc(d))
    Fail(ORVEX_ERR_NOTSUPPORTED, o->Alias() + ": table cursors on an SQL server's tables are not supported; read and "
                                              "change them with SQL statements");
  return d;
}

// A table of a database, named without an extension: of the database's default driver.
TablePath Resolve(hOrvexDb db, const char* tableName, const char* driverType) {
  const Database& d = Desktop(db);
  if ((!driverType || !*driverType) && !d.DefaultDriver().empty() && tableName) {
    // strrchr finds the last '/', so only the part after it is searched for a dot.
    const char* file = std::strrchr(tableName, '/');
    if (!std::strchr(file ? file : tableName, '.'))
      return ResolveTable(d.Directory(), tableName, d.DefaultDriver().c_str());
  }
  return ResolveTable(d.Directory(), tableName, driverType);
}

// Only the text after the last dot is compared, case-folded: "A.DB" and "b.dbf" match, "c.db.bak"
// and "d.dbfx" do not.
bool HasTableExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  return FoldedCompare(ext, ".db") == 0 || FoldedCompare(ext, ".dbf") == 0;
}

// ---------------------------------------------------------------- databases and tables

OrvexResult OpenDatabaseLogin(const char* name, const char* userName, const char* password, hOrvexDb* db) {
  return Guard([&] {
    // Clearing the caller's handle first means that any failure below leaves it 0, never a stale
    // value.
    Need(db, "database handle") = 0;
    std::string given = &Need(name, "database name");
    if (given.empty()) Fail(ORVEX_ERR_INVALIDPARAM, "database name");
    // The configuration maps the given name either to a server target or to a folder with a
    // default driver.
    Config::Target target = Config::Get().ResolveDatabase(given);
    if (target.odbc) {
      // A user name given in the call overrides the configured one; a null password becomes empty
      // text.
      std::string user = userName ? userName : target.odbc->userName;
      *db = TheHandles().Add(std::make_unique<OdbcDatabase>(*target.odbc, user, password ? password : ""));
      return;
    }
    // Trailing slashes are trimmed but a lone "/" is kept; for example "/data//" becomes "/data".
    std::string& dir = target.directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st;
    // The path must exist and be a directory; a plain file of that name also fails DIRNOTFOUND.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Fail(ORVEX_ERR_DIRNOTFOUND, dir);
    *db = TheHandles().Add(std::make_unique<Database>(dir, target.defaultDriver));
  });
}

OrvexResult OpenDatabase(const char* name, const char* type, hOrvexDb* db) {
  // Only a null or empty type or "STANDARD", compared case-folded, is accepted. This check runs
  // outside Guard, so it records its own error and clears the handle itself.
  if (type && *type && FoldedCompare(type, "STANDARD") != 0) {
    if (db) *db = 0;
    SetLastError(ORVEX_ERR_UNKNOWNTYPE, type);
    return ORVEX_ERR_UNKNOWNTYPE;
  }
  return OpenDatabaseLogin(name, nullptr, nullptr, db);
}

OrvexResult CloseDatabase(hOrvexDb* db) {
  return Guard([&] {
    // The handle is checked to be a database before Remove, so a handle of another kind goes
    // through that check instead of being removed here.
    hOrvexDb h = Need(db, "database handle");
    Db(h);
    TheHandles().Remove(h);
    *db = 0;
  });
}

OrvexResult OpenTableList(hOrvexDb db, hOrvexCursor* cursor) {
  return Guard([&] {
    Need(cursor, "cursor handle") = 0;
    // A server database answers with an empty list whose records still have the table-list size.
    if (AsOdbc(Db(db))) {
      // a server's tables are read through statements, not listed as files
      *cursor = TheHandles().Add(std::make_unique<ListCursor>(sizeof(OrvexTableListRec), std::vector<std::string>()));
      return;
    }
    const std::string& dir = Db(db).Directory();
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) Fail(ORVEX_ERR_DIRNOTFOUND, dir);
    // A name is kept when it has a table extension, is shorter than 261 characters and stat shows
    // a regular file; directories named like tables are skipped.
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      struct stat st;
      if (HasTableExtension(name) && name.size() < 261 && ::stat((dir + "/" + name).c_str(), &st) == 0 &&
          S_ISREG(st.st_mode))
        names.push_back(name);
    }
    ::closedir(d);
    // Sorting makes the order independent of readdir's; it is byte order, so upper-case names come
    // before lower-case ones.
    std::sort(names.begin(), names.end());
    std::vector<std::string> records;
    for (const std::string& name : names) {
      // The record is zero-filled, so the bytes after each copied text are zero.
      OrvexTableListRec r{};
      CopyText(r.name, sizeof r.name, name);
      // With no driver type given, the format is worked out from the file name alone.
      TablePath t = ResolveTable(dir, name.c_str(), nullptr);
      CopyText(r.driverType, sizeof r.driverType, DriverName(t.format));
      // Each record is kept as its raw bytes, sizeof r long, which is the record length the
      // ListCursor is given.
      records.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
    }
    *cursor = TheHandles().Add(std::make_unique<ListCursor>(sizeof(OrvexTableListRec), std::move(records)));
  });
}

OrvexResult CreateTable(hOrvexDb db, const OrvexTableDesc* table, std::uint16_t fieldCount,
                        const OrvexFieldDesc* fields, std::uint16_t indexCount, const OrvexIndexDesc* indexes,
                        std::uint16_t vchkCount, const OrvexVchkDesc* vchks, std::uint16_t overwrite) {
  return Guard([&] {
    const OrvexTableDesc& desc = Need(table, "table descriptor");
    Flag(overwrite, "overwrite");
    // The driver-type array must hold a terminating zero within its own size, or Resolve would
    // read past it as C text.
    if (strnlen(desc.driverType, sizeof desc.driverType) == sizeof desc.driverType)
      Fail(ORVEX_ERR_INVALIDDESC, "driver type");
    TablePath t = Resolve(db, desc.name, desc.driverType);
    TableFile::Create(t, desc, fieldCount, fields, indexCount, indexes, vchkCount, vchks, overwrite != 0);
  });
}

OrvexResult OpenTable(hOrvexDb db, const char* tableName, const char* driverType, const char* indexName,
                      std::uint16_t openMode, std::uint16_t shareMode, hOrvexCursor* cursor) {
  return Guard([&] {
    Need(cursor, "cursor handle") = 0;
    Flag(openMode, "open mode");
    Flag(shareMode, "share mode");
    TablePath t = Resolve(db, tableName, driverType);
    // Any share mode other than ORVEX_SHARE_EXCLUSIVE, of the two values Flag allows, opens
    // shared.
    bool exclusive = shareMode == ORVEX_SHARE_EXCLUSIVE;
    // The lock is taken before the file is opened, so the file is read under it. It is held in a
    // unique_ptr, so the reference given to Open stays valid after the pointer moves into the
    // cursor.
    auto lock = std::make_unique<TableLock>(t.path, exclusive ? TableLock::Exclusive : TableLock::Shared);
    auto c = std::make_unique<TableCursor>(TableFile::Open(t, *lock), openMode == ORVEX_OPEN_READONLY, exclusive);
    // If the index name is not found, the exception destroys the cursor and lock here and nothing
    // is registered.
    if (indexName && *indexName) c->SwitchToIndex(c->FindIndex(indexName), false);
    // The cursor now owns the lock, so the lock lasts until the cursor handle is closed.
    c->SetLock(std::move(lock));
    *cursor = TheHandles().Add(std::move(c));
  });
}

OrvexResult EmptyTable(hOrvexDb db, hOrvexCursor cursor, const char* tableName, const char* driverType) {
  return Guard([&] {
    // The database handle is checked even when a cursor is given.
    Db(db);
    // Given a cursor, the table is emptied through it, which is refused from inside its own filter
    // callback.
    if (cursor) return MovableTable(cursor).Empty();
    TablePath t = Resolve(db, tableName, driverType);
    // Emptying by name takes a shared lock, while packing and restructuring by name take a Sole
    // one.
    TableLock lock(t.path, TableLock::Shared);
    auto file = TableFile::Open(t, lock);
    file->RequireWritable();
    file->Empty();
  });
}

OrvexResult DeleteTable(hOrvexDb db, const char* tableName, const char* driverType) {
  // Resolve goes through Desktop, so deleting a server's table fails NOTSUPPORTED.
  return Guard([&] { TableFile::Delete(Resolve(db, tableName, driverType)); });
}

OrvexResult PackTable(hOrvexDb db, hOrvexCursor cursor, const char* tableName, const char* driverType,
                      std::uint16_t rebuildIndexes) {
  return Guard([&] {
    Db(db);
    if (cursor) {
      TableCursor& c = MovableTable(cursor);
      // Packing is offered only for the Zentor format, through a cursor as well as by name.
      if (c.Table().TableFormat() != Format::Zentor) Fail(ORVEX_ERR_NOTSUPPORTED, c.Table().Path());
      return c.Pack(rebuildIndexes != 0);
    }
    TablePath t = Resolve(db, tableName, driverType);
    if (t.format != Format::Zentor) Fail(ORVEX_ERR_NOTSUPPORTED, t.path);
    TableLock lock(t.path, TableLock::Sole);
    auto file = TableFile::Open(t, lock);
    file->RequireWritable();
    file->Pack(rebuildIndexes != 0);
  });
}

OrvexResult DoRestructure(hOrvexDb db, std::uint16_t descCount, const OrvexTableDesc* desc, const char* saveAs,
                          const char* keyViolName, const char* problemsName, std::uint16_t analyseOnly) {
  return Guard([&] {
    Db(db);
    const OrvexTableDesc& td = Need(desc, "table descriptor");
    // Exactly one descriptor is accepted, and none of the save, key-violation, problem or analyse
    // options may be set.
    if (descCount != 1) Fail(ORVEX_ERR_INVALIDPARAM, "descriptor count");
    if (saveAs || keyViolName || problemsName || analyseOnly) Fail(ORVEX_ERR_NOTSUPPORTED, "restructure options");
    if (strnlen(td.driverType, sizeof td.driverType) == sizeof td.driverType)
      Fail(ORVEX_ERR_INVALIDDESC, "driver type");
    TablePath t = Resolve(db, td.name, td.driverType);
    TableLock lock(t.path, TableLock::Sole);
    auto file = TableFile::Open(t, lock);
    file->RequireWritable();
    // Of the descriptor, only the protected and pack flags change the table; a pack here always
    // rebuilds indexes.
    file->SetProtectedFlag(td.protectedFlag);
    if (td.packFlag) file->Pack(true);
  });
}

OrvexResult OpenVchkList(hOrvexDb db, const char* tableName, const char* driverType, hOrvexCursor* cursor) {
  return Guard([&] {
    Need(cursor, "cursor handle") = 0;
    TablePath t = Resolve(db, tableName, driverType);
    // The table is opened without a TableLock only to read its validity checks, each copied as one
    // raw record.
    auto file = TableFile::Open(t);
    std::vector<std::string> records;
    for (const CheckDef& c : file->Checks())
      records.emplace_back(reinterpret_cast<const char*>(&c.desc), sizeof c.desc);
    *cursor = TheHandles().Add(std::make_unique<ListCursor>(sizeof(OrvexVchkDesc), std::move(records)));
  });
}

OrvexResult GetErrorEntry(std::uint16_t entry, OrvexResult* code, std::int32_t* nativeCode, char* message) {
  // This entry and GetErrorText run outside Guard and do not call SetLastError themselves, so
  // reading errors does not go through Guard's error recording.
  if (!code || !nativeCode || !message) return ORVEX_ERR_INVALIDPARAM;
  std::string text;
  if (!ErrorEntry(entry, *code, *nativeCode, text)) return ORVEX_ERR_NOENTRIES;
  // The text is copied with its terminating zero.
  std::memcpy(message, text.c_str(), text.size() + 1);
  return ORVEX_OK;
}

OrvexResult GetErrorText(OrvexResult code, char* text) {
  if (!text) return ORVEX_ERR_INVALIDPARAM;
  std::string t = ErrorText(code);
  std::memcpy(text, t.c_str(), t.size() + 1);
  return ORVEX_OK;
}

// ---------------------------------------------------------------- cursors

OrvexResult CloseCursor(hOrvexCursor* cursor) {
  return Guard([&] {
    hOrvexCursor h = Need(cursor, "cursor handle");
    // Closing is refused while the cursor's own filter callback is running.
    Movable(h);
    TheHandles().Remove(h);
    *cursor = 0;
  });
}

OrvexResult GetCursorProps(hOrvexCursor cursor, OrvexCursorProps* props) {
  // This works on any cursor kind, list cursors included.
  return Guard([&] { Cur(cursor).Props(Need(props, "properties")); });
}

OrvexResult GetFieldDescs(hOrvexCursor cursor, std::uint16_t capacity, OrvexFieldDesc* out) {
  return Guard([&] {
    const auto& fields = Records(cursor).Fields();
    // A null buffer fails even when there are no fields. For example 5 fields with a capacity of 4
    // fail before anything is written.
    if (!out || capacity < fields.size()) Fail(ORVEX_ERR_INVALIDPARAM, "field descriptor capacity");
    for (std::size_t i = 0; i < fields.size(); ++i) out[i] = DescOf(fields[i]);
  });
}

OrvexResult GetIndexDescs(hOrvexCursor cursor, std::uint16_t capacity, OrvexIndexDesc* out) {
  return Guard([&] {
    // Record cursors that are not tables report no indexes through this empty list; a null buffer
    // is then allowed.
    static const std::vector<IndexDef> none;
    TableCursor* c = Records(cursor).AsTable();
    const auto& indexes = c ? c->Table().Indexes() : none;
    if ((!out && !indexes.empty()) || capacity < indexes.size()) Fail(ORVEX_ERR_INVALIDPARAM, "index descriptor capacity");
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      const IndexDef& x = indexes[i];
      OrvexIndexDesc d{};
      CopyText(d.name, sizeof d.name, x.name);
      d.indexNo = x.no;
      d.fieldCount = static_cast<std::uint16_t>(x.fields.size());
      // Field numbers are given to the caller counting from 1: internal field 0 is reported as 1.
      for (std::size_t k = 0; k < x.fields.size(); ++k) d.fields[k] = static_cast<std::uint16_t>(x.fields[k] + 1);
      d.primary = x.primary;
      d.unique = x.unique;
      d.descending = x.descending;
      d.caseInsensitive = x.caseInsensitive;
      out[i] = d;
    }
  });
}

OrvexResult GetRecordCount(hOrvexCursor cursor, std::uint32_t* count) {
  // It goes through Movable, so counting is refused from inside the cursor's own filter callback.
  return Guard([&] { Need(count, "count") = Movable(cursor).Count(); });
}

OrvexResult SetToBegin(hOrvexCursor cursor) {
  return Guard([&] { Movable(cursor).SetToBegin(); });
}

OrvexResult SetToEnd(hOrvexCursor cursor) {
  return Guard([&] { Movable(cursor).SetToEnd(); });
}

// In this and the next three entries, the lock and property arguments are ignored.
OrvexResult GetNextRecord(hOrvexCursor cursor, std::uint16_t, void* record, void*) {
  return Guard([&] { Movable(cursor).Next(Rec(record)); });
}

OrvexResult GetPriorRecord(hOrvexCursor cursor, std::uint16_t, void* record, void*) {
  return Guard([&] { Movable(cursor).Prior(Rec(record)); });
}

OrvexResult GetRecord(hOrvexCursor cursor, std::uint16_t, void* record, void*) {
  return Guard([&] { Movable(cursor).Current(Rec(record)); });
}

OrvexResult GetRelativeRecord(hOrvexCursor cursor, std::int32_t offset, std::uint16_t, void* record, void*) {
  return Guard([&] { Movable(cursor).Relative(offset, Rec(record)); });
}

OrvexResult ForceReread(hOrvexCursor cursor) {
  // Rereading needs a cursor of records and is refused in its callback.
  return Guard([&] { MovableRecords(cursor).ForceReread(); });
}

OrvexResult GetBookmark(hOrvexCursor cursor, void* bookmark) {
  // Reading a bookmark does not move the cursor, so it is allowed inside a callback; setting one
  // is not.
  return Guard([&] { Records(cursor).GetBookmark(&Need(Rec(bookmark), "bookmark")); });
}

OrvexResult SetToBookmark(hOrvexCursor cursor, const void* bookmark) {
  return Guard([&] { MovableRecords(cursor).SetToBookmark(&Need(Rec(bookmark), "bookmark")); });
}

OrvexResult CompareBookmarks(hOrvexCursor cursor, const void* a, const void* b, std::int16_t* result) {
  return Guard([&] {
    // The comparison result is narrowed to 16 bits for the caller.
    Need(result, "result") = static_cast<std::int16_t>(
        Records(cursor).CompareBookmarks(&Need(Rec(a), "bookmark"), &Need(Rec(b), "bookmark")));
  });
}

// ---------------------------------------------------------------- records and fields

OrvexResult GetField(hOrvexCursor cursor, std::uint16_t fieldNo, const void* record, void* dest,
                     std::uint16_t* blank) {
  return Guard([&] {
    const Field& f = Records(cursor).FieldAt(fieldNo);
    GetValue(f, &Need(Rec(record), "record"), dest, blank);
  });
}

OrvexResult PutField(hOrvexCursor cursor, std::uint16_t fieldNo, void* record, const void* value) {
  return Guard([&] {
    // The cursor only supplies the field layout; the value goes into the caller's record buffer
    // until Insert or Modify is called with it.
    const Field& f = Records(cursor).FieldAt(fieldNo);
    PutValue(f, &Need(Rec(record), "record"), value);
  });
}

OrvexResult InitRecord(hOrvexCursor cursor, void* record) {
  // Initialising fills the caller's record buffer and is allowed inside a callback.
  return Guard([&] { Records(cursor).InitRecord(&Need(Rec(record), "record")); });
}

OrvexResult InsertRecord(hOrvexCursor cursor, std::uint16_t, void* record) {
  // Insert and Append both call Insert; the lock argument is ignored.
  return Guard([&] { MovableRecords(cursor).Insert(&Need(Rec(record), "record")); });
}

OrvexResult AppendRecord(hOrvexCursor cursor, void* record) {
  return Guard([&] { MovableRecords(cursor).Insert(&Need(Rec(record), "record")); });
}

OrvexResult ModifyRecord(hOrvexCursor cursor, void* record, std::uint16_t) {
  // The third argument, a lock flag in the header's terms, is ignored.
  return Guard([&] { MovableRecords(cursor).Modify(&Need(Rec(record), "record")); });
}

OrvexResult DeleteRecord(hOrvexCursor cursor, void*) {
  // The record argument is ignored; the cursor's current record is deleted.
  return Guard([&] { MovableRecords(cursor).Delete(); });
}

// ---------------------------------------------------------------- blobs

OrvexResult OpenBlob(hOrvexCursor cursor, void* record, std::uint16_t fieldNo, std::uint16_t openMode) {
  return Guard([&] {
    Flag(openMode, "blob open mode");
    // The blob is writable only when openMode equals ORVEX_BLOB_READWRITE.
    Records(cursor).OpenBlob(&Need(Rec(record), "record"), fieldNo, openMode == ORVEX_BLOB_READWRITE);
  });
}

OrvexResult GetBlob(hOrvexCursor cursor, void* record, std::uint16_t fieldNo, std::uint32_t offset,
                    std::uint32_t length, void* dest, std::uint32_t* read) {
  return Guard([&] {
    std::uint32_t& got = Need(read, "read count");
    // The read count is zeroed first, so early failures report 0 bytes read.
    got = 0;
    Blob& b = Records(cursor).FindBlob(&Need(Rec(record), "record"), fieldNo);
    if (length > ORVEX_BLOB_MAX_READ || (length && !dest)) Fail(ORVEX_ERR_INVALIDPARAM, "blob read length");
    // An offset equal to the size is allowed and reads nothing.
    if (offset > b.data.size()) Fail(ORVEX_ERR_BLOBOFFSET);
    // Copies what is there and then fails if short. For example, with a 10-byte blob, offset 6 and
    // length 8 give got 4: 4 bytes are copied, *read is 4, and the result is ENDOFBLOB.
    got = static_cast<std::uint32_t>(std::min<std::size_t>(length, b.data.size() - offset));
    if (got) std::memcpy(dest, b.data.data() + offset, got);
    if (got < length) Fail(ORVEX_ERR_ENDOFBLOB);
  });
}

OrvexResult PutBlob(hOrvexCursor cursor, void* record, std::uint16_t fieldNo, std::uint32_t offset,
                    std::uint32_t length, const void* src) {
  return Guard([&] {
    RecordCursor& c = Records(cursor);
    std::uint8_t* rec = &Need(Rec(record), "record");
    Blob& b = c.FindBlob(rec, fieldNo);
    if (!b.writable) Fail(ORVEX_ERR_BLOBREADONLY);
    if (length && !src) Fail(ORVEX_ERR_INVALIDPARAM, "blob data");
    // Writes may extend the blob but not leave a gap. With 10 bytes, an offset of 11 fails, while
    // offset 8 with length 5 grows it to 13.
    if (offset > b.data.size()) Fail(ORVEX_ERR_BLOBOFFSET);
    // The size_t cast keeps offset plus length from wrapping in 32 bits.
    if (offset + static_cast<std::size_t>(length) > b.data.size()) b.data.resize(offset + static_cast<std::size_t>(length));
    if (length) std::memcpy(b.data.data() + offset, src, length);
    b.modified = true;
    // The record's blank flag follows the blob: blank exactly when it ends up empty.
    SetBlank(c.FieldAt(fieldNo), rec, b.data.empty());
  });
}

OrvexResult TruncateBlob(hOrvexCursor cursor, void* record, std::uint16_t fieldNo, std::uint32_t length) {
  return Guard([&] {
    RecordCursor& c = Records(cursor);
    std::uint8_t* rec = &Need(Rec(record), "record");
    Blob& b = c.FindBlob(rec, fieldNo);
    if (!b.writable) Fail(ORVEX_ERR_BLOBREADONLY);
    // Only shrinking is allowed; a length equal to the size still marks the blob modified.
    if (length > b.data.size()) Fail(ORVEX_ERR_BLOBOFFSET);
    b.data.resize(length);
    b.modified = true;
    SetBlank(c.FieldAt(fieldNo), rec, b.data.empty());
  });
}

OrvexResult GetBlobSize(hOrvexCursor cursor, void* record, std::uint16_t fieldNo, std::uint32_t* size) {
  return Guard([&] {
    std::uint32_t& n = Need(size, "size");
    // The size is narrowed to 32 bits.
    n = static_cast<std::uint32_t>(Records(cursor).FindBlob(&Need(Rec(record), "record"), fieldNo).data.size());
  });
}

OrvexResult FreeBlob(hOrvexCursor cursor, void* record, std::uint16_t fieldNo) {
  return Guard([&] { Records(cursor).FreeBlob(&Need(Rec(record), "record"), fieldNo); });
}

// ---------------------------------------------------------------- indexes, keys, ranges

OrvexResult SwitchToIndex(hOrvexCursor cursor, const char* indexName, std::uint16_t stayOnCurrent) {
  return Guard([&] {
    TableCursor& c = MovableTable(cursor);
    // FindIndex looks the name up on this table and the switch follows; with stayOnCurrent set,
    // the current record is meant to be kept.
    c.SwitchToIndex(c.FindIndex(indexName), stayOnCurrent != 0);
  });
}

OrvexResult SwitchToIndexForFields(hOrvexCursor cursor, std::uint16_t fieldCount, const std::uint16_t* fieldNos,
                                   std::uint16_t stayOnCurrent) {
  return Guard([&] {
    TableCursor& c = MovableTable(cursor);
    // From 1 to ORVEX_MAX_INDEX_FIELDS field numbers are taken, copied in the order given.
    if (fieldCount < 1 || fieldCount > ORVEX_MAX_INDEX_FIELDS || !fieldNos) Fail(ORVEX_ERR_INVALIDPARAM, "field list");
    c.SwitchToIndex(c.FindIndexForFields(std::vector<std::uint16_t>(fieldNos, fieldNos + fieldCount)),
                    stayOnCurrent != 0);
  });
}

OrvexResult SetToKey(hOrvexCursor cursor, std::uint16_t searchCond, std::uint16_t fieldCount,
                     std::uint16_t partialLength, const void* key) {
  return Guard([&] {
    TableCursor& c = MovableTable(cursor);
    // Conditions above ORVEX_KEY_NEAREST are rejected; of the rest, only ORVEX_KEY_EXACT is passed
    // on as exact.
    if (searchCond > ORVEX_KEY_NEAREST) Fail(ORVEX_ERR_INVALIDPARAM, "search condition");
    c.SetToKey(searchCond == ORVEX_KEY_EXACT, fieldCount, partialLength, &Need(Rec(key), "key"));
  });
}

OrvexResult SetRange(hOrvexCursor cursor, std::uint16_t startFields, std::uint16_t startPartial,
                     std::uint16_t startInclusive, const void* start, std::uint16_t endFields,
                     std::uint16_t endPartial, std::uint16_t endInclusive, const void* end) {
  return Guard([&] {
    TableCursor& c = MovableTable(cursor);
    Flag(startInclusive, "start inclusive");
    Flag(endInclusive, "end inclusive");
    // Start and end keys are not checked for null here; the cursor's SetRange gets them as given.
    c.SetRange(startFields, startPartial, startInclusive != 0, Rec(start), endFields, endPartial, endInclusive != 0,
               Rec(end));
  });
}

OrvexResult ResetRange(hOrvexCursor cursor) {
  return Guard([&] { MovableTable(cursor).ResetRange(); });
}

// ---------------------------------------------------------------- filters

OrvexResult AddFilter(hOrvexCursor cursor, std::uintptr_t clientData, std::uint16_t priority, std::uint16_t canAbort,
                      const void* expression, OrvexFilterCallback callback, OrvexHandle* filter) {
  return Guard([&] {
    // The filter handle is cleared first and set only if the filter is added.
    Need(filter, "filter handle") = 0;
    Flag(canAbort, "can-abort");
    *filter = MovableRecords(cursor).AddFilter(clientData, priority, Rec(expression), callback);
  });
}

OrvexResult DropFilter(hOrvexCursor cursor, OrvexHandle filter) {
  return Guard([&] { MovableRecords(cursor).DropFilter(filter); });
}

OrvexResult ActivateFilter(hOrvexCursor cursor, OrvexHandle filter) {
  // Activate and deactivate share one call that differs only in the flag.
  return Guard([&] { MovableRecords(cursor).SetFilterActive(filter, true); });
}

OrvexResult DeactivateFilter(hOrvexCursor cursor, OrvexHandle filter) {
  return Guard([&] { MovableRecords(cursor).SetFilterActive(filter, false); });
}

// ---------------------------------------------------------------- statements

OrvexResult QAlloc(hOrvexDb db, std::uint16_t language, OrvexHandle* stmt) {
  return Guard([&] {
    Need(stmt, "statement handle") = 0;
    Database& d = Db(db);
    // A server database takes only SQL, through its own statement type.
    if (OdbcDatabase* o = AsOdbc(d)) {
      if (language != ORVEX_LANG_SQL)
        Fail(ORVEX_ERR_NOTSUPPORTED, o->Alias() + ": query by example reads desktop tables; an SQL server takes SQL");
      *stmt = TheHandles().Add(std::make_unique<OdbcStatement>(*o));
      return;
    }
    // QBE and SQL statements on a folder share the database's SQL session, made here if needed.
    if (language == ORVEX_LANG_QBE) *stmt = TheHandles().Add(std::make_unique<QbeStatement>(SqlOf(d)));
    else if (language == ORVEX_LANG_SQL) *stmt = TheHandles().Add(std::make_unique<Statement>(SqlOf(d)));
    else Fail(ORVEX_ERR_INVALIDPARAM, "language");
  });
}

OrvexResult QPrepare(OrvexHandle stmt, const char* text) {
  return Guard([&] { Stmt(stmt).Prepare(&Need(text, "statement text")); });
}

OrvexResult QPrepareProc(OrvexHandle stmt, const char* procName) {
  return Guard([&] { Stmt(stmt).PrepareProcedure(&Need(procName, "procedure name")); });
}

OrvexResult QExec(OrvexHandle stmt, hOrvexCursor* cursor) {
  return Guard([&] {
    if (cursor) *cursor = 0;
    // Execute may give 0 when there is no answer cursor.
    OrvexHandle answer = Stmt(stmt).Execute();
    // With no out-pointer, an answer cursor made by Execute is removed at once, so nothing is left
    // registered.
    if (cursor) *cursor = answer;
    else if (answer) TheHandles().Remove(answer);
  });
}

OrvexResult QFree(OrvexHandle* stmt) {
  return Guard([&] {
    OrvexHandle h = Need(stmt, "statement handle");
    // The handle must be a statement before it is removed.
    Stmt(h);
    TheHandles().Remove(h);
    *stmt = 0;
  });
}

OrvexResult QParamCount(OrvexHandle stmt, std::uint16_t* count) {
  return Guard([&] { Need(count, "count") = Stmt(stmt).ParamCount(); });
}

OrvexResult QParamName(OrvexHandle stmt, std::uint16_t paramNo, char* name) {
  return Guard([&] {
    // The statement is asked for the name before the out-pointer is checked, so a bad parameter
    // number is reported first.
    const std::string& n = Stmt(stmt).ParamName(paramNo);
    CopyText(&Need(name, "name"), ORVEX_PARAM_NAME_SIZE, n);
  });
}

OrvexResult QBindParam(OrvexHandle stmt, std::uint16_t paramNo, std::uint16_t fieldType, std::uint32_t length,
                       const void* value) {
  // Checking of type, length and value is left to the statement.
  return Guard([&] { Stmt(stmt).BindParam(paramNo, fieldType, length, value); });
}

OrvexResult OpenProcList(hOrvexDb db, hOrvexCursor* cursor) {
  return Guard([&] {
    Need(cursor, "cursor handle") = 0;
    std::vector<std::string> records;
    Database& d = Db(db);
    // a server's procedures are called in its own SQL
    std::vector<std::pair<std::string, std::string>> procedures;
    // A server database lists no procedures; a folder's list comes from ProcedureFiles, and only
    // each name goes into a record.
    if (!AsOdbc(d)) procedures = ProcedureFiles(d.Directory());
    for (const auto& [name, file] : procedures) {
      OrvexProcListRec r{};
      CopyText(r.name, sizeof r.name, name);
      records.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
    }
    *cursor = TheHandles().Add(std::make_unique<ListCursor>(sizeof(OrvexProcListRec), std::move(records)));
  });
}

OrvexResult BeginTran(hOrvexDb db, std::uint16_t isolation) {
  return Guard([&] {
    // A server database runs its own transaction; a folder's goes through the SQL session, made
    // here if needed.
    if (OdbcDatabase* o = AsOdbc(Db(db))) return o->Begin(isolation);
    SqlOf(Db(db))->Begin(isolation);
  });
}

OrvexResult EndTran(hOrvexDb db, std::uint16_t commit) {
  return Guard([&] {
    Database& d = Db(db);
    Flag(commit, "commit");
    if (OdbcDatabase* o = AsOdbc(d)) return o->End(commit != 0);
    // Unlike BeginTran, ending does not create a session; with none there is no transaction to
    // end.
    if (!d.Sql()) Fail(ORVEX_ERR_NOTRANSACTION);
    d.Sql()->End(commit != 0);
  });
}

OrvexResult SetPrivateDir(const char* dir) {
  return Guard([&] {
    std::string d = dir ? dir : "";
    struct stat st;
    // Null or empty is passed on as empty text; any other value must be an existing directory.
    if (!d.empty() && (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) Fail(ORVEX_ERR_DIRNOTFOUND, d);
    SetPrivateDirectory(d);
  });
}

OrvexResult QKeepAsTable(hOrvexCursor cursor, const char* name, std::int16_t) {
  return Guard([&] {
    AnswerCursor& a = Answer(cursor);
    if (a.InCallback()) Fail(ORVEX_ERR_INCALLBACK);
    // The answer is kept in its own directory, with a null driver type; the third argument is
    // ignored.
    a.Keep(ResolveTable(a.Directory(), &Need(name, "table name"), nullptr));
  });
}

OrvexResult QFinishKeep(hOrvexCursor cursor) {
  return Guard([&] {
    // Finishing only checks that Keep was done.
    if (!Answer(cursor).Kept()) Fail(ORVEX_ERR_NOTSUPPORTED, "the answer was not kept as a table");
  });
}

OrvexResult CopyCursor(hOrvexCursor source, const char* tableName, const char* driverType,
                       std::uint16_t copyMode) {
  return Guard([&] {
    RecordCursor& c = MovableRecords(source);
    if (copyMode != ORVEX_COPY_NEW && copyMode != ORVEX_COPY_REPLACE) Fail(ORVEX_ERR_INVALIDPARAM, "copy mode");
    auto* a = dynamic_cast<AnswerCursor*>(&c);
    // An answer copies into its own directory, and any other record cursor into its table's
    // directory.
    std::string dir = a ? a->Directory() : DirectoryOf(c.AsTable()->Table().Path());
    // Only ORVEX_COPY_REPLACE asks CopyRecords to replace an existing table.
    CopyRecords(c, ResolveTable(dir, &Need(tableName, "table name"), driverType), copyMode == ORVEX_COPY_REPLACE);
  });
}

// ---------------------------------------------------------------- properties

// Properties of statements and databases are the statements' (section 9);
// the rest are the configuration's.
OrvexResult GetProp(OrvexHandle object, std::uint32_t property, void* value, std::uint16_t maxLength,
                    std::uint16_t* length) {
  auto* s = static_cast<Statement*>(TheHandles().Find(object, Kind::Statement));
  auto* d = static_cast<Database*>(TheHandles().Find(object, Kind::Database));
  // Handles that are neither statements nor databases go to the system properties, outside Guard.
  if (!s && !d) return SystemGetProp(object, property, value, maxLength, length);
  return Guard([&] {
    if (length) *length = 0;
    // Every value here is a 32-bit integer. The length is set to 4 before the size check, so a
    // caller with maxLength 2 learns it needs 4 and gets BUFFERSIZE; value is checked for null
    // only after that.
    auto put = [&](std::int32_t v) {
      if (length) *length = sizeof v;
      if (maxLength < sizeof v) Fail(ORVEX_ERR_BUFFERSIZE);
      std::memcpy(&Need(static_cast<std::uint8_t*>(value), "value"), &v, sizeof v);
    };
    if (s && property == ORVEX_STMT_ROWS_AFFECTED) return put(s->RowsAffected());
    if (s && property == ORVEX_STMT_LIVE) return put(s->LiveAsked() ? 1 : 0);
    if (auto* q = dynamic_cast<QbeStatement*>(s)) {
      if (property == ORVEX_STMT_AUXTABLES) return put(q->AuxiliaryTables() ? 1 : 0);
      if (property == ORVEX_STMT_BLANKZERO) return put(q->BlanksAsZero() ? 1 : 0);
    }
    OdbcDatabase* o = d ? AsOdbc(*d) : nullptr;
    // For a statement, d is null and in stays false; for a folder, there is no transaction until a
    // session exists.
    bool in = o ? o->InTransaction() : d && d->Sql() && d->Sql()->InTransaction();
    if (d && property == ORVEX_DB_IN_TRANSACTION) return put(in ? 1 : 0);
    // The isolation level is reported only inside a transaction, and 0 otherwise.
    if (d && property == ORVEX_DB_ISOLATION) return put(in ? (o ? o->Isolation() : d->Sql()->Isolation()) : 0);
    if (d && property == ORVEX_DB_SERVER) return put(o ? 1 : 0);
    Fail(ORVEX_ERR_NOTSUPPORTED, "property");
  });
}

OrvexResult SetProp(OrvexHandle object, std::uint32_t property, std::uint64_t value) {
  auto* s = static_cast<Statement*>(TheHandles().Find(object, Kind::Statement));
  // A database handle passes this lookup, but no database property is settable, so it fails
  // NOTSUPPORTED below.
  if (!s && !TheHandles().Find(object, Kind::Database)) return SystemSetProp(object, property, value);
  return Guard([&] {
    auto* q = dynamic_cast<QbeStatement*>(s);
    const bool known = property == ORVEX_STMT_LIVE ||
                       (q && (property == ORVEX_STMT_AUXTABLES || property == ORVEX_STMT_BLANKZERO));
    if (!s || !known) Fail(ORVEX_ERR_NOTSUPPORTED, "property");
    if (value > 1) Fail(ORVEX_ERR_INVALIDPARAM, "a statement's property is 0 or 1");
    // The remaining else can only be BLANKZERO, since known allowed just these three for a QBE
    // statement.
    if (property == ORVEX_STMT_LIVE) s->SetLiveAsked(value != 0);
    else if (property == ORVEX_STMT_AUXTABLES) q->SetAuxiliaryTables(value != 0);
    else q->SetBlanksAsZero(value != 0);
  });
}

OrvexResult GetSeqNo(hOrvexCursor cursor, std::uint32_t* seqNo) {
  return Guard([&] {
    std::uint32_t& n = Need(seqNo, "sequence number");
    // Zeroed first, so a failure in Records or SeqNo leaves 0.
    n = 0;
    n = Records(cursor).SeqNo();
  });
}

// ---------------------------------------------------------------- packed decimals

OrvexResult FloatToBcd(double value, std::uint16_t precision, std::uint16_t decimals, void* bcd) {
  return Guard([&] {
    // DoubleToBcd reports false when the value does not fit, and that becomes OUTOFRANGE.
    if (!DoubleToBcd(value, precision, decimals, &Need(Rec(bcd), "packed decimal")))
      Fail(ORVEX_ERR_OUTOFRANGE, "packed decimal");
  });
}

OrvexResult BcdToFloat(const void* bcd, double* value) {
  return Guard([&] {
    // A false result from BcdToDouble becomes OUTOFRANGE.
    if (!BcdToDouble(&Need(Rec(bcd), "packed decimal"), &Need(value, "value")))
      Fail(ORVEX_ERR_OUTOFRANGE, "packed decimal");
  });
}

}  // namespace

// Lets other files run a body under the same exception-to-code conversion.
OrvexResult RunEntry(const std::function<void()>& body) noexcept { return Guard(body); }

namespace {

// Only a pointer of the entry-point type converts, so the table checks each
// entry's arguments against the header.
template <typename Fn>
void* Entry(Fn fn) {
  // The returned pointer has to be cast back to the entry's own function pointer type before it is
  // called.
  return reinterpret_cast<void*>(fn);
}

}  // namespace

}  // namespace orvex

// Exported with C linkage; an unknown ordinal answers null, not an error code.
extern "C" __attribute__((visibility("default"))) void* OrvexEntry(unsigned ordinal) {
  using namespace orvex;
  // Each entry's body is the function of its table name above.
#define ORVEX_CASE_(Const, Ord, Name, Params, Args) \
  case Const: return Entry<Orvex##Name##Fn>(Name);
  // ORVEX_ENTRIES expands ORVEX_CASE_ once per entry. Two entries sharing a constant would be
  // duplicate case labels and fail to compile.
  switch (ordinal) {
    ORVEX_ENTRIES(ORVEX_CASE_)
    default: return nullptr;
  }
#undef ORVEX_CASE_
}
