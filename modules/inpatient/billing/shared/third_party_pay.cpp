#include "modules/inpatient/billing/shared/third_party_pay.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "core/transport/tcp_client.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "platform/vcl/safe_path.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QUuid>
#include <QVBoxLayout>

namespace
{
const QString kWeChat = QStringLiteral("101");
const QString kAlipay = QStringLiteral("102");

QString newOrderNo()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Enables the host's main window again however the call ends.
struct HostDisabled {
    explicit HostDisabled(TQelForm *f) : form(f) { form->SetHisMainUnEnabled(-123); }
    ~HostDisabled() { form->SetHisMainUnEnabled(-120); }
    TQelForm *form;
};
} // namespace

TfThirdPartyPay::TfThirdPartyPay(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fThirdPartyPay"));
    setWindowTitle(QStringLiteral("第三方支付"));
    resize(420, 300);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cePayType = new QComboBox(this);
    cePayType->setObjectName(QStringLiteral("cePayType"));
    cePayType->addItem(QStringLiteral("微信支付"), kWeChat);
    cePayType->addItem(QStringLiteral("支付宝支付"), kAlipay);
    leJe = new QLineEdit(this);
    leJe->setObjectName(QStringLiteral("leJe"));
    leBarCode = new QLineEdit(this);
    leBarCode->setObjectName(QStringLiteral("leBarCode"));
    form->addRow(QStringLiteral("支付方式："), cePayType);
    form->addRow(QStringLiteral("支付金额："), leJe);
    form->addRow(QStringLiteral("支 付 码："), leBarCode);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("使用说明：\n1、【支付金额】单位为：元；\n"
                                           "2、【支付金额】不能小于等于0；\n"
                                           "3、【支 付 码】为病人给予的支付条形码或二维码；\n"
                                           "4、支付成功后，若HIS业务失败时，则会将支付的金额"
                                           "还返给病人。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    btnConfirmPay = new QPushButton(QStringLiteral("确认支付"), this);
    btnConfirmPay->setObjectName(QStringLiteral("btnConfirmPay"));
    btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnConfirmPay);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnConfirmPay, &QPushButton::clicked, this, [this] { btnConfirmPayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_isOK = false;
        setModalResult(2);
        close();
    });
    connect(cePayType, &QComboBox::currentIndexChanged, this, [this] {
        leBarCode->clear();
        leBarCode->setFocus();
    });
    // A placeholder until the first press builds the real client.
    m_Pay = std::make_unique<TQelWeChatPay>();
    m_Pay->OnQelPostData = [](const QByteArray &) {};
}

TfThirdPartyPay::~TfThirdPartyPay() = default;

QString TfThirdPartyPay::QelJe() const
{
    return leJe->text();
}

void TfThirdPartyPay::setQelJe(const QString &amount)
{
    leJe->setText(amount);
    leJe->setEnabled(false);
}

QString TfThirdPartyPay::QelPayType() const
{
    return cePayType->currentData().toString();
}

void TfThirdPartyPay::setQelPayType(const QString &payType)
{
    if (payType.isEmpty())
        return;
    const int i = cePayType->findData(payType);
    if (i >= 0)
        cePayType->setCurrentIndex(i);
    cePayType->setEnabled(false);
}

QString TfThirdPartyPay::DialogValue(const QString &field) const
{
    if (field == QLatin1String("QelJe"))
        return QelJe();
    if (field == QLatin1String("QelPayType"))
        return QelPayType();
    if (field == QLatin1String("m_sTPRID"))
        return m_sTPRID;
    if (field == QLatin1String("m_sTransactionId"))
        return m_sTransactionId;
    if (field == QLatin1String("m_sPatientID"))
        return m_sPatientID;
    if (field == QLatin1String("m_sRelationid"))
        return m_sRelationid;
    if (field == QLatin1String("m_iModule"))
        return QString::number(m_iModule);
    return QString();
}

void TfThirdPartyPay::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("QelJe"))
        setQelJe(value);
    else if (field == QLatin1String("QelPayType"))
        setQelPayType(value);
    else if (field == QLatin1String("m_sPatientID"))
        m_sPatientID = value;
    else if (field == QLatin1String("m_sRelationid"))
        m_sRelationid = value;
    else if (field == QLatin1String("m_iModule"))
        m_iModule = value.toInt();
}

void TfThirdPartyPay::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    leBarCode->setFocus();
}

bool TfThirdPartyPay::amountOf(Currency &amount)
{
    if (!Currency::tryParse(leJe->text().trimmed(), amount))
        amount = Currency();
    if (amount < Currency::fromRaw(100)) {
        ShowHintMessage(QStringLiteral("支付金额不能小于0.01元！"));
        return false;
    }
    return true;
}

void TfThirdPartyPay::btnConfirmPayClick()
{
    TQelFormEx::TEventLock lock(QelFormEx1, btnConfirmPay);
    if (lock.Skipped())
        return;
    m_isOK = false;
    const QString code = leBarCode->text().trimmed();
    if (code.isEmpty()) {
        ShowHintMessage(QStringLiteral("支付码不可为空！"));
        return;
    }
    Currency amount;
    if (!amountOf(amount))
        return;
    QString error;
    if (!buildClient(QelPayType(), error)) {
        ShowHintMessage(error, true);
        return;
    }
    btnConfirmPay->setEnabled(false);
    bool paid = false;
    {
        HostDisabled host(this);
        try {
            paid = pay(code, amount);
        } catch (...) {
            ShowHintMessage(QStringLiteral("支付过程出现异常，请核对支付记录！"), true);
        }
    }
    btnConfirmPay->setEnabled(true);
    if (paid) {
        m_isOK = true;
        setModalResult(1);
        close();
    }
}

bool TfThirdPartyPay::buildClient(const QString &payType, QString &error)
{
    const bool weChat = payType != kAlipay;
    const QString param = weChat ? QStringLiteral("103") : QStringLiteral("104");
    const QString missing = weChat ? QStringLiteral("未配置微信支付参数，无法支付！")
                                   : QStringLiteral("未配置支付宝支付参数，无法支付！");
    TqelParam *session = GetQelParam();
    const QString packed =
        session ? session->GetFlowParamMemo(param, QStringLiteral("memo")).trimmed() : QString();
    if (packed.isEmpty()) {
        error = missing;
        return false;
    }
    const QString bad = weChat ? QStringLiteral("微信支付参数不正确，无法支付！")
                               : QStringLiteral("支付宝支付参数不正确，无法支付！");
    QString text;
    try {
        text = TQelStream().UnZipStr(packed, 64 * 1024);
    } catch (...) {
        error = bad;
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        error = bad;
        return false;
    }
    const QJsonObject o = doc.object();
    auto member = [&o](const char *name) {
        return o.value(QLatin1String(name)).toString().trimmed();
    };
    const QStringList needed =
        weChat ? QStringList{QStringLiteral("AppID"), QStringLiteral("MchID"),
                             QStringLiteral("AppKey"), QStringLiteral("PemFile"),
                             QStringLiteral("KeyFile")}
               : QStringList{QStringLiteral("AppID"), QStringLiteral("PemFile"),
                             QStringLiteral("PublicKeyFile")};
    for (const QString &name : needed)
        if (o.value(name).toString().trimmed().isEmpty()) {
            error = bad;
            return false;
        }
    const TQelPaySettings settings =
        TQelPaySettings::read(session->qelIni() ? session->qelIni()->IniFileName() : QString());
    std::unique_ptr<TQelPayBase> client;
    if (weChat) {
        auto c = std::make_unique<TQelWeChatPay>();
        c->applySettings(settings);
        c->setQelPayMethod(TQelPayMethod::rpmWeChat);
        c->setQelAppID(member("AppID"));
        c->setQelmchID(member("MchID"));
        c->setQelDeviceInfo(QStringLiteral("kiv"));
        c->setQelAppKey(member("AppKey").toUtf8());
        c->SetQelPemFile(member("PemFile"));
        c->SetQelKeyFile(member("KeyFile"));
        c->setQelProductBody(member("ProductBody"));
        c->setQelProductDetail(QString());
        client = std::move(c);
    } else {
        auto c = std::make_unique<TQelAliPay>();
        c->applySettings(settings);
        // The reply key comes with the merchant, confined to the program folder.
        const QString key = qel::path::ConfinedPath(qel::path::ProgramDir(),
                                                    member("PublicKeyFile"));
        if (key.isEmpty() || !c->setAlipayPublicKeyFile(key)) {
            error = bad;
            return false;
        }
        c->setQelPayMethod(TQelPayMethod::rpmAli);
        c->setQelAppID(member("AppID"));
        c->setQelmchID(session->m_opterCode);
        c->setQelProductBody(member("ProductBody"));
        c->SetQelPemFile(member("PemFile"));
        client = std::move(c);
    }
    if (OnClientCreated)
        OnClientCreated(*client);
    m_Pay = std::move(client);
    return true;
}

bool TfThirdPartyPay::pay(const QString &code, Currency amount)
{
    m_sTransactionId.clear();
    out_trade_no = newOrderNo();
    ShowHintMessage(QStringLiteral("正在处理支付中，请稍后..."), false, 30000);
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    // The row first: money is never asked for without a record of the order.
    m_sTPRID = QString::number(para->GetKeyID());
    TkivTCPClient *client = para->ATCPClient.data();
    const QString insert =
        QStringLiteral("insert into T_Bas_ThirdPartyPay_Record(ID, opterid, optIP, optPort, "
                       "optComputer, module, patientid, relationid, paycode, status, paymoney, "
                       "refundmoney, outtradeno, optdate) values (") +
        m_sTPRID + QLatin1Char(',') + QString::number(session->m_opterID.toLongLong()) +
        QLatin1Char(',') + SqlQuoted(client ? client->LocalIP() : QString()) + QLatin1Char(',') +
        QString::number(client ? client->LocalPort() : 0) + QLatin1Char(',') +
        SqlQuoted(QSysInfo::machineHostName()) + QLatin1Char(',') + QString::number(m_iModule) +
        QLatin1Char(',') + QString::number(m_sPatientID.trimmed().toLongLong()) +
        QLatin1Char(',') + QString::number(m_sRelationid.trimmed().toLongLong()) +
        QLatin1Char(',') + SqlQuoted(QelPayType()) + QStringLiteral(",0,") + amount.toString() +
        QStringLiteral(",0,") + SqlQuoted(out_trade_no) + QStringLiteral(",getdate())");
    if (!ExecSQL(insert)) {
        ShowHintMessage(QStringLiteral("支付记录保存失败，未发起支付！"), true);
        m_sTPRID = QStringLiteral("0");
        return false;
    }
    const bool paid = m_Pay->API_micropay(out_trade_no, code, amount);
    const QString io = QStringLiteral(", micropayin = ") + SqlQuoted(m_Pay->GetSendContent()) +
                       QStringLiteral(", micropayout = ") + SqlQuoted(m_Pay->GetRetContent());
    if (paid) {
        m_sTransactionId = m_Pay->GetRetTransaction_id();
        if (setStatus(1, io + QStringLiteral(", transactionid = ") + SqlQuoted(m_sTransactionId)))
            return true;
        // Taken but not recorded as paid: give the money back at once.
        if (Refund())
            ShowHintMessage(QStringLiteral("支付记录更新失败，已退回支付金额！"), true);
        m_sTransactionId.clear();
        return false;
    }
    const TQelPayOutcome outcome = m_Pay->LastOutcome();
    if (outcome == TQelPayOutcome::Closed || outcome == TQelPayOutcome::Refused)
        setStatus(2, io);
    else if (outcome == TQelPayOutcome::Reversed)
        setStatus(3, io);
    if (m_Pay->GetRetValue(QStringLiteral("recall")).compare(QLatin1String("N"),
                                                              Qt::CaseInsensitive) == 0)
        ShowHintMessage(QStringLiteral("支付授权码已过期！"), true);
    else
        ShowHintMessage(m_Pay->GetRetStr(), true);
    return false;
}

bool TfThirdPartyPay::setStatus(int status, const QString &extra)
{
    TStringList sqls;
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = ") +
             QString::number(status) + extra + QStringLiteral(" where ID = ") + m_sTPRID +
             QStringLiteral(" and status = 0"));
    sqls.Add(QStringLiteral("exec p_Ihp_RowsGuard 1, ") +
             SqlQuoted(QStringLiteral("支付记录已被修改，请核对支付记录")));
    return TransSQL(sqls);
}

bool TfThirdPartyPay::Refund()
{
    if (m_sTransactionId.isEmpty() || !m_Pay)
        return false;
    Currency amount;
    if (!amountOf(amount))
        return false;
    if (!m_Pay->API_refund(m_sTransactionId, out_trade_no, newOrderNo(), amount, amount)) {
        ShowHintMessage(m_Pay->GetRetStr(), true);
        return false;
    }
    TStringList sqls;
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set retdatetime = getdate(), "
                            "status = 1, refundmoney = ") +
             amount.toString() + QStringLiteral(", refundin = ") +
             SqlQuoted(m_Pay->GetSendContent()) + QStringLiteral(", refundout = ") +
             SqlQuoted(m_Pay->GetRetContent()) + QStringLiteral(" where ID = ") + m_sTPRID +
             QStringLiteral(" and refundmoney = 0"));
    sqls.Add(QStringLiteral("exec p_Ihp_RowsGuard 1, ") +
             SqlQuoted(QStringLiteral("支付记录已退款或已被修改")));
    return TransSQL(sqls);
}
