/*
 * Implements a data grid whose rows are the record buffer of a dataset link, together with its
 * cell editor. TvxGridDataLink passes dataset events to TvxCustomDBGrid. The grid maps columns to
 * fields in one of two ways: from the dataset's visible fields when UseTFields is on, or otherwise
 * from Selected, a list of tab-separated lines holding a name, a width in characters and a title.
 * LayoutChanged rebuilds the field map, the columns, the widths, the row heights and the row
 * count. Key, mouse and scroll-bar moves go to the dataset rather than to the grid's own rows. The
 * grid paints every cell itself, including check-box and bitmap cells set up in the dataset's
 * control settings, with indicator pictures that all live grids share through AddGrid and
 * RemoveGrid. TvxInplaceEdit applies the field's picture mask to typed keys and hands Enter-to-Tab
 * and Ctrl+Del to the grid.
 */
#include "Vxdbigrd.h"

#include <algorithm>
#include <cstring>

#include "Bitmap.h"
#include "DataGrid.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Resources.h"
#include "Scope.h"
#include "Services.h"
#include "Streams.h"
#include "Text.h"
#include "Vxcommon.h"
#include "Vxconst.h"
#include "Vxintl.h"
#include "Vxlocate.h"
#include "Vxpict.h"
#include "Vxstr.h"

namespace vx {

using namespace fw;

namespace {

// What every grid shares: the indicator pictures and the scratch bitmap the
// check boxes are drawn on, made by the first grid and freed by the last.
struct TSharedBitmaps {
  // Browse, Edit and Insert are the indicator pictures for each dataset state. Scratch is the
  // bitmap on which check boxes are composed before they are copied to a grid's canvas;
  // DrawCheckBox grows it when needed.
  std::unique_ptr<TBitmap> Browse, Edit, Insert, Scratch;
  // The number of live grids. The bitmaps exist only while this count is above zero.
  int Grids = 0;
};

// Never destroyed: the framework frees the forms left at exit after this
// library's statics are gone, and their grids still let go of the bitmaps.
TSharedBitmaps& Shared() {
  // A function-local static, so it is made on the first call from any grid; the reference stays
  // valid because the object behind it is never deleted.
  static TSharedBitmaps& s = *new TSharedBitmaps;
  return s;
}

void AddGrid() {
  TSharedBitmaps& s = Shared();
  // Post-increment: only the call that takes the count from 0 to 1 loads the pictures; every later
  // grid just adds to the count.
  if (s.Grids++ > 0) return;
  auto load = [](const char* name) {
    auto b = std::make_unique<TBitmap>();
    b->LoadFromResourceName(name);
    return b;
  };
  s.Scratch = std::make_unique<TBitmap>();
  s.Browse = load("VXDBGARROW");
  s.Edit = load("VXDBEDIT");
  s.Insert = load("VXDBINSERT");
}

void RemoveGrid() {
  TSharedBitmaps& s = Shared();
  // Pre-decrement: the call that brings the count back to 0 frees the pictures. After that
  // vxGridIndicatorBitmap gives nullptr, which DrawIndicator checks for.
  if (--s.Grids > 0) return;
  s.Browse.reset();
  s.Edit.reset();
  s.Insert.reset();
  s.Scratch.reset();
}

// Compares after ColorToRGB, so a system colour constant that resolves to white also counts as
// white.
bool IsWhite(TColor c) { return ColorToRGB(c) == ColorToRGB(clWhite); }

// The pieces of a title between its "~" line breaks.
std::vector<std::string> TitlePieces(const std::string& title) {
  std::vector<std::string> pieces;
  // pos starts at 1 and strGetToken moves it along. The loop body runs at least once, so an empty
  // title still yields one empty piece. The loop ends once strGetToken leaves pos at zero or
  // below.
  int pos = 1;
  std::string piece;
  while (pos > 0) {
    strGetToken(title, "~", pos, piece);
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

// Edit and insert states get their own pictures; every other state, dsInactive included, gets the
// browse picture. When no grid is alive, all three are null.
const TBitmap* vxGridIndicatorBitmap(TDataSetState State) {
  TSharedBitmaps& s = Shared();
  return State == dsEdit ? s.Edit.get() : State == dsInsert ? s.Insert.get() : s.Browse.get();
}

int vxLiveGridCount() { return Shared().Grids; }

// ---------------------------------------------------------------- TvxGridDataLink

FW_IMPLEMENT_CLASS(TvxGridDataLink)

bool TvxGridDataLink::GetDefaultFields() const { return !DataSet() || DataSet()->DefaultFields(); }

// Turns a data column, not counting the indicator, into a dataset field through map_, which holds
// field indexes. An out-of-range column or a missing dataset gives nullptr.
TField* TvxGridDataLink::GetFields(int I) const {
  if (I < 0 || I >= FieldCount() || !DataSet()) return nullptr;
  return DataSet()->Fields(map_[static_cast<std::size_t>(I)]);
}

// Appends the field named FieldName to the end of the map. It returns false when there is no
// dataset or no such field. It throws once vxMaxMappedColumns fields are already mapped, even
// before checking the name.
bool TvxGridDataLink::AddMapping(const std::string& FieldName) {
  if (FieldCount() >= vxMaxMappedColumns) throw EInvalidGridOperation(LoadStr(vxsTooManyColumns));
  TField* field = DataSet() ? DataSet()->FindField(FieldName) : nullptr;
  if (!field) return false;
  // capacity_ goes 8, 16, 32 and so on, capped at vxMaxMappedColumns and never below the current
  // count. For example, with 8 fields mapped and capacity_ 8, it becomes 16, so the reserve below
  // makes room for 8 more before the next step.
  if (capacity_ == 0) {
    capacity_ = 8;
  } else if (FieldCount() >= capacity_) {
    capacity_ = std::max(std::min(capacity_ * 2, vxMaxMappedColumns), FieldCount());
  }
  map_.reserve(static_cast<std::size_t>(capacity_));
  map_.push_back(field->Index());
  return true;
}

void TvxGridDataLink::ClearMapping() {
  map_.clear();
  // Memory is released and capacity_ returns to 0, so the next AddMapping starts again at 8.
  map_.shrink_to_fit();
  capacity_ = 0;
}

// Backs Escape. If the grid holds edit text not yet stored (modified_), only that text is dropped,
// by repainting the record from its fields. Otherwise, when an edited or inserted record has
// changes, the user must answer Yes before the dataset is cancelled. Any other answer leaves
// everything as it is. An unchanged record is cancelled without asking.
void TvxGridDataLink::Reset() {
  if (modified_) {
    RecordChanged(nullptr);
    return;
  }
  TDataSet* ds = DataSet();
  if (!ds) return;
  if ((ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified()) {
    if (MessageDlg(vxInternational()->UserMessages()->vxDBGridDiscardChanges(), mtConfirmation, {mbYes, mbNo}, 0) !=
        mrYes)
      return;
  }
  ds->Cancel();
}

void TvxGridDataLink::UpdateData() {
  // inUpdateData_ stays set while the grid stores its text. Per-field RecordChanged notifications
  // caused by that store are ignored, so the editor is not reloaded halfway through. TRestoreScope
  // puts the old value back on exit.
  TRestoreScope updating(inUpdateData_, true);
  if (modified_) grid_->UpdateData();
  // After a store the editor's text counts as saved.
  modified_ = false;
}

// Activation and deactivation go straight to the grid, which hides its editor and relays itself
// out.
void TvxGridDataLink::ActiveChanged() { grid_->LinkActive(Active()); }

void TvxGridDataLink::DataSetChanged() {
  // A whole-dataset change replaces what the grid shows, so any pending edit text no longer counts
  // as modified.
  grid_->DataChanged();
  modified_ = false;
}

void TvxGridDataLink::DataSetScrolled(int Distance) { grid_->Scroll(Distance); }

void TvxGridDataLink::EditingChanged() { grid_->EditingChanged(); }

void TvxGridDataLink::LayoutChanged() { grid_->LayoutChanged(); }

void TvxGridDataLink::RecordChanged(TField* Field) {
  // A single-field change raised while UpdateData is storing comes from the grid itself and is
  // skipped. Whole-record changes, where Field is null, always go through.
  if (Field && inUpdateData_) return;
  grid_->RecordChanged(Field);
  modified_ = false;
}

// ---------------------------------------------------------------- TvxIButton

FW_IMPLEMENT_CLASS(TvxIButton)

void TvxIButton::Loaded() {
  // After loading, a button placed on a grid makes itself that grid's indicator button and sets
  // the indicator column one pixel narrower than itself.
  TSpeedButton::Loaded();
  if (auto* grid = dynamic_cast<TvxCustomDBGrid*>(Parent())) {
    grid->indicatorButton_ = this;
    grid->SetIndicatorWidth(Width() - 1);
  }
}

void TvxIButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const bool resized = AWidth != Width() || AHeight != Height();
  // Left and top are never positive: the button sits at the grid's top-left corner or beyond it,
  // never further inside.
  TSpeedButton::SetBounds(std::min(ALeft, 0), std::min(ATop, 0), AWidth, AHeight);
  auto* grid = dynamic_cast<TvxCustomDBGrid*>(Parent());
  // Only a real size change outside loading resets the indicator width, which is written directly
  // here and relaid out; while loading, Loaded does this instead.
  if (resized && grid && !ComponentState().Contains(csLoading)) {
    grid->indicatorWidth_ = Width() - 1;
    grid->LayoutChanged();
  }
}

// ---------------------------------------------------------------- TvxCustomDBGrid

FW_PUBLISH(TvxCustomDBGrid) {}

TvxCustomDBGrid::TvxCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      selected_(std::make_unique<TStringList>()),
      titleFont_(std::make_unique<TFont>()),
      dataLink_(std::make_unique<TvxGridDataLink>(this)) {
  // The cells are drawn here, the platform only lays out and draws the lines.
  TCustomGrid::SetDefaultDrawing(false);
  // Paired with RemoveGrid in the destructor, so the shared pictures live exactly as long as at
  // least one grid does.
  AddGrid();
  // The platform only draws a horizontal bar. The vertical bar shows the record position and is
  // run by UpdateScrollBar.
  SetScrollBars(ssHorizontal);
  TCustomGrid::SetOptions(
      {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing, goTabs});
  // A 2 by 2 grid is only a placeholder until the first LayoutChanged that actually runs.
  SetColCount(2);
  SetRowCount(2);
  SetColor(clWindow);
  SetParentColor(false);
  // The title font starts as a copy of the cell font. Its change handler goes through
  // TitleFontChanged, which may turn ParentFont off.
  titleFont_->Assign(Font());
  titleFont_->OnChange = [this](TObject*) { TitleFontChanged(); };
}

// Releases this grid's hold on the shared bitmaps; the last grid to go frees them.
TvxCustomDBGrid::~TvxCustomDBGrid() { RemoveGrid(); }

void TvxCustomDBGrid::BeforeDestruction() {
  // The link lets go while the grid is whole: its leaving is an event.
  dataLink_->SetDataSource(nullptr);
  // Runs after the link has let go, so the inherited teardown no longer sees the data source.
  TCustomGrid::BeforeDestruction();
}

void TvxCustomDBGrid::SetDataSource(TDataSource* Value) {
  // LinkDataSource returns true only when the link actually changed. The grid then relays itself
  // out as if the link had just become active or inactive.
  if (LinkDataSource(dataLink_.get(), Value, this)) LinkActive(dataLink_->Active());
}

void TvxCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // Only removals matter. A data source or indicator button that is being freed is forgotten so
  // the grid keeps no pointer to it.
  if (Operation != opRemove || !dataLink_) return;
  if (AComponent == DataSource()) SetDataSource(nullptr);
  if (AComponent == indicatorButton_) indicatorButton_ = nullptr;
}

void TvxCustomDBGrid::SetIndicatorButton(TvxIButton* Value) {
  indicatorButton_ = Value;
  // FreeNotification makes sure Notification runs when the button is freed, which clears
  // indicatorButton_.
  if (Value) Value->FreeNotification(this);
  LayoutChanged();
}

TField* TvxCustomDBGrid::GetColField(int DataCol) const {
  // Gives nullptr for a negative column, an inactive link or a column past the mapped fields; the
  // column counts from the first data column.
  if (DataCol < 0 || !dataLink_->Active() || DataCol >= GetFieldCount()) return nullptr;
  return GetFields(DataCol);
}

TField* TvxCustomDBGrid::SelectedField() const { return GetColField(SelectedIndex()); }

void TvxCustomDBGrid::SetSelectedField(TField* Value) {
  if (!Value) return;
  // Every column showing Value triggers MoveCol, so when a field is mapped twice the last match is
  // where the grid ends up.
  for (int i = 0; i < GetFieldCount(); ++i)
    if (GetFields(i) == Value) MoveCol(i);
}

void TvxCustomDBGrid::SetSelected(const TStrings* Value) {
  selected_->Assign(Value);
  LayoutChanged();
}

// A Selected line is a field name, then the width in characters, then the title, separated by
// tabs. Only the name is required.
std::vector<std::string> TvxCustomDBGrid::SelectedParts(const std::string& Line) { return SplitString(Line, '\t'); }

bool TvxCustomDBGrid::FindSelectedLine(const std::string& FieldName, std::vector<std::string>& Parts) const {
  // Names are compared without regard to case. When nothing matches, Parts holds the last line's
  // pieces, so callers must check the return value.
  for (int i = 0; i < selected_->Count(); ++i) {
    Parts = SelectedParts(selected_->Strings(i));
    if (SameText(Parts[0], FieldName)) return true;
  }
  return false;
}

bool TvxCustomDBGrid::IsValidCell(int ACol, int ARow) const {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  const int dbCol = ACol - indicatorOffset_, dbRow = ARow - titleOffset_;
  // Requires a dataset, a column inside the mapped fields and a row below the titles. Rows past
  // the record count are not excluded here.
  return ds && dbCol >= 0 && dbCol < GetFieldCount() && dbRow >= 0 && vxDataSet(ds);
}

bool TvxCustomDBGrid::IsMemoField(int ACol, int ARow) const {
  TField* f = GetColField(ACol - indicatorOffset_);
  // Any blob field in a data row counts as a memo, graphic fields too. Such cells never get the
  // in-place editor: CanEditShow, MoveCol and Scroll all check for them.
  return ARow - titleOffset_ >= 0 && dynamic_cast<TBlobField*>(f) != nullptr;
}

bool TvxCustomDBGrid::IsCheckBox(int ACol, int ARow, std::string& CheckedValue, std::string& UncheckedValue) {
  // Looks through the dataset's control lines, each of the form
  // "field;CheckBox;checked;unchecked", matching the field name with case. A line with fewer than
  // four parts is skipped.
  if (!IsValidCell(ACol, ARow)) return false;
  TField* f = GetColField(ACol - indicatorOffset_);
  const TStrings* lines = vxGetControlType(DataSource()->DataSet());
  if (!f || !lines) return false;
  for (int i = 0; i < lines->Count(); ++i) {
    std::vector<std::string> parts = SplitString(lines->Strings(i), ';');
    if (parts.size() > 3 && parts[0] == f->FieldName() && parts[1] == "CheckBox") {
      CheckedValue = parts[2];
      UncheckedValue = parts[3];
      // For the current column, the two values are also kept in checkedValue_ and uncheckedValue_
      // for later use by the grid.
      if (ACol == Col()) {
        checkedValue_ = CheckedValue;
        uncheckedValue_ = UncheckedValue;
      }
      return true;
    }
  }
  return false;
}

bool TvxCustomDBGrid::IsSelectedCheckbox(int ACol) {
  std::string on, off;
  TField* f = GetColField(ACol - indicatorOffset_);
  // True only for a check-box column whose field is named "selected" in any case. MouseDown uses
  // this so that a click in that column does not also run the multi-select toggling.
  return IsCheckBox(ACol, titleOffset_, on, off) && f && LowerCase(f->FieldName()) == "selected";
}

void TvxCustomDBGrid::SetPictureMask(const std::string& FieldName, const std::string& Mask) {
  // Does nothing without a data source and dataset. The flags passed select which setting
  // vxSetPictureMask updates.
  if (DataSource() && DataSource()->DataSet())
    vxSetPictureMask(DataSource()->DataSet(), FieldName, Mask, false, false, true, false, false);
}

void TvxCustomDBGrid::SetPictureAutoFill(const std::string& FieldName, bool AutoFill) {
  if (DataSource() && DataSource()->DataSet())
    vxSetPictureMask(DataSource()->DataSet(), FieldName, "", AutoFill, false, false, true, false);
}

void TvxCustomDBGrid::SetColWidthsPixels(int I, int W) {
  // With inLayout_ set, ColWidthsChanged does not write this width back into the fields or into
  // Selected.
  TRestoreScope layout(inLayout_, true);
  SetColWidths(I, W);
}

// ---- settings

void TvxCustomDBGrid::SetOptions(TvxDBGridOptions Value) {
  // Setting equal options does nothing at all.
  if (Value == options_) return;
  // DataGridCellOptions turns the grid's options into the platform's; goAlwaysShowEditor is added
  // here from dgAlwaysShowEditor.
  TGridOptions g = DataGridCellOptions(Value);
  if (Value.Contains(dgAlwaysShowEditor)) g.Include(goAlwaysShowEditor);
  TCustomGrid::SetOptions(g);
  // The symmetric difference: every option that is set in exactly one of the old and new values.
  const TvxDBGridOptions changed = (Value - options_) + (options_ - Value);
  if (changed.Contains(dgWordWrap)) {
    // The live editor is told about the change so it can recreate its window with or without
    // multi-line style.
    if (auto* e = dynamic_cast<TvxInplaceEdit*>(InplaceEditor())) e->SetWordWrap(Value.Contains(dgWordWrap));
    Invalidate();
  }
  // options_ is stored before the relayout so LayoutChanged reads the new options.
  options_ = Value;
  // Only a change among the options in this mask needs a relayout; the rest leave the layout as it
  // is.
  if ((changed * TvxDBGridOptions::FromBits(0x236F)).ToBits() != 0) LayoutChanged();
}

void TvxCustomDBGrid::SetTitleFont(const TFont* Value) {
  titleFont_->Assign(Value);
  LayoutChanged();
}

void TvxCustomDBGrid::TitleFontChanged() {
  // A change the user makes to the title font turns ParentFont off. Changes that come from the
  // parent font, marked by titleFollowsParent_ in Dispatch, and changes made while loading leave
  // ParentFont alone.
  if (!titleFollowsParent_ && !ComponentState().Contains(csLoading)) SetParentFont(false);
  if (options_.Contains(dgTitles)) LayoutChanged();
}

void TvxCustomDBGrid::SetTitleColor(TColor Value) {
  if (Value == titleColor_) return;
  titleColor_ = Value;
  Invalidate();
}

void TvxCustomDBGrid::SetIndicatorColor(TIndicatorColorType Value) {
  if (Value == indicatorColor_) return;
  indicatorColor_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::SetTitleAlignment(TAlignment Value) {
  if (Value == titleAlignment_) return;
  titleAlignment_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::SetTitleLines(int Value) {
  // Zero or negative line counts are ignored.
  if (Value <= 0 || Value == titleLines_) return;
  titleLines_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::SetRowHeightPercent(int Value) {
  // A zero or negative percent sets 100 and returns at once, without a relayout.
  if (Value <= 0) {
    rowHeightPercent_ = 100;
    return;
  }
  if (Value == rowHeightPercent_) return;
  rowHeightPercent_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::SetTitleButtons(bool Value) {
  if (Value == titleButtons_) return;
  titleButtons_ = Value;
  Invalidate();
}

void TvxCustomDBGrid::SetShowVertScrollBar(bool Value) {
  if (Value == showVertScrollBar_) return;
  showVertScrollBar_ = Value;
  UpdateScrollBar();
  Invalidate();
}

// Only ssHorizontal and ssBoth count; a vertical-only setting reads as no horizontal bar.
bool TvxCustomDBGrid::GetShowHorzScrollBar() const { return ScrollBars() == ssHorizontal || ScrollBars() == ssBoth; }

void TvxCustomDBGrid::SetShowHorzScrollBar(bool Value) {
  if (Value == GetShowHorzScrollBar()) return;
  // Turning the bar on sets ssHorizontal only, because the vertical bar belongs to the grid
  // itself.
  SetScrollBars(Value ? ssHorizontal : ssNone);
}

void TvxCustomDBGrid::SetUseTFields(bool Value) {
  if (Value == useTFields_) return;
  useTFields_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::SetIndicatorWidth(int Value) {
  // The width is applied to column 0 by LayoutChanged, and only when the indicator is shown.
  if (Value == indicatorWidth_) return;
  indicatorWidth_ = Value;
  LayoutChanged();
}

void TvxCustomDBGrid::Loaded() {
  TCustomGrid::Loaded();
  // LayoutChanged does nothing while loading or without a window, so Loaded and CreateWnd are
  // where the first real layout happens.
  LayoutChanged();
}

void TvxCustomDBGrid::CreateWnd() {
  TCustomGrid::CreateWnd();
  LayoutChanged();
  UpdateScrollBar();
}

void TvxCustomDBGrid::FontChanged() {
  TCustomGrid::FontChanged();
  LayoutChanged();
}

void TvxCustomDBGrid::Dispatch(TMessage& Message) {
  // The inherited handler first takes the parent's font. With ParentFont on, the title font then
  // copies it, with titleFollowsParent_ set so that TitleFontChanged keeps ParentFont on.
  if (Message.Msg == CM_PARENTFONTCHANGED) {
    TCustomGrid::Dispatch(Message);
    if (ParentFont()) {
      TRestoreScope following(titleFollowsParent_, true);
      titleFont_->Assign(Font());
    }
    LayoutChanged();
    return;
  }
  TCustomGrid::Dispatch(Message);
}

// ---- layout

void TvxCustomDBGrid::DefineFieldMap() {
  // In UseTFields mode, every visible field is mapped in dataset order. Otherwise the Selected
  // lines are mapped in order, and while the link is active any line that names no field is
  // deleted from Selected; the index only advances past lines that are kept.
  TDataSet* ds = dataLink_->DataSet();
  if (!ds) return;
  if (useTFields_) {
    for (int i = 0; i < ds->FieldCount(); ++i)
      if (ds->Fields(i)->Visible()) dataLink_->AddMapping(ds->Fields(i)->FieldName());
    return;
  }
  for (int i = 0; i < selected_->Count();) {
    const std::string name = SelectedParts(selected_->Strings(i))[0];
    if (dataLink_->Active() && !ds->FindField(name)) {
      selected_->Delete(i);
      continue;
    }
    dataLink_->AddMapping(name);
    ++i;
  }
}

void TvxCustomDBGrid::LayoutChanged() {
  // Skipped while loading or destroying, without a window, or when re-entered. The lock also makes
  // WMSize skip its work while the layout itself resizes things.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !HandleAllocated() ||
      layoutLock_ != 0)
    return;
  {
    ++layoutLock_;
    // The lock is released on scope exit, including when a step throws.
    TScopeExit unlock([this] { --layoutLock_; });
    TRestoreScope layout(inLayout_, true);
    // titleOffset_ and indicatorOffset_ are 0 or 1, the number of fixed rows and columns. Every
    // conversion between grid and data coordinates subtracts them.
    titleOffset_ = options_.Contains(dgTitles) ? 1 : 0;
    CalcRowHeight();
    indicatorOffset_ = options_.Contains(dgIndicator) ? 1 : 0;
    dataLink_->ClearMapping();
    if (dataLink_->Active()) DefineFieldMap();
    int dataCols = GetFieldCount();
    // With nothing mapped, for example while the link is inactive, Selected mode still shows one
    // column per line.
    if (dataCols == 0 && !useTFields_) dataCols = selected_->Count();
    // There is always at least one data column. For example, 3 mapped fields with the indicator
    // shown give 4 columns.
    const int cols = std::max(1, dataCols) + indicatorOffset_;
    // The fixed columns are dropped first so that SetColCount can shrink the grid below the old
    // fixed count.
    if (FixedCols() >= cols) SetFixedCols(0);
    SetColCount(cols);
    SetFixedCols(indicatorOffset_);
    if (indicatorOffset_) {
      SetColWidths(0, indicatorWidth_);
      // The indicator column is not a tab stop, and a current cell sitting on it is moved to the
      // first data column.
      SetTabStops(0, false);
      if (Col() == 0) MoveColRow(1, Row(), false, false);
    }
    HideControls();
    UpdateRowCount();
    const int visible = VisibleRowCount();
    SetColumnAttributes();
    // SetColumnAttributes can change the widths and with them the horizontal bar, and so the
    // number of rows that fit. In that case the row count is worked out once more.
    if (VisibleRowCount() != visible) UpdateRowCount();
  }
  // Runs after the lock is released: the current row follows the active record, and the height may
  // be fitted to the rows at design time.
  UpdateActive();
  if (AllowPerfectFit()) DoPerfectFit();
  Invalidate();
}

void TvxCustomDBGrid::SetColumnAttributes() {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!ds) return;
  const int count = useTFields_ ? GetFieldCount() : selected_->Count();
  TCanvas* c = Canvas();
  // The count and the column limit both bound the loop, so a Selected list longer than the columns
  // set up is cut short.
  for (int i = 0; i < count && i + indicatorOffset_ < ColCount(); ++i) {
    TField* field = nullptr;
    std::vector<std::string> parts;
    if (useTFields_) {
      field = GetFields(i);
    } else {
      parts = SelectedParts(selected_->Strings(i));
      field = ds->FindField(parts[0]);
    }
    if (!field) continue;
    // A line whose width is missing or no number takes the field's own.
    int chars = field->DisplayWidth();
    // In Selected mode, the line's second part overrides the field's display width; a blank or
    // non-numeric value falls back to it.
    if (!useTFields_ && parts.size() > 1) chars = StrToIntDef(Trim(parts[1]), field->DisplayWidth());
    c->SetFont(Font());
    // Pixels are characters times the width of "0", plus 4. For example, 10 characters with a
    // 7-pixel "0" give 74 pixels.
    int width = chars * c->TextWidth("0") + 4;
    if (options_.Contains(dgTitles)) {
      c->SetFont(titleFont_.get());
      const std::string title = useTFields_ || parts.size() < 3 ? field->DisplayLabel() : parts[2];
      int widest = 0;
      for (const std::string& piece : TitlePieces(title)) widest = std::max(widest, c->TextWidth(piece));
      // A title piece wider than the data widens the column. For example, a 90-pixel piece makes
      // the 74-pixel column 94.
      width = std::max(width, widest + 4);
    }
    const int col = indicatorOffset_ + i;
    SetColWidths(col, width);
    bool stop = !field->ReadOnly();
    // Read-only fields are never tab stops. Calculated fields are tab stops only when
    // editCalculated_ is set.
    if (stop && !editCalculated_ && field->Calculated()) stop = false;
    SetTabStops(col, stop);
  }
}

void TvxCustomDBGrid::CalcRowHeight() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  // The row height is the height of "W" plus 2, plus 1 with row lines, scaled by the percent. For
  // example, 13 + 2 + 1 = 16 at 150 percent gives 24.
  int h = c->TextHeight("W") + 2;
  if (options_.Contains(dgRowLines)) ++h;
  SetDefaultRowHeight(h * rowHeightPercent_ / 100);
  if (!options_.Contains(dgTitles)) return;
  c->SetFont(titleFont_.get());
  // The title height is the height of "W" times the title lines, plus 4, plus 1 without row lines.
  // For example, 13 pixels over 2 lines gives 30, or 31.
  int title = c->TextHeight("W") * titleLines_ + 4;
  if (!options_.Contains(dgRowLines)) ++title;
  // With an indicator button, the title row is at least as tall as the button, then one pixel less
  // with row lines or one more without.
  if (options_.Contains(dgIndicator) && indicatorButton_)
    title = std::max(title, indicatorButton_->Height()) + (options_.Contains(dgRowLines) ? -1 : 1);
  SetRowHeights(0, title);
}

void TvxCustomDBGrid::UpdateRowCount() {
  // The guard matters because UpdateActive and UpdateRowCount call each other.
  if (inRowCountUpdate_) return;
  TRestoreScope updating(inRowCountUpdate_, true);
  if (RowCount() <= titleOffset_) SetRowCount(titleOffset_ + 1);
  SetFixedRows(titleOffset_);
  if (dataLink_->Active() && dataLink_->RecordCount() > 0 && HandleAllocated()) {
    // A large row count first, so that VisibleRowCount reflects how many rows fit in the client
    // area rather than how many rows there are now.
    SetRowCount(1000);
    const int visible = std::max(1, VisibleRowCount());
    // When fewer rows now fit than the buffer held and the current row falls outside them, the
    // records shown shift: the whole grid repaints and the top-row event fires.
    if (visible < dataLink_->BufferCount() && Row() >= visible + titleOffset_) {
      Invalidate();
      DoTopRowChanged();
    }
    // The buffer holds as many records as fit, and the grid has one row per buffered record plus
    // the title row. For example, if 20 rows fit and the dataset has 5 records, there are 6 rows.
    dataLink_->SetBufferCount(visible);
    SetRowCount(dataLink_->RecordCount() + titleOffset_);
    UpdateActive();
  } else {
    // Without records or a window there is one empty data row under the titles.
    SetRowCount(titleOffset_ + 1);
  }
}

void TvxCustomDBGrid::UpdateActive() {
  if (!dataLink_->Active() || !HandleAllocated()) return;
  // The current grid row is moved to the link's active record. The editor closes unless it is
  // always shown.
  int target = dataLink_->ActiveRecord() + titleOffset_;
  if (target != Row()) {
    if (!options_.Contains(dgAlwaysShowEditor)) HideEditor();
    // A target past the rows that fit recomputes the row count and lands on the last visible row.
    // The clamp then keeps it between the title row and the last row.
    if (target >= VisibleRowCount() + titleOffset_) {
      UpdateRowCount();
      target = VisibleRowCount() + titleOffset_ - 1;
    }
    target = std::clamp(target, titleOffset_, RowCount() - 1);
    MoveColRow(Col(), target, false, false);
  }
  TField* f = SelectedField();
  // The editor reloads only when the text it holds no longer matches the selected field.
  if (editText_.Differs(f)) InvalidateEditor();
}

void TvxCustomDBGrid::TopLeftChanged() {
  // The rows are the records shown: they never scroll away.
  if (TopRow() != titleOffset_ && titleOffset_ < RowCount()) SetTopRow(titleOffset_);
  TCustomGrid::TopLeftChanged();
}

void TvxCustomDBGrid::LinkActive(bool Active) {
  // Deactivation closes the editor before the relayout.
  if (!Active) HideEditor();
  LayoutChanged();
  UpdateScrollBar();
  if (Active) {
    // The multi-select anchor from before activation is dropped.
    anchorValid_ = false;
    anchor_ = TBookmark{};
  }
}

void TvxCustomDBGrid::DataChanged() {
  // appended_ marks a blank record that NextRecord added at the end; any state other than insert
  // ends it.
  if (DataSource() && DataSource()->State() != dsInsert) appended_ = false;
  if (!HandleAllocated()) return;
  // In browse state, controls over cells are hidden unless keepControls_ is set.
  if (!keepControls_ && DataSource() && DataSource()->State() == dsBrowse) HideControls();
  UpdateRowCount();
  UpdateScrollBar();
  UpdateActive();
  InvalidateEditor();
  // Whatever was waiting to be repainted goes with the rest: all of it is new.
  InvalidateRect(Handle(), nullptr, false);
}

void TvxCustomDBGrid::EditingChanged() {
  if (DataSource() && DataSource()->State() != dsInsert) appended_ = false;
  // Only the indicator cells change with the editing state, so only they repaint.
  if (options_.Contains(dgIndicator)) InvalidateIndicatorRow();
}

void TvxCustomDBGrid::InvalidateIndicatorRow() {
  if (!HandleAllocated()) return;
  // Repaints the indicator cell of the row where the picture was last drawn, and the current row,
  // so the old picture goes and the picture for the new state appears.
  if (indicatorRow_ >= 0 && indicatorRow_ < RowCount()) InvalidateCell(0, indicatorRow_);
  InvalidateCell(0, Row());
}

void TvxCustomDBGrid::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  int first = 0, last = ColCount() - 1;
  // A single field repaints only its own column in the current row. A field that is not shown
  // leaves first at ColCount, so nothing repaints. A null Field repaints the whole row.
  if (Field) {
    first = ColCount();
    for (int i = 0; i < GetFieldCount(); ++i)
      if (GetFields(i) == Field) {
        first = i + indicatorOffset_;
        break;
      }
    last = first;
  }
  if (first < ColCount()) InvalidateGridRect({first, Row(), last, Row()});
  TField* selected = SelectedField();
  if ((!Field || Field == selected) && editText_.Differs(selected)) InvalidateEditor();
}

void TvxCustomDBGrid::DoTopRowChanged() {
  if (OnTopRowChanged) OnTopRowChanged(this);
}

// ---- perfect fit and the last column

bool TvxCustomDBGrid::AllowPerfectFit() const {
  const TAlign a = Align();
  // Only at design time and outside loading, with dgPerfectRowFit set, and with an alignment that
  // leaves the height free.
  return (a == alNone || a == alLeft || a == alRight) && options_.Contains(dgPerfectRowFit) &&
         ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading);
}

void TvxCustomDBGrid::DoPerfectFit() {
  // bottom is the last row's bottom plus one more row plus 1. With a row height of 18 and a last
  // row ending at 100, it is 119.
  const int bottom = CellRect(0, RowCount() - 1).Bottom + DefaultRowHeight() + 1;
  const bool bar = IsScrollBarVisible();
  const int margin = bar ? 5 : 4;
  if (bar) {
    const int hs = GetSystemMetrics(SM_CYHSCROLL);
    // With the bar, the margin is 5 and the bar's height is added on top of it.
    if (Height() < hs + bottom + DefaultRowHeight() + margin - 1) SetHeight(hs + bottom + margin - 1);
  } else if (Height() < DefaultRowHeight() + bottom + margin) {
    // Without the bar, using the numbers above: a height under 18 + 119 + 4 = 141 becomes 123.
    SetHeight(bottom + margin);
  }
}

bool TvxCustomDBGrid::IsScrollBarVisible() {
  // Sums the column widths with their lines, then the vertical bar's width plus 1, or just 1. The
  // bar shows when that sum is wider than the grid and a horizontal bar is allowed.
  const int line = options_.Contains(dgColLines) ? GridLineWidth() : 0;
  int sum = 0;
  for (int i = 0; i < ColCount(); ++i) sum += ColWidths(i) + line;
  sum += showVertScrollBar_ ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 1;
  return sum > Width() && GetShowHorzScrollBar();
}

void TvxCustomDBGrid::SizeLastColumn() {
  {
    // Widths go back to their defaults first; inLayout_ keeps them from being written back.
    TRestoreScope layout(inLayout_, true);
    SetColumnAttributes();
  }
  const int line = GridLineWidth();
  // The sum covers the vertical bar with 5 pixels of slack, the indicator, and the visible columns
  // before the last one.
  int sum = showVertScrollBar_ ? GetSystemMetrics(SM_CXVSCROLL) + 5 : 0;
  if (options_.Contains(dgIndicator)) sum += ColWidths(0) + line;
  const int last = ColCount() - 1;
  for (int i = LeftCol(); i < last; ++i) sum += ColWidths(i) + line;
  // When the columns before the last already overflow, nothing changes.
  if (sum > Width()) return;
  sum += ColWidths(last) + line;
  // Otherwise the last column takes the rest of the width. For example, with width 400, 300 used
  // before the last column and 60 for it, it grows by 40 to 100.
  if (sum < Width()) SetColWidthsPixels(last, ColWidths(last) + Width() - sum);
}

void TvxCustomDBGrid::WMSize(TMessage& Message) {
  TCustomGrid::WMSize(Message);
  // During a layout, size messages come from the layout itself, and it finishes the work.
  if (layoutLock_ != 0) return;
  HideControls();
  HideEditor();
  UpdateRowCount();
  UpdateScrollBar();
  if (AllowPerfectFit()) DoPerfectFit();
}

// ---------------------------------------------------------------- painting

bool TvxCustomDBGrid::HighlightCell(int, int DataRow, const std::string&, TGridDrawState State) {
  // With multi-select, selected records are highlighted whether or not the grid has focus.
  // Otherwise only the selected cell is, when the grid is focused or dgAlwaysShowSelection is set.
  if (options_.Contains(dgMultiSelect)) return IsSelectedRow(DataRow);
  return State.Contains(gdSelected) && (options_.Contains(dgAlwaysShowSelection) || Focused());
}

// Here no cell counts as a VX control, so the checks on it in editing, moving and scrolling always
// pass.
bool TvxCustomDBGrid::IsVXControl(int, int) { return false; }

void TvxCustomDBGrid::DoCalcCellColors(TField* Field, TGridDrawState State, bool Highlight, TFont* AFont,
                                       TBrush* ABrush) {
  if (OnCalcCellColors) OnCalcCellColors(this, Field, State, Highlight, AFont, ABrush);
  // Read after the handler, which may change the brush. Draw3DLines leaves white cells without
  // raised lines.
  whiteBrush_ = IsWhite(Canvas()->Brush()->Color());
}

void TvxCustomDBGrid::DoTitleButtonClick(const std::string& AFieldName) {
  if (OnTitleButtonClick) OnTitleButtonClick(this, AFieldName);
}

void TvxCustomDBGrid::DoCalcTitleAttributes(const std::string& AFieldName, TFont* AFont, TBrush* ABrush,
                                            TAlignment& ATitleAlignment) {
  if (OnCalcTitleAttributes) OnCalcTitleAttributes(this, AFieldName, AFont, ABrush, ATitleAlignment);
}

TColor TvxCustomDBGrid::CellColor(int) { return Color(); }

// The field's display text, or empty for a column with no field.
std::string TvxCustomDBGrid::GetFieldValue(int ACol) {
  TField* f = GetColField(ACol);
  return f ? f->DisplayText() : std::string();
}

void TvxCustomDBGrid::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

void TvxCustomDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState) {
  // Writes the field's text 2 pixels in and 2 pixels down, aligned as the field asks.
  if (Field) WriteAlignedText(Canvas(), Rect, 2, Field->Alignment(), Field->DisplayText(), 2);
}

void TvxCustomDBGrid::DrawCellText(const TRect& R, int ACol, int ARow, const std::string& Text, TAlignment Alignment) {
  TCanvas* c = Canvas();
  // A pressed title button shifts its text one pixel right and one pixel down.
  const int pressed = ACol == pressedCol_ && ARow == pressedRow_ ? 1 : 0;
  const int indent = 3 + pressed;
  if (ARow >= titleOffset_) {
    // The wrapped writer leaves the cell as it was where there is no text.
    if (options_.Contains(dgWordWrap)) {
      c->FillRect(R);
      vxWriteTextLines(c, R, indent, Alignment, Text, 2 + pressed);
    } else {
      WriteAlignedText(c, R, indent, Alignment, Text, 2 + pressed);
    }
    return;
  }
  const int th = c->TextHeight("W");
  const std::vector<std::string> pieces = TitlePieces(Text);
  // With one title line the whole text, "~" included, is written on one line. Otherwise each piece
  // gets its own line.
  const int lines = titleLines_ == 1 ? 1 : static_cast<int>(pieces.size());
  // The block of lines is centred vertically. For example, a 40-pixel title row with 13-pixel text
  // on 2 lines starts 20 - 13 = 7 pixels down.
  const int top = static_cast<int>(RowHeights(0) / 2.0 - th * lines / 2.0);
  if (titleLines_ == 1) {
    WriteAlignedText(c, R, indent, Alignment, Text, top + pressed);
    return;
  }
  WriteAlignedText(c, R, indent, Alignment, pieces[0], top + pressed);
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    TRect line = R;
    // Piece k starts k text heights below the first, less one pixel, and never below the cell's
    // bottom.
    line.Top = std::min(R.Bottom, R.Top + top + static_cast<int>(k) * th - 1);
    WriteAlignedText(c, line, indent, Alignment, pieces[k], 1 + pressed);
  }
}

void TvxCustomDBGrid::DrawIndicator(const TRect& R) {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  // With no dataset, the inactive state gets the browse picture; nothing is drawn when no grid
  // holds the pictures.
  const TBitmap* b = vxGridIndicatorBitmap(ds ? ds->State() : dsInactive);
  if (!b || b->Empty()) return;
  TCanvas* c = Canvas();
  // The picture is centred in the cell and shifted one pixel right.
  const int x = (R.Left + R.Right - b->Width()) / 2 + 1;
  const int y = (R.Top + R.Bottom - b->Height()) / 2;
  if (indicatorColor_ == icYellow) {
    // A copy takes the colours: the shared picture stays black on white for
    // every other grid.
    TBitmap tinted;
    tinted.Assign(b);
    TCanvas* tc = tinted.Canvas();
    const TColor back = c->Brush()->Color();
    for (int py = 0; py < tinted.Height(); ++py)
      for (int px = 0; px < tinted.Width(); ++px) {
        const TColor p = ColorToRGB(tc->Pixels(px, py));
        if (p == ColorToRGB(clWhite)) tc->SetPixels(px, py, back);
        else if (p == ColorToRGB(clBlack)) tc->SetPixels(px, py, RGB(255, 255, 0));
      }
    c->SetCopyMode(SRCCOPY);
    c->Draw(x, y, &tinted);
  } else {
    // Copied with SRCAND, white pixels keep the cell's background and black pixels show.
    c->SetCopyMode(SRCAND);
    c->Draw(x, y, b);
  }
  // The canvas goes back to SRCCOPY for the cells painted after this one.
  c->SetCopyMode(SRCCOPY);
}

void TvxCustomDBGrid::DrawTitleButton(const TRect& R, bool Pressed) {
  TCanvas* c = Canvas();
  TPen* pen = c->Pen();
  const TColor keep = pen->Color();
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    pen->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  // Pressed, the dark edges are at the top and left. Raised, the highlight is at the top and left
  // and the shadow at the bottom and right. The pen's colour is restored afterwards.
  if (Pressed) {
    line(clBlack, L, T, L, B);
    line(clBlack, L, T, Rt, T);
    line(clGray, L + 1, T + 1, L + 1, B - 1);
    line(clGray, L + 1, B - 1, Rt, B - 1);
    line(clBtnHighlight, Rt, B - 1, Rt, T - 1);
  } else {
    line(clGray, L, T, L, B - 1);
    line(clGray, L, B - 1, Rt - 1, B - 1);
    line(clGray, Rt - 1, B - 1, Rt - 1, T);
    line(clBtnHighlight, L, T, L, B);
    line(clBtnHighlight, L + 1, T, Rt - 1, T);
    line(clBtnShadow, L, B - 1, Rt, B - 1);
  }
  pen->SetColor(keep);
}

void TvxCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& R, TGridDrawState State) {
  // These flags hold only for one cell: the white brush seen, a focus rectangle drawn, and 3D
  // lines done or not wanted.
  whiteBrush_ = focusDrawn_ = linesDone_ = false;
  TCanvas* c = Canvas();
  const bool fixed = State.Contains(gdFixed);
  c->SetFont(fixed ? titleFont_.get() : Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(fixed ? titleColor_ : Color());
  // Cells with a check box or bitmap control are painted entirely by DrawControlTypeCell.
  if (DrawControlTypeCell(ACol, ARow, R, State)) return;
  // Read from the options directly; this gives the same values as the offsets that LayoutChanged
  // sets.
  const int dataRow = options_.Contains(dgTitles) ? ARow - 1 : ARow;
  const int dataCol = options_.Contains(dgIndicator) ? ACol - 1 : ACol;
  if (dataRow < 0) {
    TAlignment align = titleAlignment_;
    std::string title;
    TField* f = dataCol >= 0 ? GetColField(dataCol) : nullptr;
    if (f) {
      // The indicator button over the first title cell is invalidated along with it.
      if (dataCol == 0 && options_.Contains(dgIndicator) && indicatorButton_ && indicatorButton_->Visible())
        indicatorButton_->Invalidate();
      title = f->DisplayLabel();
      std::vector<std::string> parts;
      // In Selected mode, a title given in a line's third part replaces the field's label.
      if (!useTFields_ && FindSelectedLine(f->FieldName(), parts) && parts.size() >= 3) title = parts[2];
      DoCalcTitleAttributes(f->FieldName(), c->Font(), c->Brush(), align);
    }
    DrawCellText(R, ACol, ARow, title, align);
    // Title buttons draw their own edges, so the 3D lines are skipped.
    if (f && titleButtons_) {
      linesDone_ = true;
      DrawTitleButton(R, ACol == pressedCol_ && ARow == pressedRow_);
    }
  } else if (!dataLink_->Active()) {
    c->FillRect(R);
  } else if (dataCol < 0) {
    c->FillRect(R);
    // The picture goes only on the active record's row. indicatorRow_ remembers that row so
    // InvalidateIndicatorRow can clear it later.
    if (dataRow == dataLink_->ActiveRecord()) {
      DrawIndicator(R);
      indicatorRow_ = titleOffset_ + dataRow;
    }
  } else {
    // record points the link at the painted row for the rest of this branch, so the field values
    // read below are that row's.
    TvxActiveRecordScope record(dataLink_.get(), dataRow);
    paintRow_ = dataRow;
    paintCol_ = dataCol;
    TField* f = GetColField(dataCol);
    // Rows past the record count get empty text.
    const std::string text = dataRow < dataLink_->RecordCount() ? GetFieldValue(dataCol) : std::string();
    const bool highlight = HighlightCell(dataCol, dataRow, text, State);
    if (highlight) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    }
    // The handler sees whether the cell is highlighted and may change both the font and the brush.
    DoCalcCellColors(f, State, highlight, c->Font(), c->Brush());
    const TAlignment align = f ? f->Alignment() : taLeftJustify;
    // With defaultDrawing_ off, the cell is left to OnDrawDataCell; that handler runs in either
    // case.
    if (defaultDrawing_) DrawCellText(R, ACol, ARow, text, align);
    DrawDataCell(R, f, State);
    // A focus rectangle goes only on a highlighted cell of the active control, outside design time
    // and row-select mode.
    if (defaultDrawing_ && highlight && !ComponentState().Contains(csDesigning) && !options_.Contains(dgRowSelect) &&
        IsActiveControl()) {
      c->DrawFocusRect(R);
      focusDrawn_ = true;
    }
  }
  // Skipped when a title button or a highlighted bitmap frame already drew the cell's edges.
  if (!linesDone_) Draw3DLines(R, ACol, ARow, State);
}

void TvxCustomDBGrid::PaintControlBackground(int ACol, int ARow, const TRect& R, TGridDrawState State,
                                             bool& Highlight) {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(State.Contains(gdFixed) ? titleColor_ : Color());
  // paintRow_ and paintCol_ tell the colour handler which data cell it is painting.
  paintRow_ = ARow - titleOffset_;
  paintCol_ = ACol - indicatorOffset_;
  TField* f = GetColField(paintCol_);
  // Control cells have no text, so the highlight rule gets an empty string.
  Highlight = HighlightCell(paintCol_, paintRow_, std::string(), State);
  if (Highlight) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  }
  DoCalcCellColors(f, State, Highlight, c->Font(), c->Brush());
  c->FillRect(R);
  if (Highlight && !ComponentState().Contains(csDesigning) && IsActiveControl() && !options_.Contains(dgRowSelect)) {
    c->DrawFocusRect(R);
    focusDrawn_ = true;
  }
}

bool TvxCustomDBGrid::DrawControlTypeCell(int ACol, int ARow, const TRect& R, TGridDrawState State) {
  // Returns true only when it painted the cell. It looks up the field's control type: "CheckBox"
  // with params "checked;unchecked", or "Bitmap" with params "fit;mode".
  if (!IsValidCell(ACol, ARow)) return false;
  const int dataCol = ACol - indicatorOffset_, dataRow = ARow - titleOffset_;
  TField* f = GetColField(dataCol);
  // Rows past the record count fall through to the normal painting.
  if (!f || dataRow >= dataLink_->RecordCount()) return false;
  std::string type, params;
  vxDataSet_GetControl(DataSource()->DataSet(), f->FieldName(), type, params);
  if (type == "CheckBox") {
    const std::vector<std::string> values = SplitString(params, ';');
    const std::string checked = values[0], unchecked = values.size() > 1 ? values[1] : std::string();
    TvxActiveRecordScope record(dataLink_.get(), dataRow);
    // A calculated field named "selected" shows whether the record is multi-selected; any other
    // field shows its stored value.
    const std::string value = f->Calculated() && LowerCase(f->FieldName()) == "selected"
                                  ? (IsSelected() ? checked : unchecked)
                                  : GetFieldValue(dataCol);
    bool highlight = false;
    PaintControlBackground(ACol, ARow, R, State, highlight);
    // A 10 by 10 box is centred in the cell. A cell from 0 to 40 across and 0 to 20 down puts it
    // at left 15, top 5.
    const int left = (R.Left + R.Right - 10) / 2, top = (R.Top + R.Bottom - 10) / 2;
    DrawCheckBox(Rect(left, top, left + 10, top + 10), ACol, ARow, vxEqualStr(value, checked));
  } else if (type == "Bitmap") {
    // Read before the scope below changes the active record, so DrawBitmapCell can tell whether
    // this row is the record being inserted.
    const int active = dataLink_->ActiveRecord();
    TvxActiveRecordScope record(dataLink_.get(), dataRow);
    DrawBitmapCell(ACol, ARow, f, params, R, State, active);
  } else {
    return false;
  }
  Draw3DLines(R, ACol, ARow, State);
  return true;
}

void TvxCustomDBGrid::LoadBitmapFromBlob(TField* Field, TBitmap* Bitmap) {
  // Any framework Exception raised while reading leaves the bitmap empty, so the cell shows only
  // its background.
  Bitmap->Clear();
  TDataSet* ds = Field ? Field->DataSet() : nullptr;
  if (!ds) return;
  try {
    std::unique_ptr<TStream> s = ds->CreateBlobStream(Field, bmRead);
    const std::int64_t size = s->Size();
    // Streams of 8 or more bytes have their first bytes read as two 16-bit values and a 32-bit
    // length; the check below compares that length with the size less 8.
    if (size >= 8) {
      std::uint16_t a = 0, b = 0;
      std::uint32_t n = 0;
      s->ReadBuffer(&a, 2);
      s->ReadBuffer(&b, 2);
      s->ReadBuffer(&n, 4);
      // A graphic field's own header goes; any other first bytes are the picture's.
      if (!(a == 1 && b == 0x0100 && static_cast<std::int64_t>(n) == size - 8)) s->SetPosition(0);
    }
    Bitmap->LoadFromStream(*s);
  } catch (const Exception&) {
    Bitmap->Clear();
  }
}

void TvxCustomDBGrid::DrawBitmapCell(int ACol, int ARow, TField* Field, const std::string& Params, const TRect& R,
                                     TGridDrawState State, int ActiveRecord) {
  bool highlight = false;
  auto background = [&] { PaintControlBackground(ACol, ARow, R, State, highlight); };
  TDataSet* ds = DataSource()->DataSet();
  TField* source = Field;
  TBitmap picture;
  if (Field->Lookup()) {
    TDataSet* lookup = Field->LookupDataSet();
    TField* key = ds->FindField(Field->KeyFields());
    if (!lookup || !key) return background();
    // The search moves the lookup dataset's cursor: it goes back where it
    // was, so that controls on that dataset do not change record on a repaint.
    const TBookmark keep = lookup->GetBookmark();
    TScopeExit back([&] {
      if (!keep.IsNull() && lookup->BookmarkValid(keep)) lookup->GotoBookmark(keep);
    });
    // Both a lookup dataset and a key field are needed; an exact match on the key's text is
    // searched for.
    if (!vxDataSetFindRecord(lookup, key->Text(), Field->LookupKeyFields(), mtExactMatch, false)) return background();
    source = lookup->FindField(Field->LookupResultField());
    if (!source) return background();
    LoadBitmapFromBlob(source, &picture);
  } else if (Field->Calculated()) {
    std::string key;
    if (!vxDataSetLookupDisplayField(Field, key, source) || !source) return background();
    LoadBitmapFromBlob(source, &picture);
  } else if (!(ds->State() == dsInsert && ARow - titleOffset_ == ActiveRecord)) {
    // Only the record being inserted has no picture yet; the others keep theirs.
    LoadBitmapFromBlob(source, &picture);
  }
  // An empty picture paints only the background.
  if (picture.Width() < 1 || picture.Height() < 1) return background();

  const std::vector<std::string> parts = SplitString(Params, ';');
  const std::string fit = parts[0], mode = parts.size() > 1 ? parts[1] : std::string();
  // Maps the mode names to raster operations. A missing or unknown name keeps SRCCOPY.
  static const std::pair<const char*, TCopyMode> kModes[] = {
      {"Source Copy", SRCCOPY},          {"Source Paint", SRCPAINT}, {"Source And", SRCAND},
      {"Source Invert", SRCINVERT},      {"Source Erase", SRCERASE}, {"Not Source Copy", NOTSRCCOPY},
      {"Not Source Erase", NOTSRCERASE}, {"Merge Paint", MERGEPAINT}};
  TCopyMode copy = SRCCOPY;
  for (const auto& [name, value] : kModes)
    if (mode == name) copy = value;
  TCanvas* c = Canvas();
  const TCopyMode keepMode = c->CopyMode();
  // The canvas's copy mode is restored on every return path.
  TScopeExit restore([&] { c->SetCopyMode(keepMode); });
  // The background is filled with SRCCOPY; the picture is then drawn with the chosen mode.
  c->SetCopyMode(SRCCOPY);
  background();
  c->SetCopyMode(copy);
  const int w = R.Width(), h = R.Height(), bw = picture.Width(), bh = picture.Height();
  TCanvas* src = picture.Canvas();
  if (fit == "Original Size") {
    // Original size is copied from one pixel in from the cell's top-left and clipped one pixel
    // short of its size. For example, a 50 by 30 picture in a 40 by 20 cell shows 39 by 19.
    const int cw = std::min(bw, w - 1), ch = std::min(bh, h - 1);
    if (cw > 0 && ch > 0)
      c->CopyRect(Rect(R.Left + 1, R.Top + 1, R.Left + 1 + cw, R.Top + 1 + ch), src, Rect(0, 0, cw, ch));
  } else if (fit == "Stretch To Fit") {
    c->CopyRect(R, src, Rect(0, 0, bw, bh));
  } else if (fit == "Fit Height") {
    // The width is scaled to the cell's height. For example, a 100 by 50 picture in a 60 by 20
    // cell is drawn 40 wide.
    int width = static_cast<int>(static_cast<std::int64_t>(bw) * h / bh);
    int srcW = bw;
    // Too wide, and the source is cut rather than squeezed. In a 30 by 20 cell, width 40 keeps 100
    // * 30 / 40 = 75 source columns and draws 30 wide.
    if (width > w) {
      srcW = width > 0 ? static_cast<int>(static_cast<std::int64_t>(bw) * w / width) : bw;
      width = w;
    }
    if (width > 2 && h > 2)
      c->CopyRect(Rect(R.Left + 1, R.Top, R.Left + width, R.Top + h - 1), src, Rect(0, 0, srcW, bh));
  } else if (fit == "Fit Width") {
    // Mirrors Fit Height. A 50 by 100 picture in a 20 by 30 cell scales to height 40, keeps 100 *
    // 30 / 40 = 75 source rows and draws 30 high.
    int height = static_cast<int>(static_cast<std::int64_t>(w) * bh / bw);
    int srcH = bh;
    if (height > h) {
      srcH = height > 0 ? static_cast<int>(static_cast<std::int64_t>(bh) * h / height) : bh;
      height = h;
    }
    if (w > 2 && height > 2)
      c->CopyRect(Rect(R.Left + 1, R.Top, R.Left + w, R.Top + height - 1), src, Rect(0, 0, bw, srcH));
  }
  // The picture covers the highlight fill, so selection shows as a frame in the highlight colour,
  // and the 3D lines are skipped.
  if (highlight) {
    c->SetCopyMode(SRCCOPY);
    const TColor keep = c->Brush()->Color();
    c->Brush()->SetColor(clHighlight);
    c->FrameRect(R);
    c->Brush()->SetColor(keep);
    linesDone_ = true;
  }
}

void TvxCustomDBGrid::DrawCheckBox(const TRect& Rect, int, int, bool Checked) {
  const TvxCheckBoxInGridStyle style = vxInternational()->CheckBoxInGridStyle();
  // The framework always has the newer visual style, where Auto means check marks.
  if (style == cbStyleCheckmark || style == cbStyleAuto) return DrawCheckBox_Checkmark(Rect, Checked);
  TBitmap* scratch = Shared().Scratch.get();
  // The scratch bitmap is grown to the client size plus 2, so box coordinates in grid space fit on
  // it.
  if (scratch->Width() < ClientWidth() || scratch->Height() < ClientHeight())
    scratch->SetSize(ClientWidth() + 2, ClientHeight() + 2);
  TCanvas* s = scratch->Canvas();
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  s->Brush()->SetStyle(bsSolid);
  s->Brush()->SetColor(clWindow);
  s->FillRect(Rect);
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    s->Pen()->SetColor(color);
    s->MoveTo(x1, y1);
    s->LineTo(x2, y2);
  };
  // A sunken frame: black at the top and left inside, grey text colour at the bottom and right
  // inside, then white and grey one pixel outside.
  line(clBlack, R - 1, T, L, T);
  line(clBlack, L, T, L, B);
  line(clGrayText, L + 1, B - 1, R - 1, B - 1);
  line(clGrayText, R - 1, B - 1, R - 1, T);
  line(clWhite, L - 1, B, R, B);
  line(clWhite, R, B, R, T - 1);
  line(clGray, L - 1, B, L - 1, T - 1);
  line(clGray, L - 1, T - 1, R + 1, T - 1);
  // The cross is two diagonals, each three pixels thick.
  if (Checked) {
    line(clBlack, R - 2, T + 2, L + 1, B - 1);
    line(clBlack, R - 3, T + 2, L + 1, B - 2);
    line(clBlack, R - 2, T + 3, L + 2, B - 1);
    line(clBlack, L + 2, T + 2, R - 1, B - 1);
    line(clBlack, L + 3, T + 2, R - 2, B - 1);
    line(clBlack, L + 2, T + 3, R - 1, B - 2);
  }
  // Only the box and its outer frame are copied: one pixel beyond the left and top, two beyond the
  // right and bottom.
  const TRect box = fw::Rect(L - 1, T - 1, R + 2, B + 2);
  Canvas()->SetCopyMode(SRCCOPY);
  Canvas()->CopyRect(box, s, box);
}

void TvxCustomDBGrid::DrawCheckBox_Checkmark(const TRect& Rect, bool Checked) {
  TBitmap* scratch = Shared().Scratch.get();
  if (scratch->Width() < ClientWidth() + 2 || scratch->Height() < ClientHeight() + 2)
    scratch->SetSize(ClientWidth() + 2, ClientHeight() + 2);
  TCanvas* s = scratch->Canvas();
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  s->Brush()->SetStyle(bsSolid);
  s->Brush()->SetColor(clWindow);
  s->FillRect(Rect);
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    s->Pen()->SetColor(color);
    s->MoveTo(x1, y1);
    s->LineTo(x2, y2);
  };
  line(clBlack, R - 1, T, L, T);
  line(clBlack, L, T, L, B);
  line(clGrayText, L + 1, B - 1, R - 1, B - 1);
  line(clGrayText, R - 1, B - 1, R - 1, T);
  line(clWhite, L - 1, B, R, B);
  line(clWhite, R, B, R, T - 1);
  line(clGray, L - 1, B, L - 1, T - 1);
  line(clGray, L - 1, T - 1, R + 1, T - 1);
  if (Checked) {
    // The short arm is three strokes and the long arm four. With left 15, top 5 and bottom 15, the
    // first stroke runs at x 17 from y 9 to 12, and the last at x 23 from y 7 to 10.
    for (int i = 0; i <= 2; ++i) line(clBlack, L + i + 2, T + i + 4, L + i + 2, B + i - 3);
    for (int i = 0; i <= 3; ++i) line(clBlack, L + i + 5, T - i + 5, L + i + 5, B - i - 2);
  }
  const TRect box = fw::Rect(L - 1, T - 1, R + 2, B + 2);
  Canvas()->SetCopyMode(SRCCOPY);
  Canvas()->CopyRect(box, s, box);
}

void TvxCustomDBGrid::Draw3DLines(const TRect& R, int ACol, int ARow, TGridDrawState State) {
  // Runs at most once per cell.
  if (linesDone_) return;
  linesDone_ = true;
  TCanvas* c = Canvas();
  const bool fixed = State.Contains(gdFixed);
  const bool whiteGrid = IsWhite(Color());
  // White data cells with a white brush, and highlighted ones on the highlight colour, get no
  // raised lines.
  if (!fixed && whiteGrid) {
    if (whiteBrush_) return;
    if (HighlightCell(ACol - indicatorOffset_, ARow - titleOffset_, std::string(), State) &&
        ColorToRGB(c->Brush()->Color()) == ColorToRGB(clHighlight))
      return;
  }
  // Without Ctl3D, only fixed cells get lines.
  if (!Ctl3D() && !fixed) return;
  // Fixed cells use a black dark edge; data cells use the button shadow.
  const TColor dark = fixed ? clBlack : clBtnShadow;
  TPen* pen = c->Pen();
  const TColor keepColor = pen->Color();
  const int keepWidth = pen->Width();
  TScopeExit restore([&] {
    pen->SetColor(keepColor);
    pen->SetWidth(keepWidth);
  });
  pen->SetWidth(1);
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    pen->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  const bool rowLines = options_.Contains(dgRowLines);
  const int L = R.Left, T = R.Top, Rt = R.Right - 1, B = R.Bottom - 1;
  if (options_.Contains(dgColLines)) {
    // Column lines without row lines give a highlight on the left and, for data cells, a shadow on
    // the right. With row lines, the left highlight is left out where a focus rectangle was drawn.
    if (!rowLines) {
      line(clBtnHighlight, L, T, L, B + 1);
      if (!fixed) line(clBtnShadow, Rt, T, Rt, B + 1);
    } else if (whiteBrush_) {
      line(clBtnHighlight, L, T, L, B + 1);
    } else {
      if (!focusDrawn_) line(clBtnHighlight, L, T, L, B + 1);
      line(dark, Rt, T, Rt, B + 1);
    }
  }
  // A white grid without row lines gets a black line under each title cell.
  if (whiteGrid && ARow < titleOffset_ && !rowLines) line(clBlack, L, B - 1, Rt + 1, B - 1);
  if (rowLines) {
    if (whiteBrush_) {
      line(clBtnHighlight, L, T, Rt + 1, T);
    } else {
      // The top highlight is left out where a focus rectangle was drawn; the dark line goes along
      // the bottom.
      if (!focusDrawn_) line(clBtnHighlight, L, T, Rt + 1, T);
      line(dark, L, B, Rt + 1, B);
    }
  } else if (ARow < titleOffset_) {
    line(clBtnHighlight, L, T, Rt + 1, T);
  } else if (ACol == 0 && ARow == titleOffset_ && indicatorButton_ && options_.Contains(dgIndicator)) {
    line(clBtnHighlight, L, T, Rt + 1, T);
    line(clBtnShadow, L, T - 1, Rt + 1, T - 1);
  }
}

// ---------------------------------------------------------------- editing hooks

TInplaceEdit* TvxCustomDBGrid::CreateEditor() { return new TvxInplaceEdit(this); }

bool TvxCustomDBGrid::CanEditShow() {
  // No editor during a tab wrap, without an active link, without a field, on memo fields or on VX
  // control cells.
  if (tabWrap_ || !TCustomGrid::CanEditShow() || !dataLink_->Active()) return false;
  TField* f = SelectedField();
  return f && !IsMemoField(Col(), Row()) && !IsVXControl(Col(), Row());
}

bool TvxCustomDBGrid::CanEditAcceptKey(TChar Key) {
  TField* f = SelectedField();
  // The field's IsValidChar decides, and only while the link is active and has fields.
  return dataLink_->Active() && GetFieldCount() > 0 && f && f->IsValidChar(Key);
}

bool TvxCustomDBGrid::CanEditModify() {
  if (readOnly_ || !dataLink_->Active() || dataLink_->ReadOnly() || GetFieldCount() == 0) return false;
  TField* f = SelectedField();
  if (!f) return false;
  // A field that cannot be modified is still editable only when editCalculated_ is set, the field
  // is non-physical and it is not read only.
  if (!f->CanModify() && !(editCalculated_ && vxisNonPhysicalField(f) && !f->ReadOnly())) return false;
  // Editing starts here. It fails if the dataset does not reach edit state; otherwise the link is
  // marked modified so that UpdateData later stores the text.
  dataLink_->Edit();
  if (!dataLink_->Editing()) return false;
  dataLink_->Modified();
  return true;
}

int TvxCustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  // String fields limit the text to their Size; 0 means no limit.
  return dynamic_cast<TStringField*>(f) ? f->Size() : 0;
}

std::string TvxCustomDBGrid::GetEditMask(int ACol, int) {
  return TDataGridEditText::Mask(GetColField(ACol - indicatorOffset_));
}

// editText_ loads the field's text for the editor, holds what is typed (Set), and writes it to the
// selected field (Store) when the link calls UpdateData.
std::string TvxCustomDBGrid::GetEditText(int ACol, int) { return editText_.Load(GetColField(ACol - indicatorOffset_)); }

void TvxCustomDBGrid::SetEditText(int, int, const std::string& Value) { editText_.Set(Value); }

void TvxCustomDBGrid::UpdateData() { editText_.Store(SelectedField()); }

void TvxCustomDBGrid::Edit() {
  if (!readOnly_) dataLink_->Edit();
}

// ---------------------------------------------------------------- moving

void TvxCustomDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TvxCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TvxCustomDBGrid::MoveCol(int DataCol) {
  auto* editor = dynamic_cast<TvxInplaceEdit*>(InplaceEditor());
  // An invalid picture value blocks leaving the column. The text is selected, the editor takes
  // focus and the link stays modified. An OnInvalidValue handler takes over if there is one;
  // otherwise a beep and EInvalidOperation stop the move.
  if (editor && editor->HavePictureMask() && dataLink_->IsModified() && !editor->IsValidPictureValue(editor->Text()) &&
      !editor->Picture()->AllowInvalidExit()) {
    editor->SelectAll();
    if (editor->Visible() && editor->CanFocus()) editor->SetFocus();
    dataLink_->Modified();
    TDataSet* ds = dataLink_->DataSet();
    if (TvxInvalidValueEvent handler = vxGetOnInvalidValue(ds)) {
      handler(ds, SelectedField());
      return;
    }
    MessageBeep(0);
    throw EInvalidOperation(LoadStr(vxsInvalidInputValue));
  }
  // Pending text is stored before the column changes.
  dataLink_->UpdateData();
  // Clamped to the mapped fields and never into fixed columns. With 5 fields, 7 becomes 4 and -1
  // becomes 0.
  DataCol = std::min(DataCol, GetFieldCount() - 1);
  DataCol = std::max({DataCol, 0, FixedCols() - indicatorOffset_});
  if (DataCol == SelectedIndex()) return;
  // inColExit_ stops nested moves made from the handler from raising ColExit again. If the handler
  // moved the column itself, this move is dropped.
  if (!inColExit_) {
    const int before = SelectedIndex();
    {
      TRestoreScope exiting(inColExit_, true);
      ColExit();
    }
    if (SelectedIndex() != before) return;
  }
  HideEditor();
  // With the editor always shown, it reopens in the new column unless that column is a memo; a tab
  // wrap suppresses this.
  if (!tabWrap_ && options_.Contains(dgAlwaysShowEditor) && !IsVXControl(DataCol + indicatorOffset_, Row())) {
    HideControls();
    MoveColRow(DataCol + indicatorOffset_, Row(), true, true);
    if (!IsMemoField(Col(), Row())) ShowEditor();
  } else {
    MoveColRow(DataCol + indicatorOffset_, Row(), true, true);
  }
  ColEnter();
}

bool TvxCustomDBGrid::UntouchedInsert() const {
  TDataSet* ds = dataLink_->DataSet();
  // Insert state with no change in the dataset and none pending in the editor.
  return ds && ds->State() == dsInsert && !ds->Modified() && !dataLink_->IsModified();
}

bool TvxCustomDBGrid::AtEnd() const {
  TDataSet* ds = dataLink_->DataSet();
  // At end means end of file, or an insert that NextRecord appended.
  return ds->Eof() || (appended_ && ds->State() == dsInsert);
}

void TvxCustomDBGrid::NextRecord() {
  TDataSet* ds = dataLink_->DataSet();
  // An untouched insert at the end stays, so Down never adds a second blank record; one elsewhere
  // is cancelled.
  if (UntouchedInsert()) {
    if (AtEnd()) return;
    ds->Cancel();
  } else if (ds->Eof() && dataLink_->ActiveRecord() >= 0 && dataLink_->ActiveRecord() < dataLink_->RecordCount() - 1 &&
             ds->State() != dsInsert) {
    dataLink_->SetActiveRecord(dataLink_->ActiveRecord() + 1);
  } else {
    ds->Next();
  }
  // Moving past the last record appends a blank one when the dataset, the options and the grid
  // allow inserting.
  if (ds->Eof() && ds->CanModify() && options_.Contains(dgEditing) && keyOptions_.Contains(dgAllowInsert) &&
      !readOnly_) {
    HideControls();
    ds->Append();
    appended_ = true;
  }
}

void TvxCustomDBGrid::PriorRecord() {
  TDataSet* ds = dataLink_->DataSet();
  // An untouched appended record is cancelled. At beginning of file the move stays within the
  // buffer; otherwise the dataset moves back one record.
  if (UntouchedInsert() && AtEnd()) ds->Cancel();
  else if (ds->Bof() && dataLink_->ActiveRecord() > 0) dataLink_->SetActiveRecord(dataLink_->ActiveRecord() - 1);
  else ds->Prior();
}

void TvxCustomDBGrid::TabMove(bool Forward) {
  const int count = GetFieldCount();
  // Without columns there is nowhere to stop: the walk would never end.
  if (count == 0) return;
  // Walks the columns in the given direction to the next tab stop, wrapping into the next or prior
  // record at either end. For example, with 3 columns and the cursor on column 2, Tab moves to the
  // next record and stops at column 0 if that is a tab stop.
  const int start = SelectedIndex();
  int i = start;
  for (;;) {
    i += Forward ? 1 : -1;
    if (i >= count) {
      HideControls();
      // tabWrap_ stays set while the record changes so that the editor is not shown mid-wrap. It
      // is cleared before MoveCol and again at the end.
      if (start != 0 && TabStops(indicatorOffset_)) tabWrap_ = true;
      NextRecord();
      i = 0;
    } else if (i < 0) {
      HideControls();
      if (start != count - 1 && TabStops(count - 1 + indicatorOffset_)) tabWrap_ = true;
      PriorRecord();
      i = count - 1;
    }
    // Coming back to the start ends the walk with no column move, so with a single tab stop Tab
    // only changes the record.
    if (i == start) break;
    if (TabStops(i + indicatorOffset_)) {
      tabWrap_ = false;
      MoveCol(i);
      break;
    }
    tabWrap_ = false;
  }
  tabWrap_ = false;
}

void TvxCustomDBGrid::DeleteRecord() {
  TDataSet* ds = dataLink_->DataSet();
  // Deleting needs dgAllowDelete, a writable grid, a modifiable dataset and dgEditing.
  // dgConfirmDelete first asks the user.
  if (!keyOptions_.Contains(dgAllowDelete) || readOnly_ || !ds->CanModify() || !options_.Contains(dgEditing)) return;
  if (options_.Contains(dgConfirmDelete) && MessageDlg(LoadStr(vxsDeleteRecord), mtConfirmation, mbOKCancel, 0) != mrOk)
    return;
  ds->Delete();
  HideEditor();
}

void TvxCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The platform grid's own moves are by rows; these are by records.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || !dataLink_->Active() || !CanGridAcceptKey(Key, Shift)) return;
  TDataSet* ds = dataLink_->DataSet();
  const bool rowSelect = options_.Contains(dgRowSelect);
  if (Shift.Contains(ssCtrl)) {
    // Ctrl keys go to DataGridCtrlKey with the buffer size and the last field index, along with
    // callbacks for column moves and deleting.
    DataGridCtrlKey(
        dataLink_.get(), dataLink_->BufferCount(), ds->FieldCount() - 1, Key, [this](int DataCol) { MoveCol(DataCol); },
        [this] { DeleteRecord(); });
    return;
  }
  // With one field or row select, Home and End go to the first and last record; otherwise to the
  // first and last column.
  const bool byRecord = ds->FieldCount() == 1 || rowSelect;
  switch (Key) {
    case VK_TAB:
      if (!Shift.Contains(ssAlt)) TabMove(!Shift.Contains(ssShift));
      break;
    case VK_RETURN:
      if (keyOptions_.Contains(dgEnterToTab)) TabMove(!Shift.Contains(ssShift));
      break;
    case VK_ESCAPE:
      // Escape drops pending changes, then closes the editor; with the editor always shown,
      // OnCheckValue is told the validity of the text that is left.
      dataLink_->Reset();
      if (!options_.Contains(dgAlwaysShowEditor)) {
        HideEditor();
      } else if (OnCheckValue) {
        if (auto* e = dynamic_cast<TvxInplaceEdit*>(InplaceEditor())) e->IsValidPictureValue(e->Text());
      }
      break;
    // Page keys move by the number of rows that fit.
    case VK_PRIOR: ds->MoveBy(-VisibleRowCount()); break;
    case VK_NEXT: ds->MoveBy(VisibleRowCount()); break;
    case VK_END:
      if (byRecord) ds->Last();
      else MoveCol(ds->FieldCount() - 1);
      break;
    case VK_HOME:
      if (byRecord) ds->First();
      else MoveCol(0);
      break;
    case VK_LEFT:
      if (rowSelect) PriorRecord();
      else MoveCol(SelectedIndex() - 1);
      break;
    case VK_UP: PriorRecord(); break;
    case VK_RIGHT:
      if (rowSelect) NextRecord();
      else MoveCol(SelectedIndex() + 1);
      break;
    case VK_DOWN: NextRecord(); break;
    case VK_INSERT:
      if (!readOnly_ && options_.Contains(dgEditing) && keyOptions_.Contains(dgAllowInsert)) ds->Insert();
      break;
    case VK_F2:
      // F2 opens the editor except on blob fields and VX control cells.
      if (TField* f = SelectedField(); f && !f->IsBlob() && !IsVXControl(Col(), Row())) SetEditorMode(true);
      break;
    default: break;
  }
}

void TvxCustomDBGrid::KeyPress(TChar& Key) {
  // With Enter-to-Tab, Enter becomes Tab. Otherwise Enter stores pending text unless the editor is
  // always shown.
  if (Key == 13 && keyOptions_.Contains(dgEnterToTab)) Key = 9;
  if (Key == 13 && !options_.Contains(dgAlwaysShowEditor)) dataLink_->UpdateData();
  TCustomGrid::KeyPress(Key);
}

// ---------------------------------------------------------------- scrolling

void TvxCustomDBGrid::UpdateScrollBar() {
  // A range of 0 to 0 hides the bar when it is off, when the link is inactive or when there is no
  // window.
  if (!showVertScrollBar_ || !dataLink_->Active() || !HandleAllocated()) {
    if (HandleAllocated()) SetScrollRange(Handle(), SB_VERT, 0, 0);
    return;
  }
  TDataSet* ds = dataLink_->DataSet();
  // The bar shows position, not size. A sequenced dataset maps its record number onto 0 to 200;
  // others use 0, 2 or 4 for start, middle and end. For example, record 51 of 101 gives 50 * 200 /
  // 100 = 100.
  int max = 4, pos = 2;
  if (ds->IsSequenced()) {
    max = 200;
    // At least 2, so count - 1 is never zero.
    const std::int64_t count = std::max(2, ds->RecordCount());
    if (ds->Bof()) pos = 0;
    else if (ds->Eof()) pos = 200;
    else pos = static_cast<int>((static_cast<std::int64_t>(ds->RecNo()) - 1) * 200 / (count - 1));
  } else {
    pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  int min = 0, oldMax = 0;
  GetScrollRange(Handle(), SB_VERT, &min, &oldMax);
  // Range and position are set only when they change.
  if (oldMax != max) SetScrollRange(Handle(), SB_VERT, 0, max);
  if (GetScrollPos(Handle(), SB_VERT) != pos) SetScrollPos(Handle(), SB_VERT, pos);
}

void TvxCustomDBGrid::WMVScroll(TMessage& Message) {
  // The grid takes focus first; if it cannot, or the link is inactive, the message is ignored.
  if (!AcquireFocus() || !dataLink_->Active()) return;
  TDataSet* ds = dataLink_->DataSet();
  const int page = VisibleRowCount();
  const int pos = Message.ScrollPos();
  switch (Message.ScrollCode()) {
    case SB_LINEUP: PriorRecord(); break;
    case SB_LINEDOWN:
      // A line down moves like NextRecord but never appends.
      if (UntouchedInsert()) {
        if (!AtEnd()) ds->Cancel();
      } else if (ds->Eof() && dataLink_->ActiveRecord() >= 0 &&
                 dataLink_->ActiveRecord() < dataLink_->RecordCount() - 1 && ds->State() != dsInsert) {
        dataLink_->SetActiveRecord(dataLink_->ActiveRecord() + 1);
      } else {
        ds->Next();
      }
      break;
    case SB_PAGEUP: ds->MoveBy(-page); break;
    case SB_PAGEDOWN: ds->MoveBy(page); break;
    case SB_THUMBPOSITION:
      if (ds->IsSequenced()) {
        if (pos <= 0) {
          ds->First();
        } else if (pos >= 200) {
          ds->Last();
        } else {
          // Any pending edit is settled before the jump.
          ds->CheckBrowseMode();
          // The inverse of UpdateScrollBar. With 101 records, thumb position 100 goes to record
          // 51.
          ds->SetRecNo(static_cast<int>(static_cast<std::int64_t>(ds->RecordCount()) * pos / 200 + 1));
        }
      } else {
        // A dataset that is not sequenced uses five positions: first, a page back, stay, a page
        // on, last.
        switch (pos) {
          case 0: ds->First(); break;
          case 1: ds->MoveBy(-page); break;
          case 3: ds->MoveBy(page); break;
          case 4: ds->Last(); break;
          default: break;
        }
      }
      break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    // Other codes, thumb tracking among them, are ignored without updating the bar.
    default: return;
  }
  UpdateScrollBar();
}

void TvxCustomDBGrid::Scroll(int Distance) {
  if (!HandleAllocated()) return;
  // The old current row is captured before UpdateActive moves it, so that both the old and the new
  // row repaint.
  const TRect oldRow = BoxRect({0, Row(), ColCount() - 1, Row()});
  UpdateScrollBar();
  UpdateActive();
  InvalidateRect(Handle(), &oldRow, false);
  InvalidateRow(Row());
  HideEditor();
  if (Distance != 0) {
    HideControls();
    bool whole = false;
    // A shift larger than the rows that fit repaints everything and returns before Update and the
    // top-row event.
    if (std::abs(Distance) > VisibleRowCount()) {
      Invalidate();
      whole = true;
    } else {
      // The rows' area only: below the last row the grid stays blank.
      TRect rows = BoxRect({FixedCols(), titleOffset_, ColCount() - 1, RowCount() - 1});
      rows.Left = 0;
      rows.Right = ClientRect().Right;
      // Rows move by their height plus the line width. A shift of 2 with 18-pixel rows and 1-pixel
      // lines scrolls the area up 38 pixels.
      const int pitch = DefaultRowHeight() + (options_.Contains(dgRowLines) ? GridLineWidth() : 0);
      if (!IsRectEmpty(rows)) ScrollWindow(Handle(), 0, -pitch * Distance, &rows, &rows);
      if (options_.Contains(dgIndicator)) InvalidateIndicatorRow();
      InvalidateRow(Row());
    }
    // With the editor always shown, it reopens on the new current cell unless that cell is a memo
    // or a VX control.
    if (options_.Contains(dgAlwaysShowEditor) && !IsVXControl(Col(), Row()) && !IsMemoField(Col(), Row())) ShowEditor();
    if (whole) return;
  }
  if (!tabWrap_ && Visible()) Update();
  if (Distance != 0) DoTopRowChanged();
}

void TvxCustomDBGrid::TimedScroll(TGridScrollDirection Direction) {
  if (!dataLink_->Active()) return;
  TDataSet* ds = dataLink_->DataSet();
  // Dragging past the top moves to the record just before the first buffered one; past the bottom,
  // to the one just after the last. With active record 3 of 10, that is MoveBy(-4) or MoveBy(7).
  if (Direction.Contains(sdUp)) ds->MoveBy(-dataLink_->ActiveRecord() - 1);
  else if (Direction.Contains(sdDown)) ds->MoveBy(dataLink_->RecordCount() - dataLink_->ActiveRecord());
  else TCustomGrid::TimedScroll(Direction);
}

// ---------------------------------------------------------------- mouse and focus

bool TvxCustomDBGrid::AcquireFocus() {
  // Returns true without trying when acquireFocus_ is off, the grid cannot take focus, or at
  // design time.
  if (!acquireFocus_ || !CanFocus() || ComponentState().Contains(csDesigning)) return true;
  if (!Focused() && !(InplaceEditor() && InplaceEditor()->Focused())) SetFocus();
  // True when the grid or its editor ended up with focus.
  return Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

void TvxCustomDBGrid::PressTitleButton(TMouseButton Button, int X, int Y) {
  // Marks the pressed title cell and repaints it as pressed; MouseUp raises the click only when
  // the release is on the same cell.
  if (!titleButtons_ || Button != mbLeft || ComponentState().Contains(csDesigning)) return;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < 0 || cell.Y >= titleOffset_) return;
  pressedCol_ = cell.X;
  pressedRow_ = cell.Y;
  InvalidateCell(cell.X, cell.Y);
}

void TvxCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The token shows whether the grid still exists after calls that may run other code, such as
  // focus changes, record moves and handlers.
  auto alive = LifeToken();
  if (!AcquireFocus() || !*alive) return;
  auto pressEvent = [&] {
    if (!OnMouseDown) return;
    // The grid repaints before OnMouseDown runs.
    Repaint();
    OnMouseDown(this, Button, Shift, X, Y);
  };
  if (Button == mbLeft && Shift.Contains(ssDouble)) {
    DblClick();
    return;
  }
  // Pending text is stored before the platform starts a column resize.
  if (InSizingZone(X, Y)) {
    dataLink_->UpdateData();
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < 0) return pressEvent();
  if (cell.Y < titleOffset_) {
    PressTitleButton(Button, X, Y);
    // The platform's column drag raises the press event itself, so pressEvent is not called on
    // that path.
    if (ComponentState().Contains(csDesigning) || options_.Contains(dgColumnResize)) {
      // The platform's column drag raises the press event itself.
      TCustomGrid::MouseDown(Button, Shift, X, Y);
      return;
    }
    return pressEvent();
  }
  if (!dataLink_->Active()) return pressEvent();
  // A click on the current cell opens the editor; any other cell moves the column, then the
  // record.
  if (cell.X == Col() && cell.Y == Row() && !IsVXControl(cell.X, cell.Y) && !IsMemoField(cell.X, cell.Y)) {
    ShowEditor();
  } else {
    // While the row changes, tabWrap_ keeps MoveCol from showing the editor in the old row;
    // TScopeExit clears it again.
    if (cell.Y != Row()) tabWrap_ = true;
    {
      TScopeExit clear([this] { tabWrap_ = false; });
      if (cell.X >= FixedCols()) MoveCol(cell.X - indicatorOffset_);
    }
    if (!*alive) return;
    // The dataset moves by the row difference; a click two rows down moves two records.
    dataLink_->DataSet()->MoveBy(cell.Y - Row());
  }
  if (!*alive) return;
  // With multi-select, Ctrl or Shift toggles the record; a plain left click with msoAutoUnselect
  // selects only this record. The "selected" check-box column is left out of this.
  if (options_.Contains(dgMultiSelect) && !IsSelectedCheckbox(cell.X)) {
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)) {
      if (IsSelected()) UnselectRecord();
      else SelectRecord();
    } else if (multiSelectOptions_.Contains(msoAutoUnselect) && Button == mbLeft) {
      UnselectAll();
      SelectRecord();
    }
  }
  if (options_.Contains(dgMultiSelect) && multiSelectOptions_.Contains(msoShiftSelect) &&
      (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || multiSelectOptions_.Contains(msoAutoUnselect))) {
    // The anchor for Shift range selections is a bookmark of this record, taken after any pending
    // edit is settled.
    anchorValid_ = true;
    dataLink_->DataSet()->CheckBrowseMode();
    anchor_ = dataLink_->DataSet()->GetBookmark();
  }
  pressEvent();
}

void TvxCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeToken();
  TCustomGrid::MouseUp(Button, Shift, X, Y);
  // Nothing more to do unless a title button was pressed.
  if (!*alive || pressedCol_ < 0) return;
  const int col = pressedCol_, row = pressedRow_;
  // Cleared before the repaint, so the cell is drawn raised again.
  pressedCol_ = -1;
  InvalidateCell(col, row);
  const TGridCoord cell = MouseCoord(X, Y);
  // The click fires only when the release is on the pressed cell.
  if (cell.X == col && cell.Y == row && Y >= 0)
    if (TField* f = GetColField(col - indicatorOffset_)) DoTitleButtonClick(f->FieldName());
  pressedRow_ = -1;
}

void TvxCustomDBGrid::DoExit() {
  if (dataLink_->Active()) {
    // A value the record refuses keeps the focus here.
    TScopeFail keepFocus([this] { SetFocus(); });
    // An untouched insert is cancelled on exit when dgCancelOnExit and AllowCancelOnExit agree;
    // otherwise pending text is stored. A failure there takes the focus back through TScopeFail.
    if (options_.Contains(dgCancelOnExit) && UntouchedInsert() && AllowCancelOnExit()) dataLink_->DataSet()->Cancel();
    else dataLink_->UpdateData();
  }
  TCustomGrid::DoExit();
}

// ---------------------------------------------------------------- columns moved and sized

void TvxCustomDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // The event and the Selected list use data-column indexes, without the indicator.
  const int from = FromIndex - indicatorOffset_, to = ToIndex - indicatorOffset_;
  if (!useTFields_) {
    // In Selected mode the line moves to its new place and the grid relays out. In UseTFields mode
    // the dataset's field order changes instead.
    if (from >= 0 && to >= 0 && from < selected_->Count() && to < selected_->Count()) {
      const std::string line = selected_->Strings(from);
      selected_->Delete(from);
      selected_->Insert(to, line);
    }
    LayoutChanged();
  } else if (dataLink_->Active() && GetFieldCount() > 0) {
    TField* a = GetFields(from);
    TField* b = GetFields(to);
    if (a && b) a->SetIndex(b->Index());
  }
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TvxCustomDBGrid::ColWidthsChanged() {
  TCustomGrid::ColWidthsChanged();
  // Widths set by the layout itself (inLayout_) are not written back; user sizing is, while the
  // link is active.
  if (inLayout_ || !updateFields_ || !dataLink_->Active() || !HandleAllocated()) return;
  {
    // The lock makes any LayoutChanged during the write-back return at once; a single
    // LayoutChanged follows afterwards.
    ++layoutLock_;
    TScopeExit unlock([this] { --layoutLock_; });
    TCanvas* c = Canvas();
    c->SetFont(Font());
    // Some fonts measure "0" as nothing; one pixel keeps the division sound.
    const int cw = std::max(1, c->TextWidth("0"));
    // Pixels back to characters, rounded. 74 pixels with a 7-pixel "0" gives (74 + 3 - 3) / 7 =
    // 10, the inverse of SetColumnAttributes.
    auto chars = [&](int col) { return (ColWidths(col) + cw / 2 - 3) / cw; };
    if (useTFields_) {
      for (int i = 0; i < GetFieldCount() && i + indicatorOffset_ < ColCount(); ++i)
        if (TField* f = GetFields(i)) f->SetDisplayWidth(chars(i + indicatorOffset_));
    } else {
      TStringList old;
      old.Assign(selected_.get());
      for (int i = 0; i < old.Count() && i + indicatorOffset_ < ColCount(); ++i) {
        const std::vector<std::string> parts = SelectedParts(old.Strings(i));
        // Each line is rewritten as name, width and title if one was given; any parts after the
        // third are dropped.
        std::string line = parts[0] + "\t" + IntToStr(chars(i + indicatorOffset_));
        if (parts.size() > 2) line += "\t" + parts[2];
        selected_->SetStrings(i, line);
      }
    }
  }
  LayoutChanged();
}

// ---------------------------------------------------------------- TvxInplaceEdit

FW_IMPLEMENT_CLASS(TvxInplaceEdit)

TvxInplaceEdit::TvxInplaceEdit(TComponent* AOwner)
    : TInplaceEdit(AOwner), picture_(std::make_unique<TvxDBPicture>(this)) {
  // A new editor takes word wrap from the grid's options.
  if (auto* g = dynamic_cast<TvxCustomDBGrid*>(AOwner)) wordWrap_ = g->Options().Contains(dgWordWrap);
}

TvxInplaceEdit::~TvxInplaceEdit() = default;

TvxCustomDBGrid* TvxInplaceEdit::DBGrid() const { return dynamic_cast<TvxCustomDBGrid*>(Grid()); }

void TvxInplaceEdit::SetWordWrap(bool Value) {
  if (Value == wordWrap_) return;
  wordWrap_ = Value;
  // The window style depends on wordWrap_, so an existing window is recreated.
  if (HandleAllocated()) RecreateWnd();
}

void TvxInplaceEdit::CreateParams(TCreateParams& Params) {
  TInplaceEdit::CreateParams(Params);
  // Return is not wanted, so Enter reaches the grid. Borderless or wrapping editors are
  // multi-line; wrapping also drops horizontal auto-scroll so text breaks into lines.
  Params.Style &= ~(ES_WANTRETURN | ES_AUTOVSCROLL);
  if (BorderStyle() == bsNone || wordWrap_) Params.Style |= ES_MULTILINE;
  if (wordWrap_) Params.Style = (Params.Style | ES_AUTOVSCROLL) & ~ES_AUTOHSCROLL;
}

// A picture applies only when vxPictureByField enabled it for the grid editor and the mask is not
// empty.
bool TvxInplaceEdit::HavePictureMask() const { return useInGridEditor_ && !picture_->PictureMask().empty(); }

bool TvxInplaceEdit::IsValidPictureValue(const std::string& S) {
  bool valid = true;
  // Empty text counts as valid. OnCheckValue hears the result of every check.
  if (!S.empty() && HavePictureMask()) {
    std::string s = S;
    valid = TvxPictureValidator(picture_->PictureMask(), false).Picture(s, false) == prComplete;
  }
  if (TvxCustomDBGrid* g = DBGrid(); g && g->OnCheckValue) g->OnCheckValue(this, valid);
  return valid;
}

void TvxInplaceEdit::LoadPicture() {
  TvxCustomDBGrid* g = DBGrid();
  TDataSet* ds = g && g->DataSource() ? g->DataSource()->DataSet() : nullptr;
  TField* f = g ? g->SelectedField() : nullptr;
  if (!ds || !f) return;
  std::string mask;
  bool autoFill = false;
  // On entering the editor, the mask and auto-fill for the selected field are loaded, and the
  // field's current text is reported valid or not.
  vxPictureByField(ds, f->FieldName(), true, mask, autoFill, useInGridEditor_);
  picture_->SetOwnValues(mask, autoFill, false);
  IsValidPictureValue(f->Text());
}

void TvxInplaceEdit::DoEnter() {
  TInplaceEdit::DoEnter();
  LoadPicture();
}

void TvxInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  TvxCustomDBGrid* g = DBGrid();
  // Enter with Enter-to-Tab, and Ctrl+Del, go to the grid, which takes focus and handles them. The
  // key is then used up. The editor repaints only if it still exists.
  if (g &&
      ((Key == VK_RETURN && g->KeyOptions().Contains(dgEnterToTab)) || (Key == VK_DELETE && Shift.Contains(ssCtrl)))) {
    auto alive = LifeToken();
    if (g->CanFocus()) g->SetFocus();
    g->KeyDown(Key, Shift);
    Key = 0;
    if (*alive) Invalidate();
    return;
  }
  TInplaceEdit::KeyDown(Key, Shift);
}

void TvxInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  TvxCustomDBGrid* g = DBGrid();
  // Mirrors KeyPress, so the key-up of Enter reads as Tab.
  if (g && Key == VK_RETURN && g->KeyOptions().Contains(dgEnterToTab)) Key = VK_TAB;
  const Word key = Key;
  TInplaceEdit::KeyUp(Key, Shift);
  // Delete changes the text, so it is checked again afterwards.
  if (key == VK_DELETE && g && g->OnCheckValue) IsValidPictureValue(Text());
}

void TvxInplaceEdit::KeyPress(TChar& Key) {
  TvxCustomDBGrid* g = DBGrid();
  if (g && Key == 13 && g->KeyOptions().Contains(dgEnterToTab)) Key = 9;
  auto alive = LifeToken();
  const TChar typed = Key;
  // The picture decides about printable keys; the platform only whether the
  // cell may change at all.
  if (!HavePictureMask() || typed < 32) {
    TInplaceEdit::KeyPress(Key);
    // After a backspace, the text it leaves is predicted and checked for OnCheckValue.
    if (!*alive || !HavePictureMask() || typed != 8 || Key == 0) return;
    if (g && g->OnCheckValue) {
      TChars t = Utf8ToChars(Text());
      const int caret = std::clamp(SelStart(), 0, static_cast<int>(t.size()));
      // The character before the caret goes: "123" with the caret at 2 gives "13". Any selection
      // is not taken into account.
      if (caret > 0) t.erase(static_cast<std::size_t>(caret - 1), 1);
      IsValidPictureValue(CharsToUtf8(t));
    }
    return;
  }
  // Printable keys under a mask need the field to accept the character and the record to become
  // editable.
  if (g && !g->CanEditAcceptKey(Key)) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  if (g && !g->CanEditModify()) {
    Key = 0;
    return;
  }
  const TChars text = Utf8ToChars(Text());
  const int oldLen = static_cast<int>(text.size());
  const int caret = std::clamp(SelStart(), 0, oldLen);
  const int selLen = std::clamp(SelLength(), 0, oldLen - caret);
  // The typed key replaces the selection: "AB" with the caret at 1 gives "AXB", or "AX" when "B"
  // was selected.
  TChars prospective = text.substr(0, static_cast<std::size_t>(caret));
  prospective += Key;
  prospective += text.substr(static_cast<std::size_t>(caret + selLen));
  const int proLen = static_cast<int>(prospective.size());
  // An over-long result is refused only when it would grow the text.
  if (MaxLength() > 0 && proLen > MaxLength() && proLen > oldLen) {
    Key = 0;
    return;
  }
  std::string s = CharsToUtf8(prospective);
  const bool autoFill = picture_->AutoFill();
  const TvxPicResult result = TvxPictureValidator(picture_->PictureMask(), autoFill).Picture(s, autoFill);
  const bool allSelected = oldLen > 0 && selLen >= oldLen;
  auto check = [&](bool valid) {
    if (g && g->OnCheckValue) g->OnCheckValue(this, valid);
  };
  switch (result) {
    case prComplete:
    case prIncomplete: {
      // The validator may change the text, for example through auto-fill, so the caret moves by
      // the growth. A 3-character text becoming 5 with the caret at 3 puts the caret at 5.
      const int newLen = static_cast<int>(Utf8ToChars(s).size());
      const int growth = newLen - oldLen;
      SetText(s);
      if (g) g->SetEditText(g->Col(), g->Row(), Text());
      int at = caret + growth;
      // With everything selected, the caret goes to the end; a complete result that did not grow
      // moves one past the old caret.
      if (allSelected) at = newLen;
      else if (result == prComplete && growth <= 0) at = caret + 1;
      SetSelStart(std::clamp(at, 0, newLen));
      SetSelLength(0);
      Key = 0;
      check(result == prComplete);
      break;
    }
    case prError:
      // An invalid key inside the text goes to the platform and is reported invalid; at the end of
      // the text it is refused with a beep.
      if (caret + selLen < oldLen) {
        TInplaceEdit::KeyPress(Key);
        check(false);
      } else {
        Key = 0;
        MessageBeep(0);
      }
      break;
    default:
      // Any other result leaves the key to the platform and reports it as valid.
      TInplaceEdit::KeyPress(Key);
      check(true);
      break;
  }
}

void TvxInplaceEdit::WMPaste(TMessage& Message) {
  TInplaceEdit::WMPaste(Message);
  if (TvxCustomDBGrid* g = DBGrid()) {
    // Pasting starts editing and marks the link modified so the pasted text is stored.
    g->Edit();
    g->DataLink()->Modified();
  }
}

void TvxInplaceEdit::FontChanged() {
  TInplaceEdit::FontChanged();
  // A borderless editor keeps its text 2 pixels in from the left and top. EM_SETRECTNP sets the
  // formatting rectangle without redrawing.
  TRect r = BorderStyle() == bsNone ? Rect(2, 2, ClientWidth() - 1, ClientHeight())
                                    : Rect(0, 0, ClientWidth() - 1, ClientHeight());
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

}  // namespace vx
