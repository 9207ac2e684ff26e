/*
 * Helpers shared by the stay dialogs: they build and fill the patient panel, turn the dialog's
 * value text into a stay id, read a stay's ward and bed, and keep a table of named text fields
 * bound to members. A dialog's initFm calls InitStay, which checks the id and stores it in
 * m_sInid. OpenPatientPanel then renders a template through TemplateSql and loads it with
 * LoadPatientPanel into the data module's qry1. The row stays in that shared query until the next
 * OpenSQL on it. ReadStayPlace reopens the same qry1, so a caller who needs the panel's row must
 * read it before calling ReadStayPlace.
 */
#include "modules/inpatient/registration/stay_dialogs.h"

#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"

namespace qel::inpatient
{

TQelDisplayGrid *NewPatientPanel(QWidget *parent)
{
    auto *dG = new TQelDisplayGrid(parent);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(2);
    dG->setGeometry(8, 8, 570, 100); // four rows of two pairs
    return dG;
}

int LoadPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &sql, int hideCount)
{
    TDM *dm = GetDM();
    // An empty sql or a missing data module returns -1 before any query runs, the same code as a
    // failed OpenSQL, so callers cannot tell these cases apart.
    if (sql.isEmpty() || !dm || !form->OpenSQL(sql, dm->qry1))
        return -1;
    if (dm->qry1->IsEmpty())
        return 0;
    panel->setqeliHideCount(hideCount);
    // Reached only with at least one row; the panel takes the row from qry1 in field mode and then
    // repaints.
    panel->LoadData(dm->qry1, true);
    panel->refreshData();
    return 1;
}

std::optional<QString> StayIdOrHint(TQelForm *form, const QString &sValue)
{
    const std::optional<qint64> inid = RowId(sValue);
    // The returned text is rebuilt with QString::number from the parsed value, so only the
    // formatted number enters SQL, never the caller's raw text.
    if (inid)
        return QString::number(*inid);
    form->ShowHintMessage(QStringLiteral("请选择在院病人"), true, 1500);
    return std::nullopt;
}

bool OpenPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &appCode,
                      const QString &key, const QVector<QPair<QString, QString>> &params,
                      int hideCount, const QString &notFound, bool isErr)
{
    // A template that fails to render gives an empty string, which LoadPatientPanel turns into -1
    // without running a query.
    const int found = LoadPatientPanel(
        form, panel, qel::sql::TemplateSql(appCode, key, params).value_or(QString()), hideCount);
    if (found < 0)
        return false;
    // With an empty notFound, an empty result still counts as success: the panel stays unloaded
    // and the caller goes on.
    if (found == 0 && !notFound.isEmpty()) {
        form->ShowHintMessage(notFound, isErr, 1500);
        return false;
    }
    return true;
}

bool ReadStayPlace(TQelForm *form, const QString &sInid, TStayPlace &place)
{
    TDM *dm = GetDM();
    const std::optional<qint64> inid = RowId(sInid);
    // The checks run left to right: a missing data module or an unparsable id returns false before
    // the query, and a stay with no row returns false with place untouched; the left join keeps a
    // stay that has no bed row.
    if (!dm || !inid ||
        !form->OpenSQL(QStringLiteral("select inh.wardid, inh.bedid, bed.bedno, inh.feeid from "
                                      "t_ihp_inhospital inh left join T_Ihp_Bed bed on bed.id = "
                                      "inh.bedid where inh.id = ") +
                           QString::number(*inid),
                       dm->qry1) ||
        dm->qry1->IsEmpty())
        return false;
    place.wardid = dm->getFieldByName(QStringLiteral("wardid")).trimmed();
    place.bedid = dm->getFieldByName(QStringLiteral("bedid")).trimmed();
    place.bedno = dm->getFieldByName(QStringLiteral("bedno")).trimmed();
    place.feeid = dm->getFieldByName(QStringLiteral("feeid")).trimmed();
    return true;
}

QString PanelPatientName(TQelDisplayGrid *panel)
{
    const QString name = panel->QelDataSet().getValue(QStringLiteral("病人姓名")).trimmed();
    // The spaced caption is the one the summary template provides; it is tried only when the first
    // caption is empty or blank.
    return name.isEmpty() ? panel->QelDataSet().getValue(QStringLiteral("姓    名")).trimmed()
                          : name;
}

void TStayDialogFields::Bind(const QString &name, QString *field, bool writable)
{
    // Names are not checked for duplicates: Value returns the first match, while SetValue writes
    // every writable match.
    m_entries.append({name, field, writable});
}

QString TStayDialogFields::Value(const QString &name) const
{
    for (const TEntry &e : m_entries)
        if (e.name == name)
            return *e.field;
    return QString();
}

void TStayDialogFields::SetValue(const QString &name, const QString &value)
{
    for (const TEntry &e : m_entries)
        if (e.name == name && e.writable)
            *e.field = value;
}

} // namespace qel::inpatient

TfStayDialog::TfStayDialog(QWidget *parent, qint64 tag) : TfIhpBase(parent, tag)
{
    // Read only: the stay id enters the dialogs' SQL and is set by initFm alone, as an id.
    m_fields.Bind(QStringLiteral("m_sInid"), &m_sInid, false);
}

bool TfStayDialog::InitStay(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The base initFm runs first, even when the value is no stay id; on failure m_sInid becomes
    // empty.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    const std::optional<QString> inid = qel::inpatient::StayIdOrHint(this, sValue);
    m_sInid = inid.value_or(QString());
    return inid.has_value();
}
