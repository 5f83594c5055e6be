// Several processes on one table at once: writers posting through table
// cursors and through statements, readers, processes that open and close
// a cursor every 2 ms, processes that pack the table through restructure,
// and writers killed with SIGKILL and started again. Each writer logs every
// write it asks for and whether the engine acknowledged it; afterwards the
// file is read with SQLite alone and every acknowledged write must be there
// once, with its last value, in a file that passes integrity_check.
//
// Shared by the engine's test (a short run) and bench/shared_table (a long
// one that prints its figures).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "EngineLib.h"
#include "OrvexApi.h"

namespace sharerun {

inline fw::TEngineLib& Eng() { return fw::Engine(); }

// How many processes of each kind, for how long.
struct Plan {
  std::string dir;               // the database's directory
  std::string table = "Shared";  // made by Run
  double seconds = 2;
  int postWriters = 0;       // insert and modify through a table cursor
  int statementWriters = 0;  // INSERT, UPDATE by key and SELECT COUNT through statements
  int readers = 0;           // scan the table through a cursor
  int churners = 0;          // open a cursor, read the first record, close it, every 2 ms
  int packers = 0;           // restructure with pack every 20 ms
  int kills = 0;             // writers killed (SIGKILL) and started again during the run
};

struct Figures {
  int processes = 0;
  long asked = 0;         // writes asked for
  long acknowledged = 0;  // writes the engine answered with success
  long present = 0;       // acknowledged writes found with their value
  long lost = 0;          // acknowledged writes missing or with another value
  long phantoms = 0;      // writes refused, found done all the same
  long duplicates = 0;    // keys held by more than one record
  long refused = 0;       // writes refused (busy, in use)
  long packs = 0, packsRefused = 0;
  long falseCorrupt = 0;  // "corrupt" or I/O answers of a sound file
  long otherErrors = 0;   // answers nobody should get
  std::string integrity;  // integrity_check's answer
  std::map<OrvexResult, long> codes;  // every failure answered, by code
  double seconds = 0;
  bool ok() const { return lost == 0 && phantoms == 0 && duplicates == 0 && falseCorrupt == 0 && integrity == "ok"; }
};

namespace detail {

enum Kind : std::int32_t { Intent = 1, Ack, Refused, Event };
enum What : std::int32_t { Read = 1, Pack, Open };

struct Entry {
  std::int32_t kind, key, value, code;
};

struct Log {
  int fd = -1;
  explicit Log(const std::string& path) { fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }
  ~Log() {
    if (fd >= 0) ::close(fd);
  }
  void Put(Kind kind, std::int32_t key, std::int32_t value, std::int32_t code = 0) const {
    Entry e{kind, key, value, code};
    if (::write(fd, &e, sizeof e) != static_cast<ssize_t>(sizeof e)) ::_exit(7);
  }
};

using Clock = std::chrono::steady_clock;

inline OrvexTableDesc TableDesc(const std::string& name, std::uint16_t pack) {
  OrvexTableDesc t{};
  std::strncpy(t.name, name.c_str(), sizeof t.name - 1);
  t.packFlag = pack;
  return t;
}

inline std::string NameOf(std::int32_t key) {
  // mixed case, so that the case-insensitive index folds something
  return (key % 2 ? "Guest " : "GUEST ") + std::to_string(key);
}

// Each writer lets the table go every so many writes for a while, as a
// program closes it and opens it again: packs elsewhere get their chance.
constexpr int kWritesASession = 50;
constexpr auto kBetweenSessions = std::chrono::milliseconds(30);

inline void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// What a writer does through its own road: open and close its session, and
// insert or modify one key, logging its intent and answering the engine's
// result (a modify answers nothing when the key was not found, which it logs).
struct WriterSteps {
  std::function<bool()> open;  // false when the run ended first
  std::function<void()> close;
  std::function<OrvexResult(std::int32_t key, std::int32_t value)> insert;
  std::function<std::optional<OrvexResult>(std::int32_t key, std::int32_t value)> modify;
  std::function<void(int round)> afterRound;  // may be empty
};

// The rounds every writer runs on an open session: each inserts a key of its
// own or modifies one whose insert was acknowledged, with values that only
// grow, and logs whether the engine acknowledged the write.
inline void WriteRounds(int id, Clock::time_point end, const Log& log, const WriterSteps& steps) {
  std::mt19937 rng(static_cast<unsigned>(id));
  const std::int32_t base = id * 1000000;
  std::int32_t next = 1, value = 0;
  std::vector<std::int32_t> mine;  // keys whose insert was acknowledged
  for (int round = 1; Clock::now() < end; ++round) {
    if (round % kWritesASession == 0) {
      steps.close();
      std::this_thread::sleep_for(kBetweenSessions);
      if (!steps.open()) break;
    }
    ++value;
    const bool inserting = mine.empty() || rng() % 2;
    const std::int32_t key = inserting ? base + next++ : mine[rng() % mine.size()];
    const std::optional<OrvexResult> r = inserting ? steps.insert(key, value) : steps.modify(key, value);
    if (!r) continue;
    log.Put(*r == ORVEX_OK ? Ack : Refused, key, value, *r);
    if (*r == ORVEX_OK && inserting) mine.push_back(key);
    if (steps.afterRound) steps.afterRound(round);
  }
}

// A table cursor's writer: appends its keys and modifies earlier ones,
// found by key.
inline void PostWriter(const Plan& plan, int id, Clock::time_point end, const Log& log) {
  hOrvexDb db = 0;
  hOrvexCursor c = 0;
  while (Eng().OpenDatabase(plan.dir.c_str(), nullptr, &db) != ORVEX_OK) ::_exit(2);
  OrvexResult r;
  // false when the run ended before the table could be opened
  auto open = [&] {
    while ((r = Eng().OpenTable(db, plan.table.c_str(), nullptr, nullptr, 0, 0, &c)) != ORVEX_OK) {
      log.Put(Event, 0, Open, r);
      if (Clock::now() > end) return false;
      Pause();
    }
    return true;
  };
  if (!open()) return;
  OrvexCursorProps p{};
  Eng().GetCursorProps(c, &p);
  std::vector<std::uint8_t> rec(p.recordSize);
  WriterSteps steps;
  steps.open = open;
  steps.close = [&] { Eng().CloseCursor(&c); };
  steps.insert = [&](std::int32_t key, std::int32_t value) {
    Eng().InitRecord(c, rec.data());
    std::string name = NameOf(key);
    Eng().PutField(c, 1, rec.data(), &key);
    Eng().PutField(c, 2, rec.data(), name.c_str());
    Eng().PutField(c, 3, rec.data(), &value);
    log.Put(Intent, key, value);
    return Eng().AppendRecord(c, rec.data());
  };
  steps.modify = [&](std::int32_t key, std::int32_t value) -> std::optional<OrvexResult> {
    Eng().InitRecord(c, rec.data());
    Eng().PutField(c, 1, rec.data(), &key);
    r = Eng().SetToKey(c, ORVEX_KEY_EXACT, 1, 0, rec.data());
    if (r == ORVEX_OK) r = Eng().GetNextRecord(c, 0, rec.data(), nullptr);
    if (r != ORVEX_OK) {
      // an acknowledged key not found is the loss the check will count
      log.Put(Event, key, Read, r);
      return std::nullopt;
    }
    Eng().PutField(c, 3, rec.data(), &value);
    log.Put(Intent, key, value);
    return Eng().ModifyRecord(c, rec.data(), 0);
  };
  WriteRounds(id, end, log, steps);
  if (c) Eng().CloseCursor(&c);
  Eng().CloseDatabase(&db);
}

inline OrvexResult Bind(OrvexHandle st, std::uint16_t no, std::int32_t v) {
  return Eng().QBindParam(st, no, ORVEX_FT_INTEGER, 4, &v);
}

// A statements' writer: a prepared INSERT and UPDATE by key, and a SELECT
// COUNT prepared anew each time (as a one-off query is).
inline void StatementWriter(const Plan& plan, int id, Clock::time_point end, const Log& log) {
  hOrvexDb db = 0;
  OrvexHandle insert = 0, update = 0;
  const std::string t = plan.table;
  OrvexResult r;
  // the database and its statements; false when the run ended first
  auto open = [&] {
    while (Eng().OpenDatabase(plan.dir.c_str(), nullptr, &db) != ORVEX_OK) ::_exit(2);
    Eng().QAlloc(db, ORVEX_LANG_SQL, &insert);
    Eng().QAlloc(db, ORVEX_LANG_SQL, &update);
    while ((r = Eng().QPrepare(insert, ("INSERT INTO " + t + " (ID, Name, Value) VALUES (:id, :name, :value)").c_str())) !=
               ORVEX_OK ||
           (r = Eng().QPrepare(update, ("UPDATE " + t + " SET Value = :value WHERE ID = :id").c_str())) != ORVEX_OK) {
      log.Put(Event, 0, Open, r);
      if (Clock::now() > end) return false;
      Pause();
    }
    return true;
  };
  // and closed: its connection lets the table go with it
  auto close = [&] {
    Eng().QFree(&insert);
    Eng().QFree(&update);
    Eng().CloseDatabase(&db);
  };
  if (!open()) return close();
  WriterSteps steps;
  steps.open = open;
  steps.close = close;
  steps.insert = [&](std::int32_t key, std::int32_t value) {
    std::string name = NameOf(key);
    Bind(insert, 1, key);
    Eng().QBindParam(insert, 2, ORVEX_FT_STRING, 0, name.c_str());
    Bind(insert, 3, value);
    log.Put(Intent, key, value);
    hOrvexCursor none = 0;
    return Eng().QExec(insert, &none);
  };
  steps.modify = [&](std::int32_t key, std::int32_t value) -> std::optional<OrvexResult> {
    Bind(update, 1, value);
    Bind(update, 2, key);
    log.Put(Intent, key, value);
    hOrvexCursor none = 0;
    r = Eng().QExec(update, &none);
    std::int32_t rows = -1;
    Eng().GetProp(update, ORVEX_STMT_ROWS_AFFECTED, &rows, sizeof rows, nullptr);
    if (r == ORVEX_OK && rows != 1) log.Put(Event, key, Read, ORVEX_ERR_RECNOTFOUND);
    return r;
  };
  steps.afterRound = [&](int round) {
    if (round % 4 == 0) {
      OrvexHandle count = 0;
      Eng().QAlloc(db, ORVEX_LANG_SQL, &count);
      hOrvexCursor c = 0;
      r = Eng().QPrepare(count, ("SELECT COUNT(*) FROM " + t).c_str());
      if (r == ORVEX_OK) r = Eng().QExec(count, &c);
      std::vector<std::uint8_t> rec(64);
      if (r == ORVEX_OK) r = Eng().GetNextRecord(c, 0, rec.data(), nullptr);
      if (r != ORVEX_OK) log.Put(Event, 0, Read, r);
      if (c) Eng().CloseCursor(&c);
      Eng().QFree(&count);
    }
    // a program between two statements: what packing and closing elsewhere meet
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  WriteRounds(id, end, log, steps);
  close();
}

// A reader (scans the table) or a churner (opens it, reads its first
// record, closes it, every 2 ms).
inline void Reader(const Plan& plan, bool churn, Clock::time_point end, const Log& log) {
  hOrvexDb db = 0;
  while (Eng().OpenDatabase(plan.dir.c_str(), nullptr, &db) != ORVEX_OK) ::_exit(2);
  std::vector<std::uint8_t> rec(4096);
  while (Clock::now() < end) {
    hOrvexCursor c = 0;
    OrvexResult r = Eng().OpenTable(db, plan.table.c_str(), nullptr, nullptr, ORVEX_OPEN_READONLY, 0, &c);
    if (r != ORVEX_OK) {
      log.Put(Event, 0, Open, r);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    do r = Eng().GetNextRecord(c, 0, rec.data(), nullptr);
    while (!churn && r == ORVEX_OK);
    if (r != ORVEX_OK && r != ORVEX_ERR_EOF) log.Put(Event, 0, Read, r);
    Eng().CloseCursor(&c);
    if (churn) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Eng().CloseDatabase(&db);
}

inline void Packer(const Plan& plan, Clock::time_point end, const Log& log) {
  hOrvexDb db = 0;
  while (Eng().OpenDatabase(plan.dir.c_str(), nullptr, &db) != ORVEX_OK) ::_exit(2);
  OrvexTableDesc desc = TableDesc(plan.table, 1);
  while (Clock::now() < end) {
    OrvexResult r = Eng().DoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, 0);
    log.Put(Event, 0, Pack, r);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Eng().CloseDatabase(&db);
}

enum class Role { Post, Statement, Read, Churn, Pack };

struct Child {
  pid_t pid;
  Role role;
  int id;
};

inline Child Spawn(const Plan& plan, Role role, int id, Clock::time_point end) {
  pid_t pid = ::fork();
  if (pid == 0) {
    {
      Log log(plan.dir + "/logs/" + std::to_string(id));
      switch (role) {
        case Role::Post: PostWriter(plan, id, end, log); break;
        case Role::Statement: StatementWriter(plan, id, end, log); break;
        case Role::Read: Reader(plan, false, end, log); break;
        case Role::Churn: Reader(plan, true, end, log); break;
        case Role::Pack: Packer(plan, end, log); break;
      }
    }
    ::_exit(0);
  }
  return {pid, role, id};
}

inline std::vector<Entry> ReadLog(const std::string& path) {
  std::vector<Entry> out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  Entry e;
  while (::read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) out.push_back(e);
  ::close(fd);
  return out;
}

// Every record of the file read with SQLite alone, by a scan of the table
// itself (its indexes could hide a second record of a key).
inline void Check(const Plan& plan, Figures& f, std::map<std::int32_t, std::vector<std::int32_t>>& found) {
  sqlite3* raw = nullptr;
  std::string path = plan.dir + "/" + plan.table + ".db";
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    f.integrity = "cannot open: " + std::string(sqlite3_errmsg(raw));
    sqlite3_close(raw);
    return;
  }
  sqlite3_stmt* st = nullptr;
  f.integrity.clear();
  if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check(3)", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!f.integrity.empty()) f.integrity += "; ";
      const unsigned char* t = sqlite3_column_text(st, 0);
      f.integrity += t ? reinterpret_cast<const char*>(t) : "";
    }
  } else {
    f.integrity = sqlite3_errmsg(raw);
  }
  sqlite3_finalize(st);
  if (sqlite3_prepare_v2(raw, "SELECT ID, Value FROM records NOT INDEXED", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) found[sqlite3_column_int(st, 0)].push_back(sqlite3_column_int(st, 1));
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

}  // namespace detail

// Makes the table anew: ID (the primary key), Name (a case-insensitive
// index), Value.
inline OrvexResult MakeTable(const Plan& plan) {
  hOrvexDb db = 0;
  OrvexResult r = Eng().OpenDatabase(plan.dir.c_str(), nullptr, &db);
  if (r != ORVEX_OK) return r;
  OrvexTableDesc t = detail::TableDesc(plan.table, 0);
  OrvexFieldDesc fd[3]{};
  const char* names[] = {"ID", "Name", "Value"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(fd[i].name, names[i]);
    fd[i].type = ORVEX_FT_INTEGER;
  }
  fd[1].type = ORVEX_FT_STRING;
  fd[1].size = 30;
  OrvexIndexDesc xd[2]{};
  xd[0].fieldCount = 1;
  xd[0].fields[0] = 1;
  xd[0].primary = 1;
  std::strcpy(xd[1].name, "ByName");
  xd[1].fieldCount = 1;
  xd[1].fields[0] = 2;
  xd[1].caseInsensitive = 1;
  r = Eng().CreateTable(db, &t, 3, fd, 2, xd, 0, nullptr, 1);
  Eng().CloseDatabase(&db);
  return r;
}

// Runs the plan on a new table and checks the file. Call it with no cursor
// or statement of the calling process open: the children are forks.
inline Figures Run(const Plan& plan) {
  using namespace detail;
  Figures f;
  ::mkdir((plan.dir + "/logs").c_str(), 0755);
  if (MakeTable(plan) != ORVEX_OK) {
    f.integrity = "the table could not be made";
    return f;
  }
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.seconds));
  std::vector<Child> children;
  int nextId = 1;
  auto spawn = [&](Role role) {
    children.push_back(Spawn(plan, role, nextId++, end));
    ++f.processes;
  };
  for (int i = 0; i < plan.postWriters; ++i) spawn(Role::Post);
  for (int i = 0; i < plan.statementWriters; ++i) spawn(Role::Statement);
  for (int i = 0; i < plan.readers; ++i) spawn(Role::Read);
  for (int i = 0; i < plan.churners; ++i) spawn(Role::Churn);
  for (int i = 0; i < plan.packers; ++i) spawn(Role::Pack);

  // Writers killed at even steps through the run, each followed by a new one.
  std::mt19937 rng(4711);
  for (int k = 1; k <= plan.kills; ++k) {
    std::this_thread::sleep_until(start + (end - start) * k / (plan.kills + 1));
    std::vector<std::size_t> writers;
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i].pid > 0 && (children[i].role == Role::Post || children[i].role == Role::Statement))
        writers.push_back(i);
    if (writers.empty()) break;
    Child& victim = children[writers[rng() % writers.size()]];
    ::kill(victim.pid, SIGKILL);
    ::waitpid(victim.pid, nullptr, 0);
    victim.pid = 0;
    spawn(victim.role);
  }
  for (Child& c : children) {
    if (c.pid <= 0) continue;
    // a child still there long after the end is stuck: that is a failure too
    for (int waited = 0;; ++waited) {
      if (::waitpid(c.pid, nullptr, WNOHANG) == c.pid) break;
      if (Clock::now() > end + std::chrono::seconds(60)) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, nullptr, 0);
        ++f.otherErrors;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  // What each key must hold: its last acknowledged value, or the value of a
  // write asked for later and cut off by a kill, whose answer never came.
  struct Op {
    std::int32_t value;
    int state;  // 0 asked, Ack, Refused
  };
  std::map<std::int32_t, std::vector<Op>> history;
  for (int id = 1; id < nextId; ++id) {
    std::vector<Entry> log = ReadLog(plan.dir + "/logs/" + std::to_string(id));
    for (const Entry& e : log) {
      if (e.kind == Intent) {
        history[e.key].push_back({e.value, 0});
        ++f.asked;
      } else if (e.kind == Ack || e.kind == Refused) {
        std::vector<Op>& h = history[e.key];
        if (!h.empty() && h.back().value == e.value) h.back().state = e.kind;
        if (e.kind == Ack) ++f.acknowledged;
        else ++f.refused;
      }
      if (e.kind == Refused || e.kind == Event) {
        if (e.code == ORVEX_OK) {
          if (e.kind == Event && e.value == Pack) ++f.packs;
          continue;
        }
        ++f.codes[static_cast<OrvexResult>(e.code)];
        if (e.kind == Event && e.value == Pack &&
            (e.code == ORVEX_ERR_TABLEINUSE || e.code == ORVEX_ERR_BUSY))
          ++f.packsRefused;
        else if (e.code == ORVEX_ERR_CORRUPT || e.code == ORVEX_ERR_IO || e.code == ORVEX_ERR_NOTATABLE)
          ++f.falseCorrupt;
        else if (e.code != ORVEX_ERR_BUSY && e.code != ORVEX_ERR_TABLEINUSE && e.code != ORVEX_ERR_EXCLREFUSED)
          ++f.otherErrors;
      }
    }
  }
  std::map<std::int32_t, std::vector<std::int32_t>> found;
  Check(plan, f, found);
  for (const auto& [key, values] : found)
    if (values.size() > 1) ++f.duplicates;
  for (const auto& [key, ops] : history) {
    auto it = found.find(key);
    // the write whose value the file holds (values never repeat), or none
    std::size_t held = ops.size();
    if (it != found.end())
      for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].value == it->second.front()) held = i;
    if (held < ops.size() && ops[held].state == Refused) ++f.phantoms;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].state != Ack) continue;
      if (held < ops.size() && i <= held) ++f.present;
      else ++f.lost;
    }
  }
  return f;
}

}  // namespace sharerun
