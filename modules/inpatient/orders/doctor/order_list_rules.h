#pragma once
// What the doctor's order-list actions decide before anything is sent: which ticked lines
// an action takes, the one refusal text that names every line it cannot take, and the
// hints when nothing is ticked or nothing is left. No widgets and no server here, so the
// whole state x action table can be checked alone.
//
// The selection comes as the workstation keeps it: one entry per ticked line, key the
// line id, value "<state>|<row>" (the state is the first character, the row the rest after
// the "|"), walked in the order the lines were ticked.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qel::inpatient
{

enum class DocListAction { Check, RevokeCheck, Stop, RevokeStop, Delete };

struct DocSelectionEntry {
    QString lineId;
    QString value; // "<state>|<row>"
};

struct DocSortedSelection {
    QStringList accepted; // line ids, in selection order
    QString refusal;      // empty when nothing was refused
};

// The operation word of the check action: "提交" where the doctor submits, else "校对".
QString DocCheckWord(bool doctorSubmits);

// The hint for an empty selection and the hint when no line is left to take.
QString DocListNothingTicked(DocListAction action, const QString &checkWord);
QString DocListNothingAccepted(DocListAction action, const QString &checkWord);

// Sorts the selection for an action. Lines in a state the action neither takes nor names
// (3, 4, 8, ...) are passed over. For revoking a check, executed and copied name the line
// ids that have a charge line in state 1 or 0: they are refused whatever their state.
DocSortedSelection SortDocSelection(DocListAction action, const QList<DocSelectionEntry> &entries,
                                    const QString &checkWord,
                                    const QSet<QString> &executed = {},
                                    const QSet<QString> &copied = {});

// One charge line found for a void: its order line, state and dispensing id.
struct VoidChargeRow {
    QString lineId;
    QString state;
    QString dispenseId;
};
// One order-list row: its row number and line id.
struct VoidListRow {
    int row = 0;
    QString lineId;
};
// The void's refusal: "第<row>行医嘱单有<label>，不能直接作废\r" for every list row and
// every charge row of that line, in charge-row order; empty when none.
QString VoidRefusalText(const QList<VoidListRow> &rows, const QList<VoidChargeRow> &charges);

} // namespace qel::inpatient
