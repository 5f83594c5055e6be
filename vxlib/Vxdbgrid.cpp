/*
 * Supports a data-aware grid that lays named edit controls over its current cell, opens a memo
 * dialog for memo fields, toggles checkbox cells and keeps a selection of many records. The
 * dataset's control-type lines say which control serves a field. InitControls and PrepareControl
 * parent and bind those controls, and DrawCell hands the current cell to LayControl, which places,
 * fills and shows the control instead of painting the cell. The selection is a list of bookmarks
 * in selection order, mirrored by a key set, and RefreshBookmarkList caches one flag per buffered
 * row for painting. The free functions serve the grid and the edits inside it alike: key routing,
 * self-painting helpers and word-wrapped cell text.
 */
#include "Vxdbgrid.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Scope.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "Vxcommon.h"
#include "Vxdbedit.h"
#include "Text.h"
#include "Vxmemo.h"
#include "Vxstr.h"
#include "Vxtable.h"

namespace vx {

using namespace fw;

// Decides whether a key typed in a grid's editor belongs to the grid. Page keys and vertical
// arrows do unless Alt is held, and Ctrl+Delete does. End/Right and Home/Left do when the editor
// is not editable, or when the grid always shows its editor and either Ctrl is held or the caret
// is already at that end.
bool vxKeyMovesInGrid(const IvxEditGrid* Grid, Word Key, TShiftState Shift, bool Editable, bool AtStart, bool AtEnd) {
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return !Shift.Contains(ssAlt);
    case VK_DELETE: return ctrl;
    case VK_END:
    case VK_RIGHT: return !Editable || (Grid->AlwaysShowEditor() && (ctrl || AtEnd));
    case VK_HOME:
    case VK_LEFT: return !Editable || (Grid->AlwaysShowEditor() && (ctrl || AtStart));
    default: return false;
  }
}

// The canvas is created and bound on first use and kept by the caller; the font is copied on every
// call so it follows font changes.
TCanvas* vxSelfPaintCanvas(std::unique_ptr<TControlCanvas>& Canvas, TWinControl* Control) {
  if (!Canvas) {
    Canvas = std::make_unique<TControlCanvas>();
    Canvas->SetControl(Control);
  }
  Canvas->SetFont(Control->Font());
  return Canvas.get();
}

// A framed ground gets a one-pixel window-frame border and the fill goes inside it; the returned
// rectangle is the filled area, where text belongs.
TRect vxPaintEditGround(TCanvas* Canvas, TRect R, bool Framed, TColor Color) {
  if (Framed) {
    Canvas->Brush()->SetColor(clWindowFrame);
    Canvas->FrameRect(R);
    InflateRect(R, -1, -1);
  }
  Canvas->Brush()->SetColor(Color);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->FillRect(R);
  return R;
}

// Left text starts Indent pixels in. Right text ends 3 pixels from the right edge, and centred
// text sits on the middle; both ignore Indent. For Left 0, Right 100 and width 40, centring gives
// x 30. A negative Width is measured here, and only when the alignment needs it.
void WriteAlignedText(TCanvas* Canvas, const TRect& Rect, int Indent, TAlignment Alignment, const std::string& Text,
                      int TopOffset, int Width) {
  int x = Rect.Left + Indent;
  if (Alignment != taLeftJustify && Width < 0) Width = Canvas->TextWidth(Text);
  if (Alignment == taRightJustify)
    x = Rect.Right - Width - 3;
  else if (Alignment == taCenter)
    x = Rect.Left + (Rect.Right - Rect.Left) / 2 - Width / 2;
  Canvas->TextRect(Rect, x, Rect.Top + TopOffset, Text);
}

namespace {

// A word with what ends it: the blanks after it, one TAB, or one line break
// (kept as a CR whatever its spelling). Blanks before the word belong to it
// too; they occur only at the start of the text and after a TAB or a break.
// The separators are ASCII, so they are found byte by byte in UTF-8 text.
struct TPiece {
  std::string Text;
  bool Breaks = false;
};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Example: "ab  cd\r\nef" gives "ab  ", then "cd\r" marked as a break, then "ef". A CR+LF or LF+CR
// pair makes one break; two CRs or two LFs make two.
std::vector<TPiece> Pieces(const std::string& s) {
  std::vector<TPiece> pieces;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Leading blanks are taken into the piece, then the word runs to the next blank, TAB, CR or
    // LF.
    const std::size_t start = i;
    while (i < n && s[i] == ' ') ++i;
    while (i < n && !IsSeparator(s[i])) ++i;
    TPiece p{s.substr(start, i - start)};
    // At the end of the text, a piece has no terminator.
    if (i < n) {
      if (s[i] == ' ') {
        while (i < n && s[i] == ' ') p.Text += s[i++];
      } else if (s[i] == '\t') {
        p.Text += s[i++];
      } else {
        const char first = s[i++];
        // The second character of a mixed pair is swallowed, so either spelling becomes one CR.
        if (i < n && (s[i] == '\r' || s[i] == '\n') && s[i] != first) ++i;
        p.Text += '\r';
        p.Breaks = true;
      }
    }
    pieces.push_back(std::move(p));
  }
  return pieces;
}

// TAB and line-break terminators end a line but are not drawn.
bool EndsInDropped(const std::string& s) {
  return !s.empty() && (s.back() == '\t' || s.back() == '\r' || s.back() == '\n');
}

}  // namespace

// Draws Text in Rect, word-wrapped to the width left after Indent, and stops at the bottom edge.
// Lines step by the first line's height; TopOffset shifts only the first line and is added once to
// the step after it. Empty text draws nothing.
void vxWriteTextLines(TCanvas* Canvas, const TRect& Rect, int Indent, TAlignment Alignment, const std::string& Text,
                      int TopOffset) {
  if (Indent < 0) Indent = 0;
  // Anything after a NUL is ignored.
  const std::string text = Text.substr(0, Text.find('\0'));
  const int room = Rect.Right - Rect.Left - Indent;
  // Most cells hold one line: a single word left-aligned is written as it
  // stands, fitting or clipped; other text that fits needs one measure, not
  // one a word. Shaping the text is most of a cell's painting.
  if (!text.empty() && Rect.Top < Rect.Bottom && text.find_first_of("\t\r\n") == std::string::npos) {
    const std::size_t word = text.find_first_not_of(' ');
    if (Alignment == taLeftJustify && word == 0 && text.find(' ') == std::string::npos) {
      WriteAlignedText(Canvas, Rect, Indent, Alignment, text, TopOffset);
      return;
    }
    // The measured width is passed on, so WriteAlignedText does not measure again.
    const int width = Canvas->TextWidth(text);
    if (width <= room) {
      WriteAlignedText(Canvas, Rect, Indent, Alignment, text, TopOffset, width);
      return;
    }
  }
  const std::vector<TPiece> pieces = Pieces(text);
  int top = Rect.Top;
  int lineHeight = 0;
  bool first = true;
  bool stripLeading = false;
  std::size_t next = 0;
  // Each pass builds one line from whole pieces and draws it.
  while (next < pieces.size() && top < Rect.Bottom) {
    const std::size_t lineStart = next;
    std::string line;
    for (;;) {
      std::string candidate = line + pieces[next].Text;
      // After a wrap, the blanks and TABs that would start the next line are removed.
      if (stripLeading) candidate.erase(0, candidate.find_first_not_of(" \t"));
      std::string measured = candidate;
      // A trailing CR is not measured, but the blanks after a word are, so a word whose blanks
      // overflow moves to the next line.
      if (!measured.empty() && (measured.back() == '\r' || measured.back() == '\n')) measured.pop_back();
      if (Canvas->TextWidth(measured) > room) {
        if (next == lineStart) {  // a word wider than the rectangle: alone, clipped
          line = candidate;
          ++next;
        }
        break;
      }
      line = candidate;
      // A break piece ends the line even when more would fit.
      if (pieces[next++].Breaks || next == pieces.size()) break;
    }
    // A line that ended at its blanks was wrapped; its successor starts at
    // the next word. After a TAB or a break the blanks that follow count.
    stripLeading = !EndsInDropped(line);
    // The TAB or CR that ended the line is removed before drawing; TABs inside the line stay in
    // the text.
    if (EndsInDropped(line)) line.pop_back();
    // Only the first line is measured for height.
    if (first) lineHeight = Canvas->TextHeight(line);
    const TRect r{Rect.Left, top, Rect.Right, Rect.Bottom};
    WriteAlignedText(Canvas, r, Indent, Alignment, line, first ? TopOffset : 0);
    top += lineHeight + (first ? TopOffset : 0);
    first = false;
  }
}

// ---------------------------------------------------------------- memo dialog

FW_PUBLISH(TvxMemoDialog) {
  c.Property("DataSource", &TvxMemoDialog::DataSource, &TvxMemoDialog::SetDataSource);
  c.Property("DataField", &TvxMemoDialog::DataField, &TvxMemoDialog::SetDataField);
  c.Property("Font", &TvxMemoDialog::Font, &TvxMemoDialog::SetFont);
  c.Property("MemoAttributes", &TvxMemoDialog::MemoAttributes, &TvxMemoDialog::SetMemoAttributes)
      .Default(TvxMemoAttributes{mSizeable, mWordWrap}.ToBits());
  c.Property("Caption", &TvxMemoDialog::Caption, &TvxMemoDialog::SetCaption);
  c.Property("DlgLeft", &TvxMemoDialog::DlgLeft, &TvxMemoDialog::SetDlgLeft).Default(0);
  c.Property("DlgTop", &TvxMemoDialog::DlgTop, &TvxMemoDialog::SetDlgTop).Default(0);
  c.Property("DlgWidth", &TvxMemoDialog::DlgWidth, &TvxMemoDialog::SetDlgWidth).Default(561);
  c.Property("DlgHeight", &TvxMemoDialog::DlgHeight, &TvxMemoDialog::SetDlgHeight).Default(396);
  c.Event("OnInitDialog", &TvxMemoDialog::OnInitDialog);
  c.Event("OnCloseDialog", &TvxMemoDialog::OnCloseDialog);
  c.Event("OnUserButton1Click", &TvxMemoDialog::OnUserButton1Click);
  c.Event("OnUserButton2Click", &TvxMemoDialog::OnUserButton2Click);
  c.Property("UserButton1Caption", &TvxMemoDialog::UserButton1Caption, &TvxMemoDialog::SetUserButton1Caption);
  c.Property("UserButton2Caption", &TvxMemoDialog::UserButton2Caption, &TvxMemoDialog::SetUserButton2Caption);
}

// The dialog owns its data link and its font.
TvxMemoDialog::TvxMemoDialog(TComponent* AOwner)
    : TComponent(AOwner), DataLink_(std::make_unique<TFieldDataLink>()), Font_(std::make_unique<TFont>()) {}

// Detaches the link so the source stops reporting to it.
TvxMemoDialog::~TvxMemoDialog() { DataLink_->SetDataSource(nullptr); }

void TvxMemoDialog::SetDataSource(TDataSource* Value) {
  DataLink_->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TvxMemoDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Clears the source when it is the one being removed, so the link does not keep a pointer to it.
  if (Operation == opRemove && DataLink_ && AComponent == DataSource()) SetDataSource(nullptr);
}

void TvxMemoDialog::DoInitDialog() {
  // Handlers receive the dialog's form, Form_, not this component.
  if (OnInitDialog) OnInitDialog(Form_);
}

void TvxMemoDialog::DoCloseDialog() {
  if (OnCloseDialog) OnCloseDialog(Form_);
}

bool TvxMemoDialog::Execute() {
  // The memo is editable unless mViewOnly is set.
  return vxEditMemoField(Screen->ActiveForm(), this, !MemoAttributes_.Contains(mViewOnly));
}

// ---------------------------------------------------------------- TvxDBGrid

namespace {

// The bookmark's bytes as a string, used as the key in selectedKeys_.
std::string Key(const TBookmark& b) { return std::string(b.Data.begin(), b.Data.end()); }

bool SameBounds(const TControl* c, const TRect& r) { return c->BoundsRect() == r; }

// An event of the core, published as the full grid's.
template <class V>
V TvxDBGrid::* Own(V TvxCustomDBGrid::* Member) {
  return Member;
}

}  // namespace

FW_PUBLISH(TvxDBGrid) {
  c.Property("Selected", &TvxDBGrid::Selected, &TvxDBGrid::SetSelected);
  c.Property("MemoAttributes", &TvxDBGrid::MemoAttributes, &TvxDBGrid::SetMemoAttributes)
      .Default(TvxMemoAttributes{mSizeable, mWordWrap}.ToBits());
  c.Property("TitleColor", &TvxDBGrid::TitleColor, &TvxDBGrid::SetTitleColor).SetTypeName("TColor").Default(clBtnFace);
  c.Event("OnMemoOpen", &TvxDBGrid::OnMemoOpen);
  c.Event("OnMemoClose", &TvxDBGrid::OnMemoClose);
  c.Event("OnMultiSelectRecord", &TvxDBGrid::OnMultiSelectRecord);
  c.Property("FixedCols", &TvxDBGrid::FixedCols, &TvxDBGrid::SetFixedCols).Default(0);
  c.Property("ShowHorzScrollBar", &TvxDBGrid::GetShowHorzScrollBar, &TvxDBGrid::SetShowHorzScrollBar);
  c.Property("ShowVertScrollBar", &TvxDBGrid::ShowVertScrollBar, &TvxDBGrid::SetShowVertScrollBar).Default(true);
  c.Property("EditControlOptions", &TvxDBGrid::EditControlOptions, &TvxDBGrid::SetEditControlOptions)
      .Default(TvxEditControlOptions{ecoSearchOwnerForm}.ToBits());
  c.Property("IndicatorButton", &TvxDBGrid::IndicatorButton, &TvxDBGrid::SetIndicatorButton).Stored(false);
  c.Property("BorderStyle", &TvxDBGrid::BorderStyle, &TvxDBGrid::SetBorderStyle).Default(bsSingle);
  c.Property("Color", &TvxDBGrid::Color, &TvxDBGrid::SetColor).SetTypeName("TColor").Default(clWindow);
  c.Property("DataSource", &TvxDBGrid::DataSource, &TvxDBGrid::SetDataSource);
  c.Property("DefaultDrawing", &TvxDBGrid::DefaultDrawing, &TvxDBGrid::SetDefaultDrawing).Default(true);
  c.Property("EditCalculated", &TvxDBGrid::EditCalculated, &TvxDBGrid::SetEditCalculated).Default(false);
  c.Property("KeyOptions", &TvxDBGrid::KeyOptions, &TvxDBGrid::SetKeyOptions)
      .Default(TvxDBGridKeyOptions{dgAllowDelete, dgAllowInsert}.ToBits());
  c.Property("MultiSelectOptions", &TvxDBGrid::MultiSelectOptions, &TvxDBGrid::SetMultiSelectOptions).Default(0);
  c.Property("Options", &TvxDBGrid::Options, &TvxDBGrid::SetOptions).Default(vxDefaultGridOptions.ToBits());
  c.Property("ParentColor", &TvxDBGrid::ParentColor, &TvxDBGrid::SetParentColor).Default(false);
  c.Property("ReadOnly", &TvxDBGrid::ReadOnly, &TvxDBGrid::SetReadOnly).Default(false);
  c.Property("RowHeightPercent", &TvxDBGrid::RowHeightPercent, &TvxDBGrid::SetRowHeightPercent).Default(100);
  c.Property("TabStop", &TvxDBGrid::TabStop, &TvxDBGrid::SetTabStop).Default(true);
  c.Property("TitleAlignment", &TvxDBGrid::TitleAlignment, &TvxDBGrid::SetTitleAlignment).Default(taLeftJustify);
  c.Property("TitleFont", &TvxDBGrid::TitleFont, &TvxDBGrid::SetTitleFont);
  c.Property("TitleLines", &TvxDBGrid::TitleLines, &TvxDBGrid::SetTitleLines).Default(1);
  c.Property("TitleButtons", &TvxDBGrid::TitleButtons, &TvxDBGrid::SetTitleButtons).Default(false);
  c.Property("UseTFields", &TvxDBGrid::UseTFields, &TvxDBGrid::SetUseTFields).Default(true);
  // These events are declared on the core grid; Own re-types the member pointers so they register
  // under TvxDBGrid.
  c.Event("OnCalcCellColors", Own(&TvxDBGrid::OnCalcCellColors));
  c.Event("OnCalcTitleAttributes", Own(&TvxDBGrid::OnCalcTitleAttributes));
  c.Event("OnTitleButtonClick", Own(&TvxDBGrid::OnTitleButtonClick));
  c.Event("OnColEnter", Own(&TvxDBGrid::OnColEnter));
  c.Event("OnColExit", Own(&TvxDBGrid::OnColExit));
  c.Event("OnDrawDataCell", Own(&TvxDBGrid::OnDrawDataCell));
  c.Property("IndicatorColor", &TvxDBGrid::IndicatorColor, &TvxDBGrid::SetIndicatorColor).Default(icBlack);
  c.Event("OnCheckValue", Own(&TvxDBGrid::OnCheckValue));
  c.Event("OnColumnMoved", Own(&TvxDBGrid::OnColumnMoved));
  c.Event("OnTopRowChanged", Own(&TvxDBGrid::OnTopRowChanged));
}

TvxDBGrid::TvxDBGrid(TComponent* AOwner) : TvxCustomDBGrid(AOwner) {}

TvxDBGrid::~TvxDBGrid() = default;

void TvxDBGrid::BeforeDestruction() {
  // Selections are freed first, while the dataset that issued the bookmarks is still reachable.
  ClearSelected();
  // Each dependent hears of the grid's going while the grid is whole.
  const std::vector<TComponent*> dependents = std::move(dependents_);
  // The list is moved out before the calls, so a dependent that removes itself during its
  // notification does not disturb the loop.
  dependents_.clear();
  for (TComponent* d : dependents) TvxCheatCastNotify::DoNotification(d, this, opRemove);
  // Drops the free notification held on the current control.
  SetCurrentControl(nullptr);
  TvxCustomDBGrid::BeforeDestruction();
}

void TvxDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TvxCustomDBGrid::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // References to a component being destroyed are cleared, and it leaves the dependents list.
  if (AComponent == currentControl_) currentControl_ = nullptr;
  if (AComponent == richEdit_) richEdit_ = nullptr;
  dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), AComponent), dependents_.end());
}

// Only a TvxDataSource is reported, while GridDataSet uses whatever source the core holds.
TDataSource* TvxDBGrid::DataSource() const { return dynamic_cast<TvxDataSource*>(TvxCustomDBGrid::DataSource()); }

TDataSet* TvxDBGrid::GridDataSet() const {
  TDataSource* s = TvxCustomDBGrid::DataSource();
  return s ? s->DataSet() : nullptr;
}

// ---- binding

void TvxDBGrid::RedrawGrid() {
  TDataSet* ds = GridDataSet();
  // redrawing_ makes a nested call return at once, as does a grid without a dataset.
  if (redrawing_ || !ds) return;
  // A dataset that vxDataSet does not accept is refused with a message, and the source is
  // detached.
  if (!vxDataSet(ds)) {
    MessageDlg("vxGrid must use an Lumerix compatible TDataSet.", mtInformation, {mbOK}, 0);
    SetDataSource(nullptr);
    return;
  }
  InitControls();
  const bool designing = ComponentState().Contains(csDesigning);
  {
    // Controls are disabled for the clean-up and re-enabled by the scope exit, when an error is
    // thrown too.
    ds->DisableControls();
    TScopeExit enable([ds] { ds->EnableControls(); });
    // Entries and controls that no longer match the dataset are removed before anything is
    // applied.
    vxDataSetRemoveObsolete(ds, vxGetLookupFields(ds), vxGetLookupLinks(ds), vxGetControlType(ds));
    vxDataSetRemoveObsoleteControls(ControlRoot(), ds);
    TRestoreScope redrawing(redrawing_, true);
    bool calculated = false;
    for (int i = 0; i < ds->FieldCount(); ++i) calculated = calculated || ds->Fields(i)->Calculated();
    // When any field is calculated, Selected is applied only at design time.
    if (Selected()->Count() > 0 && (designing || !calculated)) ApplySelected();
    if (designing) {
      if (UseTFields()) UpdateSelectedProperty();
      UpdateRowCount();
    }
  }
  // Lets UpdateSelectedProperty write Selected from now on.
  redrawnOnce_ = true;
}

void TvxDBGrid::ApplySelected() {
  // Without TFields, the stored Selected drives the display, which is rebuilt; with them, Selected
  // is written into the fields' properties.
  if (!UseTFields()) {
    RefreshDisplay();
    return;
  }
  if (TDataSet* ds = GridDataSet()) vxDataSetUpdateFieldProperties(ds, Selected());
}

void TvxDBGrid::UpdateSelectedProperty() {
  // Only a form being designed keeps Selected in step with the fields.
  TCustomForm* form = GetParentForm(this);
  // It also waits until one redraw has finished, and does nothing while a redraw runs.
  if (redrawing_ || !redrawnOnce_ || !form || !form->ComponentState().Contains(csDesigning)) return;
  if (TDataSet* ds = GridDataSet()) vxDataSetUpdateSelected(ds, Selected());
}

// Hides and forgets the current control; clearing controlsInitialised_ makes InitControls run
// again.
void TvxDBGrid::RefreshDisplay() {
  HideControls();
  SetCurrentControl(nullptr);
  controlsInitialised_ = false;
  InitControls();
  LayoutChanged();
}

TComponent* TvxDBGrid::ControlRoot() {
  // Controls are looked up on the owner form when ecoSearchOwnerForm is set, else on the parent
  // form.
  if (editControlOptions_.Contains(ecoSearchOwnerForm)) return vxGetOwnerForm(this);
  return GetParentForm(this);
}

// Makes the control a hidden, flat, borderless child of the grid in the grid's font, bound to the
// grid's source and the given field, ready for LayControl.
void TvxDBGrid::PrepareControl(TCustomEdit* Control, const std::string& Field) {
  Control->Hide();
  Control->SetParent(this);
  vxSetControlDataSource(Control, TvxCustomDBGrid::DataSource());
  vxSetControlDataField(Control, Field);
  Control->SetCtl3D(false);
  Control->SetFont(Font());
  Control->SetBorderStyle(bsNone);
}

void TvxDBGrid::InitControls() {
  const bool designing = ComponentState().Contains(csDesigning);
  // At run time this runs once, until RefreshDisplay clears the flag; at design time every call
  // runs.
  if (controlsInitialised_ && !designing) return;
  TDataSet* ds = GridDataSet();
  // Nothing is done until Loaded has run and loading is over; the flag then stays unset, so a
  // later call tries again.
  if (!ds || ComponentState().Contains(csLoading) || !loaded_) return;
  if (const TStrings* lines = vxGetControlType(ds)) {
    const TDataSource* source = TvxCustomDBGrid::DataSource();
    for (int i = 0; i < lines->Count(); ++i) {
      std::string field, type, params;
      // Lines with fewer than two parts are skipped, as are types that are neither a VX edit
      // control nor RichEdit.
      if (vxControlTypeParts(lines->Strings(i), field, type, params) < 2) continue;
      if (!isVXEditControl(type) && type != "RichEdit") continue;
      TCustomEdit* control = GetComponent(params);
      // A control that is not found is skipped, and while the grid's source is being designed no
      // control is taken over.
      if (!control || source->ComponentState().Contains(csDesigning)) continue;
      PrepareControl(control, field);
    }
  }
  controlsInitialised_ = true;
}

void TvxDBGrid::LinkActive(bool Active) {
  {
    // inLinkActive_ keeps SetColumnAttributes from writing Selected while the core reacts to the
    // link.
    TRestoreScope linking(inLinkActive_, true);
    TvxCustomDBGrid::LinkActive(Active);
  }
  if (Active) RedrawGrid();
}

void TvxDBGrid::Loaded() {
  TvxCustomDBGrid::Loaded();
  // loaded_ lets InitControls run from now on.
  loaded_ = true;
  if (!controlsInitialised_) RefreshDisplay();
}

void TvxDBGrid::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_CTL3DCHANGED) {
    TvxCustomDBGrid::Dispatch(Message);
    if (ComponentState().Contains(csDesigning)) RedrawGrid();
    return;
  }
  if (Message.Msg == WM_LBUTTONDBLCLK) {
    // The base handler runs event handlers; the token tells whether the grid still exists after
    // them.
    auto alive = LifeToken();
    TvxCustomDBGrid::Dispatch(Message);
    if (!*alive) return;
    TCustomEdit* control = nullptr;
    // A double-click on a rich-edit cell sends F2 to its control; on a memo cell it opens the memo
    // dialog.
    if (IsRichEditCell(Col(), Row(), control)) {
      if (control) control->Perform(WM_KEYDOWN, VK_F2, 0);
    } else if (IsMemoCell(Col(), Row())) {
      CallMemoDialog();
    }
    return;
  }
  TvxCustomDBGrid::Dispatch(Message);
}

// ---- settings

void TvxDBGrid::SetMemoAttributes(TvxMemoAttributes Value) {
  memoAttributes_ = Value;
  // The attributes change how memo cells show, so the grid is rebuilt and repainted.
  RedrawGrid();
  Invalidate();
}

void TvxDBGrid::SetFixedCols(int Value) {
  TDataSet* ds = GridDataSet();
  // At design time, a negative value is refused, as is one that leaves no scrolling column with an
  // active dataset. Example: indicator offset 1 and 5 columns allow at most 3.
  if (ComponentState().Contains(csDesigning) &&
      (Value < 0 || (ds && ds->Active() && XIndicatorOffset() + Value >= ColCount()))) {
    MessageDlg("Invalid value for FixedCols", mtWarning, {mbOK}, 0);
    return;
  }
  // At run time any value is stored; SetColumnAttributes applies it only when it fits.
  fixedCols_ = Value;
  LayoutChanged();
}

void TvxDBGrid::LayoutChanged() {
  // The platform grid starts again at its first scrolling column whenever
  // its fixed columns change, and a layout changes them twice: the
  // current column stays where it was.
  const int col = Col();
  TvxCustomDBGrid::LayoutChanged();
  if (col != Col() && col >= TCustomGrid::FixedCols() && col < ColCount()) MoveColRow(col, Row(), true, false);
}

void TvxDBGrid::SetColumnAttributes() {
  // Selected follows the fields here, except during LinkActive.
  if (UseTFields() && !inLinkActive_) UpdateSelectedProperty();
  TDataSet* ds = GridDataSet();
  const int fixed = XIndicatorOffset() + fixedCols_;
  // The platform's fixed columns include the indicator: fixedCols_ 2 with indicator offset 1 gives
  // 3. The count is set only when it changes, the dataset is active, a column is left to scroll
  // and fixedCols_ is not negative.
  if (fixed != TCustomGrid::FixedCols() && ds && ds->Active() && fixed < ColCount() && fixedCols_ >= 0)
    TCustomGrid::SetFixedCols(fixed);
  TvxCustomDBGrid::SetColumnAttributes();
  // After the core's attributes, which give every data column its stop.
  for (int c = 0; c < TCustomGrid::FixedCols(); ++c) SetTabStops(c, false);
  if (!DataLink()->Active()) return;
  for (int i = 0; i < GetFieldCount(); ++i) {
    TField* f = GetFields(i);
    const int col = i + IndicatorOffset();
    // A calculated column gets a tab stop back only when a VX edit control, the selection checkbox
    // or a bitmap serves it.
    if (!f || !f->Calculated() || col < TCustomGrid::FixedCols() || col >= ColCount()) continue;
    TCustomEdit* control = nullptr;
    std::string type, params;
    vxDataSet_GetControl(ds, f->FieldName(), type, params);
    if (IsCustomEditCell(col, TitleOffset(), control) || IsSelectedCheckbox(col) || type == "Bitmap")
      SetTabStops(col, true);
  }
}

// ---- cell controls

TCustomEdit* TvxDBGrid::GetComponent(const std::string& Name) {
  // Looks Name up under ControlRoot for the grid's dataset; anything that is not a TCustomEdit
  // counts as not found.
  TComponent* root = ControlRoot();
  TComponent* found = vxFindNamedControl(root, GridDataSet(), Name);
  return dynamic_cast<TCustomEdit*>(found);
}

// Scans the control-type lines for the cell's field; the first line whose type passes Wanted wins.
// Name is written by every line read, so after a false result it holds the last line's parameters.
bool TvxDBGrid::CellControlName(int ACol, int ARow, bool (*Wanted)(const std::string& Type), std::string& Name) {
  if (!IsValidCell(ACol, ARow)) return false;
  TField* f = GetColField(ACol - IndicatorOffset());
  const TStrings* lines = vxGetControlType(GridDataSet());
  if (!f || !lines) return false;
  for (int i = 0; i < lines->Count(); ++i) {
    std::string field, type;
    vxControlTypeParts(lines->Strings(i), field, type, Name);
    if (field == f->FieldName() && Wanted(type)) return true;
  }
  return false;
}

bool TvxDBGrid::IsCustomEditCell(int ACol, int ARow, TCustomEdit*& Control) {
  Control = nullptr;
  std::string name;
  if (!CellControlName(ACol, ARow, isVXEditControl, name)) return false;
  Control = GetComponent(name);
  if (!Control) return false;
  TCustomForm* form = GetParentForm(Control);
  // A control on a TvxRecordViewForm does not serve as a cell editor.
  return !(form && vxIsClass(form->ClassType(), "TvxRecordViewForm"));
}

// Unlike IsCustomEditCell, this reports a rich-edit cell even when its named control is not found;
// Control is then null, and callers test it.
bool TvxDBGrid::IsRichEditCell(int ACol, int ARow, TCustomEdit*& Control) {
  Control = nullptr;
  std::string name;
  if (!CellControlName(ACol, ARow, [](const std::string& Type) { return Type == "RichEdit"; }, name)) return false;
  Control = GetComponent(name);
  return true;
}

bool TvxDBGrid::IsVXControl(int ACol, int ARow) {
  if (!IsValidCell(ACol, ARow)) return false;
  TField* f = GetColField(ACol - IndicatorOffset());
  if (!f) return false;
  std::string type, params;
  vxDataSet_GetControl(GridDataSet(), f->FieldName(), type, params);
  // Bitmap and checkbox cells count as VX cells with no control at all.
  if (type == "Bitmap" || type == "CheckBox") return true;
  // A cell whose control is not on the form is a plain cell, editor and all.
  TCustomEdit* control = nullptr;
  return isVXEditControl(type) && IsCustomEditCell(ACol, ARow, control);
}

bool TvxDBGrid::CanEditGrid() const { return Options().Contains(dgEditing) && !ReadOnly(); }

bool TvxDBGrid::IsMemoCell(int ACol, int ARow) const {
  // A picture's blob is a bitmap cell, never a memo to edit.
  if (!IsMemoField(ACol, ARow)) return false;
  TField* f = GetColField(ACol - IndicatorOffset());
  std::string type, params;
  vxDataSet_GetControl(GridDataSet(), f->FieldName(), type, params);
  return type != "Bitmap";
}

// Combo, lookup and custom types are all stored as CustomEdit; an enum value not listed stores an
// empty type. A named control for an edit type is prepared at once.
void TvxDBGrid::SetControlType(const std::string& Field, TvxFieldControlType Type, const std::string& Parameters) {
  TDataSet* ds = GridDataSet();
  if (!ds) return;
  std::string type;
  switch (Type) {
    case fctCheckBox: type = "CheckBox"; break;
    case fctBitmap: type = "Bitmap"; break;
    case fctCustom:
    case fctLookupCombo:
    case fctComboBox: type = "CustomEdit"; break;
    case fctRichEdit: type = "RichEdit"; break;
    default: break;
  }
  if (type == "CustomEdit" || type == "RichEdit")
    if (TCustomEdit* control = GetComponent(Parameters)) PrepareControl(control, Field);
  vxDataSet_SetControl(ds, Field, type, Parameters);
}

void TvxDBGrid::SetCurrentControl(TCustomEdit* Control) {
  // Free notification moves to the new control, so Notification clears currentControl_ if that
  // control is freed.
  if (Control == currentControl_) return;
  if (currentControl_) currentControl_->RemoveFreeNotification(this);
  currentControl_ = Control;
  if (Control) Control->FreeNotification(this);
}

// Returns true when the control covers the cell, which DrawCell then does not paint; the cell's
// rectangle is validated so it is not painted again. At design time the cell is always painted.
bool TvxDBGrid::LayControl(TCustomEdit* Control, int ACol, int ARow, const TRect& R, TGridDrawState State) {
  const bool designing = ComponentState().Contains(csDesigning);
  if (designing) return false;
  SetCurrentControl(Control);
  const int dataCol = ACol - IndicatorOffset(), dataRow = ARow - TitleOffset();
  // Whether the core would draw this cell highlighted.
  const bool highlight = HighlightCell(dataCol, dataRow, std::string(), State);
  TCustomForm* form = GetParentForm(this);
  auto validate = [&] {
    if (HandleAllocated()) ValidateRect(Handle(), &R);
    return true;
  };
  if (State.Contains(gdSelected)) {
    // A control that already has the focus is only resized, and only when its horizontal edges
    // moved; its text is left alone.
    if (form && form->ActiveControl() == Control && Control->Parent() == this) {
      if (Control->Left() != R.Left || Control->Left() + Control->Width() != R.Right) Control->SetBoundsRect(R);
      return validate();
    }
    if (highlight && form && form->ActiveControl() == this) {
      {
        // The record scope makes the cell's row the active record while the text is read, then
        // restores it.
        TvxActiveRecordScope record(DataLink(), dataRow);
        TField* f = GetColField(dataCol);
        const bool lookup = vxIsClass(Control->ClassType(), "TvxDBCustomLookupCombo");
        // A lookup combo is given the field's DisplayText; other controls get GetFieldValue.
        Control->SetText(lookup && f ? f->DisplayText() : GetFieldValue(dataCol));
      }
      if (!SameBounds(Control, R)) Control->SetBoundsRect(R);
      if (Control->Parent() != this) Control->SetParent(this);
      if (Control->Visible()) {
        // With the editor always shown, the control takes the focus; otherwise it is only shown.
        if (AlwaysShowEditor() && Control->CanFocus()) Control->SetFocus();
        Control->Invalidate();
      } else {
        Control->Show();
        if (AlwaysShowEditor() && Control->CanFocus()) {
          Control->SetFocus();
          Control->SelectAll();
        }
        Control->Invalidate();
        // Inside Paint no Update is forced, since the window is already painting.
        if (!inPaint_) Update();
      }
      return validate();
    }
  }
  // A control already covering the cell exactly only needs a repaint.
  if (Control->Visible() && SameBounds(Control, R)) {
    Control->Invalidate();
    if (!inPaint_) Update();
    return validate();
  }
  return false;
}

void TvxDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  // inDrawCell_ keeps a draw caused while laying the control from laying it again; such a draw
  // falls to the core.
  if (!inDrawCell_ && ACol == Col() && ARow == Row() && CanEditGrid()) {
    TRestoreScope drawing(inDrawCell_, true);
    TCustomEdit* control = nullptr;
    if (IsCustomEditCell(ACol, ARow, control) && LayControl(control, ACol, ARow, ARect, AState)) return;
  }
  TvxCustomDBGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Lays the current cell's control as if the cell were selected and focused, then has the cell
// repainted.
void TvxDBGrid::RedrawCurrentCell() {
  TCustomEdit* control = nullptr;
  if (CanEditGrid() && IsCustomEditCell(Col(), Row(), control)) {
    TRestoreScope drawing(inDrawCell_, true);
    LayControl(control, Col(), Row(), CellRect(Col(), Row()), TGridDrawState{gdSelected, gdFocused});
  }
  InvalidateCell(Col(), Row());
}

void TvxDBGrid::HideControls() {
  TCustomEdit* c = currentControl_;
  // Acts only on a visible control that is the grid's child; the grid takes back the focus if the
  // control had it.
  if (!c || !c->Visible() || c->Parent() != this) return;
  const bool hadFocus = c->Focused();
  c->Hide();
  if (hadFocus && CanFocus()) SetFocus();
}

void TvxDBGrid::Paint() {
  // inPaint_ stops LayControl from forcing an Update during painting.
  TRestoreScope painting(inPaint_, true);
  RefreshBookmarkList();
  // With the vertical scroll bar off, its range is set to zero on every paint.
  if (!ShowVertScrollBar() && HandleAllocated()) SetScrollRange(Handle(), SB_VERT, 0, 0);
  TDataSet* ds = GridDataSet();
  if (currentControl_ && currentControl_->Visible() && ds && ds->Active()) {
    // A control whose field no longer shows goes with it.
    const std::string name = vxGetControlDataField(currentControl_);
    bool shown;
    if (UseTFields()) {
      TField* f = ds->FindField(name);
      shown = f && f->Visible();
    } else {
      int index = 0;
      shown = vxFindSelected(Selected(), name, index);
    }
    if (!shown) HideControls();
  }
  TvxCustomDBGrid::Paint();
  // After painting, a focused grid that always shows its editor shows the in-place editor on plain
  // cells.
  if (Focused() && !TabWrap() && !IsMemoField(Col(), Row()) && AlwaysShowEditor() && !IsVXControl(Col(), Row()))
    ShowEditor();
}

bool TvxDBGrid::CanEditShow() {
  if (!TvxCustomDBGrid::CanEditShow()) return false;
  // An always-shown editor that is hidden while the grid lacks focus stays hidden. VX control and
  // memo cells never get the in-place editor.
  if (AlwaysShowEditor() && !Focused() && InplaceEditor() && !InplaceEditor()->Visible()) return false;
  return !IsVXControl(Col(), Row()) && !IsMemoField(Col(), Row());
}

void TvxDBGrid::TopLeftChanged() {
  TvxCustomDBGrid::TopLeftChanged();
  TCustomEdit* c = currentControl_;
  if (!c || !c->Visible() || c->Parent() != this) return;
  const TRect r = CellRect(Col(), Row());
  // After a scroll, a control whose cell went off screen is hidden. A control whose cell moved is
  // hidden and the grid repainted, which lays it again.
  if (IsRectEmpty(r)) {
    HideControls();
  } else if (!SameBounds(c, r)) {
    HideControls();
    Invalidate();
  }
}

void TvxDBGrid::ColEnter() {
  TCustomEdit* control = nullptr;
  if (CanEditGrid() && IsCustomEditCell(Col(), Row(), control)) {
    TDataSource* source = TvxCustomDBGrid::DataSource();
    // The control is rebound to the grid's source and the selected field, with names compared
    // without case, and made a flat borderless child before the core enters the column.
    if (vxGetControlDataSource(control) != source) vxSetControlDataSource(control, source);
    if (TField* f = SelectedField(); f && !SameText(vxGetControlDataField(control), f->FieldName()))
      vxSetControlDataField(control, f->FieldName());
    if (control->Parent() != this) control->SetParent(this);
    control->SetCtl3D(false);
    control->SetBorderStyle(bsNone);
  }
  TvxCustomDBGrid::ColEnter();
}

void TvxDBGrid::ColExit() {
  TvxCustomDBGrid::ColExit();
  if (ComponentState().Contains(csDesigning) || !currentControl_) return;
  TCustomForm* form = GetParentForm(this);
  // The control is hidden only when the focus is in the grid or in the control itself.
  if (form && (form->ActiveControl() == this || form->ActiveControl() == currentControl_)) HideControls();
}

void TvxDBGrid::Scroll(int Distance) {
  // The grid takes the focus back before scrolling, so the control's exit handling runs while its
  // record is still current.
  if (currentControl_ && currentControl_->Visible() && currentControl_->Focused() && CanFocus()) SetFocus();
  TvxCustomDBGrid::Scroll(Distance);
  // Row flags are rebuilt for the rows now buffered.
  RefreshBookmarkList();
}

void TvxDBGrid::DataChanged() {
  TvxCustomDBGrid::DataChanged();
  // Row flags are rebuilt after the data changes.
  RefreshBookmarkList();
}

void TvxDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
  HideControls();
  TvxCustomDBGrid::ColumnMoved(FromIndex, ToIndex);
}

void TvxDBGrid::DoExit() {
  HideControls();
  HideEditor();
  TvxCustomDBGrid::DoExit();
}

void TvxDBGrid::FlushChanges() {
  TvxCustomDBGrid::FlushChanges();
  // The control posts its value as it does when the focus leaves it.
  if (currentControl_ && currentControl_->Visible()) currentControl_->Perform(CM_EXIT, 0, 0);
}

// ---- keys and the mouse

void TvxDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomEdit* control = nullptr;
  // Alt+Down on a visible edit cell focuses the control and replays Alt+Down to its window.
  if (Key == VK_DOWN && Shift.Contains(ssAlt) && IsCustomEditCell(Col(), Row(), control) && control->Visible()) {
    if (control->CanFocus()) control->SetFocus();
    vxPlayKeystroke(control->Handle(), VK_DOWN, VK_MENU);
    Key = 0;
    return;
  }
  auto alive = LifeToken();
  TvxCustomDBGrid::KeyDown(Key, Shift);
  // Nothing more happens if the grid was freed, the core consumed the key, the link is inactive or
  // the grid declines the key.
  if (!*alive || Key == 0 || !DataLink()->Active() || !CanGridAcceptKey(Key, Shift)) return;
  const int col = Col(), row = Row();
  // Cell keys apply only to memo cells, an editable grid or the selection checkbox column.
  if (!(IsMemoField(col, row) || CanEditGrid() || IsSelectedCheckbox(col))) return;
  std::string on, off;
  if (IsCheckBox(col, row, on, off)) {
    // Space toggles a checkbox cell.
    if (Key == VK_SPACE) ToggleCheckBox(col, row);
  } else if (IsCustomEditCell(col, row, control)) {
    if (!control->Visible() || !control->CanFocus()) return;
    if (Key == VK_F2) {
      control->SetFocus();
    } else if (dynamic_cast<TvxDBCustomEdit*>(control) && vxIsValidChar(Key)) {
      control->SetFocus();
      TvxCheatCastKeyDown::DoKeyDown(control, Key, Shift);
    }
  } else if (IsRichEditCell(col, row, control)) {
    if (Key == VK_F2 && control) control->Perform(WM_KEYDOWN, VK_F2, 0);
    InvalidateCell(col, row);
  } else if (IsMemoCell(col, row)) {
    if (Key == VK_F2) CallMemoDialog();
    // The grid may have been freed while the dialog ran, so the cell is repainted only if the grid
    // still exists.
    if (*alive) InvalidateCell(col, row);
  }
}

void TvxDBGrid::WMChar(TMessage& Message) {
  const int col = Col(), row = Row();
  // Plain cells give characters to the core; memo and VX control cells never do.
  if (!IsMemoField(col, row) && !IsVXControl(col, row)) {
    TvxCustomDBGrid::WMChar(Message);
    return;
  }
  const auto ch = static_cast<TChar>(Message.WParam);
  TCustomEdit* control = nullptr;
  // In an editable grid, a backspace or printable character focuses the cell's edit control,
  // selects its text and posts the character again, so typing replaces the value.
  if (CanEditGrid() && (ch == 8 || ch > 31) && IsCustomEditCell(col, row, control) && control->Visible() &&
      control->CanFocus()) {
    control->SetFocus();
    control->SelectAll();
    PostMessage(control->Handle(), WM_CHAR, Message.WParam, Message.LParam);
  }
}

void TvxDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // What the core's press changes, taken before it runs.
  const bool anchorValid = anchorValid_;
  const TBookmark anchor = anchor_;
  const bool doubleClick = Shift.Contains(ssDouble);
  auto alive = LifeToken();
  TvxCustomDBGrid::MouseDown(Button, Shift, X, Y);
  if (!*alive || Button != mbLeft) return;
  Repaint();
  const TGridCoord cell = MouseCoord(X, Y);
  if (!IsValidCell(cell.X, cell.Y)) return;
  if (!(CanEditGrid() || IsSelectedCheckbox(cell.X) || Options().Contains(dgMultiSelect))) return;
  std::string on, off;
  TCustomEdit* control = nullptr;
  const bool single = editControlOptions_.Contains(ecoCheckboxSingleClick);
  if (IsCheckBox(cell.X, cell.Y, on, off)) {
    // A checkbox toggles on a double click by default, or on a single click when
    // ecoCheckboxSingleClick is set.
    if ((CanEditGrid() || IsSelectedCheckbox(cell.X)) && single != doubleClick) ToggleCheckBox(cell.X, cell.Y);
  } else if (cell.X == Col() && cell.Y == Row() && CanEditGrid() && IsCustomEditCell(cell.X, cell.Y, control) &&
             !control->Visible()) {
    // Clicking the current cell while its control is hidden lays the control again.
    RedrawCurrentCell();
  }
  if (!*alive) return;
  TDataSet* ds = GridDataSet();
  // Shift+click in multi-select selects from the clicked record, now current, to the anchor taken
  // before the press.
  if (Options().Contains(dgMultiSelect) && Shift.Contains(ssShift) && anchorValid && ds) {
    TBookmark from = ds->GetBookmark();
    SelectRecordRange(from, anchor);
  }
}

void TvxDBGrid::ToggleCheckBox(int ACol, int ARow) {
  std::string on, off;
  if (!IsCheckBox(ACol, ARow, on, off)) return;
  TField* f = GetColField(ACol - IndicatorOffset());
  if (!f || f->ReadOnly()) return;
  // A calculated field named selected, in any case, toggles the record's place in the selection
  // instead of a value.
  if (f->Calculated() && LowerCase(f->FieldName()) == "selected") {
    RefreshBookmarkList();
    if (IsSelected()) UnselectRecord();
    else SelectRecord();
    return;
  }
  TDataSource* source = TvxCustomDBGrid::DataSource();
  // A value changes only when the source auto-edits or is already editing or inserting.
  if (!source || !(source->AutoEdit() || source->State() == dsEdit || source->State() == dsInsert)) return;
  DataLink()->Edit();
  // The box shows checked for the checked value in any letter case; a
  // click on it must clear it, so the toggle compares as the painting does.
  const std::string value = GetFieldValue(ACol - IndicatorOffset());
  f->SetText(vxEqualStr(value, on) ? off : on);
  InvalidateCell(ACol, ARow);
}

void TvxDBGrid::CallMemoDialog() {
  // mDisableDialog turns the memo dialog off altogether.
  if (memoAttributes_.Contains(mDisableDialog)) return;
  TField* f = SelectedField();
  if (!f) return;
  auto dialog = std::make_unique<TvxMemoDialog>(this);
  auto alive = LifeToken();
  // However Execute ends, the scope exit frees the dialog; if the grid still exists, it redraws
  // the cell and leaves editor mode.
  TScopeExit after([&] {
    dialog.reset();
    if (!*alive) return;
    RedrawCurrentCell();
    SetEditorMode(false);
  });
  dialog->SetDataSource(TvxCustomDBGrid::DataSource());
  dialog->SetDataField(f->FieldName());
  TvxMemoAttributes attributes = memoAttributes_;
  // A grid that cannot edit, or a read-only field, opens the dialog view-only.
  if (!CanEditGrid() || f->ReadOnly()) attributes.Include(mViewOnly);
  dialog->SetMemoAttributes(attributes);
  std::string caption = f->DisplayLabel();
  // Tildes in the label show as spaces in the caption.
  std::replace(caption.begin(), caption.end(), '~', ' ');
  dialog->SetCaption(caption);
  dialog->SetFont(Font());
  dialog->SetDlgLeft(-1);
  if (OnMemoOpen) OnMemoOpen(this, dialog.get());
  const bool ok = dialog->Execute();
  // OnMemoClose receives true when the dialog was not confirmed.
  if (OnMemoClose) OnMemoClose(this, !ok);
}

// ---- cells

std::string TvxDBGrid::GetFieldValue(int DataCol) {
  TField* f = GetColField(DataCol);
  if (!f) return {};
  const int col = DataCol + IndicatorOffset();
  TCustomEdit* control = nullptr;
  // A blob with a rich-edit control is turned into plain text by loading it into a hidden
  // TRichEdit, created on first use and owned by the grid. A database error gives empty text.
  if (dynamic_cast<TBlobField*>(f) && IsRichEditCell(col, TitleOffset(), control)) {
    if (!richEdit_) {
      richEdit_ = new TRichEdit(this);
      richEdit_->SetVisible(false);
      richEdit_->SetParent(this);
    }
    std::string text;
    try {
      std::unique_ptr<TStream> s = f->DataSet()->CreateBlobStream(f, bmRead);
      richEdit_->LoadFromStream(*s);
      text = richEdit_->Text();
    } catch (const EDatabaseError&) {
      text.clear();
    }
    return text;
  }
  if (f->DataType() == ftMemo) {
    TDataSet* ds = f->DataSet();
    // A memo shows nothing on an empty dataset unless a record is being inserted. It shows
    // "(Memo)" unless mGridShow is set, and also when reading fails.
    if (ds->Bof() && ds->Eof() && ds->State() != dsInsert) return {};
    if (!memoAttributes_.Contains(mGridShow)) return "(Memo)";
    try {
      return f->AsString();
    } catch (const Exception&) {
      return "(Memo)";
    }
  }
  // A VX edit cell whose control maps the value shows the mapped text.
  if (IsCustomEditCell(col, TitleOffset(), control)) {
    std::string text;
    if (auto* edit = dynamic_cast<TvxDBCustomEdit*>(control); edit && edit->GetFieldMapText(text)) return text;
  }
  return f->DisplayText();
}

void TvxDBGrid::SetFieldValue(int DataCol, const std::string& Value) {
  if (TField* f = GetColField(DataCol)) f->SetText(Value);
}

std::string TvxDBGrid::FieldName(int ACol) const {
  TField* f = GetColField(ACol - IndicatorOffset());
  return f ? f->FieldName() : std::string();
}

// The data row is the grid row less the title row when titles are shown.
int TvxDBGrid::GetActiveRow() const { return Row() - (Options().Contains(dgTitles) ? 1 : 0); }

int TvxDBGrid::GetActiveCol() const { return Col() - XIndicatorOffset(); }

void TvxDBGrid::SetActiveField(const std::string& Name) {
  if (!DataLink()->Active()) return;
  // Field names match without case; the first match is selected, and no match leaves the selection
  // as it was.
  for (int i = 0; i < GetFieldCount(); ++i)
    if (TField* f = GetFields(i); f && SameText(f->FieldName(), Name)) {
      SetSelectedIndex(i);
      return;
    }
}

void TvxDBGrid::SetActiveRow(int DataRow) {
  TDataLink* link = DataLink();
  if (!link->Active() || link->RecordCount() == 0) return;
  // Only a row that holds a record can be the active one.
  DataRow = std::clamp(DataRow, 0, link->RecordCount() - 1);
  // Clamping with 10 records: 15 becomes 9 and −2 becomes 0.
  MoveColRow(Col(), DataRow + TitleOffset(), false, false);
  link->SetActiveRecord(DataRow);
  Invalidate();
}

void TvxDBGrid::InvalidateCurrentRow() {
  if (!HandleAllocated()) return;
  for (int c = 0; c < ColCount(); ++c) InvalidateCell(c, Row());
}

// ---- dependents

void TvxDBGrid::AddDependent(TComponent* Component) {
  // Null and duplicate components are ignored; each dependent is watched for freeing.
  if (!Component || std::find(dependents_.begin(), dependents_.end(), Component) != dependents_.end()) return;
  dependents_.push_back(Component);
  Component->FreeNotification(this);
}

void TvxDBGrid::RemoveDependent(TComponent* Component) {
  dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), Component), dependents_.end());
}

// ---- multi-select

void TvxDBGrid::AddSelected(const TBookmark& Bookmark) {
  // Null bookmarks, and ones already in selectedKeys_, are ignored. The list keeps selection order
  // and holds the same bookmarks as the key set.
  if (Bookmark.IsNull() || !selectedKeys_.insert(Key(Bookmark)).second) return;
  selectedList_.push_back(Bookmark);
}

void TvxDBGrid::RemoveEntry(std::size_t Index) {
  // Removes the entry from the key set and the list together, and frees the bookmark through the
  // dataset when there is one.
  selectedKeys_.erase(Key(selectedList_[Index]));
  if (TDataSet* ds = GridDataSet()) ds->FreeBookmark(selectedList_[Index]);
  selectedList_.erase(selectedList_.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TvxDBGrid::ClearSelected() {
  // Bookmarks are freed only while a dataset is attached.
  if (TDataSet* ds = GridDataSet())
    for (TBookmark& b : selectedList_) ds->FreeBookmark(b);
  selectedList_.clear();
  selectedKeys_.clear();
}

int TvxDBGrid::Order(const TBookmark& A, const TBookmark& B) {
  const int c = vxDataSetCompareBookmarks(GridDataSet(), A, B);
  // A comparison result of 2 is reported as 0.
  return c == 2 ? 0 : c;
}

int TvxDBGrid::OrderOrLast(const TBookmark& A, const TBookmark& B) {
  try {
    return Order(A, B);
  } catch (const EDatabaseError&) {
    TDataSet* ds = GridDataSet();
    // When comparing fails with a database error, a bookmark that is no longer valid sorts after a
    // valid one; two valid or two invalid ones compare equal.
    const bool aGone = !ds->BookmarkValid(A), bGone = !ds->BookmarkValid(B);
    return aGone == bGone ? 0 : aGone ? 1 : -1;
  }
}

bool TvxDBGrid::IsSelectedRecord() {
  TDataSet* ds = GridDataSet();
  // A record being edited or inserted is never reported as selected.
  if (!ds || ds->State() == dsEdit || ds->State() == dsInsert || selectedKeys_.empty()) return false;
  const TBookmark b = ds->GetBookmark();
  return !b.IsNull() && selectedKeys_.count(Key(b)) > 0;
}

const TBookmark* TvxDBGrid::findBookmark() {
  TDataSet* ds = GridDataSet();
  // Returns a pointer into selectedList_, good only until the list next changes; the key set
  // answers a miss without scanning.
  if (!ds || selectedKeys_.empty()) return nullptr;
  const TBookmark b = ds->GetBookmark();
  if (b.IsNull() || selectedKeys_.count(Key(b)) == 0) return nullptr;
  for (const TBookmark& e : selectedList_)
    if (e == b) return &e;
  return nullptr;
}

void TvxDBGrid::RefreshBookmarkList() {
  TDataLink* link = DataLink();
  const int rows = link->Active() ? link->RecordCount() : 0;
  // One flag per buffered row, all cleared; with nothing selected, no record is visited.
  rowFlags_.assign(static_cast<std::size_t>(std::max(rows, 0)), false);
  if (selectedList_.empty()) return;
  for (int r = 0; r < rows; ++r) {
    // Each row becomes the active record in turn so its bookmark can be read; the scope restores
    // the active record.
    TvxActiveRecordScope record(link, r);
    rowFlags_[static_cast<std::size_t>(r)] = IsSelectedRecord();
  }
}

bool TvxDBGrid::IsSelectedRow(int DataRow) {
  // Rows outside the buffer count as unselected.
  return DataRow >= 0 && DataRow < static_cast<int>(rowFlags_.size()) && rowFlags_[static_cast<std::size_t>(DataRow)];
}

bool TvxDBGrid::IsSelected() { return IsSelectedRow(DataLink()->ActiveRecord()); }

void TvxDBGrid::SelectRecord() {
  TDataSet* ds = GridDataSet();
  if (!ds || !ds->Active()) return;
  // With a valid anchor, the current record becomes the new anchor.
  if (anchorValid_) {
    ds->CheckBrowseMode();
    anchor_ = ds->GetBookmark();
  }
  // Pending edits are posted first, so the bookmark refers to a stored record.
  ds->CheckBrowseMode();
  RefreshBookmarkList();
  if (IsSelectedRecord()) return;
  bool accept = true;
  // OnMultiSelectRecord can veto the selection by clearing accept.
  if (OnMultiSelectRecord) OnMultiSelectRecord(this, true, accept);
  if (!accept) return;
  AddSelected(ds->GetBookmark());
  RefreshBookmarkList();
  InvalidateCurrentRow();
}

void TvxDBGrid::UnselectRecord() {
  TDataSet* ds = GridDataSet();
  if (!ds || !IsSelectedRecord()) return;
  bool accept = true;
  if (OnMultiSelectRecord) OnMultiSelectRecord(this, false, accept);
  if (!accept) return;
  const TBookmark b = ds->GetBookmark();
  for (std::size_t i = 0; i < selectedList_.size(); ++i)
    if (selectedList_[i] == b) {
      RemoveEntry(i);
      break;
    }
  RefreshBookmarkList();
  InvalidateCurrentRow();
}

void TvxDBGrid::SelectAll() {
  TDataSet* ds = GridDataSet();
  if (!ds || !ds->Active()) return;
  ClearSelected();
  {
    ds->CheckBrowseMode();
    // The current record is remembered and returned to after the walk over every record, and its
    // bookmark is then freed.
    TBookmark keep = ds->GetBookmark();
    // The controls come back whatever the walk meets.
    ds->DisableControls();
    TScopeExit enable([ds] { ds->EnableControls(); });
    selectedList_.reserve(static_cast<std::size_t>(std::max(0, ds->RecordCount())));
    for (ds->First(); !ds->Eof(); ds->Next()) AddSelected(ds->GetBookmark());
    if (!keep.IsNull()) ds->GotoBookmark(keep);
    ds->FreeBookmark(keep);
  }
  RefreshBookmarkList();
  Invalidate();
}

void TvxDBGrid::UnselectAll() {
  ClearSelected();
  Invalidate();
  // Flags keep their count but are cleared, since the buffered rows have not changed.
  rowFlags_.assign(rowFlags_.size(), false);
}

void TvxDBGrid::RemoveSelected(const TBookmark& From, const TBookmark& To) {
  if (!GridDataSet()) return;
  // Walks backwards so removing an entry does not skip the next one. The range is inclusive at
  // both ends, in dataset order.
  for (std::size_t i = selectedList_.size(); i-- > 0;) {
    const TBookmark& e = selectedList_[i];
    if (OrderOrLast(e, From) >= 0 && OrderOrLast(e, To) <= 0) RemoveEntry(i);
  }
  RefreshBookmarkList();
  Invalidate();
}

// Selects every record from From to To inclusive, in either order, after clearing any earlier
// selection in that span, and leaves From current on the row where it was.
void TvxDBGrid::SelectRecordRange(const TBookmark& From, const TBookmark& To) {
  TDataSet* ds = GridDataSet();
  TDataLink* link = DataLink();
  if (!ds || !ds->Active() || From.IsNull() || To.IsNull()) return;
  const int screenRow = link->ActiveRecord();
  // The controls come back on every path, an error's included.
  ds->DisableControls();
  TScopeExit enable([ds] { ds->EnableControls(); });
  // From comes first: the walk starts at the current record, which the caller makes From, and
  // stops at To or at the end of the dataset.
  if (OrderOrLast(From, To) < 0) {
    RemoveSelected(From, To);
    // An anchor that is gone is never reached: the dataset's end stops the walk.
    for (;;) {
      const TBookmark b = ds->GetBookmark();
      AddSelected(b);
      if (OrderOrLast(b, To) >= 0) break;
      ds->Next();
      if (ds->Eof()) break;
    }
    ds->GotoBookmark(From);
  } else {
    // To comes first: the walk starts at To and runs forward to From.
    ds->GotoBookmark(To);
    RemoveSelected(To, From);
    try {
      AddSelected(ds->GetBookmark());
      while (OrderOrLast(ds->GetBookmark(), From) < 0) {
        ds->Next();
        if (ds->Eof()) break;
        AddSelected(ds->GetBookmark());
      }
    } catch (const EDatabaseError&) {
      // A record the walk cannot read ends it; what it selected stays.
    }
    ds->GotoBookmark(From);
  }
  // The window follows the dataset now, so that the clicked record comes
  // back to the row it was clicked on.
  ds->EnableControls();
  ds->DisableControls();
  const int rows = VisibleRowCount();
  // The dataset moves by the old row's distance to the top when the record now shows above that
  // row, else by its distance to the bottom. Example: 10 rows and a click on row 3 give MoveBy(−3)
  // or MoveBy(6).
  if (link->ActiveRecord() < screenRow) ds->MoveBy(-screenRow);
  else if (rows - 1 - screenRow != 0) ds->MoveBy(rows - 1 - screenRow);
  // Each EnableControls here is followed by a DisableControls, so the scope exit's EnableControls
  // still balances the count.
  ds->EnableControls();
  ds->DisableControls();
  int row = -1;
  // From is looked for among the buffered rows; when found, it becomes the active row, else the
  // dataset goes to it.
  for (int r = 0; r < link->RecordCount() && row < 0; ++r) {
    TvxActiveRecordScope record(link, r);
    if (ds->GetBookmark() == From) row = r;
  }
  if (row >= 0) SetActiveRow(row);
  else ds->GotoBookmark(From);
  RefreshBookmarkList();
  Invalidate();
}

void TvxDBGrid::SortSelectedList() {
  // Sorts selectedList_ into dataset order with Order.
  std::vector<TBookmark>& v = selectedList_;
  // Quicksort on the middle entry; the bounds hold whatever the dataset answers.
  std::function<void(int, int)> sort = [&](int lo, int hi) {
    // Loops on the larger side and recurses on the smaller, so the depth stays logarithmic in the
    // number of entries.
    while (lo < hi) {
      // The pivot is copied so the swaps cannot change it.
      const TBookmark pivot = v[static_cast<std::size_t>(lo + (hi - lo) / 2)];
      int i = lo, j = hi;
      while (i <= j) {
        while (i <= hi && Order(v[static_cast<std::size_t>(i)], pivot) < 0) ++i;
        while (j >= lo && Order(v[static_cast<std::size_t>(j)], pivot) > 0) --j;
        if (i <= j) std::swap(v[static_cast<std::size_t>(i++)], v[static_cast<std::size_t>(j--)]);
      }
      if (j - lo < hi - i) {
        sort(lo, j);
        lo = i;
      } else {
        sort(i, hi);
        hi = j;
      }
    }
  };
  // Only the list order changes; selectedKeys_ needs no update.
  if (GridDataSet() && v.size() > 1) sort(0, static_cast<int>(v.size()) - 1);
}

}  // namespace vx
