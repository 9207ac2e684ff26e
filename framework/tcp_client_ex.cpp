#include "framework/tcp_client_ex.h"

#include "core/data/qel_data_set.h"
#include "core/session/qel_param.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "core/transport/mess_head.h"
#include "core/transport/tcp_client.h"
#include "core/ui/toast.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/message_box.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QThread>

namespace
{
// The seven values a connector row's param record carries, copied into columns.
const QStringList ParamColumns = {QStringLiteral("编号"), QStringLiteral("名称"),
                                  QStringLiteral("文件"), QStringLiteral("类型"),
                                  QStringLiteral("报销"), QStringLiteral("负担"),
                                  QStringLiteral("自负")};
} // namespace

TTCPClientEx::TTCPClientEx()
{
    LoadSiteSettings();
}

TTCPClientEx::~TTCPClientEx() = default;

void TTCPClientEx::LoadSiteSettings()
{
    m_IsLoginOne = TqelParam::getLocalParam(QStringLiteral("LoginOne"), QStringLiteral("0")) ==
                   QStringLiteral("1");
    m_IsOEM = TqelParam::getLocalParam(QStringLiteral("OEM"), QStringLiteral("0")) ==
              QStringLiteral("1");
}

void TTCPClientEx::setTCPClient(TkivTCPClient *stcpc)
{
    m_stcpc = stcpc;
    takeLocalAddress();
}

void TTCPClientEx::takeLocalAddress()
{
    if (m_sLocalName.isEmpty())
        m_sLocalName = QHostInfo::localHostName();
    if (m_stcpc && m_stcpc->Connected())
        m_sLocalIP = m_stcpc->LocalIP();
}

void TTCPClientEx::SetTCPClientActive(bool Active)
{
    if (m_stcpc)
        m_stcpc->setActive(Active);
}

bool TTCPClientEx::CheckConnected()
{
    if (!m_stcpc)
        return false;
    const bool ok = m_stcpc->SyncConnected(10000);
    if (ok)
        takeLocalAddress();
    return ok;
}

double TTCPClientEx::VersionNumber(const QString &version)
{
    double value = 0;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        value = value * 300 + (ok ? n : 0);
    }
    return value;
}

bool TTCPClientEx::CheckServerVer(const QString &AVer)
{
    const QString wanted = AVer.isEmpty() ? QStringLiteral("1.0.28.149") : AVer;
    const QString server = m_stcpc ? m_stcpc->QelServVersion : QString();
    if (VersionNumber(server) >= VersionNumber(wanted))
        return true;
    ShowToast(QStringLiteral("您的服务器版本【") + server +
                  QStringLiteral("】不是最新的,建议更新服务器版本"),
              true);
    QCoreApplication::processEvents();
    if (OnPause)
        OnPause(3000);
    else
        QThread::msleep(3000);
    return false;
}

QString TTCPClientEx::LoginNameText(const QString &userID, const QString &computer,
                                    const QString &ip)
{
    return QStringLiteral("用户ID:") + userID + QStringLiteral(",计算机名:") + computer +
           QStringLiteral(",IP:") + ip + QStringLiteral(", ");
}

QString TTCPClientEx::LogoutText(const QString &id, int type) const
{
    return QStringLiteral("logout:") + id + QStringLiteral(",计算机名:") + m_sLocalName +
           QStringLiteral(",IP:") + m_sLocalIP + QStringLiteral(", type:") +
           QString::number(type) + QLatin1Char('$');
}

bool TTCPClientEx::SendPara(bool isLogin)
{
    if (!m_stcpc)
        return false;
    takeLocalAddress();
    if (isLogin && CheckSingleLogin())
        return false;
    sendLoginReport(isLogin);
    return true;
}

void TTCPClientEx::sendLoginReport(bool isLogin)
{
    TStringList para;
    QString login = QStringLiteral("用户ID:");
    if (isLogin)
        login = LoginNameText(GetQelParam()->m_opterID, m_sLocalName, m_sLocalIP);
    para.setValues(QStringLiteral("LoginName"), login);
    m_stcpc->SendPara(para);
}

bool TTCPClientEx::CheckSingleLogin()
{
    if (!m_IsLoginOne)
        return false;
    if (!m_stcpc)
        return true;
    TStringList clients;
    m_stcpc->GetOnlineClient(clients);
    if (clients.Count() == 0)
        return m_IsLoginOne;
    const QString id = GetQelParam()->m_opterID;
    const QString all = clients.Text();
    const QString marker = QStringLiteral("用户ID:") + id + QLatin1Char(',');
    const qsizetype at = all.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const qsizetype from = at + marker.size();
    const qsizetype bar = all.indexOf(QLatin1Char('|'), from);
    QString where = all.mid(from, bar < 0 ? -1 : bar - from);
    where.replace(QLatin1Char(','), QStringLiteral("\r  "));
    const int answer = QelMessageBox(
        QStringLiteral("该用户己在其他地方登录,是否要强制登录?\r\n"
                       "注:如果强制登录后以下机子将会退出系统:\r\n  ") +
            where,
        QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDNO)
        return true;
    // The server relays a logout only from a connection logged in as that user, so the
    // report goes first (one connection keeps its order).
    sendLoginReport(true);
    return !BroadcastLogout(id, false, 0);
}

bool TTCPClientEx::BroadcastLogout(const QString &id, bool toSelf, int type)
{
    if (!m_stcpc)
        return false;
    return m_stcpc->BroadCastQelMess(LogoutText(id, type), toSelf) > 0;
}

QString TTCPClientEx::GetServerPara(bool isServer)
{
    if (!m_sServerPara.isEmpty() && !isServer)
        return m_sServerPara;
    m_sServerPara.clear();
    if (!m_stcpc)
        return QString();
    QString text;
    if (m_stcpc->SendSyncString(mtGetServerPara, text, 0, 0))
        m_sServerPara = text;
    return m_sServerPara;
}

QString TTCPClientEx::GetWorkflow(const QString &sAppID)
{
    TqelParam *session = GetQelParam();
    const QString content = session->getSqlAppDetailByID(sAppID);
    return content.isEmpty() ? QString() : session->qelIni()->Decode(content);
}

const QString &TTCPClientEx::ConnectorQuery()
{
    static const QString sql = QStringLiteral(
        "select p.name pName,sc.id,sc.name,sc.param,sc.Explain,0 regFlag, bc.code bcCode,"
        "bc.name bcName,bc.Value bcId  from t_sys_Connector sc Left join (select id,name "
        "from t_sys_Connector where type=0) p on sc.pid= p.id Left join (select  code,name,"
        "value from T_bas_code_detail where  classid=15)bc on bc.value= sc.id where type=1 "
        "order by sc.pid");
    return sql;
}

bool TTCPClientEx::LoadDBConnector(QString &ybName)
{
    if (!m_stcpc)
        return false;
    TConnectorList *list = TConnectorList::GetInstance();
    TADOQuery *qry = list->query();
    if (!m_stcpc->TCPOpenSQL(ConnectorQuery(), qry, QString(), false))
        return false;
    TQelDataSet &ds = *list->qelDataSet();
    ds.setADOQuery(qry, true);
    for (const QString &c : ParamColumns)
        if (ds.getFieldIndex(c) < 0)
            ds.SetFieldName(c);

    TqelParam *session = GetQelParam();
    const QString enabled = QLatin1Char(',') +
                            session->qelIni()->readIni(QStringLiteral("user"),
                                                       QStringLiteral("Connector"), QString(),
                                                       true) +
                            QLatin1Char(',');
    const bool byId = enabled.contains(QStringLiteral(",1_,"));

    for (int row = int(ds.getRecordCount()) - 1; row >= 0; --row) {
        const QString param = ds.getValueByName(QStringLiteral("param"), QString(), row);
        TQelResolve record;
        if (!param.isEmpty()) {
            record.init(session->qelIni()->Decode(param));
            record.next();
        }
        const QString number = record.getValue(QStringLiteral("编号"));
        if (param.isEmpty() || number.isEmpty()) {
            ds.DeleteRow(row);
            continue;
        }
        for (const QString &c : ParamColumns)
            ds.setValueByName(c, record.getValue(c), false, row);
        const QString key = byId ? ds.getValueByName(QStringLiteral("id"), QString(), row)
                                 : number;
        if (!enabled.contains(QLatin1Char(',') + key + QLatin1Char(',')))
            continue;
        const QString name = record.getValue(QStringLiteral("名称"));
        if (TDM *dm = GetDM())
            dm->ShowHint(QStringLiteral("正在加载接口【") + name + QStringLiteral("】，请稍候..."),
                         0, 1500);
        ds.move(row);
        const QString file = record.getValue(QStringLiteral("文件"));
        // A library that could not be mapped in counts as failed, not as loaded.
        const bool loaded = list->LoadDll(file) && list->GetItem(file) &&
                            list->GetItem(file)->ISHndDLL(false);
        const QString flag = loaded ? QStringLiteral("1") : QStringLiteral("2");
        ds.setValueByName(QStringLiteral("regFlag"), flag, false, row);
        ybName += name + QLatin1Char(':') + flag + QLatin1Char(',');
    }
    ds.first();
    return true;
}

void TTCPClientEx::FireTerminate()
{
    auto callback = std::move(OnFMTerminate);
    OnFMTerminate = nullptr;
    if (callback)
        callback(nullptr);
}

void TTCPClientEx::ShowToast(const QString &text, bool isRed)
{
    if (text.isEmpty())
        return;
    ShowToastHint(text, 1500, 3000, isRed ? clRed : clBtnFace);
}
