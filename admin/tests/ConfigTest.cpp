// The "Configuration" tree over a real engine: a configuration file, a
// registry and a unixODBC configuration of the test's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "AdminFixtures.h"
#include "Database.h"
#include "DbEditors.h"
#include "DbXCfg.h"
#include "DbXCtrl.h"
#include "DbXUnits.h"
#include "Dialogs.h"
#include "EngineLib.h"
#include "Expldb.h"
#include "Files.h"
#include "NewDriver.h"
#include "NuboDataSet.h"
#include "OdbcConfig.h"
#include "Registry.h"
#include "Scope.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UiTest.h"

namespace dbx::testing {
namespace {

using namespace fw;
using Names = std::vector<std::string>;

// The caller owns the list. Used as Lines(...).get(), the list lives until the end of the full
// expression that passes it to the session.
std::unique_ptr<TStringList> Lines(std::initializer_list<std::string> lines) {
  auto list = std::make_unique<TStringList>();
  for (const std::string& line : lines) list->Add(line);
  return list;
}

// Copies the lines into a vector so that EXPECT_EQ can compare whole lists and print them.
Names LinesOf(const TStrings& list) {
  Names names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

// path holds a %s for the section, as in "\\DRIVERS\\%s\\INIT". It returns the whole "NAME=value"
// line, so an empty value still shows as "NAME=". A missing option gives "(missing)", which shows
// plainly in a failure.
std::string Option(const std::string& path, const std::string& section, const std::string& name) {
  TStringList lines;
  Session().GetConfigParams(path, section, &lines);
  for (const std::string& line : LinesOf(lines))
    if (NamePart(line) == name) return line;
  return "(missing)";
}

void AddDriver(const std::string& name, std::initializer_list<std::string> init) {
  // The driver is added in persistent mode only while this scope lives.
  TConfigModeScope mode(Session(), cfmPersistent);
  Session().AddDriver(name, Lines(init).get());
}

// Reads the whole file into one string; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The engine's own description at one path.
std::string EngineDescription(const std::string& path, const std::string& option) {
  // Zeroed, so a short description stays terminated. Any result other than OK gives "(none)",
  // which the description test refuses as an expected value.
  char desc[ORVEX_OPTION_DESC_SIZE] = {};
  if (Engine().GetOptionDesc(0, path.c_str(), option.c_str(), desc) != ORVEX_OK) return "(none)";
  return desc;
}

class ConfigTest : public AdminTreeTest {
protected:
  void SetUp() override {
    // The unixODBC configuration with one driver and a system source is written before the base
    // SetUp, so it is in place when that runs.
    odbc.Driver("SQLite3 Test").SystemSource("Wedding", "SQLite3 Test").Write();
    AdminTreeTest::SetUp();
  }

  Names ChildNames(const std::string& path) {
    Names names;
    TExploreObject* node = Node(path);
    // The node check sits in the loop condition, so a missing path gives an empty list rather than
    // a crash.
    for (int i = 0; node && i < node->Children().GetCount(); ++i) names.push_back(node->Children().Item(i)->Name());
    return names;
  }
  TDatabases* Databases() { return FindDatabasesNode(); }
  // The tree read again for the modes.
  void ShowModes(TConfigModes modes) {
    Databases()->SetViewModes(modes);
    // The tree is read again, so the children reflect the new modes.
    Node("/Configuration")->Refresh();
  }
};

TEST_F(ConfigTest, OdbcDriversAreKnownByTheirExactLibraryLine) {
  // Only an exact "DLL32=OVODBC32.DLL" or "DLL=OVODBC01.DLL" line counts: a lower-case name or
  // value, or another library, is not ODBC.
  AddDriver("Wide ODBC", {"DLL32=OVODBC32.DLL"});
  AddDriver("Old ODBC", {"DLL=OVODBC01.DLL"});
  AddDriver("Lower Value", {"DLL32=ovodbc32.dll"});
  AddDriver("Lower Name", {"dll32=OVODBC32.DLL"});
  AddDriver("Other Library", {"DLL32=OVORA32.DLL"});
  struct {
    const char* driver;
    bool odbc;
  } cases[] = {{"Wide ODBC", true},    {"Old ODBC", true},       {"Lower Value", false},
               {"Lower Name", false},  {"Other Library", false}, {"ORACLE", false},
               {"No Such Driver", false}};
  // IsOdbcDriver is asked in persistent mode, where the drivers were added.
  TConfigModeScope mode(Session(), cfmPersistent);
  for (const auto& c : cases) EXPECT_EQ(IsOdbcDriver(c.driver), c.odbc) << c.driver;
  EXPECT_FALSE(IsProviderDriver("ORACLE")) << "the engine has no providers";
}

TEST_F(ConfigTest, NativeAndOdbcListTheDriversOfTheViewModes) {
  AddDriver("Guests ODBC", {"DLL32=OVODBC32.DLL", "ODBC DRIVER=SQLite3 Test"});
  AddDriver("Legacy", {"DLL=OV16.DLL", "DLL32=OV32.DLL"});
  // STANDARD stands for the desktop drivers; then the engine's order.
  const Names native = {"KALMURE", "ZENTOR", "FOXPRO", "ORACLE", "SYBASE",  "INFORMIX",
                        "DB2",     "MSSQL",  "MSACCESS", "CORVANE", "Legacy"};
  struct {
    const char* letters;
    TConfigModes modes;
    Names native, odbc;
  } cases[] = {
      {"SPV", cfmAllModes, native, {"Guests ODBC", "SQLite3 Test"}},
      {"PV", {cfmPersistent, cfmVirtual}, native, {"Guests ODBC", "SQLite3 Test"}},
      {"SP", {cfmSession, cfmPersistent}, native, {"Guests ODBC"}},
      {"SV", {cfmSession, cfmVirtual}, {}, {"SQLite3 Test"}},
      {"", {}, {}, {}},
  };
  for (const auto& c : cases) {
    ShowModes(c.modes);
    EXPECT_EQ(ChildNames("/Configuration/Drivers/Native"), c.native) << c.letters;
    EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), c.odbc) << c.letters;
  }

  ShowModes(cfmAllModes);
  TExploreObject* odbcNode = Node("/Configuration/Drivers/ODBC");
  // The persistent ODBC driver becomes a TODBCDriver node, and the unixODBC one a TVirtualDriver.
  EXPECT_TRUE(odbcNode->Children().FindByName("Guests ODBC")->InheritsFrom(TODBCDriver::StaticClass()));
  TExploreObject* virtualDriver = odbcNode->Children().FindByName("SQLite3 Test");
  EXPECT_TRUE(virtualDriver->InheritsFrom(TVirtualDriver::StaticClass()));
  EXPECT_EQ(virtualDriver->HelpContext, 4039);
  EXPECT_EQ(virtualDriver->DeclaredOperations(), opNew | opModify | opApply | opCancel);
  EXPECT_EQ(Node("/Configuration/Drivers/Native/KALMURE")->HelpContext, 4032);
  EXPECT_EQ(Node("/Configuration/Drivers/Native/SYBASE")->HelpContext, 4033);
  EXPECT_EQ(Node("/Configuration/Drivers/Native/Legacy")->HelpContext, 0);
  EXPECT_EQ(Node("/Configuration/Drivers/Native/ORACLE")->DeclaredOperations(), opModify | opApply | opCancel);

  // A driver in both layers is the persistent one, once.
  odbc.Driver("Guests ODBC").Write();
  Node("/Configuration")->Refresh();
  EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), (Names{"Guests ODBC", "SQLite3 Test"}));
  EXPECT_TRUE(Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"")->InheritsFrom(TODBCDriver::StaticClass()));

  // With STANDARD the only driver left, "Native" lists nothing.
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    // Deletes every driver but STANDARD; the assert checks that nothing else is left.
    for (const char* link : {"ORACLE", "SYBASE", "INFORMIX", "DB2", "MSSQL", "MSACCESS", "CORVANE", "Legacy",
                             "Guests ODBC"})
      Session().DeleteDriver(link);
    TStringList names;
    Session().GetDriverNames(&names);
    ASSERT_EQ(LinesOf(names), (Names{"STANDARD"}));
  }
  Node("/Configuration")->Refresh();
  EXPECT_EQ(ChildNames("/Configuration/Drivers/Native"), Names{});
}

TEST_F(ConfigTest, DriverOptionsAreInitThenOpenWithTheReadOnlyRules) {
  AddDriver("Legacy", {"DLL=OV16.DLL", "DLL32=OV32.DLL", "NOTE=kept"});
  TExploreObject* kalmure = Node("/Configuration/Drivers/Native/KALMURE");
  TEProperties& props = kalmure->Properties();
  Names order;
  for (int i = 0; i < props.GetCount(); ++i) order.push_back(props.Property(i)->Name());
  // Identity comes first, then the INIT options as they stand, then the TABLE CREATE options
  // sorted.
  EXPECT_EQ(order, (Names{"Identity", "VERSION", "TYPE", "NET DIR", "LANGDRIVER", "BLOCK SIZE", "FILL FACTOR",
                          "LEVEL", "STRICTINTEGRTY"}))
      << "INIT as it stands, then TABLE CREATE sorted";
  EXPECT_TRUE(props.Property(0)->InheritsFrom(TDriverIdentity::StaticClass()));
  EXPECT_EQ(props.Property(0)->GetCaption(), "mytitle");
  EXPECT_EQ(props.PropertyByName("LANGDRIVER")->GetText(0), "ORVINTL");

  struct {
    const char* driver;
    const char* option;
    bool editable;
  } cases[] = {
      {"SYBASE", "DLL32", true},   {"MSACCESS", "DLL32", true},  {"ORACLE", "DLL32", false},
      {"ORACLE", "VERSION", false}, {"ORACLE", "TYPE", false},    {"ORACLE", "VENDOR INIT", true},
      {"ORACLE", "SERVER NAME", true}, {"Legacy", "DLL", false},  {"Legacy", "DLL32", false},
      {"Legacy", "NOTE", true},    {"KALMURE", "LANGDRIVER", true}, {"KALMURE", "LEVEL", true},
  };
  for (const auto& c : cases) {
    TEProperty* property = Node(std::string("/Configuration/Drivers/Native/") + c.driver)
                               ->Properties()
                               .PropertyByName(c.option);
    EXPECT_EQ(property->GetAttributes().Contains(paEditable), c.editable) << c.driver << " " << c.option;
  }
  // VERSION is read-only in the System INIT section as well.
  TEProperty* version = Node("/Configuration/System/INIT")->Properties().PropertyByName("VERSION");
  EXPECT_FALSE(version->GetAttributes().Contains(paEditable));

  // Value lists from the property-definition text; none where it has none.
  auto* values = dynamic_cast<TEStringValues*>(props.PropertyByName("STRICTINTEGRTY")->GetEditor());
  ASSERT_NE(values, nullptr);
  // The two values come from the property-definition text. LEVEL instead gets a registered editor
  // class, and the identity gets none.
  EXPECT_EQ(LinesOf(values->Strings()), (Names{"FALSE", "TRUE"}));
  EXPECT_NE(dynamic_cast<TRVLevel*>(props.PropertyByName("LEVEL")->GetEditor()), nullptr) << "the registered list";
  EXPECT_EQ(props.Property(0)->GetEditor(), nullptr) << "the identity gets no editor";
  auto* dateValues = Node("/Configuration/System/Formats/Date")->Properties().PropertyByName("FOURDIGITYEAR");
  EXPECT_NE(dynamic_cast<TEStringValues*>(dateValues->GetEditor()), nullptr);
}

TEST_F(ConfigTest, DescriptionsFallBackAlongTheirPaths) {
  AddDriver("Guests ODBC", {"DLL32=OVODBC32.DLL", "ODBC DRIVER=SQLite3 Test"});
  struct {
    const char* node;
    const char* option;
    std::string expected;
  } cases[] = {
      {"Drivers/Native/KALMURE", "LANGDRIVER", EngineDescription("\\DRIVERS\\KALMURE\\INIT", "LANGDRIVER")},
      {"Drivers/Native/KALMURE", "BLOCK SIZE", EngineDescription("\\DRIVERS\\KALMURE\\TABLE CREATE", "BLOCK SIZE")},
      {"Drivers/Native/ORACLE", "SERVER NAME", EngineDescription("\\DRIVERS\\ORACLE\\DB OPEN", "SERVER NAME")},
      {"Drivers/ODBC/\"Guests ODBC\"", "ODBC DSN", EngineDescription("\\DRIVERS\\ODBC", "ODBC DSN")},
      {"System/INIT", "AUTO ODBC", EngineDescription("\\SYSTEM\\INIT", "AUTO ODBC")},
      {"System/Formats/Date", "SEPARATOR", EngineDescription("\\SYSTEM\\FORMATS\\DATE", "SEPARATOR")},
  };
  for (const auto& c : cases) {
    // Guards against two "(none)" values comparing equal and passing without checking anything.
    ASSERT_NE(c.expected, "(none)") << c.option;
    EXPECT_EQ(Node(std::string("/Configuration/") + c.node)->Properties().PropertyByName(c.option)->GetDescription(),
              c.expected)
        << c.node << " " << c.option;
  }
  // An option the engine does not describe has an empty description.
  TExploreObject* legacy = Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"");
  TEProperty* driverOption = legacy->Properties().PropertyByName("ODBC DRIVER");
  // Renaming the property to an option the engine does not describe gives an empty description.
  driverOption->SetName("NO SUCH OPTION");
  EXPECT_EQ(driverOption->GetDescription(), "");
  // Only that: any other failure of the engine is an error, not "none".
  EXPECT_TRUE(OptionDescribed(ORVEX_OK));
  EXPECT_FALSE(OptionDescribed(ORVEX_ERR_NOOPTIONDESC));
  EXPECT_THROW(OptionDescribed(ORVEX_ERR_INVALIDPARAM), EDBEngineError);
}

TEST_F(ConfigTest, ApplyingASystemNodeWritesItsSectionAndSaves) {
  TExploreObject* date = Node("/Configuration/System/Formats/Date");
  date->SetPropertyText("SEPARATOR", "");
  date->SetPropertyText("FOURDIGITYEAR", "FALSE");
  EXPECT_EQ(date->EditState(), esModified);
  // No configuration file exists until the first apply writes one.
  ASSERT_FALSE(fw::FileExists(configFile));
  date->Apply();
  EXPECT_EQ(date->EditState(), esBrowse);
  EXPECT_EQ(Option("\\SYSTEM\\FORMATS\\%s", "DATE", "SEPARATOR"), "SEPARATOR=") << "an empty value is kept";
  EXPECT_EQ(Option("\\SYSTEM\\FORMATS\\%s", "DATE", "FOURDIGITYEAR"), "FOURDIGITYEAR=FALSE");
  std::string saved = FileText(configFile);
  EXPECT_NE(saved.find("\nSEPARATOR=\n"), std::string::npos) << saved;
  // The Identity property is shown but never written as an option.
  EXPECT_EQ(saved.find("Identity"), std::string::npos) << "no option of that name is made";

  // An engine failure leaves the session's mode as it was and the edit pending.
  const TConfigModes before{cfmSession, cfmVirtual};
  // A mode unlike cfmAllModes, so the check below can see that the failing apply put it back.
  Session().SetConfigMode(before);
  // A 5000-character value makes the engine's write fail.
  date->SetPropertyText("SEPARATOR", std::string(5000, 'x'));
  EXPECT_THROW(date->Apply(), EDBEngineError);
  EXPECT_EQ(Session().ConfigMode(), before);
  EXPECT_EQ(date->EditState(), esModified);
  // All modes are restored before Cancel, so the options are read back from every layer.
  Session().SetConfigMode(cfmAllModes);
  date->Cancel();
  EXPECT_EQ(date->EditState(), esBrowse);
  // Cancel reads the options again; the empty separator saved by the first apply comes back.
  EXPECT_EQ(date->GetPropertyText("SEPARATOR"), "") << "the options are read again";
}

TEST_F(ConfigTest, ApplyingADriverWritesEachOptionToItsSection) {
  TExploreObject* kalmure = Node("/Configuration/Drivers/Native/KALMURE");
  // LANGDRIVER is written to the INIT section and BLOCK SIZE to TABLE CREATE, as the checks below
  // show.
  kalmure->SetPropertyText("LANGDRIVER", "ANSIWEST");
  kalmure->SetPropertyText("BLOCK SIZE", "16384");
  kalmure->Apply();
  EXPECT_EQ(Option("\\DRIVERS\\%s\\INIT", "KALMURE", "LANGDRIVER"), "LANGDRIVER=ANSIWEST");
  EXPECT_EQ(Option("\\DRIVERS\\%s\\TABLE CREATE", "KALMURE", "BLOCK SIZE"), "BLOCK SIZE=16384");

  TExploreObject* oracle = Node("/Configuration/Drivers/Native/ORACLE");
  oracle->SetPropertyText("SERVER NAME", "Zürich-1");
  // An empty value is written as "VENDOR INIT=", not dropped.
  oracle->SetPropertyText("VENDOR INIT", "");
  oracle->Apply();
  EXPECT_EQ(Option("\\DRIVERS\\%s\\DB OPEN", "ORACLE", "SERVER NAME"), "SERVER NAME=Zürich-1");
  EXPECT_EQ(Option("\\DRIVERS\\%s\\INIT", "ORACLE", "VENDOR INIT"), "VENDOR INIT=");
  // The non-ASCII server name reaches the saved file unchanged.
  EXPECT_NE(FileText(configFile).find("SERVER NAME=Zürich-1"), std::string::npos);

  // Cancel reads the options again.
  oracle->SetPropertyText("SERVER NAME", "elsewhere");
  oracle->Cancel();
  EXPECT_EQ(oracle->GetPropertyText("SERVER NAME"), "Zürich-1");
  EXPECT_EQ(oracle->EditState(), esBrowse);
}

// The persistent layer as a file would hold it, section by section (a
// section put back may come in another place).
std::map<std::string, std::string> StoreSections(const std::string& file) {
  {
    // The persistent layer alone is saved to the given file; Check throws on an engine error.
    TConfigModeScope mode(Session(), cfmPersistent);
    Check(Engine().SaveConfigFile(0, file.c_str(), -1));
  }
  std::map<std::string, std::string> sections;
  std::istringstream text(FileText(file));
  std::string line, section;
  // Lines are grouped under the most recent section header. Lines before the first header, blank
  // lines and the trailer line are dropped, and keying the map by header makes the order of
  // sections irrelevant.
  while (std::getline(text, line))
    if (!line.empty() && line[0] == '[')
      section = line;
    else if (!section.empty() && !line.empty() && line != ORVEX_CFG_FILE_TRAILER)
      sections[section] += line + "\n";
  return sections;
}

// A write whose save fails is taken back, and the node keeps its edit to
// apply again or cancel: the store holds what the file holds.
TEST_F(ConfigTest, AWriteWhoseSaveFailsIsTakenBack) {
  AddDriver("Guests ODBC", {"DLL32=OVODBC32.DLL", "ODBC DRIVER=SQLite3 Test"});
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().AddAlias("GuestList", "Guests ODBC", Lines({"ODBC DSN=Wedding"}).get());
  }
  // Saved once, so the configuration file exists before a case makes it unwritable.
  Session().SaveConfigFile();
  // The dump goes to a separate file, so StoreSections still works while the configuration file is
  // unwritable.
  const std::string dump = temp.File("dump.cfg");
  struct {
    const char* what;
    std::function<void()> run;  // ends in the failing save
    const char* node;           // the node left to look at, none when it went
    TEditState state;
  } cases[] = {
      {"a system node",
       [&] {
         Node("/Configuration/System/Formats/Date")->SetPropertyText("SEPARATOR", "-");
         Node("/Configuration/System/Formats/Date")->Apply();
       },
       "/Configuration/System/Formats/Date", esModified},
      {"a native driver",
       [&] {
         TExploreObject* kalmure = Node("/Configuration/Drivers/Native/KALMURE");
         kalmure->SetPropertyText("LANGDRIVER", "ANSIWEST");
         kalmure->SetPropertyText("BLOCK SIZE", "16384");
         kalmure->Apply();
       },
       "/Configuration/Drivers/Native/KALMURE", esModified},
      {"a driver from unixODBC",
       [&] {
         Node("/Configuration/Drivers/ODBC/\"SQLite3 Test\"")->SetPropertyText("BATCH COUNT", "7");
         Node("/Configuration/Drivers/ODBC/\"SQLite3 Test\"")->Apply();
       },
       "/Configuration/Drivers/ODBC/\"SQLite3 Test\"", esModified},
      {"a deletion applied",
       [&] {
         TExploreObject* guests = Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"");
         guests->SetPropertyText("BATCH COUNT", "7");
         guests->Delete();
         guests->Apply();
       },
       "/Configuration/Drivers/ODBC/\"Guests ODBC\"", esDeleted},
      {"a deletion at once, with its aliases",
       [&] {
         // OK deletes the driver, and Yes also deletes its aliases.
         messages->Answers = {mrOk, mrYes};
         Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"")->Delete();
       },
       "/Configuration/Drivers/ODBC/\"Guests ODBC\"", esBrowse},
      {"a new driver",
       [&] {
         TExploreObject* made = nullptr;
         static_cast<TODBCDrivers*>(Node("/Configuration/Drivers/ODBC"))
             ->CreateDriver(made, {"Party ODBC", "SQLite3 Test", {}});
       },
       nullptr, esBrowse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The aliases are read again each round, so the alias check below sees the current store.
    Databases()->Children().Load();
    const auto stored = StoreSections(dump);
    const Names odbcNodes = ChildNames("/Configuration/Drivers/ODBC");
    {
      // The file is unwritable only inside this block, so each case's final save fails there; the
      // store is compared while still inside.
      fw::test::UnwritableFile unwritable(configFile);
      EXPECT_THROW(c.run(), EDBEngineError);
      EXPECT_EQ(StoreSections(dump), stored);
    }
    // The ODBC nodes and the alias are the same as before the failed write.
    EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), odbcNodes);
    EXPECT_NE(Databases()->FindAliasNode("GuestList"), nullptr);
    if (!c.node) continue;
    TExploreObject* node = Node(c.node);
    EXPECT_EQ(node->EditState(), c.state);
    // Nodes left browsing have no edit to cancel.
    if (c.state == esBrowse) continue;
    node->Cancel();
    // Cancel after the failed save must not change the store either.
    EXPECT_EQ(StoreSections(dump), stored);
    EXPECT_EQ(node->EditState(), esBrowse);
  }
}

// An alias that opens without its data source: the engine opens no ODBC alias.
class TOpenAlias : public TDbODBC {
  FW_CLASS(TOpenAlias, TDbODBC)
public:
  // Open state lives in this field only, so the alias can be opened without a data source.
  bool IsActive() override { return open; }
  void SetActive(bool active) override {
    open = active;
    // Calls TExploreObject::SetActive directly, passing over TDbODBC's own SetActive.
    TExploreObject::SetActive(active);
  }
  bool open = false;
};
FW_IMPLEMENT_CLASS(TOpenAlias)

TEST_F(ConfigTest, DeletingAnOdbcDriverAsksAboutItsAliases) {
  // Aliases of driver "Guests ODBC" are made as TOpenAlias nodes.
  RegisterDbClass(ExploreClassOf<TOpenAlias>(), "Guests ODBC");
  AddDriver("Unused ODBC", {"DLL32=OVODBC32.DLL"});
  AddDriver("Guests ODBC", {"DLL32=OVODBC32.DLL"});
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().AddAlias("GuestList", "Guests ODBC", Lines({"ODBC DSN=Wedding"}).get());
    Session().AddAlias("Seating", "Guests ODBC", Lines({"ODBC DSN=Wedding"}).get());
    Session().AddStandardAlias("Tables", temp.Path(), "KALMURE");
  }
  auto aliases = [] {
    TStringList names;
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().GetAliasNames(&names);
    return LinesOf(names);
  };
  auto drivers = [] {
    TStringList names;
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().GetDriverNames(&names);
    return LinesOf(names);
  };
  auto has = [](const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };

  // Cancel keeps the driver.
  messages->Answers = {mrCancel};
  // Cancel ends the delete with EAbortOp, and the driver stays.
  EXPECT_THROW(Node("/Configuration/Drivers/ODBC/\"Unused ODBC\"")->Delete(), EAbortOp);
  EXPECT_TRUE(has(drivers(), "Unused ODBC"));

  // A driver no alias uses: one question.
  messages->Requests.clear();
  messages->Answers = {mrOk};
  Node("/Configuration/Drivers/ODBC/\"Unused ODBC\"")->Delete();
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, "Delete Unused ODBC?");
  EXPECT_FALSE(has(drivers(), "Unused ODBC"));
  EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), (Names{"Guests ODBC", "SQLite3 Test"})) << "it left the tree";
  // The saved file keeps "Guests ODBC" and no longer holds the deleted driver.
  EXPECT_NE(FileText(configFile).find("Guests ODBC"), std::string::npos);
  EXPECT_EQ(FileText(configFile).find("Unused ODBC"), std::string::npos) << "saved without it";

  // An open database of the driver must close; refusing keeps everything.
  TDatabases* databases = Databases();
  databases->Children().Load();
  TExploreObject* open = databases->FindAliasNode("GuestList");
  ASSERT_NE(open, nullptr);
  open->Open();
  ASSERT_TRUE(open->IsActive());
  messages->Requests.clear();
  // OK answers the delete question and Cancel refuses to close the databases. A notice then
  // reports that the operation was cancelled.
  messages->Answers = {mrOk, mrCancel};
  EXPECT_THROW(Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"")->Delete(), EAbortOp);
  // Three requests: the delete question, the close question and the notice.
  ASSERT_EQ(messages->Requests.size(), 3u);
  EXPECT_EQ(messages->Requests[1].Text, "To continue operation, databases must be closed.  Close databases?");
  EXPECT_EQ(messages->Requests[1].HelpContext, 4003);
  EXPECT_EQ(messages->Requests[2].Text, "Unable to close current configuration.  Operation canceled.");
  EXPECT_EQ(messages->Requests[2].HelpContext, 4005);
  EXPECT_TRUE(open->IsActive());
  EXPECT_TRUE(has(drivers(), "Guests ODBC"));

  // Closing them, and declining to delete the aliases, still deletes the driver.
  messages->Requests.clear();
  // OK deletes, OK closes the databases, and No keeps the aliases.
  messages->Answers = {mrOk, mrOk, mrNo};
  Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"")->Delete();
  ASSERT_EQ(messages->Requests.size(), 3u);
  EXPECT_EQ(messages->Requests[2].Text, "Delete all Guests ODBC database aliases?");
  EXPECT_EQ(messages->Requests[2].HelpContext, 4004);
  EXPECT_FALSE(open->IsActive()) << "the open database was closed";
  EXPECT_FALSE(has(drivers(), "Guests ODBC"));
  // The aliases outlive their driver, and the standard alias is untouched.
  EXPECT_EQ(aliases(), (Names{"GuestList", "Seating", "Tables"}));
}

TEST_F(ConfigTest, YesToTheAliasQuestionDeletesEveryAliasOfTheDriver) {
  AddDriver("Guests ODBC", {"DLL32=OVODBC32.DLL"});
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().AddAlias("GuestList", "Guests ODBC", Lines({"ODBC DSN=Wedding"}).get());
    Session().AddAlias("Seating", "Guests ODBC", Lines({"ODBC DSN=Wedding"}).get());
    Session().AddStandardAlias("Tables", temp.Path(), "KALMURE");
  }
  // OK deletes the driver, and Yes deletes both of its aliases; the standard alias "Tables" stays.
  messages->Answers = {mrOk, mrYes};
  Node("/Configuration/Drivers/ODBC/\"Guests ODBC\"")->Delete();
  ASSERT_EQ(messages->Requests.size(), 2u) << "asked once for all aliases";
  TStringList names;
  TConfigModeScope mode(Session(), cfmPersistent);
  Session().GetAliasNames(&names);
  EXPECT_EQ(LinesOf(names), (Names{"Tables"}));
}

TEST_F(ConfigTest, ConfirmApplyChangesAsksOnceForAllNodes) {
  TExploreObject* date = Node("/Configuration/System/Formats/Date");
  TExploreObject* time = Node("/Configuration/System/Formats/Time");
  date->SetPropertyText("SEPARATOR", "-");
  time->SetPropertyText("AMSTRING", "vorm.");
  // ask and answer carry over between calls. The first call asks and stores the answer, and later
  // calls, including the one with no node, reuse it.
  bool ask = true, answer = false;
  messages->Answers = {mrNo};
  ConfirmApplyChanges("Apply current configuration changes?", date, ask, answer);
  ConfirmApplyChanges("Apply current configuration changes?", time, ask, answer);
  ConfirmApplyChanges("Apply current configuration changes?", nullptr, ask, answer);
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].HelpContext, 4001);
  // Asking cleared ask, so no further question comes.
  EXPECT_FALSE(ask);
  EXPECT_EQ(date->EditState(), esBrowse);
  // No cancels each node's edits: Date is browsing again and AMSTRING is back to "AM".
  EXPECT_EQ(time->GetPropertyText("AMSTRING"), "AM") << "No cancels";
}

TEST_F(ConfigTest, RegistryChoicesAreKeptWhenTheKeyIsMissing) {
  // No registry file exists yet, so the readers fall back to their defaults.
  ASSERT_FALSE(fw::FileExists(temp.File("registry")));
  EXPECT_FALSE(GetSaveForWin31());
  SetSaveForWin31(true);
  EXPECT_TRUE(GetSaveForWin31());
  // The setting is stored as "WIN31" or "WIN32". Only an exact "WIN31" reads back as true, as the
  // lower-case write below shows.
  EXPECT_EQ(ReadEngineSetting("SaveConfig"), "WIN31");
  SetSaveForWin31(false);
  EXPECT_EQ(ReadEngineSetting("SaveConfig"), "WIN32");
  WriteEngineSetting("SaveConfig", "win31");
  EXPECT_FALSE(GetSaveForWin31()) << "case counts";

  Node("/Configuration/Drivers/Native")->Children().Load();
  // The modes are stored as letters ("SV") and applied to the databases node. The trees are read
  // again, and Native is empty because the persistent mode is not among them.
  SetViewModes({cfmVirtual, cfmSession});
  EXPECT_EQ(ReadEngineSetting("ViewMode"), "SV");
  EXPECT_EQ(GetViewModes(), (TConfigModes{cfmVirtual, cfmSession}));
  EXPECT_EQ(Databases()->ViewModes(), (TConfigModes{cfmVirtual, cfmSession}));
  EXPECT_EQ(ChildNames("/Configuration/Drivers/Native"), Names{}) << "the trees were read again";
  // An empty set is stored as an empty string and reads back empty.
  SetViewModes({});
  EXPECT_EQ(ReadEngineSetting("ViewMode"), "");
  EXPECT_EQ(GetViewModes(), TConfigModes{});
}

TEST(DriverNameTest, NamesAreCheckedByCharacters) {
  struct {
    std::string name;
    bool valid;
  } cases[] = {
      {std::string(31, 'D'), true},
      {std::string(32, 'D'), false},
      {[] {
         std::string s;
         // 31 "Ä" pass even though each takes two bytes in UTF-8, since the length is counted in
         // characters.
         for (int i = 0; i < 31; ++i) s += "Ä";
         return s;
       }(),
       true},
      {"A:B", false},
      {"A\\B", false},
      {"", false},
      {"Zürich ODBC", true},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    TDbXErrorPtr error = CheckDriverName(name);
    EXPECT_EQ(error == nullptr, c.valid) << c.name;
    // On an invalid name the error quotes the name and the name is cleared; a valid name is left
    // as it was.
    if (error) {
      EXPECT_EQ(error->Message(), "\"" + c.name + "\" is not a valid name");
      EXPECT_EQ(name, "");
    } else {
      EXPECT_EQ(name, c.name);
    }
  }
  // Converting to OEM leaves this text unchanged, empty included.
  EXPECT_EQ(StrToOem("Zürich"), "Zürich");
  EXPECT_EQ(StrToOem(""), "");
}

TEST_F(ConfigTest, ANewDriverIsMadeAndAFailedOneLeavesNoNode) {
  auto* odbcNode = static_cast<TODBCDrivers*>(Node("/Configuration/Drivers/ODBC"));
  // Only the unixODBC driver exists at first.
  ASSERT_EQ(odbcNode->Children().GetCount(), 1);

  TExploreObject* made = nullptr;
  odbcNode->CreateDriver(made, {"Guests ODBC", "SQLite3 Test", {}});
  ASSERT_NE(made, nullptr);
  made->Release(lsIdle);  // what NewObject's caller ends
  EXPECT_EQ(made->Name(), "Guests ODBC");
  EXPECT_EQ(made->EditState(), esBrowse);
  EXPECT_EQ(made->HelpContext, 4039);
  EXPECT_TRUE(made->InheritsFrom(TODBCDriver::StaticClass()));
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    EXPECT_TRUE(IsOdbcDriver("Guests ODBC"));
  }
  EXPECT_EQ(Option("\\DRIVERS\\%s\\INIT", "Guests ODBC", "ODBC DRIVER"), "ODBC DRIVER=SQLite3 Test");
  EXPECT_NE(FileText(configFile).find("Guests ODBC"), std::string::npos) << "saved";

  // A taken name, and a bad one: the error shows and no node is left behind.
  struct {
    std::string name;
    bool engineError;
  } failures[] = {{"guests odbc", true}, {"A:B", false}};
  for (const auto& f : failures) {
    TExploreObject* failed = nullptr;
    if (f.engineError)
      EXPECT_THROW(odbcNode->CreateDriver(failed, {f.name, "SQLite3 Test", {}}), EDBEngineError) << f.name;
    else
      EXPECT_THROW(odbcNode->CreateDriver(failed, {f.name, "SQLite3 Test", {}}), EDbXError) << f.name;
    EXPECT_EQ(failed, nullptr);
    // The list order is unchanged: the unixODBC driver first, then the driver made above.
    EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), (Names{"SQLite3 Test", "Guests ODBC"})) << f.name;
    // The parent is left browsing after each failure.
    EXPECT_EQ(odbcNode->EditState(), esBrowse) << f.name;
  }
}

TEST_F(ConfigTest, NewMakesTheDriverTheDialogNames) {
  TExploreObject* odbcNode = Node("/Configuration/Drivers/ODBC");
  // Queues a callback that checks the visible dialog, types the name and selects the first data
  // source. It then clicks OK or Cancel on the button's widget.
  auto answer = [](const std::string& name, bool confirm) {
    QTimer::singleShot(0, [name, confirm] {
      TNewDriverForm* dialog = nullptr;
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<TNewDriverForm*>(Screen->Forms(i)); f && f->Visible()) dialog = f;
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->HelpContext(), 4015);
      EXPECT_EQ(dialog->ComboODBCDriver->Text(), "SQLite3 Test");
      dialog->DriverName->SetText(name);
      dialog->ListDSN->SetSelected(0, true);
      static_cast<QAbstractButton*>(WidgetOf(confirm ? dialog->OKBtn : dialog->CancelBtn))->click();
    });
  };
  answer("Zürich ODBC", false);
  // A cancelled dialog aborts New with EAbortOp and adds no node.
  EXPECT_THROW(odbcNode->NewObject(""), EAbortOp) << "a cancelled dialog";
  EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), Names{"SQLite3 Test"});

  answer("Zürich ODBC", true);
  TExploreObject* made = odbcNode->NewObject("");
  ASSERT_NE(made, nullptr);
  // Ends the new object's edit, as New's caller would.
  made->EndEdit();
  EXPECT_EQ(made->Name(), "Zürich ODBC");
  EXPECT_EQ(Option("\\DRIVERS\\%s\\INIT", "Zürich ODBC", "ODBC DRIVER"), "ODBC DRIVER=SQLite3 Test");
  EXPECT_NE(FileText(configFile).find("Zürich ODBC"), std::string::npos);
  EXPECT_EQ(ChildNames("/Configuration/Drivers/ODBC"), (Names{"SQLite3 Test", "Zürich ODBC"}));
}

TEST_F(ConfigTest, WithoutTheDriverManagerNoDriverIsOffered) {
  // Points the library variable at a missing file for this test only. New then reports that ODBC
  // is not installed, aborts and adds no node.
  fw::test::ScopedEnv missing("FW_ODBC_LIBRARY", "/nonexistent/libodbc.so.2");
  TExploreObject* odbcNode = Node("/Configuration/Drivers/ODBC");
  int before = odbcNode->Children().GetCount();
  EXPECT_THROW(odbcNode->NewObject(""), EAbortOp);
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, "ODBC is not installed.");
  EXPECT_EQ(messages->Requests[0].HelpContext, 4000);
  EXPECT_EQ(odbcNode->Children().GetCount(), before);
}

}  // namespace
}  // namespace dbx::testing
