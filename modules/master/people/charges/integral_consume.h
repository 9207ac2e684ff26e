#pragma once
// TfIntegralConsume ("积分消费"): spends a member's points. Shows the member (template
// "fIntegralConsume"/"PatientInfo") with the available points and the points history, takes
// a whole number of points and a remark, writes a journal row and lowers the points: on the
// patient row for card class "0", on the card row otherwise. Lent to the patient list and the
// member archive by class name (qel::module::MakeWindow("TfIntegralConsume")); initFm's value is
// the patient id (the four-argument initFm also takes a card number).
//
// Holders of 80114014 may enter a negative number, which adds points; the save asks the
// session for that right again. The transaction opens with the member-card guard ("redeem",
// the points asked), so two redemptions of the last points cannot both pass. After a
// redemption the dialog loads itself again and stays open; m_isOK is then 1.
// Main thread only.

#include "modules/shared/baseforms/input_base.h"

class QLabel;
class TQelDisplayGrid;
class TkivInputGrid;
class TkivMemo;

class TfIntegralConsume : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfIntegralConsume(QWidget *parent = nullptr, qint64 tag = 0);
    ~TfIntegralConsume() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initFm(int iOpt, const QString &patientId, const QString &cardNo, int iPrivilegeID);
    bool act_SaveExecute();

    QString m_sPatientID, m_sCardNo, m_sCardClass, m_sTypeID, m_sScoreRate, m_sName;
    QString m_sScore; // available points as the member box gave them

    TQelDisplayGrid *DG = nullptr;
    QLabel *lblJifen = nullptr;
    TkivLabeledEdit *edtIntegral = nullptr;
    TkivMemo *kivMemo = nullptr;
    TkivInputGrid *SG = nullptr;

private:
    bool mayAddPoints() const;
};
