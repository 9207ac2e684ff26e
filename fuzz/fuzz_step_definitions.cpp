// Step-report definitions and page SQL come from the database: reading their delimited
// lists and expanding " $getsubxml(" markers must end without a crash, stay within the
// expansion cap and keep the reader's own rules.
#include "modules/startup/reports/step_definitions.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace qel::startup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    QStringList items;
    if (ReadDelimited(text, QLatin1Char(','), items) && items.size() > text.size() + 1)
        abort();
    TStrResolve groups;
    groups.Init(text);
    QStringList group;
    for (int i = -1; i <= groups.GetSlCount() && i < 64; ++i)
        groups.GetSLByIndex(i, group);
    (void)SplitExact(text);

    // A built parameter text reads back as the items it was built from.
    const QString value = text.left(64);
    const QString built =
        AppendSelfVal(BuildTransferParams(QStringLiteral("a="), [&](const QString &) {
                          return value;
                      }),
                      value);
    QStringList back;
    SplitParamText(built, back);
    const QString sent = QString(value).remove(QChar(0)); // a NUL never travels
    if (!sent.isEmpty() && (back.size() != 2 || back[1] != QStringLiteral("SelfVal=") + sent))
        abort();
    (void)SameParamText(built, text);

    // Sub-templates: the id names the content, a fixed piece of the input, so that
    // expansions multiply; the output stays under the cap or the step fails empty.
    const QString piece = text.left(256);
    QString out;
    const bool ok = ResolveSubXml(text, [&](const QString &) { return piece; }, out);
    if (out.size() > TResSql::MaxExpandedSize || (!ok && !out.isEmpty()))
        abort();
    return 0;
}
