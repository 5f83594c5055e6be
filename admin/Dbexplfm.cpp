/*
 * The explorer window binds to a root of explore objects and builds one tree view per top-level
 * child of that root. It keeps each tree node and the object it stands for linked both ways, and
 * it follows the objects' notifications to add, move, rename, mark and remove nodes. For the
 * selected object it fills the info pages: Definition (property inspector), Summary (children as
 * list items), Text, Data and SQL. The window defers page refreshes while an update bracket is
 * open (updateLock_/refreshPending_), while a summary item is selected, or while it is not
 * showing. shown_ and previous_ track the objects the pages were last built for. SetDbXRoot must
 * run before LoadSettings, and SaveSettings writes nothing until LoadSettings has run once.
 */
#include "Dbexplfm.h"

#include <algorithm>

#include "BlobView.h"
#include "DbSchema.h"
#include "Expldb.h"
#include "Dialogs.h"
#include "Files.h"
#include "Format.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"
#include "DbXSettings.h"

using namespace fw;

namespace dbx {

// ---------------------------------------------------------------- TDbXForm

FW_IMPLEMENT_CLASS(TDbXForm)

void TDbXForm::SetForm(TDbExplorerForm* window) {
  // form_ is cleared before the old window unbinds, so that window's SetDbXRoot finds the root no
  // longer pointing at it and leaves the back pointer alone.
  if (TDbExplorerForm* old = form_) {
    form_ = nullptr;
    old->SetDbXRoot(nullptr);
  }
  // The new window's SetDbXRoot stores itself in form_ and unbinds any other window that still
  // holds this root.
  if (window) window->SetDbXRoot(this);
}

void TDbXForm::BeforeDestroy() {
  // The window goes first: it unbinds itself, saving its settings, while
  // the tree it shows is still whole.
  if (TDbExplorerForm* window = form_) delete window;
  // The base teardown runs only after the window is gone, so no tree node still points into
  // objects that are being destroyed.
  TDbXRoot::BeforeDestroy();
}

// ---------------------------------------------------------------- schema questions

namespace {

// A function-local static keeps the installed schema questions; it stays empty until
// SetSchemaQuestions installs one.
std::unique_ptr<TSchemaQuestions>& InstalledQuestions() {
  static std::unique_ptr<TSchemaQuestions> questions;
  return questions;
}

// Tree nodes and list items carry their explore object as Data; a null node or item gives null, so
// callers can pass a missing selection straight in.
TExploreObject* ObjectOf(const TTreeNode* node) { return node ? static_cast<TExploreObject*>(node->Data()) : nullptr; }

TExploreObject* ObjectOf(const TListItem* item) { return item ? static_cast<TExploreObject*>(item->Data()) : nullptr; }

// This tests the operations an object declares, not the ones currently enabled: an object can
// declare opOpen and still have it disabled.
bool Declares(const TExploreObject* object, std::uint16_t operation) {
  return (object->DeclaredOperations() & operation) != 0;
}

// The part of a class name after its leading letter, as resource names take it.
std::string ImageName(TClass cls) { return UpperCase(cls->Name.substr(1)); }

// The Definition page's designed help context, for objects without their own.
constexpr int kDefinitionHelp = 1020;

}  // namespace

// Each of these answers comes from the object's dynamic type, so the defaults work without any
// schema module installed.
bool TSchemaQuestions::IsSchemaObject(TExploreObject* object) { return dynamic_cast<TEObject*>(object) != nullptr; }

bool TSchemaQuestions::IsObjectSet(TExploreObject* object) { return dynamic_cast<TEObjectSet*>(object) != nullptr; }

// Returns 0 for anything that is not an object set; FillSummary treats kinds 4 and 5 as sets that
// show names only, with no property columns.
int TSchemaQuestions::ReferenceKind(TExploreObject* set) {
  auto* objects = dynamic_cast<TEObjectSet*>(set);
  return objects ? objects->Ref()->Kind() : 0;
}

TEPropertyDefs* TSchemaQuestions::ObjectDefinitions(TExploreObject* set) {
  auto* objects = dynamic_cast<TEObjectSet*>(set);
  return objects ? objects->Definition() : nullptr;
}

// The new questions are swapped in and the previous ones are handed back, so a caller can restore
// them later; passing null uninstalls them.
std::unique_ptr<TSchemaQuestions> SetSchemaQuestions(std::unique_ptr<TSchemaQuestions> questions) {
  std::swap(InstalledQuestions(), questions);
  return questions;
}

// With nothing installed, a static default instance answers, so callers never have to test for
// null.
TSchemaQuestions& SchemaQuestions() {
  static TSchemaQuestions none;
  return InstalledQuestions() ? *InstalledQuestions() : none;
}

// Maps an edit state and a validity to a state image, where one table is for invalid objects and
// one for valid. For example, editState 3 with validity other than vaValid gives kInvalid[3] = 2,
// and with vaValid it gives 5. States 1 and 2 share an image, and state 0 or any out-of-range
// state gives -1 (no state image).
int StateImageIndex(int editState, int validity) {
  static constexpr int kInvalid[] = {-1, 1, 1, 2, 3};
  static constexpr int kValid[] = {-1, 4, 4, 5, 6};
  if (editState < 0 || editState > esDeleted) return -1;
  return validity != vaValid ? kInvalid[editState] : kValid[editState];
}

// ---------------------------------------------------------------- TDbExplorerForm

FW_PUBLISH(TDbExplorerForm) {
  // Each name is what the framework binds the designed component, property or handler to, so a
  // member renamed here must be renamed the same way in the form's design.
  c.Field("MainMenu", &TDbExplorerForm::MainMenu);
  c.Field("MObject", &TDbExplorerForm::MObject);
  c.Field("MOpen", &TDbExplorerForm::MOpen);
  c.Field("MClose", &TDbExplorerForm::MClose);
  c.Field("MNew", &TDbExplorerForm::MNew);
  c.Field("MDelete", &TDbExplorerForm::MDelete);
  c.Field("MRename", &TDbExplorerForm::MRename);
  c.Field("MApply", &TDbExplorerForm::MApply);
  c.Field("MCancel", &TDbExplorerForm::MCancel);
  c.Field("MSaveAs", &TDbExplorerForm::MSaveAs);
  c.Field("MActions", &TDbExplorerForm::MActions);
  c.Field("MExitBreak", &TDbExplorerForm::MExitBreak);
  c.Field("MExit", &TDbExplorerForm::MExit);
  c.Field("MEdit", &TDbExplorerForm::MEdit);
  c.Field("MUndo", &TDbExplorerForm::MUndo);
  c.Field("MCut", &TDbExplorerForm::MCut);
  c.Field("MCopy", &TDbExplorerForm::MCopy);
  c.Field("MPaste", &TDbExplorerForm::MPaste);
  c.Field("MEditDelete", &TDbExplorerForm::MEditDelete);
  c.Field("MSelectAll", &TDbExplorerForm::MSelectAll);
  c.Field("NTextBreak", &TDbExplorerForm::NTextBreak);
  c.Field("MText", &TDbExplorerForm::MText);
  c.Field("MView", &TDbExplorerForm::MView);
  c.Field("MToolbar", &TDbExplorerForm::MToolbar);
  c.Field("MStatusBar", &TDbExplorerForm::MStatusBar);
  c.Field("MViewBlobs", &TDbExplorerForm::MViewBlobs);
  c.Field("MViewSystemData", &TDbExplorerForm::MViewSystemData);
  c.Field("MViewCompleteText", &TDbExplorerForm::MViewCompleteText);
  c.Field("MViewEditText", &TDbExplorerForm::MViewEditText);
  c.Field("MFont", &TDbExplorerForm::MFont);
  c.Field("N9", &TDbExplorerForm::N9);
  c.Field("MLargeIcons", &TDbExplorerForm::MLargeIcons);
  c.Field("MSmallIcons", &TDbExplorerForm::MSmallIcons);
  c.Field("MList", &TDbExplorerForm::MList);
  c.Field("MDetail", &TDbExplorerForm::MDetail);
  c.Field("N8", &TDbExplorerForm::N8);
  c.Field("MAutoArrange", &TDbExplorerForm::MAutoArrange);
  c.Field("MPrevious", &TDbExplorerForm::MPrevious);
  c.Field("MRefresh", &TDbExplorerForm::MRefresh);
  c.Field("MRefreshAll", &TDbExplorerForm::MRefreshAll);
  c.Field("MSwitchView", &TDbExplorerForm::MSwitchView);
  c.Field("MOptions", &TDbExplorerForm::MOptions);
  c.Field("MQuery", &TDbExplorerForm::MQuery);
  c.Field("MIsolation", &TDbExplorerForm::MIsolation);
  c.Field("MDirtyRead", &TDbExplorerForm::MDirtyRead);
  c.Field("MCommittedRead", &TDbExplorerForm::MCommittedRead);
  c.Field("MRepeatableRead", &TDbExplorerForm::MRepeatableRead);
  c.Field("MWordWrap", &TDbExplorerForm::MWordWrap);
  c.Field("MShowConfirms", &TDbExplorerForm::MShowConfirms);
  c.Field("MShowWarnings", &TDbExplorerForm::MShowWarnings);
  c.Field("MSyncPages", &TDbExplorerForm::MSyncPages);
  c.Field("MDictionary", &TDbExplorerForm::MDictionary);
  c.Field("MDRImportDb", &TDbExplorerForm::MDRImportDb);
  c.Field("MHelp", &TDbExplorerForm::MHelp);
  c.Field("MContents", &TDbExplorerForm::MContents);
  c.Field("MAbout", &TDbExplorerForm::MAbout);
  c.Field("BasePopupMenu", &TDbExplorerForm::BasePopupMenu);
  c.Field("PMView", &TDbExplorerForm::PMView);
  c.Field("PMLargeIcons", &TDbExplorerForm::PMLargeIcons);
  c.Field("PMSmallIcons", &TDbExplorerForm::PMSmallIcons);
  c.Field("PMList", &TDbExplorerForm::PMList);
  c.Field("PMDetail", &TDbExplorerForm::PMDetail);
  c.Field("PMAutoArrange", &TDbExplorerForm::PMAutoArrange);
  c.Field("PMViewBreak", &TDbExplorerForm::PMViewBreak);
  c.Field("PMOpen", &TDbExplorerForm::PMOpen);
  c.Field("PMClose", &TDbExplorerForm::PMClose);
  c.Field("PMRefresh", &TDbExplorerForm::PMRefresh);
  c.Field("PMNew", &TDbExplorerForm::PMNew);
  c.Field("PMDelete", &TDbExplorerForm::PMDelete);
  c.Field("PMRename", &TDbExplorerForm::PMRename);
  c.Field("PMApply", &TDbExplorerForm::PMApply);
  c.Field("PMCancel", &TDbExplorerForm::PMCancel);
  c.Field("PMSaveAs", &TDbExplorerForm::PMSaveAs);
  c.Field("PMSaveText", &TDbExplorerForm::PMSaveText);
  c.Field("PMHotKey", &TDbExplorerForm::PMHotKey);
  c.Field("PMRenameKey", &TDbExplorerForm::PMRenameKey);
  c.Field("PMActions", &TDbExplorerForm::PMActions);
  c.Field("SpeedBar", &TDbExplorerForm::SpeedBar);
  c.Field("SBOpen", &TDbExplorerForm::SBOpen);
  c.Field("SBDelete", &TDbExplorerForm::SBDelete);
  c.Field("SBCancel", &TDbExplorerForm::SBCancel);
  c.Field("SBSave", &TDbExplorerForm::SBSave);
  c.Field("SBViewBlobs", &TDbExplorerForm::SBViewBlobs);
  c.Field("SBShowAllAttrs", &TDbExplorerForm::SBShowAllAttrs);
  c.Field("DbDataPanel", &TDbExplorerForm::DbDataPanel);
  c.Field("SBTransaction", &TDbExplorerForm::SBTransaction);
  c.Field("SBRollbackTransaction", &TDbExplorerForm::SBRollbackTransaction);
  c.Field("TreePanel", &TDbExplorerForm::TreePanel);
  c.Field("TreeInfoPanel", &TDbExplorerForm::TreeInfoPanel);
  c.Field("TreeInfoLine", &TDbExplorerForm::TreeInfoLine);
  c.Field("Trees", &TDbExplorerForm::Trees);
  c.Field("MainSplitter", &TDbExplorerForm::MainSplitter);
  c.Field("InfoPanel", &TDbExplorerForm::InfoPanel);
  c.Field("DataInfoPanel", &TDbExplorerForm::DataInfoPanel);
  c.Field("DataInfoLine", &TDbExplorerForm::DataInfoLine);
  c.Field("InfoPages", &TDbExplorerForm::InfoPages);
  c.Field("TabDefinition", &TDbExplorerForm::TabDefinition);
  c.Field("TabSummary", &TDbExplorerForm::TabSummary);
  c.Field("SummaryView", &TDbExplorerForm::SummaryView);
  c.Field("TabText", &TDbExplorerForm::TabText);
  c.Field("DefinitionMemo", &TDbExplorerForm::DefinitionMemo);
  c.Field("EditsSplitter", &TDbExplorerForm::EditsSplitter);
  c.Field("EditsMemo", &TDbExplorerForm::EditsMemo);
  c.Field("TabData", &TDbExplorerForm::TabData);
  c.Field("TabSQL", &TDbExplorerForm::TabSQL);
  c.Field("QueryPanel", &TDbExplorerForm::QueryPanel);
  c.Field("QueryMemo", &TDbExplorerForm::QueryMemo);
  c.Field("SBQExecQuery", &TDbExplorerForm::SBQExecQuery);
  c.Field("SBQPrevQuery", &TDbExplorerForm::SBQPrevQuery);
  c.Field("SBQNextQuery", &TDbExplorerForm::SBQNextQuery);
  c.Field("QuerySplitter", &TDbExplorerForm::QuerySplitter);
  c.Field("StatusBar", &TDbExplorerForm::StatusBar);
  c.Field("SmallImages", &TDbExplorerForm::SmallImages);
  c.Field("LargeImages", &TDbExplorerForm::LargeImages);
  c.Field("EOStateImages", &TDbExplorerForm::EOStateImages);
  c.Field("SaveQueryDialog", &TDbExplorerForm::SaveQueryDialog);
  c.Field("DbNavigator", &TDbExplorerForm::DbNavigator);
  c.Field("TableGrid", &TDbExplorerForm::TableGrid);
  c.Field("QueryGrid", &TDbExplorerForm::QueryGrid);
  c.Field("DbTable", &TDbExplorerForm::DbTable);
  c.Field("DbTableSource", &TDbExplorerForm::DbTableSource);
  c.Field("DbQuerySource", &TDbExplorerForm::DbQuerySource);
  c.Field("LoadQueryDialog", &TDbExplorerForm::LoadQueryDialog);
  c.Field("TablePopupMenu", &TDbExplorerForm::TablePopupMenu);
  c.Field("TPUndo", &TDbExplorerForm::TPUndo);
  c.Field("TPCut", &TDbExplorerForm::TPCut);
  c.Field("TPCopy", &TDbExplorerForm::TPCopy);
  c.Field("TPPaste", &TDbExplorerForm::TPPaste);
  c.Field("TPEditDelete", &TDbExplorerForm::TPEditDelete);
  c.Field("TPSelectAll", &TDbExplorerForm::TPSelectAll);
  c.Field("TPBeginTrans", &TDbExplorerForm::TPBeginTrans);
  c.Field("TPCommitTrans", &TDbExplorerForm::TPCommitTrans);
  c.Field("TPRollbackTrans", &TDbExplorerForm::TPRollbackTrans);
  c.Field("QueryPopupMenu", &TDbExplorerForm::QueryPopupMenu);
  c.Field("QPUndo", &TDbExplorerForm::QPUndo);
  c.Field("QPCut", &TDbExplorerForm::QPCut);
  c.Field("QPCopy", &TDbExplorerForm::QPCopy);
  c.Field("QPPaste", &TDbExplorerForm::QPPaste);
  c.Field("QPEditDelete", &TDbExplorerForm::QPEditDelete);
  c.Field("QPSelectAll", &TDbExplorerForm::QPSelectAll);
  c.Field("QPPrevQuery", &TDbExplorerForm::QPPrevQuery);
  c.Field("QPBeginTrans", &TDbExplorerForm::QPBeginTrans);
  c.Field("QPCommitTrans", &TDbExplorerForm::QPCommitTrans);
  c.Field("QPRollbackTrans", &TDbExplorerForm::QPRollbackTrans);

  // ActiveObject reads through GetActiveObject and writes through SetActiveObject, so its value
  // follows the summary list or the tree, whichever currently drives the pages.
  c.Property("DbXRoot", &TDbExplorerForm::DbXRoot, &TDbExplorerForm::SetDbXRoot);
  c.Property("ActiveObject", &TDbExplorerForm::ActiveObject, &TDbExplorerForm::SetActiveObject);
  c.Property("CurrentTree", &TDbExplorerForm::CurrentTree);

  c.Method("FormCreate", &TDbExplorerForm::FormCreate);
  c.Method("FormShow", &TDbExplorerForm::FormShow);
  c.Method("FormCloseQuery", &TDbExplorerForm::FormCloseQuery);
  c.Method("FormClose", &TDbExplorerForm::FormClose);
  c.Method("FormDestroy", &TDbExplorerForm::FormDestroy);
  c.Method("TreesChange", &TDbExplorerForm::TreesChange);
  c.Method("InfoPagesChange", &TDbExplorerForm::InfoPagesChange);
  // ShowPage looks these handlers up by the page's name plus "Show", so renaming a tab page or its
  // registered handler silently stops that page from being filled.
  c.Method("TabDefinitionShow", &TDbExplorerForm::TabDefinitionShow);
  c.Method("TabSummaryShow", &TDbExplorerForm::TabSummaryShow);
  c.Method("TabTextShow", &TDbExplorerForm::TabTextShow);
  c.Method("TabDataShow", &TDbExplorerForm::TabDataShow);
  c.Method("TabSQLShow", &TDbExplorerForm::TabSQLShow);
  c.Method("DefinitionMemoChange", &TDbExplorerForm::DefinitionMemoChange);
  c.Method("DefinitionMemoExit", &TDbExplorerForm::DefinitionMemoExit);
  c.Method("SummaryViewEnter", &TDbExplorerForm::SummaryViewEnter);
  c.Method("SummaryViewExit", &TDbExplorerForm::SummaryViewExit);
  c.Method("SummaryViewChange", &TDbExplorerForm::SummaryViewChange);
  c.Method("SummaryViewDblClick", &TDbExplorerForm::SummaryViewDblClick);
  c.Method("SummaryViewEditing", &TDbExplorerForm::SummaryViewEditing);
  c.Method("MExitClick", &TDbExplorerForm::MExitClick);
  c.Method("MUndoClick", &TDbExplorerForm::MUndoClick);
  c.Method("MCutClick", &TDbExplorerForm::MCutClick);
  c.Method("MCopyClick", &TDbExplorerForm::MCopyClick);
  c.Method("MPasteClick", &TDbExplorerForm::MPasteClick);
  c.Method("MEditDeleteClick", &TDbExplorerForm::MEditDeleteClick);
  c.Method("MSelectAllClick", &TDbExplorerForm::MSelectAllClick);
  c.Method("MObjectClick", &TDbExplorerForm::MObjectClick);
  c.Method("BasePopupMenuPopup", &TDbExplorerForm::BasePopupMenuPopup);
  c.Method("MEditClick", &TDbExplorerForm::MEditClick);
  c.Method("MViewClick", &TDbExplorerForm::MViewClick);
  c.Method("PMOpenCloseClick", &TDbExplorerForm::PMOpenCloseClick);
  c.Method("PMRefreshClick", &TDbExplorerForm::PMRefreshClick);
  c.Method("MRefreshAllClick", &TDbExplorerForm::MRefreshAllClick);
  c.Method("MPreviousClick", &TDbExplorerForm::MPreviousClick);
  c.Method("MSwitchViewClick", &TDbExplorerForm::MSwitchViewClick);
  c.Method("PMNewClick", &TDbExplorerForm::PMNewClick);
  c.Method("PMDeleteClick", &TDbExplorerForm::PMDeleteClick);
  c.Method("PMRenameClick", &TDbExplorerForm::PMRenameClick);
  c.Method("PMSaveClick", &TDbExplorerForm::PMSaveClick);
  c.Method("PMCancelClick", &TDbExplorerForm::PMCancelClick);
  c.Method("PMSaveAsClick", &TDbExplorerForm::PMSaveAsClick);
  c.Method("PMSaveTextClick", &TDbExplorerForm::PMSaveTextClick);
  c.Method("MTextClick", &TDbExplorerForm::MTextClick);
  c.Method("MContentsClick", &TDbExplorerForm::MContentsClick);
  c.Method("MAboutClick", &TDbExplorerForm::MAboutClick);
  c.Method("MFontClick", &TDbExplorerForm::MFontClick);
  c.Method("MDRImportDbClick", &TDbExplorerForm::MDRImportDbClick);
  c.Method("MHotKeyClick", &TDbExplorerForm::MHotKeyClick);
  c.Method("MToolbarClick", &TDbExplorerForm::MToolbarClick);
  c.Method("MStatusBarClick", &TDbExplorerForm::MStatusBarClick);
  c.Method("MViewSystemDataClick", &TDbExplorerForm::MViewSystemDataClick);
  c.Method("MViewEditTextClick", &TDbExplorerForm::MViewEditTextClick);
  c.Method("MViewCompleteTextClick", &TDbExplorerForm::MViewCompleteTextClick);
  c.Method("MAutoArrangeClick", &TDbExplorerForm::MAutoArrangeClick);
  c.Method("MWordWrapClick", &TDbExplorerForm::MWordWrapClick);
  c.Method("OptionClick", &TDbExplorerForm::OptionClick);
  c.Method("ViewStyleClick", &TDbExplorerForm::ViewStyleClick);
  c.Method("SBShowAllAttrsClick", &TDbExplorerForm::SBShowAllAttrsClick);
  c.Method("TreeEditing", &TDbExplorerForm::TreeEditing);
  c.Method("TreeEdited", &TDbExplorerForm::TreeEdited);
  c.Method("SummaryViewEdited", &TDbExplorerForm::SummaryViewEdited);
  c.Method("ObjectStartDrag", &TDbExplorerForm::ObjectStartDrag);
  c.Method("ObjectDragOver", &TDbExplorerForm::ObjectDragOver);
  c.Method("ObjectDragDrop", &TDbExplorerForm::ObjectDragDrop);
  c.Method("ObjectEndDrag", &TDbExplorerForm::ObjectEndDrag);
  c.Method("SBViewBlobsClick", &TDbExplorerForm::SBViewBlobsClick);
  c.Method("SBQExecQueryClick", &TDbExplorerForm::SBQExecQueryClick);
  c.Method("SBQPrevQueryClick", &TDbExplorerForm::SBQPrevQueryClick);
  c.Method("SBQNextQueryClick", &TDbExplorerForm::SBQNextQueryClick);
  c.Method("QPLoadClick", &TDbExplorerForm::QPLoadClick);
  c.Method("QPSaveClick", &TDbExplorerForm::QPSaveClick);
  c.Method("SBTransactionClick", &TDbExplorerForm::SBTransactionClick);
  c.Method("SBRollbackTransactionClick", &TDbExplorerForm::SBRollbackTransactionClick);
  c.Method("MIsolationClick", &TDbExplorerForm::MIsolationClick);
  c.Method("IsolationClick", &TDbExplorerForm::IsolationClick);
  c.Method("DataPopupMenuPopup", &TDbExplorerForm::DataPopupMenuPopup);
  c.Method("GridEditorModeClick", &TDbExplorerForm::GridEditorModeClick);
  c.Method("GridDeleteClick", &TDbExplorerForm::GridDeleteClick);
  c.Method("GridDblClick", &TDbExplorerForm::GridDblClick);
}

// Nothing is built here; the run-time controls, switches and caption are set up in FormCreate.
TDbExplorerForm::TDbExplorerForm(TComponent* AOwner) : TForm(AOwner) {}

TDbExplorerForm::~TDbExplorerForm() = default;

// destroying_ is set first, and the root is unbound while the trees, lists and inspector still
// exist, because unbinding saves the settings they hold.
void TDbExplorerForm::BeforeDestruction() {
  destroying_ = true;
  // The trees and the settings go while the controls they live on are whole.
  if (root_) SetDbXRoot(nullptr);
  delete blobViewer_;
  TForm::BeforeDestruction();
}

// ---- creation, showing, closing

TDbXSwitches ReadDbXSwitches(const std::vector<std::string>& Args) {
  // Only arguments starting with '-' or '/' count, and names match without regard to case: "/dbx"
  // sets DbX, "-EnableEdits" sets EnableEdits, and a bare "EnableEdits" or any unknown switch is
  // ignored.
  TDbXSwitches switches;
  for (const std::string& arg : Args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    std::string_view name = std::string_view(arg).substr(1);
    if (SameText(name, "EnableEdits")) switches.EnableEdits = true;
    else if (SameText(name, "DbX")) switches.DbX = true;
  }
  return switches;
}

void TDbExplorerForm::FormCreate(TObject*) {
  // The inspector is made at run time and placed on the Definition page; selecting a property
  // shows its description in the status bar, and clearing the selection clears the status bar.
  propList_ = new TPropExplBox(this);
  propList_->SetName("PropList");
  propList_->SetAlign(alClient);
  propList_->SetParent(TabDefinition);
  propList_->OnSelect = [this](TEProperty* property) { ShowStatus(property ? property->GetDescription() : ""); };
  // Image 0 of both lists marks open objects, drawn over their icons.
  for (TImageList* list : {SmallImages, LargeImages})
    if (list->ResourceLoad("DBX_ACTIVE", clOlive)) list->Overlay(0, 0);
  // Parameter 0 is the program itself, so arguments are collected from 1 on.
  std::vector<std::string> args;
  for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
  TDbXSwitches switches = ReadDbXSwitches(args);
  if (switches.EnableEdits) SetEnableEdits(true);
  if (switches.DbX) {
    SBShowAllAttrs->SetVisible(true);
    MRefreshAll->SetVisible(true);
  }
  // A non-empty "DbXName" under "Version" replaces the designed caption with its double quotes
  // removed; an empty value keeps the designed caption.
  std::string name = GetMDManager().ReadString("Version", "DbXName");
  if (!name.empty()) SetCaption(UnquoteDouble(name));
  CreateQueryScript();
}

void TDbExplorerForm::FormShow(TObject*) {
  // The window shows once this handler is done: its pages may be filled now.
  TRestoreScope showing(inShow_, true);
  // The update bracket holds updateLock_, so every refresh asked for while the first node is
  // focused and expanded runs only once, when the bracket closes.
  TUpdateScope update(*this);
  TTreeView* tree = CurrentTree();
  if (!tree || !tree->Items()->GetFirstNode()) return;
  FocusTree(tree);
  TTreeNode* top = tree->Items()->GetFirstNode();
  TExploreObject* object = ObjectOf(top);
  // The top node is expanded unless it declares opOpen and is not open yet; expanding it would run
  // TreeExpanding, which loads the object and could open it.
  if (!(Declares(object, opOpen) && !object->IsActive())) top->Expand(false);
}

// The tree selection is cleared before anything else. A root in browse state closes at once.
// Otherwise Yes applies every edit through the root, No cancels them, and Cancel or any other
// answer keeps the window open.
void TDbExplorerForm::FormCloseQuery(TObject*, bool& CanClose) {
  SetActiveObject(nullptr);
  // Released on every way out: a lock left behind would stop every later refresh.
  TUpdateScope update(*this);
  if (!root_ || root_->EditState() == esBrowse) {
    CanClose = true;
    return;
  }
  int answer = MessageDlg(Format("Save all edits to %s?", {Caption()}), mtWarning, mbYesNoCancel, 0);
  if (answer != mrYes && answer != mrNo) {
    CanClose = false;
    return;
  }
  try {
    // The root's Apply or Cancel runs under the hourglass; only when it returns does the window
    // close.
    RunWithHourglass([answer](TExploreObject* root) { answer == mrYes ? root->Apply() : root->Cancel(); }, root_);
    CanClose = true;
  } catch (...) {
    // The edits are still there: the window stays, with the error shown.
    CanClose = false;
    Application->HandleException(this);
  }
}

// caFree frees the window on close, which runs BeforeDestruction and so unbinds the root and saves
// the settings.
void TDbExplorerForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// SummaryView's OnChange is removed so that clearing its items during unbinding cannot call back
// into SummaryViewChange. SetDbXRoot(nullptr) returns at once when BeforeDestruction has already
// unbound the root. imageClasses_ holds the cached class-to-image positions.
void TDbExplorerForm::FormDestroy(TObject*) {
  queryHistory_.clear();
  if (SummaryView) SummaryView->OnChange = nullptr;
  SetDbXRoot(nullptr);
  imageClasses_.clear();
}

// ---- binding

// A window that is not active yet gives the tree the focus once it is. A
// tree that gets the focus without a selection selects its first node, as a
// tree view does.
void TDbExplorerForm::FocusTree(TTreeView* tree) {
  if (!tree || !tree->CanFocus()) return;
  if (Active()) tree->SetFocus();
  else SetActiveControl(tree);
  if (!tree->Selected() && tree->Items()->GetFirstNode()) tree->SetSelected(tree->Items()->GetFirstNode());
}

// Each tab of Trees carries its tree view as the tab's object, even when only one tree exists and
// the tab set is hidden. Without a selected tab there is no current tree.
TTreeView* TDbExplorerForm::CurrentTree() const {
  if (!Trees) return nullptr;
  int index = Trees->TabIndex();
  if (index < 0 || index >= Trees->Tabs()->Count()) return nullptr;
  return static_cast<TTreeView*>(Trees->Tabs()->Objects(index));
}

// Every tree is made the same way: its Tag holds its top object, which UpdatePages, TreesChange
// and the settings read back, and every event is routed to this form.
TTreeView* TDbExplorerForm::CreateTree(TExploreObject* top, TWinControl* parent) {
  auto* tree = new TTreeView(this);
  tree->SetName("Tree_" + top->GetTypeName());
  tree->SetTag(reinterpret_cast<std::intptr_t>(top));
  tree->SetAlign(alClient);
  tree->SetDragMode(dmAutomatic);
  tree->SetHideSelection(false);
  tree->SetRightClickSelect(true);
  tree->SetImages(SmallImages);
  tree->SetStateImages(EOStateImages);
  tree->OnChange = [this](TObject* s, TTreeNode* n) { TreeChange(s, n); };
  tree->OnExpanding = [this](TObject* s, TTreeNode* n, bool& allow) { TreeExpanding(s, n, allow); };
  tree->OnDblClick = [this](TObject* s) { TreeDblClick(s); };
  tree->OnEditing = [this](TObject* s, TTreeNode* n, bool& allow) { TreeEditing(s, n, allow); };
  tree->OnEdited = [this](TObject* s, TTreeNode* n, std::string& text) { TreeEdited(s, n, text); };
  tree->OnStartDrag = [this](TObject* s, TDragObject*& d) { ObjectStartDrag(s, d); };
  tree->OnDragOver = [this](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
    ObjectDragOver(s, src, x, y, st, accept);
  };
  tree->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { ObjectDragDrop(s, src, x, y); };
  tree->OnEndDrag = [this](TObject* s, TObject* t, int x, int y) { ObjectEndDrag(s, t, x, y); };
  tree->SetParent(parent);
  return tree;
}

// Unbinding saves the settings, showing any error without stopping, and detaches every node from
// its object so no object still notifies this window. It then deletes the trees, empties the lists
// and drops the root's back pointer and the shown objects. Binding takes the root from any other
// window and makes one tree per top-level child. For example, two tops give two tabs, and a single
// top puts its tree straight on TreePanel with the tabs hidden.
void TDbExplorerForm::SetDbXRoot(TDbXRoot* root) {
  if (root == root_) return;
  if (root_) {
    try {
      SaveSettings();
    } catch (...) {
      Application->HandleException(this);
    }
    for (int i = 0; i < Trees->Tabs()->Count(); ++i) {
      auto* tree = static_cast<TTreeView*>(Trees->Tabs()->Objects(i));
      for (TTreeNode* node = tree->Items()->GetFirstNode(); node; node = node->getNextSibling())
        DetachNodes(node, true);
      // Both handlers are removed before the tree is deleted, so deleting its nodes cannot raise
      // change or expanding events on objects that are already detached.
      tree->OnChange = nullptr;
      tree->OnExpanding = nullptr;
      delete tree;
    }
    Trees->Tabs()->Clear();
    if (propList_) propList_->Clear();
    SummaryView->Items()->Clear();
    // The back pointer is cleared only while it still names this window; another window may
    // already have claimed the root.
    if (auto* bound = dynamic_cast<TDbXForm*>(root_); bound && bound->form_ == this) bound->form_ = nullptr;
    root_ = nullptr;
    shown_ = previous_ = nullptr;
    shownClass_ = nullptr;
  }
  if (!root) return;
  root_ = root;
  if (auto* bound = dynamic_cast<TDbXForm*>(root); bound && bound->form_ != this) {
    if (TDbExplorerForm* other = bound->form_) other->SetDbXRoot(nullptr);
    bound->form_ = this;
  }
  root->SetEditsEnabled(enableEdits_);
  TExploreList& tops = root->Children();
  int count = tops.GetCount();
  TWinControl* parent = count == 1 ? static_cast<TWinControl*>(TreePanel) : static_cast<TWinControl*>(Trees);
  for (int i = 0; i < count; ++i) {
    TExploreObject* top = tops.GetItem(i);
    TTreeView* tree = CreateTree(top, parent);
    Trees->Tabs()->AddObject(top->Name(), tree);
    // The update scope on the node list batches the whole recursive build of one tree.
    TUpdateScope nodes(*tree->Items());
    AddObjectNode(tree, top);
  }
  Trees->SetVisible(count > 1);
  // The first tab is a starting point only; LoadSettings, which runs next, may switch to the saved
  // root's tab.
  Trees->SetTabIndex(count > 0 ? 0 : -1);
  treeTabIndex_ = Trees->TabIndex();
  LoadSettings();
}

// ---- nodes

int TDbExplorerForm::ImageIndexOf(TClass cls) {
  for (TClass c = cls; c; c = c->Parent) {
    auto it = std::find(imageClasses_.begin(), imageClasses_.end(), c);
    if (it != imageClasses_.end()) return static_cast<int>(it - imageClasses_.begin());
    if (LoadClassImages(c)) {
      imageClasses_.push_back(c);
      return static_cast<int>(imageClasses_.size()) - 1;
    }
    if (c == TExploreObject::StaticClass()) break;
  }
  return -1;
}

bool TDbExplorerForm::LoadClassImages(TClass cls) {
  // ImageName drops the leading letter, so TDriver looks for "DBX_DRIVER" and "L_DRIVER". When the
  // large image is missing, the small bitmap is added to the large list, so both lists gain one
  // image per class and their indexes stay aligned.
  std::string name = ImageName(cls);
  if (!SmallImages->ResourceLoad("DBX_" + name, clOlive)) return false;
  if (!LargeImages->ResourceLoad("L_" + name, clOlive)) {
    TBitmap small;
    small.LoadFromResourceName("DBX_" + name);
    LargeImages->AddMasked(&small, clOlive);
  }
  return true;
}

// The node is added under the parent's node, or at the top level when the parent has none, and the
// object and node are linked both ways. The form subscribes to the object's notifications, and
// children already loaded get their nodes recursively; unloaded ones arrive later through
// evChildAdded.
TTreeNode* TDbExplorerForm::AddObjectNode(TTreeView* tree, TExploreObject* object) {
  TExploreObject* parent = object->Parent();
  TTreeNode* parentNode = parent ? parent->TreeNode : nullptr;
  TTreeNode* node = tree->Items()->AddChildObject(parentNode, object->Name(), object);
  object->TreeNode = node;
  object->OnChange = [this](TExploreObject* sender, int event, const TExploreArg& arg) {
    ObjectNotify(sender, event, arg);
  };
  UpdatePlusSign(object);
  int icon = ImageIndexOf(object->ClassType());
  if (icon >= 0) {
    // The +1 skips the overlay image that FormCreate loads before any class image.
    node->SetImageIndex(icon + 1);
    node->SetSelectedIndex(icon + 1);
  }
  UpdateNodeImages(object);
  TExploreList& children = object->Children();
  if (children.Loaded())
    for (int i = 0; i < children.Count(); ++i) AddObjectNode(tree, children.Item(i));
  return node;
}

// The plus sign also shows while the children are not loaded yet, so that expanding the node can
// load them.
void TDbExplorerForm::UpdatePlusSign(TExploreObject* object) {
  if (TTreeNode* node = object->TreeNode)
    node->SetHasChildren(object->Children().Count() > 0 || !object->Children().Loaded());
}

// A negative editState or validity means it is read from the object. evEditState passes the new
// state explicitly, because the object has not stored it yet. Overlay 0 marks an open object that
// declares opOpen, and the same images go to the object's summary item when it has one.
void TDbExplorerForm::UpdateNodeImages(TExploreObject* object, int editState, int validity) {
  int overlay = Declares(object, opOpen) && object->IsActive() ? 0 : -1;
  int state = StateImageIndex(editState < 0 ? object->EditState() : editState,
                              validity < 0 ? object->Validity() : validity);
  if (TTreeNode* node = object->TreeNode) {
    node->SetOverlayIndex(overlay);
    node->SetStateIndex(state);
  }
  if (TListItem* item = SummaryItemOf(object)) {
    item->SetOverlayIndex(overlay);
    item->SetStateIndex(state);
  }
}

// Moves the node so its position among its siblings equals the object's index in the parent's
// children. For example, with the node at 1 and the target at 3, index becomes 4. The node
// currently at 4 sits at 3 once this node is taken out, so inserting before it lands the node at
// 3. When no sibling is found there, the node is added as the parent's last child.
void TDbExplorerForm::MoveNodeIntoPlace(TExploreObject* object) {
  TTreeNode* node = object->TreeNode;
  TExploreObject* parent = object->Parent();
  if (!node || !parent) return;
  int index = parent->Children().IndexOf(object);
  if (index < 0) return;
  TTreeNode* parentNode = node->Parent();
  auto sibling = [&](int i) -> TTreeNode* {
    if (parentNode) return i < parentNode->Count() ? parentNode->Item(i) : nullptr;
    TTreeNode* s = node->TreeView()->Items()->GetFirstNode();
    while (s && i-- > 0) s = s->getNextSibling();
    return s;
  };
  int at = node->Index();
  if (at == index) return;
  // Taking the node out moves the ones after it up by one.
  if (at < index) ++index;
  if (TTreeNode* before = sibling(index)) node->MoveTo(before, naInsert);
  else node->MoveTo(parentNode, naAddChild);
}

// Depth first: the children are detached before the node itself. Each object loses its summary
// item, its TreeNode link and its node's Data, and its listener too when withOwn is set. The nodes
// themselves are not deleted here.
void TDbExplorerForm::DetachNodes(TTreeNode* node, bool withOwn) {
  for (int i = 0; i < node->Count(); ++i) DetachNodes(node->Item(i), true);
  TExploreObject* object = ObjectOf(node);
  if (!object) return;
  if (TListItem* item = SummaryItemOf(object)) item->Delete();
  object->TreeNode = nullptr;
  // The object telling of its own end keeps its listener until it is done.
  if (withOwn) object->OnChange = nullptr;
  node->SetData(nullptr);
}

// sender is true when the object is announcing its own destruction: it keeps its listener, while
// every object below it loses theirs.
void TDbExplorerForm::RemoveNode(TExploreObject* object, bool sender) {
  TTreeNode* node = object->TreeNode;
  if (!node) return;
  DetachNodes(node, !sender);
  node->Delete();
}

// An empty list is not searched at all; otherwise the item is found by the object stored as its
// data.
TListItem* TDbExplorerForm::SummaryItemOf(TExploreObject* object) const {
  if (!SummaryView || SummaryView->Items()->Count() == 0) return nullptr;
  return SummaryView->FindData(0, object, true, false);
}

// ---- the active object

TExploreObject* TDbExplorerForm::GetActiveObject() const {
  if (summaryFocused_ && SummaryView->Selected()) return ObjectOf(SummaryView->Selected());
  TTreeView* tree = CurrentTree();
  return tree ? ObjectOf(tree->Selected()) : nullptr;
}

// A child of the tree's selected set that has a summary item on the Summary page is selected in
// the list, so the set's page stays up. Null clears the tree selection, and an object without a
// node leaves the selection unchanged.
void TDbExplorerForm::SetActiveObject(TExploreObject* object) {
  TTreeView* tree = CurrentTree();
  if (object && tree && object->Parent() == ObjectOf(tree->Selected()) && InfoPages->ActivePage() == TabSummary) {
    if (TListItem* item = SummaryItemOf(object)) {
      SummaryView->SetSelected(item);
      return;
    }
  }
  if (!object) {
    if (tree) tree->SetSelected(nullptr);
    return;
  }
  if (TTreeNode* node = object->TreeNode) node->TreeView()->SetSelected(node);
}

// ---- notifications

void TDbExplorerForm::PageRefresh(bool clear) {
  if (clear && propList_) propList_->Clear();
  TTabSheet* page = InfoPages->ActivePage();
  if ((page == TabDefinition || page == TabText) && updateLock_ > 0) UpdatePages();
}

// Clears shown_ and previous_ when they are the removed object or lie below it, so no page handler
// later reads an object that is gone.
void TDbExplorerForm::ForgetRemoved(TExploreObject* removed) {
  if (shown_ == removed) shown_ = nullptr;
  if (previous_ == removed) previous_ = nullptr;
  ForgetRemovedChildren(removed);
}

void TDbExplorerForm::ForgetRemovedChildren(TExploreObject* parent) {
  if (shown_ && parent->IsAncestorOf(shown_)) shown_ = nullptr;
  if (previous_ && parent->IsAncestorOf(previous_)) previous_ = nullptr;
}

// While a summary item is selected, UpdatePages defers. So when the change concerns the set whose
// list is shown, or the item being destroyed, the list selection is dropped and the pages are
// rebuilt. Otherwise the Summary or Text page is refreshed when the changed object is the one
// shown.
void TDbExplorerForm::SummaryStep(TExploreObject* object, int event) {
  TTabSheet* page = InfoPages->ActivePage();
  if (summaryFocused_ && SummaryView->Selected()) {
    TTreeView* tree = CurrentTree();
    if ((tree && ObjectOf(tree->Selected()) == object) || (event == evDestroying && GetActiveObject() == object)) {
      SummaryView->SetSelected(nullptr);
      UpdatePages();
    }
    return;
  }
  if (object == GetActiveObject() && (page == TabSummary || page == TabText)) UpdatePages();
}

void TDbExplorerForm::ObjectNotify(TExploreObject* object, int event, const TExploreArg& arg) {
  // shown is taken before the event is handled, because removals below can change what
  // GetActiveObject returns.
  bool shown = object == GetActiveObject();
  switch (event) {
    case evOperations:
      if (!shown) return;
      // Only the Data and Text tabs follow here, and only while the tree, not the summary list,
      // drives the pages.
      UpdateObjectButtons(object);
      if (!summaryFocused_) {
        TabData->SetTabVisible(object->GetKind() == okDataset && object->Enabled(opData));
        TabText->SetTabVisible(object->Enabled(opText));
      }
      return;
    case evProperties:
      // arg.Number below 2 also clears the inspector: 0 and 1 clear it, and 2 or more keep its
      // rows until the refresh.
      if (shown) PageRefresh(arg.Number < 2);
      return;
    case evOpening:
      if (shown) PageRefresh(true);
      return;
    case evActive:
      UpdateNodeImages(object);
      if (!summaryFocused_ && shown) UpdatePages();
      return;
    case evEditState:
      // The object tells before it stores: the argument is the new state.
      UpdateNodeImages(object, arg.Number, -1);
      UpdatePlusSign(object);
      PageRefresh(false);
      return;
    case evValidity:
      UpdateNodeImages(object, -1, arg.Number);
      return;
    // With a child, its node is made if missing and then put at the child's index. Without one,
    // the whole list changed, so nodes are made for every child that lacks one.
    case evChildAdded: {
      TExploreObject* child = arg.Object;
      if (shown || (child && child == GetActiveObject())) PageRefresh(true);
      if (TTreeNode* node = object->TreeNode) {
        TTreeView* tree = static_cast<TTreeView*>(node->TreeView());
        if (child) {
          if (!child->TreeNode) AddObjectNode(tree, child);
          MoveNodeIntoPlace(child);
        } else {
          UpdatePlusSign(object);
          TExploreList& children = object->Children();
          for (int i = 0; i < children.Count(); ++i)
            if (!children.Item(i)->TreeNode) AddObjectNode(tree, children.Item(i));
        }
        UpdatePlusSign(object);
      }
      SummaryStep(object, event);
      return;
    }
    case evChildRemoved: {
      TExploreObject* child = arg.Object;
      if (shown || (child && child == GetActiveObject())) PageRefresh(true);
      // A single child has its node removed, and its own listener goes too, since it is not the
      // one telling.
      if (child) {
        ForgetRemoved(child);
        RemoveNode(child, false);
      } else {
        // Without a child every child went at once: the nodes below are detached and deleted, and
        // the node collapses.
        ForgetRemovedChildren(object);
        if (TTreeNode* node = object->TreeNode) {
          node->Collapse(false);
          for (int i = 0; i < node->Count(); ++i) DetachNodes(node->Item(i), true);
          node->DeleteChildren();
          // The list tells before it counts as unloaded: expanding reads it again.
          node->SetHasChildren(true);
        }
        SummaryStep(object, event);
        return;
      }
      UpdatePlusSign(object);
      SummaryStep(object, event);
      return;
    }
    case evName:
      // arg.Text carries the new name. The node is placed again in case the rename changed the
      // object's index among its siblings.
      if (TTreeNode* node = object->TreeNode) node->SetText(arg.Text);
      MoveNodeIntoPlace(object);
      if (TListItem* item = SummaryItemOf(object)) item->SetCaption(arg.Text);
      return;
    case evChildMoved:
      if (!arg.Object) return;
      MoveNodeIntoPlace(arg.Object);
      // The summary list shows this child, so the pages are rebuilt to put its item back in order.
      if (SummaryItemOf(arg.Object)) UpdatePages();
      return;
    case evChanged:
      if (TTreeNode* node = object->TreeNode) node->TreeView()->SetSelected(node);
      return;
    case evAskSave:
      QuerySaveChanges(object, arg.Number);
      return;
    case evDestroying:
      if (shown) PageRefresh(true);
      ForgetRemoved(object);
      // The object itself is telling, so it keeps its listener until it is done (sender true).
      RemoveNode(object, true);
      SummaryStep(object, event);
      return;
    // Any event not handled above raises an internal error rather than being ignored.
    default: RaiseDbXError(kInternalError, "Unknown event");
  }
}

// ---- the pages

void TDbExplorerForm::BeginUpdate() { ++updateLock_; }

// Only the closing of the outermost bracket runs a refresh, and only one that was asked for
// meanwhile.
void TDbExplorerForm::EndUpdate() {
  if (--updateLock_ == 0 && refreshPending_) UpdatePages();
}

// A null object disables every button; the Open button shows pressed while an object declaring
// opOpen is open.
void TDbExplorerForm::UpdateObjectButtons(TExploreObject* object) {
  auto on = [object](std::uint16_t operation) { return object && object->Enabled(operation); };
  SBOpen->SetEnabled(on(opOpen));
  SBOpen->SetDown(object && Declares(object, opOpen) && object->IsActive());
  SBSave->SetEnabled(on(opApply));
  SBCancel->SetEnabled(on(opCancel));
  SBDelete->SetEnabled(on(opDelete));
  // F2 acts through a hidden item of the pop-up menu, which does not open
  // before it: it follows the rename as the buttons follow theirs.
  PMRenameKey->SetEnabled(on(opRename));
}

void TDbExplorerForm::UpdatePages() {
  // Refresh is deferred inside an update bracket, while a summary item is selected, and while the
  // window is neither showing nor inside FormShow; refreshPending_ records that it is owed.
  if (updateLock_ > 0 || (summaryFocused_ && SummaryView->Selected()) || !(Showing() || inShow_)) {
    refreshPending_ = true;
    return;
  }
  TUpdateScope update(*this);
  // This runs only when an exception leaves the method; it hides the pages rather than leaving
  // them half built.
  TScopeFail hide([this] {
    // a refresh asked for meanwhile would only fail the same way again
    refreshPending_ = false;
    InfoPages->SetVisible(false);
  });
  TTreeView* tree = CurrentTree();
  FocusTree(tree);
  TExploreObject* object = tree ? ObjectOf(tree->Selected()) : nullptr;
  // The open page is kept only when the new object is of the same class as the last one shown. For
  // example, going from one table to another stays on Data, while a move to another class picks
  // the first visible page.
  TTabSheet* kept = object && object->ClassType() == shownClass_ ? InfoPages->ActivePage() : nullptr;

  if (propList_ && propList_->Count() > 0) propList_->Clear();
  {
    TRestoreScope quiet(memoChanging_, true);
    DefinitionMemo->Clear();
  }
  ShowStatus("");
  DataInfoLine->SetCaption("");
  UpdateObjectButtons(object);

  TSchemaQuestions& schema = SchemaQuestions();
  TabDefinition->SetTabVisible(object && (object->Properties().GetCount() > 0 || schema.IsSchemaObject(object)));
  TabSummary->SetTabVisible(object && schema.IsObjectSet(object));
  TabText->SetTabVisible(object && object->Enabled(opText));
  TabData->SetTabVisible(object && object->GetKind() == okDataset && object->Enabled(opData));
  TabSQL->SetTabVisible(object && schema.OpenDatabase(object));
  // The data sets are rebound only when the database or table name differs, so selecting the same
  // table again keeps its open data set.
  if (TabData->TabVisible() && (DbTable->DatabaseName() != DatabaseNameOf(object) || DbTable->TableName() != object->Name()))
    BindDataSet(DbTable, object);
  if (TabSQL->TabVisible() && DbQuery->DatabaseName() != DatabaseNameOf(object)) BindDataSet(DbQuery, object);
  UpdateTransactionButtons();

  shownClass_ = object ? object->ClassType() : nullptr;
  // Showing the same object again keeps the one before it as the previous.
  if (object != shown_) {
    previous_ = shown_;
    shown_ = object;
  }

  if (object) {
    tree->SetHelpContext(object->HelpContext);
    if (object->TreeNode) object->TreeNode->MakeVisible();
    auto* top = reinterpret_cast<TExploreObject*>(tree->Tag());
    // The top object's validation text belongs to TreeInfoLine, not the status bar. For other
    // objects the validation text comes first; when it is empty and the object is open or needs no
    // opening, a count is shown. For example, a set "Tables" with 12 children under "Sales" gives
    // "12 Tables in Sales.", and any other object gives "5 items in X.".
    std::string status = object == top ? std::string() : object->GetValidationText();
    if (status.empty() && (object->IsActive() || !Declares(object, opOpen))) {
      int count = object->Children().GetCount();
      if (schema.IsObjectSet(object))
        status = Format("%d %s in %s.", {count, object->Name(), object->Parent() ? object->Parent()->Name() : ""});
      else
        status = Format("%d %s in %s.", {count, "items", object->Name()});
    }
    ShowStatus(status);
  }

  // When the kept page is gone or hidden, the first visible page in page order is used; with none
  // visible no page is active.
  if (!kept || !kept->TabVisible()) {
    kept = nullptr;
    for (int i = 0; i < InfoPages->PageCount() && !kept; ++i)
      if (InfoPages->Pages(i)->TabVisible()) kept = InfoPages->Pages(i);
  }
  ShowPage(kept);
  InfoPages->SetVisible(true);
  refreshPending_ = false;
}

// The handler is found by name, so TabDefinition runs TabDefinitionShow; a page without a handler
// is only activated.
void TDbExplorerForm::ShowPage(TTabSheet* page) {
  InfoPages->SetActivePage(page);
  if (!page) return;
  if (auto show = MethodAddress<void(TObject*)>(this, page->Name() + "Show")) show(page);
}

void TDbExplorerForm::InfoPagesChange(TObject*) { ShowPage(InfoPages->ActivePage()); }

// The format takes the object's name for its single %s.
void TDbExplorerForm::SetDataInfo(const std::string& format, const std::string& name) {
  DataInfoLine->SetCaption(Format(format, {name}));
}

void TDbExplorerForm::ShowStatus(const std::string& text) { StatusBar->SetSimpleText(text); }

void TDbExplorerForm::TabDefinitionShow(TObject*) {
  if (!shown_) return;
  SetDataInfo("Definition of %s", shown_->Name());
  // An object with no help context of its own gets the Definition page's designed one.
  TabDefinition->SetHelpContext(shown_->HelpContext ? shown_->HelpContext : kDefinitionHelp);
  FillInspector(shown_);
  // A definition with no rows hands over to the Text page when the object's text can be edited
  // there.
  if (propList_->Count() == 0 && TabText->TabVisible() && shown_->Enabled(opEditText)) ShowPage(TabText);
}

void TDbExplorerForm::TabSummaryShow(TObject*) {
  if (!shown_) return;
  SetDataInfo("Summary of %s", shown_->Name());
  // The list selection is dropped so that GetActiveObject falls back to the tree's set while the
  // list is rebuilt.
  if (summaryFocused_) SummaryView->SetSelected(nullptr);
  // Unloaded children are loaded under the hourglass before the list is filled; a failing load
  // propagates to whoever switched the page.
  if (!shown_->Children().Loaded()) RunWithHourglass([](TExploreObject* o) { o->Children().Load(); }, shown_);
  FillSummary(shown_);
}

void TDbExplorerForm::TabTextShow(TObject*) {
  if (!shown_) return;
  // GetText(0) is the editable text, 1 the complete text and 2 the edits shown in the lower memo.
  bool complete = MViewCompleteText->Checked();
  SetDataInfo(complete ? "Complete text of %s" : "Text of %s", shown_->Name());
  if (MViewEditText->Checked()) EditsMemo->SetText(shown_->GetText(2));
  // memoChanging_ stays set until the handler returns, so loading the memo is not taken for the
  // user's typing.
  TRestoreScope quiet(memoChanging_, true);
  bool editable = !complete && shown_->Enabled(opEditText);
  DefinitionMemo->SetReadOnly(!editable);
  DefinitionMemo->Font()->SetColor(editable ? clBlack : clBtnShadow);
  DefinitionMemo->SetText(shown_->GetText(complete ? 1 : 0));
  DefinitionMemo->SetModified(false);
}


// The first keystroke on a browsing object puts it into edit state, and later keystrokes skip this
// because the state is no longer browse. An EndEdit error shows in the status bar, not in a
// dialog.
void TDbExplorerForm::DefinitionMemoChange(TObject*) {
  if (memoChanging_ || !shown_ || shown_->EditState() != esBrowse) return;
  shown_->Edit();
  RunShowingError([](TExploreObject* o) { o->EndEdit(); }, shown_);
}

// On leaving the memo, its text goes to the object. Modified is cleared first, so a SetText that
// throws is not sent again on the next exit unless the user types again. The edits memo is
// refilled whether SetText succeeds or throws.
void TDbExplorerForm::DefinitionMemoExit(TObject*) {
  if (!shown_ || !DefinitionMemo->Modified()) return;
  TExploreObject* object = shown_;
  DefinitionMemo->SetModified(false);
  TScopeExit refill([this, object] {
    if (MViewEditText->Checked()) EditsMemo->SetText(object->GetText(2));
  });
  object->SetText(DefinitionMemo->Text());
}

// A positive level picks definitions whose level lies in 1 to level; for example, level 2 takes
// levels 1 and 2 and skips 0 and 3. Level 0 takes every definition except blob, memo and the type
// after ftMemo. The inspector asks for 2, or 0 in raw mode, and the summary asks for 1.
std::vector<int> TDbExplorerForm::SelectPropertyDefs(int level, TEPropertyDefs& definitions) {
  std::vector<int> selected;
  int count = definitions.GetCount();
  for (int i = 0; i < count; ++i) {
    TEPropertyDef* d = definitions.GetItem(i);
    if (level > 0) {
      int l = d->GetLevel();
      if (l >= 1 && l <= level) selected.push_back(i);
    } else if (d->TypeCode() != ftBlob && d->TypeCode() != ftMemo && d->TypeCode() != ftMemo + 1) {
      selected.push_back(i);
    }
  }
  return selected;
}

// Properties that compute their editor or value are asked for their text first. An engine error on
// one is shown and the rest still load. The list is then rebuilt and the row that was current is
// found again by name.
void TDbExplorerForm::FillInspector(TExploreObject* object) {
  TUpdateScope update(*this);
  TEProperties& properties = object->Properties();
  std::vector<int> selected = SelectPropertyDefs(rawAttributes_ ? 0 : 2, properties);
  for (int i : selected) {
    TEProperty* p = properties.Property(i);
    if (!p->Attributes().Contains(paGetEditor) && !p->Attributes().Contains(paGetValue)) continue;
    try {
      p->GetText(1);
    } catch (const EDbXError&) {
      Application->HandleException(this);
    }
  }
  TPropItem* current = propList_->CurrentItem();
  std::string name = current ? current->Name() : std::string();
  propList_->Clear();
  for (int i : selected) propList_->AddItem(properties.Property(i), rawAttributes_);
  if (!name.empty())
    if (int row = propList_->IndexOfName(name); row >= 0) propList_->SetCurrentIndex(row);
}

void TDbExplorerForm::FillSummary(TExploreObject* set) {
  TSchemaQuestions& schema = SchemaQuestions();
  int kind = schema.ReferenceKind(set);
  // Sets of reference kind 4 or 5 show names only, with no property columns.
  TEPropertyDefs* definitions = kind == 4 || kind == 5 ? nullptr : schema.ObjectDefinitions(set);
  std::vector<int> selected = definitions ? SelectPropertyDefs(1, *definitions) : std::vector<int>{};

  // OnChange is detached while the items are rebuilt, so adding them cannot reach
  // SummaryViewChange; the handler comes back on every way out.
  TLVChangeEvent change = std::exchange(SummaryView->OnChange, nullptr);
  TScopeExit restoreChange([&] { SummaryView->OnChange = change; });
  TViewStyle style = SummaryView->ViewStyle();
  // The list is filled in icon style and its own style is restored afterwards, even when filling
  // throws.
  SummaryView->SetViewStyle(vsIcon);
  TScopeExit restoreStyle([&] { SummaryView->SetViewStyle(style); });

  std::vector<std::size_t> widths;
  // Each column starts as wide as its caption in characters and grows to its longest value.
  for (int i : selected) widths.push_back(CharLength(definitions->GetItem(i)->GetCaption()));
  {
    TUpdateScope update(*SummaryView->Items());
    SummaryView->Items()->Clear();
    TExploreList& children = set->Children();
    for (int c = 0; c < children.GetCount(); ++c) {
      TExploreObject* child = children.GetItem(c);
      TListItem* item = SummaryView->Items()->Add();
      item->SetCaption(child->Name());
      item->SetData(child);
      // Items copy the tree node's icon, open overlay and state image, so the list shows objects
      // the way the tree does.
      if (TTreeNode* node = child->TreeNode) {
        item->SetImageIndex(node->ImageIndex());
        item->SetOverlayIndex(node->OverlayIndex());
        item->SetStateIndex(node->StateIndex());
      }
      for (std::size_t k = 0; k < selected.size(); ++k) {
        TEPropertyDef* d = definitions->GetItem(selected[k]);
        TEProperty* p = dynamic_cast<TEProperty*>(child->Properties().Find(d->Name()));
        std::string text = p ? PropertyDisplayText(*p) : std::string();
        widths[k] = std::max(widths[k], CharLength(text));
        item->SubItems()->Add(text);
      }
    }
  }
  TControlCanvas canvas;
  canvas.SetControl(SummaryView);
  canvas.SetFont(SummaryView->Font());
  int m = canvas.TextWidth("M");
  SummaryView->Columns()->Clear();
  TListColumn* name = SummaryView->Columns()->Add();
  name->SetCaption("Name");
  name->SetAlignment(taLeftJustify);
  name->SetAutoSize(true);
  for (std::size_t k = 0; k < selected.size(); ++k) {
    TListColumn* column = SummaryView->Columns()->Add();
    column->SetCaption(definitions->GetItem(selected[k])->GetCaption());
    // Width is 15 pixels plus one "M" per character; for example, a longest text of 9 characters
    // at an "M" width of 8 gives 15 + 72 = 87.
    column->SetWidth(15 + m * static_cast<int>(widths[k]));
  }
}

// ---- trees and the summary list

void TDbExplorerForm::SelectTreeTab(int index) {
  // TreesChange is called directly, so the tree, the tab stops and the pages follow the new tab.
  Trees->SetTabIndex(index);
  TreesChange(Trees);
}

// Only the current tree is a tab stop, and it is brought to the front because every tree shares
// the same parent. The info line shows the top object's validation text.
void TDbExplorerForm::TreesChange(TObject*) {
  int index = Trees->TabIndex();
  for (int i = 0; i < Trees->Tabs()->Count(); ++i)
    static_cast<TTreeView*>(Trees->Tabs()->Objects(i))->SetTabStop(i == index);
  if (TTreeView* tree = CurrentTree()) {
    tree->BringToFront();
    TreeInfoLine->SetCaption(reinterpret_cast<TExploreObject*>(tree->Tag())->GetValidationText());
  }
  treeTabIndex_ = index;
  UpdatePages();
}

void TDbExplorerForm::TreeChange(TObject* Sender, TTreeNode*) {
  // Changes in the hidden trees do not rebuild the pages.
  if (Sender == CurrentTree()) UpdatePages();
}

// Objects at or past deleted state refuse to expand, with a beep. Properties and children are
// loaded together under the hourglass, and an error is shown rather than thrown out of the event.
void TDbExplorerForm::TreeExpanding(TObject*, TTreeNode* Node, bool& AllowExpansion) {
  TExploreObject* object = ObjectOf(Node);
  if (!object) return;
  if (object->EditState() >= esDeleted) {
    MessageBeep(MB_ICONEXCLAMATION);
    AllowExpansion = false;
    return;
  }
  if (object->Properties().Loaded() && object->Children().Loaded()) return;
  try {
    RunWithHourglass([](TExploreObject* o) { o->Load(); }, object);
  } catch (...) {
    Application->HandleException(this);
  }
  // A load that failed or was abandoned (a login cancelled, a server out of
  // reach) opens nothing: the node stays closed, its plus sign there to try again.
  if (!object->Children().Loaded()) {
    AllowExpansion = false;
    UpdatePlusSign(object);
  }
  // The load changed what the shown object's pages hold, so they are rebuilt.
  if (object == shown_) UpdatePages();
}

// Looks the shown object up again by its path from the root and selects its node; a newly selected
// node is then expanded.
void TDbExplorerForm::TreeDblClick(TObject*) {
  TTreeView* tree = CurrentTree();
  if (!tree || !shown_ || !root_) return;
  TTreeNode* before = tree->Selected();
  TExploreObject* found = root_->FindPath(shown_->GetPath());
  if (found && found->TreeNode) tree->SetSelected(found->TreeNode);
  if (tree->Selected() && tree->Selected() != before) tree->Selected()->Expand(false);
}

// summaryFocused_ decides whether GetActiveObject reads the list or the tree, and whether
// UpdatePages must defer.
void TDbExplorerForm::SummaryViewEnter(TObject*) { summaryFocused_ = true; }

void TDbExplorerForm::SummaryViewExit(TObject*) { summaryFocused_ = false; }

void TDbExplorerForm::SummaryViewChange(TObject*, TListItem*, TItemChange Change) {
  // A ctState change is a change of selection or focus, so the buttons follow the list item while
  // the list has the focus.
  if (Change == ctState && summaryFocused_) UpdateObjectButtons(GetActiveObject());
}

void TDbExplorerForm::SummaryViewDblClick(TObject*) {
  TExploreObject* object = ObjectOf(SummaryView->Selected());
  if (!object) return;
  // The list selection is cleared first, so the tree selection that follows is not deferred by
  // UpdatePages and rebuilds the pages.
  SummaryView->SetSelected(nullptr);
  if (TTreeNode* node = object->TreeNode) node->TreeView()->SetSelected(node);
}

// ---- running operations

void TDbExplorerForm::RunWithHourglass(const std::function<void(TExploreObject*)>& operation, TExploreObject* object) {
  // The scope restores the cursor on every way out, exceptions included.
  THourGlassScope hourglass;
  operation(object);
}

// pending forces a page refresh when the bracket closes, even if no notification asked for one.
void TDbExplorerForm::RunUpdating(const std::function<void(TExploreObject*)>& operation, TExploreObject* object,
                                  bool pending) {
  TUpdateScope update(*this);
  if (pending) refreshPending_ = true;
  RunWithHourglass(operation, object);
}

// Only EDbXError is caught and sent to the status bar; any other exception passes on to the
// caller.
void TDbExplorerForm::RunShowingError(const std::function<void(TExploreObject*)>& operation, TExploreObject* object) {
  try {
    operation(object);
  } catch (const EDbXError& e) {
    ShowStatus(e.Message());
  }
}

// An installed text command shows the Text menu item and its separator and hides About; clearing
// it reverses all three.
void TDbExplorerForm::SetTextCommand(TTextCommand command) {
  textCommand_ = std::move(command);
  bool installed = static_cast<bool>(textCommand_);
  MText->SetVisible(installed);
  NTextBreak->SetVisible(installed);
  MAbout->SetVisible(!installed);
}

// ---- the Edit menu and Exit

namespace {

// The message goes to the focused control of this application; without one nothing happens.
// EM_SETSEL with 0 and -1 selects all of the text.
void SendToFocused(unsigned message, WPARAM w = 0, LPARAM l = 0) {
  if (TWinControl* focused = FindControl(GetFocus())) focused->Perform(message, w, l);
}

}  // namespace

void TDbExplorerForm::MExitClick(TObject*) {
  Commit(false);
  // Close runs FormCloseQuery, which can still keep the window open.
  Close();
}
void TDbExplorerForm::MUndoClick(TObject*) { SendToFocused(WM_UNDO); }
void TDbExplorerForm::MCutClick(TObject*) { SendToFocused(WM_CUT); }
void TDbExplorerForm::MCopyClick(TObject*) { SendToFocused(WM_COPY); }
void TDbExplorerForm::MPasteClick(TObject*) { SendToFocused(WM_PASTE); }
void TDbExplorerForm::MEditDeleteClick(TObject*) { SendToFocused(WM_CLEAR); }
void TDbExplorerForm::MSelectAllClick(TObject*) { SendToFocused(EM_SETSEL, 0, -1); }

// ---- settings


int TDbExplorerForm::ViewStyleIndex() const { return static_cast<int>(SummaryView->ViewStyle()); }

void TDbExplorerForm::ApplyViewStyle(int style) {
  // A stored style outside 0 to 3 is clamped, so 7 becomes 3 (Detail). Both the main-menu item and
  // the pop-up item of that style are checked.
  style = std::clamp(style, 0, 3);
  SummaryView->SetViewStyle(static_cast<TViewStyle>(style));
  TMenuItem* items[][2] = {{MLargeIcons, PMLargeIcons}, {MSmallIcons, PMSmallIcons}, {MList, PMList}, {MDetail, PMDetail}};
  for (TMenuItem* item : items[style]) item->SetChecked(true);
}

void TDbExplorerForm::ApplyWordWrap(bool wrap) {
  for (TMemo* memo : {DefinitionMemo, EditsMemo, QueryMemo}) {
    memo->SetWordWrap(wrap);
    // With wrapping on, only a vertical scroll bar is needed.
    memo->SetScrollBars(wrap ? ssVertical : ssBoth);
  }
}

void TDbExplorerForm::ApplyMemoFont(const TFont& font) {
  for (TMemo* memo : {DefinitionMemo, EditsMemo, QueryMemo}) memo->SetFont(&font);
}

void TDbExplorerForm::LoadSettings() {
  // settingsLoaded_ is set on every way out, exceptions included, and only from then on does
  // SaveSettings write.
  TScopeExit loaded([this] { settingsLoaded_ = true; });
  std::unique_ptr<TRegIniFile> ini = CreateSettingsIniFile();
  TSettings s(ini.get());
  // Every setting defaults to its current or designed value, so a missing entry changes nothing.
  int left = s.Int("DbX.Left", Left()), top = s.Int("DbX.Top", Top());
  int width = s.Int("DbX.Width", Width()), height = s.Int("DbX.Height", Height());
  SetBounds(left, top, width, height);
  // The stored window state is clamped to 0 to 2.
  SetWindowState(static_cast<TWindowState>(std::clamp(s.Int("DbX.WindowState", WindowState()), 0, 2)));
  TreePanel->SetWidth(s.Int("DbX.MainSplit", TreePanel->Width()));
  QueryPanel->SetHeight(s.Int("DbX.QuerySplit", QueryPanel->Height()));
  EditsMemo->SetHeight(s.Int("DbX.EditsSplit", EditsMemo->Height()));
  propList_->SetMiddle(s.Int("DbX.PropertySplit", propList_->Middle()));
  bool toolbar = s.Bool("DbX.ToolBar", MToolbar->Checked());
  MToolbar->SetChecked(toolbar);
  SpeedBar->SetVisible(toolbar);
  bool statusBar = s.Bool("DbX.StatusBar", MStatusBar->Checked());
  MStatusBar->SetChecked(statusBar);
  StatusBar->SetVisible(statusBar);
  // A missing view style gives 3, the Detail style.
  ApplyViewStyle(s.Int("DbX.ViewStyle", 3));
  bool arrange = s.Bool("DbX.AutoArrange", MAutoArrange->Checked());
  MAutoArrange->SetChecked(arrange);
  PMAutoArrange->SetChecked(arrange);
  SummaryView->IconOptions()->SetAutoArrange(arrange);
  TFont font;
  font.Assign(DefinitionMemo->Font());
  StringToFont(s.Str("DbX.TextFont", DefaultTextFont()), font);
  ApplyMemoFont(font);
  bool wrap = s.Bool("DbX.WordWrap", MWordWrap->Checked());
  MWordWrap->SetChecked(wrap);
  ApplyWordWrap(wrap);
  MShowConfirms->SetChecked(s.Bool("DbX.ShowConfirms", MShowConfirms->Checked()));
  MShowWarnings->SetChecked(s.Bool("DbX.ShowWarnings", MShowWarnings->Checked()));
  queryOptions_.RequestLive = s.Bool("DbX.Query.RequestLive", false);
  queryOptions_.LineDelimit = s.Str("DbX.Query.LineDelimit", "---");
  queryOptions_.StmtDelimit = DelimiterFromText(s.Str("DbX.Query.StmtDelimit", "#0"));
  queryOptions_.Escape = DelimiterFromText(s.Str("DbX.Query.Escape", "#0"));
  queryOptions_.EscapeQuote = s.Bool("DbX.Query.EscapeQuote", false);
  queryOptions_.Comments = CommentsFromText(s.Str("DbX.Query.Comments", "--;/*,*/"));
  SetBlobViewing(s.Bool("DbX.ViewingBlobs", viewingBlobs_));
  bool systemData = s.Bool("DbX.ViewSystemData", MViewSystemData->Checked());
  MViewSystemData->SetChecked(systemData);
  // The root learns the system-data choice before the pages are rebuilt, so the first page already
  // follows it.
  if (root_) root_->SetShowSystemData(systemData);
  UpdatePages();
  bool editText = s.Bool("DbX.ViewEditText", MViewEditText->Checked());
  MViewEditText->SetChecked(editText);
  EditsMemo->SetVisible(editText);
  EditsSplitter->SetVisible(editText);
  MViewCompleteText->SetChecked(s.Bool("DbX.ViewCompleteText", MViewCompleteText->Checked()));
  TTreeView* tree = CurrentTree();
  std::string current = tree ? reinterpret_cast<TExploreObject*>(tree->Tag())->ClassName() : std::string();
  // The saved root is matched by the class name of each tree's top object, and the current tree's
  // class is the default.
  std::string viewRoot = s.Str("DbX.ViewRoot", current);
  int tab = 0;
  // The search runs from the last tab, so of several tops of one class the last one wins; with no
  // match, tab 0 is used.
  for (int i = Trees->Tabs()->Count() - 1; i >= 0; --i) {
    auto* t = static_cast<TTreeView*>(Trees->Tabs()->Objects(i));
    if (reinterpret_cast<TExploreObject*>(t->Tag())->ClassName() == viewRoot) {
      tab = i;
      break;
    }
  }
  if (Trees->Tabs()->Count() > 0) SelectTreeTab(tab);
  MSyncPages->SetChecked(s.Bool("DbX.KeepTreeSync", MSyncPages->Checked()));
}

// Nothing is written before LoadSettings has run, so a window unbound before that never overwrites
// the stored values with its designed ones. Without a settings file nothing is written either.
void TDbExplorerForm::SaveSettings() {
  if (!settingsLoaded_) return;
  std::unique_ptr<TRegIniFile> ini = CreateSettingsIniFile();
  if (!ini) return;
  TSettings s(ini.get());
  s.Put("DbX.WindowState", static_cast<int>(WindowState()));
  // Bounds are saved only in the normal state, so a maximized or minimized size never replaces the
  // restored bounds.
  if (WindowState() == wsNormal) {
    s.Put("DbX.Left", Left());
    s.Put("DbX.Top", Top());
    s.Put("DbX.Width", Width());
    s.Put("DbX.Height", Height());
  }
  s.Put("DbX.MainSplit", TreePanel->Width());
  s.Put("DbX.EditsSplit", EditsMemo->Height());
  s.Put("DbX.QuerySplit", QueryPanel->Height());
  s.Put("DbX.PropertySplit", propList_->Middle());
  s.Put("DbX.ToolBar", MToolbar->Checked());
  s.Put("DbX.StatusBar", MStatusBar->Checked());
  s.Put("DbX.ViewStyle", ViewStyleIndex());
  s.Put("DbX.AutoArrange", MAutoArrange->Checked());
  s.Put("DbX.TextFont", FontToString(*DefinitionMemo->Font()));
  s.Put("DbX.WordWrap", MWordWrap->Checked());
  s.Put("DbX.ShowConfirms", MShowConfirms->Checked());
  s.Put("DbX.ShowWarnings", MShowWarnings->Checked());
  s.Put("DbX.Query.RequestLive", queryOptions_.RequestLive);
  s.Put("DbX.Query.LineDelimit", queryOptions_.LineDelimit);
  s.Put("DbX.Query.StmtDelimit", DelimiterToText(queryOptions_.StmtDelimit));
  s.Put("DbX.Query.Escape", DelimiterToText(queryOptions_.Escape));
  s.Put("DbX.Query.EscapeQuote", queryOptions_.EscapeQuote);
  s.Put("DbX.Query.Comments", CommentsToText(queryOptions_.Comments));
  s.Put("DbX.ViewingBlobs", viewingBlobs_);
  // While a root is bound its own flag is saved; otherwise the menu item's check is saved.
  s.Put("DbX.ViewSystemData", root_ ? root_->ShowSystemData() : MViewSystemData->Checked());
  s.Put("DbX.ViewEditText", MViewEditText->Checked());
  s.Put("DbX.ViewCompleteText", MViewCompleteText->Checked());
  TTreeView* tree = CurrentTree();
  s.Put("DbX.ViewRoot", tree ? reinterpret_cast<TExploreObject*>(tree->Tag())->ClassName() : std::string());
  s.Put("DbX.KeepTreeSync", MSyncPages->Checked());
}

}  // namespace dbx
