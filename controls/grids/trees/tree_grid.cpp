#include "controls/grids/trees/tree_grid.h"

#include "core/text/field_text.h"
#include "core/text/hash_object.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/message_box.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>

namespace
{
constexpr int kMaxColWidth = 400;
constexpr QRgb kGridLineColor = 0xC0C0C0;
} // namespace

TVirtualNode::~TVirtualNode()
{
    delete Data;
}

// The nodes as an item model: the internal pointer of an index is its node.
class TkivTreeGridModel : public QAbstractItemModel
{
public:
    explicit TkivTreeGridModel(TkivTreeGrid *grid) : QAbstractItemModel(grid), m_grid(grid) {}

    PVirtualNode node(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<PVirtualNode>(index.internalPointer())
                               : m_grid->FRoot.get();
    }

    static int rowOf(PVirtualNode n)
    {
        const auto &siblings = n->Parent->Children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == n)
                return int(i);
        return -1;
    }

    QModelIndex indexOf(PVirtualNode n, int column) const
    {
        if (!n || n == m_grid->FRoot.get() || !n->Parent)
            return {};
        return createIndex(rowOf(n), column, n);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        PVirtualNode p = node(parent);
        if (row < 0 || row >= int(p->Children.size()) || column < 0 || column >= m_columns)
            return {};
        return createIndex(row, column, p->Children[row].get());
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        return indexOf(node(child)->Parent, 0);
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.column() > 0)
            return 0;
        return int(node(parent)->Children.size());
    }

    int columnCount(const QModelIndex &) const override { return m_columns; }

    bool hasChildren(const QModelIndex &parent) const override
    {
        if (parent.column() > 0)
            return false;
        PVirtualNode n = node(parent);
        return !n->Children.empty() || (parent.isValid() && n->HasChildren);
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        PVirtualNode n = node(parent);
        return parent.isValid() && n->HasChildren && !n->ChildrenAsked && n->Children.empty();
    }

    void fetchMore(const QModelIndex &parent) override
    {
        PVirtualNode n = node(parent);
        if (!parent.isValid() || n->ChildrenAsked)
            return;
        bool allowed = true;
        if (m_grid->OnQelExpanding)
            m_grid->OnQelExpanding(m_grid, n, allowed);
        if (allowed && !n->ChildrenAsked)
            m_grid->initChildren(n);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_grid->GetText(node(index), index.column());
        if (role == Qt::SizeHintRole)
            return QSize(-1, node(index)->NodeHeight);
        if (role == Qt::CheckStateRole && index.column() == 0 &&
            node(index)->CheckType != TCheckType::ctNone)
            return int(node(index)->CheckState);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const PVirtualNode n = node(index);
        if (n->Disabled)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0 && n->CheckType != TCheckType::ctNone)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole ||
            !(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        m_grid->SetCheckState(node(index), Qt::CheckState(value.toInt()));
        return true;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_titles.size())
            return m_titles[section];
        return {};
    }

    void setColumns(int count)
    {
        if (count == m_columns)
            return;
        beginResetModel();
        m_columns = count;
        m_titles = QStringList();
        for (int i = 0; i < count; ++i)
            m_titles << QString();
        endResetModel();
    }

    void setTitle(int section, const QString &title)
    {
        if (section < 0 || section >= m_titles.size() || m_titles[section] == title)
            return;
        m_titles[section] = title;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }

    void insertNodes(PVirtualNode p, int count)
    {
        if (count <= 0)
            return;
        const int from = int(p->Children.size());
        beginInsertRows(indexOf(p, 0), from, from + count - 1);
        for (int i = 0; i < count; ++i) {
            auto n = std::make_unique<TVirtualNode>();
            n->Parent = p;
            n->NodeHeight = m_grid->DefaultNodeHeight();
            n->Data = new THashObject; // the grid's node initialisation
            p->Children.push_back(std::move(n));
        }
        endInsertRows();
    }

    void removeNodes(PVirtualNode p, int keep)
    {
        const int count = int(p->Children.size());
        if (keep >= count)
            return;
        beginRemoveRows(indexOf(p, 0), keep, count - 1);
        p->Children.resize(size_t(keep));
        endRemoveRows();
    }

    void nodeChanged(PVirtualNode n)
    {
        const QModelIndex first = indexOf(n, 0);
        if (first.isValid())
            emit dataChanged(first, indexOf(n, std::max(0, m_columns - 1)));
    }

private:
    TkivTreeGrid *m_grid;
    int m_columns = 0;
    QStringList m_titles;
};

namespace
{

// Draws cells through the grid's text drawing, with grid lines, and sizes rows by their
// node's height.
class TkivTreeGridDelegate : public QStyledItemDelegate
{
public:
    explicit TkivTreeGridDelegate(TkivTreeGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        // A disabled node looks it: the palette's disabled colours, also for its check box.
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        if (!enabled)
            opt.state &= ~QStyle::State_Enabled;
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Active
                                               : QPalette::Inactive;
        painter->setBrush(selected ? opt.palette.brush(group, QPalette::Highlight)
                                   : opt.palette.brush(group, QPalette::Base));
        painter->setPen(selected ? opt.palette.color(group, QPalette::HighlightedText)
                                 : opt.palette.color(group, QPalette::Text));
        painter->setFont(opt.font);
        m_grid->DrawCellText(painter, m_grid->NodeOf(index), index.column(), opt.rect);
        painter->restore();
        // Horizontal and vertical grid lines.
        painter->save();
        painter->setPen(QColor::fromRgb(kGridLineColor));
        painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (PVirtualNode n = m_grid->NodeOf(index))
            s.setHeight(n->NodeHeight);
        return s;
    }

    void heightChanged(const QModelIndex &index) { emit sizeHintChanged(index); }

private:
    TkivTreeGrid *m_grid;
};

} // namespace

QString TkivTreeGrid::NoDictMessage()
{
    return QStringLiteral("请先载入字典表字段信息！");
}

TkivTreeGrid::TkivTreeGrid(QWidget *parent)
    : QTreeView(parent), FRoot(std::make_unique<TVirtualNode>())
{
    FModel = new TkivTreeGridModel(this);
    setModel(FModel);
    setItemDelegate(new TkivTreeGridDelegate(this));
    setUniformRowHeights(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setVisible(true);
    header()->setFixedHeight(21);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

TkivTreeGrid::~TkivTreeGrid()
{
    // The view lets go of the model before the nodes (and their value objects) go.
    setModel(nullptr);
}

// ---- update bracket ----

void TkivTreeGrid::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TkivTreeGrid::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void TkivTreeGrid::setQelAutoNodeHeight(bool v)
{
    FAutoNodeHeight = v;
    viewport()->update();
}

// ---- dictionary ----

void TkivTreeGrid::InitDefaultDictHead()
{
    FreeDictArrRows(FDictArr);
    FDictArr.push_back(TStringList::fromQStringList(DefaultDictHead()));
    FFieldSelected.Clear();
    viewport()->update();
}

void TkivTreeGrid::ClearDict()
{
    if (FDictArr.size() > 1)
        FDictArr.erase(FDictArr.begin() + 1, FDictArr.end());
    FFieldSelected.Clear();
}

int TkivTreeGrid::SetDict(const QString &f_Name, const QString &f_Field, const QString &f_Value,
                          bool AutoUpdate)
{
    if (FDictArr.empty()) {
        QelMessageBox(NoDictMessage(), QString(), MB_OK | MB_ICONERROR, this);
        return -1;
    }
    bool known = false;
    const int row = SetDictArrAttribute(FDictArr, f_Name, f_Field, f_Value, &known);
    if (row >= 0 && known)
        ChangeDictCol(false,
                      f_Field.compare(QLatin1String("f_ShowOrder"), Qt::CaseInsensitive) == 0);
    if (AutoUpdate)
        viewport()->update();
    return row;
}

int TkivTreeGrid::SetDict(const TStringList &f_Values, bool AutoUpdate)
{
    BeginUpdate();
    const QString name = f_Values.Values(QStringLiteral("f_Name"));
    int result = -1;
    if (!name.isEmpty()) {
        for (int i = 0; i < f_Values.Count(); ++i) {
            if (f_Values.Names(i).toLower() == QLatin1String("f_name"))
                continue;
            const int r = SetDict(name, f_Values.Names(i), f_Values.ValueFromIndex(i), false);
            if (r >= 0)
                result = r;
        }
    }
    EndUpdate();
    if (AutoUpdate)
        viewport()->update();
    return result;
}

int TkivTreeGrid::SetDict(int AIndex, const TField *Value)
{
    if (!Value)
        return 0;
    const QString n = Value->FieldName();
    for (const auto &[field, value] : FieldDictAttributes(*Value, AIndex))
        SetDict(n, field, value, false);
    return 0;
}

QString TkivTreeGrid::GetDict(const QString &f_Name, const QString &f_Field) const
{
    return DictArrValue(FDictArr, FindDictArrFieldRow(FDictArr, f_Name),
                        GetDictArrFieldIndex(FDictArr, f_Field));
}

QString TkivTreeGrid::GetDict(int f_Index, const QString &f_Field) const
{
    if (f_Index < 0 || f_Index >= GetDictCount())
        return QString();
    return DictArrValue(FDictArr, f_Index + 1, GetDictArrFieldIndex(FDictArr, f_Field));
}

bool TkivTreeGrid::ReadDict(TADOQuery *DataSet)
{
    const bool active = DataSet && DataSet->Active();
    BeginUpdate();
    if (active) {
        InitDefaultDictHead();
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            SetDict(i, DataSet->Fields(i));
        ChangeDictCol(false, false);
    }
    EndUpdate();
    return active;
}

bool TkivTreeGrid::UpdateDict(TADOQuery *DataSet)
{
    const bool active = DataSet && DataSet->Active();
    BeginUpdate();
    if (active) {
        FreeDictArrRows(FDictArr);
        DataSetToDictArr(DataSet, FDictArr);
    }
    EndUpdate();
    return active;
}

void TkivTreeGrid::ChangeDictCol(bool OnlyCaption, bool ChangeOrder)
{
    BeginUpdate();
    if (!OnlyCaption) {
        FFieldSelected.Clear();
        if (ChangeOrder)
            SortDictArrByShowOrder(FDictArr);
        FFieldSelected.AddStrings(DictArrShownFields(FDictArr));
        FModel->setColumns(FFieldSelected.Count());
    }
    for (int i = 0; i < FFieldSelected.Count(); ++i) {
        const int row = FindDictArrFieldRow(FDictArr, FFieldSelected[i]);
        if (row < 0)
            continue;
        const int nameCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_DisplayName"));
        const int lenCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_ShowLen"));
        FModel->setTitle(i, DictArrValue(FDictArr, row, nameCol));
        const int width =
            StrToIntDef(DictArrValue(FDictArr, row, lenCol), header()->sectionSize(i));
        header()->resizeSection(i, std::min(kMaxColWidth, width));
    }
    EndUpdate();
}

QString TkivTreeGrid::GetFieldName(int ACol) const
{
    return ACol < 0 || ACol >= FFieldSelected.Count() ? QString() : FFieldSelected[ACol];
}

QString TkivTreeGrid::GetFieldCaption(int ACol) const
{
    const QString name = GetFieldName(ACol);
    return name.isEmpty() ? QString() : GetDict(name, QStringLiteral("f_DisplayName"));
}

// ---- nodes and values ----

QModelIndex TkivTreeGrid::IndexOf(PVirtualNode Node, int Column) const
{
    return FModel->indexOf(Node, Column);
}

PVirtualNode TkivTreeGrid::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? FModel->node(index) : nullptr;
}

int TkivTreeGrid::RootNodeCount() const
{
    return int(FRoot->Children.size());
}

void TkivTreeGrid::setRootNodeCount(int count)
{
    setChildCount(FRoot.get(), std::max(0, count));
}

void TkivTreeGrid::setChildCount(PVirtualNode Node, int count)
{
    const int have = int(Node->Children.size());
    if (count > have)
        FModel->insertNodes(Node, count - have);
    else
        FModel->removeNodes(Node, count);
}

int TkivTreeGrid::GetNodeLevel(PVirtualNode Node) const
{
    int level = -1;
    for (PVirtualNode n = Node; n && n != FRoot.get(); n = n->Parent)
        ++level;
    return level;
}

THashObject *TkivTreeGrid::GetNodeObject(PVirtualNode Node)
{
    if (!Node)
        return nullptr;
    if (!Node->Data)
        Node->Data = new THashObject;
    return Node->Data;
}

void TkivTreeGrid::SetValue(PVirtualNode Node, const QString &AKey, const QString &AValue)
{
    if (THashObject *o = GetNodeObject(Node))
        o->SetFieldValue(AKey, AValue);
}

QString TkivTreeGrid::GetValue(PVirtualNode Node, const QString &AKey,
                               const QString &defValue) const
{
    return Node && Node->Data ? Node->Data->GetFieldValue(AKey, defValue) : defValue;
}

void TkivTreeGrid::SetPara(PVirtualNode Node, const QString &AKey, const QString &AValue)
{
    if (THashObject *o = GetNodeObject(Node))
        o->SetFieldPara(AKey, AValue);
}

QString TkivTreeGrid::GetPara(PVirtualNode Node, const QString &AKey, const QString &defValue) const
{
    return Node && Node->Data ? Node->Data->GetFieldPara(AKey, defValue) : defValue;
}

QString TkivTreeGrid::GetText(PVirtualNode Node, int Column) const
{
    if (!Node)
        return QString();
    // A node without its value object shows nothing until it gets one.
    if (!Node->Data) {
        Node->Data = new THashObject;
        return QString();
    }
    return Node->Data->GetFieldValue(GetFieldName(Column));
}

bool TkivTreeGrid::UpdateData(TADOQuery *DataSet, PVirtualNode ParentNode)
{
    if (!DataSet || !DataSet->Active())
        return false;
    BeginUpdate();
    const int count = DataSet->RecordCount();
    if (ParentNode) {
        SetHasChildren(ParentNode, count > 0);
        InitChildrenCount(ParentNode, count);
    } else {
        setRootNodeCount(count);
    }
    PVirtualNode parent = ParentNode ? ParentNode : FRoot.get();
    size_t i = 0;
    for (; !DataSet->Eof() && i < parent->Children.size(); DataSet->Next(), ++i) {
        PVirtualNode node = parent->Children[i].get();
        node->MultiLine = true;
        for (int f = 0; f < DataSet->FieldCount(); ++f) {
            TField *field = DataSet->Fields(f);
            SetValue(node, field->FieldName(), FieldStringOf(field));
        }
        FModel->nodeChanged(node);
    }
    EndUpdate();
    return true;
}

void TkivTreeGrid::SetHasChildren(PVirtualNode Node, bool Value)
{
    if (!Node || Node == FRoot.get())
        return;
    Node->HasChildren = Value;
    if (!Value)
        FModel->removeNodes(Node, 0);
    else
        Node->ChildrenAsked = !Node->Children.empty();
    FModel->nodeChanged(Node);
}

void TkivTreeGrid::InitChildrenCount(PVirtualNode Node, int ACount)
{
    FSettingChildCount = ACount;
    if (Node && Node->HasChildren)
        initChildren(Node);
    // A later expansion that nobody answers gets no copies of this count.
    FSettingChildCount = 0;
}

void TkivTreeGrid::initChildren(PVirtualNode Node)
{
    Node->ChildrenAsked = true;
    const int count = FSettingChildCount;
    if (count <= 0) {
        FModel->removeNodes(Node, 0);
        Node->HasChildren = false;
        FModel->nodeChanged(Node);
        return;
    }
    setChildCount(Node, count);
}

void TkivTreeGrid::SetVisible(PVirtualNode Node)
{
    const QModelIndex index = IndexOf(Node);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TkivTreeGrid::SetExpanded(PVirtualNode Node, bool Expanded)
{
    const QModelIndex index = IndexOf(Node);
    if (index.isValid())
        setExpanded(index, Expanded);
}

// ---- check boxes and disabled nodes ----

void TkivTreeGrid::SetCheckType(PVirtualNode Node, TCheckType Value)
{
    if (!Node || Node == FRoot.get())
        return;
    Node->CheckType = Value;
    Node->CheckState = Qt::Unchecked;
    FModel->nodeChanged(Node);
}

Qt::CheckState TkivTreeGrid::GetCheckState(PVirtualNode Node) const
{
    return Node && Node->CheckType != TCheckType::ctNone ? Node->CheckState : Qt::Unchecked;
}

void TkivTreeGrid::SetDisabled(PVirtualNode Node, bool Value)
{
    if (!Node || Node == FRoot.get())
        return;
    Node->Disabled = Value;
    FModel->nodeChanged(Node);
}

Qt::CheckState TkivTreeGrid::childrenCheckState(PVirtualNode Node) const
{
    bool any = false, checked = false, unchecked = false;
    for (const auto &child : Node->Children) {
        // A disabled box takes no part, as it takes none of its parent's changes.
        if (child->CheckType == TCheckType::ctNone || child->Disabled)
            continue;
        any = true;
        checked = checked || child->CheckState != Qt::Unchecked;
        unchecked = unchecked || child->CheckState != Qt::Checked;
    }
    if (!any)
        return Node->CheckState;
    return checked && unchecked ? Qt::PartiallyChecked : checked ? Qt::Checked : Qt::Unchecked;
}

void TkivTreeGrid::SetCheckState(PVirtualNode Node, Qt::CheckState Value)
{
    if (!Node || Node == FRoot.get() || Node->CheckType == TCheckType::ctNone || Node->Disabled)
        return;
    Node->CheckState = Value;
    FModel->nodeChanged(Node);
    // Down: every box below takes a definite state (walked without recursion).
    if (Value != Qt::PartiallyChecked) {
        std::vector<PVirtualNode> todo;
        for (const auto &child : Node->Children)
            todo.push_back(child.get());
        while (!todo.empty()) {
            PVirtualNode n = todo.back();
            todo.pop_back();
            if (n->CheckType != TCheckType::ctNone && !n->Disabled && n->CheckState != Value) {
                n->CheckState = Value;
                FModel->nodeChanged(n);
            }
            for (const auto &child : n->Children)
                todo.push_back(child.get());
        }
    }
    // Up: each box above shows its children's states.
    for (PVirtualNode p = Node->Parent; p && p != FRoot.get(); p = p->Parent) {
        if (p->CheckType == TCheckType::ctNone)
            continue;
        const Qt::CheckState state = childrenCheckState(p);
        if (state == p->CheckState)
            break;
        p->CheckState = state;
        FModel->nodeChanged(p);
    }
}

int TkivTreeGrid::CheckIndent(PVirtualNode Node) const
{
    if (!Node || Node->CheckType == TCheckType::ctNone)
        return 0;
    QStyleOptionViewItem opt;
    opt.initFrom(this);
    opt.rect = QRect(0, 0, 200, std::max(Node->NodeHeight, 1));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this).right() + 1;
}

void TkivTreeGrid::nodeHeightChanged(PVirtualNode Node)
{
    if (auto *d = static_cast<TkivTreeGridDelegate *>(itemDelegate()))
        d->heightChanged(IndexOf(Node));
}

// ---- merged cells ----

PMergeRec TkivTreeGrid::AddMerge(int NodeLevel, int FromCol, int ToCol)
{
    if (FromCol >= ToCol)
        return nullptr;
    PMergeRec rec = GetMerge(NodeLevel, FromCol);
    if (!rec) {
        FMergeList.push_back(std::make_unique<TMergeRec>());
        rec = FMergeList.back().get();
    }
    rec->NodeLevel = NodeLevel;
    rec->FromCol = FromCol;
    rec->ToCol = ToCol;
    viewport()->update();
    return rec;
}

PMergeRec TkivTreeGrid::AddMerge(const TMergeRec &ARec)
{
    return AddMerge(ARec.NodeLevel, ARec.FromCol, ARec.ToCol);
}

PMergeRec TkivTreeGrid::GetMerge(int NodeLevel, int ACol) const
{
    for (const auto &rec : FMergeList)
        if (rec->NodeLevel == NodeLevel && rec->FromCol <= ACol && ACol <= rec->ToCol)
            return rec.get();
    return nullptr;
}

PMergeRec TkivTreeGrid::GetMerge(PVirtualNode Node, int ACol) const
{
    return Node ? GetMerge(GetNodeLevel(Node), ACol) : nullptr;
}

void TkivTreeGrid::DeleteMerge(PMergeRec p)
{
    const auto it = std::find_if(FMergeList.begin(), FMergeList.end(),
                                 [p](const auto &r) { return r.get() == p; });
    if (p && it != FMergeList.end()) {
        FMergeList.erase(it);
        viewport()->update();
    }
}

void TkivTreeGrid::DeleteMerge(int NodeLevel, int FromCol)
{
    DeleteMerge(GetMerge(NodeLevel, FromCol));
}

void TkivTreeGrid::ClearMerge()
{
    FMergeList.clear();
    viewport()->update();
}

// ---- drawing ----

void TkivTreeGrid::DrawCellText(QPainter *painter, PVirtualNode Node, int Column, QRect rect)
{
    if (!Node)
        return;
    const int margin = TextMargin();
    QString text = GetText(Node, Column);
    // The first column's check box keeps its place before the text.
    const int indent = CheckIndent(Node);
    QRect r = rect.adjusted(margin + (Column == 0 ? indent : 0), 0, -margin, 0);
    if (const PMergeRec m = GetMerge(Node, Column)) {
        text = GetText(Node, m->FromCol);
        QRect from = visualRect(IndexOf(Node, m->FromCol));
        const QRect to = visualRect(IndexOf(Node, m->ToCol));
        if (m->FromCol == 0)
            from.setLeft(from.left() + indent);
        r.setLeft(from.left() + margin);
        if (to.right() > 0)
            r.setRight(to.right() - margin);
        painter->fillRect(
            QRect(from.left(), rect.top(), r.right() + margin - from.left() + 1, rect.height() - 1),
            painter->brush());
    }
    unsigned flags = Qt::AlignVCenter | Qt::AlignLeft |
                     (Node->MultiLine ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (OnQelDrawCell)
        OnQelDrawCell(this, Node, Column, painter, text, r);
    if (OnQelCellTextFormat)
        OnQelCellTextFormat(this, Node, Column, flags);
    if (FAutoNodeHeight && (flags & Qt::TextWordWrap)) {
        const int needed = painter->boundingRect(r, int(flags), text).height() + 2 * margin;
        if (needed > Node->NodeHeight) {
            Node->NodeHeight = needed;
            nodeHeightChanged(Node);
        }
    }
    painter->drawText(r, int(flags), text);
}
