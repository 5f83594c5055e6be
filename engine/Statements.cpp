/*
 * Turns a statement's text into a plan and runs it on the session's connection. Planner tokenizes
 * the text once and refuses anything but one query or record write. It swaps each directory table
 * name for that table's view (or its records, for engine SQL). It widens an INSERT to list every
 * field, and, for a plain one-table SELECT, builds a second "live" text that reads records with
 * their row ids. Statement keeps the plan, the prepared statement and the named parameters'
 * values. Execute binds them and either hands the statement to an AnswerCursor or steps it to the
 * end, under the table holds, refolding and savepoint the plan calls for.
 */
#include "Statements.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "Answers.h"
#include "Errors.h"
#include "Scope.h"
#include "SqlText.h"

namespace orvex {

namespace {

// Quoted name of the CTE that carries an INSERT's source rows; user text can never name it, since
// CheckTokens refuses every "orvex_" name except the collation.
constexpr const char* kSource = "\"orvex_src\"";
// PrepareProcedure reads one byte past this to tell a larger file from one of exactly this size.
constexpr std::size_t kMaxProcedureSize = 1024 * 1024;

// rfind from position 0 can only match at the start, so this is a prefix test without a scan.
bool HasPrefix(const std::string& folded, std::string_view prefix) { return folded.rfind(prefix, 0) == 0; }

// The field of a table by a name of the statement's, or -1.
int FieldIndex(const TableFile& f, const std::string& name) {
  // Both sides go through NameKey, so "NAME" finds a field called "Name"; the lowest-numbered
  // match wins.
  std::string key = NameKey(name);
  for (std::size_t i = 0; i < f.Fields().size(); ++i)
    if (NameKey(f.Fields()[i].name) == key) return static_cast<int>(i);
  return -1;
}

// The SQL literal of a field's default, "NULL" when it has none.
std::string DefaultOf(const TableFile& f, std::size_t field) {
  // Only a check on this field that has a default counts; the first such check gives the literal.
  for (const CheckDef& c : f.Checks()) {
    if (c.field != field || !c.desc.hasDefault) continue;
    const Field& fd = f.Fields()[field];
    // The record is zeroed and only this field's bytes are filled in, at most 256 of them, so
    // RecordToSql reads the default at the field's offset as it would read a stored value.
    std::vector<std::uint8_t> rec(f.RecordSize(), 0);
    std::memcpy(rec.data() + fd.offset, c.desc.defaultValue, std::min<std::uint32_t>(fd.length, 256));
    return SqlLiteral(RecordToSql(fd, rec.data()));
  }
  return "NULL";
}

// A table named in the statement: tokens first..last, and the table.
struct NameUse {
  // Inclusive token span: one token for a bare name, three (name, dot, extension) for GuestLst.db.
  std::size_t first, last;
  SqlSession::TableRef table;
};

// main_ and live_ are two independent rewrites over the same tokens: main_ becomes the SQL that is
// prepared, live_ the optional live variant; both drop the trailing text and rename tables alike.
class Planner {
public:
  // records is true for the engine's own SQL, whose table names go to the records directly instead
  // of the views.
  Planner(SqlSession& s, const std::string& text, bool records)
      : s_(s), t_(text), main_(t_), live_(t_), records_(records) {}

  StatementPlan Run();

private:
  void CheckTokens();
  void FindVerb();
  void MapNames();
  const NameUse* UseAt(std::size_t i) const;
  // The alias after a table's name, or npos; bare aliases where allowed.
  std::size_t AliasAfter(std::size_t last, bool bareAllowed) const;
  void PlanWrite();
  void PlanInsertSource(const NameUse& use, std::size_t after);
  void PlanLive();
  std::string FieldList(const TableFile& f, const std::string& qualifier) const;

  SqlSession& s_;
  SqlTokens t_;
  SqlRewrite main_, live_;
  StatementPlan p_;
  // Index of the first ';', or the token count when there is none; every scan stops here.
  std::size_t end_ = 0;       // the statement's tokens end here
  // Token of the statement's verb, past any WITH clause; 0 when FindVerb found none.
  std::size_t verbAt_ = 0;
  std::vector<NameUse> uses_;
  bool records_;
};

// The order matters: CheckTokens sets end_, FindVerb may refuse before any table is attached, and
// MapNames attaches every table it finds through Use.
StatementPlan Planner::Run() {
  CheckTokens();
  // A token SQLite cannot read is left in the raw text, with no verb and no tables in the plan, so
  // that the prepare reports it.
  for (std::size_t i = 0; i < end_; ++i)
    if (t_.At(i).kind == SqlToken::Illegal) {
      // SQLite says what is wrong with it
      p_.sql = t_.Sql();
      return p_;
    }
  FindVerb();
  MapNames();
  // Only blanks and semicolons can follow end_ by now, so they are cut from both rewrites.
  if (end_ < t_.Size()) {
    main_.Replace(end_, t_.Size() - 1, "");
    live_.Replace(end_, t_.Size() - 1, "");
  }
  for (const NameUse& u : uses_) {
    // live_ always gets the view here; PlanLive later points its one table at the records.
    main_.Replace(u.first, u.last, records_ ? Quote(u.table->schema) + ".records" : Quote(u.table->view));
    live_.Replace(u.first, u.last, Quote(u.table->view));
    // The plan lists each table once, in first-use order; Execute holds them and checks each for
    // replacement.
    if (std::find(p_.tables.begin(), p_.tables.end(), u.table) == p_.tables.end()) p_.tables.push_back(u.table);
  }
  if (p_.verb == StatementPlan::Insert || p_.verb == StatementPlan::Update || p_.verb == StatementPlan::Delete)
    PlanWrite();
  if (p_.verb == StatementPlan::Select) {
    // The compound test looks at every depth, so a UNION inside a subquery also stops streaming.
    p_.streamable = true;
    for (std::size_t i = 0; i < end_; ++i)
      if (t_.Is(i, "UNION") || t_.Is(i, "INTERSECT") || t_.Is(i, "EXCEPT")) p_.streamable = false;
    // A VALUES statement, or a SELECT that WITH leads into at another verb, never gets a live
    // plan.
    if (t_.Is(verbAt_, "SELECT")) PlanLive();
  }
  p_.sql = main_.Result();
  return p_;
}

void Planner::CheckTokens() {
  end_ = t_.Size();
  for (std::size_t i = 0; i < t_.Size(); ++i) {
    const SqlToken& k = t_.At(i);
    // Only the first ';' ends the statement; later semicolons and blanks pass.
    if (k.kind == SqlToken::Semicolon && end_ == t_.Size()) {
      end_ = i;
      continue;
    }
    // Example: "SELECT 1; ;" passes, "SELECT 1; SELECT 2" fails here at the second SELECT.
    if (i > end_ && k.kind != SqlToken::Space && k.kind != SqlToken::Semicolon)
      Fail(ORVEX_ERR_SQL, "one statement at a time: the text goes on after a \";\"");
    if (i >= end_) continue;
    // the engine's own names, but for its collation, which statements may use
    if (t_.IsName(i) && HasPrefix(NameKey(t_.Name(i)), "orvex_") && NameKey(t_.Name(i)) != "orvex_nocase")
      Fail(ORVEX_ERR_SQLREFUSED, "names beginning \"orvex_\" are the engine's: " + t_.Name(i));
    // The authorizer lets SQLite set up a table-valued function through its
    // catalog, so statements may not name the catalog themselves.
    if (t_.IsName(i))
      for (const char* catalog : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"})
        if (NameKey(t_.Name(i)) == catalog)
          Fail(ORVEX_ERR_SQLREFUSED, t_.Name(i) + " is SQLite's catalog, not a table of the database");
    // Only ":name" parameters pass; "?", "@x" and "$x" are refused by their first character.
    if (k.kind == SqlToken::Param && t_.Text(i)[0] != ':')
      Fail(ORVEX_ERR_SQLREFUSED, "parameters are written :name, not " + std::string(t_.Text(i)));
  }
}

// What a statement may be: a query or a write of records. The others are
// refused here, by name, before SQLite sees them.
void Planner::FindVerb() {
  // Next from npos starts at the beginning, so i is the statement's first token.
  std::size_t i = t_.Next(static_cast<std::size_t>(-1));
  if (i >= end_) Fail(ORVEX_ERR_SQL, "the statement is empty");
  // Each entry lists blank-separated keywords; a match on the first token alone refuses the
  // statement.
  struct Refusal {
    const char* words;
    const char* why;
  };
  static const Refusal refusals[] = {
      {"PRAGMA", "PRAGMA is not allowed"},
      {"ATTACH DETACH", "ATTACH and DETACH are not allowed: a statement reaches the database's tables"},
      {"BEGIN COMMIT END ROLLBACK SAVEPOINT RELEASE",
       "transactions are begun and ended through the database, not in SQL"},
      {"CREATE DROP ALTER REINDEX ANALYZE VACUUM",
       "statements that define, change or copy tables, indexes, views or triggers are not allowed"},
      {"EXPLAIN", "EXPLAIN is not allowed"},
  };
  for (const Refusal& r : refusals) {
    std::string_view words = r.words;
    // Splitting "ATTACH DETACH": at 0 the blank is at 6, giving "ATTACH"; at 7 no blank is left,
    // so the end gives "DETACH"; at 14 the loop ends.
    for (std::size_t at = 0; at < words.size();) {
      std::size_t blank = std::min(words.find(' ', at), words.size());
      if (t_.Is(i, words.substr(at, blank - at))) Fail(ORVEX_ERR_SQLREFUSED, r.why);
      at = blank + 1;
    }
  }
  // The verb is searched only at the WITH's own depth, so verbs inside the CTE bodies are passed
  // over; with none, the verb stays unset and SQLite judges the text.
  if (t_.Is(i, "WITH")) {
    int depth = t_.Depth(i);
    for (i = t_.Next(i); i < end_; i = t_.Next(i))
      if (t_.Depth(i) == depth && (t_.Is(i, "SELECT") || t_.Is(i, "VALUES") || t_.Is(i, "INSERT") ||
                                   t_.Is(i, "REPLACE") || t_.Is(i, "UPDATE") || t_.Is(i, "DELETE")))
        break;
    if (i >= end_) return;
  }
  verbAt_ = i;
  // VALUES yields rows, so it plans as a query; REPLACE is an insert.
  if (t_.Is(i, "SELECT") || t_.Is(i, "VALUES")) p_.verb = StatementPlan::Select;
  else if (t_.Is(i, "INSERT") || t_.Is(i, "REPLACE")) p_.verb = StatementPlan::Insert;
  else if (t_.Is(i, "UPDATE")) p_.verb = StatementPlan::Update;
  else if (t_.Is(i, "DELETE")) p_.verb = StatementPlan::Delete;
}

// Every name that names a table of the directory becomes the name of the
// table's view: GuestLst, "guestlst", "GuestLst.db", GuestLst.db.
void Planner::MapNames() {
  const SqlSession::Names names = s_.TableNames();  // a copy: attaching may read the directory again
  auto lookup = [&](const std::string& name) -> const std::string* {
    auto it = names.files.find(NameKey(name));
    return it == names.files.end() ? nullptr : &it->second;
  };
  for (std::size_t i = 0; i < end_; ++i) {
    if (!t_.IsName(i)) continue;
    std::size_t prev = t_.Prev(i);
    // A name after a dot is a column or a name within a schema, never a table of the directory.
    if (prev != std::string::npos && t_.IsPunct(prev, ".")) continue;  // a column or a schema's table
    if (t_.At(i).kind == SqlToken::Word) {
      std::string_view w = t_.Text(i);
      // Unquoted keywords are never table names, so a table named like a keyword is mapped only
      // when written quoted.
      if (sqlite3_keyword_check(w.data(), static_cast<int>(w.size()))) continue;
    }
    std::size_t next = t_.Next(i);
    // Only the extensions db and dbf make a dotted pair a file name; the pair is looked up whole.
    if (next < end_ && t_.IsPunct(next, ".")) {
      std::size_t ext = t_.Next(next);
      if (ext < end_ && t_.IsName(ext)) {
        std::string e = NameKey(t_.Name(ext));
        const std::string* file = (e == "db" || e == "dbf") ? lookup(t_.Name(i) + "." + t_.Name(ext)) : nullptr;
        if (file) {
          SqlSession::TableRef table = s_.Use(*file);
          // a field of that name makes it a column of the table named before the dot
          if (FieldIndex(*table->file, t_.Name(ext)) < 0) {
            uses_.push_back({i, ext, table});
            i = ext;
            continue;
          }
        }
      }
    }
    // After INTO, "t(a, b)" is a table with its column list, not a function call.
    bool afterInto = prev != std::string::npos && t_.Is(prev, "INTO");
    if (next < end_ && t_.IsPunct(next, "(") && !afterInto) continue;  // a function
    // Use attaches the table if need be and fails when it cannot, so planning itself can fail on a
    // table.
    if (const std::string* file = lookup(t_.Name(i))) uses_.push_back({i, i, s_.Use(*file)});
  }
}

// Linear scan; uses_ holds one entry per mapped name.
const NameUse* Planner::UseAt(std::size_t i) const {
  for (const NameUse& u : uses_)
    if (u.first == i) return &u;
  return nullptr;
}

// Gives the alias's token index: after AS always, bare only where the caller allows it and the
// name is not a keyword, so "FROM t WHERE" has none.
std::size_t Planner::AliasAfter(std::size_t last, bool bareAllowed) const {
  std::size_t a = t_.Next(last);
  if (a >= end_) return std::string::npos;
  if (t_.Is(a, "AS")) {
    std::size_t n = t_.Next(a);
    return n < end_ && t_.IsName(n) ? n : std::string::npos;
  }
  if (!bareAllowed || !t_.IsName(a)) return std::string::npos;
  if (t_.At(a).kind == SqlToken::Word) {
    std::string_view w = t_.Text(a);
    if (sqlite3_keyword_check(w.data(), static_cast<int>(w.size()))) return std::string::npos;
  }
  return a;
}

// Fields in record order as "qualifier.column, ..." with the records' column names, unqualified
// when qualifier is empty.
std::string Planner::FieldList(const TableFile& f, const std::string& qualifier) const {
  std::string out;
  for (std::size_t i = 0; i < f.Fields().size(); ++i)
    out += (i ? ", " : "") + (qualifier.empty() ? "" : qualifier + ".") + f.Column(i);
  return out;
}

// A write goes to the table's records, under the name the statement gives
// it, so that its qualifiers still work; the triggers keep its rules.
void Planner::PlanWrite() {
  // Skips "OR <action>" as two tokens, as in INSERT OR IGNORE; DELETE has no such clause.
  std::size_t i = t_.Next(verbAt_);
  if (p_.verb != StatementPlan::Delete && t_.Is(i, "OR")) i = t_.Next(t_.Next(i));
  if (p_.verb == StatementPlan::Insert || p_.verb == StatementPlan::Delete) {
    // An INSERT without INTO or a DELETE without FROM is left as SQLite reads it.
    if (!t_.Is(i, p_.verb == StatementPlan::Insert ? "INTO" : "FROM")) return;
    i = t_.Next(i);
  }
  const NameUse* use = UseAt(i);
  if (!use) return;  // not a table of the database: SQLite or the authorizer refuses it
  p_.target = use->table;
  // INSERT takes an alias only after AS; UPDATE and DELETE allow a bare one.
  std::size_t alias = AliasAfter(use->last, p_.verb != StatementPlan::Insert);
  std::string records = Quote(use->table->schema) + ".records";
  main_.Replace(use->first, use->last,
                alias == std::string::npos ? records + " AS " + Quote(use->table->view) : records);
  // The source starts after the alias when there is one, else after the table's name.
  if (p_.verb == StatementPlan::Insert) PlanInsertSource(*use, alias == std::string::npos ? use->last : alias);
}

// INSERT names every field, so that the fields it leaves out take their
// defaults and the auto-increment field is assigned by the engine:
//   INSERT INTO t(a, c) <source>   becomes
//   INSERT INTO records AS t(all fields) WITH orvex_src(c1, c2) AS (<source>)
//     SELECT NULL, c1, <default of b>, c2 FROM orvex_src
void Planner::PlanInsertSource(const NameUse& use, std::size_t after) {
  const TableFile& f = *use.table->file;
  const std::size_t n = f.Fields().size();
  std::size_t k = t_.Next(after);
  // Position k in given is source column c(k+1); its value is the field that column fills.
  std::vector<int> given;  // field of each source column
  std::string columns = "(" + FieldList(f, "") + ")";
  // Example: fields id (auto-increment), a, b, c and "INSERT INTO t(a, c) ..." give given = {1, 3}
  // and "NULL, c1, <default of b>, c2"; any value given for the auto-increment field is replaced
  // by NULL.
  auto expressions = [&](bool fromSource) {
    std::string out;
    for (std::size_t field = 0; field < n; ++field) {
      std::string e;
      auto at = std::find(given.begin(), given.end(), static_cast<int>(field));
      if (static_cast<int>(field) == f.AutoIncField()) e = "NULL";
      else if (fromSource && at != given.end()) e = "c" + std::to_string(at - given.begin() + 1);
      else e = DefaultOf(f, field);
      out += (field ? ", " : "") + e;
    }
    return out;
  };
  // DEFAULT VALUES becomes every field with its default, and NULL for the auto-increment field.
  if (t_.Is(k, "DEFAULT") && t_.Is(t_.Next(k), "VALUES")) {
    main_.Replace(k, t_.Next(k), columns + " VALUES(" + expressions(false) + ")");
    return;
  }
  std::size_t start = k;
  // Every name up to the matching ')' must be a field, or the statement fails naming it.
  if (t_.IsPunct(k, "(")) {
    std::size_t close = k;
    for (std::size_t j = t_.Next(k); j < end_; j = t_.Next(j)) {
      if (t_.IsPunct(j, ")") && t_.Depth(j) == t_.Depth(k)) {
        close = j;
        break;
      }
      if (!t_.IsName(j)) continue;
      int field = FieldIndex(f, t_.Name(j));
      if (field < 0) Fail(ORVEX_ERR_SQL, "table " + use.table->view + " has no field named " + t_.Name(j));
      given.push_back(field);
    }
    // No matching ')' was found before the statement's end.
    if (close == k) return;  // SQLite says what is wrong
    main_.Replace(k, close, columns);
    start = t_.Next(close);
  } else {
    // Without a column list the source fills the fields in record order, one column each.
    for (std::size_t field = 0; field < n; ++field) given.push_back(static_cast<int>(field));
    main_.InsertBefore(start, columns + " ");
  }
  // Nothing follows the column list, so there is no source to wrap.
  if (start >= end_) return;
  // the source ends where an upsert or RETURNING begins
  std::size_t stop = end_;
  // Only ON CONFLICT or RETURNING at the source's own depth ends it; deeper ones belong to
  // subqueries.
  for (std::size_t j = start; j < end_; j = t_.Next(j)) {
    if (t_.Depth(j) != t_.Depth(start)) continue;
    if (t_.Is(j, "ON") && t_.Is(t_.Next(j), "CONFLICT")) {
      stop = j;
      break;
    }
    if (t_.Is(j, "RETURNING")) {
      stop = j;
      break;
    }
  }
  std::size_t last = t_.Prev(stop);
  // An empty source is left unwrapped.
  if (last == std::string::npos || last < start) return;
  std::string names;
  // Example: two given columns make "c1, c2".
  for (std::size_t c = 0; c < given.size(); ++c) names += (c ? ", c" : "c") + std::to_string(c + 1);
  main_.InsertBefore(start, "WITH " + std::string(kSource) + "(" + names + ") AS (");
  // the source is read whole before the first row is written: each of its
  // rows may stop the statement (a WHERE also keeps an upsert's ON readable)
  main_.InsertBefore(last + 1, "\n) SELECT " + expressions(true) + " FROM " + kSource + " WHERE " +
                                   SqlSession::kGoFunction + "() ");
}

// A SELECT of one table's fields can be live: its statement then reads the
// table's records directly, with their row ids last.
void Planner::PlanLive() {
  // Live answers need one table's plain rows: DISTINCT, aggregates, window functions, joins,
  // grouping and compounds all leave the plan without a live text.
  int depth = t_.Depth(verbAt_);
  std::size_t list = t_.Next(verbAt_);
  if (t_.Is(list, "DISTINCT")) return;
  if (t_.Is(list, "ALL")) list = t_.Next(list);
  std::size_t from = end_;
  for (std::size_t j = list; j < end_; j = t_.Next(j)) {
    if (t_.Depth(j) != depth) continue;
    if (t_.Is(j, "FROM")) {
      from = j;
      break;
    }
    static const char* const aggregates[] = {"count", "sum", "avg", "min", "max", "total", "group_concat", "string_agg"};
    // Only aggregate calls at the list's own depth are seen here; a subquery's count() does not
    // stop the live plan.
    for (const char* a : aggregates)
      if (t_.Is(j, a) && t_.IsPunct(t_.Next(j), "(")) return;
  }
  if (from >= end_) return;
  for (std::size_t j = list; j < end_; j = t_.Next(j))
    if (t_.Is(j, "OVER")) return;
  // The table must be the first thing after FROM.
  const NameUse* use = UseAt(t_.Next(from));
  if (!use) return;
  std::size_t alias = AliasAfter(use->last, true);
  std::size_t rest = t_.Next(alias == std::string::npos ? use->last : alias);
  for (std::size_t j = rest; j < end_; j = t_.Next(j)) {
    if (t_.Depth(j) != depth) continue;
    static const char* const joins[] = {"JOIN", "NATURAL", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "GROUP",
                                        "HAVING", "WINDOW", "UNION", "INTERSECT", "EXCEPT"};
    for (const char* w : joins)
      if (t_.Is(j, w)) return;
    // A comma at this depth after the table is an old-style join.
    if (t_.IsPunct(j, ",")) return;
    if (t_.Is(j, "WHERE")) p_.liveWhere = true;
  }
  const TableFile& f = *use->table->file;
  // Qualifiers use the alias as written, else the quoted view name.
  std::string name = alias == std::string::npos ? Quote(use->table->view) : std::string(t_.Text(alias));
  std::string records = Quote(use->table->schema) + ".records";
  live_.Replace(use->first, use->last, alias == std::string::npos ? records + " AS " + name : records);
  // "*" and "t.*" name the fields, not every column of the records
  for (std::size_t j = list; j < from; j = t_.Next(j)) {
    if (t_.Depth(j) != depth || !t_.IsPunct(j, "*")) continue;
    std::size_t prev = t_.Prev(j);
    // For "t.*" the span from t to the star becomes the qualified field list.
    if (t_.IsPunct(prev, ".")) {
      std::size_t q = t_.Prev(prev);
      live_.Replace(q, j, FieldList(f, name));
    } else {
      live_.Replace(j, j, FieldList(f, name));
    }
  }
  // The row id is the last column, just before FROM; Execute shows one column fewer.
  live_.InsertBefore(from, ", " + name + "." + f.RowId() + " ");
  p_.liveSql = live_.Result();
  p_.liveTable = use->table;
}

// Needs at least one character before ".sql", compared case-folded, so ".sql" alone is no
// procedure.
bool IsProcedureFile(const std::string& name) {
  return name.size() > 4 && FoldedCompare(std::string_view(name).substr(name.size() - 4), ".sql") == 0;
}

}  // namespace

StatementPlan PlanStatement(SqlSession& session, const std::string& text, bool records) {
  return Planner(session, text, records).Run();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(std::shared_ptr<SqlSession> session) : Object(Kind::Statement), session_(std::move(session)) {}

Statement::~Statement() { Release(); }

// Safe to call twice: st_ is null after the first call.
void Statement::Release() {
  if (st_) sqlite3_finalize(st_);
  st_ = nullptr;
}

// Prepares plan_.sql again after an answer took the previous statement.
void Statement::Compile() {
  Release();
  st_ = session_->Prepare(plan_.sql);
}

void Statement::Prepare(const std::string& text) { PrepareText(text, false); }

void Statement::PrepareEngineSql(const std::string& sql) { PrepareText(sql, true); }

// prepared_ stays false until every step has passed, so a failed prepare leaves the statement
// unusable and not half set.
void Statement::PrepareText(const std::string& text, bool engineSql) {
  Release();
  prepared_ = false;
  plan_ = StatementPlan();
  paramNames_.clear();
  paramValues_.clear();
  rowsAffected_ = -1;
  plan_ = PlanStatement(*session_, text, engineSql);
  Compile();
  // A check on the prepared statement itself, past FindVerb's first-token test.
  if (sqlite3_stmt_isexplain(st_)) Fail(ORVEX_ERR_SQLREFUSED, "EXPLAIN is not allowed");
  int n = sqlite3_bind_parameter_count(st_);
  // SQLite numbers a repeated :name once, so each distinct name appears here a single time.
  for (int i = 1; i <= n; ++i) {
    const char* name = sqlite3_bind_parameter_name(st_, i);
    std::string s = name && *name == ':' ? name + 1 : "";
    if (s.empty() || s.size() >= ORVEX_PARAM_NAME_SIZE)
      Fail(ORVEX_ERR_SQLREFUSED, "parameters are written :name, with at most 63 bytes of name");
    paramNames_.push_back(s);
  }
  // One slot per parameter, default-constructed until BindParam sets it.
  paramValues_.resize(paramNames_.size());
  // Kept so Execute can plan and prepare again when a table was replaced on disk.
  text_ = text;
  engineSql_ = engineSql;
  prepared_ = true;
}

void Statement::PrepareProcedure(const std::string& name) {
  // A name with a slash or a NUL could reach outside the directory's own file names.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    Fail(ORVEX_ERR_NOSUCHPROC, name);
  std::string path;
  // Names match case-folded; when several files fold alike, the last in ProcedureFiles' sorted
  // order wins.
  for (const auto& [proc, file] : ProcedureFiles(session_->Directory()))
    if (NameKey(proc) == NameKey(name)) path = session_->Directory() + "/" + file;
  if (path.empty()) Fail(ORVEX_ERR_NOSUCHPROC, name);
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(ORVEX_ERR_ACCESS, path);
  std::string text;
  text.resize(kMaxProcedureSize + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount is what was really read; only a file over the limit keeps more than kMaxProcedureSize
  // bytes.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxProcedureSize) Fail(ORVEX_ERR_SQL, path + ": a procedure is at most 1 MB");
  PrepareText(text, false);
}

std::uint16_t Statement::ParamCount() const {
  // Fails unless the last prepare completed.
  if (!prepared_) Fail(ORVEX_ERR_NOTPREPARED);
  return static_cast<std::uint16_t>(paramNames_.size());
}

const std::string& Statement::ParamName(std::uint16_t paramNo) const {
  // Parameters are numbered from 1, as SQLite numbers them.
  if (paramNo < 1 || paramNo > Statement::ParamCount()) Fail(ORVEX_ERR_INVALIDPARAM, "parameter number");
  return paramNames_[paramNo - 1u];
}

void Statement::BindParam(std::uint16_t paramNo, std::uint16_t fieldType, std::uint32_t length,
                          const void* value) {
  if (paramNo < 1 || paramNo > Statement::ParamCount()) Fail(ORVEX_ERR_INVALIDPARAM, "parameter number");
  // Stored here and bound only in BindAll at Execute, so values outlive a re-prepare.
  paramValues_[paramNo - 1u] = ParamValue(paramNames_[paramNo - 1u], fieldType, length, value);
}

SqlValue ParamValue(const std::string& name, std::uint16_t fieldType, std::uint32_t length, const void* value) {
  // A known type with a null value pointer gives SqlValue(), the value Bind takes for a missing
  // one.
  if (!IsKnownType(fieldType)) Fail(ORVEX_ERR_INVALIDFIELDTYPE, name);
  if (!value) return SqlValue();
  const auto* bytes = static_cast<const char*>(value);
  switch (fieldType) {
    case ORVEX_FT_STRING:
    case ORVEX_FT_MEMO:
    // Text types read the value up to its NUL; length is ignored.
    case ORVEX_FT_FMTMEMO: return SqlValue::OfText(bytes);
    case ORVEX_FT_BYTES:
    case ORVEX_FT_BLOB:
    // Binary types take exactly length bytes.
    case ORVEX_FT_GRAPHIC: return SqlValue::OfBlob(std::string(bytes, length));
    default: break;
  }
  // the others as a field of that type holds them
  std::vector<Field> one(1);
  // Other types go through a one-field record: PutValue writes the value as a field stores it and
  // RecordToSql reads it back as SQL.
  one[0].no = 1;
  one[0].name = name;
  one[0].type = fieldType;
  const auto* head = static_cast<const std::uint8_t*>(value);
  // For BCD the size is the value's first byte and the decimals the low six bits of its second.
  one[0].size = fieldType == ORVEX_FT_BCD ? head[0] : 255;
  one[0].decimals = fieldType == ORVEX_FT_BCD ? static_cast<std::uint16_t>(head[1] & 0x3F) : 0;
  if (fieldType == ORVEX_FT_BCD && (one[0].size < 1 || one[0].size > 64)) Fail(ORVEX_ERR_OUTOFRANGE, name);
  std::vector<std::uint8_t> rec(LayOut(one), 0);
  PutValue(one[0], rec.data(), value);
  return RecordToSql(one[0], rec.data());
}

void Statement::BindAll(sqlite3_stmt* st) const {
  // Clearing first leaves no value from an earlier execution bound.
  sqlite3_clear_bindings(st);
  for (std::size_t i = 0; i < paramValues_.size(); ++i) {
    // a copy of its own: the statement may outlive the values bound now
    const SqlValue& v = paramValues_[i];
    int at = static_cast<int>(i + 1);
    switch (v.kind) {
      case SqlValue::Text:
        sqlite3_bind_text(st, at, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
      case SqlValue::Blob:
        sqlite3_bind_blob(st, at, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
      default: Bind(st, at, v);
    }
  }
}

// A column maps to a field only when it comes straight from an attached table's records column of
// exactly that field name; expressions and other sources give nullptr.
std::vector<const Field*> Statement::Origins(sqlite3_stmt* st, int columns) const {
  std::vector<const Field*> out;
  for (int i = 0; i < columns; ++i) {
    const char* db = sqlite3_column_database_name(st, i);
    const char* table = sqlite3_column_table_name(st, i);
    const char* column = sqlite3_column_origin_name(st, i);
    const Field* f = nullptr;
    SqlSession::Table* t = db ? session_->BySchema(db) : nullptr;
    if (t && table && column && std::strcmp(table, "records") == 0)
      for (const Field& fd : t->file->Fields())
        if (fd.name == column) f = &fd;
    out.push_back(f);
  }
  return out;
}

OrvexHandle Statement::Execute() {
  if (!prepared_) Fail(ORVEX_ERR_NOTPREPARED);
  // a table replaced on disk since the prepare is attached again
  for (const SqlSession::TableRef& t : plan_.tables)
    if (!SqlSession::Unchanged(*t)) {
      std::vector<SqlValue> values = paramValues_;
      PrepareText(text_, engineSql_);
      if (values.size() == paramValues_.size()) paramValues_ = values;
      break;
    }
  // st_ is null when a previous answer took the statement.
  if (!st_) Compile();
  AnswerCursor::Holds holds;
  holds.tables = plan_.tables;  // attached, each under its table's lock, while the answer lives
  holds.target = plan_.target;
  const bool reads = sqlite3_stmt_readonly(st_) != 0;
  const int columns = sqlite3_column_count(st_);
  // Answers still reading hold an older view of the files, which this
  // statement would share: they are read to their end first.
  session_->FinishReaders();
  // Only a write with a target refolds, and before it steps.
  if (!reads && plan_.target) session_->Refold(*plan_.target);
  // inside a transaction a write that fails or is stopped undoes itself alone
  std::optional<SqlSession::Savepoint> savepoint;
  if (!reads && session_->InTransaction()) savepoint.emplace(*session_);

  // Any statement with result columns becomes an answer; the rest are stepped to the end here.
  if (columns > 0) {
    sqlite3_stmt* st = nullptr;
    std::optional<AnswerCursor::Live> live;
    int shown = columns;
    if (live_ && reads && !plan_.liveSql.empty()) {
      sqlite3_stmt* ls = session_->Prepare(plan_.liveSql);
      fw::TScopeFail drop([&] { sqlite3_finalize(ls); });
      // The live text has the row id as its extra last column.
      shown = sqlite3_column_count(ls) - 1;
      std::vector<const Field*> origins = Origins(ls, shown);
      AnswerCursor::Live l;
      l.table = plan_.liveTable;
      l.where = plan_.liveWhere;
      const auto& tf = plan_.liveTable->file->Fields();
      // Live only when the live text shows as many columns as the plain one and each comes
      // straight from a field of the live table's own schema.
      bool all = shown == columns;
      for (int i = 0; all && i < shown; ++i) {
        std::string_view db = sqlite3_column_database_name(ls, i) ? sqlite3_column_database_name(ls, i) : "";
        all = origins[static_cast<std::size_t>(i)] && db == plan_.liveTable->schema;
        // The map holds each column's field number, its distance from the start of the table's
        // field list.
        if (all) l.map.push_back(static_cast<std::size_t>(origins[static_cast<std::size_t>(i)] - tf.data()));
      }
      if (all) {
        st = ls;
        live = std::move(l);
      } else {
        sqlite3_finalize(ls);
        shown = columns;
      }
    }
    // The answer takes st_, so the next Execute compiles again.
    if (!st) {
      st = st_;
      st_ = nullptr;
    }
    fw::TScopeFail drop([&] { sqlite3_finalize(st); });
    BindAll(st);
    std::vector<const Field*> origins = Origins(st, shown);
    // Streaming needs a read, a live or streamable plan, and a field behind every shown column.
    bool stream = reads && (live || plan_.streamable) &&
                  std::all_of(origins.begin(), origins.end(), [](const Field* f) { return f != nullptr; });
    // the answer owns the statement from here on and finalizes it when it fails
    sqlite3_stmt* owned = std::exchange(st, nullptr);
    auto answer = std::make_unique<AnswerCursor>(session_, owned, origins, stream, std::move(live), std::move(holds));
    rowsAffected_ = reads ? -1 : sqlite3_changes(session_->Db());
    if (savepoint) savepoint->Release();
    if (!reads && plan_.target) session_->Wrote(*plan_.target);
    return TheHandles().Add(std::move(answer));
  }

  BindAll(st_);
  fw::TScopeExit reset([&] { sqlite3_reset(st_); });
  // The table the busy question names: the written one, else the first table read, else the
  // directory.
  const std::string busy = plan_.target       ? plan_.target->path.path
                           : plan_.tables.empty() ? session_->Directory()
                                                  : plan_.tables.front()->path.path;
  int rc;
  while ((rc = session_->Step(st_, busy, false)) == SQLITE_ROW) {
  }
  // The target lets a key violation name the written table.
  if (rc != SQLITE_DONE) session_->Fail(rc, plan_.target.get());
  // Only a write with a target reports a count; others report -1.
  rowsAffected_ = plan_.target ? sqlite3_changes(session_->Db()) : -1;
  if (savepoint) savepoint->Release();
  if (plan_.target) session_->Wrote(*plan_.target);
  return 0;
}

// Pairs of procedure name (the file name less ".sql") and file name, sorted; only regular files
// with names under 261 bytes count, and a directory that cannot be opened fails.
std::vector<std::pair<std::string, std::string>> ProcedureFiles(const std::string& directory) {
  std::vector<std::pair<std::string, std::string>> out;
  DIR* d = ::opendir(directory.c_str());
  if (!d) Fail(ORVEX_ERR_DIRNOTFOUND, directory);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    struct stat st;
    // stat follows links, so a link to a regular .sql file also counts.
    if (IsProcedureFile(name) && name.size() - 4 < 261 && ::stat((directory + "/" + name).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      out.emplace_back(name.substr(0, name.size() - 4), name);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvex
