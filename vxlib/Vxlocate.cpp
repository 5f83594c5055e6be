/*
 * Finds a record whose field value matches a search text, and offers a modal dialog for setting up
 * that search. vxFindMatch builds a TMatcher from the search text and, for tables, first tries
 * ByIndex, which can settle the search through the index. Otherwise it scans forward, either
 * through the engine cursor into its own buffer or record by record through the dataset. The
 * dataset ends on the match, or back on the starting bookmark. TvxLocateDialog keeps the field,
 * value, match type and case flag between calls: Execute fills a TvxLocateDlg, shows it and copies
 * the choices back, while FindFirst and FindNext reuse the stored choices.
 */
#include "Vxlocate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Chars.h"
#include "DateTime.h"
#include "Dialogs.h"
#include "Fields.h"
#include "NuboDataSet.h"
#include "Scope.h"
#include "Table.h"
#include "Text.h"
#include "Vxcommon.h"
#include "Vxengine.h"
#include "Vxintl.h"
#include "Vxstr.h"
#include "Vxsystem.h"

using namespace fw;

namespace vx {

// Published properties of the dialog component, with MatchType defaulting to matching at the start
// of the text and Next as the default button.
FW_PUBLISH(TvxLocateDialog) {
  c.Property("Caption", &TvxLocateDialog::Caption, &TvxLocateDialog::SetCaption);
  c.Property("DataSource", &TvxLocateDialog::DataSource, &TvxLocateDialog::SetDataSource);
  c.Property("SearchField", &TvxLocateDialog::SearchField, &TvxLocateDialog::SetSearchField);
  c.Property("MatchType", &TvxLocateDialog::MatchType, &TvxLocateDialog::SetMatchType).Default(mtPartialMatchStart);
  c.Property("CaseSensitive", &TvxLocateDialog::CaseSensitive, &TvxLocateDialog::SetCaseSensitive).Default(0);
  c.Property("SortFields", &TvxLocateDialog::SortFields, &TvxLocateDialog::SetSortFields).Default(fsSortByFieldName);
  c.Property("DefaultButton", &TvxLocateDialog::DefaultButton, &TvxLocateDialog::SetDefaultButton).Default(dbFindNext);
  c.Property("FieldSelection", &TvxLocateDialog::FieldSelection, &TvxLocateDialog::SetFieldSelection)
      .Default(fsAllFields);
  c.Property("ShowMessages", &TvxLocateDialog::ShowMessages, &TvxLocateDialog::SetShowMessages).Default(1);
  c.Event("OnInitDialog", &TvxLocateDialog::OnInitDialog);
}

// Registers the form's control fields and handler methods by name.
FW_PUBLISH(TvxLocateDlg) {
  c.Field("FieldValueGroup", &TvxLocateDlg::FieldValueGroup);
  c.Field("SearchValue", &TvxLocateDlg::SearchValue);
  c.Field("SearchTypeGroup", &TvxLocateDlg::SearchTypeGroup);
  c.Field("CaseSensitiveCheckBox", &TvxLocateDlg::CaseSensitiveCheckBox);
  c.Field("SeparatorPanel", &TvxLocateDlg::SeparatorPanel);
  c.Field("ExactMatchBtn", &TvxLocateDlg::ExactMatchBtn);
  c.Field("PartialMatchStartBtn", &TvxLocateDlg::PartialMatchStartBtn);
  c.Field("PartialMatchAnyBtn", &TvxLocateDlg::PartialMatchAnyBtn);
  c.Field("FieldsGroup", &TvxLocateDlg::FieldsGroup);
  c.Field("FieldNameComboBox", &TvxLocateDlg::FieldNameComboBox);
  c.Field("FirstButton", &TvxLocateDlg::FirstButton);
  c.Field("NextButton", &TvxLocateDlg::NextButton);
  c.Method("FormShow", &TvxLocateDlg::FormShow);
  c.Method("FirstButtonClick", &TvxLocateDlg::FirstButtonClick);
  c.Method("NextButtonClick", &TvxLocateDlg::NextButtonClick);
  c.Method("FieldNameComboBoxChange", &TvxLocateDlg::FieldNameComboBoxChange);
  c.Method("FieldNameComboBoxEnter", &TvxLocateDlg::FieldNameComboBoxEnter);
  c.Method("FieldNameComboBoxExit", &TvxLocateDlg::FieldNameComboBoxExit);
  c.Method("FieldNameComboBoxKeyDown", &TvxLocateDlg::FieldNameComboBoxKeyDown);
}

// ---------------------------------------------------------------- vxFindMatch

namespace {

bool IsMemo(const TField* Field) { return Field->DataType() == ftMemo || Field->DataType() == ftFmtMemo; }

// Under exact match these types are compared by number rather than by text.
bool IsFloat(TFieldType Type) { return Type == ftFloat || Type == ftCurrency || Type == ftBCD; }

// A value's text as the search compares it: numbers in decimal and by the
// float-to-text, Booleans "True"/"False", a date-time by its date.
struct TValueText {
  std::string Text;
  double Number = 0;  // float, currency and BCD fields
};

// Value points at a raw field buffer. Each width is read by memcpy into a typed local, which
// avoids any alignment demand on the buffer. A type not listed gives empty text.
TValueText NativeText(TFieldType Type, const std::uint8_t* Value) {
  TValueText v;
  auto get = [Value](auto x) {
    std::memcpy(&x, Value, sizeof x);
    return x;
  };
  switch (Type) {
    case ftString: v.Text = NativeToAnsi(reinterpret_cast<const char*>(Value)); break;
    case ftSmallint: v.Text = IntToStr(get(std::int16_t{})); break;
    case ftWord: v.Text = IntToStr(get(std::uint16_t{})); break;
    case ftInteger:
    case ftAutoInc: v.Text = IntToStr(get(std::int32_t{})); break;
    // Booleans are stored in 16 bits, and any nonzero value reads as "True".
    case ftBoolean: v.Text = get(std::uint16_t{}) ? "True" : "False"; break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      // BCD values must already be doubles here; the raw scan converts them before calling this.
      v.Number = get(double{});
      v.Text = FloatToStr(v.Number);
      break;
    // A date is a day count used with a time of 0, and a time is a millisecond count placed on day
    // DateDelta. A date-time is converted but only its date is printed, so its time never takes
    // part in a match.
    case ftDate: v.Text = DateToStr(TimeStampToDateTime(TTimeStamp{0, get(std::int32_t{})})); break;
    case ftTime: v.Text = TimeToStr(TimeStampToDateTime(TTimeStamp{get(std::int32_t{}), DateDelta})); break;
    case ftDateTime: v.Text = DateToStr(TimeStampToDateTime(MSecsToTimeStamp(get(double{})))); break;
    default: break;
  }
  return v;
}

// The current record's field, read the way the scan reads the engine's.
TValueText FieldText(TField* Field) {
  // Memo, non-physical and blob fields are read as strings. Other fields are copied into a zeroed
  // buffer at least 9 bytes long, so a double fits and a string stays terminated. A blank field
  // (GetData false) gives empty text.
  if (IsMemo(Field) || vxisNonPhysicalField(Field) || Field->IsBlob()) return {Field->AsString()};
  std::vector<std::uint8_t> native(static_cast<std::size_t>(std::max(Field->DataSize(), 8)) + 1, 0);
  if (!Field->GetData(native.data())) return {};
  return NativeText(Field->DataType(), native.data());
}

// Normalises the search text once so that each candidate record costs only one comparison.
class TMatcher {
public:
  TMatcher(TField* Field, bool CaseSensitive, TvxLocateMatchType MatchType, const std::string& Value)
      : caseSensitive_(CaseSensitive), matchType_(MatchType), memo_(IsMemo(Field)),
        floatExact_(MatchType == mtExactMatch && IsFloat(Field->DataType()) && !Value.empty()) {
    // A memo search text is cut to its first 255 characters.
    std::string v = memo_ ? CharsToUtf8(Copy(Utf8ToChars(Value), 1, 255)) : Value;
    value_ = caseSensitive_ ? v : AnsiUpperCase(v);
    // numeric_ is set only when the text parses as a number; otherwise a float exact match finds
    // nothing.
    if (floatExact_ && vxStrToFloat(Value)) {
      numeric_ = true;
      number_ = StrToFloat(Value);
    }
  }

  bool Matches(const TValueText& v) const {
    // A blank record has empty text and never equals a number.
    if (floatExact_) return numeric_ && !v.Text.empty() && v.Number == number_;
    const std::string text = caseSensitive_ ? v.Text : AnsiUpperCase(v.Text);
    switch (matchType_) {
      case mtExactMatch: return text == value_;
      // An empty search value matches nothing under the partial modes, while under exact match it
      // equals a blank field's empty text. The value "AB" matches "ABC" by start, but matches
      // "XABC" only under the match-anywhere mode.
      case mtPartialMatchStart: return !value_.empty() && text.compare(0, value_.size(), value_) == 0;
      default: return !value_.empty() && text.find(value_) != std::string::npos;
    }
  }

private:
  bool caseSensitive_;
  TvxLocateMatchType matchType_;
  bool memo_;
  bool floatExact_;
  bool numeric_ = false;
  double number_ = 0;
  std::string value_;
};

// The index shortcut: a verdict, or nothing for the scan to go on (then
// StopAtMiss says the scan may stop at the first record that does not match).
enum class TShortcut { Scan, Found, NotFound };

TShortcut ByIndex(TTable* Table, TField* Field, bool FromBeginning, bool CaseSensitive, TvxLocateMatchType MatchType,
                  const std::string& Value, const TMatcher& Matcher, bool& StopAtMiss) {
  // The index definitions are refreshed before the first index field is read.
  Table->IndexDefs()->Update();
  // The shortcut applies only when the table's first index field is the searched field, with the
  // names compared without regard to case.
  if (Table->IndexFieldCount() == 0 ||
      AnsiUpperCase(Table->IndexFields(0)->FieldName()) != AnsiUpperCase(Field->FieldName()))
    return TShortcut::Scan;
  // The index counts as case-sensitive unless its options include ixCaseInsensitive.
  const bool indexCaseSensitive = !Table->IndexOptions().Contains(ixCaseInsensitive);
  const bool isString = Field->DataType() == ftString;
  // A key the field cannot hold is no key: the scan compares texts instead.
  if (!vxFieldIsValidValue(Field, Value) || (isString && CharLength(Value) > static_cast<std::size_t>(Field->Size())))
    return TShortcut::Scan;
  // The current record's value is read before any key search moves the table.
  const TValueText current = FieldText(Field);
  if (MatchType == mtExactMatch) {
    // A date-time matches by its date alone, which is no key of the index.
    if (Field->DataType() == ftBoolean || Field->DataType() == ftDateTime ||
        (isString && indexCaseSensitive != CaseSensitive))
      return TShortcut::Scan;
    // From the beginning, the key lookup alone decides the result and leaves the table on the
    // match.
    if (FromBeginning) return Table->FindKey({Variant(Value)}) ? TShortcut::Found : TShortcut::NotFound;
    // Equal keys are neighbours in the index: after a match the next one is
    // the next record, or there is none.
    if (Matcher.Matches(current)) {
      StopAtMiss = true;
      return TShortcut::Scan;
    }
    // The key search finds the first match; one that is not after the
    // current record lies behind it, and so do all the others.
    const TBookmark start = Table->GetBookmark();
    if (!Table->FindKey({Variant(Value)})) return TShortcut::NotFound;
    // Found only when the key match lies after the record the search started from.
    if (Table->CompareBookmarks(Table->GetBookmark(), start) > 0) return TShortcut::Found;
    Table->GotoBookmark(start);
    return TShortcut::NotFound;
  }
  // A descending index holds the matches before the value: only the scan finds them.
  if (MatchType != mtPartialMatchStart || !isString || indexCaseSensitive != CaseSensitive ||
      Table->IndexOptions().Contains(ixDescending))
    return TShortcut::Scan;
  // In an ascending index the matches for a start prefix are neighbours, so the scan may stop at
  // the first record that misses.
  StopAtMiss = true;
  if (!FromBeginning && Matcher.Matches(current)) return TShortcut::Scan;
  if (!FromBeginning) {
    // With a current record of "C..." and the value "B", order is below 0, so every match lies
    // behind and the result is NotFound. With "A..." the nearest-key jump runs instead.
    const int order = CaseSensitive ? CompareStr(Value, current.Text) : AnsiCompareText(Value, current.Text);
    if (order < 0) return TShortcut::NotFound;
  }
  const TBookmark start = Table->GetBookmark();
  // FindNearest lands on the first key not below the value, so if that record does not match, none
  // does.
  Table->FindNearest({Variant(Value)});
  if (Matcher.Matches(FieldText(Field))) return TShortcut::Found;
  Table->GotoBookmark(start);
  return TShortcut::NotFound;
}

}  // namespace

bool vxFindMatch(bool FromBeginning, TDataSet* DataSet, const std::string& FieldName, bool CaseSensitive,
                 TvxLocateMatchType MatchType, const std::string& Value) {
  // An inactive dataset returns false without a message.
  if (!DataSet->Active()) return false;
  // Any pending edit or insert is ended before the dataset is moved.
  DataSet->CheckBrowseMode();
  TField* field = DataSet->FindField(FieldName);
  if (!field) {
    MessageDlg("Field " + FieldName + " not found.", mtWarning, {mbOK}, 0);
    return false;
  }
  // The empty check comes after the field check, so a wrong field name is reported even on an
  // empty dataset.
  if (DataSet->IsEmpty()) return false;
  const TMatcher matcher(field, CaseSensitive, MatchType, Value);
  bool stopAtMiss = false;
  auto* table = dynamic_cast<TTable*>(DataSet);
  // The index shortcut is skipped for memo fields and for datasets that vxIsTableQuery reports.
  if (table && !IsMemo(field) && !vxIsTableQuery(DataSet)) {
    switch (ByIndex(table, field, FromBeginning, CaseSensitive, MatchType, Value, matcher, stopAtMiss)) {
      case TShortcut::Found: return true;
      case TShortcut::NotFound: return false;
      case TShortcut::Scan: break;
    }
  }

  const TBookmark start = DataSet->GetBookmark();
  THourGlassScope hourGlass;
  auto* engineSet = dynamic_cast<TNuboDataSet*>(DataSet);
  const bool nonPhysical = vxisNonPhysicalField(field);
  // Records come from the engine's cursor straight into a buffer of ours,
  // except where only the dataset knows the value.
  const bool raw = engineSet && !IsMemo(field) && !nonPhysical && !field->IsBlob();
  // With non-physical fields the walk goes through the dataset, so bound controls are frozen while
  // it runs and thawed by the scope exit.
  if (nonPhysical) DataSet->DisableControls();
  TScopeExit enable([&] {
    if (nonPhysical) DataSet->EnableControls();
  });
  bool found = false;
  bool back = true;  // to the starting record when nothing matched
  {
    // If an exception leaves this block, the dataset returns to the start unless back has been
    // cleared.
    TScopeFail restore([&] {
      if (back) DataSet->GotoBookmark(start);
    });
    // The scan through the engine starts at the engine cursor's beginning:
    // the dataset's own walk to its first record would read and show a
    // window of records that the scan then leaves at once.
    if (FromBeginning && !raw) {
      // The loop below calls Next before testing, so the first record has to be tested here.
      DataSet->First();
      found = matcher.Matches(FieldText(field));
    }
    DataSet->CursorPosChanged();
    // The underlying cursor is put back on the current record, except in a raw scan from the
    // beginning, which rewinds the engine cursor itself.
    if (!FromBeginning || !raw) DataSet->UpdateCursorPos();
    if (raw) {
      engineSet->CursorMoved();  // the scan reads on through the engine itself
      const hOrvexCursor cursorHandle = engineSet->Handle();
      if (FromBeginning) Check(NuboSetToBegin(cursorHandle));
      // first stays true only until the first record read after the rewind, so a hit on that
      // record is shown through First.
      bool first = FromBeginning;
      const OrvexFieldDesc& desc = engineSet->FieldDesc(field->FieldNo());
      const auto fieldNo = static_cast<std::uint16_t>(field->FieldNo());
      // Room for a whole record plus the engine's bookmark.
      std::vector<std::uint8_t> record(engineSet->CursorProps().recordSize + ORVEX_BOOKMARK_SIZE);
      std::vector<std::uint8_t> value(std::max<std::size_t>(desc.length, 8) + 1);
      const TFieldType type = field->DataType();
      while (!found) {
        const OrvexResult r = NuboGetNextRecord(cursorHandle, 0, record.data(), nullptr);
        if (r != ORVEX_OK) {
          // A read that a filter callback stopped raises its error, from where the search began.
          if (r == ORVEX_ERR_CALLBACKABORT) {
            // back is cleared because the start has already been reached here, so the failure
            // handler does not move the dataset again.
            back = false;
            DataSet->GotoBookmark(start);
            CheckCallbackAbort(r);
          }
          // Any other non-OK read, such as the end of the cursor, ends the scan with nothing
          // found.
          break;
        }
        std::uint16_t blank = 0;
        Check(NuboGetField(cursorHandle, fieldNo, record.data(), value.data(), &blank));
        // BCD values are converted in place to a double so NativeText can read them as floats.
        if (type == ftBCD && !blank) {
          double d = 0;
          Check(NuboBcdToFloat(value.data(), &d));
          std::memcpy(value.data(), &d, sizeof d);
        }
        found = matcher.Matches(blank ? TValueText{} : NativeText(type, value.data()));
        // The first record found is shown as the walk to the first record shows it.
        if (found && first) DataSet->First();
        else if (found) DataSet->Resync({rmExact, rmCenter});
        first = false;
        // Once an index shortcut has shown that matches are contiguous, the first miss ends the
        // search.
        if (!found && stopAtMiss) break;
      }
    } else {
      while (!found) {
        // Next comes before the test, so the starting record itself is never a hit when searching
        // onward.
        DataSet->Next();
        if (DataSet->Eof()) break;
        found = matcher.Matches(FieldText(field));
        if (!found && stopAtMiss) break;
      }
    }
  }
  // On a normal exit without a match, the dataset goes back to where it started.
  if (!found) DataSet->GotoBookmark(start);
  return found;
}

// ---------------------------------------------------------------- TvxLocateDialog

TvxLocateDialog::TvxLocateDialog(TComponent* AOwner)
    : TComponent(AOwner), DataLink_(std::make_unique<TDataLink>()) {}

TvxLocateDialog::~TvxLocateDialog() { DataLink_->SetDataSource(nullptr); }

void TvxLocateDialog::SetDataSource(TDataSource* Value) {
  DataLink_->SetDataSource(Value);
  // Free notification makes Notification clear the link when the data source is destroyed.
  if (Value) Value->FreeNotification(this);
}

void TvxLocateDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && DataLink_ && AComponent == DataSource()) SetDataSource(nullptr);
}

TDataSet* TvxLocateDialog::DataSet() const { return DataSource() ? DataSource()->DataSet() : nullptr; }

bool TvxLocateDialog::Execute() {
  TDataSet* dataSet = DataSet();
  if (!dataSet || !dataSet->Active()) {
    MessageDlg("DataSource does not reference an active DataSet", mtError, {mbOK}, 0);
    return false;
  }
  // The form is owned here, and Form_ points at it only while Execute runs; TRestoreScope puts the
  // earlier value back.
  std::unique_ptr<TvxLocateDlg> form(NewForm<TvxLocateDlg>(nullptr));
  TRestoreScope<TvxLocateDlg*> shown(Form_, form.get());
  form->LocateDialog = this;
  form->DataSet = dataSet;
  TStrings* items = form->FieldNameComboBox->Items();
  form->FieldNameComboBox->SetSorted(SortFields_ == fsSortByFieldName);
  // Only fields of filterable types are listed, and only visible ones when FieldSelection asks for
  // that. Labels show '~' as a space, and FieldName reverses that mapping.
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* f = dataSet->Fields(i);
    if (!vxValidFilterableFieldType(f->DataType())) continue;
    if (FieldSelection_ == fsVisibleFields && !f->Visible()) continue;
    items->Add(strReplaceChar(f->DisplayLabel(), '~', ' '));
  }
  form->FirstButton->SetDefault(DefaultButton_ == dbFindFirst);
  form->NextButton->SetDefault(DefaultButton_ == dbFindNext);
  // The stored value is shown only when the stored search field still exists in the dataset.
  if (TField* f = dataSet->FindField(SearchField_)) {
    form->SearchValue->SetText(FieldValue_);
    form->FieldNameComboBox->SetItemIndex(items->IndexOf(strReplaceChar(f->DisplayLabel(), '~', ' ')));
  } else {
    form->SearchValue->SetText("");
  }
  form->CaseSensitiveCheckBox->SetChecked(CaseSensitive_);
  form->SetMatchType(MatchType_);
  form->SetCaption(Caption_);
  // The settings are copied back whether the form closed with OK or was cancelled.
  const bool result = form->ShowModal() == mrOk;
  MatchType_ = form->MatchType();
  CaseSensitive_ = form->CaseSensitiveCheckBox->Checked();
  FieldValue_ = form->SearchValue->Text();
  // SearchField_ becomes empty when the combo's text matches no field label.
  SearchField_ = form->FieldName();
  return result;
}

bool TvxLocateDialog::Find(bool FromBeginning) {
  TDataSet* dataSet = DataSet();
  if (!dataSet || !dataSet->Active()) {
    MessageDlg("DataSource does not refer to an active table!", mtWarning, {mbOK}, 0);
    return false;
  }
  // With no value stored, the dialog opens instead, with the button for the requested direction as
  // its default.
  if (FieldValue_.empty()) {
    DefaultButton_ = FromBeginning ? dbFindFirst : dbFindNext;
    return Execute();
  }
  // The no-match message appears only when ShowMessages is set.
  if (vxFindMatch(FromBeginning, dataSet, SearchField_, CaseSensitive_, MatchType_, FieldValue_)) return true;
  if (ShowMessages_)
    MessageDlg(vxInternational()->UserMessages()->LocateNoMoreMatches(), mtInformation, {mbOK}, 0);
  return false;
}

bool TvxLocateDialog::FindFirst() { return Find(true); }

bool TvxLocateDialog::FindNext() { return Find(false); }

// ---------------------------------------------------------------- TvxLocateDlg

TvxLocateDlg::TvxLocateDlg(TComponent* AOwner) : TForm(AOwner) {}

TvxLocateDlg::~TvxLocateDlg() = default;

void TvxLocateDlg::AfterConstruction() {
  TForm::AfterConstruction();
  const int ppi = Screen->PixelsPerInch();
  CancelButton = vxCreateCommonButton(this, bkCancel);
  CancelButton->SetName("CancelButton");
  CancelButton->SetTabOrder(5);
  // The size is scaled from 96 dpi: at 144 pixels per inch the button is 72 * 144 / 96 = 108 wide
  // and 27 * 144 / 96 = 40 high after integer division.
  CancelButton->SetWidth(ppi * 72 / 96);
  CancelButton->SetHeight(ppi * 27 / 96);
  CancelButton->SetTop(NextButton->Top());
  // The button is right-aligned with the fields group, one pixel inside its right edge, and level
  // with the Next button.
  CancelButton->SetLeft(FieldsGroup->Left() + FieldsGroup->Width() - 1 - CancelButton->Width());
  CancelButton->SetVisible(true);
}

std::string TvxLocateDlg::FieldName() const {
  const std::string label = FieldNameComboBox->Text();
  if (!DataSet || label.empty()) return {};
  // Physical fields are searched first, so when a non-physical field shares a label with a
  // physical one, the physical field wins.
  for (bool physical : {true, false}) {
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
      TField* f = DataSet->Fields(i);
      // The first pass skips non-physical fields and the second skips physical ones.
      if (vxisNonPhysicalField(f) == physical) continue;
      if (strReplaceChar(f->DisplayLabel(), '~', ' ') == label) return f->FieldName();
    }
  }
  return {};
}

TvxLocateMatchType TvxLocateDlg::MatchType() const {
  if (ExactMatchBtn->Checked()) return mtExactMatch;
  if (PartialMatchAnyBtn->Checked()) return mtPartialMatchAny;
  // The start-of-text match is chosen when neither the exact nor the anywhere button is checked.
  return mtPartialMatchStart;
}

void TvxLocateDlg::SetMatchType(TvxLocateMatchType Value) {
  ExactMatchBtn->SetChecked(Value == mtExactMatch);
  PartialMatchStartBtn->SetChecked(Value == mtPartialMatchStart);
  PartialMatchAnyBtn->SetChecked(Value == mtPartialMatchAny);
}

void TvxLocateDlg::FormShow(TObject*) {
  const TvxLocateDialogIntl* t = vxInternational()->LocateDialog();
  FieldValueGroup->SetCaption(t->FieldValueLabel());
  SearchTypeGroup->SetCaption(t->SearchTypeLabel());
  FieldsGroup->SetCaption(t->FieldsLabel());
  CaseSensitiveCheckBox->SetCaption(t->CaseSensitiveLabel());
  ExactMatchBtn->SetCaption(t->MatchExactLabel());
  PartialMatchStartBtn->SetCaption(t->MatchStartLabel());
  PartialMatchAnyBtn->SetCaption(t->MatchAnyLabel());
  FirstButton->SetCaption(t->BtnFirst());
  NextButton->SetCaption(t->BtnNext());
  CancelButton->SetCaption(t->BtnCancel());
  SearchValue->SetHint(t->FieldValueHint());
  CaseSensitiveCheckBox->SetHint(t->CaseSensitiveHint());
  ExactMatchBtn->SetHint(t->MatchExactHint());
  PartialMatchStartBtn->SetHint(t->MatchStartHint());
  PartialMatchAnyBtn->SetHint(t->MatchAnyHint());
  FirstButton->SetHint(t->BtnFirstHint());
  NextButton->SetHint(t->BtnNextHint());
  FieldNameComboBox->SetHint(t->FieldNameHint());
  Font()->SetStyle(vxInternational()->DialogFontStyle());
  // Remembered so that a change of field can be told apart from picking the same field again.
  LastFieldIndex_ = FieldNameComboBox->ItemIndex();
  if (LocateDialog && LocateDialog->OnInitDialog) LocateDialog->OnInitDialog(this);
}

void TvxLocateDlg::Search(bool FromBeginning) {
  // The search uses the form's current values; a hit closes the form with mrOk.
  if (DataSet && vxFindMatch(FromBeginning, DataSet, FieldName(), CaseSensitiveCheckBox->Checked(), MatchType(),
                             SearchValue->Text())) {
    SetModalResult(mrOk);
    return;
  }
  const TvxUserMessagesIntl* m = vxInternational()->UserMessages();
  // The message differs between a search from the start and a search onward.
  MessageDlg(FromBeginning ? m->LocateNoMatches() : m->LocateNoMoreMatches(), mtInformation, {mbOK}, 0);
}

void TvxLocateDlg::FirstButtonClick(TObject*) { Search(true); }

void TvxLocateDlg::NextButtonClick(TObject*) { Search(false); }

void TvxLocateDlg::FieldNameComboBoxChange(TObject*) {
  // Picking the same field again keeps the value typed.
  if (FieldNameComboBox->ItemIndex() != LastFieldIndex_) SearchValue->SetText("");
  LastFieldIndex_ = FieldNameComboBox->ItemIndex();
  // The value box takes focus only when the list is not open.
  if (!FieldNameComboBox->DroppedDown()) SearchValue->SetFocus();
}

// While the field combo has focus, Next stops being the default button, so Enter goes to the
// combo's own handler.
void TvxLocateDlg::FieldNameComboBoxEnter(TObject*) { NextButton->SetDefault(false); }

void TvxLocateDlg::FieldNameComboBoxExit(TObject*) {
  // On leaving the combo, Next is the default again unless the dialog component asks for Find
  // First; with no component, Next is the default.
  NextButton->SetDefault(!LocateDialog || LocateDialog->DefaultButton() == dbFindNext);
}

void TvxLocateDlg::FieldNameComboBoxKeyDown(TObject*, Word& Key, TShiftState) {
  // Enter is taken over only while the list is open: it closes the list, moves focus to the value
  // and is consumed.
  if (Key != VK_RETURN || !FieldNameComboBox->DroppedDown()) return;
  FieldNameComboBox->SetDroppedDown(false);
  SearchValue->SetFocus();
  Key = 0;
}

}  // namespace vx
