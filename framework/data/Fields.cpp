/*
 * Defines how each field type turns its value to and from the dataset's native record bytes, and
 * how field settings are published. The public As* accessors dispatch to the protected virtual
 * getters and setters, and each one ends in GetData or SetData, which pass bytes through the
 * owning dataset. The TField base raises an access error for every conversion a subclass does not
 * override. Settings that change what is shown go through PropertyChanged, which signals an active
 * dataset. Settings that change the record layout require the dataset to be inactive first.
 */
#include "Fields.h"

#include <cmath>
#include <cstring>

#include "Strings.h"
#include "Text.h"

namespace fw {

// Calculated and Lookup only read and write FieldKind, so they are not stored; FieldKind alone
// carries that setting.
FW_PUBLISH(TField) {
  c.Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify);
  c.Property("Calculated", &TField::Calculated, &TField::SetCalculated).Stored(false);
  c.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
  c.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
  c.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
  c.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  c.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
  c.Property("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
  c.Property("Lookup", &TField::Lookup, &TField::SetLookup).Stored(false);
  c.Property("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
  c.Property("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
  c.Property("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
  c.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(0);
  c.Property("Required", &TField::Required, &TField::SetRequired).Default(0);
  c.Property("Visible", &TField::Visible, &TField::SetVisible).Default(1);
  c.Event("OnGetText", &TField::OnGetText);
  c.Event("OnSetText", &TField::OnSetText);
}

FW_PUBLISH(TStringField) {
  c.Property("Size", &TStringField::Size, &TStringField::SetSize).Default(20);
  c.Property("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate).Default(1);
}
FW_IMPLEMENT_CLASS(TIntegerField)
FW_IMPLEMENT_CLASS(TSmallintField)
FW_IMPLEMENT_CLASS(TWordField)
FW_IMPLEMENT_CLASS(TAutoIncField)
FW_IMPLEMENT_CLASS(TBooleanField)
FW_PUBLISH(TFloatField) { c.Property("Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(0); }
FW_IMPLEMENT_CLASS(TCurrencyField)
FW_PUBLISH(TBCDField) { c.Property("Size", &TBCDField::Size, &TBCDField::SetSize).Default(4); }
FW_IMPLEMENT_CLASS(TDateTimeField)
FW_IMPLEMENT_CLASS(TDateField)
FW_IMPLEMENT_CLASS(TTimeField)
FW_PUBLISH(TBytesField) { c.Property("Size", &TBytesField::Size, &TBytesField::SetSize).Default(16); }
FW_IMPLEMENT_CLASS(TVarBytesField)
FW_PUBLISH(TBlobField) {
  c.Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType).Default(ftBlob);
  c.Property("Size", &TBlobField::Size, &TBlobField::SetSize).Default(0);
}
FW_PUBLISH(TMemoField) {
  c.Property("Transliterate", &TMemoField::Transliterate, &TMemoField::SetTransliterate).Default(1);
}
FW_IMPLEMENT_CLASS(TGraphicField)

// ---------------------------------------------------------------- TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// A field that never joined a dataset has nothing to detach from.
TField::~TField() {
  if (!dataSet_) return;
  // The record layout and the links count on every field: an open dataset
  // closes before one of its fields goes.
  if (dataSet_->Active() && !dataSet_->ComponentState().Contains(csDestroying)) dataSet_->Close();
  dataSet_->RemoveField(this);
}

// Both the old and the new dataset must be inactive before the field moves, because either one's
// record layout would change. Removal comes before the new AddField, so the field never sits in
// two lists.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == dataSet_) return;
  if (dataSet_) dataSet_->CheckInactive();
  if (Value) Value->CheckInactive();
  if (dataSet_) dataSet_->RemoveField(this);
  dataSet_ = Value;
  if (dataSet_) dataSet_->AddField(this);
}

TComponent* TField::GetParentComponent() const { return dataSet_; }

// A parent that is not a dataset is ignored, and the field keeps its current dataset.
void TField::SetParentComponent(TComponent* Value) {
  if (auto* ds = dynamic_cast<TDataSet*>(Value)) SetDataSet(ds);
}

// A rename is refused while the dataset is open. An active dataset is never renamed under, so the
// layout event only reaches observers of an inactive one as a no-op.
void TField::SetFieldName(const std::string& Value) {
  if (Value == fieldName_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldName_ = Value;
  PropertyChanged(true);
}

// A linear search of the dataset's list. It returns -1 both without a dataset and when the list
// does not hold this field.
int TField::Index() const {
  if (!dataSet_) return -1;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i) == this) return i;
  return -1;
}

void TField::SetIndex(int Value) {
  if (dataSet_) dataSet_->MoveField(this, Value);
}

// There is no equality shortcut here, so even an unchanged size needs an inactive dataset.
void TField::SetSize(int Value) {
  if (dataSet_) dataSet_->CheckInactive();
  size_ = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
  if (Value == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = Value;
}

void TField::SetLookupDataSet(TDataSet* Value) {
  if (dataSet_) dataSet_->CheckInactive();
  lookupDataSet_ = Value;
}

// Only an active dataset is told. A layout change (deLayoutChange) is for settings that alter
// columns, such as label, width, visibility and read-only. Other settings send deDataSetChange.
void TField::PropertyChanged(bool LayoutAffected) {
  if (dataSet_ && dataSet_->Active()) dataSet_->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetDisplayLabel(const std::string& Value) {
  // A label equal to the field name is stored as empty, so DisplayLabel falls back to the name and
  // follows later renames. For example, with name "QTY", SetDisplayLabel("QTY") stores "". After a
  // rename to "AMOUNT", DisplayLabel gives "AMOUNT".
  displayLabel_ = Value == fieldName_ ? std::string() : Value;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int Value) {
  displayWidth_ = Value;
  PropertyChanged(true);
}

void TField::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool Value) {
  if (readOnly_ == Value) return;
  readOnly_ = Value;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  PropertyChanged(false);
}

void TField::SetEditMask(const std::string& Value) {
  editMask_ = Value;
  PropertyChanged(false);
}

bool TField::GetData(void* Buffer) const {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  return dataSet_->GetFieldData(const_cast<TField*>(this), Buffer);
}

void TField::SetData(const void* Buffer) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  dataSet_->SetFieldData(this, Buffer);
}

// GetData with a null buffer only reports whether a value exists.
bool TField::IsNull() const { return !GetData(nullptr); }

// Calculated and lookup fields are never writable. While keys are being edited (dsSetKey), a data
// field is writable even when read-only or the dataset cannot be modified.
bool TField::CanModify() const {
  if (!dataSet_ || fieldKind_ != fkData) return false;
  if (dataSet_->State() == dsSetKey) return true;
  return !readOnly_ && dataSet_->CanModify();
}

bool TField::IsValidChar(TChar) const { return true; }

// The event argument is the address of a local that holds this field. It stays valid only while
// DataEvent runs.
void TField::FocusControl() {
  if (!dataSet_) return;
  TField* field = this;
  dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

// OnGetText, when assigned, replaces GetText entirely, so the type's own formatting is skipped.
// DisplayText differs only by passing true.
std::string TField::Text() const {
  std::string s;
  if (OnGetText) OnGetText(const_cast<TField*>(this), s, false);
  else GetText(s, false);
  return s;
}

std::string TField::DisplayText() const {
  std::string s;
  if (OnGetText) OnGetText(const_cast<TField*>(this), s, true);
  else GetText(s, true);
  return s;
}

// OnSetText likewise replaces the type's parsing.
void TField::SetText(const std::string& Value) {
  if (OnSetText) OnSetText(this, Value);
  else SetAsString(Value);
}

void TField::GetText(std::string& Text, bool) const { Text = GetAsString(); }

void TField::AccessError(const char* TypeName) const {
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + TypeName);
}

// These base conversions all raise through AccessError, which never returns. That is why these
// bodies have no return statement.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
std::int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(std::int32_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }

// The base variant is the string form, or Null when the field is blank.
Variant TField::GetAsVariant() const {
  if (IsNull()) return Null();
  return Variant(GetAsString());
}

// Null and Unassigned both blank the field. Anything else goes through the string setter.
void TField::SetVarValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsString(VarToStr(Value));
}

// ---------------------------------------------------------------- TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  // Size is set after the data type because DataSize derives from it. Size 20 gives 20 * 4 + 1 =
  // 81 bytes: four bytes per UTF-8 character plus the terminating NUL.
  SetDataType(ftString);
  SetSize(20);
}

bool TStringField::GetValue(std::string& Value) const {
  // Fields are read in every scan: one allocation a read, not two.
  std::size_t size = static_cast<std::size_t>(DataSize());
  // A 1024-byte stack buffer serves sizes up to 1024. A larger Size, above 255, needs more than
  // 1024 bytes and falls back to the string.
  char local[1024];
  std::string heap;
  char* buf = local;
  if (size > sizeof local) {
    heap.assign(size, '\0');
    buf = heap.data();
  }
  // The buffer starts as an empty text in case GetData fills nothing. strnlen stops at DataSize
  // even when no NUL was written.
  buf[0] = '\0';
  if (!GetData(buf)) return false;
  Value.assign(buf, strnlen(buf, size));
  return true;
}

std::string TStringField::GetAsString() const {
  std::string s;
  GetValue(s);
  return s;
}

void TStringField::SetAsStringValue(const std::string& Value) {
  // An empty text is a blank field. A longer one is cut to Size characters,
  // never inside a character.
  if (Value.empty()) {
    SetData(nullptr);
    return;
  }
  // Padding to DataSize with NULs gives SetData a full native-size buffer, terminated after the
  // text.
  std::string buf = Value.substr(0, CharOffset(Value, static_cast<std::size_t>(Size())));
  buf.resize(static_cast<std::size_t>(DataSize()), '\0');
  SetData(buf.data());
}

std::int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsIntegerValue(std::int32_t Value) { SetAsString(IntToStr(Value)); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
void TStringField::SetAsFloatValue(double Value) { SetAsString(FloatToStr(Value)); }

// Only the first character counts: "Yes" and "true" read True, and "No", "0" and an empty text
// read False.
bool TStringField::GetAsBoolean() const {
  std::string s = GetAsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

Variant TStringField::GetAsVariant() const {
  std::string s;
  if (!GetValue(s)) return Null();
  return Variant(std::move(s));
}

void TStringField::SetAsBooleanValue(bool Value) { SetAsString(Value ? "True" : "False"); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTimeValue(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

// ---------------------------------------------------------------- integers

TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, INT32_MIN, INT32_MAX) {
  SetDataType(ftInteger);
}

TIntegerField::TIntegerField(TComponent* AOwner, std::int32_t minRange, std::int32_t maxRange)
    : TField(AOwner), minRange_(minRange), maxRange_(maxRange) {
  SetAlignment(taRightJustify);
}

// Four bytes are always read for int32. Narrow fields override this to read their own width.
std::int32_t TIntegerField::FromNative(const void* Buffer) const {
  std::int32_t v;
  std::memcpy(&v, Buffer, 4);
  return v;
}

void TIntegerField::ToNative(std::int32_t Value, void* Buffer) const { std::memcpy(Buffer, &Value, 4); }

bool TIntegerField::GetValue(std::int32_t& Value) const {
  // Eight zeroed bytes exceed every integer native width (4 at most), so GetData has room whatever
  // the field's width.
  std::uint8_t buf[8] = {};
  if (!GetData(buf)) return false;
  Value = FromNative(buf);
  return true;
}

// Range errors mention the whole allowed range. For a smallint field, 40000 reports -32768 to
// 32767.
void TIntegerField::CheckRange(std::int32_t Value) const {
  if (Value < minRange_ || Value > maxRange_)
    DatabaseError(IntToStr(Value) + " is not a valid value for field '" + DisplayName() +
                  "'. The allowed range is " + IntToStr(minRange_) + " to " + IntToStr(maxRange_));
}

std::string TIntegerField::GetAsString() const {
  std::int32_t v;
  return GetValue(v) ? IntToStr(v) : std::string();
}

// An empty text blanks the field. Other text parses through StrToInt and then passes the range
// check in SetAsInteger.
void TIntegerField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) SetData(nullptr);
  else SetAsInteger(StrToInt(Value));
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int32_t v;
  return GetValue(v) ? v : 0;
}

// The range check comes before ToNative, so a narrow field's cast to its native type never wraps.
// Without it, 70000 into a smallint field would store a different number.
void TIntegerField::SetAsIntegerValue(std::int32_t Value) {
  CheckRange(Value);
  std::uint8_t buf[8] = {};
  ToNative(Value, buf);
  SetData(buf);
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

// The value is rounded to the nearest integer first. The negated test also rejects NaN, for which
// both comparisons are false. For example, 2.5 rounds to 2 under the default even rounding and is
// stored, while 3e9 is refused before any cast.
void TIntegerField::SetAsFloatValue(double Value) {
  double r = std::nearbyint(Value);
  if (!(r >= minRange_ && r <= maxRange_))
    DatabaseError(FloatToStr(Value) + " is not a valid value for field '" + DisplayName() +
                  "'. The allowed range is " + IntToStr(minRange_) + " to " + IntToStr(maxRange_));
  SetAsInteger(static_cast<std::int32_t>(r));
}

void TIntegerField::GetText(std::string& Text, bool) const { Text = GetAsString(); }

Variant TIntegerField::GetAsVariant() const {
  std::int32_t v;
  if (!GetValue(v)) return Null();
  return Variant(static_cast<int>(v));
}

void TIntegerField::SetVarValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsInteger(Value.AsInteger());
}

// Only signs and digits are accepted; a field allows them anywhere in the input.
bool TIntegerField::IsValidChar(TChar c) const { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

// ---------------------------------------------------------------- TBooleanField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

// The native boolean is two bytes. Any nonzero value reads as True.
bool TBooleanField::GetValue(bool& Value) const {
  std::uint16_t v = 0;
  if (!GetData(&v)) return false;
  Value = v != 0;
  return true;
}

std::string TBooleanField::GetAsString() const {
  bool v;
  if (!GetValue(v)) return std::string();
  return v ? "True" : "False";
}

// Words are matched case-insensitively. An empty text blanks the field, and any other word raises
// an error instead of guessing.
void TBooleanField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) {
    SetData(nullptr);
    return;
  }
  if (AnsiSameText(Value, "True") || AnsiSameText(Value, "T") || AnsiSameText(Value, "Yes") ||
      AnsiSameText(Value, "Y"))
    SetAsBoolean(true);
  else if (AnsiSameText(Value, "False") || AnsiSameText(Value, "F") || AnsiSameText(Value, "No") ||
           AnsiSameText(Value, "N"))
    SetAsBoolean(false);
  else
    DatabaseError("'" + Value + "' is not a valid boolean value for field '" + DisplayName() + "'");
}

// A blank field reads False, because GetValue leaves v untouched.
bool TBooleanField::GetAsBoolean() const {
  bool v = false;
  GetValue(v);
  return v;
}

Variant TBooleanField::GetAsVariant() const {
  bool v;
  if (!GetValue(v)) return Null();
  return Variant(v);
}

void TBooleanField::SetVarValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsBoolean(Value.AsBoolean());
}

void TBooleanField::SetAsBooleanValue(bool Value) {
  std::uint16_t v = Value ? 1 : 0;
  SetData(&v);
}

// ---------------------------------------------------------------- TFloatField

TFloatField::TFloatField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftFloat);
  SetAlignment(taRightJustify);
}

// Only display is affected, so this sends a data change, not a layout change.
void TFloatField::SetCurrency(bool Value) {
  currency_ = Value;
  PropertyChanged(false);
}

bool TFloatField::GetValue(double& Value) const { return GetData(&Value); }

std::string TFloatField::GetAsString() const {
  double v;
  return GetValue(v) ? FloatToStr(v) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) SetData(nullptr);
  else SetAsFloat(StrToFloat(Value));
}

// The value is rounded, then checked against int32 before the cast. 3e9 raises an access error,
// and a blank field reads 0.
std::int32_t TFloatField::GetAsInteger() const {
  double r = std::nearbyint(GetAsFloat());
  if (!(r >= INT32_MIN && r <= INT32_MAX)) AccessError("Integer");
  return static_cast<std::int32_t>(r);
}

void TFloatField::SetAsIntegerValue(std::int32_t Value) { SetAsFloat(Value); }

double TFloatField::GetAsFloat() const {
  double v = 0;
  return GetValue(v) ? v : 0;
}

void TFloatField::SetAsFloatValue(double Value) { SetData(&Value); }

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
  double v;
  if (!GetValue(v)) {
    Text.clear();
    return;
  }
  // Currency formatting applies only to display text; the edit text stays plain FloatToStr so it
  // parses back.
  Text = DisplayText && currency_ ? FloatToStrF(v, ffCurrency, 15, CurrencyDecimals) : FloatToStr(v);
}

Variant TFloatField::GetAsVariant() const {
  double v;
  if (!GetValue(v)) return Null();
  // With Currency set, the variant carries a Currency converted from the stored double.
  if (currency_) return Variant(Currency::FromDouble(v));
  return Variant(v);
}

void TFloatField::SetVarValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsFloat(Value.AsDouble());
}

bool TFloatField::IsValidChar(TChar c) const {
  // The decimal separator comes from the current settings, and E or e allows exponent notation.
  return c == '+' || c == '-' || (c >= '0' && c <= '9') || c == static_cast<TChar>(DecimalSeparator) || c == 'E' ||
         c == 'e';
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

TBCDField::TBCDField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftBCD);
  // Size 4 is the BCD default published above.
  SetSize(4);
}

// ---------------------------------------------------------------- dates and times

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

// The native form depends on DataType, not on the class. Date and time fields read four bytes and
// the others read eight. A date takes time 0, and a time takes the date part DateDelta.
bool TDateTimeField::GetValue(TDateTime& Value) const {
  std::uint8_t buf[8] = {};
  if (!GetData(buf)) return false;
  switch (DataType()) {
    case ftDate: {
      std::int32_t d;
      std::memcpy(&d, buf, 4);
      Value = TimeStampToDateTime(TTimeStamp{0, d});
      break;
    }
    case ftTime: {
      std::int32_t t;
      std::memcpy(&t, buf, 4);
      Value = TimeStampToDateTime(TTimeStamp{t, DateDelta});
      break;
    }
    default: {
      double ms;
      std::memcpy(&ms, buf, 8);
      Value = TimeStampToDateTime(MSecsToTimeStamp(ms));
      break;
    }
  }
  return true;
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime v = 0;
  return GetValue(v) ? v : TDateTime(0);
}

// A date field stores only the timestamp's date, and a time field stores only its time; the unused
// part of the value is dropped. The remaining buffer bytes stay zero.
void TDateTimeField::SetAsDateTimeValue(TDateTime Value) {
  TTimeStamp ts = DateTimeToTimeStamp(Value);
  std::uint8_t buf[8] = {};
  switch (DataType()) {
    case ftDate:
      std::memcpy(buf, &ts.Date, 4);
      break;
    case ftTime:
      std::memcpy(buf, &ts.Time, 4);
      break;
    default: {
      double ms = TimeStampToMSecs(ts);
      std::memcpy(buf, &ms, 8);
      break;
    }
  }
  SetData(buf);
}

// The edit text and the display text are the same here: date, time or both, by DataType.
void TDateTimeField::GetText(std::string& Text, bool) const {
  TDateTime v;
  if (!GetValue(v)) {
    Text.clear();
    return;
  }
  switch (DataType()) {
    case ftDate:
      Text = DateToStr(v);
      break;
    case ftTime:
      Text = TimeToStr(v);
      break;
    default:
      Text = DateTimeToStr(v);
      break;
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime v;
  if (!GetValue(v)) return Null();
  return Variant(v);
}

void TDateTimeField::SetVarValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsDateTime(Value.AsDateTime());
}

// The string form uses GetText directly, so OnGetText never affects AsString.
std::string TDateTimeField::GetAsString() const {
  std::string s;
  GetText(s, false);
  return s;
}

// The parser is chosen by DataType, so a time field given a date text raises the conversion error
// of StrToTime.
void TDateTimeField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) {
    SetData(nullptr);
    return;
  }
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(Value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(Value));
      break;
    default:
      SetAsDateTime(StrToDateTime(Value));
      break;
  }
}


// ---------------------------------------------------------------- bytes

TBytesField::TBytesField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBytes);
  SetSize(16);
}

// All DataSize bytes come back, trailing zeros included. A value shorter than Size reads back
// padded.
std::string TBytesField::GetAsString() const {
  std::string buf(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buf.data())) return std::string();
  return buf;
}

void TBytesField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) {
    SetData(nullptr);
    return;
  }
  // The value is cut to Size bytes, with no regard for character boundaries, then padded with
  // zeros.
  std::string buf = Value.substr(0, static_cast<std::size_t>(Size()));
  buf.resize(static_cast<std::size_t>(DataSize()), '\0');
  SetData(buf.data());
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBytesField(AOwner) { SetDataType(ftVarBytes); }

// The first two bytes hold the length, capped at Size on reading, and the data follows. With Size
// 16, the text "abc" is stored as length 3 then 'a','b','c' in an 18-byte buffer.
std::string TVarBytesField::GetAsString() const {
  std::string buf(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buf.data())) return std::string();
  std::uint16_t len;
  std::memcpy(&len, buf.data(), 2);
  len = static_cast<std::uint16_t>(std::min<int>(len, Size()));
  return buf.substr(2, len);
}

void TVarBytesField::SetAsStringValue(const std::string& Value) {
  if (Value.empty()) {
    SetData(nullptr);
    return;
  }
  std::string buf(static_cast<std::size_t>(DataSize()), '\0');
  auto len = static_cast<std::uint16_t>(std::min<std::size_t>(Value.size(), static_cast<std::size_t>(Size())));
  std::memcpy(buf.data(), &len, 2);
  std::memcpy(buf.data() + 2, Value.data(), len);
  SetData(buf.data());
}

// ---------------------------------------------------------------- blobs

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

// The blob kind is the data type itself, so changing it changes the layout and needs an inactive
// dataset.
void TBlobField::SetBlobType(TFieldType Value) {
  if (DataSet()) DataSet()->CheckInactive();
  SetDataType(Value);
}

// Blob content bypasses GetData and goes whole through the dataset's blob calls.
std::string TBlobField::GetAsString() const {
  if (!DataSet()) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  std::string data;
  DataSet()->GetBlobData(const_cast<TBlobField*>(this), data);
  return data;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
  if (!DataSet()) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  DataSet()->SetBlobData(this, Value);
}

// Text and DisplayText never show the content; memo and formatted memo share one label.
void TBlobField::GetText(std::string& Text, bool) const {
  switch (DataType()) {
    case ftMemo:
    case ftFmtMemo: Text = "(Memo)"; break;
    case ftGraphic: Text = "(Graphic)"; break;
    default: Text = "(Blob)"; break;
  }
}

void TBlobField::LoadFromStream(TStream& Stream) { SetAsString(ReadToEnd(Stream)); }

// The whole content is read into memory, then written in one call.
void TBlobField::SaveToStream(TStream& Stream) const {
  std::string data = GetAsString();
  Stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

// A string list gives its joined Text and another blob field gives its content. Any other source
// goes to the base Assign.
void TBlobField::Assign(const TPersistent* Source) {
  if (auto* lines = dynamic_cast<const TStrings*>(Source)) {
    SetAsString(lines->Text());
    return;
  }
  if (auto* blob = dynamic_cast<const TBlobField*>(Source)) {
    SetAsString(blob->AsString());
    return;
  }
  TField::Assign(Source);
}

// Only a string list is handled here; other destinations go to the base AssignTo.
void TBlobField::AssignTo(TPersistent* Dest) const {
  if (auto* lines = dynamic_cast<TStrings*>(Dest)) {
    lines->SetText(GetAsString());
    return;
  }
  TField::AssignTo(Dest);
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

}  // namespace fw
