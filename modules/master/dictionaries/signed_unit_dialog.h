#pragma once
// TfSigndeUnit ("签约单位"): one contracted unit of T_Bas_Signed_Unit with its contacts
// (T_Bas_Signed_Unit_linkman). Page "基本信息" holds the record and a first contact, written
// (flag "0") only when its name is filled; contact details without a name are refused with
// "已填写联系人信息必须要有联系人". Page "联系人列表" holds the grid SG of further contacts,
// each written with its own flag ("1" when empty); entering a cell of the last row adds a
// row. The bank account is grouped in fours while typed ("6222" shows "6222 "). A save
// writes the record and all its contacts in one transaction bound through the insertid key;
// a modify replaces every contact. The code is checked for uniqueness and the name asked
// about on add only.

#include "modules/master/dictionaries/dict_dialog.h"

class QTabWidget;
class TkivInputGrid;
class TkivLabeledEdit;

class TfSigndeUnit : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 6;
    static constexpr const char *kTable = "T_Bas_Signed_Unit";

    explicit TfSigndeUnit(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QLatin1String(kTable); }

    QTabWidget *pcMain = nullptr;
    QWidget *tsInfo = nullptr, *tsLinkman = nullptr;
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtScode = nullptr;
    TkivLabeledEdit *edtAddress = nullptr, *edtAccount = nullptr, *edtBank = nullptr;
    TkivLabeledEdit *edtEmail = nullptr, *edtOrderNo = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr, *edtWB = nullptr, *edtMemo = nullptr;
    TkivLabeledEdit *edtLinkName = nullptr, *edtLinkPhone = nullptr, *edtLinkJob = nullptr;
    TkivLabeledEdit *edtLinkMmo = nullptr;
    TkivInputGrid *SG = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    // The account text after an edit: a blank appended when the trimmed text is 4, 9, 14 or
    // 19 characters long.
    static QString GroupAccount(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};
