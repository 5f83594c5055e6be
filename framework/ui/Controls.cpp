#include "Controls.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "Exceptions.h"
#include "Forms.h"
#include "Menus.h"
#include "QtControls.h"
#include "Scope.h"

namespace fw {

// Maps a framework cursor to a Qt cursor shape; several framework cursors share one shape, and any
// value not listed, crDefault included, gives the arrow.
QCursor CursorOf(TCursor c) {
  switch (c) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragMoveCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// False both for a widget with no bridge and for a bridge that is not inside a paint.
bool BridgePainting(const QWidget* w) {
  TControlBridge* b = TControlBridge::Of(w);
  return b && b->Painting();
}

// ---------------------------------------------------------------- TControl

FW_PUBLISH(TControl) {
  // Registers each published property with its getter and setter, plus a default or the coordinate
  // range where one is given; the Anchors default is stored in bit form, that of left plus top.
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  c.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors)
      .Default(static_cast<std::int64_t>(TAnchors{akLeft, akTop}.ToBits()));
  c.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  c.Property("Color", &TControl::Color, &TControl::SetColor).SetTypeName("TColor");
  c.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).SetTypeName("TCursor").Default(crDefault);
  c.Property("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).SetTypeName("TCursor").Default(crDrag);
  c.Property("DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  c.Property("Font", &TControl::Font, &TControl::SetFont);
  c.Property("Height", &TControl::Height, &TControl::SetHeight).Range(MinFormCoordinate, MaxFormCoordinate);
  c.Property("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
  c.Property("Hint", &TControl::Hint, &TControl::SetHint);
  c.Property("Left", &TControl::Left, &TControl::SetLeft).Range(MinFormCoordinate, MaxFormCoordinate);
  c.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  c.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  c.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  c.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
  c.Property("Text", &TControl::Text, &TControl::SetText);
  c.Property("Top", &TControl::Top, &TControl::SetTop).Range(MinFormCoordinate, MaxFormCoordinate);
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  c.Property("Width", &TControl::Width, &TControl::SetWidth).Range(MinFormCoordinate, MaxFormCoordinate);
  c.Event("OnClick", &TControl::OnClick);
  c.Event("OnDblClick", &TControl::OnDblClick);
  c.Event("OnDragDrop", &TControl::OnDragDrop);
  c.Event("OnDragOver", &TControl::OnDragOver);
  c.Event("OnEndDrag", &TControl::OnEndDrag);
  c.Event("OnMouseDown", &TControl::OnMouseDown);
  c.Event("OnMouseMove", &TControl::OnMouseMove);
  c.Event("OnMouseUp", &TControl::OnMouseUp);
  c.Event("OnResize", &TControl::OnResize);
  c.Event("OnStartDrag", &TControl::OnStartDrag);
}

// The window procedure starts out as this class's WndProc, and every change to the font object is
// routed to FontChangedEvent.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  parentColor_ = true;
  font_->OnChange = [this](TObject*) { FontChangedEvent(); };
}

// Clearing the shared alive flag first lets handlers further up the stack that hold a copy see
// that the control is gone; the drag machine, the mouse capture and the parent's list then drop it
// before the widget is freed.
TControl::~TControl() {
  *alive_ = false;
  DragMachine::Get().Forget(this);
  if (CaptureControlRef() == this) CaptureControlRef() = nullptr;
  if (parent_) parent_->RemoveControl(this);
  FreeWidget();
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* Value) {
  // A component that is not a windowed control is ignored, so the parent stays as it was.
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

// Setting the current parent again does nothing, making itself its own parent throws, and
// otherwise the control leaves its old parent before it is inserted into the new one.
void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetWidget(TControlBridge* w) { bridge_ = w; }

// The bridge pointer is cleared and the canvas handles are freed before the bridge is detached, so
// nothing still reaches the widget through this control; when the windows are abandoned the Qt
// widget itself is left alone.
void TControl::FreeWidget() {
  if (!bridge_) return;
  TControlBridge* b = bridge_;
  QWidget* w = b->Self();
  bridge_ = nullptr;
  TControlCanvas::FreeHandles(this);
  b->Detach();
  if (WindowsAbandoned()) return;
  QObject::disconnect(w, nullptr, nullptr, nullptr);
  w->hide();
  // Inside an event Qt may still use the widget or its window: it goes once
  // the event is done.
  if (EventDepth() > 0) {
    if (w->parentWidget()) w->setParent(nullptr);
    w->deleteLater();
  } else {
    delete w;
  }
}

// Negative sizes clamp to zero, and a call that changes nothing returns before any update or
// event.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  bool sized = AWidth != width_ || AHeight != height_;
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  // While the parent is aligning its children the recorded anchor distances stay as they were, so
  // the moves made by alignment do not overwrite them.
  if (!parent_ || !parent_->aligning_) UpdateAnchorRules();
  UpdateWidgetGeometry();
  BoundsChanged();
  RequestAlign();
  // OnResize runs only when the width or height changed; a pure move only updates geometry and
  // asks for realignment.
  if (sized) SizeChanged();
}

void TControl::SizeChanged() {
  // Resize events are held back while the component is loading.
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

TRect TControl::GetClientRect() const { return Rect(0, 0, width_, height_); }

// Keeps the border unchanged: a width of 100 with a client width of 96 set to 200 gives a width of
// 204.
void TControl::SetClientWidth(int v) { SetBounds(left_, top_, width_ - ClientWidth() + v, height_); }

void TControl::SetClientHeight(int v) { SetBounds(left_, top_, width_, height_ - ClientHeight() + v); }

// Sums the left and top of the control and of each parent up the chain; a control without a parent
// gives its own position.
TPoint TControl::ClientOrigin() const {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// Nothing happens until the control has both a widget and a parent; a child widget is shifted by
// the parent's client offset, so a left of 10 under an offset of (2, 20) lands at x 12 in the
// parent widget.
void TControl::UpdateWidgetGeometry() {
  if (!bridge_ || !parent_) return;
  if (WidgetOf(this)->isWindow()) {  // a pop-up window: on the screen
    WidgetOf(this)->setGeometry(left_, top_, width_, height_);
    return;
  }
  TPoint off = parent_->ClientOffset();
  WidgetOf(this)->setGeometry(left_ + off.X, top_ + off.Y, width_, height_);
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  TAlign old = align_;
  align_ = v;
  // Anchor distances are recorded again only when the control moves into or out of alNone.
  if (old == alNone || v == alNone) UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors v) {
  if (v == anchors_) return;
  anchors_ = v;
  UpdateAnchorRules();
}

// Records the control's distances to each edge of the parent's adjusted client rect and that
// rect's size, for AnchorTo; with no parent the rules stay invalid.
void TControl::UpdateAnchorRules() {
  anchorRules_.valid = false;
  if (!parent_) return;
  TRect r = parent_->GetClientRect();
  parent_->AdjustClientRect(r);
  anchorRules_.left = left_ - r.Left;
  anchorRules_.top = top_ - r.Top;
  anchorRules_.right = r.Right - (left_ + width_);
  anchorRules_.bottom = r.Bottom - (top_ + height_);
  anchorRules_.width = r.Width();
  anchorRules_.height = r.Height();
  anchorRules_.valid = true;
}

// pw and ph are the parent's new client width and height; aligned controls, controls without valid
// rules and the default left and top anchors are left as they are.
void TControl::AnchorTo(int pw, int ph) {
  if (!anchorRules_.valid || align_ != alNone) return;
  if (anchors_ == TAnchors{akLeft, akTop}) return;
  TRect r = parent_->GetClientRect();
  parent_->AdjustClientRect(r);
  int l = left_, t = top_, w = width_, h = height_;
  bool hl = anchors_.Contains(akLeft), hr = anchors_.Contains(akRight);
  if (hl && hr) {
    l = r.Left + anchorRules_.left;
    w = pw - anchorRules_.left - anchorRules_.right;
  } else if (hr) {
    // Keeps the right distance: with a right rule of 10, a width of 50 and pw of 200 the left
    // becomes r.Left plus 140.
    l = r.Left + pw - anchorRules_.right - w;
  } else if (!hl && anchorRules_.width > 0) {
    // With neither side anchored the centre moves in proportion: left rule 40, width 20, old width
    // 200 and pw 400 give centre 50, scaled to 100, so the left becomes r.Left plus 90.
    int centre = anchorRules_.left + w / 2;
    l = r.Left + MulDiv(centre, pw, anchorRules_.width) - w / 2;
  }
  bool vt = anchors_.Contains(akTop), vb = anchors_.Contains(akBottom);
  if (vt && vb) {
    t = r.Top + anchorRules_.top;
    h = ph - anchorRules_.top - anchorRules_.bottom;
  } else if (vb) {
    t = r.Top + ph - anchorRules_.bottom - h;
  } else if (!vt && anchorRules_.height > 0) {
    int centre = anchorRules_.top + h / 2;
    t = r.Top + MulDiv(centre, ph, anchorRules_.height) - h / 2;
  }
  SetBounds(l, t, w, h);
}

// The widget follows first, then the control announces the change and asks the parent to realign,
// since a hidden control may take no space.
void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  if (bridge_) WidgetOf(this)->setVisible(v);
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  RequestAlign();
}

void TControl::Show() {
  // Shows each parent up the chain before the control itself.
  if (parent_) parent_->Show();
  SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

// A control without a parent is never showing here.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor v) {
  // Setting a colour always ends the following of the parent's colour, even when the value is the
  // same.
  if (v == color_ && !parentColor_) return;
  color_ = v;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  // Turning the flag on takes the parent's value at once; turning it off keeps the current value.
  if (v && parent_) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool v) {
  if (v == parentFont_) return;
  parentFont_ = v;
  if (v && parent_) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// A font change made while a parent's font is being applied keeps ParentFont on; any other change
// turns it off.
void TControl::FontChangedEvent() {
  if (!applyingParentFont_) parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

std::string TControl::GetText() const { return text_; }

void TControl::SetText(const std::string& v) {
  if (GetText() == v) return;
  // The string's buffer is passed by pointer and is only valid during this call; DefaultHandler
  // copies it into text_.
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.c_str()));
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v) {
  // Any direct setting ends the following of the parent's hint flag, even when the value does not
  // change.
  parentShowHint_ = false;
  if (v == showHint_) return;
  showHint_ = v;
  ApplyWidgetState();
}

void TControl::SetParentShowHint(bool v) {
  parentShowHint_ = v;
  if (v && parent_) showHint_ = parent_->ShowHint();
  ApplyWidgetState();
}

void TControl::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  ApplyWidgetState();
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  popupMenu_ = v;
  // Asks the menu to notify this control when it is removed, so Notification can clear the
  // pointer.
  if (v) v->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TControl::Invalidate() {
  if (bridge_) WidgetOf(this)->update();
}

void TControl::Repaint() {
  if (bridge_) WidgetOf(this)->repaint();
}

// Sends the posted update requests of the widget's top-level window at once; a control without a
// visible widget does nothing.
void TControl::Update() {
  // Paints what waits to be painted, as the window system's update does; the
  // rest keeps its pixels.
  if (QWidget* w = bridge_ ? WidgetOf(this) : nullptr; w && w->isVisible())
    QCoreApplication::sendPostedEvents(w->window(), QEvent::UpdateRequest);
}

// Returns the Result the handler left in the message, zero if no handler set it.
LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  // A copy: the handler may free the control, and the procedure with it.
  TWndMethod proc = WindowProc;
  if (proc) proc(m);
  else WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    // Without csDoubleClicks a double-click becomes a plain press of the same button, relying on
    // each button's double-click code sitting the same distance above its press code.
    if (!controlStyle_.Contains(csDoubleClicks)) {
      switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
        default: break;
      }
    }
    // The drag machine sees the message first; a message it consumes reaches neither the handlers
    // nor the click logic.
    if (ApplyMouseDrag(Message)) return;
    switch (Message.Msg) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // An automatic-drag control starts a drag on a left press instead of handling it, so no
        // click follows.
        if (dragMode_ == dmAutomatic) {
          BeginAutoDrag();
          return;
        }
        controlState_.Include(csLButtonDown);
        break;
      case WM_LBUTTONUP: controlState_.Exclude(csLButtonDown); break;
      default: break;
    }
  }
  Dispatch(Message);
}

void TControl::BeginAutoDrag() { BeginDrag(true, -1); }

// Returns true when the message belongs to this control's pending or running drag and must go no
// further.
bool TControl::ApplyMouseDrag(TMessage& Message) {
  DragMachine& d = DragMachine::Get();
  if (d.Source != this) return false;
  TPoint screen = ClientToScreen({Message.XPos(), Message.YPos()});
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      if (!d.Active) {
        // A move without the left button held abandons the pending drag and is handled as an
        // ordinary move.
        if (!(Message.Keys() & MK_LBUTTON)) {
          d.Reset();
          return false;
        }
        // Movement below the threshold on both axes is swallowed: with a start at (100, 100) and
        // threshold 5, a move to (103, 104) does nothing, while a move to (106, 100) begins the
        // drag.
        if (std::abs(screen.X - d.Start.X) < d.Threshold && std::abs(screen.Y - d.Start.Y) < d.Threshold)
          return true;
        d.Begin(screen);
      } else {
        d.To(screen);
      }
      return true;
    case WM_LBUTTONUP:
      if (!d.Active) {
        d.Reset();  // a plain click
        return false;
      }
      d.Done(true);
      return true;
    // Another button cancels a running drag without a drop.
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (d.Active) {
        d.Done(false);
        return true;
      }
      d.Reset();
      return false;
    default: return d.Active;
  }
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE: return WMMouseMove(Message);
    case WM_LBUTTONDOWN: return WMLButtonDown(Message);
    case WM_LBUTTONDBLCLK: return WMLButtonDblClk(Message);
    case WM_LBUTTONUP: return WMLButtonUp(Message);
    case WM_RBUTTONDOWN: return WMRButtonDown(Message);
    case WM_RBUTTONDBLCLK: return WMRButtonDblClk(Message);
    case WM_RBUTTONUP: return WMRButtonUp(Message);
    case WM_MBUTTONDOWN:
    // A middle double-click goes to the press handler, which tells the two apart by the message
    // code.
    case WM_MBUTTONDBLCLK: return WMMButtonDown(Message);
    case WM_MBUTTONUP: return WMMButtonUp(Message);
    case WM_SETTEXT: return WMSetText(Message);
    case WM_CONTEXTMENU: return WMContextMenu(Message);
    // Cancel mode drops this control's mouse capture before the default handling.
    case WM_CANCELMODE:
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      return DefaultHandler(Message);
    case CM_DRAG: return CMDrag(Message);
    case CM_PARENTFONTCHANGED: return CMParentFontChanged(Message);
    case CM_PARENTCOLORCHANGED: return CMParentColorChanged(Message);
    case CM_FONTCHANGED: return CMFontChanged(Message);
    case CM_COLORCHANGED: return CMColorChanged(Message);
    case CM_ENABLEDCHANGED: return CMEnabledChanged(Message);
    case CM_TEXTCHANGED: TextChanged(); return;
    case CM_PARENTSHOWHINTCHANGED:
      if (parentShowHint_ && parent_) {
        showHint_ = parent_->ShowHint();
        ApplyWidgetState();
      }
      return;
    default: DefaultHandler(Message);
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  // A null text pointer stores an empty string.
  if (Message.Msg == WM_SETTEXT) {
    const char* s = reinterpret_cast<const char*>(Message.LParam);
    text_ = s ? s : "";
    if (bridge_) WidgetOf(this)->update();
  }
}

void TControl::WMSetText(TMessage& Message) { DefaultHandler(Message); }

void TControl::SendCancelMode(TControl* Sender) {
  // A press inside a pop-up window belongs to the control that opened it.
  if (InsidePopupWindow(Sender)) return;
  // Asks the form's active control, when it is another control, to cancel its modal state, passing
  // the pressing control in LParam.
  TCustomForm* form = GetParentForm(this);
  if (form && form->ActiveControl() && form->ActiveControl() != Sender)
    form->ActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

void TControl::CaptureOnPress() {
  // A press whose own handling dropped a pop-up down (a combo box's list) has
  // handed the mouse to it: its release goes there, not here.
  if (controlStyle_.Contains(csCaptureMouse) && !QApplication::activePopupWidget()) SetMouseCapture(true);
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  // The button's own shift bits are added to those read from the key state, so a double-click
  // reports ssDouble.
  MouseDown(Button, KeysToShiftState(Message.Keys()) + Shift, Message.XPos(), Message.YPos());
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  MouseUp(Button, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TControl::WMMouseMove(TMessage& Message) {
  DefaultHandler(Message);
  if (!controlStyle_.Contains(csNoStdEvents))
    MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

// Cancel mode goes out before the press is handled; the alive check after DefaultHandler is needed
// because that handler may free the control.
void TControl::WMLButtonDown(TMessage& Message) {
  SendCancelMode(this);
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  CaptureOnPress();
  // csClicked marks that the press began here, so the release can raise Click.
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  CaptureOnPress();
  // DblClick may free the control, hence the second alive check before the mouse-down event.
  if (controlStyle_.Contains(csClickEvents)) DblClick();
  if (!*alive) return;
  DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (controlState_.Contains(csClicked)) {
    controlState_.Exclude(csClicked);
    // Click runs only when the release falls inside the client rect: for an 80 by 20 control a
    // release at (85, 10) raises no click.
    if (PtInRect(GetClientRect(), {Message.XPos(), Message.YPos()})) Click();
    if (!*alive) return;
  }
  DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
  SendCancelMode(this);
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  CaptureOnPress();
  DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  CaptureOnPress();
  DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMRButtonUp(TMessage& Message) {
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  DoMouseUp(Message, mbRight);
  if (!*alive) return;
  // The right button's release asks for the context menu.
  TPoint p = ClientToScreen({Message.XPos(), Message.YPos()});
  Perform(WM_CONTEXTMENU, 0, MakeLParam(p.X, p.Y));
}

void TControl::WMMButtonDown(TMessage& Message) {
  SendCancelMode(this);
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  CaptureOnPress();
  DoMouseDown(Message, mbMiddle, Message.Msg == WM_MBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
}

void TControl::WMMButtonUp(TMessage& Message) {
  auto alive = alive_;
  DefaultHandler(Message);
  if (!*alive) return;
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  DoMouseUp(Message, mbMiddle);
}

void TControl::WMContextMenu(TMessage& Message) {
  // A nonzero Result means an earlier handler already showed a menu.
  if (Message.Result) return;
  // A control without a menu of its own shows its parent's.
  TPopupMenu* menu = popupMenu_;
  // Walks up the parents until one has a menu.
  for (TControl* c = parent_; !menu && c; c = c->parent_) menu = c->popupMenu_;
  if (menu && menu->AutoPopup()) {
    menu->SetPopupComponent(this);
    menu->Popup(Message.XPos(), Message.YPos());
    // Result 1 tells the sender the menu was shown.
    Message.Result = 1;
    return;
  }
  DefaultHandler(Message);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

// Releasing only clears the capture when this control holds it.
void TControl::SetMouseCapture(bool v) {
  if (v) SetCaptureControl(this);
  else if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  DragMachine& d = DragMachine::Get();
  // A second drag is not started while the drag machine already has a source.
  if (d.Source) return;
  d.Init(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
  if (DragMachine::Get().Source == this) DragMachine::Get().Done(Drop);
}

bool TControl::Dragging() const {
  const DragMachine& d = DragMachine::Get();
  return d.Source == this && d.Active;
}

// Without a handler the target refuses; with one the handler starts from accepting and may refuse.
void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::CMDrag(TMessage& Message) {
  auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
  TObject* source = rec->Source;
  // A control drag object is replaced by its control, so handlers see the control as the source.
  if (auto* dco = dynamic_cast<TDragControlObject*>(source)) source = dco->Control();
  // The drag position arrives in screen coordinates and is handed to the handlers in client
  // coordinates.
  TPoint p = ScreenToClient(rec->Pos);
  switch (static_cast<TDragMessage>(Message.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      TDragState state = Message.WParam == dmDragEnter   ? dsDragEnter
                         : Message.WParam == dmDragLeave ? dsDragLeave
                                                         : dsDragMove;
      bool accept = false;
      DragOver(source, p.X, p.Y, state, accept);
      // Result 1 tells the drag machine the target accepts the enter, move or leave.
      Message.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop: DragDrop(source, p.X, p.Y); break;
    default: break;
  }
}

void TControl::CMParentFontChanged(TMessage&) {
  if (!parentFont_ || !parent_) return;
  // The restore scope keeps the flag raised during Assign, so the font's change event does not
  // switch ParentFont off.
  TRestoreScope applying(applyingParentFont_, true);
  font_->Assign(parent_->Font());
}

void TControl::CMParentColorChanged(TMessage&) {
  if (!parentColor_ || !parent_) return;
  // Takes the parent's colour directly rather than through SetColor, which would end the following
  // of the parent.
  color_ = parent_->Color();
  Perform(CM_COLORCHANGED, 0, 0);
  parentColor_ = true;
}

void TControl::CMFontChanged(TMessage&) { FontChanged(); }

void TControl::CMColorChanged(TMessage&) { ColorChanged(); }

void TControl::CMEnabledChanged(TMessage&) { EnabledChanged(); }

void TControl::FontChanged() {
  ApplyWidgetState();
  Invalidate();
}

void TControl::ColorChanged() {
  ApplyWidgetState();
  Invalidate();
}

void TControl::EnabledChanged() {
  // Only the state changed: the font, colours, cursor and hint stay as applied.
  if (bridge_) WidgetOf(this)->setEnabled(enabled_);
  Invalidate();
}

// Pushes font, enabled state, cursor, tooltip and palette to the widget; an empty tooltip is set
// while hints are off.
void TControl::ApplyWidgetState() {
  if (!bridge_) return;
  WidgetOf(this)->setFont(font_->QtFont());
  WidgetOf(this)->setEnabled(enabled_);
  WidgetOf(this)->setCursor(CursorOf(cursor_));
  WidgetOf(this)->setToolTip(showHint_ ? ToQString(hint_) : QString());
  ApplyPaletteColors(WidgetOf(this), color_, font_->Color(), false);
}

void TControl::BringToFront() {
  // A control without a parent is a window of its own, so it is raised and activated instead of
  // being reordered.
  if (!parent_) {
    if (bridge_) {
      WidgetOf(this)->raise();
      WidgetOf(this)->activateWindow();
    }
    return;
  }
  // Moves the control to the end of its parent's list, relying on it being there; the parent is
  // then repainted.
  auto& v = parent_->controls_;
  v.erase(std::find(v.begin(), v.end(), this));
  v.push_back(this);
  if (bridge_) WidgetOf(this)->raise();
  parent_->Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) {
    if (bridge_) WidgetOf(this)->lower();
    return;
  }
  // Moves the control to the start of its parent's list, the mirror of BringToFront.
  auto& v = parent_->controls_;
  v.erase(std::find(v.begin(), v.end(), this));
  v.insert(v.begin(), this);
  if (bridge_) WidgetOf(this)->lower();
  parent_->Invalidate();
}

// Scales both edges rather than the width: left 10 and width 20 under 3 over 2 give left 15, right
// 45 and width 30.
void TControl::ChangeScale(int M, int D) {
  if (M == D) return;
  int l = MulDiv(left_, M, D), t = MulDiv(top_, M, D);
  int r = MulDiv(left_ + width_, M, D), b = MulDiv(top_ + height_, M, D);
  SetBounds(l, t, r - l, b - t);
  // Only a font of the control's own is scaled here; the flag keeps its change event from touching
  // ParentFont.
  if (!parentFont_) {
    applyingParentFont_ = true;
    font_->SetHeight(MulDiv(font_->Height(), M, D));
    applyingParentFont_ = false;
  }
}

void TControl::Loaded() {
  TComponent::Loaded();
  // Anchor distances are recorded once the loaded position and size are in place.
  UpdateAnchorRules();
}
// ---------------------------------------------------------------- canvas, graphic and custom controls

FW_IMPLEMENT_CLASS(TControlCanvas)

namespace {
// A heap vector that is never destroyed, so a canvas destructor can use it however late it runs.
std::vector<TControlCanvas*>& ControlCanvases() {
  static auto* all = new std::vector<TControlCanvas*>;
  return *all;
}

// A control's canvas draws on the control's client widget while it paints,
// and measures on it at any time.
class TControlDevice : public TCanvasDevice {
public:
  explicit TControlDevice(const TControlCanvas& canvas) : canvas_(canvas) {}

  // Uses the base device when it has one, otherwise the control's client widget, so text can be
  // measured outside a paint.
  QPaintDevice* MetricsDevice() override {
    if (QPaintDevice* d = TCanvasDevice::MetricsDevice()) return d;
    TControl* control = canvas_.Control();
    if (control && WidgetOf(control)) return ClientWidgetOf(control);
    return nullptr;
  }

protected:
  std::unique_ptr<QPainter> CreatePainter() override {
    // A window can be drawn on only while it paints.
    TControl* control = canvas_.Control();
    // Returns no painter unless the control's widget is inside a paint.
    if (!control || !WidgetOf(control) || !BridgePainting(WidgetOf(control))) return nullptr;
    auto p = std::make_unique<QPainter>(ClientWidgetOf(control));
    PrepareClientPainter(*p, control);
    return p;
  }

private:
  const TControlCanvas& canvas_;
};
}  // namespace

// Every control canvas registers itself so FreeHandles can find those bound to a control.
TControlCanvas::TControlCanvas() : TCanvas(std::make_unique<TControlDevice>(*this)) { ControlCanvases().push_back(this); }

TControlCanvas::~TControlCanvas() {
  auto& v = ControlCanvases();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Frees the handle of each canvas bound to the control; FreeWidget calls it before the widget
// goes.
void TControlCanvas::FreeHandles(TControl* Control) {
  for (TControlCanvas* c : ControlCanvases())
    if (c->control_ == Control) c->FreeHandle();
}

FW_IMPLEMENT_CLASS(TGraphicControl)

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

// Frees the widget before destruction runs down the class chain, while the control is still whole.
void TGraphicControl::BeforeDestruction() {
  FreeWidget();
  TControl::BeforeDestruction();
}

TCanvas* TGraphicControl::Canvas() const { return canvas_.get(); }

void TGraphicControl::CreateControlWidget() {
  // Needs a parent with a host widget for children, and creates the widget only once.
  if (bridge_ || !parent_ || !ChildHostOf(parent_)) return;
  auto* w = new TBridged<QWidget>(this, ChildHostOf(parent_));
  SetWidget(w);
  UpdateWidgetGeometry();
  ApplyWidgetState();
  w->setVisible(Visible());
}

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) return WMPaint(Message);
  TControl::Dispatch(Message);
}

void TGraphicControl::WMPaint(TMessage&) {
  // Outside a paint the control asks for a repaint later instead of drawing.
  if (!bridge_ || !BridgePainting(WidgetOf(this))) return Invalidate();
  QPainter p(WidgetOf(this));
  // The painting scope binds the canvas to the painter for the length of Paint.
  TCanvasPainting painting(canvas_.get(), &p);
  Paint();
}

FW_IMPLEMENT_CLASS(TCustomControl)

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() const { return canvas_.get(); }

void TCustomControl::WMPaint(TMessage&) { PaintWindow(); }

void TCustomControl::PaintWindow() {
  QWidget* w = ClientWidgetOf(this);
  // Outside a paint, or with no client widget, the control asks for a repaint later.
  if (!w || !BridgePainting(WidgetOf(this))) return Invalidate();
  QPainter p(w);
  PrepareClientPainter(p, this);
  // The canvas's ClipRect is the part being repainted.
  QRegion region = bridge_->PaintRegion();
  // When the client area is drawn on the control's own widget, the region is moved back by the
  // client offset: an offset of (2, 2) turns a region at (10, 10) into one at (8, 8).
  if (w == WidgetOf(this)) {
    TPoint off = ClientOffset();
    region.translate(-off.X, -off.Y);
  }
  // An empty region leaves the clip alone; otherwise it narrows a clip the painter already has or
  // sets one.
  if (!region.isEmpty()) p.setClipRegion(region, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  TCanvasPainting painting(canvas_.get(), &p);
  Paint();
}

}  // namespace fw
