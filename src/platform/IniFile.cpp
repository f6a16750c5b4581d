// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Longest value a read returns, in bytes of the file's encoding.
constexpr qsizetype kMaxValueBytes = 2047;

constexpr QByteArrayView kBom("\xEF\xBB\xBF");

// The name ICU gives the Japanese Windows code page.
constexpr char kCp932Name[] = "windows-31j";

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

QStringView TrimBlanks(QStringView s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.sliced(b, e - b);
}

// Blanks, quotes, "=", ";" and "[" are single bytes below 0x40 or plain ASCII
// in both encodings, and no byte below 0x40 is ever the second byte of a CP932
// character, so values can be cut out of the raw bytes.
QByteArrayView TrimBlanks(QByteArrayView s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.sliced(b, e - b);
}

QByteArrayView Unquote(QByteArrayView v) {
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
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

// Whether bytes are UTF-8 throughout: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= more) return false;
    for (int k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

bool IsCp932LeadByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// The longest start of a value that fits the read limit without splitting a character.
QByteArrayView CutToMaxBytes(QByteArrayView v, IniEncoding encoding) {
  if (v.size() <= kMaxValueBytes) return v;
  qsizetype cut = 0;
  if (encoding == IniEncoding::Utf8) {
    cut = kMaxValueBytes;
    // Step back to the first byte of the character that straddles the cut.
    for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80; ++k)
      --cut;
  } else {
    // CP932 has no self-synchronising bytes: walk the characters from the start.
    for (;;) {
      const qsizetype width = IsCp932LeadByte(v[cut]) ? 2 : 1;
      if (cut + width > kMaxValueBytes) break;
      cut += width;
    }
  }
  return v.first(cut);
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

// Each call decodes on its own (no state carried from one line to the
// next), and a byte-order mark is text like any other.
constexpr auto kDecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QStringDecoder& Cp932Decoder() {
  thread_local QStringDecoder decoder(kCp932Name, kDecoderFlags);
  return decoder;
}

QStringDecoder& Utf8Decoder() {
  thread_local QStringDecoder decoder(QStringConverter::Utf8, kDecoderFlags);
  return decoder;
}

QString Decode(QByteArrayView bytes, IniEncoding encoding) {
  if (encoding == IniEncoding::Utf8) return Utf8Decoder().decode(bytes);
  QStringDecoder& decoder = Cp932Decoder();
  // Without the code page (a Qt built without ICU) the names and numbers,
  // which are ASCII, are still found.
  return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

bool IsAscii(QByteArrayView bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
}

// Nothing when the text does not come back unchanged from the encoding.
std::optional<QByteArray> Encode(const QString& text, IniEncoding encoding) {
  QByteArray bytes;
  if (encoding == IniEncoding::Utf8) {
    bytes = text.toUtf8();
  } else {
    QStringEncoder encoder(kCp932Name, QStringConverter::Flag::Stateless);
    if (encoder.isValid()) {
      bytes = encoder.encode(text);
      if (encoder.hasError()) return std::nullopt;
    } else {
      bytes = text.toLatin1();
      if (!IsAscii(bytes)) return std::nullopt;
    }
  }
  // A character the encoding holds only as a look-alike would come back as
  // another text: refuse it rather than store a different path.
  if (Decode(bytes, encoding) != text) return std::nullopt;
  return bytes;
}

// How a line reads: UTF-8 when it is valid UTF-8, else the code page.
IniEncoding LineEncoding(QByteArrayView bytes) {
  return IsValidUtf8(bytes) ? IniEncoding::Utf8 : IniEncoding::Cp932;
}

// ---------------------------------------------------------------------------
// Replacing the file

QString TemporaryPrefix(const QString& file_name) { return file_name + QStringLiteral(".tmp-"); }

// The file a path finally names: symbolic links are followed, so that a
// linked settings file is replaced where it lives and the link stays.
QString ResolveLinks(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 64 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.absoluteFilePath();
}

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// Creates the named temporary file. One with this process's id can only be
// left over from an earlier process that had the same id.
int CreateNamed(const QByteArray& temp) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    ::unlink(temp.constData());
  }
  return -1;
}

// Replaces the file at path with bytes in one rename. The content is first
// written into an unnamed file of the folder (O_TMPFILE), which a kill at any
// moment simply discards; it is given the temporary name only for the instant
// between the link and the rename. Where the file system has no unnamed files
// (or there is no /proc to link one through) the named temporary file is
// written directly. A kill between the link and
// the rename leaves the temporary file, which the next start removes.
enum class Replaced { kDone, kFailed, kOwnerRefused };

Replaced ReplaceFile(const QString& path, const QByteArray& bytes) {
  const QString target = ResolveLinks(path);
  const QFileInfo info(target);
  const QByteArray final_name = QFile::encodeName(target);
  const QByteArray dir = QFile::encodeName(info.absolutePath());
  const QByteArray temp = QFile::encodeName(TemporaryPrefix(target) + QString::number(::getpid()));

  struct stat st {};
  const bool existed = ::stat(final_name.constData(), &st) == 0;

  // The new file keeps the owner and the permissions of the one it
  // replaces (a save by root leaves a user's file the user's); one that
  // cannot be given them is not put in its place. The owner goes first:
  // changing it clears the set-id bits.
  bool owner_refused = false;
  auto fill = [&](int fd) {
    if (existed) {
      struct stat made {};
      if (::fstat(fd, &made) != 0) return false;
      if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
          ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        owner_refused = errno == EPERM;
        return false;
      }
      if (::fchmod(fd, st.st_mode & 07777) != 0) return false;
    }
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
  };
  const auto failed = [&] { return owner_refused ? Replaced::kOwnerRefused : Replaced::kFailed; };

  int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (!fill(fd)) {
      ::close(fd);
      return failed();
    }
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    auto link = [&] {
      return ::linkat(AT_FDCWD, proc, AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) == 0;
    };
    // A file of that name can only be left over from an earlier process with our id.
    if (!link() && (errno != EEXIST || ::unlink(temp.constData()) != 0 || !link())) {
      // No /proc to link through: write the named file instead.
      ::close(fd);
      fd = -1;
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return Replaced::kFailed;
  }
  if (fd < 0) {
    fd = CreateNamed(temp);
    if (fd < 0) return Replaced::kFailed;
    if (!fill(fd)) {
      ::close(fd);
      ::unlink(temp.constData());
      return failed();
    }
  }
  if (::rename(temp.constData(), final_name.constData()) != 0) {
    ::close(fd);
    ::unlink(temp.constData());
    return Replaced::kFailed;
  }
  ::close(fd);
  // The rename itself reaches the disk with the folder.
  const int dir_fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return Replaced::kDone;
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

IniWriteError::IniWriteError(const QString& path, const QString& reason)
    : std::runtime_error((QStringLiteral("%1 に書き込めません").arg(path) +
                          (reason.isEmpty() ? QString() : u'（' + reason + u'）'))
                             .toStdString()),
      path_(path) {}

IniWriteError::IniWriteError(const QString& lead, const IniWriteError& cause)
    : std::runtime_error((lead + u'\n').toStdString() + cause.what()), path_(cause.path()) {}

IniFile::IniFile(QString path) : path_(std::move(path)) {
  sections_.append(Section{});
  const QByteArray name = QFile::encodeName(path_);
  // Only a regular file is read: a FIFO would wait for a writer for ever, a
  // device may never end. It is looked at before it is opened (opening a
  // device can do something), and opened without waiting, in case another
  // thing took its place meanwhile.
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    // Nothing there (a link to nothing included): the settings start empty.
    unreadable_ = errno != ENOENT && errno != ENOTDIR;
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    not_a_file_ = true;
    return;
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    unreadable_ = true;
    return;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    not_a_file_ = true;
    ::close(fd);
    return;
  }
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      unreadable_ = true;
      ::close(fd);
      return;
    }
  }
  ::close(fd);
  Parse(bytes);
}

void IniFile::Parse(const QByteArray& bytes) {
  bool first = true;
  bool line_end_seen = false;
  // Lines with bytes beyond ASCII, by how they read.
  qsizetype utf8_lines = 0;
  qsizetype cp932_lines = 0;

  auto add_line = [&](Line line) {
    QByteArrayView raw(line.bytes);
    // Byte-order marks at the start of the file are no part of its first line's text.
    if (first)
      while (raw.startsWith(kBom)) raw = raw.sliced(kBom.size());
    first = false;
    line.encoding = LineEncoding(raw);
    if (!IsAscii(raw)) ++(line.encoding == IniEncoding::Utf8 ? utf8_lines : cp932_lines);
    const IniEncoding encoding = line.encoding;
    const QByteArrayView trimmed = TrimBlanks(raw);
    if (trimmed.startsWith('[')) {
      const QString text = Decode(trimmed, encoding);
      if (const auto name = HeaderName(text)) {
        const QString folded = Fold(*name);
        sections_.append(Section{std::move(line), {}, -1});
        if (!section_index_.contains(folded)) section_index_.insert(folded, sections_.size() - 1);
        return;
      }
    }
    Section& current = sections_.back();
    const qsizetype eq = trimmed.startsWith(';') ? -1 : trimmed.indexOf('=');
    if (eq >= 0) {
      const std::pair<qsizetype, QString> id(sections_.size() - 1,
                                             Fold(Decode(TrimBlanks(trimmed.first(eq)), encoding)));
      if (!key_index_.contains(id)) key_index_.insert(id, current.lines.size());
      current.last_key = current.lines.size();
    }
    current.lines.append(std::move(line));
  };

  const char* d = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (d[i] != '\r' && d[i] != '\n') continue;
    const qsizetype end_size = d[i] == '\r' && i + 1 < n && d[i + 1] == '\n' ? 2 : 1;
    // Shared, not copied: a file has many lines and three kinds of end.
    static const QByteArray kCrLf = QByteArrayLiteral("\r\n");
    static const QByteArray kLf = QByteArrayLiteral("\n");
    static const QByteArray kCr = QByteArrayLiteral("\r");
    const QByteArray& end = end_size == 2 ? kCrLf : d[i] == '\n' ? kLf : kCr;
    if (!line_end_seen) {
      line_end_ = end;
      line_end_seen = true;
    }
    add_line(Line{bytes.sliced(start, i - start), end});
    i += end_size - 1;
    start = i + 1;
  }
  if (start < n) add_line(Line{bytes.sliced(start), {}});
  encoding_ =
      bytes.startsWith(kBom) || utf8_lines >= cp932_lines ? IniEncoding::Utf8 : IniEncoding::Cp932;
}

std::optional<std::pair<QByteArray, IniEncoding>> IniFile::RawValue(const QString& section,
                                                                    const QString& key) const {
  const auto s = section_index_.constFind(Fold(section));
  if (s == section_index_.cend()) return std::nullopt;
  const auto k = key_index_.constFind({*s, Fold(key)});
  if (k == key_index_.cend()) return std::nullopt;
  const Line& line = sections_[*s].lines[*k];
  const QByteArrayView after = QByteArrayView(line.bytes).sliced(line.bytes.indexOf('=') + 1);
  return std::pair(CutToMaxBytes(Unquote(TrimBlanks(after)), line.encoding).toByteArray(),
                   line.encoding);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const auto raw = RawValue(section, key);
  return raw ? Decode(raw->first, raw->second) : def;
}

std::int32_t IniFile::ReadInteger(const QString& section, const QString& key,
                                  std::int32_t def) const {
  const auto raw = RawValue(section, key);
  if (!raw) return def;
  return ParseIniInteger(Decode(raw->first, raw->second)).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  return RawValue(section, key).has_value();
}

void IniFile::InsertLine(Section& sec, qsizetype at, Line line) {
  // Only the file's last line can lack a line end; a line put after it needs one.
  Line* before = at > 0 ? &sec.lines[at - 1] : (sec.header ? &*sec.header : nullptr);
  if (before && before->end.isEmpty()) before->end = line_end_;
  sec.lines.insert(at, std::move(line));
}

std::optional<IniFile::Line> IniFile::MakeLine(QByteArrayView head, IniEncoding head_encoding,
                                               const QString& text) const {
  auto make = [&](IniEncoding encoding) -> std::optional<Line> {
    QByteArray bytes = head.toByteArray();
    if (head_encoding != encoding && !IsAscii(head)) {
      const auto again = Encode(Decode(head, head_encoding), encoding);
      if (!again) return std::nullopt;
      bytes = *again;
    }
    const auto tail = Encode(text, encoding);
    if (!tail) return std::nullopt;
    bytes += *tail;
    const IniEncoding reads_as = LineEncoding(bytes);
    return Line{std::move(bytes), line_end_, reads_as};
  };
  auto line = make(encoding_);
  // Code-page bytes that happen to be valid UTF-8 would read as UTF-8.
  if (line && line->encoding != encoding_) line = make(IniEncoding::Utf8);
  return line;
}

IniValueFault IniFile::CheckValue(const QString& value) const {
  if (value.contains(u'\r') || value.contains(u'\n')) return IniValueFault::LineBreak;
  const auto bytes = Encode(value, encoding_);
  if (!bytes) return IniValueFault::Encoding;
  if (bytes->size() > kMaxValueBytes) return IniValueFault::TooLong;
  return IniValueFault::None;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString stored = u'=' + StoredValue(value);
  // Refused before anything changes.
  if (!Encode(stored, encoding_)) throw IniWriteError(path_);
  const QString folded_section = Fold(section);
  auto s = section_index_.constFind(folded_section);
  if (s == section_index_.cend()) {
    const auto header = MakeLine({}, encoding_, u'[' + section + u']');
    if (!header || !Encode(key + stored, encoding_)) throw IniWriteError(path_);
    // The new section goes after the file's last line, which may need a line end.
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
      Line* last = !it->lines.isEmpty() ? &it->lines.back() : (it->header ? &*it->header : nullptr);
      if (!last) continue;
      if (last->end.isEmpty()) last->end = line_end_;
      break;
    }
    sections_.append(Section{*header, {}, -1});
    s = section_index_.insert(folded_section, sections_.size() - 1);
  }
  Section& sec = sections_[*s];
  const std::pair<qsizetype, QString> id(*s, Fold(key));
  if (const auto k = key_index_.constFind(id); k != key_index_.cend()) {
    // The key keeps its spelling; only the value changes.
    Line& line = sec.lines[*k];
    const QByteArrayView trimmed = TrimBlanks(QByteArrayView(line.bytes));
    auto written = MakeLine(TrimBlanks(trimmed.first(trimmed.indexOf('='))), line.encoding, stored);
    if (!written) throw IniWriteError(path_);
    written->end = line.end;
    line = std::move(*written);
    return;
  }
  auto written = MakeLine({}, encoding_, key + stored);
  if (!written) throw IniWriteError(path_);
  // Right after the section's last key, so that blank lines and comments
  // that lead into the next section stay where they are. Only non-key lines
  // follow that point, so no line index of the key index moves.
  const qsizetype at = sec.last_key + 1;
  InsertLine(sec, at, std::move(*written));
  key_index_.insert(id, at);
  sec.last_key = at;
}

void IniFile::WriteInteger(const QString& section, const QString& key, std::int32_t value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::Bytes() const {
  qsizetype size = 0;
  for (const Section& sec : sections_) {
    if (sec.header) size += sec.header->bytes.size() + sec.header->end.size();
    for (const Line& line : sec.lines) size += line.bytes.size() + line.end.size();
  }
  QByteArray out;
  out.reserve(size);
  for (const Section& sec : sections_) {
    if (sec.header) out.append(sec.header->bytes).append(sec.header->end);
    for (const Line& line : sec.lines) out.append(line.bytes).append(line.end);
  }
  return out;
}

QString IniFile::Text() const {
  QString text;
  auto add = [&text](const Line& line) { text += Decode(line.bytes + line.end, line.encoding); };
  for (const Section& sec : sections_) {
    if (sec.header) add(*sec.header);
    for (const Line& line : sec.lines) add(line);
  }
  return text;
}

void IniFile::Commit() {
  // A file we could not read would lose everything it holds; what is no
  // regular file is not ours to replace.
  if (unreadable_ || not_a_file_) throw IniWriteError(path_);
  const QFileInfo info(path_);
  if (info.exists() && (!info.isFile() || !info.isWritable())) throw IniWriteError(path_);
  switch (ReplaceFile(path_, Bytes())) {
    case Replaced::kDone:
      return;
    case Replaced::kFailed:
      throw IniWriteError(path_);
    case Replaced::kOwnerRefused:
      throw IniWriteError(path_, QStringLiteral("ファイルの所有者を変えずに保存できません"));
  }
}

void IniFile::RemoveStaleTemporaries(const QString& path) {
  const QFileInfo target(ResolveLinks(path));
  const QString prefix = TemporaryPrefix(target.fileName());
  QDir dir(target.absolutePath());
  // The prefix is compared by hand: a name filter would build and compile a
  // regular expression, which costs more than the rest of reading the
  // settings at start-up.
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
  for (const QString& name : names) {
    if (!name.startsWith(prefix)) continue;
    const QStringView digits = QStringView(name).sliced(prefix.size());
    if (digits.isEmpty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
      continue;
    const qint64 pid = digits.toLongLong();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
    // Another running process may be about to rename its own; ours is never
    // pending while we start.
    const bool gone =
        pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone) dir.remove(name);
  }
}
