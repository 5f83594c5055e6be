/*
 * Provides a masked edit that checks typed text against a picture mask, and a data-aware edit that
 * binds it to one dataset field. When the edit is bound, the picture lives in the dataset;
 * otherwise the edit keeps it. TvxDBPicture sends every mask, auto-fill and invalid-exit read and
 * write through BackingDataSet, so one object serves bound and unbound edits. TvxCustomMaskEdit
 * judges each key in KeyPress by validating the text the key would produce, and DoExit refuses
 * focus loss while that text is invalid. TvxDBCustomEdit adds a TFieldDataLink whose data, editing
 * and update callbacks keep the text, the window's read-only flag and the field in step. It also
 * hands navigation keys to a parent grid, fills dates and times from the clock on Space, and
 * paints itself whenever the window does not.
 */
#include "Vxdbedit.h"

#include <algorithm>

#include "Dialogs.h"
#include "Fields.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"
#include "Vxcommon.h"
#include "Vxsystem.h"
#include "Vxtable.h"

namespace vx {

using namespace fw;

namespace {

// Counts characters rather than bytes, so it can be compared with caret and selection offsets,
// which are in characters.
int CharCount(const std::string& s) { return static_cast<int>(CharLength(s)); }

// Counts bytes equal to c; with a single-char separator each match is one separator.
int CountOf(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

bool EndsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }

// Pads one-digit values with a leading zero: 7 gives "07", 12 gives "12".
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + IntToStr(v); }

// The edit's view of its dataset-backed picture: the dataset and the field name.
TDataSet* BackingDataSet(const TCustomMaskEdit* Edit, std::string& FieldName) {
  auto* e = dynamic_cast<const TvxDBCustomEdit*>(Edit);
  // Null when the edit is not a data-aware edit or lacks a source, a dataset or a field name;
  // FieldName is written only when a dataset is returned.
  if (!e || !e->DataSource() || !e->DataSource()->DataSet() || e->DataField().empty()) return nullptr;
  FieldName = e->DataField();
  return e->DataSource()->DataSet();
}

}  // namespace

// ---------------------------------------------------------------- TvxDBPicture

FW_PUBLISH(TvxDBPicture) {
  c.Property("PictureMask", &TvxDBPicture::PictureMask, &TvxDBPicture::SetPictureMask);
  c.Property("AutoFill", &TvxDBPicture::AutoFill, &TvxDBPicture::SetAutoFill).Default(true);
  c.Property("AllowInvalidExit", &TvxDBPicture::AllowInvalidExit, &TvxDBPicture::SetAllowInvalidExit).Default(false);
}

// The getters and setters below switch between the dataset's storage and the picture's own fields
// on this test.
bool TvxDBPicture::DataSetBacked() const {
  std::string field;
  return BackingDataSet(owner_, field) != nullptr;
}

// A bound edit takes its mask from the dataset's picture for the field and ignores mask_; an
// unbound one returns mask_.
std::string TvxDBPicture::PictureMask() const {
  std::string field;
  TDataSet* ds = BackingDataSet(owner_, field);
  if (!ds) return mask_;
  std::string picture;
  bool autoFill, useInGrid;
  vxPictureByField(ds, field, true, picture, autoFill, useInGrid);
  return picture;
}

void TvxDBPicture::SetPictureMask(const std::string& Value) {
  std::string field;
  if (TDataSet* ds = BackingDataSet(owner_, field)) {
    // A mask already returned by vxKalPictureMask wins: the user is warned, neither mask_ nor the
    // dataset changes, and Changed is not called.
    if (!vxKalPictureMask(ds, field).empty()) {
      MessageDlg("Picture mask already defined in Kalmure table. ", mtWarning, {mbOK}, 0);
      return;
    }
    // mask_ is kept as well, so PictureMask still has this value if the edit is later unbound;
    // while bound, the dataset copy is what PictureMask reads.
    mask_ = Value;
    vxSetPictureMask(ds, field, Value, autoFill_, true, true, false, false);
  } else {
    mask_ = Value;
  }
  // Called for bound and unbound edits alike, so a designer notices the change either way.
  Changed();
}

bool TvxDBPicture::AutoFill() const {
  std::string field;
  if (TDataSet* ds = BackingDataSet(owner_, field)) {
    std::string picture;
    bool autoFill, useInGrid;
    vxPictureByField(ds, field, true, picture, autoFill, useInGrid);
    // The dataset's auto-fill flag counts only when the dataset holds a picture for the field;
    // with no picture there, the edit's own flag is returned.
    if (!picture.empty()) return autoFill;
  }
  return autoFill_;
}

void TvxDBPicture::SetAutoFill(bool Value) {
  // autoFill_ is set first, so AutoFill still reports this value when the dataset holds no
  // picture; the dataset is told too, with an empty mask.
  autoFill_ = Value;
  std::string field;
  if (TDataSet* ds = BackingDataSet(owner_, field)) vxSetPictureMask(ds, field, "", Value, true, false, true, false);
  Changed();
}

// A bound edit never allows leaving with an invalid value; the stored flag matters only while
// unbound.
bool TvxDBPicture::AllowInvalidExit() const { return DataSetBacked() ? false : allowInvalidExit_; }

void TvxDBPicture::SetAllowInvalidExit(bool Value) {
  // Ignored while bound, so the flag cannot be changed through a bound edit.
  if (DataSetBacked()) return;
  allowInvalidExit_ = Value;
}

// Sets the three stored values directly, with no dataset write and no Changed call.
void TvxDBPicture::SetOwnValues(const std::string& Mask, bool AutoFill, bool AllowInvalidExit) {
  mask_ = Mask;
  autoFill_ = AutoFill;
  allowInvalidExit_ = AllowInvalidExit;
}

// Copies through the source's getters, so a bound source hands over its dataset's mask and
// auto-fill. AllowInvalidExit is not copied. Anything that is not a picture goes to the base
// Assign.
void TvxDBPicture::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TvxDBPicture*>(Source)) {
    mask_ = p->PictureMask();
    autoFill_ = p->AutoFill();
    return;
  }
  TPersistent::Assign(Source);
}

// Tells the data module of a change only at design time and not while the form is being written,
// so streaming itself does not mark it changed.
void TvxDBPicture::Changed() {
  if (owner_ && owner_->ComponentState().Contains(csDesigning) && !owner_->ComponentState().Contains(csWriting))
    vxDataModuleChanged(owner_);
}

// ---------------------------------------------------------------- TvxCustomMaskEdit

FW_PUBLISH(TvxCustomMaskEdit) { c.Event("OnCheckValue", &TvxCustomMaskEdit::OnCheckValue); }

// The picture is created with the edit as its argument and is owned by the edit for its whole
// life.
TvxCustomMaskEdit::TvxCustomMaskEdit(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), picture_(std::make_unique<TvxDBPicture>(this)) {}

TvxCustomMaskEdit::~TvxCustomMaskEdit() = default;

// These styles are read only in CreateParams. A change therefore takes effect by recreating an
// existing window; with no handle, the next creation picks it up. The same holds for the two
// setters below.
void TvxCustomMaskEdit::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TvxCustomMaskEdit::SetShowVertScrollBar(bool v) {
  if (v == showVertScrollBar_) return;
  showVertScrollBar_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TvxCustomMaskEdit::SetWantReturns(bool v) {
  if (v == wantReturns_) return;
  wantReturns_ = v;
  if (HandleAllocated()) RecreateWnd();
}

// A picture is active only when the edit allows picture masks and the picture's mask is non-empty.
bool TvxCustomMaskEdit::HavePictureMask() const { return usePictureMask_ && !picture_->PictureMask().empty(); }

bool TvxCustomMaskEdit::IsValidPictureMask() const {
  return TvxPictureValidator(picture_->PictureMask(), picture_->AutoFill()).isSyntaxError();
}

// An empty text or an empty mask counts as valid. Otherwise a copy is validated with auto-fill
// off, so the check rewrites nothing, and only prComplete passes. OnCheckValue hears the result on
// every call.
bool TvxCustomMaskEdit::IsValidPictureValue(const std::string& S) {
  bool valid = true;
  const std::string mask = picture_->PictureMask();
  if (!S.empty() && !mask.empty()) {
    std::string s = S;
    valid = TvxPictureValidator(mask, picture_->AutoFill()).Picture(s, false) == prComplete;
  }
  DoOnCheckValue(valid);
  return valid;
}

// The validator may rewrite s, filling literals or changing case; the text is replaced whatever
// result the validator returns.
void TvxCustomMaskEdit::ApplyMask() {
  std::string s = Text();
  const bool autoFill = picture_->AutoFill();
  TvxPictureValidator(picture_->PictureMask(), autoFill).Picture(s, autoFill);
  SetText(s);
}

void TvxCustomMaskEdit::DoOnCheckValue(bool Valid) {
  if (OnCheckValue) OnCheckValue(this, Valid);
}

void TvxCustomMaskEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  // Both flags are cleared first so only the current settings add them back, whatever the base
  // set.
  Params.Style &= ~(ES_WANTRETURN | ES_AUTOVSCROLL);
  // EM_SETRECTNP acts only on a multi-line edit, so a borderless edit is made multi-line to take
  // the inset that SetEditRect gives it.
  if (BorderStyle() == bsNone || wordWrap_) Params.Style |= ES_MULTILINE;
  // Dropping horizontal auto-scroll is what makes the control wrap; it scrolls vertically instead.
  if (wordWrap_) Params.Style = (Params.Style & ~ES_AUTOHSCROLL) | ES_AUTOVSCROLL;
  if (wantReturns_) Params.Style |= ES_WANTRETURN;
  if (showVertScrollBar_) Params.Style |= WS_VSCROLL;
}

void TvxCustomMaskEdit::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  // The formatting rectangle belongs to the window, so it is set again each time a window is
  // created.
  SetEditRect();
}

void TvxCustomMaskEdit::BoundsChanged() {
  TCustomMaskEdit::BoundsChanged();
  if (HandleAllocated()) SetEditRect();
}

void TvxCustomMaskEdit::SetEditRect() {
  // Borderless edits get a 2-pixel inset on the left and top. Example: client 100 by 20, no
  // border, gives the rectangle {2, 2, 99, 21}. EM_SETRECTNP applies it without a redraw.
  const int inset = BorderStyle() == bsNone ? 2 : 0;
  TRect r{inset, inset, ClientWidth() - 1, ClientHeight() + 1};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// With a picture, each printable key is judged by validating the whole text it would produce, not
// the key alone. A key the picture accepts is written by this method and cleared, so the window
// never inserts it.
void TvxCustomMaskEdit::KeyPress(TChar& Key) {
  TCustomMaskEdit::KeyPress(Key);
  // keyAccepted_ tells a derived KeyPress that the picture placed the key itself; Key is also 0
  // for a key dropped with a beep.
  keyAccepted_ = false;
  if (HavePictureMask()) {
    // Backspace is left to the window. Only the check runs here, on the text as it would be after
    // deleting the character before the caret; a selection is not taken into account.
    if (Key == 8) {
      EnableEdit();
      if (OnCheckValue && !TCustomEdit::ReadOnly()) {
        TChars t = Utf8ToChars(Text());
        const int caret = std::clamp(SelStart(), 0, static_cast<int>(t.size()));
        if (caret > 0) t.erase(static_cast<std::size_t>(caret - 1), 1);
        IsValidPictureValue(CharsToUtf8(t));
      }
      return;
    }
    // Other control characters pass through unchecked.
    if (Key < 32) return;

    const TChars text = Utf8ToChars(Text());
    const int oldLen = static_cast<int>(text.size());
    const int caret = std::clamp(SelStart(), 0, oldLen);
    const int selLen = std::clamp(SelLength(), 0, oldLen - caret);
    // The prospective text replaces the selection with the key: text "12", caret 1, nothing
    // selected and key '3' give "132".
    TChars prospective = text.substr(0, static_cast<std::size_t>(caret));
    prospective += Key;
    prospective += text.substr(static_cast<std::size_t>(caret + selLen));
    const int proLen = static_cast<int>(prospective.size());
    // A key that would make the text longer than both MaxLength and its current length is left to
    // the window unchecked, and the window's own limit applies.
    if (MaxLength() > 0 && proLen > MaxLength() && proLen > oldLen) return;

    std::string s = CharsToUtf8(prospective);
    const bool autoFill = picture_->AutoFill();
    const TvxPicResult result = TvxPictureValidator(picture_->PictureMask(), autoFill).Picture(s, autoFill);
    // True when the selection covers the whole text, so the key replaces everything.
    const bool allSelected = selLen >= oldLen;
    bool valid = true, beeped = false;
    switch (result) {
      case prComplete:
      case prIncomplete: {
        EnableEdit();
        if (!TCustomEdit::ReadOnly()) {
          const int newLen = CharCount(s);
          // Caret rule: with all selected it goes to the end. Otherwise it moves by the growth
          // when a complete text grew, or an incomplete one replaced no selection; else it goes
          // one past the old caret. Example: "12", caret 2, key '3'; if the picture returns "12-3"
          // incomplete, the caret goes to 2 + 4 − 2 = 4, the end.
          const bool moveByGrowth = result == prComplete ? newLen > oldLen : selLen == 0;
          SetText(s);
          SetSelStart(allSelected ? newLen : moveByGrowth ? caret + newLen - oldLen : caret + 1);
          // Key is cleared so the window does not insert the character a second time.
          Key = 0;
          keyAccepted_ = true;
        }
        valid = result == prComplete;
        break;
      }
      case prError:
        // An error inside the text lets the window insert the key and reports the text invalid. At
        // the end of the text, the key is dropped with a beep.
        if (caret + selLen < oldLen) {
          valid = false;  // typed inside the text: the window takes it
        } else {
          Key = 0;
          MessageBeep(0);
          beeped = true;
        }
        break;
      default:
        break;
    }
    // Nothing is reported after a beep or while the window is read-only.
    if (!beeped && !TCustomEdit::ReadOnly()) DoOnCheckValue(valid);
    return;
  }
  // Without a picture, Enter is swallowed unless returns are wanted.
  if (Key == 13 && !wantReturns_) Key = 0;
}

void TvxCustomMaskEdit::KeyUp(Word& Key, TShiftState Shift) {
  TCustomMaskEdit::KeyUp(Key, Shift);
  // The window removes text on Delete, so the check runs on key up, after the text has changed.
  if (Key == VK_DELETE && OnCheckValue) IsValidPictureValue(Text());
}

void TvxCustomMaskEdit::DoExit() {
  TCustomMaskEdit::DoExit();
  // Reset on each exit so a derived class reads only this exit's outcome through ExitRefused.
  exitRefused_ = false;
  // Exit is refused only for a picture edit whose text changed and fails the picture, unless
  // invalid exits are allowed. The focus is taken back and the text selected for retyping.
  // Modified stays set, so the next exit checks again.
  if (HavePictureMask() && Modified() && !IsValidPictureValue(Text()) && !picture_->AllowInvalidExit()) {
    SelectAll();
    SetFocus();
    TCustomEdit::SetModified(true);
    MessageBeep(0);
    exitRefused_ = true;
  }
}

// ---------------------------------------------------------------- TvxDBCustomEdit

FW_PUBLISH(TvxDBCustomEdit) {}

// The link's three callbacks are the only path between the field and the edit; the destructor
// clears them again.
TvxDBCustomEdit::TvxDBCustomEdit(TComponent* AOwner)
    : TvxCustomMaskEdit(AOwner), dataLink_(std::make_unique<TFieldDataLink>()) {
  dataLink_->SetControl(this);
  dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
  dataLink_->OnEditingChange = [this](TObject*) { EditingChange(); };
  dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
  // Nothing is typed until the record is being edited (or, unbound, until
  // the edit is loaded or a key is typed).
  TCustomEdit::SetReadOnly(true);
  // A data-aware edit starts with picture masks on and date auto-fill on.
  SetUsePictureMask(true);
  autoFillDate_ = true;
}

TvxDBCustomEdit::~TvxDBCustomEdit() {
  // The callbacks are removed before the source is detached, so detaching does not call back into
  // an edit being destroyed.
  dataLink_->OnDataChange = nullptr;
  dataLink_->OnEditingChange = nullptr;
  dataLink_->OnUpdateData = nullptr;
  dataLink_->SetDataSource(nullptr);
}

TDataSource* TvxDBCustomEdit::DataSource() const {
  TDataSource* s = dataLink_->DataSource();
  // Only a TvxDataSource is reported; a source of any other kind reads as null.
  return dynamic_cast<TvxDataSource*>(s) ? s : nullptr;
}

void TvxDBCustomEdit::SetDataSource(TDataSource* Value) {
  // A source of another kind is replaced with null, leaving the edit unbound rather than linked to
  // it.
  if (Value && !dynamic_cast<TvxDataSource*>(Value)) Value = nullptr;
  dataLink_->SetDataSource(Value);
  // Free notification lets Notification detach the edit when the source is destroyed.
  if (Value) Value->FreeNotification(this);
}

void TvxDBCustomEdit::SetDataField(const std::string& Value) {
  if (!ComponentState().Contains(csDesigning)) {
    TField* f = Field();
    // At run time, a MaxLength equal to the old string field's size is cleared, because DataChange
    // fills only a zero MaxLength from the field size. Example: old size 30, MaxLength 30 becomes
    // 0, and DataChange then sets the new field's size.
    if (f && f->DataType() == ftString && MaxLength() == f->Size()) SetMaxLength(0);
  }
  dataLink_->SetFieldName(Value);
}

void TvxDBCustomEdit::SetReadOnly(bool Value) {
  dataLink_->SetReadOnly(Value);
  // While a bound record is not being edited, the window stays read-only whatever Value is;
  // EditingChange lifts that when editing starts.
  TCustomEdit::SetReadOnly(Value || (Field() && !dataLink_->Editing()));
}

void TvxDBCustomEdit::Loaded() {
  TvxCustomMaskEdit::Loaded();
  TField* f = Field();
  // Same MaxLength rule as in SetDataField, so the loaded field's own size applies.
  if (f && f->DataType() == ftString && MaxLength() == f->Size()) SetMaxLength(0);
  // An unbound edit that is not read-only becomes typeable once loaded.
  if (!DataSource() && !ReadOnly()) MakeEditable();
}

void TvxDBCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TvxCustomMaskEdit::Notification(AComponent, Operation);
  // Clears the source when it is the component being removed, so the link does not keep a pointer
  // to it.
  if (Operation == opRemove && dataLink_ && AComponent == dataLink_->DataSource()) SetDataSource(nullptr);
}

// The edit acts as a grid editor only when its parent implements IvxEditGrid; every grid path
// below tests this for null.
IvxEditGrid* TvxDBCustomEdit::Grid() const { return dynamic_cast<IvxEditGrid*>(Parent()); }

bool TvxDBCustomEdit::IsMemo() const {
  TField* f = Field();
  return f && (f->DataType() == ftMemo || f->DataType() == ftFmtMemo);
}

// Unbound edits use unboundDataType_. Bound ones take the kind from the field; any type other than
// date, time or date-time gives vxDefault, which turns date auto-fill off.
TvxEditDataType TvxDBCustomEdit::DataKind() const {
  TField* f = Field();
  if (!f) return unboundDataType_;
  switch (f->DataType()) {
    case ftDate: return vxEdtDate;
    case ftTime: return vxEdtTime;
    case ftDateTime: return vxEdtDateTime;
    default: return vxDefault;
  }
}

// Only the window's flag changes; the link's read-only setting stays as it is.
void TvxDBCustomEdit::MakeEditable() { TCustomEdit::SetReadOnly(false); }

void TvxDBCustomEdit::SetPicture(const TvxDBPicture* Value) {
  Picture()->Assign(Value);
  TField* f = Field();
  // A picture mask replaces the field's edit mask: with a picture, or unbound, the edit mask is
  // emptied; otherwise the field's edit mask is used.
  SetEditMask(HavePictureMask() || !f ? "" : f->EditMask());
  std::string field;
  // A bound edit also writes the new picture to the dataset.
  if (TDataSet* ds = BackingDataSet(this, field))
    vxSetPictureMask(ds, field, Value->PictureMask(), Value->AutoFill(), true, true, true, false);
}

// Unbound edits can always be modified; a bound edit can when the link puts the record into edit.
bool TvxDBCustomEdit::EditCanModify() {
  TField* f = Field();
  if (!f) return true;
  if (dataLink_->Edit()) return true;
  // A calculated or lookup field takes no edit of its own: the field and its dataset decide.
  return vxisNonPhysicalField(f) && !f->ReadOnly() && f->DataSet()->CanModify();
}

// Esc path. A bound edit reloads the field through the link; an unbound one gets back the text
// saved on entry. The text is then selected and marked unmodified, and listeners hear its validity
// again.
void TvxDBCustomEdit::Reset() {
  if (Field())
    dataLink_->Reset();
  else
    SetText(savedText_);
  SelectAll();
  TCustomEdit::SetModified(false);
  if (OnCheckValue) IsValidPictureValue(Text());
}

void TvxDBCustomEdit::SetModified(bool Value) {
  TField* f = Field();
  // Setting the flag is refused while the edit or its field is read-only; clearing it always
  // works. Setting it also tells the link that the field changed.
  if (Value && (ReadOnly() || (f && f->ReadOnly()))) return;
  TCustomEdit::SetModified(Value);
  if (Value) dataLink_->Modified();
}

void TvxDBCustomEdit::Change() {
  TvxCustomMaskEdit::Change();
  // No key path marks an unbound edit, so any text change counts as a modification.
  if (!Field()) TCustomEdit::SetModified(true);
}

// ---- the data link

void TvxDBCustomEdit::DataChange() {
  TField* f = Field();
  // With no field, the edit drops any edit mask and shows nothing, or its own name at design time.
  if (!f) {
    alignment_ = taLeftJustify;
    SetEditMask("");
    SetText(ComponentState().Contains(csDesigning) ? Name() : std::string());
    return;
  }
  // When the field's alignment changes, the text is cleared before the new alignment is stored;
  // alignment_ also decides between native and self painting in WMPaint.
  if (alignment_ != f->Alignment()) {
    SetText("");
    alignment_ = f->Alignment();
  }
  // The field's edit mask applies only when no picture mask does.
  if (!HavePictureMask()) SetEditMask(f->EditMask());
  // At run time a string field limits the length to its size, unless a MaxLength is already set.
  if (!ComponentState().Contains(csDesigning) && f->DataType() == ftString && MaxLength() == 0)
    SetMaxLength(f->Size());
  // While focused on a modifiable record, or for a memo, the editable form is shown: a memo's raw
  // string, otherwise the field's Text. In all other cases the formatted DisplayText is shown.
  if ((focused_ || IsMemo()) && dataLink_->CanModify())
    SetText(IsMemo() ? f->AsString() : f->Text());
  else
    SetText(f->DisplayText());
}

// Keeps the window's read-only flag in step with the record's edit state.
void TvxDBCustomEdit::EditingChange() { TCustomEdit::SetReadOnly(!dataLink_->Editing()); }

// Called by the link when the record is written; a read-only edit writes nothing.
void TvxDBCustomEdit::UpdateData() {
  if (ReadOnly()) return;
  TField* f = Field();
  TDataSet* ds = dataLink_->DataSet();
  const std::string text = GetStoredText();
  // When the dataset validates with the picture, an invalid text goes to the dataset's
  // invalid-value handler if one is set; otherwise the throw aborts the write. Without picture
  // validation, the standard edit-mask check runs.
  if (!Picture()->PictureMask().empty() && vxGetValidateWithMask(ds)) {
    if (!IsValidPictureValue(text)) {
      if (TvxInvalidValueEvent handler = vxGetOnInvalidValue(ds))
        handler(ds, f);
      else
        throw EDBEditError("Invalid input value for " + f->DisplayName() + ". Press Esc to abandon the change.");
    }
  } else {
    ValidateEdit();
  }
  // Only a modified text is written. A memo takes the raw string; other fields take Text, and only
  // while editing or for a field that vxisNonPhysicalField accepts.
  if (!Modified()) return;
  if (IsMemo())
    f->SetAsString(text);
  else if (dataLink_->Editing() || vxisNonPhysicalField(f))
    f->SetText(text);
}

// ---- focus

void TvxDBCustomEdit::SetFocusedState(bool Value) {
  // focused_ is set before the reset, because DataChange reads it to choose between edit text and
  // display text.
  if (focused_ == Value) return;
  focused_ = Value;
  if (Field())
    dataLink_->Reset();  // the edit text while focused, the display text after
  else if (Value)
    savedText_ = Text();
}

void TvxDBCustomEdit::CMEnter(TMessage& Message) {
  SetFocusedState(true);
  // Auto-select is skipped while the left button is down, so the click places the caret.
  if (AutoSelect() && !ControlState().Contains(csLButtonDown)) SelectAll();
  TvxCustomMaskEdit::Dispatch(Message);
  // A non-editable edit is drawn by PaintSelf with a focus highlight, so it is repainted when the
  // focus changes.
  if (!Editable()) Invalidate();
}

void TvxDBCustomEdit::DoEnter() {
  TvxCustomMaskEdit::DoEnter();
  // Inside a data grid, the whole text is selected on entry.
  if (IvxEditGrid* g = Grid(); g && g->IsDataGrid()) SelectAll();
  // An unbound edit starts each visit unmodified.
  if (!Field()) TCustomEdit::SetModified(false);
}

void TvxDBCustomEdit::CMExit(TMessage& Message) {
  // Taken before the record update so the flag can be put back if the update fails.
  const bool modified = Modified();
  {
    // The form keeps the focus here; the text stays as typed.
    TScopeFail keepText([&] {
      SelectAll();
      TCustomEdit::SetModified(modified);
    });
    // UpdateRecord runs UpdateData, which can throw for an invalid value. The fail scope then
    // selects the text and restores the modified flag, and the exception leaves before the exit
    // message is dispatched.
    dataLink_->UpdateRecord();
  }
  TvxCustomMaskEdit::Dispatch(Message);
  // A refused exit (see DoExit) keeps the focused state and the edit text. Otherwise the display
  // text returns and the caret goes to the start.
  if (!ExitRefused()) {
    SetFocusedState(false);
    SetSelStart(0);
  }
  if (!Editable()) Invalidate();
}

// ---- keys

void TvxDBCustomEdit::EnableEdit() { dataLink_->Edit(); }

void TvxDBCustomEdit::KeyPress(TChar& Key) {
  // Printable means 32 and above, except DEL (127).
  const bool printable = Key >= 32 && Key != 127;
  if (printable || Key == 8) {
    TDataSource* source = DataSource();
    // A read-only edit whose source does not auto-edit drops typing and backspace.
    if (ReadOnly() && source && !source->AutoEdit()) {
      Key = 0;
      return;
    }
    TField* f = Field();
    // Unbound: a read-only edit drops the key; otherwise the window is made editable for it.
    if (!f) {
      if (ReadOnly()) {
        Key = 0;
        return;
      }
      MakeEditable();
    } else if (vxisNonPhysicalField(f) && !ReadOnly()) {
      if (f->ReadOnly() || !f->DataSet()->CanModify()) {
        Key = 0;
        return;
      }
      f->DataSet()->Edit();
      MakeEditable();
    }
  }

  // Space fills the next date or time part from the clock when date auto-fill is on and no
  // auto-filling picture would take the key. The space is consumed only if something was filled.
  if (Key == ' ' && autoFillDate_ && (!HavePictureMask() || !Picture()->AutoFill())) {
    EnableEdit();
    if (DoAutoFillDate()) {
      Key = 0;
      if (OnCheckValue) IsValidPictureValue(Text());
      return;
    }
  }

  TvxCustomMaskEdit::KeyPress(Key);
  // A key consumed by the base marks the edit modified only when the picture placed it, not when
  // it was dropped.
  if (Key == 0) {
    if (KeyAccepted()) SetModified(true);
    return;
  }
  // Printable keys the field does not accept are dropped with a beep.
  if (Key >= 32 && Key != 127 && Field() && !Field()->IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  IvxEditGrid* grid = Grid();
  // Backspace, 22 (Ctrl+V), 24 (Ctrl+X) and printable keys start editing and mark the edit
  // modified; if the edit is still not editable, the key is dropped.
  if (Key == 8 || Key == 22 || Key == 24 || (Key >= 32 && Key != 127)) {
    dataLink_->Edit();
    SetModified(true);
    if (!Editable()) Key = 0;
  } else if (Key == 9) {
    // In a grid the edit never keeps Tab.
    if (grid) Key = 0;
  } else if (Key == 13) {
    // Enter is a new line when returns are wanted; otherwise, in a grid, it is dropped.
    if (WantReturns()) {
      dataLink_->Edit();
      SetModified(true);
    } else if (grid) {
      Key = 0;
    }
  } else if (Key == 27) {
    // Esc (27) restores the text and, inside a grid, returns the focus to the grid.
    Reset();
    Invalidate();
    Key = 0;
    if (grid) grid->GridControl()->SetFocus();
  }
}

void TvxDBCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  IvxEditGrid* grid = Grid();
  const int length = CharCount(Text());
  const int selStart = SelStart(), selLength = SelLength();
  // In a grid, navigation keys can leave the edit for the grid, except in a memo with a partial
  // selection, where they stay with the text.
  if (grid && !(IsMemo() && selLength > 0 && selLength < length)) {
    auto toGrid = [&] {
      grid->GridControl()->SetFocus();
      grid->GridKeyDown(Key, Shift);
      Key = 0;
    };
    const bool editable = Editable();
    // atEnd means the caret is at the end with nothing selected. atStart means the caret is at 0
    // with nothing, everything or, in a masked edit, exactly one character selected.
    const bool atEnd = selStart == length && selLength == 0;
    const bool atStart = selStart == 0 && (selLength == 0 || selLength == length || (IsMasked() && selLength == 1));
    switch (Key) {
      case VK_ESCAPE:
        // Esc goes to the grid only when the text is unmodified; a modified text is reset by
        // KeyPress first.
        if (!Modified()) toGrid();
        break;
      case VK_INSERT:
        // Plain Insert goes to the grid; Shift+Insert stays as paste.
        if (!Shift.Contains(ssShift)) toGrid();
        break;
      case VK_F2:
        // The grid's OnKeyDown handler sees F2 first. If the handler leaves the key, F2 moves the
        // caret past the selection and is consumed.
        grid->GridOnKeyDown(Key, Shift);
        if (Key == VK_F2) {
          if (editable) SetSelStart(SelStart() + SelLength());
          Key = 0;
          return;
        }
        break;
      default:
        // vxKeyMovesInGrid decides the other keys from the editable state and the caret position.
        if (vxKeyMovesInGrid(grid, Key, Shift, editable, atStart, atEnd)) toGrid();
        break;
    }
    // A key the grid did not take still passes through the grid's OnKeyDown handler.
    if (Key != 0) grid->GridOnKeyDown(Key, Shift);
  }
  TvxCustomMaskEdit::KeyDown(Key, Shift);
  // Delete and Shift+Insert change the text inside the window, so they start editing and mark the
  // edit modified here; an unbound edit that is not read-only is made editable instead.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) {
    if (Field()) {
      dataLink_->Edit();
      SetModified(true);
    } else if (!ReadOnly()) {
      MakeEditable();
    }
  }
}

// Runs before the key reaches the window. Result 1 tells the sender the key was handled.
void TvxDBCustomEdit::CNKeyDown(TMessage& Message) {
  const Word key = Message.CharCode();
  const TShiftState shift = KeyDataToShiftState(Message.KeyData());
  // With WantReturns, Enter without Ctrl stays in the edit; Ctrl+Enter goes on.
  if (WantReturns() && key == VK_RETURN && !shift.Contains(ssCtrl)) {
    Message.Result = 0;  // the edit keeps it
    return;
  }
  IvxEditGrid* grid = Grid();
  // In a grid, Enter, and Tab when the grid moves on Tab, go straight to the grid, which also
  // takes the focus.
  if (grid && (key == VK_RETURN || (key == VK_TAB && grid->TabsMove()))) {
    Word k = key;
    grid->GridControl()->SetFocus();
    grid->GridKeyDown(k, shift);
    Message.Result = 1;
    return;
  }
  TvxCustomMaskEdit::CNKeyDown(Message);
}

// ---- date and time from the clock

bool TvxDBCustomEdit::DoAutoFillDate() {
  // Each Space adds one date or time part, or one separator, at the end of the text, so repeated
  // presses build a full value. Returns true only when the text changed.
  const TvxEditDataType kind = DataKind();
  if (kind == vxDefault) return false;
  const std::string text = Text();
  const int length = CharCount(text);
  const int selStart = SelStart(), selLength = SelLength();
  const bool allSelected = selLength >= length;
  // Works only on a fully selected text, which is replaced, or with the caret at the end.
  if (!allSelected && selStart < length) return false;
  // A read-only edit beeps and fills nothing.
  if (ReadOnly()) {
    MessageBeep(0);
    return false;
  }
  if (TCustomEdit::ReadOnly()) return false;

  const TDateTime now = Now();
  Word year, month, day, hour, min, sec, msec;
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, min, sec, msec);
  const char ds = DateSeparator, ts = TimeSeparator;
  // A full selection starts from an empty text.
  std::string s = allSelected ? std::string() : text;
  // finish writes the text, puts the caret at its end and marks the edit modified, so every
  // successful step ends the same way and returns true.
  auto finish = [&] {
    SetText(s);
    SetSelStart(CharCount(s));
    SetModified(true);
    return true;
  };

  TvxDateTimeSelection part;
  if (kind == vxEdtTime) {
    // For a time field, the part to add comes from the text's position within the time value.
    part = vxGetTimeCursorPosition(CharCount(s), s);
  } else if (allSelected) {
    static constexpr TvxDateTimeSelection firstPart[] = {vxdsMonth, vxdsDay, vxdsYear};  // MDY, DMY, YMD
    // The first part of an empty date follows the locale's short date order.
    part = firstPart[vxGetDateOrder(ShortDateFormat)];
  } else {
    // Until two separators exist, a part not yet closed by one is closed first: "12" becomes "12/"
    // when '/' is the separator.
    if (CountOf(s, ds) < 2 && !EndsWith(s, ds)) {
      s += ds;
      return finish();
    }
    part = vxGetDateTimeCursorPosition(CharCount(s), s, false);
  }
  const bool dateComplete = CountOf(s, ds) >= 2 && !EndsWith(s, ds);
  // With two separators and a part after the last one, the date is complete, so the next part is
  // the hour; a time field always starts at the hour.
  if (part < vxdsHour && (dateComplete || kind == vxEdtTime)) part = vxdsHour;

  if (part <= vxdsYear) {
    const std::string lower = LowerCase(ShortDateFormat);
    // Day and month get two digits only when the short format, in any case, holds "dd" or "mm".
    // The year gets four digits when the format holds "yyyy", else two, padded. Example: "12/"
    // with the day part, day 3 and no "dd" gives "12/3", then "12/3/".
    if (part == vxdsDay)
      s += lower.find("dd") != std::string::npos ? TwoDigits(day) : IntToStr(day);
    else if (part == vxdsMonth)
      s += lower.find("mm") != std::string::npos ? TwoDigits(month) : IntToStr(month);
    else
      s += ShortDateFormat.find("yyyy") != std::string::npos ? IntToStr(year) : TwoDigits(year % 100);
    // A separator follows unless the text already ends in one or holds two.
    if (!EndsWith(s, ds) && CountOf(s, ds) < 2) s += ds;
    return finish();
  }

  // A date field stops after the date parts.
  if (kind == vxEdtDate) return false;
  bool timeOpen;
  // With AM/PM designators, the time stays open until the first character of either designator
  // appears in the text, in any case. Without them, it stays open until two time separators exist
  // with a part after the last.
  if (!TimeAMString.empty()) {
    const std::string lower = AnsiLowerCase(s);
    auto holds = [&](const std::string& designator) {
      return !designator.empty() &&
             lower.find(AnsiLowerCase(designator.substr(0, CharOffset(designator, 1)))) != std::string::npos;
    };
    timeOpen = !holds(TimeAMString) && !holds(TimePMString);
  } else {
    timeOpen = !(CountOf(s, ts) >= 2 && !EndsWith(s, ts));
  }
  if (!timeOpen) return false;
  // The seconds come before the morning or afternoon mark: "h:mm: AM" is no time.
  if (CountOf(s, ts) >= 2 && part == vxdsSecond && !EndsWith(s, ts)) part = vxdsAMPM;
  switch (part) {
    case vxdsHour:
      // A date-time value gets a space between date and hour, as a step of its own.
      if (kind == vxEdtDateTime && !EndsWith(s, ' ')) {
        s += ' ';
        break;
      }
      // With designators set, the hour uses a 12-hour clock: 0 gives 12 and 13 gives 1.
      s += IntToStr(TimeAMString.empty() ? hour : (hour % 12 == 0 ? 12 : hour % 12));
      s += ts;
      break;
    case vxdsMinute:
      // The separator after the hour is added first if missing; otherwise the two-digit minute and
      // a separator follow.
      if (!EndsWith(s, ts)) {
        s += ts;
        break;
      }
      s += TwoDigits(min);
      s += ts;
      break;
    case vxdsSecond:
      s += TwoDigits(sec);
      break;
    default:
      if (!EndsWith(s, ' ')) s += ' ';
      // The text added is the literal "AM" or "PM", not TimeAMString or TimePMString.
      s += hour < 12 ? "AM" : "PM";
      break;
  }
  return finish();
}

// ---- paste and cut

void TvxDBCustomEdit::WMPaste(TMessage& Message) {
  // An unbound read-only edit ignores paste. Otherwise the record enters edit, or the unbound
  // window becomes editable, before the window pastes.
  if (!Field() && ReadOnly()) return;
  if (Field())
    dataLink_->Edit();
  else
    MakeEditable();
  TvxCustomMaskEdit::WMPaste(Message);
  SetModified(true);
  // The picture rewrites what was pasted (case, filled-in literals); the
  // caret keeps its place in the text.
  const int pasted = CharCount(Text());
  const int caret = SelStart();
  ApplyMask();
  // The caret keeps its distance from the end. If the picture turns 6 characters into 8 with the
  // caret at 6, the caret goes to 6 + 8 − 6 = 8.
  if (SelLength() == 0) SetSelStart(caret + CharCount(Text()) - pasted);
  if (OnCheckValue) IsValidPictureValue(Text());
}

void TvxDBCustomEdit::WMCut(TMessage& Message) {
  // A bound edit enters edit before the cut, and the edit is marked modified either way.
  if (Field()) dataLink_->Edit();
  TvxCustomMaskEdit::WMCut(Message);
  SetModified(true);
  if (OnCheckValue) IsValidPictureValue(Text());
}

// ---- painting

void TvxDBCustomEdit::ShowText(TCanvas* Canvas, const TRect& Rect, int X, int Y, const std::string& Text) {
  // The single drawing hook for one-line text in PaintSelf; output is clipped to Rect.
  Canvas->TextRect(Rect, X, Y, Text);
}

void TvxDBCustomEdit::FontChanged() {
  TvxCustomMaskEdit::FontChanged();
  // A new font changes the text metrics, so the formatting rectangle is set again.
  if (HandleAllocated()) SetEditRect();
}

void TvxDBCustomEdit::WMPaint(TMessage& Message) {
  IvxEditGrid* grid = Grid();
  const bool copy = ControlState().Contains(csPaintCopy);
  // The window paints itself only while editable and either focused or left-aligned, not under a
  // focused grid and not during a paint copy. Every other case goes to PaintSelf, which can
  // right-align or centre the text.
  if ((focused_ || alignment_ == taLeftJustify) && Editable() && !(grid && grid->GridFocused()) && !copy) {
    TvxCustomMaskEdit::WMPaint(Message);
    return;
  }
  PaintSelf();
}

void TvxDBCustomEdit::PaintSelf() {
  TCanvas* c = vxSelfPaintCanvas(canvas_, this);
  IvxEditGrid* grid = Grid();
  const bool copy = ControlState().Contains(csPaintCopy);
  const bool inDataGrid = grid && grid->IsDataGrid();
  const bool gridFocused = grid && grid->GridFocused();
  // A disabled edit draws in the inactive caption colour unless that is its background; inside a
  // data grid, it uses the grid's font colour.
  if (!Enabled() && Color() != clInactiveCaption)
    c->Font()->SetColor(clInactiveCaption);
  else if (inDataGrid)
    c->Font()->SetColor(grid->GridFontColor());

  // A frame is drawn for a single border without 3D, or inside a data grid unless copying; r is
  // the area inside the frame.
  const TRect r =
      vxPaintEditGround(c, ClientRect(), BorderStyle() == bsSingle && (!Ctl3D() || (inDataGrid && !copy)), Color());

  std::string text = Text();
  TField* f = Field();
  // A memo shows its raw string. A paint copy shows the field-map text when there is one, else the
  // display text. A password character replaces each character.
  if (f && IsMemo()) text = f->AsString();
  if (copy && f && !GetFieldMapText(text)) text = f->DisplayText();
  if (PasswordChar() != 0) text = CharsToUtf8(TChars(CharLength(text), PasswordChar()));

  // The text looks selected under a focused grid, or when the edit is focused but not editable.
  const bool selected = !copy && (gridFocused || (focused_ && !Editable()));
  if (selected) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  }
  // The margin is 3 or 2 under a focused grid, depending on the border, else textMargin_. A shown
  // button's icon sets the right edge.
  const int d = gridFocused ? (BorderStyle() == bsSingle ? 3 : 2) : textMargin_;
  const int right = GetShowButton() ? GetIconLeft() : r.Right;
  int x = r.Left + d + 1;
  // Right alignment: right edge 100, margin 2 and text width 40 give x 58. Centring puts half of
  // the leftover width on the left.
  if (alignment_ == taRightJustify)
    x = right - d - c->TextWidth(text);
  else if (alignment_ == taCenter)
    x = r.Left + (right - r.Left - c->TextWidth(text)) / 2;
  // Wrapped or multi-line text goes through vxWriteTextLines, indented by x's distance from the
  // left edge.
  if (WordWrap() || text.find_first_of("\r\n") != std::string::npos)
    vxWriteTextLines(c, r, x - r.Left, alignment_, text, d);
  else
    ShowText(c, r, x, gridFocused ? r.Top + d : TextTop(), text);  // else where the edit writes it
  if (selected) c->DrawFocusRect(r);
}

// ---- messages

void TvxDBCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // CMEnter and CMExit call the base dispatch themselves, so these cases return at once.
    case CM_ENTER: return CMEnter(Message);
    case CM_EXIT: return CMExit(Message);
    // Answers with the link itself; the edit keeps ownership of it.
    case CM_GETDATALINK: Message.Result = reinterpret_cast<LRESULT>(dataLink_.get()); return;
    case WM_VSCROLL:
      // A scroll bar click inside a grid focuses the edit before the scroll is handled.
      if (Grid() && !Focused()) SetFocus();
      break;
    default: break;
  }
  TvxCustomMaskEdit::Dispatch(Message);
}

// ---------------------------------------------------------------- TvxDBEdit

FW_PUBLISH(TvxDBEdit) {
  c.Property("AutoFillDate", &TvxDBEdit::AutoFillDate, &TvxDBEdit::SetAutoFillDate).Default(true);
  c.Property("DataField", &TvxDBEdit::DataField, &TvxDBEdit::SetDataField);
  c.Property("DataSource", &TvxDBEdit::DataSource, &TvxDBEdit::SetDataSource);
  c.Property("Picture", &TvxDBEdit::Picture, &TvxDBEdit::SetPicture)
      .Stored(false);  // written by the edit itself when it is not dataset-backed
  c.Property("ReadOnly", &TvxDBEdit::ReadOnly, &TvxDBEdit::SetReadOnly).Default(false);
  c.Property("ShowVertScrollBar", &TvxDBEdit::ShowVertScrollBar, &TvxDBEdit::SetShowVertScrollBar).Default(false);
  c.Property("UnboundDataType", &TvxDBEdit::UnboundDataType, &TvxDBEdit::SetUnboundDataType).Default(vxDefault);
  c.Property("UsePictureMask", &TvxDBEdit::UsePictureMask, &TvxDBEdit::SetUsePictureMask).Default(true);
  c.Property("WantReturns", &TvxDBEdit::WantReturns, &TvxDBEdit::SetWantReturns).Default(false);
  c.Property("WordWrap", &TvxDBEdit::WordWrap, &TvxDBEdit::SetWordWrap).Default(false);
}

}  // namespace vx
