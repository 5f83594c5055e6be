// The main window's commands: menus, the popup, the speed buttons, in-place
// renaming, the actions menu and drag and drop.
#include <algorithm>

#include "About.h"
#include "Clipbrd.h"
#include "DBCtrls.h"
#include "Dbexplfm.h"
#include "Dialogs.h"
#include "Expldb.h"
#include "Format.h"
#include "Grids.h"
#include "NewAlias.h"
#include "SaveAs.h"
#include "Scope.h"
#include "Services.h"
#include "Shell.h"

using namespace fw;

namespace dbx {

namespace {

// Gives the explore object stored in the node's data, or null for a null node.
TExploreObject* ObjectOf(const TTreeNode* node) { return node ? static_cast<TExploreObject*>(node->Data()) : nullptr; }

// Gives the explore object stored in the list item's data, or null for a null item.
TExploreObject* ObjectOf(const TListItem* item) { return item ? static_cast<TExploreObject*>(item->Data()) : nullptr; }

// Tests only the DeclaredOperations bit mask, not whether the operation can run right now; the
// object must not be null.
bool Declares(const TExploreObject* object, std::uint16_t operation) {
  return (object->DeclaredOperations() & operation) != 0;
}

// Objects that do not declare opOpen are neither open nor closed here, so they count as false.
bool IsClosedOpenable(TExploreObject* object) { return Declares(object, opOpen) && !object->IsActive(); }

// New objects under "Databases" and its aliases are aliases: they need a driver.
bool MakesAliases(TExploreObject* object) {
  // True for the Databases object itself and for any of its direct children.
  return dynamic_cast<TDatabases*>(object) || (object->Parent() && dynamic_cast<TDatabases*>(object->Parent()));
}

// Maps the window that has the focus to its control; callers check the result for null.
TWinControl* FocusedControl() { return FindControl(GetFocus()); }

}  // namespace

FW_IMPLEMENT_CLASS(TDbXDataDragObject)

bool ObjectDragAllowed(TExploreObject* object) {
  if (!object) return false;
  int kind = object->GetKind();
  if (kind == okDatabase) return Session().FindDatabase(object->Name()) == nullptr;
  bool draggable = kind == okDataset || kind == okColumn || kind == okColumnReference ||
                   (kind == okExecutable && object->Enabled(opData));
  TSchemaQuestions& schema = SchemaQuestions();
  return draggable && !schema.IsObjectSet(object) && !schema.IsReference(object);
}

// ---------------------------------------------------------------- questions

bool TDbExplorerForm::ConfirmAction(TExploreObject* object, TConfirmKind kind, const std::vector<std::string>& args) {
  if (!MShowConfirms->Checked()) return true;
  auto arg = [&args](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  std::string text;
  switch (kind) {
    case ckDelete:
    case ckRename:
      // Only a database root that goes or changes at once, with nothing to apply later, is asked about.
      if (!SchemaQuestions().IsDatabaseRoot(object) || object->EditState() != esBrowse || Declares(object, opApply))
        return true;
      // For ckRename, args[0] is the current name and args[1] the new one, giving "Rename old to
      // new?".
      text = kind == ckDelete ? Format("Delete %s?", {arg(0)}) : Format("Rename %s to %s?", {arg(0), arg(1)});
      break;
    case ckApply:
      // An object whose state is esDeleted gets the delete wording instead of the save wording.
      text = Format(object->EditState() == esDeleted ? "Delete %s?" : "Save all edits to %s?", {arg(0)});
      break;
    case ckCancel:
      // An object in the esNew state gets the delete wording instead of the cancel wording.
      text = Format(object->EditState() == esNew ? "Delete %s?" : "Cancel all edits to %s?", {arg(0)});
      break;
  }
  // Only OK counts as consent; closing the dialog any other way returns false.
  return MessageDlg(text, mtConfirmation, mbOKCancel, 0) == mrOk;
}

// A severity of 0 needs no question; 2 adds the data-loss sentence. Yes returns normally, No
// throws EAbortOp and anything else calls Abort, so callers can tell the two refusals apart by
// exception type. With warnings off it returns as if Yes had been chosen.
void TDbExplorerForm::QuerySaveChanges(TExploreObject* object, int severity) {
  if (severity == 0 || !MShowWarnings->Checked()) return;
  std::string text =
      Format("%s must be re-created to save your edits.", {object->GetTypeName() + " " + object->Name()});
  if (severity == 2) text += " Data contained within it will be lost.";
  text += " Do you want to save?";
  int answer = MessageDlg(text, mtWarning, mbYesNoCancel, 0);
  if (answer == mrNo) throw EAbortOp();
  if (answer != mrYes) Abort();
}

// ---------------------------------------------------------------- naming

void TDbExplorerForm::RenameObject(TExploreObject* object, std::string& name) {
  TUpdateScope update(*this);
  // Whatever happens, the text shows the name the object has and the object is selected.
  TScopeExit show([this, object, &name] {
    name = object->Name();
    SetActiveObject(object);
  });
  // Throws on a name that cannot be used. The name it returns may differ from the typed one, and
  // that is the one used from here on. If it throws, the exit scope still puts the old name back
  // in the edit.
  std::string unique = object->ValidateNameOrRaise(name);
  // An unchanged name needs no rename and no question.
  if (unique == object->Name()) return;
  // A declined confirmation returns quietly, and the exit scope restores the old name in the edit.
  if (!ConfirmAction(object, ckRename, {object->Name(), unique})) return;
  object->Rename(unique);
  // The pages name the object too.
  refreshPending_ = true;
}

// With name null, the object's own name is made unique, but only when opRename is enabled. With a
// name given, that name is always used and the object is applied afterwards. numbered is passed on
// to MakeUniqueName.
void TDbExplorerForm::NameAndSelect(TExploreObject* object, const std::string* name, bool numbered) {
  {
    // Runs only when the block is left by an exception, so the object is still selected when
    // naming fails; on success it is selected at the end instead.
    TScopeFail selectAnyway([this, object] { SetActiveObject(object); });
    // Runs however the block ends, so the object leaves editing before Apply. RunShowingError
    // shows an error from EndEdit instead of letting it escape the scope's destructor.
    TScopeExit endEdit([this, object] {
      if (object->LockState() == lsEditing) RunShowingError([](TExploreObject* o) { o->EndEdit(); }, object);
    });
    if (name || object->Enabled(opRename))
      object->Rename(object->MakeUniqueName(name ? *name : object->Name(), numbered));
  }
  // Only callers that pass a name (Save As and drop) apply at once; a new object from the New
  // command stays pending.
  if (name && object->Enabled(opApply)) object->Apply();
  SetActiveObject(object);
}

// cancel true discards the typed text. False ends the edit normally, which reaches TreeEdited or
// SummaryViewEdited and so RenameObject.
void TDbExplorerForm::EndNameEdit(bool cancel) {
  if (TTreeView* tree = CurrentTree(); tree && tree->IsEditing())
    for (TTreeNode* node = tree->Items()->GetFirstNode(); node; node = node->GetNext()) node->EndEdit(cancel);
  if (SummaryView->IsEditing())
    for (int i = 0; i < SummaryView->Items()->Count(); ++i) SummaryView->Items()->Item(i)->EndEdit(cancel);
}

// Focus in the definition memo or the property list, or in any control inside that list, counts as
// a pending edit. Moving the focus to the tree ends it before the command reads the object.
void TDbExplorerForm::Commit(bool cancelNameEdit) {
  EndNameEdit(cancelNameEdit);
  TWinControl* focused = FocusedControl();
  bool pending = focused && (focused == DefinitionMemo ||
                             (propList_ && (focused == propList_ || propList_->ContainsControl(focused))));
  if (pending) FocusTree(CurrentTree());
}

// The summary view wins when it has the focus and a selection; otherwise the current tree's
// selected node is edited.
void TDbExplorerForm::StartRename() {
  if (summaryFocused_ && SummaryView->Selected()) {
    SummaryView->Selected()->EditCaption();
    return;
  }
  if (TTreeView* tree = CurrentTree(); tree && tree->Selected()) tree->Selected()->EditText();
}

// Refuses the in-place edit, with a beep, for nodes whose object cannot be renamed now.
void TDbExplorerForm::TreeEditing(TObject*, TTreeNode* Node, bool& AllowEdit) {
  TExploreObject* object = ObjectOf(Node);
  AllowEdit = object && object->Enabled(opRename);
  if (!AllowEdit) MessageBeep(MB_ICONEXCLAMATION);
}

// Refuses the in-place edit, with a beep, for items whose object cannot be renamed now.
void TDbExplorerForm::SummaryViewEditing(TObject*, TListItem* Item, bool& AllowEdit) {
  TExploreObject* object = ObjectOf(Item);
  AllowEdit = object && object->Enabled(opRename);
  if (!AllowEdit) MessageBeep(MB_ICONEXCLAMATION);
}

// The edit ends inside the control's own handling, which an error must not
// cross: it is shown here, and the text goes back to the object's name.
void TDbExplorerForm::TreeEdited(TObject*, TTreeNode* Node, std::string& S) {
  if (TExploreObject* object = ObjectOf(Node)) try {
      RenameObject(object, S);
    } catch (...) {
      Application->HandleException(this);
    }
}

void TDbExplorerForm::SummaryViewEdited(TObject*, TListItem* Item, std::string& S) {
  if (TExploreObject* object = ObjectOf(Item)) try {
      RenameObject(object, S);
    } catch (...) {
      Application->HandleException(this);
    }
}

// ---------------------------------------------------------------- enabling

void TDbExplorerForm::UpdateObjectMenu(TExploreObject* object) {
  if (object && !IsClosedOpenable(object)) {
    try {
      RunWithHourglass([](TExploreObject* o) { o->Load(); }, object);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  // Null-safe: with no object every operation reads as disabled.
  auto on = [object](std::uint16_t operation) { return object && object->Enabled(operation); };
  bool open = object && Declares(object, opOpen) && object->IsActive();
  bool closed = object && IsClosedOpenable(object);
  TExploreObject* parent = object ? object->Parent() : nullptr;
  // Tests bit 1 of the parent's AllowedChildKinds mask for this object; ObjectDragDrop tests bit 2
  // of the same mask before asking CreateChild for kind 1.
  bool saveAs = parent && (parent->AllowedChildKinds(object) & 1) != 0;
  // Pairs each main-menu item with its popup twin so the two always get the same enabled state.
  struct {
    TMenuItem* main;
    TMenuItem* popup;
    bool enabled;
  } items[] = {
      {MOpen, PMOpen, closed && on(opOpen)}, {MClose, PMClose, open && on(opOpen)},
      {MRefresh, PMRefresh, on(opRefresh)},  {MNew, PMNew, on(opNew)},
      {MDelete, PMDelete, on(opDelete)},     {MRename, PMRename, on(opRename)},
      {MApply, PMApply, on(opApply)},        {MCancel, PMCancel, on(opCancel)},
      {MSaveAs, PMSaveAs, saveAs},
  };
  // Open is enabled only for closed objects and Close only for open ones, each also needing opOpen
  // to be enabled.
  for (auto& item : items) {
    item.main->SetEnabled(item.enabled);
    item.popup->SetEnabled(item.enabled);
  }
  UpdateObjectButtons(object);
}

// Rebuilt each time the Object menu drops down: the action items go between MActions and
// MExitBreak.
void TDbExplorerForm::MObjectClick(TObject*) {
  TExploreObject* object = GetActiveObject();
  UpdateObjectMenu(object);
  BuildActionMenu(object, MActions, MExitBreak);
}

// When the tree has the focus, selects the active object's node before the popup opens, so the
// highlight matches what the commands act on.
void TDbExplorerForm::BasePopupMenuPopup(TObject*) {
  TExploreObject* object = GetActiveObject();
  if (object && !summaryFocused_ && object->TreeNode && object->TreeNode->TreeView() == CurrentTree())
    CurrentTree()->SetSelected(object->TreeNode);
  UpdateObjectMenu(object);
  bool summary = summaryFocused_;
  // The View items are shown only for the summary view, and Save Text only on the text page.
  PMView->SetVisible(summary);
  PMViewBreak->SetVisible(summary);
  PMSaveText->SetVisible(InfoPages->ActivePage() == TabText);
  // A null endItem makes the rebuild clear every item after PMActions to the end of the popup.
  BuildActionMenu(object, PMActions, nullptr);
}

void TDbExplorerForm::MViewClick(TObject*) {
  TExploreObject* object = GetActiveObject();
  MRefresh->SetEnabled(object && object->Enabled(opRefresh));
  MPrevious->SetEnabled(previous_ != nullptr);
  if (MRefreshAll->Visible()) MRefreshAll->SetEnabled(root_ && root_->Enabled(opRefresh));
}

// In an edit control, Cut, Copy and Delete follow the selection and Paste follows text on the
// clipboard. Grids and DB images get everything but Undo. Any other focus leaves only Undo and
// Select All, which always share a state.
void TDbExplorerForm::EnableEditItems(const TEditItems& items) {
  TWinControl* focused = FocusedControl();
  bool undo = true, cut = false, copy = false, paste = false, clear = false;
  if (auto* edit = dynamic_cast<TCustomEdit*>(focused)) {
    bool selected = edit->SelLength() > 0;
    cut = copy = clear = selected;
    paste = Clipboard()->HasFormat(CF_TEXT);
  } else if (dynamic_cast<TCustomGrid*>(focused) || dynamic_cast<TDBImage*>(focused)) {
    undo = false;
    cut = copy = paste = clear = true;
  }
  items.Undo->SetEnabled(undo);
  items.SelectAll->SetEnabled(undo);
  items.Cut->SetEnabled(cut);
  items.Copy->SetEnabled(copy);
  items.Paste->SetEnabled(paste);
  items.Delete->SetEnabled(clear);
}

void TDbExplorerForm::MEditClick(TObject*) {
  EnableEditItems({MUndo, MCut, MCopy, MPaste, MEditDelete, MSelectAll});
  TExploreObject* object = GetActiveObject();
  // The Text item also needs textCommand_ to be set.
  MText->SetEnabled(textCommand_ && object && object->Enabled(opText));
}

// ---------------------------------------------------------------- the actions menu

void TDbExplorerForm::BuildActionMenu(TExploreObject* object, TMenuItem* separator, TMenuItem* endItem) {
  // The separator's parent is the menu that gets rebuilt.
  TMenuItem* menu = separator->Parent();
  int at = menu->IndexOf(separator) + 1;
  while (at < menu->Count() && menu->Items(at) != endItem) delete menu->Items(at);
  bool added = false;
  if (TEActions* actions = object ? object->GetActions() : nullptr) {
    for (int i = 0; i < actions->Count(); ++i) {
      TEAction* action = actions->GetItem(i);
      // The state is asked per object; hidden actions get no item at all.
      int state = action->GetState(*object);
      if (state == asHidden) continue;
      auto* item = new TMenuItem(this);
      item->SetCaption(action->Name());
      item->SetHelpContext(static_cast<std::intptr_t>(action->HelpContext));
      // Tag holds the action's index in the object's list, not the menu position; once any action
      // is hidden, the two differ.
      item->SetTag(i);
      item->SetEnabled(state == asEnabled);
      item->OnClick = [this](TObject* Sender) { RunActionItem(Sender); };
      menu->Insert(at++, item);
      added = true;
    }
  }
  separator->SetVisible(added);
}

// Reads the actions again from the object active at click time. An index past the list's end
// passes null to ExecuteAction.
void TDbExplorerForm::RunActionItem(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TExploreObject* object = GetActiveObject();
  if (!item || !object) return;
  TUpdateScope update(*this);
  TEActions* actions = object->GetActions();
  int index = static_cast<int>(item->Tag());
  ExecuteAction(actions && index < actions->Count() ? actions->GetItem(index) : nullptr, *object);
}

// ---------------------------------------------------------------- object commands

void TDbExplorerForm::PMOpenCloseClick(TObject*) {
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  if (Declares(object, opOpen) && object->IsActive()) {
    // Collapses the node before closing, so no children stay expanded under a closed object.
    if (object->TreeNode) object->TreeNode->Collapse(false);
    RunUpdating([](TExploreObject* o) { o->Close(); }, object, true);
  } else {
    // Its contents are read as expanding it reads them: both roads show
    // the same pages and children.
    RunUpdating(
        [](TExploreObject* o) {
          o->Open();
          o->Load();
        },
        object, true);
  }
  // The Open button follows the state the object ends up in.
  SBOpen->SetDown(Declares(object, opOpen) && object->IsActive());
  // Selects the object again when the active object changed during the update.
  if (GetActiveObject() != object) SetActiveObject(object);
}

void TDbExplorerForm::PMRefreshClick(TObject*) {
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  // Remembers whether the node was expanded, then collapses it so the refresh does not run under
  // expanded children.
  TTreeNode* node = object->TreeNode;
  bool expanded = node && node->Expanded();
  if (node) node->Collapse(false);
  RunUpdating([](TExploreObject* o) { o->Refresh(); }, object, false);
  // Expands again only when the node had been expanded and the object is still the one shown; it
  // loads first so the expand finds its children.
  if (expanded && object == shown_) {
    RunWithHourglass([](TExploreObject* o) { o->Load(); }, object);
    if (object->TreeNode) object->TreeNode->Expand(false);
  }
}

void TDbExplorerForm::MRefreshAllClick(TObject*) {
  TTreeView* tree = CurrentTree();
  if (!root_) return;
  // Selects the first node before refreshing from the root.
  if (tree && tree->Items()->GetFirstNode()) tree->SetSelected(tree->Items()->GetFirstNode());
  RunUpdating([](TExploreObject* o) { o->Refresh(); }, root_, true);
}

void TDbExplorerForm::MPreviousClick(TObject*) {
  if (previous_) previous_->NotifyChanged();
}

// Switches the focus between the tree panel and the active information page: from anywhere outside
// the trees it goes to the current tree.
void TDbExplorerForm::MSwitchViewClick(TObject*) {
  TWinControl* focused = FocusedControl();
  bool onTrees = focused && (focused == Trees || TreePanel->ContainsControl(focused));
  if (!onTrees) {
    FocusTree(CurrentTree());
    return;
  }
  TTabSheet* page = InfoPages->ActivePage();
  if (!page) return;
  // The page's first control that takes the focus, else the page control.
  for (int i = 0; i < page->ControlCount(); ++i)
    if (auto* control = dynamic_cast<TWinControl*>(page->Controls(i)); control && control->CanFocus()) {
      control->SetFocus();
      return;
    }
  if (InfoPages->CanFocus()) InfoPages->SetFocus();
}

void TDbExplorerForm::PMNewClick(TObject*) {
  // Commits any name being typed before a new object is made.
  EndNameEdit(false);
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  std::string typeName;
  // Objects under Databases need a driver: cancelling the dialog ends the command silently through
  // Abort.
  if (MakesAliases(object)) {
    std::unique_ptr<TNewAliasForm> dialog(NewForm<TNewAliasForm>(this));
    if (dialog->ShowModal() != mrOk) Abort();
    typeName = dialog->DriverName();
  }
  TExploreObject* made = nullptr;
  {
    TUpdateScope update(*this);
    made = object->NewObject(typeName);
    // A class that makes its objects elsewhere (or not yet) gives none.
    if (!made) return;
    // No name is passed, so the object's own name is made unique with numbering and the object
    // stays unapplied.
    NameAndSelect(made, nullptr, true);
  }
  // Expands new objects that do not open, so their children show at once.
  if (made->TreeNode && !Declares(made, opOpen)) made->TreeNode->Expand(false);
  // Starts an in-place rename so the user can name the new object straight away.
  if (made->Enabled(opRename)) StartRename();
}

void TDbExplorerForm::PMDeleteClick(TObject*) {
  // Discards any name being typed, since the object may be deleted.
  EndNameEdit(true);
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  if (!ConfirmAction(object, ckDelete, {object->Name()})) Abort();
  // Collapses the node before the delete so no children are left showing.
  if (object->TreeNode) object->TreeNode->Collapse(false);
  RunUpdating([](TExploreObject* o) { o->Delete(); }, object, true);
}

void TDbExplorerForm::PMRenameClick(TObject*) { StartRename(); }

void TDbExplorerForm::PMSaveClick(TObject*) {
  // Keeps a name being typed, unlike Cancel, which discards it.
  Commit(false);
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  if (!ConfirmAction(object, ckApply, {object->Name()})) Abort();
  RunUpdating([](TExploreObject* o) { o->Apply(); }, object, true);
}

void TDbExplorerForm::PMCancelClick(TObject*) {
  Commit(true);
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  if (!ConfirmAction(object, ckCancel, {object->Name()})) Abort();
  RunUpdating([](TExploreObject* o) { o->Cancel(); }, object, true);
}

// If the object was renamed but not applied, the rename is undone first. A name other than the
// current one, or pending edits on an object that cannot apply, makes a copy through the parent's
// CreateChild(object, 0), which NameAndSelect then names and applies. The same name with pending
// edits applies in place; otherwise nothing happens.
void TDbExplorerForm::PMSaveAsClick(TObject*) {
  Commit(false);
  TExploreObject* object = GetActiveObject();
  if (!object) return;
  std::string name;
  {
    std::unique_ptr<TSaveAsForm> dialog(NewForm<TSaveAsForm>(this));
    dialog->Object = object;
    if (dialog->ShowModal() != mrOk) Abort();
    name = dialog->SaveName->Text();
  }
  TUpdateScope update(*this);
  if (object->GetOriginalName() != object->Name() && object->Enabled(opRename))
    object->Rename(object->GetOriginalName());
  bool pending = object->EditState() != esBrowse;
  // For example, with table A renamed to B but not applied, Save As C turns it back into A and
  // makes an applied copy named C, or a unique name made from it.
  if (name != object->Name() || (pending && !Declares(object, opApply))) {
    if (TExploreObject* copy = object->Parent()->CreateChild(object, 0)) NameAndSelect(copy, &name, false);
  } else if (pending) {
    object->Apply();
  }
}

void TDbExplorerForm::PMSaveTextClick(TObject*) {
  // Saves the focused memo, falling back to the definition memo when the focus is not on a memo.
  auto* memo = dynamic_cast<TCustomMemo*>(FocusedControl());
  if (!memo) memo = DefinitionMemo;
  if (SaveQueryDialog->Execute()) memo->Lines()->SaveToFile(SaveQueryDialog->FileName());
}

void TDbExplorerForm::MTextClick(TObject*) {
  if (TExploreObject* object = GetActiveObject(); object && textCommand_) textCommand_(object);
}

// ---------------------------------------------------------------- help, fonts and the rest

void TDbExplorerForm::MContentsClick(TObject*) { Application->HelpCommand(HELP_FINDER, 0); }

void TDbExplorerForm::MAboutClick(TObject*) { NewForm<TAboutDbExplorer>(this)->ShowModal(); }

void TDbExplorerForm::MFontClick(TObject*) {
  std::unique_ptr<TFontDialog> dialog = std::make_unique<TFontDialog>(nullptr);
  // Seeds the dialog with the memo's font, so cancelling leaves the font as it was.
  dialog->SetFont(DefinitionMemo->Font());
  if (dialog->Execute()) ApplyMemoFont(*dialog->Font());
}

void TDbExplorerForm::MDRImportDbClick(TObject*) {
  if (!root_) return;
  TUpdateScope update(*this);
  TEActions* actions = root_->GetActions();
  // A root without an action list raises an error naming the action; a missing action is left to
  // GetByNameOrRaise.
  if (!actions) RaiseDbXError(Format("Object %s does not exist", {"Import to Dictionary"}));
  ExecuteAction(actions->GetByNameOrRaise("Import to Dictionary"), *root_);
}

void TDbExplorerForm::MHotKeyClick(TObject*) {
  // Aims at a point a third of the way across and down the client area, so a 900 by 600 client
  // gives (300, 200).
  TPoint at{ClientWidth() / 3, ClientHeight() / 3};
  TControl* control = ControlAtPos(at, false);
  // The innermost control there that has a popup menu of its own, else the window's.
  for (auto* c = dynamic_cast<TWinControl*>(control); c;) {
    // Converts the point from form coordinates to each child's client coordinates through screen
    // coordinates while descending.
    TControl* inner = c->ControlAtPos(c->ScreenToClient(ClientToScreen(at)), false);
    auto* next = dynamic_cast<TWinControl*>(inner);
    if (!next) break;
    control = next;
    c = next;
  }
  // Walks from the innermost control out to the form and shows the first popup menu found, with
  // that control as its popup component.
  for (TControl* c = control ? control : this; c; c = c->Parent())
    if (TPopupMenu* menu = c->PopupMenu()) {
      menu->SetPopupComponent(c);
      TPoint screen = ClientToScreen(at);
      menu->Popup(screen.X, screen.Y);
      return;
    }
}

// ---------------------------------------------------------------- options

void TDbExplorerForm::MToolbarClick(TObject*) {
  MToolbar->SetChecked(!MToolbar->Checked());
  SpeedBar->SetVisible(MToolbar->Checked());
}

void TDbExplorerForm::MStatusBarClick(TObject*) {
  MStatusBar->SetChecked(!MStatusBar->Checked());
  StatusBar->SetVisible(MStatusBar->Checked());
}

void TDbExplorerForm::MViewSystemDataClick(TObject*) {
  MViewSystemData->SetChecked(!MViewSystemData->Checked());
  // Passes the new setting to the root, then redraws the pages to match.
  if (root_) root_->SetShowSystemData(MViewSystemData->Checked());
  UpdatePages();
}

void TDbExplorerForm::MViewEditTextClick(TObject*) {
  bool show = !MViewEditText->Checked();
  MViewEditText->SetChecked(show);
  EditsMemo->SetVisible(show);
  EditsSplitter->SetVisible(show);
  // The memo sits under the splitter.
  if (show) EditsSplitter->SetTop(EditsMemo->Top() - EditsSplitter->Height());
  // Fills the memo only when the text page is showing.
  if (show && shown_ && InfoPages->ActivePage() == TabText) EditsMemo->SetText(shown_->GetText(2));
}

void TDbExplorerForm::MViewCompleteTextClick(TObject*) {
  MViewCompleteText->SetChecked(!MViewCompleteText->Checked());
  // Rebuilds the text page so it reflects the new setting.
  if (InfoPages->ActivePage() == TabText) ShowPage(TabText);
}

void TDbExplorerForm::MAutoArrangeClick(TObject*) {
  bool arrange = !MAutoArrange->Checked();
  MAutoArrange->SetChecked(arrange);
  // The main menu and popup items are kept checked alike.
  PMAutoArrange->SetChecked(arrange);
  SummaryView->IconOptions()->SetAutoArrange(arrange);
}

void TDbExplorerForm::MWordWrapClick(TObject*) {
  MWordWrap->SetChecked(!MWordWrap->Checked());
  ApplyWordWrap(MWordWrap->Checked());
}

// Show Confirmations, Show Warnings and Sync Pages are read where they count.
void TDbExplorerForm::OptionClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) item->SetChecked(!item->Checked());
}

void TDbExplorerForm::ViewStyleClick(TObject* Sender) {
  // The item's Tag holds the view style to apply.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) ApplyViewStyle(static_cast<int>(item->Tag()));
}

void TDbExplorerForm::SBShowAllAttrsClick(TObject*) {
  SetRawAttributes(SBShowAllAttrs->Down());
  UpdatePages();
}

// ---------------------------------------------------------------- drag and drop

TExploreObject* TDbExplorerForm::ObjectAt(TObject* control, int X, int Y) const {
  // Hit-tests the tree or the summary view; any other sender gives null.
  if (auto* tree = dynamic_cast<TTreeView*>(control)) return ObjectOf(tree->GetNodeAt(X, Y));
  if (control == SummaryView) return ObjectOf(SummaryView->GetItemAt(X, Y));
  return nullptr;
}

void TDbExplorerForm::ObjectStartDrag(TObject* Sender, TDragObject*& DragObject) {
  auto* control = dynamic_cast<TControl*>(Sender);
  TExploreObject* object = nullptr;
  if (auto* tree = dynamic_cast<TTreeView*>(Sender)) object = ObjectOf(tree->Selected());
  else if (Sender == SummaryView) object = ObjectOf(SummaryView->Selected());
  // A drag object left over from an earlier drag is dropped before deciding.
  drag_.reset();
  // Only objects in the browse state that ObjectDragAllowed accepts can be dragged.
  if (!control || !object || object->EditState() != esBrowse || !ObjectDragAllowed(object)) {
    // Nothing to carry: the drag ends at once.
    if (control) control->EndDrag(false);
    return;
  }
  // drag_ owns the drag object, and the framework gets only a raw pointer to it; ObjectEndDrag
  // releases it.
  drag_ = std::make_unique<TDbXDataDragObject>(control, object);
  DragObject = drag_.get();
}

void TDbExplorerForm::ObjectDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState, bool& Accept) {
  Accept = false;
  // The source may arrive as either the drag object or the control it was started from, so both
  // are accepted.
  if (!drag_ || (Source != drag_.get() && Source != drag_->Control())) return;
  TExploreObject* target = ObjectAt(Sender, X, Y);
  // Accepts any target whose AllowedChildKinds mask for the dragged object has any bit set.
  Accept = target && target->AllowedChildKinds(drag_->Object()) != 0;
}

void TDbExplorerForm::ObjectDragDrop(TObject* Sender, TObject* Source, int X, int Y) {
  if (!drag_ || (Source != drag_.get() && Source != drag_->Control())) return;
  // Clears the drop highlight on whichever view received the drop.
  if (auto* tree = dynamic_cast<TTreeView*>(Sender)) tree->SetDropTarget(nullptr);
  else if (Sender == SummaryView) SummaryView->SetDropTarget(nullptr);
  TExploreObject* target = ObjectAt(Sender, X, Y);
  TExploreObject* dragged = drag_->Object();
  if (!target) return;
  TUpdateScope update(*this);
  int kind = 0;
  int code = dragged->GetKind();
  TExploreObject* parent = dragged->Parent();
  // A column or column reference dropped on its own parent or a sibling, where the target allows
  // bit 2, asks CreateChild for kind 1; everything else asks for kind 0.
  if ((code == okColumn || code == okColumnReference) && parent && (parent == target || parent == target->Parent()) &&
      (target->AllowedChildKinds(dragged) & 2) != 0)
    kind = 1;
  TExploreObject* child = target->CreateChild(dragged, kind);
  if (!child) return;
  std::string name = dragged->Name();
  // The new child keeps the dragged object's name, numbered until it is unique, and is applied
  // because a name is passed.
  NameAndSelect(child, &name, true);
  // Clears the summary view's selection when the drag came from there.
  if (drag_->Control() == SummaryView) SummaryView->SetSelected(nullptr);
}

// Releases the drag object however the drag ended.
void TDbExplorerForm::ObjectEndDrag(TObject*, TObject*, int, int) { drag_.reset(); }

}  // namespace dbx
