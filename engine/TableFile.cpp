/*
 * Opens, creates and deletes the engine's tables, each a SQLite file marked by an application id
 * and described by its own metadata tables: orvex_table, orvex_fields, orvex_indexes and
 * orvex_checks. Descriptors pass through the same builders whether they come from a caller
 * creating a table or from a file being loaded. FileHold keeps one descriptor per file identity
 * for the process, and TableLock puts flock locks and a probe of SQLite's lock bytes on it. Open
 * returns the live TableFile for a canonical path when this process already has one.
 * Case-insensitive keys live in folded columns the engine fills itself; rows changed by other
 * writers are marked by triggers and folded again at the start of each write transaction.
 */
#include "TableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "Chars.h"
#include "Config.h"
#include "Errors.h"
#include "Scope.h"

namespace orvex {

namespace {

// Create writes this value and Load requires it, so a SQLite file with any other application id is
// refused as not a table.
constexpr int kApplicationId = 0x4F525658;  // "ORVX": our tables among SQLite files
// 2: case-insensitive keys in columns of their own; 1: in an index of the
// engine's collation, which other SQLite tools lack.
constexpr int kFormatVersion = 2;
// The collation's name. UseCaseRule registers it on every connection; keyColumns_ uses it for
// folded fields once byCollation_ is set.
constexpr const char* kFoldCollation = "ORVEX_NOCASE";
// Upper bounds checked by BuildFields and BuildIndexes, and by ReadNumbered when metadata rows are
// loaded.
constexpr std::size_t kMaxFields = 1000;
constexpr std::size_t kMaxIndexes = 64;

// Adapts a string_view comparison to SQLite's collation callback. SQLite passes byte pointers and
// lengths without NUL terminators, so the views are built from the lengths. The template parameter
// yields a plain function pointer for each compare function.
template <int (*Compare)(std::string_view, std::string_view)>
int Collate(void*, int na, const void* a, int nb, const void* b) {
  return Compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                 std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

// The collation of case-insensitive indexes follows the table's language driver.
void UseCaseRule(sqlite3* db, CaseRule rule) {
  // Configure registers the Letters rule first. LoadMetadata registers the name again once the
  // table's language driver is known, and SQLite then uses that rule for the name.
  sqlite3_create_collation_v2(db, kFoldCollation, SQLITE_UTF8, nullptr,
                              rule == CaseRule::Ascii ? Collate<AsciiFoldedCompare> : Collate<FoldedCompare>, nullptr);
}

void Configure(sqlite3* db) {
  // Extended codes let FailSql and SqlFail tell SQLITE_CONSTRAINT_UNIQUE and
  // SQLITE_CONSTRAINT_PRIMARYKEY from other constraint failures; other code masks with 0xFF to get
  // the primary code.
  sqlite3_extended_result_codes(db, 1);
  // A second at a time, so that a post held up by another writer can ask the user (Step).
  sqlite3_busy_timeout(db, 1000);
  // A double-quoted name that names no column is an error, never a text:
  // metadata naming a lost column must not read as that name's letters.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // The engine keeps the folded keys itself; the triggers are for others.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  // The rule in force until the table's language driver says otherwise.
  UseCaseRule(db, CaseRule::Letters);
}

// Whether SQLite finds the file whole; asked when a failure could be the
// file's or the machine's.
bool Sound(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  // quick_check(1) answers one row holding the text "ok" when the file is whole. A failed prepare,
  // no row, a non-text answer or any other text all count as damage.
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
  sqlite3_finalize(st);
  return ok;
}

// Maps a SQLite result code to an engine error. Key violations report name; the others report
// path. A constraint that is not unique or primary-key, and any unmatched code, ends as an
// internal error carrying SQLite's message.
[[noreturn]] void FailSql(sqlite3* db, int rc, const std::string& path, const std::string& name) {
  // db is null when no connection handle exists. Only the code's generic text is available then.
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // The low byte is the primary code, so SQLITE_IOERR_SHORT_READ, for example, lands in the IOERR
  // case.
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) Fail(ORVEX_ERR_KEYVIOL, name);
      break;
    case SQLITE_CORRUPT: Fail(ORVEX_ERR_CORRUPT, path);
    case SQLITE_NOTADB: Fail(ORVEX_ERR_NOTATABLE, path);
    // SQLite says "full" also when a damaged page sends it past the file's
    // limit, and a bare error when it cannot read a damaged header.
    case SQLITE_FULL: Fail(db && !Sound(db) ? ORVEX_ERR_CORRUPT : ORVEX_ERR_DISKFULL, path);
    case SQLITE_ERROR:
      // Only the bare SQLITE_ERROR code triggers the soundness check; extended error codes fall
      // through to the internal error.
      if (db && rc == SQLITE_ERROR && !Sound(db)) Fail(ORVEX_ERR_CORRUPT, path);
      break;
    case SQLITE_IOERR: Fail(ORVEX_ERR_IO, path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: Fail(ORVEX_ERR_BUSY, BusyDetail(path));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: Fail(ORVEX_ERR_ACCESS, path);
    case SQLITE_NOMEM: Fail(ORVEX_ERR_NOMEMORY);
  }
  Fail(ORVEX_ERR_INTERNAL, path + ": " + message);
}

// The path also serves as the name, so a key violation here reports the file's path.
void ExecRaw(sqlite3* db, const std::string& sql, const std::string& path) {
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailSql(db, rc, path, path);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}




// A text of a fixed array: NUL-terminated within it, without control characters.
bool FixedText(const char* p, std::size_t size, std::string& out) {
  // strnlen stops at size. A result equal to size means the array holds no NUL, and the text is
  // refused. Bytes from 0x80 upward pass; only those below 0x20 are refused.
  std::size_t n = strnlen(p, size);
  if (n == size) return false;
  out.assign(p, n);
  for (char c : out)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

[[noreturn]] void BadDesc(const std::string& what) { Fail(ORVEX_ERR_INVALIDDESC, what); }

// Validates the descriptors in order and numbers the fields from 1. Names are compared
// case-folded, so "Name" and "NAME" collide. Size is checked and kept only for string, byte and
// BCD types. At most one auto-increment field is allowed.
std::vector<Field> BuildFields(std::uint16_t count, const OrvexFieldDesc* descs) {
  if (count == 0 || count > kMaxFields || !descs) BadDesc("field count");
  std::vector<Field> fields;
  bool autoInc = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const OrvexFieldDesc& d = descs[i];
    Field f;
    f.no = static_cast<std::uint16_t>(i + 1);
    if (!FixedText(d.name, sizeof d.name, f.name) || f.name.empty())
      BadDesc("field " + std::to_string(i + 1) + " name");
    for (const Field& g : fields)
      if (FoldedCompare(g.name, f.name) == 0) BadDesc("field " + f.name + " named twice");
    if (!IsKnownType(d.type)) BadDesc("field " + f.name + " type");
    f.type = d.type;
    if (d.required > 1) BadDesc("field " + f.name + " required flag");
    f.required = d.required != 0;
    switch (d.type) {
      case ORVEX_FT_STRING:
      case ORVEX_FT_BYTES:
      case ORVEX_FT_VARBYTES:
        if (d.size < 1 || d.size > 255) BadDesc("field " + f.name + " size");
        f.size = d.size;
        break;
      case ORVEX_FT_BCD:
        // decimals may equal size. For example, size 10 with decimals 12 is refused, while size 10
        // with decimals 10 passes.
        if (d.size < 1 || d.size > 32 || d.decimals > d.size) BadDesc("field " + f.name + " size");
        f.size = d.size;
        f.decimals = d.decimals;
        break;
      case ORVEX_FT_AUTOINC:
        if (autoInc) BadDesc("field " + f.name + ": a second auto-increment field");
        autoInc = true;
        break;
    }
    fields.push_back(std::move(f));
  }
  return fields;
}

// A count of zero with null descriptors is accepted. Field numbers arrive 1-based and are stored
// 0-based. folds runs parallel to fields and is true only for string fields of a case-insensitive
// index.
std::vector<IndexDef> BuildIndexes(const std::vector<Field>& fields, std::uint16_t count,
                                   const OrvexIndexDesc* descs) {
  if (count > kMaxIndexes || (count && !descs)) BadDesc("index count");
  std::vector<IndexDef> indexes;
  for (std::uint16_t i = 0; i < count; ++i) {
    const OrvexIndexDesc& d = descs[i];
    IndexDef x;
    x.no = static_cast<std::uint16_t>(i + 1);
    std::string what = "index " + std::to_string(i + 1);
    if (!FixedText(d.name, sizeof d.name, x.name)) BadDesc(what + " name");
    if (d.primary > 1 || d.unique > 1 || d.descending > 1 || d.caseInsensitive > 1) BadDesc(what + " flags");
    x.primary = d.primary != 0;
    // A primary index is always unique, whatever its unique flag says.
    x.unique = d.unique != 0 || x.primary;
    x.descending = d.descending != 0;
    x.caseInsensitive = d.caseInsensitive != 0;
    // Only a primary index may be unnamed. Two unnamed indexes are therefore caught by the
    // second-primary test below, not the name test.
    if (x.name.empty() && !x.primary) BadDesc(what + ": a secondary index needs a name");
    for (const IndexDef& y : indexes) {
      if (x.primary && y.primary) BadDesc(what + ": a second primary index");
      if (!x.name.empty() && FoldedCompare(x.name, y.name) == 0) BadDesc("index " + x.name + " named twice");
    }
    if (d.fieldCount < 1 || d.fieldCount > ORVEX_MAX_INDEX_FIELDS) BadDesc(what + " field count");
    for (std::uint16_t k = 0; k < d.fieldCount; ++k) {
      std::uint16_t no = d.fields[k];
      if (no < 1 || no > fields.size()) BadDesc(what + " field number");
      const Field& f = fields[no - 1u];
      if (f.IsBlob()) BadDesc(what + ": blob field " + f.name);
      for (std::size_t e : x.fields)
        if (e == no - 1u) BadDesc(what + ": field " + f.name + " twice");
      x.fields.push_back(no - 1u);
      // A case-insensitive index folds only its string fields; its other fields keep their plain
      // values.
      x.folds.push_back(x.caseInsensitive && f.IsString());
    }
    indexes.push_back(std::move(x));
  }
  return indexes;
}

// A check value of the descriptor as the field's value; Null when absent.
SqlValue CheckValue(const Field& f, std::uint16_t has, const std::uint8_t* value, std::uint32_t recordSize,
                    const std::string& what) {
  // Turns one check value of the descriptor into the field's SQL value. has must be 0 or 1. Blob
  // and byte fields cannot carry a value. A string must end with a NUL inside its first 256 bytes.
  if (has > 1) BadDesc(what);
  if (!has) return {};
  if (f.IsBlob() || f.type == ORVEX_FT_BYTES || f.type == ORVEX_FT_VARBYTES) BadDesc(what);
  if (f.IsString() && !std::memchr(value, 0, 256)) BadDesc(what);
  std::vector<std::uint8_t> rec(recordSize, 0);
  // Lays the value out at the field's offset in a zeroed record, copying the field's length or 256
  // bytes, whichever is smaller, so RecordToSql can decode it as it would a stored record.
  std::memcpy(rec.data() + f.offset, value, std::min<std::uint32_t>(f.length, 256));
  SqlValue v;
  try {
    v = RecordToSql(f, rec.data());
  } catch (const Error&) {
    BadDesc(what);
  }
  // A value that decodes as blank is refused as well as one that fails to decode.
  if (v.kind == SqlValue::Null) BadDesc(what);
  return v;
}

// At most one check per field, so the count cannot exceed the field count. The default is
// validated, but only min and max are kept as SQL values; c.desc keeps the raw bytes for Create.
std::vector<CheckDef> BuildChecks(const std::vector<Field>& fields, std::uint32_t recordSize, std::uint16_t count,
                                  const OrvexVchkDesc* descs) {
  if (count > fields.size() || (count && !descs)) BadDesc("validity check count");
  std::vector<CheckDef> checks;
  for (std::uint16_t i = 0; i < count; ++i) {
    CheckDef c;
    c.desc = descs[i];
    const OrvexVchkDesc& d = c.desc;
    std::string what = "validity check " + std::to_string(i + 1);
    if (d.fieldNo < 1 || d.fieldNo > fields.size()) BadDesc(what + " field number");
    c.field = d.fieldNo - 1u;
    const Field& f = fields[c.field];
    what = "validity check of " + f.name;
    for (const CheckDef& e : checks)
      if (e.field == c.field) BadDesc(what + ": twice");
    if (d.required > 1) BadDesc(what + " required flag");
    std::string picture;
    if (!FixedText(d.picture, sizeof d.picture, picture)) BadDesc(what + " picture");
    c.min = CheckValue(f, d.hasMin, d.minValue, recordSize, what + " minimum");
    c.max = CheckValue(f, d.hasMax, d.maxValue, recordSize, what + " maximum");
    CheckValue(f, d.hasDefault, d.defaultValue, recordSize, what + " default");
    if (c.min.kind != SqlValue::Null && c.max.kind != SqlValue::Null && CompareValues(c.min, c.max, false) > 0)
      BadDesc(what + ": minimum above maximum");
    checks.push_back(std::move(c));
  }
  // Sorted by field index, so the order no longer depends on the order of the descriptors.
  std::sort(checks.begin(), checks.end(), [](const CheckDef& a, const CheckDef& b) { return a.field < b.field; });
  return checks;
}

// Joins 1-based field numbers with ';'. For example, fields {0, 2} become "1;3", the text
// LoadIndexes parses back.
std::string IndexFieldsText(const IndexDef& x) {
  std::string s;
  for (std::size_t f : x.fields) s += (s.empty() ? "" : ";") + std::to_string(f + 1);
  return s;
}

// The name the row id goes by in SQL: the auto-increment field, else the
// first of SQLite's names for it that no field takes; empty when all are.
std::string RowIdName(const std::vector<Field>& fields, int autoInc) {
  // The auto-increment field is declared INTEGER PRIMARY KEY AUTOINCREMENT in Create, so its
  // quoted name is the row id. Load fails as corrupt when this returns empty.
  if (autoInc >= 0) return Quote(fields[static_cast<std::size_t>(autoInc)].name);
  for (const char* name : {"rowid", "_rowid_", "oid"}) {
    bool taken = false;
    for (const Field& f : fields) taken = taken || FoldedCompare(f.name, name) == 0;
    if (!taken) return name;
  }
  return {};
}

// The quoted column of each field's folded key (empty for fields that no
// case-insensitive index holds), named so that no field's name is taken.
std::vector<std::string> FoldColumns(const std::vector<Field>& fields, const std::vector<IndexDef>& indexes) {
  // Each field gets at most one fold column, however many indexes fold it. For example, field
  // index 2 gets "orvex_fold_3"; if a field already bears that name (compared case-folded),
  // underscores are added until none does, giving "orvex_fold_3_".
  std::vector<std::string> out(fields.size());
  for (const IndexDef& x : indexes) {
    for (std::size_t k = 0; k < x.fields.size(); ++k) {
      std::size_t i = x.fields[k];
      if (!x.folds[k] || !out[i].empty()) continue;
      std::string name = "orvex_fold_" + std::to_string(i + 1);
      for (bool taken = true; taken;) {
        taken = false;
        for (const Field& f : fields) taken = taken || FoldedCompare(f.name, name) == 0;
        if (taken) name += '_';
      }
      out[i] = Quote(name);
    }
  }
  return out;
}

bool AnyFold(const IndexDef& x) { return std::find(x.folds.begin(), x.folds.end(), true) != x.folds.end(); }

// The SQLite index behind one of ours (none for the auto-increment field
// alone, which is the row id), over the folded keys where it folds case.
std::string IndexSql(const IndexDef& x, const std::vector<Field>& fields, const std::vector<std::string>& folds,
                     int autoInc) {
  // A lone auto-increment field is the row id, so it needs no SQLite index. Only a unique index
  // that folds no field becomes a UNIQUE SQLite index. Indexes are named by number, for example
  // orvex_index_3, as Upgrade's DROP expects.
  if (x.fields.size() == 1 && static_cast<int>(x.fields[0]) == autoInc) return {};
  std::string sql = std::string("CREATE ") + (x.unique && !AnyFold(x) ? "UNIQUE " : "") + "INDEX orvex_index_" +
                    std::to_string(x.no) + " ON records(";
  for (std::size_t k = 0; k < x.fields.size(); ++k) {
    if (k) sql += ", ";
    sql += x.folds[k] ? folds[x.fields[k]] : Quote(fields[x.fields[k]].name);
  }
  return sql + ")";
}

// The triggers by which writers other than the engine note the rows whose
// folded keys they may have made wrong; none when nothing is folded.
std::vector<std::string> MarkerSql(const std::vector<Field>& fields, const std::vector<std::string>& folds,
                                   const std::string& rowid) {
  // The update trigger watches each folded field and its fold column, so a change to either marks
  // the row. INSERT OR IGNORE keeps a row marked twice as one entry. Load compares stored trigger
  // text with these exact strings, so any change to the text here makes existing tables be
  // rebuilt.
  std::string watched;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!folds[i].empty()) watched += (watched.empty() ? "" : ", ") + Quote(fields[i].name) + ", " + folds[i];
  if (watched.empty()) return {};
  std::string mark = " ON records BEGIN INSERT OR IGNORE INTO orvex_dirty VALUES(NEW." + rowid + "); END";
  return {"CREATE TRIGGER orvex_mark_insert AFTER INSERT" + mark,
          "CREATE TRIGGER orvex_mark_update AFTER UPDATE OF " + watched + mark};
}

// The file's first 100 bytes as SQLite lays them out. A file without
// SQLite's mark is not a table of ours; one with the mark and fields that
// SQLite could never have written is a damaged one, which SQLite itself
// would report as read-only or of an unknown format. Read through the
// process's one descriptor of the file (FileHold).
void CheckHeader(const FileHold& file) {
  // Reads through the held descriptor instead of opening the path again. Fewer than 100 bytes, or
  // no 16-byte magic with its NUL, means not a table.
  const std::string& path = file.Path();
  unsigned char h[100];
  ssize_t n = ::pread(file.Descriptor(), h, sizeof h, 0);
  if (n != static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) Fail(ORVEX_ERR_NOTATABLE, path);
  auto be32 = [&](int at) {
    return static_cast<std::uint32_t>(h[at]) << 24 | static_cast<std::uint32_t>(h[at + 1]) << 16 |
           static_cast<std::uint32_t>(h[at + 2]) << 8 | h[at + 3];
  };
  // The page size is big-endian at offset 16, and the stored value 1 stands for 65536. It must be
  // a power of two from 512 to 65536.
  unsigned pageSize = static_cast<unsigned>(h[16]) << 8 | h[17];
  if (pageSize == 1) pageSize = 65536;
  bool ok = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  ok = ok && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2);
  ok = ok && h[21] == 64 && h[22] == 32 && h[23] == 32;
  // Per SQLite's documented header, offset 44 is the schema format number and offset 56 the text
  // encoding.
  ok = ok && be32(44) >= 1 && be32(44) <= 4 && be32(56) >= 1 && be32(56) <= 3;
  if (!ok) Fail(ORVEX_ERR_CORRUPT, path);
}

// Why a table's folder cannot be written, as the user would put it.
std::string ReadOnlyFolder(const std::string& path) {
  // A failed statvfs gives the permissions text, the same as a writable mount.
  struct statvfs fs {};
  return ::statvfs(DirectoryOf(path).c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) ? "the medium is read-only"
                                                                                    : "its folder cannot be written";
}

// Connect refuses a read-only folder only when its WAL is longer than this.
constexpr off_t kWalHeader = 32;  // a WAL file no longer than its header holds no changes

// One row of a metadata table. Each value must be of its type and range;
// anything else is damage.
class MetaRow {
public:
  // path_ is a reference, so the string must outlive the row; every use here passes the
  // TableFile's own path.
  MetaRow(sqlite3_stmt* st, const std::string& path) : st_(st), path_(path) {}
  // The column must be stored as INTEGER. A REAL 3.0 or the text "3" counts as damage, as does any
  // value outside [lo, hi].
  std::int64_t Int(int col, std::int64_t lo, std::int64_t hi) const {
    if (sqlite3_column_type(st_, col) != SQLITE_INTEGER) Corrupt();
    std::int64_t v = sqlite3_column_int64(st_, col);
    if (v < lo || v > hi) Corrupt();
    return v;
  }
  std::string Text(int col, std::size_t maxBytes) const {
    if (sqlite3_column_type(st_, col) != SQLITE_TEXT) Corrupt();
    // sqlite3_column_text comes before sqlite3_column_bytes, so the byte count is that of the text
    // form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(st_, col));
    if (!p || n > maxBytes || std::memchr(p, 0, n)) Corrupt();
    return std::string(p, n);
  }
  // Into a fixed array of the descriptor, NUL-terminated.
  template <std::size_t N>
  void Text(int col, char (&dest)[N]) const {
    // N - 1 leaves room for the NUL. For example, char[32] takes at most 31 bytes.
    std::string t = Text(col, N - 1);
    std::memcpy(dest, t.c_str(), t.size() + 1);
  }
  // A flag column passes hi = 1, so only 0 or 1 is accepted.
  std::uint16_t Word(int col, std::int64_t hi = 0xFFFF) const { return static_cast<std::uint16_t>(Int(col, 0, hi)); }
  [[noreturn]] void Corrupt() const { Fail(ORVEX_ERR_CORRUPT, path_); }

private:
  sqlite3_stmt* st_;
  const std::string& path_;
};

// Maps each canonical path to its TableFile for this process. Entries are weak, so a table closed
// everywhere leaves an expired entry that Open sweeps away.
std::unordered_map<std::string, std::weak_ptr<TableFile>>& Registry() {
  static std::unordered_map<std::string, std::weak_ptr<TableFile>> registry;
  return registry;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  // realpath needs the file to exist. Symlinks and relative forms of one path resolve to the same
  // key.
  if (!::realpath(path.c_str(), buf)) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(ORVEX_ERR_NOSUCHTABLE, path);
    Fail(ORVEX_ERR_ACCESS, path);
  }
  return buf;
}

}  // namespace

// Flushes a directory entry, as after a rename or unlink. errno is saved before close, which may
// change it.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // not ours to read: nothing of ours to make durable through it
  const int synced = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // A file system that cannot sync a directory says so (EINVAL, EROFS); any
  // other failure may have lost the entry just written.
  if (synced != 0 && err != EINVAL && err != EROFS) Fail(ORVEX_ERR_IO, dir);
}

// Retries only on EINTR. Short reads are returned as they are, and other failures return -1 with
// errno set.
ssize_t ReadAt(int fd, void* buf, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buf, size, offset);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Loops over partial writes. On failure it returns false with errno as write left it.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void RemoveSidecars(const std::string& path) {
  // Failures are ignored, since each side file may be absent.
  for (const char* s : {"-wal", "-shm", "-journal"}) ::unlink((path + s).c_str());
}

// For example, "t.db" gives ".", "/t.db" gives "/", and "/a/b/t.db" gives "/a/b".
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Quote(const std::string& name) {
  std::string q = "\"";
  // Embedded quotes are doubled: a"b becomes "a""b".
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

const char* DriverName(Format f) { return f == Format::Kalmure ? "KALMURE" : "ZENTOR"; }
const char* Extension(Format f) { return f == Format::Kalmure ? ".db" : ".dbf"; }

Format FormatOfDriver(const char* driverType) {
  std::string d;
  // A name with no NUL in its first 32 bytes is refused without detail. The match is
  // case-insensitive.
  if (!FixedText(driverType, 32, d)) Fail(ORVEX_ERR_UNKNOWNTYPE);
  if (FoldedCompare(d, "KALMURE") == 0) return Format::Kalmure;
  if (FoldedCompare(d, "ZENTOR") == 0) return Format::Zentor;
  Fail(ORVEX_ERR_UNKNOWNTYPE, d);
}

TablePath ResolveTable(const std::string& directory, const char* tableName, const char* driverType) {
  std::string name;
  // The name may carry directories, and its last component is the table's file name.
  if (!tableName || !FixedText(tableName, 261, name) || name.empty()) Fail(ORVEX_ERR_INVALIDPARAM, "table name");
  std::size_t slash = name.rfind('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.empty()) Fail(ORVEX_ERR_INVALIDPARAM, name);
  std::size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  TablePath t;
  // A driver named by the caller decides the format. Otherwise ".dbf" in any case means Zentor,
  // and any other extension, or none, means Kalmure.
  if (driverType && *driverType)
    t.format = FormatOfDriver(driverType);
  else
    t.format = FoldedCompare(ext, ".dbf") == 0 ? Format::Zentor : Format::Kalmure;
  // The driver's extension is added only when there is none. For example, "orders" becomes
  // "orders.db", while "orders.txt" keeps its name as a Kalmure table.
  if (ext.empty()) {
    name += Extension(t.format);
    file += Extension(t.format);
  }
  t.name = file;
  // A relative name is joined to directory; an absolute one is used as it stands.
  t.path = name[0] == '/' ? name : directory + "/" + name;
  return t;
}

// ---------------------------------------------------------------- FileHold

namespace {

// Keyed by device and inode, so two paths to one file share one hold, and thus one descriptor and
// its flock.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileHold>>& Holds() {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileHold>> holds;
  return holds;
}

[[noreturn]] void FailToOpen(int error, const std::string& path) {
  Fail(error == ENOENT || error == ENOTDIR ? ORVEX_ERR_NOSUCHTABLE : ORVEX_ERR_ACCESS, path);
}

// Null when the identity has no hold or its hold has expired.
std::shared_ptr<FileHold> LiveHold(dev_t dev, ino_t ino) {
  auto it = Holds().find({dev, ino});
  return it == Holds().end() ? nullptr : it->second.lock();
}

// The byte range of SQLite's locks in a shared-memory file; every
// connection that maps the file holds a read lock in it.
constexpr off_t kShmLocks = 120;
constexpr off_t kShmLockBytes = 9;
// SQLite's shared range in a database file, past its pending and reserved
// bytes at 1 GB.
constexpr off_t kSqliteShared = 0x40000000 + 2;
constexpr off_t kSqliteSharedBytes = 510;

}  // namespace

// A first stat finds an existing hold without opening anything. Otherwise the path is opened and
// fstat is taken on the descriptor, so the identity is that of the file actually opened. A hold
// made by another process, carried across fork, is never reused; the new hold replaces it in the
// map.
std::shared_ptr<FileHold> HoldFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) FailToOpen(errno, path);
  auto mine = [](const std::shared_ptr<FileHold>& h) { return h && h->pid_ == ::getpid(); };
  if (auto h = LiveHold(st.st_dev, st.st_ino); mine(h)) return h;
  // flock needs no write access, so a read-only descriptor serves every lock mode.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailToOpen(errno, path);
  ::fstat(fd, &st);
  if (auto h = LiveHold(st.st_dev, st.st_ino); mine(h)) {
    // Another file came to the path between the two looks, one the process
    // holds already: closing this descriptor now would drop its locks.
    h->spares_.push_back(fd);
    return h;
  }
  std::shared_ptr<FileHold> h(new FileHold());
  h->path_ = path;
  h->fd_ = fd;
  h->pid_ = ::getpid();
  h->dev_ = st.st_dev;
  h->ino_ = st.st_ino;
  auto& holds = Holds();
  // Sweeps expired holds before adding the new one.
  for (auto it = holds.begin(); it != holds.end();) it = it->second.expired() ? holds.erase(it) : std::next(it);
  holds[{st.st_dev, st.st_ino}] = h;
  return h;
}

FileHold::~FileHold() {
  // A forked child's copy: the descriptors and their flock are its parent's,
  // and closing them would drop the child's own locks on the file.
  if (pid_ != ::getpid()) return;
  // Spare descriptors are closed with the main one, since they were kept open only so their locks
  // would not drop early.
  for (int fd : spares_) ::close(fd);
  ::close(fd_);
}

// True when the path is gone or now names another inode. Any other stat failure, such as EACCES,
// counts as present.
bool FileHold::Gone() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  return st.st_dev != dev_ || st.st_ino != ino_;
}

// The same test as Gone, but it throws. A stat failure other than ENOENT or ENOTDIR lets the call
// pass.
void FileHold::RequirePresent() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      Fail(ORVEX_ERR_NOSUCHTABLE, path_ + ": its file was removed while the table was open; close the table");
  } else if (st.st_dev != dev_ || st.st_ino != ino_) {
    Fail(ORVEX_ERR_NOSUCHTABLE,
         path_ + ": its file was replaced while the table was open; close the table and open it again");
  }
}

// Counts the SQLite connections this process has to the file. Connect and the TableFile destructor
// keep the calls paired.
void FileHold::Connected() { ++connections_; }

void FileHold::Disconnected() {
  // When the last connection closes, only the owning process tries to remove side files left
  // behind by a file that was removed or replaced.
  if (--connections_ == 0 && pid_ == ::getpid()) RemoveStaleSidecars();
}

// Records the identities of the WAL and shared-memory files as they are when a load finishes. A
// zero inode means the file was not there, and RemoveStaleSidecars then leaves that path alone.
void FileHold::RememberSidecars() {
  struct stat st {};
  if (::stat((path_ + "-wal").c_str(), &st) == 0) wal_ = {st.st_dev, st.st_ino};
  if (::stat((path_ + "-shm").c_str(), &st) == 0) shm_ = {st.st_dev, st.st_ino};
}

// Only the files the process's connections used, and only when no other
// process maps the shared memory: one that still has the old file open
// goes on with them until it finds the file gone itself.
void FileHold::RemoveStaleSidecars() {
  // While the path still names this file, its side files belong to a live table and stay.
  if (!Gone()) return;
  auto same = [](const std::string& file, const Identity& id) {
    struct stat st {};
    return id.ino != 0 && ::stat(file.c_str(), &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
  };
  const std::string wal = path_ + "-wal", shm = path_ + "-shm";
  bool ownWal = same(wal, wal_), ownShm = same(shm, shm_);
  if (ownShm) {
    int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kShmLocks;
    probe.l_len = kShmLockBytes;
    // F_GETLK never reports the calling process's own locks, so this probe sees only other
    // processes' locks. A failed probe counts as in use.
    bool used = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);  // no connection of the process uses the file any more
    if (used) return;
    ::unlink(shm.c_str());
  }
  // Reached only when the shared-memory file was not this process's or nobody else maps it. A WAL
  // is kept whenever its shared memory is still mapped elsewhere.
  if (ownWal) ::unlink(wal.c_str());
}

// One callback per owner; registering again for the same owner replaces the earlier callback.
void FileHold::OnNeededAlone(const void* owner, std::function<void()> release) { idle_[owner] = std::move(release); }

void FileHold::Forget(const void* owner) { idle_.erase(owner); }

void FileHold::ReleaseIdle() {
  // The callbacks are copied first, so one may call Forget and erase from idle_ without disturbing
  // this loop.
  std::vector<std::function<void()>> release;
  for (const auto& [owner, fn] : idle_) release.push_back(fn);
  for (const auto& fn : release) fn();
}

// ---------------------------------------------------------------- TableLock

TableLock::TableLock(const std::string& path, Mode mode) : hold_(HoldFile(path)), mode_(mode) {
  // Locks are counted per hold: shared_ and exclusive_ count this process's locks, and flock_
  // records which flock the descriptor holds. Only the first Shared lock takes a flock; later ones
  // just count.
  FileHold& h = *hold_;
  // Before a non-shared lock, idle shared users are asked to let go. Only the shared locks that
  // remain refuse it.
  if (mode != Shared && h.shared_) h.ReleaseIdle();
  // An exclusive lock held in this process refuses every mode, including another Exclusive.
  if (h.exclusive_) Fail(ORVEX_ERR_TABLEINUSE, path + ": this program has it open exclusively; close it first");
  if (mode != Shared && h.shared_)
    Fail(mode == Exclusive ? ORVEX_ERR_EXCLREFUSED : ORVEX_ERR_TABLEINUSE,
         path + ": it is open in this program; close it first");
  const std::string exclusively = path + ": another program has it open exclusively; close it there and try again";
  if (mode == Shared) {
    if (h.flock_ == 0) {
      // LOCK_NB makes another program's LOCK_EX refuse the lock at once instead of blocking.
      if (::flock(h.fd_, LOCK_SH | LOCK_NB) != 0) Fail(ORVEX_ERR_TABLEINUSE, exclusively);
      h.flock_ = LOCK_SH;
    }
    ++h.shared_;
    return;
  }
  // Neither shared nor exclusive here: the process holds no flock on it.
  if (mode == Exclusive && ::flock(h.fd_, LOCK_SH | LOCK_NB) != 0) Fail(ORVEX_ERR_TABLEINUSE, exclusively);
  // Nor may another program have it open through SQLite alone: every
  // connection holds a read lock in SQLite's shared range while it is open.
  struct flock sqlite {};
  sqlite.l_type = F_WRLCK;
  sqlite.l_whence = SEEK_SET;
  sqlite.l_start = kSqliteShared;
  sqlite.l_len = kSqliteSharedBytes;
  // LOCK_EX fails while any other program holds a flock. The probe then looks for other programs'
  // read locks in SQLite's shared range; only a successful probe that reports a lock refuses. On
  // refusal, LOCK_UN is safe to call because this process held no flock on the file.
  if (::flock(h.fd_, LOCK_EX | LOCK_NB) != 0 || (::fcntl(h.fd_, F_GETLK, &sqlite) == 0 && sqlite.l_type != F_UNLCK)) {
    ::flock(h.fd_, LOCK_UN);
    // Exclusive reports EXCLREFUSED; Sole reports TABLEINUSE.
    Fail(mode == Exclusive ? ORVEX_ERR_EXCLREFUSED : ORVEX_ERR_TABLEINUSE,
         path + ": another program has it open; close it there and try again");
  }
  h.flock_ = LOCK_EX;
  ++h.exclusive_;
}

TableLock::~TableLock() {
  FileHold& h = *hold_;
  if (h.pid_ != ::getpid()) return;  // the parent's lock, in a forked child
  // Each lock takes back only the count of its own mode. The flock is released once both counts
  // reach zero.
  --(mode_ == Shared ? h.shared_ : h.exclusive_);
  if (h.shared_ == 0 && h.exclusive_ == 0) {
    ::flock(h.fd_, LOCK_UN);
    h.flock_ = 0;
  }
}

// ---------------------------------------------------------------- TableFile

TableFile::TableFile(const TablePath& table)
    : path_(table.path), name_(table.name), format_(table.format), pid_(::getpid()) {}

TableFile::~TableFile() {
  // Cached statements are finalized first; a connection closed with statements still open would
  // linger until they were finalized.
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  if (db_) {
    sqlite3_close_v2(db_);
    // Pairs with the Connected made when Connect got a handle.
    hold_->Disconnected();
  }
}

std::shared_ptr<TableFile> TableFile::Open(const TablePath& table) {
  // The hold is taken before the registry lookup, so a file replaced at its path shows up as a
  // different hold.
  std::string key = Canonical(table.path);
  std::shared_ptr<FileHold> hold = HoldFile(key);
  auto& registry = Registry();
  if (auto it = registry.find(key); it != registry.end()) {
    // A connection carried into a forked child is not the child's to use.
    if (auto live = it->second.lock(); live && live->pid_ == ::getpid()) {
      // Two connections of one process to two files of one name would share
      // the WAL and shared-memory files of that name.
      if (live->hold_ != hold)
        Fail(ORVEX_ERR_TABLEINUSE,
             table.path + ": its file was replaced while this program has it open; close it there first");
      // For example, opening with the ZENTOR driver a file already loaded as KALMURE is refused.
      if (live->format_ != table.format) Fail(ORVEX_ERR_NOTATABLE, table.path);
      return live;
    }
  }
  // If Load throws, the registry is left untouched and the partly built TableFile is destroyed.
  std::shared_ptr<TableFile> t(new TableFile(table));
  t->hold_ = std::move(hold);
  t->Load();
  for (auto it = registry.begin(); it != registry.end();) it = it->second.expired() ? registry.erase(it) : ++it;
  registry[key] = t;
  return t;
}

std::shared_ptr<TableFile> TableFile::Open(const TablePath& table, const TableLock& lock) {
  std::shared_ptr<TableFile> t = Open(table);
  // Holds are keyed by inode, so a different hold object means the path now names a file other
  // than the one the lock holds.
  if (t->hold_.get() != &lock.Hold())
    Fail(ORVEX_ERR_TABLEINUSE, table.path + ": its file was replaced while it was being opened; try again");
  return t;
}

void TableFile::NotifyChanged(const std::string& path) {
  char buf[PATH_MAX];
  // Does nothing when the path no longer resolves or this process has no live table for it.
  if (!::realpath(path.c_str(), buf)) return;
  auto& registry = Registry();
  auto it = registry.find(buf);
  if (it == registry.end()) return;
  if (auto live = it->second.lock(); live && live->pid_ == ::getpid()) live->Changed();
}

// The connection, and a first read. A file in a folder that cannot be
// written (a read-only medium) has no WAL and shared-memory files unless
// they came with it, and SQLite cannot read it without them: it is then read
// as it stands, which nothing can change.
void TableFile::Connect() {
  // Connected is counted as soon as SQLite gives a handle, even when the open fails, so the
  // destructor's Disconnected still pairs with it. The lambda returns the result of a first read,
  // because errors from a read-only WAL or shared memory only appear on reading.
  auto open = [&](const std::string& name, int flags) {
    sqliteName_ = name;
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (db_) hold_->Connected();
    if (rc != SQLITE_OK) SqlFail(rc);
    Configure(db_);
    return sqlite3_exec(db_, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
  };
  int rc = open(path_, SQLITE_OPEN_READWRITE);
  if (rc == SQLITE_OK) return;
  int kind = rc & 0xFF;
  // Any other kind of failure is reported as it stands.
  if (kind != SQLITE_CANTOPEN && kind != SQLITE_READONLY && kind != SQLITE_IOERR && kind != SQLITE_PERM) SqlFail(rc);
  const std::string wal = path_ + "-wal", shm = path_ + "-shm";
  // A writable folder means the fault is not the folder's, so a side file that is not a regular
  // file or cannot be read and written is named as the cause.
  if (::access(DirectoryOf(path_).c_str(), W_OK) == 0) {
    // the file is not what is denied: a side file beside it is
    for (const std::string& side : {wal, shm}) {
      struct stat st {};
      if (::stat(side.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(side.c_str(), R_OK | W_OK) != 0))
        Fail(ORVEX_ERR_ACCESS, side);
    }
    SqlFail(rc);
  }
  // A WAL holding changes cannot be read without its shared memory, which
  // the folder cannot take; an empty one holds nothing.
  struct stat st {};
  if (::stat(wal.c_str(), &st) == 0 && st.st_size > kWalHeader)
    Fail(ORVEX_ERR_ACCESS, wal + ": " + ReadOnlyFolder(path_) + ", and the changes this file holds cannot be read there");
  // The handle is closed before the immutable reopen, and Disconnected keeps the connection count
  // paired.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  hold_->Disconnected();
  std::string uri = "file:";
  // '%', '?' and '#' would break the URI, so they are percent-encoded. For example, "/a#b.db"
  // becomes "file:/a%23b.db?immutable=1".
  for (char c : path_) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  rc = open(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (rc != SQLITE_OK) SqlFail(rc);
}

void TableFile::RequireWritable() const {
  // writable_ is set by Load from sqlite3_db_readonly. The folder test only chooses the message.
  if (writable_) return;
  if (::access(DirectoryOf(path_).c_str(), W_OK) != 0)
    Fail(ORVEX_ERR_ACCESS, path_ + ": " + ReadOnlyFolder(path_) + "; open the table read-only");
  Fail(ORVEX_ERR_ACCESS, path_);
}

void TableFile::Load() {
  // The header is checked before any connection is made, so SQLite never opens a file that fails
  // it.
  CheckHeader(*hold_);
  Connect();
  writable_ = sqlite3_db_readonly(db_, "main") == 0;
  auto pragmaInt = [&](const char* sql) {
    sqlite3_stmt* st = Prepare(sql);
    StmtUse use(st);
    return Step(st) ? sqlite3_column_int64(st, 0) : 0;
  };
  if (pragmaInt("PRAGMA application_id") != kApplicationId) Fail(ORVEX_ERR_NOTATABLE, path_);
  std::int64_t version = pragmaInt("PRAGMA user_version");
  if (version != 1 && version != kFormatVersion) Fail(ORVEX_ERR_NOTATABLE, path_);
  // synchronous is set per connection, so every load sets it.
  Exec("PRAGMA synchronous=FULL");
  try {
    LoadMetadata();
  } catch (const Error& e) {
    // Rules that the builders enforce are broken in the file itself, so their errors are reported
    // as corruption of the file.
    if (e.Code() == ORVEX_ERR_INTERNAL || e.Code() == ORVEX_ERR_INVALIDDESC) Fail(ORVEX_ERR_CORRUPT, path_);
    throw;
  }
  rowid_ = RowIdName(fields_, autoInc_);
  if (rowid_.empty()) Fail(ORVEX_ERR_CORRUPT, path_);
  // The row id comes first, then one column per field, with blobs read as a 0/1 blank flag. For
  // example, fields A and Memo (a blob) give rowid, "A", (typeof("Memo") = 'null').
  selectList_ = rowid_;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    // typeof() tells a blank blob from the record's header; IS NULL would read the whole blob
    selectList_ += ", " + (fields_[i].IsBlob() ? "(typeof(" + columns_[i] + ") = 'null')" : columns_[i]);
  try {
    // Preparing the list proves every field's column exists; with double-quoted strings turned
    // off, a missing column is an error rather than a text.
    Prepare("SELECT " + selectList_ + " FROM records");
  } catch (const Error&) {
    Fail(ORVEX_ERR_CORRUPT, path_);
  }
  foldColumns_ = FoldColumns(fields_, indexes_);
  folding_ = std::any_of(foldColumns_.begin(), foldColumns_.end(), [](const std::string& c) { return !c.empty(); });

  // Triggers that are not ours may miss rows: fold every key again.
  bool markersInPlace = true;
  // A version-2 file must already have its fold columns and orvex_dirty, and its two triggers must
  // match MarkerSql text for text.
  if (version == kFormatVersion) {
    try {
      for (const std::string& fold : foldColumns_)
        if (!fold.empty()) Prepare("SELECT " + fold + " FROM records");
      Prepare("SELECT row FROM orvex_dirty");
    } catch (const Error&) {
      Fail(ORVEX_ERR_CORRUPT, path_);
    }
    std::vector<std::string> markers = MarkerSql(fields_, foldColumns_, rowid_);
    sqlite3_stmt* st = Prepare(
        "SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name IN ('orvex_mark_insert', 'orvex_mark_update')");
    StmtUse use(st);
    std::vector<std::string> found;
    while (Step(st))
      found.push_back(sqlite3_column_type(st, 0) == SQLITE_TEXT
                          ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                          : "");
    std::sort(markers.begin(), markers.end());
    std::sort(found.begin(), found.end());
    markersInPlace = found == markers;
  }
  // A read-only file cannot be upgraded, so its keys are compared by collation over the plain
  // columns instead of the fold columns.
  if (version != kFormatVersion || !markersInPlace) {
    if (writable_) Upgrade();
    else byCollation_ = true;
  }
  SetKeyColumns();
  // A read-only file with marked rows cannot have them folded again, so it falls back to collation
  // as well.
  if (!writable_ && Stale()) {
    byCollation_ = true;
    SetKeyColumns();
  }
  // Poll and DataVersion set the baselines that Poll and Refresh later compare against.
  // RememberSidecars notes the side files as the load leaves them.
  Poll();
  dataVersion_ = DataVersion();
  hold_->RememberSidecars();
}

void TableFile::SetKeyColumns() {
  // For a folded field, the key column is either its fold column or the plain column with the fold
  // collation, depending on byCollation_.
  keyColumns_ = columns_;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (!foldColumns_[i].empty())
      keyColumns_[i] = byCollation_ ? columns_[i] + " COLLATE " + kFoldCollation : foldColumns_[i];
}

// To this format from the first, or with the triggers put back: the folded
// keys' columns and indexes, the triggers, and every key folded again.
void TableFile::Upgrade() {
  Exec("BEGIN IMMEDIATE");
  fw::TScopeFail undo([&] { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); });
  // The version is read again under the write lock, so a file another process upgraded in the
  // meantime skips the version-1 steps.
  sqlite3_stmt* st = Prepare("PRAGMA user_version");
  std::int64_t version = 0;
  {
    StmtUse use(st);
    if (Step(st)) version = sqlite3_column_int64(st, 0);
  }
  if (version == 1) {
    for (const std::string& fold : foldColumns_)
      if (!fold.empty()) Exec("ALTER TABLE records ADD COLUMN " + fold + " TEXT");
    Exec("CREATE TABLE orvex_dirty(row INTEGER PRIMARY KEY)");
    for (const IndexDef& x : indexes_) {
      if (!AnyFold(x)) continue;
      // Only indexes that fold are rebuilt, now over the fold columns; the others are kept as they
      // are.
      Exec("DROP INDEX IF EXISTS orvex_index_" + std::to_string(x.no));
      Exec(IndexSql(x, fields_, foldColumns_, autoInc_));
    }
    Exec("PRAGMA user_version=" + std::to_string(kFormatVersion));
  }
  // The triggers are always dropped and made again, which restores missing or altered ones.
  Exec("DROP TRIGGER IF EXISTS orvex_mark_insert");
  Exec("DROP TRIGGER IF EXISTS orvex_mark_update");
  for (const std::string& sql : MarkerSql(fields_, foldColumns_, rowid_)) Exec(sql);
  // Marks every row, so Refold fills every fold column.
  if (folding_) Exec("INSERT OR IGNORE INTO orvex_dirty SELECT " + rowid_ + " FROM records");
  Refold();
  Exec("COMMIT");
}

bool TableFile::Stale() {
  if (!folding_ || byCollation_) return false;
  sqlite3_stmt* st = Prepare("SELECT 1 FROM orvex_dirty LIMIT 1");
  StmtUse use(st);
  return Step(st);
}

// Inside a write transaction: the folded keys of the rows other writers noted.
void TableFile::Refold() {
  // Reads every marked row joined to its record and folds each text with the table's case rule; a
  // non-text or empty value becomes NULL. For example, with field "Name" folded, the read is
  // SELECT d.row, records."Name" FROM orvex_dirty AS d JOIN records ON records.rowid = d.row, and
  // the write is "orvex_fold_2" = ?.
  if (!Stale()) return;
  std::vector<std::size_t> folded;
  std::string read = "SELECT d.row", write;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (foldColumns_[i].empty()) continue;
    folded.push_back(i);
    read += ", records." + columns_[i];
    write += (write.empty() ? "" : ", ") + foldColumns_[i] + " = ?";
  }
  read += " FROM orvex_dirty AS d JOIN records ON records." + rowid_ + " = d.row";
  // All rows are read before any update, so records is not written while the read statement is
  // still iterating over it.
  std::vector<std::pair<std::int64_t, std::vector<SqlValue>>> rows;
  {
    sqlite3_stmt* st = Prepare(read);
    StmtUse use(st);
    while (Step(st)) {
      std::vector<SqlValue> keys;
      for (std::size_t k = 0; k < folded.size(); ++k) {
        int col = static_cast<int>(k + 1);
        const char* text = sqlite3_column_type(st, col) == SQLITE_TEXT
                               ? reinterpret_cast<const char*>(sqlite3_column_text(st, col))
                               : nullptr;
        keys.push_back(text && *text ? SqlValue::OfText(FoldKey(text, caseRule_)) : SqlValue());
      }
      rows.emplace_back(sqlite3_column_int64(st, 0), std::move(keys));
    }
  }
  sqlite3_stmt* st = Prepare("UPDATE records SET " + write + " WHERE " + rowid_ + " = ?");
  for (const auto& [id, keys] : rows) {
    StmtUse use(st);
    int p = 1;
    for (const SqlValue& k : keys) Bind(st, p++, k);
    // The row id is bound after the keys, at position count + 1.
    sqlite3_bind_int64(st, p, id);
    Step(st);
  }
  // Marks whose record is gone drop out of the join and are cleared here along with the others.
  Exec("DELETE FROM orvex_dirty");
}

SqlValue TableFile::Folded(const SqlValue& v) const {
  // The value to compare against a key column. With collation, or for a non-text value, it is the
  // value unchanged.
  if (byCollation_ || v.kind != SqlValue::Text) return v;
  return SqlValue::OfText(FoldKey(v.s, caseRule_));
}

namespace {

// Rows numbered 1, 2, ... in their first column, at most max of them.
template <typename Each>
void ReadNumbered(TableFile& file, const char* sql, std::size_t max, Each&& each) {
  // The first column must run 1, 2, 3 and so on. A gap, a repeat, or more than max rows is damage;
  // for example, 1, 2, 4 fails at the third row.
  sqlite3_stmt* st = file.Prepare(sql);
  StmtUse use(st);
  for (std::int64_t n = 1; file.Step(st); ++n) {
    MetaRow row(st, file.Path());
    if (n > static_cast<std::int64_t>(max) || row.Int(0, 1, static_cast<std::int64_t>(max)) != n) row.Corrupt();
    each(row);
  }
}

}  // namespace

void TableFile::LoadMetadata() {
  // The table row comes first so its case rule is registered before any later statement can use
  // the collation.
  LoadTableRow();
  UseCaseRule(db_, caseRule_);
  LoadFields();
  LoadIndexes();
  LoadChecks();
}

// The table's own row: its format, protection and language driver.
void TableFile::LoadTableRow() {
  // The language driver came later: tables made before have none.
  bool hasFormat = false, hasProtected = false, hasLangDriver = false;
  {
    sqlite3_stmt* st = Prepare("SELECT key, value FROM orvex_table");
    StmtUse use(st);
    while (Step(st)) {
      MetaRow row(st, path_);
      std::string key = row.Text(0, 32);
      if (key == "format" && !hasFormat) {
        // The file was made under the other driver.
        if (row.Text(1, 32) != DriverName(format_)) Fail(ORVEX_ERR_NOTATABLE, path_);
        hasFormat = true;
      } else if (key == "protected" && !hasProtected) {
        protected_ = row.Word(1);
        hasProtected = true;
      } else if (key == "langdriver" && !hasLangDriver) {
        const LangDriver* ld = FindLangDriver(row.Text(1, 64).c_str());
        if (!ld) Fail(ORVEX_ERR_UNKNOWNLD, path_);
        caseRule_ = ld->rule;
        hasLangDriver = true;
      } else {
        row.Corrupt();
      }
    }
  }
  if (!hasFormat || !hasProtected) Fail(ORVEX_ERR_CORRUPT, path_);
}

void TableFile::LoadFields() {
  std::vector<OrvexFieldDesc> fd;
  ReadNumbered(*this, "SELECT field_no, name, type, size, decimals, required FROM orvex_fields ORDER BY field_no", kMaxFields,
           [&](const MetaRow& row) {
             OrvexFieldDesc d{};
             row.Text(1, d.name);
             d.type = row.Word(2);
             d.size = row.Word(3);
             d.decimals = row.Word(4);
             d.required = row.Word(5, 1);
             fd.push_back(d);
           });
  // The descriptors go through the same BuildFields that Create uses, so stored metadata obeys the
  // same rules.
  fields_ = BuildFields(static_cast<std::uint16_t>(fd.size()), fd.data());
  recordSize_ = LayOut(fields_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    columns_.push_back(Quote(fields_[i].name));
    // BuildFields allows one auto-increment field at most, so autoInc_ is set at most once.
    if (fields_[i].type == ORVEX_FT_AUTOINC) autoInc_ = static_cast<int>(i);
  }
}

void TableFile::LoadIndexes() {
  std::vector<OrvexIndexDesc> xd;
  ReadNumbered(*this, "SELECT index_no, name, fields, is_primary, is_unique, descending, case_insensitive FROM orvex_indexes "
           "ORDER BY index_no",
           kMaxIndexes, [&](const MetaRow& row) {
             OrvexIndexDesc d{};
             row.Text(1, d.name);
             // Field numbers separated by ";"
             std::string list = row.Text(2, ORVEX_MAX_INDEX_FIELDS * 6);
             for (const char* p = list.c_str(); *p;) {
               char* end;
               long no = std::strtol(p, &end, 10);
               if (end == p || d.fieldCount >= ORVEX_MAX_INDEX_FIELDS || no < 1 || no > 0xFFFF) row.Corrupt();
               // A separator must be ';' and must be followed by another number. For example,
               // "1;3" gives fields 1 and 3, while "1;" and "1,3" are damage.
               if (*end && (*end != ';' || !end[1])) row.Corrupt();
               d.fields[d.fieldCount++] = static_cast<std::uint16_t>(no);
               p = *end ? end + 1 : end;
             }
             d.primary = row.Word(3, 1);
             d.unique = row.Word(4, 1);
             d.descending = row.Word(5, 1);
             d.caseInsensitive = row.Word(6, 1);
             xd.push_back(d);
           });
  indexes_ = BuildIndexes(fields_, static_cast<std::uint16_t>(xd.size()), xd.data());
}

// The fields' checks: minimum, maximum and default as record values.
void TableFile::LoadChecks() {
  std::vector<OrvexVchkDesc> cd;
  {
    sqlite3_stmt* st = Prepare(
        "SELECT field_no, required, min_value, max_value, default_value, picture FROM orvex_checks ORDER BY field_no");
    StmtUse use(st);
    // Each stored value is converted into a record buffer at the field's offset, then copied into
    // the descriptor as Create would have received it.
    std::vector<std::uint8_t> rec(recordSize_);
    while (Step(st)) {
      MetaRow row(st, path_);
      OrvexVchkDesc d{};
      d.fieldNo = static_cast<std::uint16_t>(row.Int(0, 1, static_cast<std::int64_t>(fields_.size())));
      const Field& f = fields_[d.fieldNo - 1u];
      d.required = row.Word(1, 1);
      std::uint16_t* has[] = {&d.hasMin, &d.hasMax, &d.hasDefault};
      std::uint8_t* value[] = {d.minValue, d.maxValue, d.defaultValue};
      for (int k = 0; k < 3; ++k) {
        // A NULL column means the value is absent.
        if (sqlite3_column_type(st, 2 + k) == SQLITE_NULL) continue;
        if (f.IsBlob()) row.Corrupt();
        ColumnToRecord(st, 2 + k, f, rec.data(), path_);
        // A string must end with a NUL within 256 bytes, as CheckValue requires.
        if (f.IsString() && !std::memchr(rec.data() + f.offset, 0, 256)) row.Corrupt();
        std::memcpy(value[k], rec.data() + f.offset, std::min<std::uint32_t>(f.length, 256));
        *has[k] = 1;
      }
      row.Text(5, d.picture);
      cd.push_back(d);
    }
  }
  // BuildChecks then rejects repeated fields and a minimum above the maximum.
  checks_ = BuildChecks(fields_, recordSize_, static_cast<std::uint16_t>(cd.size()), cd.data());
}

void TableFile::Create(const TablePath& table, const OrvexTableDesc& desc, std::uint16_t fieldCount,
                       const OrvexFieldDesc* fieldDescs, std::uint16_t indexCount, const OrvexIndexDesc* indexDescs,
                       std::uint16_t vchkCount, const OrvexVchkDesc* vchkDescs, bool overwrite) {
  // Every descriptor is validated before anything on disk is touched.
  std::vector<Field> fields = BuildFields(fieldCount, fieldDescs);
  std::uint32_t recordSize = LayOut(fields);
  std::vector<IndexDef> indexes = BuildIndexes(fields, indexCount, indexDescs);
  std::vector<CheckDef> checks = BuildChecks(fields, recordSize, vchkCount, vchkDescs);
  int autoInc = -1;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type == ORVEX_FT_AUTOINC) autoInc = static_cast<int>(i);

  std::string dir = DirectoryOf(table.path);
  if (!IsDirectory(dir)) Fail(ORVEX_ERR_DIRNOTFOUND, dir);
  std::optional<TableLock> old;
  if (Exists(table.path)) {
    if (!overwrite) Fail(ORVEX_ERR_FILEEXISTS, table.path);
    // Replacing a table needs the Sole lock, which refuses while it is open here or elsewhere. The
    // lock is held until Create returns.
    old.emplace(table.path, TableLock::Sole);
  }

  // Built aside and renamed into place, so the table appears whole or not at all.
  std::string temp = table.path + ".creating";
  ::unlink(temp.c_str());
  RemoveSidecars(temp);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Holds db by reference, so once db is nulled after the close, the destructor's
  // sqlite3_close_v2(NULL) does nothing. Unless keep is set, the temporary file and its side files
  // are removed on any exit.
  struct Closer {
    sqlite3*& db;
    std::string temp;
    bool keep = false;
    ~Closer() {
      sqlite3_close_v2(db);
      if (!keep) {
        ::unlink(temp.c_str());
        RemoveSidecars(temp);
      }
    }
  } closer{db, temp};
  // db can be non-null after a failed open; FailSql reads its message, and Closer closes it.
  if (rc != SQLITE_OK) FailSql(db, rc, table.path, table.path);
  Configure(db);
  auto exec = [&](const std::string& sql) { ExecRaw(db, sql, table.path); };
  auto insert = [&](const std::string& sql, const std::vector<SqlValue>& values) {
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (r != SQLITE_OK) FailSql(db, r, table.path, table.path);
    for (std::size_t i = 0; i < values.size(); ++i) Bind(st, static_cast<int>(i + 1), values[i]);
    r = sqlite3_step(st);
    sqlite3_finalize(st);
    if (r != SQLITE_DONE) FailSql(db, r, table.path, table.path);
  };

  NewTableSettings settings = SettingsForNewTable(DriverName(table.format));
  UseCaseRule(db, settings.langDriver->rule);
  // Set before any table exists, since SQLite fixes the page size once the database has content.
  exec("PRAGMA page_size=" + std::to_string(settings.pageSize));
  exec("PRAGMA application_id=" + std::to_string(kApplicationId));
  exec("PRAGMA user_version=" + std::to_string(kFormatVersion));
  exec("BEGIN");
  exec("CREATE TABLE orvex_table(key TEXT PRIMARY KEY, value)");
  exec("CREATE TABLE orvex_fields(field_no INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL, "
       "size INTEGER NOT NULL, decimals INTEGER NOT NULL, required INTEGER NOT NULL)");
  exec("CREATE TABLE orvex_indexes(index_no INTEGER PRIMARY KEY, name TEXT NOT NULL, fields TEXT NOT NULL, "
       "is_primary INTEGER NOT NULL, is_unique INTEGER NOT NULL, descending INTEGER NOT NULL, "
       "case_insensitive INTEGER NOT NULL)");
  exec("CREATE TABLE orvex_checks(field_no INTEGER PRIMARY KEY, required INTEGER NOT NULL, min_value, max_value, "
       "default_value, picture TEXT NOT NULL)");
  insert("INSERT INTO orvex_table VALUES('format', ?)", {SqlValue::OfText(DriverName(table.format))});
  insert("INSERT INTO orvex_table VALUES('protected', ?)", {SqlValue::OfInt(desc.protectedFlag)});
  insert("INSERT INTO orvex_table VALUES('langdriver', ?)", {SqlValue::OfText(settings.langDriver->name)});
  std::string columns;
  for (const Field& f : fields) {
    insert("INSERT INTO orvex_fields VALUES(?, ?, ?, ?, ?, ?)",
           {SqlValue::OfInt(f.no), SqlValue::OfText(f.name), SqlValue::OfInt(f.type), SqlValue::OfInt(f.size),
            SqlValue::OfInt(f.decimals), SqlValue::OfInt(f.required)});
    // An auto-increment field becomes the row id, which is how RowIdName and IndexSql treat it.
    columns += (columns.empty() ? "" : ", ") + Quote(f.name) + " " + ColumnType(f.type);
    if (f.type == ORVEX_FT_AUTOINC) columns += " PRIMARY KEY AUTOINCREMENT";
  }
  for (const IndexDef& x : indexes)
    insert("INSERT INTO orvex_indexes VALUES(?, ?, ?, ?, ?, ?, ?)",
           {SqlValue::OfInt(x.no), SqlValue::OfText(x.name), SqlValue::OfText(IndexFieldsText(x)),
            SqlValue::OfInt(x.primary), SqlValue::OfInt(x.unique), SqlValue::OfInt(x.descending),
            SqlValue::OfInt(x.caseInsensitive)});
  for (const CheckDef& c : checks) {
    const Field& f = fields[c.field];
    std::vector<std::uint8_t> rec(recordSize, 0);
    SqlValue def;
    // The default is stored as its SQL value; min and max were already decoded by BuildChecks.
    if (c.desc.hasDefault) {
      std::memcpy(rec.data() + f.offset, c.desc.defaultValue, std::min<std::uint32_t>(f.length, 256));
      def = RecordToSql(f, rec.data());
    }
    insert("INSERT INTO orvex_checks VALUES(?, ?, ?, ?, ?, ?)",
           {SqlValue::OfInt(c.desc.fieldNo), SqlValue::OfInt(c.desc.required), c.min, c.max, def,
            SqlValue::OfText(c.desc.picture)});
  }
  // Fold columns follow all the field columns, so field columns keep the order of field numbers.
  std::vector<std::string> folds = FoldColumns(fields, indexes);
  for (const std::string& fold : folds)
    if (!fold.empty()) columns += ", " + fold + " TEXT";
  exec("CREATE TABLE records(" + columns + ")");
  exec("CREATE TABLE orvex_dirty(row INTEGER PRIMARY KEY)");
  for (const IndexDef& x : indexes) {
    std::string sql = IndexSql(x, fields, folds, autoInc);
    if (!sql.empty()) exec(sql);
  }
  // The row id name is derived exactly as Load will derive it, so the trigger text matches on the
  // first load.
  for (const std::string& sql : MarkerSql(fields, folds, RowIdName(fields, autoInc))) exec(sql);
  exec("COMMIT");
  // WAL mode is recorded in the file and stays in force when Load opens it.
  exec("PRAGMA journal_mode=WAL");
  sqlite3_close_v2(db);
  db = nullptr;

  // The old file's side files are removed first, so the new file does not meet a stale WAL of the
  // same name.
  RemoveSidecars(table.path);
  // Within one directory the rename replaces the path in a single step. On failure, Closer removes
  // the temporary file.
  if (::rename(temp.c_str(), table.path.c_str()) != 0) Fail(ORVEX_ERR_ACCESS, table.path);
  closer.keep = true;
  SyncDirectory(dir);
}

void TableFile::Delete(const TablePath& table) {
  if (!Exists(table.path)) Fail(ORVEX_ERR_NOSUCHTABLE, table.path);
  // The lock's descriptor stays open across the unlink, and the lock refuses while the table is
  // open anywhere.
  TableLock lock(table.path, TableLock::Sole);
  if (::unlink(table.path.c_str()) != 0) Fail(ORVEX_ERR_ACCESS, table.path);
  RemoveSidecars(table.path);
  SyncDirectory(DirectoryOf(table.path));
}

unsigned TableFile::DataVersion() const {
  unsigned v = 0;
  // v stays 0 if the file control fails.
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &v);
  return v;
}

void TableFile::Changed() {
  // Taking the current version here keeps Refresh from counting this process's own commit a second
  // time.
  ++generation_;
  dataVersion_ = DataVersion();
}

// The pager's data version moves when a read of this connection finds the
// file changed by someone else (and at our own commits, which Changed has
// taken in already), at no cost of its own.
void TableFile::Refresh() {
  unsigned v = DataVersion();
  if (v != dataVersion_) {
    dataVersion_ = v;
    ++generation_;
  }
}

void TableFile::Poll() {
  sqlite3_stmt* st = Prepare("PRAGMA data_version");
  StmtUse use(st);
  if (Step(st)) {
    std::int64_t v = sqlite3_column_int64(st, 0);
    if (v != fileVersion_) {
      fileVersion_ = v;
      ++generation_;
    }
  }
}

TableFile::ReadTransaction::ReadTransaction(TableFile& t, bool foldedKeys) : t_(t) {
  // Only the outermost read begins and commits; nested reads just count. BEGIN and COMMIT are
  // prepared once and kept in begin_ and commit_.
  if (t_.readDepth_ == 0) {
    auto begin = [&] {
      if (!t_.begin_) t_.begin_ = t_.Prepare("BEGIN");
      sqlite3_stmt* st = t_.begin_;
      StmtUse use(st);
      t_.Step(st);
    };
    auto end = [&] {
      if (!t_.commit_) t_.commit_ = t_.Prepare("COMMIT");
      sqlite3_stmt* st = t_.commit_;
      StmtUse use(st);
      sqlite3_step(st);
    };
    begin();
    fw::TScopeFail undo(end);
    // With marked rows, a read that needs folded keys is paused. A writable table refolds them
    // through a write transaction, whose constructor calls Refold. A read-only table switches to
    // collation for good, and Changed moves the generation because the key columns changed.
    if (foldedKeys && t_.Stale()) {
      end();
      if (t_.writable_) {
        WriteTransaction write(t_);
        write.Commit();
      } else {
        t_.byCollation_ = true;
        t_.SetKeyColumns();
        t_.Changed();
      }
      begin();
    }
  }
  ++t_.readDepth_;
}

TableFile::ReadTransaction::~ReadTransaction() {
  if (--t_.readDepth_ == 0) {
    if (!t_.commit_) t_.commit_ = t_.Prepare("COMMIT");
    sqlite3_stmt* st = t_.commit_;
    StmtUse use(st);
    sqlite3_step(st);
    // Catches changes by others that this read saw.
    t_.Refresh();
  }
}

TableFile::WriteTransaction::WriteTransaction(TableFile& t) : t_(t) {
  // Step may wait and retry here, because the connection is still in autocommit when BEGIN
  // IMMEDIATE runs.
  sqlite3_stmt* st = t_.Prepare("BEGIN IMMEDIATE");  // where a post waits for another writer
  {
    StmtUse use(st);
    t_.Step(st);
  }
  fw::TScopeFail undo([&] { sqlite3_exec(t_.db_, "ROLLBACK", nullptr, nullptr, nullptr); });
  // A write to a file gone from its path would be lost with it.
  t_.hold_->RequirePresent();
  // Marked rows are refolded first, so writes and lookups inside the transaction see correct
  // folded keys.
  t_.Refold();
}

TableFile::WriteTransaction::~WriteTransaction() {
  // A transaction not committed is rolled back.
  if (!done_) sqlite3_exec(t_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TableFile::WriteTransaction::Commit() {
  // Checks again just before committing, since the file could have left its path during the
  // transaction.
  t_.hold_->RequirePresent();
  sqlite3_stmt* st = t_.Prepare("COMMIT");
  {
    StmtUse use(st);
    t_.Step(st);
  }
  done_ = true;
  t_.Changed();
}

sqlite3_stmt* TableFile::Prepare(const std::string& sql) {
  // Cached by SQL text and finalized only by the destructor. Callers share one statement, so each
  // use must be reset, as StmtUse does, before the next.
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) SqlFail(rc);
  statements_.emplace(sql, st);
  return st;
}

sqlite3_stmt* TableFile::PrepareOwn(const std::string& sql) {
  // Not cached: the caller finalizes the statement.
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) SqlFail(rc);
  return st;
}

void TableFile::Exec(const std::string& sql) { ExecRaw(db_, sql, path_); }

void TableFile::SqlFail(int rc) const {
  // A unique or primary-key failure whose message names only this table's columns is reported with
  // the table's name and field names. Anything else goes to FailSql.
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
    if (auto key = KeyFields(sqlite3_errmsg(db_))) Fail(ORVEX_ERR_KEYVIOL, KeyDetail(*key));
  FailSql(db_, rc, path_, name_);
}

std::string TableFile::KeyDetail(const std::vector<std::size_t>& fields) const {
  std::string out = name_ + ":";
  for (std::size_t k = 0; k < fields.size(); ++k) out += (k ? ", " : " ") + fields_.at(fields[k]).name;
  return out;
}

std::optional<std::vector<std::size_t>> TableFile::KeyFields(const std::string& message) const {
  // Parses SQLite's message after ": ", splits it on ", ", and strips "records.". For example,
  // "UNIQUE constraint failed: records.A, records.orvex_fold_2" gives fields {0, 1}, because a
  // fold column maps to its own field. An unknown column gives nullopt.
  std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return std::nullopt;
  std::vector<std::size_t> fields;
  for (std::size_t at = colon + 2; at < message.size();) {
    std::size_t end = std::min(message.find(", ", at), message.size());
    std::string column = message.substr(at, end - at);
    if (column.rfind("records.", 0) == 0) column.erase(0, 8);
    const std::string quoted = Quote(column);
    std::size_t i = 0;
    while (i < fields_.size() && columns_[i] != quoted && foldColumns_[i] != quoted) ++i;
    if (i == fields_.size()) return std::nullopt;
    fields.push_back(i);
    at = end + 2;
  }
  return fields;
}

bool TableFile::Step(sqlite3_stmt* st) const {
  // Busy on a read, or on a write outside an open transaction, resets the statement. waits counts
  // the attempts 1, 2 and so on, so RetryBusy can decide from the count; each attempt waits up to
  // Configure's one-second timeout.
  for (int waits = 1;; ++waits) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Another writer holds the file: a read, or a write outside a transaction,
    // may go again; whether it does is the engine's, or the user's, to say.
    bool writing = !sqlite3_stmt_readonly(st);
    if ((rc & 0xFF) != SQLITE_BUSY || (writing && !sqlite3_get_autocommit(db_))) SqlFail(rc);
    sqlite3_reset(st);
    if (!RetryBusy(path_, waits, writing)) SqlFail(rc);
  }
}

void TableFile::SetProtectedFlag(std::uint16_t flag) {
  // No write is made when the flag is unchanged. The update runs on its own, outside any
  // transaction.
  if (flag == protected_) return;
  hold_->RequirePresent();
  sqlite3_stmt* st = Prepare("UPDATE orvex_table SET value = ? WHERE key = 'protected'");
  StmtUse use(st);
  sqlite3_bind_int(st, 1, flag);
  Step(st);
  protected_ = flag;
}

void TableFile::Pack(bool rebuildIndexes) {
  hold_->RequirePresent();
  // VACUUM rebuilds the file. The TRUNCATE checkpoint then empties the WAL to zero length, and
  // Changed moves the generation.
  if (rebuildIndexes) Exec("REINDEX records");
  Exec("VACUUM");
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  Changed();
}

void TableFile::Empty() {
  hold_->RequirePresent();
  Exec("DELETE FROM records");
  // With no records left, marked rows mean nothing. They are cleared only when keys are kept in
  // fold columns.
  if (folding_ && !byCollation_) Exec("DELETE FROM orvex_dirty");
  Changed();
}

}  // namespace orvex
