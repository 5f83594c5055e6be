// The button edit on Qt's offscreen platform: its button's place, the dialog
// it raises, the drop-down keys, and the edit that is a list only.
#include <QStyle>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "StdCtrls.h"
#include "UiTest.h"
#include "Vxdotdot.h"

namespace vx {
namespace {

using namespace fw;
using namespace fw::test;

// A combo whose drop-down only records: it stays open until closed.
class TRecordingCombo : public TvxDBCustomCombo {
  // Records each DropDown and CloseUp call so a test can check which one a key or click triggered,
  // without opening a real list.
  FW_CLASS(TRecordingCombo, TvxDBCustomCombo)
public:
  using TvxDBCustomCombo::TvxDBCustomCombo;
  std::vector<std::string> calls;
  void DropDown() override {
    calls.push_back("drop");
    // Keeps the combo in the dropped state so later keys see it open. Without this, Alt+Down in a
    // "dropped" case would count as a second drop rather than a close.
    SetDroppedDown(true);
  }
  void CloseUp(bool Accept) override {
    calls.push_back(Accept ? "close accept" : "close cancel");
    SetDroppedDown(false);
  }
  // Press and Type call KeyDown and KeyPress directly, skipping Qt key events, so each case sees
  // the key value the handler leaves behind.
  void Press(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  void Type(TChar& Key) { KeyPress(Key); }
};

FW_IMPLEMENT_CLASS(TRecordingCombo)

// An edit whose caret is hidden draws it with no width.
bool CaretHidden(TControl* c) {
  QWidget* w = WidgetOf(c);
  // A caret width of zero from the widget's style is how this helper detects a hidden caret.
  return w->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, w) == 0;
}

class ComboDlgTest : public fw::test::UiTest {
protected:
  // The form is owned by the unique_ptr. Both controls get the form as owner and parent, and the
  // fixture holds them as raw pointers.
  ComboDlgTest() : form(std::make_unique<TForm>(nullptr)) {
    // Clears any key state an earlier test left behind, so a held Alt cannot turn a plain key into
    // an Alt combination.
    SetKeyboardState(TKeyboardState{});  // no Alt left held by an earlier test
    form->SetBounds(100, 100, 320, 200);
    dlg = new TvxDBComboDlg(form.get());
    dlg->SetParent(form.get());
    dlg->SetBounds(10, 10, 150, 24);
    dlg->Loaded();
    combo = new TRecordingCombo(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 50, 150, 24);
    combo->Loaded();
  }
  void Show() {
    ShowActive(form.get());
    dlg->SetFocus();
    // An ASSERT here returns only from Show. The calling test keeps running, but the failure is
    // still recorded.
    ASSERT_TRUE(PumpUntil([this] { return dlg->Focused(); }));
  }

  std::unique_ptr<TForm> form;
  TvxDBComboDlg* dlg;
  TRecordingCombo* combo;
};

TEST_F(ComboDlgTest, TheButtonSitsAtTheRightEdgeAndTheTextEndsBeforeIt) {
  Show();
  TWinControl* panel = dlg->ButtonPanel();
  // The button is as wide as a vertical scroll bar, but never narrower than 15. For example, a
  // metric of 17 gives bw = 17 and a panel Left of 150 - 17 - 4 = 129.
  const int bw = std::max(GetSystemMetrics(SM_CXVSCROLL), 15);
  EXPECT_EQ(panel->Width(), bw);
  EXPECT_EQ(panel->Left(), dlg->Width() - bw - 4);  // single border, 3-D
  EXPECT_EQ(panel->Height(), dlg->ClientHeight());
  EXPECT_EQ(dlg->Button()->Height(), panel->Height());
  // The text area stops where the button panel starts, so typed text never runs under the button.
  EXPECT_EQ(dlg->GetClientEditRect().Right, panel->Left());

  // Resizing the control lays the panel out again. With bw = 17, its Left becomes 200 - 17 - 4 =
  // 179.
  dlg->SetBounds(10, 10, 200, 24);
  EXPECT_EQ(panel->Left(), 200 - bw - 4);

  dlg->SetShowButton(false);
  EXPECT_FALSE(dlg->ShowButton());
  EXPECT_EQ(dlg->GetClientEditRect().Right, dlg->ClientWidth());
}

TEST_F(ComboDlgTest, TheDialogRunsOnlyWithAHandlerAndTheDropFlagIsClearedAfterwards) {
  Show();
  // With no OnCustomDlg handler, neither the click nor Alt+Down leaves the control marked as
  // dropped down.
  dlg->Button()->Click();  // no handler: nothing
  Key(WidgetOf(dlg), Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(dlg->IsDroppedDown());

  std::vector<bool> seen;
  dlg->OnCustomDlg = [&](TObject* Sender) {
    EXPECT_EQ(Sender, dlg);
    seen.push_back(dlg->IsDroppedDown());
  };
  dlg->Button()->Click();
  Key(WidgetOf(dlg), Qt::Key_Down, Qt::AltModifier);
  // The click and Alt+Down each ran the handler once, and each time the control read as dropped
  // down while the handler ran.
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(dlg->IsDroppedDown());

  // A throwing handler still reaches the caller through DropDown, yet the dropped flag is cleared
  // afterwards.
  dlg->OnCustomDlg = [](TObject*) { throw Exception("dialog failed"); };
  EXPECT_THROW(dlg->DropDown(), Exception);
  EXPECT_FALSE(dlg->IsDroppedDown());
}

TEST_F(ComboDlgTest, AfterTheDialogOnlyAnEditableEditKeepsItsCaret) {
  Show();
  dlg->OnCustomDlg = [](TObject*) {};
  for (TvxDBLookupComboStyle style : {csDropDown, csDropDownList}) {
    dlg->SetStyle(style);
    dlg->Button()->Click();
    EXPECT_EQ(CaretHidden(dlg), style == csDropDownList);
  }
}

// Each case gives the key, whether Alt is held, whether the list is open beforehand, the call
// expected, and whether KeyDown swallows the key by zeroing it.
TEST_F(ComboDlgTest, DropDownKeys) {
  struct Case {
    Word key;
    bool alt;
    bool dropped;  // before the key
    const char* call;  // "" for none
    bool swallowed;
  } cases[] = {
      {VK_RETURN, false, true, "close accept", true},
      {VK_ESCAPE, false, true, "close cancel", true},
      {VK_RETURN, true, true, "", false},  // Alt held: not a close
      {VK_RETURN, false, false, "", false},
      {VK_ESCAPE, false, false, "", false},
      {VK_DOWN, true, false, "drop", true},
      {VK_UP, true, false, "drop", true},
      {VK_DOWN, true, true, "close accept", true},
      {VK_UP, true, true, "close accept", true},
      {VK_DOWN, false, true, "", false},  // plain arrows are the edit's
      {VK_UP, false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.alt ? " alt" : "") + (c.dropped ? " dropped" : ""));
    if (c.dropped) combo->DropDown();
    // Cleared after the setup DropDown, because that call records "drop" itself.
    combo->calls.clear();
    Word key = c.key;
    TShiftState shift;
    if (c.alt) shift.Include(ssAlt);
    combo->Press(key, shift);
    EXPECT_EQ(combo->calls, std::string(c.call).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.call});
    EXPECT_EQ(key == 0, c.swallowed);
    // Closes with cancel any list the key left open, such as after plain Down, so the next case
    // starts closed.
    if (combo->IsDroppedDown()) combo->CloseUp(false);
  }
}

TEST_F(ComboDlgTest, AListOnlyEditOpensOnAClickAndSwallowsTypingWhileClosed) {
  combo->SetStyle(csDropDownList);
  ShowActive(form.get());
  combo->SetFocus();
  ASSERT_TRUE(PumpUntil([this] { return combo->Focused(); }));
  EXPECT_FALSE(combo->Editable());
  EXPECT_FALSE(combo->MouseEditable());
  // While the list is closed, a list-only edit swallows a typed letter.
  Word key = 'A';
  combo->Press(key, {});
  EXPECT_EQ(key, 0);

  Mouse(WidgetOf(combo), QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
  Mouse(WidgetOf(combo), QEvent::MouseButtonRelease, QPoint(20, 10), Qt::NoButton);
  EXPECT_EQ(combo->calls, std::vector<std::string>{"drop"});
  EXPECT_TRUE(combo->Editable());  // while dropped down
  key = 'A';
  combo->Press(key, {});
  // Once the list is open, the same letter passes through unchanged.
  EXPECT_EQ(key, 'A');
  Mouse(WidgetOf(combo), QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
  Mouse(WidgetOf(combo), QEvent::MouseButtonRelease, QPoint(20, 10), Qt::NoButton);
  EXPECT_EQ(combo->calls.back(), "close accept");
}

TEST_F(ComboDlgTest, TabIsDroppedOnlyUnderAnEditMask) {
  // Character 9 (Tab) passes through unchanged until an edit mask is set, after which it is
  // dropped.
  TChar key = 9;
  combo->Type(key);
  EXPECT_EQ(key, 9u);
  combo->SetEditMask("999;0;_");
  key = 9;
  combo->Type(key);
  EXPECT_EQ(key, 0u);
}

}  // namespace
}  // namespace vx
