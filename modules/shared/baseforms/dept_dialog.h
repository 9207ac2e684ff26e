#pragma once
// TfDept ("科室管理"): adds or modifies a department of T_Bas_Dept (code, name, service
// object, short code, order number, pinyin and wubi initials). initFm(1, "", privilege)
// adds (the next free numeric code proposed), initFm(2, id, privilege) modifies that row,
// initAltBySG(list grid, "", privilege) modifies the grid's current row ("id") and walks
// the grid's rows. After a save m_isOK is set and m_sOnlyid holds the department's id.
//
// A code already used by another department is refused ("编号已存在"); the unique index on
// T_Bas_Dept.code also refuses one saved meanwhile at another workstation. A name already
// used is saved only after the user agrees. The dialog's own record keeps its name and code.

#include "modules/shared/baseforms/record_dialog.h"

class TkivButtonedEdit;
class TkivLabeledEdit;

class TfDept : public TfRecordDialog
{
    Q_OBJECT
public:
    explicit TfDept(QWidget *parent = nullptr, qint64 tag = 0);

    TkivLabeledEdit *edtCode = nullptr;
    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtSCode = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr;
    TkivButtonedEdit *btnSoCode = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();
};
