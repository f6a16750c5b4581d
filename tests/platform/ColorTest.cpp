// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "platform/Color.h"

namespace {

// Checks colour values against their text form, their Qt form and the contrast and shadow colours
// computed from them. Expected results sit in tables inside the tests, except kTable, which the
// first two tests share as the list of names that may be written. The tests do not depend on each
// other or on any order. Throughout, a colour number holds red in its lowest byte, then green,
// then blue, so 0x000000FF is red and 0x00FF0000 is blue.
struct NameCase {
  const char* name;
  TColor value;
};

// The twenty names the settings file writes, in the order that decides the name.
constexpr NameCase kTable[] = {
    {"clBlack", 0x00000000}, {"clMaroon", 0x00000080},     {"clGreen", 0x00008000},
    {"clOlive", 0x00008080}, {"clNavy", 0x00800000},       {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},  {"clGray", 0x00808080},       {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},   {"clLime", 0x0000FF00},       {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},  {"clFuchsia", 0x00FF00FF},    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF}, {"clMoneyGreen", 0x00C0DCC0}, {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF}, {"clMedGray", 0x00A4A0A0},
};

// Writing must give the exact mixed-case spelling, while reading must accept the same name in any
// case. SCOPED_TRACE adds the name to a failure, since the loop alone would not tell which row
// broke.
TEST(ColorNames, EveryTableNameRoundTripsInEveryCase) {
  for (const NameCase& c : kTable) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorToString(c.value), QString::fromLatin1(c.name));
    const QString name = QString::fromLatin1(c.name);
    for (const QString& text : {name, name.toLower(), name.toUpper()}) {
      EXPECT_EQ(StringToColor(text), std::optional<TColor>(c.value)) << text.toStdString();
    }
  }
}

// Compares names and values position by position, so a reordered list fails even when it holds the
// same colours. The ASSERT on the count must come first: it stops the test before the loop could
// index past the shorter of the two arrays.
TEST(ColorNames, ChooserListsTheTableInOrder) {
  int count = 0;
  const NamedColor* colors = NamedColors(&count);
  ASSERT_EQ(count, static_cast<int>(std::size(kTable)));
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(colors[i].name, kTable[i].name);
    EXPECT_EQ(colors[i].value, kTable[i].value);
  }
}

// These names are accepted on input only. For example, "clBtnFace" reads as 0x8000000F, but that
// value is written as "$8000000F". The values are not a gapless run: 0x80000019 has no row here.
TEST(ColorNames, SystemColourNamesReadButAreNeverWritten) {
  constexpr NameCase kSystem[] = {
      {"clScrollBar", 0x80000000},
      {"clBackground", 0x80000001},
      {"clActiveCaption", 0x80000002},
      {"clInactiveCaption", 0x80000003},
      {"clMenu", 0x80000004},
      {"clWindow", 0x80000005},
      {"clWindowFrame", 0x80000006},
      {"clMenuText", 0x80000007},
      {"clWindowText", 0x80000008},
      {"clCaptionText", 0x80000009},
      {"clActiveBorder", 0x8000000A},
      {"clInactiveBorder", 0x8000000B},
      {"clAppWorkSpace", 0x8000000C},
      {"clHighlight", 0x8000000D},
      {"clHighlightText", 0x8000000E},
      {"clBtnFace", 0x8000000F},
      {"clBtnShadow", 0x80000010},
      {"clGrayText", 0x80000011},
      {"clBtnText", 0x80000012},
      {"clInactiveCaptionText", 0x80000013},
      {"clBtnHighlight", 0x80000014},
      {"cl3DDkShadow", 0x80000015},
      {"cl3DLight", 0x80000016},
      {"clInfoText", 0x80000017},
      {"clInfoBk", 0x80000018},
      {"clHotLight", 0x8000001A},
      {"clGradientActiveCaption", 0x8000001B},
      {"clGradientInactiveCaption", 0x8000001C},
      {"clMenuHighlight", 0x8000001D},
      {"clMenuBar", 0x8000001E},
      {"clNone", 0x1FFFFFFF},
      {"clDefault", 0x20000000},
  };
  for (const NameCase& c : kSystem) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(StringToColor(name), std::optional<TColor>(c.value));
    EXPECT_EQ(StringToColor(name.toLower()), std::optional<TColor>(c.value));
    // Written back as a number: no writer produces these names.
    EXPECT_EQ(ColorToString(c.value),
              QStringLiteral("$%1").arg(c.value, 8, 16, QChar('0')).toUpper());
  }
  // Ties the named constants to the same numbers as the rows above, so that code using a constant
  // and text using the name agree.
  EXPECT_EQ(clBtnFace, 0x8000000Fu);
  EXPECT_EQ(cl3DDkShadow, 0x80000015u);
  EXPECT_EQ(cl3DLight, 0x80000016u);
  EXPECT_EQ(clInfoBk, 0x80000018u);
}

// A value found in the name table is written as its name, whatever expression produced it:
// RGBColor(255, 0, 255) is 0x00FF00FF and so becomes "clFuchsia". Other values are padded to eight
// digits, as in RGBColor(1, 2, 3), which gives "$00030201" with red last.
TEST(ColorText, WritesNamesOrEightUpperCaseHexDigits) {
  constexpr struct {
    TColor value;
    const char* text;
  } kCases[] = {
      {0x00FFA032, "$00FFA032"},        {0x00CBFFEC, "$00CBFFEC"},
      {RGBColor(1, 2, 3), "$00030201"}, {RGBColor(255, 0, 255), "clFuchsia"},
      {0x00000001, "$00000001"},        {0xFFFFFFFF, "$FFFFFFFF"},
      {0x00ABCDEF, "$00ABCDEF"},        {RGBColor(0x80, 0, 0x80), "clPurple"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ColorToString(c.value), QString::fromLatin1(c.text)) << c.text;
  }
}

// Hexadecimal may start with $, 0x, x or X, and blanks around the text are dropped. A negative
// decimal is taken as its 32-bit pattern, so -1 gives 0xFFFFFFFF and -2 gives 0xFFFFFFFE.
TEST(ColorText, ReadsNumbersInTheSettingsFileForms) {
  constexpr struct {
    const char* text;
    TColor value;
  } kCases[] = {
      {"$00FFA032", 0x00FFA032},
      {"$00cbffec", 0x00CBFFEC},
      {"0x1E", 0x1E},
      {"x10", 0x10},
      {"X10", 0x10},
      {"16711680", 0x00FF0000},
      {"0", 0},
      {"$FFFFFFFF", 0xFFFFFFFF},
      {"-1", 0xFFFFFFFF},
      {"-2", 0xFFFFFFFE},
      {"$80000000", 0x80000000},
      {" 255\t", 0xFF},
      {" clRed\t", 0x000000FF},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), std::optional<TColor>(c.value)) << c.text;
  }
}

// Mixes values written as numbers with two written as names, so both output forms pass through the
// reader.
TEST(ColorText, WrittenTextReadsBackAsTheSameValue) {
  for (TColor c : {TColor{0}, TColor{0x00FFA032}, TColor{0x00030201}, TColor{0x7FFFFFFF},
                   TColor{0x80000015}, TColor{0xFFFFFFFF}, clSkyBlue, clMedGray}) {
    EXPECT_EQ(StringToColor(ColorToString(c)), std::optional<TColor>(c)) << c;
  }
}

// The whole text must fit a form; a valid start such as "12abc" or "clRed;" is not enough.
// "$123456789" has too many digits for 32 bits. "3000000000" is refused because decimals stop at
// the signed 32-bit range, although the larger $FFFFFFFF is accepted in hexadecimal.
TEST(ColorText, TextThatIsNeitherNameNorNumberGivesNothing) {
  for (const char* text : {"", "clRedd", "Red", "cl", "$", "$123456789", "12abc", "cl Red", "0x",
                           "#FF0000", "3000000000", "clRed;"}) {
    EXPECT_EQ(StringToColor(QString::fromLatin1(text)), std::nullopt) << text;
  }
}

// Qt keeps red in the higher byte, so the bytes change places: 0x00FFA032 becomes (0x32, 0xA0,
// 0xFF). The top byte is ignored on the way out, as 0x0A123456 shows, and the alpha of 0x80 is
// dropped on the way back.
TEST(ColorRgb, NormalColoursTakeTheLowThreeBytes) {
  EXPECT_EQ(ColorToRgb(0x00FFA032), qRgb(0x32, 0xA0, 0xFF));
  EXPECT_EQ(ColorToRgb(clRed), qRgb(255, 0, 0));
  EXPECT_EQ(ColorToRgb(0x0A123456), qRgb(0x56, 0x34, 0x12));
  EXPECT_EQ(ToQColor(clSkyBlue), QColor(0xA6, 0xCA, 0xF0));
  EXPECT_EQ(FromQRgb(qRgba(0x56, 0x34, 0x12, 0x80)), TColor{0x00123456});
}

// A system colour is looked up by its index instead of having its low bytes read as components.
// clNone and clDefault resolve to fixed colours too, white and black.
TEST(ColorRgb, SystemColoursResolveToTheClassicScheme) {
  constexpr struct {
    TColor color;
    QRgb rgb;
  } kCases[] = {
      {cl3DDkShadow, qRgb(64, 64, 64)},
      {cl3DLight, qRgb(227, 227, 227)},
      {clBtnFace, qRgb(240, 240, 240)},
      {clInfoBk, qRgb(255, 255, 225)},
      {clBackground, qRgb(0, 0, 0)},
      {clSystemColor | 5, qRgb(255, 255, 255)},
      {clSystemColor | 8, qRgb(0, 0, 0)},
      {clNone, qRgb(255, 255, 255)},
      {clDefault, qRgb(0, 0, 0)},
      // An index that names no element draws black rather than something random.
      {clSystemColor | 0xFF, qRgb(0, 0, 0)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ColorToRgb(c.color), c.rgb) << std::hex << c.color;
  }
}

// Each component is subtracted from 255, then green and blue change places. clPurple is (128, 0,
// 128): the complement is (127, 255, 127), and the swap gives (127, 127, 255), which is
// 0x00FF7F7F. Greys show only the complement, because their green and blue are equal.
TEST(ColorDerived, ContrastSwapsTheGreenAndBlueComplements) {
  constexpr struct {
    TColor in;
    TColor out;
  } kCases[] = {
      {clPurple, 0x00FF7F7F},
      {0x00C08000, 0x007F3FFF},
      {RGBColor(0x10, 0x20, 0x30), 0x00DFCFEF},
      {clWhite, clBlack},
      {clBlack, clWhite},
      {clBlue, RGBColor(255, 0, 255)},
      // System colours are resolved first: cl3DDkShadow is (64, 64, 64).
      {cl3DDkShadow, RGBColor(191, 191, 191)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ContrastColor(c.in), c.out) << std::hex << c.in;
  }
}

// Each component becomes c * 2 / 3, rounded down: 4 gives 2, 5 gives 3, 1 gives 0 and 100 gives
// 66. clBtnFace is resolved to (240, 240, 240) before the division and so gives 160.
TEST(ColorDerived, ShadowIsTwoThirdsOfEveryComponent) {
  constexpr struct {
    TColor in;
    TColor out;
  } kCases[] = {
      {clWhite, 0x00AAAAAA},
      {clBlack, clBlack},
      {RGBColor(3, 4, 5), RGBColor(2, 2, 3)},
      {RGBColor(1, 2, 100), RGBColor(0, 1, 66)},
      {clBtnFace, RGBColor(160, 160, 160)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ShadowColor(c.in), c.out) << std::hex << c.in;
  }
}

}  // namespace
