/*
 * Provides the database-side pieces of a general report. It builds the angle list query and parses
 * one angle record, chooses an angle's data-source templates from the session's cached template
 * data set, finds the id of the grid template, and classifies a source's row count. AngleListSql
 * and ReadAngle form a pair: the query packs an angle's columns into one "key:value, ..." text
 * with the commas of DetailIDList turned into "&", and ReadAngle turns them back. SourceTemplates
 * and GridSourceID only read the cache, and CheckRows depends only on its arguments.
 */
#include "modules/startup/reports/report_angle.h"

#include "core/data/qel_data_set.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace qel::startup
{

QString AngleListSql(qint64 privilegeID)
{
    // Each angle becomes one record text of comma-separated "key:value" pairs, so the id list's
    // own commas become "&" to keep it one value. Only hint is wrapped in isnull, and the angle's
    // name is the second column.
    return QStringLiteral("select 'code:' +  code  +', printName:' +  printName +', DictPCode:' + "
                          "DictPCode   +', DetailPCode:' + DetailPCode + ', DetailIDList:' +  "
                          "replace(DetailIDList,',','&') +', Condition:' + Condition +', hint:' + "
                          "isnull(hint,''),name from T_Sys_App_Master where appCode = ") +
           SqlQuoted(QString::number(privilegeID), true) + QStringLiteral(" order by code,orderNo");
}

bool ReadAngle(const QString &record, TReportAngle &angle)
{
    // The angle is reset first, so a false return leaves every field empty.
    angle = TReportAngle();
    TQelResolve r;
    r.init(record, true);
    if (!r.next())
        return false;
    angle.printName = r.getValue(QStringLiteral("printName"));
    angle.dictPCode = r.getValue(QStringLiteral("DictPCode"));
    angle.detailPCode = r.getValue(QStringLiteral("DetailPCode"));
    // Reverses the "&" substitution of AngleListSql, so "a&b&c" becomes "a,b,c".
    angle.detailIDList = r.getValue(QStringLiteral("DetailIDList")).replace(QLatin1Char('&'),
                                                                           QLatin1Char(','));
    angle.condition = r.getValue(QStringLiteral("Condition"));
    angle.hint = r.getValue(QStringLiteral("hint"));
    return true;
}

namespace
{
QStringList idsOf(const QString &list)
{
    // Splits on commas, trims each item and drops empty ones. For example " 12, ,ab " gives ["12",
    // "ab"].
    QStringList ids;
    for (const QString &item : list.split(QLatin1Char(','))) {
        const QString id = item.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

bool sameKey(const QString &a, const QString &b)
{
    // Trims both sides and compares without regard to case.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
} // namespace

std::vector<TSourceTemplate> SourceTemplates(const TQelDataSet &cache, const TReportAngle &angle,
                                             int limit)
{
    const int idCol = cache.getFieldIndex(QStringLiteral("id"));
    const int appCol = cache.getFieldIndex(QStringLiteral("appCode"));
    const int contentCol = cache.getFieldIndex(QStringLiteral("content"));
    const int orderCol = cache.getFieldIndex(QStringLiteral("orderno"));
    const int codeCol = cache.getFieldIndex(QStringLiteral("code"));
    const int defCol = cache.getFieldIndex(QStringLiteral("def"));
    const QStringList ids = idsOf(angle.detailIDList);
    // A user's copy of a template comes first in the cache and stands for the shared one.
    QHash<QString, QString> contentOf;
    // Only the first row of each trimmed, lower-cased id is recorded. Every picked row therefore
    // carries that first row's content, even when the row itself is a later one with the same id.
    for (int r = 0; r < cache.getRecordCount(); ++r) {
        const QString id = cache.getValue(idCol, QString(), r).trimmed().toLower();
        if (!contentOf.contains(id))
            contentOf.insert(id, cache.getValue(contentCol, QString(), r));
    }
    struct Row {
        int def;
        QString appCode;
        double orderNo;
        QString code;
        TSourceTemplate t;
    };
    std::vector<Row> rows;
    for (int r = 0; r < cache.getRecordCount(); ++r) {
        const QString id = cache.getValue(idCol, QString(), r);
        const QString appCode = cache.getValue(appCol, QString(), r);
        // With an id list, a row is picked when its id is in the list. Without one, a row is
        // picked when its appCode equals detailPCode, and an empty detailPCode picks nothing.
        const bool wanted =
            ids.isEmpty() ? !angle.detailPCode.isEmpty() && sameKey(appCode, angle.detailPCode)
                          : std::any_of(ids.begin(), ids.end(),
                                        [&](const QString &i) { return sameKey(i, id); });
        if (!wanted)
            continue;
        // The sort keys are lower-cased, and def and orderno are converted to numbers, where a
        // non-number gives 0.
        rows.push_back({cache.getValue(defCol, QString(), r).toInt(), appCode.toLower(),
                        cache.getValue(orderCol, QString(), r).toDouble(),
                        cache.getValue(codeCol, QString(), r).toLower(),
                        {id, contentOf.value(id.trimmed().toLower())}});
    }
    // The stable sort keeps cache order among rows with equal keys, so the order of the id list
    // never affects the result.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.def != b.def)
            return a.def < b.def;
        if (a.appCode != b.appCode)
            return a.appCode < b.appCode;
        if (a.orderNo != b.orderNo)
            return a.orderNo < b.orderNo;
        return a.code < b.code;
    });
    std::vector<TSourceTemplate> out;
    QSet<QString> taken;
    // Duplicates of an id are dropped after sorting, so only the best-sorted copy takes a slot. A
    // limit of 0 or less yields an empty result.
    for (Row &r : rows) {
        if (static_cast<int>(out.size()) >= limit)
            break;
        const QString key = r.t.id.trimmed().toLower();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        out.push_back(std::move(r.t));
    }
    return out;
}

QString GridSourceID(const TQelDataSet &cache, const QString &idList)
{
    const int idCol = cache.getFieldIndex(QStringLiteral("id"));
    const int contentCol = cache.getFieldIndex(QStringLiteral("content"));
    // Ids are tried in list order. For each id, only its first cache row is examined: without the
    // marker, the break moves on to the next id. The id is returned as the cache holds it,
    // untrimmed.
    for (const QString &id : idsOf(idList)) {
        for (int r = 0; r < cache.getRecordCount(); ++r) {
            if (!sameKey(cache.getValue(idCol, QString(), r), id))
                continue;
            if (cache.getValue(contentCol, QString(), r).contains(QLatin1String("<sgtype/>"), Qt::CaseInsensitive))
                return cache.getValue(idCol, QString(), r);
            break;
        }
    }
    return QString();
}

TRowCheck CheckRows(qint64 rows, bool alreadyAsked, bool designing)
{
    // In design mode any count goes on.
    if (designing)
        return TRowCheck::Go;
    // For example, 20000 rows can still go on, 5001 to 20000 rows ask unless already asked, and
    // 20001 rows stop even after an earlier answer.
    if (rows > kMaxRows)
        return TRowCheck::TooMany;
    if (rows >= kAskRows && !alreadyAsked)
        return TRowCheck::Ask;
    return TRowCheck::Go;
}

} // namespace qel::startup
