#pragma once
// Fixtures of the tree tests: rows as the owner's query returns them, a record cursor over
// the same rows, and the shape of a tree as text.
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_db.h"
#include "platform/ado/recordset.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <memory>
#include <vector>

namespace treetest
{

// One row: ID, PID, Name and, when not empty, ShowText.
struct Row {
    QString id;
    QString pid;
    QString name;
    QString showText = {};
};

inline std::shared_ptr<TRecordset> rowsOf(const std::vector<Row> &rows)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("ID", adVarChar, 20), MakeFieldDef("PID", adVarChar, 20),
        MakeFieldDef("Name", adVarWChar, 40), MakeFieldDef("ShowText", adVarWChar, 80)});
    for (const Row &r : rows)
        rs->AppendRecord({r.id, r.pid, r.name, r.showText.isEmpty() ? QVariant() : r.showText});
    rs->First();
    return rs;
}

class RowsCursor : public TQelDB
{
public:
    explicit RowsCursor(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    quint32 GetRecordCount() const override { return quint32(m_rows.size()); }
    quint16 GetFieldCount() const override { return 3; }
    bool move(quint32 recNo) override { return recNo < m_rows.size(); }
    QString GetValue(quint16 col, qint64 recNo) const override
    {
        const qint64 r = recNo < 0 ? FRecNo : recNo;
        if (r >= qint64(m_rows.size()))
            return QString();
        const Row &row = m_rows[size_t(r)];
        return col == 0 ? row.id : col == 1 ? row.pid : row.name;
    }
    QString getFieldName(int col) const override
    {
        return col == 0 ? "ID" : col == 1 ? "PID" : "Name";
    }
    int getFieldIndex(const QString &name) const override
    {
        const QStringList names{"ID", "PID", "Name"};
        return names.indexOf(name);
    }

private:
    std::vector<Row> m_rows;
};

// "A(B,C(D)),E": captions in node order with children in brackets.
inline QString shapeOf(const TTreeNode *node)
{
    QString s = node->Text();
    if (node->HasChildren()) {
        QStringList kids;
        for (int i = 0; i < node->Count(); ++i)
            kids << shapeOf(node->Item(i));
        s += "(" + kids.join(",") + ")";
    }
    return s;
}

inline QString shapeOf(const TkivTreeView &tree)
{
    QStringList tops;
    for (int i = 0; i < tree.TopCount(); ++i)
        tops << shapeOf(tree.TopItem(i));
    return tops.join(",");
}

inline TTreeNode *nodeByID(const TkivTreeView &tree, const QString &id)
{
    for (int i = 0; i < tree.NodeCount(); ++i)
        if (tree.Node(i)->Data() && tree.Node(i)->Data()->sID == id)
            return tree.Node(i);
    return nullptr;
}

// States of the nodes in node order, "id:state" joined with blanks.
inline QString statesOf(const TkivTreeView &tree)
{
    QStringList s;
    for (int i = 0; i < tree.NodeCount(); ++i)
        s << (tree.Node(i)->Data() ? tree.Node(i)->Data()->sID : QString("?")) + ":" +
                 QString::number(tree.Node(i)->StateIndex());
    return s.join(" ");
}

// An uncompressed skin pack written byte by byte, one entry per (name, data), in a fresh
// temporary folder.
inline QString writePack(const QString &folder,
                         const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray out(5, char(0));
    for (const auto &[name, data] : entries) {
        char n[4], l[8];
        qToLittleEndian<qint32>(qint32(name.size()), n);
        qToLittleEndian<qint64>(data.size(), l);
        out.append(n, 4).append(name).append(l, 8).append(data);
    }
    const QString path = folder + "/tree.skin";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
    return path;
}

} // namespace treetest
