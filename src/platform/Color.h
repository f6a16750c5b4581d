// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

// A colour as the settings file and every drawing routine know it:
// 0x00BBGGRR, red in the low byte. Values from 0x80000000 up name system
// colours (0x80000000 + element index) and are resolved to RGB when drawn.
using TColor = std::uint32_t;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x00000000;
constexpr TColor clMaroon = 0x00000080;
constexpr TColor clGreen = 0x00008000;
constexpr TColor clOlive = 0x00008080;
constexpr TColor clNavy = 0x00800000;
constexpr TColor clPurple = 0x00800080;
constexpr TColor clTeal = 0x00808000;
constexpr TColor clGray = 0x00808080;
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clLime = 0x0000FF00;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clFuchsia = 0x00FF00FF;
constexpr TColor clAqua = 0x00FFFF00;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clMoneyGreen = 0x00C0DCC0;
constexpr TColor clSkyBlue = 0x00F0CAA6;
constexpr TColor clCream = 0x00F0FBFF;
constexpr TColor clMedGray = 0x00A4A0A0;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The stored text of a colour: its name when it equals one of the twenty
// named colours (first in table order wins), else "$" and eight upper-case
// hex digits.
QString ColorToString(TColor c);

// A colour name (any case, system colour names included) or an integer in
// the settings file's integer forms. Empty when the text is neither.
std::optional<TColor> StringToColor(const QString& text);

// The RGB value a colour is drawn with; system colours are resolved through
// a fixed table of the classic desktop scheme so that drawing is repeatable.
QRgb ColorToRgb(TColor c);
inline QColor ToQColor(TColor c) { return QColor::fromRgb(ColorToRgb(c)); }
TColor FromQRgb(QRgb rgb);

// Outline colour for marks and hands: red 255-R, green 255-B, blue 255-G.
TColor ContrastColor(TColor c);
// Two thirds of every component (system colours resolved first).
TColor ShadowColor(TColor c);

// The twenty named colours in table order, for the colour chooser.
struct NamedColor {
  const char* name;
  TColor value;
};
const NamedColor* NamedColors(int* count);
