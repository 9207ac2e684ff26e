#pragma once
// Tfmybitype ("接口"): the small modal launcher of the interface libraries. The user picks one of
// the interfaces (connectors of type 10 and above) this client loaded; the window signs the
// operator in (connector number 1000 with loginid, logincode and loginname) and then asks the
// library to upload the catalogue (81102000: 3001), download it (81103000: 3000) or open its own
// query (81104000: 3005). A result above 0 closes the window.
//
// Call order: construct, initFm (refuses without an interface or for another id), show modally.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"

class QPushButton;
class TkivComboEdit;

namespace qel::startup
{

class Tfmybitype : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kCatalogueUpload;

    explicit Tfmybitype(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivComboEdit *cbbesflag = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    // The connector number called after sign-in for a privilege id, 0 for none.
    static int ConnectorNumber(qint64 iPrivilegeID);
    // Runs the chosen interface's call; answers the last result (0 when nothing ran).
    int act_SaveExecute();

private:
    qint64 m_iTab = 0;
};

} // namespace qel::startup
