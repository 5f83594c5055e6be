// The cell grid: geometry, painting, keys, mouse and scroll bars.
#include "Grids.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <algorithm>

#include "Forms.h"
#include "QtControls.h"
#include "Scope.h"
#include "Text.h"

namespace fw {

// Implements a scrolling cell grid on a Qt scroll area: sizes, hit tests, painting, keyboard and
// mouse navigation, column sizing and moving, and the scroll bars. All cell geometry comes from
// TAxis, which Axis() builds on demand from the current counts, fixed counts, first scrolled cell,
// line width and extents, so a geometry result reflects the state at the time of the call. The
// current cell and the anchor form the selection, and topLeft_ is the first scrolling cell shown.
// Moves go through MoveColRow or MoveAnchor, then ClampInView and MoveTopLeft; TopLeftMoved moves
// the pixels and the scroll bars, and SelectionMoved repaints the old and new selection. Mouse
// drags are a gridState_ machine that MouseDown starts, MouseMove updates and MouseUp or
// EndGridState ends, and Dispatch routes the window messages to their handlers.
FW_IMPLEMENT_CLASS(EInvalidGridOperation)
FW_IMPLEMENT_CLASS(TCustomGrid)

namespace {

// Timer id for auto-scrolling while a selection drag is outside the scrolling cells; WMTimer
// ignores any other id.
constexpr unsigned kScrollTimer = 1;
// Interval of that timer: each tick moves the anchor by at most one cell in each direction.
constexpr unsigned kScrollTimerMs = 60;
// How near a column's edge a press in a fixed row sizes the column.
constexpr int kSizingZone = 3;
// Smallest width a mouse drag can give a column, both for the sizing line and for the width set on
// release.
constexpr int kMinColWidth = 2;
// The colour of drawn lines next to fixed cells; kLineColor is the colour of drawn lines between
// scrolling cells.
constexpr TColor kFixedLineColor = clBlack;
constexpr TColor kLineColor = clSilver;

// The viewport is the client area; the grid paints all of it and moves its
// cells itself, so Qt neither fills nor scrolls it.
class TGridWidget : public TBridgedScroll<QAbstractScrollArea> {
public:
  // The scroll area's bars are handed to the grid, which sets their ranges and positions in
  // UpdateScrollRange and UpdateScrollPos.
  TGridWidget(TCustomGrid* grid, QWidget* parent) : TBridgedScroll<QAbstractScrollArea>(grid, parent) {
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    OwnScrollBars(this, grid);
  }

protected:
  // Left empty so Qt does not shift the viewport when a bar moves; TopLeftMoved moves the pixels
  // itself.
  void scrollContentsBy(int, int) override {}
};

}  // namespace

// ---------------------------------------------------------------- geometry

// One direction of the grid: the columns (left to right) or the rows.
struct TCustomGrid::TAxis {
  // The number of cells on this axis; indexes run from 0 to Count - 1.
  int Count = 0;
  // Cells 0..Fixed-1 always show first and never scroll.
  int Fixed = 0;
  int First = 0;  // the first scrolling cell shown
  int View = 0;   // the client area's extent
  int Line = 0;   // the grid line after each cell
  int Default = 0;
  // Points at the grid's own width or height list; an empty list means every cell has the Default
  // extent, otherwise it holds Count entries.
  const std::vector<int>* Extents = nullptr;

  // Extent is the cell without its line, Pitch the cell plus the line after it.
  int Extent(int i) const { return Extents->empty() ? Default : (*Extents)[static_cast<std::size_t>(i)]; }
  int Pitch(int i) const { return Extent(i) + Line; }
  // Pixels taken by the fixed cells, lines included; with 1 fixed cell of 64 and a line of 1 this
  // is 65.
  int FixedExtent() const {
    int p = 0;
    for (int i = 0; i < Fixed && i < Count; ++i) p += Pitch(i);
    return p;
  }
  // Where cell i starts, shown or not (a scrolled-out cell starts before the
  // scrolling part).
  int Pos(int i) const {
    int p = 0;
    if (i < Fixed) {
      for (int j = 0; j < i; ++j) p += Pitch(j);
      return p;
    }
    p = FixedExtent();
    if (i < First) return p - 1;
    for (int j = First; j < i && p < View; ++j) p += Pitch(j);
    return p;
  }
  // A cell counts as shown only when it is fixed or between First and LastVisible, and it starts
  // inside the client area.
  bool Shown(int i) const {
    return i >= 0 && i < Count && (i < Fixed || (i >= First && i <= LastVisible())) && Pos(i) < View;
  }
  // The last cell that shows at least in part.
  int LastVisible() const {
    // With View 200, fixed extent 65 and pitch 65 from First 3, p goes 65, 130, 195, 260, so cells
    // 3, 4 and 5 show in part and 5 is returned; when nothing fits this is First - 1.
    int p = FixedExtent(), i = First;
    while (i < Count && p < View) p += Pitch(i++);
    return i - 1;
  }
  // The last cell that shows whole.
  int LastFull() const {
    // Same example: 3 ends at 129 and 4 at 194, both within 200, but 5 would end at 259, so 4 is
    // returned.
    int p = FixedExtent(), i = First;
    while (i < Count && p + Extent(i) <= View) p += Pitch(i++);
    return i - 1;
  }
  // The first scrolling cell that shows cell i whole as the last one (or
  // i itself when even it does not fit).
  int FirstToShow(int i) const {
    // With room 135 and pitch 65, FirstToShow(9) keeps 9 (64 used), adds 8 (129) and stops before
    // 7 (194 > 135), returning 8; it never returns a fixed cell.
    int room = View - FixedExtent();
    int first = i;
    int used = Extent(i);
    while (first > Fixed && used + Pitch(first - 1) <= room) used += Pitch(--first);
    return std::max(first, Fixed);
  }
  // The largest First that leaves no unused room after the last cell; with only fixed cells it is
  // Fixed.
  int MaxFirst() const { return Count > Fixed ? FirstToShow(Count - 1) : Fixed; }
  // Where the cells shown end, the last one's line included.
  int End() const {
    // Fixed cells plus the scrolling cells from First until the client area is passed, so the
    // result can exceed View by part of a cell.
    int p = FixedExtent();
    for (int i = First; i < Count && p < View; ++i) p += Pitch(i);
    return p;
  }
  // The cell whose area (its line included) holds pixel p; -1 for none.
  int CellAt(int p) const {
    // Fixed cells are tested first, then the scrolling ones from First, so a pixel over a fixed
    // cell never maps to a scrolled-out cell; in the axis example, pixel 100 falls past 65 and
    // before 130, giving cell 3.
    if (p < 0 || p >= View) return -1;
    int pos = 0;
    for (int i = 0; i < Fixed && i < Count; ++i)
      if (p < (pos += Pitch(i))) return i;
    for (int i = First; i < Count; ++i)
      if (p < (pos += Pitch(i))) return i;
    return -1;
  }
  // The pixels [from, to) of the cells lo..hi that show, lines included.
  bool Span(int lo, int hi, int& from, int& to) const {
    // The range is cut to the valid cells, then to the fixed ones or the shown scrolling ones; in
    // the axis example lo 0 and hi 9 gives a 0, b 5, from 0 and to 260, which BoxRect cuts to the
    // client area.
    lo = std::max(lo, 0);
    hi = std::min(hi, Count - 1);
    int last = LastVisible();
    int a = lo < Fixed ? lo : std::max(lo, First);
    int b = hi >= First ? std::min(hi, last) : std::min(hi, Fixed - 1);
    // False when every requested cell is scrolled out, so callers get no rectangle for invisible
    // ranges.
    if (a > b || (a >= Fixed && a > last)) return false;
    from = Pos(a);
    to = Pos(b) + Pitch(b);
    return from < View;
  }
};

// A snapshot: later changes to counts, widths or topLeft_ are not seen by an axis built before
// them.
TCustomGrid::TAxis TCustomGrid::Axis(bool Horz) const {
  TAxis a;
  TRect client = ClientRect();
  if (Horz) {
    a.Count = colCount_;
    a.Fixed = fixedCols_;
    a.First = topLeft_.X;
    a.View = client.Width();
    // A line is kept in the geometry when either its fixed or its scrolling option is on, so
    // turning one off still reserves the pixels, which PaintLines then fills with the background.
    a.Line = options_.Contains(goFixedVertLine) || options_.Contains(goVertLine) ? gridLineWidth_ : 0;
    a.Default = defaultColWidth_;
    a.Extents = &colWidths_;
  } else {
    a.Count = rowCount_;
    a.Fixed = fixedRows_;
    a.First = topLeft_.Y;
    a.View = client.Height();
    a.Line = options_.Contains(goFixedHorzLine) || options_.Contains(goHorzLine) ? gridLineWidth_ : 0;
    a.Default = defaultRowHeight_;
    a.Extents = &rowHeights_;
  }
  return a;
}

// ---------------------------------------------------------------- construction

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // Capturing the mouse lets drags keep getting moves outside the control; opaque means the grid
  // paints its whole client area itself.
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks});
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// A single border becomes a sunken client edge with Ctl3D and a plain border without it; bsNone
// adds neither.
void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
}

// The widget is the scroll area defined above, so painting and scrolling are left to the grid.
TControlBridge* TCustomGrid::CreateWidget(const TCreateParams& Params) {
  auto* w = new TGridWidget(this, ParentWidgetOf(this));
  ApplyFrameStyle(w, Params);
  return w;
}

// The bars can only be set once the handle exists, so the range is computed right after creation.
void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollRange();
}

// A bar set to always show takes room from the client area here; bars shown as needed are not
// subtracted.
TRect TCustomGrid::GetClientRect() const {
  int b = BorderExtent();
  int w = Width() - 2 * b, h = Height() - 2 * b;
  if (auto* area = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this))) {
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) w -= GetSystemMetrics(SM_CXVSCROLL);
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) h -= GetSystemMetrics(SM_CYHSCROLL);
  }
  return Rect(0, 0, std::max(w, 0), std::max(h, 0));
}

// During loading the counts may not be known when the extents are read, so ReadProperty keeps them
// and they are applied here, with entries beyond the count dropped.
void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  // Widths read before the counts were: they apply now.
  for (std::size_t i = 0; i < loadedColWidths_.size() && static_cast<int>(i) < colCount_; ++i)
    SetColWidths(static_cast<int>(i), loadedColWidths_[i]);
  for (std::size_t i = 0; i < loadedRowHeights_.size() && static_cast<int>(i) < rowCount_; ++i)
    SetRowHeights(static_cast<int>(i), loadedRowHeights_[i]);
  loadedColWidths_.clear();
  loadedRowHeights_.clear();
}

// Only ColWidths and RowHeights are read here: each must be a list of integers or EReadError is
// thrown, and other names go to the base class.
bool TCustomGrid::ReadProperty(const std::string& name, const TFormValue& value) {
  bool cols = SameText(name, "ColWidths");
  if (!cols && !SameText(name, "RowHeights")) return TCustomControl::ReadProperty(name, value);
  if (value.Kind != TFormValue::vaList) throw EReadError("Invalid property value");
  std::vector<int> list;
  for (const TFormValue& v : value.List) {
    if (v.Kind != TFormValue::vaInteger) throw EReadError("Invalid property value");
    list.push_back(static_cast<int>(v.Int));
  }
  // While loading, the list is kept whole for Loaded; outside loading it applies at once.
  if (ComponentState().Contains(csLoading)) {
    (cols ? loadedColWidths_ : loadedRowHeights_) = list;
    return true;
  }
  // Entries beyond the current count are ignored; each applied entry runs SetColWidths or
  // SetRowHeights and so may repaint.
  for (std::size_t i = 0; i < list.size(); ++i) {
    int index = static_cast<int>(i);
    if (cols && index < colCount_) SetColWidths(index, list[i]);
    if (!cols && index < rowCount_) SetRowHeights(index, list[i]);
  }
  return true;
}

// ---------------------------------------------------------------- size

namespace {
// Keeps a list of extents as long as the count, new ones at the default.
void ResizeExtents(std::vector<int>& v, int count, int def) {
  // An empty list stays empty, so a grid using only the default extent keeps doing so after a
  // count change.
  if (!v.empty()) v.resize(static_cast<std::size_t>(count), def);
}
}  // namespace

// A count below 1 becomes 1, and the fixed count drops below the new count before colCount_
// changes, because SetFixedCols checks against the count.
void TCustomGrid::SetColCount(int v) {
  if (v < 1) v = 1;
  if (v == colCount_) return;
  if (v <= fixedCols_) SetFixedCols(v - 1);
  int old = colCount_;
  colCount_ = v;
  ResizeExtents(colWidths_, v, defaultColWidth_);
  // The same empty-means-default rule holds for tab stops; new columns are tab stops.
  if (!tabStops_.empty()) tabStops_.resize(static_cast<std::size_t>(v), true);
  CountsChanged(old, rowCount_);
  AfterSizeChange();
}

// Mirrors SetColCount for rows; rows have no tab stops to resize.
void TCustomGrid::SetRowCount(int v) {
  if (v < 1) v = 1;
  if (v == rowCount_) return;
  if (v <= fixedRows_) SetFixedRows(v - 1);
  int old = rowCount_;
  rowCount_ = v;
  ResizeExtents(rowHeights_, v, defaultRowHeight_);
  CountsChanged(colCount_, old);
  AfterSizeChange();
}

// Throws rather than clamps: the fixed count must stay from 0 to the count minus one.
void TCustomGrid::SetFixedCols(int v) {
  if (v < 0) throw EInvalidGridOperation("Grid index out of range");
  if (v >= colCount_) throw EInvalidGridOperation("Fixed column count must be less than column count");
  if (v == fixedCols_) return;
  fixedCols_ = v;
  // The grid starts again at its first scrolling cell.
  topLeft_ = current_ = anchor_ = {fixedCols_, fixedRows_};
  AfterSizeChange();
}

void TCustomGrid::SetFixedRows(int v) {
  if (v < 0) throw EInvalidGridOperation("Grid index out of range");
  if (v >= rowCount_) throw EInvalidGridOperation("Fixed row count must be less than row count");
  if (v == fixedRows_) return;
  fixedRows_ = v;
  topLeft_ = current_ = anchor_ = {fixedCols_, fixedRows_};
  AfterSizeChange();
}

// The counts or the fixed cells changed: the current cell, the anchor and the
// view stay within the grid.
void TCustomGrid::AfterSizeChange() {
  // Each coordinate is clamped into the scrolling cells, so after this the current cell, the
  // anchor and the top-left are never fixed cells.
  auto inside = [this](TGridCoord& c) {
    c.X = std::clamp(c.X, fixedCols_, colCount_ - 1);
    c.Y = std::clamp(c.Y, fixedRows_, rowCount_ - 1);
  };
  TGridCoord oldTopLeft = topLeft_;
  inside(current_);
  inside(anchor_);
  inside(topLeft_);
  // An editor position outside the grid is forgotten by setting both parts to -1.
  if (inplaceCol_ >= colCount_ || inplaceRow_ >= rowCount_) inplaceCol_ = inplaceRow_ = -1;
  UpdateScrollRange();
  // TopLeftChanged runs only when clamping moved the view, before the repaint and the editor
  // update.
  if (!(topLeft_ == oldTopLeft)) TopLeftChanged();
  InvalidateGrid();
  UpdateEdit();
}

// A negative default becomes 0; the per-column list is always cleared, so every column takes the
// new default.
void TCustomGrid::SetDefaultColWidth(int v) {
  if (v < 0) v = 0;
  colWidths_.clear();
  if (v == defaultColWidth_) return;
  defaultColWidth_ = v;
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
  if (v < 0) v = 0;
  rowHeights_.clear();
  if (v == defaultRowHeight_) return;
  defaultRowHeight_ = v;
  RowHeightsChanged();
}

namespace {
// Any index outside the grid reads as the default instead of throwing.
int ExtentOf(const std::vector<int>& extents, int count, int def, int index) {
  if (index < 0 || index >= count || extents.empty()) return def;
  return extents[static_cast<std::size_t>(index)];
}

// False when the extent was that already.
bool SetExtentOf(std::vector<int>& extents, int count, int def, int index, int value) {
  // Throws for an index outside the grid; negative extents become 0. Returns false when nothing
  // changes, so callers skip the repaint.
  if (index < 0 || index >= count) throw EInvalidGridOperation("Grid index out of range");
  value = std::max(value, 0);
  if (value == ExtentOf(extents, count, def, index)) return false;
  // The first change makes the list whole, every entry at the old default, before the one entry is
  // set.
  if (extents.empty()) extents.assign(static_cast<std::size_t>(count), def);
  extents[static_cast<std::size_t>(index)] = value;
  return true;
}
}  // namespace

// Reads go through ExtentOf, so an index outside the grid gives the default width; setting one
// throws instead.
int TCustomGrid::ColWidths(int Index) const { return ExtentOf(colWidths_, colCount_, defaultColWidth_, Index); }

void TCustomGrid::SetColWidths(int Index, int Value) {
  if (SetExtentOf(colWidths_, colCount_, defaultColWidth_, Index, Value)) ColWidthsChanged();
}

int TCustomGrid::RowHeights(int Index) const { return ExtentOf(rowHeights_, rowCount_, defaultRowHeight_, Index); }

void TCustomGrid::SetRowHeights(int Index, int Value) {
  if (SetExtentOf(rowHeights_, rowCount_, defaultRowHeight_, Index, Value)) RowHeightsChanged();
}

// Reads outside the grid or with no list say true; SetTabStops makes the list whole on first use,
// like the extents.
bool TCustomGrid::TabStops(int Index) const {
  if (Index < 0 || Index >= colCount_ || tabStops_.empty()) return true;
  return tabStops_[static_cast<std::size_t>(Index)];
}

void TCustomGrid::SetTabStops(int Index, bool Value) {
  if (Index < 0 || Index >= colCount_) throw EInvalidGridOperation("Grid index out of range");
  if (tabStops_.empty()) tabStops_.assign(static_cast<std::size_t>(colCount_), true);
  tabStops_[static_cast<std::size_t>(Index)] = Value;
}

// A width below 0 becomes 0; it changes both the geometry and the lines drawn, so it goes through
// AfterSizeChange.
void TCustomGrid::SetGridLineWidth(int v) {
  v = std::max(v, 0);
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  AfterSizeChange();
}

// The bar range depends on the extents, so it is recomputed before the repaint and the editor
// moves to the new cell rectangle.
void TCustomGrid::ColWidthsChanged() {
  UpdateScrollRange();
  InvalidateGrid();
  UpdateEdit();
}

void TCustomGrid::RowHeightsChanged() {
  UpdateScrollRange();
  InvalidateGrid();
  UpdateEdit();
}

// Called after a count changes with the previous counts; the base grid does nothing with them.
void TCustomGrid::CountsChanged(int, int) {}

// ---------------------------------------------------------------- where

void TCustomGrid::CheckCoord(int ACol, int ARow) const {
  // Used by setters that take a coordinate from outside; fixed cells are valid here.
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_)
    throw EInvalidGridOperation("Grid index out of range");
}

void TCustomGrid::SetCol(int v) {
  if (v != current_.X) FocusCell(v, current_.Y, true);
}

void TCustomGrid::SetRow(int v) {
  if (v != current_.Y) FocusCell(current_.X, v, true);
}

// The current cell and the anchor can be on either side of each other, so the corners are sorted;
// with row select the selection always spans every scrolling column.
TGridRect TCustomGrid::Selection() const {
  TGridRect r{std::min(current_.X, anchor_.X), std::min(current_.Y, anchor_.Y), std::max(current_.X, anchor_.X),
              std::max(current_.Y, anchor_.Y)};
  if (options_.Contains(goRowSelect)) {
    r.Left = fixedCols_;
    r.Right = colCount_ - 1;
  }
  return r;
}

// Both corners are checked before anything changes; the anchor takes the top-left corner and the
// current cell the bottom-right one.
void TCustomGrid::SetSelection(const TGridRect& v) {
  CheckCoord(v.Left, v.Top);
  CheckCoord(v.Right, v.Bottom);
  TGridRect old = Selection();
  anchor_ = {v.Left, v.Top};
  current_ = {v.Right, v.Bottom};
  SelectionMoved(old);
}

void TCustomGrid::SetTopRow(int v) {
  if (v != topLeft_.Y) MoveTopLeft(topLeft_.X, v);
}

void TCustomGrid::SetLeftCol(int v) {
  if (v != topLeft_.X) MoveTopLeft(v, topLeft_.Y);
}

// Counts only whole cells, so with a part-shown last row the count is one less than the rows seen.
int TCustomGrid::LastFullVisibleRow() const { return Axis(false).LastFull(); }

int TCustomGrid::LastFullVisibleCol() const { return Axis(true).LastFull(); }

int TCustomGrid::VisibleRowCount() const { return std::max(0, LastFullVisibleRow() - topLeft_.Y + 1); }

int TCustomGrid::VisibleColCount() const { return std::max(0, LastFullVisibleCol() - topLeft_.X + 1); }

// A cell that does not show gives an empty rectangle; the rectangle leaves out the grid line after
// the cell.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  TAxis h = Axis(true), v = Axis(false);
  if (!h.Shown(ACol) || !v.Shown(ARow)) return TRect{};
  int x = h.Pos(ACol), y = v.Pos(ARow);
  return Rect(x, y, x + h.Extent(ACol), y + v.Extent(ARow));
}

// Both parts are -1 when either axis misses, such as past the last cell or outside the client
// area.
TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  int c = Axis(true).CellAt(X), r = Axis(false).CellAt(Y);
  if (c < 0 || r < 0) return {-1, -1};
  return {c, r};
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

// Unlike CellRect, the box includes the lines and is cut to the client area, so a partly shown
// last cell still gets its visible part.
TRect TCustomGrid::BoxRect(const TGridRect& R) const {
  int l = 0, r = 0, t = 0, b = 0;
  if (!Axis(true).Span(R.Left, R.Right, l, r) || !Axis(false).Span(R.Top, R.Bottom, t, b)) return TRect{};
  TRect client = ClientRect();
  return Rect(l, t, std::min(r, client.Right), std::min(b, client.Bottom));
}

// ---------------------------------------------------------------- moving

bool TCustomGrid::SelectCell(int, int) { return true; }

// Throws for a coordinate outside the grid; SelectCell may refuse the move, and then nothing
// changes.
void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
  CheckCoord(ACol, ARow);
  if (!SelectCell(ACol, ARow)) return;
  TGridRect old = Selection();
  current_ = {ACol, ARow};
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
  // Without range select the anchor always follows the current cell, so the selection is one cell.
  if (MoveAnchor || !options_.Contains(goRangeSelect)) anchor_ = current_;
  // Row select keeps the current column at the first scrolling column after the anchor is set.
  if (options_.Contains(goRowSelect)) current_.X = fixedCols_;
  if (Show) ClampInView(current_);
  SelectionMoved(old);
}

// A handler run by the move may destroy the grid; the life token tells so and the rest is skipped.
void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
  auto alive = LifeToken();
  MoveColRow(ACol, ARow, MoveAnchor, true);
  if (!*alive) return;
  UpdateEdit();
  Click();
}

// Without range select, moving the anchor is a plain move of the current cell with the anchor.
void TCustomGrid::MoveAnchor(const TGridCoord& NewAnchor) {
  if (!options_.Contains(goRangeSelect)) return MoveColRow(NewAnchor.X, NewAnchor.Y, true, true);
  CheckCoord(NewAnchor.X, NewAnchor.Y);
  TGridRect old = Selection();
  anchor_ = NewAnchor;
  // With row select the anchor is put on the last column, so the current cell and the anchor span
  // the whole row.
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  ClampInView(NewAnchor);
  SelectionMoved(old);
}

// Does nothing before the handle exists, because the client area, and so which cells show whole,
// is not known.
void TCustomGrid::ClampInView(const TGridCoord& Coord) {
  if (!HandleAllocated()) return;
  TAxis h = Axis(true), v = Axis(false);
  TGridCoord top = topLeft_;
  // Fixed coordinates need no scrolling; a cell before the view becomes the first one, and one
  // past the last whole cell brings in just enough cells to show it whole at the end.
  if (Coord.X >= fixedCols_) {
    if (Coord.X < top.X) top.X = Coord.X;
    else if (Coord.X > h.LastFull()) top.X = std::max(top.X, h.FirstToShow(Coord.X));
  }
  if (Coord.Y >= fixedRows_) {
    if (Coord.Y < top.Y) top.Y = Coord.Y;
    else if (Coord.Y > v.LastFull()) top.Y = std::max(top.Y, v.FirstToShow(Coord.Y));
  }
  MoveTopLeft(top.X, top.Y);
}

// Both parts are clamped from the fixed count to MaxFirst, and nothing happens when the clamped
// view equals the current one.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  TGridCoord old = topLeft_;
  // The view never leaves room below the last row that another row could use.
  ALeft = std::clamp(ALeft, fixedCols_, Axis(true).MaxFirst());
  ATop = std::clamp(ATop, fixedRows_, Axis(false).MaxFirst());
  if (ALeft == old.X && ATop == old.Y) return;
  topLeft_ = {ALeft, ATop};
  TopLeftMoved(old);
}

// The bars follow first; the pixel work needs the handle, but TopLeftChanged runs in any case.
void TCustomGrid::TopLeftMoved(const TGridCoord& Old) {
  UpdateScrollPos();
  if (HandleAllocated()) {
    TRect client = ClientRect();
    TAxis h = Axis(true), v = Axis(false);
    if (Old.X == topLeft_.X) {
      // Only the rows moved: the rows below the fixed ones move their pixels
      // when part of them stays in view.
      TRect area = Rect(0, v.FixedExtent(), client.Right, client.Bottom);
      // dy sums the pitches of the rows passed, stopping once past the area; with pitch 20 and a
      // move from row 3 to row 6, dy is 60 and the rows below the fixed ones shift up by 60.
      int dy = 0;
      for (int i = std::min(Old.Y, topLeft_.Y); i < std::max(Old.Y, topLeft_.Y) && dy <= area.Height(); ++i)
        dy += v.Pitch(i);
      // Only when some of the old pixels stay in view are they moved; a jump of the area's height
      // or more repaints the area instead.
      if (dy < area.Height()) ScrollWindow(Handle(), 0, Old.Y < topLeft_.Y ? -dy : dy, &area, &area);
      else InvalidateRect(Handle(), &area, false);
    } else if (Old.Y == topLeft_.Y) {
      // The same for a horizontal move: only the part right of the fixed columns moves.
      TRect area = Rect(h.FixedExtent(), 0, client.Right, client.Bottom);
      int dx = 0;
      for (int i = std::min(Old.X, topLeft_.X); i < std::max(Old.X, topLeft_.X) && dx <= area.Width(); ++i)
        dx += h.Pitch(i);
      if (dx < area.Width()) ScrollWindow(Handle(), Old.X < topLeft_.X ? -dx : dx, 0, &area, &area);
      else InvalidateRect(Handle(), &area, false);
    } else {
      // Both directions changed, which one pixel shift cannot express, so the whole grid repaints.
      InvalidateGrid();
    }
  }
  TopLeftChanged();
}

// The editor, when open, follows the current cell to its new rectangle, which is empty once the
// cell is scrolled out.
void TCustomGrid::TopLeftChanged() {
  if (editorMode_ && inplaceEdit_) inplaceEdit_->UpdateLoc(CellRect(current_.X, current_.Y));
}

// Only the old and the new selection boxes are repainted, and nothing when the selection did not
// change.
void TCustomGrid::SelectionMoved(const TGridRect& Old) {
  if (!HandleAllocated()) return;
  TGridRect now = Selection();
  if (now == Old) return;
  InvalidateGridRect(Old);
  InvalidateGridRect(now);
}

// Both indexes are checked against the columns only; the widths and the tab stops move with their
// column.
void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  CheckCoord(FromIndex, 0);
  CheckCoord(ToIndex, 0);
  if (FromIndex == ToIndex) return;
  MoveItem(colWidths_, FromIndex, ToIndex);
  MoveItem(tabStops_, FromIndex, ToIndex);
  // The current column and the anchor stay with their columns.
  auto follow = [&](int& x) {
    if (x == FromIndex) x = ToIndex;
    else if (FromIndex < ToIndex && x > FromIndex && x <= ToIndex) --x;
    else if (FromIndex > ToIndex && x >= ToIndex && x < FromIndex) ++x;
  };
  // Example: moving column 2 to 5 puts a current column of 2 on 5 and moves 3, 4 and 5 back by
  // one; other columns keep their index.
  follow(current_.X);
  follow(anchor_.X);
  ColumnMoved(FromIndex, ToIndex);
  InvalidateGrid();
  UpdateEdit();
}

void TCustomGrid::ColumnMoved(int, int) {}

// ---------------------------------------------------------------- look

void TCustomGrid::SetOptions(TGridOptions v) {
  // Row select and always-show-editor cannot both be on: row select wins.
  if (v == options_) return;
  if (v.Contains(goRowSelect)) v.Exclude(goAlwaysShowEditor);
  TGridOptions old = options_;
  options_ = v;
  // The editor opens or closes to match the new always-show-editor setting.
  if (!editorMode_ && v.Contains(goAlwaysShowEditor)) ShowEditor();
  else if (old.Contains(goAlwaysShowEditor) && !v.Contains(goAlwaysShowEditor)) HideEditor();
  // Turning row select on snaps the current cell to the first scrolling column and the anchor with
  // it, without scrolling.
  if (v.Contains(goRowSelect) && !old.Contains(goRowSelect)) MoveColRow(current_.X, current_.Y, true, false);
  UpdateScrollRange();
  InvalidateGrid();
}

// Only the bar range is recomputed; the bars show or hide from there.
void TCustomGrid::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  UpdateScrollRange();
}

void TCustomGrid::SetDefaultDrawing(bool v) {
  if (v == defaultDrawing_) return;
  defaultDrawing_ = v;
  InvalidateGrid();
}

// The border is part of the create params, so the window is created again to change it.
void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor v) {
  if (v == fixedColor_) return;
  fixedColor_ = v;
  InvalidateGrid();
}

void TCustomGrid::FontChanged() {
  TCustomControl::FontChanged();
  InvalidateGrid();
}

void TCustomGrid::ColorChanged() {
  TCustomControl::ColorChanged();
  InvalidateGrid();
}

// With a parent form, the form's active control decides, and the in-place editor counts as the
// grid; without one, widget focus does.
bool TCustomGrid::IsActiveControl() const {
  TCustomForm* form = GetParentForm(this);
  // With no form, the grid is active when it or its editor has the focus.
  if (!form) return Focused() || (inplaceEdit_ && inplaceEdit_->Focused());
  TWinControl* active = form->ActiveControl();
  return active && (active == this || active == inplaceEdit_);
}

// ---------------------------------------------------------------- repainting

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateGridRect({ACol, ARow, ACol, ARow}); }

// Whole column and whole row, fixed cells included; InvalidateGridRect cuts them to what shows.
void TCustomGrid::InvalidateCol(int ACol) { InvalidateGridRect({ACol, 0, ACol, rowCount_ - 1}); }

void TCustomGrid::InvalidateRow(int ARow) { InvalidateGridRect({0, ARow, colCount_ - 1, ARow}); }

// Does nothing before the handle exists; the whole client area is repainted without erasing.
void TCustomGrid::InvalidateGrid() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, false);
}

// Cells that do not show give an empty box and no repaint.
void TCustomGrid::InvalidateGridRect(const TGridRect& R) {
  if (!HandleAllocated()) return;
  TRect r = BoxRect(R);
  if (!IsRectEmpty(r)) InvalidateRect(Handle(), &r, false);
}

// ---------------------------------------------------------------- painting

void TCustomGrid::PaintLines(TCanvas* c, const TRect& clip) {
  // Lines are filled rectangles in the geometry's reserved pixels, in the line colour when the
  // option draws them and in the background colour when it does not.
  TAxis h = Axis(true), v = Axis(false);
  // With both line widths 0 no pixels are reserved, so there is nothing to fill.
  if (h.Line == 0 && v.Line == 0) return;
  int right = h.End(), bottom = v.End();
  int fixedRight = h.FixedExtent(), fixedBottom = v.FixedExtent();
  // Rectangles wholly outside the clip are skipped before the brush is set.
  auto fill = [&](int l, int t, int r, int b, bool drawn, TColor line, TColor back) {
    TRect rc = Rect(l, t, r, b);
    if (rc.Right <= clip.Left || rc.Left >= clip.Right || rc.Bottom <= clip.Top || rc.Top >= clip.Bottom) return;
    c->Brush()->SetColor(drawn ? line : back);
    c->FillRect(rc);
  };
  // The fixed cells, then the scrolling cells from First to the last one that shows in part.
  auto eachShown = [](const TAxis& a, auto&& f) {
    for (int i = 0; i < a.Fixed && i < a.Count; ++i) f(i, i < a.Fixed);
    for (int i = a.First; i <= a.LastVisible(); ++i) f(i, false);
  };
  c->Brush()->SetStyle(bsSolid);
  if (h.Line > 0)
    eachShown(h, [&](int col, bool fixedCol) {
      // The line sits right after the cell's extent; its upper part crosses the fixed rows, which
      // always use the fixed line options.
      int x = h.Pos(col) + h.Extent(col);
      // Across the fixed rows, then across the scrolling ones.
      fill(x, 0, x + h.Line, fixedBottom, options_.Contains(goFixedVertLine), kFixedLineColor, fixedColor_);
      bool fixed = fixedCol;  // across the scrolling rows a fixed column's line is a fixed line
      fill(x, fixedBottom, x + h.Line, bottom,
           fixed ? options_.Contains(goFixedVertLine) : options_.Contains(goVertLine),
           fixed ? kFixedLineColor : kLineColor, fixed ? fixedColor_ : Color());
    });
  if (v.Line > 0)
    eachShown(v, [&](int row, bool fixedRow) {
      // Mirror of the vertical case: the left part crosses the fixed columns, the rest the
      // scrolling ones.
      int y = v.Pos(row) + v.Extent(row);
      fill(0, y, fixedRight, y + v.Line, options_.Contains(goFixedHorzLine), kFixedLineColor, fixedColor_);
      bool fixed = fixedRow;
      fill(fixedRight, y, right, y + v.Line, fixed ? options_.Contains(goFixedHorzLine) : options_.Contains(goHorzLine),
           fixed ? kFixedLineColor : kLineColor, fixed ? fixedColor_ : Color());
    });
}

// Paints only what meets the clip: the lines first, then each cell, then the room past the last
// cell, and last the focus rectangle.
void TCustomGrid::Paint() {
  TCanvas* c = Canvas();
  TRect clip = c->ClipRect();
  TAxis h = Axis(true), v = Axis(false);
  bool active = IsActiveControl();
  TGridRect sel = Selection();
  c->SetFont(Font());
  TColor text = Font()->Color();
  TColor color = Color();
  // By default a focused cell in the selection is not highlighted; these options highlight it
  // anyway.
  bool highlightFocused = options_.Contains(goDrawFocusSelected) || options_.Contains(goRowSelect);

  struct TShown {
    int Index, Pos, Extent;
  };
  // The cells of an axis that show and meet the clip's span [lo, hi).
  auto shown = [](const TAxis& a, int lo, int hi) {
    // pos advances over every cell visited, so positions match TAxis::Pos for shown cells while
    // only those meeting the clip are kept.
    std::vector<TShown> out;
    int pos = 0;
    auto take = [&](int i) {
      int e = a.Extent(i);
      if (pos + a.Pitch(i) > lo && pos < hi) out.push_back({i, pos, e});
      pos += a.Pitch(i);
    };
    // Scrolling cells stop at the clip's far edge as well as at the client edge, so a small clip
    // visits few cells.
    for (int i = 0; i < a.Fixed && i < a.Count && pos < a.View; ++i) take(i);
    for (int i = a.First; i < a.Count && pos < a.View && pos < hi; ++i) take(i);
    return out;
  };
  std::vector<TShown> cols = shown(h, clip.Left, clip.Right), rows = shown(v, clip.Top, clip.Bottom);

  // Lines go first so the cells, filled without their lines, do not paint over them.
  PaintLines(c, clip);
  for (const TShown& r : rows) {
    for (const TShown& col : cols) {
      TRect where = Rect(col.Pos, r.Pos, col.Pos + col.Extent, r.Pos + r.Extent);
      if (IsRectEmpty(where)) continue;
      TGridDrawState state;
      // A cell in a fixed row or column is fixed and never focused or selected.
      bool fixed = col.Index < fixedCols_ || r.Index < fixedRows_;
      if (fixed) {
        state.Include(gdFixed);
      } else {
        if (active && col.Index == current_.X && r.Index == current_.Y) state.Include(gdFocused);
        if (sel.Contains(col.Index, r.Index)) state.Include(gdSelected);
      }
      // Example: a selected cell that is also focused is highlighted only under
      // goDrawFocusSelected or goRowSelect.
      bool highlight = state.Contains(gdSelected) && (!state.Contains(gdFocused) || highlightFocused);
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(fixed ? fixedColor_ : highlight ? clHighlight : color);
      c->Font()->SetColor(highlight ? clHighlightText : text);
      // With default drawing off the brush and font are still set but no fill is made; DrawCell
      // does all the drawing.
      if (defaultDrawing_) c->FillRect(where);
      DrawCell(col.Index, r.Index, where, state);
      // Fixed cells get a raised edge only on the sides whose fixed line option is on.
      if (defaultDrawing_ && fixed && Ctl3D()) {
        unsigned sides = (options_.Contains(goFixedVertLine) ? BF_LEFT | BF_RIGHT : 0u) |
                         (options_.Contains(goFixedHorzLine) ? BF_TOP | BF_BOTTOM : 0u);
        TRect edge = where;
        if (sides) DrawEdge(c, edge, BDR_RAISEDINNER, sides);
      }
    }
  }
  // What lies beyond the last column and the last row.
  int right = h.End(), bottom = v.End();
  // Past the last column the strip takes the full clip height, and below the last row it runs only
  // to the right end of the cells.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  if (right < clip.Right) c->FillRect(Rect(std::max(right, clip.Left), clip.Top, clip.Right, clip.Bottom));
  if (bottom < clip.Bottom)
    c->FillRect(Rect(clip.Left, std::max(bottom, clip.Top), std::min(right, clip.Right), clip.Bottom));

  // No focus rectangle while the editor shows or is always shown.
  bool editing = inplaceEdit_ && inplaceEdit_->Visible();
  if (defaultDrawing_ && active && !editing &&
      !(options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor))) {
    // With row select the focus covers the scrolling part of the current row, taken from BoxRect,
    // which includes the lines; the lines are then taken back out.
    TRect focus = options_.Contains(goRowSelect) ? BoxRect({fixedCols_, current_.Y, colCount_ - 1, current_.Y})
                                                 : CellRect(current_.X, current_.Y);
    if (options_.Contains(goRowSelect) && !IsRectEmpty(focus)) {
      focus.Bottom -= v.Line;
      focus.Right = std::min(focus.Right, right - h.Line);
    }
    if (!IsRectEmpty(focus)) {
      c->Brush()->SetColor(color);
      c->DrawFocusRect(focus);
    }
  }
}

// ---------------------------------------------------------------- scroll bars

bool TCustomGrid::OwnsScrollBar(int) const { return true; }

// Runs only with a handle and never re-entered: moving the view below can come back here, and the
// scope clears the flag on exit.
void TCustomGrid::UpdateScrollRange() {
  if (!HandleAllocated() || updatingScroll_) return;
  // The flag is restored when the scope ends, also when an exception leaves the method.
  TRestoreScope updating(updatingScroll_, true);
  // A bar that comes or goes changes the room for the other: twice is enough.
  for (int pass = 0; pass < 3; ++pass) {
    TRect before = ClientRect();
    TAxis h = Axis(true), v = Axis(false);
    if (OwnsScrollBar(SB_VERT)) {
      // A bar shows only when its style allows it and the cells do not fit; the range is in
      // scrolling cells, 0 to MaxFirst minus the fixed count.
      bool bar = (scrollBars_ == ssVertical || scrollBars_ == ssBoth) && v.MaxFirst() > fixedRows_;
      SetScrollRange(Handle(), SB_VERT, 0, bar ? v.MaxFirst() - fixedRows_ : 0);
    }
    if (OwnsScrollBar(SB_HORZ)) {
      bool bar = (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && h.MaxFirst() > fixedCols_;
      SetScrollRange(Handle(), SB_HORZ, 0, bar ? h.MaxFirst() - fixedCols_ : 0);
    }
    // The loop ends as soon as setting the bars left the client area as it was.
    if (ClientRect() == before) break;
  }
  // The view never shows less than it could.
  TAxis h = Axis(true), v = Axis(false);
  // With more room, MaxFirst can drop below the current view, which then moves back so no room is
  // left unused after the last cell.
  int left = std::min(topLeft_.X, h.MaxFirst()), top = std::min(topLeft_.Y, v.MaxFirst());
  if (left != topLeft_.X || top != topLeft_.Y) MoveTopLeft(left, top);
  UpdateScrollPos();
}

// A bar's position is the first scrolling cell shown counted from the first scrolling cell, so 0
// means unscrolled.
void TCustomGrid::UpdateScrollPos() {
  if (!HandleAllocated()) return;
  if (OwnsScrollBar(SB_VERT)) SetScrollPos(Handle(), SB_VERT, topLeft_.Y - fixedRows_);
  if (OwnsScrollBar(SB_HORZ)) SetScrollPos(Handle(), SB_HORZ, topLeft_.X - fixedCols_);
}

// Bar codes become a new first cell, clamped to the fixed count and MaxFirst; Pos from the thumb
// is in bar units, so the fixed count is added back.
void TCustomGrid::ScrollBarMessage(int Bar, int Code, int Pos) {
  if (!OwnsScrollBar(Bar)) return;
  bool vert = Bar == SB_VERT;
  TAxis a = Axis(!vert);
  // A page is the whole cells shown past the first one, at least 1: with cells 3 and 4 whole and
  // First 3, a page moves by 1.
  int first = a.First, page = std::max(1, a.LastFull() - a.First);
  switch (Code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= page; break;
    case SB_PAGEDOWN: first += page; break;
    // Dragging the thumb moves the view only with thumb tracking; otherwise the move waits for the
    // thumb's release.
    case SB_THUMBTRACK:
      if (!options_.Contains(goThumbTracking)) return;
      first = Pos + a.Fixed;
      break;
    case SB_THUMBPOSITION: first = Pos + a.Fixed; break;
    case SB_TOP: first = a.Fixed; break;
    case SB_BOTTOM: first = a.MaxFirst(); break;
    default: return;
  }
  first = std::clamp(first, a.Fixed, a.MaxFirst());
  if (vert) MoveTopLeft(topLeft_.X, first);
  else MoveTopLeft(first, topLeft_.Y);
  // The bar comes back to where the view is, also when nothing moved.
  UpdateScrollPos();
}

void TCustomGrid::WMVScroll(TMessage& Message) { ScrollBarMessage(SB_VERT, Message.ScrollCode(), Message.ScrollPos()); }

void TCustomGrid::WMHScroll(TMessage& Message) { ScrollBarMessage(SB_HORZ, Message.ScrollCode(), Message.ScrollPos()); }

// The base class handles the size first, so the client area is new when the bar range and the
// editor are updated.
void TCustomGrid::WMSize(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  UpdateScrollRange();
  if (inplaceEdit_ && inplaceEdit_->Visible()) inplaceEdit_->UpdateLoc(CellRect(current_.X, current_.Y));
}

// ---------------------------------------------------------------- keys

bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

// Works on copies of the current cell and the view; both are clamped at the end, and only a change
// is applied, the view first.
void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A key zeroed by the base class or an OnKeyDown handler is done with; CanGridAcceptKey can
  // refuse it too and also zeroes it.
  if (Key == 0) return;
  if (!CanGridAcceptKey(Key, Shift)) {
    Key = 0;
    return;
  }
  TAxis h = Axis(true), v = Axis(false);
  // Pages are whole cells past the first one shown, at least 1, as with the bar's page codes.
  int pageWidth = std::max(1, h.LastFull() - topLeft_.X);
  int pageHeight = std::max(1, v.LastFull() - topLeft_.Y);
  bool rowSelect = options_.Contains(goRowSelect);
  TGridCoord cur = current_, top = topLeft_;
  // With Ctrl, arrows up and down scroll without moving the cell, left and right move a page of
  // columns, Home and End go to the corners of the scrolling cells, and Page Up and Page Down go
  // to the first or last whole row shown.
  if (Shift.Contains(ssCtrl)) {
    switch (Key) {
      case VK_UP: --top.Y; break;
      case VK_DOWN: ++top.Y; break;
      case VK_LEFT:
        if (!rowSelect) {
          cur.X -= pageWidth;
          top.X -= pageWidth;
        }
        break;
      case VK_RIGHT:
        if (!rowSelect) {
          cur.X += pageWidth;
          top.X += pageWidth;
        }
        break;
      case VK_PRIOR: cur.Y = topLeft_.Y; break;
      // With no whole row shown, LastFull is below the top row, so the top row is used.
      case VK_NEXT: cur.Y = std::max(topLeft_.Y, v.LastFull()); break;
      case VK_HOME: cur = {fixedCols_, fixedRows_}; break;
      case VK_END: cur = {colCount_ - 1, rowCount_ - 1}; break;
      default: break;
    }
  } else {
    // With row select the left and right arrows and Home and End work on rows, since the column is
    // always the first scrolling one.
    switch (Key) {
      case VK_UP: --cur.Y; break;
      case VK_DOWN: ++cur.Y; break;
      case VK_LEFT:
        if (rowSelect) --cur.Y;
        else --cur.X;
        break;
      case VK_RIGHT:
        if (rowSelect) ++cur.Y;
        else ++cur.X;
        break;
      case VK_NEXT:
        cur.Y += pageHeight;
        top.Y += pageHeight;
        break;
      case VK_PRIOR:
        cur.Y -= pageHeight;
        top.Y -= pageHeight;
        break;
      case VK_HOME:
        if (rowSelect) cur.Y = fixedRows_;
        else cur.X = fixedCols_;
        break;
      case VK_END:
        if (rowSelect) cur.Y = rowCount_ - 1;
        else cur.X = colCount_ - 1;
        break;
      // Alt+Tab is left alone, and Tab moves only under goTabs.
      case VK_TAB:
        if (options_.Contains(goTabs) && !Shift.Contains(ssAlt)) {
          bool back = Shift.Contains(ssShift);
          // The next column that Tab stops in, row after row, round to the top.
          do {
            if (back) {
              if (--cur.X < fixedCols_) {
                cur.X = colCount_ - 1;
                if (--cur.Y < fixedRows_) cur.Y = rowCount_ - 1;
              }
            } else if (++cur.X >= colCount_) {
              cur.X = fixedCols_;
              if (++cur.Y >= rowCount_) cur.Y = fixedRows_;
            }
          } while (!TabStops(cur.X) && cur.X != current_.X);
          Shift.Exclude(ssShift);  // Shift+Tab goes back, it does not select
        }
        break;
      case VK_F2: SetEditorMode(true); break;
      default: break;
    }
  }
  // Clamped like MoveTopLeft does, so a page key at the end does not move the view past MaxFirst.
  top.X = std::clamp(top.X, fixedCols_, h.MaxFirst());
  top.Y = std::clamp(top.Y, fixedRows_, v.MaxFirst());
  if (!(top == topLeft_)) MoveTopLeft(top.X, top.Y);
  // The cell is kept within the scrolling cells; with Shift held and range select the anchor
  // stays, so the selection grows.
  cur.X = std::clamp(cur.X, fixedCols_, colCount_ - 1);
  cur.Y = std::clamp(cur.Y, fixedRows_, rowCount_ - 1);
  if (!(cur == current_)) FocusCell(cur.X, cur.Y, !Shift.Contains(ssShift));
}

// The base class runs first, so a handler that zeroes the key stops the editor toggle.
void TCustomGrid::KeyPress(TChar& Key) {
  TCustomControl::KeyPress(Key);
  // Enter opens and closes the editor.
  if (Key == 13 && options_.Contains(goEditing) && !options_.Contains(goAlwaysShowEditor)) {
    if (editorMode_) HideEditor();
    else SetEditorMode(true);
    Key = 0;
  }
}

// Backspace and every code from space up except delete count as typing; when the editor did not
// open, the character goes on to the base class.
void TCustomGrid::WMChar(TMessage& Message) {
  auto ch = static_cast<TChar>(Message.WParam);
  // A typing key opens the editor with the character.
  if (options_.Contains(goEditing) && !options_.Contains(goRowSelect) && (ch == 8 || (ch >= 32 && ch != 127))) {
    ShowEditorChar(ch);
    if (inplaceEdit_ && inplaceEdit_->Visible()) return;
  }
  TCustomControl::Dispatch(Message);
}

// Arrows are always wanted; with row select the grid asks for nothing more, otherwise Tab with
// goTabs and characters with goEditing.
void TCustomGrid::WMGetDlgCode(TMessage& Message) {
  Message.Result = DLGC_WANTARROWS;
  if (options_.Contains(goRowSelect)) return;
  if (options_.Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
  if (options_.Contains(goEditing)) Message.Result |= DLGC_WANTCHARS;
}

// ---------------------------------------------------------------- focus

void TCustomGrid::WMSetFocus(TMessage& Message) {
  // The selection is drawn differently when the grid is active, so it repaints on gaining and
  // losing focus; on gaining it the editor is updated too.
  TCustomControl::Dispatch(Message);
  InvalidateGridRect(Selection());
  UpdateEdit();
}

void TCustomGrid::WMKillFocus(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  InvalidateGridRect(Selection());
}

void TCustomGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The editor is being destroyed: its pointer and position are dropped so nothing uses it
  // afterwards.
  if (Operation == opRemove && AComponent == inplaceEdit_) {
    inplaceEdit_ = nullptr;
    inplaceCol_ = inplaceRow_ = -1;
  }
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  InvalidateGridRect(Selection());
}

// The editor is hidden before the selection repaints, and the base class runs last.
void TCustomGrid::DoExit() {
  // The editor keeps its mode: it comes back with the focus.
  HideEdit();
  InvalidateGridRect(Selection());
  TCustomControl::DoExit();
}

// ---------------------------------------------------------------- mouse

int TCustomGrid::SizingColAt(int X, int Y) const {
  // Presses only in the fixed rows, and only with goColSizing, can size a column.
  if (!options_.Contains(goColSizing)) return -1;
  TAxis h = Axis(true), v = Axis(false);
  if (Y < 0 || Y >= v.FixedExtent()) return -1;
  auto near = [&](int col) {
    // The edge is the middle of the line after the column; X within kSizingZone pixels of it,
    // either side, hits. Fixed columns are tried before scrolling ones.
    int edge = h.Pos(col) + h.Extent(col) + h.Line / 2;
    return std::abs(X - edge) <= kSizingZone && CanSizeCol(col);
  };
  for (int i = 0; i < h.Fixed && i < h.Count; ++i)
    if (near(i)) return i;
  for (int i = h.First; i <= h.LastVisible(); ++i)
    if (near(i)) return i;
  return -1;
}

bool TCustomGrid::InSizingZone(int X, int Y) const { return SizingColAt(X, Y) >= 0; }

bool TCustomGrid::CanSizeCol(int) const { return true; }

// The column before which a dragged column would go, for the point X.
int TCustomGrid::MoveTargetAt(int X) const {
  // X is kept between the end of the fixed columns and the last pixel of the client area, so the
  // target is never a fixed column.
  TAxis h = Axis(true);
  int col = h.CellAt(std::clamp(X, h.FixedExtent(), std::max(h.FixedExtent(), h.View - 1)));
  // Past the last column the target is the last column shown.
  if (col < 0) col = h.LastVisible();
  return std::clamp(col, fixedCols_, colCount_ - 1);
}

// The line is drawn inverted, so drawing it twice at the same X removes it; lineShown_ tracks
// which state it is in, and it must be toggled off at the old X before lineX_ changes.
void TCustomGrid::DrawSizingLine() {
  InvertLine(this, lineX_, 0, lineX_, ClientHeight());
  lineShown_ = !lineShown_;
}

// Moving right, the line goes after the target column; moving left or onto itself, before it.
void TCustomGrid::DrawMoveLine() {
  TAxis h = Axis(true);
  int x = h.Pos(movePos_);
  if (movePos_ > moveIndex_) x += h.Pitch(movePos_);
  lineX_ = std::max(0, x - 1);
  DrawSizingLine();
}

// A press on a grid that is not active takes the focus first; if the focus went elsewhere, capture
// is released and the press ends.
void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeToken();
  if (CanFocus() && !IsActiveControl()) {
    SetFocus();
    if (!*alive) return;
    if (!IsActiveControl()) {
      SetMouseCapture(false);
      return;
    }
  }
  // A double click only raises DblClick; no selection or drag starts.
  if (Button == mbLeft && Shift.Contains(ssDouble)) {
    DblClick();
  } else if (Button == mbLeft) {
    mouse_ = {X, Y};
    // sizingOfs_ is how far the press is from the column's right edge: a press at 66 with the edge
    // at 64 gives 2, so the line starts on the edge, at 64.
    if (int col = SizingColAt(X, Y); col >= 0) {
      TAxis h = Axis(true);
      gridState_ = gsColSizing;
      sizingIndex_ = col;
      sizingOfs_ = X - (h.Pos(col) + h.Extent(col));
      sizingPos_ = X - sizingOfs_;
      lineX_ = sizingPos_;
      DrawSizingLine();
    } else if (TGridCoord cell = MouseCoord(X, Y); cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
      // Pressing the current cell of an editing grid opens the editor instead of starting a
      // selection.
      if (options_.Contains(goEditing) && cell == current_ && !options_.Contains(goAlwaysShowEditor)) {
        ShowEditor();
      } else {
        if (Shift.Contains(ssShift)) MoveAnchor(cell);
        else FocusCell(cell.X, cell.Y, true);
        if (!*alive) return;
        gridState_ = gsSelecting;
        // The timer runs while selecting so a drag held outside the scrolling cells keeps
        // scrolling; EndGridState stops it.
        SetTimer(Handle(), kScrollTimer, kScrollTimerMs);
      }
    } else if (options_.Contains(goColMoving) && cell.Y >= 0 && cell.Y < fixedRows_ && cell.X >= fixedCols_) {
      // The line shows once the mouse moves: a press alone may be a title's click.
      gridState_ = gsColMoving;
      moveIndex_ = movePos_ = cell.X;
    }
  }
  if (!*alive) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// moved compares with the last mouse point kept, which MouseDown and every move update.
void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  const bool moved = mouse_.X != X || mouse_.Y != Y;
  mouse_ = {X, Y};
  switch (gridState_) {
    // The anchor follows the cell under the mouse; without range select MoveAnchor moves the
    // current cell instead. Fixed cells and misses are ignored.
    case gsSelecting: {
      TGridCoord cell = MouseCoord(X, Y);
      if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ &&
          !(cell == (options_.Contains(goRangeSelect) ? anchor_ : current_)))
        MoveAnchor(cell);
      break;
    }
    case gsColSizing: {
      TAxis h = Axis(true);
      // The line stays at least kMinColWidth past the column's start, keeping the press offset so
      // it follows the pointer.
      int x = std::max(X - sizingOfs_, h.Pos(sizingIndex_) + kMinColWidth);
      if (x != lineX_) {
        if (lineShown_) DrawSizingLine();
        lineX_ = sizingPos_ = x;
        DrawSizingLine();
      }
      break;
    }
    case gsColMoving: {
      int target = MoveTargetAt(X);
      // The first real move shows the line even when the target has not changed yet.
      if (target != movePos_ || (!lineShown_ && moved)) {
        if (lineShown_) DrawSizingLine();
        movePos_ = target;
        DrawMoveLine();
      }
      break;
    }
    default:
      // The cursor tells where a press would size a column.
      Perform(WM_SETCURSOR, Handle(), MakeLParam(1, static_cast<int>(WM_MOUSEMOVE)));
      break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

// The drag's data is copied before EndGridState resets it to -1.
void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeToken();
  switch (gridState_) {
    case gsSelecting:
      // The last move updates the selection to the release point before the drag ends.
      MouseMove(Shift, X, Y);
      if (!*alive) return;
      EndGridState(false);
      UpdateEdit();
      Click();
      break;
    case gsColSizing: {
      int index = sizingIndex_, right = sizingPos_;
      EndGridState(false);
      TAxis h = Axis(true);
      // The new width runs from the column's start to the line, at least kMinColWidth; a release
      // at 130 with the column at 65 gives 65.
      int width = std::max(kMinColWidth, right - h.Pos(index));
      if (width != ColWidths(index)) SetColWidths(index, width);
      break;
    }
    case gsColMoving: {
      // Releasing on the starting column moves nothing.
      int from = moveIndex_, to = movePos_;
      EndGridState(false);
      if (from != to) MoveColumn(from, to);
      break;
    }
    default: break;
  }
  if (!*alive) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Removes a shown line, stops the auto-scroll timer only for a selection drag, and resets the drag
// state and indexes.
void TCustomGrid::EndGridState(bool) {
  if (lineShown_) DrawSizingLine();
  if (gridState_ == gsSelecting && HandleAllocated()) KillTimer(Handle(), kScrollTimer);
  gridState_ = gsNormal;
  sizingIndex_ = moveIndex_ = movePos_ = -1;
}

// A cancelled mode drops any drag without applying it.
void TCustomGrid::WMCancelMode(TMessage& Message) {
  if (gridState_ != gsNormal) EndGridState(true);
  TCustomControl::Dispatch(Message);
}

// Without a client widget the message is dropped; otherwise the sizing cursor shows during column
// sizing or over a sizing zone, and the default cursor elsewhere.
void TCustomGrid::WMSetCursor(TMessage& Message) {
  QWidget* client = ClientWidgetOf(this);
  if (!client) return;
  // The mouse's last place: the messages of the grid's own mouse moves keep it.
  if (gridState_ == gsColSizing || (gridState_ == gsNormal && InSizingZone(mouse_.X, mouse_.Y))) {
    client->setCursor(CursorOf(crHSplit));
    Message.Result = 1;
  } else {
    client->unsetCursor();
  }
}

// Only ticks of the scroll timer during a selection drag count.
void TCustomGrid::WMTimer(TMessage& Message) {
  if (Message.WParam != kScrollTimer || gridState_ != gsSelecting) return;
  TAxis h = Axis(true), v = Axis(false);
  TGridScrollDirection dir;
  // The mouse over the fixed cells or past the client area gives the direction; inside the
  // scrolling cells nothing scrolls.
  if (mouse_.X < h.FixedExtent()) dir.Include(sdLeft);
  else if (mouse_.X >= h.View) dir.Include(sdRight);
  if (mouse_.Y < v.FixedExtent()) dir.Include(sdUp);
  else if (mouse_.Y >= v.View) dir.Include(sdDown);
  if (!dir.Empty()) TimedScroll(dir);
}

// Steps the moving end of the selection one cell per direction, never into fixed cells or past the
// last ones; MoveAnchor then scrolls the view to it.
void TCustomGrid::TimedScroll(TGridScrollDirection Direction) {
  TGridCoord from = options_.Contains(goRangeSelect) ? anchor_ : current_;
  TGridCoord to = from;
  if (Direction.Contains(sdLeft) && to.X > fixedCols_) --to.X;
  if (Direction.Contains(sdRight) && to.X < colCount_ - 1) ++to.X;
  if (Direction.Contains(sdUp) && to.Y > fixedRows_) --to.Y;
  if (Direction.Contains(sdDown) && to.Y < rowCount_ - 1) ++to.Y;
  if (!(to == from)) MoveAnchor(to);
}

// ---------------------------------------------------------------- messages

void TCustomGrid::DefaultHandler(TMessage& Message) {
  // The grid does all its keys itself; the scroll area would scroll by them.
  if (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST) return;
  // Every other message keeps its default handling.
  TCustomControl::DefaultHandler(Message);
}

// Messages the grid handles go to their handlers; the rest go to the base class.
void TCustomGrid::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL: return WMVScroll(Message);
    case WM_HSCROLL: return WMHScroll(Message);
    case WM_SETCURSOR: return WMSetCursor(Message);
    case WM_SIZE: return WMSize(Message);
    case WM_TIMER: return WMTimer(Message);
    case WM_CHAR: return WMChar(Message);
    case WM_GETDLGCODE: return WMGetDlgCode(Message);
    case WM_SETFOCUS: return WMSetFocus(Message);
    case WM_KILLFOCUS: return WMKillFocus(Message);
    case WM_CANCELMODE: return WMCancelMode(Message);
    case WM_MOUSEWHEEL: {
      // A notch scrolls three lines, as the bar's arrows do.
      int delta = static_cast<std::int16_t>((Message.WParam >> 16) & 0xFFFF);
      // The wheel delta is the signed high word of WParam; a positive one scrolls up.
      int code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
      auto alive = LifeToken();
      // Each notch of 120 gives three line steps, and smaller deltas still give three; the loop
      // stops if a scroll destroys the grid.
      for (int i = 0; i < 3 * std::max(1, std::abs(delta) / 120) && *alive; ++i)
        Perform(WM_VSCROLL, static_cast<WPARAM>(code), 0);
      return;
    }
    default: TCustomControl::Dispatch(Message);
  }
}

}  // namespace fw
