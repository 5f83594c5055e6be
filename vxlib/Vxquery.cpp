/*
 * Provides query, stored-procedure and QBE datasets that share mask and filter support, plus a way
 * to keep an answer cursor as a table. TvxQBE holds its QBE text and a parallel list of parameter
 * names and values. OpenCursor calls CreateHandle ahead of the base open and stashes the cursor in
 * MadeAhead_, and the next CreateHandle call while MadeAheadSet_ is set hands that cursor back
 * once. PerformQuery replaces "~Name" references in a copy of the text, then prepares and executes
 * it through the engine. vxSaveAnswerTable resolves ":alias:file" names, then either copies the
 * cursor or keeps the answer in place, depending on the devices involved.
 */
#include "Vxquery.h"

#include <sys/stat.h>

#include "Database.h"
#include "Dialogs.h"
#include "Files.h"
#include "Forms.h"
#include "Scope.h"
#include "Text.h"
#include "Vxfilter.h"
#include "Vxtable.h"

using namespace fw;

namespace vx {

namespace {

// Warning texts handed to the base dataset constructors.
constexpr const char* kLiveQueryMessage =
    "Local filtering is not supported on a Live-Query which contains a Where clause in the SQL string. To perform "
    "a local filter on this query, you will need to set its RequestLive property to False.";
constexpr const char* kQBEFilterMessage = "Local Filtering is not supported on this QBE.";

// The published lists, mask settings and filter events the three share.
template <typename T>
void PublishShared(fw::TClassBuilder<T>& c) {
  c.Property("ControlType", &T::ControlType, &T::SetControlType);
  c.Property("LookupFields", &T::LookupFields, &T::SetLookupFields);
  c.Property("LookupLinks", &T::LookupLinks, &T::SetLookupLinks);
  c.Property("PictureMasks", &T::PictureMasks, &T::SetPictureMasks);
  c.Member("OnInvalidValue", static_cast<TvxInvalidValueEvent T::*>(&T::OnInvalidValue));
  c.Property("OnFilter", &T::OnFilter, &T::SetOnFilter);
  c.Member("OnFilterEscape", static_cast<fw::TDataSetNotifyEvent T::*>(&T::OnFilterEscape));
  c.Property("OnFilterOptions", &T::OnFilterOptions, &T::SetOnFilterOptions)
      .Default(TvxOnFilterOptions{ofoEnabled, ofoShowHourGlass}.ToBits());
}

}  // namespace

FW_PUBLISH(TvxQuery) {
  PublishShared(c);
  c.Property("ValidateWithMask", &TvxQuery::ValidateWithMask, &TvxQuery::SetValidateWithMask).Default(1);
}

FW_PUBLISH(TvxStoredProc) {
  PublishShared(c);
  c.Property("ValidateWithMask", &TvxStoredProc::ValidateWithMask, &TvxStoredProc::SetValidateWithMask).Default(1);
}

FW_PUBLISH(TvxQBE) {
  PublishShared(c);
  c.Property("QBE", &TvxQBE::QBE, &TvxQBE::SetQBE);
  c.Property("AnswerTable", &TvxQBE::AnswerTable, &TvxQBE::SetAnswerTable);
  c.Property("AuxiliaryTables", &TvxQBE::AuxiliaryTables, &TvxQBE::SetAuxiliaryTables).Default(1);
  c.Property("BlankAsZero", &TvxQBE::BlankAsZero, &TvxQBE::SetBlankAsZero).Default(1);
  c.Property("UpdateObject", &TvxQBE::UpdateObject, &TvxQBE::SetUpdateObject);
}

// ---------------------------------------------------------------- shared parts

TvxFieldLists::TvxFieldLists()
    : lookupFields_(std::make_unique<TStringList>()),
      lookupLinks_(std::make_unique<TStringList>()),
      controlType_(std::make_unique<TStringList>()),
      pictureMasks_(std::make_unique<TStringList>()) {}

void TvxCallbackFilter::Apply(TDBDataSet* DataSet, bool Assigned) {
  // A closed dataset gets its callback when it opens.
  if (!DataSet->Active()) return;
  // The callback is installed or removed on the dataset's cursor, and handle_ is passed along for
  // the engine call to use. A failed call shows the warning text.
  if (!vxSetFilterFunction(Assigned ? vxRecordFilterCallback(withOptions_) : nullptr, DataSet, handle_))
    MessageDlg(noHandleMessage_, mtWarning, {mbOK}, 0);
}

void TvxCallbackFilter::Opened(TDBDataSet* DataSet, bool Assigned) {
  handle_ = 0;  // the old cursor took its filter with it
  if (Assigned) Apply(DataSet, true);
}

// ---------------------------------------------------------------- TvxQuery

TvxQuery::TvxQuery(TComponent* AOwner) : TvxMaskedDataSet(AOwner, true, kLiveQueryMessage) {}

bool TvxQuery::SaveAnswerTable(const std::string& Name) { return vxSaveAnswerTable(this, Handle(), Name); }
bool TvxQuery::SetLookupField(TField* Field) { return vxSetLookupField(this, Field); }

// MapsToIndex takes a case-insensitive flag, so the caller's flag is inverted.
bool TvxQuery::isValidIndexField(const std::string& FieldName, bool CaseSensitive) {
  return MapsToIndex(FieldName, !CaseSensitive);
}

// ---------------------------------------------------------------- TvxStoredProc

// The stored procedure's callback tests every record: no hourglass, no Escape.
TvxStoredProc::TvxStoredProc(TComponent* AOwner) : TvxMaskedDataSet(AOwner, false, kLiveQueryMessage) {}

// ---------------------------------------------------------------- TvxQBE

TvxQBE::TvxQBE(TComponent* AOwner)
    : TvxFilteredDataSet(AOwner, true, kQBEFilterMessage),
      QBE_(std::make_unique<TStringList>()),
      ParamNames_(std::make_unique<TStringList>()),
      ParamValues_(std::make_unique<TStringList>()) {}

void TvxQBE::SetQBE(TStrings* Value) {
  // A new text takes effect at once on an open QBE, because the dataset is closed and reopened.
  QBE_->Assign(Value);
  if (!Active()) return;
  Close();
  Open();
}

void TvxQBE::SetUpdateObject(TComponent* Value) {
  if (UpdateObject_ == Value) return;
  // Free notification moves from the old object to the new one, so Notification clears the pointer
  // if the object is destroyed.
  if (UpdateObject_) UpdateObject_->RemoveFreeNotification(this);
  UpdateObject_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TvxQBE::Notification(TComponent* AComponent, TOperation Operation) {
  TDBDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == UpdateObject_) UpdateObject_ = nullptr;
}

void TvxQBE::ClearParams() {
  ParamNames_->Clear();
  ParamValues_->Clear();
}

std::string TvxQBE::GetParam(const std::string& Name) const {
  const int i = ParamNames_->IndexOf(Name);
  // Names and values are parallel lists by index; an unknown name gives an empty string.
  return i < 0 ? std::string() : ParamValues_->Strings(i);
}

void TvxQBE::SetParam(const std::string& Name, const std::string& Value) {
  const int i = ParamNames_->IndexOf(Name);
  // An existing name has its value replaced; a new name is appended to both lists so the indexes
  // stay aligned.
  if (i >= 0) {
    ParamValues_->SetStrings(i, Value);
    return;
  }
  ParamNames_->Add(Name);
  ParamValues_->Add(Value);
}

bool TvxQBE::SaveAnswerTable(const std::string& Name) { return vxSaveAnswerTable(this, Handle(), Name); }

namespace {

bool IsReferenceChar(char C) {
  return C == '#' || C == '_' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Line with each "~Name" (the name without regard to case) replaced by
// Value; the search goes on after the value put in, which may itself hold
// a reference.
void PutParam(std::string& Line, const std::string& Name, const std::string& Value) {
  // Only the Name.size() characters after '~' are compared. With the line "x ~Cust y", the name
  // "cust" and the value "12", the result is "x 12 y".
  const std::string lowerName = AnsiLowerCase(Name);
  std::size_t from = 0;
  while ((from = Line.find('~', from)) != std::string::npos) {
    if (AnsiLowerCase(Line.substr(from + 1, Name.size())) != lowerName) {
      ++from;
      continue;
    }
    Line.replace(from, Name.size() + 1, Value);
    from += Value.size();
  }
}

// Every reference left, a parameter never set, becomes one blank.
void BlankUnsetParams(std::string& Line) {
  std::size_t from = 0;
  while ((from = Line.find('~', from)) != std::string::npos) {
    std::size_t end = from + 1;
    while (end < Line.size() && IsReferenceChar(Line[end])) ++end;
    // The reference, including its '~', becomes one blank: "a ~x1 b" turns into "a   b". A '~'
    // followed by no reference characters is also replaced by a single blank.
    Line.replace(from, end - from, " ");
    ++from;
  }
}

}  // namespace

OrvexResult TvxQBE::PerformQuery(hOrvexCursor& Cursor) {
  // The handle is zeroed first, so any failure path leaves no stale cursor.
  Cursor = 0;
  // The stored values stay as the user gave them: each run converts a copy.
  auto lines = std::make_unique<TStringList>();
  lines->Assign(QBE_.get());
  for (int i = 0; i < lines->Count(); ++i) {
    std::string line = lines->Strings(i);
    // Lines without a '~' are kept as they are.
    if (line.find('~') == std::string::npos) continue;
    // Parameters are applied from the last added to the first.
    for (int p = ParamNames_->Count() - 1; p >= 0; --p)
      PutParam(line, ParamNames_->Strings(p), Translate(ParamValues_->Strings(p), true));
    BlankUnsetParams(line);
    lines->SetStrings(i, line);
  }
  const std::string text = vxGetQueryText(lines.get(), false);

  hNuboStmt stmt = 0;
  Check(NuboQAlloc(DBHandle(), qrylangQBE, &stmt));
  // The statement is freed when this function returns, whether it succeeds or throws.
  TScopeExit release([&stmt] { Check(NuboQFree(&stmt)); });
  THourGlassScope hourGlass;
  Check(NuboSetProp(stmt, stmtAUXTBLS, AuxiliaryTables_ ? 1 : 0));
  // The blanks property is set only when enabled; the auxiliary-tables property is always set to 0
  // or 1.
  if (BlankAsZero_) Check(NuboSetProp(stmt, stmtBLANKS, 1));
  OrvexResult result = NuboQPrepare(stmt, text.c_str());
  // Execution runs only after a successful prepare. The result is returned unchecked so the caller
  // can handle password errors itself.
  if (result == ORVEX_OK) result = NuboQExec(stmt, &Cursor);
  return result;
}

hOrvexCursor TvxQBE::CreateHandle() {
  // A stashed cursor is used only once; the flag is cleared before it is returned.
  if (MadeAheadSet_) {
    MadeAheadSet_ = false;
    return MadeAhead_;
  }
  NoAnswer_ = false;
  RunError_.clear();
  // With no text, or an empty first line, the base class's handle is used.
  if (QBE_->Count() == 0 || QBE_->Strings(0).empty()) return TDBDataSet::CreateHandle();
  for (;;) {
    hOrvexCursor cursor = 0;
    OrvexResult result = ORVEX_OK;
    try {
      result = PerformQuery(cursor);
      if (result >= ORVEX_ERR_PASSWORD && result <= ORVEX_ERR_PASSWORDFIELD) {
        // On a password error the session is asked for a password and the query runs again. If the
        // request is declined, 0 is returned with no error text.
        if (DBSession()->GetPassword()) continue;
        return 0;
      }
      Check(result);
    } catch (const EDatabaseError& e) {
      // The error text is kept for OpenCursor, which raises it as a database error.
      RunError_ = e.Message();
      return 0;
    }
    if (!cursor) {
      // A run that succeeds without producing a cursor sets NoAnswer_, and OpenCursor then stops
      // without opening.
      NoAnswer_ = true;
      return 0;
    }
    // The answer is kept only when AnswerTable_ names a table, since an empty name returns false
    // at once. The result of that call is not used.
    vxSaveAnswerTable(this, cursor, AnswerTable_);
    return cursor;
  }
}

void TvxQBE::OpenCursor(bool InfoQuery) {
  SetDBFlag(dbfOpened, true);
  MadeAhead_ = CreateHandle();
  if (NoAnswer_) return;
  // A zero handle with no error text, as after a declined password, still goes on to the base
  // open.
  if (!MadeAhead_ && !RunError_.empty()) DatabaseError("Error creating cursor handle: " + RunError_, this);
  MadeAheadSet_ = true;
  // The stash flag is cleared after the base open, whether that open succeeds or throws.
  TScopeExit clear([this] { MadeAheadSet_ = false; });
  TDBDataSet::OpenCursor(InfoQuery);
}

// ---------------------------------------------------------------- answers kept as tables

std::string vxGetAlias(const std::string& Alias) {
  // Reads the configuration entries of the alias's database information and returns the entry
  // named "path", compared without regard to case. An alias with no entries gives an empty string.
  const std::string path = "\\Databases\\" + Alias + "\\db info";
  hOrvexCursor list = 0;
  const OrvexResult r = NuboOpenCfgInfoList(0, 1, 0, path.c_str(), &list);
  if (r == ORVEX_ERR_NOENTRIES) return {};
  Check(r);
  TScopeExit close([&list] { NuboCloseCursor(&list); });
  OrvexCfgDesc desc{};
  while (NuboGetNextRecord(list, 0, &desc, nullptr) == ORVEX_OK)
    if (AnsiLowerCase(desc.name) == "path") return desc.value;
  return {};
}

namespace {

// The device of the file system a directory lies on; -1 when it cannot be read.
long long DeviceOf(const std::string& Directory) {
  struct stat st {};
  if (Directory.empty() || ::stat(Directory.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_dev);
}

// The directory a table name lies in: its own, or the database's for a bare name.
std::string DirectoryOf(const TDBDataSet* DataSet, const std::string& Name) {
  // A name starting with '/' gives its own directory; a bare name lies in the database's
  // directory, or in "." when no database is named.
  if (!Name.empty() && Name[0] == '/') return ExtractFilePath(Name);
  const std::string base = DataSet->DatabaseName().empty() ? "." : DataSet->DatabaseName();
  return ExtractFilePath(IncludeTrailingPathDelimiter(base) + Name);
}

}  // namespace

bool vxSaveAnswerTable(TDBDataSet* DataSet, hOrvexCursor Cursor, const std::string& AName) {
  if (AName.empty()) return false;
  std::string name = AName;
  // In the ":alias:file" form, an alias path of "/data" makes ":work:ans" into "/data/ans",
  // ":work:/ans" also into "/data/ans", and ":work" into "/data/".
  if (name[0] == ':') {
    const std::string rest = name.substr(1);
    const std::size_t colon = rest.find(':');
    const std::string alias = colon == std::string::npos ? rest : rest.substr(0, colon);
    const std::string file = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    const std::string directory = vxGetAlias(alias);
    if (directory.empty()) {
      MessageDlg("Invalid Alias in QBE", mtError, {mbOK}, 0);
      return false;
    }
    name = directory.back() != '/' && (file.empty() || file[0] != '/') ? directory + "/" + file : directory + file;
  }
  try {
    // The session's private directory is used, or the current directory when none is set.
    const std::string privateDir =
        DataSet->DBSession()->PrivateDir().empty() ? GetCurrentDir() : DataSet->DBSession()->PrivateDir();
    const long long device = DeviceOf(DirectoryOf(DataSet, name));
    // A target on another device than the private directory gets a copy of the cursor, replacing
    // any table already there. A device that cannot be read (-1) takes the keep path instead.
    if (device != -1 && device != DeviceOf(privateDir)) {
      // The cursor is rewound so that the whole answer is copied.
      Check(NuboSetToBegin(Cursor));
      NuboDeleteTable(DataSet->DBHandle(), name.c_str(), "KALMURE");  // none there is as good
      Check(NuboCopyCursor(Cursor, name.c_str(), "KALMURE", ORVEX_COPY_REPLACE));
      return true;
    }
    // Otherwise the answer is kept as a table; a failure shows the engine's error text together
    // with the name.
    const OrvexResult r = NuboQKeepAsTable(Cursor, name.c_str(), -1);
    if (r != ORVEX_OK) {
      ShowMessage(NuboErrorText(r) + "(" + name + ")");
      return false;
    }
    return NuboQFinishKeep(Cursor) == ORVEX_OK;
  } catch (const Exception&) {
    MessageDlg("Unable to create answer table " + name, mtWarning, {mbOK}, 0);
    return false;
  }
}

}  // namespace vx
