// Import rule texts come from the database and cell values from outside workbooks: parse
// arbitrary rules and walk every container as the import does, fill their templates with
// hostile values, and check arbitrary values against arbitrary data types. A seed carries a
// container of 5,000 siblings (walked by index from the first child each, it once grew with
// the square of their number).
#include "modules/startup/admin/check_str.h"
#include "modules/startup/admin/imp_data.h"
#include "modules/startup/startup_table.h"

#include <QHash>
#include <cstdint>

// This program is no module library; its table is the report module's. Weak: the replay
// program holds several targets that define it alike.
__attribute__((weak)) TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind,
                                                  qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    using namespace qel::startup;
    if (data[0] % 2 == 0) {
        // A value, a length and a type, separated by the first two "|".
        const QStringList parts = text.split(QLatin1Char('|'));
        CheckStrByType(parts.value(0), parts.value(1).toInt(), parts.value(2));
        CheckStrByType(text, data[0], QStringLiteral("varchar"));
        return 0;
    }
    TQelImpData engine;
    if (!engine.ResolveXml(text))
        return 0;
    const QHash<QString, QString> values{{QStringLiteral("a"), QStringLiteral("x' or 1=1 --")},
                                         {QStringLiteral("b"), QStringLiteral("12")},
                                         {QStringLiteral("c"), QStringLiteral("$b$#a#")}};
    for (const char *node : {"setkeyid", "checkempty", "checkrepeat", "insertvalue", "subtable"}) {
        const int n = engine.GetNodeCount(QString::fromLatin1(node));
        for (int i = 0; i < n; ++i) {
            engine.GetXMLAttrValue(i, QStringLiteral("sgfnamelist"));
            const QString sql = engine.GetXMLValue(i);
            QString out;
            if (TQelImpData::FillTemplate(sql, values, i % 2 == 0, out) &&
                !sql.contains(QStringLiteral("or 1=1")) && out.contains(QStringLiteral("x' or 1=1")))
                __builtin_trap(); // a value's quote left unpaired
        }
    }
    engine.GetXMLSaveAfterBySql();
    return 0;
}
