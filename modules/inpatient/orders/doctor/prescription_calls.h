#pragma once
// TfPrescriptionCalls ("门诊划价调用"): picks a prescription priced in the outpatient clinic,
// so that the doctor's workstation can take it over into inpatient orders. It lists the
// prescriptions by date, state, department, doctor and text ("fPrescriptionCalls_SG"),
// shows the chosen one's charge lines ("fPrescriptionCalls_SGDetail") and answers its id.
//
// The caller creates it and calls GetRecipeid, which shows it modally; the dialog keeps no
// state between calls. Typed text reaches SQL quoted (the doctor search as an escaped LIKE
// pattern), ids as integers. Main thread only.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TkivButtonedEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;

class TfPrescriptionCalls : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kSetID = qel::inpatient::ids::kPrescriptionCallSet;

    explicit TfPrescriptionCalls(QWidget *parent = nullptr);

    // Shows the dialog for the prescription types (a comma-separated code list) and answers
    // whether one was called; recipeid gets its id (empty otherwise) and, with isGetPat,
    // m_patientid its patient.
    bool GetRecipeid(const QString &recipetype, const QString &recipetypeName, QString &recipeid,
                     bool isGetPat);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QString m_recipetype, m_Recipeid, m_patientid, m_sCanZYFee;

    TQelAction *ac_Call = nullptr, *ac_Set = nullptr;
    QLabel *lbType = nullptr;
    TkivButtonedEdit *bteSearch = nullptr, *bteDept = nullptr, *btedoc = nullptr;
    TkivDateTimeEdit *dtStart = nullptr, *dtEnd = nullptr;
    TkivDateRange *kivDateRange1 = nullptr;
    QToolButton *btnAdvanced = nullptr;
    QWidget *pnSeachCon = nullptr;
    QPushButton *btnConOK = nullptr, *btnConCancel = nullptr;
    QComboBox *cbbState = nullptr;
    TkivInputGrid *sg = nullptr, *SGDetail = nullptr;

    // Lists the prescriptions (when the dialog is shown with its types); false when
    // nothing was searched or the list failed.
    bool Search();
    // The current row's charge lines.
    void ShowLines();
    // 调用: takes the current row or says why not.
    void Call();
    // The doctor lookup's SQL for the chosen department and the typed text.
    QString DoctorSql(const QString &typed) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_ranging = false;
};
