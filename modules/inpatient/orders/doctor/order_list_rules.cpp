/*
 * Sorts a ticked order-list selection for one action into the line ids it takes and one refusal
 * text, before anything reaches the server. docListRule gives, per action, the state digits it
 * accepts and an ordered set of refusal lists. SortDocSelection walks the entries once and files
 * each refused row number under its state key in a map. It then writes one sentence per refusal
 * list in the rule's order, so the text follows the rule, not the order of ticking. actionWord
 * feeds both hint texts. VoidRefusalText is separate: it pairs order-list rows with charge rows by
 * line id.
 */
#include "modules/inpatient/orders/doctor/order_list_rules.h"

#include <map>
#include <vector>

namespace qel::inpatient
{

namespace
{
// A refusal list of an action: the state it collects (or 'e' executed, 'c' copied) and
// the phrase after its row numbers.
struct RefusalList {
    // Compared with the first character of the entry's value; 'e' and 'c' are filled from the
    // executed and copied sets when a check is revoked.
    QChar key;
    // Appended after the comma-joined row numbers, so "第3,5" plus the phrase reads as one
    // sentence; a trailing "\r" starts the next sentence on a new line.
    QString phrase;
};

struct ActionRule {
    QString accepts; // the state digits taken
    // The order of this list is the order of the sentences in the refusal text, whatever order the
    // lines were ticked in.
    std::vector<RefusalList> refusals;
};

// w is the caller's check word and appears only in the check action's phrases; an action outside
// the switch falls through to an empty rule.
ActionRule docListRule(DocListAction action, const QString &w)
{
    const QString r = QStringLiteral("\r");
    switch (action) {
    case DocListAction::Check:
        return {QStringLiteral("0"),
                {{QLatin1Char('1'), QStringLiteral("行医嘱单已校对") + r},
                 {QLatin1Char('2'), QStringLiteral("行医嘱单已完成，不能再次") + w + r},
                 {QLatin1Char('5'), QStringLiteral("行医嘱单已停用，不能再次") + w + r},
                 {QLatin1Char('6'), QStringLiteral("行医嘱单已停止，不能再次") + w + r},
                 {QLatin1Char('7'), QStringLiteral("行医嘱单已提交，不能再次") + w + r}}};
    case DocListAction::RevokeCheck:
        return {QStringLiteral("1"),
                {{QLatin1Char('0'), QStringLiteral("行医嘱单未校对，不能撤销校对") + r},
                 {QLatin1Char('2'), QStringLiteral("行医嘱单已完成，不能撤销校对") + r},
                 {QLatin1Char('6'), QStringLiteral("行医嘱单待停止，不能撤销校对") + r},
                 {QLatin1Char('5'), QStringLiteral("行医嘱单已停止，不能撤销校对") + r},
                 {QLatin1Char('7'), QStringLiteral("行医嘱单已提交，不能撤销校对")},
                 {QLatin1Char('e'), QStringLiteral("行医嘱单已执行，不能撤销校对")},
                 {QLatin1Char('c'), QStringLiteral("行医嘱单已抄送，不能撤销校对")}}};
    case DocListAction::Stop:
        return {QStringLiteral("1"),
                {{QLatin1Char('0'), QStringLiteral("行医嘱单未校对，不能停止") + r},
                 {QLatin1Char('2'), QStringLiteral("行医嘱单已完成，不能再次停止") + r},
                 {QLatin1Char('5'), QStringLiteral("行医嘱单已停用，不能再次停止") + r},
                 {QLatin1Char('6'), QStringLiteral("行医嘱单已停止，不能再次停止") + r},
                 {QLatin1Char('7'), QStringLiteral("行医嘱单已提交，不能停止")}}};
    case DocListAction::RevokeStop:
        // Both stopped states are accepted: accepts is tested with contains on one character, so
        // "56" takes '5' or '6'.
        return {QStringLiteral("56"),
                {{QLatin1Char('0'), QStringLiteral("行医嘱单未校对，不能撤销停止") + r},
                 {QLatin1Char('2'), QStringLiteral("行医嘱单已完成，不能撤销停止") + r},
                 {QLatin1Char('1'), QStringLiteral("行医嘱单已校对，不能撤销停止") + r},
                 {QLatin1Char('7'), QStringLiteral("行医嘱单已提交，不能撤销停止")}}};
    case DocListAction::Delete:
        return {QStringLiteral("0"),
                {{QLatin1Char('1'), QStringLiteral("行医嘱单已校对，不能删除") + r},
                 {QLatin1Char('2'), QStringLiteral("行医嘱单已完成，不能删除") + r},
                 {QLatin1Char('5'), QStringLiteral("行医嘱单已停用，不能删除") + r},
                 {QLatin1Char('6'), QStringLiteral("行医嘱单已停止，不能删除") + r},
                 {QLatin1Char('7'), QStringLiteral("行医嘱单已提交，不能删除")}}};
    }
    // An empty rule accepts no state and names none, so SortDocSelection then takes nothing and
    // refuses nothing.
    return {};
}

QString actionWord(DocListAction action, const QString &checkWord)
{
    switch (action) {
    case DocListAction::Check:
        // The check action's word differs between sites (see DocCheckWord), so it comes from the
        // caller rather than a literal.
        return checkWord;
    case DocListAction::RevokeCheck:
        return QStringLiteral("撤销校对");
    case DocListAction::Stop:
        return QStringLiteral("停止");
    case DocListAction::RevokeStop:
        return QStringLiteral("撤销停止");
    case DocListAction::Delete:
        return QStringLiteral("删除");
    }
    return QString();
}
} // namespace

QString DocCheckWord(bool doctorSubmits)
{
    return doctorSubmits ? QStringLiteral("提交") : QStringLiteral("校对");
}

QString DocListNothingTicked(DocListAction action, const QString &checkWord)
{
    return QStringLiteral("请选择要") + actionWord(action, checkWord) + QStringLiteral("的医嘱单");
}

QString DocListNothingAccepted(DocListAction action, const QString &checkWord)
{
    return QStringLiteral("请先选择要") + actionWord(action, checkWord) +
           QStringLiteral("的医嘱单");
}

DocSortedSelection SortDocSelection(DocListAction action, const QList<DocSelectionEntry> &entries,
                                    const QString &checkWord, const QSet<QString> &executed,
                                    const QSet<QString> &copied)
{
    const ActionRule rule = docListRule(action, checkWord);
    std::map<QChar, QStringList> refused;
    DocSortedSelection out;
    for (const DocSelectionEntry &e : entries) {
        // An empty value gives a null character, which matches no accepted digit and no refusal
        // key, so the line is passed over silently unless it is executed or copied.
        const QChar state = e.value.isEmpty() ? QChar() : e.value.at(0);
        // The row is everything after the state character and the separator: "1|12" gives state
        // '1' and row "12".
        const QString row = e.value.mid(2);
        bool refusedHere = false;
        // Executed and copied are tested before the state, so one line can land in the 'e' list,
        // the 'c' list and its own state's list at once, and appear in up to three sentences.
        if (action == DocListAction::RevokeCheck) {
            if (executed.contains(e.lineId)) {
                refused[QLatin1Char('e')] << row;
                refusedHere = true;
            }
            if (copied.contains(e.lineId)) {
                refused[QLatin1Char('c')] << row;
                refusedHere = true;
            }
        }
        // An accepted state still yields nothing when the line was refused above; revoking the
        // check of a line "1|4" that is in executed adds 4 to the 'e' list only.
        if (!state.isNull() && rule.accepts.contains(state)) {
            if (!refusedHere)
                out.accepted << e.lineId;
            continue;
        }
        // States the rule neither accepts nor lists, such as '3', match no list and are dropped
        // without a word.
        for (const RefusalList &list : rule.refusals)
            if (list.key == state) {
                refused[state] << row;
                break;
            }
    }
    // Keys with no rows produce nothing; for Check with rows 2 and 7 in state '1' and row 3 in
    // state '5', the text is "第2,7" plus the '1' phrase, then "第3" plus the '5' phrase.
    for (const RefusalList &list : rule.refusals) {
        const auto it = refused.find(list.key);
        if (it != refused.end() && !it->second.isEmpty())
            out.refusal += QStringLiteral("第") + it->second.join(QLatin1Char(',')) + list.phrase;
    }
    return out;
}

// Every list row is compared with every charge row, so a line with two charge rows yields two
// sentences; matching trims both ids and ignores case, and a charge row with a blank line id never
// matches.
QString VoidRefusalText(const QList<VoidListRow> &rows, const QList<VoidChargeRow> &charges)
{
    QString text;
    for (const VoidListRow &r : rows)
        for (const VoidChargeRow &c : charges) {
            if (c.lineId.trimmed().isEmpty() ||
                c.lineId.trimmed().compare(r.lineId.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // Any dispensing id other than "0" after trimming counts as dispensed, an empty one
            // included.
            const bool dispensed = c.dispenseId.trimmed() != QLatin1String("0");
            QString label = dispensed ? QStringLiteral("配药记录") : QString();
            // State "1" puts the execution record first and keeps the dispensing part after it; a
            // row neither dispensed nor in state 1 still gives a sentence, with an empty label.
            if (c.state.trimmed() == QLatin1String("1"))
                label = QStringLiteral("执行记录") +
                        (dispensed ? QStringLiteral("，配药记录") : QString());
            text += QStringLiteral("第") + QString::number(r.row) + QStringLiteral("行医嘱单有") +
                    label + QStringLiteral("，不能直接作废") + QStringLiteral("\r");
        }
    return text;
}

} // namespace qel::inpatient
