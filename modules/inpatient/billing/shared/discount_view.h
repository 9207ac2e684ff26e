#pragma once
// TfDiscountView ("优惠策略", 80306000): lists the discount schemes by state (tabs 正常 and
// 停用), shows one scheme's rows, adds and modifies schemes, disables and enables them, and
// in call mode (iOpt 4) lets a caller pick one. Not a menu window: the settlement and the
// member settings create it, set iOpt, m_rrDeptId and m_isflag, show it modally and read
// m_DisCountId (empty when nothing was chosen).
//
// The list comes from the template "TfclidiscountView"/"sg", a scheme's rows from
// "fDiscountSearch_sgMX", the row pickers from "fDiscountSearch_Level" and
// "fDiscountSearch_sgsearch"; the grids' dictionaries are "t_cli_discount" and
// "t_Discount_detail_mx".

#include "framework/qel_form.h"
#include "modules/inpatient/billing/shared/discount.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeComboEdit;

namespace qel::billing
{

// A scheme row's amounts after one of its cells was typed. Texts as the grid shows them:
// realamt and discount amount with 2 decimals, a factor from an amount with 5.
struct DiscountRowValues {
    QString factor, discountAmt, realAmt;
    bool refused = false; // a negative factor: nothing changes
};
// 打折系数 typed on a row of amount `amount`: a factor above 1 counts as 1 (0 would make
// the item free), a negative one is refused.
DiscountRowValues RowFromFactor(const QString &amount, const QString &factor);
// 优惠金额 typed: above the amount, or 0, resets to no discount.
DiscountRowValues RowFromDiscountAmount(const QString &amount, const QString &discountAmt);
// True when a scheme limited to the departments in `controlType` ("12,15", "'12','15'",
// "0" or empty for all) may be called for department `deptId` ("0" or blank: any).
bool DeptMayCall(const QString &deptId, const QString &controlType);

} // namespace qel::billing

class TfDiscountView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDiscountView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    int iOpt = 0;
    bool m_bIsCall = false;
    QString m_rrDeptId;
    int m_isflag = 0;
    QString m_DisCountId;

    // Modes: 0 view, 1 add, 2 modify (kept in m_iOpt).
    void SetEditMode(int mode);
    bool SearchList();
    void ShowScheme();
    bool CheckFMErr();
    bool CheckItemRows();
    bool SaveScheme();
    void act_AddExecute();
    void act_ModifyExecute();
    void act_SaveExecute();
    void act_CancellExecute();
    void SetState(int state);
    void ac_CallExecute();
    void TabChanged();
    void AddRow();
    void DeleteRow();

    TkivTabControl *TC = nullptr;
    TkivLabeledEdit *btnSearch = nullptr;
    QCheckBox *chk1 = nullptr;
    TkivInputGrid *sg = nullptr, *sgMX = nullptr;
    TkivLabeledEdit *edtname = nullptr, *edtmemo = nullptr;
    TkivDateTimeEdit *DateBegin = nullptr, *DateEnd = nullptr;
    TkivTreeComboEdit *cmbDepts = nullptr;
    QComboBox *cbbScope1 = nullptr, *btntype = nullptr;
    QGroupBox *gbRows = nullptr;
    QMenu *pmsgXM = nullptr;
    TkivStatusBar *StatusBar1 = nullptr;
    TQelAction *act_Cancell = nullptr;
    QPushButton *btnDisable = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool FormKeyDown(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void typeChanged();
    void rowEdited(int col, int row);
    void pickerSql(QWidget *editor, int col, int row);
    QString deptValue() const;
    int listedSchemes() const;
    QString selectedId() const;
    QString selectedName() const;
    void hint(const QString &text, bool isErr);
    bool m_bInit = false;
    bool m_shown = false;
    bool m_loadedOnce = false;
    QString m_sDeptIDList;
    int m_iRow = 1, m_iCol = 1;
    int m_editedCol = -1, m_editedRow = -1; // the cell typed into, until its editor is left
};
