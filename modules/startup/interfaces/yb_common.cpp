/*
 * Registers the three catalogue windows by name with the module's window factory. Also holds
 * helpers that turn user text into SQL fragments (only an integer or one of two table names) and
 * read the session's cached app-detail rows. Each helper fetches the session through GetQelParam
 * and answers empty, false or null when there is no session or data set.
 */
#include "modules/startup/interfaces/yb_common.h"

#include "core/data/qel_data_set.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "modules/startup/startup_table.h"
#include "modules/startup/interfaces/yb_contents.h"
#include "modules/startup/interfaces/yb_contrast.h"
#include "modules/startup/interfaces/yb_launcher.h"
#include "platform/vcl/string_list.h"

namespace qel::startup
{
void RegisterYbWindows()
{
    // The name is the key the module looks up; each call of the lambda makes a new window.
    module::SetWindow(QStringLiteral("TfContrast"), [] { return new TfContrast; });
    module::SetWindow(QStringLiteral("TfmybContents"), [] { return new TfmybContents; });
    module::SetWindow(QStringLiteral("Tfmybitype"), [] { return new Tfmybitype; });
}

QString YbNumber(const QString &text)
{
    bool ok = false;
    // The number is rebuilt rather than passed on, so only digits and a sign reach the SQL: " 0042
    // " gives "42", "-5" gives "-5", "12;x" gives "".
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QString();
}

QString YbTable(const QString &text)
{
    // Only these two names pass: " T_YB " gives "t_yb", anything else gives "".
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("t_yb") || t == QLatin1String("t_yb_codedict"))
        return t;
    return QString();
}

bool YbHasTemplate(const QString &id)
{
    TqelParam *session = GetQelParam();
    TQelDataSet *ds = session ? session->appDetailDs() : nullptr;
    // A row index of 0 or more means the id is cached.
    return ds && ds->GetRowByValue(QStringLiteral("id"), id) >= 0;
}

TResSql *YbListTemplate(const QString &id)
{
    TqelParam *session = GetQelParam();
    // The cache is checked before setSqlAppCodeByID, so that call only runs for ids known to be
    // there.
    if (!session || !YbHasTemplate(id) || !session->setSqlAppCodeByID(id, true))
        return nullptr;
    TResSql *res = session->qelResSql();
    return res->QelSTitle().isEmpty() ? nullptr : res;
}

void YbAppRows(const QString &appCode, TStringList &entries, QStringList &names)
{
    TqelParam *session = GetQelParam();
    TQelDataSet *ds = session ? session->appDetailDs() : nullptr;
    if (!ds)
        return;
    for (int row = 0; row < ds->getRecordCount(); ++row) {
        const QString app = ds->getValueByName(QStringLiteral("appCode"), QString(), row);
        // Compared without case, but the entry keeps the row's own spelling: "abc" matches a row
        // "ABC" with code "7" and adds "ABC=7".
        if (app.compare(appCode, Qt::CaseInsensitive) != 0)
            continue;
        entries.Add(app + QLatin1Char('=') +
                    ds->getValueByName(QStringLiteral("code"), QString(), row));
        names << ds->getValueByName(QStringLiteral("name"), QString(), row);
    }
}
} // namespace qel::startup
