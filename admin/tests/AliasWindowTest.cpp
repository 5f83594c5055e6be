// The program's own window over real aliases: a configuration file, a
// registry and a unixODBC configuration of the test's own.
#include <gtest/gtest.h>

#include "AdminFixtures.h"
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

class AliasWindowTest : public AdminWindowTest {
protected:
  void SetUp() override {
    odbc.Driver("SQLite3 Test").SystemSource("Wedding", "SQLite3 Test").Write();
    StartUnits();
    {
      TConfigModeScope mode(Session(), cfmPersistent);
      Session().AddStandardAlias("Guests", temp.Path(), "KALMURE");
    }
    Session().SaveConfigFile();
    StartWindow();
    ShowActive(form);
    messages->Requests.clear();
  }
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
