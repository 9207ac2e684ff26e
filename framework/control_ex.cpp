/*
 * Turns the short column texts of the windows into dictionary entries of grids, sets up the
 * drop-down grid of a lookup edit, searches trees and places popup menus. Every grid kind goes
 * through one path: SetSGDataDict splits the text at the first "|", headDict reads the head record
 * for a Dict name, and when there is none applyColumns walks the column records, with
 * ResolveSGFieldList turning each record into name=value lines sent through the function objects
 * of a TQelDictTarget. The reader m_resolve and the line list m_fieldList are shared by all calls,
 * so each step re-initialises the reader before it reads. The SearchTVName forms adapt a
 * QTreeWidget or a data-bound tree view into TQelTreeNodes and share one wrapping search.
 */
#include "framework/control_ex.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/string_grid.h"

#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariantMap>
#include <algorithm>

namespace
{

// Restores the reader's trimming however the call ends.
class TrimOff
{
public:
    explicit TrimOff(TQelResolve &r) : m_r(r), m_old(r.FIsTrim) { m_r.FIsTrim = false; }
    ~TrimOff() { m_r.FIsTrim = m_old; }
    TrimOff(const TrimOff &) = delete;
    TrimOff &operator=(const TrimOff &) = delete;

private:
    TQelResolve &m_r;
    // The flag as it was on entry; the destructor writes it back on every return path, including
    // the early returns of SetSGDataDict.
    bool m_old;
};

// Only the first "|" splits: "Dict:x|f:a" gives settings "Dict:x" and columns "f:a", "a|b|c" gives
// "a" and "b|c", and a text without "|" gives empty settings with the whole text as columns.
void splitSettings(const QString &str, QString &settings, QString &columns)
{
    const qsizetype bar = str.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        settings.clear();
        columns = str;
        return;
    }
    settings = str.left(bar);
    columns = str.mid(bar + 1);
}

// The dictionary calls the input grid and the tree grid share.
template <class Grid> TQelDictTarget gridDictTarget(Grid *g)
{
    // Each lambda captures the grid pointer by value, so the target must not outlive the grid;
    // hideAllColumns and rebuildColumns stay empty for the caller to fill.
    TQelDictTarget t;
    t.dictCount = [g] { return g->GetDictCount(); };
    t.initDefaultHead = [g] { g->InitDefaultDictHead(); };
    t.beginUpdate = [g] { g->BeginUpdate(); };
    t.endUpdate = [g] { g->EndUpdate(); };
    t.clearDict = [g] { g->ClearDict(); };
    t.setDict = [g](const TStringList &lines) { g->SetDict(lines, false); };
    t.getDict = [g](const QString &n, const QString &f) { return g->GetDict(n, f); };
    t.setDictValue = [g](const QString &n, const QString &f, const QString &v) {
        g->SetDict(n, f, v, false);
    };
    return t;
}

} // namespace

TQelDictTarget TreeGridDictTarget(TkivTreeGrid *g)
{
    TQelDictTarget t = gridDictTarget(g);
    // Shown columns in their show order, with captions and widths.
    t.rebuildColumns = [g] { g->ChangeDictCol(false, true); };
    return t;
}

TQelControlEx &QelControlEx()
{
    // Created on the first call and then shared by every caller until the program ends, together
    // with its reader.
    static TQelControlEx instance;
    return instance;
}

QString TQelControlEx::headDict(const QString &str, QString &columns)
{
    QString head;
    splitSettings(str, head, columns);
    if (head.isEmpty())
        return QString();
    // Re-initialises the shared reader with the head, so any record a caller was reading is lost;
    // an empty answer covers both a missing head and an unreadable head record.
    m_resolve.init(head);
    if (!m_resolve.next())
        return QString();
    return m_resolve.getValue(QStringLiteral("Dict"));
}

QString TQelControlEx::ResolveSGFieldList(TQelResolve *Resolve, TStringList &Fields, int seqNo)
{
    // With nullptr the shared reader's current record is used, which is how applyColumns calls it
    // after each next(); Fields is cleared first, so a record without f leaves an empty list.
    TQelResolve &r = Resolve ? *Resolve : m_resolve;
    Fields.Clear();
    const QString f = r.getValue(QStringLiteral("f"));
    if (f.isEmpty())
        return QString();
    auto put = [&Fields](const char *line, const QString &value) {
        Fields.Add(QLatin1String(line) + QLatin1Char('=') + value);
    };
    put("f_name", f);
    put("f_displayname", r.getValue(QStringLiteral("n"), f));
    // These lines are left out when the record has no value for the key.
    const struct {
        const char *key;
        const char *line;
    } optional[] = {
        {"state", "f_usestate"}, {"w", "f_ShowLen"}, {"a", "f_align"}, {"SQL", "f_SQL"}};
    for (const auto &o : optional) {
        const QString v = r.getValue(QLatin1String(o.key));
        if (!v.isEmpty())
            put(o.line, v);
    }
    QString dt = r.getValue(QStringLiteral("dt"));
    // s:1 overrides any dt, so "dt:int,s:1" gives f_datatype=money.
    if (r.getValue(QStringLiteral("s")) == QLatin1String("1"))
        dt = QStringLiteral("money");
    if (!dt.isEmpty())
        put("f_datatype", dt);
    // In applyColumns seqNo counts every record read, skipped ones included: records "f:a;x:1;f:b"
    // give b the show order 2 unless it has its own Seqno.
    put("f_ShowOrder", r.getValue(QStringLiteral("Seqno"), QString::number(seqNo)));
    return f;
}

void TQelControlEx::applyColumns(const TQelDictTarget &g, const QString &columns, bool isClearDict,
                                 bool lastRefresh)
{
    // A grid without a dictionary first gets its default head, so the column entries have a head
    // to join.
    if (g.dictCount() < 1)
        g.initDefaultHead();
    g.beginUpdate();
    // The guard's destructor calls endUpdate on every way out, matching the beginUpdate above; it
    // runs after rebuildColumns, so the layout happens while updates are still held.
    struct Resume {
        const TQelDictTarget &g;
        ~Resume() { g.endUpdate(); }
    } resume{g};
    if (isClearDict)
        g.clearDict();
    if (g.hideAllColumns)
        g.hideAllColumns();
    m_resolve.init(columns);
    QString last;
    QString lastState;
    for (int seq = 0; m_resolve.next(); ++seq) {
        const QString name = ResolveSGFieldList(nullptr, m_fieldList, seq);
        if (name.isEmpty())
            continue;
        g.setDict(m_fieldList);
        QString state = g.getDict(name, QStringLiteral("f_usestate"));
        // The state is read back from the grid, so a state already in the dictionary counts; a
        // width below 5, missing or not a number, forces hidden. For example w:3,state:2 gives
        // "0", and w:80 with no state gives "1".
        if (StrToIntDef(g.getDict(name, QStringLiteral("f_ShowLen")), 0) < 5)
            state = QStringLiteral("0");
        else if (state.isEmpty())
            state = QStringLiteral("1");
        g.setDictValue(name, QStringLiteral("f_usestate"), state);
        last = name;
        lastState = state;
    }
    // With lastRefresh (the input grid form passes true) the last column's state is written once
    // more after every column is set.
    if (lastRefresh && !last.isEmpty())
        g.setDictValue(last, QStringLiteral("f_usestate"), lastState);
    if (g.rebuildColumns)
        g.rebuildColumns();
}

void TQelControlEx::SetSGDataDict(TkivInputGrid *g, const QString &str, QString &result,
                                  bool isClearDict)
{
    // Cleared first, so the caller sees a Dict name only when the head named one.
    result.clear();
    if (!g)
        return;
    QString columns;
    // Unlike the target form, an empty text is not turned away, so the grid may still get its
    // default head, a cleared dictionary and a repaint.
    const QString dict = headDict(str, columns);
    if (!dict.isEmpty()) {
        result = dict;
        return;
    }
    TQelDictTarget t = gridDictTarget(g);
    // The grid's own refresh: repaint with the columns laid out.
    t.rebuildColumns = [g] { g->Invalidate(); };
    applyColumns(t, columns, isClearDict, true);
}

void TQelControlEx::SetSGDataDict(const TQelDictTarget &g, const QString &str, QString &result,
                                  bool isClearDict)
{
    result.clear();
    if (str.isEmpty())
        return;
    // Values of these grids keep their blanks; later calls of the instance trim again.
    TrimOff trimOff(m_resolve);
    QString columns;
    const QString dict = headDict(str, columns);
    if (!dict.isEmpty()) {
        result = dict;
        return;
    }
    applyColumns(g, columns, isClearDict, false);
}

bool TQelControlEx::readSettings(const QString &str, QString &columns)
{
    QString settings;
    splitSettings(str, settings, columns);
    if (settings.isEmpty())
        return false;
    m_resolve.init(settings);
    m_resolve.next(); // an unreadable record leaves every key at its default
    return true;
}

void TQelControlEx::SetButtonedEditGrid(TkivButtonedEdit *ButtonedEdit, const QString &str)
{
    QString columns;
    if (!ButtonedEdit || !readSettings(str, columns))
        return;
    {
        // A missing or non-numeric value keeps the property's current value.
        auto intOf = [this](const char *key, int current) {
            return StrToIntDef(m_resolve.getValue(QLatin1String(key)), current);
        };
        ButtonedEdit->QelDropDownWidth = intOf("gWidth", ButtonedEdit->QelDropDownWidth);
        ButtonedEdit->QelDropDownHeight = intOf("gHeight", ButtonedEdit->QelDropDownHeight);
        ButtonedEdit->QelHideColCount = intOf("HideCol", ButtonedEdit->QelHideColCount);
        TInputPara *para = ButtonedEdit->QelInputPara();
        para->DataIndex = intOf("DataIndex", para->DataIndex);
        para->ShowIndex = intOf("ShowIndex", para->ShowIndex);
        // The grid takes the possibly new width and height; nothing happens when the edit has no
        // drop-down grid.
        if (TStringGrid *grid = ButtonedEdit->QelDropDownGrid())
            grid->resize(ButtonedEdit->QelDropDownWidth, ButtonedEdit->QelDropDownHeight);
    }
    m_resolve.init(columns);
    while (m_resolve.next()) {
        // Any width of 4 or less, missing included, is sent as -1, which hides the column; W:3
        // gives -1 and W:60 gives 60.
        const int w = StrToIntDef(m_resolve.getValue(QStringLiteral("W")), -6);
        setSGColWidth(ButtonedEdit->QelDropDownGrid(), m_resolve.getValue(QStringLiteral("F")),
                      w > 4 ? w : -1);
    }
}

void TQelControlEx::SetButtonedEditHideColCount(TkivButtonedEdit *ButtonedEdit, const QString &str)
{
    QString columns;
    if (!ButtonedEdit || !readSettings(str, columns))
        return;
    // Unlike SetButtonedEditGrid, a missing or non-numeric HideCol resets the count to 0 instead
    // of keeping it.
    ButtonedEdit->QelHideColCount = StrToIntDef(m_resolve.getValue(QStringLiteral("HideCol")), 0);
}

void TQelControlEx::setSGColWidth(TStringGrid *g, const QString &colName, int iWidth)
{
    if (!g || iWidth < -5)
        return;
    for (int c = 0; c < g->ColCount(); ++c) {
        if (g->Cells(c, 0).compare(colName, Qt::CaseInsensitive) == 0) {
            g->setColWidths(c, iWidth);
            return;
        }
    }
}

void TQelControlEx::SearchTVName(const TQelTreeNodes &TV, const QString &sValue,
                                 const QString &fName)
{
    if (sValue.isEmpty() || !TV.count)
        return;
    const int n = TV.count();
    if (n <= 0)
        return;
    const int sel = TV.selected ? TV.selected() : -1;
    // A selection outside 0 .. n-1 counts as none and the search starts after node 0.
    const int start = sel >= 0 && sel < n ? sel : 0;
    int i = start;
    // With n = 4 and node 2 selected, nodes 3, 0 and 1 are tested and the loop stops on reaching 2
    // again; with one node nothing is tested.
    for (int step = 0; step < n; ++step) {
        i = (i + 1) % n;
        if (i == start)
            return;
        if (TV.value(i, fName).contains(sValue, Qt::CaseSensitive)) {
            TV.select(i);
            return;
        }
    }
}

void TQelControlEx::SearchTVName(QTreeWidget *TV, const QString &sValue, const QString &fName)
{
    if (!TV)
        return;
    std::vector<QTreeWidgetItem *> nodes;
    // The items are collected once, in the iterator's pre-order; the lambdas below capture these
    // locals by reference and are used only during this call.
    for (QTreeWidgetItemIterator it(TV); *it; ++it)
        nodes.push_back(*it);
    TQelTreeNodes access;
    access.count = [&] { return static_cast<int>(nodes.size()); };
    access.selected = [&] {
        const auto cur = std::find(nodes.begin(), nodes.end(), TV->currentItem());
        return cur == nodes.end() ? -1 : static_cast<int>(cur - nodes.begin());
    };
    access.value = [&](int i, const QString &f) {
        // The key is fName lower-cased; a missing map or key gives an empty string, which never
        // matches since sValue is not empty.
        return nodes[size_t(i)]->data(0, NodeValuesRole).toMap().value(f.toLower()).toString();
    };
    access.select = [&](int i) { TV->setCurrentItem(nodes[size_t(i)]); };
    SearchTVName(access, sValue, fName);
}

void TQelControlEx::SearchTVName(TkivTreeView *TV, const QString &sValue, const QString &fName)
{
    if (!TV)
        return;
    TQelTreeNodes access;
    access.count = [TV] { return TV->NodeCount(); };
    access.selected = [TV] {
        const TTreeNode *node = TV->Selected();
        // The node's absolute index, which is taken as its position in Node(i) order.
        return node ? node->AbsoluteIndex() : -1;
    };
    access.value = [TV](int i, const QString &f) { return TV->GetValue(TV->Node(i), f); };
    access.select = [TV](int i) { TV->setSelected(TV->Node(i)); };
    SearchTVName(access, sValue, fName);
}

QPoint TQelControlEx::PopMenuPos(QWidget *Sender, int X, int Y)
{
    // Sender is dereferenced without a check; PopMenu tests it first. With X = 0 and Y = 0 the
    // point is the left end of the control's bottom edge.
    return Sender->mapToGlobal(QPoint(X, Sender->height() + Y));
}

void TQelControlEx::PopMenu(QWidget *Sender, QMenu *Pop, int X, int Y)
{
    if (!Sender || !Pop)
        return;
    Pop->popup(PopMenuPos(Sender, X, Y));
}
