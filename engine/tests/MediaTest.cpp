// Tables on media that refuse writing: a read-only one, side files the user
// may not read, a disk that fills up. Each runs in a child process with a
// file system of its own where the test may mount one; where it may not, a
// folder and files that the child, as an ordinary user, may not write stand
// in for the read-only medium.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "EngineTest.h"
#include "StatementTest.h"

using namespace enginetest;

namespace {

// The code of a result, its message, and the end of its text from the
// table's name on, where the name stays when a long path is cut.
std::string Said(OrvexResult r, const std::string& name) {
  std::string text = Text(r);
  std::size_t at = text.find(name);
  if (r == ORVEX_OK || at == std::string::npos) return std::to_string(r) + " " + text;
  return std::to_string(r) + " " + text.substr(0, text.find(": ")) + " | " + text.substr(at);
}

std::string Ints(Cursor& c) {
  std::string out;
  for (std::int32_t v : c.Ints(1)) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

void Post(hOrvexDb db, const char* table, std::int32_t no) {
  Cursor c(db, table);
  auto rec = c.NewRecord();
  c.Put(rec, 1, no);
  c.Append(rec);
}

}  // namespace

TEST_F(EngineTest, ATableOnAReadOnlyMediumIsReadAsItStands) {
  const std::string media = Path("media");
  ::mkdir(media.c_str(), 0755);
  auto said = fw::test::InChild([&]() -> std::string {
    bool mounted = fw::test::MountOwnFileSystem(media, "size=8m");
    hOrvexDb here = 0;
    E().OpenDatabase(media.c_str(), nullptr, &here);
    for (const char* name : {"Plain", "Changes", "Lost"}) {
      CreateTable(here, name, {{"No", ORVEX_FT_INTEGER}}, {{"", {1}, true}});
      Post(here, name, 1);
      Post(here, name, 2);
    }
    // a program killed with changes in the WAL: its WAL and shared memory stay
    for (const char* name : {"Changes", "Lost"})
      fw::test::InChild([&]() -> std::string {
        hOrvexCursor c = 0;
        E().OpenTable(here, name, nullptr, nullptr, 0, 0, &c);
        std::vector<std::uint8_t> rec(64);
        E().InitRecord(c, rec.data());
        std::int32_t no = 3;
        E().PutField(c, 1, rec.data(), &no);
        E().AppendRecord(c, rec.data());
        ::_exit(0);  // and no close
      });
    std::remove((media + "/Lost.db-shm").c_str());
    std::string out = mounted ? "medium\n" : "folder\n";
    if (mounted) {
      if (!fw::test::RemountReadOnly(media)) return "remount failed";
    } else {
      // the stand-in: nothing in the folder may be written by the child
      for (const char* file : {"Plain.db", "Changes.db", "Changes.db-wal", "Changes.db-shm", "Lost.db", "Lost.db-wal"})
        ::chmod((media + "/" + file).c_str(), 0444);
      ::chmod(media.c_str(), 0555);
      if (!fw::test::DropPrivileges()) return "cannot drop privileges";
    }
    {
      Cursor plain(here, "Plain", nullptr, ORVEX_OPEN_READONLY);
      out += "plain read-only: " + Said(plain.result, "Plain.db") + " " + (plain.ok() ? Ints(plain) : "") + "\n";
      Cursor changes(here, "Changes", nullptr, ORVEX_OPEN_READONLY);
      out += "changes read-only: " + Said(changes.result, "Changes.db") + " " + (changes.ok() ? Ints(changes) : "") +
             "\n";
    }
    Cursor lost(here, "Lost", nullptr, ORVEX_OPEN_READONLY);
    out += "lost read-only: " + Said(lost.result, "Lost.db") + "\n";
    Cursor writing(here, "Plain");
    out += "plain read-write: " + Said(writing.result, "Plain.db") + "\n";
    Stmt s(here);
    hOrvexCursor c = 0;
    OrvexResult r = s.Prepare("SELECT No FROM Plain ORDER BY No");
    if (r == ORVEX_OK) r = s.Exec(c);
    std::uint32_t n = 0;
    if (c) E().GetRecordCount(c, &n);
    out += "select: " + Said(r, "Plain.db") + " " + std::to_string(n) + "\n";
    if (c) E().CloseCursor(&c);
    return out;
  });
  ASSERT_TRUE(said.has_value());
  std::string how = said->substr(0, said->find('\n'));
  const std::string why = how == "medium" ? "the medium is read-only" : "its folder cannot be written";
  const std::string denied = std::to_string(ORVEX_ERR_ACCESS) + " Access to the file denied | ";
  EXPECT_EQ(*said, how + "\n"
                   "plain read-only: 0 No error 1,2\n"
                   "changes read-only: 0 No error 1,2,3\n"
                   "lost read-only: " + denied + "Lost.db-wal: " + why +
                   ", and the changes this file holds cannot be read there\n"
                   "plain read-write: " + denied + "Plain.db: " + why + "; open the table read-only\n"
                   "select: 0 No error 2\n");
}

// A WAL or shared-memory file that the user may not read, beside a table he
// may: the refusal names that file, not the table's.
TEST_F(EngineTest, AnUnreadableSideFileIsTheOneNamed) {
  char folder[] = "/tmp/side-files-XXXXXX";  // reachable by an ordinary user, as the test's folder may not be
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string place = folder;
  ::chmod(folder, 0777);
  hOrvexDb there = 0;
  ASSERT_OK(E().OpenDatabase(folder, nullptr, &there));
  ASSERT_OK(CreateTable(there, "Side", {{"No", ORVEX_FT_INTEGER}}));
  E().CloseDatabase(&there);
  ::chmod((place + "/Side.db").c_str(), 0666);
  for (const char* side : {"-wal", "-shm"}) {
    SCOPED_TRACE(side);
    const std::string file = place + "/Side.db" + side;
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0));
    auto said = fw::test::InChild([&]() -> std::string {
      if (!fw::test::DropPrivileges()) return "cannot drop privileges";
      hOrvexDb user = 0;
      E().OpenDatabase(place.c_str(), nullptr, &user);
      hOrvexCursor c = 0;
      return Said(E().OpenTable(user, "Side", nullptr, nullptr, ORVEX_OPEN_READONLY, 0, &c), "Side.db");
    });
    ::unlink(file.c_str());
    EXPECT_EQ(said.value_or("no answer"),
              std::to_string(ORVEX_ERR_ACCESS) + " Access to the file denied | Side.db" + side);
  }
  std::string cleanup = "rm -rf '" + place + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// A disk that fills up: posts and the configuration file are refused with
// "Disk full", what they had stays whole, and work goes on once space is
// freed. It needs a small file system of its own: nothing else stands in
// for one that is full.
TEST_F(EngineTest, ADiskThatFillsUpRefusesWritesKeepsWhatItHadAndGoesOnWhenFreed) {
  const std::string disk = Path("disk");
  ::mkdir(disk.c_str(), 0755);
  constexpr std::uint32_t kMemo = 32 * 1024;
  auto said = fw::test::InChild([&]() -> std::string {
    if (!fw::test::MountOwnFileSystem(disk, "size=1m")) return "no file system of its own";
    auto fill = [&](const std::string& name, std::size_t most) {
      int fd = ::open((disk + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      std::string block(4096, 'x');
      for (std::size_t n = 0; n < most && ::write(fd, block.data(), block.size()) == 4096; n += block.size()) {
      }
      ::close(fd);
    };
    fill("Filler", 256 * 1024);
    hOrvexDb here = 0;
    E().OpenDatabase(disk.c_str(), nullptr, &here);
    CreateTable(here, "Full", {{"No", ORVEX_FT_INTEGER}, {"Memo", ORVEX_FT_MEMO}}, {{"", {1}, true}});
    const std::string cfg = disk + "/Keep.cfg";
    std::string out = "config: " + Said(E().SaveConfigFile(0, cfg.c_str(), -1), "Keep.cfg") + "\n";
    const std::string before = fw::test::ReadBytes(cfg);
    Cursor c(here, "Full");
    std::string memo(kMemo, 'm');
    auto post = [&](std::int32_t no) {
      auto rec = c.NewRecord();
      c.Put(rec, 1, no);
      E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READWRITE);
      E().PutBlob(c.h, rec.data(), 2, 0, kMemo, memo.data());
      OrvexResult r = c.Append(rec);
      E().FreeBlob(c.h, rec.data(), 2);
      return r;
    };
    std::int32_t posted = 0;
    OrvexResult r = ORVEX_OK;
    while (posted < 100 && (r = post(posted + 1)) == ORVEX_OK) ++posted;
    out += "post when full: " + Said(r, "Full.db") + "\n";
    fill("Rest", SIZE_MAX);  // not a byte left
    out += "post again: " + Said(post(posted + 1), "Full.db") + "\n";
    out += "create when full: " + Said(CreateTable(here, "New", {{"No", ORVEX_FT_INTEGER}}), "New.db") + ", " +
           std::to_string(std::distance(std::filesystem::directory_iterator(disk), {})) + " files\n";
    out += "config when full: " + Said(E().SaveConfigFile(0, cfg.c_str(), -1), "Keep.cfg") + "\n";
    out += std::string("config kept: ") + (fw::test::ReadBytes(cfg) == before ? "yes" : "no") + "\n";
    auto whole = [&] {
      std::uint32_t n = 0, good = 0;
      auto rec = c.NewRecord();
      E().SetToBegin(c.h);
      while (c.Next(rec) == ORVEX_OK) {
        ++n;
        std::uint32_t size = 0;
        E().OpenBlob(c.h, rec.data(), 2, ORVEX_BLOB_READONLY);
        E().GetBlobSize(c.h, rec.data(), 2, &size);
        E().FreeBlob(c.h, rec.data(), 2);
        good += c.Get<std::int32_t>(rec, 1) == static_cast<std::int32_t>(n) && size == kMemo;
      }
      return std::string(n == good ? "whole" : "damaged");
    };
    out += "records: " + std::string(posted > 0 ? "some, " : "none, ") + whole() + "\n";
    ::unlink((disk + "/Filler").c_str());
    ::unlink((disk + "/Rest").c_str());
    out += "post when freed: " + Said(post(posted + 1), "Full.db") + "\n";
    out += "config when freed: " + Said(E().SaveConfigFile(0, cfg.c_str(), -1), "Keep.cfg") + "\n";
    out += "records then: " + std::to_string(c.Count() - static_cast<std::uint32_t>(posted)) + " more, " + whole() +
           ", " + Sqlite3(disk + "/Full.db", "PRAGMA quick_check;") + "\n";
    return out;
  });
  ASSERT_TRUE(said.has_value());
  if (*said == "no file system of its own") GTEST_SKIP() << "this machine lets the test mount no file system";
  const std::string full = std::to_string(ORVEX_ERR_DISKFULL) + " Disk full | ";
  EXPECT_EQ(*said, "config: 0 No error\n"
                   "post when full: " + full + "Full.db\n"
                   "post again: " + full + "Full.db\n"
                   "create when full: " + full + "New.db, 6 files\n"
                   "config when full: " + full + "Keep.cfg\n"
                   "config kept: yes\n"
                   "records: some, whole\n"
                   "post when freed: 0 No error\n"
                   "config when freed: 0 No error\n"
                   "records then: 1 more, whole, ok\n");
}
