/*
 * Holds the engine's configuration in three layers: a persistent store read from a file, a session
 * store, and a virtual store built from the installed ODBC drivers and data sources. Reads go
 * through ForLayers in the order session, persistent, virtual, limited to the layers the session's
 * mode allows. Writes go to the one layer WriteLayer picks, and WritableNode first copies a node
 * down from a lower layer when needed. CfgStore keeps sections in order and indexes them by a
 * case-folded path. The entry functions at the end check pointer arguments, pass the call to the
 * Config singleton inside RunEntry, and hand results back through handles and fixed-size records.
 */
#include "Config.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "Chars.h"
#include "ConfigFile.h"
#include "Cursor.h"
#include "Errors.h"
#include "OdbcLayer.h"

namespace orvex {

// The layouts the header promises.
static_assert(sizeof(OrvexCfgDesc) == 4260 && offsetof(OrvexCfgDesc, value) == 162 &&
              offsetof(OrvexCfgDesc, node) == 4258);
static_assert(sizeof(OrvexDbDesc) == 4354 && offsetof(OrvexDbDesc, path) == 256 &&
              offsetof(OrvexDbDesc, layer) == 4352);
static_assert(sizeof(OrvexInputReq) == 778 && offsetof(OrvexInputReq, message) == 10 &&
              offsetof(OrvexInputReq, options) == 138);

namespace {

// These path constants are compared through SameName, so a file that spells them in another case
// still matches.
const CfgPath kDatabases = {"DATABASES"};
const CfgPath kDrivers = {"DRIVERS"};
const CfgPath kSystemInit = {"SYSTEM", "INIT"};
// ModifyDriver searches these sections in this order, and an option goes to the first one that
// already has it.
constexpr const char* kDriverSections[] = {"INIT", "DB OPEN", "TABLE CREATE"};

// Lower-cases character by character on the decoded text, so "Drivers" and "DRIVERS" both become
// "drivers"; index keys and duplicate checks rest on this.
std::string Fold(std::string_view s) {
  fw::TChars chars = fw::Utf8ToChars(s);
  for (fw::TChar& c : chars) c = fw::CharLower(c);
  return fw::CharsToUtf8(chars);
}

// Compares the leading parts case-insensitively, so a path equal to the prefix counts as under it,
// and an empty prefix holds every path; for example {"DRIVERS","ODBC","INIT"} is under
// {"drivers"}.
bool Under(const CfgPath& path, const CfgPath& prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!SameName(path[i], prefix[i])) return false;
  return true;
}

// An alias's options live in the section DATABASES\name\DB INFO; the node DATABASES\name is what
// Remove and HasNode act on.
CfgPath AliasInfo(const std::string& name) { return {"DATABASES", name, "DB INFO"}; }

// The options of a NUL-separated block of NAME=value lines, checked.
std::vector<Option> ParseParams(const char* block) {
  std::vector<Option> params;
  // Each line ends at its NUL and an empty line ends the block, so "A=1\0B=2\0\0" gives two
  // options; a null block gives none.
  for (const char* p = block; p && *p; p += std::strlen(p) + 1) {
    std::string line = p;
    // The split is at the first '=', so "A=b=c" gives name A and value "b=c"; CheckOption refuses
    // '=' in names, so this split matches.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) Fail(ORVEX_ERR_INVALIDPARAM, "parameter without '=': " + line);
    Option o{line.substr(0, eq), line.substr(eq + 1)};
    CheckOption(o.name, o.value);
    params.push_back(std::move(o));
  }
  return params;
}

// A null C string fails with INVALIDPARAM naming the argument; an empty string passes.
std::string Text(const char* s, const char* what) {
  if (!s) Fail(ORVEX_ERR_INVALIDPARAM, what);
  return s;
}

// TYPE is set only from the driver argument of AddAlias, so ModifyAlias cannot change an alias's
// driver through its parameters.
void NoType(const std::vector<Option>& params) {
  for (const Option& o : params)
    if (SameName(o.name, "TYPE")) Fail(ORVEX_ERR_INVALIDPARAM, "TYPE is the alias's driver");
}

// Each entry becomes one fixed-size OrvexCfgDesc record; nodes tells the caller whether the rows
// are names of nodes below a path or options of a section. The handle table owns the new cursor.
hOrvexCursor NewList(const std::vector<Option>& entries, bool nodes) {
  std::vector<std::string> records;
  records.reserve(entries.size());
  for (const Option& o : entries) {
    OrvexCfgDesc d{};
    CopyText(d.name, sizeof d.name, o.name);
    CopyText(d.value, sizeof d.value, o.value);
    d.node = nodes;
    records.emplace_back(reinterpret_cast<const char*>(&d), sizeof d);
  }
  return TheHandles().Add(std::make_unique<ListCursor>(sizeof(OrvexCfgDesc), std::move(records)));
}

// Has no state of its own; its Kind::System is what marks a handle as the system handle.
class SystemObject : public Object {
public:
  SystemObject() : Object(Kind::System) {}
};

// The handle is added again whenever the table no longer finds it as a system object, starting
// from 0 on the first call, so callers always get a live one.
OrvexHandle& SystemHandle() {
  static OrvexHandle handle = 0;
  if (!TheHandles().Find(handle, Kind::System)) handle = TheHandles().Add(std::make_unique<SystemObject>());
  return handle;
}

}  // namespace

// ---------------------------------------------------------------- paths, sections, stores

CfgPath ParsePath(std::string_view text) {
  // Splits at backslashes and drops empty parts, so "\DRIVERS\\ODBC\" gives {DRIVERS, ODBC} and
  // empty text gives an empty path; the loop runs up to size so that the part after the last
  // separator is taken.
  CfgPath path;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\\', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) path.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return path;
}

// Each part gets a leading backslash: {A, B} gives "\A\B", an empty path gives "".
std::string PathText(const CfgPath& path) {
  std::string s;
  for (const std::string& p : path) s += "\\" + p;
  return s;
}

// All name comparisons in the configuration ignore case through FoldedCompare.
bool SameName(std::string_view a, std::string_view b) { return FoldedCompare(a, b) == 0; }

const Option* Section::Find(std::string_view name) const {
  for (const Option& o : options)
    if (SameName(o.name, name)) return &o;
  return nullptr;
}

// A missing option and an empty value both come back as "", so callers cannot tell them apart.
std::string Section::Value(std::string_view name) const {
  const Option* o = Find(name);
  return o ? o->value : std::string();
}

// An existing option keeps its position and its first spelling and only takes the new value; a new
// name is appended.
void Section::Set(const std::string& name, const std::string& value) {
  for (Option& o : options)
    if (SameName(o.name, name)) {
      o.value = value;
      return;
    }
  options.push_back({name, value});
}

// Same shape as PathText, but with folded parts, so index lookups ignore case.
std::string CfgStore::Key(const CfgPath& path) {
  std::string key;
  for (const std::string& p : path) key += "\\" + Fold(p);
  return key;
}

// The pointer points into sections_ and is valid only until the vector next grows or is erased
// from.
const Section* CfgStore::Find(const CfgPath& path) const {
  auto it = index_.find(Key(path));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

Section* CfgStore::Find(const CfgPath& path) {
  auto it = index_.find(Key(path));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// The new section keeps the path as spelled here. The returned reference can be left dangling by a
// later Ensure, because push_back may reallocate.
Section& CfgStore::Ensure(const CfgPath& path) {
  if (Section* s = Find(path)) return *s;
  index_.emplace(Key(path), sections_.size());
  sections_.push_back({path, {}});
  return sections_.back();
}

// A node exists only through the sections at or below it, so this is true when any section lies
// under the path.
bool CfgStore::HasNode(const CfgPath& path) const {
  return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) { return Under(s.path, path); });
}

// Gives the next path part below path, once per folded name, in section order, keeping the first
// spelling met.
std::vector<std::string> CfgStore::Children(const CfgPath& path) const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const Section& s : sections_)
    if (s.path.size() > path.size() && Under(s.path, path) && seen.insert(Fold(s.path[path.size()])).second)
      names.push_back(s.path[path.size()]);
  return names;
}

// Removes the node and everything under it; positions shift, so the index is rebuilt.
void CfgStore::Remove(const CfgPath& path) {
  std::erase_if(sections_, [&](const Section& s) { return Under(s.path, path); });
  Reindex();
}

// Replaces this store's node with from's sections under path, keeping from's spelling.
void CfgStore::CopyNode(const CfgStore& from, const CfgPath& path) {
  Remove(path);
  for (const Section& s : from.sections_)
    if (Under(s.path, path)) sections_.push_back(s);
  Reindex();
}

// emplace keeps the first position when two sections fold to the same key.
void CfgStore::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(Key(sections_[i].path), i);
}

namespace {

// A name of the user's in a message, after what is wrong with it: quoted and
// cut short, so that the reason comes first and whole.
std::string Shown(const std::string& name) {
  // The limit counts characters, not bytes, and CharOffset turns it into a byte position, so a
  // multi-byte character is not split; a 40-character name shows its first 32 and "...".
  constexpr std::size_t kShown = 32;
  if (fw::CharLength(name) <= kShown) return "\"" + name + "\"";
  return "\"" + name.substr(0, fw::CharOffset(name, kShown)) + "...\"";
}

}  // namespace

// The limit counts decoded characters; ':' and '\' are refused because a backslash would split the
// name into path parts.
void CheckEntryName(const std::string& name) {
  fw::TChars chars = fw::Utf8ToChars(name);
  if (chars.empty()) Fail(ORVEX_ERR_INVALIDNAME, "an empty name");
  if (chars.size() > ORVEX_CFG_MAX_NAME_CHARS)
    Fail(ORVEX_ERR_INVALIDNAME, "name too long: " + std::to_string(chars.size()) + " characters, at most " +
                                    std::to_string(ORVEX_CFG_MAX_NAME_CHARS) + ": " + Shown(name));
  for (fw::TChar c : chars)
    if (c == ':' || c == '\\' || c < 0x20 || c == 0x7F || (c >= 0xDC80 && c <= 0xDCFF))
      Fail(ORVEX_ERR_INVALIDNAME, "a name with ':', '\\' or a control character: " + Shown(name));
}

// Name and value are limited in bytes, with room for a terminating NUL: at most
// ORVEX_CFG_NAME_SIZE - 1 and ORVEX_CFG_VALUE_SIZE - 1 bytes. A name with '=' is refused because
// ParseParams splits at the first '='.
void CheckOption(const std::string& name, const std::string& value) {
  if (name.empty()) Fail(ORVEX_ERR_INVALIDNAME, "an option without a name");
  if (name.size() >= ORVEX_CFG_NAME_SIZE)
    Fail(ORVEX_ERR_VALUETOOLONG, "option name too long: " + std::to_string(name.size()) + " bytes, at most " +
                                     std::to_string(ORVEX_CFG_NAME_SIZE - 1) + ": " + Shown(name));
  for (char c : name)
    if (c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      Fail(ORVEX_ERR_INVALIDNAME, "an option name with '=' or a control character: " + Shown(name));
  if (value.size() >= ORVEX_CFG_VALUE_SIZE)
    Fail(ORVEX_ERR_VALUETOOLONG, "value of " + name + " too long: " + std::to_string(value.size()) +
                                     " bytes, at most " + std::to_string(ORVEX_CFG_VALUE_SIZE - 1));
}

// ---------------------------------------------------------------- Config

Config& Config::Get() {
  // Never destroyed: the framework's session stops the engine at exit, after
  // this library's statics would be gone.
  static Config* config = new Config;
  return *config;
}

// Before any Start, reads see the defaults as the persistent layer.
Config::Config() : persistent_(DefaultStore()) {}

OrvexHandle Config::Start(const std::string& file) {
  if (CurrentSession()) Fail(ORVEX_ERR_STARTED);
  // The lock is taken before the file is read. A missing file or an empty path gives the defaults
  // instead of a failure, and if the read fails, the local lock is released and the state is left
  // untouched.
  std::string path = AbsolutePath(file);
  auto lock = ConfigLock::Take(path);
  CfgStore store = DefaultStore();
  if (!path.empty() && ::access(path.c_str(), F_OK) == 0) store = ReadConfigFile(path);
  // The session is added before any member changes, so a failure up to here changes nothing.
  OrvexHandle h = TheHandles().Add(std::make_unique<Session>());
  persistent_ = std::move(store);
  sessionStore_ = CfgStore();
  activeFile_ = path;
  lock_ = std::move(lock);
  sessionHandle_ = h;
  return h;
}

// With no session it still clears the lock, the session store and the active file, and restores
// the defaults.
void Config::Stop() {
  if (CurrentSession()) TheHandles().Remove(sessionHandle_);
  sessionHandle_ = 0;
  lock_.reset();
  sessionStore_ = CfgStore();
  persistent_ = DefaultStore();
  activeFile_.clear();
}

Session* Config::CurrentSession() const {
  return static_cast<Session*>(TheHandles().Find(sessionHandle_, Kind::Session));
}

// Without a session every layer is read.
unsigned Config::Mode() const {
  Session* s = CurrentSession();
  return s ? s->mode : ORVEX_CFG_ALL;
}

// With a session, it refuses when another holder shares the current file's lock, then locks the
// new file before swapping stores, so a failing Take leaves the old configuration active. Without
// a session no lock is held.
void Config::Activate(const std::string& file, CfgStore store) {
  std::unique_ptr<ConfigLock> lock;
  if (CurrentSession()) {
    if (lock_ && !lock_->Alone()) Fail(ORVEX_ERR_CFGINUSE, activeFile_);
    lock = ConfigLock::Take(file);
  }
  persistent_ = std::move(store);
  activeFile_ = file;
  lock_ = std::move(lock);
}

// An empty file means the active file.
void Config::Save(const std::string& file) const {
  if (file.empty() && activeFile_.empty()) Fail(ORVEX_ERR_INVALIDPARAM, "there is no active configuration file");
  WriteConfigFile(file.empty() ? activeFile_ : file, persistent_);
}

// Works on a copy of the write layer and assigns it only after the check, so a refused merge
// leaves the layer as it was. Without overwrite, existing values stay.
void Config::Merge(const CfgStore& from, bool overwrite) {
  unsigned layer = WriteLayer(Mode());
  CfgStore merged = LayerStore(layer);
  for (const Section& s : from.Sections()) {
    Section& to = merged.Ensure(s.path);
    for (const Option& o : s.options)
      if (overwrite || !to.Find(o.name)) to.Set(o.name, o.value);
  }
  // Every alias the file brings must name a driver that is there after the merge.
  std::unordered_set<std::string> drivers;
  // Gathers driver names from the merged copy and from every layer, whatever the mode; ForLayers
  // also rebuilds the virtual layer here.
  auto take = [&](const CfgStore& l, unsigned) {
    for (const std::string& d : l.Children(kDrivers)) drivers.insert(Fold(d));
    return false;
  };
  take(merged, 0);
  ForLayers(ORVEX_CFG_ALL, take);
  // Only DATABASES\name\DB INFO sections from the file are checked. TYPE is read from the merged
  // section, so without overwrite an existing alias's TYPE is the one tested.
  for (const Section& s : from.Sections()) {
    if (s.path.size() != 3 || !Under(s.path, kDatabases) || !SameName(s.path[2], "DB INFO")) continue;
    std::string type = merged.Find(s.path)->Value("TYPE");
    if (type.empty() || !drivers.count(Fold(type))) Fail(ORVEX_ERR_UNKNOWNDRIVER, s.path[1] + ": " + type);
  }
  LayerStore(layer) = std::move(merged);
}

// Persistent wins when both bits are set; a mode with only the virtual bit, or none, cannot write.
unsigned Config::WriteLayer(unsigned mode) const {
  if (mode & ORVEX_CFG_PERSISTENT) return ORVEX_CFG_PERSISTENT;
  if (mode & ORVEX_CFG_SESSION) return ORVEX_CFG_SESSION;
  Fail(ORVEX_ERR_NOTSUPPORTED, "the virtual configuration is read only");
}

// Any other value gives the virtual store.
CfgStore& Config::LayerStore(unsigned layer) {
  return layer == ORVEX_CFG_SESSION ? sessionStore_ : layer == ORVEX_CFG_PERSISTENT ? persistent_ : virtual_;
}

// Rebuilt on every pass through the virtual layer. Setting AUTO ODBC to FALSE, in any case, leaves
// it empty.
CfgStore Config::BuildVirtual() const {
  CfgStore v;
  if (SameName(Setting(kSystemInit, "AUTO ODBC"), "FALSE")) return v;
  // Templates come from the session store, then the persistent store, then the defaults; if none
  // has the section, it is empty.
  auto templateSection = [&](const char* name) {
    CfgPath path = {"DRIVERS", "ODBC", name};
    for (const CfgStore* s : std::initializer_list<const CfgStore*>{&sessionStore_, &persistent_, &DefaultStore()})
      if (const Section* found = s->Find(path)) return *found;
    return Section{};
  };
  Section init = templateSection("INIT"), open = templateSection("DB OPEN");
  // Names that CheckEntryName would refuse are skipped instead of failing the whole build.
  auto holdable = [](const std::string& name) {
    try {
      CheckEntryName(name);
    } catch (const Error&) {
      return false;
    }
    return true;
  };
  OdbcInventory inv = ReadOdbcInventory();
  std::unordered_map<std::string, std::string> drivers;  // folded name: as the layer spells it
  for (const OdbcInventory::Driver& driver : inv.drivers) {
    const std::string& d = driver.description;
    // Fixed drivers are skipped, and of descriptions that fold alike, only the first is kept.
    if (!holdable(d) || IsFixedDriver(d) || !drivers.emplace(Fold(d), d).second) continue;
    Section& i = v.Ensure({"DRIVERS", d, "INIT"});
    i.options = init.options;
    i.Set("ODBC DRIVER", d);
    v.Ensure({"DRIVERS", d, "DB OPEN"}).options = open.options;
  }
  for (const OdbcInventory::Source& s : inv.sources) {
    auto driver = drivers.find(Fold(s.driver));
    // A source is skipped when its driver was not kept, its name is refused, or an alias of that
    // name already exists; so the first source wins.
    if (driver == drivers.end() || !holdable(s.name) || v.Find(AliasInfo(s.name))) continue;
    Section& info = v.Ensure(AliasInfo(s.name));
    info.options.reserve(open.options.size() + 1);
    // TYPE goes first, then the DB OPEN template options, then ODBC DSN is set to the source's
    // name.
    info.options.push_back({"TYPE", driver->second});
    info.options.insert(info.options.end(), open.options.begin(), open.options.end());
    info.Set("ODBC DSN", s.name);
  }
  return v;
}

// Visits stop at the first visit that returns true, and the result tells whether one did; the
// virtual layer is rebuilt each time it is visited.
bool Config::ForLayers(unsigned mode, const std::function<bool(const CfgStore&, unsigned)>& visit) {
  for (unsigned bit : {ORVEX_CFG_SESSION, ORVEX_CFG_PERSISTENT, ORVEX_CFG_VIRTUAL}) {
    if (!(mode & bit)) continue;
    if (bit == ORVEX_CFG_VIRTUAL) virtual_ = BuildVirtual();
    if (visit(LayerStore(bit), bit)) return true;
  }
  return false;
}

std::vector<Option> Config::List(const CfgPath& path, bool& nodes) {
  // One pass, so that the virtual layer is read once: a section ends it, the
  // names below the path gather until then.
  std::vector<Option> section, names;
  std::unordered_set<std::string> seen;
  // A layer that has the exact section wins and its options come back alone, and any names
  // gathered from higher layers are dropped. If no layer has it, nodes becomes true and the list
  // may be empty.
  bool found = ForLayers(Mode(), [&](const CfgStore& l, unsigned) {
    if (const Section* s = l.Find(path)) {
      section = s->options;
      return true;
    }
    for (std::string& n : l.Children(path))
      if (seen.insert(Fold(n)).second) names.push_back({std::move(n), {}});
    return false;
  });
  nodes = !found;
  return found ? section : names;
}

std::vector<std::string> Config::DriverNames() {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  ForLayers(Mode(), [&](const CfgStore& l, unsigned) {
    for (std::string& n : l.Children(kDrivers))
      if (IsListedDriver(n) && seen.insert(Fold(n)).second) names.push_back(std::move(n));
    return false;
  });
  return names;
}

std::optional<Config::Alias> Config::FindAlias(const std::string& name) {
  std::optional<Alias> found;
  // The first layer with the alias's DB INFO decides. The name takes that section's spelling, and
  // a path is read only for STANDARD aliases.
  ForLayers(Mode(), [&](const CfgStore& l, unsigned layer) {
    const Section* s = l.Find(AliasInfo(name));
    if (s) {
      found = Alias{s->path[1], s->Value("TYPE"), {}, s->Value("DEFAULT DRIVER"), layer};
      if (SameName(found->type, "STANDARD")) found->path = s->Value("PATH");
    }
    return s != nullptr;
  });
  return found;
}

// probe empty means the node only needs to exist; otherwise the exact section must. If the write
// layer lacks it, the whole node is copied from the first lower layer that has it; for the
// persistent layer only the virtual one is below. For example, changing an ODBC source alias in
// persistent mode first copies DATABASES\name from the virtual layer.
CfgStore& Config::WritableNode(const CfgPath& node, const CfgPath& probe, OrvexResult missing,
                               const std::string& name) {
  auto has = [&](const CfgStore& s) { return probe.empty() ? s.HasNode(node) : s.Find(probe) != nullptr; };
  unsigned layer = WriteLayer(Mode());
  CfgStore& target = LayerStore(layer);
  if (has(target)) return target;
  unsigned below = layer == ORVEX_CFG_SESSION ? ORVEX_CFG_PERSISTENT | ORVEX_CFG_VIRTUAL : ORVEX_CFG_VIRTUAL;
  if (!ForLayers(below, [&](const CfgStore& l, unsigned) {
        if (has(l)) target.CopyNode(l, node);
        return has(l);
      }))
    Fail(missing, name);
  return target;
}

// Only the write layer is checked for the name, so an alias of a lower layer can be shadowed. The
// driver may be in any layer, whatever the mode. TYPE comes first, and a repeated parameter keeps
// its last value.
void Config::AddAlias(const std::string& name, const std::string& driver, const std::vector<Option>& params) {
  CheckEntryName(name);
  CheckOption("TYPE", driver);
  NoType(params);
  CfgStore& target = LayerStore(WriteLayer(Mode()));
  if (target.HasNode({"DATABASES", name})) Fail(ORVEX_ERR_NAMEEXISTS, name);
  auto hasDriver = [&](const CfgStore& l, unsigned) { return l.HasNode({"DRIVERS", driver}); };
  if (driver.empty() || !ForLayers(ORVEX_CFG_ALL, hasDriver)) Fail(ORVEX_ERR_UNKNOWNDRIVER, driver);
  Section s{AliasInfo(name), {{"TYPE", driver}}};
  for (const Option& o : params) s.Set(o.name, o.value);
  target.Ensure(s.path).options = std::move(s.options);
}

// Options the section lacks are added, unlike ModifyParams, which changes only existing ones.
void Config::ModifyAlias(const std::string& name, const std::vector<Option>& params) {
  NoType(params);
  CfgStore& target = WritableNode({"DATABASES", name}, AliasInfo(name), ORVEX_ERR_UNKNOWNALIAS, name);
  Section* s = target.Find(AliasInfo(name));
  for (const Option& o : params) s->Set(o.name, o.value);
}

// Only the write layer is searched, so an alias seen from a lower layer gives UNKNOWNALIAS here.
void Config::DeleteAlias(const std::string& name) {
  CfgStore& target = LayerStore(WriteLayer(Mode()));
  if (!target.Find(AliasInfo(name))) Fail(ORVEX_ERR_UNKNOWNALIAS, name);
  target.Remove({"DATABASES", name});
}

// INIT takes the parameters; DB OPEN copies the ODBC DB OPEN template from the session store, the
// persistent store or the defaults, and stays empty if none has it.
void Config::AddDriver(const std::string& name, const std::vector<Option>& params) {
  CheckEntryName(name);
  CfgStore& target = LayerStore(WriteLayer(Mode()));
  if (target.HasNode({"DRIVERS", name})) Fail(ORVEX_ERR_NAMEEXISTS, name);
  Section init{{"DRIVERS", name, "INIT"}, {}};
  for (const Option& o : params) init.Set(o.name, o.value);
  Section open{{"DRIVERS", name, "DB OPEN"}, {}};
  CfgPath templ = {"DRIVERS", "ODBC", "DB OPEN"};
  for (const CfgStore* l : std::initializer_list<const CfgStore*>{&sessionStore_, &persistent_, &DefaultStore()})
    if (const Section* t = l->Find(templ)) {
      open.options = t->options;
      break;
    }
  target.Ensure(init.path).options = std::move(init.options);
  target.Ensure(open.path).options = std::move(open.options);
}

// An option found in none of the driver's sections is dropped without failing.
void Config::ModifyDriver(const std::string& name, const std::vector<Option>& params) {
  CfgStore& target = WritableNode({"DRIVERS", name}, {}, ORVEX_ERR_UNKNOWNDRIVER, name);
  for (const Option& o : params)
    for (const char* section : kDriverSections) {
      Section* s = target.Find({"DRIVERS", name, section});
      if (s && s->Find(o.name)) {
        s->Set(o.name, o.value);
        break;
      }
    }
}

// Aliases whose TYPE names this driver are left as they are.
void Config::DeleteDriver(const std::string& name) {
  CfgStore& target = LayerStore(WriteLayer(Mode()));
  if (!target.HasNode({"DRIVERS", name})) Fail(ORVEX_ERR_UNKNOWNDRIVER, name);
  target.Remove({"DRIVERS", name});
}

// Options the section lacks are ignored.
void Config::ModifyParams(const CfgPath& path, const std::vector<Option>& params) {
  if (path.empty()) Fail(ORVEX_ERR_INVALIDPARAM, "configuration path");
  CfgStore& target = WritableNode(path, path, ORVEX_ERR_NOSUCHPATH, PathText(path));
  Section* s = target.Find(path);
  for (const Option& o : params)
    if (s->Find(o.name)) s->Set(o.name, o.value);
}

// Reads the session store, then the persistent one, whatever the mode. A section found without the
// option gives "" without looking further down.
std::string Config::Setting(const CfgPath& path, std::string_view option) const {
  for (const CfgStore* l : {&sessionStore_, &persistent_})
    if (const Section* s = l->Find(path)) return s->Value(option);
  return {};
}

Config::Target Config::ResolveDatabase(const std::string& name) {
  // A name with '/' is always a path, never an alias. An unknown alias is used as a path, with the
  // system's default driver.
  if (name.find('/') == std::string::npos) {
    if (std::optional<Alias> a = FindAlias(name)) {
      if (!SameName(a->type, "STANDARD")) {
        if (std::optional<Refusal> r = WhyNotOpened(a->type)) Fail(r->code, a->name + ": " + r->why);
        OdbcTarget odbc;
        // DSN, user and open mode come from the first layer that has the alias's section.
        ForLayers(Mode(), [&](const CfgStore& l, unsigned) {
          const Section* s = l.Find(AliasInfo(a->name));
          if (s) {
            odbc.dsn = s->Value("ODBC DSN");
            odbc.userName = s->Value("USER NAME");
            odbc.readOnly = SameName(s->Value("OPEN MODE"), "READ ONLY");
          }
          return s != nullptr;
        });
        odbc.alias = a->name;
        odbc.driver = a->type;
        if (odbc.dsn.empty()) Fail(ORVEX_ERR_NODATASOURCE, a->name + ": its ODBC DSN is empty");
        return {{}, {}, std::move(odbc)};
      }
      // A STANDARD alias needs a PATH.
      if (a->path.empty()) Fail(ORVEX_ERR_DIRNOTFOUND, a->name + ": no PATH");
      return {a->path, a->defaultDriver, std::nullopt};
    }
  }
  return {name, Setting(kSystemInit, "DEFAULT DRIVER"), std::nullopt};
}

std::optional<Config::Refusal> Config::WhyNotOpened(const std::string& driver) {
  std::string dll, odbc;
  // A driver no layer knows leaves dll empty, and so is refused below.
  ForLayers(Mode(), [&](const CfgStore& l, unsigned) {
    const Section* init = l.Find({"DRIVERS", driver, "INIT"});
    if (init) {
      dll = init->Value("DLL32");
      odbc = init->Value("ODBC DRIVER");
    }
    return init != nullptr;
  });
  // Every DLL32 other than the ODBC one is refused.
  if (dll != ORVEX_DLL32_ODBC)
    return Refusal{ORVEX_ERR_NOTSUPPORTED, driver + " is an SQL link, whose vendor's client this engine lacks: use an "
                                                    "ODBC data source"};
  // An empty ODBC DRIVER is accepted without reading the inventory.
  if (!odbc.empty()) {
    OdbcInventory inv = ReadOdbcInventory();
    auto found = std::find_if(inv.drivers.begin(), inv.drivers.end(),
                              [&](const OdbcInventory::Driver& d) { return SameName(d.description, odbc); });
    if (found == inv.drivers.end()) return Refusal{ORVEX_ERR_ODBCDRIVER, "no ODBC driver \"" + odbc + "\" is installed"};
    // a bare name is found in the driver manager's own folder, which its connect searches
    const bool bare = found->library.find('/') == std::string::npos && !found->library.empty();
    // A bare library name is not loaded here; an empty one is tried, and the message then names
    // the ODBC driver instead.
    if (!bare && !LibraryLoads(found->library))
      return Refusal{ORVEX_ERR_ODBCDRIVER,
                     "cannot load the ODBC driver " + (found->library.empty() ? "\"" + odbc + "\"" : found->library)};
  }
  return std::nullopt;
}

// LANGDRIVER must name a known language driver, and an empty or unknown one fails.
NewTableSettings SettingsForNewTable(const char* driver) {
  Config& c = Config::Get();
  std::string ld = c.Setting({"DRIVERS", driver, "INIT"}, "LANGDRIVER");
  NewTableSettings s{FindLangDriver(ld), 4096};
  if (!s.langDriver) Fail(ORVEX_ERR_UNKNOWNLD, ld);
  std::string block = c.Setting({"DRIVERS", driver, "TABLE CREATE"}, "BLOCK SIZE");
  char* end = nullptr;
  long size = std::strtol(block.c_str(), &end, 10);
  // BLOCK SIZE is used only if the whole text is decimal, between 512 and 65536, and a power of
  // two: "8192" gives 8192, while "3000", "8k" or "" keep 4096.
  if (end && !*end && size >= 512 && size <= 65536 && (size & (size - 1)) == 0) s.pageSize = static_cast<int>(size);
  return s;
}

// ---------------------------------------------------------------- input requests

bool RetryBusy(const std::string& file, int waits, bool writing) {
  Session* s = Config::Get().CurrentSession();
  if (!writing || !s || !s->inputRequest.fn) return waits < 5;
  if (s->busyAnswer) return *s->busyAnswer == 1;
  Session::Callback cb = s->inputRequest;
  OrvexInputReq req{};
  req.kind = ORVEX_INPUTREQ_TABLEBUSY;
  req.optionCount = 2;
  req.chosen = 1;
  // rfind's npos plus one is 0, so a name without '/' is shown whole.
  std::string name = file.substr(file.rfind('/') + 1);
  CopyText(req.message, sizeof req.message, "The table " + name + " is being changed by another program.");
  CopyText(req.options[0].keyword, sizeof req.options[0].keyword, "Retry");
  CopyText(req.options[0].help, sizeof req.options[0].help, "Wait for the other program to finish, then post again.");
  CopyText(req.options[1].keyword, sizeof req.options[1].keyword, "Fail");
  CopyText(req.options[1].help, sizeof req.options[1].help, "Give up: the post fails and the record stays as it is.");
  // The request goes into the caller's registered buffer and the answer is read back from it; any
  // reply other than ANSWERED means no retry.
  std::memcpy(cb.buffer, &req, sizeof req);
  if (cb.fn(ORVEX_CB_INPUTREQ, cb.clientData, cb.buffer) != ORVEX_CB_ANSWERED) return false;
  std::memcpy(&req, cb.buffer, sizeof req);
  // The callback may have stopped the session it was called for.
  if (req.save == -1)
    if (Session* now = Config::Get().CurrentSession()) now->busyAnswer = req.chosen;
  // A chosen of 1 retries; any other value makes the post fail.
  return req.chosen == 1;
}

std::int64_t MonotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  // Coarse monotonic time in milliseconds, so clock changes do not move the deadlines.
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The first check that can ask falls one interval after construction.
CancelWatch::CancelWatch() : due_(MonotonicMs() + ORVEX_CANCEL_INTERVAL_MS) {}

// Between deadlines it returns false without calling out, so it can be polled per row. Once due,
// it reschedules and asks the cancel callback, and ORVEX_CB_STOP means cancel.
bool CancelWatch::Requested() {
  const std::int64_t now = MonotonicMs();
  if (now < due_) return false;
  due_ = now + ORVEX_CANCEL_INTERVAL_MS;
  Session* s = Config::Get().CurrentSession();
  if (!s || !s->cancel.fn) return false;
  return s->cancel.fn(ORVEX_CB_CANCELSTMT, s->cancel.clientData, s->cancel.buffer) == ORVEX_CB_STOP;
}

// ---------------------------------------------------------------- entries

namespace {

// A null output pointer fails with INVALIDPARAM naming it; the void* overload casts and checks the
// same way.
template <typename T>
T& Out(T* p, const char* what) {
  if (!p) Fail(ORVEX_ERR_INVALIDPARAM, what);
  return *p;
}

template <typename T>
T& Out(void* p, const char* what) {
  return Out(static_cast<T*>(p), what);
}

// Only handle 0, the active configuration, is accepted where a file handle is taken.
void Zero(OrvexHandle file, const char* what) {
  if (file != 0) Fail(ORVEX_ERR_NOTSUPPORTED, what);
}

// Takes an opened file out of the handle table: its new owner is the caller.
std::unique_ptr<ConfigFileObject> TakeFile(OrvexHandle file) {
  // Checks the handle's kind before removing it, so a wrong handle fails with nothing removed.
  // Once removed, the file is gone from the table even if the caller later fails.
  TheHandles().Get<ConfigFileObject>(file, Kind::ConfigFile);
  return std::unique_ptr<ConfigFileObject>(static_cast<ConfigFileObject*>(TheHandles().Remove(file).release()));
}

Session& SessionOf(OrvexHandle h) { return TheHandles().Get<Session>(h, Kind::Session); }

// The object of a property call: the system (nullptr) or the session; others have none of ours.
Session* PropertyObject(OrvexHandle object) {
  // Handle 0 and the system handle both mean the system.
  if (object == 0 || TheHandles().Find(object, Kind::System)) return nullptr;
  if (auto* s = static_cast<Session*>(TheHandles().Find(object, Kind::Session))) return s;
  Fail(ORVEX_ERR_NOTSUPPORTED, "properties of this object");
}

void PutValue(const void* data, std::size_t size, void* value, std::uint16_t maxLength, std::uint16_t* length,
              bool text) {
  // length is set before the room check, so a caller refused with BUFFERSIZE still learns the size
  // needed; text needs one more byte for its NUL, so a 10-byte name with maxLength 10 fails.
  if (size > 0xFFFF) Fail(ORVEX_ERR_BUFFERSIZE);
  if (length) *length = static_cast<std::uint16_t>(size);
  if (size + (text ? 1 : 0) > maxLength) Fail(ORVEX_ERR_BUFFERSIZE);
  if (!value) Fail(ORVEX_ERR_INVALIDPARAM, "value");
  std::memcpy(value, data, size);
  if (text) static_cast<char*>(value)[size] = 0;
}

}  // namespace

OrvexResult GetSysHandle(OrvexHandle* handle) {
  return RunEntry([&] { Out(handle, "handle") = SystemHandle(); });
}

OrvexResult SystemGetProp(OrvexHandle object, std::uint32_t property, void* value, std::uint16_t maxLength,
                          std::uint16_t* length) {
  // length is cleared first so an early failure reports 0. The system has one property, the active
  // file name; a session gives its mode or alias list as 32 bits.
  return RunEntry([&] {
    if (length) *length = 0;
    Session* session = PropertyObject(object);
    if (!session) {
      if (property != ORVEX_SYS_CFGFILE) Fail(ORVEX_ERR_NOTSUPPORTED, "system property");
      const std::string& name = Config::Get().ActiveFile();
      return PutValue(name.data(), name.size(), value, maxLength, length, true);
    }
    Session& s = *session;
    std::uint32_t v = 0;
    if (property == ORVEX_SES_CFGMODE) v = s.mode;
    else if (property == ORVEX_SES_ALIASLIST) v = s.aliasList;
    else Fail(ORVEX_ERR_NOTSUPPORTED, "session property");
    PutValue(&v, sizeof v, value, maxLength, length, false);
  });
}

OrvexResult SystemSetProp(OrvexHandle object, std::uint32_t property, std::uint64_t value) {
  return RunEntry([&] {
    Session* session = PropertyObject(object);
    // The file handle is consumed even if Activate then fails.
    if (!session) {
      if (property != ORVEX_SYS_CFGFILEHANDLE) Fail(ORVEX_ERR_NOTSUPPORTED, "system property");
      // A value above 32 bits cannot be a handle.
      if (value > 0xFFFFFFFFu) Fail(ORVEX_ERR_INVALIDHANDLE);
      std::unique_ptr<ConfigFileObject> f = TakeFile(static_cast<OrvexHandle>(value));
      return Config::Get().Activate(f->path, std::move(f->store));
    }
    Session& s = *session;
    if (property == ORVEX_SES_CFGMODE) {
      // Modes above ORVEX_CFG_ALL are refused; lower ones are taken as they are.
      if (value > ORVEX_CFG_ALL) Fail(ORVEX_ERR_INVALIDPARAM, "configuration mode");
      s.mode = static_cast<unsigned>(value);
    } else if (property == ORVEX_SES_ALIASLIST) {
      s.aliasList = static_cast<std::uint32_t>(value);
    } else {
      Fail(ORVEX_ERR_NOTSUPPORTED, "session property");
    }
  });
}

OrvexResult StartEngine(const char* configFile, OrvexHandle* session) {
  // The out handle is cleared first so a failed start leaves 0; a null file name starts from the
  // defaults.
  return RunEntry([&] {
    Out(session, "session handle") = 0;
    *session = Config::Get().Start(configFile ? configFile : "");
  });
}

OrvexResult StopEngine() {
  return RunEntry([&] { Config::Get().Stop(); });
}

OrvexResult SetCurrentSession(OrvexHandle session) {
  // Only checks that the handle is a session; nothing else changes.
  return RunEntry([&] { SessionOf(session); });
}

OrvexResult RegisterCallback(OrvexHandle session, std::uint16_t type, std::uintptr_t clientData,
                             std::uint16_t bufferSize, void* buffer, OrvexCallbackFn callback) {
  // A null callback clears that kind of callback. An input-request callback needs a buffer that
  // can hold an OrvexInputReq, because RetryBusy copies one into it; the cancel callback's buffer
  // is not checked.
  return RunEntry([&] {
    Session& s = SessionOf(session);
    const Session::Callback cb = callback ? Session::Callback{clientData, bufferSize, buffer, callback} : Session::Callback{};
    if (type == ORVEX_CB_CANCELSTMT) {
      s.cancel = cb;
      return;
    }
    if (type != ORVEX_CB_INPUTREQ) Fail(ORVEX_ERR_NOTSUPPORTED, "callback type " + std::to_string(type));
    if (callback && (!buffer || bufferSize < sizeof(OrvexInputReq))) Fail(ORVEX_ERR_INVALIDPARAM, "callback buffer");
    s.inputRequest = cb;
  });
}

OrvexResult OpenCfgInfoList(OrvexHandle file, std::uint16_t mode, std::uint16_t flags, const char* path,
                            hOrvexCursor* cursor) {
  return RunEntry([&] {
    Out(cursor, "cursor handle") = 0;
    Zero(file, "configuration file handle");
    // Only mode 1 with no flags is accepted. An empty result fails with NOENTRIES instead of
    // returning an empty cursor.
    if (mode != 1 || flags != 0) Fail(ORVEX_ERR_INVALIDPARAM, "list mode");
    bool nodes = false;
    std::vector<Option> entries = Config::Get().List(ParsePath(Text(path, "path")), nodes);
    if (entries.empty()) Fail(ORVEX_ERR_NOENTRIES, path);
    *cursor = NewList(entries, nodes);
  });
}

OrvexResult OpenDriverList(hOrvexCursor* cursor) {
  // An empty driver list still gives a cursor, with no rows.
  return RunEntry([&] {
    Out(cursor, "cursor handle") = 0;
    std::vector<Option> entries;
    for (std::string& n : Config::Get().DriverNames()) entries.push_back({std::move(n), {}});
    *cursor = NewList(entries, true);
  });
}

OrvexResult GetDatabaseDesc(const char* aliasName, void* desc) {
  return RunEntry([&] {
    OrvexDbDesc& d = Out<OrvexDbDesc>(desc, "description");
    std::string name = Text(aliasName, "alias name");
    std::optional<Config::Alias> a = Config::Get().FindAlias(name);
    if (!a) Fail(ORVEX_ERR_UNKNOWNALIAS, name);
    // The record is cleared before filling, so unset bytes are zero and path stays empty for
    // non-STANDARD aliases.
    d = OrvexDbDesc{};
    CopyText(d.name, sizeof d.name, a->name);
    CopyText(d.type, sizeof d.type, a->type);
    CopyText(d.path, sizeof d.path, a->path);
    d.layer = static_cast<std::uint16_t>(a->layer);
  });
}

OrvexResult GetOptionDesc(OrvexHandle file, const char* path, const char* option, void* desc) {
  return RunEntry([&] {
    // The first byte is cleared before any check, so a failure leaves an empty string.
    char* out = &Out<char>(desc, "description");
    *out = 0;
    Zero(file, "configuration file handle");
    std::string name = Text(option, "option");
    const char* text = OptionDescription(ParsePath(Text(path, "path")), name);
    if (!text) Fail(ORVEX_ERR_NOOPTIONDESC, std::string(path) + " " + name);
    CopyText(out, ORVEX_OPTION_DESC_SIZE, text);
  });
}

OrvexResult OpenConfigFile(const char* path, std::uint16_t create, OrvexHandle* file) {
  return RunEntry([&] {
    Out(file, "file handle") = 0;
    // The file must already exist, since create must be 0. It is read whole now, and its handle
    // owns the store until SystemSetProp or MergeConfigFile takes it.
    if (create != 0) Fail(ORVEX_ERR_INVALIDPARAM, "create");
    std::string name = AbsolutePath(Text(path, "path"));
    CfgStore store = ReadConfigFile(name);
    *file = TheHandles().Add(std::make_unique<ConfigFileObject>(name, std::move(store)));
  });
}

OrvexResult SaveConfigFile(OrvexHandle file, const char* path, std::int16_t flag) {
  return RunEntry([&] {
    Zero(file, "configuration file handle");
    // Only a flag of -1 is accepted; a null path saves to the active file.
    if (flag != -1) Fail(ORVEX_ERR_INVALIDPARAM, "save flag");
    Config::Get().Save(path ? path : "");
  });
}

OrvexResult MergeConfigFile(OrvexHandle session, OrvexHandle file, std::uint16_t overwrite) {
  return RunEntry([&] {
    // The file is taken before the other checks, so its handle is consumed even when the session
    // or overwrite is refused.
    std::unique_ptr<ConfigFileObject> f = TakeFile(file);
    if (session) SessionOf(session);
    if (overwrite > 1) Fail(ORVEX_ERR_INVALIDPARAM, "overwrite");
    Config::Get().Merge(f->store, overwrite != 0);
  });
}

// Each wrapper parses and checks the parameter block before Config sees it; a null block means no
// parameters.
OrvexResult CfgAddAlias(const char* name, const char* driver, const char* params) {
  return RunEntry(
      [&] { Config::Get().AddAlias(Text(name, "alias name"), Text(driver, "driver"), ParseParams(params)); });
}

OrvexResult CfgModifyAlias(const char* name, const char* params) {
  return RunEntry([&] { Config::Get().ModifyAlias(Text(name, "alias name"), ParseParams(params)); });
}

OrvexResult CfgDeleteAlias(const char* name) {
  return RunEntry([&] { Config::Get().DeleteAlias(Text(name, "alias name")); });
}

OrvexResult CfgAddDriver(const char* name, const char* params) {
  return RunEntry([&] { Config::Get().AddDriver(Text(name, "driver name"), ParseParams(params)); });
}

OrvexResult CfgModifyDriver(const char* name, const char* params) {
  return RunEntry([&] { Config::Get().ModifyDriver(Text(name, "driver name"), ParseParams(params)); });
}

OrvexResult CfgDeleteDriver(const char* name) {
  return RunEntry([&] { Config::Get().DeleteDriver(Text(name, "driver name")); });
}

OrvexResult CfgModifyParams(const char* path, const char* params) {
  return RunEntry([&] { Config::Get().ModifyParams(ParsePath(Text(path, "path")), ParseParams(params)); });
}

}  // namespace orvex
