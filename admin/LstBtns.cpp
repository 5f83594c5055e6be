/*
 * A small drop button and the owner-drawn popup list it owns. A press on the button drops the list
 * below it, or above it where the screen ends, and CloseUp shuts it with accept or cancel, raising
 * OnAccept or OnCancel. A press held down and dragged onto the list is handed over to it, so that
 * releasing on an entry picks that entry. While the list is shown, keys reach it through the
 * button's WndProc. The popup's MouseUp finds the button as its owner and calls back into CloseUp.
 */
#include "LstBtns.h"

#include <algorithm>

#include "Forms.h"

using namespace fw;

namespace dbx {

// ---------------------------------------------------------------- TPopupListBox

FW_IMPLEMENT_CLASS(TPopupListBox)

TPopupListBox::TPopupListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  // Hidden until DropDown shows it with SetWindowPos. It has no tab stop, so focus stays on the
  // button, which passes keys on to the list.
  SetVisible(false);
  SetTabStop(false);
}

void TPopupListBox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // A popup rather than a child, so the list can reach past the button's small rectangle. The
  // plain border replaces the client edge that is removed below.
  Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  // A tool window gets no taskbar button.
  Params.ExStyle = (Params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOOLWINDOW;
}

// The release that ends a press handed over from the button, or a click on
// an entry: inside the rows it picks the entry.
void TPopupListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Taken before the inherited handler, whose event handlers may free the list or its owner; the
  // check after that call returns at once if they did.
  auto alive = LifeToken();
  TCustomListBox::MouseUp(Button, Shift, X, Y);
  if (!*alive || Button != mbLeft) return;
  // The owner is the button that made this list. A release outside the client rectangle closes the
  // list as a cancel.
  if (auto* button = dynamic_cast<TListButton*>(Owner())) button->CloseUp(PtInRect(ClientRect(), {X, Y}));
}

// ---------------------------------------------------------------- TListButton

FW_PUBLISH(TListButton) {
  c.Property("AutoWidth", &TListButton::AutoWidth, &TListButton::SetAutoWidth).Default(false);
  c.Property("DropAlign", &TListButton::DropAlign, &TListButton::SetDropAlign).Default(daLeft);
  c.Property("Glyph", &TListButton::Glyph, &TListButton::SetGlyph);
  c.Property("ItemIndex", &TListButton::ItemIndex, &TListButton::SetItemIndex).Default(-1);
  c.Property("Items", &TListButton::Items, &TListButton::SetItems);
  c.Property("ListWidth", &TListButton::ListWidth, &TListButton::SetListWidth).Default(100);
  c.Property("MaxListWidth", &TListButton::MaxListWidth, &TListButton::SetMaxListWidth).Default(0);
  c.Property("MinListWidth", &TListButton::MinListWidth, &TListButton::SetMinListWidth).Default(0);
  c.Property("Sorted", &TListButton::Sorted, &TListButton::SetSorted).Default(true);
  c.Event("OnAccept", &TListButton::OnAccept);
  c.Event("OnCancel", &TListButton::OnCancel);
  c.Event("OnDrop", &TListButton::OnDrop);
}

TListButton::TListButton(TComponent* AOwner)
    : TCustomControl(AOwner), glyph_(std::make_unique<TBitmap>()), list_(new TPopupListBox(this)) {
  // The click is the button's own: it must not close the list that its press dropped.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque} - TControlStyle{csClickEvents});
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 17, 17);
  LoadSystemBitmap(glyph_.get(), OBM_COMBO);
  // Any change to the glyph, such as SetGlyph's Assign, repaints the button.
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
  list_->SetStyle(lbOwnerDrawFixed);
  list_->SetSorted(true);
  // Parented to the button, yet CreateParams makes its window a popup, so DropDown places it in
  // screen coordinates.
  list_->SetParent(this);
}

TListButton::~TListButton() = default;

void TListButton::SetGlyph(const TBitmap* v) {
  glyph_->Assign(v);
  glyph_->SetTransparent(true);
}

// An explicit width turns AutoWidth off, so DropRect uses this value as it stands.
void TListButton::SetListWidth(int v) {
  listWidth_ = v;
  autoWidth_ = false;
}

bool TListButton::ListVisible() const { return list_->Visible(); }

void TListButton::SetPressed(bool v) {
  // Repaints only on a real change, since MouseMove calls this on every move while tracking.
  if (v == pressed_) return;
  pressed_ = v;
  Invalidate();
}

bool TListButton::PointerInside() const { return PtInRect(ClientRect(), ScreenToClient(GetCursorPos())); }

// ---- painting

void TListButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(clBtnFace);
  // Pressed draws a flat sunken edge, and further down the glyph is shifted one pixel right and
  // down.
  if (pressed_)
    DrawEdge(c, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_FLAT);
  else
    DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (glyph_->Empty()) return;
  // For example, a 17-pixel button and a 7-pixel glyph give (17-7)/2 = 5, or 6 while pressed.
  int offset = pressed_ ? 1 : 0;
  // Centred, rounded toward zero as integer division does.
  int x = (r.Width() - glyph_->Width()) / 2 + offset;
  int y = (r.Height() - glyph_->Height()) / 2 + offset;
  c->Brush()->SetColor(clBtnFace);
  c->Font()->SetColor(clBtnText);
  c->Draw(x, y, glyph_.get());
}

// ---- the list

TRect TListButton::DropRect() {
  // Measured on the list's canvas in the button's font, which DropDown also gives the list.
  TCanvas* c = list_->Canvas();
  c->SetFont(Font());
  int count = Items()->Count();
  // Between one and eight rows are visible. With more entries the list scrolls, so only then is
  // the scroll bar's width counted in AutoWidth.
  int rows = std::clamp(count, 1, 8);
  int width = listWidth_;
  if (autoWidth_) {
    width = minListWidth_;
    int bar = count > 8 ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    for (int i = 0; i < count; ++i) {
      // Each entry's width plus five pixels, capped by MaxListWidth when that is above zero. For
      // example, 60 pixels of text among 12 items with a 16-pixel bar gives 81, or 50 under a cap
      // of 50.
      int w = c->TextWidth(Items()->Strings(i)) + 5 + bar;
      if (maxListWidth_ > 0) w = std::min(w, maxListWidth_);
      width = std::max(width, w);
    }
  }
  // Rows as tall as the button's: a list dropped from a row of the inspector
  // covers whole rows of it, and leaves none half shown beneath it.
  int row = std::max(c->TextHeight("A"), Height());
  // Two pixels are added for the border. For example, three items and 17-pixel rows give 17*3+2 =
  // 53.
  int height = row * rows + 2;
  TPoint topLeft = ClientToScreen({0, 0});
  TPoint bottomRight = ClientToScreen({Width(), Height()});
  // The list overlaps the button's bottom edge by one pixel.
  int top = bottomRight.Y - 1;
  // When the list would run past the bottom of the screen it opens above, overlapping the top edge
  // instead. A button spanning 560 to 577 on a 600-pixel screen gives top 576; 576+53 > 600, so
  // top becomes 560-53+1 = 508.
  if (top + height > Screen->Height()) top = topLeft.Y - height + 1;
  // Right alignment lines the list's right edge up with the button's right edge.
  int left = dropAlign_ == daRight ? bottomRight.X - width : topLeft.X;
  list_->SetItemHeight(row);
  return Bounds(left, top, width, height);
}

void TListButton::DropDown() {
  if (ListVisible()) return;
  bool canDrop = true;
  // OnDrop can veto by clearing canDrop, and then nothing is shown.
  if (OnDrop) OnDrop(this, canDrop);
  if (!canDrop) return;
  list_->SetFont(Font());
  TRect r = DropRect();
  // Shown topmost without activation, so the button keeps the focus and keys reach the list only
  // through WndProc.
  SetWindowPos(list_->Handle(), HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Focus on the button is what lets WM_KILLFOCUS hide the list when focus moves elsewhere.
  if (CanFocus()) SetFocus();
}

void TListButton::HideList() {
  if (!ListVisible()) return;
  // Hides the list without moving, resizing or raising events. CloseUp is the path that reports
  // accept or cancel.
  SetWindowPos(list_->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_HIDEWINDOW);
}

void TListButton::CloseUp(bool Accept) {
  if (!ListVisible()) return;
  HideList();
  // An accept with no selected entry counts as a cancel.
  if (Accept && ItemIndex() >= 0) {
    if (OnAccept) OnAccept(this);
  } else if (OnCancel) {
    OnCancel(this);
  }
}

void TListButton::Click() {
  // A shown list is cancelled. The inherited Click runs only when DropDown did not show the list,
  // for example after an OnDrop veto.
  if (ListVisible()) return CloseUp(false);
  DropDown();
  if (!ListVisible()) TCustomControl::Click();
}

// ---- mouse

void TListButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeToken();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Only the left button drops or closes the list.
  if (!*alive || Button != mbLeft) return;
  if (ListVisible()) {
    // A second press on the button while the list is shown closes it without accepting.
    SetMouseCapture(false);
    return CloseUp(false);
  }
  DropDown();
  // DropDown's OnDrop handler may have destroyed the button.
  if (!*alive) return;
  int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // Reads the physical primary button, which is the right one when the buttons are swapped. If it
  // was let go or the pointer left during OnDrop, no press is tracked.
  if (GetKeyState(primary) < 0 && PointerInside()) {
    SetMouseCapture(true);
    tracking_ = true;
    SetPressed(true);
  } else {
    SetMouseCapture(false);
  }
}

void TListButton::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!tracking_) return;
  // The button looks pressed only while the pointer is over it.
  SetPressed(PtInRect(ClientRect(), {X, Y}));
  if (!ListVisible()) return;
  // Onto the list: the list takes the press over, so that a release on an
  // entry picks it.
  TPoint p = list_->ScreenToClient(ClientToScreen({X, Y}));
  if (!PtInRect(list_->ClientRect(), p)) return;
  // The button's own MouseUp ends its tracking and releases the capture; because the list is
  // shown, no Click follows. The list then gets a press at the same screen point, so the release
  // goes to TPopupListBox::MouseUp.
  Perform(WM_LBUTTONUP, 0, MakeLParam(X, Y));
  list_->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
}

void TListButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeToken();
  bool wasPressed = pressed_;
  if (tracking_) {
    tracking_ = false;
    SetMouseCapture(false);
    SetPressed(false);
    // A release over the button while the list is hidden counts as a click. With csClickEvents
    // removed, this is the only way a mouse press reaches Click.
    if (wasPressed && !ListVisible()) Click();
    if (!*alive) return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- keys, focus and cancel mode

void TListButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Arrow keys are always wanted. While the list is shown every key is, so Enter, Escape and
      // Tab come here rather than to the dialog.
      Message.Result = DLGC_WANTARROWS | (ListVisible() ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (!ListVisible()) break;
      // Enter accepts and Escape cancels. Other keys and characters are passed to the list
      // unchanged.
      if (Message.Msg == WM_KEYDOWN && (Message.CharCode() == VK_RETURN || Message.CharCode() == VK_ESCAPE)) {
        CloseUp(Message.CharCode() == VK_RETURN);
        Message.Result = 0;
        return;
      }
      list_->Perform(Message.Msg, Message.WParam, Message.LParam);
      return;
    case WM_KILLFOCUS:
      // Losing focus hides the list without OnAccept or OnCancel.
      HideList();
      break;
    case WM_SETFOCUS:
      // Gaining focus while no list is shown raises OnCancel.
      if (!ListVisible() && OnCancel) OnCancel(this);
      break;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(Message.LParam);
      // A cancel-mode broadcast from any other control cancels the list. Broadcasts from the
      // button and its own list are ignored, so their own presses do not close it.
      if (sender != this && sender != list_) CloseUp(false);
      break;
    }
    default: break;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace dbx
