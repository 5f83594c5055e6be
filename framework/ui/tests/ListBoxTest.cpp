/*
 * Drives the framework's list box, pop-up list and combo box through their Qt widgets and checks
 * what they paint, which rows sit at which pixels, how scrolling and selection move, and where
 * focus, mouse capture and cancel notices go. Each fixture builds a form in its constructor and
 * keeps it in a unique_ptr, with the tested controls created with that form or another control as
 * owner. Tests send keys, mouse events and window messages straight to the widgets or handles,
 * then pump events before checking state or comparing a grab with a full paint. Small descendants
 * override one hook each (Scrolled, CreateParams, Dispatch, MouseMove) to watch or steer the base
 * control.
 */
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "UiTest.h"

namespace fw::test {
namespace {

// Fixture with a 300x260 form holding one list box; each test sets the style, row height and rows
// it needs.
class ListBoxTest : public UiTest {
protected:
  ListBoxTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(30, 30, 300, 260);
    list = new TListBox(form.get());
    list->SetParent(form.get());
    // Outer height 164 gives a client height of 160 (the checks below rely on this), which is
    // exactly ten rows of 16 pixels.
    list->SetBounds(10, 10, 150, 164);
  }
  // Appends n rows named "Row 0" to "Row n-1" between BeginUpdate and EndUpdate; with
  // OnMeasureItem set first, each row gets its height by index.
  void Fill(int n) {
    list->Items()->BeginUpdate();
    for (int i = 0; i < n; ++i) list->Items()->Add("Row " + std::to_string(i));
    list->Items()->EndUpdate();
  }

  // The form is the owner and parent of the list; the fixture reaches the list only through the
  // raw pointer below.
  std::unique_ptr<TForm> form;
  TListBox* list;
};

// Owner-drawn rows are painted by OnDrawItem on the list's canvas, which
// comes with the highlight colours for the selected row.
TEST_F(ListBoxTest, OwnerDrawnRowsPaintThroughTheCanvas) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(16);
  Fill(20);
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  // Leaves the brush alone on a selected row, so the highlight colour the canvas brings shows
  // through; other rows get red for odd indices and blue for even.
  list->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState state) {
    drawn.emplace_back(index, state);
    TCanvas* c = list->Canvas();
    if (!state.Contains(odSelected)) c->Brush()->SetColor(index % 2 ? clRed : clBlue);
    c->FillRect(r);
  };
  ShowActive(form.get());
  list->SetFocus();
  list->SetItemIndex(2);
  // With top row 1 the visible rows are 1, 2, 3 and 4, so the expected colours are red, highlight,
  // red, blue.
  list->SetTopIndex(1);
  // Drops the draws made while showing and scrolling, so only the grab's paint is checked.
  drawn.clear();
  QImage shot = Viewport(list)->grab().toImage();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().first, 1);  // the top row
  // Samples the middle of a visible row, e.g. row 2 is read at y = 2*16+8 = 40.
  auto at = [&](int row) { return FromQColor(shot.pixelColor(40, row * 16 + 8)); };
  EXPECT_EQ(at(0), clRed);                          // row 1
  EXPECT_EQ(at(1), ColorToRGB(clHighlight));        // row 2, selected
  EXPECT_EQ(at(2), clRed);                          // row 3
  EXPECT_EQ(at(3), clBlue);                         // row 4
  bool focusedSelected = false;
  // The last draw of row 2 decides, and it must be both selected and focused because the list
  // holds the focus.
  for (auto& [i, s] : drawn)
    if (i == 2) focusedSelected = s.Contains(odSelected) && s.Contains(odFocused);
  EXPECT_TRUE(focusedSelected);
  // Below the last row the list's colour.
  list->Items()->Clear();
  list->Items()->Add("only");
  QImage after = Viewport(list)->grab().toImage();
  // The single row covers y 0 to 15, so y 100 falls in the empty area under the rows.
  EXPECT_EQ(FromQColor(after.pixelColor(40, 100)), ColorToRGB(clWindow));
}

TEST_F(ListBoxTest, RowsAndPointsAfterScrolling) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(16);
  Fill(50);
  ShowActive(form.get());
  // 164 outer minus the border leaves 160, ten rows.
  EXPECT_EQ(list->ClientHeight(), 160);
  list->SetTopIndex(10);
  EXPECT_EQ(list->TopIndex(), 10);
  EXPECT_EQ(list->ItemRect(10), Rect(0, 0, list->ClientWidth(), 16));
  // Row 12 is two rows under top row 10: 2*16 = 32.
  EXPECT_EQ(list->ItemRect(12).Top, 32);
  // Rows above the top get rectangles above the client area, so row 9 ends at 0.
  EXPECT_EQ(list->ItemRect(9).Bottom, 0);
  // y 33 lies in the third visible row (33/16 = 2), so 10+2 = 12.
  EXPECT_EQ(list->ItemAtPos({5, 33}, true), 12);
  EXPECT_EQ(list->ItemAtPos({5, -1}, true), -1);
  // The scroll bar follows, and moving it scrolls.
  auto* bar = static_cast<QAbstractScrollArea*>(WidgetOf(list))->verticalScrollBar();
  EXPECT_EQ(bar->value(), 10);
  // 50 rows less ten visible gives a largest top index of 40, the bar's maximum.
  EXPECT_EQ(bar->maximum(), 40);
  bar->setValue(40);
  EXPECT_EQ(list->TopIndex(), 40);
  list->SetTopIndex(45);  // no further than a full last page
  EXPECT_EQ(list->TopIndex(), 40);
  // y 159 is the tenth visible row: 40+9 = 49, the last row.
  EXPECT_EQ(list->ItemAtPos({5, 159}, true), 49);
  // Keys move the selection and keep it in view.
  list->SetFocus();
  list->SetItemIndex(0);
  EXPECT_EQ(list->TopIndex(), 0);
  Key(WidgetOf(list), Qt::Key_PageDown);
  // A page down from row 0 goes to the last fully visible row, 9.
  EXPECT_EQ(list->ItemIndex(), 9);
  Key(WidgetOf(list), Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 10);
  // Row 10 is kept in view by making it the bottom row, so the top moves to 1.
  EXPECT_EQ(list->TopIndex(), 1);

  // Rows of their own heights, from OnMeasureItem.
  list->Items()->Clear();
  // Heights repeat 10, 20, 30 by index; the handler is set before the style and the rows so each
  // row is measured as it comes.
  list->OnMeasureItem = [](TWinControl*, int index, int& h) { h = (index % 3 + 1) * 10; };
  list->SetStyle(lbOwnerDrawVariable);
  Fill(6);  // 10 20 30 10 20 30
  // Row 2 starts under rows 0 and 1: 10+20 = 30, and ends at 30+30 = 60.
  EXPECT_EQ(list->ItemRect(2), Rect(0, 30, list->ClientWidth(), 60));
  // Row 3 covers 60 to 69 and row 4 70 to 89, so y 85 is row 4.
  EXPECT_EQ(list->ItemAtPos({5, 85}, true), 4);
  EXPECT_EQ(list->ItemAtPos({5, 150}, true), -1);
  // The six rows end at y 120; past them, with the second argument false, the answer is the count,
  // 6, instead of -1.
  EXPECT_EQ(list->ItemAtPos({5, 150}, false), 6);
}

// Scrolling draws only the rows that come in: the rows that stay move their
// pixels. After every way of scrolling, rows of one height or of their own,
// the screen shows what a paint of the whole list would.
TEST_F(ListBoxTest, ScrollingDrawsOnlyTheRowsThatComeIn) {
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(16);
  Fill(50);
  std::vector<int> drawn;
  // Draws each row's text so the pixels differ from row to row and a misplaced row shows in the
  // comparison.
  list->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState) {
    drawn.push_back(index);
    list->Canvas()->TextRect(r, r.Left + 2, r.Top, list->Items()->Strings(index));
  };
  ShowActive(form.get());
  ASSERT_EQ(list->ClientHeight(), 160);  // ten rows
  auto* bar = static_cast<QAbstractScrollArea*>(WidgetOf(list))->verticalScrollBar();
  // Builds the list first, first+1, ..., e.g. rowsFrom(13, 10) is 13 to 22.
  auto rowsFrom = [](int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i);
    return v;
  };
  struct Case {
    const char* name;
    std::function<void()> move;
    int top;
    std::vector<int> drawn;
  } cases[] = {
      {"a line down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 1, {10}},
      {"three lines down", [&] { list->SetTopIndex(4); }, 4, {11, 12, 13}},
      {"a line up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, 3, {3}},
      {"a page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 13, rowsFrom(13, 10)},
      {"the thumb", [&] { bar->setValue(30); }, 30, rowsFrom(30, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pumps before clearing so paints still pending from the previous case do not count as this
    // case's draws.
    Pump();
    drawn.clear();
    c.move();
    // Lets the scroll and its paints run before anything is checked.
    Pump();
    EXPECT_EQ(list->TopIndex(), c.top);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_TRUE(ShowsWhatItPaints(Viewport(list)));
  }

  // Rows of their own heights: 10 20 30 10 20 30 ...
  list->OnMeasureItem = [](TWinControl*, int index, int& h) { h = (index % 3 + 1) * 10; };
  list->SetStyle(lbOwnerDrawVariable);
  list->Items()->Clear();
  Fill(50);
  // Goes down and then back up over rows of differing heights; only the pixels are compared, not
  // which rows were drawn.
  for (int top : {2, 3, 1, 0}) {
    SCOPED_TRACE(top);
    list->SetTopIndex(top);
    Pump();
    EXPECT_TRUE(ShowsWhatItPaints(Viewport(list)));
  }
}

// Counts the changes of its top row.
class TWatchedList : public TListBox {
  FW_CLASS(TWatchedList, TListBox)
public:
  using TListBox::TListBox;
  int scrolls = 0;

protected:
  void Scrolled() override { ++scrolls; }
};

FW_IMPLEMENT_CLASS(TWatchedList)

TEST_F(ListBoxTest, DescendantsHearOfEveryScroll) {
  auto* watched = new TWatchedList(form.get());
  watched->SetParent(form.get());
  watched->SetBounds(150, 10, 120, 164);
  watched->SetStyle(lbOwnerDrawFixed);
  watched->SetItemHeight(16);
  for (int i = 0; i < 30; ++i) watched->Items()->Add("row " + std::to_string(i));
  ShowActive(form.get());
  EXPECT_EQ(watched->scrolls, 0);
  watched->SetTopIndex(5);
  watched->SetTopIndex(5);
  // The second SetTopIndex(5) leaves the top where it is, so no second notice.
  EXPECT_EQ(watched->scrolls, 1);
  static_cast<QAbstractScrollArea*>(WidgetOf(watched))->verticalScrollBar()->setValue(12);
  EXPECT_EQ(watched->scrolls, 2);
  watched->SetItemIndex(0);  // kept in view
  EXPECT_EQ(watched->TopIndex(), 0);
  EXPECT_EQ(watched->scrolls, 3);
  // 30 rows less ten visible makes 20 the largest top index.
  watched->SetTopIndex(20);
  EXPECT_EQ(watched->scrolls, 4);
  // Each delete lowers the largest top by one, 20 to 15, so each of the five deletes is a scroll:
  // 4+5 = 9.
  for (int i = 0; i < 5; ++i) watched->Items()->Delete(watched->Count() - 1);  // the last page moves up
  EXPECT_EQ(watched->TopIndex(), 15);
  EXPECT_EQ(watched->scrolls, 9);
  int before = watched->scrolls;
  watched->Items()->Clear();
  EXPECT_EQ(watched->TopIndex(), 0);
  EXPECT_EQ(watched->scrolls, before + 1);
}

// Sorted rows order without regard to case, so "beta" comes before "Bravo", and objects stay with
// their strings.
TEST_F(ListBoxTest, SelectStringByPrefixSortedLinesAndObjects) {
  TObject a, b;
  list->SetSorted(true);
  list->Items()->Add("Charlie");
  list->Items()->AddObject("beta", &b);
  list->Items()->Add("Bravo");
  list->Items()->AddObject("Alpha", &a);
  EXPECT_EQ(list->Items()->CommaText(), "Alpha,beta,Bravo,Charlie");
  EXPECT_EQ(list->Items()->Objects(0), &a);
  EXPECT_EQ(list->Items()->Objects(1), &b);
  ShowActive(form.get());
  HWND h = list->Handle();
  auto select = [&](int after, const char* prefix) {
    // LB_SELECTSTRING searches rows after the index in wParam for one starting with the prefix,
    // ignoring case, wrapping to the start, selecting and returning the match.
    return SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(prefix));
  };
  EXPECT_EQ(select(-1, "b"), 1);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(select(1, "B"), 2);
  // After row 2 only "Charlie" remains, so the search wraps and finds "beta" at 1.
  EXPECT_EQ(select(2, "b"), 1);  // wraps past the end
  EXPECT_EQ(select(-1, "BR"), 2);
  EXPECT_EQ(select(-1, "zz"), LB_ERR);
  // A failed search leaves the selection at 2.
  EXPECT_EQ(list->ItemIndex(), 2);
  // Deleting a row above the selection keeps the same line selected.
  list->Items()->Delete(0);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "Bravo");
}

// What the property inspector builds on: a strip of controls over a row,
// whole rows only, and a notice when the scroll bar is pressed.
TEST_F(ListBoxTest, ChildrenOverRowsIntegralHeightAndTheScrollBarNotice) {
  // Rows, a child strip and a scroll bar press are checked on one list.
  list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(16);
  list->SetIntegralHeight(true);
  list->SetHeight(107);
  // 107 less the 4 pixels of border leaves 103, room for 6 whole rows of 16 (96), so the height is
  // cut to 96+4 = 100.
  EXPECT_EQ(list->Height(), 6 * 16 + 4);
  Fill(30);
  std::vector<WPARAM> notices;
  TWndMethod old = list->WindowProc;
  // Records the hit code of each non-client press, then hands the message to the previous window
  // procedure so the list still acts on it.
  list->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_NCLBUTTONDOWN) notices.push_back(m.WParam);
    old(m);
  };
  auto* strip = new TPanel(list);
  strip->SetParent(list);
  ShowActive(form.get());
  strip->SetBoundsRect(list->ItemRect(3));
  // A child of the list lives on the viewport, so its coordinates are the rows' own: row 3 starts
  // at y 3*16 = 48.
  EXPECT_EQ(WidgetOf(strip)->parentWidget(), Viewport(list));
  EXPECT_EQ(WidgetOf(strip)->geometry(), QRect(0, 48, list->ClientWidth(), 16));

  QScrollBar* bar = static_cast<QAbstractScrollArea*>(WidgetOf(list))->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  // Presses near the bottom end of the vertical bar, 3 pixels from its edge.
  QPoint g = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() - 3));
  SendMouse(bar, QEvent::MouseButtonPress, g, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, g, Qt::NoButton);
  EXPECT_EQ(notices, std::vector<WPARAM>{HTVSCROLL});
  EXPECT_GT(list->TopIndex(), 0);  // and the bar scrolled the list
  // Restores the old procedure before the lambda's captured locals go out of scope.
  list->WindowProc = old;
}

// ---------------------------------------------------------------- pop-up windows

// A list that opens as a pop-up window of the control that is its parent.
class TPopupList : public TListBox {
  FW_CLASS(TPopupList, TListBox)
public:
  using TListBox::TListBox;

protected:
  // Makes the list a bordered top-level pop-up tool window rather than a child of its parent.
  void CreateParams(TCreateParams& Params) override {
    TListBox::CreateParams(Params);
    Params.Style |= WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
  }
};

// An edit that opens the list and closes it on cancel mode.
class TOpener : public TEdit {
  FW_CLASS(TOpener, TEdit)
public:
  using TEdit::TEdit;
  std::vector<TControl*> cancels;
  // Takes each cancel-mode notice, keeps the control it names (null when the program loses
  // activation) and does not pass it on.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) {
      cancels.push_back(reinterpret_cast<TControl*>(m.LParam));
      return;
    }
    TEdit::Dispatch(m);
  }
};

FW_IMPLEMENT_CLASS(TPopupList)
FW_IMPLEMENT_CLASS(TOpener)

class PopupTest : public UiTest {
protected:
  // Fixture with an edit that opens a four-row pop-up list, and a button to press elsewhere.
  PopupTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(100, 100, 300, 200);
    opener = new TOpener(form.get());
    opener->SetParent(form.get());
    opener->SetBounds(10, 10, 120, 21);
    other = new TButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 120, 75, 25);
    list = new TPopupList(opener);
    // The list is hidden before it gets its parent, so it stays closed until Drop shows it.
    list->SetVisible(false);
    list->SetParent(opener);
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(16);
    for (const char* s : {"one", "two", "three", "four"}) list->Items()->Add(s);
  }
  void Drop() {
    TPoint p = opener->ClientToScreen({0, opener->Height()});
    // Places the list at the edit's bottom-left corner on screen, four rows tall plus one pixel of
    // border above and below, shown without taking the activation.
    SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 120, 4 * 16 + 2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  QPoint RowCentre(int row) const {
    // Screen point 30 pixels in and in the middle of a row, e.g. row 3 is client y 56.
    TPoint p = list->ClientToScreen({30, row * 16 + 8});
    return QPoint(p.X, p.Y);
  }

  std::unique_ptr<TForm> form;
  TOpener* opener;
  TButton* other;
  TPopupList* list;
};

TEST_F(PopupTest, APopupKeepsTheFocusWithItsOpener) {
  ShowActive(form.get());
  opener->SetFocus();
  Drop();
  Pump();
  QWidget* w = WidgetOf(list);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->isVisible());
  TPoint below = opener->ClientToScreen({0, opener->Height()});
  EXPECT_EQ(w->geometry().topLeft(), QPoint(below.X, below.Y));
  EXPECT_EQ(GetFocus(), opener->Handle());
  EXPECT_TRUE(form->Active());
  EXPECT_EQ(form->ActiveControl(), opener);
  // The one-pixel border puts the client origin one pixel right of and below the window corner.
  EXPECT_EQ(list->ClientToScreen({0, 0}), (TPoint{below.X + 1, below.Y + 1}));
  // It draws its current row as focused.
  std::vector<TOwnerDrawState> states;
  list->OnDrawItem = [&](TWinControl*, int i, TRect r, TOwnerDrawState s) {
    if (i == 1) states.push_back(s);
    list->Canvas()->FillRect(r);
  };
  list->SetItemIndex(1);
  // Grabbing forces a paint, which runs OnDrawItem for the current row.
  Viewport(list)->grab();
  ASSERT_FALSE(states.empty());
  EXPECT_TRUE(states.back().Contains(odFocused));
  // A press inside it changes the row and leaves the focus where it was.
  SendMouse(Viewport(list), QEvent::MouseButtonPress, RowCentre(3), Qt::LeftButton);
  SendMouse(Viewport(list), QEvent::MouseButtonRelease, RowCentre(3), Qt::NoButton);
  EXPECT_EQ(list->ItemIndex(), 3);
  // A press inside the pop-up is not a press elsewhere, so no cancel notice.
  EXPECT_TRUE(opener->cancels.empty());
  EXPECT_EQ(GetFocus(), opener->Handle());
  // Hides the pop-up through its handle, again without changing the activation.
  SetWindowPos(list->Handle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(PopupTest, CancelModeOnAPressElsewhereOrTheLossOfActivation) {
  ShowActive(form.get());
  opener->SetFocus();
  Drop();
  // Another control of the form.
  QWidget* button = WidgetOf(other);
  QPoint g = button->mapToGlobal(QPoint(5, 5));
  SendMouse(button, QEvent::MouseButtonPress, g, Qt::LeftButton);
  SendMouse(button, QEvent::MouseButtonRelease, g, Qt::NoButton);
  // The notice names the control that was pressed.
  EXPECT_EQ(opener->cancels, std::vector<TControl*>{other});
  // Another window of the program.
  opener->cancels.clear();
  // Focus goes back to the opener before the next case.
  opener->SetFocus();
  auto second = std::make_unique<TForm>(nullptr);
  second->SetBounds(500, 100, 100, 100);
  second->Show();
  QWidget* sw = WidgetOf(second.get());
  SendMouse(sw, QEvent::MouseButtonPress, sw->mapToGlobal(QPoint(5, 5)), Qt::LeftButton);
  EXPECT_EQ(opener->cancels, std::vector<TControl*>{second.get()});
  // The program losing the activation.
  opener->cancels.clear();
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
  // Losing the activation names no control, so the notice carries null.
  EXPECT_EQ(opener->cancels, std::vector<TControl*>{nullptr});
  // Not while the list is hidden.
  opener->cancels.clear();
  list->SetVisible(false);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
  EXPECT_TRUE(opener->cancels.empty());
}

// A control that drops the list on a press and hands the press to it when
// the mouse moves onto it, as a list button does.
class TDropButton : public TCustomControl {
  FW_CLASS(TDropButton, TCustomControl)
public:
  explicit TDropButton(TComponent* AOwner) : TCustomControl(AOwner) {
    // Capturing the mouse lets moves and the release reach the button after the pointer leaves it.
    SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse});
  }
  TListBox* list = nullptr;
  int ups = 0;

protected:
  // While the button holds the mouse and the list is open, a move onto the list's client area ends
  // the button's press with a button-up and starts a press on the list at the same point; the
  // button-up comes first so the button has let go before the list takes the mouse.
  void MouseMove(TShiftState Shift, int X, int Y) override {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!MouseCapture() || !list->Visible()) return;
    // Converts the point through the screen into the list's client coordinates.
    TPoint p = list->ScreenToClient(ClientToScreen({X, Y}));
    if (!PtInRect(list->ClientRect(), p)) return;
    Perform(WM_LBUTTONUP, 0, MakeLParam(X, Y));
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    // Counts the releases the button sees, to show it gets its press's end only once.
    ++ups;
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
};

FW_IMPLEMENT_CLASS(TDropButton)

TEST_F(PopupTest, APressHandedFromTheOpenerToTheList) {
  auto* button = new TDropButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(140, 10, 17, 17);
  button->list = list;
  // The list opens as a pop-up of the button instead of the edit.
  list->SetParent(button);
  ShowActive(form.get());
  QPoint picked(-1, -1);
  list->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) { picked = QPoint(x, y); };
  QWidget* bw = WidgetOf(button);
  QPoint g = bw->mapToGlobal(QPoint(8, 8));
  SendMouse(bw, QEvent::MouseButtonPress, g, Qt::LeftButton);
  EXPECT_TRUE(button->MouseCapture());
  TPoint p = button->ClientToScreen({0, button->Height()});
  SetWindowPos(list->Handle(), HWND_TOPMOST, p.X, p.Y, 120, 4 * 16 + 2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Qt keeps sending the moves and the release to the button's widget.
  SendMouse(bw, QEvent::MouseMove, RowCentre(0), Qt::LeftButton);
  EXPECT_EQ(button->ups, 1);
  EXPECT_FALSE(button->MouseCapture());
  EXPECT_TRUE(list->MouseCapture());
  EXPECT_EQ(list->ItemIndex(), 0);
  SendMouse(bw, QEvent::MouseMove, RowCentre(2), Qt::LeftButton);
  // Though Qt delivers these to the button's widget, the list, holding the mouse, gets them in its
  // own coordinates.
  SendMouse(bw, QEvent::MouseButtonRelease, RowCentre(2), Qt::NoButton);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(picked, QPoint(30, 2 * 16 + 8));
  EXPECT_FALSE(list->MouseCapture());
  // The real release went to the list, so the button's count stays at the one handed-over release.
  EXPECT_EQ(button->ups, 1);
}

// ---------------------------------------------------------------- combo box

class ComboBoxTest : public UiTest {
protected:
  // Fixture with one combo box whose OnChange records the text at each change.
  ComboBoxTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(30, 30, 300, 200);
    combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 21);
    combo->OnChange = [this](TObject*) { changes.push_back(combo->Text()); };
  }
  std::unique_ptr<TForm> form;
  TComboBox* combo;
  std::vector<std::string> changes;
};

TEST_F(ComboBoxTest, ADropDownListChoosesAmongItsItems) {
  combo->SetStyle(csDropDownList);
  combo->SetSorted(true);
  for (const char* s : {"ZENTOR", "FOXPRO", "ASCIIDRV"}) combo->Items()->Add(s);
  combo->SetDropDownCount(2);
  combo->SetItemIndex(0);
  // Sorting gives ASCIIDRV, FOXPRO, ZENTOR, so index 0 is ASCIIDRV.
  EXPECT_EQ(combo->Text(), "ASCIIDRV");
  combo->SetText("ZENTOR");
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("nothing");
  // Text that matches no item clears the selection and the text in a drop-down list.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_TRUE(changes.empty());  // the program's changes are not the user's

  combo->SetItemIndex(0);
  ShowActive(form.get());
  auto* w = static_cast<QComboBox*>(WidgetOf(combo));
  EXPECT_FALSE(w->isEditable());
  EXPECT_EQ(w->count(), 3);
  // The drop-down count becomes the widget's maximum of visible items.
  EXPECT_EQ(w->maxVisibleItems(), 2);
  combo->SetFocus();
  Key(w, Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // A key press is the user's change, so OnChange runs once with the new text.
  EXPECT_EQ(changes, std::vector<std::string>{"FOXPRO"});
  EXPECT_THROW(combo->SetStyle(csSimple), EInvalidOperation);
}

TEST_F(ComboBoxTest, ADropDownTakesTypedText) {
  combo->Items()->CommaText();
  for (const char* s : {"Alpha", "Beta"}) combo->Items()->Add(s);
  ShowActive(form.get());
  auto* w = static_cast<QComboBox*>(WidgetOf(combo));
  // With the default style the widget takes typed text.
  EXPECT_TRUE(w->isEditable());
  combo->SetText("Beta");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetFocus();
  Key(w, Qt::Key_End);
  Key(w, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(combo->Text(), "Betax");
  // Typed text that matches no item clears the selection but keeps the text.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(changes, std::vector<std::string>{"Betax"});
  // The text outlives the window.
  combo->SetStyle(csDropDownList);
  combo->SetStyle(csDropDown);
  combo->SetItemIndex(0);
  combo->SetText("free text");
  EXPECT_EQ(combo->Text(), "free text");
}

// The press that drops the list down is let go over the list, which the
// window system gives the mouse: the combo box must not keep the capture, or
// every later click of the form drops the list down again.
TEST_F(ComboBoxTest, AfterAPickWithTheMouseTheNextClickLandsWhereItIsMade) {
  for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
    SCOPED_TRACE(style == csDropDownList ? "drop-down list" : "drop-down");
    // Replacing the fixture's form destroys the previous one and its controls; the new combo has
    // no OnChange.
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(30, 30, 300, 200);
    combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 21);
    combo->SetStyle(style);
    for (const char* s : {"Alpha", "Beta", "Gamma"}) combo->Items()->Add(s);
    combo->SetItemIndex(0);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 60, 150, 21);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 100, 75, 25);
    int clicks = 0, editPresses = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++editPresses; };
    ShowActive(form.get());

    auto* w = static_cast<QComboBox*>(WidgetOf(combo));
    // A point 6 pixels in from the right edge, at mid-height, where the arrow is.
    QPoint arrow = w->mapToGlobal(QPoint(w->width() - 6, w->height() / 2));
    SendMouse(w, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the press did not drop the list down";
    // The release of the opening press lands on the pop-up, as it does when the pointer has not
    // moved.
    SendMouse(popup, QEvent::MouseButtonRelease, arrow, Qt::NoButton);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    QWidget* rows = w->view()->viewport();
    QPoint beta = rows->mapToGlobal(w->view()->visualRect(w->model()->index(1, 0)).center());
    SendMouse(rows, QEvent::MouseMove, beta, Qt::NoButton);
    SendMouse(rows, QEvent::MouseButtonPress, beta, Qt::LeftButton);
    SendMouse(rows, QEvent::MouseButtonRelease, beta, Qt::NoButton);
    // The pick closes the pop-up, possibly after later events, so events are pumped until it has
    // gone.
    ASSERT_TRUE(PumpUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_EQ(combo->ItemIndex(), 1);

    QWidget* ew = WidgetOf(edit);
    SendMouse(ew, QEvent::MouseButtonPress, ew->mapToGlobal(QPoint(20, 8)), Qt::LeftButton);
    SendMouse(ew, QEvent::MouseButtonRelease, ew->mapToGlobal(QPoint(20, 8)), Qt::NoButton);
    Pump();
    // If the combo had kept the mouse, this press would have gone to it and dropped the list
    // again.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the click on the edit dropped the list down";
    EXPECT_EQ(editPresses, 1);
    QWidget* bw = WidgetOf(button);
    SendMouse(bw, QEvent::MouseButtonPress, bw->mapToGlobal(QPoint(30, 12)), Qt::LeftButton);
    SendMouse(bw, QEvent::MouseButtonRelease, bw->mapToGlobal(QPoint(30, 12)), Qt::NoButton);
    Pump();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(clicks, 1);
    // Closes any pop-up still open so it does not carry into the next run.
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
  }
}

// A list dropped down by the handler of a press on another control takes the
// mouse from that control too.
TEST_F(ComboBoxTest, AListDroppedByAPressHandlerTakesTheMouseFromThePressedControl) {
  for (const char* s : {"Alpha", "Beta"}) combo->Items()->Add(s);
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 60, 100, 40);
  // The panel's press handler opens the list while the panel's press is still down.
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { combo->SetDroppedDown(true); };
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 120, 150, 21);
  int editPresses = 0;
  edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++editPresses; };
  ShowActive(form.get());

  QWidget* pw = WidgetOf(panel);
  SendMouse(pw, QEvent::MouseButtonPress, pw->mapToGlobal(QPoint(20, 20)), Qt::LeftButton);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // Opening the list takes the mouse from the panel, so no control holds it.
  EXPECT_EQ(GetCaptureControl(), nullptr);
  SendMouse(popup, QEvent::MouseButtonRelease, pw->mapToGlobal(QPoint(20, 20)), Qt::NoButton);
  combo->SetDroppedDown(false);
  QWidget* ew = WidgetOf(edit);
  SendMouse(ew, QEvent::MouseButtonPress, ew->mapToGlobal(QPoint(20, 8)), Qt::LeftButton);
  SendMouse(ew, QEvent::MouseButtonRelease, ew->mapToGlobal(QPoint(20, 8)), Qt::NoButton);
  // The edit gets its press, showing the panel did not keep the mouse after the list closed.
  EXPECT_EQ(editPresses, 1);
}

}  // namespace
}  // namespace fw::test
