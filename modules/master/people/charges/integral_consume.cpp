/*
 * A points-redemption window: it loads a patient by id, card number or both into a display grid,
 * shows the available points and the redemption history, and on save runs one guarded transaction
 * that journals the movement and changes the score on the patient or the card row. initFm fills
 * the state (patient id, card, class, type, rate, score) that act_SaveExecute reads, and a
 * successful save calls initFm again to reload. Holders of the add-points right may type negative
 * values, which add points instead of taking them.
 */
#include "modules/master/people/charges/integral_consume.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/people/charges/card_charge.h"
#include "modules/master/people/member_card.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QRegularExpressionValidator>

namespace rights = qel::master::rights;

namespace
{

// A whole number of points, at most six characters as the edit takes them.
bool icWholeNumber(const QString &text, qint64 &out)
{
    // Anchored: an optional minus and one to six digits, e.g. "-12" gives -12 while "1.5", "-" or
    // "1234567" fail; six digits cannot overflow toLongLong.
    static const QRegularExpression whole(QStringLiteral("^-?\\d{1,6}$"));
    if (!whole.match(text).hasMatch())
        return false;
    out = text.toLongLong();
    return true;
}
} // namespace

TfIntegralConsume::TfIntegralConsume(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fIntegralConsume"));
    setWindowTitle(QStringLiteral("积分消费"));
    resize(620, 520);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(5);
    DG->setQeliCaptionWidth(70);
    DG->setQeliValueWidth(120);
    DG->setGeometry(8, 4, 596, 70);
    lblJifen = new QLabel(QStringLiteral("可用积分："), pnlClient);
    lblJifen->setObjectName(QStringLiteral("lblJifen"));
    lblJifen->setGeometry(16, 82, 300, 20);
    edtIntegral = NewEdit("edtIntegral", QStringLiteral("积分消费："), 6, QRect(90, 108, 160, 22));
    edtIntegral->setQelNeeded(true);
    kivMemo = new TkivMemo(pnlClient);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setQelLabelPosition(lpLeft);
    kivMemo->setQelCaption(QStringLiteral("备　　注："));
    kivMemo->setQelLabelVisible(true);
    kivMemo->setQelNeeded(true);
    kivMemo->setGeometry(90, 140, 500, 50);
    kivMemo->Loaded();
    auto *history = new QLabel(QStringLiteral("消费记录："), pnlClient);
    history->setGeometry(16, 198, 100, 20);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setQelSumVisible(true);
    SG->setGeometry(8, 220, 596, 200);
    // The action's handler drops act_SaveExecute's result; success is reported through m_isOK and
    // the hint.
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

TfIntegralConsume::~TfIntegralConsume()
{
    // Each child's connections to this window are cut before the children are destroyed, so a
    // signal they emit while being torn down cannot reach a window that is partly gone.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

bool TfIntegralConsume::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // No card number is passed, so the lookup is by patient only.
    return initFm(iOpt, sValue, QString(), iPrivilegeID);
}

bool TfIntegralConsume::mayAddPoints() const
{
    TqelParam *session = GetQelParam();
    // Only a privilege value of exactly 1 grants the right; no session means no right.
    return session && session->getPrivilege(rights::kPatientAddPoints) == 1;
}

bool TfIntegralConsume::initFm(int iOpt, const QString &patientId, const QString &cardNo,
                               int iPrivilegeID)
{
    TQelForm::initFm(iOpt, patientId, iPrivilegeID);
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    const QString patient = qel::sql::RowIdText(patientId);
    const QString card = cardNo.trimmed();
    // At least one of patient id and card number is needed; either alone is enough.
    if (patient.isEmpty() && card.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"), true, 1500);
        return false;
    }
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("PatientInfo"), QStringLiteral("fIntegralConsume")))
        return false;
    TResSql *res = session->qelResSql();
    // Each key is added only when present, so the template is filled by card, by patient, or by
    // both.
    if (!card.isEmpty())
        res->AddParam(QStringLiteral("cardno"), card, qelStrQuoted);
    if (!patient.isEmpty())
        res->AddParam(QStringLiteral("PatientID"), patient, qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery member;
    // A template that cannot be filled or a query that fails returns false without a hint of its
    // own.
    if (sql.isEmpty() || !OpenSQL(sql, &member))
        return false;
    if (member.IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到该病人信息"), true, 1500);
        return false;
    }
    DG->LoadData(&member, true);
    DG->refreshData();
    // These fields are the state the save reads; the score is kept as text and parsed there.
    m_sScore = qel::sql::FieldText(member, QStringLiteral("score"));
    m_sPatientID = qel::sql::FieldText(member, QStringLiteral("patientid"));
    m_sCardNo = qel::sql::FieldText(member, QStringLiteral("卡号"));
    m_sCardClass = qel::sql::FieldText(member, QStringLiteral("classid"));
    m_sTypeID = qel::sql::FieldText(member, QStringLiteral("typeid"));
    m_sScoreRate = qel::sql::FieldText(member, QStringLiteral("scorerate"));
    m_sName = qel::sql::FieldText(member, QStringLiteral("姓名"));
    m_sInitValues = m_sPatientID;
    chkSeries->setChecked(false);
    chkSeries->setVisible(false);
    lblJifen->setText(QStringLiteral("可用积分：") + m_sScore);
    // Holders of the right may also add points (a negative redemption).
    const QString pattern = mayAddPoints() ? QStringLiteral("-?\\d{0,5}|\\d{0,6}")
                                           : QStringLiteral("\\d{0,6}");
    edtIntegral->setValidator(
        new QRegularExpressionValidator(QRegularExpression(pattern), edtIntegral));

    // Cleared first, so a failed history query leaves an empty grid instead of the previous
    // patient's rows; that failure still lets initFm return true.
    SG->ClearGrid(2);
    if (SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Cli_IntegralConsume"), true)) &&
        session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fIntegralConsume"))) {
        TResSql *h = session->qelResSql();
        // The card filter applies only when the member row has a card and a card was asked for; a
        // lookup by id alone lists the patient's whole history.
        if (!m_sCardNo.isEmpty() && !card.isEmpty())
            h->AddParam(QStringLiteral("cardno"), card, qelStrQuoted);
        h->AddParam(QStringLiteral("PatientID"), m_sPatientID, qelStrQuoted);
        const QString history = h->getsql();
        if (!history.isEmpty() && SG->OpenData(history))
            SG->SumValue(QStringLiteral("jifen"));
    }
    return true;
}

bool TfIntegralConsume::act_SaveExecute()
{
    // When the lock reports Skipped the save does nothing and returns false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || qel::sql::RowIdText(m_sPatientID).isEmpty())
        return false;
    const QString typed = edtIntegral->text().trimmed();
    qint64 points = 0;
    Currency available;
    Currency::tryParse(m_sScore, available);
    const QString memo = kivMemo->Text().trimmed();
    {
        qel::baseforms::TEditErrors errors(this, {edtIntegral, kivMemo});
        // The points rules are chained, so only the first failing one is reported, e.g. "abc" is
        // "not whole", "-5" without the right is "no permission", 50 with 30 available is "too
        // large"; a negative value always passes the available check. The memo is checked
        // separately.
        if (typed.isEmpty())
            errors.Add(edtIntegral, QStringLiteral("积分消费不能为空"));
        else if (!icWholeNumber(typed, points))
            errors.Add(edtIntegral, QStringLiteral("积分值必须是整数"));
        else if (points == 0)
            errors.Add(edtIntegral, QStringLiteral("积分值不能为0"));
        else if (points < 0 && !mayAddPoints())
            errors.Add(edtIntegral, QStringLiteral("没有增加积分的权限"));
        else if (Currency::fromInt(points) > available)
            errors.Add(edtIntegral, QStringLiteral("积分值不能大于可用积分"));
        if (memo.isEmpty())
            errors.Add(kivMemo, QStringLiteral("备注不能为空"));
        // Finish returning true means at least one error was added; the focus then goes to the
        // points field.
        if (errors.Finish()) {
            SetControlFocus(edtIntegral);
            ShowFormErrors(QString());
            return false;
        }
    }
    TqelParam *session = GetQelParam();
    const Currency amount = Currency::fromInt(points);
    TStringList sqls;
    // Taking points is checked again where it is written; adding them checks the card only.
    sqls.Add(qel::people::MemberCardGuardStatement(
        m_sCardNo, m_sPatientID, QStringLiteral("redeem"), Currency(), Currency(),
        points > 0 ? amount : Currency()));
    qel::people::TPointsMovement m;
    m.patientId = m_sPatientID;
    m.cardNo = m_sCardNo;
    m.typeId = m_sTypeID;
    Currency::tryParse(m_sScoreRate, m.rate);
    // The journal holds the negative of the typed value: typing 50 writes -50, typing -20 writes
    // +20.
    m.points = -amount;
    m.memo = memo;
    m.opterId = session->m_opterID;
    sqls.Add(qel::people::PointsJournalInsert(m));
    // The parentheses keep a negative value an addition, e.g. score-(-20).
    const QString change = QStringLiteral("score=score-(") + QString::number(points) +
                           QStringLiteral(")");
    // Class "0" or no class changes the patient's score; any other class changes the card row's
    // score.
    if (m_sCardClass == u"0" || m_sCardClass.isEmpty())
        sqls.Add(QStringLiteral("update t_cli_patient set ") + change +
                 QStringLiteral(" where id=") + m_sPatientID);
    else
        sqls.Add(QStringLiteral("update T_Bas_Card set ") + change +
                 QStringLiteral(" where cardno=") + SqlQuoted(m_sCardNo));
    // If the transaction fails nothing is written and the form keeps its values for another try.
    if (!TransSQL(sqls))
        return false;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("积分消费成功!"), false, 1500);
    SetLogByDB(m_sName + QStringLiteral("积分消费成功!"), m_sPatientID);
    // Visit-card points are the patient's: the reload asks by patient only.
    const QString card = m_sCardClass == u"0" ? QString() : m_sCardNo;
    edtIntegral->clear();
    kivMemo->setText(QString());
    // The reload refreshes the score and history shown; m_isOK is set again afterwards so the
    // caller sees success whatever the reload does.
    initFm(1, m_sPatientID, card, int(m_iPrivilegeID));
    m_isOK = true;
    return true;
}
