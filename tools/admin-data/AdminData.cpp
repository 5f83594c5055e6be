// The administrator's main window on an alias whose tree lists the tables of
// its folder, to look at the Data and SQL pages and the blob viewer under
// Xvfb. Modes: "sql" runs a SELECT on the SQL page, "bad" runs a statement
// the engine refuses, "memo" shows a table's rows with the viewer on a memo,
// "picture" the same on a picture. It runs for the seconds given (default 30).
//
//   Xvfb :57 -screen 0 1024x768x24 & DISPLAY=:57 build/normal/tools/admin-data/admin-data sql 20 &
//   DISPLAY=:57 import -window root shot.png
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BlobView.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "Database.h"
#include "DbSchema.h"
#include "DbXUnits.h"
#include "Dbexplfm.h"
#include "Expldb.h"
#include "ExtCtrls.h"
#include "Files.h"
#include "Streams.h"
#include "Table.h"
#include "TablesAlias.h"
#include "ToolArguments.h"

using namespace fw;
using namespace dbx;
using dbx::testing::MakeCatalog;
using dbx::testing::TTablesAlias;

namespace {


// Builds the Guests table in folder with a primary index on ID and appends and posts five rows one
// at a time; only the first row gets a picture and only the second a large memo, which the
// "picture" and "memo" modes of main rely on; MakeCatalog is called only after every row has been
// posted.
void MakeTables(const std::string& folder) {
  auto guests = std::make_unique<TTable>(nullptr);
  guests->SetDatabaseName(folder);
  guests->SetTableName("Guests");
  guests->FieldDefs()->Add("ID", fw::ftInteger, 0, true);
  guests->FieldDefs()->Add("Name", fw::ftString, 30);
  guests->FieldDefs()->Add("Notes", fw::ftMemo);
  guests->FieldDefs()->Add("Photo", fw::ftGraphic);
  // A single primary index on ID, so the IDs 1 to 5 written below must stay distinct.
  guests->IndexDefs()->Add("", "ID", {ixPrimary});
  guests->CreateTable();
  guests->Open();
  // Read as names[i - 1] for i from 1 to 5, so the array must hold at least five entries.
  const char* names[] = {"Zoë Ångström", "Jiří Dvořák", "Łucja Wróbel", "Søren Ødegård", "Guest 5"};
  for (int i = 1; i <= 5; ++i) {
    guests->Append();
    guests->FieldByName("ID")->SetAsInteger(i);
    guests->FieldByName("Name")->SetAsString(names[i - 1]);
    std::string notes = "Grüße aus Zürich, Gast " + std::to_string(i) + "\r\n";
    // Row 2's memo gets 20000 lines on top of its first one, 20001 lines in all, each ending in
    // "\r\n"; the "memo" mode calls Next once from the first row to reach it.
    if (i == 2)  // a large memo
      for (int line = 1; line <= 20000; ++line) notes += "Line " + std::to_string(line) + ": naïve café crème brûlée\r\n";
    guests->FieldByName("Notes")->SetAsString(notes);
    if (i == 1) {
      // A 120 by 90 bitmap: navy all over, a yellow ellipse in the box from (30, 15) to (90, 75),
      // which is centred, and a red band over the bottom 20 rows, from 70 to 90.
      TBitmap picture;
      picture.SetSize(120, 90);
      TCanvas* canvas = picture.Canvas();
      canvas->Brush()->SetColor(clNavy);
      canvas->FillRect(Rect(0, 0, 120, 90));
      canvas->Brush()->SetColor(clYellow);
      canvas->Ellipse(30, 15, 90, 75);
      canvas->Brush()->SetColor(clRed);
      canvas->FillRect(Rect(0, 70, 120, 90));
      TMemoryStream stream;
      picture.SaveToStream(stream);
      // SaveToStream leaves the position at the end, so it is set back to 0 or LoadFromStream
      // would find nothing left to read.
      stream.SetPosition(0);
      // FieldByName gives the base field type, and the picture is loaded through TBlobField's
      // stream loader.
      static_cast<TBlobField*>(guests->FieldByName("Photo"))->LoadFromStream(stream);
    }
    guests->Post();
  }
  MakeCatalog(folder, {"Guests"});
}

}  // namespace

namespace {
constexpr std::string_view kUsage =
    "usage: admin-data [sql|bad|memo|picture [SECONDS]]\n"
    "The administrator's window on an alias of sample tables, for SECONDS (30): \"sql\" runs\n"
    "a SELECT on the SQL page, \"bad\" a statement the engine refuses, \"memo\" and \"picture\"\n"
    "show a table's rows with the blob viewer on a memo or a picture.\n";
}

int main(int argc, char** argv) {
  const std::vector<std::string> args = tools::Arguments(argc, argv, kUsage);
  const std::string mode = args.empty() ? "sql" : args[0];
  if (args.size() > 2 || (mode != "sql" && mode != "bad" && mode != "memo" && mode != "picture"))
    tools::UsageError(kUsage);
  // With no second argument the run lasts 30 seconds; atoi turns text that is not a number into 0.
  const int seconds = args.size() > 1 ? std::atoi(args[1].c_str()) : 30;
  SetCommandLine(argc, argv);
  std::string folder =
      (std::filesystem::temp_directory_path() / ("admin-data." + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  // The registry and the config file hook both point into the folder, and both are set before
  // Application->Initialize.
  setenv("FW_REGISTRY", (folder + "/registry").c_str(), 1);
  TSession::SetConfigFileHook([file = folder + "/nubo.cfg"] { return file; });
  Application->Initialize();
  StartAdministratorUnits();
  // Registers the explore class of TTablesAlias under the type name "STANDARD".
  RegisterDbClass(ExploreClassOf<TTablesAlias>(), "STANDARD");
  {
    // The scope holds the persistent config mode only until the closing brace, around the adding
    // of the alias.
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    Session().AddStandardAlias("Wedding", folder, "KALMURE");
  }
  MakeTables(folder);

  TDbXForm* root = TExploreObject::Create<TDbXForm>(nullptr);
  TDbExplorerForm* form = nullptr;
  Application->CreateForm(form);
  root->SetForm(form);
  form->SetBounds(20, 20, 700, 440);
  form->Show();
  // Each Children().Load() must come before the FindByName on the same list, or the node looked
  // for would not be there yet.
  TDatabases* databases = FindDatabasesNode();
  databases->Children().Load();
  TExploreObject* alias = databases->FindAliasNode("Wedding");
  alias->Open();
  alias->Children().Load();
  TExploreObject* tables = alias->Children().FindByName("Tables");
  tables->Children().Load();
  alias->TreeNode->Expand(false);
  tables->TreeNode->Expand(false);

  // Runs once, 300 ms after the loop starts, because it disables itself first; the lambda holds
  // main's locals by reference, and they live on while Application->Run is running.
  auto* later = new TTimer(form);
  later->SetInterval(300);
  later->OnTimer = [&](TObject*) {
    later->SetEnabled(false);
    if (mode == "sql" || mode == "bad") {
      form->CurrentTree()->SetSelected(tables->TreeNode);
      form->ShowPage(form->TabSQL);
      form->QueryMemo->SetText(mode == "sql" ? "SELECT ID, Name, Notes\nFROM Guests\nORDER BY Name"
                                             : "CREATE TABLE Extra (ID INTEGER)");
      form->QueryMemo->SetModified(true);
      form->SBTransactionClick(nullptr);
      form->SBQExecQueryClick(nullptr);
    } else {
      TExploreObject* guests = tables->Children().FindByName("Guests");
      form->CurrentTree()->SetSelected(guests->TreeNode);
      form->ShowPage(form->TabData);
      // Moves from the first row to the second, the one with the large memo.
      if (mode == "memo") form->DbTable->Next();
      form->TableGrid->SetSelectedField(form->DbTable->FieldByName(mode == "memo" ? "Notes" : "Photo"));
      form->SetBlobViewing(true);
      form->BlobViewer()->SetBounds(420, 300, 380, 300);
    }
  };
  // Ends the message loop after the given seconds.
  auto* stop = new TTimer(form);
  stop->SetInterval(static_cast<unsigned>(seconds * 1000));
  stop->OnTimer = [](TObject*) { Application->Terminate(); };
  // The token tells whether the form still exists once the loop ends, so it is deleted only if
  // closing it has not already freed it.
  auto alive = form->LifeToken();
  Application->Run();
  if (*alive) delete form;
  root->Release(lsReleased);
  StopAdministratorUnits();
  Session().DropConnections();
  // The folder is removed last, after the root is released, the units are stopped and the
  // connections are dropped.
  std::filesystem::remove_all(folder);
  return 0;
}
