#pragma once
// TfPrintAdvice "医嘱单打印": prints a stay's long-term or temporary order sheet, fresh or
// continued from a chosen line, through the report layer (templates "长期医嘱单.fr3",
// "长期医嘱单(续).fr3", "临时医嘱单.fr3", "临时医嘱单(续).fr3" of the reports folder, data
// sets "Dl1" and "D", see advice_sheet.h).
//
// Opened three ways: from the menu (80413000, 80604000; the factory's initFm, the user picks
// a patient of the in-hospital list), by a workstation for its stay (initFm(stay, "")) and by
// the settlement list for a settled stay (initFm(stay, "住院结账"): the list is hidden and
// the stay loads directly). Callers then show it modally. Templates of app code
// "PrintAdvice" ("ward", "doc", "nur", "patient", "InpatientInfo", "AdviceCQ", "AdviceLS")
// and "fIhpBaby"/"cb"; flow parameters 39 (print-time group) and 84 (停止医嘱 box).

#include "core/data/qel_data_set.h"
#include "core/text/qel_map.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/report/report.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QWidget;
class TfrSetPage;
class TkivInputGrid;
class TkivStatusBar;
class TQelDisplayGrid;
class TqelFrxRepEx;

class TfPrintAdvice : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr const char *kCallerSettlement = "住院结账";

    explicit TfPrintAdvice(QWidget *parent = nullptr,
                           qint64 tag = qel::inpatient::ids::kOrderSheetMenu);
    ~TfPrintAdvice() override;

    // For callers: false without a stay id; otherwise keeps stay and caller and prepares
    // the print-time group and the 设置 button (hidden for the settlement list).
    bool initFm(const QString &sInid, const QString &sFather);
    // Option 0 (the factory): the base initialisation only. Any other option (a caller
    // through the dialog registry): initFm(sValue, m_sFather as set through the fields).
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    // mode 0 design, 1 preview, 2 print; false when nothing was handed to the report layer.
    bool PrintAdviceSheet(int mode);
    void LoadPatientList();
    void LoadSelectedPatient();
    void LoadAdvices();
    // The stay the window shows: the caller's for the settlement list, else the list's row.
    QString CurrentInid() const;

    QString m_strInid, m_sFather;
    const QString m_strPatientAppName = QStringLiteral("PrintAdvice_Patient");
    const QString m_strAdviceAppName = QStringLiteral("PrintAdvice_Advice");
    TQelDataSet m_DataSet;
    TqelMap m_qelDefaultDs;
    std::unique_ptr<TqelFrxRepEx> m_FrxRepEx;
    TfrxReport m_frx;
    TfrxUserDataSet m_frDs, m_frDs2;
    bool m_bInitBaby = false;
    // The last order query sent (what the sheet shows was loaded with).
    QString m_sLastAdviceSql;
    QStringList m_sLastAdviceParams; // the parameter names it was given

    QWidget *fldrLeft = nullptr;
    QTabBar *tabLeft = nullptr;
    QComboBox *cbbWard = nullptr, *cbbDoc = nullptr, *cbbNur = nullptr, *cbbBaby = nullptr;
    QLineEdit *edtSearch = nullptr, *edtNO = nullptr;
    TkivInputGrid *SG1 = nullptr, *SG2 = nullptr;
    TQelDisplayGrid *dG = nullptr;
    QGroupBox *grptimeWeek = nullptr;
    QDateTimeEdit *timeEDate = nullptr;
    QLabel *lblBaby = nullptr;
    QTabBar *TC1 = nullptr;
    QCheckBox *kivCheckBox2 = nullptr, *kivCheckBox1 = nullptr, *chkAdviceLimited = nullptr,
              *chkStop = nullptr;
    TfrSetPage *frSetPage1 = nullptr;
    TkivStatusBar *sbMain = nullptr;
    TQelAction *act_Set = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillBox(QComboBox *box, const QString &key);
    void LoadPatientInfo(const QString &inid);
    void showPage();
    bool isSettlement() const;
    bool m_shown = false;
};
