#pragma once
// TfIhpBase: the base of the small inpatient edit dialogs (ward, bed, bed grade, the bed and
// nursing changes, discharge and recall, deposit, ...). A 600 x 500 dialog shown modally
// with its caption bar: the descendant's editors go on pnlClient; the bottom bar holds the
// record navigator, the continuous box "连续增加" (hidden unless the descendant shows it; its
// state is kept in the session's settings file, [InhParam] AddAlter), the save button
// (act_Save, Ctrl+S) and the close button. The status bar SB (hidden unless shown) has two
// panels: the form companion's hints and "Ctrl+S 保存, ESC 退出".
//
// Continuous modify: a list window creates the dialog, calls initAltBySG with its grid and
// the privilege id of its modify action and shows it modally when that answers true. The
// navigator then walks the grid's rows through GotoSGRow, which runs the descendant's reload
// action (ac_Reload) for the new current row; the descendant sets m_isNoErr false when a
// reload fails. After a save the descendant calls ContinueAfterSave().
//
// Creation as for TQelIhpFrom: the leaf class calls FormCreate() last in its constructor,
// after giving ac_Reload its handler (actions without one lose their shortcut there).

#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "modules/shared/baseforms/edit_dialog_frame.h"

class QCheckBox;
class TfrRecord;
class TkivBitBtn;
class TkivInputGrid;
class TkivStatusBar;

class TfIhpBase : public TQelIhpFrom, public TEditDialogParts
{
    Q_OBJECT
public:
    explicit TfIhpBase(QWidget *parent = nullptr, qint64 tag = 0);

    // The key of the record the dialog saved or chose, for the caller after it closed.
    QString m_sOnlyid;

    // Starts continuous modify over sg's rows from its current row; see the class comment.
    // Answers the no-error flag after the first reload.
    virtual bool initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID);
    // The navigator's record handler: Count becomes the grid's data-row count; Index is
    // clamped to 1..Count and becomes the grid's current row, then ac_Reload runs. False
    // without a bound grid or when the reload failed.
    bool GotoSGRow(int Index, int &Count);

    // The caller's grid during continuous modify, else null.
    TkivInputGrid *BoundGrid() const { return m_frame.Grid(); }

protected:
    // After a saved record: with the continuous box unchecked the dialog closes (modal
    // result 1) and the answer is false; checked, a continuous modify moves to the next row
    // of the caller's grid and the answer is true (an add re-initialises itself).
    bool ContinueAfterSave();
    // The usual reload action of a dialog kept by "id": initFm(2, the bound grid's current
    // "id", the privilege id), m_isNoErr its answer (false without a bound grid).
    void ReloadBoundRow();
    // The dialog's own caption followed by one mark ("【增加】", "【修改】"); a new mark
    // replaces the old one.
    void SetCaptionMark(const QString &mark);

    void showEvent(QShowEvent *e) override;

    QString m_sValue;

private:
    TEditDialogFrame m_frame;
};
