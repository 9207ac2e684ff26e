#pragma once
// What the dialogs that move a stay share (bed and nursing changes, discharge application,
// cancel, recall): their patient panel and the SQL of their templates.

#include "controls/grids/edits/edit_labels.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_base.h"

#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>
#include <optional>

class QWidget;
class TQelDisplayGrid;
class TQelForm;

namespace qel::inpatient
{

// An editor of the edit family with its caption on the left, placed at r.
template <class T>
T *StayEditor(QWidget *parent, const char *name, const QString &caption, const QRect &r)
{
    auto *e = new T(parent);
    e->setObjectName(QLatin1String(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->setGeometry(r);
    e->Loaded();
    return e;
}

// A patient panel at the top of parent: two caption/value column pairs, red name.
TQelDisplayGrid *NewPatientPanel(QWidget *parent);

// Runs sql into the data module's qry1 through form and shows its first row in panel with
// the first hideCount fields hidden. 1: loaded; 0: no row; -1: the query failed (the base
// form showed why).
int LoadPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &sql, int hideCount);

// initFm's start of a dialog on one stay: the stay id as it may enter SQL, or nothing with
// the error hint "请选择在院病人".
std::optional<QString> StayIdOrHint(TQelForm *form, const QString &sValue);

// The patient panel from template appCode_key with the stay id as "inid" (and extra
// parameters); false when the query failed, or when it found no row and notFound is not
// empty (then notFound shows as a hint, red with isErr). The row stays in qry1.
bool OpenPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &appCode,
                      const QString &key, const QVector<QPair<QString, QString>> &params,
                      int hideCount, const QString &notFound, bool isErr);

// Where a stay lies now, read from the stay itself (the panel's template is the register's
// and shows texts): ward, bed and its number, nursing item; empty texts for none.
struct TStayPlace {
    QString wardid, bedid, bedno, feeid;
};
// False when the query failed (the base form showed why) or the stay is gone.
bool ReadStayPlace(TQelForm *form, const QString &sInid, TStayPlace &place);

// The patient's name on a panel: its "病人姓名", else its "姓    名".
QString PanelPatientName(TQelDisplayGrid *panel);

// The named text fields a dialog offers its callers through IIhpDialogFields, each bound
// to a member; a field bound read-only is never set by a caller.
class TStayDialogFields
{
public:
    void Bind(const QString &name, QString *field, bool writable = true);
    // Empty for a name not bound.
    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);

private:
    struct TEntry {
        QString name;
        QString *field;
        bool writable;
    };
    QVector<TEntry> m_entries;
};

} // namespace qel::inpatient

// The base of the dialogs that move a stay: an inpatient edit dialog whose named fields
// (bound in the leaf's constructor) its callers read and set through IIhpDialogFields.
class TfStayDialog : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    // Binds m_sInid as the field "m_sInid".
    TfStayDialog(QWidget *parent, qint64 tag);

    QString m_sInid; // the stay

    QString DialogValue(const QString &field) const override { return m_fields.Value(field); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        m_fields.SetValue(field, value);
    }

protected:
    // initFm's start: the base form's initFm, then m_sInid from the value text; false with
    // the error hint "请选择在院病人" when it is no stay id.
    bool InitStay(int iOpt, const QString &sValue, int iPrivilegeID);

    qel::inpatient::TStayDialogFields m_fields;
};
