#pragma once
// TkivTreeView: the data-bound tree of classifications, departments, wards and privileges.
// Nodes are built from rows linked by an ID and a parent-ID field; every row's values stay
// with its node (TNodeData). Check boxes have three states kept as state numbers (-1 none,
// 1 unchecked, 2 checked, 3 partly checked) with propagation to children and parents. The
// tree never runs SQL: it writes the text into DataSet() and asks OnQelOpenData.
//
// The nodes live in the tree's own model (TkivTreeModel); a TTreeNode pointer stays valid
// until its node is deleted. Owners call Loaded() once after setting properties.
// Main thread only.

#include "controls/grids/edits/input_para.h"
#include "platform/vcl/color.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/image_list.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class TQelDB;
class TTimer;
class TkivSkinData;
class TkivTreeView;
class TTreeNode;

class TNodeRowSource;

// The record kept with a node: the row's values as "name=value" lines (names ignore case,
// the first line wins, storing an empty value removes the line).
class TNodeData
{
public:
    bool FEnabled = true;   // False freezes the node's check state
    bool FReadOnly = false; // True freezes it as well
    QString sID;
    QString sParentID;
    bool SubLoaded = false;

    QString GetFieldValue(const QString &Key) const;
    void SetFieldValue(const QString &Key, const QString &Value);
    // The record's lines, in field order.
    TStringList &Values();
    const TStringList &Values() const;
    // The fields of a row of a loaded result, read when first asked for: a large tree
    // builds no record lines it never shows.
    void BindRow(std::shared_ptr<const TNodeRowSource> source, int row);
    QString RowField(int column) const;

private:
    void Materialize() const;
    mutable TStringList m_value;
    mutable std::shared_ptr<const TNodeRowSource> m_source;
    int m_row = -1;
};

class TTreeNode
{
public:
    TTreeNode() = default;
    // Releases the subtree without recursion, so a chain of any depth goes.
    ~TTreeNode();
    TTreeNode(const TTreeNode &) = delete;
    TTreeNode &operator=(const TTreeNode &) = delete;

    TkivTreeView *TreeView() const { return m_tree; }
    QString Text() const { return m_text; }
    void setText(const QString &text);
    // The node's record; null for a node added without one.
    TNodeData *Data() const { return m_data; }
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int i);
    int SelectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int i) { m_selectedIndex = i; }
    int StateIndex() const { return m_stateIndex; }
    void setStateIndex(int i);

    TTreeNode *Parent() const;
    int Count() const { return static_cast<int>(m_children.size()); }
    TTreeNode *Item(int index) const;
    bool HasChildren() const { return !m_children.empty(); }
    TTreeNode *getFirstChild() const { return Item(0); }
    TTreeNode *getNextSibling() const;
    TTreeNode *getPrevSibling() const;
    int Index() const { return m_row; } // among its siblings
    int Level() const;                  // 0 for top-level nodes
    int AbsoluteIndex() const;          // position in node-index (pre-)order
    bool Expanded() const;
    void setExpanded(bool on);
    bool Selected() const;

private:
    friend class TkivTreeView;
    friend class TkivTreeModel;

    TkivTreeView *m_tree = nullptr;
    TTreeNode *m_parent = nullptr; // the tree's invisible root for top-level nodes
    std::vector<std::unique_ptr<TTreeNode>> m_children;
    TNodeData *m_data = nullptr;
    std::unique_ptr<TNodeData> m_ownData; // set when the node owns its record
    QString m_text;
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    int m_stateIndex = -1;
    int m_row = 0;
    int m_absIndex = -1;
};

// The item model over the tree's nodes: one column, the caption as display text.
class TkivTreeModel : public QAbstractItemModel
{
public:
    explicit TkivTreeModel(TkivTreeView *tree);

    QModelIndex index(int row, int column, const QModelIndex &parent) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QModelIndex indexOf(const TTreeNode *node) const;
    TTreeNode *nodeOf(const QModelIndex &index) const;

private:
    friend class TkivTreeView;
    TkivTreeView *m_tree;
};

using TOnNodeData = std::function<void(QObject *sender, TNodeData *NodeData, bool &cancel)>;
using TOnAddNode = std::function<void(QObject *sender, TTreeNode *Node)>;
using TOnSetCheckState = std::function<void(QObject *sender, TTreeNode *Node, int &CheckState)>;
using TOnCanCheck = std::function<void(QObject *sender, TTreeNode *Node, bool &CanCheck)>;
using TTreeNotify = std::function<void(QObject *sender)>;

class TkivTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TkivTreeView(QWidget *parent = nullptr);
    ~TkivTreeView() override;

    // End of setting up: applies QelCheckBox (every node unchecked when on).
    virtual void Loaded();

    // ---- node collection
    int NodeCount() const;
    TTreeNode *Node(int absoluteIndex) const; // null outside the collection
    TTreeNode *GetFirstNode() const { return m_root.Item(0); }
    int TopCount() const { return m_root.Count(); }
    TTreeNode *TopItem(int i) const { return m_root.Item(i); }
    // A node without record as the last (or first) child of parent, top level when null.
    TTreeNode *AddChild(TTreeNode *parent, const QString &text);
    TTreeNode *AddChildFirst(TTreeNode *parent, const QString &text);
    void DeleteNode(TTreeNode *node);
    TTreeNode *Selected() const;
    void setSelected(TTreeNode *node);
    TTreeNode *GetNodeAt(const QPoint &viewportPos) const;
    TkivTreeModel *TreeModel() const { return m_model; }

    // Nodes of this level or deeper never expand (by mouse, key or code): the view lays
    // expanded levels out by recursion, and a runaway parent chain must not exhaust the
    // stack. No real classification comes near.
    static constexpr int MaxExpandedLevel = 256;
    // Expands every node above MaxExpandedLevel (hides the view's unbounded expandAll).
    void expandAll();
    // Expands node and its descendants above MaxExpandedLevel.
    void ExpandSubtree(TTreeNode *node);

    TImageList *Images() const { return m_images; }
    void setImages(TImageList *images);
    bool ShowLines() const { return m_showLines; }
    void setShowLines(bool on);
    bool ShowButtons() const { return m_showButtons; }
    void setShowButtons(bool on);
    bool RightClickSelect() const { return m_rightClickSelect; }
    void setRightClickSelect(bool on) { m_rightClickSelect = on; }

    // ---- properties
    TADOQuery *DataSet() const { return m_dataSet.get(); }
    QString QelIDName() const { return m_idName; }
    void setQelIDName(const QString &s) { m_idName = s; }
    QString QelParentName() const { return m_parentName; }
    void setQelParentName(const QString &s) { m_parentName = s; }
    QString QelTextName() const { return m_textName; }
    void setQelTextName(const QString &s) { m_textName = s; }
    QString QelRootName() const { return m_rootName; }
    void setQelRootName(const QString &s) { m_rootName = s; }
    QString QelRootID() const { return m_rootID; }
    void setQelRootID(const QString &s) { m_rootID = s; }
    bool QelCheckBox() const { return m_checkBox; }
    // Off hides the check boxes; on shows them and sets every node unchecked (events and
    // propagation included; frozen nodes keep their state).
    void setQelCheckBox(bool on);
    bool QelAutoCheckChild() const { return m_autoCheckChild; }
    void setQelAutoCheckChild(bool on) { m_autoCheckChild = on; }
    bool QelTextChecked() const { return m_textChecked; }
    void setQelTextChecked(bool on) { m_textChecked = on; }
    bool QelCanCheck() const { return m_canCheck; }
    void setQelCanCheck(bool on) { m_canCheck = on; }
    bool QelCheck() const { return m_canCheck; }
    void setQelCheck(bool on) { m_canCheck = on; }
    bool QelReadLeaf() const { return m_readLeaf; }
    void setQelReadLeaf(bool on) { m_readLeaf = on; }
    bool QelTextClick() const { return m_textClick; }
    void setQelTextClick(bool on) { m_textClick = on; }
    int QelDelayInterval() const;
    void setQelDelayInterval(int ms);
    int QelSelectedIndex() const { return m_selectedIndex; }
    void setQelSelectedIndex(int i) { m_selectedIndex = i; }
    int QelImageIndex() const { return m_imageIndex; }
    void setQelImageIndex(int i) { m_imageIndex = i; }
    int QelTimeOut() const { return m_timeOut; }
    void setQelTimeOut(int s) { m_timeOut = s; }
    int QelNodeHeight() const { return m_nodeHeight; }
    void setQelNodeHeight(int h);
    bool QelModified() const { return m_modified; }
    void setQelModified(bool on) { m_modified = on; }
    bool QelCheckChanged() const { return m_checkChanged; }
    void setQelCheckChanged(bool on) { m_checkChanged = on; }
    bool QelChecking() const { return m_checking; }
    bool QelOpenDelay() const { return m_openDelay; }
    // False also stops a running delay.
    void setQelOpenDelay(bool on);
    TTimer &DelayTimer() { return *m_timer; }

    // ---- painting
    QString QelBackGround() const { return m_backGround; }
    void setQelBackGround(const QString &name);
    TkivSkinData *QelSkinData() const;
    void setQelSkinData(TkivSkinData *skin);
    bool QelNodeMoreColor() const { return m_nodeMoreColor; }
    void setQelNodeMoreColor(bool on);
    QString QelNodeTextField() const { return m_nodeTextField; }
    void setQelNodeTextField(const QString &name);
    Qt::PenStyle QelNodeLineStyle() const { return m_nodeLineStyle; }
    void setQelNodeLineStyle(Qt::PenStyle style);
    // The 14 x 14 state pictures: 0 spare, 1 unchecked, 2 checked, 3 partly checked.
    const TImageList &StateImages() const { return m_stateImages; }
    // Where the parts of a node's row lie (viewport coordinates): the state picture (empty
    // without check box), the node picture (empty without one) and the caption.
    struct TItemParts {
        QRect stateRect;
        QRect imageRect;
        QRect captionRect;
    };
    TItemParts ItemParts(const TTreeNode *node) const;
    // The text drawn for a node with QelNodeMoreColor on.
    QString NodeDrawText(const TTreeNode *node) const;

    // ---- loading
    // The whole tree (FromNode null) or FromNode's subtree from a query run by the owner.
    // The Tag is 65534 when ASQLCache allows the result cache, else 0. Answers the owner's
    // answer; False without OnQelOpenData.
    bool OpenData(const QString &sql, TTreeNode *FromNode = nullptr, bool ASQLCache = false);
    // The same from an open query the caller supplies (answers whether it was active) and
    // from a record cursor (answers True). Under a FromNode, rows of the root ID become
    // top-level nodes here, while OpenData drops them.
    bool UpdateData(TADOQuery *DataSet, TTreeNode *FromNode = nullptr);
    bool UpdateData(TQelDB *DataSet, TTreeNode *FromNode = nullptr);
    // Only the first level (rows whose parent ID is QelRootID); no checks, no events.
    bool InitTreeLevel(const QString &sql);
    bool InitTreeLevel(TTreeNode *) { return false; }
    // One node with a new record as the last child of Parent (top level when null).
    TTreeNode *AddNode(TTreeNode *Parent, const QString &AID, const QString &AName);
    // Hands a record to the tree, which then owns it until the tree is cleared.
    void AddNodeObject(TNodeData *o);
    // Node null: every node; else Node's descendants, and Node itself with ADelCurrNode.
    void ClearTree(TTreeNode *Node, bool ADelCurrNode);
    // Deletes childless nodes showing that picture (parents left childless too); the count.
    int DeleteEmptyNode(int ImageIndex);

    // ---- values
    QString GetValue(const TTreeNode *Node, const QString &f_name,
                     const QString &s_Default = QString()) const;
    void SetValue(TTreeNode *Node, const QString &f_Name, const QString &Value);
    // The f_name values of tRootNode (the first top-level node when null) and its subtree in
    // pre-order, joined with commas; only checked nodes with Checked; empty values skipped.
    // isSingle quotes each value as an SQL literal (quotes doubled).
    QString GetValueList(TTreeNode *tRootNode, const QString &f_name, bool Checked,
                         bool isSingle) const;

    // ---- selection and search
    QString GetSelectNodeID() const;
    bool SetSelectNodeID(const QString &ID);
    TTreeNode *FindTreeNode(const QString &f_Name, const QString &f_Value, int FromIndex) const;
    // The next node after the selected one (wrapping, the start never tested) whose value
    // of fName contains AValue; selected and answered, null when none.
    TTreeNode *SearchTVName(const QString &AValue, const QString &fName);
    bool GetSelectValue(QString &AText, QString &AValue) const;

    // ---- check states
    bool GetNodeChecked(const TTreeNode *Node) const;
    int GetNodeCheckeState(const TTreeNode *Node) const;
    void SetNodeChecked(TTreeNode *Node, bool Checked);
    void SetNodeCheckeState(TTreeNode *Node, int CheckState);
    void setAllChild(TTreeNode *tFrom, int CheckState);
    void setAllParent(TTreeNode *tFrom);
    void SetParentState();
    void SelectAll(bool isCheck);
    void SetTreeID(const QString &TreeID);
    QString GetTreeID(bool hasGray);
    QString GetTreeID(TTreeNode *tRootNode, bool SubTree, bool Checked, int &iCount) const;
    void SetNodeEnabled(TTreeNode *Node, bool AEnabled);
    void SetNodeReadOnly(TTreeNode *Node, bool AReadOnly);

    // ---- events
    TQelGetData OnQelOpenData;
    TTreeNotify OnQelCheckNode;
    TOnAddNode OnQelAddNode;
    TOnSetCheckState OnQelSetCheckState;
    TOnCanCheck OnQelCanCheck;
    TOnNodeData OnQelNodeData;
    TOnAddNode OnQelCheck;
    TOnAddNode OnQelDelayChange;
    // The platform's change event: every selection change, before the delay starts.
    TOnAddNode OnChange;

    // The view opens every ancestor to show a node; a node below MaxExpandedLevel is not
    // scrolled to (its ancestors do not open).
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

    bool m_getGrayNode = false; // only while GetTreeID(hasGray) runs

private:
    friend class TTreeNode;
    friend class TkivTreeModel;
    struct TLoad;

    void BuildStateImages();
    void InstallDelegate();
    void SelectionChanged(const QModelIndex &current);
    void DelayTimer_Timer();
    void RepaintNode(const TTreeNode *node);

    // Structure changes through the model.
    TTreeNode *InsertNode(TTreeNode *parent, int row, const QString &text);
    void RemoveNode(TTreeNode *node);
    void InvalidateOrder() { m_orderDirty = true; }
    void RebuildOrder() const;
    static void Renumber(TTreeNode *parent, int from = 0);
    TTreeNode *RealParent(TTreeNode *node) { return node ? node : &m_root; }

    // Loading steps shared by OpenData and both UpdateData.
    void BeginLoad(TLoad &load, TTreeNode *FromNode);
    void AddRecord(TLoad &load, std::unique_ptr<TNodeData> rec);
    void PlaceNodes(TLoad &load, bool deferUnderFromNode);
    void FinishLoad(TLoad &load);
    void LoadRows(TTreeNode *FromNode, bool deferUnderFromNode,
                  const std::function<void(TLoad &)> &readRows);
    // What both UpdateData do first; False (after the add-node events) when inactive.
    bool BeginUpdateData(bool active, TTreeNode *FromNode);
    int PictureIndexFor(int level) const;
    void RaiseAddNode();
    void NodeCheckStateChange(TTreeNode *node, int state);
    // A parent's state from its children: 3 when any is partly checked or they differ.
    int StateFromChildren(const TTreeNode *parent) const;
    static QString NodeID(const TTreeNode *node)
    {
        return node && node->Data() ? node->Data()->sID : QString();
    }

    TTreeNode m_root;
    TkivTreeModel *m_model;
    mutable std::vector<TTreeNode *> m_order; // pre-order
    mutable bool m_orderDirty = true;
    std::vector<std::unique_ptr<TNodeData>> m_objectList; // records handed by AddNodeObject

    bool m_checking = false;
    bool m_modified = false;
    bool m_checkChanged = false;
    bool m_canCheck = true;
    std::unique_ptr<TADOQuery> m_dataSet;
    QString m_idName = QStringLiteral("ID");
    QString m_parentName = QStringLiteral("PID");
    QString m_textName = QStringLiteral("Name");
    QString m_rootName;
    QString m_rootID = QStringLiteral("0");
    QString m_backGround;
    bool m_checkBox = true;
    bool m_textChecked = false;
    bool m_interDrawing = false;
    bool m_repaintAsked = false; // a node's repaint waits for the next paint
    TImageList m_stateImages{14, 14};
    bool m_nodeMoreColor = false;
    QString m_nodeTextField = QStringLiteral("ShowText");
    Qt::PenStyle m_nodeLineStyle = Qt::SolidLine;
    int m_imageIndex = 1;
    int m_selectedIndex = 0;
    QPointer<TkivSkinData> m_skinData;
    bool m_readLeaf = false;
    bool m_setingNode = false;
    TTreeNode *m_delayNode = nullptr;
    std::unique_ptr<TTimer> m_timer;
    bool m_openDelay = true;
    bool m_autoCheckChild = true;
    int m_timeOut = 10;
    bool m_textClick = false;
    int m_nodeHeight = 18;
    TImageList *m_images = nullptr;
    bool m_showLines = true;
    bool m_showButtons = true;
    bool m_rightClickSelect = false;
};
