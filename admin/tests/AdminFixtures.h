// Fixtures of the administrator's tests over a real engine: the test's own
// configuration file, registry and unixODBC configuration, the units started
// and stopped around each test; with the explorer's tree, or the main window.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Database.h"
#include "DbEngErr.h"
#include "DbExplif.h"
#include "DbXCtrl.h"
#include "DbXSettings.h"
#include "DbXUnits.h"
#include "Dbexplfm.h"
#include "OdbcConfig.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UiTest.h"
#include "Varkon.h"

namespace dbx::testing {

class AdminEngineTest : public fw::test::UiTest {
protected:
  // After the test has written its unixODBC configuration and set what else
  // it needs in env.
  void StartUnits() {
    env.Set("FW_REGISTRY", temp.File("registry"));
    fw::TSession::SetConfigFileHook([file = configFile] { return file; });
    fw::Session().Close();
    StartAdministratorUnits();
  }
  void StopUnits() {
    StopAdministratorUnits();
    fw::Session().Close();
    fw::Session().SetConfigMode(fw::cfmAllModes);
    fw::TSession::SetConfigFileHook(nullptr);
  }

  fw::test::TempDir temp;
  fw::test::OdbcConfig odbc;
  fw::test::ScopedEnv env;
  std::string configFile = temp.File("nubo.cfg");
};

// The explorer's tree over the engine, without a window.
class AdminTreeTest : public AdminEngineTest {
protected:
  void SetUp() override {
    StartUnits();
    root = TExploreObject::Create<TDbXRoot>(nullptr);
  }
  void TearDown() override {
    root->Release(lsReleased);
    StopUnits();
  }

  TExploreObject* Node(const std::string& path) {
    TExploreObject* node = root->FindPath(path);
    EXPECT_NE(node, nullptr) << path;
    return node;
  }
  // A persistent alias of the driver, with the driver's options.
  TExploreObject* PersistentAlias(const std::string& alias, const std::string& driver) {
    {
      fw::TConfigModeScope scope(fw::Session(), fw::TConfigModes{fw::cfmPersistent});
      fw::TStringList params;
      fw::Session().GetDriverParams(driver, &params);
      fw::Session().AddAlias(alias, driver, &params);
    }
    return Node("/Databases/" + alias);
  }

  TDbXRoot* root = nullptr;
};

// The administrator's main window over the engine.
class AdminWindowTest : public AdminEngineTest {
protected:
  void StartWindow() {
    root = StartAdministrator();
    form = dynamic_cast<TDbExplorerForm*>(fw::Application->MainForm());
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    messages->Answers = {fw::IDNO};
    FinishAdministrator(root);
    delete DbEngineErrorDlg;
    fw::Application->OnHelp = nullptr;
    ToolRegistryKey.clear();
    StopUnits();
  }

  TDbXVarkon* root = nullptr;
  TDbExplorerForm* form = nullptr;
};

}  // namespace dbx::testing
