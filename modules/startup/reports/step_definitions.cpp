// Step-report definitions: codes, definition rows, lists, parameter texts, sub-templates and
// the layout statements.
#include "modules/startup/reports/step_definitions.h"

#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

namespace qel::startup
{

namespace
{
constexpr qsizetype kCap = TResSql::MaxExpandedSize;

struct TCodeRow {
    int code;
    const char *scene;
    qint64 privilege;
};
constexpr TCodeRow kCodes[] = {
    {StepCodeDean, "StepReport_80010_Condition", 8039001},
    {StepCodePatient, "StepReport_80020_Condition", 8039002},
    {StepCodeDept, "StepReport_80030_Condition", 8039003},
    {StepCodeDoc, "StepReport_80040_Condition", 8039004},
    {StepCodeFee, "StepReport_80050_Condition", 8039005},
};

int intOf(const QString &text)
{
    return StrToIntDef(text.trimmed(), 0);
}

qint64 idOf(const QString &text)
{
    return StrToInt64Def(text.trimmed(), 0);
}

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

// The name of an item: the text before its first equals sign (empty without one).
QString itemName(const QString &item)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.left(eq);
}
} // namespace

QString StepReportConditionScene(int code)
{
    for (const TCodeRow &r : kCodes)
        if (r.code == code)
            return QString::fromLatin1(r.scene);
    return QString();
}

qint64 StepReportPrivilegeOf(int code)
{
    for (const TCodeRow &r : kCodes)
        if (r.code == code)
            return r.privilege;
    return 0;
}

// ---- definition rows ----

void AddMainDataRow(const TStepRow &row, TStepObjList<TStepMain> &mains,
                    TStepObjList<TBottomTag> &tags)
{
    const QString mid = row(QStringLiteral("MID"));
    if (mid.isEmpty())
        return;
    if (!mains.Find(mid)) {
        auto m = std::make_unique<TStepMain>();
        m->ID = idOf(mid);
        m->Code = intOf(row(QStringLiteral("MCode")));
        m->Row = intOf(row(QStringLiteral("MRow")));
        m->DictFName = row(QStringLiteral("MDictFName"));
        m->Hint = row(QStringLiteral("MHint"));
        m->TraParams = row(QStringLiteral("MTraParams"));
        mains.Add(mid, std::move(m));
    }
    const QString btid = row(QStringLiteral("BTID"));
    if (btid.isEmpty() || tags.Find(btid))
        return;
    auto t = std::make_unique<TBottomTag>();
    t->ID = idOf(btid);
    t->MainID = idOf(mid);
    t->Code = intOf(row(QStringLiteral("MCode")));
    t->TagName = row(QStringLiteral("BTTagName"));
    t->TagShow = intOf(row(QStringLiteral("BTTagShow")));
    t->TagNature = intOf(row(QStringLiteral("BTTagNature")));
    t->OrderNo = intOf(row(QStringLiteral("BTOrderNo")));
    t->iType = intOf(row(QStringLiteral("BTType")));
    t->ConditionAngle = row(QStringLiteral("BTConditionAngle"));
    t->App01 = row(QStringLiteral("BTApp01"));
    t->App02 = row(QStringLiteral("BTApp02"));
    t->ConditionApp = row(QStringLiteral("BTConditionApp"));
    t->IsSum1 = intOf(row(QStringLiteral("BTIsSum1")));
    t->IsSum2 = intOf(row(QStringLiteral("BTIsSum2")));
    t->IsMoreSearch = intOf(row(QStringLiteral("BTIsMoreSearch")));
    t->DictApp01 = row(QStringLiteral("BTDictApp01"));
    t->DictApp02 = row(QStringLiteral("BTDictApp02"));
    tags.Add(btid, std::move(t));
}

void AddBottomDataRow(const TStepRow &row, const TBottomTag &tag,
                      TStepObjList<TBottomField> &fields)
{
    const QString bfid = row(QStringLiteral("BFID"));
    if (bfid.isEmpty() || fields.Find(bfid))
        return;
    auto f = std::make_unique<TBottomField>();
    f->ID = idOf(bfid);
    f->BottomTagID = tag.ID;
    f->Code = tag.Code;
    f->DictFName = row(QStringLiteral("BFDictFName"));
    f->LinkCode = intOf(row(QStringLiteral("BFLinkCode")));
    f->Hint = row(QStringLiteral("BFHint"));
    f->DictFName2 = row(QStringLiteral("BFDictFName2"));
    f->LinkCode2 = intOf(row(QStringLiteral("BFLinkCode2")));
    f->Hint2 = row(QStringLiteral("BFHint2"));
    f->TraParams = row(QStringLiteral("BFTraParams"));
    f->TraParams2 = row(QStringLiteral("BFTraParams2"));
    fields.Add(bfid, std::move(f));
}

// ---- lists ----

bool ReadDelimited(const QString &text, QChar delimiter, QStringList &out)
{
    out.clear();
    // The items never hold more characters than the text, and there is at most one item
    // per character and one more.
    if (text.size() > kCap)
        return false;
    TStringList list;
    list.setDelimiter(delimiter);
    list.setQuoteChar(QLatin1Char('"'));
    list.setStrictDelimiter(false);
    list.setDelimitedText(text);
    out.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return true;
}

QStringList SplitExact(const QString &text, QChar delimiter)
{
    QStringList parts = text.split(delimiter);
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

bool TStrResolve::Init(const QString &str)
{
    if (str.trimmed().isEmpty())
        return true;
    if (!ReadDelimited(str, QLatin1Char('|'), m_groups))
        return false;
    m_count = static_cast<int>(m_groups.size());
    return true;
}

void TStrResolve::GetSLByIndex(int iIndex, QStringList &sl) const
{
    sl.clear();
    if (m_groups.isEmpty() || iIndex < 0 || iIndex > m_count - 1 || iIndex >= m_groups.size())
        return;
    const QString &group = m_groups[iIndex];
    if (group.trimmed().isEmpty())
        return;
    ReadDelimited(group, QLatin1Char(','), sl);
}

// ---- parameter texts ----

bool SplitParamText(const QString &text, QStringList &list)
{
    list.clear();
    if (text.trimmed().isEmpty())
        return true;
    return ReadDelimited(text, QLatin1Char(','), list);
}

QStringList FillTransferParams(const QString &templ, const TRowValue &row)
{
    QStringList list;
    SplitParamText(templ, list);
    QStringList out;
    for (const QString &item : std::as_const(list)) {
        const QString name = itemName(item);
        if (name.isEmpty() || item.size() > name.size() + 1) {
            out << item;
            continue;
        }
        const QString value = row ? row(name) : QString();
        if (!value.isEmpty())
            out << name + QLatin1Char('=') + value;
    }
    return out;
}

QString ParamTextItem(const QString &text)
{
    // A NUL ends a parameter text for its reader: it never travels.
    QString item = text;
    item.remove(QChar(0));
    bool plain = true;
    for (QChar c : item)
        if (isBlank(c) || c == QLatin1Char(',') || c == QLatin1Char('"')) {
            plain = false;
            break;
        }
    if (plain)
        return item;
    return QLatin1Char('"') + QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString BuildTransferParams(const QString &templ, const TRowValue &row)
{
    QStringList items = FillTransferParams(templ, row);
    for (QString &item : items)
        item = ParamTextItem(item);
    return items.join(QLatin1Char(','));
}

QString AppendSelfVal(const QString &text, const QString &value)
{
    const QString item = ParamTextItem(QStringLiteral("SelfVal=") + value);
    return text.isEmpty() ? item : text + QLatin1Char(',') + item;
}

bool SameParamText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    QStringList la, lb;
    if (!SplitParamText(a, la) || !SplitParamText(b, lb) || la.size() != lb.size())
        return false;
    for (const QString &item : std::as_const(la)) {
        bool found = false;
        for (const QString &other : std::as_const(lb))
            if (item.compare(other, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

void AddParamText(TResSql &res, const QString &text)
{
    QStringList items;
    SplitParamText(text, items);
    for (const QString &item : std::as_const(items)) {
        const QString name = itemName(item);
        if (!name.isEmpty())
            res.AddParam(name, item.mid(name.size() + 1), qelStrQuoted);
    }
}

// ---- sub-templates ----

bool ResolveSubXml(const QString &sql, const TSubXmlLookup &lookup, QString &result)
{
    static const QString marker = QStringLiteral(" $getsubxml(");
    result.clear();
    if (sql.isEmpty())
        return true;
    qsizetype at = sql.indexOf(marker);
    if (at < 0) {
        result = sql;
        return true;
    }
    const auto fits = [&](qsizetype more) { return result.size() + more <= kCap; };
    qsizetype pos = 0;
    bool first = true;
    while (at >= 0) {
        if (!fits(at - pos))
            return result.clear(), false;
        result += QStringView(sql).mid(pos, at - pos);
        const qsizetype idStart = at + marker.size();
        const qsizetype close = idStart < sql.size() ? sql.indexOf(QLatin1Char(')'), idStart + 1)
                                                     : qsizetype(-1);
        if (close < 0) {
            if (first) {
                result = sql;
                return true;
            }
            pos = at;
            break;
        }
        const QString content = lookup ? lookup(sql.mid(idStart, close - idStart)) : QString();
        if (!fits(content.size() + 4))
            return result.clear(), false;
        result += QStringLiteral("\r\n") + content + QStringLiteral("\r\n");
        pos = close + 1;
        first = false;
        at = sql.indexOf(marker, pos);
    }
    if (!fits(sql.size() - pos))
        return result.clear(), false;
    result += QStringView(sql).mid(pos);
    result.replace(QLatin1String("\\<"), QLatin1String("<"));
    result.replace(QLatin1String("\\>"), QLatin1String(">"));
    result.replace(QLatin1String("\\'"), QLatin1String("'"));
    return true;
}

// ---- layout statements ----

std::optional<qint64> LayoutNumber(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text.trimmed(), v))
        return std::nullopt;
    return v;
}

namespace
{
QString mainKey(int code, qint64 user)
{
    return QStringLiteral(" where Code=%1 and UserID=%2").arg(code).arg(user);
}

QString bottomKey(int code, qint64 tagID, qint64 user)
{
    return QStringLiteral(" where Code=%1 and BottomTagID=%2 and UserID=%3")
        .arg(code)
        .arg(tagID)
        .arg(user);
}
} // namespace

std::optional<QString> MainLayoutQuery(int code, const QString &userID)
{
    const auto user = LayoutNumber(userID);
    if (!user)
        return std::nullopt;
    return QStringLiteral("select SGHeight from T_StepRep_MainControl") + mainKey(code, *user);
}

std::optional<QStringList> MainLayoutStatements(int code, const QString &userID, int sgHeight)
{
    const auto user = LayoutNumber(userID);
    if (!user)
        return std::nullopt;
    return QStringList{
        QStringLiteral("delete from T_StepRep_MainControl") + mainKey(code, *user),
        QStringLiteral("insert into T_StepRep_MainControl(Code, UserID, SGHeight) values(%1, %2, "
                       "%3)")
            .arg(code)
            .arg(*user)
            .arg(sgHeight)};
}

std::optional<QString> BottomLayoutQuery(int code, qint64 tagID, const QString &userID,
                                         const QStringList &columns)
{
    const auto user = LayoutNumber(userID);
    if (!user)
        return std::nullopt;
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" from T_StepRep_BottomControl") + bottomKey(code, tagID, *user);
}

std::optional<QStringList> BottomLayoutStatements(int code, qint64 tagID, const QString &userID,
                                                  const QList<QPair<QString, int>> &columns)
{
    const auto user = LayoutNumber(userID);
    if (!user)
        return std::nullopt;
    QString names = QStringLiteral("Code, BottomTagID, UserID");
    QString values = QStringLiteral("%1, %2, %3").arg(code).arg(tagID).arg(*user);
    for (const auto &[name, value] : columns) {
        names += QStringLiteral(", ") + name;
        values += QStringLiteral(", ") + QString::number(value);
    }
    return QStringList{QStringLiteral("delete from T_StepRep_BottomControl") +
                           bottomKey(code, tagID, *user),
                       QStringLiteral("insert into T_StepRep_BottomControl(") + names +
                           QStringLiteral(") values(") + values + QLatin1Char(')')};
}

} // namespace qel::startup
