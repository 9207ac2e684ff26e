/*
 * Builds the member-card PIN dialog and runs its two flows. initFm loads the card, shapes the rows
 * for option 1 (reset), 2 (set) or 3 (enter), and answers false where the dialog must not open.
 * The "确定" button goes through confirm to enter for option 3, or to setPin otherwise. Both flows
 * call the card_pin helpers with the session's TCP client and the card number and class from
 * pinCard. They report through hint messages, set m_isOK and close the dialog, except where the
 * user has to retype.
 */
#include "modules/master/people/widgets/set_password.h"

#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "modules/master/people/card_pin.h"
#include "modules/master/people/patient_record.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Null when there are no application parameters; enter checks for null only before it reads
// LastError.
TkivTCPClient *sessionClient()
{
    TAppPara *para = GetAppPara();
    return para ? para->ATCPClient.data() : nullptr;
}

// Each PIN edit takes integers only in the esABSInteger style, masks its text and accepts at most
// 15 characters.
TkivLabeledEdit *pinEdit(QWidget *parent, const char *name)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQelEditStyle(esABSInteger);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(15);
    return e;
}
} // namespace

// initFm finds this form with findChild to hide rows, so it must stay the only QFormLayout in the
// dialog.
TfSetPassword::TfSetPassword(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fSetPassword"));
    setWindowTitle(QStringLiteral("设置密码"));
    resize(300, 240);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    lblMemberName = new QLabel(this);
    lblMemberName->setObjectName(QStringLiteral("lblMemberName"));
    lblCardNo = new QLabel(this);
    lblCardNo->setObjectName(QStringLiteral("lblCardNo"));
    lblMemberType = new QLabel(this);
    lblMemberType->setObjectName(QStringLiteral("lblMemberType"));
    edtOldPassword = pinEdit(this, "edtOldPassword");
    edtNewPassword = pinEdit(this, "edtNewPassword");
    edtConfirmPassword = pinEdit(this, "edtConfirmPassword");
    form->addRow(QStringLiteral("会 员 名："), lblMemberName);
    form->addRow(QStringLiteral("卡　　号："), lblCardNo);
    form->addRow(QStringLiteral("会员类型："), lblMemberType);
    form->addRow(QStringLiteral("原 密 码："), edtOldPassword);
    form->addRow(QStringLiteral("新 密 码："), edtNewPassword);
    form->addRow(QStringLiteral("确认密码："), edtConfirmPassword);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout();
    kivBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    kivBitBtn1->setObjectName(QStringLiteral("kivBitBtn1"));
    kivBitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    kivBitBtn2->setObjectName(QStringLiteral("kivBitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(kivBitBtn1);
    buttons->addWidget(kivBitBtn2);
    layout->addLayout(buttons);
    connect(kivBitBtn1, &QPushButton::clicked, this, [this] { confirm(); });
    connect(kivBitBtn2, &QPushButton::clicked, this, [this] { close(); });
    Loaded();
}

bool TfSetPassword::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Reset so that a dialog shown again starts as not confirmed.
    m_isOK = false;
    // The passed value stays the card number when the load below is skipped.
    m_sCardNo = sValue;
    m_sCardClass.clear();
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // With no session, no data module, no template or an empty SQL, the dialog opens with the
    // passed number, empty labels and no card class.
    if (session && dm &&
        session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fSetPassword"))) {
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("cardno"), sValue, qelStrQuoted);
        const QString sql = res->getsql();
        if (!sql.isEmpty()) {
            if (!OpenSQL(sql, dm->qry1))
                return false;
            const QString card = dm->getFieldByName(QStringLiteral("CardNo")).trimmed();
            // A card without a number is refused, because the PIN statements address the card by
            // its number.
            if (card.isEmpty()) {
                ShowHintMessage(QStringLiteral("卡号不能为空，请先设置卡号"), true, 1500);
                return false;
            }
            m_sCardNo = card;
            m_sCardClass = dm->getFieldByName(QStringLiteral("CardClassID")).trimmed();
            lblMemberName->setText(dm->getFieldByName(QStringLiteral("name")));
            lblCardNo->setText(card);
            lblMemberType->setText(dm->getFieldByName(QStringLiteral("MemberType")));
            // toInt gives 0 for an empty or non-numeric count, so that card counts as having no
            // errors.
            m_iPassErrTimes =
                dm->getFieldByName(QStringLiteral("passErrTimes")).trimmed().toInt();
            // Only a count above MaxPinErrors blocks option 3; a count equal to it still opens.
            if (iOpt == 3 && m_iPassErrTimes > qel::people::MaxPinErrors) {
                ShowHintMessage(QStringLiteral("输入密码出错已超过三次，请重置密码"), true, 1500);
                return false;
            }
        }
    }
    QString caption;
    switch (iOpt) {
    case 1:
        caption = QStringLiteral("密码重置");
        break;
    case 2:
        caption = QStringLiteral("设置密码");
        break;
    case 3:
        caption = QStringLiteral("输入密码");
        break;
    // An option outside 1 to 3 is refused only after the card query has run.
    default:
        return false;
    }
    setWindowTitle(caption);
    auto *form = findChild<QFormLayout *>();
    // Option 3 reuses edtNewPassword as its single input and relabels it; the confirmation row is
    // hidden for it.
    form->setRowVisible(edtOldPassword, iOpt == 2);
    form->setRowVisible(edtConfirmPassword, iOpt != 3);
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(edtNewPassword)))
        label->setText(iOpt == 3 ? QStringLiteral("输入密码：") : QStringLiteral("新 密 码："));
    SetControlFocus(iOpt == 2 ? edtOldPassword : edtNewPassword);
    return true;
}

qel::people::TPinCard TfSetPassword::pinCard() const
{
    return {m_sCardNo, m_sCardClass};
}

void TfSetPassword::markError(TkivLabeledEdit *edit, const QString &text)
{
    edit->clear();
    edit->SetError(true, text);
}

void TfSetPassword::confirm()
{
    if (m_iOpt == 3)
        enter();
    else
        setPin();
}

void TfSetPassword::enter()
{
    // The typed PIN is cleared from the edit before the call, so it is gone whatever the outcome.
    const QString typed = edtNewPassword->text();
    edtNewPassword->clear();
    switch (qel::people::EnterPin(sessionClient(), pinCard(), typed)) {
    case qel::people::TPinEntry::Right:
        m_isOK = true;
        close();
        return;
    case qel::people::TPinEntry::Wrong:
        ShowHintMessage(QStringLiteral("密码有误，请重新输入"), true, 1500);
        m_isOK = false;
        close();
        return;
    case qel::people::TPinEntry::Locked:
        ShowHintMessage(QStringLiteral("输入密码出错已超过三次，请重置密码"), true, 1500);
        m_isOK = false;
        close();
        return;
    // This is the only outcome that keeps the dialog open for another try; with no client the hint
    // is empty.
    case qel::people::TPinEntry::Failed:
        ShowHintMessage(sessionClient() ? sessionClient()->LastError() : QString(), true, 1500);
        return; // stays open
    }
}

void TfSetPassword::setPin()
{
    const QString oldPin = edtOldPassword->text();
    const QString newPin = edtNewPassword->text();
    const QString confirmPin = edtConfirmPassword->text();
    bool bad = false;
    // A mismatch is tested only for a non-empty new PIN; typing "1234" with the confirmation "124"
    // empties both edits and marks the new one. The old PIN is not checked here.
    if (!newPin.isEmpty() && newPin != confirmPin) {
        edtConfirmPassword->clear();
        markError(edtNewPassword, QStringLiteral("确认密码与新密码不一致"));
        bad = true;
    } else if (newPin.isEmpty()) {
        edtConfirmPassword->clear();
        markError(edtNewPassword, QStringLiteral("新密码不为空，请输入新密码"));
        bad = true;
    }
    if (bad) {
        SetControlFocus(edtNewPassword);
        ShowFormErrors(QString());
        return;
    }
    // Captured first, because the log line below names the action by the caption initFm set.
    const QString caption = windowTitle();
    if (m_iOpt == 2) {
        // Sent alone: the server's row count tells a wrong old PIN.
        const qel::people::TPinChange changed =
            qel::people::ChangePin(sessionClient(), pinCard(), oldPin, newPin);
        if (changed == qel::people::TPinChange::Failed) {
            ShowHintMessage(QStringLiteral("设置密码失败"), true, 1500);
            m_isOK = false;
            close();
            return;
        }
        if (changed == qel::people::TPinChange::WrongOld) {
            markError(edtOldPassword, QStringLiteral("原始密码有误，请重新输入"));
            SetControlFocus(edtOldPassword);
            ShowFormErrors(QString());
            return;
        }
    } else {
        // A reset needs no old PIN: one statement goes through TransSQL, and a failure closes the
        // dialog unconfirmed.
        TStringList sqls;
        sqls.Add(qel::people::SetPinStatement(pinCard(), newPin));
        if (!TransSQL(sqls)) {
            ShowHintMessage(QStringLiteral("设置密码失败"), true, 1500);
            m_isOK = false;
            close();
            return;
        }
    }
    // The log line holds only the caption and the member name, for example "密码重置:" followed by the
    // name, and never the PIN.
    SetLogByDB(caption + QLatin1Char(':') + lblMemberName->text(), QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("设置密码成功"), false, 1500);
    m_isOK = true;
    close();
}
