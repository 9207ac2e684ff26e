#pragma once
// Small helpers shared by the test binaries.
#include <QByteArray>
#include <QString>

namespace qeltest {

// Folder of a test area's fixture files (tests/<area>/data).
QString dataPath(const char *areaDataDir, const QString &name);

// Bytes from a hex text such as "01 0a ff"; blanks are ignored.
QByteArray fromHex(const char *hex);

// A fresh empty temporary folder, removed when the process exits.
QString tempDir();

}  // namespace qeltest
