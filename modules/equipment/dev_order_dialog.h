#pragma once
// The order dialog of an equipment order (turnover, repair or scrap); the kinds, the
// storage and the guard of every write are in dev_order_rules.h.

#include "framework/qel_form.h"
#include "modules/equipment/dev_order_rules.h"

class QToolBar;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;

// The order dialog of one kind, a host tab. initFm(1, "", privilege) starts a new order
// with a new number; initFm(2, number, privilege) modifies a saved one (turnover, scrap).
class TfDevOrder : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevOrder(qel::equipment::TOrderKind kind, QWidget *parent = nullptr);

    const qel::equipment::TOrderKindInfo &Kind() const { return m_info; }

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void initControl();
    void initAdd();
    bool initModify(const QString &sNumber);

    // New order in the dialog (asks first).
    void act_AddExecute();
    bool act_SaveExecute();
    // Asks about unsaved data first; answers whether the dialog closed.
    bool act_CloseExecute();
    // The audit of turnover and scrap; answers whether it wrote.
    bool ac_VerifyExecute();
    // "设备" (turnover): picks idle assets of the out department in bulk.
    void DevUseClick();
    // "调用" (turnover): picks the assets of earlier orders from the out department.
    void ac_CallExecute();
    // Shows a picker modally; unset: the shared modal showing. Tests drive the picker here.
    std::function<void(TQelForm *picker)> OnShowPicker;
    void addrowClick();
    void delrowClick();

    // True when the form has errors (cells and edits are marked).
    bool CheckFMErr();
    // The duplicate check: the first pair of lines with one asset code.
    bool devchk();
    bool Unsaved() const { return m_unsaved; }

    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnAdd = nullptr, *btnSave = nullptr, *btnac_Verify = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QToolButton *DevUse = nullptr; // turnover: "设备"
    QToolButton *Toolcall = nullptr; // turnover: "调用"
    QAction *ac_DevUse = nullptr;
    TkivLabeledEdit *edtnumber = nullptr;
    TkivButtonedEdit *btnoutdept = nullptr, *btnindept = nullptr; // turnover
    TkivButtonedEdit *btnrepairdept = nullptr;                    // repair
    TkivLabeledEdit *edtmemo = nullptr;                           // turnover, repair
    TkivLabeledEdit *edtreason = nullptr;                         // scrap
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    // Shows a picker made for the out department and takes what the user checked.
    void pickLines(TQelForm *picker, const QString &outDept, QString &checked,
                   const QString &unchecked, const bool &confirmed);
    void dropDown(QWidget *editor, int col, int row);
    void editChanged();
    void sgClick();
    void clearDeviceMarks();
    bool lineFilled(int row) const;
    QString saveInsert(int row, const QString &opter);
    bool auditChecks();
    void deptSelected(TkivButtonedEdit *edit);
    void deptNameChanged(TkivButtonedEdit *edit, const QString &error);
    void resetGrid();

    const qel::equipment::TOrderKindInfo &m_info;
    bool m_unsaved = false;
    bool m_ready = false;
    struct Remembered {
        QString value, text;
    };
    Remembered m_out, m_in, m_repairDept;
};
