// The guest entry form over the sample guest table: the defaults, Enter
// through the form, the checks of Add, and the New Guest road.
#include <QTest>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "AllForms.h"
#include "ShownBoxes.h"
#include "Text.h"

namespace ostrel::test {
namespace {

using namespace fw;
using fw::test::Mouse;
using fw::test::ShownBoxes;
using fw::test::Viewport;

// Every form is open and the guest tables are opened before each test; guests and entry hold the
// main window's SeatTable and the entry form.
class GuestEntry : public AllFormsTest {
protected:
  void SetUp() override {
    AllFormsTest::SetUp();
    OpenAll();
    ASSERT_TRUE(form->OpenFiles());
    guests = form->SeatTable;
    entry = NewDataForm;
  }
  void ShowEntry() {
    // The form is renewed before each showing and entry is taken again after it; showing the form
    // must leave the guest table inserting a new record.
    RenewEntryForm();
    entry = NewDataForm;
    ShowActive(entry);
    ASSERT_EQ(guests->State(), dsInsert);
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    ASSERT_TRUE(PumpUntil([c] { return c->Focused(); })) << c->Name();
  }
  // A lower-case letter is sent with its upper-case key code and its own character as text: 'q'
  // goes as key 'Q' with text "q". Other characters use their own code.
  void Type(TWinControl* c, const std::string& text) {
    Focus(c);
    for (char ch : text) {
      const int code = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
      Key(WidgetOf(c), code, Qt::NoModifier, QString(QChar(ch)));
    }
  }
  // Whether a guest of this family name is in the table.
  bool Listed(const std::string& lastName) {
    for (guests->First(); !guests->Eof(); guests->Next())
      if (guests->FieldByName("LastN")->AsString() == lastName) return true;
    return false;
  }
  vx::TvxTable* guests = nullptr;
  TNewDataForm* entry = nullptr;
};

TEST_F(GuestEntry, ShowingAppendsARecordWithTheDefaults) {
  ShowEntry();
  // Each default is written, not only read back: an empty field reads as 0 or false too.
  std::vector<std::pair<std::string, int>> numbers;
  std::vector<std::pair<std::string, bool>> flags = {{"GuestOfBride", false}, {"GuestOfGroom", false}};
  for (const char* name : {"Num_Kids", "AdultsThis", "GueEd17", "GueEd18", "TableNum", "TableNumTot"})
    numbers.emplace_back(name, 0);
  for (const char* name : {"FirstNameMenu", "SpouseMenu", "GuestMenu"}) numbers.emplace_back(name, 1);
  for (int i = 1; i <= 7; ++i) {
    const std::string n = IntToStr(i);
    // Only Event_Ck1 starts ticked, and GuestOfCk exists only from 3 to 7.
    flags.emplace_back("Event_Ck" + n, i == 1);
    for (const char* family : {"ThankYou", "Registered", "RSVP_Ck"}) flags.emplace_back(family + n, false);
    if (i >= 3) flags.emplace_back("GuestOfCk" + n, false);
    numbers.emplace_back("NumAttend" + n, 0);
  }
  // Checks the list itself against the 52 fields that the insert defaults write.
  ASSERT_EQ(1 + numbers.size() + flags.size(), 52u);
  EXPECT_FALSE(guests->FieldByName("Title")->IsNull());
  EXPECT_EQ(guests->FieldByName("Title")->AsString(), "Mr. and Mrs.");
  for (const auto& [name, value] : numbers) {
    EXPECT_FALSE(guests->FieldByName(name)->IsNull()) << name;
    EXPECT_EQ(guests->FieldByName(name)->AsInteger(), value) << name;
  }
  for (const auto& [name, value] : flags) {
    EXPECT_FALSE(guests->FieldByName(name)->IsNull()) << name;
    EXPECT_EQ(guests->FieldByName(name)->AsBoolean(), value) << name;
  }
  // What the form shows of it, and of the event table.
  EXPECT_EQ(entry->GueDBEdit1->Text(), "Mr. and Mrs.");
  for (vx::TvxDBEdit* menu : {entry->FirstNameMenu, entry->SpouseMenu, entry->GuestMenu})
    EXPECT_EQ(menu->Text(), "1") << menu->Name();
  EXPECT_TRUE(entry->GueDBCheckBox1->Checked());
  EXPECT_FALSE(entry->GueRSVPCk->Checked());
  // The event field shows the event table's Event1, and the two menu fields show menu texts of the
  // sample data.
  EXPECT_EQ(entry->GueDBEdit42->Text(), form->Table22->FieldByName("Event1")->AsString());
  EXPECT_EQ(entry->GueDBEdit101->Text(), "Roast Beef");
  EXPECT_EQ(entry->GueDBEdit102->Text(), "Fish");
  EXPECT_EQ(entry->GueDBEdit3->MaxLength(), 25);  // the field's size
}

TEST_F(GuestEntry, EnterWalksTheFormInTabOrder) {
  ShowEntry();
  const std::vector<TWinControl*> order = {
      entry->GueDBEdit1,    entry->GueDBEdit2,  entry->GueDBEdit3,     entry->GueDBEdit4,  entry->GueDBEdit5,
      entry->GueDBEdit6,    entry->GueDBEdit7,  entry->GueDBEdit8,     entry->GueDBEdit9,  entry->GueDBEdit10,
      entry->GueDBEdit11,   entry->GueDBEdit12, entry->GueDBEdit13,    entry->GueDBEdit14, entry->GueDBEdit49,
      entry->FirstNameMenu, entry->SpouseMenu,  entry->GueDBCheckBox1, entry->GueRSVPCk,   entry->GuestMenu,
      entry->GueDBEdit170,  entry->DoneBitBtn};
  // Enter from each control must land on the next one in the list, ending on DoneBitBtn, and
  // nothing may be posted on the way.
  Focus(order.front());
  for (std::size_t i = 1; i < order.size(); ++i) {
    Key(WidgetOf(order[i - 1]), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(entry->ActiveControl(), order[i]) << "after " << order[i - 1]->Name();
  }
  EXPECT_EQ(guests->State(), dsInsert);  // nothing was added on the way
}

TEST_F(GuestEntry, AddNeedsALastNameThenPostsOnce) {
  ShowEntry();
  const int before = guests->RecordCount();
  // Without a last name Add only reports it: the form stays open and the record stays in insert.
  entry->DoneBitBtnClick(entry->DoneBitBtn);
  EXPECT_EQ(Asked(), std::vector<std::string>{"Need Last Name. Nothing To Add"});
  EXPECT_TRUE(entry->Visible());
  EXPECT_EQ(guests->State(), dsInsert);
  Type(entry->GueDBEdit3, "Quill");
  entry->DoneBitBtnClick(entry->DoneBitBtn);
  EXPECT_FALSE(entry->Visible());
  EXPECT_EQ(guests->State(), dsBrowse);
  EXPECT_EQ(guests->RecordCount(), before + 1);
  EXPECT_TRUE(Listed("Quill"));
}

TEST_F(GuestEntry, AnInvalidZipCodeKeepsTheFormOpenOnThatField) {
  ShowEntry();
  const int before = guests->RecordCount();
  // Typing goes through the field's editor, whose input mask refuses "4550"; clicking Done then
  // shows the error and keeps both the focus and the record.
  Type(entry->GueDBEdit3, "Quill");
  Type(entry->GueDBEdit9, "4550");  // one digit short of "#####[-####]"
  messages->Requests.clear();
  QTest::mouseClick(WidgetOf(entry->DoneBitBtn), Qt::LeftButton);
  Pump();
  EXPECT_FALSE(messages->Requests.empty());  // the error was shown
  EXPECT_TRUE(entry->Visible());
  EXPECT_EQ(entry->ActiveControl(), entry->GueDBEdit9);
  EXPECT_EQ(guests->State(), dsInsert);
  EXPECT_EQ(guests->RecordCount(), before);

  // A value that reaches the field by another way is stopped by the table's own check.
  Type(entry->GueDBEdit9, "45501");
  // Focus leaves the zip field before the bad value is set straight into the field, past the
  // editor; Add then raises the table's error and puts the focus back on the zip field.
  Focus(entry->GueDBEdit4);
  guests->FieldByName("ZipCode")->SetAsString("12");
  EXPECT_THROW(entry->DoneBitBtnClick(entry->DoneBitBtn), EDatabaseError);
  Pump();
  EXPECT_EQ(entry->ActiveControl(), entry->GueDBEdit9);
  EXPECT_EQ(guests->State(), dsInsert);

  guests->FieldByName("ZipCode")->SetAsString("45501-1234");
  entry->DoneBitBtnClick(entry->DoneBitBtn);
  EXPECT_EQ(guests->RecordCount(), before + 1);
}

TEST_F(GuestEntry, TheRSVPQuestionsWhenOnlyRSVPIsOn) {
  // With Only RSVP on, Add asks about an unticked RSVP box, answered in order from each case's
  // answers.
  form->OnlyRSVPCheckBox->SetChecked(true);
  const int before = guests->RecordCount();
  struct Case {
    std::deque<int> answers;
    bool ticked;  // the RSVP box before Add
    std::vector<std::string> asked;
    bool added;
    bool rsvp;
  } cases[] = {
      {{IDOK}, false, {"RSVP Not Checked. Do You Want It Checked?"}, true, true},
      {{IDCANCEL, IDOK}, false, {"RSVP Not Checked. Do You Want It Checked?", "Add Guest To List Anyway?"}, true, false},
      {{IDCANCEL, IDCANCEL},
       false,
       {"RSVP Not Checked. Do You Want It Checked?", "Add Guest To List Anyway?", "Guest Not Added"},
       false,
       false},
      {{}, true, {}, true, true},
  };
  int added = 0;
  for (const Case& c : cases) {
    // Names differ per case: answers 1 and 0 added give "Rsvp100", then "Rsvp201", "Rsvp202" and,
    // with no answers, "Rsvp2".
    const std::string name = "Rsvp" + IntToStr(added + 100 * static_cast<int>(c.answers.size()));
    ShowEntry();
    // A space toggles the focused check box, ticking RSVP before Add.
    if (c.ticked) Type(entry->GueRSVPCk, " ");
    Type(entry->GueDBEdit3, name);
    messages->Requests.clear();
    messages->Answers = c.answers;
    entry->DoneBitBtnClick(entry->DoneBitBtn);
    EXPECT_EQ(Asked(), c.asked) << name;
    // Whether the guest is added or not, the form closes and the table returns to browse.
    EXPECT_FALSE(entry->Visible()) << name;
    EXPECT_EQ(guests->State(), dsBrowse) << name;
    if (c.added) ++added;
    EXPECT_EQ(guests->RecordCount(), before + added) << name;
    EXPECT_EQ(Listed(name), c.added) << name;
    if (c.added) {
      // Listed left the cursor on this guest, so RSVP_Ck1 is this guest's box.
      EXPECT_EQ(guests->FieldByName("RSVP_Ck1")->AsBoolean(), c.rsvp) << name;
    }
  }
}

TEST_F(GuestEntry, NewGuestSeatsThePeopleAtTheSelectedTable) {
  Items()->Clear();
  TTreeNode* table = Items()->Add(nullptr, "Table # 7");
  TTreeNode* seated = Items()->AddChild(table, "Someone");
  // Selecting a person rather than the table checks that New Guest uses the person's parent table.
  form->TreeView1->SetSelected(seated);  // a person: the guest goes to that person's table
  const int before = guests->RecordCount();
  TreeChanged = false;
  // The timer fires inside the modal entry form, so the typing and the Done click happen while
  // NewGuestButtonClick is still running.
  QTimer::singleShot(0, [this] {
    Type(entry->GueDBEdit2, "Ann");
    Type(entry->GueDBEdit3, "Quill");
    Type(entry->GueDBEdit4, "Bo");
    entry->SpouseMenu->SelectAll();
    Type(entry->SpouseMenu, "2");
    QTest::mouseClick(WidgetOf(entry->DoneBitBtn), Qt::LeftButton);
  });
  form->NewGuestButtonClick(form->NewGuestButton);
  EXPECT_FALSE(entry->Visible());
  EXPECT_EQ(guests->RecordCount(), before + 1);
  // Someone plus the guest and the spouse; Spouse Menu 2 gives the spouse a different menu text
  // than the guest's menu 1.
  ASSERT_EQ(table->Count(), 3);
  EXPECT_EQ(table->Item(1)->Text(), "Ann Quill - Roast Beef");
  EXPECT_EQ(table->Item(2)->Text(), "Bo Quill - Fish");
  EXPECT_TRUE(TreeChanged);
  EXPECT_EQ(form->CountLabel->Caption(), "");  // the selected node is a person
  EXPECT_TRUE(form->NewTableButton->Enabled());

  // The record is in the table's file: closed and opened again, it is there.
  guests->Close();
  Session().DropConnections();
  guests->Open();
  EXPECT_TRUE(Listed("Quill"));
  EXPECT_EQ(guests->FieldByName("Spouse")->AsString(), "Bo");
  EXPECT_EQ(guests->FieldByName("SpouseMenu")->AsInteger(), 2);
}

TEST_F(GuestEntry, CancelAndTheCloseBoxAddNothing) {
  Items()->Clear();
  TTreeNode* table = Items()->Add(nullptr, "Table # 7");
  form->TreeView1->SetSelected(table);
  const int before = guests->RecordCount();
  QTimer::singleShot(0, [this] {
    Type(entry->GueDBEdit3, "Gone");
    // BitBtn1 is the entry form's Cancel: the insert is dropped, the count is unchanged and no one
    // is seated.
    entry->BitBtn1Click(entry->BitBtn1);
  });
  form->NewGuestButtonClick(form->NewGuestButton);
  EXPECT_EQ(table->Count(), 0);
  EXPECT_EQ(guests->RecordCount(), before);

  // The close box closes the form as Cancel does.
  RenewEntryForm();
  entry = NewDataForm;
  QTimer::singleShot(0, [this] {
    Type(entry->GueDBEdit3, "Closed");
    // Closing the window by message must drop the pending insert just as Cancel does; the table,
    // still selected, then shows "0 Seated".
    entry->Perform(WM_CLOSE, 0, 0);
  });
  form->NewGuestButtonClick(form->NewGuestButton);
  EXPECT_EQ(guests->State(), dsBrowse);
  EXPECT_EQ(guests->RecordCount(), before);
  EXPECT_EQ(table->Count(), 0);
  EXPECT_FALSE(Listed("Closed"));
  EXPECT_EQ(form->CountLabel->Caption(), "0 Seated");
}

TEST_F(GuestEntry, AFieldRefusedOnAClickThenEscapeLeavesTheProgramWorking) {
  ShownBoxes boxes;
  ShowActive(form.get());
  Create();
  auto click = [](QWidget* w, QPoint at = QPoint(4, 4)) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
  };
  auto clickNode = [&](const std::string& text) {
    TRect r = Node(text)->DisplayRect(true);
    click(Viewport(form->TreeView1), QPoint(r.Left + 2, r.Top + 2));
  };
  clickNode("Table # 1");
  ASSERT_EQ(form->TreeView1->Selected(), Node("Table # 1"));
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(PumpUntil([this] { return entry->Active(); }));
    click(WidgetOf(entry->GueDBEdit12));
    // "(555)12" is too short to be accepted for Work_Phone, so leaving the field is refused.
    for (char ch : std::string("(555)12")) Key(WidgetOf(entry->GueDBEdit12), ch, Qt::NoModifier, QString(QChar(ch)));
    // The refusal's box comes up inside the press on Zip, and takes its release.
    Mouse(WidgetOf(entry->GueDBEdit9), QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton);
    // After the refusal the box is gone and the keyboard must be back on the phone field.
    EXPECT_TRUE(PumpUntil([this] { return entry->GueDBEdit12->Focused(); })) << "the box kept the keyboard";
    // Escape abandons the change, as the box's text says, and the form closes.
    Key(WidgetOf(entry->GueDBEdit12), Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
  });
  click(WidgetOf(form->NewGuestButton));
  // The loop waits for the form to close; the main window must then be active with focus back on
  // New Guest.
  ASSERT_TRUE(PumpUntil([this] { return !entry->Visible(); }));
  Pump();
  EXPECT_TRUE(form->Active());
  EXPECT_TRUE(form->NewGuestButton->Focused());

  // The main window answers the mouse again: the tree, then Save and Exit.
  clickNode("Table # 2");
  EXPECT_EQ(form->TreeView1->Selected(), Node("Table # 2"));
  // Save writes Seating.dat into the test directory and clears TreeChanged, so Exit closes without
  // asking; the refusal's text must have been shown exactly once in the whole test.
  click(WidgetOf(form->SaveButton));
  EXPECT_TRUE(FileExists(dir.Path() + "/Seating.dat"));
  EXPECT_FALSE(TreeChanged);
  click(WidgetOf(form->ExitButton));
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Invalid input value for Work_Phone. Press Esc to abandon the change."});
}

TEST_F(GuestEntry, NewGuestWithoutASelectedNodeAsksForOne) {
  form->TreeView1->SetSelected(nullptr);
  // With no node selected New Guest asks for one and never shows the entry form.
  form->NewGuestButtonClick(form->NewGuestButton);
  EXPECT_EQ(Asked(), std::vector<std::string>{"Please Select A Node"});
  EXPECT_FALSE(entry->Visible());
}

// A guest table that lacks one of the fields the new record's defaults are written to.
class EntryWithoutADefaultedField : public AllFormsTest {
protected:
  // The table has two guests at table 1 and lacks fields such as GueEd18 and Event_Ck2, which the
  // insert defaults write by name.
  void SetUp() override {
    AllFormsTest::SetUp();
    sample::CreateTables(dir.Path());
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(dir.Path());
    t->SetTableName(sample::GuestTableName);
    t->SetTableType(ttKalmure);
    TFieldDefs* f = t->FieldDefs();
    for (const char* name : {"Title", "FirstN", "LastN", "Spouse", "AddLine1", "AddLine2", "City", "State", "ZipCode",
                             "Country", "Home_Phone", "Work_Phone", "Guest_Name", "KidsAges", "KidsMenuItems"})
      f->Add(name, ftString, 40);
    for (const char* name : {"Num_Kids", "FirstNameMenu", "SpouseMenu", "GuestMenu", "TableNum", "AdultsThis", "GueEd17"})
      f->Add(name, ftSmallint);
    for (const char* name : {"Event_Ck1", "RSVP_Ck1"}) f->Add(name, ftBoolean);
    t->CreateTable();
    t->Open();
    for (const char* last : {"Lee", "Ng"}) {
      t->Append();
      t->FieldByName("FirstN")->SetAsString("A");
      t->FieldByName("LastN")->SetAsString(last);
      t->FieldByName("TableNum")->SetAsInteger(1);
      t->Post();
    }
    t->Close();
    OpenAll(false);
  }
};

TEST_F(EntryWithoutADefaultedField, AFormThatCannotBeShownLeavesNoGuestBehind) {
  // Create gives table 1 and its two guests, three nodes.
  Create();
  ASSERT_EQ(Items()->Count(), 3);
  form->TreeView1->SetSelected(Items()->GetFirstNode());
  // Writing a missing default raises the error while the form is being shown; the table must still
  // end in browse with two records.
  EXPECT_THROW(form->NewGuestButtonClick(form->NewGuestButton), EDatabaseError);
  EXPECT_EQ(form->SeatTable->State(), dsBrowse);
  EXPECT_EQ(form->SeatTable->RecordCount(), 2);

  // The next build moves through the table: nothing half made is posted by it.
  messages->Answers = {IDOK};
  // OK answers the start-over question; moving through the table must post nothing, which the two
  // records in the reopened file confirm.
  Create();
  EXPECT_EQ(form->SeatTable->RecordCount(), 2);
  EXPECT_EQ(Dump(), "0 0 0 Table # 1\n1 -1 0 A Lee\n1 -1 0 A Ng\n");
  form->SeatTable->Close();
  Session().DropConnections();
  form->SeatTable->Open();
  EXPECT_EQ(form->SeatTable->RecordCount(), 2);
}

}  // namespace
}  // namespace ostrel::test
