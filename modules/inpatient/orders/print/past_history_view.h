#pragma once
// TfPatientRecord "过往史录入": the past history of a stay on three tabs (allergies,
// diagnoses, other fields), each with its records (template "fPatientRecord_<tab>_record")
// and the patient's earlier stays ("..._History"/"..._history", one row per stay with its
// ID). Double-clicking an earlier stay copies its allergies (after a question) or its
// diagnoses (only into an empty grid) as new records of this stay.
//
// Callers: initFm(1, stay, privilege), then m_sflag = "2", m_PatientID, m_Inid, show
// modally (lent as the dialog "TfPatientRecord"; fields through IIhpDialogFields). Saving
// is one transaction: every record of the stay not in the grid is marked state 1 (a record
// is never deleted), the others are updated in place or inserted; diagnoses and other
// fields only when their tab was opened. Times are the workstation clock's (Now).

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_base.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class QTabWidget;
class TkivRichEdit;
class TStringList;

class TfPatientRecord : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    enum Tab { tabAllergy = 0, tabDiagnosis = 1, tabOther = 2 };

    explicit TfPatientRecord(QWidget *parent = nullptr);

    QString m_sflag = QStringLiteral("2"), m_PatientID, m_Inid;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // The patient information, then the current tab; runs once at the first showing.
    void LoadPatient();
    // Loads a tab's records and history the first time (while its grid has no columns).
    void RefreshTab(int tab);
    // Copies the records of the earlier stay on history row `row` of the tab.
    void CopyHistory(int tab, int row);
    // The row menus: append an empty row, remove a row, move a diagnosis row.
    void AddEmptyRow(TkivInputGrid *grid);
    void RemoveRow(TkivInputGrid *grid, int row);
    void MoveDiagnosis(int row, int to);
    // Cell errors shown through the form's error list; true when nothing was wrong.
    bool CheckRecords();
    // The statements of a save; false (with a shown error) when an id is no integer.
    bool BuildSaveStatements(TStringList &sqls) const;
    bool SaveRecords();
    // The drop-down list query of a record field; `typed` filters by name (empty: all).
    // Empty when the template cannot be built.
    QString LookupSql(const QString &field, const QString &typed);

    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    TkivRichEdit *edtPatInfo = nullptr;
    QTabWidget *pcMain = nullptr;
    TkivInputGrid *SGAllergy = nullptr, *SGAllergyHis = nullptr;
    TkivInputGrid *SGDiag = nullptr, *SGDiagHis = nullptr;
    TkivInputGrid *SGOther = nullptr, *SGOtherHis = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    TkivInputGrid *recordGrid(int tab) const;
    TkivInputGrid *historyGrid(int tab) const;
    bool openRecords(TkivInputGrid *grid, const QString &id, const QString &inid);
    void ensureEmptyLastRow(TkivInputGrid *grid);
    bool m_loaded = false;
};
