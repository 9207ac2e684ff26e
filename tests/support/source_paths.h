#pragma once
// Where tests and benchmarks find the checkout's files at run time. The configure step
// writes "qel-paths.txt" into the build folder (one level above the programs); nothing
// path-dependent is compiled in, so a clone at another path reuses cached objects.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>

namespace qeltest {

namespace detail {
// "key=value" of qel-paths.txt beside the build folder of the running program.
inline QString buildPath(const char *key)
{
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v;
        const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
                                   .absolutePath();
        QFile f(QDir(exeDir).filePath(QStringLiteral("../qel-paths.txt")));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    v.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
            }
        }
        return v;
    }();
    return values.value(QString::fromLatin1(key));
}
} // namespace detail

// A path inside the checkout: sourcePath("peers/appserver/demo").
inline QString sourcePath(const QString &relative)
{
    return QDir::cleanPath(detail::buildPath("source") + QLatin1Char('/') + relative);
}

// The fixture folder of the running test binary's area (tests/<area>/data).
inline QString areaDataDir()
{
    const QString exe = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return sourcePath(detail::buildPath(("area." + exe).toUtf8().constData()) +
                      QStringLiteral("/data"));
}

// The shared test data folder beside the checkout; empty when there is none.
inline QString sharedTestData()
{
    return detail::buildPath("testdata");
}

} // namespace qeltest
