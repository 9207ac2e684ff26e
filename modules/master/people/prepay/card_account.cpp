/*
 * Prepay and refund dialog for a patient's card account. initFm, called directly or through
 * GetFmMess with a resolvable value string, finds the patient and card class, fills the lookups,
 * balances and record grid, and sets captions for mode 1 (prepay) or mode 2 (refund). Saving
 * validates in CheckFMErr and re-reads the class of a typed card number. Class "1" goes to
 * saveMemberCard and any other class to saveVisitCard, which can take a scan payment first and
 * pays it back when the write fails. m_rrid, m_sCardClassID and m_sCardNo, set along the way, feed
 * logging and the receipt print.
 */
#include "modules/master/people/prepay/card_account.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/module_entry/window_registry.h"
#include "framework/qel_print.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/master/people/prepay/prepay_plan.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

namespace rights = qel::master::rights;

using qel::baseforms::SetLookupValue;

namespace
{
// Pay-method codes that send a positive cash prepay through the third-party pay dialog in
// saveVisitCard.
const QString kCardAccountWeChat = QStringLiteral("101");
const QString kCardAccountAlipay = QStringLiteral("102");

QLabel *cardAccountLabel(QWidget *parent, const char *name, const QString &text, int x, int y,
                         int w)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, 22);
    return l;
}

// Recolours only the edit's caption label; an edit without a label is left unchanged.
void cardAccountColour(TkivLabeledEdit *e, Qt::GlobalColor c)
{
    if (QLabel *l = e->EditLabel()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

// Blank or unparsable text yields a default Currency, so a missing balance field does not stop the
// load.
Currency cardAccountMoney(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}
} // namespace

// Controls sit in two columns at x 80 and 360. The record grid gets a context menu whose single
// action reprints the selected row.
TfmCardAcount::TfmCardAcount(QWidget *parent) : TfInputBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fmCardAcount"));
    setWindowTitle(QStringLiteral("会员预存"));
    resize(640, 470);
    const int c1 = 80, c2 = 360;
    cardAccountLabel(pnlClient, "lblPatnameCaption", QStringLiteral("会员姓名："), 10, 8, 70);
    lblPatname = cardAccountLabel(pnlClient, "lblPatname", QString(), c1, 8, 180);
    cardAccountLabel(pnlClient, "lblUsableCaption", QStringLiteral("现金余额："), 290, 8, 70);
    lblUsableAmt = cardAccountLabel(pnlClient, "lblUsableAmt", QStringLiteral("0.00"), c2, 8, 100);
    cardAccountLabel(pnlClient, "lblDisamtCaption", QStringLiteral("赠送余额："), 10, 36, 70);
    lblDisamt = cardAccountLabel(pnlClient, "lblDisamt", QStringLiteral("0.00"), c1, 36, 180);
    cardAccountLabel(pnlClient, "lblamountCaption", QStringLiteral("卡内余额："), 290, 36, 70);
    lblamount = cardAccountLabel(pnlClient, "lblamount", QStringLiteral("0.00"), c2, 36, 100);
    edtCardNo = NewEdit("edtCardNo", QStringLiteral("就诊卡号："), 20, QRect(c1, 64, 180, 22));
    // Double-clicks on the card box are handled in eventFilter to open the card picker.
    edtCardNo->installEventFilter(this);
    btntypeid = NewLookup("btntypeid", QStringLiteral("会员类型："), QRect(c2, 64, 180, 22));
    btntypeid->QelHideColCount = 1;
    edtPreMoney = NewEdit("edtPreMoney", QStringLiteral("预存金额："), 8, QRect(c1, 96, 180, 22));
    edtDisamt = NewEdit("edtDisamt", QStringLiteral("赠送金额："), 8, QRect(c2, 96, 180, 22));
    cbbMethod = new TkivComboEdit(pnlClient);
    cbbMethod->setObjectName(QStringLiteral("cbbMethod"));
    cbbMethod->setQelLabelPosition(lpLeft);
    cbbMethod->setQelCaption(QStringLiteral("付款方式："));
    cbbMethod->setQelLabelVisible(true);
    cbbMethod->setGeometry(c1, 128, 180, 22);
    cbbMethod->Loaded();
    btnMemo = NewLookup("btnMemo", QStringLiteral("付款说明："), QRect(c2, 128, 180, 22));
    btnHandlerName =
        NewLookup("btnHandlerName", QStringLiteral("经手人员："), QRect(c1, 160, 180, 22));
    btnHandlerName->QelHideColCount = 1;
    cardAccountLabel(pnlClient, "lblRecords", QStringLiteral("会员记录:"), 10, 190, 80);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(10, 212, 600, 170);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    pmRecord = new QMenu(this);
    QAction *reprint = pmRecord->addAction(QStringLiteral("补打缴款"));
    connect(reprint, &QAction::triggered, this, [this] { ReprintSelected(); });
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmRecord->popup(SG->mapToGlobal(p)); });
    chkPrint = new QCheckBox(QStringLiteral("保存后打印"), pnlClient);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    chkPrint->setGeometry(10, 388, 100, 22);
    btnDesign = new QPushButton(QStringLiteral("设计"), pnlClient);
    btnDesign->setObjectName(QStringLiteral("btnDesign"));
    btnDesign->setGeometry(120, 388, 60, 24);

    // When editing ends, valid amounts are rewritten with two decimals.
    connect(edtPreMoney, &QLineEdit::editingFinished, this, [this] { reformat(edtPreMoney); });
    connect(edtDisamt, &QLineEdit::editingFinished, this, [this] { reformat(edtDisamt); });
    // The print choice is stored in the local ini as soon as it is clicked, under the same key
    // initFm reads through getLocalParam.
    connect(chkPrint, &QCheckBox::clicked, this, [](bool on) {
        if (TqelParam *session = GetQelParam())
            session->qelIni()->writeIni(QStringLiteral("LocalParam"),
                                        QStringLiteral("PreMoneyPrint"),
                                        on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(btnDesign, &QPushButton::clicked, this, [this] { setPrint(0); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    // Series mode is hidden and off, so a successful save always reaches finishSave's modal
    // result.
    chkSeries->hide();
    chkSeries->setChecked(false);
}

// Cuts every connection from child objects to this form before the children are destroyed, so a
// signal sent during teardown cannot reach a lambda that uses the form's members.
TfmCardAcount::~TfmCardAcount()
{
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

bool TfmCardAcount::eventFilter(QObject *watched, QEvent *e)
{
    // The picker opens only while the card box is enabled, which loadSummary allows when no card
    // was found. The event is consumed so the edit does not handle it too.
    if (watched == edtCardNo && e->type() == QEvent::MouseButtonDblClick && edtCardNo->isEnabled()) {
        pickCard();
        return true;
    }
    return TfInputBase::eventFilter(watched, e);
}

void TfmCardAcount::pickCard()
{
    // The card list lends itself as a picker through the module's table.
    if (!qel::module::IsWindow(QStringLiteral("TfVIPCardView"))) {
        ShowHintMessage(QStringLiteral("会员卡列表不可用"), true);
        return;
    }
    // The picker is owned here and destroyed when the method returns.
    std::unique_ptr<TQelForm> picker(qel::module::MakeWindow(QStringLiteral("TfVIPCardView")));
    if (!picker)
        return;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = rights::kCardMenu;
    mess.sValue = m_sCardClassID;
    // The picker receives the card class as its value and must answer 1 with a non-blank number in
    // the same message; otherwise the box is unchanged.
    if (picker->GetFmMess(this, mess) == 1 && !mess.sValue.trimmed().isEmpty())
        edtCardNo->setText(mess.sValue.trimmed());
}

void TfmCardAcount::reformat(TkivLabeledEdit *e)
{
    Currency c;
    // Only text ParsePrepayAmount accepts is rewritten, for example 5 becomes 5.00. Invalid text
    // stays as typed for CheckFMErr to report.
    if (!e->text().trimmed().isEmpty() && qel::people::ParsePrepayAmount(e->text(), c))
        e->setText(c.toFixed(2));
}

// Other message types go to the base. For the hand-value type, sValue must resolve to a record
// with sOpt, sPrivilegeId, sPatId and sCardNo. A blank value, no record, a non-numeric opt or
// privilege, or an opt other than 1 or 2 gives -1; otherwise initFm's result is returned as 1 or
// -1.
int TfmCardAcount::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    if (ReMess.iMessType != qel::fmmess::kHandValue)
        return TfInputBase::GetFmMess(Sender, ReMess);
    if (ReMess.sValue.trimmed().isEmpty())
        return -1;
    TQelResolve r;
    r.init(ReMess.sValue);
    if (!r.next())
        return -1;
    bool optOk = false, privOk = false;
    const int opt = r.getValue(QStringLiteral("sOpt")).trimmed().toInt(&optOk);
    const int priv = r.getValue(QStringLiteral("sPrivilegeId")).trimmed().toInt(&privOk);
    if (!optOk || !privOk || (opt != 1 && opt != 2))
        return -1;
    return initFm(opt, r.getValue(QStringLiteral("sPatId")).trimmed(), priv,
                  r.getValue(QStringLiteral("sCardNo")).trimmed())
               ? 1
               : -1;
}

bool TfmCardAcount::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    return initFm(iOpt, sValue, iPrivilegeID, QString());
}

// The steps run in a fixed order. A given card number replaces the patient id with the card's
// patientid and sets the class. The id must then be numeric. A patient-only open takes its class
// from patientCardClass. The lookups get SQL for that class, loadSummary fills the balances,
// applyMode sets the captions, and the pay methods for the mode load last. Any failing step
// returns false with the form partly filled.
bool TfmCardAcount::initFm(int iOpt, const QString &sValue, int iPrivilegeID,
                           const QString &sCardNo)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_sInitValues = sValue.trimmed();
    m_iPrivilegeID = iPrivilegeID;
    m_sCardNo = sCardNo.trimmed();
    // "0" is the starting class; applyMode treats it as a visit card.
    m_sCardClassID = QStringLiteral("0");
    if (m_sInitValues.isEmpty() && m_sCardNo.isEmpty())
        return false;
    if (!m_sCardNo.isEmpty()) {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select CardClassID,patientid from t_bas_card where cardno =") +
                         SqlQuoted(m_sCardNo),
                     &q) ||
            q.IsEmpty())
            return false;
        m_sCardClassID = q.FieldByName(QStringLiteral("CardClassID"))->AsString().trimmed();
        m_sInitValues = q.FieldByName(QStringLiteral("patientid"))->AsString().trimmed();
    }
    bool idOk = false;
    // Only checks that the id is numeric; the text itself is kept.
    m_sInitValues.toLongLong(&idOk);
    if (!idOk)
        return false;
    // Opened with the patient only (the patient list, the member archive): the class is
    // the one of the card the patient carries, so the money takes that class's path.
    QString patientCard = m_sCardNo;
    if (patientCard.isEmpty() && !patientCardClass(patientCard))
        return false;
    TqelParam *session = GetQelParam();
    if (!session)
        return false;
    InitCodeLookupEdit(btnMemo, QStringLiteral("100"), false);
    if (session->setSqlAppCode(QStringLiteral("btn"), QStringLiteral("CardPat"))) {
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("cardno"), patientCard, qelStrQuoted);
        res->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
        res->AddParam(QStringLiteral("cardclass"), m_sCardClassID, qelStrQuoted);
        btnHandlerName->QelInputPara()->setQelFieldSQL(res->getsql());
    }
    if (session->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("PatientMemberType"))) {
        session->qelResSql()->AddParam(QStringLiteral("cardclass"), m_sCardClassID, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        btntypeid->QelInputPara()->setQelFieldSQL(sql);
        if (!sql.isEmpty())
            btntypeid->SetDefaultValue();
    }
    if (!loadSummary())
        return false;
    // The handler lookup starts on the patient's own id and name.
    SetLookupValue(btnHandlerName, m_sInitValues, m_sPatName);
    applyMode();
    if (!session->setSqlAppCode(QStringLiteral("sql"), QStringLiteral("fPayType")))
        return false;
    // The mode number selects which pay methods are offered; the first one is preselected.
    session->qelResSql()->AddParam(QStringLiteral("paytype"), QString::number(m_iOpt), qelStrQuoted);
    const QString paySql = session->qelResSql()->getsql();
    if (paySql.isEmpty() || !cbbMethod->OpenData(paySql, false))
        return false;
    if (cbbMethod->count() > 0)
        cbbMethod->setCurrentIndex(0);
    chkSeries->hide();
    chkPrint->setChecked(TqelParam::getLocalParam(QStringLiteral("PreMoneyPrint"),
                                                  QStringLiteral("0")) == QLatin1String("1"));
    return true;
}

// Finds cards with the patient's card number, preferring one held by this patient, then one with
// state 1, then the lowest id. No row keeps class "0" and an empty number and still returns true;
// only a failed query returns false. The id is rebuilt with QString::number, so only digits reach
// the SQL.
bool TfmCardAcount::patientCardClass(QString &cardNo)
{
    const QString id = QString::number(m_sInitValues.toLongLong());
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select c.CardClassID, c.cardno from t_cli_patient p join "
                                "T_Bas_Card c on c.cardno = p.cardno where p.id = ") +
                     id + QStringLiteral(" order by case when c.patientid = ") + SqlQuoted(id) +
                     QStringLiteral(" then 0 else 1 end, case when c.state = 1 then 0 else 1 "
                                    "end, c.id"),
                 &q))
        return false;
    if (q.IsEmpty())
        return true; // no card, or a number without a card row: a visit card
    m_sCardClassID = q.FieldByName(QStringLiteral("CardClassID"))->AsString().trimmed();
    cardNo = q.FieldByName(QStringLiteral("cardno"))->AsString().trimmed();
    return true;
}

// Queries by card number when one is known, else by patient. Cash and gift balances are kept as
// Currency in m_shownCash and m_shownGift, the caps CheckFMErr applies to refunds. A found card
// sets m_sCardNo and locks the card box, and the type lookup stays editable only while the stored
// type is empty or "0". With no card both stay editable so a number can be entered.
bool TfmCardAcount::loadSummary()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("PatientMember")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("cardclass"), m_sCardClassID, qelStrQuoted);
    if (!m_sCardNo.isEmpty())
        res->AddParam(QStringLiteral("cardno"), m_sCardNo, qelStrQuoted);
    else
        res->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
    TADOQuery q;
    const QString sql = res->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, &q) || q.IsEmpty())
        return false;
    const auto field = [&q](const char *name) {
        TField *f = q.FindField(QString::fromLatin1(name));
        return f ? f->AsString().trimmed() : QString();
    };
    m_sPatName = field("name");
    lblPatname->setText(m_sPatName);
    const QString card = field("cardno");
    m_shownCash = cardAccountMoney(field("cliamt"));
    m_shownGift = cardAccountMoney(field("disamt"));
    lblUsableAmt->setText(m_shownCash.toFixed(2));
    lblDisamt->setText(m_shownGift.toFixed(2));
    lblamount->setText((cardAccountMoney(field("amount"))).toFixed(2));
    m_sScore = field("Score");
    const QString typeId = field("typeid");
    if (!typeId.isEmpty() && typeId != QLatin1String("0"))
        SetLookupValue(btntypeid, typeId, field("typename"));
    edtCardNo->setText(card);
    if (!card.isEmpty()) {
        m_sCardNo = card;
        edtCardNo->setEnabled(false);
        btntypeid->setEnabled(typeId.isEmpty() || typeId == QLatin1String("0"));
    } else {
        edtCardNo->setEnabled(true);
        btntypeid->setEnabled(true);
    }
    loadRecords();
    return true;
}

// The grid title is read before parameters are added. SG's column dictionary is loaded by that
// title when there is one, then the rows are loaded. A missing query text leaves the grid as it
// was.
void TfmCardAcount::loadRecords()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("Record"), QStringLiteral("PatientMember")))
        return;
    TResSql *res = session->qelResSql();
    const QString title = res->QelSTitle();
    res->AddParam(QStringLiteral("cardclass"), m_sCardClassID, qelStrQuoted);
    if (!m_sCardNo.isEmpty())
        res->AddParam(QStringLiteral("cardno"), m_sCardNo, qelStrQuoted);
    else
        res->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
    const QString sql = res->getsql();
    if (TDM *dm = GetDM(); dm && !title.isEmpty())
        dm->LoadSGDict(SG, title);
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
}

// Two inputs drive the captions. Class "0" means a visit card and disables the handler lookup;
// mode 2 switches the money captions to refund wording in red.
void TfmCardAcount::applyMode()
{
    const bool member = m_sCardClassID != QLatin1String("0");
    const QString word = member ? QStringLiteral("会员卡") : QStringLiteral("就诊卡");
    btnHandlerName->setEnabled(member);
    edtCardNo->setQelCaption(word + QStringLiteral("号："));
    cardAccountColour(edtCardNo, Qt::blue);
    const bool refund = m_iOpt == 2;
    SetFormCaption(word + (refund ? QStringLiteral("【退款】") : QStringLiteral("【预存】")));
    edtPreMoney->setQelCaption(refund ? QStringLiteral("退款金额：") : QStringLiteral("预存金额："));
    edtDisamt->setQelCaption(refund ? QStringLiteral("退赠金额：") : QStringLiteral("赠送金额："));
    const Qt::GlobalColor color = refund ? Qt::red : Qt::black;
    cardAccountColour(edtPreMoney, color);
    cardAccountColour(edtDisamt, color);
}

// Returns Finish's result, which act_SaveExecute treats as "errors found" when true. A missing
// type, pay method or card number ends the checks at once and re-enables that field. Past those
// three, all money and card errors are collected together.
bool TfmCardAcount::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {btntypeid, cbbMethod, edtCardNo, edtPreMoney,
                                             edtDisamt});
    const auto AddFormError = [&errors](QWidget *w, const QString &text) { errors.Add(w, text); };
    // The first three stop the checks.
    if (btntypeid->text().trimmed().isEmpty() || btntypeid->QelValue().trimmed().isEmpty()) {
        btntypeid->setEnabled(true);
        AddFormError(btntypeid, QStringLiteral("会员类型不可为空"));
        return errors.Finish();
    }
    if (cbbMethod->QelValue().trimmed().isEmpty()) {
        AddFormError(cbbMethod, QStringLiteral("付款方式不可为空"));
        return errors.Finish();
    }
    if (edtCardNo->text().trimmed().isEmpty()) {
        edtCardNo->setEnabled(true);
        AddFormError(edtCardNo, QStringLiteral("卡号不可为空"));
        return errors.Finish();
    }
    Currency cash, gift;
    const bool cashOk = qel::people::ParsePrepayAmount(edtPreMoney->text(), cash);
    const bool giftOk = qel::people::ParsePrepayAmount(edtDisamt->text(), gift);
    if (!cashOk)
        AddFormError(edtPreMoney, QStringLiteral("金额不合法，必须为最多两位小数的正数"));
    if (!giftOk)
        AddFormError(edtDisamt, QStringLiteral("金额不合法，必须为最多两位小数的正数"));
    // Both amounts parsed but both equal to the default Currency, as with 0 and 0.00, is refused.
    if (cashOk && giftOk && cash == Currency() && gift == Currency())
        AddFormError(edtPreMoney, QStringLiteral("预交金额或赠送金额不能小等于零"));
    if (m_iOpt == 2) {
        // Refund caps are the balances read at load time: with 50.00 shown in cash, a refund of
        // 50.01 is refused.
        if (cashOk && cash > m_shownCash)
            AddFormError(edtPreMoney, QStringLiteral("退款不能超过可用款"));
        if (giftOk && gift > m_shownGift)
            AddFormError(edtDisamt, QStringLiteral("退赠不能超过可赠送金额"));
    }
    TADOQuery q;
    // Counts other patients on the typed card number. A failed query skips this check entirely.
    if (OpenSQL(QStringLiteral("select count(*) count from t_cli_patient where cardno = ") +
                    SqlQuoted(edtCardNo->text().trimmed()) + QStringLiteral(" and id<>") +
                    QString::number(m_sInitValues.toLongLong()),
                &q)) {
        bool ok = false;
        // With no result row, toInt is never called, so ok stays false and the else branch refuses
        // the number.
        const int n = q.IsEmpty() ? 1 : q.FieldByName(QStringLiteral("count"))->AsString().toInt(&ok);
        // The same refusal for a card the patient already carries: the other patients on
        // it share it, so the clerk is told that rather than of a new card.
        const bool ownCard = !edtCardNo->isEnabled() && !m_sCardNo.isEmpty() &&
                             edtCardNo->text().trimmed() == m_sCardNo;
        if (ownCard && ok && n > 0)
            AddFormError(edtCardNo, QStringLiteral("卡号【") + m_sCardNo +
                                        QStringLiteral("】由多位病人共用，不能") +
                                        (m_iOpt == 2 ? QStringLiteral("退款!")
                                                     : QStringLiteral("预存!")));
        else if (!ok || n > 0)
            AddFormError(edtCardNo, QStringLiteral("新卡已存在!"));
    }
    return errors.Finish();
}

bool TfmCardAcount::act_SaveExecute()
{
    // When the lock reports Skipped, the save does nothing and returns false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    Currency cash, gift;
    // Parsed again here; CheckFMErr has already accepted both amounts.
    qel::people::ParsePrepayAmount(edtPreMoney->text(), cash);
    qel::people::ParsePrepayAmount(edtDisamt->text(), gift);
    if (edtCardNo->isEnabled()) {
        // A number typed for a patient without a card: a card made already keeps its class.
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select distinct CardClassID from T_Bas_Card where cardno = ") +
                         SqlQuoted(edtCardNo->text().trimmed()),
                     &q))
            return false;
        // Exactly one distinct class means the typed card exists with that class; no row or
        // several classes fall back to "0".
        m_sCardClassID = q.RecordCount() == 1
                             ? q.FieldByName(QStringLiteral("CardClassID"))->AsString().trimmed()
                             : QStringLiteral("0");
    }
    // Only class "1" takes the member card path.
    return m_sCardClassID == QLatin1String("1") ? saveMemberCard(cash, gift)
                                                 : saveVisitCard(cash, gift);
}

bool TfmCardAcount::saveVisitCard(const Currency &cash, const Currency &gift)
{
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    const QString card = edtCardNo->text().trimmed();
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select count(1) num from t_bas_card where  cardno = ") +
                     SqlQuoted(card),
                 &q))
        return false;
    // New only when the count query returns a row whose count is below 1.
    const bool isNew =
        !q.IsEmpty() && q.FieldByName(QStringLiteral("num"))->AsString().toInt() < 1;
    Currency newCardGift;
    // The gift of a card row with state 0 under this number, which a prepay into a typed number
    // can take over.
    if (!OpenSQL(QStringLiteral("select disamt from T_Bas_Card where  state =0 and cardno = ") +
                     SqlQuoted(card),
                 &q))
        return false;
    if (!q.IsEmpty())
        newCardGift = cardAccountMoney(q.FieldByName(QStringLiteral("disamt"))->AsString());
    // A refund needs an existing card row.
    if (isNew && m_iOpt == 2) {
        ShowHintMessage(QStringLiteral("未找到该卡号的预存信息，无法退款"), true);
        return false;
    }
    qel::people::TPrepayInput in = prepayInput(cash, gift);
    in.typeId = btntypeid->QelValue().trimmed();
    in.newCard = isNew;
    // The gift is added to the plan only for a prepay into a typed number, and only after the user
    // answers Yes; No ends the save with nothing written.
    if (edtCardNo->isEnabled() && newCardGift > Currency() && !in.refund) {
        if (para->qelMessageBox(QStringLiteral("该卡号【") + card + QStringLiteral("】有赠送金额：") +
                                    newCardGift.toFixed(2),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        in.newCardGift = newCardGift;
    }
    const qel::people::TPrepayPlan plan = qel::people::PlanVisitCardPrepay(in);
    TStringList sqls;
    if (!takePlan(plan, sqls))
        return false;
    const QString method = in.payFlag;
    // For a positive cash prepay with a scan-pay method, earlier open scan pays are settled first.
    // The payment is then taken in TfThirdPartyPay, tied to the plan's cash row. The statements
    // run only after the dialog reports OK.
    if (!in.refund && cash > Currency() && (method == kCardAccountWeChat || method == kCardAccountAlipay)) {
        if (!settleEarlierScanPays())
            return false;
        auto pay = std::make_unique<TfThirdPartyPay>();
        pay->setQelJe(cash.toFixed(2));
        pay->setQelPayType(method);
        pay->m_sPatientID = m_sInitValues;
        pay->m_iModule = qel::inpatient::kScanPayCardModule;
        pay->m_sRelationid = plan.cashRowId;
        qel::baseforms::ShowModalDialog(pay.get());
        if (!pay->m_isOK)
            return false;
        // Paid back or marked for it elsewhere meanwhile (the dialog's hold lost with its
        // connection), the payment credits nothing.
        qel::inpatient::AddScanPayStillOwn(sqls, pay->m_sTPRID, plan.cashRowId.toLongLong());
        if (!TransSQL(sqls)) {
            // Nothing was written: the money goes back to the payer.
            if (pay->Refund())
                ShowHintMessage(QStringLiteral("预存保存失败，已退回支付金额"), true);
            return false;
        }
    } else if (!TransSQL(sqls)) {
        return false;
    }
    // A card is written only when its number was typed here, that is, while the box was enabled.
    const bool wroteCard = edtCardNo->isEnabled();
    if (wroteCard)
        writeCard();
    // Queued before the outcome's hint, which the cashier should see last.
    setShortMessage(m_rrid, in.refund ? QStringLiteral("2") : QStringLiteral("1"));
    // New cards log under a fresh key from GetKeyID; other saves log with an empty key.
    finishSave(isNew ? QString::number(para->GetKeyID()) : QString());
    return true;
}

bool TfmCardAcount::settleEarlierScanPays()
{
    using namespace qel::inpatient;
    TAppPara *para = GetAppPara();
    // Money an earlier prepayment took without its card rows goes back to the payer, as a
    // failed prepayment's does; while it stays, no second order is taken for the patient.
    const AskUnwritten ask = [para](const ScanPayRecord &r) {
        const QString what = QStringLiteral("该病人的一笔") + ScanPayCodeName(r.payCode) +
                             (r.payMoney - r.refundMoney).toFixed(2) + QStringLiteral("元扫码支付");
        return para && para->qelMessageBox(what + QStringLiteral("已收款但会员卡未入账，是否原路"
                                                                  "退回给付款人？"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? UnwrittenChoice::Refund
                   : UnwrittenChoice::Keep;
    };
    QString message;
    // A false result fills message, which is shown as an error and blocks the new payment.
    if (SettleOpenScanPays(this, m_sInitValues.trimmed().toLongLong(), kScanPayCardModule,
                           QString(), ask, message))
        return true;
    ShowHintMessage(message, true);
    return false;
}

// Collects the fields both plan helpers share. Refund is mode 2 and the time comes from the
// session. newKey is passed as a function so the helper draws keys only when it needs them.
qel::people::TPrepayInput TfmCardAcount::prepayInput(const Currency &cash,
                                                     const Currency &gift) const
{
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    qel::people::TPrepayInput in;
    in.refund = m_iOpt == 2;
    in.cardNo = edtCardNo->text().trimmed();
    in.cardClass = m_sCardClassID;
    in.patientId = m_sInitValues;
    in.payFlag = cbbMethod->QelValue().trimmed();
    in.memo = btnMemo->text().trimmed();
    in.opterId = session->m_opterID;
    in.serverTime = session->getSrcDateTime(false, true);
    in.cash = cash;
    in.gift = gift;
    in.newKey = [para] { return para->GetKeyID(); };
    return in;
}

// A failed plan shows its error and nothing is queued. Otherwise its receipt code and cash row id
// are kept for printing and messages, and its statements are appended in order.
bool TfmCardAcount::takePlan(const qel::people::TPrepayPlan &plan, TStringList &sqls)
{
    if (!plan.ok) {
        ShowHintMessage(plan.error, true);
        return false;
    }
    m_rrid = plan.receiptCode;
    m_sPayid = plan.cashRowId;
    for (const QString &s : plan.statements)
        sqls.Add(s);
    return true;
}

bool TfmCardAcount::saveMemberCard(const Currency &cash, const Currency &gift)
{
    if (!GetAppPara() || !GetQelParam())
        return false;
    qel::people::TPrepayInput in = prepayInput(cash, gift);
    // Member cards also carry the handler lookup's value as payer. They run the plan in one
    // transaction without scan pay or card writing, and log with an empty key.
    in.payer = btnHandlerName->QelValue().trimmed();
    TStringList sqls;
    if (!takePlan(qel::people::PlanMemberCardPrepay(in), sqls) || !TransSQL(sqls))
        return false;
    finishSave(QString());
    return true;
}

// Logs the mode, patient, cash text and card, then shows the success hint. It prints with type 1
// when chkPrint is on, marks the form OK and sets modal result 1.
void TfmCardAcount::finishSave(const QString &logKey)
{
    const QString card = edtCardNo->text().trimmed();
    const QString what = m_iOpt == 2 ? QStringLiteral("会员退款 ") : QStringLiteral("会员预存款 ");
    SetLogByDB(what + m_sPatName + u':' + edtPreMoney->text().trimmed() +
                   QStringLiteral(" 卡号：") + card,
               logKey);
    ShowHintMessage(m_iOpt == 2 ? QStringLiteral("退款成功") : QStringLiteral("预存成功"));
    if (chkPrint->isChecked())
        setPrint(1);
    m_isOK = true;
    setModalResult(1);
}

void TfmCardAcount::writeCard()
{
    // Returns at once when ReaderCanWrite reports that no writing reader is available.
    if (!qel::people::ReaderCanWrite())
        return;
    auto reader = std::make_unique<TfReadCard>();
    TAppPara *para = GetAppPara();
    const QString patient = m_sInitValues;
    // Asked only when the card holds another patient.
    const auto ask = [para, patient](const QString &readCard, const QString &readPatient) {
        // A blank card, or one already holding this patient, is approved without asking.
        if (readPatient.trimmed().isEmpty() || readPatient.trimmed() == patient)
            return true;
        return para && para->qelMessageBox(QStringLiteral("确定要把IC卡号【") + readCard +
                                               QStringLiteral("】该患者信息重写？"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    qel::people::WriteMemberCard(m_sInitValues, edtCardNo->text().trimmed(), reader.get(), ask);
}

// Called with type 0 from the design button and type 1 after a save. It passes the card number,
// current receipt code and class, and writes a print log.
void TfmCardAcount::setPrint(int iType)
{
    print(QStringLiteral("CardPrePrint"),
          {{QStringLiteral("cardno"), edtCardNo->text().trimmed()},
           {QStringLiteral("code"), m_rrid},
           {QStringLiteral("cardclassid"), m_sCardClassID}},
          iType, true);
}

void TfmCardAcount::ReprintSelected()
{
    // Only a data row below the fixed rows with a non-blank code can be reprinted.
    const int row = SG->Row();
    const QString code = row >= SG->FixedRows() ? SG->GetValue(QStringLiteral("code"), QString(), row).trimmed()
                                                : QString();
    if (code.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择补打单"), true);
        return;
    }
    // A row without a type reads as "5" and is refused, as is any type other than "0" or "1". The
    // reprint goes by code alone and writes no print log.
    const QString type = SG->GetValue(QStringLiteral("type"), QStringLiteral("5"), row).trimmed();
    if (type != QLatin1String("0") && type != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("请选择缴款与退款单补打单"), true);
        return;
    }
    print(QStringLiteral("CardPrePrint"), {{QStringLiteral("code"), code}}, 1, false);
}

void TfmCardAcount::print(const QString &appCode, const QList<QPair<QString, QString>> &params,
                          int iType, bool withLog)
{
    // An OnPrint handler, when set, takes over completely and nothing below runs.
    if (OnPrint) {
        OnPrint(appCode, params, iType);
        return;
    }
    QString memo;
    if (withLog)
        memo = QStringLiteral("就诊卡号：【") + edtCardNo->text().trimmed() + QStringLiteral("】") +
               m_sPatName + QStringLiteral(" 金额：") + edtPreMoney->text().trimmed();
    // The receipt code becomes the log code only when logging is requested; otherwise both log
    // values are empty.
    PrintPrepayReceipt(appCode, params, iType, withLog ? m_rrid : QString(), memo);
}

void PrintPrepayReceipt(const QString &appCode, const QList<QPair<QString, QString>> &params,
                        int iType, const QString &logCode, const QString &logMemo)
{
    TfQelPrint p;
    // Stops quietly when the app code has no print setup.
    if (!p.setAPPCode(appCode))
        return;
    bool first = true;
    // The first parameter is added with the flag set and the rest without, so the order of params
    // matters.
    for (const auto &[name, value] : params) {
        p.AddParam(name, value, first);
        first = false;
    }
    // The print log is written only for a non-empty log code, before the report runs.
    if (!logCode.isEmpty())
        p.PrintLog(logCode, QStringLiteral("会员预存"), logMemo, 2);
    p.report(iType, QString(), true);
}
