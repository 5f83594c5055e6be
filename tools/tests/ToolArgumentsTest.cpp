// Every tool as a user runs it with a word it does not take: "--help" gives
// its usage and does nothing else, an unknown option is refused, and neither
// is ever taken for a name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace {

struct ToolRun {
  int Status = -1;
  std::string Output;  // standard output alone
};

ToolRun RunTool(const std::string& tool, const std::string& args, const std::string& folder) {
  // A tool that took the word for a name might run until it is killed.
  const std::string command = "cd '" + folder + "' && timeout 20 '" + tool + "' " + args + " 2>/dev/null </dev/null";
  ToolRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) r.Output += buffer;
  const int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ToolArguments, HelpGivesTheUsageAndAnUnknownOptionIsRefused) {
  std::istringstream tools(TOOLS);
  int seen = 0;
  for (std::string tool; std::getline(tools, tool, '|');) {
    ++seen;
    const std::string name = std::filesystem::path(tool).filename().string();
    SCOPED_TRACE(name);
    fw::test::TempDir dir;
    const ToolRun help = RunTool(tool, "--help", dir.Path());
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Output.rfind("usage: " + name, 0), 0u) << help.Output;
    EXPECT_EQ(RunTool(tool, "--no-such-option", dir.Path()).Status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "something was written";
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
