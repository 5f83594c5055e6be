/*
 * Implements the label, group box, push button, check box, radio button, edit and memo controls,
 * plus hiding and showing an edit's caret. The label draws itself on its canvas. Each windowed
 * control builds its Qt widget in CreateWidget from the create params. CreateWnd then copies the
 * state held in fields into that widget and connects the widget's signals back into framework
 * calls run inside Guarded. Setters write the field, and also the widget when one exists; the
 * edit's DestroyWnd copies the widget's text, selection and modified flag back into the fields, so
 * a widget rebuilt by RecreateWnd starts from them. The edit answers the edit messages in
 * DefaultHandler, converting between the framework's character positions, where a multi-line break
 * counts two as CR LF, and Qt's UTF-16 indices.
 */
#include "StdCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCursor>

#include "Forms.h"
#include "QtControls.h"
#include "Scope.h"
#include "Services.h"

namespace fw {

namespace {

// Windows counts a line break of a multi-line text as CR LF; Qt keeps LF.
QString ToQtText(const std::string& s, bool multi) {
  QString q = ToQString(s);
  // CR LF is replaced before lone CR, so a pair becomes one LF and not two. For example
  // "a\r\nb\rc" becomes "a\nb\nc".
  if (multi) {
    q.replace("\r\n", "\n");
    q.replace('\r', '\n');
  }
  return q;
}

std::string FromQtText(const QString& q, bool multi) {
  // Single-line text is passed through unchanged; in multi-line text each LF that Qt keeps becomes
  // CR LF again.
  if (!multi) return FromQString(q);
  QString t = q;
  t.replace('\n', "\r\n");
  return FromQString(t);
}

// Character position (CR LF counting two in multi-line text) of a Qt index.
int CharPosOf(const QString& q, int qpos, bool multi) {
  // Walks the Qt indices below qpos. The low half of a surrogate pair is skipped, so the pair
  // counts as one character, and in multi-line text an LF counts two. For example "a\nb" at index
  // 2 gives 3. A qpos past the end stops at the string's size.
  int n = 0;
  for (int i = 0; i < qpos && i < q.size(); ++i) {
    if (q[i].isLowSurrogate() && i > 0 && q[i - 1].isHighSurrogate()) continue;
    n += (multi && q[i] == '\n') ? 2 : 1;
  }
  return n;
}

int QtPosOf(const QString& q, int pos, bool multi) {
  // The inverse of CharPosOf: it consumes Qt indices until the character count reaches pos. A
  // surrogate pair takes two indices for one character. For "a\nb" in multi-line mode, pos 3 gives
  // index 2; pos 2 falls inside the CR LF and also gives 2, after the LF. A pos past the end gives
  // the string's size.
  int n = 0, i = 0;
  for (; i < q.size() && n < pos; ++i) {
    if (q[i].isHighSurrogate() && i + 1 < q.size() && q[i + 1].isLowSurrogate()) {
      ++i;
      ++n;
      continue;
    }
    n += (multi && q[i] == '\n') ? 2 : 1;
  }
  return i;
}

std::string ApplyCase(const std::string& s, TEditCharCase c) {
  // Converts character by character with CharUpper or CharLower; ecNormal returns the text
  // untouched.
  if (c == ecNormal) return s;
  TChars chars = Utf8ToChars(s);
  for (TChar& ch : chars) ch = c == ecUpperCase ? CharUpper(ch) : CharLower(ch);
  return CharsToUtf8(chars);
}

// The text rectangle is the viewport, narrowed by margins; child controls
// sit on the frame, over the whole client area, so that the margins do not
// clip them.
class TMemoWidget : public TBridgedScroll<QPlainTextEdit> {
public:
  using TBridgedScroll<QPlainTextEdit>::TBridgedScroll;
  // Child widgets are made on the scroll area itself rather than on its viewport, so the viewport
  // margins set by SetTextRect do not cut them off.
  QWidget* ChildHost() override { return this; }
  // A text rectangle set is where the text begins: no margin of the
  // document's own inside it.
  void SetTextRect(int l, int t, int r, int b) {
    // Margins are in pixels, measured from the inside of the frame, and shrink the viewport where
    // the text is laid out.
    setViewportMargins(l, t, r, b);
    document()->setDocumentMargin(0);
  }
  void ClearTextRect() {
    setViewportMargins(0, 0, 0, 0);
    // Removing the text rectangle restores the document's default margin, which SetTextRect had
    // zeroed.
    document()->setDocumentMargin(kDocumentMargin);
  }

  // TextTop reports this margin as the top of the text when no text rectangle is set.
  static constexpr int kDocumentMargin = 4;  // Qt's own
};

Qt::Alignment QtAlignment(TAlignment a) {
  // Every alignment is vertically centred; taLeftJustify and any value not listed map to left.
  switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// ---------------------------------------------------------------- label

FW_PUBLISH(TCustomLabel) {
  // Published properties of the label, each with its getter, its setter and its default value
  // where one is given.
  c.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
  c.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
  c.Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
  c.Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
  c.Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
  c.Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
  c.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}

FW_IMPLEMENT_CLASS(TLabel)

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csOpaque and csReplicatable are added to the inherited styles rather than replacing them; the
  // label starts at 65 by 17 pixels.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAutoSize(bool v) {
  // Switching AutoSize on resizes the label at once through AdjustBounds; switching it off keeps
  // the current size.
  if (v == autoSize_) return;
  autoSize_ = v;
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (v == layout_) return;
  layout_ = v;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
  focusControl_ = v;
  // Asks to be told when the focus control is freed, so that Notification can clear the pointer.
  if (v) v->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Only removal of the control that FocusControl names clears the field; other notifications only
  // reach the base class.
  if (Operation == opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustBounds returns early while the component is loading, so it runs here once loading has
  // finished.
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& Rect, unsigned Flags) {
  std::string text = Caption();
  // When measuring, an empty caption, or a lone "&" that prefix processing turns into nothing, is
  // measured as a single space, so the result is one line high rather than zero.
  if ((Flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += " ";
  if (!showAccelChar_) Flags |= DT_NOPREFIX;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  // A disabled label is embossed. The caption is drawn once in the highlight colour, one pixel
  // down and right, and then in the shadow colour at its own place by the DrawText call below.
  if (!Enabled()) {
    OffsetRect(Rect, 1, 1);
    c->Font()->SetColor(clBtnHighlight);
    DrawText(c, text, -1, &Rect, Flags);
    OffsetRect(Rect, -1, -1);
    c->Font()->SetColor(clBtnShadow);
  }
  DrawText(c, text, -1, &Rect, Flags);
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // A transparent label leaves its background unpainted. The clear brush then keeps DrawText from
  // filling behind the text.
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  unsigned align = alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
  unsigned flags = DT_EXPANDTABS | align | (wordWrap_ ? DT_WORDBREAK : 0);
  // For tlCenter or tlBottom the text height is measured first and the top is moved. For example,
  // with a client height of 40 and a text height of 16, tlCenter starts the text at 12 and
  // tlBottom starts it at 24.
  if (layout_ != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int h = calc.Height();
    r.Top = layout_ == tlBottom ? r.Bottom - h : r.Top + (r.Height() - h) / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  // Does nothing while reading or loading (Loaded calls it afterwards) or when AutoSize is off.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !autoSize_) return;
  TRect r = ClientRect();
  // Without word wrap the width is opened to 0x7FFF, so the text is measured on one line; with
  // word wrap the current width is kept and only the height follows the text.
  r.Right = wordWrap_ ? r.Right : r.Left + 0x7FFF;
  unsigned flags = DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0);
  std::string text = Caption();
  if (text.empty() || (showAccelChar_ && text == "&")) text += " ";
  TCanvas* c = Canvas();
  c->SetFont(Font());
  DrawText(c, text, -1, &r, flags | (showAccelChar_ ? 0 : DT_NOPREFIX));
  int x = Left();
  // A right-justified label keeps its right edge. For example, Left 10 and Width 65 with text 40
  // pixels wide move Left to 35, so the right edge stays at 75.
  if (alignment_ == taRightJustify) x += Width() - r.Width();
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::Dispatch(TMessage& Message) {
  // An accelerator matching the caption moves the focus to FocusControl and marks the message
  // handled with Result 1. CM_DIALOGCHAR never reaches the base class, matched or not.
  if (Message.Msg == CM_DIALOGCHAR) {
    if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(static_cast<TChar>(Message.WParam), Caption()) &&
        focusControl_->CanFocus()) {
      focusControl_->SetFocus();
      Message.Result = 1;
    }
    return;
  }
  TGraphicControl::Dispatch(Message);
}

// ---------------------------------------------------------------- group box

FW_IMPLEMENT_CLASS(TCustomGroupBox)
FW_IMPLEMENT_CLASS(TGroupBox)

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // The style set replaces the inherited one. csAcceptsControls lets the group box parent other
  // controls at design time and when loading.
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable});
  SetBounds(0, 0, 185, 105);
}

TControlBridge* TCustomGroupBox::CreateWidget(const TCreateParams& Params) {
  // The group box widget is made on the child host of the parent control and takes its title from
  // the caption in the create params.
  auto* w = new TBridged<QGroupBox>(this, ParentWidgetOf(this));
  w->setTitle(ToQString(Params.Caption));
  return w;
}

void TCustomGroupBox::TextChanged() {
  // The widget's title is updated only when the widget exists; otherwise the caption reaches it
  // through the create params later.
  if (auto* g = dynamic_cast<QGroupBox*>(WidgetOf(this))) g->setTitle(ToQString(Caption()));
  Invalidate();
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  // Child controls sit below the caption, one text height down, inset by one pixel, and by one
  // more with Ctl3D. For example, with a text height of 13, a rect of (0,0,185,105) becomes
  // (2,15,183,103) with Ctl3D.
  Rect.Top += c->TextHeight("0");
  InflateRect(Rect, -1, -1);
  if (Ctl3D()) InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect(0, 0, Width(), Height()));
  const int h = c->TextHeight("0");
  // The frame's top line runs through the middle of the caption's height.
  TRect frame = Rect(0, h / 2 - 1, Width(), Height());
  if (Ctl3D()) {
    // Etched: a light line inside, and the dark one over it a pixel up and left.
    ++frame.Left;
    // The highlight frame is drawn one pixel right and down; the shadow frame drawn next over it,
    // one pixel up and left, leaves a light line inside a dark one.
    ++frame.Top;
    c->Brush()->SetColor(clBtnHighlight);
    c->FrameRect(frame);
    OffsetRect(frame, -1, -1);
    c->Brush()->SetColor(clBtnShadow);
  } else {
    c->Brush()->SetColor(clWindowFrame);
  }
  c->FrameRect(frame);
  if (Caption().empty()) return;
  // The caption starts 8 pixels in. It is measured with DT_CALCRECT first, so the text rectangle
  // covers only the caption, then drawn with the brush set back to the control colour.
  TRect text = Rect(8, 0, 0, h);
  DrawText(c, Caption(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
  c->Brush()->SetColor(Color());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  DrawText(c, Caption(), -1, &text, DT_SINGLELINE);
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // On a matching accelerator, SelectFirst gives the focus to the first child that can take it.
    // Unlike the label, an unmatched character goes on to the base class.
    if (IsAccel(static_cast<TChar>(Message.WParam), Caption()) && CanFocus()) {
      SelectFirst();
      Message.Result = 1;
      return;
    }
  }
  TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------- buttons

namespace {

// The platform's check and radio boxes: a box of 13 pixels, 4 pixels before
// the caption. Forms are laid out for these; Qt's own are wider and cut
// captions off.
class TButtonMetricsStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // Returns fixed sizes for the check and radio indicators and the gap before the caption; all
    // other metrics come from the underlying style.
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: return 13;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing: return 4;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

// One for all boxes, freed with the application after the forms.
QStyle* ButtonMetricsStyle() {
  // The guarded pointer becomes null if the application deletes the style, and the next call then
  // makes a new one.
  static QPointer<TButtonMetricsStyle> style;
  if (!style) {
    style = new TButtonMetricsStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace

FW_IMPLEMENT_CLASS(TButtonControl)

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  // The button takes the focus when clicked and is a tab stop.
  clickFocus_ = true;
  SetTabStop(true);
}

FW_PUBLISH(TButton) {
  c.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  c.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  c.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // The style set replaces the inherited one; a button starts at 75 by 25 pixels.
  SetControlStyle({csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 75, 25);
}

TControlBridge* TButton::CreateWidget(const TCreateParams& Params) {
  auto* b = new TBridged<QPushButton>(this, ParentWidgetOf(this));
  b->setText(ToQString(Params.Caption));
  // Auto-default is off because the framework chooses the default button itself through setDefault
  // and active_, rather than letting Qt move it with the focus.
  b->setAutoDefault(false);
  return b;
}

void TButton::CreateWnd() {
  TButtonControl::CreateWnd();
  auto* b = static_cast<QPushButton*>(WidgetOf(this));
  // The widget shows the default frame for a button that is currently active, or for one whose
  // Default property is set.
  b->setDefault(active_ || default_);
  // A press of the Qt button runs Click inside Guarded, so an exception from OnClick is shown by
  // the application rather than passing into Qt.
  QObject::connect(b, &QPushButton::clicked, [this] { Guarded(this, [this] { Click(); }); });
}

void TButton::TextChanged() {
  if (auto* b = dynamic_cast<QPushButton*>(WidgetOf(this))) b->setText(ToQString(Caption()));
}

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  // active_ follows Default unless the form's active control is a button. In that case
  // CMFocusChanged decides which button shows as default.
  TCustomForm* form = GetParentForm(this);
  if (!form || !form->ActiveControl() || !dynamic_cast<TButton*>(form->ActiveControl())) active_ = v;
  if (auto* b = dynamic_cast<QPushButton*>(WidgetOf(this))) b->setDefault(active_);
}

void TButton::Click() {
  // The form's ModalResult is set before the base Click runs, so OnClick handlers already see the
  // new value.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::CMDialogKey(TMessage& Message) {
  Word key = Message.CharCode();
  // Enter clicks the active default button and Esc clicks a Cancel button. Either works only with
  // no shift key held and when the button can take the focus; Result 1 stops the key from going
  // further.
  if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) &&
      KeyDataToShiftState(Message.KeyData()).Empty() && CanFocus()) {
    Click();
    Message.Result = 1;
  }
}

void TButton::CMDialogChar(TMessage& Message) {
  // An accelerator matching the caption clicks the button directly, without moving the focus to
  // it.
  if (IsAccel(static_cast<TChar>(Message.WParam), Caption()) && CanFocus()) {
    Click();
    Message.Result = 1;
  }
}

void TButton::CMFocusChanged(TMessage& Message) {
  // LParam carries the control that received the focus. When that control is a button, only that
  // button is active; otherwise the button with Default set becomes active again.
  auto* sender = reinterpret_cast<TWinControl*>(Message.LParam);
  if (dynamic_cast<TButton*>(sender)) active_ = sender == this;
  else active_ = default_;
  if (auto* b = dynamic_cast<QPushButton*>(WidgetOf(this))) b->setDefault(active_);
}

void TButton::Dispatch(TMessage& Message) {
  // Messages not handled here go to the button control's Dispatch.
  switch (Message.Msg) {
    case CM_DIALOGKEY: return CMDialogKey(Message);
    case CM_DIALOGCHAR: return CMDialogChar(Message);
    case CM_FOCUSCHANGED: return CMFocusChanged(Message);
    default: TButtonControl::Dispatch(Message);
  }
}

void TButton::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // The dialog code reports whether this button is currently the default, so dialog navigation
    // can treat it as one.
    Message.Result = DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    return;
  }
  TButtonControl::DefaultHandler(Message);
}

FW_PUBLISH(TCustomCheckBox) {
  c.Property("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify);
  c.Property("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false);
  // Checked is not stored because State holds the same information.
  c.Property("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Stored(false);
  c.Property("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked);
}

FW_IMPLEMENT_CLASS(TCheckBox)

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetControlStyle({csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 97, 17);
}

TControlBridge* TCustomCheckBox::CreateWidget(const TCreateParams& Params) {
  auto* b = new TBridged<QCheckBox>(this, ParentWidgetOf(this));
  // The shared style gives the 13-pixel box and the 4-pixel gap that forms are laid out for.
  b->setStyle(ButtonMetricsStyle());
  b->setText(ToQString(Params.Caption));
  return b;
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  auto* b = static_cast<QCheckBox*>(WidgetOf(this));
  ApplyState();
  // Left alignment puts the caption before the box by laying out the widget right to left.
  b->setLayoutDirection(alignment_ == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  // Qt has toggled its box already; the framework decides the new state.
  QObject::connect(b, &QCheckBox::clicked, [this] {
    // A click signal that arrives while applying_ is set comes from pushing the framework's state,
    // not from the user, and is ignored.
    if (applying_) return;
    Guarded(this, [this] {
      // Toggle picks the new state through SetState, which also runs Click. ApplyState then makes
      // the widget show state_, replacing whatever Qt toggled to.
      Toggle();
      ApplyState();
    });
  });
}

void TCustomCheckBox::ApplyState() {
  auto* b = dynamic_cast<QCheckBox*>(WidgetOf(this));
  if (!b) return;
  // applying_ is raised around the update, so the clicked handler ignores any signal the update
  // emits. Tristate is set first, from AllowGrayed.
  applying_ = true;
  b->setTristate(allowGrayed_);
  b->setCheckState(state_ == cbChecked ? Qt::Checked : state_ == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  applying_ = false;
}

void TCustomCheckBox::TextChanged() {
  if (auto* b = dynamic_cast<QCheckBox*>(WidgetOf(this))) b->setText(ToQString(Caption()));
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == state_) return;
  state_ = v;
  ApplyState();
  // Click, and with it OnClick, runs on every real change of state outside loading, whether the
  // change came from the user or from code.
  if (!ComponentState().Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
  allowGrayed_ = v;
  ApplyState();
}

void TCustomCheckBox::SetAlignment(TLeftRight v) {
  alignment_ = v;
  // The widget is touched only when the bridge exists; otherwise CreateWnd applies the alignment
  // when the widget is made.
  if (bridge_) WidgetOf(this)->setLayoutDirection(v == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::Toggle() {
  // Unchecked goes to grayed when AllowGrayed is set, otherwise to checked; checked goes to
  // unchecked; grayed goes to checked.
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // An accelerator focuses the box and toggles it only if the focus really arrived.
    // CM_DIALOGCHAR never reaches the base class.
    if (IsAccel(static_cast<TChar>(Message.WParam), Caption()) && CanFocus()) {
      SetFocus();
      if (Focused()) Toggle();
      Message.Result = 1;
    }
    return;
  }
  TButtonControl::Dispatch(Message);
}

void TCustomCheckBox::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // The check box reports itself as a button in dialog navigation.
    Message.Result = DLGC_BUTTON;
    return;
  }
  TButtonControl::DefaultHandler(Message);
}

FW_PUBLISH(TRadioButton) {
  c.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
  c.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetControlStyle({csSetCaption, csDoubleClicks});
  // The style set replaces the inherited one; a radio button starts at 113 by 17 pixels.
  SetBounds(0, 0, 113, 17);
}

TControlBridge* TRadioButton::CreateWidget(const TCreateParams& Params) {
  auto* b = new TBridged<QRadioButton>(this, ParentWidgetOf(this));
  b->setStyle(ButtonMetricsStyle());
  b->setText(ToQString(Params.Caption));
  // Auto-exclusive is off so that Qt does not uncheck sibling buttons; SetChecked does that among
  // the siblings that share the same Parent.
  b->setAutoExclusive(false);
  return b;
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  auto* b = static_cast<QRadioButton*>(WidgetOf(this));
  b->setChecked(checked_);
  QObject::connect(b, &QRadioButton::clicked, [this] {
    // Qt has already flipped the widget by the time this runs, and without auto-exclusive a click
    // on a checked button unchecks it. The widget is first put back to checked_, and then
    // SetChecked(true) runs. A click on a checked button therefore leaves it checked and, because
    // SetChecked returns early, runs no Click.
    if (applying_) return;
    Guarded(this, [this] {
      if (auto* rb = dynamic_cast<QRadioButton*>(WidgetOf(this))) {
        applying_ = true;
        rb->setChecked(checked_);
        applying_ = false;
      }
      SetChecked(true);
    });
  });
}

void TRadioButton::TextChanged() {
  if (auto* b = dynamic_cast<QRadioButton*>(WidgetOf(this))) b->setText(ToQString(Caption()));
}

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  if (auto* b = dynamic_cast<QRadioButton*>(WidgetOf(this))) {
    // applying_ stops the clicked handler from treating this update as a click.
    applying_ = true;
    b->setChecked(v);
    applying_ = false;
  }
  // Unchecking ends here, so unchecking a sibling does not start its own sibling loop or run its
  // Click.
  if (!v) return;
  if (Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
        other->SetChecked(false);
  if (!ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // An accelerator focuses the button and checks it only if the focus really arrived;
    // CM_DIALOGCHAR never reaches the base class.
    if (IsAccel(static_cast<TChar>(Message.WParam), Caption()) && CanFocus()) {
      SetFocus();
      if (Focused()) SetChecked(true);
      Message.Result = 1;
    }
    return;
  }
  TButtonControl::Dispatch(Message);
}

void TRadioButton::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Reported as a radio button, so dialog navigation can treat the siblings as a group.
    Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
    return;
  }
  TButtonControl::DefaultHandler(Message);
}

// ---------------------------------------------------------------- edit

FW_PUBLISH(TCustomEdit) {
  c.Property("Alignment", &TCustomEdit::Alignment, &TCustomEdit::SetAlignment).Default(taLeftJustify);
  c.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
  c.Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true);
  c.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
  c.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
  c.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
  c.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  c.Property("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert).Default(false);
  c.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0);
  c.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
  c.Event("OnChange", &TCustomEdit::OnChange);
}

FW_IMPLEMENT_CLASS(TEdit)

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // The style set replaces the inherited one; csFixedHeight is removed again by the memo. An edit
  // starts with the window colour at 121 by 25 pixels.
  SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetColor(clWindow);
  SetTabStop(true);
  clickFocus_ = true;
  SetBounds(0, 0, 121, 25);
}

TCustomEdit::~TCustomEdit() = default;

bool TCustomEdit::MultiLine() const {
  // With a widget, multi-line means the widget is a QPlainTextEdit. Without one, the create params
  // are built (CreateParams is not const) and checked for ES_MULTILINE, which the memo's
  // CreateParams adds.
  if (HandleAllocated()) return dynamic_cast<QPlainTextEdit*>(WidgetOf(this)) != nullptr;
  TCreateParams p;
  const_cast<TCustomEdit*>(this)->CreateParams(p);
  return (p.Style & ES_MULTILINE) != 0;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Auto horizontal scroll is always requested here. The memo clears it when word wrap is on, and
  // CreateWidget turns that flag into Qt's wrap mode.
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (borderStyle_ == bsSingle) {
    // A single border becomes a client edge with Ctl3D and a plain border without it; CreateWidget
    // gives the widget a frame for either one.
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
  if (charCase_ == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (!hideSelection_) Params.Style |= ES_NOHIDESEL;
  if (readOnly_) Params.Style |= ES_READONLY;
  if (passwordChar_) Params.Style |= ES_PASSWORD;
  if (alignment_ == taRightJustify) Params.Style |= ES_RIGHT;
  if (alignment_ == taCenter) Params.Style |= ES_CENTER;
}

TControlBridge* TCustomEdit::CreateWidget(const TCreateParams& Params) {
  if (Params.Style & ES_MULTILINE) {
    auto* m = new TMemoWidget(this, ParentWidgetOf(this));
    // ES_AUTOHSCROLL means lines do not wrap; without it, lines wrap at the widget's width. Each
    // scroll bar is either always shown or always hidden.
    m->setLineWrapMode((Params.Style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m->setVerticalScrollBarPolicy((Params.Style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy((Params.Style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Tab is typed into the text rather than moving Qt's focus; whether the memo wants tabs at all
    // is decided by WM_GETDLGCODE.
    m->setTabChangesFocus(false);
    if (!(Params.ExStyle & WS_EX_CLIENTEDGE) && !(Params.Style & WS_BORDER)) m->setFrameShape(QFrame::NoFrame);
    return m;
  }
  auto* e = new TBridged<QLineEdit>(this, ParentWidgetOf(this));
  e->setFrame((Params.ExStyle & WS_EX_CLIENTEDGE) || (Params.Style & WS_BORDER));
  return e;
}

void TCustomEdit::CreateWnd() {
  {
    // NativeChanged does nothing while creating_ is set, so putting the stored state into the new
    // widget does not raise OnChange.
    TRestoreScope creating(creating_, true);
    TWinControl::CreateWnd();
    bool multi = MultiLine();
    // The stored text gets the character case applied and, for a memo, its CR LF breaks turned
    // into LF.
    QString text = ToQtText(ApplyCase(text_, charCase_), multi);
    if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) {
      e->setText(text);
      // A MaxLength of 0 means no limit set by the control; the line edit then gets 32767.
      e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
      e->setReadOnly(readOnly_);
      e->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
      e->setAlignment(QtAlignment(alignment_));
      e->setModified(modified_);
      // The stored selection is in characters and is converted to Qt indices. For example, with
      // the text "a😀b", selStart_ 1 and selLength_ 1 select Qt indices 1 to 3, that is a length of
      // 2.
      e->setSelection(QtPosOf(text, selStart_, false), QtPosOf(text, selStart_ + selLength_, false) -
                                                             QtPosOf(text, selStart_, false));
      if (selLength_ == 0) e->setCursorPosition(QtPosOf(text, selStart_, false));
      // Every later text change in the widget runs NativeChanged, and through it OnChange.
      QObject::connect(e, &QLineEdit::textChanged, [this] { NativeChanged(); });
    } else if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) {
      m->setPlainText(text);
      m->setReadOnly(readOnly_);
      m->document()->setModified(modified_);
      QTextCursor cur = m->textCursor();
      cur.setPosition(QtPosOf(text, selStart_, true));
      // The anchor is placed at the selection's start and the position at its end, so the stored
      // range is selected.
      cur.setPosition(QtPosOf(text, selStart_ + selLength_, true), QTextCursor::KeepAnchor);
      m->setTextCursor(cur);
      QObject::connect(m, &QPlainTextEdit::textChanged, [this] { NativeChanged(); });
    }
    ApplyTextRect();
    ApplyWidgetState();
  }
  // Height adjustment runs after the widget exists, outside the creating scope.
  if (autoSize_) AdjustHeight();
}

void TCustomEdit::DestroyWnd() {
  // With no widget there is nothing to save, and the base class is not called.
  if (!bridge_) return;
  // Text, selection and the modified flag are read back before the widget goes, so the widget that
  // CreateWnd makes next restores them.
  text_ = GetText();
  selStart_ = SelStart();
  selLength_ = SelLength();
  modified_ = Modified();
  TWinControl::DestroyWnd();
}

void TCustomEdit::NativeChanged() {
  if (creating_) return;
  // Exceptions from OnChange are shown through the application instead of escaping into Qt's
  // signal.
  Guarded(this, [this] { Change(); });
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

std::string TCustomEdit::GetText() const {
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) return FromQString(e->text());
  // Multi-line text is returned with CR LF breaks; with no widget, the stored text is returned.
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) return FromQtText(m->toPlainText(), true);
  return text_;
}

void TCustomEdit::ApplyWidgetState() {
  TWinControl::ApplyWidgetState();
  if (!bridge_) return;
  // The edit's own colour and font colour become the widget's text-area colours.
  ApplyBaseColors(WidgetOf(this), Color(), Font()->Color());
}

void TCustomEdit::FontChanged() {
  TWinControl::FontChanged();
  if (autoSize_ && HandleAllocated()) AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
  // Only a single-line edit with a border and AutoSize on is resized. The height is the font's
  // height plus 8 border units with Ctl3D, or 6 without: a 16-pixel font with a 1-pixel border
  // gives 24 pixels with Ctl3D.
  if (!autoSize_ || borderStyle_ != bsSingle || MultiLine()) return;
  QFontMetrics fm(Font()->QtFont());
  int extra = GetSystemMetrics(SM_CYBORDER) * (Ctl3D() ? 8 : 6);
  SetHeight(fm.height() + extra);
}

void TCustomEdit::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  if (v && HandleAllocated()) AdjustHeight();
}

void TCustomEdit::SetMaxLength(int v) {
  // A negative length becomes 0, which means no limit. Only the line edit has a native limit; a
  // memo enforces MaxLength in TypeChar.
  maxLength_ = v < 0 ? 0 : v;
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TCustomEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setReadOnly(v);
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) m->setReadOnly(v);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // The frame is fixed when the widget is made, so the widget is rebuilt; DestroyWnd carries its
  // text over.
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  // The existing text is converted to the new case and is written back only when the conversion
  // changes it.
  std::string t = ApplyCase(GetText(), v);
  if (t != GetText()) SetText(t);
}

void TCustomEdit::SetPasswordChar(TChar v) {
  if (v == passwordChar_) return;
  passwordChar_ = v;
  // Only whether the character is nonzero reaches the line edit, as password echo mode.
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
  Invalidate();
}

// Only stored; the value takes effect through ES_NOHIDESEL when CreateParams next runs.
void TCustomEdit::SetHideSelection(bool v) { hideSelection_ = v; }

void TCustomEdit::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setAlignment(QtAlignment(v));
}

bool TCustomEdit::Modified() const {
  // The widget's own flag is used while the widget exists, and the stored field otherwise.
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) return e->isModified();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) return m->document()->isModified();
  return modified_;
}

void TCustomEdit::SetModified(bool v) {
  modified_ = v;
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setModified(v);
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) m->document()->setModified(v);
}

bool TCustomEdit::CanUndo() const {
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) return e->isUndoAvailable();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) return m->document()->isUndoAvailable();
  return false;
}

int TCustomEdit::SelStart() const {
  int s = 0, e = 0;
  // The selection is read through EM_GETSEL sent with Perform, so any handling of that message by
  // a descendant applies. Perform needs a non-const object.
  const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return s;
}

int TCustomEdit::SelLength() const {
  int s = 0, e = 0;
  const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return e - s;
}

// Start and end are both v, so the selection collapses to a caret at v.
void TCustomEdit::SetSelStart(int v) { Perform(EM_SETSEL, static_cast<WPARAM>(v), v); }

void TCustomEdit::SetSelLength(int v) {
  // The current start is kept and the end is moved to start plus v.
  int s = SelStart();
  Perform(EM_SETSEL, static_cast<WPARAM>(s), s + v);
}

std::string TCustomEdit::SelText() const {
  std::string t = GetText();
  TChars chars = Utf8ToChars(t);
  int s = SelStart(), l = SelLength();
  // A start beyond the text gives an empty string; the length is clamped by the substring.
  if (s < 0 || s > static_cast<int>(chars.size())) return std::string();
  return CharsToUtf8(chars.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(l)));
}

void TCustomEdit::SetSelText(const std::string& v) {
  // The pointer to the string's characters stays valid because Perform handles the message before
  // returning.
  Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

// An end of -1 is clamped to the text length by EM_SETSEL, which selects everything.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TCustomEdit::DoEnter() {
  // Entering by a left mouse press keeps the click's caret position, and a memo never selects all
  // on entry.
  if (autoSelect_ && !ControlState().Contains(csLButtonDown) && !MultiLine()) SelectAll();
  TWinControl::DoEnter();
}

int TCustomEdit::ChildOffset() const {
  // On a multi-line edit's frame the client area starts inside Qt's frame.
  if (auto* m = dynamic_cast<QPlainTextEdit*>(WidgetOf(this))) return m->frameWidth();
  return TWinControl::ChildOffset();
}

int TCustomEdit::TextTop() const {
  // Reproduces where Qt's line edit places its line. The style's contents rectangle is taken less
  // the text margins, and a line as tall as the larger of the text's bounding height and the
  // font's height is centred in it. For example, a top of 3 and a height of 19 with a 16-pixel
  // line give 3 + (19 - 16 + 1) / 2 = 5, then shifted by the client offset.
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) {
    // Where the line edit lays its line: centred in its contents.
    QStyleOptionFrame panel;
    panel.initFrom(e);
    panel.rect = e->contentsRect();
    panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e).marginsRemoved(e->textMargins());
    const QFontMetrics fm(e->font());
    const int height = std::max(fm.boundingRect(e->text()).height(), fm.height());
    return r.y() + (r.height() - height + 1) / 2 - ClientOffset().Y;
  }
  // A memo without a text rectangle starts its text at Qt's document margin; one with a rectangle
  // starts at the rectangle's top.
  if (dynamic_cast<TMemoWidget*>(WidgetOf(this)) && !hasTextRect_) return TMemoWidget::kDocumentMargin;
  return hasTextRect_ ? textRect_.Top : 0;
}

void TCustomEdit::ApplyTextRect() {
  if (!hasTextRect_ || !bridge_) return;
  TRect c = ClientRect();
  // The text rectangle is turned into margins: left and top from the rectangle itself, right and
  // bottom as distances from the client edge, each at least 0. For example, a client of
  // (0,0,121,21) and a rectangle of (2,1,119,20) give margins of 2, 1, 2 and 1.
  int l = std::max(0, textRect_.Left), t = std::max(0, textRect_.Top);
  int r = std::max(0, c.Right - textRect_.Right), b = std::max(0, c.Bottom - textRect_.Bottom);
  if (auto* e = dynamic_cast<QLineEdit*>(WidgetOf(this))) e->setTextMargins(l, t, r, b);
  if (auto* m = dynamic_cast<TMemoWidget*>(WidgetOf(this))) m->SetTextRect(l, t, r, b);
}

// Paste goes to DefaultHandler, where ClipboardAndUndo does the work.
void TCustomEdit::WMPaste(TMessage& Message) { DefaultHandler(Message); }

void TCustomEdit::WMCut(TMessage& Message) { DefaultHandler(Message); }

void TCustomEdit::CMTextChanged(TMessage&) {
  TextChanged();
  // Without a widget no Qt signal reports the change, so Change is called here. With a widget, the
  // widget's textChanged signal reaches OnChange through NativeChanged.
  if (!HandleAllocated()) Change();
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PASTE: return WMPaste(Message);
    case WM_CUT: return WMCut(Message);
    case CM_TEXTCHANGED: return CMTextChanged(Message);
    default: TWinControl::Dispatch(Message);
  }
}

namespace {

QLineEdit* LineOf(const TCustomEdit* edit) { return dynamic_cast<QLineEdit*>(WidgetOf(edit)); }
QPlainTextEdit* MemoOf(const TCustomEdit* edit) { return dynamic_cast<QPlainTextEdit*>(WidgetOf(edit)); }

}  // namespace

// False when the character goes on to the widget (case already applied).
bool TCustomEdit::TypeChar(TMessage& Message) {
  // The clipboard and undo keys act through their messages, which a
  // descendant may handle (a data-aware edit starts editing first).
  switch (Message.WParam) {
    // Each clipboard and undo key is turned into its message and consumed, so the control
    // character is never typed into the text.
    case kCharCtrlV: Perform(WM_PASTE, 0, 0); return true;
    case kCharCtrlX: Perform(WM_CUT, 0, 0); return true;
    case kCharCtrlC: Perform(WM_COPY, 0, 0); return true;
    case kCharCtrlZ: Perform(WM_UNDO, 0, 0); return true;
    default: break;
  }
  if (charCase_ != ecNormal) {
    auto ch = static_cast<TChar>(Message.WParam);
    // The typed character is converted in place, so the widget receives it in the required case.
    Message.WParam = charCase_ == ecUpperCase ? CharUpper(ch) : CharLower(ch);
  }
  // QPlainTextEdit has no length limit of its own. A printable character (code 32 or above) typed
  // with nothing selected is refused with a beep once the text, counted in characters with CR LF
  // as two, has reached MaxLength.
  if (MemoOf(this) && maxLength_ > 0 && Message.WParam >= 32 && SelLength() == 0 &&
      static_cast<int>(CharLength(GetText())) >= maxLength_) {
    MessageBeep(0);
    return true;
  }
  return false;
}

void TCustomEdit::TextAndSelection(TMessage& Message) {
  auto* line = LineOf(this);
  auto* memo = MemoOf(this);
  switch (Message.Msg) {
    case WM_SETTEXT: {
      // A null text pointer sets an empty text. Without a widget the stored selection resets to 0;
      // with one, the widget's signal reports the change.
      const char* s = reinterpret_cast<const char*>(Message.LParam);
      std::string v = ApplyCase(s ? s : "", charCase_);
      text_ = v;
      if (line) line->setText(ToQString(v));
      else if (memo) memo->setPlainText(ToQtText(v, true));
      else selStart_ = selLength_ = 0;
      return;
    }
    case EM_GETSEL: {
      // Starts from the stored selection for the case with no widget.
      int s = selStart_, e = selStart_ + selLength_;
      if (line) {
        QString q = line->text();
        // With no selection, both ends are the cursor position. Otherwise the end is the start
        // plus the selected text's length in Qt units, and both are converted to characters.
        int qs = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        int qe = line->hasSelectedText() ? qs + static_cast<int>(line->selectedText().size()) : qs;
        s = CharPosOf(q, qs, false);
        e = CharPosOf(q, qe, false);
      } else if (memo) {
        QString q = memo->toPlainText();
        QTextCursor c = memo->textCursor();
        s = CharPosOf(q, c.selectionStart(), true);
        e = CharPosOf(q, c.selectionEnd(), true);
      }
      // Either output pointer may be null. The result also packs both positions together.
      if (Message.WParam) *reinterpret_cast<int*>(Message.WParam) = s;
      if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = e;
      Message.Result = MakeLParam(s, e);
      return;
    }
    case EM_SETSEL: {
      int s = static_cast<int>(static_cast<std::intptr_t>(Message.WParam));
      int e = static_cast<int>(Message.LParam);
      int len = static_cast<int>(CharLength(GetText()));
      // A negative start removes the selection and leaves the caret where the selection began.
      if (s < 0) {  // deselect, keep the caret
        s = e = SelStart();
      }
      // A negative or too large end goes to the text's end, so (0, -1) on a 10-character text
      // selects 0 to 10; a start past the end is clamped as well.
      if (e < 0 || e > len) e = len;
      if (s > len) s = len;
      if (line) {
        QString q = line->text();
        int qs = QtPosOf(q, s, false), qe = QtPosOf(q, e, false);
        // Equal ends only move the caret. An end before the start gives a negative length, which
        // Qt's setSelection accepts as a selection made backwards.
        if (qs == qe) line->setCursorPosition(qs);
        else line->setSelection(qs, qe - qs);
      } else if (memo) {
        QString q = memo->toPlainText();
        QTextCursor c = memo->textCursor();
        c.setPosition(QtPosOf(q, s, true));
        c.setPosition(QtPosOf(q, e, true), QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
      } else {
        // Without a widget the range is stored normalised, with the smaller end as the start.
        selStart_ = std::min(s, e);
        selLength_ = std::abs(e - s);
      }
      return;
    }
    case EM_REPLACESEL: {
      const char* s = reinterpret_cast<const char*>(Message.LParam);
      std::string v = ApplyCase(s ? s : "", charCase_);
      // The line edit and the memo replace their own selection with the inserted text.
      if (line) line->insert(ToQString(v));
      else if (memo) memo->insertPlainText(ToQtText(v, true));
      else {
        TChars chars = Utf8ToChars(text_);
        // Without a widget, the stored characters are spliced and the caret is left after the
        // insertion. For example, "hello" with start 1 and length 3, replaced by "X", gives "hXo"
        // with the caret at 2.
        std::size_t st = std::min<std::size_t>(static_cast<std::size_t>(selStart_), chars.size());
        // The start is clamped to the size first, so the size minus the start cannot go below
        // zero.
        std::size_t ln = std::min<std::size_t>(static_cast<std::size_t>(selLength_), chars.size() - st);
        TChars ins = Utf8ToChars(v);
        chars.replace(st, ln, ins);
        text_ = CharsToUtf8(chars);
        selStart_ = static_cast<int>(st + ins.size());
        selLength_ = 0;
        // No widget signal reports this change, so CM_TEXTCHANGED raises OnChange through
        // CMTextChanged.
        Perform(CM_TEXTCHANGED, 0, 0);
      }
      return;
    }
    default: return;
  }
}

void TCustomEdit::ClipboardAndUndo(TMessage& Message) {
  auto* line = LineOf(this);
  auto* memo = MemoOf(this);
  switch (Message.Msg) {
    case WM_PASTE:
      // Paste does nothing on a read-only edit. Without a widget it uses the clipboard, but only
      // when an application exists.
      if (readOnly_) return;
      if (line) line->paste();
      else if (memo) memo->paste();
      else if (QApplication::instance()) SetSelText(FromQString(QApplication::clipboard()->text()));
      return;
    case WM_CUT:
      // Cut on a read-only edit only copies.
      if (readOnly_) {
        Perform(WM_COPY, 0, 0);
        return;
      }
      if (line) line->cut();
      else if (memo) memo->cut();
      else {
        Perform(WM_COPY, 0, 0);
        SetSelText(std::string());
      }
      return;
    case WM_COPY:
      if (line) line->copy();
      else if (memo) memo->copy();
      else if (QApplication::instance()) QApplication::clipboard()->setText(ToQString(SelText()));
      return;
    case WM_CLEAR:
      if (readOnly_) return;
      if (line) line->del();
      else if (memo) memo->textCursor().removeSelectedText();
      else SetSelText(std::string());
      return;
    case WM_UNDO:
    case EM_UNDO:
      if (line) line->undo();
      else if (memo) memo->undo();
      return;
    case EM_CANUNDO: Message.Result = CanUndo() ? 1 : 0; return;
    case EM_EMPTYUNDOBUFFER:
      if (memo) memo->document()->clearUndoRedoStacks();
      else if (line) {
        // setText clears the line edit's modified flag, so the flag is saved and restored.
        // creating_ keeps any textChanged emitted by re-setting the same text from raising
        // OnChange.
        bool m = line->isModified();
        QString t = line->text();
        creating_ = true;
        line->setText(t);  // Qt's line edit forgets its undo with a new text
        creating_ = false;
        line->setModified(m);
      }
      return;
    default: return;
  }
}

void TCustomEdit::TextRectAndScroll(TMessage& Message) {
  switch (Message.Msg) {
    case EM_SETRECT:
    case EM_SETRECTNP:
      // LParam points to the new text rectangle in client coordinates; a null pointer removes the
      // rectangle and restores the widget's default margins.
      if (Message.LParam) {
        textRect_ = *reinterpret_cast<const TRect*>(Message.LParam);
        hasTextRect_ = true;
        ApplyTextRect();
      } else {
        hasTextRect_ = false;
        if (auto* line = LineOf(this)) line->setTextMargins(0, 0, 0, 0);
        if (auto* m = dynamic_cast<TMemoWidget*>(WidgetOf(this))) m->ClearTextRect();
      }
      return;
    case EM_GETRECT:
      // With no text rectangle set, the whole client area is reported.
      if (Message.LParam) *reinterpret_cast<TRect*>(Message.LParam) = hasTextRect_ ? textRect_ : ClientRect();
      return;
    case EM_SCROLLCARET:
      if (auto* memo = MemoOf(this)) memo->ensureCursorVisible();
      return;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (auto* area = dynamic_cast<QAbstractScrollArea*>(WidgetOf(this))) {
        QScrollBar* sb = Message.Msg == WM_VSCROLL ? area->verticalScrollBar() : area->horizontalScrollBar();
        // The low word holds the scroll code, mapped onto Qt slider actions. For thumb codes the
        // high word holds the position, so (120 << 16) | SB_THUMBPOSITION sets the value to 120.
        switch (static_cast<int>(Message.WParam & 0xFFFF)) {
          case SB_LINEUP: sb->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
          case SB_LINEDOWN: sb->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
          case SB_PAGEUP: sb->triggerAction(QAbstractSlider::SliderPageStepSub); break;
          case SB_PAGEDOWN: sb->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
          case SB_TOP: sb->triggerAction(QAbstractSlider::SliderToMinimum); break;
          case SB_BOTTOM: sb->triggerAction(QAbstractSlider::SliderToMaximum); break;
          case SB_THUMBPOSITION:
          case SB_THUMBTRACK: sb->setValue(static_cast<int>((Message.WParam >> 16) & 0xFFFF)); break;
          default: break;
        }
      }
      return;
    default: return;
  }
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // The edit wants characters and arrow keys. A multi-line edit whose current params include
      // ES_WANTRETURN also wants every key, including Enter.
      Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      if (MultiLine() && (params_.Style & ES_WANTRETURN)) Message.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_CHAR:
      // A character that TypeChar consumed stops here; any other goes on, with its case already
      // applied, to the base handling and so to the widget.
      if (TypeChar(Message)) return;
      break;
    case WM_SETTEXT:
    case EM_GETSEL:
    case EM_SETSEL:
    case EM_REPLACESEL: return TextAndSelection(Message);
    case WM_PASTE:
    case WM_CUT:
    case WM_COPY:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_CANUNDO:
    case EM_EMPTYUNDOBUFFER: return ClipboardAndUndo(Message);
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_GETRECT:
    case EM_SCROLLCARET:
    case WM_VSCROLL:
    case WM_HSCROLL: return TextRectAndScroll(Message);
    case EM_GETMODIFY: Message.Result = Modified() ? 1 : 0; return;
    case EM_SETMODIFY: SetModified(Message.WParam != 0); return;
    case EM_SETREADONLY: SetReadOnly(Message.WParam != 0); return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<int>(Message.WParam)); return;
    case EM_GETLINECOUNT: {
      auto* memo = MemoOf(this);
      // A single-line edit always counts one line; a memo counts its document's blocks.
      Message.Result = memo ? memo->document()->blockCount() : 1;
      return;
    }
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

// ---------------------------------------------------------------- memo

FW_IMPLEMENT_CLASS(TMemoStrings)

std::vector<std::string> TMemoStrings::Lines() const {
  // Splits on CR LF, lone CR or LF. A break at the end adds no empty last line, and an empty text
  // has no lines. For example "a\r\n\r\nb\n" gives "a", "" and "b".
  std::string t = edit_->GetText();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = t.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(t.substr(start));
      break;
    }
    lines.push_back(t.substr(start, end - start));
    start = end + ((t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

void TMemoStrings::SetLines(const std::vector<std::string>& lines) {
  std::string t;
  // Lines are joined with CR LF, with no break after the last one.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) t += "\r\n";
    t += lines[i];
  }
  edit_->SetText(t);
}

// Each access splits the whole current text again; nothing is cached between calls.
int TMemoStrings::Count() const { return static_cast<int>(Lines().size()); }

std::string TMemoStrings::Strings(int index) const {
  auto lines = Lines();
  CheckIndex(index, static_cast<int>(lines.size()));
  return lines[static_cast<std::size_t>(index)];
}

void TMemoStrings::SetStrings(int index, const std::string& s) {
  auto lines = Lines();
  CheckIndex(index, static_cast<int>(lines.size()));
  lines[static_cast<std::size_t>(index)] = s;
  SetLines(lines);
}

void TMemoStrings::Insert(int index, const std::string& s) {
  auto lines = Lines();
  // Insert accepts an index one past the last line, which appends.
  CheckIndex(index, static_cast<int>(lines.size()) + 1);
  lines.insert(lines.begin() + index, s);
  SetLines(lines);
}

void TMemoStrings::Delete(int index) {
  auto lines = Lines();
  CheckIndex(index, static_cast<int>(lines.size()));
  lines.erase(lines.begin() + index);
  SetLines(lines);
}

void TMemoStrings::Clear() { edit_->SetText(std::string()); }

void TMemoStrings::SetText(const std::string& text) {
  // The lines of the text, without an empty line after the last break.
  std::string t = text;
  // Only one final break is removed: "a\r\nb\r\n" becomes "a\r\nb".
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
  else if (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  edit_->SetText(t);
}

FW_PUBLISH(TCustomMemo) {
  c.Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  c.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  c.Property("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
  c.Property("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
  c.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
}

FW_IMPLEMENT_CLASS(TMemo)

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), lines_(std::make_unique<TMemoStrings>(this)) {
  // A memo starts at 185 by 89 pixels with AutoSize off, and loses csFixedHeight so that its
  // height can be set freely.
  SetBounds(Left(), Top(), 185, 89);
  SetAutoSize(false);
  SetControlStyle(ControlStyle() - TControlStyle{csFixedHeight});
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style |= ES_MULTILINE;
  // Word wrap clears auto horizontal scroll, which CreateWidget turns into wrapping at the
  // widget's width.
  if (wordWrap_) Params.Style &= ~ES_AUTOHSCROLL;
  if (wantReturns_) Params.Style |= ES_WANTRETURN;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) Params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  // Wrap mode and scroll bar policy are fixed when the widget is made, so the widget is rebuilt;
  // DestroyWnd carries its state over.
  RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  RecreateWnd();
}

void TCustomMemo::SetWantReturns(bool v) {
  if (v == wantReturns_) return;
  wantReturns_ = v;
  // The live params are updated directly, so WM_GETDLGCODE sees the change without rebuilding the
  // widget.
  if (HandleAllocated()) params_.Style = v ? (params_.Style | ES_WANTRETURN) : (params_.Style & ~ES_WANTRETURN);
}

void TCustomMemo::KeyPress(TChar& Key) {
  TCustomEdit::KeyPress(Key);
  // The Return character is dropped after the base KeyPress, so OnKeyPress handlers still see it.
  if (Key == kCharReturn && !wantReturns_) Key = 0;
}

void TCustomMemo::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    TCustomEdit::DefaultHandler(Message);
    // A memo wants every key. Tab is kept only with WantTabs, and without WantReturns all keys are
    // given up, so Enter can reach the form's default button.
    Message.Result |= DLGC_WANTALLKEYS;
    if (wantTabs_) Message.Result |= DLGC_WANTTAB;
    else Message.Result &= ~DLGC_WANTTAB;
    if (!wantReturns_) Message.Result &= ~DLGC_WANTALLKEYS;
    return;
  }
  TCustomEdit::DefaultHandler(Message);
}

// ---------------------------------------------------------------- caret

namespace {

// A line edit's style once its caret has been hidden: its own, with a caret
// of no width while hidden.
class TCaretStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  // While Hidden is set the caret is drawn zero pixels wide; every other metric comes from the
  // wrapped style.
  bool Hidden = false;
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
    if (Metric == PM_TextCursorWidth && Hidden) return 0;
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }
};

bool SetCaretShown(HWND Wnd, bool Shown) {
  // Returns false when the handle names no control or the control's widget is not an edit.
  TWinControl* c = FindControl(Wnd);
  QWidget* w = c ? WidgetOf(c) : nullptr;
  // A memo hides its caret through its cursor width.
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->setCursorWidth(Shown ? 1 : 0);
    return true;
  }
  auto* e = qobject_cast<QLineEdit*>(w);
  if (!e) return false;
  auto* style = dynamic_cast<TCaretStyle*>(e->style());
  if (!style) {
    // Showing the caret of a line edit that was never hidden needs no proxy style and changes
    // nothing.
    if (Shown) return true;
    // The proxy wraps a fresh style of the same name as the widget's current one. It is made the
    // first time a caret is hidden and reused afterwards.
    style = new TCaretStyle(QStyleFactory::create(e->style()->name()));
    style->setParent(e);  // goes with the widget, which holds its style by a guarded pointer
    e->setStyle(style);
  }
  style->Hidden = !Shown;
  // Repaints, so the new caret width shows at once.
  e->update();
  return true;
}

}  // namespace

bool HideCaret(HWND Wnd) { return SetCaretShown(Wnd, false); }

bool ShowCaret(HWND Wnd) { return SetCaretShown(Wnd, true); }

}  // namespace fw
