/*
 * Builds the explorer's "Configuration" branch: a driver branch split into native and ODBC
 * drivers, and a system branch with INIT and date, time and number format leaves. Each leaf reads
 * its options from the session's configuration as NAME=value lines and turns them into properties.
 * Nodes are filled on demand by LoadChildren and LoadProperties. DoApply, DoCreate and DoDelete
 * write back through the session, usually inside a TConfigModeScope set to the persistent mode and
 * between a TConfigWrites that is told which driver, section or alias it covers and is committed
 * after the session call. Shared routines keep the view modes and save format in an engine
 * registry key, rebuild the trees after a mode change and close or delete aliases before a driver
 * goes.
 */
#include "DbXCfg.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Dbexplfm.h"
#include "DbXCtrl.h"
#include "Dialogs.h"
#include "EngineLib.h"
#include "Expldb.h"
#include "Library.h"
#include "NewDriver.h"
#include "NuboDataSet.h"
#include "Registry.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

using namespace fw;

namespace dbx {

FW_IMPLEMENT_CLASS(TCfgEO)
FW_IMPLEMENT_CLASS(TConfig)
FW_IMPLEMENT_CLASS(TDrivers)
FW_IMPLEMENT_CLASS(TNatDrivers)
FW_IMPLEMENT_CLASS(TODBCDrivers)
FW_IMPLEMENT_CLASS(TSystem)
FW_IMPLEMENT_CLASS(TSys)
FW_IMPLEMENT_CLASS(TSysInit)
FW_IMPLEMENT_CLASS(TFormats)
FW_IMPLEMENT_CLASS(TSysEmbedded)
FW_IMPLEMENT_CLASS(TSysDate)
FW_IMPLEMENT_CLASS(TSysTime)
FW_IMPLEMENT_CLASS(TSysNumber)
FW_IMPLEMENT_CLASS(TDriver)
FW_IMPLEMENT_CLASS(TODBCDriver)
FW_IMPLEMENT_CLASS(TVirtualDriver)
FW_IMPLEMENT_CLASS(TDriverIdentity)
FW_IMPLEMENT_CLASS(TSystemIdentity)
FW_IMPLEMENT_CLASS(TDriverProperty)
FW_IMPLEMENT_CLASS(TSystemProperty)

namespace {

// Help contexts of the administrator's help file.
constexpr int kHelpOdbcNotInstalled = 4000;
constexpr int kHelpApplyChanges = 4001;
constexpr int kHelpSaveDatabases = 4002;
constexpr int kHelpCloseDatabases = 4003;
constexpr int kHelpDeleteAliases = 4004;
constexpr int kHelpCannotClose = 4005;
constexpr int kHelpNewDriver = 4015;
constexpr int kHelpOdbcDriver = 4039;

// Desktop drivers keep their second option group under TABLE CREATE rather than DB OPEN; see
// TDriver::LoadProperties and TDriverProperty::GetDescription. The match is exact and
// case-sensitive.
bool IsDesktopDriver(const std::string& driver) {
  return driver == "KALMURE" || driver == "ZENTOR" || driver == "FOXPRO";
}

// Linear search with an exact, case-sensitive match: "SYBASE" returns its pair's value, while
// "sybase" or a driver not in the table returns 0.
int NativeDriverHelp(const std::string& driver) {
  static const std::pair<const char*, int> kHelp[] = {
      {"KALMURE", 4032}, {"ZENTOR", 4031},   {"FOXPRO", 4031}, {"ORACLE", 4034},   {"CORVANE", 4037},
      {"SYBASE", 4033},  {"INFORMIX", 4035}, {"DB2", 4038},    {"MSSQL", 4036},    {"MSACCESS", 4042},
  };
  for (const auto& [name, help] : kHelp)
    if (driver == name) return help;
  return 0;
}

// The set that the "Databases" node holds; the registry's while there is none.
TConfigModes CurrentViewModes() {
  if (TDatabases* databases = FindDatabasesNode()) return databases->ViewModes();
  return GetViewModes();
}

}  // namespace

// Null when the root is not a TDbXForm, so callers must check; RebuildTrees does.
TDbExplorerForm* MainWindow() {
  auto* root = dynamic_cast<TDbXForm*>(GetDbXRoot());
  return root ? root->Form() : nullptr;
}

namespace {

// The session's lists are of lines; these are the lines as texts.
std::vector<std::string> LinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

std::vector<std::string> DriverNames() {
  TStringList names;
  Session().GetDriverNames(&names);
  return LinesOf(names);
}

// Callers pass a path holding a %s and the section that fills it, e.g. "\\SYSTEM\\%s" with "INIT".
// Sorting is optional so a caller can keep the configuration's own order.
std::vector<std::string> ConfigLines(const std::string& path, const std::string& section, bool sorted) {
  TStringList lines;
  Session().GetConfigParams(path, section, &lines);
  if (sorted) lines.Sort();
  return LinesOf(lines);
}

// Every property as NAME=value, an empty value too: writes keep empty options.
std::unique_ptr<TStringList> NameValueList(TEProperties& properties) {
  auto list = std::make_unique<TStringList>();
  for (int i = 0; i < properties.Count(); ++i) {
    TEProperty* property = properties.Property(i);
    list->Add(property->Name() + "=" + property->GetText(0));
  }
  return list;
}

// Edits to write: properties changed, and no rename waiting.
bool HasOptionEdits(TExploreObject& node) {
  return node.Properties().PendingCount() > 0 || !node.SavedName().empty();
}

void SaveConfiguration() { Session().SaveConfigFile(); }

// The path and option go to the engine in its native encoding and the text comes back converted.
// The zeroed buffer and the bounded strnlen keep an unterminated description inside the buffer.
// found tells a missing description apart from an empty one.
std::string OptionDescription(const std::string& path, const std::string& option, bool& found) {
  char desc[ORVEX_OPTION_DESC_SIZE] = {};
  found = OptionDescribed(
      Engine().GetOptionDesc(0, NativeFromAnsi(0, path).c_str(), NativeFromAnsi(0, option).c_str(), desc));
  if (!found) return {};
  return NativeToAnsi(std::string_view(desc, strnlen(desc, sizeof desc)));
}

// The first of the paths that describes the option; empty when none does.
std::string DescribeOption(const std::vector<std::string>& paths, const std::string& option) {
  // Order decides: the first path that describes the option wins, e.g. a driver's INIT before its
  // DB OPEN.
  for (const std::string& path : paths) {
    bool found = false;
    std::string text = OptionDescription(path, option, found);
    if (found) return text;
  }
  return {};
}

void MakeLeaf(TExploreObject& node, std::uint16_t operations) {
  // A leaf's children count as loaded (and there are none); it can make a
  // sibling where its parent can make children.
  node.Children().Load();
  TExploreObject* parent = node.Parent();
  // Example: a leaf given opModify|opApply|opCancel under a parent that declares opNew gets all
  // four, so a leaf can start a sibling; TODBCDriver::DoCreate forwards to its parent for this.
  bool parentNew = parent && (parent->DeclaredOperations() & opNew);
  node.SetAttributes(parentNew ? static_cast<std::uint16_t>(operations | opNew) : operations);
}

void MakeReadOnly(TEProperty& property) {
  // Only the editable flag is removed; every other attribute the property already had stays.
  property.SetAttributeWord(static_cast<std::uint16_t>((property.Attributes() - TEPropertyAttributes(paEditable)).ToBits()));
}

template <typename T>
T* MakeNode(TExploreObject* parent, const std::string& name, int help = 0) {
  // Every node made here gets its name and help context straight after creation; help defaults to
  // 0.
  T* node = TExploreObject::Create<T>(parent);
  node->SetName(name);
  node->HelpContext = help;
  return node;
}

// The new-driver dialog; false when it was not confirmed.
bool AskNewDriver(TNewDriverChoice& choice, int help) {
  // The unique_ptr frees the dialog on every return, a cancel included.
  std::unique_ptr<TNewDriverForm> dialog(NewForm<TNewDriverForm>(Application));
  dialog->SetHelpContext(help);
  if (dialog->ShowModal() != mrOk) return false;
  choice.Name = dialog->DriverName->Text();
  choice.OdbcDriver = dialog->ComboODBCDriver->Text();
  TListBox* sources = dialog->ListDSN;
  // Only selected data sources are kept, in list order; CreateDriver later makes one alias for
  // each.
  for (int i = 0; i < sources->Items()->Count(); ++i)
    if (sources->Selected(i)) choice.DataSources.push_back(sources->Items()->Strings(i));
  return true;
}

}  // namespace

// ---------------------------------------------------------------- TCfgEO

void TCfgEO::Init(TExploreObject* parent) {
  TExploreObject::Init(parent);
  // Apply and cancel only; subclasses overwrite this after calling the base.
  SetAttributes(opApply | opCancel);
}

void TCfgEO::DoApply() {
  if (EditState() == esModified && HasOptionEdits(*this)) {
    // The writes object is told the section before the change and committed after it.
    TConfigWrites writes(cfmPersistent);
    if (SavedName().empty()) {
      auto list = NameValueList(Properties());
      const std::string path = Name() == "INIT" ? "\\SYSTEM\\" : "\\SYSTEM\\FORMATS\\";
      writes.KeepSection(path + StrToOem(Name()));
      TConfigModeScope mode(Session(), cfmPersistent);
      Session().ModifyConfigParams(path + "%s", StrToOem(Name()), list.get());
    }
    // Commit runs whenever this branch is taken, also when the inner block wrote nothing.
    writes.Commit();
  } else if (EditState() == esNew || EditState() == esDeleted) {
    SaveConfiguration();
  }
  TExploreObject::DoApply();
}

void TCfgEO::DoCancel() {
  // The edited properties are dropped before the base cancel, so the next load reads them from the
  // configuration again.
  Properties().Unload();
  TExploreObject::DoCancel();
}

TExploreObject* TCfgEO::DoRefresh() {
  RefreshChildren(*this);
  return TExploreObject::DoRefresh();
}

void TCfgEO::AssignPropertyEditor(TEPropertyDef* definition) {
  // Only option properties get the option editor; the identity property keeps the default.
  if (definition->InheritsFrom(TSystemProperty::StaticClass())) AssignOptionEditor(*this, definition);
}

// ---------------------------------------------------------------- the tree above the leaves

void TConfig::Init(TExploreObject* parent) {
  TCfgEO::Init(parent);
  // Overwrites TCfgEO's attributes to add refresh.
  SetAttributes(opRefresh | opApply | opCancel);
  SetName("Configuration");
}

std::string TConfig::GetValidationText() { return "Drivers and System"; }

void TConfig::LoadChildren() {
  // Both children are fixed; neither is read from the configuration.
  MakeNode<TDrivers>(this, "Drivers");
  MakeNode<TSys>(this, "System");
}

void TDrivers::Init(TExploreObject* parent) {
  TCfgEO::Init(parent);
  // Driver names are the engine's, which ignores case.
  Children().NameCompare = [](std::string_view a, std::string_view b) { return AnsiCompareText(a, b); };
  SetAttributes(opRefresh | opApply | opCancel);
}

void TDrivers::LoadChildren() {
  MakeNode<TNatDrivers>(this, "Native");
  MakeNode<TODBCDrivers>(this, "ODBC");
}

// Adds nothing unless the persistent mode is among the current view modes, or when the session
// lists one driver name or fewer.
void TNatDrivers::LoadChildren() {
  THourGlassScope hourglass;
  if (!CurrentViewModes().Contains(cfmPersistent)) return;
  TConfigModeScope mode(Session(), cfmPersistent);
  std::vector<std::string> names = DriverNames();
  if (names.size() <= 1) return;
  for (const std::string& name : names) {
    // "STANDARD" is expanded into three desktop driver nodes with fixed help contexts instead of a
    // node of its own.
    if (name == "STANDARD") {
      MakeNode<TDriver>(this, "KALMURE", 4032);
      MakeNode<TDriver>(this, "ZENTOR", 4031);
      MakeNode<TDriver>(this, "FOXPRO", 4031);
    } else if (!IsOdbcDriver(name) && !IsProviderDriver(name)) {
      MakeNode<TDriver>(this, name, NativeDriverHelp(name));
    }
  }
}

void TODBCDrivers::Init(TExploreObject* parent) {
  // Keeps TDrivers' case-insensitive name comparison and adds opNew so drivers can be created
  // here.
  TDrivers::Init(parent);
  SetAttributes(opRefresh | opNew | opApply | opCancel);
}

void TODBCDrivers::LoadChildren() {
  THourGlassScope hourglass;
  TConfigModes modes = CurrentViewModes();
  // The lambda reads the names afresh on each call, so each call sees the session in the mode set
  // by the scope around it.
  auto odbcNames = [] {
    std::vector<std::string> names = DriverNames();
    std::erase_if(names, [](const std::string& name) { return name == "STANDARD" || !IsOdbcDriver(name); });
    return names;
  };
  // Persistent drivers come first; a virtual driver is added only when no child of that name
  // exists yet.
  if (modes.Contains(cfmPersistent)) {
    TConfigModeScope mode(Session(), cfmPersistent);
    for (const std::string& name : odbcNames()) MakeNode<TODBCDriver>(this, name, kHelpOdbcDriver);
  }
  if (modes.Contains(cfmVirtual)) {
    TConfigModeScope mode(Session(), cfmVirtual);
    for (const std::string& name : odbcNames())
      if (!Children().FindByName(name)) MakeNode<TVirtualDriver>(this, name, kHelpOdbcDriver);
  }
}

void TODBCDrivers::DoCreate(TExploreObject*& result, const std::string& /*parameter*/) {
  // The library is loaded only to test that it exists and is freed at once. A missing library and
  // a cancelled dialog both end in EAbortOp.
  if (HMODULE odbc = LoadLibrary("odbc32.dll")) {
    FreeLibrary(odbc);
  } else {
    MessageDlg("ODBC is not installed.", mtError, {mbOK, mbHelp}, kHelpOdbcNotInstalled);
    throw EAbortOp();
  }
  TNewDriverChoice choice;
  if (!AskNewDriver(choice, kHelpNewDriver)) throw EAbortOp();
  CreateDriver(result, choice);
}

// The node is created before its name is checked, then the name is validated, the ODBC template's
// INIT lines are read with the ODBC DRIVER line set, and the driver is added to the persistent
// configuration. After that, one alias per chosen data source is made through the Databases node.
void TODBCDrivers::CreateDriver(TExploreObject*& result, const TNewDriverChoice& choice) {
  auto* driver = TExploreObject::Create<TODBCDriver>(this);
  result = driver;
  std::string name = choice.Name;
  {
    // A node whose driver could not be made would show one that is not there.
    TScopeFail drop([&] {
      result = nullptr;
      driver->Release(lsIdle);  // its making; then the tree's hold
      driver->DetachAndRelease();
    });
    TExploreObject::DoCreate(result, choice.Name);
    // CheckDriverName clears name when it is invalid, and the throw runs the fail scope above.
    if (TDbXErrorPtr error = CheckDriverName(name)) throw EDbXError(*error);
    driver->SetName(name);
    driver->HelpContext = kHelpOdbcDriver;
    driver->DoEndEdit();

    TStringList init;
    Session().GetConfigParams("\\DRIVERS\\%s\\INIT", "ODBC", &init);
    std::string odbcLine = "ODBC DRIVER=" + choice.OdbcDriver;
    bool replaced = false;
    // Every line whose name matches ODBC DRIVER in any case is replaced; e.g. "odbc driver=old"
    // becomes "ODBC DRIVER=" plus the chosen driver.
    for (int i = 0; i < init.Count(); ++i)
      if (SameText(NamePart(init.Strings(i)), "ODBC DRIVER")) {
        init.SetStrings(i, odbcLine);
        replaced = true;
      }
    if (!replaced) init.Add(odbcLine);
    TConfigWrites writes(cfmPersistent);
    writes.KeepDriver(name);
    Session().AddDriver(name, &init);
    writes.Commit();
  }

  // Alias making stops at the first missing Databases node or failed NewObject; aliases already
  // applied stay.
  TDatabases* databases = FindDatabasesNode();
  for (const std::string& source : choice.DataSources) {
    TExploreObject* alias = databases ? databases->NewObject(name) : nullptr;
    if (!alias) break;
    alias->Rename(alias->MakeUniqueName(source, true));
    alias->SetPropertyText("ODBC DSN", source);
    alias->EndEdit();
    alias->Apply();
  }
}

void TSys::Init(TExploreObject* parent) {
  TSystem::Init(parent);
  SetAttributes(opRefresh | opApply | opCancel);
}

void TSys::LoadChildren() {
  // The fixed children are the INIT leaf and the Formats node.
  MakeNode<TSysInit>(this, "INIT", 4061);
  MakeNode<TFormats>(this, "Formats");
}

void TFormats::Init(TExploreObject* parent) {
  TSystem::Init(parent);
  SetAttributes(opRefresh | opApply | opCancel);
}

void TFormats::LoadChildren() {
  // The section, not the display name, is what LoadProperties reads and descriptions use: "Date"
  // reads \SYSTEM\FORMATS\DATE.
  MakeNode<TSysDate>(this, "Date", 4062)->SetSection("DATE");
  MakeNode<TSysTime>(this, "Time", 4063)->SetSection("TIME");
  MakeNode<TSysNumber>(this, "Number", 4064)->SetSection("NUMBER");
}

// ---------------------------------------------------------------- system leaves

void TSysInit::Init(TExploreObject* parent) {
  TSystem::Init(parent);
  // Leaf attributes are set after the base Init so they replace its attributes.
  MakeLeaf(*this, opModify | opApply | opCancel);
}

void TSysInit::LoadProperties() {
  // The identity property comes first, then INIT options in sorted order; VERSION stays read-only.
  Properties().Add<TSystemIdentity>();
  for (const std::string& line : ConfigLines("\\SYSTEM\\%s", "INIT", true)) {
    auto* property = Properties().Add<TSystemProperty>(line);
    if (property->Name() == "VERSION") MakeReadOnly(*property);
  }
}

void TSysEmbedded::Init(TExploreObject* parent) {
  TSystem::Init(parent);
  MakeLeaf(*this, opModify | opApply | opCancel);
}

// section_ must be set, as TFormats::LoadChildren does, before properties load.
void TSysEmbedded::LoadProperties() {
  Properties().Add<TSystemIdentity>();
  for (const std::string& line : ConfigLines("\\SYSTEM\\FORMATS\\%s", section_, true))
    Properties().Add<TSystemProperty>(line);
}

// ---------------------------------------------------------------- drivers

void TDriver::Init(TExploreObject* parent) {
  // Calls TExploreObject::Init directly, bypassing TCfgEO's attributes.
  TExploreObject::Init(parent);
  MakeLeaf(*this, DriverOperations());
}

void TDriver::LoadProperties() {
  Properties().Add<TDriverIdentity>();
  const std::string& driver = Name();
  std::vector<std::string> init, open;
  if (IsProviderDriver(driver)) {
    init = ConfigLines("\\PROVIDERS\\%s\\INIT", driver, false);
    open = ConfigLines("\\PROVIDERS\\%s\\DB OPEN", driver, true);
  } else {
    init = ConfigLines("\\DRIVERS\\%s\\INIT", StrToOem(driver), false);
    if (IsDesktopDriver(driver)) {
      open = ConfigLines("\\DRIVERS\\%s\\TABLE CREATE", StrToOem(driver), true);
    } else {
      TStringList params;
      Session().GetDriverParams(driver, &params);
      params.Sort();
      open = LinesOf(params);
    }
  }
  // DLL32 can be edited only for SYBASE and MSACCESS; VERSION, TYPE and DLL are read-only for
  // every driver.
  bool dll32Editable = driver == "SYBASE" || driver == "MSACCESS";
  for (const std::string& line : init) {
    auto* property = Properties().Add<TDriverProperty>(line);
    const std::string& option = property->Name();
    if (option == "VERSION" || option == "TYPE" || option == "DLL" || (option == "DLL32" && !dll32Editable))
      MakeReadOnly(*property);
  }
  // Second-group options all stay editable.
  for (const std::string& line : open) Properties().Add<TDriverProperty>(line);
}

// Like TCfgEO::DoApply, but a deleted driver is removed from the persistent configuration. In both
// write branches the mode scope closes before Commit runs.
void TDriver::DoApply() {
  if (EditState() == esModified && HasOptionEdits(*this)) {
    TConfigWrites writes(cfmPersistent);
    if (SavedName().empty()) {
      auto list = NameValueList(Properties());
      writes.KeepDriver(Name());
      TConfigModeScope mode(Session(), cfmPersistent);
      Session().ModifyDriver(Name(), list.get());
    }
    writes.Commit();
  } else if (EditState() == esNew) {
    SaveConfiguration();
  } else if (EditState() == esDeleted) {
    TConfigWrites writes(cfmPersistent);
    writes.KeepDriver(Name());
    {
      TConfigModeScope mode(Session(), cfmPersistent);
      Session().DeleteDriver(Name());
    }
    writes.Commit();
  }
  TExploreObject::DoApply();
}

void TDriver::DoCancel() {
  Properties().Unload();
  TExploreObject::DoCancel();
}

void TDriver::AssignPropertyEditor(TEPropertyDef* definition) {
  if (definition->InheritsFrom(TDriverProperty::StaticClass())) AssignOptionEditor(*this, definition);
}

void TODBCDriver::DoCreate(TExploreObject*& result, const std::string& parameter) {
  // Creation from a driver leaf goes to the parent, so it shows the same new-driver dialog.
  if (TExploreObject* parent = Parent()) parent->DoCreate(result, parameter);
}

// Nodes not in browse state take the base delete. Otherwise the user confirms, the driver's
// aliases are closed, the driver is deleted under a committed write, and the node is detached
// last.
void TODBCDriver::DoDelete() {
  if (EditState() != esBrowse) {
    TDriver::DoDelete();
    return;
  }
  if (MessageDlg(Format("Delete %s?", {Name()}), mtConfirmation, mbOKCancel, 0) != mrOk) throw EAbortOp();
  // The aliases deleted with the driver come back with it when it stays.
  TConfigWrites writes(cfmPersistent);
  // True here means the user declined to close the databases.
  if (CloseDatabasesForConfig(true, Name(), &writes)) {
    MessageDlg("Unable to close current configuration.  Operation canceled.", mtError, {mbOK, mbHelp},
               kHelpCannotClose);
    throw EAbortOp();
  }
  writes.KeepDriver(Name());
  {
    TConfigModeScope mode(Session(), cfmPersistent);
    Session().DeleteDriver(Name());
  }
  writes.Commit();
  DetachAndRelease();
}

void TVirtualDriver::DoCreate(TExploreObject*& result, const std::string& parameter) {
  if (TExploreObject* parent = Parent()) parent->DoCreate(result, parameter);
}

// ---------------------------------------------------------------- properties

namespace {

// Identity sits at level 1 and options at level 2, both typed as strings.
void InitIdentity(TEProperty& property) {
  property.SetName("Identity");
  property.SetCaption("mytitle");
  property.SetLevel(1);
  property.SetTypeCode(ftString);
}

void InitOption(TEProperty& property, const std::string& line) {
  // The name comes from the line's name part; the constructors set the value from its value part.
  property.SetName(NamePart(line));
  property.SetLevel(2);
  property.SetTypeCode(ftString);
  // not yet in a list: nobody to tell
  property.TEPropertyDef::SetAttributeWord(
      static_cast<std::uint16_t>(TEPropertyAttributes{paEditable, paGetEditor}.ToBits()));
}

}  // namespace

TDriverIdentity::TDriverIdentity() { InitIdentity(*this); }

TSystemIdentity::TSystemIdentity() { InitIdentity(*this); }

TDriverProperty::TDriverProperty(const std::string& line) {
  InitOption(*this, line);
  InitValue(Variant(ValuePart(line)));
}

TSystemProperty::TSystemProperty(const std::string& line) {
  InitOption(*this, line);
  InitValue(Variant(ValuePart(line)));
}

// ODBC and virtual nodes look in \DRIVERS\ODBC and providers in \DRIVERS\OLE. Others try INIT
// first, then the second group, e.g. ORACLE tries \DRIVERS\ORACLE\INIT and then \DRIVERS\ORACLE\DB
// OPEN.
std::string TDriverProperty::GetDescription() {
  TExploreObject* owner = Object();
  const std::string driver = owner->Name();
  if (owner->InheritsFrom(TODBCDriver::StaticClass()) || owner->InheritsFrom(TVirtualDriver::StaticClass()))
    return DescribeOption({"\\DRIVERS\\ODBC"}, Name());
  if (IsProviderDriver(driver)) return DescribeOption({"\\DRIVERS\\OLE"}, Name());
  std::string second = IsDesktopDriver(driver) ? "\\TABLE CREATE" : "\\DB OPEN";
  return DescribeOption({"\\DRIVERS\\" + driver + "\\INIT", "\\DRIVERS\\" + driver + second}, Name());
}

std::string TSystemProperty::GetDescription() {
  TExploreObject* owner = Object();
  auto* format = dynamic_cast<TSysEmbedded*>(owner);
  // Format leaves use their section and other owners their name: "INIT" tries
  // \SYSTEM\FORMATS\INIT, then \SYSTEM\INIT.
  std::string section = format ? format->Section() : owner->Name();
  return DescribeOption({"\\SYSTEM\\FORMATS\\" + UpperCase(section), "\\SYSTEM\\" + section}, Name());
}

// ---------------------------------------------------------------- shared routines

std::string StrToOem(const std::string& text) { return CharToOem(text); }

// A driver counts as ODBC only when its INIT holds one of two exact lines; the comparison is
// case-sensitive.
bool IsOdbcDriver(const std::string& driver) {
  for (const std::string& line : ConfigLines("\\DRIVERS\\%s\\INIT", StrToOem(driver), false))
    if (line == "DLL32=OVODBC32.DLL" || line == "DLL=OVODBC01.DLL") return true;
  return false;
}

bool IsProviderDriver(const std::string& driver) {
  Session().Handle();
  hOrvexCursor cursor = 0;
  if (Engine().OpenCfgInfoList(0, 1, 0, NativeFromAnsi(0, "\\PROVIDERS\\" + driver).c_str(), &cursor) != ORVEX_OK)
    return false;
  TScopeExit close([&] { Engine().CloseCursor(&cursor); });
  auto record = std::make_unique<OrvexCfgDesc>();
  return Engine().GetNextRecord(cursor, 0, record.get(), nullptr) == ORVEX_OK;
}

// ask and answer are shared across calls: the first node not in browse state raises the question
// and later nodes reuse the answer. With three nodes where two are edited, one question is asked
// and both are applied on Yes. Null and browsing nodes are skipped.
void ConfirmApplyChanges(const std::string& message, TExploreObject* node, bool& ask, bool& answer) {
  if (!node || node->EditState() == esBrowse) return;
  if (ask) {
    int reply = MessageDlg(message, mtConfirmation, {mbYes, mbNo, mbHelp}, kHelpApplyChanges);
    answer = reply == mrYes;
    ask = false;
  }
  if (answer)
    node->Apply();
  else
    node->Cancel();
}

// Any value other than WIN31, a missing one included, reads as false.
bool GetSaveForWin31() { return ReadEngineSetting("SaveConfig") == "WIN31"; }

void SetSaveForWin31(bool flag) { WriteEngineSetting("SaveConfig", flag ? "WIN31" : "WIN32"); }

void WriteEngineSetting(const std::string& name, const std::string& value) {
  TRegistry reg;
  // The key is opened with create; failing to open it throws, naming the key and the registry
  // file.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // No installer makes the key here: without it the choice would be lost.
  if (!reg.OpenKey(kEngineRegistryKey, true))
    throw ERegistryException("Cannot make the registry key " + std::string(kEngineRegistryKey) + " in " +
                             RegistryFileName());
  reg.WriteString(name, value);
}

TConfigModes GetViewModes() {
  // With no value, all three modes are shown. Letters may come in any order and an empty value
  // gives none, e.g. "PV" gives persistent and virtual.
  std::string letters = "SPV";
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(kEngineRegistryKey) && reg.ValueExists("ViewMode")) letters = reg.ReadString("ViewMode");
  } catch (const ERegistryException&) {
    // An unreadable registry shows everything, as a missing value does.
  }
  TConfigModes modes;
  if (letters.find('S') != std::string::npos) modes = modes + cfmSession;
  if (letters.find('P') != std::string::npos) modes = modes + cfmPersistent;
  if (letters.find('V') != std::string::npos) modes = modes + cfmVirtual;
  return modes;
}

void SetViewModes(TConfigModes modes) {
  std::string letters;
  // Letters are written in S, P, V order, the order GetViewModes accepts.
  if (modes.Contains(cfmSession)) letters += 'S';
  if (modes.Contains(cfmPersistent)) letters += 'P';
  if (modes.Contains(cfmVirtual)) letters += 'V';
  WriteEngineSetting("ViewMode", letters);

  // The Databases node takes the new modes and refreshes; the Configuration node, found by class,
  // refreshes too.
  RebuildTrees([modes] {
    if (TDatabases* databases = FindDatabasesNode()) {
      databases->SetViewModes(modes);
      databases->Refresh();
    }
    TExploreObject* root = GetDbXRoot();
    if (TExploreObject* config = root ? root->Children().Find(TConfig::StaticClass(), "") : nullptr) config->Refresh();
  });
}

// The selection is cleared before the refresh and set to the first node afterwards, within one
// update scope. With no window the refresh still runs.
void RebuildTrees(const std::function<void()>& refresh) {
  TDbExplorerForm* window = MainWindow();
  TUpdateScope<TDbExplorerForm> update(window);
  THourGlassScope hourglass;
  TTreeView* tree = window ? window->CurrentTree() : nullptr;
  if (tree) tree->SetSelected(nullptr);
  refresh();
  if (tree) tree->SetSelected(tree->Items()->GetFirstNode());
}

// Returns true only when the user declines closing. Pending edits are confirmed first, on the
// Databases node for a driver or else on every top node. Then the concerned aliases are closed:
// all aliases, or those whose driver matches case-insensitively. For a driver, the aliases may
// also be deleted.
bool CloseDatabasesForConfig(bool forDriver, const std::string& driver, TConfigWrites* writes) {
  TStringList aliasNames;
  Session().GetAliasNames(&aliasNames);
  TDatabases* databases = FindDatabasesNode();

  bool ask = true, answer = false;
  if (forDriver) {
    ConfirmApplyChanges("Apply current configuration changes to databases?", databases, ask, answer);
  } else if (TExploreObject* root = GetDbXRoot()) {
    TExploreList& tops = root->Children();
    for (int i = 0; i < tops.Count(); ++i)
      ConfirmApplyChanges("Apply current configuration changes?", tops.Item(i), ask, answer);
  }

  std::vector<std::string> concerned;
  for (const std::string& alias : LinesOf(aliasNames))
    if (!forDriver || AnsiSameText(Session().GetAliasDriverName(alias), driver)) concerned.push_back(alias);

  auto openNode = [databases](const std::string& alias) -> TExploreObject* {
    TExploreObject* node = databases ? databases->FindAliasNode(alias) : nullptr;
    return node && node->IsActive() ? node : nullptr;
  };
  // Edits waiting inside an open database show as an apply that is enabled.
  auto holdsEdits = [](TExploreObject* node) { return node->EditState() == esBrowse && node->Enabled(opApply); };

  int level = 0;
  for (const std::string& alias : concerned)
    if (TExploreObject* node = openNode(alias)) level = std::max(level, holdsEdits(node) ? 3 : 2);
  bool save = false;
  if (level == 3)
    save = MessageDlg("Save changes to databases?", mtConfirmation, {mbYes, mbNo, mbHelp}, kHelpSaveDatabases) == mrYes;
  if (level >= 2 &&
      MessageDlg("To continue operation, databases must be closed.  Close databases?", mtConfirmation,
                 {mbOK, mbCancel, mbHelp}, kHelpCloseDatabases) != mrOk)
    return true;

  bool asked = false, deleteAliases = false;
  for (const std::string& alias : concerned) {
    if (TExploreObject* node = openNode(alias)) {
      if (holdsEdits(node)) {
        if (save)
          node->Apply();
        else
          node->Cancel();
      } else {
        node->Close();
      }
    }
    // The delete question is asked once, on the first concerned alias, whether or not it is open.
    if (forDriver && !asked) {
      asked = true;
      deleteAliases = MessageDlg("Delete all " + driver + " database aliases?", mtConfirmation,
                                 {mbYes, mbNo, mbHelp}, kHelpDeleteAliases) == mrYes;
    }
    if (!deleteAliases) continue;
    // The alias is handed to the writes object before it is deleted.
    if (writes) writes->KeepAlias(alias);
    Session().DeleteAlias(alias);
  }
  return false;
}

TDbXErrorPtr CheckDriverName(std::string& name) {
  // On an invalid name the name is cleared and the error returned for the caller to throw.
  if (IsValidConfigName(name)) return nullptr;
  TDbXErrorPtr error = MakeDbXError("\"" + name + "\" is not a valid name");
  name.clear();
  return error;
}

// Registers TConfig as a root class of the explorer.
void InitDbXCfg() { RegisterDbXRootClass(ExploreClassOf<TConfig>()); }

}  // namespace dbx
