// The list view: items in the framework's order, shown by a Qt item view
// (a tree view without branches for the report, a list view for the others)
// through a model over the items and a delegate that paints them.
#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "ComCtrls.h"
#include "Exceptions.h"
#include "QtControls.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

namespace fw {

// ---------------------------------------------------------------- the Qt side

class TCustomListView::TListModel : public THeldModel<QAbstractTableModel> {
public:
  explicit TListModel(TCustomListView* lv) : lv_(lv) {}
  // Rows exist only at the root, since the model is a flat table. While held_ is set it reports
  // zero rows, so a view looking during a batch update sees an empty list instead of a
  // half-changed one.
  int rowCount(const QModelIndex& parent) const override {
    return held_ || parent.isValid() ? 0 : lv_->Items()->Count();
  }
  int columnCount(const QModelIndex& parent) const override {
    if (parent.isValid()) return 0;
    // In the report each TListColumn is a model column, with at least one so captions still show
    // when no columns are defined. The other styles show only the caption column.
    return lv_->ViewStyle() == vsReport ? std::max(1, lv_->Columns()->Count()) : 1;
  }
  QVariant data(const QModelIndex& i, int role) const override {
    // Only text roles are answered. Images, selection and focus are painted by the delegate from
    // the items themselves, not read from the model.
    if (held_ || !i.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return QVariant();
    TListItem* item = lv_->Items()->Item(i.row());
    // Column 0 is the caption and column n is sub item n-1. For example, column 2 reads
    // SubItems()->Strings(1), and an item with just one sub item gets an empty string there.
    if (i.column() == 0) return ToQString(item->Caption());
    int sub = i.column() - 1;
    return sub < item->SubItems()->Count() ? ToQString(item->SubItems()->Strings(sub)) : QString();
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The fallback column of a report without columns is beyond Count() and so has no header data;
    // ApplyView hides the header in that case anyway.
    if (o != Qt::Horizontal || section >= lv_->Columns()->Count()) return QVariant();
    TListColumn* c = lv_->Columns()->Items(section);
    if (role == Qt::DisplayRole) return ToQString(c->Caption());
    if (role == Qt::TextAlignmentRole)
      return static_cast<int>(c->Alignment() == taRightJustify ? Qt::AlignRight
                              : c->Alignment() == taCenter     ? Qt::AlignHCenter
                                                               : Qt::AlignLeft) |
             Qt::AlignVCenter;
    return QVariant();
  }
  void Reset() {
    if (held_) return;
    // An empty reset is enough, because the data lives in the items. Views drop every cached row
    // and ask rowCount and data again.
    beginResetModel();
    endResetModel();
  }
  void Changed(int row) {
    if (held_) return;
    // The whole row is marked, from column 0 to the last column, so sub item cells repaint with
    // the caption.
    emit dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
  }
  void BeginInsert(int row) {
    // The begin and end calls wrap the change to items_ in TListItems::Insert and Delete. While
    // held they are skipped, because the later release and reset cover them.
    if (!held_) beginInsertRows(QModelIndex(), row, row);
  }
  void EndInsert() {
    if (!held_) endInsertRows();
  }
  void BeginRemove(int row) {
    if (!held_) beginRemoveRows(QModelIndex(), row, row);
  }
  void EndRemove() {
    if (!held_) endRemoveRows();
  }

private:
  TCustomListView* lv_;
};

// What the two kinds of widget share.
class TCustomListView::TListWidget {
public:
  virtual ~TListWidget() = default;
  virtual QAbstractItemView* View() = 0;
  // Where a key moves the cursor from the item at from; invalid when it does not.
  virtual QModelIndex MoveFrom(const QModelIndex& from, Word key) = 0;
};

namespace {

// One template serves both widgets, with a QTreeView base for the report and a QListView base for
// the other styles. It adds the key-to-cursor mapping that KeyNative needs.
template <class Base>
class TItemWidget : public TBridgedScroll<Base>, public TCustomListView::TListWidget {
public:
  TItemWidget(TControl* c, QWidget* parent) : TBridgedScroll<Base>(c, parent) {
    // Qt keeps no selection, editing or dragging of its own. Selection lives in the list view's
    // selected_ and focused_ and is painted by TListDelegate, so Qt's selection model stays empty.
    Base::setSelectionMode(QAbstractItemView::NoSelection);
    Base::setEditTriggers(QAbstractItemView::NoEditTriggers);
    Base::setDragEnabled(false);
    Base::setAutoScroll(false);
  }
  QAbstractItemView* View() override { return this; }
  // Only the eight navigation keys map to a cursor action; any other key gives an invalid index,
  // which KeyNative takes as "no move".
  QModelIndex MoveFrom(const QModelIndex& from, Word key) override {
    typename Base::CursorAction a;
    switch (key) {
      case VK_UP: a = Base::MoveUp; break;
      case VK_DOWN: a = Base::MoveDown; break;
      case VK_LEFT: a = Base::MoveLeft; break;
      case VK_RIGHT: a = Base::MoveRight; break;
      case VK_HOME: a = Base::MoveHome; break;
      case VK_END: a = Base::MoveEnd; break;
      case VK_PRIOR: a = Base::MovePageUp; break;
      case VK_NEXT: a = Base::MovePageDown; break;
      default: return QModelIndex();
    }
    // The current index is moved to from without selecting anything, so moveCursor measures from
    // the framework's item rather than from wherever Qt's cursor was left. With an invalid from,
    // Qt's own current index is the start.
    if (from.isValid()) Base::selectionModel()->setCurrentIndex(from, QItemSelectionModel::NoUpdate);
    return Base::moveCursor(a, Qt::NoModifier);
  }
};

using TReportWidget = TItemWidget<QTreeView>;
using TIconWidget = TItemWidget<QListView>;

// Computes the rectangle of an item's caption inside its view cell, used for painting, for
// DisplayRect(true) and for hit testing.
QRect LabelRectOf(const TCustomListView* lv, const TListItem* item, const QRect& cell) {
  QFontMetrics fm(lv->Font()->QtFont());
  QString text = ToQString(item->Caption());
  if (lv->ViewStyle() == vsIcon) {
    // In icon style the text starts below the large image, with a 2 pixel margin above and
    // between. It is word-wrapped and centred, then widened by 2 pixels on each side and clipped
    // to the cell.
    int top = cell.top() + 2 + (lv->LargeImages() ? lv->LargeImages()->Height() + 2 : 0);
    QRect area(cell.left() + 2, top, cell.width() - 4, std::max(0, cell.bottom() - top));
    QRect r = fm.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    return r.adjusted(-2, 0, 2, 0).intersected(cell);
  }
  TCustomListView::RowLayout l = lv->LayoutOf(item, cell.left());
  // The other styles place the label on the row after the state and small images. It is cut at the
  // cell's edge: cell.right() is inclusive, so right()+1 is the first pixel outside. For example,
  // a cell from 0 to 99 limits LabelRight to 100.
  return QRect(l.LabelLeft, cell.top(), std::min(l.LabelRight, cell.right() + 1) - l.LabelLeft, cell.height());
}

void DrawPicture(QPainter* p, TImageList* images, int index, int overlay, int x, int y) {
  // A null list, a negative index (no picture) or an index past the list draws nothing.
  if (!images || index < 0 || index >= images->Count()) return;
  TCanvas canvas;
  // A temporary TCanvas is pointed at Qt's painter so the image list can draw through its usual
  // canvas calls. It is detached again before the canvas goes out of scope.
  canvas.Device().SetPainter(p);
  if (overlay >= 0) images->DrawOverlay(&canvas, x, y, index, overlay);
  else images->Draw(&canvas, x, y, index);
  canvas.Device().SetPainter(nullptr);
}

class TListDelegate : public QStyledItemDelegate {
public:
  TListDelegate(TCustomListView* lv, QObject* parent) : QStyledItemDelegate(parent), lv_(lv) {}

  // Paints one cell: sub item columns get plain aligned text, and column 0 gets images, label
  // background, caption and focus rectangle.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view may ask for a row that the items no longer have while a change is being processed,
    // so such rows are left blank.
    if (index.row() >= lv_->Items()->Count()) return;
    TListItem* item = lv_->Items()->Item(index.row());
    QRect cell = option.rect;
    p->save();
    p->setFont(lv_->Font()->QtFont());
    QColor text = ToQColor(lv_->Font()->Color());
    if (index.column() > 0) {
      int sub = index.column() - 1;
      QString s = sub < item->SubItems()->Count() ? ToQString(item->SubItems()->Strings(sub)) : QString();
      // Model column i matches Columns()->Items(i), so a sub item cell takes its own column's
      // alignment. Columns beyond the defined ones fall back to left-aligned.
      TAlignment a = index.column() < lv_->Columns()->Count() ? lv_->Columns()->Items(index.column())->Alignment()
                                                              : taLeftJustify;
      int align = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
      QRect r = cell.adjusted(6, 0, -6, 0);
      p->setPen(text);
      p->drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine,
                  QFontMetrics(p->font()).elidedText(s, Qt::ElideRight, r.width()));
      p->restore();
      return;
    }
    // While the in-place editor has the focus, the item still looks focused, so its selection does
    // not fade during editing.
    bool focused = lv_->Focused() || lv_->IsEditing();
    // Without focus the selection shows only when HideSelection is off.
    bool selected = item->Selected() && (focused || !lv_->HideSelection());
    bool drop = item->DropTarget();
    QRect label = LabelRectOf(lv_, item, cell);
    if (lv_->ViewStyle() == vsIcon) {
      if (TImageList* il = lv_->LargeImages())
        DrawPicture(p, il, item->ImageIndex(), item->OverlayIndex(), cell.center().x() - il->Width() / 2, cell.top() + 2);
      if (TImageList* st = lv_->StateImages(); st && lv_->LargeImages())
        DrawPicture(p, st, item->StateIndex(), -1, cell.center().x() - lv_->LargeImages()->Width() / 2 - st->Width(),
                    cell.top() + 2 + lv_->LargeImages()->Height() - st->Height());
    } else {
      // Rows put state image, small image and label at the x positions from LayoutOf, each picture
      // centred vertically on the row.
      TCustomListView::RowLayout l = lv_->LayoutOf(item, cell.left());
      int mid = cell.top() + cell.height() / 2;
      if (TImageList* st = lv_->StateImages())
        DrawPicture(p, st, item->StateIndex(), -1, l.StateLeft, mid - st->Height() / 2);
      if (TImageList* il = lv_->SmallImages())
        DrawPicture(p, il, item->ImageIndex(), item->OverlayIndex(), l.ImageLeft, mid - il->Height() / 2);
    }
    // FillItemLabel paints the label background for the drop, selected and focused states and
    // returns the text colour to use on it.
    text = FillItemLabel(*p, label, drop, selected, focused, text);
    p->setPen(text);
    int flags = lv_->ViewStyle() == vsIcon ? Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap
                                           : Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    QRect textRect = label.adjusted(2, 0, -2, 0);
    QString caption = ToQString(item->Caption());
    if (lv_->ViewStyle() != vsIcon) {
      // The label is as wide as its text: only the cell's edge cuts it short.
      textRect.setRight(cell.right());
      caption = QFontMetrics(p->font()).elidedText(caption, Qt::ElideRight, textRect.width());
    }
    p->drawText(textRect, flags, caption);
    // The dotted focus rectangle needs both the item's focus and the control's focus.
    if (item->Focused() && lv_->Focused()) {
      p->setPen(QPen(text, 1, Qt::DotLine));
      p->setBrush(Qt::NoBrush);
      p->drawRect(label.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

  // Icon cells all have the grid size. Rows are as wide as their laid-out label plus 4 pixels and
  // as tall as RowHeight. A row past the item count gets zero width.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (lv_->ViewStyle() == vsIcon) return IconCell();
    if (index.row() >= lv_->Items()->Count()) return QSize(0, lv_->RowHeight());
    TCustomListView::RowLayout l = lv_->LayoutOf(lv_->Items()->Item(index.row()), 0);
    return QSize(l.LabelRight + 4, lv_->RowHeight());
  }

  QSize IconCell() const {
    QFontMetrics fm(lv_->Font()->QtFont());
    // The default cell fits two text lines at least 75 pixels wide. For example, with 32×32 large
    // images and a font 15 pixels high it becomes max(75, 52) = 75 wide and 30 + 8 + 32 = 70 high.
    int w = 75, h = 2 * fm.height() + 8;
    if (TImageList* il = lv_->LargeImages()) {
      w = std::max(w, il->Width() + 20);
      h += il->Height();
    }
    return QSize(w, h);
  }

private:
  TCustomListView* lv_;
};

}  // namespace


// ---------------------------------------------------------------- columns

FW_PUBLISH(TListColumn) {
  // The Default values match the members' starting values as used by the publishing system.
  c.Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  c.Property("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false);
  c.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  c.Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
}

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::SetCaption(const std::string& v) {
  caption_ = v;
  Changed(false);
}

void TListColumn::SetWidth(int v) {
  // Negative widths are stored as 0.
  width_ = std::max(0, v);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment v) {
  alignment_ = v;
  Changed(false);
}

void TListColumn::SetAutoSize(bool v) {
  autoSize_ = v;
  Changed(false);
}

FW_IMPLEMENT_CLASS(TListColumns)

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(TListColumn::StaticClass()), view_(AOwner) {}

TPersistent* TListColumns::GetOwner() const { return view_; }

// Every change to a column arrives here. It resets the model, because the column count may have
// changed, and reapplies the widths.
void TListColumns::Update(TCollectionItem*) { view_->ColumnsChanged(); }

// ---------------------------------------------------------------- items

FW_IMPLEMENT_CLASS(TListItem)

TListItem::TListItem(TListItems* owner) : TViewItem(-1), owner_(owner), subItems_(std::make_unique<TStringList>()) {
  // Editing sub items counts as a text change, so report columns sized to their content are
  // recomputed.
  subItems_->OnChange = [this](TObject*) { Changed(ctText); };
}

TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const { return owner_->Owner(); }

void TListItem::Changed(TItemChange Change) {
  // An item that is being removed reports nothing, so OnChange never sees an item the list is
  // tearing down.
  if (!deleting_) ListView()->ItemChanged(this, Change);
}

void TListItem::SetCaption(const std::string& v) {
  // Setting the same caption again causes no repaint and no OnChange.
  if (v == caption_) return;
  caption_ = v;
  Changed(ctText);
}

TStrings* TListItem::SubItems() const { return subItems_.get(); }

void TListItem::SetSubItems(const TStrings* v) { subItems_->Assign(v); }

// Selection is single: the view holds one selected_ pointer, and an item is selected exactly when
// it is that pointer.
bool TListItem::Selected() const { return ListView()->selected_ == this; }

void TListItem::SetSelected(bool v) {
  TCustomListView* lv = ListView();
  // Clearing the flag on an item that is not the selected one changes nothing.
  if (v) lv->SetSelected(this);
  else if (lv->selected_ == this) lv->SetSelected(nullptr);
}

bool TListItem::Focused() const { return ListView()->focused_ == this; }

void TListItem::SetFocused(bool v) {
  TCustomListView* lv = ListView();
  // Focus follows the same rule as selection: unfocusing only matters for the focused item.
  if (v) lv->SetItemFocused(this);
  else if (lv->focused_ == this) lv->SetItemFocused(nullptr);
}

bool TListItem::DropTarget() const { return ListView()->DropTarget() == this; }

void TListItem::SetDropTarget(bool v) {
  TCustomListView* lv = ListView();
  // Unsetting the flag on an item that is not the current drop target has no effect.
  if (v) lv->SetDropTarget(this);
  else if (lv->drop_.Current == this) lv->SetDropTarget(nullptr);
}

bool TListItem::EditCaption() {
  // StartEdit may decline, for example when OnEditing refuses. The result tells whether this item
  // actually became the edited one.
  ListView()->StartEdit(this);
  return ListView()->editItem_ == this;
}

void TListItem::CancelEdit() { EndEdit(true); }

void TListItem::EndEdit(bool Cancel) {
  // Ending an edit that belongs to another item, or when nothing is edited, does nothing.
  if (ListView()->editItem_ == this) ListView()->FinishEdit(Cancel);
}

// The flag is ignored. Without a widget nothing scrolls; otherwise the view scrolls row index_
// into sight.
void TListItem::MakeVisible(bool) {
  TCustomListView* lv = ListView();
  if (auto* w = dynamic_cast<TCustomListView::TListWidget*>(TControlBridge::OfControl(lv)))
    w->View()->scrollTo(lv->model_->index(index_, 0));
}

void TListItem::Delete() { owner_->Delete(index_); }

TRect TListItem::DisplayRect(bool LabelOnly) const {
  TCustomListView* lv = ListView();
  // The widget is created if needed so the rectangle can be measured. While the model is held, or
  // when the row has no visual rectangle, the result is an empty TRect.
  lv->HandleNeeded();
  auto* w = dynamic_cast<TCustomListView::TListWidget*>(TControlBridge::OfControl(lv));
  if (!w || lv->model_->Held()) return TRect{};
  QRect cell = w->View()->visualRect(lv->model_->index(index_, 0));
  if (!cell.isValid()) return TRect{};
  return FromQRect(LabelOnly ? LabelRectOf(lv, this, cell) : cell);
}

FW_IMPLEMENT_CLASS(TListItems)

TListItems::TListItems(TCustomListView* AOwner) : TViewItems(AOwner) {}

TListItems::~TListItems() = default;

TListItem* TListItems::Item(int Index) const {
  // Indexes run from 0 to Count()-1; anything else throws EListError naming the index.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return items_[static_cast<std::size_t>(Index)].get();
}

int TListItems::IndexOf(const TListItem* Item) const {
  // A null item or one from another list gives -1; otherwise the item's stored index_ is returned
  // without searching.
  return Item && Item->owner_ == this ? Item->index_ : -1;
}

TListItem* TListItems::Add() { return Insert(Count()); }

// Keeps each item's index_ equal to its position from From onward, so IndexOf and Index() stay
// constant-time. A negative From starts at 0.
void TListItems::Renumber(int From) {
  for (std::size_t i = static_cast<std::size_t>(std::max(0, From)); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i);
}

TListItem* TListItems::Insert(int Index) {
  // Index may equal Count(), which appends; that is how Add works.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  std::unique_ptr<TListItem> item(new TListItem(this));
  TListItem* result = item.get();
  // Qt requires the begin signal before items_ changes and the end signal after. Renumber runs in
  // between, so a view reading rows after EndInsert sees correct indexes.
  view_->model_->BeginInsert(Index);
  items_.insert(items_.begin() + Index, std::move(item));
  Renumber(Index);
  view_->model_->EndInsert();
  view_->ItemInserted(Index);
  return result;
}

void TListItems::Delete(int Index) {
  TListItem* item = Item(Index);
  // The deleting_ flag stops a second removal of the same item, for example from an OnDeletion
  // handler calling Delete.
  if (item->deleting_) return;
  // OnDeletion runs while the item is still in the list, after the view has dropped its selection,
  // focus, drop and edit pointers to it.
  view_->ItemDeleting(item);
  view_->model_->BeginRemove(Index);
  // The item is moved out so it stays alive until the view has finished removing the row, and is
  // destroyed only after EndRemove.
  std::unique_ptr<TListItem> gone = std::move(items_[static_cast<std::size_t>(Index)]);
  items_.erase(items_.begin() + Index);
  Renumber(Index);
  view_->model_->EndRemove();
  gone.reset();
  view_->ItemRemoved(Index);
}

void TListItems::Clear() {
  if (items_.empty()) return;
  // Each item gets its OnDeletion call first. The removal itself happens inside an update, so the
  // view sees one reset instead of a signal per row.
  for (auto& i : items_) view_->ItemDeleting(i.get());
  BeginUpdate();
  items_.clear();
  EndUpdate();
}

void TListItems::BeginUpdate() {
  // Calls nest; only the outermost one saves the scroll positions, pauses painting and holds the
  // model. Without a widget the scroll positions are not saved.
  if (updateCount_++ > 0) return;
  if (auto* w = dynamic_cast<QAbstractScrollArea*>(WidgetOf(view_))) {
    view_->heldTop_ = w->verticalScrollBar()->value();
    view_->heldLeft_ = w->horizontalScrollBar()->value();
    w->setUpdatesEnabled(false);
  }
  view_->model_->Hold();
}

void TListItems::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. The last one releases the model and
  // lets Reset restore scrolling and painting.
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  view_->model_->Release();
  view_->Reset();
}

// ---------------------------------------------------------------- icon options

FW_PUBLISH(TIconOptions) {
  c.Property("AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange).Default(false);
}

void TIconOptions::SetAutoArrange(bool v) {
  autoArrange_ = v;
  // Turning AutoArrange on or off switches the icon view's resize mode in ApplyView.
  view_->ApplyView();
}

// ---------------------------------------------------------------- the list view

FW_PUBLISH(TCustomListView) {
  c.Property("BorderStyle", &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle).Default(bsSingle);
  c.Property("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns);
  c.Property("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection).Default(true);
  c.Property("IconOptions", &TCustomListView::IconOptions, &TCustomListView::SetIconOptions);
  c.Property("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages);
  c.Property("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly).Default(false);
  c.Property("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages);
  c.Property("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages);
  c.Property("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(vsIcon);
  c.Event("OnChange", &TCustomListView::OnChange);
  c.Event("OnDeletion", &TCustomListView::OnDeletion);
  c.Event("OnEdited", &TCustomListView::OnEdited);
  c.Event("OnEditing", &TCustomListView::OnEditing);
}

FW_IMPLEMENT_CLASS(TListView)

TCustomListView::TCustomListView(TComponent* AOwner)
    : TItemControl(AOwner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      iconOptions_(std::make_unique<TIconOptions>(this)) {
  // model_ is a raw pointer owned by the view and deleted in the destructor. It exists before any
  // widget, so items can be added without one.
  model_ = new TListModel(this);
  SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView() {
  // Items are marked as deleting so their destruction calls neither ItemChanged nor OnDeletion.
  // They go before the model they would otherwise signal through.
  for (auto& i : items_->items_) i->deleting_ = true;
  items_->items_.clear();
  delete model_;
  model_ = nullptr;
}

TControlBridge* TCustomListView::CreateWidget(const TCreateParams& Params) {
  QAbstractItemView* v = nullptr;
  TControlBridge* b = nullptr;
  if (viewStyle_ == vsReport) {
    // The report is a QTreeView made flat: no root decoration, no expanding, no indentation and
    // uniform row heights, so it behaves as a table.
    auto* t = new TReportWidget(this, ParentWidgetOf(this));
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    t->setUniformRowHeights(true);
    t->setIndentation(0);
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    QObject::connect(t->header(), &QHeaderView::sectionResized, t, [this](int i, int, int size) {
      // The user's width stays the column's.
      if (i < columns_->Count() && !columns_->Items(i)->AutoSize()) columns_->Items(i)->width_ = size;
    });
    v = t;
    b = t;
  } else {
    auto* l = new TIconWidget(this, ParentWidgetOf(this));
    l->setMovement(QListView::Static);
    l->setWrapping(true);
    v = l;
    b = l;
  }
  if (!(Params.ExStyle & WS_EX_CLIENTEDGE) && !(Params.Style & WS_BORDER))
    static_cast<QFrame*>(v)->setFrameShape(QFrame::NoFrame);
  // The delegate's parent is the view, so it goes away with the widget.
  v->setItemDelegate(new TListDelegate(this, v));
  return b;
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  auto* w = dynamic_cast<TListWidget*>(bridge_);
  // The model is released so the new view reads every row. If a BeginUpdate is still open, its
  // paused painting and hold are put back afterwards.
  model_->Release();
  w->View()->setModel(model_);
  ApplyView();
  if (items_->Updating()) {
    WidgetOf(this)->setUpdatesEnabled(false);
    model_->Hold();
  }
}

void TCustomListView::DestroyWnd() {
  // Any edit is cancelled before the widget goes.
  FinishEdit(true);
  if (WindowsAbandoned()) return TWinControl::DestroyWnd();
  // The model is detached from the view before the widget is destroyed, because the model outlives
  // every widget.
  if (auto* w = dynamic_cast<TListWidget*>(bridge_)) w->View()->setModel(nullptr);
  TWinControl::DestroyWnd();
}

void TCustomListView::ApplyWidgetState() {
  TWinControl::ApplyWidgetState();
  if (!bridge_) return;
  // Colours come first; then the layout is reapplied, since the font affects row heights, icon
  // cells and auto column widths.
  ApplyBaseColors(WidgetOf(this), Color(), Font()->Color());
  ApplyView();
}

// The widget takes the view's settings: the columns' widths, the flow of the icons.
void TCustomListView::ApplyView() {
  auto* w = dynamic_cast<TListWidget*>(bridge_);
  if (!w) return;
  if (auto* t = dynamic_cast<QTreeView*>(w->View())) {
    // With no columns the header is hidden and the single section spans the client width, at least
    // 100 pixels.
    t->setHeaderHidden(columns_->Count() == 0);
    std::vector<int> widths = ColumnWidths();
    // Blocking the header's signals keeps these programmatic resizes out of the sectionResized
    // handler, so stored widths are not overwritten.
    QSignalBlocker quiet(t->header());
    for (std::size_t i = 0; i < widths.size(); ++i) t->header()->resizeSection(static_cast<int>(i), widths[i]);
    if (columns_->Count() == 0) t->header()->resizeSection(0, std::max(ClientWidth(), 100));
    t->doItemsLayout();
  } else if (auto* l = dynamic_cast<QListView*>(w->View())) {
    // vsIcon uses Qt's icon mode; the other list styles use list mode. vsList flows top to bottom
    // in wrapped columns, and the rest flow left to right.
    l->setViewMode(viewStyle_ == vsIcon ? QListView::IconMode : QListView::ListMode);
    l->setFlow(viewStyle_ == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    l->setWrapping(true);
    l->setMovement(QListView::Static);
    // Adjust lays items out again on every resize. Only icon style without AutoArrange keeps a
    // fixed arrangement.
    l->setResizeMode(iconOptions_->AutoArrange() || viewStyle_ != vsIcon ? QListView::Adjust : QListView::Fixed);
    // Icon style uses a fixed grid of IconCell size; an empty QSize removes the grid for the other
    // styles.
    if (viewStyle_ == vsIcon) l->setGridSize(static_cast<TListDelegate*>(l->itemDelegate())->IconCell());
    else l->setGridSize(QSize());
    l->doItemsLayout();
  }
}

void TCustomListView::SizeChanged() {
  TWinControl::SizeChanged();
  // Only the report depends on size, because auto-size columns share the client width.
  if (viewStyle_ == vsReport) ApplyView();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The image lists registered with FreeNotification in the setters are forgotten here when they
  // are destroyed, so painting never reaches a freed list.
  if (AComponent == largeImages_) largeImages_ = nullptr;
  if (AComponent == smallImages_) smallImages_ = nullptr;
  if (AComponent == stateImages_) stateImages_ = nullptr;
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (v == viewStyle_) return;
  // Changing style means a different widget class (tree or list), so the edit is cancelled, the
  // model reset and the widget recreated.
  FinishEdit(true);
  viewStyle_ = v;
  model_->Reset();
  RecreateWnd();
}

void TCustomListView::SetIconOptions(const TIconOptions* v) {
  // Only AutoArrange is copied; a null argument leaves the options as they are.
  if (v) iconOptions_->SetAutoArrange(v->AutoArrange());
}

void TCustomListView::SetLargeImages(TImageList* v) {
  largeImages_ = v;
  if (v) v->FreeNotification(this);
  ApplyView();
}

void TCustomListView::SetSmallImages(TImageList* v) {
  smallImages_ = v;
  if (v) v->FreeNotification(this);
  ApplyView();
}

void TCustomListView::SetStateImages(TImageList* v) {
  stateImages_ = v;
  if (v) v->FreeNotification(this);
  ApplyView();
}

// ---- layout

int TCustomListView::RowHeight() const {
  // The row fits the text with 2 pixels to spare, or the taller image list. For example, a font 15
  // pixels high with 16-pixel small images gives 17; 20-pixel images give 20.
  int h = QFontMetrics(Font()->QtFont()).height() + 2;
  if (smallImages_) h = std::max(h, smallImages_->Height());
  if (stateImages_) h = std::max(h, stateImages_->Height());
  return h;
}

TCustomListView::RowLayout TCustomListView::LayoutOf(const TListItem* Item, int Left) const {
  RowLayout l;
  int x = Left + 2;
  l.StateLeft = x;
  // The state slot takes space only when the item has a state index, but the small image slot is
  // kept whenever small images exist, so captions line up.
  if (stateImages_ && Item->StateIndex() >= 0) x += stateImages_->Width();
  l.ImageLeft = x;
  if (smallImages_) x += smallImages_->Width() + 2;
  l.LabelLeft = x;
  // For example, with Left 0, 16-pixel state images, a state index of 0 and 16-pixel small images:
  // StateLeft 2, ImageLeft 18, LabelLeft 36, and a caption 50 pixels wide gives LabelRight 90.
  l.LabelRight = x + QFontMetrics(Font()->QtFont()).horizontalAdvance(ToQString(Item->Caption())) + 4;
  return l;
}

std::vector<int> TCustomListView::ColumnWidths() const {
  std::vector<int> widths;
  int n = columns_->Count();
  // No columns gives an empty vector; ApplyView then sizes the lone section itself.
  if (n == 0) return widths;
  QFontMetrics fm(Font()->QtFont());
  int fixed = 0, autoContent = 0;
  std::vector<bool> isAuto;
  for (int c = 0; c < n; ++c) {
    TListColumn* col = columns_->Items(c);
    isAuto.push_back(col->AutoSize());
    if (!col->AutoSize()) {
      widths.push_back(col->Width());
      fixed += col->Width();
      continue;
    }
    // As wide as the widest text of the column.
    int w = fm.horizontalAdvance(ToQString(col->Caption())) + 12;
    for (const auto& item : items_->items_) {
      // Column 0 measures the full row layout with images, and other columns measure sub item n-1.
      // Items lacking that sub item do not count.
      if (c == 0) w = std::max(w, LayoutOf(item.get(), 0).LabelRight + 6);
      else if (c - 1 < item->SubItems()->Count())
        w = std::max(w, fm.horizontalAdvance(ToQString(item->SubItems()->Strings(c - 1))) + 12);
    }
    widths.push_back(w);
    autoContent += w;
  }
  int autoCount = static_cast<int>(std::count(isAuto.begin(), isAuto.end(), true));
  // Leftover client width is split evenly among auto-size columns, and the division remainder is
  // dropped. For example: client 400, fixed 100, autos 80 and 60 gives room 160, so the autos
  // become 160 and 140. With no room, autos keep their content width.
  int room = ClientWidth() - fixed - autoContent;
  if (autoCount > 0 && room > 0)
    for (int c = 0; c < n; ++c)
      if (isAuto[static_cast<std::size_t>(c)]) widths[static_cast<std::size_t>(c)] += room / autoCount;
  return widths;
}

void TCustomListView::ColumnsChanged() {
  // Resetting the model is needed because the column count may have changed.
  model_->Reset();
  ApplyView();
}

// ---- the widget follows the items

void TCustomListView::ItemChanged(TListItem* Item, TItemChange Change) {
  model_->Changed(Item->Index());
  // A report re-runs ApplyView after a text change, because auto-size widths depend on the text.
  // During an update this is skipped, since EndUpdate's Reset applies the view once.
  if (Change == ctText && viewStyle_ == vsReport && !items_->Updating()) ApplyView();
  // OnChange is not fired while the component is being destroyed.
  if (!ComponentState().Contains(csDestroying)) this->Change(Item, Change);
}

void TCustomListView::ItemInserted(int) {
  // New rows may widen auto-size report columns.
  if (viewStyle_ == vsReport && !items_->Updating()) ApplyView();
}

void TCustomListView::ItemDeleting(TListItem* Item) {
  // Every pointer the view holds to the item is cleared before it is freed, so selection, focus,
  // drop and press state never dangle.
  Item->deleting_ = true;
  if (editItem_ == Item) FinishEdit(true);
  if (selected_ == Item) selected_ = nullptr;
  if (focused_ == Item) focused_ = nullptr;
  drop_.Forget(Item);
  if (pressedSelected_ == Item) pressedSelected_ = nullptr;
  if (!ComponentState().Contains(csDestroying)) Delete(Item);
}

void TCustomListView::ItemRemoved(int) {
  if (viewStyle_ == vsReport && !items_->Updating()) ApplyView();
}

void TCustomListView::Reset() {
  auto* w = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this));
  ApplyView();
  if (!w) return;
  // The scroll positions saved by the outermost BeginUpdate are restored after the layout, and
  // painting is switched back on.
  w->verticalScrollBar()->setValue(heldTop_);
  w->horizontalScrollBar()->setValue(heldLeft_);
  w->setUpdatesEnabled(true);
  Invalidate();
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

// ---- selection

void TCustomListView::SetSelected(TListItem* Item) {
  if (Item == selected_) return;
  TListItem* old = selected_;
  selected_ = Item;
  // Selecting an item also focuses it, but clearing the selection leaves the focus where it was.
  if (Item) focused_ = Item;
  if (old) ItemChanged(old, ctState);
  // This is checked again because the OnChange handler run for the old item may already have
  // selected something else.
  if (Item && selected_ == Item) {
    ItemChanged(Item, ctState);
    Item->MakeVisible(false);
  }
}

void TCustomListView::SetItemFocused(TListItem* Item) {
  TListItem* old = focused_;
  focused_ = Item;
  // Both the old and the new item are repainted and reported, but only when the focus really
  // moves.
  if (old && old != Item) ItemChanged(old, ctState);
  if (Item && Item != old) ItemChanged(Item, ctState);
}

// User actions route through here, so selection by mouse or key goes the same way as SetSelected.
void TCustomListView::SelectByUser(TListItem* Item) { SetSelected(Item); }

void TCustomListView::SetDropTarget(TListItem* Item) {
  TListItem* old = drop_.Current;
  drop_.Current = Item;
  // The drop target only repaints. Unlike selection and focus, it fires no OnChange.
  if (old) model_->Changed(old->Index());
  if (Item) model_->Changed(Item->Index());
}

TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  // Hit testing needs a widget, so one is created even from this const method. While the model is
  // held, nothing is hit.
  const_cast<TCustomListView*>(this)->HandleNeeded();
  auto* w = dynamic_cast<TListWidget*>(bridge_);
  if (!w || model_->Held()) return nullptr;
  QModelIndex i = w->View()->indexAt(QPoint(X, Y));
  if (!i.isValid() || i.row() >= items_->Count()) return nullptr;
  TListItem* item = items_->Item(i.row());
  // Beside the icon and caption of an icon there is nothing.
  if (viewStyle_ == vsIcon) {
    QRect cell = w->View()->visualRect(i);
    QRect label = LabelRectOf(this, item, cell);
    // Above the label, the whole width of the cell counts as the item. Below the label's top, only
    // the label itself does.
    if (!label.contains(X, Y) && Y >= label.top()) return nullptr;
  }
  return item;
}

TListItem* TCustomListView::TopItem() const {
  auto* w = dynamic_cast<TListWidget*>(bridge_);
  // Without a widget, or while held, the first item stands in. Otherwise it is the item 2 pixels
  // inside the viewport's corner.
  if (!w || model_->Held()) return items_->Count() ? items_->Item(0) : nullptr;
  QModelIndex i = w->View()->indexAt(QPoint(2, 2));
  return i.isValid() ? items_->Item(i.row()) : nullptr;
}

TListItem* TCustomListView::FindData(int StartIndex, void* Value, bool Inclusive, bool Wrap) const {
  int n = items_->Count();
  if (n == 0) return nullptr;
  // A negative start is clamped to 0. For example, with 5 items, StartIndex 3 and Inclusive false,
  // items 4 are searched first; with Wrap, items 0 to 3 follow, so the start item is checked last.
  int first = std::max(0, Inclusive ? StartIndex : StartIndex + 1);
  for (int i = first; i < n; ++i)
    if (items_->Item(i)->Data() == Value) return items_->Item(i);
  if (Wrap)
    for (int i = 0; i < std::min(first, n); ++i)
      if (items_->Item(i)->Data() == Value) return items_->Item(i);
  return nullptr;
}

// ---- editing in place

bool TCustomListView::CanEdit(TListItem* Item) {
  bool allow = true;
  // Editing is allowed unless an OnEditing handler clears the flag.
  if (OnEditing) OnEditing(this, Item, allow);
  return allow;
}

void TCustomListView::Edit(TListItem* Item, std::string& S) {
  // OnEdited receives the new text by reference and may change it before it is used.
  if (OnEdited) OnEdited(this, Item, S);
}

// ---- mouse and keys

void TCustomListView::ClickNative(TMessage& Message, bool Double) {
  editing_->Stop();
  int x = Message.XPos(), y = Message.YPos();
  TListItem* item = GetItemAt(x, y);
  if (!item) {
    // A single click on empty space clears the selection; a double click there changes nothing.
    if (!Double) SelectByUser(nullptr);
    return;
  }
  // pressedSelected_ records the item only for a single click on the label of an item that was
  // already selected; any other click clears it.
  pressedSelected_ = !Double && selected_ == item && PtInRect(item->DisplayRect(true), {x, y}) ? item : nullptr;
  SelectByUser(item);
}

void TCustomListView::BeginAutoDrag() {
  TakeClickFocus();
  TPoint p = ScreenToClient(GetCursorPos());
  // The item under the cursor is selected before the drag starts, so the drag carries the item
  // that was pressed.
  if (TListItem* item = GetItemAt(p.X, p.Y)) SelectByUser(item);
  BeginDrag(false, -1);
}

void TCustomListView::KeyNative(Word Key) {
  auto* w = dynamic_cast<TListWidget*>(bridge_);
  if (!w || items_->Count() == 0) return;
  if (Key == VK_F2) {
    if (selected_) StartEdit(selected_);
    return;
  }
  // The report scrolls sideways on Left and Right; it has no items there.
  if (viewStyle_ == vsReport && (Key == VK_LEFT || Key == VK_RIGHT)) return;
  TListItem* from = focused_ ? focused_ : selected_;
  if (!from) {
    // With no current item, any key that moves Qt's cursor selects the first item, whatever its
    // direction.
    if (w->MoveFrom(QModelIndex(), Key).isValid()) SelectByUser(items_->Item(0));
    return;
  }
  QModelIndex to = w->MoveFrom(model_->index(from->Index(), 0), Key);
  // A move that leaves the items, or a key that does not move, leaves the selection alone.
  if (to.isValid() && to.row() < items_->Count()) SelectByUser(items_->Item(to.row()));
}

bool TCustomListView::OnLabel(TListItem* Item, int X, int Y) const {
  // The test uses the caption's rectangle, not the whole cell.
  return PtInRect(Item->DisplayRect(true), {X, Y});
}

}  // namespace fw
