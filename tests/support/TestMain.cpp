// The main of every test program. Under CTest the launcher gives a program
// its folders (fw_test); run directly, the program makes a temporary folder
// of its own for them and removes it at the end, so that no test writes into
// the user's settings folder, which also holds the registry and the engine's
// configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestFolders {
public:
  TestFolders() {
    if (!Given("FW_TEST_TMP")) {
      std::string pattern = (std::filesystem::temp_directory_path() / "fw-test-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
      }
      made_ = pattern;
      ::setenv("FW_TEST_TMP", pattern.c_str(), 1);
    }
    // The registry's file, unless FW_REGISTRY names another, lies in the settings folder.
    if (!Given("FW_SETTINGS_DIR"))
      ::setenv("FW_SETTINGS_DIR", (std::filesystem::path(std::getenv("FW_TEST_TMP")) / "settings").c_str(), 1);
    // The tests with widgets need no display, as under the launcher.
    if (!Given("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ~TestFolders() {
    std::error_code ec;
    if (!made_.empty()) std::filesystem::remove_all(made_, ec);
  }
  TestFolders(const TestFolders&) = delete;
  TestFolders& operator=(const TestFolders&) = delete;

private:
  static bool Given(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  }
  std::filesystem::path made_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestFolders folders;
  return RUN_ALL_TESTS();
}
