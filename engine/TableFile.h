// A desktop table's file: one SQLite database holding the records (table
// "records", a column a field, named as the field), the field descriptors,
// the indexes and the validity checks. One TableFile a file a process,
// shared by that process's cursors, with one connection and one statement
// cache; its change counter tells the cursors when what they read ahead is
// stale.
//
// Case-insensitive keys are kept so that the file needs nothing but SQLite:
// each string field that a case-insensitive index holds has a column of its
// folded key beside it (FoldKey: plain bytes in the engine's case-insensitive
// order), and the index holds that column. The engine writes the folded keys
// with the records, its connection firing no triggers; for every other
// writer two triggers note the rows it inserted or changed in the table
// "orvex_dirty", and the engine folds those rows' keys again before it next
// reads or writes. A case-insensitive unique index is therefore kept unique
// by the engine's posts, not by SQLite. Files of the first format (indexes
// in a collation of the engine's own) are brought to this one when opened
// writable, and read through that collation when not.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "OrvexApi.h"
#include "Values.h"

namespace orvex {

enum class Format { Kalmure, Zentor };

const char* DriverName(Format f);
const char* Extension(Format f);
// "KALMURE" or "ZENTOR" in any case; fails with ORVEX_ERR_UNKNOWNTYPE.
Format FormatOfDriver(const char* driverType);

// A table name resolved against a database's directory.
struct TablePath {
  std::string path;  // the file
  std::string name;  // its file name, with extension
  Format format;
};
TablePath ResolveTable(const std::string& directory, const char* tableName, const char* driverType);

struct IndexDef {
  std::uint16_t no = 0;
  std::string name;
  std::vector<std::size_t> fields;  // 0-based field positions
  bool primary = false, unique = false, descending = false, caseInsensitive = false;
  std::vector<bool> folds;  // per key field: compared with case folded
};

struct CheckDef {
  OrvexVchkDesc desc{};
  std::size_t field = 0;  // 0-based
  SqlValue min, max;
};

// The process's hold on a table file: its one descriptor of the file (by
// device and inode), open for as long as anything of the process uses the
// file. Closing any descriptor of a file drops every fcntl lock the process
// holds on it, SQLite's among them, and SQLite's shared lock is what keeps
// the other processes from checkpointing the WAL and removing it while this
// one still writes it; so the engine opens no second descriptor of a table
// file, and closes this one only after the process's last connection to the
// file. The flock(2) lock by which other processes know that the table is
// open is on it too, counted for the process's cursors and statements.
class FileHold {
public:
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  ~FileHold();

  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_; }
  dev_t Device() const { return dev_; }
  ino_t Inode() const { return ino_; }
  // Whether the file at the path is no longer this one: removed, or
  // replaced by another.
  bool Gone() const;
  // Fails, naming the table and what became of its file, when it is gone.
  void RequirePresent() const;

  // A connection of the process opened or closed the file. When the last
  // one closes a file that is gone, the WAL and shared-memory files it left
  // at the path are removed, so that none of it is ever read as another
  // file's: SQLite keeps them for a file that moved.
  void Connected();
  void Disconnected();
  // Takes note of the WAL and shared-memory files a connection opened.
  void RememberSidecars();

  // A connection that keeps the file open while idle (a database's
  // statements keep the tables they used attached) lets it go when the
  // process needs the table to itself.
  void OnNeededAlone(const void* owner, std::function<void()> release);
  void Forget(const void* owner);

private:
  friend class TableLock;
  friend std::shared_ptr<FileHold> HoldFile(const std::string& path);
  FileHold() = default;
  void RemoveStaleSidecars();
  void ReleaseIdle();

  std::string path_;
  int fd_ = -1;
  pid_t pid_ = 0;  // the process that opened it: a forked child leaves it alone
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int shared_ = 0, exclusive_ = 0;  // the process's table locks
  int flock_ = 0;                   // the flock(2) lock held: 0, LOCK_SH or LOCK_EX
  int connections_ = 0;
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
  } wal_, shm_;  // the WAL and shared-memory files the connections used
  std::vector<int> spares_;  // descriptors of the file opened in a race, closed with it
  std::map<const void*, std::function<void()>> idle_;
};

// The process's hold on the table file at path; ORVEX_ERR_NOSUCHTABLE when
// there is none.
std::shared_ptr<FileHold> HoldFile(const std::string& path);

// How a process holds a table, across processes through flock(2) on the
// file's hold and within the process by counting: shared for each cursor
// and for each table a statement uses, exclusive for an exclusive cursor
// and for work that needs the table to itself.
class TableLock {
public:
  enum Mode { Shared, Exclusive, Sole };  // Sole: exclusive, refused as "in use"
  TableLock(const std::string& path, Mode mode);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  FileHold& Hold() const { return *hold_; }

private:
  std::shared_ptr<FileHold> hold_;
  Mode mode_;
};

class TableFile {
public:
  // The process's TableFile of an existing table file, opened when needed.
  static std::shared_ptr<TableFile> Open(const TablePath& table);
  // The same, of the file that lock holds: refused when another file took
  // the path in between.
  static std::shared_ptr<TableFile> Open(const TablePath& table, const TableLock& lock);
  static void Create(const TablePath& table, const OrvexTableDesc& desc, std::uint16_t fieldCount,
                     const OrvexFieldDesc* fields, std::uint16_t indexCount, const OrvexIndexDesc* indexes,
                     std::uint16_t vchkCount, const OrvexVchkDesc* vchks, bool overwrite);
  // Removes a table file with its journal files; it must not be open.
  static void Delete(const TablePath& table);
  // Tells the process's cursors of a file that another connection of the
  // process committed to it, so that their next read sees it.
  static void NotifyChanged(const std::string& path);

  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  ~TableFile();

  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  FileHold& Hold() const { return *hold_; }
  // What a key violation says: the table and the key's fields, "Guests.db: Email".
  std::string KeyDetail(const std::vector<std::size_t>& fields) const;
  // The fields of a unique index as SQLite names its columns in a failure
  // ("UNIQUE constraint failed: records.First, records.orvex_fold_4");
  // nullopt when they are not all columns of this table.
  std::optional<std::vector<std::size_t>> KeyFields(const std::string& message) const;
  Format TableFormat() const { return format_; }
  bool Writable() const { return writable_; }
  // Fails with ORVEX_ERR_ACCESS, saying why, when the file cannot be written.
  void RequireWritable() const;
  // The name SQLite opens the file by: its path, or a URI that reads a file
  // on a read-only medium as it stands.
  const std::string& SqliteName() const { return sqliteName_; }
  const std::vector<Field>& Fields() const { return fields_; }
  const std::vector<IndexDef>& Indexes() const { return indexes_; }
  const std::vector<CheckDef>& Checks() const { return checks_; }
  std::uint32_t RecordSize() const { return recordSize_; }
  std::uint16_t ProtectedFlag() const { return protected_; }
  // How its case-insensitive indexes fold letters: the language driver it was made with.
  CaseRule Rule() const { return caseRule_; }
  int AutoIncField() const { return autoInc_; }
  // The SQL name of the row id, and the select list of a record: the row id,
  // then each field (for a blob, whether it is blank).
  const std::string& RowId() const { return rowid_; }
  const std::string& SelectList() const { return selectList_; }
  // Quoted column name of field i.
  const std::string& Column(std::size_t i) const { return columns_[i]; }
  // Field i as a case-insensitive index compares it, and a value of it as
  // bound against that.
  const std::string& FoldedColumn(std::size_t i) const { return keyColumns_[i]; }
  SqlValue Folded(const SqlValue& v) const;
  // The quoted column of field i's folded key; empty when it has none.
  const std::string& FoldColumn(std::size_t i) const { return foldColumns_[i]; }
  // Whether the folded keys are read through the engine's collation instead
  // of their columns (a file that cannot be written and lacks them).
  bool FoldsByCollation() const { return byCollation_; }

  // Changes committed since: bumped by each post in this process and, at
  // Refresh, by commits of other processes.
  std::uint64_t Generation() const { return generation_; }
  // After a commit of this process.
  void Changed();
  // Takes in what the connection's last read saw of other processes' commits.
  void Refresh();
  // Asks the file itself whether other processes committed (a read of its own).
  void Poll();
  // Reads inside share one snapshot and one round of file locks. Keys that
  // other writers left unfolded are folded first, unless the reads go
  // through no folded key (foldedKeys false), whose order they cannot upset.
  class ReadTransaction {
  public:
    explicit ReadTransaction(TableFile& t, bool foldedKeys = true);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

  private:
    TableFile& t_;
  };
  // A post's checks and writes as one transaction, which starts by folding
  // the keys that other writers left behind; rolled back unless committed.
  class WriteTransaction {
  public:
    explicit WriteTransaction(TableFile& t);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit();

  private:
    TableFile& t_;
    bool done_ = false;
  };

  sqlite3_stmt* Prepare(const std::string& sql);
  // A statement for the caller to finalize, kept out of the cache.
  sqlite3_stmt* PrepareOwn(const std::string& sql);
  void Exec(const std::string& sql);
  // Fails with the engine code for a SQLite result, naming the file.
  [[noreturn]] void SqlFail(int rc) const;
  // Steps a statement once; true with a row, false when done.
  bool Step(sqlite3_stmt* st) const;

  void SetProtectedFlag(std::uint16_t flag);
  // Reclaims free space (and rebuilds the indexes); the caller holds the
  // table to itself.
  void Pack(bool rebuildIndexes);
  void Empty();

private:
  explicit TableFile(const TablePath& table);
  void Load();
  void Connect();
  void LoadMetadata();
  void LoadTableRow();
  void LoadFields();
  void LoadIndexes();
  void LoadChecks();
  void Upgrade();
  void SetKeyColumns();
  // Whether other writers left rows whose keys are to be folded again.
  bool Stale();
  void Refold();
  unsigned DataVersion() const;

  std::string path_, name_;
  Format format_;
  int pid_;  // the process that opened the connection
  std::shared_ptr<FileHold> hold_;  // the file it opened
  sqlite3* db_ = nullptr;
  bool writable_ = true;
  std::string sqliteName_;
  std::vector<Field> fields_;
  std::vector<IndexDef> indexes_;
  std::vector<CheckDef> checks_;
  std::vector<std::string> columns_, foldColumns_, keyColumns_;
  bool folding_ = false, byCollation_ = false;
  std::string rowid_, selectList_;
  std::uint32_t recordSize_ = 0;
  std::uint16_t protected_ = 0;
  CaseRule caseRule_ = CaseRule::Letters;
  int autoInc_ = -1;
  std::uint64_t generation_ = 1;
  unsigned dataVersion_ = 0;
  std::int64_t fileVersion_ = 0;
  int readDepth_ = 0;
  sqlite3_stmt* begin_ = nullptr;  // kept in statements_
  sqlite3_stmt* commit_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// Resets a statement when it goes out of scope, so that none stays active.
class StmtUse {
public:
  explicit StmtUse(sqlite3_stmt* st) : st_(st) {}
  ~StmtUse() { sqlite3_reset(st_); }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* get() const { return st_; }

private:
  sqlite3_stmt* st_;
};

std::string Quote(const std::string& name);

// The directory of a path; the directory's entries made durable; the journal
// files SQLite keeps beside a table file removed.
std::string DirectoryOf(const std::string& path);
void SyncDirectory(const std::string& dir);
void RemoveSidecars(const std::string& path);

// pread(2) and write(2) that a signal does not cut short: ReadAt gives the
// bytes read at offset (0 at the end, -1 with errno set); WriteAll writes
// every byte or gives false with errno set.
ssize_t ReadAt(int fd, void* buf, std::size_t size, off_t offset);
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace orvex
