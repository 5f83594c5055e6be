// Field values and conversions, blobs, calculated and look-up fields, data
// links and sources, over engine tables; and a dataset read from a form file.
#include <cmath>

#include "EngineFixture.h"
#include "FormReader.h"
#include "ReportedErrors.h"
#include "Strings.h"

namespace fwtest {
namespace {

using Fields = EngineTables;

TEST_F(Fields, BlankValuesReadByTheFrameworksRules) {
  // Guests holds no records yet (OpenGuests(0)), so this appended record gives only ID a value and
  // every field in the cases below stays blank.
  TTable* t = OpenGuests(0);
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  t->Post();
  struct Case {
    const char* field;
    const char* asString;
    // NAN marks the fields whose blank value has no float reading. For those, the test expects an
    // exception instead of comparing numbers.
    double asFloat;  // NAN: raises EConvertError
  } cases[] = {
      {"Name", "", NAN},  // a blank text is no number
      {"Amount", "", 0},
      {"Born", "", 0},
      {"Member", "", NAN},
      {"EventID", "", 0},
      {"Notes", "", NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TField* f = t->FieldByName(c.field);
    EXPECT_TRUE(f->IsNull());
    EXPECT_TRUE(VarIsNull(f->Value()));
    EXPECT_EQ(f->AsString(), c.asString);
    // Every blank field's Text is "", except a blob's, which shows the "(Memo)" marker even when
    // the blob is empty.
    EXPECT_EQ(f->Text(), f->IsBlob() ? "(Memo)" : "");
    if (std::isnan(c.asFloat)) {
      // A blank string field fails as a number conversion (EConvertError). Boolean and memo fields
      // have no float conversion at all, so they raise EDatabaseError instead.
      if (f->DataType() == ftString) EXPECT_THROW(f->AsFloat(), EConvertError);
      else EXPECT_THROW(f->AsFloat(), EDatabaseError);  // no such conversion for the type
    } else {
      EXPECT_EQ(f->AsFloat(), c.asFloat);
    }
  }
  // Blank numeric, boolean and date fields read as zero, false and the zero date. Only the string
  // field refuses a numeric reading.
  EXPECT_EQ(t->FieldByName("EventID")->AsInteger(), 0);
  EXPECT_FALSE(t->FieldByName("Member")->AsBoolean());
  EXPECT_EQ(double(t->FieldByName("Born")->AsDateTime()), 0.0);
  EXPECT_THROW(t->FieldByName("Name")->AsInteger(), EConvertError);

  // Texts that are not numbers are refused as conversion errors.
  t->Edit();
  EXPECT_THROW(t->FieldByName("EventID")->SetAsString("abc"), EConvertError);
  EXPECT_THROW(t->FieldByName("Amount")->SetAsString("1.5x"), EConvertError);
  // A string field converts on reading: "12" gives 12, and "abc" raises at AsInteger rather than
  // when it is stored.
  t->FieldByName("Name")->SetAsString("12");
  EXPECT_EQ(t->FieldByName("Name")->AsInteger(), 12);
  t->FieldByName("Name")->SetAsString("abc");
  EXPECT_THROW(t->FieldByName("Name")->AsInteger(), EConvertError);
  // Too long a text is cut to the field's size in characters, never inside one.
  t->FieldByName("Name")->SetAsString("ééééééééééééééééééééXYZ");
  EXPECT_EQ(t->FieldByName("Name")->AsString(), "éééééééééééééééééééé");
  t->FieldByName("Amount")->SetValue(Null());
  EXPECT_TRUE(t->FieldByName("Amount")->IsNull());
  t->FieldByName("Member")->SetValue(true);
  // A boolean's text form is "True", not "1".
  EXPECT_EQ(t->FieldByName("Member")->AsString(), "True");
  t->Post();
}

TEST_F(Fields, MemoContentGoesThroughStringsStreamsAndThePost) {
  TTable* t = OpenGuests(2);
  auto* notes = static_cast<TBlobField*>(t->FieldByName("Notes"));
  EXPECT_EQ(notes->BlobType(), ftMemo);
  TStringList lines;
  lines.Add("first line");
  lines.Add("zweite Zeile");
  t->Edit();
  // Assigning a string list ends every line with CRLF, the last one included. That gives the exact
  // string checked below.
  notes->Assign(&lines);
  EXPECT_EQ(notes->AsString(), "first line\r\nzweite Zeile\r\n");
  t->Post();
  t->Next();
  t->Edit();
  {
    // The stream's content reaches the field only at Commit. The braces free the stream before the
    // size check.
    auto s = t->CreateBlobStream(notes, bmWrite);
    std::string big(100000, 'x');
    s->WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
    s->Commit();
  }
  EXPECT_EQ(notes->AsString().size(), 100000u);
  // Cancel throws away the stream's 100000 bytes together with the rest of the edit. The record's
  // stored memo is untouched.
  t->Cancel();  // the written content goes with the edit
  EXPECT_TRUE(notes->IsNull());
  // After Cancel the dataset is no longer editing, so opening a stream for writing raises.
  EXPECT_THROW(t->CreateBlobStream(notes, bmWrite), EDatabaseError);

  t->Close();
  t->Open();  // default fields are made anew at each open
  // Reopening builds new default fields, so the old notes pointer must be looked up again before
  // use.
  notes = static_cast<TBlobField*>(t->FieldByName("Notes"));
  EXPECT_EQ(notes->Text(), "(Memo)");
  TStringList back;
  back.Assign(notes);
  // The trailing CRLF ends the second line; it does not start a third one, so the count stays at
  // 2.
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Strings(1), "zweite Zeile");
  TStringStream out;
  notes->SaveToStream(out);
  EXPECT_EQ(out.DataString(), "first line\r\nzweite Zeile\r\n");
}

TEST_F(Fields, ABlobWriteThatCannotBeStoredIsRaisedAtCommitAndReportedWhenNeverCommitted) {
  TTable* t = OpenGuests(1);
  TField* notes = t->FieldByName("Notes");
  fw::test::TReportedErrors errors;
  std::vector<std::string>& reported = errors.messages;

  // The edit ended under the stream: what was written has nowhere to go.
  t->Edit();
  // This stream outlives the edit it was opened in; Cancel on the next line ends that edit.
  auto s = t->CreateBlobStream(notes, bmWrite);
  s->WriteBuffer("lost", 4);
  t->Cancel();
  // Commit raises because there is no edit left to write into. Nothing is reported yet, since the
  // error went to the caller.
  EXPECT_THROW(s->Commit(), EDatabaseError);
  EXPECT_TRUE(reported.empty());
  // Freeing a stream whose write was never committed reports the failure once, through the error
  // collector, instead of throwing.
  s.reset();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("not in edit or insert mode"), std::string::npos) << reported[0];

  // A committed write is not stored again when the stream is freed.
  t->Edit();
  s = t->CreateBlobStream(notes, bmWrite);
  s->WriteBuffer("kept", 4);
  s->Commit();
  t->Post();
  // Once a write has been committed, freeing the stream neither stores it again nor reports
  // anything. The count stays at 1.
  s.reset();
  EXPECT_EQ(notes->AsString(), "kept");
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(Fields, CalculatedAndLookupFieldsAreComputedForEveryBufferedRecord) {
  auto* events = new TTable(owner.get());
  events->SetDatabaseName(dir);
  events->SetTableName("Events.db");
  events->FieldDefs()->Add("EventID", ftInteger, 0, true);
  events->FieldDefs()->Add("Title", ftString, 30);
  events->IndexDefs()->Add("", "EventID", {ixPrimary});
  events->CreateTable();
  events->Open();
  for (const char* title : {"Wedding", "Dinner", "Dance"}) {
    events->Append();
    // Each ID comes from the record count, so Wedding, Dinner and Dance get consecutive IDs in
    // that order.
    events->FieldByName("EventID")->SetAsInteger(events->RecordCount() + 1);
    events->FieldByName("Title")->SetAsString(title);
    events->Post();
  }
  TTable* t = MakeGuests();
  Fill(t, 6);
  t->FieldDefs()->Update();
  // Each field from FieldDefs is created here, so the data fields exist next to the calculated and
  // lookup fields added below.
  for (int i = 0; i < t->FieldDefs()->Count(); ++i) t->FieldDefs()->Items(i)->CreateField(owner.get());
  auto* twice = new TFloatField(owner.get());
  twice->SetFieldName("Twice");
  twice->SetCalculated(true);
  twice->SetDataSet(t);
  auto* title = new TStringField(owner.get());
  title->SetFieldName("Event");
  title->SetSize(30);
  title->SetFieldKind(fkLookup);
  title->SetLookupDataSet(events);
  title->SetKeyFields("EventID");
  title->SetLookupKeyFields("EventID");
  title->SetLookupResultField("Title");
  title->SetDataSet(t);
  // OnCalcFields is the only writer of Twice. Example: for row 0 the check below expects 3.0,
  // which means Amount is 1.5 there.
  t->OnCalcFields = [](TDataSet* ds) {
    ds->FieldByName("Twice")->SetAsFloat(ds->FieldByName("Amount")->AsFloat() * 2);
  };
  auto* src = new TDataSource(owner.get());
  src->SetDataSet(t);
  struct TGridLink : TDataLink {
  } grid;
  // With four buffers the link keeps four records. The calculated and lookup fields are checked in
  // each of them by switching ActiveRecord.
  grid.SetBufferCount(4);
  grid.SetDataSource(src);
  t->Open();
  const char* titles[] = {"Dinner", "Dance", "Wedding", "Dinner"};
  for (int row = 0; row < grid.RecordCount(); ++row) {
    grid.SetActiveRecord(row);
    EXPECT_DOUBLE_EQ(twice->AsFloat(), (row + 1) * 3.0);
    EXPECT_EQ(title->AsString(), titles[row]);
  }
  grid.SetActiveRecord(0);
  // Outside OnCalcFields a calculated field refuses writes, and that holds in dsEdit as well.
  EXPECT_THROW(twice->SetAsFloat(1), EDatabaseError);  // only OnCalcFields writes it
  t->Edit();
  EXPECT_THROW(twice->SetAsFloat(1), EDatabaseError);
  t->FieldByName("EventID")->SetAsInteger(3);
  // Changing the key field re-evaluates the lookup straight away: EventID 3 gives "Dance". Cancel
  // then restores the first record's title.
  EXPECT_EQ(title->AsString(), "Dance");  // recalculated with the key
  t->Cancel();
  EXPECT_EQ(title->AsString(), "Dinner");
}

// This control counts how often it is focused, so the test can see whether a field's FocusControl
// reached it.
class TFocusTarget : public TComponent, public IFocusableControl {
public:
  using TComponent::TComponent;
  bool CanFocus() const override { return true; }
  void SetFocus() override { ++Focused; }
  int Focused = 0;
};

TEST_F(Fields, FieldDataLinkEditsThroughItsSourceAndReachesItsControl) {
  TTable* t = OpenGuests(3);
  auto* src = new TDataSource(owner.get());
  auto control = std::make_unique<TFocusTarget>(nullptr);
  TFieldDataLink link;
  link.SetControl(control.get());
  std::vector<std::string> events;
  std::string shown, typed;
  link.OnDataChange = [&](TObject*) {
    events.push_back("data");
    shown = link.Field() ? link.Field()->AsString() : "";
  };
  link.OnEditingChange = [&](TObject*) { events.push_back(link.Editing() ? "editing" : "browsing"); };
  link.OnActiveChange = [&](TObject*) { events.push_back(link.Active() ? "active" : "inactive"); };
  link.OnUpdateData = [&](TObject*) { link.Field()->SetAsString(typed); };
  link.SetFieldName("Name");
  link.SetDataSource(src);
  // The link raises nothing while its source has no dataset.
  EXPECT_TRUE(events.empty());
  src->SetDataSet(t);
  // Attaching the dataset sends a data change first and the activation second. By then the field
  // is already bound, so the first name is shown.
  EXPECT_EQ(events, (std::vector<std::string>{"data", "active"}));
  EXPECT_EQ(shown, "Guest 01");
  EXPECT_EQ(link.Field(), t->FieldByName("Name"));

  // Typing: the control asks to edit, marks its change, the post writes it.
  events.clear();
  // With AutoEdit on, the link's Edit puts the dataset into dsEdit itself.
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(t->State(), dsEdit);
  typed = "Typed";
  // Modified marks the control's value as changed. Because of that, Post calls OnUpdateData, which
  // writes typed into the field before the record is stored.
  link.Modified();
  t->Post();
  EXPECT_EQ(t->FieldByName("Name")->AsString(), "Typed");
  // The order is: editing starts, the written value arrives as data, Post returns to browsing, and
  // the refreshed record arrives as data.
  EXPECT_EQ(events, (std::vector<std::string>{"editing", "data", "browsing", "data"}));

  // Changes of other fields do not concern the link; Next shows the next value.
  events.clear();
  t->Edit();
  t->FieldByName("Amount")->SetAsFloat(1);
  t->Cancel();
  t->Next();
  EXPECT_EQ(shown, "Guest 02");

  // Without AutoEdit, or read-only, the link does not start an edit.
  src->SetAutoEdit(false);
  // Without AutoEdit the link does not start an edit on its own, and the dataset stays in
  // dsBrowse.
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(t->State(), dsBrowse);
  src->SetAutoEdit(true);
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  link.SetReadOnly(false);

  // A field's FocusControl reaches the control through the link: here by the
  // required-field check of a post.
  t->Append();
  t->FieldByName("Name")->SetAsString("x");
  // The post fails on the required ID. Only the control linked to ID would be focused, not this
  // link's control.
  EXPECT_THROW(t->Post(), EDatabaseError);
  EXPECT_EQ(control->Focused, 0);  // ID is not this link's field
  t->Cancel();
  t->FieldByName("Name")->FocusControl();
  EXPECT_EQ(control->Focused, 1);

  t->Close();
  // Closing unbinds the link's field and deactivates the link.
  EXPECT_EQ(link.Field(), nullptr);
  EXPECT_FALSE(link.Active());
}

TEST_F(Fields, DisableControlsNestsAndLinksHearOnceAtTheLastEnable) {
  TTable* t = OpenGuests(10);
  auto* src = new TDataSource(owner.get());
  src->SetDataSet(t);
  struct TCounting : TDataLink {
    int changed = 0, scrolled = 0, states = 0;
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++scrolled; }
    void EditingChanged() override { ++states; }
  } link;
  link.SetDataSource(src);
  // Disabling nests: the two calls need two EnableControls before the links hear anything again.
  t->DisableControls();
  t->DisableControls();
  EXPECT_TRUE(t->ControlsDisabled());
  t->Next();
  t->Edit();
  t->FieldByName("Name")->SetAsString("x");
  t->Post();
  t->Last();
  t->EnableControls();
  EXPECT_TRUE(t->ControlsDisabled());
  // The scroll, the edit, the post and Last all happen while disabled, and no link notification is
  // delivered for any of them.
  EXPECT_EQ(link.changed + link.scrolled + link.states, 0);
  t->EnableControls();
  EXPECT_FALSE(t->ControlsDisabled());
  // The last enable sends one DataSetChanged in place of all the missed notifications. There is no
  // editing change, because the state is dsBrowse as before.
  EXPECT_EQ(link.changed, 1);
  EXPECT_EQ(link.scrolled, 0);
  EXPECT_EQ(link.states, 0);  // back in browse mode as it was
  EXPECT_EQ(link.ActiveRecord(), 0);
  // After Last over ten records the current one is ID 10, and it sits in the link's first buffer
  // row.
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 10);

  // Closing while disabled: the link hears the state at the last enable.
  t->DisableControls();
  // While controls are disabled, Close does not deactivate the link. The link learns of the closed
  // state only at the last EnableControls.
  t->Close();
  EXPECT_TRUE(link.Active());
  t->EnableControls();
  EXPECT_FALSE(link.Active());
}

// A form class for reading datasets from a form file.
class TDataTestForm : public TComponent {
  FW_CLASS(TDataTestForm, TComponent)
public:
  using TComponent::TComponent;
  TTable* SeatTable = nullptr;
  TDataSource* SeatSource = nullptr;
  int Opened = 0;
  void SeatTableAfterOpen(TDataSet*) { ++Opened; }
};

}  // namespace

// Publishing the two fields and the method lets the form reader store the created components in
// them and hook AfterOpen by name.
FW_PUBLISH(TDataTestForm) {
  c.Field("SeatTable", &TDataTestForm::SeatTable);
  c.Field("SeatSource", &TDataTestForm::SeatSource);
  c.Method("SeatTableAfterOpen", &TDataTestForm::SeatTableAfterOpen);
}

namespace {

TEST_F(Fields, FormFileSetsDatasetPropertiesFieldsAndEvents) {
  Fill(MakeGuests(), 2);
  std::string form = "object DataTestForm: TDataTestForm\n"
                     "  object SeatTable: TTable\n"
                     "    Active = True\n"
                     "    AfterOpen = SeatTableAfterOpen\n"
                     "    DatabaseName = '" + dir + "'\n"
                     "    TableName = 'Guests.db'\n"
                     "    IndexName = 'ByName'\n"
                     "    object SeatTableName: TStringField\n"
                     "      DisplayLabel = 'Guest'\n"
                     "      FieldName = 'Name'\n"
                     "      Size = 20\n"
                     "    end\n"
                     "    object SeatTableID: TIntegerField\n"
                     "      FieldName = 'ID'\n"
                     "      Visible = False\n"
                     "    end\n"
                     "  end\n"
                     "  object SeatSource: TDataSource\n"
                     "    DataSet = SeatTable\n"
                     "    AutoEdit = False\n"
                     "  end\n"
                     "end\n";
  auto f = std::make_unique<TDataTestForm>(nullptr);
  // Reading the form sets each property, creates the two persistent fields and opens the table,
  // which runs SeatTableAfterOpen.
  ReadComponentText(f.get(), form, "test.dfm");
  ASSERT_NE(f->SeatTable, nullptr);
  EXPECT_TRUE(f->SeatTable->Active());
  // AfterOpen runs once, even though Active = True is read before the other properties.
  EXPECT_EQ(f->Opened, 1);
  EXPECT_EQ(f->SeatSource->DataSet(), f->SeatTable);
  EXPECT_FALSE(f->SeatSource->AutoEdit());
  // The form declares two persistent fields, so the dataset has just these two and makes no
  // default fields for its other columns.
  EXPECT_EQ(f->SeatTable->FieldCount(), 2);
  // Field 0 is Name, following the form's order, and its DisplayLabel replaces the field name as
  // display name.
  EXPECT_EQ(f->SeatTable->Fields(0)->DisplayName(), "Guest");
  EXPECT_FALSE(f->SeatTable->FieldByName("ID")->Visible());
  EXPECT_EQ(f->SeatTable->FieldByName("Name")->AsString(), "Guest 01");
  // Other code finds the settings by published name.
  EXPECT_EQ(GetStrProp(f->SeatTable, "TableName"), "Guests.db");
  EXPECT_EQ(GetObjectProp(f->SeatSource, "DataSet"), f->SeatTable);
}

}  // namespace
}  // namespace fwtest
