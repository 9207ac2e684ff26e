#pragma once
// The edit dialogs of consumables (TfConsumable, "卫材字典", item type 1) and materials
// (TfCommoditiesDict, "物资字典", item type 2): one row of T_Bas_Commodities_Dict with exactly
// two price rows in T_Bas_Drug_Price. A consumable has a base unit, a packing unit and its
// packing number (the second price row is the packing unit's, prices multiplied); a material
// has only a base unit, and both its rows are on it at ratio 1. The hidden fee class of a
// new consumable is the first fee class in use.
//
// The save goes through the commodity record (commodity_record.h): the record and its two
// prices are one transaction bound by the save's insertid key, so an add never leaves a
// commodity without prices and a modify keeps the old prices when the new ones fail; the new
// id is read back by that key. A consumable with stock (template "DrugExist") keeps its
// units and packing number. Copy (Ctrl+T, the copy button) turns a loaded record into a new
// one with a new code. Opened from TfConsumableView and TfCommoditiesDictView.

#include "modules/master/dictionaries/dict_dialog.h"
#include "platform/vcl/currency.h"

class QLabel;
class QToolButton;
class TkivButtonedEdit;
class TkivLabeledEdit;

class TfGoodsDictDialog : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 15;
    // Characters of a packing number; the box takes more so that a longer one is refused, not
    // cut.
    static constexpr int kRatioLength = 6;
    static constexpr const char *kModifyScene = "fBasCommoditiesDictView";

    QString TableName() const override { return QStringLiteral("T_Bas_Commodities_Dict"); }
    bool IsMaterial() const { return m_bMaterial; }

    QLabel *lblGroup = nullptr, *lblGroup2 = nullptr;
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtPinYin = nullptr,
                    *edtWB = nullptr, *edtSpeccode = nullptr, *edtCprice = nullptr,
                    *edtUprice = nullptr, *edtScode = nullptr, *edtProducearea = nullptr,
                    *mmoMemo = nullptr, *edtstockminnum = nullptr;
    TkivButtonedEdit *BtnCommoditiesClass = nullptr, *BtnBaseunit = nullptr;
    QToolButton *btnClassAdd = nullptr, *btnBaseunitAdd = nullptr, *btnCopy = nullptr;
    // Consumables only (null for materials).
    TkivButtonedEdit *BtnPackingunit = nullptr, *BtnFeeclass = nullptr;
    TkivLabeledEdit *edtPackingratio = nullptr, *edtBasecode = nullptr,
                    *edtShelflifeno = nullptr;
    QToolButton *btnPackingunitAdd = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (Ctrl+S, under its lock); true when written.
    bool act_SaveExecute();
    // Copy mode on and off (the copy button, Ctrl+T).
    void btnCopyClick();

    // A price edit left: above limit it becomes 0; four decimals; no number gives 0.0000.
    // An empty text stays empty, so the required mark still means something.
    static QString PriceLeft(const QString &text, Currency limit);
    Currency PriceLimit() const;

protected:
    TfGoodsDictDialog(bool material, QWidget *parent, qint64 tag);

private:
    QToolButton *plusButton(const char *name, const QRect &geometry, qint64 privilegeId);
    void bindUnitLookup(TkivButtonedEdit *e);
    void selectFirst(TkivButtonedEdit *e);
    void classAddClick();
    void unitAddClick(TkivButtonedEdit *target);
    // The in-use lock of a consumable: units and packing number fixed while it has stock.
    void lockUnits(bool locked);

    bool m_bMaterial = false;
    bool m_bCopy = false;
};

class TfConsumable : public TfGoodsDictDialog
{
    Q_OBJECT
public:
    explicit TfConsumable(QWidget *parent = nullptr, qint64 tag = 0);
};

class TfCommoditiesDict : public TfGoodsDictDialog
{
    Q_OBJECT
public:
    explicit TfCommoditiesDict(QWidget *parent = nullptr, qint64 tag = 0);
};
