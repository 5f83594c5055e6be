/*
 * Lists the engine's database aliases as explorer nodes under a "Databases" node, one alias node
 * per name, taking its mode from the first layer (session, persistent, virtual) that holds it. The
 * node keeps those children in step with the session through its database-notification hook. Each
 * alias node opens and closes its database and loads its parameters as properties. It writes adds,
 * modifies, renames and deletes inside a TConfigWrites that is committed once the engine calls
 * finish. A registry maps driver types to alias classes and line letters to object-reference
 * factories; InitExpldb fills it and DoneExpldb empties it. TQueryScript runs a query's SQL text
 * as a script, one scanned statement at a time.
 */
#include "Expldb.h"

#include <cstring>
#include <utility>

#include "Chars.h"
#include "ConfigWrites.h"
#include "DbXCtrl.h"
#include "EngineLib.h"
#include "NuboDataSet.h"
#include "Scope.h"
#include "Text.h"

using namespace fw;

namespace dbx {

FW_IMPLEMENT_CLASS(TDatabases)
FW_IMPLEMENT_CLASS(TDb)
FW_IMPLEMENT_CLASS(TDbODBC)
FW_IMPLEMENT_CLASS(TDbAliasIdentity)
FW_IMPLEMENT_CLASS(TDbAliasProperty)
FW_IMPLEMENT_CLASS(TDbObjectRef)
FW_IMPLEMENT_CLASS(TQueryScript)

namespace {

// Aliases are looked for in this order; the first layer that has one is its mode.
constexpr TConfigMode kModeOrder[] = {cfmSession, cfmPersistent, cfmVirtual};

// Shared by the registration functions, DbClassFor and LoadObjectRefs; registering a key again
// replaces its entry, so each vector holds one entry per key.
struct TDbClassRegistry {
  std::vector<std::pair<std::string, TExploreClass>> Classes;  // in registration order
  TExploreClass Default;
  std::vector<std::pair<char, TObjectRefFactory>> RefClasses;
};

// A function-local static, built on first use whatever the order of static initialisation;
// DoneExpldb resets it by assigning a fresh value.
TDbClassRegistry& Registry() {
  static TDbClassRegistry registry;
  return registry;
}

bool AliasExistsIn(const std::string& alias, TConfigMode mode) {
  // For as long as the scope lives the session sees only this layer, so IsAlias answers for that
  // layer alone.
  TConfigModeScope scope(Session(), TConfigModes{mode});
  return Session().IsAlias(alias);
}

// The first layer of the set, in the order above, that has the alias.
bool FindAliasMode(const std::string& alias, TConfigModes modes, TConfigMode& found) {
  // Example: an alias in both the session and the persistent layer, searched with {persistent,
  // virtual}, yields persistent. found is untouched on false, so callers pre-set it.
  for (TConfigMode mode : kModeOrder)
    if (modes.Contains(mode) && AliasExistsIn(alias, mode)) {
      found = mode;
      return true;
    }
  return false;
}

std::string AliasDriver(const std::string& alias, TConfigMode mode) {
  // Any framework Exception gives an empty driver; TDb::DriverType treats an empty cache as
  // unknown and asks again later.
  try {
    TConfigModeScope scope(Session(), TConfigModes{mode});
    return Session().GetAliasDriverName(alias);
  } catch (const Exception&) {
    return {};
  }
}

// The parameters as NAME=value lines: a modify keeps empty values (they
// clear the option), an add leaves them out.
std::unique_ptr<TStringList> ParameterList(TEProperties& properties, bool keepEmpty) {
  auto list = std::make_unique<TStringList>();
  // Only TDbAliasProperty entries count, so the Identity property never becomes a parameter line.
  // Example: SERVER=main and an empty PASSWORD give both lines when keepEmpty, only SERVER=main
  // otherwise.
  for (int i = 0; i < properties.Count(); ++i) {
    auto* property = dynamic_cast<TDbAliasProperty*>(properties.Property(i));
    if (!property) continue;
    std::string value = property->GetText(0);
    if (value.empty() && !keepEmpty) continue;
    list->Add(property->Name() + "=" + value);
  }
  return list;
}

void DropEmptyValues(TStringList& list) {
  // Walks backward so that a deletion does not shift the indices still to visit.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (ValuePart(list.Strings(i)).empty()) list.Delete(i);
}

int HelpContextOf(const std::string& driverType) {
  TMDManager& text = GetMDManager();
  std::string value = text.ReadString("Properties", JoinKey({driverType, "HelpContext"}));
  // A driver type without its own entry falls back to the key with an empty type part; an absent
  // or non-numeric value gives 0.
  if (value.empty()) value = text.ReadString("Properties", JoinKey({"", "HelpContext"}));
  return StrToIntDef(value, 0);
}

}  // namespace

// ---------------------------------------------------------------- TDatabases

void TDatabases::Init(TExploreObject* parent) {
  TExploreObject::Init(parent);
  // Alias names are the engine's, which ignores case; there may be thousands.
  Children().NameCompare = [](std::string_view a, std::string_view b) { return AnsiCompareText(a, b); };
  // The index key must agree with NameCompare, so that names the comparison calls equal land on
  // one key.
  Children().IndexNames([](std::string_view name) {
    TChars chars = Utf8ToChars(name);
    for (TChar& c : chars) c = CharLower(CharUpper(c));  // as AnsiCompareText folds
    return chars;
  });
  SetAttributes(opRefresh | opNew | opApply | opCancel);
  SetName("Databases");
  TSession& session = Session();
  // Check raises if the engine refuses; the hook is installed only after this succeeds, so
  // notifyInstalled_ stays false on failure.
  Check(Engine().SetCurrentSession(session.Handle()));
  // The earlier handler is kept, called first from DatabaseNotify and put back in BeforeDestroy,
  // so handlers installed before this node go on working.
  previousNotify_ = session.OnDBNotify;
  session.OnDBNotify = [this](TDatabaseEvent event, const std::string& name, TDatabase* database) {
    DatabaseNotify(event, name, database);
  };
  notifyInstalled_ = true;
}

void TDatabases::BeforeDestroy() {
  // Guarded by the flag: a node whose Init stopped early would otherwise overwrite the session's
  // handler with its empty saved copy.
  if (notifyInstalled_) Session().OnDBNotify = std::move(previousNotify_);
  notifyInstalled_ = false;
  TExploreObject::BeforeDestroy();
}

std::string TDatabases::GetValidationText() { return "All Database Aliases"; }

TExploreObject* TDatabases::FindAliasNode(std::string_view alias) const { return Children().FindMade(alias); }

TDb* TDatabases::AliasNode(std::string_view alias) const { return dynamic_cast<TDb*>(FindAliasNode(alias)); }

void TDatabases::LoadChildren() {
  TSession& session = Session();
  OrvexHandle handle = session.Handle();
  std::uint32_t listing = 0;
  // Acts only when the read succeeds and the value is not already 1: it sets 1, then writes back
  // the value it read, so the property ends as it was.
  if (Engine().GetProp(handle, ORVEX_SES_ALIASLIST, &listing, sizeof listing, nullptr) == ORVEX_OK && listing != 1) {
    Engine().SetProp(handle, ORVEX_SES_ALIASLIST, 1);
    Engine().SetProp(handle, ORVEX_SES_ALIASLIST, listing);
  }
  // Layers go in kModeOrder and names already made are skipped, so an alias in several layers gets
  // one node whose mode is the first layer. Example: a name in session and persistent gets
  // cfmSession.
  for (TConfigMode mode : kModeOrder) {
    if (!viewModes_.Contains(mode)) continue;
    TStringList names;
    {
      // The inner block ends this scope before MakeChild, whose AliasDriver opens a scope of its
      // own.
      TConfigModeScope scope(session, TConfigModes{mode});
      session.GetAliasNames(&names);
    }
    for (int i = 0; i < names.Count(); ++i) {
      const std::string& name = names.Strings(i);
      if (!FindAliasNode(name)) MakeChild(name, AliasDriver(name, mode), mode);
    }
  }
  // Nodes arrive layer by layer, so sorting waits until all layers are read.
  Children().Sort();
  TExploreObject::LoadChildren();
}

TDb* TDatabases::MakeChild(const std::string& name, const std::string& driver, TConfigMode mode) {
  // The registry holds alias classes only.
  auto* child = static_cast<TDb*>(DbClassFor(driver).Create(this));
  // The driver is cached so DatabaseNotify can compare it without asking the session.
  child->SetCachedTypeName(driver);
  child->SetMode(mode);
  child->SetName(name);
  // An alias the session already has connected shows as active from the start.
  if (TDatabase* database = Session().FindDatabase(name); database && database->Connected()) child->Attach(database);
  return child;
}

TExploreObject* TDatabases::DoRefresh() {
  RefreshChildren(*this);
  return TExploreObject::DoRefresh();
}

void TDatabases::DatabaseNotify(TDatabaseEvent event, const std::string& name, TDatabase* database) {
  // The earlier handler runs first, for every event.
  if (previousNotify_) previousNotify_(event, name, database);
  switch (event) {
    case dbOpen:
    case dbClose:
      // dbOpen attaches the opened database and dbClose detaches it; a name without a node is
      // ignored.
      if (TDb* child = AliasNode(name)) child->Attach(event == dbOpen ? database : nullptr);
      break;
    case dbAddAlias: {
      // Pre-set because FindAliasMode leaves it unchanged on failure; a name no layer holds is
      // ignored.
      TConfigMode mode = cfmPersistent;
      if (!FindAliasMode(name, cfmAllModes, mode)) break;
      std::string driver = AliasDriver(name, mode);
      TDb* child = AliasNode(name);
      // The alias class depends on the driver through DbClassFor, so a node with a different
      // cached driver is dropped and built again.
      if (child && child->CachedTypeName() != driver) {
        child->DetachAndRelease();
        child = nullptr;
      }
      if (child) {
        child->SetMode(mode);
      } else if (Children().Loaded()) {
        child = MakeChild(name, driver, mode);
        // ResortInParent keeps the sorted order that LoadChildren set up.
        child->ResortInParent();
        child->UpdateState();
        child->Release(lsIdle);
      }
      break;
    }
    case dbDeleteAlias: {
      // An alias the view modes hide has no node; nothing here shows it.
      TDb* child = AliasNode(name);
      if (!child) break;
      // rest is the set of layers below the node's own: session falls to persistent or virtual,
      // persistent to virtual, virtual to none. Example: deleting a session alias while a
      // persistent one of the same name and driver exists keeps the node, now in cfmPersistent.
      TConfigModes rest;
      if (child->Mode() == cfmSession) rest = {cfmPersistent, cfmVirtual};
      if (child->Mode() == cfmPersistent) rest = {cfmVirtual};
      TConfigMode mode = cfmPersistent;
      if (FindAliasMode(name, rest, mode) && AliasDriver(name, mode) == child->CachedTypeName())
        child->SetMode(mode);
      else
        child->DetachAndRelease();
      break;
    }
  }
}

void TDatabases::DoCreate(TExploreObject*& result, const std::string& parameter) {
  auto* child = static_cast<TDb*>(DbClassFor(parameter).Create(this));
  child->SetCachedTypeName(parameter);
  // New aliases start in the persistent layer; their class follows the driver type passed as
  // parameter.
  child->SetMode(cfmPersistent);
  result = child;
  TExploreObject::DoCreate(result, parameter);
}

void TDatabases::DoCreateChild(TExploreObject*& result, TExploreObject* source, int /*kind*/) {
  auto* alias = dynamic_cast<TDb*>(source);
  if (!alias) RaiseNotSupported();
  result = NewObject(alias->DriverType());
  TEProperties& from = source->Properties();
  TEProperties& to = result->Properties();
  // Values are copied by property name onto a fresh alias of the same driver type, and only into
  // properties marked editable.
  for (int i = 0; i < from.GetCount(); ++i) {
    TEProperty* property = from.Property(i);
    auto* target = dynamic_cast<TEProperty*>(to.Find(property->Name()));
    if (target && target->GetAttributes().Contains(paEditable)) target->SetTextVia(0, property->GetText(0));
  }
}

std::uint8_t TDatabases::AllowedChildKinds(TExploreObject* source) {
  auto* alias = dynamic_cast<TDb*>(source);
  // A source that is not an alias, one marked deleted, or a node without opNew offers no drop
  // kind.
  return alias && alias->EditState() < esDeleted && Enabled(opNew) ? 1 : 0;
}

// ---------------------------------------------------------------- TDb

void TDb::Init(TExploreObject* parent) {
  TERoot::Init(parent);
  auto operations =
      static_cast<std::uint16_t>(DeclaredOperations() | opOpen | opModify | opApply | opCancel | opDelete | opRename);
  // opNew comes only from a parent that declares it; DoCreate then passes creation up to that
  // parent.
  if (parent && (parent->DeclaredOperations() & opNew)) operations |= opNew;
  SetAttributes(operations);
}

void TDb::BeforeDestroy() {
  // Only the pointer is cleared; nothing is closed here.
  database_ = nullptr;
  TERoot::BeforeDestroy();
}

void TDb::SetMode(TConfigMode mode) {
  // The early return keeps an unchanged mode from closing the alias. Properties are unloaded
  // because LoadProperties reads them from the mode's layer.
  if (mode == mode_) return;
  if (IsActive()) SetActive(false);
  mode_ = mode;
  Properties().Unload();
  // A virtual alias loses opDelete and opRename; any other mode gets them back, so a move from
  // virtual to persistent enables them again.
  if (mode == cfmVirtual)
    ChangeAttributes(0, opDelete | opRename);
  else
    ChangeAttributes(opDelete | opRename, 0);
}

std::string TDb::DriverType() {
  // An empty cache with a name asks the session each time, so a failed lookup is retried on the
  // next call.
  if (typeName_.empty() && !Name().empty()) typeName_ = AliasDriver(Name(), mode_);
  return typeName_;
}

std::string TDb::GetTypeName() { return DriverType(); }

TConfigMode TDb::WriteMode() const { return mode_ == cfmVirtual ? cfmPersistent : mode_; }

void TDb::SetName(const std::string& name) {
  if (name == Name()) return;
  TERoot::SetName(name);
  // Refreshes only a node that is built, loaded and refreshable; during construction the name is
  // set before anything is loaded.
  if (LockState() != lsConstructing && Children().Loaded() && Enabled(opRefresh)) Refresh();
}

void TDb::SetActive(bool active) {
  TSession& session = Session();
  TDatabase* database = nullptr;
  if (active) {
    try {
      // Engine errors propagate; any other database error ends the call quietly, with the node
      // left as it was.
      database = session.OpenDatabase(Name());
    } catch (const EDBEngineError&) {
      throw;
    } catch (const EDatabaseError&) {
      return;
    }
    database->SetKeepConnection(true);
  } else if (TDatabase* open = database_) {
    // A temporary database is deleted outright; any other is only closed.
    if (open->Temporary())
      delete open;
    else
      open->Close();
  }
  auto* databases = dynamic_cast<TDatabases*>(Parent());
  // Outside a Databases parent no notification handler reaches this node, so it attaches the
  // result directly.
  if (!databases) {
    Attach(database);
    return;
  }
  // The session's notification attaches; anything else means another node took it.
  if (databases->FindAliasNode(Name()) != this || IsActive() != active) throw EAbortOp();
}

void TDb::Attach(TDatabase* database) {
  // A repeated notice for the same database is ignored.
  if (database == database_) return;
  // A non-temporary database must be the session's own one for this name, or the call raises.
  if (database && !database->Temporary() && Session().FindDatabase(Name()) != database)
    RaiseDbXError(kInternalError, "Session could not find " + Name());
  database_ = database;
  // An edit in progress loses its loaded properties rather than being refreshed over; an idle,
  // loaded node refreshes its children for the new state.
  if (EditState() == esModified)
    Properties().Unload();
  else if (LockState() == lsIdle && Children().Loaded() && Enabled(opRefresh))
    Refresh();
  // The base records the active state last, after properties and children are settled.
  TERoot::SetActive(database != nullptr);
}

void TDb::LoadProperties() {
  std::string driver = DriverType();
  // The Identity property comes first, then the parameters sorted by name.
  Properties().Add<TDbAliasIdentity>(driver);
  // Runs in the current lock state, or in lsRefreshing when the node is idle.
  RunLocked(LockState() != lsIdle ? LockState() : lsRefreshing, [&] {
    TSession& session = Session();
    TConfigModeScope scope(session, TConfigModes{mode_});
    TStringList params;
    // A new or unnamed alias reads its driver's default parameters; an existing one reads its own
    // from the mode_ layer.
    if (EditState() == esNew || Name().empty())
      session.GetDriverParams(driver, &params);
    else
      session.GetAliasParams(Name(), &params);
    params.Sort();
    for (int i = 0; i < params.Count(); ++i) Properties().Add<TDbAliasProperty>(params.Strings(i));
  });
  // GetTypeName gives "ODBC" for TDbODBC, so all ODBC aliases share one help context.
  HelpContext = HelpContextOf(GetTypeName());
}

void TDb::LoadObjectRefs(TEObjectRefs& refs) {
  // Each numbered line picks a factory by its first character and hands it the rest of the line;
  // empty lines and unregistered letters are skipped.
  for (const std::string& line : GetMDManager().ReadNumbered("Properties", JoinKey({GetTypeName(), "Objects"}))) {
    if (line.empty()) continue;
    for (const auto& [letter, factory] : Registry().RefClasses)
      if (letter == line[0]) {
        refs.Add(factory(&refs, line.substr(1)));
        break;
      }
  }
}

void TDb::DoCreate(TExploreObject*& result, const std::string& parameter) {
  // An alias creates siblings, not children: the request goes to its parent.
  if (TExploreObject* parent = Parent()) result = parent->NewObject(parameter);
}

void TDb::DoRename(const std::string& name) {
  // A saved alias is renamed in the engine at once; otherwise the base takes the rename, and
  // DoApply later renames from SavedName.
  if (EditState() == esBrowse)
    RenameAlias(Name(), name);
  else
    TERoot::DoRename(name);
}

void TDb::RenameAlias(const std::string& from, const std::string& to) {
  TSession& session = Session();
  // Both names are kept before anything changes; the notify scope is off inside the block, so
  // DatabaseNotify does not see the delete and add that make up the rename.
  TConfigWrites writes(WriteMode());
  {
    TNotifyScope quiet(session, false);
    writes.KeepAlias(from);
    writes.KeepAlias(to);
    TConfigModeScope scope(session, TConfigModes{WriteMode()});
    std::unique_ptr<TStringList> params;
    // Loaded properties may carry edits, so they are written; otherwise the stored parameters are
    // copied, with empty values dropped just as an add drops them.
    if (Properties().Loaded()) {
      params = ParameterList(Properties(), false);
    } else {
      params = std::make_unique<TStringList>();
      session.GetAliasParams(from, params.get());
      DropEmptyValues(*params);
    }
    // Read before DeleteAlias: with an empty cache DriverType asks the session, which must still
    // know the alias.
    std::string driver = DriverType();
    session.DeleteAlias(from);
    session.AddAlias(to, driver, params.get());
  }
  // A refused name or a failed save puts the alias back under its old name.
  writes.Commit();
  // The node takes the new name only after Commit, through the base so that TDb::SetName's refresh
  // is skipped; the properties are read again under the new name.
  TERoot::SetName(to);
  Properties().Unload();
}

void TDb::DoDelete() {
  // An unsaved edit is deleted by the base; only a saved alias is removed from the engine at once.
  if (EditState() != esBrowse) {
    TERoot::DoDelete();
    return;
  }
  TSession& session = Session();
  const std::string name = Name();
  {
    // The writes and the silenced notifications end with this block, before the explicit
    // notification below.
    TConfigWrites writes(WriteMode());
    TNotifyScope quiet(session, false);
    writes.KeepAlias(name);
    {
      TConfigModeScope scope(session, TConfigModes{WriteMode()});
      session.DeleteAlias(name);
    }
    writes.Commit();
  }
  // Told only once the deletion stands: the notification takes the node
  // out, or gives it the layer where the alias still is.
  RunLocked(LockState(), [&] {
    TNotifyScope notify(session, true);
    session.DBNotification(dbDeleteAlias, name, nullptr);
  });
}

void TDb::DoApply() {
  TSession& session = Session();
  {
    TNotifyScope quiet(session, false);
    switch (EditState()) {
      case esModified:
        if (!SavedName().empty()) {
          // A pending rename goes through RenameAlias, which also writes any loaded parameter
          // edits.
          RenameAlias(SavedName(), Name());
        } else if (Properties().PendingCount() > 0) {
          TConfigWrites writes(WriteMode());
          writes.KeepAlias(Name());
          {
            auto params = ParameterList(Properties(), true);
            TConfigModeScope scope(session, TConfigModes{WriteMode()});
            session.ModifyAlias(Name(), params.get());
          }
          writes.Commit();
        }
        break;
      case esNew: {
        // The validated name is the one added and then given to the node.
        std::string name = ValidateNameOrRaise(Name());
        TConfigWrites writes(WriteMode());
        writes.KeepAlias(name);
        {
          auto params = ParameterList(Properties(), false);
          TConfigModeScope scope(session, TConfigModes{WriteMode()});
          session.AddAlias(name, DriverType(), params.get());
        }
        writes.Commit();
        TERoot::SetName(name);
        break;
      }
      case esDeleted: {
        TConfigWrites writes(WriteMode());
        writes.KeepAlias(Name());
        {
          TConfigModeScope scope(session, TConfigModes{WriteMode()});
          session.DeleteAlias(Name());
        }
        writes.Commit();
        break;
      }
      default:
        break;
    }
  }
  // The base runs only after the engine writes, so a write that raises leaves the edit state as it
  // was.
  TERoot::DoApply();
}

void TDb::DoCancel() {
  // Unloading makes the next read show the stored values, not the discarded edits.
  Properties().Unload();
  TERoot::DoCancel();
}

TDbXErrorPtr TDb::ValidateName(const std::string& name) {
  if (!IsValidConfigName(name)) return MakeDbXError("\"" + name + "\" is not a valid name");
  // Uniqueness is checked only among the children of a Databases parent.
  if (dynamic_cast<TDatabases*>(Parent())) return CheckUniqueName(Parent(), this, name);
  return nullptr;
}

void TDb::AssignPropertyEditor(TEPropertyDef* definition) {
  // Only alias parameter properties get option editors.
  if (definition->InheritsFrom(TDbAliasProperty::StaticClass())) AssignOptionEditor(*this, definition);
}

// ---------------------------------------------------------------- properties

TDbAliasIdentity::TDbAliasIdentity(const std::string& driverType) {
  // Level 1 with the driver type as its value; alias parameters sit at level 2.
  SetName("Identity");
  SetCaption("Type");
  SetLevel(1);
  SetTypeCode(ftString);
  InitValue(Variant(driverType));
}

TDbAliasProperty::TDbAliasProperty(const std::string& line) {
  // Example: "SERVER=main" gives the name SERVER and the value main.
  SetName(NamePart(line));
  SetLevel(2);
  SetTypeCode(ftString);
  // not yet in a list: nobody to tell
  TEPropertyDef::SetAttributeWord(static_cast<std::uint16_t>(TEPropertyAttributes{paEditable, paGetEditor}.ToBits()));
  InitValue(Variant(ValuePart(line)));
}

std::string TDbAliasProperty::GetDescription() {
  auto* alias = dynamic_cast<TDb*>(Object());
  if (!alias) return {};
  // An ODBC alias of any driver looks its options up under the ODBC key. Example: SERVER of an
  // alias cached as ORACLE is read at \DRIVERS\ORACLE\DB OPEN.
  std::string driver = alias->InheritsFrom(TDbODBC::StaticClass()) ? "ODBC" : alias->CachedTypeName();
  return EngineOptionDescription("\\DRIVERS\\" + driver + "\\DB OPEN", Name());
}

// ---------------------------------------------------------------- TDbObjectRef

TDbObjectRef::TCodes TDbObjectRef::Parse(const std::string& line) {
  static constexpr std::uint16_t kDefaultMask = opNew | opDelete | opModify | opRename;
  // Indexed by kind code: the cardinality and reverse flag a kind keeps when its cardinality text
  // matches no entry of kCards.
  static constexpr int kCardinality[] = {0, 1, 1, 2, 2, 2};
  static constexpr bool kReverse[] = {false, false, false, false, true, true};
  std::string rest = line;
  // Takes the text up to the next colon and drops it together with the colon; with no colon left,
  // rest is emptied, so later fields come back empty.
  auto field = [&rest] {
    std::size_t colon = rest.find(':');
    std::string text = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    return text;
  };
  TCodes codes;
  std::string kind = field();
  static const std::pair<const char*, int> kKinds[] = {{"", 0}, {"C", 1}, {"O", 2}, {"P", 3}, {"R", 4}, {"I", 5}};
  // An unknown kind letter falls back to 1; an empty field matches the empty entry and gives 0.
  codes.Kind = 1;
  for (const auto& [letter, code] : kKinds)
    if (kind == letter) codes.Kind = code;
  std::string cardinality = field();
  static const struct {
    const char* text;
    int code;
    bool reverse;
  } kCards[] = {{"", 0, false}, {"0M", 1, false}, {"1M", 2, false}, {"01", 3, false},
                {"11", 4, false}, {"M0", 1, true}, {"M1", 2, true}};
  codes.Cardinality = kCardinality[codes.Kind];
  codes.Reverse = kReverse[codes.Kind];
  // Example: "R:X1" keeps kind 4's defaults, cardinality 2 reversed; "R:" gives 0, not reversed,
  // because the empty text matches.
  for (const auto& card : kCards)
    if (cardinality == card.text) {
      codes.Cardinality = card.code;
      codes.Reverse = card.reverse;
    }
  codes.Mask = ParseAttributeLetters(field(), kDefaultMask);
  codes.Name = field();
  // The definition keeps any further colons.
  codes.Definition = rest;
  return codes;
}

TDbObjectRef::TDbObjectRef(TEObjectRefs* list, const std::string& line) : TDbObjectRef(list, Parse(line)) {}

// The base keeps the cardinality and its reverse flag in its two cardinality bytes.
TDbObjectRef::TDbObjectRef(TEObjectRefs* list, const TCodes& codes)
    : TEObjectRef(list, codes.Name, codes.Definition, codes.Cardinality, codes.Kind, codes.Reverse ? 1 : 0,
                  codes.Mask) {}

void RegisterObjectRefClass(char letter, TObjectRefFactory factory) {
  auto& classes = Registry().RefClasses;
  // A letter registered again replaces its factory in place, keeping its first position.
  for (auto& entry : classes)
    if (entry.first == letter) {
      entry.second = factory;
      return;
    }
  classes.emplace_back(letter, factory);
}

// ---------------------------------------------------------------- registry and routines

void RegisterDbClass(TExploreClass cls, const std::string& driverType) {
  auto& classes = Registry().Classes;
  for (auto& entry : classes)
    if (entry.first == driverType) {
      entry.second = cls;
      return;
    }
  classes.emplace_back(driverType, cls);
}

void SetDefaultDbClass(TExploreClass cls) { Registry().Default = cls; }

TExploreClass DbClassFor(const std::string& driverType) {
  TDbClassRegistry& registry = Registry();
  for (const auto& [type, cls] : registry.Classes)
    if (type == driverType) return cls;
  // An unregistered type gets the default class; with no default set, TDb.
  return registry.Default ? registry.Default : ExploreClassOf<TDb>();
}

void RefreshChildren(TExploreObject& node) {
  TExploreList& children = node.Children();
  bool anyOpen = false;
  // One open child is enough to keep the list; each refreshable child then refreshes in place,
  // since unloading would drop the open nodes.
  for (int i = 0; i < children.Count(); ++i) anyOpen = anyOpen || children.Item(i)->IsActive();
  if (anyOpen) {
    for (int i = 0; i < children.Count(); ++i)
      if (children.Item(i)->Enabled(opRefresh)) children.Item(i)->Refresh();
  } else {
    // Nothing open to keep: the list is read afresh when next needed.
    children.Unload();
  }
}

bool IsValidConfigName(const std::string& name) {
  // Counted in characters: a name of 31 non-ASCII letters is as good as one of 31 ASCII ones.
  return !name.empty() && CharLength(name) <= ORVEX_CFG_MAX_NAME_CHARS && name.find_first_of(":\\") == std::string::npos;
}

void AssignOptionEditor(TExploreObject& object, TEPropertyDef* definition) {
  if (auto values = GetPropertyValues(nullptr, definition->Name()))
    definition->SetEditor(std::move(values));
  else
    definition->SetEditor(FindRegisteredEditor(object.ClassType(), object.GetTypeName(), definition->Name()));
}

bool OptionDescribed(OrvexResult status) {
  if (status == ORVEX_ERR_NOOPTIONDESC) return false;
  Check(status);
  return true;
}

std::string EngineOptionDescription(const std::string& path, const std::string& option) {
  char desc[ORVEX_OPTION_DESC_SIZE] = {};
  if (!OptionDescribed(
          Engine().GetOptionDesc(0, NativeFromAnsi(0, path).c_str(), NativeFromAnsi(0, option).c_str(), desc)))
    return {};
  // strnlen bounds the read, so a description that fills the whole buffer without a terminator is
  // cut at the buffer's size.
  return NativeToAnsi(std::string_view(desc, strnlen(desc, sizeof desc)));
}

TDb* OwningDb(TExploreObject* object) {
  while (object && !dynamic_cast<TDb*>(object)) object = object->Parent();
  return static_cast<TDb*>(object);
}

TDatabase* GetConnectedDatabase(TExploreObject* object) {
  auto* schema = dynamic_cast<TEObjects*>(object);
  // Only a schema-objects node whose root is an alias counts; a database that is not connected
  // gives null.
  auto* alias = schema ? dynamic_cast<TDb*>(schema->Root()) : nullptr;
  TDatabase* database = alias ? alias->Database() : nullptr;
  return database && database->Connected() ? database : nullptr;
}

TDatabases* FindDatabasesNode() {
  TDbXRoot* root = GetDbXRoot();
  return root ? static_cast<TDatabases*>(root->Children().Find(TDatabases::StaticClass(), "")) : nullptr;
}

// ---------------------------------------------------------------- TQueryScript

TQueryScript::TQueryScript(TComponent* owner) : TQuery(owner), scanner_(std::make_unique<TScanner>()) {
  SetParamCheck(false);
  auto* sql = static_cast<TStringList*>(SQL());
  // The list's handler is saved before Follow replaces it, so SqlChanged can chain to it and
  // Follow(false) can put it back.
  previousChange_ = sql->OnChange;
  // These defaults hold until UseOptions sets the window's own.
  scanner_->SetTerminator(U';');
  scanner_->SetKeyword("---");
  Follow(true);
}

// Restores the list's earlier handler so that the SQL list no longer calls into this object.
TQueryScript::~TQueryScript() { Follow(false); }

void TQueryScript::UseOptions(const std::string& keyword, TChar terminator, TChar escape, bool doubledQuotes,
                              const std::vector<std::string>& comments) {
  scanner_->SetKeyword(keyword);
  scanner_->SetTerminator(terminator);
  scanner_->SetEscapeChar(escape);
  scanner_->SetDoubledQuotes(doubledQuotes);
  scanner_->SetBrackets(comments);
}

void TQueryScript::Follow(bool on) {
  auto* sql = static_cast<TStringList*>(SQL());
  if (on)
    sql->OnChange = [this](TObject* sender) { SqlChanged(sender); };
  else
    sql->OnChange = previousChange_;
}

void TQueryScript::SqlChanged(TObject* sender) {
  // An edit empties the scanner, which tells CreateHandle to load the script again rather than
  // rewind.
  scanner_->SetText("");
  if (previousChange_) previousChange_(sender);
}

// The base creates the handle for the single statement held in SQL at that moment.
hOrvexCursor TQueryScript::RunStatement() { return TQuery::CreateHandle(); }

void TQueryScript::CloseResult(hOrvexCursor& cursor) { Engine().CloseCursor(&cursor); }

hOrvexCursor TQueryScript::CreateHandle() {
  TStrings* sql = SQL();
  // Carriage returns are removed, so lines end in a bare \n.
  if (scanner_->Text().empty())
    scanner_->SetText(StringReplace(sql->Text(), "\r", "", {rfReplaceAll}));
  else
    scanner_->SetPosition(1);  // a run again without an edit starts at the first statement
  std::string script = scanner_->Text();

  hOrvexCursor result = 0;
  bool produced = false;
  // Following is off while SQL is rewritten statement by statement, so those writes do not empty
  // the scanner.
  Follow(false);
  // On every exit following resumes; if no statement produced a cursor, the script goes back into
  // SQL, while a produced result leaves its statement there.
  TScopeExit follow([&] {
    Follow(true);
    if (!produced) sql->SetText(script);
  });
  // Only when an exception leaves: a cursor already produced is closed.
  TScopeFail close([&] {
    if (result) CloseResult(result);
  });
  sql->Clear();
  // One line holds each statement in turn at index 0.
  sql->Add("");
  count_ = 0;
  // Position -1 marks the end of the script.
  while (scanner_->Position() != -1) {
    std::string statement = scanner_->NextItem();
    // count_ counts every scanned item, empty ones included.
    ++count_;
    if (statement.empty()) continue;
    // Example: "SELECT ...; DELETE ..." raises at DELETE, and the fail scope closes the SELECT's
    // cursor.
    if (produced) DatabaseError("A result set was generated, but there are more statements");
    sql->SetStrings(0, statement);
    result = RunStatement();
    produced = result != 0;
  }
  return result;
}

// ---------------------------------------------------------------- the unit

void InitExpldb() {
  RegisterDbXRootClass(ExploreClassOf<TDatabases>());
  // The listed types use TDb; every other driver type gets TDbODBC through the default.
  for (const char* type : {"STANDARD", "MSACCESS", "SYBASE", "MSSQL", "ORACLE", "CORVANE", "INFORMIX", "DB2"})
    RegisterDbClass(ExploreClassOf<TDb>(), type);
  SetDefaultDbClass(ExploreClassOf<TDbODBC>());
  // Only the letter 'O' gets a factory here.
  RegisterObjectRefClass('O', [](TEObjectRefs* list, const std::string& line) -> std::unique_ptr<TEObjectRef> {
    return std::make_unique<TDbObjectRef>(list, line);
  });
}

// Assigning a fresh registry clears both lists and the default class.
void DoneExpldb() { Registry() = TDbClassRegistry(); }

}  // namespace dbx
