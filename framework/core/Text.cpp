/*
 * Implements the framework's string, integer, floating-point and currency text routines on UTF-8
 * std::string. The plain case routines fold ASCII bytes only; the Ansi ones decode to TChars with
 * Utf8ToChars, fold per character and encode back. The Pos, Copy, Delete and Insert family takes
 * 1-based positions and clamps or ignores bad ones rather than throwing. Number formatting has one
 * path: FloatToDecimal turns a double into a TFloatRec of decimal digits and an exponent, and
 * FloatToStrF, FormatFloat and the currency text build their output from that record, reading the
 * global separator and currency settings at each call.
 */
#include "Text.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Exceptions.h"

namespace fw {

namespace {

// Only 'a' to 'z' change; bytes of multi-byte UTF-8 sequences lie outside that range and pass
// through unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

template <typename Fold>
int CompareChars(std::string_view a, std::string_view b, Fold fold) {
  TChars x = Utf8ToChars(a), y = Utf8ToChars(b);
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    TChar p = fold(x[i]), q = fold(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

}  // namespace

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// Plain ASCII folds byte for byte: no decode, no locale.
std::string AnsiUpperCase(std::string_view s) {
  if (IsAscii(s)) return UpperCase(s);
  // Each code point is folded on its own through CharUpper, so the character count never changes.
  TChars c = Utf8ToChars(s);
  for (TChar& ch : c) ch = CharUpper(ch);
  return CharsToUtf8(c);
}

std::string AnsiLowerCase(std::string_view s) {
  if (IsAscii(s)) return LowerCase(s);
  TChars c = Utf8ToChars(s);
  for (TChar& ch : c) ch = CharLower(ch);
  return CharsToUtf8(c);
}

int CompareStr(std::string_view a, std::string_view b) {
  // compare may return any negative or positive value; this narrows it to -1, 0 or 1.
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folds ASCII letters to upper case and compares as unsigned bytes, so non-ASCII bytes sort after
// all ASCII; the upper fold also puts '_' after letters, making CompareText("a", "_") -1.
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto p = static_cast<unsigned char>(AsciiUpper(a[i]));
    auto q = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (p != q) return p < q ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareChars(a, b, [](TChar c) { return c; });
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  // Upper first, then lower: both sigmas and the like meet in one form.
  return CompareChars(a, b, [](TChar c) { return CharLower(CharUpper(c)); });
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }


// ---------------------------------------------------------------- 1-based helpers

namespace {

template <typename C>
int LengthOf(std::basic_string_view<C> s) {
  // Clamped to INT_MAX so the int-based 1-based API cannot overflow on a huge string.
  return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX));
}

template <typename C>
std::basic_string<C> CopyOf(std::basic_string_view<C> s, int index, int count) {
  if (index < 1) index = 1;
  int len = LengthOf(s);
  if (index > len || count < 1) return {};
  int n = std::min(count, len - index + 1);
  return std::basic_string<C>(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(n)));
}

template <typename C>
int PosOf(std::basic_string_view<C> sub, std::basic_string_view<C> s, int offset) {
  // Returns the 1-based start or 0; an empty sub, or an offset outside 1..Length(s), gives 0.
  // PosEx("a", "banana", 3) gives 4.
  if (sub.empty() || offset < 1 || offset > LengthOf(s)) return 0;
  auto p = s.find(sub, static_cast<std::size_t>(offset - 1));
  return p == std::basic_string_view<C>::npos ? 0 : static_cast<int>(p) + 1;
}

template <typename C>
void DeleteOf(std::basic_string<C>& s, int index, int count) {
  int len = static_cast<int>(s.size());
  // Unlike Copy, an index below 1 makes Delete do nothing instead of clamping.
  if (index < 1 || index > len || count < 1) return;
  s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(std::min(count, len - index + 1)));
}

template <typename C>
void InsertOf(std::basic_string_view<C> sub, std::basic_string<C>& s, int index) {
  if (index < 1) index = 1;
  // The index is clamped to the start and to just past the end, so Insert always inserts.
  std::size_t at = std::min(static_cast<std::size_t>(index - 1), s.size());
  s.insert(at, sub);
}

// Spaces and every control byte count as blank; bytes of multi-byte characters are above ' ' and
// are kept.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

int Length(std::string_view s) { return LengthOf(s); }
std::string Copy(std::string_view s, int index, int count) { return CopyOf(s, index, count); }
int Pos(std::string_view sub, std::string_view s) { return PosOf(sub, s, 1); }
int PosEx(std::string_view sub, std::string_view s, int offset) { return PosOf(sub, s, offset); }
void Delete(std::string& s, int index, int count) { DeleteOf(s, index, count); }
void Insert(std::string_view sub, std::string& s, int index) { InsertOf(sub, s, index); }
std::string StringOfChar(char c, int count) { return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string(); }

int Length(std::u32string_view s) { return LengthOf(s); }
TChars Copy(std::u32string_view s, int index, int count) { return CopyOf(s, index, count); }
int Pos(std::u32string_view sub, std::u32string_view s) { return PosOf(sub, s, 1); }
int PosEx(std::u32string_view sub, std::u32string_view s, int offset) { return PosOf(sub, s, offset); }
void Delete(TChars& s, int index, int count) { DeleteOf(s, index, count); }
void Insert(std::u32string_view sub, TChars& s, int index) { InsertOf(sub, s, index); }
TChars StringOfChar(TChar c, int count) { return count > 0 ? TChars(static_cast<std::size_t>(count), c) : TChars(); }

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlankByte(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlankByte(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// Doubles every quote inside: "it's" with '\'' gives 'it''s'.
std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

// The inverse of AnsiQuotedStr: from an opening quote, a doubled quote yields one, and the first
// single quote ends the text, with src moved past it ("'a''b'c" gives a'b and leaves "c"). With no
// closing quote the rest is taken and src is left empty; src that does not start with quote gives
// an empty string and stays untouched.
std::string AnsiExtractQuotedStr(std::string_view& src, char quote) {
  if (src.empty() || src[0] != quote) return {};
  std::string r;
  std::size_t i = 1;
  while (i < src.size()) {
    if (src[i] == quote) {
      if (i + 1 < src.size() && src[i + 1] == quote) {
        r += quote;
        i += 2;
        continue;
      }
      ++i;
      src.remove_prefix(i);
      return r;
    }
    r += src[i++];
  }
  src.remove_prefix(src.size());
  return r;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
  // An empty pattern would match everywhere, so the text comes back unchanged.
  if (oldPattern.empty()) return std::string(s);
  bool all = flags.Contains(rfReplaceAll);
  // The case-sensitive path works on bytes directly; without rfReplaceAll it stops after the first
  // match.
  if (!flags.Contains(rfIgnoreCase)) {
    std::string r;
    std::size_t from = 0;
    while (true) {
      std::size_t p = s.find(oldPattern, from);
      if (p == std::string_view::npos) break;
      r.append(s.substr(from, p - from)).append(newPattern);
      from = p + oldPattern.size();
      if (!all) break;
    }
    r.append(s.substr(from));
    return r;
  }
  // Case mapping can change the length of a character's bytes: search the
  // upper-cased characters and cut the original ones at the same places.
  TChars text = Utf8ToChars(s), upper = text, pat = Utf8ToChars(oldPattern);
  for (TChar& c : upper) c = CharUpper(c);
  for (TChar& c : pat) c = CharUpper(c);
  std::string r;
  std::size_t from = 0;
  while (true) {
    // p and from index both text and upper, which stay the same length because CharUpper maps one
    // character to one.
    std::size_t p = upper.find(pat, from);
    if (p == TChars::npos) break;
    r.append(CharsToUtf8(std::u32string_view(text).substr(from, p - from))).append(newPattern);
    from = p + pat.size();
    if (!all) break;
  }
  r.append(CharsToUtf8(std::u32string_view(text).substr(from)));
  return r;
}

// Each lone CR, lone LF, CRLF or LFCR becomes CRLF, while two of the same character are two
// breaks: "a\n\nb" gives "a\r\n\r\nb", and "a\n\rb" gives "a\r\nb".
std::string AdjustLineBreaks(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c) ++i;
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

namespace {
// Byte index (0-based) of each character of s that is one of the delimiters.
template <typename F>
void ForEachDelimiter(std::string_view delimiters, std::string_view s, F f) {
  TChars delims = Utf8ToChars(delimiters);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    // next - start is taken as the byte length of the character at i, and only that character's
    // first code point is tested, so reported positions stay byte indices.
    std::size_t next = CharOffset(s.substr(i), 1) + i;
    TChars c = Utf8ToChars(s.substr(start, next - start));
    if (!c.empty() && delims.find(c[0]) != TChars::npos) f(start);
    i = next;
  }
}
}  // namespace

bool IsDelimiter(std::string_view delimiters, std::string_view s, int index) {
  // index is 1-based and counts bytes, to match the byte positions ForEachDelimiter reports.
  if (index < 1 || index > Length(s)) return false;
  bool found = false;
  ForEachDelimiter(delimiters, s, [&](std::size_t at) { found |= at == static_cast<std::size_t>(index - 1); });
  return found;
}

int LastDelimiter(std::string_view delimiters, std::string_view s) {
  int last = 0;
  // Keeps the 1-based byte index of the last match; 0 when no delimiter occurs.
  ForEachDelimiter(delimiters, s, [&](std::size_t at) { last = static_cast<int>(at) + 1; });
  return last;
}

// Always at least one piece: "" gives one empty piece, "a,,b" with ',' gives "a", "" and "b", and
// a trailing separator adds an empty last piece.
std::vector<std::string> SplitString(std::string_view s, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t at = s.find(separator);
    pieces.emplace_back(s.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    s.remove_prefix(at + 1);
  }
}

int AnsiPos(std::string_view sub, std::string_view s) { return Pos(sub, s); }

char UpCase(char c) { return AsciiUpper(c); }

// ---------------------------------------------------------------- integers

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

// Pads with zeros up to digits but never truncates: (255, 4) gives "00FF", and (0x12345, 2) gives
// "12345".
std::string UIntToHex(std::uint64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
  std::string r(buf);
  if (digits > static_cast<int>(r.size())) r.insert(0, static_cast<std::size_t>(digits) - r.size(), '0');
  return r;
}

namespace {

// Reads [blanks][sign]digits or [blanks][sign]$hex / 0xhex. Hexadecimal gives
// the bits of an unsigned number of `bits` width.
bool ParseInteger(std::string_view s, int bits, std::int64_t& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it is rejected.
  if (i >= s.size()) return false;
  std::uint64_t v = 0;
  const std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    unsigned base = hex ? 16 : 10;
    // The test before multiplying rejects any digit that would push v past limit, so with 32 bits
    // "$100000000" fails.
    if (v > (limit - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
  }
  if (hex) {
    // Hex is raw bits: with 32 bits "$FFFFFFFF" gives -1, and a minus sign then negates it, so
    // "-$FFFFFFFF" gives 1.
    std::int64_t x = bits == 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : static_cast<std::int64_t>(v);
    // The bits of the 64-bit minimum negate to themselves.
    out = neg && x != std::numeric_limits<std::int64_t>::min() ? -x : x;
    return true;
  }
  const std::uint64_t max = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
  // A negative decimal may be one greater in magnitude, so "-2147483648" fits 32 bits and
  // "2147483648" does not.
  if (v > max + (neg ? 1 : 0)) return false;
  // 0 - v in unsigned arithmetic gives the two's-complement bits, so the minimum needs no signed
  // negation.
  out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

[[noreturn]] void InvalidInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(std::string_view s, int& value) {
  std::int64_t v;
  if (!ParseInteger(s, 32, v)) return false;
  // The 32-bit parse has already bounded v to int's range.
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(std::string_view s, std::int64_t& value) { return ParseInteger(s, 64, value); }

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t v;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

int StrToIntDef(std::string_view s, int defaultValue) {
  int v;
  return TryStrToInt(s, v) ? v : defaultValue;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t defaultValue) {
  std::int64_t v;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

// ---------------------------------------------------------------- floating point

namespace {

constexpr int kDoubleDigits = 15;  // the digits of a double that are sure
// A decimals value this large tells FloatToDecimal to skip its second rounding.
constexpr int kNoLimit = 9999;

// value = 0.Digits * 10^Exponent; Digits has no trailing zeros and is empty
// for zero.
struct TFloatRec {
  // 12.5 is Digits "125" with Exponent 2; 0.05 is Digits "5" with Exponent -1.
  int Exponent = 0;
  bool Negative = false;
  std::string Digits;
};

// Keeps the first `keep` digits, rounding half up; the exponent grows when
// the rounding carries over the first digit.
void RoundDigits(std::string& digits, int& exp, int keep) {
  // A negative keep puts even the first digit at least two places past the last kept one, too
  // small to round up, so the value becomes zero.
  if (keep < 0) {
    digits.clear();
    return;
  }
  if (keep >= static_cast<int>(digits.size())) return;
  bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  // The carry turns trailing '9's into '0's; "996" kept to 2 gives "99", then "00", then a '1' in
  // front with exp one higher, and the caller strips the trailing zeros.
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<std::size_t>(i)];
  } else {
    digits.insert(digits.begin(), '1');
    ++exp;
  }
}

// The digits of a (positive) value that is an integer of at most 15 digits
// over 10^k, k up to 4, without trailing zeros: checked to read back as the
// value, so the decimal is the value's own and not a neighbour's.
bool FewDecimals(double a, std::string& digits, int& exp) {
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  for (int k = 0; k < 5; ++k) {
    double scaled = a * kScale[k];
    // Stops at 1e15, beyond which an integer outruns the 15 sure digits; NaN fails here too.
    if (!(scaled < 1e15)) return false;
    // Needs both an integral product and an exact division back, so a product that merely rounded
    // onto an integer is passed over.
    if (scaled != std::floor(scaled) || scaled / kScale[k] != a) continue;
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(scaled)).ptr;
    // exp counts the integer digits: 12.5 at k = 1 gives "125" with exp 3 - 1 = 2.
    exp = static_cast<int>(end - buf) - k;
    while (end > buf + 1 && end[-1] == '0') --end;
    digits.assign(buf, end);
    return true;
  }
  return false;
}

// Rounds |value| to `precision` significant digits and then to `decimals`
// places, halves away from zero both times.
TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  TFloatRec r;
  // Zero gives empty digits, which callers print as zero.
  if (value == 0) return r;
  precision = std::clamp(precision, 1, kDoubleDigits);
  std::string digits;
  int exp = 1;
  // Reads digits and exponent out of to_chars scientific text: "1.25e+01" gives "125" and exp 2.
  // With no precision to_chars gives the shortest text that reads back; scientific(16) gives 17
  // significant digits.
  auto scientific = [&](auto... digitsAfterPoint) {
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific,
                             digitsAfterPoint...)
                   .ptr;
    *end = '\0';
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits += *p;
    exp = *p == 'e' ? std::atoi(p + 1) + 1 : 1;
  };
  // A decimal of at most `precision` digits that reads back as the value is
  // what rounding the value to that precision gives (a double keeps 15
  // digits). Found from an integer for a value with a few decimals, as money
  // and measures have, else from the value's shortest text; only when neither
  // fits are all the value's digits needed, as printf's "%.16e" gives them.
  auto fits = [&] { return static_cast<int>(digits.size()) <= precision; };
  // A FewDecimals result longer than precision falls through to the shortest text, and that in
  // turn to 17 digits.
  if (!FewDecimals(std::fabs(value), digits, exp) || !fits()) {
    scientific();
    if (!fits()) scientific(16);
  }
  // First to significant digits, then to places after the point (keep = exp + decimals). 2.675 has
  // digits "2675" and exp 1; to 2 decimals it keeps 3, and the '5' rounds up to "268", that is
  // 2.68.
  RoundDigits(digits, exp, precision);
  if (decimals < kNoLimit) RoundDigits(digits, exp, exp + decimals);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // When everything rounds away the result is zero with Negative false, so -0.001 to two decimals
  // prints with no sign.
  if (digits.empty()) return r;
  r.Digits = digits;
  r.Exponent = exp;
  r.Negative = value < 0;
  return r;
}

char DigitAt(const TFloatRec& r, int i) {  // i-th digit from 0, zero past the end
  return i >= 0 && i < static_cast<int>(r.Digits.size()) ? r.Digits[static_cast<std::size_t>(i)] : '0';
}

// Puts ThousandSeparator before each group of three from the right: "1234567" gives "1,234,567"
// with ','; a zero separator turns grouping off.
std::string Grouped(const std::string& intPart, bool thousands) {
  if (!thousands || ThousandSeparator == 0) return intPart;
  std::string r;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    r += intPart[static_cast<std::size_t>(i)];
    int left = n - i - 1;
    if (left > 0 && left % 3 == 0) r += ThousandSeparator;
  }
  return r;
}

// Digits of the integer part and `decimals` fraction digits.
std::string FixedText(const TFloatRec& r, int decimals, bool thousands) {
  std::string ip;
  // Integer digits past the stored ones come out as zeros, and an Exponent of 0 or less gives "0".
  // Fraction digits start at index Exponent: 0.05 (Exponent -1) to two places reads index -1 as
  // '0', then '5'.
  for (int i = 0; i < r.Exponent; ++i) ip += DigitAt(r, i);
  if (ip.empty()) ip = "0";
  std::string s = Grouped(ip, thousands);
  if (decimals > 0) {
    s += DecimalSeparator;
    for (int i = 0; i < decimals; ++i) s += DigitAt(r, r.Exponent + i);
  }
  return s;
}

// Pads the magnitude with zeros to minDigits; plus adds '+' for a non-negative exponent, so (5, 3,
// true) gives "+005".
std::string ExponentText(int exp, int minDigits, bool plus) {
  std::string s = exp < 0 ? "-" : (plus ? "+" : "");
  std::string d = std::to_string(exp < 0 ? -exp : exp);
  if (static_cast<int>(d.size()) < minDigits) d.insert(0, static_cast<std::size_t>(minDigits) - d.size(), '0');
  return s + d;
}

// Always precision significant digits, padded with zeros, and an exponent of at least expDigits
// digits clamped to 0..4; zero shows exponent 0. 1234.5 at precision 3 with expDigits 2 gives
// "1.23E+03".
std::string ExponentForm(const TFloatRec& r, int precision, int expDigits) {
  std::string s(1, DigitAt(r, 0));
  if (precision > 1) {
    s += DecimalSeparator;
    for (int i = 1; i < precision; ++i) s += DigitAt(r, i);
  }
  int exp = r.Digits.empty() ? 0 : r.Exponent - 1;
  return s + "E" + ExponentText(exp, std::clamp(expDigits, 0, 4), true);
}

std::string Signed(const TFloatRec& r, std::string s) { return r.Negative ? "-" + s : s; }

// CurrencyFormat places CurrencyString for non-negative amounts, and NegCurrFormat places both the
// symbol and the minus or parentheses; unlisted values take the default case. With "$",
// NegCurrFormat 4 shows -5 at two decimals as "(5.00$)". The amount is always grouped.
std::string CurrencyText(const TFloatRec& r, int decimals) {
  std::string n = FixedText(r, decimals, true);
  const std::string& c = CurrencyString;
  if (!r.Negative) {
    switch (CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + " " + n;
      case 3: return n + " " + c;
      default: return c + n;
    }
  }
  switch (NegCurrFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
  }
}

// Called only for non-finite values: NaN, else infinity by its sign.
std::string SpecialText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return SpecialText(value);
  // FloatToDecimal produces at most 15 digits, so places beyond them print as zeros.
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case ffExponent: {
      TFloatRec r = FloatToDecimal(value, precision, kNoLimit);
      return Signed(r, ExponentForm(r, precision, digits));
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      TFloatRec r = FloatToDecimal(value, precision, digits);
      // More integer digits than precision cannot be shown fixed without inventing digits, so
      // exponent form with three exponent digits is used: 1e20 at precision 15 gives
      // "1.00000000000000E+020".
      if (r.Exponent > precision) {
        TFloatRec e = FloatToDecimal(value, precision, kNoLimit);
        return Signed(e, ExponentForm(e, precision, 3));
      }
      // CurrencyText places the sign itself.
      if (format == ffCurrency) return CurrencyText(r, digits);
      return Signed(r, FixedText(r, digits, format == ffNumber));
    }
    case ffGeneral:
    default: {
      TFloatRec r = FloatToDecimal(value, precision, kNoLimit);
      if (r.Digits.empty()) return "0";
      int n = static_cast<int>(r.Digits.size());
      std::string s;
      // Scientific when the integer digits exceed precision or the value is below 0.0001: 0.00001
      // gives "1E-5", without '+' for positive exponents.
      if (r.Exponent > precision || r.Exponent < -3) {
        s = r.Digits.substr(0, 1);
        if (n > 1) s += DecimalSeparator + r.Digits.substr(1);
        s += "E" + ExponentText(r.Exponent - 1, std::clamp(digits, 0, 4), false);
      } else if (r.Exponent <= 0) {
        s = "0";
        s += DecimalSeparator;
        s += std::string(static_cast<std::size_t>(-r.Exponent), '0') + r.Digits;
      } else {
        // Integer digits padded with zeros, then any remaining digits as the fraction: 1200 gives
        // "1200" and 12.5 gives "12.5".
        for (int i = 0; i < r.Exponent; ++i) s += DigitAt(r, i);
        if (n > r.Exponent) s += DecimalSeparator + r.Digits.substr(static_cast<std::size_t>(r.Exponent));
      }
      return Signed(r, s);
    }
  }
}

std::string FloatToStr(double value) { return FloatToStrF(value, ffGeneral, kDoubleDigits, 0); }

bool TryStrToFloat(std::string_view s, double& value) {
  // Accepts only [spaces][sign]digits[separator digits][E[sign]digits][spaces], with at least one
  // mantissa digit on either side of the separator, so ".5" and "5." both pass.
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  std::string c;  // the number in the C library's notation
  if (i < n && (s[i] == '-' || s[i] == '+')) c += s[i++];
  int mantissa = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') c += s[i++], ++mantissa;
  if (i < n && s[i] == DecimalSeparator) {
    c += '.';
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') c += s[i++], ++mantissa;
  }
  if (mantissa == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) c += s[i++];
    int e = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') c += s[i++], ++e;
    if (e == 0) return false;
  }
  if (i != n) return false;
  // Built once, on the first call; strtod_l with it reads '.' whatever setlocale has set, and the
  // text above was rebuilt with '.'.
  static locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  double v = strtod_l(c.c_str(), nullptr, classic);
  // Values beyond double's range come back infinite and are rejected.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double v;
  return TryStrToFloat(s, v) ? v : defaultValue;
}

// ---------------------------------------------------------------- FormatFloat

namespace {

// Splits on ';' outside quotes into at most three sections; a further ';' stays in the last
// section as text. "0.00;(0.00);'zero'" gives three sections.
std::vector<std::string_view> FormatSections(std::string_view f) {
  std::vector<std::string_view> r;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && r.size() < 2) {
      r.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  r.push_back(f.substr(start));
  return r;
}

struct TSectionInfo {
  int IntCount = 0;      // digit places before the decimal point
  int IntZeroFrom = 0;   // 1-based index of the first '0' among them; 0: none
  int FracCount = 0;     // digit places after it
  int FracZeroTo = 0;    // index of the last '0' after it
  bool Thousands = false;
  bool Scientific = false;
};

// Only 'E' or 'e' followed by a sign is an exponent; a bare "E" is literal text.
bool IsExponentAt(std::string_view f, std::size_t i) {
  return (f[i] == 'E' || f[i] == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-');
}

TSectionInfo ScanSection(std::string_view f) {
  TSectionInfo s;
  bool point = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    // Quoted text is skipped whole; an unclosed quote runs to the end of the section.
    if (c == '\'' || c == '"') {
      std::size_t e = f.find(c, i + 1);
      i = e == std::string_view::npos ? f.size() : e;
    } else if (c == '0' || c == '#') {
      if (point) {
        ++s.FracCount;
        if (c == '0') s.FracZeroTo = s.FracCount;
      } else {
        ++s.IntCount;
        if (c == '0' && s.IntZeroFrom == 0) s.IntZeroFrom = s.IntCount;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      s.Thousands = true;
    } else if (!s.Scientific && IsExponentAt(f, i)) {
      s.Scientific = true;
      ++i;
      while (i + 1 < f.size() && f[i + 1] == '0') ++i;  // exponent digits, not places
    }
  }
  return s;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value) {
  // NaN, infinities and an empty format fall back to FloatToStr.
  if (!std::isfinite(value) || format.empty()) return FloatToStr(value);
  std::vector<std::string_view> sections = FormatSections(format);
  auto has = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };
  std::size_t sec = 0;
  // Negative values use the second section and zero the third, when present; an empty section
  // counts as absent, so "#;;" formats negatives with the first.
  if (value < 0 && has(1)) sec = 1;
  if (value == 0 && has(2)) sec = 2;

  TSectionInfo info;
  TFloatRec rec;
  auto prepare = [&] {
    info = ScanSection(sections[sec]);
    // A scientific section rounds to as many significant digits as it has digit places; a fixed
    // one rounds to its places after the point.
    if (info.Scientific)
      rec = FloatToDecimal(value, std::max(1, info.IntCount + info.FracCount), kNoLimit);
    else
      rec = FloatToDecimal(value, kDoubleDigits, info.FracCount);
  };
  prepare();
  if (rec.Digits.empty() && sec != 2 && has(2)) {  // rounds to zero: the zero section
    sec = 2;
    prepare();
  }
  // Past 18 integer digits fixed layout gives up and uses general form.
  if (!info.Scientific && rec.Exponent > 18) return FloatToStr(value);

  // The digits to place, before and after the decimal point.
  std::string intDigits, fracDigits;
  int exponent = 0;
  if (info.Scientific) {
    for (int i = 0; i < info.IntCount; ++i) intDigits += DigitAt(rec, i);
    for (int i = 0; i < info.FracCount; ++i) fracDigits += DigitAt(rec, info.IntCount + i);
    // The exponent shifts so that IntCount digits sit before the point: 1234.5 with "0.00E+00"
    // gives digits "123" and exponent 4 - 1 = 3, shown as "1.23E+03".
    if (!rec.Digits.empty()) exponent = rec.Exponent - info.IntCount;
  } else {
    for (int i = 0; i < rec.Exponent; ++i) intDigits += DigitAt(rec, i);
    for (int i = 0; i < info.FracCount; ++i) fracDigits += DigitAt(rec, rec.Exponent + i);
    // minInt counts the places from the first '0' to the units, so "#0.00" forces one integer
    // digit and 0.5 prints as "0.50".
    int minInt = info.IntZeroFrom ? info.IntCount - info.IntZeroFrom + 1 : 0;
    if (static_cast<int>(intDigits.size()) < minInt)
      intDigits.insert(0, static_cast<std::size_t>(minInt) - intDigits.size(), '0');
  }
  while (static_cast<int>(fracDigits.size()) > info.FracZeroTo && fracDigits.back() == '0') fracDigits.pop_back();

  std::string out;
  // A single section shows the sign itself; a negative section shows its own.
  if (sec == 0 && rec.Negative) out += '-';
  std::string_view f = sections[sec];
  bool point = false, intDone = false;
  int intPlace = 0, fracPlace = 0;
  const int L = static_cast<int>(intDigits.size());
  // Places count from the units; a separator follows places 4, 7, 10 and so on, which puts one
  // before each group of three.
  auto putIntDigit = [&](int place) {  // place 1 = units
    out += intDigits[static_cast<std::size_t>(L - place)];
    if (info.Thousands && !info.Scientific && place > 1 && (place - 1) % 3 == 0 && ThousandSeparator)
      out += ThousandSeparator;
  };
  auto putAllInt = [&] {
    for (int p = L; p >= 1; --p) putIntDigit(p);
    intDone = true;
  };
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '\'' || c == '"') {
      std::size_t e = f.find(c, i + 1);
      std::size_t end = e == std::string_view::npos ? f.size() : e;
      out.append(f.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0' || c == '#') {
      if (point) {
        if (fracPlace < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<std::size_t>(fracPlace)];
        ++fracPlace;
      } else {
        ++intPlace;
        int place = info.IntCount - intPlace + 1;
        if (intPlace == 1)
          for (int p = L; p > place; --p) putIntDigit(p);  // digits beyond the places go first
        if (place <= L) putIntDigit(place);
        if (intPlace == info.IntCount) intDone = true;
      }
    } else if (c == '.') {
      if (!point) {
        if (!intDone) putAllInt();
        // The separator is written only when fraction digits remain, so the point vanishes for
        // whole results.
        if (!fracDigits.empty()) out += DecimalSeparator;
        point = true;
      }
    } else if (c == ',') {
      // a flag, shown as the separators themselves
    } else if (info.Scientific && IsExponentAt(f, i)) {
      if (!intDone) putAllInt();
      out += c;
      bool plus = f[i + 1] == '+';
      ++i;
      int minDigits = 0;
      while (i + 1 < f.size() && f[i + 1] == '0') ++i, ++minDigits;
      out += ExponentText(exponent, std::min(minDigits, 4), plus);
      info.Scientific = false;  // one exponent; a second "E+" is a literal
    } else {
      // Any other character is copied as it stands.
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------- currency

Currency Currency::FromDouble(double v) {
  // std::round rounds the scaled amount half away from zero; the bound keeps the cast to
  // std::int64_t in range.
  double scaled = std::round(v * static_cast<double>(Scale));
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547748e18)
    throw EConvertError(FloatToStr(v) + " is not a valid currency value");
  return FromScaled(static_cast<std::int64_t>(scaled));
}

std::string CurrToStr(Currency value) {
  // The magnitude is taken in unsigned arithmetic, so the most negative scaled value negates
  // without overflow.
  std::uint64_t a = value.Scaled < 0 ? 0 - static_cast<std::uint64_t>(value.Scaled) : static_cast<std::uint64_t>(value.Scaled);
  std::string s = std::to_string(a / Currency::Scale);
  std::uint64_t frac = a % Currency::Scale;
  if (frac) {
    std::string f = std::to_string(frac);
    // Padded to four places with leading zeros, then trailing zeros dropped: a fraction of 500
    // becomes "05".
    f.insert(0, 4 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += DecimalSeparator + f;
  }
  return value.Scaled < 0 ? "-" + s : s;
}

// Parsed as a double first, so currency text follows TryStrToFloat's rules and a double's
// precision; an out-of-range amount gives false instead of an exception.
bool TryStrToCurr(std::string_view s, Currency& value) {
  double d;
  if (!TryStrToFloat(s, d)) return false;
  try {
    value = Currency::FromDouble(d);
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

Currency StrToCurr(std::string_view s) {
  Currency c;
  if (!TryStrToCurr(s, c)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return c;
}

}  // namespace fw
