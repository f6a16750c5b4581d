#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace {

// Longest value a read returns, in UTF-8 bytes.
constexpr qsizetype kMaxValueBytes = 2047;

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.sliced(b, e - b);
}

QStringView Unquote(QStringView v) {
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
    return v.sliced(1, v.size() - 2);
  return v;
}

QString Fold(QStringView name) { return name.toString().toCaseFolded(); }

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<QStringView> HeaderName(QStringView trimmed) {
  if (!trimmed.startsWith(u'[')) return std::nullopt;
  const qsizetype close = trimmed.indexOf(u']');
  if (close < 0) return std::nullopt;
  return TrimBlanks(trimmed.sliced(1, close - 1));
}

// The key of a "key=value" line, or nothing for comments and lines without "=".
std::optional<QStringView> KeyName(QStringView trimmed) {
  if (trimmed.startsWith(u';')) return std::nullopt;
  const qsizetype eq = trimmed.indexOf(u'=');
  if (eq < 0) return std::nullopt;
  return TrimBlanks(trimmed.first(eq));
}

QString CutToMaxBytes(const QString& value) {
  // Every character takes at least one byte, so no more than this many can fit.
  if (value.size() <= kMaxValueBytes / 3) return value;
  QByteArray bytes = value.first(std::min(value.size(), kMaxValueBytes + 1)).toUtf8();
  if (bytes.size() <= kMaxValueBytes) return value;
  qsizetype cut = kMaxValueBytes;
  // Never split a character: step back to the first byte of the one that straddles the cut.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.truncate(cut);
  return QString::fromUtf8(bytes);
}

// A value as written so that a read gives it back unchanged: line breaks
// would end the line (and could start a section), blanks at either end would
// be trimmed and a surrounding pair of quotes removed.
QString StoredValue(const QString& value) {
  QString v = value;
  v.replace(u'\r', u' ').replace(u'\n', u' ');
  const bool needs_quotes =
      !v.isEmpty() &&
      (IsBlank(v.front()) || IsBlank(v.back()) ||
       (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\'')));
  return needs_quotes ? u'"' + v + u'"' : v;
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(const QString& text) {
  QStringView t = TrimBlanks(text);
  bool negative = false;
  if (t.startsWith(u'-')) {
    negative = true;
    t = t.sliced(1);
  } else if (t.startsWith(u'+')) {
    t = t.sliced(1);
    // Hexadecimal takes only "-" as a sign.
    if (t.startsWith(u'$') || t.startsWith(u'x', Qt::CaseInsensitive) ||
        t.startsWith(u"0x", Qt::CaseInsensitive))
      return std::nullopt;
  }

  qsizetype prefix = 0;
  if (t.startsWith(u'$') || t.startsWith(u'x', Qt::CaseInsensitive))
    prefix = 1;
  else if (t.startsWith(u"0x", Qt::CaseInsensitive))
    prefix = 2;

  if (prefix > 0) {
    const QStringView digits = t.sliced(prefix);
    if (digits.isEmpty()) return std::nullopt;
    std::uint32_t pattern = 0;
    for (QChar c : digits) {
      const int d = HexDigit(c);
      if (d < 0 || pattern > 0x0FFFFFFFu) return std::nullopt;
      pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  if (t.isEmpty()) return std::nullopt;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (QChar c : t) {
    if (c < u'0' || c > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (c.unicode() - u'0');
    if (magnitude > kLimit) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(QStringLiteral("%1 に書き込めません").arg(path).toStdString()),
      path_(path) {}

IniFile::IniFile(QString path) : path_(std::move(path)) {
  sections_.append(Section{});
  QFile f(path_);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) {
    unreadable_ = true;
    return;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    unreadable_ = true;
    return;
  }
  Parse(bytes);
}

void IniFile::Parse(const QByteArray& bytes) {
  QByteArrayView data(bytes);
  if (data.startsWith("\xEF\xBB\xBF")) {
    bom_ = true;
    data = data.sliced(3);
  }
  const QString text = QString::fromUtf8(data);
  bool line_end_seen = false;

  auto add_line = [&](QStringView raw) {
    const QStringView trimmed = TrimBlanks(raw);
    if (const auto name = HeaderName(trimmed)) {
      sections_.append(Section{raw.toString(), {}, -1});
      const QString folded = Fold(*name);
      if (!section_index_.contains(folded)) section_index_.insert(folded, sections_.size() - 1);
      return;
    }
    Section& current = sections_.back();
    if (const auto key = KeyName(trimmed)) {
      const std::pair<qsizetype, QString> id(sections_.size() - 1, Fold(*key));
      if (!key_index_.contains(id)) key_index_.insert(id, current.lines.size());
      current.last_key = current.lines.size();
    }
    current.lines.append(raw.toString());
  };

  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    const bool crlf = c == u'\r' && i + 1 < n && text[i + 1] == u'\n';
    if (!line_end_seen) {
      line_end_ = crlf ? QStringLiteral("\r\n") : QString(c);
      line_end_seen = true;
    }
    add_line(QStringView(text).sliced(start, i - start));
    if (crlf) ++i;
    start = i + 1;
  }
  if (start < n) add_line(QStringView(text).sliced(start));
}

std::optional<QString> IniFile::RawValue(const QString& section, const QString& key) const {
  const auto s = section_index_.constFind(Fold(section));
  if (s == section_index_.cend()) return std::nullopt;
  const auto k = key_index_.constFind({*s, Fold(key)});
  if (k == key_index_.cend()) return std::nullopt;
  const QString& line = sections_[*s].lines[*k];
  const QStringView after = QStringView(line).sliced(line.indexOf(u'=') + 1);
  return Unquote(TrimBlanks(after)).toString();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const auto raw = RawValue(section, key);
  return raw ? CutToMaxBytes(*raw) : def;
}

std::int32_t IniFile::ReadInteger(const QString& section, const QString& key,
                                  std::int32_t def) const {
  const auto raw = RawValue(section, key);
  if (!raw) return def;
  return ParseIniInteger(CutToMaxBytes(*raw)).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  return RawValue(section, key).has_value();
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString folded_section = Fold(section);
  auto s = section_index_.constFind(folded_section);
  if (s == section_index_.cend()) {
    sections_.append(Section{u'[' + section + u']', {}, -1});
    s = section_index_.insert(folded_section, sections_.size() - 1);
  }
  Section& sec = sections_[*s];
  const QString stored = StoredValue(value);
  const std::pair<qsizetype, QString> id(*s, Fold(key));
  if (const auto k = key_index_.constFind(id); k != key_index_.cend()) {
    QString& line = sec.lines[*k];
    const QStringView trimmed = TrimBlanks(line);
    line = TrimBlanks(trimmed.first(trimmed.indexOf(u'='))).toString() + u'=' + stored;
    return;
  }
  // Right after the section's last key, so that blank lines and comments
  // that lead into the next section stay where they are. Only non-key lines
  // follow that point, so no line index of the key index moves.
  const qsizetype at = sec.last_key + 1;
  sec.lines.insert(at, key + u'=' + stored);
  key_index_.insert(id, at);
  sec.last_key = at;
}

void IniFile::WriteInteger(const QString& section, const QString& key, std::int32_t value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::Text() const {
  QString out;
  if (bom_) out += QChar(0xFEFF);
  for (const Section& sec : sections_) {
    if (!sec.header.isNull()) out += sec.header + line_end_;
    for (const QString& line : sec.lines) out += line + line_end_;
  }
  return out;
}

void IniFile::Commit() {
  // A file we could not read would lose everything it holds.
  if (unreadable_) throw IniWriteError(path_);
  const QFileInfo info(path_);
  if (info.exists() && (!info.isFile() || !info.isWritable())) throw IniWriteError(path_);
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) throw IniWriteError(path_);
  const QByteArray bytes = Text().toUtf8();
  if (f.write(bytes) != bytes.size() || !f.commit()) throw IniWriteError(path_);
}
