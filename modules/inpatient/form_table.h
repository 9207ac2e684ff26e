#pragma once
// QelInpatient's window factory: which window the module creates for a privilege id (the
// module library's DLLForm), for every window of inpatient registration, orders and
// billing. The table below is fixed; the windows register their creators by class name as
// they are built (RegisterWindow, called from the subsystem's Register...Windows). An id of
// the table whose window is not registered yet answers nothing (nullptr, isFind false), so
// the host asks the next module; so does an id outside the table.
//
// Beside the windows, dialogs that one subsystem provides to another (the deposit dialog
// TfDeposit, the patient picker TfHospitalPatient, the fee return TfReturnFee, the
// re-pricing dialog TfRetryPrice, ...) are found by class name: RegisterDialog by the
// subsystem that builds one, CreateDialog by its callers, which read and set the dialog's
// fields through IIhpDialogFields. An action that opens a dialog not registered yet stays
// disabled (RequireDialog), with the reason in the log.
//
// Main thread only. Windows are created without a parent: the host owns what it is given.

#include <QString>
#include <QtGlobal>
#include <functional>

class QAction;
class QWidget;
class TkivInputGrid;
class TQelForm;

namespace qel::inpatient
{

// ---- windows by privilege id ----

// Makes a new window of one class; the caller owns it.
using TFormCreator = std::function<TQelForm *()>;

// Replaces an earlier creator of the class; an empty creator removes it.
void RegisterWindow(const QString &className, TFormCreator creator);
bool IsWindowRegistered(const QString &className);

// The class of the table's row for the id (the whole id is compared), empty when none.
QString WindowClassFor(qint64 iPrivilegeID);
// The table's caption for the id, empty when none.
QString WindowCaptionFor(qint64 iPrivilegeID);

// DLLForm's body: isFind false; a window of the table that is registered is created and
// initialised (initFm(0, sValue, id)); a window that refuses is freed and answers nullptr
// with isFind true, so the host asks no other module.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

// ---- dialogs by class name ----

// Makes a new dialog of one class owned by owner (may be null: the caller frees it).
using TDialogCreator = std::function<TQelForm *(QWidget *owner)>;

// Replaces an earlier creator of the class; an empty creator removes it.
void RegisterDialog(const QString &className, TDialogCreator creator);
bool IsDialogRegistered(const QString &className);
// A new dialog of the class; nullptr (and a log line) when none is registered.
TQelForm *CreateDialog(const QString &className, QWidget *owner);
// When the dialog is not registered: disables the action, logs why once per action and
// answers false. Call it wherever the form (re)enables the action.
bool RequireDialog(QAction *action, const QString &className);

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
