// The full data grid on Qt's offscreen platform over native tables made in
// the test's folder: edit controls of the form laid over the current cell,
// check boxes, memo and rich-edit cells, fixed data columns, the records
// selected by clicks and their bookmark list, and a form file holding one.
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "DataSource.h"
#include "FormReader.h"
#include "Scope.h"
#include "ShownBoxes.h"
#include "Streams.h"
#include "Table.h"
#include "TempDir.h"
#include "UiTest.h"
#include "VxTables.h"
#include "Vxcommon.h"
#include "Vxdbcomb.h"
#include "Vxdbedit.h"
#include "Vxdbgrid.h"
#include "Vxdblook.h"
#include "Vxmemo.h"
#include "Vxtable.h"

namespace vx {
namespace {

using namespace fw;

// The protected parts a test drives.
class TTestDBGrid : public TvxDBGrid {
  FW_CLASS(TTestDBGrid, TvxDBGrid)
public:
  using TvxDBGrid::InplaceEditor;
  using TvxDBGrid::TabStops;
  using TvxDBGrid::TvxDBGrid;
  void Press(Word key, TShiftState shift = {}) { KeyDown(key, shift); }
  // The midpoint of the cell's rectangle in the grid's client coordinates, found by integer
  // division, so a cell from Left 10 to Right 75 gives X 42.
  TPoint Centre(int col, int row) const {
    const TRect r = CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Press and release at the same point through the protected mouse handlers, so the click runs
  // the grid's own handling without the window system. The shift state lets the multi-select tests
  // send ssCtrl or ssShift clicks.
  void ClickCell(int col, int row, TShiftState shift = {}) {
    const TPoint p = Centre(col, row);
    MouseDown(mbLeft, shift, p.X, p.Y);
    MouseUp(mbLeft, shift, p.X, p.Y);
  }
  // The second press of a double click, as the window system sends it.
  void DoubleClick(int col, int row) {
    // The messages come in the order press, release, double-click, release. A handler that reacts
    // to the first press has therefore already run before the double click arrives.
    ClickCell(col, row);
    const TPoint p = Centre(col, row);
    Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(p.X, p.Y));
    Perform(WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y));
  }
};

FW_IMPLEMENT_CLASS(TTestDBGrid)

// Columns of the guest table, as grid columns (the indicator is column 0).
constexpr int kId = 1, kName = 2, kCity = 3, kAttending = 4, kNotes = 5, kLetter = 6;

// Each test gets a fresh folder and form. The form owns the table, source, grid and placed
// controls unless another owner is given, so the raw pointers below die with it.
class DBGridTest : public fw::test::UiTest {
protected:
  DBGridTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(40, 40, 760, 420);
    form->SetName("GuestForm");
  }

  // Guests: ID, Name, City, Attending, Notes (memo), Letter (formatted memo);
  // "Guest 1" ... in ID order, cities alternating, every other one attending.
  void MakeGuests(int records, TComponent* owner = nullptr, bool selectedField = false) {
    // Writes guests.db into the test's folder before any dataset opens it.
    vxtest::MakeTable(dir.Path(), "guests.db",
                      {{"ID", ORVEX_FT_INTEGER},
                       {"Name", ORVEX_FT_STRING, 20},
                       {"City", ORVEX_FT_STRING, 12},
                       {"Attending", ORVEX_FT_STRING, 1},
                       {"Notes", ORVEX_FT_MEMO},
                       {"Letter", ORVEX_FT_FMTMEMO}},
                      {{1}});
    // The owner may be another component, so that a control looked up by a qualified name is found
    // there and not on the form.
    table = new TvxTable(owner ? owner : form.get());
    table->SetName("Guests");
    table->SetDatabaseName(dir.Path());
    table->SetTableName("guests.db");
    // Once any field object exists, the dataset no longer makes its default fields. So the stored
    // fields are created one by one before the calculated Selected field, which becomes the
    // seventh field after the six stored ones.
    if (selectedField) {
      table->FieldDefs()->Update();
      for (int i = 0; i < table->FieldDefs()->Count(); ++i) table->FieldDefs()->Items(i)->CreateField(table);
      auto* calc = new TStringField(table);
      calc->SetFieldName("Selected");
      calc->SetSize(1);
      calc->SetCalculated(true);
      calc->SetDataSet(table);
    }
    // The table must be open before AppendGuests can add records to it.
    table->Open();
    // Fills the fields AppendGuests leaves. The first guest gets i = 1, so Guest 1 is attending
    // ("Y"), Guest 2 is not, and so on.
    vxtest::AppendGuests(table, records, [this](int i) {
      table->FieldByName("Attending")->SetAsString(i % 2 ? "Y" : "N");
      table->FieldByName("Notes")->SetAsString("Note of guest " + std::to_string(i));
      // A formatted memo whose plain text is "Dear guest i", as the rich-edit test reads it back.
      table->FieldByName("Letter")->SetAsString("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Dear\\b0  guest " +
                                                std::to_string(i) + "\\par}");
    });
    source = new TvxDataSource(form.get());
    source->SetDataSet(table);
  }
  // The grid is built in code rather than read from a form file, so Loaded is called by hand
  // before the data source is set. The form is then shown and the grid focused, so that keys and
  // painting reach it.
  void MakeGrid() {
    grid = new TTestDBGrid(form.get());
    grid->SetName("Grid");
    grid->SetParent(form.get());
    grid->SetBounds(10, 10, 730, 300);
    grid->Loaded();
    grid->SetDataSource(source);
    ShowActive(form.get());
    FocusGrid();
  }
  // ASSERT_TRUE inside a void helper returns only from the helper; the test itself goes on after a
  // failure.
  void FocusGrid() {
    grid->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return grid->Focused(); }));
  }
  // Controls are laid over the current cell while the grid paints. Tests therefore call this
  // before checking a control's place or visibility.
  void Paint() {
    grid->Repaint();
    Pump();
  }
  // Replaces every ControlType line of the table with this one line, in the form
  // Field;Kind;Parameters. An empty line leaves none. RefreshDisplay makes the grid read the lines
  // again.
  void SetControlType(const std::string& line) {
    table->ControlType()->Clear();
    if (!line.empty()) table->ControlType()->Add(line);
    grid->RefreshDisplay();
  }
  int Id() const { return table->FieldByName("ID")->AsInteger(); }
  // Walks the grid's bookmark list and reads each record's ID, then goes back to the record that
  // was current. The IDs are sorted, so the order of the list does not affect what tests compare.
  std::vector<int> SelectedIds() {
    std::vector<int> ids;
    const TBookmark keep = table->GetBookmark();
    for (const TBookmark& b : grid->SelectedList()) {
      table->GotoBookmark(b);
      ids.push_back(Id());
    }
    table->GotoBookmark(keep);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The cities Names (each of Country where one is given), with a combo box
  // of them and a lookup combo over them, named CityCombo and CityLookup.
  struct Cities {
    TvxTable* Table;
    TvxDBComboBox* Combo;
    TvxDBLookupCombo* Lookup;
  };
  // The lookup's Selected line has the tab-separated shape (field, width, title) that the grid's
  // Selected lines use in the form file test. The combo's items are the same names as the table's
  // records.
  Cities MakeCities(std::initializer_list<const char*> names, const char* country = nullptr) {
    std::vector<vxtest::FieldSpec> fields{{"Name", ORVEX_FT_STRING, 12}};
    if (country) fields.emplace_back("Country", ORVEX_FT_STRING, 12);
    vxtest::MakeTable(dir.Path(), "cities.db", fields, {{1}});
    auto* cities = new TvxTable(form.get());
    cities->SetDatabaseName(dir.Path());
    cities->SetTableName("cities.db");
    cities->Open();
    vxtest::AppendNamed(cities, names, country);
    auto* combo = Placed<TvxDBComboBox>("CityCombo");
    combo->Loaded();
    for (const char* c : names) combo->Items()->Add(c);
    auto* lookup = Placed<TvxDBLookupCombo>("CityLookup");
    lookup->Loaded();
    lookup->Selected()->Add("Name\t12\tCity");
    lookup->SetLookupTable(cities);
    lookup->SetLookupField("Name");
    return {cities, combo, lookup};
  }
  // A control on the form, named.
  template <class T>
  T* Placed(const char* name, TComponent* owner = nullptr) {
    auto* c = new T(owner ? owner : form.get());
    c->SetName(name);
    c->SetParent(form.get());
    return c;
  }
  // Walks from the first record. If no record has that ID, it stops at the end of the dataset.
  void GoTo(int id) {
    table->First();
    while (!table->Eof() && Id() != id) table->Next();
  }

  // Declared before the form, so it is destroyed after it: the tables are closed before the folder
  // is removed.
  fw::test::TempDir dir;
  std::unique_ptr<TForm> form;
  TvxTable* table = nullptr;
  TvxDataSource* source = nullptr;
  TTestDBGrid* grid = nullptr;
};

// ---------------------------------------------------------------- binding

TEST_F(DBGridTest, OnlyLibraryDatasetsAndSourcesCount) {
  // A library source over a library table binds and is reported back by DataSource().
  MakeGuests(2);
  MakeGrid();
  EXPECT_TRUE(grid->IsDataGrid());
  EXPECT_EQ(grid->DataSource(), source);
  // A plain source over a library dataset binds, but is no library source.
  auto* plain = new TDataSource(form.get());
  plain->SetDataSet(table);
  grid->SetDataSource(plain);
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(grid->GetFieldCount(), 6);
  EXPECT_TRUE(messages->Requests.empty());
  // A dataset that is not the library's is refused and the grid unbound.
  auto* foreign = new TTable(form.get());
  foreign->SetDatabaseName(dir.Path());
  foreign->SetTableName("guests.db");
  foreign->Open();
  auto* foreignSource = new TDataSource(form.get());
  foreignSource->SetDataSet(foreign);
  grid->SetDataSource(foreignSource);
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, "vxGrid must use an Lumerix compatible TDataSet.");
  EXPECT_EQ(messages->Requests[0].Icon, TMessageIcon::Information);
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_FALSE(grid->DataLink()->Active());
}

TEST_F(DBGridTest, ActiveFieldAndRowFollowNamesAndStayOnRecords) {
  MakeGuests(5);
  MakeGrid();
  // The field name is matched without regard to letter case. GetActiveCol counts fields from zero,
  // so it is one less than the grid column.
  grid->SetActiveField("cITY");
  EXPECT_EQ(grid->Col(), kCity);
  EXPECT_EQ(grid->GetActiveField()->FieldName(), "City");
  EXPECT_EQ(grid->GetActiveCol(), kCity - 1);
  EXPECT_EQ(grid->FieldName(kAttending), "Attending");
  grid->SetActiveField("Nickname");  // no such field: nothing moves
  EXPECT_EQ(grid->Col(), kCity);

  // SetActiveRow clamps to the records shown. With five guests, row 1000 lands on the last record
  // (4) and row -3 on the first (0). The grid row is the record index plus the title offset, and
  // ID is the index plus one.
  struct Case {
    int row;
    int active;  // the link's active record afterwards
  } cases[] = {{2, 2}, {1000, 4}, {1, 1}, {-3, 0}};
  for (const Case& c : cases) {
    grid->SetActiveRow(c.row);
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), c.active) << c.row;
    EXPECT_EQ(grid->Row(), c.active + grid->TitleOffset()) << c.row;
    EXPECT_EQ(grid->GetActiveRow(), c.active) << c.row;
    EXPECT_EQ(Id(), c.active + 1) << c.row;
  }
}

// ---------------------------------------------------------------- controls over the current cell

TEST_F(DBGridTest, EditControlsLieOverTheCurrentCell) {
  // The qualified name in the fourth case is found by its last part, CityEdit, which exists only
  // among this module's components.
  auto* module = new TComponent(form.get());  // the dataset's owner, where qualified names look
  module->SetName("Data");
  MakeGuests(4, module);
  auto* nameEdit = Placed<TvxDBEdit>("NameEdit");
  // A country is given, so the cities table gets a Country field beside Name.
  const auto [cities, cityCombo, cityLookup] = MakeCities({"Amsel", "Lorvik", "Varne"}, "Norland");
  auto* moduleEdit = Placed<TvxDBEdit>("CityEdit", module);
  MakeGrid();
  table->Next();  // Guest 2, of Amsel

  struct Case {
    const char* name;
    std::string line;
    int col;
    TCustomEdit* control;  // nullptr: a plain cell
    TControl* button;      // the drop-down button; nullptr: none
  } cases[] = {
      {"CustomEdit", "Name;CustomEdit;NameEdit", kName, nameEdit, nullptr},
      {"Combo", "City;Combo;CityCombo", kCity, cityCombo, cityCombo->Button()},
      {"LookupCombo", "City;LookupCombo;CityLookup", kCity, cityLookup, cityLookup->Button()},
      {"a qualified name, by its last part", "City;CustomEdit;Other.Forms.CityEdit", kCity, moduleEdit, nullptr},
      {"a missing control", "Name;CustomEdit;Nowhere", kName, nullptr, nullptr},
  };
  // Each case writes its line, refocuses the grid and selects the column. It then paints, since
  // the control is laid only while the grid paints.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetControlType(c.line);
    FocusGrid();
    grid->SetSelectedIndex(c.col - 1);
    Paint();
    // The text the cell shows for the current record: Guest 2's name, or Amsel.
    const std::string shown = table->FieldByName(c.col == kName ? "Name" : "City")->DisplayText();
    // With no control, F2 opens the grid's own in-place editor. Leaving editor mode closes it
    // again before the next case.
    if (!c.control) {
      EXPECT_EQ(grid->CurrentControl(), nullptr);
      EXPECT_FALSE(grid->IsVXControl(c.col, grid->Row()));
      grid->Press(VK_F2);  // a plain cell opens the grid's own editor
      ASSERT_NE(grid->InplaceEditor(), nullptr);
      EXPECT_TRUE(grid->InplaceEditor()->Visible());
      grid->SetEditorMode(false);
      continue;
    }
    EXPECT_EQ(grid->CurrentControl(), c.control);
    EXPECT_TRUE(c.control->Visible());
    EXPECT_EQ(c.control->Parent(), grid);
    // The control is taken over by the grid, sized exactly to the cell, shows the field's text and
    // loses its border.
    EXPECT_EQ(c.control->BoundsRect(), grid->CellRect(c.col, grid->Row()));
    EXPECT_EQ(c.control->Text(), shown);
    EXPECT_EQ(c.control->BorderStyle(), bsNone);
    EXPECT_TRUE(grid->Focused()) << "laid, not focused, without dgAlwaysShowEditor";

    // F2 moves the keyboard into the laid control. The grid is refocused afterwards so the next
    // steps start from it.
    grid->Press(VK_F2);
    EXPECT_TRUE(PumpUntil([&] { return c.control->Focused(); }));
    FocusGrid();

    if (c.button) {
      // The lookup reports its open list as ListVisible; the combo reports it as IsDroppedDown.
      const auto droppedDown = [&] {
        return c.control == cityLookup ? cityLookup->ListVisible() : cityCombo->IsDroppedDown();
      };
      // Escape closes the list. The grid is then refocused and repainted so the control is laid
      // again for the next check.
      const auto closeUp = [&] {
        Key(WidgetOf(c.control), Qt::Key_Escape);
        Pump();
        FocusGrid();
        Paint();
      };
      // Alt+Down goes to the grid's widget as a real Qt key, not through Press.
      Key(WidgetOf(grid), Qt::Key_Down, Qt::AltModifier);
      EXPECT_TRUE(PumpUntil(droppedDown)) << "Alt+Down opens the combo in the cell";
      EXPECT_TRUE(c.control->Focused());
      EXPECT_EQ(Id(), 2) << "the grid did not move";
      closeUp();

      // The button shows at the cell's right edge, arrow and all, and a click on it opens the combo.
      QWidget* top = WidgetOf(form.get());
      // The button's rectangle is mapped through global coordinates into the top-level form, where
      // the screenshot and childAt work.
      const QRect face(top->mapFromGlobal(WidgetOf(c.button)->mapToGlobal(QPoint(0, 0))), WidgetOf(c.button)->size());
      const TRect cell = grid->CellRect(c.col, grid->Row());
      // The button's right edge and the cell's right edge are compared in screen coordinates.
      EXPECT_EQ(c.button->ClientToScreen({c.button->Width(), 0}).X, grid->ClientToScreen({cell.Right, 0}).X);
      // childAt finds the button's own widget at its centre only if nothing else covers it there.
      QWidget* hit = top->childAt(face.center());
      EXPECT_EQ(hit, WidgetOf(c.button)) << "the button is hidden";
      const QImage shot = top->grab().toImage();
      // A pixel counts as dark below gray 64. More than 4 dark pixels means an arrow is drawn.
      // Fewer than half the area means a light face is drawn: for a 17 by 17 button, that is fewer
      // than 144 of its 289 pixels.
      int dark = 0;  // the arrow and the edge's shadow, on a light face
      for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) dark += qGray(shot.pixel(x, y)) < 64;
      EXPECT_GT(dark, 4) << "no arrow drawn";
      EXPECT_LT(dark, face.width() * face.height() / 2) << "no face drawn";
      const QPoint centre = top->mapToGlobal(face.center());
      // Press and release are sent straight to the widget found under the centre, at its global
      // position.
      fw::test::SendMouse(hit, QEvent::MouseButtonPress, centre, Qt::LeftButton);
      fw::test::SendMouse(hit, QEvent::MouseButtonRelease, centre, Qt::NoButton);
      EXPECT_TRUE(PumpUntil(droppedDown)) << "a click on the button opens the combo in the cell";
      closeUp();
    }

    // A typed key goes into the control, replacing its text.
    Key(WidgetOf(grid), Qt::Key_V, Qt::NoModifier, "V");
    EXPECT_TRUE(PumpUntil([&] { return c.control->Focused() && c.control->Text().rfind("V", 0) == 0; }))
        << c.control->Text();
    // Restoring the text and cancelling the edit lets the next case start in browse state with the
    // same value.
    c.control->SetText(shown);
    table->Cancel();
    FocusGrid();

    // Leaving the column hides the control.
    grid->SetSelectedIndex(0);
    Paint();
    EXPECT_FALSE(c.control->Visible());
  }

  // With dgAlwaysShowEditor the control takes the focus as it is laid.
  SetControlType("City;Combo;CityCombo");
  FocusGrid();
  grid->SetSelectedIndex(kCity - 1);
  grid->SetOptions(grid->Options() + TvxDBGridOptions{dgAlwaysShowEditor});
  Paint();
  EXPECT_TRUE(PumpUntil([&] { return cityCombo->Focused(); }));
  EXPECT_EQ(cityCombo->SelLength(), static_cast<int>(cityCombo->Text().size()));
}

// A control over its cell writes its text where the cells do once it has the
// focus, so that the line stays as it comes into the control.
TEST_F(DBGridTest, AControlWritesItsTextWhereTheCellsDo) {
  MakeGuests(4);
  Placed<TvxDBEdit>("CityEdit");
  MakeCities({"Amsel", "Lorvik"});
  MakeGrid();
  table->Next();  // Guest 2, of Amsel
  // The first row of ink in a cell of the City column, on whatever ground
  // (the letters of Lorvik and Amsel stand as high).
  auto inkTop = [this](int row) {
    // Takes the colour of the cell's ground from near its bottom-left corner. It then scans rows
    // down from Top+2 over a strip nine pixels wide, and returns the first row whose gray differs
    // by more than 100, measured from the cell top, or -1 if none does.
    const QImage shot = fw::test::Viewport(grid)->grab().toImage();
    const TRect r = grid->CellRect(kCity, row);
    const int ground = qGray(shot.pixel(r.Left + 3, r.Bottom - 3));
    for (int y = r.Top + 2; y < r.Bottom - 3; ++y)
      for (int x = r.Left + 3; x < r.Left + 12; ++x)
        if (std::abs(qGray(shot.pixel(x, y)) - ground) > 100) return y - r.Top;
    return -1;
  };
  for (const char* line : {"City;CustomEdit;CityEdit", "City;Combo;CityCombo", "City;LookupCombo;CityLookup"}) {
    SCOPED_TRACE(line);
    SetControlType(line);
    FocusGrid();
    grid->SetSelectedIndex(kCity - 1);
    Paint();
    // The row above the current one holds Guest 1, a plain cell in the same column, which serves
    // as the reference height.
    const int cell = inkTop(grid->Row() - 1);
    TCustomEdit* control = grid->CurrentControl();
    grid->Press(VK_F2);
    ASSERT_TRUE(PumpUntil([control] { return control->Focused(); }));
    // Removing the selection draws the control's text on its normal ground, so the scan sees the
    // letters rather than a highlight.
    control->SetSelLength(0);
    Paint();
    EXPECT_EQ(inkTop(grid->Row()), cell);
  }
}

TEST_F(DBGridTest, TheControlFollowsItsCellWhenTheColumnsScroll) {
  MakeGuests(3);
  auto* cityEdit = new TvxDBEdit(form.get());
  cityEdit->SetName("CityEdit");
  cityEdit->SetParent(form.get());
  table->ControlType()->Add("City;CustomEdit;CityEdit");
  MakeGrid();
  // At 260 pixels not every column fits, so selecting City scrolls the columns and LeftCol rises
  // above 1.
  grid->SetWidth(260);
  grid->SetSelectedIndex(kCity - 1);
  Paint();
  ASSERT_TRUE(cityEdit->Visible());
  const TRect before = cityEdit->BoundsRect();
  // One column more to the left shows: the cell moves right.
  ASSERT_GT(grid->LeftCol(), 1);
  // Changing the left column hides the control at once. Only the next paint lays it again at the
  // cell's new place.
  grid->SetLeftCol(grid->LeftCol() - 1);
  EXPECT_FALSE(cityEdit->Visible()) << "hidden when its cell moved";
  Paint();
  EXPECT_TRUE(cityEdit->Visible()) << "and laid again where the cell is now";
  EXPECT_EQ(cityEdit->BoundsRect(), grid->CellRect(kCity, grid->Row()));
  EXPECT_NE(cityEdit->BoundsRect(), before);
  // With Letter as the left column, City is scrolled out of view and its control stays hidden.
  grid->SetLeftCol(kLetter);
  Pump();
  EXPECT_FALSE(cityEdit->Visible()) << "hidden while its cell is out of view";
}

TEST_F(DBGridTest, SetControlTypeWritesTheLineAndPreparesTheControl) {
  MakeGuests(1);
  auto* cityEdit = new TvxDBEdit(form.get());
  cityEdit->SetName("CityEdit");
  cityEdit->SetParent(form.get());
  MakeGrid();
  // Each call replaces the City line. A control given by name is written with the kind CustomEdit
  // for the combo and lookup types, while RichEdit keeps its kind. fctField and fctNone write no
  // line.
  struct Case {
    TvxFieldControlType type;
    std::string params;
    std::string line;  // empty: no line for the field
  } cases[] = {
      {fctCheckBox, "Y;N", "City;CheckBox;Y;N"},
      {fctBitmap, "Stretch To Fit;Source Copy", "City;Bitmap;Stretch To Fit;Source Copy"},
      {fctLookupCombo, "CityEdit", "City;CustomEdit;CityEdit"},
      {fctRichEdit, "CityEdit", "City;RichEdit;CityEdit"},
      {fctField, "", ""},
      {fctComboBox, "CityEdit", "City;CustomEdit;CityEdit"},
      {fctNone, "", ""},
  };
  for (const Case& c : cases) {
    grid->SetControlType("City", c.type, c.params);
    const TStrings* lines = table->ControlType();
    // No line at all compares as the empty string.
    EXPECT_EQ(lines->Count() ? lines->Strings(0) : std::string(), c.line) << c.type;
  }
  // The named control is prepared once: the grid becomes its parent, it is hidden, and it is bound
  // to the City field and the grid's source.
  EXPECT_EQ(cityEdit->Parent(), grid);
  EXPECT_FALSE(cityEdit->Visible());
  EXPECT_EQ(cityEdit->DataField(), "City");
  EXPECT_EQ(cityEdit->DataSource(), source);
}

// ---------------------------------------------------------------- check boxes

TEST_F(DBGridTest, CheckBoxesToggleByMouseAndSpace) {
  MakeGuests(4);
  table->ControlType()->Add("Attending;CheckBox;Y;N");
  MakeGrid();
  auto attending = [this] { return table->FieldByName("Attending")->AsString(); };
  // Without ecoCheckboxSingleClick only a double click toggles. With the option, a double click
  // still toggles just once, on its first press, since the case expects a change from the value
  // before.
  struct Case {
    const char* name;
    bool singleClickOption;
    bool doubleClick;
    bool toggles;
  } cases[] = {
      {"single click without the option", false, false, false},
      {"double click without the option", false, true, true},
      {"single click with the option", true, false, true},
      {"double click with the option: only its first press", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvxEditControlOptions o = grid->EditControlOptions();
    if (c.singleClickOption) o.Include(ecoCheckboxSingleClick);
    else o.Exclude(ecoCheckboxSingleClick);
    grid->SetEditControlOptions(o);
    const std::string before = attending();
    if (c.doubleClick) grid->DoubleClick(kAttending, grid->Row());
    else grid->ClickCell(kAttending, grid->Row());
    // Compares the value after the click with the value before it. Cancel then restores it, so
    // each case starts from the same value.
    EXPECT_EQ(attending() != before, c.toggles) << before << " -> " << attending();
    table->Cancel();
  }
  // Neither kind of click opens the grid's own editor over a check-box cell.
  EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());

  // Space toggles; a value that differs from "Y" in letter case paints
  // checked, and a toggle clears it.
  table->First();
  grid->SetSelectedIndex(kAttending - 1);
  grid->Press(VK_SPACE);
  EXPECT_EQ(attending(), "N");
  grid->Press(VK_SPACE);
  EXPECT_EQ(attending(), "Y");
  table->FieldByName("Attending")->SetAsString("y");
  grid->Press(VK_SPACE);
  EXPECT_EQ(attending(), "N");
  // Posted first, so that the read-only check below starts in browse state.
  table->Post();

  // A read-only field keeps its value.
  table->FieldByName("Attending")->SetReadOnly(true);
  grid->Press(VK_SPACE);
  EXPECT_EQ(attending(), "N");
  EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(DBGridTest, ASelectedCheckBoxSelectsTheRecordWithoutEditing) {
  // The calculated Selected field gets check boxes that add records to the grid's bookmark list
  // instead of writing a value.
  MakeGuests(3, nullptr, true);
  table->ControlType()->Add("Selected;CheckBox;T;F");
  MakeGrid();
  const int col = 7;  // after the six stored fields
  ASSERT_EQ(grid->FieldName(col), "Selected");
  EXPECT_TRUE(grid->IsSelectedCheckbox(col));
  grid->SetEditControlOptions({ecoCheckboxSingleClick});
  // Even on a read-only grid, a click on this box adds or removes the current record (ID 2) and
  // never leaves browse state.
  grid->SetReadOnly(true);  // the selection does not need an editable grid
  table->Next();
  grid->ClickCell(col, grid->Row());
  EXPECT_EQ(SelectedIds(), std::vector<int>{2});
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_TRUE(grid->IsSelected());
  grid->ClickCell(col, grid->Row());
  EXPECT_TRUE(SelectedIds().empty());
  grid->SetSelectedIndex(col - 1);
  grid->SetReadOnly(false);
  // Space on the box does the same as a click, with the dataset left in browse.
  grid->Press(VK_SPACE);
  EXPECT_EQ(SelectedIds(), std::vector<int>{2});
  EXPECT_EQ(table->State(), dsBrowse);
}

// ---------------------------------------------------------------- memo and rich-edit cells

TEST_F(DBGridTest, MemoCellsShowMemoOrTheirText) {
  MakeGuests(2);
  MakeGrid();
  // Without mGridShow a memo cell shows only "(Memo)". With it, the cell shows the memo's text for
  // the current record.
  EXPECT_EQ(grid->GetFieldValue(kNotes - 1), "(Memo)");
  grid->SetMemoAttributes({mSizeable, mWordWrap, mGridShow});
  EXPECT_EQ(grid->GetFieldValue(kNotes - 1), "Note of guest 1");
  table->Next();
  EXPECT_EQ(grid->GetFieldValue(kNotes - 1), "Note of guest 2");
  // Typing into a memo cell opens no editor.
  grid->SetSelectedIndex(kNotes - 1);
  // A typed key on a memo cell opens no in-place editor.
  Key(WidgetOf(grid), Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  // An empty dataset shows nothing, also without mGridShow.
  table->First();
  while (!table->Eof()) table->Delete();
  grid->SetMemoAttributes({mSizeable, mWordWrap});
  EXPECT_EQ(grid->GetFieldValue(kNotes - 1), "");
}

TEST_F(DBGridTest, TheMemoDialogOpensByF2AndByADoubleClick) {
  MakeGuests(2);
  MakeGrid();
  grid->Font()->SetName("DejaVu Sans");
  // The tilde in the label shows as a space in the dialog's caption, as the expected "open Guest
  // notes edit" shows.
  table->FieldByName("Notes")->SetDisplayLabel("Guest~notes");
  std::vector<std::string> seen;
  bool typeAndKeep = true;
  // Records each opening with its caption and mode. It also checks that the dialog gets the grid,
  // the field and the grid's font.
  grid->OnMemoOpen = [&](TvxDBGrid* g, TvxMemoDialog* d) {
    seen.push_back("open " + d->Caption() + (d->MemoAttributes().Contains(mViewOnly) ? " view" : " edit"));
    EXPECT_EQ(g, grid);
    EXPECT_EQ(d->DataField(), "Notes");
    EXPECT_EQ(d->Font()->Name(), "DejaVu Sans");
    // What the user does once the dialog shows.
    d->OnInitDialog = [&](TvxMemoDlg* dlg) {
      // The keys are sent once the dialog's modal loop runs. Press returns only after the dialog
      // closes, so the expectations just below see the whole sequence. F2 in the memo accepts and
      // Escape cancels, as the expected events show.
      QTimer::singleShot(0, [&, dlg] {
        if (typeAndKeep) {
          dlg->Memo->SetSelStart(static_cast<int>(dlg->Memo->Text().size()));
          Key(WidgetOf(dlg->Memo), Qt::Key_A, Qt::NoModifier, "!");
          Key(WidgetOf(dlg->Memo), Qt::Key_F2);
        } else {
          Key(WidgetOf(dlg->Memo), Qt::Key_Escape);
        }
      });
    };
  };
  grid->OnMemoClose = [&](TvxDBGrid*, bool Cancel) { seen.push_back(Cancel ? "cancel" : "ok"); };

  grid->SetSelectedIndex(kNotes - 1);
  // The caret is put at the end before typing, so the text becomes "Note of guest 1!" and the
  // close reports ok.
  grid->Press(VK_F2);
  EXPECT_EQ(seen, (std::vector<std::string>{"open Guest notes edit", "ok"}));
  EXPECT_EQ(table->FieldByName("Notes")->AsString(), "Note of guest 1!");
  table->Post();

  seen.clear();
  typeAndKeep = false;
  // A double click opens the same dialog. Escape cancels, leaving the posted text as it was.
  grid->DoubleClick(kNotes, grid->Row());
  EXPECT_EQ(seen, (std::vector<std::string>{"open Guest notes edit", "cancel"}));
  EXPECT_EQ(table->FieldByName("Notes")->AsString(), "Note of guest 1!");

  // A grid that cannot edit shows the memo to read only; one without the
  // dialog opens none.
  seen.clear();
  // On a read-only grid the dialog opens in view mode. mDisableDialog stops F2 from opening any
  // dialog.
  grid->SetReadOnly(true);
  grid->Press(VK_F2);
  EXPECT_EQ(seen, (std::vector<std::string>{"open Guest notes view", "cancel"}));
  seen.clear();
  grid->SetMemoAttributes({mDisableDialog});
  grid->Press(VK_F2);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(TvxMemoDialog::StaticClass(), TvxMemoDialog::StaticClass());
  // Counts memo dialogs still owned by the grid; each one opened above must have been freed when
  // it closed.
  int dialogs = 0;
  for (int i = 0; i < grid->ComponentCount(); ++i)
    dialogs += dynamic_cast<TvxMemoDialog*>(grid->Components(i)) ? 1 : 0;
  EXPECT_EQ(dialogs, 0) << "every dialog is freed";
}

// The question of a cancelled change gives the keyboard back to the memo
// dialog, and the dialog back to the grid, on its current cell drawn selected.
TEST_F(DBGridTest, TheKeyboardComesBackFromTheMemoDialogAndItsQuestion) {
  MakeGuests(2);
  MakeGrid();
  // Message boxes are answered No and their texts recorded, so the question about cancelled
  // changes keeps the dialog open.
  fw::test::ShownBoxes boxes({QMessageBox::No});
  grid->SetSelectedIndex(kNotes - 1);
  grid->OnMemoOpen = [&](TvxDBGrid*, TvxMemoDialog* d) {
    d->OnInitDialog = [&](TvxMemoDlg* dlg) {
      QTimer::singleShot(0, [&, dlg] {
        // Q is typed at the start of the memo and Escape asks to cancel, which raises the
        // question.
        EXPECT_TRUE(PumpUntil([dlg] { return dlg->Memo->Focused(); }));
        Key(WidgetOf(dlg->Memo), Qt::Key_Q, Qt::NoModifier, "Q");
        Key(WidgetOf(dlg->Memo), Qt::Key_Escape);
      });
      // Once the question is answered, the keys go on where the user typed.
      auto* poll = new QTimer(WidgetOf(dlg));
      QElapsedTimer waited;
      waited.start();
      QObject::connect(poll, &QTimer::timeout, [&boxes, dlg, poll, waited] {
        // The question is over once the dialog's loop runs on, its close refused.
        if (boxes.Texts.empty() || QApplication::activeModalWidget() != WidgetOf(dlg) || dlg->ModalResult() != mrNone)
          return;
        if (!dlg->Memo->Focused() && waited.elapsed() < 2000) return;
        poll->stop();
        EXPECT_TRUE(dlg->Memo->Focused()) << "the question kept the keyboard";
        Key(WidgetOf(dlg->Memo), Qt::Key_Return, Qt::ControlModifier);
      });
      poll->start(10);
    };
  };
  grid->Press(VK_F2);
  // The question was asked exactly once, and the typed Q was kept.
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Changes have been made!  Are you sure you wish to cancel?"});
  EXPECT_EQ(table->FieldByName("Notes")->AsString(), "QNote of guest 1");
  ASSERT_TRUE(PumpUntil([this] { return grid->Focused(); })) << "the dialog kept the keyboard";
  Paint();
  const TRect cell = grid->CellRect(grid->Col(), grid->Row());
  // A pixel near the current cell's top-right corner in the highlight colour shows the cell is
  // drawn selected again.
  EXPECT_EQ(WidgetOf(grid)->grab().toImage().pixelColor(cell.Right - 3, cell.Top + 3), ToQColor(clHighlight));
  // The key goes to whichever widget holds the keyboard, which must be the grid for Down to reach
  // Guest 2.
  Key(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(Id(), 2);
}

TEST_F(DBGridTest, RichEditCellsShowThePlainTextOfTheirRtf) {
  MakeGuests(2);
  auto* letterEdit = new TRichEdit(form.get());
  letterEdit->SetName("LetterEdit");
  letterEdit->SetParent(form.get());
  std::vector<Word> keys;
  // Records each key the form's rich edit receives, to show what the grid forwards to it.
  letterEdit->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { keys.push_back(Key); };
  table->ControlType()->Add("Letter;RichEdit;LetterEdit");
  MakeGrid();
  TCustomEdit* control = nullptr;
  // The row argument is 1, the first data row under the title. The out parameter receives the
  // control named by the line.
  EXPECT_TRUE(grid->IsRichEditCell(kLetter, 1, control));
  EXPECT_EQ(control, letterEdit);
  EXPECT_EQ(grid->GetFieldValue(kLetter - 1), "Dear guest 1");
  table->Next();
  EXPECT_EQ(grid->GetFieldValue(kLetter - 1), "Dear guest 2");
  // F2 and a double click go to the form's rich edit.
  grid->SetSelectedIndex(kLetter - 1);
  // F2 and a double click each reach the rich edit as an F2 key, giving two VK_F2 entries.
  grid->Press(VK_F2);
  grid->DoubleClick(kLetter, grid->Row());
  EXPECT_EQ(keys, (std::vector<Word>{VK_F2, VK_F2}));
  // Without the control the cell is still a rich-edit cell.
  SetControlType("Letter;RichEdit;Nowhere");
  EXPECT_TRUE(grid->IsRichEditCell(kLetter, 1, control));
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(grid->GetFieldValue(kLetter - 1), "Dear guest 2");
}

// ---------------------------------------------------------------- fixed data columns

TEST_F(DBGridTest, FixedColumnsStayAndOutOfRangeValuesAreRefusedWhileDesigning) {
  MakeGuests(3);
  MakeGrid();
  // The grid's own fixed columns count the indicator too, so one fixed data column makes two. That
  // column is no tab stop, and the current column is kept to the right of it.
  grid->SetFixedCols(1);
  EXPECT_EQ(grid->TvxCustomDBGrid::FixedCols(), 2);
  EXPECT_FALSE(grid->TabStops(1));
  EXPECT_TRUE(grid->TabStops(2));
  EXPECT_GE(grid->Col(), 2);
  // A layout keeps the current column.
  grid->SetSelectedIndex(kCity - 1);
  // A layout change keeps City current. Home goes to the first column that scrolls, not to the
  // fixed one.
  grid->LayoutChanged();
  EXPECT_EQ(grid->Col(), kCity);
  grid->Press(VK_HOME);
  EXPECT_EQ(grid->Col(), 2) << "Home stops at the first column that scrolls";

  grid->SetComponentState(csDesigning, true);
  // While designing, values outside 0 to 5 for six fields are refused with one warning and the old
  // value kept. An accepted value shows in the grid's own count as that value plus one.
  struct Case {
    int value;
    bool refused;
  } cases[] = {{-1, true}, {6, true}, {5, false}, {0, false}};
  for (const Case& c : cases) {
    messages->Requests.clear();
    const int before = grid->FixedCols();
    grid->SetFixedCols(c.value);
    if (c.refused) {
      ASSERT_EQ(messages->Requests.size(), 1u) << c.value;
      EXPECT_EQ(messages->Requests[0].Text, "Invalid value for FixedCols");
      EXPECT_EQ(messages->Requests[0].Icon, TMessageIcon::Warning);
      EXPECT_EQ(grid->FixedCols(), before);
    } else {
      EXPECT_TRUE(messages->Requests.empty()) << c.value;
      EXPECT_EQ(grid->FixedCols(), c.value);
      EXPECT_EQ(grid->TvxCustomDBGrid::FixedCols(), 1 + c.value);
    }
  }
  // Set back so the rest of the fixture runs as at run time.
  grid->SetComponentState(csDesigning, false);
}

// ---------------------------------------------------------------- multi-select

class MultiSelect : public DBGridTest {
protected:
  // Twelve guests fit the 300-pixel grid, so every record is on the screen.
  void SetUp() override {
    MakeGuests(12);
    MakeGrid();
    grid->SetOptions(grid->Options() + TvxDBGridOptions{dgMultiSelect});
    grid->SetMultiSelectOptions({msoShiftSelect});
  }
  // Clicks the row of the guest with that ID (on the screen: IDs 1 to 12).
  void ClickGuest(int id, TShiftState shift = {}) {
    // The ID at the top row is the current ID minus the current record's index. With ID 7 current
    // at index 6, that gives 1, and guest 3 is then clicked at row 2 plus the title offset.
    const int first = table->FieldByName("ID")->AsInteger() - grid->DataLink()->ActiveRecord();
    grid->ClickCell(kName, id - first + grid->TitleOffset(), shift);
  }
};

TEST_F(MultiSelect, CtrlAndShiftClicksSelectRecordsAndRanges) {
  // A Ctrl click adds a record that is not in the list and removes one that is.
  ClickGuest(3, {ssCtrl});
  ClickGuest(5, {ssCtrl});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{3, 5}));
  ClickGuest(3, {ssCtrl});
  EXPECT_EQ(SelectedIds(), std::vector<int>{5});
  Paint();
  // IsSelectedRow takes a record index from zero, so index 4 is ID 5, which stays selected.
  EXPECT_TRUE(grid->IsSelectedRow(4));
  EXPECT_FALSE(grid->IsSelectedRow(2));

  // Shift extends from the anchor (the last record clicked), either way.
  ClickGuest(7, {ssCtrl});
  ClickGuest(10, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{5, 7, 8, 9, 10}));
  EXPECT_EQ(Id(), 10) << "the clicked record stays current";
  ClickGuest(2, {ssCtrl});
  ClickGuest(1, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 5, 7, 8, 9, 10}));
  EXPECT_EQ(Id(), 1);
  grid->UnselectAll();
  ClickGuest(8, {ssCtrl});
  ClickGuest(4, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(Id(), 4);
  // The range walk leaves the dataset's controls enabled once done.
  EXPECT_FALSE(table->ControlsDisabled());

  // With msoAutoUnselect a plain click starts again.
  grid->SetMultiSelectOptions({msoShiftSelect, msoAutoUnselect});
  ClickGuest(10);
  EXPECT_EQ(SelectedIds(), std::vector<int>{10});
  ClickGuest(12, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 11, 12}));
}

TEST_F(MultiSelect, ARangeWhoseAnchorIsGoneStopsAtTheEnd) {
  // Record 6 is the anchor and record 3 the one clicked. The anchor is deleted before the range is
  // asked for.
  ClickGuest(6, {ssCtrl});
  const TBookmark anchor = table->GetBookmark();
  ClickGuest(3, {ssCtrl});
  const TBookmark clicked = table->GetBookmark();
  GoTo(6);
  table->Delete();
  GoTo(3);
  // With the anchor gone, the range runs from the clicked record to the end of the dataset, over
  // every record left, and the clicked record stays current.
  grid->SelectRecordRange(clicked, anchor);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{3, 4, 5, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Id(), 3);
  EXPECT_FALSE(table->ControlsDisabled());

  // The other way round: from the anchor, gone, to the record clicked.
  grid->UnselectAll();
  GoTo(9);
  // From record 9 with the anchor gone, the range again runs to the last record.
  grid->SelectRecordRange(table->GetBookmark(), anchor);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{9, 10, 11, 12}));
  EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(MultiSelect, SelectAllUnselectAllAndTheEventThatRefuses) {
  std::vector<std::string> events;
  // Records each request and refuses any for ID 4, whether it selects or unselects.
  grid->OnMultiSelectRecord = [&](TvxDBGrid*, bool Selecting, bool& Accept) {
    events.push_back((Selecting ? "select " : "unselect ") + std::to_string(Id()));
    Accept = Id() != 4;
  };
  // The Ctrl click on 4 is refused and the one on 7 accepted, so only 7 is selected.
  ClickGuest(4, {ssCtrl});
  ClickGuest(7, {ssCtrl});
  EXPECT_EQ(SelectedIds(), std::vector<int>{7});
  GoTo(5);
  // SelectAll selects all 12 without raising the event and returns to record 5.
  grid->SelectAll();
  EXPECT_EQ(SelectedIds().size(), 12u);
  EXPECT_EQ(Id(), 5) << "back where it was";
  EXPECT_EQ(events, (std::vector<std::string>{"select 4", "select 7"})) << "SelectAll raises no event";
  Paint();
  for (int r = 0; r < grid->DataLink()->RecordCount(); ++r) EXPECT_TRUE(grid->IsSelectedRow(r)) << r;
  // Unselecting 4 is refused, so all 12 stay. Unselecting 2 is allowed, leaving 11.
  ClickGuest(4, {ssCtrl});
  EXPECT_EQ(SelectedIds().size(), 12u) << "the event refused";
  ClickGuest(2, {ssCtrl});
  EXPECT_EQ(SelectedIds().size(), 11u);
  grid->UnselectAll();
  EXPECT_TRUE(grid->SelectedList().empty());
  for (int r = 0; r < grid->DataLink()->RecordCount(); ++r) EXPECT_FALSE(grid->IsSelectedRow(r)) << r;
}

TEST_F(DBGridTest, AFailingWalkLeavesTheControlsEnabled) {
  // The table is built with the calculated field, so the handler below runs as records are read.
  // The reads counter counts those runs.
  MakeGuests(12, nullptr, true);
  MakeGrid();
  grid->SetOptions(grid->Options() + TvxDBGridOptions{dgMultiSelect});
  int reads = 0, failAt = -1;
  table->OnCalcFields = [&](TDataSet*) {
    // failAt is set relative to the current count, so the third read after it throws. -1 never
    // matches, since the counter only climbs from zero.
    if (++reads == failAt) throw EDatabaseError("The walk fails");
  };
  failAt = reads + 3;
  // The exception leaves SelectAll, yet the dataset's controls are enabled again.
  EXPECT_THROW(grid->SelectAll(), EDatabaseError);
  EXPECT_FALSE(table->ControlsDisabled());

  failAt = -1;
  GoTo(2);
  const TBookmark from = table->GetBookmark();
  GoTo(8);
  const TBookmark to = table->GetBookmark();
  GoTo(2);
  // The next read throws, inside the walk from record 2 to 8. The controls end up enabled here
  // too.
  failAt = reads + 1;
  EXPECT_THROW(grid->SelectRecordRange(from, to), EDatabaseError);
  EXPECT_FALSE(table->ControlsDisabled());
  failAt = -1;
}

TEST_F(MultiSelect, TheListSortsIntoDatasetOrder) {
  for (int id : {9, 2, 12, 5, 1, 7}) {
    GoTo(id);
    // Adds the current record to the list, in the order 9, 2, 12, 5, 1, 7.
    grid->SelectRecord();
  }
  // After sorting, walking the list visits the IDs in dataset order.
  grid->SortSelectedList();
  std::vector<int> order;
  for (const TBookmark& b : grid->SelectedList()) {
    table->GotoBookmark(b);
    order.push_back(Id());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 7, 9, 12}));
  table->Last();
  // findBookmark finds the current record in the list: ID 12 is there and ID 11 is not.
  EXPECT_NE(grid->findBookmark(), nullptr);
  table->Prior();
  EXPECT_EQ(grid->findBookmark(), nullptr);
}

// ---------------------------------------------------------------- dependents and form files

class TDependent : public TComponent {
  FW_CLASS(TDependent, TComponent)
public:
  using TComponent::TComponent;
  std::vector<TComponent*> Removed;

protected:
  // The base handler runs first. Every removal this component hears of is then recorded.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Removed.push_back(AComponent);
  }
};

FW_IMPLEMENT_CLASS(TDependent)

TEST_F(DBGridTest, DependentsHearOfTheGridsRemoval) {
  MakeGuests(1);
  MakeGrid();
  auto dependent = std::make_unique<TDependent>(nullptr);
  auto gone = std::make_unique<TDependent>(nullptr);
  grid->AddDependent(dependent.get());
  grid->AddDependent(gone.get());
  // The dependent destroyed before the grid must not be told of the grid's removal.
  gone.reset();  // a dependent that goes first is let go
  TvxDBGrid* g = grid;
  // Deleting the grid tells the remaining dependent exactly once, with the grid itself as the
  // component.
  delete grid;
  EXPECT_EQ(dependent->Removed, std::vector<TComponent*>{g});
}

// The form text names this class as the type of its root object.
class TGridForm : public TForm {
  FW_CLASS(TGridForm, TForm)
public:
  using TForm::TForm;
};

FW_IMPLEMENT_CLASS(TGridForm)

TEST_F(DBGridTest, AFormFileHoldsTheGridWithItsProperties) {
  MakeGuests(3);
  // Owned here rather than by the fixture's form, so it and every component read into it are freed
  // at the end of the test.
  auto* f = new TGridForm(nullptr);
  std::unique_ptr<TGridForm> owned(f);
  // The table's path comes from the test's folder. Each Selected line holds a field, a width and a
  // title, separated by #9 tabs. With UseTFields False, only those two fields show.
  const std::string text = "object GridForm: TGridForm\n"
                           "  object GuestTable: TvxTable\n"
                           "    DatabaseName = '" + dir.Path() + "'\n"
                           "    TableName = 'guests.db'\n"
                           "    ControlType.Strings = (\n"
                           "      'Attending;CheckBox;Y;N')\n"
                           "    Active = True\n"
                           "  end\n"
                           "  object GuestSource: TvxDataSource\n"
                           "    DataSet = GuestTable\n"
                           "  end\n"
                           "  object Grid: TvxDBGrid\n"
                           "    Left = 8\n"
                           "    Top = 8\n"
                           "    Width = 600\n"
                           "    Height = 240\n"
                           "    DataSource = GuestSource\n"
                           "    FixedCols = 1\n"
                           "    MemoAttributes = [mWordWrap, mGridShow]\n"
                           "    EditControlOptions = [ecoCheckboxSingleClick]\n"
                           "    MultiSelectOptions = [msoAutoUnselect, msoShiftSelect]\n"
                           "    Options = [dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgTabs, "
                           "dgMultiSelect]\n"
                           "    KeyOptions = [dgEnterToTab]\n"
                           "    TitleLines = 2\n"
                           "    TitleColor = clYellow\n"
                           "    ShowVertScrollBar = False\n"
                           "    Selected.Strings = (\n"
                           "      'Name'#9'16'#9'Guest'\n"
                           "      'Notes'#9'20'#9'Notes')\n"
                           "    UseTFields = False\n"
                           "  end\n"
                           "end\n";
  ReadComponentText(f, text, "gridform.dfm");
  auto* g = dynamic_cast<TvxDBGrid*>(f->FindComponent("Grid"));
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->DataSource(), nullptr);
  EXPECT_EQ(g->FixedCols(), 1);
  EXPECT_EQ(g->MemoAttributes(), (TvxMemoAttributes{mWordWrap, mGridShow}));
  EXPECT_EQ(g->EditControlOptions(), TvxEditControlOptions{ecoCheckboxSingleClick});
  EXPECT_EQ(g->MultiSelectOptions(), (TvxMultiSelectOptions{msoAutoUnselect, msoShiftSelect}));
  EXPECT_TRUE(g->Options().Contains(dgMultiSelect));
  EXPECT_EQ(g->KeyOptions(), TvxDBGridKeyOptions{dgEnterToTab});
  EXPECT_EQ(g->TitleLines(), 2);
  EXPECT_EQ(g->TitleColor(), clYellow);
  EXPECT_FALSE(g->ShowVertScrollBar());
  EXPECT_FALSE(g->UseTFields());
  EXPECT_EQ(g->Selected()->Count(), 2);
  // Fields are counted only after the form is shown. GetFieldValue(1) is the Notes field, which
  // shows its text because of mGridShow.
  f->Show();
  Pump();
  EXPECT_EQ(g->GetFieldCount(), 2);
  EXPECT_EQ(g->GetFieldValue(1), "Note of guest 1");

  // The defaults a form file leaves out.
  struct Default {
    const char* name;
    std::int64_t value;
  } defaults[] = {{"MemoAttributes", TvxMemoAttributes{mSizeable, mWordWrap}.ToBits()},
                  {"FixedCols", 0},
                  {"ShowVertScrollBar", 1},
                  {"EditControlOptions", TvxEditControlOptions{ecoSearchOwnerForm}.ToBits()},
                  {"BorderStyle", bsSingle},
                  {"Color", clWindow},
                  {"DefaultDrawing", 1},
                  {"EditCalculated", 0},
                  {"KeyOptions", TvxDBGridKeyOptions{dgAllowDelete, dgAllowInsert}.ToBits()},
                  {"MultiSelectOptions", 0},
                  {"Options", 7421},
                  {"ParentColor", 0},
                  {"ReadOnly", 0},
                  {"RowHeightPercent", 100},
                  {"TabStop", 1},
                  {"UseTFields", 1}};
  auto fresh = std::make_unique<TvxDBGrid>(nullptr);
  for (const Default& d : defaults) {
    const TPropInfo* p = GetPropInfo(fresh.get(), d.name);
    ASSERT_NE(p, nullptr) << d.name;
    EXPECT_EQ(p->DefaultValue, d.value) << d.name;
    EXPECT_EQ(GetOrdProp(fresh.get(), p), d.value) << d.name;
  }
  // IndicatorButton is never written to a form file.
  EXPECT_FALSE(GetPropInfo(fresh.get(), "IndicatorButton")->IsStored);
  // Each of these events is a property that can be looked up by name.
  for (const char* event : {"OnMemoOpen", "OnMemoClose", "OnMultiSelectRecord", "OnCalcCellColors",
                            "OnTitleButtonClick", "OnColEnter", "OnCheckValue", "OnTopRowChanged", "OnDblClick"})
    EXPECT_NE(GetPropInfo(fresh.get(), event), nullptr) << event;
}

}  // namespace
}  // namespace vx
