/*
 * Lookup controls over a second dataset: TvxDBLookupList is a grid on the lookup table that shows
 * and edits one field of another dataset through its own field link, TvxPopupGrid is that list as
 * a pop-up window owned by TvxDBCustomLookupCombo, and TvxComboButton is the combo's drop button.
 * The list keeps the shared lookup state: up to three key texts in value_, the matching
 * displayValue_, the row it highlights (pickedRow_) and found_; the combo reads and sometimes
 * writes these directly. InitFields must have resolved keyFields_ and displayField_ before any
 * lookup runs, since every lookup returns early without a first key field. Typing in the combo
 * starts a timed search (OnEditTimerEvent) that moves the lookup table, and CloseUp writes the
 * chosen keys back into the data field or, for a lookup or linked calculated field, into its link
 * fields.
 */
#include "Vxdblook.h"

#include <algorithm>

#include "Bitmap.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Format.h"
#include "Forms.h"
#include "Messages.h"
#include "Resources.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"
#include "Vxcommon.h"
#include "Vxconst.h"
#include "Vxintl.h"
#include "Vxquery.h"
#include "Vxstr.h"
#include "Vxtable.h"

namespace vx {

using namespace fw;

namespace {

// Splits at ';' and trims each piece, so "Id; Branch" gives "Id" and "Branch".
std::vector<std::string> SplitNames(const std::string& Names) {
  std::vector<std::string> out;
  for (const std::string& s : SplitString(Names, ';')) out.push_back(Trim(s));
  return out;
}

// The field name of a Selected line: the text before its first TAB.
std::string SelectedFieldName(const std::string& Line) { return SplitString(Line, '\t')[0]; }

// A null dataset counts as not editing, so callers need no separate null check.
bool IsEditState(const TDataSet* DataSet) {
  return DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

// Only a TTable can report read-only here; any other dataset counts as writable.
bool ReadOnlyTable(TDataSet* DataSet) {
  auto* t = dynamic_cast<TTable*>(DataSet);
  return t && t->ReadOnly();
}

// The lookup-side (Lookup) or master-side fields of a LookupLinks line.
std::vector<std::string> LinkSide(const std::string& Links, bool Lookup) {
  // The names alternate master, lookup, master, lookup: "CustId;Id;Br;BrId" gives master side
  // {CustId, Br} and lookup side {Id, BrId}; empty names are skipped.
  std::vector<std::string> parts = SplitNames(Links), out;
  for (std::size_t i = Lookup ? 1 : 0; i < parts.size(); i += 2)
    if (!parts[i].empty()) out.push_back(parts[i]);
  return out;
}

// Hides the window without moving, sizing, reordering or activating it, so the focus stays where
// it was.
void HideWindow(TWinControl* Control) {
  SetWindowPos(Control->Handle(), 0, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// Left and Right are not in the set: only vertical moves and page or end jumps count as moving the
// list.
bool IsNavigationKey(Word Key) {
  return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_UP || Key == VK_DOWN;
}

}  // namespace

// ---------------------------------------------------------------- TvxDBLookupList

FW_PUBLISH(TvxDBLookupList) {
  c.Property("DataField", &TvxDBLookupList::DataField, &TvxDBLookupList::SetDataField);
  c.Property("DataSource", &TvxDBLookupList::DataSource, &TvxDBLookupList::SetDataSource);
  c.Property("LookupField", &TvxDBLookupList::LookupField, &TvxDBLookupList::SetLookupField);
  c.Property("LookupTable", &TvxDBLookupList::LookupTable, &TvxDBLookupList::SetLookupTable);
  // The published "Options" maps to the list options, which SetListOptions turns into grid
  // options.
  c.Property("Options", &TvxDBLookupList::ListOptions, &TvxDBLookupList::SetListOptions);
  c.Property("ReadOnly", &TvxDBLookupList::ReadOnly, &TvxDBLookupList::SetReadOnly).Default(false);
  c.Property("Selected", &TvxDBLookupList::Selected, &TvxDBLookupList::SetSelected);
  c.Event("OnClick", &TvxDBLookupList::OnClick);
}

// fieldLink_ binds the edited data field, while the grid's own link is pointed at lookupSource_, a
// source this list creates and owns as component owner, so the grid rows come from the lookup
// table.
TvxDBLookupList::TvxDBLookupList(TComponent* AOwner)
    : TvxCustomDBGrid(AOwner), fieldLink_(std::make_unique<TFieldDataLink>()) {
  fieldLink_->SetControl(this);
  fieldLink_->OnDataChange = [this](TObject*) { FieldDataChange(); };
  fieldLink_->OnUpdateData = [this](TObject*) { FieldUpdateData(); };
  // A field link becoming active only reloads the value when the lookup table is open as well,
  // because a lookup without it finds nothing.
  fieldLink_->OnActiveChange = [this](TObject*) {
    if (fieldLink_->Active() && lookupSource_ && lookupSource_->DataSet() && lookupSource_->DataSet()->Active())
      FieldDataChange();
  };
  lookupSource_ = new TDataSource(this);
  TvxCustomDBGrid::SetDataSource(lookupSource_);
  // Whole-row selection only; SetListOptions adds lines and titles later.
  SetOptions(TvxDBGridOptions{dgRowSelect});
  SetFixedCols(0);
  SetFixedRows(0);
  SetBounds(Left(), Top(), 121, 97);
}

// The callbacks are cleared before the source is detached, so detaching cannot call back into a
// list being destroyed.
TvxDBLookupList::~TvxDBLookupList() {
  fieldLink_->OnDataChange = nullptr;
  fieldLink_->OnUpdateData = nullptr;
  fieldLink_->OnActiveChange = nullptr;
  fieldLink_->SetDataSource(nullptr);
}

// The base class's source is the lookup side; this list's own DataSource belongs to the field
// link.
TDataSet* TvxDBLookupList::LookupTable() const {
  TDataSource* s = TvxCustomDBGrid::DataSource();
  return s ? s->DataSet() : nullptr;
}

void TvxDBLookupList::SetLookupTable(TDataSet* Value) {
  // lookupSource_ is nulled by Notification when that source is destroyed; the table cannot be set
  // then and nothing changes.
  if (!lookupSource_) {
    MessageDlg("Lookup Source is not created", mtError, {mbOK}, 0);
    return;
  }
  // The lookup table may not be the dataset the edited field lives in.
  if (Value && DataSource() && Value == DataSource()->DataSet()) throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  // SetLookupSource may have pointed the grid at an outside source; setting a table goes back to
  // the internal one.
  if (TvxCustomDBGrid::DataSource() != lookupSource_) TvxCustomDBGrid::SetDataSource(lookupSource_);
  lookupSource_->SetDataSet(Value);
  // Asks to be told when the table is destroyed, so Notification can drop it.
  if (Value) Value->FreeNotification(this);
  NewLayout();
}

// A null source restores the internal one; a source that is the field's source or shares the field
// link's dataset raises.
void TvxDBLookupList::SetLookupSource(TDataSource* Value) {
  if (Value && (Value == DataSource() || (Value->DataSet() && Value->DataSet() == fieldLink_->DataSet())))
    throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  TvxCustomDBGrid::SetDataSource(Value ? Value : lookupSource_);
  NewLayout();
}

// The mirror check of SetLookupSource, from the field side.
void TvxDBLookupList::SetDataSource(TDataSource* Value) {
  if (Value && (Value == LookupSource() || (Value->DataSet() && Value->DataSet() == LookupTable())))
    throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  fieldLink_->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TvxDBLookupList::SetDataField(const std::string& Value) {
  fieldLink_->SetFieldName(Value);
  // A missing lookup field does not raise here, since the field side can be set before the lookup
  // side.
  InitFields(false);
}

void TvxDBLookupList::SetLookupField(const std::string& Value) {
  // The same name changes nothing, so the costly layout rebuild is skipped.
  if (Value == lookupField_) return;
  lookupField_ = Value;
  NewLayout();
}

void TvxDBLookupList::SetListOptions(TvxDBLookupListOptions Value) {
  listOptions_ = Value;
  // Row selection always stays; other grid options are replaced, so {loTitles} gives exactly
  // {dgRowSelect, dgTitles}.
  TvxDBGridOptions o{dgRowSelect};
  if (Value.Contains(loColLines)) o.Include(dgColLines);
  if (Value.Contains(loRowLines)) o.Include(dgRowLines);
  if (Value.Contains(loTitles)) o.Include(dgTitles);
  SetOptions(o);
}

void TvxDBLookupList::ClearValues() {
  // Empties all three key texts but leaves displayValue_ as it was.
  for (std::string& v : value_) v.clear();
}

void TvxDBLookupList::NewLayout() {
  // Order matters: keys are resolved (raising when the first is missing), the columns rebuilt,
  // stale keys cleared, and only then is the field's value looked up again against empty keys.
  InitFields(true);
  LayoutChanged();
  ClearValues();
  FieldDataChange();
}

// Resolves up to three key fields and the display field on the lookup table; all stay null while
// the table is closed or no lookup field is named, which later code tests through keyFields_[0].
void TvxDBLookupList::InitFields(bool RaiseOnMissing) {
  std::fill(std::begin(keyFields_), std::end(keyFields_), nullptr);
  displayField_ = nullptr;
  keyCount_ = 0;
  TDataSet* ds = LookupTable();
  if (!ds || !ds->Active() || lookupField_.empty()) return;
  std::vector<std::string> names = SplitNames(lookupField_);
  TField* bound = combo_ ? combo_->Field() : nullptr;
  std::string links;
  // For a calculated combo field whose dataset defines links, the lookup side of those links
  // replaces LookupField as the key names.
  if (combo_ && combo_->IsCalculated() && bound) {
    links = vxDataSetGetLinks(bound->DataSet(), bound->FieldName());
    if (!links.empty()) names = LinkSide(links, true);
  }
  // The keys end at the first one missing: a later one cannot stand in for it.
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
    TField* f = ds->FindField(names[i]);
    if (!f) {
      if (i == 0 && RaiseOnMissing)
        throw EInvalidOperation(Format(LoadStr(vxsFieldNotFound), {std::string("Error"), lookupField_}));
      break;
    }
    keyFields_[i] = f;
    keyCount_ = static_cast<int>(i) + 1;
  }
  // The display field is the first Selected line's field, else the links' display field, else the
  // first key itself.
  if (Selected()->Count() > 0) {
    displayField_ = ds->FindField(SelectedFieldName(Selected()->Strings(0)));
  } else if (!links.empty()) {
    displayField_ = ds->FindField(vxDataSetGetDisplayField(bound->DataSet(), bound->FieldName()));
  }
  if (!displayField_) displayField_ = keyFields_[0];
}

// Every key that is set must equal its stored text on the current record: keys Id and Br with
// value_ {"7","2"} match only a record with 7 and 2.
bool TvxDBLookupList::ValuesMatch() {
  for (int i = 0; i < 3; ++i)
    if (keyFields_[i] && keyFields_[i]->Text() != value_[i]) return false;
  // Without a first key nothing matches, even though the loop found no difference.
  return keyFields_[0] != nullptr;
}

void TvxDBLookupList::SetValue(const std::string& V) {
  // A handle is made when the list sits on a form, because DoLookup does nothing without one.
  if (!HandleAllocated() && Parent() && GetParentForm(this)) HandleNeeded();
  // Editing a field of the lookup table itself is refused.
  if (fieldLink_->Active() && DataLink()->Active() && fieldLink_->DataSet() == LookupTable())
    throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  // On the title row an unchanged value is looked up again instead of being skipped.
  const bool titleRow = TitleOffset() > 0 && Row() == 0;
  if (V == value_[0] && !titleRow) return;
  if (!DataLink()->Active() || !keyFields_[0]) return;
  value_[0] = V;
  // The old highlighted row no longer holds the new value.
  pickedRow_ = -1;
  // During DataChanged's nested refresh the calculated field already shows the looked-up text, so
  // no search is run.
  if (nestedDataChange_ > 0 && combo_ && combo_->IsCalculated() && combo_->Field()) {
    displayValue_ = combo_->Field()->Text();
  } else if (keyFields_[0] == displayField_) {
    displayValue_ = V;
  } else if (!combo_ || combo_->Visible()) {
    DoLookup(false);
    displayValue_ = found_ && displayField_ ? displayField_->Text() : std::string();
  }
  Invalidate();
}

// Finds the record whose display field equals V and derives the key from it; when nothing matches
// both key and display are emptied.
void TvxDBLookupList::SetDisplayValue(const std::string& V) {
  const bool titleRow = TitleOffset() > 0 && Row() == 0;
  if ((V == displayValue_ && !titleRow) || !DataLink()->Active() || !displayField_) return;
  pickedRow_ = -1;
  TDataSet* ds = LookupTable();
  auto* table = dynamic_cast<TvxTable*>(ds);
  const bool caseSensitive = combo_ && combo_->SeqSearchOptions().Contains(ssoCaseSensitive);
  const std::string field = displayField_->FieldName();
  bool found;
  // The search order: sequential when the combo asks for it, the combo's own search for a detail
  // table, the table's search, then the generic dataset scan.
  if (combo_ && combo_->UseSeqSearch())
    found = combo_->FindRecord(V, field, mtExactMatch, caseSensitive);
  else if (table && table->MasterSource() && combo_)
    found = combo_->DoFindRecord(V, field, mtExactMatch);
  else if (table)
    found = table->vxFindRecord(V, field, mtExactMatch, caseSensitive);
  else
    found = vxDataSetFindRecord(ds, V, field, mtExactMatch, caseSensitive);
  if (combo_) {
    // The combo counts as found also when it has no lookup value, so an empty entry is not treated
    // as missing.
    combo_->SetFound(found || combo_->LookupValue().empty());
    combo_->SetLastTypedText(V);
  }
  displayValue_ = V;
  // When the key is the display field the typed text is the key, found or not.
  if (keyFields_[0] == displayField_) {
    value_[0] = V;
  } else if (found) {
    value_[0] = keyFields_[0]->Text();
  } else {
    value_[0].clear();
    displayValue_.clear();
  }
  Invalidate();
}

// Positions the lookup table on the stored value; Settle also puts the search index back and tells
// the combo the outcome.
void TvxDBLookupList::DoLookup(bool Settle) {
  found_ = false;
  if (!HandleAllocated() || !DataLink()->Active() || !keyFields_[0]) return;
  TDataSet* ds = LookupTable();
  if (!combo_) {
    // On its own, the list finds its value by the first key alone.
    found_ = !value_[0].empty() &&
             vxDataSetFindRecord(ds, value_[0], keyFields_[0]->FieldName(), mtExactMatch, true);
    return;
  }
  // A hidden combo leaves found_ false and the table where it was.
  if (!combo_->Visible()) return;
  auto* table = dynamic_cast<TvxTable*>(ds);
  // For a lookup or linked calculated field only the last link pair is searched: links "A;X;B;Y"
  // seek B's current text in Y.
  if (combo_->IsCalculated()) {
    TField* f = combo_->Field();
    std::vector<std::string> masters, lookups;
    if (f->Lookup()) {
      masters = SplitNames(f->KeyFields());
      lookups = SplitNames(f->LookupKeyFields());
    } else {
      const std::string links = vxDataSetGetLinks(f->DataSet(), f->FieldName());
      masters = LinkSide(links, false);
      lookups = LinkSide(links, true);
    }
    if (!masters.empty() && !lookups.empty()) {
      TField* master = f->DataSet()->FindField(masters.back());
      const std::string value = master ? master->Text() : std::string();
      const std::string field = lookups.back();
      // A table without a master is first put on an index for the key field.
      if (table && !table->MasterSource()) combo_->UpdateSearchIndex(false);
      found_ = table ? combo_->DoFindRecord(value, field, mtExactMatch)
                     : combo_->FindRecord(value, field, mtExactMatch, false);
    }
    if (Settle) combo_->UpdateSearchIndex(true);
    // A found record supplies all three keys; a miss goes to the first record and clears them.
    if (found_) {
      for (int i = 0; i < 3; ++i) value_[i] = keyFields_[i] ? keyFields_[i]->Text() : std::string();
    } else {
      ds->First();
      ClearValues();
      Invalidate();
    }
    return;
  }
  if (!lookupField_.empty()) combo_->UpdateSearchIndex(false);
  // The table is in the middle of setting a key; searching now would disturb it.
  if (ds->State() == dsSetKey) return;
  // Without a data source and with the key as display field, the combo's typed text stands for
  // both.
  if (!combo_->DataSource() && keyFields_[0] == displayField_) {
    value_[0] = combo_->Text();
    displayValue_ = combo_->Text();
  }
  FastLookup();
  // Settling reports the result to the combo and returns the search index to the display order; a
  // miss leaves the table on its first record.
  if (Settle) {
    combo_->SetFound(found_ || combo_->LookupValue().empty());
    combo_->SetLastTypedText(combo_->Text());
    combo_->UpdateSearchIndex(true);
    if (!found_) ds->First();
  }
}

// Positions the lookup table on the combo's current key without touching the display texts; it
// needs a handle, a visible combo and a first key.
void TvxDBLookupList::FastLookup() {
  found_ = false;
  if (!HandleAllocated() || !combo_ || !combo_->Visible() || lookupField_.empty() || !keyFields_[0]) return;
  // The field's text when the combo is bound, otherwise the combo's own lookup value.
  const std::string value = combo_->Field() ? combo_->Field()->Text() : combo_->LookupValue();
  // No value, or none the key could hold (a text for a number): no record has it.
  if (value.empty() || !vxFieldIsValidValue(keyFields_[0], value)) return;
  TDataSet* ds = LookupTable();
  auto* table = dynamic_cast<TvxTable*>(ds);
  // Keys 2 and 3 come from the data fields of the same names.
  auto bound = [&](int i) {
    TDataSet* data = combo_->FieldLink()->DataSet();
    TField* f = data && keyFields_[i] ? data->FindField(keyFields_[i]->FieldName()) : nullptr;
    if (f) value_[i] = f->Text();
    return value_[i];
  };
  // UseSeqSearch is true for anything but a TvxTable, so the later branches only ever see a
  // TvxTable.
  if (combo_->UseSeqSearch()) {
    found_ = combo_->FindRecord(value, keyFields_[0]->FieldName(), mtExactMatch,
                                combo_->SeqSearchOptions().Contains(ssoCaseSensitive));
  } else if (table && keyFields_[1]) {
    std::vector<Variant> keys{Variant(value), Variant(bound(1))};
    if (keyFields_[2]) keys.push_back(Variant(bound(2)));
    found_ = table->vxFindKey(keys);
  } else if (table && table->MasterSource()) {
    found_ = combo_->DoFindRecord(value, keyFields_[0]->FieldName(), mtExactMatch);
  } else if (table) {
    found_ = table->vxFindKey({Variant(value)});
  }
}

// ---- painting

bool TvxDBLookupList::HighlightCell(int, int DataRow, const std::string&, TGridDrawState) {
  // Nothing is highlighted before the lookup table is open and a key resolved.
  if (!DataLink()->Active() || !keyFields_[0]) return false;
  // While the mouse tracks or a key is handled, the highlight follows the grid's current row: with
  // one title row, Row() 3 is data row 2.
  if (CanEdit() && (tracking_ || inKey_)) {
    const bool current = DataRow + TitleOffset() == Row();
    if (current) pickedRow_ = DataRow;
    return current;
  }
  // Otherwise the record window moves to the painted row so its keys can be compared.
  TvxGridDataLink* link = DataLink();
  const int old = link->ActiveRecord();
  link->SetActiveRecord(DataRow);
  // The record window goes back however the test ends.
  TScopeExit restore([link, old] { link->SetActiveRecord(old); });
  const bool match = ValuesMatch();
  // Remembers the matching row for the focus rectangle and key handling.
  if (match) pickedRow_ = DataRow;
  return match;
}

void TvxDBLookupList::Paint() {
  // The focus rectangle is drawn after the cells so they cannot paint over it.
  TvxCustomDBGrid::Paint();
  if (!Focused() || pickedRow_ < 0) return;
  const int row = pickedRow_ + TitleOffset();
  // A picked row scrolled out of the grid gets no rectangle.
  if (row >= RowCount()) return;
  TRect r = CellRect(0, row);
  // Spans from the first column's left edge to the last column's right edge.
  r.Right = CellRect(ColCount() - 1, row).Right;
  Canvas()->DrawFocusRect(r);
}

void TvxDBLookupList::InvalidatePicked() {
  // Repaints only the picked row, across all columns.
  if (HandleAllocated() && pickedRow_ >= 0 && pickedRow_ + TitleOffset() < RowCount())
    InvalidateGridRect({0, pickedRow_ + TitleOffset(), ColCount() - 1, pickedRow_ + TitleOffset()});
}

// ---- layout

void TvxDBLookupList::DefineFieldMap() {
  // Keys are resolved first; without a first key the grid gets no columns at all.
  InitFields(false);
  if (!keyFields_[0]) return;
  TvxCustomDBGrid::DefineFieldMap();
  // With UseTFields and no visible field mapped, the first key becomes the only column.
  if (UseTFields() && GetFieldCount() == 0) DataLink()->AddMapping(keyFields_[0]->FieldName());
}

// Gives the last column whatever client width the others leave: client 200, a first column of 60
// with column lines, leaves 139 for the second.
void TvxDBLookupList::SetColumnAttributes() {
  TvxCustomDBGrid::SetColumnAttributes();
  const int count = ColCount();
  if (count == 0 || !DataLink()->Active()) return;
  const int line = listOptions_.Contains(loColLines) ? 1 : 0;
  int others = 0;
  for (int i = 0; i < count - 1; ++i) others += ColWidths(i) + line;
  const int rest = ClientWidth() - others;
  // The stretch is skipped when less than 16 pixels would remain, except for a single column,
  // which always gets at least 1.
  if (count == 1 || rest > 15) SetColWidths(count - 1, std::max(rest, 1));
}

void TvxDBLookupList::WMSize(TMessage& Message) {
  // Resizes while hidden are ignored unless the combo has set sizing_ to lay out the pop-up.
  if (ComponentState().Contains(csDestroying) || (!Visible() && !sizing_)) return;
  TvxCustomDBGrid::WMSize(Message);
  SetColumnAttributes();
}

// ---- data

void TvxDBLookupList::FieldDataChange() {
  // During loading the value waits for Loaded.
  if (ComponentState().Contains(csLoading)) return;
  TField* f = fieldLink_->Field();
  // Without a field the list shows no value.
  SetValue(f ? f->Text() : std::string());
}

void TvxDBLookupList::FieldUpdateData() {
  // The stored first key is what goes back into the data field.
  if (TField* f = fieldLink_->Field()) f->SetText(value_[0]);
}

void TvxDBLookupList::LinkActive(bool Active) {
  TvxCustomDBGrid::LinkActive(Active);
  // The lookup state is reset only when the link has really become active.
  if (!Active || !DataLink()->Active()) return;
  LookupActiveChange();
}

void TvxDBLookupList::LookupActiveChange() {
  // Keys are re-resolved, the value emptied, then reloaded from the field.
  InitFields(false);
  SetValue("");
  FieldDataChange();
}

void TvxDBLookupList::DataChanged() {
  TvxCustomDBGrid::DataChanged();
  // Only a combo bound to a data field, over a detail TvxTable in browse state, has to refresh
  // after the lookup data changed.
  if (!combo_ || ComponentState().Contains(csLoading) || combo_->DataField().empty()) return;
  auto* table = dynamic_cast<TvxTable*>(LookupTable());
  if (!table || !table->MasterSource() || table->MasterFields().empty() || table->State() != dsBrowse) return;
  // A search in progress or an outer refresh already handles the value.
  if (table->SearchDepth() > 0 || nestedDataChange_ > 0) return;
  // A detail lookup table followed its master: show the value again for the new master record.
  ++nestedDataChange_;
  TScopeExit done([this] { --nestedDataChange_; });
  // Clearing the key makes the combo's DataChange look the value up again instead of seeing no
  // change.
  value_[0].clear();
  combo_->DataChange();
}

// The picked row moves against the scroll: row 3 scrolled by 2 becomes row 1; a row that leaves
// the window is dropped.
void TvxDBLookupList::Scroll(int Distance) {
  TvxCustomDBGrid::Scroll(Distance);
  if (pickedRow_ < 0) return;
  pickedRow_ -= Distance;
  if (pickedRow_ < 0 || pickedRow_ >= std::max(1, VisibleRowCount())) pickedRow_ = -1;
}

void TvxDBLookupList::WMVScroll(TMessage& Message) {
  TDataSet* ds = LookupTable();
  if (!Visible() || !ds || !ds->Active()) return TvxCustomDBGrid::WMVScroll(Message);
  // The low word of WParam carries the scroll code.
  switch (static_cast<int>(Message.WParam & 0xFFFF)) {
    // One record before the window's top: with active record 4, MoveBy(-5) lands just above the
    // first row and the window scrolls by one.
    case SB_LINEUP: ds->MoveBy(-DataLink()->ActiveRecord() - 1); return;
    // One record past the window's last row: with 8 rows and active record 2, MoveBy(6).
    case SB_LINEDOWN: ds->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord()); return;
    // A thumb jump leaves the picked row meaningless; the base grid does the move.
    case SB_THUMBPOSITION: pickedRow_ = -1; break;
    default: break;
  }
  TvxCustomDBGrid::WMVScroll(Message);
}

void TvxDBLookupList::CreateWnd() {
  TvxCustomDBGrid::CreateWnd();
  // A new window shows the field's current value.
  FieldDataChange();
}

void TvxDBLookupList::Loaded() {
  TvxCustomDBGrid::Loaded();
  FieldDataChange();
}

void TvxDBLookupList::Notification(TComponent* AComponent, TOperation Operation) {
  TvxCustomDBGrid::Notification(AComponent, Operation);
  // Only removals matter, and only while the field link exists.
  if (Operation != opRemove || !fieldLink_) return;
  if (AComponent == fieldLink_->DataSource()) fieldLink_->SetDataSource(nullptr);
  // A null lookupSource_ is what SetLookupTable reports as not created.
  if (AComponent == lookupSource_) lookupSource_ = nullptr;
  if (lookupSource_ && AComponent == lookupSource_->DataSet()) {
    lookupSource_->SetDataSet(nullptr);
    InitFields(false);
  }
}

// A list with no data source is always editable; a bound one only while its field link edits.
bool TvxDBLookupList::CanEdit() { return !fieldLink_->DataSource() || fieldLink_->Editing(); }

// ---- mouse

void TvxDBLookupList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (ComponentState().Contains(csDesigning)) return TvxCustomDBGrid::MouseDown(Button, Shift, X, Y);
  // A list that takes focus must get it first; when focusing fails any capture is dropped and the
  // press is ignored.
  if (CanFocus() && TabStop()) {
    SetFocus();
    if (!Focused()) {
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      return;
    }
  }
  if (Shift.Contains(ssDouble)) {
    DblClick();
    return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  TDataSet* ds = LookupTable();
  // A left press on a data row puts the field in edit and starts tracking, with timer 1 firing
  // every 60 ms to scroll while the button is held outside.
  if (Button == mbLeft && cell.Y >= TitleOffset() && ds && ds->Active() && displayField_) {
    fieldLink_->Edit();
    tracking_ = true;
    SetTimer(Handle(), 1, 60);
    InvalidatePicked();
    // The row is clamped to the last record: a press on row 7 with 3 records picks row 2.
    const int dataRow = std::min(cell.Y - TitleOffset(), std::max(0, DataLink()->RecordCount() - 1));
    // The lookup table moves by the difference to the active record, so the record window follows
    // the press.
    ds->MoveBy(dataRow - DataLink()->ActiveRecord());
    pickedRow_ = DataLink()->ActiveRecord();
    InvalidatePicked();
  }
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TvxDBLookupList::MouseMove(TShiftState Shift, int X, int Y) {
  // While tracking, the table follows the cursor over rows that hold records.
  if (tracking_) {
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= TitleOffset() && cell.Y - TitleOffset() < DataLink()->RecordCount())
      LookupTable()->MoveBy(cell.Y - TitleOffset() - DataLink()->ActiveRecord());
  }
  TvxCustomDBGrid::MouseMove(Shift, X, Y);
}

void TvxDBLookupList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The release takes the row under the cursor, stops tracking and hands the choice to ListClick.
  if (tracking_) {
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= TitleOffset() && cell.Y - TitleOffset() < DataLink()->RecordCount())
      LookupTable()->MoveBy(cell.Y - TitleOffset() - DataLink()->ActiveRecord());
    StopTracking();
    ListClick();
  }
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// The timer is killed only when a window exists to own it.
void TvxDBLookupList::StopTracking() {
  if (!tracking_) return;
  tracking_ = false;
  if (HandleAllocated()) KillTimer(Handle(), 1);
}

void TvxDBLookupList::ListClick() {
  // Takes the lookup table's current record as the new value: display text, first key (the display
  // itself when they are the same field) and keys 2 and 3.
  if (CanEdit() && displayField_) {
    if (fieldLink_->Editing()) fieldLink_->Modified();
    displayValue_ = displayField_->Text();
    value_[0] = keyFields_[0] == displayField_ ? displayValue_ : keyFields_[0]->Text();
    for (int i = 1; i < 3; ++i)
      if (keyFields_[i]) value_[i] = keyFields_[i]->Text();
  }
  // OnClick fires even when nothing could be taken; the pop-up's combo hooks it to GridClick.
  if (OnClick) OnClick(this);
}

// ---- keys

void TvxDBLookupList::KeyDown(Word& Key, TShiftState Shift) {
  // Kept before the base handler, which may zero Key.
  const Word key = Key;
  {
    // inKey_ holds only for the base handling, so HighlightCell follows the current row meanwhile;
    // the scope restores it.
    TRestoreScope handling(inKey_, true);
    TvxCustomDBGrid::KeyDown(Key, Shift);
  }
  // After a vertical move the new row becomes the value.
  if (IsNavigationKey(key) && CanEdit()) {
    Invalidate();
    ListClick();
  }
}

void TvxDBLookupList::KeyPress(TChar& Key) {
  // Esc undoes the field link's change and swallows the key.
  if (Key == 27) {
    fieldLink_->Reset();
    Key = 0;
    return;
  }
  TvxCustomDBGrid::KeyPress(Key);
}

bool TvxDBLookupList::CanGridAcceptKey(Word Key, TShiftState Shift) {
  // Insert is never accepted, and keys outside Page Up to Down are accepted without editing.
  if (Key == VK_INSERT) return false;
  if (Key < VK_PRIOR || Key > VK_DOWN) return true;
  // A navigation key puts the field in edit before it moves anything.
  fieldLink_->Edit();
  // A list on its own has no combo to tell.
  if (combo_) combo_->FieldLink()->Modified();
  // A list that cannot edit refuses arrow keys but still allows Page, End and Home.
  if (!CanEdit() && (Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN)) return false;
  TDataSet* ds = LookupTable();
  if (!ds || !ds->Active()) return true;
  // A picked row wins: the record window is first moved onto it, so the key moves from the
  // highlighted row.
  if (pickedRow_ >= 0) {
    if (pickedRow_ != DataLink()->ActiveRecord()) ds->MoveBy(pickedRow_ - DataLink()->ActiveRecord());
    return true;
  }
  // When the current record does not hold the value, the list jumps to the first record and the
  // top data row, fires OnKeyDown with no key, takes that row and refuses the original key.
  if (!ValuesMatch()) {
    ds->First();
    MoveColRow(Col(), TitleOffset(), false, false);
    Word none = 0;
    if (OnKeyDown) OnKeyDown(this, none, Shift);
    ListClick();
    return false;
  }
  // The current record holds the value: a new lookup would go back to the
  // field's stored value and lose the row the keys have moved to.
  return true;
}

// ---- messages

void TvxDBLookupList::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_EXIT: {
      {
        // The list keeps the focus when the record refuses the value.
        TScopeFail refocus([this] {
          if (CanFocus()) SetFocus();
        });
        // If UpdateRecord throws, the exception propagates after the refocus, so the base exit
        // handling below is skipped.
        fieldLink_->UpdateRecord();
      }
      TvxCustomDBGrid::Dispatch(Message);
      InvalidatePicked();
      return;
    }
    case CM_ENTER:
      // The picked row is repainted on entry and exit so its focus rectangle appears or goes.
      TvxCustomDBGrid::Dispatch(Message);
      InvalidatePicked();
      return;
    case WM_TIMER:
      // Only timer 1, and only while tracking; other timers reach the base handler.
      if (Message.WParam == 1 && tracking_) {
        // Held below or above the rows: the list scrolls by a row.
        const TPoint p = ScreenToClient(GetCursorPos());
        if (p.Y < 0)
          LookupTable()->Prior();
        else if (p.Y >= ClientHeight())
          LookupTable()->Next();
        return;
      }
      break;
    // Tracking stops, and the base handler sees the message as well.
    case WM_CANCELMODE: StopTracking(); break;
    default: break;
  }
  TvxCustomDBGrid::Dispatch(Message);
}

// ---------------------------------------------------------------- TvxPopupGrid

FW_IMPLEMENT_CLASS(TvxPopupGrid)

TvxPopupGrid::TvxPopupGrid(TComponent* AOwner) : TvxDBLookupList(AOwner) {
  // combo_ stays null when the owner is not a lookup combo, and every combo branch of the list is
  // then skipped.
  combo_ = dynamic_cast<TvxDBCustomLookupCombo*>(AOwner);
  // Without a tab stop the pop-up never takes the focus on a press, so the combo keeps it.
  SetTabStop(false);
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
}

void TvxPopupGrid::CreateParams(TCreateParams& Params) {
  TvxDBLookupList::CreateParams(Params);
  Params.Style |= WS_POPUP | WS_BORDER;
  // The extended style is replaced outright, not combined.
  Params.ExStyle = WS_EX_TOOLWINDOW;
}

void TvxPopupGrid::CreateWnd() {
  TvxDBLookupList::CreateWnd();
  if (ComponentState().Contains(csDesigning)) return;
  // A pop-up window draws as focused while the combo keeps the focus.
  TMessage focus{WM_SETFOCUS, 0, 0, 0};
  // Sent only to the default window handler, so the control's own focus handling does not run.
  DefaultHandler(focus);
  if (combo_) combo_->DataChange();
}

bool TvxPopupGrid::CanEdit() {
  // A pop-up without a combo judges as a plain list.
  if (!combo_) return TvxDBLookupList::CanEdit();
  TDataSource* source = combo_->DataSource();
  if (!source || combo_->FieldLink()->Editing()) return true;
  // A calculated field is editable while its dataset edits or its source can start editing; a
  // plain field only while its link edits.
  return combo_->IsCalculated() && (IsEditState(source->DataSet()) || source->AutoEdit());
}

void TvxPopupGrid::LinkActive(bool Active) {
  TvxCustomDBGrid::LinkActive(Active);
  // Unlike the plain list, nothing happens until the pop-up has a parent.
  if (!Active || !DataLink()->Active() || !Parent()) return;
  // Keys are resolved once, raising when the first is missing.
  if (!KeyField(0)) InitFields(true);
  SetValue("");
  if (combo_) combo_->DataChange();
}

void TvxPopupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The combo enters edit before the list handles the press, so the list sees an editable field.
  if (combo_) combo_->EnableEdit();
  TvxDBLookupList::MouseDown(Button, Shift, X, Y);
}

void TvxPopupGrid::Dispatch(TMessage& Message) {
  TvxDBLookupList::Dispatch(Message);
  // A left release in the pop-up closes the combo and accepts, after the list's own handling has
  // taken the row.
  if (Message.Msg == WM_LBUTTONUP && combo_) combo_->CloseUp(true);
}

// ---------------------------------------------------------------- TvxComboButton

FW_IMPLEMENT_CLASS(TvxComboButton)

namespace {

// A combo button's parent is the button panel, whose parent is the combo; anything else gives
// null.
TvxDBCustomLookupCombo* ComboOf(const TControl* Button) {
  const TControl* panel = Button->Parent();
  return dynamic_cast<TvxDBCustomLookupCombo*>(panel ? panel->Parent() : nullptr);
}

}  // namespace

void TvxComboButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  // Only the left button opens or closes the list.
  if (Button != mbLeft) return;
  if (TvxDBCustomLookupCombo* combo = ComboOf(this)) combo->ButtonPressed();
}

namespace {

// Packs the point into a mouse message LPARAM, X in the low 16 bits and Y in the high: (5,20)
// gives 0x00140005; negative values keep only their low 16 bits.
LPARAM PointParam(TPoint P) { return static_cast<LPARAM>((P.X & 0xFFFF) | ((P.Y & 0xFFFF) << 16)); }

}  // namespace

// Lets a press that started on the button continue as a press in the open list.
void TvxComboButton::MouseMove(TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseMove(Shift, X, Y);
  TvxDBCustomLookupCombo* combo = ComboOf(this);
  if (!combo || !Shift.Contains(ssLeft) || !combo->ListVisible()) return;
  TvxPopupGrid* list = combo->List();
  // Cursor coordinates are turned from button space into the list's client space.
  const TPoint p = list->ScreenToClient(ClientToScreen({X, Y}));
  // Once handed over, moves go straight to the list.
  if (handedOver_) {
    list->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointParam(p));
    return;
  }
  if (p.X < 0 || p.Y < 0 || p.X >= list->ClientWidth() || p.Y >= list->ClientHeight()) return;
  // Dragged from the button into the open list: the list takes the press.
  handedOver_ = true;
  // The button releases its own press, then the list gets a left press at the same point and
  // starts tracking.
  TSpeedButton::MouseUp(mbLeft, Shift, X, Y);
  list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p));
}

void TvxComboButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvxDBCustomLookupCombo* combo = ComboOf(this);
  // A release that was not handed over is the button's own.
  if (!handedOver_ || !combo || Button != mbLeft) return TSpeedButton::MouseUp(Button, Shift, X, Y);
  handedOver_ = false;
  TvxPopupGrid* list = combo->List();
  // The list gets the release, and the pop-up's Dispatch then closes the combo.
  list->Perform(WM_LBUTTONUP, 0, PointParam(list->ScreenToClient(ClientToScreen({X, Y}))));
}

void TvxComboButton::Paint() {
  bool defaultPaint = true;
  // The combo may paint the button itself and clear defaultPaint; its own DrawButton leaves it
  // set.
  if (TvxDBCustomLookupCombo* combo = ComboOf(this))
    combo->DrawButton(Canvas(), TRect{0, 0, ClientWidth(), ClientHeight()}, State(), combo->ControlState(),
                      defaultPaint);
  if (defaultPaint) TSpeedButton::Paint();
}

// ---------------------------------------------------------------- TvxDBCustomLookupCombo

FW_PUBLISH(TvxDBCustomLookupCombo) {}

// Builds the edit, its button panel and button, the hidden pop-up list owned by the combo, and the
// search timer, in that order.
TvxDBCustomLookupCombo::TvxDBCustomLookupCombo(TComponent* AOwner)
    : TCustomEdit(AOwner), fieldLink_(std::make_unique<TFieldDataLink>()) {
  fieldLink_->SetControl(this);
  fieldLink_->OnDataChange = [this](TObject*) { DataChange(); };
  fieldLink_->OnEditingChange = [this](TObject*) { EditingChange(); };
  fieldLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
  fieldLink_->OnActiveChange = [this](TObject*) { ActiveChange(); };
  vxCreateButtonPanel(this, panel_);
  button_ = new TvxComboButton(panel_);
  button_->SetParent(panel_);
  button_->SetBounds(0, 0, panel_->Width(), panel_->Height());
  button_->SetWidth(vxComboButtonWidth());
  button_->SetControlStyle(button_->ControlStyle() + TControlStyle{csReplicatable});
  if (TBitmap* glyph = LoadComboGlyph()) button_->SetGlyph(glyph);
  // Owned by the combo, so the pop-up's constructor finds it as combo_.
  list_ = new TvxPopupGrid(this);
  list_->SetVisible(false);
  list_->SetParent(this);
  // A row taken in the list reaches the combo through the list's OnClick.
  list_->OnClick = [this](TObject* Sender) { GridClick(Sender); };
  list_->SetCtl3D(Ctl3D());
  // The timer starts disabled and runs one search per firing.
  timer_ = new TTimer(this);
  timer_->SetEnabled(false);
  timer_->SetInterval(searchDelay_);
  timer_->OnTimer = [this](TObject* Sender) { OnEditTimerEvent(Sender); };
  SetHeight(25);
  // The edit starts read-only; CanEdit lifts this once editing is allowed.
  TCustomEdit::SetReadOnly(true);
}

TvxDBCustomLookupCombo::~TvxDBCustomLookupCombo() {
  // The callbacks are cleared before the source is detached, as in the list.
  fieldLink_->OnDataChange = nullptr;
  fieldLink_->OnEditingChange = nullptr;
  fieldLink_->OnUpdateData = nullptr;
  fieldLink_->OnActiveChange = nullptr;
  fieldLink_->SetDataSource(nullptr);
}

TBitmap* TvxDBCustomLookupCombo::LoadComboGlyph() {
  // The system combo glyph is loaded once and owned by glyph_.
  if (!glyph_) {
    glyph_ = std::make_unique<TBitmap>();
    LoadSystemBitmap(glyph_.get(), OBM_COMBO);
  }
  return glyph_.get();
}

// The default draws nothing and leaves defaultPaint set.
void TvxDBCustomLookupCombo::DrawButton(TCanvas*, const TRect&, TButtonState, TControlState, bool&) {}

// ---- binding

void TvxDBCustomLookupCombo::SetDataSource(TDataSource* Value) {
  // The edited field's dataset may not be the lookup table.
  if (Value && LookupTable() && Value->DataSet() == LookupTable())
    throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  fieldLink_->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TvxDBCustomLookupCombo::SetDataField(const std::string& Value) {
  fieldLink_->SetFieldName(Value);
  // IsCalculated must decide again for the new field.
  calcType_ = cftUnknown;
  // The list reads the combo's field in InitFields, so its keys follow the new field.
  list_->InitFields(false);
}

void TvxDBCustomLookupCombo::SetReadOnly(bool Value) {
  fieldLink_->SetReadOnly(Value);
  // The edit's own read-only state follows CanEdit, which includes the new setting.
  TCustomEdit::SetReadOnly(!CanEdit());
}

void TvxDBCustomLookupCombo::SetLookupTable(TDataSet* Value) {
  list_->SetLookupTable(Value);
  if (Value) Value->FreeNotification(this);
  DataChange();
}

void TvxDBCustomLookupCombo::SetLookupField(const std::string& Value) {
  list_->SetLookupField(Value);
  // A first key the lookup table lacks raises here.
  list_->InitFields(true);
  DataChange();
}

void TvxDBCustomLookupCombo::SetShowButton(bool Value) {
  panel_->SetVisible(Value);
  // The text area is narrowed or widened to match the panel.
  if (HandleAllocated()) SetEditRect();
  Invalidate();
}

// Cached in calcType_: a lookup field, or a calculated one whose dataset defines links, counts as
// calculated.
bool TvxDBCustomLookupCombo::IsCalculated() {
  if (calcType_ == cftUnknown) {
    TField* f = Field();
    const bool calc = f && (f->Lookup() || (f->Calculated() && !vxDataSetGetLinks(f->DataSet(), f->FieldName()).empty()));
    // With no field nothing is cached, so the answer is worked out again once a field is bound.
    if (f) calcType_ = calc ? cftCalculated : cftNotCalculated;
    return calc;
  }
  return calcType_ == cftCalculated;
}

bool TvxDBCustomLookupCombo::ListVisible() const { return list_->Visible(); }

// Null unless the combo's parent is an edit grid, the case when it serves as a grid's cell editor.
IvxEditGrid* TvxDBCustomLookupCombo::Grid() const { return dynamic_cast<IvxEditGrid*>(Parent()); }

// ---- values

std::string TvxDBCustomLookupCombo::Value() { return Editable() ? Text() : list_->Value(); }

void TvxDBCustomLookupCombo::SetValue(const std::string& V) {
  // Editing a field of the lookup table itself is refused.
  if (fieldLink_->Active() && list_->DataLink()->Active() && fieldLink_->DataSet() == LookupTable())
    throw EInvalidOperation(LoadStr(vxsDuplicateSource));
  const bool keyIsDisplay = list_->KeyField(0) && list_->KeyField(0) == list_->DisplayField();
  // Nothing to do when the key is already set and either text shows or the value is empty, unless
  // the key is the display and the text differs.
  if (list_->Value() == V && (!Text().empty() || V.empty()) && !(keyIsDisplay && Text() != V)) return;
  if (list_->DataLink()->Active()) {
    // While links are being written the list keeps its keys; only the text is refreshed.
    if (!inChangeFromLink_) list_->SetValue(V);
    SetText(list_->DisplayValue());
  } else if ((LookupField().empty() && !LookupTable()) || (LookupTable() && !LookupTable()->Active())) {
    SetText(V);
  }
}

void TvxDBCustomLookupCombo::SetDisplayValue(const std::string& V) {
  if (V == list_->DisplayValue() || !list_->DataLink()->Active()) return;
  list_->SetDisplayValue(V);
  SetText(list_->DisplayValue());
}

// True when any key field on the lookup table's current record differs from the stored key: value
// "7" with the table on record 9.
bool TvxDBCustomLookupCombo::IsLookupRequired() {
  for (int i = 0; i < 3; ++i) {
    TField* k = list_->KeyField(i);
    const std::string& v = i == 0 ? list_->Value() : i == 1 ? list_->Value2() : list_->Value3();
    if (k && k->Text() != v) return true;
  }
  return false;
}

// Typing is possible while the list is open, in drop-down style or with auto drop-down.
bool TvxDBCustomLookupCombo::Editable() { return ListVisible() || style_ == csDropDown || autoDropDown_; }

// Auto drop-down does not make the edit take clicks, so in list style a click opens the list
// instead.
bool TvxDBCustomLookupCombo::MouseEditable() { return ListVisible() || style_ == csDropDown; }

// Without a data source, or without a data field, the combo is editable.
bool TvxDBCustomLookupCombo::CanEdit() {
  bool result = true;
  if (TDataSource* source = DataSource()) {
    if (DataField().empty())
      result = true;
    else if (IsCalculated())
      result = IsEditState(source->DataSet()) || source->AutoEdit();
    else
      result = fieldLink_->Editing() && Editable();
  }
  // A drop-down-list combo with its list closed only edits when typing opens the list.
  if (result && !ListVisible() && style_ == csDropDownList) result = autoDropDown_;
  return result && !ReadOnly();
}

void TvxDBCustomLookupCombo::EnableEdit() {
  // changing_ makes the DataChange that Edit may trigger return early, so the typed text is not
  // reloaded.
  TRestoreScope changing(changing_, true);
  fieldLink_->Edit();
  TCustomEdit::SetReadOnly(!CanEdit());
}

// ---- layout

void TvxDBCustomLookupCombo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // The edit does not paint over its button panel.
  Params.Style |= WS_CLIPCHILDREN;
  if (BorderStyle() == bsNone) Params.Style |= ES_MULTILINE;
}

// Keeps the edit tall enough for a line of text: border 1 and text height 13 give 16, plus 2 with
// a single border.
void TvxDBCustomLookupCombo::MinimumHeight() {
  TCanvas* c = list_->Canvas();
  c->SetFont(Font());
  int minimum = 2 * GetSystemMetrics(SM_CYBORDER) + c->TextHeight("W") + 1;
  if (BorderStyle() == bsSingle) minimum += 2;
  if (Height() < minimum) SetHeight(minimum);
}

void TvxDBCustomLookupCombo::BoundsChanged() {
  TCustomEdit::BoundsChanged();
  MinimumHeight();
  UpdateButtonPosition();
}

void TvxDBCustomLookupCombo::UpdateButtonPosition() {
  vxPlaceButtonPanel(this, panel_, button_);
  if (HandleAllocated()) SetEditRect();
}

void TvxDBCustomLookupCombo::SetEditRect() {
  // Without a border the text is inset by 2 pixels.
  const int inset = BorderStyle() == bsNone ? 2 : 0;
  // With the button shown the text ends 2 pixels before the panel.
  TRect r{inset, inset, ShowButton() ? panel_->Left() - 2 : ClientWidth() - 2, ClientHeight() + 1};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TvxDBCustomLookupCombo::Loaded() {
  TCustomEdit::Loaded();
  // The button width is set again after loading, then placed and the value shown.
  button_->SetWidth(vxComboButtonWidth());
  UpdateButtonPosition();
  DataChange();
}

void TvxDBCustomLookupCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  // Only removals matter, and only while the field link exists.
  if (Operation != opRemove || !fieldLink_) return;
  if (AComponent == fieldLink_->DataSource()) fieldLink_->SetDataSource(nullptr);
}

// ---- the field link

void TvxDBCustomLookupCombo::SaveEntry() {
  // The restore point for Esc and for a refused not-in-list entry.
  savedText_ = Text();
  savedValue_ = list_->Value();
}

void TvxDBCustomLookupCombo::RestoreEntry() {
  // Display first, then key, since SetValue may recompute the display; then the edit text.
  list_->SetDisplayValue(savedText_);
  list_->SetValue(savedValue_);
  SetText(savedText_);
}

// True while the lookup table is a detail of the combo's own dataset and its first index field has
// not yet reached the master's value.
bool TvxDBCustomLookupCombo::IsTableDetailOfSource() {
  auto* table = dynamic_cast<TvxTable*>(LookupTable());
  TDataSet* data = fieldLink_->DataSet();
  if (!table || !data || !table->MasterSource() || table->MasterSource()->DataSet() != data) return false;
  if (table->IndexFieldCount() == 0 || table->MasterFields().empty()) return false;
  // Only the first master field is compared.
  TField* master = data->FindField(SplitNames(table->MasterFields())[0]);
  // The detail has not followed its master yet.
  return master && table->IndexFields(0)->Text() != master->Text();
}

void TvxDBCustomLookupCombo::DataChange() {
  // Set while the combo itself starts editing; the typed text must stay.
  if (changing_) return;
  TField* f = Field();
  if (!f || ComponentState().Contains(csLoading)) {
    // Text is cleared only when a data source is assigned.
    if (!f && !DataSource()) return;
    SetText("");
    return;
  }
  auto* table = dynamic_cast<TvxTable*>(LookupTable());
  // A calculated field over a detail table shows its own text; no search is run.
  if (IsCalculated() && table && table->MasterSource()) {
    SetText(f->Text());
    return;
  }
  // The detail has not caught up yet; a lookup now would find the wrong record.
  if (IsTableDetailOfSource()) return;
  TDataSet* data = f->DataSet();
  bool keysChanged = false;
  // Keys 2 and 3 come from data fields of the same names and are stored before the first key is
  // set.
  for (int i = 1; i < 3; ++i) {
    TField* key = list_->KeyField(i);
    TField* same = key && data ? data->FindField(key->FieldName()) : nullptr;
    if (!same) continue;
    const std::string v = same->Text();
    if (v != (i == 1 ? list_->Value2() : list_->Value3())) keysChanged = true;
    if (i == 1)
      list_->SetValue2(v);
    else
      list_->SetValue3(v);
  }
  if (keysChanged) list_->value_[0].clear();  // the same first key with other keys is another record
  list_->SetValue(f->Text());
  SetText(list_->DisplayValue());
  // Only a browsed record is a restore point; a record in edit keeps the earlier one.
  if (data->State() == dsBrowse) SaveEntry();
  // A focused combo selects the new text so typing replaces it.
  if (Focused()) SelectAll();
}

void TvxDBCustomLookupCombo::EditingChange() { TCustomEdit::SetReadOnly(!CanEdit()); }

void TvxDBCustomLookupCombo::ActiveChange() {
  // A new or closed dataset may change what the field is, so the kind is decided again.
  calcType_ = cftUnknown;
  list_->InitFields(false);
  DataChange();
}

void TvxDBCustomLookupCombo::UpdateData() {
  // CloseUp writes the value itself and must not be re-entered from here.
  if (closing_) return;
  // Typed text with the list closed goes through CloseUp first, which runs the not-in-list check.
  if (!Text().empty() && !ListVisible()) CloseUp(true);
  TField* f = Field();
  if (!f) return;
  if (IsCalculated()) {
    bool modified = false;
    // Links are written only when a row was picked in the list.
    if (list_->PickedRow() >= 0) VxChangeFromLink(LookupTable(), modified);
    return;
  }
  const bool keyIsDisplay = list_->KeyField(0) == list_->DisplayField();
  // A key that is the display field takes the typed text; otherwise the looked-up key.
  const std::string v = keyIsDisplay ? Text() : list_->Value();
  if (f->Text() != v) f->SetText(v);
  // Keys 2 and 3 are copied only after a pick or in a lookup dialog.
  if (list_->PickedRow() < 0 && !IsLookupDlg()) return;
  for (int i = 1; i < 3; ++i) {
    TField* key = list_->KeyField(i);
    TField* same = key ? f->DataSet()->FindField(key->FieldName()) : nullptr;
    if (same && same->Text() != key->Text()) same->SetText(key->Text());
  }
}

// Writes the list's keys into the field's link fields, reporting through Modified whether any
// differed.
void TvxDBCustomLookupCombo::VxChangeFromLink(TDataSet* Table, bool& Modified) {
  Modified = false;
  // A write already under way is not restarted; SetValue also reads this flag.
  if (inChangeFromLink_) return;
  TRestoreScope guard(inChangeFromLink_, true);
  TField* f = Field();
  if (!f) return;
  TDataSet* data = f->DataSet();
  const std::vector<std::string> links =
      f->Lookup() ? SplitNames(f->KeyFields()) : LinkSide(vxDataSetGetLinks(data, f->FieldName()), false);
  // Without link fields there is nothing to write, and nothing changes.
  if (links.empty()) return;
  const std::string values[3] = {list_->Value(), list_->Value2(), list_->Value3()};
  std::vector<int> differing;
  // Each link is compared with the key at the same position: links {CustId, Br}, keys {"7","2"}
  // and data {7, 3} give differing {1}.
  for (std::size_t i = 0; i < links.size() && i < 3; ++i) {
    TField* link = data->FindField(links[i]);
    if (link && link->Text() != values[i]) differing.push_back(static_cast<int>(i));
  }
  Modified = !differing.empty();
  if (Modified && !ReadOnlyTable(data)) {
    data->Edit();
    if (IsEditState(data)) {
      auto* table = dynamic_cast<TvxTable*>(Table);
      // For a detail table only the last differing link is written.
      if (table && table->MasterSource()) differing = {differing.back()};
      for (int i : differing) data->FieldByName(links[static_cast<std::size_t>(i)])->SetText(values[i]);
    }
  }
  // Repaints whether or not anything was written.
  Invalidate();
}

// ---- dropping down

void TvxDBCustomLookupCombo::EnsureSelected() {
  // Existing columns are kept.
  if (Selected()->Count() > 0) return;
  TField* f = list_->KeyField(0);
  if (IsCalculated() && list_->DisplayField()) f = list_->DisplayField();
  if (!f) return;
  // One TAB-separated line of the field's display label, display width and field name.
  Selected()->Add(f->DisplayLabel() + "\t" + IntToStr(f->DisplayWidth()) + "\t" + f->FieldName());
}

int TvxDBCustomLookupCombo::ListHeight(int Rows) const {
  // Height for Rows data rows plus an optional title row: row height 16 with row lines and titles,
  // 8 rows, gives 17 × 9 + 5 − 2 = 156.
  const int lines = list_->ListOptions().Contains(loRowLines) ? 1 : 0;
  const int titles = list_->ListOptions().Contains(loTitles) ? 1 : 0;
  return (list_->DefaultRowHeight() + lines) * (titles + Rows) + 5 - 2 * lines;
}

void TvxDBCustomLookupCombo::HideList() {
  // The window is hidden before the control is marked invisible, without activation, and tracking
  // stops.
  if (list_->HandleAllocated()) HideWindow(list_);
  list_->SetVisible(false);
  list_->StopTracking();
}

void TvxDBCustomLookupCombo::DropDown() {
  TDataSet* table = LookupTable();
  // Without an open table the user is told and the button flickers disabled, then takes the
  // combo's enabled state again.
  if (!table || !table->Active()) {
    MessageDlg(table ? "Lookup table is not active!" : "No lookup table specified!", mtInformation, {mbOK}, 0);
    button_->SetEnabled(false);
    button_->Repaint();
    button_->SetEnabled(Enabled());
    button_->Repaint();
    return;
  }
  // Already open, or narrower than 21 pixels: nothing happens.
  if (ListVisible() || Width() <= 20) return;
  list_->SetPickedRow(-1);
  EnsureSelected();
  // Unless typing has already positioned the table, the stored value is looked up so the list
  // opens on it.
  if (!immediateSearch_) {
    auto* query = dynamic_cast<TvxQuery*>(table);
    if (query && query->DataSource()) EnableEdit();
    list_->HandleNeeded();
    list_->DoLookup(true);
  }
  if (UseTFields())
    vxDataSetUpdateFieldProperties(table, Selected());
  else
    list_->LayoutChanged();
  if (OnDropDown) OnDropDown(this);

  // A count of 0 still shows one row.
  rows_ = dropDownCount_ == 0 ? 1 : dropDownCount_;
  {
    // sizing_ lets the list's WMSize through while it is still hidden.
    TRestoreScope sizing(list_->sizing_, true);
    list_->SetHeight(ListHeight(rows_));
    RedrawListGrid();
    list_->LayoutChanged();
    auto* vxTable = dynamic_cast<TvxTable*>(table);
    const bool rangeSearch = vxTable && (vxTable->NarrowSearch() ||
                                         (vxTable->SyncSQLByRange() && vxDataSetIsSQLBased(vxTable)));
    const int records = list_->DataLink()->RecordCount();
    // With fewer records than rows the list shrinks, except for range or narrow searches, whose
    // record count reflects only the current range.
    if (records < rows_ && !rangeSearch) {
      // Fewer records than rows: the list is only as high as they need.
      const std::string text = Text();
      rows_ = std::max(records, 1);
      list_->SetShowVertScrollBar(false);
      list_->SetHeight(ListHeight(rows_));
      RedrawListGrid();
      list_->LayoutChanged();
      // The relayout may change the edit's text, so it is put back.
      SetText(text);
    } else if (!list_->ShowVertScrollBar()) {
      list_->SetShowVertScrollBar(true);
    }
  }
  // Without a lookup field the typed text is the display value.
  if (LookupField().empty()) list_->SetDisplayValue(Text());
  // Shown topmost without activation, so the edit keeps the focus.
  SetWindowPos(list_->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  list_->Invalidate();
  // The first timer firing must not search the shown text again.
  lastSearchText_ = list_->DisplayValue();
  if (CanFocus() && !Focused()) SetFocus();
  TCustomEdit::SetReadOnly(!CanEdit());
  if (!immediateSearch_) SelectAll();
  Invalidate();
}

// Places the pop-up under the combo, above it when it would run off the screen's bottom, and back
// under it when above would run off the top.
void TvxDBCustomLookupCombo::RedrawListGrid() {
  if (Width() <= 20) return;
  const TPoint origin = ClientOrigin();
  int height = list_->Height();
  int y = origin.Y + Height() - 1 + (BorderStyle() == bsNone ? 1 : 0);
  if (y + height > Screen->Height()) {
    y = origin.Y - height + 1;
    if (y < 0) y = origin.Y + Height() - 1 + (BorderStyle() == bsNone ? 1 : 0);
  }
  TCanvas* c = list_->Canvas();
  c->SetFont(list_->Font());
  const int digit = c->TextWidth("0");
  const int line = list_->GridLineWidth();
  std::vector<int> widths;
  // Column widths come from the visible fields or each Selected line's second part, 10 characters
  // when missing or unreadable.
  if (UseTFields()) {
    for (int i = 0; i < LookupTable()->FieldCount(); ++i)
      if (LookupTable()->Fields(i)->Visible()) widths.push_back(LookupTable()->Fields(i)->DisplayWidth());
  } else {
    for (int i = 0; i < Selected()->Count(); ++i) {
      const std::vector<std::string> parts = SplitString(Selected()->Strings(i), '\t');
      widths.push_back(parts.size() > 1 ? StrToIntDef(Trim(parts[1]), 10) : 10);
    }
  }
  const int columns = static_cast<int>(widths.size());
  // Width of all columns but the last Except ones, plus thumb width and 1: digit width times
  // display width plus a grid line each.
  auto natural = [&](int Except) {
    int n = GetSystemMetrics(SM_CXHTHUMB) + 1;
    for (int i = 0; i < columns - Except; ++i) n += digit * widths[static_cast<std::size_t>(i)] + line;
    return n;
  };
  const int bw = button_->Width();
  // A set DropDownWidth wins; else the natural width plus a line per column and the button width.
  int width = dropDownWidth_ != 0 ? dropDownWidth_ : natural(0) + columns * line + bw;
  int x;
  if (dropDownAlignment_ == taRightJustify) {
    // Right-aligned lists end at the combo's right edge and are at least 4 pixels narrower than
    // it: width 150 at x 100 with natural 300 gives 248, at x 3.
    width = std::max(Width() - 4, std::min(Width() + origin.X - 2, width));
    x = origin.X + 1 + Width() - width;
  } else {
    width = std::max(Width() - 4, std::min(Screen->Width() - origin.X - 2, width));
    x = origin.X;
  }
  // When even all but the last column do not fit, room is added for a horizontal scroll bar.
  if (width <= natural(1) + columns * line + bw + 1 && rows_ > 0)
    height = ListHeight(rows_) + GetSystemMetrics(SM_CYHSCROLL);
  TRestoreScope sizing(list_->sizing_, true);
  SetWindowPos(list_->Handle(), HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
}

// ---- painting

void TvxDBCustomLookupCombo::WMPaint(TMessage& Message) {
  IvxEditGrid* grid = Grid();
  const bool copy = ControlState().Contains(csPaintCopy);
  // The native edit paints while typing is possible, except in a data grid when unfocused and in a
  // copy for a repeated row; those are painted by PaintSelf.
  if (Editable() && !(grid && grid->IsDataGrid() && !Focused()) && !copy) {
    // An open list is repositioned with the edit.
    if (ListVisible()) RedrawListGrid();
    TCustomEdit::WMPaint(Message);
    return;
  }
  PaintSelf();
}

void TvxDBCustomLookupCombo::PaintSelf() {
  TCanvas* c = vxSelfPaintCanvas(canvas_, this);
  IvxEditGrid* grid = Grid();
  const bool copy = ControlState().Contains(csPaintCopy);
  const TRect r = vxPaintEditGround(c, ClientRect(), BorderStyle() == bsSingle && !Ctl3D(), Color());
  if (!Enabled())
    c->Font()->SetColor(clGrayText);
  else if (grid && grid->IsDataGrid())
    c->Font()->SetColor(grid->GridFontColor());
  std::string text = Text();
  if (copy && list_->DisplayField()) {
    // A copy in a repeated row shows that row's value, looked up for it.
    list_->FastLookup();
    text = list_->Found() ? list_->DisplayField()->Text() : std::string();
  }
  TRect textRect = r;
  if (ShowButton()) textRect.Right = panel_->Left();
  // Only a focused original in list style or in a grid shows its text highlighted.
  const bool selected = !copy && Focused() && (style_ == csDropDownList || grid);
  // In a grid the text stands as the cells' does, else as the edit writes it.
  const int y = grid ? textRect.Top + 2 : TextTop();
  if (selected) {
    // The highlight covers the text plus 3 pixels, clipped 1 pixel before the text area's right
    // edge.
    TRect mark{textRect.Left + 1, textRect.Top + 1, textRect.Left + 3 + c->TextWidth(text), textRect.Bottom - 1};
    mark.Right = std::min(mark.Right, textRect.Right - 1);
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->FillRect(mark);
    c->TextRect(mark, mark.Left + 1, y, text);
    c->DrawFocusRect(mark);
    return;
  }
  c->TextRect(textRect, textRect.Left + 2, y, text);
}

// ---- closing

void TvxDBCustomLookupCombo::TakeCurrentRow() {
  // Takes the highlighted row only after a search found it.
  if (!found_ || !list_->DataLink()->Active()) return;
  list_->ListClick();
}

void TvxDBCustomLookupCombo::CloseUp(bool Accept) {
  // A close already under way is not restarted; UpdateData checks this flag too.
  if (closing_) return;
  TRestoreScope closing(closing_, true);
  // With the list closed only typed text that changed since the last entry is checked for being in
  // the list; a refused entry is restored.
  if (!ListVisible()) {
    if (OnNotInList && Text() != savedText_) {
      UpdateSearchIndex(true);
      PerformSearch();
      if (!found_ && !Text().empty()) {
        bool accept = false;
        {
          TRestoreScope inNotInList(inNotInList_, true);
          OnNotInList(this, LookupTable(), Text(), accept);
        }
        if (!accept) {
          RestoreEntry();
          if (Focused()) SelectAll();
        }
      }
    }
    savedText_ = Text();
    return;
  }
  // Whatever fails, the list goes and the flags are reset.
  TScopeFail reset([this] {
    HideList();
    immediateSearch_ = false;
    inNotInList_ = false;
  });
  // Writing is allowed without a data source, while editing, or for a calculated field.
  const bool editable = !DataSource() || fieldLink_->Editing() || IsCalculated();
  const bool keyIsDisplay = list_->KeyField(0) && list_->KeyField(0) == list_->DisplayField();
  bool notInList = false;
  // An accepted entry that matched nothing: the list goes first, then the not-in-list handler
  // decides.
  if (Accept && !found_ && editable) {
    HideList();
    if ((style_ == csDropDown && keyIsDisplay) || OnNotInList) {
      // Without a handler, or with empty text, the entry counts as accepted.
      bool accepted = true;
      if (OnNotInList && !Text().empty()) {
        TRestoreScope inNotInList(inNotInList_, true);
        OnNotInList(this, LookupTable(), Text(), accepted);
      }
      // Refused: the saved entry comes back and nothing is written.
      if (!accepted) {
        RestoreEntry();
        Invalidate();
        return;
      }
      notInList = true;
      // A key that is the display field becomes the typed text and is written at once; otherwise
      // the key comes from the lookup table's current record.
      if (keyIsDisplay) {
        list_->SetDisplayValue(Text());
        list_->SetValue(Text());
        if (Field() && Field()->Text() != Text()) {
          fieldLink_->Edit();
          Field()->SetText(Text());
        }
      } else {
        list_->value_[0] = list_->KeyField(0) ? list_->KeyField(0)->Text() : std::string();
        if (!DataSource()) SetText(lastTypedText_);
      }
    }
  }
  bool written = false;
  if (Accept && editable) {
    // Without a data source a found value is shown and taken; a miss in list style, or with a
    // separate key, empties the entry.
    if (!DataSource()) {
      if (found_ && !notInList) {
        SetText(list_->DisplayValue());
        GridClick(nullptr);
      } else if (!found_ && !notInList && (style_ == csDropDownList || !keyIsDisplay)) {
        SetText("");
        list_->ClearValues();
      }
    } else if (IsCalculated()) {
      VxChangeFromLink(LookupTable(), written);
      SetText(Field()->Text());
    } else if (TField* f = Field()) {
      const std::string saved = savedText_;
      // If a write throws, the text from the last entry comes back.
      TScopeFail restore([this, saved] { SetText(saved); });
      TDataSet* data = f->DataSet();
      // Keys 2 and 3 are written only after a pick or a found search.
      if (list_->PickedRow() >= 0 || found_) {
        for (int i = 1; i < 3; ++i) {
          TField* key = list_->KeyField(i);
          TField* same = key ? data->FindField(key->FieldName()) : nullptr;
          const std::string& v = i == 1 ? list_->Value2() : list_->Value3();
          if (same && same->Text() != v) {
            fieldLink_->Edit();
            same->SetText(v);
            written = true;
          }
        }
      }
      if (!found_ && style_ == csDropDownList && !keyIsDisplay) SetText(list_->DisplayValue());
      // The first key is written when found, accepted as new, or empty, so clearing the entry
      // clears the field.
      if (f->Text() != list_->Value() && (found_ || notInList || list_->Value().empty())) {
        fieldLink_->Edit();
        f->SetText(list_->Value());
        written = true;
      }
    }
  }
  HideList();
  Invalidate();
  // A written value becomes the new restore point for Esc.
  if (written) SaveEntry();
  SetModified(written);
  // OnCloseUp gets both datasets and whether anything was written.
  if (OnCloseUp) OnCloseUp(this, LookupTable(), DataSource() ? DataSource()->DataSet() : nullptr, written);
}

void TvxDBCustomLookupCombo::GridClick(TObject*) {
  // A click in the list always counts as a found value.
  found_ = true;
  if (DataSource() && !fieldLink_->Editing()) EnableEdit();
  // Modified counts too, so an entry already changed by typing can take the row.
  const bool editable = !DataSource() || fieldLink_->Editing() || Modified();
  // A calculated field over a read-only table cannot take a row.
  if (!editable || (IsCalculated() && ReadOnlyTable(fieldLink_->DataSet()))) return;
  fieldLink_->Modified();
  SetText(list_->DisplayValue());
  SelectAll();
  lastSearchText_ = Text();
}

void TvxDBCustomLookupCombo::ButtonPressed() {
  // The combo takes the focus first; if focusing fails nothing opens.
  if (!Focused()) {
    if (!CanFocus()) return;
    SetFocus();
    if (!Focused()) return;
  }
  if (ListVisible()) {
    // An open list is closed, taking the found row first.
    if (found_) GridClick(nullptr);
    CloseUp(true);
  } else {
    DropDown();
  }
}

// ---- the search

bool TvxDBCustomLookupCombo::UseSeqSearch() {
  auto* t = dynamic_cast<TvxTable*>(LookupTable());
  // Only a TvxTable can search by index.
  if (!t) return true;
  // Index definitions are fetched when none are known yet.
  if (t->IndexDefs()->Count() == 0) t->UpdateIndexes();
  // Sequential unless the table has indexes and its active index has fields.
  return !(t->IndexDefs()->Count() > 0 && t->IndexFieldCount() > 0);
}

int TvxDBCustomLookupCombo::GetSearchIndex() {
  auto* t = dynamic_cast<TvxTable*>(LookupTable());
  // -1 when the table has no index.
  if (!t || !vxHasIndex(t)) return -1;
  // Plain typing searches the display field unless a master link names another.
  const std::string field =
      !searchField_.empty() ? searchField_ : list_->DisplayField() ? list_->DisplayField()->FieldName() : std::string();
  // With no search or display field, the first index field is used.
  if (field.empty()) return 0;
  const std::string wanted = LowerCase(field);
  // Compared case-insensitively: an index on (Branch, Name) with field "name" gives 1.
  for (int i = 0; i < t->IndexFieldCount(); ++i)
    if (LowerCase(t->IndexFields(i)->FieldName()) == wanted) return i;
  return -1;
}

void TvxDBCustomLookupCombo::UpdateSearchIndex(bool Immediate) {
  auto* t = dynamic_cast<TvxTable*>(LookupTable());
  // Closed tables and those vxIsTableQuery accepts keep their order.
  if (!t || !t->Active() || vxIsTableQuery(t)) return;
  const bool master = t->MasterSource() != nullptr;
  // A lookup by key runs on the key's index; a search for typed text on the display's.
  if (!Immediate) {
    if (LookupField().empty()) return;
    t->SetToIndexContainingField(LookupField());
    // With a master, the last lookup field becomes the search field and the key is found again on
    // the new index.
    if (master) {
      searchField_ = SplitNames(LookupField()).back();
      list_->FastLookup();
    }
    return;
  }
  // The display order is only taken when OrderByDisplay is set.
  if (!orderByDisplay_) return;
  EnsureSelected();
  t->SetToIndexContainingFields(Selected());
  if (master && Selected()->Count() > 0) {
    searchField_ = SelectedFieldName(Selected()->Strings(0));
    list_->FastLookup();
  }
}

void TvxDBCustomLookupCombo::PerformSearch() {
  // An emptied last text makes the search run even for unchanged text.
  lastSearchText_.clear();
  OnEditTimerEvent(nullptr);
}

void TvxDBCustomLookupCombo::OnEditTimerEvent(TObject*) {
  // The timer runs once per search; typing starts it again.
  timer_->SetEnabled(false);
  const std::string text = Text();
  TDataSet* table = LookupTable();
  // Unchanged text, or no open table, needs no search.
  if (text == lastSearchText_ || !table || !table->Active()) return;
  TField* display = list_->DisplayField();
  if (!display) return;
  const bool showing = ListVisible();
  const bool caseSensitive = seqSearchOptions_.Contains(ssoCaseSensitive);
  bool found = false;
  if (UseSeqSearch()) {
    if (!seqSearchOptions_.Contains(ssoEnabled)) return;
    // Partial matches while the list is open or typing searches at once; an exact match otherwise.
    const TvxLocateMatchType match = showing || immediateSearch_ ? mtPartialMatchStart : mtExactMatch;
    found = FindRecord(text, display->FieldName(), match, caseSensitive);
    // When the display is the key a miss leaves no value, so the value is cleared.
    if (!found && display == list_->KeyField(0)) {
      list_->SetValue("");
      found_ = false;
      return;
    }
  } else {
    auto* t = static_cast<TvxTable*>(table);
    const int index = GetSearchIndex();
    // Without the field in the active index the combo's own search is used.
    if (index == -1) {
      found = DoFindRecord(text, searchField_.empty() ? display->FieldName() : searchField_,
                           showing ? mtPartialMatchStart : mtExactMatch);
    } else if (showing || immediateSearch_) {
      found = t->vxFindNearest(text, index);
    } else {
      // An exact key search takes the leading index fields from the current record, at most two:
      // index (Branch, Name) at position 1 gives {current Branch, text}.
      std::vector<Variant> keys;
      for (int i = 0; i < index && i < 2; ++i) keys.push_back(Variant(t->IndexFields(i)->Text()));
      keys.push_back(Variant(text));
      found = t->vxFindKey(keys);
    }
  }
  lastTypedText_ = text;
  found_ = found;
  // The found record's keys as they stand: no lookup of its own (it would go back to the field's value).
  for (int i = 0; i < 3; ++i) list_->value_[i] = list_->KeyField(i) ? list_->KeyField(i)->Text() : std::string();
  list_->displayValue_ = display->Text();
  if (!showing) list_->SetPickedRow(-1);
  // Auto-completion, unless KeyDown marked a deletion with the list open.
  if (showMatchText_ && found && lastSearchText_ != "~~~~") {
    const int caret = SelStart();
    // The typed prefix up to the caret stays unselected: "Sm" with the caret at 2 and a match
    // "Smith" selects "ith".
    const std::string kept = caret == 0 ? text : CharsToUtf8(Utf8ToChars(text).substr(0, static_cast<std::size_t>(caret)));
    SetText(display->Text());
    SetModified(true);
    const int from = static_cast<int>(CharLength(kept));
    SetSelStart(from);
    SetSelLength(static_cast<int>(CharLength(Text())) - from);
    // A closed list marks the top row as picked.
    if (!showing) list_->SetPickedRow(0);
  }
  lastSearchText_ = text;
  if (showing) list_->Invalidate();
}

bool TvxDBCustomLookupCombo::FindRecord(const std::string& Value, const std::string& FieldName,
                                        TvxLocateMatchType MatchType, bool CaseSensitive) {
  TDataSet* ds = LookupTable();
  if (!ds) return false;
  // A TvxTable does its own search.
  if (auto* t = dynamic_cast<TvxTable*>(ds)) return t->vxFindRecord(Value, FieldName, MatchType, CaseSensitive);
  TField* f = ds->FindField(FieldName);
  if (!f) return false;
  // The current record already matches; nothing moves.
  if (f->Text() == Value) return true;
  std::string v = Value;
  // String values longer than the field are cut to its size for a partial search.
  if (f->DataType() == ftString && static_cast<int>(CharLength(v)) > f->Size()) {
    // Only a partial search may drop what the field cannot hold: an exact
    // one for a longer text has no match.
    if (MatchType == mtExactMatch) return false;
    v = CharsToUtf8(Utf8ToChars(v).substr(0, static_cast<std::size_t>(f->Size())));
  }
  // An empty or unusable value finds nothing; the list is repainted for the cleared state.
  if (v.empty() || !vxFieldIsValidLocateValue(f, v)) {
    list_->Invalidate();
    return false;
  }
  const bool nonPhysical = vxisNonPhysicalField(f);
  // Non-physical fields, or when the locale settings say not to use Locate, are scanned record by
  // record; non-physical ones case-insensitively.
  if (!vxInternational()->UseLocateMethodForSearch() || nonPhysical)
    return vxDataSetFindRecord(ds, v, FieldName, MatchType, nonPhysical ? false : CaseSensitive);
  THourGlassScope hourGlass;
  auto* query = dynamic_cast<TvxQuery*>(ds);
  // A live, modifiable query uses Locate only on index fields, case-insensitive first; a query
  // with a data source is scanned.
  if (query && query->RequestLive() && query->CanModify()) {
    if (query->DataSource()) return vxDataSetFindRecord(ds, v, FieldName, MatchType, CaseSensitive);
    TLocateOptions options;
    if (MatchType != mtExactMatch) options.Include(loPartialKey);
    try {
      if (query->isValidIndexField(FieldName, false)) {
        options.Include(loCaseInsensitive);
        return ds->Locate(FieldName, Variant(v), options);
      }
      if (query->isValidIndexField(FieldName, true)) return ds->Locate(FieldName, Variant(v), options);
    } catch (const Exception&) {
      // The search by locate is a shortcut; the record scan answers all the same.
    }
    return vxDataSetFindRecord(ds, v, FieldName, MatchType, CaseSensitive);
  }
  TLocateOptions options;
  if (query) {
    // Other queries locate partial matches case-insensitively and exact ones with no options.
    if (MatchType != mtExactMatch) options = TLocateOptions{loCaseInsensitive, loPartialKey};
  } else {
    if (!CaseSensitive) options.Include(loCaseInsensitive);
    if (MatchType != mtExactMatch) options.Include(loPartialKey);
  }
  return ds->Locate(FieldName, Variant(v), options);
}

bool TvxDBCustomLookupCombo::DoFindRecord(const std::string& Value, const std::string& FieldName,
                                          TvxLocateMatchType MatchType) {
  auto* t = dynamic_cast<TvxTable*>(LookupTable());
  const bool caseSensitive = seqSearchOptions_.Contains(ssoCaseSensitive);
  if (!t) return FindRecord(Value, FieldName, MatchType, caseSensitive);
  int n = -1;
  bool scan = false;
  if (t->MasterSource() && !t->MasterFields().empty()) {
    // Master field count less one: "A;B" gives n 1, so index field 2 follows the masters.
    n = static_cast<int>(std::count(t->MasterFields().begin(), t->MasterFields().end(), ';'));
    // The index is used only when the field right after the masters is the searched one; otherwise
    // a scan.
    scan = !(n + 1 < t->IndexFieldCount() && vxEqualStr(t->IndexFields(n + 1)->FieldName(), FieldName));
  }
  if (MatchType == mtExactMatch) {
    TField* f = t->FindField(FieldName);
    // An exact search is done when the current record already holds the value, ignoring case.
    if (f && AnsiSameText(f->Text(), Value)) return true;
  }
  if (scan) return t->vxFindRecord(Value, FieldName, MatchType, caseSensitive);
  if (n >= 0) return t->vxFindNearest(Value, n + 1);
  const int index = GetSearchIndex();
  if (index == -1) return FindRecord(Value, FieldName, MatchType, caseSensitive);
  return t->vxFindNearest(Value, index);
}

// ---- keys

void TvxDBCustomLookupCombo::HandToGrid(Word& Key, TShiftState Shift) {
  IvxEditGrid* grid = Grid();
  // Only called with a grid parent; the grid takes the focus and the key, and Key is zeroed so the
  // edit does not handle it too.
  grid->GridControl()->SetFocus();
  grid->GridKeyDown(Key, Shift);
  Key = 0;
}

void TvxDBCustomLookupCombo::KeyDown(Word& Key, TShiftState Shift) {
  // The Alt state is read from the keyboard, since Shift may lack it.
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  const bool showing = ListVisible();
  // Grid keys are sorted out first, and only while the list is closed.
  if (IvxEditGrid* grid = Grid(); grid && !showing) {
    const int length = static_cast<int>(CharLength(Text()));
    const bool atEnd = SelStart() + SelLength() >= length;
    const bool atStart = SelStart() == 0;
    const bool editable = Editable();
    switch (Key) {
      case VK_ESCAPE:
        // An unmodified Esc goes to the grid; escHandOver_ keeps the exit and enter handling from
        // treating it as a normal exit.
        if (!Modified()) {
          TRestoreScope handOver(escHandOver_, true);
          HandToGrid(Key, Shift);
        }
        break;
      case VK_INSERT: HandToGrid(Key, Shift); break;
      case VK_F2:
        grid->GridOnKeyDown(Key, Shift);
        // F2 left untouched by the grid's handler just collapses the selection.
        if (Key == VK_F2) {
          SetSelLength(0);
          Key = 0;
          return;
        }
        break;
      default:
        // vxKeyMovesInGrid decides, from caret position and editability, whether the key leaves
        // the cell.
        if (vxKeyMovesInGrid(grid, Key, Shift, editable, atStart, atEnd)) HandToGrid(Key, Shift);
        break;
    }
    // The grid's OnKeyDown sees every key the grid did not take.
    if (Key != 0) grid->GridOnKeyDown(Key, Shift);
  }
  const bool deleting = Key == VK_BACK || Key == VK_DELETE;
  // In list style with match text and no clear key, Backspace and Delete do nothing while the list
  // is closed.
  if (showMatchText_ && deleting && !showing && style_ == csDropDownList && !allowClearKey_) Key = 0;
  if (Key != 0) {
    // A typed character with auto drop-down makes KeyUp search at once.
    if (vxIsValidChar(Key) && autoDropDown_ && !showing) immediateSearch_ = true;
    TCustomEdit::KeyDown(Key, Shift);
    if (Key == VK_BACK || Key == VK_INSERT || Key == VK_DELETE) {
      if (Editable()) EnableEdit();
      if (!CanEdit()) Key = 0;
    }
    if (!Editable() && !IsCalculated() && (Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_RIGHT))
      Key = 0;
    // Vertical keys move the open list's row, or with Alt open the list.
    if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) {
      if (ListVisible()) {
        EnableEdit();
        if (!DataSource() || fieldLink_->Editing() || IsCalculated()) {
          Word k = Key;
          list_->KeyDown(k, Shift);
        }
        Key = 0;
      } else if (Shift.Contains(ssAlt)) {
        DropDown();
        Key = 0;
      }
    }
    // Esc with the list open is left to KeyPress, which closes it.
    if (Key == VK_ESCAPE && ListVisible()) Key = 0;
  }
  if (showMatchText_) {
    // A deletion with the list open sets a marker that stops the next search from auto-completing;
    // anything else clears the last text.
    if (deleting && ListVisible())
      lastSearchText_ = "~~~~";
    else
      lastSearchText_.clear();
  }
}

void TvxDBCustomLookupCombo::KeyUp(Word& Key, TShiftState Shift) {
  const bool deleting = Key == VK_BACK || Key == VK_DELETE;
  // With AllowClearKey, deleting all text clears the value: in the open list when the text is
  // empty, otherwise when the whole text was selected.
  if (allowClearKey_ && deleting) {
    if (ListVisible()) {
      if (!IsCalculated() && Text().empty()) {
        EnableEdit();
        list_->SetValue("");
        list_->SetDisplayValue("");
        list_->SetPickedRow(-1);
        Key = 0;
      }
    } else if (SelLength() > 0 && SelLength() >= static_cast<int>(CharLength(Text()))) {
      SetText("");
      // A calculated field is cleared by writing empty keys to its links.
      if (IsCalculated()) {
        list_->ClearValues();
        bool modified = false;
        VxChangeFromLink(LookupTable(), modified);
      } else if (Field()) {
        EnableEdit();
        list_->SetValue("");
      } else {
        SetValue("");
      }
    }
  }
  TCustomEdit::KeyUp(Key, Shift);
  const std::string text = Text();
  // Searching runs for changed text, or when the last search text was one character.
  if ((text != lastSearchText_ || CharLength(lastSearchText_) == 1) && vxIsValidChar(Key)) {
    TDataSet* table = LookupTable();
    auto* vxTable = dynamic_cast<TvxTable*>(table);
    if (ListVisible()) {
      // Desktop tables answer fast enough for a shorter pause.
      if (vxTable && !vxDataSetIsSQLBased(vxTable)) timer_->SetInterval(searchDelay_ / 2);
      // Disabling and enabling restarts the pause.
      timer_->SetEnabled(false);
      timer_->SetEnabled(true);
    }
    if (showMatchText_ && deleting) {
      // Emptied text with a narrow search drops the range.
      if (text.empty() && vxTable && !vxIsTableQuery(vxTable) && vxTable->NarrowSearch()) vxTable->FastCancelRange();
      if (!ListVisible() && style_ == csDropDownList && !allowClearKey_) {
        Key = 0;
        return;
      }
    }
    // A closed list with match text searches at once; with auto drop-down it also opens.
    if (!ListVisible() && !autoDropDown_ && showMatchText_ && !text.empty() && !deleting) {
      UpdateSearchIndex(true);
      TRestoreScope immediate(immediateSearch_, true);
      OnEditTimerEvent(nullptr);
    } else if (!ListVisible() && autoDropDown_ && !text.empty()) {
      UpdateSearchIndex(true);
      TRestoreScope immediate(immediateSearch_, true);
      OnEditTimerEvent(nullptr);
      DropDown();
    }
  }
  immediateSearch_ = false;
  // Typing with the list closed marks the field changed.
  if (vxIsValidChar(Key) && !ListVisible()) fieldLink_->Modified();
}

void TvxDBCustomLookupCombo::KeyPress(TChar& Key) {
  // Enter with the list open takes the row and closes.
  if (Key == 13 && ListVisible()) {
    TakeCurrentRow();
    CloseUp(true);
    SelectAll();
    Key = 0;
    return;
  }
  // Esc closes without accepting and restores the entry; changing_ keeps DataChange out while the
  // link resets.
  if (Key == 27) {
    const bool showing = ListVisible();
    if (showing) CloseUp(false);
    if (Field()) {
      {
        TRestoreScope changing(changing_, true);
        RestoreEntry();
        SetModified(false);
        fieldLink_->Reset();
      }
      SelectAll();
      // The grid takes the focus back when the combo cannot be typed in or its list was closed.
      if (IvxEditGrid* grid = Grid(); grid && (!Editable() || !showing)) grid->GridControl()->SetFocus();
    } else {
      list_->SetDisplayValue(savedText_);
      SetValue(savedValue_);
      SetText(savedText_);
    }
    Key = 0;
    return;
  }
  // Without a field any character is welcome.
  if (!ListVisible() && Key >= 32 && Field() && !Field()->IsValidChar(Key) && !autoDropDown_ && !showMatchText_ &&
      Editable()) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  // Editing characters start editing, or are dropped when editing is not allowed.
  if (Key == 8 || Key == 22 || Key == 24 || Key >= 32) {
    if (Editable()) EnableEdit();
    if (!CanEdit()) Key = 0;
  }
  // Tab and Enter are not typed into the text.
  if (Key == 9 || Key == 13) Key = 0;
  if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TvxDBCustomLookupCombo::CNKeyDown(TMessage& Message) {
  if (ComponentState().Contains(csDesigning)) return TCustomEdit::CNKeyDown(Message);
  const Word key = Message.CharCode();
  IvxEditGrid* grid = Grid();
  if (key == VK_ESCAPE) {
    // Outside a grid an open list's Esc is left to KeyPress.
    if (!grid && ListVisible()) return;
    // A changed entry with a closed list is restored while staying marked modified.
    if (!ListVisible() && Modified()) {
      list_->SetDisplayValue(savedText_);
      list_->SetValue(savedValue_);
      SetText(savedText_);
      SetModified(true);
      TRestoreScope changing(changing_, true);
      fieldLink_->Reset();
      return;
    }
  }
  // Typing that searches at once skips Tab and Enter handling.
  if (immediateSearch_) return;
  const bool enterToTab = grid && key == VK_RETURN && grid->EnterToTab();
  // Tab, or Enter acting as Tab, takes the open list's row first.
  if ((key == VK_TAB || enterToTab) && ListVisible()) {
    TakeCurrentRow();
    CloseUp(true);
    SelectAll();
  }
  if (key == VK_TAB || key == VK_RETURN) {
    if (ListVisible()) return;
    // In a grid the grid takes the focus and the move; Result 1 marks the key as handled.
    if (grid) {
      grid->GridControl()->SetFocus();
      if (grid->GridFocused() && (key == VK_TAB || enterToTab)) {
        Word k = key;
        grid->GridKeyDown(k, KeyDataToShiftState(Message.KeyData()));
      }
      Message.Result = 1;
      return;
    }
  }
  TCustomEdit::CNKeyDown(Message);
}

void TvxDBCustomLookupCombo::Change() {
  TCustomEdit::Change();
  // Any text change while editing marks the field changed.
  if (fieldLink_->Editing()) fieldLink_->Modified();
}

void TvxDBCustomLookupCombo::DoEnter() {
  TCustomEdit::DoEnter();
  // The list's display follows the text shown on entry.
  list_->SetDisplayValue(Text());
  if (IvxEditGrid* grid = Grid(); grid && grid->IsDataGrid()) SelectAll();
  // Entry after an Esc hand-over keeps the modified flag.
  if (!escHandOver_) SetModified(false);
  if (!ListVisible()) SaveEntry();
}

void TvxDBCustomLookupCombo::WndProc(TMessage& Message) {
  // A character typed with auto drop-down in a grid marks the search as immediate before the edit
  // handles it.
  if (Message.Msg == WM_CHAR && autoDropDown_ && !ListVisible() && Grid() &&
      vxIsValidChar(static_cast<std::uint16_t>(Message.WParam)))
    immediateSearch_ = true;
  TCustomEdit::WndProc(Message);
}

void TvxDBCustomLookupCombo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PASTE:
    case WM_CUT:
      // Paste and cut only happen when editing is allowed; a paste marks the field changed.
      if (Editable()) EnableEdit();
      if (!CanEdit()) return;
      TCustomEdit::Dispatch(Message);
      if (Message.Msg == WM_PASTE) fieldLink_->Modified();
      return;
    // Losing the focus closes an open list and takes its row.
    case WM_KILLFOCUS:
      TCustomEdit::Dispatch(Message);
      if (ListVisible()) {
        TakeCurrentRow();
        CloseUp(true);
      }
      return;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(Message.LParam);
      // Presses on the combo's own parts do not close it.
      if (sender == this || sender == panel_ || sender == button_ || sender == list_) return;
      if (ListVisible()) {
        // An unmatched entry being edited is marked changed before closing.
        if (!found_ && fieldLink_->Editing()) {
          EnableEdit();
          fieldLink_->Modified();
        }
        TakeCurrentRow();
        CloseUp(true);
      }
      return;
    }
    case CM_EXIT:
      // A record that refuses the value keeps the focus, with the text selected.
      if (!escHandOver_) {
        TScopeFail refocus([this] {
          SelectAll();
          if (CanFocus()) SetFocus();
        });
        fieldLink_->UpdateRecord();
        SetSelStart(0);
      }
      break;
    case CM_ENTER:
      TCustomEdit::Dispatch(Message);
      if (AutoSelect() && !ControlState().Contains(csLButtonDown)) SelectAll();
      if (!Editable()) Invalidate();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A combo that does not take clicks opens or closes the list.
      if (!MouseEditable()) {
        if (CanFocus()) SetFocus();
        if (ListVisible())
          CloseUp(true);
        else
          DropDown();
        return;
      }
      break;
    case CM_ENABLEDCHANGED:
      TCustomEdit::Dispatch(Message);
      button_->SetEnabled(Enabled());
      return;
    // Hands out the field link to callers that ask for the control's data link.
    case CM_GETDATALINK: Message.Result = reinterpret_cast<LRESULT>(fieldLink_.get()); return;
    default: break;
  }
  TCustomEdit::Dispatch(Message);
}

// ---------------------------------------------------------------- TvxDBLookupCombo

FW_PUBLISH(TvxDBLookupCombo) {
  c.Property("AllowClearKey", &TvxDBLookupCombo::AllowClearKey, &TvxDBLookupCombo::SetAllowClearKey).Default(false);
  c.Property("AutoDropDown", &TvxDBLookupCombo::AutoDropDown, &TvxDBLookupCombo::SetAutoDropDown).Default(false);
  c.Property("DataField", &TvxDBLookupCombo::DataField, &TvxDBLookupCombo::SetDataField);
  c.Property("DataSource", &TvxDBLookupCombo::DataSource, &TvxDBLookupCombo::SetDataSource);
  // A count of 0 still opens one row.
  c.Property("DropDownCount", &TvxDBLookupCombo::DropDownCount, &TvxDBLookupCombo::SetDropDownCount).Default(8);
  c.Property("DropDownWidth", &TvxDBLookupCombo::DropDownWidth, &TvxDBLookupCombo::SetDropDownWidth).Default(0);
  c.Property("LookupField", &TvxDBLookupCombo::LookupField, &TvxDBLookupCombo::SetLookupField);
  c.Property("LookupTable", &TvxDBLookupCombo::LookupTable, &TvxDBLookupCombo::SetLookupTable);
  c.Property("Options", &TvxDBLookupCombo::Options, &TvxDBLookupCombo::SetOptions);
  c.Property("OrderByDisplay", &TvxDBLookupCombo::OrderByDisplay, &TvxDBLookupCombo::SetOrderByDisplay)
      .Default(true);
  c.Property("ReadOnly", &TvxDBLookupCombo::ReadOnly, &TvxDBLookupCombo::SetReadOnly).Default(false);
  c.Property("Selected", &TvxDBLookupCombo::Selected, &TvxDBLookupCombo::SetSelected);
  c.Property("ShowButton", &TvxDBLookupCombo::ShowButton, &TvxDBLookupCombo::SetShowButton).Default(true);
  c.Property("ShowMatchText", &TvxDBLookupCombo::ShowMatchText, &TvxDBLookupCombo::SetShowMatchText)
      .Default(false);
  // Drop-down style lets text be typed freely.
  c.Property("Style", &TvxDBLookupCombo::Style, &TvxDBLookupCombo::SetStyle).Default(csDropDown);
  c.Property("UseTFields", &TvxDBLookupCombo::UseTFields, &TvxDBLookupCombo::SetUseTFields).Default(true);
}

}  // namespace vx
