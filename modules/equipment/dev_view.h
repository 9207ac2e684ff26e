#pragma once
// TfDevView ("设备管理", privilege 81901000): the catalogue of equipment kinds (T_Dev_Master)
// on the module's list base, listed by the scene "fDevView", printed with the style code
// "fDevMasterViewPrint". Add and modify open the entry dialog TfDrive modally (Ctrl+N,
// Ctrl+E, a double click on a row); modify without a current row says "请选择设备".
// Main thread only.

#include "modules/equipment/eq_filter_base.h"

class TfDevView : public qel::equipment::TfEqFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = 81901000;
    static constexpr qint64 kAddID = 81901001, kModifyID = 81901002, kDisableID = 81901003;
    static constexpr qint64 kExportID = 81901004, kRefreshID = 81901005, kEnableID = 81901006;
    static constexpr qint64 kPrintID = 81901007, kShowColID = 81901008;

    explicit TfDevView(QWidget *parent = nullptr);

    void act_AddExecute();
    void act_ModifyExecute();
};
