// What the engine tests share: a fresh database directory per test, table
// creation from short descriptions, and a cursor wrapper that reads and
// writes fields of a record buffer. Every call goes through the framework's
// loader, so the loader is under test too.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EngineLib.h"
#include "OrvexApi.h"
#include "TempDir.h"

namespace enginetest {

// Every helper below reaches the engine through this one accessor, so the tests use the same
// loaded library object the framework's loader hands out.
inline fw::TEngineLib& E() { return fw::Engine(); }

inline std::string Text(OrvexResult r) { return E().ErrorText(r); }

// The expression is evaluated once into r_, so a call with side effects runs only once; on failure
// the message carries the engine's text for the code. Being an ASSERT, it returns from the
// enclosing function, which must return void.
#define ASSERT_OK(expr)                                      \
  do {                                                       \
    OrvexResult r_ = (expr);                                 \
    ASSERT_EQ(r_, ORVEX_OK) << ::enginetest::Text(r_);       \
  } while (0)
// Same as ASSERT_OK, but the test goes on after a failure.
#define EXPECT_OK(expr)                                      \
  do {                                                       \
    OrvexResult r_ = (expr);                                 \
    EXPECT_EQ(r_, ORVEX_OK) << ::enginetest::Text(r_);       \
  } while (0)

// Field numbers elsewhere count from 1 in this order: the first FieldSpec is field 1, as
// IndexSpec::fields and Cursor::Field expect.
struct FieldSpec {
  const char* name;
  std::uint16_t type;
  std::uint16_t size = 0;
  std::uint16_t decimals = 0;
  bool required = false;
};

struct IndexSpec {
  const char* name;
  std::vector<std::uint16_t> fields;
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool caseInsensitive = false;
};

inline OrvexResult CreateTable(hOrvexDb db, const std::string& name, const std::vector<FieldSpec>& fields,
                               const std::vector<IndexSpec>& indexes = {},
                               const std::vector<OrvexVchkDesc>& checks = {}, const char* driver = "",
                               std::uint16_t protectedFlag = 0, std::uint16_t overwrite = 0) {
  OrvexTableDesc t{};
  // t is value-initialised and strncpy copies at most size - 1 bytes, so a name that is too long
  // is cut short but stays NUL-terminated.
  std::strncpy(t.name, name.c_str(), sizeof t.name - 1);
  std::strncpy(t.driverType, driver, sizeof t.driverType - 1);
  t.protectedFlag = protectedFlag;
  std::vector<OrvexFieldDesc> fd;
  for (const FieldSpec& f : fields) {
    OrvexFieldDesc d{};
    std::strncpy(d.name, f.name, sizeof d.name - 1);
    d.type = f.type;
    d.size = f.size;
    d.decimals = f.decimals;
    d.required = f.required;
    fd.push_back(d);
  }
  std::vector<OrvexIndexDesc> xd;
  for (const IndexSpec& x : indexes) {
    OrvexIndexDesc d{};
    std::strncpy(d.name, x.name, sizeof d.name - 1);
    d.fieldCount = static_cast<std::uint16_t>(x.fields.size());
    // Only the first ORVEX_MAX_INDEX_FIELDS field numbers are copied into the fixed array.
    for (std::size_t k = 0; k < x.fields.size() && k < ORVEX_MAX_INDEX_FIELDS; ++k) d.fields[k] = x.fields[k];
    d.primary = x.primary;
    d.unique = x.unique;
    d.descending = x.descending;
    d.caseInsensitive = x.caseInsensitive;
    xd.push_back(d);
  }
  // An empty vector passes a count of 0 alongside its data().
  return E().CreateTable(db, &t, static_cast<std::uint16_t>(fd.size()), fd.data(),
                         static_cast<std::uint16_t>(xd.size()), xd.data(), static_cast<std::uint16_t>(checks.size()),
                         checks.data(), overwrite);
}

// The validity check of an INTEGER field: its minimum, maximum and default.
inline OrvexVchkDesc IntCheck(std::uint16_t fieldNo, std::int32_t lo, std::int32_t hi, std::int32_t def) {
  // Each value is copied as 4 raw bytes in host order; IntCheck(2, 0, 100, 10) limits field 2 to
  // 0..100 with default 10.
  OrvexVchkDesc v{};
  v.fieldNo = fieldNo;
  v.hasMin = v.hasMax = v.hasDefault = 1;
  std::memcpy(v.minValue, &lo, 4);
  std::memcpy(v.maxValue, &hi, 4);
  std::memcpy(v.defaultValue, &def, 4);
  return v;
}

// A cursor with its record buffer layout.
class Cursor {
public:
  Cursor() = default;
  Cursor(hOrvexDb db, const std::string& table, const char* index = nullptr,
         std::uint16_t openMode = ORVEX_OPEN_READWRITE, std::uint16_t share = ORVEX_SHARE_SHARED) {
    // On failure result keeps the code, h stays 0 and props and fields stay empty, so callers
    // check ok() before NewRecord or Field.
    result = E().OpenTable(db, table.c_str(), nullptr, index, openMode, share, &h);
    if (result != ORVEX_OK) return;
    E().GetCursorProps(h, &props);
    fields.resize(props.fieldCount);
    E().GetFieldDescs(h, props.fieldCount, fields.data());
  }
  ~Cursor() {
    if (h) E().CloseCursor(&h);
  }
  // Copies would share h and close the same cursor twice.
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  bool ok() const { return result == ORVEX_OK; }
  std::vector<std::uint8_t> NewRecord() {
    std::vector<std::uint8_t> rec(props.recordSize);
    E().InitRecord(h, rec.data());
    return rec;
  }
  // no is counted from 1; no = 0 wraps to a huge index, so at() throws std::out_of_range for it as
  // for any number past fieldCount.
  const OrvexFieldDesc& Field(std::uint16_t no) const { return fields.at(no - 1u); }

  // The address of v is handed over, so T must be the field's own storage type, such as
  // std::int32_t for an INTEGER field.
  template <typename T>
  OrvexResult Put(std::vector<std::uint8_t>& rec, std::uint16_t no, T v) {
    return E().PutField(h, no, rec.data(), &v);
  }
  OrvexResult PutStr(std::vector<std::uint8_t>& rec, std::uint16_t no, const std::string& s) {
    return E().PutField(h, no, rec.data(), s.c_str());
  }
  OrvexResult PutBlank(std::vector<std::uint8_t>& rec, std::uint16_t no) {
    return E().PutField(h, no, rec.data(), nullptr);
  }
  template <typename T>
  T Get(const std::vector<std::uint8_t>& rec, std::uint16_t no) {
    // The buffer is sized by the field's length and zero-filled, and GetField's result is not
    // checked, so a failed read answers T{}.
    std::vector<std::uint8_t> v(Field(no).length);
    E().GetField(h, no, rec.data(), v.data(), nullptr);
    T out{};
    std::memcpy(&out, v.data(), sizeof out);
    return out;
  }
  std::string Str(const std::vector<std::uint8_t>& rec, std::uint16_t no) {
    std::vector<char> v(Field(no).length);
    E().GetField(h, no, rec.data(), v.data(), nullptr);
    // The text ends at the first NUL inside the field's length; a failed read gives "".
    return v.data();
  }
  bool Blank(const std::vector<std::uint8_t>& rec, std::uint16_t no) {
    std::uint16_t b = 0;
    // A null value buffer asks only for the blank flag.
    E().GetField(h, no, rec.data(), nullptr, &b);
    return b != 0;
  }
  OrvexResult Append(std::vector<std::uint8_t>& rec) { return E().AppendRecord(h, rec.data()); }
  OrvexResult Next(std::vector<std::uint8_t>& rec) { return E().GetNextRecord(h, 0, rec.data(), nullptr); }
  OrvexResult Prior(std::vector<std::uint8_t>& rec) { return E().GetPriorRecord(h, 0, rec.data(), nullptr); }
  OrvexResult Current(std::vector<std::uint8_t>& rec) { return E().GetRecord(h, 0, rec.data(), nullptr); }
  std::uint32_t Count() {
    std::uint32_t n = 0;
    // n starts at 0, so a failed call counts as an empty table.
    E().GetRecordCount(h, &n);
    return n;
  }
  // Every record's value of an integer field, from the beginning.
  std::vector<std::int32_t> Ints(std::uint16_t no) {
    std::vector<std::int32_t> out;
    // Rewinds the cursor, so its position afterwards is past the last record; the loop stops at
    // EOF or at the first error, which silently shortens the list.
    E().SetToBegin(h);
    std::vector<std::uint8_t> rec(props.recordSize);
    while (Next(rec) == ORVEX_OK) out.push_back(Get<std::int32_t>(rec, no));
    return out;
  }
  std::vector<std::string> Strs(std::uint16_t no) {
    std::vector<std::string> out;
    E().SetToBegin(h);
    std::vector<std::uint8_t> rec(props.recordSize);
    while (Next(rec) == ORVEX_OK) out.push_back(Str(rec, no));
    return out;
  }

  hOrvexCursor h = 0;
  OrvexResult result = ORVEX_OK;
  OrvexCursorProps props{};
  std::vector<OrvexFieldDesc> fields;
};

class EngineTest : public ::testing::Test {
public:
  // If the open fails the test stops here with db still 0, so TearDown skips the close.
  void SetUp() override { ASSERT_OK(E().OpenDatabase(dir.c_str(), nullptr, &db)); }
  void TearDown() override {
    if (db) E().CloseDatabase(&db);
  }
  std::string Path(const std::string& file) const { return dir + "/" + file; }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Opens a table and reads every record; the first failure, or ORVEX_OK.
  OrvexResult OpenAndScan(const std::string& name) {
    Cursor t(db, name);
    if (!t.ok()) return t.result;
    auto rec = t.NewRecord();
    OrvexResult r;
    while ((r = t.Next(rec)) == ORVEX_OK) {
    }
    // EOF is the normal end of the scan, so it maps to ORVEX_OK; any other code is passed back.
    return r == ORVEX_ERR_EOF ? ORVEX_OK : r;
  }

  fw::test::TempDir temp;
  // Members initialise in declaration order, so temp exists before dir reads its path.
  std::string dir = temp.Path();
  hOrvexDb db = 0;
};

// Runs work in a child process that reports each step it completes with
// ReportStep; kills the child once it reported at least steps of them, and
// answers the last step it reported (those written before the kill too).
inline void ReportStep(int out, std::int32_t step) {
  // A short write ends the child with status 5 rather than letting it go on unreported.
  if (::write(out, &step, sizeof step) != sizeof step) ::_exit(5);
}

// Example: with steps = 3 and a child that reported 1, 2, 3, 4, the parent stops reading at 3,
// kills it, then drains the pipe and answers 4. If the child exits before reaching steps, read
// hits end of file and its last report is answered. Answers -1 when pipe or fork fails.
inline std::int32_t KillAfterSteps(std::int32_t steps, const std::function<void(int out)>& work) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(pipefd[0]);
    work(pipefd[1]);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  // A child that reports nothing gives 0.
  std::int32_t last = 0, n = 0;
  while (last < steps && ::read(pipefd[0], &n, sizeof n) == sizeof n) last = n;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  while (::read(pipefd[0], &n, sizeof n) == sizeof n) last = n;
  ::close(pipefd[0]);
  return last;
}

// Runs SQL through the sqlite3 program, another process; its output, or
// "failed: ..." when it stops on an error.
inline std::string Sqlite3(const std::string& file, const std::string& sql) {
  std::string script = file + ".sql";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    // ".bail on" makes sqlite3 stop at the first error and exit non-zero, which pclose's status
    // reflects below.
    std::fputs((".bail on\n" + sql + "\n").c_str(), f);
    std::fclose(f);
  }
  std::string out;
  // 2>&1 puts sqlite3's error messages into out, so a failure's text follows "failed: ".
  FILE* p = ::popen(("sqlite3 '" + file + "' < '" + script + "' 2>&1").c_str(), "r");
  if (!p) return "failed: no sqlite3";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  int status = ::pclose(p);
  // Only one trailing newline is removed.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return status == 0 ? out : "failed: " + out;
}

// Days of a date, day 1 being 0001-01-01.
inline std::int32_t Day(int y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of a year; January and February belong
  // to the year before.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The unsigned -3u wraps, so months from March map to 0..9 and January and February, adding 9,
  // to 10 and 11.
  const unsigned doy = (153 * (static_cast<unsigned>(m) + (m > 2 ? -3u : 9u)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for Day(1, 1, 1): y = 0, era = 0, doy = 306, doe = 306, giving 306 - 719468 + 719163 =
  // 1.
  return era * 146097 + static_cast<int>(doe) - 719468 + 719163;
}

}  // namespace enginetest
