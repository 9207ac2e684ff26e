#pragma once
// TfPrivilegeView ("权限管理", menu id 80116000): the roles in use on the left; on the right,
// for the role of the current row, four tabs: function privileges (kind 0), report
// privileges (kinds 1 and 2), warehouses, each a check-box tree under a root node that
// carries nothing, and the role's operators with their business rights and scopes (code
// rows of classes 86, 87, 88, 90 and 108 named by the operator's staff code).
//
// A save replaces only what the tab shows: the kinds of its tree, the role's warehouses, or
// the shown operators' rows. Ticked and partly ticked nodes are stored, so every granted
// entry's parents are granted. Role 1 saved without "权限管理" is offered its repair (a
// second transaction). Operator codes are the class's next number + the row number, read
// before the transaction; when another workstation took one meanwhile the unique code
// refuses the save, which numbers again once. A role is deleted (state 1, privileges gone)
// in one transaction whose guarded update refuses role 1, system roles and a role any staff
// record names, however the window read it. Actions re-check their privilege when run.
//
// Call order: construct, show. Main thread only.

#include "framework/qel_form.h"
#include "modules/master/privilege_ids.h"

#include <QHash>

class QMenu;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivTabControl;
class TkivTreeView;
class TTreeNode;

class TfPrivilegeView : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kPrivilegeMenu;
    enum TTab { tabFunction = 0, tabReport = 1, tabWarehouse = 2, tabOperator = 3 };

    explicit TfPrivilegeView(QWidget *parent = nullptr);

    TkivInputGrid *SG = nullptr;  // roles
    TkivTabControl *TC = nullptr;
    TkivButtonedEdit *bteSearch = nullptr;
    TkivTreeView *TV = nullptr;
    QWidget *pnl1 = nullptr;
    TkivInputGrid *SG1 = nullptr; // operators of the role
    QMenu *pmSG1 = nullptr;
    QAction *N1 = nullptr;        // "列全部修改…"
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QToolButton *btnSave = nullptr, *btnRelative = nullptr, *btnExpand = nullptr;
    QToolButton *btnCollapse = nullptr, *btnHelp = nullptr, *btnClose = nullptr;

    // The tree's SQL of a tab (0-2).
    static QString TreeSql(int tab);
    // The role id of the grid's current row, empty when none.
    QString CurrentRoleId() const;

    void LoadRoles();
    // Tree (tabs 0-2) or operator grid of the current tab, then the role's checks.
    void TabChanged();
    // The current role's checks on the tree, or its operators on tab 3.
    void RoleClick();
    void act_SaveExecute();
    void act_AddExecute();
    void act_ModifyExecute();
    void act_DeleteExecute();
    void ac_relativeExecute();
    // Enter in the search box or F3: the next node whose name holds the text.
    void SearchTree();
    // Prepares the operator grid's popup for a cell: shown only on Report and PatView.
    void PrepareColumnMenu(int col, int row);
    // Copies the prepared column's name and number into every operator row.
    void N1Execute();

    // Whether either side holds unsaved ticks or cells.
    bool Changed() const;

    // The statements that store the tree's ticked and grey nodes for a role (tab 0-2);
    // adminLost is set when role 1 loses 80116000.
    static QStringList TreeSaveStatements(TkivTreeView *tree, int tab, qint64 roleId,
                                          bool &adminLost);
    // The operator rows' statements, codes numbered from next (class -> next number).
    static QStringList OperatorSaveStatements(TkivInputGrid *grid, const QHash<int, qint64> &next);

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    void clearMarks();
    bool saveOperators(qint64 roleId);
    QHash<int, qint64> nextCodes();
    QString m_menuField; // the column N1 copies
    int m_menuRow = -1;
    bool m_loadingTab = false;
};
