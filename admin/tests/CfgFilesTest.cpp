// Configuration files from the action menu, over the program's own window,
// a real engine and configuration files in a temporary folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <cstdio>

#include "AdminFixtures.h"
#include "CfgFiles.h"
#include "Database.h"
#include "DbEngErr.h"
#include "DbXCfg.h"
#include "DbXSettings.h"
#include "DbXUnits.h"
#include "EngineLib.h"
#include "Expldb.h"
#include "Files.h"
#include "NuboDataSet.h"
#include "Registry.h"
#include "ScopedEnv.h"
#include "Scope.h"
#include "TempDir.h"
#include "UiTest.h"
#include "Varkon.h"

namespace dbx::testing {
namespace {

using namespace fw;
using Texts = std::vector<std::string>;

// The main window's caption is this prefix, with its two trailing spaces, followed by the path of
// the active configuration file.
constexpr char kPrefix[] = "Nubo Administrator  ";

// Builds a configuration text the engine accepts: the header macro, one standard alias with a
// path, then the trailer macro.
std::string ConfigWithAlias(const std::string& alias) {
  return std::string(ORVEX_CFG_FILE_HEADER) + "\n[\\DATABASES\\" + alias +
         "\\DB INFO]\nTYPE=STANDARD\nPATH=/home/guest\n" ORVEX_CFG_FILE_TRAILER "\n";
}

// A dialog answer choosing the file.
std::function<bool(TDialogRequest&)> Pick(const std::string& file, std::function<void()> meanwhile = {}) {
  // The dialog answer runs the optional callback first, so a test can look at the program's state
  // while the dialog is open, then fills in the file name and accepts.
  return [file, meanwhile](TDialogRequest& request) {
    if (meanwhile) meanwhile();
    request.Values["FileName"] = file;
    return true;
  };
}

class CfgFilesTest : public AdminWindowTest {
protected:
  // The configuration is saved before the window starts so the active file exists on disk, and
  // startup messages are dropped so each test sees only its own.
  void SetUp() override {
    StartUnits();
    Session().SaveConfigFile();
    StartWindow();
    messages->Requests.clear();
  }

  Texts Told() const {
    Texts texts;
    for (const TMessageRequest& r : messages->Requests) texts.push_back(r.Text);
    return texts;
  }
  // An alias counts as present once the explorer tree holds a node for it under /Databases.
  bool HasAlias(const std::string& name) { return root->FindPath("/Databases/" + name) != nullptr; }
};

TEST_F(CfgFilesTest, OpenAsksAgainAfterAnInvalidFileThenMakesTheChosenOneActive) {
  const std::string junk = temp.File("junk.cfg");
  test::WriteBytes(junk, "not a configuration\n");
  ForceDirectories(temp.File("Gäste"));
  const std::string other = temp.File("Gäste/zweite.cfg");
  test::WriteBytes(other, ConfigWithAlias("Guests"));
  ASSERT_EQ(form->Caption(), kPrefix + configFile);
  ASSERT_FALSE(HasAlias("Guests"));

  std::string captionMeanwhile;
  messages->DialogAnswers = {Pick(junk), Pick(other, [&] { captionMeanwhile = form->Caption(); })};
  // The first answer picks the invalid file and the second the valid one, so the action must
  // reject the first and open the dialog again.
  TRAOpenConfigFile().Execute(*root);

  EXPECT_EQ(Told(), Texts{"Invalid configuration file."});
  EXPECT_EQ(messages->Requests[0].HelpContext, 4006);
  // The caption captured during the second dialog proves the rejected file never became active.
  EXPECT_EQ(captionMeanwhile, kPrefix + configFile) << "the invalid file changed nothing";
  EXPECT_EQ(form->Caption(), kPrefix + other);
  EXPECT_EQ(CurrentConfigFile(), other);
  EXPECT_TRUE(HasAlias("Guests")) << "the trees were rebuilt from the new file";
  ASSERT_EQ(messages->Dialogs.size(), 2u);
  const auto& asked = messages->Dialogs[0];
  EXPECT_EQ(asked.Values.at("InitialDir"), temp.Path());
  EXPECT_EQ(asked.Values.at("Filter"), "Configuration files (*.CFG)|*.CFG");
  EXPECT_EQ(asked.HelpContext, 4020);
  // The open dialog starts in the folder of the active file, filters on .CFG, and only accepts
  // existing files.
  EXPECT_NE(asked.Values.at("Options").find("ofFileMustExist"), std::string::npos);
}

TEST_F(CfgFilesTest, AnotherProgramHoldingTheEngineKeepsTheFileButTheTreesAreRebuilt) {
  const std::string other = temp.File("other.cfg");
  test::WriteBytes(other, ConfigWithAlias("Guests"));
  const std::string ready = temp.File("ready");
  // A helper process holds the active configuration open and writes "ready" to a file once it
  // holds it.
  FILE* holder = ::popen((std::string(CFG_HOLDER) + " '" + configFile + "' > '" + ready + "'").c_str(), "w");
  ASSERT_NE(holder, nullptr);
  TScopeExit release([holder] { ::pclose(holder); });
  // Polls for up to 1000 tries of 10 ms, about ten seconds, for the helper to signal; the scope
  // guard closes the pipe, releasing the helper, when the test ends.
  for (int i = 0; i < 1000 && test::ReadBytes(ready).empty(); ++i) ::usleep(10000);
  ASSERT_EQ(test::ReadBytes(ready), "ready\n");
  // No selection: the rebuild selects the first node again.
  TTreeView* tree = form->CurrentTree();
  ASSERT_NE(tree, nullptr);
  // With the selection cleared, a rebuild is seen by its selecting the first node again.
  tree->SetSelected(nullptr);

  // Activation returns 0 when the engine is held elsewhere and keeps the old file, but the trees
  // are still rebuilt.
  EXPECT_EQ(ActivateConfigFile(other), 0);
  EXPECT_EQ(Told(), Texts{"Unable to open configuration file until all other Nubo applications are closed."});
  EXPECT_EQ(messages->Requests[0].HelpContext, 4007);
  EXPECT_EQ(form->Caption(), kPrefix + configFile);
  EXPECT_FALSE(HasAlias("Guests"));
  EXPECT_EQ(tree->Selected(), tree->Items()->GetFirstNode()) << "the trees were rebuilt all the same";
}

TEST_F(CfgFilesTest, MergeAddsTheFileOrLeavesTheConfigurationAsItWas) {
  const std::string other = temp.File("other.cfg");
  test::WriteBytes(other, ConfigWithAlias("Guests"));
  const std::string junk = temp.File("junk.cfg");
  // This text has no trailer, so the engine rejects it as invalid.
  test::WriteBytes(junk, std::string(ORVEX_CFG_FILE_HEADER) + "\n[\\DATABASES\\Cut\\DB INFO]\nTYPE=STANDARD\n");
  const std::string before = test::ReadBytes(configFile);

  // The first answer confirms the irreversible merge and the second closes the error box; the
  // second dialog gets a null answer.
  messages->Answers = {mrOk, mrOk};
  messages->DialogAnswers = {Pick(junk), nullptr};
  TRAMergeConfigFile().Execute(*root);
  EXPECT_EQ(Told(), (Texts{"Merge cannot be undone.  Continue?", "Invalid configuration file."}));
  EXPECT_EQ(messages->Dialogs.size(), 2u) << "the dialog came back";
  // A rejected merge leaves the active file unchanged on disk, byte for byte.
  EXPECT_EQ(test::ReadBytes(configFile), before) << "byte for byte";

  // A file that opens but does not merge (an alias of a driver there is
  // none of): nothing of it is taken, and the save after the failure writes
  // the configuration as it was.
  const std::string unknown = temp.File("unknown.cfg");
  test::WriteBytes(unknown, std::string(ORVEX_CFG_FILE_HEADER) +
                                "\n[\\DATABASES\\Garden\\DB INFO]\nTYPE=STANDARD\n"
                                "[\\DATABASES\\Broken\\DB INFO]\nTYPE=NOSUCH\n" ORVEX_CFG_FILE_TRAILER "\n");
  messages->Requests.clear();
  messages->Answers = {mrOk, mrOk};
  messages->DialogAnswers = {Pick(unknown)};
  TRAMergeConfigFile().Execute(*root);
  EXPECT_EQ(Told(), (Texts{"Merge cannot be undone.  Continue?", "Merge failed."}));
  EXPECT_EQ(messages->Requests.back().HelpContext, 4010);
  // Here the dialog count only rises by one, showing a failed merge is not retried with a new
  // file.
  EXPECT_EQ(messages->Dialogs.size(), 3u) << "a failed merge does not ask again";
  EXPECT_FALSE(HasAlias("Garden"));
  EXPECT_EQ(test::ReadBytes(configFile), before) << "byte for byte";

  messages->Requests.clear();
  // Cancelling the confirmation merges nothing, though a file answer is queued.
  messages->Answers = {mrCancel};
  messages->DialogAnswers = {Pick(other)};
  TRAMergeConfigFile().Execute(*root);
  EXPECT_EQ(Told(), Texts{"Merge cannot be undone.  Continue?"});
  EXPECT_FALSE(HasAlias("Guests"));

  messages->Requests.clear();
  messages->Answers = {mrOk, mrOk};
  messages->DialogAnswers = {Pick(other)};
  TRAMergeConfigFile().Execute(*root);
  EXPECT_EQ(Told(), (Texts{"Merge cannot be undone.  Continue?", "Merge successful."}));
  EXPECT_TRUE(HasAlias("Guests"));
  EXPECT_NE(test::ReadBytes(configFile).find("Guests"), std::string::npos) << "saved to the active file";
  // A successful merge saves into the active file and keeps it as the caption.
  EXPECT_EQ(form->Caption(), kPrefix + configFile) << "a merge keeps the active file";
}

TEST_F(CfgFilesTest, SaveAsWritesTheNamedFileAndMakesItActive) {
  struct {
    const char* typed;
    const char* active;
  } cases[] = {{"name", "name.CFG"}, {"x.cfg", "x.cfg"}, {"Ölkarte.Cfg", "Ölkarte.Cfg"}, {"a.b", "a.b.CFG"}};
  for (const auto& c : cases) {
    messages->DialogAnswers = {Pick(temp.File(c.typed))};
    TRASaveAsConfigFile().Execute(*root);
    EXPECT_EQ(form->Caption(), kPrefix + temp.File(c.active)) << c.typed;
    // Each saved file must start with the configuration header.
    EXPECT_EQ(test::ReadBytes(temp.File(c.active)).rfind(ORVEX_CFG_FILE_HEADER, 0), 0u) << c.typed;
  }
  EXPECT_EQ(messages->Dialogs.back().HelpContext, 4022);
  EXPECT_EQ(Told(), Texts{});

  // A save that fails over an older configuration file of that name: the
  // old file must not become active as if it held this configuration.
  const std::string old = temp.File(std::string(246, 'o') + ".cfg");  // no room for a temporary name
  test::WriteBytes(old, ConfigWithAlias("Stale"));
  const std::string caption = form->Caption();
  messages->Answers = {mrYes};  // replace it
  messages->DialogAnswers = {Pick(old)};
  // The failed save throws, and neither the caption nor the old file's alias changes.
  EXPECT_THROW(TRASaveAsConfigFile().Execute(*root), EDBEngineError);
  EXPECT_EQ(form->Caption(), caption);
  EXPECT_FALSE(HasAlias("Stale"));
}

// A configuration file the engine cannot write holds nobody: an edit whose
// Apply failed stays pending and Exit asks about it, and saving it fails
// aloud; Save As and Open tell of the old file and go on; a merge that
// could not be saved is not made.
TEST_F(CfgFilesTest, AFileThatCannotBeWrittenKeepsNobodyInIt) {
  {
    // The alias is added in persistent mode so it is written to the file and shows in the tree.
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().AddStandardAlias("Guests", temp.Path(), "KALMURE");
  }
  Session().SaveConfigFile();
  TExploreObject* guests = root->FindPath("/Databases/Guests");
  ASSERT_NE(guests, nullptr);
  TRestoreScope plainErrors(Application->OnException, TExceptionEvent{});  // errors as message boxes
  const std::string other = temp.File("other.cfg");
  test::WriteBytes(other, ConfigWithAlias("Garden"));
  // The engine's message keeps the end of a long path.
  auto toldOfTheFile = [this](const std::string& file) {
    // Only the file name is searched, since the engine's message may shorten a long path from its
    // start.
    return !Told().empty() && Told().back().find(ExtractFileName(file)) != std::string::npos;
  };
  {
    test::UnwritableFile unwritable(configFile);
    ShowActive(form);
    form->SetActiveObject(guests);
    guests->SetPropertyText("PATH", temp.File("elsewhere"));
    messages->Answers = {mrOk};
    // The Apply fails on the unwritable file and throws, leaving the alias modified and the save
    // button enabled.
    EXPECT_THROW(form->PMSaveClick(nullptr), EDBEngineError);
    ASSERT_EQ(guests->EditState(), esModified);
    EXPECT_TRUE(form->SBSave->Enabled()) << "to be applied again";
    messages->Requests.clear();

    messages->Answers = {mrYes};
    // Answering yes to saving all edits fails again, so closing is refused after the save question
    // and the engine's message about the file.
    EXPECT_FALSE(form->CloseQuery()) << "Exit with an edit that could not be saved";
    ASSERT_EQ(Told().size(), 2u);
    EXPECT_EQ(Told()[0], "Save all edits to " + form->Caption() + "?");
    EXPECT_TRUE(toldOfTheFile(configFile)) << Told().back();
    EXPECT_EQ(guests->EditState(), esModified);
    messages->Requests.clear();
    messages->Answers = {mrNo};
    // Answering no lets the window close and drops the pending edit, so the path returns to its
    // saved value.
    EXPECT_TRUE(form->CloseQuery()) << "its edits dropped on the user's word";
    EXPECT_EQ(guests->GetPropertyText("PATH"), temp.Path());

    messages->Requests.clear();
    messages->Answers = {mrOk};
    messages->DialogAnswers = {Pick(other)};
    TRAMergeConfigFile().Execute(*root);
    EXPECT_EQ(Told().front(), "Merge cannot be undone.  Continue?");
    EXPECT_EQ(Told().size(), 2u);
    // With the active file unwritable, the merge tells of that file after the confirmation and
    // leaves the alias out.
    EXPECT_TRUE(toldOfTheFile(configFile));
    EXPECT_FALSE(HasAlias("Garden")) << "not merged";

    const std::string copy = temp.File("copy.cfg");
    messages->Requests.clear();
    messages->DialogAnswers = {Pick(copy)};
    TRASaveAsConfigFile().Execute(*root);
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(toldOfTheFile(configFile));
    // Save As reports the old file once, yet the new copy becomes active.
    EXPECT_EQ(form->Caption(), kPrefix + copy);
  }
  // Open from a file that cannot be written.
  test::UnwritableFile unwritable(CurrentConfigFile());
  messages->Requests.clear();
  messages->DialogAnswers = {Pick(other)};
  TRAOpenConfigFile().Execute(*root);
  EXPECT_EQ(Told().size(), 1u);
  EXPECT_TRUE(toldOfTheFile(temp.File("copy.cfg")));
  EXPECT_EQ(form->Caption(), kPrefix + other);
  EXPECT_TRUE(HasAlias("Garden"));
}

TEST_F(CfgFilesTest, OptionsAreOfferedWhileNoAliasIsOpenAndChangeTheViewModes) {
  TRASaveOption options;
  TDatabases* databases = FindDatabasesNode();
  // The options action is enabled while the alias list is not loaded yet.
  EXPECT_EQ(options.GetState(*root), asEnabled) << "an unloaded alias list counts as none open";
  {
    TConfigModeScope mode(Session(), TConfigModes{cfmPersistent});
    Session().AddStandardAlias("Guests", temp.Path(), "KALMURE");
  }
  databases->Refresh();
  databases->Children().Load();
  auto* guests = dynamic_cast<TDb*>(databases->FindAliasNode("Guests"));
  ASSERT_NE(guests, nullptr);
  // Opening an alias disables the options action and closing it enables it again.
  guests->Open();
  EXPECT_EQ(options.GetState(*databases), asDisabled);
  guests->Close();
  EXPECT_EQ(options.GetState(*databases), asEnabled);

  // The zero-delay timer fires inside the modal loop of the options form. It checks the defaults
  // (32-bit only, all three view modes), then picks 16-and-32-bit, drops the session mode and
  // accepts.
  QTimer::singleShot(0, [] {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TSaveOptionForm*>(Screen->Forms(i)); f && f->Visible()) {
        EXPECT_TRUE(f->Rad32only->Checked());
        EXPECT_TRUE(f->ChkSession->Checked() && f->ChkPersistent->Checked() && f->ChkVirtual->Checked());
        f->Rad16and32->SetChecked(true);
        f->ChkSession->SetChecked(false);
        f->SetModalResult(mrOk);
      }
  });
  options.Execute(*root);
  EXPECT_TRUE(GetSaveForWin31());
  EXPECT_EQ(GetViewModes(), TConfigModes({cfmPersistent, cfmVirtual}));
  // The chosen view modes are applied to a freshly built databases node, showing the trees were
  // rebuilt.
  EXPECT_EQ(FindDatabasesNode()->ViewModes(), TConfigModes({cfmPersistent, cfmVirtual})) << "the trees were rebuilt";
}

}  // namespace
}  // namespace dbx::testing
