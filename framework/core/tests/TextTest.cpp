/*
 * Exercises the fw text helpers with gtest: one-based copy, search, delete and insert on byte
 * strings and on decoded character strings, case mapping and case-blind comparison across scripts,
 * trimming and quoting, replacement, delimiter and split helpers, and integer, float and currency
 * conversion with their error messages. The float and currency tests run under the UsSettings
 * fixture, check its defaults first, and then change DecimalSeparator, ThousandSeparator or the
 * currency settings later in the same test. Table-driven cases stream their inputs after each
 * expectation, so a failure names the case that broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Settings.h"
#include "Text.h"

namespace fw {

// The same edge cases on bytes and on characters: the helpers are one
// template, but each overload must reach it with its own positions.
TEST(TextHelpers, OneBasedEdgesOnBytes) {
  // A start below 1 counts as 1, so {-5, 2} still gives "ab". A count that runs past the end stops
  // at the end, so {3, 5} gives "c". A start past the end, or a count of zero or less, gives an
  // empty string. INT_MAX as the count must still give the tail "bc".
  struct CopyCase {
    int index, count;
    const char* expected;
  } copies[] = {{1, 2, "ab"}, {0, 2, "ab"}, {-5, 2, "ab"}, {3, 5, "c"}, {4, 1, ""}, {2, 0, ""}, {2, -1, ""},
                {2, INT_MAX, "bc"}};
  for (const auto& c : copies) EXPECT_EQ(Copy("abc", c.index, c.count), c.expected) << c.index << "," << c.count;

  // Positions are one-based and 0 means not found; an empty needle, or one longer than the text,
  // also gives 0.
  EXPECT_EQ(Pos("c", "abc"), 3);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
  // The search starts at the given offset, so from 2 in "aba" the a at 1 is skipped and the one at
  // 3 is found; offset 0 or an offset past the length gives 0.
  EXPECT_EQ(PosEx("a", "aba", 2), 3);
  EXPECT_EQ(PosEx("a", "aba", 0), 0);
  EXPECT_EQ(PosEx("a", "aba", 4), 0);

  // Start 0 or a start past the end leaves the string alone, a count past the end cuts to the end
  // ({2, 10} leaves "a"), and a negative count does nothing.
  struct DeleteCase {
    int index, count;
    const char* expected;
  } deletes[] = {{2, 1, "ac"}, {0, 1, "abc"}, {4, 1, "abc"}, {2, 10, "a"}, {1, -1, "abc"}, {3, 1, "ab"}};
  for (const auto& c : deletes) {
    std::string s = "abc";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
  }

  // Any index of 1 or less prepends, and any index past the length appends, so -3 and 10 are both
  // accepted.
  struct InsertCase {
    int index;
    const char* expected;
  } inserts[] = {{1, "xabc"}, {0, "xabc"}, {-3, "xabc"}, {2, "axbc"}, {4, "abcx"}, {10, "abcx"}};
  for (const auto& c : inserts) {
    std::string s = "abc";
    Insert("x", s, c.index);
    EXPECT_EQ(s, c.expected) << c.index;
  }
  EXPECT_EQ(StringOfChar('-', 3), "---");
  // A negative count yields an empty string.
  EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST(TextHelpers, OneBasedEdgesOnCharacters) {
  // é, ß and Ж each take two bytes in UTF-8, so the byte Length is 6 while the character Length is
  // 3; in the TChars overloads, positions count characters.
  std::string text = "éßЖ";
  TChars c = Utf8ToChars(text);
  EXPECT_EQ(Length(text), 6);
  EXPECT_EQ(Length(c), 3);
  EXPECT_EQ(Copy(c, 2, 1), U"ß");
  EXPECT_EQ(Copy(c, 0, 2), U"éß");
  EXPECT_EQ(Copy(c, 3, 9), U"Ж");
  EXPECT_EQ(Copy(c, 4, 1), U"");
  EXPECT_EQ(Pos(U"Ж", c), 3);
  // Starting at character 2 skips the é at position 1, so nothing is found.
  EXPECT_EQ(PosEx(U"é", c, 2), 0);
  Delete(c, 2, 1);
  EXPECT_EQ(c, U"éЖ");
  // As on bytes, a delete at index 0 changes nothing.
  Delete(c, 0, 1);
  EXPECT_EQ(c, U"éЖ");
  Insert(U"ü", c, 99);
  EXPECT_EQ(CharsToUtf8(c), "éЖü");
  EXPECT_EQ(StringOfChar(U'ж', 2), U"жж");
}

TEST(TextCase, EveryScriptMapsAndComparesWithoutCase) {
  EXPECT_EQ(AnsiUpperCase("été жёлтый σοφός"), "ÉTÉ ЖЁЛТЫЙ ΣΟΦΌΣ");
  // Each character maps on its own, so the capital sigma at the end of a word comes back as the
  // plain σ, not the final form.
  EXPECT_EQ(AnsiLowerCase("ÉTÉ ЖЁЛТЫЙ ΣΟΦΌΣ"), "été жёлтый σοφόσ");
  EXPECT_EQ(AnsiUpperCase("ß"), "ß");  // no single upper-case letter: kept
  // Plain ASCII, and bytes that are not UTF-8, keep every other byte as it was.
  EXPECT_EQ(AnsiUpperCase("Oslo-9 [z]~"), "OSLO-9 [Z]~");
  EXPECT_EQ(AnsiLowerCase("OSLO-9 [Z]@"), "oslo-9 [z]@");
  EXPECT_EQ(AnsiUpperCase("bergen\xFF\x80x"), "BERGEN\xFF\x80X");
  EXPECT_EQ(AnsiCompareText("ÉCOLE", "école"), 0);
  EXPECT_TRUE(AnsiSameText("ЖЁЛТЫЙ", "жёлтый"));
  EXPECT_TRUE(AnsiSameText("ΣΟΦΟΣ", "σοφος"));  // the final sigma meets the capital
  // Case is ignored, so only c against D decides and the result is negative.
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  // AnsiCompareStr keeps case, so these two spellings differ.
  EXPECT_NE(AnsiCompareStr("école", "ÉCOLE"), 0);
  // The ASCII routines leave other letters alone.
  EXPECT_EQ(UpperCase("été"), "éTé");
  // SameText folds ASCII letters only, so É and é stay different.
  EXPECT_FALSE(SameText("É", "é"));
}

TEST(TextTrimAndQuotes, BlanksControlsAndDoubledQuotes) {
  // Spaces, tabs, CR and LF go from both ends; the blank between x and y stays.
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");  // bytes of other characters are no blanks
  // An embedded quote character is doubled inside the added quotes.
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

  // The view is advanced past the closing quote, and a doubled quote inside collapses to one.
  std::string_view src = "'it''s' rest";
  EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "it's");
  EXPECT_EQ(src, " rest");
  // Text that does not start with the quote gives an empty result and leaves the view where it
  // was.
  src = "plain";
  EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "");
  EXPECT_EQ(src, "plain");
  // A missing closing quote takes the rest of the text and empties the view.
  src = "'open";
  EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "open");
  EXPECT_TRUE(src.empty());
}

TEST(TextReplace, FlagsAndCharactersThatChangeLengthInUpperCase) {
  // Without rfReplaceAll only the first match is replaced, and an empty search string leaves the
  // text unchanged.
  struct Case {
    const char *s, *from, *to;
    TReplaceFlags flags;
    const char* expected;
  } cases[] = {
      {"a.b.c", ".", "--", {}, "a--b.c"},
      {"a.b.c", ".", "--", {rfReplaceAll}, "a--b--c"},
      {"Ab ab AB", "ab", "x", {rfReplaceAll}, "Ab x AB"},
      {"Ab ab AB", "ab", "x", {rfReplaceAll, rfIgnoreCase}, "x x x"},
      {"Ёж ёж", "ЁЖ", "x", {rfReplaceAll, rfIgnoreCase}, "x x"},
      // dotless i is two bytes, its capital one: the cut must follow the characters
      {"ıxıx", "X", "y", {rfReplaceAll, rfIgnoreCase}, "ıyıy"},
      {"abc", "", "x", {rfReplaceAll}, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(TextDelimiters, LineBreaksAndDelimiters) {
  // CR, LF, CRLF and LFCR each count as one break and become CRLF, but two LFs in a row stay two
  // breaks.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(AdjustLineBreaks("a\n\nb"), "a\r\n\r\nb");
  // The result is the one-based byte position of the last character in the set: "/" sits at 2 and
  // "\\" at 4, so 4.
  EXPECT_EQ(LastDelimiter("\\/", "a/b\\c"), 4);
  EXPECT_EQ(LastDelimiter(".", "abc"), 0);
  // In "aébé", a is byte 1, é bytes 2 to 3, b byte 4, and the last é starts at 5.
  EXPECT_EQ(LastDelimiter("é", "aébé"), 5);  // byte position of the character
  EXPECT_TRUE(IsDelimiter("/\\", "a\\b", 2));
  // Index 0 and an index past the length are never delimiters.
  EXPECT_FALSE(IsDelimiter("/", "a/b", 0));
  EXPECT_FALSE(IsDelimiter("/", "a/b", 4));
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(SplitString("Name;Größe", ';'), (Pieces{"Name", "Größe"}));
  // Leading and trailing separators each give an empty piece, and empty input gives one empty
  // piece, not none.
  EXPECT_EQ(SplitString(";a;;", ';'), (Pieces{"", "a", "", ""}));
  EXPECT_EQ(SplitString("", '\t'), (Pieces{""}));
  // ё takes two bytes, so ж starts at byte 3.
  EXPECT_EQ(AnsiPos("ж", "ёж"), 3);
  EXPECT_EQ(UpCase('q'), 'Q');
  EXPECT_EQ(UpCase('1'), '1');
}

TEST(TextIntegers, ConversionsAndTheirErrors) {
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  // The digit count is a minimum width that never truncates, and negative values print their full
  // two's-complement width: 8 digits for an int, 16 for an int64.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABC, 1), "ABC");
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 1), "FFFFFFFFFFFFFFFF");

  // Leading blanks, a sign, and $ or 0x hex are accepted. "$FFFFFFFF" is read as a 32-bit pattern
  // and gives -1, while "$100000000" needs a 33rd bit and is rejected.
  struct Good {
    const char* s;
    int v;
  } good[] = {{"12", 12}, {"  -7", -7}, {"+3", 3}, {"$FF", 255}, {"0x10", 16}, {"$FFFFFFFF", -1},
              {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
  for (const auto& g : good) EXPECT_EQ(StrToInt(g.s), g.v) << g.s;
  // Trailing blanks, exponents, decimals, a bare sign or $, and values one past either int32 bound
  // are all rejected.
  for (const char* bad : {"", " ", "-", "12 ", "1e3", "2147483648", "-2147483649", "$", "$1G", "1.0", "$100000000"}) {
    // The sentinel 99 shows that a failed TryStrToInt leaves its output untouched.
    int v = 99;
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    EXPECT_EQ(v, 99);
    EXPECT_EQ(StrToIntDef(bad, -1), -1) << bad;
  }
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  // 2^63 is one past INT64_MAX, yet a leading minus on hex "$8000000000000000" reaches INT64_MIN
  // exactly.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64("-$8000000000000000"), INT64_MIN);
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

class TextFloats : public UsSettings {};

// Values are shown with up to 15 significant digits, which turns 0.1 + 0.2 into 0.3. The exponent
// form starts at 1E15 and below 0.0001, and 1e14 still prints in full.
TEST_F(TextFloats, FloatToStrShortestFormWithFifteenDigits) {
  struct Case {
    double v;
    const char* expected;
  } cases[] = {
      {1.5, "1.5"},         {100, "100"},
      {1e20, "1E20"},       {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.0001, "0.0001"},   {0.00001, "1E-5"},
      {-2.5, "-2.5"},       {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {0, "0"},             {-1.5e-7, "-1.5E-7"},
      {123456789012345678.0, "1.23456789012346E17"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.5), "1,5");
}

TEST_F(TextFloats, StrToFloatFollowsTheDecimalSeparator) {
  // Blanks around the number are allowed, and the decimal separator may lead or trail its digits.
  struct Case {
    const char* s;
    double v;
  } good[] = {{"1.5", 1.5}, {" -2.5E3 ", -2500}, {".5", 0.5}, {"5.", 5}, {"+1e-2", 0.01}, {"0", 0}};
  for (const auto& g : good) EXPECT_DOUBLE_EQ(StrToFloat(g.s), g.v) << g.s;
  // A bare separator, an exponent without digits, an out-of-range value, a comma while the
  // separator is '.', and embedded blanks all fail.
  for (const char* bad : {"", ".", "1e", "1e+", "1,5", "1.5x", "e5", "1e999", "abc", "--1", "1 5"}) {
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 7);
  }
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
  try {
    StrToFloat("1.2.3");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1.2.3' is not a valid floating point value");
  }
  // Once the separator is ',', a point is no longer accepted.
  DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

TEST_F(TextFloats, FormatFloatPlacesSectionsAndLiterals) {
  // 0 forces a digit and # shows one only when needed; a comma in the integer part turns on
  // thousands grouping. Rounding goes half away from zero: 2.5 gives 3, -2.5 gives -3, 0.125 at
  // two places gives 00.13. E+ always writes the exponent sign, E- only a minus, and two integer
  // zeros before the exponent give 12.3E+2.
  struct Case {
    const char* format;
    double v;
    const char* expected;
  } cases[] = {
      {"0.00", 1234.5, "1234.50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", -1234, "-1,234"},
      {"#,##0", 12, "12"},
      {"#.##", 0.5, ".5"},
      {"0.##", 1, "1"},
      {"0.0#", 1.456, "1.46"},
      {"000", 5, "005"},
      {"#", 0, ""},
      {"00.00", 0.125, "00.13"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"0.0E-0", 12000, "1.2E4"},
      {"00.0E+0", 1234.5, "12.3E+2"},
      {"0;(0);\"zero\"", -5, "(5)"},
      {"0;(0);\"zero\"", 0, "zero"},
      {"0;(0);\"zero\"", 7, "7"},
      {"0.0;-0.0;\"nil\"", -0.01, "nil"},  // rounds to zero: the zero section
      {"0.0", -0.01, "0.0"},                // and never a minus zero
      {"0;;\"z\"", -4, "-4"},               // an empty section falls back to the first
      {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
      {"\"a;b\"0", 5, "a;b5"},
      {"0 'kg'", 3, "3 kg"},
      {"000-000", 12345, "012-345"},
      {"", 1.5, "1.5"},
  };
  // Sections are positive;negative;zero, and a value that rounds to zero takes the zero section.
  // Quoted or apostrophe text is copied literally, even a semicolon inside it, and an empty format
  // falls back to the general form.
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.v), c.expected) << c.format << " " << c.v;

  // Grouping and decimal marks come from the globals, not from the characters in the format.
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST_F(TextFloats, FloatToStrFFormats) {
  // Precision 4 gives four significant digits and 2 gives the minimum exponent width.
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1.235E+03");
  // Rounded from the value, not from its shortest text: 1.2345 is a little
  // below its half. Decimals round the value's 15 digits, in which 2.675 is
  // its half.
  EXPECT_EQ(FloatToStrF(1.2345, ffExponent, 4, 2), "1.234E+00");
  EXPECT_EQ(FloatToStrF(2.675, ffFixed, 15, 2), "2.68");
  EXPECT_EQ(FloatToStrF(-1234.567, ffFixed, 15, 1), "-1234.6");
  EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 2), "1,234,567.50");
  // With the fixture's settings, a negative currency value is wrapped in parentheses and carries
  // the $ symbol.
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "($1,234.50)");
  CurrencyString = "€";
  CurrencyFormat = 3;
  NegCurrFormat = 8;
  // Under these three settings, the expected text puts the symbol after a blank and the minus in
  // front; precision 0 rounds 1234.5 up to 1,235.
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "1,234.50 €");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 0), "-1,235 €");
}

TEST_F(TextFloats, CurrencyIsExact) {
  // Scaled values carry four implied decimals, so -12345 shows as -1.2345 and 10000 as 1, with
  // trailing zeros dropped.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-12345)), "-1.2345");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(10000)), "1");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(INT64_MIN)), "-922337203685477.5808");
  // FromDouble rounds half away from zero at the fourth place: 1.23455 gives 12346 and -0.00005
  // gives -1. Values beyond the int64 range throw EConvertError.
  EXPECT_EQ(Currency::FromDouble(1.23455).Scaled, 12346);
  EXPECT_EQ(Currency::FromDouble(-0.00005).Scaled, -1);
  EXPECT_EQ(StrToCurr("19.99").Scaled, 199900);
  EXPECT_THROW(Currency::FromDouble(1e300), EConvertError);
  EXPECT_THROW(StrToCurr("1e300"), EConvertError);
}

}  // namespace fw
