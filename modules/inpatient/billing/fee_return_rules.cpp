#include "modules/inpatient/billing/fee_return_rules.h"

#include <QDateTime>

namespace qel::inpatient
{

namespace
{
constexpr ExactDec kMinReturnQt = kDecOne / 1000; // 0.001
} // namespace

QString ReturnItemKey(const QStringList &parts)
{
    return parts.join(QLatin1Char('_')).toLower();
}

QString ReturnLineKey(const QString &itemid, const QString &type, const QString &feeclassid,
                      const QString &unit, const QString &packingratio, const QString &uprice,
                      const QString &discount)
{
    const auto num = [](const QString &t) {
        const auto v = ParseDec(t);
        return v ? DecText(*v, 4) : t.trimmed();
    };
    return ReturnItemKey({itemid.trimmed(), type.trimmed(), feeclassid.trimmed(), unit.trimmed(),
                          num(packingratio), num(uprice), num(discount)});
}

QString ReturnMatchText(ReturnMatchFault fault)
{
    switch (fault) {
    case ReturnMatchFault::NotFound:
        return QStringLiteral("找不到该项目,可能已被他人退过或者中途结算过");
    case ReturnMatchFault::Exceeds:
        return QStringLiteral("该项目数量己超过可退数,可能已被他人退过引起的");
    case ReturnMatchFault::None:
        break;
    }
    return {};
}

TReturnableIndex::TReturnableIndex(QList<ReturnableLine> lines, bool byItemKey)
    : m_lines(std::move(lines))
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const ReturnableLine &l = m_lines.at(i);
        m_byKey[byItemKey ? l.itemKey.toLower() : l.id.toLower()].append(i);
    }
}

QList<ReturnMatchError> TReturnableIndex::Match(const QList<ReturnRequest> &requests)
{
    QList<ReturnMatchError> errors;
    for (const ReturnRequest &req : requests) {
        if (req.qt < kMinReturnQt)
            continue;
        ExactDec rest = req.qt;
        bool matched = false;
        const auto found = m_byKey.constFind(req.key.toLower());
        if (found != m_byKey.constEnd()) {
            for (int i : *found) {
                if (rest <= 0)
                    break;
                matched = true;
                ReturnableLine &line = m_lines[i];
                const ExactDec left = line.canReturn - line.taken;
                if (left <= 0)
                    continue;
                const ExactDec t = std::min(rest, left);
                if (line.taken == 0)
                    line.seqno = m_nextSeq++;
                line.taken += t;
                rest -= t;
            }
        }
        if (rest > 0)
            errors.append({req.row, matched ? ReturnMatchFault::Exceeds
                                            : ReturnMatchFault::NotFound});
    }
    return errors;
}

ReturnAmounts ReturnLineAmounts(ExactDec q, ExactDec uprice, const QString &discount)
{
    ReturnAmounts a;
    const std::optional<ExactDec> d = ParseDec(discount);
    const ExactDec factor = d ? *d : kDecOne;
    const ExactDec rt = RoundDec(MulDec(q, uprice), 2);
    const ExactDec real = RoundDec(MulDec(factor, MulDec(q, uprice)), 2);
    a.qt = DecText(-q, 2);
    a.returnqt = DecText(q, 2);
    a.rtamt = QStringLiteral("-") + DecText(rt, 2);
    a.realamt = QStringLiteral("-") + DecText(real, 2);
    a.discount = d ? discount.trimmed() : QStringLiteral("1.0000");
    a.disamt = DecText(real - rt, 2);
    return a;
}

bool DepositAllows(const DepositState &deposit, ExactDec amount, DepositDecision decision,
                   const std::function<bool()> &ask, const std::function<void()> &refuse)
{
    if (!deposit.known)
        return true;
    if (deposit.usable - amount - deposit.alert + kMinReturnQt >= 0)
        return true;
    if (deposit.mode == 1) {
        if (decision == DepositDecision::Ask)
            return ask ? ask() : true;
        return decision != DepositDecision::Skip;
    }
    if (deposit.mode == 2) {
        if (decision == DepositDecision::Skip)
            return false;
        if (refuse)
            refuse();
        return false;
    }
    return true;
}

QString MissedDayText(const QString &text)
{
    const QString t = text.trimmed();
    const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {};
    const QString rest = t.mid(10).trimmed();
    if (!rest.isEmpty() && !QTime::fromString(rest.left(8), QStringLiteral("HH:mm:ss")).isValid()
        && !QTime::fromString(rest.left(5), QStringLiteral("HH:mm")).isValid())
        return {};
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace qel::inpatient
