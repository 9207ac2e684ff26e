#pragma once
// TfModifyDoc ("更改住院处方医生"): corrects the prescribing doctor of a charged
// prescription. initFrm(prescription id) loads the doctors (template "adviceDoc"/"bte",
// optional `condition`) into both boxes and shows the current doctor; typing in
// "新处方医生：" reloads its list with the text as condition. The save writes the new
// doctor's id; a missing doctor is refused on the box.

#include "modules/inpatient/registration/ihp_form.h"

class QLabel;
class TkivBitBtn;
class TkivButtonedEdit;

class TfModifyDoc : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfModifyDoc(QWidget *parent = nullptr);

    // False when the id is no integer or a query fails.
    bool initFrm(const QString &id);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void act_SaveExecute();

    TkivButtonedEdit *btnDocOld = nullptr; // the new doctor (editable)
    TkivButtonedEdit *btnDocNew = nullptr; // the current doctor (disabled)
    QLabel *lbl1 = nullptr;
    QString m_id;

private:
    bool loadDoctors(TkivButtonedEdit *box, const QString &condition);
};
