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

// Raised when the settings file cannot be written.
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const QString& path);
  QString path() const { return path_; }

 private:
  QString path_;
};

// A settings file with the private-profile semantics people expect of an INI
// file: names compared without regard to case, values replaced in place, new
// keys appended to their section, new sections appended to the file, unknown
// lines left as they are. The file is read when the object is made; writes
// change the text in memory and Commit() replaces the file atomically
// (temporary file beside it, then rename), so a crash never leaves half a
// file. UTF-8.
class IniFile {
 public:
  explicit IniFile(QString path);

  const QString& Path() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Integer forms of ParseIniInteger; anything else gives def.
  std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t def) const;
  // Read as an integer; non-zero is true.
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  bool ValueExists(const QString& section, const QString& key) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, std::int32_t value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Replaces the file on disk with the current text. Throws IniWriteError.
  void Commit();

  // The current text, for tests.
  QString Text() const;

 private:
  struct Section {
    QString header;           // the "[name]" line as in the file; empty before the first one
    QStringList lines;        // as in the file
    qsizetype last_key = -1;  // index of the last key line
  };
  // (section index, case-folded key name) -> the section's first line with it
  using KeyIndex = QHash<std::pair<qsizetype, QString>, qsizetype>;

  void Parse(const QByteArray& bytes);
  std::optional<QString> RawValue(const QString& section, const QString& key) const;

  QString path_;
  bool unreadable_ = false;  // the file exists but could not be read: never overwrite it
  bool bom_ = false;         // the file starts with a UTF-8 byte-order mark
  QString line_end_ = QStringLiteral("\n");  // kept from the file read
  QList<Section> sections_;                  // [0] holds the lines before the first header
  QHash<QString, qsizetype> section_index_;  // case-folded name -> first section with it
  KeyIndex key_index_;
};
