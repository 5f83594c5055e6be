/*
 * Reads and writes a dataset's settings through properties looked up by name at run time, so any
 * dataset class that has PictureMasks, ControlType, LookupFields or LookupLinks string lists can
 * use these helpers. Selected and picture-mask lines split their tokens on tabs; control and
 * lookup lines split them on ";". The helpers here parse and edit those lines, and keep
 * LookupFields and LookupLinks paired by line index. Lookup fields are filled from hidden
 * read-only tables cached on the dataset, each matched by database, table and link line. Record
 * filtering runs OnFilter from an engine callback and reads the values of the record under test
 * straight from the engine's record buffer. Search, index, key, help and drawing helpers for the
 * controls make up the rest.
 */
#include "Vxcommon.h"

#include <array>
#include <cstring>

#include "Bitmap.h"
#include "Controls.h"
#include "Database.h"
#include "DateTime.h"
#include "Dialogs.h"
#include "Files.h"
#include "Forms.h"
#include "MessageService.h"
#include "Registry.h"
#include "Scope.h"
#include "Text.h"
#include "Vxintl.h"
#include "Vxlocate.h"
#include "Vxstr.h"
#include "Vxsystem.h"
#include "Vxtable.h"

using namespace fw;

namespace vx {

namespace {

// ControlParameters keeps at most this many characters of what follows the second ";".
constexpr int kMaxControlParameters = 255;

// Every by-name reader starts here. A null object has no property, so each caller falls back to
// its empty answer.
const TPropInfo* Prop(const TObject* Object, std::string_view Name) {
  return Object ? GetPropInfo(Object, Name) : nullptr;
}

// Gives the list only when the property is class-typed and holds a TStrings. A missing property,
// another kind or a null value all give nullptr, which callers take to mean that the dataset has
// no such list.
TStrings* ListProp(const TObject* Object, std::string_view Name) {
  const TPropInfo* p = Prop(Object, Name);
  if (!p || p->Kind != tkClass) return nullptr;
  TObject* o = GetObjectProp(Object, p);
  return o && o->InheritsFrom(TStrings::StaticClass()) ? static_cast<TStrings*>(o) : nullptr;
}

// Token Index (from 1) of Line, the tokens separated by Sep; empty past the last.
std::string Token(const std::string& Line, const std::string& Sep, int Index) {
  // strGetToken takes the token at pos and moves pos past it; pos drops below 1 once the last
  // token is taken. So for "a;b;c", Index 2 gives "b" and Index 4 gives an empty string. Index 0
  // also gives an empty string, without any call.
  int pos = 1;
  std::string token;
  for (int i = 1; i <= Index; ++i) {
    if (pos < 1) return {};
    strGetToken(Line, Sep, pos, token);
  }
  return token;
}

// Counts calls until pos drops below 1, so even a line with no separator counts 1.
// "City;LookupCombo;CityLookup" gives 3.
int TokenCount(const std::string& Line, const std::string& Sep) {
  int pos = 1, n = 0;
  std::string token;
  while (pos >= 1) {
    strGetToken(Line, Sep, pos, token);
    ++n;
  }
  return n;
}

// What follows the second ";" of a ControlType line; empty without one.
std::string ControlParameters(const std::string& Line) {
  // Skips two tokens; pos then indexes the decoded characters of the line.
  // "Attending;CheckBox;Y;N" gives "Y;N": the later separators are kept, and at most 255
  // characters are copied.
  int pos = 1;
  std::string token;
  strGetToken(Line, ";", pos, token);
  if (pos >= 1) strGetToken(Line, ";", pos, token);
  if (pos < 1) return {};
  return CharsToUtf8(Copy(Utf8ToChars(Line), pos, kMaxControlParameters));
}

std::string Line(const TStrings* List, int Index) { return List->Strings(Index); }

// The PictureMasks line of FieldName (without regard to case); -1 when none.
int PictureLine(const TStrings* List, const std::string& FieldName) {
  // Names are compared without regard to case, and the first matching line wins.
  for (int i = 0; i < List->Count(); ++i)
    if (AnsiSameText(Token(Line(List, i), "\t", 1), FieldName)) return i;
  return -1;
}

// Only "T" is read back as true, so any other letter in that column reads as false.
const char* Flag(bool Value) { return Value ? "T" : "F"; }

// Checks by class name through the parent chain. A control outside TCustomEdit's line never has
// its data properties read or written by the helpers below.
bool IsEditDescendant(const TObject* Control) {
  return Control && vxIsClass(Control->ClassType(), "TCustomEdit");
}

// The LookupFields line of FieldName (first token exactly equal); -1 when none.
int LookupLine(const TDataSet* DataSet, const std::string& FieldName) {
  // The match is case-sensitive, unlike PictureLine, and the first matching line wins.
  const TStrings* fields = vxGetLookupFields(DataSet);
  if (!fields) return -1;
  for (int i = 0; i < fields->Count(); ++i)
    if (Token(Line(fields, i), ";", 1) == FieldName) return i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- properties by name

TStrings* vxGetPictureMasks(const TDataSet* DataSet) { return ListProp(DataSet, "PictureMasks"); }
// Each of these gives nullptr for a null dataset or for one that lacks that list property.
TStrings* vxGetControlType(const TDataSet* DataSet) { return ListProp(DataSet, "ControlType"); }
TStrings* vxGetLookupFields(const TDataSet* DataSet) { return ListProp(DataSet, "LookupFields"); }
TStrings* vxGetLookupLinks(const TDataSet* DataSet) { return ListProp(DataSet, "LookupLinks"); }

// Only a property of the boolean enumeration counts; an ordinal property of another type with this
// name reads as false.
bool vxGetValidateWithMask(const TDataSet* DataSet) {
  const TPropInfo* p = Prop(DataSet, "ValidateWithMask");
  return p && p->EnumType == BooleanEnumInfo() && GetOrdProp(DataSet, p) != 0;
}

// Empty for a null dataset; otherwise whatever GetEventProp finds under the name OnInvalidValue.
TvxInvalidValueEvent vxGetOnInvalidValue(const TDataSet* DataSet) {
  if (!DataSet) return {};
  return GetEventProp<void(TDataSet*, TField*)>(DataSet, "OnInvalidValue");
}

// Empty unless the property exists and is of string kind.
std::string vxGetDatabaseName(const TDataSet* DataSet) {
  const TPropInfo* p = Prop(DataSet, "DatabaseName");
  return p && p->Kind == tkString ? GetStrProp(DataSet, p) : std::string();
}

// Gives "?" for anything whose class, or a parent of it, is not named TvxTable. Such a table's
// TableName is then read without a kind check.
std::string vxGetTableName(const TDataSet* DataSet) {
  if (!DataSet || !vxIsClass(DataSet->ClassType(), "TvxTable")) return "?";
  return GetStrProp(DataSet, "TableName");
}

// Writes nothing and returns false unless the control is an edit descendant with a class-typed
// DataSource property that has a setter. The result tells the caller whether the link was made.
bool vxSetControlDataSource(TComponent* Control, TComponent* DataSource) {
  const TPropInfo* p = IsEditDescendant(Control) ? Prop(Control, "DataSource") : nullptr;
  if (!p || p->Kind != tkClass || !p->HasSetter) return false;
  SetObjectProp(Control, p, DataSource);
  return true;
}

// Same rules as vxSetControlDataSource, but for a string DataField with a setter.
bool vxSetControlDataField(TComponent* Control, const std::string& Name) {
  const TPropInfo* p = IsEditDescendant(Control) ? Prop(Control, "DataField") : nullptr;
  if (!p || p->Kind != tkString || !p->HasSetter) return false;
  SetStrProp(Control, p, Name);
  return true;
}

// Empty for a control that is not an edit, or one that lacks a string DataField.
std::string vxGetControlDataField(const TComponent* Control) {
  const TPropInfo* p = IsEditDescendant(Control) ? Prop(Control, "DataField") : nullptr;
  return p && p->Kind == tkString ? GetStrProp(Control, p) : std::string();
}

// Unlike the setter, this reads any component with a class-typed DataSource, edit or not. A value
// that is not a TComponent gives nullptr.
TComponent* vxGetControlDataSource(const TComponent* Component) {
  const TPropInfo* p = Prop(Component, "DataSource");
  if (!p || p->Kind != tkClass) return nullptr;
  TObject* o = GetObjectProp(Component, p);
  return o && o->InheritsFrom(TComponent::StaticClass()) ? static_cast<TComponent*>(o) : nullptr;
}

// ---------------------------------------------------------------- class and field tests

bool vxIsClass(TClass ClassType, const std::string& Name) {
  // Compares names with vxEqualStr from the class itself up through each parent. So a class
  // derived from TvxTable also answers true for "TvxTable", and this file never needs that class's
  // declaration.
  for (TClass c = ClassType; c; c = c->Parent)
    if (vxEqualStr(c->Name, Name)) return true;
  return false;
}

// Any of the five class names (or a class derived from one) counts. Failing those, any dataset
// that has a ControlType list counts too.
bool vxDataSet(const TDataSet* DataSet) {
  if (!DataSet) return false;
  for (const char* name : {"TvxTable", "TvxQuery", "TvxQBE", "TvxStoredProc", "TvxClientDataSet"})
    if (vxIsClass(DataSet->ClassType(), name)) return true;
  return vxGetControlType(DataSet) != nullptr;
}

// True only for a TvxTable with at least one index field; every other dataset gives false.
bool vxHasIndex(const TDataSet* DataSet) {
  const auto* t = dynamic_cast<const TvxTable*>(DataSet);
  return t && t->IndexFieldCount() > 0;
}

// True only for a TvxTable whose Query list has lines.
bool vxIsTableQuery(const TDataSet* DataSet) {
  const auto* t = dynamic_cast<const TvxTable*>(DataSet);
  return t && t->Query()->Count() > 0;
}

bool vxDataSetIsValidField(const TDataSet* DataSet, const std::string& Name) {
  return DataSet && DataSet->FindField(Name) != nullptr;
}

// Field must not be null. A calculated or lookup field has no stored value of its own.
bool vxisNonPhysicalField(const TField* Field) { return Field->Calculated() || Field->Lookup(); }

// False for a field without a dataset. Otherwise true for calculated and lookup fields, and for
// every field of a dataset whose class is neither named TNuboDataSet nor derived from it.
bool vxisNonNuboField(const TField* Field) {
  if (!Field->DataSet()) return false;
  return vxisNonPhysicalField(Field) || !vxIsClass(Field->DataSet()->ClassType(), "TNuboDataSet");
}

// Byte types, blobs and graphics are refused; memos are not excluded here.
bool vxValidFilterableFieldType(TFieldType FieldType) {
  return FieldType != ftBytes && FieldType != ftVarBytes && FieldType != ftBlob && FieldType != ftGraphic;
}

// The control types whose parameters name a control; vxDataSetRemoveObsoleteControls checks only
// lines of these types.
bool isVXEditControl(const std::string& ControlType) {
  return vxEqualStr(ControlType, "CustomEdit") || vxEqualStr(ControlType, "LookupCombo") ||
         vxEqualStr(ControlType, "Combo");
}

// ---------------------------------------------------------------- Selected lines

void vxDataSetUpdateSelected(TDataSet* DataSet, TStrings* List) {
  // Writes one "Name\tWidth\tLabel" line for each visible field, in the dataset's field order. A
  // line of the form "Name\t18\tGuest~name" has this shape.
  List->Clear();
  for (int i = 0; i < DataSet->FieldCount(); ++i) {
    TField* f = DataSet->Fields(i);
    if (f->Visible())
      List->Add(f->FieldName() + "\t" + IntToStr(f->DisplayWidth()) + "\t" + f->DisplayLabel());
  }
}

// The reverse of vxDataSetUpdateSelected: the lines decide which fields show, in what order, with
// what width and label.
void vxDataSetUpdateFieldProperties(TDataSet* DataSet, const TStrings* List) {
  DataSet->DisableControls();
  // A bad width raises; the controls must not stay disabled for it.
  TScopeExit enable([DataSet] { DataSet->EnableControls(); });
  // Every field is hidden first. A field without a line stays hidden, and a null List leaves all
  // of them hidden.
  for (int i = 0; i < DataSet->FieldCount(); ++i) DataSet->Fields(i)->SetVisible(false);
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    const std::string line = Line(List, i);
    // A line naming no field is skipped, but its place still counts, because SetIndex takes the
    // line number. Fields are moved to their lines' positions in line order.
    TField* f = DataSet->FindField(Token(line, "\t", 1));
    if (!f) continue;
    f->SetDisplayWidth(StrToInt(Token(line, "\t", 2)));
    f->SetDisplayLabel(Token(line, "\t", 3));
    f->SetIndex(i);
    f->SetVisible(true);
  }
}

// Index is written only on a match; when the result is false it keeps the caller's value.
bool vxFindSelected(const TStrings* List, const std::string& FieldName, int& Index) {
  if (!List) return false;
  for (int i = 0; i < List->Count(); ++i) {
    if (AnsiSameText(Token(Line(List, i), "\t", 1), FieldName)) {
      Index = i;
      return true;
    }
  }
  return false;
}

std::string vxGetFieldNameFromTitle(const TDataSet* DataSet, const std::string& Title) {
  // Tildes count as spaces on both sides, so the title "Guest name" finds the field labelled
  // "Guest~name". The first field whose label matches wins; no match gives an empty string.
  const std::string title = strReplaceChar(Title, U'~', U' ');
  for (int i = 0; i < DataSet->FieldCount(); ++i) {
    TField* f = DataSet->Fields(i);
    if (strReplaceChar(f->DisplayLabel(), U'~', U' ') == title) return f->FieldName();
  }
  return {};
}

// Compares whole lines without regard to case; gives -1 when no line matches.
int vxGetListIndex(const TStrings* List, const std::string& Text) {
  for (int i = 0; i < List->Count(); ++i)
    if (AnsiSameText(Line(List, i), Text)) return i;
  return -1;
}

// ---------------------------------------------------------------- ControlType lines

void vxDataSet_GetControl(const TDataSet* DataSet, const std::string& FieldName, std::string& ControlType,
                          std::string& Parameters) {
  // Both outputs are cleared first. A dataset without the list, or without a line for the field,
  // therefore gives two empty strings.
  ControlType.clear();
  Parameters.clear();
  const TStrings* list = vxGetControlType(DataSet);
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    const std::string line = Line(list, i);
    // Matches the name exactly, case included, and never breaks out of the loop: when several
    // lines name the field, the last one wins.
    if (Token(line, ";", 1) != FieldName) continue;
    ControlType = Token(line, ";", 2);
    Parameters = ControlParameters(line);
  }
}

void vxDataSet_SetControl(TDataSet* DataSet, const std::string& FieldName, const std::string& ControlType,
                          const std::string& Parameters) {
  TStrings* list = vxGetControlType(DataSet);
  if (!list) return;
  // Unlike the getter, this matches the name without regard to case and changes only the first
  // matching line.
  for (int i = 0; i < list->Count(); ++i) {
    const std::string stored = Token(Line(list, i), ";", 1);
    if (!AnsiSameText(stored, FieldName)) continue;
    // An empty type, or "field", deletes the line instead of storing one. Any other type rewrites
    // the line and keeps the name's stored spelling.
    if (ControlType.empty() || vxEqualStr(ControlType, "field"))
      list->Delete(i);
    else
      list->SetStrings(i, stored + ";" + ControlType + ";" + Parameters);
    return;
  }
  // Reached only when no line names the field, case aside; the new line is appended at the end.
  list->Add(FieldName + ";" + ControlType + ";" + Parameters);
}

void vxDataSetRemoveObsolete(TDataSet* DataSet, TStrings* LookupFields, TStrings* LookupLinks,
                             TStrings* ControlType) {
  // Runs backwards so that a deletion leaves the indices of lines not yet visited unchanged. Link
  // line i belongs to field line i, so the two are deleted together to keep them paired.
  if (LookupFields) {
    for (int i = LookupFields->Count() - 1; i >= 0; --i) {
      if (vxDataSetIsValidField(DataSet, Token(Line(LookupFields, i), ";", 1))) continue;
      LookupFields->Delete(i);
      if (LookupLinks && i < LookupLinks->Count()) LookupLinks->Delete(i);
    }
  }
  // ControlType lines do not depend on each other; each one naming a missing field is dropped.
  if (ControlType) {
    for (int i = ControlType->Count() - 1; i >= 0; --i)
      if (!vxDataSetIsValidField(DataSet, Token(Line(ControlType, i), ";", 1))) ControlType->Delete(i);
  }
}

bool vxDataSetRemoveObsoleteControls(TComponent* Form, TDataSet* DataSet) {
  // Outside design time, or for a null form, nothing is removed. Every path returns true.
  if (!Form || !Form->ComponentState().Contains(csDesigning)) return true;
  TStrings* list = vxGetControlType(DataSet);
  if (!list) return true;
  for (int i = list->Count() - 1; i >= 0; --i) {
    const std::string line = Line(list, i);
    // Lines with fewer than two tokens, or whose type names no control, are kept untouched.
    if (TokenCount(line, ";") < 2 || !isVXEditControl(Token(line, ";", 2))) continue;
    const std::string name = ControlParameters(line);
    // "CityLookup" has no dot, so it is searched on the form. "Data.Lookup" has its part after the
    // last dot searched on the dataset's owner. "Data." has nothing after the dot, so its line
    // stays.
    const int dot = LastDelimiter(".", name);
    // A qualifier with nothing after it names no control to miss.
    const bool named = dot == 0 || !Copy(name, dot + 1).empty();
    if (named && !vxFindNamedControl(Form, DataSet, name)) list->Delete(i);
  }
  return true;
}

// "Attending;CheckBox;Y;N" gives "Attending", "CheckBox" and "Y;N", and returns 4. The token count
// lets a caller tell a two-token line from one with parameters.
int vxControlTypeParts(const std::string& Line, std::string& FieldName, std::string& ControlType,
                       std::string& Parameters) {
  FieldName = Token(Line, ";", 1);
  ControlType = Token(Line, ";", 2);
  Parameters = ControlParameters(Line);
  return TokenCount(Line, ";");
}

// The text before the last dot is never used; only the dataset's owner is searched. A null form or
// a null owner gives nullptr.
TComponent* vxFindNamedControl(const TComponent* Form, const TDataSet* DataSet, const std::string& Name) {
  const int dot = LastDelimiter(".", Name);
  if (dot == 0) return Form ? Form->FindComponent(Name) : nullptr;
  const std::string name = Copy(Name, dot + 1);
  const TComponent* owner = DataSet ? DataSet->Owner() : nullptr;
  return name.empty() || !owner ? nullptr : owner->FindComponent(name);
}

// ---------------------------------------------------------------- LookupFields and LookupLinks

std::string vxDataSetGetLinks(const TDataSet* DataSet, const std::string& FieldName) {
  // Gives the link line at the same index as the field's LookupFields line. It is empty when
  // either list is missing, no line names the field, or the links list is too short.
  const TStrings* links = vxGetLookupLinks(DataSet);
  const int i = LookupLine(DataSet, FieldName);
  if (!links || i < 0 || i >= links->Count()) return {};
  return Line(links, i);
}

// The display field is the fourth token of the field's line; the result is empty when no line
// names the field.
std::string vxDataSetGetDisplayField(const TDataSet* DataSet, const std::string& FieldName) {
  const int i = LookupLine(DataSet, FieldName);
  return i < 0 ? std::string() : Token(Line(vxGetLookupFields(DataSet), i), ";", 4);
}

void vxDataSet_SetLookupLink(TDataSet* DataSet, const std::string& FieldName, const std::string& DatabaseName,
                             const std::string& TableName, const std::string& DisplayField,
                             const std::string& IndexFields, const std::string& Links, const std::string& Flag) {
  TStrings* fields = vxGetLookupFields(DataSet);
  TStrings* links = vxGetLookupLinks(DataSet);
  // For example, the arguments "City", "DB", "Cities.db", "Name", "Name" and "Y" store
  // "City;DB;Cities.db;Name;;Name;Y". TLookupLine reads that as seven tokens: index fields "Name",
  // flag "Y".
  if (!fields) return;
  // Every line for the field goes first, case aside. A call with an empty DatabaseName, TableName,
  // DisplayField or IndexFields therefore only deletes.
  for (int i = fields->Count() - 1; i >= 0; --i) {
    if (!AnsiSameText(Token(Line(fields, i), ";", 1), FieldName)) continue;
    fields->Delete(i);
    if (links && i < links->Count()) links->Delete(i);
  }
  if (DatabaseName.empty() || TableName.empty() || DisplayField.empty() || IndexFields.empty()) return;
  // The display field at token 4, where the readers take it; the index name
  // stays empty, as the index fields choose the index.
  fields->Add(FieldName + ";" + DatabaseName + ";" + TableName + ";" + DisplayField + ";;" + IndexFields + ";" + Flag);
  if (links) {
    // Keep the lists line for line even when the links list fell short.
    while (links->Count() < fields->Count() - 1) links->Add("");
    // With three field lines before this one and one link line, two empty link lines are added.
    // The new link then lands at index 3, beside its field line.
    links->Add(Links);
  }
}

// ---------------------------------------------------------------- lookup fields

namespace {

// Set while a filter lookup moves a table: a lookup nested in it answers nothing.
bool FilterLookupGuard = false;

// The first token is taken before pos is tested, so the result always holds at least one element.
// "CityCode;Code" gives two.
std::vector<std::string> SplitLine(const std::string& Line) {
  std::vector<std::string> parts;
  int pos = 1;
  std::string token;
  while (pos >= 1) {
    strGetToken(Line, ";", pos, token);
    parts.push_back(token);
  }
  return parts;
}

// The master fields of a link line: the first of each pair.
std::vector<std::string> MasterFields(const std::vector<std::string>& Links) {
  // Takes tokens at even positions: "A;X;B;Y" gives A and B. An odd trailing token counts as a
  // master too.
  std::vector<std::string> masters;
  for (std::size_t i = 0; i < Links.size(); i += 2) masters.push_back(Links[i]);
  return masters;
}

// True for an empty list.
bool HasAllFields(const TDataSet* DataSet, const std::vector<std::string>& Names) {
  return std::ranges::all_of(Names, [DataSet](const std::string& n) { return vxDataSetIsValidField(DataSet, n); });
}

// Cuts at the first dot: "Cities.db" gives "Cities", and a name without a dot comes back
// unchanged.
std::string BeforeDot(const std::string& S) {
  const int dot = Pos(".", S);
  return dot > 0 ? Copy(S, 1, dot - 1) : S;
}

// A LookupFields line taken apart.
struct TLookupLine {
  // Padded to at least five tokens, so the accessors up to IndexName never read past the end.
  // IndexFields reads Tokens[5] and so needs a line of six or more tokens.
  explicit TLookupLine(const std::string& Line) : Tokens(SplitLine(Line)) { Tokens.resize(std::max<std::size_t>(Tokens.size(), 5)); }
  std::size_t Count() const { return Tokens.size(); }
  const std::string& FieldName() const { return Tokens[0]; }
  const std::string& DatabaseName() const { return Tokens[1]; }
  // A line ending in the flag "N" names its table without the extension.
  std::string TableName() const {
    return Count() >= 6 && Tokens.back() == "N" ? BeforeDot(Tokens[2]) : Tokens[2];
  }
  const std::string& DisplayField() const { return Tokens[3]; }
  // Up to five tokens name the index; longer lines name its fields (the
  // sixth token of a six-token line is both a field and the flag).
  bool ByIndexName() const { return Count() < 6; }
  const std::string& IndexName() const { return Tokens[4]; }
  // Joins tokens 5 up to the one before the last with ";", leaving out the trailing flag.
  // "City;DB;T;Name;;Code;Sub;N" gives "Code;Sub".
  std::string IndexFields() const {
    std::string fields = Tokens[5];
    for (std::size_t i = 6; i + 1 < Count(); ++i) fields += ";" + Tokens[i];
    return fields;
  }
  std::vector<std::string> Tokens;
};

// Database and table names must match exactly, while the link line is compared without regard to
// case. One cached table therefore serves every line that names the same table through the same
// links.
bool Matches(const TvxTable* Table, const TLookupLine& Line, const std::string& LinkLine) {
  return Table->DatabaseName() == Line.DatabaseName() && Table->TableName() == Line.TableName() &&
         AnsiSameText(Table->LinkLine(), LinkLine);
}

TvxTable* MatchingTable(const std::vector<TvxTable*>& Tables, const TLookupLine& Line, const std::string& LinkLine) {
  for (TvxTable* t : Tables)
    if (Matches(t, Line, LinkLine)) return t;
  return nullptr;
}

// Empty when there is no links list or it is shorter than Index + 1.
std::string LinkLineAt(const TStrings* Links, int Index) {
  return Links && Index < Links->Count() ? Links->Strings(Index) : std::string();
}

// The key values a link line's master fields give, each from Value.
std::vector<Variant> MasterKeys(const std::vector<std::string>& Links,
                                const std::function<std::string(const std::string&)>& Value) {
  // One key per master field, in link order, each taken from Value when the keys are built.
  std::vector<Variant> keys;
  for (const std::string& m : MasterFields(Links)) keys.emplace_back(Value(m));
  return keys;
}

// 2 to 12 link tokens in pairs give 1 to 6 key values; anything else none.
bool PairedLinks(const std::vector<std::string>& Links) {
  // "A;X" gives one key. "A;X;B" is odd and gives none, and so do 14 tokens, too many.
  return Links.size() >= 2 && Links.size() <= 12 && Links.size() % 2 == 0;
}

// Makes and opens the hidden table of a line; nullptr when it cannot open.
TvxTable* OpenLookupTable(TDataSet* DataSet, const TLookupLine& Line) {
  // Owned by DataSet, but held by the unique_ptr until Open succeeds. A throw from any setter or
  // from Open therefore frees the table at once.
  auto table = std::make_unique<TvxTable>(DataSet);
  try {
    table->SetDatabaseName(Line.DatabaseName());
    table->SetTableName(Line.TableName());
    // Lines of up to five tokens name the index; longer ones have FieldsToIndex choose an index
    // from the fields.
    table->SetIndexName(Line.ByIndexName() ? Line.IndexName() : table->FieldsToIndex(Line.IndexFields()));
    table->SetReadOnly(true);
    table->Open();
  } catch (const Exception&) {
    return nullptr;  // tried again at the next record; the table goes with the pointer
  }
  return table.release();
}

}  // namespace

void TvxLookupHost::FreeLookupTables() {
  // Pops the pointer before deleting it, so the vector never holds a freed pointer while the
  // delete runs.
  while (!lookupTables_.empty()) {
    TvxTable* t = lookupTables_.back();
    lookupTables_.pop_back();
    delete t;  // freeing takes it off its owner's list
  }
}

std::vector<TvxTable*>* vxDataSetLookupTables(TDataSet* DataSet) {
  // Only a TvxLookupHost keeps a cache. Any other dataset gives nullptr, and the lookup functions
  // below then answer false or do nothing.
  auto* host = dynamic_cast<TvxLookupHost*>(DataSet);
  return host ? &host->LookupTables() : nullptr;
}

// An unindexed table is searched with vxFindRecord: the text of the first master field is looked
// for in the field named by the second token, and a missing master searches for empty text. An
// indexed table is found with vxFindKey, so "CityCode;Code" gives one key, the CityCode text.
bool vxDoLookupTable(TDataSet* LookupTable, TDataSet* DataSet, const std::vector<std::string>& Links) {
  auto* table = dynamic_cast<TvxTable*>(LookupTable);
  if (!table || Links.empty()) return false;
  if (table->IndexFieldCount() == 0) {
    if (Links.size() < 2) return false;
    const TField* master = DataSet->FindField(Links[0]);
    return table->vxFindRecord(master ? master->Text() : std::string(), Links[1], mtExactMatch, false);
  }
  if (!PairedLinks(Links)) return false;
  return table->vxFindKey(MasterKeys(Links, [DataSet](const std::string& m) { return DataSet->FieldByName(m)->Text(); }));
}

// Runs for each record: each lookup line gets its table, from the cache or newly opened, and its
// field gets the display text of the matching row, or empty text.
void vxDataSetDoOnCalcFields(TDataSet* DataSet, TStrings* LookupFields, TStrings* LookupLinks,
                             std::vector<TvxTable*>& LookupTables) {
  if (!LookupFields) return;
  // Cleared so that each table searches once per record, however many lines share it.
  for (TvxTable* t : LookupTables) t->SetLookedUp(false);
  for (int i = 0; i < LookupFields->Count(); ++i) {
    const TLookupLine line(LookupFields->Strings(i));
    const std::string linkLine = LinkLineAt(LookupLinks, i);
    TvxTable* table = MatchingTable(LookupTables, line, linkLine);
    // A new table takes the line's link line so that later lines can match it. One that cannot
    // open skips the line and is tried again at the next record.
    if (!table) {
      table = OpenLookupTable(DataSet, line);
      if (!table) continue;
      table->SetLookedUp(false);
      table->SetLinkLine(linkLine);
      LookupTables.push_back(table);
    } else if (!table->Active()) {
      try {
        table->Open();
      } catch (const Exception&) {
        continue;
      }
    }
    const std::vector<std::string> links = SplitLine(linkLine);
    TField* field = DataSet->FindField(line.FieldName());
    // A line whose master fields are missing hides its field and ends the whole pass; later lines
    // are not filled for this record.
    if (!HasAllFields(DataSet, MasterFields(links))) {
      if (field) field->SetVisible(false);
      return;
    }
    if (!table->LookedUp()) {
      // The search runs with ExactRangeMode true, and the scope puts the old mode back afterwards.
      TPropertyScope exact(*table, &TvxTable::ExactRangeMode, &TvxTable::SetExactRangeMode, true);
      table->SetFound(vxDoLookupTable(table, DataSet, links));
    }
    if (field) {
      // A row that was not found clears the text. A blob display field gives its whole value
      // through AsString instead of Text.
      if (!table->Found()) {
        field->SetText("");
      } else {
        const TField* display = table->FieldByName(line.DisplayField());
        field->SetText(dynamic_cast<const TBlobField*>(display) ? display->AsString() : display->Text());
      }
    }
    table->SetLookedUp(true);
  }
}

// Writes the field's text back into the lookup table's display column at the row the master keys
// reach; returns whether a row was found.
bool vxSetLookupField(TDataSet* DataSet, TField* Field) {
  if (Field->Lookup()) {
    TDataSet* lookup = Field->LookupDataSet();
    if (!lookup) return false;
    // KeyFields is read through FieldByName as one name, so only a single key field is used here.
    const Variant key = DataSet->FieldByName(Field->KeyFields())->Value();
    auto* table = dynamic_cast<TTable*>(lookup);
    // A TTable is searched on its current index with FindKey; any other dataset uses Locate on
    // LookupKeyFields.
    const bool found = table ? table->FindKey({key}) : lookup->Locate(Field->LookupKeyFields(), key, {});
    if (!found) return false;
    TField* result = lookup->FieldByName(Field->LookupResultField());
    // The result field is written only when it differs. Edit leaves the lookup dataset in edit
    // state, and nothing here posts it.
    if (result->Text() != Field->Text()) {
      lookup->Edit();
      result->SetText(Field->Text());
    }
    return true;
  }
  const TStrings* fields = vxGetLookupFields(DataSet);
  std::vector<TvxTable*>* tables = vxDataSetLookupTables(DataSet);
  if (!fields || !tables) return false;
  const TStrings* linkList = vxGetLookupLinks(DataSet);
  bool found = false;
  for (int i = 0; i < fields->Count(); ++i) {
    const TLookupLine line(fields->Strings(i));
    // Every line for the field is visited, so found reports the last matching line's search.
    if (!AnsiSameText(line.FieldName(), Field->FieldName())) continue;
    const std::string linkLine = LinkLineAt(linkList, i);
    TvxTable* table = MatchingTable(*tables, line, linkLine);
    // Only the calculated-field pass creates cached tables; a line without one stops the loop.
    if (!table) break;
    // OpenLookupTable makes its tables read-only, so a table is reopened as writable before it is
    // edited.
    if (table->ReadOnly()) {
      table->Close();
      table->SetReadOnly(false);
      table->Open();
    }
    {
      TPropertyScope exact(*table, &TvxTable::ExactRangeMode, &TvxTable::SetExactRangeMode, true);
      found = vxDoLookupTable(table, DataSet, SplitLine(linkLine));
    }
    if (!found) continue;
    TField* display = table->FieldByName(line.DisplayField());
    if (display->Text() != Field->Text()) {
      table->Edit();
      display->SetText(Field->Text());
    }
  }
  return found;
}

bool vxDataSetSyncLookupTable(TDataSet* DataSet, TDataSet* LookupTable, const std::string& FieldName,
                              std::string& MasterField) {
  auto* table = dynamic_cast<TvxTable*>(LookupTable);
  if (!table) return false;
  TStrings* fields = vxGetLookupFields(DataSet);
  TStrings* linkList = vxGetLookupLinks(DataSet);
  // First removes lines naming missing fields from all three lists, so this call may change the
  // dataset's settings.
  vxDataSetRemoveObsolete(DataSet, fields, linkList, vxGetControlType(DataSet));
  if (!fields) return false;
  for (int i = 0; i < fields->Count(); ++i) {
    const TLookupLine line(fields->Strings(i));
    if (!AnsiSameText(line.FieldName(), FieldName)) continue;
    // The given table is reindexed only when its name and the line's table name match, ignoring
    // extension and case.
    if (AnsiSameText(BeforeDot(table->TableName()), BeforeDot(line.Tokens[2]))) {
      if (line.ByIndexName()) {
        if (table->IndexName() != line.IndexName()) table->SetIndexName(line.IndexName());
      } else {
        // IgnoreMaster stays true while the index changes and goes back to its old value
        // afterwards.
        TPropertyScope ignore(*table, &TvxTable::IgnoreMaster, &TvxTable::SetIgnoreMaster, true);
        table->SetToIndexContainingField(line.IndexFields());
      }
    }
    const std::vector<std::string> links = SplitLine(LinkLineAt(linkList, i));
    if (!HasAllFields(DataSet, MasterFields(links))) {
      if (TField* f = DataSet->FindField(FieldName)) f->SetVisible(false);
      return false;
    }
    const bool result = vxDoLookupTable(table, DataSet, links);
    // SplitLine gives at least one token, so links[0] exists; it names the first master field.
    MasterField = links[0];
    return result;
  }
  return false;
}

bool vxDataSetLookupDisplayField(TField* Field, std::string& Value, TField*& LookupField) {
  // LookupField starts as the field itself and changes only when a cached table matches.
  LookupField = Field;
  TDataSet* dataSet = Field->DataSet();
  std::vector<TvxTable*>* tables = vxDataSetLookupTables(dataSet);
  if (!tables) return false;
  std::string databaseName = vxGetDatabaseName(dataSet), tableName, displayField, linkLine;
  const int i = LookupLine(dataSet, Field->FieldName());
  if (i >= 0) {
    const TLookupLine line(Line(vxGetLookupFields(dataSet), i));
    // Only lines of more than four tokens supply the table, display field and link line. Otherwise
    // tableName stays empty, and only a cached table with no name and no link line could match.
    if (SplitLine(Line(vxGetLookupFields(dataSet), i)).size() > 4) {
      databaseName = line.DatabaseName();
      tableName = line.TableName();
      displayField = line.DisplayField();
      linkLine = LinkLineAt(vxGetLookupLinks(dataSet), i);
    }
  }
  for (TvxTable* t : *tables) {
    if (t->DatabaseName() != databaseName || t->TableName() != tableName || !AnsiSameText(t->LinkLine(), linkLine))
      continue;
    LookupField = t->FieldByName(displayField);
    // Only the first link token's master is read, and its text is the single key for vxFindKey.
    const TField* master = dataSet->FindField(SplitLine(linkLine)[0]);
    Value = master ? master->Text() : std::string();
    return t->vxFindKey({Variant(Value)});
  }
  return false;
}

// Gives the field whose value a calculated or lookup field has for the record being filtered,
// after moving the lookup table to it; gives nullptr when no row is found.
TField* vxDataSet_GetFilterLookupField(TDataSet* DataSet, TField* Field, const TvxFilterFieldFunc& FilterField) {
  // The master values of the record under test, read before the table
  // moves: FilterField's parameter is overwritten by the next call.
  auto position = [&FilterField](TvxTable* Table, const std::vector<std::string>& Links) {
    // The guard stays true only while the table moves; a lookup that the move itself sets off
    // finds it set and gives nullptr.
    TRestoreScope<bool> guard(FilterLookupGuard, true);
    if (!PairedLinks(Links)) return false;
    return Table->vxFindKey(MasterKeys(Links, [&FilterField](const std::string& m) { return FilterField(m)->AsString(); }));
  };
  // A calculated field is resolved through the dataset's own LookupFields lines and cached tables.
  if (Field->Calculated()) {
    std::vector<TvxTable*>* tables = vxDataSetLookupTables(DataSet);
    const TStrings* fields = vxGetLookupFields(DataSet);
    if (FilterLookupGuard || !tables || !fields) return nullptr;
    const std::string linkLine = vxDataSetGetLinks(DataSet, Field->FieldName());
    for (int i = 0; i < fields->Count(); ++i) {
      const TLookupLine line(fields->Strings(i));
      if (!AnsiSameText(line.FieldName(), Field->FieldName())) continue;
      TvxTable* table = MatchingTable(*tables, line, LinkLineAt(vxGetLookupLinks(DataSet), i));
      if (!table) continue;
      return position(table, SplitLine(linkLine)) ? table->FieldByName(line.DisplayField()) : nullptr;
    }
    return nullptr;
  }
  // A framework lookup field gets link pairs built from KeyFields and LookupKeyFields: "CityCode"
  // and "Code" give {"CityCode","Code"}. Names beyond the shorter list are dropped.
  if (Field->Lookup()) {
    if (FilterLookupGuard) return nullptr;
    auto* table = dynamic_cast<TvxTable*>(Field->LookupDataSet());
    if (!table) return nullptr;
    const std::vector<std::string> keys = SplitLine(Field->KeyFields());
    const std::vector<std::string> lookupKeys = SplitLine(Field->LookupKeyFields());
    std::vector<std::string> links;
    for (std::size_t k = 0; k < keys.size() && k < lookupKeys.size(); ++k) {
      links.push_back(keys[k]);
      links.push_back(lookupKeys[k]);
    }
    return position(table, links) ? table->FieldByName(Field->LookupResultField()) : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- query text

std::string vxGetQueryText(const TStrings* Lines, bool IsSQL) {
  // SQL lines are joined by a space, so "SELECT *" and "FROM T" give "SELECT * FROM T"; other text
  // is joined by CRLF.
  std::string text;
  const char* sep = IsSQL ? " " : "\r\n";
  for (int i = 0; i < Lines->Count(); ++i) {
    if (i > 0) text += sep;
    text += Line(Lines, i);
  }
  return text;
}

// ---------------------------------------------------------------- picture masks

void vxPictureByField(TDataSet* DataSet, const std::string& FieldName, bool UseTablePicture, std::string& Picture,
                      bool& AutoFill, bool& UseInGrid) {
  // The defaults stand when no line names the field: no picture, with AutoFill and UseInGrid true.
  Picture.clear();
  AutoFill = true;
  UseInGrid = true;
  if (const TStrings* list = vxGetPictureMasks(DataSet)) {
    const int i = PictureLine(list, FieldName);
    if (i >= 0) {
      const std::string line = Line(list, i);
      // A line such as "Phone\t(###) ###-####\tT\tT" gives that mask with both flags true.
      Picture = Token(line, "\t", 2);
      AutoFill = Token(line, "\t", 3) == "T";
      UseInGrid = Token(line, "\t", 4) == "T";
    }
  }
  auto* table = dynamic_cast<TvxTable*>(DataSet);
  // Only a TvxTable has a picture of its own; without one, or when the caller says not to use it,
  // the line's values stand.
  if (!UseTablePicture || !table) return;
  const std::string stored = table->GetDBPicture(FieldName);
  if (stored.empty()) return;
  // The table's picture wins, and the line is made to say so. It is handed
  // over rather than looked up again: a closed table has no fields to find it
  // by, and an empty mask would delete the line.
  if (!Picture.empty()) vxSetPictureMask(DataSet, FieldName, stored, AutoFill, UseInGrid, true, true, false);
  // The table's picture is given back even when no line existed; in that case no line is written.
  Picture = stored;
}

void vxSetPictureMask(TDataSet* DataSet, const std::string& FieldName, std::string Mask, bool AutoFill,
                      bool UseInGrid, bool SetMask, bool SetAutoFill, bool SetUseInGrid) {
  TStrings* list = vxGetPictureMasks(DataSet);
  if (!list) return;
  // The table's stored picture replaces the Mask argument whenever the field has one.
  const std::string stored = vxKalPictureMask(DataSet, FieldName);
  if (!stored.empty()) Mask = stored;
  const int i = PictureLine(list, FieldName);
  if (i >= 0) {
    const std::string line = Line(list, i);
    // Each value the caller did not ask to set keeps what the existing line holds.
    if (!SetMask) Mask = Token(line, "\t", 2);
    if (!SetAutoFill) AutoFill = Token(line, "\t", 3) == "T";
    if (!SetUseInGrid) UseInGrid = Token(line, "\t", 4) == "T";
    // An empty mask deletes the line rather than storing a line with no mask.
    if (Mask.empty())
      list->Delete(i);
    else
      list->SetStrings(i, FieldName + "\t" + Mask + "\t" + Flag(AutoFill) + "\t" + Flag(UseInGrid));
    return;
  }
  // With no line yet, a line is added only for a mask that is not empty.
  if (!Mask.empty()) list->Add(FieldName + "\t" + Mask + "\t" + Flag(AutoFill) + "\t" + Flag(UseInGrid));
}

// Empty unless the dataset is a TvxTable with that field.
std::string vxKalPictureMask(TDataSet* DataSet, const std::string& FieldName) {
  auto* table = dynamic_cast<TvxTable*>(DataSet);
  if (!table || !table->FindField(FieldName)) return {};
  return table->GetDBPicture(FieldName);
}

// Checks every field that has a picture, the table's own taking precedence over the line's.
void vxValidatePictureFields(TDataSet* DataSet, const TvxInvalidValueEvent& OnInvalidValue) {
  for (int i = 0; i < DataSet->FieldCount(); ++i) {
    TField* field = DataSet->Fields(i);
    std::string picture;
    bool autoFill, useInGrid;
    vxPictureByField(DataSet, field->FieldName(), true, picture, autoFill, useInGrid);
    if (picture.empty()) continue;
    std::string text = field->AsString();
    // Auto-fill is for typing: a value is complete only as it stands.
    if (text.empty() || TvxPictureValidator(picture, false).Picture(text, false) == prComplete) continue;
    // Read-only fields are passed over even when their value does not fit the picture.
    if (field->ReadOnly()) continue;
    // In order: focus goes to the field's control, the event is told of the field, then
    // DatabaseError reports it with the field's display name.
    field->FocusControl();
    if (OnInvalidValue) OnInvalidValue(DataSet, field);
    DatabaseError(vxInternational()->UserMessages()->PictureValidateError() + field->DisplayName());
  }
}

void vxOpenPictureDB(TvxTable* Table) {
  std::string path;
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The path stays empty when the key or the value cannot be read.
    if (registry.OpenKeyReadOnly(vxMasksRegistryKey)) path = registry.ReadString(vxMasksRegistryValue);
  }
  Table->SetDatabaseName(path);
  try {
    // "PICTURE" is tried first; if it fails to open, "PICTURES.DBF" is tried with no index name.
    Table->SetTableName("PICTURE");
    Table->SetActive(true);
    return;
  } catch (const Exception&) {
  }
  try {
    Table->SetTableName("PICTURES.DBF");
    Table->SetIndexName("");
    Table->SetActive(true);
    return;
  } catch (const Exception&) {
  }
  // When both fail, only a message is shown and the table stays inactive.
  ShowMessage("Unable to find picture mask database:\rPath: " + Table->DatabaseName() +
                  "\rTable: PICTURE\rSee path specification defined in Windows Registry at\r"
                  "  \\Software\\Belmarr\\Lumerix\\Masks Database Path");
}

// ---------------------------------------------------------------- filtering

namespace {

// The length of the longest run of whole UTF-8 characters of Text within Limit bytes.
std::size_t WholeChars(const std::uint8_t* Text, std::size_t Length, std::size_t Limit) {
  // For "aé" (bytes 61 C3 A9) with Limit 2, Text[2] is a continuation byte, so n falls to 1.
  // Callers pass Length > Limit only when Text[Limit] can be read.
  if (Length <= Limit) return Length;
  std::size_t n = Limit;
  while (n > 0 && (Text[n] & 0xC0) == 0x80) --n;
  return n;
}

// Copies raw bytes in the host's byte order; Buffer needs no alignment.
template <typename T>
void Put(std::uint8_t* Buffer, T Value) {
  std::memcpy(Buffer, &Value, sizeof Value);
}

// ClientData carries the dataset pointer. A missing host, a dataset being destroyed, no OnFilter
// handler, or, in the options form, ofoEnabled being off, accepts each record unseen.
template <bool WithOptions>
std::uint16_t RecordCallback(std::uintptr_t ClientData, void* Record) {
  auto* dataSet = reinterpret_cast<TDBDataSet*>(ClientData);
  auto* host = dynamic_cast<TvxFilterHost*>(dataSet);
  if (!host || dataSet->ComponentState().Contains(csDestroying) || !host->HasOnFilter()) return ORVEX_FILTER_ACCEPT;
  TvxFilterState& state = host->FilterState();
  // A record read by the engine while OnFilter itself runs is accepted without calling the handler
  // again.
  if (state.InOnFilter) return ORVEX_FILTER_ACCEPT;
  if (WithOptions && !host->OnFilterOptions().Contains(ofoEnabled)) return ORVEX_FILTER_ACCEPT;
  // Nothing may unwind through the engine: what OnFilter raises is kept and
  // raised again in the engine's caller, the dataset operation.
  try {
    // While the depth is above 0, vxDataSetSetOnFilterOptions defers its resync.
    ++state.CallbackDepth;
    TScopeExit leave([&state] { --state.CallbackDepth; });
    bool accept = true;
    {
      TRestoreScope<bool> inOnFilter(state.InOnFilter, true);
      // vxDataSetFilterField reads values from this record, and only while the handler runs.
      TRestoreScope<std::uint8_t*> record(state.RecordUnderTest, static_cast<std::uint8_t*>(Record));
      host->DoOnFilter(accept);
    }
    if (WithOptions) {
      const TvxOnFilterOptions options = host->OnFilterOptions();
      // The hourglass is set once, at the first rejected record; vxDataSetResetMouseCursor puts
      // the arrow back.
      if (options.Contains(ofoShowHourGlass) && !state.HourGlassShown && !accept) {
        if (Screen && Screen->Cursor() != crHourGlass) Screen->SetCursor(crHourGlass);
        state.HourGlassShown = true;
      }
      if (options.Contains(ofoCancelOnEscape)) {
        // The Escape key is polled every 100th record. The counter wraps to 0 at 32000, a multiple
        // of 100, so the polling keeps the same pace across the wrap.
        if (++state.EscapeCounter >= 32000) state.EscapeCounter = 0;
        if (state.EscapeCounter % 100 == 0 && vxProcessEscapeFilterEvent(dataSet)) {
          // Taking ofoEnabled out through the host stops the handler for the records still to
          // come.
          host->SetOnFilterOptions(host->OnFilterOptions() - TvxOnFilterOptions{ofoEnabled});
          host->DoOnFilterEscape();
        }
      }
    }
    return accept ? ORVEX_FILTER_ACCEPT : ORVEX_FILTER_REJECT;
  } catch (...) {
    // ABORT makes the engine stop the read; the kept exception is raised afterwards by its caller.
    KeepCallbackException(std::current_exception());
    return ORVEX_FILTER_ABORT;
  }
}

}  // namespace

TvxOnFilterOptions vxGetOnFilterOptions(const TDataSet* DataSet) {
  if (!DataSet) return {};
  // A client dataset has no option set: its Filtered property stands for ofoEnabled alone.
  if (vxIsClass(DataSet->ClassType(), "TvxClientDataSet")) {
    const TPropInfo* p = Prop(DataSet, "Filtered");
    return p && GetOrdProp(DataSet, p) != 0 ? TvxOnFilterOptions{ofoEnabled} : TvxOnFilterOptions{};
  }
  const TPropInfo* p = Prop(DataSet, "OnFilterOptions");
  if (!p || p->Kind != tkSet) return {};
  // Any dataset without a set-kind OnFilterOptions property gives no options.
  return TvxOnFilterOptions::FromBits(static_cast<TvxOnFilterOptions::Bits>(GetOrdProp(DataSet, p)));
}

void vxSetOnFilterEnabled(TDataSet* DataSet, bool Enabled) {
  const TPropInfo* p = Prop(DataSet, "OnFilterOptions");
  if (!p || p->Kind != tkSet || !p->HasSetter) return;
  // Only ofoEnabled changes; the other options are written back as they were read.
  auto options = TvxOnFilterOptions::FromBits(static_cast<TvxOnFilterOptions::Bits>(GetOrdProp(DataSet, p)));
  if (Enabled)
    options.Include(ofoEnabled);
  else
    options.Exclude(ofoEnabled);
  SetOrdProp(DataSet, p, static_cast<std::int64_t>(options.ToBits()));
}

bool vxProcessEscapeFilterEvent(TDataSet* DataSet) {
  // Nothing changes unless an Escape key press was taken.
  if (!TakeEscapeKey()) return false;
  vxSetOnFilterEnabled(DataSet, false);
  return true;
}

void vxConvertFieldToParam(TField* Field, TParam* Param, std::uint8_t* Buffer) {
  switch (Field->DataType()) {
    case ftString:
    case ftMemo: {
      const std::string s = Field->AsString();
      const auto* text = reinterpret_cast<const std::uint8_t*>(s.data());
      // A string is cut to the buffer size minus one, at a character boundary, then ended with a
      // zero byte.
      const std::size_t n = WholeChars(text, s.size(), vxFilterValueBufferSize - 1);
      std::memcpy(Buffer, text, n);
      Buffer[n] = 0;
      break;
    }
    case ftSmallint: Put(Buffer, static_cast<std::int16_t>(Field->AsInteger())); break;
    case ftWord: Put(Buffer, static_cast<std::uint16_t>(Field->AsInteger())); break;
    case ftInteger: Put(Buffer, static_cast<std::int32_t>(Field->AsInteger())); break;
    case ftBoolean:
      // A boolean is two bytes, 0xFF and 0 for true, zeros for false.
      Buffer[0] = Field->AsBoolean() ? 0xFF : 0;
      Buffer[1] = 0;
      break;
    case ftFloat:
    case ftCurrency: Put(Buffer, Field->AsFloat()); break;
    // Date and time take their parts of the timestamp; a date-time becomes milliseconds.
    case ftDate: Put(Buffer, static_cast<std::int32_t>(DateTimeToTimeStamp(Field->AsDateTime()).Date)); break;
    case ftTime: Put(Buffer, static_cast<std::int32_t>(DateTimeToTimeStamp(Field->AsDateTime()).Time)); break;
    case ftDateTime: Put(Buffer, TimeStampToMSecs(DateTimeToTimeStamp(Field->AsDateTime()))); break;
    // Any other type leaves both the buffer and the parameter as they were.
    default: return;
  }
  Param->SetData(Buffer);
}

TNuboFilterCallback vxRecordFilterCallback(bool WithOptions) {
  return WithOptions ? &RecordCallback<true> : &RecordCallback<false>;
}

void vxDataSetSetOnFilterOptions(TDataSet* DataSet, TvxFilterHost& Host, TvxOnFilterOptions& Stored,
                                 TvxOnFilterOptions Value) {
  const bool wasEnabled = Stored.Contains(ofoEnabled);
  Stored = Value;
  // Acts only when ofoEnabled goes from set to clear on an active dataset that has OnFilter, so
  // the records the filter hid show again.
  if (!wasEnabled || Value.Contains(ofoEnabled) || !DataSet->Active() || !Host.HasOnFilter()) return;
  // Inside the engine's read the cursor may not move: the records show when
  // the read is over.
  if (Host.FilterState().CallbackDepth > 0) {
    Host.FilterState().ShowAllPending = true;
    return;
  }
  DataSet->UpdateCursorPos();
  DataSet->Resync({});
}

void vxDataSetShowPendingRecords(TDataSet* DataSet, TvxFilterHost& Host, TDataEvent Event) {
  TvxFilterState& state = Host.FilterState();
  // Runs the deferred resync only in browse state and on these three events. The flag is cleared
  // first, so events raised by the resync do not start it again.
  if (state.ShowAllPending && state.CallbackDepth == 0 && DataSet->State() == dsBrowse &&
      (Event == deDataSetChange || Event == deDataSetScroll || Event == deUpdateState)) {
    state.ShowAllPending = false;
    DataSet->UpdateCursorPos();
    DataSet->Resync({});
  }
}

void vxDataSetResetMouseCursor(TvxFilterHost& Host) {
  TvxFilterState& state = Host.FilterState();
  // Restores the arrow only when the callback set the hourglass and the cursor is not already the
  // arrow.
  if (!Host.OnFilterOptions().Contains(ofoShowHourGlass) || !state.HourGlassShown || !Screen ||
      Screen->Cursor() == crArrow)
    return;
  Screen->SetCursor(crArrow);
  state.HourGlassShown = false;
}

// Gives the value of FieldName in the record under test as a parameter. The parameter and buffer
// are shared by all calls on State, so each result holds only until the next call.
TParam* vxDataSetFilterField(TDBDataSet* DataSet, TvxFilterState& State, const std::string& FieldName) {
  TField* field = DataSet->FindField(FieldName);
  // A missing field raises at once; so does a call made outside OnFilter, when no record is under
  // test.
  if (!field) throw EDatabaseError(FieldName + ": Field '" + FieldName + "' not found");
  if (!State.RecordUnderTest) DatabaseError("vxFilterField: no record is being filtered", DataSet);
  // One byte more than the value may take: a memo that fills the buffer still ends.
  if (State.ValueBuffer.empty()) State.ValueBuffer.assign(vxFilterValueBufferSize + 1, 0);
  if (!State.ValueParam) State.ValueParam = std::make_unique<TParam>();
  std::uint8_t* buffer = State.ValueBuffer.data();
  std::memset(buffer, 0, 4);
  TParam* param = State.ValueParam.get();
  // Cleared on each call, so a blank value leaves a Null of the field's type.
  param->Clear();
  const hOrvexCursor cursor = DataSet->Handle();
  std::uint8_t* record = State.RecordUnderTest;
  const auto fieldNo = static_cast<std::uint16_t>(field->FieldNo());
  const TFieldType type = field->DataType();

  if (type == ftMemo || type == ftFmtMemo) {
    Check(NuboOpenBlob(cursor, record, fieldNo, ORVEX_BLOB_READONLY));
    TScopeExit free([&] { NuboFreeBlob(cursor, record, fieldNo); });
    std::size_t got = 0;
    // Reads in chunks of at most ORVEX_BLOB_MAX_READ bytes until the buffer is full, the blob
    // ends, or the offset passes its end; any other result goes to Check.
    while (got < vxFilterValueBufferSize) {
      const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(ORVEX_BLOB_MAX_READ, vxFilterValueBufferSize - got));
      std::uint32_t read = 0;
      const OrvexResult r = NuboGetBlob(cursor, record, fieldNo, static_cast<std::uint32_t>(got), want, buffer + got, &read);
      // A full read adds the whole requested count and asks for more.
      if (r == ORVEX_OK) {
        got += want;
        continue;
      }
      if (r == ORVEX_ERR_ENDOFBLOB) {
        got += read;
        break;
      }
      if (r == ORVEX_ERR_BLOBOFFSET) break;
      Check(r);
    }
    // The text ends at the bytes read, in whole characters.
    buffer[WholeChars(buffer, got, got == vxFilterValueBufferSize ? got - 1 : got)] = 0;
    // For a buffer filled to the brim, the limit is got - 1, so at most the size less one byte is
    // kept, as vxConvertFieldToParam keeps for strings.
    param->SetDataType(type);
    param->SetData(buffer);
    return param;
  }
  if (vxisNonPhysicalField(field)) {
    // Neither a calculated nor a lookup field has a value in the engine's
    // record: a lookup field's comes from its lookup table, moved by the
    // record under test; anything else is Null of the field's type.
    param->SetDataType(type);
    // FilterField comes back here for each master field by name, so master values are read from
    // the same record under test.
    TField* source = vxDataSet_GetFilterLookupField(
        DataSet, field, [DataSet, &State](const std::string& Name) { return vxDataSetFilterField(DataSet, State, Name); });
    if (source) {
      param->Clear();
      param->SetDataType(source->DataType());
      vxConvertFieldToParam(source, param, buffer);
    }
    return param;
  }
  std::uint16_t blank = 0;
  Check(NuboGetField(cursor, fieldNo, record, buffer, &blank));
  // A non-blank BCD value is turned into a double in place, in the buffer's first bytes.
  if (type == ftBCD && !blank) {
    double value = 0;
    Check(NuboBcdToFloat(buffer, &value));
    Put(buffer, value);
  }
  // AutoInc is handed on as Integer; a blank value sets no data.
  param->SetDataType(type == ftAutoInc ? ftInteger : type);
  if (!blank) param->SetData(buffer);
  return param;
}

// ---------------------------------------------------------------- searches

bool vxIsValidValue(TFieldType FieldType, const std::string& Text) {
  // Numbers, dates and times must parse; a date-time also takes a date alone; every other type
  // takes any text.
  switch (FieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return vxStrToInt(Text);
    case ftFloat:
    case ftCurrency:
    case ftBCD: return vxStrToFloat(Text);
    case ftDate: return vxStrToDate(Text);
    case ftTime: return vxStrToTime(Text);
    case ftDateTime: return vxStrToDateTime(Text) || vxStrToDate(Text);
    default: return true;
  }
}

bool vxFieldIsValidValue(const TField* Field, const std::string& Text) {
  return vxIsValidValue(Field->DataType(), Text);
}

namespace {

// Numbers, dates and times are typed as such; anything else is text.
bool IsTextKey(TFieldType Type) {
  // Used both to refuse empty search text for typed keys and to pick the range shape in narrowed
  // searches.
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: return false;
    default: return true;
  }
}

}  // namespace

bool vxFieldIsValidLocateValue(const TField* Field, const std::string& Text) {
  if (!Field) return false;
  // Empty text passes for text keys only; for a number, date or time it is refused before any
  // parsing.
  if (Text.empty() && !IsTextKey(Field->DataType())) return false;
  return vxFieldIsValidValue(Field, Text);
}

namespace {

// The index fields before FieldIndex, as a search on that field holds them:
// the current record's texts; in a view a narrowed search left empty, those
// its range starts at.
std::vector<Variant> HeldKeys(TTable* Table, int FieldIndex) {
  // With an index on Country then Name and FieldIndex 1, a current record in "Ostmark" gives
  // {"Ostmark"}. An empty view gives the range's starting text instead.
  const bool empty = Table->IsEmpty();
  std::vector<Variant> keys;
  for (int i = 0; i < FieldIndex; ++i)
    keys.emplace_back(empty ? Table->RangeStartText(i) : Table->IndexFields(i)->AsString());
  return keys;
}

// The key values of a search on index field FieldIndex: the held fields, then Value.
std::vector<Variant> KeyValues(TTable* Table, const std::string& Value, int FieldIndex) {
  // Continuing that example, typing "Tu" gives {"Ostmark", "Tu"}.
  std::vector<Variant> keys = HeldKeys(Table, FieldIndex);
  keys.emplace_back(Value);
  return keys;
}

// The highest character: above every character in each order the engine
// keeps texts in (their UTF-8 bytes, their folded characters), so that
// typed text followed by it ends a range after every text it begins.
constexpr TChar kHighestChar = 0x10FFFF;

// Whether the reached record's index field is what was typed.
bool NearestMatches(const TField* Field, const std::string& Value) {
  // Floats compare by value, an empty typed value matching an empty field. Integers compare as
  // text. Everything else is a prefix match without regard to case, so "tu" matches "Tullen".
  switch (Field->DataType()) {
    case ftFloat:
    case ftCurrency:
      if (Value.empty()) return Field->AsString().empty();
      return StrToFloat(Value) == Field->AsFloat();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return Field->AsString() == Value;
    default: {
      const std::string text = AnsiLowerCase(Field->AsString());
      const std::string value = AnsiLowerCase(Value);
      return text.compare(0, value.size(), value) == 0;
    }
  }
}

}  // namespace

// The hourglass and the disabled controls last only for Action; both are undone even if Action
// raises.
void vxWithControlsHeld(TDataSet* DataSet, const std::function<void()>& Action) {
  THourGlassScope hourGlass;
  DataSet->DisableControls();
  TScopeExit enable([DataSet] { DataSet->EnableControls(); });
  Action();
}

// Moves the table toward Value on index field FieldIndex, by one of four routes chosen below, and
// reports whether the record reached matches.
bool vxTableFindNearest(TDataSet* DataSet, const std::string& Value, int FieldIndex) {
  auto* table = dynamic_cast<TTable*>(DataSet);
  if (!table) return false;
  auto* vxTable = dynamic_cast<TvxTable*>(table);
  if (!vxTable) {
    MessageDlg("Incremental Search - TTable component not supported. Use TvxTable instead.", mtWarning, {mbOK}, 0);
    return false;
  }
  if (table->IndexFieldCount() == 0) {
    MessageDlg("Table " + table->Name() + ": Table index not found", mtWarning, {mbOK}, 0);
    return false;
  }
  if (FieldIndex < 0 || FieldIndex >= table->IndexFieldCount()) return false;
  TField* field = table->IndexFields(FieldIndex);
  // A value that is not valid for the field returns false before the table moves.
  if (!vxFieldIsValidValue(field, Value)) return false;
  const bool text = IsTextKey(field->DataType());

  if (vxTable->NarrowSearch()) {
    vxWithControlsHeld(table, [&] {
      if (!text) {
        // From the number on, within the held fields.
        table->SetRange(KeyValues(table, Value, FieldIndex), HeldKeys(table, FieldIndex));
      } else if (!Value.empty()) {
        // The key buffer holds no more characters than the field.
        const std::size_t room = static_cast<std::size_t>(std::max(field->Size(), 0));
        const std::uint16_t upperChar = vxTable->NarrowSearchUpperChar();
        // The setting 255 stands for the highest character; any other setting is used as the top
        // character itself.
        const TChar top = upperChar == 255 ? kHighestChar : static_cast<TChar>(upperChar);
        const TChars value = Utf8ToChars(Value).substr(0, room);
        const std::vector<Variant> lower = KeyValues(table, CharsToUtf8(value), FieldIndex);
        const std::vector<Variant> upper =
            KeyValues(table, CharsToUtf8((value + TChars(room, top)).substr(0, room)), FieldIndex);
        bool descending = false;
        if (!table->IndexName().empty()) {
          vxTable->UpdateIndexes();
          const int i = table->IndexDefs()->IndexOf(table->IndexName());
          descending = i >= 0 && table->IndexDefs()->Items(i)->Options().Contains(ixDescending);
        }
        // A descending index runs from high to low, so the two ends swap.
        if (descending)
          table->SetRange(upper, lower);
        else
          table->SetRange(lower, upper);
      } else {
        // Empty text for a text key cancels the range and shows every record again.
        vxTable->FastCancelRange();
      }
    });
  } else if (vxDataSetIsSQLBased(table) && vxTable->SyncSQLByRange() && !table->MasterSource()) {
    vxWithControlsHeld(table, [&] {
      // On an SQL table kept in step by ranges, the range start moves; as with FindNearest, only
      // the first four index fields are searched.
      if (Value.empty())
        vxTable->FastCancelRange();
      else if (FieldIndex <= 3)
        vxTable->vxSetRangeStart(KeyValues(table, Value, FieldIndex));
    });
  } else if (vxInternational()->UseLocateMethodForSearch()) {
    // Locate matches a partial key, and ignores case when the table's index does.
    TLocateOptions options{loPartialKey};
    if (vxTable->isCaseInsensitiveIndex()) options.Include(loCaseInsensitive);
    if (Value.empty()) {
      table->First();
    } else if (FieldIndex == 0) {
      table->Locate(field->FieldName(), Variant(Value), options);
    } else {
      std::string names;
      // Every index field up to FieldIndex, e.g. "Country;Name".
      for (int i = 0; i <= FieldIndex; ++i) names += (i ? ";" : "") + table->IndexFields(i)->FieldName();
      table->Locate(names, Variant::MakeArray(KeyValues(table, Value, FieldIndex)), options);
    }
  } else if (FieldIndex <= 3) {
    // A field past the fourth is not searched on this route, and the table stays where it was.
    table->FindNearest(KeyValues(table, Value, FieldIndex));
  }
  // The check runs on whatever record the table now stands on, moved or not.
  return NearestMatches(table->IndexFields(FieldIndex), Value);
}

void vxTableChangeIndex(TDataSet* DataSet, TIndexDef* IndexDef) {
  auto* table = dynamic_cast<TTable*>(DataSet);
  if (!table) return;
  auto* vxTable = dynamic_cast<TvxTable*>(table);
  // A table not on an SQL server, or a TvxTable not kept in step by ranges, just switches index.
  if (!vxDataSetIsSQLBased(table) || (vxTable && !vxTable->SyncSQLByRange())) {
    table->SetIndexName(IndexDef->Name());
    return;
  }
  if (table->IndexName() == IndexDef->Name()) return;
  // The table of an SQL server reopens on the new index, on the range of the
  // keys the current record has in it.
  std::vector<std::string> texts;
  // The key texts are read before Close, which loses the current record.
  for (TField* f : table->GetFieldList(IndexDef->Fields())) texts.push_back(f->AsString());
  vxWithControlsHeld(table, [&] {
    table->Close();
    table->SetIndexName(IndexDef->Name());
    table->Open();
    table->SetRangeStart();
    for (std::size_t i = 0; i < texts.size() && static_cast<int>(i) < table->IndexFieldCount(); ++i)
      table->IndexFields(static_cast<int>(i))->SetAsString(texts[i]);
    table->SetRangeEnd();
    table->ApplyRange();
  });
}

bool vxDataSetFindRecord(TDataSet* DataSet, const std::string& Value, const std::string& FieldName,
                         TvxLocateMatchType MatchType, bool CaseSensitive) {
  // The current record is checked first, and a match there returns without searching.
  if (TField* field = DataSet->FindField(FieldName); field && !DataSet->IsEmpty()) {
    const std::string text = field->AsString();
    if (CaseSensitive ? text == Value : AnsiSameText(text, Value)) return true;
  }
  return vxFindMatch(true, DataSet, FieldName, CaseSensitive, MatchType, Value);
}

bool vxDataSetIsSQLBased(const TDBDataSet* DataSet) {
  TDatabase* db = DataSet->Database();
  // Without a database of its own, the session is asked for one by name; no database gives false.
  if (!db) db = Session().FindDatabase(DataSet->DatabaseName());
  return db && db->IsSQLBased();
}

// ---------------------------------------------------------------- keys and small services

bool vxIsValidChar(std::uint16_t Key) {
  // Accepts 8, 32, 46, 48 to 111 and anything above 145; so 112 and 145 are refused.
  return Key == 8 || Key == 32 || Key == 46 || (Key >= 48 && Key <= 111) || Key > 145;
}

TComponent* vxGetOwnerForm(TComponent* Component) {
  TComponent* c = Component;
  while (c && !vxIsClass(c->ClassType(), "TCustomForm") && c->Owner()) c = c->Owner();
  return c;
}

void vxDataModuleChanged(TComponent*) {}

int vxDataSetCompareBookmarks(TDataSet* DataSet, const TBookmark& B1, const TBookmark& B2) {
  return DataSet->CompareBookmarks(B1, B2);
}

// 10 pixels at 120 per inch give 12; the result is truncated toward zero.
int vxAdjustPixels(int Value, int PixelsPerInch) { return Value * PixelsPerInch / 96; }
int vxmax(int A, int B) { return A > B ? A : B; }
int vxmin(int A, int B) { return A < B ? A : B; }

void vxDebug(const std::string& Text) { ShowMessageBox(Text, "", MB_OK | MB_ICONINFORMATION); }

void vxHelp(HWND Window, const std::string& Data) {
  const std::string program = UpperCase(ParamStr(0));
  // Programs whose path lacks that marker get the help context whose number is Data, or 0 when
  // Data is not a number.
  if (program.empty() || Pos("OSKELT", program) == 0) {
    WinHelp(Window, "lx_cpp.hlp", HELP_CONTEXT, static_cast<std::uintptr_t>(StrToIntDef(Data, 0)));
    return;
  }
  // At most 127 characters, and only whole ones that fit the buffer.
  std::array<char, 128> keyword{};
  std::size_t used = 0;
  int count = 0;
  for (TChar c : Utf8ToChars(Data)) {
    const std::string bytes = CharsToUtf8(TChars(1, c));
    // Data of three-byte characters fits 42 of them in 126 bytes; the 43rd would need 129 of the
    // 127 bytes free, so copying stops there.
    if (++count > 127 || used + bytes.size() > keyword.size() - 1) break;
    std::memcpy(keyword.data() + used, bytes.data(), bytes.size());
    used += bytes.size();
  }
  WinHelp(Window, "LX30.HLP", HELP_KEY, reinterpret_cast<std::uintptr_t>(keyword.data()));
}

int vxMemAvail(int) { return 0; }

void vxClearAltChar() {
  TKeyboardState state;
  GetKeyboardState(state);
  // Only the VK_MENU entry of the keyboard state is cleared; every other key keeps its state.
  state[VK_MENU] = 0;
  SetKeyboardState(state);
}

void vxPlayKeystroke(HWND Window, Word Key, Word ExtraKey) {
  TKeyboardState state;
  GetKeyboardState(state);
  // Both keys are marked 0x81 in the state sent with the messages, though only Key is posted,
  // first down and then up.
  state[Key & 0xFF] = 0x81;
  state[ExtraKey & 0xFF] = 0x81;
  PostKeyMessage(Window, WM_KEYDOWN, Key, 1, state);
  PostKeyMessage(Window, WM_KEYUP, Key, 1, state);
}

void vxFixMouseDown() {
  TCustomForm* form = Screen ? Screen->ActiveForm() : nullptr;
  if (!form) return;
  TWinControl* held = nullptr;
  // Only the active form and its direct windowed children are checked; the first found with the
  // left button held gets a left-button-up.
  if (form->ControlState().Contains(csLButtonDown)) {
    held = form;
  } else {
    for (int i = 0; i < form->ControlCount() && !held; ++i) {
      auto* w = dynamic_cast<TWinControl*>(form->Controls(i));
      if (w && w->ControlState().Contains(csLButtonDown)) held = w;
    }
  }
  if (held) PostMessage(held->Handle(), WM_LBUTTONUP, 0, 0);
}

bool vxInPaintCopyState(TControlState ControlState) { return ControlState.Contains(csPaintCopy); }

void vxDrawEllipsis(TCanvas* Canvas, const TRect& Rect, TButtonState State, bool Enabled,
                    TControlState ControlState) {
  (void)Enabled;
  // A paint copy always draws the button up.
  const bool down = State == bsDown && !vxInPaintCopyState(ControlState);
  TRect r = Rect;
  DrawEdge(Canvas->Handle(), r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (down ? BF_FLAT : 0u));
  const int width = Rect.Right - Rect.Left, height = Rect.Bottom - Rect.Top;
  // For a 16 by 20 button drawn up, w is 2, top is Top + 8, and the three 2-pixel dots start at
  // Left + 2, Left + 6 and Left + 10.
  const int w = std::max(1, (width + 1) / 8);
  const int shift = down ? 0 : 1;
  const int top = Rect.Top + (height + 1) / 2 - w / 2 - shift;
  const int middle = Rect.Left + width / 2 - w / 2 - shift;
  Canvas->Brush()->SetColor(clBlack);
  Canvas->Brush()->SetStyle(bsSolid);
  for (int x : {middle - 2 * w, middle, middle + 2 * w}) Canvas->FillRect(TRect{x, top, x + w, top + w});
}

void vxDrawDropDownArrow(TCanvas* Canvas, const TRect& Rect, TButtonState State, bool Enabled,
                         TControlState ControlState) {
  const bool pushed = State != bsUp && !vxInPaintCopyState(ControlState);
  TRect r = Rect;
  DrawEdge(Canvas->Handle(), r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | (pushed ? BF_FLAT : 0u));
  TBitmap glyph;
  LoadSystemBitmap(&glyph, OBM_COMBO);
  const int width = Rect.Right - Rect.Left, height = Rect.Bottom - Rect.Top;
  // The system combo glyph is centred, and moved one pixel right and down while pushed.
  int x = Rect.Left + (width - glyph.Width()) / 2, y = Rect.Top + (height - glyph.Height()) / 2;
  if (pushed) {
    ++x;
    ++y;
  }
  if (!Enabled) {
    // The arrow greyed: its shape in the shadow colour.
    const int cx = Rect.Left + width / 2 + (pushed ? 1 : 0), cy = Rect.Top + height / 2 + (pushed ? 1 : 0);
    Canvas->Brush()->SetColor(clBtnShadow);
    // Rows of widths 7, 5, 3 and 1 stack downward into a triangle centred on cx.
    for (int i = 0; i < 4; ++i) Canvas->FillRect(TRect{cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i});
    return;
  }
  glyph.SetTransparent(true);
  Canvas->Draw(x, y, &glyph);
}

// Rect receives the screen's work area.
void vxGetWorkingRect(TRect& Rect) { SystemParametersInfo(SPI_GETWORKAREA, 0, &Rect, 0); }

// A pointer to a protected member formed through the derived class may be
// called on any object of the base: the overrides of that object run.
void TvxCheatCastNotify::DoNotification(TComponent* Component, TComponent* AComponent, TOperation Operation) {
  void (TComponent::*notification)(TComponent*, TOperation) = &TvxCheatCastNotify::Notification;
  (Component->*notification)(AComponent, Operation);
}

void TvxCheatCastKeyDown::DoKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) {
  // The same route for KeyDown: Key goes by reference, so a change made by the control's override
  // reaches the caller.
  void (TWinControl::*keyDown)(Word&, TShiftState) = &TvxCheatCastKeyDown::KeyDown;
  (Control->*keyDown)(Key, Shift);
}

}  // namespace vx
