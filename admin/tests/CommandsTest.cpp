/*
 * Tests the explorer form's object commands against a fake tree. Each test builds the tree with
 * Bind, selects a node, calls the form's click, popup and drag handlers directly, and then reads
 * back menu states, the questions recorded in messages, tree texts and the active object. A
 * command that opens a modal dialog is answered by a QTimer::singleShot(0) callback queued just
 * before the call. That callback runs inside the dialog's event loop and finds the dialog through
 * Showing. The fixture's helpers join enabled captions into one space-separated string, so a whole
 * menu state compares as a single value.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "Database.h"
#include "Expldb.h"
#include "ExplorerTesting.h"
#include "Grids.h"
#include "NewAlias.h"
#include "SaveAs.h"

namespace dbx::testing {
namespace {

using namespace fw;

// The "Databases" node itself, so that New asks for a driver; its aliases are fake nodes.
class TFakeAliases : public TDatabases {
  FW_CLASS(TFakeAliases, TDatabases)
public:
  std::string driver;  // the parameter of the last New
  // When set, DoCreate returns before writing result, so the New command gets no new object. The
  // test uses this to check that nothing is then named in place and the active object stays put.
  bool makesNothing = false;

  // Gives the node exactly one child, "guests", so its child count starts at 1 and the New loop
  // has an alias to run New on.
  void LoadChildren() override {
    auto* alias = TExploreObject::Create<TFakeNode>(this);
    alias->SetName("guests");
  }
  void DoCreate(TExploreObject*& result, const std::string& parameter) override {
    // The driver is recorded before makesNothing is checked, so a New that makes nothing still
    // records the driver the dialog returned.
    driver = parameter;
    if (makesNothing) return;
    // result is written only on this path; with makesNothing set, the caller's pointer keeps
    // whatever it held before the call.
    result = TExploreObject::Create<TFakeNode>(this);
    TExploreObject::DoCreate(result, parameter);
  }

protected:
  void Init(TExploreObject* parent) override {
    TDatabases::Init(parent);
    // Set after the base Init, so this node declares the New and Rename operations that the
    // commands check.
    SetAttributes(opNew | opRename);
  }
};
FW_IMPLEMENT_CLASS(TFakeAliases)

class TFakeAction : public TEAction {
  FW_CLASS(TFakeAction, TEAction)
public:
  // ran points at a vector the test owns, so that vector must outlive the action. state is
  // returned unchanged by GetState, which lets one action be hidden, disabled or enabled at will.
  TFakeAction(std::string name, int state, std::vector<std::string>* ran)
      : TEAction(std::move(name)), state_(state), ran_(ran) {}
  int GetState(TExploreObject&) override { return state_; }
  // Records the text "<action> on <object>", so a test can see both which action ran and on which
  // object.
  void Execute(TExploreObject& object) override { ran_->push_back(Name() + " on " + object.Name()); }

private:
  int state_;
  std::vector<std::string>* ran_;
};
FW_IMPLEMENT_CLASS(TFakeAction)

template <class F>
F* Showing() {
  // Returns the first visible form of type F among the screen's forms, or nullptr when none is
  // shown. A timer callback that fires when no dialog is open therefore does nothing.
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<F*>(Screen->Forms(i)); f && f->Visible()) return f;
  return nullptr;
}

class CommandsTest : public ExplorerTest {
protected:
  // The Object menu's enabled commands, after the menu opened; the popup's
  // and the speed buttons must agree.
  std::string EnabledCommands() {
    // Runs the Object menu's click handler first, so the enabled states are updated for the
    // current active object before they are read.
    form->MObjectClick(form->MObject);
    std::string main, popup;
    // Pairs each command's main-menu item with its popup twin. The fixed order here is the order
    // of the expected strings, so "Open Refresh" can never come out as "Refresh Open".
    struct {
      const char* name;
      TMenuItem* main;
      TMenuItem* popup;
    } items[] = {{"Open", form->MOpen, form->PMOpen},          {"Close", form->MClose, form->PMClose},
                 {"Refresh", form->MRefresh, form->PMRefresh}, {"New", form->MNew, form->PMNew},
                 {"Delete", form->MDelete, form->PMDelete},    {"Rename", form->MRename, form->PMRename},
                 {"Apply", form->MApply, form->PMApply},       {"Cancel", form->MCancel, form->PMCancel},
                 {"SaveAs", form->MSaveAs, form->PMSaveAs}};
    for (auto& item : items) {
      // A space goes in only before the second and later names; for example, Open and Refresh
      // enabled give "Open Refresh".
      if (item.main->Enabled()) main += std::string(main.empty() ? "" : " ") + item.name;
      if (item.popup->Enabled()) popup += std::string(popup.empty() ? "" : " ") + item.name;
    }
    // These checks are non-fatal: a mismatch between the menus or speed buttons is reported, but
    // the main menu's string is still returned for the caller's own check.
    EXPECT_EQ(main, popup);
    // Each speed button must be enabled exactly when its menu command is: Save with Apply, Cancel
    // with Cancel, Delete with Delete.
    EXPECT_EQ(form->SBSave->Enabled(), form->MApply->Enabled());
    EXPECT_EQ(form->SBCancel->Enabled(), form->MCancel->Enabled());
    EXPECT_EQ(form->SBDelete->Enabled(), form->MDelete->Enabled());
    return main;
  }
  // The items between a separator and the end item (none: the menu's end).
  static std::vector<std::string> ItemsAfter(TMenuItem* separator, TMenuItem* end) {
    std::vector<std::string> items;
    TMenuItem* menu = separator->Parent();
    // Starts just past the separator and stops at the end item or at the menu's last item. With a
    // null end no item matches, so the rest of the menu is taken.
    for (int i = menu->IndexOf(separator) + 1; i < menu->Count() && menu->Items(i) != end; ++i)
      items.push_back(menu->Items(i)->Caption() + (menu->Items(i)->Enabled() ? "" : " (off)"));
    return items;
  }
  static QLineEdit* InPlaceEditor() {
    // The in-place editor appears only after pending events run, so this waits until the focused
    // widget is a QLineEdit. It then returns that widget, or null if the wait gave up.
    PumpUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; });
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }
  // Types a name into the in-place editor and presses Enter.
  void TypeName(const std::string& name) {
    QLineEdit* editor = InPlaceEditor();
    ASSERT_NE(editor, nullptr) << "no edit in place";
    editor->setText(QString::fromStdString(name));
    // Enter commits the edit, and Pump lets the tree finish ending the edit before the test reads
    // names or selection.
    Key(editor, Qt::Key_Return);
    Pump();
  }
  // Returns the texts of the questions recorded so far and clears them. Each call therefore sees
  // only what was asked since the previous call.
  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const auto& r : messages->Requests) texts.push_back(r.Text);
    messages->Requests.clear();
    return texts;
  }
};

TEST_F(CommandsTest, TheObjectCommandsFollowTheActiveObjectsOperations) {
  // Set before Bind so that the fake databases node lists these two names.
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  // A closed database keeps its contents unread until it is opened.
  EXPECT_EQ(EnabledCommands(), "Open Refresh New Delete Rename");
  EXPECT_FALSE(alpha->Children().Loaded());
  // The same handler toggles: this call opens alpha and the next call closes it.
  form->PMOpenCloseClick(nullptr);
  EXPECT_TRUE(alpha->IsActive());
  EXPECT_TRUE(form->SBOpen->Down());
  EXPECT_EQ(EnabledCommands(), "Close Refresh");
  EXPECT_TRUE(alpha->Children().Loaded());
  form->PMOpenCloseClick(nullptr);
  EXPECT_FALSE(alpha->IsActive());
  EXPECT_FALSE(form->SBOpen->Down());
  // The rename leaves an edit pending. Open and Refresh then drop out, and Apply and Cancel come
  // in, as the expected string shows.
  alpha->Rename("alpha2");
  EXPECT_EQ(EnabledCommands(), "New Delete Rename Apply Cancel") << "no opening with pending edits";

  // Save As: the parent takes a copy (kind 0, the bit of value 1).
  TFakeNode* beta = Databases()->Find("beta");
  Select(beta);
  // With only the bit for kind 1 set, the parent takes no copy, so SaveAs stays off. Setting the
  // value to 1 turns it on.
  Databases()->childKinds = 2;
  EXPECT_EQ(EnabledCommands(), "Open Refresh New Delete Rename");
  Databases()->childKinds = 1;
  EXPECT_EQ(EnabledCommands(), "Open Refresh New Delete Rename SaveAs");
  // Leaving only opNew on beta removes Open, Refresh, Delete and Rename. SaveAs stays, since it
  // depends on the parent's childKinds.
  beta->SetAttributes(opNew);
  EXPECT_EQ(EnabledCommands(), "New SaveAs");
}

TEST_F(CommandsTest, ConfirmationsByKindEditStateAndDatabaseRoot) {
  TFakeDatabases::names = {"rootdb", "plain"};
  Bind();
  TFakeNode* dbRoot = Databases()->Find("rootdb");
  TFakeNode* plain = Databases()->Find("plain");
  // The fake operations without Apply and Cancel; cases whose declaresApply is false use this set.
  std::uint16_t withoutApply = kFakeOperations & ~(opApply | opCancel);
  // An empty question means no request may be recorded and the action must go ahead. In the table,
  // a database root asks before Delete and Rename only while browsing without Apply. Cancel on a
  // new object, and Apply on a deleted one, ask "Delete ...?".
  struct Case {
    TFakeNode* object;
    TConfirmKind kind;
    int editState;
    bool declaresApply;
    const char* question;  // "" for none
  } cases[] = {
      {dbRoot, ckDelete, esBrowse, false, "Delete rootdb?"},
      {dbRoot, ckRename, esBrowse, false, "Rename rootdb to other?"},
      {dbRoot, ckDelete, esBrowse, true, ""},
      {dbRoot, ckDelete, esModified, false, ""},
      {plain, ckDelete, esBrowse, false, ""},
      {plain, ckRename, esBrowse, false, ""},
      {plain, ckApply, esModified, true, "Save all edits to plain?"},
      {plain, ckApply, esDeleted, true, "Delete plain?"},
      {plain, ckApply, esNew, true, "Save all edits to plain?"},
      {plain, ckCancel, esModified, true, "Cancel all edits to plain?"},
      {plain, ckCancel, esNew, true, "Delete plain?"},
      {plain, ckCancel, esDeleted, true, "Cancel all edits to plain?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object->Name()) + " kind " + std::to_string(c.kind) + " state " +
                 std::to_string(c.editState));
    // Attributes and edit state are set per case, before both answers are tried.
    c.object->SetAttributes(c.declaresApply ? kFakeOperations : withoutApply);
    c.object->SetEditState(c.editState);
    // Every case runs twice, with OK and with Cancel queued. Where a question is asked, the result
    // follows the answer; where none is asked, the result is true whatever was queued.
    for (int answer : {mrOk, mrCancel}) {
      messages->Answers = {answer};
      bool goOn = form->ConfirmAction(c.object, c.kind, {c.object->Name(), "other"});
      std::vector<std::string> asked = Asked();
      if (*c.question) {
        EXPECT_EQ(asked, std::vector<std::string>{c.question});
        EXPECT_EQ(goOn, answer == mrOk);
      } else {
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(goOn);
      }
    }
    // Resets the edit state so that the next case starts from browsing.
    c.object->SetEditState(esBrowse);
  }
  // Off: nothing is asked, everything goes on.
  form->MShowConfirms->Click();
  EXPECT_FALSE(form->MShowConfirms->Checked());
  dbRoot->SetAttributes(withoutApply);
  // Cancel is queued, so any question would refuse; the true results below show that none was
  // asked.
  messages->Answers = {mrCancel};
  EXPECT_TRUE(form->ConfirmAction(dbRoot, ckDelete, {"rootdb"}));
  EXPECT_TRUE(form->ConfirmAction(plain, ckApply, {"plain"}));
  EXPECT_TRUE(Asked().empty());
}

TEST_F(CommandsTest, DeleteApplyAndCancelAskFirstAndStopSilentlyWhenRefused) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  alpha->Rename("alpha2");
  messages->Answers = {mrCancel};
  // The refused question aborts the command with EAbort rather than a shown error, and the rename
  // stays pending.
  EXPECT_THROW(form->PMSaveClick(nullptr), EAbort);
  EXPECT_EQ(alpha->EditState(), esModified);
  messages->Answers = {mrOk};
  form->PMSaveClick(nullptr);
  EXPECT_EQ(alpha->EditState(), esBrowse);
  // The same question was asked once per attempt, hence two identical entries.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"Save all edits to alpha2?", "Save all edits to alpha2?"}));

  form->PMDeleteClick(nullptr);  // not a database root: no question
  EXPECT_EQ(alpha->EditState(), esDeleted);
  messages->Answers = {mrOk};
  // Cancelling the deleted object asks about cancelling the edits; OK takes the object back to
  // browsing.
  form->PMCancelClick(nullptr);
  EXPECT_EQ(alpha->EditState(), esBrowse);
  EXPECT_EQ(Asked(), std::vector<std::string>{"Cancel all edits to alpha2?"});
}

TEST_F(CommandsTest, NewAsksForTheDriverOfAnAliasAndNamesTheNewNodeInPlace) {
  // Bind is given TFakeAliases as the class of the root's child, so root child 0 is this fake
  // node.
  Bind({ExploreClassOf<TFakeAliases>()});
  auto* databases = static_cast<TFakeAliases*>(root->Children().GetItem(0));
  Select(databases);
  // Queued before PMNewClick, which opens the dialog modally. The callback runs inside the
  // dialog's loop and presses Cancel.
  QTimer::singleShot(0, [] {
    if (TNewAliasForm* dialog = Showing<TNewAliasForm>()) dialog->CancelBtn->Click();
  });
  EXPECT_THROW(form->PMNewClick(nullptr), EAbort) << "Cancel ends the command silently";
  // Only the "guests" alias remains; a cancelled New made nothing.
  ASSERT_EQ(databases->Children().Count(), 1);
  // A driver chosen, but nothing made: nothing to name.
  databases->makesNothing = true;
  QTimer::singleShot(0, [] {
    if (TNewAliasForm* dialog = Showing<TNewAliasForm>()) dialog->OKBtn->Click();
  });
  form->PMNewClick(nullptr);
  EXPECT_EQ(databases->Children().Count(), 1);
  // With no new object, the active object stays the databases node itself.
  EXPECT_EQ(form->GetActiveObject(), databases);
  databases->makesNothing = false;

  // Runs New once on the databases node and once on its "guests" alias; both show the driver
  // dialog.
  for (TExploreObject* active : {static_cast<TExploreObject*>(databases), databases->Children().FindByName("guests")}) {
    SCOPED_TRACE(active->Name());
    Select(active);
    std::string offered;
    // Captures offered by reference. PMNewClick does not return until the dialog is gone, so
    // offered is filled before it is read.
    QTimer::singleShot(0, [&] {
      if (TNewAliasForm* dialog = Showing<TNewAliasForm>()) {
        offered = dialog->DriverName();
        dialog->OKBtn->Click();
      }
    });
    form->PMNewClick(nullptr);
    // The window is active again once the dialog has gone, as a window system makes it.
    WidgetOf(form)->activateWindow();
    EXPECT_FALSE(offered.empty());
    if (active == databases) {
      // Only the TFakeAliases node records the driver; an alias's New goes through the fake node's
      // own creation.
      EXPECT_EQ(databases->driver, offered);
    }
    TExploreObject* made = form->GetActiveObject();
    ASSERT_NE(made, active);
    EXPECT_EQ(made->Parent(), active);
    EXPECT_EQ(made->LockState(), lsIdle) << "the new object's edit has ended";
    EXPECT_TRUE(Tree()->IsEditing()) << "named in place at once";
    // A non-ASCII name checks that the text survives the trip through QString into the object and
    // its tree node.
    TypeName("Gäste Ö");
    EXPECT_EQ(made->Name(), "Gäste Ö");
    EXPECT_EQ(made->TreeNode->Text(), "Gäste Ö");
    EXPECT_EQ(Tree()->Selected(), made->TreeNode);
  }
  Session().Close();
}

TEST_F(CommandsTest, RenamingInPlace) {
  TFakeDatabases::names = {"alpha", "beta", "gamma"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  TFakeNode* beta = Databases()->Find("beta");

  // Without the rename operation there is no edit, only a beep.
  beta->SetAttributes(kFakeOperations & ~opRename);
  Select(beta);
  form->PMRenameClick(nullptr);
  EXPECT_FALSE(Tree()->IsEditing());
  // A refused rename gives an exclamation beep and no error message.
  EXPECT_EQ(messages->Beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});

  // A taken name: its error is shown, the node keeps the object's name.
  Select(alpha);
  form->PMRenameClick(nullptr);
  ASSERT_TRUE(Tree()->IsEditing());
  // "gamma" already exists, so the rename fails: one error naming it is shown, and both the object
  // and its node keep "alpha".
  TypeName("gamma");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("gamma"), std::string::npos) << errors[0];
  EXPECT_EQ(alpha->Name(), "alpha");
  EXPECT_EQ(alpha->TreeNode->Text(), "alpha");

  // A new name, in the node's sorted place, selected.
  form->PMRenameClick(nullptr);
  TypeName("zeta");
  // "zeta" sorts after gamma, so alpha's node moves to the end. beta is shown with its children in
  // parentheses.
  EXPECT_EQ(Texts(Databases()->TreeNode), "beta(guests orders) gamma zeta");
  EXPECT_EQ(Tree()->Selected(), alpha->TreeNode);
  // The info line follows the new name at once.
  EXPECT_EQ(form->DataInfoLine->Caption(), "Definition of zeta");

  // A rename that fails in NameAndSelect still ends the edit and selects the object.
  TFakeNode* made = static_cast<TFakeNode*>(Databases()->NewObject(""));
  made->failRename = true;
  std::string name = "delta";
  EXPECT_THROW(form->NameAndSelect(made, &name, false), EDbXError);
  // The lock is back to idle even though NameAndSelect threw.
  EXPECT_EQ(made->LockState(), lsIdle);
  EXPECT_EQ(Tree()->Selected(), made->TreeNode);
}

TEST_F(CommandsTest, SaveAsCopiesUnderANewNameOrAppliesPendingEdits) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  // The parent takes kind 0, which turns Save As on for alpha.
  Databases()->childKinds = 1;
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  // What the dialog is given back, and the dialog's OK.
  auto saveAs = [&](const std::string& name) {
    // name is copied into the callback, which runs later inside the dialog's loop.
    QTimer::singleShot(0, [&, name] {
      if (TSaveAsForm* dialog = Showing<TSaveAsForm>()) {
        dialog->SaveName->SetText(name);
        dialog->OKBtn->Click();
      }
    });
    form->PMSaveAsClick(nullptr);
  };

  saveAs("alpha");  // the same name without edits: nothing
  EXPECT_EQ(Texts(Databases()->TreeNode), "alpha beta");

  saveAs("Älpha 2");
  TFakeNode* copy = Databases()->Find("Älpha 2");
  ASSERT_NE(copy, nullptr);
  // Reset to nothing by no one here; 0 means the copy was made as kind 0.
  EXPECT_EQ(Databases()->madeKind, 0);
  EXPECT_EQ(copy->EditState(), esBrowse) << "a named copy is applied";
  EXPECT_EQ(Tree()->Selected(), copy->TreeNode);

  // A pending rename goes back first: the copy takes the new name.
  Select(alpha);
  alpha->Rename("omega");
  // alpha has a pending rename to omega; saving as omega first takes the rename back, so alpha
  // stays alpha and a copy named omega is made.
  saveAs("omega");
  EXPECT_EQ(alpha->Name(), "alpha");
  EXPECT_NE(Databases()->Find("omega"), nullptr);

  // Pending edits under the same name are applied.
  TFakeNode* beta = Databases()->Find("beta");
  Select(beta);
  beta->SetEditState(esModified);
  saveAs("beta");
  EXPECT_EQ(beta->EditState(), esBrowse);
  // Four children: alpha, beta, the copy "Älpha 2" and omega. Applying beta's pending edits made
  // no extra copy.
  EXPECT_EQ(Databases()->Children().Count(), 4);
}

TEST_F(CommandsTest, TheActionsMenuShowsTheObjectsActionsByState) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  std::vector<std::string> ran;
  // Each action's GetState returns its fixed state and Execute appends to ran.
  alpha->actions = std::make_unique<TEActions>();
  // A hidden action gets no menu item, so the list below starts with Verify.
  alpha->actions->Add<TFakeAction>("Hidden", asHidden, &ran);
  alpha->actions->Add<TFakeAction>("Verify", asEnabled, &ran);
  alpha->actions->Add<TFakeAction>("Pack", asDisabled, &ran);
  alpha->actions->Add<TFakeAction>("Export", asEnabled, &ran);
  Select(alpha);
  form->MObjectClick(form->MObject);
  form->MObjectClick(form->MObject);  // built again: nothing left from before
  EXPECT_EQ(ItemsAfter(form->MActions, form->MExitBreak), (std::vector<std::string>{"Verify", "Pack (off)", "Export"}));
  EXPECT_TRUE(form->MActions->Visible());
  // Export is the third item after the Actions separator: Verify comes first and Pack second,
  // because the hidden action adds nothing.
  TMenuItem* exportItem = form->MObject->Items(form->MObject->IndexOf(form->MActions) + 3);
  exportItem->Click();
  EXPECT_EQ(ran, std::vector<std::string>{"Export on alpha"});

  // The popup must list the same actions, with the same disabled mark.
  form->BasePopupMenuPopup(form->BasePopupMenu);
  EXPECT_EQ(ItemsAfter(form->PMActions, nullptr), (std::vector<std::string>{"Verify", "Pack (off)", "Export"}));

  Select(Databases()->Find("beta"));  // the registered actions: none
  form->MObjectClick(form->MObject);
  EXPECT_TRUE(ItemsAfter(form->MActions, form->MExitBreak).empty());
  EXPECT_FALSE(form->MActions->Visible());
}

TEST_F(CommandsTest, ThePopupShowsTheViewSubmenuAndSaveTextWhereTheyApply) {
  TFakeDatabases::names = {"alpha", "setof"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  // Runs the popup's handler, then joins the names of whichever of View, its separator and Save
  // Text are visible.
  auto shown = [&] {
    form->BasePopupMenuPopup(form->BasePopupMenu);
    std::string out;
    for (TMenuItem* item : {form->PMView, form->PMViewBreak, form->PMSaveText})
      if (item->Visible()) out += (out.empty() ? "" : " ") + item->Name();
    return out;
  };
  EXPECT_EQ(shown(), "");
  // On the Text page: Save Text.
  alpha->SetAttributes(alpha->DeclaredOperations() | opText);
  ASSERT_TRUE(form->TabText->TabVisible());
  form->InfoPages->SetActivePage(form->TabText);
  EXPECT_EQ(shown(), "PMSaveText");
  // With the summary list focused: the View submenu and its separator.
  Select(Databases()->Find("setof"));
  ASSERT_TRUE(form->TabSummary->TabVisible());
  form->InfoPages->SetActivePage(form->TabSummary);
  form->SummaryView->SetFocus();
  // Focus arrives through the event loop, so the test waits until the summary list really has it
  // before opening the popup.
  ASSERT_TRUE(PumpUntil([&] { return FindControl(GetFocus()) == form->SummaryView; }));
  EXPECT_EQ(shown(), "PMView PMViewBreak");
}

// The View menu's Refresh follows the object's refresh, Previous the object
// shown before, Refresh All the root's refresh; "&Text" wants a text command
// and an object with a text; F2 renames only what may be renamed, and is
// quiet where nothing may.
TEST_F(CommandsTest, ViewTextAndF2FollowTheirObjects) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  // Refresh All is made visible so that its enabled state takes part in the checks.
  form->MRefreshAll->SetVisible(true);
  auto view = [&] {
    form->MViewClick(form->MView);
    std::string out;
    for (TMenuItem* item : {form->MRefresh, form->MPrevious, form->MRefreshAll})
      if (item->Enabled()) out += (out.empty() ? "" : " ") + item->Name();
    return out;
  };
  // The first selection leaves nothing shown before, so Previous is off.
  Select(Databases());
  EXPECT_EQ(view(), "MRefresh MRefreshAll") << "nothing shown before";
  Select(alpha);
  EXPECT_EQ(view(), "MRefresh MPrevious MRefreshAll");
  alpha->SetAttributes(kFakeOperations & ~opRefresh);
  EXPECT_EQ(view(), "MPrevious MRefreshAll");
  alpha->SetAttributes(kFakeOperations);
  alpha->Rename("alpha2");
  EXPECT_EQ(view(), "MPrevious") << "no refresh while edits wait";
  // Drops the pending rename before the Text checks, so it does not affect them.
  alpha->Cancel();

  auto text = [&] {
    form->MEditClick(form->MEdit);
    return form->MText->Enabled();
  };
  EXPECT_FALSE(text()) << "no text command";
  // A text command that does nothing. The Text item also needs an object declaring opText, as the
  // next checks show.
  form->SetTextCommand([](TExploreObject*) {});
  EXPECT_FALSE(text()) << "no text";
  alpha->SetAttributes(kFakeOperations | opText);
  EXPECT_TRUE(text());
  form->SetTextCommand(nullptr);
  EXPECT_FALSE(text());

  QWidget* tree = WidgetOf(Tree());
  Tree()->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return FindControl(GetFocus()) == Tree(); }));
  alpha->SetAttributes(kFakeOperations & ~opRename);
  // The rename shortcut's item follows the object's opRename.
  EXPECT_FALSE(form->PMRenameKey->Enabled());
  Key(tree, Qt::Key_F2);
  Pump();
  EXPECT_TRUE(messages->Beeps.empty()) << "F2 where nothing may be renamed";
  EXPECT_FALSE(Tree()->IsEditing());
  alpha->SetAttributes(kFakeOperations);
  EXPECT_TRUE(form->PMRenameKey->Enabled());
  // With rename allowed again, F2 starts the in-place edit that TypeName completes.
  Key(tree, Qt::Key_F2);
  TypeName("gamma");
  EXPECT_EQ(alpha->Name(), "gamma");
}

TEST_F(CommandsTest, TheEditMenuFollowsTheFocusedControl) {
  TFakeDatabases::names = {"alpha"};
  Bind();
  // Both controls are parented to the info panel so that they can take focus.
  auto* grid = new TStringGrid(form);
  grid->SetParent(form->InfoPanel);
  auto* memo = new TMemo(form);
  memo->SetParent(form->InfoPanel);
  memo->SetText("SELECT * FROM Guests");
  // The data pages' pop-up menus carry the Edit menu first, enabled alike.
  using TItems = std::vector<TMenuItem*>;
  // Main menu, query popup and table popup, in the same order, so that each list joins to the same
  // caption string.
  const TItems menus[] = {
      {form->MUndo, form->MCut, form->MCopy, form->MPaste, form->MEditDelete, form->MSelectAll},
      {form->QPUndo, form->QPCut, form->QPCopy, form->QPPaste, form->QPEditDelete, form->QPSelectAll},
      {form->TPUndo, form->TPCut, form->TPCopy, form->TPPaste, form->TPEditDelete, form->TPSelectAll}};
  for (TPopupMenu* popup : {form->QueryPopupMenu, form->TablePopupMenu})
    EXPECT_EQ(popup->Items()->Items(0)->Caption(), "&Edit");
  auto enabled = [&](const TItems& items) {
    std::string out;
    for (TMenuItem* item : items)
      if (item->Enabled()) out += (out.empty() ? "" : " ") + item->Caption();
    return out;
  };
  struct Case {
    TWinControl* focus;
    bool selection;
    bool clipboardText;
    const char* expected;
  } cases[] = {
      {memo, false, false, "&Undo Se&lect All"},       {memo, true, false, "&Undo Cu&t &Copy &Delete Se&lect All"},
      {memo, false, true, "&Undo &Paste Se&lect All"}, {grid, false, false, "Cu&t &Copy &Paste &Delete"},
      {Tree(), false, true, "&Undo Se&lect All"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The clipboard is set or emptied per case before the control gets focus.
    if (c.clipboardText) Clipboard()->SetAsText("Gäste");
    else Clipboard()->Clear();
    c.focus->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FindControl(GetFocus()) == c.focus; }));
    if (c.focus == memo) {
      memo->SetSelStart(0);
      // A length of 6 selects "SELECT" at the memo's start; a length of 0 leaves no selection.
      memo->SetSelLength(c.selection ? 6 : 0);
    }
    form->MEditClick(form->MEdit);
    // The query popup's handler updates the popups' Edit items, which are compared with the main
    // menu's.
    form->DataPopupMenuPopup(form->QueryPopupMenu);
    for (const TItems& items : menus) EXPECT_EQ(enabled(items), c.expected);
  }
}

TEST_F(CommandsTest, DragsStartOnlyForObjectsThatMayBeCopied) {
  Bind();
  // The owner deletes the TDatabase when the test ends. Its database name is "held", and the case
  // of that name expects no drag.
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* open = new TDatabase(owner.get());
  open->SetDatabaseName("held");
  struct Case {
    const char* name;
    int kind;
    std::uint16_t operations;
    bool allowed;
  } cases[] = {
      {"free", okDatabase, 0, true},        {"held", okDatabase, 0, false},         {"table", okDataset, 0, true},
      {"col", okColumn, 0, true},           {"colref", okColumnReference, 0, true}, {"proc", okExecutable, 0, false},
      {"view", okExecutable, opData, true}, {"settable", okDataset, 0, false},      {"reftable", okDataset, 0, false},
      {"index", okIndex, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeNode* node = Databases()->AddChild(c.name);
    node->kind = c.kind;
    node->SetAttributes(c.operations);
    EXPECT_EQ(ObjectDragAllowed(node), c.allowed);
  }
  // A null object never starts a drag.
  EXPECT_FALSE(ObjectDragAllowed(nullptr));
}

TEST_F(CommandsTest, ADropMakesAChildOfTheKindTheTargetTakes) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  TFakeNode* beta = Databases()->Find("beta");
  TFakeNode* column = alpha->AddChild("Name");
  column->kind = okColumn;
  TFakeNode* sibling = alpha->AddChild("Notes");
  TFakeNode* table = beta->AddChild("Guests");
  table->kind = okDataset;
  // Expanding the nodes gives every target a display rectangle to drop on.
  for (TFakeNode* node : {Databases(), alpha, beta}) node->TreeNode->Expand(false);
  Pump();

  // Returns "no drag" when no drag object was made, "refused" when the target rejects it, or the
  // kind the target made.
  auto drag = [&](TFakeNode* dragged, TFakeNode* target, std::uint8_t kinds) {
    target->childKinds = kinds;
    // -1 marks "nothing made", so a drop that creates nothing shows "kind -1".
    target->madeKind = -1;
    Select(dragged);
    TDragObject* object = nullptr;
    form->ObjectStartDrag(Tree(), object);
    if (!object) return std::string("no drag");
    target->TreeNode->MakeVisible();
    Pump();
    TRect r = target->TreeNode->DisplayRect(true);
    bool accept = false;
    // Aims 2 pixels inside the target's text rectangle, so the point lands on that node.
    form->ObjectDragOver(Tree(), object, r.Left + 2, r.Top + 2, dsDragMove, accept);
    if (!accept) {
      // A refused drag is ended with no target, as a drop on nothing would be.
      form->ObjectEndDrag(Tree(), nullptr, 0, 0);
      return std::string("refused");
    }
    form->ObjectDragDrop(Tree(), object, r.Left + 2, r.Top + 2);
    form->ObjectEndDrag(Tree(), Tree(), 0, 0);
    return "kind " + std::to_string(target->madeKind);
  };
  // The value 3 sets both kind bits. A column dropped on its own table, or on a column of that
  // table, makes kind 1.
  EXPECT_EQ(drag(column, alpha, 3), "kind 1") << "onto its own table";
  EXPECT_EQ(drag(column, sibling, 3), "kind 1") << "onto a column of its own table";
  // With only kind 0 taken, the same drop makes kind 0.
  EXPECT_EQ(drag(column, alpha, 1), "kind 0");
  EXPECT_EQ(drag(column, table, 3), "kind 0") << "onto another table";
  // The copy is named after the dragged object and selected.
  ASSERT_NE(table->Find("Name"), nullptr);
  EXPECT_EQ(Tree()->Selected(), table->Find("Name")->TreeNode);
  EXPECT_EQ(drag(table, alpha, 1), "kind 0");
  // A target taking no kind refuses the drag.
  EXPECT_EQ(drag(table, alpha, 0), "refused");
  column->SetEditState(esModified);
  EXPECT_EQ(drag(column, alpha, 3), "no drag") << "pending edits";
}

}  // namespace
}  // namespace dbx::testing
