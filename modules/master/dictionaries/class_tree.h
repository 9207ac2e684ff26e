#pragma once
// The class-tree pattern of the goods' class tables (commodity classes, drug classes): a
// tree-only list window and an edit dialog that picks the parent by double-clicking a tree.
//
// List (TfClassTreeView, on TQelForm): tool bar 新增 / 修改 (with "拼音/五笔维护") / 删除 /
// 刷新 / 打印 / 帮助 / 退出, the search box, a tab strip the descendant may show, the tree
// TV and a status bar. Only rows in use (state 0) are listed. Delete removes leaves only:
// the checks run first (system class, children in the tree, use by a goods row, the
// question), then one transaction that starts with guards repeating the child and use
// tests on the server (a class or goods row added meanwhile refuses the whole delete), sets
// the direct children to state 1 and deletes the row; the log row and the node's removal
// follow success only. Enable sets state 0 whatever it was (and, when the descendant says
// so, the direct children's state first, in the same transaction).
//
// Dialog (TfClassTreeDialog, on TfInputBase): parent (read only), tree, code, name, short
// code, order, pinyin, wubi. The code proposal is the largest all-digit code + 1. A save
// checks the editors, asks about a duplicate name, refuses the class itself or one of its
// descendants as parent ("分类不能划分到自身分类下"), then writes the row and rebuilds the
// whole table's search paths in one transaction (the path unit refuses a looping chain, so
// the save rolls back); the id is read back by the unique code. Continuous modify walks
// the list's tree (initAltByTV), never its first node.
//
// Typed codes and names enter SQL as quoted literals; ids from the trees enter parsed.
// Main thread only.

#include "modules/shared/baseforms/input_base.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TkivButtonedEdit;
class TkivLabeledEdit;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;
class TTreeNode;

namespace qel::baseforms
{
class TEditErrors;
}

class TfClassTreeView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfClassTreeView(QWidget *parent, qint64 tag);

    // ---- configuration (the descendant's constructor) ----
    QString s_AppEnvName;   // the class table
    QString m_sPrintAppName; // print styles
    QString m_sUseColumn;   // the goods column naming the class
    QString m_sUsedHint;    // "已使用的…分类不可删除"
    QString m_sChooseHint;  // "请选择…分类"
    bool m_bSystemClasses = false; // isdir other than "1" marks a class nobody changes here
    bool m_bEnableChildren = false; // enable sets the direct children to 0 first

    QString m_sName; // the selected node's text

    QToolBar *ToolBar2 = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QToolButton *btnRefresh = nullptr, *btnPrint = nullptr, *btnHelp = nullptr,
                *btnClose = nullptr;
    QMenu *pmModify = nullptr, *pmPrint = nullptr;
    TQelAction *ac_PinYin = nullptr;
    QWidget *kivPanel1 = nullptr;
    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivTreeView *TV = nullptr;
    TkivStatusBar *SB = nullptr;

    // The tree's query; the tab index as the descendant reads it.
    virtual QString TreeSql() const = 0;
    // The print parameter "state".
    virtual QString PrintState() const { return QStringLiteral("0"); }
    // Opens the dialog (1 add below the selected node, 2 modify over the tree); true when
    // something was saved, with the id of the last class saved.
    virtual bool RunDialog(int iOpt, QString &savedId) = 0;

    // Loads the tree again (expanded when the descendant says so).
    bool InitTV();
    QString SelectedId() const;
    QString SelectedValue(const char *field) const;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DeleteExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);
    void act_RefreshExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
    void Print(int iType);
    // The next node whose name holds the search text (see the class comment); true when
    // one was selected.
    bool SearchNext();

    // The child-state step as statements: the direct children of id set to state; false
    // when the children could not be read.
    bool ChildStateStatements(const QString &id, int state, QStringList &out);

protected:
    void FormCreate();
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    virtual void TVChange();
    // After a dialog saved: reload and select the saved class.
    virtual void AfterSave(const QString &savedId);
    bool m_bExpand = true;
    // Refresh selects the first node again (else nothing).
    bool m_bSelectFirst = false;

private:
    bool m_shown = false;
};

class TfClassTreeDialog : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;

    explicit TfClassTreeDialog(QWidget *parent, qint64 tag);

    virtual QString TableName() const = 0;
    virtual QString PathProcedure() const = 0;
    virtual QString ModifyScene() const = 0;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Continuous modify over the list's tree, from its selected node.
    virtual bool initAltByTV(TkivTreeView *tv, const QString &sValue, int iPrivilegeID);

    QLabel *lblGroup = nullptr;
    TkivLabeledEdit *edtparent = nullptr;
    TkivTreeView *TV = nullptr;
    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr, *edtSCode = nullptr;
    TkivLabeledEdit *edtOrderNo = nullptr, *edtPinYin = nullptr, *edtwb = nullptr;

    QPointer<TkivTreeView> m_tv;
    QString parentid;
    QString m_sOldName, m_sOldCode, m_sPath;

    // The next code: the largest all-digit code of the table + 1 ("1" on an empty table).
    QString ProposeClassCode();
    bool CheckFMErr();
    bool FunSave();
    // True when id is the opened class or one of its descendants in the dialog's tree.
    bool IsOwnSubtree(const QString &id) const;

protected:
    virtual void initControl() = 0;
    virtual bool initAdd() = 0;
    virtual bool initModify(const QString &sId) = 0;
    // The double click on the dialog's tree.
    virtual void ParentChoice() = 0;
    // The duplicate-name question; false stops the save.
    virtual bool ConfirmName(const QString &name) = 0;
    // True where the table's id is no identity column: a new row takes a host key.
    virtual bool KeyFromHost() const { return false; }
    // False where the root "0" stands for a top class.
    virtual bool ParentMustBeClass() const { return true; }
    // Columns written besides code, name, parentid, scode, orderno, pinyin, wb.
    virtual QList<QPair<QString, QString>> ExtraColumns() const { return {}; }
    // Reads the common columns of the modify row (data module's query) into the editors.
    void LoadCommonFields();
    // Selects the dialog tree's node of id (nothing when none).
    void SelectTreeNode(const QString &id);
    // The modify row of the scene's "fm" template into the data module's query.
    bool OpenClassRow(const QString &sId);
    QString m_sFirstParent; // the parent first given to an add

private:
    bool gotoTreeNode(int index, int &count);
};
