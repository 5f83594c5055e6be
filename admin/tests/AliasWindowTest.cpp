// The program's own window over real aliases: a configuration file, a
// registry and a unixODBC configuration of the test's own.
#include <gtest/gtest.h>

#include "CfgFiles.h"
#include "Database.h"
#include "DbEngErr.h"
#include "DbXCfg.h"
#include "DbXSettings.h"
#include "DbXUnits.h"
#include "Expldb.h"
#include "OdbcConfig.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UiTest.h"
#include "Varkon.h"

namespace dbx::testing {
namespace {

using namespace fw;

class AliasWindowTest : public test::UiTest {
protected:
  void SetUp() override {
    odbc.Driver("SQLite3 Test").SystemSource("Wedding", "SQLite3 Test").Write();
    env.Set("FW_REGISTRY", temp.File("registry"));
    TSession::SetConfigFileHook([file = active] { return file; });
    Session().Close();
    StartAdministratorUnits();
    {
      TConfigModeScope mode(Session(), cfmPersistent);
      Session().AddStandardAlias("Guests", temp.Path(), "KALMURE");
    }
    Session().SaveConfigFile();
    root = StartAdministrator();
    form = dynamic_cast<TDbExplorerForm*>(Application->MainForm());
    ASSERT_NE(form, nullptr);
    ShowActive(form);
    messages->Requests.clear();
  }
  void TearDown() override {
    messages->Answers = {IDNO};
    FinishAdministrator(root);
    delete DbEngineErrorDlg;
    Application->OnHelp = nullptr;
    ToolRegistryKey.clear();
    StopAdministratorUnits();
    Session().Close();
    Session().SetConfigMode(cfmAllModes);
    TSession::SetConfigFileHook(nullptr);
  }

  test::TempDir temp;
  test::OdbcConfig odbc;
  test::ScopedEnv env;
  std::string active = temp.File("nubo.cfg");
  TDbXVarkon* root = nullptr;
  TDbExplorerForm* form = nullptr;
};

// Opening an alias with the Open command shows what expanding it shows: the
// "Enter SQL" page, the open overlay, its contents read; closed again by
// either road, it shows a plus sign and expanding opens it again.
TEST_F(AliasWindowTest, OpeningByCommandShowsWhatExpandingShows) {
  TExploreObject* guests = root->FindPath("/Databases/Guests");
  ASSERT_NE(guests, nullptr);
  form->SetActiveObject(guests);
  TTreeNode* node = guests->TreeNode;
  ASSERT_NE(node, nullptr);
  struct TLook {
    bool open, sqlPage, overlay, read, plus;
    bool operator==(const TLook&) const = default;
  };
  auto look = [&] {
    return TLook{guests->IsActive(), form->TabSQL->TabVisible(), node->OverlayIndex() == 0,
                 guests->Children().Loaded(), node->HasChildren()};
  };
  const TLook open{true, true, true, true, false}, closed{false, false, false, false, true};
  ASSERT_EQ(look(), closed);

  form->PMOpenCloseClick(nullptr);
  EXPECT_EQ(look(), open) << "opened by command";
  form->PMOpenCloseClick(nullptr);
  EXPECT_EQ(look(), closed) << "closed by command";
  node->Expand(false);
  EXPECT_EQ(look(), open) << "expanded";
  form->PMOpenCloseClick(nullptr);
  EXPECT_EQ(look(), closed) << "closed by command";
  form->PMOpenCloseClick(nullptr);
  EXPECT_EQ(look(), open) << "opened by command again";
}

}  // namespace
}  // namespace dbx::testing
