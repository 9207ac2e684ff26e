#pragma once
// TQelControlEx: turns the short column texts that many windows keep (usually the title of
// an SQL template scene) into dictionary entries of a grid, configures the drop-down grid of
// a lookup edit, searches a tree and pops menus up under controls.
//
// Column text: an optional head record, "|", then column records separated by ";", each
// with fields "key:value" separated by ",":
//   f (field, required)  n (caption, default f)  state  w (width; below 5 hides)  a (align)
//   SQL  dt (data type; "money" when s is 1)  Seqno (show order, default running number)
// A head with "Dict:<name>" names a stored dictionary to open instead.
// Lookup-edit text: settings record (gWidth, gHeight, HideCol, DataIndex, ShowIndex), "|",
// then column records with F (title) and W (width).
//
// One instance per library (QelControlEx()); main thread only. Its record reader is
// shared by all calls, as callers of ResolveSGFieldList(nullptr, ...) rely on.

#include "core/text/qel_resolve.h"
#include "platform/vcl/string_list.h"

#include <QString>
#include <functional>

class QMenu;
class QPoint;
class QTreeWidget;
class QWidget;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivTreeGrid;
class TkivTreeView;
class TStringGrid;

// The dictionary calls of a grid, so that every grid kind goes through one algorithm. The
// input grid's form is built in; the tree grid and the CRM grid fill one of these from their
// own calls (hideAllColumns only for the CRM grid) and call SetSGDataDict(target, ...).
struct TQelDictTarget {
    std::function<int()> dictCount;
    std::function<void()> initDefaultHead;
    std::function<void()> beginUpdate;
    std::function<void()> endUpdate;
    std::function<void()> clearDict;
    std::function<void()> hideAllColumns; // may be empty
    // The lines name=value of one column, one of them f_name.
    std::function<void(const TStringList &lines)> setDict;
    std::function<QString(const QString &name, const QString &field)> getDict;
    std::function<void(const QString &name, const QString &field, const QString &value)>
        setDictValue;
    // Lays the columns out again after the last entry.
    std::function<void()> rebuildColumns;
};

// The tree grid's own dictionary calls as a target; the grid must outlive the target.
TQelDictTarget TreeGridDictTarget(TkivTreeGrid *g);

// The nodes of a tree in display order, for SearchTVName. A tree view fills one of these
// from its own node calls.
struct TQelTreeNodes {
    std::function<int()> count;
    std::function<int()> selected; // -1 when nothing is selected
    std::function<QString(int node, const QString &field)> value;
    std::function<void(int node)> select;
};

class TQelControlEx
{
public:
    // Row values of a QTreeWidget item (QVariantMap, keys lower-cased) for the tree form of
    // SearchTVName.
    static constexpr int NodeValuesRole = 0x0100 + 41;

    TQelControlEx() = default;
    TQelControlEx(const TQelControlEx &) = delete;
    TQelControlEx &operator=(const TQelControlEx &) = delete;

    TQelResolve &QelResolve() { return m_resolve; }

    // Input grid: result gets the head's Dict name (the grid is then left alone). Columns
    // narrower than 5 are hidden; the grid lays its columns out once at the end.
    void SetSGDataDict(TkivInputGrid *g, const QString &str, QString &result, bool isClearDict);
    // Tree grid and CRM grid: nothing for an empty text; the reader keeps values untrimmed
    // for this call only.
    void SetSGDataDict(const TQelDictTarget &g, const QString &str, QString &result,
                       bool isClearDict);

    // The dictionary lines of Resolve's current record (nullptr: the own reader); answers
    // the field name, empty when the record has no f.
    QString ResolveSGFieldList(TQelResolve *Resolve, TStringList &Fields, int seqNo);

    void SetButtonedEditGrid(TkivButtonedEdit *ButtonedEdit, const QString &str);
    void SetButtonedEditHideColCount(TkivButtonedEdit *ButtonedEdit, const QString &str);
    // The first column titled colName (row 0, any case) gets width iWidth (negative hides);
    // nothing below -5.
    static void setSGColWidth(TStringGrid *g, const QString &colName, int iWidth);

    // From the node after the selected one (after the first when none is), wrapping, the
    // first node whose fName value contains sValue (case-sensitive) becomes selected. The
    // start node itself is never tested.
    static void SearchTVName(const TQelTreeNodes &TV, const QString &sValue, const QString &fName);
    static void SearchTVName(QTreeWidget *TV, const QString &sValue, const QString &fName);
    // The data-bound tree: its nodes in pre-order, values from the node records.
    static void SearchTVName(TkivTreeView *TV, const QString &sValue, const QString &fName);

    // Pops the menu up at the control's client origin moved X right and height + Y down.
    static void PopMenu(QWidget *Sender, QMenu *Pop, int X, int Y);
    static QPoint PopMenuPos(QWidget *Sender, int X, int Y);

private:
    void applyColumns(const TQelDictTarget &g, const QString &columns, bool isClearDict,
                      bool lastRefresh);
    // Reads the settings record before the first "|" into the reader; false without one.
    bool readSettings(const QString &str, QString &columns);
    // Splits at the first "|"; answers the Dict name of the head ("" when none).
    QString headDict(const QString &str, QString &columns);

    TQelResolve m_resolve;
    TStringList m_fieldList;
};

// The library's instance.
TQelControlEx &QelControlEx();
