#pragma once
// The report templates of the checkout (data/reports) as the "reports" folder of a test
// host's program folder, so prints run in process on the templates the demo ships.

#include "tests/support/source_paths.h"

#include <QDir>
#include <QFile>

namespace qelbillingtest
{

inline bool LinkReportTemplates(const QString &appPath)
{
    const QString link = QDir(appPath).filePath(QStringLiteral("reports"));
    QFile::remove(link);
    return QFile::link(qeltest::sourcePath(QStringLiteral("data/reports")), link);
}

} // namespace qelbillingtest
