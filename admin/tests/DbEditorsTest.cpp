// The registered editors and value lists of aliases and drivers, over a
// real engine, a registry and client files of the test's own.
#include <gtest/gtest.h>

#include <fstream>

#include "AdminFixtures.h"
#include "Database.h"
#include "DbEditors.h"
#include "DbXCfg.h"
#include "DbXCtrl.h"
#include "DbXUnits.h"
#include "Expldb.h"
#include "Files.h"
#include "Library.h"
#include "OdbcConfig.h"
#include "Registry.h"
#include "Scope.h"
#include "Text.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UiTest.h"

namespace dbx::testing {
namespace {

using namespace fw;
using Names = std::vector<std::string>;

std::unique_ptr<TStringList> TextList(const std::string& text) {
  auto lines = std::make_unique<TStringList>();
  lines->SetText(text);
  return lines;
}

Names Offered(TEProperty* property) {
  Names values;
  property->GetValues([&values](const std::string& value) { values.push_back(value); });
  return values;
}

void WriteFile(const std::string& file, const std::string& text) {
  ForceDirectories(ExtractFileDir(file));
  std::ofstream(file, std::ios::binary) << text;
}

void WriteMachineValue(const std::string& key, const std::string& name, const std::string& value) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey(key, true));
  registry.WriteString(name, value);
}

TEST(TnsNamesTest, EntriesEndWhereTheirBracketsClose) {
  struct {
    const char* text;
    // The first case ends entry A only where its opening bracket closes, three lines on, so
    // B.WORLD on the next line is read as a new entry. A "#" in the first column comments out its
    // line. An indented "#" line is still an entry, and its name is kept with the spaces taken
    // out. A value that does not open with a bracket yields no names, and F after it yields none
    // either. A name, "=" and value split over lines still count. An entry whose brackets never
    // close is dropped.
    Names names;
  } cases[] = {
      {"A =\n  (DESCRIPTION =\n    (ADDRESS = (HOST = x) (PORT = 1))\n  )\nB.WORLD=(DESCRIPTION=(SID=y))\n",
       {"A", "B.WORLD"}},
      {"# C = (X = 1)\nD = (X = 1)\n\n  # not a comment = (Y)\n", {"D", "#notacomment"}},
      {"E = plain\nF = (X = 1)\n", {}},
      {"G\n=\n(X\n=\n1)\n", {"G"}},
      {"H = (X = 1", {}},
  };
  // Each case gets a list of its own from TextList, and the text is streamed with the failure so
  // that a failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(ReadTnsNames(*TextList(c.text)), c.names) << c.text;
}

// Only a line that starts in the first column with "[" and holds a name before "]" names a server.
// That rules out "[", "[]" and " [y]". Line ends may be "\r\n" or "\n", and a last section with no
// line break after it still counts.
TEST(SqlIniTest, BracketedLinesNameTheServers) {
  struct {
    const char* text;
    Names names;
  } cases[] = {
      {"[one]\r\nquery=TCP,host,1\r\n[two]\r\nmaster=x\r\n", {"one", "two"}},
      {"[first]\nquery=x\n[last]", {"first", "last"}},
      {"[\n[]\n[x]\n [y]\n", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadSqlIniServers(*TextList(c.text)), c.names) << c.text;
}

// SetUp writes two drivers and their sources before the base SetUp runs, so that they are in place
// when the tree is built. "guests" is both a user and a system source of the same driver, which
// lets the tests check that a name is listed once. FW_DB2CLI is unset, so the DB2 list starts
// empty.
class DbEditorsTest : public AdminTreeTest {
protected:
  void SetUp() override {
    odbc.Driver("SQLite A").Driver("SQLite B");
    odbc.UserSource("guests", "SQLite A").SystemSource("guests", "SQLite A").SystemSource("tables", "SQLite B");
    odbc.SystemSource("menu", "SQLite A").Write();
    env.Set("FW_DB2CLI", std::nullopt);
    AdminTreeTest::SetUp();
  }

  // A persistent alias of the driver, and its option.
  TEProperty* AliasOption(const std::string& alias, const std::string& driver, const std::string& option) {
    // When PersistentAlias yields no node, null is passed on instead of failing here.
    TExploreObject* node = PersistentAlias(alias, driver);
    return node ? node->Properties().PropertyByName(option) : nullptr;
  }
  TEProperty* DriverOption(const std::string& driver, const std::string& option) {
    TExploreObject* node = root->FindPath("/Configuration/Drivers/Native/" + driver);
    // EXPECT_NE records a missing driver but lets the test go on, so null is returned rather than
    // dereferenced.
    EXPECT_NE(node, nullptr) << driver;
    return node ? node->Properties().PropertyByName(option) : nullptr;
  }
};

TEST_F(DbEditorsTest, ServerNamesComeFromTheClientsRegistryKeysAndFiles) {
  TEProperty* oracle = AliasOption("Orders", "ORACLE", "SERVER NAME");
  // With no client key in the registry the list is empty, and nothing is thrown.
  EXPECT_EQ(Offered(oracle), Names{}) << "no key";
  WriteMachineValue("Software\\ORACLE", "ORACLE_HOME", temp.File("oracle"));
  // The home value points to a folder with no network/admin/tnsnames.ora. The open error passes
  // out of GetValues through Offered.
  EXPECT_THROW(Offered(oracle), EFOpenError) << "the key names a file that is missing";
  WriteFile(temp.File("oracle/network/admin/tnsnames.ora"), "HOME = (X = 1)\n");
  EXPECT_EQ(Offered(oracle), Names{"HOME"});
  WriteMachineValue("Software\\ORACLE", "TNS_ADMIN", temp.File("tns"));
  WriteFile(temp.File("tns/tnsnames.ora"), "A = (X = 1)\nB.WORLD=(X=2)\n");
  // Once TNS_ADMIN is set, its folder's file is read and the home's "HOME" entry is no longer
  // offered.
  EXPECT_EQ(Offered(oracle), (Names{"A", "B.WORLD"})) << "TNS_ADMIN comes first";

  TEProperty* sybase = AliasOption("Stock", "SYBASE", "SERVER NAME");
  WriteMachineValue("Software\\SYBASE\\Setup", "SYBASE", temp.File("sybase"));
  // A missing sql.ini gives an empty list. Unlike a missing tnsnames.ora, it throws nothing.
  EXPECT_EQ(Offered(sybase), Names{}) << "no sql.ini";
  WriteFile(temp.File("sybase/ini/sql.ini"), "[north]\r\nquery=x\r\n[south]");
  EXPECT_EQ(Offered(sybase), (Names{"north", "south"}));

  TEProperty* mssql = AliasOption("Sales", "MSSQL", "SERVER NAME");
  for (const char* name : {"zeta", "alpha", "mid"})
    WriteMachineValue("Software\\Microsoft\\MSSQLServer\\Client\\ConnectTo", name, "DBMSSOCN,host");
  // The values under ConnectTo are offered in the order the registry gives them, not sorted.
  EXPECT_EQ(Offered(mssql), (Names{"zeta", "alpha", "mid"})) << "in the registry's order";

  TEProperty* informix = AliasOption("Parts", "INFORMIX", "SERVER NAME");
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.CreateKey("Software\\INFORMIX\\SqlHosts\\shop"));
    ASSERT_TRUE(registry.CreateKey("Software\\INFORMIX\\SqlHosts\\depot"));
  }
  Names hosts = Offered(informix);
  // The subkey order is sorted here because the test does not rely on the order the subkeys are
  // enumerated in.
  std::sort(hosts.begin(), hosts.end());
  EXPECT_EQ(hosts, (Names{"depot", "shop"}));

  // A new alias shows no server until it is applied.
  TExploreObject* fresh = FindDatabasesNode()->NewObject("ORACLE");
  // Although the TNS_ADMIN file now exists, an alias that has not been applied offers no server.
  // After Rename, EndEdit and Apply, a fresh property lookup offers the file's entries.
  EXPECT_EQ(Offered(fresh->Properties().PropertyByName("SERVER NAME")), Names{});
  fresh->Rename("Fresh");
  fresh->EndEdit();
  fresh->Apply();
  EXPECT_EQ(Offered(fresh->Properties().PropertyByName("SERVER NAME")), (Names{"A", "B.WORLD"}));
}

TEST_F(DbEditorsTest, DataSourcesComeFromTheDriverManager) {
  {
    // The scope puts the session in persistent mode only while the driver is added, and its
    // destructor restores the mode. The driver's ODBC DRIVER value ties it to "SQLite A".
    TConfigModeScope scope(Session(), TConfigModes{cfmPersistent});
    TStringList init;
    init.Add("DLL32=OVODBC32.DLL");
    init.Add("ODBC DRIVER=SQLite A");
    Session().AddDriver("Guests ODBC", &init);
  }
  TEProperty* dsn = AliasOption("GuestBook", "Guests ODBC", "ODBC DSN");
  // "tables" belongs to "SQLite B" and is left out. "guests", a user source and a system source,
  // appears once.
  EXPECT_EQ(Offered(dsn), (Names{"guests", "menu"})) << "the driver's sources, the repeated name once";

  TStringList all;
  // With FW_DB2CLI unset, no DB2 client is found and nothing is listed.
  GetDb2DataSources(&all);
  EXPECT_EQ(all.Count(), 0) << "no DB2 client";
  env.Set("FW_DB2CLI", LibraryFileName("odbc32.dll"));
  TEProperty* db2 = AliasOption("Ledger", "DB2", "DB2 DSN");
  // This list takes in every driver's sources, still with "guests" once, in the order the driver
  // manager reports them.
  EXPECT_EQ(Offered(db2), (Names{"guests", "tables", "menu"})) << "every driver's sources, in the manager's order";
}

// The stand-in lists "one" of Alpha and "two" of Beta and never ends its list.
TEST(OdbcDataSourcesTest, AnErrorStopsTheWalkAndTheEnvironmentIsFreed) {
  // FW_ODBC_LIBRARY names ODBC_STANDIN for the code under test. odbc32.dll is loaded here so that
  // its StandInEnvironments count of open environments can be read.
  test::ScopedEnv env("FW_ODBC_LIBRARY", ODBC_STANDIN);
  HMODULE standIn = LoadLibrary("odbc32.dll");
  ASSERT_NE(standIn, nullptr);
  // The library is freed on every way out, including a failed ASSERT below.
  TScopeExit unload([standIn] { FreeLibrary(standIn); });
  auto open = reinterpret_cast<int (*)()>(GetProcAddress(standIn, "StandInEnvironments"));
  ASSERT_NE(open, nullptr);
  struct {
    const char* fault;
    const char* driver;
    Names sources;
  } cases[] = {
      {"", "Alpha", {"one"}},
      {"", "Beta", {"two"}},
      {"source-error", "Alpha", {"one"}},
      {"source-error", "Beta", {}},
      {"alloc-fails", "Alpha", {}},
  };
  // STANDIN_ODBC picks the fault for one case. Under "source-error", Alpha keeps "one" while
  // Beta's "two" is lost, so sources read before the error stay in the list. Under "alloc-fails"
  // nothing is listed.
  for (const auto& c : cases) {
    test::ScopedEnv fault("STANDIN_ODBC", c.fault);
    TStringList list;
    GetOdbcDataSources(c.driver, &list);
    Names got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list.Strings(i));
    EXPECT_EQ(got, c.sources) << c.fault << " " << c.driver;
    // After each call, failed ones too, no environment may remain allocated.
    EXPECT_EQ(open(), 0) << "the environment is freed";
  }
}

TEST_F(DbEditorsTest, LanguageDriversShowTheirDescriptionsAndStoreTheirNames) {
  const std::vector<TLdEntry>& drivers = LanguageDrivers();
  ASSERT_GT(drivers.size(), 2u);
  // Entry 0 is the empty choice, with no description and no name.
  EXPECT_EQ(drivers[0].Description, "");
  EXPECT_EQ(drivers[0].Driver.Name, "");
  // The loop starts at 2, so entry 0 is left out of the ordering. A strict "less than" on each
  // neighbouring pair proves both the sort and that no description repeats.
  for (std::size_t i = 2; i < drivers.size(); ++i)
    EXPECT_LT(AnsiCompareText(drivers[i - 1].Description, drivers[i].Description), 0) << "sorted, each once";
  const TLdEntry& chosen = drivers[1];

  TEProperty* general = AliasOption("Stock", "SYBASE", "LANGDRIVER");
  ASSERT_NE(general, nullptr);
  // Text 1 shows the description and text 0 holds what is stored. Setting a description through
  // text 1 stores the driver's name.
  general->SetTextVia(1, chosen.Description);
  EXPECT_EQ(general->GetText(0), chosen.Driver.Name);
  EXPECT_EQ(general->GetText(1), chosen.Description);
  EXPECT_EQ(general->GetError(), nullptr);
  try {
    general->SetTextVia(1, "no such driver");
    ADD_FAILURE() << "a text that is no driver's was taken";
  } catch (const EDbXError& e) {
    EXPECT_EQ(e.Message(), "LANGDRIVER cannot have a value of no such driver");
  }
  // The rejected text still reaches text 0, although the setter threw.
  EXPECT_EQ(general->GetText(0), "no such driver") << "stored as typed";
  EXPECT_EQ(Offered(general).size(), drivers.size()) << "every driver, the empty one first";
  EXPECT_EQ(Offered(general)[0], "");

  // The desktop drivers' own lists win over the general one.
  TEProperty* zentor = DriverOption("ZENTOR", "LANGDRIVER");
  // The desktop list is made of the entries whose Driver.Family is 2 or 18, in the general list's
  // order. It must be a non-empty proper subset, so that the test tells the two lists apart.
  Names desktop;
  for (const TLdEntry& entry : drivers)
    if (entry.Driver.Family == 2 || entry.Driver.Family == 18) desktop.push_back(entry.Description);
  ASSERT_FALSE(desktop.empty());
  EXPECT_LT(desktop.size(), drivers.size());
  EXPECT_EQ(Offered(zentor), desktop);
  EXPECT_EQ(Offered(DriverOption("FOXPRO", "LANGDRIVER")), desktop);
  EXPECT_EQ(Offered(DriverOption("KALMURE", "LANGDRIVER")).size(), drivers.size());
}

TEST_F(DbEditorsTest, LevelsBlockSizesAndLibraries) {
  TEProperty* level = DriverOption("KALMURE", "LEVEL");
  TEProperty* blocks = DriverOption("KALMURE", "BLOCK SIZE");
  // KALMURE and ZENTOR offer the same four levels, while FOXPRO offers only "25".
  EXPECT_EQ(Offered(level), (Names{"3", "4", "5", "7"}));
  EXPECT_EQ(Offered(DriverOption("ZENTOR", "LEVEL")), (Names{"3", "4", "5", "7"}));
  EXPECT_EQ(Offered(DriverOption("FOXPRO", "LEVEL")), Names{"25"});
  struct {
    const char* level;
    Names sizes;
  } cases[] = {
      {"4", {"1024", "2048", "4096"}},
      {"5", {"1024", "2048", "4096", "16384", "32768"}},
      {"7", {"1024", "2048", "4096", "16384", "32768"}},
  };
  // The sizes offered depend on the LEVEL value set at the moment they are listed. Level 4 stops
  // at 4096, while 5 and 7 also offer 16384 and 32768.
  for (const auto& c : cases) {
    level->SetTextVia(1, c.level);
    EXPECT_EQ(Offered(blocks), c.sizes) << c.level;
  }
  level->SetTextVia(1, "high");
  // A level that is not a number makes the block-size list throw EConvertError, so the level is
  // converted each time the sizes are listed.
  EXPECT_THROW(Offered(blocks), EConvertError);

  TEProperty* dll = DriverOption("SYBASE", "DLL32");
  EXPECT_EQ(Offered(dll), (Names{"OVSYB32.DLL", "OVSYBN32.DLL"}));
  EXPECT_EQ(dll->GetError(), nullptr);
  // Choosing a library from the offered pair leaves no error. Any other name throws EDbXError with
  // the message below.
  dll->SetTextVia(1, "OVSYBN32.DLL");
  EXPECT_EQ(dll->GetError(), nullptr);
  try {
    dll->SetTextVia(1, "OTHER.DLL");
    ADD_FAILURE() << "another library was taken";
  } catch (const EDbXError& e) {
    EXPECT_EQ(e.Message(), "DLL32 cannot have a value of OTHER.DLL");
  }
  EXPECT_EQ(Offered(DriverOption("MSACCESS", "DLL32")), (Names{"OVACC32.DLL", "OVACCN32.DLL"}));
}

TEST_F(DbEditorsTest, FoldersAndFilesArePickedForTheProperty) {
  TEProperty* path = AliasOption("Guests", "STANDARD", "PATH");
  ASSERT_NE(path, nullptr);
  std::string chosen = temp.File("tables");
  // The queued answer fills the dialog's Directory value and returns true, so that the dialog
  // counts as accepted and the property takes the folder.
  messages->DialogAnswers.push_back([&chosen](TDialogRequest& request) {
    request.Values["Directory"] = chosen;
    return true;
  });
  path->Edit();
  ASSERT_EQ(messages->Dialogs.size(), 1u);
  EXPECT_EQ(messages->Dialogs[0].Kind, "SelectDirectory");
  EXPECT_EQ(messages->Dialogs[0].HelpContext, 4019);
  EXPECT_EQ(messages->Dialogs[0].Values["Options"], "sdAllowCreate,sdPerformCreate,sdPrompt");
  EXPECT_EQ(path->GetText(1), chosen);

  std::string database = temp.File("books/stock.gdb");
  // WriteFile makes the books folder and an empty stock.gdb, so that the path set below names a
  // file that exists.
  WriteFile(database, "");
  TEProperty* server = AliasOption("Books", "CORVANE", "SERVER NAME");
  server->SetTextVia(1, database);
  messages->DialogAnswers.push_back([&database](TDialogRequest& request) {
    request.Values["FileName"] = database;
    return true;
  });
  server->Edit();
  ASSERT_EQ(messages->Dialogs.size(), 2u);
  const TDialogRequest& open = messages->Dialogs[1];
  EXPECT_EQ(open.Kind, "Open");
  // The Open dialog starts in the folder of the current value. It shows the "*.gdb" pattern rather
  // than the file's name, and its filter and default extension are fixed for this driver.
  EXPECT_EQ(open.Values.at("FileName"), "*.gdb");
  EXPECT_EQ(open.Values.at("InitialDir"), temp.File("books"));
  EXPECT_EQ(open.Values.at("Filter"), "Corvane Database (*.gdb)|gdb");
  EXPECT_EQ(open.Values.at("DefaultExt"), "gdb");
  EXPECT_EQ(server->GetText(1), database);
}

}  // namespace
}  // namespace dbx::testing
