#pragma once
// TEditDialogFrame: what every small add/modify dialog of the module windows is made of,
// whichever form base it sits on (the master-data dialogs' TfInputBase, the inpatient
// dialogs' TfIhpBase). It lays the dialog out on the form:
//   pnlClient  the descendant's editors;
//   pnlBottom  the record navigator frRecord1, the continuous box chkSeries ("连续增加"),
//              the save button (the form's act_Save) and the close button (act_Close);
//   SB         a status bar of two panels: companion hints and "Ctrl+S 保存, ESC 退出".
// The continuous box is remembered per workstation under "AddAlter" of an INI section of
// the session's settings file that the dialog base names.
//
// Continuous modify: BindGrid binds the navigator to a caller's list grid; every move
// makes the wanted row the grid's current row and runs the form's ac_Reload, whose handler
// reloads the editors from that row and clears the form's m_isNoErr when it fails.
//
// The frame is owned by the dialog base (a plain member); its widgets are the form's
// children. Main thread only.

#include <QPointer>
#include <QString>

class QCheckBox;
class QWidget;
class TfrRecord;
class TkivBitBtn;
class TkivInputGrid;
class TkivStatusBar;
class TQelForm;

// The parts, as members of the dialog base (which derives from this too).
struct TEditDialogParts {
    QWidget *pnlClient = nullptr;
    QWidget *pnlBottom = nullptr;
    TfrRecord *frRecord1 = nullptr;
    QCheckBox *chkSeries = nullptr;
    TkivBitBtn *btnSave = nullptr;
    TkivBitBtn *btnClose = nullptr;
    TkivStatusBar *SB = nullptr;
};

class TEditDialogFrame
{
public:
    // Builds the parts into form (which gets a vertical layout) and binds the buttons and
    // the continuous box; iniSection is where "AddAlter" is kept. parts outlives the frame.
    TEditDialogFrame(TQelForm *form, TEditDialogParts &parts, const QString &iniSection);

    // The form's first showing: panel widths 434 and 400, the key hint in panel 1, and the
    // continuous box from "AddAlter" (default "1"): "1" checks it, "0" unchecks it, any
    // other value leaves it as it is.
    void Shown();
    // Companion hints go to panel 0 behind two blanks.
    void ShowHint(const QString &sHint);

    // Binds the navigator to sg's rows from its current row (runs the first reload at
    // once); the box then reads "连续修改" and is checked. A null grid unbinds.
    void BindGrid(TkivInputGrid *sg);
    TkivInputGrid *Grid() const;
    // The navigator's move: Count becomes the grid's last data row (its used row count
    // minus the title row); Index is clamped to 1..Count and becomes the current row, then
    // the form's ac_Reload runs. The form's m_isNoErr is the answer; false without a grid.
    bool GotoRow(int Index, int &Count);

    // After a saved record: with the box unchecked the dialog closes (modal result 1) and
    // the answer is false; checked, a bound grid's navigator moves to the next row and the
    // answer is true (an add then prepares the next entry itself).
    bool ContinueAfterSave();

    // The dialog's caption as it was first set, for the 【增加】/【修改】 titles.
    QString BaseCaption() const;
    // The base caption followed by one mark; a new mark replaces the old one.
    void SetCaptionMark(const QString &mark);

private:
    TQelForm *m_form;
    TEditDialogParts &m_parts;
    QString m_section;
    mutable QString m_caption;
    QPointer<TkivInputGrid> m_sg;
};
