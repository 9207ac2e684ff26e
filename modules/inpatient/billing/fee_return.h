#pragma once
// Saving a fee return for a stay in hospital, without the window: the returnable lines are
// read fresh (newest first), the entered quantities matched to them (TReturnableIndex), and
// one transaction written: the stay guard, for every line a quantity is taken from a guard
// on the row version read when matching, the return lines (sflag 4, state 0, owned by the
// lines they return), the submit call that reserves the quantities and the log. After the
// commit the application is checked by P_Ihp_ChkAdvexeRturn. Two cashiers returning from
// one stay cannot both take the same quantity: the second transaction finds a row version
// changed and writes nothing.

#include "modules/inpatient/billing/fee_return_rules.h"

#include <QList>
#include <QString>
#include <functional>

class TQelIhpFrom;

namespace qel::inpatient
{

struct FeeReturnInput {
    QString inid, patientId, stayNo;
    QString reasonCode, reasonText;
    bool byItemKey = false; // summed by item (condition type 3)
    QList<ReturnRequest> requests;
};

class TFeeReturnSave
{
public:
    explicit TFeeReturnSave(TQelIhpFrom *form);

    // Reads and matches. False with the form's hint when the stay is missing or the query
    // fails; *errors receives the rows that could not be matched (then nothing is saved).
    bool Prepare(const FeeReturnInput &in, QList<ReturnMatchError> *errors);
    // Writes the application matched by Prepare. False (nothing written) when the stay left
    // the hospital, a line's row version changed or the server refused.
    bool Save(const FeeReturnInput &in);

    QString applicationId() const { return m_advExeId; }
    QString documentCode() const { return m_code; }
    // Sum of quantity × unit price of the saved lines, two decimals.
    QString sumText() const { return m_sumText; }
    const QList<ReturnableLine> &lines() const { return m_lines; }

    // Runs between matching and the transaction (tests change a row there).
    std::function<void()> OnBeforeCommit;

private:
    struct LineData {
        QString ts, adviceid, advicedetailid, type, itemid, uprice, unit, packingratio,
            feeclassid, discount, dwhid, adviceType, cprice;
    };
    TQelIhpFrom *m_form;
    QList<ReturnableLine> m_lines;
    QList<LineData> m_data;
    QString m_advExeId, m_code, m_sumText;
};

// The refusal of a line whose row version changed since matching.
QString ConcurrentReturnText();

} // namespace qel::inpatient
