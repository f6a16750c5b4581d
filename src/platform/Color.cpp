// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Color.h"

#include <array>

#include "platform/IniFile.h"

namespace {

// Table order decides which name is written for a value.
constexpr std::array<NamedColor, 20> kNamedColors = {{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
}};

// Names accepted when reading but never written: the desktop's display
// elements, each 0x80000000 plus the element's index, and the two markers.
constexpr std::array<NamedColor, 32> kSystemColorNames = {{
    {"clActiveBorder", clSystemColor | 10},
    {"clActiveCaption", clSystemColor | 2},
    {"clAppWorkSpace", clSystemColor | 12},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clSystemColor | 20},
    {"clBtnShadow", clSystemColor | 16},
    {"clBtnText", clSystemColor | 18},
    {"clCaptionText", clSystemColor | 9},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", clSystemColor | 27},
    {"clGradientInactiveCaption", clSystemColor | 28},
    {"clGrayText", clSystemColor | 17},
    {"clHighlight", clSystemColor | 13},
    {"clHighlightText", clSystemColor | 14},
    {"clHotLight", clSystemColor | 26},
    {"clInactiveBorder", clSystemColor | 11},
    {"clInactiveCaption", clSystemColor | 3},
    {"clInactiveCaptionText", clSystemColor | 19},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clSystemColor | 23},
    {"clMenu", clSystemColor | 4},
    {"clMenuBar", clSystemColor | 30},
    {"clMenuHighlight", clSystemColor | 29},
    {"clMenuText", clSystemColor | 7},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clWindow", clSystemColor | 5},
    {"clWindowFrame", clSystemColor | 6},
    {"clWindowText", clSystemColor | 8},
}};

// The classic desktop scheme, by element index, so that every drawing that
// uses a system colour looks the same on every machine. Index 25 names no
// element.
constexpr std::array<QRgb, 31> kSystemRgb = {
    qRgb(200, 200, 200),  // 0 scroll bar
    qRgb(0, 0, 0),        // 1 desktop background
    qRgb(153, 180, 209),  // 2 active caption
    qRgb(191, 205, 219),  // 3 inactive caption
    qRgb(240, 240, 240),  // 4 menu
    qRgb(255, 255, 255),  // 5 window
    qRgb(100, 100, 100),  // 6 window frame
    qRgb(0, 0, 0),        // 7 menu text
    qRgb(0, 0, 0),        // 8 window text
    qRgb(0, 0, 0),        // 9 caption text
    qRgb(180, 180, 180),  // 10 active border
    qRgb(244, 247, 252),  // 11 inactive border
    qRgb(171, 171, 171),  // 12 application workspace
    qRgb(51, 153, 255),   // 13 highlight
    qRgb(255, 255, 255),  // 14 highlight text
    qRgb(240, 240, 240),  // 15 button face
    qRgb(160, 160, 160),  // 16 button shadow
    qRgb(109, 109, 109),  // 17 gray text
    qRgb(0, 0, 0),        // 18 button text
    qRgb(67, 78, 84),     // 19 inactive caption text
    qRgb(255, 255, 255),  // 20 button highlight
    qRgb(64, 64, 64),     // 21 3D dark shadow
    qRgb(227, 227, 227),  // 22 3D light
    qRgb(0, 0, 0),        // 23 tooltip text
    qRgb(255, 255, 225),  // 24 tooltip background
    qRgb(0, 0, 0),        // 25 (none)
    qRgb(0, 102, 204),    // 26 hot-tracked item
    qRgb(185, 209, 234),  // 27 active caption gradient
    qRgb(215, 228, 242),  // 28 inactive caption gradient
    qRgb(51, 153, 255),   // 29 highlighted menu item
    qRgb(240, 240, 240),  // 30 menu bar
};

std::optional<TColor> LookUp(const QString& text, const auto& table) {
  for (const NamedColor& entry : table) {
    if (text.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) return entry.value;
  }
  return std::nullopt;
}

}  // namespace

QString ColorToString(TColor c) {
  for (const NamedColor& entry : kNamedColors) {
    if (entry.value == c) return QString::fromLatin1(entry.name);
  }
  return QStringLiteral("$%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> StringToColor(const QString& text) {
  // Blanks round a name are forgiven as they are round a number.
  const QString name = text.trimmed();
  if (const auto named = LookUp(name, kNamedColors)) return named;
  if (const auto system = LookUp(name, kSystemColorNames)) return system;
  if (const auto number = ParseIniInteger(text)) return static_cast<TColor>(*number);
  return std::nullopt;
}

QRgb ColorToRgb(TColor c) {
  if (c & clSystemColor) {
    // Only the low byte selects the element; an index that names none draws black.
    const std::size_t index = c & 0xFF;
    return index < kSystemRgb.size() ? kSystemRgb[index] : qRgb(0, 0, 0);
  }
  return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor FromQRgb(QRgb rgb) { return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

TColor ContrastColor(TColor c) {
  const QRgb rgb = ColorToRgb(c);
  return RGBColor(255 - qRed(rgb), 255 - qBlue(rgb), 255 - qGreen(rgb));
}

TColor ShadowColor(TColor c) {
  const QRgb rgb = ColorToRgb(c);
  return RGBColor(2 * qRed(rgb) / 3, 2 * qGreen(rgb) / 3, 2 * qBlue(rgb) / 3);
}

const NamedColor* NamedColors(int* count) {
  if (count) *count = static_cast<int>(kNamedColors.size());
  return kNamedColors.data();
}
