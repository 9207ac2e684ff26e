#pragma once
// TfContrast ("接口数据对应", privilege 81101000): maps the hospital's drugs, fee items and code
// lists to the catalogue of an outside interface (a connector of type 10 and above). The upper
// grid SGTo lists the hospital's items of the tab, the lower grid SGFrom the interface's
// catalogue; a double-click or Space in SGFrom copies the catalogue entry onto the current
// hospital row, and saving rewrites the mapping rows of the marked items in one transaction
// (t_yb_site for drugs and fee items with a copy of the catalogue row, T_yb_list_site for code
// lists, t_bas_moreprice for a patient-type price). The menu "维护" runs the site's server-side
// synchronisations; pinyin and type maintenance run in blocks of 10,000 rows.
// Save needs 81101001, export 81101002, the maintenance menu 81101003.
//
// Call order: construct, initFm (refuses without an interface), show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "platform/vcl/string_list.h"

class QAction;
class QCheckBox;
class QMenu;
class QToolButton;
class TADOQuery;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivTabControl;

namespace qel::startup
{

class TfContrast : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kContrastMenu;
    static constexpr qint64 kSaveID = qel::startup::ids::kContrastSave;
    static constexpr qint64 kExportID = qel::startup::ids::kContrastExport;
    static constexpr qint64 kMaintainID = qel::startup::ids::kContrastMaintain;
    // Rows per maintenance run.
    static constexpr qint64 kBlock = 10000;

    explicit TfContrast(QWidget *parent = nullptr);
    ~TfContrast() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivComboEdit *cbbesflag = nullptr, *cbbeshow = nullptr, *cbbestate = nullptr;
    TkivTabControl *TC = nullptr;
    TkivButtonedEdit *btnToSearch = nullptr, *btnFromSearch = nullptr;
    TkivComboEdit *cbbefeeclass = nullptr, *cbbeSearchfrom = nullptr, *cbbeFromState = nullptr;
    QCheckBox *chkAuto = nullptr;
    TkivInputGrid *SGTo = nullptr, *SGFrom = nullptr;
    QToolButton *btnSave = nullptr, *btnExport = nullptr, *btnMaintain = nullptr;
    QToolButton *btnClose = nullptr;
    QMenu *pmMaintain = nullptr, *pmSGTo = nullptr;
    QAction *NContrastSet = nullptr, *NPinyinSet = nullptr, *Ninvoicetype = nullptr;
    QAction *NSetSame = nullptr, *NsyncDrugFee = nullptr, *NsyncHosPay = nullptr;
    QAction *NsyncCliPay = nullptr;
    QAction *NCancle = nullptr, *NSearch = nullptr, *NcodeS = nullptr;

    // The chosen interface: its type code (sflag) and the patient type bound to it.
    QString OldSflag() const { return m_OldSflag; }
    QString PatientType() const { return m_PatientType; }
    // Tabs as "appCode=code" entries, in tab order.
    const TStringList &TabEntries() const { return m_TCAppCode; }

    void ChooseInterface();
    void LoadSGTo();
    void LoadSGFrom();
    // The current catalogue row onto the current hospital row.
    void MapCurrent();
    // The hospital row's name (or mapping) as the catalogue search; field 1 name, 2 code.
    void SearchFromHospital(const QString &text, const QString &field);
    void CancelMapping();
    // False when nothing was saved.
    bool act_SaveExecute();
    // Offers to save modified rows; answers whether a save ran and succeeded.
    bool OfferSave();
    void ac_ExportExecute();

    // Maintenance: each answers the number of statements it ran.
    int DeleteMappings();
    int SyncSame();
    int SyncInvoiceType();
    int MaintainPinyin();
    int SyncTemplate(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildTabs();
    void tabChanged();
    void setFeeClassFilter();
    bool isItemTab() const;
    QString tabAppCode() const;
    QString tabCode() const;
    bool fillCombo(TkivComboEdit *combo, const QString &id);
    qint64 countOf(const QString &sql);
    bool runTemplate(const QString &code, const QString &topnum);
    void showOk(bool withName);

    TADOQuery *qry2 = nullptr;
    int m_Tabindex = -1;
    QString m_app, m_histable;
    TStringList m_TCAppCode;
    QString m_OldSflag, m_PatientType, m_ConnectorID;
    bool m_loading = false;
};

} // namespace qel::startup
