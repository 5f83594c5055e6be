/*
 * Tests a drop-down list button on a form that also holds an edit box: the size and place of the
 * dropped list, how mouse presses, drags and keys open, accept or cancel it, and what losing the
 * focus does. The fixture builds the form, places the edit and the button, and logs each OnAccept,
 * OnCancel and OnClick as a string in events. Each test then compares events with the exact
 * sequence it expects. Accept entries carry the item index read when the event fires. Tests call
 * ShowActive before sending input, and the destructor resets the screen size that DropGeometry
 * shrinks.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "LstBtns.h"
#include "UiTest.h"

namespace dbx::testing {
namespace {

using namespace fw;
using fw::test::SendMouse;

class ListButtonTest : public fw::test::UiTest {
protected:
  // The edit and button are constructed with the form as their owner and kept as raw pointers;
  // only the form itself is held by the unique_ptr.
  ListButtonTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(100, 100, 300, 200);
    edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 120, 100, 21);
    button = new TListButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(150, 10, 17, 17);
    // ItemIndex is read inside the handler, so "accept 1" records the entry that was selected at
    // the moment of acceptance.
    button->OnAccept = [this](TObject*) { events.push_back("accept " + std::to_string(button->ItemIndex())); };
    button->OnCancel = [this](TObject*) { events.push_back("cancel"); };
    button->OnClick = [this](TObject*) { events.push_back("click"); };
  }
  // Undoes the Screen->SetSize that DropGeometry makes to force an upward drop, so the next test
  // starts from the same screen.
  ~ListButtonTest() override { Screen->SetSize(0, 0); }

  // Builds entries "entry a", "entry b" and so on; Fill(3) gives "entry a" to "entry c". Any old
  // entries are cleared first, so repeated calls do not accumulate.
  void Fill(int n, const std::string& prefix = "entry ") {
    button->Items()->Clear();
    for (int i = 0; i < n; ++i) button->Items()->Add(prefix + char('a' + i));
  }
  // (8, 8) is the middle of the 17 by 17 button set in the constructor, converted to screen
  // coordinates for Qt mouse events.
  QPoint ButtonCentre() const {
    TPoint p = button->ClientToScreen({8, 8});
    return QPoint(p.X, p.Y);
  }
  // Screen point 10 pixels in from the list's left edge, vertically centred in the row; with
  // ItemHeight 16, row 2 gives client y = 32 + 8 = 40.
  QPoint Row(int row) const {
    int h = button->List()->ItemHeight();
    TPoint p = button->List()->ClientToScreen({10, row * h + h / 2});
    return QPoint(p.X, p.Y);
  }
  int TextWidth(const std::string& s) const { return button->List()->Canvas()->TextWidth(s); }
  // A row is as tall as the text, or the button when that is taller.
  int RowHeight() const { return std::max(button->List()->Canvas()->TextHeight("A"), button->Height()); }

  std::unique_ptr<TForm> form;
  TEdit* edit;
  TListButton* button;
  std::vector<std::string> events;
};

// Each case either fixes the list width at 100 or lets it follow the widest entry within a minimum
// and maximum. The list shows at most eight rows, its height is rows times RowHeight plus 2, and
// its top sits on the button's last pixel row.
TEST_F(ListButtonTest, DropGeometry) {
  ShowActive(form.get());
  TPoint topLeft = button->ClientToScreen({0, 0});
  int right = topLeft.X + button->Width(), below = topLeft.Y + button->Height() - 1;
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    const char* what;
    int entries;
    bool autoWidth;
    int minWidth, maxWidth;
    TDropAlign align;
    int rows;
    int width;  // -1: the widest entry + 5, -2: that and the scroll bar
  } cases[] = {
      {"no entries: one row", 0, false, 0, 0, daLeft, 1, 100},
      {"one entry", 1, false, 0, 0, daLeft, 1, 100},
      {"eight fit", 8, true, 0, 500, daLeft, 8, -1},
      {"twelve scroll", 12, true, 0, 500, daLeft, 8, -2},
      {"cap", 3, true, 0, 30, daLeft, 3, 30},
      {"at least the minimum", 3, true, 200, 500, daRight, 3, 200},
      {"right aligned", 8, true, 0, 500, daRight, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(c.entries);
    if (c.autoWidth) {
      button->SetAutoWidth(true);
      button->SetMinListWidth(c.minWidth);
      button->SetMaxListWidth(c.maxWidth);
    } else {
      button->SetListWidth(100);
    }
    button->SetDropAlign(c.align);
    button->DropDown();
    ASSERT_TRUE(button->ListVisible());
    // With no entries widest stays 0; otherwise it starts from the last entry and takes the
    // maximum over all of them.
    int widest = c.entries > 0 ? TextWidth("entry " + std::string(1, char('a' + c.entries - 1))) : 0;
    for (int i = 0; i < c.entries; ++i)
      widest = std::max(widest, TextWidth("entry " + std::string(1, char('a' + i))));
    // With widest 60 and a 17-pixel scroll bar, -1 expects 65 and -2 expects 82; any other value
    // is the width itself.
    int width = c.width == -1 ? widest + 5 : c.width == -2 ? widest + 5 + bar : c.width;
    TRect r = button->List()->BoundsRect();
    EXPECT_EQ(r.Height(), RowHeight() * c.rows + 2);
    EXPECT_EQ(r.Width(), width);
    EXPECT_EQ(r.Top, below);
    if (c.align == daRight) EXPECT_EQ(r.Right, right);
    else EXPECT_EQ(r.Left, topLeft.X);
    button->CloseUp(false);
    EXPECT_FALSE(button->ListVisible());
  }

  // Near the bottom of the screen the list opens upward.
  Fill(8);
  // The screen now leaves room for only four rows below the button, fewer than the eight needed.
  // So the list must open upward, ending one pixel below the button's top edge.
  Screen->SetSize(1024, below + 4 * RowHeight());
  button->DropDown();
  TRect r = button->List()->BoundsRect();
  EXPECT_EQ(r.Top, topLeft.Y - r.Height() + 1);
  EXPECT_EQ(r.Bottom, topLeft.Y + 1);
}

// OnDrop refuses the list on both the press and the release. The button then behaves as a plain
// button: it shows pressed, releases, and fires OnClick instead of dropping.
TEST_F(ListButtonTest, RefusedDropMakesAClick) {
  Fill(3);
  int drops = 0;
  button->OnDrop = [&](TObject*, bool& canDrop) {
    ++drops;
    canDrop = false;
  };
  ShowActive(form.get());
  QWidget* w = WidgetOf(button);
  SendMouse(w, QEvent::MouseButtonPress, ButtonCentre(), Qt::LeftButton);
  EXPECT_TRUE(button->Pressed());
  SendMouse(w, QEvent::MouseButtonRelease, ButtonCentre(), Qt::NoButton);
  EXPECT_FALSE(button->Pressed());
  EXPECT_FALSE(button->ListVisible());
  EXPECT_EQ(events, std::vector<std::string>{"click"});
  EXPECT_EQ(drops, 2);  // the press, then the click
  // With the list allowed, a click drops it and runs no OnClick.
  button->OnDrop = nullptr;
  events.clear();
  SendMouse(w, QEvent::MouseButtonPress, ButtonCentre(), Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, ButtonCentre(), Qt::NoButton);
  EXPECT_TRUE(button->ListVisible());
  EXPECT_TRUE(events.empty());
  // A second press on the button closes it.
  SendMouse(w, QEvent::MouseButtonPress, ButtonCentre(), Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, ButtonCentre(), Qt::NoButton);
  EXPECT_FALSE(button->ListVisible());
  EXPECT_EQ(events, std::vector<std::string>{"cancel"});
}

// While the list is shown the focus stays on the button, and keys sent to the button's widget move
// the list selection. Two Down presses land on index 1.
TEST_F(ListButtonTest, KeysGoToTheListEnterAcceptsEscCancels) {
  Fill(4);
  ShowActive(form.get());
  button->DropDown();
  ASSERT_TRUE(button->ListVisible());
  EXPECT_EQ(GetFocus(), button->Handle());
  QWidget* w = WidgetOf(button);
  Key(w, Qt::Key_Down);
  Key(w, Qt::Key_Down);
  EXPECT_EQ(button->ItemIndex(), 1);
  Key(w, Qt::Key_Return);
  EXPECT_FALSE(button->ListVisible());
  EXPECT_EQ(events, std::vector<std::string>{"accept 1"});

  events.clear();
  button->DropDown();
  Key(w, Qt::Key_Down);
  Key(w, Qt::Key_Escape);
  EXPECT_FALSE(button->ListVisible());
  EXPECT_EQ(events, std::vector<std::string>{"cancel"});
  // Escape is taken by the list, so the form stays active instead of closing or losing activation.
  EXPECT_TRUE(form->Active()) << "Esc is the list's, not the form's";
}

// A press opens the list at once, and the button captures the mouse. Dragging onto the list hands
// capture to the list and unpresses the button. Releasing over row 2 accepts index 2 without a
// second click.
TEST_F(ListButtonTest, APressReleasedOnTheThirdEntryAcceptsIt) {
  Fill(5);
  ShowActive(form.get());
  QWidget* w = WidgetOf(button);
  SendMouse(w, QEvent::MouseButtonPress, ButtonCentre(), Qt::LeftButton);
  ASSERT_TRUE(button->ListVisible());
  EXPECT_TRUE(button->MouseCapture());
  // Qt keeps sending the moves and the release to the button's widget.
  SendMouse(w, QEvent::MouseMove, Row(0), Qt::LeftButton);
  EXPECT_TRUE(button->List()->MouseCapture());
  EXPECT_FALSE(button->Pressed());
  SendMouse(w, QEvent::MouseMove, Row(2), Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, Row(2), Qt::NoButton);
  EXPECT_FALSE(button->ListVisible());
  EXPECT_EQ(events, std::vector<std::string>{"accept 2"});
}

// Moving the focus to the edit hides the list without firing any event. The cancel is only
// reported when the button gets the focus back.
TEST_F(ListButtonTest, LosingTheFocusHidesTheListSilently) {
  Fill(3);
  ShowActive(form.get());
  button->DropDown();
  ASSERT_TRUE(button->ListVisible());
  edit->SetFocus();
  EXPECT_FALSE(button->ListVisible());
  EXPECT_TRUE(events.empty());
  // Getting the focus back without a list tells of a cancel.
  button->SetFocus();
  EXPECT_EQ(events, std::vector<std::string>{"cancel"});
}

}  // namespace
}  // namespace dbx::testing
