#pragma once
// Numbers and statements of a batch of member cards, apart from the dialog that makes it.
//
// A batch is a prefix and a run of sequence numbers: card i is the prefix followed by
// start + i padded with zeros to the length of the end text as typed ("8" to "12" make
// "08" to "12"). Start and end read as 32-bit integers; text that is not one reads as 0.
//
// Saving checks every chunk of at most 500 numbers for cards of the same class first, then
// writes all cards in one transaction, so a batch is made whole or not at all. Card numbers
// and the prefix enter SQL only as quoted literals, the class too; the member type, the
// batch key and the limit values only as parsed integers.

#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qel::people::cards
{

constexpr int kChunkSize = 500;
constexpr qint64 kDefaultBatchLimit = 100000;

// The editor a batch check refers to.
enum class TBatchField { Prefix, Start, End, Type };

struct TBatchError {
    TBatchField field;
    QString text;
    bool operator==(const TBatchError &) const = default;
};

// The checks of the batch dialog, in their order: empty prefix, start, end and member type;
// an end text shorter than the start text; start not below end; more cards than `limit`.
QList<TBatchError> CheckBatch(const QString &prefix, const QString &start, const QString &end,
                              const QString &typeId, qint64 limit = kDefaultBatchLimit);

// end − start + 1 (may be 0 or negative for a batch the checks refuse).
qint64 BatchCount(const QString &start, const QString &end);
// Card i of the batch (0 ≤ i < BatchCount).
QString BatchNumber(const QString &prefix, const QString &start, const QString &end, qint64 i);
// Every number of a batch the checks accept; empty for one they refuse.
QStringList BatchNumbers(const QString &prefix, const QString &start, const QString &end,
                         qint64 limit = kDefaultBatchLimit);

// "共生成<n>张卡，赠送金额：<gift × n, two decimals>".
QString BatchSummary(qint64 count, const Currency &gift);

// "select cardno from T_Bas_Card where  cardclassid='<class>' and cardno in ('a','b',...)".
QString DuplicateCheckSql(const QString &cardClass, const QStringList &numbers);

// What every card of a batch carries besides its number.
struct TCardValues {
    QString typeId;        // member type level id (parsed)
    Currency gift;         // amount and disamt; cashmt is 0
    QString salemanId, areaId, organizerId, opterId;
    QString groupNo;       // the batch key (parsed)
    QString cardClass;
    bool selfFlag = false;
    bool validity = false;
    QString startDate, endDate; // "yyyy-MM-dd HH:mm:ss", used when validity is set
    int limitType = 0;     // 0 none, 1 count, 2 amount
    qint64 limitValue = 0;
};

// One multi-row insert per chunk of numbers; empty when the member type or the key is no
// integer. Values that are empty are left out of the insert.
QStringList BatchInserts(const QStringList &numbers, const TCardValues &v);

} // namespace qel::people::cards
