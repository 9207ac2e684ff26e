/*
 * Replaces a patient's card number. The dialog shows the old card, the cash balance and the
 * history of changes, and takes the new number typed or picked through a picker window. The save
 * first runs the local checks, then findForSave asks the server for the switch statements, checks
 * the number is free, and works out the balances to move. The statements, with an optional cash
 * charge, run in one transaction. Only after it succeeds is the card written through the reader
 * and the change logged, and a new PIN asked for when the old card had one.
 */
#include "modules/master/people/charges/change_card.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/module_entry/window_registry.h"
#include "framework/sql_steps.h"
#include "modules/master/people/charges/card_charge.h"
#include "modules/master/people/charges/change_card_rules.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "modules/master/people/widgets/set_password.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>

namespace rights = qel::master::rights;

namespace
{
using qel::people::CardChangeChecks;
using qel::people::CardChangeMoves;
using qel::people::CardChangeStatements;
using qel::people::CardSwitchSql;
using qel::people::ChargeLabel;
using qel::people::ChargeMoneyField;
using qel::people::TCardBalances;
using qel::people::TCardChange;
using qel::people::TCardChangeRefusal;

} // namespace

TfChangeCard::TfChangeCard(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fChangeCard"));
    setWindowTitle(QStringLiteral("更换卡号"));
    resize(620, 560);
    grpChange = new QGroupBox(QStringLiteral("更换卡号："), pnlClient);
    grpChange->setObjectName(QStringLiteral("grpChange"));
    grpChange->setGeometry(8, 4, 596, 250);
    ChargeLabel(grpChange, "", QStringLiteral("姓    名："), 16, 22, 70);
    lblPatname = ChargeLabel(grpChange, "lblPatname", QString(), 90, 22, 180);
    ChargeLabel(grpChange, "", QStringLiteral("旧 卡 号："), 300, 22, 70);
    lblCardNo = ChargeLabel(grpChange, "lblCardNo", QString(), 374, 22, 200);
    // Read-only, but a double click on it opens the picker like the new number box.
    edtcliamt = NewEditOn(grpChange, "edtcliamt", QStringLiteral("余额："), 0,
                          QRect(90, 50, 180, 22));
    edtcliamt->setReadOnly(true);
    edtNewCardNo = NewEditOn(grpChange, "edtNewCardNo", QStringLiteral("新 卡 号："), 20,
                             QRect(374, 50, 200, 22));
    edtNewCardNo->setQelNeeded(true);
    kivMemo = new TkivMemo(grpChange);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setQelLabelPosition(lpLeft);
    kivMemo->setQelCaption(QStringLiteral("更换原因："));
    kivMemo->setQelLabelVisible(true);
    kivMemo->setQelNeeded(true);
    kivMemo->setGeometry(90, 82, 484, 70);
    kivMemo->Loaded();
    chkJz = new QCheckBox(QStringLiteral("就诊卡"), grpChange);
    chkJz->setObjectName(QStringLiteral("chkJz"));
    chkJz->setGeometry(90, 162, 70, 20);
    lblJzk = ChargeLabel(grpChange, "lblJzk", QStringLiteral("0.00"), 162, 162, 60);
    chkBL = new QCheckBox(QStringLiteral("病历本"), grpChange);
    chkBL->setObjectName(QStringLiteral("chkBL"));
    chkBL->setGeometry(230, 162, 70, 20);
    lblBlb = ChargeLabel(grpChange, "lblBlb", QStringLiteral("0.00"), 302, 162, 50);
    btndoc = NewLookupOn(grpChange, "btndoc", QStringLiteral("医生："), QRect(420, 160, 154, 22));
    lblFootnote = ChargeLabel(grpChange, "lblFootnote",
                           QStringLiteral("提示：保存后，原卡的金额转移到新卡，且原卡作废"), 16,
                           200, 560);
    lblFootnote->setStyleSheet(QStringLiteral("color: red"));

    grpHistory = new QGroupBox(QStringLiteral("更换记录："), pnlClient);
    grpHistory->setObjectName(QStringLiteral("grpHistory"));
    grpHistory->setGeometry(8, 260, 596, 200);
    SG = new TkivInputGrid(grpHistory);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setGeometry(8, 20, 580, 172);

    // Each change of the new number rewrites the reason from scratch, dropping anything typed
    // there before.
    connect(edtNewCardNo, &QLineEdit::textChanged, this, [this] { newNumberChanged(); });
    // Double clicks on both boxes reach eventFilter, which opens the picker.
    edtNewCardNo->installEventFilter(this);
    edtcliamt->installEventFilter(this);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

TfChangeCard::~TfChangeCard()
{
    // Focus leaves the editors while the widgets go: their handlers must not run then.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

bool TfChangeCard::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    // The patient id; empty answers false and the caller does not show the window.
    m_sInitValues = qel::sql::RowIdText(sValue);
    if (m_sInitValues.isEmpty())
        return false;
    TqelParam *session = GetQelParam();
    SG->ClearGrid(2);
    // The history is loaded only when both the dictionary and the "SG" template are available,
    // filtered by the quoted patient id.
    if (SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Cli_ChangeCard"), true)) &&
        session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("T_Cli_ChangeCard"))) {
        session->qelResSql()->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            SG->OpenData(sql);
    }
    qel::people::ShowChargePrices(this, lblJzk, lblBlb);
    TADOQuery pat;
    if (OpenSQL(QStringLiteral("select pat.name,pat.cardno,isnull(pat.cliamt,0) cliamt  from "
                               "t_cli_patient pat where pat.id = ") +
                    m_sInitValues,
                &pat) &&
        !pat.IsEmpty()) {
        m_name = qel::sql::FieldText(pat, "name");
        // Kept as read; the save trims it before use.
        m_oldCard = qel::sql::FieldText(pat, "cardno");
        lblPatname->setText(m_name);
        lblCardNo->setText(m_oldCard);
        edtcliamt->setText((ChargeMoneyField(pat, "cliamt")).toFixed(2));
    }
    chkSeries->setChecked(false);
    chkSeries->setVisible(false);
    // Cleared here; newNumberChanged fills it once a new number is typed.
    kivMemo->setText(QString());
    return qel::people::SetUpChargeDoctor(btndoc);
}

void TfChangeCard::newNumberChanged()
{
    // For the name "Zhang", old card "A1" and new "B2" the reason reads "Zhang 原卡号：A1更换 新卡号：B2".
    kivMemo->setText(m_name + QStringLiteral(" 原卡号：") + m_oldCard + QStringLiteral("更换 新卡号：") +
                     edtNewCardNo->text());
}

void TfChangeCard::PickCard()
{
    // Nothing happens when the picker class is not registered.
    if (!qel::module::IsWindow(m_sPickerClass))
        return;
    std::unique_ptr<TQelForm> list(qel::module::MakeWindow(m_sPickerClass));
    if (!list)
        return;
    TQelfmMess mess;
    // The picker is asked for a value under the card menu right. Only answer 1 with a non-blank
    // number fills the box, and the window is destroyed on return.
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = rights::kCardMenu;
    if (list->GetFmMess(this, mess) == 1 && !mess.sValue.trimmed().isEmpty()) {
        edtNewCardNo->setText(mess.sValue.trimmed());
        SetControlFocus(edtNewCardNo);
    }
}

bool TfChangeCard::eventFilter(QObject *watched, QEvent *e)
{
    // The double click is consumed so the box gets no other handling of it.
    if (e->type() == QEvent::MouseButtonDblClick &&
        (watched == edtNewCardNo || watched == edtcliamt)) {
        PickCard();
        return true;
    }
    return TfInputBase::eventFilter(watched, e);
}

void TfChangeCard::showEvent(QShowEvent *e)
{
    TfInputBase::showEvent(e);
    SetControlFocus(edtNewCardNo);
}

bool TfChangeCard::refuse(const TCardChangeRefusal &r)
{
    // The refusal picks the editor: the reason box or the new number. The editor is marked and
    // focused and the hint shown. The answer is always false, so callers return it directly.
    QWidget *editor = r.onMemo ? static_cast<QWidget *>(kivMemo) : edtNewCardNo;
    qel::baseforms::TEditErrors errors(this, {editor});
    errors.Add(editor, r.mark);
    errors.Finish();
    SetControlFocus(editor);
    ShowHintMessage(r.hint, true, 1500);
    return false;
}

// The server's part of the value: the switch statements, whether the new number is a made
// card, and what the old card carries. False when the save stops.
bool TfChangeCard::findForSave(TCardChange &c)
{
    TqelParam *session = GetQelParam();
    TADOQuery oldRow;
    if (!OpenSQL(QStringLiteral("select id from T_Bas_Card where  cardno = ") +
                     SqlQuoted(c.oldCard),
                 &oldRow))
        return false;
    // A patient whose card number has no row in T_Bas_Card gets switch statements of kind "0" for
    // the old number.
    if (oldRow.IsEmpty() && !c.oldCard.isEmpty()) {
        c.oldRowSwitchSql = CardSwitchSql(session, c, "0", &m_sTemplateError);
        if (c.oldRowSwitchSql.isEmpty()) {
            ShowHintMessage(QStringLiteral("换卡模板ChangeCard_SQL不可用：") + m_sTemplateError,
                            true, 1500);
            return false;
        }
    }
    // A number already held by a patient, or a made card whose state is not 0, is refused. Only
    // unknown numbers and unissued made cards pass.
    for (const QString &count :
         {QStringLiteral("select count(*) count from t_cli_patient where cardno = "),
          QStringLiteral("select count(*) count from T_Bas_Card where  state <>0 and cardno = ")}) {
        if (qel::baseforms::CountOf(this, count + SqlQuoted(c.newCard)) != 0)
            return refuse({false, QStringLiteral("新卡已存在!"), QStringLiteral("新卡已存在")});
    }
    TADOQuery newRow;
    if (!OpenSQL(QStringLiteral("select id,disamt from T_Bas_Card where   cardno = ") +
                     SqlQuoted(c.newCard),
                 &newRow))
        return false;
    // A made card switches with kind "1" and brings its gift; an unknown number switches with kind
    // "2" and no gift.
    const bool made = !newRow.IsEmpty();
    c.madeGift = made ? ChargeMoneyField(newRow, "disamt") : Currency();
    c.switchSql = CardSwitchSql(session, c, made ? "1" : "2", &m_sTemplateError);
    if (c.switchSql.isEmpty()) {
        ShowHintMessage(QStringLiteral("换卡模板ChangeCard_SQL不可用"), true, 1500);
        return false;
    }
    TADOQuery pat;
    if (!OpenSQL(QStringLiteral("select pat.name,pat.cardno,isnull(pat.cliamt,0) cliamt,score,"
                                "typeid,disamt from t_cli_patient pat where pat.id = ") +
                     c.patientId,
                 &pat))
        return false;
    if (pat.IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到该病人信息"), true, 1500);
        return false;
    }
    lblPatname->setText(qel::sql::FieldText(pat, "name"));
    lblCardNo->setText(qel::sql::FieldText(pat, "cardno"));
    c.typeId = qel::sql::FieldText(pat, "typeid");
    // The patient's own cash, gift and score move by default. An old card found in state 1 or 3
    // has CardChangeMoves work out the amounts from its class and its own cash, amount and score.
    const TCardBalances own{ChargeMoneyField(pat, "cliamt"), ChargeMoneyField(pat, "disamt"),
                            ChargeMoneyField(pat, "score")};
    c.moves = own;
    if (!c.oldCard.isEmpty()) {
        TADOQuery card;
        if (!OpenSQL(QStringLiteral("select CardClassID,cashmt,amount,score from T_Bas_Card "
                                    "where cardno = ") +
                         SqlQuoted(c.oldCard) + QStringLiteral(" and state in (1,3)"),
                     &card))
            return false;
        if (!card.IsEmpty())
            c.moves =
                CardChangeMoves(own, qel::sql::FieldText(card, "CardClassID"), ChargeMoneyField(card, "cashmt"),
                                ChargeMoneyField(card, "amount"), ChargeMoneyField(card, "score"));
    }
    // A made card with a gift, for a patient who had no card: the gift is his when he says so
    // (as when a card is issued with the patient record).
    c.takeMadeGift =
        c.oldCard.isEmpty() && made && c.madeGift > Currency() &&
        GetAppPara()->qelMessageBox(QStringLiteral("该卡号【") + c.newCard +
                                        QStringLiteral("】有赠送金额：") + c.madeGift.toFixed(2),
                                    MB_YESNO | MB_ICONQUESTION) == IDYES;
    return true;
}

bool TfChangeCard::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    TCardChange c;
    c.patientId = m_sInitValues;
    // Trimmed here, so a blank number stored on the patient counts as no old card.
    c.oldCard = m_oldCard.trimmed();
    c.newCard = edtNewCardNo->text().trimmed();
    c.memo = kivMemo->Text();
    // The local checks run before any query or key is taken.
    if (const auto refusal = CardChangeChecks(c))
        return refuse(*refusal);
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    c.serverTime = qel::people::ChargeServerTime(this);
    if (c.serverTime.isEmpty())
        return false;
    c.opterId = session->m_opterID;
    if (!findForSave(c))
        return false;
    // Every statement that needs a key draws a fresh one from the session.
    TStringList sqls = CardChangeStatements(c, [para] { return para->GetKeyID(); });
    if (chkJz->isChecked() || chkBL->isChecked()) {
        const std::optional<QList<qel::people::TChargeItem>> items =
            qel::people::ReadChargeItems(this, chkJz->isChecked(), chkBL->isChecked());
        if (!items)
            return false;
        qel::people::TChargeInput in;
        in.patientId = c.patientId;
        // A charge taken with a card change is always cash, and its payment row carries no card
        // number.
        in.payflag = QStringLiteral("1");
        in.opterId = c.opterId;
        in.serverTime = c.serverTime;
        qel::people::ChargeDoctorOf(btndoc, in.deptId, in.docId);
        if (!qel::people::AddChargeStatements(this, *items, in, sqls))
            return false;
    }
    // An empty statement from the templates stops the save before the transaction.
    for (int i = 0; i < sqls.Count(); ++i)
        if (sqls[i].isEmpty())
            return false;
    // A PIN cannot move (its digest is salted with the card number): a card that had one
    // asks for a new one.
    const bool hadPin =
        !c.oldCard.isEmpty() &&
        qel::baseforms::CountOf(this, QStringLiteral("select count(*) count from T_Bas_Card "
                                                     "where password<>'' and cardno = ") +
                                          SqlQuoted(c.oldCard)) > 0;
    // Any failure rolls back the whole change, including the charge, and nothing below runs.
    if (!TransSQL(sqls))
        return false;
    // Written only after the commit; a failed write leaves the change saved.
    writeCard(c.newCard);
    ShowHintMessage(QStringLiteral("更换新卡成功"), false, 1500);
    SetLogByDB(QStringLiteral("更换新卡 旧卡") + c.oldCard + QStringLiteral(" 新卡：") + c.newCard,
               c.patientId);
    m_isOK = true;
    if (hadPin) {
        auto pin = std::make_unique<TfSetPassword>();
        // The PIN dialog opens for the new number only when its initFm accepts it.
        if (pin->initFm(1, c.newCard, int(m_iPrivilegeID)))
            qel::baseforms::ShowModalDialog(pin.get());
    }
    close();
    return true;
}

void TfChangeCard::writeCard(const QString &newCard)
{
    // Nothing is written when the reader cannot write.
    if (!qel::people::ReaderCanWrite())
        return;
    std::unique_ptr<TfReadCard> own;
    // A reader from OnCardReader is used as given; otherwise one is made here and destroyed on
    // return.
    TfReadCard *reader = OnCardReader ? OnCardReader() : nullptr;
    if (!reader) {
        own = std::make_unique<TfReadCard>();
        reader = own.get();
    }
    TAppPara *para = GetAppPara();
    const QString patient = m_sInitValues;
    // Only a card that carries another patient is asked about.
    const auto ask = [para, patient](const QString &readCard, const QString &readPatient) {
        if (readPatient.isEmpty() || readPatient == patient)
            return true;
        return para && para->qelMessageBox(QStringLiteral("确定要把IC卡号【") + readCard +
                                               QStringLiteral("】该患者信息重写？"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // Only a written card shows a hint; every other result stays silent.
    if (qel::people::WriteMemberCard(patient, newCard, reader, ask) ==
        qel::people::TCardWrite::Written)
        ShowHintMessage(QStringLiteral("写入成功"), false, 1500);
}
