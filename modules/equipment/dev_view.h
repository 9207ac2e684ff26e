#pragma once
// TfDevView ("设备管理", privilege 81901000): the catalogue of equipment kinds (T_Dev_Master)
// on the module's list base, listed by the scene "fDevView", printed with the style code
// "fDevMasterViewPrint". Add and modify open the entry dialog TfDrive modally (Ctrl+N,
// Ctrl+E, a double click on a row); modify without a current row says "请选择设备".
// Main thread only.

#include "modules/equipment/eq_filter_base.h"
#include "modules/equipment/privilege_ids.h"

class TfDevView : public qel::equipment::TfEqFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::equipment::ids::kDevMenu;
    static constexpr qint64 kAddID = qel::equipment::ids::kDevAdd;
    static constexpr qint64 kModifyID = qel::equipment::ids::kDevModify;
    static constexpr qint64 kDisableID = qel::equipment::ids::kDevDisable;
    static constexpr qint64 kExportID = qel::equipment::ids::kDevExport;
    static constexpr qint64 kRefreshID = qel::equipment::ids::kDevRefresh;
    static constexpr qint64 kEnableID = qel::equipment::ids::kDevEnable;
    static constexpr qint64 kPrintID = qel::equipment::ids::kDevPrint;
    static constexpr qint64 kShowColID = qel::equipment::ids::kDevShowCol;

    explicit TfDevView(QWidget *parent = nullptr);

    void act_AddExecute();
    void act_ModifyExecute();
};
