#pragma once
// Paged query and its counting query from a select written in marked sections:
// [fields#...#fields] [keyfield#...#keyfield] [tables#...#tables] (required),
// [filter#...#filter] [group#...#group] [sort#...#sort] (optional). Text outside the
// sections is not used. Page 1 is a "select top"; later pages use ROW_NUMBER().

#include <QString>

struct TPageSql {
    QString sql;      // the page's select; empty on error
    QString countSql; // "SELECT  Count(*) count FROM ..."; empty on error
    QString error;    // "没找到字段" / "没找到主键" / "没找到表名"
};

struct TPageSections {
    QString fields, keyField, tables, filter, group, sort;
};

// First text between "[" + name + "#" and "#" + name + "]" (name lower-cased), trimmed.
QString PageSection(const QString &sql, const QString &name);
// The six sections of a source; templates read them before their values are filled.
TPageSections ReadPageSections(const QString &sql);
// A page number below 1 counts as 1. An empty sql gives an empty result, no error.
TPageSql BuildPageSql(const QString &sql, int PageNumber, int PageSize);
TPageSql BuildPageSql(const TPageSections &sections, int PageNumber, int PageSize);
