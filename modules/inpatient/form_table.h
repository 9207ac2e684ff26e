#pragma once
// QelInpatient's window table: which window the module creates for a privilege id (the
// module library's DLLForm), for every window of inpatient registration, orders and
// billing. The whole id is compared. The rows below are fixed; the windows register their
// makers by class name as they are built (qel::module::SetWindow, from the subsystem's
// Register...Windows). An id of the table whose window is not registered yet answers
// nothing (nullptr, isFind false), so the host asks the next module; so does an id outside
// the table.
//
// Beside the windows, dialogs that one subsystem provides to another (the deposit dialog
// TfDeposit, the patient picker TfHospitalPatient, the fee return TfReturnFee, the
// re-pricing dialog TfRetryPrice, ...) are found by class name in the same registry:
// qel::module::SetLentDialog by the subsystem that builds one, MakeLentDialog by its
// callers, which read and set the dialog's fields through IIhpDialogFields. An action that
// opens a dialog not registered yet stays disabled (RequireLentDialog), with the reason in
// the log.
//
// Main thread only. Windows are created without a parent: the host owns what it is given.

#include "framework/module_entry/window_registry.h"

class TkivInputGrid;

namespace qel::inpatient
{

// The table's rows, declared once.
qel::module::TWindowRows WindowRows();
// The table's row for the id; null when none.
const qel::module::TWindowRow *WindowFor(qint64 iPrivilegeID);

// DLLForm's body: isFind false; a window of the table that is registered is created and
// initialised (initFm(0, sValue, id)); a window that refuses is freed and answers nullptr
// with isFind true, so the host asks no other module.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

// The fields a caller hands to a dialog before showing it or reads back afterwards, by
// their names in the dialog ("m_sInid", "m_sPatName", "m_isPickUpEd", ...). Initialising,
// showing and the OK flag are the base form's (initFm, qelShowModal, m_isOK).
class IIhpDialogFields
{
public:
    virtual ~IIhpDialogFields() = default;
    // Empty for a name the dialog does not have.
    virtual QString DialogValue(const QString &field) const = 0;
    // Ignored for a name the dialog does not have.
    virtual void SetDialogValue(const QString &field, const QString &value) = 0;
    // The dialog's grid that callers fill or read rows of; null when it has none.
    virtual TkivInputGrid *DialogGrid() const { return nullptr; }
};

// The dialog's fields, or null when the form offers none.
IIhpDialogFields *DialogFields(TQelForm *dialog);

} // namespace qel::inpatient
