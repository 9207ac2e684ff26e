#pragma once
// TfKbTool ("知识库", privilege 80199200): the knowledge base kept on the server. Page
// "知识库": the class tree (root id "0"), the articles of the selected class and its direct
// children (or, while a label is chosen in the label filter, of every class) under a search
// edit, the chosen article's labels and content; the content edited here is written back
// into the grid and saved by "保存" in one transaction. Page "应用场景": the rows of the
// server's template store, each turned into a re-creation script by TfKBAppDetailADD.
//
// Deleting is soft (state 1). "执行()" runs the content editor's text as SQL: see RunFreeSql
// (kb_sql.h) for the right it needs, the question and the log row.
//
// Keys: Ctrl+E closes, Ctrl+S adds an article, Ctrl+M modifies, Ctrl+D deletes, F5
// refreshes. The window is made whole by its constructor (Loaded included); showing it the
// first time opens the dictionaries and runs "刷新". Main thread only.

#include "framework/qel_form.h"

#include <QSet>
#include <functional>
#include <optional>

class QMenu;
class QStackedWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivMemo;
class TkivRichEdit;
class TkivTabControl;
class TkivTreeView;
class TTreeNode;

class TfKbTool : public TQelForm
{
    Q_OBJECT
public:
    explicit TfKbTool(QWidget *parent = nullptr);

    // The export's save dialog: answers the chosen file, empty when cancelled. Tests replace
    // it; null restores the file dialog.
    using TSaveFileDialog = std::function<QString(QWidget *parent)>;
    static void SetExportFileDialog(TSaveFileDialog dialog);

    // ---- page "知识库"
    TkivTabControl *kivPage1 = nullptr;
    QStackedWidget *pages = nullptr;
    TkivTreeView *TV = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivButtonedEdit *btnLAB = nullptr;
    TkivButtonedEdit *edtsearch = nullptr;
    TkivRichEdit *edtLabShow = nullptr;
    TkivMemo *edtmemo = nullptr;
    QMenu *pmTV = nullptr;
    QAction *nTVAdd = nullptr, *nTVmoudify = nullptr;
    QMenu *pmSG = nullptr;
    QAction *nSGADDLIST = nullptr, *nSGChanClass = nullptr;
    QToolButton *btnRefresh = nullptr, *btnAdd = nullptr, *btnModify = nullptr;
    QToolButton *btnDelete = nullptr, *btnExec = nullptr, *btnSave = nullptr;
    QToolButton *btnExport = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    // "执行()": the free-SQL action (tagged with the free-SQL right).
    TQelAction *ac_Exec = nullptr;

    // ---- page "应用场景"
    TkivButtonedEdit *edtAppSearch = nullptr;
    TkivInputGrid *SG1 = nullptr;
    TkivRichEdit *edtAppShow = nullptr;
    TkivMemo *kivREContent = nullptr;
    QMenu *pmSG1 = nullptr;
    QAction *N1 = nullptr;

    // Id of the class node selected at the last reload ("" when none).
    QString TVCnodeid;

    // "刷新": the class tree, the first class selected, the focus on the tree.
    void act_RefreshExecute();
    // The articles of the selection and the filters; false when they could not be loaded.
    bool LoadKbData();
    // The current article's content and labels below the grid.
    void SGClick();
    // Shows the menu items that fit the selected node (and, from the grid, the current row).
    void UpdateTreeMenu(bool fromGrid);
    // The template rows (page "应用场景"); the search text is not passed on.
    bool edtAppSearchChange();
    void SG1Click();

    void nTVAddClick();
    void nTVmoudifyClick();
    void act_AddExecute();
    void act_ModifyExecute();
    void nSGChanClassClick();
    void act_DeleteExecute();
    void ac_ExecExecute();
    void act_SaveExecute();
    void ac_ExportExecute();
    void btnLABButtonClick();
    // Opens the script generator on the current template row ("新增", double click).
    void N1Click();

    // The article ids whose content was edited here since the last load.
    const QSet<qint64> &EditedArticles() const { return m_edited; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildToolBar(class QVBoxLayout *layout);
    QWidget *buildKbPage();
    QWidget *buildAppPage();
    void pageChanged();
    void edtmemoChange();
    // One row up or down, the focus in the row's "classid" cell; nothing at the ends.
    void wheelRow(int steps);
    TTreeNode *selectedNode() const;
    bool isRoot(const TTreeNode *node) const;
    QString currentDid() const;
    QString currentLabelId() const;

    bool m_shown = false;
    bool m_loadingTree = false;
    bool m_settingMemo = false;
    QSet<qint64> m_edited;
};
