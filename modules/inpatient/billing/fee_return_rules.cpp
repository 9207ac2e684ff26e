#include "modules/inpatient/billing/fee_return_rules.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace qel::inpatient
{

namespace
{
constexpr ExactDec kMinReturnQt = kDecOne / 1000; // 0.001

// The key lower-cased; ids and most keys have no letter to lower, and are taken as they are
// without a pass through the case tables.
QString lowerKey(const QString &key)
{
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'A' && u <= u'Z'))
            return key.toLower();
    }
    return key;
}
} // namespace

QString ReturnItemKey(const QStringList &parts)
{
    return parts.join(QLatin1Char('_')).toLower();
}

QString ReturnLineKey(const QString &itemid, const QString &type, const QString &feeclassid,
                      const QString &unit, const QString &packingratio, const QString &uprice,
                      const QString &discount)
{
    const auto num = [](const QString &t) {
        const auto v = ParseDec(t);
        return v ? DecText(*v, 4) : t.trimmed();
    };
    return ReturnItemKey({itemid.trimmed(), type.trimmed(), feeclassid.trimmed(), unit.trimmed(),
                          num(packingratio), num(uprice), num(discount)});
}

QString ReturnMatchText(ReturnMatchFault fault)
{
    switch (fault) {
    case ReturnMatchFault::NotFound:
        return QStringLiteral("找不到该项目,可能已被他人退过或者中途结算过");
    case ReturnMatchFault::Exceeds:
        return QStringLiteral("该项目数量己超过可退数,可能已被他人退过引起的");
    case ReturnMatchFault::None:
        break;
    }
    return {};
}

TReturnableIndex::TReturnableIndex(QList<ReturnableLine> lines, bool byItemKey)
    : m_lines(std::move(lines)), m_next(m_lines.size(), -1)
{
    // Chains of line positions per key, built from the end so each chain keeps the lines'
    // order (newest first).
    m_first.reserve(m_lines.size());
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const ReturnableLine &l = m_lines.at(i);
        int &head = m_first[lowerKey(byItemKey ? l.itemKey : l.id)];
        m_next[i] = head == 0 ? -1 : head - 1;
        head = int(i) + 1;
    }
}

QList<ReturnMatchError> TReturnableIndex::Match(const QList<ReturnRequest> &requests)
{
    QList<ReturnMatchError> errors;
    for (const ReturnRequest &req : requests) {
        if (req.qt < kMinReturnQt)
            continue;
        ExactDec rest = req.qt;
        bool matched = false;
        const auto found = m_first.constFind(lowerKey(req.key));
        for (int i = found == m_first.constEnd() ? -1 : *found - 1; i >= 0 && rest > 0;
             i = m_next.at(i)) {
            matched = true;
            ReturnableLine &line = m_lines[i];
            const ExactDec left = line.canReturn - line.taken;
            if (left <= 0)
                continue;
            const ExactDec t = std::min(rest, left);
            if (line.taken == 0)
                line.seqno = m_nextSeq++;
            line.taken += t;
            rest -= t;
        }
        if (rest > 0)
            errors.append({req.row, matched ? ReturnMatchFault::Exceeds
                                            : ReturnMatchFault::NotFound});
    }
    return errors;
}

namespace
{
// The numbers behind a return line's texts; the texts of ReturnLineAmounts and of the insert
// are both written from these.
struct ReturnFigures {
    ExactDec q = 0, rt = 0, real = 0, factor = kDecOne;
    bool hasDiscount = false;
};

ReturnFigures returnFigures(ExactDec q, ExactDec uprice, const QString &discount)
{
    ReturnFigures f;
    const std::optional<ExactDec> d = ParseDec(discount);
    f.hasDiscount = d.has_value();
    f.factor = d ? *d : kDecOne;
    f.q = q;
    const ExactDec amount = MulDec(q, uprice);
    f.rt = RoundDec(amount, 2);
    f.real = RoundDec(MulDec(f.factor, amount), 2);
    return f;
}
} // namespace

ReturnAmounts ReturnLineAmounts(ExactDec q, ExactDec uprice, const QString &discount)
{
    const ReturnFigures f = returnFigures(q, uprice, discount);
    ReturnAmounts a;
    a.qt = DecText(-f.q, 2);
    a.returnqt = DecText(f.q, 2);
    a.rtamt = DecText(f.rt, 2, "-");
    a.realamt = DecText(f.real, 2, "-");
    a.discount = f.hasDiscount ? discount.trimmed() : QStringLiteral("1.0000");
    a.disamt = DecText(f.real - f.rt, 2);
    return a;
}

namespace
{
const QString &returnInsertHead()
{
    static const QString head = QStringLiteral(
        "insert into T_Ihp_Advice_Exe(id,code,adviceid,advicedetailid,AdviceType,dwhid,unit,"
        "packingratio,cprice,feeclassid,itemid,advexeid,inid,patientid,seqno,sflag,state,"
        "executeflag,ownerid,type,qt,returnqt,uprice,opttime,opterid,rtamt,realamt,discount,"
        "disamt,returnflag,returnmemo) values ");
    return head;
}

// A whole number's digits into buf; their count.
int intChars(qint64 value, char (&buf)[64])
{
    char digits[24];
    int n = 0;
    quint64 a = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[n++] = char('0' + a % 10);
        a /= 10;
    } while (a > 0);
    int len = 0;
    if (value < 0)
        buf[len++] = '-';
    while (n > 0)
        buf[len++] = digits[--n];
    return len;
}

// Writes a line's values in place; the caller has made room for the longest form.
struct RowWriter {
    QChar *at;

    void latin(const char *chars, int count)
    {
        for (int i = 0; i < count; ++i)
            *at++ = QLatin1Char(chars[i]);
    }
    void value(QStringView text)
    {
        at = std::copy(text.begin(), text.end(), at);
        *at++ = QLatin1Char(',');
    }
    // Quotes doubled; the last column of the row takes no comma.
    void quoted(QStringView text, bool comma = true)
    {
        *at++ = QLatin1Char('\'');
        for (const QChar c : text) {
            *at++ = c;
            if (c == QLatin1Char('\''))
                *at++ = c;
        }
        *at++ = QLatin1Char('\'');
        if (comma)
            *at++ = QLatin1Char(',');
    }
    void whole(qint64 number)
    {
        char buf[64];
        latin(buf, intChars(number, buf));
        *at++ = QLatin1Char(',');
    }
    void dec(ExactDec number, int decimals, const char *prefix = "")
    {
        char buf[64];
        latin(buf, DecChars(number, decimals, prefix, buf));
        *at++ = QLatin1Char(',');
    }
};

// Appends one line's "(…)", written in place without a string per number: room for the
// longest form (every quote doubled, every number at its longest), then cut to what was
// written.
void appendReturnRow(QString &out, const ReturnLineValues &v)
{
    const ReturnFigures f = returnFigures(v.taken, v.uprice, v.discount);
    constexpr qsizetype kNumbers = 9, kNumberRoom = 40, kOther = 64;
    const qsizetype room =
        kOther + kNumbers * kNumberRoom + v.adviceid.size() + v.advicedetailid.size() +
        v.adviceType.size() + v.dwhid.size() + v.packingratio.size() + v.cprice.size() +
        v.feeclassid.size() + v.itemid.size() + v.advexeid.size() + v.inid.size() +
        v.patientid.size() + v.ownerid.size() + v.type.size() + v.opterid.size() +
        2 * (v.code.size() + v.unit.size() + v.opttime.size() + v.reasonCode.size() +
             v.reasonText.size());
    const qsizetype from = out.size();
    out.resize(from + room);
    RowWriter w{out.data() + from};
    *w.at++ = QLatin1Char('(');
    w.whole(v.id);
    w.quoted(v.code);
    w.value(v.adviceid);
    w.value(v.advicedetailid);
    w.value(v.adviceType);
    w.value(v.dwhid);
    w.quoted(v.unit);
    w.value(v.packingratio);
    w.value(v.cprice);
    w.value(v.feeclassid);
    w.value(v.itemid);
    w.value(v.advexeid);
    w.value(v.inid);
    w.value(v.patientid);
    w.whole(v.seqno);
    w.latin("4,0,0,", 6); // sflag, state, executeflag
    w.value(v.ownerid);
    w.value(v.type);
    w.dec(-f.q, 2);
    w.dec(f.q, 2);
    w.dec(v.uprice, 4);
    w.quoted(v.opttime);
    w.value(v.opterid);
    w.dec(f.rt, 2, "-");
    w.dec(f.real, 2, "-");
    w.dec(f.factor, 6);
    w.dec(f.real - f.rt, 2);
    w.quoted(v.reasonCode);
    w.quoted(v.reasonText, false);
    *w.at++ = QLatin1Char(')');
    out.resize(w.at - out.constData());
}
} // namespace

QString ReturnLineInsert(const ReturnLineValues &v)
{
    QString out;
    out.reserve(returnInsertHead().size() + 640);
    out += returnInsertHead();
    appendReturnRow(out, v);
    return out;
}

namespace
{
// Statement buffers of earlier returns, kept for the next builder on this thread. A large
// return writes megabytes of text; the allocator hands that much back to the system once
// the statements are sent, and writing into fresh pages again costs more than the text.
// A buffer is written again only when no statement list holds it any more.
constexpr qsizetype kSpareBuffers = 64;
thread_local QList<QString> t_spareBuffers;

QString statementBuffer(qsizetype capacity)
{
    while (!t_spareBuffers.isEmpty()) {
        QString buffer = t_spareBuffers.takeLast();
        if (buffer.isDetached() && buffer.capacity() >= capacity) {
            buffer.resize(0); // keeps the capacity
            return buffer;
        }
    }
    QString buffer;
    buffer.reserve(capacity);
    return buffer;
}

void keepBuffers(const QStringList &statements)
{
    for (const QString &s : statements) {
        if (t_spareBuffers.size() >= kSpareBuffers)
            break;
        t_spareBuffers.append(s);
    }
}
} // namespace

TReturnInsertBuilder::TReturnInsertBuilder(int perStatement)
    : m_perStatement(std::max(perStatement, 1))
{
}

void TReturnInsertBuilder::Add(const ReturnLineValues &v)
{
    // One column list for many lines: a large return sends far fewer bytes and statements,
    // and the lines are written as they come, never held all at once.
    if (m_inCurrent == m_perStatement) {
        m_done.append(std::move(m_current));
        m_current = QString();
        m_inCurrent = 0;
    }
    if (m_inCurrent == 0) {
        m_current = statementBuffer(returnInsertHead().size() + qsizetype(m_perStatement) * 300);
        m_current += returnInsertHead();
    } else {
        m_current += QLatin1Char(',');
    }
    appendReturnRow(m_current, v);
    ++m_inCurrent;
    ++m_count;
}

QStringList TReturnInsertBuilder::Take()
{
    if (m_inCurrent > 0)
        m_done.append(std::move(m_current));
    m_current = QString();
    m_inCurrent = m_count = 0;
    keepBuffers(m_done);
    return std::exchange(m_done, {});
}

bool DepositAllows(const DepositState &deposit, ExactDec amount, DepositDecision decision,
                   const std::function<bool()> &ask, const std::function<void()> &refuse)
{
    if (!deposit.known)
        return true;
    if (deposit.usable - amount - deposit.alert + kMinReturnQt >= 0)
        return true;
    if (deposit.mode == 1) {
        if (decision == DepositDecision::Ask)
            return ask ? ask() : true;
        return decision != DepositDecision::Skip;
    }
    if (deposit.mode == 2) {
        if (decision == DepositDecision::Skip)
            return false;
        if (refuse)
            refuse();
        return false;
    }
    return true;
}

QString MissedDayText(const QString &text)
{
    const QString t = text.trimmed();
    const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {};
    const QString rest = t.mid(10).trimmed();
    if (!rest.isEmpty() && !QTime::fromString(rest.left(8), QStringLiteral("HH:mm:ss")).isValid()
        && !QTime::fromString(rest.left(5), QStringLiteral("HH:mm")).isValid())
        return {};
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace qel::inpatient
