#include "framework/sql_steps.h"

#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"

namespace qel::sql
{

bool FillTemplate(TResSql &res, const QString &appCode, const QString &key,
                  const TemplateParams &params, QString *error)
{
    TqelParam *session = GetQelParam();
    if (!session) {
        if (error)
            *error = QStringLiteral("没有登录");
        return false;
    }
    if (!session->LoadTemplate(res, appCode + QLatin1Char('_') + key, error))
        return false;
    for (const auto &[name, value] : params)
        res.AddParam(name, value, qelStrQuoted);
    return true;
}

std::optional<QString> TemplateSql(const QString &appCode, const QString &key,
                                   const TemplateParams &params, QString *error)
{
    TResSql res;
    if (!FillTemplate(res, appCode, key, params, error))
        return std::nullopt;
    QString sql = res.getsql();
    if (sql.isEmpty()) {
        if (error)
            *error =
                res.GetErrmsg().isEmpty() ? QStringLiteral("模板没有生成语句") : res.GetErrmsg();
        return std::nullopt;
    }
    return sql;
}

bool OpenTemplate(TQelForm *form, const QString &appCode, const QString &key,
                  const TemplateParams &params, TADOQuery &query, QString *error)
{
    const std::optional<QString> sql = TemplateSql(appCode, key, params, error);
    return sql && form && form->OpenSQL(*sql, &query);
}

QString FieldText(const TADOQuery &query, const QString &name)
{
    const TField *f = query.FindField(name);
    return f ? f->AsString().trimmed() : QString();
}

QString FieldText(const TADOQuery &query, const char *name)
{
    return FieldText(query, QString::fromUtf8(name));
}

std::optional<qint64> ParseRowId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

QString RowIdText(const QString &text)
{
    const std::optional<qint64> id = ParseRowId(text);
    return id ? QString::number(*id) : QString();
}

TCheckedIdSet::TCheckedIdSet(const QString &list)
{
    for (const QString &piece : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        add(piece);
}

bool TCheckedIdSet::add(const QString &text)
{
    const QString id = RowIdText(text);
    if (id.isEmpty())
        return false;
    if (!m_ids.contains(id))
        m_ids << id;
    return true;
}

void TCheckedIdSet::remove(const QString &text)
{
    m_ids.removeAll(RowIdText(text));
}

bool TCheckedIdSet::contains(const QString &text) const
{
    const QString id = RowIdText(text);
    return !id.isEmpty() && m_ids.contains(id);
}

QString TCheckedIdSet::join() const
{
    return m_ids.join(QLatin1Char(','));
}

} // namespace qel::sql
