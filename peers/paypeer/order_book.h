#pragma once
// The peer's order book: one order per service, merchant and out_trade_no, with its amount,
// state and refunds. Every call is one step of a payment service's state machine; the
// services turn the outcomes into their replies. Thread-safe: the peer's thread changes it
// while tests read it.
//
// The payment code (auth_code) of a payment chooses how the payer and the service behave
// for that order (scenarioForAuthCode), so every money outcome can be provoked from the
// client's side.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace qel::paypeer
{

enum class PayService { WeChat, Alipay };

enum class TradeState { NotPay, UserPaying, Success, Closed, Revoked, Refund, PayError };
// WeChat's name of a state: "NOTPAY", "USERPAYING", "SUCCESS", "CLOSED", "REVOKED",
// "REFUND", "PAYERROR".
QString tradeStateName(TradeState state);

// How the payer and the service behave for one order.
struct Scenario {
    enum class Pay {
        Paid,           // charged at once
        Confirming,     // the payer still has to confirm (USERPAYING, 10003)
        CodeExpired,    // refused: the payment code expired
        NotEnough,      // refused: the payer's balance is too low
        SystemErrorPaid // answered with a system error although the payer was charged
    };
    enum class Delivery {
        Normal,
        Drop, // the connection closes halfway through the payment's reply
        Late  // the payment's reply comes after the peer's late-reply delay
    };
    Pay pay = Pay::Paid;
    // Confirming: the order is paid when this query of it arrives (1: the first); 0: never
    // (the order closes once unpaid orders expire).
    int paidAtQuery = 0;
    Delivery delivery = Delivery::Normal;
    // Reverses answered with a failure and "retry" before one goes through; -1: every one.
    int reverseFailures = 0;
    bool refundRefused = false;
    bool badSign = false;       // every reply about the order carries a wrong signature
    QByteArray contentEncoding; // every reply about the order: "gzip", "GZIP" or "deflate"
    QString name;               // for the log
};

// The scenario a payment code asks for. Codes "99" followed by two digits (the scenario)
// and an optional parameter digit N choose one; every other code pays at once:
//   9900   paid                           9907N  confirming; the first N reverses fail
//   9901N  confirming, paid at query N           with retry (9: every one)
//          (0: never)                     9908   paid; every refund refused
//   9902   refused: payment code expired  9909   paid; replies wrongly signed
//   9903   refused: balance too low       9910   paid; replies gzip-encoded
//   9904   system error, in fact paid     9911   paid; gzip-encoded, labelled "GZIP"
//   9905   paid; connection dropped       9912   paid; replies deflate-encoded
//   9906   paid; reply after the client's time-out
// Any digits may follow ("99051234..." is 9905), so a test can make codes of its own.
Scenario scenarioForAuthCode(const QString &authCode);

struct RefundRecord {
    QString outRefundNo; // empty for the refund of a reverse
    QString refundId;
    qint64 fee = 0; // fen
    QDateTime time;
    bool byReverse = false;
};

struct Order {
    PayService service = PayService::WeChat;
    QString merchant; // mch_id or app_id
    QString outTradeNo;
    QString transactionId; // the service's number (WeChat transaction_id, Alipay trade_no)
    qint64 amount = 0;     // fen
    TradeState state = TradeState::NotPay;
    int charges = 0; // times the payer was charged: 0 or 1
    QList<RefundRecord> refunds;
    int queries = 0;
    int reverses = 0;
    QDateTime created;
    QDateTime paidAt;
    Scenario scenario;
    qint64 refunded() const; // fen refunded so far, a reverse's refund included
};

// Names an order: by transaction id when given (and then out_trade_no, when also given,
// must be the same order), else by out_trade_no.
struct TradeRef {
    QString outTradeNo;
    QString transactionId;
};

enum class Outcome {
    // pay
    Paid,
    Confirming,
    CodeExpired,
    NotEnough,
    SystemError, // in fact paid
    AlreadyPaid,
    AlreadyClosed,
    AlreadyRevoked,
    AlreadyFailed,
    StillPaying,
    AmountMismatch, // a repeated out_trade_no with another amount
    // query and refund query
    Found,
    NotFound,
    RefundNotFound,
    // reverse
    Reversed,
    ReverseRetry,
    ReverseRefused, // refunds were made: the order can no longer be reversed
    // refund
    Refunded,
    RefundRepeated, // the same out_refund_no and fee again: nothing more refunded
    RefundMismatch, // the same out_refund_no with another fee
    TotalMismatch,  // the order amount named is not the order's
    OverAmount,     // refunds would pass the amount
    RefundRefused,
    NotRefundable // the order was never paid, or was closed or reversed
};

struct BookAnswer {
    Outcome outcome = Outcome::NotFound;
    bool created = false;        // pay: this call made the order
    Order order;                 // the order after the call (empty when not found)
    QList<RefundRecord> refunds; // refund: the refund made or repeated; refund query: those found
};

class OrderBook
{
public:
    // now: the clock (empty: the current time); unpaid orders close closeAfterSeconds after
    // they were made.
    explicit OrderBook(std::function<QDateTime()> now = {}, qint64 closeAfterSeconds = 300);

    BookAnswer pay(PayService service, const QString &merchant, const QString &outTradeNo,
                   qint64 amount, const QString &authCode);
    // A query counts towards a confirming payer's payment.
    BookAnswer query(PayService service, const QString &merchant, const TradeRef &ref);
    // Closes an unpaid order, or refunds a paid one in full; an unknown out_trade_no is
    // recorded as reversed, so a payment that arrives later cannot go through.
    BookAnswer reverse(PayService service, const QString &merchant, const TradeRef &ref);
    // totalFee: the order amount the caller names, checked when not negative.
    BookAnswer refund(PayService service, const QString &merchant, const TradeRef &ref,
                      const QString &outRefundNo, qint64 totalFee, qint64 refundFee);
    // The refunds of an order (ref), or those named by outRefundNo or refundId.
    BookAnswer refundQuery(PayService service, const QString &merchant, const TradeRef &ref,
                           const QString &outRefundNo, const QString &refundId);

    // Books an order paid before this peer started (a demo database's earlier payment): it
    // answers queries, refunds and reverses as one paid here. False when the order number or
    // the transaction id is taken, or the amount is not positive.
    bool bookPaid(PayService service, const QString &merchant, const QString &outTradeNo,
                  const QString &transactionId, qint64 amount);

    // Inspection (tests): the order as it stands now.
    std::optional<Order> order(PayService service, const QString &merchant,
                               const QString &outTradeNo) const;
    QList<Order> orders() const;
    QDateTime now() const;

private:
    using Key = std::tuple<int, QString, QString>; // service, merchant, out_trade_no
    Order *find(PayService service, const QString &merchant, const TradeRef &ref);
    void expire(Order &o) const;
    QString newNumber(PayService service, bool refund);

    mutable QMutex m_lock;
    std::function<QDateTime()> m_now;
    qint64 m_closeAfterSeconds;
    std::map<Key, Order> m_orders;
    quint64 m_sequence = 0;
    QString m_startTag; // keeps numbers of a restarted peer apart from the last run's
};

} // namespace qel::paypeer
