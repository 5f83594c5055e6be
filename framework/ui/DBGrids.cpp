/*
 * Implements the data grid: a private data link turns dataset events into grid calls and remembers
 * whether the current cell holds unwritten text. TColumn items find their field by name in the
 * data source's dataset on every call, and take width, title, alignment and read-only state from
 * that field unless these are set. LayoutChanged turns the options and columns into the base
 * grid's columns, widths, tab stops and row height. UpdateRowCount sizes the link's buffer to the
 * rows that fit, so row r under the titles is buffered record r. Keys, clicks and the scroll bar
 * move the dataset's cursor, and the grid follows through the link's events.
 */
#include "DBGrids.h"
#include "DataGrid.h"

#include <algorithm>

#include "Dialogs.h"
#include "Forms.h"
#include "Scope.h"
#include "Text.h"

namespace fw {

namespace {

constexpr int kIndicatorWidth = 11;

// The constructor applies this same set, and the published Options default is built from its bits.
TDBGridOptions DefaultDBGridOptions() {
  return {dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
          dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
}

}  // namespace

// ---------------------------------------------------------------- the data link

// Hands the dataset's events to the grid and keeps whether the edited text
// of the current cell is still to go into its field.
class TDBGrid::TGridDataLink : public TDataLink {
public:
  explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}
  bool Modified() const { return modified_; }
  void SetModified() { modified_ = true; }
  // Esc: the cell's change goes first, then the record's.
  void Reset() {
    if (modified_) RecordChanged(nullptr);
    else if (DataSet()) DataSet()->Cancel();
  }

protected:
  void ActiveChanged() override { grid_->LinkActive(Active()); }
  // A changed dataset reloads everything, so text typed into the cell is dropped rather than
  // written.
  void DataSetChanged() override {
    grid_->DataChanged();
    modified_ = false;
  }
  void DataSetScrolled(int Distance) override { grid_->Scroll(Distance); }
  void EditingChanged() override { grid_->EditingChanged(); }
  void LayoutChanged() override {
    grid_->LayoutChanged();
    TDataLink::LayoutChanged();
  }
  void RecordChanged(TField* Field) override {
    grid_->RecordChanged(Field);
    modified_ = false;
  }
  // Writes only when CanEditModify flagged an edit. The flag is cleared either way, so each edit
  // reaches the field once.
  void UpdateData() override {
    if (modified_) grid_->UpdateData();
    modified_ = false;
  }

private:
  TDBGrid* grid_;
  bool modified_ = false;
};

// ---------------------------------------------------------------- columns

FW_IMPLEMENT_CLASS(TColumnTitle)

std::string TColumnTitle::Caption() const {
  // A set caption wins even when empty; otherwise the field's DisplayLabel is used, and with no
  // field the bare field name.
  if (assigned_) return caption_;
  TField* f = column_->Field();
  return f ? f->DisplayLabel() : column_->FieldName();
}

// Changed reaches TDBGridColumns::Update, which marks the columns customized unless they are being
// built.
void TColumnTitle::SetCaption(const std::string& v) {
  caption_ = v;
  assigned_ = true;
  column_->Changed(false);
}

// Sends no change notice; TColumn::RestoreDefaults sends one for the whole column.
void TColumnTitle::RestoreDefaults() {
  assigned_ = false;
  caption_.clear();
}

void TColumnTitle::Assign(const TPersistent* Source) {
  auto* t = dynamic_cast<const TColumnTitle*>(Source);
  // Anything that is not a title goes to the base class.
  if (!t) return TPersistent::Assign(Source);
  caption_ = t->caption_;
  assigned_ = t->assigned_;
  column_->Changed(false);
}

TPersistent* TColumnTitle::GetOwner() const { return column_; }

FW_PUBLISH(TColumn) {
  c.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  c.Property("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly);
  c.Property("Title", &TColumn::Title, &TColumn::SetTitle);
  c.Property("Width", &TColumn::Width, &TColumn::SetWidth);
}

// The collection hears of the new column once the column is whole.
TColumn::TColumn(TCollection* Collection) : TCollectionItem(nullptr), title_(std::make_unique<TColumnTitle>(this)) {
  SetCollection(Collection);
}

TColumn::~TColumn() = default;

TDBGrid* TColumn::Grid() const {
  // A column outside a TDBGridColumns has no grid, and so no field.
  auto* c = dynamic_cast<TDBGridColumns*>(Collection());
  return c ? c->Grid() : nullptr;
}

void TColumn::SetFieldName(const std::string& v) {
  if (v == fieldName_) return;
  fieldName_ = v;
  Changed(false);
}

TField* TColumn::Field() const {
  TDBGrid* g = Grid();
  TDataSet* ds = g && g->DataSource() ? g->DataSource()->DataSet() : nullptr;
  // The lookup runs on every call, so a field removed or renamed in the dataset gives nullptr. A
  // missing grid, data source or dataset, or an empty name, also gives nullptr.
  return ds && !fieldName_.empty() ? ds->FindField(fieldName_) : nullptr;
}

int TColumn::DefaultWidth() const {
  TDBGrid* g = Grid();
  TField* f = Field();
  // Without a grid or field the width is 64. Otherwise a DisplayWidth of 10 with a 7-pixel '0'
  // gives 74, raised to 94 when titles show and the caption is 90 pixels wide.
  if (!g || !f) return 64;
  TCanvas* c = g->Canvas();
  c->SetFont(g->Font());
  int w = f->DisplayWidth() * c->TextWidth("0") + 4;
  if (g->Options().Contains(dgTitles)) w = std::max(w, c->TextWidth(title_->Caption()) + 4);
  return w;
}

// An unset width is worked out on every call, so it follows the font and the field.
int TColumn::Width() const { return widthSet_ ? width_ : DefaultWidth(); }

void TColumn::SetWidth(int v) {
  // Negative widths become 0. The first SetWidth always notifies, even when it equals the default,
  // because the width becomes set.
  v = std::max(v, 0);
  if (widthSet_ && v == width_) return;
  width_ = v;
  widthSet_ = true;
  Changed(false);
}

bool TColumn::ReadOnly() const {
  if (readOnlySet_) return readOnly_;
  TField* f = Field();
  // An unset column is read-only when its field is read-only, calculated or a lookup; with no
  // field it is not read-only.
  return f && (f->ReadOnly() || f->Calculated() || f->Lookup());
}

void TColumn::SetReadOnly(bool v) {
  readOnly_ = v;
  readOnlySet_ = true;
  Changed(false);
}

TAlignment TColumn::Alignment() const {
  if (alignmentSet_) return alignment_;
  TField* f = Field();
  return f ? f->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment v) {
  alignment_ = v;
  alignmentSet_ = true;
  Changed(false);
}

// The field name stays; only the set flags and the title go back to following the field.
void TColumn::RestoreDefaults() {
  widthSet_ = readOnlySet_ = alignmentSet_ = false;
  title_->RestoreDefaults();
  Changed(false);
}

// Copies values and set flags but sends no notice itself; the title's Assign sends the single
// change notice for the column.
void TColumn::Assign(const TPersistent* Source) {
  auto* c = dynamic_cast<const TColumn*>(Source);
  if (!c) return TCollectionItem::Assign(Source);
  fieldName_ = c->fieldName_;
  width_ = c->width_;
  widthSet_ = c->widthSet_;
  readOnly_ = c->readOnly_;
  readOnlySet_ = c->readOnlySet_;
  alignment_ = c->alignment_;
  alignmentSet_ = c->alignmentSet_;
  title_->Assign(c->title_.get());
}

std::string TColumn::DisplayName() const { return fieldName_.empty() ? ClassName() : fieldName_; }

FW_IMPLEMENT_CLASS(TDBGridColumns)

TDBGridColumns::TDBGridColumns(TDBGrid* Grid) : TCollection(TColumn::StaticClass()), grid_(Grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return grid_; }

TCollectionItem* TDBGridColumns::CreateItem() { return new TColumn(this); }

// Changes made while building_ is set come from the grid itself and leave the state alone.
void TDBGridColumns::Update(TCollectionItem*) {
  if (building_) return;
  // Columns changed from outside are the user's from now on.
  state_ = csCustomized;
  grid_->LayoutChanged();
}

void TDBGridColumns::SetState(TDBGridColumnsState v) {
  if (v == state_) return;
  state_ = v;
  if (v == csDefault) {
    {
      // Clear would otherwise reach Update and flip the state straight back to csCustomized.
      TRestoreScope building(building_, true);
      Clear();
    }
    // Switching to csCustomized needs no rebuild, because the columns shown are kept.
    RebuildColumns();
  }
  grid_->LayoutChanged();
}

void TDBGridColumns::RestoreDefaults() {
  {
    // Each RestoreDefaults notifies; building_ keeps those notices from marking the columns
    // customized.
    TRestoreScope building(building_, true);
    for (int i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
  }
  grid_->LayoutChanged();
}

void TDBGridColumns::RebuildColumns() {
  TDataSet* ds = grid_->DataSource() ? grid_->DataSource()->DataSet() : nullptr;
  TRestoreScope building(building_, true);
  // Set widths are saved by field name, so a rebuild keeps a width the user dragged.
  std::vector<std::pair<std::string, int>> widths;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->widthSet_) widths.emplace_back(Items(i)->FieldName(), Items(i)->width_);
  Clear();
  // Without a dataset the collection is left empty; LayoutChanged still keeps one data column in
  // the grid.
  if (!ds) return;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields(i);
    if (!f->Visible()) continue;
    TColumn* c = Add();
    c->fieldName_ = f->FieldName();
    for (auto& [name, w] : widths)
      if (SameText(name, c->fieldName_)) {
        c->width_ = w;
        c->widthSet_ = true;
      }
  }
}

// ---------------------------------------------------------------- the grid

FW_PUBLISH(TDBGrid) {
  c.Property("BorderStyle", &TDBGrid::BorderStyle, &TDBGrid::SetBorderStyle).Default(bsSingle);
  c.Property("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns);
  c.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  c.Property("DefaultDrawing", &TDBGrid::DefaultDrawing, &TDBGrid::SetDefaultDrawing).Default(true);
  c.Property("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor).SetTypeName("TColor");
  c.Property("Options", &TDBGrid::Options, &TDBGrid::SetOptions)
      .Default(static_cast<std::int64_t>(DefaultDBGridOptions().ToBits()));
  c.Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false);
  c.Property("ScrollBars", &TDBGrid::ScrollBars, &TDBGrid::SetScrollBars).Default(ssBoth);
  c.Event("OnColEnter", &TDBGrid::OnColEnter);
  c.Event("OnColExit", &TDBGrid::OnColExit);
}

TDBGrid::TDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      dataLink_(std::make_unique<TGridDataLink>(this)),
      columns_(std::make_unique<TDBGridColumns>(this)) {
  // The member initializer already holds the default set, so it is cleared first. Otherwise
  // SetOptions would see no change and never pass the cell options to the base grid.
  dbOptions_ = TDBGridOptions::FromBits(0);
  SetOptions(DefaultDBGridOptions());
  // An indicator column and one data column, a title row and one data row, until LayoutChanged
  // sets the real sizes.
  SetColCount(2);
  SetRowCount(2);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::BeforeDestruction() {
  // The link lets go while the grid is whole: its leaving is an event.
  dataLink_->SetDataSource(nullptr);
  TCustomGrid::BeforeDestruction();
}

TDataSource* TDBGrid::DataSource() const { return dataLink_->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* v) {
  // The layout is redone only when LinkDataSource reports true.
  if (LinkDataSource(dataLink_.get(), v, this)) LinkActive(dataLink_->Active());
}

void TDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // Drops a data source that is being removed, so the link holds no pointer to it.
  if (Operation == opRemove && dataLink_ && AComponent == DataSource()) SetDataSource(nullptr);
}

void TDBGrid::SetOptions(TDBGridOptions v) {
  if (v == dbOptions_) return;
  dbOptions_ = v;
  // The base grid gets only the cell options that DataGridCellOptions derives from the data grid's
  // set.
  TCustomGrid::SetOptions(DataGridCellOptions(v));
  LayoutChanged();
}

void TDBGrid::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  if (v) HideEditor();
  LayoutChanged();
}

bool TDBGrid::CanEditGrid() const { return dbOptions_.Contains(dgEditing) && !readOnly_; }

void TDBGrid::Loaded() {
  TCustomGrid::Loaded();
  LayoutChanged();
}

void TDBGrid::CreateWnd() {
  TCustomGrid::CreateWnd();
  LayoutChanged();
  UpdateScrollBar();
}

void TDBGrid::FontChanged() {
  TCustomGrid::FontChanged();
  LayoutChanged();
}

// ---- layout

TField* TDBGrid::GetColField(int DataCol) const {
  // Out-of-range columns, including -1 for the indicator, and an inactive link give nullptr.
  if (DataCol < 0 || DataCol >= columns_->Count() || !dataLink_->Active()) return nullptr;
  return columns_->Items(DataCol)->Field();
}

// Gives -1 while the indicator column is current.
int TDBGrid::SelectedIndex() const { return Col() - indicatorOffset_; }

void TDBGrid::SetSelectedIndex(int v) { MoveCol(v); }

TField* TDBGrid::SelectedField() const { return GetColField(SelectedIndex()); }

void TDBGrid::SetSelectedField(TField* v) {
  if (!v) return;
  // Moves to the first column showing the field; a field with no column leaves the selection as it
  // is.
  for (int i = 0; i < columns_->Count(); ++i)
    if (columns_->Items(i)->Field() == v) return MoveCol(i);
}

void TDBGrid::LayoutChanged() {
  // Skipped while loading (Loaded calls it afterwards), while destroying, and while already
  // running, because the size changes below call back into the grid.
  if (layoutLock_ > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  ++layoutLock_;
  // The lock is released even if a step below throws.
  TScopeExit unlock([this] { --layoutLock_; });
  titleOffset_ = dbOptions_.Contains(dgTitles) ? 1 : 0;
  indicatorOffset_ = dbOptions_.Contains(dgIndicator) ? 1 : 0;
  if (columns_->State() == csDefault) columns_->RebuildColumns();
  // Keeps at least one data column, so the grid still has a cell when there are no columns.
  int dataCols = std::max(1, columns_->Count());
  // Fixed columns must stay fewer than the column count, so they are dropped before a shrink: with
  // 3 fixed and the count going to 2, FixedCols goes to 0 first.
  if (FixedCols() >= indicatorOffset_ + dataCols) SetFixedCols(0);
  SetColCount(indicatorOffset_ + dataCols);
  SetFixedCols(indicatorOffset_);
  if (indicatorOffset_) {
    SetColWidths(0, kIndicatorWidth);
    SetTabStops(0, false);
  }
  for (int i = 0; i < columns_->Count(); ++i) {
    TColumn* c = columns_->Items(i);
    TField* f = c->Field();
    SetColWidths(i + indicatorOffset_, c->Width());
    // Tab stops only on columns whose field exists and can be edited.
    SetTabStops(i + indicatorOffset_, f && !c->ReadOnly() && f->CanModify());
  }
  // A row is a line of text with a little room, and its line.
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  // A 13-pixel text height gives 17-pixel rows.
  SetDefaultRowHeight(canvas->TextHeight("Wg") + 4);
  // If the indicator column is current, the first data column becomes current instead.
  if (SelectedIndex() < 0) MoveColRow(indicatorOffset_, Row(), true, false);
  UpdateRowCount();
  InvalidateGrid();
}

void TDBGrid::UpdateRowCount() {
  if (inRowCountUpdate_) return;
  TRestoreScope updating(inRowCountUpdate_, true);
  // Fixed rows must be fewer than the row count, so a row is added under the title first.
  if (RowCount() <= titleOffset_) SetRowCount(titleOffset_ + 1);
  SetFixedRows(titleOffset_);
  if (dataLink_->Active() && HandleAllocated()) {
    // As many records as rows fit.
    SetRowCount(1000);
    dataLink_->SetBufferCount(std::max(1, VisibleRowCount()));
    SetRowCount(std::max(1, dataLink_->RecordCount()) + titleOffset_);
    UpdateActive();
  } else {
    SetRowCount(titleOffset_ + 1);
  }
}

int TDBGrid::RowOfRecord() const { return dataLink_->ActiveRecord() + titleOffset_; }

void TDBGrid::UpdateActive() {
  if (!dataLink_->Active() || !HandleAllocated()) return;
  // The row is clamped to the last row the grid has.
  int row = std::min(RowOfRecord(), RowCount() - 1);
  if (row != Row()) {
    MoveColRow(Col(), row, false, false);
    InvalidateIndicator();
  }
  TField* f = SelectedField();
  // The open editor is repainted only when its text no longer matches the field.
  if (EditorMode() && editText_.Differs(f)) InvalidateEditor();
}

void TDBGrid::LinkActive(bool Active) {
  if (!Active) HideEditor();
  // A new link or dataset has no record that the grid appended.
  appended_ = false;
  LayoutChanged();
  UpdateScrollBar();
}

void TDBGrid::DataChanged() {
  if (!HandleAllocated()) return;
  // appended_ lasts only while the dataset stays in insert mode.
  if (DataSource() && DataSource()->State() != dsInsert) appended_ = false;
  UpdateRowCount();
  UpdateScrollBar();
  UpdateActive();
  InvalidateEditor();
  InvalidateGrid();
}

void TDBGrid::EditingChanged() {
  if (DataSource() && DataSource()->State() != dsInsert) appended_ = false;
  InvalidateIndicator();
}

void TDBGrid::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  InvalidateRow(Row());
  TField* selected = SelectedField();
  // A nullptr Field means the whole record changed, so the editor is checked against the current
  // field.
  if ((!Field || Field == selected) && editText_.Differs(selected)) InvalidateEditor();
}

void TDBGrid::Scroll(int Distance) {
  if (!HandleAllocated()) return;
  int old = Row();
  UpdateScrollBar();
  UpdateActive();
  if (Distance != 0) {
    HideEditor();
    // The records moved under the rows: the rows that stay move their pixels.
    // Below the last row the grid stays blank: that part does not move.
    TRect rows = BoxRect({0, titleOffset_, ColCount() - 1, RowCount() - 1});
    rows.Right = ClientRect().Right;
    // This is one record's height in pixels: 17-pixel rows with 1-pixel lines give 18, so a
    // Distance of 2 moves the pixels 36 up.
    int pitch = DefaultRowHeight() + (dbOptions_.Contains(dgRowLines) ? GridLineWidth() : 0);
    // Moves of less than a window reuse the pixels and repaint the row that came in, the new
    // current row and the indicator. Larger moves repaint everything.
    if (std::abs(Distance) < VisibleRowCount() && !IsRectEmpty(rows)) {
      ScrollWindow(Handle(), 0, -pitch * Distance, &rows, &rows);
      InvalidateRow(std::clamp(old - Distance, titleOffset_, RowCount() - 1));
      InvalidateRow(Row());
      InvalidateIndicator();
    } else {
      InvalidateGrid();
    }
  }
}

void TDBGrid::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  TDataSet* ds = dataLink_->Active() ? dataLink_->DataSet() : nullptr;
  // The bar shows only when ScrollBars include vertical; otherwise its range is zeroed.
  bool bar = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
  if (!ds || !bar) {
    SetScrollRange(Handle(), SB_VERT, 0, 0);
    return;
  }
  TRect before = ClientRect();
  // A dataset without record numbers gets a five-position bar: 0 at the start, 4 at the end and 2
  // anywhere else.
  int max = 4, pos = 2;
  if (ds->IsSequenced()) {
    max = std::max(1, ds->RecordCount() - 1);
    int recNo = ds->State() == dsInsert ? -1 : ds->RecNo();
    // RecNo counts from 1: with 50 records and RecNo 10, the range is 0 to 49 and the position is
    // 9. Away from the start and end, an insert or a record number below 1 keeps the bar where it
    // is.
    pos = ds->Bof() ? 0 : ds->Eof() ? max : recNo > 0 ? recNo - 1 : GetScrollPos(Handle(), SB_VERT);
  } else {
    pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  SetScrollRange(Handle(), SB_VERT, 0, max);
  if (GetScrollPos(Handle(), SB_VERT) != pos) SetScrollPos(Handle(), SB_VERT, pos);
  // The bar took or gave room: as many records as now fit.
  if (!(ClientRect() == before)) UpdateRowCount();
}

// The vertical bar follows the dataset, so the base grid manages only the other bars.
bool TDBGrid::OwnsScrollBar(int Bar) const { return Bar != SB_VERT; }

// The indicator column cannot be resized.
bool TDBGrid::CanSizeCol(int ACol) const { return ACol >= indicatorOffset_; }

void TDBGrid::WMSize(TMessage& Message) {
  TCustomGrid::WMSize(Message);
  // Size messages caused by LayoutChanged itself are left to it.
  if (layoutLock_ == 0) {
    HideEditor();
    UpdateRowCount();
    UpdateScrollBar();
  }
}

void TDBGrid::TopLeftChanged() {
  // The rows are the records shown: they never scroll away.
  if (TopRow() != titleOffset_ && titleOffset_ < RowCount()) SetTopRow(titleOffset_);
  TCustomGrid::TopLeftChanged();
}

// ---- columns moved and sized by the user

void TDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Grid indexes become column indexes; moves involving the indicator are ignored.
  int from = FromIndex - indicatorOffset_, to = ToIndex - indicatorOffset_;
  if (from < 0 || to < 0 || from >= columns_->Count() || to >= columns_->Count()) return;
  if (columns_->State() == csDefault) {
    // The fields move: the default columns follow their order.
    TField* a = columns_->Items(from)->Field();
    TField* b = columns_->Items(to)->Field();
    // Default columns are rebuilt from field order, so the fields themselves are reordered and
    // LayoutChanged rebuilds the columns to match.
    if (a && b) a->SetIndex(b->Index());
  } else {
    columns_->Items(from)->SetIndex(to);
  }
  LayoutChanged();
}

void TDBGrid::ColWidthsChanged() {
  if (layoutLock_ == 0) {
    // Widths the user drags are stored as set widths, which rebuilds keep, without marking the
    // columns customized. During layout the widths come from the columns and are not copied back.
    TRestoreScope building(columns_->building_, true);
    for (int i = 0; i < columns_->Count() && i + indicatorOffset_ < ColCount(); ++i) {
      TColumn* c = columns_->Items(i);
      int w = ColWidths(i + indicatorOffset_);
      if (w != c->Width()) c->SetWidth(w);
    }
  }
  TCustomGrid::ColWidthsChanged();
}

// ---- painting

void TDBGrid::DrawIndicator(const TRect& R) {
  TDataSetState state = DataSource() ? DataSource()->State() : dsInactive;
  // An arrow for the current record, a text beam while it is edited, an
  // asterisk for a new one.
  TBitmap b;
  b.LoadFromResourceName(state == dsEdit ? "DBGRID_EDIT" : state == dsInsert ? "DBGRID_INSERT" : "DBGRID_ARROW");
  TCanvas* c = Canvas();
  // Black on white, ANDed on: the white takes the cell's colour.
  TScopeExit copy([c, keep = c->CopyMode()] { c->SetCopyMode(keep); });
  c->SetCopyMode(SRCAND);
  c->Draw((R.Left + R.Right - b.Width()) / 2, (R.Top + R.Bottom - b.Height()) / 2, &b);
}

void TDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  int dataCol = ACol - indicatorOffset_;
  // The title row gets captions for data columns; the indicator's title cell gets no text.
  if (ARow < titleOffset_) {
    if (dataCol >= 0 && dataCol < columns_->Count())
      c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, columns_->Items(dataCol)->Title()->Caption());
    return;
  }
  int record = ARow - titleOffset_;
  bool active = dataLink_->Active();
  if (dataCol < 0) {
    // The indicator is drawn only beside the link's active record.
    if (active && record == dataLink_->ActiveRecord()) DrawIndicator(ARect);
    return;
  }
  // The selection shows while the grid has the focus, or always with dgAlwaysShowSelection.
  bool highlight = AState.Contains(gdSelected) && (IsActiveControl() || dbOptions_.Contains(dgAlwaysShowSelection));
  c->Brush()->SetColor(highlight ? clHighlight : Color());
  c->Font()->SetColor(highlight ? clHighlightText : Font()->Color());
  // Without DefaultDrawing nothing is filled or written here.
  if (DefaultDrawing()) c->FillRect(ARect);
  TField* f = active && dataCol < columns_->Count() ? columns_->Items(dataCol)->Field() : nullptr;
  // Rows past the buffered records stay blank.
  if (!f || record >= dataLink_->RecordCount()) return;
  std::string text;
  {
    int keep = dataLink_->ActiveRecord();
    // The field reads from the link's active record, so that record is switched to this row for
    // the read. It is switched back even if DisplayText throws.
    dataLink_->SetActiveRecord(record);
    TScopeExit back([&] { dataLink_->SetActiveRecord(keep); });
    text = f->DisplayText();
  }
  if (!DefaultDrawing()) return;
  TAlignment align = columns_->Items(dataCol)->Alignment();
  int x = ARect.Left + 2;
  // In a cell from 0 to 100, 40-pixel text starts at 57 right-aligned and at 30 centred.
  if (align == taRightJustify) x = ARect.Right - 3 - c->TextWidth(text);
  else if (align == taCenter) x = (ARect.Left + ARect.Right - c->TextWidth(text)) / 2;
  c->TextRect(ARect, x, ARect.Top + 2, text);
}

void TDBGrid::InvalidateIndicator() {
  if (indicatorOffset_ && HandleAllocated()) InvalidateCol(0);
}

// ---- editing

bool TDBGrid::CanEditShow() {
  if (!TCustomGrid::CanEditShow() || !dataLink_->Active() || !CanEditGrid()) return false;
  TField* f = SelectedField();
  // Blob fields are never edited in place.
  return f && !f->IsBlob();
}

bool TDBGrid::CanEditAcceptKey(TChar Key) {
  TField* f = SelectedField();
  return dataLink_->Active() && f && f->IsValidChar(Key);
}

bool TDBGrid::CanEditModify() {
  if (readOnly_ || !dataLink_->Active() || dataLink_->ReadOnly()) return false;
  TField* f = SelectedField();
  if (!f || !f->CanModify() || columns_->Items(SelectedIndex())->ReadOnly()) return false;
  // The first keystroke puts the dataset into edit mode; if it stays out, typing is refused.
  // SetModified makes the link's UpdateData write the text later.
  dataLink_->Edit();
  if (!dataLink_->Editing()) return false;
  dataLink_->SetModified();
  return true;
}

int TDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  // Only string fields limit the text, to the field's Size; other types give 0.
  return f && f->DataType() == ftString ? f->Size() : 0;
}

std::string TDBGrid::GetEditMask(int ACol, int) {
  return TDataGridEditText::Mask(GetColField(ACol - indicatorOffset_));
}

std::string TDBGrid::GetEditText(int ACol, int) { return editText_.Load(GetColField(ACol - indicatorOffset_)); }

void TDBGrid::SetEditText(int, int, const std::string& Value) { editText_.Set(Value); }

// Called through the link only when an edit is pending.
void TDBGrid::UpdateData() { editText_.Store(SelectedField()); }

// ---- moving

void TDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TDBGrid::MoveCol(int DataCol) {
  // The pending cell text is written first; if the field refuses it, the exception leaves the
  // column unchanged.
  dataLink_->UpdateRecord();
  // Clamped to the columns: -1 becomes 0, and with no columns the target is 0.
  DataCol = std::clamp(DataCol, 0, std::max(0, columns_->Count() - 1));
  if (DataCol == SelectedIndex()) return;
  // inColExit_ stops a MoveCol made inside OnColExit from firing OnColExit again. If that handler
  // moved the column, this move is dropped.
  if (!inColExit_) {
    int before = SelectedIndex();
    {
      TRestoreScope exiting(inColExit_, true);
      ColExit();
    }
    if (SelectedIndex() != before) return;  // the handler moved on itself
  }
  MoveColRow(DataCol + indicatorOffset_, Row(), true, true);
  ColEnter();
}

bool TDBGrid::UntouchedInsert() const {
  TDataSet* ds = dataLink_->DataSet();
  // True for an inserted record with nothing written to the dataset and no pending cell text.
  return ds && ds->State() == dsInsert && !ds->Modified() && !dataLink_->Modified();
}

void TDBGrid::NextRow(bool Append) {
  TDataSet* ds = dataLink_->DataSet();
  if (UntouchedInsert()) {
    // An appended record nothing was typed into stays until it is left upwards.
    if (appended_ || ds->Eof()) return;
    ds->Cancel();
  } else {
    ds->Next();
  }
  // Appends only when Append is asked, the move reached the end in browse state, and both grid and
  // dataset allow changes. The flag lets PriorRow cancel the record.
  if (Append && ds->Eof() && ds->State() == dsBrowse && CanEditGrid() && ds->CanModify()) {
    ds->Append();
    appended_ = true;
  }
}

void TDBGrid::PriorRow() {
  TDataSet* ds = dataLink_->DataSet();
  // Up from an untouched insert that was appended or sits at the end cancels it instead of moving.
  if (UntouchedInsert() && (appended_ || ds->Eof())) ds->Cancel();
  else ds->Prior();
}

void TDBGrid::TabMove(bool Forward) {
  int count = columns_->Count();
  if (count == 0) return;
  int start = SelectedIndex(), i = start;
  for (;;) {
    i += Forward ? 1 : -1;
    if (i >= count) {
      // Wrapping forward from column 0 when column 0 is not a tab stop ends the search without
      // changing the record.
      if (!TabStops(indicatorOffset_) && start == 0) return;
      // Tab past the last column goes to the next record and may append one.
      NextRow(true);
      i = 0;
    } else if (i < 0) {
      PriorRow();
      i = count - 1;
    }
    // Coming back to the starting column means no other column is a tab stop.
    if (i == start) return;
    if (TabStops(i + indicatorOffset_)) return MoveCol(i);
  }
}

void TDBGrid::DeleteRecord() {
  TDataSet* ds = dataLink_->DataSet();
  // Nothing happens when the grid or dataset cannot be changed or there is no record.
  if (!CanEditGrid() || !ds->CanModify() || ds->IsEmpty()) return;
  if (dbOptions_.Contains(dgConfirmDelete) &&
      MessageDlg("Delete record?", mtConfirmation, mbOKCancel, 0) != mrOk)
    return;
  ds->Delete();
  HideEditor();
}

void TDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The grid's own movement is by records, not by rows.
  TCustomControl::KeyDown(Key, Shift);
  // Keys the base handler zeroed, or that CanGridAcceptKey rejects, are not acted on.
  if (Key == 0 || !dataLink_->Active() || !CanGridAcceptKey(Key, Shift)) return;
  TDataSet* ds = dataLink_->DataSet();
  bool rowSelect = dbOptions_.Contains(dgRowSelect);
  int last = columns_->Count() - 1;
  if (Shift.Contains(ssCtrl)) {
    // Ctrl keys go to DataGridCtrlKey, with the column move and delete actions passed in.
    DataGridCtrlKey(
        dataLink_.get(), dataLink_->RecordCount(), last, Key, [this](int DataCol) { MoveCol(DataCol); },
        [this] { DeleteRecord(); });
    return;
  }
  switch (Key) {
    case VK_UP: PriorRow(); break;
    case VK_DOWN: NextRow(true); break;
    case VK_LEFT:
      if (rowSelect) PriorRow();
      else MoveCol(SelectedIndex() - 1);
      break;
    case VK_RIGHT:
      if (rowSelect) NextRow(false);
      else MoveCol(SelectedIndex() + 1);
      break;
    // A page is the visible rows, at least 1.
    case VK_PRIOR: ds->MoveBy(-std::max(1, VisibleRowCount())); break;
    case VK_NEXT: ds->MoveBy(std::max(1, VisibleRowCount())); break;
    case VK_HOME:
      if (rowSelect) ds->First();
      else MoveCol(0);
      break;
    case VK_END:
      if (rowSelect) ds->Last();
      else MoveCol(last);
      break;
    case VK_TAB:
      if (!Shift.Contains(ssAlt)) TabMove(!Shift.Contains(ssShift));
      break;
    case VK_ESCAPE:
      dataLink_->Reset();
      HideEditor();
      break;
    case VK_INSERT:
      if (CanEditGrid() && ds->CanModify()) {
        ds->Insert();
        // An inserted record is not one the grid appended, so NextRow and PriorRow handle it
        // accordingly.
        appended_ = false;
      }
      break;
    case VK_F2: SetEditorMode(true); break;
    default: break;
  }
}

void TDBGrid::KeyPress(TChar& Key) {
  // Enter puts the cell's text into the record before the editor closes.
  if (Key == 13 && EditorMode()) dataLink_->UpdateRecord();
  TCustomGrid::KeyPress(Key);
}

void TDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Focus changes, record moves and column events can run user code; the token shows whether the
  // grid still exists after each one.
  auto alive = LifeToken();
  if (CanFocus() && !IsActiveControl()) {
    SetFocus();
    // If the focus did not arrive, for instance because another control kept it, the click is
    // dropped.
    if (!*alive || !IsActiveControl()) return;
  }
  TGridCoord cell = MouseCoord(X, Y);
  bool dataCell = Button == mbLeft && !Shift.Contains(ssDouble) && cell.Y >= titleOffset_ &&
                  dataLink_->Active() && !InSizingZone(X, Y);
  if (!dataCell) {
    // Column resizing is about to start, so the pending cell text is written first.
    if (Button == mbLeft && InSizingZone(X, Y)) dataLink_->UpdateRecord();
    return TCustomGrid::MouseDown(Button, Shift, X, Y);
  }
  // Clicking the current data cell opens the editor.
  if (cell.X == Col() && cell.Y == Row() && cell.X >= indicatorOffset_) {
    if (CanEditGrid()) ShowEditor();
  } else {
    // Rows map to buffered records, so the click moves the cursor by the row difference: with row
    // 3 current, clicking row 6 gives MoveBy(3).
    if (cell.Y != Row()) dataLink_->DataSet()->MoveBy(cell.Y - Row());
    if (!*alive) return;
    if (cell.X >= indicatorOffset_) MoveCol(cell.X - indicatorOffset_);
  }
  if (!*alive) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDBGrid::DoExit() {
  if (dataLink_->Active()) {
    // A value the record refuses keeps the focus here.
    TScopeFail keepFocus([this] { SetFocus(); });
    // With dgCancelOnExit an untouched insert is cancelled rather than posted.
    if (dbOptions_.Contains(dgCancelOnExit) && UntouchedInsert()) dataLink_->DataSet()->Cancel();
    else dataLink_->UpdateRecord();
  }
  TCustomGrid::DoExit();
}

void TDBGrid::WMVScroll(TMessage& Message) {
  if (!dataLink_->Active()) return;
  TDataSet* ds = dataLink_->DataSet();
  int page = std::max(1, VisibleRowCount());
  switch (Message.ScrollCode()) {
    case SB_LINEUP: PriorRow(); break;
    case SB_LINEDOWN: NextRow(false); break;
    case SB_PAGEUP: ds->MoveBy(-page); break;
    case SB_PAGEDOWN: ds->MoveBy(page); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION: {
      int pos = Message.ScrollPos();
      int min = 0, max = 0;
      GetScrollRange(Handle(), SB_VERT, &min, &max);
      // Sequenced datasets take the thumb as a record number: position 9 goes to RecNo 10. Others
      // use the five-position bar, where positions 1 and 3 move a page.
      if (pos <= min) ds->First();
      else if (pos >= max) ds->Last();
      else if (ds->IsSequenced()) ds->SetRecNo(pos + 1);
      else if (pos == 1) ds->MoveBy(-page);
      else if (pos == 3) ds->MoveBy(page);
      break;
    }
    default: return;  // the thumb being dragged, the end of a scroll
  }
  // The bar is reset from the dataset after every handled move.
  UpdateScrollBar();
}

}  // namespace fw
