#pragma once
// TfFilterBase ("表格查询", tag 80100000): the base of the paged dictionary lists
// (departments, fee classes, suppliers, diagnoses, patients, member cards, code lists, ...).
// It lists one table's rows in the grid SG, filtered by the search box bteSearch (after a
// 500 ms pause in typing, or Enter) and by the state tabs TC ("在用" state 0, "停用" state
// 1), paged by the hidden paging frame frSetPage1 through the status bar's navigation
// buttons or Ctrl+Home / Ctrl+PgUp / Ctrl+PgDn / Ctrl+End; and it disables and enables
// rows, exports the grid, opens the column settings and prints.
//
// A descendant names, in its constructor or before the first showing:
//   s_AppEnvName    the table whose "state" disable and enable switch, and the grid's
//                   data dictionary (s_AppEnvDict when that is set);
//   m_sInitAppName  the scene whose template "sg" lists the rows: it gets "state" (the tab),
//                   "condition" (the search text, a typed value: quoted, LIKE-escaped where
//                   it stands in a pattern), the descendant's extra conditions, "PageNumber",
//                   "PageSize" and "isCount": "0" answers the page's rows (at least id and
//                   name), "1" one row with the column "count";
//   m_sPrintAppName the application code of its print styles (none: printing does nothing);
// and, for extra filters, overrides SetCondition to fill m_ConditionSeq through
// AddCondition: bare SQL the code composes (type 2, lexically whole), typed values inside
// it only as quoted literals (SqlQuoted) or parsed numbers.
//
// Disable and enable set the state whatever it was (idempotent); the row id enters the
// statement as an integer and the operation log is written only when the update worked. A
// descendant whose disable has a condition (a department still in use, ...) checks it in its
// own handler and adds its own guard.
//
// Creation as for the other bases: the leaf class builds what it adds, then calls
// FormCreate() once, last. Main thread only.

#include "core/sql/res_sql.h"
#include "framework/qel_form.h"

#include <QList>
#include <QPair>

class QToolBar;
class QToolButton;
class TfrSetPage;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

namespace qel::baseforms
{
// A list window's search box: caption "检索：" on its left, the hint as placeholder and
// tooltip, no drop-down of its own (the owner searches on its pause or button).
void SetUpSearchEdit(TkivButtonedEdit *edit, const QString &hint);
} // namespace qel::baseforms

class TfFilterBase : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = 80100000;

    explicit TfFilterBase(QWidget *parent = nullptr, qint64 tag = kFormTag);

    // ---- configuration (see the class comment) ----
    TqelDataSeq m_ConditionSeq;
    QString s_AppEnvName;
    QString s_AppEnvDict;
    QString m_sInitAppName;
    QString m_sPrintAppName;
    // The remembered grid cell (set by a click), and the cell a refresh returns to.
    int m_iRow = 0, m_iCol = 0;
    int iRow = 0, iCol = 0;
    // Not 0: a grid click does not update the status bar.
    int m_SGClickShow = 0;
    // False: disable and enable without a row say nothing.
    bool m_bHintNoRow = true;
    // Composed SQL (no typed text) the state switch puts before the id, for a table that
    // holds other rows than the list's: "classid=7 and " keeps the units' switch on units.
    QString m_sStateCondition;

    // ---- controls ----
    QWidget *kivPanel1 = nullptr;
    TkivButtonedEdit *bteSearch = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolButton *btnstate = nullptr; // act_Disable on "在用", act_Enable on "停用"
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;
    TfrSetPage *frSetPage1 = nullptr;
    TQelAction *ac_Dimission = nullptr; // "离职" (Ctrl+L), for descendants

    // The descendant's extra parameters, filled before every query and print; the base
    // empties the sequence.
    virtual void SetCondition();
    // One extra parameter of composed SQL (type 2); see the class comment.
    void AddCondition(const QString &sName, const QString &sComposedSql);

    // The list query: the page into the grid, then the count into the paging frame (status
    // panel 3). False when nothing was listed (no scene, no template, a failed query). A
    // descendant may defer it (the tree list base throttles it); RunListQuery is the body.
    virtual bool bteSearchQelDelayChange();
    bool RunListQuery();
    // Parameters a descendant adds to every list query and print after SetCondition's, as
    // name and typed value (quoted where they stand); the base adds none.
    virtual QList<QPair<QString, QString>> ListValueParams() const { return {}; }
    // Re-queries and returns to the remembered cell (a deferring descendant returns to it
    // when its query has run).
    virtual void SetSelectedRow();

    void act_DisableExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);
    void act_RefreshExecute(QObject *Sender);
    void ac_ShowColExecute(QObject *Sender);
    void ac_ExportExecute(QObject *Sender);
    // Print type: 0 design, 1 preview, 2 print.
    void PrintList(int iType);

protected:
    // The creation step; see the class comment.
    void FormCreate();

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool FormKeyDown(QKeyEvent *e) override;

    // Focuses the grid on iRow/iCol (clamped to the rows listed).
    void GoToRememberedCell();

    // Grid and tab handlers (a click also runs after every query).
    virtual void SGClick();
    void TCChange();

private:
    // Disable (state 1) or enable (state 0) the selected row.
    void setRowState(TQelAction *action, int state);
    int stateTab() const;

    bool m_shown = false;
};
