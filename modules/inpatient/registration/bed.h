#pragma once
// TfBed ("床位设置"): adds a bed to a ward (option 1, the ward id as value) or edits a free
// bed (option 2, the bed id). The number is unique among the live beds of its ward: the
// save counts first (a failed count stops) and the save's transaction starts with the
// bed-number guard (p_Ihp_BedNoGuard), so a number another clerk saved meanwhile is refused
// too. An edit only touches a bed that is still free: the guard refuses a bed no longer free
// ("数据有变动请刷新后再试") and the update carries "state = 0". A bed number that is an integer
// becomes the sort number; any other text leaves the sort number empty, saved as 0. The "+"
// beside the grade adds a grade (right 80407001) and takes it as the bed's grade.

#include "modules/inpatient/registration/ihp_base.h"

class TkivComboEdit;
class TkivLabeledEdit;
class QToolButton;

class TfBed : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfBed(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool CheckFMErr();
    bool act_SaveExecute();

    TkivComboEdit *btnWard = nullptr;
    TkivLabeledEdit *edtBedNo = nullptr;
    TkivLabeledEdit *edtRoomNo = nullptr;
    TkivComboEdit *cbbBedRank = nullptr;
    QToolButton *btnAddRank = nullptr;
    TkivComboEdit *cbbBedType = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr;

    bool m_isCard = false;
    QString m_sOldNO, m_sNewNO;
    QString m_sDeptId;

protected:
    void showEvent(QShowEvent *e) override;

    // The "+" button: the grade dialog, then the grade list refilled and set to its grade.
    void AddRank();

private:
    bool prepare();
    bool openRanks();
    void initAdd();
    bool initModify();
};
