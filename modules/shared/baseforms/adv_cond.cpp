/*
 * Turns the advanced query's definition and the cells of its condition grid into SQL text.
 * TQelEquation parses an operator table of ';'-separated sections into label/code maps and
 * per-type code lists. TQelAdvConditions reads the definition records into its condition list and
 * keeps each grid cell's encoded condition and words in a hash keyed by (column, row). From these
 * it composes per-cell predicates, per-column OR groups, per-条件组 AND parameters, the advOrder sort
 * text and the description. ReadDefinition must run before any predicate is built, because
 * predicates find their expressions and compared columns through the condition list; it also drops
 * every stored cell.
 */
#include "modules/shared/baseforms/adv_cond.h"

#include "core/sql/res_sql.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "core/transport/log_thread.h"

namespace
{
// Everything after the n-th comma (n from 1); empty when there are fewer.
QString afterComma(const QString &code, int n)
{
    // Starts at -1 so the first search begins at index 0, and each pass searches just past the
    // previous comma. Example: afterComma("1,等于,a,b", 2) finds the commas at 1 and 4 and returns
    // "a,b", so a value keeps its own commas.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = code.indexOf(QLatin1Char(','), at + 1);
        if (at < 0)
            return QString();
    }
    return code.mid(at + 1);
}

// Values of kinds 1, 2, 4 and 6 enter predicates through this wrapper.
QString quoted(const QString &v)
{
    return SqlQuoted(v);
}

// A pattern's text: quotes doubled, % and _ kept as the user's wildcards.
QString inPattern(const QString &v)
{
    // The caller writes the surrounding quotes and the % signs itself.
    return SqlQuoted(v, false);
}

// Maps a section name of the operator table to an input type. -1 marks a name that is no type
// section, which setText then ignores. Unlike AdvInputType, there is no drop-down section here.
int typeOfSection(const QString &name)
{
    if (name == QStringLiteral("数字"))
        return itFloat;
    if (name == QStringLiteral("编号"))
        return itCode;
    if (name == QStringLiteral("日期"))
        return itDateTime;
    if (name == QStringLiteral("字符串"))
        return itString;
    return -1;
}
} // namespace

// After trimming, unknown or empty kinds become itString. 下拉 gives itSearch, which has no operator
// section in the default table, so Labels falls back to the text operators for it.
TInputType AdvInputType(const QString &kind)
{
    const QString k = kind.trimmed();
    if (k == QStringLiteral("数字"))
        return itFloat;
    if (k == QStringLiteral("编号"))
        return itCode;
    if (k == QStringLiteral("日期"))
        return itDateTime;
    if (k == QStringLiteral("下拉"))
        return itSearch;
    return itString;
}

// ---- operators ----

QString TQelEquation::DefaultText()
{
    // There are two kinds of sections. 等式 pairs each code with its label, and the type sections
    // list which codes each input type offers and in what order. %% is the contains code and %_
    // the left-contains code; Predicate renders both as LIKE.
    return QStringLiteral("等式: >=:大于等于,>:大于,=:等于,!=:不等于,<=:小于等于,<:小于,%%:包含,"
                          "%_:左包含;数字:>=,>,=,<,<=,!=; 字符串:%%,%_,=; 编号:%%,%_,=; "
                          "日期:>=,>,<,<=;");
}

void TQelEquation::setText(const QString &text)
{
    // All three maps are rebuilt from scratch, so a text without some section leaves that type
    // with no codes instead of keeping the old ones.
    m_codeOfLabel.clear();
    m_labelOfCode.clear();
    m_codes.clear();
    // A blank text, including one of only spaces, means the default table.
    const QString source = text.trimmed().isEmpty() ? DefaultText() : text;
    for (const QString &section : source.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = section.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = section.left(colon).trimmed();
        const QStringList entries = section.mid(colon + 1).split(QLatin1Char(','));
        if (name == QStringLiteral("等式")) {
            for (const QString &entry : entries) {
                const qsizetype c = entry.indexOf(QLatin1Char(':'));
                // An entry without ':' or with nothing before it is skipped. The split is at the
                // first ':', so a label may contain colons but a code may not.
                if (c <= 0)
                    continue;
                const QString code = entry.left(c).trimmed(), label = entry.mid(c + 1).trimmed();
                // A label used twice keeps the last code, and a code used twice keeps the last
                // label.
                m_codeOfLabel.insert(label, code);
                m_labelOfCode.insert(code, label);
            }
        } else if (const int type = typeOfSection(name); type >= 0) {
            // Entries are trimmed and blanks are dropped. A type section that repeats replaces the
            // earlier list.
            QStringList codes;
            for (const QString &entry : entries)
                if (!entry.trimmed().isEmpty())
                    codes << entry.trimmed();
            m_codes.insert(type, codes);
        }
    }
}

QString TQelEquation::Code(const QString &label) const
{
    // Labels come from the combo boxes and from encoded conditions, so the lookup uses the trimmed
    // label. An unknown label gives empty, which makes Predicate skip the condition.
    return m_codeOfLabel.value(label.trimmed());
}

QStringList TQelEquation::Labels(TInputType it) const
{
    // A type with no section, such as itSearch under the default table, offers the text operators.
    // Example: under the default table, itDateTime gives the labels of >=, >, <, <=.
    const int type = m_codes.contains(it) ? int(it) : int(itString);
    QStringList labels;
    // Codes listed for a type but without a 等式 label are left out.
    for (const QString &code : m_codes.value(type))
        if (m_labelOfCode.contains(code))
            labels << m_labelOfCode.value(code);
    return labels;
}

// ---- the definition ----

bool TQelAdvConditions::ReadDefinition(const QString &text, const DictLookup &dict)
{
    // Reading replaces everything, including the stored cells.
    m_seq.clear();
    m_fixedDate.clear();
    m_cells.clear();
    TQelResolve records;
    records.init(text, false);
    int beyond = 0;
    while (records.next()) {
        auto value = [&](const char *key) {
            return records.getValue(QString::fromUtf8(key)).trimmed();
        };
        // The first record with a 固定时间 value sets the date kinds, even when its field is skipped
        // later. '_' separates the kinds and becomes a line break, one kind a line.
        if (m_fixedDate.isEmpty() && !value("固定时间").isEmpty())
            m_fixedDate = value("固定时间").replace(QLatin1Char('_'), QLatin1Char('\n'));
        const QString field = value("字段名");
        // Records without a field name add no condition. When no lookup is given, no record adds
        // one.
        if (field.isEmpty() || !dict)
            continue;
        const std::optional<FieldInfo> info = dict(field);
        // Fields the grid lacks, or has not in use, are skipped and do not count toward the limit.
        if (!info || !info->inUse)
            continue;
        // Only usable records beyond MaxConditions are counted. Example: with 105 usable records,
        // 100 are kept and the log reports 5.
        if (m_seq.size() >= MaxConditions) {
            ++beyond;
            continue;
        }
        TQelAdvCondInfo c;
        c.Field = field;
        c.caption = info->caption;
        c.fCName = value("条件名");
        c.fOname = value("排序名");
        c.ifGroup = value("条件组");
        c.fGroup = value("列组");
        // NullFlag is set only by the literal 0.
        c.NullFlag = value("空值") == QLatin1String("0");
        c.iCol = info->col;
        c.it = AdvInputType(value("类型"));
        c.appID = value("场景ID");
        c.sShowName = value("显示名");
        c.sFieldName = value("关键字段");
        m_seq << c;
    }
    if (beyond > 0)
        TLogThread::ShowLog(QStringLiteral("[advanced query] more than %1 conditions: %2 ignored")
                                .arg(MaxConditions)
                                .arg(beyond),
                            true, ltSysError);
    // Also false when every record was skipped.
    return !m_seq.isEmpty();
}

// The first match wins, and the comparison ignores case.
int TQelAdvConditions::IndexByField(const QString &field) const
{
    for (int i = 0; i < m_seq.size(); ++i)
        if (m_seq[i].Field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Links a grid column back to its condition; -1 for a column without one.
int TQelAdvConditions::IndexByCol(int col) const
{
    for (int i = 0; i < m_seq.size(); ++i)
        if (m_seq[i].iCol == col)
            return i;
    return -1;
}

// ---- cells ----

void TQelAdvConditions::SetCond(int col, int row, const QString &code, const QString &words)
{
    // Storing empty code and words removes the cell, so a cleared cell never counts as used.
    if (code.isEmpty() && words.isEmpty())
        m_cells.remove({col, row});
    else
        m_cells.insert({col, row}, Cell{code, words});
}

QString TQelAdvConditions::CondCode(int col, int row) const
{
    // A missing cell yields a default Cell, so both texts come back empty.
    return m_cells.value({col, row}).code;
}

QString TQelAdvConditions::CondWords(int col, int row) const
{
    return m_cells.value({col, row}).words;
}

QString TQelAdvConditions::Predicate(const TQelAdvCondInfo &c, const QString &code) const
{
    // A condition without 条件名 yields no predicate, whatever the code holds.
    const QString E = c.fCName;
    if (E.isEmpty())
        return QString();
    const QString kind = code.section(QLatin1Char(','), 0, 0).trimmed();
    // Example of kind 1: code "1,等于,5", where 等于 labels "=", gives E, the operator = and the
    // quoted value 5. An unknown label gives nothing.
    if (kind == QLatin1String("1")) {
        const QString op = m_equation.Code(code.section(QLatin1Char(','), 1, 1));
        const QString value = afterComma(code, 2);
        if (op.isEmpty())
            return QString();
        // %% matches the value anywhere. %_ matches it only at the end of the text, since the
        // pattern has a leading % and no trailing one.
        if (op == QLatin1String("%%"))
            return E + QStringLiteral(" like '%") + inPattern(value) + QStringLiteral("%' ");
        if (op == QLatin1String("%_"))
            return E + QStringLiteral(" like '%") + inPattern(value) + QStringLiteral("' ");
        return E + QLatin1Char(' ') + op + QLatin1Char(' ') + quoted(value);
    }
    // Range: both ends are inclusive, and everything after the second comma is the upper bound.
    if (kind == QLatin1String("2"))
        return QStringLiteral("( ") + E + QStringLiteral(" >= ") +
               quoted(code.section(QLatin1Char(','), 1, 1)) + QStringLiteral(" and ") + E +
               QStringLiteral("  <= ") + quoted(afterComma(code, 2)) + QStringLiteral(")");
    if (kind == QLatin1String("3")) {
        const QString op = m_equation.Code(code.section(QLatin1Char(','), 1, 1));
        const QString caption = afterComma(code, 2);
        // A column comparison allows only non-LIKE operators, and only inside a 列组.
        if (op.isEmpty() || op.startsWith(QLatin1Char('%')) || c.fGroup.isEmpty())
            return QString();
        // The other condition is found by caption, the text the popup's column list shows. The
        // first one in the same group that has an expression is used, and that expression, not a
        // value, becomes the right-hand side.
        for (const TQelAdvCondInfo &other : m_seq)
            if (other.fGroup == c.fGroup && other.caption == caption && !other.fCName.isEmpty())
                return E + QLatin1Char(' ') + op + QLatin1Char(' ') + other.fCName;
        return QString();
    }
    if (kind == QLatin1String("4")) {
        QStringList values;
        // Each stored item loses one pair of outer quotes and has its doubled quotes undone before
        // it is quoted again, so values such as those of "4,'a','b'" end up quoted exactly once.
        for (QString v : afterComma(code, 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            v = v.trimmed();
            if (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')) && v.size() >= 2)
                v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            values << quoted(v);
        }
        // A list with no items gives nothing instead of an empty in().
        if (values.isEmpty())
            return QString();
        return E + QStringLiteral(" in(") + values.join(QLatin1Char(',')) + QStringLiteral(" )");
    }
    // Kind 5, typed text, is a contains match. Kind 6 compares the drop-down key for equality.
    if (kind == QLatin1String("5"))
        return E + QStringLiteral(" like '%") + inPattern(afterComma(code, 1)) +
               QStringLiteral("%' ");
    if (kind == QLatin1String("6"))
        return E + QLatin1Char('=') + quoted(afterComma(code, 1));
    // Unknown kinds, including an empty code, give no predicate.
    return QString();
}

QString TQelAdvConditions::ColumnWords(int index, int usedRows) const
{
    // Out-of-range indexes give empty text. Rows run from 1 to usedRows inclusive, and rows
    // without words are skipped instead of being joined as blanks.
    if (index < 0 || index >= m_seq.size())
        return QString();
    const TQelAdvCondInfo &c = m_seq[index];
    QStringList parts;
    for (int row = 1; row <= usedRows; ++row)
        if (const QString words = CondWords(c.iCol, row); !words.isEmpty())
            parts << QStringLiteral("【") + c.caption + QStringLiteral("】") + words;
    return parts.join(QStringLiteral("\n或者 "));
}

QString TQelAdvConditions::ColumnPredicate(int index, int usedRows) const
{
    if (index < 0 || index >= m_seq.size())
        return QString();
    const TQelAdvCondInfo &c = m_seq[index];
    QStringList parts;
    for (int row = 1; row <= usedRows; ++row)
        if (const QString p = Predicate(c, CondCode(c.iCol, row)); !p.isEmpty())
            parts << p;
    const QString joined = parts.join(QStringLiteral(" or "));
    // Rows combine with OR. The parentheses keep the OR apart when Params joins the columns with
    // AND. Example: rows giving a and b yield "(a or b)", while a single row stays bare.
    return parts.size() > 1 ? QLatin1Char('(') + joined + QLatin1Char(')') : joined;
}

QString TQelAdvConditions::Description(const QString &startText, int usedRows,
                                       const QList<TQelAdvOrder> &orders) const
{
    QStringList columns;
    // Columns with no words are left out, so 并且 sits only between columns that say something.
    for (int i = 0; i < m_seq.size(); ++i)
        if (const QString w = ColumnWords(i, usedRows); !w.isEmpty())
            columns << w;
    QString text = startText;
    if (!columns.isEmpty())
        text += columns.join(QStringLiteral("\n并且 "));
    QStringList sorted;
    // Only sort rows with a direction appear. A blank line separates them from the conditions when
    // both exist.
    for (const TQelAdvOrder &o : orders)
        if (!o.direction.isEmpty())
            sorted << QStringLiteral("【") + o.caption + QStringLiteral("】") + o.direction;
    if (!sorted.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("排序: ") + sorted.join(QStringLiteral(", "));
    }
    return text;
}

QList<std::pair<QString, QString>> TQelAdvConditions::Params(int usedRows,
                                                             const QList<TQelAdvOrder> &orders) const
{
    QList<std::pair<QString, QString>> out;
    // With usedRows 0 or less, no condition parameter is emitted at all.
    if (usedRows > 0) {
        QStringList groups;
        // Groups are collected in first-appearance order, each once. A condition without a 条件组
        // never reaches any parameter.
        for (const TQelAdvCondInfo &c : m_seq)
            if (!c.ifGroup.isEmpty() && !groups.contains(c.ifGroup))
                groups << c.ifGroup;
        for (const QString &group : groups) {
            QStringList parts;
            for (int i = 0; i < m_seq.size(); ++i)
                if (m_seq[i].ifGroup == group)
                    if (const QString p = ColumnPredicate(i, usedRows); !p.isEmpty())
                        parts << p;
            // A group whose columns all came out empty is left out, instead of being added as an
            // empty parameter.
            if (!parts.isEmpty())
                out.append({group, parts.join(QStringLiteral(" and "))});
        }
    }
    QStringList order;
    // Only the two known directions count. Each such row becomes "expr asc" or "expr desc", joined
    // by commas in row order.
    for (const TQelAdvOrder &o : orders) {
        if (o.direction == QStringLiteral("升序"))
            order << o.expr + QStringLiteral(" asc ");
        else if (o.direction == QStringLiteral("降序"))
            order << o.expr + QStringLiteral(" desc ");
    }
    if (!order.isEmpty())
        out.append({QStringLiteral("advOrder"), order.join(QStringLiteral(", "))});
    return out;
}

void TQelAdvConditions::AddParams(TResSql &res, int usedRows,
                                  const QList<TQelAdvOrder> &orders) const
{
    // Every parameter is added as bare text, because the predicates already hold their own
    // quoting.
    for (const auto &[name, sql] : Params(usedRows, orders))
        res.AddParam(name, sql, qelStrBare);
}
