// SPDX-License-Identifier: GPL-3.0-or-later
// The integer and colour forms of the settings file on any text. The
// integer reader agrees with a plain reading of its grammar (written here
// apart from it, with a pattern), what it reads is written back in a form it
// reads the same, and so is every colour; the first four bytes also make an
// integer and a colour of any value for the writers.
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "FuzzSupport.h"
#include "platform/Color.h"
#include "platform/IniFile.h"

namespace {

// Optional blanks, then a decimal with a sign, or a hexadecimal after "$",
// "x" or "0x" with only "-" before it; its value must fit 32 bits (a decimal
// as a signed number, a hexadecimal as a bit pattern).
std::optional<std::int32_t> Reference(const QString& text) {
  static const QRegularExpression decimal(QStringLiteral(R"(\A[ \t]*([+-]?)([0-9]+)[ \t]*\z)"));
  static const QRegularExpression hex(
      QStringLiteral(R"(\A[ \t]*(-?)(?:\$|[xX]|0[xX])([0-9A-Fa-f]+)[ \t]*\z)"));
  auto significant = [](QString digits) {
    while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
    return digits;
  };
  if (const auto m = decimal.match(text); m.hasMatch()) {
    const QString digits = significant(m.captured(2));
    if (digits.size() > 10) return std::nullopt;
    const std::int64_t magnitude = digits.toLongLong();
    const std::int64_t value = m.captured(1) == u"-" ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (const auto m = hex.match(text); m.hasMatch()) {
    const QString digits = significant(m.captured(2));
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t pattern = digits.toUInt(nullptr, 16);
    if (m.captured(1) == u"-") pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }
  return std::nullopt;
}

void CheckIntegerWrittenBack(std::int32_t v) {
  FUZZ_CHECK(ParseIniInteger(QString::number(v)) == v);
}

void CheckColourWrittenBack(TColor c) {
  const QString stored = ColorToString(c);
  static const QRegularExpression form(QStringLiteral("\\A(cl[A-Za-z]+|\\$[0-9A-F]{8})\\z"));
  FUZZ_CHECK(form.match(stored).hasMatch());
  FUZZ_CHECK(StringToColor(stored) == c);
  FUZZ_CHECK(StringToColor(stored.toLower()) == c);
  FUZZ_CHECK(StringToColor(u' ' + stored + u'\t') == c);
  // Drawing takes any value.
  (void)ColorToRgb(c);
  (void)ContrastColor(c);
  (void)ShadowColor(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<std::int32_t> read = ParseIniInteger(text);
  FUZZ_CHECK(read == Reference(text));
  if (read) CheckIntegerWrittenBack(*read);

  if (const std::optional<TColor> colour = StringToColor(text)) {
    CheckColourWrittenBack(*colour);
    // A number reads as the same colour; a name is no number.
    if (read) FUZZ_CHECK(*colour == static_cast<TColor>(*read));
  } else {
    FUZZ_CHECK(!read);
  }

  if (size >= 4) {
    std::uint32_t u;
    std::memcpy(&u, data, 4);
    CheckIntegerWrittenBack(static_cast<std::int32_t>(u));
    CheckColourWrittenBack(u);
  }
  return 0;
}
