#pragma once
// TfDrugDict ("药品字典"): adds, copies and modifies one drug (a commodity of item type 0)
// with its unit and price rows, its usage and its stock floors per warehouse, on four pages:
// "药品信息" (code, kind, type, form, units, prices, ...), "药品价格" (the unit grid SG),
// "辅助信息" (trade names, dosage, usage, frequency, licences, stock floors) and "附加信息"
// (the six drug grades).
//
// The unit grid's rows 1 and 2 mirror the general page (base unit, packing unit with the
// packing ratio's prices); further rows are units of their own. Prices are money values
// with four decimals, multiplied on the money type.
//
// A drug in use (template "DrugExist") opens with the packing ratio and both units locked
// when system parameter 83 is "1", and its unit price locked when 84 is "1"; a copy (the
// copy button or Ctrl+T) is a new drug and unlocks them. The save is one statement list of
// the commodity record (commodity_record.h) with its log lines, run as one transaction; the
// saved id is read back by the save's insertid key. Opened by TfDrugDictView. Main thread
// only.

#include "modules/master/dictionaries/dict_dialog.h"
#include "platform/vcl/currency.h"

class QCheckBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;

namespace qel::master::drug
{
// A price text read as money (0 when unreadable) and shown with four decimals, half up.
QString Price4(const QString &text);
// A unit price left by the user: above 100000 it becomes 0; four decimals.
QString UnitPriceLeft(const QString &text);
// The packing ratio as a whole number (0 when unreadable).
int RatioNumber(const QString &text);
// Leaf drug classes: no class in use names them as parent (NULL parents are no match).
QString LeafDrugClassSql();
// The search condition of the unit drop-down for typed text (a quoted literal, wildcards
// made literal).
QString UnitSearchCondition(const QString &typed);
} // namespace qel::master::drug

class TfDrugDict : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 20;
    // Digits of a packing ratio; the box takes more so that a longer ratio is refused, not cut.
    static constexpr int kRatioDigits = 4;
    static constexpr const char *kTable = "T_Bas_Commodities_Dict";

    explicit TfDrugDict(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QLatin1String(kTable); }

    QTabWidget *PC = nullptr;
    QWidget *ts1 = nullptr, *ts2 = nullptr, *ts3 = nullptr, *ts4 = nullptr;
    // 药品信息
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSpeccode = nullptr;
    TkivLabeledEdit *edtPackingratio = nullptr, *edtUprice = nullptr, *edtcprice = nullptr;
    TkivLabeledEdit *edtcprice2 = nullptr, *edtstockminnum = nullptr, *edtShelflifeno = nullptr;
    TkivLabeledEdit *edtScode = nullptr, *edtBasecode = nullptr, *edtProducearea = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr, *edtWB = nullptr;
    TkivMemo *kivMemo = nullptr;
    TkivButtonedEdit *BtnCommoditiesclass = nullptr, *BtnType = nullptr, *BtnForm = nullptr;
    TkivButtonedEdit *BtnFeeclass = nullptr, *BtnPackingunit = nullptr, *BtnBaseunit = nullptr;
    TkivButtonedEdit *BtnDrugclass = nullptr;
    QToolButton *btnEqual = nullptr, *btnUEqual = nullptr, *btnCopy = nullptr;
    QToolButton *BtnCommoditiesclassadd = nullptr, *BtnTypeadd = nullptr, *BtnFormadd = nullptr;
    QToolButton *BtnFeeclassadd = nullptr, *BtnPackingunitAdd = nullptr;
    QToolButton *BtnBaseunitadd = nullptr;
    // 药品价格
    TkivLabeledEdit *edtPriceCode = nullptr, *edtPriceName = nullptr;
    TkivLabeledEdit *edtPriceSpeccode = nullptr, *edtPricecommoditiesclass = nullptr;
    TkivInputGrid *SG = nullptr;
    QMenu *pmSG = nullptr;
    QAction *miAddRow = nullptr, *miDelRow = nullptr;
    // 辅助信息
    TkivInputGrid *SG2 = nullptr, *SG3 = nullptr;
    TkivLabeledEdit *edtDosage = nullptr, *edtjlxs = nullptr, *edtEBL = nullptr;
    TkivLabeledEdit *edtDQS = nullptr, *edtGMP = nullptr, *edtOther = nullptr;
    TkivLabeledEdit *edtApprovalno = nullptr, *edtPermitmentno = nullptr;
    TkivButtonedEdit *btnDosageunit = nullptr, *BtnWay = nullptr, *btnFootnote = nullptr;
    TkivButtonedEdit *BtnFrequency = nullptr;
    QToolButton *btnDosageunitadd = nullptr, *BtnFrequencyadd = nullptr;
    QToolButton *btnFootnoteadd = nullptr;
    QCheckBox *chkSkintestFlag = nullptr, *chkOtcflag = nullptr, *chkzzyflag = nullptr;
    QCheckBox *chkTx = nullptr;
    TkivComboEdit *cmbSoCode = nullptr;
    // 附加信息
    TkivButtonedEdit *btnkssdj = nullptr, *btnmzdj = nullptr, *btnsjdj = nullptr;
    TkivButtonedEdit *btnkjypcf = nullptr, *btngzypdj = nullptr, *btnkjypjl = nullptr;

    // As loaded: the packing ratio text and the unit price with four decimals.
    QString m_sPackingratio;
    QString m_sUprice;
    // Retail ÷ cost (system parameter 4), read when the dialog is shown.
    QString m_sCpriceRatio = QStringLiteral("1");
    // The current unit row may be deleted.
    bool m_delFlag = false;
    // The drug is used by stock or prescriptions ("DrugExist").
    bool m_bInUse = false;
    // Copy mode: add mode on a loaded drug.
    bool m_bCopy = false;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock); true when committed.
    bool act_SaveExecute();
    // Switches between modify and copy mode.
    void btnCopyClick();

    // ---- the unit grid ----
    // Rebuilds rows 1 (base unit) and 2 (packing unit) from the general page.
    void setSgValues();
    // With no row marked as the default price, row 1 is.
    void setDefState();
    // Further rows may repeat neither another row's unit nor its packing ratio.
    bool CheckUnit();
    // The drug's unit rows in the price view ("select count(unit) ..."); -1 when it failed.
    int CountPackNum(const QString &id);
    // Marks row as the default price (a double click does it).
    void SetDefaultRow(int row);
    // "增加行" and "删除行" (the latter only on a row whose flag is neither 0 nor 1).
    void AddUnitRow();
    void DeleteUnitRow();
    // Whether a cell of the unit grid may be edited (by grid column, leading column included).
    bool UnitCellEditable(int col, int row) const;
    // The unit drop-down's SQL for the typed text.
    QString setUnitSearch(const QString &typed) const;
    // After a cell edit on row (the grid's OnQelEditChange).
    void UnitRowEdited(int col, int row);
    // The popup of the unit grid for a mouse press on row: "删除行" shown only when allowed.
    void PrepareUnitMenu(int row);

    int UnitRowCount() const;

protected:
    // A double click on the unit grid marks the default price.
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Reads the price ratio (system parameter 4) each time the dialog is shown.
    void showEvent(QShowEvent *e) override;

private:
    TkivLabeledEdit *edit(QWidget *page, const char *name, const QString &caption, int maxLength,
                          const QRect &geometry);
    TkivButtonedEdit *lookup(QWidget *page, const char *name, const QString &caption,
                             const QRect &geometry);
    QToolButton *button(QWidget *page, const char *name, const QString &text,
                        const QRect &geometry, qint64 privilegeId);
    void buildUnitGrid();
    // Row's prices: ratio × the general page's unit and cost price. Out of the money type's
    // range: the prices are emptied, the user told, and false.
    bool setPackingPrices(int row, Currency ratio);
    void nameOrKindChanged();
    void wayChosen();
    void setFrequencySql();
    void setUnitsLocked(bool locked);
    void quickAddCode(TkivButtonedEdit *target, const QString &classId, const QString &caption);
    void quickAddUnit(TkivButtonedEdit *target);
    // The lent dialog of className opened for adding (initFm(1, value, privilege)), preset
    // before it shows; its new record is then selected in target.
    void quickAddRegistered(TkivButtonedEdit *target, const QString &className, qint64 privilege,
                            const QString &value,
                            const std::function<void(TfInputBase *)> &preset = {});
    void fillFloors();
    QString genCode();
    QString lookupText(TkivButtonedEdit *e) const;
    bool m_filling = false;
    QString m_sShownName;
    QString m_sNotes;
};
