#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace qeltest {

QString dataPath(const char *areaDataDir, const QString &name)
{
    return QDir(QString::fromUtf8(areaDataDir)).filePath(name);
}

QByteArray fromHex(const char *hex)
{
    QByteArray text(hex);
    text.replace(' ', "").replace('\n', "");
    return QByteArray::fromHex(text);
}

QString tempDir()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path();
}

}  // namespace qeltest
