#pragma once
// TfDevPurchView ("设备购增", privilege 81902000): the asset ledger (T_Dev_Detail) on the
// module's list base, listed by the scene "fDevPurchView" a page at a time, filtered by the
// state lookup (the named lookup "btnstate", 5 "全部" for every state), the keeping
// department (the named lookup "deptid", empty "全部科室" for all) and the search text;
// printed with the style code "fDevPurchViewPrint". It has no state tabs and no disable or
// enable: an asset's state is moved by the orders and by the state menu.
//
// Add and modify open TfDevPurch modally (Ctrl+N, Ctrl+E, a double click on a row; modify
// without a row says "请选择设备"). The state menu (the grid's context menu) is offered on
// rows shown as "空闲" or "占用" only: "占用" sets an idle asset occupied, "空闲" an occupied
// one idle, each by one statement that carries the state it starts from, so an asset that
// another client moved meanwhile is left alone with "数据有变动请刷新后再试". The list re-runs
// after each. Main thread only.

#include "modules/equipment/eq_filter_base.h"
#include "modules/equipment/privilege_ids.h"

class QAction;
class QMenu;

class TfDevPurchView : public qel::equipment::TfEqFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::equipment::ids::kPurchMenu;
    static constexpr qint64 kAddID = qel::equipment::ids::kPurchAdd;
    static constexpr qint64 kModifyID = qel::equipment::ids::kPurchModify;
    static constexpr qint64 kExportID = qel::equipment::ids::kPurchExport;
    static constexpr qint64 kPrintID = qel::equipment::ids::kPurchPrint;
    static constexpr qint64 kRefreshID = qel::equipment::ids::kPurchRefresh;
    static constexpr qint64 kShowColID = qel::equipment::ids::kPurchShowCol;

    explicit TfDevPurchView(QWidget *parent = nullptr);

    TkivButtonedEdit *btnDevState = nullptr; // "状态："
    TkivButtonedEdit *btedept = nullptr;     // "保管科室："
    QMenu *statechange = nullptr;
    QAction *Nfree = nullptr;    // "空闲"
    QAction *N2occupy = nullptr; // "占用"

    // Whether the current row offers the state menu.
    bool StateMenuOffered() const { return m_stateMenu; }

    void act_AddExecute();
    void act_ModifyExecute();
    void N2occupyClick();
    void NfreeClick();

    void SetCondition() override;

protected:
    void SGClick() override;
    void showEvent(QShowEvent *e) override;

private:
    // Moves the current row from the state shown as `from` to the state `to`.
    void changeState(const QString &from, int fromState, int toState);
    void filterChanged();

    bool m_stateMenu = false;
    bool m_bound = false;
};
