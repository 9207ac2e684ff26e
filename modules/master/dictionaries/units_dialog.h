#pragma once
// TfUnitsManager ("单位管理"): one measurement unit, a code of class 7 in t_bas_code_detail
// whose value is its unit type (a code of class 92): "0", "1", "2" units of commodities of
// that item type, "3" of fee items, "4" of all of them.
//
// A unit's type may change only while nothing uses the unit under its old type (to "4" it
// may always change). The save counts the uses first (refusal "类型已使用不可更改！", the
// old type put back) and then writes the change with "not exists" of a use in its where
// clause, checked by its affected rows, so a use added in between refuses it too. The code
// is proposed as the largest digits-only code of class 7 plus 1, checked for uniqueness on
// add only (the code is fixed on modify); the unique (class, code) key refuses a code
// another workstation saved meanwhile. After a save the host reloads its code cache.

#include "modules/master/dictionaries/dict_dialog.h"

class QLabel;
class TkivComboEdit;
class TkivLabeledEdit;

class TfUnitsManager : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kUnitClass = 7;
    static constexpr const char *kTypeInUse = "类型已使用不可更改！";

    explicit TfUnitsManager(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_code_detail"); }

    QLabel *lblGroup = nullptr;
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtOrderno = nullptr;
    TkivLabeledEdit *edtPinyin = nullptr, *edtWB = nullptr;
    TkivComboEdit *cbbType = nullptr;

    // The type the unit had when loaded (empty on add).
    QString m_sType;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock); true when written.
    bool FunSave();

    // Where-clause text that holds while unitCode has no use under unit type oldType
    // ("0" to "4"); empty for any other type. unitCode enters quoted.
    static QString NoUseCondition(const QString &oldType, const QString &unitCode);
    // The count of unitCode's uses under oldType, as column "count"; empty for another type.
    static QString UseCountSql(const QString &oldType, const QString &unitCode);

private:
    // The type-change guard before the checks: false (with its hint) when the save must stop.
    bool typeChangeAllowed();
    void putOldTypeBack();
    bool m_bTypeGuarded = false;
};
