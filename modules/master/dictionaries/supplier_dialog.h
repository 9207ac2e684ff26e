#pragma once
// TfSupplier ("供应商家"): one supplier of T_Bas_Suppliers with its contacts
// (T_Bas_Suppliers_linkman). Page "供应商信息" holds the record and the main contact (written
// with flag "1", even when every contact field is empty), page "联系人列表" the grid SG of
// further contacts (flag "0"; typing a name into the last row adds a row; popup "增加行",
// "删除行"). A save writes the record and all its contacts in one transaction, the contacts
// bound through the save's insertid key; a modify replaces every contact. The code must be
// unique: an existing one asks "编号【code】已存在！是否重新生成新编号？" (Yes proposes a new
// code, No marks "编号已存在"); the check runs also when grid rows carry the default mark.
//
// qel::master::NewContactGrid is the contact grid both contact dialogs use.

#include "modules/master/dictionaries/dict_dialog.h"

class QTabWidget;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;

namespace qel::master
{
// A contact grid on parent over the column dictionary dictName, editable, with the popup
// commands "增加行" and "删除行".
TkivInputGrid *NewContactGrid(TQelForm *form, QWidget *parent, const QString &dictName);
// Empties the contact grid to its two starting rows (its columns read on the first call).
void ClearContactGrid(TkivInputGrid *grid);
// The two pages of a contact dialog on its client panel: the record and the contact grid.
QTabWidget *NewRecordPages(QWidget *client, const QString &recordCaption, QWidget **record,
                           QWidget **contacts);
// One contact row's insert: parentColumn takes the parent's id expression (composed by
// SaveWithChildren, never typed), the values go in quoted.
QString ContactInsert(const QString &table, const QString &parentColumn, const QString &parentId,
                      const TColumnValues &values);
// The rows of the contact grid holding a name.
QList<int> NamedContactRows(TkivInputGrid *grid);
} // namespace qel::master

class TfSupplier : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;
    static constexpr const char *kTable = "T_Bas_Suppliers";

    explicit TfSupplier(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QLatin1String(kTable); }

    QTabWidget *pcMain = nullptr;
    QWidget *tsInfo = nullptr, *tsLinkman = nullptr;
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSCode = nullptr;
    TkivLabeledEdit *edtAddress = nullptr, *edtOrderNo = nullptr;
    TkivButtonedEdit *bteType = nullptr;
    TkivLabeledEdit *edtLinkName = nullptr;
    TkivComboEdit *cbbLinkSex = nullptr;
    TkivLabeledEdit *edtLinkPhone = nullptr, *edtLinkCellPhone = nullptr;
    TkivLabeledEdit *edtLinkEmail = nullptr, *edtLinklFax = nullptr, *edtLinkMemo = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr, *edtWB = nullptr;
    TkivInputGrid *SG = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();

    // Keeps only the first "1" of the grid's default marks; true when a row carried one.
    bool NormaliseDefaultMark();

private:
    bool m_sexFilled = false;
};
