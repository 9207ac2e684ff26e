#pragma once
// The small SQL steps every window takes: fill a stored template, open it into a query,
// read a field of the current row, parse an id typed or read from a row, and keep the ids
// ticked in a picker. Module sources are built as unity files, where two helpers of
// internal linkage may not share a name; one shared header is the way to write each step
// once instead of a renamed copy per window.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class TADOQuery;
class TQelForm;
class TResSql;

namespace qel::sql
{

// Template parameters in the order they are added: (name, typed value).
using TemplateParams = QList<QPair<QString, QString>>;

// Loads the template appCode_key of the session's store into res (a builder of the
// caller's own) and adds each parameter as a quoted value. False with *error set when
// there is no session or the template is missing or does not parse (the session shows
// that to the user as well).
bool FillTemplate(TResSql &res, const QString &appCode, const QString &key,
                  const TemplateParams &params, QString *error = nullptr);

// The SQL of the template appCode_key with params; nothing (and *error set) when the
// template cannot be loaded or a value may not stand where the template puts it.
std::optional<QString> TemplateSql(const QString &appCode, const QString &key,
                                   const TemplateParams &params, QString *error = nullptr);

// TemplateSql opened into query through form (which shows a failing query's error);
// false when either step fails.
bool OpenTemplate(TQelForm *form, const QString &appCode, const QString &key,
                  const TemplateParams &params, TADOQuery &query, QString *error = nullptr);

// The field's text in the query's current row, trimmed; empty when the query has no such
// field or is closed.
QString FieldText(const TADOQuery &query, const QString &name);
QString FieldText(const TADOQuery &query, const char *name);

// An id typed or read from a row: a 64-bit integer, blanks around it allowed; nothing for
// an empty text or anything else.
std::optional<qint64> ParseRowId(const QString &text);
// The id as it may stand in SQL: its digits, or empty when the text holds no id.
QString RowIdText(const QString &text);

// Ids ticked in a picker, kept across its pages: each id once, in the order ticked. Only
// whole numbers get in, so the joined list may stand in SQL as it is.
class TCheckedIdSet
{
public:
    TCheckedIdSet() = default;
    // Reads a comma list; pieces that are no id are dropped.
    explicit TCheckedIdSet(const QString &list);

    // False when text holds no id (nothing added); true when the id is in the set.
    bool add(const QString &text);
    void remove(const QString &text);
    bool contains(const QString &text) const;
    void clear() { m_ids.clear(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    // "1,22,333"; empty for an empty set.
    QString join() const;

private:
    QStringList m_ids; // each in RowIdText form
};

} // namespace qel::sql
