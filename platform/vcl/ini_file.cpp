#include "platform/vcl/ini_file.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// "[name]" -> name; empty when the line is no section head.
bool sectionName(const QString &line, QString &name)
{
    QString t = Trim(line);
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    int end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return false;
    name = Trim(t.mid(1, end - 1));
    return true;
}

// key=value; false for comments and lines without "=".
bool keyValue(const QString &line, QString &key, QString &value)
{
    QString t = TrimLeft(line);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    key = Trim(t.left(eq));
    value = Trim(t.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return !key.isEmpty();
}

// Line range [first, end) of the section's body; first = -1 when missing.
void findSection(const QStringList &lines, const QString &section, int &head, int &end)
{
    head = -1;
    end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!sectionName(lines[i], name))
            continue;
        if (head >= 0) {
            end = i;
            return;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            head = i;
    }
    if (head >= 0)
        end = lines.size();
}

int findKey(const QStringList &lines, int head, int end, const QString &key)
{
    for (int i = head + 1; i < end; ++i) {
        QString k, v;
        if (keyValue(lines[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString oneLine(QString s)
{
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

TIniFile::TWriteCheck &writeCheck()
{
    static TIniFile::TWriteCheck check;
    return check;
}

// Sets key in the section of lines, adding the section at the end when missing.
void setKey(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    int head, end;
    findSection(lines, section, head, end);
    QString line = oneLine(key) + QLatin1Char('=') + oneLine(value);
    if (head < 0) {
        if (!lines.isEmpty() && !Trim(lines.last()).isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + oneLine(section) + QLatin1Char(']') << line;
        return;
    }
    int i = findKey(lines, head, end, key);
    if (i >= 0) {
        lines[i] = line;
    } else {
        int at = end;
        while (at > head + 1 && Trim(lines[at - 1]).isEmpty())
            --at;  // after the section's last line, before blank lines
        lines.insert(at, line);
    }
}

}  // namespace

void TIniFile::setWriteCheck(TWriteCheck check)
{
    writeCheck() = std::move(check);
}

QStringList TIniFile::readLines() const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    else
        text = qel::ansi::decode(bytes);
    TStringList l;
    l.setText(text);
    return l.toQStringList();
}

bool TIniFile::writeLines(const QStringList &lines) const
{
    QFileInfo info(m_fileName);
    QDir().mkpath(info.absolutePath());
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &l : lines)
        text += l + QLatin1String("\r\n");
    QByteArray bytes = qel::ansi::encode(text);
    if (writeCheck() && !writeCheck()(m_fileName, bytes))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QStringList lines = readLines();
    int head, end;
    findSection(lines, section, head, end);
    if (head < 0)
        return def;
    int i = findKey(lines, head, end, key);
    if (i < 0)
        return def;
    QString k, v;
    keyValue(lines[i], k, v);
    return v;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return StrToIntDef(ReadString(section, key, QString()), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = readLines();
    setKey(lines, section, key, value);
    return writeLines(lines);
}

bool TIniFile::WriteStrings(const QString &section, const QList<QPair<QString, QString>> &pairs)
{
    QStringList lines = readLines();
    for (const auto &p : pairs)
        setKey(lines, section, p.first, p.second);
    return writeLines(lines);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    QStringList lines = readLines();
    int head, end;
    findSection(lines, section, head, end);
    if (head < 0)
        return true;
    int i = findKey(lines, head, end, key);
    if (i < 0)
        return true;
    lines.removeAt(i);
    return writeLines(lines);
}

bool TIniFile::EraseSection(const QString &section)
{
    QStringList lines = readLines();
    int head, end;
    findSection(lines, section, head, end);
    if (head < 0)
        return true;
    lines.erase(lines.begin() + head, lines.begin() + end);
    return writeLines(lines);
}

bool TIniFile::SectionExists(const QString &section) const
{
    int head, end;
    findSection(readLines(), section, head, end);
    return head >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QStringList lines = readLines();
    int head, end;
    findSection(lines, section, head, end);
    return head >= 0 && findKey(lines, head, end, key) >= 0;
}

void TIniFile::ReadSection(const QString &section, TStringList &keys) const
{
    keys.Clear();
    TStringList values;
    ReadSectionValues(section, values);
    for (int i = 0; i < values.Count(); ++i)
        keys.Add(values.Names(i));
}

void TIniFile::ReadSectionValues(const QString &section, TStringList &values) const
{
    values.Clear();
    QStringList lines = readLines();
    int head, end;
    findSection(lines, section, head, end);
    if (head < 0)
        return;
    QStringList seen;
    for (int i = head + 1; i < end; ++i) {
        QString k, v;
        if (!keyValue(lines[i], k, v))
            continue;
        if (seen.contains(k, Qt::CaseInsensitive))
            continue;
        seen << k;
        values.Add(k + QLatin1Char('=') + v);
    }
}

void TIniFile::ReadSections(TStringList &sections) const
{
    sections.Clear();
    for (const QString &line : readLines()) {
        QString name;
        if (sectionName(line, name) && sections.IndexOf(name) < 0)
            sections.Add(name);
    }
}
