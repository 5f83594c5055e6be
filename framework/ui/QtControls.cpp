/*
 * Bridges Qt widgets to a Windows-style message model. Each Qt event a bridged widget gets is
 * turned into a TMessage for its control's WindowProc, and default handling replays or rebuilds
 * the Qt event on the widget's base class. A process-wide table of key and button states is
 * updated from every key and mouse event; GetKeyState and related functions read it, and posted
 * key messages can swap it temporarily. Posted messages travel as custom Qt events to one post
 * office object. Posted key messages, and the events caught while the program peeks at its keys,
 * wait in one ordered list that a single queued release event hands out. Border painting, in-place
 * label editing and palette helpers complete the file.
 */
#include "QtControls.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <array>
#include <list>
#include <optional>

#include "Exceptions.h"
#include "Forms.h"
#include "Scope.h"

namespace fw {

// ---------------------------------------------------------------- key state

namespace {

// Down and Toggled are indexed by virtual-key code (0 to 255); Cursor is the last global mouse
// position seen. One instance is shared by every bridge.
struct KeyState {
  std::array<bool, 256> Down{};
  std::array<bool, 256> Toggled{};
  QPoint Cursor;
};

// A function-local static, built on first use, so the table exists before any bridge touches it.
KeyState& Keys() {
  static KeyState k;
  return k;
}

// Counts the dispatches currently on the stack. DepthScope raises it in its constructor and lowers
// it in its destructor, so a scope left by an exception still restores the count. Copying is
// deleted so each scope adjusts it exactly once.
int& Depth() {
  static int depth = 0;
  return depth;
}

struct DepthScope {
  DepthScope() { ++Depth(); }
  ~DepthScope() { --Depth(); }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

}  // namespace

// Zero means no translated event, posted message or released item is being handled right now.
int EventDepth() { return Depth(); }

namespace {
// Set once by SetWindowsAbandoned and never cleared here; the TLabelEditing destructor reads it to
// skip dismissing its editor.
bool& Abandoned() {
  static bool abandoned = false;
  return abandoned;
}
}  // namespace

void SetWindowsAbandoned() { Abandoned() = true; }
bool WindowsAbandoned() { return Abandoned(); }

// Codes 0 and above 255 are ignored, which keeps the index inside the arrays. Toggled flips only
// on an up-to-down change, so auto-repeated presses leave it alone. Example: the first press of
// VK_CAPITAL sets Toggled, repeats keep it, and the next fresh press clears it.
void NoteKey(Word vk, bool down) {
  if (vk == 0 || vk > 255) return;
  KeyState& k = Keys();
  if (down && !k.Down[vk]) k.Toggled[vk] = !k.Toggled[vk];
  k.Down[vk] = down;
}

// Overwritten from Qt's flags on every key and mouse event, so the table recovers if a release was
// never seen. Toggled is left as it is.
void NoteModifiers(Qt::KeyboardModifiers mods) {
  KeyState& k = Keys();
  k.Down[VK_SHIFT] = mods & Qt::ShiftModifier;
  k.Down[VK_CONTROL] = mods & Qt::ControlModifier;
  k.Down[VK_MENU] = mods & Qt::AltModifier;
}

// Same resync for the three mouse buttons, taken from the buttons held at the time of the event.
void NoteButtons(Qt::MouseButtons buttons) {
  KeyState& k = Keys();
  k.Down[VK_LBUTTON] = buttons & Qt::LeftButton;
  k.Down[VK_RBUTTON] = buttons & Qt::RightButton;
  k.Down[VK_MBUTTON] = buttons & Qt::MiddleButton;
}

void NoteCursorPos(const QPoint& global) { Keys().Cursor = global; }

QPoint CurrentCursorPos() { return Keys().Cursor; }

// Built from the table, not from Qt, so a state installed by SetKeyboardState also shapes the key
// events that DefaultKey rebuilds.
Qt::KeyboardModifiers CurrentModifiers() {
  const KeyState& k = Keys();
  Qt::KeyboardModifiers m;
  if (k.Down[VK_SHIFT]) m |= Qt::ShiftModifier;
  if (k.Down[VK_CONTROL]) m |= Qt::ControlModifier;
  if (k.Down[VK_MENU]) m |= Qt::AltModifier;
  return m;
}

// The high bit marks down and the low bit marks toggled. Example: down and toggled gives 0x8001,
// which is negative as int16, so callers test "< 0" for down. Out-of-range codes give 0.
std::int16_t GetKeyState(int virtKey) {
  if (virtKey < 0 || virtKey > 255) return 0;
  const KeyState& k = Keys();
  std::uint16_t r = 0;
  if (k.Down[static_cast<std::size_t>(virtKey)]) r |= 0x8000;
  if (k.Toggled[static_cast<std::size_t>(virtKey)]) r |= 1;
  return static_cast<std::int16_t>(r);
}

// No separate asynchronous state is kept; this is the same table.
std::int16_t GetAsyncKeyState(int virtKey) { return GetKeyState(virtKey); }

// Each byte is 0x80 if the key is down, plus 0x01 if it is toggled. It reads the 256-entry arrays
// at every index of State, so State must hold at most 256 entries. It always returns true.
bool GetKeyboardState(TKeyboardState& State) {
  const KeyState& k = Keys();
  for (std::size_t i = 0; i < State.size(); ++i)
    State[i] = static_cast<std::uint8_t>((k.Down[i] ? 0x80 : 0) | (k.Toggled[i] ? 0x01 : 0));
  return true;
}

// The exact inverse of GetKeyboardState. It replaces both flags for every index, and
// ReleaseWaiting uses it to install a snapshot and later put the old state back.
bool SetKeyboardState(const TKeyboardState& State) {
  KeyState& k = Keys();
  for (std::size_t i = 0; i < State.size(); ++i) {
    k.Down[i] = (State[i] & 0x80) != 0;
    k.Toggled[i] = (State[i] & 0x01) != 0;
  }
  return true;
}

// Shift and Ctrl come from the table; Alt comes from the key data's alt bit, which KeyPress and
// KeyMessage set from Qt's modifiers.
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (keyData & KF_ALTDOWN_BIT) s.Include(ssAlt);
  return s;
}

// The mouse keys word carries no Alt flag, so Alt is read from the table.
TShiftState KeysToShiftState(unsigned keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// Only the three modifiers carry over; mouse-button members of the set are dropped.
Qt::KeyboardModifiers ToQtModifiers(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (s.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

// ---------------------------------------------------------------- key codes

namespace {

// One Qt key code paired with the virtual key it produces.
struct KeyPair {
  int Qt;
  Word Vk;
};

// Keys whose code does not follow from their character.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},       {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Space, VK_SPACE},      {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},        {Qt::Key_Select, VK_SELECT},    {Qt::Key_Printer, VK_PRINT},
    {Qt::Key_Execute, VK_EXECUTE},  {Qt::Key_Print, VK_SNAPSHOT},   {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Help, VK_HELP},        {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},     {Qt::Key_Super_R, VK_RWIN},     {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},      {Qt::Key_Equal, VK_OEM_PLUS},   {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},  {Qt::Key_Less, VK_OEM_COMMA},   {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},      {Qt::Key_Question, VK_OEM_2},   {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},  {Qt::Key_Bar, VK_OEM_5},        {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
    // shifted digits of a US keyboard
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
};

// Consulted only for keypad keys. It shares Qt codes with kKeys (asterisk, plus, minus, period,
// slash), so the keypad modifier decides which table answers.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

}  // namespace

// Checks in this order: keypad keys, computed ranges (letters, digits, F1 to F24), kKeys, then
// letters of other layouts. Example: Key_F5 gives VK_F1 + 4; Key_7 with the keypad modifier gives
// VK_NUMPAD0 + 7, and without it gives '7'. A result of 0 makes callers drop the key.
Word QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers mods) {
  if (mods & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Word>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    for (const KeyPair& k : kKeypad)
      if (k.Qt == qtKey) return k.Vk;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Word>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Word>('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyPair& k : kKeys)
    if (k.Qt == qtKey) return k.Vk;
  // A letter of another alphabet or layout: a key of its own, whose
  // character follows in WM_CHAR.
  if (qtKey > 0x7F && qtKey < 0x01000000) return 0xDF;
  return 0;
}

// The first match wins, so a virtual key shared by several Qt keys maps back to the earliest one
// listed. VK_TAB gives Key_Tab and VK_OEM_1 gives Key_Semicolon. The digit range is checked first,
// so the shifted-digit pairs are never used in this direction. Numpad digits come back as plain
// digit keys; DefaultKey adds the keypad modifier itself.
int VirtualKeyToQtKey(Word vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyPair& k : kKeypad)
    if (k.Vk == vk) return k.Qt;
  for (const KeyPair& k : kKeys)
    if (k.Vk == vk) return k.Qt;
  return 0;
}

TChar KeyEventChar(const QKeyEvent* e) {
  Qt::KeyboardModifiers mods = e->modifiers();
  bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  int key = e->key();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? 10 : 13;
    case Qt::Key_Backspace: return ctrl ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return ctrl ? 0 : 9;
    case Qt::Key_Escape: return 27;
    default: break;
  }
  if (ctrl && !alt) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<TChar>(key - Qt::Key_A + 1);
    switch (key) {
      case Qt::Key_BracketLeft: return 27;
      case Qt::Key_Backslash: return 28;
      case Qt::Key_BracketRight: return 29;
      default: return 0;
    }
  }
  QString t = e->text();
  if (t.isEmpty()) return 0;
  char32_t c = t.toUcs4().value(0);
  if (c < 32 || c == 127) return 0;
  return c;
}

// ---------------------------------------------------------------- the bridge

TControlBridge* TControlBridge::Of(const QWidget* w) {
  // The dynamic_cast finds only widgets that are also bridges. The const_cast is there because
  // callers get a mutable bridge back.
  return w ? dynamic_cast<TControlBridge*>(const_cast<QWidget*>(w)) : nullptr;
}

// Walks up from w to the first ancestor bridge that has a control, so an inner widget without a
// bridge resolves to the control that owns it. Returns null when no ancestor has one.
TControl* TControlBridge::ControlAt(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (TControlBridge* b = Of(w); b && b->Control()) return b->Control();
  return nullptr;
}

// Through the handler the application installs, so that an exception of any
// type is shown as the others are, also while no application object exists.
void HandleEscaped(TObject* sender) { ReportException(sender); }

// The native record is pushed before WindowProc so DefaultHandling can tell whether the message it
// is given is this very one, with the same address and unchanged fields, and replay e. Nested
// sends stack their records, and the record is popped once WindowProc returns.
void TControlBridge::Send(TControl* c, TMessage& m, QEvent* e, bool viewport) {
  DepthScope depth;
  natives_.push_back(Native{&m, m.Msg, m.WParam, m.LParam, e, viewport});
  Guarded(c, [&] { c->WindowProc(m); });
  natives_.pop_back();
}

// On a scroll area only viewport events belong to the client; the frame's own mouse and paint
// events stay with Qt.
bool TControlBridge::ClientEvent(bool viewport) {
  return viewport || !dynamic_cast<QAbstractScrollArea*>(Self());
}

// Keys and focus are taken only from the widget itself, never from its viewport. Focus events
// become WM_SETFOCUS or WM_KILLFOCUS, and their default handling replays the Qt event.
bool TControlBridge::TranslateKeyboard(QEvent* e, bool viewport) {
  if (viewport) return false;
  switch (e->type()) {
    case QEvent::KeyPress: KeyPress(static_cast<QKeyEvent*>(e)); break;
    case QEvent::KeyRelease: KeyRelease(static_cast<QKeyEvent*>(e)); break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      TMessage m{e->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, 0};
      Send(control_, m, e, false);
      return true;
    }
    default: return false;
  }
  // Accepting the key stops Qt from passing it on to the parent widget.
  e->accept();
  return true;
}

// Returns true when the event is consumed. Button and move events go through Mouse with client
// coordinates, while the wheel's LParam carries screen coordinates. The wheel's WParam keeps the
// vertical angle delta in its high word: -120 becomes 0xFF88 shifted left by 16.
bool TControlBridge::TranslateMouse(QEvent* e, bool viewport) {
  TControl* c = control_;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      if (!ClientEvent(viewport)) return false;
      Mouse(static_cast<QMouseEvent*>(e), viewport);
      e->accept();
      return true;
    case QEvent::Wheel: {
      if (!ClientEvent(viewport)) return false;
      auto* we = static_cast<QWheelEvent*>(e);
      QPoint g = we->globalPosition().toPoint();
      int delta = we->angleDelta().y();
      TMessage m{WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16),
                 MakeLParam(g.x(), g.y()), 0};
      Send(c, m, e, viewport);
      return true;
    }
    // Returning false lets Qt handle enter and leave too, after the control was told.
    case QEvent::Enter:
    case QEvent::Leave: {
      TMessage m{e->type() == QEvent::Enter ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0, 0};
      Send(c, m, nullptr, viewport);
      return false;
    }
    // A menu asked for by the keyboard is sent to the control. A mouse-triggered one is not sent
    // again. Both are accepted so Qt shows no menu of its own.
    case QEvent::ContextMenu: {
      if (!ClientEvent(viewport)) return false;
      auto* ce = static_cast<QContextMenuEvent*>(e);
      QPoint g = ce->globalPos();
      TMessage m{WM_CONTEXTMENU, 0, MakeLParam(g.x(), g.y()), 0};
      // The right button's release has asked for the menu already.
      if (ce->reason() != QContextMenuEvent::Mouse) Send(c, m, e, viewport);
      e->accept();
      return true;
    }
    default: return false;
  }
}

// Regions validated since the last paint are subtracted from what is painted; if nothing is left,
// the event is consumed unpainted. paintRegion_ and the painting_ counter describe the paint in
// progress. widgetPainted_ is cleared so DefaultHandling can record that the widget painted
// itself. The life token guards against WindowProc destroying the control. The border is drawn
// only when the control painted alone, on the widget itself rather than a viewport or top-level
// window.
bool TControlBridge::TranslatePaint(QPaintEvent* e, bool viewport) {
  if (!ClientEvent(viewport)) return false;
  TControl* c = control_;
  // What was validated since the last paint keeps its pixels.
  QRegion region = e->region();
  if (!validated_.isEmpty()) {
    region -= validated_;
    validated_ = QRegion();
    if (region.isEmpty()) return true;
  }
  paintRegion_ = region;
  ++painting_;
  widgetPainted_ = false;
  TMessage m{WM_PAINT, 0, 0, 0};
  auto alive = c->LifeToken();
  Send(c, m, e, viewport);
  if (*alive) {
    TControlCanvas::FreeHandles(c);
    // The control drew its client area itself: the border is the framework's.
    auto* wc = dynamic_cast<TWinControl*>(c);
    if (wc && !widgetPainted_ && !viewport && Client() == Self() && !Self()->isWindow())
      if (int b = wc->ChildOffset(); b > 0) PaintBorder(Self(), b);
  }
  --painting_;
  return true;
}

// Only a form's own window closes, activates, moves and sizes it.
bool TControlBridge::TranslateWindow(QEvent* e, bool viewport) {
  // Close becomes WM_CLOSE and is then ignored, so Qt never closes the window by itself and the
  // form decides. Activation is reported and then passed on. Size and position changes of a
  // top-level window call the form directly, without a native record, under a DepthScope.
  auto* form = dynamic_cast<TCustomForm*>(control_);
  if (!form || viewport) return false;
  switch (e->type()) {
    case QEvent::Close: {
      TMessage m{WM_CLOSE, 0, 0, 0};
      Send(form, m, e, false);
      e->ignore();
      return true;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      TMessage m{e->type() == QEvent::WindowActivate ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0, 0};
      Send(form, m, nullptr, false);
      return false;
    }
    case QEvent::Resize:
      if (Self()->isWindow()) {
        QSize s = Self()->size();
        DepthScope depth;
        Guarded(form, [&] { form->WindowResized(s.width(), s.height()); });
      }
      return false;
    case QEvent::Move:
      if (Self()->isWindow()) {
        QPoint pos = Self()->pos();  // the frame's place, as Left and Top give it
        DepthScope depth;
        Guarded(form, [&] { form->WindowMoved(pos.x(), pos.y()); });
      }
      return false;
    default: return false;
  }
}

// With no control everything stays with Qt. A true result means the bridge consumed the event and
// Qt's own handling is skipped.
bool TControlBridge::Translate(QEvent* e, bool viewport) {
  if (!control_) return false;
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // Every key comes to the control; the form finds its own shortcuts.
      e->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut: return TranslateKeyboard(e, viewport);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu: return TranslateMouse(e, viewport);
    case QEvent::Paint: return TranslatePaint(static_cast<QPaintEvent*>(e), viewport);
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Resize:
    case QEvent::Move: return TranslateWindow(e, viewport);
    default: return false;
  }
}

// Only windowed controls get keys. The order is: notification (CN_*), and a nonzero Result stops
// there; then the key message; then the same pair for the character. The life token is checked
// after each step because a handler may destroy the control. kd carries a repeat count of 1, the
// alt bit and, on auto-repeat, the repeat bit. Example: Alt+F sends CN_SYSKEYDOWN, then
// WM_SYSKEYDOWN with 'F'.
void TControlBridge::KeyPress(QKeyEvent* e) {
  auto* c = dynamic_cast<TWinControl*>(control_);
  if (!c) return;
  Qt::KeyboardModifiers mods = e->modifiers();
  NoteModifiers(mods);
  Word vk = QtKeyToVirtualKey(e->key(), mods);
  if (vk == 0) return;
  NoteKey(vk, true);
  bool alt = mods & Qt::AltModifier;
  LPARAM kd = 1 | (alt ? KF_ALTDOWN_BIT : 0) | (e->isAutoRepeat() ? KF_REPEAT_BIT : 0);
  auto alive = c->LifeToken();
  TMessage pre{alt ? CN_SYSKEYDOWN : CN_KEYDOWN, vk, kd, 0};
  Send(c, pre, nullptr, false);
  if (!*alive || pre.Result != 0) return;
  TMessage down{alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, kd, 0};
  Send(c, down, nullptr, false);
  if (!*alive) return;
  TChar ch = KeyEventChar(e);
  if (ch == 0) return;
  TMessage preChar{alt ? CN_SYSCHAR : CN_CHAR, ch, kd, 0};
  Send(c, preChar, nullptr, false);
  if (!*alive || preChar.Result != 0) return;
  TMessage chr{alt ? WM_SYSCHAR : WM_CHAR, ch, kd, 0};
  Send(c, chr, nullptr, false);
}

// Release sends CN_KEYUP, then WM_KEYUP or WM_SYSKEYUP; no character follows. kd always has the
// repeat bit and bit 31 set. Releasing Alt itself is a plain key up.
void TControlBridge::KeyRelease(QKeyEvent* e) {
  auto* c = dynamic_cast<TWinControl*>(control_);
  if (!c) return;
  Qt::KeyboardModifiers mods = e->modifiers();
  NoteModifiers(mods);
  Word vk = QtKeyToVirtualKey(e->key(), mods);
  if (vk == 0) return;
  NoteKey(vk, false);
  // The modifier keys themselves are up once released.
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) Keys().Down[vk] = false;
  bool alt = (mods & Qt::AltModifier) && vk != VK_MENU;
  LPARAM kd = 1 | (alt ? KF_ALTDOWN_BIT : 0) | KF_REPEAT_BIT | (LPARAM{1} << 31);
  auto alive = c->LifeToken();
  TMessage pre{CN_KEYUP, vk, kd, 0};
  Send(c, pre, nullptr, false);
  if (!*alive || pre.Result != 0) return;
  TMessage up{alt ? WM_SYSKEYUP : WM_KEYUP, vk, kd, 0};
  Send(c, up, nullptr, false);
}

// With capture held by another control, that control gets the message in its own client
// coordinates, computed from the screen point. Otherwise the local point is shifted by the
// control's client offset (its border), except on a viewport, whose coordinates already start at
// the client area.
void TControlBridge::Mouse(QMouseEvent* e, bool viewport) {
  NoteModifiers(e->modifiers());
  NoteButtons(e->buttons());
  QWidget* ew = viewport ? Client() : Self();
  QPoint local = e->position().toPoint();
  QPoint g = ew->mapToGlobal(local);
  NoteCursorPos(g);
  TControl* target = control_;
  TPoint client;
  TControl* cap = GetCaptureControl();
  if (cap && cap != control_) {
    target = cap;
    client = cap->ScreenToClient({g.x(), g.y()});
  } else {
    TPoint off;
    if (!viewport)
      if (auto* wc = dynamic_cast<TWinControl*>(control_)) off = wc->ClientOffset();
    client = {local.x() - off.X, local.y() - off.Y};
  }
  // The message id is derived from the button: base for a press, base+1 for a release, base+2 for
  // a double click. Example: a right release gives WM_RBUTTONDOWN+1. NoButton on moves falls to
  // the left base, but a move keeps WM_MOUSEMOVE.
  unsigned base = 0;
  switch (e->button()) {
    case Qt::RightButton: base = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
    default: base = WM_LBUTTONDOWN; break;
  }
  unsigned msg = WM_MOUSEMOVE;
  switch (e->type()) {
    case QEvent::MouseButtonPress: msg = base; break;
    case QEvent::MouseButtonRelease: msg = base + 1; break;
    case QEvent::MouseButtonDblClick: msg = base + 2; break;
    default: break;
  }
  WPARAM keys = 0;
  if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
  if (e->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  TMessage m{msg, keys, MakeLParam(client.X, client.Y), 0};
  // Counted before dispatch so a modal loop started inside the handler can be detected afterwards.
  const unsigned modals = TModalScope::Started();
  if (target == control_) {
    Send(target, m, e, viewport);
  } else {
    DepthScope depth;
    Guarded(target, [&] { target->WindowProc(m); });
  }
  // A modal loop that ran inside a press took its release: the capture the
  // press set would wait for it for ever.
  bool press = msg != WM_MOUSEMOVE && msg != base + 1;
  if (press && modals != TModalScope::Started() && GetCaptureControl() == target) SetCaptureControl(nullptr);
}

// Key and mouse messages go to their own helpers. For others, "same" holds only when the top
// native record is this exact message with unchanged fields; a changed or foreign message never
// replays the original event. WM_PAINT without its event schedules a repaint. WM_CONTEXTMENU and
// WM_CLOSE do nothing, keeping Qt's own menu and closing out.
void TControlBridge::DefaultHandling(TMessage& m) {
  if (!control_) return;
  if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
    DefaultKey(m);
    return;
  }
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    DefaultMouse(m);
    return;
  }
  const Native* n = natives_.empty() ? nullptr : &natives_.back();
  bool same = n && n->Msg == &m && n->Id == m.Msg && n->W == m.WParam && n->L == m.LParam && n->Event;
  switch (m.Msg) {
    case WM_PAINT:
      if (same) {
        widgetPainted_ = true;
        BaseEvent(n->Event, n->Viewport);
      } else {
        Self()->update();
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (same) BaseEvent(n->Event, false);
      return;
    case WM_CONTEXTMENU:
    case WM_CLOSE: return;
    default:
      if (same) BaseEvent(n->Event, n->Viewport);
      return;
  }
}

// Rebuilds a Qt key event from the message and hands it to the base class. Modifiers come from the
// table plus the message's alt bit. Key-up messages always carry the repeat bit, so auto-repeat is
// read only from presses.
bool TControlBridge::DefaultKey(TMessage& m) {
  Qt::KeyboardModifiers mods = CurrentModifiers();
  if (m.KeyData() & KF_ALTDOWN_BIT) mods |= Qt::AltModifier;
  bool autoRepeat = (m.KeyData() & KF_REPEAT_BIT) != 0 && m.Msg != WM_KEYUP && m.Msg != WM_SYSKEYUP;
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      Word vk = m.CharCode();
      // These keys act through the character that follows them.
      if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) return true;
      if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && vk >= 'A' && vk <= 'Z') return true;
      int qk = VirtualKeyToQtKey(vk);
      if (qk == 0) return true;
      // The virtual keys from VK_NUMPAD0 through VK_DIVIDE form the keypad block.
      if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) mods |= Qt::KeypadModifier;
      QKeyEvent ev(QEvent::KeyPress, qk, mods, QString(), autoRepeat);
      BaseEvent(&ev, false);
      return true;
    }
    // The reverse of KeyEventChar. 10 becomes Ctrl+Return, 127 becomes Ctrl+Backspace, and 1 to 26
    // become Ctrl+letter (3 gives Key_C). 27 becomes Escape before the letter range is reached.
    // Any other character goes out as Key_unknown with only Shift, carrying the character as text.
    case WM_CHAR: {
      auto ch = static_cast<char32_t>(m.WParam);
      int qk = Qt::Key_unknown;
      Qt::KeyboardModifiers cm = mods & Qt::ShiftModifier;
      switch (ch) {
        case 8: qk = Qt::Key_Backspace; break;
        case 9: qk = (mods & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab; break;
        case 10:
          qk = Qt::Key_Return;
          cm |= Qt::ControlModifier;
          break;
        case 13: qk = Qt::Key_Return; break;
        case 27: qk = Qt::Key_Escape; break;
        case 127:
          qk = Qt::Key_Backspace;
          cm |= Qt::ControlModifier;
          break;
        default:
          if (ch >= 1 && ch <= 26) {
            qk = Qt::Key_A + static_cast<int>(ch) - 1;
            cm |= Qt::ControlModifier;
          }
          break;
      }
      QString text = QString::fromUcs4(&ch, 1);
      QKeyEvent ev(QEvent::KeyPress, qk, cm, text, autoRepeat);
      BaseEvent(&ev, false);
      return true;
    }
    // A release carries no text; a key with no Qt code is dropped.
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      int qk = VirtualKeyToQtKey(m.CharCode());
      if (qk == 0) return true;
      QKeyEvent ev(QEvent::KeyRelease, qk, mods, QString());
      BaseEvent(&ev, false);
      return true;
    }
    default: return true;  // WM_SYSCHAR: nothing of its own
  }
}

// Replays the native event when this message is the one it came from. Otherwise it builds a mouse
// event from the message: on a scroll area the point is relative to the viewport; elsewhere the
// client offset is added back. Other messages, such as a wheel without its event, do nothing.
bool TControlBridge::DefaultMouse(TMessage& m) {
  const Native* n = natives_.empty() ? nullptr : &natives_.back();
  if (n && n->Msg == &m && n->Id == m.Msg && n->W == m.WParam && n->L == m.LParam && n->Event) {
    BaseEvent(n->Event, n->Viewport);
    return true;
  }
  bool scrolling = dynamic_cast<QAbstractScrollArea*>(Self()) != nullptr;
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (m.Msg) {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case WM_RBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::RightButton; break;
    case WM_MBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::MiddleButton; break;
    case WM_MBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::MiddleButton; break;
    case WM_MBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::MiddleButton; break;
    case WM_MOUSEMOVE: break;
    default: return true;  // the wheel without its event
  }
  Qt::MouseButtons buttons;
  if (m.Keys() & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (m.Keys() & MK_RBUTTON) buttons |= Qt::RightButton;
  if (m.Keys() & MK_MBUTTON) buttons |= Qt::MiddleButton;
  Qt::KeyboardModifiers mods;
  if (m.Keys() & MK_SHIFT) mods |= Qt::ShiftModifier;
  if (m.Keys() & MK_CONTROL) mods |= Qt::ControlModifier;
  TPoint off;
  if (!scrolling)
    if (auto* wc = dynamic_cast<TWinControl*>(control_)) off = wc->ClientOffset();
  QPointF local(m.XPos() + off.X, m.YPos() + off.Y);
  QWidget* ew = scrolling ? Client() : Self();
  QPointF global = ew->mapToGlobal(local);
  QMouseEvent ev(type, local, global, button, buttons, mods);
  BaseEvent(&ev, scrolling);
  return true;
}

// ---------------------------------------------------------------- painting

void PaintBorder(QWidget* w, int Extent) {
  // A painter on the widget itself; PaintBorder is called from TranslatePaint while the paint
  // event is still running.
  QPainter p(w);
  // A line edit's frame is the one its style draws, as on the edits beside it.
  if (auto* e = qobject_cast<QLineEdit*>(w); e && e->hasFrame()) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->contentsRect();
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    // Clips to a ring Extent pixels wide, so the style's panel only draws over the border and
    // leaves the client's pixels.
    p.setClipRegion(QRegion(w->rect()) - QRegion(w->rect().adjusted(Extent, Extent, -Extent, -Extent)));
    e->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, e);
    return;
  }
  // r and b are the coordinates of the last column and row. Each edge call draws the top and left
  // lines in one colour and the bottom and right lines in another, inset pixels in from the edge.
  int r = w->width() - 1, b = w->height() - 1;
  auto edge = [&](int inset, TColor topLeft, TColor bottomRight) {
    p.setPen(ToQColor(topLeft));
    p.drawLine(inset, b - inset, inset, inset);
    p.drawLine(inset, inset, r - inset, inset);
    p.setPen(ToQColor(bottomRight));
    p.drawLine(r - inset, inset, r - inset, b - inset);
    p.drawLine(r - inset, b - inset, inset, b - inset);
  };
  // Two or more pixels give a sunken 3D edge of two rings; thinner borders get one frame-coloured
  // line.
  if (Extent >= 2) {
    edge(0, clBtnShadow, clBtnHighlight);
    edge(1, cl3DDkShadow, cl3DLight);
  } else {
    edge(0, clWindowFrame, clWindowFrame);
  }
}

// Moves the painter's origin to the client area and clips to it, so client drawing starts inside
// the border. Example: an offset of (2,2) with a 100x50 client translates by 2,2 and clips to
// 0,0,100,50. Controls with a viewport, or with no offset, are left as they are.
void PrepareClientPainter(QPainter& p, const TControl* c) {
  auto* wc = dynamic_cast<const TWinControl*>(c);
  // A client widget of its own (a viewport) starts where the client area does.
  if (!wc || ClientWidgetOf(c) != WidgetOf(c)) return;
  TPoint off = wc->ClientOffset();
  if (off.X <= 0 && off.Y <= 0) return;
  TRect r = wc->ClientRect();
  p.translate(off.X, off.Y);
  p.setClipRect(0, 0, r.Width(), r.Height());
}

// ---------------------------------------------------------------- editing in place

TInPlaceEdit::TInPlaceEdit(TWinControl* Control, QWidget* parent, const QFont& font, const TRect& Label,
                           int ClientWidth, const std::string& text, TFinish finish)
    : QLineEdit(parent), control_(Control), finish_(std::move(finish)) {
  setFont(font);
  setText(ToQString(text));
  // The editor is the label's width plus 24, at least 60, but never wider than the room right of
  // the label, with a floor of 20. Example: Left 300, Width 40, ClientWidth 320 gives min(64, 20)
  // = 20.
  int width = std::max(Label.Width() + 24, 60);
  width = std::min(width, std::max(20, ClientWidth - Label.Left));
  // One pixel taller above and below the label.
  setGeometry(Label.Left, Label.Top - 1, width, Label.Height() + 2);
  selectAll();
  show();
  // Focus is needed so typing reaches the editor and a later FocusOut can end the edit.
  setFocus(Qt::OtherFocusReason);
}

// finish_ is cleared first so the focus loss that hiding can bring calls nothing. deleteLater
// defers destruction because Dismiss can run inside the editor's own event handling.
void TInPlaceEdit::Dismiss() {
  finish_ = nullptr;
  hide();
  deleteLater();
}

// Return and Enter commit and Escape cancels, both asking for focus to go back to the control. A
// focus loss commits without moving focus. finish_ is copied into f before the call because the
// callback dismisses the editor, which clears finish_.
bool TInPlaceEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Alt makes an accelerator of a key, never text: the owner's form finds it.
    const Qt::KeyboardModifiers mods = k->modifiers();
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
      // Forwarded to the owner's widget and consumed, so the key goes to the owner instead of the
      // edit's text.
      if (control_ && control_->HandleAllocated()) QCoreApplication::sendEvent(WidgetOf(control_), e);
      return true;
    }
  }
  if (e->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      if (TFinish f = finish_) f(key == Qt::Key_Escape, true);
      return true;
    }
  } else if (e->type() == QEvent::FocusOut) {
    if (TFinish f = finish_) f(false, false);
  }
  return QLineEdit::event(e);
}

TLabelEditing::TLabelEditing(TWinControl* Control) : control_(Control) {}

// Dismissed only while windows still exist; the editor is a child widget of Parent.
TLabelEditing::~TLabelEditing() {
  if (editor_ && !WindowsAbandoned()) editor_->Dismiss();
}

// The callback captures this, so the editor must not outlive the TLabelEditing; the destructor
// dismisses it. It runs Finish under Guarded and, when asked, gives focus back to the control's
// widget.
void TLabelEditing::Start(QWidget* Parent, const TRect& Label, const std::string& Text, TDone Done) {
  done_ = std::move(Done);
  editor_ = new TInPlaceEdit(control_, Parent, control_->Font()->QtFont(), Label, control_->ClientWidth(), Text,
                             [this](bool cancel, bool restore) {
                               Guarded(control_, [&] {
                                 Finish(cancel);
                                 if (restore && control_->HandleAllocated())
                                   WidgetOf(control_)->setFocus(Qt::OtherFocusReason);
                               });
                             });
}

// editor_ is cleared before anything else, so a re-entrant call, such as from the focus loss that
// Dismiss can cause, returns at once. The text is read before dismissing. done_ is moved out
// before it is called, so Done may start another edit.
void TLabelEditing::Finish(bool Cancel) {
  if (!editor_) return;
  TInPlaceEdit* ed = editor_;
  editor_ = nullptr;
  std::string text = ed->Text();
  ed->Dismiss();
  TDone done = std::move(done_);
  if (done) done(Cancel, text);
}

// The timer is created lazily and is single-shot. Each call drops the previous connection and
// restarts the timer, so only the last action requested within one double-click interval runs.
void TLabelEditing::Later(std::function<void()> Edit) {
  auto* t = static_cast<QTimer*>(timer_.get());
  if (!t) {
    EnsureQtApplication();
    timer_ = std::make_unique<QTimer>();
    t = static_cast<QTimer*>(timer_.get());
    t->setSingleShot(true);
  }
  QObject::disconnect(t, &QTimer::timeout, nullptr, nullptr);
  QObject::connect(t, &QTimer::timeout, t, [this, Edit = std::move(Edit)] { Guarded(control_, Edit); });
  t->start(QApplication::doubleClickInterval());
}

// Cancels a pending action; the connection stays but does not fire.
void TLabelEditing::Stop() {
  if (auto* t = static_cast<QTimer*>(timer_.get())) t->stop();
}

// A client edge wins over a plain border: a sunken two-pixel panel. WS_BORDER gives a one-pixel
// plain box, and neither gives no frame.
void ApplyFrameStyle(QFrame* Frame, const TCreateParams& Params) {
  if (Params.ExStyle & WS_EX_CLIENTEDGE) {
    Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Frame->setLineWidth(2);
  } else if (Params.Style & WS_BORDER) {
    Frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    Frame->setLineWidth(1);
  } else {
    Frame->setFrameStyle(QFrame::NoFrame);
  }
}

// ---------------------------------------------------------------- palette

void ApplyPaletteColors(QWidget* w, TColor background, TColor text, bool fillBackground) {
  // Text colours are set for the Active and Inactive groups only. The background colour is set for
  // every group, and auto-fill makes Qt paint it before the widget draws.
  QPalette p = w->palette();
  QColor fg = ToQColor(text);
  // Disabled controls keep the style's greyed text.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::WindowText, fg);
    p.setColor(g, QPalette::Text, fg);
    p.setColor(g, QPalette::ButtonText, fg);
  }
  if (fillBackground) {
    p.setColor(QPalette::Window, ToQColor(background));
    w->setAutoFillBackground(true);
  }
  w->setPalette(p);
}

// Base, the fill behind text entry, is set for every group; the text colour is set only for Active
// and Inactive, as in ApplyPaletteColors.
void ApplyBaseColors(QWidget* w, TColor base, TColor text) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, ToQColor(base));
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, ToQColor(text));
  w->setPalette(p);
}

}  // namespace fw

// ---------------------------------------------------------------- posted and waiting messages
//
// Posted messages are Qt events to the post office. Posted key messages, and
// what a look at the waiting keys takes from the window system (typed keys,
// other input, timers, paints), wait in one list of their own, in the order
// they came, until the post office releases them when the loop runs.

namespace fw {

namespace {

// Two event types registered once, during static initialization: one carries a posted message, the
// other releases the waiting list.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kReleaseWaiting = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds a weak life token of the target, so a message to a destroyed control is dropped. The copy
// constructor lets TLookFilter post a fresh copy of an event it intercepts.
class TPostedMessage : public QEvent {
public:
  TPostedMessage(TWinControl* c, const TMessage& m) : QEvent(kPostedMessage), Control(c), Alive(c->LifeToken()), Message(m) {}
  TPostedMessage(const TPostedMessage& other) : QEvent(other), Control(other.Control), Alive(other.Alive), Message(other.Message) {}
  TPostedMessage& operator=(const TPostedMessage&) = delete;
  TWinControl* Control;
  std::weak_ptr<const bool> Alive;
  TMessage Message;
};

// An expired or false token means the control is gone, and the message is dropped. Delivery is
// synchronous through Perform, counted as one dispatch.
void Deliver(TWinControl* Control, const std::weak_ptr<const bool>& Alive, TMessage m) {
  auto alive = Alive.lock();
  if (!alive || !*alive) return;
  DepthScope depth;
  Guarded(Control, [&] { Control->Perform(m.Msg, m.WParam, m.LParam); });
}

// Something that waits for the loop: a posted key message (Control), or an
// event the window system sent while the program looked at its keys (Event,
// for Target). Key is set for both kinds of key.
struct TWaiting {
  // Key entries are what PeekKeyMessages reports and what RemoveKeyMessage counts.
  std::optional<TWaitingMessage> Key;
  std::optional<TKeyboardState> KeyState;  // installed while a posted key is handled
  // Control and Alive are set only for posted key messages. Target is a QPointer, so it reads null
  // once its object is deleted, and the kept event is then dropped.
  TWinControl* Control = nullptr;
  std::weak_ptr<const bool> Alive;
  QPointer<QObject> Target;
  std::unique_ptr<QEvent> Event;
};

// Items keeps arrival order. ReleasePosted keeps at most one release event queued. Looking stops a
// nested PeekKeyMessages from pumping events again.
struct TWaitingList {
  std::list<TWaiting> Items;
  bool ReleasePosted = false;
  int Looking = 0;
};

TWaitingList& Waiting() {
  static TWaitingList list;
  return list;
}

// Delivers posted messages to the controls that still exist, and releases
// what waited.
class TPostOffice : public QObject {
public:
  bool event(QEvent* e) override;
};

// Created on first use in the application's thread and parented to the application, so it dies
// with it. The destroyed signal resets the pointer, so a later call builds a new office.
TPostOffice* PostOffice() {
  static TPostOffice* office = nullptr;
  if (!office) {
    EnsureQtApplication();
    office = new TPostOffice;
    office->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { office = nullptr; });
    office->setParent(QCoreApplication::instance());
  }
  return office;
}

// Queues one release event; more items before it runs join the same release.
void PostRelease() {
  if (Waiting().ReleasePosted) return;
  Waiting().ReleasePosted = true;
  QCoreApplication::postEvent(PostOffice(), new QEvent(kReleaseWaiting));
}

// The flag is cleared first so anything queued during delivery posts a new release. The list is
// moved out so handlers can add items without disturbing this loop; those items wait for the next
// release. A posted key with a snapshot runs with that keyboard state installed, and the scope
// exit restores the current state even if delivery throws.
void ReleaseWaiting() {
  Waiting().ReleasePosted = false;
  std::list<TWaiting> items = std::move(Waiting().Items);
  Waiting().Items.clear();
  DepthScope depth;
  for (TWaiting& w : items) {
    if (w.Event) {
      if (w.Target) QCoreApplication::sendEvent(w.Target, w.Event.get());
    } else {
      const TWaitingMessage& k = *w.Key;
      if (!w.KeyState) {
        Deliver(w.Control, w.Alive, TMessage{k.Msg, k.WParam, k.LParam, 0});
        continue;
      }
      TKeyboardState now;
      GetKeyboardState(now);
      SetKeyboardState(*w.KeyState);
      TScopeExit back([&now] { SetKeyboardState(now); });
      Deliver(w.Control, w.Alive, TMessage{k.Msg, k.WParam, k.LParam, 0});
    }
  }
}

// Only the two custom event types are handled here; anything else goes to QObject.
bool TPostOffice::event(QEvent* e) {
  if (e->type() == kReleaseWaiting) {
    ReleaseWaiting();
    return true;
  }
  if (e->type() != kPostedMessage) return QObject::event(e);
  auto* pm = static_cast<TPostedMessage*>(e);
  Deliver(pm->Control, pm->Alive, pm->Message);
  return true;
}

// While the program looks at its keys: what the window system and the event
// loop hand out is kept for later instead of being handled, except what only
// Qt itself handles (window geometry, deferred calls).
class TLookFilter : public QObject {
public:
  // Events for the post office are consumed and posted again as new copies, so they run after the
  // look. Shortcut checks are accepted so no shortcut fires on a kept key. Keys are kept with
  // their message; timers wait once per timer id; successive moves to one object keep only the
  // latest. Other input, update and expose events are kept too. Everything else passes through.
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (o == PostOffice()) {
      if (t == kPostedMessage) {
        QCoreApplication::postEvent(o, new TPostedMessage(*static_cast<TPostedMessage*>(e)));
        return true;
      }
      if (t == kReleaseWaiting) {
        QCoreApplication::postEvent(o, new QEvent(kReleaseWaiting));
        return true;
      }
      return false;
    }
    if (t == QEvent::ShortcutOverride) {
      // The key itself follows; no shortcut acts on it now.
      e->accept();
      return true;
    }
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
      Keep(o, e, KeyMessage(o, static_cast<QKeyEvent*>(e)));
      return true;
    }
    if (t == QEvent::Timer) {
      // A timer waits once, however often it comes due meanwhile.
      int id = static_cast<QTimerEvent*>(e)->timerId();
      for (const TWaiting& w : Waiting().Items)
        if (w.Target == o && w.Event && w.Event->type() == QEvent::Timer &&
            static_cast<QTimerEvent*>(w.Event.get())->timerId() == id)
          return true;
      Keep(o, e, std::nullopt);
      return true;
    }
    if (t == QEvent::MouseMove && !Waiting().Items.empty()) {
      // Moves coalesce: the last one stands for those before it.
      TWaiting& last = Waiting().Items.back();
      if (last.Target == o && last.Event && last.Event->type() == QEvent::MouseMove) {
        last.Event.reset(e->clone());
        return true;
      }
    }
    if (e->isInputEvent() || t == QEvent::UpdateRequest || t == QEvent::UpdateLater ||
        t == QEvent::Expose) {
      Keep(o, e, std::nullopt);
      return true;
    }
    return false;
  }

private:
  // The event is cloned because Qt owns and deletes the original once the filter returns.
  static void Keep(QObject* o, QEvent* e, std::optional<TWaitingMessage> key) {
    TWaiting w;
    w.Key = key;
    w.Target = o;
    w.Event.reset(e->clone());
    Waiting().Items.push_back(std::move(w));
    PostRelease();
  }

  // The message a typed key makes, addressed to the control with the focus.
  static TWaitingMessage KeyMessage(QObject* o, const QKeyEvent* e) {
    // A key aimed at a top-level window or a non-widget is addressed to the focus widget. With no
    // control there, the handle is 0. Presses become key-down or sys-key-down messages; releases
    // set the repeat bit and bit 31, as KeyRelease does.
    auto* widget = qobject_cast<QWidget*>(o);
    if (!widget || widget->isWindow()) widget = QApplication::focusWidget();
    auto* control = dynamic_cast<TWinControl*>(TControlBridge::ControlAt(widget));
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    const Word vk = QtKeyToVirtualKey(e->key(), e->modifiers());
    TWaitingMessage m{control ? control->Handle() : 0, 0, vk, 1 | (alt ? KF_ALTDOWN_BIT : 0)};
    if (e->type() == QEvent::KeyPress) {
      m.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
      if (e->isAutoRepeat()) m.LParam |= KF_REPEAT_BIT;
    } else {
      m.Msg = alt && vk != VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
      m.LParam |= KF_REPEAT_BIT | (LPARAM{1} << 31);
    }
    return m;
  }
};

// True for the whole range from WM_KEYFIRST to WM_KEYLAST, character messages included.
bool IsKeyMessage(unsigned Msg) { return Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST; }

}  // namespace

// An unknown handle gives false. Key messages join the waiting list so they keep order with
// intercepted keys and show up in PeekKeyMessages; others become events for the post office. True
// means queued, not delivered.
bool PostMessage(HWND Wnd, unsigned Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* c = FindControl(Wnd);
  if (!c) return false;
  if (IsKeyMessage(Msg)) {
    TWaiting w;
    w.Key = TWaitingMessage{Wnd, Msg, WParam, LParam};
    w.Control = c;
    w.Alive = c->LifeToken();
    Waiting().Items.push_back(std::move(w));
    PostRelease();
    return true;
  }
  QCoreApplication::postEvent(PostOffice(), new TPostedMessage(c, TMessage{Msg, WParam, LParam, 0}));
  return true;
}

// Like posting a key message, but State is installed as the keyboard table while it is delivered.
// Non-key messages are refused.
bool PostKeyMessage(HWND Wnd, unsigned Msg, WPARAM WParam, LPARAM LParam, const TKeyboardState& State) {
  TWinControl* c = FindControl(Wnd);
  if (!c || !IsKeyMessage(Msg)) return false;
  TWaiting w;
  w.Key = TWaitingMessage{Wnd, Msg, WParam, LParam};
  w.KeyState = State;
  w.Control = c;
  w.Alive = c->LifeToken();
  Waiting().Items.push_back(std::move(w));
  PostRelease();
  return true;
}

// Only at the outermost call and with a GUI application: it installs the filter and pumps pending
// events once, so waiting input lands in the list instead of being handled. It then returns the
// key entries in order. Their indexes match RemoveKeyMessage, since both count only entries with a
// key.
std::vector<TWaitingMessage> PeekKeyMessages() {
  TWaitingList& list = Waiting();
  if (list.Looking == 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ++list.Looking;
    TScopeExit done([&list] { --list.Looking; });
    TLookFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    TScopeExit remove([&filter] { QCoreApplication::instance()->removeEventFilter(&filter); });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  std::vector<TWaitingMessage> keys;
  for (const TWaiting& w : list.Items)
    if (w.Key) keys.push_back(*w.Key);
  return keys;
}

// Removes the first Escape key-down and the first Escape key-up after it. The later index goes
// first so the earlier one stays valid. Example: [A down, Esc down, A up, Esc up] removes 3, then
// 1.
bool TakeEscapeKey() {
  const std::vector<TWaitingMessage> keys = PeekKeyMessages();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].Msg != WM_KEYDOWN || keys[i].WParam != VK_ESCAPE) continue;
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (keys[j].Msg == WM_KEYUP && keys[j].WParam == VK_ESCAPE) {
        RemoveKeyMessage(j);
        break;
      }
    RemoveKeyMessage(i);
    return true;
  }
  return false;
}

// Index counts only key entries, so an intercepted event that is not a key is skipped. Erasing
// discards its kept event.
bool RemoveKeyMessage(std::size_t Index) {
  for (auto it = Waiting().Items.begin(); it != Waiting().Items.end(); ++it) {
    if (!it->Key) continue;
    if (Index-- == 0) {
      Waiting().Items.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace fw
