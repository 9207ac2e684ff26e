#pragma once
// Re-pricing a stay's charge lines ("重算价格") from the settlement dialog and the settlement
// list: the lent dialog "TfRetryPrice" gets the patient and the rows of the template
// "fRetryPrice_fCheckOutHospital" or "fRetryPrice_fOutHospitalBalance" (parameter inid and the
// caller's dates); the checked rows are written in one transaction behind the stay guard and
// the charge-lines guard taken when the rows were read, then the account; an operation log
// row names the patient. Main thread only.

#include <QList>
#include <QPair>
#include <QString>

class QAction;
class TQelForm;

namespace qel::inpatient
{
// True when lines were re-priced. templateId names the rows' template by its id.
bool RepriceStay(TQelForm *form, qint64 inid, const QString &templateId,
                 const QList<QPair<QString, QString>> &params, const QString &patient,
                 const QString &number, const QString &typeName, const QString &type,
                 qint64 privilegeId, QAction *action);
} // namespace qel::inpatient
