#include "platform/vcl/ini_file.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <atomic>
#include <sys/stat.h>
#include <time.h>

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

namespace {

// A file's identity as stat gives it: any write by anyone changes one of these.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};

    bool operator==(const FileStamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct CachedLines {
    FileStamp stamp;
    QByteArray codePage;
    QStringList lines;
};

// Lines of settled files, so that a window reading twenty keys opens its file once. A
// file changed within the last clock ticks is read anew each time: file times move in
// ticks, and two writes of the same size within one tick leave the same stamp. Whole
// seconds in a stamp mean a file system that keeps no finer times: two seconds then.
QMutex g_cacheLock;
QHash<QString, CachedLines> g_cache;
constexpr int MaxCachedFiles = 32;
constexpr qint64 SettledNs = 100'000'000;
constexpr qint64 CoarseSettledNs = 2'000'000'000;
std::atomic<qint64> g_settleNs{-1};

qint64 nsOf(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool settled(const FileStamp &stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool coarse = stamp.mtime.tv_nsec == 0 && stamp.ctime.tv_nsec == 0;
    const qint64 since = nsOf(now) - qMax(nsOf(stamp.mtime), nsOf(stamp.ctime));
    const qint64 set = g_settleNs.load();
    return since >= (set >= 0 ? set : coarse ? CoarseSettledNs : SettledNs);
}

void forget(const QString &fileName)
{
    QMutexLocker lock(&g_cacheLock);
    g_cache.remove(fileName);
}

}  // namespace

void TIniFile::setSettleTime(qint64 ns)
{
    g_settleNs = ns;
    QMutexLocker lock(&g_cacheLock);
    g_cache.clear();
}

QStringList TIniFile::readLines() const
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(m_fileName);
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        forget(m_fileName);
        return {};
    }
    FileStamp stamp;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    const QByteArray codePage = qel::ansi::codePage();
    {
        QMutexLocker lock(&g_cacheLock);
        const auto it = g_cache.constFind(m_fileName);
        if (it != g_cache.constEnd() && it->stamp == stamp && it->codePage == codePage)
            return it->lines;
    }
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
    QStringList lines = l.toQStringList();
    // Stored under the stamp taken before reading: a write in between makes the next
    // look differ and read again.
    QMutexLocker lock(&g_cacheLock);
    if (settled(stamp)) {
        if (g_cache.size() >= MaxCachedFiles && !g_cache.contains(m_fileName))
            g_cache.clear();
        g_cache.insert(m_fileName, CachedLines{stamp, codePage, lines});
    } else {
        g_cache.remove(m_fileName);
    }
    return lines;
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
    forget(m_fileName);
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
