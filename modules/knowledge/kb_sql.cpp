/*
 * Builds the SQL pieces the knowledge-base windows share and runs free SQL. Ids only ever enter
 * the text as numbers formatted from a parsed qint64, so no typed text lands there. The label
 * helpers turn id and name lists into the stored comma texts and back. AppDetailScript has res
 * build the template insert behind a commented delete line. RunFreeSql checks, asks, runs and logs
 * in a fixed order: empty text, privilege, confirmation, then execution and the log row.
 */
#include "modules/knowledge/kb_sql.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/privilege_ids.h"
#include "platform/vcl/message_box.h"

namespace qel::knowledge
{

QString ClassIdSubQuery(std::optional<qint64> nodeId)
{
    // Without a node, every class in use is listed.
    QString sql = QStringLiteral("select id from t_kb_class  where state = 0");
    if (nodeId) {
        const QString id = QString::number(*nodeId);
        // For node 12 this gives "select id from t_kb_class  where state = 0 and (id = 12 or pid =
        // 12)". That covers the node and its direct children only; grandchildren are not included.
        sql += QStringLiteral(" and (id = ") + id + QStringLiteral(" or pid = ") + id +
               QLatin1Char(')');
    }
    return sql;
}

TLabelTexts LabelTexts(const QStringList &ids, const QStringList &names)
{
    TLabelTexts out;
    // The leading comma puts every id, the first one included, between two commas. For example,
    // ids 3 and 7 give ",3,7,", and no ids give ",".
    out.ids = QStringLiteral(",");
    for (const QString &id : ids)
        out.ids += id + QLatin1Char(',');
    // The names get no leading comma, so an empty list gives an empty text.
    for (const QString &name : names)
        out.names += name + QLatin1Char(',');
    return out;
}

QStringList LabelIds(const QString &labels)
{
    QStringList ids;
    // Empty pieces are skipped and the rest are re-formatted from their parsed numbers. For
    // example, ",3,x,7," gives 3 and 7.
    for (const QString &piece : labels.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const std::optional<qint64> id = qel::sql::ParseRowId(piece))
            ids << QString::number(*id);
    return ids;
}

bool AppDetailScript(TResSql &res, const QString &appCode, const QString &code, const QString &name,
                     const QString &content, QString &script, QString *error)
{
    script.clear();
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A line break in a key would end the comment and leave the rest of the line live.
    for (const QString &key : {appCode, code})
        if (key.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('\n')))
            return refuse(QStringLiteral("应用编码或编码中有换行，不能生成SQL"));
    // The leading "--" makes the delete a comment, so running the script only inserts. Both keys
    // are quoted with SqlQuoted.
    const QString deleteLine = QStringLiteral("--delete t_sys_app_detail where appcode=") +
                               SqlQuoted(appCode) + QStringLiteral(" and code =") + SqlQuoted(code);
    res.setTable(QStringLiteral("t_sys_app_detail"), QString(), true);
    res.AddParam(QStringLiteral("code"), code, qelStrQuoted);
    res.AddParam(QStringLiteral("appCode"), appCode, qelStrQuoted);
    res.AddParam(QStringLiteral("name"), name, qelStrQuoted);
    // The content is prefixed with "\r" so it starts on a line of its own.
    res.AddParam(QStringLiteral("content"), QStringLiteral("\r") + content, qelStrQuoted);
    const QString insert = res.getInsert(true);
    // The builder's own message becomes the error, and script stays empty.
    if (insert.isEmpty())
        return refuse(res.GetErrmsg());
    // The "\r" ends the comment line, so the insert that follows it is live.
    script = deleteLine + QLatin1Char('\r') + insert;
    return true;
}

QString FreeSqlQuestion(const QString &sql)
{
    // The text is trimmed before it is cut to 200 characters, so leading blanks do not take up the
    // preview.
    return QStringLiteral("是否执行以下SQL？\r\n") + sql.trimmed().left(200);
}

TFreeSqlResult RunFreeSql(TQelForm *form, const QString &sql, const QString &what,
                          const QString &name, const QString &logKey, const QString &failHint)
{
    if (sql.trimmed().isEmpty()) {
        form->ShowHintMessage(QStringLiteral("ＳＱＬ不能为空！"), true, 1500);
        return TFreeSqlResult::Empty;
    }
    // Asked again here: the controls that lead here were disabled at creation only.
    if (GetQelParam()->getPrivilege(ids::kFreeSql) != 1) {
        form->ShowHintMessage(QStringLiteral("没有执行SQL的权限"), true, 1500);
        return TFreeSqlResult::NotGranted;
    }
    TAppPara *para = GetAppPara();
    // A missing application object counts the same as a "no": only IDYES runs the statement.
    if (!para || para->qelMessageBox(FreeSqlQuestion(sql), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return TFreeSqlResult::Cancelled;
    const bool ok = form->ExecSQL(sql);
    // The log row names the action, the article or template, and the outcome under logKey and the
    // free-SQL privilege id. The statement itself is never logged.
    form->SetLogByDB(what + QStringLiteral("【") + name + QStringLiteral("】") +
                         (ok ? QStringLiteral("执行成功") : QStringLiteral("执行失败")),
                     logKey, nullptr, int(ids::kFreeSql));
    // With an empty failHint a failure adds no further hint.
    if (ok)
        form->ShowHintMessage(QStringLiteral("执行成功！"), false, 1500);
    else if (!failHint.isEmpty())
        form->ShowHintMessage(failHint, true, 1500);
    return ok ? TFreeSqlResult::Done : TFreeSqlResult::Failed;
}

} // namespace qel::knowledge
