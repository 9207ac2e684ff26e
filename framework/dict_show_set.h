#pragma once
// The two "显示设置" dialogs of grid columns.
//
// TfDictShowSet edits a data dictionary's columns (caption, width, alignment, order, state)
// for every user: saving updates t_sys_DataDict in one transaction and tells the host
// (form message 12); windows see the change when they are opened again. Its full mode (the
// dictionary tree, the category and description, the system and edit states, "保存为默认值")
// needs the session INI value "DictShowSet" of section "user" to match the site's access
// value (LocalParam "DictShowSetCode", default "4172906538").
//
// TfSetSGDictByApp stores a personal column layout of one application scene: the scene's
// own title gives the system columns, the override under prefix + scene + "_Title" in
// t_sys_appDetail_Def the user's; saving replaces that override.
//
// Both are made per use, shown modally and freed by ShowDictShowSet / ShowSetSGDictByApp.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/text/qel_resolve.h"
#include "framework/qel_form.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// State and alignment names as the grids show them.
QString DictStateName(int state);
QString DictAlignName(int align);
// "左对齐" 0, "右对齐" 1, anything else 2.
int DictAlignCode(const QString &name);

class TfDictShowSet : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDictShowSet(QWidget *parent = nullptr);

    TQelAction *ac_Top, *ac_Bottom, *ac_Restore;
    TkivInputGrid *SG;
    QMenu *pmSG;
    QLineEdit *edtTName, *edtExplain;
    QCheckBox *chkDef, *chkHide;
    QWidget *fdLeft;
    QTreeWidget *tvDict;
    QLineEdit *edtSearch;
    QPushButton *btnNext;
    QStatusBar *sbMain;
    QLabel *sbPanel1;

    bool m_isFullMode = false;

    // The dictionary to edit (always True).
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Loads the grid again; an empty name keeps the current dictionary.
    void InitSG(const QString &sDisplayName = QString());
    // Loads the tree of all dictionaries.
    void InitTree();
    // Selects the next tree node whose text contains the search text (any case).
    void SearchNext();
    // Moves a data row to another data row and renumbers f_ShowOrder 1, 2, 3 ... in grid
    // order; false when either row is outside the data rows.
    bool MoveDataRow(int fromRow, int toRow);
    int LastDataRow() const;
    // The statements a save runs (empty: nothing to save, error shown).
    TStringList SaveStatements();
    void act_SaveExecute(QObject *Sender);
    void ac_RestoreExecute(QObject *Sender);
    // The state drop-down's rows for the present mode.
    QString StateListSQL() const;
    // Whether the site's access value opens the full mode.
    static bool FullModeAllowed();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void openRows(const QString &sql);
    void treeItemChosen(QTreeWidgetItem *item);
    bool m_shown = false;
};

// Opens the display settings of a dictionary for a grid; nothing without a name or grid.
void ShowDictShowSet(TkivInputGrid *grid, const QString &sDisplayName, TQelForm *form);

class TfSetSGDictByApp : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int RowLimit = 200;

    explicit TfSetSGDictByApp(QWidget *parent = nullptr);

    TQelAction *ac_Top, *ac_Bottom, *ac_Restore;
    TkivInputGrid *SG;
    QPointer<TkivInputGrid> m_gDict;
    QString AppEnvName;
    QString FsPrefix;
    QString m_sSYSTitle;
    TQelResolve m_uQelResolve;

    // False when the grid's scene has no title.
    bool InitSG(TkivInputGrid *g, const QString &ShowName, const QString &sPrefix);
    // Reads a title's records into the grid (system columns or the user's settings).
    void LoadTitle(const QString &title, bool isSystem);
    // Drops rows without a field or with a system state of 0 or less; clears user captions
    // equal to the system's.
    void TidyRows();
    // Orders the rows by their seqno, numerically.
    void OrderRows();
    bool MoveDataRow(int fromRow, int toRow);
    int LastDataRow() const;
    // The layout records of the grid, one per field row, in grid order; empty when no
    // column is shown.
    QString LayoutRecords() const;
    QString OverrideKey() const;
    void act_SaveExecute(QObject *Sender);
    void ac_RestoreExecute(QObject *Sender);
};

// Opens the per-user layout of a grid's scene; False only without a grid.
bool ShowSetSGDictByApp(TkivInputGrid *grid, const QString &ShowName, const QString &sPrefix);
