#pragma once
// A module README's window index checked against the module's table rows, so the index
// cannot go stale. The index is the first Markdown table under the heading "## Window
// index": privilege id | class | file | caption | tab or modal | lends | borrows. The id
// cell lists the row's ids separated by commas, or a text in parentheses for a row the
// module chooses by rule; class names stand in backticks.

#include "framework/module_entry/window_registry.h"
#include "tests/support/source_paths.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace qeltest
{

struct TIndexLine {
    QString ids; // sorted, comma-separated; empty for a rule-chosen row
    QString className;
    QString caption;
    QString kind;
    QString file; // relative to the checkout
};

inline QString IndexIds(QStringList ids)
{
    ids.sort();
    return ids.join(QLatin1Char(','));
}

// The index lines of a README (relative to the checkout); empty when it has none.
inline QList<TIndexLine> ReadWindowIndex(const QString &readme)
{
    QFile file(sourcePath(readme));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("## Window index"));
    if (start < 0)
        return {};
    QList<TIndexLine> index;
    bool inTable = false;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1Char('|'))) {
            if (inTable || line.startsWith(QLatin1Char('#')))
                break;
            continue;
        }
        inTable = true;
        QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
        for (QString &c : cells)
            c = c.trimmed().remove(QLatin1Char('`'));
        if (cells.size() != 7 || cells[0].startsWith(QLatin1String("---")) ||
            cells[0] == QLatin1String("privilege id"))
            continue;
        TIndexLine l;
        if (!cells[0].startsWith(QLatin1Char('('))) {
            QStringList ids = cells[0].split(QLatin1Char(','));
            for (QString &id : ids)
                id = id.trimmed();
            l.ids = IndexIds(ids);
        }
        l.className = cells[1];
        l.caption = cells[3];
        l.kind = cells[4];
        l.file = cells[2];
        index.append(l);
    }
    return index;
}

// What differs between the README's index and the rows; empty when they agree.
inline QStringList WindowIndexProblems(const QString &readme, qel::module::TWindowRows rows)
{
    auto key = [](const TIndexLine &l) {
        return l.ids + QLatin1Char('|') + l.className + QLatin1Char('|') + l.caption +
               QLatin1Char('|') + l.kind;
    };
    QSet<QString> fromRows;
    for (const qel::module::TWindowRow &row : rows) {
        QStringList ids;
        for (qint64 id : row.ids)
            if (id != 0)
                ids.append(QString::number(id));
        const bool modal = row.kind == qel::module::TOpenKind::Modal;
        fromRows.insert(key({IndexIds(ids), row.ClassName(), row.Caption(),
                             modal ? QStringLiteral("modal") : QStringLiteral("tab"),
                             QString()}));
    }
    QSet<QString> fromReadme;
    QStringList problems;
    for (const TIndexLine &l : ReadWindowIndex(readme)) {
        fromReadme.insert(key(l));
        // A moved or renamed source shows here, not only in a reader's surprise.
        QFile source(sourcePath(l.file));
        if (!source.open(QIODevice::ReadOnly))
            problems.append(readme + QStringLiteral(" names a missing file ") + l.file);
        else if (!QString::fromUtf8(source.readAll()).contains(l.className))
            problems.append(readme + QStringLiteral(" places ") + l.className +
                            QStringLiteral(" in ") + l.file + QStringLiteral(", which lacks it"));
    }
    for (const QString &k : fromRows - fromReadme)
        problems.append(readme + QStringLiteral(" lacks the row ") + k);
    for (const QString &k : fromReadme - fromRows)
        problems.append(readme + QStringLiteral(" lists a row the table lacks: ") + k);
    problems.sort();
    return problems;
}

} // namespace qeltest
