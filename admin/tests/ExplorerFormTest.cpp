/*
 * Tests of the explorer form, driven through the ExplorerTest fixture, which binds the form to
 * fake top objects, answers its questions from queued replies and collects reported errors. The
 * tests cover how trees and tabs are laid out for one or several top classes. They check icons,
 * overlays and edit-state images. They follow the tree nodes as children are loaded, renamed,
 * added, removed and unloaded. Other tests cover the enabled tool buttons, save questions, nested
 * update brackets, which pages and status texts each object shows, the inspector's current row,
 * the summary list, forgetting removed objects, closing with pending edits, and the tearing down
 * of listeners when the window or the root goes.
 */
#include <string>
#include <vector>

#include "ExplorerTesting.h"

namespace dbx::testing {
namespace {

using namespace fw;

// esBrowse never shows a state image. Each other state shows one image for validity 0 and another
// that validity 1 and 2 share, and esChildPending uses esModified's pair.
TEST(StateImageTest, TheTableOfEditStatesAndValidity) {
  struct Case {
    int editState;
    int image[3];  // by validity 0, 1, 2
  } cases[] = {{esBrowse, {-1, -1, -1}},
               {esChildPending, {4, 1, 1}},
               {esModified, {4, 1, 1}},
               {esNew, {5, 2, 2}},
               {esDeleted, {6, 3, 3}}};
  for (const Case& c : cases)
    for (int validity = 0; validity < 3; ++validity)
      EXPECT_EQ(StateImageIndex(c.editState, validity), c.image[validity]) << c.editState << "/" << validity;
}

TEST_F(ExplorerTest, OneTopObjectNeedsNoTabs) {
  // Bind() with no classes binds the one top class, so the tab control stays hidden and the tree
  // sits on TreePanel.
  Bind();
  TTreeView* tree = Tree();
  ASSERT_TRUE(tree);
  EXPECT_FALSE(form->Trees->Visible());
  EXPECT_EQ(tree->Parent(), form->TreePanel);
  EXPECT_EQ(tree->Name(), "Tree_FakeDatabases");
  EXPECT_EQ(tree->Images(), form->SmallImages);
  EXPECT_EQ(tree->StateImages(), form->EOStateImages);
  // Showing expands the top node and selects it.
  EXPECT_EQ(Texts(), "Databases(alpha beta gamma)");
  EXPECT_EQ(tree->Selected(), Databases()->TreeNode);
  EXPECT_EQ(form->TreeInfoLine->Caption(), "All Fake Databases");
  // The status counts the top object's three children.
  EXPECT_EQ(form->StatusBar->SimpleText(), "3 items in Databases.");
  EXPECT_EQ(form->Caption(), "Nubo Administration Facility");
  // Without a text command the Edit menu has no "&Text".
  form->SetTextCommand(nullptr);
  EXPECT_FALSE(form->MText->Visible());
  EXPECT_FALSE(form->NTextBreak->Visible());
  EXPECT_TRUE(form->MAbout->Visible());
  form->SetTextCommand([](TExploreObject*) {});
  EXPECT_TRUE(form->MText->Visible());
}

TEST_F(ExplorerTest, SeveralTopObjectsGoOnTabs) {
  Bind({ExploreClassOf<TFakeDatabases>(), ExploreClassOf<TFakeSettings>()});
  EXPECT_TRUE(form->Trees->Visible());
  EXPECT_EQ(form->Trees->Tabs()->CommaText(), "Databases,Settings");
  EXPECT_EQ(Tree()->Parent(), form->Trees);
  // Setting the tab index alone is not relied on here. TreesChange is called as the change handler
  // so that the second tree is shown.
  form->Trees->SetTabIndex(1);
  form->TreesChange(form->Trees);
  EXPECT_EQ(Tree()->Name(), "Tree_FakeSettings");
  EXPECT_EQ(form->TreeInfoLine->Caption(), "Fake Settings");
  // Its tree, focused without a selection, shows its top object.
  EXPECT_EQ(form->ShownObject(), Top(1));
  EXPECT_EQ(form->StatusBar->SimpleText(), "2 items in Settings.");
  EXPECT_TRUE(Tree()->TabStop());
  // Only the shown tree is a tab stop. The first tab's tree, kept as the tab's object, is not.
  EXPECT_FALSE(static_cast<TTreeView*>(form->Trees->Tabs()->Objects(0))->TabStop());
}

TEST_F(ExplorerTest, IconsByClassChainOverlayAndStateImages) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  TTreeNode* node = alpha->TreeNode;
  // DBX_ACTIVE, the generic explorer object's icon, the databases' own.
  EXPECT_EQ(form->SmallImages->Count(), 3);
  EXPECT_EQ(form->LargeImages->Count(), 3);
  int generic = Databases()->TreeNode->ImageIndex();
  int db = node->ImageIndex();
  EXPECT_GT(generic, 0);
  EXPECT_GT(db, 0);
  EXPECT_NE(generic, db);
  EXPECT_EQ(node->SelectedIndex(), db);
  // A class without an icon of its own shows its parent class's.
  node->Expand(false);
  ASSERT_EQ(Texts(node), "guests orders");
  EXPECT_TRUE(alpha->Child(0)->InheritsFrom(TFakeDbPart::StaticClass()));
  EXPECT_EQ(alpha->Child(0)->TreeNode->ImageIndex(), db);
  // Expanding a node of a subclass adds no image, so a class without an icon reuses its parent
  // class's index.
  EXPECT_EQ(form->SmallImages->Count(), 3);

  // Open objects wear the overlay; a closed one does not.
  EXPECT_EQ(node->OverlayIndex(), -1);
  alpha->Open();
  EXPECT_EQ(node->OverlayIndex(), 0);
  alpha->Close();
  EXPECT_EQ(node->OverlayIndex(), -1);

  // Pending edits show the state of the edit and of the validation.
  TFakeNode* beta = Databases()->Find("beta");
  beta->Edit();
  // Edit alone gives image 1: modified, not yet validated. Validation moves it to image 4, Cancel
  // on the parent clears it to -1, and Delete shows 6.
  EXPECT_EQ(beta->TreeNode->StateIndex(), 1);  // modified, to be validated
  beta->EndEdit();
  EXPECT_EQ(beta->TreeNode->StateIndex(), StateImageIndex(esModified, beta->Validity()));
  // The parent of an edited child shows the child-pending state for its own validity.
  EXPECT_EQ(Databases()->TreeNode->StateIndex(), StateImageIndex(esChildPending, Databases()->Validity()));
  beta->ValidateIfNeeded(RaiseToken());
  EXPECT_EQ(beta->Validity(), vaValid);
  EXPECT_EQ(beta->TreeNode->StateIndex(), 4);  // modified, valid
  Databases()->Cancel();
  EXPECT_EQ(beta->TreeNode->StateIndex(), -1);
  beta->Delete();
  EXPECT_EQ(beta->TreeNode->StateIndex(), 6);
}

// A node whose load fails or is abandoned as it expands (a login refused or
// cancelled, a server out of reach) stays collapsed with its plus sign, so
// that the user can try again.
TEST_F(ExplorerTest, ANodeWhoseLoadFailsStaysCollapsedToTryAgain) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  TTreeNode* node = alpha->TreeNode;
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::size_t errors;
  } cases[] = {
      {"abandoned quietly", [] { Abort(); }, 0},
      {"failed with a message", [] { RaiseDbXError("cannot reach the server"); }, 1},
  };
  // Abort ends the load quietly, so no error is recorded. RaiseDbXError is reported once. In both
  // cases the node stays collapsed but keeps its plus sign, and clearing failLoad lets the same
  // node expand.
  for (const Case& c : cases) {
    errors.clear();
    alpha->failLoad = c.fail;
    node->Expand(false);
    EXPECT_EQ(errors.size(), c.errors) << c.what;
    EXPECT_FALSE(node->Expanded()) << c.what;
    EXPECT_TRUE(node->HasChildren()) << c.what;
  }
  alpha->failLoad = nullptr;
  node->Expand(false);
  EXPECT_TRUE(node->Expanded());
  EXPECT_EQ(Texts(node), "guests orders");
}

// Adding, renaming, moving and removing children keep the nodes in the
// model's order.
TEST_F(ExplorerTest, ChildEventsKeepTheTreeInStep) {
  Bind();
  TFakeNode* databases = Databases();
  TTreeNode* top = databases->TreeNode;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* texts;
  } steps[] = {
      {"added, then put in its place", [&] { databases->AddChild("beta2"); }, "alpha beta beta2 gamma"},
      {"renamed", [&] { databases->Find("alpha")->Rename("zeta"); }, "beta beta2 gamma zeta"},
      {"renamed to the front", [&] { databases->Find("gamma")->Rename("a1"); }, "a1 beta beta2 zeta"},
      {"a new one deleted goes at once",
       [&] {
         // An object that is still new and is deleted is removed at once, with no Apply.
         TExploreObject* made = databases->NewObject("");
         made->Rename("new1");
         made->EndEdit();
         made->Delete();
       },
       "a1 beta beta2 zeta"},
      {"applied deletion",
       [&] {
         // Cancel first undoes the renames, bringing back alpha and gamma. beta2 came from
         // AddChild rather than an edit, so it stays until its deletion is applied.
         databases->Cancel();
         databases->Find("beta2")->Delete();
         databases->Apply();
       },
       "alpha beta gamma"},
      {"all children unloaded", [&] { databases->Children().Unload(); }, ""},
      {"and loaded again", [&] { databases->Children().Load(); }, "alpha beta gamma"},
  };
  // After every step, each node's Data must point to an object whose TreeNode is that node and
  // whose name is the node's text. This catches nodes that are reordered but left stale.
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Texts(top), s.texts) << s.what;
    EXPECT_TRUE(top->HasChildren()) << s.what;
    for (TTreeNode* n = top->GetFirstChild(); n; n = n->getNextSibling()) {
      auto* object = static_cast<TExploreObject*>(n->Data());
      ASSERT_TRUE(object) << s.what;
      EXPECT_EQ(object->TreeNode, n) << s.what;
      EXPECT_EQ(object->Name(), n->Text()) << s.what;
    }
  }
  // Unloaded, the node still offers its children with the plus sign.
  databases->Children().Unload();
  EXPECT_TRUE(top->HasChildren());
  EXPECT_EQ(top->Count(), 0);
}

TEST_F(ExplorerTest, OperationsSelectionQuestionsAndUnknownEvents) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  EXPECT_EQ(form->GetActiveObject(), alpha);
  EXPECT_TRUE(form->SBDelete->Enabled());
  EXPECT_TRUE(form->SBOpen->Enabled());
  EXPECT_FALSE(form->SBSave->Enabled());
  // Opening changes the enabled operations: delete is turned off and the open button is held down.
  alpha->Open();  // enabled operations change: no delete while open
  EXPECT_FALSE(form->SBDelete->Enabled());
  EXPECT_TRUE(form->SBOpen->Down());
  alpha->Close();
  EXPECT_FALSE(form->SBOpen->Down());

  // A select request selects the object.
  TFakeNode* gamma = Databases()->Find("gamma");
  // A change notice from gamma makes the form select it.
  gamma->NotifyChanged();
  EXPECT_EQ(Tree()->Selected(), gamma->TreeNode);

  // May the edits be dropped?
  messages->Answers = {mrYes, mrNo, mrCancel};
  form->ObjectNotify(gamma, evAskSave, 1);
  EXPECT_THROW(form->ObjectNotify(gamma, evAskSave, 2), EAbortOp);
  // Cancel must throw EAbort but not EAbortOp, and catching EAbortOp first tells the two apart.
  // Level 2 adds the sentence about lost data.
  try {
    form->ObjectNotify(gamma, evAskSave, 2);
    ADD_FAILURE() << "no abort";
  } catch (const EAbortOp&) {
    ADD_FAILURE() << "Cancel ends the whole operation";
  } catch (const EAbort&) {
  }
  ASSERT_EQ(messages->Requests.size(), 3u);
  EXPECT_EQ(messages->Requests[0].Text, "FakeDb gamma must be re-created to save your edits. Do you want to save?");
  EXPECT_EQ(messages->Requests[1].Text,
            "FakeDb gamma must be re-created to save your edits. Data contained within it will be lost. "
            "Do you want to save?");
  // Level 0 asks nothing. With warnings unchecked, even level 2 asks nothing, so only the three
  // earlier questions were put.
  form->ObjectNotify(gamma, evAskSave, 0);  // nothing to lose: no question
  form->MShowWarnings->SetChecked(false);
  form->ObjectNotify(gamma, evAskSave, 2);
  EXPECT_EQ(messages->Requests.size(), 3u);

  try {
    // An event number the form does not handle raises an internal error.
    form->ObjectNotify(gamma, 13, 0);
    ADD_FAILURE() << "no error";
  } catch (const EDbXError& e) {
    EXPECT_EQ(e.Message(), "Internal error: Unknown event");
  }
}

TEST_F(ExplorerTest, NestedBracketsRefreshThePagesOnce) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  Select(alpha);
  // validationAsked counts how often the pages are refreshed for alpha. The refresh asks alpha to
  // validate.
  alpha->validationAsked = 0;
  form->BeginUpdate();
  form->BeginUpdate();
  form->UpdatePages();
  form->UpdatePages();
  // The inner EndUpdate only notes that a refresh is pending. Only the outermost one refreshes,
  // and it does so once for both UpdatePages calls.
  form->EndUpdate();
  EXPECT_EQ(alpha->validationAsked, 0);
  EXPECT_TRUE(form->RefreshPending());
  form->EndUpdate();
  EXPECT_EQ(alpha->validationAsked, 1);
  EXPECT_FALSE(form->RefreshPending());
  EXPECT_EQ(form->UpdateLockCount(), 0);
}

TEST_F(ExplorerTest, WhichPagesAnObjectShows) {
  TFakeDatabases::names = {"plain", "props", "schema1", "set1", "texty", "dataset", "dataset_noA", "sql1"};
  Bind();
  auto setUp = [&](const char* name, std::function<void(TFakeNode&)> f) { f(*Databases()->Find(name)); };
  // A bare object has no properties and only kFakeOperations, so any page it shows comes from its
  // name or kind. "props" is left alone and keeps its properties.
  auto bare = [](TFakeNode& n) {
    n.makeProperties = nullptr;
    n.SetAttributes(kFakeOperations);
  };
  for (const char* name : {"plain", "schema1", "set1", "texty", "dataset", "dataset_noA", "sql1"}) setUp(name, bare);
  setUp("texty", [](TFakeNode& n) { n.SetAttributes(kFakeOperations | opText); });
  setUp("dataset", [](TFakeNode& n) {
    n.kind = okDataset;
    n.SetAttributes(kFakeOperations | opData);
  });
  // "dataset_noA" has the dataset kind but its attributes are not reset, and it shows no page at
  // all. So the Data page also needs opData.
  setUp("dataset_noA", [](TFakeNode& n) { n.kind = okDataset; });
  struct Case {
    const char* name;
    std::vector<std::string> tabs;
  } cases[] = {
      {"plain", {}},          {"props", {"Definition"}},   {"schema1", {"Definition"}},
      {"set1", {"Summary"}},  {"texty", {"Text"}},         {"dataset", {"Data"}},
      {"dataset_noA", {}},    {"sql1", {"Enter SQL"}},
  };
  for (const Case& c : cases) {
    Select(Databases()->Find(c.name));
    EXPECT_EQ(VisibleTabs(), c.tabs) << c.name;
    TTabSheet* active = form->InfoPages->ActivePage();
    // The first visible tab becomes the active page. With no tabs there is no active page.
    EXPECT_EQ(active ? active->Caption() : std::string(), c.tabs.empty() ? "" : c.tabs.front()) << c.name;
  }
}

TEST_F(ExplorerTest, TheActivePageStaysForObjectsOfTheSameClass) {
  TFakeDatabases::names = {"alpha", "beta"};
  Bind();
  for (const char* name : {"alpha", "beta"}) Databases()->Find(name)->SetAttributes(kFakeOperations | opText | opOpen);
  Databases()->Find("alpha")->Load();
  TFakeNode* orders = Databases()->Find("alpha")->Find("orders");
  orders->makeProperties = DatabaseProperties;
  orders->SetAttributes(kFakeOperations | opText);
  Select(Databases()->Find("alpha"));
  EXPECT_EQ(VisibleTabs(), (std::vector<std::string>{"Definition", "Text"}));
  EXPECT_EQ(form->InfoPages->ActivePage(), form->TabDefinition);
  // Showing the Text page for alpha makes it the page kept for beta, an object of the same class.
  // Selecting orders, an object of another class, goes back to Definition.
  form->ShowPage(form->TabText);
  EXPECT_EQ(form->DataInfoLine->Caption(), "Text of alpha");
  Select(Databases()->Find("beta"));
  EXPECT_EQ(form->InfoPages->ActivePage(), form->TabText);
  EXPECT_EQ(form->DataInfoLine->Caption(), "Text of beta");
  Select(orders);  // another class
  EXPECT_EQ(VisibleTabs(), (std::vector<std::string>{"Definition", "Text"}));
  EXPECT_EQ(form->InfoPages->ActivePage(), form->TabDefinition);
  EXPECT_EQ(form->DataInfoLine->Caption(), "Definition of orders");
}

TEST_F(ExplorerTest, StatusTexts) {
  TFakeDatabases::names = {"alpha", "set1", "broken"};
  Bind();
  // An object that fails validation shows its message in the status bar instead of a count.
  Databases()->Find("broken")->validation = "\"broken\" is not a valid name";
  TFakeNode* set = Databases()->Find("set1");
  // With kFakeOperations alone, set1's status uses its own name as the noun: "2 set1" counts its
  // children.
  set->SetAttributes(kFakeOperations);
  set->childNames = {"t1", "t2"};
  struct Case {
    TFakeNode* object;
    const char* status;
  } cases[] = {
      {Databases(), "3 items in Databases."},
      {set, "2 set1 in Databases."},
      {Databases()->Find("broken"), "\"broken\" is not a valid name"},
      {Databases()->Find("alpha"), ""},  // closed: nothing counted
  };
  for (const Case& c : cases) {
    Select(c.object);
    EXPECT_EQ(form->StatusBar->SimpleText(), c.status) << c.object->Name();
  }
  Databases()->Find("alpha")->Open();
  // Opening alpha does not refresh by itself. After UpdatePages its two children are counted.
  form->UpdatePages();
  EXPECT_EQ(form->StatusBar->SimpleText(), "2 items in alpha.");
}

TEST_F(ExplorerTest, TheInspectorKeepsTheRowOfTheSameName) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  alpha->SetAttributes(alpha->DeclaredOperations() | opText);
  Select(alpha);
  TPropExplBox* inspector = form->PropList();
  // The inspector holds two rows: the Note row above its level and "Path".
  ASSERT_EQ(inspector->Count(), 2);  // Note lies above the inspector's level
  EXPECT_EQ(inspector->Item(1)->Name(), "Path");
  inspector->SetCurrentIndex(1);
  // Refilling for the same object keeps the current row by name, so index 1 stays "Path".
  form->FillInspector(alpha);
  EXPECT_EQ(inspector->CurrentIndex(), 1);
  EXPECT_EQ(inspector->Count(), 2);
  // Back from another page, the same row again.
  form->ShowPage(form->TabText);
  form->ShowPage(form->TabDefinition);
  EXPECT_EQ(inspector->CurrentIndex(), 1);
  // Raw rows show every property but blobs and memos.
  form->SetRawAttributes(true);
  form->UpdatePages();
  EXPECT_EQ(inspector->Count(), 3);
  EXPECT_EQ(inspector->Item(2)->Name(), "NOTE->\"Note\"");
}

TEST_F(ExplorerTest, TheSummaryListsTheChildrenOfASet) {
  TFakeDatabases::names = {"set1", "setref1"};
  Bind();
  TFakeNode* set = Databases()->Find("set1");
  set->makeProperties = nullptr;
  set->childNames = {"orders", "guests"};
  auto tableProperties = [](TFakeNode& n) {
    n.Properties().Add<TEProperty>("TYPE", "Type", 1, ftString)->StoreValue(Variant(std::string("TABLE")));
    // guests is given a larger size so that the width test can tell a value from the caption.
    n.Properties().Add<TEProperty>("SIZE", "Size in pages", 1, ftInteger)->StoreValue(Variant(n.Name() == "guests" ? 1234567 : 5));
  };
  set->Load();
  for (int i = 0; i < set->Children().Count(); ++i) set->Child(i)->makeProperties = tableProperties;
  Select(set);
  ASSERT_EQ(form->InfoPages->ActivePage(), form->TabSummary);
  EXPECT_EQ(form->DataInfoLine->Caption(), "Summary of set1");
  TListView* view = form->SummaryView;
  ASSERT_EQ(view->Items()->Count(), 2);
  // guests comes first although childNames lists orders first. Each item's Data is its child
  // object, and its image is the child's tree image.
  EXPECT_EQ(view->Items()->Item(0)->Caption(), "guests");
  EXPECT_EQ(view->Items()->Item(0)->SubItems()->CommaText(), "TABLE,1234567");
  EXPECT_EQ(view->Items()->Item(0)->Data(), set->Find("guests"));
  EXPECT_EQ(view->Items()->Item(1)->ImageIndex(), set->Find("orders")->TreeNode->ImageIndex());
  TControlCanvas canvas;
  canvas.SetControl(view);
  canvas.SetFont(view->Font());
  int m = canvas.TextWidth("M");
  ASSERT_EQ(view->Columns()->Count(), 3);
  EXPECT_EQ(view->Columns()->Items(0)->Caption(), "Name");
  EXPECT_TRUE(view->Columns()->Items(0)->AutoSize());
  EXPECT_EQ(view->Columns()->Items(1)->Caption(), "Type");
  // A column is 15 plus the width of "M" times the longest text's length, counting the caption.
  // "TABLE" has 5 letters against "Type"'s 4, which gives 15 + 5M. "Size in pages" has 13 against
  // "1234567"'s 7, which gives 15 + 13M.
  EXPECT_EQ(view->Columns()->Items(1)->Width(), 15 + m * 5);  // "TABLE"
  EXPECT_EQ(view->Columns()->Items(2)->Caption(), "Size in pages");
  EXPECT_EQ(view->Columns()->Items(2)->Width(), 15 + m * 13);  // the caption is the longest
  EXPECT_EQ(view->ViewStyle(), vsReport);
  // A set of references shows its names only.
  TFakeNode* refs = Databases()->Find("setref1");
  refs->makeProperties = nullptr;
  refs->childNames = {"r1"};
  Select(refs);
  EXPECT_EQ(view->Columns()->Count(), 1);
}

// A removed object is no longer the one shown or the previous one: "&Previous"
// cannot reach it.
TEST_F(ExplorerTest, RemovedObjectsAreForgotten) {
  Bind();
  TFakeNode* alpha = Databases()->Find("alpha");
  TFakeNode* beta = Databases()->Find("beta");
  Select(alpha);
  Select(beta);
  EXPECT_EQ(form->ShownObject(), beta);
  EXPECT_EQ(form->PreviousObject(), alpha);
  form->UpdatePages();
  // Refreshing the object already shown does not make it the previous object.
  EXPECT_EQ(form->PreviousObject(), alpha) << "showing beta again keeps alpha";
  alpha->Delete();
  // alpha goes only when Apply removes it. The previous-object link is then cleared, and the shown
  // object stays.
  Databases()->Apply();  // alpha goes
  EXPECT_EQ(Texts(Databases()->TreeNode), "beta gamma");
  EXPECT_EQ(form->PreviousObject(), nullptr);
  EXPECT_EQ(form->ShownObject(), beta);

  // The shown object itself, and objects below one that goes.
  beta->Load();
  TExploreObject* orders = beta->Find("orders");
  Select(orders);
  EXPECT_EQ(form->ShownObject(), orders);
  EXPECT_EQ(form->PreviousObject(), beta);
  // Unloading removes orders and beta. The form may then show nothing or fall back to Databases,
  // and it forgets the previous object.
  Databases()->Children().Unload();
  EXPECT_TRUE(form->ShownObject() == nullptr || form->ShownObject() == Databases());
  EXPECT_EQ(form->PreviousObject(), nullptr);
  form->UpdatePages();
  EXPECT_TRUE(form->PreviousObject() == nullptr || form->PreviousObject() == Databases());
}

TEST_F(ExplorerTest, ClosingWithPendingEdits) {
  Bind();
  auto pending = [&] {
    TFakeNode* beta = Databases()->Find("beta");
    beta->Edit();
    beta->EndEdit();
    ASSERT_NE(root->EditState(), esBrowse);
  };
  struct Case {
    int answer;
    bool failApply;
    bool canClose;
    int stateAfter;
    std::size_t errorCount;
  } cases[] = {
      {mrCancel, false, false, esChildPending, 0},
      {mrYes, false, true, esBrowse, 0},
      {mrNo, false, true, esBrowse, 0},
      {mrYes, true, false, esChildPending, 1},
  };
  // Each case makes beta pending, answers the one save question and restores the state with
  // root->Cancel. Cancel keeps the edits and refuses to close, and Yes or No ends in browse state.
  // Yes with a failing apply refuses to close, reports "cannot apply beta" once and leaves the
  // edits pending.
  for (const Case& c : cases) {
    pending();
    Databases()->Find("beta")->failApply = c.failApply;
    messages->Answers = {c.answer};
    std::size_t asked = messages->Requests.size();
    EXPECT_EQ(form->CloseQuery(), c.canClose) << c.answer;
    ASSERT_EQ(messages->Requests.size(), asked + 1);
    EXPECT_EQ(messages->Requests.back().Text, "Save all edits to " + form->Caption() + "?");
    EXPECT_EQ(root->EditState() == esBrowse, c.stateAfter == esBrowse) << c.answer;
    EXPECT_EQ(errors.size(), c.errorCount) << c.answer;
    // Every way out lets the pages refresh again.
    EXPECT_EQ(form->UpdateLockCount(), 0) << c.answer;
    Select(Databases()->Find("gamma"));
    EXPECT_EQ(form->DataInfoLine->Caption(), "Definition of gamma") << c.answer;
    Databases()->Find("beta")->failApply = false;
    root->Cancel();
  }
  EXPECT_EQ(errors, std::vector<std::string>{"cannot apply beta"});
  // Nothing pending: no question.
  std::size_t asked = messages->Requests.size();
  // With nothing pending, CloseQuery allows closing without asking.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(messages->Requests.size(), asked);
}

TEST_F(ExplorerTest, AWindowThatGoesLeavesNoListenerBehind) {
  Bind();
  Databases()->Find("alpha")->Load();
  TExploreObject* kept = Databases()->Find("beta");
  // The lock keeps beta alive after DetachAndRelease. The final Release(lsReleased) balances it.
  kept->Lock(lsIdle);  // outlives its removal from the tree
  Databases()->Find("beta")->DetachAndRelease();
  EXPECT_EQ(Texts(Databases()->TreeNode), "alpha(guests orders) gamma");
  // Detaching beta clears its OnChange handler.
  EXPECT_FALSE(kept->OnChange);
  CloseWindow();
  // Closing the window must clear OnChange and TreeNode on every object, down through all loaded
  // children.
  std::function<void(TExploreObject*)> check = [&](TExploreObject* o) {
    EXPECT_FALSE(o->OnChange) << o->Name();
    EXPECT_EQ(o->TreeNode, nullptr) << o->Name();
    for (int i = 0; i < o->Children().Count(); ++i) check(o->Children().Item(i));
  };
  check(root);
  kept->Release(lsReleased);
}

TEST_F(ExplorerTest, FreeingTheRootFreesTheWindowFirst) {
  Bind();
  auto alive = form->LifeToken();
  // The form is handed over to the root, which frees the window as it is released. The life token
  // shows the form is gone.
  form = nullptr;  // the root's now
  root->Release(lsReleased);
  root = nullptr;
  EXPECT_FALSE(*alive);
}

}  // namespace
}  // namespace dbx::testing
