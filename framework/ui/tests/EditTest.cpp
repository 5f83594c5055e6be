/*
 * Checks how the framework's edit controls behave on top of Qt widgets, using a form with a custom
 * edit subclass and a plain edit. `TOwnEdit` shows that the paste, cut and paint messages reach an
 * overriding descendant. The fixture builds the form once per test, and its `Focus` helper waits
 * until focus has really arrived before a test sends keys. Other tests cover caret hiding, text
 * rectangles and child controls inside a memo, character-based selection, change events, memo
 * lines and tabs, reading `OEMConvert` from a form file, and timers driven by a manual clock.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "FormReader.h"
#include "Scope.h"
#include "StdCtrls.h"
#include "UiTest.h"

namespace fw::test {

// Takes paste and cut over, and paints itself while it has no focus.
class TOwnEdit : public TEdit {
  FW_CLASS(TOwnEdit, TEdit)
public:
  explicit TOwnEdit(TComponent* owner) : TEdit(owner) { canvas_.SetControl(this); }
  // Records, in order, each paste and cut message this edit receives, for the tests to compare.
  std::vector<std::string> log;

protected:
  // Records the paste and does nothing more, so the text stays as it was.
  void WMPaste(TMessage&) override { log.push_back("paste"); }
  void WMCut(TMessage& m) override {
    log.push_back("cut");
    // Calls the base handler after logging, so the cut still takes place.
    TEdit::WMCut(m);
  }
  void WMPaint(TMessage& m) override {
    // Paints normally while focused; without focus it fills the client area with red, which the
    // paint test looks for.
    if (Focused()) return TEdit::WMPaint(m);
    canvas_.Brush()->SetColor(clRed);
    canvas_.FillRect(ClientRect());
  }

private:
  TControlCanvas canvas_;
};

FW_IMPLEMENT_CLASS(TOwnEdit)

namespace {

class EditTest : public UiTest {
protected:
  // The edits are owned by the form and parented to it, so destroying `form` destroys them too.
  // `edit` comes first in the creation order.
  EditTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(100, 100, 300, 200);
    edit = new TOwnEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 150, 24);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 50, 150, 24);
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    // Focus arrives through the event loop, so the loop is pumped until it does, and the test
    // fails if it never comes.
    ASSERT_TRUE(PumpUntil([c] { return c->Focused(); }));
  }
  std::unique_ptr<TForm> form;
  TOwnEdit* edit;
  TEdit* other;
};

TEST_F(EditTest, PasteAndCutComeAsMessagesThatADescendantTakes) {
  QApplication::clipboard()->setText("pasted");
  ShowActive(form.get());
  Focus(edit);
  edit->SetText("abc");
  edit->SelectAll();
  Key(WidgetOf(edit), Qt::Key_V, Qt::ControlModifier, "\x16");
  // A direct paste call also arrives as a paste message, so the log gets a second `paste` and the
  // text stays `abc`.
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "abc");
  Key(WidgetOf(edit), Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(edit->log, (std::vector<std::string>{"paste", "paste", "cut"}));
  // Cut went through the base handler, so the selected text moved to the clipboard, replacing the
  // earlier text.
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "abc");
  // A plain edit pastes.
  Focus(other);
  Key(WidgetOf(other), Qt::Key_V, Qt::ControlModifier, "\x16");
  // The plain edit pastes what the cut placed on the clipboard.
  EXPECT_EQ(other->Text(), "abc");
}

TEST_F(EditTest, ADescendantPaintsWhileItHasNoFocus) {
  edit->SetText("text");
  ShowActive(form.get());
  Focus(other);
  QImage unfocused = WidgetOf(edit)->grab().toImage();
  // The point lies inside the edit's client area, where the unfocused override fills with red.
  EXPECT_EQ(unfocused.pixelColor(20, 12), QColor(255, 0, 0));
  Focus(edit);
  QImage focused = WidgetOf(edit)->grab().toImage();
  EXPECT_NE(focused.pixelColor(20, 12), QColor(255, 0, 0));
}

TEST_F(EditTest, AHiddenCaretIsNotDrawnUntilShownAgain) {
  const int flash = QApplication::cursorFlashTime();
  // A caret that does not blink keeps the screenshots stable between grabs.
  QApplication::setCursorFlashTime(0);  // a caret that does not blink
  TScopeExit restore([flash] { QApplication::setCursorFlashTime(flash); });
  auto* memo = new TMemo(form.get());
  memo->SetParent(form.get());
  memo->SetBounds(10, 90, 150, 60);
  ShowActive(form.get());
  for (TCustomEdit* e : std::initializer_list<TCustomEdit*>{other, memo}) {
    e->SetText("abc");
    Focus(e);
    e->SetSelStart(3);
    Pump();
    auto shot = [e] { return WidgetOf(e)->grab().toImage(); };
    const QImage shown = shot();
    // The caret, and only the caret, goes.
    QRect caret = WidgetOf(e)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The memo reports the caret in its viewport's coordinates, so the rectangle is shifted into
    // the widget's coordinates.
    if (e == memo) caret.translate(Viewport(memo)->pos());
    EXPECT_TRUE(HideCaret(e->Handle()));
    const QImage hidden = shot();
    EXPECT_NE(hidden, shown) << e->ClassName();
    QImage outside = shown;
    // Copies only the caret area of the hidden shot onto the shown shot. If that equals the hidden
    // shot, hiding changed no pixel outside the caret.
    QPainter(&outside).drawImage(caret.topLeft(), hidden.copy(caret));
    EXPECT_EQ(outside, hidden) << e->ClassName();
    EXPECT_TRUE(ShowCaret(e->Handle()));
    EXPECT_EQ(shot(), shown) << e->ClassName();
  }
  // The form has no caret, so hiding one fails.
  EXPECT_FALSE(HideCaret(form->Handle()));
}

TEST_F(EditTest, TheTextRectangleNarrowsWhereTheTextGoes) {
  ShowActive(form.get());
  // AutoSize: the font's height and room for the sunken border of 2.
  EXPECT_EQ(edit->Height(), QFontMetrics(edit->Font()->QtFont()).height() + 8);
  TRect r = edit->ClientRect();
  // The client rectangle is smaller than the control by the two-pixel border on each side: 4 in
  // width and 4 in height.
  EXPECT_EQ(r, Rect(0, 0, edit->Width() - 4, edit->Height() - 4));
  TRect narrowed = Rect(0, 0, r.Right - 20, r.Bottom + 1);
  // Moves the text rectangle's right edge in by 20 pixels; the extra pixel at the bottom is passed
  // along unchanged.
  edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&narrowed));
  TRect got;
  edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, narrowed);
  // The narrowing becomes a 20-pixel right text margin on the underlying Qt line edit.
  EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(edit))->textMargins().right(), 20);
}

// A panel at the right edge of a multi-line edit whose text rectangle ends
// before it, as a button edit lays out its button.
TEST_F(EditTest, ChildControlsOfAMultiLineEditSitInItsClientArea) {
  struct Case {
    const char* name;
    TBorderStyle border;
    int top;
  } cases[] = {{"borderless", bsNone, 10}, {"with a border", bsSingle, 80}};
  ShowActive(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* memo = new TMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBorderStyle(c.border);
    memo->SetBounds(170, c.top, 100, 60);
    memo->Lines()->Add("a line long enough to reach the panel");
    auto* panel = new TPanel(memo);
    panel->SetParent(memo);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clRed);
    panel->SetBounds(memo->ClientWidth() - 17, 0, 17, memo->ClientHeight());
    int clicks = 0;
    panel->OnClick = [&](TObject*) { ++clicks; };
    // The text rectangle stops 2 pixels before the panel, so the text margin should not cover it.
    TRect text = Rect(2, 2, panel->Left() - 2, memo->ClientHeight() + 1);
    memo->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&text));
    Pump();

    // The panel and the text rectangle count from the same client origin.
    const QPoint client = Viewport(memo)->pos() - QPoint(text.Left, text.Top);
    EXPECT_EQ(WidgetOf(panel)->mapTo(WidgetOf(memo), QPoint(0, 0)), client + QPoint(panel->Left(), 0));
    // Aims at the middle of the 17-pixel-wide panel, halfway down the client area.
    const QPoint centre = WidgetOf(panel)->mapToGlobal(QPoint(8, memo->ClientHeight() / 2));
    QWidget* top = WidgetOf(form.get());
    QWidget* hit = top->childAt(top->mapFromGlobal(centre));
    EXPECT_EQ(hit, WidgetOf(panel)) << "the text rectangle's margin covers the panel";
    EXPECT_EQ(top->grab().toImage().pixelColor(top->mapFromGlobal(centre)), QColor(255, 0, 0));
    ASSERT_NE(hit, nullptr);
    SendMouse(hit, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    SendMouse(hit, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
  }
}

TEST_F(EditTest, SelectionAndLengthsCountCharacters) {
  // Runs once before the form has a window and once after, so both paths are checked to count
  // characters, not bytes.
  for (bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow);
    if (withWindow) ShowActive(form.get());
    other->SetText("Grüße");
    other->SetSelStart(2);
    other->SetSelLength(2);
    EXPECT_EQ(other->SelStart(), 2);
    EXPECT_EQ(other->SelLength(), 2);
    // Characters 2 and 3 of `Grüße` are `ü` and `ß`.
    EXPECT_EQ(other->SelText(), "üß");
    other->SetSelText("ss");
    EXPECT_EQ(other->Text(), "Grsse");
  }
  other->SetMaxLength(4);
  other->SetText("");
  Focus(other);
  struct {
    Qt::Key key;
    const char* text;
  } typed[] = {{Qt::Key_Adiaeresis, "ä"}, {Qt::Key_B, "b"}, {Qt::Key_C, "c"}, {Qt::Key_D, "d"}, {Qt::Key_E, "e"}};
  // With a maximum length of 4, the fifth key is dropped. `ä` counts as one character.
  for (auto t : typed) Key(WidgetOf(other), t.key, Qt::NoModifier, t.text);
  EXPECT_EQ(other->Text(), "äbcd");
}

TEST_F(EditTest, ChangeIsToldForTypingAndForNewText) {
  int changes = 0;
  other->OnChange = [&](TObject*) { ++changes; };
  // The change event fires even before the control has a window.
  other->SetText("one");  // no window yet
  EXPECT_EQ(changes, 1);
  ShowActive(form.get());
  other->SetText("two");
  EXPECT_EQ(changes, 2);
  Focus(other);
  Key(WidgetOf(other), Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(other->Modified());
  other->SetReadOnly(true);
  Key(WidgetOf(other), Qt::Key_B, Qt::NoModifier, "b");
  // The read-only edit ignores the key, so no change is reported.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(other->Text().back(), 'a');
}

TEST_F(EditTest, MemoLinesAndTabs) {
  auto* memo = new TMemo(form.get());
  memo->SetParent(form.get());
  memo->SetBounds(170, 10, 100, 100);
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  // The lines are joined with CR LF, with no line break after the last one.
  EXPECT_EQ(memo->Text(), "first\r\nsecond");
  ShowActive(form.get());
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "second");
  memo->Lines()->SetText("a\r\nb\r\nc\r\n");
  // A trailing line break ends the last line rather than starting a fourth one.
  EXPECT_EQ(memo->Lines()->Count(), 3);
  Focus(memo);
  memo->SetSelStart(0);
  Key(WidgetOf(memo), Qt::Key_Tab, Qt::NoModifier, "\t");
  // Without `WantTabs`, Tab moves focus on: the memo was created last, so focus wraps to `edit`.
  EXPECT_TRUE(PumpUntil([&] { return edit->Focused(); }));  // Tab moves on
  memo->SetWantTabs(true);
  Focus(memo);
  memo->SetSelStart(0);
  Key(WidgetOf(memo), Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_TRUE(memo->Focused());
  EXPECT_EQ(memo->Lines()->Strings(0), "\ta");
}

TEST_F(EditTest, OemConvertFromAFormFileKeepsEveryCharacter) {
  auto f = std::make_unique<TForm>(nullptr);
  // Loads a form from text in which the memo has `OEMConvert` set, to check that the property is
  // read and that it keeps non-ASCII text unchanged.
  ReadComponentText(f.get(),
                    "object Form: TForm\n"
                    "  object Memo1: TMemo\n"
                    "    OEMConvert = True\n"
                    "  end\n"
                    "end\n",
                    "oem.dfm");
  auto* memo = static_cast<TMemo*>(f->FindComponent("Memo1"));
  ASSERT_TRUE(memo);
  EXPECT_TRUE(memo->OEMConvert());
  f->Show();
  memo->SetText("Zürich – 東京");
  EXPECT_EQ(memo->Text(), "Zürich – 東京");
}

TEST_F(EditTest, TimersRunOnTheClockThatIsInstalled) {
  auto clock = std::make_unique<TManualTimerClock>();
  TManualTimerClock* c = clock.get();
  // Installs a manual clock so that time passes only through `Advance`. The previous clock is kept
  // so it can be put back at the end.
  auto previous = SetTimerClock(std::move(clock));
  auto timer = std::make_unique<TTimer>(nullptr);
  int ticks = 0;
  timer->SetInterval(333);
  timer->OnTimer = [&](TObject*) { ++ticks; };
  c->Advance(1000);
  // 1000 ms at an interval of 333 gives ticks at 333, 666 and 999: three in all.
  EXPECT_EQ(ticks, 3);
  timer->SetInterval(166);  // starts the count again
  // After the restart, 400 ms at an interval of 166 gives ticks at 166 and 332: two more, five in
  // all.
  c->Advance(400);
  EXPECT_EQ(ticks, 5);
  timer->SetEnabled(false);
  c->Advance(1000);
  EXPECT_EQ(ticks, 5);
  timer->SetEnabled(true);
  timer->OnTimer = [&](TObject*) {
    ++ticks;
    throw Exception("tick failed");
  };
  c->Advance(166);
  EXPECT_EQ(ticks, 6);
  // The exception thrown in the handler is caught and shown as a message box, with a full stop
  // added to its text.
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, "tick failed.");
  SetTimerClock(std::move(previous));
  EXPECT_FALSE(c == nullptr);
}

}  // namespace
}  // namespace fw::test
