#pragma once
// TfInputBase ("基础录入"): the base of the small add/modify dialogs of master data
// (departments, code items, diagnoses, signed units, arrears, cycle plans and the many
// dialogs of the master-data module). Its parts (TEditDialogFrame): the descendant's
// editors on pnlClient; the record navigator, the continuous box "连续增加" (checked; kept
// per workstation under [BasParam] AddAlter), save (act_Save, Ctrl+S) and close at the
// bottom; the status bar SB with the companion's hints in panel 0 and "Ctrl+S 保存, ESC
// 退出" in panel 1. Two extra actions for descendants: ac_DrugCopy ("复制", Ctrl+T) and
// ac_CancelCopy.
//
// Opening: initFm(1, ...) adds, initFm(2, key, ...) modifies (the descendant's), or, from
// a list window, initAltBySG(grid, value, privilege id) modifies the grid's current row
// and walks its rows with the navigator (each move runs ac_Reload, whose handler reloads
// the editors from BoundGrid()'s current row and clears m_isNoErr when that fails). After
// the modal showing the caller reads m_isOK and m_sOnlyid (the saved row's key).
//
// Creation: the leaf class builds its editors in its constructor, gives its actions their
// handlers (ac_Reload among them), then calls FormCreate() once, last. Pointer members start
// as nullptr: the base form filters the application's events from its construction on.
// Main thread only.

#include "framework/qel_form.h"
#include "modules/shared/baseforms/edit_dialog_frame.h"

class QCheckBox;
class QTabWidget;
class QToolButton;
class TfrRecord;
class TkivBitBtn;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;

class TfInputBase : public TQelForm, public TEditDialogParts
{
    Q_OBJECT
public:
    explicit TfInputBase(QWidget *parent = nullptr, qint64 tag = 0);

    // The key of a newly saved row, for the caller.
    QString m_sOnlyid;

    TQelAction *ac_DrugCopy = nullptr;
    TQelAction *ac_CancelCopy = nullptr;

    // Modify from a list: remembers the grid, the value and the privilege id, binds the
    // navigator to the grid's rows from its current row (the first reload runs at once) and
    // makes the box "连续修改", checked. Answers m_isNoErr after that reload.
    virtual bool initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID);
    // The navigator's move (TEditDialogFrame::GotoRow).
    bool GotoSGRow(int Index, int &Count);
    TkivInputGrid *BoundGrid() const { return m_frame.Grid(); }
    QString m_sValue;

    // Binds a lookup edit to the codes of one class of t_bas_code_detail: the edit's input
    // tag becomes qelTag, one hidden drop-down column, no title row. Only a tag that is a
    // whole number binds the lookup SQL (ordered by name length, then name; with isSearch
    // the typed text filters name, pinyin and wubi); any other tag leaves the edit without
    // SQL. A basic parameter of the session named by the tag presets value and text.
    void setBEdit(TkivButtonedEdit *edt, const QString &qelTag, bool isSearch);

    // The caption the dialog was created with (m_fmCaption).
    QString BaseCaption() const { return m_frame.BaseCaption(); }

protected:
    // The creation step; see the class comment.
    void FormCreate();
    // After a saved record (TEditDialogFrame::ContinueAfterSave).
    bool ContinueAfterSave() { return m_frame.ContinueAfterSave(); }
    // Base caption + mark ("【增加】", "【修改】").
    void SetCaptionMark(const QString &mark) { m_frame.SetCaptionMark(mark); }
    // The dialogs' background picture "Images\fm_BackBMP.png" behind the editors, when the
    // host has one.
    void LoadBackground();
    // An editor of the dialog on pnlClient: a labelled edit with its caption on the left
    // (maxLength 0: no limit), or a lookup edit; Loaded() is called for both.
    TkivLabeledEdit *NewEdit(const char *name, const QString &caption, int maxLength,
                             const QRect &geometry);
    TkivButtonedEdit *NewLookup(const char *name, const QString &caption, const QRect &geometry);
    // The same on another parent (a tab page or a group inside pnlClient).
    static TkivLabeledEdit *NewEditOn(QWidget *parent, const char *name, const QString &caption,
                                      int maxLength, const QRect &geometry);
    static TkivButtonedEdit *NewLookupOn(QWidget *parent, const char *name, const QString &caption,
                                         const QRect &geometry);
    // A page control filling pnlClient, and a page added to it.
    QTabWidget *NewPages();
    static QWidget *NewPage(QTabWidget *pages, const char *name, const QString &caption);
    // A small button beside an editor ("+", "=", "复制"); a privilege id other than 0
    // becomes its right.
    static QToolButton *NewButtonOn(QWidget *parent, const char *name, const QString &text,
                                    const QRect &geometry, qint64 privilegeId = 0);

    void showEvent(QShowEvent *e) override;

private:
    TEditDialogFrame m_frame;
};
