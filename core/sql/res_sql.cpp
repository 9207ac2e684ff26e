#include "core/sql/res_sql.h"

#include "core/sql/page_sql.h"
#include "core/sql/sql_values.h"
#include "core/text/text_utils.h"

#include <QHash>
#include <QTextStream>

void SetDataSeqItem(TqelDataSeq &seq, const TqelData &item)
{
    TqelData d = item;
    d.name = d.name.toLower();
    for (TqelData &x : seq) {
        if (x.name == d.name) {
            x = d;
            return;
        }
    }
    seq.append(d);
}

TResSql::TResSql(QObject *AOwner) : QObject(AOwner), m_uQelXml(new TQelXml(this))
{
    FQelExpr.OnGetExprValue = [this](TQelExpr *, const QString &name) {
        return GetParamValue(name);
    };
}

TResSql::~TResSql() = default;

void TResSql::raiseError(const QString &brief, const QString &detail)
{
    m_sErrmsg = brief;
    if (OnShowError)
        OnShowError(brief, detail);
}

// ---------------------------------------------------------------- loading

bool TResSql::expandFunctions(const QString &text, int depth, QString &out)
{
    if (depth > MaxFunctionDepth) {
        m_sErrmsg = QStringLiteral("模板函数嵌套超过%1层").arg(MaxFunctionDepth);
        return false;
    }
    out.clear();
    qsizetype consumed = 0;
    qsizetype search = 0;
    for (;;) {
        const qsizetype k = text.indexOf(QStringLiteral(" $"), search);
        if (k < 0)
            break;
        const qsizetype dollar = k + 1;
        search = dollar + 1;
        qsizetype paren = -1;
        for (qsizetype j = dollar + 1; j < text.size() && j <= dollar + 10; ++j) {
            const QChar c = text.at(j);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('$'))
                break;
            if (c == QLatin1Char('(')) {
                paren = j;
                break;
            }
        }
        if (paren < 0)
            continue;
        const QString name = text.mid(dollar + 1, paren - dollar - 1).trimmed();
        const qsizetype close = text.indexOf(QLatin1Char(')'), paren + 1);
        if (name.isEmpty() || close < 0)
            continue;
        const QString param = text.mid(paren + 1, close - paren - 1).trimmed();
        QString result;
        const int r = OnGetXML(this, name, param, result);
        if (r < 0) {
            m_sErrmsg = result;
            return false;
        }
        if (r == 0)
            continue;
        QString expanded;
        if (!expandFunctions(result, depth + 1, expanded))
            return false;
        out += text.mid(consumed, k - consumed);
        out += expanded;
        consumed = close + 1;
        search = consumed;
    }
    out += text.mid(consumed);
    return true;
}

bool TResSql::setValue(const QString &sXml, bool isClearParam, bool isTurn)
{
    m_sTitle.clear();
    m_isField = true;
    if (sXml.isEmpty())
        return false;
    QString text = sXml;
    if (OnGetXML && !expandFunctions(sXml, 0, text)) {
        raiseError(m_sErrmsg, sXml);
        return false;
    }
    m_nodes = m_uQelXml->GetXMLNode(text, isTurn ? 3 : 2);
    if (m_nodes.isNull()) {
        raiseError(m_uQelXml->getErr(), sXml);
        return false;
    }
    const QDomElement title = m_uQelXml->getChildNodes(m_nodes, QStringLiteral("title"), 0);
    if (!title.isNull()) {
        m_sTitle = m_uQelXml->getValue(title);
        if (m_uQelXml->getAttrValue(title, QStringLiteral("fieldflag")) == QLatin1String("0"))
            m_isField = false;
    }
    if (isClearParam)
        ClearParam();
    return true;
}

QDomElement TResSql::GetNode(const QString &sNodeName)
{
    if (m_nodes.isNull())
        return QDomElement();
    return m_uQelXml->getChildNodes(m_nodes, sNodeName, 0);
}

bool TResSql::existNode(const QString &sNodeName)
{
    return !GetNode(sNodeName).isNull();
}

QString TResSql::GetNodeValue(const QString &sNodeName)
{
    return m_uQelXml->getValue(GetNode(sNodeName));
}

QString TResSql::GetNodeXml(const QString &sNodeName)
{
    const QDomElement e = GetNode(sNodeName);
    if (e.isNull())
        return QString();
    QString s;
    QTextStream ts(&s);
    e.save(ts, -1);
    return s;
}

// ---------------------------------------------------------------- building

bool TResSql::ownCondition(const QString &cond) const
{
    return TQelExpr::CombineTerms(cond, false, [this](const QString &term) {
        qsizetype op = term.indexOf(QStringLiteral("!="));
        const bool notEqual = op >= 0;
        const qsizetype opLen = notEqual ? 2 : 1;
        if (!notEqual)
            op = term.indexOf(QLatin1Char('='));
        if (op < 0)
            return false;
        const QString name = term.left(op).trimmed().toLower();
        const QString literal = term.mid(op + opLen).trimmed().toLower();
        QString value = GetParamValue(name).toLower();
        if (value.isEmpty())
            value = QStringLiteral("@null");
        return notEqual ? value != literal : value == literal;
    });
}

bool TResSql::testProperty(const QString &cond)
{
    return FIsNewResSql ? FQelExpr.IsEqualParam(cond) : ownCondition(cond);
}

QString TResSql::walk(const QDomElement &node, QString prepend)
{
    static const QString kPrepend = QStringLiteral("prepend");
    QString result;
    for (QDomElement child = node.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!child.hasChildNodes())
            continue;
        const QString tag = child.tagName().toLower();
        if (tag == QLatin1String("dynamic")) {
            result += walk(child, m_uQelXml->getAttrValue(child, kPrepend));
            prepend.clear();
            continue;
        }
        if (prepend.isEmpty())
            prepend = m_uQelXml->getAttrValue(child, kPrepend);
        QString text;
        if (tag == QLatin1String("value")) {
            text = m_uQelXml->getValue(child);
        } else if (tag == QLatin1String("param")) {
            if (!testProperty(m_uQelXml->getAttrValue(child, QStringLiteral("property"))))
                continue;
            if (m_uQelXml->getAttrValue(child, QStringLiteral("issub")) == QLatin1String("1")) {
                result += walk(child, prepend);
                prepend.clear();
                continue;
            }
            text = m_uQelXml->getValue(child);
        } else {
            continue;
        }
        if (!text.isEmpty()) {
            result += QLatin1Char(' ') + prepend + QLatin1Char(' ') + text;
            prepend.clear();
        }
    }
    return result;
}

QString TResSql::getsql()
{
    if (m_nodes.isNull())
        return QString();
    if (OnResBefore)
        OnResBefore(this);
    if (OnBeforeParser && !OnBeforeParser(this, 1))
        return QString();
    QString text = walk(m_nodes, QString());
    m_ReplacesXn = m_uQelXml->getChildNodes(m_nodes, QStringLiteral("replaces"), 0);
    return substitute(text, true);
}

QString TResSql::ReplaceByParamSeq(const QString &S) const
{
    return substitute(S, false);
}

namespace
{

// End of the comment that starts at i ("--" to the line's end, "/*" past "*/").
qsizetype commentEnd(const QString &S, qsizetype i)
{
    if (S.at(i + 1) == QLatin1Char('-')) {
        qsizetype k = i;
        while (k < S.size() && S.at(k) != QLatin1Char('\r') && S.at(k) != QLatin1Char('\n'))
            ++k;
        return k;
    }
    const qsizetype k = S.indexOf(QStringLiteral("*/"), i + 2);
    return k < 0 ? S.size() : k + 2;
}

} // namespace

QString TResSql::substitute(const QString &S, bool resolveBlocks) const
{
    if (m_ParamSeq.isEmpty() && !resolveBlocks)
        return S;
    QHash<QString, const TqelData *> byName;
    qsizetype longest = 0;
    for (const TqelData &d : m_ParamSeq) {
        if (!byName.contains(d.name))
            byName.insert(d.name, &d);
        longest = std::max(longest, d.name.size());
    }
    static const QString openStr = QStringLiteral("[str#");
    static const QString closeStr = QStringLiteral("#str]");
    // Quote state of the template text, and of the SQL nested in a [str# block. The
    // block's text is collected apart, so markers inside values are never markers.
    bool inLiteral = false;
    bool inBlock = false;
    bool outerLiteral = false;
    QString out;
    QString block;
    out.reserve(S.size() + S.size() / 4);
    qsizetype i = 0;
    while (i < S.size()) {
        QString &cur = inBlock ? block : out;
        const QChar c = S.at(i);
        const QStringView rest = QStringView(S).mid(i);
        if (!inBlock && c == QLatin1Char('[') && rest.startsWith(openStr)) {
            inBlock = true;
            outerLiteral = inLiteral;
            inLiteral = false;
            if (!resolveBlocks)
                out += openStr;
            i += openStr.size();
            continue;
        }
        if (inBlock && c == QLatin1Char('#') && rest.startsWith(closeStr)) {
            inBlock = false;
            inLiteral = outerLiteral;
            if (resolveBlocks)
                out += SqlQuoted(block, false);
            else
                out += block + closeStr;
            block.clear();
            i += closeStr.size();
            continue;
        }
        if (!inLiteral && (rest.startsWith(u"--") || rest.startsWith(u"/*"))) {
            // Comments are copied as they stand: a quote in them is no literal, and a
            // value put into one could end it.
            qsizetype end = commentEnd(S, i);
            if (inBlock) {
                const qsizetype close = S.indexOf(closeStr, i);
                if (close >= 0 && close < end)
                    end = close;
            }
            cur += rest.left(end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            inLiteral = !inLiteral;
            cur += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('$') || c == QLatin1Char('#')) {
            const qsizetype j = S.indexOf(c, i + 1);
            if (j > i + 1 && j - i - 1 <= longest) {
                const auto it = byName.constFind(S.mid(i + 1, j - i - 1).toLower());
                if (it != byName.constEnd()) {
                    const TqelData &d = **it;
                    if (d.value.isEmpty() || (c == QLatin1Char('$') && d.iStrType == qelStrBare))
                        cur += d.value;
                    else if (inLiteral)
                        cur += SqlQuoted(d.value, false);
                    else if (IsSqlSafeRawValue(d.value)) {
                        // "a-$x$" with x = -1 must not turn into a comment.
                        if (d.value.startsWith(QLatin1Char('-')) && cur.endsWith(QLatin1Char('-')))
                            cur += QLatin1Char(' ');
                        cur += d.value;
                    } else
                        cur += SqlQuoted(d.value, true);
                    i = j + 1;
                    continue;
                }
            }
        }
        cur += c;
        ++i;
    }
    // An opening marker without a closing one is dropped; its text stays as it is.
    if (inBlock)
        out += block;
    return out;
}

QString ResolveStrBlocks(const QString &S)
{
    static const QString openStr = QStringLiteral("[str#");
    static const QString closeStr = QStringLiteral("#str]");
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype a = S.indexOf(openStr, pos);
        if (a < 0)
            break;
        out += S.mid(pos, a - pos);
        const qsizetype b = S.indexOf(closeStr, a + openStr.size());
        if (b < 0) {
            pos = a + openStr.size();
            break;
        }
        out += SqlQuoted(S.mid(a + openStr.size(), b - a - openStr.size()), false);
        pos = b + closeStr.size();
    }
    out += S.mid(pos);
    return out;
}

// ---------------------------------------------------------------- parameters

const TqelData *TResSql::findParam(const QString &lowerName) const
{
    for (const TqelData &d : m_ParamSeq) {
        if (d.name == lowerName)
            return &d;
    }
    return nullptr;
}

void TResSql::AddParam(const QString &sName, const QString &sValue, int StrType)
{
    SetDataSeqItem(m_ParamSeq, TqelData{sName, sValue, QString(), StrType});
}

void TResSql::AddParam(const QString &AValues)
{
    QStringList lines;
    for (const QString &piece : AValues.split(QLatin1Char(',')))
        lines.append(piece.trimmed());
    AddParamByList(lines);
}

void TResSql::AddParamByList(const QStringList &StrList)
{
    for (const QString &line : StrList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        int type = qelStrQuoted;
        if (name.startsWith(QLatin1Char('$'))) {
            name.remove(0, 1);
            type = qelStrBare;
        }
        if (!name.isEmpty())
            AddParam(name, value, type);
    }
}

void TResSql::AddParamSeq(const TqelDataSeq &ParamSeq)
{
    for (const TqelData &d : ParamSeq)
        SetDataSeqItem(m_ParamSeq, d);
}

void TResSql::DeleteParam(const QString &ANameList)
{
    const QStringList names = ANameList.toLower().split(QLatin1Char(','));
    m_ParamSeq.removeIf([&](const TqelData &d) { return names.contains(d.name); });
}

QString TResSql::GetParamValue(const QString &sName) const
{
    const TqelData *d = findParam(sName.toLower());
    return d ? d->value : QString();
}

// ---------------------------------------------------------------- statements

void TResSql::setTable(const QString &sTabelName, const QString &sCondition, bool isClearParam)
{
    m_sTabelName = sTabelName;
    m_sCondition = sCondition;
    if (isClearParam)
        ClearParam();
}

QString TResSql::SqlLiteral(const TqelData &d, bool oracle)
{
    switch (d.iStrType) {
    case qelStrBare: {
        // Bare text goes into the statement's shape, so only what cannot change it.
        const QString v = d.value.trimmed();
        if (v.isEmpty())
            return QStringLiteral("NULL");
        static const QStringList keywords = {
            QStringLiteral("getdate()"), QStringLiteral("newid()"), QStringLiteral("null")};
        if (IsSqlNumber(v) || keywords.contains(v, Qt::CaseInsensitive))
            return v;
        return SqlQuoted(d.value, true);
    }
    case qelStrDate:
        if (oracle)
            return QStringLiteral("to_date(") + SqlQuoted(d.value, true) +
                   QStringLiteral(",'yyyy-mm-dd hh24:mi:ss')");
        return SqlQuoted(d.value, true);
    default:
        return SqlQuoted(d.value, true);
    }
}

QString TResSql::insertSql(bool isInsertEmpty, bool oracle)
{
    if ((OnBeforeParser && !OnBeforeParser(this, 2)) || m_sTabelName.isEmpty())
        return QString();
    QString columns;
    QString values;
    for (const TqelData &d : m_ParamSeq) {
        if (d.value.isEmpty() && !isInsertEmpty)
            continue;
        columns += QLatin1Char(',') + d.name;
        values += QLatin1Char(',') + SqlLiteral(d, oracle);
    }
    if (columns.isEmpty())
        return QString();
    return QStringLiteral("insert into ") + m_sTabelName + QLatin1Char('(') + columns.mid(1) +
           QStringLiteral(")\r\nvalues(") + values.mid(1) + QLatin1Char(')');
}

QString TResSql::getInsert(bool isInsertEmpty)
{
    return insertSql(isInsertEmpty, false);
}

QString TResSql::getInsertOracle(bool isInsertEmpty)
{
    return insertSql(isInsertEmpty, true);
}

QString TResSql::getUpdate(bool OnlyKeyValue, bool allRows)
{
    if ((OnBeforeParser && !OnBeforeParser(this, 3)) || m_sTabelName.isEmpty())
        return QString();
    QString list;
    for (const TqelData &d : m_ParamSeq)
        list += QLatin1Char(',') + d.name + QLatin1Char('=') + SqlLiteral(d, false);
    if (list.isEmpty())
        return QString();
    list.remove(0, 1);
    if (OnlyKeyValue)
        return list;
    QString sql = QStringLiteral("update ") + m_sTabelName + QStringLiteral(" set ") + list;
    if (!m_sCondition.trimmed().isEmpty())
        return sql + QStringLiteral(" where ") + m_sCondition;
    if (!allRows) {
        raiseError(QStringLiteral("更新【%1】缺少条件，已拒绝更新全部记录").arg(m_sTabelName), sql);
        return QString();
    }
    return sql;
}

QString TResSql::GetPageSql(int PageNumber, int PageSize)
{
    m_sPageSqlByCount.clear();
    const QString sql = getsql();
    if (sql.isEmpty())
        return QString();
    return GetPageSql(sql, PageNumber, PageSize);
}

QString TResSql::GetPageSql(const QString &sql, int PageNumber, int PageSize)
{
    m_sPageSqlByCount.clear();
    const TPageSql page = BuildPageSql(sql, PageNumber, PageSize);
    if (!page.error.isEmpty()) {
        raiseError(page.error, sql);
        return QString();
    }
    m_sPageSqlByCount = page.countSql;
    return page.sql;
}

QString TResSql::GetIDList(const QString &S, const QString &ASplit, bool isSign)
{
    if (S.isEmpty())
        return QString();
    const QStringList pieces =
        ASplit.isEmpty() ? QStringList{S} : S.split(ASplit, Qt::KeepEmptyParts, Qt::CaseSensitive);
    QStringList out;
    for (const QString &p : pieces) {
        const QString t = p.trimmed();
        if (t.isEmpty())
            continue;
        // Ids are numbers; anything else stays data.
        out.append(isSign || !IsSqlNumber(t) ? SqlQuoted(t, true) : t);
    }
    return out.join(QLatin1Char(','));
}
