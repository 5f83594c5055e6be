/*
 * Provides a data-aware combo box whose drop-down is a separate pop-up list box, created the first
 * time it is needed. Items are either plain lines or, with MapList on, "display TAB stored" pairs:
 * the edit shows the display part, while the field's text is matched against the stored part.
 * Field changes arrive through ComboDataChange, which shows the value via SetComboText. DropDown
 * fills and places the pop-up, and CloseUp hides it and copies the accepted line into the edit.
 * The key and message handlers route typing, arrows, Tab and focus loss between the edit and the
 * open list; the pop-up finds its combo through its Parent.
 */
#include "Vxdbcomb.h"

#include <algorithm>

#include "Forms.h"
#include "Messages.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"
#include "Vxcommon.h"
#include "Vxstr.h"

namespace vx {

using namespace fw;

namespace {

// The two parts of a MapList line: before its first TAB, and after it.
std::string DisplayPart(const std::string& Line) {
  // pos starts at 1 and strGetToken advances it; only the first TAB-delimited token is returned.
  int pos = 1;
  std::string token;
  strGetToken(Line, "\t", pos, token);
  return token;
}

std::string StoredPart(const std::string& Line) {
  int pos = 1;
  std::string token;
  strGetToken(Line, "\t", pos, token);
  // A negative pos after the first token is taken as the line having no stored part, so an empty
  // string is returned.
  if (pos < 0) return {};
  strGetToken(Line, "\t", pos, token);
  return token;
}

// Counts characters, not bytes, so lengths agree with CharsOf and with edit selection positions on
// multibyte UTF-8 text.
int CharCount(const std::string& s) { return static_cast<int>(CharLength(s)); }

std::string CharsOf(const std::string& s, int From, int Count) {
  const TChars chars = Utf8ToChars(s);
  // From is clamped into the character range and a negative Count becomes zero, so CharsOf("abc",
  // 5, 2) clamps From to 3 and returns an empty string instead of failing.
  const auto from = static_cast<std::size_t>(std::clamp(From, 0, static_cast<int>(chars.size())));
  return CharsToUtf8(chars.substr(from, static_cast<std::size_t>(std::max(Count, 0))));
}

bool BeginsWith(const std::string& Text, const std::string& Prefix) {
  // A Text shorter than Prefix compares unequal, and an empty Prefix matches every Text.
  return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// Hides the window without moving, resizing, reordering or activating it, so focus stays where it
// is.
void HideWindow(TWinControl* Control) {
  SetWindowPos(Control->Handle(), 0, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

}  // namespace

// ---------------------------------------------------------------- TvxPopupListbox

FW_IMPLEMENT_CLASS(TvxPopupListbox)

TvxPopupListbox::TvxPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
}

TvxDBComboBox* TvxPopupListbox::Combo() const { return dynamic_cast<TvxDBComboBox*>(Parent()); }

void TvxPopupListbox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // WS_POPUP makes the list a top-level window that can extend past the combo's parent; ExStyle is
  // assigned rather than or-ed, replacing any inherited extended styles.
  Params.Style |= WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW;
}

void TvxPopupListbox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // A pop-up window draws as focused while its opener keeps the focus.
  TMessage focus{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(focus);
}

void TvxPopupListbox::KeyPress(TChar& Key) {
  TvxDBComboBox* combo = Combo();
  // 8 (Backspace) and 27 (Escape) restart the incremental search.
  if (Key == 8 || Key == 27) {
    searchText_.clear();
  } else if (Key >= 32 && Key <= 255 && combo) {
    const std::uint32_t now = GetTickCount();
    if (combo->OwnerDraw()) {
      // Owner-drawn lines have no text of the edit's to go by: typing
      // builds the search until the typist pauses.
      if (now - lastKeyTime_ > 1500) searchText_.clear();
    } else {
      // In edit-backed styles each key starts from the edit's current text.
      searchText_ = combo->Text();
    }
    lastKeyTime_ = now;
    // From 32 characters on the key is no longer added, but the current text is still searched.
    if (CharCount(searchText_) < 32) {
      // Owner-drawn searches append at the end; otherwise the key replaces the edit's selection,
      // e.g. "abc" with SelStart 1 and SelLength 1 plus 'x' gives "axc".
      const int start = combo->OwnerDraw() ? CharCount(searchText_) : combo->SelStart();
      const int length = combo->OwnerDraw() ? 0 : combo->SelLength();
      searchText_ = CharsOf(searchText_, 0, start) + CharToUtf8(Key) +
                    CharsOf(searchText_, start + length, CharCount(searchText_));
    }
    const std::string sought = CharsOf(searchText_, 0, 255);
    // LB_SELECTSTRING with wParam -1 searches the whole list and selects the first line beginning
    // with the string.
    const LRESULT found = Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(sought.c_str()));
    // Without ShowMatchText a failed search clears the selection; with it the previous line stays
    // selected.
    if (found == LB_ERR && !combo->ShowMatchText()) SetItemIndex(-1);
  }
  // Every key is swallowed, so the list box's own type-ahead never acts.
  Key = 0;
}

void TvxPopupListbox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TvxDBComboBox* combo = Combo();
  if (combo && combo->OnDrawItem) {
    // Unselected rows are first filled with the list's colours; selected rows are left entirely to
    // the combo's handler.
    if (!State.Contains(odSelected)) {
      Canvas()->Brush()->SetColor(Color());
      Canvas()->Font()->SetColor(Font()->Color());
      Canvas()->FillRect(Rect);
    }
    combo->OnDrawItem(combo, Index, Rect, State);
    return;
  }
  TCustomListBox::DrawItem(Index, Rect, State);
}

// ---------------------------------------------------------------- TvxDBComboBox

FW_PUBLISH(TvxDBComboBox) {
  c.Property("AllowClearKey", &TvxDBComboBox::AllowClearKey, &TvxDBComboBox::SetAllowClearKey).Default(false);
  c.Property("AutoDropDown", &TvxDBComboBox::AutoDropDown, &TvxDBComboBox::SetAutoDropDown).Default(false);
  c.Property("DataField", &TvxDBComboBox::DataField, &TvxDBComboBox::SetDataField);
  c.Property("DataSource", &TvxDBComboBox::DataSource, &TvxDBComboBox::SetDataSource);
  c.Property("DropDownCount", &TvxDBComboBox::DropDownCount, &TvxDBComboBox::SetDropDownCount).Default(8);
  c.Property("DropDownWidth", &TvxDBComboBox::DropDownWidth, &TvxDBComboBox::SetDropDownWidth).Default(0);
  c.Property("ItemHeight", &TvxDBComboBox::ItemHeight, &TvxDBComboBox::SetItemHeight);
  c.Property("Items", &TvxDBComboBox::Items, &TvxDBComboBox::SetItems);
  // Switches items to "display TAB stored" pairs, changing how text and field values are matched
  // throughout.
  c.Property("MapList", &TvxDBComboBox::MapList, &TvxDBComboBox::SetMapList).Default(false);
  c.Property("ReadOnly", &TvxDBComboBox::ReadOnly, &TvxDBComboBox::SetReadOnly).Default(false);
  c.Property("ShowMatchText", &TvxDBComboBox::ShowMatchText, &TvxDBComboBox::SetShowMatchText).Default(false);
  c.Property("Sorted", &TvxDBComboBox::Sorted, &TvxDBComboBox::SetSorted).Default(false);
  c.Property("Style", &TvxDBComboBox::Style, &TvxDBComboBox::SetStyle).Default(fw::csDropDown);
  c.Event("OnDropDown", &TvxDBComboBox::OnDropDown);
  c.Event("OnCloseUp", &TvxDBComboBox::OnCloseUp);
  c.Event("OnDrawItem", &TvxDBComboBox::OnDrawItem);
  c.Event("OnMeasureItem", &TvxDBComboBox::OnMeasureItem);
}

TvxDBComboBox::TvxDBComboBox(TComponent* AOwner)
    : TvxDBCustomCombo(AOwner), items_(std::make_unique<TStringList>()) {
  SetButtonStyle(cbsDownArrow);
  // Field changes go to ComboDataChange; the destructor clears this handler so the link cannot
  // call a destroyed combo.
  DataLink()->OnDataChange = [this](TObject*) { ComboDataChange(); };
}

TvxDBComboBox::~TvxDBComboBox() { DataLink()->OnDataChange = nullptr; }

void TvxDBComboBox::SetItems(const TStrings* Value) {
  items_->Assign(Value);
  // New items are matched against the field's current value at once.
  ComboDataChange();
}

void TvxDBComboBox::SetStyle(TComboBoxStyle Value) {
  // style_ is compared before it is overwritten so that leaving csSimple restores the drop button.
  if (Value == fw::csSimple)
    SetShowButton(false);
  else if (style_ == fw::csSimple)
    SetShowButton(true);
  style_ = Value;
}

TCanvas* TvxDBComboBox::Canvas() const {
  // During ShowText its paint canvas is returned, so OnDrawItem handlers can draw through
  // Canvas(); otherwise the pop-up's canvas, or null before it exists.
  if (paintCanvas_) return paintCanvas_;
  return list_ ? list_->Canvas() : nullptr;
}

// ---- mapping

std::string TvxDBComboBox::GetComboDisplay(const std::string& Value) const {
  // Linear search by stored part: the first match wins among duplicates and no match gives empty,
  // e.g. with the line "Red\tR", "R" maps to "Red".
  if (!mapList_) return Value;
  for (int i = 0; i < items_->Count(); ++i)
    if (StoredPart(items_->Strings(i)) == Value) return DisplayPart(items_->Strings(i));
  return {};
}

std::string TvxDBComboBox::GetComboValue(const std::string& Display) const {
  // The reverse lookup, by display part, with the same first-match and empty-on-miss rules.
  if (!mapList_) return Display;
  for (int i = 0; i < items_->Count(); ++i)
    if (DisplayPart(items_->Strings(i)) == Display) return StoredPart(items_->Strings(i));
  return {};
}

std::string TvxDBComboBox::GetComboText() {
  const std::string text = Text();
  // An empty edit in csDropDown means no value without a lookup; other styles go through
  // GetComboValue, which in map mode gives empty for unmatched text.
  if (style_ == fw::csDropDown && text.empty()) return {};
  return GetComboValue(text);
}

bool TvxDBComboBox::GetFieldMapText(std::string& Text) {
  // Returns false without touching Text when MapList is off; otherwise Text gets the display part
  // for the field's text, empty when there is no field or no match.
  if (!mapList_) return false;
  TField* f = Field();
  Text = GetComboDisplay(f ? f->Text() : std::string());
  return true;
}

void TvxDBComboBox::SetComboText(const std::string& Value) {
  // An unchanged value is skipped, except an empty value in map mode, which is always reapplied so
  // an unmatched display is cleared.
  if (Value == GetComboText() && !(Value.empty() && mapList_)) return;
  // A plain drop-down accepts free text, so the value goes straight into the edit.
  if (style_ == fw::csDropDown && !mapList_) {
    SetText(Value);
    return;
  }
  int index = -1;
  if (mapList_) {
    for (int i = 0; i < items_->Count(); ++i)
      if (StoredPart(items_->Strings(i)) == Value) {
        index = i;
        SetText(DisplayPart(items_->Strings(i)));
        break;
      }
  } else if (!Value.empty()) {
    // Other styles need an exact line match; an empty value leaves the index at -1.
    index = items_->IndexOf(Value);
  }
  SetItemIndex(index);
  // The edit is cleared only when no line matched and the index still reads negative.
  if (index < 0 && GetItemIndex() < 0) SetText("");
}

// Before the pop-up exists the index lives in itemIndex_; afterwards the list's selection is the
// one read.
int TvxDBComboBox::GetItemIndex() const { return list_ ? list_->ItemIndex() : itemIndex_; }

void TvxDBComboBox::SetItemIndex(int Index) {
  itemIndex_ = Index;
  if (list_) list_->SetItemIndex(Index);
  // Only a valid index rewrites the edit; -1 leaves the current text in place.
  if (Index >= 0 && Index < items_->Count()) SetText(DisplayPart(items_->Strings(Index)));
}

bool TvxDBComboBox::OwnerDraw() const {
  return style_ == fw::csOwnerDrawFixed || style_ == fw::csOwnerDrawVariable;
}

bool TvxDBComboBox::Editable() {
  if (OwnerDraw()) return false;
  // A drop-down list takes typing only while open or with ShowMatchText; owner-drawn styles never
  // do.
  return !(style_ == fw::csDropDownList && !droppedDown_ && !showMatchText_);
}

bool TvxDBComboBox::MouseEditable() { return !OwnerDraw() && style_ != fw::csDropDownList; }

void TvxDBComboBox::ListBoxNeeded() {
  if (list_) return;
  list_ = new TvxPopupListbox(this);
  list_->SetVisible(false);
  // Whole rows and the frame: the height DropDown gives, not cut to rows.
  list_->SetIntegralHeight(false);
  // Initial row height only; DropDown applies itemHeight_ when it is positive.
  list_->SetItemHeight(11);
  // Combo() finds the owner through this parent, so the pop-up must stay parented to the combo.
  list_->SetParent(this);
  HideWindow(list_);
  list_->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    ListMouseUp(Sender, Button, Shift, X, Y);
  };
}

void TvxDBComboBox::ApplyList() {
  ListBoxNeeded();
  TStrings* lines = list_->Items();
  lines->BeginUpdate();
  // EndUpdate runs even if filling the lines throws.
  TScopeExit done([lines] { lines->EndUpdate(); });
  lines->Clear();
  for (int i = 0; i < items_->Count(); ++i) lines->Add(DisplayPart(items_->Strings(i)));
}

void TvxDBComboBox::DoSelectAll() {
  if (Editable()) SelectAll();
}

// ---- the field link

void TvxDBComboBox::ComboDataChange() {
  TField* f = Field();
  // Map mode returns before DataChange; with no field, design time shows the component's Name.
  if (mapList_) {
    if (f)
      SetComboText(f->Text());
    else
      SetComboText(ComponentState().Contains(csDesigning) ? Name() : std::string());
    return;
  }
  if (f) {
    SetComboText(f->Text());
    // Owner-drawn lines are selected by exact field text, since the edit holds no text to match.
    if (OwnerDraw()) {
      SetItemIndex(items_->IndexOf(f->Text()));
      Invalidate();
    }
  }
  DataChange();
}

// ---- dropping down and closing

void TvxDBComboBox::DropDown() {
  if (droppedDown_ || style_ == fw::csSimple) return;
  Invalidate();
  ApplyList();
  if (OnDropDown) {
    OnDropDown(this);
    // The list is rebuilt after OnDropDown so items the handler changed are shown.
    ApplyList();
  }
  if (style_ == fw::csOwnerDrawFixed)
    list_->SetStyle(lbOwnerDrawFixed);
  else if (style_ == fw::csOwnerDrawVariable)
    list_->SetStyle(lbOwnerDrawVariable);
  list_->SetSorted(Sorted());
  list_->SetColor(Color());
  list_->SetFont(Font());
  if (itemHeight_ > 0) list_->SetItemHeight(itemHeight_);

  const int rowHeight = list_->ItemHeight();
  const int count = list_->Count();
  // The 4 covers the border; e.g. rows of 13 with 20 lines and DropDownCount 8 give 13*8+4 = 108,
  // while 3 lines give 43.
  const int height = count < dropDownCount_ ? count * rowHeight + 4 : rowHeight * dropDownCount_ + 4;
  const int width = dropDownWidth_ != 0 ? dropDownWidth_ : Width();

  const std::string text = Text();
  // Owner-drawn styles select by the field's text in items_; others by the edit text in the list,
  // with empty text selecting nothing.
  if (OwnerDraw() && Field())
    list_->SetItemIndex(items_->IndexOf(Field()->Text()));
  else
    list_->SetItemIndex(text.empty() ? -1 : list_->Items()->IndexOf(text));

  const TPoint origin = Parent() ? Parent()->ClientToScreen({Left(), Top()}) : TPoint{Left(), Top()};
  int y = origin.Y + Height() - 1;
  // The list opens below, overlapping the combo's bottom edge by one pixel, and flips above when
  // it would pass the screen bottom: origin.Y 700, Height 21, height 108 on a 768 screen gives
  // 720, then 592.
  if (y + height > Screen->Height()) y = origin.Y - height;
  int x = origin.X;
  // When the list would run off the right edge it is shifted left to end one pixel short of the
  // combo's right edge.
  if (x + width >= Screen->Width()) x = origin.X + Width() - width - 1;
  SetWindowPos(list_->Handle(), HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);

  droppedDown_ = true;
  // Lets KeyDown clear the edit on the first typed key after opening.
  firstKey_ = true;
  if (CanFocus()) SetFocus();
  // During an auto drop the text is not selected before the opening key is handled.
  if (!autoDrop_) DoSelectAll();
  // Editable reads droppedDown_, set above, so a drop-down list shows its caret now.
  if (Editable() && HandleAllocated()) ShowCaret(Handle());
  Invalidate();
}

void TvxDBComboBox::CloseUp(bool Accept) {
  if (!droppedDown_) return;
  // Any control holding mouse capture is told to cancel first.
  if (TControl* capture = GetCaptureControl()) capture->Perform(WM_CANCELMODE, 0, 0);
  std::string chosen;
  // An accepted list line wins; otherwise csDropDown keeps the edit text and other styles get
  // empty.
  if (Accept && list_->ItemIndex() >= 0)
    chosen = list_->Items()->Strings(list_->ItemIndex());
  else if (style_ == fw::csDropDown)
    chosen = Text();
  HideWindow(list_);
  droppedDown_ = false;
  // Text changes only when accepted, different and modifiable; empty clears the edit in
  // drop-down-list or map styles.
  if (Accept && chosen != Text() && EditCanModify()) {
    if (!chosen.empty())
      SetText(chosen);
    else if (style_ == fw::csDropDownList || mapList_)
      SetText("");
    itemIndex_ = list_->ItemIndex();
    SetModified(true);
  }
  // droppedDown_ is already false, so a drop-down list hides its caret again.
  if (!Editable() && HandleAllocated()) HideCaret(Handle());
  Invalidate();
  DoSelectAll();
  if (OnCloseUp) OnCloseUp(this, Accept);
}

void TvxDBComboBox::ListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  const TRect r = list_->ClientRect();
  // Releasing the left button inside the list accepts; outside it closes without accepting.
  CloseUp(X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom);
}

// ---- keys

void TvxDBComboBox::WndProc(TMessage& Message) {
  const unsigned msg = Message.Msg;
  if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSKEYDOWN) {
    const auto key = static_cast<Word>(Message.WParam);
    // While open, End, Home, Left and Right skip HandleDropDownKeys and the list and go straight
    // to the edit.
    const bool caretKey = msg == WM_KEYDOWN && (key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT);
    if (!(droppedDown_ && caretKey)) {
      Word k = key;
      HandleDropDownKeys(k, KeyDataToShiftState(Message.KeyData()));
      // A key zeroed by HandleDropDownKeys is consumed and goes nowhere else.
      if (k == 0) return;
      // Other keys reach the open list as well as, below, the edit.
      if (droppedDown_ && list_) SendMessage(list_->Handle(), msg, Message.WParam, Message.LParam);
    }
    // Up and Down belong to the open list; the characters "&" and "(" share
    // their codes and are typed as usual.
    if (droppedDown_ && msg != WM_CHAR && (key == VK_UP || key == VK_DOWN)) return;
  }
  TvxDBCustomCombo::WndProc(Message);
}

void TvxDBComboBox::CNKeyDown(TMessage& Message) {
  // While open, Tab accepts and continues as usual; Return and Escape stop here with Result 0.
  if (!ComponentState().Contains(csDesigning) && droppedDown_) {
    const Word key = Message.CharCode();
    if (key == VK_TAB) {
      CloseUp(true);
    } else if (key == VK_RETURN || key == VK_ESCAPE) {
      Message.Result = 0;
      return;
    }
  }
  TvxDBCustomCombo::CNKeyDown(Message);
}

bool TvxDBComboBox::SelectLine(int I) {
  // Fails for indexes outside items_, and when a linked data source cannot enter editing; then
  // nothing changes.
  if (I < 0 || I >= items_->Count()) return false;
  if (DataSource()) {
    DataLink()->Edit();
    if (!DataLink()->Editing()) return false;
  }
  SetItemIndex(I);
  SetModified(true);
  return true;
}

void TvxDBComboBox::KeyDown(Word& Key, TShiftState Shift) {
  const bool typing = vxIsValidChar(Key);
  // autoDrop_ is true only for the duration of this DropDown call.
  if (!droppedDown_ && autoDropDown_ && typing && Key != VK_BACK && Key != VK_DELETE && !Shift.Contains(ssAlt)) {
    autoDrop_ = true;
    TScopeExit clear([this] { autoDrop_ = false; });
    DropDown();
  }
  // A held Alt counts even when Shift does not report it.
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  const bool upDown = Key == VK_UP || Key == VK_DOWN;
  // When closed, non-arrow keys, or arrows inside a grid, take the first-letter path; other arrows
  // step through lines.
  if (!droppedDown_ && (!upDown || Grid())) {
    const int count = items_->Count();
    if (style_ == fw::csDropDownList && !showMatchText_ && typing && !Shift.Contains(ssAlt) && count > 0) {
      const TChar ch = Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9 ? static_cast<TChar>('0' + (Key - VK_NUMPAD0))
                                                               : static_cast<TChar>(Key);
      const std::string letter = AnsiUpperCase(CharToUtf8(ch));
      const int from = GetItemIndex();
      for (int k = 1; k <= count; ++k) {
        // The search starts after the current line and wraps: with 5 lines at 3 it tries 4, 0, 1,
        // 2, 3; with no line, 0 to 4.
        const int i = ((from < 0 ? -1 : from) + k) % count;
        if (BeginsWith(AnsiUpperCase(DisplayPart(items_->Strings(i))), letter)) {
          if (SelectLine(i)) DoSelectAll();
          break;
        }
      }
    }
  } else if (!droppedDown_ && upDown) {
    // At either end SelectLine refuses and the line stays; the arrow is consumed either way.
    if (SelectLine(GetItemIndex() + (Key == VK_UP ? -1 : 1))) DoSelectAll();
    Key = 0;
  }
  // In styles other than a plain drop-down, or with AutoDropDown, the first typed key after
  // opening empties the edit so typing replaces it.
  if (droppedDown_ && (style_ != fw::csDropDown || autoDropDown_) && typing && firstKey_) {
    EnableEdit();
    SetText("");
    firstKey_ = false;
  }
  if (Key != 0) TvxDBCustomCombo::KeyDown(Key, Shift);
}

void TvxDBComboBox::KeyPress(TChar& Key) {
  if (showMatchText_ && Key >= 32 && Key <= 254) {
    const std::string text = Text();
    const int selStart = SelStart(), selLength = SelLength();
    // The text as it would read with the key replacing the selection.
    const std::string prospective = CharsOf(text, 0, selStart) + CharToUtf8(Key) +
                                    CharsOf(text, selStart + selLength, CharCount(text));
    bool matched = false;
    // Matching happens only when typing at the end: "ab" with SelStart 2 plus 'c' gives "abc" and
    // passes, while SelStart 0 gives "cab" and does not.
    if (prospective != text && selStart >= CharCount(prospective) - 1) {
      const std::string wanted = UpperCase(prospective);
      const int count = items_->Count();
      // Searches from the current line itself, wrapping, so a still-matching line is kept.
      const int from = std::max(0, GetItemIndex());
      for (int k = 0; k < count && !matched; ++k) {
        const int i = (from + k) % count;
        if (!BeginsWith(UpperCase(DisplayPart(items_->Strings(i))), wanted)) continue;
        // matched is set even if SelectLine refuses, so the key is still swallowed.
        matched = true;
        if (SelectLine(i)) {
          SetSelStart(CharCount(prospective));
          // The completed remainder stays selected: typing "Re" against "Red" leaves SelStart 2,
          // SelLength 1.
          SetSelLength(CharCount(Text()) - CharCount(prospective));
        }
      }
    }
    // An unmatched key is also swallowed in drop-down-list style or while open.
    if (matched || style_ == fw::csDropDownList || droppedDown_) Key = 0;
  }
  if (Key != 0) {
    const bool fill = AutoFillDate();
    // Date auto-fill is off in map mode for the base KeyPress only and restored after it.
    if (mapList_) SetAutoFillDate(false);
    TScopeExit restore([this, fill] { SetAutoFillDate(fill); });
    TvxDBCustomCombo::KeyPress(Key);
  }
  // Enter is always swallowed after the base has seen it.
  if (Key == 13) Key = 0;
}

void TvxDBComboBox::KeyUp(Word& Key, TShiftState Shift) {
  // While open an emptied edit clears the selection; a closed drop-down list without ShowMatchText
  // is cleared and marked modified.
  if (allowClearKey_ && (Key == VK_DELETE || Key == VK_BACK)) {
    if (droppedDown_) {
      if (Text().empty()) SetItemIndex(-1);
    } else if (style_ == fw::csDropDownList && !showMatchText_) {
      EnableEdit();
      SetText("");
      SetItemIndex(-1);
      SetModified(true);
    }
  }
  TvxDBCustomCombo::KeyUp(Key, Shift);
}

// ---- painting

void TvxDBComboBox::ShowText(TCanvas* Canvas, const TRect& Rect, int X, int Y, const std::string& Text) {
  paintCanvas_ = Canvas;
  // paintCanvas_ is reset even if a handler throws.
  TScopeExit forget([this] { paintCanvas_ = nullptr; });
  if (OnDrawItem && OwnerDraw()) {
    if (droppedDown_) {
      Canvas->Brush()->SetColor(Color());
      Canvas->Font()->SetColor(Font()->Color());
    }
    // The rectangle is erased with the current brush, then the handler draws the current line as
    // focused.
    Canvas->TextRect(Rect, Rect.Left, Rect.Top, "");
    OnDrawItem(this, GetItemIndex(), Rect, TOwnerDrawState{odFocused});
    return;
  }
  Canvas->TextRect(Rect, X, Y, Text);
}

// ---- messages

void TvxDBComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(Message.LParam);
      // A cancel from any other control accepts and closes; the combo itself, its list, button and
      // panel keep it open. The base never sees this message.
      if (sender != this && sender != list_ && sender != Button() && sender != ButtonPanel()) CloseUp(true);
      return;
    }
    case WM_KILLFOCUS:
      TvxDBCustomCombo::Dispatch(Message);
      // On focus loss the base handles the message first, then the list closes, accepting.
      CloseUp(true);
      return;
    default: break;
  }
  TvxDBCustomCombo::Dispatch(Message);
}

}  // namespace vx
