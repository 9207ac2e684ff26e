#pragma once
// Small helpers shared by the test binaries.
#include "tests/support/source_paths.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qeltest {

// A fixture file of the running test binary's area (tests/<area>/data in the checkout).
QString dataPath(const QString &name);

// Bytes from a hex text such as "01 0a ff"; blanks are ignored.
QByteArray fromHex(const char *hex);

// A fresh empty temporary folder, removed when the process exits.
QString tempDir();

// The unpacked bytes of one part of a zip file (a workbook's sheet, say); empty when the
// file or the part is missing.
QByteArray zipPart(const QString &file, const QByteArray &part);

// Every part of a zip package in order (name, unpacked bytes); empty for bytes that are no
// zip. Fixtures change one part of a real writer's package with it.
QList<QPair<QByteArray, QByteArray>> zipParts(const QByteArray &zip);

// An .xlsx as libxlsxwriter writes it: one sheet of the given texts, row by row from A1,
// with a cell comment on A1 (a clerk's note on an import template's header).
QByteArray commentedWorkbook(const QString &sheet, const QList<QStringList> &rows,
                             const QString &comment);

// A zip package holding the named parts (name, bytes) in order, deflated; hostile fixtures
// (deeply nested or broken workbook parts) are made with it.
QByteArray zipBytes(const QList<QPair<QByteArray, QByteArray>> &parts);

}  // namespace qeltest

// Real files made by others sit beside the checkout in shared/testdata; a checkout without
// them skips the tests that read them instead of failing.
#define QEL_NEEDS_SHARED_TESTDATA(folder)                                                        \
    do {                                                                                         \
        if (QString(folder).isEmpty())                                                           \
            GTEST_SKIP() << "shared/testdata is not beside the checkout";                        \
    } while (false)
