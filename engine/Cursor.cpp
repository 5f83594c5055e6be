/*
 * Implements the engine's cursors. ListCursor walks a fixed list of record images, and
 * RecordCursor tracks blob handles opened on a cursor's records. TableCursor reads a SQLite-backed
 * table in the order of one index, keeping a batch read ahead plus a spare batch to read into.
 * Navigation serves rows from batch_ while BatchValid holds; otherwise Refill runs Fetch, which
 * runs Plan's queries from a Bound beside the current row. Position is Bof, Eof, On batch row
 * cur_, or Crack beside anchor_ with cur_ naming the row after the gap. Ranges and filters narrow
 * what Fetch, Count and SeqNo see. Posts write through SQL and leave the cursor on the posted row
 * alone.
 */
#include "Cursor.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"

namespace orvex {

namespace {

constexpr std::size_t kFirstBatch = 2;  // small after a move, so that searches stay cheap
// Upper limit on records read ahead in one batch.
constexpr std::size_t kMaxBatch = 512;

// How many records to read ahead for a caller that has taken run records in
// one direction since the cursor last moved: about the square root of
// kAhead times the run. A batch costs a statement, a record read ahead and
// never taken costs its decoding; this keeps both small against the run,
// whether the caller scans the whole table or stops at the next record.
constexpr std::size_t kAhead = 8;

// Smallest n from kFirstBatch up with (n+1)^2 > kAhead * run, capped at kMaxBatch. A run of 0 or 1
// gives 2, and a run of 32 gives 16, since 17^2 = 289 > 256. A run of 40000 gives 512.
std::size_t AheadLimit(std::size_t run) {
  std::size_t n = kFirstBatch;
  while (n < kMaxBatch && (n + 1) * (n + 1) <= kAhead * run) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- Cursor

void Cursor::Relative(std::int32_t offset, std::uint8_t* rec) {
  // Steps one record at a time and copies only the last into rec, so offset 3 runs Next, Next,
  // Next(rec). An EOF or BOF on the way stops there with its error.
  if (offset == 0) return Current(rec);
  for (std::int32_t i = offset; i > 0; --i) Next(i == 1 ? rec : nullptr);
  for (std::int32_t i = offset; i < 0; ++i) Prior(i == -1 ? rec : nullptr);
}

void ListCursor::Next(std::uint8_t* rec) {
  // pos_ runs from -1 (before the first) to size (after the last). Stepping off an end parks pos_
  // there and fails, so the opposite move returns to the first or last record. On an empty list
  // Next gives EOF at once.
  if (pos_ + 1 >= static_cast<long>(records_.size())) {
    pos_ = static_cast<long>(records_.size());
    Fail(ORVEX_ERR_EOF);
  }
  ++pos_;
  Current(rec);
}

void ListCursor::Prior(std::uint8_t* rec) {
  if (pos_ <= 0) {
    pos_ = -1;
    Fail(ORVEX_ERR_BOF);
  }
  --pos_;
  Current(rec);
}

void ListCursor::Current(std::uint8_t* rec) {
  if (pos_ < 0) Fail(ORVEX_ERR_BOF);
  if (pos_ >= static_cast<long>(records_.size())) Fail(ORVEX_ERR_EOF);
  // Each entry of records_ must hold at least recordSize_ bytes.
  if (rec) std::memcpy(rec, records_[static_cast<std::size_t>(pos_)].data(), recordSize_);
}

void ListCursor::Props(OrvexCursorProps& p) {
  // A list cursor reports only record size, read-only and kind; every other property stays zero.
  std::memset(&p, 0, sizeof p);
  p.recordSize = recordSize_;
  p.readOnly = 1;
  p.cursorKind = ORVEX_CURSOR_LIST;
}

// ---------------------------------------------------------------- RecordCursor

RecordCursor::~RecordCursor() {
  // Removes from the handle table every blob handle this cursor still owns.
  for (OrvexHandle h : blobs_) TheHandles().Remove(h);
}

const Field& RecordCursor::FieldAt(std::uint16_t fieldNo) const {
  // Field numbers are 1-based; 0 or one past the count is refused.
  if (fieldNo < 1 || fieldNo > Fields().size()) Fail(ORVEX_ERR_INVALIDFIELDNO, std::to_string(fieldNo));
  return Fields()[fieldNo - 1u];
}

Blob& RecordCursor::FindBlob(const std::uint8_t* rec, std::uint16_t fieldNo) {
  const Field& f = FieldAt(fieldNo);
  if (!f.IsBlob()) Fail(ORVEX_ERR_INVALIDFIELDTYPE, f.name);
  // The record's blob field holds a handle number, which must name a Blob this cursor opened for
  // this field, or BLOBNOTOPEN.
  auto* b = static_cast<Blob*>(TheHandles().Find(Load<std::uint32_t>(rec + f.offset), Kind::Blob));
  if (!b || b->cursor != Handle() || b->fieldNo != fieldNo) Fail(ORVEX_ERR_BLOBNOTOPEN, f.name);
  return *b;
}

Blob* RecordCursor::ChangedBlob(const std::uint8_t* rec, const Field& f) const {
  auto* b = static_cast<Blob*>(TheHandles().Find(Load<std::uint32_t>(rec + f.offset), Kind::Blob));
  // Null unless the field holds this cursor's blob for the field and the blob has changes, so a
  // post writes only changed blobs.
  return b && b->cursor == Handle() && b->fieldNo == f.no && b->modified ? b : nullptr;
}

void RecordCursor::OpenBlob(std::uint8_t* rec, std::uint16_t fieldNo, bool writable) {
  const Field& f = FieldAt(fieldNo);
  if (!f.IsBlob()) Fail(ORVEX_ERR_INVALIDFIELDTYPE, f.name);
  if (writable && !BlobsWritable()) Fail(ORVEX_ERR_READONLY, f.name);
  std::int64_t rowid = Load<std::int64_t>(rec);
  auto* open = static_cast<Blob*>(TheHandles().Find(Load<std::uint32_t>(rec + f.offset), Kind::Blob));
  // The same cursor, field and row reuse the open handle, only widening it to writable.
  if (open && open->cursor == Handle() && open->fieldNo == fieldNo && open->rowid == rowid) {
    open->writable = open->writable || writable;
    return;
  }
  auto blob = std::make_unique<Blob>(Handle(), fieldNo);
  blob->rowid = rowid;
  blob->writable = writable;
  // Row id 0, a record never posted, starts with no data.
  if (rowid != 0) blob->data = LoadBlob(rowid, f);
  // Reserved first, so push_back cannot throw after the handle is added and the handle is never
  // missing from blobs_.
  blobs_.reserve(blobs_.size() + 1);
  OrvexHandle h = TheHandles().Add(std::move(blob));
  blobs_.push_back(h);
  Store<std::uint32_t>(rec + f.offset, h);
}

void RecordCursor::FreeBlob(std::uint8_t* rec, std::uint16_t fieldNo) {
  Blob& b = FindBlob(rec, fieldNo);
  OrvexHandle h = b.Handle();
  blobs_.erase(std::remove(blobs_.begin(), blobs_.end(), h), blobs_.end());
  TheHandles().Remove(h);
  // Zeroes the field so the record no longer names the freed handle.
  Store<std::uint32_t>(rec + FieldAt(fieldNo).offset, 0);
}

// ---------------------------------------------------------------- TableCursor

TableCursor::TableCursor(std::shared_ptr<TableFile> table, bool readOnly, bool exclusive)
    : t_(std::move(table)), readOnly_(readOnly), exclusive_(exclusive) {
  // A writable cursor needs a writable table. The primary index, if any, sets the starting order,
  // and with none index_ stays null for natural order.
  if (!readOnly_) t_->RequireWritable();
  for (const IndexDef& x : t_->Indexes())
    if (x.primary) index_ = &x;
}


void TableCursor::Props(OrvexCursorProps& p) {
  std::memset(&p, 0, sizeof p);
  CopyText(p.tableName, sizeof p.tableName, t_->Name());
  CopyText(p.driverType, sizeof p.driverType, DriverName(t_->TableFormat()));
  p.fieldCount = static_cast<std::uint16_t>(t_->Fields().size());
  p.indexCount = static_cast<std::uint16_t>(t_->Indexes().size());
  p.vchkCount = static_cast<std::uint16_t>(t_->Checks().size());
  p.recordSize = t_->RecordSize();
  p.readOnly = readOnly_;
  p.exclusive = exclusive_;
  p.indexNo = index_ ? index_->no : 0;
  p.keyFieldCount = static_cast<std::uint16_t>(KeyCount());
  // Counts the blob fields, adding 1 for each.
  for (const Field& f : t_->Fields()) p.blobFieldCount = static_cast<std::uint16_t>(p.blobFieldCount + f.IsBlob());
  p.bookmarkSize = ORVEX_BOOKMARK_SIZE;
  p.cursorKind = ORVEX_CURSOR_TABLE;
  p.rangeActive = rangeStart_.set || rangeEnd_.set;
  p.protectedFlag = t_->ProtectedFlag();
}

// ---------------------------------------------------------------- keys and order

std::vector<SqlValue> TableCursor::KeyOf(const std::uint8_t* rec, std::size_t m) const {
  std::vector<SqlValue> key;
  key.reserve(m);
  // The first m fields of the current index, taken from a record image; needs index_.
  for (std::size_t k = 0; k < m; ++k) key.push_back(RecordToSql(t_->Fields()[index_->fields[k]], rec));
  return key;
}

// A bound just past batch row i: its full key and row id, exclusive, so reading on from it skips
// that row.
TableCursor::Bound TableCursor::RowBound(Batch& from, std::size_t i) {
  Bound b;
  b.set = true;
  b.values = KeyOf(Row(from, i), KeyCount());
  b.hasRowid = true;
  b.rowid = from.ids[i];
  b.inclusive = false;
  return b;
}

// In the cursor's order, over the values both have.
int TableCursor::CompareKey(const std::vector<SqlValue>& a, const std::vector<SqlValue>& b) const {
  // Compares only as many values as the shorter key has, so a prefix equals every key it begins. A
  // descending index flips the sign.
  std::size_t m = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < m; ++k) {
    int c = CompareValues(a[k], b[k], Folds(k), t_->Rule());
    if (c != 0) return Descending() ? -c : c;
  }
  return 0;
}

// Where reading really starts: not before the range.
TableCursor::Bound TableCursor::Clamp(bool forward, const Bound& from) const {
  // Forward reading starts at the range start, and backward reading at the range end.
  const Bound& r = forward ? rangeStart_ : rangeEnd_;
  if (!r.set) return from;
  if (!from.set) return r;
  int c = CompareKey(from.values, r.values);
  // Negated backward, so c < 0 always means from lies outside the range.
  if (!forward) c = -c;
  if (c < 0) return r;
  if (c > 0) return from;
  // Equal on shared values: a shorter inclusive from begins at the head of the range's group, so
  // the range is used. A shorter exclusive one already skips past it. Otherwise an exclusive range
  // start lies at or past from.
  bool useRange = from.values.size() < r.values.size() ? from.inclusive : !r.inclusive;
  return useRange ? r : from;
}

bool TableCursor::BeyondRange(bool forward, const std::uint8_t* row) const {
  // The far end for the direction; the row's key is cut to the bound's length, and equality passes
  // only an inclusive bound.
  const Bound& r = forward ? rangeEnd_ : rangeStart_;
  if (!r.set) return false;
  int c = CompareKey(KeyOf(row, r.values.size()), r.values);
  if (!forward) c = -c;
  return c > 0 || (c == 0 && !r.inclusive);
}

bool TableCursor::InRange(const std::uint8_t* row) const { return !BeyondRange(true, row) && !BeyondRange(false, row); }

// The queries that together give the records after (forward) or before a
// bound, in the cursor's order: the records of the bound's own key values
// past its row id, then for each shorter prefix of the key the records
// equal on that prefix and beyond on the next field. Each is a range of one
// index, so reading from anywhere costs a seek, not a scan.
template <typename Run>
void TableCursor::Plan(bool forward, const Bound& b, Run&& run) const {
  // asc is the SQL sort direction: forward reading in a descending index reads descending.
  bool asc = forward != Descending();
  std::size_t m = b.values.size();
  if (b.hasRowid) {
    // Keyed on the row id itself, no other record shares the bound's key.
    if (!(KeyIsRowId() && m == 1 && !b.inclusive))
      run(m, Tail::RowCmp, asc ? (b.inclusive ? ">=" : ">") : (b.inclusive ? "<=" : "<"), nullptr);
  } else if (m == 0) {
    // No key values: one query of the whole index, limited only by filters.
    run(0, Tail::None, "", nullptr);
    return;
  } else if (b.inclusive && b.values[m - 1].kind != SqlValue::Null) {
    // at or beyond the last value: one range
    run(m - 1, Tail::Cmp, asc ? ">=" : "<=", &b.values[m - 1]);
    // Descending, NULLs sort after every value and fail "<=", so they are read as a query of their
    // own.
    if (!asc) run(m - 1, Tail::IsNull, "", nullptr);
    // The last field is covered by those queries, so only shorter prefixes remain.
    --m;
  } else if (b.inclusive) {
    // An inclusive bound ending in NULL reads every record of its full key, matched with IS.
    run(m, Tail::None, "", nullptr);
  }
  // Longest prefix first, e.g. ascending past (3,'b') row id 7: key (3,'b') with row id > 7, then
  // 3 with 'b' < second field, then 3 < first field. Ascending past NULL means NOT NULL, since
  // SQLite sorts NULL first. Descending past NULL yields nothing.
  for (std::size_t j = m; j-- > 0;) {
    const SqlValue& v = b.values[j];
    if (asc) {
      if (v.kind == SqlValue::Null)
        run(j, Tail::NotNull, "", nullptr);
      else
        run(j, Tail::Cmp, ">", &v);
    } else if (v.kind != SqlValue::Null) {
      run(j, Tail::Cmp, "<", &v);
      run(j, Tail::IsNull, "", nullptr);
    }
  }
}

// eq leading fields are matched with IS, so NULL equals NULL. The tail condition applies to the
// next field or the row id, and the SQL filter is added in parentheses. Ordering is by every key
// field, then the row id, all in one direction. Folded fields use their folded column.
std::string TableCursor::QuerySql(bool count, bool asc, std::size_t eq, Tail tail, const char* op) const {
  auto column = [&](std::size_t k) -> const std::string& {
    return Folds(k) ? t_->FoldedColumn(index_->fields[k]) : t_->Column(index_->fields[k]);
  };
  std::string sql = count ? "SELECT count(*) FROM records" : "SELECT " + t_->SelectList() + " FROM records";
  std::string where;
  auto add = [&](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
  for (std::size_t k = 0; k < eq; ++k) add(column(k) + " IS ?");
  switch (tail) {
    case Tail::None: break;
    case Tail::Cmp: add(column(eq) + " " + op + " ?"); break;
    case Tail::NotNull: add(column(eq) + " IS NOT NULL"); break;
    case Tail::IsNull: add(column(eq) + " IS NULL"); break;
    case Tail::RowCmp: add(t_->RowId() + " " + op + " ?"); break;
  }
  if (!filterSql_.empty()) add("(" + filterSql_ + ")");
  sql += where;
  if (count) return sql;
  const char* dir = asc ? "" : " DESC";
  sql += " ORDER BY ";
  for (std::size_t k = 0; k < KeyCount(); ++k) sql += column(k) + dir + ", ";
  return sql + t_->RowId() + dir + " LIMIT ?";
}

// Caches a statement per key packing every input of QuerySql: count bit 0, direction bit 1, eq
// from bit 2, tail from 7, operator from 10, index number from 13, collation folding at 24. ops
// maps the empty text to 0.
sqlite3_stmt* TableCursor::Query(bool count, bool asc, std::size_t eq, Tail tail, const char* op) {
  static const char* const ops[] = {"", ">", ">=", "<", "<="};
  std::uint32_t opNo = 0;
  while (opNo < 4 && std::strcmp(ops[opNo], op) != 0) ++opNo;
  std::uint32_t key = (count ? 1u : 0u) | (asc ? 2u : 0u) | static_cast<std::uint32_t>(eq) << 2 |
                      static_cast<std::uint32_t>(tail) << 7 | opNo << 10 | (index_ ? index_->no : 0u) << 13 |
                      (t_->FoldsByCollation() ? 1u : 0u) << 24;
  // With an SQL filter, statements are cached in filterQueries_ and prepared with PrepareOwn,
  // apart from the shared cache.
  if (!filterSql_.empty()) {
    sqlite3_stmt* own = filterQueries_.Find(key);
    return own ? own : filterQueries_.Add(key, t_->PrepareOwn(QuerySql(count, asc, eq, tail, op)));
  }
  auto it = queries_.find(key);
  if (it != queries_.end()) return it->second;
  sqlite3_stmt* st = t_->Prepare(QuerySql(count, asc, eq, tail, op));
  queries_.emplace(key, st);
  return st;
}

void TableCursor::AppendRow(sqlite3_stmt* st, Batch& out) {
  std::uint32_t size = t_->RecordSize();
  // Buffers grow on demand and never shrink, so a batch refilled later reuses its memory.
  if (out.data.size() < (out.n + 1) * size) out.data.resize((out.n + 1) * size);
  if (out.ids.size() < out.n + 1) out.ids.resize(out.n + 1);
  std::uint8_t* rec = out.data.data() + out.n * size;
  // Column 0 is the row id, stored at offset 0 of the image; column i + 1 is field i.
  std::int64_t id = sqlite3_column_int64(st, 0);
  Store<std::int64_t>(rec, id);
  const auto& fields = t_->Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) ColumnToRecord(st, static_cast<int>(i + 1), fields[i], rec, t_->Path());
  out.ids[out.n++] = id;
}

// Binds the values of one of Plan's queries as the file compares them;
// bound keeps them (bound in place) until the statement is done. Returns
// the next parameter's number.
int TableCursor::BindPlanStep(sqlite3_stmt* st, const Bound& from, std::size_t eq, Tail tail, const SqlValue* v,
                              std::vector<SqlValue>& bound) const {
  bound.reserve(eq + 1);
  // Folded fields bind their folded form, matching the folded column QuerySql compares.
  for (std::size_t k = 0; k < eq; ++k) bound.push_back(Folds(k) ? t_->Folded(from.values[k]) : from.values[k]);
  if (tail == Tail::Cmp) bound.push_back(Folds(eq) ? t_->Folded(*v) : *v);
  int p = 1;
  for (const SqlValue& b : bound) Bind(st, p++, b);
  if (tail == Tail::RowCmp) sqlite3_bind_int64(st, p++, from.rowid);
  return p;
}

// Runs Plan's steps one after another in one read transaction until limit rows pass or a row lies
// beyond the range. Each step only asks for the rows still missing.
void TableCursor::Fetch(bool forward, const Bound& from, std::size_t limit, Batch& out) {
  out.n = 0;
  out.endAfter = out.endBefore = false;
  bool asc = forward != Descending();
  bool done = false;
  TableFile::ReadTransaction read(*t_, FoldedOrder());
  Plan(forward, from, [&](std::size_t eq, Tail tail, const char* op, const SqlValue* v) {
    if (done) return;
    sqlite3_stmt* st = Query(false, asc, eq, tail, op);
    StmtUse use(st);
    std::vector<SqlValue> bound;
    int p = BindPlanStep(st, from, eq, tail, v, bound);
    p = BindFilter(st, p);
    // Records that filters test here do not count towards the limit.
    sqlite3_bind_int64(st, p, residual_.empty() ? static_cast<sqlite3_int64>(limit - out.n) : -1);
    // With residual filters LIMIT is -1, which SQLite takes as no limit, and this loop stops at
    // limit passing rows.
    while (t_->Step(st)) {
      AppendRow(st, out);
      // A row beyond the range ends the whole read, since later plan steps lie further on.
      if (BeyondRange(forward, Row(out, out.n - 1))) {
        --out.n;
        done = true;
        return;
      }
      if (!residual_.empty() && !PassesResidual(Row(out, out.n - 1))) {
        --out.n;
        continue;
      }
      if (out.n == limit) {
        done = true;
        return;
      }
    }
  });
  t_->Refresh();
  out.generation = t_->Generation();
  // Fewer rows than asked means the reading direction ran out. endBefore or endAfter lets
  // navigation fail there without another query.
  bool exhausted = out.n < limit;
  if (!forward) {
    std::uint32_t size = t_->RecordSize();
    std::vector<std::uint8_t> tmp(size);
    // Backward rows arrive nearest first and are reversed in place, so every batch runs in the
    // cursor's order.
    for (std::size_t i = 0, j = out.n; i + 1 < j; ++i, --j) {
      std::memcpy(tmp.data(), Row(out, i), size);
      std::memcpy(Row(out, i), Row(out, j - 1), size);
      std::memcpy(Row(out, j - 1), tmp.data(), size);
      std::swap(out.ids[i], out.ids[j - 1]);
    }
    out.endBefore = exhausted;
  } else {
    out.endAfter = exhausted;
  }
}

// Sums count(*) over the same plan steps Fetch would read; the steps cover disjoint records, so
// each record is counted once.
std::uint64_t TableCursor::CountFrom(bool forward, const Bound& from) {
  std::uint64_t total = 0;
  Plan(forward, from, [&](std::size_t eq, Tail tail, const char* op, const SqlValue* v) {
    sqlite3_stmt* st = Query(true, forward != Descending(), eq, tail, op);
    StmtUse use(st);
    std::vector<SqlValue> bound;
    BindFilter(st, BindPlanStep(st, from, eq, tail, v, bound));
    if (t_->Step(st)) total += static_cast<std::uint64_t>(sqlite3_column_int64(st, 0));
  });
  return total;
}

// Reads into spare_ and then swaps, so batch_ is untouched if Fetch throws. The read-ahead grows
// with the current run.
void TableCursor::Refill(bool forward, const Bound& from) {
  Fetch(forward, Clamp(forward, from), AheadLimit(run_), spare_);
  std::swap(batch_, spare_);
}

// Reads one row by id into out; false when no row has that id.
bool TableCursor::ReadRow(std::int64_t rowid, Batch& out) {
  out.n = 0;
  out.endAfter = out.endBefore = false;
  sqlite3_stmt* st = t_->Prepare("SELECT " + t_->SelectList() + " FROM records WHERE " + t_->RowId() + " = ?");
  {
    StmtUse use(st);
    sqlite3_bind_int64(st, 1, rowid);
    if (t_->Step(st)) AppendRow(st, out);
  }
  t_->Refresh();
  out.generation = t_->Generation();
  return out.n == 1;
}

// The cursor on one record whose image is known, as after a post.
void TableCursor::OnSingleRow(const std::uint8_t* image, std::int64_t rowid) {
  std::uint32_t size = t_->RecordSize();
  if (spare_.data.size() < size) spare_.data.resize(size);
  if (spare_.ids.empty()) spare_.ids.resize(1);
  std::uint8_t* row = spare_.data.data();
  std::memcpy(row, image, size);
  Store<std::int64_t>(row, rowid);
  for (const Field& f : t_->Fields())
    if (f.IsBlob()) Store<std::uint64_t>(row + f.offset, 0);  // blobs opened on the caller's buffer stay its own
  spare_.ids[0] = rowid;
  spare_.n = 1;
  spare_.generation = t_->Generation();
  spare_.endAfter = spare_.endBefore = false;
  // The posted row is the only record of its batch, with the cursor On it and a new run.
  std::swap(batch_, spare_);
  pos_ = Pos::On;
  cur_ = 0;
  run_ = 0;
}

void TableCursor::Deliver(std::size_t i, std::uint8_t* rec) {
  pos_ = Pos::On;
  cur_ = i;
  crackDeleted_ = false;
  // The copy into rec is optional; the position moves either way.
  if (rec) std::memcpy(rec, Row(batch_, i), t_->RecordSize());
}

// ---------------------------------------------------------------- navigation

void TableCursor::SetToBegin() {
  pos_ = Pos::Bof;
  run_ = 0;
}

void TableCursor::SetToEnd() {
  pos_ = Pos::Eof;
  run_ = 0;
}

// A record taken in a direction: the run goes on, or a turn starts a new one.
void TableCursor::Take(bool forward) {
  if (forward != runForward_) run_ = 0;
  runForward_ = forward;
  ++run_;
}

void TableCursor::NextRaw(std::uint8_t* rec) {
  // From Bof the bound is unset, so Clamp starts at the range start or at the first record. From
  // On, the next held row or a known end answers without a query. From Crack, cur_ is the row
  // after the gap.
  Take(true);
  Bound from;
  bool valid = BatchValid();
  switch (pos_) {
    case Pos::Eof: Fail(ORVEX_ERR_EOF);
    case Pos::Bof: break;
    case Pos::On:
      if (valid && cur_ + 1 < batch_.n) return Deliver(cur_ + 1, rec);
      if (valid && batch_.endAfter) {
        pos_ = Pos::Eof;
        Fail(ORVEX_ERR_EOF);
      }
      // Past the batch end, reading resumes just after the current row.
      from = RowBound(cur_);
      break;
    case Pos::Crack:
      if (valid && cur_ < batch_.n) return Deliver(cur_, rec);
      if (valid && batch_.endAfter) {
        pos_ = Pos::Eof;
        Fail(ORVEX_ERR_EOF);
      }
      from = anchor_;
      break;
  }
  Refill(true, from);
  if (batch_.n == 0) {
    pos_ = Pos::Eof;
    Fail(ORVEX_ERR_EOF);
  }
  Deliver(0, rec);
}

void TableCursor::PriorRaw(std::uint8_t* rec) {
  Take(false);
  Bound from;
  bool valid = BatchValid();
  switch (pos_) {
    case Pos::Bof: Fail(ORVEX_ERR_BOF);
    case Pos::Eof: break;
    case Pos::On:
      if (valid && cur_ > 0) return Deliver(cur_ - 1, rec);
      if (valid && batch_.endBefore) {
        pos_ = Pos::Bof;
        Fail(ORVEX_ERR_BOF);
      }
      from = RowBound(cur_);
      break;
    case Pos::Crack:
      // In a crack cur_ is the row after the gap, so the row before it is cur_ - 1.
      if (valid && cur_ > 0 && cur_ <= batch_.n) return Deliver(cur_ - 1, rec);
      if (valid && cur_ == 0 && batch_.endBefore) {
        pos_ = Pos::Bof;
        Fail(ORVEX_ERR_BOF);
      }
      from = anchor_;
      // Backward from a crack, the records at the anchor itself lie after the gap, so the anchor
      // is made exclusive.
      from.inclusive = false;
      break;
  }
  Refill(false, from);
  if (batch_.n == 0) {
    pos_ = Pos::Bof;
    Fail(ORVEX_ERR_BOF);
  }
  Deliver(batch_.n - 1, rec);
}

void TableCursor::Current(std::uint8_t* rec) {
  switch (pos_) {
    case Pos::Bof: Fail(ORVEX_ERR_BOF);
    case Pos::Eof: Fail(ORVEX_ERR_EOF);
    case Pos::Crack: Fail(crackDeleted_ ? ORVEX_ERR_RECDELETED : ORVEX_ERR_NOCURRREC);
    case Pos::On: break;
  }
  t_->Refresh();
  // A batch no longer valid is not trusted. The row is reread by id, and a row gone since then
  // leaves a crack at its place.
  if (!BatchValid()) {
    std::int64_t id = batch_.ids[cur_];
    if (!ReadRow(id, spare_)) {
      anchor_ = RowBound(cur_);
      pos_ = Pos::Crack;
      crackDeleted_ = true;
      // Dropping the held rows makes the next move read from the anchor.
      batch_.n = 0;
      Fail(ORVEX_ERR_RECDELETED);
    }
    std::swap(batch_, spare_);
    cur_ = 0;
  }
  RequirePasses(batch_, cur_);
  Deliver(cur_, rec);
}

void TableCursor::ForceReread() {
  t_->Poll();
  // Held rows and the cached count go, so the next read and Count query again.
  batch_.n = 0;
  countValid_ = false;
}

// A count is dear, so it is kept until the table changes; whether it did is
// asked of the file each time.
std::uint32_t TableCursor::Count() {
  t_->Poll();
  t_->Refresh();
  // Filters tested record by record cannot be counted in SQL, so CountPassing counts them.
  if (!residual_.empty() || !callbacks_.empty()) return CountPassing();
  if (countValid_ && countGeneration_ == t_->Generation()) return count_;
  TableFile::ReadTransaction read(*t_, FoldedOrder());
  // Records from the range start, less those past the end, counted from the end bound with its
  // inclusiveness flipped; 100 from the start and 30 beyond the end give 70.
  std::uint64_t total = CountFrom(true, rangeStart_);
  if (rangeEnd_.set) {
    Bound after = rangeEnd_;
    after.inclusive = !rangeEnd_.inclusive;
    std::uint64_t beyond = CountFrom(true, after);
    total = total > beyond ? total - beyond : 0;
  }
  // Capped at UINT32_MAX to fit the result.
  count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
  t_->Refresh();
  countValid_ = true;
  countGeneration_ = t_->Generation();
  return count_;
}

// The records before the current one, less those before the range.
std::uint32_t TableCursor::SeqNo() {
  switch (pos_) {
    case Pos::Bof: Fail(ORVEX_ERR_BOF);
    case Pos::Eof: Fail(ORVEX_ERR_EOF);
    case Pos::Crack: Fail(crackDeleted_ ? ORVEX_ERR_RECDELETED : ORVEX_ERR_NOCURRREC);
    case Pos::On: break;
  }
  // Filters that SQLite tests count with the records; those tested on the
  // records one by one leave nothing to count through the index.
  if (!residual_.empty() || !callbacks_.empty()) Fail(ORVEX_ERR_NOTSUPPORTED, "record numbers under these filters");
  TableFile::ReadTransaction read(*t_, FoldedOrder());
  // Counts backward from the current row, less those before the range start with its inclusiveness
  // flipped. Adding 1 makes the number 1-based: 12 before, of which 2 lie before the range, gives
  // 11.
  std::uint64_t before = CountFrom(false, RowBound(cur_));
  if (rangeStart_.set) {
    Bound outside = rangeStart_;
    outside.inclusive = !rangeStart_.inclusive;
    std::uint64_t skipped = CountFrom(false, outside);
    before = before > skipped ? before - skipped : 0;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(before + 1, UINT32_MAX));
}

// ---------------------------------------------------------------- records

void TableCursor::InitRecord(std::uint8_t* rec) const {
  // Zeroes the image, marks every field blank, then writes check defaults.
  std::memset(rec, 0, t_->RecordSize());
  for (const Field& f : t_->Fields()) SetBlank(f, rec, true);
  for (const CheckDef& c : t_->Checks())
    if (c.desc.hasDefault) PutValue(t_->Fields()[c.field], rec, c.desc.defaultValue);
}

// Checks a record and posts it: insert, or modify of the current record.
void TableCursor::WriteRecord(std::uint8_t* rec, Post post) {
  const bool insert = post == Post::Insert;
  if (readOnly_) Fail(ORVEX_ERR_READONLY, t_->Path());
  if (!insert && pos_ != Pos::On) Fail(pos_ == Pos::Crack && crackDeleted_ ? ORVEX_ERR_RECDELETED : ORVEX_ERR_NOCURRREC);
  const auto& fields = t_->Fields();
  std::vector<SqlValue> values(fields.size());
  std::vector<Blob*> blobs(fields.size(), nullptr);
  // A blob is blank by its changed data; unchanged, as the record holds it,
  // which an insert does not.
  std::vector<bool> blanks(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.IsBlob()) {
      blobs[i] = ChangedBlob(rec, f);
      blanks[i] = blobs[i] ? blobs[i]->data.empty() : (insert || IsBlank(f, rec));
      if (blobs[i] && !blanks[i])
        values[i] = f.type == ORVEX_FT_MEMO ? SqlValue::OfText(blobs[i]->data) : SqlValue::OfBlob(blobs[i]->data);
    } else {
      values[i] = RecordToSql(f, rec);
      blanks[i] = values[i].kind == SqlValue::Null;
    }
    // Autoinc fields skip required checks, since the row id fills them.
    if (f.type == ORVEX_FT_AUTOINC) continue;
    if (blanks[i] && f.required) Fail(ORVEX_ERR_REQUIRED, f.name);
  }
  for (const CheckDef& c : t_->Checks()) {
    const Field& f = fields[c.field];
    const SqlValue& v = values[c.field];
    if (blanks[c.field]) {
      if (c.desc.required && f.type != ORVEX_FT_AUTOINC) Fail(ORVEX_ERR_REQUIRED, f.name);
      continue;
    }
    // Min and max compare unfolded, and a blank value skips them.
    if (c.min.kind != SqlValue::Null && CompareValues(v, c.min, false) < 0) Fail(ORVEX_ERR_MINVAL, f.name);
    if (c.max.kind != SqlValue::Null && CompareValues(v, c.max, false) > 0) Fail(ORVEX_ERR_MAXVAL, f.name);
  }

  // Each field's value, then the folded keys, in the order of the columns written.
  std::string sql;
  std::vector<SqlValue> bound;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A modify writes no autoinc column and no blob without changes, keeping what the row holds.
    if (!insert && (fields[i].type == ORVEX_FT_AUTOINC || (fields[i].IsBlob() && !blobs[i]))) continue;
    sql += (sql.empty() ? "" : ", ") + t_->Column(i) + (insert ? "" : " = ?");
    bound.push_back(fields[i].type == ORVEX_FT_AUTOINC ? SqlValue() : values[i]);  // the row id: assigned on insert
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (t_->FoldColumn(i).empty()) continue;
    sql += ", " + t_->FoldColumn(i) + (insert ? "" : " = ?");
    bound.push_back(t_->Folded(values[i]));
  }
  if (insert) {
    std::string marks;
    for (std::size_t k = 0; k < bound.size(); ++k) marks += k ? ", ?" : "?";
    sql = "INSERT INTO records(" + sql + ") VALUES(" + marks + ")";
  } else {
    if (sql.empty()) sql = t_->Column(0) + " = " + t_->Column(0);  // nothing changed but the record must exist
    sql = "UPDATE records SET " + sql + " WHERE " + t_->RowId() + " = ?";
  }
  // id and old come from the current batch row before anything is written.
  std::int64_t id = insert ? 0 : batch_.ids[cur_];
  Bound old;
  if (!insert) old = RowBound(cur_);
  TableFile::WriteTransaction write(*t_);
  // Runs inside the write transaction, before the statement steps.
  CheckFoldedUnique(values, insert ? nullptr : &old);
  {
    sqlite3_stmt* st = t_->Prepare(sql);
    StmtUse use(st);
    int p = 1;
    for (const SqlValue& v : bound) Bind(st, p++, v);  // bound in place: the statement reads the value when it steps
    if (!insert) sqlite3_bind_int64(st, p, id);
    t_->Step(st);
    if (insert) {
      id = sqlite3_last_insert_rowid(sqlite3_db_handle(st));
    } else if (sqlite3_changes(sqlite3_db_handle(st)) == 0) {
      anchor_ = old;
      pos_ = Pos::Crack;
      crackDeleted_ = true;
      t_->Changed();
      Fail(ORVEX_ERR_RECDELETED);
    }
  }
  write.Commit();
  // After commit the image gets the row id at offset 0, and any autoinc field gets it as a 32-bit
  // value.
  Store<std::int64_t>(rec, id);
  if (t_->AutoIncField() >= 0) {
    const Field& f = fields[static_cast<std::size_t>(t_->AutoIncField())];
    Store<std::int32_t>(rec + f.offset, static_cast<std::int32_t>(id));
    SetBlank(f, rec, false);
  }
  // Posted blobs now belong to the row and count as unchanged.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!blobs[i]) continue;
    blobs[i]->rowid = id;
    blobs[i]->modified = false;
    SetBlank(fields[i], rec, blobs[i]->data.empty());
  }
  OnSingleRow(rec, id);
}

// A unique index that folds case is kept unique here: SQLite cannot, as
// other writers leave their rows' folded keys to the engine. A post that
// leaves a record's key as it was passes, so that a duplicate another tool
// made does not stop the records' other changes.
void TableCursor::CheckFoldedUnique(const std::vector<SqlValue>& values, const Bound* old) {
  for (const IndexDef& x : t_->Indexes()) {
    // Only unique indexes with at least one folding field.
    if (!x.unique || std::find(x.folds.begin(), x.folds.end(), true) == x.folds.end()) continue;
    std::vector<SqlValue> key;
    bool same = old != nullptr;
    for (std::size_t k = 0; k < x.fields.size(); ++k) {
      const SqlValue& v = values[x.fields[k]];
      if (v.kind == SqlValue::Null) break;  // as SQLite: a blank never clashes
      if (same) {
        SqlValue before = RecordToSql(t_->Fields()[x.fields[k]], Row(batch_, cur_));
        same = CompareValues(v, before, x.folds[k], t_->Rule()) == 0;
      }
      key.push_back(x.folds[k] ? t_->Folded(v) : v);
    }
    // A key with a blank field, or one a modify leaves as it was, is not checked.
    if (key.size() < x.fields.size() || same) continue;
    std::string sql = "SELECT 1 FROM records WHERE ";
    for (std::size_t k = 0; k < x.fields.size(); ++k) {
      std::size_t i = x.fields[k];
      sql += (k ? " AND " : "") + (x.folds[k] ? t_->FoldedColumn(i) : t_->Column(i)) + " = ?";
    }
    // A modify excludes its own row from the clash search.
    if (old) sql += " AND " + t_->RowId() + " <> ?";
    sqlite3_stmt* st = t_->Prepare(sql + " LIMIT 1");
    StmtUse use(st);
    int p = 1;
    for (const SqlValue& v : key) Bind(st, p++, v);
    if (old) sqlite3_bind_int64(st, p, old->rowid);
    if (t_->Step(st)) Fail(ORVEX_ERR_KEYVIOL, t_->KeyDetail(x.fields));
  }
}

void TableCursor::Insert(std::uint8_t* rec) { WriteRecord(rec, Post::Insert); }

void TableCursor::Modify(std::uint8_t* rec) { WriteRecord(rec, Post::Modify); }

void TableCursor::Delete() {
  if (readOnly_) Fail(ORVEX_ERR_READONLY, t_->Path());
  if (pos_ != Pos::On) Fail(pos_ == Pos::Crack && crackDeleted_ ? ORVEX_ERR_RECDELETED : ORVEX_ERR_NOCURRREC);
  Bound old = RowBound(cur_);
  t_->Hold().RequirePresent();
  sqlite3_stmt* st = t_->Prepare("DELETE FROM records WHERE " + t_->RowId() + " = ?");
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, old.rowid);
  t_->Step(st);
  // No row deleted means another writer removed it first.
  bool gone = sqlite3_changes(sqlite3_db_handle(st)) == 0;
  t_->Changed();
  // Either way the cursor sits in a crack at the row's place, so Next and Prior go on from its
  // neighbours.
  anchor_ = old;
  pos_ = Pos::Crack;
  crackDeleted_ = gone;
  if (gone) Fail(ORVEX_ERR_RECDELETED);
}

void TableCursor::Empty() {
  if (readOnly_) Fail(ORVEX_ERR_READONLY, t_->Path());
  t_->Empty();
  SetToBegin();
}

void TableCursor::Pack(bool rebuildIndexes) {
  // Packing needs exclusive use as well as a writable cursor.
  if (!exclusive_) Fail(ORVEX_ERR_NEEDEXCLUSIVE, t_->Path());
  if (readOnly_) Fail(ORVEX_ERR_READONLY, t_->Path());
  t_->Pack(rebuildIndexes);
  SetToBegin();
}

// ---------------------------------------------------------------- bookmarks

void TableCursor::GetBookmark(std::uint8_t* bookmark) {
  if (pos_ != Pos::On) Fail(ORVEX_ERR_NOCURRREC);
  // Row id in bytes 0-7, the magic in bytes 8-11, the rest zeroed.
  std::memset(bookmark, 0, ORVEX_BOOKMARK_SIZE);
  Store<std::int64_t>(bookmark, batch_.ids[cur_]);
  Store<std::uint32_t>(bookmark + 8, ORVEX_BOOKMARK_MAGIC);
}

std::int64_t TableCursor::BookmarkRow(const std::uint8_t* bookmark) const {
  // Valid only with the magic, zero in bytes 12-15 and a positive row id.
  if (Load<std::uint32_t>(bookmark + 8) != ORVEX_BOOKMARK_MAGIC || Load<std::uint32_t>(bookmark + 12) != 0 ||
      Load<std::int64_t>(bookmark) <= 0)
    Fail(ORVEX_ERR_INVALIDBOOKMARK);
  return Load<std::int64_t>(bookmark);
}

void TableCursor::SetToBookmark(const std::uint8_t* bookmark) {
  std::int64_t id = BookmarkRow(bookmark);
  t_->Refresh();
  run_ = 0;
  // A record the cursor holds read ahead is as fresh as its neighbours, which
  // the next reads give from the same batch: it is not read again.
  if (BatchValid()) {
    const auto ids = batch_.ids.begin(), end = ids + static_cast<std::ptrdiff_t>(batch_.n);
    const auto held = std::find(ids, end, id);
    if (held != end) {
      const auto i = static_cast<std::size_t>(held - ids);
      RequirePasses(batch_, i);
      return Deliver(i, nullptr);
    }
  }
  // Not held: read by id. A missing row gives RECDELETED, and a row outside the range gives
  // RECNOTFOUND.
  if (!ReadRow(id, spare_)) Fail(ORVEX_ERR_RECDELETED);
  if (!InRange(Row(spare_, 0))) Fail(ORVEX_ERR_RECNOTFOUND);
  RequirePasses(spare_, 0);
  std::swap(batch_, spare_);
  Deliver(0, nullptr);
}

int TableCursor::CompareBookmarks(const std::uint8_t* a, const std::uint8_t* b) {
  std::int64_t ia = BookmarkRow(a), ib = BookmarkRow(b);
  if (ia == ib) return 0;
  // A batch of its own: a filter callback may compare while the cursor
  // holds the record under test in spare_.
  Batch row;
  std::vector<SqlValue> ka, kb;
  if (!ReadRow(ia, row)) Fail(ORVEX_ERR_RECDELETED);
  ka = KeyOf(Row(row, 0), KeyCount());
  if (!ReadRow(ib, row)) Fail(ORVEX_ERR_RECDELETED);
  kb = KeyOf(Row(row, 0), KeyCount());
  // Keys decide first.
  int c = CompareKey(ka, kb);
  if (c != 0) return c;
  c = ia < ib ? -1 : 1;  // the row id breaks ties, reversed with the rest in a descending index
  return Descending() ? -c : c;
}

// ---------------------------------------------------------------- indexes, keys, ranges

const IndexDef* TableCursor::FindIndex(const char* name) const {
  // No name means the primary index, or null for natural order when there is none. Names compare
  // folded.
  if (!name || !*name) {
    for (const IndexDef& x : t_->Indexes())
      if (x.primary) return &x;
    return nullptr;
  }
  for (const IndexDef& x : t_->Indexes())
    if (FoldedCompare(x.name, name) == 0) return &x;
  Fail(ORVEX_ERR_NOSUCHINDEX, name);
}

const IndexDef* TableCursor::FindIndexForFields(const std::vector<std::uint16_t>& fieldNos) const {
  // Given field numbers are 1-based and index fields 0-based. An index of exactly those fields
  // wins over one that only begins with them, so {2,3} picks fields [1,2] before [1,2,4].
  auto begins = [&](const IndexDef& x) {
    if (x.fields.size() < fieldNos.size()) return false;
    for (std::size_t k = 0; k < fieldNos.size(); ++k)
      if (x.fields[k] + 1 != fieldNos[k]) return false;
    return true;
  };
  for (const IndexDef& x : t_->Indexes())
    if (x.fields.size() == fieldNos.size() && begins(x)) return &x;
  for (const IndexDef& x : t_->Indexes())
    if (begins(x)) return &x;
  std::string list;
  for (std::uint16_t no : fieldNos) list += (list.empty() ? "" : ";") + std::to_string(no);
  Fail(ORVEX_ERR_NOSUCHINDEX, "fields " + list);
}

void TableCursor::SwitchToIndex(const IndexDef* index, bool stayOnCurrent) {
  // With stayOnCurrent, the current record's image is taken from the batch or reread. The range
  // and count are cleared, and the cursor sits on that record alone in the new order. If the
  // record is gone, the cursor goes to the beginning.
  bool stay = stayOnCurrent && pos_ == Pos::On;
  std::vector<std::uint8_t> image;
  std::int64_t id = 0;
  if (stay) {
    t_->Refresh();
    id = batch_.ids[cur_];
    if (BatchValid()) {
      image.assign(Row(batch_, cur_), Row(batch_, cur_) + t_->RecordSize());
    } else if (ReadRow(id, spare_)) {
      image.assign(Row(spare_, 0), Row(spare_, 0) + t_->RecordSize());
    } else {
      stay = false;
    }
  }
  index_ = index;
  rangeStart_ = rangeEnd_ = Bound();
  countValid_ = false;
  batch_.n = 0;
  if (stay)
    OnSingleRow(image.data(), id);
  else
    SetToBegin();
}

// A key bound from a key buffer. With a partial length the last counted
// field is a string prefix: its group of records begins (in the cursor's
// order) at the prefix itself and ends at the prefix followed by the byte
// 0xFF, reversed in a descending index.
TableCursor::Bound TableCursor::KeyBound(std::uint16_t fieldCount, std::uint16_t partialLength,
                                         const std::uint8_t* key, bool startSide, bool inclusive,
                                         std::vector<SqlValue>* plain) const {
  if (!index_) Fail(ORVEX_ERR_NOSUCHINDEX, "natural order");
  // fieldCount 0 means every key field.
  std::size_t m = fieldCount ? fieldCount : KeyCount();
  if (m > KeyCount()) Fail(ORVEX_ERR_INVALIDPARAM, "key field count");
  Bound b;
  b.set = true;
  b.values = KeyOf(key, m);
  b.inclusive = inclusive;
  if (partialLength) {
    const Field& f = t_->Fields()[index_->fields[m - 1]];
    if (!f.IsString()) Fail(ORVEX_ERR_INVALIDPARAM, "partial key on " + f.name);
    SqlValue& last = b.values[m - 1];
    if (last.kind == SqlValue::Text) last.s = LeadingChars(last.s, partialLength);
    if (plain) *plain = b.values;
    // which end of the prefix group this bound stands at
    bool groupEnd = startSide ? !inclusive : inclusive;
    // In an ascending index, prefix "ab" stays "ab" as an inclusive start and becomes "ab\xFF" as
    // an inclusive end.
    if (last.kind == SqlValue::Text && groupEnd != Descending()) last.s += '\xFF';
  } else if (plain) {
    *plain = b.values;
  }
  return b;
}

void TableCursor::SetToKey(bool exact, std::uint16_t fieldCount, std::uint16_t partialLength,
                           const std::uint8_t* key) {
  std::vector<SqlValue> wanted;
  Bound b = KeyBound(fieldCount, partialLength, key, true, true, &wanted);
  t_->Refresh();
  if (!exact) {
    anchor_ = b;
    pos_ = Pos::Crack;
    crackDeleted_ = false;
    batch_.n = 0;
    run_ = 0;
    return;
  }
  Bound from = Clamp(true, b);
  Fetch(true, from, kFirstBatch, spare_);
  auto matches = [&](const std::uint8_t* row) {
    std::vector<SqlValue> got = KeyOf(row, wanted.size());
    SqlValue& last = got.back();
    if (partialLength && last.kind == SqlValue::Text) last.s = LeadingChars(last.s, partialLength);
    for (std::size_t k = 0; k < wanted.size(); ++k)
      if (CompareValues(got[k], wanted[k], Folds(k), t_->Rule()) != 0) return false;
    return true;
  };
  std::size_t at = 0;
  if (!callbacks_.empty()) at = FirstAccepted(matches);
  else if (spare_.n == 0 || !matches(Row(spare_, 0))) Fail(ORVEX_ERR_RECNOTFOUND);
  std::swap(batch_, spare_);
  if (callbacks_.empty()) {
    anchor_ = from;
  } else {
    anchor_ = RowBound(at);  // before the match the callbacks took
    anchor_.inclusive = true;
  }
  pos_ = Pos::Crack;
  crackDeleted_ = false;
  cur_ = at;
  run_ = 0;
}

void TableCursor::SetRange(std::uint16_t startFields, std::uint16_t startPartial, bool startInclusive,
                           const std::uint8_t* start, std::uint16_t endFields, std::uint16_t endPartial,
                           bool endInclusive, const std::uint8_t* end) {
  Bound s, e;
  // A null start or end leaves that side open. The cursor then goes to the beginning, dropping
  // held rows and the count.
  if (start) s = KeyBound(startFields, startPartial, start, true, startInclusive, nullptr);
  if (end) e = KeyBound(endFields, endPartial, end, false, endInclusive, nullptr);
  if (!index_) Fail(ORVEX_ERR_NOSUCHINDEX, "natural order");
  rangeStart_ = std::move(s);
  rangeEnd_ = std::move(e);
  countValid_ = false;
  batch_.n = 0;
  SetToBegin();
}

void TableCursor::ResetRange() {
  rangeStart_ = rangeEnd_ = Bound();
  countValid_ = false;
  // Held rows stay, but their end flags were set at the old range's edges and are cleared.
  batch_.endAfter = batch_.endBefore = false;
}

// ---------------------------------------------------------------- blobs

std::string TableCursor::LoadBlob(std::int64_t rowid, const Field& f) {
  // Reads one blob column of a row as raw bytes. NULL gives empty data, and a value neither text
  // nor blob is CORRUPT.
  sqlite3_stmt* st = t_->Prepare("SELECT " + t_->Column(f.no - 1u) + " FROM records WHERE " + t_->RowId() + " = ?");
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, rowid);
  if (!t_->Step(st)) Fail(ORVEX_ERR_RECDELETED);
  int t = sqlite3_column_type(st, 0);
  if (t != SQLITE_NULL && t != SQLITE_BLOB && t != SQLITE_TEXT) Fail(ORVEX_ERR_CORRUPT, t_->Path() + ": " + f.name);
  const void* p = sqlite3_column_blob(st, 0);
  auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
  return n ? std::string(static_cast<const char*>(p), n) : std::string();
}

}  // namespace orvex
