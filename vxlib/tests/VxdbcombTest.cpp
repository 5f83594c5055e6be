// The combo box on Qt's offscreen platform, bound to a native table: mapped
// values, the drop-down's size and place, first-letter search, completion,
// and the pop-up list that leaves the focus in the edit.
#include <QStyle>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "Scope.h"
#include "Services.h"
#include "StdCtrls.h"
#include "TempDir.h"
#include "UiTest.h"
#include "VxLooks.h"
#include "VxTables.h"
#include "Vxdbcomb.h"
#include "Vxtable.h"

namespace vx {
namespace {

using namespace fw;
using namespace fw::test;

// An edit whose caret is hidden draws it with no width.
bool CaretHidden(TControl* c) {
  // Asks the widget's own style for the caret width, so a style set on this one widget counts, not
  // only the application's.
  QWidget* w = WidgetOf(c);
  return w->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, w) == 0;
}

// Each test gets a new directory holding gäste.db, with three records all named Zoë whose Answer
// is Y, N and Q. It also gets a data source on that table, the combo at 10,10 sized 150×24, and a
// second edit further down that can take the focus or a click. The combo is bound to the table
// only in tests that set DataSource and DataField.
class ComboBoxTest : public fw::test::UiTest {
protected:
  ComboBoxTest() : form(std::make_unique<TForm>(nullptr)) {
    SetKeyboardState(TKeyboardState{});  // no Alt left held by an earlier test
    // Answer holds a single character, enough for the Y, N and Q stored below.
    vxtest::MakeTable(dir.Path(), "gäste.db", {{"Name", ORVEX_FT_STRING, 20}, {"Answer", ORVEX_FT_STRING, 1}});
    table = new TvxTable(form.get());
    table->SetDatabaseName(dir.Path());
    table->SetTableName("gäste.db");
    table->Open();
    for (const char* answer : {"Y", "N", "Q"}) {
      table->Append();
      table->FieldByName("Name")->SetAsString("Zoë");
      table->FieldByName("Answer")->SetAsString(answer);
      table->Post();
    }
    // Leaves the Y record current.
    table->First();
    source = new TvxDataSource(form.get());
    source->SetDataSet(table);
    form->SetBounds(100, 100, 320, 200);
    combo = new TvxDBComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 24);
    combo->Loaded();
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 120, 150, 24);
  }
  // Undoes any screen size a test set with Screen->SetSize, so the next test does not inherit it.
  ~ComboBoxTest() override { Screen->SetSize(0, 0); }
  // A failing ASSERT inside Show returns only from Show; the calling test goes on after the fatal
  // failure is recorded.
  void Show() {
    ShowActive(form.get());
    combo->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return combo->Focused(); }));
  }
  void SetLines(std::initializer_list<const char*> lines) {
    combo->Items()->Clear();
    for (const char* l : lines) combo->Items()->Add(l);
  }
  // Lower-case letters are sent with the key code of their capital, because Qt's letter keys equal
  // the upper-case codes: 'b' becomes 'B' (Qt::Key_B) with text "b". Any other character is sent
  // with its own code as the key.
  void TypeChar(char c) {
    const int code = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    Key(WidgetOf(combo), code, Qt::NoModifier, QString(QChar(c)));
  }

  fw::test::TempDir dir;
  std::unique_ptr<TForm> form;
  TvxTable* table;
  TvxDataSource* source;
  TvxDBComboBox* combo;
  TEdit* other;
};

// Each line is "display<tab>value". Text and GetComboDisplay map a stored value to its display
// part, and GetComboValue maps back. An unknown value in either direction gives an empty string.
TEST_F(ComboBoxTest, MapListShowsTheDisplayPartAndStoresTheValuePart) {
  SetLines({"Yes\tY", "No\tN"});
  combo->SetMapList(true);
  combo->SetStyle(fw::csDropDownList);
  combo->SetDataSource(source);
  combo->SetDataField("Answer");
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {{"Y", "Yes"}, {"N", "No"}, {"Q", ""}};  // no line for Q: nothing shows
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Locate moves the table's current record, and the bound combo follows it.
    ASSERT_TRUE(table->Locate("Answer", c.stored, {}));
    EXPECT_EQ(combo->Text(), c.shown);
    EXPECT_EQ(combo->GetComboDisplay(c.stored), c.shown);
  }
  EXPECT_EQ(combo->GetComboValue("Yes"), "Y");
  EXPECT_EQ(combo->GetComboValue("Maybe"), "");

  // Choosing Yes in the list stores Y.
  Show();
  ASSERT_TRUE(table->Locate("Answer", "N", {}));
  combo->DropDown();
  combo->List()->SetItemIndex(0);
  // Return accepts the list's line and closes it. The field holds Y only after the Post below.
  Key(WidgetOf(combo), Qt::Key_Return);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->Text(), "Yes");
  table->Post();
  EXPECT_EQ(table->FieldByName("Answer")->AsString(), "Y");
}

// The screen is 800×600 and the form 320×200. At top 560 there is no room below, so the list opens
// above and its top is origin.Y minus its height. At left 690 it is right-aligned: since the list
// is exactly as wide as the combo (150), the expected left is origin.X + 150 − 150 − 1, which is
// origin.X − 1.
TEST_F(ComboBoxTest, TheListIsAsHighAsItsLinesAndOpensWhereThereIsRoom) {
  SetLines({"one", "two", "three"});
  Screen->SetSize(800, 600);
  struct Case {
    int left, top;  // the form's place on the screen
    bool above, leftward;
  } cases[] = {{100, 100, false, false}, {100, 560, true, false}, {690, 100, false, true}, {690, 560, true, true}};
  ShowActive(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    form->SetBounds(c.left, c.top, 320, 200);
    // Lets the move take effect before ClientToScreen is asked.
    Pump();
    combo->DropDown();
    TvxPopupListbox* list = combo->List();
    const int rows = list->ItemHeight();
    EXPECT_EQ(list->Height(), 3 * rows + 4);
    EXPECT_EQ(list->Width(), combo->Width());
    const TPoint origin = form->ClientToScreen({combo->Left(), combo->Top()});
    EXPECT_EQ(list->Top(), c.above ? origin.Y - list->Height() : origin.Y + combo->Height() - 1);
    EXPECT_EQ(list->Left(), c.leftward ? origin.X + combo->Width() - list->Width() - 1 : origin.X);
    // Closes without accepting, so every case starts from a closed list.
    combo->CloseUp(false);
  }
  // Many lines: DropDownCount rows; a width of its own.
  combo->Items()->Clear();
  // Twenty lines are more than the eight rows the list is expected to show. DropDownWidth 300
  // replaces the combo's own width of 150.
  for (int i = 0; i < 20; ++i) combo->Items()->Add("line " + std::to_string(i));
  combo->SetDropDownWidth(300);
  combo->DropDown();
  EXPECT_EQ(combo->List()->Height(), 8 * combo->List()->ItemHeight() + 4);
  EXPECT_EQ(combo->List()->Width(), 300);
}

// Starting on Bee, "b" finds the next line starting with B (Bat), and a second "b" wraps round to
// Bee. Keypad 5 finds "5 stars". Up and Down step one line, and Down on the last line stays put.
// None of these keys opens the list.
TEST_F(ComboBoxTest, FirstLetterSearchWrapsAndTakesKeypadDigits) {
  combo->SetStyle(fw::csDropDownList);
  Show();
  SetLines({"Ant", "Bee", "Bat", "5 stars"});
  combo->SetItemIndex(1);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
  } steps[] = {{Qt::Key_B, Qt::NoModifier, "Bat"},
               {Qt::Key_B, Qt::NoModifier, "Bee"},  // wraps past the end
               {Qt::Key_5, Qt::KeypadModifier, "5 stars"},
               {Qt::Key_Up, Qt::NoModifier, "Bat"},
               {Qt::Key_Down, Qt::NoModifier, "5 stars"},
               {Qt::Key_Down, Qt::NoModifier, "5 stars"}};  // no line after the last
  for (const Step& s : steps) {
    Key(WidgetOf(combo), s.key, s.mods, s.key == Qt::Key_B ? "b" : s.key == Qt::Key_5 ? "5" : "");
    EXPECT_EQ(combo->Text(), s.text);
  }
  EXPECT_FALSE(combo->IsDroppedDown());

  // The test expects the index to stay at 3, where the Down keys left it, even after the lines are
  // gone.
  combo->Items()->Clear();  // without lines a letter finds nothing, and nothing fails
  Key(WidgetOf(combo), Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(combo->GetItemIndex(), 3);
}

// Typing "b" into the empty text completes it to "beta", skipping Alpha. The added "eta" is left
// selected: start 1, length 4 − 1 = 3.
TEST_F(ComboBoxTest, CompletionOnlyAtTheEndOfTheText) {
  combo->SetShowMatchText(true);
  Show();
  SetLines({"Alpha", "beta"});
  TypeChar('b');
  EXPECT_EQ(combo->Text(), "beta");
  EXPECT_EQ(combo->SelStart(), 1);
  EXPECT_EQ(combo->SelLength(), 3);

  // With the caret between x and a, the typed letter is inserted and nothing is completed.
  combo->SetText("xa");
  combo->SetSelStart(1);
  combo->SetSelLength(0);
  TypeChar('l');  // in the middle: typed as it is
  EXPECT_EQ(combo->Text(), "xla");
}

TEST_F(ComboBoxTest, ThePopupListKeepsTheFocusInTheEditAndClosesAsAUserExpects) {
  SetLines({"Anna", "Björn", "Çelik"});
  Show();
  struct Case {
    const char* how;
    std::function<void()> close;
    bool accepted;
  } cases[] = {
      {"Enter", [&] { Key(WidgetOf(combo), Qt::Key_Return); }, true},
      {"Esc", [&] { Key(WidgetOf(combo), Qt::Key_Escape); }, false},
      {"Alt+Up", [&] { Key(WidgetOf(combo), Qt::Key_Up, Qt::AltModifier); }, true},
      {"click inside",
       [&] {
         QWidget* w = Viewport(combo->List());
         QRect r = w->rect();
         QPoint p(r.width() / 2, combo->List()->ItemRect(2).Top + 3);
         Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
         Mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
       },
       true},
      {"click outside",
       [&] {
         QWidget* w = WidgetOf(other);
         // SendMouse takes screen coordinates, so the point inside the other edit is mapped to
         // global first.
         SendMouse(w, QEvent::MouseButtonPress, w->mapToGlobal(QPoint(5, 5)), Qt::LeftButton);
         SendMouse(w, QEvent::MouseButtonRelease, w->mapToGlobal(QPoint(5, 5)), Qt::NoButton);
       },
       true},
      {"Tab", [&] { Key(WidgetOf(combo), Qt::Key_Tab); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    combo->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return combo->Focused(); }));
    combo->SetText("");
    std::vector<bool> closes;
    combo->OnCloseUp = [&](TObject*, bool accept) { closes.push_back(accept); };
    Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->IsDroppedDown());
    EXPECT_TRUE(combo->Focused());  // the list took no focus
    EXPECT_TRUE(WidgetOf(combo->List())->isVisible());
    Key(WidgetOf(combo), Qt::Key_Down);  // moves in the list, not in the edit
    Key(WidgetOf(combo), Qt::Key_Down);
    EXPECT_EQ(combo->List()->ItemIndex(), 1);
    c.close();
    Pump();
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_FALSE(WidgetOf(combo->List())->isVisible());
    ASSERT_FALSE(closes.empty());
    EXPECT_EQ(closes.front(), c.accepted);
    if (c.accepted) EXPECT_NE(combo->Text(), "");
    else EXPECT_EQ(combo->Text(), "");
    // The handler captures this iteration's closes vector by reference, so it has to be removed
    // before that vector goes out of scope.
    combo->OnCloseUp = nullptr;
  }
}

// A list-only combo shows its caret while the list is open, and no more once
// it closes; an editable one keeps it.
TEST_F(ComboBoxTest, TheCaretShowsWhileTheTextCanBeTyped) {
  SetLines({"Alpha", "Beta"});
  Show();
  struct Step {
    fw::TComboBoxStyle style;
    bool drop;
    bool hidden;
  } steps[] = {
      {fw::csDropDownList, true, false}, {fw::csDropDownList, false, true}, {fw::csDropDownList, true, false},
      {fw::csDropDown, false, false},
  };
  // A list-only combo shows its caret while open, hides it once closed, and shows it again when
  // reopened. An editable combo keeps its caret while closed.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.style) + (s.drop ? " drop" : " close"));
    combo->SetStyle(s.style);
    if (s.drop)
      combo->DropDown();
    else
      combo->CloseUp(true);
    EXPECT_EQ(CaretHidden(combo), s.hidden);
  }
}

// A list-only combo paints itself while it cannot be typed in: it looks like
// the edit beside it, its frame and its text where the edit has them.
TEST_F(ComboBoxTest, AListOnlyComboLooksLikeTheEditBesideIt) {
  SetLines({"Yes", "No"});
  combo->SetStyle(fw::csDropDownList);
  combo->SetText("Yes");
  other->SetText("Yes");
  // The edit gets the combo's height so both pictures have the same size to compare.
  other->SetBounds(10, 120, 150, combo->Height());
  auto* focus = new TEdit(form.get());  // both of them without the focus
  focus->SetParent(form.get());
  focus->SetBounds(10, 160, 50, 24);
  ShowActive(form.get());
  focus->SetFocus();
  ASSERT_TRUE(PumpUntil([focus] { return focus->Focused(); }));
  // Both pictures are taken only after the third edit holds the focus. ExpectSameFrame compares
  // the three outer pixel columns and rows, and InkTop checks that the text starts on the same
  // row.
  const QImage edit = vxtest::Shot(other);
  const QImage self = vxtest::Shot(combo);
  vxtest::ExpectSameFrame(self, edit);
  EXPECT_EQ(vxtest::InkTop(self), vxtest::InkTop(edit));
}

TEST_F(ComboBoxTest, TypingInTheOpenListSearchesItsLines) {
  SetLines({"Anna", "Björn", "Bruno"});
  Show();
  combo->DropDown();
  TypeChar('b');
  TypeChar('r');
  EXPECT_EQ(combo->List()->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "br");
  TypeChar('x');  // no line: no selection
  EXPECT_EQ(combo->List()->ItemIndex(), -1);
  TypeChar('&');  // shares the code of Up; typed all the same
  EXPECT_EQ(combo->Text(), "brx&");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(ComboBoxTest, AnOwnerDrawnListSearchesWhatIsTypedUntilAPause) {
  // A fake tick clock, starting at 10000, controls the typing pauses. realClock puts the real
  // clock back when the test ends.
  std::uint32_t now = 10000;
  SetTickCountClock([&] { return now; });
  TScopeExit realClock([] { SetTickCountClock({}); });
  SetLines({"Anna", "Bruno", "Brigitte", "Ödön"});
  combo->SetStyle(fw::csOwnerDrawFixed);
  // The handler only fills each item's rectangle; the test checks searching, not painting.
  combo->OnDrawItem = [this](TWinControl*, int, TRect Rect, TOwnerDrawState) { combo->Canvas()->FillRect(Rect); };
  Show();
  combo->DropDown();
  struct Step {
    const char* ch;
    std::uint32_t wait;  // ms since the key before
    int line;
  } steps[] = {{"b", 0, 1}, {"r", 200, 1}, {"i", 300, 2}, {"ö", 1600, 3}, {"a", 1501, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ch);
    now += s.wait;
    // Every key has code A, so the search goes by the key's text only.
    Key(WidgetOf(combo), Qt::Key_A, Qt::NoModifier, QString::fromUtf8(s.ch));
    EXPECT_EQ(combo->List()->ItemIndex(), s.line);
  }
  Key(WidgetOf(combo), Qt::Key_Return);
  EXPECT_EQ(combo->GetItemIndex(), 0);
}

TEST_F(ComboBoxTest, AllowClearKeyEmptiesAListOnlyCombo) {
  SetLines({"Anna", "Bruno"});
  combo->SetStyle(fw::csDropDownList);
  combo->SetAllowClearKey(true);
  Show();
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Bruno");
  // With AllowClearKey, Delete empties a list-only combo, drops its selection to −1 and marks it
  // modified.
  Key(WidgetOf(combo), Qt::Key_Delete);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_TRUE(combo->Modified());
}

}  // namespace
}  // namespace vx
