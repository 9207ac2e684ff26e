#pragma once
// TfPhysicalCheckUp ("体检录入"): one physical check-up of a patient (T_Cli_PhysicalCheckUp:
// patient, number, time, remark, operator). Mode 1 adds (number proposed by p_genOnlyCode,
// time from the server), mode 2 loads a row by id and fails for a row without a patient.
// The patient is chosen through the name/card lookup; the patient's data and earlier
// check-ups show beside it. Leaving the number box fills an empty remark with the date, the
// member type and "体检". After an add in continuous mode the next entry needs a patient
// again while the records of the patient just saved stay in view.

#include "modules/shared/baseforms/input_base.h"

class QLabel;
class TkivDateTimeEdit;
class TQelDisplayGrid;

class TfPhysicalCheckUp : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfPhysicalCheckUp(QWidget *parent = nullptr);

    TkivButtonedEdit *btnName = nullptr;
    QLabel *labName = nullptr;
    TQelDisplayGrid *dG = nullptr;
    TkivDateTimeEdit *dtDate = nullptr;
    TkivLabeledEdit *edtCode = nullptr;
    TkivLabeledEdit *kivMemo = nullptr;
    TkivInputGrid *SG = nullptr; // "体检记录："
    QString m_sPatid;
    QString m_sId; // the row being modified

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();
    // A patient chosen in the lookup: data, records, name and time.
    void PatientChosen(const QString &patientId);
    // The number box left: an empty remark gets its default text.
    void CodeLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void newRecord();
    bool loadRecord(const QString &id);
    bool loadPatient(const QString &patientId);
    bool loadRecords(const QString &patientId);
    QString serverNow();
};
