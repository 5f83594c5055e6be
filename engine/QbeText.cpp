/*
 * Translates a query-by-example text into one SQLite statement whose values travel as named
 * parameters. Run reads the text into blocks, one per table, each with a header of field names and
 * rows of cells. CheckShape then allows at most one block to change data and fixes kind_ and
 * target_. BindElements picks, for each example element, the cell whose field gives its value, and
 * one Build step writes out_.sql from blocks_ and bindings_. Cell values are read by their field's
 * type with the user's QbeFormats and appended to out_.values as :v1, :v2 and on; any fault ends
 * the translation through Syntax, naming a line and a cell.
 */
#include "QbeText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "Chars.h"
#include "Errors.h"

namespace orvex {

namespace {

// Counted in characters, not bytes, so a message never cuts one of the user's characters in half.
constexpr std::size_t kShownChars = 32;  // of a user's text in a message

[[noreturn]] void Syntax(int line, int cell, const std::string& what) {
  Fail(ORVEX_ERR_QBESYNTAX, "line " + std::to_string(line) + ", cell " + std::to_string(cell) + ": " + what);
}

// A text of the user's in a message, quoted and cut short.
std::string Shown(std::string_view s) {
  // CharOffset turns the 32nd character into a byte offset, so a 40-character text shows its first
  // 32 characters followed by "...".
  if (fw::CharLength(s) <= kShownChars) return "\"" + std::string(s) + "\"";
  return "\"" + std::string(s.substr(0, fw::CharOffset(s, kShownChars))) + "...\"";
}

// An SQL identifier in double quotes, with each inner quote doubled: ab"c becomes "ab""c".
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Only space and tab count as blanks; any other white character stays part of a cell.
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII only, so keywords such as Query, OR and BLANK match in any case without depending on a
// locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Compares bytes, so a word of another length, or one with non-ASCII letters in another case,
// never matches.
bool SameWord(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (AsciiLower(s[i]) != AsciiLower(word[i])) return false;
  return true;
}

// The case-free key for field names and example elements: each character is lowered, so letters
// beyond ASCII fold too.
std::string Folded(std::string_view s) {
  fw::TChars c = fw::Utf8ToChars(s);
  for (fw::TChar& ch : c) ch = fw::CharLower(ch);
  return fw::CharsToUtf8(c);
}

bool HasQuote(std::string_view s) { return s.find('"') != std::string_view::npos; }

// Conditions joined by AND or OR. A long run is joined as a balanced tree,
// so that no text of many terms passes SQLite's limit on nested expressions.
std::string Joined(const std::vector<std::string>& parts, const char* op, std::size_t from, std::size_t to) {
  // Up to 16 parts are joined flat, and more are halved until each half is that short. 40 parts
  // become (20) op (20), and each of those (10) op (10), so nesting grows with the logarithm of
  // the count. An empty list gives the empty text, which callers read as no condition.
  constexpr std::size_t kFlat = 16;
  std::string out;
  if (to - from <= kFlat) {
    for (std::size_t i = from; i < to; ++i) out += (i > from ? std::string(" ") + op + " " : "") + parts[i];
    return out;
  }
  const std::size_t mid = from + (to - from) / 2;
  return "(" + Joined(parts, op, from, mid) + ") " + op + " (" + Joined(parts, op, mid, to) + ")";
}

std::string Joined(const std::vector<std::string>& parts, const char* op) { return Joined(parts, op, 0, parts.size()); }

// A line whose quotes do not pair is refused at the cell where one opens.
void CheckQuotes(std::string_view line, int lineNo) {
  // A bar inside quotes is not a cell boundary. opened keeps the cell of the last opening quote,
  // so `a | "b` is refused at cell 2.
  bool quoted = false;
  int cell = 1, opened = 0;
  for (char c : line) {
    if (c == '|' && !quoted) ++cell;
    if (c != '"') continue;
    quoted = !quoted;
    if (quoted) opened = cell;
  }
  if (quoted) Syntax(lineNo, opened, "a quote is not closed");
}

// Cuts s at each separator that stands outside double quotes. A doubled
// quote inside quotes toggles twice, so it needs no case of its own.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == separator && !quoted) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // There is always at least one piece: an empty text gives one empty piece, and "a|b|" gives a, b
  // and an empty last piece.
  out.push_back(s.substr(start));
  return out;
}

// Cuts a term at each word OR that stands between blanks outside quotes.
std::vector<std::string_view> SplitAlternatives(std::string_view s) {
  std::vector<std::string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    // OR counts only as a whole word between blanks or text ends. "5 OR 7" splits into "5 " and "
    // 7", and "or" splits too, while "ORANGE" and "4OR5" do not. A lone "OR" gives two empty
    // pieces, which ReadAlternative refuses.
    if (quoted || i + 2 > s.size() || !SameWord(s.substr(i, 2), "OR")) continue;
    bool before = i == 0 || IsBlankChar(s[i - 1]);
    bool after = i + 2 == s.size() || IsBlankChar(s[i + 2]);
    if (!before || !after) continue;
    out.push_back(s.substr(start, i - start));
    start = i + 2;
  }
  out.push_back(s.substr(start));
  return out;
}

// ---------------------------------------------------------------- values

enum class Kind { Text, Number, Boolean, Date, Time, DateTime, Bytes };

// Every type not listed falls to Bytes, which only BLANK and NOT BLANK can test and no example
// element may join.
Kind KindOf(std::uint16_t type) {
  switch (type) {
    case ORVEX_FT_STRING:
    case ORVEX_FT_MEMO:
    case ORVEX_FT_FMTMEMO: return Kind::Text;
    case ORVEX_FT_SMALLINT:
    case ORVEX_FT_INTEGER:
    case ORVEX_FT_WORD:
    case ORVEX_FT_AUTOINC:
    case ORVEX_FT_FLOAT:
    case ORVEX_FT_CURRENCY:
    case ORVEX_FT_BCD: return Kind::Number;
    case ORVEX_FT_BOOLEAN: return Kind::Boolean;
    case ORVEX_FT_DATE: return Kind::Date;
    case ORVEX_FT_TIME: return Kind::Time;
    case ORVEX_FT_DATETIME: return Kind::DateTime;
    default: return Kind::Bytes;
  }
}

// Names a kind in the messages of BindElements.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Text: return "text";
    case Kind::Number: return "number";
    case Kind::Boolean: return "Boolean";
    case Kind::Date: return "date";
    case Kind::Time: return "time";
    case Kind::DateTime: return "timestamp";
    case Kind::Bytes: break;
  }
  return "bytes";
}

// The integer fields: only these are range-checked when written, and only these refuse a fraction
// when written.
bool IsWholeType(std::uint16_t type) {
  return type == ORVEX_FT_SMALLINT || type == ORVEX_FT_INTEGER || type == ORVEX_FT_WORD || type == ORVEX_FT_AUTOINC;
}

// What a cell's value is once its quotes are read: quoted runs are taken as
// they stand (a doubled quote gives one), "*" and "?" outside them are
// wildcards. pattern is the LIKE pattern, with "\" escaping.
struct Literal {
  std::string text;
  std::string pattern;
  bool wild = false;
};

// Trace: `"a*"b*` gives text a*b*, pattern a*b% and wild true, since the first * is quoted and so
// literal. A user's % or _ is escaped, so 50% gives the pattern 50\%. Outside quotes a doubled
// quote opens and closes at once, so "" is the empty text.
Literal Unquote(std::string_view raw) {
  Literal l;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') {
      // A doubled quote stands for one quote character only inside quotes.
      if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
        l.text += '"';
        l.pattern += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    l.text += c;
    if (!quoted && (c == '*' || c == '?')) {
      l.wild = true;
      l.pattern += c == '*' ? '%' : '_';
      continue;
    }
    if (c == '%' || c == '_' || c == '\\') l.pattern += '\\';
    l.pattern += c;
  }
  return l;
}

// The empty text is not a number.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// No overflow check: every caller first bounds the text to at most four digits.
int DigitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// std::from_chars refuses a leading +, hence the strip. The whole text must be read, so "+" alone
// and "12a" fail. A whole number beyond 64 bits also fails here, and ReadValue then tries it as a
// real.
bool ReadWhole(std::string_view s, std::int64_t& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A number with "." or the system's decimal separator, and an exponent.
bool ReadNumber(std::string_view s, const QbeFormats& f, double& v) {
  // Only the first separator is made a dot: with "," as separator, "3,5" reads as 3.5.
  std::string sep = fw::CharToUtf8(f.decimalSeparator);
  std::string t(s);
  if (sep != "." && !sep.empty())
    if (std::size_t at = t.find(sep); at != std::string::npos) t.replace(at, sep.size(), ".");
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  // The character filter keeps out texts such as inf or nan, which std::from_chars would otherwise
  // read.
  if (t.empty() || t.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

// The Gregorian rule: years divisible by 4 are leap years, but century years only when divisible
// by 400.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12; ReadDate checks the month before calling this.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// v must be 0 to 99; callers pass hours, minutes, seconds, and milliseconds divided by ten.
std::string TwoDigits(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

// A date as the file holds it, from 'YYYY-MM-DD' or the system's form.
bool ReadDate(std::string_view s, const QbeFormats& f, std::string& out) {
  // The ISO form is tried first, whatever the system's order.
  int y, m, d;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) && AllDigits(s.substr(5, 2)) &&
      AllDigits(s.substr(8, 2))) {
    y = DigitsValue(s.substr(0, 4));
    m = DigitsValue(s.substr(5, 2));
    d = DigitsValue(s.substr(8, 2));
  } else {
    std::string sep = fw::CharToUtf8(f.dateSeparator);
    if (sep.empty()) return false;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
      std::size_t at = s.find(sep, start);
      parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
      if (at == std::string_view::npos) break;
      start = at + sep.size();
    }
    if (parts.size() != 3) return false;
    // Gives the places of year, month and day among the three parts. Order 0 reads month, day,
    // year; 1 reads day, month, year; 2 reads year, month, day. Any other order falls back to 0.
    const int order[3][3] = {{2, 0, 1}, {2, 1, 0}, {0, 1, 2}};  // year, month, day places
    const int* o = order[f.dateOrder >= 0 && f.dateOrder <= 2 ? f.dateOrder : 0];
    std::string_view ys = parts[static_cast<std::size_t>(o[0])], ms = parts[static_cast<std::size_t>(o[1])],
                     ds = parts[static_cast<std::size_t>(o[2])];
    if (!AllDigits(ys) || !AllDigits(ms) || !AllDigits(ds) || ys.size() > 4 || ms.size() > 2 || ds.size() > 2)
      return false;
    y = DigitsValue(ys);
    m = DigitsValue(ms);
    d = DigitsValue(ds);
    // A year of one or two digits is widened. Biased, it lands in the 100 years starting 50 before
    // thisYear: with thisYear 2024, low is 1974 and the base is 1900, so 80 gives 1980 and 10
    // gives 1910, moved to 2010. Unbiased, it takes thisYear's century, so 80 gives 2080.
    if (ys.size() <= 2) {
      if (f.yearBiased) {
        const int low = f.thisYear - 50;
        y += low - ((low % 100) + 100) % 100;
        if (y < low) y += 100;
      } else {
        y += f.thisYear - f.thisYear % 100;
      }
    }
  }
  // The order of the || tests keeps DaysInMonth from ever seeing a month out of range.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  out = std::to_string(y);
  // The year is padded to four digits, so 999 is written 0999.
  out.insert(0, 4 - out.size(), '0');
  out += "-" + TwoDigits(m) + "-" + TwoDigits(d);
  return true;
}

// A time as the file holds it, from H:MM, H:MM:SS or H:MM:SS.mmm, on a
// 24-hour clock or with the system's AM and PM texts after it.
bool ReadTime(std::string_view text, const QbeFormats& f, std::string& out) {
  int half = 0;  // 1 AM, 2 PM
  fw::TChars chars = fw::Utf8ToChars(text);
  // AM is tried before PM, each matched case-free at the end of the text and then removed. A mark
  // must be shorter than the text so that a time remains: "2:30 pm", with PM as the pm text, gives
  // half 2 and "2:30" once trimmed.
  for (int k = 1; k <= 2 && !half; ++k) {
    fw::TChars mark = fw::Utf8ToChars(k == 1 ? f.am : f.pm);
    if (mark.empty() || mark.size() >= chars.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < mark.size() && same; ++i)
      same = fw::CharLower(mark[i]) == fw::CharLower(chars[chars.size() - mark.size() + i]);
    if (!same) continue;
    half = k;
    chars.resize(chars.size() - mark.size());
  }
  const std::string rest = fw::CharsToUtf8(chars);
  std::string_view s = Trim(rest);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t at = s.find(':', start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  std::string_view fraction;
  if (parts.size() == 3) {
    std::size_t dot = parts[2].find('.');
    if (dot != std::string_view::npos) {
      fraction = parts[2].substr(dot + 1);
      parts[2] = parts[2].substr(0, dot);
      if (!AllDigits(fraction) || fraction.size() > 3) return false;
    }
  }
  for (std::string_view p : parts)
    if (!AllDigits(p) || p.size() > 2) return false;
  // Hours take one or two digits, minutes and seconds exactly two, and a fraction one to three.
  if (parts[1].size() != 2 || (parts.size() == 3 && parts[2].size() != 2)) return false;
  int h = DigitsValue(parts[0]), mi = DigitsValue(parts[1]), sec = parts.size() == 3 ? DigitsValue(parts[2]) : 0;
  int ms = 0;
  if (!fraction.empty()) {
    ms = DigitsValue(fraction);
    // Scaled to milliseconds: .5 gives 500 and .05 gives 50.
    for (std::size_t i = fraction.size(); i < 3; ++i) ms *= 10;
  }
  if (half) {
    if (h < 1 || h > 12) return false;
    // On a 12-hour clock, 12 AM is hour 0 and 12 PM is hour 12, because 12 % 12 gives 0 before
    // PM's 12 is added.
    h = h % 12 + (half == 2 ? 12 : 0);
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  out = TwoDigits(h) + ":" + TwoDigits(mi) + ":" + TwoDigits(sec);
  // Milliseconds are written only when nonzero, always as three digits: 50 gives ".050".
  if (ms) out += "." + TwoDigits(ms / 10) + static_cast<char>('0' + ms % 10);
  return true;
}

bool ReadDateTime(std::string_view s, const QbeFormats& f, std::string& out) {
  // The date runs to the first blank or tab. Without one, the time is midnight, written 00:00:00.
  std::size_t blank = s.find_first_of(" \t");
  std::string date, time = "00:00:00";
  if (!ReadDate(s.substr(0, blank), f, date)) return false;
  if (blank != std::string_view::npos && !ReadTime(Trim(s.substr(blank)), f, time)) return false;
  out = date + " " + time;
  return true;
}

// ---------------------------------------------------------------- the parse

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// The fallback is never reached for a valid value of the enum.
const char* OpText(Op op) {
  switch (op) {
    case Op::Eq: return "=";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
  }
  return "=";
}

enum class Command { Query, Delete, Insert, Update };

// One alternative of a term.
struct Alt {
  // op applies to Value, to Pattern (= or <> only) and to Element.
  enum Type { Value, Pattern, Blank, NotBlank, Element };
  Type type = Value;
  Op op = Op::Eq;
  SqlValue value;
  std::string pattern;
  std::string element;  // folded
};

// A cell of a query or D. row fills terms and the P. marks. A U. row may also fill to, and an I.
// row fills only insert and given.
struct FieldCell {
  int line = 0, cell = 0;
  std::size_t field = 0;  // in the table
  bool show = false, all = false;
  int sort = 0;  // 1 ascending, -1 descending
  std::vector<std::vector<Alt>> terms;  // all hold; each holds when one alternative does
  bool hasTo = false;
  Alt to;  // Value or Element
  bool given = false;  // I.: a value or element stands here
  Alt insert;
};

struct Row {
  int line = 0;
  Command command = Command::Query;
  std::vector<FieldCell> cells;
};

struct Block {
  int line = 0;
  QbeTable table;
  std::vector<std::size_t> fields;  // header cell k + 2 is field fields[k]
  std::vector<Row> rows;
  // The block's name in the SQL: "q/" and the block's number from 1, quoted as an identifier, so
  // one table can stand in two blocks.
  std::string alias;
};

// Where an example element stands.
struct Use {
  std::size_t block, row, cell;
  bool plain;  // alone in a condition: it takes the field's value
  Op op;
  enum Where { Condition, To, Insert } where;
  int line, cellNo;
};

// Holds the state of one translation; Run moves out_ away, so an instance serves one text.
class Translator {
public:
  Translator(QbeCatalog& catalog, const QbeFormats& formats, const QbeOptions& options)
      : catalog_(catalog), formats_(formats), options_(options) {}

  QbeTranslation Run(const std::string& text);

private:
  void ReadBlocks(const std::string& text);
  void ReadBlock(const std::vector<std::pair<int, std::string_view>>& lines);
  std::vector<std::string_view> RowCells(std::string_view line, int lineNo, std::size_t count, bool lead) const;
  FieldCell ReadCell(std::string_view raw, int line, int cell, const Field& f, Command command) const;
  Alt ReadAlternative(std::string_view raw, int line, int cell, const Field& f) const;
  SqlValue ReadValue(const Literal& l, int line, int cell, const Field& f, bool written) const;
  void CheckShape();
  void BindElements();

  const Field& FieldOf(std::size_t b, std::size_t cell) const { return blocks_[b].table.fields[cell]; }
  std::string Ref(std::size_t b, std::size_t field) const;
  std::string Operand(std::size_t b, std::size_t field) const;
  std::string Param(SqlValue v);
  std::string Written(const SqlValue& v);
  std::string AltSql(std::size_t b, const FieldCell& c, std::size_t row, const Alt& a);
  std::string RowSql(std::size_t b, std::size_t r);
  std::string BlockSql(std::size_t b);
  std::string Conditions(const std::vector<std::size_t>& blocks);
  std::string FromList(const std::vector<std::size_t>& blocks) const;
  std::string BindingRef(const std::string& element) const;
  void BuildQuery();
  void BuildDelete();
  void BuildInsert();
  void BuildUpdate();
  std::string Exists(const std::vector<std::size_t>& others, const std::string& where) const;
  std::string FieldNames(std::size_t b) const;

  QbeCatalog& catalog_;
  const QbeFormats& formats_;
  const QbeOptions& options_;
  std::vector<Block> blocks_;
  Command kind_ = Command::Query;
  // The block that changes data; it stays 0 and unused while kind_ is Query.
  std::size_t target_ = 0;
  // Each element's uses, and the use whose field gives its value.
  std::map<std::string, std::vector<Use>> uses_;
  std::map<std::string, Use> bindings_;
  QbeTranslation out_;
};

// A line ends at \n, \r or \r\n, so texts from any platform split alike. A trailing line end
// leaves an empty last line, which closes a block like any blank line.
void Translator::ReadBlocks(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  for (;;) {
    std::size_t at = rest.find_first_of("\r\n");
    lines.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + (rest[at] == '\r' && at + 1 < rest.size() && rest[at + 1] == '\n' ? 2 : 1));
  }
  // lines[0] always exists, because the loop above pushes a line before it can break.
  if (!SameWord(Trim(lines[0]), "Query")) Syntax(1, 1, "expected the word Query alone on the first line");
  std::vector<std::pair<int, std::string_view>> block;
  // Blocks are runs of non-blank lines separated by blank ones. i runs one step past the last line
  // so that the final block is read too. Line numbers count from 1, hence i + 1.
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i < lines.size() && !Trim(lines[i]).empty()) {
      block.emplace_back(static_cast<int>(i + 1), lines[i]);
      continue;
    }
    if (!block.empty()) {
      // SQLite joins at most 64 tables in one statement
      if (blocks_.size() == 64) Syntax(block.front().first, 1, "a query joins at most 64 blocks");
      ReadBlock(block);
    }
    block.clear();
  }
  if (blocks_.empty()) Syntax(2, 1, "expected a table's block after the Query line");
}

// The cells of a row: as many as its header has. Outer bars are optional.
std::vector<std::string_view> Translator::RowCells(std::string_view line, int lineNo, std::size_t count,
                                                  bool lead) const {
  CheckQuotes(line, lineNo);
  std::vector<std::string_view> pieces = SplitOutsideQuotes(line, '|');
  // a trailing bar may always go, a leading one where the header has one
  const bool firstBlank = Trim(pieces.front()).empty(), lastBlank = pieces.size() > 1 && Trim(pieces.back()).empty();
  // The four tries drop nothing, the last piece, the first piece, or both. A leading bar may go
  // only when the header has one; otherwise the empty first piece is the blank command cell of a
  // query row. With header `| T | A |` (count 2), row `| | 5 |` gives pieces "", " ", " 5 ", ""
  // and is taken as " " and " 5 ".
  for (int drop = 0; drop < 4; ++drop) {
    const bool dropLast = drop & 1, dropFirst = drop & 2;
    if ((dropLast && !lastBlank) || (dropFirst && (!firstBlank || !lead)) ||
        pieces.size() != count + (dropLast ? 1 : 0) + (dropFirst ? 1 : 0))
      continue;
    return std::vector<std::string_view>(pieces.begin() + (dropFirst ? 1 : 0), pieces.end() - (dropLast ? 1 : 0));
  }
  // Too many cells are reported at the first extra one, and too few at the first missing one.
  if (pieces.size() > count)
    Syntax(lineNo, static_cast<int>(count + 1), "the row has more cells than its header's " + std::to_string(count));
  Syntax(lineNo, static_cast<int>(pieces.size() + 1),
         "the row has fewer cells than its header's " + std::to_string(count));
}

void Translator::ReadBlock(const std::vector<std::pair<int, std::string_view>>& lines) {
  Block b;
  b.line = lines[0].first;
  std::string_view header = Trim(lines[0].second);
  CheckQuotes(header, b.line);
  std::vector<std::string_view> cells = SplitOutsideQuotes(header, '|');
  // The header's outer bars are dropped only when there is more than one piece, so a header of a
  // single name keeps it.
  const bool lead = cells.size() > 1 && Trim(cells.front()).empty();
  const bool trail = cells.size() > 1 && Trim(cells.back()).empty();
  if (lead) cells.erase(cells.begin());
  if (trail && cells.size() > 1) cells.pop_back();
  for (std::size_t k = 0; k < cells.size(); ++k)
    if (Trim(cells[k]).empty())
      Syntax(b.line, static_cast<int>(k + 1), k ? "expected a field name" : "expected a table name");
  // Table and field names may be quoted; Unquote keeps their text.
  std::string tableName = Unquote(Trim(cells[0])).text;
  std::optional<QbeTable> table = catalog_.Find(tableName);
  if (!table) Syntax(b.line, 1, "no table named " + Shown(tableName));
  b.table = std::move(*table);
  for (std::size_t k = 1; k < cells.size(); ++k) {
    std::string name = Unquote(Trim(cells[k])).text;
    const std::string key = Folded(name);
    std::size_t found = b.table.fields.size();
    // Field names match case-free, and the first match wins. One field may stand in two columns;
    // CheckShape refuses this only when the field is set or given twice.
    for (std::size_t i = 0; i < b.table.fields.size() && found == b.table.fields.size(); ++i)
      if (Folded(b.table.fields[i].name) == key) found = i;
    if (found == b.table.fields.size())
      Syntax(b.line, static_cast<int>(k + 1), "no field named " + Shown(name) + " in " + Shown(tableName));
    b.fields.push_back(found);
  }
  // A header needs at least one row under it.
  if (lines.size() < 2) Syntax(b.line, 1, "expected a row under the header of " + Shown(tableName));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int lineNo = lines[i].first;
    std::vector<std::string_view> rc = RowCells(lines[i].second, lineNo, cells.size(), lead);
    Row r;
    r.line = lineNo;
    std::string_view command = Trim(rc[0]);
    // An empty command cell makes a query row.
    if (command.empty()) r.command = Command::Query;
    else if (SameWord(command, "D.")) r.command = Command::Delete;
    else if (SameWord(command, "I.")) r.command = Command::Insert;
    else if (SameWord(command, "U.")) r.command = Command::Update;
    else Syntax(lineNo, 1, "unknown command " + Shown(command) + ": expected D., I., U. or nothing");
    for (std::size_t k = 1; k < rc.size(); ++k)
      r.cells.push_back(ReadCell(Trim(rc[k]), lineNo, static_cast<int>(k + 1), b.table.fields[b.fields[k - 1]],
                                 r.command));
    // Each cell records its field's index in the table, not its column in the header.
    for (std::size_t k = 0; k < r.cells.size(); ++k) r.cells[k].field = b.fields[k];
    b.rows.push_back(std::move(r));
  }
  b.alias = QuoteName("q/" + std::to_string(blocks_.size() + 1));
  blocks_.push_back(std::move(b));
}

// A term of the form WORD. or WORD.WORD.: P. and its kin, or a command
// standing where it does not belong; never a value.
bool LooksLikeTerm(std::string_view s) {
  // Accepts runs of letters, each ended by a dot: "P.", "P.ALL." and "D." qualify, while "3.",
  // ".P." and "P.." do not. A number ending in a dot therefore stays a value.
  if (s.empty() || s.back() != '.' || HasQuote(s)) return false;
  bool letter = false;
  for (char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letter = true;
    else if (c == '.' && letter) letter = false;
    else return false;
  }
  return true;
}

bool IsElement(std::string_view s) {
  // An underscore followed by one or more letters, digits or underscores: "_x1" is an element, but
  // "_" alone is not.
  if (s.size() < 2 || s[0] != '_') return false;
  for (fw::TChar c : fw::Utf8ToChars(s.substr(1)))
    if (!fw::IsAlphaNumeric(c) && c != U'_') return false;
  return true;
}

FieldCell Translator::ReadCell(std::string_view raw, int line, int cell, const Field& f, Command command) const {
  FieldCell c;
  c.line = line;
  c.cell = cell;
  // An empty cell tests nothing and shows nothing.
  if (raw.empty()) return c;
  // A cell of an I. row holds one value or one element. The value is read as written, so it must
  // fit the field, and BLANK and marks are refused. given marks the field as one the insert names.
  if (command == Command::Insert) {
    if (SplitOutsideQuotes(raw, ',').size() > 1 || SplitAlternatives(raw).size() > 1)
      Syntax(line, cell, "an I. row takes one value or example element a cell");
    if (IsElement(raw)) {
      c.insert.type = Alt::Element;
      c.insert.element = Folded(raw);
    } else if (LooksLikeTerm(raw) || SameWord(raw, "BLANK")) {
      Syntax(line, cell, "an I. row takes values and example elements, not " + Shown(raw));
    } else {
      c.insert.value = ReadValue(Unquote(raw), line, cell, f, true);
    }
    c.given = true;
    return c;
  }
  for (std::string_view termRaw : SplitOutsideQuotes(raw, ',')) {
    std::string_view term = Trim(termRaw);
    if (term.empty()) Syntax(line, cell, "expected a term between commas");
    if (LooksLikeTerm(term)) {
      struct Mark {
        const char* text;
        bool all;
        int sort;
      };
      // P.ALL. keeps duplicates, and P.AO. and P.DO. sort ascending and descending. Marks combine,
      // as in "P., P.AO.", as long as they agree on the sort.
      static const Mark marks[] = {{"P.", false, 0}, {"P.ALL.", true, 0}, {"P.AO.", false, 1}, {"P.DO.", false, -1}};
      const Mark* m = nullptr;
      for (const Mark& k : marks)
        if (SameWord(term, k.text)) m = &k;
      if (!m) Syntax(line, cell, "unknown term " + Shown(term));
      if (command != Command::Query) Syntax(line, cell, Shown(term) + " shows fields only in a row of a query");
      if (m->sort && c.sort && m->sort != c.sort) Syntax(line, cell, "P.AO. and P.DO. both sort this field");
      c.show = true;
      c.all = c.all || m->all;
      if (m->sort) c.sort = m->sort;
      continue;
    }
    // TO needs a blank after it and something after that, so "TO" alone or "TOTAL" falls through
    // to a condition.
    if (term.size() > 3 && SameWord(term.substr(0, 2), "TO") && IsBlankChar(term[2])) {
      if (command != Command::Update) Syntax(line, cell, "TO sets a field only in a U. row");
      if (c.hasTo) Syntax(line, cell, "the field is set twice");
      std::string_view what = Trim(term.substr(3));
      if (IsElement(what)) {
        c.to.type = Alt::Element;
        c.to.element = Folded(what);
      } else {
        c.to.value = ReadValue(Unquote(what), line, cell, f, true);
      }
      c.hasTo = true;
      continue;
    }
    // Any other term is a condition, split into alternatives at OR; all the terms of a cell must
    // hold.
    std::vector<Alt> alts;
    for (std::string_view a : SplitAlternatives(term)) alts.push_back(ReadAlternative(Trim(a), line, cell, f));
    c.terms.push_back(std::move(alts));
  }
  return c;
}

Alt Translator::ReadAlternative(std::string_view raw, int line, int cell, const Field& f) const {
  Alt a;
  if (raw.empty()) Syntax(line, cell, "expected a condition on each side of OR");
  // BLANK and NOT BLANK are keywords only outside quotes, so a quoted "BLANK" is the text BLANK.
  // NOT and BLANK may be any number of blanks apart.
  if (!HasQuote(raw)) {
    if (SameWord(raw, "BLANK")) {
      a.type = Alt::Blank;
      return a;
    }
    if (raw.size() > 3 && SameWord(raw.substr(0, 3), "NOT") && SameWord(Trim(raw.substr(3)), "BLANK") &&
        IsBlankChar(raw[3])) {
      a.type = Alt::NotBlank;
      return a;
    }
    if (LooksLikeTerm(raw)) Syntax(line, cell, "unknown term " + Shown(raw));
  }
  // Two-character operators are tried first, so "<=5" is not read as < followed by "=5". At most
  // one operator is taken; without one, the test is equality.
  static const std::pair<const char*, Op> ops[] = {{"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne},
                                                   {"<", Op::Lt},  {">", Op::Gt},  {"=", Op::Eq}};
  bool opGiven = false;
  for (const auto& [text, op] : ops) {
    std::string_view t = text;
    if (raw.substr(0, t.size()) != t) continue;
    a.op = op;
    opGiven = true;
    raw = Trim(raw.substr(t.size()));
    if (raw.empty()) Syntax(line, cell, "expected a value after " + Shown(t));
    break;
  }
  if (IsElement(raw)) {
    if (KindOf(f.type) == Kind::Bytes)
      Syntax(line, cell, "example elements join text, numbers, Booleans, dates and times; " + f.name + " holds bytes");
    a.type = Alt::Element;
    a.element = Folded(raw);
    return a;
  }
  Literal l = Unquote(raw);
  // Wildcards make a pattern only in text fields. Elsewhere * and ? stay in the text and ReadValue
  // refuses it, so "5*" in a number field is not a number.
  if (l.wild && (KindOf(f.type) == Kind::Text)) {
    if (opGiven && a.op != Op::Eq && a.op != Op::Ne)
      Syntax(line, cell, "a value with * or ? is compared with = or <> only");
    a.type = Alt::Pattern;
    a.pattern = l.pattern;
    // The limit applies to the folded pattern's bytes, since the comparison lowers both sides.
    if (Folded(a.pattern).size() > static_cast<std::size_t>(kQbeMaxPatternBytes))
      Syntax(line, cell, "the pattern is too long: at most " + std::to_string(kQbeMaxPatternBytes) + " bytes");
    return a;
  }
  a.type = Alt::Value;
  a.value = ReadValue(l, line, cell, f, false);
  return a;
}

// A value read by its field's type. A value to be written must fit the field.
SqlValue Translator::ReadValue(const Literal& l, int line, int cell, const Field& f, bool written) const {
  const std::string& s = l.text;
  std::string out;
  // Syntax never returns, so the lambda never produces its declared SqlValue.
  auto bad = [&](const char* expected) -> SqlValue {
    Syntax(line, cell, Shown(s) + " is not " + expected + " (" + f.name + ")");
  };
  switch (KindOf(f.type)) {
    case Kind::Text:
      // The length is checked only for written values in fields where IsString holds, counted in
      // characters against f.size. A condition may name a longer text.
      if (written && f.IsString() && fw::CharLength(s) > f.size)
        Syntax(line, cell, Shown(s) + " is longer than " + f.name + "'s " + std::to_string(f.size) + " characters");
      return SqlValue::OfText(s);
    case Kind::Number: {
      std::int64_t whole;
      // A whole number is tried first: in a FLOAT, CURRENCY or BCD field it becomes a real, and in
      // an integer field it stays whole. The ranges are -32768 to 32767 for SMALLINT, 0 to 65535
      // for WORD, and 32 bits for the others. Only written values are checked, so a condition such
      // as > 70000 on a SMALLINT field is kept.
      if (ReadWhole(s, whole)) {
        if (!IsWholeType(f.type)) return SqlValue::OfReal(static_cast<double>(whole));
        const std::int64_t low = f.type == ORVEX_FT_SMALLINT ? -32768
                                 : f.type == ORVEX_FT_WORD   ? 0
                                                             : std::numeric_limits<std::int32_t>::min();
        const std::int64_t high = f.type == ORVEX_FT_SMALLINT ? 32767
                                  : f.type == ORVEX_FT_WORD   ? 65535
                                                              : std::numeric_limits<std::int32_t>::max();
        if (written && (whole < low || whole > high)) Syntax(line, cell, Shown(s) + " is out of the range of " + f.name);
        return SqlValue::OfInt(whole);
      }
      double v;
      if (!ReadNumber(s, formats_, v)) return bad("a number");
      // A fraction may be compared with an integer field but not written to one: > 2.5 is kept, TO
      // 2.5 is refused.
      if (written && IsWholeType(f.type)) return bad("a whole number");
      return SqlValue::OfReal(v);
    }
    case Kind::Boolean:
      // True and False, in any case, are stored as 1 and 0.
      if (SameWord(s, "True")) return SqlValue::OfInt(1);
      if (SameWord(s, "False")) return SqlValue::OfInt(0);
      return bad("True or False");
    case Kind::Date:
      // Dates and times travel as text, in the canonical forms ReadDate, ReadTime and ReadDateTime
      // write.
      if (!ReadDate(s, formats_, out)) return bad("a date");
      return SqlValue::OfText(out);
    case Kind::Time:
      if (!ReadTime(s, formats_, out)) return bad("a time");
      return SqlValue::OfText(out);
    case Kind::DateTime:
      if (!ReadDateTime(s, formats_, out)) return bad("a date and time");
      return SqlValue::OfText(out);
    case Kind::Bytes: break;
  }
  Syntax(line, cell, f.name + " holds bytes: only BLANK and NOT BLANK test it");
}

// ---------------------------------------------------------------- the shape of the query

void Translator::CheckShape() {
  bool changes = false;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const Block& bl = blocks_[b];
    // The rows of a block are alternatives of one command, so they may not mix commands.
    const Command first = bl.rows[0].command;
    for (const Row& r : bl.rows)
      if (r.command != first) Syntax(r.line, 1, "the rows of a block share one command");
    if (first == Command::Query) continue;
    // Only one block may change data. When none does, kind_ stays Query and target_ stays 0.
    if (changes) Syntax(bl.rows[0].line, 1, "a query changes one table: D., I. and U. stand in one block");
    changes = true;
    kind_ = first;
    target_ = b;
    // A D. block may hold several rows, each an alternative set of conditions for the records to
    // delete; I. and U. blocks take one row.
    if (first != Command::Delete && bl.rows.size() > 1)
      Syntax(bl.rows[1].line, 1, "a block takes one " + std::string(first == Command::Insert ? "I." : "U.") + " row");
  }
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    for (const Row& r : blocks_[b].rows)
      for (const FieldCell& c : r.cells) {
        // Once any block changes data, P. is refused in every block. An AUTOINC field may never be
        // given or set.
        if (c.show && kind_ != Command::Query)
          Syntax(c.line, c.cell, "P. shows fields of a query that answers; this one changes data");
        const Field& f = blocks_[b].table.fields[c.field];
        if ((c.given || c.hasTo) && f.type == ORVEX_FT_AUTOINC)
          Syntax(c.line, c.cell, f.name + " is numbered by the engine");
      }
  if (kind_ == Command::Update) {
    bool sets = false;
    for (const FieldCell& c : blocks_[target_].rows[0].cells) sets = sets || c.hasTo;
    if (!sets) Syntax(blocks_[target_].rows[0].line, 1, "a U. row sets a field with TO");
    // One field may stand in two header columns, so set guards against setting it twice.
    std::vector<bool> set(blocks_[target_].table.fields.size());
    for (const FieldCell& c : blocks_[target_].rows[0].cells) {
      if (c.hasTo && set[c.field]) Syntax(c.line, c.cell, "the field is set twice");
      set[c.field] = set[c.field] || c.hasTo;
    }
  }
  if (kind_ == Command::Insert) {
    std::vector<bool> set(blocks_[target_].table.fields.size());
    bool any = false;
    for (const FieldCell& c : blocks_[target_].rows[0].cells) {
      if (c.given && set[c.field]) Syntax(c.line, c.cell, "the field is given twice");
      set[c.field] = set[c.field] || c.given;
      any = any || c.given;
    }
    if (!any) Syntax(blocks_[target_].rows[0].line, 1, "an I. row gives at least one field a value");
  }
}

// An element takes its value from its first lone stand in a block of one
// row; an element that stands only in one row takes it from there. Any
// other element would join alternative rows, which has no one value.
void Translator::BindElements() {
  // Uses are gathered block by block, row by row and cell by cell. A condition use is plain only
  // as a lone = alternative, since only then does the field's value equal the element. TO and I.
  // uses are never plain, so they never bind.
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    for (std::size_t r = 0; r < blocks_[b].rows.size(); ++r)
      for (std::size_t k = 0; k < blocks_[b].rows[r].cells.size(); ++k) {
        const FieldCell& c = blocks_[b].rows[r].cells[k];
        for (const auto& term : c.terms)
          for (const Alt& a : term)
            if (a.type == Alt::Element)
              uses_[a.element].push_back(
                  {b, r, k, a.op == Op::Eq && term.size() == 1, a.op, Use::Condition, c.line, c.cell});
        if (c.hasTo && c.to.type == Alt::Element)
          uses_[c.to.element].push_back({b, r, k, false, Op::Eq, Use::To, c.line, c.cell});
        if (c.given && c.insert.type == Alt::Element)
          uses_[c.insert.element].push_back({b, r, k, false, Op::Eq, Use::Insert, c.line, c.cell});
      }
  for (const auto& [name, uses] : uses_) {
    const Use* binding = nullptr;
    // A block of one row is an AND of its cells, so a plain use there always has one value. In a
    // block of several rows, only some rows hold for a given record.
    for (const Use& u : uses)
      if (u.plain && blocks_[u.block].rows.size() == 1) {
        binding = &u;
        break;
      }
    if (!binding) {
      bool oneRow = true;
      // Without such a use, all uses must share one row, whose lone plain use then gives the
      // value.
      for (const Use& u : uses) oneRow = oneRow && u.block == uses[0].block && u.row == uses[0].row;
      const Use* lone = nullptr;
      for (const Use& u : uses)
        if (u.plain) {
          lone = &u;
          break;
        }
      if (!lone)
        Syntax(uses[0].line, uses[0].cellNo, "example element " + name + " stands alone in no cell, so it has no value");
      if (!oneRow)
        Syntax(lone->line, lone->cellNo,
               "example element " + name + " joins alternative rows: let it stand alone in a block of one row");
      binding = lone;
    }
    // Every use must have the binding's kind, so a text field cannot join a number field. Elements
    // are checked in name order, since std::map is sorted.
    const Kind kind = KindOf(FieldOf(binding->block, blocks_[binding->block].rows[binding->row].cells[binding->cell].field).type);
    for (const Use& u : uses) {
      const Field& f = FieldOf(u.block, blocks_[u.block].rows[u.row].cells[u.cell].field);
      if (KindOf(f.type) != kind)
        Syntax(u.line, u.cellNo,
               "example element " + name + " joins a " + KindName(kind) + " field with " + f.name + ", a " +
                   KindName(KindOf(f.type)) + " field");
    }
    bindings_.emplace(name, *binding);
  }
}

// ---------------------------------------------------------------- SQL

std::string Translator::Ref(std::size_t b, std::size_t field) const {
  // The block's alias, a dot and the quoted field name.
  return blocks_[b].alias + "." + QuoteName(blocks_[b].table.fields[field].name);
}

// A field as a comparison reads it: a blank number as 0 when blanks count
// as zero.
std::string Translator::Operand(std::size_t b, std::size_t field) const {
  const Field& f = blocks_[b].table.fields[field];
  // Only number fields, and only comparisons, read a blank as 0. BLANK tests use Ref and still see
  // NULL.
  if (options_.blanksAsZero && KindOf(f.type) == Kind::Number) return "IFNULL(" + Ref(b, field) + ", 0)";
  return Ref(b, field);
}

// A value written to a field: an empty text is the blank one, as a post
// stores it.
std::string Translator::Written(const SqlValue& v) {
  // The empty text is written as NULL and takes no parameter.
  if (v.kind == SqlValue::Text && v.s.empty()) return "NULL";
  return Param(v);
}

std::string Translator::Param(SqlValue v) {
  out_.values.push_back(std::move(v));
  // N is the value's 1-based place in out_.values, so :v3 names out_.values[2]. Values are
  // numbered in the order the builders ask for them.
  return ":v" + std::to_string(out_.values.size());
}

std::string Translator::BindingRef(const std::string& element) const {
  const Use& u = bindings_.at(element);
  // The field whose value the element takes, in the block of its binding.
  return Ref(u.block, blocks_[u.block].rows[u.row].cells[u.cell].field);
}

std::string Translator::AltSql(std::size_t b, const FieldCell& c, std::size_t row, const Alt& a) {
  const Field& f = blocks_[b].table.fields[c.field];
  const bool text = KindOf(f.type) == Kind::Text;
  const std::string ref = Ref(b, c.field);
  // The limit is checked before the only two kinds that add a parameter, Pattern and Value.
  if ((a.type == Alt::Pattern || a.type == Alt::Value) && out_.values.size() >= static_cast<std::size_t>(kQbeMaxValues))
    Syntax(c.line, c.cell, "a text holds at most " + std::to_string(kQbeMaxValues) + " values");
  switch (a.type) {
    // A blank text is NULL or the empty text; a blank of any other kind is NULL only.
    case Alt::Blank: return text ? "(" + ref + " IS NULL OR " + ref + " = '')" : ref + " IS NULL";
    case Alt::NotBlank: return text ? "(" + ref + " IS NOT NULL AND " + ref + " <> '')" : ref + " IS NOT NULL";
    case Alt::Pattern: {
      // Both sides are lowered, so patterns match in any case. ESCAPE '\' matches the escapes
      // Unquote put before a literal %, _ or \.
      std::string like = "lower(" + ref + ") LIKE lower(" + Param(SqlValue::OfText(a.pattern)) + ") ESCAPE '\\'";
      return a.op == Op::Ne ? "NOT " + like : like;
    }
    // Only = and <> with the empty text turn into blank tests; < "" and the like stay comparisons.
    case Alt::Value:
      // an empty text is the blank one
      if (text && a.value.s.empty() && (a.op == Op::Eq || a.op == Op::Ne)) {
        Alt blank;
        blank.type = a.op == Op::Eq ? Alt::Blank : Alt::NotBlank;
        return AltSql(b, c, row, blank);
      }
      return Operand(b, c.field) + " " + OpText(a.op) + " " + Param(a.value);
    case Alt::Element: {
      const Use& u = bindings_.at(a.element);
      const FieldCell& bc = blocks_[u.block].rows[u.row].cells[u.cell];
      // The binding's own cell would compare its field with itself, so the empty text tells RowSql
      // to drop the term as always true. Any other use compares its field with the bound one
      // through Operand on both sides.
      if (u.block == b && u.row == row && &bc == &c) return {};
      return Operand(b, c.field) + " " + OpText(a.op) + " " + Operand(u.block, bc.field);
    }
  }
  return {};
}

// The conditions of a row, all of which hold; empty when it has none.
std::string Translator::RowSql(std::size_t b, std::size_t r) {
  std::vector<std::string> terms;
  for (const FieldCell& c : blocks_[b].rows[r].cells)
    for (const auto& term : c.terms) {
      std::vector<std::string> alternatives;
      for (const Alt& a : term) {
        std::string s = AltSql(b, c, r, a);
        if (s.empty()) {
          alternatives.clear();
          break;  // the element's own stand: always true
        }
        alternatives.push_back(std::move(s));
      }
      if (alternatives.empty()) continue;
      std::string t = Joined(alternatives, "OR");
      // A lone alternative stands bare, while several are parenthesised. "5 OR 7" in one cell and
      // "> 2" in another give (f = :v1 OR f = :v2) AND g > :v3.
      terms.push_back(term.size() > 1 ? "(" + t + ")" : t);
    }
  return Joined(terms, "AND");
}

// A block's rows are alternatives; empty when one of them has no condition.
std::string Translator::BlockSql(std::size_t b) {
  const std::size_t n = blocks_[b].rows.size();
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < n; ++r) {
    std::string s = RowSql(b, r);
    // A row with no condition matches every record, so the whole block adds nothing.
    if (s.empty()) return {};
    rows.push_back(std::move(s));
  }
  if (n == 1) return rows[0];
  for (std::string& s : rows) s = "(" + s + ")";
  // Rows a and b give ((a) OR (b)).
  return "(" + Joined(rows, "OR") + ")";
}

std::string Translator::Conditions(const std::vector<std::size_t>& blocks) {
  std::vector<std::string> parts;
  for (std::size_t b : blocks)
    if (std::string s = BlockSql(b); !s.empty()) parts.push_back(std::move(s));
  // Blocks are ANDed and those without conditions are left out. When none has any, the result is
  // the empty text and no WHERE is written.
  return Joined(parts, "AND");
}

std::string Translator::FromList(const std::vector<std::size_t>& blocks) const {
  std::string out;
  for (std::size_t b : blocks)
    out += (out.empty() ? "" : ", ") + QuoteName(blocks_[b].table.sqlName) + " AS " + blocks_[b].alias;
  return out;
}

std::string Translator::Exists(const std::vector<std::size_t>& others, const std::string& where) const {
  // With other blocks present, the conditions move into a correlated EXISTS. The target stays the
  // only table the DELETE or UPDATE names, while its conditions can still read the other blocks
  // through their aliases. Without conditions, EXISTS holds whenever the other blocks have any
  // record at all.
  if (others.empty()) return where;
  return "EXISTS (SELECT 1 FROM " + FromList(others) + (where.empty() ? "" : " WHERE " + where) + ")";
}

std::string Translator::FieldNames(std::size_t b) const {
  std::string out;
  for (const Field& f : blocks_[b].table.fields) out += (out.empty() ? "" : ", ") + QuoteName(f.name);
  return out;
}

void Translator::BuildQuery() {
  struct Shown {
    std::size_t block, field;
    int sort;
  };
  std::vector<Shown> shown;
  bool all = false;
  // A column is shown when any row of its block marks it, and it takes its sort from the rows that
  // sort it. A single P.ALL. anywhere keeps duplicates for the whole answer.
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    for (std::size_t k = 0; k < blocks_[b].fields.size(); ++k) {
      bool show = false;
      int sort = 0;
      for (const Row& r : blocks_[b].rows) {
        const FieldCell& c = r.cells[k];
        if (c.sort && sort && c.sort != sort) Syntax(c.line, c.cell, "the rows sort this field two ways");
        show = show || c.show;
        all = all || c.all;
        if (c.sort) sort = c.sort;
      }
      if (!show) continue;
      // Columns follow block order, then header order.
      shown.push_back({b, blocks_[b].fields[k], sort});
    }
  if (shown.empty()) Syntax(blocks_[0].line, 1, "nothing to show: mark a field with P.");
  std::vector<std::size_t> every;
  for (std::size_t b = 0; b < blocks_.size(); ++b) every.push_back(b);
  std::string columns;
  for (const Shown& s : shown) columns += (columns.empty() ? "" : ", ") + Ref(s.block, s.field);
  std::string sql = std::string("SELECT ") + (all ? "" : "DISTINCT ") + columns + " FROM " + FromList(every);
  std::string where = Conditions(every);
  if (!where.empty()) sql += " WHERE " + where;
  std::string order;
  // ORDER BY names columns by position: the sorted ones first, then, without ALL, the rest
  // ascending. A shown unsorted A and B with P.DO. give ORDER BY 2 DESC, 1.
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i].sort)
      order += (order.empty() ? "" : ", ") + std::to_string(i + 1) + (shown[i].sort < 0 ? " DESC" : "");
  if (!all)
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (!shown[i].sort) order += (order.empty() ? "" : ", ") + std::to_string(i + 1);
  // duplicates kept: the rest in table order, block by block
  if (all)
    for (std::size_t b : every) order += (order.empty() ? "" : ", ") + blocks_[b].alias + "." + blocks_[b].table.rowId;
  if (!order.empty()) sql += " ORDER BY " + order;
  out_.sql = sql;
}

void Translator::BuildDelete() {
  std::vector<std::size_t> others, every;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    every.push_back(b);
    if (b != target_) others.push_back(b);
  }
  // Conditions is given every block, so the target's own conditions share the AND with the
  // others', inside EXISTS when other blocks exist. With keepChanged, RETURNING gives back the
  // deleted records in the table's field order.
  std::string where = Exists(others, Conditions(every));
  out_.sql = "DELETE FROM " + FromList({target_}) + (where.empty() ? "" : " WHERE " + where);
  if (options_.keepChanged) out_.sql += " RETURNING " + FieldNames(target_);
}

void Translator::BuildInsert() {
  std::vector<std::size_t> others;
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    if (b != target_) others.push_back(b);
  std::string columns, values;
  for (const FieldCell& c : blocks_[target_].rows[0].cells) {
    if (!c.given) continue;
    columns += (columns.empty() ? "" : ", ") + QuoteName(blocks_[target_].table.fields[c.field].name);
    values += (values.empty() ? "" : ", ") +
              (c.insert.type == Alt::Element ? BindingRef(c.insert.element) : Written(c.insert.value));
  }
  std::string sql = "INSERT INTO " + QuoteName(blocks_[target_].table.sqlName);
  // With no other block, the row's values are inserted once.
  if (columns.empty() && others.empty()) {
    sql += " DEFAULT VALUES";
  } else if (others.empty()) {
    sql += " (" + columns + ") VALUES (" + values + ")";
  } else {
    std::string where = Conditions(others);
    sql += (columns.empty() ? "" : " (" + columns + ")") + " SELECT " + (values.empty() ? "NULL" : values) +
           " FROM " + FromList(others) + (where.empty() ? "" : " WHERE " + where);
  }
  if (options_.keepChanged) sql += " RETURNING " + FieldNames(target_);
  out_.sql = sql;
}

void Translator::BuildUpdate() {
  std::vector<std::size_t> others, every;
  bool fromOthers = false;  // a field is set from an element of another block
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    every.push_back(b);
    if (b != target_) others.push_back(b);
  }
  const Row& row = blocks_[target_].rows[0];
  for (const FieldCell& c : row.cells)
    if (c.hasTo && c.to.type == Alt::Element && bindings_.at(c.to.element).block != target_) fromOthers = true;
  std::string sets;
  for (const FieldCell& c : row.cells) {
    if (!c.hasTo) continue;
    // The set values are written before the conditions, so their parameters take the lower
    // numbers.
    sets += (sets.empty() ? "" : ", ") + QuoteName(blocks_[target_].table.fields[c.field].name) + " = " +
            (c.to.type == Alt::Element ? BindingRef(c.to.element) : Written(c.to.value));
  }
  const std::string target = FromList({target_});
  if (fromOthers) {
    std::string where = Conditions(every);
    out_.sql = "UPDATE " + target + " SET " + sets + " FROM " + FromList(others) +
               (where.empty() ? "" : " WHERE " + where);
  } else {
    std::string where = Exists(others, Conditions(every));
    out_.sql = "UPDATE " + target + " SET " + sets + (where.empty() ? "" : " WHERE " + where);
  }
  if (!options_.keepChanged) return;
  // The same records, read before the update; their conditions take
  // parameters of their own, bound by name as the update's are.
  std::string columns;
  // Every field of the target is read through its alias. This select always uses the EXISTS form,
  // even when the update itself uses FROM.
  for (std::size_t i = 0; i < blocks_[target_].table.fields.size(); ++i)
    columns += (columns.empty() ? "" : ", ") + Ref(target_, i);
  std::string where = Exists(others, Conditions(every));
  out_.oldRowsSql = "SELECT " + columns + " FROM " + target + (where.empty() ? "" : " WHERE " + where);
}

QbeTranslation Translator::Run(const std::string& text) {
  // The builders read kind_ and target_ from CheckShape and bindings_ from BindElements, so these
  // steps must run in this order.
  ReadBlocks(text);
  CheckShape();
  BindElements();
  out_.kind = kind_ == Command::Query    ? QbeTranslation::Query
              : kind_ == Command::Delete ? QbeTranslation::Delete
              : kind_ == Command::Insert ? QbeTranslation::Insert
                                         : QbeTranslation::Update;
  switch (kind_) {
    case Command::Query: BuildQuery(); break;
    case Command::Delete: BuildDelete(); break;
    case Command::Insert: BuildInsert(); break;
    case Command::Update: BuildUpdate(); break;
  }
  if (kind_ != Command::Query) out_.target = blocks_[target_].table.sqlName;
  // out_ is moved away, which leaves this Translator spent.
  return std::move(out_);
}

}  // namespace

QbeTranslation TranslateQbe(const std::string& text, QbeCatalog& catalog, const QbeFormats& formats,
                            const QbeOptions& options) {
  // A fresh Translator serves each text, since its state only grows and Run hands its result away.
  return Translator(catalog, formats, options).Run(text);
}

}  // namespace orvex
