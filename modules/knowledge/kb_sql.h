#pragma once
// What the knowledge-base windows write into SQL, in one place: ids as parsed 64-bit
// numbers, the class sub-query the article list filters by, the label texts of an article,
// the script that re-creates a template row, and the running of free SQL (typed text that
// the user sends to the server as it is).
//
// Free SQL is the one place where typed text reaches the server unquoted, so it runs only
// for a user who holds ids::kFreeSql, after a confirmation that shows the statement's start,
// and every run leaves an operation-log row naming the article or template (never the
// text itself, which may hold data).

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class TQelForm;
class TResSql;

namespace qel::knowledge
{

// The ids of the classes whose articles the list shows: all classes in use without a node
// (or while a label filters the list), else the node and its direct children.
QString ClassIdSubQuery(std::optional<qint64> nodeId);

// An article's labels as stored: "," + each id + "," ("," alone for none), and the names,
// each followed by ",".
struct TLabelTexts {
    QString ids;   // ",3,7,"
    QString names; // "常用,住院,"
};
TLabelTexts LabelTexts(const QStringList &ids, const QStringList &names);
// The ids of a stored "labels" text (",3,7," -> 3, 7); pieces that are no id are dropped.
QStringList LabelIds(const QString &labels);
// The most labels one article carries.
inline constexpr int kMaxLabels = 5;

// The script that re-creates a row of the template store: a commented delete of the rows
// of that application code and code, a line break, and the insert of code, appCode, name and
// content (a line break before the content) built by res. False (script empty, *error set)
// when a key holds a line break, which would end the comment early, or res refuses.
bool AppDetailScript(TResSql &res, const QString &appCode, const QString &code, const QString &name,
                     const QString &content, QString &script, QString *error = nullptr);

// The question asked before free SQL runs: the statement's first 200 characters.
QString FreeSqlQuestion(const QString &sql);

enum class TFreeSqlResult { Empty, NotGranted, Cancelled, Failed, Done };

// Runs sql as one statement through form's ExecSQL: an empty text gives the hint
// "ＳＱＬ不能为空！"; without ids::kFreeSql a refusal hint; otherwise the question, and on yes
// the statement and then the log row "<what>【<name>】执行成功" (or "执行失败") with logKey as
// its key. Success shows "执行成功！"; a failure shows failHint when it is not empty (the
// base form has shown the server's error before).
TFreeSqlResult RunFreeSql(TQelForm *form, const QString &sql, const QString &what,
                          const QString &name, const QString &logKey, const QString &failHint);

} // namespace qel::knowledge
