/*
 * Implements a generic cursor-driven dataset. TDataSet keeps a window of record buffers,
 * bufferCount_ of them plus one spare at index recordCount_, fills them through the virtual
 * GetRecord and Internal* hooks, moves an active record through the window, and reports changes to
 * attached TDataSources through DataEvent. The state decides which buffer field reads and writes
 * reach; calculated fields live in a slot area after recordSize_ bytes of each buffer, and blob
 * edits wait in pendingBlobs_ until Post or Cancel. Edit, Insert and Append lead to Post or
 * Cancel, each of which rebuilds the window from the cursor with Resync. TBlobStream holds a blob
 * in memory and writes it back through SetBlobData on Commit or destruction.
 */
#include "DataSet.h"

#include <algorithm>
#include <cstring>

#include "DataSource.h"
#include "Fields.h"
#include "Scope.h"
#include "Streams.h"
#include "DateTime.h"
#include "Text.h"

namespace fw {

FW_IMPLEMENT_CLASS(EDatabaseError)

FW_PUBLISH(TDataSet) {
  // Active is published so a streamed form can open the dataset; while loading, SetActive only
  // records the value and Loaded applies it.
  c.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(0);
  c.Event("BeforeOpen", &TDataSet::BeforeOpen);
  c.Event("AfterOpen", &TDataSet::AfterOpen);
  c.Event("BeforeClose", &TDataSet::BeforeClose);
  c.Event("AfterClose", &TDataSet::AfterClose);
  c.Event("BeforeInsert", &TDataSet::BeforeInsert);
  c.Event("AfterInsert", &TDataSet::AfterInsert);
  c.Event("BeforeEdit", &TDataSet::BeforeEdit);
  c.Event("AfterEdit", &TDataSet::AfterEdit);
  c.Event("BeforePost", &TDataSet::BeforePost);
  c.Event("AfterPost", &TDataSet::AfterPost);
  c.Event("BeforeCancel", &TDataSet::BeforeCancel);
  c.Event("AfterCancel", &TDataSet::AfterCancel);
  c.Event("BeforeDelete", &TDataSet::BeforeDelete);
  c.Event("AfterDelete", &TDataSet::AfterDelete);
  c.Event("OnNewRecord", &TDataSet::OnNewRecord);
  c.Event("OnCalcFields", &TDataSet::OnCalcFields);
  c.Event("OnPostError", &TDataSet::OnPostError);
}

// Every path throws. A named component prefixes its message with the name and ": ".
void DatabaseError(const std::string& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

namespace {
// dsSetKey is not an edit mode here; callers that accept it test for it separately.
bool InEditModes(TDataSetState s) { return s == dsEdit || s == dsInsert; }
Variant ValuesOf(const std::vector<TField*>& fields);
}  // namespace

// ---------------------------------------------------------------- life

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), fieldDefs_(std::make_unique<TFieldDefs>(this)) {}

// The close happens here rather than in the destructor, so the virtual close hooks and events
// still reach the derived overrides.
void TDataSet::BeforeDestruction() {
  Close();
  TComponent::BeforeDestruction();
}

// These loops end only because SetDataSet(nullptr) and deleting a field each take the item out of
// its list; otherwise back() would repeat forever.
TDataSet::~TDataSet() {
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  // Persistent fields belong to the form but cannot outlive their dataset.
  while (!fields_.empty()) delete fields_.back();
}

// ---------------------------------------------------------------- open and close

void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    streamedActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    DoBeforeOpen();
    {
      // If OpenCursor throws, CloseCursor undoes whatever part of the open had completed; its
      // internalOpenComplete_ guard makes it do nothing when InternalOpen itself failed.
      TScopeFail close([this] { CloseCursor(); });
      OpenCursor(false);
    }
    // A statement that changed data and answered nothing leaves no cursor:
    // the dataset stays closed, and that is no failure.
    if (!IsCursorOpen()) {
      CloseCursor();
      return;
    }
    // Entering dsBrowse sends deUpdateState, so links see the open before AfterOpen runs.
    SetState(dsBrowse);
    DoAfterOpen();
  } else {
    DoBeforeClose();
    InternalCloseDataSet();
    DoAfterClose();
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // The flag is cleared before opening, so an open that throws does not leave it set.
  if (streamedActive_) {
    streamedActive_ = false;
    SetActive(true);
  }
}

// The order matters: the edit is cancelled while the cursor is still open, and links hear
// dsInactive before the cursor closes. An EDatabaseError from the cancel is swallowed so that the
// close still completes.
void TDataSet::InternalCloseDataSet() {
  // Closing discards an edit in progress: the cursor gives up its lock.
  if (InEditModes(state_) && IsCursorOpen()) {
    try {
      InternalCancel();
    } catch (const EDatabaseError&) {
    }
  }
  pendingBlobs_.clear();
  SetState(dsInactive);
  CloseCursor();
}

// An info query only reads field definitions and allocates no buffers; InitFieldDefs closes the
// cursor again afterwards.
void TDataSet::OpenCursor(bool InfoQuery) {
  if (InfoQuery) {
    InternalInitFieldDefs();
    return;
  }
  // defaultFields_ records that no persistent fields existed, so fields created during this open
  // are destroyed when it fails.
  defaultFields_ = fields_.empty();
  {
    // The next open must not take fields made for this one as persistent.
    TScopeFail unbind([this] {
      BindFields(false);
      if (defaultFields_) DestroyFields();
    });
    InternalOpen();
  }
  // internalOpenComplete_ must be set first, because UpdateBufferCount does nothing without it.
  // Resetting bufferCount_ to 0 keeps SetBufferCount from returning early, since any requested
  // count is at least 1.
  internalOpenComplete_ = true;
  recordSize_ = GetRecordSize();
  bufferCount_ = 0;
  ClearBuffers();
  UpdateBufferCount();
}

// The guard makes repeated calls harmless: only the first call after a completed open frees the
// buffers and calls InternalClose.
void TDataSet::CloseCursor() {
  if (!internalOpenComplete_) return;
  internalOpenComplete_ = false;
  FreeBuffers();
  InternalClose();
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  // TScopeExit closes the temporary cursor whether or not reading the definitions throws.
  TScopeExit close([this] { CloseCursor(); });
  OpenCursor(true);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
}

// ---------------------------------------------------------------- state and events

void TDataSet::SetState(TDataSetState Value) {
  // Only a real change of state resets modified_ and notifies links; setting the same state does
  // nothing.
  if (state_ == Value) return;
  state_ = Value;
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

// The temporary state sends no event and keeps modified_. Each call must be paired with
// RestoreState, which takes the returned old state, so that tempStateDepth_ returns to zero and
// DataEvent forwards again.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  TDataSetState old = state_;
  state_ = Value;
  ++tempStateDepth_;
  return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  state_ = Value;
  --tempStateDepth_;
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // For deFieldChange, Info carries the TField pointer. A change to a data field marks the record
  // modified in edit, insert or set-key state and recalculates the calc fields of the active
  // buffer everywhere except in set-key state.
  if (Event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(Info);
    if (field->FieldKind() == fkData) {
      if (InEditModes(state_) || state_ == dsSetKey) modified_ = true;
      if (state_ != dsSetKey && calcFieldsSize_ > 0) GetCalcFields(ActiveBuffer());
    }
  } else if (Event == dePropertyChange) {
    fieldDefs_->SetUpdated(false);
  }
  // Values set while calculating or filtering are the dataset's own business.
  if (tempStateDepth_ > 0) return;
  if (disableCount_ == 0) {
    // The loop walks a copy because a handler may detach sources; the find skips any source
    // removed during the loop.
    std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* s : sources)
      if (std::find(dataSources_.begin(), dataSources_.end(), s) != dataSources_.end()) s->DataEvent(Event, Info);
  } else if ((Event == deUpdateState && state_ == dsInactive) || Event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost disable records the state and the default deDataSetChange; nested calls
  // just count.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ != 0) return;
  // Links hear once, at the last enable, whatever happened meanwhile.
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  // If the dataset was inactive at the first disable or is inactive now, links get at most the
  // state update.
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

// ---------------------------------------------------------------- fields

void TDataSet::AddField(TField* Field) {
  // A duplicate is not added again, but deFieldListChange is still sent.
  if (std::find(fields_.begin(), fields_.end(), Field) == fields_.end()) fields_.push_back(Field);
  DataEvent(deFieldListChange, 0);
}

void TDataSet::RemoveField(TField* Field) {
  auto it = std::find(fields_.begin(), fields_.end(), Field);
  if (it == fields_.end()) return;
  fields_.erase(it);
  // No notification is sent while the component is being destroyed.
  if (!ComponentState().Contains(csDestroying)) DataEvent(deFieldListChange, 0);
}

void TDataSet::MoveField(TField* Field, int NewIndex) {
  auto it = std::find(fields_.begin(), fields_.end(), Field);
  if (it == fields_.end()) return;
  fields_.erase(it);
  // The index is clamped into the list without the field: with three other fields, an index of 10
  // becomes 3, the end.
  NewIndex = std::clamp(NewIndex, 0, static_cast<int>(fields_.size()));
  fields_.insert(fields_.begin() + NewIndex, Field);
  DataEvent(deLayoutChange, 0);
}

TField* TDataSet::Fields(int Index) const {
  if (Index < 0 || Index >= FieldCount())
    DatabaseError("Field index out of range", this);
  return fields_[static_cast<std::size_t>(Index)];
}

TField* TDataSet::FindField(const std::string& FieldName) const {
  for (TField* f : fields_)
    if (AnsiSameText(f->FieldName(), FieldName)) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
  TField* f = FindField(FieldName);
  if (!f) DatabaseError("Field '" + FieldName + "' not found", this);
  return f;
}

// Names are split on ';' and trimmed of spaces only; empty pieces are skipped, so "A; B;;" gives A
// and B. The loop runs once more after the last separator and ends when pos passes the size. An
// unknown name throws through FieldByName.
std::vector<TField*> TDataSet::GetFieldList(const std::string& FieldNames) const {
  std::vector<TField*> list;
  std::size_t pos = 0;
  while (pos <= FieldNames.size()) {
    std::size_t sep = FieldNames.find(';', pos);
    if (sep == std::string::npos) sep = FieldNames.size();
    std::string name = FieldNames.substr(pos, sep - pos);
    std::size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
    if (b != std::string::npos) list.push_back(FieldByName(name.substr(b, e - b + 1)));
    pos = sep + 1;
  }
  return list;
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_->Count(); ++i) fieldDefs_->Items(i)->CreateField(this);
}

void TDataSet::DestroyFields() {
  while (!fields_.empty()) delete fields_.back();
}

// Data fields take the FieldNo of the definition with the same name, and a missing definition
// throws. All other fields get fieldNo_ -1 and a slot in the calc area of one flag byte plus
// DataSize bytes: calc fields of sizes 4 and 8 get offsets 0 and 5 and a calcFieldsSize_ of 14.
// Unbinding resets every field and leaves calcFieldsSize_ at 0.
void TDataSet::BindFields(bool Binding) {
  calcFieldsSize_ = 0;
  for (TField* f : fields_) {
    if (!Binding) {
      f->fieldNo_ = 0;
      f->calcOffset_ = -1;
      continue;
    }
    if (f->FieldKind() == fkData) {
      int i = fieldDefs_->IndexOf(f->FieldName());
      if (i < 0) DatabaseError("Field '" + f->FieldName() + "' not found", this);
      TFieldDef* def = fieldDefs_->Items(i);
      f->fieldNo_ = def->FieldNo();
    } else {
      f->fieldNo_ = -1;
      f->calcOffset_ = calcFieldsSize_;
      calcFieldsSize_ += f->DataSize() + 1;
    }
  }
}

// ---------------------------------------------------------------- field data

std::uint8_t* TDataSet::ActiveBuffer() {
  // Returns null when no buffers exist or the active index lies past them.
  if (buffers_.empty() || activeRecord_ >= static_cast<int>(buffers_.size())) return nullptr;
  return buffers_[static_cast<std::size_t>(activeRecord_)].Bytes.data();
}

std::uint8_t* TDataSet::WindowBuffer(int Index) {
  // Only filled records, indexes 0 to recordCount_ - 1, are handed out.
  if (Index < 0 || Index >= recordCount_) return nullptr;
  return buffers_[static_cast<std::size_t>(Index)].Bytes.data();
}

std::uint8_t* TDataSet::ActiveFieldRecord() {
  switch (state_) {
    case dsBrowse:
      // In browse state an empty dataset has no record, so every field reads as null.
      return recordCount_ == 0 ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return calcRecord_;
    case dsFilter:
      return filterRecord_;
    case dsSetKey:
      return GetKeyRecord();
    default:
      return nullptr;
  }
}

// A false result means null. For blobs, an edit in progress reads the pending value first; only
// null or non-null is reported, and Buffer is not filled.
bool TDataSet::GetFieldData(TField* Field, void* Buffer) {
  std::uint8_t* rec = ActiveFieldRecord();
  if (!rec) return false;
  if (Field->IsBlob()) {
    auto it = pendingBlobs_.find(Field->FieldNo());
    if (InEditModes(state_) && it != pendingBlobs_.end()) return !it->second.empty();
    return GetRecordFieldData(Field, rec, nullptr);
  }
  // Calc and lookup fields read their flag byte in the slot after recordSize_; a zero flag means
  // null. They always read as null in set-key state.
  if (Field->FieldKind() != fkData) {
    if (Field->calcOffset_ < 0 || state_ == dsSetKey) return false;
    const std::uint8_t* p = rec + recordSize_ + Field->calcOffset_;
    if (!p[0]) return false;
    if (Buffer) std::memcpy(Buffer, p + 1, static_cast<std::size_t>(Field->DataSize()));
    return true;
  }
  return GetRecordFieldData(Field, rec, Buffer);
}

// A blob accepts only a null Buffer, which queues an empty blob value.
void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
  if (Field->IsBlob()) {
    if (Buffer) DatabaseError("Field '" + Field->DisplayName() + "' has no native form", this);
    SetBlobData(Field, std::string());
    return;
  }
  // Data fields are writable in edit, insert or set-key state; calc fields only while calculating
  // or filtering. Anything else throws.
  bool calcState = state_ == dsCalcFields || state_ == dsFilter;
  if (!InEditModes(state_) && state_ != dsSetKey && !calcState)
    DatabaseError("Dataset not in edit or insert mode", this);
  if (Field->FieldKind() != fkData) {
    if (!calcState) DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified", this);
  } else if (calcState) {
    DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified", this);
  }
  std::uint8_t* rec = ActiveFieldRecord();
  if (!rec) DatabaseError("Dataset not in edit or insert mode", this);
  if (Field->FieldKind() != fkData) {
    if (Field->calcOffset_ < 0) return;
    std::uint8_t* p = rec + recordSize_ + Field->calcOffset_;
    // A null Buffer clears the flag and zeroes the slot, so the field reads as null.
    p[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(p + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
    else std::memset(p + 1, 0, static_cast<std::size_t>(Field->DataSize()));
    return;
  }
  SetRecordFieldData(Field, rec, Buffer);
  // deFieldChange is skipped in the calc states, so setting a calc field cannot trigger another
  // calculation.
  if (!calcState) DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

// During an edit the pending value wins. An empty blob counts as null.
bool TDataSet::GetBlobData(TField* Field, std::string& Data) {
  Data.clear();
  std::uint8_t* rec = ActiveFieldRecord();
  if (!rec) return false;
  auto it = pendingBlobs_.find(Field->FieldNo());
  if (InEditModes(state_) && it != pendingBlobs_.end()) {
    Data = it->second;
    return !Data.empty();
  }
  return GetRecordBlobData(Field, rec, Data) && !Data.empty();
}

void TDataSet::SetBlobData(TField* Field, const std::string& Data) {
  if (!InEditModes(state_)) DatabaseError("Dataset not in edit or insert mode", this);
  if (Field->FieldKind() != fkData) DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified", this);
  // The value is kept by FieldNo until Post succeeds or Cancel clears the map.
  pendingBlobs_[Field->FieldNo()] = Data;
  DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

FW_IMPLEMENT_CLASS(TBlobStream)

TBlobStream::TBlobStream(TDataSet* DataSet, TField* Field, TBlobStreamMode Mode) : dataSet_(DataSet), field_(Field) {
  // Write modes need edit or insert state. bmWrite starts empty and already modified, so
  // destroying the stream stores an empty blob even when nothing was written.
  if (Mode != bmRead && !(DataSet->State() == dsEdit || DataSet->State() == dsInsert))
    DatabaseError("Dataset not in edit or insert mode", DataSet);
  if (Mode != bmWrite) {
    std::string data;
    DataSet->GetBlobData(Field, data);
    buffer_ = std::move(data);
    Sync();
  }
  writable_ = Mode != bmRead;
  modified_ = Mode == bmWrite;
}

// A failing commit is reported instead of being thrown out of the destructor.
TBlobStream::~TBlobStream() {
  try {
    Commit();
  } catch (...) {
    ReportException(this);
  }
}

void TBlobStream::Commit() {
  // The flag is cleared after a successful store, so a second Commit does nothing.
  if (!modified_) return;
  dataSet_->SetBlobData(field_, buffer_);
  modified_ = false;
}

std::int64_t TBlobStream::Write(const void* buffer, std::int64_t count) {
  if (!writable_) throw EStreamError("Cannot write to a read-only blob stream");
  modified_ = true;
  return TMemoryStream::Write(buffer, count);
}

void TBlobStream::SetSize(std::int64_t newSize) {
  if (!writable_) throw EStreamError("Cannot write to a read-only blob stream");
  modified_ = true;
  TMemoryStream::SetSize(newSize);
}

std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return std::make_unique<TBlobStream>(this, Field, Mode);
}

void TDataSet::ClearCalcFields(std::uint8_t* Record) {
  // Zeroing sets every flag byte to zero, so all calc fields read as null.
  if (calcFieldsSize_ > 0) std::memset(Record + recordSize_, 0, static_cast<std::size_t>(calcFieldsSize_));
}

// calcRecord_ and dsCalcFields send SetFieldData for calc fields into this Record. State,
// calcRecord_ and modified_ are restored even if OnCalcFields throws, so calculating never marks
// the record modified and a nested call gets its outer record back.
void TDataSet::GetCalcFields(std::uint8_t* Record) {
  if (calcFieldsSize_ == 0 || !Record) return;
  std::uint8_t* saved = calcRecord_;
  calcRecord_ = Record;
  TDataSetState old = SetTempState(dsCalcFields);
  bool wasModified = modified_;
  TScopeExit restore([&] {
    RestoreState(old);
    calcRecord_ = saved;
    modified_ = wasModified;
  });
  ClearCalcFields(Record);
  CalculateLookupFields();
  DoOnCalcFields();
}

void TDataSet::CalculateLookupFields() {
  for (TField* f : fields_) {
    TDataSet* source = f->LookupDataSet();
    // A lookup field is skipped when its source is missing or closed or it has no key fields, and
    // left null when any key is null.
    if (f->FieldKind() != fkLookup || !source || !source->Active() || f->KeyFields().empty()) continue;
    std::vector<TField*> keys = GetFieldList(f->KeyFields());
    bool blank = false;
    for (TField* k : keys) blank = blank || k->IsNull();
    if (!blank) f->SetValue(source->Lookup(f->LookupKeyFields(), ValuesOf(keys), f->LookupResultField()));
  }
}

// ---------------------------------------------------------------- the record window

void TDataSet::AllocateBuffers() {
  // The buffer count is bufferCount_ + 1, the last buffer being the spare that fetches land in.
  // Buffers already of the right size keep their contents.
  std::size_t size = static_cast<std::size_t>(recordSize_ + calcFieldsSize_);
  buffers_.resize(static_cast<std::size_t>(bufferCount_ + 1));
  for (auto& b : buffers_)
    if (b.Bytes.size() != size) b.Bytes.assign(size, 0);
}

void TDataSet::FreeBuffers() {
  buffers_.clear();
  bufferCount_ = 0;
  ClearBuffers();
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::UpdateBufferCount() {
  // The window is as deep as the largest BufferCount of any link, and at least 1.
  if (!internalOpenComplete_) return;
  int count = 1;
  for (TDataSource* s : dataSources_)
    for (TDataLink* l : s->links_) count = std::max(count, l->BufferCount());
  SetBufferCount(count);
}

// When buffers rotate, each active link's firstRecord_ shifts too, so the link keeps showing the
// same records.
void TDataSet::SetLinkFirstRecords(int Delta) {
  if (Delta == 0) return;
  for (TDataSource* s : dataSources_)
    for (TDataLink* l : s->links_)
      if (l->Active()) l->firstRecord_ += Delta;
}

void TDataSet::SetBufferCount(int Value) {
  if (Value == bufferCount_ && !buffers_.empty()) return;
  // Shrinking drops records in front of the active one first. With 5 records, Value 2 and active
  // 4: drop is 3 and front is min(3, max(0, 4 - 1)) = 3, so the first three rotate out and active
  // becomes 1.
  if (Value < bufferCount_ && recordCount_ > Value) {
    // Keep the active record: drop what lies before it first, then the tail.
    int drop = recordCount_ - Value;
    int front = std::min(drop, std::max(0, activeRecord_ - (Value - 1)));
    if (front > 0) {
      std::rotate(buffers_.begin(), buffers_.begin() + front, buffers_.begin() + recordCount_);
      activeRecord_ -= front;
      SetLinkFirstRecords(-front);
    }
    recordCount_ = Value;
    CursorPosChanged();
  }
  bufferCount_ = Value;
  AllocateBuffers();
  // Refilling only in browse or inactive state keeps an edit buffer from being overwritten.
  if (state_ == dsBrowse || state_ == dsInactive) {
    GetNextRecords();
    GetPriorRecords();
  }
}

void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // The buffer at CurIndex moves to NewIndex and those in between shift by one: (0, 3) turns A B C
  // D into B C D A.
  auto first = buffers_.begin();
  if (CurIndex < NewIndex) std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  else std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
}

bool TDataSet::FetchRecord(TRecordBuffer& Buffer, TGetMode Mode, bool DoCheck) {
  if (GetRecord(Buffer.Bytes.data(), Mode, DoCheck) != grOK) return false;
  Buffer.Flag = bfCurrent;
  GetCalcFields(Buffer.Bytes.data());
  return true;
}

// The cursor is put on buffer Index's record: by its bookmark for fetched records and for inserted
// ones that have a bookmark, at the start for an inserted record without one, and at the matching
// end for BOF or EOF markers.
void TDataSet::SetCurrentRecord(int Index) {
  if (currentRecord_ == Index) return;
  TRecordBuffer& b = buffers_[static_cast<std::size_t>(Index)];
  switch (b.Flag) {
    case bfCurrent:
    case bfInserted:
      if (b.Flag == bfInserted && GetBookmarkData(b.Bytes.data()).IsNull()) InternalFirst();
      else InternalSetToRecord(b.Bytes.data());
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  currentRecord_ = Index;
}

// The cursor goes to the last record in the window and the next record is fetched into the spare.
// With three buffers holding A B C and active 1, a fetched D turns them into B C D A; A now sits
// in the spare slot.
bool TDataSet::GetNextRecord() {
  if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
  TRecordBuffer& spare = buffers_[static_cast<std::size_t>(recordCount_)];
  if (!FetchRecord(spare, gmNext, true)) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else if (recordCount_ < bufferCount_) {
    ++recordCount_;
  } else {
    MoveBuffer(0, recordCount_);
    // The window slid: the active buffer index now names the next record,
    // so step back to stay on the same one.
    if (activeRecord_ > 0) --activeRecord_;
  }
  currentRecord_ = recordCount_ - 1;
  return true;
}

// The spare rotates to the front and the active index rises to stay on its record. With a full
// window, the last record falls into the spare slot; if it was the active one, the index stays and
// now names the record before it.
bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  TRecordBuffer& spare = buffers_[static_cast<std::size_t>(recordCount_)];
  if (!FetchRecord(spare, gmPrior, true)) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) {
      ++recordCount_;
      ++activeRecord_;
    } else if (activeRecord_ < recordCount_ - 1) {
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

// The window fills to capacity, and the count of records fetched is returned.
int TDataSet::GetNextRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
  return n;
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
  CheckBrowseMode();
  ClearBuffers();
  TScopeExit atStart([this] {
    bof_ = true;
    DataEvent(deDataSetChange, 0);
  });
  InternalFirst();
  GetNextRecord();
  GetNextRecords();
}

void TDataSet::Last() {
  CheckBrowseMode();
  ClearBuffers();
  TScopeExit atEnd([this] {
    eof_ = true;
    DataEvent(deDataSetChange, 0);
  });
  InternalLast();
  GetPriorRecord();
  GetPriorRecords();
}

// The result is the signed distance actually moved, and moving stops at either end with eof_ or
// bof_ set. Moving forward from eof_ or back from bof_ returns 0 and sends no event. With a full
// window of three, active at 2, MoveBy(2) fetches twice, ends with scrolled at -2, and returns 2.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int result = 0;
  if ((Distance > 0 && !eof_) || (Distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    // How far the buffers moved under the links: each record that slides the
    // full window in from behind shifts every buffer index by one.
    int scrolled = 0;
    TScopeExit scroll([&] { DataEvent(deDataSetScroll, scrolled); });
    while (Distance > 0) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
      } else {
        bool full = recordCount_ == bufferCount_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        if (full) --scrolled;
        activeRecord_ = recordCount_ - 1;
      }
      --Distance;
      ++result;
    }
    while (Distance < 0) {
      if (activeRecord_ > 0) {
        --activeRecord_;
      } else {
        bool full = recordCount_ == bufferCount_;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        if (full) ++scrolled;
        activeRecord_ = 0;
      }
      ++Distance;
      --result;
    }
  }
  return result;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// The window is rebuilt around the cursor's record. rmExact requires that record and throws
// otherwise; without it, the next or prior record is tried, and if none exists the window is
// emptied. The fetched record becomes the only buffer, then earlier records are fetched so it
// keeps its index, or is centred: five buffers under rmCenter put up to two before it.
void TDataSet::Resync(TResyncMode Mode) {
  TRecordBuffer& spare = buffers_[static_cast<std::size_t>(recordCount_)];
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (!FetchRecord(spare, gmCurrent, true)) DatabaseError("Record not found or changed by another user", this);
  } else if (!FetchRecord(spare, gmCurrent, false) && !FetchRecord(spare, gmNext, false) &&
             !FetchRecord(spare, gmPrior, false)) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // count is taken before ActivateBuffers resets activeRecord_ to 0.
  int count = Mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  TScopeExit changed([this] { DataEvent(deDataSetChange, 0); });
  while (count > 0 && GetPriorRecord()) --count;
  GetNextRecords();
  GetPriorRecords();
}

// Pending edits are settled and the cursor is put on the active record before the refresh, so
// Resync comes back to it.
void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
}

int TDataSet::RecordCount() {
  CheckActive();
  return GetRecordCountInternal();
}

int TDataSet::RecNo() {
  // -1 means closed or empty.
  bool fetching = state_ == dsCalcFields || state_ == dsFilter;  // a record not yet in the window
  if (!Active() || (recordCount_ == 0 && !fetching)) return -1;
  return GetRecNoInternal();
}

void TDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // The base class is not sequenced, so the call is ignored unless a descendant overrides
  // IsSequenced.
  if (!IsSequenced()) return;
  SetRecNoInternal(value);
  Resync({rmCenter});
}

bool TDataSet::IsSequenced() { return false; }

// ---------------------------------------------------------------- editing

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

// Links first get deCheckBrowseMode and deUpdateRecord to push their edits, then a modified record
// is posted and an unmodified one cancelled. A set-key buffer is posted.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (InEditModes(state_)) {
    UpdateRecord();
    if (modified_) Post();
    else Cancel();
  } else if (state_ == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (!InEditModes(state_) && state_ != dsSetKey) DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::InitRecord(TRecordBuffer& Buffer) {
  InternalInitRecord(Buffer.Bytes.data());
  ClearCalcFields(Buffer.Bytes.data());
  Buffer.Flag = bfInserted;
}

void TDataSet::Edit() {
  // Editing twice does nothing, and editing an empty dataset starts an insert.
  if (InEditModes(state_)) return;
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // The cursor must be on the active record before InternalEdit; pending blobs from earlier edits
  // are dropped.
  UpdateCursorPos();
  InternalEdit();
  pendingBlobs_.clear();
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  pendingBlobs_.clear();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  {
    // A failing OnNewRecord abandons the new record.
    TScopeFail abandon([this] { Cancel(); });
    DoOnNewRecord();
  }
  // Values set by OnNewRecord are defaults, so they do not count as a change that CheckBrowseMode
  // would post.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark before;
  if (recordCount_ > 0) {
    UpdateCursorPos();
    before = GetBookmarkData(ActiveBuffer());
  }
  // The spare rotates into the active slot and pushes the rest down. With A B C full and active 1,
  // the buffers become A new B C and C falls into the spare slot while recordCount_ stays 3.
  MoveBuffer(recordCount_, activeRecord_);
  InternalInsert();
  TRecordBuffer& b = buffers_[static_cast<std::size_t>(activeRecord_)];
  InitRecord(b);
  // The new record stands before the one it displaced; with nothing there,
  // the cursor will go to the start.
  SetBookmarkData(b.Bytes.data(), before);
  if (recordCount_ == 0) {
    recordCount_ = 1;
    activeRecord_ = 0;
    bof_ = false;
    eof_ = false;
  } else if (recordCount_ < bufferCount_) {
    ++recordCount_;
  }
  CursorPosChanged();
  EndInsertAppend();
}

// The window is reset to one new record flagged bfEOF, so positioning it goes to the last record.
// Earlier records are then fetched behind it, and currentRecord_ -1 makes the next
// SetCurrentRecord position the cursor again.
void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer& b = buffers_[0];
  InitRecord(b);
  b.Flag = bfEOF;
  recordCount_ = 1;
  activeRecord_ = 0;
  bof_ = false;
  eof_ = false;
  currentRecord_ = -1;
  GetPriorRecords();
  InternalInsert();
  InternalLast();
  currentRecord_ = -1;
  EndInsertAppend();
}

// The first required, writable data field that is null takes focus, then the error is thrown.
void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_)
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      DatabaseError("Field '" + f->DisplayName() + "' must have a value", this);
    }
}

void TDataSet::Post() {
  UpdateRecord();
  if (!InEditModes(state_)) {
    if (state_ == dsSetKey) {
      DataEvent(deCheckBrowseMode, 0);
      PostKeyBuffer(true);
      SetState(dsBrowse);
      DataEvent(deDataSetChange, 0);
    }
    return;
  }
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckRequiredFields();
  // OnPostError may change the action: daFail rethrows, daAbort calls Abort, and any action that
  // comes back here runs InternalPost again.
  for (;;) {
    try {
      UpdateCursorPos();
      InternalPost();
      break;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (OnPostError) OnPostError(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
  // Pending blobs are dropped only after the post succeeds, so a failed post keeps them.
  pendingBlobs_.clear();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (!InEditModes(state_)) {
    if (state_ == dsSetKey) {
      PostKeyBuffer(false);
      SetState(dsBrowse);
      DataEvent(deDataSetChange, 0);
    }
    return;
  }
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  bool wasInsert = state_ == dsInsert;
  InternalCancel();
  pendingBlobs_.clear();
  if (wasInsert) {
    // The new record leaves the window; the cursor goes to the record that
    // takes its place.
    TRecordBuffer& b = buffers_[static_cast<std::size_t>(activeRecord_)];
    TBookmarkFlag flag = b.Flag;
    TBookmark next = GetBookmarkData(b.Bytes.data());
    // The cancelled buffer moves to the spare slot beyond the window.
    MoveBuffer(activeRecord_, recordCount_);
    --recordCount_;
    CursorPosChanged();
    if (recordCount_ == 0) {
      // When the window is empty, the cursor goes to the bookmark of the record that was
      // displaced, or to the start.
      if (flag == bfInserted && !next.IsNull()) InternalGotoBookmark(next);
      else InternalFirst();
    } else {
      activeRecord_ = std::min(activeRecord_, recordCount_ - 1);
      if (flag == bfInserted && !next.IsNull()) InternalGotoBookmark(next);
      else UpdateCursorPos();
    }
  }
  SetState(dsBrowse);
  // After a cancelled insert the window is rebuilt even when empty, since records may follow the
  // cursor.
  if (recordCount_ > 0 || wasInsert) Resync({});
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert only cancels it.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  UpdateCursorPos();
  InternalDelete();
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() {
  // The bookmark is null when closed, empty or inserting, or when the active buffer is not a
  // fetched record.
  if (!Active() || recordCount_ == 0 || state_ == dsInsert) return {};
  const TRecordBuffer& b = buffers_[static_cast<std::size_t>(activeRecord_)];
  if (b.Flag != bfCurrent) return {};
  return GetBookmarkData(b.Bytes.data());
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.IsNull()) return;
  CheckBrowseMode();
  InternalGotoBookmark(Bookmark);
  // rmExact throws if the bookmarked record no longer exists, and the found record is centred in
  // the window.
  Resync({rmExact, rmCenter});
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // A null bookmark sorts before any other and two nulls are equal: null against non-null gives 0
  // - 1 = -1. Otherwise Data's operator< decides.
  if (Bookmark1.IsNull() || Bookmark2.IsNull()) return static_cast<int>(Bookmark2.IsNull()) - static_cast<int>(Bookmark1.IsNull());
  return Bookmark1.Data < Bookmark2.Data ? -1 : (Bookmark2.Data < Bookmark1.Data ? 1 : 0);
}

// Only nullness is checked, not whether the record still exists.
bool TDataSet::BookmarkValid(const TBookmark& Bookmark) { return !Bookmark.IsNull(); }

// ---------------------------------------------------------------- search

namespace {

bool IsTextType(TFieldType t) {
  // ftUnknown is compared as text.
  return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftUnknown;
}

bool FieldMatches(TField* field, const Variant& key, TLocateOptions options) {
  // An empty or null key matches only a null field.
  if (VarIsNull(key) || VarIsEmpty(key)) return field->IsNull();
  if (IsTextType(field->DataType())) {
    std::string value = field->AsString();
    std::string k = VarToStr(key);
    if (options.Contains(loCaseInsensitive)) {
      value = AnsiUpperCase(value);
      k = AnsiUpperCase(k);
    }
    // With loPartialKey the key must be a prefix: case-insensitive "JO" matches "Johnson".
    if (options.Contains(loPartialKey)) return value.compare(0, k.size(), k) == 0;
    return value == k;
  }
  if (field->IsNull()) return false;
  try {
    return field->Value() == key;
  } catch (const EVariantError&) {
    return false;  // a key that is not a value of the field's type matches nothing
  }
}

Variant ValuesOf(const std::vector<TField*>& fields) {
  // A single field yields its plain value; several yield a Variant array in list order.
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> items;
  for (TField* f : fields) items.push_back(f->Value());
  return Variant::MakeArray(std::move(items));
}

}  // namespace

Variant TDataSet::FieldValues(const std::string& FieldNames) const { return ValuesOf(GetFieldList(FieldNames)); }

void TDataSet::SetFieldValues(const std::string& FieldNames, const Variant& Value) {
  std::vector<TField*> fields = GetFieldList(FieldNames);
  // A single field takes Value whole; several take its elements by position.
  if (fields.size() == 1) {
    fields[0]->SetValue(Value);
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(Value[static_cast<int>(i)]);
}

std::vector<Variant> TDataSet::KeysOf(const std::vector<TField*>& Fields, const Variant& Values) const {
  std::vector<Variant> keys;
  // A single field with a plain value is wrapped; otherwise an array with exactly one element per
  // field is required.
  if (Fields.size() == 1 && !VarIsArray(Values)) {
    keys.push_back(Values);
    return keys;
  }
  if (!VarIsArray(Values) || Values.ArrayCount() != static_cast<int>(Fields.size()))
    DatabaseError("Wrong number of key values", this);
  for (int i = 0; i < Values.ArrayCount(); ++i) keys.push_back(Values[i]);
  return keys;
}

// The scan runs from the first record, fetching each one into the spare. Each candidate is matched
// in dsFilter with filterRecord_ pointing at the spare, so field reads see it. The scan stops at
// the first match, leaving the cursor on it while the window stays unchanged.
bool TDataSet::SearchRecord(const std::vector<TField*>& Fields, const std::vector<Variant>& Keys,
                            TLocateOptions Options) {
  TRecordBuffer& spare = buffers_[static_cast<std::size_t>(recordCount_)];
  CursorPosChanged();
  InternalFirst();
  TRestoreScope filter(filterRecord_, spare.Bytes.data());
  bool found = false;
  while (!found && FetchRecord(spare, gmNext, true)) {
    TDataSetState old = SetTempState(dsFilter);
    TScopeExit restore([&] { RestoreState(old); });
    found = true;
    for (std::size_t i = 0; i < Fields.size() && found; ++i) found = FieldMatches(Fields[i], Keys[i], Options);
  }
  return found;
}

bool TDataSet::LocateRecord(const std::vector<TField*>& Fields, const std::vector<Variant>& Keys,
                            TLocateOptions Options) {
  // The default search is SearchRecord's full scan.
  return SearchRecord(Fields, Keys, Options);
}

bool TDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(KeyFields);
  std::vector<Variant> keys = KeysOf(fields, KeyValues);
  CursorPosChanged();
  if (!LocateRecord(fields, keys, Options)) {
    CursorPosChanged();
    return false;
  }
  // The exact, centred Resync makes the found record the active one.
  Resync({rmExact, rmCenter});
  return true;
}

// The active record does not move. Result fields are read from the spare under dsFilter, and the
// result is Null when no record matches.
Variant TDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(KeyFields);
  std::vector<TField*> results = GetFieldList(ResultFields);
  Variant result = Null();
  if (SearchRecord(fields, KeysOf(fields, KeyValues), {})) {
    TRecordBuffer& spare = buffers_[static_cast<std::size_t>(recordCount_)];
    TRestoreScope filter(filterRecord_, spare.Bytes.data());
    TDataSetState old = SetTempState(dsFilter);
    TScopeExit restore([&] { RestoreState(old); });
    result = ValuesOf(results);
  }
  // The current record stays; the cursor goes back to it at the next move.
  CursorPosChanged();
  return result;
}

// ---------------------------------------------------------------- data sources

void TDataSet::AddDataSource(TDataSource* Source) {
  dataSources_.push_back(Source);
  // A new source's links may ask for a deeper window, so the buffer count is worked out again.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  auto it = std::find(dataSources_.begin(), dataSources_.end(), Source);
  if (it != dataSources_.end()) dataSources_.erase(it);
  if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

}  // namespace fw
