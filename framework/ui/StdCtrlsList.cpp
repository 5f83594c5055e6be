// The list box and the combo box.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "Chars.h"
#include "Exceptions.h"
#include "Forms.h"
#include "QtControls.h"
#include "Scope.h"
#include "Services.h"
#include "StdCtrls.h"
#include "Text.h"

namespace fw {

// ---------------------------------------------------------------- lines

FW_IMPLEMENT_CLASS(TControlStrings)

std::string TControlStrings::Strings(int index) const {
  // Reading an index out of range goes to CheckIndex first, so only 0..Count()-1 reach the vector.
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)].Str;
}

// The line keeps its place and its object; no insert or delete notice goes out, only the
// end-of-change notice, so the control repaints or refills.
void TControlStrings::SetStrings(int index, const std::string& s) {
  CheckIndex(index, Count());
  items_[static_cast<std::size_t>(index)].Str = s;
  Done();
}

TObject* TControlStrings::Objects(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)].Obj;
}

// No notice at all: a line's object changes nothing the controls show.
void TControlStrings::SetObjects(int index, TObject* object) {
  CheckIndex(index, Count());
  items_[static_cast<std::size_t>(index)].Obj = object;
}

void TControlStrings::Insert(int index, const std::string& s) {
  // The bound is Count()+1 so that index may equal Count and the line goes at the end.
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, Item{s, nullptr});
  if (OnInserted) OnInserted(index);
  Done();
}

// Unsorted, the line is appended; Sorted, upper_bound puts it after every line that compares equal
// or lower without regard to case. Example: "apple", "Banana", "cherry" plus "banana" gives index
// 2, after "Banana", so equal lines keep the order they came in.
int TControlStrings::AddObject(const std::string& s, TObject* object) {
  int index = Count();
  if (sorted_) {
    auto it = std::upper_bound(items_.begin(), items_.end(), s,
                               [](const std::string& a, const Item& b) { return AnsiCompareText(a, b.Str) < 0; });
    index = static_cast<int>(it - items_.begin());
  }
  items_.insert(items_.begin() + index, Item{s, object});
  if (OnInserted) OnInserted(index);
  Done();
  return index;
}

// The control is told the index after the erase, so it drops the same row from its own per-row
// state.
void TControlStrings::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
  if (OnDeleted) OnDeleted(index);
  Done();
}

void TControlStrings::Clear() {
  // An empty list sends no notice, so clearing nothing does not reset the control's selection or
  // scroll.
  if (items_.empty()) return;
  items_.clear();
  if (OnReset) OnReset();
  Done();
}

// Two lines trading places is reported as a reset, so the list box drops its selection and goes
// back to the top; this happens even when both indexes are the same.
void TControlStrings::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  if (OnReset) OnReset();
  Done();
}

// Turning Sorted off keeps the present order and sends nothing; turning it on sorts at once with
// stable_sort, so lines equal without regard to case keep their order.
void TControlStrings::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  if (!v) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return AnsiCompareText(a.Str, b.Str) < 0; });
  if (OnReset) OnReset();
  Done();
}

// The insert, delete and reset notices go out at once, but inside BeginUpdate/EndUpdate the
// end-of-change notice is held in pending_, so many changes end in one OnUpdated.
void TControlStrings::Done() {
  if (UpdateCount() > 0) {
    pending_ = true;
    return;
  }
  pending_ = false;
  if (OnUpdated) OnUpdated();
}

void TControlStrings::SetUpdateState(bool updating) {
  // When the update ends with a change held, Done sends the one OnUpdated.
  if (!updating && pending_) Done();
}

// ---------------------------------------------------------------- list box

namespace {

// As wide as the list counts its bar, so that its client area is all of the viewport.
class TListBar : public QScrollBar {
public:
  TListBar() : QScrollBar(Qt::Vertical) {}
  // The bar's width is SM_CXVSCROLL, the same width GetClientRect gives back to the rows when
  // there is no bar.
  QSize sizeHint() const override { return {GetSystemMetrics(SM_CXVSCROLL), QScrollBar::sizeHint().height()}; }
};

}  // namespace

// The rows scroll by whole rows: the bar's value is the top row. The list
// paints all of its client area and moves its rows itself, so Qt neither
// fills nor scrolls it.
class TCustomListBox::TListWidget : public TBridgedScroll<QAbstractScrollArea> {
public:
  TListWidget(TCustomListBox* lb, QWidget* parent) : TBridgedScroll<QAbstractScrollArea>(lb, parent), lb_(lb) {
    // Qt's own bar is replaced by TListBar, whose width the list counts on.
    setVerticalScrollBar(new TListBar);
    // Paint fills every pixel of the client area, so Qt need not clear the viewport first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The filter sees presses on the bar before the bar itself does.
    verticalScrollBar()->installEventFilter(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sync sets syncing_ while it moves the bar, so only the user's moves come back here as
    // SetTopIndex; without it each Sync would call SetTopIndex again.
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (!syncing_) Guarded(lb_, [&] { lb_->SetTopIndex(v); });
    });
  }
  // max is the highest top row, page the whole rows shown (at least 1), value the top row; bar
  // shows or hides the bar.
  void Sync(int max, int page, int value, bool bar) {
    syncing_ = true;
    setVerticalScrollBarPolicy(bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, max);
    verticalScrollBar()->setPageStep(std::max(1, page));
    verticalScrollBar()->setValue(value);
    syncing_ = false;
  }

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A press on the bar is first sent to the control as WM_NCLBUTTONDOWN with HTVSCROLL and
    // screen coordinates.
    if (o == verticalScrollBar() && e->type() == QEvent::MouseButtonPress && Control()) {
      QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      auto alive = lb_->LifeToken();
      Guarded(lb_, [&] { lb_->Perform(WM_NCLBUTTONDOWN, HTVSCROLL, MakeLParam(g.x(), g.y())); });
      // If the handler destroyed the list, the press is eaten so the bar never acts for a control
      // that is gone.
      if (!*alive) return true;
    }
    return TBridgedScroll<QAbstractScrollArea>::eventFilter(o, e);
  }
  // Qt must not move the viewport's pixels: SetTopIndex scrolls or repaints them itself.
  void scrollContentsBy(int, int) override {}

private:
  TCustomListBox* lb_;
  bool syncing_ = false;
};

FW_PUBLISH(TCustomListBox) {
  c.Property("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(bsSingle);
  c.Property("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight).Default(false);
  c.Property("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
  c.Property("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
  c.Property("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
  c.Property("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
  c.Property("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard);
  c.Event("OnDrawItem", &TCustomListBox::OnDrawItem);
  c.Event("OnMeasureItem", &TCustomListBox::OnMeasureItem);
}

FW_IMPLEMENT_CLASS(TListBox)

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), items_(std::make_unique<TControlStrings>()) {
  // csAcceptsControls lets children lie over the rows; csOpaque matches Paint filling all of the
  // client area.
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse, csOpaque, csAcceptsControls});
  SetColor(clWindow);
  SetTabStop(true);
  clickFocus_ = true;
  // Each change to the lines reaches the list box, which keeps its selection, row heights and
  // scroll in step.
  items_->OnInserted = [this](int i) { Inserted(i); };
  items_->OnDeleted = [this](int i) { Deleted(i); };
  items_->OnReset = [this] { Reset(); };
  items_->OnUpdated = [this] { Updated(); };
  SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // WS_VSCROLL is always asked for; whether the bar shows is decided later by Layout through Sync.
  Params.Style |= WS_VSCROLL;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
}

TControlBridge* TCustomListBox::CreateWidget(const TCreateParams& Params) {
  auto* w = new TListWidget(this, ParentWidgetOf(this));
  ApplyFrameStyle(w, Params);
  return w;
}

void TCustomListBox::CreateWnd() {
  // A new widget starts with a default bar, so Layout syncs it with the present top row and count.
  TCustomControl::CreateWnd();
  Layout();
}

void TCustomListBox::FontChanged() {
  TCustomControl::FontChanged();
  // Variable rows are measured again with the new font; this also clears the selection and scroll.
  // Updated relays out since a standard row's height follows the font.
  if (style_ == lbOwnerDrawVariable) Reset();
  Updated();
}

void TCustomListBox::Loaded() {
  TCustomControl::Loaded();
  // SetBounds skips IntegralHeight while csLoading is set, so the stored height is trimmed now
  // that loading has ended.
  SetBounds(Left(), Top(), Width(), Height());
  Updated();
}

int TCustomListBox::ItemHeight() const {
  if (style_ != lbStandard) return itemHeight_;
  // lbStandard ignores itemHeight_ and uses the font's line height, at least 1; the other styles
  // use itemHeight_, which is also where a variable row's measuring starts.
  return std::max(1, QFontMetrics(Font()->QtFont()).height());
}

void TCustomListBox::SetItemHeight(int v) {
  // Zero and negative heights are ignored. For lbStandard the new value is stored but has no
  // effect until the style changes.
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  SetBounds(Left(), Top(), Width(), Height());
  Updated();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  // Reset measures variable rows or drops their heights; it also clears the selection and goes
  // back to the top.
  Reset();
  Updated();
}

void TCustomListBox::SetIntegralHeight(bool v) {
  if (v == integralHeight_) return;
  integralHeight_ = v;
  SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  // The selection flags start over all cleared; ItemIndex stays.
  selected_.assign(static_cast<std::size_t>(Count()), false);
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // With IntegralHeight the height is cut to whole rows plus the border. Example: height 100,
  // BorderExtent 2 and rows of 13: (100 - 4) / 13 = 7 rows, so 7 * 13 + 4 = 95.
  if (integralHeight_ && style_ != lbOwnerDrawVariable && !ComponentState().Contains(csLoading)) {
    int border = 2 * BorderExtent();
    int rows = std::max(0, (AHeight - border) / ItemHeight());
    AHeight = rows * ItemHeight() + border;
  }
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // settingBounds_ keeps Layout from running again when SetBounds is re-entered while it is
  // already laying out.
  if (!settingBounds_) {
    TRestoreScope setting(settingBounds_, true);
    Layout();
  }
}

// ---- rows

int TCustomListBox::RowHeight(int Index) const {
  // Rows not yet measured, and all rows of the fixed styles, get ItemHeight.
  if (style_ == lbOwnerDrawVariable && Index >= 0 && Index < static_cast<int>(heights_.size()))
    return heights_[static_cast<std::size_t>(Index)];
  return ItemHeight();
}

// Counts only whole rows: with rows of 13 and Height 30, 13 and 26 fit and 39 does not, so 2.
int TCustomListBox::RowsFrom(int Top, int Height) const {
  int rows = 0;
  for (int i = Top, y = 0; i < Count(); ++i) {
    y += RowHeight(i);
    if (y > Height) break;
    ++rows;
  }
  return rows;
}

int TCustomListBox::MaxTopIndex() const {
  // The base client rect is used, not this class's override, since that override calls back into
  // MaxTopIndex through NeedsScrollBar.
  int h = TWinControl::GetClientRect().Height();
  // Example: 10 rows of 13 in 50 pixels: 50 / 13 = 3 whole rows, so the top row goes no lower than
  // 7, which shows rows 7 to 9.
  if (style_ != lbOwnerDrawVariable) return std::max(0, Count() - h / ItemHeight());
  int top = Count(), y = 0;
  while (top > 0 && y + RowHeight(top - 1) <= h) y += RowHeight(--top);
  return std::min(top, std::max(0, Count() - 1));
}

bool TCustomListBox::NeedsScrollBar() const { return MaxTopIndex() > 0; }

TRect TCustomListBox::GetClientRect() const {
  TRect r = TWinControl::GetClientRect();
  // With no bar, its width is given back to the rows, but never past the width inside the border.
  if (!NeedsScrollBar()) r.Right += GetSystemMetrics(SM_CXVSCROLL);
  r.Right = std::max(0, std::min(r.Right, Width() - 2 * BorderExtent()));
  return r;
}

void TCustomListBox::Layout() {
  // Rows deleted or a taller control can lower the highest top row, so topIndex_ is pulled back
  // into range here.
  int top = std::clamp(topIndex_, 0, MaxTopIndex());
  bool moved = top != topIndex_;
  topIndex_ = top;
  // Before the widget is created the cast gives null and only topIndex_ is kept.
  if (auto* w = dynamic_cast<TListWidget*>(WidgetOf(this)))
    w->Sync(MaxTopIndex(), RowsFrom(topIndex_, ClientHeight()), topIndex_, NeedsScrollBar());
  if (moved) Scrolled();
}

void TCustomListBox::Updated() {
  // Callers other than Done (font, style, loading) may run during an update of the lines; the
  // layout then waits for its end.
  if (items_->UpdateCount() > 0) return;
  Layout();
  Invalidate();
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  // Height comes in as itemHeight_; without a handler the row keeps that height.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::Inserted(int Index) {
  auto at = static_cast<std::size_t>(Index);
  // The selection flags and row heights stay one per row; a measured height below 1 is raised to
  // 1.
  if (multiSelect_) selected_.insert(selected_.begin() + static_cast<std::ptrdiff_t>(at), false);
  if (style_ == lbOwnerDrawVariable) {
    int h = itemHeight_;
    MeasureItem(Index, h);
    heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(at), std::max(1, h));
  }
  // The current row and anchor move down with their lines: with ItemIndex 3, an insert at 2 makes
  // it 4, one at 5 leaves it.
  if (itemIndex_ >= Index) ++itemIndex_;
  if (anchor_ >= Index) ++anchor_;
}

void TCustomListBox::Deleted(int Index) {
  auto at = static_cast<std::ptrdiff_t>(Index);
  // The size checks keep a vector that is shorter than the row count from being erased past its
  // end.
  if (multiSelect_ && Index < static_cast<int>(selected_.size())) selected_.erase(selected_.begin() + at);
  if (style_ == lbOwnerDrawVariable && Index < static_cast<int>(heights_.size())) heights_.erase(heights_.begin() + at);
  // Deleting the current row leaves none; the anchor is dropped, not moved, when it lay at or
  // after the deleted line.
  if (itemIndex_ == Index) itemIndex_ = -1;
  else if (itemIndex_ > Index) --itemIndex_;
  if (anchor_ >= Index) anchor_ = -1;
}

void TCustomListBox::Reset() {
  itemIndex_ = anchor_ = -1;
  bool moved = topIndex_ != 0;
  topIndex_ = 0;
  // selected_ is sized only with MultiSelect; otherwise the selection is ItemIndex alone.
  selected_.assign(multiSelect_ ? static_cast<std::size_t>(Count()) : 0, false);
  heights_.clear();
  if (style_ == lbOwnerDrawVariable)
    for (int i = 0; i < Count(); ++i) {
      int h = itemHeight_;
      MeasureItem(i, h);
      heights_.push_back(std::max(1, h));
    }
  if (moved) Scrolled();
}

TRect TCustomListBox::ItemRect(int Index) const {
  // Count itself is accepted: its rect is the place just below the last row, ItemHeight tall.
  if (Index < 0 || Index > Count()) return TRect{};
  int y = 0;
  // Rows above the top get negative y: with TopIndex 2 and rows of 13, row 0 starts at -26.
  if (Index >= topIndex_)
    for (int i = topIndex_; i < Index; ++i) y += RowHeight(i);
  else
    for (int i = Index; i < topIndex_; ++i) y -= RowHeight(i);
  int h = Index < Count() ? RowHeight(Index) : ItemHeight();
  return Rect(0, y, ClientWidth(), y + h);
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  // A point outside the client area, or below the last row, finds no row.
  if (PtInRect(ClientRect(), Pos)) {
    int y = 0;
    for (int i = topIndex_; i < Count(); ++i) {
      y += RowHeight(i);
      if (Pos.Y < y) return i;
    }
  }
  return Existing ? -1 : Count();
}

void TCustomListBox::SetTopIndex(int v) {
  v = std::clamp(v, 0, MaxTopIndex());
  if (v == topIndex_) return;
  // The rows that stay in view move their pixels; only those that come in
  // are painted. Controls over the rows stay where they are: the list is
  // then painted afresh under them.
  const int dy = -ItemRect(v).Top;
  topIndex_ = v;
  Layout();
  // Pixels are moved only without child controls and when some rows stay in view; otherwise the
  // whole list is painted.
  if (HandleAllocated() && ControlCount() == 0 && std::abs(dy) < ClientHeight())
    ScrollWindow(Handle(), 0, dy, nullptr, nullptr);
  else
    Invalidate();
  Scrolled();
}

void TCustomListBox::MakeVisible(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // A row above the top becomes the top row.
  if (Index < topIndex_) return SetTopIndex(Index);
  int h = ClientHeight();
  // A row whose bottom is already in view needs no scroll.
  if (ItemRect(Index).Bottom <= h) return;
  // The lowest top row that still shows the row whole.
  int top = Index, used = RowHeight(Index);
  while (top > topIndex_ && used + RowHeight(top - 1) <= h) used += RowHeight(--top);
  SetTopIndex(top);
}

// ---- selection

bool TCustomListBox::Selected(int Index) const {
  // An index out of range throws EListError, unlike SetItemIndex.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (multiSelect_) return selected_[static_cast<std::size_t>(Index)];
  return Index == itemIndex_;
}

void TCustomListBox::SetSelected(int Index, bool v) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Without MultiSelect, selecting a row makes it ItemIndex without scrolling to it or a Click.
  if (multiSelect_) selected_[static_cast<std::size_t>(Index)] = v;
  else if (v) itemIndex_ = Index;
  else if (itemIndex_ == Index) itemIndex_ = -1;
  Invalidate();
}

int TCustomListBox::SelCount() const {
  // -1 says there is no multi-selection to count.
  if (!multiSelect_) return -1;
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetItemIndex(int v) {
  // An index out of range means no row rather than an error. A set from the program fires no Click
  // and, with MultiSelect, leaves the selection flags and anchor alone.
  if (v < -1 || v >= Count()) v = -1;
  if (v == itemIndex_) return;
  itemIndex_ = v;
  if (!multiSelect_) anchor_ = v;
  MakeVisible(v);
  Invalidate();
}

void TCustomListBox::SelectByUser(int Index, TShiftState Shift) {
  if (Index < 0 || Index >= Count()) return;
  int old = itemIndex_;
  if (multiSelect_) {
    // Shift selects the range from the anchor to the row, and the anchor stays: anchor 2 and
    // Shift+click on 5 selects rows 2 to 5 only.
    if (Shift.Contains(ssShift) && anchor_ >= 0) {
      std::fill(selected_.begin(), selected_.end(), false);
      for (int i = std::min(anchor_, Index); i <= std::max(anchor_, Index); ++i) selected_[static_cast<std::size_t>(i)] = true;
    } else if (Shift.Contains(ssCtrl)) {
      selected_[static_cast<std::size_t>(Index)] = !selected_[static_cast<std::size_t>(Index)];
      anchor_ = Index;
    } else {
      std::fill(selected_.begin(), selected_.end(), false);
      selected_[static_cast<std::size_t>(Index)] = true;
      anchor_ = Index;
    }
  }
  itemIndex_ = Index;
  if (!multiSelect_) anchor_ = Index;
  MakeVisible(Index);
  Invalidate();
  // Click fires when the current row changed, and with MultiSelect on every user selection, since
  // the set may have changed.
  if (Index != old || multiSelect_) Click();
}

void TCustomListBox::MoveBy(int Rows, TShiftState Shift) {
  if (Count() == 0) return;
  // With no current row, moving down starts at the first row and moving up at the last.
  int i = itemIndex_ < 0 ? (Rows > 0 ? 0 : Count() - 1) : itemIndex_ + Rows;
  // The clamp turns Home's -Count and End's Count into the first and last rows; Ctrl is removed so
  // keys never toggle a row.
  SelectByUser(std::clamp(i, 0, Count() - 1), Shift - TShiftState{ssCtrl});
}

int TCustomListBox::FindPrefix(int After, const std::string& Prefix) const {
  int n = Count();
  // Prefix length is in characters and CharOffset turns it into bytes in each line, so UTF-8 lines
  // compare whole characters, without regard to case.
  std::size_t len = CharLength(Prefix);
  for (int k = 1; k <= n; ++k) {
    // The search starts after After and wraps, checking After last: 5 rows and After 3 check 4, 0,
    // 1, 2, 3. With no rows the loop does not run, so there is no modulo by zero.
    int i = ((After < 0 ? -1 : After) + k) % n;
    std::string s = items_->Strings(i);
    if (AnsiSameText(s.substr(0, CharOffset(s, len)), Prefix)) return i;
  }
  return -1;
}

// ---- painting

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // OnDrawItem is used only for the owner-draw styles; otherwise the row is filled and its text
  // written 2 pixels in, with the colours Paint set.
  if (OnDrawItem && style_ != lbStandard) return OnDrawItem(this, Index, Rect, State);
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  c->TextOut(Rect.Left + 2, Rect.Top, items_->Strings(Index));
}

void TCustomListBox::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  // A pop-up list is drawn as if it had the focus: the focus stays with its opener.
  bool focusedLook = Focused() || IsPopup();
  // Only the rows the paint's region touches are drawn.
  const TRect clip = c->ClipRect();
  // i is kept after the loop to tell whether the rows ran out before the bottom.
  int y = 0, i = topIndex_;
  for (; i < Count() && y < client.Bottom && y < clip.Bottom; ++i) {
    TRect r = Rect(0, y, client.Right, y + RowHeight(i));
    y = r.Bottom;
    // Rows that end above the paint region are skipped but still counted, so y stays correct.
    if (r.Bottom <= clip.Top) continue;
    TOwnerDrawState state;
    if (Selected(i)) state.Include(odSelected);
    if (focusedLook && i == itemIndex_) state.Include(odFocused);
    if (!Enabled()) state.Include(odDisabled);
    // Font and brush are set again for each row because DrawItem or its handler may change them.
    c->SetFont(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    if (state.Contains(odSelected)) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    }
    DrawItem(i, r, state);
    // The focus rectangle is drawn after DrawItem, owner-drawn rows included.
    if (state.Contains(odFocused)) c->DrawFocusRect(r);
  }
  // Space below the last row is filled only when every row has been drawn and room is left.
  if (i >= Count() && y < client.Bottom) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(Rect(0, y, client.Right, client.Bottom));
  }
}

// ---- messages

void TCustomListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) {
    TCustomControl::Dispatch(Message);
    Invalidate();  // the focused row looks different
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TCustomListBox::DefaultHandler(TMessage& Message) {
  // The point is read for every message but used only by the mouse ones.
  TPoint p{Message.XPos(), Message.YPos()};
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // When TakeClickFocus returns false the press is dropped; a double click selects just as a
      // press does.
      if (!TakeClickFocus()) return;
      tracking_ = true;
      int i = ItemAtPos(p, true);
      // ssLeft is removed so only Shift and Ctrl shape the selection.
      if (i >= 0) SelectByUser(i, KeysToShiftState(Message.Keys()) - TShiftState{ssLeft});
      return;
    }
    case WM_MOUSEMOVE: {
      if (!tracking_ || !(Message.Keys() & MK_LBUTTON) || Count() == 0) return;
      // Dragging with the button down picks the row under the mouse, and
      // scrolls a row at a time beyond the ends.
      int i = 0;
      // Above the list the row above the top is chosen, below it the first row past the whole rows
      // shown; MakeVisible in SelectByUser then scrolls by that row.
      if (p.Y < 0) i = topIndex_ - 1;
      else if (p.Y >= ClientHeight()) i = topIndex_ + RowsFrom(topIndex_, ClientHeight());
      else i = ItemAtPos({std::clamp(p.X, 0, std::max(0, ClientWidth() - 1)), p.Y}, true);
      // Inside the area but below the last row, the last row is chosen.
      if (i < 0 && p.Y >= 0) i = Count() - 1;
      i = std::clamp(i, 0, Count() - 1);
      // With MultiSelect a drag acts as Shift, extending from the anchor.
      if (i != itemIndex_) SelectByUser(i, multiSelect_ ? TShiftState{ssShift} : TShiftState{});
      return;
    }
    case WM_LBUTTONUP: tracking_ = false; return;
    case WM_RBUTTONDOWN:
    // Right presses only take the focus; other buttons do nothing.
    case WM_RBUTTONDBLCLK: TakeClickFocus(); return;
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return;
    case WM_MOUSEWHEEL: {
      // The high word of WParam is the signed wheel delta; one notch of 120 scrolls 3 rows, so 120
      // moves the top up 3 and -240 down 6.
      int delta = static_cast<std::int16_t>((Message.WParam >> 16) & 0xFFFF);
      SetTopIndex(topIndex_ - delta / 40);
      return;
    }
    case WM_KEYDOWN: {
      TShiftState shift = KeyDataToShiftState(Message.KeyData());
      // A page is the whole rows shown less one, at least 1: 7 rows shown make 6, so one row stays
      // in view.
      int page = std::max(1, RowsFrom(topIndex_, ClientHeight()) - 1);
      switch (Message.CharCode()) {
        case VK_UP: MoveBy(-1, shift); break;
        case VK_DOWN: MoveBy(1, shift); break;
        case VK_PRIOR: MoveBy(-page, shift); break;
        case VK_NEXT: MoveBy(page, shift); break;
        case VK_HOME: MoveBy(-Count(), shift); break;
        case VK_END: MoveBy(Count(), shift); break;
        default: break;
      }
      return;
    }
    case WM_CHAR: {
      auto ch = static_cast<TChar>(Message.WParam);
      // Control characters and an empty list end the search.
      if (ch < 32 || Count() == 0) return;
      std::uint32_t now = GetTickCount();
      // A pause of over a second starts a new search; the unsigned subtraction still holds when
      // the tick count wraps.
      if (now - searchTime_ > 1000) search_.clear();
      searchTime_ = now;
      search_ += CharToUtf8(ch);
      // A first letter looks from the next row on; more letters from this one.
      int from = CharLength(search_) == 1 ? itemIndex_ : itemIndex_ - 1;
      int i = FindPrefix(from, search_);
      if (i >= 0) SelectByUser(i, {});
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return;
    // Arrows and characters come to the list rather than to the dialog's navigation.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_VSCROLL: {
      // Here a page is all the whole rows shown.
      int page = std::max(1, RowsFrom(topIndex_, ClientHeight()));
      // The low word of WParam is the scroll code, the high word the thumb position.
      switch (static_cast<int>(Message.WParam & 0xFFFF)) {
        case SB_LINEUP: SetTopIndex(topIndex_ - 1); break;
        case SB_LINEDOWN: SetTopIndex(topIndex_ + 1); break;
        case SB_PAGEUP: SetTopIndex(topIndex_ - page); break;
        case SB_PAGEDOWN: SetTopIndex(topIndex_ + page); break;
        case SB_TOP: SetTopIndex(0); break;
        // Count is clamped by SetTopIndex to the highest top row.
        case SB_BOTTOM: SetTopIndex(Count()); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetTopIndex(static_cast<int>((Message.WParam >> 16) & 0xFFFF)); break;
        default: break;
      }
      return;
    }
    case LB_SELECTSTRING: {
      const char* s = reinterpret_cast<const char*>(Message.LParam);
      // WParam is the row after which the search starts, LParam the prefix as UTF-8; a null prefix
      // searches for "".
      int i = FindPrefix(static_cast<int>(static_cast<std::intptr_t>(Message.WParam)), s ? s : "");
      if (i >= 0) {
        // With MultiSelect the found row is also marked selected.
        if (multiSelect_) SetSelected(i, true);
        SetItemIndex(i);
      }
      Message.Result = i >= 0 ? i : LB_ERR;
      return;
    }
    // The bar's press was sent as a notice from the widget's filter; it ends here so the base
    // handler does not act on it.
    case WM_NCLBUTTONDOWN: return;
    default: TCustomControl::DefaultHandler(Message);
  }
}

// ---------------------------------------------------------------- combo box

namespace {

// The combo box's widget is a bridged QComboBox with nothing added.
class TComboWidget : public TBridged<QComboBox> {
public:
  using TBridged<QComboBox>::TBridged;
};

}  // namespace

FW_PUBLISH(TCustomComboBox) {
  c.Property("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
  c.Property("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
  c.Property("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
  c.Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
  c.Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
  c.Event("OnChange", &TCustomComboBox::OnChange);
}

FW_IMPLEMENT_CLASS(TComboBox)

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TControlStrings>()) {
  // csFixedHeight: the height follows the widget.
  SetControlStyle({csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight});
  SetColor(clWindow);
  SetTabStop(true);
  clickFocus_ = true;
  // The chosen line moves with inserts and deletes as in the list box; a reset leaves none chosen.
  items_->OnInserted = [this](int i) {
    if (itemIndex_ >= i) ++itemIndex_;
  };
  items_->OnDeleted = [this](int i) {
    if (itemIndex_ == i) itemIndex_ = -1;
    else if (itemIndex_ > i) --itemIndex_;
  };
  items_->OnReset = [this] { itemIndex_ = -1; };
  // Each finished change rebuilds the Qt list whole from the lines.
  items_->OnUpdated = [this] { Fill(); };
  SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  // Other styles throw before anything changes.
  if (v != csDropDown && v != csDropDownList) throw EInvalidOperation("Combo box style not supported");
  if (v == style_) return;
  // The text is read before style_ changes since GetText depends on it; going to csDropDown keeps
  // the shown text as the edit text.
  std::string text = GetText();
  style_ = v;
  if (v == csDropDown) text_ = text;
  // A new widget is needed because whether it has an edit is set only at creation.
  RecreateWnd();
}

TControlBridge* TCustomComboBox::CreateWidget(const TCreateParams&) {
  auto* w = new TComboWidget(this, ParentWidgetOf(this));
  w->setEditable(style_ == csDropDown);
  // NoInsert keeps Enter in the edit from adding a line the Qt list would have and items_ would
  // not.
  w->setInsertPolicy(QComboBox::NoInsert);
  return w;
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  auto* w = static_cast<QComboBox*>(WidgetOf(this));
  Fill();
  // activated comes only from the user's choice, even of the same line; the edit text then becomes
  // that line.
  QObject::connect(w, &QComboBox::activated, w, [this](int i) {
    if (filling_) return;
    Guarded(this, [&] {
      itemIndex_ = i;
      if (style_ == csDropDown) text_ = items_->Strings(i);
      Change();
    });
  });
  if (QLineEdit* e = w->lineEdit())
    QObject::connect(e, &QLineEdit::textEdited, w, [this](const QString& t) {
      Guarded(this, [&] {
        text_ = FromQString(t);
        itemIndex_ = items_->IndexOf(text_);
        Change();
      });
    });
}

void TCustomComboBox::DestroyWnd() {
  // The text is kept from the widget before it goes, so Fill can restore it in the new one.
  text_ = GetText();
  TWinControl::DestroyWnd();
}

void TCustomComboBox::ApplyWidgetState() {
  TWinControl::ApplyWidgetState();
  // Without a bridge there is no widget to colour.
  if (!bridge_) return;
  ApplyBaseColors(WidgetOf(this), Color(), Font()->Color());
}

void TCustomComboBox::Fill() {
  auto* w = dynamic_cast<QComboBox*>(WidgetOf(this));
  if (!w) return;
  // filling_ makes the activated handler ignore anything sent while the list is rebuilt.
  TRestoreScope filling(filling_, true);
  QStringList lines;
  lines.reserve(items_->Count());
  for (int i = 0; i < items_->Count(); ++i) lines << ToQString(items_->Strings(i));
  w->clear();
  w->addItems(lines);
  w->setMaxVisibleItems(std::max(1, dropDownCount_));
  // -1 leaves no line chosen; the edit text is set after because clearing and choosing change it.
  w->setCurrentIndex(itemIndex_);
  if (style_ == csDropDown) w->setEditText(ToQString(text_));
}

int TCustomComboBox::ItemIndex() const { return itemIndex_; }

void TCustomComboBox::SetItemIndex(int v) {
  // Out of range means no line; an edit's text follows the line or becomes empty. No Change fires.
  if (v < -1 || v >= items_->Count()) v = -1;
  itemIndex_ = v;
  if (style_ == csDropDown) text_ = v >= 0 ? items_->Strings(v) : std::string();
  if (auto* w = dynamic_cast<QComboBox*>(WidgetOf(this))) {
    TRestoreScope filling(filling_, true);
    w->setCurrentIndex(v);
    if (style_ == csDropDown) w->setEditText(ToQString(text_));
  }
}

void TCustomComboBox::SetDropDownCount(int v) {
  dropDownCount_ = v;
  // The value is stored as given; the widget shows at least one row.
  if (auto* w = dynamic_cast<QComboBox*>(WidgetOf(this))) w->setMaxVisibleItems(std::max(1, v));
}

bool TCustomComboBox::DroppedDown() const {
  auto* w = dynamic_cast<QComboBox*>(WidgetOf(this));
  // Dropped down means the popup's view is shown; false with no widget.
  return w && w->view() && w->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool v) {
  auto* w = dynamic_cast<QComboBox*>(WidgetOf(const_cast<TCustomComboBox*>(this)));
  if (!w) return;
  if (v) w->showPopup();
  else w->hidePopup();
}

void TCustomComboBox::Clear() {
  // Clearing already leaves no line chosen; SetItemIndex(-1) also empties the edit text.
  items_->Clear();
  SetItemIndex(-1);
}

std::string TCustomComboBox::GetText() const {
  // A drop-down list's text is its chosen line; an edit's is the widget's text, or the saved text
  // when there is no widget.
  if (style_ == csDropDownList) return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
  if (auto* w = dynamic_cast<QComboBox*>(WidgetOf(this))) return FromQString(w->currentText());
  return text_;
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Dispatch(TMessage& Message) { TWinControl::Dispatch(Message); }

void TCustomComboBox::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETTEXT: {
      // The text of a drop-down list is one of its items.
      const char* s = reinterpret_cast<const char*>(Message.LParam);
      // A null text counts as empty.
      std::string v = s ? s : "";
      int i = items_->IndexOf(v);
      // A text that is no line leaves a drop-down list with no line chosen and empty text.
      if (style_ == csDropDownList) {
        SetItemIndex(i);
        return;
      }
      // An edit keeps any text; the chosen line is the matching one or -1, and filling_ keeps the
      // widget's signals from counting as the user's.
      text_ = v;
      itemIndex_ = i;
      if (auto* w = dynamic_cast<QComboBox*>(WidgetOf(this))) {
        TRestoreScope filling(filling_, true);
        w->setCurrentIndex(i);
        w->setEditText(ToQString(v));
      }
      return;
    }
    default: TWinControl::DefaultHandler(Message);
  }
}

}  // namespace fw
