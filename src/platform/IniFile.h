// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

// An integer in the settings file's forms: decimal with an optional sign, or
// hexadecimal after "$", "x" or "0x" (either case of x), optionally negated
// with a leading "-". Up to eight hex digits are a 32-bit pattern ("$FFFFFFFF"
// is -1); a decimal outside the 32-bit signed range, longer hex, empty or
// other text give nothing. Blanks around the text are ignored.
std::optional<std::int32_t> ParseIniInteger(const QString& text);

// Raised when the settings file cannot be written. The message names the
// file ("<path> に書き込めません"), followed by the reason in brackets when
// there is one the user can act on.
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const QString& path, const QString& reason = {});
  // The same failure told after a line on what was done all the same: the
  // lead, a line break, then the failure's own message.
  IniWriteError(const QString& lead, const IniWriteError& cause);
  QString path() const { return path_; }

 private:
  QString path_;
};

// What keeps a value from reading back from the file as it was written: a
// line break (it would end the line), a character the file's encoding
// cannot hold, or more bytes than a read returns (2047).
enum class IniValueFault { None, LineBreak, Encoding, TooLong };

// The two encodings a settings file is read and written in: UTF-8, or the
// Japanese Windows code page (CP932, a superset of Shift_JIS) for files that
// came from Windows.
enum class IniEncoding { Utf8, Cp932 };

// A settings file with the private-profile semantics people expect of an INI
// file: names compared without regard to case, values replaced in place, new
// keys appended to their section, new sections appended to the file, unknown
// lines left as they are. The file is read when the object is made; writes
// change the lines in memory and Commit() replaces the file atomically, so a
// crash never leaves half a file. Anything at the path that is not a regular
// file (a FIFO, a device, a folder) is never read and never replaced: the
// settings read as none, and Commit() refuses.
//
// The file is kept as the bytes it was read as, line by line with each line's
// own ending: a write changes only the lines of the keys written (and adds
// new ones), every other byte comes back as it was, whatever it holds. The
// text is decoded only to find sections and keys and to read values, each
// line on its own: as UTF-8 when the line is valid UTF-8, else as CP932, so
// one stray byte misreads no more than its own line. The lines the program
// writes go in the encoding most of the file's other non-ASCII lines use
// (UTF-8 for a new file, a file with none, a tie, or a file that starts with
// a UTF-8 byte-order mark); a value that encoding cannot hold is refused with
// IniWriteError. A line in the code page whose bytes would read as UTF-8 is
// written in UTF-8 instead, so that it reads back as written.
class IniFile {
 public:
  explicit IniFile(QString path);

  const QString& Path() const { return path_; }
  // The encoding written keys go in.
  IniEncoding Encoding() const { return encoding_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Integer forms of ParseIniInteger; anything else gives def.
  std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t def) const;
  // Read as an integer; non-zero is true.
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  bool ValueExists(const QString& section, const QString& key) const;

  // Whether a value written now would read back unchanged, and if not why.
  // (A write stores such a value all the same, changed: line breaks become
  // spaces and a read cuts it; or it refuses it, for the encoding.)
  IniValueFault CheckValue(const QString& value) const;

  // Throws IniWriteError when the value cannot be stored in the file's
  // encoding; nothing changes then.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, std::int32_t value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Replaces the file on disk with the current lines. Throws IniWriteError.
  // The new content is written where a kill leaves nothing behind when the
  // file system allows it, and is given a name only for the instant before
  // the rename: "<file name>.tmp-<process id>". The new file gets the old
  // one's owner, group and mode; when the system refuses the owner (a save
  // by one user of another's file), the old file stays and the error says
  // why. Through a symbolic link the file it names is replaced, or created
  // when it is not there yet.
  void Commit();

  // Removes what an earlier process killed in the middle of a Commit() left
  // beside the file at path: temporary files whose process no longer runs.
  static void RemoveStaleTemporaries(const QString& path);

  // The bytes Commit() would write, and the same decoded line by line, for tests.
  QByteArray Bytes() const;
  QString Text() const;

 private:
  // One line of the file as read: its bytes and its own line end ("\r\n",
  // "\n", "\r", or nothing on a last line without one).
  struct Line {
    QByteArray bytes;
    QByteArray end;
    IniEncoding encoding = IniEncoding::Utf8;  // how the line reads (LineEncoding)
  };
  struct Section {
    std::optional<Line> header;  // the "[name]" line; none before the first one
    QList<Line> lines;
    qsizetype last_key = -1;  // index of the last key line
  };
  // (section index, case-folded key name) -> the section's first line with it
  using KeyIndex = QHash<std::pair<qsizetype, QString>, qsizetype>;

  void Parse(const QByteArray& bytes);
  // A key's value as stored, and the encoding of its line.
  std::optional<std::pair<QByteArray, IniEncoding>> RawValue(const QString& section,
                                                             const QString& key) const;
  // A line the program writes: head (the bytes of a key's name in head_encoding,
  // kept as they are when the line's encoding is theirs or they are ASCII)
  // followed by text. Nothing when the encoding cannot hold the text.
  std::optional<Line> MakeLine(QByteArrayView head, IniEncoding head_encoding,
                               const QString& text) const;
  // Inserts a line at index at of a section, ending the line before it first
  // when that one was the file's last line without a line end.
  void InsertLine(Section& sec, qsizetype at, Line line);

  QString path_;
  bool unreadable_ = false;  // the file exists but could not be read: never overwrite it
  bool not_a_file_ = false;  // something else than a regular file is there: never replace it
  IniEncoding encoding_ = IniEncoding::Utf8;
  QByteArray line_end_ = "\n";               // for new lines: the first line end of the file read
  QList<Section> sections_;                  // [0] holds the lines before the first header
  QHash<QString, qsizetype> section_index_;  // case-folded name -> first section with it
  KeyIndex key_index_;
};
