#pragma once
// The insurance connector choice: TfYbConnectors ("接口类型选择") lets the user pick one of
// the connectors of the process-wide list whose type is above 9 and whose load flag is not
// "0"; OpenInsuranceConnector wraps the choice, the lookup and the opening. Main thread only.

#include "framework/qel_form.h"

class TConnector;
class TkivComboEdit;

class TfYbConnectors : public TQelForm
{
    Q_OBJECT
public:
    // Fills the box from the connector list.
    explicit TfYbConnectors(QWidget *parent = nullptr);

    // The chosen connector's id: no entry gives the error hint "没找到相关接口" and an empty
    // text; one entry is taken without showing the dialog; several show it modally, and only
    // "选择" (the save action) gives the chosen id, any other way out an empty text.
    QString GetYbType();

    TkivComboEdit *cbbesflag = nullptr;
};

namespace qel::inpatient
{

// The opened connector of that id (empty: the user picks one), or null: none picked, an
// unknown id (silently), a connector not loaded (the error hint name + "接口未配置！") or
// one that does not open ("接口打开失败！"). The list owns the connector.
TConnector *OpenInsuranceConnector(const QString &sConnectorID);

// The operator's login at an opened connector: parameters cleared, then loginid, logincode
// and loginname of the session's operator; operation 1000. True when it answers above 0.
bool LoginInsuranceConnector(TConnector *connector);

} // namespace qel::inpatient
