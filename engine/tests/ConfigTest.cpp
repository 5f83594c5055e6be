// The configuration store through the engine's entries: lists as their
// callers read them, descriptions, the database description per mode,
// language drivers and the case rule of new tables, configuration files
// (round trips, foreign files, a save killed halfway, merges), the active
// file's lock across processes, and input requests.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <sqlite3.h>

#include "EngineTest.h"
#include "OdbcConfig.h"

using namespace enginetest;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// NAME=value lines as the engine takes them.
std::string Params(std::initializer_list<std::string> lines) {
  // Each line is followed by a NUL, and one more NUL ends the block, so {"A=1", "B=2"} gives
  // "A=1\0B=2\0\0". An empty list gives a lone NUL, an empty block. Callers pass c.str(), which
  // works because the string keeps its embedded NULs.
  std::string block;
  for (const std::string& l : lines) block += l + '\0';
  return block + '\0';
}

// The outcome of one listing: the open's result, each name and value in cursor order, and a
// parallel flag per entry telling a subsection (node) from an option.
struct ListResult {
  OrvexResult result = ORVEX_OK;
  Entries entries;
  std::vector<bool> nodes;
};

// Opens an info cursor on the configuration path and copies records until GetNextRecord stops
// answering OK, then closes it. When the open fails, only the result is set and there is no cursor
// to close.
ListResult List(const std::string& path) {
  ListResult r;
  hOrvexCursor c = 0;
  r.result = E().OpenCfgInfoList(0, 1, 0, path.c_str(), &c);
  if (r.result != ORVEX_OK) return r;
  // One record buffer is reused for every row; name and value are copied into entries before the
  // next read overwrites it.
  auto rec = std::make_unique<OrvexCfgDesc>();
  while (E().GetNextRecord(c, 0, rec.get(), nullptr) == ORVEX_OK) {
    r.entries.emplace_back(rec->name, rec->value);
    r.nodes.push_back(rec->node != 0);
  }
  E().CloseCursor(&c);
  return r;
}

// Returns the value of the first entry with exactly that name. "(missing)" tells an absent option,
// or a path that did not list, from one whose value is empty.
std::string Value(const std::string& path, const std::string& option) {
  for (const auto& [n, v] : List(path).entries)
    if (n == option) return v;
  return "(missing)";
}

// Reads the system's configuration file name into a zeroed 1024-byte buffer; "(error)" only when
// GetProp fails. With no active file the answer is an empty string.
std::string ActiveFile() {
  OrvexHandle sys = 0;
  E().GetSysHandle(&sys);
  char name[1024] = {};
  std::uint16_t length = 0;
  if (E().GetProp(sys, ORVEX_SYS_CFGFILE, name, sizeof name, &length) != ORVEX_OK) return "(error)";
  return name;
}

// Each test starts the engine on nubo.cfg inside a fresh temporary directory and stops it
// afterwards, so no test sees another's aliases or files.
class ConfigTest : public ::testing::Test {
public:
  // ASSERT_OK in SetUp ends the test before its body when the engine does not start.
  void SetUp() override { ASSERT_OK(E().StartEngine(file.c_str(), &session)); }
  void TearDown() override { E().StopEngine(); }
  // The configuration mode decides which layers later lookups see, as
  // DatabaseDescriptionAnswersPerMode checks case by case.
  void Mode(unsigned m) { ASSERT_OK(E().SetProp(session, ORVEX_SES_CFGMODE, m)); }
  std::string Path(const std::string& name) const { return temp.File(name); }

  fw::test::TempDir temp;
  fw::test::OdbcConfig odbc;  // none of the machine's data sources
  // Members initialise in declaration order, so temp must stay declared above dir and file, which
  // are built from it.
  std::string dir = temp.Path();
  std::string file = temp.File("nubo.cfg");
  OrvexHandle session = 0;
};

// ---------------------------------------------------------------- reading

TEST_F(ConfigTest, AnAliasPathIsReadAsTheLibraryReadsIt) {
  // The alias is added as "Guests" and looked up below as "guests", so alias lookup must ignore
  // case.
  ASSERT_OK(E().CfgAddAlias("Guests", "STANDARD", Params({"PATH=/data/guests", "DEFAULT DRIVER=ZENTOR"}).c_str()));
  // Records in order until a name that, lower-cased, is "path"; its value at byte 162.
  auto path = [](const std::string& alias) -> std::optional<std::string> {
    hOrvexCursor c = 0;
    // The path is spelled in mixed case ("Databases", "db info"), which the engine must accept as
    // well.
    OrvexResult r = E().OpenCfgInfoList(0, 1, 0, ("\\Databases\\" + alias + "\\db info").c_str(), &c);
    // An unknown alias answers NOENTRIES on the open; it is checked before EXPECT_OK so that
    // answer counts as "no path", not a failure.
    if (r == ORVEX_ERR_NOENTRIES) return std::nullopt;
    EXPECT_OK(r);
    OrvexCursorProps props{};
    E().GetCursorProps(c, &props);
    // The record buffer is sized from the cursor's own record size; the record starts with the
    // NUL-terminated option name.
    std::vector<char> rec(props.recordSize);
    std::optional<std::string> found;
    // The loop stops at the first record named path, or when the cursor runs out.
    while (!found && E().GetNextRecord(c, 0, rec.data(), nullptr) == ORVEX_OK) {
      std::string name = rec.data();
      // The cast to unsigned char keeps std::tolower defined for bytes above 127.
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name == "path") found = std::string(rec.data() + 162);
    }
    E().CloseCursor(&c);
    return found;
  };
  EXPECT_EQ(path("guests"), "/data/guests");
  EXPECT_EQ(path("Nobody"), std::nullopt);
  // Fixes the constant's numeric value, so a renumbering fails here.
  EXPECT_EQ(ORVEX_ERR_NOENTRIES, 8712);
}

// Walks every node under \DRIVERS and \SYSTEM recursively and asks each leaf option for its
// description, collecting the names for the check against the administrator's value list.
TEST_F(ConfigTest, EveryDefaultOptionIsDescribed) {
  Mode(ORVEX_CFG_PERSISTENT);
  int options = 0;
  std::set<std::string> names;
  // A std::function, not a bare lambda, so that walk can call itself.
  std::function<void(const std::string&)> walk = [&](const std::string& path) {
    ListResult l = List(path);
    ASSERT_OK(l.result);
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
      const std::string& name = l.entries[i].first;
      if (l.nodes[i]) {
        walk(path + "\\" + name);
        continue;
      }
      char desc[ORVEX_OPTION_DESC_SIZE];
      // Prefilled with 'x': when the engine writes no terminator, strnlen reaches the buffer size
      // and the EXPECT_LT below fails.
      std::memset(desc, 'x', sizeof desc);
      OrvexResult r = E().GetOptionDesc(0, path.c_str(), name.c_str(), desc);
      EXPECT_EQ(r, ORVEX_OK) << path << " " << name;
      std::size_t n = strnlen(desc, sizeof desc);
      EXPECT_GT(n, 20u) << path << " " << name;
      EXPECT_LT(n, sizeof desc) << path << " " << name;
      ++options;
      names.insert(name);
    }
  };
  walk("\\DRIVERS");
  walk("\\SYSTEM");
  // More than 150 described leaf options in the defaults.
  EXPECT_GT(options, 150);
  // Every option the administrator has a value list for is among them.
  std::istringstream dbi(fw::test::ReadBytes(FW_DBI_FILE));
  for (std::string line; std::getline(dbi, line);) {
    std::size_t colon = line.find(":Values");
    if (colon != std::string::npos && colon > 0) {
      EXPECT_TRUE(names.count(line.substr(0, colon))) << line;
    }
  }

  // A driver alone searches its sections; paths and names in any case.
  char desc[ORVEX_OPTION_DESC_SIZE];
  // ODBC DSN lives under \DRIVERS\ODBC\DB OPEN, yet the driver's path alone finds it.
  EXPECT_OK(E().GetOptionDesc(0, "\\DRIVERS\\ODBC", "ODBC DSN", desc));
  EXPECT_OK(E().GetOptionDesc(0, "\\system\\formats\\date", "separator", desc));
  EXPECT_EQ(E().GetOptionDesc(0, "\\SYSTEM\\INIT", "NO SUCH OPTION", desc), ORVEX_ERR_NOOPTIONDESC);
  // A driver with no sections answers NOOPTIONDESC as an unknown option does, and the failed call
  // leaves desc as an empty string.
  EXPECT_EQ(E().GetOptionDesc(0, "\\DRIVERS\\OLE", "ANY", desc), ORVEX_ERR_NOOPTIONDESC);
  EXPECT_EQ(desc[0], 0);
}

TEST_F(ConfigTest, TheDefaultsNameTheirDriversAndTemplate) {
  EXPECT_EQ(Value("\\DRIVERS\\ODBC\\INIT", "DLL32"), "OVODBC32.DLL");
  // An empty string, not "(missing)": the option exists with no value.
  EXPECT_EQ(Value("\\DRIVERS\\ODBC\\INIT", "ODBC DRIVER"), "");
  EXPECT_EQ(Value("\\DRIVERS\\ODBC\\DB OPEN", "ODBC DSN"), "");
  EXPECT_EQ(Value("\\DRIVERS\\SYBASE\\INIT", "DLL32"), ORVEX_DLL32_SYBASE);
  EXPECT_EQ(Value("\\DRIVERS\\MSACCESS\\INIT", "DLL32"), ORVEX_DLL32_MSACCESS);
  EXPECT_EQ(Value("\\DRIVERS\\ORACLE\\INIT", "TYPE"), "SERVER");
  EXPECT_EQ(Value("\\DRIVERS\\STANDARD\\DB OPEN", "DEFAULT DRIVER"), "KALMURE");
  // \PROVIDERS exists in no default, so its listing fails with NOENTRIES instead of returning an
  // empty list.
  EXPECT_EQ(List("\\PROVIDERS").result, ORVEX_ERR_NOENTRIES);

  hOrvexCursor c = 0;
  // The driver list must hold exactly these eight names in this order, STANDARD first.
  ASSERT_OK(E().OpenDriverList(&c));
  std::vector<std::string> names;
  OrvexCfgDesc rec{};
  while (E().GetNextRecord(c, 0, &rec, nullptr) == ORVEX_OK) names.push_back(rec.name);
  E().CloseCursor(&c);
  EXPECT_EQ(names, (std::vector<std::string>{"STANDARD", "ORACLE", "SYBASE", "INFORMIX", "DB2", "MSSQL", "MSACCESS",
                                             "CORVANE"}));
}

// Mine lives only in the session layer and Kept only in the persistent one. Each mode then sees
// only its own layer, ALL sees both, and VIRTUAL and 0 see neither.
TEST_F(ConfigTest, DatabaseDescriptionAnswersPerMode) {
  Mode(ORVEX_CFG_SESSION);
  ASSERT_OK(E().CfgAddAlias("Mine", "STANDARD", Params({"PATH=/s"}).c_str()));
  Mode(ORVEX_CFG_PERSISTENT);
  ASSERT_OK(E().CfgAddAlias("Kept", "STANDARD", Params({"PATH=/p"}).c_str()));
  struct Case {
    unsigned mode;
    OrvexResult mine, kept;
  } cases[] = {
      {ORVEX_CFG_SESSION, ORVEX_OK, ORVEX_ERR_UNKNOWNALIAS},
      {ORVEX_CFG_PERSISTENT, ORVEX_ERR_UNKNOWNALIAS, ORVEX_OK},
      {ORVEX_CFG_VIRTUAL, ORVEX_ERR_UNKNOWNALIAS, ORVEX_ERR_UNKNOWNALIAS},
      {ORVEX_CFG_ALL, ORVEX_OK, ORVEX_OK},
      {0, ORVEX_ERR_UNKNOWNALIAS, ORVEX_ERR_UNKNOWNALIAS},
  };
  // One description is reused for every case; its fields are read only when the lookup answers OK.
  auto desc = std::make_unique<OrvexDbDesc>();
  for (const Case& c : cases) {
    Mode(c.mode);
    // Looked up as "mine", the description still reports the stored spelling "Mine" and the layer
    // it was added to.
    EXPECT_EQ(E().GetDatabaseDesc("mine", desc.get()), c.mine) << c.mode;
    if (c.mine == ORVEX_OK) {
      EXPECT_STREQ(desc->name, "Mine");
      EXPECT_STREQ(desc->type, "STANDARD");
      EXPECT_STREQ(desc->path, "/s");
      EXPECT_EQ(desc->layer, ORVEX_CFG_SESSION);
    }
    EXPECT_EQ(E().GetDatabaseDesc("Kept", desc.get()), c.kept) << c.mode;
  }
}

// ---------------------------------------------------------------- properties

TEST_F(ConfigTest, PropertiesOfTheSystemAndTheSession) {
  OrvexHandle sys = 0;
  ASSERT_OK(E().GetSysHandle(&sys));
  EXPECT_NE(sys, 0u);
  char small[8];
  std::uint16_t length = 0;
  // An 8-byte buffer is too small for the path: the call fails with BUFFERSIZE and still sets
  // length to the name's size without its terminator.
  EXPECT_EQ(E().GetProp(sys, ORVEX_SYS_CFGFILE, small, sizeof small, &length), ORVEX_ERR_BUFFERSIZE);
  EXPECT_EQ(length, file.size());  // so that the caller can read it whole
  // length + 1 leaves room for the NUL. Handle 0 is accepted here in place of the system handle.
  std::vector<char> whole(length + 1u);
  ASSERT_OK(E().GetProp(0, ORVEX_SYS_CFGFILE, whole.data(), static_cast<std::uint16_t>(whole.size()), &length));
  EXPECT_EQ(std::string(whole.data()), file);

  // Preset to 9 so that a call writing nothing cannot pass for the default 0.
  std::uint32_t v = 9;
  ASSERT_OK(E().GetProp(session, ORVEX_SES_ALIASLIST, &v, sizeof v, nullptr));
  EXPECT_EQ(v, 0u);
  ASSERT_OK(E().SetProp(session, ORVEX_SES_ALIASLIST, 1));
  ASSERT_OK(E().GetProp(session, ORVEX_SES_ALIASLIST, &v, sizeof v, nullptr));
  EXPECT_EQ(v, 1u);
  EXPECT_OK(E().SetCurrentSession(session));
  // session + 1 is no session of this engine.
  EXPECT_EQ(E().SetCurrentSession(session + 1), ORVEX_ERR_INVALIDHANDLE);
  // Mode 8 is outside the accepted modes and is refused as a parameter.
  EXPECT_EQ(E().SetProp(session, ORVEX_SES_CFGMODE, 8), ORVEX_ERR_INVALIDPARAM);
  OrvexHandle second = 0;
  // A second start while the engine runs answers STARTED and leaves the first session in place.
  EXPECT_EQ(E().StartEngine(file.c_str(), &second), ORVEX_ERR_STARTED);
}

// ---------------------------------------------------------------- language drivers

TEST_F(ConfigTest, LanguageDriversListWithTheirFamilies) {
  // The list starts before its first driver: reading a name there answers BOF until NextLd moves
  // onto one.
  OrvexHandle list = 0;
  ASSERT_OK(E().OpenLdList(&list));
  char name[ORVEX_LD_NAME_SIZE], text[ORVEX_LD_DESC_SIZE];
  EXPECT_EQ(E().GetLdSymbolicName(list, name), ORVEX_ERR_BOF);
  std::map<std::string, int> descriptions;
  std::set<std::uint16_t> families;
  int count = 0;
  while (E().NextLd(list) == ORVEX_OK) {
    std::uint16_t family = 0;
    ASSERT_OK(E().GetLdSymbolicName(list, name));
    ASSERT_OK(E().GetLdDescription(list, text));
    ASSERT_OK(E().GetLdFamily(list, &family));
    EXPECT_LE(std::strlen(name), 20u);
    EXPECT_GT(std::strlen(text), 0u);
    ++descriptions[text];
    families.insert(family);
    ++count;
  }
  // Past the last driver NextLd answers EOF, and so does GetLdFamily even with a null out pointer,
  // so the position is checked before anything is written.
  EXPECT_EQ(E().NextLd(list), ORVEX_ERR_EOF);
  EXPECT_EQ(E().GetLdFamily(list, nullptr), ORVEX_ERR_EOF);
  // Closing zeroes the caller's handle, so the NextLd after it is refused as an invalid handle.
  ASSERT_OK(E().CloseLdList(&list));
  EXPECT_EQ(list, 0u);
  EXPECT_EQ(E().NextLd(list), ORVEX_ERR_INVALIDHANDLE);
  EXPECT_GE(count, 6);
  EXPECT_TRUE(families.count(2) && families.count(18));
  // Exactly one description is shared by more than one language driver; all others are unique.
  EXPECT_EQ(std::count_if(descriptions.begin(), descriptions.end(), [](const auto& d) { return d.second > 1; }), 1);
}

// New tables take the case rule of their driver's language driver and keep
// it: the order of a case-insensitive index, and the driver it records.
TEST_F(ConfigTest, NewTablesFoldLettersAsTheirLanguageDriverSays) {
  hOrvexDb db = 0;
  ASSERT_OK(E().OpenDatabase(dir.c_str(), nullptr, &db));
  struct Case {
    const char* langDriver;
    std::vector<std::string> order;
  } cases[] = {
      {"ORVINTL", {"alice", "Bob", "zed", "éclair", "Édith"}},
      {"ORVASCII", {"alice", "Bob", "zed", "Édith", "éclair"}},  // É is not A to Z: its bytes come before é's
      {"", {"alice", "Bob", "zed", "éclair", "Édith"}},
  };
  // n gives each case its own table, Names1 to Names3, so no case reopens an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.langDriver);
    // An empty LANGDRIVER falls back to ORVINTL, both in the order it gives and in the name the
    // table records.
    std::string ld = Params({std::string("LANGDRIVER=") + c.langDriver});
    ASSERT_OK(E().CfgModifyParams("\\DRIVERS\\KALMURE\\INIT", ld.c_str()));
    std::string table = "Names" + std::to_string(++n);
    ASSERT_OK(CreateTable(db, table, {{"ID", ORVEX_FT_INTEGER}, {"Name", ORVEX_FT_STRING, 20}},
                          {{"", {1}, true}, {"ByName", {2}, false, false, false, true}}));
    // Changed afterwards: the table keeps the rule it was made with.
    ASSERT_OK(E().CfgModifyParams("\\DRIVERS\\KALMURE\\INIT", Params({"LANGDRIVER=OEMUS"}).c_str()));
    {
      Cursor t(db, table, "ByName");
      ASSERT_TRUE(t.ok());
      std::int32_t id = 0;
      // The names are added out of order, so the result shows the index order, not the order of
      // insertion.
      for (const char* name : {"zed", "Édith", "Bob", "éclair", "alice"}) {
        auto rec = t.NewRecord();
        t.Put(rec, 1, ++id);
        t.PutStr(rec, 2, name);
        ASSERT_OK(t.Append(rec));
      }
      // Read through ByName: with ORVINTL a letter and its capital sort together, while ORVASCII
      // orders É before é by their bytes.
      EXPECT_EQ(t.Strs(2), c.order);
    }
    sqlite3* raw = nullptr;
    // A table's file is an SQLite database whose orvex_table holds the language driver it was
    // created with.
    ASSERT_EQ(sqlite3_open_v2(Path(table + ".db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT value FROM orvex_table WHERE key = 'langdriver'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), *c.langDriver ? c.langDriver : "ORVINTL");
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  // An unknown language driver refuses the table with UNKNOWNLD and leaves no file behind.
  ASSERT_OK(E().CfgModifyParams("\\DRIVERS\\KALMURE\\INIT", Params({"LANGDRIVER=NOSUCHDRIVER"}).c_str()));
  EXPECT_EQ(CreateTable(db, "Refused", {{"ID", ORVEX_FT_INTEGER}}), ORVEX_ERR_UNKNOWNLD);
  EXPECT_FALSE(std::filesystem::exists(Path("Refused.db")));
  E().CloseDatabase(&db);
}

// A new table's file takes its driver's BLOCK SIZE as its page size; a
// value that is no power of two from 512 to 65536 gives 4096.
TEST_F(ConfigTest, NewTablesTakeTheirDriversBlockSize) {
  hOrvexDb db = 0;
  ASSERT_OK(E().OpenDatabase(dir.c_str(), nullptr, &db));
  struct Case {
    const char* driver;
    const char* table;
    const char* blockSize;
    int pageSize;
  } cases[] = {
      {"KALMURE", "K1.db", "16384", 16384}, {"KALMURE", "K2.db", "1024", 1024}, {"KALMURE", "K3.db", "1000", 4096},
      {"KALMURE", "K4.db", "131072", 4096}, {"ZENTOR", "Z1.dbf", "512", 512},   {"ZENTOR", "Z2.dbf", "", 4096},
  };
  // Each case sets BLOCK SIZE in its driver's TABLE CREATE section and then reads the page size
  // SQLite reports for the new file. 1000 is no power of two and 131072 is above 65536, so both
  // give 4096, as the empty value does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::string path = std::string("\\DRIVERS\\") + c.driver + "\\TABLE CREATE";
    ASSERT_OK(E().CfgModifyParams(path.c_str(), Params({std::string("BLOCK SIZE=") + c.blockSize}).c_str()));
    ASSERT_OK(CreateTable(db, c.table, {{"ID", ORVEX_FT_INTEGER}}));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path(c.table).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), c.pageSize);
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  E().CloseDatabase(&db);
}

// ---------------------------------------------------------------- what the engine applies

TEST_F(ConfigTest, DefaultDriverAndAliasesDecideWhereTablesGo) {
  std::filesystem::create_directory(Path("data"));
  // Both aliases point at the same folder and differ only in their default driver.
  ASSERT_OK(E().CfgAddAlias("Zen", "STANDARD", Params({"PATH=" + Path("data"), "DEFAULT DRIVER=ZENTOR"}).c_str()));
  ASSERT_OK(E().CfgAddAlias("Fox", "STANDARD", Params({"PATH=" + Path("data"), "DEFAULT DRIVER=FOXPRO"}).c_str()));
  ASSERT_OK(E().CfgAddAlias("Server", "ORACLE", Params({"SERVER NAME=far"}).c_str()));
  hOrvexDb db = 0;
  // "zen" opens the alias "Zen": names are matched without case.
  ASSERT_OK(E().OpenDatabase("zen", nullptr, &db));
  ASSERT_OK(CreateTable(db, "T", {{"ID", ORVEX_FT_INTEGER}}));
  // A name with an extension keeps it: K.db is made as .db although the alias defaults to ZENTOR,
  // while T gets .dbf.
  ASSERT_OK(CreateTable(db, "K.db", {{"ID", ORVEX_FT_INTEGER}}));
  E().CloseDatabase(&db);
  EXPECT_TRUE(std::filesystem::exists(Path("data/T.dbf")));
  EXPECT_TRUE(std::filesystem::exists(Path("data/K.db")));

  ASSERT_OK(E().OpenDatabase("Fox", nullptr, &db));
  // The FOXPRO alias opens; only creating a table in it fails, with UNKNOWNTYPE.
  EXPECT_EQ(CreateTable(db, "F", {{"ID", ORVEX_FT_INTEGER}}), ORVEX_ERR_UNKNOWNTYPE);
  E().CloseDatabase(&db);
  EXPECT_EQ(E().OpenDatabase("Server", nullptr, &db), ORVEX_ERR_NOTSUPPORTED);

  // A folder opened by its path takes the system's default driver.
  ASSERT_OK(E().CfgModifyParams("\\SYSTEM\\INIT", Params({"DEFAULT DRIVER=ZENTOR"}).c_str()));
  ASSERT_OK(E().OpenDatabase(dir.c_str(), nullptr, &db));
  ASSERT_OK(CreateTable(db, "U", {{"ID", ORVEX_FT_INTEGER}}));
  E().CloseDatabase(&db);
  EXPECT_TRUE(std::filesystem::exists(Path("U.dbf")));
}

// An alias that does not open says why: its ODBC driver's library cannot be
// loaded (named) or its ODBC driver is not installed, it names no data
// source, or its driver is an SQL link.
TEST_F(ConfigTest, AnAliasThatDoesNotOpenSaysWhy) {
  // The ODBC configuration lists a working driver and one whose library path does not exist.
  const std::string missing = "/nonexistent/liborvex-test-gone.so";
  odbc.Driver("SQLite3 Test").Driver("Gone Driver", missing).Write();
  // A driver of the engine that names an ODBC driver the ODBC configuration lacks.
  ASSERT_OK(E().CfgAddDriver("Orphan ODBC", Params({"DLL32=OVODBC32.DLL", "ODBC DRIVER=Nowhere"}).c_str()));
  struct {
    const char* alias;
    const char* driver;
    OrvexResult code;
    std::string why;
  } cases[] = {
      {"Nameless", "SQLite3 Test", ORVEX_ERR_NODATASOURCE, "ODBC data source not found: Nameless: its ODBC DSN is empty"},
      {"Broken", "Gone Driver", ORVEX_ERR_ODBCDRIVER, "ODBC driver not available: Broken: cannot load the ODBC driver " + missing},
      {"Orphan", "Orphan ODBC", ORVEX_ERR_ODBCDRIVER, "ODBC driver not available: Orphan: no ODBC driver \"Nowhere\" is installed"},
      {"Server", "ORACLE", ORVEX_ERR_NOTSUPPORTED,
       "Operation not supported: Server: ORACLE is an SQL link, whose vendor's client this engine lacks: use an ODBC data "
       "source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    // Each alias gets an empty parameter block, so it has no ODBC DSN of its own.
    ASSERT_OK(E().CfgAddAlias(c.alias, c.driver, Params({}).c_str()));
    hOrvexDb db = 0;
    OrvexResult r = E().OpenDatabase(c.alias, nullptr, &db);
    EXPECT_EQ(r, c.code);
    char text[ORVEX_ERROR_TEXT_SIZE] = {};
    E().GetErrorText(r, text);
    // The whole text is compared: the kind of error, the alias and the reason.
    EXPECT_EQ(std::string(text), c.why);
  }
}

// ---------------------------------------------------------------- files

TEST_F(ConfigTest, ValuesComeBackFromTheFileAsTheyWere) {
  // Each value holds something a line-based file must escape or keep byte for byte: '=', a leading
  // '[', non-ASCII text, line breaks, backslashes, control characters, bytes that are not UTF-8,
  // nothing at all, and spaces at both ends.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"EQUALS", "a=b=c"},
      {"[BRACKET", "[not a section]"},
      {"NON-ASCII ÄÖÜ", "Grüße, 東京, ελληνικά"},
      {"LINES", "first\nsecond\r\nthird"},
      {"BACKSLASHES", "C:\\dir\\n\\x41"},
      {"CONTROL", std::string("tab\there, bell\a, escape\x1b")},
      {"NOT UTF-8", "\xff\xfe bytes \xc3("},
      {"EMPTY", ""},
      {"SPACES", "  both ends  "},
  };
  std::string block;
  for (const auto& [n, v] : values) block += n + "=" + v + '\0';
  block += '\0';
  ASSERT_OK(E().CfgAddAlias("Odd values", "STANDARD", block.c_str()));
  // A null name with -1 saves to the active file, nubo.cfg here.
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));
  EXPECT_EQ(fw::test::ReadBytes(file).rfind(ORVEX_CFG_FILE_HEADER "\n", 0), 0u);

  E().StopEngine();
  // With the engine stopped the alias cannot be listed, so what follows is read only from the
  // file.
  EXPECT_EQ(List("\\DATABASES\\Odd values\\DB INFO").result, ORVEX_ERR_NOENTRIES);
  ASSERT_OK(E().StartEngine(file.c_str(), &session));
  Entries got = List("\\DATABASES\\Odd values\\DB INFO").entries;
  // TYPE comes first from the driver given to CfgAddAlias, then the values in the order they were
  // added.
  ASSERT_EQ(got.size(), values.size() + 1);
  EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"TYPE", "STANDARD"}));
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(got[i + 1], values[i]);
}

TEST_F(ConfigTest, ForeignFilesAreRefusedAndChangeNothing) {
  ASSERT_OK(E().CfgAddAlias("Marker", "STANDARD", Params({"PATH=/marker"}).c_str()));
  // A known-good file to cut and extend into the malformed cases; Marker shows later that no
  // refusal changed the loaded configuration.
  std::string good = temp.File("good.cfg");
  ASSERT_OK(E().SaveConfigFile(0, good.c_str(), -1));
  std::string valid = fw::test::ReadBytes(good);
  std::string head = ORVEX_CFG_FILE_HEADER "\n", tail = ORVEX_CFG_FILE_TRAILER "\n";
  // validLines counts line breaks; cutting off the last line leaves its predecessor, validLines -
  // 1, as the line the error names.
  const std::size_t validLines = static_cast<std::size_t>(std::count(valid.begin(), valid.end(), '\n'));
  const std::string cutLine = std::to_string(validLines - 1);
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;  // after the file's name: its line and the reason
  } cases[] = {
      {"empty", "", "line 1: empty"},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0",
                   20) +
           "\n",
       "line 1: a control character"},
      {"other text", "[Version]\nDbXName=\"x\"\n", "line 1: not a configuration file"},
      {"cut in a line", valid.substr(0, valid.size() / 2),
       "line " + std::to_string(std::count(valid.begin(), valid.begin() + valid.size() / 2, '\n') + 1) +
           ": cut short: no line " ORVEX_CFG_FILE_TRAILER},
      {"cut at a line", valid.substr(0, valid.rfind('\n', valid.size() - 2) + 1),
       "line " + cutLine + ": cut short: no line " ORVEX_CFG_FILE_TRAILER},
      {"no first line", valid.substr(valid.find('\n') + 1), "line 1: not a configuration file"},
      {"option before a section", head + "X=1\n" + tail, "line 2: option before the first section"},
      {"unknown escape", head + "[\\A]\nX=\\q\n" + tail, "line 3: unknown escape '\\q'"},
      {"section twice", head + "[\\A]\n[\\a]\n" + tail, "line 3: section given twice"},
      {"alias name too long", head + "[\\DATABASES\\" + std::string(200, 'n') + "\\DB INFO]\n" + tail,
       "line 2: name too long: 200 characters, at most 31: \"nnnn"},
      {"option name too long", head + "[\\A]\n" + std::string(162, 'O') + "=1\n" + tail,
       "line 3: option name too long: 162 bytes, at most 161: \"OOOO"},
      {"value too long", head + "[\\A]\nPATH=" + std::string(4096, 'p') + "\n" + tail,
       "line 3: value of PATH too long: 4096 bytes, at most 4095"},
      {"NUL inside", head + std::string("[\\A]\nX=a\0b\n", 12) + tail, "line 3: a control character"},
      {"text after the last line", valid + "[\\B]\nY=2\n",
       "line " + std::to_string(validLines + 1) + ": text after the line " ORVEX_CFG_FILE_TRAILER},
  };
  // a long path keeps the file's name, its line and the reason in the message
  const std::string deep = temp.File(std::string(90, 'd'));
  std::filesystem::create_directory(deep);
  for (const std::string& bad : {temp.File("bad.cfg"), deep + "/bad.cfg"})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      fw::test::WriteBytes(bad, c.bytes);
      // Preset to 7 so that the handle being zeroed on failure is checked.
      OrvexHandle h = 7;
      OrvexResult r = E().OpenConfigFile(bad.c_str(), 0, &h);
      EXPECT_EQ(r, ORVEX_ERR_INVALIDCFG);
      EXPECT_EQ(h, 0u);
      const std::string text = Text(r), expected = "bad.cfg, " + c.says;
      // Only the first 60 characters of the expected text are sought, so the long-name cases match
      // on their quoted prefix.
      EXPECT_NE(text.find(expected.substr(0, 60)), std::string::npos) << text;
      EXPECT_EQ(text.rfind("Invalid configuration file: ", 0), 0u) << text;
    }
  // the line of the file's last record, without its line break, is whole
  fw::test::WriteBytes(temp.File("bad.cfg"), valid.substr(0, valid.size() - 1));
  OrvexHandle whole = 0;
  EXPECT_OK(E().OpenConfigFile(temp.File("bad.cfg").c_str(), 0, &whole));
  EXPECT_OK(E().MergeConfigFile(session, whole, 0));
  // cases[2] ("other text") is left in bad.cfg for the start below.
  fw::test::WriteBytes(temp.File("bad.cfg"), cases[2].bytes);
  // After all the refusals and the merge, the active file and Marker's path are unchanged.
  EXPECT_EQ(ActiveFile(), file);
  EXPECT_EQ(Value("\\DATABASES\\Marker\\DB INFO", "PATH"), "/marker");
  OrvexHandle h = 0;
  // A missing file answers FILENOTFOUND, not INVALIDCFG.
  EXPECT_EQ(E().OpenConfigFile(temp.File("missing.cfg").c_str(), 0, &h), ORVEX_ERR_FILENOTFOUND);
  ASSERT_OK(E().OpenConfigFile(good.c_str(), 0, &h));

  // Started on a foreign file, the engine stays stopped with its defaults.
  E().StopEngine();
  // The failed start leaves no active file, and a start on a good file then succeeds.
  EXPECT_EQ(E().StartEngine(temp.File("bad.cfg").c_str(), &session), ORVEX_ERR_INVALIDCFG);
  EXPECT_EQ(ActiveFile(), "");
  EXPECT_EQ(E().StartEngine(file.c_str(), &session), ORVEX_OK);
}

// A save writes only what its reader takes back: a configuration that would
// pass the size a file may have is refused, and the file stays as it was.
TEST_F(ConfigTest, ASaveTheReaderWouldRefuseIsRefused) {
  // 64 MiB, 67108864 bytes, the size the reader accepts at most.
  constexpr std::size_t kLimit = 64u << 20;
  const std::string path(4000, 'p');
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));  // the defaults, then many aliases
  std::string text = fw::test::ReadBytes(file);
  // Cuts off the trailer so aliases can be appended before it is written again.
  text.resize(text.rfind(ORVEX_CFG_FILE_TRAILER));
  // Each appended alias takes about 4 KB, so the loop stops just past kLimit - 6000 and the file
  // stays below the limit.
  for (int i = 0; text.size() < kLimit - 6000; ++i)
    text += "\n[\\DATABASES\\A" + std::to_string(i) + "\\DB INFO]\nTYPE=STANDARD\nPATH=" + path + "\n";
  text += "\n" ORVEX_CFG_FILE_TRAILER "\n";
  fw::test::WriteBytes(file, text);
  OrvexHandle h = 0;
  ASSERT_OK(E().OpenConfigFile(file.c_str(), 0, &h));
  // Activating the handle loads the big file as the engine's configuration.
  ASSERT_OK(E().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, h));
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));  // what it read, it writes
  const std::string before = fw::test::ReadBytes(file);

  // Two 4000-byte values add about 8 KB, which takes the saved text past 64 MiB.
  ASSERT_OK(E().CfgAddAlias("One more", "STANDARD", Params({"PATH=" + path, "NOTE=" + path}).c_str()));
  OrvexResult r = E().SaveConfigFile(0, nullptr, -1);
  EXPECT_EQ(r, ORVEX_ERR_INVALIDCFG);
  EXPECT_NE(Text(r).find("nubo.cfg, line "), std::string::npos) << Text(r);
  EXPECT_NE(Text(r).find(": not saved: too large: more than 64 MiB"), std::string::npos) << Text(r);
  // EXPECT_TRUE rather than EXPECT_EQ keeps gtest from printing both 64 MiB strings on failure.
  EXPECT_TRUE(fw::test::ReadBytes(file) == before);
  EXPECT_EQ(ActiveFile(), file);
  // Once the extra alias is gone the save is accepted again.
  ASSERT_OK(E().CfgDeleteAlias("One more"));
  EXPECT_OK(E().SaveConfigFile(0, nullptr, -1));
}

TEST_F(ConfigTest, ASaveKilledHalfwayLeavesTheOldFileWhole) {
  // Big enough that a kill lands inside a save now and then.
  for (int i = 0; i < 400; ++i)
    ASSERT_OK(E().CfgAddAlias(("Alias" + std::to_string(i)).c_str(), "STANDARD",
                              Params({"PATH=/" + std::string(800, 'p'), "ROUND=0"}).c_str()));
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));
  // The child changes ROUND in every 37th alias, eleven in all (0, 37, ... 370), saves, and then
  // reports the round. A failed save ends it with status 3 through _exit, which skips the test
  // framework's exit handlers in the child.
  std::int32_t last = KillAfterSteps(40, [](int out) {
    for (std::int32_t round = 1;; ++round) {
      for (int i = 0; i < 400; i += 37)
        E().CfgModifyAlias(("Alias" + std::to_string(i)).c_str(), Params({"ROUND=" + std::to_string(round)}).c_str());
      if (E().SaveConfigFile(0, nullptr, -1) != ORVEX_OK) ::_exit(3);
      ReportStep(out, round);
    }
  });
  // At least 40 saves completed before the child was stopped.
  ASSERT_GE(last, 40);

  OrvexHandle h = 0;
  ASSERT_OK(E().OpenConfigFile(file.c_str(), 0, &h));  // whole: it reads
  ASSERT_OK(E().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, h));
  // The file holds either the last reported round or the next one, whose save finished before it
  // could be reported.
  int round = std::stoi(Value("\\DATABASES\\Alias0\\DB INFO", "ROUND"));
  EXPECT_TRUE(round == last || round == last + 1) << round << " after " << last;
  for (int i = 0; i < 400; i += 37)  // one save's rounds throughout, never a mix
    EXPECT_EQ(Value("\\DATABASES\\Alias" + std::to_string(i) + "\\DB INFO", "ROUND"), std::to_string(round));
  // All 400 aliases survive whatever round the file holds.
  EXPECT_EQ(List("\\DATABASES").entries.size(), 400u);
}

// The temporary files of saves that were killed go at the next save or
// open; those another program is writing, newer ones and others' stay.
TEST_F(ConfigTest, LeftoversOfKilledSavesAreRemoved) {
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));
  // Writes the start of a configuration cut inside a section header and sets its access and change
  // times age seconds from now.
  auto make = [&](const std::string& name, int age) {
    const std::string p = Path(name);
    fw::test::WriteBytes(p, ORVEX_CFG_FILE_HEADER "\n[\\DATA");
    const timespec times[2] = {{::time(nullptr) + age, 0}, {::time(nullptr) + age, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    return p;
  };
  auto exists = [&](const std::string& name) { return std::filesystem::exists(Path(name)); };
  // Round 0 checks the cleanup done by a save, round 1 the cleanup done by opening a file.
  for (int round = 0; round < 2; ++round) {
    // Older than the file, named a dot, nubo.cfg, a dot and six letters or digits: both are
    // removed.
    make(".nubo.cfg.aB3xY9", -60);
    make(".nubo.cfg.Q0q0Q0", -60);
    make(".nubo.cfg.zzzzzz", +60);    // newer than the file: a save under way
    make(".nubo.cfg.ab", -60);        // not a name of ours
    make(".other.cfg.aB3xY9", -60);   // another file's
    make("nubo.cfg.aB3xY9", -60);
    const std::string busy = make(".nubo.cfg.HeLd12", -60);
    int fd = ::open(busy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock held {};
    held.l_type = F_WRLCK;
    // An open-file-description lock conflicts even with locks taken in this same process, as a
    // classic POSIX record lock would not; held{} locks the whole file.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &held), 0);  // a save of another program, still writing

    if (round == 0) {
      ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));
    } else {
      OrvexHandle h = 0;
      ASSERT_OK(E().OpenConfigFile(file.c_str(), 0, &h));
      ASSERT_OK(E().MergeConfigFile(session, h, 0));
    }
    ::close(fd);
    EXPECT_FALSE(exists(".nubo.cfg.aB3xY9"));
    EXPECT_FALSE(exists(".nubo.cfg.Q0q0Q0"));
    for (const char* kept : {".nubo.cfg.zzzzzz", ".nubo.cfg.ab", ".other.cfg.aB3xY9", "nubo.cfg.aB3xY9", ".nubo.cfg.HeLd12"})
      EXPECT_TRUE(exists(kept)) << kept;
    // Removed here so the next round starts with only what make writes.
    for (const char* name : {".nubo.cfg.zzzzzz", ".nubo.cfg.HeLd12"}) std::filesystem::remove(Path(name));
  }
}

TEST_F(ConfigTest, AFailedSaveOrMergeChangesNothing) {
  ASSERT_OK(E().CfgAddAlias("Kept", "STANDARD", Params({"PATH=/kept", "MODE=old"}).c_str()));
  ASSERT_OK(E().SaveConfigFile(0, nullptr, -1));
  std::string before = fw::test::ReadBytes(file);

  // A merge of a file whose second alias names no driver: all or nothing.
  std::string other = temp.File("other.cfg");
  // Kept exists with MODE=old; New is valid; Broken names a driver that does not exist.
  fw::test::WriteBytes(other, ORVEX_CFG_FILE_HEADER
                       "\n"
                       "[\\DATABASES\\Kept\\DB INFO]\nTYPE=STANDARD\nMODE=new\nADDED=1\n"
                       "[\\DATABASES\\New\\DB INFO]\nTYPE=STANDARD\nPATH=/new\n"
                       "[\\DATABASES\\Broken\\DB INFO]\nTYPE=NOSUCHDRIVER\n" ORVEX_CFG_FILE_TRAILER "\n");
  OrvexHandle h = 0;
  ASSERT_OK(E().OpenConfigFile(other.c_str(), 0, &h));
  // The third argument overwrites existing values, yet Kept keeps MODE=old below: the failed merge
  // applied nothing.
  EXPECT_EQ(E().MergeConfigFile(0, h, 1), ORVEX_ERR_UNKNOWNDRIVER);
  // The handle is freed by the merge even when it fails.
  EXPECT_EQ(E().MergeConfigFile(0, h, 1), ORVEX_ERR_INVALIDHANDLE);  // the engine freed it
  EXPECT_EQ(Value("\\DATABASES\\Kept\\DB INFO", "MODE"), "old");
  EXPECT_EQ(Value("\\DATABASES\\Kept\\DB INFO", "ADDED"), "(missing)");
  EXPECT_EQ(List("\\DATABASES\\New\\DB INFO").result, ORVEX_ERR_NOENTRIES);

  // A save that cannot be written answers its error and leaves the file and the active name.
  std::filesystem::create_directory(Path("locked"));
  ::chmod(Path("locked").c_str(), 0500);
  OrvexResult r = E().SaveConfigFile(0, Path("locked/x.cfg").c_str(), -1);
  ::chmod(Path("locked").c_str(), 0700);
  // Root passes permission checks, so ACCESS is expected only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(r, ORVEX_ERR_ACCESS);
  }
  EXPECT_EQ(E().SaveConfigFile(0, Path("missing/x.cfg").c_str(), -1), ORVEX_ERR_DIRNOTFOUND);
  EXPECT_EQ(ActiveFile(), file);
  EXPECT_EQ(fw::test::ReadBytes(file), before);

  // Without the broken alias the merge goes through: overwrite 0 keeps what is there.
  fw::test::WriteBytes(other, ORVEX_CFG_FILE_HEADER
                       "\n[\\DATABASES\\Kept\\DB INFO]\nTYPE=STANDARD\nMODE=new\nADDED=1\n"
                       "[\\DATABASES\\New\\DB INFO]\nTYPE=STANDARD\nPATH=/new\n" ORVEX_CFG_FILE_TRAILER "\n");
  ASSERT_OK(E().OpenConfigFile(other.c_str(), 0, &h));
  // With overwrite 0 Kept keeps MODE=old but gains ADDED, and New is added whole.
  ASSERT_OK(E().MergeConfigFile(session, h, 0));
  EXPECT_EQ(Value("\\DATABASES\\Kept\\DB INFO", "MODE"), "old");
  EXPECT_EQ(Value("\\DATABASES\\Kept\\DB INFO", "ADDED"), "1");
  EXPECT_EQ(Value("\\DATABASES\\New\\DB INFO", "PATH"), "/new");
  EXPECT_EQ(fw::test::ReadBytes(file), before);  // a merge saves nothing
}

// Another process with a session on the active file keeps this one from
// switching files; once it is gone the switch goes through.
TEST_F(ConfigTest, ActivatingWhileAnotherProcessHoldsTheEngineAnswers2510) {
  // ready carries the child's start result to the parent; go holds the child, still in its
  // session, until the parent is done.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The forked child first stops the engine state copied from the parent, then starts its own
    // session on the same file.
    E().StopEngine();
    OrvexHandle s = 0;
    char c = E().StartEngine(file.c_str(), &s) == ORVEX_OK ? 'y' : 'n';
    // Blocks in read until the parent writes to go; each failed pipe call ends the child with
    // status 2 and _exit skips the framework's exit handlers.
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  std::string other = temp.File("other.cfg");
  ASSERT_OK(E().SaveConfigFile(0, other.c_str(), -1));
  OrvexHandle h = 0;
  ASSERT_OK(E().OpenConfigFile(other.c_str(), 0, &h));
  // Refused while the child holds its session on the active file; the active file stays nubo.cfg.
  EXPECT_EQ(E().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, h), 0x2510);
  EXPECT_EQ(ActiveFile(), file);
  EXPECT_EQ(E().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, h), ORVEX_ERR_INVALIDHANDLE);  // freed all the same

  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Status 0 means the child both reported and was released.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_OK(E().OpenConfigFile(other.c_str(), 0, &h));
  ASSERT_OK(E().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, h));
  EXPECT_EQ(ActiveFile(), other);
  // The lock file lies beside the newly active file.
  EXPECT_TRUE(std::filesystem::exists(other + ".lck"));
}

// ---------------------------------------------------------------- input requests

struct BusyAnswer {
  int calls = 0;
  OrvexInputReq seen{};
  sqlite3* holder = nullptr;
  std::uint16_t result = ORVEX_CB_ANSWERED;
  std::int16_t chosen = 1, save = 0;
};

// Copies the request before writing the answer into it, so seen keeps what the engine offered.
// chosen counts the options from 1: 1 picks Retry, which first commits the holder so the retry
// succeeds.
std::uint16_t AnswerBusy(std::uint16_t type, std::uintptr_t data, void* buffer) {
  auto* a = reinterpret_cast<BusyAnswer*>(data);
  EXPECT_EQ(type, ORVEX_CB_INPUTREQ);
  ++a->calls;
  std::memcpy(&a->seen, buffer, sizeof a->seen);
  auto* req = static_cast<OrvexInputReq*>(buffer);
  req->chosen = a->chosen;
  req->save = a->save;
  if (a->chosen == 1) sqlite3_exec(a->holder, "COMMIT", nullptr, nullptr, nullptr);  // the other writer finishes
  return a->result;
}

TEST_F(ConfigTest, APostHeldUpByAnotherWriterAsksWhetherToRetry) {
  // The buffer registered below must have the layout the engine fills; any change of size stops
  // the build.
  static_assert(sizeof(OrvexInputReq) == 778);
  hOrvexDb db = 0;
  ASSERT_OK(E().OpenDatabase(dir.c_str(), nullptr, &db));
  ASSERT_OK(CreateTable(db, "Busy", {{"ID", ORVEX_FT_INTEGER}}));
  Cursor t(db, "Busy");
  OrvexInputReq buffer{};
  BusyAnswer answer;
  ASSERT_OK(E().RegisterCallback(session, ORVEX_CB_INPUTREQ, reinterpret_cast<std::uintptr_t>(&answer), sizeof buffer,
                                 &buffer, AnswerBusy));
  // A second connection to the table file, outside the engine, plays the other writer.
  ASSERT_EQ(sqlite3_open(Path("Busy.db").c_str(), &answer.holder), SQLITE_OK);
  auto post = [&](std::int32_t id) {
    // Takes SQLite's write lock before each append so the engine finds the table busy. While the
    // holder's transaction is still open this BEGIN fails and the lock stays, so posts 2 to 4 all
    // meet it.
    sqlite3_exec(answer.holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    auto rec = t.NewRecord();
    t.Put(rec, 1, id);
    return t.Append(rec);
  };

  EXPECT_OK(post(1));  // Retry: the holder commits, the post goes through
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.seen.kind, ORVEX_INPUTREQ_TABLEBUSY);
  EXPECT_EQ(answer.seen.optionCount, 2);
  // The request offers Retry as its default choice.
  EXPECT_EQ(answer.seen.chosen, 1);
  EXPECT_STREQ(answer.seen.options[0].keyword, "Retry");
  EXPECT_STREQ(answer.seen.options[1].keyword, "Fail");
  EXPECT_NE(std::string(answer.seen.message).find("Busy.db"), std::string::npos);

  answer.result = ORVEX_CB_DEFAULT;  // the engine's default gives up
  answer.chosen = 0;
  OrvexResult r = post(2);
  EXPECT_EQ(r, ORVEX_ERR_BUSY);
  // the table, who holds it and what helps
  EXPECT_NE(Text(r).find("Busy.db: another program is changing it; try again once it has finished"),
            std::string::npos)
      << Text(r);
  EXPECT_EQ(answer.calls, 2);

  // Option 2, Fail; save -1 keeps that answer for the session, so post 4 fails without calling
  // back and calls stays 3.
  answer.result = ORVEX_CB_ANSWERED;  // Fail, and not asked again this session
  answer.chosen = 2;
  answer.save = -1;
  EXPECT_EQ(post(3), ORVEX_ERR_BUSY);
  EXPECT_EQ(post(4), ORVEX_ERR_BUSY);
  EXPECT_EQ(answer.calls, 3);
  sqlite3_exec(answer.holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(answer.holder);
  // Only the first post was stored.
  EXPECT_EQ(t.Ints(1), std::vector<std::int32_t>{1});
  // Unregistered before the database closes, so the engine no longer holds pointers to answer and
  // buffer.
  EXPECT_OK(E().RegisterCallback(session, ORVEX_CB_INPUTREQ, 0, 0, nullptr, nullptr));
  E().CloseDatabase(&db);
}

}  // namespace
