// Scroll bars that their control owns, and the repainting of parts of a
// window: InvalidateRect, ValidateRect, ScrollWindow, UpdateWindow.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "Controls.h"
#include "Forms.h"
#include "QtControls.h"
#include "Scope.h"

namespace fw {

// ---------------------------------------------------------------- owned scroll bars

TOwnedScrollBar::TOwnedScrollBar(Qt::Orientation o, TWinControl* control, QAbstractScrollArea* area)
    : QScrollBar(o), control_(control), area_(area) {
  // The bar starts with an empty range and a page of one; it gets a real range only when SetRange
  // is given a max above min.
  setRange(0, 0);
  setPageStep(1);
  // Qt's menu of the bar would move it behind the control's back.
  setContextMenuPolicy(Qt::NoContextMenu);
  // The bar filters its own events so that eventFilter sees the mouse release that ends a run of
  // steps on the arrows or the track.
  installEventFilter(this);
  // User actions on the bar reach the control only through Action and Released, which turn them
  // into WM_VSCROLL or WM_HSCROLL messages.
  QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Action(action); });
  QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] { Released(); });
}

QSize TOwnedScrollBar::sizeHint() const {
  QSize s = QScrollBar::sizeHint();
  // The thickness comes from the system metrics and the length from what Qt proposes.
  if (orientation() == Qt::Vertical) return {GetSystemMetrics(SM_CXVSCROLL), s.height()};
  return {s.width(), GetSystemMetrics(SM_CYHSCROLL)};
}

void TOwnedScrollBar::SetRange(int min, int max) {
  // While syncing_ is set, Action and Released return at once, so what setRange and setValue set
  // off is not sent back to the control as if the user had done it.
  TRestoreScope syncing(syncing_, true);
  // When max is not above min, the bar is hidden and its range shrinks to min. For example,
  // SetRange(0, 0) gives the range 0..0 and turns the policy off, while SetRange(0, 100) shows the
  // bar with the range 0..100.
  bool shown = max > min;
  setRange(min, shown ? max : min);
  // If max is below min, the upper bound becomes min, so pos_ becomes min.
  pos_ = std::clamp(pos_, min, std::max(min, max));
  if (!isSliderDown()) setValue(pos_);
  Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  // The area decides whether a bar is shown, so the policy is set on the area and not on the bar.
  if (orientation() == Qt::Vertical) area_->setVerticalScrollBarPolicy(policy);
  else area_->setHorizontalScrollBarPolicy(policy);
}

void TOwnedScrollBar::SetPos(int pos) {
  TRestoreScope syncing(syncing_, true);
  pos_ = std::clamp(pos, minimum(), maximum());
  // A thumb held by the mouse stays under it; it goes to pos_ when let go.
  if (!isSliderDown()) setValue(pos_);
}

void TOwnedScrollBar::Send(int code, int pos) {
  unsigned msg = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
  // The code goes in the low 16 bits and the position in the bits above them. For example,
  // position 300 with SB_THUMBTRACK gives (300 << 16) | SB_THUMBTRACK. A negative position goes in
  // as its 32-bit pattern.
  WPARAM w = static_cast<WPARAM>(code & 0xFFFF) | (static_cast<WPARAM>(static_cast<std::uint32_t>(pos)) << 16);
  TWinControl* c = control_;
  Guarded(c, [&] { c->Perform(msg, w, 0); });
}

void TOwnedScrollBar::Action(int action) {
  // Nothing is sent while the bar is being set by this code or when it has no control.
  if (syncing_ || !control_) return;
  int proposed = sliderPosition();
  // While the thumb is dragged, each move is sent as SB_THUMBTRACK, and the thumb stays under the
  // mouse.
  if (action == SliderMove && isSliderDown()) {
    Send(SB_THUMBTRACK, proposed);
    return;
  }
  // The bar stays where the control has it; the control decides.
  auto alive = control_->LifeToken();
  {
    // Qt has already moved the slider for this action; it is put back at pos_ so that only the
    // control's SetScrollPos moves it.
    TRestoreScope syncing(syncing_, true);
    setSliderPosition(pos_);
  }
  int code = -1, times = 1;
  switch (action) {
    case SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case SliderSingleStepSub: code = SB_LINEUP; break;
    case SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case SliderPageStepSub: code = SB_PAGEUP; break;
    case SliderToMinimum: code = SB_TOP; break;
    case SliderToMaximum: code = SB_BOTTOM; break;
    // A wheel turn over the bar arrives as SliderMove with the thumb not held. For example, with
    // pos_ 10, proposed 19 and singleStep 3, three SB_LINEDOWN messages are sent. A move shorter
    // than one step sends none.
    case SliderMove:  // the wheel over the bar: so many lines
      code = proposed > pos_ ? SB_LINEDOWN : SB_LINEUP;
      times = std::abs(proposed - pos_) / std::max(1, singleStep());
      break;
    default: return;
  }
  // stepping_ tells eventFilter to send SB_ENDSCROLL when the mouse button is released; a wheel
  // move has no release, so it does not set stepping_.
  if (action != SliderMove) stepping_ = true;
  // The token is checked before each message and after the loop, so sending stops once it reads
  // false.
  for (int i = 0; i < times && *alive; ++i) Send(code, 0);
  if (!*alive) return;
  TRestoreScope syncing(syncing_, true);
  // The control may have moved pos_ through SetScrollPos while it handled the messages, so the
  // thumb is set to the value it has now.
  setSliderPosition(pos_);
}

void TOwnedScrollBar::Released() {
  if (syncing_ || !control_) return;
  auto alive = control_->LifeToken();
  // The final thumb position is sent first. SB_ENDSCROLL follows only if the token still holds.
  Send(SB_THUMBPOSITION, sliderPosition());
  if (*alive) Send(SB_ENDSCROLL, 0);
  if (!*alive) return;
  TRestoreScope syncing(syncing_, true);
  setSliderPosition(pos_);
  // setValue is called as well, because SetPos skipped it while the thumb was held.
  setValue(pos_);
}

bool TOwnedScrollBar::eventFilter(QObject* o, QEvent* e) {
  if (o == this && e->type() == QEvent::MouseButtonRelease && stepping_) {
    stepping_ = false;
    // The base filter's answer is returned, so the release still reaches the bar as usual before
    // SB_ENDSCROLL is sent.
    bool handled = QScrollBar::eventFilter(o, e);
    if (control_) Send(SB_ENDSCROLL, 0);
    return handled;
  }
  return QScrollBar::eventFilter(o, e);
}

void OwnScrollBars(QAbstractScrollArea* Area, TWinControl* Control) {
  Area->setVerticalScrollBar(new TOwnedScrollBar(Qt::Vertical, Control, Area));
  Area->setHorizontalScrollBar(new TOwnedScrollBar(Qt::Horizontal, Control, Area));
  // The area hands its old bars' steps on; a bar of ours has no page.
  Area->verticalScrollBar()->setPageStep(1);
  Area->horizontalScrollBar()->setPageStep(1);
  // Both bars start hidden; SetRange shows a bar once it has a range.
  Area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

namespace {

// Returns null for an unknown handle, for a control whose widget is not a QAbstractScrollArea, and
// for any Bar other than SB_VERT or SB_HORZ.
QScrollBar* BarOf(HWND Wnd, int Bar) {
  TWinControl* c = FindControl(Wnd);
  auto* area = c ? dynamic_cast<QAbstractScrollArea*>(WidgetOf(c)) : nullptr;
  if (!area) return nullptr;
  return Bar == SB_VERT ? area->verticalScrollBar() : Bar == SB_HORZ ? area->horizontalScrollBar() : nullptr;
}

}  // namespace

bool SetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool) {
  QScrollBar* sb = BarOf(Wnd, Bar);
  if (!sb) return false;
  // An owned bar keeps pos_ and its own shown state. A plain QScrollBar only gets a range, with
  // max raised to min if it is lower.
  if (auto* owned = dynamic_cast<TOwnedScrollBar*>(sb)) {
    owned->SetRange(Min, Max);
  } else {
    sb->setRange(Min, std::max(Min, Max));
  }
  return true;
}

int SetScrollPos(HWND Wnd, int Bar, int Pos, bool) {
  QScrollBar* sb = BarOf(Wnd, Bar);
  if (!sb) return 0;
  if (auto* owned = dynamic_cast<TOwnedScrollBar*>(sb)) {
    // The previous position is pos_, which can differ from the thumb while the thumb is being
    // dragged.
    int old = owned->Pos();
    owned->SetPos(Pos);
    return old;
  }
  int old = sb->value();
  sb->setValue(Pos);
  return old;
}

int GetScrollPos(HWND Wnd, int Bar) {
  QScrollBar* sb = BarOf(Wnd, Bar);
  if (!sb) return 0;
  if (auto* owned = dynamic_cast<TOwnedScrollBar*>(sb)) return owned->Pos();
  return sb->value();
}

// ---------------------------------------------------------------- repainting parts

namespace {

// The widget that shows Wnd's client area and where the client area starts in it.
QWidget* ClientOf(HWND Wnd, TPoint& offset) {
  TWinControl* c = FindControl(Wnd);
  QWidget* w = c ? ClientWidgetOf(c) : nullptr;
  // The client offset counts only when the client widget is the control's own widget; a separate
  // client widget starts at its own origin.
  offset = w && w == WidgetOf(c) ? c->ClientOffset() : TPoint{};
  return w;
}

QRect ClientRectIn(HWND Wnd, const TRect* Rect, TPoint offset) {
  // A null Rect means the whole client area.
  TRect r = Rect ? *Rect : FindControl(Wnd)->ClientRect();
  return QRect(r.Left + offset.X, r.Top + offset.Y, r.Width(), r.Height());
}

}  // namespace

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool) {
  TPoint off;
  QWidget* w = ClientOf(Wnd, off);
  if (!w) return false;
  QRect r = ClientRectIn(Wnd, Rect, off);
  // An empty rect succeeds without repainting anything.
  if (r.isEmpty()) return true;
  TControlBridge::OfControl(FindControl(Wnd))->Invalidated(QRegion(r));
  w->update(r);
  return true;
}

bool ValidateRect(HWND Wnd, const TRect* Rect) {
  TPoint off;
  QWidget* w = ClientOf(Wnd, off);
  if (!w) return false;
  TControlBridge* b = TControlBridge::OfControl(FindControl(Wnd));
  // During painting the call changes nothing but still returns true.
  if (!b->Painting()) b->Validate(QRegion(ClientRectIn(Wnd, Rect, off)));
  return true;
}

bool ScrollWindow(HWND Wnd, int DX, int DY, const TRect* Rect, const TRect* ClipRect) {
  TPoint off;
  QWidget* w = ClientOf(Wnd, off);
  if (!w) return false;
  // The whole widget is scrolled only when no rect is given and the client area starts at its
  // origin. Otherwise the scroll stays inside Rect, or the client area if Rect is null, cut down
  // to ClipRect if one is given.
  if (!Rect && !ClipRect && off.X == 0 && off.Y == 0) {
    w->scroll(DX, DY);
    return true;
  }
  QRect r = ClientRectIn(Wnd, Rect, off);
  if (ClipRect) r &= ClientRectIn(Wnd, ClipRect, off);
  if (r.isEmpty()) return true;
  w->scroll(DX, DY, r);
  return true;
}

bool UpdateWindow(HWND Wnd) {
  TWinControl* c = FindControl(Wnd);
  if (!c) return false;
  c->Update();
  return true;
}

}  // namespace fw
