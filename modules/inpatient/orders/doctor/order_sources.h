#pragma once
#include "modules/inpatient/privilege_ids.h"
// Where the doctor's orders come from besides typing: the favourites tree ("协定/收藏",
// T_Bas_Sf_Recipe, with the agreed prescriptions under the root 201), the history tree
// ("操作历史", P_Ihp_DocVHstry), agreed prescriptions chosen in their window, outpatient
// prescriptions (TfPrescriptionCalls), and the reverse: the current orders stored as a new
// agreed prescription through temporary rows of t_cli_xd_recipe_detail.
//
// TDocOrderSources is made by the workstation the first time an order page shows, after
// its entry (a child of the window); it builds the two pages of the right-hand folder, the
// favourites' context menu and the move panel popTV, adds its items to the order grids' menu
// and follows the page switch itself (pageShown). Every source ends in the same appending
// steps (AppendOrderRows).
//
// Typed text and ids enter SQL through the quoting functions; deleting, renaming and moving
// a favourite or class touches only the operator's own rows. Main thread only.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;
class TfIhpDocView;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivRadioGroup;
class TkivTreeView;
class TTreeNode;

namespace qel::inpatient
{

// ---- rules without widgets ----

// The favourites' branch roots shown on an order page ("101,102,103" on the simple page),
// empty on the other pages.
QString CollectRootsForPage(int page);
// The root a favourite of an order row is filed under: line type "1" gives "103"; a drug
// "102" (herbal, prescription type "0") or "101" (type "1"); empty otherwise.
QString CollectRootForRow(const QString &lineType, const QString &drugType);

// The node fields the menu and the loads read.
struct CollectNode {
    QString id, pid, rootid, classType, name, groupno, itemid, type, memo;
    bool topNode() const { return pid.isEmpty() || pid == QLatin1String("0"); }
    // A favourite: ids set and not a class (a missing class type counts as a class).
    bool favourite() const;
};
CollectNode CollectNodeOf(const TkivTreeView *tree, const TTreeNode *node);

// What the favourites' context menu offers for a node.
struct CollectMenuState {
    bool deleteCollect = false, deleteClass = false, editClass = false, addClass = false;
    bool move = false, firstSeparator = false, secondSeparator = false;
};
CollectMenuState CollectMenuFor(const CollectNode &n);

// The description of a favourite: "名称:" and "规格:" from its name, then its memo or
// "【字典里暂无此说明】"; empty for anything else.
QString CollectDescription(const CollectNode &n);

// The history call: "P_Ihp_DocVHstry 'count',order,kind,'operator',searchType,'text'" with
// count and search type parsed (10 and 2 when they are not numbers) and the text quoted.
QString HistoryProcSql(const QString &count, int order, int kind, const QString &operatorId,
                       const QString &searchType, const QString &text);

// A problem row of a prescription pre-check.
struct RecipeProblem {
    QString name, state, drugType;
};
// The question before loading a prescription with problem rows; empty when there are none.
QString RecipeProblemMessage(const QList<RecipeProblem> &rows, const QString &wstName,
                             const QString &cstName);

// A row is kept by the appending steps when it holds an item or an entrust text.
bool OrderRowKept(const TkivInputGrid *grid, int row);

// ---- the modal input box of a multiplier ----
class TInputQueryDialog : public QDialog
{
    Q_OBJECT
public:
    TInputQueryDialog(QWidget *parent, const QString &caption, const QString &prompt,
                      const QString &value, bool editable);
    QLineEdit *edit = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};
// True and the new value on "确定".
bool InputQueryEx(QWidget *parent, const QString &caption, const QString &prompt, QString &value,
                  bool editable);

// ---- the window's binding ----
class TDocOrderSources : public QObject
{
    Q_OBJECT
public:
    explicit TDocOrderSources(TfIhpDocView *view);

    // Favourites page.
    TkivRadioGroup *rgpRange = nullptr; // 个人, 科室, 全院
    TkivButtonedEdit *bteDrugSearch = nullptr;
    TkivTreeView *TVCollect = nullptr;
    QMenu *pmCollect = nullptr;
    QAction *act_DeleteColect = nullptr, *act_DeleteClass = nullptr, *act_EditClass = nullptr;
    QAction *act_AddClass = nullptr, *act_MoveClass = nullptr;
    QAction *sepFirst = nullptr, *sepSecond = nullptr;
    QWidget *popTV = nullptr;
    TkivTreeView *TVCollectClass = nullptr;
    QPushButton *btnMoveOK = nullptr, *btnMoveCancel = nullptr;
    // History page.
    TkivButtonedEdit *btnDrugHstry = nullptr;
    TkivTreeView *TVPickHsty = nullptr;
    QTextEdit *rdtMemo = nullptr;
    // Items of the order grids' menu.
    QAction *NAddToSelf = nullptr, *NTreaty = nullptr, *ac_Ihp_Treaty = nullptr;
    QAction *act_Ihp_CallMzRecipe = nullptr;

    static constexpr qint64 kCallMzRecipeID = qel::inpatient::ids::kDoctorCallOutpatient;

    // An order page came to the front: the history of its kind, the favourites of its branch.
    void pageShown(int page);
    bool loadCollectTree();
    bool loadPickHistory();
    void selectCollectNode(TTreeNode *node);
    // Enables the menu's items for the selected node (before the user's rights).
    void prepareCollectMenu();

    void addClass();
    void deleteClass();
    void deleteCollect();
    void editClass();
    void moveClass();
    // "确定" of popTV (or a double click on a target).
    void confirmMove();
    // "加入常用收藏" on the current row of the page's grid.
    void addToSelf();

    // Double clicks: answers whether rows were loaded.
    bool loadFavourite(TTreeNode *node);
    bool addPickedItem(TTreeNode *node);
    bool callRecipe(const QString &recipeId, const QString &detailIds, const QString &appCode,
                    const QString &multiplier);
    bool loadRecipeToSG(const QString &recipeId, const QString &detailIds, const QString &appCode,
                        bool patTypeFlag, int kind, const QString &multiplier);
    void callTreaty();
    void callMzRecipe();
    // "存为协定处方"; the temporary rows are gone afterwards whatever happened.
    void saveAsTreaty();
    // The temporary prescription id of the last "存为协定处方" (tests look for its rows).
    QString m_sTmpRecipeID;

    // The appending steps into grid of kind (-1 simple, 0 herbal, 1 western, 2 others):
    // answers the first new row, or 0 when the SQL gave nothing (the grid unchanged then).
    int AppendOrderRows(TkivInputGrid *grid, const QString &sql, int kind);

private:
    TfIhpDocView *m_view;
    QString patientType() const;
    TkivInputGrid *gridOfKind(int kind) const;
    bool advanced() const;
    void tidyRows(TkivInputGrid *grid);
    void fillStartAndKind(TkivInputGrid *grid, int firstRow);
    void formHerbalGroup(TkivInputGrid *grid);
    void finishGrid(TkivInputGrid *grid);
    // The pre-check template of a call; false ends the call (the user said no, or the
    // template exists but gives nothing to run).
    bool recipePreCheck(const QString &appCode, const QString &recipeId, const QString &rdids);
    QString cellOf(TkivInputGrid *grid, const char *field, int row) const;
    // Deletes the selected class (after its own-entries check) or favourite of the operator.
    void deleteOwnNode(QAction *action, bool isClass);
    bool m_loading = false;
    QString m_treeRoots; // the branch the favourites tree holds
};

} // namespace qel::inpatient
