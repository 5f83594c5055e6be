#include "ComCtrls.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <algorithm>

#include "QtControls.h"

namespace fw {

// ---------------------------------------------------------------- item controls

template <class Item>
TItemControl<Item>::TItemControl(TComponent* AOwner)
    : TWinControl(AOwner), editing_(std::make_unique<TLabelEditing>(this)) {
  SetControlStyle(ControlStyle() + TControlStyle{csDisplayDragImage});
  SetColor(clWindow);
  SetTabStop(true);
  clickFocus_ = true;
}

template <class Item>
TItemControl<Item>::~TItemControl() = default;

template <class Item>
void TItemControl<Item>::BeforeDestruction() {
  FinishEdit(true);
  TWinControl::BeforeDestruction();
}

template <class Item>
void TItemControl<Item>::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
}

template <class Item>
void TItemControl<Item>::SetHideSelection(bool v) {
  hideSelection_ = v;
  Invalidate();
}

template <class Item>
void TItemControl<Item>::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

template <class Item>
void TItemControl<Item>::FinishEdit(bool Cancel) {
  if (editing_) editing_->Finish(Cancel);
}

namespace {
// What an edit in place differs in between the two views: the label's text,
// and whether the item can be shown for its edit now.
const std::string& LabelOf(const TTreeNode* N) { return N->Text(); }
const std::string& LabelOf(const TListItem* I) { return I->Caption(); }
void SetLabelOf(TTreeNode* N, const std::string& S) { N->SetText(S); }
void SetLabelOf(TListItem* I, const std::string& S) { I->SetCaption(S); }
bool ShowForEdit(TTreeNode* N) {
  N->MakeVisible();
  return true;
}
bool ShowForEdit(TListItem* I) {
  if (I->Owner()->Updating()) return false;  // its place is not known until the update ends
  I->MakeVisible(false);
  return true;
}
}  // namespace

template <class Item>
void TItemControl<Item>::StartEdit(Item* I) {
  if (!I || readOnly_ || editItem_) return;
  if (!CanEdit(I)) return;
  HandleNeeded();
  if (!ShowForEdit(I)) return;
  editItem_ = I;
  editing_->Start(ClientWidgetOf(this), I->DisplayRect(true), LabelOf(I), [this](bool cancel, const std::string& text) {
    Item* item = editItem_;
    editItem_ = nullptr;
    if (cancel || !item || item->deleting_) return;
    std::string s = text;
    Edit(item, s);
    SetLabelOf(item, s);
  });
}

template <class Item>
void TItemControl<Item>::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!TakeClickFocus()) return;
      ClickNative(Message, Message.Msg == WM_LBUTTONDBLCLK);
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (!TakeClickFocus()) return;
      if (Item* i = RightClickTarget(Message.XPos(), Message.YPos())) SelectByUser(i);
      return;
    case WM_LBUTTONUP: {
      Item* pressed = pressedSelected_;
      pressedSelected_ = nullptr;
      if (!pressed || readOnly_ || Dragging()) return;
      if (ItemAt(Message.XPos(), Message.YPos()) != pressed || !OnLabel(pressed, Message.XPos(), Message.YPos()))
        return;
      // A click on the label of the selected item edits it, unless a
      // double click follows.
      editing_->Later([this] {
        if (selected_) StartEdit(selected_);
      });
      return;
    }
    case WM_MOUSEMOVE:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return;
    case WM_KEYDOWN: KeyNative(Message.CharCode()); return;
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    default: TWinControl::DefaultHandler(Message);
  }
}

template <class Item>
void TItemControl<Item>::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DRAG) return CMDrag(Message);
  if (Message.Msg == WM_KILLFOCUS || Message.Msg == WM_SETFOCUS) {
    TWinControl::Dispatch(Message);
    Invalidate();  // the selection looks different with and without the focus
    return;
  }
  TWinControl::Dispatch(Message);
}

template <class Item>
void TItemControl<Item>::CMDrag(TMessage& Message) {
  TWinControl::Dispatch(Message);
  auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
  TPoint p = ScreenToClient(rec->Pos);
  drop_.Drag(
      static_cast<TDragMessage>(Message.WParam), Message.Result != 0, [&] { return ItemAt(p.X, p.Y); },
      [this](Item* i) { SetDropTarget(i); });
}

template <class Item>
void TItemControl<Item>::DoEndDrag(TObject* Target, int X, int Y) {
  TWinControl::DoEndDrag(Target, X, Y);
  drop_.Ended([this](Item* i) { SetDropTarget(i); });
}

QColor FillItemLabel(QPainter& p, const QRect& Label, bool Drop, bool Selected, bool Focused, QColor Text) {
  if (Drop || (Selected && Focused)) {
    p.fillRect(Label, ToQColor(clHighlight));
    return ToQColor(clHighlightText);
  }
  if (Selected) p.fillRect(Label, ToQColor(clBtnFace));
  return Text;
}

template <class View>
TPersistent* TViewItems<View>::GetOwner() const {
  return view_;
}

template class TViewItems<TCustomTreeView>;
template class TViewItems<TCustomListView>;
template class TItemControl<TTreeNode>;
template class TItemControl<TListItem>;

// ---------------------------------------------------------------- progress bar

FW_PUBLISH(TProgressBar) {
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  c.Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

namespace {

// The bar's widget. QProgressBar::setValue paints at once, through the style,
// whenever the bar grows, and a bar stepped once a record in long work would
// paint that often. Here a new value is painted only when the filled part
// changes, through update() (the next pass of the message loop paints it), and
// at most once a frame: what is shown lags the value by a frame at most.
class TProgressWidget : public TBridged<QProgressBar> {
public:
  TProgressWidget(TControl* c, QWidget* parent) : TBridged<QProgressBar>(c, parent) {
    setTextVisible(false);
    wanted_ = value();
    later_.setSingleShot(true);
    QObject::connect(&later_, &QTimer::timeout, this, [this] { Set(wanted_); });
  }

  void Show(Qt::Orientation o, int min, int max, int v) {
    setOrientation(o);
    if (minimum() != min || maximum() != max) {
      wanted_ = v;
      later_.stop();
      Quietly([&] {
        setRange(min, max);
        setValue(v);
      });
      return;
    }
    if (v == wanted_) return;
    wanted_ = v;
    if (v == value()) return later_.stop();
    if (!Differs(v) || later_.isActive()) return;
    const qint64 since = painted_.isValid() ? painted_.elapsed() : FrameMs;
    if (since < FrameMs) return later_.start(static_cast<int>(FrameMs - since));
    Set(v);
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    painted_.start();
    QProgressBar::paintEvent(e);
  }

private:
  static constexpr qint64 FrameMs = 16;

  // Changes the bar without its own repaint; re-enabling updates asks for one.
  template <class F>
  void Quietly(F&& change) {
    if (!updatesEnabled()) return change();
    setUpdatesEnabled(false);
    change();
    setUpdatesEnabled(true);
  }
  void Set(int v) {
    later_.stop();
    if (v != value()) Quietly([&] { setValue(v); });
  }
  // Whether v fills another width than the value shown. Compared in half
  // pixels, so that a style that rounds and one that cuts are both served.
  bool Differs(int v) const {
    if (v == minimum() || v == maximum()) return true;
    QStyleOptionProgressBar o;
    initStyleOption(&o);
    const QRect r = style()->subElementRect(QStyle::SE_ProgressBarContents, &o, this);
    const qint64 size = 2 * (orientation() == Qt::Horizontal ? r.width() : r.height());
    const qint64 range = qint64(maximum()) - minimum();
    auto filled = [&](int x) { return (qint64(x) - minimum()) * size / range; };
    return filled(v) != filled(value());
  }

  int wanted_ = 0;
  QTimer later_;
  QElapsedTimer painted_;
};

}  // namespace

TControlBridge* TProgressBar::CreateWidget(const TCreateParams&) {
  return new TProgressWidget(this, ParentWidgetOf(this));
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  Apply();
}

void TProgressBar::Apply() {
  auto* p = dynamic_cast<TProgressWidget*>(WidgetOf(this));
  if (!p) return;
  const int max = max_ > min_ ? max_ : min_ + 1;
  p->Show(orientation_ == pbHorizontal ? Qt::Horizontal : Qt::Vertical, min_, max, position_);
}

void TProgressBar::SetMin(int v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  position_ = std::clamp(position_, min_, max_);
  Apply();
}

void TProgressBar::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  position_ = std::clamp(position_, min_, max_);
  Apply();
}

void TProgressBar::SetPosition(int v) {
  v = std::clamp(v, min_, max_);
  // A bar stepped past its end is stepped once a record all the same.
  if (v == position_) return;
  position_ = v;
  Apply();
}

void TProgressBar::SetOrientation(TProgressBarOrientation v) {
  orientation_ = v;
  Apply();
}

void TProgressBar::StepIt() {
  int range = max_ - min_;
  int p = position_ + step_;
  // Past the end the bar starts over from the beginning.
  if (range > 0) {
    while (p > max_) p -= range;
    while (p < min_) p += range;
  } else {
    p = min_;
  }
  position_ = p;
  Apply();
}

void TProgressBar::StepBy(int Delta) { SetPosition(position_ + Delta); }

// ---------------------------------------------------------------- status bar

FW_PUBLISH(TStatusBar) {
  c.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  c.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool v) {
  simplePanel_ = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& v) {
  if (v == simpleText_) return;
  simpleText_ = v;
  if (simplePanel_) Invalidate();
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  if (!simplePanel_) return;
  TRect r = Rect(0, 2, ClientWidth(), ClientHeight());
  DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(r, -2, 0);
  c->SetFont(Font());
  c->Brush()->SetStyle(bsClear);
  DrawText(c, simpleText_, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

}  // namespace fw
