/*
 * Holds the tree's nodes and fills them from query results or value lists, together with their
 * field values, check states and selection. Each TTreeNode owns its children through unique_ptr
 * under the hidden m_root. TkivTreeModel hands them to QTreeView as single-column indexes whose
 * internal pointer is the node. A load runs BeginLoad, AddRecord for each row and PlaceNodes
 * inside LoadRows, then FinishLoad attaches the new nodes with one model insertion per parent and
 * raises OnQelAddNode. Check states live in the state index (1 unchecked, 2 checked, 3 mixed) and
 * spread to descendants and ancestors unless m_setingNode or m_autoCheckChild stops them. A lazily
 * rebuilt pre-order list (m_order) serves absolute indexes and whole-tree walks.
 */
#include "controls/grids/trees/tree_view.h"

#include "core/data/qel_db.h"
#include "core/text/field_text.h"
#include "core/text/text_utils.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "core/data/query_tags.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <queue>
#include <unordered_map>

namespace
{

// Upper bound for the level-based picture index that PictureIndexFor answers.
constexpr int kMaxLevelPicture = 6;

// Keys of the ID map: IDs match without regard to case.
QString IdKey(const QString &id)
{
    // Lower-casing makes "A1" and "a1" the same key, so a child finds its parent whatever the case
    // of either ID.
    return id.toLower();
}

// The index of the first field of that name (ignoring case), -1 when there is none.
int FirstFieldIndex(const QStringList &names, const QString &name)
{
    // With duplicate field names the first one wins. A result of -1 leaves sID, sParentID or the
    // fast caption line unset further on.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A row's record: every field as "name=value" in field order, ID and parent ID from their
// columns (-1 when the row has none).
template <class TextOf>
std::unique_ptr<TNodeData> RecordOf(const QStringList &names, int idCol, int pidCol,
                                    const TextOf &textOf)
{
    // Example: names ID, PID and NAME with idCol 0 and pidCol 1 give the lines "ID=5", "PID=2",
    // "NAME=x", with sID "5" and sParentID "2". A missing column (-1) leaves that ID empty, which
    // keys an empty parent.
    auto rec = std::make_unique<TNodeData>();
    for (int c = 0; c < names.size(); ++c) {
        const QString text = textOf(c);
        if (c == idCol)
            rec->sID = text;
        if (c == pidCol)
            rec->sParentID = text;
        QString line;
        line.reserve(names[c].size() + 1 + text.size());
        line.append(names[c]).append(QLatin1Char('=')).append(text);
        rec->Values().Add(line);
    }
    return rec;
}

// How a recordset column's values become node text: straight from storage for plain
// integers and texts, through the field (as ADOFieldValueToText shows it) for the rest.
enum class TColumnText { Field, Integer, Text };

TColumnText ColumnTextOf(int adoType)
{
    // These types always go through the field text, even where their storage kind would allow a
    // raw integer or text read.
    switch (adoType) {
    case adBoolean:
    case adCurrency:
    case adUnsignedBigInt:
        return TColumnText::Field;
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return TColumnText::Field;
    default:
        break;
    }
    switch (StorageKindOf(adoType)) {
    case TStorageKind::Integer:
        return TColumnText::Integer;
    case TStorageKind::Text:
        return TColumnText::Text;
    default:
        return TColumnText::Field;
    }
}

} // namespace

// ---- TNodeData

// A loaded result whose rows node records read their fields from. It holds a clone of the
// recordset: the rows stay when the tree's own query is opened again.
class TNodeRowSource
{
public:
    // Clone of the recordset. It is shared by every record bound to it and is freed when the last
    // of them lets go.
    TRecordsetPtr rs;
    QStringList names;
    std::vector<char> integer; // per column: an integer column, else a text column

    // A null value gives an empty string. Integer columns are formatted from the raw integer, and
    // text columns come back as stored.
    QString Text(int row, int column) const
    {
        if (rs->RawIsNull(row, column))
            return QString();
        if (integer[size_t(column)])
            return QString::number(rs->RawInt(row, column));
        return rs->RawText(row, column);
    }
};

void TNodeData::BindRow(std::shared_ptr<const TNodeRowSource> source, int row)
{
    // The lines are dropped, so until Materialize runs the record answers only from the bound row.
    m_value.Clear();
    m_source = std::move(source);
    m_row = row;
}

// Turns a bound row into "name=value" lines in column order and releases the row source. Every
// later read and write then goes to the lines only. It runs even through const access.
void TNodeData::Materialize() const
{
    if (!m_source)
        return;
    const TNodeRowSource &src = *m_source;
    for (int c = 0; c < src.names.size(); ++c) {
        const QString text = src.Text(m_row, c);
        QString line;
        line.reserve(src.names[c].size() + 1 + text.size());
        line.append(src.names[c]).append(QLatin1Char('=')).append(text);
        m_value.Add(line);
    }
    m_source.reset();
}

// A bound record scans the names case-insensitively and answers the first match, as the line
// lookup would. An unknown key gives an empty string in both forms.
QString TNodeData::GetFieldValue(const QString &Key) const
{
    if (m_source) {
        // The first field of that name, as the lines would answer.
        for (int c = 0; c < m_source->names.size(); ++c)
            if (m_source->names[c].compare(Key, Qt::CaseInsensitive) == 0)
                return m_source->Text(m_row, c);
        return QString();
    }
    return m_value.Values(Key);
}

void TNodeData::SetFieldValue(const QString &Key, const QString &Value)
{
    // Materialized first, so the change lands in the lines that all later reads use. Otherwise the
    // bound row would keep answering the old value.
    Materialize();
    m_value.setValues(Key, Value);
}

TStringList &TNodeData::Values()
{
    // Any access to the lines, even read-only, materializes the record and ends its tie to the
    // recordset.
    Materialize();
    return m_value;
}

const TStringList &TNodeData::Values() const
{
    Materialize();
    return m_value;
}

QString TNodeData::RowField(int column) const
{
    // Reads by column position. Bound records read the row directly, while materialized ones read
    // the value of the column-th line, which is the same field only while the lines stay in column
    // order.
    return m_source ? m_source->Text(m_row, column) : m_value.ValueFromIndex(column);
}

// ---- TTreeNode

TTreeNode::~TTreeNode()
{
    // Tears the subtree down with a work list: each node's children are moved out before it is
    // destroyed. A deep chain therefore never nests one unique_ptr destructor inside another,
    // which could exhaust the stack.
    std::vector<std::unique_ptr<TTreeNode>> rest = std::move(m_children);
    while (!rest.empty()) {
        std::unique_ptr<TTreeNode> node = std::move(rest.back());
        rest.pop_back();
        for (auto &child : node->m_children)
            rest.push_back(std::move(child));
        node->m_children.clear();
    }
}

void TTreeNode::setText(const QString &text)
{
    // Detached nodes (no tree) only store the value. Attached ones ask the tree for a repaint.
    m_text = text;
    if (m_tree)
        m_tree->RepaintNode(this);
}

void TTreeNode::setImageIndex(int i)
{
    m_imageIndex = i;
    if (m_tree)
        m_tree->RepaintNode(this);
}

void TTreeNode::setStateIndex(int i)
{
    m_stateIndex = i;
    if (m_tree)
        m_tree->RepaintNode(this);
}

TTreeNode *TTreeNode::Parent() const
{
    // m_root is the only node without m_parent. Top-level nodes have m_root as their parent, and
    // this answers null for them, so m_root never leaks out as a parent.
    return m_parent && m_parent->m_parent ? m_parent : nullptr;
}

TTreeNode *TTreeNode::Item(int index) const
{
    // Out-of-range indexes give null, which the sibling lookups rely on at both ends of a child
    // list.
    return index >= 0 && index < Count() ? m_children[size_t(index)].get() : nullptr;
}

TTreeNode *TTreeNode::getNextSibling() const
{
    // Relies on m_row matching the node's position, which Renumber keeps after each insert or
    // erase.
    return m_parent ? m_parent->Item(m_row + 1) : nullptr;
}

TTreeNode *TTreeNode::getPrevSibling() const
{
    return m_parent ? m_parent->Item(m_row - 1) : nullptr;
}

int TTreeNode::Level() const
{
    // Counts the parents below m_root. A top-level node is level 0, its children level 1, and
    // m_root itself is -1.
    int level = -1;
    for (const TTreeNode *p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

int TTreeNode::AbsoluteIndex() const
{
    // The pre-order position among all nodes, or -1 for a node outside a tree. The cache is
    // rebuilt first if the tree has changed.
    if (!m_tree)
        return -1;
    m_tree->RebuildOrder();
    return m_absIndex;
}

bool TTreeNode::Expanded() const
{
    return m_tree && m_tree->isExpanded(m_tree->m_model->indexOf(this));
}

void TTreeNode::setExpanded(bool on)
{
    if (m_tree)
        m_tree->setExpanded(m_tree->m_model->indexOf(this), on);
}

bool TTreeNode::Selected() const
{
    // Compares with the current index, not the selection set.
    return m_tree && m_tree->Selected() == this;
}

// ---- TkivTreeModel

TkivTreeModel::TkivTreeModel(TkivTreeView *tree) : QAbstractItemModel(tree), m_tree(tree) {}

TTreeNode *TkivTreeModel::nodeOf(const QModelIndex &index) const
{
    // The internal pointer is the node itself, as set by createIndex in index and indexOf.
    return index.isValid() ? static_cast<TTreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TkivTreeModel::indexOf(const TTreeNode *node) const
{
    // Null and m_root both map to the invalid index, which Qt takes as the root. Every index uses
    // column 0.
    if (!node || !node->m_parent)
        return QModelIndex();
    return createIndex(node->m_row, 0, const_cast<TTreeNode *>(node));
}

QModelIndex TkivTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // An invalid parent stands for m_root. There is only one column, so any other column is
    // refused.
    const TTreeNode *p = parent.isValid() ? nodeOf(parent) : &m_tree->m_root;
    if (column != 0 || row < 0 || row >= p->Count())
        return QModelIndex();
    return createIndex(row, 0, p->m_children[size_t(row)].get());
}

QModelIndex TkivTreeModel::parent(const QModelIndex &child) const
{
    const TTreeNode *node = nodeOf(child);
    // Top-level nodes answer the invalid parent because Parent() is null for them.
    return node ? indexOf(node->Parent()) : QModelIndex();
}

int TkivTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 carries children.
    if (parent.column() > 0)
        return 0;
    const TTreeNode *p = parent.isValid() ? nodeOf(parent) : &m_tree->m_root;
    return p->Count();
}

QVariant TkivTreeModel::data(const QModelIndex &index, int role) const
{
    const TTreeNode *node = nodeOf(index);
    if (!node)
        return QVariant();
    // Tooltip and display both give the node text. The delegate does the actual painting.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return node->Text();
    return QVariant();
}

Qt::ItemFlags TkivTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- TkivTreeView: structure

TkivTreeView::TkivTreeView(QWidget *parent)
    : QTreeView(parent), m_model(new TkivTreeModel(this)), m_dataSet(std::make_unique<TADOQuery>()),
      m_timer(std::make_unique<TTimer>())
{
    // m_root needs the tree pointer, like every other node.
    m_root.m_tree = this;
    setModel(m_model);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row answers the same height from the delegate, so uniform heights let the view lay out
    // without asking each row.
    setUniformRowHeights(true);
    setIndentation(19);
    setExpandsOnDoubleClick(true);
    BuildStateImages();
    InstallDelegate();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { SelectionChanged(current); });
    // An expansion at MaxExpandedLevel or deeper is undone at once. This keeps user expansion
    // within the same depth as ExpandSubtree and setSelected.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const TTreeNode *node = m_model->nodeOf(index);
        if (node && node->Level() >= MaxExpandedLevel)
            collapse(index);
    });
    // The delayed change fires 300 ms after the last selection change, and only once QelOpenDelay
    // enables the timer.
    m_timer->setInterval(300);
    m_timer->setEnabled(false);
    m_timer->OnTimer = [this] { DelayTimer_Timer(); };
}

TkivTreeView::~TkivTreeView()
{
    // The timer callback and selection signal are cut first, so neither calls back into the view
    // while it is torn down.
    m_timer->setEnabled(false);
    m_timer->OnTimer = nullptr;
    disconnect(selectionModel(), nullptr, this, nullptr);
    // Views may still ask the model while the base class tears down.
    setModel(nullptr);
}

void TkivTreeView::Loaded()
{
    // Re-applies the check box setting. When on, this resets every node to unchecked and rebuilds
    // parent states.
    setQelCheckBox(m_checkBox);
}

// Iterative pre-order walk. Children are pushed in reverse so the first child is popped first.
// Example: top-level A (children B, C) and D give B, C after A, then D, with absolute indexes 0 to
// 3. Nothing is done while the cache is clean.
void TkivTreeView::RebuildOrder() const
{
    if (!m_orderDirty)
        return;
    m_order.clear();
    std::vector<const TTreeNode *> stack;
    for (int i = m_root.Count() - 1; i >= 0; --i)
        stack.push_back(m_root.Item(i));
    while (!stack.empty()) {
        TTreeNode *n = const_cast<TTreeNode *>(stack.back());
        stack.pop_back();
        n->m_absIndex = static_cast<int>(m_order.size());
        m_order.push_back(n);
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Item(i));
    }
    m_orderDirty = false;
}

int TkivTreeView::NodeCount() const
{
    RebuildOrder();
    return static_cast<int>(m_order.size());
}

TTreeNode *TkivTreeView::Node(int absoluteIndex) const
{
    RebuildOrder();
    return absoluteIndex >= 0 && absoluteIndex < static_cast<int>(m_order.size())
               ? m_order[size_t(absoluteIndex)]
               : nullptr;
}

void TkivTreeView::Renumber(TTreeNode *parent, int from)
{
    // Rows from `from` on shift after an insert or erase. Their m_row must follow, or siblings and
    // model indexes point at the wrong node.
    for (int i = from; i < parent->Count(); ++i)
        parent->m_children[size_t(i)]->m_row = i;
}

// The node goes into RealParent(parent), while the model is told of it under parent's index
// (invalid for null, meaning the top level). The row is clamped: with 3 children, row 10 becomes 3
// (append) and -1 becomes 0.
TTreeNode *TkivTreeView::InsertNode(TTreeNode *parent, int row, const QString &text)
{
    TTreeNode *p = RealParent(parent);
    row = std::clamp(row, 0, p->Count());
    auto node = std::make_unique<TTreeNode>();
    node->m_tree = this;
    node->m_parent = p;
    node->m_text = text;
    TTreeNode *raw = node.get();
    m_model->beginInsertRows(m_model->indexOf(parent), row, row);
    p->m_children.insert(p->m_children.begin() + row, std::move(node));
    Renumber(p, row);
    InvalidateOrder();
    m_model->endInsertRows();
    return raw;
}

TTreeNode *TkivTreeView::AddChild(TTreeNode *parent, const QString &text)
{
    return InsertNode(parent, RealParent(parent)->Count(), text);
}

TTreeNode *TkivTreeView::AddChildFirst(TTreeNode *parent, const QString &text)
{
    return InsertNode(parent, 0, text);
}

void TkivTreeView::RemoveNode(TTreeNode *node)
{
    // Null nodes, nodes of another tree and m_root (which has no parent) are ignored.
    if (!node || node->m_tree != this || !node->m_parent)
        return;
    // If the delayed node is this node or lies below it, it is forgotten. DelayTimer_Timer would
    // otherwise compare against a destroyed node.
    for (const TTreeNode *n = m_delayNode; n; n = n->m_parent)
        if (n == node) {
            m_delayNode = nullptr;
            break;
        }
    TTreeNode *p = node->m_parent;
    const int row = node->m_row;
    m_model->beginRemoveRows(m_model->indexOf(node->Parent()), row, row);
    // Erasing the unique_ptr destroys the node's whole subtree.
    p->m_children.erase(p->m_children.begin() + row);
    Renumber(p, row);
    InvalidateOrder();
    m_model->endRemoveRows();
}

void TkivTreeView::DeleteNode(TTreeNode *node)
{
    RemoveNode(node);
}

TTreeNode *TkivTreeView::Selected() const
{
    return m_model->nodeOf(currentIndex());
}

void TkivTreeView::setSelected(TTreeNode *node)
{
    // A null node clears both the current index and the selection.
    if (!node) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex idx = m_model->indexOf(node);
    // The path is opened from the top, and only as deep as nodes expand; one layout
    // follows instead of one per level.
    std::vector<TTreeNode *> path;
    for (TTreeNode *p = node->Parent(); p; p = p->Parent())
        path.push_back(p);
    const bool closed = std::any_of(path.begin(), path.end(), [this](const TTreeNode *p) {
        return !isExpanded(m_model->indexOf(p));
    });
    // Ancestors are opened from the top down, and only when one is closed and the node lies within
    // MaxExpandedLevel levels. A deeper node is selected without being shown.
    if (closed && static_cast<int>(path.size()) <= MaxExpandedLevel) {
        scheduleDelayedItemsLayout();
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            expand(m_model->indexOf(*it));
    }
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
}

void TkivTreeView::ExpandSubtree(TTreeNode *node)
{
    if (!node)
        return;
    // Marked expanded first and laid out once afterwards, down to MaxExpandedLevel.
    scheduleDelayedItemsLayout();
    // Depth-first from the node, expanding only nodes above MaxExpandedLevel that report children.
    // Those are exactly the ones the expanded-signal hook lets stay open.
    std::vector<std::pair<TTreeNode *, int>> stack{{node, node->Level()}};
    while (!stack.empty()) {
        auto [n, level] = stack.back();
        stack.pop_back();
        if (level >= MaxExpandedLevel || !n->HasChildren())
            continue;
        expand(m_model->indexOf(n));
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back({n->Item(i), level + 1});
    }
}

void TkivTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const TTreeNode *node = m_model->nodeOf(index);
    // Nodes deeper than MaxExpandedLevel cannot be shown open, so scrolling to them is skipped.
    if (node && node->Level() > MaxExpandedLevel)
        return;
    QTreeView::scrollTo(index, hint);
}

void TkivTreeView::expandAll()
{
    // Replaces the view's unbounded expandAll with the bounded walk for each top-level node.
    for (int i = 0; i < m_root.Count(); ++i)
        ExpandSubtree(m_root.Item(i));
}

TTreeNode *TkivTreeView::GetNodeAt(const QPoint &viewportPos) const
{
    return m_model->nodeOf(indexAt(viewportPos));
}

void TkivTreeView::setImages(TImageList *images)
{
    m_images = images;
    viewport()->update();
}

void TkivTreeView::setShowLines(bool on)
{
    m_showLines = on;
    viewport()->update();
}

void TkivTreeView::setShowButtons(bool on)
{
    m_showButtons = on;
    viewport()->update();
}

int TkivTreeView::QelDelayInterval() const
{
    return m_timer->Interval();
}

void TkivTreeView::setQelDelayInterval(int ms)
{
    m_timer->setInterval(ms);
}

void TkivTreeView::setQelOpenDelay(bool on)
{
    m_openDelay = on;
    // Turning the delay off also stops a countdown already running, so no delayed change arrives
    // afterwards.
    if (!on)
        m_timer->setEnabled(false);
}

void TkivTreeView::RepaintNode(const TTreeNode *)
{
    // The whole area is repainted: one request stands until the paint, so ticking a
    // subtree of thousands costs one, not one per node.
    if (m_repaintAsked)
        return;
    m_repaintAsked = true;
    viewport()->update();
}

// ---- loading

struct TkivTreeView::TLoad {
    // The node that new rows go under by ID: FromNode, or the root made for m_rootName. It is null
    // for a plain top-level load.
    TTreeNode *anchor = nullptr;
    TTreeNode *fromNode = nullptr;
    // Records waiting for their parent, with the parent's map key made once.
    struct TPending {
        std::unique_ptr<TNodeData> rec;
        QString parentKey;
    };
    // Records in arrival order. PlaceNodes uses their positions as row order.
    std::vector<TPending> pending;
    // Keys of the nodes placed before PlaceNodes runs (only the anchor), mapped to the node.
    QHash<QString, TTreeNode *> map;
    // Nodes placed but not yet in the model: new children of the anchor or of the top level
    // (in final order), and of new nodes (attached as they are placed).
    std::vector<std::unique_ptr<TTreeNode>> anchorNew;
    std::vector<std::unique_ptr<TTreeNode>> topNew;
    // The line of a record that holds the caption, when every record has the field lines
    // in column order and no event may have changed them; -1 to look the name up.
    int textLine = -1;
};

// Three cases. A top-level load with a root name adds that root at once and maps the root ID to
// it. A load under FromNode maps FromNode's own ID. Otherwise nothing is mapped, and rows whose
// parent ID equals m_rootID go to the top level.
void TkivTreeView::BeginLoad(TLoad &load, TTreeNode *FromNode)
{
    load.fromNode = FromNode;
    if (!FromNode && !m_rootName.isEmpty()) {
        auto rec = std::make_unique<TNodeData>();
        rec->sID = m_rootID;
        TTreeNode *root = AddChild(nullptr, m_rootName);
        root->m_ownData = std::move(rec);
        root->m_data = root->m_ownData.get();
        root->m_stateIndex = 1;
        load.map.insert(IdKey(m_rootID), root);
        load.anchor = root;
    } else if (FromNode) {
        load.map.insert(IdKey(NodeID(FromNode)), FromNode);
        load.anchor = FromNode;
    }
}

void TkivTreeView::AddRecord(TLoad &load, std::unique_ptr<TNodeData> rec)
{
    // OnQelNodeData may edit the record or cancel it. The parent key is made afterwards, so an
    // edited parent ID counts.
    bool cancel = false;
    if (OnQelNodeData)
        OnQelNodeData(this, rec.get(), cancel);
    if (!cancel) {
        QString key = IdKey(rec->sParentID);
        load.pending.push_back({std::move(rec), std::move(key)});
    }
}

// Picture index is level + 1, capped at 6, and also capped at the last picture of a non-empty
// image list. Example: level 0 gives 1, level 7 gives 6, and level 5 with 4 pictures gives 3.
int TkivTreeView::PictureIndexFor(int level) const
{
    int index = std::min(level + 1, kMaxLevelPicture);
    if (m_images && m_images->Count() > 0 && m_images->Count() <= index)
        index = m_images->Count() - 1;
    return index;
}

void TkivTreeView::PlaceNodes(TLoad &load, bool deferUnderFromNode)
{
    // The placing rule: passes over the pending records from the last to the first, each
    // record inserted as the first child of its parent once the parent is placed (earlier
    // in the same pass, or in an earlier pass); one pass keeps row order among the siblings
    // it places and a later pass's siblings go before an earlier one's; a pass that places
    // nothing drops what is left. Instead of walking every record in every pass (a parent
    // chain in parent-first order takes one pass per level), each pass visits only the
    // records whose parent was placed just before them, in the same order the walk would:
    // the whole load costs n log n whatever the depth.
    const int n = static_cast<int>(load.pending.size());
    if (n == 0)
        return;
    // Every distinct key becomes a small number once (the records' own keys, their parents'
    // keys and those of the nodes placed already); the passes below look nothing up by text.
    QHash<QString, int> keyIds;
    keyIds.reserve(2 * n + load.map.size());
    // QHash::operator[] inserts 0 for a new key, which then takes the new size as a 1-based
    // number, answered 0-based. Example: "a" gives 0, "b" gives 1, "a" again gives 0.
    auto intern = [&keyIds](const QString &key) {
        int &slot = keyIds[key];
        if (slot == 0)
            slot = int(keyIds.size());
        return slot - 1;
    };
    std::vector<int> parentOf(static_cast<size_t>(n)), keyOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Siblings mostly come together: the previous row's parent key is tried first.
        const QString &parentKey = load.pending[size_t(i)].parentKey;
        parentOf[size_t(i)] = i > 0 && parentKey == load.pending[size_t(i) - 1].parentKey
                                  ? parentOf[size_t(i) - 1]
                                  : intern(parentKey);
        keyOf[size_t(i)] = intern(IdKey(load.pending[size_t(i)].rec->sID));
    }
    std::vector<int> placedKeys; // keys of nodes placed before this load, in map order
    for (auto it = load.map.cbegin(); it != load.map.cend(); ++it)
        placedKeys.push_back(intern(it.key()));
    // Key number to the node that owns that ID. The first node placed with a key keeps it (see the
    // check below).
    std::vector<TTreeNode *> nodeOf(static_cast<size_t>(keyIds.size()), nullptr);
    {
        int k = 0;
        for (auto it = load.map.cbegin(); it != load.map.cend(); ++it)
            nodeOf[size_t(placedKeys[size_t(k++)])] = it.value();
    }
    // The records waiting for each key, ascending: one array cut by key.
    std::vector<int> waitStart(nodeOf.size() + 1, 0), waiting(static_cast<size_t>(n));
    // Counting sort by parent key. Example: parent keys [1, 0, 1] give counts 1 and 2, waitStart
    // [0, 1, 3] and waiting [1, 0, 2]. Each key's waiting records stay in ascending order.
    for (int i = 0; i < n; ++i)
        ++waitStart[size_t(parentOf[size_t(i)]) + 1];
    for (size_t k = 1; k < waitStart.size(); ++k)
        waitStart[k] += waitStart[k - 1];
    {
        std::vector<int> fill(waitStart.begin(), waitStart.end() - 1);
        for (int i = 0; i < n; ++i)
            waiting[size_t(fill[size_t(parentOf[size_t(i)])]++)] = i;
    }
    std::vector<char> placed(size_t(n), 0);
    // Levels of the nodes that can be parents here: the anchor and the new nodes.
    QHash<const TTreeNode *, int> levels;
    levels.reserve(n + 1);
    if (load.anchor)
        levels.insert(load.anchor, load.anchor->Level());
    // A node's level is looked up rather than walked. A null parent means top level (0), otherwise
    // the parent's level + 1.
    auto levelOf = [&levels](const TTreeNode *node) { return node ? levels.value(node) + 1 : 0; };

    // Pass 1 starts with the children of what is placed already and, unless deferred, the
    // rows of the root ID (top-level when no placed node has that ID).
    std::vector<int> next;
    for (int k : placedKeys)
        next.insert(next.end(), waiting.begin() + waitStart[size_t(k)],
                    waiting.begin() + waitStart[size_t(k) + 1]);
    // Deferred loads (OpenData under a node) seed nothing by the root ID. Their rows go only under
    // nodes whose IDs they name.
    if (!deferUnderFromNode)
        for (int i = 0; i < n; ++i)
            if (load.pending[size_t(i)].rec->sParentID == m_rootID)
                next.push_back(i);
    int left = n;
    while (!next.empty() && left > 0) {
        // Visited from the last record to the first; records found while placing this pass
        // join it when they come later in the walk (lower index), else the next pass.
        std::priority_queue<int> walk(std::less<int>(), std::move(next));
        next = {};
        std::unordered_map<TTreeNode *, std::vector<std::unique_ptr<TTreeNode>>> added;
        std::vector<TTreeNode *> addedOrder;
        int last = n; // the walk's position: only lower indexes may still join this pass
        while (!walk.empty()) {
            const int i = walk.top();
            walk.pop();
            // A record can be queued twice, for example under a placed key and again as a root-ID
            // row. A second visit finds it placed or not below the walk position, and is skipped.
            if (placed[size_t(i)] || i >= last)
                continue;
            last = i;
            TLoad::TPending &pending = load.pending[size_t(i)];
            TTreeNode *current = nodeOf[size_t(parentOf[size_t(i)])];
            // Without a placed parent, only non-deferred rows of the root ID go to the top level,
            // under m_root. All others wait, since m_root is never in nodeOf.
            if (!current && (pending.rec->sParentID != m_rootID || deferUnderFromNode))
                continue; // waits for its parent's key
            placed[size_t(i)] = 1;
            --left;
            std::unique_ptr<TNodeData> &rec = pending.rec;
            auto node = std::make_unique<TTreeNode>();
            node->m_tree = this;
            node->m_parent = current ? current : &m_root;
            node->m_text = load.textLine >= 0 && !OnQelNodeData
                               ? rec->RowField(load.textLine)
                               : rec->GetFieldValue(m_textName);
            // New nodes start unchecked (state 1).
            node->m_stateIndex = 1;
            const int level = levelOf(current);
            node->m_imageIndex = PictureIndexFor(level);
            node->m_selectedIndex = m_selectedIndex;
            levels.insert(node.get(), level);
            node->m_ownData = std::move(rec);
            node->m_data = node->m_ownData.get();
            const int key = keyOf[size_t(i)];
            // Only the first node placed with an ID wakes its waiting children. Waiting records
            // before this one join this pass; those after it go to the next pass, so the walk
            // order holds.
            if (!nodeOf[size_t(key)]) {
                nodeOf[size_t(key)] = node.get();
                for (int w = waitStart[size_t(key)]; w < waitStart[size_t(key) + 1]; ++w) {
                    const int j = waiting[size_t(w)];
                    if (placed[size_t(j)])
                        continue;
                    if (j < i)
                        walk.push(j);
                    else
                        next.push_back(j);
                }
            }
            // Nodes are grouped by parent, with parents kept in the order they were first met, so
            // the attach below runs once per parent.
            auto &list = added[current];
            if (list.empty())
                addedOrder.push_back(current);
            list.push_back(std::move(node));
        }
        // The walk placed siblings from last to first, so each list is reversed into row order and
        // put before the target's earlier children. Example: pass 1 places rows 5 and 3 under P,
        // giving [3, 5]; pass 2 places row 7, giving [7, 3, 5].
        for (TTreeNode *parent : addedOrder) {
            auto &list = added[parent];
            std::reverse(list.begin(), list.end());
            // The anchor's and the top level's new children wait in the load for one model
            // insertion. New nodes are outside the model, so they take children directly and are
            // renumbered.
            std::vector<std::unique_ptr<TTreeNode>> *target;
            if (!parent)
                target = &load.topNew;
            else if (parent == load.anchor)
                target = &load.anchorNew;
            else
                target = &parent->m_children;
            list.insert(list.end(), std::make_move_iterator(target->begin()),
                        std::make_move_iterator(target->end()));
            *target = std::move(list);
            if (parent && parent != load.anchor)
                Renumber(parent);
        }
    }
    // Orphans and cycles never find a placed parent: they are dropped.
    load.pending.clear();
}

void TkivTreeView::FinishLoad(TLoad &load)
{
    // Attach what was placed: one insertion for the anchor's new children, one for the
    // new top-level nodes.
    auto attach = [this](TTreeNode *parent, std::vector<std::unique_ptr<TTreeNode>> &nodes) {
        // New nodes go before the parent's existing children as rows 0 to count-1, in one
        // insertion, and all rows are renumbered.
        if (nodes.empty())
            return;
        TTreeNode *p = RealParent(parent);
        const int count = static_cast<int>(nodes.size());
        m_model->beginInsertRows(m_model->indexOf(parent), 0, count - 1);
        nodes.insert(nodes.end(), std::make_move_iterator(p->m_children.begin()),
                     std::make_move_iterator(p->m_children.end()));
        p->m_children = std::move(nodes);
        Renumber(p);
        InvalidateOrder();
        m_model->endInsertRows();
        nodes.clear();
    };
    attach(load.anchor, load.anchorNew);
    attach(nullptr, load.topNew);
    load.pending.clear();
    // OnQelAddNode runs for every node in the tree, old and new, and the anchor is then opened.
    RaiseAddNode();
    if (load.anchor)
        expand(m_model->indexOf(load.anchor));
}

void TkivTreeView::RaiseAddNode()
{
    if (!OnQelAddNode)
        return;
    // A copy of the pre-order list is taken before any handler runs, so changes made by a handler
    // do not alter the sequence being walked.
    RebuildOrder();
    const std::vector<TTreeNode *> nodes = m_order;
    for (TTreeNode *node : nodes)
        OnQelAddNode(this, node);
}

void TkivTreeView::LoadRows(TTreeNode *FromNode, bool deferUnderFromNode,
                            const std::function<void(TLoad &)> &readRows)
{
    // The nodes placed so far stay and the events still run when reading fails.
    TLoad load;
    // A failed read still attaches what was placed and raises the events before the exception
    // passes on.
    try {
        BeginLoad(load, FromNode);
        readRows(load);
        PlaceNodes(load, deferUnderFromNode);
    } catch (...) {
        FinishLoad(load);
        throw;
    }
    FinishLoad(load);
}

bool TkivTreeView::BeginUpdateData(bool active, TTreeNode *FromNode)
{
    // The change flags are reset and the node's children (or the whole tree for null) are cleared.
    // An inactive source only raises OnQelAddNode over what is left and answers false.
    m_modified = false;
    m_checkChanged = false;
    ClearTree(FromNode, false);
    if (!active)
        RaiseAddNode();
    return active;
}

bool TkivTreeView::OpenData(const QString &sql, TTreeNode *FromNode, bool ASQLCache)
{
    // Only a full load resets the modified and check-changed flags. A load under a node keeps
    // them.
    if (!FromNode) {
        m_modified = false;
        m_checkChanged = false;
    }
    ClearTree(FromNode, false);
    if (!OnQelOpenData)
        return false;
    m_dataSet->setSQL(sql);
    // The cache tag is set only when caching is asked for, and 0 clears it otherwise.
    m_dataSet->setTag(ASQLCache ? kSqlCacheTag : 0);
    const bool result = OnQelOpenData(this, m_dataSet.get());
    // The handler's answer is returned as is. Rows are loaded only if the data set came back open.
    if (!m_dataSet->Active())
        return result;
    LoadRows(FromNode, FromNode != nullptr, [this](TLoad &load) {
        // Straight from the recordset, from the current row on.
        TRecordsetPtr rs = m_dataSet->Recordset();
        const QStringList names = rs->FieldNames();
        const int idCol = FirstFieldIndex(names, m_idName);
        const int pidCol = FirstFieldIndex(names, m_parentName);
        load.textLine = FirstFieldIndex(names, m_textName);
        std::vector<TColumnText> kinds;
        for (int c = 0; c < names.size(); ++c)
            kinds.push_back(ColumnTextOf(rs->FieldDef(c).DataType));
        // Rows can be read by physical position only in browse state. Otherwise row is -1 and
        // every column goes through the field.
        const bool raw = rs->State() == TDataSetState::dsBrowse;
        load.pending.reserve(size_t(rs->RecordCount()));
        // Integer and text columns are read straight from storage when a record is first
        // asked for; the other types go through the field now, as the cursor shows them.
        std::shared_ptr<TNodeRowSource> rows;
        // The lazy path needs browse state, integer or text columns only, and no field name
        // containing '='. Such a name would split the "name=value" lines at the wrong place.
        if (raw && std::all_of(kinds.begin(), kinds.end(),
                               [](TColumnText k) { return k != TColumnText::Field; }) &&
            std::none_of(names.begin(), names.end(),
                         [](const QString &n) { return n.contains(QLatin1Char('=')); })) {
            rows = std::make_shared<TNodeRowSource>();
            rows->rs = rs->Clone();
            rows->names = names;
            for (TColumnText k : kinds)
                rows->integer.push_back(k == TColumnText::Integer ? 1 : 0);
        }
        // At most RecordCount rows are read, starting from the current record and stopping at Eof.
        for (int k = rs->RecordCount(); k > 0 && !rs->Eof(); --k, rs->Next()) {
            const int row = raw ? rs->CurrentPhysicalRow() : -1;
            if (rows) {
                auto rec = std::make_unique<TNodeData>();
                if (idCol >= 0)
                    rec->sID = rows->Text(row, idCol);
                if (pidCol >= 0)
                    rec->sParentID = rows->Text(row, pidCol);
                rec->BindRow(rows, row);
                AddRecord(load, std::move(rec));
                continue;
            }
            AddRecord(load, RecordOf(names, idCol, pidCol, [&](int c) {
                          // With no physical row (not browsing), every column goes through the
                          // field text.
                          const TColumnText kind = row < 0 ? TColumnText::Field : kinds[size_t(c)];
                          if (kind != TColumnText::Field && rs->RawIsNull(row, c))
                              return QString();
                          if (kind == TColumnText::Integer)
                              return QString::number(rs->RawInt(row, c));
                          if (kind == TColumnText::Text)
                              return rs->RawText(row, c);
                          return ADOFieldValueToText(*rs->Fields(c));
                      }));
        }
    });
    return result;
}

bool TkivTreeView::UpdateData(TADOQuery *DataSet, TTreeNode *FromNode)
{
    if (!BeginUpdateData(DataSet && DataSet->Active(), FromNode))
        return false;
    LoadRows(FromNode, false, [this, DataSet](TLoad &load) {
        // Controls are detached during the walk, and the guard re-enables them on every exit,
        // including an exception.
        DataSet->DisableControls();
        struct Enable {
            TADOQuery *q;
            ~Enable() { q->EnableControls(); }
        } enable{DataSet};
        QStringList names;
        for (int c = 0; c < DataSet->FieldCount(); ++c)
            names << DataSet->Fields(c)->FieldName();
        const int idCol = FirstFieldIndex(names, m_idName);
        const int pidCol = FirstFieldIndex(names, m_parentName);
        load.textLine = FirstFieldIndex(names, m_textName);
        load.pending.reserve(size_t(DataSet->RecordCount()));
        // Unlike OpenData, this starts from the first record and takes every field as AsString.
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            AddRecord(load, RecordOf(names, idCol, pidCol,
                                     [DataSet](int c) { return DataSet->Fields(c)->AsString(); }));
    });
    return true;
}

bool TkivTreeView::UpdateData(TQelDB *DataSet, TTreeNode *FromNode)
{
    if (!BeginUpdateData(DataSet != nullptr, FromNode))
        return false;
    LoadRows(FromNode, false, [this, DataSet](TLoad &load) {
        DataSet->First();
        // The record count is read once. Each record's lines come from GetValueList, and the IDs
        // are then looked up in them by name.
        const quint32 count = DataSet->RecordCount();
        load.pending.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            auto rec = std::make_unique<TNodeData>();
            DataSet->GetValueList(rec->Values(), true);
            rec->sID = rec->Values().Values(m_idName);
            rec->sParentID = rec->Values().Values(m_parentName);
            AddRecord(load, std::move(rec));
            DataSet->Next();
        }
    });
    return true;
}

// Loads one level only: rows whose parent field equals the root ID, appended in query order from
// the current record. Unlike the other loads, it answers true whenever the data set is open,
// whatever the handler said.
bool TkivTreeView::InitTreeLevel(const QString &sql)
{
    ClearTree(nullptr, false);
    bool result = false;
    if (OnQelOpenData) {
        m_dataSet->setSQL(sql);
        result = OnQelOpenData(this, m_dataSet.get());
    }
    if (!m_dataSet->Active())
        return result;
    TTreeNode *root = nullptr;
    setUpdatesEnabled(false);
    if (!m_rootName.isEmpty()) {
        root = AddChild(nullptr, m_rootName);
        root->m_ownData = std::make_unique<TNodeData>();
        root->m_data = root->m_ownData.get();
        root->m_data->sID = m_rootID;
        // The root is marked as having its children loaded. Its image is 1 and its selected image
        // is 0.
        root->m_data->SubLoaded = true;
        root->m_imageIndex = 1;
        root->m_selectedIndex = 0;
    }
    TADOQuery &q = *m_dataSet;
    std::vector<std::unique_ptr<TTreeNode>> nodes;
    TTreeNode *parent = RealParent(root);
    for (; !q.Eof(); q.Next()) {
        if (GetFieldString(q, m_parentName) != m_rootID)
            continue;
        auto node = std::make_unique<TTreeNode>();
        node->m_tree = this;
        node->m_parent = parent;
        node->m_text = GetFieldString(q, m_textName);
        // Image and selected index of -2 are negative, so ItemParts gives such nodes no image
        // rect.
        node->m_imageIndex = -2;
        node->m_selectedIndex = -2;
        node->m_ownData = std::make_unique<TNodeData>();
        node->m_data = node->m_ownData.get();
        node->m_data->sID = GetFieldString(q, m_idName);
        node->m_data->sParentID = m_rootID;
        for (int c = 0; c < q.FieldCount(); ++c)
            node->m_data->Values().Add(q.Fields(c)->FieldName() + QLatin1Char('=') +
                                    q.Fields(c)->AsString());
        nodes.push_back(std::move(node));
    }
    if (!nodes.empty()) {
        const int first = parent->Count();
        m_model->beginInsertRows(m_model->indexOf(root), first,
                                 first + static_cast<int>(nodes.size()) - 1);
        for (auto &n : nodes)
            parent->m_children.push_back(std::move(n));
        Renumber(parent, first);
        InvalidateOrder();
        m_model->endInsertRows();
    }
    setUpdatesEnabled(true);
    return true;
}

TTreeNode *TkivTreeView::AddNode(TTreeNode *Parent, const QString &AID, const QString &AName)
{
    auto rec = std::make_unique<TNodeData>();
    // The parent's ID comes from its ID field value, not its sID. Top-level nodes get an empty
    // parent ID.
    const QString pid = Parent ? GetValue(Parent, m_idName) : QString();
    rec->sID = AID;
    rec->sParentID = pid;
    rec->SetFieldValue(m_parentName, pid);
    rec->SetFieldValue(m_idName, AID);
    rec->SetFieldValue(m_textName, AName);
    // Appended as the parent's last child, unchecked, with the level-based picture.
    TTreeNode *node = AddChild(Parent, AName);
    node->m_ownData = std::move(rec);
    node->m_data = node->m_ownData.get();
    node->m_stateIndex = 1;
    node->m_imageIndex = PictureIndexFor(node->Level());
    node->m_selectedIndex = m_selectedIndex;
    return node;
}

void TkivTreeView::AddNodeObject(TNodeData *o)
{
    // Null is ignored. The object stays in m_objectList until a full ClearTree empties it.
    if (o)
        m_objectList.emplace_back(o);
}

void TkivTreeView::ClearTree(TTreeNode *Node, bool ADelCurrNode)
{
    // The selection is cleared first, so the current index never refers to a removed node.
    setSelected(nullptr);
    // Null resets the whole model, drops the stored objects and forgets the delayed node.
    if (!Node) {
        m_model->beginResetModel();
        m_root.m_children.clear();
        m_objectList.clear();
        m_delayNode = nullptr;
        InvalidateOrder();
        m_model->endResetModel();
        return;
    }
    if (Node->Count() > 0) {
        // The delayed node is forgotten when it is this node or lies below it, because the
        // children are about to be destroyed.
        for (const TTreeNode *n = m_delayNode; n; n = n->m_parent)
            if (n == Node) {
                m_delayNode = nullptr;
                break;
            }
        m_model->beginRemoveRows(m_model->indexOf(Node), 0, Node->Count() - 1);
        Node->m_children.clear();
        InvalidateOrder();
        m_model->endRemoveRows();
    }
    // With ADelCurrNode the node itself goes too, through RemoveNode.
    if (ADelCurrNode)
        RemoveNode(Node);
}

int TkivTreeView::DeleteEmptyNode(int ImageIndex)
{
    RebuildOrder();
    const std::vector<TTreeNode *> nodes = m_order;
    int count = 0;
    // Backwards through pre-order, so a node's descendants are visited before it, and no node
    // destroyed with an ancestor is visited afterwards.
    for (size_t i = nodes.size(); i-- > 0;) {
        TTreeNode *n = nodes[i];
        if (n->m_imageIndex == ImageIndex && !n->HasChildren()) {
            RemoveNode(n);
            ++count;
        }
    }
    return count;
}

// ---- values

QString TkivTreeView::GetValue(const TTreeNode *Node, const QString &f_name,
                               const QString &s_Default) const
{
    // An empty value is treated like a missing one: both give s_Default.
    if (!Node || !Node->Data())
        return s_Default;
    const QString v = Node->Data()->GetFieldValue(f_name);
    return v.isEmpty() ? s_Default : v;
}

void TkivTreeView::SetValue(TTreeNode *Node, const QString &f_Name, const QString &Value)
{
    if (!Node || !Node->Data())
        return;
    Node->Data()->SetFieldValue(f_Name, Value);
    // Field names compare case-insensitively. Writing the text field also updates the caption.
    if (f_Name.toLower() == m_textName.toLower())
        Node->setText(Value);
    m_modified = true;
}

QString TkivTreeView::GetValueList(TTreeNode *tRootNode, const QString &f_name, bool Checked,
                                   bool isSingle) const
{
    // Walks tRootNode and its subtree in pre-order, or GetFirstNode() and the subtree under it
    // when no node is given.
    TTreeNode *start = tRootNode ? tRootNode : GetFirstNode();
    QStringList values;
    std::vector<const TTreeNode *> stack;
    if (start)
        stack.push_back(start);
    while (!stack.empty()) {
        const TTreeNode *n = stack.back();
        stack.pop_back();
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->Item(i));
        if (Checked && !GetNodeChecked(n))
            continue;
        const QString v = GetValue(n, f_name);
        // Empty values are skipped. With isSingle, each value goes through SqlQuoted before
        // joining. Example: a and b join as "a,b".
        if (!v.isEmpty())
            values << (isSingle ? SqlQuoted(v, true) : v);
    }
    return values.join(QLatin1Char(','));
}

// ---- selection and search

QString TkivTreeView::GetSelectNodeID() const
{
    return NodeID(Selected());
}

bool TkivTreeView::SetSelectNodeID(const QString &ID)
{
    // The first node in pre-order whose sID equals ID exactly (case-sensitive) is selected.
    RebuildOrder();
    for (TTreeNode *n : m_order)
        if (n->Data() && n->Data()->sID == ID) {
            setSelected(n);
            return true;
        }
    return false;
}

TTreeNode *TkivTreeView::FindTreeNode(const QString &f_Name, const QString &f_Value,
                                      int FromIndex) const
{
    RebuildOrder();
    // A negative FromIndex starts at 0. Values compare case-insensitively, so an empty f_Value
    // matches nodes lacking the field.
    for (int i = std::max(FromIndex, 0); i < static_cast<int>(m_order.size()); ++i)
        if (GetValue(m_order[size_t(i)], f_Name).compare(f_Value, Qt::CaseInsensitive) == 0)
            return m_order[size_t(i)];
    return nullptr;
}

TTreeNode *TkivTreeView::SearchTVName(const QString &AValue, const QString &fName)
{
    if (AValue.isEmpty())
        return nullptr;
    RebuildOrder();
    const int count = static_cast<int>(m_order.size());
    if (count == 0)
        return nullptr;
    // The search starts after the selected node (or after node 0) and wraps round. Example: 5
    // nodes with node 3 selected test 4, 0, 1, 2. The start node itself is never tested, and the
    // match is case-sensitive.
    const int start = Selected() ? Selected()->AbsoluteIndex() : 0;
    for (int i = (start + 1) % count; i != start; i = (i + 1) % count) {
        TTreeNode *n = m_order[size_t(i)];
        if (GetValue(n, fName).contains(AValue)) {
            setSelected(n);
            return n;
        }
    }
    return nullptr;
}

bool TkivTreeView::GetSelectValue(QString &AText, QString &AValue) const
{
    AText.clear();
    AValue.clear();
    // Without check boxes the answer is the selected node's text and ID, or empty strings when
    // nothing is selected.
    if (!m_checkBox) {
        if (const TTreeNode *n = Selected()) {
            AText = n->Text();
            AValue = NodeID(n);
        }
        return true;
    }
    RebuildOrder();
    for (const TTreeNode *n : m_order) {
        // Checked nodes are collected in pre-order. The root ID node is left out, and so are nodes
        // with children when m_readLeaf is set. IDs and texts are joined with commas.
        if (!GetNodeChecked(n) || NodeID(n) == m_rootID || (n->HasChildren() && m_readLeaf))
            continue;
        if (!AValue.isEmpty()) {
            AValue += QLatin1Char(',');
            AText += QLatin1Char(',');
        }
        AValue += NodeID(n);
        AText += n->Text();
    }
    return true;
}

// ---- check states

bool TkivTreeView::GetNodeChecked(const TTreeNode *Node) const
{
    // State 2 is checked. 1 is unchecked and 3 is mixed, as StateFromChildren answers.
    return Node && Node->m_stateIndex == 2;
}

int TkivTreeView::GetNodeCheckeState(const TTreeNode *Node) const
{
    return Node ? Node->m_stateIndex : -1;
}

void TkivTreeView::SetNodeChecked(TTreeNode *Node, bool Checked)
{
    SetNodeCheckeState(Node, Checked ? 2 : 1);
}

void TkivTreeView::NodeCheckStateChange(TTreeNode *node, int state)
{
    // Disabled and read-only nodes keep their state.
    if (!node || (node->Data() && (!node->Data()->FEnabled || node->Data()->FReadOnly)))
        return;
    m_checkChanged = true;
    // During a mouse click (m_checking) neither event is raised. OnQelSetCheckState still sees the
    // old state, since it runs before the change.
    if (!m_checking && OnQelSetCheckState)
        OnQelSetCheckState(this, node, state);
    node->setStateIndex(state);
    if (!m_checking && OnQelCheckNode)
        OnQelCheckNode(this);
}

void TkivTreeView::SetNodeCheckeState(TTreeNode *Node, int CheckState)
{
    if (!Node || (Node->Data() && (!Node->Data()->FEnabled || Node->Data()->FReadOnly)))
        return;
    NodeCheckStateChange(Node, CheckState);
    // Descendants and ancestors follow only with auto-check on and not already inside a spread.
    // The nested calls below find m_setingNode set, so each changes only its own node.
    if (!m_autoCheckChild || m_setingNode)
        return;
    m_setingNode = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_setingNode};
    setAllChild(Node, CheckState);
    setAllParent(Node);
}

void TkivTreeView::setAllChild(TTreeNode *tFrom, int CheckState)
{
    if (!tFrom)
        return;
    // Every descendant after its own descendants (post-order), without recursion.
    std::vector<std::pair<TTreeNode *, int>> stack{{tFrom, 0}};
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        if (next < node->Count()) {
            TTreeNode *child = node->Item(next++);
            stack.push_back({child, 0});
            continue;
        }
        TTreeNode *done = node;
        stack.pop_back();
        if (done != tFrom)
            SetNodeCheckeState(done, CheckState);
    }
}

// Answers 3 when any child is mixed or children are both checked and unchecked, 2 when some are
// checked, and 1 otherwise. Children in other states count as neither: states {2, 0} give 2, and
// {0, 0} give 1.
int TkivTreeView::StateFromChildren(const TTreeNode *parent) const
{
    bool checked = false;
    bool unchecked = false;
    for (int i = 0; i < parent->Count(); ++i) {
        const int s = parent->Item(i)->m_stateIndex;
        if (s == 3)
            return 3;
        if (s == 2)
            checked = true;
        else if (s == 1)
            unchecked = true;
        if (checked && unchecked)
            return 3;
    }
    return checked ? 2 : 1;
}

void TkivTreeView::setAllParent(TTreeNode *tFrom)
{
    // Each ancestor up to the top level takes its state from its children, nearest first.
    for (TTreeNode *parent = tFrom ? tFrom->Parent() : nullptr; parent; parent = parent->Parent())
        SetNodeCheckeState(parent, StateFromChildren(parent));
}

// Auto-check is switched off, so each call changes only its node, and the guard restores it. Here
// any child that is neither 2 nor 3 counts against "all checked": states {2, 0} give 3, where
// StateFromChildren gives 2.
void TkivTreeView::SetParentState()
{
    const bool saved = m_autoCheckChild;
    m_autoCheckChild = false;
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_autoCheckChild, saved};
    // Children before their parents (reverse pre-order): one pass gives every parent the
    // state of its final children, however deep the tree.
    RebuildOrder();
    const std::vector<TTreeNode *> nodes = m_order;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TTreeNode *n = *it;
        if (!n->HasChildren())
            continue;
        bool grey = false;
        bool anyChecked = false;
        bool allChecked = true;
        for (int i = 0; i < n->Count(); ++i) {
            const int s = n->Item(i)->m_stateIndex;
            if (s == 3)
                grey = true;
            else if (s == 2)
                anyChecked = true;
            else
                allChecked = false;
        }
        SetNodeCheckeState(n, grey ? 3 : anyChecked ? (allChecked ? 2 : 3) : 1);
    }
}

void TkivTreeView::SelectAll(bool isCheck)
{
    // Only with check boxes. Auto-check is off during the loop, so each node is set by itself.
    if (!m_checkBox)
        return;
    const bool saved = m_autoCheckChild;
    m_autoCheckChild = false;
    RebuildOrder();
    const std::vector<TTreeNode *> nodes = m_order;
    for (TTreeNode *n : nodes)
        SetNodeChecked(n, isCheck);
    m_autoCheckChild = saved;
}

void TkivTreeView::SetTreeID(const QString &TreeID)
{
    // Commas wrap both the list and each ID, so only whole IDs match. Example: list "1,12" becomes
    // ",1,12,", where ",2," is not found. Empty IDs are never checked.
    const QString wrapped = QLatin1Char(',') + TreeID + QLatin1Char(',');
    const bool saved = m_setingNode;
    // Spreading is suppressed while every node is set. The parents are then recomputed in one pass
    // by SetParentState when auto-check is on.
    m_setingNode = true;
    RebuildOrder();
    const std::vector<TTreeNode *> nodes = m_order;
    for (TTreeNode *n : nodes) {
        const QString id = NodeID(n);
        SetNodeChecked(n,
                       !id.isEmpty() && wrapped.contains(QLatin1Char(',') + id + QLatin1Char(',')));
    }
    m_setingNode = saved;
    if (m_autoCheckChild)
        SetParentState();
}

QString TkivTreeView::GetTreeID(bool hasGray)
{
    // Mixed nodes count as selected for this one call only.
    m_getGrayNode = hasGray;
    int count = 0;
    const QString result = GetTreeID(nullptr, true, true, count);
    m_getGrayNode = false;
    return result;
}

QString TkivTreeView::GetTreeID(TTreeNode *tRootNode, bool SubTree, bool Checked, int &iCount) const
{
    iCount = 0;
    const TTreeNode *start = tRootNode ? tRootNode : GetFirstNode();
    if (!start)
        return QString();
    // A node qualifies when it is not the root ID and either it is mixed with gray allowed, it is
    // checked, or no filter applies (Checked false or no check boxes).
    auto qualifies = [&](const TTreeNode *node) {
        return NodeID(node) != m_rootID &&
               ((m_getGrayNode && node->m_stateIndex == 3) || GetNodeChecked(node) || !Checked ||
                !m_checkBox);
    };
    if (!SubTree) {
        if (!qualifies(start))
            return QString();
        iCount = 1;
        return NodeID(start);
    }
    // The subtree in pre-order, without recursion.
    std::vector<const TTreeNode *> order;
    std::vector<const TTreeNode *> stack{start};
    while (!stack.empty()) {
        const TTreeNode *node = stack.back();
        stack.pop_back();
        order.push_back(node);
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->Item(i));
    }
    // The IDs join in pre-order, empty ones left out. A node's count takes a child's count
    // only when the child's subtree gives some text (a node of empty ID counts with it).
    QStringList ids;
    for (const TTreeNode *node : order)
        if (qualifies(node) && !NodeID(node).isEmpty())
            ids << NodeID(node);
    QHash<const TTreeNode *, std::pair<int, bool>> sub; // count, gives text
    // Example: A (ID "a") has children B (empty ID) and C (ID "c"), all qualifying. B gives no
    // text and is not counted, so A counts 2 and the answer is "a,c".
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const TTreeNode *node = *it;
        const bool own = qualifies(node);
        int count = own ? 1 : 0;
        bool text = own && !NodeID(node).isEmpty();
        for (int i = 0; i < node->Count(); ++i) {
            const auto child = sub.value(node->Item(i));
            if (child.second) {
                count += child.first;
                text = true;
            }
        }
        sub.insert(node, {count, text});
    }
    iCount = sub.value(start).first;
    return ids.join(QLatin1Char(','));
}

void TkivTreeView::SetNodeEnabled(TTreeNode *Node, bool AEnabled)
{
    if (!Node || !Node->Data())
        return;
    // A disabled node is drawn with the disabled box and refuses check changes until it is enabled
    // again.
    Node->Data()->FEnabled = AEnabled;
    RepaintNode(Node);
}

void TkivTreeView::SetNodeReadOnly(TTreeNode *Node, bool AReadOnly)
{
    if (Node && Node->Data())
        Node->Data()->FReadOnly = AReadOnly;
}

void TkivTreeView::setQelCheckBox(bool on)
{
    m_checkBox = on;
    if (on) {
        // Every node unchecked by itself, then the parents of frozen nodes take their
        // state from their children in one pass: no walk over subtrees and ancestors per
        // node, which costs the square of a deep tree's depth.
        RebuildOrder();
        const std::vector<TTreeNode *> nodes = m_order;
        {
            const bool saved = m_setingNode;
            m_setingNode = true;
            for (TTreeNode *n : nodes)
                SetNodeCheckeState(n, 1);
            m_setingNode = saved;
        }
        // With auto-check on, parents take their state from their children, walking the pre-order
        // backwards so children come first. Turning check boxes off only repaints; states stay as
        // they are.
        if (m_autoCheckChild && !m_setingNode) {
            m_setingNode = true;
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
                if ((*it)->HasChildren())
                    SetNodeCheckeState(*it, StateFromChildren(*it));
            m_setingNode = false;
        }
    }
    viewport()->update();
}

// ---- mouse, keys and the delayed change

void TkivTreeView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_checkBox) {
        // While the click is handled, check changes raise no OnQelSetCheckState or OnQelCheckNode.
        // OnQelCheck below is raised instead.
        m_checking = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_checking};
        const QPoint pos = e->position().toPoint();
        TTreeNode *node = GetNodeAt(pos);
        bool onCheck = false;
        bool onItem = false;
        if (node) {
            const TItemParts parts = ItemParts(node);
            onCheck = parts.stateRect.contains(pos);
            // The item's left edge is the state box, else the image, else the caption. onItem
            // tests only x, from there to the caption's right edge.
            const int left = parts.stateRect.isEmpty()
                                 ? (parts.imageRect.isEmpty() ? parts.captionRect.left()
                                                              : parts.imageRect.left())
                                 : parts.stateRect.left();
            onItem = pos.x() >= left && pos.x() <= parts.captionRect.right();
        }
        // A click on the box, or anywhere on the item when m_textChecked is set, toggles the
        // check. m_canCheck is the default and OnQelCanCheck may veto.
        if (node && (onCheck || (m_textChecked && onItem))) {
            bool canCheck = m_canCheck;
            if (OnQelCanCheck)
                OnQelCanCheck(this, node, canCheck);
            if (canCheck) {
                SetNodeChecked(node, !GetNodeChecked(node));
                setSelected(node);
                if (OnQelCheck)
                    OnQelCheck(this, node);
            }
        }
        // With m_textClick, a click on the item but not on its box toggles expansion.
        if (node && m_textClick && onItem && !onCheck)
            node->setExpanded(!node->Expanded());
    }
    // The view's own handling follows, and right-click selection comes after it.
    QTreeView::mousePressEvent(e);
    if (e->button() == Qt::RightButton && m_rightClickSelect)
        if (TTreeNode *node = GetNodeAt(e->position().toPoint()))
            setSelected(node);
}

void TkivTreeView::keyPressEvent(QKeyEvent *e)
{
    // "*" opens the whole subtree: bounded here, unbounded in the view.
    if (e->key() == Qt::Key_Asterisk) {
        ExpandSubtree(Selected());
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
    // Space toggles the check after the view's own handling. Unlike a click, this raises the check
    // events.
    if (m_checkBox && e->key() == Qt::Key_Space)
        if (TTreeNode *n = Selected())
            SetNodeChecked(n, !GetNodeChecked(n));
}

void TkivTreeView::SelectionChanged(const QModelIndex &current)
{
    // Each change restarts the countdown, so only a selection that stays put for the whole
    // interval reaches DelayTimer_Timer. OnChange runs at once.
    m_timer->setEnabled(false);
    if (OnChange)
        OnChange(this, m_model->nodeOf(current));
    if (m_openDelay)
        m_timer->setEnabled(true);
}

void TkivTreeView::DelayTimer_Timer()
{
    // Fires once per countdown. The event runs only when the selection differs from the last
    // delayed node: moving away and back within the interval raises nothing.
    m_timer->setEnabled(false);
    TTreeNode *node = Selected();
    if (node != m_delayNode && OnQelDelayChange)
        OnQelDelayChange(this, node);
    m_delayNode = node;
}
