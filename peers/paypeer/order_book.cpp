/*
 * Keeps the peer's orders in memory, keyed by service, merchant and out_trade_no, and plays each
 * order through a scenario chosen from its payment code. pay creates an order or reports on an
 * existing one, and query can move a confirming order to paid. reverse and refund change the state
 * and append refund records, while refundQuery, order and orders read them back. Each book call
 * that touches orders takes m_lock and goes through find or expire. Unpaid orders therefore read
 * as closed once older than closeAfterSeconds. Callers always receive copies of orders.
 */
#include "peers/paypeer/order_book.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace qel::paypeer
{

QString tradeStateName(TradeState state)
{
    switch (state) {
    case TradeState::NotPay:
        return QStringLiteral("NOTPAY");
    case TradeState::UserPaying:
        return QStringLiteral("USERPAYING");
    case TradeState::Success:
        return QStringLiteral("SUCCESS");
    case TradeState::Closed:
        return QStringLiteral("CLOSED");
    case TradeState::Revoked:
        return QStringLiteral("REVOKED");
    case TradeState::Refund:
        return QStringLiteral("REFUND");
    case TradeState::PayError:
        return QStringLiteral("PAYERROR");
    }
    return {};
}

// A code that does not start with 99, is shorter than four characters, or has no number in its
// third and fourth characters gives the plain paid scenario. Otherwise those two digits pick the
// case, and a digit in fifth place, if any, sets n (default 1). For example, "99013" confirms and
// pays at the third query, "9907" fails one reverse, and "99079" makes every reverse fail (-1).
// Other numbers stay plain paid.
Scenario scenarioForAuthCode(const QString &authCode)
{
    Scenario s;
    s.name = QStringLiteral("paid");
    if (authCode.size() < 4 || !authCode.startsWith(QLatin1String("99")))
        return s;
    bool ok = false;
    const int number = authCode.mid(2, 2).toInt(&ok);
    if (!ok)
        return s;
    const QChar p = authCode.size() > 4 ? authCode.at(4) : QChar();
    const int n = p.isDigit() ? p.digitValue() : 1;
    switch (number) {
    case 1:
        s.pay = Scenario::Pay::Confirming;
        s.paidAtQuery = n;
        s.name = QStringLiteral("confirming, paid at query %1").arg(n);
        break;
    case 2:
        s.pay = Scenario::Pay::CodeExpired;
        s.name = QStringLiteral("refused, code expired");
        break;
    case 3:
        s.pay = Scenario::Pay::NotEnough;
        s.name = QStringLiteral("refused, balance too low");
        break;
    case 4:
        s.pay = Scenario::Pay::SystemErrorPaid;
        s.name = QStringLiteral("system error, paid");
        break;
    case 5:
        s.delivery = Scenario::Delivery::Drop;
        s.name = QStringLiteral("paid, connection dropped");
        break;
    case 6:
        s.delivery = Scenario::Delivery::Late;
        s.name = QStringLiteral("paid, late reply");
        break;
    case 7:
        s.pay = Scenario::Pay::Confirming;
        s.reverseFailures = n == 9 ? -1 : n;
        s.name = QStringLiteral("confirming, reverse fails %1 times").arg(n);
        break;
    case 8:
        s.refundRefused = true;
        s.name = QStringLiteral("paid, refunds refused");
        break;
    case 9:
        s.badSign = true;
        s.name = QStringLiteral("paid, wrong signatures");
        break;
    case 10:
        s.contentEncoding = "gzip";
        break;
    case 11:
        s.contentEncoding = "GZIP";
        break;
    case 12:
        s.contentEncoding = "deflate";
        break;
    default:
        break;
    }
    // Cases 10 to 12 change only how replies are encoded, and their label is built here, for
    // example "paid, gzip replies".
    if (!s.contentEncoding.isEmpty())
        s.name = QStringLiteral("paid, %1 replies").arg(QString::fromLatin1(s.contentEncoding));
    return s;
}

// The sum includes the whole-amount records that reverse adds.
qint64 Order::refunded() const
{
    qint64 sum = 0;
    for (const RefundRecord &r : refunds)
        sum += r.fee;
    return sum;
}

// The start tag is a random number below one million, zero-padded to six digits (42 becomes
// 000042). It puts a per-run part into every number newNumber makes.
OrderBook::OrderBook(std::function<QDateTime()> now, qint64 closeAfterSeconds)
    : m_now(std::move(now)), m_closeAfterSeconds(closeAfterSeconds),
      m_startTag(QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10,
                                          QLatin1Char('0')))
{
}

// An injected clock lets the caller drive time; without one, the local current time is used.
QDateTime OrderBook::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

// Expiry happens on lookup, not on a timer. An unpaid or still-paying order whose age reaches
// closeAfterSeconds turns Closed. With 300, an order made at 12:00:00 reads as Closed from
// 12:05:00 on.
void OrderBook::expire(Order &o) const
{
    if ((o.state == TradeState::NotPay || o.state == TradeState::UserPaying) &&
        o.created.secsTo(now()) >= m_closeAfterSeconds)
        o.state = TradeState::Closed;
}

// m_sequence is shared by both services and by refunds. Its callers (pay, reverse and refund) all
// hold m_lock, so the increment is not raced.
QString OrderBook::newNumber(PayService service, bool refund)
{
    // 28 digits: a service prefix, the day, the peer's start tag and a sequence number.
    const QString prefix = service == PayService::WeChat
                               ? (refund ? QStringLiteral("50300") : QStringLiteral("42000"))
                               : (refund ? QStringLiteral("20880") : QStringLiteral("22001"));
    return prefix + now().toString(QStringLiteral("yyyyMMdd")) + m_startTag +
           QStringLiteral("%1").arg(++m_sequence, 9, 10, QLatin1Char('0'));
}

// A transaction id has no index, so it is found by scanning all orders. When both ids are given,
// they must name the same order, or nothing is found. With only out_trade_no, this is a direct map
// lookup, and an empty ref finds nothing. The order is expired before it is returned.
Order *OrderBook::find(PayService service, const QString &merchant, const TradeRef &ref)
{
    Order *found = nullptr;
    if (!ref.transactionId.isEmpty()) {
        for (auto &[key, o] : m_orders) {
            if (o.service == service && o.merchant == merchant &&
                o.transactionId == ref.transactionId) {
                found = &o;
                break;
            }
        }
        if (found && !ref.outTradeNo.isEmpty() && found->outTradeNo != ref.outTradeNo)
            found = nullptr;
    } else if (!ref.outTradeNo.isEmpty()) {
        auto it = m_orders.find(Key(static_cast<int>(service), merchant, ref.outTradeNo));
        if (it != m_orders.end())
            found = &it->second;
    }
    if (found)
        expire(*found);
    return found;
}

BookAnswer OrderBook::pay(PayService service, const QString &merchant, const QString &outTradeNo,
                          qint64 amount, const QString &authCode)
{
    QMutexLocker lock(&m_lock);
    BookAnswer a;
    if (Order *o = find(service, merchant, {outTradeNo, {}})) {
        // A repeated order number never charges again: it answers the order's state.
        // A reverse's record of an unknown order has no amount (0) to compare.
        if (o->amount != 0 && o->amount != amount)
            a.outcome = Outcome::AmountMismatch;
        else if (o->state == TradeState::Success || o->state == TradeState::Refund)
            a.outcome = Outcome::AlreadyPaid;
        else if (o->state == TradeState::Closed)
            a.outcome = Outcome::AlreadyClosed;
        else if (o->state == TradeState::Revoked)
            a.outcome = Outcome::AlreadyRevoked;
        else if (o->state == TradeState::PayError)
            a.outcome = Outcome::AlreadyFailed;
        else
            a.outcome = Outcome::StillPaying;
        a.order = *o;
        return a;
    }
    // A new order takes its state from the scenario. Paid and SystemErrorPaid both charge at once,
    // the latter reported as a system error. Confirming waits in USERPAYING, and the two refusals
    // end in PAYERROR.
    Order o;
    o.service = service;
    o.merchant = merchant;
    o.outTradeNo = outTradeNo;
    o.amount = amount;
    o.created = now();
    o.scenario = scenarioForAuthCode(authCode);
    // Refused orders get a transaction id as well.
    o.transactionId = newNumber(service, false);
    switch (o.scenario.pay) {
    case Scenario::Pay::Paid:
    case Scenario::Pay::SystemErrorPaid:
        o.state = TradeState::Success;
        o.charges = 1;
        o.paidAt = o.created;
        a.outcome = o.scenario.pay == Scenario::Pay::Paid ? Outcome::Paid : Outcome::SystemError;
        break;
    case Scenario::Pay::Confirming:
        o.state = TradeState::UserPaying;
        a.outcome = Outcome::Confirming;
        break;
    case Scenario::Pay::CodeExpired:
    case Scenario::Pay::NotEnough:
        o.state = TradeState::PayError;
        a.outcome = o.scenario.pay == Scenario::Pay::CodeExpired ? Outcome::CodeExpired
                                                                 : Outcome::NotEnough;
        break;
    }
    a.order = o;
    a.created = true;
    // emplace cannot meet an existing key here, because find has just looked up this exact key and
    // found nothing.
    m_orders.emplace(Key(static_cast<int>(service), merchant, outTradeNo), o);
    return a;
}

bool OrderBook::bookPaid(PayService service, const QString &merchant, const QString &outTradeNo,
                         const QString &transactionId, qint64 amount)
{
    QMutexLocker lock(&m_lock);
    // Both the out_trade_no and the transaction id must be new for this service and merchant, so
    // the booked order can later be found by either.
    if (outTradeNo.isEmpty() || transactionId.isEmpty() || amount <= 0 ||
        find(service, merchant, {outTradeNo, {}}) || find(service, merchant, {{}, transactionId}))
        return false;
    Order o;
    o.service = service;
    o.merchant = merchant;
    o.outTradeNo = outTradeNo;
    o.transactionId = transactionId;
    o.amount = amount;
    o.state = TradeState::Success;
    o.charges = 1;
    o.created = o.paidAt = now();
    // An empty code gives the plain paid scenario, so a booked order reverses and refunds with no
    // scripted failures.
    o.scenario = scenarioForAuthCode(QString());
    m_orders.emplace(Key(static_cast<int>(service), merchant, outTradeNo), o);
    return true;
}

BookAnswer OrderBook::query(PayService service, const QString &merchant, const TradeRef &ref)
{
    QMutexLocker lock(&m_lock);
    BookAnswer a;
    Order *o = find(service, merchant, ref);
    if (!o)
        return a;
    // find has already applied expiry, so an order that timed out stays Closed. Every query
    // counts: with paidAtQuery 3, the first two queries still see USERPAYING and the third pays
    // the order, setting paidAt to that moment. A paidAtQuery of 0 or less never pays here.
    ++o->queries;
    if (o->state == TradeState::UserPaying && o->scenario.paidAtQuery > 0 &&
        o->queries >= o->scenario.paidAtQuery) {
        o->state = TradeState::Success;
        o->charges = 1;
        o->paidAt = now();
    }
    a.outcome = Outcome::Found;
    a.order = *o;
    return a;
}

BookAnswer OrderBook::reverse(PayService service, const QString &merchant, const TradeRef &ref)
{
    QMutexLocker lock(&m_lock);
    BookAnswer a;
    Order *o = find(service, merchant, ref);
    if (!o) {
        // Reversing an unknown order by out_trade_no leaves a Revoked record with amount 0. A
        // later pay with that number then answers AlreadyRevoked instead of charging. Reversing by
        // transaction id, or with no id at all, just returns the default answer.
        if (!ref.transactionId.isEmpty() || ref.outTradeNo.isEmpty())
            return a;
        Order tomb;
        tomb.service = service;
        tomb.merchant = merchant;
        tomb.outTradeNo = ref.outTradeNo;
        tomb.state = TradeState::Revoked;
        tomb.created = now();
        tomb.reverses = 1;
        o = &m_orders.emplace(Key(static_cast<int>(service), merchant, ref.outTradeNo), tomb)
                 .first->second;
        a.outcome = Outcome::Reversed;
        a.order = *o;
        return a;
    }
    // Tests run in this order. A refunded order refuses the reverse. A live order whose scenario
    // still has failures answers retry: a positive count is counted down, while -1 never is. With
    // reverseFailures 2, the answers are retry, retry, then reversed. Revoked or Closed orders
    // answer Reversed again without changing.
    ++o->reverses;
    if (o->state == TradeState::Refund) {
        a.outcome = Outcome::ReverseRefused;
    } else if (o->state != TradeState::Revoked && o->state != TradeState::Closed &&
               o->scenario.reverseFailures != 0) {
        if (o->scenario.reverseFailures > 0)
            --o->scenario.reverseFailures;
        a.outcome = Outcome::ReverseRetry;
    } else {
        // A charged order gets a refund record of its whole amount, marked byReverse. refund and
        // refundQuery skip such records when they match refund numbers.
        if (o->state == TradeState::Success) {
            RefundRecord r;
            r.refundId = newNumber(service, true);
            r.fee = o->amount;
            r.time = now();
            r.byReverse = true;
            o->refunds.append(r);
        }
        if (o->state != TradeState::Closed)
            o->state = TradeState::Revoked;
        a.outcome = Outcome::Reversed;
    }
    a.order = *o;
    return a;
}

BookAnswer OrderBook::refund(PayService service, const QString &merchant, const TradeRef &ref,
                             const QString &outRefundNo, qint64 totalFee, qint64 refundFee)
{
    QMutexLocker lock(&m_lock);
    BookAnswer a;
    Order *o = find(service, merchant, ref);
    if (!o)
        return a;
    a.order = *o;
    // A repeated out_refund_no answers from its existing record: the same fee is a repeat, a
    // different fee a mismatch. This runs before the state tests, so a repeat still answers after
    // the order is fully refunded.
    for (const RefundRecord &r : o->refunds) {
        if (!r.byReverse && r.outRefundNo == outRefundNo) {
            a.outcome = r.fee == refundFee ? Outcome::RefundRepeated : Outcome::RefundMismatch;
            a.refunds = {r};
            return a;
        }
    }
    // The first failing check wins, and an outcome still at its default means all checks passed. A
    // negative totalFee skips the total test. With amount 100 and 60 refunded, a refundFee of 50
    // is OverAmount, while 40 passes.
    if (o->state != TradeState::Success && o->state != TradeState::Refund)
        a.outcome = Outcome::NotRefundable;
    else if (totalFee >= 0 && totalFee != o->amount)
        a.outcome = Outcome::TotalMismatch;
    else if (refundFee > o->amount - o->refunded())
        a.outcome = Outcome::OverAmount;
    else if (o->scenario.refundRefused)
        a.outcome = Outcome::RefundRefused;
    if (a.outcome != Outcome::NotFound)
        return a;
    RefundRecord r;
    r.outRefundNo = outRefundNo;
    r.refundId = newNumber(service, true);
    r.fee = refundFee;
    r.time = now();
    o->refunds.append(r);
    // The state is REFUND even when only part of the amount has been refunded.
    o->state = TradeState::Refund;
    a.outcome = Outcome::Refunded;
    a.order = *o;
    a.refunds = {r};
    return a;
}

BookAnswer OrderBook::refundQuery(PayService service, const QString &merchant, const TradeRef &ref,
                                  const QString &outRefundNo, const QString &refundId)
{
    QMutexLocker lock(&m_lock);
    BookAnswer a;
    auto named = [&](const RefundRecord &r) {
        return !r.byReverse && (outRefundNo.isEmpty() || r.outRefundNo == outRefundNo) &&
               (refundId.isEmpty() || r.refundId == refundId);
    };
    Order *o = nullptr;
    // With an order reference, only that order is searched, and with no refund ids every merchant
    // refund of it is listed. Without a reference, the scan takes the first order of this merchant
    // that holds a named refund. With neither, the default answer is returned.
    if (!ref.outTradeNo.isEmpty() || !ref.transactionId.isEmpty()) {
        o = find(service, merchant, ref);
    } else if (!outRefundNo.isEmpty() || !refundId.isEmpty()) {
        for (auto &[key, candidate] : m_orders) {
            if (candidate.service != service || candidate.merchant != merchant)
                continue;
            for (const RefundRecord &r : candidate.refunds)
                if (named(r))
                    o = &candidate;
            if (o)
                break;
        }
        if (!o)
            a.outcome = Outcome::RefundNotFound;
    }
    if (!o)
        return a;
    a.order = *o;
    for (const RefundRecord &r : o->refunds)
        if (named(r))
            a.refunds.append(r);
    a.outcome = a.refunds.isEmpty() ? Outcome::RefundNotFound : Outcome::Found;
    return a;
}

// A direct key lookup by out_trade_no. Expiry is applied to the returned copy only, so the stored
// order is left as it was.
std::optional<Order> OrderBook::order(PayService service, const QString &merchant,
                                      const QString &outTradeNo) const
{
    QMutexLocker lock(&m_lock);
    auto it = m_orders.find(Key(static_cast<int>(service), merchant, outTradeNo));
    if (it == m_orders.end())
        return std::nullopt;
    Order o = it->second;
    expire(o);
    return o;
}

// Copies come in the map's key order, each with expiry applied to the copy only.
QList<Order> OrderBook::orders() const
{
    QMutexLocker lock(&m_lock);
    QList<Order> all;
    for (const auto &[key, o] : m_orders) {
        all.append(o);
        expire(all.last());
    }
    return all;
}

} // namespace qel::paypeer
