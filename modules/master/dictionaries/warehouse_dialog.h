#pragma once
// TfDrugWh ("仓库管理"): one warehouse of T_Bas_Drug_Warehouse. Its kind comes from
// m_sItemType, set before initFm (a reload from the list reads the row's own kind):
// "1" consumables ("卫材仓库", top class 2, no negative-stock box, type combo disabled), "2"
// materials ("物资仓库", top class 3, neither flag box, type combo disabled), anything else
// drugs ("药品仓库", top class 1, m_sItemType "0").
//
// The flags are stored inverted ("0" yes): lotnoflag for "支持批号/有效期/产地", negativeflag
// for "支持负库存"; ticking one unticks and disables the other. A warehouse holding stock
// opens with lot keeping locked. The class tree (checked and partly checked nodes go to
// classlist) may hold one top class only; the supplier grid's ticked rows go to
// supplierlist ("id," each). Classes a warehouse held when opened and still uses (template
// "fWarehouseClass") are ticked again with one message.
//
// A new warehouse and its grants to every role are one transaction: the grants find the new
// row by its unique code. The id of a new row is a key of the host.
//
// Quick adds: a class through the class dialog "TfCommoditiesClass" registered with the
// module's table (the button stays disabled until one is), a supplier through TfSupplier; both keep
// the earlier ticks. Searches: Enter in a search box (F3 in the tree or grid) finds the next match
// after the current one, wrapping.

#include "modules/master/dictionaries/dict_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TkivBitBtn;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivTreeView;

class TfDrugWh : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;
    static constexpr const char *kTable = "T_Bas_Drug_Warehouse";
    static constexpr const char *kTopClassRefused = "药品 卫材 物资 大类只能选一个";

    explicit TfDrugWh(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QLatin1String(kTable); }

    // The kind ("0", "1", "2") and its top commodity class ("1", "2", "3").
    QString m_sItemType = QStringLiteral("0");
    QString m_sType = QStringLiteral("1");
    // The kind's caption without the mode mark.
    QString KindCaption() const;

    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSCode = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr;
    QCheckBox *chkLotNo = nullptr, *chkNegative = nullptr;
    TkivComboEdit *cbeRecipeType = nullptr;
    QGroupBox *gbClass = nullptr, *gbSupplier = nullptr;
    TkivTreeView *TV = nullptr;
    TkivBitBtn *btnClassAdd = nullptr, *btnSupplierAdd = nullptr;
    TkivLabeledEdit *edtDrugClassSearch = nullptr, *edtSupplierSearch = nullptr;
    TkivInputGrid *SG = nullptr;
    QLabel *lblNotice = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    // The ids of the checked supplier rows, each followed by a comma.
    QString SupplierList() const;
    // True when two or more of the top classes 1, 2 and 3 are checked.
    bool TopClassesMixed() const;

    void btnClassAddClick();
    void btnSupplierAddClick();
    // The next class node / supplier row matching the search box (see the class comment).
    void SearchClass();
    void SearchSupplier();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyKind();
    void flagToggled(QCheckBox *box, QCheckBox *other);
    bool loadClasses();
    bool loadSuppliers();
    // Ticks again the classes held when opened that the warehouse still uses.
    void keepUsedClasses();

    QString m_sPinyin, m_sWb;
    QString m_sLoadedClassList;
    bool m_bStockLocked = false;
};
