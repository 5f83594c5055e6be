// The "Databases" tree over a real engine: a configuration file, a registry
// and a unixODBC configuration of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "AdminFixtures.h"
#include "Database.h"
#include "DbXCfg.h"
#include "DbXCtrl.h"
#include "DbXUnits.h"
#include "Dbexplfm.h"
#include "EngineLib.h"
#include "Expldb.h"
#include "Files.h"
#include "NuboDataSet.h"
#include "OdbcConfig.h"
#include "ReportedErrors.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UiTest.h"

namespace dbx::testing {
namespace {

using namespace fw;
using Names = std::vector<std::string>;

std::string FileText(const std::string& file) {
  // Reads the whole file as bytes, so comparisons see any change the engine writes.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names from one configuration layer only, with the mode set just for this scope. They are sorted
// so results do not depend on the engine's order; the sort puts "almond" before "Party", so it
// ignores case.
Names AliasNames(TConfigMode mode) {
  TStringList names;
  TConfigModeScope scope(Session(), TConfigModes{mode});
  Session().GetAliasNames(&names);
  names.Sort();
  Names result;
  for (int i = 0; i < names.Count(); ++i) result.push_back(names.Strings(i));
  return result;
}

// The PATH parameter as one layer holds it; empty when the alias has none there, as for "Taken"
// below.
std::string AliasPath(const std::string& alias, TConfigMode mode) {
  TStringList params;
  TConfigModeScope scope(Session(), TConfigModes{mode});
  Session().GetAliasParams(alias, &params);
  return params.Values("PATH");
}

// Every standard alias here uses the same default driver.
void AddStandard(const std::string& name, const std::string& path, TConfigMode mode) {
  TConfigModeScope scope(Session(), TConfigModes{mode});
  Session().AddStandardAlias(name, path, "KALMURE");
}

class AliasesTest : public AdminEngineTest {
protected:
  void SetUp() override {
    // Wedding comes from the unixODBC sources as a virtual alias. Guests and almond are persistent
    // and saved, so the file holds them before each test starts.
    odbc.Driver("SQLite3 Test").SystemSource("Wedding", "SQLite3 Test").Write();
    StartUnits();
    AddStandard("Guests", temp.Path(), cfmPersistent);
    AddStandard("almond", temp.Path(), cfmPersistent);
    Session().SaveConfigFile();
  }
  void TearDown() override {
    // root is null when a test never built the tree or released it itself.
    if (root) root->Release(lsReleased);
    StopUnits();
  }

  // Builds the root once, then reloads the Databases children under the given view modes, so each
  // call shows the configuration as it stands now.
  TDatabases* Tree(TConfigModes modes = cfmAllModes) {
    if (!root) root = TExploreObject::Create<TDbXRoot>(nullptr);
    TDatabases* databases = FindDatabasesNode();
    databases->SetViewModes(modes);
    // Unloading first makes the load read afresh instead of keeping the previous children.
    databases->Children().Unload();
    databases->Children().Load();
    return databases;
  }
  static Names ChildNames(TExploreObject* node) {
    Names names;
    for (int i = 0; i < node->Children().Count(); ++i) names.push_back(node->Children().Item(i)->Name());
    return names;
  }
  // Finds only alias nodes of type TDb. A missing one fails the test and returns null.
  static TDb* Alias(TDatabases* databases, const std::string& name) {
    auto* alias = dynamic_cast<TDb*>(databases->FindAliasNode(name));
    EXPECT_NE(alias, nullptr) << name;
    return alias;
  }

  TDbXRoot* root = nullptr;
};

TEST_F(AliasesTest, ViewModesDecideWhatIsListedAndInWhichMode) {
  // Guests now exists in both the session and the persistent layer.
  AddStandard("Guests", temp.Path(), cfmSession);
  struct {
    TConfigModes modes;
    Names names;
    TConfigMode guestsMode;
  } cases[] = {
      {cfmAllModes, {"almond", "Guests", "Wedding"}, cfmSession},
      {{cfmPersistent, cfmVirtual}, {"almond", "Guests", "Wedding"}, cfmPersistent},
      {{cfmSession}, {"Guests"}, cfmSession},
      {{}, {}, cfmSession},
  };
  // With all modes, Guests is listed once and its node takes the session layer; without the
  // session layer it is persistent. With no modes nothing is listed, and the mode check below is
  // skipped.
  for (const auto& c : cases) {
    TDatabases* databases = Tree(c.modes);
    EXPECT_EQ(ChildNames(databases), c.names) << "sorted without regard to case, each alias once";
    if (TExploreObject* guests = databases->FindAliasNode("Guests")) {
      EXPECT_EQ(static_cast<TDb*>(guests)->Mode(), c.guestsMode);
    }
  }

  TDatabases* databases = Tree();
  TDb* wedding = Alias(databases, "Wedding");
  // Wedding is read from the unixODBC sources and was written by no alias call.
  EXPECT_EQ(wedding->Mode(), cfmVirtual);
  EXPECT_EQ(wedding->DeclaredOperations() & (opDelete | opRename), 0) << "a virtual alias is neither deleted nor renamed";
  EXPECT_TRUE(wedding->InheritsFrom(TDbODBC::StaticClass()));
  EXPECT_EQ(wedding->GetTypeName(), "ODBC");
  EXPECT_EQ(wedding->GetKind(), okDatabase);

  // Deleting the session alias uncovers the persistent one of the same driver.
  TDb* guests = Alias(databases, "Guests");
  EXPECT_EQ(guests->DeclaredOperations() & (opDelete | opRename), opDelete | opRename);
  // Delete acts on the layer the node shows, which is the session one first.
  guests->Delete();
  ASSERT_EQ(databases->FindAliasNode("Guests"), guests) << "the node stays";
  EXPECT_EQ(guests->Mode(), cfmPersistent);
  EXPECT_EQ(AliasNames(cfmSession), Names{});
  EXPECT_EQ(AliasPath("Guests", cfmPersistent), temp.Path());

  // Deleting the persistent one takes the node away.
  guests->Delete();
  // After the second Delete no layer holds Guests, and the file is saved at once.
  EXPECT_EQ(ChildNames(databases), (Names{"almond", "Wedding"}));
  EXPECT_EQ(FileText(configFile).find("Guests"), std::string::npos) << "saved without it";
}

TEST_F(AliasesTest, PropertiesComeFromTheAliasAndTheDriver) {
  TDatabases* databases = Tree();
  TDb* guests = Alias(databases, "Guests");
  // Identity is the driver name, captioned Type in the property list.
  EXPECT_EQ(guests->GetPropertyText("Identity"), "STANDARD");
  EXPECT_EQ(guests->Properties().PropertyByName("Identity")->GetCaption(), "Type");
  EXPECT_EQ(guests->GetPropertyText("PATH"), temp.Path());
  EXPECT_EQ(guests->GetPropertyText("DEFAULT DRIVER"), "KALMURE");
  EXPECT_EQ(guests->HelpContext, 4045);
  std::string pathHelp = guests->Properties().PropertyByName("PATH")->GetDescription();
  EXPECT_FALSE(pathHelp.empty());
  // PATH's help is the engine's description of the STANDARD driver's option. For Wedding it comes
  // from the ODBC template, although its driver type is the unixODBC driver's name.
  EXPECT_EQ(pathHelp, EngineOptionDescription("\\DRIVERS\\STANDARD\\DB OPEN", "PATH"));
  TEProperty* dsn = Alias(databases, "Wedding")->Properties().PropertyByName("ODBC DSN");
  EXPECT_EQ(dsn->GetDescription(), EngineOptionDescription("\\DRIVERS\\ODBC\\DB OPEN", "ODBC DSN"))
      << "an ODBC alias is described by the ODBC template";
  EXPECT_FALSE(dsn->GetDescription().empty());
  EXPECT_EQ(Alias(databases, "Wedding")->Properties().GetCount() > 0, true);
  EXPECT_EQ(Alias(databases, "Wedding")->HelpContext, 4039) << "a driver without its own help context";

  // A new alias shows the driver's defaults.
  TExploreObject* fresh = databases->NewObject("STANDARD");
  // A node from NewObject starts in esNew with the STANDARD driver's defaults.
  EXPECT_EQ(fresh->EditState(), esNew);
  EXPECT_EQ(fresh->GetPropertyText("Identity"), "STANDARD");
  EXPECT_NO_THROW(fresh->GetPropertyText("PATH"));
  fresh->Rename("Fresh");
  fresh->EndEdit();
  // Cancelling a new node removes it from the children, after EndEdit has closed the name edit.
  fresh->Cancel();
  EXPECT_EQ(databases->Children().IndexOf(fresh), -1) << "a cancelled new alias goes";
}

TEST_F(AliasesTest, NamesAreCountedAsTheUserCountsThem) {
  TDatabases* databases = Tree();
  TExploreObject* fresh = databases->NewObject("STANDARD");
  // e is a piece of more than one byte. The cases show the 31-name limit counts it once, just like
  // "a".
  std::string e = "\xC3\xA9";
  auto times = [](const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
  };
  struct {
    std::string name;
    std::string error;
  } cases[] = {
      {times("a", 31), ""},
      {times("a", 32), "\"" + times("a", 32) + "\" is not a valid name"},
      {times(e, 31), ""},
      {times(e, 32), "\"" + times(e, 32) + "\" is not a valid name"},
      {"a:b", "\"a:b\" is not a valid name"},
      {"a\\b", "\"a\\b\" is not a valid name"},
      {"", "\"\" is not a valid name"},
      {"GUESTS", "\"GUESTS\" is not a unique name"},
  };
  // Colon, backslash and the empty name are refused. Uniqueness ignores case, so GUESTS clashes
  // with Guests. A valid name gives no error and an empty message.
  for (const auto& c : cases) {
    TDbXErrorPtr error = fresh->ValidateName(c.name);
    EXPECT_EQ(error ? error->Message() : "", c.error) << c.name;
  }

  // Applied, a new alias of a non-ASCII name is written and saved.
  fresh->Rename(times(e, 31));
  fresh->SetPropertyText("PATH", temp.Path());
  fresh->EndEdit();
  fresh->Apply();
  // Apply writes the persistent layer and saves the file, which then holds the name's bytes as
  // given.
  EXPECT_EQ(AliasPath(times(e, 31), cfmPersistent), temp.Path());
  EXPECT_NE(FileText(configFile).find(times(e, 31)), std::string::npos);
}

TEST_F(AliasesTest, ASessionAliasIsNeverSaved) {
  AddStandard("Scratch", temp.Path(), cfmSession);
  // The snapshot is taken after the session alias exists, so any later write to the file would
  // show.
  std::string before = FileText(configFile);
  TDatabases* databases = Tree();
  TDb* scratch = Alias(databases, "Scratch");
  std::string other = temp.File("other");
  scratch->SetPropertyText("PATH", other);
  scratch->Apply();
  EXPECT_EQ(AliasPath("Scratch", cfmSession), other);
  // Renaming a session alias carries its parameters, including the changed PATH, to the new name.
  scratch->Rename("Scribble");
  scratch->Apply();
  EXPECT_EQ(AliasNames(cfmSession), Names{"Scribble"});
  EXPECT_EQ(AliasPath("Scribble", cfmSession), other) << "the parameters went with the name";
  // Neither the edit nor the rename touched the file.
  EXPECT_EQ(FileText(configFile), before);

  // A persistent alias's edit is saved.
  TDb* almond = Alias(databases, "almond");
  // A persistent alias in the same tree does save its edit.
  almond->SetPropertyText("PATH", other);
  almond->Apply();
  EXPECT_NE(FileText(configFile), before);
  EXPECT_EQ(AliasPath("almond", cfmPersistent), other);
}

TEST_F(AliasesTest, ARenameWhoseAddFailsKeepsTheAlias) {
  TDatabases* databases = Tree();
  // An alias the tree has not seen: the engine refuses the name, the tree does not.
  {
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    // Made directly through the engine, so the tree has no node for it, and the tree's own name
    // check lets the rename through.
    Check(Engine().CfgAddAlias("Taken", "STANDARD", ""));
  }
  TDb* guests = Alias(databases, "Guests");
  guests->Rename("Taken");
  // The engine refuses the new name, and the old alias is put back with its parameters before the
  // error reaches the caller.
  EXPECT_THROW(guests->Apply(), EDBEngineError);
  EXPECT_EQ(AliasPath("Guests", cfmPersistent), temp.Path()) << "put back with its parameters";
  EXPECT_EQ(AliasPath("Taken", cfmPersistent), "");

  // Cancel restores the node's name, and the next rename succeeds and is saved.
  guests->Cancel();
  EXPECT_EQ(guests->Name(), "Guests");
  guests->Rename("Party");
  guests->Apply();
  // Sorted without regard to case: almond, Party, Taken.
  EXPECT_EQ(AliasNames(cfmPersistent), (Names{"almond", "Party", "Taken"}));
  EXPECT_EQ(AliasPath("Party", cfmPersistent), temp.Path());
  EXPECT_NE(FileText(configFile).find("Party"), std::string::npos);
}

// An alias whose driver has since been deleted cannot be added back under its
// old name either: the rename fails, and the put-back that fails too is
// reported instead of leaving the alias gone without a word.
TEST_F(AliasesTest, ARenameThatCannotBePutBackIsReported) {
  {
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    // The driver is added, used by Orphan, then deleted, so Orphan names a driver that no longer
    // exists.
    Check(Engine().CfgAddDriver("GONE", ""));
    Check(Engine().CfgAddAlias("Orphan", "GONE", "PATH=/nowhere\0"));
    Check(Engine().CfgDeleteDriver("GONE"));
  }
  // Collects whatever is reported while it lives.
  fw::test::TReportedErrors reported;
  TDb* orphan = Alias(Tree(), "Orphan");
  orphan->Rename("Stray");
  EXPECT_THROW(orphan->Apply(), EDBEngineError);
  // Orphan is gone from the persistent layer, and exactly one report names its driver.
  EXPECT_EQ(AliasNames(cfmPersistent), (Names{"almond", "Guests"}));
  ASSERT_EQ(reported.messages.size(), 1u);
  EXPECT_NE(reported.messages[0].find("GONE"), std::string::npos) << reported.messages[0];
}

// Every alias of the persistent layer with its driver and parameters.
std::string PersistentAliases() {
  // One line per alias, as "name:driver:params", so any change to a persistent alias changes the
  // text.
  std::string all;
  for (const std::string& alias : AliasNames(cfmPersistent)) {
    TStringList params;
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    Session().GetAliasParams(alias, &params);
    all += alias + ":" + Session().GetAliasDriverName(alias) + ":" + params.CommaText() + "\n";
  }
  return all;
}

// A write whose save fails is taken back: the store holds what the file
// holds, and the node keeps the edit that was not saved, to apply again or
// to cancel, or shows what is stored.
TEST_F(AliasesTest, AWriteWhoseSaveFailsIsTakenBackAndTheEditStaysPending) {
  const std::string other = temp.File("other");
  struct {
    const char* what;
    std::function<void(TDatabases*)> run;  // ends in the failing save
    const char* node;                      // the node left to look at
    TEditState state;
  } cases[] = {
      {"a changed option",
       [&](TDatabases* d) {
         Alias(d, "Guests")->SetPropertyText("PATH", other);
         Alias(d, "Guests")->Apply();
       },
       "Guests", esModified},
      {"a rename with a changed option",
       [&](TDatabases* d) {
         TDb* guests = Alias(d, "Guests");
         guests->SetPropertyText("PATH", other);
         guests->Rename("Party");
         guests->Apply();
       },
       "Party", esModified},
      {"a rename alone",
       [&](TDatabases* d) {
         Alias(d, "Guests")->Rename("Party");
         Alias(d, "Party")->Apply();
       },
       "Party", esModified},
      {"a new alias",
       [&](TDatabases* d) {
         TExploreObject* fresh = d->NewObject("STANDARD");
         fresh->Rename("Fresh");
         fresh->SetPropertyText("PATH", other);
         fresh->EndEdit();
         fresh->Apply();
       },
       "Fresh", esNew},
      {"a deletion applied",
       [&](TDatabases* d) {
         TDb* guests = Alias(d, "Guests");
         guests->SetPropertyText("PATH", other);
         guests->Delete();
         guests->Apply();
       },
       "Guests", esDeleted},
      {"a deletion at once", [&](TDatabases* d) { Alias(d, "Guests")->Delete(); }, "Guests", esBrowse},
      {"an option of a virtual alias",
       [&](TDatabases* d) {
         Alias(d, "Wedding")->SetPropertyText("USER NAME", "guest");
         Alias(d, "Wedding")->Apply();
       },
       "Wedding", esModified},
  };
  // Each case starts from a fresh Tree and a snapshot of both the persistent layer and the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDatabases* databases = Tree();
    const std::string stored = PersistentAliases(), file = FileText(configFile);
    {
      // While this lives the configuration file cannot be written, so the save that ends each case
      // throws, and the layer must already match the snapshot.
      test::UnwritableFile unwritable(configFile);
      EXPECT_THROW(c.run(databases), EDBEngineError);
      EXPECT_EQ(PersistentAliases(), stored);
    }
    EXPECT_EQ(FileText(configFile), file);
    TExploreObject* node = databases->FindAliasNode(c.node);
    ASSERT_NE(node, nullptr) << "the node is where it was";
    // Renamed cases are found under the new name, because the node keeps its pending edit. A
    // deletion done at once leaves nothing pending, so that node stays in esBrowse.
    EXPECT_EQ(node->EditState(), c.state);
    if (c.state == esBrowse) continue;
    // Cancelled, the node shows what the store and the file hold.
    node->Cancel();
    EXPECT_EQ(PersistentAliases(), stored);
    // After Cancel the renamed node is Guests again and shows the stored PATH. The check is
    // skipped for the new alias, which never touched Guests.
    if (c.state != esNew) {
      EXPECT_EQ(Alias(databases, "Guests")->GetPropertyText("PATH"), temp.Path());
    }
  }

  // Applied again once the file can be written, the edit is saved.
  TDatabases* databases = Tree();
  TDb* guests = Alias(databases, "Guests");
  {
    test::UnwritableFile unwritable(configFile);
    guests->SetPropertyText("PATH", other);
    // Apply fails, and the edit stays on the node.
    EXPECT_THROW(guests->Apply(), EDBEngineError);
  }
  EXPECT_EQ(guests->GetPropertyText("PATH"), other) << "the edit is still shown";
  EXPECT_EQ(guests->GetValidationText(), "") << "shown again, the node is found valid";
  // The second Apply, with the file writable again, saves the edit and ends in esBrowse.
  guests->Apply();
  EXPECT_EQ(guests->EditState(), esBrowse);
  EXPECT_EQ(AliasPath("Guests", cfmPersistent), other);
  EXPECT_NE(FileText(configFile).find(other), std::string::npos);
}

TEST_F(AliasesTest, AliasesAddedAndDeletedOutsideTheTreeComeAndGo) {
  // Hidden lives in the session layer, which this tree's view modes leave out.
  AddStandard("Hidden", temp.Path(), cfmSession);
  TDatabases* databases = Tree({cfmPersistent, cfmVirtual});
  // Added after the tree was loaded; the tree lists it without a reload.
  AddStandard("Beech", temp.Path(), cfmPersistent);
  EXPECT_EQ(ChildNames(databases), (Names{"almond", "Beech", "Guests", "Wedding"}));
  {
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    Session().DeleteAlias("Beech");
  }
  EXPECT_EQ(ChildNames(databases), (Names{"almond", "Guests", "Wedding"}));
  // An alias the view modes hide has no node: its deletion is no error.
  {
    TConfigModeScope scope(Session(), TConfigModes{cfmSession});
    // Hidden has no node, so there is nothing in the tree to update.
    EXPECT_NO_THROW(Session().DeleteAlias("Hidden"));
  }
  EXPECT_EQ(AliasNames(cfmSession), Names{});
}

TEST_F(AliasesTest, ADroppedAliasIsCopied) {
  TDatabases* databases = Tree();
  TDb* guests = Alias(databases, "Guests");
  // A changed option is applied here so the copy can be checked for it.
  guests->SetPropertyText("DEFAULT DRIVER", "ZENTOR");
  guests->Apply();
  // One kind of child, an alias, can be dropped onto Databases; none can be dropped for the
  // Databases node itself.
  ASSERT_EQ(databases->AllowedChildKinds(guests), 1);
  EXPECT_EQ(databases->AllowedChildKinds(databases), 0) << "only aliases";
  // The copy is a new node carrying the source's parameters, and it is named with Rename before
  // being applied.
  TExploreObject* copy = databases->CreateChild(guests, 0);
  ASSERT_NE(copy, nullptr);
  copy->Rename("Guests2");
  copy->EndEdit();
  copy->Apply();
  EXPECT_EQ(AliasPath("Guests2", cfmPersistent), temp.Path());
  EXPECT_EQ(copy->GetPropertyText("DEFAULT DRIVER"), "ZENTOR");
}

TEST_F(AliasesTest, AnAliasOpensAndClosesThroughTheSession) {
  std::string missing = temp.File("gone");
  // Lost points at a path that does not exist, so opening it fails.
  AddStandard("Lost", missing, cfmPersistent);
  TDatabases* databases = Tree();
  TDb* guests = Alias(databases, "Guests");
  TSchemaQuestions& window = SchemaQuestions();
  EXPECT_TRUE(window.IsDatabaseRoot(guests));
  EXPECT_FALSE(window.IsDatabaseRoot(databases));
  // OpenDatabase returns a node only when its database is open; while closed it returns null.
  EXPECT_EQ(window.OpenDatabase(guests), nullptr) << "no SQL page while closed";
  // Opening connects through a session database found under the alias name, as the check below
  // shows.
  guests->Open();
  ASSERT_TRUE(guests->IsActive());
  guests->Children().Load();
  EXPECT_EQ(window.OpenDatabase(guests), guests) << "the SQL page of the open alias";
  EXPECT_EQ(Session().FindDatabase("Guests"), guests->Database());
  EXPECT_TRUE(guests->Database()->Connected());
  EXPECT_EQ(guests->Enabled(opDelete), false) << "not while open";
  guests->Close();
  EXPECT_FALSE(guests->IsActive());
  EXPECT_EQ(Session().FindDatabase("Guests"), nullptr) << "the session's temporary database went";

  TDb* lost = Alias(databases, "Lost");
  // A failed Open leaves the node closed.
  EXPECT_THROW(lost->Open(), EDBEngineError);
  EXPECT_FALSE(lost->IsActive());

  // A tree made while the database is open shows it open.
  TDatabase* open = Session().OpenDatabase("Guests");
  // Kept connected, so the tree built next finds this TDatabase and shows the alias as open.
  open->SetKeepConnection(true);
  Tree();
  EXPECT_EQ(Alias(FindDatabasesNode(), "Guests")->Database(), open);
}

TEST_F(AliasesTest, TheNotificationHandlerBeforeTheTreeIsCalledAndPutBack) {
  std::vector<std::string> seen;
  // A handler set before the tree exists records each event as its number and alias name.
  Session().OnDBNotify = [&seen](TDatabaseEvent event, const std::string& name, TDatabase*) {
    seen.push_back(std::to_string(event) + " " + name);
  };
  Tree();
  AddStandard("Beech", temp.Path(), cfmPersistent);
  // With the tree built, the earlier handler still runs once per added alias.
  EXPECT_EQ(seen, Names{"4 Beech"});
  EXPECT_NE(FindDatabasesNode()->FindAliasNode("Beech"), nullptr);
  // Once the tree is released the handler is handed back, so Cedar is still recorded.
  root->Release(lsReleased);
  root = nullptr;
  AddStandard("Cedar", temp.Path(), cfmPersistent);
  EXPECT_EQ(seen, (Names{"4 Beech", "4 Cedar"}));
  Session().OnDBNotify = nullptr;
}

TEST_F(AliasesTest, AnOdbcDriverMakesAnAliasForEachChosenSource) {
  Tree();
  TExploreObject* drivers = root->FindPath("/Configuration/Drivers/ODBC");
  ASSERT_NE(drivers, nullptr);
  TExploreObject* made = nullptr;
  // Two chosen sources, both Wedding, and each one gets an alias of its own.
  static_cast<TODBCDrivers*>(drivers)->CreateDriver(made, {"Guests ODBC", "SQLite3 Test", {"Wedding", "Wedding"}});
  ASSERT_NE(made, nullptr);
  made->Release(lsIdle);  // what NewObject's caller ends
  Names odbcAliases;
  for (const std::string& alias : AliasNames(cfmPersistent)) {
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    if (Session().GetAliasDriverName(alias) == "Guests ODBC") odbcAliases.push_back(alias);
  }
  EXPECT_EQ(odbcAliases, (Names{"Wedding1", "Wedding2"})) << "named apart from the virtual alias";
  TStringList params;
  TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
  Session().GetAliasParams("Wedding1", &params);
  // The alias's DSN is the source it was made for.
  EXPECT_EQ(params.Values("ODBC DSN"), "Wedding");
}

// The unixODBC lists are read once for a loading of "Databases", however
// many data sources there are, and afresh where the user expects what is
// there now: at Refresh, and once the administrator has written.
TEST_F(AliasesTest, DataSourcesAreReadOncePerLoadingAndAfreshAfterRefreshAndWrites) {
  // Thirty more sources; with Wedding and the two standard aliases that makes 33 children.
  for (int i = 0; i < 30; ++i) odbc.SystemSource("Source" + std::to_string(i), "SQLite3 Test");
  odbc.Write();
  test::ScopedEnv counted;
  // The ODBC library becomes the one named by ODBC_STANDIN, which counts its reads of the source
  // lists through StandInReads.
  counted.Set("ORVEX_ODBC_LIBRARY", ODBC_STANDIN).Set("STANDIN_ODBC", "forward");
  auto reads = [] {
    // RTLD_NOLOAD only finds a library that is already loaded, and dlclose drops the extra
    // reference at scope exit. A result of -1 means the counter symbol is missing.
    void* standIn = ::dlopen(ODBC_STANDIN, RTLD_NOW | RTLD_NOLOAD);
    if (!standIn) return 0;  // not loaded, so never read
    TScopeExit close([standIn] { ::dlclose(standIn); });
    auto count = reinterpret_cast<int (*)()>(::dlsym(standIn, "StandInReads"));
    return count ? count() : -1;
  };
  const int before = reads();
  TDatabases* databases = Tree();
  EXPECT_EQ(databases->Children().Count(), 33);
  EXPECT_EQ(reads() - before, 1) << "one read for the whole list, not one per alias";
  TDb* source = Alias(databases, "Source7");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Mode(), cfmVirtual);
  // A virtual alias's driver type is the unixODBC driver of its source.
  EXPECT_EQ(source->DriverType(), "SQLite3 Test");
  EXPECT_EQ(source->GetPropertyText("ODBC DSN"), "Source7");
  EXPECT_EQ(reads() - before, 1) << "an alias's parameters come from the same read";

  odbc.SystemSource("Later", "SQLite3 Test").Write();
  // Refresh drops the lists read before. The lookup of "later" also shows that alias lookups
  // ignore case.
  databases->Refresh();
  databases->Children().Load();
  EXPECT_NE(databases->FindAliasNode("later"), nullptr) << "Refresh reads the data sources again";
  EXPECT_EQ(reads() - before, 2);

  // Switched off by the administrator, the data sources are gone for a
  // question about one of them as well as for the list.
  {
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    TStringList off;
    off.Add("AUTO ODBC=FALSE");
    // AUTO ODBC=FALSE in the persistent SYSTEM\INIT section switches the virtual aliases off.
    Session().ModifyConfigParams("\\SYSTEM\\INIT", "", &off);
  }
  TConfigModeScope scope(Session(), TConfigModes{cfmVirtual});
  // The question about a single alias and the alias list both now see no virtual alias.
  EXPECT_FALSE(Session().IsAlias("Source7"));
  EXPECT_EQ(AliasNames(cfmVirtual), Names{});
}

// Each line is split at colons into a letter, a cardinality, a mask change, a name and a
// definition. The definition keeps any further colons, as "y:z" shows.
TEST(DbObjectRefTest, LettersGiveKindsAndCardinalities) {
  struct {
    const char* line;
    int kind, cardinality;
    bool reverse;
    std::uint16_t mask;
    const char* name;
    const char* definition;
  } cases[] = {
      {"::::", 0, 0, false, opNew | opDelete | opModify | opRename, "", ""},
      {"C:0M::Tables:Table", 1, 1, false, opNew | opDelete | opModify | opRename, "Tables", "Table"},
      {"O:1M:-D:Indexes:Index", 2, 2, false, opNew | opModify | opRename, "Indexes", "Index"},
      {"P:01::Keys:Key", 3, 3, false, opNew | opDelete | opModify | opRename, "Keys", "Key"},
      {"R:11:+A:Refs:Ref", 4, 4, false, opData | opNew | opDelete | opModify | opRename, "Refs", "Ref"},
      {"I:M0::x:y", 5, 1, true, opNew | opDelete | opModify | opRename, "x", "y"},
      {"I:M1::x:y", 5, 2, true, opNew | opDelete | opModify | opRename, "x", "y"},
      {"Z:??::x:y:z", 1, 1, false, opNew | opDelete | opModify | opRename, "x", "y:z"},
      {"R:?::x:y", 4, 2, true, opNew | opDelete | opModify | opRename, "x", "y"},
      {"I", 5, 0, false, opNew | opDelete | opModify | opRename, "", ""},
  };
  for (const auto& c : cases) {
    TDbObjectRef::TCodes codes = TDbObjectRef::Parse(c.line);
    EXPECT_EQ(codes.Kind, c.kind) << c.line;
    EXPECT_EQ(codes.Cardinality, c.cardinality) << c.line;
    EXPECT_EQ(codes.Reverse, c.reverse) << c.line;
    EXPECT_EQ(codes.Mask, c.mask) << c.line;
    EXPECT_EQ(codes.Name, c.name) << c.line;
    EXPECT_EQ(codes.Definition, c.definition) << c.line;
  }
}

}  // namespace
}  // namespace dbx::testing
