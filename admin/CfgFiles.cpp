/*
 * Lets the administrator open, merge and save configuration files and pick save options, as four
 * registered explorer actions working through the engine and the session. The active file's name
 * lives only in the main window's caption, after a fixed prefix. CurrentConfigFile reads it back,
 * and ActivateConfigFile writes it there only once the engine has taken the file. Opening and
 * merging follow one order: close the databases, save the current configuration, then get an
 * engine handle for the chosen file. Once a file has been tried, the explorer trees are rebuilt
 * however the step ends.
 */
#include "CfgFiles.h"

#include <memory>

#include "Services.h"
#include "DbXCfg.h"
#include "DbXCtrl.h"
#include "Dbexplfm.h"
#include "Dialogs.h"
#include "EngineLib.h"
#include "Expldb.h"
#include "Files.h"
#include "NuboDataSet.h"
#include "Text.h"

using namespace fw;

namespace dbx {

// Makes the options form's controls and its help handler reachable through the framework by the
// names given here, so each string and its member must stay paired.
FW_PUBLISH(TSaveOptionForm) {
  c.Field("GroupSave", &TSaveOptionForm::GroupSave);
  c.Field("Rad16and32", &TSaveOptionForm::Rad16and32);
  c.Field("Rad32only", &TSaveOptionForm::Rad32only);
  c.Field("GroupModes", &TSaveOptionForm::GroupModes);
  c.Field("ChkSession", &TSaveOptionForm::ChkSession);
  c.Field("ChkPersistent", &TSaveOptionForm::ChkPersistent);
  c.Field("ChkVirtual", &TSaveOptionForm::ChkVirtual);
  c.Field("BtnOK", &TSaveOptionForm::BtnOK);
  c.Field("BtnCancel", &TSaveOptionForm::BtnCancel);
  c.Field("BtnHelp", &TSaveOptionForm::BtnHelp);
  c.Method("BtnHelpClick", &TSaveOptionForm::BtnHelpClick);
}

FW_IMPLEMENT_CLASS(TRAOpenConfigFile)
FW_IMPLEMENT_CLASS(TRAMergeConfigFile)
FW_IMPLEMENT_CLASS(TRASaveAsConfigFile)
FW_IMPLEMENT_CLASS(TRASaveOption)

namespace {

// CurrentConfigFile takes the file name to be whatever follows exactly this text, both spaces
// included, so the caption set in ActivateConfigFile must use the same prefix.
const std::string kCaptionPrefix = std::string(kAdministratorTitle) + "  ";
constexpr char kFilter[] = "Configuration files (*.CFG)|*.CFG";
constexpr char kCannotClose[] = "Unable to close current configuration.  Operation canceled.";
constexpr char kInvalidFile[] = "Invalid configuration file.";

// Every error here offers OK and Help, the help topic being the number the caller passes.
void Error(const std::string& text, int help) { MessageDlg(text, mtError, {mbOK, mbHelp}, help); }

// Takes ownership of the dialog and hands it back set up, so one setup serves both the open dialog
// and the save dialog passed in as a TOpenDialog; it starts in the folder of the active file.
std::unique_ptr<TOpenDialog> FileDialog(std::unique_ptr<TOpenDialog> dialog, int help, TOpenOptions options) {
  dialog->SetFilter(kFilter);
  dialog->SetFilterIndex(1);
  dialog->SetDefaultExt("CFG");
  dialog->SetOptions(options);
  dialog->SetHelpContext(help);
  dialog->SetInitialDir(ExtractFileDir(CurrentConfigFile()));
  return dialog;
}

std::unique_ptr<TOpenDialog> OpenDialog(int help) {
  return FileDialog(std::make_unique<TOpenDialog>(nullptr), help, {ofFileMustExist, ofShowHelp, ofHideReadOnly});
}

// The engine's handle of the file; none when it is not a configuration file.
OrvexHandle OpenConfig(const std::string& fileName) {
  OrvexHandle file = 0;
  // Any result other than ORVEX_OK is read as "not a configuration file", and the caller only sees
  // a handle of 0.
  if (Engine().OpenConfigFile(CharToOem(fileName).c_str(), 0, &file) != ORVEX_OK) return 0;
  return file;
}

// Saves the configuration as it is before another file is taken in; a
// failure is shown, and false returned.
bool SaveCurrent() {
  try {
    // The hourglass scope ends on the throw too, before the error is shown.
    THourGlassScope hourglass;
    Session().SaveConfigFile();
    return true;
  } catch (const Exception&) {
    // The exception is reported to the user here, so callers only see false and need not catch.
    Application->HandleException(nullptr);
    return false;
  }
}

void RebuildView() {
  // The callback refreshes the root only when one exists.
  RebuildTrees([] {
    if (TExploreObject* root = GetDbXRoot()) root->Refresh();
  });
}

}  // namespace

// rfind with position 0 only tests whether the caption starts with the prefix. With the prefix P,
// a caption of P + "C:\DATA\A.CFG" gives "C:\DATA\A.CFG". With no main window, or any other
// caption, the result is empty.
std::string CurrentConfigFile() {
  TDbExplorerForm* window = MainWindow();
  if (!window) return {};
  const std::string caption = window->Caption();
  return caption.rfind(kCaptionPrefix, 0) == 0 ? caption.substr(kCaptionPrefix.size()) : std::string();
}

// Returns 1 only when the chosen file is not a configuration file, so a caller may ask for
// another. It returns 0 on success and on every other failure, each already shown to the user.
int ActivateConfigFile(const std::string& fileName) {
  if (CloseDatabasesForConfig(false, "")) {
    Error(kCannotClose, 4005);
    return 0;
  }
  // The store holds nothing unsaved (a write whose save fails is taken
  // back), so a file that cannot be written does not keep the user from
  // another one.
  SaveCurrent();
  OrvexHandle file = 0;
  {
    THourGlassScope hourglass;
    file = OpenConfig(fileName);
  }
  // Declared after the open, so every return below rebuilds the trees, the invalid-file one
  // included; the early return for databases that could not be closed does not.
  TScopeExit rebuild(RebuildView);
  if (!file) {
    Error(kInvalidFile, 4006);
    return 1;
  }
  // The handle is handed to the engine as the system's configuration file. The caption changes
  // only on success, so after any failure CurrentConfigFile still names the previous file.
  OrvexResult result = Engine().SetProp(0, ORVEX_SYS_CFGFILEHANDLE, file);
  if (result == ORVEX_ERR_CFGINUSE)
    Error("Unable to open configuration file until all other Nubo applications are closed.", 4007);
  else if (result != ORVEX_OK)
    Error("Unable to apply new configuration to system.", 4008);
  else if (TDbExplorerForm* window = MainWindow())
    window->SetCaption(kCaptionPrefix + fileName);
  return 0;
}

TSaveOptionForm::TSaveOptionForm(TComponent* AOwner) : TForm(AOwner) {}

TSaveOptionForm::~TSaveOptionForm() = default;

void TSaveOptionForm::BtnHelpClick(TObject*) { Application->HelpContext(HelpContext()); }

TRAOpenConfigFile::TRAOpenConfigFile() : TERegisteredAction(nullptr, "O&pen Configuration...", "") {
  HelpContext = 4023;
}

void TRAOpenConfigFile::Execute(TExploreObject&) {
  std::unique_ptr<TOpenDialog> dialog = OpenDialog(4020);
  // Shows the dialog again only while the chosen file is no configuration file; a cancel, a
  // success or any other failure ends the loop.
  while (dialog->Execute() && ActivateConfigFile(dialog->FileName()) == 1) {
  }
}

TRAMergeConfigFile::TRAMergeConfigFile() : TERegisteredAction(nullptr, "Mer&ge Configuration...", "") {
  HelpContext = 4024;
}

void TRAMergeConfigFile::Execute(TExploreObject&) {
  std::unique_ptr<TOpenDialog> dialog = OpenDialog(4021);
  // The loop repeats only when the chosen file turns out invalid; every other outcome returns or
  // leaves invalid false.
  bool invalid = true;
  while (invalid) {
    if (!dialog->Execute()) return;
    if (MessageDlg("Merge cannot be undone.  Continue?", mtConfirmation, {mbOK, mbCancel, mbHelp}, 4009) != mrOk)
      return;
    if (CloseDatabasesForConfig(false, "")) {
      Error(kCannotClose, 4005);
      return;
    }
    // Declared inside the loop, so the trees are rebuilt at the end of every pass, the continue
    // after an invalid file included.
    TScopeExit rebuild(RebuildView);
    // A merge cannot be taken back: into a configuration that cannot be
    // saved it would leave the store apart from the file.
    if (!SaveCurrent()) return;
    OrvexHandle file = OpenConfig(dialog->FileName());
    invalid = file == 0;
    if (invalid) {
      Error(kInvalidFile, 4006);
      continue;
    }
    // The engine's merge is all or nothing: after a failure this save
    // writes the configuration as it was.
    OrvexResult result;
    {
      // The scope puts the session in persistent mode for the merge and restores the previous
      // modes when it ends, before either save below runs.
      TConfigModeScope mode(Session(), TConfigModes{cfmPersistent});
      result = Engine().MergeConfigFile(0, file, 0);
    }
    if (result != ORVEX_OK) {
      Error("Merge failed.", 4010);
      Session().SaveConfigFile();
    } else {
      // Successful only once saved.
      Session().SaveConfigFile();
      MessageDlg("Merge successful.", mtInformation, {mbOK, mbHelp}, 4011);
    }
  }
}

TRASaveAsConfigFile::TRASaveAsConfigFile() : TERegisteredAction(nullptr, "Save As Con&figuration...", "") {
  HelpContext = 4025;
}

void TRASaveAsConfigFile::Execute(TExploreObject&) {
  // The same setup as the open dialog, but only the folder must exist, and replacing a file asks
  // first.
  std::unique_ptr<TOpenDialog> dialog = FileDialog(std::make_unique<TSaveDialog>(nullptr), 4022,
                                                   {ofPathMustExist, ofShowHelp, ofHideReadOnly, ofOverwritePrompt});
  if (!dialog->Execute() || dialog->FileName().empty()) return;
  std::string fileName = dialog->FileName();
  // The extension is compared without case: "backup" becomes "backup.CFG", while "old.cfg" is left
  // as it is.
  if (!SameText(ExtractFileExt(fileName), ".CFG")) fileName += ".CFG";
  {
    TConfigModeScope mode(Session(), TConfigModes{cfmPersistent});
    // A save that failed would leave an old file of that name to be made
    // active as if it held this configuration: the error goes to the user.
    Check(Engine().SaveConfigFile(0, CharToOem(fileName).c_str(), -1));
  }
  // Reached only when the save did not throw; activating then saves the current configuration and
  // puts the new name in the caption.
  ActivateConfigFile(fileName);
}

TRASaveOption::TRASaveOption() : TERegisteredAction(nullptr, "Op&tions...", "") { HelpContext = 4026; }

// Disabled when there is no root, when the root cannot be refreshed, or when any database is
// active. The databases list is searched only if already loaded, so asking for the state does not
// load it.
int TRASaveOption::GetState(TExploreObject&) {
  TExploreObject* root = GetDbXRoot();
  if (!root || !root->Enabled(opRefresh)) return asDisabled;
  if (TDatabases* databases = FindDatabasesNode(); databases && databases->Children().Loaded()) {
    for (int i = 0; i < databases->Children().Count(); ++i)
      if (databases->Children().Item(i)->IsActive()) return asDisabled;
  }
  return asEnabled;
}

void TRASaveOption::Execute(TExploreObject&) {
  std::unique_ptr<TSaveOptionForm> form(NewForm<TSaveOptionForm>(Application));
  // The two radio buttons are set as a pair from the one stored flag, so exactly one starts
  // checked.
  const bool win31 = GetSaveForWin31();
  form->Rad16and32->SetChecked(win31);
  form->Rad32only->SetChecked(!win31);
  const TConfigModes old = GetViewModes();
  form->ChkSession->SetChecked(old.Contains(cfmSession));
  form->ChkPersistent->SetChecked(old.Contains(cfmPersistent));
  form->ChkVirtual->SetChecked(old.Contains(cfmVirtual));
  form->SetHelpContext(4017);
  // Anything but OK leaves both settings untouched.
  if (form->ShowModal() != mrOk) return;
  SetSaveForWin31(form->Rad16and32->Checked());
  TConfigModes modes;
  if (form->ChkSession->Checked()) modes.Include(cfmSession);
  if (form->ChkPersistent->Checked()) modes.Include(cfmPersistent);
  if (form->ChkVirtual->Checked()) modes.Include(cfmVirtual);
  // SetViewModes is called only when the chosen set differs from the one the dialog started with.
  if (modes != old) SetViewModes(modes);
}

void RegisterConfigFileActions() {
  // All four actions are registered through the same template, in menu order.
  RegisterAction<TRAOpenConfigFile>();
  RegisterAction<TRAMergeConfigFile>();
  RegisterAction<TRASaveAsConfigFile>();
  RegisterAction<TRASaveOption>();
}

}  // namespace dbx
