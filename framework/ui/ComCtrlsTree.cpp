/*
 * Implements a tree-view control whose nodes are shown through a Qt tree widget. Each node owns
 * its children as unique_ptrs in a vector under a hidden root held by TTreeNodes, and TTreeModel
 * hands those nodes to Qt as the internal pointers of its indexes. Node edits call the view's
 * NodeChanged, BeginInsert/EndInsert, BeginRemove/EndRemove, MoveRow and Relayout, which pass them
 * on as model signals. Between BeginUpdate and EndUpdate the model is held instead: it answers no
 * rows, and the view reads everything once on release, then restores expansion and the scroll
 * position. Selection, caret and drop target are pointers kept on the view; node methods read
 * them, and deletion clears them. Geometry, hit tests, keys and clicks are worked out from
 * RowLayout and the widget's visual rectangles.
 */
#include "ComCtrls.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "Exceptions.h"
#include "Forms.h"
#include "QtControls.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

namespace fw {

// ---------------------------------------------------------------- the tree's Qt side

// The nodes as Qt's model: a node is the internal pointer of its index.
// Held, it reads no node through an index the view kept from before.
class TTreeModel : public THeldModel<QAbstractItemModel> {
public:
  explicit TTreeModel(TCustomTreeView* tv) : tv_(tv) {}

  // The hidden root owns the top-level nodes and never gets an index of its own.
  TTreeNode* Root() const { return tv_->Items()->Root(); }
  // An invalid index stands for the hidden root, so the top-level nodes are the children of Qt's
  // invalid parent.
  TTreeNode* NodeOf(const QModelIndex& i) const {
    return i.isValid() ? static_cast<TTreeNode*>(i.internalPointer()) : Root();
  }
  // The row is the node's place among its siblings. No index is made for null, for the root, or
  // while held, so Qt never receives a pointer it cannot yet read.
  QModelIndex IndexOf(const TTreeNode* n) const {
    if (held_ || !n || n == Root()) return QModelIndex();
    return createIndex(n->Index(), 0, const_cast<TTreeNode*>(n));
  }
  // Only column 0 and rows 0 to Count-1 of the parent exist. For example, a node with 3 children
  // asked for row 3 gets an invalid index.
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (held_) return QModelIndex();
    TTreeNode* p = NodeOf(parent);
    if (column != 0 || row < 0 || row >= p->Count()) return QModelIndex();
    return createIndex(row, 0, p->Item(row));
  }
  // Parent() is null for top-level nodes because their parent_ is the root, which gives Qt the
  // invalid parent it expects at the top.
  QModelIndex parent(const QModelIndex& i) const override {
    if (held_ || !i.isValid()) return QModelIndex();
    TTreeNode* p = NodeOf(i)->Parent();
    return p ? IndexOf(p) : QModelIndex();
  }
  // While held, every node reports zero rows, so the view lays out nothing until Release.
  int rowCount(const QModelIndex& parent) const override {
    if (held_ || parent.column() > 0) return 0;
    return NodeOf(parent)->Count();
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  // A node with no child nodes yet still counts as expandable when its HasChildren flag is set, so
  // a button can show before children are added. The root's flag is never consulted.
  bool hasChildren(const QModelIndex& parent) const override {
    if (held_) return false;
    TTreeNode* n = NodeOf(parent);
    return n->Count() > 0 || (n != Root() && n->HasChildren());
  }
  // Pictures are not given through roles: the delegate draws them, and only the text is served
  // here.
  QVariant data(const QModelIndex& i, int role) const override {
    if (held_ || !i.isValid()) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return ToQString(NodeOf(i)->Text());
    return QVariant();
  }
  // Nothing is emitted for the root or while held, because IndexOf gives an invalid index then.
  void Changed(const TTreeNode* n) {
    QModelIndex i = IndexOf(n);
    if (i.isValid()) emit dataChanged(i, i);
  }
  void BeginInsert(TTreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
  void EndInsert() { endInsertRows(); }
  // Must run while the node is still in its parent's list, since Index() finds the row by
  // searching there.
  void BeginRemove(TTreeNode* n) { beginRemoveRows(IndexOf(n->Parent()), n->Index(), n->Index()); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  // One row to another place; Qt moves the indexes it keeps of that row.
  // False when Qt takes it for no move at all.
  bool Move(TTreeNode* node, TTreeNode* to, int before, const std::function<void()>& change) {
    // The row is read before change() runs, because change() takes the node out of its old place.
    const int row = node->Index();
    // When beginMoveRows declines, the caller runs the change itself without move signals.
    if (!beginMoveRows(IndexOf(node->Parent()), row, row, IndexOf(to), before)) return false;
    change();
    endMoveRows();
    return true;
  }
  // A change of order under within (and, with recurse, below it): the rows
  // keep their state. Only the kept indexes of rows whose order changed are
  // looked at again.
  void Relayout(TTreeNode* within, bool recurse, const std::function<void()>& change) {
    // With recurse, the empty parent list marks the whole model's layout as changing. Otherwise
    // only within's children are named.
    QList<QPersistentModelIndex> parents;
    if (!recurse) parents.append(QPersistentModelIndex(IndexOf(within)));
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Decides whether a kept index belongs to a row being reordered. Top-level nodes have a null
    // Parent() and count as children of the root.
    auto moves = [&](const QModelIndex& i) {
      TTreeNode* p = NodeOf(i)->Parent();
      if (!p) p = Root();
      return p == within || (recurse && (within == Root() || p->HasAsParent(within)));
    };
    // The node pointers stay valid across the sort, because stable_sort moves the unique_ptrs and
    // not the nodes.
    QModelIndexList before;
    std::vector<TTreeNode*> nodes;
    for (const QModelIndex& i : persistentIndexList())
      if (moves(i)) {
        before.push_back(i);
        nodes.push_back(NodeOf(i));
      }
    change();
    QModelIndexList after;
    // IndexOf recomputes each node's new row, and changePersistentIndexList moves each kept index
    // to it.
    for (TTreeNode* n : nodes) after.push_back(IndexOf(n));
    changePersistentIndexList(before, after);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
  }

private:
  // The view whose Items() supplies the root. Held as a plain pointer, so the view must outlive
  // the model.
  TCustomTreeView* tv_;
};

class TCustomTreeView::TTreeWidget : public TBridgedScroll<QTreeView> {
public:
  TTreeWidget(TCustomTreeView* tv, QWidget* parent) : TBridgedScroll<QTreeView>(tv, parent), tv_(tv) {
    // There is one column and no header: the tree is a single list of labels.
    header()->hide();
    // The column is as wide as the widest row shown: nodes longer than the
    // view scroll sideways, as in the platform's tree.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // Qt keeps no selection of its own. The delegate paints the control's selected_ node instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // Double clicks are toggled by ClickNative instead, so Qt must not open or close the node as
    // well.
    setExpandsOnDoubleClick(false);
    setAutoScroll(false);
    setDragEnabled(false);
    setItemsExpandable(true);
    // With per-item scrolling the vertical bar's value counts rows, and that is the value saved
    // into topRow_ and heldTop_.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAllColumnsShowFocus(false);
  }
  // Returns the row under y in column 0. Callers pass only a height.
  QModelIndex IndexAt(int y) const { return indexAt(QPoint(0, y)); }

protected:
  // Lines and buttons as the framework's tree draws them.
  void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override {
    // Qt passes the rectangle of the indentation to the left of the row. Each indent-wide column
    // in it belongs to one ancestor level.
    TTreeNode* node = static_cast<TTreeNode*>(index.internalPointer());
    if (!node) return;
    int indent = indentation();
    int h = rect.height();
    int mid = rect.top() + h / 2;
    bool root = tv_->ShowRoot();
    QPen dotted(ToQColor(clGrayText), 1, Qt::DotLine);
    // The columns of the ancestors, right to left.
    int x = rect.right() + 1 - indent;
    p->save();
    if (tv_->ShowLines()) {
      p->setPen(dotted);
      int cx = x + indent / 2;
      // Without ShowRoot, a top-level node has no column, so it gets no connector.
      if (root || node->Parent()) {
        p->drawLine(cx, mid, x + indent, mid);
        // Only the very first top-level node's vertical line starts at mid. Every other line
        // reaches the row's top to join the line above. It runs to the bottom when a next sibling
        // follows, otherwise it stops at mid, forming an L.
        bool first = !node->Parent() && !node->getPrevSibling();
        p->drawLine(cx, first ? mid : rect.top(), cx, node->getNextSibling() ? rect.bottom() : mid);
      }
      int ax = x - indent;
      // Each ancestor that has a later sibling carries its vertical line through this row in its
      // own column. The walk stops before top-level ancestors when ShowRoot is off, since they
      // have no column.
      for (TTreeNode* a = node->Parent(); a && (root || a->Parent()); a = a->Parent(), ax -= indent)
        if (a->getNextSibling()) p->drawLine(ax + indent / 2, rect.top(), ax + indent / 2, rect.bottom());
    }
    if (tv_->ShowButtons() && node->HasChildren() && (root || node->Parent())) {
      int cx = x + indent / 2;
      // An 8 by 8 box is centred on the node's line. The horizontal stroke makes a minus, and the
      // vertical stroke added when collapsed makes a plus.
      QRect box(cx - 4, mid - 4, 8, 8);
      p->setPen(ToQColor(clBtnShadow));
      p->setBrush(ToQColor(clWindow));
      p->drawRect(box);
      p->setPen(ToQColor(clWindowText));
      p->drawLine(cx - 2, mid, cx + 2, mid);
      if (!node->Expanded()) p->drawLine(cx, mid - 2, cx, mid + 2);
    }
    // Pairs with save() above, so the pen and brush set here do not leak into the delegate's
    // painting.
    p->restore();
  }

private:
  TCustomTreeView* tv_;
};

namespace {

// Draws a row's pictures and label as the tree lays them out.
class TTreeDelegate : public QStyledItemDelegate {
public:
  TTreeDelegate(TCustomTreeView* tv, QObject* parent) : QStyledItemDelegate(parent), tv_(tv) {}

  // Paints from the row's left edge: state picture, then image, then the label with its fill and
  // focus frame.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* node = static_cast<TTreeNode*>(index.internalPointer());
    if (!node) return;
    // The two events run first so a handler can set the node's picture indexes just before they
    // are read below.
    Guarded(tv_, [&] {
      tv_->GetImageIndex(node);
      tv_->GetSelectedIndex(node);
    });
    TCustomTreeView::RowLayout l = tv_->LayoutOf(node, option.rect.left());
    int top = option.rect.top(), h = option.rect.height();
    TCanvas canvas;
    canvas.Device().SetPainter(p);
    // State index 0 draws nothing. Only indexes 1 to Count-1 of the state list are drawn.
    if (TImageList* states = tv_->StateImages(); states && node->StateIndex() > 0 && node->StateIndex() < states->Count())
      states->Draw(&canvas, l.StateLeft, top + (h - states->Height()) / 2, node->StateIndex());
    if (TImageList* images = tv_->Images()) {
      // The selected node shows its SelectedIndex picture, every other node its ImageIndex.
      int i = node->Selected() ? node->SelectedIndex() : node->ImageIndex();
      int y = top + (h - images->Height()) / 2;
      if (i >= 0 && i < images->Count()) {
        if (node->OverlayIndex() >= 0) images->DrawOverlay(&canvas, l.ImageLeft, y, i, node->OverlayIndex());
        else images->Draw(&canvas, l.ImageLeft, y, i);
      }
    }
    // The canvas lets go of the painter before the label is drawn on it directly.
    canvas.Device().SetPainter(nullptr);
    // Editing counts as focused, so the selection stays shown while the in-place editor holds the
    // focus.
    bool focused = tv_->Focused() || tv_->IsEditing();
    // With HideSelection, an unfocused tree shows no selection.
    bool selected = node->Selected() && (focused || !tv_->HideSelection());
    bool drop = node->DropTarget();
    QRect label(l.LabelLeft, top, l.LabelRight - l.LabelLeft, h);
    QColor text = ToQColor(tv_->Font()->Color());
    // The fill depends on drop-target, selected and focused state, and the returned colour is used
    // for the text.
    text = FillItemLabel(*p, label, drop, selected, focused, text);
    p->setFont(tv_->Font()->QtFont());
    p->setPen(text);
    // The 2-pixel inset on each side matches the 4 pixels LayoutOf adds to the label's width.
    p->drawText(label.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                ToQString(node->Text()));
    // Only the caret node gets the dotted frame, and only while the control itself has the focus.
    if (node->Focused() && tv_->Focused()) {
      QPen pen(text, 1, Qt::DotLine);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      p->drawRect(label.adjusted(0, 0, -1, -1));
    }
  }

  // Width runs from the item's left edge to the label's end, so with ResizeToContents the column
  // fits the widest label shown. Every row has the same height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* node = static_cast<TTreeNode*>(index.internalPointer());
    if (!node) return QSize(0, tv_->RowHeight());
    TCustomTreeView::RowLayout l = tv_->LayoutOf(node, option.rect.left());
    return QSize(l.LabelRight - option.rect.left(), tv_->RowHeight());
  }

private:
  TCustomTreeView* tv_;
};

// Case-insensitive order comes first, and a case-sensitive compare breaks ties, so "abc" and "ABC"
// still get a fixed order.
int DefaultCompare(TTreeNode* a, TTreeNode* b) {
  int c = AnsiCompareText(a->Text(), b->Text());
  return c != 0 ? c : AnsiCompareStr(a->Text(), b->Text());
}

}  // namespace


// ---------------------------------------------------------------- nodes

FW_IMPLEMENT_CLASS(TTreeNode)

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const { return owner_->Owner(); }

// No view means nothing to repaint.
void TTreeNode::Changed() {
  if (owner_->view_) owner_->view_->NodeChanged(this);
}

void TTreeNode::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  Changed();
}

void TTreeNode::SetSelectedIndex(int v) {
  if (v == selectedIndex_) return;
  selectedIndex_ = v;
  Changed();
}

// Top-level nodes are level 0. Each parent_ step below the root adds one.
int TTreeNode::Level() const {
  int l = 0;
  for (const TTreeNode* p = parent_; p && p != owner_->Root(); p = p->parent_) ++l;
  return l;
}

// The root has no parent_ and answers -1.
int TTreeNode::Index() const {
  if (!parent_) return -1;
  const auto& v = parent_->children_;
  // Outward from the hint: a sibling added or taken away shifts it by one.
  const std::size_t n = v.size(), hint = std::min(indexHint_, n);
  // For example, with hint 5 and the node now at 4 after an earlier sibling was removed: d=0
  // checks 5, then d=1 checks 6 and 4. The found row becomes the new hint.
  for (std::size_t d = 0; d <= std::max(hint, n - hint); ++d) {
    if (hint + d < n && v[hint + d].get() == this) return static_cast<int>(indexHint_ = hint + d);
    if (d > 0 && d <= hint && v[hint - d].get() == this) return static_cast<int>(indexHint_ = hint - d);
  }
  return -1;
}

// Counts GetPrev steps back to the first node, giving the node's place in depth-first order over
// every node whether expanded or not. n starts at -1, so the first node is 0.
int TTreeNode::AbsoluteIndex() const {
  int n = -1;
  for (const TTreeNode* p = this; p; p = p->GetPrev()) ++n;
  return n;
}

// Top-level nodes report no parent even though their parent_ is the hidden root.
TTreeNode* TTreeNode::Parent() const { return parent_ == owner_->Root() ? nullptr : parent_; }

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return children_[static_cast<std::size_t>(index)].get();
}

TTreeNode* TTreeNode::GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }

TTreeNode* TTreeNode::GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }

// Uses Index(), which is usually found at its hint at once.
TTreeNode* TTreeNode::getNextSibling() const {
  if (!parent_) return nullptr;
  int i = Index();
  return i + 1 < parent_->Count() ? parent_->children_[static_cast<std::size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  if (!parent_) return nullptr;
  int i = Index();
  return i > 0 ? parent_->children_[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

// Pre-order: first child, else the next sibling of the nearest ancestor that has one. The climb
// stops at the root, so the root is never returned.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n && n != owner_->Root(); n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// The node before is the previous sibling's deepest last descendant, or else the parent. The first
// top-level node gets null.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* s = getPrevSibling();
  if (!s) return Parent();
  while (!s->children_.empty()) s = s->children_.back().get();
  return s;
}

// Same walk as GetNext, but a collapsed node's children are skipped. The node itself is not
// checked for being visible.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (expanded_ && !children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n && n != owner_->Root(); n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// Descends only through expanded siblings, mirroring GetNextVisible.
TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* s = getPrevSibling();
  if (!s) return Parent();
  while (s->expanded_ && !s->children_.empty()) s = s->children_.back().get();
  return s;
}

// Strict ancestors only. The walk uses Parent(), so the hidden root never matches.
bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
  for (const TTreeNode* p = Parent(); p; p = p->Parent())
    if (p == Value) return true;
  return false;
}

// Changes only the flag: no child nodes are made or removed.
void TTreeNode::SetHasChildren(bool v) {
  if (v == hasChildren_) return;
  hasChildren_ = v;
  Changed();
  // The button lies beside the row, where a changed row is not painted again.
  if (owner_->view_) owner_->view_->Invalidate();
}

// Visible means every ancestor is expanded. Scroll position plays no part.
bool TTreeNode::IsVisible() const {
  for (const TTreeNode* p = Parent(); p; p = p->Parent())
    if (!p->expanded_) return false;
  return true;
}

void TTreeNode::SetExpanded(bool v) {
  if (v) Expand(false);
  else Collapse(false);
}

// Opens only a node with children when OnExpanding allows it. With Recurse, the children are still
// visited when this node was refused or already open.
void TTreeNode::Expand(bool Recurse) {
  TCustomTreeView* tv = TreeView();
  if (!expanded_ && HasChildren() && tv->CanExpand(this)) {
    expanded_ = true;
    tv->ApplyExpanded(this);
    if (tv->OnExpanded) tv->OnExpanded(tv, this);
  }
  if (Recurse)
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  TCustomTreeView* tv = TreeView();
  // OnCollapsing can refuse. ApplyExpanded runs before the selection moves, so the widget is
  // already closed when SetSelected repaints.
  if (expanded_ && tv->CanCollapse(this)) {
    expanded_ = false;
    tv->ApplyExpanded(this);
    // A selection inside goes to the collapsed node.
    if (tv->selected_ && tv->selected_->HasAsParent(this)) tv->SetSelected(this);
    if (tv->OnCollapsed) tv->OnCollapsed(tv, this);
  }
  if (Recurse)
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Collapse(true);
}

// Opens ancestors from the outermost inward. If one of them refuses, ScrollTo finds the node
// hidden and does nothing.
void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = Parent(); p; p = p->Parent()) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Expand(false);
  TreeView()->ScrollTo(this);
}

bool TTreeNode::Selected() const { return TreeView()->selected_ == this; }

void TTreeNode::SetSelected(bool v) {
  TCustomTreeView* tv = TreeView();
  // Clearing deselects only when this node is the selected one.
  if (v) tv->SetSelected(this);
  else if (tv->selected_ == this) tv->SetSelected(nullptr);
}

bool TTreeNode::Focused() const { return TreeView()->caret_ == this; }

// Both the old and the new caret are repainted. This node is repainted even when it was not the
// caret.
void TTreeNode::SetFocused(bool v) {
  TCustomTreeView* tv = TreeView();
  TTreeNode* old = tv->caret_;
  if (v) tv->caret_ = this;
  else if (tv->caret_ == this) tv->caret_ = nullptr;
  if (old && old != tv->caret_) old->Changed();
  Changed();
}

bool TTreeNode::DropTarget() const { return TreeView()->DropTarget() == this; }

// Clearing has effect only when this node is the current drop target.
void TTreeNode::SetDropTarget(bool v) {
  TCustomTreeView* tv = TreeView();
  if (v) tv->SetDropTarget(this);
  else if (tv->drop_.Current == this) tv->SetDropTarget(nullptr);
}

void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  // A node cannot move onto itself or into its own subtree. Such a call does nothing.
  if (Destination == this || (Destination && Destination->HasAsParent(this))) return;
  TTreeNodes* nodes = owner_;
  TTreeNode* root = nodes->Root();
  TTreeNode* newParent = root;
  switch (Mode) {
    case naAdd:
    // naAdd and naAddFirst share a parent and differ only in the row chosen below. A null
    // destination means the top level.
    case naAddFirst: newParent = Destination ? Destination->parent_ : root; break;
    case naAddChild:
    case naAddChildFirst: newParent = Destination ? Destination : root; break;
    case naInsert: newParent = Destination ? Destination->parent_ : root; break;
  }
  // The row it goes before, counted while it is still where it was.
  int before = newParent->Count();
  // For example, moving the node at row 1 to the end of its own 4-child parent gives before 4.
  // Inside the change it is removed first, so row becomes 3, the last place.
  if (Mode == naAddFirst || Mode == naAddChildFirst) before = 0;
  else if (Mode == naInsert && Destination) before = Destination->Index();
  TCustomTreeView* tv = TreeView();
  tv->MoveRow(this, newParent, before, [&] {
    TTreeNode* oldParent = parent_;
    auto& from = oldParent->children_;
    const int at = Index();
    std::unique_ptr<TTreeNode> self = std::move(from[static_cast<std::size_t>(at)]);
    from.erase(from.begin() + at);
    // A parent left empty loses its button flag. The root carries none.
    if (oldParent != root && from.empty()) oldParent->hasChildren_ = false;
    const int row = newParent == oldParent && before > at ? before - 1 : before;
    auto& to = newParent->children_;
    to.insert(to.begin() + row, std::move(self));
    parent_ = newParent;
    // The new row is known exactly, so the next Index() finds it at once.
    indexHint_ = static_cast<std::size_t>(row);
    if (newParent != root) newParent->hasChildren_ = true;
  });
  // The moved node and its new parent show their expansion again.
  if (newParent != root) tv->ApplyExpanded(newParent);
  // Reapplies the expansion of the whole moved subtree, not only the node itself.
  tv->ApplyExpansion(this);
}

void TTreeNode::Delete() { owner_->Delete(this); }

// Deleting from the back keeps each removal at the end of the list.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) owner_->Delete(children_.back().get());
}

// True only when the node actually became the edited item, since starting may be refused.
bool TTreeNode::EditText() {
  TreeView()->StartEdit(this);
  return TreeView()->editItem_ == this;
}

void TTreeNode::EndEdit(bool Cancel) {
  if (TreeView()->editItem_ == this) TreeView()->FinishEdit(Cancel);
}

// Gives an empty rectangle when the row has no place on screen. The full form spans the client
// width; the text-only form covers the label.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* tv = TreeView();
  int top = tv->RowTopOf(this);
  if (top < 0) return TRect{};
  int h = tv->RowHeight();
  if (!TextOnly) return Rect(0, top, tv->ClientWidth(), top + h);
  TCustomTreeView::RowLayout l = tv->LayoutOf(this, tv->ItemLeftOf(this));
  return Rect(l.LabelLeft, top, l.LabelRight, top + h);
}

bool TTreeNode::AlphaSort(bool Recurse) {
  return CustomSort(nullptr, 0, Recurse);
}

// The order comes from SortProc, else OnCompare, else DefaultCompare. A negative result means a
// goes first. stable_sort keeps nodes that compare equal in their old order.
bool TTreeNode::CustomSort(const std::function<int(TTreeNode*, TTreeNode*, std::intptr_t)>& SortProc,
                           std::intptr_t Data, bool Recurse) {
  TCustomTreeView* tv = TreeView();
  std::function<void(TTreeNode*)> sort = [&](TTreeNode* n) {
    std::stable_sort(n->children_.begin(), n->children_.end(),
                     [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
                       int c = 0;
                       if (SortProc) c = SortProc(a.get(), b.get(), Data);
                       else if (tv->OnCompare) tv->OnCompare(tv, a.get(), b.get(), Data, c);
                       else c = DefaultCompare(a.get(), b.get());
                       return c < 0;
                     });
    if (Recurse)
      for (auto& c : n->children_) sort(c.get());
  };
  // Relayout tells Qt the rows changed order, or holds them inside an update, and ExpansionApply
  // puts each node's open state back on its new row.
  tv->Relayout(this, Recurse, [&] { sort(this); });
  tv->ApplyExpansion(this);
  return true;
}

// ---------------------------------------------------------------- the list of nodes

FW_IMPLEMENT_CLASS(TTreeNodes)

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : TViewItems(AOwner), root_(new TTreeNode(this)) {}

TTreeNodes::~TTreeNodes() = default;

// Walks every node depth first, so each call costs time in proportion to the tree's size.
int TTreeNodes::Count() const {
  int n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

// Indexes count in GetNext order over all nodes, expanded or not. A negative index or one past the
// end throws.
TTreeNode* TTreeNodes::Item(int index) const {
  if (index >= 0) {
    int i = 0;
    for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext(), ++i)
      if (i == index) return p;
  }
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TTreeNode* TTreeNodes::GetFirstNode() const { return root_->GetFirstChild(); }

// Picks the parent and row from the mode, builds the node, and inserts it between the model's
// begin and end signals.
TTreeNode* TTreeNodes::AddNode(TTreeNode* relative, const std::string& s, void* ptr, TNodeAttachMode mode) {
  TTreeNode* parent = root_.get();
  int row = 0;
  switch (mode) {
    case naAdd:
      parent = relative ? relative->parent_ : root_.get();
      row = parent->Count();
      break;
    case naAddFirst:
      parent = relative ? relative->parent_ : root_.get();
      row = 0;
      break;
    case naAddChild:
      parent = relative ? relative : root_.get();
      row = parent->Count();
      break;
    case naAddChildFirst:
      parent = relative ? relative : root_.get();
      row = 0;
      break;
    case naInsert:
      parent = relative ? relative->parent_ : root_.get();
      // naInsert puts the node before relative. With no relative it appends at the top level.
      row = relative ? relative->Index() : parent->Count();
      break;
  }
  std::unique_ptr<TTreeNode> node(new TTreeNode(this));
  // Text is set directly rather than through SetText, so no change is reported for a node not yet
  // in the tree.
  node->text_ = s;
  node->SetData(ptr);
  node->parent_ = parent;
  TTreeNode* result = node.get();
  // Qt must hear of the row before it appears in the list and must be told after, which is why the
  // insert sits between these two calls.
  view_->BeginInsert(parent, row);
  parent->children_.insert(parent->children_.begin() + row, std::move(node));
  view_->EndInsert();
  // The first child gives the parent its button, and the parent row is repainted.
  if (parent != root_.get() && !parent->hasChildren_) {
    parent->hasChildren_ = true;
    parent->Changed();
  }
  return result;
}

// Each Add, Insert and Object variant calls AddNode with one attach mode. The Object forms also
// attach a data pointer.
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddNode(Sibling, S, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddNode(Sibling, S, Ptr, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return AddNode(Sibling, S, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddNode(Sibling, S, Ptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) {
  return AddNode(Parent, S, nullptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return AddNode(Parent, S, Ptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return AddNode(Parent, S, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return AddNode(Parent, S, Ptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  return AddNode(Sibling, S, nullptr, naInsert);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddNode(Sibling, S, Ptr, naInsert);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  // deleting_ is set on a whole subtree before removal, so nested calls (from OnDeletion, say) on
  // nodes already going are ignored.
  if (!Node || Node == root_.get() || Node->deleting_) return;
  TCustomTreeView* tv = view_;
  // The node's subtree hears of its end, children first.
  tv->NodeDeleting(Node);
  TTreeNode* parent = Node->parent_;
  TTreeNode* next = nullptr;
  // A selection inside the subtree moves to the next sibling, else the parent, else the previous
  // sibling. It is cleared here without OnChanging.
  bool reselect = tv->selected_ && (tv->selected_ == Node || tv->selected_->HasAsParent(Node));
  if (reselect) {
    next = Node->getNextSibling();
    if (!next) next = Node->Parent();
    if (!next) next = Node->getPrevSibling();
    tv->selected_ = nullptr;
  }
  // The caret is cleared when it lies inside the subtree.
  if (tv->caret_ && (tv->caret_ == Node || tv->caret_->HasAsParent(Node))) tv->caret_ = nullptr;
  tv->BeginRemove(Node);
  auto& v = parent->children_;
  auto it = std::find_if(v.begin(), v.end(), [Node](const std::unique_ptr<TTreeNode>& p) { return p.get() == Node; });
  std::unique_ptr<TTreeNode> gone = std::move(*it);
  v.erase(it);
  tv->EndRemove();
  // The subtree is destroyed only after the model has finished removing the row.
  gone.reset();
  // An emptied parent loses its button and its expansion.
  if (parent != root_.get() && parent->children_.empty() && parent->hasChildren_) {
    parent->hasChildren_ = false;
    parent->expanded_ = false;
    parent->Changed();
  }
  // The new selection is set directly, without OnChanging. OnChange is reported unless the control
  // is being destroyed.
  if (reselect && next) {
    tv->selected_ = next;
    tv->caret_ = next;
    next->Changed();
    if (!tv->ComponentState().Contains(csDestroying)) tv->Change(next);
  }
}

void TTreeNodes::Clear() {
  TCustomTreeView* tv = view_;
  // NodeDeleting recurses, so each node of each top-level subtree hears of its end before the list
  // is cleared.
  for (TTreeNode* n = GetFirstNode(); n; n = n->getNextSibling()) tv->NodeDeleting(n);
  tv->selected_ = nullptr;
  tv->caret_ = nullptr;
  // Inside an update the rows are held rather than reset, and EndUpdate lets the view read them
  // again.
  if (Updating()) {
    tv->HoldRows();
    // As after a reset, a tree filled anew shows from its top.
    tv->heldTop_ = tv->heldLeft_ = 0;
    root_->children_.clear();
    return;
  }
  // Outside an update one model reset replaces all removal signals.
  tv->model_->BeginReset();
  root_->children_.clear();
  tv->model_->EndReset();
}

void TTreeNodes::BeginUpdate() {
  // Updates nest by count. Only the outermost call stops the widget repainting.
  if (updateCount_++ == 0 && WidgetOf(view_)) WidgetOf(view_)->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateCount_ == 0) return;
  if (--updateCount_ > 0) return;
  // Rows are read again first, then a scroll asked for during the update runs, and only then does
  // painting resume.
  view_->ReleaseRows();
  if (TTreeNode* n = std::exchange(view_->scrollPending_, nullptr)) view_->ScrollTo(n);
  if (WidgetOf(view_)) {
    WidgetOf(view_)->setUpdatesEnabled(true);
    view_->Invalidate();
  }
}

void TTreeNodes::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TTreeNodes*>(Source);
  // Any other source goes to the base class.
  if (!src) return TPersistent::Assign(Source);
  // The update scope makes the view read the copied tree once, at its end.
  TUpdateScope update(*this);
  Clear();
  std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* parent) {
    for (auto& c : from->children_) {
      // A null parent with naAddChild puts the copy at the top level. The same data pointer is
      // attached.
      TTreeNode* n = AddNode(parent, c->text_, c->Data(), naAddChild);
      n->CopyPictures(*c);
      n->selectedIndex_ = c->selectedIndex_;
      copy(c.get(), n);
    }
  };
  copy(src->root_.get(), nullptr);
}

// ---------------------------------------------------------------- the tree view

FW_PUBLISH(TCustomTreeView) {
  c.Property("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false);
  c.Property("BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle);
  c.Property("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true);
  c.Property("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages);
  c.Property("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19);
  c.Property("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false);
  c.Property("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect)
      .Default(false);
  c.Property("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true);
  c.Property("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true);
  c.Property("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true);
  c.Property("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages);
  c.Event("OnChange", &TCustomTreeView::OnChange);
  c.Event("OnChanging", &TCustomTreeView::OnChanging);
  c.Event("OnCollapsed", &TCustomTreeView::OnCollapsed);
  c.Event("OnCollapsing", &TCustomTreeView::OnCollapsing);
  c.Event("OnCompare", &TCustomTreeView::OnCompare);
  c.Event("OnDeletion", &TCustomTreeView::OnDeletion);
  c.Event("OnEdited", &TCustomTreeView::OnEdited);
  c.Event("OnEditing", &TCustomTreeView::OnEditing);
  c.Event("OnExpanded", &TCustomTreeView::OnExpanded);
  c.Event("OnExpanding", &TCustomTreeView::OnExpanding);
  c.Event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex);
  c.Event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex);
}

FW_IMPLEMENT_CLASS(TTreeView)

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TItemControl(AOwner), items_(std::make_unique<TTreeNodes>(this)) {
  // The model exists as long as the control, whether or not a widget does. The destructor deletes
  // it after Clear.
  model_ = new TTreeModel(this);
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  items_->Clear();
  delete model_;
  model_ = nullptr;
}

TControlBridge* TCustomTreeView::CreateWidget(const TCreateParams& Params) {
  auto* w = new TTreeWidget(this, ParentWidgetOf(this));
  // Without either border flag the widget gets no frame.
  if (!(Params.ExStyle & WS_EX_CLIENTEDGE) && !(Params.Style & WS_BORDER)) w->setFrameShape(QFrame::NoFrame);
  w->setItemDelegate(new TTreeDelegate(this, w));
  return w;
}

void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  auto* w = static_cast<TTreeWidget*>(WidgetOf(this));
  w->setIndentation(indent_);
  w->setRootIsDecorated(showRoot_);
  model_->Release();  // a new view reads the rows afresh
  w->setModel(model_);
  ApplyExpansion();
  // Restores the vertical position saved when the last widget was destroyed.
  w->verticalScrollBar()->setValue(topRow_);
  // A widget created inside an update stays frozen. EndUpdate turns updates back on.
  if (items_->Updating()) w->setUpdatesEnabled(false);
}

void TCustomTreeView::DestroyWnd() {
  // An edit in progress is cancelled before its widget goes.
  FinishEdit(true);
  // At the end of the process the widget is only forgotten: Qt's own parts may be gone.
  if (WindowsAbandoned()) return TWinControl::DestroyWnd();
  // Rows are read first so the saved scroll value refers to laid-out rows.
  ReleaseRows();
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) {
    topRow_ = w->verticalScrollBar()->value();
    // The widget stops reading the model before it is destroyed.
    w->setModel(nullptr);
  }
  TWinControl::DestroyWnd();
}

void TCustomTreeView::ApplyWidgetState() {
  TWinControl::ApplyWidgetState();
  if (!bridge_) return;
  ApplyBaseColors(WidgetOf(this), Color(), Font()->Color());
  // Rows are measured again, since the font sets their height.
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->doItemsLayout();
}

// Forgets image lists being destroyed so no freed list is drawn.
void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == images_) images_ = nullptr;
  if (AComponent == stateImages_) stateImages_ = nullptr;
}

// Image widths change row height and label position, so the rows are laid out again.
void TCustomTreeView::SetImages(TImageList* v) {
  images_ = v;
  if (v) v->FreeNotification(this);
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->doItemsLayout();
}

void TCustomTreeView::SetStateImages(TImageList* v) {
  stateImages_ = v;
  if (v) v->FreeNotification(this);
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->doItemsLayout();
}

void TCustomTreeView::SetIndent(int v) {
  indent_ = v;
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->setIndentation(v);
}

// Buttons and lines are drawn by drawBranches, so a repaint is enough.
void TCustomTreeView::SetShowButtons(bool v) {
  showButtons_ = v;
  Invalidate();
}

void TCustomTreeView::SetShowLines(bool v) {
  showLines_ = v;
  Invalidate();
}

void TCustomTreeView::SetShowRoot(bool v) {
  showRoot_ = v;
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->setRootIsDecorated(v);
}

TRect TCustomTreeView::GetClientRect() const {
  // Rows are read first so the scroll bars match the real rows.
  ReleaseRows();
  TRect r = TWinControl::GetClientRect();
  if (auto* w = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this))) {
    // Each visible bar's system width is taken off, clamped at 0.
    if (w->verticalScrollBar()->isVisible()) r.Right = std::max(0, r.Right - GetSystemMetrics(SM_CXVSCROLL));
    if (w->horizontalScrollBar()->isVisible()) r.Bottom = std::max(0, r.Bottom - GetSystemMetrics(SM_CYHSCROLL));
  }
  return r;
}

// ---- the widget follows the nodes

// Inside BeginUpdate/EndUpdate the view hears of no single change: the first
// one holds the model, and the view reads the rows once when it is released.

void TCustomTreeView::NodeChanged(TTreeNode* Node) {
  // model_ is null once the destructor has deleted it.
  if (!model_) return;
  if (items_->Updating()) return HoldRows();
  model_->Changed(Node);
}

void TCustomTreeView::BeginInsert(TTreeNode* Parent, int Row) {
  if (items_->Updating()) return HoldRows();
  model_->BeginInsert(Parent, Row);
}

// Pairs with BeginInsert: a held model got no begin call, so it gets no end call either.
void TCustomTreeView::EndInsert() {
  if (!model_->Held()) model_->EndInsert();
}

void TCustomTreeView::BeginRemove(TTreeNode* Node) {
  if (items_->Updating()) return HoldRows();
  model_->BeginRemove(Node);
}

void TCustomTreeView::EndRemove() {
  if (!model_->Held()) model_->EndRemove();
}

// Outside an update, Qt moves the row and its kept indexes. Inside one, the rows are held and the
// change is simply made.
void TCustomTreeView::MoveRow(TTreeNode* Node, TTreeNode* To, int Before, const std::function<void()>& Change) {
  if (!items_->Updating()) {
    if (!model_->Move(Node, To, Before, Change)) Change();
    return;
  }
  HoldRows();
  Change();
}

void TCustomTreeView::Relayout(TTreeNode* Within, bool Recurse, const std::function<void()>& Change) {
  if (!items_->Updating()) return model_->Relayout(Within, Recurse, Change);
  HoldRows();
  Change();
}

// Saves both scroll positions before holding, since a held model has no rows and the view would
// lose them. A second call while held changes nothing.
void TCustomTreeView::HoldRows() {
  if (model_->Held()) return;
  heldTop_ = heldLeft_ = 0;
  if (auto* w = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this))) {
    heldTop_ = w->verticalScrollBar()->value();
    heldLeft_ = w->horizontalScrollBar()->value();
  }
  model_->Hold();
}

// Lets the view read the rows again and reapplies every node's expansion, which Qt dropped while
// there were no rows. It then lays out and scrolls back to the saved place; a zero position needs
// no restore.
void TCustomTreeView::ReleaseRows() const {
  if (!model_ || !model_->Held()) return;
  model_->Release();
  ApplyExpansion();
  // While held the view may have laid out no rows and lost its scroll position.
  auto* w = dynamic_cast<QTreeView*>(WidgetOf(this));
  if (!w || (heldTop_ == 0 && heldLeft_ == 0)) return;
  w->doItemsLayout();
  w->verticalScrollBar()->setValue(heldTop_);
  w->horizontalScrollBar()->setValue(heldLeft_);
}

void TCustomTreeView::ApplyExpanded(TTreeNode* Node) {
  // While held there is no row to expand.
  if (model_->Held()) return;  // the release applies it
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->setExpanded(model_->IndexOf(Node), Node->expanded_);
}

void TCustomTreeView::ApplyExpansion() const { ApplyExpansion(items_->Root()); }

// Sets each node under From that has child nodes or the button flag. An explicit stack walks the
// subtree. The root itself is never passed to Qt.
void TCustomTreeView::ApplyExpansion(TTreeNode* From) const {
  auto* w = dynamic_cast<QTreeView*>(WidgetOf(this));
  if (!w || model_->Held()) return;
  if (From != items_->Root() && (From->Count() > 0 || From->HasChildren()))
    w->setExpanded(model_->IndexOf(From), From->expanded_);
  // Through the children's lists: GetNext looks for each node among its siblings.
  std::vector<TTreeNode*> pending{From};
  while (!pending.empty()) {
    TTreeNode* p = pending.back();
    pending.pop_back();
    for (auto& c : p->children_) {
      TTreeNode* n = c.get();
      if (n->Count() > 0 || n->HasChildren()) w->setExpanded(model_->IndexOf(n), n->expanded_);
      if (n->Count() > 0) pending.push_back(n);
    }
  }
}

void TCustomTreeView::NodeDeleting(TTreeNode* Node) {
  // Children first, then the node.
  Node->deleting_ = true;
  // Children are handled first, so OnDeletion reaches leaves before their parents.
  for (auto& c : Node->children_) NodeDeleting(c.get());
  if (editItem_ == Node) FinishEdit(true);
  if (scrollPending_ == Node) scrollPending_ = nullptr;
  drop_.Forget(Node);
  if (pressedSelected_ == Node) pressedSelected_ = nullptr;
  // No OnDeletion fires while the control is being destroyed.
  if (!ComponentState().Contains(csDestroying)) Delete(Node);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

// ---- selection

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  // Handlers may set allow to false, which vetoes the change.
  if (OnChanging) OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

// Selects Node, moves the caret with it, repaints old and new rows, and opens Node's parents.
// Reselecting the same node only makes it visible, with no events.
void TCustomTreeView::SetSelected(TTreeNode* Node) {
  if (Node == selected_) {
    if (Node) Node->MakeVisible();
    return;
  }
  // OnChanging may refuse, in which case nothing changes.
  if (!CanChange(Node)) return;
  TTreeNode* old = selected_;
  selected_ = Node;
  TTreeNode* oldCaret = caret_;
  caret_ = Node;
  if (old) old->Changed();
  if (oldCaret && oldCaret != old) oldCaret->Changed();
  if (Node) {
    Node->Changed();
    // The platform's tree shows the node it selects: its parents open.
    Node->MakeVisible();
  }
  // OnChange fires for a cleared selection too.
  Change(Node);
}

void TCustomTreeView::ScrollTo(TTreeNode* Node) {
  // The update case keeps only the last node asked for.
  if (!Node->IsVisible()) return;  // a parent refused to open
  // Inside an update the rows are read once, at its end: the scroll waits for it.
  if (items_->Updating()) {
    scrollPending_ = Node;
    return;
  }
  ReleaseRows();
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) w->scrollTo(model_->IndexOf(Node));
}

void TCustomTreeView::SelectByUser(TTreeNode* Node) {
  if (!Node) return;
  SetSelected(Node);
  // AutoExpand opens the node only if the selection was not refused.
  if (autoExpand_ && selected_ == Node) Node->Expand(false);
}

// Repaints the old and the new target.
void TCustomTreeView::SetDropTarget(TTreeNode* Node) {
  TTreeNode* old = drop_.Current;
  drop_.Current = Node;
  if (old) old->Changed();
  if (Node) Node->Changed();
}

// With no widget the first node is reported. Otherwise it is the row 1 pixel below the top edge.
TTreeNode* TCustomTreeView::TopItem() const {
  ReleaseRows();
  auto* w = dynamic_cast<TTreeWidget*>(WidgetOf(this));
  if (!w) return items_->GetFirstNode();
  QModelIndex i = w->IndexAt(1);
  return i.isValid() ? static_cast<TTreeNode*>(i.internalPointer()) : nullptr;
}

// ---- expanding

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, allow);
  return allow;
}

// Each top-level node opens with its whole subtree. OnExpanding can still refuse any single node.
void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

// Sorting the hidden root orders the top-level nodes, and every level with Recurse.
bool TCustomTreeView::AlphaSort(bool Recurse) { return items_->Root()->AlphaSort(Recurse); }

bool TCustomTreeView::CustomSort(const TTVCompare& SortProc, std::intptr_t Data, bool Recurse) {
  return items_->Root()->CustomSort(SortProc, Data, Recurse);
}

// Lets a handler set the node's image index before it is drawn.
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

// ---- geometry

int TCustomTreeView::RowHeight() const {
  QFontMetrics fm(Font()->QtFont());
  int h = fm.height() + 2;
  if (images_) h = std::max(h, images_->Height());
  if (stateImages_) h = std::max(h, stateImages_->Height());
  if (h % 2) ++h;  // rows of even height, as the framework's tree has them
  return h;
}

// For example, with ItemLeft 20, a 16-wide state list and StateIndex 2, 16-wide images and text 40
// wide: StateLeft 20, ImageLeft 36, LabelLeft 52, LabelRight 96.
TCustomTreeView::RowLayout TCustomTreeView::LayoutOf(const TTreeNode* Node, int ItemLeft) const {
  RowLayout l;
  int x = ItemLeft;
  l.StateLeft = x;
  // The state slot is reserved only when the node has a state index above 0.
  if (stateImages_ && Node->StateIndex() > 0) x += stateImages_->Width();
  l.ImageLeft = x;
  if (images_) x += images_->Width();
  l.LabelLeft = x;
  QFontMetrics fm(Font()->QtFont());
  l.LabelRight = x + fm.horizontalAdvance(ToQString(Node->Text())) + 4;
  return l;
}

// Uses the widget's rectangle when there is one. Otherwise indent times depth: for example, indent
// 19 at level 1 with ShowRoot gives 38.
int TCustomTreeView::ItemLeftOf(const TTreeNode* Node) const {
  ReleaseRows();
  if (auto* w = dynamic_cast<QTreeView*>(WidgetOf(this))) {
    QRect r = w->visualRect(model_->IndexOf(Node));
    if (r.isValid()) return r.left();
  }
  return indent_ * (Node->Level() + (showRoot_ ? 1 : 0));
}

// -1 when there is no widget, when an ancestor is collapsed, or when Qt gives no rectangle.
int TCustomTreeView::RowTopOf(const TTreeNode* Node) const {
  ReleaseRows();
  auto* w = dynamic_cast<QTreeView*>(WidgetOf(this));
  if (!w || !Node->IsVisible()) return -1;
  QRect r = w->visualRect(model_->IndexOf(Node));
  return r.isValid() ? r.top() : -1;
}

// Creates the widget if needed, so hit tests work before the control is first shown.
TTreeNode* TCustomTreeView::NodeAtRow(int Y) const {
  ReleaseRows();
  auto* w = dynamic_cast<TTreeWidget*>(WidgetOf(this));
  if (!w) {
    const_cast<TCustomTreeView*>(this)->HandleNeeded();
    w = dynamic_cast<TTreeWidget*>(WidgetOf(this));
    if (!w) return nullptr;
  }
  QModelIndex i = w->IndexAt(Y);
  return i.isValid() ? static_cast<TTreeNode*>(i.internalPointer()) : nullptr;
}

// At least 1. For example, a client 100 high with rows of 18 gives 5.
int TCustomTreeView::VisibleRowCount() const {
  int h = RowHeight();
  return h > 0 ? std::max(1, ClientHeight() / h) : 1;
}

THitTests TCustomTreeView::GetHitTestInfoAt(int X, int Y) const {
  THitTests r;
  // Points outside the client area report only their direction.
  TRect c = ClientRect();
  if (X < 0) r.Include(htToLeft);
  else if (X >= c.Right) r.Include(htToRight);
  if (Y < 0) r.Include(htAbove);
  else if (Y >= c.Bottom) r.Include(htBelow);
  if (!r.Empty()) return r;
  TTreeNode* n = NodeAtRow(Y);
  if (!n) return {htNowhere};
  int left = ItemLeftOf(n);
  RowLayout l = LayoutOf(n, left);
  // Zones run left to right. With indent 19 and item left 38: X below 19 is indent, 19 to 37 is
  // the button column, then state picture, image, label and the empty rest.
  if (X < left - indent_) return {htOnIndent};
  if (X < left) return {htOnButton};
  if (X < l.ImageLeft) return {htOnItem, htOnStateIcon};
  if (X < l.LabelLeft) return {htOnItem, htOnIcon};
  if (X < l.LabelRight) return {htOnItem, htOnLabel};
  return {htOnRight};
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  // Any outside or empty-row result gives no node.
  THitTests h = GetHitTestInfoAt(X, Y);
  if (h.Contains(htNowhere) || h.Contains(htAbove) || h.Contains(htBelow) || h.Contains(htToLeft) ||
      h.Contains(htToRight))
    return nullptr;
  return NodeAtRow(Y);
}

bool TCustomTreeView::GetScrollRangeOf(int Bar, int& Min, int& Max) const {
  // The widget's rows must be present to be measured.
  ReleaseRows();  // the widget's rows must be there to be measured
  return TWinControl::GetScrollRangeOf(Bar, Min, Max);
}

// Maps the scroll-bar codes onto Qt slider actions. Thumb codes set the position directly. Only
// the vertical bar is moved.
void TCustomTreeView::Scroll(int Code, int Pos) {
  ReleaseRows();
  auto* w = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this));
  if (!w) return;
  QScrollBar* sb = w->verticalScrollBar();
  switch (Code) {
    case SB_LINEUP: sb->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: sb->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: sb->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: sb->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: sb->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: sb->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: sb->setValue(Pos); break;
    default: break;
  }
}

// ---- editing in place

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  bool allow = true;
  // Handlers may set allow to false, which refuses the edit.
  if (OnEditing) OnEditing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Edit(TTreeNode* Node, std::string& S) {
  // The handler may change S, the text being accepted.
  if (OnEdited) OnEdited(this, Node, S);
}

// ---- mouse and keys, as the framework's tree handles them

void TCustomTreeView::ClickNative(TMessage& Message, bool Double) {
  int x = Message.XPos(), y = Message.YPos();
  THitTests h = GetHitTestInfoAt(x, y);
  // Clicks outside every row do nothing.
  TTreeNode* n = GetNodeAt(x, y);
  if (!n) return;
  editing_->Stop();
  // A click on the button column toggles the node whether or not it is selected.
  if (h.Contains(htOnButton) && showButtons_ && n->HasChildren()) {
    n->SetExpanded(!n->Expanded());
    return;
  }
  if (!h.Contains(htOnItem)) return;
  if (Double) {
    if (n->HasChildren()) n->SetExpanded(!n->Expanded());
    return;
  }
  // Remembers the press only when it falls on the label of the node already selected. Otherwise
  // the record is cleared.
  pressedSelected_ = selected_ == n && h.Contains(htOnLabel) ? n : nullptr;
  SelectByUser(n);
}

void TCustomTreeView::BeginAutoDrag() {
  TakeClickFocus();
  TPoint p = ScreenToClient(GetCursorPos());
  TTreeNode* n = GetNodeAt(p.X, p.Y);
  // A press on a node's button opens or closes it; with automatic dragging
  // the press never reaches the tree's own click, so the mouse could not open a node.
  if (n && showButtons_ && n->HasChildren() && GetHitTestInfoAt(p.X, p.Y).Contains(htOnButton)) {
    n->SetExpanded(!n->Expanded());
    return;
  }
  if (n) SelectByUser(n);
  // The node under the cursor is selected before the drag starts.
  BeginDrag(false, -1);
}

void TCustomTreeView::KeyNative(Word Key) {
  TTreeNode* s = selected_;
  TTreeNode* first = items_->GetFirstNode();
  // The last visible node, found by walking visible rows from the first one.
  auto last = [&] {
    TTreeNode* n = first;
    while (n) {
      TTreeNode* next = n->GetNextVisible();
      if (!next) break;
      n = next;
    }
    return n;
  };
  switch (Key) {
    // At the first or last visible row the selection stays put. With nothing selected, the first
    // node is taken.
    case VK_UP: SelectByUser(s ? (s->GetPrevVisible() ? s->GetPrevVisible() : s) : first); break;
    case VK_DOWN: SelectByUser(s ? (s->GetNextVisible() ? s->GetNextVisible() : s) : first); break;
    case VK_HOME: SelectByUser(first); break;
    case VK_END: SelectByUser(last()); break;
    case VK_PRIOR:
    case VK_NEXT: {
      TTreeNode* n = s ? s : first;
      // Moves VisibleRowCount minus 1 rows: with 5 rows shown, that is 4 steps, stopping early at
      // either end.
      for (int i = 1; n && i < VisibleRowCount(); ++i) {
        TTreeNode* m = Key == VK_NEXT ? n->GetNextVisible() : n->GetPrevVisible();
        if (!m) break;
        n = m;
      }
      SelectByUser(n);
      break;
    }
    case VK_LEFT:
      if (!s) break;
      // Left closes an open node, or else goes to its parent.
      if (s->Expanded()) s->Collapse(false);
      else if (s->Parent()) SelectByUser(s->Parent());
      break;
    case VK_RIGHT:
      if (!s || !s->HasChildren()) break;
      // Right opens a closed node, or else goes to its first child.
      if (!s->Expanded()) s->Expand(false);
      else if (s->GetFirstChild()) SelectByUser(s->GetFirstChild());
      break;
    case VK_ADD:
      if (s) s->Expand(false);
      break;
    case VK_SUBTRACT:
      if (s) s->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (s) s->Expand(true);
      break;
    case VK_F2:
      if (s) StartEdit(s);
      break;
    default: break;
  }
}

void TCustomTreeView::CharNative(TChar Ch) {
  // Control characters play no part in the search.
  if (Ch < 32) return;
  std::uint32_t now = GetTickCount();
  // Typing that pauses for more than a second starts a new search. Unsigned subtraction keeps this
  // right when the tick count wraps.
  if (now - searchTime_ > 1000) search_.clear();
  searchTime_ = now;
  search_ += CharToUtf8(Ch);
  TTreeNode* first = items_->GetFirstNode();
  if (!first) return;
  TTreeNode* start = selected_ ? selected_ : first;
  // A single letter looks from the next node on; more letters from this one.
  TTreeNode* n = CharLength(search_) == 1 ? start->GetNextVisible() : start;
  std::size_t len = CharLength(search_);
  for (int guard = 0; guard < 100000; ++guard) {
    // Reaching the end wraps to the first node. The loop ends on coming back round to start, or
    // after the guard count.
    if (!n) n = first;
    // Compares the first len characters of the label, case-insensitively.
    std::string head = n->Text().substr(0, CharOffset(n->Text(), len));
    if (AnsiSameText(head, search_)) {
      SelectByUser(n);
      return;
    }
    n = n->GetNextVisible();
    if (n == start) break;
  }
}

TTreeNode* TCustomTreeView::RightClickTarget(int X, int Y) const {
  // Without RightClickSelect a right click targets no node.
  return rightClickSelect_ ? GetNodeAt(X, Y) : nullptr;
}

// The node argument is not used: the test is by position alone.
bool TCustomTreeView::OnLabel(TTreeNode*, int X, int Y) const {
  return GetHitTestInfoAt(X, Y).Contains(htOnLabel);
}

void TCustomTreeView::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CHAR: CharNative(static_cast<TChar>(Message.WParam)); return;
    case WM_VSCROLL:
      // The low word carries the scroll code, the high word the thumb position.
      Scroll(static_cast<int>(Message.WParam & 0xFFFF), static_cast<int>((Message.WParam >> 16) & 0xFFFF));
      return;
    default: TItemControl::DefaultHandler(Message);
  }
}

}  // namespace fw
