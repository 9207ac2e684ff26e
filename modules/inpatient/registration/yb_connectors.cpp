/*
 * Holds the insurance connector picker form and two functions that open a connector and log in at
 * it. The constructor fills the combo box from the process-wide TConnectorList. GetYbType shows
 * the dialog only when that list has more than one entry. OpenInsuranceConnector asks GetYbType
 * only when it is given no id. It then looks the id up, reports a connector that is not configured
 * or does not open with a hint, and returns the opened connector, which LoginInsuranceConnector
 * then takes.
 */
#include "modules/inpatient/registration/yb_connectors.h"

#include "controls/grids/edits/combo_edit.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QPushButton>

TfYbConnectors::TfYbConnectors(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fYbConnectors"));
    setWindowTitle(QStringLiteral("接口类型选择"));
    resize(300, 110);
    cbbesflag = new TkivComboEdit(this);
    cbbesflag->setObjectName(QStringLiteral("cbbesflag"));
    cbbesflag->setQelLabelPosition(lpLeft);
    cbbesflag->setQelCaption(QStringLiteral("接口类型："));
    cbbesflag->setQelLabelVisible(true);
    cbbesflag->setGeometry(90, 20, 190, 22);
    cbbesflag->Loaded();
    auto *choose = new QPushButton(QStringLiteral("选择"), this);
    choose->setObjectName(QStringLiteral("btnChoose"));
    choose->setGeometry(110, 66, 80, 26);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setGeometry(200, 66, 80, 26);
    // m_isOK is set before closing with result 1. This lets GetYbType tell "选择" apart from "关闭"
    // (result 2) and from closing the window, since both of those leave m_isOK false.
    act_Save->OnExecute = [this](QObject *) {
        m_isOK = true;
        setModalResult(1);
    };
    connect(choose, &QPushButton::clicked, this, [this, choose] { act_Save->Execute(choose); });
    connect(close, &QPushButton::clicked, this, [this] { setModalResult(2); });
    TConnectorList::GetInstance()->SetCbbValues(cbbesflag, true, true);
    Loaded();
}

QString TfYbConnectors::GetYbType()
{
    const TStringList &values = cbbesflag->QelValueList();
    if (values.Count() == 0) {
        ShowHintMessage(QStringLiteral("没找到相关接口"), true, 1500);
        return QString();
    }
    if (values.Count() == 1)
        return values.ValueFromIndex(0);
    // Reset before every showing, so a "选择" from an earlier showing of the same form cannot count
    // for this one.
    m_isOK = false;
    TQelIhpFrom::ShowModalDialog(this);
    return m_isOK ? cbbesflag->QelValue() : QString();
}

namespace qel::inpatient
{

TConnector *OpenInsuranceConnector(const QString &sConnectorID)
{
    // Trimmed, so an id made only of spaces also leads to the user's choice.
    QString id = sConnectorID.trimmed();
    if (id.isEmpty()) {
        TfYbConnectors choice;
        id = choice.GetYbType();
        if (id.isEmpty())
            return nullptr;
    }
    TConnectorList *list = TConnectorList::GetInstance();
    // Preset to 1 and overwritten by GetConnector. 1 gives null silently, 2 reports a connector
    // that is not configured, and any other value goes on only with a non-null connector.
    int result = 1;
    TConnector *c = list->GetConnector(id, result);
    if (result == 1 || (!c && result != 2))
        return nullptr;
    TDM *dm = GetDM();
    if (result == 2) {
        // The connector's row is found by id in the list's data set, only to put its name into the
        // hint.
        const TQelDataSet &ds = *list->qelDataSet();
        const int row = ds.GetRowByValue(QStringLiteral("id"), id);
        if (dm)
            dm->ShowHint(ds.getValueByName(QStringLiteral("名称"), QString(), row) +
                             QStringLiteral("接口未配置！"),
                         1, 1500);
        return nullptr;
    }
    // The "类型" value becomes an int for OpenDll, and text that is not a number gives 0.
    if (!c->OpenDll(StrToIntDef(c->GetValue(QStringLiteral("类型")), 0))) {
        if (dm)
            dm->ShowHint(QStringLiteral("接口打开失败！"), 0, 1500);
        return nullptr;
    }
    return c;
}

bool LoginInsuranceConnector(TConnector *connector)
{
    if (!connector)
        return false;
    TqelParam *session = GetQelParam();
    // Cleared first, so parameters from an earlier call are not sent with this login.
    connector->clearParam();
    connector->AddParam(QStringLiteral("loginid"), session->m_opterID);
    connector->AddParam(QStringLiteral("logincode"), session->m_opterCode);
    connector->AddParam(QStringLiteral("loginname"), session->m_opterName);
    // Both 0 and negative answers count as a failed login.
    return connector->Connectors(1000, QString()) > 0;
}

} // namespace qel::inpatient
