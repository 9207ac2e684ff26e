#pragma once
// TqelDiscount: one discount scheme (t_cli_discount with its rows in
// t_cli_discount_detail) loaded once, then asked for the factor of any bill line without
// further queries. A factor is the share of an amount still to be paid: 1 no discount,
// 0.85 fifteen per cent off. Factors are exact decimals in millionths (DiscountFactor), so
// a bill multiplies by the scheme's written digits and never by a binary fraction.
//
// Use: create, setDiscount(id) once, getDiscount per line, free. Main thread only; the
// queries go through the host's TCP client (GetAppPara()->ATCPClient).

#include <QString>
#include <QtGlobal>
#include <QVector>
#include <functional>

class TADOQuery;

// Kind of a bill line and of a scheme row.
enum TqelDisCountType { qelDisFree = 0, qelDisFeeClass = 1, qelDisDrug = 2, qelDisFeeDetail = 3 };

// A factor in millionths: 1000000 is 1.0.
struct DiscountFactor {
    qint64 millionths = 1000000;
    double toDouble() const { return double(millionths) / 1e6; }
    // Decimal text ("0.85", "1", ".5"), at most six decimals kept (the seventh rounds half
    // away from zero); nothing for anything else.
    static bool parse(const QString &text, DiscountFactor &out);
    // "0.85", "1": no trailing zeros.
    QString toText() const;
    bool operator==(const DiscountFactor &o) const { return millionths == o.millionths; }
};

struct TDiscount {
    QString RecipeId, FeeclassId, FeeId;
    double Rtamt = 0, Realamt = 0, Discount = 1.0;
    int level = 0;
    TqelDisCountType TypeFlag = qelDisFree;
    int Flag = 0;
    QString seqno;
    DiscountFactor factor; // Discount as an exact decimal
};
using TDiscountSeq = QVector<TDiscount>;

class TqelDiscount
{
public:
    // Runs a query into the given recordset; false when it failed. Unset: the host's
    // TCP client.
    using TOpen = std::function<bool(const QString &sql, TADOQuery *query)>;
    explicit TqelDiscount(TOpen open = {});

    // Loads the scheme of that id when it is in use (state 0) and valid at the server's
    // time; true when it was found and has at least one row. A disabled, expired, missing
    // or row-less scheme leaves the object answering 1.0. isUser has no effect.
    bool setDiscount(const QString &discountId, bool isUser = false);
    // The factor for one bill line.
    double getDiscount(const QString &feeClassid, const QString &feeId,
                       TqelDisCountType iType) const;
    DiscountFactor getDiscountFactor(const QString &feeClassid, const QString &feeId,
                                     TqelDisCountType iType) const;

    int m_type = -1;
    QString m_discountID, m_discountName;
    double m_discount = 1.0;
    DiscountFactor m_discountFactor;
    TDiscountSeq m_DiscountSeq;
    int m_LengthDiscount = 0;

private:
    void reset();
    TOpen m_open;
};
