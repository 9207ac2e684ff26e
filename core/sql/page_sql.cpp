#include "core/sql/page_sql.h"

#include "core/text/text_utils.h"

QString PageSection(const QString &sql, const QString &name)
{
    const QString n = name.toLower();
    return GetStrBetween(QLatin1Char('[') + n + QLatin1Char('#'),
                         QLatin1Char('#') + n + QLatin1Char(']'), sql, false, 1)
        .trimmed();
}

TPageSections ReadPageSections(const QString &sql)
{
    TPageSections s;
    s.fields = PageSection(sql, QStringLiteral("Fields"));
    s.keyField = PageSection(sql, QStringLiteral("keyField"));
    s.tables = PageSection(sql, QStringLiteral("tables"));
    s.filter = PageSection(sql, QStringLiteral("Filter"));
    s.group = PageSection(sql, QStringLiteral("Group"));
    s.sort = PageSection(sql, QStringLiteral("Sort"));
    return s;
}

TPageSql BuildPageSql(const QString &sql, int PageNumber, int PageSize)
{
    if (sql.isEmpty())
        return TPageSql();
    return BuildPageSql(ReadPageSections(sql), PageNumber, PageSize);
}

TPageSql BuildPageSql(const TPageSections &s, int PageNumber, int PageSize)
{
    TPageSql r;
    const QString &fields = s.fields;
    const QString &key = s.keyField;
    const QString &tables = s.tables;
    if (fields.isEmpty()) {
        r.error = QStringLiteral("没找到字段");
        return r;
    }
    if (key.isEmpty()) {
        r.error = QStringLiteral("没找到主键");
        return r;
    }
    if (tables.isEmpty()) {
        r.error = QStringLiteral("没找到表名");
        return r;
    }
    const QString &filter = s.filter;
    const QString &group = s.group;
    QString sort = s.sort;

    QString where;
    if (!filter.isEmpty())
        where = QStringLiteral(" WHERE ") + filter + QLatin1Char(' ');
    if (!group.isEmpty())
        where += QStringLiteral(" group by ") + group + QLatin1Char(' ');

    if (group.isEmpty())
        r.countSql =
            QStringLiteral("SELECT  Count(*) count FROM ") + tables + QLatin1Char(' ') + where;
    else
        r.countSql = QStringLiteral("SELECT  Count(*) count FROM (select ") + fields +
                     QStringLiteral("  from ") + tables + QLatin1Char(' ') + where +
                     QStringLiteral(") AS qel_count");

    if (sort.isEmpty())
        sort = key + QStringLiteral(" DESC ");
    const qint64 page = PageNumber < 1 ? 1 : PageNumber;
    const qint64 size = PageSize;
    if (page == 1) {
        r.sql = QStringLiteral("select top ") + QString::number(size) + QLatin1Char(' ') + fields +
                QStringLiteral("  from ") + tables + QLatin1Char(' ') + where +
                QStringLiteral(" ORDER BY  ") + sort;
    } else {
        r.sql = QStringLiteral(" SELECT * FROM (SELECT ROW_NUMBER() OVER(ORDER BY ") + sort +
                QStringLiteral(") AS rownum,") + fields + QStringLiteral(" FROM ") + tables +
                QLatin1Char(' ') + where + QStringLiteral(") AS D  WHERE rownum BETWEEN ") +
                QString::number(size * (page - 1) + 1) + QStringLiteral(" AND ") +
                QString::number(size * page);
    }
    return r;
}
