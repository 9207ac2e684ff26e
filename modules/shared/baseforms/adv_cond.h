#pragma once
// The advanced query's conditions, without widgets: the definition a list template carries in
// its node "advCondView", the operators, the conditions stored per cell of the condition grid
// (encoded and in words), and what they become: SQL predicates per template parameter, the
// sort expression "advOrder" and the description shown to the user.
//
// Definition: TQelResolve records ("字段名:...,条件名:...,类型:...;..."); a record whose
// field the grid's dictionary does not have in use is skipped; at most MaxConditions usable
// records are read (the rest is ignored with one log line).
//
// Encoded conditions (first the kind): 1 operator ("1,<label>,<value>"), 2 range
// ("2,<from>,<to>"), 3 another column of the same column group ("3,<label>,<caption>"),
// 4 value list ("4,'a','b'"), 5 typed text ("5,<text>"), 6 drop-down key ("6,<key>"); kinds 5
// and 6 take everything after the first comma. Every value enters a predicate as a quoted
// literal (quotes doubled; in "包含" and "左包含" typed % and _ stay wildcards); a column
// comparison compares with the other condition's own expression; column names come only from
// the definition. Predicates reach the template as composed text (bare parameters).

#include "controls/grids/edits/input_para.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TResSql;

struct TQelAdvCondInfo {
    QString Field;   // 字段名
    QString caption; // the dictionary's display name of the field
    QString fCName;  // 条件名: the expression a predicate is written on
    QString fOname;  // 排序名: the sort expression (none: not sortable)
    QString ifGroup; // 条件组: the template parameter of the predicate
    QString fGroup;  // 列组: conditions of one group compare with each other
    bool NullFlag = false;
    int iCol = -1; // the field's column in the condition grid
    TInputType it = itString;
    QString appID;      // 场景ID: the template listing a drop-down's choices
    QString sShowName;  // 显示名
    QString sFieldName; // 关键字段
};
using TQelAdvCondSeq = QList<TQelAdvCondInfo>;

// The operators: codes with their labels, and the codes offered per input type.
class TQelEquation
{
public:
    static QString DefaultText();
    TQelEquation() { setText(QString()); }
    // An empty text means the default.
    void setText(const QString &text);
    // The code of a label; empty when unknown.
    QString Code(const QString &label) const;
    // The labels offered for an input type, in order (types without a section: text).
    QStringList Labels(TInputType it) const;

private:
    QMap<QString, QString> m_codeOfLabel;
    QHash<QString, QString> m_labelOfCode;
    QHash<int, QStringList> m_codes;
};

// One sort row: the caption shown, the expression and the direction ("升序", "降序", "").
struct TQelAdvOrder {
    QString caption;
    QString expr;
    QString direction;
};

class TQelAdvConditions
{
public:
    static constexpr int MaxConditions = 100;

    // What the grid's dictionary says of a field: in use (f_UseState above 0), its caption
    // and its column; nullopt when the grid has no such field.
    struct FieldInfo {
        bool inUse = false;
        QString caption;
        int col = -1;
    };
    using DictLookup = std::function<std::optional<FieldInfo>(const QString &field)>;

    // Reads a definition; false when it holds no usable condition.
    bool ReadDefinition(const QString &text, const DictLookup &dict);
    const TQelAdvCondSeq &Seq() const { return m_seq; }
    // The date kinds of the first record that names them, one a line; empty: none.
    QString FixedDate() const { return m_fixedDate; }
    int IndexByField(const QString &field) const;
    int IndexByCol(int col) const;
    TQelEquation &Equation() { return m_equation; }
    const TQelEquation &Equation() const { return m_equation; }

    // The condition of a cell, encoded and in words; empty texts clear it.
    void SetCond(int col, int row, const QString &code, const QString &words);
    QString CondCode(int col, int row) const;
    QString CondWords(int col, int row) const;
    void Clear() { m_cells.clear(); }

    // The predicate of one encoded condition of condition c; empty when it gives none.
    QString Predicate(const TQelAdvCondInfo &c, const QString &code) const;
    // A column's rows 1..usedRows: the words as "【caption】words" joined by a line break and
    // "或者 "; the predicates joined by " or ", in parentheses when more than one.
    QString ColumnWords(int index, int usedRows) const;
    QString ColumnPredicate(int index, int usedRows) const;
    // The description: startText, the columns' words joined by a line break and "并且 ",
    // then the sort directions set.
    QString Description(const QString &startText, int usedRows,
                        const QList<TQelAdvOrder> &orders) const;
    // The parameters: per 条件组 (first appearance order) its columns' predicates joined by
    // " and " (bare text), and "advOrder" from the sort rows with a direction.
    void AddParams(TResSql &res, int usedRows, const QList<TQelAdvOrder> &orders) const;
    // The same as name and composed text, in order.
    QList<std::pair<QString, QString>> Params(int usedRows,
                                              const QList<TQelAdvOrder> &orders) const;

private:
    struct Cell {
        QString code, words;
    };
    TQelAdvCondSeq m_seq;
    QString m_fixedDate;
    TQelEquation m_equation;
    QHash<QPair<int, int>, Cell> m_cells;
};

// The input type of a definition's 类型.
TInputType AdvInputType(const QString &kind);
