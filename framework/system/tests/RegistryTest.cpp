/*
 * Tests the registry against a real file for each test. SetUp points FW_REGISTRY at "registry"
 * inside a fresh temporary folder and TearDown clears it, so every TRegistry and TRegIniFile a
 * test builds reads and rewrites only that file. Values are checked by reopening keys in a new
 * object, which reads the file again, and the file's bytes are checked through FileText. Failures
 * are provoked by a folder standing where the file or its temporary file should go, a folder that
 * is not there, hand-written damaged lines, and leftover temporary files given set ages and a
 * lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ErrorOf.h"
#include "Registry.h"
#include "TempDir.h"

namespace fw {

namespace fs = std::filesystem;
using test::ErrorOf;

// Each test gets its own registry file through FW_REGISTRY.
class RegistryTest : public ::testing::Test {
protected:
  // The members are built before SetUp runs, so dir_ already holds the temporary folder; the 1
  // replaces any FW_REGISTRY the environment had.
  void SetUp() override {
    file_ = (dir_ / "registry").string();
    setenv("FW_REGISTRY", file_.c_str(), 1);
  }
  // This also clears the paths that tests set themselves, so none of them carries over into the
  // next test.
  void TearDown() override { unsetenv("FW_REGISTRY"); }
  // Reads raw bytes so that a test can compare the whole file before and after a failed write.
  std::string FileText() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // temp_ must be declared before dir_, whose initializer calls temp_.Path().
  test::TempDir temp_;
  fs::path dir_ = temp_.Path();
  std::string file_;
};

TEST_F(RegistryTest, ValuesSurviveInTheFileAndKeysIgnoreCase) {
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Tarvos\\Database Engine", true));
    reg.WriteString("CONFIGFILE01", "/home/guest/nubo.cfg");
    reg.WriteString("", "the default value");
    reg.WriteString("Odd", "quote \" backslash \\ line\nbreak tab\t ünïcode");
    reg.WriteInteger("Count", -42);
    reg.WriteBool("Flag", true);
    // A relative path counts from the open key, so this makes the key "Database Engine\CFGUtils".
    ASSERT_TRUE(reg.OpenKey("CFGUtils", true));  // relative to the open key
    reg.WriteString("ODBCUtil1", "/usr/bin/odbcad");
  }
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // The leading '\' counts from the root, and a trailing '\' and different case still find the key
  // written above.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\tarvos\\database engine\\"));
  EXPECT_EQ(reg.ReadString("configfile01"), "/home/guest/nubo.cfg");
  EXPECT_EQ(reg.ReadString(""), "the default value");
  EXPECT_EQ(reg.ReadString("Odd"), "quote \" backslash \\ line\nbreak tab\t ünïcode");
  EXPECT_EQ(reg.ReadInteger("Count"), -42);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  // Names come back in the order they were made, with the default value "" among them.
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"CONFIGFILE01", "", "Odd", "Count", "Flag"}));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"CFGUtils"});
  EXPECT_TRUE(reg.KeyExists("CFGUtils"));

  // The other root holds nothing of it.
  TRegistry user;
  // A new object starts at HKEY_CURRENT_USER, so the same path under that root is missing.
  EXPECT_FALSE(user.OpenKey("Software\\Tarvos\\Database Engine", false));
}

TEST_F(RegistryTest, MissingKeysAndValuesReadAsDefaults) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Nowhere", false));
  EXPECT_EQ(reg.ReadString("X"), "");
  // An open with CanCreate false on a missing file must not create the file.
  EXPECT_FALSE(fs::exists(file_));  // reading never writes
  ASSERT_TRUE(reg.OpenKey("Software\\Here", true));
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadInteger("Missing"), 0);
  EXPECT_FALSE(reg.ReadBool("Missing"));
  EXPECT_FALSE(reg.ValueExists("Missing"));
  EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
}

TEST_F(RegistryTest, WrongTypeAndReadOnlyWritesRaise) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\T", true));
  reg.WriteInteger("N", 1);
  reg.WriteString("S", "x");
  EXPECT_THROW(reg.ReadString("N"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("S"), ERegistryException);
  // The same object reopens the key read only; the refused write leaves the stored value as it
  // was.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\T"));
  EXPECT_THROW(reg.WriteString("S", "y"), ERegistryException);
  EXPECT_EQ(reg.ReadString("S"), "x");
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\A\\B\\C", true));
  reg.WriteString("V", "1");
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", false));
  reg.WriteString("Keep", "k");
  reg.WriteString("Drop", "d");
  // Names are compared without case, and a second delete reports false because the value is
  // already gone.
  EXPECT_TRUE(reg.DeleteValue("drop"));
  EXPECT_FALSE(reg.DeleteValue("drop"));
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Keep"});

  // Relative to Software\A; removing B also removes C and its value V.
  EXPECT_TRUE(reg.DeleteKey("B"));  // with C below it
  EXPECT_FALSE(reg.KeyExists("\\Software\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\A"));
  EXPECT_FALSE(reg.DeleteKey("B"));
}

TEST_F(RegistryTest, AFailedWriteLeavesTheFileWhole) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\T", true));
  reg.WriteString("Name", "old");
  std::string before = FileText();
  ASSERT_FALSE(before.empty());

  // The temporary file cannot be made where a folder of its name stands.
  fs::create_directory(file_ + ".tmp" + std::to_string(getpid()));
  // The temporary file is the registry's name plus ".tmp" and this process's id, so the folder of
  // that name makes opening it fail; the message puts the operation and the value name before the
  // file and the system's reason.
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { reg.WriteString("Name", "new"); }),
            "Failed to set data for 'Name': cannot write the registry file " + file_ + ": Is a directory");
  // The folder is still there, so a second write fails in the same way.
  EXPECT_THROW(reg.WriteInteger("Other", 1), ERegistryException);
  EXPECT_EQ(FileText(), before);
  // The failed change is not kept in this object's copy either, and a new object that reads the
  // file agrees.
  EXPECT_EQ(reg.ReadString("Name"), "old");

  TRegistry again;
  ASSERT_TRUE(again.OpenKey("Software\\T", false));
  EXPECT_EQ(again.ReadString("Name"), "old");
}

// Temporary files of writes that were killed go at the next write; one that
// another program is writing, a newer one and other files stay.
TEST_F(RegistryTest, LeftoversOfKilledWritesAreRemoved) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\T", true));
  // Writes a cut-off registry text and sets both times to age seconds from now: -60 is older than
  // the registry file written above, +60 is newer.
  auto make = [&](const std::string& name, int age) {
    const std::string p = (dir_ / name).string();
    test::WriteBytes(p, "# velloria registry\n[HKEY_CURR");
    const timespec times[2] = {{::time(nullptr) + age, 0}, {::time(nullptr) + age, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    return p;
  };
  // Only old names of the form "registry.tmp" plus digits are removed; the newer one, the one
  // without digits and the one with another prefix must stay.
  make("registry.tmp4242", -60);
  make("registry.tmp77", -60);
  make("registry.tmp5", +60);
  make("registry.tmpx", -60);
  make("other.tmp42", -60);
  // An old leftover that holds a write lock, as a write under way would, must also stay.
  const int fd = ::open(make("registry.tmp31", -60).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock held {};
  held.l_type = F_WRLCK;
  // An open-file-description lock conflicts even with locks from the same process, so the
  // registry's own check here finds it held.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &held), 0);
  // This write is what triggers the cleanup.
  reg.WriteString("Name", "x");
  ::close(fd);
  EXPECT_FALSE(fs::exists(dir_ / "registry.tmp4242"));
  EXPECT_FALSE(fs::exists(dir_ / "registry.tmp77"));
  for (const char* kept : {"registry.tmp5", "registry.tmpx", "other.tmp42", "registry.tmp31"})
    EXPECT_TRUE(fs::exists(dir_ / kept)) << kept;
}

TEST_F(RegistryTest, AFileInAMissingFolderCannotBeWritten) {
  std::string missing = (dir_ / "no such folder" / "registry").string();
  setenv("FW_REGISTRY", missing.c_str(), 1);
  TRegistry reg;
  // Making the key needs a write, which fails, so OpenKey returns false instead of raising.
  EXPECT_FALSE(reg.OpenKey("Software\\T", true));  // a key that cannot be made does not open
  // The root needs no write, so it opens even though the file cannot be made.
  ASSERT_TRUE(reg.OpenKey("", false));              // the root always opens
  EXPECT_THROW(reg.WriteString("Name", "x"), ERegistryException);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(RegistryTest, AFileThatCannotBeReadOrWrittenIsNamedWithTheReason) {
  // A folder where the file should be: neither read as empty nor written over.
  fs::create_directory(file_);
  TRegistry reg;
  const std::string unreadable = "Cannot read the registry file " + file_ + ": Is a directory";
  // Opening with or without CanCreate, KeyExists and a TRegIniFile read all raise the read error
  // rather than treat the folder as an empty file.
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { reg.OpenKey("Software\\T", false); }), unreadable);
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { reg.OpenKey("Software\\T", true); }), unreadable);
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { reg.KeyExists("Software"); }), unreadable);
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { TRegIniFile("Software\\T").ReadString("S", "v", "default"); }), unreadable);
  EXPECT_TRUE(fs::is_directory(file_));

  // A file in a folder that is not there: read as empty, but not written.
  const std::string missing = (dir_ / "no such folder" / "registry").string();
  // The same object picks up the new file name on its next OpenKey.
  setenv("FW_REGISTRY", missing.c_str(), 1);
  ASSERT_TRUE(reg.OpenKey("", false));
  EXPECT_EQ(reg.ReadString("v"), "");
  EXPECT_EQ(ErrorOf<ERegistryException>([&] { reg.WriteString("v", "x"); }),
            "Failed to set data for 'v': cannot write the registry file " + missing + ": No such file or directory");
}

// A line the registry cannot read is neither read nor lost: it stays in the
// file as it stands through every rewrite, and is reported once, with the
// file, its line and what is wrong with it.
TEST_F(RegistryTest, DamagedLinesAreKeptAsTheyStandAndReportedOnce) {
  // Each pair is a line and the start of the reason its report must give; "" means the line must
  // not be reported, as with the value under the broken key line.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"# velloria registry", ""},
      {"\"orphan\"=sz:\"before any key\"", "a value before the first key"},
      {"[HKEY_CURRENT_USER\\Software\\App]", ""},
      {"\"good\"=sz:\"fine\"", ""},
      {"\"open\"=sz:\"no closing quote", "a quote is not closed"},
      {"\"big\"=dword:99999999999", "a number out of range"},
      {"\"trail\"=dword:12abc", "text after the number"},
      {"\"empty\"=dword:", "not a number"},
      {"\"esc\"=sz:\"bad \\xZZ escape\"", "an escape other than"},
      {"\"odd\"=sz:\"C:\\Program Files\"", "an escape other than"},
      {"\"after\"=sz:\"x\" junk", "text after the closing quote"},
      {"\"bin\"=hex:00,01", "a value of an unknown type"},
      {"\"neg\"=dword:-2147483648", ""},
      {"[HKEY_CURRENT_USER\\Software\\Broken", "a key line without its ']'"},
      {"\"under\"=sz:\"a value of the broken key\"", ""},
      {"[HKEY_CURRENT_USER\\Software\\App2]", ""},
      {"\"fine\"=dword:7", ""},
  };
  std::string text;
  // Each line ends in "\n", so entry i is line i + 1 of the file, which is how the reports count.
  for (const auto& [line, why] : lines) text += line + "\n";
  test::WriteBytes(file_, text);

  // The capture spans the read and two rewrites, so a report repeated by a rewrite would show up.
  testing::internal::CaptureStderr();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\App", false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"good", "neg"}));
  EXPECT_EQ(reg.ReadString("good"), "fine");
  EXPECT_EQ(reg.ReadInteger("neg"), -2147483648);
  EXPECT_FALSE(reg.ValueExists("big"));
  // The out-of-range line is read as nothing, so the value is missing and reads as 0.
  EXPECT_EQ(reg.ReadInteger("big"), 0);  // never wrapped or cut
  EXPECT_EQ(reg.ReadInteger("trail"), 0);
  reg.WriteString("added", "new");
  ASSERT_TRUE(reg.OpenKey("\\Software\\App2", false));
  reg.WriteInteger("more", 8);
  // The key line has no ']', so the key does not exist, although its lines stay in the file.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Broken"));
  const std::string reported = testing::internal::GetCapturedStderr();

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [line, why] = lines[i];
    EXPECT_NE(FileText().find(line + "\n"), std::string::npos) << line;
    const std::string where = file_ + ", line " + std::to_string(i + 1) + ": ";
    const std::size_t at = reported.find(where);
    if (why.empty()) {
      EXPECT_EQ(at, std::string::npos) << where;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << reported;
    EXPECT_EQ(reported.compare(at + where.size(), why.size(), why), 0) << reported.substr(at);
    // A second match after the first would mean the same line was reported twice.
    EXPECT_EQ(reported.find(where, at + 1), std::string::npos) << "reported twice: " << where;
  }
  // each line where it stood: the damaged value among its key's values
  EXPECT_LT(FileText().find("\"open\"=sz:"), FileText().find("[HKEY_CURRENT_USER\\Software\\Broken"));
  // The values written after parsing are also in the file, beside the kept damaged lines.
  EXPECT_NE(FileText().find("\"more\"=dword:8\n"), std::string::npos);
  EXPECT_NE(FileText().find("\"added\"=sz:\"new\"\n"), std::string::npos);
}

TEST_F(RegistryTest, IniFileSectionsAndStringValues) {
  {
    TRegIniFile ini("Software\\Tarvos\\Varkon\\1.0");
    ini.WriteInteger("DbXForm", "DbX.Left", 51);
    ini.WriteBool("DbXForm", "DbX.ToolBar", true);
    ini.WriteString("DbXForm", "DbX.TextFont", "1:Courier New:0:8");
    ini.WriteString("Other", "X", "y");
  }
  // The sections were written under the key in other case; the lookup ignores case.
  TRegIniFile ini("software\\tarvos\\varkon\\1.0");
  // Integers are stored as text, so ReadString sees "51".
  EXPECT_EQ(ini.ReadString("DbXForm", "DbX.Left", ""), "51");  // stored as text
  EXPECT_EQ(ini.ReadInteger("DbXForm", "DbX.Left", 0), 51);
  EXPECT_TRUE(ini.ReadBool("DbXForm", "DbX.ToolBar", false));
  EXPECT_EQ(ini.ReadString("DbXForm", "DbX.TextFont", ""), "1:Courier New:0:8");
  EXPECT_EQ(ini.ReadString("DbXForm", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("NoSection", "X", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadSection("DbXForm"),
            (std::vector<std::string>{"DbX.Left", "DbX.ToolBar", "DbX.TextFont"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DbXForm", "Other"}));

  // "0x1F" and "$1f" both read as hexadecimal 31, "0xFFFFFFFF" gives -1 as a 32-bit value, and "",
  // "abc", "12a", "0x" and an out-of-range decimal fall back to the default 99.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"17", 17},   {"-5", -5},         {"0x1F", 31}, {"$1f", 31}, {"0xFFFFFFFF", -1},
               {"", 99},     {"abc", 99},        {"12a", 99},  {"0x", 99},  {"99999999999", 99}};
  for (const auto& c : cases) {
    // Each round overwrites the same ident, so every read sees only its own case.
    ini.WriteString("Numbers", "N", c.text);
    EXPECT_EQ(ini.ReadInteger("Numbers", "N", 99), c.expected) << c.text;
  }
  // Any nonzero text reads as true, and "0" reads as false even when the default is true.
  ini.WriteString("Numbers", "B", "2");
  EXPECT_TRUE(ini.ReadBool("Numbers", "B", false));
  ini.WriteString("Numbers", "B", "0");
  EXPECT_FALSE(ini.ReadBool("Numbers", "B", true));

  // The whole subkey goes, leaving the two sections written earlier.
  ini.EraseSection("Numbers");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DbXForm", "Other"}));
  // With an ident, DeleteKey removes that single value, not the section.
  ini.DeleteKey("Other", "X");
  EXPECT_EQ(ini.ReadString("Other", "X", "gone"), "gone");
}

}  // namespace fw
