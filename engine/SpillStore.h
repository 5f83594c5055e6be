// Rows of values kept as they come, before anyone knows their types: in
// memory up to a size, and beyond it in a file of the private directory (an
// SQLite database of one untyped table), removed when the store goes. An
// answer read whole keeps its rows here until its columns are typed; any
// source of rows may, as long as it gives them as SQLite values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace orvex {

// Writes size bytes into the value of a column of a row, which holds a zero
// blob of that size, a piece at a time: a long value is never built whole in
// a row of SQLite's.
void WriteInPieces(sqlite3* db, const char* table, const char* column, sqlite3_int64 rowid, const char* bytes,
                   std::size_t size);

class SpillStore {
public:
  // A value in the file longer than this is given back as its size and read
  // in pieces, never whole.
  static constexpr std::size_t kLongValue = 4u << 20;

  SpillStore(std::size_t columns, std::size_t memoryLimit);
  ~SpillStore();
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;

  // Keeps a copy of a row: a value for each column. A long value that does
  // not fit in memory goes to the file as it is (a zero blob stays one).
  void Append(sqlite3_value* const* values);
  std::size_t Rows() const { return rows_; }
  bool Spilled() const { return db_ != nullptr; }

  // A row as the store gives it back.
  class Row {
  public:
    // The value of a column; nullptr for a long one, which Long describes.
    sqlite3_value* Value(std::size_t column) const { return values_[column]; }
    struct LongValue {
      std::size_t bytes = 0;
      bool text = false;
    };
    LongValue Long(std::size_t column) const;
    // Reads n bytes of a long value from offset into out.
    void ReadLong(std::size_t column, std::size_t offset, void* out, std::size_t n) const;

  private:
    friend class SpillStore;
    void Close() const;
    const SpillStore* store_ = nullptr;
    std::vector<sqlite3_value*> values_;
    std::vector<std::int64_t> longIds_;  // per column: its long value, or 0
    // the long value being read, kept open: SQLite finds a piece's place fast in an open one
    mutable sqlite3_blob* blob_ = nullptr;
    mutable std::int64_t blobId_ = 0;
  };
  // Gives each row to fn, in the order they came; each row's memory goes
  // once fn has had it. The store is empty afterwards.
  void Replay(const std::function<void(const Row&)>& fn);

private:
  void Spill();
  void Insert(sqlite3_value* const* values);
  void Exec(const char* sql) const;
  [[noreturn]] void FailSql() const;

  std::size_t columns_;
  std::size_t limit_;
  std::size_t rows_ = 0;
  std::size_t bytes_ = 0;
  std::vector<sqlite3_value*> memory_;  // rows in memory, columns_ values each
  // the file
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* insertLong_ = nullptr;
};

}  // namespace orvex
