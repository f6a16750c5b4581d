#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>

// An integer in the settings file's forms: decimal with an optional sign, or
// hexadecimal after "$", "x" or "0x" (either case of x). Empty for any other
// text and for values outside the 32-bit range.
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
  std::optional<QString> RawValue(const QString& section, const QString& key) const;

  QString path_;
  QStringList lines_;
  QString line_end_ = QStringLiteral("\n");  // kept from the file read
};
