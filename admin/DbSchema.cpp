/*
 * Builds a browsable tree of database schema objects. A root holds lazily loaded reference
 * descriptors and object definitions, and each object expands into sets of child objects read from
 * queries opened through the root. A descriptor (TEObjectRef) names a definition and either owns
 * the objects of its set or refers to objects in an owning set, which TargetSet finds by climbing
 * the tree. Objects take their names from their key properties and write the key values back when
 * renamed, and sets sort and, for a single numeric key, renumber their items. Object text comes
 * from a per-definition template that TExpander expands, and its macros read names, properties,
 * child sets and methods registered per class in a static registry that InitDbSchema fills and
 * DoneDbSchema empties.
 */
#include "DbSchema.h"

#include <algorithm>
#include <map>

#include "DataSet.h"
#include "DbXCtrl.h"
#include "Fields.h"
#include "Format.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

using namespace std::string_view_literals;

namespace dbx {

FW_IMPLEMENT_CLASS(TEObjectRef)
FW_IMPLEMENT_CLASS(TEObjectRefs)
FW_IMPLEMENT_CLASS(TEPropDef)
FW_IMPLEMENT_CLASS(TEObjectDef)
FW_IMPLEMENT_CLASS(TEObjectDefs)
FW_IMPLEMENT_CLASS(TEObjects)
FW_IMPLEMENT_CLASS(TERoot)
FW_IMPLEMENT_CLASS(TEObjectSet)
FW_IMPLEMENT_CLASS(TEObject)
FW_IMPLEMENT_CLASS(TERefObject)
FW_IMPLEMENT_CLASS(TEProp)
FW_IMPLEMENT_CLASS(TEFieldProp)
FW_IMPLEMENT_CLASS(TERefProp)

namespace {

// A set filled longer ago than this is filled again before an object that
// is not in it counts as missing.
constexpr std::uint32_t kRefillAfterMs = 1000;
// Templates that reach themselves through ETemplates end here.
constexpr int kMaxTemplateDepth = 32;

// Characters that end an unquoted name while a path is read, shared by FindChild and NameFromPath
// and built once on first call. The set includes NUL, the character the scanner's ReadChar reports
// at the end of text, as ExpandMacro's case 0 shows.
const TCharSet& PathDelimiters() {
  static const TCharSet s(U"\0\"!#%&'()*+,-/:;<=>?@"sv);
  return s;
}

// Letters, digits, '$', '_' and any code point from 0x80 up make identifiers for macro names and
// path names, so a name may begin with a digit.
bool IsIdentChar(TChar c) { return c == U'$' || c == U'_' || fw::IsDigit(c) || fw::IsLetter(c) || c >= 0x80; }

// Joins with dots and no leading dot: {"a","b"} gives "a.b" and an empty list gives an empty
// string. Empty parts stay, so {"a",""} gives "a.".
std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "." : "") + parts[i];
  return joined;
}

// Maps the field type code to a variant kind and then to a value class. CanNumber allows
// renumbering only for a key whose class comes out as 2 here.
bool IsNumericType(int typeCode) { return ValueClassOfKind(VariantKindOfType(typeCode)) == 2; }

// The value of a text for a property of the type code; the text itself when
// it is no such value.
fw::Variant ValueOfText(const std::string& text, int typeCode) {
  // TextToVariant parses first, and that parsed value is what comes back whenever no conversion
  // applies.
  fw::Variant value = TextToVariant(text);
  fw::TVarType kind = VariantKindOfType(typeCode);
  // A null parse, or a type code with no variant kind, skips conversion.
  if (fw::VarIsNull(value) || kind == fw::varEmpty) return value;
  // A failed conversion keeps the parsed value, so SetKeyFromName stores key text of the wrong
  // type as it stands instead of throwing.
  try {
    return fw::VarAsType(value, kind);
  } catch (const fw::Exception&) {
    return value;
  }
}

// ---------------------------------------------------------------- the macro registry

struct TPublished {
  // A macro and a hook registered under the same name for one class share this one record.
  TMacroMethod Macro;
  TPropHook Hook;
};

// A function-local static, so the registry exists before the first registration whatever order
// static objects are built in. It is keyed by class, then by name.
std::map<fw::TClass, std::map<std::string, TPublished>>& Published() {
  static std::map<fw::TClass, std::map<std::string, TPublished>> published;
  return published;
}

// Looks in the class itself and then in each parent in turn, so a name registered on a subclass
// hides the same name on its ancestors. The nearest record wins even when it holds only a macro or
// only a hook.
const TPublished* FindPublished(fw::TClass cls, const std::string& name) {
  for (fw::TClass c = cls; c; c = c->Parent) {
    auto it = Published().find(c);
    if (it == Published().end()) continue;
    auto entry = it->second.find(name);
    if (entry != it->second.end()) return &entry->second;
  }
  return nullptr;
}

}  // namespace

void RegisterMacroMethod(fw::TClass cls, const std::string& name, TMacroMethod method) {
  // operator[] creates the class and name entries when absent and replaces an earlier macro of
  // that name, leaving any hook in the record untouched.
  Published()[cls][name].Macro = std::move(method);
}

void RegisterPropHook(fw::TClass cls, const std::string& name, TPropHook hook) {
  // Same as for macros: replaces only the hook half of the record.
  Published()[cls][name].Hook = std::move(hook);
}

TPropHook FindPropHook(fw::TClass cls, const std::string& name) {
  const TPublished* entry = FindPublished(cls, name);
  // Gives an empty TPropHook when no class in the chain has the name, or when the nearest record
  // holds only a macro.
  return entry ? entry->Hook : TPropHook();
}

// ---------------------------------------------------------------- TEObjectRef

TEObjectRef::TEObjectRef(TEObjectRefs* list, const std::string& displayName, std::string defName, int cardA,
                         int kind, int cardB, std::uint16_t mask)
    : list_(list),
      displayName_(UnquoteDouble(displayName)),
      defName_(std::move(defName)),
      cardA_(static_cast<std::uint8_t>(cardA)),
      kind_(static_cast<std::uint8_t>(kind)),
      cardB_(static_cast<std::uint8_t>(cardB)),
      mask_(mask) {}

TEObjectDef* TEObjectRef::Definition() {
  // Resolved on the first call and cached. TEObjectDefs::Find falls back to CreateObjectDef for an
  // unknown name, and a null result is looked up again on the next call.
  if (!definition_) definition_ = list_->Root()->Definitions().Find(defName_);
  return definition_;
}

TEObjectSet* TEObjectRef::TargetSet(TExploreObject* from) {
  // A descriptor that owns its objects looks only among the direct children of from, for the set
  // built from this very descriptor.
  if (!IsReference()) {
    TExploreList& children = from->Children();
    for (int i = 0; i < children.GetCount(); ++i)
      if (auto* set = dynamic_cast<TEObjectSet*>(children.Item(i)); set && set->Ref() == this) return set;
    return nullptr;
  }
  TEObjectDef* def = Definition();
  // A reference looks for an owning set of the target definition, which is the definition's
  // TargetDef or, when that is empty, the descriptor's own definition name.
  const std::string& target = def && !def->TargetDef.empty() ? def->TargetDef : defName_;
  // The search starts at from and climbs through each parent while it is still a TEObjects, so the
  // nearest level holding such a set wins.
  for (TExploreObject* node = from; dynamic_cast<TEObjects*>(node); node = node->Parent()) {
    TExploreList& children = node->Children();
    for (int i = 0; i < children.GetCount(); ++i) {
      auto* set = dynamic_cast<TEObjectSet*>(children.Item(i));
      if (set && !set->Ref()->IsReference() && set->Ref()->DefName() == target) return set;
    }
  }
  return nullptr;
}

TEObject* TEObjectRef::FindTarget(TExploreObject* from, const std::string& name) {
  TEObjectSet* set = TargetSet(from);
  auto find = [&]() -> TEObject* {
    return set ? dynamic_cast<TEObject*>(set->Children().FindByName(name)) : nullptr;
  };
  // On a miss, a set filled more than kRefillAfterMs ago is refreshed once and searched again.
  TEObject* object = find();
  // Someone may have made it since the set was read.
  if (!object && set && fw::GetTickCount() - set->FillTime() > kRefillAfterMs && set->Enabled(opRefresh)) {
    set->Refresh();
    object = find();
  }
  // Only an optional descriptor returns null for a name it cannot find; every other miss raises.
  if (object || Optional()) return object;
  // An unedited set that still lacks the name may be stale or only partly loaded, hence the
  // separate message. Any other case names the set's owner, or from when there is no set.
  if (set && set->EditState() == esBrowse)
    RaiseDbXError(fw::Format("Object not found.  %s must be refreshed, or is incomplete", {set->Name()}));
  TExploreObject* owner = set && set->Parent() ? set->Parent() : from;
  RaiseDbXError(fw::Format("No %s defined for %s", {name, owner->Name()}));
}

// ---------------------------------------------------------------- TEObjectRefs

void TEObjectRefs::Load() {
  // loaded_ is set before loading, so Count, Item or Find called back from LoadObjectRefs do not
  // start a second load.
  if (loaded_) return;
  loaded_ = true;
  // When loading throws, the guard clears the list and the flag, so the next call tries again.
  fw::TScopeFail undo([this] { Clear(); });
  root_->LoadObjectRefs(*this);
}

void TEObjectRefs::Clear() {
  // Destroys every descriptor, so pointers handed out by Item, Add or Find must not be used
  // afterwards. The next query loads the list again.
  items_.clear();
  loaded_ = false;
}

int TEObjectRefs::Count() {
  Load();
  return static_cast<int>(items_.size());
}

TEObjectRef* TEObjectRefs::Item(int index) {
  // Loads on demand and throws EListError for an index outside 0..Count()-1.
  Load();
  if (index < 0 || index >= static_cast<int>(items_.size()))
    throw fw::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)].get();
}

TEObjectRef* TEObjectRefs::Add(const std::string& displayName, const std::string& defName, int cardA, int kind,
                               int cardB, std::uint16_t mask) {
  // Add does not load first, so LoadObjectRefs can fill the list through it. Descriptors added
  // before the first load end up ahead of the loaded ones.
  items_.push_back(std::make_unique<TEObjectRef>(this, displayName, defName, cardA, kind, cardB, mask));
  return items_.back().get();
}

TEObjectRef* TEObjectRefs::Add(std::unique_ptr<TEObjectRef> ref) {
  items_.push_back(std::move(ref));
  return items_.back().get();
}

TEObjectRef* TEObjectRefs::Find(std::string_view name) {
  // Matches either name and takes the first match in list order. Returns null instead of throwing.
  Load();
  for (const auto& item : items_)
    if (item->DisplayName() == name || item->DefName() == name) return item.get();
  return nullptr;
}

// ---------------------------------------------------------------- definitions

void TEPropDef::Assign(TEPropertyDef& definition) {
  // The base fields always copy. The hooks, their data, the field index and the reference target
  // copy only when the source is a TEPropDef as well.
  TEPropertyDef::Assign(definition);
  if (auto* other = dynamic_cast<TEPropDef*>(&definition)) {
    PropClass = other->PropClass;
    ReadHook = other->ReadHook;
    WriteHook = other->WriteHook;
    ReadData = other->ReadData;
    WriteData = other->WriteData;
    FieldIndex = other->FieldIndex;
    RefTarget = other->RefTarget;
  }
}

TEObjectDef::TEObjectDef(TERoot* root, std::string name, int kind)
    : root_(root), name_(std::move(name)), kind_(kind), refs_(std::make_unique<TEObjectRefs>(root, this)) {}

TEObjectDef::~TEObjectDef() = default;

TEPropDef* TEObjectDef::AddProp(const std::string& name, const std::string& caption, int level, int typeCode,
                                TEPropertyClass cls) {
  // PropClass decides which property class TEObject::LoadProperties makes from this definition.
  TEPropDef* definition = Add<TEPropDef>(name, caption, level, typeCode);
  definition->PropClass = cls;
  return definition;
}

// Splits at every dot. SetKeyFromName and ValidateName compare the number of parts with KeyParts.
std::vector<std::string> TEObjectDef::SplitName(const std::string& name) { return SplitByChars(name, TCharSet(U".")); }

TEObject* TEObjectDef::MakeObject(TExploreObject* parent) {
  // The static_cast assumes that ObjectClass makes TEObject instances. Without an ObjectClass the
  // result is a plain TEObject bound to this definition.
  if (ObjectClass) return static_cast<TEObject*>(ObjectClass.Create(parent));
  return TExploreObject::Create<TEObject>(parent, this);
}

TEObjectDef* TEObjectDefs::Find(std::string_view name) {
  // Unlike TEObjectRefs::Find, an unknown name is passed to the root's CreateObjectDef, which
  // raises in TERoot itself.
  for (const auto& item : items_)
    if (item->Name() == name) return item.get();
  return root_->CreateObjectDef(std::string(name));
}

TEObjectDef* TEObjectDefs::Add(std::unique_ptr<TEObjectDef> definition) {
  items_.push_back(std::move(definition));
  return items_.back().get();
}

// ---------------------------------------------------------------- TEObjects

void TEObjects::Init(TExploreObject* parent) {
  TExploreObject::Init(parent);
  // root_ comes from the node itself when it is the root, or else from a TEObjects parent, so a
  // parent must be initialised before its children. Under any other parent, root_ keeps its
  // earlier value.
  if (auto* root = dynamic_cast<TERoot*>(this))
    root_ = root;
  else if (auto* above = dynamic_cast<TEObjects*>(parent))
    root_ = above->root_;
  // Every schema node can be refreshed, on top of the operations its class declares.
  SetAttributes(DeclaredOperations() | opRefresh);
}

void TEObjects::InvalidateText() {
  // The text is rebuilt from the template on the next GetTextAt, and the cached copy is dropped
  // now.
  textStale_ = true;
  text_.clear();
}

TExploreObject* TEObjects::FindChild(TScanner& scanner) {
  // Path steps: a space stays here, '<' goes up and skips a set between an object and its parent
  // object, '^' goes to the root, and '>' follows a descriptor named by either of its names to its
  // set, which may be null. Anything else goes to the base class.
  switch (scanner.ReadChar(0)) {
    case U' ':
      scanner.Next();
      return this;
    case U'<': {
      scanner.Next();
      TExploreObject* parent = Parent();
      if (dynamic_cast<TEObjectSet*>(parent)) parent = parent->Parent();
      return parent;
    }
    case U'^':
      scanner.Next();
      return root_;
    case U'>': {
      scanner.Next();
      // A quoted name is read with the scanner's quoted reader, then wrapped in quotes again for
      // UnquoteDouble. An unquoted name runs up to the next path delimiter.
      std::string name = scanner.CharIs(0, U'"') ? UnquoteDouble("\"" + scanner.ReadQuoted() + "\"")
                                                 : scanner.ReadUntil(PathDelimiters());
      TEObjectRefs* refs = ChildRefs();
      TEObjectRef* ref = refs ? refs->Find(name) : nullptr;
      // An unknown descriptor raises, while a known one whose set is not found yields null.
      if (!ref) RaiseDbXError("Object " + name + " does not exist");
      return ref->TargetSet(this);
    }
    default:
      return TExploreObject::FindChild(scanner);
  }
}

// A fresh expander per call, so the nesting depth and the current object start over for each
// template.
std::string TEObjects::ExpandTemplate(const std::string& text) { return TExpander(*this).ExpandText(text); }

void TEObjects::MakeSets() {
  TEObjectRefs* refs = ChildRefs();
  if (!refs) return;
  // Count() loads the descriptors on first use.
  for (int i = 0; i < refs->Count(); ++i) {
    TEObjectRef* ref = refs->Item(i);
    // Descriptors without a display name, and those of kind rkRefOnly, get no set.
    if (ref->DisplayName().empty() || ref->Kind() == rkRefOnly) continue;
    TExploreObject::Create<TEObjectSet>(this, ref)->SetName(ref->DisplayName());
  }
}

// ---------------------------------------------------------------- TERoot

TERoot::TERoot() : defs_(std::make_unique<TEObjectDefs>(this)), refs_(std::make_unique<TEObjectRefs>(this, nullptr)) {}

TERoot::~TERoot() = default;

void TERoot::Init(TExploreObject* parent) {
  TEObjects::Init(parent);
  // The shown flags are read from the DbX root as soon as the node is set up.
  CopyFlags();
}

void TERoot::BeforeDestroy() {
  // The sets and objects point into the descriptors and definitions: they go first.
  TEObjects::BeforeDestroy();
  refs_->Clear();
  // Each definition owns its own descriptor list, which goes with it here.
  defs_->Clear();
}

void TERoot::CopyFlags() {
  // Both flags keep their earlier values when no DbX root is found. DoRefresh calls this again so
  // later changes there are picked up.
  if (TDbXRoot* root = GetDbXRoot()) {
    showSystemData_ = root->ShowSystemData();
    editsEnabled_ = root->EditsEnabled();
  }
}

// The base root knows no database. LoadObjectRefs, CreateObjectDef and OpenObjectQuery raise here,
// so a concrete root must supply descriptors, definitions and queries.
void TERoot::LoadObjectRefs(TEObjectRefs& /*refs*/) { RaiseNotSupported(); }

TEObjectDef* TERoot::CreateObjectDef(const std::string& /*name*/) { RaiseNotSupported(); }

std::unique_ptr<fw::TDataSet> TERoot::OpenObjectQuery(TEObjectSet& /*set*/) { RaiseNotSupported(); }

std::string TERoot::FormatValue(int typeCode, const fw::Variant& value) {
  std::string text = VarToText(value);
  // Only string and memo values are quoted, with inner single quotes doubled: it's gives 'it''s'.
  // Other types come back as plain text.
  if (typeCode != ftString && typeCode != ftMemo) return text;
  return "'" + fw::StringReplace(text, "'", "''", {fw::rfReplaceAll}) + "'";
}

// Kind 0 puts a blank line before each piece of a set's text, and every other kind puts nothing.
std::string TERoot::Separator(int kind) { return kind == 0 ? "\n\n" : ""; }

// The base root reports no object as existing, so TEObject::Exists is false until a derived root
// answers otherwise.
bool TERoot::ObjectExists(TEObject& /*object*/) { return false; }

bool TERoot::CanNumber(TEObjectSet* set, TEObject* object) {
  // When no set is given, the set is taken from the object's parent.
  if (!set && object) set = object->Set();
  if (!set) return false;
  TEObjectDef* def = set->Definition();
  // Only column and column-reference definitions with exactly one key part can be numbered.
  if (!def || (def->Kind() != okColumn && def->Kind() != okColumnReference) || def->KeyParts.size() != 1) return false;
  int key = def->KeyParts[0];
  // The key index is checked against the definition's property count before its type is read.
  return key >= 0 && key < def->Count() && IsNumericType(def->Item(key)->TypeCode());
}

void TERoot::Renumber(TEObjectSet* set, TEObject* object) {
  // The set's objects are gathered with object, if given, moved to the end. Deleted ones are
  // dropped, and the rest are named 1..n, with the same number stored in the key property.
  // Example: items 1, 2, 3 with 1 dropped onto the set again come out as 2, 3, 1 and are renamed
  // 1, 2, 3.
  TExploreList& children = set->Children();
  std::vector<TEObject*> items;
  for (int i = 0; i < children.Count(); ++i)
    if (auto* item = dynamic_cast<TEObject*>(children.Item(i)); item && item != object) items.push_back(item);
  if (object) items.push_back(object);
  std::erase_if(items, [](TEObject* item) { return item->EditState() == esDeleted; });
  // The names first, so that each number is checked against the final ones.
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->SetName(std::to_string(i + 1));
  // CanNumber must hold for this set, since the key index is used unchecked.
  int key = set->Definition()->KeyParts[0];
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* property = static_cast<TEProperty*>(items[i]->Properties().GetItem(key));
    fw::Variant number(static_cast<int>(i + 1));
    // A key that already holds its number is left alone, so an unchanged order writes nothing.
    if (VariantToIntDef(property->Value()) == static_cast<int>(i + 1)) continue;
    // A drop is the user's change; a fill only puts the numbers in order.
    if (object)
      property->SetValue(number);
    else
      property->StoreValue(number);
  }
  // Sorting afterwards puts the children in their new order, using the OnSort that LoadChildren
  // installed.
  children.Sort();
}

void TERoot::LoadChildren() {
  // An openable root that is not active is opened first, so the descriptors that MakeSets reads
  // load after Open.
  if ((DeclaredOperations() & opOpen) && !IsActive() && Enabled(opOpen)) Open();
  MakeSets();
}

TExploreObject* TERoot::DoRefresh() {
  // The sets hold the descriptors and their objects the definitions: they go
  // before those are read afresh.
  Children().Unload();
  refs_->Clear();
  defs_->Clear();
  // The flags are read again before the base refresh reloads anything.
  CopyFlags();
  return TEObjects::DoRefresh();
}

// ---------------------------------------------------------------- TEObjectSet

void TEObjectSet::Init(TExploreObject* parent) {
  TEObjects::Init(parent);
  // A set takes only the new, apply and cancel operations from its descriptor's mask. Its objects
  // take the rest of the mask, without new.
  SetAttributes(DeclaredOperations() | (ref_->Mask() & (opNew | opApply | opCancel)));
}

void TEObjectSet::LoadChildren() {
  // The definition must not be null here, because it is dereferenced at once.
  TEObjectDef* def = Definition();
  TERoot* root = Root();
  TExploreList& children = Children();
  if (def->Compare) children.NameCompare = def->Compare;
  // The definition's own sort wins. Otherwise a numberable set sorts by the key number.
  if (def->Sort) {
    children.OnSort = def->Sort;
  } else if (root->CanNumber(this, nullptr)) {
    int key = def->KeyParts[0];
    // The comparator returns a's key number minus b's, negative when a sorts first: keys 3 and 7
    // give -4.
    children.OnSort = [key](TExploreObject* a, TExploreObject* b) {
      return VariantToIntDef(static_cast<TEProperty*>(a->Properties().GetItem(key))->Value()) -
             VariantToIntDef(static_cast<TEProperty*>(b->Properties().GetItem(key))->Value());
    };
  }
  // A new parent is not in the database yet.
  if (!Parent() || Parent()->EditState() != esNew) {
    // One object is made and read per row of the set's query.
    std::unique_ptr<fw::TDataSet> rows = root->OpenObjectQuery(*this);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // A reference set holds TERefObject entries named after the paths they refer to, and an
      // owning set holds objects made by the definition.
      TEObject* object = ref_->IsReference() ? TExploreObject::Create<TERefObject>(this, def) : def->MakeObject(this);
      object->ReadFields(*rows);
    }
  }
  children.Sort();
  // With no object, Renumber stores any differing numbers through StoreValue instead of SetValue.
  if (root->CanNumber(this, nullptr)) root->Renumber(this, nullptr);
  // FindTarget compares this fill time with kRefillAfterMs.
  fillTime_ = fw::GetTickCount();
}

TExploreObject* TEObjectSet::DoRefresh() {
  // The objects are unloaded and the cached text dropped, so the base refresh reads both again.
  Children().Unload();
  InvalidateText();
  return TEObjects::DoRefresh();
}

std::uint8_t TEObjectSet::AllowedChildKinds(TExploreObject* source) {
  auto* object = dynamic_cast<TEObject*>(source);
  // Zero for anything but a TEObject in a state before esDeleted, or when this set declares no
  // new.
  if (!object || object->EditState() >= esDeleted || !(DeclaredOperations() & opNew)) return 0;
  // The source must be of this set's definition name and sit under a root of the same type name.
  if (object->GetTypeName() != Definition()->Name() || !object->Root() ||
      object->Root()->GetTypeName() != Root()->GetTypeName())
    return 0;
  // Value 1 is set for every accepted source, and 2 is added when the source allows delete.
  std::uint8_t kinds = 1;
  if (object->Enabled(opDelete)) kinds |= 2;
  return kinds;
}

void TEObjectSet::DoCreateChild(TExploreObject*& result, TExploreObject* source, int kind) {
  auto* object = static_cast<TEObject*>(source);
  // Kind 1 onto the same numberable set only reorders: the object moves to the end and the numbers
  // are assigned again.
  if (kind == 1 && object->Parent() == this && Root()->CanNumber(this, object)) {
    Root()->Renumber(this, object);
    result = object;
    return;
  }
  // Any other case copies the source. With kind 1 the source is then deleted.
  result = CopyObject(object);
  if (kind != 1) return;
  std::int64_t handle = object->Handle();
  object->Delete();
  // The source is looked up again by its handle because Delete may have released it. It is applied
  // only if it still exists and allows apply.
  if (TExploreObject* left = TExploreObject::FromHandle(handle); left && left->Enabled(opApply)) left->Apply();
}

void TEObjectSet::DoCreate(TExploreObject*& result, const std::string& parameter) {
  TEObjectDef* def = Definition();
  std::string name = parameter;
  if (name.empty() && def->Kind() == okColumnReference) {
    // A new reference names itself after the first target not taken yet.
    TEObjectSet* target = ref_->TargetSet(this);
    // The target set is scanned in order, and the first target name not yet a child here wins. A
    // missing target set, or every name already taken, raises.
    for (int i = 0; target && name.empty() && i < target->Children().GetCount(); ++i) {
      const std::string& candidate = target->Children().Item(i)->Name();
      if (!Children().FindByName(candidate)) name = candidate;
    }
    if (name.empty()) RaiseDbXError(fw::Format("Cannot create a new %s", {def->Name()}));
  }
  TEObject* object = ref_->IsReference() ? TExploreObject::Create<TERefObject>(this, def) : def->MakeObject(this);
  result = object;
  // The base DoCreate runs before naming, with result already pointing at the new object.
  TEObjects::DoCreate(result, name);
  // Without a name, MakeUniqueName picks one. The key properties then take their values from the
  // name, and the object moves to its sorted place.
  object->SetName(name.empty() ? object->MakeUniqueName("", true) : name);
  object->SetKeyFromName();
  object->ResortInParent();
}

TEObject* TEObjectSet::CopyObject(TEObject* source) {
  auto* copy = static_cast<TEObject*>(NewObject(""));
  // Values copy through the definition's CopyStep, or else by text when both objects support it,
  // or else by position up to the shorter property list.
  if (TEObjectDef* def = Definition(); def->CopyStep) {
    def->CopyStep(*source, *copy);
  } else if (source->Enabled(opText) && copy->Enabled(opText)) {
    copy->SetText(source->GetText(0));
  } else {
    TEProperties& from = source->Properties();
    TEProperties& to = copy->Properties();
    for (int i = 0; i < from.GetCount() && i < to.GetCount(); ++i) to.Property(i)->StoreValue(from.Property(i)->Value());
  }
  // The copy gets a unique name based on the source's name, and its key is set from that name.
  copy->SetName(copy->MakeUniqueName(source->Name(), true));
  copy->SetKeyFromName();

  TExploreList& sets = source->Children();
  // Child sets are copied only when the source's children are loaded. Each is matched by name to
  // the copy's set, and each of its non-deleted items is copied recursively with its edit ended.
  for (int i = 0; sets.Loaded() && i < sets.Count(); ++i) {
    auto* set = dynamic_cast<TEObjectSet*>(sets.Item(i));
    auto* mine = set ? dynamic_cast<TEObjectSet*>(copy->Children().FindByName(set->Name())) : nullptr;
    if (!mine) continue;
    for (int k = 0; k < set->Children().GetCount(); ++k)
      if (auto* item = dynamic_cast<TEObject*>(set->Children().Item(k)); item && item->EditState() != esDeleted)
        mine->CopyObject(item)->EndEdit();
  }
  return copy;
}

void TEObjectSet::Validate(fw::TStrings* errors) {
  TEObjects::Validate(errors);
  // Deleted children are not counted.
  int count = Children().Count() - Children().CountInState(1u << esDeleted);
  std::string owner = Parent() ? Parent()->Name() : std::string();
  // A CardA of 1 or more demands at least one live item, and a CardB of exactly 1 allows at most
  // one. Example: CardB 1 with three live items reports "There may only be 1 ... items". Errors
  // are collected into errors or reported, as ReportOrCollectError decides.
  if (ref_->CardA() >= 1 && count == 0)
    ReportOrCollectError(errors, this, MakeDbXError(fw::Format("No %s defined for %s", {ref_->DisplayName(), owner})));
  if (ref_->CardB() == 1 && count > 1)
    ReportOrCollectError(errors, this,
                         MakeDbXError(fw::Format("There may only be %d %s %s", {1, ref_->DisplayName(), "items"})));
}

std::string TEObjectSet::GetTextAt(int index) {
  // Pending means the set or its parent is not in the browse state.
  bool pending = EditState() != esBrowse || (Parent() && Parent()->EditState() != esBrowse);
  // Index 0 joins the text of every object. A higher index returns empty unless there are pending
  // changes, and then skips objects that already exist.
  if (index > 0 && !pending) return {};
  std::string text;
  TExploreList& children = Children();
  for (int i = 0; i < children.GetCount(); ++i) {
    auto* object = dynamic_cast<TEObject*>(children.Item(i));
    if (!object || (index > 0 && object->Exists())) continue;
    std::string piece = object->GetText(index);
    // Owned-line sets end each piece with a newline. Others put the root's separator before each
    // piece, so with kind 0 the text starts with a blank line.
    if (ref_->Kind() == rkOwnedLines)
      text += piece + "\n";
    else
      text += Root()->Separator(0) + piece;
  }
  return text;
}

// ---------------------------------------------------------------- TEObject

void TEObject::Init(TExploreObject* parent) {
  TEObjects::Init(parent);
  TEObjectSet* set = Set();
  // The definition defaults to that of the set. An object outside a set takes no operations from
  // any mask.
  if (!def_ && set) def_ = set->Definition();
  std::uint16_t mask = set ? set->Ref()->Mask() : 0;
  // New is masked out, because objects get it only through their sets.
  SetAttributes(DeclaredOperations() | (mask & ~opNew));
}

// Null when the parent is not a set.
TEObjectSet* TEObject::Set() const { return dynamic_cast<TEObjectSet*>(Parent()); }

// An object without a definition has no child descriptors, so MakeSets makes no sets for it.
TEObjectRefs* TEObject::ChildRefs() { return def_ ? &def_->Refs() : nullptr; }

int TEObject::GetKind() { return def_ ? def_->Kind() : okNone; }

std::string TEObject::GetTypeName() { return def_ ? def_->Name() : TEObjects::GetTypeName(); }

std::string TEObject::GetPath() {
  std::string step = Name();
  // With key parts, the path step is the dotted kind-1 text of each key, and a trailing empty part
  // is dropped when there are several: keys "a" and "" give "a". The step passes through PathStep
  // and follows the parent's path after '/'.
  if (def_ && !def_->KeyParts.empty()) {
    std::vector<std::string> parts;
    for (int key : def_->KeyParts) parts.push_back(KeyPart(key)->GetText(1));
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    step = JoinParts(parts);
  }
  return Parent() ? Parent()->GetPath() + "/" + PathStep(step) : PathStep(step);
}

void TEObject::LoadProperties() {
  if (!def_) return;
  // One property per definition entry, in definition order, so property positions equal definition
  // indexes. KeyParts, KeyPart and the numbering key rely on this.
  for (int i = 0; i < def_->Count(); ++i) {
    auto* definition = static_cast<TEPropDef*>(def_->Item(i));
    TEProperty* property = Properties().Add(definition->PropClass, *definition);
    if (auto* prop = dynamic_cast<TEProp*>(property)) prop->SetPropDef(definition);
  }
}

// An object's children are only the sets named by its definition's descriptors.
void TEObject::LoadChildren() { MakeSets(); }

// A key index is a property position, and the result is cast without a check.
TEProperty* TEObject::KeyPart(int index) { return static_cast<TEProperty*>(Properties().GetItem(index)); }

std::string TEObject::KeyName() {
  // Same joining as GetPath but with the kind-0 text, and the plain name when there are no key
  // parts.
  if (!def_ || def_->KeyParts.empty()) return Name();
  std::vector<std::string> parts;
  for (int key : def_->KeyParts) parts.push_back(KeyPart(key)->GetText(0));
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return JoinParts(parts);
}

void TEObject::SetKeyFromName() {
  if (!def_ || def_->KeyParts.empty()) return;
  std::vector<std::string> parts = def_->SplitName(Name());
  // A name whose number of dotted parts differs from the key count leaves the keys unchanged.
  // Otherwise each part is stored in its key, converted to the key's type where possible: "s.t"
  // over two keys stores "s" and "t".
  if (parts.size() != def_->KeyParts.size()) return;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    TEProperty* property = KeyPart(def_->KeyParts[k]);
    property->StoreValue(ValueOfText(parts[k], property->TypeCode()));
  }
}

void TEObject::DoRename(const std::string& name) {
  TEObjects::DoRename(name);
  // Renaming rewrites the key properties so that they keep agreeing with the name.
  SetKeyFromName();
}

void TEObject::ReadFields(fw::TDataSet& dataset) {
  TEProperties& properties = Properties();
  for (int i = 0; i < properties.GetCount(); ++i) {
    auto* property = dynamic_cast<TEFieldProp*>(properties.Property(i));
    // Properties with paGetValue are skipped, because their values are computed.
    if (!property || (property->PropDef() && property->PropDef()->Attributes().Contains(paGetValue))) continue;
    // A FieldIndex of 0 or more selects the field by position, or none when it lies past the row's
    // fields. Without an index, the field is found by the property's name.
    int position = property->PropDef() ? property->PropDef()->FieldIndex : -1;
    fw::TField* field = position >= 0 ? (position < dataset.FieldCount() ? dataset.Fields(position) : nullptr)
                                      : dataset.FindField(property->Name());
    if (field) property->ReadField(*field);
  }
  // The name is built from the key values just read. A reference keeps it as its path and shows
  // only the names within it.
  std::string name = KeyName();
  if (auto* reference = dynamic_cast<TERefObject*>(this))
    reference->SetRefPath(name);
  else
    SetName(name);
  InvalidateText();
  // The existence answer is forgotten, so Exists asks the root again.
  exists_.reset();
  if (def_ && def_->ReadHook) def_->ReadHook(*this, dataset);
  // When the definition reports no descriptors, the children are loaded now.
  if (def_ && !def_->HasDescriptors()) Children().Load();
}

TExploreObject* TEObject::DoRefresh() {
  TEObjectSet* set = Set();
  if (!set || !def_) return TEObjects::DoRefresh();
  // The set's query runs again, and the first row whose joined key text equals the current name is
  // read. Key text here comes from AsString, not from the property text used for naming.
  std::unique_ptr<fw::TDataSet> rows = Root()->OpenObjectQuery(*set);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    std::vector<std::string> parts;
    for (int key : def_->KeyParts) {
      auto* definition = static_cast<TEPropDef*>(def_->Item(key));
      fw::TField* field = definition->FieldIndex >= 0 ? rows->Fields(definition->FieldIndex)
                                                      : rows->FindField(definition->Name());
      parts.push_back(field ? field->AsString() : std::string());
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    if (JoinParts(parts) == Name()) {
      ReadFields(*rows);
      return TEObjects::DoRefresh();
    }
  }
  // The row went: so does the object.
  DetachAndRelease();
  // Null tells the caller that the object no longer exists.
  return nullptr;
}

void TEObject::DoApply() {
  TEProperties& properties = Properties();
  // Computed values are fetched before anything is applied.
  for (int i = 0; i < properties.Count(); ++i)
    if (properties.Property(i)->Attributes().Contains(paGetValue)) properties.Property(i)->GetValue();
  if (TExploreList* linked = FindLinkList(0)) {
    // The linked objects are copied out first, so applying them does not disturb the loop. Each
    // one that can apply, is not applying or locked, and does not contain this object is applied
    // before this one.
    std::vector<TExploreObject*> targets;
    for (int i = 0; i < linked->Count(); ++i) targets.push_back(linked->Item(i));
    for (TExploreObject* target : targets)
      if (target->Enabled(opApply) && target->LockState() != lsApplying && target->LockCount() == 0 &&
          !target->IsAncestorOf(this))
        target->Apply();
  }
  // The deletion state is read before the base apply, which may change it. A deleted object is not
  // refreshed afterwards.
  bool deleted = EditState() == esDeleted;
  TEObjects::DoApply();
  if (!deleted && Enabled(opRefresh)) Refresh();
}

TDbXErrorPtr TEObject::ValidateName(const std::string& name) {
  TDbXErrorPtr invalid = MakeDbXError("\"" + name + "\" is not a valid name");
  // Empty names fail, and so do names whose number of dotted parts differs from the key count.
  if (name.empty()) return invalid;
  if (def_ && !def_->KeyParts.empty() && def_->SplitName(name).size() != def_->KeyParts.size()) return invalid;
  // For column references the name must resolve to a target, which may refresh the target set. The
  // lookup's error is returned instead of thrown.
  if (GetKind() == okColumnReference)
    if (TEObjectSet* set = Set()) try {
        set->Ref()->FindTarget(set, name);
      } catch (const EDbXError& e) {
        return MakeDbXError(e.Message());
      }
  return TEObjects::ValidateName(name);
}

void TEObject::PropertyChanged(TEProperty* property) {
  // Any property change makes the template text stale.
  InvalidateText();
  TEObjects::PropertyChanged(property);
}

std::string TEObject::GetTextAt(int index) {
  if (textStale_) {
    // Stale text is rebuilt from the root string "Template:" followed by the definition name.
    // Without a definition the text is empty.
    text_ = def_ ? ExpandTemplate(GetMDManager().ReadRootString(Root(), "Template:" + def_->Name())) : std::string();
    textStale_ = false;
  }
  // The first text seen while unedited is kept as the original text.
  if (!textCaptured_ && EditState() == esBrowse) {
    originalText_ = text_;
    textCaptured_ = true;
  }
  // Index 0 gives the text, 1 gives the text followed by each child's kind-1 text, and any other
  // index gives the text only while the object is edited.
  switch (index) {
    case 0:
      return text_;
    case 1: {
      std::string text = text_;
      TExploreList& sets = Children();
      for (int i = 0; i < sets.GetCount(); ++i) text += sets.Item(i)->GetText(1);
      return text;
    }
    default:
      return EditState() == esBrowse ? std::string() : text_;
  }
}

bool TEObject::Exists() {
  // The root is asked at most once per read, and only while the edit state is at most
  // esChildPending. A later state with no answer counts as not existing.
  if (!exists_ && EditState() <= esChildPending) exists_ = Root()->ObjectExists(*this);
  return exists_.value_or(false);
}

void TEObject::LinkNotification(TExploreObject* object, bool isChild, bool added, bool isTarget) {
  TEObjects::LinkNotification(object, isChild, added, isTarget);
  // Only a removed link that is neither a child nor a target, and not during destruction, clears
  // references.
  if (isChild || added || isTarget || Destroying()) return;
  // The link to a referred object went, with the object or without it: a
  // reference to it would point at nothing.
  TEProperties& properties = Properties();
  for (int i = 0; i < properties.Count(); ++i) {
    auto* reference = dynamic_cast<TERefProp*>(properties.Property(i));
    if (!reference || fw::VarIsNull(reference->Value())) continue;
    TExploreObject* referred = reference->Referred();
    // TEProp::StoreValue is called directly, so TERefProp's dependent bookkeeping is skipped for a
    // link that is already gone.
    if (!referred || referred == object) reference->TEProp::StoreValue(fw::Null());
  }
}

// ---------------------------------------------------------------- TERefObject

void TERefObject::SetRefPath(const std::string& path) {
  // Keeps the full path and names the object after the names within it.
  refPath_ = path;
  SetName(NameFromPath(path));
}

std::string NameFromPath(const std::string& path) {
  // Collects the plain names of a path and joins them with dots. '/', '<', '^' and space are
  // skipped, and '>' and ':' throw away the name after them. Example: "^>Tables/s.t" gives "s.t",
  // since '.' is not a delimiter.
  TScanner scanner;
  // Doubled quotes inside a quoted name stand for one quote.
  scanner.SetDoubledQuotes(true);
  scanner.SetText(path);
  std::vector<std::string> names;
  auto readName = [&] {
    return scanner.CharIs(0, U'"') ? UnquoteDouble("\"" + scanner.ReadQuoted() + "\"")
                                   : scanner.ReadUntil(PathDelimiters());
  };
  while (scanner.InRange()) {
    TChar c = scanner.ReadChar(0);
    if (c == U'/' || c == U'<' || c == U'^' || c == U' ') {
      scanner.Next();
    } else if (c == U'>' || c == U':') {
      scanner.Next();
      readName();  // a descriptor or a type, no name
    } else if (c == U'"' || IsIdentChar(c)) {
      names.push_back(readName());
    } else {
      // Any other character raises an internal error.
      RaiseDbXError(kInternalError, "Cannot find name in path " + path);
    }
  }
  return JoinParts(names);
}

// ---------------------------------------------------------------- properties

void TEProp::AssignValue(const fw::Variant& value) {
  TEProperty::AssignValue(value);
  // The write hook runs after the base assignment and receives the definition's WriteData.
  if (propDef_ && propDef_->WriteHook) propDef_->WriteHook(*this, propDef_->WriteData);
}

void TEFieldProp::ReadField(fw::TField& field) {
  // Blobs stay unread unless a memo that is shown.
  bool shownMemo = TypeCode() == ftMemo && Level() > 0;
  // Null fields and blobs store null, except a memo with a level above 0, which stores its value.
  StoreValue(field.IsNull() || (field.IsBlob() && !shownMemo) ? fw::Null() : field.Value());
  // The read hook runs after the value is stored and receives the definition's ReadData.
  if (TEPropDef* definition = PropDef(); definition && definition->ReadHook)
    definition->ReadHook(*this, definition->ReadData);
}

// The value holds the referred object as a variant. SetReferred goes through StoreValue, so the
// dependents follow.
TExploreObject* TERefProp::Referred() const { return VariantToObject(Value()); }

void TERefProp::SetReferred(TExploreObject* object) { StoreValue(ObjectToVariant(object)); }

std::string TERefProp::GetText(int kind) {
  TExploreObject* object = Referred();
  if (object) return object->Name();
  return kind == 1 ? "<none>" : std::string();
}

void TERefProp::SetTextVia(int /*kind*/, const std::string& text) {
  TExploreObject* object = nullptr;
  // A non-empty name needs the definition's reference target, or it raises. A name not found
  // raises unless the target descriptor is optional, and then clears the reference.
  if (!text.empty() && text != "<none>") {
    TEObjectRef* target = PropDef() ? PropDef()->RefTarget : nullptr;
    if (!target) RaiseNotSupported();
    object = target->FindTarget(Object(), text);
  }
  SetValue(ObjectToVariant(object));
}

void TERefProp::StoreValue(const fw::Variant& value) {
  TExploreObject* before = Referred();
  TEProp::StoreValue(value);
  TExploreObject* after = Referred();
  // Storing the same object again changes nothing. Otherwise the owner drops the old object as a
  // dependent and adds the new one.
  if (before == after) return;
  TExploreObject* owner = Object();
  if (before) owner->RemoveDependent(before);
  if (after) owner->AddDependent(after);
}

void TERefProp::Edit() {
  // Editing a reference notifies the referred object.
  if (TExploreObject* object = Referred()) object->NotifyChanged();
}

// ---------------------------------------------------------------- TExpander

std::string TExpander::ExpandText(const std::string& text) {
  std::string result;
  std::size_t position = 0;
  for (;;) {
    // Each pair of backquotes encloses a macro, expanded against the current object, and text
    // outside passes through. An unpaired backquote raises. Example: "a`N`b" on an object named T
    // gives "aTb".
    std::size_t open = text.find('`', position);
    if (open == std::string::npos) break;
    std::size_t close = text.find('`', open + 1);
    if (close == std::string::npos) RaiseDbXError(kMappingError, "Bad template: " + text);
    result += text.substr(position, open - position);
    result += ExpandMacro(*object_, text.substr(open + 1, close - open - 1));
    position = close + 1;
  }
  return result + text.substr(position);
}

std::string TExpander::ExpandNested(TEObjects& object, const std::string& text) {
  // Raises once kMaxTemplateDepth nested templates are open. The depth and the current object
  // return to their earlier values when the nested expansion ends, even by exception.
  if (depth_ >= kMaxTemplateDepth) RaiseDbXError(kMappingError, "Bad template: " + text);
  fw::TRestoreScope depth(depth_, depth_ + 1);
  fw::TRestoreScope current(object_, &object);
  return ExpandText(text);
}

// Skips spaces, then reads identifier characters from the macro being expanded. With no active
// scanner the result is empty.
std::string TExpander::ReadIdentifier() {
  while (scanner_ && scanner_->CharIs(0, U' ')) scanner_->Next();
  std::u32string chars;
  while (scanner_ && scanner_->InRange() && IsIdentChar(scanner_->ReadChar(0))) chars += scanner_->ReadChar(1);
  return fw::CharsToUtf8(chars);
}

namespace {

// Reads consecutive digits, and none gives 0, which NameMacro takes as no selection. A digit run
// too large for int makes std::stoi throw std::out_of_range.
int ReadNumber(TScanner& scanner) {
  std::string digits;
  while (scanner.InRange() && fw::IsDigit(scanner.ReadChar(0))) digits += static_cast<char>(scanner.ReadChar(1));
  return digits.empty() ? 0 : std::stoi(digits);
}

// N (the name) or O (the original name), read on from its letter: Q quotes
// it as a string value; a number, or two with a dash, keeps those dotted
// parts only.
std::string NameMacro(TEObjects& object, TChar letter, TScanner& scanner) {
  std::string name = letter == U'N' ? object.Name() : object.GetOriginalName();
  // Example on the name "a.b.c": N2-3 gives "b.c", N2 gives "b", and NQ gives "'a.b.c'".
  bool quote = scanner.CharIs(0, U'Q');
  if (quote) scanner.Next();
  int first = ReadNumber(scanner), last = first;
  if (first > 0 && scanner.CharIs(0, U'-')) {
    scanner.Next();
    last = ReadNumber(scanner);
  }
  if (first > 0) {
    auto* schemaObject = dynamic_cast<TEObject*>(&object);
    std::vector<std::string> parts = schemaObject && schemaObject->Definition()
                                         ? schemaObject->Definition()->SplitName(name)
                                         : SplitByChars(name, TCharSet(U"."));
    // A last of 0 or past the part count runs to the last part, so N2- and N2-9 on "a.b" both give
    // "b".
    if (last <= 0 || last > static_cast<int>(parts.size())) last = static_cast<int>(parts.size());
    std::vector<std::string> chosen;
    for (int i = first; i <= last; ++i) chosen.push_back(parts[static_cast<std::size_t>(i - 1)]);
    name = JoinParts(chosen);
  }
  // Quoting goes through the root's string formatting.
  return quote ? object.Root()->FormatValue(ftString, name) : name;
}

// [set:format:template], read on from its bracket: the template expanded for
// each item of the child set that is not deleted, joined by the format.
std::string SetMacro(TExpander& expander, TEObjects& object, TScanner& scanner, const std::string& text) {
  std::string setName = scanner.ReadUntil(TCharSet(U":"));
  std::string format = scanner.ReadUntil(TCharSet(U":"));
  std::string itemTemplate = scanner.ReadUntil(TCharSet(U"]"));
  auto* set = dynamic_cast<TEObjects*>(object.Children().FindByName(setName));
  if (!set) RaiseDbXError(kMappingError, "No link object found: " + text);
  // The default format joins the items one per line. Each later item formats the text so far with
  // the new piece, so "%s, %s" over A, B and C gives "A, B, C".
  if (format.empty()) format = "%s\n%s";
  std::string joined;
  bool first = true;
  for (int i = 0; i < set->Children().GetCount(); ++i) {
    auto* item = dynamic_cast<TEObjects*>(set->Children().Item(i));
    // Deleted items and non-schema children are skipped.
    if (!item || item->EditState() == esDeleted) continue;
    // The item template is one macro body, expanded with ExpandMacro directly and not as
    // backquoted text.
    std::string piece = expander.ExpandMacro(*item, itemTemplate);
    joined = first ? piece : fw::Format(format, {joined, piece});
    first = false;
  }
  return joined;
}

}  // namespace

std::string TExpander::ExpandMacro(TEObjects& object, const std::string& text) {
  TScanner scanner;
  scanner.SetText(text);
  // scanner_ points at this macro's scanner while it runs, so ReadIdentifier and registered macros
  // read from it. It returns to the enclosing macro's scanner afterwards.
  fw::TRestoreScope reading(scanner_, &scanner);
  TEObjects* current = &object;
  // After '!', an empty piece makes the whole macro yield nothing, and a second '!' turns that
  // off.
  bool output = true, suppressEmpty = false;
  std::string result;
  auto add = [&](const std::string& piece) {
    if (suppressEmpty && piece.empty())
      output = false;
    else
      result += piece;
  };
  auto badTemplate = [&] { RaiseDbXError(kMappingError, "Bad template: " + text); };
  auto property = [&](const std::string& name) { return current->Properties().PropertyByName(name); };

  for (bool walking = true; walking;) {
    // ReadChar(1) reads one character and advances. The 0 at the end of text stops the loop.
    TChar c = scanner.ReadChar(1);
    switch (c) {
      case 0:
        walking = false;
        break;
      case U' ':
        break;
      case U'!':
        suppressEmpty = !suppressEmpty;
        break;
      case U'"':
        // '"' reads a property caption up to the next quote and adds that property's kind-1 text.
        add(current->Properties().FindByCaptionOrRaise(scanner.ReadUntil(TCharSet(U"\"")))->GetText(1));
        break;
      case U'#': {
        TExploreObject* parent = current->Parent();
        // '#' adds the one-based position among the parent's children, or 0 without a parent.
        add(std::to_string(parent ? parent->Children().IndexOf(current) + 1 : 0));
        break;
      }
      case U'\'':
        // A single-quoted run is copied literally.
        add(scanner.ReadUntil(TCharSet(U"'")));
        break;
      case U'*':
        add(current->GetText(0));
        break;
      case U':': {
        // ':' adds the root-formatted value, so string and memo values come out quoted.
        TEProperty* p = property(ReadIdentifier());
        add(current->Root()->FormatValue(p->TypeCode(), p->GetValue()));
        break;
      }
      case U'=':
        // '=' adds the kind-0 text and '@' the kind-1 text of the named property.
        add(property(ReadIdentifier())->GetText(0));
        break;
      case U'@':
        add(property(ReadIdentifier())->GetText(1));
        break;
      case U'N':
      case U'O':
        add(NameMacro(*current, c, scanner));
        break;
      case U'[':
        add(SetMacro(*this, *current, scanner, text));
        break;
      case U'\\':
        // Backslash escapes: N gives a newline and Q a single quote. Anything else raises.
        switch (scanner.ReadChar(1)) {
          case U'N':
            add("\n");
            break;
          case U'Q':
            add("'");
            break;
          default:
            badTemplate();
        }
        break;
      case U'{': {
        // '{' moves the current object along a path. When the path does not lead to a schema node,
        // the macro stops and yields nothing.
        TExploreObject* found = current->FindPath(scanner.ReadUntil(TCharSet(U"}")));
        current = dynamic_cast<TEObjects*>(found);
        if (!current) {
          output = false;
          walking = false;
        }
        break;
      }
      default: {
        // Any other identifier is a macro method registered on the root's class or its ancestors.
        // A record with only a hook counts as missing.
        if (!IsIdentChar(c)) badTemplate();
        // The first character is given back so that ReadIdentifier reads the whole name.
        scanner.Back();
        std::string name = ReadIdentifier();
        TERoot* root = current->Root();
        const TPublished* method = root ? FindPublished(root->ClassType(), name) : nullptr;
        if (!method || !method->Macro)
          RaiseDbXError(kInternalError,
                        "Method " + name + " not found in " + (root ? root->ClassName() : std::string("TERoot")));
        add(method->Macro(*this, *current));
        break;
      }
    }
  }
  // When '{' failed or an empty piece was suppressed, nothing comes out.
  return output ? result : std::string();
}

// ---------------------------------------------------------------- unit start

void InitDbSchema() {
  // Registered on TERoot's class, so FindPublished finds them for every root class derived from
  // it.
  fw::TClass root = TERoot::StaticClass();
  RegisterMacroMethod(root, "EDefaultName", [](TExpander&, TEObjects& object) {
    // EDefaultName gives an unnamed object its type name with "1" appended.
    return object.Name().empty() ? object.GetTypeName() + "1" : object.Name();
  });
  RegisterMacroMethod(root, "EType",
                      [](TExpander&, TEObjects& object) { return object.GetPropertyStoredText("Type"); });
  // ETemplates reads a template name after the macro name, expands that template nested against
  // the same object and trims the result. Templates that reach themselves stop at
  // kMaxTemplateDepth.
  RegisterMacroMethod(root, "ETemplates", [](TExpander& expander, TEObjects& object) {
    std::string name = expander.ReadIdentifier();
    std::string text = GetMDManager().ReadRootString(object.Root(), "Template:" + name);
    return fw::Trim(expander.ExpandNested(object, text));
  });
  RegisterPropHook(root, "PTrim", [](TEProp& property, std::uint32_t) {
    // PTrim trims the property's kind-0 text and stores it back, leaving computed properties
    // alone.
    if (!property.Attributes().Contains(paGetValue)) property.StoreValue(fw::Variant(fw::Trim(property.GetText(0))));
  });
}

// Drops every macro and hook, including those registered for other classes.
void DoneDbSchema() { Published().clear(); }

}  // namespace dbx
