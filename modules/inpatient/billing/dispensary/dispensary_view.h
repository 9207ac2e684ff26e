#pragma once
// TfDispensaryHospitalView ("住院配药", 80403000): the pharmacy's work list for inpatients in
// six tabs (待发药, 待退药, 已发处方, 已发药单, 医嘱预领, 预领退药). The tab decides the list
// template, the check boxes, the enabled actions, the print application and the two grids'
// dictionaries (DispensaryTabs). The pharmacist ticks documents and dispenses them through
// TfMedicineDispensingRoom, returns the current row or the ticked rows through TfReturnDrug
// (the server's p_Ihp_CkDrugReturn allows each first) and prints.
//
// The detail follows the list's current row through the throttled event "DispenSGClick"
// (200 ms), so quick clicks load once; the batch return pauses 300 ms between rows as a
// timer step, never blocking the main thread. A push "Ihp" = "8040202" (charging and
// refunding) refreshes the list. Ids go into SQL parsed as integers; the search text fills
// its template with the quoting type.
//
// Printing goes through PrintRequest; tests set OnPrint to see each request instead of a
// print run.

#include "modules/inpatient/billing/hospital_view_base.h"

#include <QMap>
#include <QStringList>
#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivTreeComboEdit;
class TResSql;
class TTimer;

namespace qel::inpatient
{
// What one tab of the dispensary sets.
struct DispensaryTab {
    QString caption;
    QString listApp;  // application code of the list template (key "sg")
    QString flagParam; // the tab's flag parameter, empty for none
    bool dispense = false, ret = false;
    QString printApp;
    QString sg1Dict, sg2Dict;
    bool stockShown = false; // SG2's "stocknum"
};
const DispensaryTab &DispensaryTabs(int index);
} // namespace qel::inpatient

class TfDispensaryHospitalView : public TfuHospitalViewBase
{
    Q_OBJECT
public:
    explicit TfDispensaryHospitalView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    bool setPrint(int printType, const QString &app, const QString &rowId);
    QString getAdvExeIDList() const;
    QString getTLCodeList() const;
    void ReloadList();
    void ReloadDetail();
    void TabChanged();
    void DispenseExecute();
    void ReturnExecute();
    bool ReturnCheckedDrugs();
    void OtherPrint();
    void DesignPrint();
    bool PrintDispensingSlip(int printType);
    void StoreDispenDwh();
    void TypeChanged();
    void DwhChanged();
    void ToggleConditionPanel();
    // F12: the condition panel over SG1 for the tab's list template (node "advCondView").
    void AdvancedQuery();
    void AddAdvQueryParams(TResSql *res) const;

    // One print: application, parameters in order, type (0 design, 1 preview, 2 print),
    // printer and whether the current row is the report's default data.
    struct PrintRequest {
        QString app;
        QList<QPair<QString, QString>> params;
        int type = 2;
        QString printer;
        bool currentRowDefault = false;
        QString defStyle;
        bool styleDialog = false;
    };
    std::function<void(const PrintRequest &)> OnPrint;

    TkivButtonedEdit *btnsearch = nullptr;
    QDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    TkivComboEdit *cbbDispenDwh = nullptr, *btnDwh = nullptr, *cbbPrintDesign = nullptr;
    TkivComboEdit *cbWard = nullptr, *cbbDept2 = nullptr, *cbbDoc = nullptr;
    // The admission-department tree of the search bar, and the condition panel's
    // multi-select ward tree (flow parameter 120) and doctor tree (flow parameter 73) that
    // stand in for the ward and doctor boxes.
    TkivTreeComboEdit *edtPnote3Docs = nullptr, *tceWard2 = nullptr, *cbbDoc2 = nullptr;
    QCheckBox *chkPrint = nullptr, *chstate = nullptr;
    QWidget *pnSeachCon = nullptr;
    QLabel *lblWard = nullptr, *lblDoc = nullptr;
    QPushButton *btnCon = nullptr, *btnConOK = nullptr, *btnConCancel = nullptr;
    QMenu *pmPrint = nullptr;
    QAction *miDesignPrint = nullptr;
    TQelAction *ac_OtherPrint = nullptr;
    TTimer *ReturnTimer = nullptr;

    QString m_sAdviceList;
    QString m_sDwh;
    QString m_sPrintMachineName;
    int m_iConf72 = 0;
    int m_iConf73 = 3;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void printAfter(const QString &keys, bool returned);
    void report(const PrintRequest &request);
    void returnStep();
    void returnWalkDone();
    QString condValue(TkivComboEdit *box) const;
    // The checked ids of a multi-select tree; empty when none is checked or only the root.
    QString treeValue(TkivTreeComboEdit *tree) const;

    bool m_loading = false;
    // The batch return under way.
    QList<int> m_returnRows;
    int m_returnAt = 0;
    int m_returnCount = 0;
    QStringList m_returnKeys;
};
