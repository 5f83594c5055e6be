/*
 * Builds a data-aware edit with a button at its right edge that opens a custom dialog. The
 * constructor creates a child panel on the edit and a speed button on that panel. The button's
 * painting is routed back to the owning combo's DrawButton, which draws a down arrow or an
 * ellipsis depending on buttonStyle_. A button click, Alt+Up/Down, or a left click in a list-only
 * edit reaches DropDown, which raises droppedDown_ around the OnCustomDlg handler. Bounds changes
 * and Loaded place the panel first and then narrow the edit's text rectangle to the panel's left
 * edge.
 */
#include "Vxdotdot.h"

#include <algorithm>

#include "Forms.h"
#include "Messages.h"
#include "Scope.h"
#include "Vxcommon.h"

namespace vx {

using namespace fw;

// The width is the system's vertical scrollbar width but never below 15 pixels; a metric of 13
// gives 15.
int vxComboButtonWidth() { return std::max(GetSystemMetrics(SM_CXVSCROLL), 15); }

// Panel is an out-parameter. The edit is its owner and parent, and its width is the scrollbar
// width plus 4 but at least 17, so a metric of 17 gives 21.
void vxCreateButtonPanel(TWinControl* Edit, TWinControl*& Panel) {
  Panel = new TWinControl(Edit);
  Panel->SetParent(Edit);
  Panel->SetBounds(0, 0, std::max(GetSystemMetrics(SM_CXVSCROLL) + 4, 17), 17);
  // Copies of the edit in repeated rows paint the button too.
  Panel->SetControlStyle(Panel->ControlStyle() + TControlStyle{csReplicatable});
}

// The panel sits flush with the edit's right side and spans the full client height. A sunken 3D
// single border pulls it 4 more pixels left: an edit 120 wide with a 17-pixel button puts the
// panel at 120 - 17 - 4 = 99.
void vxPlaceButtonPanel(TCustomEdit* Edit, TWinControl* Panel, TControl* Button) {
  const int width = Button->Width();
  const bool sunken = Edit->BorderStyle() == bsSingle && Edit->Ctl3D();
  Panel->SetBounds(Edit->Width() - width - (sunken ? 4 : 0), 0, width, Edit->ClientHeight());
  // Without a border the button starts one pixel above the panel and is one pixel taller.
  if (Edit->BorderStyle() != bsNone)
    Button->SetBounds(Button->Left(), 0, width, Panel->Height());
  else
    Button->SetBounds(Button->Left(), -1, width, Panel->Height() + 1);
}

// ---------------------------------------------------------------- TvxComboDlgButton

FW_IMPLEMENT_CLASS(TvxComboDlgButton)

void TvxComboDlgButton::Paint() {
  const TRect r{0, 0, ClientWidth(), ClientHeight()};
  bool defaultPaint = true;
  // The button's parent is the panel and the panel's parent is the edit. When that chain does not
  // reach a TvxDBCustomCombo, the plain speed-button painting is used.
  TControl* panel = Parent();
  if (auto* edit = dynamic_cast<TvxDBCustomCombo*>(panel ? panel->Parent() : nullptr))
    edit->DrawButton(Canvas(), r, State(), edit->ControlState(), defaultPaint);
  if (defaultPaint) TSpeedButton::Paint();
}

// ---------------------------------------------------------------- TvxDBCustomCombo

FW_PUBLISH(TvxDBCustomCombo) {}

// The panel comes first because the button is sized from it. The button is then narrowed to
// vxComboButtonWidth, and later placement sizes the panel from the button's width.
TvxDBCustomCombo::TvxDBCustomCombo(TComponent* AOwner) : TvxDBCustomEdit(AOwner) {
  vxCreateButtonPanel(this, panel_);
  button_ = new TvxComboDlgButton(panel_);
  button_->SetParent(panel_);
  button_->SetBounds(0, 0, panel_->Width(), panel_->Height());
  button_->SetWidth(vxComboButtonWidth());
  button_->SetControlStyle(button_->ControlStyle() + TControlStyle{csReplicatable});
  // The button is owned by the panel, which the edit owns.
  button_->OnClick = [this](TObject* Sender) { BtnClick(Sender); };
}

TvxDBCustomCombo::~TvxDBCustomCombo() = default;

void TvxDBCustomCombo::SetButtonStyle(TvxComboButtonStyle Value) {
  // Returning on an equal style skips the glyph reload and the repaint.
  if (buttonStyle_ == Value) return;
  buttonStyle_ = Value;
  // A glyph is set only when LoadComboGlyph returns one; DrawButton paints by style either way.
  if (TBitmap* glyph = LoadComboGlyph()) button_->SetGlyph(glyph);
  button_->Invalidate();
}

bool TvxDBCustomCombo::GetShowButton() { return ShowButton(); }

void TvxDBCustomCombo::SetShowButton(bool Value) {
  panel_->SetVisible(Value);
  // The text rectangle is recomputed only once a window handle exists and not while streaming;
  // Loaded does the layout after streaming.
  if (!ComponentState().Contains(csLoading) && HandleAllocated()) SetEditRect();
  Invalidate();
}

// A drop-down-list edit takes typed keys only while dropped down; any other style always does.
bool TvxDBCustomCombo::Editable() { return style_ != csDropDownList || IsDroppedDown(); }

// Unlike Editable, this ignores the dropped-down state, so clicks in a list-only edit always go to
// NonEditMouseDown.
bool TvxDBCustomCombo::MouseEditable() { return style_ != csDropDownList; }

TRect TvxDBCustomCombo::GetClientEditRect() {
  TRect r = ClientRect();
  if (GetShowButton()) r.Right = panel_->Left();
  return r;
}

void TvxDBCustomCombo::CloseUp(bool Accept) {
  // Only acceptance is recorded here; droppedDown_ is cleared by DropDown's scope exit, not by
  // CloseUp.
  if (Accept) SetModified(true);
}

void TvxDBCustomCombo::DropDown() {
  // With no handler nothing happens and droppedDown_ stays false.
  if (!OnCustomDlg) return;
  droppedDown_ = true;
  Invalidate();
  // Editable is asked once the flag is down: while it is up a list-only edit
  // counts as editable and would keep its caret.
  TScopeExit done([this] {
    droppedDown_ = false;
    if (!Editable() && HandleAllocated()) HideCaret(Handle());
    Invalidate();
  });
  // Edit mode is asked for only when a dataset is attached through the data source.
  if (DataSource() && DataSource()->DataSet()) EnableEdit();
  OnCustomDlg(this);
}

void TvxDBCustomCombo::BtnClick(TObject*) {
  // A click while dropped down accepts and closes. Otherwise the edit takes focus first, and the
  // dialog opens only if focus was actually gained.
  if (IsDroppedDown()) {
    CloseUp(true);
    return;
  }
  if (CanFocus()) SetFocus();
  if (Focused()) DropDown();
}

// ---- layout

void TvxDBCustomCombo::CreateParams(TCreateParams& Params) {
  TvxDBCustomEdit::CreateParams(Params);
  // The multi-line edit flags are removed, and WS_CLIPCHILDREN keeps the edit's own painting out
  // of the button panel's area.
  Params.Style &= ~(ES_WANTRETURN | ES_AUTOVSCROLL);
  Params.Style |= WS_CLIPCHILDREN;
}

void TvxDBCustomCombo::UpdateButtonPosition() {
  // The panel must be placed first: SetEditRect reads panel_->Left().
  vxPlaceButtonPanel(this, panel_, button_);
  if (HandleAllocated()) SetEditRect();
}

void TvxDBCustomCombo::SetEditRect() {
  // Without a border the text starts 2 pixels in from the top and left. The right edge is 2 pixels
  // short of the panel (panel at 99 gives 97), and the bottom is one past the client height.
  const int inset = BorderStyle() == bsNone ? 2 : 0;
  TRect r{inset, inset, GetShowButton() ? panel_->Left() - 2 : ClientWidth() - 2, ClientHeight() + 1};
  // EM_SETRECTNP sets the edit's formatting rectangle without repainting.
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TvxDBCustomCombo::BoundsChanged() {
  TvxDBCustomEdit::BoundsChanged();
  UpdateButtonPosition();
}

void TvxDBCustomCombo::Loaded() {
  // The button width is set again after streaming, and the layout runs only when the control has a
  // parent or owner, before the base Loaded.
  button_->SetWidth(vxComboButtonWidth());
  if (Parent() || Owner()) UpdateButtonPosition();
  TvxDBCustomEdit::Loaded();
}

// ---- keys

void TvxDBCustomCombo::HandleDropDownKeys(Word& Key, TShiftState Shift) {
  const bool alt = Shift.Contains(ssAlt);
  switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
      // Enter accepts and Escape cancels an open dialog; with Alt held both pass on. Setting Key
      // to 0 marks the key as consumed.
      if (IsDroppedDown() && !alt) {
        CloseUp(Key == VK_RETURN);
        Key = 0;
      }
      break;
    case VK_UP:
    case VK_DOWN:
      // Alt+Up or Alt+Down toggles between closing with acceptance and opening.
      if (alt) {
        if (IsDroppedDown())
          CloseUp(true);
        else
          DropDown();
        Key = 0;
      }
      break;
    default: break;
  }
}

void TvxDBCustomCombo::KeyDown(Word& Key, TShiftState Shift) {
  // Alt counts as held when the key state's high bit is set, whatever Shift carried.
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  HandleDropDownKeys(Key, Shift);
  if (Key == 0) return;
  TvxDBCustomEdit::KeyDown(Key, Shift);
  // After the base handling, a character key is swallowed when the edit cannot be typed into.
  if (vxIsValidChar(Key) && !Editable()) Key = 0;
}

void TvxDBCustomCombo::KeyPress(TChar& Key) {
  // In masked mode a Tab character (code 9) is dropped before the base handler sees it.
  if (Key == 9 && IsMasked()) {
    Key = 0;
    return;
  }
  TvxDBCustomEdit::KeyPress(Key);
}

// ---- mouse

void TvxDBCustomCombo::NonEditMouseDown(TMessage& Message) {
  // Focus is taken only when Grid() returns null.
  if (!Grid() && CanFocus()) SetFocus();
  if (IsDroppedDown())
    CloseUp(true);
  else
    DropDown();
  TShiftState shift = KeysToShiftState(Message.Keys());
  // The double-click flag is added only when the control accepts double clicks.
  if (Message.Msg == WM_LBUTTONDBLCLK && ControlStyle().Contains(csDoubleClicks)) shift.Include(ssDouble);
  MouseDown(mbLeft, shift, Message.XPos(), Message.YPos());
}

void TvxDBCustomCombo::DrawButton(TCanvas* Canvas, const TRect& Rect, TButtonState State,
                                  TControlState ControlState, bool& DefaultPaint) {
  // DefaultPaint is always cleared, so a combo's button never falls back to TSpeedButton::Paint.
  DefaultPaint = false;
  if (buttonStyle_ == cbsDownArrow)
    vxDrawDropDownArrow(Canvas, Rect, State, Enabled(), ControlState);
  else
    vxDrawEllipsis(Canvas, Rect, State, Enabled(), ControlState);
}

void TvxDBCustomCombo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A left press on a list-only edit toggles the dialog instead of placing a caret, and the
      // base Dispatch is skipped.
      if (!MouseEditable()) return NonEditMouseDown(Message);
      break;
    case WM_LBUTTONUP:
      // A release lets go of mouse capture if this edit holds it.
      if (!MouseEditable() && GetCaptureControl() == this) SetCaptureControl(nullptr);
      break;
    case CM_ENABLEDCHANGED:
      // The base handler runs first so Enabled() already reports the new state when it is copied
      // to the button.
      TvxDBCustomEdit::Dispatch(Message);
      button_->SetEnabled(Enabled());
      return;
    default: break;
  }
  TvxDBCustomEdit::Dispatch(Message);
}

// ---------------------------------------------------------------- TvxDBComboDlg

FW_PUBLISH(TvxDBComboDlg) {
  // Registers the published properties with their defaults: ButtonStyle defaults to the ellipsis
  // and Style to csDropDown, while Picture is never stored.
  c.Property("AutoFillDate", &TvxDBComboDlg::AutoFillDate, &TvxDBComboDlg::SetAutoFillDate).Default(true);
  c.Property("ButtonStyle", &TvxDBComboDlg::ButtonStyle, &TvxDBComboDlg::SetButtonStyle).Default(cbsEllipsis);
  c.Property("DataField", &TvxDBComboDlg::DataField, &TvxDBComboDlg::SetDataField);
  c.Property("DataSource", &TvxDBComboDlg::DataSource, &TvxDBComboDlg::SetDataSource);
  c.Property("Picture", &TvxDBComboDlg::Picture, &TvxDBComboDlg::SetPicture).Stored(false);
  c.Property("ReadOnly", &TvxDBComboDlg::ReadOnly, &TvxDBComboDlg::SetReadOnly).Default(false);
  c.Property("ShowButton", &TvxDBComboDlg::ShowButton, &TvxDBComboDlg::SetShowButton).Default(true);
  c.Property("Style", &TvxDBComboDlg::Style, &TvxDBComboDlg::SetStyle).Default(csDropDown);
  c.Property("UnboundDataType", &TvxDBComboDlg::UnboundDataType, &TvxDBComboDlg::SetUnboundDataType)
      .Default(vxDefault);
  c.Property("UsePictureMask", &TvxDBComboDlg::UsePictureMask, &TvxDBComboDlg::SetUsePictureMask).Default(true);
  c.Event("OnCustomDlg", static_cast<TNotifyEvent TvxDBComboDlg::*>(&TvxDBComboDlg::OnCustomDlg));
}

}  // namespace vx
