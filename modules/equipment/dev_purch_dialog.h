#pragma once
// TfDevPurch ("购增信息"): registers or modifies one asset of T_Dev_Detail on two tabs,
// "基本信息" (code, kind, unit, machine code, purchase time, buyer, amount, way of purchase,
// keeping department and keeper, description, notes) and "附加信息" (production date,
// service life, origin, depreciation, net value, depreciation method, the seller's name,
// details and telephone).
//
// initFm(1, "", privilege) adds with the next code proposed (one above the largest
// all-digit code, 1 on an empty register); initFm(2, id, privilege) modifies that asset;
// initAltBySG(ledger grid, "", privilege) modifies the grid's current row and walks the
// rows. "复制" turns a loaded asset into a new one with the next code and every other value
// kept; "取消" goes back to the loaded asset. An add writes state 0 (idle); a modify keeps
// the asset's state. The amounts are written with two decimals (empty: 0.00). A kind name
// that the catalogue lacks is refused with its name; the keeper must be set. After a record
// is loaded for modify, a lookup text its list lacks is marked. A new department clears the
// keeper and limits the keeper list to its staff. The "+" buttons add a kind, unit, department,
// staff member or code item and select it. Main thread only.

#include "modules/equipment/privilege_ids.h"
#include "modules/shared/baseforms/record_dialog.h"

#include <functional>

class QPushButton;
class QTabWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivDateTimeEdit;
class TkivLabeledEdit;
class TkivMemo;

namespace qel::equipment
{
// The staff-record dialog comes from the shared library qelstaffdialog; QelEquipment hands
// its maker here when it is loaded. Without one the keeper's and buyer's "+" stay disabled.
using TStaffDialogMaker = std::function<TfInputBase *()>;
void SetStaffDialogMaker(TStaffDialogMaker maker);
} // namespace qel::equipment

class TfDevPurch : public TfRecordDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kDevNameAddID = qel::equipment::ids::kPurchNameQuickAdd;
    static constexpr qint64 kUnitAddID = qel::equipment::ids::kPurchUnitQuickAdd;
    static constexpr qint64 kDeptAddID = qel::equipment::ids::kPurchDeptQuickAdd;
    static constexpr qint64 kKeeperAddID = qel::equipment::ids::kPurchKeeperQuickAdd;
    static constexpr qint64 kPurchaserAddID = qel::equipment::ids::kPurchPurchaserQuickAdd;
    static constexpr qint64 kPurchaseWayAddID = qel::equipment::ids::kPurchWayQuickAdd;

    explicit TfDevPurch(QWidget *parent = nullptr, qint64 tag = 0);

    QTabWidget *PageControl1 = nullptr;
    // 基本信息
    TkivLabeledEdit *edtcode = nullptr, *edtmachinecode = nullptr, *edtcprice = nullptr;
    TkivLabeledEdit *edtdescribe = nullptr;
    TkivButtonedEdit *btnname = nullptr, *btnunit = nullptr, *btnpurchaser = nullptr;
    TkivButtonedEdit *btnpurchaseway = nullptr, *btndeptid = nullptr, *btnkeeperid = nullptr;
    TkivDateTimeEdit *dttpurchasetime = nullptr;
    TkivMemo *memo = nullptr;
    // 附加信息
    TkivDateTimeEdit *dttproducedate = nullptr;
    TkivLabeledEdit *edtmaxusemonths = nullptr, *edtproducearea = nullptr;
    TkivLabeledEdit *edtdepreciateamt = nullptr, *edtvalue = nullptr;
    TkivLabeledEdit *edtsellername = nullptr, *edtsellerInfo = nullptr, *edtsellertel = nullptr;
    TkivButtonedEdit *btndepreciateid = nullptr;
    // Quick adds and copy.
    QToolButton *btndevnameadd = nullptr, *btnunitadd = nullptr, *deptidadd = nullptr;
    QToolButton *btnkeeperidadd = nullptr, *btnpurchaseradd = nullptr;
    QToolButton *btnpurchasewayadd = nullptr, *btndepreciateidadd = nullptr;
    QPushButton *btncopy = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();
    // "复制" / "取消".
    void ac_EditExecute();
    // The next code: one above the largest all-digit code of the register.
    QString NextCode();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void checkLookupName(TkivButtonedEdit *edit, const QString &countSql, const QString &error);
    void deptSelected();
    void setKeeperList();
    void addCode(TkivButtonedEdit *edit, const QString &classId, const QString &className);
    void addRow(TfInputBase *dialog, TkivButtonedEdit *edit, const QString &listSql);
    void addStaff(TkivButtonedEdit *edit);

    bool m_loading = false;
    // Set once a record is loaded for modify: only then are typed lookup names checked.
    bool m_lookupsLoaded = false;
};
