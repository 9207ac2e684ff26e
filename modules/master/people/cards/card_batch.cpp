/*
 * Turns the batch dialog's prefix, start and end texts into checked card numbers and into the SQL
 * that saves them. CheckBatch decides whether a batch may be made. BatchNumbers runs the same
 * checks before it builds numbers with BatchCount and BatchNumber, so a refused batch yields no
 * numbers. DuplicateCheckSql and BatchInserts both take the finished list of numbers; the inserts
 * repeat one shared values tail after each number and split the rows into statements of at most
 * kChunkSize.
 */
#include "modules/master/people/cards/card_batch.h"

#include "core/text/text_utils.h"
#include "platform/vcl/sysutils.h"

#include <optional>

namespace qel::people::cards
{

namespace
{
// Reads trimmed text as a signed 64-bit integer. Empty text, text that is not a number and text
// out of range give no value rather than 0, so the caller can refuse it.
std::optional<qint64> cardBatchInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

qint64 BatchCount(const QString &start, const QString &end)
{
    // Both ends are widened to 64 bits before subtracting, so the count cannot overflow: "8" to
    // "12" gives 12 − 8 + 1 = 5.
    return qint64(StrToIntDef(end.trimmed(), 0)) - qint64(StrToIntDef(start.trimmed(), 0)) + 1;
}

QList<TBatchError> CheckBatch(const QString &prefix, const QString &start, const QString &end,
                              const QString &typeId, qint64 limit)
{
    QList<TBatchError> errors;
    if (prefix.trimmed().isEmpty())
        errors.append({TBatchField::Prefix, QStringLiteral("卡号头不可为空")});
    if (start.trimmed().isEmpty())
        errors.append({TBatchField::Start, QStringLiteral("起始序号不可为空")});
    if (end.trimmed().isEmpty())
        errors.append({TBatchField::End, QStringLiteral("结束序号不可为空")});
    if (typeId.trimmed().isEmpty())
        errors.append({TBatchField::Type, QStringLiteral("会员类型不可为空")});
    // Without both ends the comparisons below mean nothing, so only the empty-field errors are
    // returned.
    if (start.trimmed().isEmpty() || end.trimmed().isEmpty())
        return errors;
    // Only the first of these three checks that fails is reported. The batch dialog matches the
    // length error's text word for word to move focus, so that text must change in both places.
    if (end.trimmed().size() < start.trimmed().size())
        errors.append({TBatchField::End, QStringLiteral("结束序号不能大于开始序号长度")});
    else if (StrToIntDef(start.trimmed(), 0) >= StrToIntDef(end.trimmed(), 0))
        errors.append({TBatchField::End, QStringLiteral("结束序号必须大于开始序号")});
    else if (BatchCount(start, end) > limit)
        errors.append({TBatchField::End, QStringLiteral("一批最多制卡") + QString::number(limit) +
                                             QStringLiteral("张")});
    return errors;
}

// With prefix "K", start "8", end "12" and i = 1, n is 9 and width is 2, so "9" is padded to "09"
// and the result is "K09". For a negative n the sign takes one place of the width and goes between
// the prefix and the digits.
QString BatchNumber(const QString &prefix, const QString &start, const QString &end, qint64 i)
{
    const qint64 n = qint64(StrToIntDef(start.trimmed(), 0)) + i;
    const int width = int(end.trimmed().size());
    QString digits = QString::number(n < 0 ? -n : n);
    if (digits.size() < width - (n < 0 ? 1 : 0))
        digits = QString(width - (n < 0 ? 1 : 0) - digits.size(), QLatin1Char('0')) + digits;
    return prefix + (n < 0 ? QStringLiteral("-") : QString()) + digits;
}

QStringList BatchNumbers(const QString &prefix, const QString &start, const QString &end,
                         qint64 limit)
{
    // The checks come first: a refused batch builds no number at all.
    if (!CheckBatch(QStringLiteral("-"), start, end, QStringLiteral("1"), limit).isEmpty())
        return {};
    const qint64 n = BatchCount(start, end);
    QStringList out;
    out.reserve(qsizetype(n));
    for (qint64 i = 0; i < n; ++i)
        out << BatchNumber(prefix, start, end, i);
    return out;
}

// The per-card gift is multiplied by the count before rounding: 5 cards at 10.00 show 50.00.
QString BatchSummary(qint64 count, const Currency &gift)
{
    return QStringLiteral("共生成") + QString::number(count) + QStringLiteral("张卡，赠送金额：") +
           (gift * count).toFixed(2);
}

// Each number and the class enter as quoted literals. The caller passes at most kChunkSize numbers
// per call, which keeps the in list bounded.
QString DuplicateCheckSql(const QString &cardClass, const QStringList &numbers)
{
    QStringList quoted;
    quoted.reserve(numbers.size());
    for (const QString &n : numbers)
        quoted << SqlQuoted(n);
    return QStringLiteral("select cardno from T_Bas_Card where  cardclassid=") +
           SqlQuoted(cardClass) + QStringLiteral(" and cardno in (") +
           quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList BatchInserts(const QStringList &numbers, const TCardValues &v)
{
    const std::optional<qint64> type = cardBatchInteger(v.typeId);
    const std::optional<qint64> group = cardBatchInteger(v.groupNo);
    // A type or batch key that is not an integer makes the whole batch fail with an empty list,
    // which the caller treats as nothing to save.
    if (!type || !group)
        return {};
    QStringList columns{QStringLiteral("cardno")};
    QStringList values;
    const auto add = [&](const char *column, const QString &literal) {
        columns << QLatin1String(column);
        values << literal;
    };
    // Text that trims to empty is left out of both the column list and the values, so the two
    // lists stay in step.
    const auto addText = [&](const char *column, const QString &text) {
        if (!text.trimmed().isEmpty())
            add(column, SqlQuoted(text.trimmed()));
    };
    add("typeid", SqlQuoted(QString::number(*type)));
    const QString gift = SqlQuoted(v.gift.toString());
    add("amount", gift);
    add("cashmt", QStringLiteral("'0'"));
    add("disamt", gift);
    addText("salemanid", v.salemanId);
    addText("areaid", v.areaId);
    addText("organizerid", v.organizerId);
    addText("opterid", v.opterId);
    add("groupno", SqlQuoted(QString::number(*group)));
    addText("CardClassID", v.cardClass);
    add("selfflag", v.selfFlag ? QStringLiteral("'1'") : QStringLiteral("'0'"));
    add("validity", v.validity ? QStringLiteral("'1'") : QStringLiteral("'0'"));
    add("startdate", v.validity ? SqlQuoted(v.startDate) : QStringLiteral("null"));
    add("enddate", v.validity ? SqlQuoted(v.endDate) : QStringLiteral("null"));
    // Any limit type other than 1 or 2 is stored as 0. Only types 1 and 2 add their limit column,
    // a count or an amount.
    const int limitType = v.limitType == 1 || v.limitType == 2 ? v.limitType : 0;
    add("limitType", SqlQuoted(QString::number(limitType)));
    if (limitType == 1)
        add("MaxDisTimeS", SqlQuoted(QString::number(v.limitValue)));
    else if (limitType == 2)
        add("MaxDisAmt", SqlQuoted(QString::number(v.limitValue)));
    // Every row shares these values: rest closes a row after its quoted number, so each row reads
    // ('number',values...).
    const QString rest = QStringLiteral(",") + values.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("insert into T_Bas_Card(") +
                         columns.join(QLatin1Char(',')) + QStringLiteral(") values ");
    QStringList out;
    // Rows go into statements of at most kChunkSize, so 1200 numbers give three inserts of 500,
    // 500 and 200 rows. An empty list gives no statements.
    for (qsizetype at = 0; at < numbers.size(); at += kChunkSize) {
        QString sql = head;
        const qsizetype stop = std::min<qsizetype>(numbers.size(), at + kChunkSize);
        for (qsizetype i = at; i < stop; ++i) {
            if (i > at)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + SqlQuoted(numbers.at(i)) + rest;
        }
        out << sql;
    }
    return out;
}

} // namespace qel::people::cards
