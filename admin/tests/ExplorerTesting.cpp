/*
 * Implements fake explorer nodes and the fixture that binds them to a shown explorer window. Each
 * fake node builds its children from childNames using childClass, so every Init override sets
 * those fields before it calls TFakeNode::Init. TFakeDatabases copies its names from a static
 * list, and SetUp resets that list. SetUp starts the model units, installs the fake schema and
 * collects application exceptions into errors. Bind then registers the top classes, creates the
 * root and the form and shows the form, and TearDown undoes all of this in reverse order.
 */
#include "ExplorerTesting.h"

#include <algorithm>

namespace dbx::testing {

using namespace fw;

FW_IMPLEMENT_CLASS(TFakeNode)
FW_IMPLEMENT_CLASS(TFakeTable)
FW_IMPLEMENT_CLASS(TFakeDb)
FW_IMPLEMENT_CLASS(TFakeDbPart)
FW_IMPLEMENT_CLASS(TFakeDatabases)
FW_IMPLEMENT_CLASS(TFakeSettings)
FW_IMPLEMENT_CLASS(TFakeRoot)

std::vector<std::string> TFakeDatabases::names;

TFakeNode* TFakeNode::MakeChild() {
  // An empty childClass gives a plain TFakeNode. Otherwise the child is an instance of that class.
  // Either way this node is its parent.
  TExploreObject* made = childClass ? childClass.Create(this) : TExploreObject::Create<TFakeNode>(this);
  return static_cast<TFakeNode*>(made);
}

void TFakeNode::LoadChildren() {
  // The hook runs before any child is made, so a hook that throws leaves this load with no
  // children.
  if (failLoad) failLoad();
  for (const std::string& name : childNames) MakeChild()->SetName(name);
  // Sorting happens after every child is added, so names given as gamma, alpha, beta end up as
  // alpha, beta, gamma.
  Children().Sort();
}

TFakeNode* TFakeNode::AddChild(const std::string& name) {
  // The list is loaded first, so the new child joins the children that LoadChildren has already
  // made.
  Children().Load();
  // Named once made, so that the list puts it in its place and says so.
  TFakeNode* child = MakeChild();
  child->Release(lsIdle);
  child->SetName(name);
  return child;
}

void TFakeDb::Init(TExploreObject* parent) {
  // Databases get the shared operations plus opOpen. This must be set before TFakeNode::Init,
  // which hands operations to SetAttributes.
  operations = kFakeOperations | opOpen;
  makeProperties = DatabaseProperties;
  childClass = ExploreClassOf<TFakeDbPart>();
  // Every database gets two TFakeDbPart children, "orders" and "guests".
  childNames = {"orders", "guests"};
  TFakeNode::Init(parent);
}

void TFakeDatabases::Init(TExploreObject* parent) {
  // The names are copied when Init runs, so a test must change names before the root creates this
  // node.
  childNames = names;
  childClass = ExploreClassOf<TFakeDb>();
  TFakeNode::Init(parent);
  SetName("Databases");
}

void TFakeSettings::Init(TExploreObject* parent) {
  childNames = {"formats", "drivers"};
  TFakeNode::Init(parent);
  SetName("Settings");
}

void DatabaseProperties(TFakeNode& node) {
  TEProperties& p = node.Properties();
  // paEditable is turned into a 16-bit attribute word once and given to each of the three
  // properties.
  auto editable = static_cast<std::uint16_t>(TEPropertyAttributes(paEditable).ToBits());
  p.Add<TEProperty>("ALIAS", "Alias", 2, ftString)->SetAttributeWord(editable);
  p.Add<TEProperty>("PATH", "Path", 2, ftString)->SetAttributeWord(editable);
  p.Add<TEProperty>("NOTE", "Note", 3, ftString)->SetAttributeWord(editable);
}

TFakeSchema::TFakeSchema() {
  definitions.Add<TEPropertyDef>("TYPE", "Type", 1, ftString);
  definitions.Add<TEPropertyDef>("SIZE", "Size in pages", 1, ftInteger);
  definitions.Add<TEPropertyDef>("NOTE", "Note", 2, ftString);
}

void ExplorerTest::SetUp() {
  StartModelUnits();
  SetSchemaQuestions(std::make_unique<TFakeSchema>());
  // The names are deliberately out of order, so tests can see the sort in LoadChildren.
  TFakeDatabases::names = {"gamma", "alpha", "beta"};
  // Exceptions that reach the application are recorded rather than shown, so tests can check their
  // messages.
  Application->OnException = [this](TObject*, const Exception& e) { errors.push_back(e.Message()); };
}

void ExplorerTest::TearDown() {
  Application->OnException = nullptr;
  // The window is closed before the root is released, and the schema and units are stopped last,
  // mirroring SetUp.
  CloseWindow();
  if (root) root->Release(lsReleased);
  SetSchemaQuestions(nullptr);
  StopModelUnits();
}

void ExplorerTest::Bind(std::initializer_list<TExploreClass> tops) {
  for (const TExploreClass& cls : tops) RegisterDbXRootClass(cls);
  // The root is created after the classes are registered, so it is made with those top classes.
  root = TExploreObject::Create<TFakeRoot>(nullptr);
  form = NewForm<TDbExplorerForm>(nullptr);
  root->SetForm(form);
  ShowActive(form);
}

void ExplorerTest::CloseWindow() {
  // std::exchange nulls form before the delete, so a later call, such as the one in TearDown,
  // deletes nullptr and does nothing.
  delete std::exchange(form, nullptr);
}

std::string ExplorerTest::Texts(TTreeNode* parent) {
  std::string text;
  TTreeNode* node = parent ? parent->GetFirstChild() : Tree()->Items()->GetFirstNode();
  for (; node; node = node->getNextSibling()) {
    if (!text.empty()) text += " ";
    text += node->Text();
    // A node that has tree children adds them in parentheses, recursively. For example, Databases
    // with children alpha and beta gives "Databases(alpha beta)".
    if (node->Count() > 0) text += "(" + Texts(node) + ")";
  }
  return text;
}

std::vector<std::string> ExplorerTest::VisibleTabs() {
  std::vector<std::string> tabs;
  // Only the captions of visible tabs are collected, in page order.
  for (int i = 0; i < form->InfoPages->PageCount(); ++i)
    if (form->InfoPages->Pages(i)->TabVisible()) tabs.push_back(form->InfoPages->Pages(i)->Caption());
  return tabs;
}

}  // namespace dbx::testing
