/*
 * The check box and the memo show one field of the data link's record and write back into it. The
 * constructors hook the link's callbacks: data change copies the field into the control, and
 * update data copies the control into the field. Clicks and keys call the link's Edit before the
 * text or state changes, and then Modified after. FieldControlMessage handles leaving the control
 * and the link request for every field control.
 */
#include "DBCtrls.h"

#include "Fields.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

namespace fw {

namespace {

// Whether Text is one of the ";"-separated spellings of Values.
bool IsOneOf(const std::string& Text, const std::string& Values) {
  // Walks the ";"-separated segments: for Values "Yes;Y" and Text "y", "Yes" fails, start moves
  // past the ';' to 4, and substr(4, npos) gives "Y", which matches.
  std::size_t start = 0;
  for (;;) {
    std::size_t end = Values.find(';', start);
    if (SameText(Text, Values.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// With no ';', find returns npos and the whole string is kept, so "Yes;Y" gives "Yes" and "On"
// gives "On".
std::string FirstOf(const std::string& Values) { return Values.substr(0, Values.find(';')); }

}  // namespace

FW_PUBLISH(TDBCheckBox) {
  c.Property("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField);
  c.Property("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
  c.Property("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly).Default(false);
  c.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked);
  c.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
}

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TFieldControl(AOwner) {
  // The link calls these when the record changes or is about to be written.
  dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
  dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::SetValueChecked(const std::string& v) {
  valueChecked_ = v;
  // Shows the state again so that the box follows the new spellings at once.
  DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& v) {
  valueUnchecked_ = v;
  DataChange();
}

TCheckBoxState TDBCheckBox::FieldState() const {
  TField* f = Field();
  if (!f) return cbUnchecked;
  // A null field is grayed before the Boolean test, so a blank Boolean field does not read as
  // unchecked.
  if (f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  const std::string text = f->Text();
  // A spelling listed in both values counts as checked, because this test comes first.
  if (IsOneOf(text, valueChecked_)) return cbChecked;
  if (IsOneOf(text, valueUnchecked_)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange() { SetState(FieldState()); }

void TDBCheckBox::UpdateData() {
  TField* f = Field();
  // Grayed writes a null, which FieldState reads back as grayed.
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(FirstOf(Checked() ? valueChecked_ : valueUnchecked_));
}

void TDBCheckBox::Toggle() {
  // Only a record that can be edited takes the click; the box shows the field again otherwise.
  if (!dataLink_->Edit()) return;
  TCustomCheckBox::Toggle();
  // The link is told only after the state has flipped, so the next UpdateData writes the new
  // state.
  dataLink_->Modified();
}

void TDBCheckBox::KeyPress(TChar& Key) {
  TCustomCheckBox::KeyPress(Key);
  if (Key == kCharBackspace || Key == kCharSpace) {
    dataLink_->Edit();
  } else if (Key == kCharEscape) {
    dataLink_->Reset();
  }
}

bool FieldControlMessage(TWinControl* Control, TFieldDataLink* Link, TMessage& Message) {
  if (Message.Msg == CM_EXIT) {
    // The focus goes back to the control only if UpdateRecord fails; a normal exit leaves it
    // alone.
    TScopeFail keepFocus([Control] { Control->SetFocus(); });
    Link->UpdateRecord();
  } else if (Message.Msg == CM_GETDATALINK) {
    // Answering here stops Base::Dispatch from seeing the message.
    Message.Result = reinterpret_cast<LRESULT>(Link);
    return true;
  }
  return false;
}

}  // namespace fw

// ---------------------------------------------------------------- memo

namespace fw {

FW_PUBLISH(TDBMemo) {
  c.Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField);
  c.Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
  c.Property("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly).Default(false);
}

TDBMemo::TDBMemo(TComponent* AOwner) : TFieldControl(AOwner) {
  dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
  dataLink_->OnEditingChange = [this](TObject*) { EditingChange(); };
  dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
  // The memo can't be typed into until EditingChange reports that the record is being edited; the
  // ReadOnly property lives on the link, not here.
  TCustomMemo::SetReadOnly(true);
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::DataChange() {
  // Set while the field is copied in, so Change does not mark the record modified; the old value
  // comes back when the scope ends.
  TRestoreScope loading(loading_, true);
  TField* f = Field();
  // A memo field's text is its content; its Text would be "(Memo)".
  SetText(!f ? std::string() : f->IsBlob() ? f->AsString() : f->Text());
  SetModified(false);
}

// The text can be typed into only while the record is edited.
void TDBMemo::EditingChange() { TCustomMemo::SetReadOnly(!dataLink_->Editing()); }

void TDBMemo::UpdateData() {
  TField* f = Field();
  if (!f) return;
  if (f->IsBlob()) f->SetAsString(Text());
  else f->SetText(Text());
}

void TDBMemo::Change() {
  if (!loading_) dataLink_->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(Word& Key, TShiftState Shift) {
  TCustomMemo::KeyDown(Key, Shift);
  // Delete and Shift+Insert change the text without a character reaching KeyPress.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) dataLink_->Edit();
}

void TDBMemo::KeyPress(TChar& Key) {
  TCustomMemo::KeyPress(Key);
  TField* f = Field();
  // A refused character becomes 0, which falls to the default case below the space and so starts
  // no edit.
  if (Key >= kCharSpace && f && !f->IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
  }
  // The keys that change the text start editing the record; Esc shows the
  // field again.
  switch (Key) {
    case kCharBackspace:
    case kCharTab:
    case kCharLineFeed:
    case kCharReturn:
    case kCharCtrlV:
    case kCharCtrlX: dataLink_->Edit(); break;
    case kCharEscape: dataLink_->Reset(); break;
    default:
      if (Key >= kCharSpace) dataLink_->Edit();
      break;
  }
}

void TDBMemo::WMPaste(TMessage& Message) {
  // Edit comes first, so the pasted text lands in a record that is being edited.
  dataLink_->Edit();
  TCustomMemo::WMPaste(Message);
}

void TDBMemo::WMCut(TMessage& Message) {
  dataLink_->Edit();
  TCustomMemo::WMCut(Message);
}

}  // namespace fw
