#pragma once
// TfIhpDiedEdit "死亡登记": the death record of a stay (T_Ihp_Die_record, one per stay).
// SetPatInfo(stay) loads the patient ("fIhpDiedEdit_patient") and any existing record; the
// caller shows the dialog modally only when it answers true. Lent to the workstations as
// the dialog "TfIhpDiedEdit": initFm(any option, stay, privilege) runs SetPatInfo.
//
// 保存 writes one statement: an update of the loaded record by id, or an insert that holds
// only while the stay still has no record, so two workstations registering the same death
// cannot both insert; either refusal shows "数据有变动请刷新后再试" and keeps the dialog.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_base.h"

#include <QList>
#include <QPair>
#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class TkivRichEdit;

namespace qel::inpatient
{
// Fills a read-only patient edit from a whole-id template (parameters typed, quoting type)
// with the template's node "HideCount" (2 when missing); the edit is cleared first.
void LoadPatientEdit(TkivRichEdit *edit, const QString &templateId,
                     const QList<QPair<QString, QString>> &params);
} // namespace qel::inpatient

class TfIhpDiedEdit : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    explicit TfIhpDiedEdit(QWidget *parent = nullptr);

    bool SetPatInfo(const QString &inid);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // True when the record was written; the dialog then closes.
    bool SaveDiedRecord();

    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    QString FInid, Fpatientid, Fincode, FDiedID;
    // The workstation clock for the default death time (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    TkivRichEdit *edtPatInfo = nullptr;
    QPlainTextEdit *mmoInsituation = nullptr, *mmoDp = nullptr, *mmoDiereason = nullptr;
    QLineEdit *edtDiediagnosis = nullptr, *edtMemo = nullptr;
    QDateTimeEdit *dtDietime = nullptr;
    QCheckBox *chkState = nullptr;
};

// TfIhpDiagnosisView "病人诊断信息" (80605000): the layout of a diagnosis browser; it loads
// and saves nothing (the menu opens it with the base initialisation only).
class TfIhpDiagnosisView : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfIhpDiagnosisView(QWidget *parent = nullptr);
};
