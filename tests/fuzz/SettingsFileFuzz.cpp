// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on any bytes: it reads, one key is written, and the file
// is read back. The bytes read come back unchanged; after the write the key
// reads as written (a string, an integer or a colour), every other key reads
// as before, and every line of the file but the key's own is still there in
// its order; a write the file's encoding refuses changes nothing.
//
// An input is three fields ended by NUL bytes (section, key, value) followed
// by the file; without them it is all file and a fixed key is written. The
// names are reduced to what the program writes (letters, digits, "_", "-",
// "." and inner blanks); the value is any text: a first byte 0x01 makes the
// next four an integer to write, 0x02 a colour.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "FuzzSupport.h"
#include "platform/Color.h"
#include "platform/IniFile.h"

namespace {

struct Input {
  QString section, key;
  QByteArray value;
  QByteArray file;
};

QString Name(QByteArrayView raw, const char* fallback) {
  QString name;
  for (char c : raw) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == ' ';
    if (ok) name += QLatin1Char(c);
  }
  name = name.trimmed();
  return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

Input Split(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qsizetype at = 0;
  QByteArrayView fields[3];
  for (QByteArrayView& f : fields) {
    const qsizetype nul = all.indexOf('\0', at);
    if (nul < 0) return {QStringLiteral("pos"), QStringLiteral("top"), "120", all.toByteArray()};
    f = all.sliced(at, nul - at);
    at = nul + 1;
  }
  return {Name(fields[0], "s"), Name(fields[1], "k"), fields[2].toByteArray(),
          all.sliced(at).toByteArray()};
}

// The file's lines without their ends, split as the reader splits them.
QList<QByteArray> Lines(const QByteArray& bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.append(bytes.sliced(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.append(bytes.sliced(start));
  return lines;
}

// Whether `after` is `before` with one line replaced, or with at most two
// lines put in (a key, or a section and its key).
bool KeepsTheOtherLines(const QList<QByteArray>& before, const QList<QByteArray>& after) {
  const qsizetype extra = after.size() - before.size();
  if (extra < 0 || extra > 2) return false;
  qsizetype i = 0, j = 0, changed = 0;
  while (i < before.size() && j < after.size()) {
    if (before[i] == after[j]) {
      ++i, ++j;
    } else if (extra == 0) {
      ++i, ++j, ++changed;
    } else {
      ++j, ++changed;
    }
  }
  changed += after.size() - j;
  return i == before.size() && changed <= (extra == 0 ? 1 : extra);
}

// The sections and keys the decoded text names, for reading each of them
// before and after the write. (Keys before the first section are never read.)
QList<std::pair<QString, QString>> NamedKeys(QString text) {
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  QList<std::pair<QString, QString>> keys;
  std::optional<QString> section;
  for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
      section = trimmed.sliced(1, trimmed.indexOf(u']') - 1).trimmed();
    } else if (section && !trimmed.startsWith(u';') && trimmed.contains(u'=')) {
      keys.append({*section, trimmed.first(trimmed.indexOf(u'=')).trimmed()});
    }
  }
  return keys;
}

bool SameKey(const std::pair<QString, QString>& a, const QString& section, const QString& key) {
  return a.first.toCaseFolded() == section.toCaseFolded() &&
         a.second.toCaseFolded() == key.toCaseFolded();
}

struct Reading {
  bool exists;
  QString text;
  bool operator==(const Reading&) const = default;
};
Reading Read(const IniFile& ini, const QString& section, const QString& key) {
  return {ini.ValueExists(section, key), ini.ReadString(section, key, QStringLiteral("\x01none"))};
}

std::int32_t Int32At(const QByteArray& v) {
  std::uint32_t u = 0;
  std::memcpy(&u, v.constData() + 1, 4);
  return static_cast<std::int32_t>(u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = Split(data, size);
  static MemoryFile file;
  file.Set(in.file.constData(), static_cast<std::size_t>(in.file.size()));
  const QString path = QString::fromStdString(file.Path());

  IniFile ini(path);
  FUZZ_CHECK(ini.Bytes() == in.file);
  const auto keys = NamedKeys(ini.Text());
  QList<Reading> before;
  for (const auto& [s, k] : keys) before.append(Read(ini, s, k));

  enum class Kind { Text, Integer, Colour } kind = Kind::Text;
  if (in.value.size() >= 5 && in.value[0] == '\x01') kind = Kind::Integer;
  if (in.value.size() >= 5 && in.value[0] == '\x02') kind = Kind::Colour;
  const QString text = QString::fromUtf8(in.value);
  try {
    switch (kind) {
      case Kind::Integer:
        ini.WriteInteger(in.section, in.key, Int32At(in.value));
        break;
      case Kind::Colour:
        ini.WriteString(in.section, in.key, ColorToString(static_cast<TColor>(Int32At(in.value))));
        break;
      case Kind::Text:
        ini.WriteString(in.section, in.key, text);
        break;
    }
  } catch (const IniWriteError&) {
    // Refused: not a byte changes.
    FUZZ_CHECK(kind == Kind::Text);
    FUZZ_CHECK(ini.Bytes() == in.file);
    return 0;
  }

  // Read back from the lines in memory, and from the file written from them.
  const QByteArray written = ini.Bytes();
  FUZZ_CHECK(KeepsTheOtherLines(Lines(in.file), Lines(written)));
  file.Set(written.constData(), static_cast<std::size_t>(written.size()));
  const IniFile again(path);
  FUZZ_CHECK(again.Bytes() == written);
  for (const IniFile* reader : {static_cast<const IniFile*>(&ini), &again}) {
    switch (kind) {
      case Kind::Integer:
        FUZZ_CHECK(reader->ReadInteger(in.section, in.key, 0) == Int32At(in.value));
        FUZZ_CHECK(reader->ReadInteger(in.section, in.key, 1) == Int32At(in.value));
        break;
      case Kind::Colour:
        FUZZ_CHECK(StringToColor(reader->ReadString(in.section, in.key, {})) ==
                   static_cast<TColor>(Int32At(in.value)));
        break;
      case Kind::Text: {
        // Line breaks are stored as blanks; a read gives at most 2047 bytes.
        QString expected = text;
        expected.replace(u'\r', u' ').replace(u'\n', u' ');
        const QString got = reader->ReadString(in.section, in.key, QStringLiteral("\x01none"));
        // (A line of a code-page file holds at most two bytes a character,
        // or is written in UTF-8.)
        const qsizetype utf8 = expected.toUtf8().size();
        const bool whole =
            (reader->Encoding() == IniEncoding::Utf8 ? utf8
                                                     : std::max(utf8, 2 * expected.size())) <= 2047;
        FUZZ_CHECK(whole ? got == expected : expected.startsWith(got));
        break;
      }
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (SameKey(keys[i], in.section, in.key)) continue;
      FUZZ_CHECK(Read(*reader, keys[i].first, keys[i].second) == before[i]);
    }
  }
  return 0;
}
