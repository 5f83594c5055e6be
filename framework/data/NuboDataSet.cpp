/*
 * TNuboDataSet maps TDataSet's record operations onto engine calls made on one cursor handle. A
 * subclass supplies that handle through CreateHandle. Each record buffer holds props_.recordSize
 * bytes of engine record, then a bookmark of kBookmarkSize bytes, then a 32-bit record number. The
 * record number is also tracked as cursorRecNo_, where -1 means unknown and 0 means before the
 * first record. Check turns every failing engine result into an EDBEngineError carrying the
 * engine's error report, or rethrows an exception that a callback on the same thread left with
 * KeepCallbackException. TDBDataSet keeps its TDatabase open for as long as it holds at least one
 * flag, and OpenCursor takes such a flag before the cursor is created.
 */
#include "NuboDataSet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Chars.h"
#include "Database.h"
#include "EngineLib.h"
#include "Fields.h"
#include "Scope.h"

namespace fw {

FW_IMPLEMENT_CLASS(EDBEngineError)
FW_IMPLEMENT_CLASS(TNuboDataSet)
FW_PUBLISH(TDBDataSet) { c.Property("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName); }

// ---------------------------------------------------------------- errors

EDBEngineError::EDBEngineError(OrvexResult code) : EDBEngineError(code, Engine().ErrorText(code)) {}

// The error list starts with exactly one entry, whose message is the same text the exception
// carries.
EDBEngineError::EDBEngineError(OrvexResult code, const std::string& message) : EDatabaseError(message) {
  errors_.emplace_back(code, message);
}

namespace {

// Messages are joined with newlines and empty ones are skipped, so messages "a", "" and "b" become
// "a\nb" with no blank line.
std::string JoinMessages(const std::vector<TDBError>& errors) {
  std::string text;
  for (const TDBError& e : errors) {
    if (e.Message().empty()) continue;
    if (!text.empty()) text += '\n';
    text += e.Message();
  }
  return text;
}

}  // namespace

// JoinMessages reads errors before the move, because the base class is built before errors_ takes
// ownership of the vector.
EDBEngineError::EDBEngineError(std::vector<TDBError> errors)
    : EDatabaseError(JoinMessages(errors)), errors_(std::move(errors)) {}

namespace {

// This slot is per thread, so an exception kept during one thread's callback is never rethrown on
// another thread.
std::exception_ptr& KeptException() {
  thread_local std::exception_ptr kept;
  return kept;
}

}  // namespace

// Replaces any kept exception that has not been claimed yet.
void KeepCallbackException(std::exception_ptr E) { KeptException() = std::move(E); }

namespace {

// The engine's report of its last failure, when that failure is Status: each
// entry with a server's own code where one gave it; else the code's text.
std::vector<TDBError> ErrorReport(OrvexResult Status) {
  // Entries are numbered from 1. The loop stops at the first failed lookup or at the first entry
  // whose code is not Status, so only entries about this failure are kept.
  std::vector<TDBError> errors;
  try {
    for (std::uint16_t i = 1;; ++i) {
      OrvexResult code = 0;
      std::int32_t native = 0;
      char message[ORVEX_ERROR_ENTRY_SIZE] = {};
      if (Engine().GetErrorEntry(i, &code, &native, message) != ORVEX_OK || code != Status) break;
      errors.emplace_back(code, message, native);
    }
  } catch (const EEngineLibError&) {
    // an engine without the report: its text alone
  }
  // When no entry matched, or the engine lacks the report, one entry is built from the code's own
  // text.
  if (errors.empty()) errors.emplace_back(Status, Engine().ErrorText(Status));
  return errors;
}

}  // namespace

void Check(OrvexResult Status) {
  if (Status == ORVEX_OK) return;
  // On a callback abort with a kept exception, the original exception is rethrown and the slot is
  // emptied by exchange, so it cannot surface twice. An abort with nothing kept becomes an
  // ordinary engine error.
  if (Status == ORVEX_ERR_CALLBACKABORT && KeptException()) std::rethrow_exception(std::exchange(KeptException(), nullptr));
  throw EDBEngineError(ErrorReport(Status));
}

// Throws only for a callback abort, so callers that tolerate other results still surface the
// exception raised inside a callback.
void CheckCallbackAbort(OrvexResult Status) {
  if (Status == ORVEX_ERR_CALLBACKABORT) Check(Status);
}

// MaxChars counts characters, not bytes: the text is cut at the offset CharOffset gives for that
// many characters. Zero means no limit.
std::string AnsiToNative(std::string_view Text, std::size_t MaxChars) {
  if (MaxChars == 0) return std::string(Text);
  return std::string(Text.substr(0, CharOffset(Text, MaxChars)));
}

std::string NativeToAnsi(std::string_view Text) { return std::string(Text); }

// ---------------------------------------------------------------- TNuboDataSet

namespace {

// Byte length of the bookmark stored after every record buffer's engine part.
constexpr int kBookmarkSize = ORVEX_BOOKMARK_SIZE;

TFieldType FieldTypeOf(std::uint16_t engineType) {
  static_assert(ftString == ORVEX_FT_STRING && ftAutoInc == ORVEX_FT_AUTOINC && ftFmtMemo == ORVEX_FT_FMTMEMO,
                "field types are numbered as the engine numbers them");
  // The static_assert pins ftString, ftAutoInc and ftFmtMemo to the engine's numbers, and codes in
  // that range are cast as they are. Anything outside the range becomes ftUnknown.
  return engineType >= ORVEX_FT_STRING && engineType <= ORVEX_FT_FMTMEMO ? static_cast<TFieldType>(engineType)
                                                                         : ftUnknown;
}

bool IsNotFound(OrvexResult r) {
  // These results mean there is no record at the position rather than a failure, and GetRecord
  // does not raise them even with DoCheck.
  return r == ORVEX_ERR_NOCURRREC || r == ORVEX_ERR_RECDELETED || r == ORVEX_ERR_RECNOTFOUND;
}

}  // namespace

TNuboDataSet::TNuboDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TNuboDataSet::~TNuboDataSet() {
  if (handle_) DestroyHandle();
}

// FieldNo is 1-based and fieldDescs_ is in field order, so FieldNo 3 is element 2. Zero or a
// number past the count raises DatabaseError.
const OrvexFieldDesc& TNuboDataSet::FieldDesc(int FieldNo) const {
  if (FieldNo < 1 || FieldNo > static_cast<int>(fieldDescs_.size()))
    DatabaseError("Invalid field number " + std::to_string(FieldNo), this);
  return fieldDescs_[static_cast<std::size_t>(FieldNo - 1)];
}

void TNuboDataSet::DestroyHandle() {
  Engine().CloseCursor(&handle_);
  // Zeroed after closing, so the destructor and CloseCursor see that no cursor remains.
  handle_ = 0;
}

void TNuboDataSet::OpenCursor(bool InfoQuery) {
  // The handle is created once and reused on later opens. A zero handle from CreateHandle raises
  // before the base class opens.
  if (!handle_) handle_ = CreateHandle();
  if (!handle_) DatabaseError("Error creating cursor handle", this);
  TDataSet::OpenCursor(InfoQuery);
}

void TNuboDataSet::CloseCursor() {
  // The base close runs first, while the handle is still valid; the handle is destroyed
  // afterwards.
  TDataSet::CloseCursor();
  if (handle_) DestroyHandle();
}

bool TNuboDataSet::MapsToIndex(const std::string& Fields, bool CaseInsensitive) const {
  // Returns true only when Fields are the leading fields of the active index, in the same order,
  // and case sensitivity matches. For an index on field numbers 3, 5, 7, fields numbered 3, 5
  // match, but 5, 3 do not. Engine failures give false rather than throwing.
  if (!handle_ || props_.indexNo == 0 || props_.indexCount == 0) return false;
  std::vector<OrvexIndexDesc> indexes(props_.indexCount);
  if (Engine().GetIndexDescs(handle_, props_.indexCount, indexes.data()) != ORVEX_OK) return false;
  const auto current = std::find_if(indexes.begin(), indexes.end(),
                                    [this](const OrvexIndexDesc& x) { return x.indexNo == props_.indexNo; });
  if (current == indexes.end() || (current->caseInsensitive != 0) != CaseInsensitive) return false;
  const std::vector<TField*> fields = GetFieldList(Fields);
  if (fields.empty() || fields.size() > current->fieldCount) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->FieldNo() != current->fields[i]) return false;
  return true;
}

void TNuboDataSet::GetCursorInfo() {
  Check(Engine().GetCursorProps(handle_, &props_));
  // The vector is sized to fieldCount before the engine fills it, and is emptied when there are no
  // fields.
  fieldDescs_.assign(props_.fieldCount, OrvexFieldDesc{});
  if (props_.fieldCount > 0) Check(Engine().GetFieldDescs(handle_, props_.fieldCount, fieldDescs_.data()));
}

void TNuboDataSet::InternalOpen() {
  // Cursor info must be read before field defs, and fields are bound before the cursor moves.
  // After SetToBegin, cursorRecNo_ 0 marks the position before the first record.
  GetCursorInfo();
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  Check(Engine().SetToBegin(handle_));
  cursorRecNo_ = 0;
  PrepareCursor();
}

void TNuboDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

void TNuboDataSet::InternalInitFieldDefs() {
  GetCursorInfo();
  TFieldDefs* defs = FieldDefs();
  defs->Clear();
  for (const OrvexFieldDesc& d : fieldDescs_) {
    TFieldType type = FieldTypeOf(d.type);
    // A BCD def takes the engine's decimals as its size; every other type takes the engine's size.
    int size = type == ftBCD ? d.decimals : d.size;
    defs->Add(NativeToAnsi(d.name), type, size, d.required != 0, d.fieldNo);
  }
}

TGetResult TNuboDataSet::GetRecord(std::uint8_t* Record, TGetMode GetMode, bool DoCheck) {
  TEngineLib& e = Engine();
  // Any mode other than gmNext and gmPrior rereads the current record.
  OrvexResult r = GetMode == gmNext    ? e.GetNextRecord(handle_, 0, Record, nullptr)
                  : GetMode == gmPrior ? e.GetPriorRecord(handle_, 0, Record, nullptr)
                                       : e.GetRecord(handle_, 0, Record, nullptr);
  switch (r) {
    case ORVEX_OK: {
      // The bookmark of a record is its id; keep it beside the record.
      std::uint8_t* bm = Record + props_.recordSize;
      // Bookmark layout: the record's first 8 bytes as the id, then a 4-byte magic value, then 4
      // zero bytes.
      std::memcpy(bm, Record, 8);
      std::uint32_t magic = ORVEX_BOOKMARK_MAGIC, zero = 0;
      std::memcpy(bm + 8, &magic, 4);
      std::memcpy(bm + 12, &zero, 4);
      // Numbers follow the move only from a known position: from 0 (before first), Next gives 1,
      // and from 5, Prior gives 4. From an unknown position, or when Prior goes before 1, the
      // number stays unknown.
      if (GetMode == gmNext) cursorRecNo_ = cursorRecNo_ >= 0 ? cursorRecNo_ + 1 : -1;
      if (GetMode == gmPrior) cursorRecNo_ = cursorRecNo_ > 1 ? cursorRecNo_ - 1 : -1;
      // An unknown number (-1) is stored as 0, so a stored value of 0 or less means unknown.
      SetRecNoOf(Record, cursorRecNo_);
      return grOK;
    }
    case ORVEX_ERR_EOF: cursorRecNo_ = -1; return grEOF;
    case ORVEX_ERR_BOF: cursorRecNo_ = 0; return grBOF;
    // Every other result leaves the number unknown. With DoCheck, real failures throw while
    // not-found results come back quietly as grError. A callback abort always rethrows.
    default:
      cursorRecNo_ = -1;
      if (DoCheck && !IsNotFound(r)) Check(r);
      CheckCallbackAbort(r);
      return grError;
  }
}

void TNuboDataSet::InternalFirst() {
  // Marked unknown first so that a throwing SetToBegin leaves no stale number. The number is set
  // to 0 only after success.
  cursorRecNo_ = -1;
  Check(Engine().SetToBegin(handle_));
  cursorRecNo_ = 0;
}

void TNuboDataSet::InternalLast() {
  cursorRecNo_ = -1;
  // After SetToEnd the record count is not known, so the number stays unknown.
  Check(Engine().SetToEnd(handle_));
}

void TNuboDataSet::InternalSetToRecord(const std::uint8_t* Record) {
  cursorRecNo_ = -1;
  // A record that filters no longer pass leaves the cursor where it stood,
  // between its neighbours: reading on from there is what the caller wants.
  OrvexResult r = Engine().SetToBookmark(handle_, Record + props_.recordSize);
  if (r != ORVEX_ERR_NOCURRREC) Check(r);
  int n = RecNoOf(Record);
  // The stored number is taken only when the cursor landed exactly on the record and that record
  // carried a known number.
  if (r == ORVEX_OK && n > 0) cursorRecNo_ = n;
}

void TNuboDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
  cursorRecNo_ = -1;
  // A bookmark of the wrong size is reported as the engine's invalid-bookmark error through Check.
  if (Bookmark.Data.size() != kBookmarkSize) Check(ORVEX_ERR_INVALIDBOOKMARK);
  Check(Engine().SetToBookmark(handle_, Bookmark.Data.data()));
}

TBookmark TNuboDataSet::GetBookmarkData(const std::uint8_t* Record) const {
  const std::uint8_t* bm = Record + props_.recordSize;
  std::int64_t id;
  std::memcpy(&id, bm, 8);
  // An id of zero marks a buffer that holds no record, for example one initialised or given a
  // wrong-size bookmark, so an empty bookmark is returned.
  if (id == 0) return {};
  return TBookmark{std::vector<std::uint8_t>(bm, bm + kBookmarkSize)};
}

void TNuboDataSet::SetBookmarkData(std::uint8_t* Record, const TBookmark& Bookmark) {
  std::uint8_t* bm = Record + props_.recordSize;
  // Zeroed first, so a wrong-size bookmark leaves id 0, which GetBookmarkData reports as no
  // bookmark.
  std::memset(bm, 0, kBookmarkSize);
  if (Bookmark.Data.size() == kBookmarkSize) std::memcpy(bm, Bookmark.Data.data(), kBookmarkSize);
}

void TNuboDataSet::InternalInitRecord(std::uint8_t* Record) {
  // The whole buffer is zeroed before the engine writes its defaults, so a new record has id 0 (no
  // bookmark) and number 0 (unknown).
  std::memset(Record, 0, static_cast<std::size_t>(GetRecordSize()));
  Check(Engine().InitRecord(handle_, Record));
}

void TNuboDataSet::InternalEdit() {
  // Edit what is stored now, not what was read some time ago.
  std::uint8_t* rec = ActiveBuffer();
  OrvexResult r = Engine().GetRecord(handle_, 0, rec, nullptr);
  // Any non-OK result throws.
  if (r != ORVEX_OK) Check(r);
}

// With Free, each pending blob's handle in Record is released without checks. Otherwise each blob
// is opened read-write, truncated to empty, and rewritten in chunks of at most ORVEX_BLOB_MAX_READ
// bytes. With a chunk of 100, 250 bytes go at 0, 100 and 200 with lengths 100, 100 and 50. Empty
// data is only truncated.
void TNuboDataSet::WritePendingBlobs(std::uint8_t* Record, bool Free) {
  TEngineLib& e = Engine();
  for (const auto& [fieldNo, data] : PendingBlobs()) {
    auto no = static_cast<std::uint16_t>(fieldNo);
    if (Free) {
      e.FreeBlob(handle_, Record, no);
      continue;
    }
    Check(e.OpenBlob(handle_, Record, no, ORVEX_BLOB_READWRITE));
    Check(e.TruncateBlob(handle_, Record, no, 0));
    for (std::size_t at = 0; at < data.size(); at += ORVEX_BLOB_MAX_READ) {
      std::size_t n = std::min<std::size_t>(ORVEX_BLOB_MAX_READ, data.size() - at);
      Check(e.PutBlob(handle_, Record, no, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n),
                      data.data() + at));
    }
  }
}

void TNuboDataSet::InternalPost() {
  cursorRecNo_ = -1;  // the record goes where its key puts it
  std::uint8_t* rec = ActiveBuffer();
  // The guard frees the blob handles on every exit, including when a write or the insert throws.
  // The blobs are written before the record so that it is stored with them.
  TScopeExit freeBlobs([&] { WritePendingBlobs(rec, true); });
  WritePendingBlobs(rec, false);
  if (State() == dsInsert) Check(Engine().InsertRecord(handle_, 0, rec));
  else Check(Engine().ModifyRecord(handle_, rec, 1));
}

void TNuboDataSet::InternalDelete() {
  cursorRecNo_ = -1;
  // The deleted record's number no longer holds for its neighbours.
  Check(Engine().DeleteRecord(handle_, nullptr));
}

void TNuboDataSet::InternalRefresh() {
  cursorRecNo_ = -1;
  Check(Engine().ForceReread(handle_));
}

bool TNuboDataSet::GetRecordFieldData(TField* Field, const std::uint8_t* Record, void* Buffer) {
  const OrvexFieldDesc& d = FieldDesc(Field->FieldNo());
  // A nonzero blank byte marks a null field. With no Buffer, or for a blob, only non-null is
  // reported.
  if (Record[d.blankOffset]) return false;
  if (!Buffer || Field->IsBlob()) return true;
  if (d.type == ORVEX_FT_BCD) {
    double v = 0;
    // The engine stores BCD, but the field's buffer receives a double.
    Check(Engine().BcdToFloat(Record + d.offset, &v));
    std::memcpy(Buffer, &v, sizeof v);
    return true;
  }
  std::size_t size = static_cast<std::size_t>(Field->DataSize());
  // At most the engine's length is copied and the rest is zero-filled: with DataSize 21 and length
  // 20, 20 bytes are copied and 1 byte is zeroed.
  std::size_t n = std::min<std::size_t>(size, d.length);
  std::memcpy(Buffer, Record + d.offset, n);
  if (n < size) std::memset(static_cast<std::uint8_t*>(Buffer) + n, 0, size - n);
  return true;
}

void TNuboDataSet::SetRecordFieldData(TField* Field, std::uint8_t* Record, const void* Buffer) {
  const OrvexFieldDesc& d = FieldDesc(Field->FieldNo());
  auto no = static_cast<std::uint16_t>(Field->FieldNo());
  // A BCD buffer holds a double, converted with the field's size and decimals. A null Buffer goes
  // straight to PutField, BCD included.
  if (d.type == ORVEX_FT_BCD && Buffer) {
    double v;
    std::memcpy(&v, Buffer, sizeof v);
    std::uint8_t bcd[ORVEX_BCD_SIZE] = {};
    Check(Engine().FloatToBcd(v, d.size, d.decimals, bcd));
    Check(Engine().PutField(handle_, no, Record, bcd));
    return;
  }
  Check(Engine().PutField(handle_, no, Record, Buffer));
}

// Appends the whole blob to Data without clearing it first. A full read appends a whole chunk;
// ENDOFBLOB appends the partial read; BLOBOFFSET, an offset at or past the end, ends the loop
// without error.
bool TNuboDataSet::GetRecordBlobData(TField* Field, const std::uint8_t* Record, std::string& Data) {
  const OrvexFieldDesc& d = FieldDesc(Field->FieldNo());
  if (Record[d.blankOffset]) return false;
  // The engine keeps the blob's handle in the buffer while it is open.
  auto* rec = const_cast<std::uint8_t*>(Record);
  auto no = static_cast<std::uint16_t>(Field->FieldNo());
  TEngineLib& e = Engine();
  Check(e.OpenBlob(handle_, rec, no, ORVEX_BLOB_READONLY));
  std::string chunk(ORVEX_BLOB_MAX_READ, '\0');
  OrvexResult r = ORVEX_OK;
  for (std::uint32_t at = 0;; at += ORVEX_BLOB_MAX_READ) {
    std::uint32_t read = 0;
    r = e.GetBlob(handle_, rec, no, at, ORVEX_BLOB_MAX_READ, chunk.data(), &read);
    if (r == ORVEX_OK) {
      Data.append(chunk, 0, ORVEX_BLOB_MAX_READ);
      continue;
    }
    if (r == ORVEX_ERR_ENDOFBLOB) Data.append(chunk, 0, read);
    if (r == ORVEX_ERR_ENDOFBLOB || r == ORVEX_ERR_BLOBOFFSET) r = ORVEX_OK;
    break;
  }
  // The blob is freed before Check, so a read failure still releases it.
  e.FreeBlob(handle_, rec, no);
  Check(r);
  return true;
}

int TNuboDataSet::GetRecordCountInternal() {
  std::uint32_t n = 0;
  Check(Engine().GetRecordCount(handle_, &n));
  return static_cast<int>(n);
}

int TNuboDataSet::RecNoOf(const std::uint8_t* Record) const {
  std::int32_t n;
  // The number is kept right after the bookmark, at recordSize + kBookmarkSize.
  std::memcpy(&n, Record + props_.recordSize + kBookmarkSize, sizeof n);
  return n;
}

void TNuboDataSet::SetRecNoOf(std::uint8_t* Record, int Value) const {
  std::int32_t n = Value > 0 ? Value : 0;
  std::memcpy(Record + props_.recordSize + kBookmarkSize, &n, sizeof n);
}

// The window's records follow one another in the cursor's order, so one
// number known among them gives them all; failing that, the engine counts
// the records before the current one through the index, and the numbers go
// on from there as the cursor moves.
int TNuboDataSet::GetRecNoInternal() {
  // A record being inserted has no number yet.
  if (State() == dsInsert) return -1;
  if (State() == dsCalcFields || State() == dsFilter) {
    // A record being fetched, not yet in the window; the cursor is on it.
    std::uint8_t* rec = ActiveFieldRecord();
    if (!rec) return -1;
    // An unknown number is asked of the engine, whose cursor is on this record; the answer is
    // stored in the buffer and in cursorRecNo_.
    if (RecNoOf(rec) <= 0) {
      std::uint32_t n = 0;
      if (Engine().GetSeqNo(handle_, &n) != ORVEX_OK) return -1;
      cursorRecNo_ = static_cast<int>(n);
      SetRecNoOf(rec, cursorRecNo_);
    }
    return RecNoOf(rec);
  }
  const int active = ActiveRecord(), count = WindowRecordCount();
  int number = 0;
  for (int i = 0; i < count && number <= 0; ++i)
    if (int n = RecNoOf(WindowBuffer(i)); n > 0) number = n + active - i;
  if (number <= 0) {
    // With no known number, the engine cursor is brought to the active record before asking for
    // its sequence number.
    UpdateCursorPos();
    std::uint32_t n = 0;
    if (Engine().GetSeqNo(handle_, &n) != ORVEX_OK) return -1;
    number = static_cast<int>(n);
    cursorRecNo_ = number;
  }
  // Every window buffer gets its number, so later calls find them without asking the engine.
  for (int i = 0; i < count; ++i) SetRecNoOf(WindowBuffer(i), number + i - active);
  return number;
}

void TNuboDataSet::SetRecNoInternal(int Value) {
  TEngineLib& e = Engine();
  cursorRecNo_ = -1;
  Check(e.SetToBegin(handle_));
  // The cursor steps forward from the start by Value records, and values below 1 count as 1.
  // Reaching EOF leaves the number unknown without raising.
  int target = Value < 1 ? 1 : Value;
  OrvexResult r = e.GetRelativeRecord(handle_, target, 0, nullptr, nullptr);
  if (r == ORVEX_OK) cursorRecNo_ = target;
  else if (r != ORVEX_ERR_EOF) Check(r);
}

// Modifiable only with an open cursor that the engine does not report as read-only.
bool TNuboDataSet::CanModify() const { return handle_ != 0 && props_.readOnly == 0; }

bool TNuboDataSet::IsSequenced() {
  // Sequenced only for table cursors of the KALMURE driver.
  return handle_ != 0 && props_.cursorKind == ORVEX_CURSOR_TABLE && std::strcmp(props_.driverType, "KALMURE") == 0;
}

int TNuboDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // Null bookmarks, or no cursor, are left to the base comparison; otherwise the engine's ordering
  // is returned.
  if (Bookmark1.IsNull() || Bookmark2.IsNull() || !handle_) return TDataSet::CompareBookmarks(Bookmark1, Bookmark2);
  std::int16_t result = 0;
  Check(Engine().CompareBookmarks(handle_, Bookmark1.Data.data(), Bookmark2.Data.data(), &result));
  return result;
}

// Moves the engine cursor, so CursorPosChanged marks the dataset's position stale first. Returns
// true only when both positioning and reading succeed; a callback abort still rethrows.
bool TNuboDataSet::BookmarkValid(const TBookmark& Bookmark) {
  if (!handle_ || Bookmark.Data.size() != kBookmarkSize) return false;
  CursorPosChanged();
  cursorRecNo_ = -1;
  OrvexResult r = Engine().SetToBookmark(handle_, Bookmark.Data.data());
  CheckCallbackAbort(r);
  if (r != ORVEX_OK) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(GetRecordSize()));
  r = Engine().GetRecord(handle_, 0, rec.data(), nullptr);
  CheckCallbackAbort(r);
  return r == ORVEX_OK;
}

std::string TNuboDataSet::Translate(std::string_view Text, bool ToEngine, std::size_t MaxChars) const {
  // MaxChars applies only in the direction toward the engine.
  return ToEngine ? AnsiToNative(Text, MaxChars) : NativeToAnsi(Text);
}

// ---------------------------------------------------------------- TDBDataSet

TDBDataSet::TDBDataSet(TComponent* AOwner) : TNuboDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() {
  // The same detach as clearing the last flag: the list entry is removed before CloseDatabase
  // runs.
  if (database_) {
    dbFlags_ = {};
    TDatabase* db = database_;
    database_ = nullptr;
    std::erase(db->dataSets_, this);
    if (TSession* session = db->Session()) session->CloseDatabase(db);
  }
}

void TDBDataSet::SetDatabaseName(const std::string& Value) {
  if (Value == databaseName_) return;
  CheckInactive();
  databaseName_ = Value;
  DataEvent(dePropertyChange, 0);
}

// Without a database, falls back to Session().
TSession* TDBDataSet::DBSession() const { return database_ ? database_->Session() : &Session(); }

hOrvexDb TDBDataSet::DBHandle() const { return database_ ? database_->Handle() : 0; }

// Flags act as references. The first flag opens the named database and registers this dataset, and
// clearing the last flag unregisters it and closes the database. Setting a flag again does not
// reopen, and clearing an absent flag does nothing.
void TDBDataSet::SetDBFlag(TDBFlag Flag, bool Value) {
  if (Value) {
    if (dbFlags_.Empty()) {
      TDatabase* db = Session().OpenDatabase(databaseName_);
      database_ = db;
      db->dataSets_.push_back(this);
    }
    dbFlags_.Include(Flag);
    return;
  }
  if (!dbFlags_.Contains(Flag)) return;
  dbFlags_.Exclude(Flag);
  if (dbFlags_.Empty() && database_) {
    TDatabase* db = database_;
    database_ = nullptr;
    std::erase(db->dataSets_, this);
    if (TSession* session = db->Session()) session->CloseDatabase(db);
  }
}

void TDBDataSet::OpenCursor(bool InfoQuery) {
  // The database is held before the cursor is created, so CreateHandle can use DBHandle; it is
  // released only after the cursor closes.
  SetDBFlag(dbfOpened, true);
  TNuboDataSet::OpenCursor(InfoQuery);
}

void TDBDataSet::CloseCursor() {
  TNuboDataSet::CloseCursor();
  SetDBFlag(dbfOpened, false);
}

}  // namespace fw
