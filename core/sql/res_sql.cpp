#include "core/sql/res_sql.h"

#include "core/sql/page_sql.h"
#include "core/sql/sql_lexer.h"
#include "core/sql/sql_values.h"
#include "core/text/text_utils.h"

#include <QHash>
#include <QTextStream>
#include <QVarLengthArray>
#include <algorithm>

void SetDataSeqItem(TqelDataSeq &seq, const TqelData &item)
{
    TqelData d = item;
    d.name = d.name.toLower();
    for (TqelData &x : seq) {
        if (x.name == d.name) {
            x = std::move(d);
            return;
        }
    }
    seq.append(std::move(d));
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
        if (++m_functionCalls > MaxFunctionCalls) {
            m_sErrmsg = QStringLiteral("模板函数调用超过%1次").arg(MaxFunctionCalls);
            return false;
        }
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
        if (out.size() > MaxExpandedSize) {
            m_sErrmsg = QStringLiteral("模板函数展开后超过%1个字符").arg(MaxExpandedSize);
            return false;
        }
        consumed = close + 1;
        search = consumed;
    }
    out += text.mid(consumed);
    if (out.size() > MaxExpandedSize) {
        m_sErrmsg = QStringLiteral("模板函数展开后超过%1个字符").arg(MaxExpandedSize);
        return false;
    }
    return true;
}

bool TResSql::setValue(const QString &sXml, bool isClearParam, bool isTurn)
{
    m_sTitle.clear();
    m_isField = true;
    if (sXml.isEmpty())
        return false;
    QString text = sXml;
    m_functionCalls = 0;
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

// The tree was refused past TQelXml::MaxDepth when parsed; the depth is checked here too
// before each step down, since the recursion must never outgrow its stack.
QString TResSql::walk(const QDomElement &node, QString prepend, int depth)
{
    static const QString kPrepend = QStringLiteral("prepend");
    QString result;
    if (depth > TQelXml::MaxDepth)
        return result;
    for (QDomElement child = node.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!child.hasChildNodes())
            continue;
        const QString tag = child.tagName().toLower();
        if (tag == QLatin1String("dynamic")) {
            result += walk(child, m_uQelXml->getAttrValue(child, kPrepend), depth + 1);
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
                result += walk(child, prepend, depth + 1);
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

bool TResSql::prepareText(QString &text)
{
    if (m_nodes.isNull())
        return false;
    if (OnResBefore)
        OnResBefore(this);
    if (OnBeforeParser && !OnBeforeParser(this, 1))
        return false;
    text = walk(m_nodes, QString(), 0);
    m_ReplacesXn = m_uQelXml->getChildNodes(m_nodes, QStringLiteral("replaces"), 0);
    return true;
}

QString TResSql::getsql()
{
    QString text;
    if (!prepareText(text))
        return QString();
    return fill(text, QString());
}

QString TResSql::ReplaceByParamSeq(const QString &S)
{
    return fill(S, QString());
}

namespace
{

const QString kOpenStr = QStringLiteral("[str#");
const QString kCloseStr = QStringLiteral("#str]");

// Section markers of paging sources; their text is the template's, never a value's.
const char *const kSections[] = {"fields", "keyfield", "tables", "filter", "group", "sort"};

// Length of the section marker ("[filter#", or with closing "#filter]") at the start
// of rest; 0 when none.
qsizetype sectionMarkerLength(QStringView rest, bool closing = false)
{
    const QChar first = closing ? QLatin1Char('#') : QLatin1Char('[');
    const QChar last = closing ? QLatin1Char(']') : QLatin1Char('#');
    if (rest.size() < 3 || rest.front() != first)
        return 0;
    for (const char *name : kSections) {
        const qsizetype n = qstrlen(name);
        if (rest.size() > n + 1 &&
            rest.mid(1, n).compare(QLatin1String(name, n), Qt::CaseInsensitive) == 0 &&
            rest.at(n + 1) == last)
            return n + 2;
    }
    return 0;
}

// Whether text written right after prev needs a blank: never "--" or "/*" across the
// seam, and a typed value after a sign stands apart from it ("bal- -5", not "bal--5").
bool needsSeparator(QChar prev, QStringView text, bool typed)
{
    if (text.isEmpty())
        return false;
    const QChar b = text.front();
    if ((prev == QLatin1Char('-') && b == QLatin1Char('-')) ||
        (prev == QLatin1Char('/') && b == QLatin1Char('*')))
        return true;
    return typed && (prev == QLatin1Char('-') || prev == QLatin1Char('+'));
}

// Appends text, keeping a value and its neighbour from forming "--" or "/*".
void appendSql(QString &out, QStringView text, bool typed = false)
{
    if (!out.isEmpty() && needsSeparator(out.back(), text, typed))
        out += QLatin1Char(' ');
    out += text;
}

// Fills the placeholders of one template text. A single pass over the template, so
// whatever a value holds (placeholders, markers, quotes) stays data.
class TemplateFiller
{
public:
    explicit TemplateFiller(const TqelDataSeq &params)
    {
        for (const TqelData &d : params) {
            if (!m_byName.contains(d.name))
                m_byName.insert(d.name, &d);
            m_longest = std::max(m_longest, d.name.size());
        }
    }

    QString error;

    bool run(QStringView S, QStringView lead, QString &out)
    {
        SqlSlotTracker tracker;
        tracker.feed(lead);
        bool inLiteral = false;
        bool likeLiteral = false;
        qsizetype i = 0;
        while (i < S.size()) {
            const QChar c = S.at(i);
            const QStringView rest = S.mid(i);
            if (c == QLatin1Char('[') && rest.startsWith(kOpenStr)) {
                const qsizetype close = S.indexOf(kCloseStr, i + kOpenStr.size());
                if (close < 0) {
                    error = QStringLiteral("模板中的“[str#”没有对应的“#str]”");
                    return false;
                }
                const QStringView body = S.mid(i + kOpenStr.size(), close - i - kOpenStr.size());
                if (!block(body, inLiteral, likeLiteral, out))
                    return false;
                i = close + kCloseStr.size();
                continue;
            }
            const TqelData *d = nullptr;
            qsizetype end = 0;
            if ((c == QLatin1Char('$') || c == QLatin1Char('#')) && placeholder(S, i, d, end)) {
                if (inLiteral) {
                    out += SqlQuoted(literalText(*d, likeLiteral), false);
                } else if (!d->value.isEmpty()) {
                    QString text;
                    const bool composed = c == QLatin1Char('$') && d->iStrType == qelStrBare;
                    const bool likePattern = tracker.inLikePattern();
                    if (!composed && likePattern) {
                        // A pattern is text: a number joined into one stays text ("001"
                        // keeps its zeros; '%' + 1 would be arithmetic on SQL Server).
                        text = SqlQuoted(literalText(*d, true), true);
                    } else if (!SqlPlaceValue(literalText(*d, likePattern), composed,
                                              tracker.slot(), text)) {
                        return refuse(*d, composed);
                    }
                    appendSql(out, text, !composed);
                    tracker.feedValue();
                }
                i = end;
                continue;
            }
            if (inLiteral) {
                out += c;
                ++i;
                if (c == QLatin1Char('\'')) {
                    if (i < S.size() && S.at(i) == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        ++i;
                    } else {
                        inLiteral = false;
                    }
                }
                continue;
            }
            if (const qsizetype n = sectionMarkerLength(rest)) {
                out += rest.left(n);
                i += n;
                continue;
            }
            const SqlToken t = SqlNextToken(S, i);
            if (t.kind == SqlTokenKind::Literal) {
                // Walked by hand: placeholders inside it are filled as data.
                likeLiteral = tracker.inLikePattern();
                tracker.feedValue();
                inLiteral = true;
                out += c;
                ++i;
                continue;
            }
            // Comments and quoted names are copied as they stand: a value put into
            // one could end it.
            const QStringView tok = S.mid(i, t.end - i);
            appendSql(out, tok);
            tracker.feed(tok);
            i = t.end;
        }
        return true;
    }

    // A known placeholder ($name$ or #name#) at i: its parameter and the end.
    bool placeholder(QStringView S, qsizetype i, const TqelData *&d, qsizetype &end) const
    {
        const QChar c = S.at(i);
        const qsizetype limit = std::min(S.size(), i + m_longest + 2);
        for (qsizetype j = i + 1; j < limit; ++j) {
            if (S.at(j) != c)
                continue;
            if (j == i + 1)
                return false;
            const auto it = m_byName.constFind(S.mid(i + 1, j - i - 1).toString().toLower());
            if (it == m_byName.constEnd())
                return false;
            d = *it;
            end = j + 1;
            return true;
        }
        return false;
    }

private:
    QHash<QString, const TqelData *> m_byName;
    qsizetype m_longest = 0;

    static QString literalText(const TqelData &d, bool like)
    {
        return like && d.iStrType != qelStrBare ? SqlLikeEscaped(d.value) : d.value;
    }

    bool refuse(const TqelData &d, bool composed)
    {
        error = composed ? QStringLiteral("参数“%1”的值不是完整的SQL表达式").arg(d.name)
                         : QStringLiteral("参数“%1”的值不能用作字段名或表名").arg(d.name);
        return false;
    }

    // A "[str#" block: its text, filled, with every quote doubled. Inside a literal a
    // block without quotes of its own holds data ('[str#$name$#str]'); one with
    // quotes is SQL nested in the literal and filled by the same rules. Outside a
    // literal the doubled text is bare, so only numbers may be filled in.
    bool block(QStringView body, bool inLiteral, bool like, QString &out)
    {
        QString filled;
        if (inLiteral && body.contains(QLatin1Char('\''))) {
            if (!run(body, QStringView(), filled))
                return false;
            out += SqlQuoted(filled, false);
            return true;
        }
        // Outside a literal the block's text is SQL: its seams with the text before it
        // and with its values are kept as appendSql keeps them.
        const QChar before = out.isEmpty() ? QChar() : out.back();
        qsizetype i = 0;
        while (i < body.size()) {
            const QChar c = body.at(i);
            const TqelData *d = nullptr;
            qsizetype end = 0;
            if ((c == QLatin1Char('$') || c == QLatin1Char('#')) && placeholder(body, i, d, end)) {
                if (!inLiteral && !d->value.isEmpty() && !IsSqlNumber(d->value.trimmed())) {
                    error = QStringLiteral("参数“%1”在“[str#”块中须写在引号内").arg(d->name);
                    return false;
                }
                const QString value = literalText(*d, like);
                const QChar prev = filled.isEmpty() ? before : filled.back();
                if (!inLiteral && !prev.isNull() && needsSeparator(prev, value, true))
                    filled += QLatin1Char(' ');
                filled += value;
                i = end;
                continue;
            }
            filled += c;
            ++i;
        }
        if (inLiteral)
            out += SqlQuoted(filled, false);
        else
            appendSql(out, SqlQuoted(filled, false));
        return true;
    }
};

// Checks where the markers of a template stand before any value goes in, reading the
// text as TemplateFiller does. A "[str#" block and a placeholder may not start or end
// inside a comment or a bracketed name; a block that holds SQL nested in a literal must
// be whole; with sections (paging templates) no section marker stands inside a literal,
// a comment, a bracketed name or a block; and the text may not end inside a literal, a
// comment or a bracketed name. A value filled into such a template could leave its place
// (a section ending inside a literal turns the next section's value into code), so the
// template is refused whole, naming the marker.
class TemplateMarkerCheck
{
public:
    TemplateMarkerCheck(const TemplateFiller &filler, bool sections)
        : m_filler(filler), m_sections(sections)
    {
    }

    QString marker; // the marker at fault
    QString fault;  // where it stands

    bool check(QStringView S) { return scanCode(S, false); }

private:
    const TemplateFiller &m_filler;
    const bool m_sections;

    bool fail(QStringView m, const QString &why)
    {
        marker = m.toString();
        fault = why;
        return false;
    }
    qsizetype failed(QStringView m, const QString &why)
    {
        fail(m, why);
        return -1;
    }

    qsizetype sectionAt(QStringView rest) const
    {
        if (!m_sections)
            return 0;
        if (const qsizetype n = sectionMarkerLength(rest))
            return n;
        return sectionMarkerLength(rest, true);
    }

    // Length of the known placeholder at i (0 when none); false when its name crosses
    // a quote, a bracket or a comment marker, so that the filler and SQL read it apart.
    bool placeholderAt(QStringView S, qsizetype i, qsizetype &n)
    {
        n = 0;
        const QChar c = S.at(i);
        const TqelData *d = nullptr;
        qsizetype end = 0;
        if ((c != QLatin1Char('$') && c != QLatin1Char('#')) || !m_filler.placeholder(S, i, d, end))
            return true;
        n = end - i;
        const QStringView name = S.mid(i + 1, n - 2);
        for (const char *cut : {"'", "\"", "[", "]", "--", "/*", "*/"}) {
            if (name.contains(QLatin1String(cut)))
                return fail(S.mid(i, n), QStringLiteral("跨越了字符串、名称或注释的边界"));
        }
        return true;
    }

    // A comment or bracketed name is copied as it stands: no marker may be in it.
    bool opaque(QStringView piece, const QString &where)
    {
        for (qsizetype k = 0; k < piece.size(); ++k) {
            const QStringView rest = piece.mid(k);
            qsizetype n = 0;
            if (rest.startsWith(kOpenStr) || rest.startsWith(kCloseStr))
                n = kOpenStr.size();
            else if (!(n = sectionAt(rest)) && !placeholderAt(piece, k, n))
                return false;
            if (n > 0)
                return fail(piece.mid(k, n), where);
        }
        return true;
    }

    // The text of the "[str#" block at i, up to the first "#str]" as the filler reads it;
    // false (a fault) when there is none.
    bool blockAt(QStringView S, qsizetype i, QStringView &body)
    {
        const qsizetype close = S.indexOf(kCloseStr, i + kOpenStr.size());
        if (close < 0)
            return fail(kOpenStr, QStringLiteral("没有对应的“#str]”"));
        body = S.mid(i + kOpenStr.size(), close - i - kOpenStr.size());
        return true;
    }

    // Template text outside literals; inBlock: the SQL of a block nested in a literal.
    bool scanCode(QStringView S, bool inBlock)
    {
        qsizetype i = 0;
        while (i < S.size()) {
            const QStringView rest = S.mid(i);
            if (rest.startsWith(kOpenStr)) {
                QStringView body;
                if (!blockAt(S, i, body) || !codeBlock(body))
                    return false;
                i = body.end() - S.begin() + kCloseStr.size();
                continue;
            }
            if (const qsizetype n = sectionAt(rest)) {
                if (inBlock)
                    return fail(rest.left(n), QStringLiteral("在“[str#”块内"));
                i += n;
                continue;
            }
            if (const qsizetype n = sectionMarkerLength(rest)) {
                i += n; // copied as text where sections do not count, as the filler does
                continue;
            }
            qsizetype n = 0;
            if (!placeholderAt(S, i, n))
                return false;
            if (n > 0) {
                i += n;
                continue;
            }
            const SqlToken t = SqlNextToken(S, i);
            const QStringView tok = S.mid(i, t.end - i);
            if (t.kind == SqlTokenKind::Literal) {
                i = scanLiteral(S, i);
                if (i < 0)
                    return false;
                continue;
            }
            if (t.kind == SqlTokenKind::Comment) {
                if (!opaque(tok, QStringLiteral("在注释内")))
                    return false;
                if (!t.closed)
                    return fail(tok.left(2), QStringLiteral("注释没有结束"));
            } else if (t.kind == SqlTokenKind::QuotedName) {
                if (!opaque(tok, QStringLiteral("在方括号或双引号名称内")))
                    return false;
                if (!t.closed)
                    return fail(tok.left(1), QStringLiteral("名称没有结束"));
            }
            i = t.end;
        }
        return true;
    }

    // The literal whose quote is at open: the position after its closing quote, -1 on a
    // fault.
    qsizetype scanLiteral(QStringView S, qsizetype open)
    {
        qsizetype i = open + 1;
        while (i < S.size()) {
            const QStringView rest = S.mid(i);
            if (rest.startsWith(kOpenStr)) {
                QStringView body;
                if (!blockAt(S, i, body))
                    return -1;
                // With quotes of its own the block is SQL nested in the literal.
                if (body.contains(QLatin1Char('\'')) && !scanCode(body, true)) {
                    fault = QStringLiteral("块内的“%1”%2").arg(marker, fault);
                    marker = kOpenStr;
                    return -1;
                }
                for (qsizetype k = 0; k < body.size(); ++k) {
                    if (const qsizetype n = sectionAt(body.mid(k)))
                        return failed(body.mid(k, n), QStringLiteral("在字符串内"));
                }
                i = body.end() - S.begin() + kCloseStr.size();
                continue;
            }
            if (const qsizetype n = sectionAt(rest))
                return failed(rest.left(n), QStringLiteral("在字符串内"));
            qsizetype n = 0;
            if (!placeholderAt(S, i, n))
                return -1;
            if (n > 0) {
                i += n;
                continue;
            }
            if (S.at(i) == QLatin1Char('\'')) {
                if (i + 1 < S.size() && S.at(i + 1) == QLatin1Char('\'')) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return failed(S.mid(open, std::min<qsizetype>(S.size() - open, 12)),
                      QStringLiteral("开始的字符串没有结束"));
    }

    // A block outside literals: its quotes are doubled, so an open literal in it closes;
    // a comment or bracketed name must close inside it.
    bool codeBlock(QStringView body)
    {
        qsizetype i = 0;
        while (i < body.size()) {
            if (const qsizetype n = sectionAt(body.mid(i)))
                return fail(body.mid(i, n), QStringLiteral("在“[str#”块内"));
            const SqlToken t = SqlNextToken(body, i);
            const bool lineComment =
                t.kind == SqlTokenKind::Comment && body.at(i) == QLatin1Char('-');
            if (t.kind == SqlTokenKind::Literal) {
                ++i;
                continue;
            }
            if (!t.closed || (lineComment && t.end >= body.size()))
                return fail(kOpenStr, QStringLiteral("结束于注释或名称之内"));
            i = t.end;
        }
        return true;
    }
};

// "“marker”where" for the first marker out of place; empty when all stand right.
QString misplacedMarker(const TemplateFiller &filler, QStringView S, bool sections)
{
    TemplateMarkerCheck check(filler, sections);
    if (check.check(S))
        return QString();
    return QStringLiteral("“%1”%2").arg(check.marker, check.fault);
}

} // namespace

QString TResSql::templateRefusal(const QString &text, const QString &misplaced) const
{
    QString label = m_sTitle.trimmed();
    if (label.isEmpty()) {
        label = text.simplified();
        if (label.size() > 40)
            label = label.left(40) + QStringLiteral("…");
    }
    return QStringLiteral("模板“%1”中的%2，SQL未生成").arg(label, misplaced);
}

QString TResSql::fill(const QString &S, const QString &lead)
{
    QString out;
    if (!fillInto(S, lead, out)) {
        raiseError(m_sErrmsg, S);
        return QString();
    }
    return out;
}

bool TResSql::fillInto(const QString &S, const QString &lead, QString &out)
{
    TemplateFiller filler(m_ParamSeq);
    const QString misplaced = misplacedMarker(filler, S, false);
    if (!misplaced.isEmpty()) {
        m_sErrmsg = templateRefusal(S, misplaced);
        out.clear();
        return false;
    }
    out.reserve(S.size() + S.size() / 4);
    if (!filler.run(S, lead, out)) {
        m_sErrmsg = filler.error;
        out.clear();
        return false;
    }
    return true;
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
    m_sTabelName = sTabelName.trimmed();
    m_sCondition = sCondition;
    if (isClearParam)
        ClearParam();
}

QString TResSql::SqlLiteral(const TqelData &d, bool oracle, bool *ok)
{
    if (ok)
        *ok = true;
    switch (d.iStrType) {
    case qelStrBare: {
        // Composed text goes into the statement's shape, so it must be whole.
        if (d.value.trimmed().isEmpty())
            return QStringLiteral("NULL");
        if (IsSqlWholeExpression(d.value))
            return d.value;
        if (ok)
            *ok = false;
        return QString();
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

bool TResSql::checkStatementParts(const char *what)
{
    QString bad;
    if (!IsSqlIdentifier(m_sTabelName))
        bad = QStringLiteral("表名“%1”").arg(m_sTabelName);
    for (const TqelData &d : m_ParamSeq) {
        if (!bad.isEmpty())
            break;
        if (!IsSqlIdentifier(d.name))
            bad = QStringLiteral("字段名“%1”").arg(d.name);
    }
    if (bad.isEmpty())
        return true;
    raiseError(QStringLiteral("%1不是合法的名称，%2语句未生成").arg(bad, QLatin1String(what)),
               m_sTabelName);
    return false;
}

bool TResSql::literalOf(const TqelData &d, bool oracle, QString &out)
{
    bool ok = true;
    out = SqlLiteral(d, oracle, &ok);
    if (!ok)
        raiseError(QStringLiteral("参数“%1”的值不是完整的SQL表达式").arg(d.name), d.value);
    return ok;
}

QString TResSql::insertSql(bool isInsertEmpty, bool oracle)
{
    if ((OnBeforeParser && !OnBeforeParser(this, 2)) || m_sTabelName.isEmpty())
        return QString();
    if (!checkStatementParts("insert"))
        return QString();
    // Written into one buffer of its exact size: an import builds tens of thousands of
    // these. A plain quoted text without quotes inside goes in as it is, between quotes;
    // any other value gets a literal of its own first.
    const auto plain = [oracle](const TqelData &d) {
        return d.iStrType != qelStrBare && (d.iStrType != qelStrDate || !oracle) &&
               !d.value.contains(QLatin1Char('\''));
    };
    QVarLengthArray<QString, 16> literals(m_ParamSeq.size());
    QVarLengthArray<bool, 16> plainAt(m_ParamSeq.size());
    static constexpr QLatin1String head("insert into "), middle(")\r\nvalues(");
    qsizetype size = head.size() + m_sTabelName.size() + 1 + middle.size() + 1;
    qsizetype count = 0;
    for (qsizetype i = 0; i < m_ParamSeq.size(); ++i) {
        const TqelData &d = m_ParamSeq.at(i);
        if (d.value.isEmpty() && !isInsertEmpty)
            continue;
        if (count++ > 0)
            size += 2; // a comma in each list
        size += d.name.size();
        plainAt[i] = plain(d);
        if (plainAt[i])
            size += d.value.size() + 2;
        else if (literalOf(d, oracle, literals[i]))
            size += literals[i].size();
        else
            return QString();
    }
    if (count == 0)
        return QString();
    QString out(size, Qt::Uninitialized);
    QChar *p = out.data();
    const auto put = [&p](QStringView s) {
        std::copy(s.begin(), s.end(), p);
        p += s.size();
    };
    const auto putLatin1 = [&p](QLatin1String s) {
        for (char c : s)
            *p++ = QLatin1Char(c);
    };
    putLatin1(head);
    put(m_sTabelName);
    *p++ = QLatin1Char('(');
    bool first = true;
    for (const TqelData &d : m_ParamSeq) {
        if (d.value.isEmpty() && !isInsertEmpty)
            continue;
        if (!first)
            *p++ = QLatin1Char(',');
        first = false;
        put(d.name);
    }
    putLatin1(middle);
    first = true;
    for (qsizetype i = 0; i < m_ParamSeq.size(); ++i) {
        const TqelData &d = m_ParamSeq.at(i);
        if (d.value.isEmpty() && !isInsertEmpty)
            continue;
        if (!first)
            *p++ = QLatin1Char(',');
        first = false;
        if (plainAt[i]) {
            *p++ = QLatin1Char('\'');
            put(d.value);
            *p++ = QLatin1Char('\'');
        } else {
            put(literals[i]);
        }
    }
    *p++ = QLatin1Char(')');
    Q_ASSERT(p == out.constData() + out.size());
    return out;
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
    if (!checkStatementParts("update"))
        return QString();
    QString list;
    for (const TqelData &d : m_ParamSeq) {
        QString literal;
        if (!literalOf(d, false, literal))
            return QString();
        list += QLatin1Char(',') + d.name + QLatin1Char('=') + literal;
    }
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
    QString text;
    if (!prepareText(text) || text.trimmed().isEmpty())
        return QString();
    // Sections are read from the template before any value is filled in, and each is
    // filled on its own: a marker inside a value is data. A section marker inside a
    // literal, comment, name or block would let a section end where a value can escape.
    const QString misplaced = misplacedMarker(TemplateFiller(m_ParamSeq), text, true);
    if (!misplaced.isEmpty()) {
        raiseError(templateRefusal(text, misplaced), text);
        return QString();
    }
    TPageSections sections = ReadPageSections(text);
    const struct {
        QString *section;
        const char *lead;
    } parts[] = {
        {&sections.fields, "select "},  {&sections.keyField, "order by "},
        {&sections.tables, "from "},    {&sections.filter, "where "},
        {&sections.group, "group by "}, {&sections.sort, "order by "},
    };
    for (const auto &p : parts) {
        QString filled;
        if (!fillInto(*p.section, QLatin1String(p.lead), filled)) {
            raiseError(m_sErrmsg, text);
            return QString();
        }
        *p.section = filled.trimmed();
    }
    return pageFrom(BuildPageSql(sections, PageNumber, PageSize), text);
}

QString TResSql::GetPageSql(const QString &sql, int PageNumber, int PageSize)
{
    m_sPageSqlByCount.clear();
    return pageFrom(BuildPageSql(sql, PageNumber, PageSize), sql);
}

QString TResSql::pageFrom(const TPageSql &page, const QString &source)
{
    if (!page.error.isEmpty()) {
        raiseError(page.error, source);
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
