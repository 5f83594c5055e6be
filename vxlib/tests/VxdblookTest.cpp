// The lookup list and the lookup combo on Qt's offscreen platform, over
// native tables: keys resolved and refused, the drop-down's size and place,
// picking and writing up to three keys, values not in the list, Esc, the
// search timer on a manual clock, and the search over tables with and
// without indexes.
#include <memory>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "MemDataSet.h"
#include "StdCtrls.h"
#include "TempDir.h"
#include "UiTest.h"
#include "VxLooks.h"
#include "VxTables.h"
#include "Vxdblook.h"
#include "Vxquery.h"
#include "Vxtable.h"

namespace vx {
namespace {

using namespace fw;
using namespace fw::test;

// Drives the lookup list and the lookup combo against a fixture that, for each test, creates two
// native tables in a temporary folder. It fills the cities table from the array below, gives the
// guests table two guests, and binds a data source to the guests. The helpers wire a combo or list
// in one order: lookup table, lookup field, data source, data field. Keys arrive as Qt key events
// on the widget, or straight into KeyDown through a small subclass. Timed searches run on a manual
// clock, installed on request and put back when the test ends.
struct City {
  const char* id;
  const char* name;
  const char* region;
  const char* zone;
};

// Twelve cities with ids C1 to C9 and D1 to D3; each region holds two of them, and the zones
// alternate Z1, Z2. The umlauts make the names and the typed search text go through non-ASCII
// characters.
const City cities[] = {{"C1", "Åland", "R1", "Z1"},   {"C2", "Böblingen", "R1", "Z2"}, {"C3", "Bonn", "R2", "Z1"},
                       {"C4", "Celle", "R2", "Z2"},    {"C5", "Dresden", "R3", "Z1"},   {"C6", "Essen", "R3", "Z2"},
                       {"C7", "Füssen", "R4", "Z1"},   {"C8", "Görlitz", "R4", "Z2"},   {"C9", "Halle", "R5", "Z1"},
                       {"D1", "Jena", "R5", "Z2"},     {"D2", "Köln", "R6", "Z1"},      {"D3", "Lübeck", "R6", "Z2"}};

// Every test gets a fresh form and a fresh folder, so the tables and widgets never carry state
// from one test to the next; the form owns every component created on it.
class LookupTest : public UiTest {
protected:
  LookupTest() : form(std::make_unique<TForm>(nullptr)) {
    // Starts from an empty keyboard state so that no modifier left by an earlier test changes how
    // the key events below are read.
    SetKeyboardState(TKeyboardState{});
    // The index lists give field positions counted from one: the first covers Id, Region and Zone,
    // the second Name, and the third Region then Name, which the master-linked test opens as
    // Index2 and finds Name at position 1 in.
    vxtest::MakeTable(dir.Path(), "städte.db",
                      {{"Id", ORVEX_FT_STRING, 4}, {"Name", ORVEX_FT_STRING, 20}, {"Region", ORVEX_FT_STRING, 4},
                       {"Zone", ORVEX_FT_STRING, 4}},
                      {{1, 3, 4}, {2}, {3, 2}});
    // Made without any index, so a table over this file is the one the index test uses to force a
    // sequential search.
    vxtest::MakeTable(dir.Path(), "gäste.db",
                      {{"Guest", ORVEX_FT_STRING, 20}, {"City", ORVEX_FT_STRING, 4}, {"Region", ORVEX_FT_STRING, 4},
                       {"Zone", ORVEX_FT_STRING, 4}});
    form->SetBounds(100, 100, 400, 300);
    lookup = Open("städte.db");
    for (const City& c : cities) {
      lookup->Append();
      lookup->FieldByName("Id")->SetAsString(c.id);
      lookup->FieldByName("Name")->SetAsString(c.name);
      lookup->FieldByName("Region")->SetAsString(c.region);
      lookup->FieldByName("Zone")->SetAsString(c.zone);
      lookup->Post();
    }
    // Back to the first row after appending, so the lookup cursor starts at C1.
    lookup->First();
    guests = Open("gäste.db");
    // The two guests live in Bonn (C3, R2, Z1) and Lübeck (D3, R6, Z2); with the cursor put back
    // on the first one, every control bound to City starts with C3 and shows "Bonn".
    for (const City& c : {cities[2], cities[11]}) {
      guests->Append();
      guests->FieldByName("Guest")->SetAsString("Zoë");
      guests->FieldByName("City")->SetAsString(c.id);
      guests->FieldByName("Region")->SetAsString(c.region);
      guests->FieldByName("Zone")->SetAsString(c.zone);
      guests->Post();
    }
    guests->First();
    source = new TvxDataSource(form.get());
    source->SetDataSet(guests);
    // A second focusable control, so a test can take the focus away from the combo or compare
    // against a plain edit.
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 200, 100, 24);
  }
  ~LookupTest() override {
    // Undoes the screen size a test may have set, such as the 1024 by 768 of the drop-down sizing
    // test.
    Screen->SetSize(0, 0);
    // previous_ is only set when ManualClock ran, so tests that never asked for it leave the clock
    // alone.
    if (previous_) SetTimerClock(std::move(previous_));
  }
  TvxTable* Open(const std::string& name) {
    auto* t = new TvxTable(form.get());
    t->SetDatabaseName(dir.Path());
    t->SetTableName(name);
    t->Open();
    return t;
  }
  // A combo over the cities showing their names, bound to the guest's city.
  TvxDBLookupCombo* MakeCombo(const std::string& keys = "Id") {
    auto* c = new TvxDBLookupCombo(form.get());
    c->SetParent(form.get());
    c->SetBounds(10, 10, 200, 24);
    // Loaded runs before the columns and links are set, as it would after a form is streamed in.
    c->Loaded();
    c->Selected()->Add("Name\t20\tCity");
    // The lookup table must be set before the lookup field, because setting the field resolves its
    // keys against that table and throws when the first one is missing.
    c->SetLookupTable(lookup);
    c->SetLookupField(keys);
    c->SetDataSource(source);
    c->SetDataField("City");
    return c;
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    // Focus moves through the event loop, so the events are pumped until the control reports it
    // has it.
    ASSERT_TRUE(PumpUntil([c] { return c->Focused(); }));
  }
  void Type(TWinControl* c, const std::string& keys) {
    for (TChar ch : Utf8ToChars(keys)) {
      // Lower-case ASCII letters become the upper-case virtual key code, so 'z' (122) is sent as
      // 90; every other character below 128 is sent as its own code.
      int code = ch >= U'a' && ch <= U'z' ? static_cast<int>(ch - U'a' + U'A') : static_cast<int>(ch);
      if (ch > 127) code = 0x41;  // any letter key brings the character
      // The text carries the real character, so for "ö" the key code is 0x41 but the control
      // receives "ö".
      Key(WidgetOf(c), code, Qt::NoModifier, QString::fromStdString(CharToUtf8(ch)));
    }
  }
  TManualTimerClock* ManualClock() {
    auto clock = std::make_unique<TManualTimerClock>();
    TManualTimerClock* c = clock.get();
    // The previous clock is kept to be put back in the destructor; the returned pointer stays
    // valid while the manual clock is installed.
    previous_ = SetTimerClock(std::move(clock));
    return c;
  }
  // A shown lookup list of the cities on the guests' City field.
  template <typename List = TvxDBLookupList>
  List* ShowCityList() {
    auto* list = new List(form.get());
    list->SetParent(form.get());
    list->SetBounds(10, 40, 200, 150);
    list->SetLookupTable(lookup);
    list->SetLookupField("Id");
    list->SetDataSource(source);
    list->SetDataField("City");
    // Shows and activates the form, so the list is painted and can take the focus.
    ShowActive(form.get());
    return list;
  }

  TempDir dir;
  std::unique_ptr<TForm> form;
  TvxTable* lookup;
  TvxTable* guests;
  TvxDataSource* source;
  TEdit* other;

private:
  // Holds the clock that ManualClock replaced; null when no test asked for a manual one.
  std::unique_ptr<TTimerClock> previous_;
};

TEST_F(LookupTest, TheListResolvesItsKeysAndStopsAtTheFirstMissingOne) {
  auto* list = new TvxDBLookupList(form.get());
  list->SetParent(form.get());
  list->SetLookupTable(lookup);
  struct Case {
    const char* field;
    int keys;
    const char* key2;  // "" for none
  } cases[] = {{"Id", 1, ""},
               {"Id;Region", 2, "Region"},
               {"Id;Region;Zone", 3, "Region"},
               {"Id;Nope;Zone", 1, ""}};  // Zone does not stand in for the missing key
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    list->SetLookupField(c.field);
    EXPECT_EQ(list->KeyCount(), c.keys);
    EXPECT_EQ(list->KeyField(0)->FieldName(), "Id");
    // A null second key field compares as the empty string, which the cases mark with "".
    EXPECT_EQ(list->KeyField(1) ? list->KeyField(1)->FieldName() : std::string(), c.key2);
  }
  // Caught by hand rather than with EXPECT_THROW so that the message text can be checked as well.
  try {
    list->SetLookupField("Nope");
    FAIL() << "a missing first key was taken";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Error: Field 'Nope' not found");
  }
}

TEST_F(LookupTest, RefusalsAndUnbinding) {
  TvxDBLookupCombo* combo = MakeCombo();
  auto* citySource = new TvxDataSource(form.get());
  citySource->SetDataSet(lookup);
  try {
    // This source's dataset is the combo's lookup table, so binding it would make the data side
    // and the lookup side one dataset.
    combo->SetDataSource(citySource);
    FAIL() << "the lookup table's own source was taken";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Unable to use duplicate DataSource and LookupSource");
  }
  auto* list = new TvxDBLookupList(form.get());
  list->SetParent(form.get());
  list->SetDataSource(source);
  // The list is already bound to the guests, so taking the guests as its lookup table is refused
  // the same way from the other side.
  EXPECT_THROW(list->SetLookupTable(guests), EInvalidOperation);
  list->SetLookupTable(lookup);
  list->SetLookupTable(nullptr);  // nil unbinds
  EXPECT_EQ(list->LookupTable(), nullptr);

  combo->SetLookupTable(nullptr);
  // Each failed drop-down posts a message, which the UiTest harness records instead of showing, so
  // the count grows by one per refusal.
  combo->DropDown();
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, "No lookup table specified!");
  combo->SetLookupTable(lookup);
  combo->SetLookupField("Id");
  // The table stays closed for the rest of this test, so the second drop-down meets an inactive
  // table rather than a missing one.
  lookup->Close();
  combo->DropDown();
  ASSERT_EQ(messages->Requests.size(), 2u);
  EXPECT_EQ(messages->Requests[1].Text, "Lookup table is not active!");
  // After either refusal the list is not shown.
  EXPECT_FALSE(combo->ListVisible());
}

TEST_F(LookupTest, TheDropDownIsSizedByItsRowsTitlesAndLines) {
  Screen->SetSize(1024, 768);
  TvxDBLookupCombo* combo = MakeCombo();
  ShowActive(form.get());
  Focus(combo);
  struct Case {
    TvxDBLookupListOptions options;
    TLeftRight alignment;
    int width;  // of the combo
    bool opens;
  } cases[] = {{{}, taLeftJustify, 200, true},
               {{loTitles}, taLeftJustify, 200, true},
               {{loTitles, loRowLines, loColLines}, taRightJustify, 200, true},
               {{}, taLeftJustify, 20, false}};  // 20 pixels and less never open
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    combo->SetOptions(c.options);
    combo->SetDropDownAlignment(c.alignment);
    combo->SetBounds(40, 10, c.width, 24);
    combo->DropDown();
    ASSERT_EQ(combo->ListVisible(), c.opens);
    if (!c.opens) continue;
    TvxPopupGrid* list = combo->List();
    const int lines = c.options.Contains(loRowLines) ? 1 : 0;
    const int titles = c.options.Contains(loTitles) ? 1 : 0;
    const int rows = (list->DefaultRowHeight() + lines) * (titles + 8) + 5 - 2 * lines;
    // Either height is accepted, since a horizontal scroll bar may add its own height.
    EXPECT_TRUE(list->Height() == rows || list->Height() == rows + GetSystemMetrics(SM_CYHSCROLL)) << list->Height();
    const TPoint origin = combo->ClientOrigin();
    // Screen coordinates: the list's top edge overlaps the combo's bottom edge by one pixel.
    EXPECT_EQ(list->Top(), origin.Y + combo->Height() - 1);
    EXPECT_GE(list->Width(), combo->Width() - 4);
    if (c.alignment == taRightJustify)
      EXPECT_EQ(list->Left(), origin.X + 1 + combo->Width() - list->Width());
    else
      EXPECT_EQ(list->Left(), origin.X);
    // The title offset is the number of title rows, one with loTitles and none without.
    EXPECT_EQ(list->TitleOffset(), titles);
    // The value's row is the highlighted one: the guest lives in Bonn.
    EXPECT_EQ(lookup->FieldByName("Name")->AsString(), "Bonn");
    EXPECT_EQ(combo->Text(), "Bonn");
    // Closing without accepting leaves the value at C3 for the next case.
    combo->CloseUp(false);
    EXPECT_FALSE(combo->ListVisible());
  }
}

TEST_F(LookupTest, PickingByKeysWritesAllThreeKeys) {
  TvxDBLookupCombo* combo = MakeCombo("Id;Region;Zone");
  ShowActive(form.get());
  Focus(combo);
  EXPECT_EQ(combo->Text(), "Bonn");
  // Alt+Down opens the list; plain Down keys then move its current row.
  Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_TRUE(combo->Focused());  // the list took no focus
  // The names in the index's order: Bonn, Böblingen, Celle (the engine orders by code).
  Key(WidgetOf(combo), Qt::Key_Down);
  Key(WidgetOf(combo), Qt::Key_Down);
  EXPECT_EQ(combo->Text(), "Celle");
  Key(WidgetOf(combo), Qt::Key_Return);
  EXPECT_FALSE(combo->ListVisible());
  // The pick put the guest record into edit; Post writes it so that the fields read back are the
  // stored ones.
  guests->Post();
  // The three lookup keys Id, Region and Zone go, in order, to the three guest fields, all from
  // Celle's row.
  EXPECT_EQ(guests->FieldByName("City")->AsString(), "C4");
  EXPECT_EQ(guests->FieldByName("Region")->AsString(), "R2");
  EXPECT_EQ(guests->FieldByName("Zone")->AsString(), "Z2");
}

TEST_F(LookupTest, EscRestoresTheTextAndValueOfEntry) {
  TvxDBLookupCombo* combo = MakeCombo();
  ShowActive(form.get());
  Focus(combo);
  Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
  // One row down from Bonn while the list is open.
  Key(WidgetOf(combo), Qt::Key_Down);
  EXPECT_EQ(combo->Text(), "Böblingen");
  Key(WidgetOf(combo), Qt::Key_Escape);
  EXPECT_FALSE(combo->ListVisible());
  // Esc closes the list and brings back both the text and the value held when the list opened; the
  // guest field was never changed.
  EXPECT_EQ(combo->Text(), "Bonn");
  EXPECT_EQ(combo->LookupValue(), "C3");
  EXPECT_EQ(guests->FieldByName("City")->AsString(), "C3");
}

TEST_F(LookupTest, AValueNotInTheListIsAcceptedOrRefusedByOnNotInList) {
  auto* clock = ManualClock();
  TvxDBLookupCombo* combo = MakeCombo();
  ShowActive(form.get());
  // Refused first, then accepted, on the same combo; the guest edit is cancelled at the end of
  // each round so both start from C3.
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    Focus(combo);
    std::vector<std::string> asked;
    combo->OnNotInList = [&](TObject*, TDataSet* table, const std::string& value, bool& Accept) {
      EXPECT_EQ(table, lookup);
      asked.push_back(value);
      Accept = accept;
    };
    Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->ListVisible());
    Type(combo, "Zwickau");
    // 400 ms is past both search intervals seen in the timer test, so the search for the typed
    // text has run and found nothing.
    clock->Advance(400);
    EXPECT_FALSE(combo->Found());
    // Return with an unmatched text asks the handler once, with the typed text and the lookup
    // table.
    Key(WidgetOf(combo), Qt::Key_Return);
    EXPECT_EQ(asked, std::vector<std::string>{"Zwickau"});
    EXPECT_FALSE(combo->ListVisible());
    if (!accept) {
      // A refused value brings back the text and value held before typing.
      EXPECT_EQ(combo->Text(), "Bonn");
      EXPECT_EQ(combo->LookupValue(), "C3");
    } else {
      EXPECT_EQ(combo->Text(), "Zwickau");
    }
    // Cleared so the handler, which refers to locals of this round, is never called after they are
    // gone.
    combo->OnNotInList = nullptr;
    guests->Cancel();
  }
}

TEST_F(LookupTest, TheSearchWaitsForAPauseInTyping) {
  auto* clock = ManualClock();
  // A lookup table that is not a library table waits the full 333 ms.
  auto* mem = new fwtest::TMemDataSet(form.get());
  mem->Define({{"Id", ftString, 4}, {"Name", ftString, 20}});
  for (const City& c : cities) mem->AddRow({fwtest::TMemDataSet::Str(c.id), fwtest::TMemDataSet::Str(c.name)});
  mem->Open();
  auto* combo = new TvxDBLookupCombo(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 10, 200, 24);
  combo->Loaded();
  combo->Selected()->Add("Name\t20\tCity");
  combo->SetLookupTable(mem);
  combo->SetLookupField("Id");
  ShowActive(form.get());
  Focus(combo);
  Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->ListVisible());
  Type(combo, "Gör");
  // Keys typed with no time passing on the manual clock; the timer has not fired yet.
  EXPECT_EQ(combo->SearchTimer()->Interval(), 333u);
  clock->Advance(332);
  // One millisecond short of the interval the search has still not run.
  EXPECT_NE(combo->LastSearchText(), "Gör");  // three quick keys: no search yet
  clock->Advance(1);
  EXPECT_EQ(combo->LastSearchText(), "Gör");
  EXPECT_EQ(mem->FieldByName("Name")->AsString(), "Görlitz");
  // After the search ran the timer is stopped, so no later tick repeats it.
  EXPECT_FALSE(clock->Running(combo->SearchTimer()));  // one search, and the timer stopped
  // Closed without accepting before the second combo is made.
  combo->CloseUp(false);

  // A desktop library table: 166 ms from the first key released with the list open.
  TvxDBLookupCombo* desk = MakeCombo();
  desk->SetBounds(10, 50, 200, 24);
  Focus(desk);
  Key(WidgetOf(desk), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(desk->ListVisible());
  Type(desk, "Lü");
  EXPECT_EQ(desk->SearchTimer()->Interval(), 166u);
  clock->Advance(165);
  // At 165 of 166 ms the lookup cursor has not moved yet.
  EXPECT_NE(lookup->FieldByName("Name")->AsString(), "Lübeck");
  clock->Advance(1);

  EXPECT_EQ(lookup->FieldByName("Name")->AsString(), "Lübeck");
  // The search moves the lookup cursor, and the combo's value follows it to D3 while the list is
  // still open.
  EXPECT_EQ(desk->LookupValue(), "D3");
  Key(WidgetOf(desk), Qt::Key_Return);
  guests->Post();
  EXPECT_EQ(guests->FieldByName("City")->AsString(), "D3");
}

TEST_F(LookupTest, TheSearchChoosesByTheLookupTablesIndexes) {
  TvxDBLookupCombo* combo = MakeCombo();
  ShowActive(form.get());
  auto* plain = Open("gäste.db");
  // Unbound from the guests, the combo only looks up, so the table switches below write no guest
  // field.
  combo->SetDataSource(nullptr);
  struct Case {
    TvxTable* table;
    const char* lookupField;
    const char* index;  // the table's current index: "" the primary one, "Name" the display's
    bool sequential;
    int searchIndex;
  } cases[] = {
      {lookup, "Id", "Name", false, 0},  // the name is the index's first field
      {lookup, "Id", "", false, -1},     // indexed, but not on the name: a record search
      {plain, "City", "", true, -1},     // no index at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lookupField) + " " + c.index);
    // The old key field is dropped before the table changes, since the next table may lack it: the
    // guests table has City but no Id.
    combo->SetLookupField("");
    combo->SetLookupTable(c.table);
    combo->SetLookupField(c.lookupField);
    if (std::string(c.index).empty())
      c.table->SetIndexName("");
    else
      combo->UpdateSearchIndex(true);
    // With the primary index the current index field is the first two characters of that index's
    // field list, which for the cities is "Id".
    EXPECT_EQ(c.table->GetIndexFieldName(), std::string(c.index).empty() ? c.table->IndexToFields("").substr(0, 2)
                                                                           : std::string("Name"));
    EXPECT_EQ(combo->UseSeqSearch(), c.sequential);
    // The search index is the position of the displayed field within the current index, or -1 when
    // it is not searched through an index.
    EXPECT_EQ(combo->GetSearchIndex(), c.searchIndex);
  }
  // Both searches find the city as it is typed.
  for (const char* index : {"Name", ""}) {
    SCOPED_TRACE(index);
    combo->SetLookupField("");
    combo->SetLookupTable(lookup);
    combo->SetLookupField("Id");
    Focus(combo);
    Key(WidgetOf(combo), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->ListVisible());
    if (std::string(index).empty()) lookup->SetIndexName("");
    // Text is set and the search run directly, so no timer is involved.
    combo->SetText("Ess");
    combo->PerformSearch();
    EXPECT_TRUE(combo->Found());
    // Either way of searching lands on Essen, C6.
    EXPECT_EQ(lookup->FieldByName("Id")->AsString(), "C6");
    combo->CloseUp(false);
  }
}

TEST_F(LookupTest, FindRecordCutsALongTextOnlyForAPartialMatch) {
  auto* mem = new fwtest::TMemDataSet(form.get());
  // The field holds at most five characters.
  mem->Define({{"Name", ftString, 5}});
  for (const char* n : {"Jones", "Smith"}) mem->AddRow({fwtest::TMemDataSet::Str(n)});
  mem->Open();
  auto* combo = new TvxDBLookupCombo(form.get());
  combo->SetParent(form.get());
  combo->SetLookupTable(mem);
  combo->SetLookupField("Name");
  // An exact match compares the whole eight-character text, which no five-character name can
  // equal.
  EXPECT_FALSE(combo->FindRecord("Smithson", "Name", mtExactMatch, false));
  // A partial match first cuts the text to the field's size, so "Smithson" becomes "Smith" and
  // finds that row.
  EXPECT_TRUE(combo->FindRecord("Smithson", "Name", mtPartialMatchStart, false));
  EXPECT_EQ(mem->FieldByName("Name")->AsString(), "Smith");
}

TEST_F(LookupTest, WithoutLinkFieldsNothingIsWrittenAndTheRecordStaysInBrowse) {
  TvxDBLookupCombo* combo = MakeCombo();
  // Set true beforehand so the test sees the call clear it.
  bool modified = true;
  combo->VxChangeFromLink(lookup, modified);
  EXPECT_FALSE(modified);
  // The guest record is still in browse, so nothing was put into edit.
  EXPECT_EQ(guests->State(), dsBrowse);
}

TEST_F(LookupTest, AListOnItsOwnHighlightsItsValueAndTakesKeysWithoutACombo) {
  auto* list = ShowCityList();
  // The list alone takes its value from the bound field, C3.
  EXPECT_EQ(list->Value(), "C3");
  list->Repaint();
  // The picked row is checked after a paint has run, since the highlight is worked out while
  // painting.
  Pump();
  // Bonn is the third row in the primary index's order C1, C2, C3, so the zero-based row is 2.
  EXPECT_EQ(list->PickedRow(), 2);
  Focus(list);
  // Down moves the list to the next city, C4, and puts the guest into edit with that value.
  Key(WidgetOf(list), Qt::Key_Down);  // no combo to tell: nothing fails
  EXPECT_EQ(list->Value(), "C4");
  guests->Post();
  EXPECT_EQ(guests->FieldByName("City")->AsString(), "C4");  // the row picked is the field's value
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The list's highlight test, as its painting runs it.
class TProbedList : public TvxDBLookupList {
  // Exposes the protected HighlightCell so a test can call it as painting would.
  FW_CLASS(TProbedList, TvxDBLookupList)
public:
  using TvxDBLookupList::HighlightCell;
  using TvxDBLookupList::TvxDBLookupList;
};

FW_IMPLEMENT_CLASS(TProbedList)

TEST_F(LookupTest, AHighlightTestThatRaisesPutsTheRecordWindowBack) {
  auto* list = ShowCityList<TProbedList>();
  // More than three records in the window and an active one other than 3, so a cell in record 3
  // means moving the window away from where it was.
  ASSERT_GT(list->DataLink()->RecordCount(), 3);
  const int active = list->DataLink()->ActiveRecord();
  ASSERT_NE(active, 3);
  // Any text read of Id now throws, which makes the highlight test fail part way through.
  lookup->FieldByName("Id")->OnGetText = [](TField*, std::string&, bool) { throw EConvertError("unreadable"); };
  EXPECT_THROW(list->HighlightCell(0, 3, "", {}), EConvertError);
  // Cleared before reading again, so later reads of Id work.
  lookup->FieldByName("Id")->OnGetText = nullptr;
  // Even after the throw, the record window is back on the record it was on before.
  EXPECT_EQ(list->DataLink()->ActiveRecord(), active);
}

// The combo's own key handling, reached as the window reaches it.
class TKeyedCombo : public TvxDBLookupCombo {
  FW_CLASS(TKeyedCombo, TvxDBLookupCombo)
public:
  using TvxDBLookupCombo::TvxDBLookupCombo;
  // Calls KeyDown directly, so Key comes back as the handler left it: zero once the key was handed
  // on.
  void Press(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }
};

FW_IMPLEMENT_CLASS(TKeyedCombo)

TEST_F(LookupTest, InsideAGridTheClosedComboHandsKeysToTheGrid) {
  auto* grid = new TvxCustomDBGrid(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(10, 40, 360, 200);
  grid->SetDataSource(source);
  auto* combo = new TKeyedCombo(form.get());
  // Parented to the grid, so the combo acts as an editor inside it.
  combo->SetParent(grid);
  combo->SetBounds(20, 20, 200, 24);
  combo->Loaded();
  combo->Selected()->Add("Name\t20\tCity");
  combo->SetLookupTable(lookup);
  combo->SetLookupField("Id");
  ShowActive(form.get());
  std::vector<Word> gridKeys;
  // Records each key that reaches the grid's own key handler.
  grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { gridKeys.push_back(Key); };
  struct Case {
    Word key;
    TShiftState shift;
    bool alwaysShowEditor;
    int caret;  // -1: at the end of the text
    TvxDBLookupComboStyle style;
    // handed is true when the key was consumed and the focus left the combo for the grid or its
    // editor.
    bool handed;
  } cases[] = {
      {VK_RIGHT, {}, true, -1, csDropDown, true},      // at the end, the editor always shown
      {VK_RIGHT, {}, true, 1, csDropDown, false},      // inside the text
      {VK_RIGHT, {ssCtrl}, true, 1, csDropDown, true},  // Ctrl always goes
      {VK_RIGHT, {}, false, -1, csDropDown, false},    // without the option it stays in the edit
      {VK_LEFT, {}, true, 0, csDropDown, true},
      {VK_LEFT, {}, false, 0, csDropDown, false},
      {VK_RIGHT, {}, false, 1, csDropDownList, true},  // not editable: always the grid's
      {VK_NEXT, {}, false, 1, csDropDown, true},
      {VK_UP, {}, false, 1, csDropDown, true},
      {VK_INSERT, {}, false, 1, csDropDown, true},
      {VK_DELETE, {ssCtrl}, false, 1, csDropDown, true},
      {VK_DELETE, {}, false, 1, csDropDown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.shift.Contains(ssCtrl) ? " ctrl" : "") +
                 (c.alwaysShowEditor ? " always" : "") + " caret " + std::to_string(c.caret));
    TvxDBGridOptions o = grid->Options();
    // The grid option is set or cleared per case, since several cases depend on it.
    if (c.alwaysShowEditor)
      o.Include(dgAlwaysShowEditor);
    else
      o.Exclude(dgAlwaysShowEditor);
    grid->SetOptions(o);
    combo->SetStyle(c.style);
    Focus(combo);
    // The same five-character text each round, so the caret cases mean the same positions.
    combo->SetText("Essen");
    // A caret of -1 stands for the end, position 5 after "Essen".
    combo->SetSelStart(c.caret < 0 ? 5 : c.caret);
    combo->SetSelLength(0);
    Word key = c.key;
    combo->Press(key, c.shift);
    // The grid (or the editor it shows at once) has the focus then.
    EXPECT_EQ(key == 0 && !combo->Focused(), c.handed);
  }
  // F2 only removes the selection while the grid's handler leaves the key alone.
  Focus(combo);
  combo->SetStyle(csDropDown);
  combo->SelectAll();
  gridKeys.clear();
  Word key = VK_F2;
  combo->Press(key, {});
  // F2 is consumed and the selection removed, yet the combo keeps the focus and the grid's handler
  // still saw the key once.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(combo->SelLength(), 0);
  EXPECT_TRUE(combo->Focused());
  EXPECT_EQ(gridKeys, std::vector<Word>{VK_F2});
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(LookupTest, AListOnlyComboPaintsItsTextHighlightedWhileFocused) {
  TvxDBLookupCombo* combo = MakeCombo();
  combo->SetStyle(csDropDownList);
  ShowActive(form.get());
  // Counts the pixels of the grab that have exactly the highlight colour.
  auto highlighted = [&] {
    const QImage image = WidgetOf(combo)->grab().toImage();
    const QColor highlight = ToQColor(clHighlight);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)) == highlight) ++n;
    return n;
  };
  Focus(other);
  // Unfocused, no pixel has the highlight colour.
  EXPECT_EQ(highlighted(), 0);
  Focus(combo);
  EXPECT_GT(highlighted(), 100);  // behind "Bonn"
  // The list-only style leaves the combo not editable.
  EXPECT_FALSE(combo->Editable());
}

// Unfocused, it looks like the edit beside it: its frame, and its text where
// the edit has its own.
TEST_F(LookupTest, AListOnlyComboLooksLikeTheEditBesideIt) {
  TvxDBLookupCombo* combo = MakeCombo();
  combo->SetStyle(csDropDownList);
  other->SetText("Bonn");
  // The edit takes the combo's width and height so the two grabs can be compared frame for frame.
  other->SetBounds(10, 200, 200, combo->Height());
  auto* focus = new TEdit(form.get());  // both of them without the focus
  focus->SetParent(form.get());
  focus->SetBounds(10, 240, 50, 24);
  ShowActive(form.get());
  Focus(focus);
  // Both grabs are taken while a third control has the focus.
  const QImage edit = vxtest::Shot(other);
  const QImage self = vxtest::Shot(combo);
  vxtest::ExpectSameFrame(self, edit);
  // The text's top row of ink is the same in both.
  EXPECT_EQ(vxtest::InkTop(self), vxtest::InkTop(edit));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(LookupTest, AMasterLinkedLookupTableSearchesWithinItsMastersRecords) {
  vxtest::MakeTable(dir.Path(), "regionen.db", {{"Region", ORVEX_FT_STRING, 4}}, {{1}});
  TvxTable* regions = Open("regionen.db");
  for (const char* r : {"R1", "R2", "R3"}) {
    regions->Append();
    regions->FieldByName("Region")->SetAsString(r);
    regions->Post();
  }
  // R2 is made the master's current record, so the detail table shows only Bonn (C3) and Celle
  // (C4).
  ASSERT_TRUE(regions->Locate("Region", "R2", {}));
  auto* regionSource = new TvxDataSource(form.get());
  regionSource->SetDataSet(regions);
  auto* detail = new TvxTable(form.get());
  detail->SetDatabaseName(dir.Path());
  detail->SetTableName("städte.db");
  // Index2 leads with Region, the master field, and then Name.
  detail->SetIndexName("Index2");
  detail->SetMasterSource(regionSource);
  detail->SetMasterFields("Region");
  detail->Open();
  auto* combo = new TvxDBLookupCombo(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 10, 200, 24);
  combo->Loaded();
  combo->Selected()->Add("Name\t20\tCity");
  combo->SetLookupTable(detail);
  combo->SetLookupField("Id");
  ShowActive(form.get());
  // An index exists, so the search is by index; Name is at position 1, after Region.
  EXPECT_FALSE(combo->UseSeqSearch());
  EXPECT_EQ(combo->GetSearchIndex(), 1);  // the name follows the master's field in the index
  struct Case {
    const char* value;
    const char* field;
    TvxLocateMatchType match;
    bool found;
    const char* id;  // the record then, when found
  } cases[] = {
      {"Ce", "Name", mtPartialMatchStart, true, "C4"},  // through the index, after the master's key
      {"C3", "Id", mtExactMatch, true, "C3"},           // not in the index: a record search
      {"Dres", "Name", mtPartialMatchStart, false, ""},  // another region's city
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each search, found or not, leaves the detail inside the master's range, so Region reads R2
    // after every case.
    EXPECT_EQ(combo->DoFindRecord(c.value, c.field, c.match), c.found);
    if (c.found) {
      EXPECT_EQ(detail->FieldByName("Id")->AsString(), c.id);
    }
    EXPECT_EQ(detail->FieldByName("Region")->AsString(), "R2");
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(LookupTest, AQueryLookupTableIsSearchedByLocate) {
  auto* query = new TvxQuery(form.get());
  query->SetDatabaseName(dir.Path());
  query->SQL()->SetText("SELECT Id, Name FROM \"städte.db\"");
  // A query that is not live: it can only be searched record by record.
  query->Open();
  // A live answer on the table searches by locate on the table's index of the field.
  auto* live = new TvxQuery(form.get());
  live->SetDatabaseName(dir.Path());
  live->SQL()->SetText("SELECT * FROM \"städte.db\"");
  live->SetRequestLive(true);
  live->Open();
  // Asserted so that the live case below really runs on a modifiable answer.
  ASSERT_TRUE(live->CanModify());
  auto* liveCombo = new TvxDBLookupCombo(form.get());
  liveCombo->SetParent(form.get());
  liveCombo->SetLookupTable(live);
  liveCombo->SetLookupField("Id");
  // A partial match on "Gör" finds Görlitz, C8.
  EXPECT_TRUE(liveCombo->FindRecord("Gör", "Name", mtPartialMatchStart, false));
  EXPECT_EQ(live->FieldByName("Id")->AsString(), "C8");
  // An exact match on "Gör" does not equal "Görlitz".
  EXPECT_FALSE(liveCombo->FindRecord("Gör", "Name", mtExactMatch, false));

  auto* combo = new TvxDBLookupCombo(form.get());
  combo->SetParent(form.get());
  combo->SetLookupTable(query);
  combo->SetLookupField("Id");
  EXPECT_TRUE(combo->UseSeqSearch());
  // Sequential search with no search index, as for an unindexed table.
  EXPECT_EQ(combo->GetSearchIndex(), -1);
  struct Case {
    const char* value;
    TvxLocateMatchType match;
    bool found;
    const char* name;
  } cases[] = {
      {"köl", mtPartialMatchStart, true, "Köln"},  // a query that is not live: without regard to case
      {"Jena", mtExactMatch, true, "Jena"},
      {"jena", mtExactMatch, false, ""},  // exact is exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each search starts from the first row, so a case does not depend on where the previous one
    // left the cursor.
    query->First();
    EXPECT_EQ(combo->FindRecord(c.value, "Name", c.match, false), c.found);
    if (c.found) {
      EXPECT_EQ(query->FieldByName("Name")->AsString(), c.name);
    }
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(LookupTest, AnUnboundComboOverANumberKeyOpensAndTakesAnyCharacter) {
  // An integer key with the one index on it, and no data source bound below.
  vxtest::MakeTable(dir.Path(), "tische.db", {{"No", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}}, {{1}});
  TvxTable* tables = Open("tische.db");
  for (int i = 1; i <= 3; ++i) {
    tables->Append();
    tables->FieldByName("No")->SetAsInteger(i);
    tables->FieldByName("Name")->SetAsString("Tisch " + std::to_string(i));
    tables->Post();
  }
  auto* combo = new TvxDBLookupCombo(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 10, 200, 24);
  combo->Loaded();
  combo->Selected()->Add("Name\t20\tTable");
  combo->SetLookupTable(tables);
  combo->SetLookupField("No");
  ShowActive(form.get());
  Focus(combo);
  // No data field gives the combo no value, so opening has nothing to look up.
  EXPECT_NO_THROW(combo->DropDown());  // no value yet: nothing to look up, nothing to fail on
  EXPECT_TRUE(combo->ListVisible());
  combo->CloseUp(false);
  combo->SetText("");
  // "Ø" is above 127, so it goes as the 0x41 key with the character as text; with no data field
  // nothing refuses it.
  Type(combo, "Ø");  // no field to refuse it
  EXPECT_EQ(combo->Text(), "Ø");
}

}  // namespace
}  // namespace vx
