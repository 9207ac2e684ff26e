/*
 * Reads a member card and checks it before a prepaid payment, then builds the SQL that charges the
 * card. The dialog has two flows chosen by setFlow: flow 1 waits for a swipe arriving as
 * keystrokes under a countdown, and flow 2 asks for the card's password. checkCardNO sets the
 * order: an optional swipe through ReadCard (a configured reader connector, else the swipe
 * dialog), an optional pick of a linked card, then readFromServer, which loads the card's status,
 * password digest, error count and stamp, and finally askPassword, which writes the error count
 * back. GetCardMoneySql then adds a re-check, the payment inserts and the balance updates for the
 * caller's transaction.
 */
#include "modules/shared/baseforms/read_card.h"

#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/password_digest.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "core/transport/log_thread.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "modules/shared/baseforms/card_association.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// One hundredth in Currency's raw units; amounts smaller than this in size count as nothing to
// pay.
const Currency kSmallestPart = Currency::fromRaw(Currency::Scale / 100); // 0.01

// A swipe keeps only dots, digits and ASCII letters; any other typed character is dropped.
bool swipeCharacter(QChar c)
{
    return c == u'.' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

Currency absolute(Currency c)
{
    return c < Currency() ? -c : c;
}

QString twoDecimals(Currency c)
{
    // For a text of "12.5" the dot is at 2 and one decimal follows, so one zero is appended,
    // giving "12.50"; a text without a dot gets ".00".
    const QString text = c.rounded(2).toString();
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return text + QStringLiteral(".00");
    return text + QString(2 - (text.size() - dot - 1), u'0');
}

Currency moneyOf(const QString &text)
{
    Currency c;
    // Empty or unparsable text counts as zero.
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}
} // namespace

TfReadCard::TfReadCard(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fReadCard"));
    setWindowTitle(QStringLiteral("读卡管理"));
    setFocusPolicy(Qt::StrongFocus);
    resize(320, 120);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *swipeRow = new QHBoxLayout();
    lblHint = new QLabel(QStringLiteral("请刷卡(按Esc退出)..."), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblTime = new QLabel(QString::number(SwipeSeconds), this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    swipeRow->addWidget(lblHint, 1);
    swipeRow->addWidget(lblTime);
    layout->addLayout(swipeRow);
    lblCard = new QLabel(this);
    lblCard->setObjectName(QStringLiteral("lblCard"));
    layout->addWidget(lblCard);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(15);
    edtPassword->setPlaceholderText(QStringLiteral("请输入密码然后按回车确定"));
    layout->addWidget(edtPassword);
    auto *buttons = new QHBoxLayout();
    lblPassHint = new QLabel(QStringLiteral("按Esc退出"), this);
    lblPassHint->setObjectName(QStringLiteral("lblPassHint"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(lblPassHint, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // One tick per second drives the swipe countdown in swipeTick.
    tmrSwipe = new TTimer(this);
    tmrSwipe->setInterval(1000);
    tmrSwipe->OnTimer = [this] { swipeTick(); };
    connect(btnOK, &QPushButton::clicked, this, [this] { passwordEntered(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { act_Close->Execute(btnCancel); });
    setFlow(1);
    Loaded();
}

TfReadCard::~TfReadCard()
{
    tmrSwipe->stop();
}

void TfReadCard::setFlow(int flow)
{
    m_iFlow = flow;
    // Flow 1 shows only the swipe hint and the countdown; any other flow shows the card, the
    // password edit and the buttons.
    const bool swipe = flow == 1;
    lblHint->setVisible(swipe);
    lblTime->setVisible(swipe);
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblCard, edtPassword, lblPassHint, btnOK, btnCancel})
        w->setVisible(!swipe);
}

int TfReadCard::showDialog()
{
    // Each showing resets its flow: flow 2 shows the current card and an empty password; flow 1
    // clears the last swipe, so an unanswered dialog reports none.
    if (m_iFlow == 2) {
        lblCard->setText(QStringLiteral("卡号:") + m_slotCardNo);
        edtPassword->clear();
        lblPassHint->setText(QStringLiteral("按Esc退出"));
    } else {
        lblHint->setText(QStringLiteral("请刷卡(按Esc退出)..."));
        m_sSwiped.clear();
    }
    return qel::baseforms::ShowModalDialog(this);
}

void TfReadCard::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (e->spontaneous())
        return;
    // The form itself takes the focus in flow 1, so every key reaches FormKeyDown. The first tick
    // runs at once, so the countdown starts at SwipeSeconds - 1.
    if (m_iFlow == 1) {
        setFocus();
        FiSHowTime = 0;
        swipeTick();
        tmrSwipe->start();
    } else {
        edtPassword->setFocus();
    }
}

void TfReadCard::hideEvent(QHideEvent *e)
{
    tmrSwipe->stop();
    TQelForm::hideEvent(e);
}

void TfReadCard::closeEvent(QCloseEvent *e)
{
    tmrSwipe->stop();
    TQelForm::closeEvent(e);
}

void TfReadCard::swipeTick()
{
    // After SwipeSeconds ticks, the first at the showing, the dialog closes with an empty swipe,
    // which ReadCard reads as no card.
    ++FiSHowTime;
    lblTime->setText(QString::number(SwipeSeconds - FiSHowTime));
    if (FiSHowTime < SwipeSeconds)
        return;
    tmrSwipe->stop();
    m_sSwiped.clear();
    close();
}

bool TfReadCard::FormKeyDown(QKeyEvent *e)
{
    // Escape, and keys while hidden, take the base form's handling; in flow 1 every other key is
    // consumed by swipeKey; in flow 2 Enter checks the password and other keys reset the hint
    // before passing on.
    if (e->key() == Qt::Key_Escape || !isVisible())
        return TQelForm::FormKeyDown(e);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (m_iFlow == 1) {
        swipeKey(e);
        return true;
    }
    if (enter) {
        passwordEntered();
        return true;
    }
    lblPassHint->setText(QStringLiteral("按Esc退出"));
    return TQelForm::FormKeyDown(e);
}

void TfReadCard::swipeKey(QKeyEvent *e)
{
    // Enter ends the swipe: the trimmed text stays in m_sSwiped and is shown only when longer than
    // 2 characters.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        m_sSwiped = m_sSwiped.trimmed();
        if (m_sSwiped.size() > 2)
            lblHint->setText(m_sSwiped);
        close();
        return;
    }
    // The first character of a swipe starts the clock that the reader's speed is measured against.
    if (m_sSwiped.isEmpty()) {
        FiStartTime = TickCountMs();
        lblHint->setText(QStringLiteral("请刷卡..."));
    }
    const QString text = e->text();
    if (text.size() == 1 && swipeCharacter(text.at(0)))
        m_sSwiped += text;
    // A reader types the whole number at once; a person typing is too slow to get through.
    if (TickCountMs() - FiStartTime > SwipeWindowMs)
        m_sSwiped.clear();
}

bool TfReadCard::ReadCard(bool isAddPat)
{
    m_isOK = false;
    FiSHowTime = 0;
    m_sReadCardNo.clear();
    setFlow(1);
    int found = -1;
    TConnector *reader =
        TConnectorList::GetInstance()->GetConnector(QLatin1String(ConnectorID), found);
    // A connector found in the list reads the card itself; its type comes from the value "类型"
    // (default 1), and a failure to open it ends the read with false.
    if (reader && found == 0) {
        if (!reader->OpenDll(StrToIntDef(reader->GetValue(QStringLiteral("类型")), 1)))
            return false;
        reader->clearParam();
        reader->AddParam(QStringLiteral("AddPat"),
                         isAddPat ? QStringLiteral("1") : QStringLiteral("0"));
        if (reader->Connectors(ReadOperation, QString()) > 0)
            m_sReadCardNo = reader->GetResult();
    } else {
        showDialog();
        if (!m_sSwiped.isEmpty())
            m_sReadCardNo = QStringLiteral("CardNO:") + m_sSwiped;
    }
    FResolve.init(m_sReadCardNo);
    return FResolve.next();
}

QString TfReadCard::GetValue(const QString &sName) const
{
    return FResolve.getValue(sName);
}

bool TfReadCard::checkCardNO(const QString &sPatientId, const QString &sCardNO, bool isCardSlef)
{
    m_sCardNo = sCardNO.trimmed();
    m_sPatientId = sPatientId.trimmed();
    m_slotCardNo = m_sCardNo;
    TqelParam *session = GetQelParam();
    // When swiping is required, the read card replaces the given one; with isCardSlef it must also
    // equal the patient's card, ignoring case.
    if (session->GetFlowParam(qel::params::kFlowCardMustBeSwiped, 0) == 1) {
        if (!ReadCard(false))
            return false;
        m_slotCardNo = GetValue(QStringLiteral("CardNO")).trimmed();
        if (isCardSlef && m_slotCardNo.compare(m_sCardNo, Qt::CaseInsensitive) != 0) {
            ShowHintMessage(QStringLiteral("必须刷卡号为【") + m_sCardNo + QStringLiteral("】"),
                            true, 1500);
            return false;
        }
    }
    // A linked card picked in the association dialog replaces any card chosen above.
    if (session->GetFlowParam(qel::params::kFlowLinkedCardPick, 0) == 1)
        m_slotCardNo = GetCardAssociation(m_sPatientId);
    if (m_slotCardNo.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有找到卡号,不能用预存消费"), true, 1500);
        return false;
    }
    setFlow(2);
    // Password checking runs only after the server has accepted the card.
    return readFromServer() && askPassword();
}

QString TfReadCard::CheckCardStatement() const
{
    // A patient id that is not a whole number yields an empty statement, which callers treat as a
    // refusal. Example: card A1, patient 42, amounts 10 and 0 give Exec p_check_ReadCard with the
    // quoted card, then 42,10.00,0.00.
    bool isId = false;
    const qint64 patient = m_sPatientId.toLongLong(&isId);
    if (!isId)
        return QString();
    return QStringLiteral("Exec p_check_ReadCard ") + SqlQuoted(m_slotCardNo) + QLatin1Char(',') +
           QString::number(patient) + QLatin1Char(',') + twoDecimals(m_dAmt) + QLatin1Char(',') +
           twoDecimals(m_dAonateAmt);
}

bool TfReadCard::readFromServer()
{
    TDM *dm = GetDM();
    const QString check = CheckCardStatement();
    if (check.isEmpty()) {
        ShowHintMessage(QStringLiteral("病人ID不正确,不能用预存消费"), true, 1500);
        return false;
    }
    if (!dm || !OpenSQL(check, dm->qry1))
        return false;
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("没找到卡【") + m_slotCardNo +
                            QStringLiteral("】信息,请到【会员管理】确认该卡是否存在"),
                        true, 1500);
        return false;
    }
    // Any type other than "0" is a refusal whose reason is in the text column.
    if (dm->getFieldByName(QStringLiteral("type")).trimmed() != QLatin1String("0")) {
        ShowHintMessage(dm->getFieldByName(QStringLiteral("text")), true, 1500);
        return false;
    }
    m_sTS = dm->getFieldByName(QStringLiteral("ts")).trimmed();
    m_sPassword = dm->getFieldByName(QStringLiteral("password")).trimmed();
    // A negative stored count counts as 0; a tries setting of 0 or less turns counting off.
    m_iErrTimes = std::max(0, StrToIntDef(dm->getFieldByName(QStringLiteral("passErrTimes")), 0));
    m_iMaxErrTime = GetQelParam()->GetFlowParam(qel::params::kFlowCardPasswordTries, 0);
    if (m_iMaxErrTime <= 0) {
        m_iErrTimes = 0;
    } else if (m_iErrTimes > m_iMaxErrTime) {
        ShowHintMessage(QStringLiteral("该卡密码已经连续输错超过【") +
                            QString::number(m_iMaxErrTime) +
                            QStringLiteral("】，请到【会员管理】重置密码"),
                        true, 1500);
        // A card past its limit is refused only when it has a password; without one the payment
        // goes on.
        if (HasPassword())
            return false;
    }
    if (!OpenSQL(QStringLiteral("select id,cliamt,disamt from t_cli_patient where  cardno =") +
                     SqlQuoted(m_slotCardNo),
                 dm->qry1))
        return false;
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("没找到卡【") + m_slotCardNo +
                            QStringLiteral("】的会员信息,请到【会员管理】确认"),
                        true, 1500);
        return false;
    }
    // The member row gives the id and the cash and gift balances of the card.
    m_sPatID = dm->getFieldByName(QStringLiteral("id")).trimmed();
    m_dCliamt = moneyOf(dm->getFieldByName(QStringLiteral("cliamt")));
    m_dDisamt = moneyOf(dm->getFieldByName(QStringLiteral("disamt")));
    return true;
}

bool TfReadCard::askPassword()
{
    // Without a password the card passes without showing the dialog.
    if (!HasPassword()) {
        m_isOK = true;
        return true;
    }
    m_isOK = false;
    setFlow(2);
    showDialog();
    // The error count is written back whatever the outcome, a correct password having reset it to
    // 0; the check passes only when the password matched and the write succeeded.
    const bool written = writeErrTimes();
    return m_isOK && written;
}

void TfReadCard::passwordEntered()
{
    if (m_iFlow != 2)
        return;
    const QString typed = edtPassword->text();
    edtPassword->clear();
    // The stored password is compared as a digest of the card number and the typed text; empty
    // input counts as a wrong try.
    if (!typed.isEmpty() && PasswordDigest(m_slotCardNo, typed) == m_sPassword) {
        m_isOK = true;
        m_iErrTimes = 0;
        close();
        return;
    }
    ++m_iErrTimes;
    // Without a configured limit, 3 applies. Example: limit 3 and a stored count of 1: the second
    // wrong try makes 3, which still asks again; the third makes 4 and closes the dialog without
    // success.
    const int limit = m_iMaxErrTime > 0 ? m_iMaxErrTime : 3;
    if (m_iErrTimes > limit) {
        ShowHintMessage(QStringLiteral("该卡密码已经连续输错超过【") + QString::number(limit) +
                            QStringLiteral("】"),
                        true, 1500);
        m_isOK = false;
        close();
        return;
    }
    lblPassHint->setText(QStringLiteral("密码错误,请重新输入"));
}

bool TfReadCard::writeErrTimes()
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // The update statement is the application SQL "passErrTimes" of "fReadCard", filled with the
    // card, the count and the stamp read with the card.
    if (!dm || !session->setSqlAppCode(QStringLiteral("passErrTimes"), QStringLiteral("fReadCard")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("cardno"), m_slotCardNo, qelStrQuoted);
    res->AddParam(QStringLiteral("passErrTimes"), QString::number(m_iErrTimes), qelStrQuoted);
    res->AddParam(QStringLiteral("ts"), m_sTS, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1))
        return false;
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("没找到可更新的卡信息"), true, 1500);
        return false;
    }
    const QString text = dm->getFieldByName(QStringLiteral("text"));
    // Type "1" is a refusal; otherwise the text is the new stamp, kept for the next write.
    if (dm->getFieldByName(QStringLiteral("type")).trimmed() == QLatin1String("1")) {
        ShowHintMessage(text, true, 1500);
        return false;
    }
    m_sTS = text.trimmed();
    return true;
}

bool TfReadCard::isExistID(const TResSql *resSql)
{
    return resSql && !resSql->GetParamValue(QStringLiteral("id")).trimmed().isEmpty();
}

bool TfReadCard::GetCardMoneySql(TStringList &sqlList, TResSql *resSql, bool isReturn)
{
    // Nothing to charge counts as success and adds no statements.
    if (absolute(m_dAmt) < kSmallestPart && absolute(m_dAonateAmt) < kSmallestPart)
        return true;
    if (!resSql) {
        ShowMessageBox(QStringLiteral("resSql 有问题,请重新检查"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The card is checked again inside the caller's transaction: a balance spent elsewhere
    // since the check refuses there and rolls the whole payment back.
    if (!isReturn) {
        const QString check = CheckCardStatement();
        if (check.isEmpty())
            return false;
        sqlList.Add(check);
    }
    TAppPara *para = GetAppPara();
    const struct {
        Currency amount;
        const char *payFlag;
    } parts[] = {{m_dAmt, "3"}, {m_dAonateAmt, "9"}};
    for (const auto &part : parts) {
        if (part.amount == Currency())
            continue;
        resSql->AddParam(QStringLiteral("payFlag"), QLatin1String(part.payFlag), qelStrQuoted);
        resSql->AddParam(QStringLiteral("amount"),
                         (isReturn ? -part.amount : part.amount).toString(), qelStrQuoted);
        resSql->AddParam(QStringLiteral("cardno"), m_slotCardNo, qelStrQuoted);
        if (!isExistID(resSql) && para)
            resSql->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
        const QString insert = resSql->getInsert(false);
        // The id is removed after each insert, so a second part always gets a new key from
        // GetKeyID, even when the caller supplied one for the first.
        resSql->DeleteParam(QStringLiteral("id"));
        if (insert.isEmpty())
            return false;
        sqlList.Add(insert);
    }
    return GetUpdatePatientAmt(sqlList);
}

bool TfReadCard::GetUpdatePatientAmt(TStringList &sqlList)
{
    bool isId = false;
    const qint64 patient = m_sPatientId.toLongLong(&isId);
    if (!isId)
        return false;
    const QString pid = QString::number(patient);
    const QString card = SqlQuoted(m_slotCardNo);
    // When the paying card is the patient's own card, the patient's row is charged by id first;
    // otherwise only other rows carrying the paying card are charged.
    const bool sameCard =
        m_sCardNo.trimmed().compare(m_slotCardNo.trimmed(), Qt::CaseInsensitive) == 0;
    TLogThread::ShowLog(QStringLiteral("会员卡付款：付款卡与病人卡") +
                            (sameCard ? QStringLiteral("相同") : QStringLiteral("不同")),
                        true, ltInfo);
    // Cash moves the card's total and cash part, a gift its total; each also every patient
    // row that carries the card, the caller's patient first when it is the same card.
    const struct {
        Currency amount;
        const char *patientColumn;
        bool cashPart;
    } parts[] = {{m_dAmt, "cliamt", true}, {m_dAonateAmt, "disamt", false}};
    for (const auto &part : parts) {
        if (part.amount == Currency())
            continue;
        const QString amt = part.amount.toString();
        const QString column = QLatin1String(part.patientColumn);
        // Example for cash 10, patient 42, same card: update t_cli_patient set
        // cliamt=isnull(cliamt,0)- 10 where id=42, then the same for other rows with the card and
        // id !=42, then T_Bas_Card's amount and cashmt, each lowered by 10.
        const QString patients = QStringLiteral("update t_cli_patient set ") + column +
                                 QStringLiteral("=isnull(") + column + QStringLiteral(",0)- ") +
                                 amt;
        if (sameCard)
            sqlList.Add(patients + QStringLiteral(" where id=") + pid);
        sqlList.Add(patients + QStringLiteral(" where cardno = ") + card +
                    QStringLiteral(" and id !=") + pid);
        sqlList.Add(
            QStringLiteral(" update T_Bas_Card set amount=isnull(amount,0)- ") + amt +
            (part.cashPart ? QStringLiteral(",cashmt=isnull(cashmt,0)- ") + amt : QString()) +
            QStringLiteral(" where  cardno = ") + card);
    }
    return true;
}

QString TfReadCard::GetCardAssociation(const QString &sPatientId)
{
    TfCardAssociation dialog;
    // When initFm refuses, no dialog is shown and the dialog's card number is returned as it
    // stands.
    if (dialog.initFm(0, sPatientId, m_iPrivilegeID))
        qel::baseforms::ShowModalDialog(&dialog);
    return dialog.m_sCardNo;
}
