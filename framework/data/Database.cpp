/*
 * Connects database components to a storage engine through one program-wide session, and exposes
 * the engine's configuration. Each TDatabase lists itself with the session when constructed and
 * unlists itself when destroyed. The session starts the engine lazily through Handle(), which each
 * engine-facing method calls first. OpenDatabase and CloseDatabase count holds on a database,
 * making a temporary TDatabase for an unknown name and deleting it when the last hold goes and
 * connections are not kept. Configuration calls read engine cursors into NAME=value lists and
 * write lists back as NUL-separated blocks.
 */
#include "Database.h"

#include <algorithm>
#include <set>

#include "EngineLib.h"
#include "Files.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include "NuboDataSet.h"
#include "Scope.h"
#include "Strings.h"
#include "Text.h"

namespace fw {

// Published properties for streaming; the defaults given here match the member initialisers in the
// header (handle_ 0, keepConnection_ and loginPrompt_ true, transIsolation_ tiReadCommitted).
FW_PUBLISH(TDatabase) {
  c.Property("Connected", &TDatabase::Connected, &TDatabase::SetConnected).Default(0);
  c.Property("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName);
  c.Property("KeepConnection", &TDatabase::KeepConnection, &TDatabase::SetKeepConnection).Default(1);
  c.Property("LoginPrompt", &TDatabase::LoginPrompt, &TDatabase::SetLoginPrompt).Default(1);
  c.Property("Params", &TDatabase::Params, &TDatabase::SetParams);
  c.Property("TransIsolation", &TDatabase::TransIsolation, &TDatabase::SetTransIsolation).Default(tiReadCommitted);
}
FW_IMPLEMENT_CLASS(TSession)

// ---------------------------------------------------------------- TDatabase

TDatabase::TDatabase(TComponent* AOwner)
    : TComponent(AOwner), params_(std::make_unique<TStringList>()), session_(&fw::Session()) {
  // The database is listed with the session at once, so FindDatabase sees it even before it has a
  // name; the destructor undoes this unless the session's destructor already cleared session_.
  session_->AddDatabase(this);
}

// Closing here means the datasets are closed, any transaction is rolled back and the session is
// notified while the component is still whole.
void TDatabase::BeforeDestruction() {
  Close();
  TComponent::BeforeDestruction();
}

TDatabase::~TDatabase() {
  // session_ is null when the session's destructor got here first and detached this database.
  if (session_) session_->RemoveDatabase(this);
}

void TDatabase::SetDatabaseName(const std::string& Value) {
  // Assigning the same name does nothing even while connected; a different name on an open
  // database raises, because handle_ belongs to the old name.
  if (Value == databaseName_) return;
  if (Connected()) DatabaseError("Cannot perform this operation on an open database", this);
  databaseName_ = Value;
}

TStrings* TDatabase::Params() const { return params_.get(); }

void TDatabase::SetParams(TStrings* Value) { params_->Assign(Value); }

// Resolution order: a PATH param wins; otherwise a name without '/' is looked up as an alias and
// its engine path is returned when non-empty; otherwise the name itself is the directory. Example:
// name "/tmp/db" is returned unchanged without asking the engine.
std::string TDatabase::Directory() const {
  std::string path = params_->Values("PATH");
  if (!path.empty()) return path;
  if (session_ && !databaseName_.empty() && databaseName_.find('/') == std::string::npos) {
    // Called only to start the engine if needed; its result is not used here.
    session_->Handle();
    OrvexDbDesc desc{};
    // A failed lookup, such as a name that is not an alias, falls through to returning the name.
    if (Engine().GetDatabaseDesc(AnsiToNative(databaseName_).c_str(), &desc) == ORVEX_OK && desc.path[0])
      return NativeToAnsi(desc.path);
  }
  return databaseName_;
}

void TDatabase::Loaded() {
  TComponent::Loaded();
  // Connected was only recorded while streaming; opening here lets Params and LoginPrompt, which
  // are published after Connected, take effect first.
  if (streamedConnected_) {
    streamedConnected_ = false;
    SetConnected(true);
  }
}

void TDatabase::SetConnected(bool Value) {
  // While loading, the value is only remembered for Loaded.
  if (ComponentState().Contains(csLoading)) {
    streamedConnected_ = Value;
    return;
  }
  if (Value == Connected()) return;
  if (Value) {
    // The engine tells an alias from a directory and opens the alias's folder.
    std::string path = params_->Values("PATH");
    // PATH overrides DatabaseName as the name handed to the engine.
    std::string name = path.empty() ? databaseName_ : path;
    if (name.empty()) DatabaseError("Database name missing", this);
    if (session_) session_->Handle();
    std::string user = params_->Values("USER NAME"), password = params_->Values("PASSWORD");
    // Reused for the retry after the prompt, so it captures user and password by reference and
    // sees their new values; an empty user goes to the engine as null.
    auto open = [&](hOrvexDb& db) {
      return Engine().OpenDatabaseLogin(AnsiToNative(name).c_str(), user.empty() ? nullptr : AnsiToNative(user).c_str(),
                                        AnsiToNative(password).c_str(), &db);
    };
    hOrvexDb db = 0;
    OrvexResult r = open(db);
    // Only a password refusal with LoginPrompt on leads to a prompt; any other result, or a
    // refusal with the prompt off, goes straight to Check.
    if (r == ORVEX_ERR_PASSWORD && loginPrompt_) {
      // the server asks for a password: the user gives one, or abandons the open
      if (user.empty() && session_) {
        TStringList aliasParams;
        session_->GetAliasParams(databaseName_, &aliasParams);
        user = aliasParams.Values("USER NAME");
      }
      // OnLogin replaces the dialog; the list's USER NAME and PASSWORD are read back after it
      // returns.
      if (OnLogin) {
        TStringList login;
        login.SetValues("USER NAME", user);
        OnLogin(this, &login);
        user = login.Values("USER NAME");
        password = login.Values("PASSWORD");
      } else if (!LoginDialog(databaseName_, user, password)) {
        // Abort ends the open when the dialog is cancelled, leaving handle_ 0.
        Abort();
      }
      // There is one retry only: a second refusal is raised by Check.
      r = open(db);
    }
    Check(r);
    // handle_ is set only after Check succeeds, so Connected() stays false on any failure.
    handle_ = db;
    if (session_) session_->DBNotification(dbOpen, databaseName_, this);
  } else {
    // Datasets close first, then the transaction is rolled back, and only then is the handle
    // released, so nothing is left using a closed handle.
    CloseDataSets();
    if (InTransaction()) Rollback();
    Engine().CloseDatabase(&handle_);
    // Zeroed here as well, so Connected() turns false whatever CloseDatabase does with the handle.
    handle_ = 0;
    if (session_) session_->DBNotification(dbClose, databaseName_, this);
  }
}

// False while closed; otherwise true only when the engine reports a nonzero server property.
bool TDatabase::IsSQLBased() const {
  std::uint32_t server = 0;
  return Connected() && Engine().GetProp(handle_, ORVEX_DB_SERVER, &server, sizeof server, nullptr) == ORVEX_OK &&
         server != 0;
}

// The user name is filled in but the password field always starts empty; on cancel both
// out-parameters are left untouched.
bool LoginDialog(const std::string& ADatabaseName, std::string& AUserName, std::string& APassword) {
  TDialogRequest r;
  r.Kind = "Login";
  r.Caption = "Database Login";
  r.Values["DatabaseName"] = ADatabaseName;
  r.Values["UserName"] = AUserName;
  r.Values["Password"] = "";
  if (!MessageService().ExecuteDialog(r)) return false;
  AUserName = r.Values["UserName"];
  APassword = r.Values["Password"];
  return true;
}

void TDatabase::StartTransaction() {
  if (!Connected()) DatabaseError("Cannot perform this operation on a closed database", this);
  // The isolation level reaches the engine as its enum value.
  Check(Engine().BeginTran(handle_, static_cast<std::uint16_t>(transIsolation_)));
}

void TDatabase::Commit() {
  if (!Connected()) DatabaseError("Cannot perform this operation on a closed database", this);
  // EndTran's second argument chooses commit (1) or rollback (0).
  Check(Engine().EndTran(handle_, 1));
}

void TDatabase::Rollback() {
  if (!Connected()) DatabaseError("Cannot perform this operation on a closed database", this);
  Check(Engine().EndTran(handle_, 0));
}

bool TDatabase::InTransaction() const {
  std::uint32_t in = 0;
  return Connected() && Engine().GetProp(handle_, ORVEX_DB_IN_TRANSACTION, &in, sizeof in, nullptr) == ORVEX_OK &&
         in != 0;
}

void TDatabase::CloseDataSets() {
  // Iterates a copy because closing a dataset may change dataSets_; the find skips any entry
  // removed during the loop.
  std::vector<TDBDataSet*> sets = dataSets_;
  for (TDBDataSet* d : sets)
    if (std::find(dataSets_.begin(), dataSets_.end(), d) != dataSets_.end()) d->Close();
}

// ---------------------------------------------------------------- TSession

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {
  // The engine binding must outlive the session, which closes databases
  // when it goes.
  Engine();
}

TSession::~TSession() {
  // The temporary databases it owns go while the session's lists still exist;
  // the others only lose their session.
  DestroyComponents();
  // The loop runs over a copy; clearing session_ makes each surviving database's destructor skip
  // RemoveDatabase on the dying session.
  std::vector<TDatabase*> dbs = databases_;
  for (TDatabase* d : dbs) {
    d->Close();
    d->session_ = nullptr;
  }
  // The engine is stopped only if it was started.
  if (handle_) Engine().StopEngine();
}

void TSession::AddDatabase(TDatabase* Database) { databases_.push_back(Database); }

void TSession::RemoveDatabase(TDatabase* Database) { std::erase(databases_, Database); }

TDatabase* TSession::FindDatabase(const std::string& DatabaseName) const {
  // A name with a path in it is a directory, which this system's files tell
  // apart by case; other names are component names.
  bool isPath = DatabaseName.find('/') != std::string::npos;
  // The first match in listing order wins, so of two databases with the same name the one
  // constructed first is found.
  for (TDatabase* d : databases_)
    if (isPath ? d->DatabaseName() == DatabaseName : AnsiSameText(d->DatabaseName(), DatabaseName)) return d;
  return nullptr;
}

// Example: a first OpenDatabase("Sales") with no such component makes a temporary database, opens
// it and sets refCount_ to 1; a second call finds that database and makes it 2.
TDatabase* TSession::OpenDatabase(const std::string& DatabaseName) {
  TDatabase* db = FindDatabase(DatabaseName);
  bool made = false;
  if (!db) {
    if (DatabaseName.empty()) DatabaseError("Database name missing");
    db = new TDatabase(this);  // owned by the session
    db->SetDatabaseName(DatabaseName);
    db->SetTemporary(true);
    // A temporary database takes the session's KeepConnections, which decides in CloseDatabase
    // whether it is freed when its holds reach zero.
    db->SetKeepConnection(keepConnections_);
    made = true;
  }
  {
    // If Open throws, a database made by this call is deleted so that no half-made temporary stays
    // listed; a database that was found is left as it was.
    TScopeFail forget([&] {
      if (made) delete db;
    });
    db->Open();
  }
  // A hold is counted only after a successful open.
  ++db->refCount_;
  return db;
}

void TSession::CloseDatabase(TDatabase* Database) {
  if (!Database) return;
  // Clamped at zero, so an extra CloseDatabase never makes the count negative.
  if (Database->refCount_ > 0) --Database->refCount_;
  // Example: with refCount_ 2 two calls are needed; the second frees a temporary database or
  // closes a component one, unless KeepConnection keeps it open.
  if (Database->refCount_ > 0 || Database->KeepConnection()) return;
  // Its destructor unlists it from the session.
  if (Database->Temporary()) delete Database;
  else Database->Close();
}

void TSession::DropConnections() {
  std::vector<TDatabase*> dbs = databases_;
  // Unlike CloseDatabase this ignores KeepConnection; held and component databases are left alone.
  for (TDatabase* d : dbs)
    if (d->Temporary() && d->refCount_ == 0) delete d;
}

void TSession::SetPrivateDir(const std::string& Value) {
  if (Value == privateDir_) return;
  std::string dir = AnsiToNative(Value);
  // An empty directory goes to the engine as null; privateDir_ changes only after the engine
  // accepts the value.
  Check(Engine().SetPrivateDir(dir.empty() ? nullptr : dir.c_str()));
  privateDir_ = Value;
}

// OnPassword decides alone and nothing is stored for it; only a password from PasswordPrompt is
// added. With neither assigned the result is false.
bool TSession::GetPassword() {
  if (OnPassword) {
    bool cont = false;
    OnPassword(this, cont);
    return cont;
  }
  std::string password;
  if (!PasswordPrompt || !PasswordPrompt(password)) return false;
  AddPassword(password);
  return true;
}

void TSession::AddPassword(const std::string& Password) {
  // Duplicates are ignored, so the list keeps first-added order.
  if (std::find(passwords_.begin(), passwords_.end(), Password) == passwords_.end()) passwords_.push_back(Password);
}

void TSession::RemovePassword(const std::string& Password) { std::erase(passwords_, Password); }

namespace {

// The records of a list cursor that open makes on a database, and the
// database's directory.
template <typename Rec, typename Open>
std::vector<Rec> ListOf(TSession& session, const std::string& DatabaseName, Open open, std::string& Directory) {
  // The database is held for the listing and released by the guard on any exit, so a temporary one
  // may be freed when the listing ends.
  TDatabase* db = session.OpenDatabase(DatabaseName);
  TScopeExit closeDatabase([&] { session.CloseDatabase(db); });
  Directory = db->Directory();
  hOrvexCursor cur = 0;
  TScopeExit closeCursor([&] {
    if (cur) Engine().CloseCursor(&cur);
  });
  // The cursor guard exists before the open; cur stays 0 when the open fails and is then skipped.
  Check(open(db->Handle(), &cur));
  std::vector<Rec> out;
  // One record buffer is reused and copied into the vector for each row; reading stops at the
  // first result that is not ORVEX_OK.
  Rec rec;
  while (Engine().GetNextRecord(cur, 0, &rec, nullptr) == ORVEX_OK) out.push_back(rec);
  return out;
}

}  // namespace

// The engine's table list is filtered by the directory's file names that match Pattern, so Pattern
// is a filesystem wildcard; "" or "*" keeps all. SystemTables is not used.
void TSession::GetTableNames(const std::string& DatabaseName, const std::string& Pattern, bool Extensions,
                             bool /*SystemTables*/, TStrings* List) {
  TUpdateScope update(List);
  List->Clear();
  std::string dir;
  auto tables = ListOf<OrvexTableListRec>(
      *this, DatabaseName, [](hOrvexDb db, hOrvexCursor* cur) { return Engine().OpenTableList(db, cur); }, dir);
  std::set<std::string> matching;
  bool all = Pattern.empty() || Pattern == "*";
  if (!all) {
    TSearchRec f;
    if (FindFirst(IncludeTrailingPathDelimiter(dir) + Pattern, faAnyFile, f) == 0) {
      do matching.insert(f.Name);
      while (FindNext(f) == 0);
    }
    // FindClose runs even when FindFirst found nothing.
    FindClose(f);
  }
  for (const OrvexTableListRec& rec : tables) {
    std::string name = NativeToAnsi(rec.name);
    // The lookup is exact, so a file whose name differs in case from the engine's name is dropped.
    if (!all && !matching.count(name)) continue;
    // Example: "orders.db" is listed as "orders" when Extensions is false.
    List->Add(Extensions ? name : ChangeFileExt(name, ""));
  }
}

void TSession::GetStoredProcNames(const std::string& DatabaseName, TStrings* List) {
  TUpdateScope update(List);
  List->Clear();
  std::string dir;
  auto procs = ListOf<OrvexProcListRec>(
      *this, DatabaseName, [](hOrvexDb db, hOrvexCursor* cur) { return Engine().OpenProcList(db, cur); }, dir);
  for (const OrvexProcListRec& rec : procs) List->Add(NativeToAnsi(rec.name));
}

// ---------------------------------------------------------------- the engine

namespace {

// One hook in a function-local static, shared by every session and built on first use.
TSession::TConfigFileHook& ConfigFileHook() {
  static TSession::TConfigFileHook hook;
  return hook;
}

// The engine's configuration lists: NAME and value of each record.
std::vector<std::pair<std::string, std::string>> ReadCfgList(const std::string& Path) {
  std::vector<std::pair<std::string, std::string>> entries;
  hOrvexCursor cur = 0;
  // A path without entries gives an empty list rather than an error; other failures raise before
  // the cursor guard exists.
  OrvexResult r = Engine().OpenCfgInfoList(0, 1, 0, AnsiToNative(Path).c_str(), &cur);
  if (r == ORVEX_ERR_NOENTRIES) return entries;
  Check(r);
  TScopeExit close([&] { Engine().CloseCursor(&cur); });
  // One heap-allocated record, reused for each row.
  auto rec = std::make_unique<OrvexCfgDesc>();
  while (Engine().GetNextRecord(cur, 0, rec.get(), nullptr) == ORVEX_OK)
    entries.emplace_back(NativeToAnsi(rec->name), NativeToAnsi(rec->value));
  return entries;
}

// NAME=value lines as the engine takes them: each ended by a NUL, the block by an empty one.
std::string ParamBlock(const TStrings* List) {
  std::string block;
  // Example: lines "PATH=/d" and "X=1" give "PATH=/d", NUL, "X=1", NUL, NUL; a null or empty list
  // gives a lone NUL.
  for (int i = 0; List && i < List->Count(); ++i) block += AnsiToNative(List->Strings(i)) + '\0';
  return block + '\0';
}

void AddLines(TStrings* List, const std::vector<std::pair<std::string, std::string>>& Entries, bool Values) {
  TUpdateScope update(List);
  List->Clear();
  // With Values false only the names are listed.
  for (const auto& [name, value] : Entries) List->Add(Values ? name + "=" + value : name);
}

bool IsTrue(const std::string& Value) { return SameText(Value, "TRUE"); }

// The first character of a one-character setting, else the old one.
char OneChar(const std::string& Value, char Old, bool AllowEmpty) {
  // Only a single ASCII character replaces the old one. Example: "," gives ','; "" keeps the old
  // one unless AllowEmpty, which gives NUL; ".." keeps the old one.
  if (Value.size() == 1 && static_cast<unsigned char>(Value[0]) < 0x80) return Value[0];
  return AllowEmpty && Value.empty() ? '\0' : Old;
}

}  // namespace

void TSession::SetConfigFileHook(TConfigFileHook Hook) { ConfigFileHook() = std::move(Hook); }

std::string TSession::DefaultConfigFile() { return SettingsDir() + "/nubo.cfg"; }

void TSession::AddStartProc(TStartProc Proc) { startProcs_.push_back(std::move(Proc)); }

namespace {

// Whether Escape asks to stop the statement that runs.
std::uint16_t AskEscape(std::uint16_t, std::uintptr_t, void*) {
  // Polled by the engine during long statements; ORVEX_CB_STOP cancels the statement.
  try {
    return MessageService().EscapePending() ? ORVEX_CB_STOP : ORVEX_CB_DEFAULT;
  } catch (...) {
    return ORVEX_CB_DEFAULT;  // nothing unwinds into the engine
  }
}

}  // namespace

void TSession::SetActive(bool Value) {
  if (Value == Active()) return;
  if (!Value) {
    // Databases close before the engine stops; the loop runs over a copy.
    std::vector<TDatabase*> dbs = databases_;
    for (TDatabase* d : dbs) d->Close();
    Engine().StopEngine();
    handle_ = 0;
    return;
  }
  // A non-empty result of the hook wins; only the default file gets its folder created.
  std::string file = ConfigFileHook() ? ConfigFileHook()() : std::string();
  if (file.empty()) {
    file = DefaultConfigFile();
    // Its folder, so that the engine can lock the file and save it later.
    ForceDirectories(ExtractFileDir(file));
  }
  OrvexHandle h = 0;
  Check(Engine().StartEngine(AnsiToNative(file).c_str(), &h));
  handle_ = h;
  // If any later step throws, the engine is stopped and handle_ cleared, so Active() stays false
  // and the next Handle() retries the whole start.
  TScopeFail stop([&] {
    Engine().StopEngine();
    handle_ = 0;
  });
  // The stored mode is applied now because SetConfigMode reaches the engine only while it runs.
  Check(Engine().SetProp(handle_, ORVEX_SES_CFGMODE, configMode_.ToBits()));
  // The engine asks while a statement runs long; the session's end drops it.
  Check(Engine().RegisterCallback(handle_, ORVEX_CB_CANCELSTMT, 0, 0, nullptr, &AskEscape));
  // handle_ is already set, so the Handle() calls inside do not start the engine again; formats
  // are taken before the start procedures run.
  TakeEngineFormats();
  for (const TStartProc& p : startProcs_) p(*this);
}

// Starts the engine when inactive and raises if the start fails.
OrvexHandle TSession::Handle() {
  Open();
  return handle_;
}

void TSession::TakeEngineFormats() {
  // The formats are read from the session and persistent layers only; the previous mode returns
  // afterwards.
  TConfigModeScope mode(*this, {cfmSession, cfmPersistent});
  TStringList date, time, number;
  GetConfigParams("\\SYSTEM\\FORMATS\\%s", "DATE", &date);
  GetConfigParams("\\SYSTEM\\FORMATS\\%s", "TIME", &time);
  GetConfigParams("\\SYSTEM\\FORMATS\\%s", "NUMBER", &number);
  if (date.Count()) {
    DateSeparator = OneChar(date.Values("SEPARATOR"), DateSeparator, false);
    std::string d = IsTrue(date.Values("LEADINGZEROD")) ? "dd" : "d";
    std::string m = IsTrue(date.Values("LEADINGZEROM")) ? "MM" : "M";
    std::string y = IsTrue(date.Values("FOURDIGITYEAR")) ? "yyyy" : "yy";
    int order = StrToIntDef(date.Values("MODE"), 0);
    // MODE picks the order: 1 day-month-year, 2 year-month-day, anything else month-day-year.
    // Example: MODE 1 with LEADINGZEROD and LEADINGZEROM TRUE and FOURDIGITYEAR not TRUE gives
    // "dd/MM/yy".
    ShortDateFormat = order == 1 ? d + "/" + m + "/" + y : order == 2 ? y + "/" + m + "/" + d : m + "/" + d + "/" + y;
    TwoDigitYearCenturyWindow = IsTrue(date.Values("YEARBIASED")) ? 50 : 0;
  }
  if (time.Count()) {
    bool twelve = IsTrue(time.Values("TWELVEHOUR"));
    TimeAMString = time.Values("AMSTRING");
    TimePMString = time.Values("PMSTRING");
    // Example: TWELVEHOUR and SECONDS TRUE, MILSECONDS not TRUE give "h:mm AMPM" and "h:mm:ss
    // AMPM"; without TWELVEHOUR, "hh:mm" and "hh:mm:ss".
    std::string h = twelve ? "h" : "hh", ampm = twelve ? " AMPM" : "";
    ShortTimeFormat = h + ":mm" + ampm;
    std::string seconds;
    if (IsTrue(time.Values("SECONDS"))) seconds = IsTrue(time.Values("MILSECONDS")) ? ":ss.zzz" : ":ss";
    LongTimeFormat = h + ":mm" + seconds + ampm;
  }
  if (number.Count()) {
    DecimalSeparator = OneChar(number.Values("DECIMALSEPARATOR"), DecimalSeparator, false);
    ThousandSeparator = OneChar(number.Values("THOUSANDSEPARATOR"), ThousandSeparator, true);
    // A missing or non-numeric DECIMALDIGITS keeps the current value; values outside 0..18 are
    // ignored.
    int digits = StrToIntDef(number.Values("DECIMALDIGITS"), CurrencyDecimals);
    if (digits >= 0 && digits <= 18) CurrencyDecimals = static_cast<std::uint8_t>(digits);
  }
}

// ---------------------------------------------------------------- configuration

void TSession::SetConfigMode(TConfigModes Value) {
  // configMode_ changes only if the engine, when running, accepts the mode; while stopped the
  // value is just stored.
  if (handle_) Check(Engine().SetProp(handle_, ORVEX_SES_CFGMODE, Value.ToBits()));
  configMode_ = Value;
}

void TSession::GetAliasNames(TStrings* List) {
  Handle();
  AddLines(List, ReadCfgList("\\DATABASES"), false);
}

std::string TSession::GetAliasDriverName(const std::string& AliasName) {
  Handle();
  auto desc = std::make_unique<OrvexDbDesc>();
  Check(Engine().GetDatabaseDesc(AnsiToNative(AliasName).c_str(), desc.get()));
  return NativeToAnsi(desc->type);
}

void TSession::GetAliasParams(const std::string& AliasName, TStrings* List) {
  // Called for its exception on an unknown alias; it also starts the engine.
  GetAliasDriverName(AliasName);  // an unknown alias raises
  auto entries = ReadCfgList("\\DATABASES\\" + AliasName + "\\DB INFO");
  // TYPE is dropped from the list; GetAliasDriverName gives the driver instead.
  std::erase_if(entries, [](const auto& e) { return SameText(e.first, "TYPE"); });
  AddLines(List, entries, true);
}

void TSession::GetDriverNames(TStrings* List) {
  Handle();
  hOrvexCursor cur = 0;
  Check(Engine().OpenDriverList(&cur));
  TScopeExit close([&] { Engine().CloseCursor(&cur); });
  std::vector<std::pair<std::string, std::string>> entries;
  auto rec = std::make_unique<OrvexCfgDesc>();
  while (Engine().GetNextRecord(cur, 0, rec.get(), nullptr) == ORVEX_OK)
    entries.emplace_back(NativeToAnsi(rec->name), "");
  AddLines(List, entries, false);
}

void TSession::GetDriverParams(const std::string& DriverName, TStrings* List) {
  Handle();
  // An empty driver section is taken as an unknown driver and reported with the engine's text for
  // that error and the name.
  if (ReadCfgList("\\DRIVERS\\" + DriverName).empty())
    throw EDBEngineError(ORVEX_ERR_UNKNOWNDRIVER, Engine().ErrorText(ORVEX_ERR_UNKNOWNDRIVER) + ": " + DriverName);
  AddLines(List, ReadCfgList("\\DRIVERS\\" + DriverName + "\\DB OPEN"), true);
}

void TSession::GetConfigParams(const std::string& Path, const std::string& Section, TStrings* List) {
  Handle();
  AddLines(List, ReadCfgList(StringReplace(Path, "%s", Section, {rfReplaceAll})), true);
}

void TSession::ModifyConfigParams(const std::string& Path, const std::string& Section, TStrings* List) {
  Handle();
  std::string path = StringReplace(Path, "%s", Section, {rfReplaceAll});
  Check(Engine().CfgModifyParams(AnsiToNative(path).c_str(), ParamBlock(List).c_str()));
}

void TSession::AddAlias(const std::string& Name, const std::string& Driver, TStrings* List) {
  Handle();
  Check(Engine().CfgAddAlias(AnsiToNative(Name).c_str(), AnsiToNative(Driver).c_str(), ParamBlock(List).c_str()));
  // The notification goes out only after the engine accepts the alias.
  DBNotification(dbAddAlias, Name, nullptr);
}

void TSession::AddStandardAlias(const std::string& Name, const std::string& Path, const std::string& DefaultDriver) {
  TStringList params;
  params.Add("PATH=" + Path);
  params.Add("DEFAULT DRIVER=" + DefaultDriver);
  AddAlias(Name, "STANDARD", &params);
}

void TSession::ModifyAlias(const std::string& Name, TStrings* List) {
  Handle();
  Check(Engine().CfgModifyAlias(AnsiToNative(Name).c_str(), ParamBlock(List).c_str()));
}

void TSession::DeleteAlias(const std::string& Name) {
  Handle();
  Check(Engine().CfgDeleteAlias(AnsiToNative(Name).c_str()));
  DBNotification(dbDeleteAlias, Name, nullptr);
}

void TSession::AddDriver(const std::string& Name, TStrings* List) {
  Handle();
  Check(Engine().CfgAddDriver(AnsiToNative(Name).c_str(), ParamBlock(List).c_str()));
}

void TSession::ModifyDriver(const std::string& Name, TStrings* List) {
  Handle();
  Check(Engine().CfgModifyDriver(AnsiToNative(Name).c_str(), ParamBlock(List).c_str()));
}

void TSession::DeleteDriver(const std::string& Name) {
  Handle();
  Check(Engine().CfgDeleteDriver(AnsiToNative(Name).c_str()));
}

void TSession::SaveConfigFile() {
  Handle();
  // Persistent mode is forced for the save; the previous mode returns afterwards.
  TConfigModeScope mode(*this, cfmPersistent);
  Check(Engine().SaveConfigFile(0, nullptr, -1));
}

bool TSession::IsAlias(const std::string& Name) {
  Handle();
  auto desc = std::make_unique<OrvexDbDesc>();
  // Any failure of the lookup, not only an unknown name, counts as not an alias.
  return Engine().GetDatabaseDesc(AnsiToNative(Name).c_str(), desc.get()) == ORVEX_OK;
}

void TSession::DBNotification(TDatabaseEvent Event, const std::string& Name, TDatabase* Database) {
  // Nothing happens while notifications are switched off or no handler is assigned.
  if (dbNotifyEnabled_ && OnDBNotify) OnDBNotify(Event, Name, Database);
}

// ---------------------------------------------------------------- TNuboCallback

TNuboCallback::TNuboCallback(TSession* Session, std::uint16_t CBType, void* Buffer, std::uint16_t BufferSize,
                             TMethod Method)
    : session_(Session), registeredWith_(Session->Handle()), type_(CBType), method_(std::move(Method)) {
  // The object's own address is the callback's data, which Call casts back; the object must stay
  // at this address while registered, so copying is deleted.
  Check(Engine().RegisterCallback(registeredWith_, CBType, reinterpret_cast<std::uintptr_t>(this), BufferSize, Buffer,
                                  &TNuboCallback::Call));
  // Appending marks this as the latest registration of its type.
  session_->callbacks_.push_back(this);
}

TNuboCallback::~TNuboCallback() {
  // Scans from the end for the last entry of the same type; only when that is this object is the
  // engine's registration removed.
  auto& all = session_->callbacks_;
  bool latest = true;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->type_ == type_) {
      latest = *it == this;
      break;
    }
  std::erase(all, this);
  // Only the last registration of its type is the engine's, and only while the session runs.
  if (latest && session_->handle_ == registeredWith_)
    Engine().RegisterCallback(registeredWith_, type_, 0, 0, nullptr, nullptr);
}

std::uint16_t TNuboCallback::Call(std::uint16_t, std::uintptr_t Data, void* Buffer) {
  try {
    // Exceptions from the method end here with the default answer, so none unwinds into the
    // engine.
    return reinterpret_cast<TNuboCallback*>(Data)->method_(Buffer);
  } catch (...) {
    return ORVEX_CB_DEFAULT;
  }
}

TSession& Session() {
  // Created on first use and destroyed at program exit; the pointer is const, so the session is
  // never replaced.
  static const std::unique_ptr<TSession> session = std::make_unique<TSession>(nullptr);
  return *session;
}

}  // namespace fw

