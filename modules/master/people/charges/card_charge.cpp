/*
 * Builds the statements that charge the visit card and the record book, and a few helpers the two
 * charging dialogs share. ReadChargeItems turns the fee dictionary rows of the ticked boxes into
 * items, and ChargeFee sums them. AddChargeStatements takes the receipt and payment keys into the
 * input, then ChargeRowStatements writes the payment, recipe, detail and receipt inserts through
 * the small CcInsert builder. After those rows it queues the receipt numbering and the receipt
 * procedure onto the caller's list. The keys must be set before the rows are built, because every
 * row refers to them.
 */
#include "modules/master/people/charges/card_charge.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QDateTime>
#include <QLabel>

namespace qel::people
{

namespace
{
// Builds one insert; empty when the builder refuses a value.
class CcInsert
{
public:
    explicit CcInsert(const QString &table) { m_res.setTable(table, QString(), true); }
    // Returns itself, so one insert is written as a chain of column calls that ends in sql().
    CcInsert &text(const char *column, const QString &value)
    {
        m_res.AddParam(QString::fromLatin1(column), value, qelStrQuoted);
        return *this;
    }
    // Numbers the code composed (keys, money, counts) stand bare.
    CcInsert &number(const char *column, const QString &value)
    {
        m_res.AddParam(QString::fromLatin1(column), value, qelStrBare);
        return *this;
    }
    // Called once, after the last column; an empty result is what ChargeRowStatements looks for to
    // drop the whole charge.
    QString sql() { return m_res.getInsert(false); }

private:
    TResSql m_res;
};

// Keys enter the SQL as plain decimal text, e.g. 4711 becomes "4711".
QString ccKey(qint64 key)
{
    return QString::number(key);
}
} // namespace

// Picks the fee item ids from the two boxes: the visit card alone gives "1", the record book alone
// "2", both "1,2". Neither gives an empty text, so ReadChargeItems returns no list without
// querying.
QString ChargeItemsSql(bool visitCard, bool recordBook)
{
    if (!visitCard && !recordBook)
        return QString();
    const QString ids = visitCard && recordBook ? QStringLiteral("1,2")
                        : visitCard             ? QStringLiteral("1")
                                                : QStringLiteral("2");
    // uprice is aliased to amount; ReadChargeItems parses that column as the item price.
    return QStringLiteral("select a.id,a.name,a.uprice amount,unit,feeClassId  from "
                          "t_bas_fee_dict a where id in(") +
           ids + QLatin1Char(')');
}

QString ChargePricesSql()
{
    // Two one-row subselects joined on the constant did 1, so both prices come back in a single
    // row as jz and bl. The left join still gives a row when there is no "001" entry, with bl
    // null.
    return QStringLiteral("select a.uprice jz,b.uprice bl from( select 1 did,uprice,name from "
                          "t_bas_fee_dict where code = '000') a left join ( select 1 did,uprice,"
                          "name from t_bas_fee_dict where code = '001') b on a.did = b.did ");
}

void ShowChargePrices(TQelForm *form, QLabel *visitCard, QLabel *recordBook)
{
    TADOQuery prices;
    // A failed query or no "000" row leaves the labels as the caller set them.
    if (!form->OpenSQL(ChargePricesSql(), &prices) || prices.IsEmpty())
        return;
    visitCard->setText((ChargeMoneyField(prices, "jz")).toFixed(2));
    recordBook->setText((ChargeMoneyField(prices, "bl")).toFixed(2));
}

std::optional<QList<TChargeItem>> ReadChargeItems(TQelForm *form, bool visitCard,
                                                  bool recordBook)
{
    const QString sql = ChargeItemsSql(visitCard, recordBook);
    TADOQuery q;
    // No box ticked is treated like a failed query, and the caller stops its save. A dictionary
    // without the ids gives an empty list instead, which AddChargeStatements refuses.
    if (sql.isEmpty() || !form->OpenSQL(sql, &q))
        return std::nullopt;
    QList<TChargeItem> items;
    // One item per dictionary row, in the order the query returns them.
    for (q.First(); !q.Eof(); q.Next()) {
        TChargeItem item;
        item.id = q.FieldByName(QStringLiteral("id"))->AsString().trimmed();
        item.name = q.FieldByName(QStringLiteral("name"))->AsString().trimmed();
        // A price that is no number charges nothing rather than a guess.
        Currency::tryParse(q.FieldByName(QStringLiteral("amount"))->AsString().trimmed(),
                           item.price);
        item.unit = q.FieldByName(QStringLiteral("unit"))->AsString().trimmed();
        item.feeClassId = q.FieldByName(QStringLiteral("feeClassId"))->AsString().trimmed();
        items << item;
    }
    return items;
}

// Empty items give the default Currency; e.g. prices 5.00 and 3.50 give 8.50.
Currency ChargeFee(const QList<TChargeItem> &items)
{
    Currency fee;
    for (const TChargeItem &item : items)
        fee += item.price;
    return fee;
}

// code goes in through text(), so the key is quoted while id stays bare. checkoutid is always 0.
QString PaymentRowInsert(const TPaymentRow &row)
{
    return CcInsert(QStringLiteral("t_cli_patient_payment"))
        .number("id", ccKey(row.id))
        .text("patientid", row.patientId)
        .number("sflag", QString::number(row.sflag))
        .text("code", ccKey(row.code))
        .number("type", QString::number(row.type))
        .text("payflag", row.payflag)
        .number("amount", row.amount.toString()) // exact: it mirrors a balance
        .number("checkoutid", QStringLiteral("0"))
        .text("memo", row.memo)
        .text("opterid", row.opterId)
        .text("optdate", row.optdate)
        .text("cardno", row.cardNo)
        .sql();
}

// With R = receiptKey 100 and P = paymentKey 101: the payment row gets id and inid 101 and code
// '100'. The recipe gets id 101. Each detail row gets recipeId 101 and qelID 100, and the receipt
// gets id 100.
QStringList ChargeRowStatements(const TChargeInput &in, const QList<TChargeItem> &items)
{
    if (items.isEmpty())
        return {};
    // Formatted once with two decimals and reused for every amount column, so payment, recipe and
    // receipt agree, e.g. "8.50".
    const QString fee = (ChargeFee(items)).toFixed(2);
    const QString r = ccKey(in.receiptKey), p = ccKey(in.paymentKey);
    const QString dept = in.deptId.isEmpty() ? QStringLiteral("0") : in.deptId;
    const QString doc = in.docId.isEmpty() ? QStringLiteral("0") : in.docId;
    QStringList out;

    CcInsert payment(QStringLiteral("t_cli_patient_payment"));
    payment.number("id", p)
        .number("inid", p)
        .text("patientid", in.patientId)
        .number("sflag", QStringLiteral("0"))
        .text("code", r)
        .number("type", QStringLiteral("2"))
        .text("payflag", in.payflag)
        .number("amount", fee)
        .number("checkoutid", QStringLiteral("0"))
        .text("opterid", in.opterId)
        .text("optdate", in.serverTime);
    // The payment row carries the card number only when one is given; the card replacement leaves
    // it out.
    if (!in.cardNo.isEmpty())
        payment.text("cardno", in.cardNo);
    out << payment.sql();

    out << CcInsert(QStringLiteral("t_cli_recipe"))
               .number("id", p)
               .number("regID", QStringLiteral("0"))
               .text("deptid", dept)
               .text("docid", doc)
               .number("type", QStringLiteral("1"))
               .text("treat", in.serverTime)
               .number("state", QStringLiteral("0"))
               .number("sflag", QStringLiteral("4"))
               .text("opterId", in.opterId)
               .text("optdate", in.serverTime)
               .number("amount", fee)
               .text("patientid", in.patientId)
               .sql();

    // seqno counts only the detail rows written, starting at 0, so a skipped item leaves no gap.
    int seqno = 0;
    for (const TChargeItem &item : items) {
        // An item of fee class "0" still counts in the fee, the recipe and the receipt; it only
        // gets no detail row.
        if (item.feeClassId == u"0")
            continue;
        const QString price = item.price.toFixed(2);
        out << CcInsert(QStringLiteral("t_cli_recipe_detail"))
                   .number("id", ccKey(in.newKey ? in.newKey() : 0))
                   .number("seqno", QString::number(seqno++))
                   .number("recipeId", p)
                   .text("feeClassId", item.feeClassId)
                   .text("ItemID", item.id.isEmpty() ? QStringLiteral("1") : item.id)
                   .text("unit", item.unit.isEmpty() ? QStringLiteral("22") : item.unit)
                   .number("uprice", price)
                   .number("cprice", price)
                   .number("qelAmt", price)
                   .number("realAmt", price)
                   .number("qelID", r)
                   .number("packingratio", QStringLiteral("1"))
                   .number("qt", QStringLiteral("1"))
                   .number("type", QStringLiteral("1"))
                   .text("discount", QStringLiteral("1.0000"))
                   .number("recipeqt", QStringLiteral("1"))
                   .text("rtdate", in.serverTime)
                   .sql();
    }

    // The receipt shows the whole fee as both charged and paid, with no discount.
    out << CcInsert(QStringLiteral("t_cli_receipt"))
               .number("id", r)
               .text("patientid", in.patientId)
               .number("qelAmount", fee)
               .number("realAmount", fee)
               .number("discountAmt", QStringLiteral("0"))
               .text("discount", QStringLiteral("1.000"))
               .number("checkamt", fee)
               .number("oddchangeamt", fee)
               .number("calculateamt", QStringLiteral("0"))
               .number("invoicetype", QStringLiteral("1"))
               .text("opterId", in.opterId)
               .text("patienttype", QStringLiteral("1"))
               .text("optdate", in.serverTime)
               .number("sflag", QStringLiteral("0"))
               .sql();
    // A single empty statement voids the whole list, so the caller never queues part of a charge.
    for (const QString &s : out)
        if (s.isEmpty())
            return {};
    return out;
}

bool AddChargeStatements(TQelForm *form, const QList<TChargeItem> &items, TChargeInput &in,
                         TStringList &sqls)
{
    // An empty list here comes from a dictionary without the ticked ids.
    if (items.isEmpty()) {
        form->ShowHintMessage(QStringLiteral("项目字典里设置就诊卡费"), true, 1500);
        return false;
    }
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    // The receipt key is taken first, then the payment key; both are written back into in for the
    // caller's log.
    in.receiptKey = para->GetKeyID();
    in.paymentKey = para->GetKeyID();
    // Captures the parameter object; every call draws one more key.
    in.newKey = [para] { return para->GetKeyID(); };
    const QStringList rows = ChargeRowStatements(in, items);
    // The keys drawn above stay used, but nothing reaches sqls.
    if (rows.isEmpty()) {
        form->ShowHintMessage(QStringLiteral("扣费语句生成失败"), true, 1500);
        return false;
    }
    for (const QString &s : rows)
        sqls.Add(s);
    // The number is taken inside the transaction: a refused charge uses none.
    sqls.Add(QStringLiteral("exec p_cli_TakeReceiptCode ") + ccKey(in.receiptKey) +
             QStringLiteral(",'803001',") + SqlQuoted(session->m_opterID));
    // Queued into sqls after the numbering, so the receipt procedure is the last entry. The card
    // charge moves that last entry behind its balance statements.
    form->exeCommProc(QStringLiteral("exec p_cli_Update_receipt ") + ccKey(in.receiptKey), true,
                      &sqls);
    return true;
}

// False when there is no session, when the template "UserDept" of "Search" cannot be set, or when
// it yields blank SQL; the box is then left untouched.
bool SetUpChargeDoctor(TkivButtonedEdit *btndoc)
{
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QStringLiteral("UserDept"), QStringLiteral("Search")))
        return false;
    const QString sql = session->qelResSql()->getsql();
    if (sql.trimmed().isEmpty())
        return false;
    // Two columns are hidden, the value comes from column 0 and the text shown from column 3.
    btndoc->QelHideColCount = 2;
    btndoc->QelInputPara()->DataIndex = 0;
    btndoc->QelInputPara()->ShowIndex = 3;
    btndoc->QelInputPara()->s_SQL = sql;
    btndoc->DataSet()->setSQL(sql);
    return true;
}

// With value "17" and the pair "DeptID=5" among the values, deptId becomes "5" and docId "17". A
// value such as "abc" keeps docId "0". The key is matched without case, and the last matching pair
// wins.
void ChargeDoctorOf(const TkivButtonedEdit *btndoc, QString &deptId, QString &docId)
{
    deptId = docId = QStringLiteral("0");
    const QString doc = btndoc->QelValue().trimmed();
    if (btndoc->text().trimmed().isEmpty() || doc.isEmpty())
        return;
    bool ok = false;
    docId = QString::number(doc.toLongLong(&ok));
    if (!ok)
        docId = QStringLiteral("0");
    for (const QString &pair : btndoc->QelValues())
        if (pair.section(QLatin1Char('='), 0, 0).compare(QLatin1String("deptid"),
                                                          Qt::CaseInsensitive) == 0) {
            const qint64 dept = pair.section(QLatin1Char('='), 1).trimmed().toLongLong(&ok);
            if (ok)
                deptId = QString::number(dept);
        }
}

// A missing field or unparsable text leaves the default Currency.
Currency ChargeMoneyField(TADOQuery &q, const char *field)
{
    Currency c;
    if (TField *f = q.FieldByName(QString::fromLatin1(field)))
        Currency::tryParse(f->AsString().trimmed(), c);
    return c;
}

QLabel *ChargeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, 20);
    return l;
}

// A value with a fraction of a second is cut to its first 19 characters. Anything that format does
// not read is tried as ISO text, and empty is returned when both fail.
QString ChargeServerTime(TQelForm *form)
{
    TADOQuery q;
    if (!form->OpenSQL(QStringLiteral("select getdate() now"), &q) || q.IsEmpty())
        return QString();
    const QString raw = q.FieldByName(QStringLiteral("now"))->AsString().trimmed();
    QDateTime d = QDateTime::fromString(raw.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(raw, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace qel::people
