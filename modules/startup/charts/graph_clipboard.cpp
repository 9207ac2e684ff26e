#include "modules/startup/charts/graph_clipboard.h"

#include <algorithm>

bool ReadClipboardAreas(const QByteArray &block, std::vector<TSelectArea> &out, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    out.clear();
    if (block.isEmpty() || block.size() % kSelectAreaSize != 0)
        return fail(
            QStringLiteral("%1 bytes are no whole number of area records").arg(block.size()));
    const qsizetype count = block.size() / kSelectAreaSize;
    if (count > kMaxClipboardAreas)
        return fail(QStringLiteral("%1 area records are more than a paste takes").arg(count));
    out.reserve(size_t(count));
    constexpr qint32 kLimit = 1 << 30;
    for (qsizetype i = 0; i < count; ++i) {
        TSelectArea a = DefaultArea();
        DecodeRecord(block.constData() + i * kSelectAreaSize, kSelectAreaSize, a);
        if (a.SelectType != stGraph && a.SelectType != stPoint)
            a.SelectType = stData;
        a.RowCount = 1;
        a.ColCount = 1;
        for (qint32 *edge : {&a.rRect.Left, &a.rRect.Top, &a.rRect.Right, &a.rRect.Bottom})
            *edge = std::clamp(*edge, -kLimit, kLimit);
        BoundAreaLooks(a);
        out.push_back(std::move(a));
    }
    return true;
}

QByteArray WriteClipboardAreas(const std::vector<const TSelectArea *> &areas)
{
    QByteArray block;
    block.reserve(qsizetype(areas.size()) * kSelectAreaSize);
    for (const TSelectArea *a : areas)
        block += EncodeRecord(*a);
    return block;
}
