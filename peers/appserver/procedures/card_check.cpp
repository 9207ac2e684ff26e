/*
 * Registers two member-card procedures whose answers are result sets with a type column first: 0
 * for success, 1 for a refusal. checkCard parses its arguments, reads the card's balance through
 * ReadMemberBalance and then the card row itself. It returns the row's version, PIN digest and
 * wrong-PIN count only when the card is issued and each balance part covers its amount.
 * writeErrTimes writes a new wrong-PIN count only to the card row whose version still matches what
 * the caller read, and answers with the version after the write, so the caller can chain further
 * version-checked writes.
 */
#include "peers/appserver/procedures/card_check.h"

#include "core/session/password_digest.h"
#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

// The column layout shared by every checkCard answer, refusals included; each caller adds its own
// row.
ResultSet cardCheckRows()
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, false},
                  ResultColumn{QStringLiteral("text"), adVarWChar, 200, 0, 0, true},
                  ResultColumn{QStringLiteral("ts"), adVarChar, 16, 0, 0, true},
                  ResultColumn{QStringLiteral("password"), adVarChar, 100, 0, 0, true},
                  ResultColumn{QStringLiteral("passErrTimes"), adInteger, 4, 10, 0, true}};
    return rs;
}

ProcResult refuseCard(const QString &text)
{
    ResultSet rs = cardCheckRows();
    // A refusal row carries type 1 and the text, with an empty version, an empty PIN and a count
    // of 0.
    rs.rows.push_back({QVariant(qint64(1)), QVariant(text), QVariant(QString()),
                       QVariant(QString()), QVariant(qint64(0))});
    return ProcResult::Refuse(rs, text);
}

bool amountOf(const QVariant &arg, Currency &out)
{
    return Currency::tryParse(arg.toString().trimmed(), out);
}

ProcResult checkCard(ProcContext &ctx, const ProcedureCall &call)
{
    const QString card = call.args.value(0).toString().trimmed();
    bool idOk = false;
    // The patient id is only checked to be an integer; its value is not used afterwards.
    call.args.value(1).toString().trimmed().toLongLong(&idOk);
    if (!idOk)
        return refuseCard(QStringLiteral("病人ID不正确：") + call.args.value(1).toString());
    Currency cash, gift;
    // Both the cash part and the gift part must parse as Currency, or the call refuses before any
    // query.
    if (!amountOf(call.args.value(2), cash) || !amountOf(call.args.value(3), gift))
        return refuseCard(QStringLiteral("消费金额不正确"));
    QString error;
    // The balance of the card that pays: read from its holder, whoever pays with it.
    const std::optional<MemberBalance> member =
        card.isEmpty() ? std::nullopt : ReadMemberBalance(ctx.session, QString(), card, &error);
    // An empty card number skips the lookup, and a holder with no card row (cardRowId 0) is
    // treated as an unknown card; unlike the other refusals, this answer carries the columns but
    // no row.
    if (!member || member->cardRowId == 0) {
        const QString text = QStringLiteral("没找到卡【") + card + QStringLiteral("】信息");
        return ProcResult::Refuse(cardCheckRows(), text);
    }
    const SqlOutcome row = ctx.session.run(
        QStringLiteral("select state, dbo.f_varbin2hexstr(ts), password, passErrTimes, cardno "
                       "from T_Bas_Card where id = ") +
        QString::number(member->cardRowId));
    if (!row.ok)
        return ProcResult::Fail(row.error);
    // The card row can disappear between the balance read and this read; that case also refuses
    // with no row.
    if (!row.rows || row.rows->rows.empty())
        return ProcResult::Refuse(cardCheckRows(),
                                  QStringLiteral("没找到卡【") + card + QStringLiteral("】信息"));
    const auto &r = row.rows->rows.front();
    // The state must be exactly 1 after trimming; any other value, null included, refuses.
    if (r.at(0).toString().trimmed() != u"1")
        return refuseCard(QStringLiteral("该卡【") + card +
                          QStringLiteral("】未发行或已停用，不能用预存消费"));
    // Each part is checked against its own balance: a cash part of 50 against a cash balance of 40
    // refuses even when the gift balance is 100.
    if (cash > member->cash || gift > member->gift)
        return refuseCard(QStringLiteral("该卡【") + card + QStringLiteral("】余额不足：现金余额") +
                          member->cash.rounded(2).toString() + QStringLiteral("，赠送余额") +
                          member->gift.rounded(2).toString());
    // A stored PIN that is not already a digest is digested together with the card number (column
    // 4), so the answer never carries a clear PIN; an empty PIN stays empty.
    QString pin = r.at(2).toString().trimmed();
    if (!pin.isEmpty() && !IsPasswordDigest(pin))
        pin = PasswordDigest(r.at(4).toString().trimmed(), pin);
    ResultSet rs = cardCheckRows();
    // The version is the hex text from dbo.f_varbin2hexstr (column 1); the wrong-PIN count comes
    // from column 3.
    rs.rows.push_back({QVariant(qint64(0)), QVariant(QString()), QVariant(r.at(1).toString()),
                       QVariant(pin), QVariant(r.at(3).toLongLong())});
    return ProcResult::Rows(rs);
}

// The two-column answer of p_bas_CardPassErrTimes: the type, and a text that holds either a
// message or the new version.
ResultSet errTimesRow(int type, const QString &text)
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, false},
                  ResultColumn{QStringLiteral("text"), adVarWChar, 200, 0, 0, true}};
    rs.rows.push_back({QVariant(qint64(type)), QVariant(text)});
    return rs;
}

ProcResult writeErrTimes(ProcContext &ctx, const ProcedureCall &call)
{
    // The card number and the version are both quoted once here and reused in the queries below.
    const QString card = SqlQuoted(call.args.value(0).toString().trimmed());
    bool countOk = false;
    const int count = call.args.value(1).toString().trimmed().toInt(&countOk);
    const QString ts = SqlQuoted(call.args.value(2).toString().trimmed());
    // A negative or non-integer count refuses with a type 1 row before any query runs.
    if (!countOk || count < 0) {
        const QString text = QStringLiteral("密码错误次数不正确");
        return ProcResult::Refuse(errTimesRow(1, text), text);
    }
    // The row of that number still at the version read (versions are unique in the database).
    const SqlOutcome found =
        ctx.session.run(QStringLiteral("select id from T_Bas_Card where cardno = ") + card +
                        QStringLiteral(" and dbo.f_varbin2hexstr(ts) = ") + ts);
    if (!found.ok)
        return ProcResult::Fail(found.error);
    // No row at that version: a second query tells an unknown card (columns but no row) apart from
    // a card whose version has moved on (type 1).
    if (!found.rows || found.rows->rows.empty()) {
        const SqlOutcome known = ctx.session.run(
            QStringLiteral("select count(*) from T_Bas_Card where cardno = ") + card);
        if (!known.ok)
            return ProcResult::Fail(known.error);
        if (!known.rows || known.rows->rows.empty() ||
            known.rows->rows.front().at(0).toLongLong() == 0) {
            ResultSet none;
            none.columns = errTimesRow(0, QString()).columns;
            return ProcResult::Rows(none);
        }
        return ProcResult::Rows(errTimesRow(1, QStringLiteral("该卡信息已被修改,请重新读卡")));
    }
    const QString id = QString::number(found.rows->rows.front().at(0).toLongLong());
    // The write goes by the id found at the expected version, not by card number.
    const SqlOutcome updated =
        ctx.session.run(QStringLiteral("update T_Bas_Card set passErrTimes = ") +
                        QString::number(count) + QStringLiteral(" where id = ") + id);
    if (!updated.ok)
        return ProcResult::Fail(updated.error);
    // The write changes the row's version, so the new version is read back and returned; if the
    // read returns no row, the text is empty.
    const SqlOutcome version = ctx.session.run(
        QStringLiteral("select dbo.f_varbin2hexstr(ts) from T_Bas_Card where id = ") + id);
    if (!version.ok)
        return ProcResult::Fail(version.error);
    const QString now = version.rows && !version.rows->rows.empty()
                            ? version.rows->rows.front().at(0).toString()
                            : QString();
    return ProcResult::Rows(errTimesRow(0, now));
}

} // namespace

void RegisterCardCheck(ProcedureRegistry &registry)
{
    // The parameter names follow argument order: card number, patient id, cash part, gift part.
    registry.addProcedure(QStringLiteral("p_check_ReadCard"),
                          {QStringLiteral("cardno"), QStringLiteral("patientid"),
                           QStringLiteral("amt"), QStringLiteral("donateamt")},
                          checkCard);
    registry.addProcedure(
        QStringLiteral("p_bas_CardPassErrTimes"),
        {QStringLiteral("cardno"), QStringLiteral("passErrTimes"), QStringLiteral("ts")},
        writeErrTimes);
}

} // namespace qel::appserver
