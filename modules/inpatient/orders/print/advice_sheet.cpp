/*
 * Works out which work-table rows a printed order sheet covers, and connects two report data sets
 * to the table and to the print information map. AdviceSheetRange is computed first; its offset,
 * listRows and blankRows are then handed to BindAdviceSheetData, whose callbacks read cells only
 * when the report asks for them.
 */
#include "modules/inpatient/orders/print/advice_sheet.h"

#include "core/data/qel_data_set.h"
#include "core/text/qel_map.h"
#include "platform/report/report_model.h"

#include <QHash>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace qel::inpatient
{

TAdviceSheetRange AdviceSheetRange(int orders, int pageSize, int pageNo, bool continued,
                                   int startNo)
{
    TAdviceSheetRange r;
    if (orders <= 0) {
        r.error = QStringLiteral("没有可打印的数据");
        return r;
    }
    // Computed in 64 bits so that page × size cannot overflow int.
    const qint64 offset = qint64(std::max(pageNo, 1) - 1) * std::max(pageSize, 1);
    const int n = continued ? std::max(startNo, 1) : 0;
    if (continued && offset + n > orders) {
        r.error = QStringLiteral("选择的打印开始条数大于总数!请重新选择");
        return r;
    }
    r.ok = true;
    // When the page lies past the end, for example 10 orders on page 3 of 20, the offset is
    // clamped to 10 and listRows falls to 1; that row then answers empty values.
    r.offset = static_cast<int>(std::min<qint64>(offset, orders)) + n;
    r.listRows = std::max<qint64>(orders - offset - n, 1);
    r.blankRows = std::max(n, 1);
    return r;
}

QString AdviceSheetTemplate(bool longTerm, bool continued)
{
    QString name = longTerm ? QStringLiteral("长期医嘱单") : QStringLiteral("临时医嘱单");
    if (continued)
        name += QStringLiteral("(续)");
    return name + QStringLiteral(".fr3");
}

void BindAdviceSheetData(TfrxUserDataSet &dl1, TfrxUserDataSet &d, const TQelDataSet &table,
                         const TqelMap &info, const TAdviceSheetRange &range)
{
    dl1.UserName = QStringLiteral("Dl1");
    dl1.FieldNames.clear();
    for (int c = 0; c < table.getFieldCount(); ++c)
        dl1.FieldNames << table.getFieldName(c);
    dl1.RangeEndCount = range.listRows;
    const int offset = range.offset;
    // Field lookups are per cell: the columns are found once per name.
    auto cols = std::make_shared<QHash<QString, int>>();
    // The cache sits behind a shared_ptr, so every copy of the callback fills and reads the same
    // map; a field the table lacks is cached as -1.
    dl1.OnGetValue = [&table, offset, cols](const TfrxUserDataSet &ds, const QString &field) {
        const qint64 row = qint64(offset) + ds.RecNo;
        auto it = cols->constFind(field);
        if (it == cols->constEnd())
            it = cols->insert(field, table.getFieldIndex(field));
        const int col = it.value();
        if (col < 0 || row < 0 || row >= table.getRecordCount())
            return QVariant(QString());
        return QVariant(table.getValue(col, QString(), static_cast<int>(row)));
    };
    d.UserName = QStringLiteral("D");
    d.FieldNames.clear();
    for (int i = 0; i < info.getCount(); ++i)
        d.FieldNames << info.getKeyName(i);
    d.RangeEndCount = range.blankRows;
    // Every record of "D" answers the same map values, so blank lines differ only in their count.
    d.OnGetValue = [&info](const TfrxUserDataSet &, const QString &field) {
        return QVariant(info.getValue(field));
    };
}

} // namespace qel::inpatient
