/*
 * Reads, writes and removes XDG autostart desktop entries in the autostart folder under the
 * generic config location. setAutoRun checks the entry name, then either deletes the file or
 * writes a [Desktop Entry] whose Exec= holds the program, through QSaveFile so the file changes
 * only on commit. desktopExecValue doubles percent signs, quotes each argument that is empty or
 * holds a reserved character, then applies the string escapes to the joined line.
 * parseDesktopExecValue undoes those steps in reverse order, and readAutoRunValue returns the
 * first argument of the entry's Exec= line.
 */
#include "platform/win/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace qel::win
{

namespace
{

// Refuses names that could leave the autostart folder or make a hidden file: empty, over 200
// characters, starting with a dot, or holding a slash, backslash or control character, so "../x"
// and "a/b" both fail.
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            return false;
    }
    return true;
}

QString entryPath(const QString &runName)
{
    return autostartFolder() + QLatin1Char('/') + runName + QStringLiteral(".desktop");
}

// String-level escapes of a desktop entry value.
QString escapeString(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash that ends the string has nothing to escape and is kept as is.
        if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        switch (n.unicode()) {
        // Backslash-s decodes to a space although escapeString never writes it; any other
        // character after a backslash is kept without the backslash.
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += n;
        }
    }
    return out;
}

} // namespace

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString desktopExecValue(const QStringList &arguments)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList quoted;
    for (const QString &arg : arguments) {
        QString a = arg;
        // Doubling comes before quoting and does not make quotes needed by itself: "50%" becomes
        // 50%% unquoted.
        a.replace(QLatin1Char('%'), QLatin1String("%%"));
        // An empty argument must be quoted, or it would vanish when the line is split on spaces.
        bool needsQuotes = a.isEmpty();
        for (const QChar c : a)
            needsQuotes = needsQuotes || reserved.contains(c);
        if (needsQuotes) {
            QString q = QStringLiteral("\"");
            for (const QChar c : a) {
                // Inside quotes these four characters get a backslash, so a"b becomes "a\"b".
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                    c == QLatin1Char('\\'))
                    q += QLatin1Char('\\');
                q += c;
            }
            a = q + QLatin1Char('"');
        }
        quoted << a;
    }
    // The string escapes run last over the whole line, so the backslash added above is doubled in
    // the file: "a\"b" is stored as "a\\"b".
    return escapeString(quoted.join(QLatin1Char(' ')));
}

QStringList parseDesktopExecValue(const QString &value)
{
    // Undoes the string escapes first, the reverse of the last step in desktopExecValue.
    const QString s = unescapeString(value);
    QStringList args;
    QString current;
    bool inArg = false, inQuotes = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                current += s[++i];
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote starts an argument even before any character, so "" yields one
            // empty argument.
            inQuotes = inArg = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of spaces or tabs outside quotes close at most one argument and never add empty
            // ones.
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    // Percent signs are restored only after splitting, matching the doubling that preceded
    // quoting.
    for (QString &a : args)
        a.replace(QLatin1String("%%"), QLatin1String("%"));
    return args;
}

QString readAutoRunValue(const QString &runName)
{
    if (!safeName(runName))
        return QString();
    QFile file(entryPath(runName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the entry group, so Exec= lines in later groups are
            // ignored.
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            const QStringList args = parseDesktopExecValue(line.mid(5));
            // Only the program is wanted: the first argument, or empty when Exec= has none.
            return args.isEmpty() ? QString() : args.first();
        }
    }
    return QString();
}

bool setAutoRun(const QString &runName, bool isAutoRun, const QString &program, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!safeName(runName))
        return fail(QStringLiteral("not a plain entry name: ") + runName);
    const QString path = entryPath(runName);
    if (!isAutoRun) {
        // A missing entry counts as removed.
        if (QFile::exists(path) && !QFile::remove(path))
            return fail(QStringLiteral("could not remove ") + path);
        return true;
    }
    const QString exe = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    if (!QDir().mkpath(autostartFolder()))
        return fail(QStringLiteral("could not create ") + autostartFolder());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(file.errorString());
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                         escapeString(runName) + QStringLiteral("\nExec=") +
                         desktopExecValue({exe}) +
                         QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    // Until commit the target file is untouched; if commit fails, the entry keeps its former
    // content.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace qel::win
