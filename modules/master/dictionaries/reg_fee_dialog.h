#pragma once
// TfRegFee ("挂号设置"): adds and modifies a registration fee of T_Bas_Reg_Fee: the
// registration and consultation fees (2 decimals, at most 10000) of a department and a
// professional title (code class 11) in a registration mode (code class 97). In mode "0"
// (by department) the department comes from the named lookup "deptid" and cannot be
// changed; in the others it is chosen, and mode "1" needs a real department. One row per
// department, title and mode is the default: a row saved with the box ticked takes the mark
// from the others in the same transaction. Whether one title may carry several fees is
// system parameter 8 ("0": rows with other fees are allowed). The dictionary-window
// pattern's dialog otherwise; quick adds of a department (80104101) and a title (80109115).

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/privilege_ids.h"

class Currency;
class QLabel;
class QToolButton;
class TkivButtonedEdit;
class TkivCheckBox;
class TkivComboEdit;
class TkivLabeledEdit;

class TfRegFee : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;
    static constexpr qint64 kDeptAddID = qel::master::rights::kDeptQuickAdd;
    static constexpr qint64 kParamAddID = qel::master::rights::kTitleQuickAdd;

    explicit TfRegFee(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_Reg_Fee"); }

    // The id of the row being modified (empty while adding).
    QString m_sId;

    TkivLabeledEdit *edtCode = nullptr;
    TkivComboEdit *cbeType = nullptr;
    TkivButtonedEdit *bteDept = nullptr;
    QToolButton *btnDeptAdd = nullptr;
    TkivButtonedEdit *bteparam = nullptr;
    QToolButton *btnParamAdd = nullptr;
    TkivLabeledEdit *edtRegfee = nullptr;
    TkivLabeledEdit *edtConfee = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;
    TkivLabeledEdit *edtMemo = nullptr;
    TkivCheckBox *chkSetDefault = nullptr;
    QLabel *lblNote = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();

    void cbeTypeChange();
    void bteparamChange();
    void btnDeptAddClick();
    void btnParamAddClick();

    // A fee as typed: false for no amount; within says whether it is at most 10000.
    static bool ReadFee(const QString &text, Currency &fee);
    static bool FeeWithinLimit(const QString &text);

private:
    QString mode() const;
    QString deptId() const;
    void selectFirstDept();
    void leaveFee(TkivLabeledEdit *edit, const QString &refusal);
};
