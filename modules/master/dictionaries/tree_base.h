#pragma once
// TfTreeBase: the list base of the dictionary windows that put a class tree beside the
// grid (code lists, users, goods, fees, logs, ...). Everything of the paged list base
// (search, state tabs, paging keys, disable and enable, export, column settings, print)
// plus:
//  - the tree TV on a foldable side panel (caption grpClassFroup), opened from
//    m_sTVInitSql (columns id, name, pid; pid 0 for the top level);
//  - every list query carries "classid", the selected node's id ("0" with no node);
//  - list queries are throttled through the companion's debounced event
//    "bteSearchQelDelayChange": a node change waits 100 ms, any other request 200 ms, and of
//    requests that follow each other within the wait only the last runs;
//  - refresh reloads the tree as well.
// A descendant sets its configuration and m_sTVInitSql, builds its tool bar into ToolBar2,
// then calls FormCreate() once, last; OpenTree() at its first showing (the base does it
// when the tree is still empty). Main thread only.

#include "modules/shared/baseforms/filter_base.h"

class QLabel;
class QSplitter;
class TkivTreeView;
class TTreeNode;

class TfTreeBase : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr int kNodeWaitMs = 100;
    static constexpr int kListWaitMs = 200;
    static constexpr const char *kQueryEvent = "bteSearchQelDelayChange";

    explicit TfTreeBase(QWidget *parent = nullptr, qint64 tag = kFormTag);

    QString m_sTVInitSql;
    // The selected node's id; cleared on a node change, "0" once queried without a node.
    QString m_sClassid;

    QSplitter *splMain = nullptr;
    QWidget *pnlTree = nullptr;
    QLabel *grpClassFroup = nullptr;
    QLabel *gbDetial = nullptr;
    TkivTreeView *TV = nullptr;
    TQelAction *act_Bas_Tx = nullptr;

    // Requests the list query (see the class comment); always true.
    bool bteSearchQelDelayChange() override;
    // Requests the list query; the remembered cell is focused once it has run.
    void SetSelectedRow() override;
    QList<QPair<QString, QString>> ListValueParams() const override;

    // Opens the tree from m_sTVInitSql, expanded; false when there is no SQL or it failed.
    bool OpenTree();
    // The first child of the first node (the first node when it has none), which raises a
    // node change.
    void SelectFirstNode();
    void act_RefreshExecute(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;
    virtual void TVChange();
    // The tree search: from the node after the selected one through the last, then from
    // the second node on (the first node is never tested), up to the selected one; the
    // first node whose caption holds the text. Null for an empty text or none found.
    TTreeNode *FindNodeAfterSelected(const QString &text, Qt::CaseSensitivity cs) const;

private:
    void requestQuery(int waitMs, QObject *sender);
    void runQuery();

    bool m_treeShown = false;
    bool m_goToCell = false;
};
