// The grid's in-place editor and the hooks that drive it.
#include <algorithm>

#include "Forms.h"
#include "Grids.h"
#include "Scope.h"
#include "Services.h"

namespace fw {

// A masked edit control that a grid places over its current cell to edit that cell's text. The
// grid creates it on demand in UpdateEdit, links it back with SetGrid, and records the cell it
// holds in inplaceCol_ and inplaceRow_, with -1 meaning no cell. On a move to another cell,
// UpdateText first writes back the text of the cell being left, then UpdateContents loads the new
// cell's mask, text and limit from the grid's hooks. passedText_ holds the last text exchanged
// with the grid, so SetEditText runs only on a real change. The editor passes navigation keys on
// to the grid and blocks edits whenever CanEditModify answers false.
FW_IMPLEMENT_CLASS(TInplaceEdit)

// ---------------------------------------------------------------- TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetAutoSize(false);
  // The editor stays hidden until UpdateEdit calls Move on a cell. HideEdit relies on Visible to
  // tell whether an edit is open.
  SetVisible(false);
}

void TInplaceEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  // The style bit is cleared here as well as by SetTabStop, so dialog tabbing never lands on the
  // editor.
  Params.Style &= ~WS_TABSTOP;
}

bool TInplaceEdit::EditCanModify() { return grid_ && grid_->CanEditModify(); }

void TInplaceEdit::UpdateContents() {
  if (!grid_) return;
  // updating_ stays true until the scope ends. This keeps Change, which SetText fires, from
  // sending the freshly loaded text back to the grid.
  TRestoreScope updating(updating_, true);
  int col = grid_->Col(), row = grid_->Row();
  SetEditMask(grid_->GetEditMask(col, row));
  SetText(grid_->GetEditText(col, row));
  SetMaxLength(grid_->GetEditLimit());
  SetModified(false);
}

void TInplaceEdit::Deselect() {
  int len = static_cast<int>(CharLength(Text()));
  // Puts the caret after the last character with nothing selected: for "abc" this sends EM_SETSEL
  // 3, 3.
  Perform(EM_SETSEL, static_cast<WPARAM>(len), len);
}

void TInplaceEdit::Move(const TRect& Loc) {
  SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
  SetVisible(true);
  // The editor takes the focus only from the grid, so an editor shown while another control is
  // active does not take the focus from it.
  if (grid_ && grid_->Focused() && CanFocus()) SetFocus();
}

bool TInplaceEdit::PosEqual(const TRect& R) const { return BoundsRect() == R; }

void TInplaceEdit::UpdateLoc(const TRect& Loc) {
  // An empty rectangle means the cell is not on view, so the editor hides instead of shrinking to
  // nothing.
  if (IsRectEmpty(Loc)) {
    Hide();
    return;
  }
  SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
}

void TInplaceEdit::Hide() {
  if (!Visible()) return;
  // The grid takes the focus before the editor goes, so that it never leaves the grid.
  TCustomForm* form = GetParentForm(this);
  bool hadFocus = Focused() || (form && form->ActiveControl() == this);
  if (hadFocus && grid_ && grid_->CanFocus()) grid_->SetFocus();
  SetVisible(false);
}

TRect TInplaceEdit::TextRect() const {
  TRect r;
  const_cast<TInplaceEdit*>(this)->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TInplaceEdit::BoundsChanged() {
  TCustomMaskEdit::BoundsChanged();
  // The text stands where the grid writes a cell's text (a line edit keeps
  // a margin of its own on the left, a multi-line one none).
  TRect r = Rect(MultiLine() ? 2 : 0, 2, std::max(0, Width() - 2), Height());
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  if (!updating_ && grid_) grid_->UpdateText();
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!grid_) return TCustomMaskEdit::KeyDown(Key, Shift);
  auto toGrid = [&] {
    grid_->KeyDown(Key, Shift);
    Key = 0;
  };
  // Horizontal keys reach the grid only with goAlwaysShowEditor, and only at the text's edge or
  // with Ctrl. For "abc", a selection of (0,0) or (0,3) is leftSide and one of (3,3) or (0,3) is
  // rightSide. Empty text counts as both.
  bool forward = grid_->Options().Contains(goAlwaysShowEditor);
  bool ctrl = Shift.Contains(ssCtrl);
  int start = 0, end = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  int len = static_cast<int>(CharLength(Text()));
  bool leftSide = start == 0 && (end == 0 || end == len);
  bool rightSide = (start == 0 || end == start) && end == len;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: toGrid(); break;
    case VK_INSERT:
      // Plain Insert goes to the grid. Shift+Insert is a paste, so it is dropped while the grid
      // forbids edits.
      if (Shift.Empty()) toGrid();
      else if (Shift == TShiftState{ssShift} && !grid_->CanEditModify()) Key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (forward && (ctrl || leftSide)) toGrid();
      break;
    case VK_RIGHT:
    case VK_END:
      if (forward && (ctrl || rightSide)) toGrid();
      break;
    case VK_TAB:
      if (!Shift.Contains(ssAlt)) toGrid();
      break;
    case VK_DELETE:
      // Ctrl+Delete goes to the grid. Plain Delete is dropped while the grid forbids edits.
      if (ctrl) toGrid();
      else if (!grid_->CanEditModify()) Key = 0;
      break;
    case VK_F2:
      // Clears the select-all that UpdateEdit leaves, so typing adds to the text instead of
      // replacing it.
      Deselect();
      Key = 0;
      break;
    default: break;
  }
  if (Key == 0) return;
  // The grid's handler hears the keys the editor keeps as well.
  if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, Key, Shift);
  if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(TChar& Key) {
  if (!grid_) return TCustomMaskEdit::KeyPress(Key);
  auto alive = LifeToken();
  grid_->KeyPress(Key);
  // The grid's KeyPress can destroy this editor. The token is checked before any member is touched
  // again.
  if (!*alive) return;
  // A typed character (32 and above, apart from 127) that the grid refuses is dropped with a beep.
  if (Key >= 32 && Key != 127 && !grid_->CanEditAcceptKey(Key)) {
    Key = 0;
    MessageBeep(0);
  }
  switch (Key) {
    case 0: return;
    case 9:
    // Tab and Esc were already sent to the grid by KeyDown, so their characters are swallowed
    // here.
    case 27: Key = 0; return;
    case 13: {
      // With the editor always shown Enter selects all, or none.
      int start = 0, end = 0;
      Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // For "abc", a selection of (0,3) moves the caret to the end, and any other selection
      // selects all.
      if (start == 0 && end == static_cast<int>(CharLength(Text()))) Deselect();
      else SelectAll();
      Key = 0;
      return;
    }
    case 8:
    case 22:  // Ctrl+V
    case 24:  // Ctrl+X
    case 26:  // Ctrl+Z
      // Backspace, paste, cut and undo change the text, so they are dropped while the grid forbids
      // edits.
      if (!grid_->CanEditModify()) Key = 0;
      break;
    default:
      if (Key >= 32 && !grid_->CanEditModify()) Key = 0;
      break;
  }
  if (Key != 0) TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::WMPaste(TMessage& Message) {
  // Paste and cut that arrive as messages, not keys, are checked the same way.
  if (grid_ && !grid_->CanEditModify()) return;
  TCustomMaskEdit::WMPaste(Message);
}

void TInplaceEdit::WMCut(TMessage& Message) {
  if (grid_ && !grid_->CanEditModify()) return;
  TCustomMaskEdit::WMCut(Message);
}

void TInplaceEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // The base codes are asked for first, so the flags below add to them instead of replacing
    // them.
    TCustomMaskEdit::Dispatch(Message);
    // Enter and Esc are the grid's, and Tab when the grid moves by it.
    Message.Result |= DLGC_WANTALLKEYS;
    if (grid_ && grid_->Options().Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
    return;
  }
  TCustomMaskEdit::Dispatch(Message);
}

// ---------------------------------------------------------------- the grid's editor hooks

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

bool TCustomGrid::CanEditShow() {
  // editorMode_ is set only by ShowEditor. With goRowSelect the editor is never shown.
  return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && editorMode_ && HandleAllocated() &&
         !ComponentState().Contains(csDesigning) && (options_.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::CanEditAcceptKey(TChar) { return true; }

bool TCustomGrid::CanEditModify() { return true; }

int TCustomGrid::GetEditLimit() { return 0; }

std::string TCustomGrid::GetEditMask(int, int) { return std::string(); }

std::string TCustomGrid::GetEditText(int, int) { return std::string(); }

void TCustomGrid::SetEditText(int, int, const std::string&) {}

void TCustomGrid::SetEditorMode(bool v) {
  if (!v) return HideEditor();
  ShowEditor();
  // Entering editor mode leaves the caret at the end. ShowEditorChar instead keeps the select-all,
  // so the typed character replaces the text.
  if (inplaceEdit_ && inplaceEdit_->Visible()) inplaceEdit_->Deselect();
}

void TCustomGrid::ShowEditor() {
  editorMode_ = true;
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  editorMode_ = false;
  HideEdit();
}

void TCustomGrid::HideEdit() {
  if (!inplaceEdit_ || !inplaceEdit_->Visible()) return;
  // Runs before the cell is reset to -1, because UpdateText needs the cell to write to.
  UpdateText();
  inplaceCol_ = inplaceRow_ = -1;
  inplaceEdit_->Hide();
}

void TCustomGrid::ShowEditorChar(TChar Ch) {
  ShowEditor();
  if (!inplaceEdit_ || !inplaceEdit_->Visible()) return;
  // The character takes the place of the cell's text.
  inplaceEdit_->SelectAll();
  // The character goes through KeyPress, so the grid's accept and modify checks still apply.
  inplaceEdit_->Perform(WM_CHAR, Ch, 0);
}

void TCustomGrid::InvalidateEditor() {
  // Forgetting the cell makes UpdateEdit reload the contents even when the current cell is the
  // same.
  inplaceCol_ = inplaceRow_ = -1;
  UpdateEdit();
}

void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  if (!inplaceEdit_) {
    inplaceEdit_ = CreateEditor();
    inplaceEdit_->SetGrid(this);
    inplaceEdit_->SetParent(this);
    inplaceCol_ = inplaceRow_ = -1;
  }
  if (inplaceCol_ != current_.X || inplaceRow_ != current_.Y) {
    // The text for the cell it leaves goes on first.
    UpdateText();
    inplaceCol_ = current_.X;
    inplaceRow_ = current_.Y;
    inplaceEdit_->UpdateContents();
    // The loaded text becomes the baseline, so only the user's changes are written back.
    passedText_ = inplaceEdit_->Text();
    inplaceEdit_->SelectAll();
  }
  TRect r = CellRect(current_.X, current_.Y);
  if (IsRectEmpty(r)) inplaceEdit_->UpdateLoc(r);
  else if (CanEditShow()) inplaceEdit_->Move(r);
}

void TCustomGrid::UpdateText() {
  if (!inplaceEdit_ || inplaceCol_ < 0 || inplaceRow_ < 0) return;
  std::string text = inplaceEdit_->Text();
  // Unchanged text is skipped, so calls from both Change and HideEdit send each change only once.
  if (text == passedText_) return;
  passedText_ = text;
  SetEditText(inplaceCol_, inplaceRow_, text);
}

}  // namespace fw
