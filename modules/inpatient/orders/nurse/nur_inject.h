#pragma once
// TfmNurInject ("计价"): the nurse's charges of checked order groups by administration route.
// The grid SG (dictionary "T_Nur_InjectCharge") proposes, per group, its current nurse
// charges or the route's scheme (template "fNurInjectCharge"/"sg"); "itemname" looks the
// items up ("fmNurChargeFee"/"SG", dictionary "T_Ihp_NurChargeFee"). A save is one
// transaction per dialog: for every group the charge guard, the void of its nurse charges,
// then the new charge lines ("fNurChargeInsert"/"fm"), so a group is never left half
// charged and no executed charge stands beside new ones.

#include "modules/inpatient/registration/ihp_base.h"

#include <QStringList>

class QAction;
class QMenu;

namespace qel::inpatient
{
// The guard and the two void statements of one group's nurse charges on its sheet (order
// lines with ischarged 1 and seqno 999, and their unexecuted charge lines). The guard
// (p_Ihp_NurChargeGuard) refuses while a charge line of those order lines is executed.
QStringList NurChargeVoidStatements(qint64 group, qint64 sheet);
} // namespace qel::inpatient

class TfmNurInject : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfmNurInject(QWidget *parent = nullptr);

    // iOpt 1; sValue the order-line ids of the groups (comma separated, integers only).
    // False for an empty or malformed list, a missing dictionary or a failing load.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivInputGrid *SG = nullptr;
    QMenu *pmSG = nullptr;
    QAction *N_AddRow = nullptr, *N_DelRow = nullptr;

    // "保存": false when nothing was written (no group, or the transaction failed).
    bool FunSave();
    void AddRow();
    void DeleteRow();
    // rtamt = qt x uprice with two decimals, after "qt" or "itemname" changed.
    void RecalcRow(int row);

private:
    void openLookup(QWidget *editor, int col, int row);
    bool m_lookupDictOpened = false;
};
