/*
 * Lets the user pick one of the loaded interfaces and run a catalogue upload, download or query on
 * it, chosen by the privilege the form was opened with. initFm stores that privilege and sets the
 * caption from the table, so it must run before saving. Saving opens the interface's library,
 * sends the operator's login through call 1000, then issues the call number mapped to the
 * privilege.
 */
#include "modules/startup/interfaces/yb_launcher.h"

#include "controls/grids/edits/combo_edit.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/interfaces/yb_common.h"
#include "modules/startup/privilege_ids.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ids = qel::startup::ids;

namespace qel::startup
{
namespace
{
struct TYbLaunchRow {
    qint64 id;
    const char *caption;
    int number;
};
// Each row ties a privilege to its caption and the connector call number, e.g. kCatalogueDownload
// runs call 3000.
const TYbLaunchRow kYbLaunchRows[] = {
    {ids::kCatalogueUpload, "目录上传", 3001},
    {ids::kCatalogueDownload, "目录下载", 3000},
    {ids::kCatalogueQuery, "相关查询", 3005},
};
} // namespace

Tfmybitype::Tfmybitype(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fmybitype"));
    setWindowTitle(QStringLiteral("接口"));
    resize(320, 120);
    auto *layout = new QVBoxLayout(this);
    cbbesflag = AdminLabelled(new TkivComboEdit(this), "cbbesflag", QStringLiteral("接口类型："));
    layout->addWidget(cbbesflag);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    cbbesflag->Loaded();
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    connect(btnOK, &QPushButton::clicked, this, [this] { act_Save->Execute(btnOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { act_Close->Execute(btnCancel); });
    Loaded();
    // Only the interfaces this client loaded.
    TConnectorList::GetInstance()->SetCbbValues(cbbesflag, true, true);
    if (cbbesflag->count() > 0)
        cbbesflag->setCurrentIndex(0);
}

// A result of 0 means the privilege is not in the table, which act_SaveExecute treats as nothing
// to run.
int Tfmybitype::ConnectorNumber(qint64 iPrivilegeID)
{
    for (const TYbLaunchRow &row : kYbLaunchRows)
        if (row.id == iPrivilegeID)
            return row.number;
    return 0;
}

bool Tfmybitype::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // Checked before the base initFm, so a client with no interface gets a message and the form is
    // refused.
    if (cbbesflag->count() == 0) {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QStringLiteral("未找到相关接口"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!TQelForm::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    m_iTab = iPrivilegeID;
    // An unknown privilege returns false even though the base initFm already succeeded.
    for (const TYbLaunchRow &row : kYbLaunchRows)
        if (row.id == iPrivilegeID) {
            SetFormCaption(QString::fromUtf8(row.caption));
            return true;
        }
    return false;
}

// Answers 0 when nothing ran, otherwise the connector's own result.
int Tfmybitype::act_SaveExecute()
{
    const QString id = YbNumber(cbbesflag->QelValue());
    const int number = ConnectorNumber(m_iTab);
    if (id.isEmpty() || number == 0)
        return 0;
    int result = 0;
    TConnector *conn = TConnectorList::GetInstance()->GetConnector(id, result);
    // Result 2 means the interface is not configured; other nonzero results return silently.
    if (result == 2) {
        ShowHintMessage(cbbesflag->currentText() + QStringLiteral("接口未配置！"), true, 1500);
        return 0;
    }
    if (result != 0 || !conn)
        return 0;
    if (!conn->OpenDll(conn->GetValue(QStringLiteral("类型")).toInt())) {
        ShowHintMessage(QStringLiteral("接口打开失败！"), true, 1500);
        return 0;
    }
    TqelParam *session = GetQelParam();
    conn->clearParam();
    conn->AddParam(QStringLiteral("loginid"), session->m_opterID);
    conn->AddParam(QStringLiteral("logincode"), session->m_opterCode);
    conn->AddParam(QStringLiteral("loginname"), session->m_opterName);
    // Login call 1000 must answer above 0 before the catalogue call; otherwise its value is
    // returned as is.
    result = conn->Connectors(1000, QString());
    if (result <= 0)
        return result;
    // Cleared so the catalogue call carries none of the login parameters.
    conn->clearParam();
    result = conn->Connectors(number, QString());
    // The form closes only when the catalogue call answers above 0.
    if (result > 0)
        act_CloseExecute(this);
    return result;
}

} // namespace qel::startup
