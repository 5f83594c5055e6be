// Editing and finding in the seating tree, and closing the main window.
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>

#include "PlannerTest.h"
#include "Text.h"

namespace ostrel::test {
namespace {

using namespace fw;

// Gives each test an open main window that is shown and active, because the cases below read row
// rectangles, focus, the top item and label captions from the visible tree.
class Edit : public PlannerTest {
protected:
  void SetUp() override {
    PlannerTest::SetUp();
    OpenForm();
    ShowActive(form.get());
  }
  // Tables A and B; A seats a1 and a2, B seats b1.
  void SmallTree() {
    // Clearing first means every call builds the same five rows, whatever the previous case moved
    // or deleted.
    Items()->Clear();
    TTreeNode* a = Items()->Add(nullptr, "A");
    Items()->AddChild(a, "a1");
    Items()->AddChild(a, "a2");
    TTreeNode* b = Items()->Add(nullptr, "B");
    Items()->AddChild(b, "b1");
    // Expanding both tables gives a1, a2 and b1 rows of their own, so their display rectangles and
    // the space below the last row are real positions for the hit tests.
    form->TreeView1->FullExpand();
    Pump();
  }
  // "A(a1 a2) B(b1)": each node with its children in brackets.
  std::string Shape(TTreeNode* first = nullptr) const {
    std::string s;
    for (TTreeNode* n = first ? first : Items()->GetFirstNode(); n; n = n->getNextSibling()) {
      if (!s.empty()) s += " ";
      s += n->Text();
      if (n->Count()) s += "(" + Shape(n->GetFirstChild()) + ")";
    }
    return s;
  }
};

TEST_F(Edit, DropRulesOnTheTree) {
  // Label is the middle of the target's label, Indent and Button are x = 2 at the row's left edge,
  // Right is 4 pixels past the label's end, and Below is 2 pixels above the bottom of the client
  // area, under all five rows.
  enum Where { Label, Indent, Below, Right, Button };
  struct Case {
    const char* dragged;
    const char* target;  // nullptr: no node was highlighted
    Where where;
    const char* shape;   // empty: refused with a beep
  } cases[] = {
      {"B", "A", Label, "B(b1) A(a1 a2)"},
      {"a2", "a1", Label, "A(a2 a1) B(b1)"},
      {"b1", "a1", Label, "A(b1 a1 a2) B"},
      {"a1", "B", Label, "A(a2) B(b1 a1)"},
      {"A", "b1", Label, ""},
      {"A", "B", Below, "B(b1) A(a1 a2)"},
      {"B", "a1", Below, "A(a1 a2 B(b1))"},  // a table under a table: its people a level deeper
      {"a1", "B", Below, ""},
      {"a1", "b1", Below, ""},
      {"b1", "a2", Indent, "A(a1 b1 a2) B"},
      {"a1", "B", Button, ""},  // a table's row starts with its button
      {"A", "b1", Indent, ""},
      {"a1", "a2", Right, ""},
      // Into itself or its own subtree nothing moves.
      {"A", "a2", Below, ""},
      {"A", "A", Label, ""},
      {"a1", "a1", Label, ""},
      {"a1", "a1", Indent, ""},
      {"a1", nullptr, Label, ""},
  };
  TCustomTreeView* tv = form->TreeView1;
  for (const Case& c : cases) {
    SmallTree();
    TTreeNode* target = c.target ? Node(c.target) : nullptr;
    // With no target, a1's row still supplies the point, but the drop target stays null.
    TTreeNode* at = target ? target : Node("a1");
    TRect label = at->DisplayRect(true);
    int y = (label.Top + label.Bottom) / 2;
    int x = (label.Left + label.Right) / 2;
    // The same x = 2 lands in a person's indentation and on a table's button, which is why Indent
    // and Button are separate cases with different results.
    if (c.where == Indent || c.where == Button) x = 2;
    if (c.where == Right) x = label.Right + 4;
    if (c.where == Below) y = tv->ClientHeight() - 2;
    tv->SetSelected(Node(c.dragged));
    // The drop target stands for the node highlighted during the drag; it is set apart from the
    // point, so a point can fall outside the target's label.
    tv->SetDropTarget(target);
    // Only this drop's beeps are counted: the list keeps growing across the cases.
    std::size_t beeps = messages->Beeps.size();
    form->TreeView1DragDrop(tv, tv, x, y);
    // An empty shape means a refusal, and then the tree must be exactly as SmallTree built it.
    std::string expected = *c.shape ? c.shape : "A(a1 a2) B(b1)";
    EXPECT_EQ(Shape(), expected) << c.dragged << " onto " << (c.target ? c.target : "-") << " " << c.where;
    // A refused drop beeps once and an accepted one never beeps.
    EXPECT_EQ(messages->Beeps.size() - beeps, *c.shape ? 0u : 1u) << c.dragged << " " << c.where;
    if (!messages->Beeps.empty()) {
      EXPECT_EQ(messages->Beeps.back(), 0u);
    }
  }
  // Left set, the last case's target would still be highlighted for whatever runs next.
  tv->SetDropTarget(nullptr);
}

// Forty tables overflow the view, and two line-downs leave rows above the top item, so there is
// room to scroll up as well as down.
TEST_F(Edit, DraggingNearTheEdgesScrolls) {
  for (int t = 0; t < 40; ++t) Items()->Add(nullptr, "Table # " + IntToStr(t));
  Pump();
  TCustomTreeView* tv = form->TreeView1;
  tv->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  tv->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  TTreeNode* top = tv->TopItem();
  ASSERT_NE(top, Items()->GetFirstNode());
  bool accept = false;
  // A drag at y = 1, on the top edge, scrolls up one row: the top item becomes top's previous
  // node.
  form->TreeView1DragOver(tv, tv, 10, 1, dsDragMove, accept);
  EXPECT_TRUE(accept);
  EXPECT_EQ(tv->TopItem(), top->GetPrev());
  // Halfway down the view nothing scrolls.
  form->TreeView1DragOver(tv, tv, 10, tv->Height() / 2, dsDragMove, accept);
  EXPECT_EQ(tv->TopItem(), top->GetPrev());
  // Each of the two drags 20 pixels above the bottom scrolls down one row, from top->GetPrev() to
  // top and then to top->GetNext().
  form->TreeView1DragOver(tv, tv, 10, tv->Height() - 20, dsDragMove, accept);
  form->TreeView1DragOver(tv, tv, 10, tv->Height() - 20, dsDragMove, accept);
  EXPECT_EQ(tv->TopItem(), top->GetNext());
  // Only drags out of the tree itself are taken.
  form->TreeView1DragOver(tv, form->Edit1, 10, 1, dsDragMove, accept);
  EXPECT_FALSE(accept);
  EXPECT_EQ(tv->TopItem(), top->GetNext());
}

// TableCounter numbers the new table and is then raised: 5 gives "New Table #5" and leaves 6.
TEST_F(Edit, NewTablesDeletingAndTheCountLabel) {
  SmallTree();
  TableCounter = 5;
  TreeChanged = false;
  form->NewTableButtonClick(form->NewTableButton);
  EXPECT_EQ(Shape(), "A(a1 a2) B(b1) New Table #5");
  // A table added by hand gets no kind icon.
  EXPECT_EQ(Node("New Table #5")->StateIndex(), -1);
  EXPECT_EQ(TableCounter, 6);
  EXPECT_TRUE(TreeChanged);

  // At 126 one more table is still added, as #126, raising the counter to 127; the next click is
  // refused and the counter stays 127.
  TableCounter = 126;
  form->NewTableButtonClick(form->NewTableButton);
  form->NewTableButtonClick(form->NewTableButton);
  EXPECT_EQ(Asked(), std::vector<std::string>{"All Tables Used Up"});
  EXPECT_EQ(Shape(), "A(a1 a2) B(b1) New Table #5 New Table #126");
  EXPECT_EQ(TableCounter, 127);

  form->TreeView1->SetSelected(Node("A"));
  form->TreeView1Click(form->TreeView1);
  // "2 Seated" counts A's two people, and selecting a person empties the label.
  EXPECT_EQ(form->CountLabel->Caption(), "2 Seated");
  EXPECT_TRUE(form->NewTableButton->Enabled());
  EXPECT_TRUE(form->NewGuestButton->Enabled());
  form->TreeView1->SetSelected(Node("a1"));
  form->TreeView1Click(form->TreeView1);
  EXPECT_EQ(form->CountLabel->Caption(), "");

  // Deleting a table asks first and gives its number back to New Table.
  form->TreeView1->SetSelected(Node("A"));
  // The first answer cancels the deletion, with the tree unchanged; the second confirms it.
  messages->Answers = {IDCANCEL, IDOK};
  form->DeleteItemButtonClick(form->DeleteItemButton);
  EXPECT_EQ(messages->Requests.back().Text, "Are You Sure You Want To DELETE The Selected Item?");
  EXPECT_EQ(messages->Requests.back().Caption, " WARNING!  WARNING!");
  EXPECT_EQ(Shape(), "A(a1 a2) B(b1) New Table #5 New Table #126");
  form->DeleteItemButtonClick(form->DeleteItemButton);
  EXPECT_EQ(Shape(), "B(b1) New Table #5 New Table #126");
  // Deleting table A lowers the counter from 127 to 126; deleting the person b1 leaves it alone.
  EXPECT_EQ(TableCounter, 126);
  form->TreeView1->SetSelected(Node("b1"));
  messages->Answers = {IDOK};
  form->DeleteItemButtonClick(form->DeleteItemButton);
  EXPECT_EQ(TableCounter, 126);
  // With nothing selected, Delete only reports it.
  form->TreeView1->SetSelected(nullptr);
  form->DeleteItemButtonClick(form->DeleteItemButton);
  EXPECT_EQ(Asked().back(), "Nothing To Delete");
}

// The count shows the selected table's people, or nothing, also after the
// changes that would leave an old count behind.
TEST_F(Edit, TheCountLabelFollowsTheChanges) {
  // The sample guest table gives Create numbered tables with people, so a table's count is nonzero
  // and a stale label would show.
  sample::MakeSampleGuests(dir.Path());
  TCustomTreeView* tv = form->TreeView1;
  auto click = [&](const std::string& text) {
    tv->SetSelected(Node(text));
    form->TreeView1Click(tv);
  };
  auto seated = [&](const std::string& text) { return IntToStr(Node(text)->Count()) + " Seated"; };
  auto label = [&] { return form->CountLabel->Caption(); };
  Create();
  click("Table # 1");
  ASSERT_EQ(label(), seated("Table # 1"));
  messages->Answers = {IDOK};
  // The second build finds a tree and is answered OK, and afterwards nothing is selected, so the
  // label must be empty.
  Create();
  EXPECT_EQ(label(), "") << "after Create";

  click("Table # 0");
  messages->Answers = {IDOK};
  // Deleting Table # 0 moves the selection to Table # 1, and the label must show Table # 1's count
  // rather than the deleted table's.
  form->DeleteItemButtonClick(form->DeleteItemButton);
  ASSERT_EQ(tv->Selected(), Node("Table # 1"));
  EXPECT_EQ(label(), seated("Table # 1")) << "after Delete";

  // Saving first gives Open Tree a file; Table # 1 is clicked so a count is showing, and OK
  // answers the overwrite question.
  form->SaveButtonClick(form->SaveButton);
  click("Table # 1");
  messages->Answers = {IDOK};
  form->LoadButtonClick(form->BitBtn1);
  EXPECT_EQ(label(), "") << "after Open Tree";

  SmallTree();
  click("A");
  tv->SetSelected(Node("b1"));
  tv->SetDropTarget(Node("A"));
  const TRect onA = Node("A")->DisplayRect(true);
  // The point is 2 pixels inside A's label, so b1 is dropped onto table A; A then seats three
  // people while the label, which showed two, must be emptied.
  form->TreeView1DragDrop(tv, tv, onA.Left + 2, onA.Top + 2);
  tv->SetDropTarget(nullptr);
  ASSERT_EQ(Node("A")->Count(), 3);
  EXPECT_EQ(label(), "") << "after a drop";
}

// The two check boxes under Create keep clear of the window's edge and show
// their whole box and caption, at the screen's resolution and at the form's.
TEST_F(Edit, TheCheckBoxesSitWholeInsideTheirPanel) {
  for (int ppi : {96, 120}) {
    // The pixels per inch is changed only while the form is built and restored straight after, so
    // the form is laid out at ppi but shown on the screen's own setting.
    const int old = Screen->PixelsPerInch();
    Screen->SetPixelsPerInch(ppi);
    OpenForm();
    Screen->SetPixelsPerInch(old);
    ShowActive(form.get());
    for (TCheckBox* box : {form->OnlyRSVPCheckBox, form->UseIconsCheckBox}) {
      EXPECT_GT(box->Left(), 0) << box->Name() << " at " << ppi;
      // Each box must start right of the panel's left edge and end within its client width.
      EXPECT_LE(box->Left() + box->Width(), form->Panel1->ClientWidth()) << box->Name() << " at " << ppi;
      // Where the widget writes its caption, and what the caption needs.
      auto* widget = static_cast<QCheckBox*>(WidgetOf(box));
      QStyleOptionButton option;
      option.initFrom(widget);
      // The style's contents rectangle is where the caption is drawn; it must be at least as wide
      // as the caption's advance, or the caption is cut off.
      const QRect text = widget->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, widget);
      EXPECT_GE(text.width(), widget->fontMetrics().horizontalAdvance(widget->text())) << box->Name() << " at " << ppi;
    }
  }
}

TEST_F(Edit, IconButtons) {
  SmallTree();
  form->KidBitBtnClick(form->MaleBitBtn);
  EXPECT_EQ(Asked(), std::vector<std::string>{"Please Select A Node"});
  struct Case {
    TBitBtn* button;
    int state, image;
  } cases[] = {
      {form->NoneBitBtn, 0, 0},      {form->CoupleBitBtn, 1, 0},  {form->KidBitBtn, 2, 0},
      {form->FemaleBitBtn, 3, 0},    {form->MaleBitBtn, 4, 0},    {form->GuestBitBtn, 5, 0},
      {form->MemberBitBtn, 6, 0},    {form->HappyBitBtn, 7, 0},   {form->CheckMkBitBtn, 8, 0},
      {form->DontBitBtn, 9, 0},      {form->None2BitBtn, -1, 0},  {form->Happy2BitBtn, -1, 12},
      {form->Check2BitBtn, -1, 2},   {form->Dont2BitBtn, -1, 3},  {form->NoSmokeBitBtn, -1, 4},
      {form->WheelChrBitBtn, -1, 5}, {form->HighBitBtn, -1, 6},   {form->AppleBitBtn, -1, 7},
      {form->FishBitBtn, -1, 8},     {form->BirdBitBtn, -1, 9},   {form->FishBirdBitBtn, -1, 10},
      {form->KosherBitBtn, -1, 11},
  };
  for (const Case& c : cases) {
    SmallTree();
    TTreeNode* n = Node("a2");
    form->TreeView1->SetSelected(n);
    // Reset per button, so each button shows that it marks the tree as changed.
    TreeChanged = false;
    ASSERT_TRUE(c.button->OnClick) << c.button->Name();
    c.button->OnClick(c.button);
    EXPECT_EQ(n->StateIndex(), c.state) << c.button->Name();
    EXPECT_EQ(n->ImageIndex(), c.image) << c.button->Name();
    EXPECT_TRUE(n->Focused());
    EXPECT_TRUE(TreeChanged) << "an icon is saved with the tree";
    // The tree asks for the selected picture and gets the node's own.
    form->TreeView1GetImageIndex(form->TreeView1, n);
    EXPECT_EQ(n->SelectedIndex(), c.image);
  }
  EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(Edit, FindFirstAndNext) {
  // The first text becomes the table and the other ten are its children, so absolute indexes run
  // from 0 to 10.
  const char* texts[] = {"Table Lee", "x", "y", "John Lee", "lee", "z", "w", "v", "u", "Lee Child #1", "t"};
  TTreeNode* table = nullptr;
  for (const char* t : texts) {
    if (!table)
      table = Items()->Add(nullptr, t);
    else
      Items()->AddChild(table, t);
  }
  auto selected = [&] { return form->TreeView1->Selected() ? form->TreeView1->Selected()->AbsoluteIndex() : -1; };
  form->Edit1->SetText("Lee");
  // Find First ignores the position left from earlier, here 5, and finds the table at 0; one
  // handler serves both buttons, and the sender alone tells First from Next.
  FindPosition = 5;
  form->FindFirstBitBtnClick(form->FindFirstBitBtn);
  EXPECT_EQ(selected(), 0);
  ASSERT_FALSE(table->Expanded());
  form->FindFirstBitBtnClick(form->FindNextBitBtn);
  EXPECT_EQ(selected(), 3);  // "lee" at 4 differs in case
  EXPECT_TRUE(table->Expanded()) << "a person found in a closed table is shown";
  // From 3 the next match is "Lee Child #1" at 9, and FindPosition records it.
  form->FindFirstBitBtnClick(form->FindNextBitBtn);
  EXPECT_EQ(selected(), 9);
  EXPECT_EQ(FindPosition, 9);
  // Past 9 nothing matches: the miss is reported with the text and the position goes back to 0.
  form->FindFirstBitBtnClick(form->FindNextBitBtn);
  EXPECT_EQ(Asked(), std::vector<std::string>{"Lee Not Found"});
  EXPECT_EQ(FindPosition, 0);
  form->FindFirstBitBtnClick(form->FindNextBitBtn);
  EXPECT_EQ(selected(), 3) << "the search after a miss starts at node 1";

  form->Edit1->SetText("");
  // The empty text never matches, so the message is only " Not Found".
  form->FindFirstBitBtnClick(form->FindFirstBitBtn);
  EXPECT_EQ(Asked().back(), " Not Found");
  // A position left past the end by deletions finds nothing and starts over.
  form->Edit1->SetText("t");
  // Eleven nodes exist, so position 40 is past the end.
  FindPosition = 40;
  form->FindFirstBitBtnClick(form->FindNextBitBtn);
  EXPECT_EQ(Asked().back(), "t Not Found");
  EXPECT_EQ(FindPosition, 0);
}

TEST_F(Edit, ClosingAsksOnlyAfterAChange) {
  sample::MakeSampleGuests(dir.Path());
  ASSERT_TRUE(form->OpenFiles());
  // An unchanged tree closes without a question and leaves SeatTable open.
  form->Close();
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(form->SeatTable->Active()) << "an unchanged tree leaves the tables to the form";

  struct Case {
    int answer;
    bool staysOpen;
  } cases[] = {{IDCANCEL, true}, {IDNO, false}, {IDYES, false}};
  for (const Case& c : cases) {
    form->Show();
    Pump();
    ASSERT_TRUE(form->OpenFiles());
    TreeChanged = true;
    messages->Answers = {c.answer};
    form->ExitButtonClick(form->ExitButton);
    const TMessageRequest& r = messages->Requests.back();
    EXPECT_EQ(r.Text, "Save Your Seating-Tree Data?");
    EXPECT_EQ(r.Caption, "Data Not Saved");
    EXPECT_EQ(r.Flags, MB_YESNOCANCEL);
    EXPECT_EQ(form->Visible(), c.staysOpen) << c.answer;
    EXPECT_FALSE(form->SeatTable->Active()) << c.answer;
    EXPECT_FALSE(form->Table22->Active()) << c.answer;
  }
}

TEST_F(Edit, FontChoiceIsAChange) {
  // The queued answer checks that the dialog is asked for both devices, then picks a name, which
  // must reach the tree's font, FontEdit and TreeChanged.
  TreeChanged = false;
  messages->DialogAnswers.push_back([](TDialogRequest& r) {
    EXPECT_EQ(r.Values["Device"], "fdBoth");
    r.Values["Name"] = "DejaVu Serif";
    return true;
  });
  form->FontEditClick(form->FontEdit);
  EXPECT_EQ(form->TreeView1->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(form->FontEdit->Text(), "DejaVu Serif");
  EXPECT_TRUE(TreeChanged);
  TreeChanged = false;
  // No answer is queued, so this dialog is cancelled and must not mark a change.
  form->FontEditClick(form->FontEdit);  // cancelled
  EXPECT_FALSE(TreeChanged);
}

}  // namespace
}  // namespace ostrel::test
