#pragma once
// TfTreatyRecipeView ("协定处方", privilege 80307000): agreed prescriptions kept and called
// in one window. It has no menu entry: the doctor's workstation opens it in the clinical
// flavour (isStationFlag, "临床协定处方") to save its orders as a new prescription or to
// call one, and charge entry opens it in the plain flavour to call one.
//
// A caller creates it, sets m_soCode ("2"), iOpt (4 for a call, 0 to save its orders),
// setisStationFlag, optionally m_type ("0" Chinese, "1" western); to save its own orders
// it fills SGDetail (OpenSGData) and sets m_isAddToNewXD. After qelShowModal it reads
// m_isOK, m_Recipeid, m_XDIDList (checked detail ids, comma-separated, may be empty) and
// m_Times ("1" to "1000"), then frees the window.
//
// Left: range, search, tabs 在用/停用 and the list; right: the header and the detail grid,
// whose editing rules live in treaty_recipe_rules.h. A save writes the header, rewrites
// every detail row with a fresh key, adds new entrust texts, remembers the range and logs,
// all in one transaction; a number taken meanwhile by another client fails it on the
// unique index of custcode. Callers of other subsystems create it by class name
// (qel::module::MakeLentDialog "TfTreatyRecipeView") and pass the fields above through
// IIhpDialogFields
// ("isStationFlag" as "1"/"0", "m_isOK" read back as "1"/"0"); DialogGrid is SGDetail.
// Main thread only.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QAction;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;
class TkivButtonedEdit;
class TkivLabeledEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

class TfTreatyRecipeView : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kTreatyMenu;
    static constexpr qint64 kAddID = qel::inpatient::ids::kTreatyAdd;
    static constexpr qint64 kModifyID = qel::inpatient::ids::kTreatyModify;
    static constexpr qint64 kSaveID = qel::inpatient::ids::kTreatySave;
    static constexpr qint64 kDisableID = qel::inpatient::ids::kTreatyDisable;
    static constexpr qint64 kCallID = qel::inpatient::ids::kTreatyCall;
    static constexpr qint64 kRefreshID = qel::inpatient::ids::kTreatyRefresh;
    static constexpr qint64 kShowColID = qel::inpatient::ids::kTreatyShowCol;
    static constexpr qint64 kExportID = qel::inpatient::ids::kTreatyExport;
    static constexpr qint64 kCancelID = qel::inpatient::ids::kTreatyCancel;
    static constexpr qint64 kRangeID = qel::inpatient::ids::kTreatyRange;
    static constexpr qint64 kOthersID = qel::inpatient::ids::kTreatyOthers;

    explicit TfTreatyRecipeView(QWidget *parent = nullptr);

    bool isStationFlag() const { return m_station; }
    void SetisStationFlag(bool on);

    // ---- caller's configuration and results ----
    int iOpt = 0;
    QString m_soCode, m_type;
    bool m_isAddToNewXD = false;
    QString m_Recipeid, m_XDIDList, m_Times;
    QString m_sDwhid, m_sCstDwhid, m_sWstDwhid, m_sDwhName, m_sCstDwhName, m_sWstDwhName;
    bool m_CallFlag = false;

    // ---- controls ----
    TkivComboEdit *cbbRange = nullptr;
    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SGList = nullptr;
    TkivLabeledEdit *edtname = nullptr, *edtcode = nullptr;
    QLineEdit *edtmemo = nullptr;
    TkivButtonedEdit *bteRecipeStylePick = nullptr, *bteSubPick = nullptr;
    TkivButtonedEdit *bteStylepick = nullptr, *bteStatePick = nullptr;
    TkivComboEdit *cbbScode = nullptr;
    QSpinBox *spenum = nullptr;
    TkivInputGrid *SGDetail = nullptr;
    TkivStatusBar *sbMain = nullptr;
    TQelAction *act_cancell = nullptr, *act_Ihp_TurnGrp = nullptr, *act_ihp_disgrp = nullptr;
    QToolButton *btnDisable = nullptr, *btnCall = nullptr;
    QToolButton *btnTurnGrp = nullptr, *btnDisGrp = nullptr;
    // The detail grid's row menu: 增加一行, 插入一行, 上移一行, 下移一行, 删除一行.
    QMenu *pmx = nullptr;
    QAction *N_AddRow = nullptr, *N_InsertRow = nullptr, *N_RowUp = nullptr;
    QAction *N_RowDown = nullptr, *N_DeleteRow = nullptr;

    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;
    TkivInputGrid *DialogGrid() const override { return SGDetail; }

    // ---- operations ----
    void InitViewFm();
    void InitEdt(bool enable, bool clear);
    bool CheckFMErr();
    void SetSelectedRow();
    bool CheckRecipeStyle();
    void setType(const QString &recipeType);
    QString getDispenName(const QString &warehouseId);
    bool OpenSGData(const QString &sql, bool isNewXD);
    void XDSGMergeCell(bool isInsertNo);
    bool SearchList();
    // Rows marked while loading a clinical prescription's quantities.
    int QuantityMarks() const { return m_quantityMarks; }

    void act_AddExecute();
    void act_ModifyExecute();
    void act_SaveExecute();
    void act_cancellExecute();
    void act_DisableExecute(int state);
    void ac_CallExecute();
    void ac_ExportExecute();
    void act_CloseExecute();
    // After a detail cell edit: the entrust row's trailing row, priceflag, the derived
    // prescription type and the executing department.
    void DetailCellEdited(int col, int row);
    // The lookup of a detail cell: its SQL (empty: no lookup), the hidden columns and
    // whether a title row shows. typed is the editor's text, empty after a button click.
    struct DetailLookup {
        QString sql;
        int hiddenColumns = 1;
        bool showTitle = true;
    };
    DetailLookup DetailLookupFor(int col, int row, const QString &typed);
    // Before a detail cell edit is applied: a new prescription type empties the row; the
    // validity pair is written again from its code.
    void DetailBeforeEdit(int col, int row);
    // After a lookup change: quantity and amount of the row.
    void DetailValueChanged(int col, int row);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tabLogic();
    bool rememberRange(TStringList *sqls);
    int serviceObject() const;
    QString currentId() const;
    void recomputeAmounts();

    bool m_station = false;
    bool m_bInit = false;
    bool m_shown = false;
    QString m_sOpterID;
    int m_quantityMarks = 0;
};

namespace qel::inpatient
{
// Registers the window as the dialog "TfTreatyRecipeView" for its callers.
void RegisterTreatyRecipeDialog();
} // namespace qel::inpatient
