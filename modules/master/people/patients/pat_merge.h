#pragma once
// TfPatMerge ("病人合并"): folds duplicate registrations (the ticked candidates) into one
// master patient, opened modally from the patient list for the selected patient, who is the
// master. The merge is the server's (template "fPatientViewMerge"/"Merge", procedure
// p_cli_PatientMerge, which checks the guards again inside its transaction so that a stay
// opened or a patient removed meanwhile moves nothing); the window checks them first, in
// order (candidates ticked, card rule, at most one open stay, master present), asks, and
// logs. "重算" runs the move again for a master that has a merge record. The master is
// never listed among the candidates. The merge asks for its right (80114018) again.

#include "framework/qel_form.h"
#include "modules/master/privilege_ids.h"

class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;

class TfPatMerge : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kMergeRight = qel::master::rights::kPatientMerge;

    explicit TfPatMerge(QWidget *parent = nullptr);

    TkivInputGrid *SG1 = nullptr; // the master
    TkivInputGrid *SG2 = nullptr; // the candidates, with tick boxes
    TkivButtonedEdit *bteSearch = nullptr;
    TkivStatusBar *SB = nullptr;
    TQelAction *ac_Merge = nullptr, *ac_ReMerge = nullptr;
    QToolButton *btnRefresh = nullptr, *btnMerge = nullptr, *btnReMerge = nullptr;
    QToolButton *btnExport = nullptr, *btnShowCol = nullptr, *btnClose = nullptr;

    // False without a master id.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Values of a column over the ticked candidates with an id, blanks skipped, joined
    // with ",".
    QString getSGStrList(const QString &field) const;
    // True when master and candidates have more than one stay that is not closed; the ids
    // are parsed one by one (none that is no number gets in).
    bool isPatIpTimes(const QString &ids);
    bool isPatExist();
    bool isPatMergeExist();

    bool RefreshMaster();
    bool SearchCandidates();
    void MergeExecute();
    void ReMergeExecute();

private:
    // The ticked candidates' ids, parsed; the master left out.
    QStringList tickedIds() const;
    bool runMerge(const QString &idList);
    QString masterName() const;
};
