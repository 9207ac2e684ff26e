#pragma once
// TfmAnnul ("住院撤销"): cancels an admission for good. Shows the stay's summary and asks
// for a reason (at most 50 characters). The save asks once more, runs the server's check
// p_Ihp_CheckStopIhp and then writes in one transaction: the check again (it refuses a stay
// discharged or cancelled meanwhile with "数据有变动请刷新后再试"), the state 5 update
// (only from a state other than 4 and 5), the movement-log row (type 6, "住院信息停用",
// the reason) and, when the stay holds a bed, the bed's release, only while the bed still
// names this stay. Any failure rolls the whole write back.

#include "modules/inpatient/registration/ihp_base.h"

class QLabel;
class QPlainTextEdit;
class TQelDisplayGrid;

class TfmAnnul : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfmAnnul(QWidget *parent = nullptr);

    // Stores the stay id and loads its summary; false when the query failed.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void act_SaveExecute();
    // The statements of the cancellation's transaction (empty for a stay id that is no
    // integer).
    QStringList CancelStatements(const QString &reason) const;

    TQelDisplayGrid *DG = nullptr;
    QPlainTextEdit *kivMemo = nullptr;
    QLabel *lblHint = nullptr;
    QString m_sInid;

protected:
    void showEvent(QShowEvent *e) override;
};
