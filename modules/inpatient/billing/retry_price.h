#pragma once
// TfRetryPrice ("重算价格窗口"): re-prices charge rows by the patient's type. The caller
// creates it, sets m_iType (0 card number, 1 inpatient number), m_sPatName, m_sNo,
// m_sPaienttypeName and m_sPatientType, fills SG (dictionary "TfRetryPrice") with its own
// template, shows it modally and, when m_isOK, reads the checked rows' "reprice" and "qt"
// (and its own columns, such as "rdid"). Showing it drops rows without "ID", checks every
// row and, after the form's debounced "FormShow" event, looks the new prices up (template
// "fRetryPrice_MorePriceList": "patienttype", "ids"). Lent by class name as
// "TfRetryPrice" (fields through IIhpDialogFields).

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"

class QLabel;
class QPushButton;
class TQelDisplayGrid;
class TkivInputGrid;

class TfRetryPrice : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    explicit TfRetryPrice(QWidget *parent = nullptr);

    // The patient display, the row clean-up and checks, and the debounced price lookup.
    void PrepareShow();
    // Fills "reprice" and "reje" of the rows whose item has a price for the type.
    void LoadNewPrices();
    bool CheckPatientType();
    void act_OKExecute();

    QString DialogValue(const QString &name) const override;
    void SetDialogValue(const QString &name, const QString &value) override;
    TkivInputGrid *DialogGrid() const override { return SG; }

    int m_iType = 0;
    QString m_sPatName, m_sNo, m_sPaienttypeName, m_sPatientType;

    TQelDisplayGrid *DG = nullptr;
    TkivInputGrid *SG = nullptr;
    QLabel *lblNote = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};
