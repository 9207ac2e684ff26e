/*
 * Turns flow parameters, check-list index texts, combo values and raw cell values into the modes,
 * query parameters, SQL text and cell looks that the nurse's workstation uses. ReadNurseModes
 * takes a reader callable, so the session lookup stays outside. PlannedStopStatement builds its
 * update on LineGroupCondition, so a change reaches the whole group of a line on that line's own
 * sheet. The window code calls these functions when it fills its SQL templates and grid callbacks,
 * and adds their results there.
 */
#include "modules/inpatient/orders/nurse/nurse_rules.h"

#include "core/text/text_utils.h"
#include "modules/inpatient/orders/order_records.h"

#include <QDateTime>
#include <QStringList>

namespace qel::inpatient
{

// Each flag compares one parameter with the value that turns its mode on, and the default is
// chosen so that a missing parameter leaves the mode off. For example, code "2" read with default
// 1 gives 1 == 0, which is false. Code "52" read with default 0 gives 0 == 1, which is also false.
// The one exception is showStopping.
NurseModes ReadNurseModes(const FlowParamReader &flow)
{
    NurseModes m;
    m.docTermi = flow(QStringLiteral("2"), 1) == 0;
    // Read again with default 0: a missing parameter shows "待停" although the mode is off.
    m.showStopping = flow(QStringLiteral("2"), 0) == 0;
    m.docChk = flow(QStringLiteral("3"), 1) == 0;
    m.nurCharge = flow(QStringLiteral("4"), 1) == 0;
    m.showMessage = flow(QStringLiteral("12"), 1) == 0;
    m.congStock = flow(QStringLiteral("52"), 0) == 1;
    m.plainCopy = flow(QStringLiteral("67"), 0) == 1;
    m.applyTime = flow(QStringLiteral("82"), 0) == 1;
    m.retryPrice = flow(QStringLiteral("88"), 0) == 1;
    return m;
}

// Worked example: "(0,1,3)" contains '0', so mine is set. The open bracket is at 0 and the comma
// at 2, so remove(1, 2) drops "0," and leaves "(1,3)", whose count type is "5". "(0)" has no
// comma, so the close-bracket branch removes the one character inside and leaves "()", which
// matches no entry.
PatientFilter PatientFilterFor(const QString &indexText)
{
    PatientFilter f;
    QString rest = indexText;
    // The test looks for the character '0' anywhere in the text, not for a whole entry.
    if (rest.contains(QLatin1Char('0'))) {
        f.mine = true;
        // The first entry and its comma go: "(0,1,3)" -> "(1,3)", "(0)" -> "()".
        const int open = rest.indexOf(QLatin1Char('('));
        const int comma = rest.indexOf(QLatin1Char(','));
        const int close = rest.indexOf(QLatin1Char(')'));
        // This branch runs only when the text has no comma after the open bracket, so the bracket
        // holds a single entry.
        if (open >= 0 && comma > open)
            rest.remove(open + 1, comma - open);
        else if (open >= 0 && close > open)
            rest.remove(open + 1, close - open - 1);
    }
    // The match is exact, so the entries must appear in this order with no spaces. For example,
    // "(3,1)" gives no count type.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("(1,2,3)"), QStringLiteral("0")},
        {QStringLiteral("(1)"), QStringLiteral("1")},
        {QStringLiteral("(2)"), QStringLiteral("2")},
        {QStringLiteral("(3)"), QStringLiteral("3")},
        {QStringLiteral("(1,2)"), QStringLiteral("4")},
        {QStringLiteral("(1,3)"), QStringLiteral("5")},
        {QStringLiteral("(2,3)"), QStringLiteral("6")},
    };
    // The loop does not stop early, but the texts are distinct, so at most one entry sets
    // countType.
    for (const auto &[text, type] : table)
        if (rest == text)
            f.countType = type;
    return f;
}

std::optional<QString> PeriodFlag(const QString &period)
{
    // "0" covers both kinds, while "1" and "2" each narrow the list to one kind.
    if (period == QLatin1String("0"))
        return QStringLiteral("(0,1)");
    if (period == QLatin1String("1"))
        return QStringLiteral("(0)");
    if (period == QLatin1String("2"))
        return QStringLiteral("(1)");
    return std::nullopt;
}

// The index follows the execution tab's dispensing combo. For example, 3 (项目) gives "2" and 5
// (已停止) gives "4". A negative index or one past 5 gives nothing, as 0 does.
std::optional<QString> DispenseFilter(int index)
{
    if (index < 1 || index > 5)
        return std::nullopt;
    return QString::number(index - 1);
}

// The two single-list cases are checked first. Both lists filled, or both empty, fall through to
// the combined form; in the empty case cwstusgc and cwstusgw are passed as empty strings.
QList<QPair<QString, QString>> UsageParams(const QString &cstList, const QString &wstList)
{
    if (!cstList.isEmpty() && wstList.isEmpty())
        return {{QStringLiteral("cstusg"), cstList}};
    if (cstList.isEmpty() && !wstList.isEmpty())
        return {{QStringLiteral("wstusg"), wstList}};
    return {{QStringLiteral("cwstusg"), QStringLiteral("1")},
            {QStringLiteral("cwstusgc"), cstList},
            {QStringLiteral("cwstusgw"), wstList}};
}

QPair<QString, QString> AdviceTimeParamNames(int index)
{
    // Indexes 1 to 3 follow the time-type combo's items. Index 0 (开立时间), -1 and any other index
    // fall back to sdate/edate. Index 3 exists only when the apply-time mode appends 申请时间.
    switch (index) {
    case 1:
        return {QStringLiteral("skdate"), QStringLiteral("ekdate")};
    case 2:
        return {QStringLiteral("scdate"), QStringLiteral("ecdate")};
    case 3:
        return {QStringLiteral("sdate_applydatetime"), QStringLiteral("edate_applydatetime")};
    default:
        return {QStringLiteral("sdate"), QStringLiteral("edate")};
    }
}

// The value is trimmed before every test, so surrounding spaces neither block it nor reach the
// statement.
std::optional<QString> PlannedStopStatement(const QString &value, const QString &lineId)
{
    const QString v = value.trimmed();
    // The empty-date text is compared literally; any other spelling of it would go on to the date
    // parse.
    if (v.isEmpty() || v == QLatin1String("1900-01-01 00:00:00"))
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto id = CheckedIdList(lineId);
    // Besides a valid date-time in exactly this format, the line id must pass CheckedIdList as a
    // single entry. A list such as "4,5" is refused, so the update reaches one group only.
    if (!when.isValid() || !id || id->contains(QLatin1Char(',')))
        return std::nullopt;
    return QStringLiteral("update t_ihp_advice_detail  set pre_enddate = ") + SqlQuoted(v) +
           QStringLiteral(" where ") + LineGroupCondition(id->toLongLong());
}

QString LineGroupCondition(qint64 lineId)
{
    const QString id = QString::number(lineId);
    return QStringLiteral("t_ihp_advice_detail.groupno in (select g.groupno from "
                          "t_ihp_advice_detail g where g.id = ") +
           id +
           QStringLiteral(") and t_ihp_advice_detail.adviceid in (select g.adviceid from "
                          "t_ihp_advice_detail g where g.id = ") +
           id + QLatin1Char(')');
}

// Worked example: with parameter "5" the start lies five minutes before the server time. With "",
// " " or "abc" the conversion fails and one minute is used.
QString MessageQueryStart(const QString &serverTime, const QString &sysParam34)
{
    bool ok = false;
    int minutes = sysParam34.trimmed().toInt(&ok);
    if (!ok)
        minutes = 1;
    QDateTime t = QDateTime::fromString(serverTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::currentDateTime();
    // The local clock stands in only when the server time does not parse in this format.
    return t.addSecs(-60LL * minutes).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Worked example: one used row that is empty gives 0, while three rows give "抄送记录（3）次".
QString CopyHistoryCaption(int usedRows, bool onlyRowEmpty)
{
    const int n = usedRows == 1 && onlyRowEmpty ? 0 : usedRows;
    return QStringLiteral("抄送记录（") + QString::number(n) + QStringLiteral("）次");
}

// An empty psflag is treated as "0", so the cell gets no picture and no hint.
SkinTestCellLook SkinTestCell(const QString &psflag, const QString &sktid)
{
    const QString value = psflag.isEmpty() ? QStringLiteral("0") : psflag;
    const QString id = sktid.trimmed();
    SkinTestCellLook look;
    // Whether the cell shows as an image depends only on sktid, while the picture and hint depend
    // only on psflag.
    look.asImage = id.isEmpty() || id == QLatin1String("0");
    if (value != QLatin1String("0")) {
        look.picture = QStringLiteral("list_edit");
        look.hint = QStringLiteral("皮试情况");
    }
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    // A text that is not a whole number, such as a recorded result, also gets the hand cursor. A
    // number other than 0 or 1, such as "2", does not.
    look.handCursor = !ok || n == 0 || n == 1;
    return look;
}

} // namespace qel::inpatient
