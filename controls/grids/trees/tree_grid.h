#pragma once
// TkivTreeGrid: a tree with columns for hierarchical rows (a patient's charges grouped by
// day, the single charges as children). Its columns come from a data dictionary like the
// input grid's; every node carries one THashObject with the node's field values (AValues)
// and free parameters (AParas). Children are loaded when a node expands: the form answers
// OnQelExpanding by opening the children's rows and handing them to UpdateData. Cells of
// one level can be merged across columns; multi-line nodes wrap their texts and, with
// QelAutoNodeHeight, grow to fit them. A node may carry a three-state check box (in its
// first column: checking a node checks the boxes below it, and a parent shows checked,
// unchecked or mixed as its children's boxes are) and may be disabled (drawn in the
// palette's disabled colours, neither selectable nor checkable).
//
// The nodes belong to the grid; a node's value object goes with the node.

#include "controls/grids/dictionary/dict_array.h"
#include "platform/vcl/string_list.h"

#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TADOQuery;
class TField;
class THashObject;
class TkivTreeGrid;
class TkivTreeGridModel;

// The check box a node carries: none, or one with the three states.
enum class TCheckType { ctNone, ctTriStateCheckBox };

// One node of the tree. Level 0 are the top-level nodes.
struct TVirtualNode {
    TVirtualNode *Parent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> Children;
    THashObject *Data = nullptr; // the node's value object (owned)
    int NodeHeight = 21;
    bool MultiLine = false;
    bool HasChildren = false;   // shows the expand button
    bool ChildrenAsked = false; // the children were initialised since the last count
    TCheckType CheckType = TCheckType::ctNone;
    Qt::CheckState CheckState = Qt::Unchecked;
    bool Disabled = false;
    ~TVirtualNode();
};
using PVirtualNode = TVirtualNode *;

// Columns FromCol..ToCol of every node at NodeLevel show as one cell with FromCol's text.
struct TMergeRec {
    int NodeLevel = 0;
    int FromCol = 0;
    int ToCol = 0;
};
using PMergeRec = TMergeRec *;

using TOnQelDrawCell = std::function<void(TkivTreeGrid *sender, PVirtualNode node, int col,
                                          QPainter *canvas, QString &text, QRect &rect)>;
using TOnQelCellTextFormat =
    std::function<void(TkivTreeGrid *sender, PVirtualNode node, int col, unsigned &format)>;
using TOnQelExpanding = std::function<void(TkivTreeGrid *sender, PVirtualNode node, bool &allowed)>;

class TkivTreeGrid : public QTreeView
{
    Q_OBJECT
public:
    explicit TkivTreeGrid(QWidget *parent = nullptr);
    ~TkivTreeGrid() override;

    // The message SetDict shows when no dictionary header was ever loaded.
    static QString NoDictMessage();

    // ---- dictionary (same rules as the input grid's) ----
    void InitDefaultDictHead();
    void ClearDict();
    // Sets one attribute of one column and lays the columns out again. Answers the column's
    // list position, -1 when the header lacks "f_name". Without any dictionary list it
    // shows NoDictMessage and answers -1.
    int SetDict(const QString &f_Name, const QString &f_Field, const QString &f_Value,
                bool AutoUpdate = true);
    int SetDict(const TStringList &f_Values, bool AutoUpdate = true);
    // Describes a data-set field as a column; always 0.
    int SetDict(int AIndex, const TField *Value);
    QString GetDict(const QString &f_Name, const QString &f_Field) const;
    QString GetDict(int f_Index, const QString &f_Field) const;
    int GetDictCount() const { return static_cast<int>(FDictArr.size()) - 1; }
    bool ReadDict(TADOQuery *DataSet);
    bool UpdateDict(TADOQuery *DataSet);
    virtual void ChangeDictCol(bool OnlyCaption, bool ChangeOrder);
    QString GetFieldName(int ACol) const;
    QString GetFieldCaption(int ACol) const;
    const TDictArr &QelDictArr() const { return FDictArr; }
    const TStringList &QelFieldSelected() const { return FFieldSelected; }

    // ---- nodes and values ----
    PVirtualNode RootNode() const { return FRoot.get(); }
    int RootNodeCount() const;
    void setRootNodeCount(int count);
    int GetNodeLevel(PVirtualNode Node) const;
    // The node's value object, made when missing; null for a null node.
    THashObject *GetNodeObject(PVirtualNode Node);
    void SetValue(PVirtualNode Node, const QString &AKey, const QString &AValue);
    QString GetValue(PVirtualNode Node, const QString &AKey, const QString &defValue = {}) const;
    void SetPara(PVirtualNode Node, const QString &AKey, const QString &AValue);
    QString GetPara(PVirtualNode Node, const QString &AKey, const QString &defValue = {}) const;
    // Children of ParentNode (the top level for null) from the data set's current record
    // on; pass a freshly opened data set. The answer carries nothing.
    bool UpdateData(TADOQuery *DataSet, PVirtualNode ParentNode = nullptr);
    // The expand button of a node; clearing it drops the node's children.
    void SetHasChildren(PVirtualNode Node, bool Value);
    // Gives a node with the has-children state exactly ACount children.
    void InitChildrenCount(PVirtualNode Node, int ACount);
    // Scrolls the node to the top of the visible area.
    void SetVisible(PVirtualNode Node);
    int GetShowRowNum(PVirtualNode) const { return -1; }
    QString GetText(PVirtualNode Node, int Column) const;
    QModelIndex IndexOf(PVirtualNode Node, int Column = 0) const;
    PVirtualNode NodeOf(const QModelIndex &index) const;
    // Expands or collapses through the same path as a click on the expand button.
    void SetExpanded(PVirtualNode Node, bool Expanded);

    // ---- check boxes and disabled nodes ----
    // Gives a node a check box or takes it away (unchecked either way).
    void SetCheckType(PVirtualNode Node, TCheckType Value);
    // Sets a check box as a click does: checked or unchecked goes down to every box below
    // the node, and the boxes above show the state of their children (mixed when they
    // differ). Nodes without a box are passed through; a disabled node's box stays and
    // counts for no parent.
    void SetCheckState(PVirtualNode Node, Qt::CheckState Value);
    Qt::CheckState GetCheckState(PVirtualNode Node) const;
    void SetDisabled(PVirtualNode Node, bool Value);
    // Width the first column gives a node's check box before its text (0 without a box).
    int CheckIndent(PVirtualNode Node) const;
    int TextMargin() const { return 4; }

    // ---- merged cells ----
    PMergeRec AddMerge(int NodeLevel, int FromCol, int ToCol);
    PMergeRec AddMerge(const TMergeRec &ARec);
    PMergeRec GetMerge(int NodeLevel, int ACol) const;
    PMergeRec GetMerge(PVirtualNode Node, int ACol) const;
    void DeleteMerge(PMergeRec p);
    void DeleteMerge(int NodeLevel, int FromCol);
    void ClearMerge();
    int MergeCount() const { return static_cast<int>(FMergeList.size()); }

    bool QelAutoNodeHeight() const { return FAutoNodeHeight; }
    void setQelAutoNodeHeight(bool v);
    int DefaultNodeHeight() const { return 21; }

    // Update bracket: nested; the last EndUpdate repaints.
    void BeginUpdate();
    void EndUpdate();

    TOnQelDrawCell OnQelDrawCell;
    TOnQelCellTextFormat OnQelCellTextFormat;
    // Before a node expands: the form loads its children (UpdateData with the node).
    TOnQelExpanding OnQelExpanding;

    // The text drawing of one cell: merged range, flags, events, node height, text.
    void DrawCellText(QPainter *painter, PVirtualNode Node, int Column, QRect rect);

private:
    friend class TkivTreeGridModel;
    // The pack's child initialisation: asks for the count and sets that many children.
    void initChildren(PVirtualNode Node);
    void setChildCount(PVirtualNode Node, int count);
    void nodeHeightChanged(PVirtualNode Node);
    // The state a box shows from its children's boxes (its own when none below has one).
    Qt::CheckState childrenCheckState(PVirtualNode Node) const;

    std::unique_ptr<TVirtualNode> FRoot;
    TkivTreeGridModel *FModel = nullptr;
    TDictArr FDictArr;
    TStringList FFieldSelected;
    bool FAutoNodeHeight = false;
    std::vector<std::unique_ptr<TMergeRec>> FMergeList;
    int FSettingChildCount = 0;
    int FUpdateCount = 0;
};
