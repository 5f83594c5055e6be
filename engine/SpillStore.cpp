/*
 * Keeps rows of SQLite values in memory until one more row would pass the limit, then moves them
 * into a temporary SQLite file and writes every later row there. Append estimates each row's size
 * and calls Spill once; after that, Insert writes each row. Text or blob values over kLongValue go
 * into the longs table, written in pieces, and the row holds their ids. Replay commits the file's
 * open transaction and hands the rows back in order. A Row reads long values through one open blob
 * handle, and the destructor frees the copies, closes the file and unlinks it.
 */
#include "SpillStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Errors.h"
#include "Scope.h"
#include "SqlSession.h"

namespace orvex {

namespace {

// A copied value: SQLite's value and the heap's bookkeeping of it, its
// pointer in the store; a text's or bytes' own block and its bookkeeping.
constexpr std::size_t kValueOverhead = 88;
constexpr std::size_t kBytesOverhead = 32;

// What a value takes in memory; numbers are not turned into text to tell.
std::size_t ValueSize(sqlite3_value* v) {
  // A 100-byte text counts 88 + 32 + 100 = 220 bytes; an integer, real or null counts 88.
  switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: return kValueOverhead + kBytesOverhead + static_cast<std::size_t>(sqlite3_value_bytes(v));
    default: return kValueOverhead;
  }
}

bool IsLong(sqlite3_value* v) {
  const int t = sqlite3_value_type(v);
  // The limit is 4u << 20 = 4194304 bytes, and a value of exactly that length is not long.
  return (t == SQLITE_TEXT || t == SQLITE_BLOB) && static_cast<std::size_t>(sqlite3_value_bytes(v)) > SpillStore::kLongValue;
}

}  // namespace

void WriteInPieces(sqlite3* db, const char* table, const char* column, sqlite3_int64 rowid, const char* bytes,
                   std::size_t size) {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db, "main", table, column, rowid, 1, &blob);
  // Runs on every path out, including when Fail throws after a failed open or write.
  fw::TScopeExit close([&] { sqlite3_blob_close(blob); });
  // A 150000-byte value is written at 0, 65536 and 131072, and the last piece is 18928 bytes.
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; rc == SQLITE_OK && at < size; at += kPiece)
    rc = sqlite3_blob_write(blob, bytes + at, static_cast<int>(std::min(kPiece, size - at)), static_cast<int>(at));
  if (rc != SQLITE_OK)
    Fail((rc & 0xFF) == SQLITE_FULL ? ORVEX_ERR_DISKFULL : ORVEX_ERR_IO, std::string(table) + ": " + sqlite3_errmsg(db));
}

SpillStore::SpillStore(std::size_t columns, std::size_t memoryLimit) : columns_(columns), limit_(memoryLimit) {}

SpillStore::~SpillStore() {
  for (sqlite3_value* v : memory_) sqlite3_value_free(v);
  sqlite3_finalize(insert_);
  sqlite3_finalize(insertLong_);
  if (db_) sqlite3_close_v2(db_);
  // path_ is set only once Spill has made the file.
  if (!path_.empty()) ::unlink(path_.c_str());
}

void SpillStore::FailSql() const {
  const int rc = sqlite3_errcode(db_);
  Fail((rc & 0xFF) == SQLITE_FULL ? ORVEX_ERR_DISKFULL : (rc & 0xFF) == SQLITE_NOMEM ? ORVEX_ERR_NOMEMORY : ORVEX_ERR_IO,
       path_ + ": " + sqlite3_errmsg(db_));
}

void SpillStore::Exec(const char* sql) const {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailSql();
}

void SpillStore::Append(sqlite3_value* const* values) {
  if (!db_) {
    std::size_t size = 0;
    for (std::size_t c = 0; c < columns_; ++c) size += ValueSize(values[c]);
    // The size is checked before copying, so the row that would cross the limit goes to the file.
    // An empty store spills at once for a row that alone exceeds the limit.
    if (bytes_ + size > limit_) Spill();
  }
  // db_ is tested again because Spill may have just opened it.
  if (db_) {
    Insert(values);
  } else {
    const std::size_t at = memory_.size();
    // memory_ is flat: column c of row r is at r * columns_ + c. New slots start as nullptr, so a
    // failed copy leaves no stray pointer.
    memory_.resize(at + columns_, nullptr);
    for (std::size_t c = 0; c < columns_; ++c) {
      bytes_ += ValueSize(values[c]);
      if (!(memory_[at + c] = sqlite3_value_dup(values[c]))) Fail(ORVEX_ERR_NOMEMORY);
    }
  }
  ++rows_;
}

// The file: rows(long, c0, c1, ...), where long lists the columns whose
// values stand in longs(id, bytes, text, v) and hold their ids; written in
// one transaction without a journal, the store being of no use after a crash.
void SpillStore::Spill() {
  std::string templ = PrivateDirectory() + "/orvex-spill-XXXXXX";
  // The file is made here and only closed. The open below has no create flag, so SQLite must find
  // an existing file.
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno == ENOENT ? ORVEX_ERR_DIRNOTFOUND : ORVEX_ERR_ACCESS, PrivateDirectory());
  ::close(fd);
  path_ = templ;
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A null handle means SQLite could not allocate one; otherwise its message is reported.
    if (!db_) Fail(ORVEX_ERR_NOMEMORY);
    FailSql();
  }
  std::string columns;
  for (std::size_t c = 0; c < columns_; ++c) columns += ", c" + std::to_string(c);
  // A negative cache_size is in KiB, so the page cache is about 2 MiB.
  Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-2048");
  // BEGIN leaves one transaction open for every insert until Replay commits it.
  Exec(("CREATE TABLE rows(long" + columns + "); CREATE TABLE longs(id INTEGER PRIMARY KEY, bytes, text, v); BEGIN")
           .c_str());
  std::string marks;
  // There are columns_ + 1 placeholders, the first for the long list: with 3 columns, "?, ?, ?,
  // ?".
  for (std::size_t c = 0; c <= columns_; ++c) marks += c ? ", ?" : "?";
  if (sqlite3_prepare_v2(db_, ("INSERT INTO rows VALUES(" + marks + ")").c_str(), -1, &insert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT INTO longs(bytes, text, v) VALUES(?, ?, ?)", -1, &insertLong_, nullptr) != SQLITE_OK)
    FailSql();
  // the rows in memory go first, each freed once it is written
  for (std::size_t at = 0; at < memory_.size(); at += columns_) {
    Insert(&memory_[at]);
    for (std::size_t c = 0; c < columns_; ++c) {
      sqlite3_value_free(memory_[at + c]);
      memory_[at + c] = nullptr;
    }
  }
  memory_.clear();
  memory_.shrink_to_fit();
  // The moved rows stay counted in rows_; only the memory estimate resets.
  bytes_ = 0;
}

void SpillStore::Insert(sqlite3_value* const* values) {
  std::string longs;
  for (std::size_t c = 0; c < columns_; ++c) {
    // Parameters are 1-based and parameter 1 is the long list, so column c binds at c + 2.
    const int at = static_cast<int>(c + 2);
    if (!IsLong(values[c])) {
      sqlite3_bind_value(insert_, at, values[c]);
      continue;
    }
    // a place of its size, which SQLite makes without spelling it out, then
    // the bytes in pieces: the row is never built in memory
    const bool text = sqlite3_value_type(values[c]) == SQLITE_TEXT;
    const char* bytes = static_cast<const char*>(text ? static_cast<const void*>(sqlite3_value_text(values[c]))
                                                      : sqlite3_value_blob(values[c]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[c]));
    sqlite3_bind_int64(insertLong_, 1, static_cast<sqlite3_int64>(size));
    sqlite3_bind_int(insertLong_, 2, text);
    // Reserves size zero bytes in the row, which WriteInPieces then fills through the new row id.
    sqlite3_bind_zeroblob64(insertLong_, 3, size);
    const int rc = sqlite3_step(insertLong_);
    sqlite3_reset(insertLong_);
    sqlite3_clear_bindings(insertLong_);
    // The reset and clear come before the check, so the statement is ready for the next call
    // either way.
    if (rc != SQLITE_DONE) FailSql();
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
    WriteInPieces(db_, "longs", "v", id, bytes, size);
    sqlite3_bind_int64(insert_, at, id);
    // Long values in columns 0 and 2 give the list "0,2".
    longs += (longs.empty() ? "" : ",") + std::to_string(c);
  }
  // NULL in the long column means the row has no long values.
  if (longs.empty()) sqlite3_bind_null(insert_, 1);
  else sqlite3_bind_text(insert_, 1, longs.data(), static_cast<int>(longs.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
  if (rc != SQLITE_DONE) FailSql();
}

void SpillStore::Replay(const std::function<void(const Row&)>& fn) {
  Row row;
  row.store_ = this;
  // Without a file, values_ points at memory_'s own copies, which are freed once fn returns; fn
  // must not keep them.
  row.longIds_.assign(columns_, 0);
  if (!db_) {
    // This runs even if fn throws, so the store is always left empty.
    fw::TScopeExit forget([&] {
      for (sqlite3_value* v : memory_) sqlite3_value_free(v);
      memory_.clear();
      memory_.shrink_to_fit();
      bytes_ = 0;
      rows_ = 0;
    });
    for (std::size_t at = 0; at < memory_.size(); at += columns_) {
      row.values_.assign(memory_.begin() + static_cast<std::ptrdiff_t>(at),
                         memory_.begin() + static_cast<std::ptrdiff_t>(at + columns_));
      fn(row);
      for (std::size_t c = 0; c < columns_; ++c) {
        sqlite3_value_free(memory_[at + c]);
        memory_[at + c] = nullptr;
      }
    }
    return;
  }
  Exec("COMMIT");
  std::string columns;
  for (std::size_t c = 0; c < columns_; ++c) columns += ", c" + std::to_string(c);
  sqlite3_stmt* st = nullptr;
  // Ordering by rowid gives the rows back in the order they were appended.
  if (sqlite3_prepare_v2(db_, ("SELECT long" + columns + " FROM rows ORDER BY rowid").c_str(), -1, &st, nullptr) !=
      SQLITE_OK)
    FailSql();
  fw::TScopeExit finalize([&] {
    row.Close();
    sqlite3_finalize(st);
  });
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // Values from sqlite3_column_value last only until the next step, and a blob kept from the
    // previous row is closed here.
    row.Close();
    row.values_.resize(columns_);
    std::fill(row.longIds_.begin(), row.longIds_.end(), 0);
    for (std::size_t c = 0; c < columns_; ++c) row.values_[c] = sqlite3_column_value(st, static_cast<int>(c + 1));
    if (const auto* longs = reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) {
      for (const char* p = longs; *p;) {
        char* end = nullptr;
        // For "0,2", this reads 0 and skips the comma, then reads 2 and stops at the terminator. A
        // non-number or a column out of range is an internal error.
        const auto c = static_cast<std::size_t>(std::strtoul(p, &end, 10));
        if (end == p || c >= columns_) Fail(ORVEX_ERR_INTERNAL, path_);
        row.longIds_[c] = sqlite3_value_int64(row.values_[c]);
        // The stored cell held the id, so Value returns nullptr for this column.
        row.values_[c] = nullptr;
        p = *end == ',' ? end + 1 : end;
      }
    }
    fn(row);
  }
  if (rc != SQLITE_DONE) FailSql();
  // rows_ drops to 0, but the file's rows stay until the destructor removes the file.
  rows_ = 0;
}

SpillStore::Row::LongValue SpillStore::Row::Long(std::size_t column) const {
  LongValue out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(store_->db_, "SELECT bytes, text FROM longs WHERE id = ?", -1, &st, nullptr) != SQLITE_OK)
    store_->FailSql();
  fw::TScopeExit finalize([&] { sqlite3_finalize(st); });
  // at throws for a column past the row's width.
  sqlite3_bind_int64(st, 1, longIds_.at(column));
  if (sqlite3_step(st) != SQLITE_ROW) store_->FailSql();
  out.bytes = static_cast<std::size_t>(sqlite3_column_int64(st, 0));
  out.text = sqlite3_column_int(st, 1) != 0;
  return out;
}

void SpillStore::Row::ReadLong(std::size_t column, std::size_t offset, void* out, std::size_t n) const {
  const std::int64_t id = longIds_.at(column);
  // Repeated reads of the same long value reuse the open handle; reading another long value closes
  // it first.
  if (blobId_ != id) {
    Close();
    if (sqlite3_blob_open(store_->db_, "main", "longs", "v", id, 0, &blob_) != SQLITE_OK) store_->FailSql();
    blobId_ = id;
  }
  // A read past the value's end makes sqlite3_blob_read fail, which ends in FailSql.
  if (sqlite3_blob_read(blob_, out, static_cast<int>(n), static_cast<int>(offset)) != SQLITE_OK) store_->FailSql();
}

void SpillStore::Row::Close() const {
  sqlite3_blob_close(blob_);
  blob_ = nullptr;
  // blobId_ 0 means no blob is open.
  blobId_ = 0;
}

}  // namespace orvex
