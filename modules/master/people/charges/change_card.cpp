#include "modules/master/people/charges/change_card.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/shared/dialog_fields.h"
#include "modules/inpatient/registration/shared/read_card.h"
#include "modules/master/master_table.h"
#include "modules/master/people/charges/card_charge.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>

namespace
{
const bool ccdRegistered = qel::master::RegisterWindow(
    QStringLiteral("TfChangeCard"), []() -> TQelForm * { return new TfChangeCard(); });

using qel::people::ChargeLabel;
using qel::people::ChargeMoneyField;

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

    connect(edtNewCardNo, &QLineEdit::textChanged, this, [this] { newNumberChanged(); });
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
    m_sInitValues = qel::sql::RowIdText(sValue);
    if (m_sInitValues.isEmpty())
        return false;
    TqelParam *session = GetQelParam();
    SG->ClearGrid(2);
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
        m_oldCard = qel::sql::FieldText(pat, "cardno");
        lblPatname->setText(m_name);
        lblCardNo->setText(m_oldCard);
        edtcliamt->setText((ChargeMoneyField(pat, "cliamt")).toFixed(2));
    }
    chkSeries->setChecked(false);
    chkSeries->setVisible(false);
    kivMemo->setText(QString());
    return qel::people::SetUpChargeDoctor(btndoc);
}

void TfChangeCard::newNumberChanged()
{
    kivMemo->setText(m_name + QStringLiteral(" 原卡号：") + m_oldCard + QStringLiteral("更换 新卡号：") +
                     edtNewCardNo->text());
}

void TfChangeCard::PickCard()
{
    if (!qel::master::IsRegistered(m_sPickerClass))
        return;
    std::unique_ptr<TQelForm> list(qel::master::CreateRegistered(m_sPickerClass));
    if (!list)
        return;
    TQelfmMess mess;
    mess.iMessType = 301;
    mess.iPrivilegeID = 80120000;
    if (list->GetFmMess(this, mess) == 1 && !mess.sValue.trimmed().isEmpty()) {
        edtNewCardNo->setText(mess.sValue.trimmed());
        SetControlFocus(edtNewCardNo);
    }
}

bool TfChangeCard::eventFilter(QObject *watched, QEvent *e)
{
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

bool TfChangeCard::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString oldCard = m_oldCard.trimmed();
    const QString newCard = edtNewCardNo->text().trimmed();
    const auto refuse = [this](QWidget *editor, const QString &mark, const QString &hint) {
        qel::baseforms::TEditErrors errors(this, {editor});
        errors.Add(editor, mark);
        errors.Finish();
        SetControlFocus(editor);
        ShowHintMessage(hint, true, 1500);
        return false;
    };
    if (newCard.isEmpty())
        return refuse(edtNewCardNo, QStringLiteral("新卡不能为空!"), QStringLiteral("新卡不能为空"));
    if (kivMemo->Text().trimmed().isEmpty())
        return refuse(kivMemo, QStringLiteral("更换原因不能为空!"),
                      QStringLiteral("更换原因不能为空"));
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    const QString serverTime = qel::people::ChargeServerTime(this);
    if (serverTime.isEmpty())
        return false;
    const QString opter = session->m_opterID;
    const QString patient = m_sInitValues;
    const auto cardSwitch = [&](const char *state) {
        m_sTemplateError.clear();
        if (!session->setSqlAppCode(QStringLiteral("SQL"), QStringLiteral("ChangeCard")))
            return QString();
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("state"), QString::fromLatin1(state), qelStrQuoted);
        res->AddParam(QStringLiteral("patientid"), patient, qelStrQuoted);
        res->AddParam(QStringLiteral("OleCardNo"), oldCard, qelStrQuoted);
        res->AddParam(QStringLiteral("NewCardNo"), newCard, qelStrQuoted);
        res->AddParam(QStringLiteral("opterid"), opter, qelStrQuoted);
        const QString sql = res->getsql();
        if (sql.isEmpty())
            m_sTemplateError = res->GetErrmsg();
        return sql;
    };

    TStringList sqls;
    TADOQuery oldRow;
    if (!OpenSQL(QStringLiteral("select id from T_Bas_Card where  cardno = ") + SqlQuoted(oldCard),
                 &oldRow))
        return false;
    if (oldRow.IsEmpty() && !oldCard.isEmpty()) {
        // The old number gets its card row in the same transaction, so a refusal below
        // leaves nothing behind.
        const QString sql = cardSwitch("0");
        if (sql.isEmpty()) {
            ShowHintMessage(QStringLiteral("换卡模板ChangeCard_SQL不可用：") + m_sTemplateError, true,
                            1500);
            return false;
        }
        sqls.Add(sql);
    }
    for (const QString &count :
         {QStringLiteral("select count(*) count from t_cli_patient where cardno = "),
          QStringLiteral("select count(*) count from T_Bas_Card where  state <>0 and cardno = ")}) {
        if (qel::baseforms::CountOf(this, count + SqlQuoted(newCard)) != 0)
            return refuse(edtNewCardNo, QStringLiteral("新卡已存在!"), QStringLiteral("新卡已存在"));
    }
    TADOQuery newRow;
    if (!OpenSQL(QStringLiteral("select id,disamt from T_Bas_Card where   cardno = ") +
                     SqlQuoted(newCard),
                 &newRow))
        return false;
    const bool made = !newRow.IsEmpty();
    const Currency madeGift = made ? ChargeMoneyField(newRow, "disamt") : Currency();
    // The checks again inside the transaction: another window may have taken either card.
    if (!oldCard.isEmpty())
        sqls.Add(qel::people::MemberCardGuardStatement(oldCard, patient, QStringLiteral("replace")));
    sqls.Add(qel::people::MemberCardGuardStatement(newCard, patient, QStringLiteral("renew")));
    const QString switchSql = cardSwitch(made ? "1" : "2");
    if (switchSql.isEmpty()) {
        ShowHintMessage(QStringLiteral("换卡模板ChangeCard_SQL不可用"), true, 1500);
        return false;
    }
    sqls.Add(switchSql);
    sqls.Add(QStringLiteral("insert into T_Cli_ChangeCard(id,patientid,oldCardNo,NewCardNo,Memo,"
                            "opterid,optdate) values(") +
             QString::number(para->GetKeyID()) + QLatin1Char(',') + SqlQuoted(patient) +
             QLatin1Char(',') + SqlQuoted(oldCard) + QLatin1Char(',') + SqlQuoted(newCard) +
             QLatin1Char(',') + SqlQuoted(kivMemo->Text()) + QLatin1Char(',') +
             SqlQuoted(opter) + QLatin1Char(',') + SqlQuoted(serverTime) + QLatin1Char(')'));

    // What moves: money on the card row for card class "1", else on the patient; points on
    // the patient for class "0" (and without a card row), else on the card.
    TADOQuery pat;
    if (!OpenSQL(QStringLiteral("select pat.name,pat.cardno,isnull(pat.cliamt,0) cliamt,score,"
                                "typeid,disamt from t_cli_patient pat where pat.id = ") +
                     patient,
                 &pat))
        return false;
    if (pat.IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到该病人信息"), true, 1500);
        return false;
    }
    lblPatname->setText(qel::sql::FieldText(pat, "name"));
    lblCardNo->setText(qel::sql::FieldText(pat, "cardno"));
    Currency cash = ChargeMoneyField(pat, "cliamt"), gift = ChargeMoneyField(pat, "disamt");
    Currency points = ChargeMoneyField(pat, "score");
    const QString typeId = qel::sql::FieldText(pat, "typeid");
    if (!oldCard.isEmpty()) {
        TADOQuery card;
        if (!OpenSQL(QStringLiteral("select CardClassID,cashmt,amount,score from T_Bas_Card "
                                    "where cardno = ") +
                         SqlQuoted(oldCard) + QStringLiteral(" and state in (1,3)"),
                     &card))
            return false;
        if (!card.IsEmpty()) {
            const QString cardClass = qel::sql::FieldText(card, "CardClassID");
            if (cardClass == u"1") {
                cash = ChargeMoneyField(card, "cashmt");
                gift = ChargeMoneyField(card, "amount") - cash;
            }
            if (cardClass != u"0")
                points = ChargeMoneyField(card, "score");
        }
    }
    if (points > Currency()) {
        qel::people::TPointsMovement m;
        m.patientId = patient;
        m.typeId = typeId;
        m.rate = Currency::fromInt(1);
        m.memo = QStringLiteral("换卡转称积分");
        m.opterId = opter;
        m.cardNo = newCard;
        m.points = points;
        sqls.Add(qel::people::PointsJournalInsert(m));
        m.cardNo = oldCard;
        m.points = -points;
        sqls.Add(qel::people::PointsJournalInsert(m));
    }
    const auto transfer = [&](const Currency &amount, const char *payflag, const QString &memo) {
        if (amount <= Currency())
            return;
        qel::people::TPaymentRow row;
        row.patientId = patient;
        row.payflag = QString::fromLatin1(payflag);
        row.amount = amount;
        row.memo = memo;
        row.opterId = opter;
        row.optdate = serverTime;
        for (const auto &[type, card] : {std::pair{0, newCard}, std::pair{1, oldCard}}) {
            row.id = para->GetKeyID();
            row.code = para->GetKeyID();
            row.type = type;
            row.cardNo = card;
            sqls.Add(qel::people::PaymentRowInsert(row));
        }
    };
    transfer(cash, "3", QStringLiteral("换卡转移金额"));
    transfer(gift, "9", QStringLiteral("换卡赠送余额转移"));

    // A made card with a gift, for a patient who had no card: the gift is his when he says so
    // (as when a card is issued with the patient record).
    if (oldCard.isEmpty() && made && madeGift > Currency() &&
        para->qelMessageBox(QStringLiteral("该卡号【") + newCard + QStringLiteral("】有赠送金额：") +
                                madeGift.toFixed(2),
                            MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The amount asked about, not the card row's gift: the switch has already added
        // the patient's own gift to that row.
        sqls.Add(QStringLiteral("update t_cli_patient set disamt = isnull(disamt, 0) + ") +
                 madeGift.toString() +
                 QStringLiteral(", typeid = (select max(typeid) from T_Bas_Card where cardno = ") +
                 SqlQuoted(newCard) + QStringLiteral(") where id = ") + patient +
                 QStringLiteral(" and cardno = ") + SqlQuoted(newCard));
        qel::people::TPaymentRow row;
        row.id = row.code = para->GetKeyID();
        row.patientId = patient;
        row.payflag = QStringLiteral("9");
        row.amount = madeGift;
        row.memo = QStringLiteral("换卡赠送");
        row.opterId = opter;
        row.optdate = serverTime;
        row.cardNo = newCard;
        sqls.Add(qel::people::PaymentRowInsert(row));
    }

    if (chkJz->isChecked() || chkBL->isChecked()) {
        const std::optional<QList<qel::people::TChargeItem>> items =
            qel::people::ReadChargeItems(this, chkJz->isChecked(), chkBL->isChecked());
        if (!items)
            return false;
        qel::people::TChargeInput in;
        in.patientId = patient;
        in.payflag = QStringLiteral("1");
        in.opterId = opter;
        in.serverTime = serverTime;
        qel::people::ChargeDoctorOf(btndoc, in.deptId, in.docId);
        if (!qel::people::AddChargeStatements(this, *items, in, sqls))
            return false;
    }
    for (int i = 0; i < sqls.Count(); ++i)
        if (sqls[i].isEmpty())
            return false;
    // A PIN cannot move (its digest is salted with the card number): a card that had one
    // asks for a new one.
    const bool hadPin =
        !oldCard.isEmpty() &&
        qel::baseforms::CountOf(this, QStringLiteral("select count(*) count from T_Bas_Card "
                                                     "where password<>'' and cardno = ") +
                                          SqlQuoted(oldCard)) > 0;
    if (!TransSQL(sqls))
        return false;
    writeCard(newCard);
    ShowHintMessage(QStringLiteral("更换新卡成功"), false, 1500);
    SetLogByDB(QStringLiteral("更换新卡 旧卡") + oldCard + QStringLiteral(" 新卡：") + newCard, patient);
    m_isOK = true;
    if (hadPin) {
        auto pin = std::make_unique<TfSetPassword>();
        if (pin->initFm(1, newCard, int(m_iPrivilegeID)))
            qel::baseforms::ShowModalDialog(pin.get());
    }
    close();
    return true;
}

void TfChangeCard::writeCard(const QString &newCard)
{
    if (!qel::people::ReaderCanWrite())
        return;
    std::unique_ptr<TfReadCard> own;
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
    if (qel::people::WriteMemberCard(patient, newCard, reader, ask) ==
        qel::people::TCardWrite::Written)
        ShowHintMessage(QStringLiteral("写入成功"), false, 1500);
}
