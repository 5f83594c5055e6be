// The seating file without a window: its bytes, round trips, damaged files
// and a save that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "ChildProcess.h"
#include "SeatingFile.h"
#include "TempDir.h"

namespace ostrel::test {
namespace {

using fw::test::ReadBytes;

TSeatingTree TwoTables() {
  TSeatingTree t;
  t.UseIcons = true;
  t.FontName = "MS Sans Serif";
  t.FontSize = 8;
  t.Nodes = {{0, 0, 0, "Table # 1"},
             {1, -1, 0, "John Lee - Fish"},
             {1, 1, 7, "Ann Lee"},
             {0, 0, 0, "Table # 2"},
             {1, 4, 12, "Tom Hill"}};
  return t;
}

// The expected text has seven header lines before the nodes: Use Icons, a second setting, the font
// name, the font size, two more settings and the node count 5. Each number line ends in a blank
// before CR LF, the font name line does not, and each node line holds level, state icon, node icon
// and text.
TEST(SeatingFile, ExactBytesOfASmallTree) {
  EXPECT_EQ(SeatingFileText(TwoTables()),
            "1 \r\n"
            "0 \r\n"
            "MS Sans Serif\r\n"
            "8 \r\n"
            "0 \r\n"
            "0 \r\n"
            "5 \r\n"
            "0 0 0 Table # 1\r\n"
            "1 -1 0 John Lee - Fish\r\n"
            "1 1 7 Ann Lee\r\n"
            "0 0 0 Table # 2\r\n"
            "1 4 12 Tom Hill\r\n");
}

// Covers every state and node icon in range, blanks inside and at both ends of a text, an overlong
// text, non-ASCII UTF-8, a third level and an empty text, all of which must come back equal.
TEST(SeatingFile, RoundTripThroughTheFile) {
  fw::test::TempDir dir;
  TSeatingTree t;
  t.UseIcons = false;
  t.OnlyRSVP = true;
  t.FontName = "DejaVu Sans";
  t.FontSize = 14;
  t.Bold = true;
  t.Italic = false;
  t.Nodes.push_back({0, -1, 0, "Table # 0"});
  for (int s = MinStateIcon; s <= MaxStateIcon; ++s) t.Nodes.push_back({1, s, 0, "state " + std::to_string(s)});
  for (int i = MinNodeIcon; i <= MaxNodeIcon; ++i) t.Nodes.push_back({1, -1, i, "icon " + std::to_string(i)});
  t.Nodes.push_back({0, 0, 0, "  two  blanks  and a tail "});
  t.Nodes.push_back({1, 5, 3, std::string(3000, 'x') + " end"});  // far past any line buffer
  t.Nodes.push_back({2, 2, 6, "Zoë Ångström – Ørsted 渡辺"});   // a third level, as a drag can make
  t.Nodes.push_back({1, -1, 0, ""});                             // an empty text

  const std::string path = dir.Path() + "/Seating.dat";
  ASSERT_TRUE(WriteSeatingFile(path, t));
  TSeatingTree back;
  std::string error;
  ASSERT_EQ(ReadSeatingFile(path, back, error), TSeatingRead::Ok) << error;
  EXPECT_EQ(back, t);
  // The file on disk must hold exactly the formatted text, so the write adds no bytes of its own.
  EXPECT_EQ(ReadBytes(path), SeatingFileText(t));
}

TEST(SeatingFile, LineEndsAndTrailingBlankLinesLoad) {
  const std::string crlf = SeatingFileText(TwoTables());
  // Replaces each CR LF pair with the given ending; the extra ++i skips the LF of the pair, so "8
  // \r\n" with "\n" becomes "8 \n".
  auto replaced = [&](const std::string& by) {
    std::string s;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
      if (crlf.compare(i, 2, "\r\n") == 0) {
        s += by;
        ++i;
      } else {
        s += crlf[i];
      }
    }
    return s;
  };
  // The variants are LF only, CR only, an extra empty line, an extra line of blanks, and a last
  // line without its line end; each must give the same tree.
  const std::string variants[] = {replaced("\n"), replaced("\r"), crlf + "\r\n", crlf + "\r\n  \r\n",
                                  crlf.substr(0, crlf.size() - 2)};
  for (const std::string& bytes : variants) {
    TSeatingTree t;
    std::string error;
    EXPECT_TRUE(ParseSeatingFile(bytes, t, error)) << error;
    EXPECT_EQ(t, TwoTables());
  }
  // An editor that takes away trailing blanks leaves a node without text.
  TSeatingTree t;
  std::string error;
  ASSERT_TRUE(ParseSeatingFile("0 \n0 \nArial\n10 \n0 \n0 \n2 \n0 0 0\n1 -1 0\n", t, error)) << error;
  ASSERT_EQ(t.Nodes.size(), 2u);
  // The three numbers still fill level 1 and state icon -1 when nothing follows the node icon.
  EXPECT_EQ(t.Nodes[1], (TSeatingNode{1, -1, 0, ""}));
}

TEST(SeatingFile, DamagedFilesAreRefusedAndLeaveTheTreeAlone) {
  const std::string header = "1 \r\n0 \r\nArial\r\n10 \r\n1 \r\n0 \r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;  // part of the message
  } cases[] = {
      {"empty", "", "Seating.dat Not Found"},
      {"blank first line", "\r\n0 \r\n", "Seating.dat Not Found"},
      {"short header", "1 \r\n0 \r\nArial\r\n", "Line 4: the file ends"},
      {"option not a number", "x \r\n0 \r\nArial\r\n10 \r\n0 \r\n0 \r\n0 \r\n", "Line 1: the Use Icons setting \"x\""},
      {"font size not a number", "1 \r\n0 \r\nArial\r\nten \r\n0 \r\n0 \r\n0 \r\n", "Line 4: the font size"},
      {"font size out of range", "1 \r\n0 \r\nArial\r\n99999 \r\n0 \r\n0 \r\n0 \r\n", "Line 4: the font size 99999"},
      {"node count not a number", header + "two \r\n", "Line 7: the number of nodes"},
      {"node count too high", header + "3 \r\n0 0 0 T\r\n1 0 0 a\r\n", "Line 7: the file says 3 nodes but holds 2"},
      {"node count too low", header + "1 \r\n0 0 0 T\r\n1 0 0 a\r\n", "Line 7: the file says 1 nodes but holds 2"},
      {"level not a number", header + "1 \r\nL 0 0 T\r\n", "Line 8: the level \"L\""},
      {"negative level", header + "1 \r\n-1 0 0 T\r\n", "Line 8: the level -1 is below 0"},
      {"state icon too high", header + "1 \r\n0 10 0 T\r\n", "Line 8: the state icon 10 is not one of -1 to 9"},
      {"state icon too low", header + "1 \r\n0 -2 0 T\r\n", "Line 8: the state icon -2"},
      {"node icon too high", header + "1 \r\n0 0 13 T\r\n", "Line 8: the node icon 13 is not one of -1 to 12"},
      {"two numbers", header + "1 \r\n0 0\r\n", "Line 8: a node line needs"},
      {"one number", header + "1 \r\n0\r\n", "Line 8: a node line needs"},
      {"two blanks", header + "1 \r\n0  0 0 T\r\n", "Line 8: the state icon \"\""},
      {"person first", header + "2 \r\n1 0 0 a\r\n0 0 0 T\r\n", "Line 8: a person comes before any table"},
      {"binary garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "\r\n\x89PNG\r\n", "Line 1"},
      {"control bytes in a text", header + "1 \r\n0 0 0 T\x01\x02\r\n", "Line 8: the line holds characters"},
      {"not UTF-8", header + "1 \r\n0 0 0 Caf\xe9\r\n", "Line 8: the line holds characters"},
  };
  // Each case starts from the two-table tree and must leave it equal, so a refused parse may not
  // fill the tree part way.
  for (const Case& c : cases) {
    TSeatingTree t = TwoTables();
    std::string error;
    EXPECT_FALSE(ParseSeatingFile(c.bytes, t, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(t, TwoTables()) << c.name;
  }
}

TEST(SeatingFile, MissingAndUnreadableFiles) {
  fw::test::TempDir dir;
  TSeatingTree t;
  std::string error;
  // A missing file and a path that exists but cannot be read as a file are told apart: a directory
  // at the name gives Unreadable, not NotFound.
  EXPECT_EQ(ReadSeatingFile(dir.Path() + "/Seating.dat", t, error), TSeatingRead::NotFound);
  ASSERT_EQ(mkdir((dir.Path() + "/Seating.dat").c_str(), 0755), 0);
  EXPECT_EQ(ReadSeatingFile(dir.Path() + "/Seating.dat", t, error), TSeatingRead::Unreadable);
}

TEST(SeatingFile, AFailedSaveKeepsTheOldFileWhole) {
  fw::test::TempDir dir;
  const std::string path = dir.Path() + "/Seating.dat";
  ASSERT_TRUE(WriteSeatingFile(path, TwoTables()));
  const std::string before = ReadBytes(path);
  // The temporary file cannot be made where a directory of its name stands.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
  TSeatingTree other;
  other.FontName = "Other";
  EXPECT_FALSE(WriteSeatingFile(path, other));
  EXPECT_EQ(ReadBytes(path), before);
  rmdir(temp.c_str());
  // Nothing is left beside the file after a save that did not fail either.
  ASSERT_TRUE(WriteSeatingFile(path, other));
  struct stat st;
  // After a good save, stat on the temporary name must fail, so nothing is left beside the file.
  EXPECT_NE(stat(temp.c_str(), &st), 0);
}

// A disk that fills up: the save fails, the old file stays whole and nothing
// is left beside it; once space is freed the save goes through. The test
// needs a small file system of its own.
TEST(SeatingFile, ASaveOnAFullDiskKeepsTheOldFileAndGoesOnWhenFreed) {
  fw::test::TempDir dir;
  const std::string disk = dir.Path() + "/disk", path = disk + "/Seating.dat";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  // The work runs in a child process, and only its result string comes back, so a mount or a full
  // disk does not reach the test process.
  auto said = fw::test::InChild([&]() -> std::string {
    if (!fw::test::MountOwnFileSystem(disk, "size=256k")) return "no file system of its own";
    if (!WriteSeatingFile(path, TwoTables())) return "the first save failed";
    const std::string before = ReadBytes(path);
    FILE* filler = std::fopen((disk + "/Filler").c_str(), "wb");
    std::string block(4096, 'x');
    // Writing 4096-byte blocks and flushing each one makes the full disk show up at a write; the
    // loop stops at the first short write or failed flush.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    TSeatingTree big = TwoTables();
    // Two thousand extra guests make the new file larger than the space left after filling.
    for (int i = 0; i < 2000; ++i) big.Nodes.push_back({1, -1, 0, "Guest number " + std::to_string(i)});
    std::string out = WriteSeatingFile(path, big) ? "saved when full\n" : "refused when full\n";
    out += ReadBytes(path) == before ? "old file whole\n" : "old file changed\n";
    // Counts the entries on the small disk; "2 files" means only Seating.dat and Filler, with no
    // temporary left behind.
    out += std::to_string(std::distance(std::filesystem::directory_iterator(disk), {})) + " files\n";
    std::remove((disk + "/Filler").c_str());
    TSeatingTree back;
    std::string error;
    // With the filler removed, the big tree must save and read back equal.
    out += WriteSeatingFile(path, big) && ReadSeatingFile(path, back, error) == TSeatingRead::Ok && back == big
               ? "saved when freed\n"
               : "not saved when freed\n";
    return out;
  });
  ASSERT_TRUE(said.has_value());
  // Skips instead of failing when the machine does not let the child mount its own file system.
  if (*said == "no file system of its own") GTEST_SKIP() << "this machine lets the test mount no file system";
  EXPECT_EQ(*said, "refused when full\nold file whole\n2 files\nsaved when freed\n");
}

// Damaged copies of a sound file: every one is either read or refused with a
// message; none may crash or read out of bounds (the sanitizer build checks).
TEST(SeatingFile, MutatedFilesNeverCrashTheReader) {
  const std::string good = SeatingFileText(TwoTables());
  // A fixed seed makes every run try the same 4000 damaged files.
  std::mt19937 random(20240611);
  // The alphabet mixes digits, minus, blank, line ends, tab, a letter and two bytes that are not
  // valid UTF-8; sizeof - 1 leaves out the closing NUL.
  const char alphabet[] = "0123456789- \r\n\t$xA\xff\x80";
  for (int round = 0; round < 4000; ++round) {
    std::string s = good;
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      // On an empty string the position is 0, so the insert still works and the resize keeps it
      // empty.
      const std::size_t at = s.empty() ? 0 : random() % s.size();
      // The four edits are overwrite one byte, insert one byte, erase 1 to 8 bytes, or cut the
      // file at the position.
      switch (random() % 4) {
        case 0:
          if (!s.empty()) s[at] = alphabet[random() % (sizeof alphabet - 1)];
          break;
        case 1: s.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
        case 2:
          if (!s.empty()) s.erase(at, 1 + random() % 8);
          break;
        case 3: s.resize(at); break;
      }
    }
    TSeatingTree t;
    std::string error;
    // A refusal must always come with a message.
    if (!ParseSeatingFile(s, t, error)) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // Any tree that is accepted keeps level at 0 or above and both icons within their ranges.
    for (const TSeatingNode& n : t.Nodes) {
      ASSERT_GE(n.Level, 0);
      ASSERT_TRUE(n.StateIndex >= MinStateIcon && n.StateIndex <= MaxStateIcon);
      ASSERT_TRUE(n.ImageIndex >= MinNodeIcon && n.ImageIndex <= MaxNodeIcon);
    }
    if (!t.Nodes.empty()) {
      // An accepted tree starts with a level-0 node, matching the refusal of a person before any
      // table.
      ASSERT_EQ(t.Nodes.front().Level, 0);
    }
  }
}

}  // namespace
}  // namespace ostrel::test
