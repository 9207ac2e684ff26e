#pragma once
// TfDiagnosis ("诊断管理"): adds or modifies a diagnosis of T_Bas_Diagnosis (code, name,
// class of code list 57, pinyin and wubi initials). initFm(1, "", privilege) adds,
// initFm(2, id, privilege) modifies that row, initAltBySG(list grid, "", privilege)
// modifies the grid's current row ("id") and walks its rows. The button beside the class
// adds a diagnosis class through the code dialog and selects it. After a save m_isOK is set,
// m_sOnlyid holds the diagnosis code and m_sDiaName its name.
//
// A code already used by another diagnosis is refused ("编号已存在"), also by the unique
// index on T_Bas_Diagnosis.code when another workstation saved it meanwhile.

#include "modules/shared/baseforms/record_dialog.h"

class QToolButton;
class TkivButtonedEdit;
class TkivLabeledEdit;

class TfDiagnosis : public TfRecordDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kAddClassID = 80106101;

    explicit TfDiagnosis(QWidget *parent = nullptr, qint64 tag = 0);

    // The name of the saved diagnosis.
    QString m_sDiaName;

    TkivLabeledEdit *edtCode = nullptr;
    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;
    TkivButtonedEdit *bteType = nullptr;
    QToolButton *btnSigndeUnitDiagnosisAdd = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();
    // Adds a diagnosis class (code list 57) and selects it in the class lookup.
    void btnSigndeUnitDiagnosisAddClick();
};
