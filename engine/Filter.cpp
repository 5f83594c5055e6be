/*
 * Compiles a filter descriptor into a tree of nodes, tests that tree on a record buffer, and
 * writes it as an SQLite condition, and manages a cursor's filters and the reads that pass through
 * callbacks. The FilterExpr constructor checks the header, parses every slot (ParseNode,
 * ParseConstant), then runs CheckKinds from the last slot back, because children always lie after
 * their parents. DropFilter and SetFilterActive call FiltersChanged when the active set changes.
 * FiltersChanged splits the active filters into one ANDed SQL condition with its parameters,
 * expressions tested on fetched rows, and callbacks. Read, FirstAccepted, CountPassing and
 * RequirePasses offer records to the callbacks through CallBack.
 */
#include "Filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Cursor.h"
#include "Errors.h"
#include "Handles.h"
#include "TableFile.h"

namespace orvex {

namespace {

using ValueKind = FilterExpr::ValueKind;

// Deeper trees are tested on the record buffer: the SQL of one would only
// strain SQLite's parser for a filter nobody writes by hand.
constexpr std::size_t kMaxSqlDepth = 200;
// SQLite's default limit of parameters a statement, with room for the keys.
constexpr std::size_t kMaxSqlParams = 32000;

// Records a filtered count or key search fetches at a time.
constexpr std::size_t kMaxFilterBatch = 512;

constexpr std::size_t kHeader = ORVEX_FILTER_HEADER_SIZE;
constexpr std::size_t kSlot = ORVEX_FILTER_NODE_SIZE;

// Every descriptor fault becomes ORVEX_ERR_INVALIDDESC with "filter " before the text.
[[noreturn]] void Bad(const std::string& what) { Fail(ORVEX_ERR_INVALIDDESC, "filter " + what); }

const char* KindName(ValueKind k) {
  switch (k) {
    case ValueKind::Number: return "number";
    case ValueKind::String: return "string";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Date: return "date";
    case ValueKind::Time: return "time";
    case ValueKind::Stamp: return "timestamp";
  }
  return "?";
}

// The kind of a field's values; false for types a filter cannot test.
bool KindOfField(std::uint16_t type, ValueKind& kind) {
  // Currency, BCD and auto-increment compare as plain numbers; any type not listed, blobs among
  // them, makes ParseNode reject the field.
  switch (type) {
    case ORVEX_FT_STRING: kind = ValueKind::String; return true;
    case ORVEX_FT_SMALLINT:
    case ORVEX_FT_INTEGER:
    case ORVEX_FT_WORD:
    case ORVEX_FT_FLOAT:
    case ORVEX_FT_CURRENCY:
    case ORVEX_FT_BCD:
    case ORVEX_FT_AUTOINC: kind = ValueKind::Number; return true;
    case ORVEX_FT_BOOLEAN: kind = ValueKind::Boolean; return true;
    case ORVEX_FT_DATE: kind = ValueKind::Date; return true;
    case ORVEX_FT_TIME: kind = ValueKind::Time; return true;
    case ORVEX_FT_DATETIME: kind = ValueKind::Stamp; return true;
    default: return false;
  }
}

// These tests rely on each operator group having contiguous codes.
bool IsCompare(std::uint32_t op) { return op >= ORVEX_FOP_EQ && op <= ORVEX_FOP_LE; }
bool IsLogic(std::uint32_t op) { return op == ORVEX_FOP_AND || op == ORVEX_FOP_OR; }
bool IsArith(std::uint32_t op) { return op >= ORVEX_FOP_ADD && op <= ORVEX_FOP_DIV; }

// Called only for operators that ParseNode has already classed, so the default stands for
// division.
const char* OpText(std::uint32_t op) {
  switch (op) {
    case ORVEX_FOP_EQ: return "=";
    case ORVEX_FOP_NE: return "<>";
    case ORVEX_FOP_GT: return ">";
    case ORVEX_FOP_LT: return "<";
    case ORVEX_FOP_GE: return ">=";
    case ORVEX_FOP_LE: return "<=";
    case ORVEX_FOP_AND: return "AND";
    case ORVEX_FOP_OR: return "OR";
    case ORVEX_FOP_ADD: return "+";
    case ORVEX_FOP_SUB: return "-";
    case ORVEX_FOP_MUL: return "*";
    default: return "/";
  }
}

// A value as the file stores it, through the conversion the records use, so
// that the SQL compares texts of one form.
std::string StoredText(std::uint16_t type, const void* value, std::uint32_t width) {
  // A scratch field at offset 16 of a zeroed 32-byte record lets RecordToSql convert the value
  // exactly as it converts stored records. width must stay within 16; the callers pass 4 and 8.
  Field f;
  f.no = 1;
  f.type = type;
  f.offset = 16;
  f.length = width;
  std::uint8_t rec[32] = {};
  std::memcpy(rec + f.offset, value, width);
  return RecordToSql(f, rec).s;
}

// Times are stored with or without their milliseconds; the SQL compares
// them with, padded as the column's values are.
std::string WithMs(std::string text, std::size_t full) {
  // Pads only text exactly 4 bytes short, so "12:30:00" with full 12 becomes "12:30:00.000", and
  // text that already has milliseconds stays as it is.
  if (text.size() + 4 == full) text += ".000";
  return text;
}

// Fields are numbered from 1 and the table's columns from 0.
std::string Column(const TableFile& t, const Field& f) { return t.Column(f.no - 1u); }

}  // namespace

// ---------------------------------------------------------------- compiling

FilterExpr::FilterExpr(const std::uint8_t* d, const std::vector<Field>& fields) {
  if (Load<std::uint16_t>(d) != ORVEX_FILTER_VERSION) Bad("version " + std::to_string(Load<std::uint16_t>(d)));
  // total counts the header, the nodes and the literal pool.
  std::size_t total = Load<std::uint16_t>(d + 2);
  if (total < kHeader) Bad("total size " + std::to_string(total) + " below the header's 10 bytes");
  std::size_t count = Load<std::uint16_t>(d + 4), nodeStart = Load<std::uint16_t>(d + 6),
              literalStart = Load<std::uint16_t>(d + 8);
  if (nodeStart != kHeader) Bad("node start " + std::to_string(nodeStart) + ", not 10");
  if (count == 0) Bad("without nodes");
  // The nodes must follow the header without gaps, with the literal pool right after them.
  if (literalStart != kHeader + kSlot * count)
    Bad("literal start " + std::to_string(literalStart) + ", not " + std::to_string(kHeader + kSlot * count) +
        " for " + std::to_string(count) + " nodes");
  // The pool is total - literalStart bytes and may be empty.
  if (total < literalStart)
    Bad("total size " + std::to_string(total) + " below the literal start " + std::to_string(literalStart));
  nodes_.resize(count);
  // Every slot is parsed before any kind is checked, because a parent names slots that come after
  // it.
  for (std::size_t i = 0; i < count; ++i) ParseNode(i, d, d + literalStart, total - literalStart, fields);
  // Children lie after their parents, so from the last slot back every
  // node's operands are known before the node.
  for (std::size_t i = count; i-- > 0;) CheckKinds(i);
}

void FilterExpr::ParseNode(std::size_t i, const std::uint8_t* d, const std::uint8_t* pool, std::size_t poolSize,
                           const std::vector<Field>& fields) {
  // A slot holds its class at byte 0, its operator at 4, then three 16-bit fields a, b and c whose
  // use depends on the class. where names the slot by its byte offset within the node area.
  const std::uint8_t* p = d + kHeader + kSlot * i;
  std::uint32_t nodeClass = Load<std::uint32_t>(p), op = Load<std::uint32_t>(p + 4);
  std::uint16_t a = Load<std::uint16_t>(p + 8), b = Load<std::uint16_t>(p + 10), c = Load<std::uint16_t>(p + 12);
  std::string where = "node at " + std::to_string(kSlot * i);
  Node& n = nodes_[i];
  n.op = op;
  // Reads a NUL-terminated text at pool offset at within limit bytes. The bounds check is written
  // so that it cannot overflow, and the string stops at the first NUL.
  auto text = [&](std::size_t at, std::size_t limit, const char* what) {
    if (at >= poolSize || limit > poolSize - at) Bad(where + ": " + what + " past the literal pool");
    const void* end = std::memchr(pool + at, 0, limit);
    if (!end) Bad(where + ": " + what + " without its NUL");
    return std::string(reinterpret_cast<const char*>(pool + at),
                       static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (pool + at)));
  };
  switch (nodeClass) {
    case ORVEX_FNODE_BINARY: {
      if (IsCompare(op)) n.nodeClass = Node::Compare;
      else if (IsLogic(op)) n.nodeClass = Node::Logic;
      else if (IsArith(op)) n.nodeClass = Node::Arith;
      else Bad(where + ": unknown operator " + std::to_string(op));
      // Operands are byte offsets to slots that must lie strictly after the parent. This rules out
      // cycles and makes the backward CheckKinds pass valid.
      for (std::uint16_t child : {a, b}) {
        std::string at = where + ": operand offset " + std::to_string(child);
        if (child % kSlot != 0) Bad(at + " not a multiple of 14");
        if (child >= kSlot * nodes_.size()) Bad(at + " outside the node area");
        if (child <= kSlot * i) Bad(at + " not after its parent");
      }
      n.left = a / kSlot;
      n.right = b / kSlot;
      return;
    }
    case ORVEX_FNODE_FIELD: {
      if (op != ORVEX_FOP_FIELD) Bad(where + ": field node with operator " + std::to_string(op));
      // The field name may run to the end of the pool. When b lies beyond the pool, limit 0 makes
      // text fail on the offset check.
      std::string name = text(b, b < poolSize ? poolSize - b : 0, "field name");
      // Names match through FoldedCompare; the first matching field wins.
      auto f = std::find_if(fields.begin(), fields.end(), [&](const Field& x) { return FoldedCompare(x.name, name) == 0; });
      if (f == fields.end()) Bad(where + ": no field " + name);
      if (!KindOfField(f->type, n.kind)) Bad(where + ": field " + f->name + " is of a type filters cannot test");
      n.nodeClass = Node::FieldRef;
      n.field = *f;
      return;
    }
    case ORVEX_FNODE_CONST: {
      if (op != ORVEX_FOP_CONST) Bad(where + ": constant node with operator " + std::to_string(op));
      // For constants, a is the type, b the size and c the pool offset.
      if (c >= poolSize || b > poolSize - c) Bad(where + ": constant past the literal pool");
      n.nodeClass = Node::Constant;
      if (a == ORVEX_FCONST_STRING) {
        // The size includes the NUL, which text requires somewhere within the b bytes, so the
        // string can be shorter than b-1.
        if (b == 0) Bad(where + ": string constant of size 0");
        n.kind = ValueKind::String;
        n.text = text(c, b, "string constant");
        n.sqlConst = SqlValue::OfText(n.text);
        return;
      }
      ParseConstant(n, where, a, b, pool + c);
      return;
    }
    default: Bad(where + ": unknown node class " + std::to_string(nodeClass));
  }
}

void FilterExpr::ParseConstant(Node& n, const std::string& where, std::uint16_t type, std::uint16_t size,
                               const std::uint8_t* v) {
  std::uint16_t width;
  switch (type) {
    case ORVEX_FCONST_BOOLEAN:
    case ORVEX_FCONST_INT16: width = 2; break;
    case ORVEX_FCONST_DATE:
    case ORVEX_FCONST_INT32:
    case ORVEX_FCONST_TIME: width = 4; break;
    case ORVEX_FCONST_FLOAT:
    case ORVEX_FCONST_TIMESTAMP: width = 8; break;
    case ORVEX_FCONST_BCD: width = ORVEX_BCD_SIZE; break;
    default: Bad(where + ": unknown constant type " + std::to_string(type));
  }
  // The declared size must equal the width of its type exactly.
  if (size != width)
    Bad(where + ": constant of type " + std::to_string(type) + " with size " + std::to_string(size) + ", not " +
        std::to_string(width));
  auto invalid = [&](const char* what) { Bad(where + ": " + what + " constant its type cannot hold"); };
  switch (type) {
    case ORVEX_FCONST_BOOLEAN:
      n.kind = ValueKind::Boolean;
      // Any nonzero boolean is stored as 1.
      n.num = Load<std::uint16_t>(v) != 0 ? 1 : 0;
      n.sqlConst = SqlValue::OfInt(static_cast<std::int64_t>(n.num));
      return;
    case ORVEX_FCONST_INT16:
      n.num = Load<std::int16_t>(v);
      n.sqlConst = SqlValue::OfInt(Load<std::int16_t>(v));
      return;
    case ORVEX_FCONST_INT32:
      n.num = Load<std::int32_t>(v);
      n.sqlConst = SqlValue::OfInt(Load<std::int32_t>(v));
      return;
    case ORVEX_FCONST_FLOAT:
      n.num = Load<double>(v);
      if (!std::isfinite(n.num)) invalid("a float");
      n.sqlConst = SqlValue::OfReal(n.num);
      return;
    case ORVEX_FCONST_BCD:
      if (!BcdToDouble(v, &n.num) || !std::isfinite(n.num)) invalid("a BCD");
      n.sqlConst = SqlValue::OfReal(n.num);
      return;
    case ORVEX_FCONST_DATE: {
      auto day = Load<std::int32_t>(v);
      // Dates are day numbers from 1 to kMaxDay. The SQL constant is the stored text, so it
      // compares as text with the column.
      if (day < 1 || day > kMaxDay) invalid("a date");
      n.kind = ValueKind::Date;
      n.num = day;
      n.sqlConst = SqlValue::OfText(StoredText(ORVEX_FT_DATE, &day, 4));
      return;
    }
    case ORVEX_FCONST_TIME: {
      auto ms = Load<std::int32_t>(v);
      // Times are milliseconds of a day, from 0 to kMsPerDay-1.
      if (ms < 0 || ms >= kMsPerDay) invalid("a time");
      n.kind = ValueKind::Time;
      n.num = ms;
      // Padded to 12 bytes, as SqlValueOf pads the time column.
      n.sqlConst = SqlValue::OfText(WithMs(StoredText(ORVEX_FT_TIME, &ms, 4), 12));
      return;
    }
    default: {
      double ms = Load<double>(v);
      // Whole milliseconds, as a posted value is kept.
      if (!(ms >= kMsPerDay - 0.5 && ms < static_cast<double>((kMaxDay + 1LL) * kMsPerDay) - 0.5))
        invalid("a timestamp");
      ms = static_cast<double>(std::llround(ms));
      n.kind = ValueKind::Stamp;
      n.num = ms;
      n.sqlConst = SqlValue::OfText(WithMs(StoredText(ORVEX_FT_DATETIME, &ms, 8), 23));
      return;
    }
  }
}

void FilterExpr::CheckKinds(std::size_t i) {
  Node& n = nodes_[i];
  // Leaves keep their depth; operator nodes sit one level above their deeper operand.
  if (n.nodeClass != Node::Compare && n.nodeClass != Node::Logic && n.nodeClass != Node::Arith) return;
  const Node& l = nodes_[n.left];
  const Node& r = nodes_[n.right];
  n.depth = 1 + std::max(l.depth, r.depth);
  std::string where = "node at " + std::to_string(kSlot * i) + ": operands of unrelated kinds (";
  switch (n.nodeClass) {
    case Node::Compare:
      // A comparison needs both operands of one kind; its result is Boolean.
      if (l.kind != r.kind) Bad(where + KindName(l.kind) + " and " + KindName(r.kind) + ")");
      n.kind = ValueKind::Boolean;
      return;
    case Node::Arith:
      if (l.kind != ValueKind::Number || r.kind != ValueKind::Number)
        Bad(where + "arithmetic on a " + KindName(l.kind != ValueKind::Number ? l.kind : r.kind) + ")");
      n.kind = ValueKind::Number;
      return;
    // AND and OR accept operands of any kind, because Truth judges each by its own kind.
    default: n.kind = ValueKind::Boolean; return;
  }
}

// ---------------------------------------------------------------- testing a record buffer

FilterExpr::Value FilterExpr::Eval(std::size_t i, const std::uint8_t* rec) const {
  const Node& n = nodes_[i];
  Value v;
  switch (n.nodeClass) {
    case Node::FieldRef: {
      const Field& f = n.field;
      if (IsBlank(f, rec)) {
        // A blank string field reads as the empty string; blank fields of other kinds set blank.
        v.blank = n.kind != ValueKind::String;  // a blank string is the empty string
        return v;
      }
      const std::uint8_t* p = rec + f.offset;
      switch (f.type) {
        case ORVEX_FT_STRING: {
          const void* end = std::memchr(p, 0, f.length);
          // A string that fills its whole length has no NUL.
          std::size_t len = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - p) : f.length;
          // The view points into rec and is valid only as long as rec is.
          v.str = std::string_view(reinterpret_cast<const char*>(p), len);
          break;
        }
        case ORVEX_FT_SMALLINT: v.num = Load<std::int16_t>(p); break;
        case ORVEX_FT_WORD: v.num = Load<std::uint16_t>(p); break;
        case ORVEX_FT_BOOLEAN: v.num = Load<std::uint16_t>(p) != 0 ? 1 : 0; break;
        case ORVEX_FT_FLOAT:
        case ORVEX_FT_CURRENCY:
        case ORVEX_FT_DATETIME: v.num = Load<double>(p); break;
        // A BCD that BcdToDouble cannot convert counts as blank.
        case ORVEX_FT_BCD: v.blank = !BcdToDouble(p, &v.num); break;
        default: v.num = Load<std::int32_t>(p);  // integer, auto-increment, date, time
      }
      return v;
    }
    case Node::Constant:
      v.num = n.num;
      // str views the node's own text, which is empty for non-string constants.
      v.str = n.text;
      return v;
    case Node::Compare: {
      Value a = Eval(n.left, rec);
      Value b = Eval(n.right, rec);
      int c;
      if (nodes_[n.left].kind == ValueKind::String) {
        // Strings compare bytewise, with blanks as "".
        c = a.str.compare(b.str);
      } else if (a.blank || b.blank) {
        // A blank operand makes every comparison false except <>, which is true: a blank date <>
        // any date holds, and = never does. The SQL forms give the same through IFNULL.
        v.num = n.op == ORVEX_FOP_NE ? 1 : 0;
        return v;
      } else {
        c = a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
      }
      bool r = false;
      switch (n.op) {
        case ORVEX_FOP_EQ: r = c == 0; break;
        case ORVEX_FOP_NE: r = c != 0; break;
        case ORVEX_FOP_GT: r = c > 0; break;
        case ORVEX_FOP_LT: r = c < 0; break;
        case ORVEX_FOP_GE: r = c >= 0; break;
        default: r = c <= 0; break;
      }
      v.num = r ? 1 : 0;
      return v;
    }
    case Node::Logic: {
      // Short-circuits: the right operand is evaluated only when the left does not decide.
      bool r = n.op == ORVEX_FOP_AND ? Truth(n.left, rec) && Truth(n.right, rec)
                                     : Truth(n.left, rec) || Truth(n.right, rec);
      v.num = r ? 1 : 0;
      return v;
    }
    case Node::Arith: {
      Value a = Eval(n.left, rec);
      Value b = Eval(n.right, rec);
      // Blank in gives blank out, and dividing by zero gives blank instead of infinity.
      if (a.blank || b.blank || (n.op == ORVEX_FOP_DIV && b.num == 0)) {
        v.blank = true;
        return v;
      }
      switch (n.op) {
        case ORVEX_FOP_ADD: v.num = a.num + b.num; break;
        case ORVEX_FOP_SUB: v.num = a.num - b.num; break;
        case ORVEX_FOP_MUL: v.num = a.num * b.num; break;
        default: v.num = a.num / b.num; break;
      }
      // A NaN result, such as infinity minus infinity, is blank.
      v.blank = std::isnan(v.num);
      return v;
    }
  }
  return v;
}

bool FilterExpr::Truth(std::size_t i, const std::uint8_t* rec) const {
  Value v = Eval(i, rec);
  // Strings are true when non-empty; other kinds when not blank and nonzero.
  return nodes_[i].kind == ValueKind::String ? !v.str.empty() : !v.blank && v.num != 0;
}

// The root is always slot 0.
bool FilterExpr::Test(const std::uint8_t* rec) const { return Truth(0, rec); }

// ---------------------------------------------------------------- the same as SQL
//
// Two forms of each node. Its value: NULL exactly where the node is blank
// (never for strings, whose blank is ''). Its condition: true for the rows
// where the node holds, false or NULL elsewhere; with only AND and OR above
// it, a NULL there acts as false would.

std::string FilterExpr::SqlValueOf(std::size_t i, const TableFile& t, std::vector<SqlValue>& params) const {
  const Node& n = nodes_[i];
  switch (n.nodeClass) {
    case Node::FieldRef: {
      std::string c = Column(t, n.field);
      switch (n.kind) {
        // NULL strings become '' to match Eval, which is why string values are never NULL.
        case ValueKind::String: return "IFNULL(" + c + ", '')";
        // Boolean columns reduce to 0 or 1; a NULL stays NULL, as a blank does.
        case ValueKind::Boolean: return "(" + c + " <> 0)";
        // Padding with '.000' and cutting to 12 makes stored times with and without milliseconds
        // compare alike; a NULL column stays NULL because || with NULL is NULL.
        case ValueKind::Time: return "substr(" + c + " || '.000', 1, 12)";
        case ValueKind::Stamp: return "substr(" + c + " || '.000', 1, 23)";
        default: return c;
      }
    }
    // Parameters are pushed in the order their '?' marks appear, so every builder must produce the
    // left operand's text before the right's.
    case Node::Constant: params.push_back(n.sqlConst); return "?";
    case Node::Compare: {
      std::string a = SqlValueOf(n.left, t, params);
      std::string b = SqlValueOf(n.right, t, params);
      std::string e = a + " " + OpText(n.op) + " " + b;
      if (nodes_[n.left].kind == ValueKind::String) return "(" + e + ")";
      // A NULL from a blank operand becomes 1 for <> and 0 otherwise, as in Eval; string
      // comparisons above never see NULL.
      return "IFNULL(" + e + (n.op == ORVEX_FOP_NE ? ", 1)" : ", 0)");
    }
    case Node::Logic: return "IFNULL(" + SqlCondition(i, t, params) + ", 0)";
    case Node::Arith: {
      std::string a = SqlValueOf(n.left, t, params);
      std::string b = SqlValueOf(n.right, t, params);
      // in double, as on the record buffer, dividing too
      return "(CAST(" + a + " AS REAL) " + OpText(n.op) + " " + b + ")";
    }
  }
  return "NULL";
}

std::string FilterExpr::SqlCondition(std::size_t i, const TableFile& t, std::vector<SqlValue>& params) const {
  const Node& n = nodes_[i];
  switch (n.nodeClass) {
    case Node::FieldRef: {
      std::string c = Column(t, n.field);
      switch (n.kind) {
        // A NULL string column gives NULL here, which acts as false under AND and OR.
        case ValueKind::String: return "(" + c + " <> '')";
        case ValueKind::Date:
        // Dates and timestamps count as true whenever set: a stored date is day 1 or later, so it
        // is never zero.
        case ValueKind::Stamp: return "(" + c + " IS NOT NULL)";
        // A time is true unless it is midnight, matching Eval's test for nonzero milliseconds.
        case ValueKind::Time: return "(" + SqlValueOf(i, t, params) + " <> '00:00:00.000')";
        default: return "(" + c + " <> 0)";
      }
    }
    // Constants fold to a literal truth value and need no parameter.
    case Node::Constant: return (n.kind == ValueKind::String ? !n.text.empty() : n.num != 0) ? "1" : "0";
    case Node::Compare: {
      // <> must hold on blank operands, and strings need their '' form, so both take the IFNULL
      // value form. Other comparisons may leave NULL, which acts as false.
      if (n.op == ORVEX_FOP_NE || nodes_[n.left].kind == ValueKind::String) return SqlValueOf(i, t, params);
      std::string a = SqlValueOf(n.left, t, params);
      std::string b = SqlValueOf(n.right, t, params);
      return "(" + a + " " + OpText(n.op) + " " + b + ")";
    }
    case Node::Logic: {
      std::string e;
      SqlOperands(i, n.op, t, params, e);
      return "(" + e + ")";
    }
    case Node::Arith: return "(" + SqlValueOf(i, t, params) + " <> 0)";
  }
  return "0";
}

// A chain of one logical operator, written flat: the compiler nests them to
// the left, and SQLite's parser would otherwise nest as deep.
void FilterExpr::SqlOperands(std::size_t i, std::uint32_t op, const TableFile& t, std::vector<SqlValue>& params,
                             std::string& out) const {
  const Node& n = nodes_[i];
  // Left before right keeps both the operands and the parameters in the tree's order.
  for (std::size_t child : {n.left, n.right}) {
    const Node& c = nodes_[child];
    // Only children with the same operator are flattened. A mixed child goes through SqlCondition
    // and is parenthesized.
    if (c.nodeClass == Node::Logic && c.op == op) {
      SqlOperands(child, op, t, params, out);
    } else {
      if (!out.empty()) out += std::string(" ") + OpText(op) + " ";
      out += SqlCondition(child, t, params);
    }
  }
}

bool FilterExpr::ToSql(const TableFile& t, std::string& sql, std::vector<SqlValue>& params) const {
  // Returning false makes the caller test the filter on the record buffer instead.
  if (nodes_[0].depth > kMaxSqlDepth) return false;
  sql = SqlCondition(0, t, params);
  return true;
}

// ---------------------------------------------------------------- handles, statements

OrvexHandle NewFilterHandle() {
  static OrvexHandle last = 0;
  // Skips 0 when the counter wraps, so 0 is never a filter handle.
  if (++last == 0) ++last;
  return last;
}

sqlite3_stmt* OwnStatements::Find(std::uint32_t key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second;
}

sqlite3_stmt* OwnStatements::Add(std::uint32_t key, sqlite3_stmt* st) {
  auto [it, added] = map_.emplace(key, st);
  // On a duplicate key the new statement is finalized and the stored one is returned, so callers
  // must use the return value.
  if (!added) sqlite3_finalize(st);
  return it->second;
}

void OwnStatements::Clear() {
  for (auto& [key, st] : map_) sqlite3_finalize(st);
  map_.clear();
}

// ---------------------------------------------------------------- the cursor's filters

OrvexHandle TableCursor::AddFilter(std::uintptr_t clientData, std::uint16_t priority, const std::uint8_t* expression,
                                   OrvexFilterCallback callback) {
  // A filter needs exactly one of an expression or a callback.
  if (!expression && !callback) Fail(ORVEX_ERR_INVALIDPARAM, "filter without expression or callback");
  if (expression && callback) Fail(ORVEX_ERR_INVALIDPARAM, "filter with both an expression and a callback");
  auto f = std::make_unique<Filter>();
  // The descriptor is compiled here, so its faults surface when the filter is added.
  if (expression) f->expr = std::make_unique<FilterExpr>(expression, t_->Fields());
  f->callback = callback;
  f->clientData = clientData;
  f->priority = priority;
  f->handle = NewFilterHandle();
  filters_.push_back(std::move(f));
  return filters_.back()->handle;
}

std::vector<std::unique_ptr<Filter>>::iterator TableCursor::FindFilter(OrvexHandle h) {
  auto it = std::find_if(filters_.begin(), filters_.end(), [&](const auto& f) { return f->handle == h; });
  // An unknown handle fails with ORVEX_ERR_INVALIDHANDLE.
  if (it == filters_.end()) Fail(ORVEX_ERR_INVALIDHANDLE, "filter " + std::to_string(h));
  return it;
}

void TableCursor::DropFilter(OrvexHandle h) {
  auto it = FindFilter(h);
  bool wasActive = (*it)->active;
  filters_.erase(it);
  // Removing an inactive filter leaves the reads as they were.
  if (wasActive) FiltersChanged();
}

void TableCursor::SetFilterActive(OrvexHandle h, bool active) {
  Filter& f = **FindFilter(h);
  // Setting the same state again costs nothing and keeps the batches already read.
  if (f.active == active) return;
  f.active = active;
  FiltersChanged();
}

// What the reads need of the active filters: one SQL condition for the
// expressions SQLite can test, the rest to test on the records fetched, and
// the callbacks. What was read ahead under the old filters is read again
// from the cursor's place.
void TableCursor::FiltersChanged() {
  filterQueries_.Clear();
  filterSql_.clear();
  filterParams_.clear();
  residual_.clear();
  callbacks_.clear();
  expressions_ = false;
  for (const auto& f : filters_) {
    if (!f->active) continue;
    if (f->callback) {
      callbacks_.push_back(f.get());
      continue;
    }
    expressions_ = true;
    std::string sql;
    std::vector<SqlValue> params;
    // An expression goes to SQL only if it converts and the parameters of all filters together
    // stay within kMaxSqlParams.
    bool pushed = f->expr->ToSql(*t_, sql, params) && filterParams_.size() + params.size() <= kMaxSqlParams;
    if (pushed) {
      try {
        // A trial prepare checks that SQLite accepts the condition; the statement is dropped at
        // once, with no parameters bound.
        sqlite3_finalize(t_->PrepareOwn("SELECT 1 FROM records WHERE " + sql));
      } catch (const Error&) {
        pushed = false;  // beyond what SQLite takes: tested on the records instead
      }
    }
    if (!pushed) {
      residual_.push_back(f->expr.get());
      continue;
    }
    // All pushed expressions are ANDed, and their parameters follow in the same order.
    filterSql_ += (filterSql_.empty() ? "" : " AND ") + sql;
    for (SqlValue& v : params) filterParams_.push_back(std::move(v));
  }
  blobFields_.clear();
  // Blob fields, which CallBack must clean up in the callbacks' copy.
  for (const Field& f : t_->Fields())
    if (f.IsBlob()) blobFields_.push_back(f.no);
  // Generation 0 marks both batches stale, so the next read fetches again under the new filters.
  batch_.generation = spare_.generation = 0;
  countValid_ = false;
}

int TableCursor::BindFilter(sqlite3_stmt* st, int p) const {
  // Binds from index p in filterSql_'s order and returns the next free index for the caller's own
  // parameters.
  for (const SqlValue& v : filterParams_) Bind(st, p++, v);
  return p;
}

bool TableCursor::PassesResidual(const std::uint8_t* row) const {
  for (const FilterExpr* e : residual_)
    if (!e->Test(row)) return false;
  return true;
}

TableCursor::Verdict TableCursor::CallBack(const std::uint8_t* row) {
  // The callback gets a copy, so that nothing it does reaches the records
  // read ahead.
  scratch_.assign(row, row + t_->RecordSize());
  // Counts nesting in inCallback_ and undoes it on every return path, exceptions included.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } inside(inCallback_);
  for (const Filter* f : callbacks_) {
    std::uint16_t answer;
    try {
      answer = f->callback(f->clientData, scratch_.data());
    } catch (...) {
      abortDetail_ = "an exception escaped the filter callback";
      return Verdict::Abort;
    }
    // Blobs opened on the copy are freed after each callback, but only when the handle found there
    // is a blob of this cursor and this field.
    for (std::uint16_t no : blobFields_) {
      const Field& field = FieldAt(no);
      auto* b = static_cast<Blob*>(TheHandles().Find(Load<std::uint32_t>(scratch_.data() + field.offset), Kind::Blob));
      if (b && b->cursor == Handle() && b->fieldNo == no) FreeBlob(scratch_.data(), no);
    }
    // An abort clears the detail, so the error carries none. The first reject ends the loop, and
    // the callbacks after it are not called.
    if (answer == ORVEX_FILTER_ABORT) {
      abortDetail_.clear();
      return Verdict::Abort;
    }
    if (answer == ORVEX_FILTER_REJECT) return Verdict::Reject;
  }
  return Verdict::Accept;
}

// Current record and bookmark: the record is tested whole on its buffer.
void TableCursor::RequirePasses(Batch& b, std::size_t i) {
  // Without filters every record passes.
  if (!expressions_ && callbacks_.empty()) return;
  const std::uint8_t* row = Row(b, i);
  bool pass = true;
  // Every active expression is tested, even those pushed to SQL, because this record was not read
  // through the filtered query.
  for (const auto& f : filters_)
    if (f->active && f->expr && !f->expr->Test(row)) pass = false;
  if (pass && !callbacks_.empty()) {
    Verdict v = CallBack(row);
    if (v == Verdict::Abort) Fail(ORVEX_ERR_CALLBACKABORT, abortDetail_);
    pass = v == Verdict::Accept;
  }
  if (pass) return;
  // A rejected record leaves the cursor in the crack at that record, with its batch stale, before
  // the failure.
  anchor_ = RowBound(b, i);
  pos_ = Pos::Crack;
  crackDeleted_ = false;
  batch_.generation = 0;
  Fail(ORVEX_ERR_NOCURRREC);
}

// ---------------------------------------------------------------- reading through callbacks

void TableCursor::Next(std::uint8_t* rec) { Read(true, 1, rec); }

void TableCursor::Prior(std::uint8_t* rec) { Read(false, 1, rec); }

void TableCursor::Relative(std::int32_t offset, std::uint8_t* rec) {
  if (offset == 0) return Current(rec);
  // The magnitude is taken in unsigned arithmetic, so INT32_MIN gives 2147483648 without overflow.
  auto steps = offset > 0 ? static_cast<std::uint32_t>(offset) : 0u - static_cast<std::uint32_t>(offset);
  Read(offset > 0, steps, rec);
}

// Each record reached is offered to the callbacks as it is reached; the
// expressions have chosen the records fetched already.
void TableCursor::Read(bool forward, std::uint32_t steps, std::uint8_t* rec) {
  if (callbacks_.empty()) {
    // Without callbacks, steps-1 raw moves discard their rows and the last one fills rec.
    for (; steps > 1; --steps) forward ? NextRaw(nullptr) : PriorRaw(nullptr);
    return forward ? NextRaw(rec) : PriorRaw(rec);
  }
  // Kept so that an abort can return the cursor to where the read began.
  Place before = SavePlace();
  while (steps > 0) {
    forward ? NextRaw(nullptr) : PriorRaw(nullptr);
    // Rejected records are stepped over without counting toward steps.
    Verdict v = CallBack(Row(batch_, cur_));
    if (v == Verdict::Abort) {
      RestorePlace(before);
      Fail(ORVEX_ERR_CALLBACKABORT, abortDetail_);
    }
    if (v == Verdict::Accept) --steps;
  }
  // rec may be null when only the position matters.
  if (rec) std::memcpy(rec, Row(batch_, cur_), t_->RecordSize());
}

TableCursor::Place TableCursor::SavePlace() {
  Place p;
  p.pos = pos_;
  p.crackDeleted = crackDeleted_;
  // On a record, its image, id and generation are kept; in a crack, its anchor.
  if (pos_ == Pos::On) {
    placeImage_.assign(Row(batch_, cur_), Row(batch_, cur_) + t_->RecordSize());
    p.id = batch_.ids[cur_];
    p.generation = batch_.generation;
  } else if (pos_ == Pos::Crack) {
    p.anchor = anchor_;
  }
  return p;
}

// Back where a stopped read began. On a record, the cursor holds that record
// alone, as read then: stale when the table changed since, so that the next
// read fetches again.
void TableCursor::RestorePlace(const Place& p) {
  pos_ = p.pos;
  crackDeleted_ = p.crackDeleted;
  if (p.pos == Pos::On) {
    std::uint32_t size = t_->RecordSize();
    // spare_ becomes a batch of this one record and is swapped in, so the old batch_ turns into
    // the spare.
    if (spare_.data.size() < size) spare_.data.resize(size);
    if (spare_.ids.empty()) spare_.ids.resize(1);
    std::memcpy(spare_.data.data(), placeImage_.data(), size);
    spare_.ids[0] = p.id;
    spare_.n = 1;
    spare_.generation = p.generation;
    // Cleared end flags make reading past this lone record fetch from the table.
    spare_.endAfter = spare_.endBefore = false;
    std::swap(batch_, spare_);
    cur_ = 0;
  } else if (p.pos == Pos::Crack) {
    anchor_ = p.anchor;
    // An empty batch makes the next read fetch from the restored anchor.
    batch_.n = 0;
  }
}

// With callbacks: the first match of an exact key search that they accept,
// fetched into spare_; its index there.
std::size_t TableCursor::FirstAccepted(const std::function<bool(const std::uint8_t*)>& matches) {
  std::size_t i = 0;
  for (;;) {
    if (i == spare_.n) {
      // Past the last fetched row, the search ends when the batch was empty or reached the end of
      // the view.
      if (spare_.n == 0 || spare_.endAfter) Fail(ORVEX_ERR_RECNOTFOUND);
      Bound after = RowBound(spare_, i - 1);
      // The next batch starts after the last row fetched.
      Fetch(true, Clamp(true, after), kMaxFilterBatch, spare_);
      if (spare_.n == 0) Fail(ORVEX_ERR_RECNOTFOUND);
      i = 0;
    }
    // Matches come in key order, so the first row that does not match ends the search.
    if (!matches(Row(spare_, i))) Fail(ORVEX_ERR_RECNOTFOUND);
    Verdict v = CallBack(Row(spare_, i));
    if (v == Verdict::Abort) Fail(ORVEX_ERR_CALLBACKABORT, abortDetail_);
    if (v == Verdict::Accept) return i;
    ++i;
  }
}

// A count that SQL alone cannot give: the records of the view, fetched a
// batch at a time, tested as reading them would.
std::uint32_t TableCursor::CountPassing() {
  Batch b;
  // From the start of the view.
  Bound from = Clamp(true, Bound());
  std::uint64_t n = 0;
  for (;;) {
    Fetch(true, from, kMaxFilterBatch, b);
    for (std::size_t i = 0; i < b.n; ++i) {
      // Without callbacks, every fetched row counts.
      if (callbacks_.empty()) {
        ++n;
        continue;
      }
      Verdict v = CallBack(Row(b, i));
      if (v == Verdict::Abort) Fail(ORVEX_ERR_CALLBACKABORT, abortDetail_);
      n += v == Verdict::Accept;
    }
    // Stops on an empty batch or one that reached the end; otherwise it continues after its last
    // row.
    if (b.n == 0 || b.endAfter) break;
    from = Clamp(true, RowBound(b, b.n - 1));
  }
  // Saturates at UINT32_MAX instead of wrapping.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

}  // namespace orvex
