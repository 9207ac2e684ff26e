#pragma once
// TIniFile: a Windows-style INI file read and written the way the profile functions do
// it: sections and keys compared without regard to case, values trimmed, one pair of
// matching quotes around a value removed, the first of duplicate keys wins, comments and
// unknown lines kept on writing. Every call looks at the file anew, so several programs
// can share it (the lines of a file unchanged for a while are kept until it changes).
// Text is ANSI (the workstation code page); a UTF-8 file with a byte-order mark is read
// too.

#include "platform/vcl/string_list.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TIniFile
{
public:
    explicit TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // Writes or replaces the key; answers false when the file cannot be written.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    // Writes or replaces several keys of one section with one replacement of the file:
    // either every key is written or the file stays as it was.
    bool WriteStrings(const QString &section, const QList<QPair<QString, QString>> &pairs);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of a section, in file order, first of duplicates only.
    void ReadSection(const QString &section, TStringList &keys) const;
    // name=value lines of a section, in file order.
    void ReadSectionValues(const QString &section, TStringList &values) const;
    void ReadSections(TStringList &sections) const;

    // A check every replacement of a file passes first (set-up of fault tests): false
    // fails the write and leaves the file as it was. Empty: none.
    using TWriteCheck = std::function<bool(const QString &fileName, const QByteArray &bytes)>;
    static void setWriteCheck(TWriteCheck check);
    // Lines are kept between calls for a file unchanged this long (by default 100 ms, two
    // seconds where the file system keeps whole seconds only); tests set 0. Negative: the
    // default.
    static void setSettleTime(qint64 ns);

private:
    QStringList readLines() const;
    bool writeLines(const QStringList &lines) const;

    QString m_fileName;
};
