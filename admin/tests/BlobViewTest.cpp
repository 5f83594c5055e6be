/*
 * Tests a viewer form that follows the selected column of a data grid and shows that field in a
 * memo, a graphic control or a blank panel according to its display mode. The fixture builds a
 * form holding a table, a data source and a grid, and counts the grid's own column-entry handler
 * calls. This lets each test check that the viewer's hook on the grid leaves the grid's handler
 * running and is removed again. Viewer settings go to a registry redirected into a temporary
 * folder, so each test starts from defaults.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "BlobView.h"
#include "Clipbrd.h"
#include "Database.h"
#include "DbXSettings.h"
#include "NotesTable.h"
#include "Table.h"
#include "TempDir.h"
#include "UiTest.h"

namespace dbx::testing {
namespace {

using namespace fw;
using fw::test::TempDir;

// A grid over guests with an ID, notes (a memo), a photo (a graphic) and a
// raw blob, and a viewer following nothing yet.
class BlobViewTest : public fw::test::UiTest {
protected:
  BlobViewTest() : form(std::make_unique<TForm>(nullptr)) {
    // The registry is redirected before any form is made, so the viewer reads and writes only this
    // test's temporary store.
    setenv("FW_REGISTRY", temp.File("registry").c_str(), 1);
    ToolRegistryKey = "Software\\Tarvos\\Varkon\\1.0";
    form->SetBounds(40, 40, 420, 260);
    table = fw::test::MakeNotesTable(form.get(), temp.Path(), {"Grüße 1", "Grüße 2"}, {{"Raw", ftBlob}});
    source = new TDataSource(form.get());
    source->SetDataSet(table);
    grid = new TDBGrid(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(alClient);
    grid->SetDataSource(source);
    // This is the grid's own column-entry handler; the count shows whether it still runs once the
    // viewer is hooked in.
    grid->OnColEnter = [this](TObject*) { ++ownColEnters; };
    ShowActive(form.get());
  }
  ~BlobViewTest() override {
    // The viewer is destroyed first, while the registry key and redirection still hold, because it
    // writes its settings on destruction; the form that owns the grid goes next.
    viewer.reset();
    form.reset();
    Session().DropConnections();
    ToolRegistryKey.clear();
    unsetenv("FW_REGISTRY");
  }
  void OpenViewer() { viewer.reset(NewForm<TBlobForm>(nullptr)); }
  std::string Stored(const char* key) {
    TRegIniFile ini(ToolRegistryKey);
    // A key that was never written reads back as "(none)".
    return ini.ReadString(kSettingsSection, key, "(none)");
  }

  TempDir temp;
  std::unique_ptr<TForm> form;
  TTable* table;
  TDataSource* source;
  TDBGrid* grid;
  int ownColEnters = 0;
  std::unique_ptr<TBlobForm> viewer;
};

TEST_F(BlobViewTest, FollowsTheGridsColumnInEachDisplayMode) {
  OpenViewer();
  EXPECT_EQ(viewer->Caption(), "Column: <none>");
  EXPECT_EQ(viewer->Shown(), viewer->BlankPanel);
  viewer->SetGrid(grid);
  // Attaching the viewer turns the grid's columns into customized ones.
  EXPECT_EQ(grid->Columns()->State(), csCustomized);

  auto control = [this](char c) -> TControl* {
    if (c == 'm') return viewer->BlobMemo;
    if (c == 'g') return viewer->BlobGraphic;
    return viewer->BlankPanel;
  };
  struct Case {
    int mode;
    const char* column;
    char shown;  // m memo, g graphic, b blank panel
  } cases[] = {
      {bstMemory, "ID", 'b'},   {bstMemory, "Notes", 'm'}, {bstDefault, "Photo", 'g'}, {bstDefault, "Raw", 'b'},
      {bstText, "ID", 'm'},     {bstText, "Photo", 'm'},   {bstGraphic, "Notes", 'g'}, {bstGraphic, "ID", 'g'},
  };
  // Each case sets the mode before moving the grid, so the control shown is chosen from the mode
  // and the field's kind. In memory mode only memo fields show, in default mode a graphic shows
  // its graphic and a raw blob the blank panel, and text and graphic modes force their control for
  // any field.
  for (const Case& c : cases) {
    viewer->SetShowType(c.mode);
    int before = ownColEnters;
    grid->SetSelectedField(table->FieldByName(c.column));
    std::string what = std::to_string(c.mode) + " " + c.column;
    EXPECT_EQ(viewer->Caption(), std::string("Column: ") + c.column) << what;
    EXPECT_EQ(viewer->Shown(), control(c.shown)) << what;
    EXPECT_TRUE(control(c.shown)->Visible()) << what;
    // This only requires that the grid's own handler count never drops while the viewer is hooked.
    EXPECT_GE(ownColEnters, before) << what;
  }
  // The grid's own event still runs after the viewer's step.
  int entered = ownColEnters;
  grid->SetSelectedField(table->FieldByName("Raw"));
  EXPECT_EQ(ownColEnters, entered + 1);
  viewer->SetShowType(bstText);
  grid->SetSelectedField(table->FieldByName("Notes"));
  // Only the shown control is bound to the field; the graphic stays unbound while text mode shows
  // the memo.
  EXPECT_EQ(viewer->BlobMemo->Text(), "Grüße 1");
  EXPECT_EQ(viewer->BlobMemo->DataField(), "Notes");
  EXPECT_EQ(viewer->BlobGraphic->DataField(), "");

  // Let go, the grid has its own event back.
  viewer->SetGrid(nullptr);
  int before = ownColEnters;
  grid->SetSelectedField(table->FieldByName("ID"));
  EXPECT_EQ(ownColEnters, before + 1);
  EXPECT_EQ(viewer->Caption(), "Column: <none>");
}

TEST_F(BlobViewTest, ShowItemsAreCheckedOneAtATime) {
  OpenViewer();
  // With fresh settings the memory mode item starts checked.
  EXPECT_TRUE(viewer->MShowMemory->Checked());
  viewer->MShowGraphic->Click();
  EXPECT_EQ(viewer->ShowType(), bstGraphic);
  viewer->MShowDefault->Click();
  EXPECT_EQ(viewer->ShowType(), bstDefault);
  // Choosing one display item unchecks all others, like a radio group.
  for (TMenuItem* item : {viewer->MShowGraphic, viewer->MShowText, viewer->MShowMemory})
    EXPECT_FALSE(item->Checked()) << item->Caption();
  EXPECT_TRUE(viewer->MShowDefault->Checked());

  // The stay-on-top item toggles both its check mark and the form style.
  viewer->MOnTop->Click();
  EXPECT_TRUE(viewer->MOnTop->Checked());
  EXPECT_EQ(viewer->FormStyle(), fsStayOnTop);
  viewer->MOnTop->Click();
  EXPECT_EQ(viewer->FormStyle(), fsNormal);
}

TEST_F(BlobViewTest, AnEditedMemoIsWrittenBackWithoutAPost) {
  OpenViewer();
  viewer->SetGrid(grid);
  grid->SetSelectedField(table->FieldByName("Notes"));
  viewer->Show();
  viewer->BlobMemo->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return viewer->BlobMemo->Focused(); }));
  viewer->BlobMemo->SetSelStart(0);
  // Typing one character at the start of the memo puts the table into edit mode.
  Key(WidgetOf(viewer->BlobMemo), Qt::Key_X, Qt::NoModifier, "X");
  ASSERT_EQ(table->State(), dsEdit);
  // Moving to another column writes the memo into the record; nothing is posted.
  grid->SetSelectedField(table->FieldByName("ID"));
  // The edit reaches the field when the grid leaves the column, yet the record stays in edit mode
  // until it is cancelled, which restores the stored text.
  EXPECT_EQ(table->FieldByName("Notes")->AsString(), "XGrüße 1");
  EXPECT_EQ(table->State(), dsEdit);
  table->Cancel();
  EXPECT_EQ(table->FieldByName("Notes")->AsString(), "Grüße 1");
}

TEST_F(BlobViewTest, SettingsAreReadAtCreationAndWrittenAtDestruction) {
  OpenViewer();
  EXPECT_EQ(viewer->ShowType(), bstMemory);
  EXPECT_FALSE(viewer->OnTop());
  // 347 is the default left edge when no setting is stored.
  EXPECT_EQ(viewer->Left(), 347);
  viewer->SetBounds(120, 90, 330, 210);
  viewer->SetOnTop(true);
  viewer->SetShowType(bstGraphic);
  // Destroying the viewer is what writes the settings, so they are read only after the reset.
  viewer.reset();
  EXPECT_EQ(Stored("BlobX.Left"), "120");
  EXPECT_EQ(Stored("BlobX.Width"), "330");
  EXPECT_EQ(Stored("BlobX.OnTop"), "1");
  // The mode is stored as its number; bstGraphic is expected as "17".
  EXPECT_EQ(Stored("BlobX.ShowType"), "17");
  EXPECT_EQ(Stored("BlobX.WindowState"), "0");

  OpenViewer();
  // A new viewer reads back the stored bounds, stay-on-top and mode, including the menu check
  // marks.
  EXPECT_EQ(viewer->Left(), 120);
  EXPECT_EQ(viewer->Top(), 90);
  EXPECT_EQ(viewer->Width(), 330);
  EXPECT_EQ(viewer->Height(), 210);
  EXPECT_TRUE(viewer->OnTop());
  EXPECT_TRUE(viewer->MOnTop->Checked());
  EXPECT_EQ(viewer->ShowType(), bstGraphic);
  EXPECT_TRUE(viewer->MShowGraphic->Checked());
}

TEST_F(BlobViewTest, AGridFreedFirstIsForgotten) {
  OpenViewer();
  viewer->SetGrid(grid);
  delete grid;
  // Freeing the grid first clears the viewer's reference, so its later destruction does not touch
  // the freed grid.
  EXPECT_EQ(viewer->Grid(), nullptr);
  viewer.reset();
}

}  // namespace
}  // namespace dbx::testing
