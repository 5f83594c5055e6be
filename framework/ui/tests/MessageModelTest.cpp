/*
 * Tests how the framework turns Qt input and focus changes into its own messages and events. The
 * fixture builds a form with two edits whose key handlers append "<Name> <event> <code>" lines to
 * a shared log, and each test compares that log with the expected sequence. The tests cover the
 * order of key down, press and up, and the virtual keys and characters a key produces. They also
 * cover swallowed keys, the Tab pre-pass, exit handlers that throw, peeking at waiting key
 * messages, cancel-mode notices and stale window handles.
 */
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Exceptions.h"
#include "StdCtrls.h"
#include "UiTest.h"

namespace fw::test {
namespace {

// A form with two edits; the log records what the controls hear.
class MessageModelTest : public UiTest {
protected:
  // The form owns both edits, since each is created with the form as owner, and the unique_ptr
  // owns the form. Each edit logs its key code as a decimal number, so pressing "a" logs "Edit1
  // down 65".
  MessageModelTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(100, 100, 300, 200);
    edit1 = new TEdit(form.get());
    edit1->SetName("Edit1");
    edit1->SetParent(form.get());
    edit1->SetBounds(10, 10, 120, 24);
    edit2 = new TEdit(form.get());
    edit2->SetName("Edit2");
    edit2->SetParent(form.get());
    edit2->SetBounds(10, 50, 120, 24);
    for (TEdit* e : {edit1, edit2}) {
      e->OnKeyDown = [this](TObject* s, Word& k, TShiftState) { Log(s, "down " + std::to_string(k)); };
      e->OnKeyPress = [this](TObject* s, TChar& k) { Log(s, "press " + std::to_string(k)); };
      e->OnKeyUp = [this](TObject* s, Word& k, TShiftState) { Log(s, "up " + std::to_string(k)); };
    }
  }
  // The static_cast assumes every sender is a named TComponent; each entry reads "<Name> <what>".
  void Log(TObject* sender, const std::string& what) {
    log.push_back(static_cast<TComponent*>(sender)->Name() + " " + what);
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    // A failed ASSERT inside this void helper ends only the helper, and the calling test goes on.
    ASSERT_TRUE(PumpUntil([c] { return c->Focused(); }));
  }

  std::unique_ptr<TForm> form;
  TEdit* edit1;
  TEdit* edit2;
  std::vector<std::string> log;
};

TEST_F(MessageModelTest, KeyDownPressUpInOrderThenTheWidgetActs) {
  ShowActive(form.get());
  Focus(edit1);
  Key(WidgetOf(edit1), Qt::Key_A, Qt::NoModifier, "a");
  // The key down and key up carry the virtual key 65, while the press carries the character 97 for
  // lowercase a. The widget acts only after all three, so the text becomes "a".
  EXPECT_EQ(log, (std::vector<std::string>{"Edit1 down 65", "Edit1 press 97", "Edit1 up 65"}));
  EXPECT_EQ(edit1->Text(), "a");
}

// The virtual key and the character of a key press, as KeyDown and KeyPress see them.
TEST_F(MessageModelTest, VirtualKeysAndCharacters) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    Word vk;
    TChar ch;  // 0: no character follows
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 'A', 'a'},
      {Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A'},
      {Qt::Key_5, Qt::KeypadModifier, "5", 101, '5'},
      {Qt::Key_0, Qt::KeypadModifier, "0", 96, '0'},
      {Qt::Key_9, Qt::KeypadModifier, "9", 105, '9'},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", '1', '!'},
      {Qt::Key_V, Qt::ControlModifier, "\x16", 'V', 22},
      {Qt::Key_F2, Qt::NoModifier, "", VK_F2, 0},
      {Qt::Key_Left, Qt::NoModifier, "", VK_LEFT, 0},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, 8},
      {Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, 13},
  };
  ShowActive(form.get());
  Focus(edit1);
  for (const Case& c : cases) {
    // Both values restart at 0 on each round, so a key with no character, such as F2 or Left,
    // matches an expected character of 0 only because KeyPress never fires.
    Word vk = 0;
    TChar ch = 0;
    // The handlers are replaced on every round and capture the round's locals by reference, which
    // holds because they run only inside the Key call below.
    edit1->OnKeyDown = [&](TObject*, Word& k, TShiftState) { vk = k; };
    edit1->OnKeyPress = [&](TObject*, TChar& k) {
      ch = k;
      k = 0;
    };
    Key(WidgetOf(edit1), c.key, c.mods, QString::fromUtf8(c.text));
    EXPECT_EQ(vk, c.vk) << "key " << c.key;
    EXPECT_EQ(ch, c.ch) << "key " << c.key;
  }
}

TEST_F(MessageModelTest, ASwallowedKeyDownStillGivesItsCharacter) {
  ShowActive(form.get());
  Focus(edit1);
  // Zeroing k in KeyDown does not stop the character: "press 98" is still logged and the text
  // becomes "b".
  edit1->OnKeyDown = [this](TObject* s, Word& k, TShiftState) {
    Log(s, "down " + std::to_string(k));
    k = 0;
  };
  Key(WidgetOf(edit1), Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(log, (std::vector<std::string>{"Edit1 down 66", "Edit1 press 98", "Edit1 up 66"}));
  EXPECT_EQ(edit1->Text(), "b");
  // A swallowed navigation key does not reach the widget.
  edit1->SetSelStart(1);
  // Home would move the caret to 0, so a SelStart still at 1 shows that the widget never acted on
  // the swallowed key.
  Key(WidgetOf(edit1), Qt::Key_Home);
  EXPECT_EQ(edit1->SelStart(), 1);
}

// Answers the pre-pass for Tab itself, so the form never sees it.
class TTabKeeper : public TEdit {
  FW_CLASS(TTabKeeper, TEdit)
public:
  using TEdit::TEdit;
  // CN_KEYDOWN is the pre-pass that the form may claim. Setting Result to 0 and returning without
  // calling the base keeps Tab from being used for navigation. Every other message still goes to
  // TEdit::Dispatch.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_KEYDOWN && m.CharCode() == VK_TAB) {
      m.Result = 0;  // not the form's: the control gets it as a key
      return;
    }
    TEdit::Dispatch(m);
  }
};

TEST_F(MessageModelTest, TabMovesOnUnlessThePrePassKeepsIt) {
  ShowActive(form.get());
  Focus(edit1);
  Key(WidgetOf(edit1), Qt::Key_Tab, Qt::NoModifier, "\t");
  // The form handles Tab during the pre-pass, so Edit1 logs neither a down nor a press.
  EXPECT_TRUE(PumpUntil([this] { return edit2->Focused(); }));
  EXPECT_EQ(form->ActiveControl(), edit2);
  // The form took the key down; the release goes where the focus is now.
  EXPECT_EQ(log, (std::vector<std::string>{"Edit2 up 9"}));
  log.clear();

  auto* keeper = new TTabKeeper(form.get());
  keeper->SetParent(form.get());
  keeper->SetBounds(10, 90, 120, 24);
  keeper->SetName("Keeper");
  keeper->OnKeyDown = [this](TObject* s, Word& k, TShiftState) { Log(s, "down " + std::to_string(k)); };
  Focus(keeper);
  // Only OnKeyDown is set on the keeper, so the log can hold just its down, with code 9 for Tab,
  // while the focus stays put.
  Key(WidgetOf(keeper), Qt::Key_Tab, Qt::NoModifier, "\t");
  Pump();
  EXPECT_TRUE(keeper->Focused());
  EXPECT_EQ(log, (std::vector<std::string>{"Keeper down 9"}));
}

TEST_F(MessageModelTest, AnExitThatRaisesKeepsTheFocusAndIsShown) {
  Application->SetTitle("Velloria Test");
  std::vector<std::string> focus;
  edit1->OnEnter = [&](TObject*) { focus.push_back("enter 1"); };
  edit2->OnEnter = [&](TObject*) { focus.push_back("enter 2"); };
  edit1->OnExit = [&](TObject*) {
    focus.push_back("exit 1");
    // Throwing from OnExit cancels the focus move: edit2's OnEnter never runs, and the exception
    // becomes a message box.
    throw Exception("Value is not valid");
  };
  ShowActive(form.get());
  Focus(edit1);
  // The clear drops the "enter 1" that Focus produced, so only the click's effects are compared.
  focus.clear();
  QTest::mouseClick(WidgetOf(edit2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  EXPECT_TRUE(edit1->Focused());
  EXPECT_FALSE(edit2->Focused());
  EXPECT_EQ(form->ActiveControl(), edit1);
  EXPECT_EQ(focus, (std::vector<std::string>{"exit 1"}));
  ASSERT_EQ(messages->Requests.size(), 1u);
  // The shown text gains a trailing period that the exception message lacked, and the caption is
  // the application title.
  EXPECT_EQ(messages->Requests[0].Text, "Value is not valid.");
  EXPECT_EQ(messages->Requests[0].Caption, "Velloria Test");
  EXPECT_EQ(messages->Requests[0].Flags, MB_OK | MB_ICONSTOP);

  // Once the exit lets go, the focus moves as asked.
  edit1->OnExit = nullptr;
  QTest::mouseClick(WidgetOf(edit2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(PumpUntil([this] { return edit2->Focused(); }));
  // "exit 1" is left over from the first click; the second exit has no handler, so only "enter 2"
  // is added.
  EXPECT_EQ(focus, (std::vector<std::string>{"exit 1", "enter 2"}));
}

// A long operation looks at the keys waiting for the loop and takes one out;
// nothing runs meanwhile, and the loop later delivers the rest in order.
TEST_F(MessageModelTest, WaitingKeysAreSeenInOrderAndOneCanBeTakenOut) {
  ShowActive(form.get());
  Focus(edit1);
  bool fired = false;
  // The timer has a 1 ms interval and the sleep lasts 5 ms, so the timer is due before the peek. A
  // fired flag still false then shows that peeking ran no timers.
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
  timer.start();
  const HWND wnd = edit1->Handle();
  // One key is posted as a raw WM_KEYDOWN and three as Qt events. The peek lists all four in
  // posting order, with the Escape press and release as down 27 and up 27, all for the edit's
  // handle.
  ASSERT_TRUE(PostMessage(wnd, WM_KEYDOWN, 'A', 1));
  QWidget* w = WidgetOf(edit1);
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the timer is due

  auto summary = [](const std::vector<TWaitingMessage>& keys) {
    std::vector<std::string> v;
    for (const TWaitingMessage& k : keys)
      v.push_back(std::to_string(k.Msg) + " " + std::to_string(k.WParam));
    return v;
  };
  std::vector<TWaitingMessage> keys = PeekKeyMessages();
  const std::string down = std::to_string(WM_KEYDOWN), up = std::to_string(WM_KEYUP);
  EXPECT_EQ(summary(keys), (std::vector<std::string>{down + " 65", down + " 27", up + " 27", down + " 66"}));
  for (const TWaitingMessage& k : keys) EXPECT_EQ(k.Wnd, wnd);
  // Peeking only looks: no handler has run yet.
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fired);

  // the Escape a long operation asks for goes with its key-up; the others stay
  TQtMessageService service;
  // The first call finds Escape and removes both its down and its up, so the second call finds
  // none.
  EXPECT_TRUE(service.EscapePending());
  EXPECT_FALSE(service.EscapePending());
  EXPECT_FALSE(RemoveKeyMessage(2));
  EXPECT_EQ(summary(PeekKeyMessages()), (std::vector<std::string>{down + " 65", down + " 66"}));

  EXPECT_TRUE(PumpUntil([&] { return fired && log.size() >= 3; }));
  // The raw 'A' down yields only a down, with no press or up, while B yields a down and a press,
  // which is why the text is "b".
  EXPECT_EQ(log, (std::vector<std::string>{"Edit1 down 65", "Edit1 down 66", "Edit1 press 98"}));
  EXPECT_EQ(edit1->Text(), "b");
  EXPECT_TRUE(PeekKeyMessages().empty());
}

// Records the cancel-mode notices it gets.
class TModeEdit : public TEdit {
  FW_CLASS(TModeEdit, TEdit)
public:
  using TEdit::TEdit;
  // Holds the LParam of each CM_CANCELMODE in order of arrival; the message still goes on to the
  // base Dispatch.
  std::vector<TObject*> cancels;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) cancels.push_back(reinterpret_cast<TObject*>(m.LParam));
    TEdit::Dispatch(m);
  }
};

TEST_F(MessageModelTest, APressElsewhereCancelsTheActiveControlsMode) {
  auto* moded = new TModeEdit(form.get());
  moded->SetParent(form.get());
  moded->SetBounds(150, 10, 120, 24);
  ShowActive(form.get());
  Focus(moded);
  QTest::mouseClick(WidgetOf(moded), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(moded->cancels.empty());  // a press on the active control itself
  QTest::mouseClick(WidgetOf(edit1), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // A click on edit1 sends exactly one notice, carrying edit1, and it arrives before any pump, so
  // before the focus change completes.
  ASSERT_EQ(moded->cancels.size(), 1u);
  EXPECT_EQ(moded->cancels[0], edit1);
  EXPECT_TRUE(PumpUntil([this] { return edit1->Focused(); }));
}

TEST_F(MessageModelTest, AStaleHandleFindsNothingNotTheWindowMadeAfterIt) {
  // Forms of one size come and go: the allocator hands a new one the old one's place.
  int heard = 0;
  std::vector<HWND> gone;
  // Each form is destroyed at the end of its round. The handles of earlier forms must not be
  // reused, must resolve to nothing, must ignore SendMessage and must fail PostMessage.
  for (int i = 0; i < 8; ++i) {
    auto f = std::make_unique<TForm>(nullptr);
    f->OnClose = [&heard](TObject*, TCloseAction&) { ++heard; };
    const HWND h = f->Handle();
    EXPECT_EQ(FindControl(h), f.get());
    for (HWND old : gone) {
      EXPECT_NE(old, h);
      EXPECT_EQ(FindControl(old), nullptr);
      SendMessage(old, WM_CLOSE, 0, 0);
      EXPECT_FALSE(PostMessage(old, WM_CLOSE, 0, 0));
    }
    gone.push_back(h);
  }
  Pump();
  // No OnClose ran, so no WM_CLOSE reached a destroyed or later form.
  EXPECT_EQ(heard, 0);

  // A window made again is a new window with a new handle.
  const HWND before = edit1->Handle();
  // Recreating the window gives it a new handle, and the old handle no longer resolves.
  edit1->RecreateWnd();
  EXPECT_NE(edit1->Handle(), before);
  EXPECT_EQ(FindControl(before), nullptr);
  EXPECT_EQ(FindControl(edit1->Handle()), edit1);
  EXPECT_EQ(FindControl(0), nullptr);
  // Neither 0 nor an all-bits-set handle resolves to a control.
  EXPECT_EQ(FindControl(~HWND{0}), nullptr);
}

}  // namespace
}  // namespace fw::test

namespace fw::test {
// Pairs with the FW_CLASS declarations in the two test control classes.
FW_IMPLEMENT_CLASS(TTabKeeper)
FW_IMPLEMENT_CLASS(TModeEdit)
}
